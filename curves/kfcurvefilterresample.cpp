#include "curves/kfcurvefilterresample.h"

#include <cmath>
#include <memory>

namespace {

constexpr float kThird = 1.0f / 3.0f;
// The most keys a curve can hold.
constexpr int64_t kMostKeys = 0x7FFFFFFF - KFCurve::kKeysPerGroup;

bool IsUserCubic(KFCurveKey const& pKey) {
    unsigned int lMode = pKey.GetTangeantMode();
    return pKey.GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
           (lMode == KFCURVE_TANGEANT_USER || lMode == KFCURVE_TANGEANT_BREAK);
}

// Samples of pSource from pStart to pStop every pPeriod (plus pStop itself
// when it is off the grid) into pDestination, which is cleared first. With
// pKeepKinds each sample takes the kind of the source key at or before it;
// else pInterpolation and pMode. False, destination cleared, when the
// samples could not be stored.
bool Sample(KFCurve& pSource, KFCurve& pDestination, KTime pStart, KTime pStop, KTime pPeriod, bool pKeepKinds,
            unsigned int pInterpolation, unsigned int pMode) {
    uint64_t lSpan = (uint64_t)pStop.Get() - (uint64_t)pStart.Get();
    uint64_t lPeriod = (uint64_t)pPeriod.Get();
    uint64_t n = lSpan / lPeriod + 1;
    uint64_t lExtra = lSpan % lPeriod != 0 ? 1 : 0;
    int lCount = (int)(n + lExtra);
    pDestination.KeyModifyBegin();
    pDestination.KeyClear();
    pDestination.KeyModifyBegin(lCount);
    int lSourceKeys = pSource.KeyGetCount();
    int lFindHint = -1, lEvaluateHint = -1, lDerivativeHint = -1;
    bool lStored = true;
    for (int i = 0; i < lCount; ++i) {
        KTime t = (uint64_t)i < n ? KTime((int64_t)((uint64_t)pStart.Get() + (uint64_t)i * lPeriod)) : pStop;
        float lValue = pSource.Evaluate(t, &lEvaluateHint);
        unsigned int lInterpolation = pInterpolation, lMode = pMode;
        float d0 = 0.0f, d1 = 0.0f;
        if (pKeepKinds) {
            lInterpolation = KFCURVE_INTERPOLATION_CUBIC;
            lMode = KFCURVE_TANGEANT_AUTO;
            double f = pSource.KeyFind(t, &lFindHint);
            if (f >= 0.0 && f <= lSourceKeys - 1) {
                KFCurveKey const& lKey = *pSource.KeyGetPtr((int)f);
                lInterpolation = lKey.GetInterpolation();
                lMode = lKey.GetTangeantMode();
                if (IsUserCubic(lKey)) {
                    d0 = pSource.EvaluateRightDerivative(t, &lDerivativeHint);
                    // Data word 1 is the next key's incoming slope: the
                    // source's left derivative where the next sample lies.
                    KTime lNext = i + 1 < lCount ? ((uint64_t)(i + 1) < n ? t + pPeriod : pStop) : t;
                    d1 = pSource.EvaluateLeftDerivative(lNext, &lDerivativeHint);
                } else if (lInterpolation == KFCURVE_INTERPOLATION_CUBIC && lMode == KFCURVE_TANGEANT_TCB) {
                    lMode = KFCURVE_TANGEANT_AUTO;
                }
            }
        }
        int lIndex = pDestination.KeyAppendFast(t, lValue);
        if (lIndex < 0) {
            lStored = false;
            break;
        }
        pDestination.KeyGetPtr(lIndex)->Set(t, lValue, lInterpolation, lMode, d0, d1, KFCURVE_WEIGHTED_NONE, kThird,
                                            kThird, 0.0f, 0.0f);
    }
    if (!lStored) pDestination.KeyClear();
    pDestination.KeyModifyEnd(pDestination.KeyGetCount());
    return lStored;
}

// pResult = pBase with the span of pInserted replaced by its keys; the base's
// slopes are kept where the run meets it.
bool MergeRun(KFCurve& pBase, KFCurve& pInserted, KFCurve& pResult) {
    int nb = pBase.KeyGetCount(), ni = pInserted.KeyGetCount();
    if (nb == 0) {
        if (ni > 0) pResult.CopyFrom(pInserted, true);
        return true;
    }
    if (ni == 0) {
        pResult.CopyFrom(pBase, true);
        return true;
    }
    KTime b0 = pBase.KeyGetPtr(0)->GetTime(), b1 = pBase.KeyGetPtr(nb - 1)->GetTime();
    KTime s0 = pInserted.KeyGetPtr(0)->GetTime(), s1 = pInserted.KeyGetPtr(ni - 1)->GetTime();
    if (s0 <= b0 && s1 >= b1) {
        pResult.CopyFrom(pInserted, true);
        return true;
    }
    int n = (int)std::ceil(pBase.KeyFind(s0));
    int m = (int)std::floor(pBase.KeyFind(s1));
    int lCount = n + ni + nb - m - 1;
    pResult.KeyModifyBegin();
    pResult.KeyClear();
    pResult.KeyModifyBegin(lCount);
    bool lStored = true;
    auto lAppend = [&](KFCurveKey const& pKey) {
        if (!lStored) return;
        int lIndex = pResult.KeyAppendFast(pKey.GetTime(), pKey.GetValue());
        if (lIndex < 0) lStored = false;
        else *pResult.KeyGetPtr(lIndex) = pKey;
    };
    for (int i = 0; i < n; ++i) lAppend(*pBase.KeyGetPtr(i));
    for (int i = 0; i < ni; ++i) lAppend(*pInserted.KeyGetPtr(i));
    for (int i = m + 1; i < nb; ++i) lAppend(*pBase.KeyGetPtr(i));
    if (lStored) {
        if (n >= 1 && n < nb && IsUserCubic(*pBase.KeyGetPtr(n - 1)))
            pResult.KeyGetPtr(n - 1)->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, pBase.EvaluateRightDerivative(s0));
        if (m >= 0 && m < nb - 1 && IsUserCubic(*pBase.KeyGetPtr(m))) {
            KFCurveKey* lLast = pResult.KeyGetPtr(n + ni - 1);
            lLast->SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
            lLast->SetTangeantMode(KFCURVE_TANGEANT_BREAK);
            lLast->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, pBase.EvaluateLeftDerivative(s1));
            lLast->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE,
                                pBase.KeyGetPtr(m)->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
        }
    } else {
        // Out of memory: the base as it was.
        pResult.CopyFrom(pBase, true);
        pResult.KeyModifyEnd();
        return false;
    }
    pResult.CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    pResult.KeyModifyEnd(pResult.KeyGetCount());
    return true;
}

}  // namespace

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
        int64_t p = lStart / lPeriod * lPeriod;
        if (p > 0) lStart = p <= KTime::kInfinite - lPeriod ? p + lPeriod : KTime::kInfinite;
    }
    if (lStop <= lStart) {
        mError.SetLastError(1, "Bad Interval");
        return false;
    }
    // A period too short for the span would ask for more keys than a curve
    // holds.
    uint64_t lSamples = ((uint64_t)lStop - (uint64_t)lStart) / (uint64_t)lPeriod + 2;
    if (lSamples > (uint64_t)kMostKeys) {
        mError.SetLastError(0, "Bad Period");
        return false;
    }

    KFCurve lFull;
    lFull.CopyFrom(pCurve, true);
    KFCurve lSamplesCurve;
    lSamplesCurve.CopyFrom(pCurve, false);
    if (mIntelligentMode)
        Sample(lFull, lSamplesCurve, KTime(lStart), KTime(lStop), mPeriod, true, 0, 0);
    else
        Sample(lFull, lSamplesCurve, KTime(lStart), KTime(lStop), mPeriod, false, KFCURVE_INTERPOLATION_CUBIC,
               KFCURVE_TANGEANT_AUTO);
    MergeRun(lFull, lSamplesCurve, pCurve);
    return true;
}
