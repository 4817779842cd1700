#include "curves/kfcurvefilterunroll.h"

#include <algorithm>
#include <cmath>

#include "curves/kfcurve.h"
#include "curves/kfcurvefilterkeysync.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurverotationhelpers.h"
#include "curves/kvnvector.h"
#include "kernel/math/kmrir.h"

namespace {

char const* const kNotRotation = "Unroll Filter, Works only on rotation CurveNodes.";
char const* const kNoKey = "Unroll Filter, No key to be filtered.";

// A present X, Y or Z descendant must carry a curve.
bool ChannelsHaveCurves(KFCurveNode& pNode) {
    char lNames[3][2] = {"X", "Y", "Z"};
    for (auto& lName : lNames) {
        KFCurveNode* lChild = pNode.FindRecursive(lName);
        if (lChild && !lChild->FCurveGet()) return false;
    }
    return true;
}

// Putting keys back over a curve may mirror the outgoing slope of a user or
// break key at its end: such curves take the copy path.
bool EndsWithUserTangent(KFCurve* const* pCurves) {
    for (int c = 0; c < 3; ++c) {
        int n = pCurves[c]->KeyGetCount();
        if (n == 0) continue;
        unsigned int lMode = pCurves[c]->KeyGetPtr(n - 1)->GetTangeantMode();
        if (lMode == KFCURVE_TANGEANT_USER || lMode == KFCURVE_TANGEANT_BREAK) return true;
    }
    return false;
}

}  // namespace

KFCurveFilterUnroll::KFCurveFilterUnroll()
    : KFCurveFilter(kFCurveFilterUnrollName, kFCurveFilterUnrollErrors, KFCurveFilterTableSize(kFCurveFilterUnrollErrors)),
      mQualityTolerance(0.25),
      mTestForPath(false) {
    Reset();
}

KFCurveFilterUnroll::~KFCurveFilterUnroll() {}

void KFCurveFilterUnroll::Reset() {
    mQualityTolerance = KFCURVE_GetRotationFilterUnrollQuality();
    mTestForPath = KFCURVE_GetRotationFilterUnrollTestForPath();
    KFCurveFilter::Reset();
}

bool KFCurveFilterUnroll::Apply(KFCurveNode& pCurveNode, bool) {
    if (pCurveNode.GetLayerType() != 2 || !ChannelsHaveCurves(pCurveNode)) {
        GetError().SetLastError(2, kNotRotation);
        return false;
    }
    return DoUnroll(&pCurveNode);
}

bool KFCurveFilterUnroll::Apply(KFCurve** pCurve, int pCount) {
    if (pCount != 3 || !pCurve || !pCurve[0] || !pCurve[1] || !pCurve[2]) {
        GetError().SetLastError(2, kNotRotation);
        return false;
    }
    kfcurverotation::LentRotationNode lNode(pCurve);
    return Apply(lNode.Get(), true);
}

bool KFCurveFilterUnroll::Apply(KFCurve&) {
    GetError().SetLastError(2, kNotRotation);
    return false;
}

bool KFCurveFilterUnroll::DoUnroll(KFCurveNode* pNode) {
    if (!pNode || pNode->GetCount() != 3 || pNode->GetLayerType() != 2) {
        GetError().SetLastError(2, kNotRotation);
        return false;
    }
    KFCurve* lCurves[3];
    for (int i = 0; i < 3; ++i) {
        lCurves[i] = pNode->Get(i)->FCurveGet();
        if (!lCurves[i]) {
            // The work relies on the three children in order; without a
            // curve there is nothing to make continuous.
            GetError().SetLastError(2, kNotRotation);
            return false;
        }
    }
    if (pNode->KeyGetCount(false) == 0) {
        GetError().SetLastError(0, kNoKey);
        return false;
    }

    KTime lStart = GetStartTime();
    KTime lStop = GetStopTime();
    KTime lFirst(KTime::kInfinite), lLast(KTime::kMinusInfinite);
    for (KFCurve* lCurve : lCurves) {
        int n = lCurve->KeyGetCount();
        if (n == 0) continue;
        lFirst = std::min(lFirst, lCurve->KeyGetPtr(0)->GetTime());
        lLast = std::max(lLast, lCurve->KeyGetPtr(n - 1)->GetTime());
    }
    KTime t0 = std::max(lStart, lFirst);
    KTime t1 = std::min(lStop, lLast);

    KFCurveFilterKeySync lSync;
    lSync.SetStartTime(lStart);
    lSync.SetStopTime(lStop);
    bool const lSynced = !lSync.NeedApply(lCurves, 3);
    // Curves already sharing their key times, all inside the range: putting
    // a worked copy back over the whole range would give the same keys with
    // the new values, so the values change in place.
    if (lSynced && lStart <= lFirst && lStop >= lLast && !EndsWithUserTangent(lCurves))
        return UnrollInPlace(lCurves, pNode->GetRotationOrder());

    KFCurveNode* lCopy = pNode->Clone(false);
    KFCurve* lWork[3];
    for (int i = 0; i < 3; ++i) lWork[i] = lCopy->Get(i)->FCurveGet();
    if (!lSynced) lSync.Apply(lWork, 3);

    int a = (int)lWork[0]->KeyFind(t0);
    int b = (int)lWork[0]->KeyFind(t1);
    if (a == -1) {
        lCopy->Destroy();
        GetError().SetLastError(0, kNoKey);
        return false;
    }
    // The three curves share key indexes after the synchronisation; stay
    // within the shortest should they not.
    int lCount = std::min({lWork[0]->KeyGetCount(), lWork[1]->KeyGetCount(), lWork[2]->KeyGetCount()});
    if (a < 0) a = 0;
    if (b > lCount - 1) b = lCount - 1;

    UnrollKeys(lWork, a, b, pNode->GetRotationOrder());
    for (KFCurve* lCurve : lWork) {
        lCurve->KeyModifyBegin();
        lCurve->KeyModifyEnd();
    }
    if (a != b) pNode->Replace(lCopy, lStart, lStop, false, true);
    lCopy->Destroy();
    return true;
}

