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

    KFCurveNode* lCopy = pNode->Clone(false);
    KFCurve* lWork[3];
    for (int i = 0; i < 3; ++i) lWork[i] = lCopy->Get(i)->FCurveGet();

    KFCurveFilterKeySync lSync;
    lSync.SetStartTime(lStart);
    lSync.SetStopTime(lStop);
    if (lSync.NeedApply(lWork, 3)) lSync.Apply(lWork, 3);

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

    int const* lAxes = kfcurverotation::EulerAxes(pNode->GetRotationOrder());
    double lPrevious[3] = {0.0, 0.0, 0.0};
    if (a > 0 && a <= b)
        for (int c = 0; c < 3; ++c) lPrevious[c] = lWork[c]->KeyGetPtr(a)->GetValue();
    for (int i = a; i <= b; ++i) {
        double lValue[3], lResult[3];
        for (int c = 0; c < 3; ++c) lValue[c] = lWork[c]->KeyGetPtr(i)->GetValue();
        if (lAxes) KVNGetContinuousRotation(lResult, lValue, lPrevious, lAxes);
        else std::copy(lValue, lValue + 3, lResult);
        for (int c = 0; c < 3; ++c) lWork[c]->KeyGetPtr(i)->SetValue((float)lResult[c]);
        bool lKeepReference = false;
        if (mTestForPath) {
            KgeRVector lFrom{lPrevious[0], lPrevious[1], lPrevious[2]};
            KgeRVector lTo{lResult[0], lResult[1], lResult[2]};
            lKeepReference = InterpolationQualityFactor(lFrom, lTo) < mQualityTolerance;
        }
        if (!lKeepReference) std::copy(lResult, lResult + 3, lPrevious);
    }
    for (KFCurve* lCurve : lWork) {
        lCurve->KeyModifyBegin();
        lCurve->KeyModifyEnd();
    }
    if (a != b) pNode->Replace(lCopy, lStart, lStop, false, true);
    lCopy->Destroy();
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
