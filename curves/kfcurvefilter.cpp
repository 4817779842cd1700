/*
 * Spreads a filter over a node tree or an array of curves, one call per curve, and turns the
 * filter's time range into key indexes. Missing curves are skipped and the per-curve results are
 * dropped, so the node and array forms return true regardless. The range is 0 to 0 after
 * construction; Reset opens it to all time.
 */
#include "curves/kfcurvefilter.h"

KFCurveFilter::KFCurveFilter(char const* pName, char const* const* pErrorTable, int pErrorCount)
    : mName(pName), mStart(0), mStop(0), mError(pErrorTable, pErrorCount) {}

KFCurveFilter::~KFCurveFilter() {}

bool KFCurveFilter::NeedApply(KFCurveNode& pCurveNode, bool pRecursive) {
    WalkNode(
        pCurveNode, pRecursive, [](KFCurveNode&) {},
        [this](KFCurveNode& pNode) {
            KFCurve* lCurve = pNode.FCurveGet();
            if (lCurve) NeedApply(&lCurve, 1);
        });
    return true;
}

bool KFCurveFilter::NeedApply(KFCurve** pCurve, int pCount) {
    if (!pCurve) return true;
    for (int i = 0; i < pCount; ++i)
        if (pCurve[i]) NeedApply(*pCurve[i]);
    return true;
}

bool KFCurveFilter::NeedApply(KFCurve&) { return true; }

bool KFCurveFilter::Apply(KFCurveNode& pCurveNode, bool pRecursive) {
    WalkNode(
        pCurveNode, pRecursive, [](KFCurveNode&) {},
        [this](KFCurveNode& pNode) {
            KFCurve* lCurve = pNode.FCurveGet();
            if (lCurve) Apply(*lCurve);
        });
    return true;
}

bool KFCurveFilter::Apply(KFCurve** pCurve, int pCount) {
    if (!pCurve) return true;
    for (int i = 0; i < pCount; ++i)
        if (pCurve[i]) Apply(*pCurve[i]);
    return true;
}

void KFCurveFilter::Reset() {
    mStart = KTime(KTime::kMinusInfinite);
    mStop = KTime(KTime::kInfinite);
}

void KFCurveFilter::UpdateProgressInformation(KTime, KTime) {}

int KFCurveFilter::GetStartKey(KFCurve& pCurve) const {
    int n = pCurve.KeyGetCount();
    if (n <= 0) return -1;
    KTime lTime = pCurve.KeyGetPtr(0)->GetTime();
    if (mStart > lTime) lTime = mStart;
    // Steps back one key and truncates: an index of 1.5 gives 0, as does 1.0. The clamp keeps the
    // first key from giving -1, which stands for an empty curve.
    double lIndex = pCurve.KeyFind(lTime) - 1.0;
    if (lIndex < 0.0) lIndex = 0.0;
    return (int)lIndex;
}

int KFCurveFilter::GetStopKey(KFCurve& pCurve) const {
    int n = pCurve.KeyGetCount();
    if (n <= 0) return -1;
    KTime lTime = pCurve.KeyGetPtr(n - 1)->GetTime();
    if (mStop < lTime) lTime = mStop;
    // An index of 1.5 gives 2; on the last key the result equals the key count, so it cannot be
    // used unchecked as a key index.
    return (int)pCurve.KeyFind(lTime) + 1;
}
