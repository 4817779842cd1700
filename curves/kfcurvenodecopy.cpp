// Copies of curve-node trees with their layer chains, and the copy, deletion
// and replacement of time ranges. Every walk keeps its own stack, so trees
// of any depth are handled.
#include <cmath>
#include <utility>
#include <vector>

#include "curves/kfcurvenode.h"
#include "curves/kfcurvenodewalk.h"

namespace {

KTime const kInfinite = KTime(KTime::kInfinite);
KTime const kMinusInfinite = KTime(KTime::kMinusInfinite);

void CopyCandidate(KFCurveNode* pTo, KFCurveNode const* pFrom) {
    pTo->mSpecificCandidateMethod = pFrom->mSpecificCandidateMethod;
    pTo->mTotalCandidateMethod = pFrom->mTotalCandidateMethod;
    pTo->mCandidateTotalValue = pFrom->mCandidateTotalValue;
    pTo->mCandidateTotalTime = pFrom->mCandidateTotalTime;
}

// The node's own part of a single-layer copy: candidate, curve, layer type.
void CopyOwn(KFCurveNode* pTo, KFCurveNode* pFrom, bool pTake) {
    CopyCandidate(pTo, pFrom);
    if (KFCurve* lSource = pFrom->FCurveGet()) {
        if (pTake) {
            if (pTo != pFrom) {
                pFrom->FCurveSet(nullptr, false);
                pTo->FCurveSet(lSource, true);
            }
        } else if (KFCurve* lOwn = pTo->FCurveGet()) {
            lOwn->CopyFrom(*lSource, true);
        } else {
            pTo->FCurveSet(lSource->Copy(kMinusInfinite, kInfinite), true);
        }
    }
    pTo->SetLayerType(pFrom->GetLayerType(), nullptr);
}

// Pending steps of a tree copy. eCopy is CopyFrom (the node, its children,
// then its layers), eSingle SingleLayerCopyFrom, eLayers the layer chain.
enum ECopyStep { eCopy, eSingle, eLayers };
struct CopyStep {
    ECopyStep mStep;
    KFCurveNode* mTo;
    KFCurveNode* mFrom;
};

// Makes this node's layer chain start with a node of the source's next
// layer id and returns that node; null when the source has no layer (this
// node's layers are then destroyed) or when no layer can be made here.
KFCurveNode* AlignLayers(KFCurveNode* pTo, KFCurveNode* pFrom) {
    KFCurveNode* lSource = pFrom->LayerGet();
    if (!lSource) {
        pTo->LayerSet(nullptr, true);
        return nullptr;
    }
    int lId = lSource->GetLayerID();
    for (;;) {
        KFCurveNode* lOwn = pTo->LayerGet();
        if (lOwn && lOwn->GetLayerID() == lId) return lOwn;
        if (!lOwn || lId < lOwn->GetLayerID()) {
            // A node that is not multi-layer makes no layer; a layer made
            // under another id would never meet the source's: both stop here.
            KFCurveNode* lMade = pTo->LayerCreate(lId, !lOwn);
            if (!lMade || lMade->GetLayerID() != lId) return nullptr;
            if (lOwn) lMade->LayerSet(lOwn, false);
            return lMade;
        }
        // This layer has no counterpart in the source: it goes, and its
        // successor is tried next.
        KFCurveNode* lNext = lOwn->LayerGet();
        lOwn->LayerSet(nullptr, false);
        pTo->LayerSet(lNext, true);
    }
}

void RunCopySteps(std::vector<CopyStep>& pSteps, bool pTake) {
    while (!pSteps.empty()) {
        CopyStep lStep = pSteps.back();
        pSteps.pop_back();
        if (lStep.mStep == eLayers) {
            if (KFCurveNode* lLayer = AlignLayers(lStep.mTo, lStep.mFrom))
                pSteps.push_back(CopyStep{eCopy, lLayer, lStep.mFrom->LayerGet()});
            continue;
        }
        CopyOwn(lStep.mTo, lStep.mFrom, pTake);
        // Taken last: the children's copies and then the layers run first
        // to last, as the nested calls would.
        if (lStep.mStep == eCopy) pSteps.push_back(CopyStep{eLayers, lStep.mTo, lStep.mFrom});
        int n = lStep.mTo->GetCount();
        if (lStep.mFrom->GetCount() < n) n = lStep.mFrom->GetCount();
        for (int i = n - 1; i >= 0; --i) {
            KFCurveNode* lTo = lStep.mTo->Get(i);
            KFCurveNode* lFrom = lStep.mFrom->Get(i);
            if (lTo && lFrom) pSteps.push_back(CopyStep{eCopy, lTo, lFrom});
        }
    }
}

}  // namespace

