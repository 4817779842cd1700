/*
 * Finds nodes whose scale breaks one of three rules and files them by the rule broken, separately
 * for the default take and the current take. CheckNode hands each take's curve tree to
 * CheckKFCurveNode, which looks up the scaling curves, gets one verdict from CheckCurve and picks
 * the array. CheckCurve runs CheckValue on the curves' own values first, then on samples between
 * the earliest and latest keys. The check switches and epsilon are members read by CheckValue, so
 * they must be set before the walk.
 */
#include "scene/kvynnodefinderbadscale.h"

#include <cstdint>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

KFCurve* CurveOf(KFCurveNode* pParent, char const* pName) {
    KFCurveNode* lNode = pParent ? pParent->FindRecursive(pName) : nullptr;
    return lNode ? lNode->FCurveGet() : nullptr;
}

KFCurveNode* TreeOf(KVynTakeNode* pTake) { return pTake ? pTake->GetKFCurveNode() : nullptr; }

}  // namespace

KVynNodeFinderBadScale::KVynNodeFinderBadScale()
    : mCheckBoneScale(true),
      mCheckNegativeScale(true),
      mCheckNonUniformScale(true),
      mCheckStatic(true),
      mEpsilon(2.220446049250313e-16) {
    mSamplingPeriod.SetSecondDouble(1.0 / 24.0);
    KVynNodeFinder::Reset();
}

KVynNodeFinderBadScale::~KVynNodeFinderBadScale() {}

void KVynNodeFinderBadScale::Reset() {
    mBoneScaleStatic.Clear();
    mBoneScaleAnimated.Clear();
    mNegativeScaleStatic.Clear();
    mNegativeScaleAnimated.Clear();
    mNonUniformScaleStatic.Clear();
    mNonUniformScaleAnimated.Clear();
    KVynNodeFinder::Reset();
}

bool KVynNodeFinderBadScale::CheckNode(KVynNode& pNode) {
    // Bone scale concerns skeleton nodes only.
    bool const lCheckBoneScale = mCheckBoneScale;
    // CheckValue reads this member, so the skeleton condition is passed down by narrowing it here.
    // The setting has to be put back before returning, or the first non-skeleton node would switch
    // the check off for the rest of the walk.
    mCheckBoneScale = lCheckBoneScale && pNode.GetSkeleton();

    bool lFound = mCheckStatic && CheckKFCurveNode(pNode, TreeOf(pNode.GetDefaultTakeNode()), mBoneScaleStatic,
                                                   mNegativeScaleStatic, mNonUniformScaleStatic);
    // Take 0 is the default take: without another valid current take only
    // the default values are judged. The default take is not asked for
    // here, which would build it.
    int const lCurrent = pNode.GetCurrentTakeNodeIndex();
    KVynTakeNode* lTake = lCurrent > 0 && lCurrent < pNode.GetTakeNodeCount() ? pNode.GetTakeNode(lCurrent) : nullptr;
    // The call stands left of the ||, so it runs and files the node even when the default take
    // already failed. A node can thus be in both a static and an animated array.
    if (lTake)
        lFound = CheckKFCurveNode(pNode, TreeOf(lTake), mBoneScaleAnimated, mNegativeScaleAnimated,
                                  mNonUniformScaleAnimated) ||
                 lFound;

    mCheckBoneScale = lCheckBoneScale;
    return lFound;
}

bool KVynNodeFinderBadScale::CheckKFCurveNode(KVynNode& pNode, KFCurveNode* pRoot, KArrayTemplate<KVynNode*>& pBone,
                                              KArrayTemplate<KVynNode*>& pNegative,
                                              KArrayTemplate<KVynNode*>& pNonUniform) {
    KFCurveNode* lScaling = pRoot ? pRoot->FindRecursive("S") : nullptr;
    // Without a tree or an "S" node, lScaling is null, CurveOf returns null for all three, and
    // CheckCurve answers eScaleOk.
    EVerdict const lVerdict = CheckCurve(CurveOf(lScaling, "X"), CurveOf(lScaling, "Y"), CurveOf(lScaling, "Z"));
    bool const lHasChildren = pNode.GetChildCount() > 0;
    switch (lVerdict) {
        case eBoneScale:
            if (!lHasChildren) return false;
            pBone.Add(&pNode);
            return true;
        case eNegativeScale:
            pNegative.Add(&pNode);
            return true;
        case eNonUniformScale:
            if (!lHasChildren) return false;
            pNonUniform.Add(&pNode);
            return true;
        default:
            return false;
    }
}

