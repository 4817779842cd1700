/*
 * Shifts, then scales, the key times of a curve and leaves the values alone. The new times are
 * worked out in a separate list, spread so that no two keys share a tick, and only then written
 * back, so a curve whose call returns false is unchanged.
 */
#include "curves/kfcurvefiltertimeshiftandscale.h"

#include <vector>

namespace {

int64_t SaturatedSum(int64_t pTime, int64_t pShift) {
    // Compared before adding, because the sum itself could overflow, whereas kInfinite less a
    // positive shift cannot.
    if (pShift > 0 && pTime > KTime::kInfinite - pShift) return KTime::kInfinite;
    if (pShift < 0 && pTime < KTime::kMinusInfinite - pShift) return KTime::kMinusInfinite;
    return pTime + pShift;
}

}  // namespace

KFCurveFilterTimeShiftAndScale::KFCurveFilterTimeShiftAndScale()
    : KFCurveFilter(kFCurveFilterTimeShiftAndScaleName, kFCurveFilterTimeShiftAndScaleErrors,
                    KFCurveFilterTableSize(kFCurveFilterTimeShiftAndScaleErrors)),
      mShift(0),
      mScale(1.0) {}

KFCurveFilterTimeShiftAndScale::~KFCurveFilterTimeShiftAndScale() {}

bool KFCurveFilterTimeShiftAndScale::Apply(KFCurveNode& pCurveNode, bool pRecursive) {
    return KFCurveFilter::Apply(pCurveNode, pRecursive);
}

bool KFCurveFilterTimeShiftAndScale::Apply(KFCurve** pCurve, int pCount) {
    return KFCurveFilter::Apply(pCurve, pCount);
}

bool KFCurveFilterTimeShiftAndScale::Apply(KFCurve& pCurve) {
    bool lScaled = mScale > 0.0 && mScale != 1.0;
    // Tested before the keys are counted, so an empty curve with no shift or scale to apply
    // reports error 1, not 0.
    if (!lScaled && mShift.Get() == 0) {
        mError.SetLastError(1, "TimeShiftAndScaleFilter, No key were changed by filter.");
        return false;
    }
    int n = pCurve.KeyGetCount();
    if (n <= 0) {
        mError.SetLastError(0, "TimeShiftAndScaleFilter, No key to be filtered.");
        return false;
    }
    std::vector<int64_t> lTimes((size_t)n);
    for (int i = 0; i < n; ++i) {
        KTime t(SaturatedSum(pCurve.KeyGetPtr(i)->GetTime().Get(), mShift.Get()));
        if (lScaled) t.SetSecondDouble(t.GetSecondDouble() * mScale);
        int64_t v = t.Get();
        if (v < KTime::kMinusInfinite) v = KTime::kMinusInfinite;
        lTimes[(size_t)i] = v;
    }
    // A scale below 1 truncates neighbours onto one tick; keys stay distinct
    // and in order. From the left first, then from the right where the end of
    // the time line left no room.
    for (int i = 1; i < n; ++i)
        if (lTimes[(size_t)i] <= lTimes[(size_t)i - 1] && lTimes[(size_t)i - 1] < KTime::kInfinite)
            lTimes[(size_t)i] = lTimes[(size_t)i - 1] + 1;
    // Three keys all at kInfinite, which the first pass leaves alone, become kInfinite - 2,
    // kInfinite - 1 and kInfinite.
    for (int i = n - 2; i >= 0; --i)
        if (lTimes[(size_t)i] >= lTimes[(size_t)i + 1]) lTimes[(size_t)i] = lTimes[(size_t)i + 1] - 1;

    // Order can break while the loop runs: keys at 0 and 10 shifted by 20 stand briefly at 20 and
    // 10. It holds again once the last time is written.
    pCurve.KeyModifyBegin();
    for (int i = 0; i < n; ++i) pCurve.KeyGetPtr(i)->SetTime(KTime(lTimes[(size_t)i]));
    pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    pCurve.KeyModifyEnd();
    return true;
}