void KFCurveNode::CopyFrom(KFCurveNode* pSource, bool pTransferCurve) {
    if (!pSource) return;
    std::vector<CopyStep> lSteps{CopyStep{eCopy, this, pSource}};
    RunCopySteps(lSteps, pTransferCurve);
}

void KFCurveNode::SingleLayerCopyFrom(KFCurveNode* pSource, bool pTransferCurve) {
    if (!pSource) return;
    std::vector<CopyStep> lSteps{CopyStep{eSingle, this, pSource}};
    RunCopySteps(lSteps, pTransferCurve);
}

void KFCurveNode::LayerCopyFromRecursive(KFCurveNode* pSource, bool pTransferCurve) {
    if (!pSource) return;
    std::vector<CopyStep> lSteps{CopyStep{eLayers, this, pSource}};
    RunCopySteps(lSteps, pTransferCurve);
}

KFCurveNode* KFCurveNode::InsertOrCopyLayer(int pLayerID, KFCurveNode* pSource) {
    KFCurveNode* lLayer = LayerGet(pLayerID);
    if (!lLayer) {
        CreateLayerAt(pLayerID);
        lLayer = LayerGet(pLayerID);
    }
    if (lLayer && pSource) lLayer->SingleLayerCopyFrom(pSource, false);
    return lLayer;
}

// ---------------------------------------------------------------- range copies

namespace {

// One node of a range copy: names, type, layer type and id, candidate and
// the curve's copy; fresh flags.
KFCurveNode* CopyRangeNode(KFCurveNode* pSource, KTime pStart, KTime pStop) {
    KFCurveNode::NameInfo const* lNames = pSource->mNameInfo;
    KFCurveNode* lCopy = new KFCurveNode(lNames ? lNames->mName.ToChars() : "",
                                         lNames ? lNames->mTimeWarpName.ToChars() : "",
                                         lNames ? lNames->mDataType : nullptr, pSource->GetLayerType(),
                                         pSource->GetLayerID());
    CopyCandidate(lCopy, pSource);
    if (KFCurve* lCurve = pSource->FCurveGet()) lCopy->FCurveReplace(lCurve->Copy(pStart, pStop));
    return lCopy;
}

// The copy gets a first layer like the source's, then the whole chain.
void CopyRangeLayers(KFCurveNode* pCopy, KFCurveNode* pSource) {
    KFCurveNode* lSourceLayer = pSource->LayerGet();
    KFCurveNode* lLayer = pCopy->LayerCreate(lSourceLayer->GetLayerID(), true);
    if (!lLayer) return;
    lLayer->SetFlags(lSourceLayer->GetFlags());
    pCopy->LayerCopyFromRecursive(pSource, false);
}

// With pTopLayers the root's layers are copied too; every child's always are.
KFCurveNode* CopyRangeTree(KFCurveNode* pRoot, KTime pStart, KTime pStop, bool pTopLayers) {
    struct Step {
        KFCurveNode* mSource;
        KFCurveNode* mParent;
        KFCurveNode* mCopy;  // set for the layer step, once the subtree is built
    };
    KFCurveNode* lResult = nullptr;
    std::vector<Step> lSteps{Step{pRoot, nullptr, nullptr}};
    while (!lSteps.empty()) {
        Step lStep = lSteps.back();
        lSteps.pop_back();
        if (lStep.mCopy) {
            CopyRangeLayers(lStep.mCopy, lStep.mSource);
            continue;
        }
        KFCurveNode* lCopy = CopyRangeNode(lStep.mSource, pStart, pStop);
        if (lStep.mParent) lStep.mParent->Add(lCopy);
        else lResult = lCopy;
        // Layers are cloned from the finished node: the step waits under
        // the children's.
        if ((lStep.mParent || pTopLayers) && lStep.mSource->LayerGet())
            lSteps.push_back(Step{lStep.mSource, nullptr, lCopy});
        for (int i = lStep.mSource->GetCount() - 1; i >= 0; --i)
            if (KFCurveNode* lChild = lStep.mSource->Get(i)) lSteps.push_back(Step{lChild, lCopy, nullptr});
    }
    return lResult;
}

}  // namespace

