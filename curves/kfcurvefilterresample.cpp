/*
 * Replaces a curve's keys within a time span by samples taken at a fixed period. The node and
 * array forms go through the base class, while the single-curve form settles period and span,
 * returning false before the curve is touched, then samples a copy and merges the result back.
 */
#include "curves/kfcurvefilterresample.h"

#include "curves/kfcurve.h"
#include "curves/kfcurveutils.h"

KFCurveFilterResample::KFCurveFilterResample()
    : KFCurveFilter(kFCurveFilterResampleName, kFCurveFilterResampleErrors,
                    KFCurveFilterTableSize(kFCurveFilterResampleErrors)),
      mKeysOnFrame(false),
      mPeriod(0),
      mIntelligentMode(false) {
    Reset();
}

KFCurveFilterResample::~KFCurveFilterResample() {}

void KFCurveFilterResample::Reset() {
    mKeysOnFrame = false;
    mPeriod.SetTime(0, 0, 0, 1, 0, KTime::kDefaultMode);
    mIntelligentMode = false;
    KFCurveFilter::Reset();
}

bool KFCurveFilterResample::Apply(KFCurveNode& pCurveNode, bool pRecursive) {
    return KFCurveFilter::Apply(pCurveNode, pRecursive);
}

bool KFCurveFilterResample::Apply(KFCurve** pCurve, int pCount) { return KFCurveFilter::Apply(pCurve, pCount); }

bool KFCurveFilterResample::Apply(KFCurve& pCurve) {
    int64_t lPeriod = mPeriod.Get();
    if (lPeriod <= 0) {
        mError.SetLastError(0, "Bad Period");
        return false;
    }
    int n = pCurve.KeyGetCount();
    // Without keys both ends stay infinite, so an open span over an empty curve fails the check
    // below, while a span with both ends set goes on.
    int64_t lFirst = n > 0 ? pCurve.KeyGetPtr(0)->GetTime().Get() : KTime::kMinusInfinite;
    int64_t lLast = n > 0 ? pCurve.KeyGetPtr(n - 1)->GetTime().Get() : KTime::kInfinite;
    int64_t lStart = mStart.Get() <= KTime::kMinusInfinite ? lFirst : mStart.Get();
    int64_t lStop = mStop.Get() == KTime::kInfinite ? lLast : mStop.Get();
    if (lStart <= KTime::kMinusInfinite || lStart == KTime::kInfinite || lStop <= KTime::kMinusInfinite ||
        lStop == KTime::kInfinite) {
        mError.SetLastError(1, "Bad Interval");
        return false;
    }
    if (mKeysOnFrame && lStart % lPeriod != 0) {
        // With period 100, a start of 250 gives p = 200 and moves up to 300; the stop is not
        // moved.
        int64_t p = lStart / lPeriod * lPeriod;
        if (p > 0) lStart = p <= KTime::kInfinite - lPeriod ? p + lPeriod : KTime::kInfinite;
    }
    // Tested after the rounding, which can carry the start past the stop. A lone key under an open
    // span also fails here.
    if (lStop <= lStart) {
        mError.SetLastError(1, "Bad Interval");
        return false;
    }
    // A period too short for the span would ask for more keys than a curve
    // holds.
    uint64_t lSamples = ((uint64_t)lStop - (uint64_t)lStart) / (uint64_t)lPeriod + 2;
    if (lSamples > (uint64_t)KFCurveUtils::kMaxBuiltKeys) {
        mError.SetLastError(0, "Bad Period");
        return false;
    }

    // The copy with keys feeds both the sampling and the merge, because pCurve is the merge's
    // target and cannot serve as its own source.
    KFCurve lFull;
    lFull.CopyFrom(pCurve, true);
    KFCurve lSamplesCurve;
    lSamplesCurve.CopyFrom(pCurve, false);
    KTime lFrom(lStart), lTo(lStop);
    if (mIntelligentMode)
        KFCurveUtils::Resample(lFull, lSamplesCurve, lFrom, lTo, mPeriod, true);
    else
        KFCurveUtils::Resample(lFull, lSamplesCurve, lFrom, lTo, mPeriod, KFCURVE_INTERPOLATION_CUBIC,
                               KFCURVE_TANGEANT_AUTO, true);
    KFCurveUtils::Merge(lFull, lSamplesCurve, pCurve);
    return true;
}