void KFCurveFilterUnroll::UnrollKeys(KFCurve** pCurves, int pFirst, int pLast, int pRotationOrder) {
    int const* lAxes = kfcurverotation::EulerAxes(pRotationOrder);
    double lPrevious[3] = {0.0, 0.0, 0.0};
    if (pFirst > 0 && pFirst <= pLast)
        for (int c = 0; c < 3; ++c) lPrevious[c] = pCurves[c]->KeyGetPtr(pFirst)->GetValue();
    for (int i = pFirst; i <= pLast; ++i) {
        double lValue[3], lResult[3];
        for (int c = 0; c < 3; ++c) lValue[c] = pCurves[c]->KeyGetPtr(i)->GetValue();
        if (lAxes) KVNGetContinuousRotation(lResult, lValue, lPrevious, lAxes);
        else std::copy(lValue, lValue + 3, lResult);
        for (int c = 0; c < 3; ++c) pCurves[c]->KeyGetPtr(i)->SetValue((float)lResult[c]);
        bool lKeepReference = false;
        if (mTestForPath) {
            KgeRVector lFrom{lPrevious[0], lPrevious[1], lPrevious[2]};
            KgeRVector lTo{lResult[0], lResult[1], lResult[2]};
            lKeepReference = InterpolationQualityFactor(lFrom, lTo) < mQualityTolerance;
        }
        if (!lKeepReference) std::copy(lResult, lResult + 3, lPrevious);
    }
}

bool KFCurveFilterUnroll::UnrollInPlace(KFCurve** pCurves, int pRotationOrder) {
    int const lCount = pCurves[0]->KeyGetCount();
    if (lCount == 0) {
        GetError().SetLastError(0, kNoKey);
        return false;
    }
    // One key has nothing to be continuous with: the copy path put nothing back either.
    if (lCount == 1) return true;
    for (int c = 0; c < 3; ++c) {
        pCurves[c]->KeyModifyBegin();
        // Putting keys back over all of a curve leaves its default at the
        // first key's value from before.
        pCurves[c]->SetValue(pCurves[c]->KeyGetPtr(0)->GetValue());
    }
    UnrollKeys(pCurves, 0, lCount - 1, pRotationOrder);
    for (int c = 0; c < 3; ++c) {
        pCurves[c]->CallbackAddEvent(KFCURVEEVENT_KEY, -1);
        pCurves[c]->KeyModifyEnd();
    }
    return true;
}

double KFCurveFilterUnroll::InterpolationQualityFactor(KgeRVector& pFrom, KgeRVector& pTo) {
    double d2 = 0.0;
    for (int i = 0; i < 3; ++i) d2 += (pTo[i] - pFrom[i]) * (pTo[i] - pFrom[i]);
    KgeRMatrix lA{}, lB{}, lRelative{};
    KmXYZtoR(lA, pFrom.x, pFrom.y, pFrom.z);
    KmXYZtoR(lB, pTo.x, pTo.y, pTo.z);
    KmRiR(lRelative.m, lA.m, lB.m);
    double q[4];
    KmRtoQ(q, lRelative);
    // |w|: q and -q are the same rotation, and rounding may push |w| past 1.
    double w = std::min(1.0, std::fabs(q[3]));
    double lAngle = 2.0 * std::acos(w) * KmRadToDeg;
    if (d2 > 2.220446049250313e-16) return lAngle * lAngle / d2;
    return 100.0;
}