KFCurveNode* KFCurveNode::SingleLayerCopy(KTime pStart, KTime pStop) {
    return CopyRangeTree(this, pStart, pStop, false);
}

KFCurveNode* KFCurveNode::Copy(KTime pStart, KTime pStop) { return CopyRangeTree(this, pStart, pStop, true); }

bool KFCurveNode::Delete(KTime pStart, KTime pStop) {
    bool lDeleted = false;
    KFCurveNodeWalk(this, nullptr, false, [&](KFCurveNode* pNode, bool*, bool) {
        if (KFCurve* lCurve = pNode->FCurveGet()) lDeleted = lCurve->Delete(pStart, pStop) || lDeleted;
        return true;
    });
    return lDeleted;
}

// ---------------------------------------------------------------- replace

namespace {

// The three angle curves of an Euler node; false when one is missing.
bool AngleCurves(KFCurveNode* pNode, KFCurve** pCurves) {
    if (pNode->GetCount() < 3) return false;
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lChild = pNode->Get(i);
        pCurves[i] = lChild ? lChild->FCurveGet() : nullptr;
        if (!pCurves[i]) return false;
    }
    return true;
}

// The source's angles are shifted by whole turns (or flipped) to meet this
// node's at the start, and this node's tail is shifted to meet the
// source's at the stop.
void ReplaceEuler(KFCurveNode* pNode, KFCurveNode* pSource, KTime pStart, KTime pStop, bool pExactSpan,
                  bool pKeyOnEmptySource) {
    KFCurve* lOwn[3];
    KFCurve* lSource[3];
    if (!AngleCurves(pNode, lOwn) || !AngleCurves(pSource, lSource)) return;
    double lPosition = -1.0;
    for (KFCurve* lCurve : lOwn) lPosition = std::fmax(lPosition, lCurve->KeyFind(pStart));
    double lOwnStart[3], lOwnStop[3], lSourceStart[3], lSourceStop[3];
    for (int i = 0; i < 3; ++i) {
        lOwnStart[i] = lOwn[i]->Evaluate(pStart);
        lOwnStop[i] = lOwn[i]->Evaluate(pStop);
        lSourceStart[i] = lSource[i]->Evaluate(pStart);
        lSourceStop[i] = lSource[i]->Evaluate(pStop);
    }
    double lOffsetStart[3] = {0.0, 0.0, 0.0};
    bool lFlipStart = false;
    if (lPosition > 0.0) {
        lFlipStart = pNode->GetContinuousOffset(lOffsetStart, lSourceStart, lOwnStart);
        lSourceStop[0] += lOffsetStart[0];
        lSourceStop[2] += lOffsetStart[2];
        lSourceStop[1] = lFlipStart ? lOffsetStart[1] - lSourceStop[1] : lSourceStop[1] + lOffsetStart[1];
    }
    double lOffsetStop[3];
    bool lFlipStop = pNode->GetContinuousOffset(lOffsetStop, lOwnStop, lSourceStop);
    lOwn[0]->ReplaceForEulerXYZ(lSource[0], pStart, pStop, (float)lOffsetStart[0], (float)lOffsetStop[0], false,
                                false, pExactSpan, pKeyOnEmptySource);
    lOwn[1]->ReplaceForEulerXYZ(lSource[1], pStart, pStop, (float)lOffsetStart[1], (float)lOffsetStop[1],
                                lFlipStart, lFlipStop, pExactSpan, pKeyOnEmptySource);
    lOwn[2]->ReplaceForEulerXYZ(lSource[2], pStart, pStop, (float)lOffsetStart[2], (float)lOffsetStop[2], false,
                                false, pExactSpan, pKeyOnEmptySource);
}