KVynNodeFinderBadScale::EVerdict KVynNodeFinderBadScale::CheckCurve(KFCurve* pX, KFCurve* pY, KFCurve* pZ) {
    // The curves present, in the order x, y, z; a missing one is left out
    // of every value set.
    KFCurve* lCurves[3];
    int lCount = 0;
    for (KFCurve* lCurve : {pX, pY, pZ})
        if (lCurve) lCurves[lCount++] = lCurve;

    double lValues[3] = {0.0, 0.0, 0.0};
    for (int i = 0; i < lCount; ++i) lValues[i] = lCurves[i]->GetValue();
    // eScaleOk is 0, so only a failed check returns here, and the keys are then not sampled.
    // Curves without keys are judged by this value alone.
    if (EVerdict const lVerdict = CheckValue(lValues, lCount)) return lVerdict;

    bool lKeys = false;
    KTime lStart(KTime::kInfinite), lEnd(KTime::kMinusInfinite);
    for (int i = 0; i < lCount; ++i) {
        int const lKeyCount = lCurves[i]->KeyGetCount();
        if (lKeyCount <= 0) continue;
        lKeys = true;
        KTime const lFirst = lCurves[i]->KeyGetPtr(0)->GetTime();
        KTime const lLast = lCurves[i]->KeyGetPtr(lKeyCount - 1)->GetTime();
        if (lFirst < lStart) lStart = lFirst;
        if (lLast > lEnd) lEnd = lLast;
    }
    if (!lKeys || lEnd < lStart) return eScaleOk;

    // Offsets from the start are counted unsigned: the span of any two key
    // times fits, and no sample time runs past the end (or wraps around
    // near the infinite times). A span of more samples than the cap is
    // covered at a wider step.
    uint64_t const lSpan = static_cast<uint64_t>(lEnd.Get()) - static_cast<uint64_t>(lStart.Get());
    uint64_t lStep = mSamplingPeriod.Get() > 0 ? static_cast<uint64_t>(mSamplingPeriod.Get()) : 1u;
    // A span of 2097152 units at step 1 exceeds the cap of 1048576, so the step becomes 2097152 /
    // 1048575 + 1 = 3, giving 699051 samples. The + 1 makes up for the truncating division and
    // keeps the count below the cap.
    if (lSpan / lStep >= static_cast<uint64_t>(kMaxSamples))
        lStep = lSpan / static_cast<uint64_t>(kMaxSamples - 1) + 1u;

    bool lBone = false;
    bool lNonUniform = false;
    int lHints[3] = {0, 0, 0};
    for (uint64_t lOffset = 0;;) {
        KTime const lTime(static_cast<int64_t>(static_cast<uint64_t>(lStart.Get()) + lOffset));
        for (int i = 0; i < lCount; ++i) lValues[i] = lCurves[i]->Evaluate(lTime, &lHints[i]);
        EVerdict const lVerdict = CheckValue(lValues, lCount);
        // A negative sample ends the scan; the other two verdicts are only noted, since a later
        // sample may still be negative. Non-uniform wins over bone scale at the end.
        if (lVerdict == eNegativeScale) return eNegativeScale;
        if (lVerdict == eNonUniformScale) lNonUniform = true;
        if (lVerdict == eBoneScale) lBone = true;
        // Tested before adding, so lOffset stays at or below lSpan and the subtraction cannot
        // wrap: span 10 with step 4 samples offsets 0, 4 and 8.
        if (lSpan - lOffset < lStep) break;
        lOffset += lStep;
    }
    if (lNonUniform) return eNonUniformScale;
    return lBone ? eBoneScale : eScaleOk;
}

KVynNodeFinderBadScale::EVerdict KVynNodeFinderBadScale::CheckValue(double const* pValues, int pCount) const {
    if (pCount <= 0 || !pValues) return eScaleOk;
    double const lFirst = pValues[0];
    double const e = mEpsilon;
    // The first component that fails settles the verdict. Uniformity is measured against the first
    // value present: with the bone check off, (2, 2, 3) gives eNonUniformScale at the third.
    for (int i = 0; i < pCount; ++i) {
        double const v = pValues[i];
        if (mCheckBoneScale && (v < 1.0 - e || v > 1.0 + e)) return eBoneScale;
        if (mCheckNegativeScale && v < 0.0) return eNegativeScale;
        if (mCheckNonUniformScale && (v < lFirst - e || v > lFirst + e)) return eNonUniformScale;
    }
    return eScaleOk;
}

}  // namespace vynsdk_400