double QuaternionNorm(KFCurveNode* pNode, KTime pTime) {
    double lSum = 0.0;
    for (int i = 0; i < 4; ++i) {
        KFCurveNode* lChild = pNode->Get(i);
        KFCurve* lCurve = lChild ? lChild->FCurveGet() : nullptr;
        double v = lCurve ? lCurve->Evaluate(pTime) : 0.0;
        lSum += v * v;
    }
    return lSum > 0.0 ? std::sqrt(lSum) : 0.0;
}

}  // namespace

void KFCurveNode::Replace(KFCurveNode* pSource, KTime pStart, KTime pStop, bool pUseExactGivenSpan,
                          bool pKeyStartEndOnNoKey) {
    if (!pSource) return;
    std::vector<std::pair<KFCurveNode*, KFCurveNode*>> lPairs{{this, pSource}};
    while (!lPairs.empty()) {
        KFCurveNode* lNode = lPairs.back().first;
        KFCurveNode* lSource = lPairs.back().second;
        lPairs.pop_back();
        switch (lNode->GetLayerType()) {
        case KFCL_EULER_XYZ:
            ReplaceEuler(lNode, lSource, pStart, pStop, pUseExactGivenSpan, pKeyStartEndOnNoKey);
            break;
        case KFCL_QUAT:
            // The norms are those of four components: X, Y, Z and W.
            if (lNode->GetCount() == 4 && lSource->GetCount() == 4)
                lNode->ReplaceForQuaternion(lSource, pStart, pStop, QuaternionNorm(lNode, pStart),
                                            QuaternionNorm(lNode, pStop), pUseExactGivenSpan, pKeyStartEndOnNoKey);
            break;
        default:
            if (lNode->FCurveGet() && lSource->FCurveGet())
                lNode->FCurveGet()->Replace(lSource->FCurveGet(), pStart, pStop, pUseExactGivenSpan,
                                            pKeyStartEndOnNoKey);
            if (lNode->GetCount() == lSource->GetCount()) {
                for (int i = lNode->GetCount() - 1; i >= 0; --i) {
                    KFCurveNode* lChild = lNode->Get(i);
                    KFCurveNode* lSourceChild = lSource->Get(i);
                    if (lChild && lSourceChild) lPairs.emplace_back(lChild, lSourceChild);
                }
            }
            break;
        }
    }
}

void KFCurveNode::ReplaceForQuaternion(KFCurveNode* pSource, KTime pStart, KTime pStop, double pScaleStart,
                                       double pScaleStop, bool pUseExactGivenSpan, bool pKeyStartEndOnNoKey) {
    if (!pSource) return;
    for (int i = 0; i < 4; ++i) {
        KFCurveNode* lChild = Get(i);
        KFCurveNode* lSourceChild = pSource->Get(i);
        KFCurve* lCurve = lChild ? lChild->FCurveGet() : nullptr;
        KFCurve* lSourceCurve = lSourceChild ? lSourceChild->FCurveGet() : nullptr;
        if (lCurve && lSourceCurve)
            lCurve->ReplaceForQuaternion(lSourceCurve, pStart, pStop, (float)pScaleStart, (float)pScaleStop,
                                         pUseExactGivenSpan, pKeyStartEndOnNoKey);
    }
}
