// Values of a curve: at a time (with extrapolation), at a fractional key
// index, slopes at a time, the extrapolated all-keys index space and the
// key-spacing statistics.
#include <climits>
#include <cmath>
#include <cstdint>

#include "curves/kfcurve.h"

namespace {

float Seconds(KTime pFrom, KTime pTo) { return (float)(pTo - pFrom).GetSecondDouble(); }

bool IsWeighted(KFCurveKey const* pKey) { return (pKey->GetFlags() & KFCURVE_WEIGHTED_ALL) != 0; }

// 2^63 as a long double (exact).
constexpr long double kTwoTo63 = 9223372036854775808.0L;

}  // namespace

// ---------------------------------------------------------------- warp and secant

float KFCurve::CubicWarp(float pS, float pU, float pWr, float pWl) {
    // pS weighs the segment's start and lT = 1 - pS its end, so pS runs backwards: 1 gives -pU and
    // 0 gives 1 - pU. For pU between 0 and 1 the two ends differ in sign, so a root lies between
    // them.
    float lT = 1.0f - pS;
    float lP0 = 0.0f, lP1 = pWr, lP2 = 1.0f - pWl, lP3 = 1.0f;
    // Three rounds of blending neighbours (de Casteljau) over the time controls 0, pWr, 1 - pWl
    // and 1. With both weights at 1/3 the controls are evenly spaced and the result is simply lT -
    // pU.
    float lA = pS * lP0 + lT * lP1;
    float lB = pS * lP1 + lT * lP2;
    float lC = pS * lP2 + lT * lP3;
    float lD = pS * lA + lT * lB;
    float lE = pS * lB + lT * lC;
    float lF = pS * lD + lT * lE;
    return lF - pU;
}

float KFCurve::rtsec(float (*pFunc)(float, float, float, float), float pX1, float pX2, float pU, float pWr,
                     float pWl) {
    float lLow = pX1 < pX2 ? pX1 : pX2;
    float lHigh = pX1 < pX2 ? pX2 : pX1;
    float lF1 = pFunc(pX1, pU, pWr, pWl);
    float lF2 = pFunc(pX2, pU, pWr, pWl);
    float lEstimate, lValue, lPrevious, lPreviousValue;
    // The end with the smaller residual becomes the estimate; the other end only supplies the
    // first secant.
    if (std::fabs(lF1) < std::fabs(lF2)) {
        lEstimate = pX1;
        lValue = lF1;
        lPrevious = pX2;
        lPreviousValue = lF2;
    } else {
        lEstimate = pX2;
        lValue = lF2;
        lPrevious = pX1;
        lPreviousValue = lF1;
    }
    for (int i = 0; i < 15; ++i) {
        float lDenominator = lValue - lPreviousValue;
        // A flat secant (weights make the time curve non-monotonic) or a
        // non-finite value has no next step: keep the estimate.
        if (lDenominator == 0.0f || !std::isfinite(lDenominator)) break;
        float lStep = (lPrevious - lEstimate) * lValue / lDenominator;
        if (!std::isfinite(lStep)) break;
        lPrevious = lEstimate;
        lPreviousValue = lValue;
        lEstimate += lStep;
        // A shallow secant can throw the estimate outside the starting interval, so it is pulled
        // back to the nearer end. The stop test below still looks at the step as it was before
        // this clamp.
        if (lEstimate < lLow) lEstimate = lLow;
        else if (lEstimate > lHigh) lEstimate = lHigh;
        lValue = pFunc(lEstimate, pU, pWr, pWl);
        if (std::fabs(lStep) < 1e-6f || lValue == 0.0f) return lEstimate;
    }
    return lEstimate;
}

// ---------------------------------------------------------------- index evaluation

float KFCurve::EvaluateIndex(double pIndex) {
    // KeyFindAll answers -1 for a curve without keys; this test catches that case before any key
    // is touched.
    if (mKeyCount == 0) return mValue;
    if (mKeyCount == 1) return KeyGetPtr(0)->GetValue();
    // Indexes outside the keys (an unknown extrapolation mode leads here)
    // hold the end keys' values.
    if (!(pIndex > 0.0)) return KeyGetPtr(0)->GetValue();
    if (pIndex >= mKeyCount - 1) return KeyGetPtr(mKeyCount - 1)->GetValue();
    // The index is now strictly between 0 and the last key's index, and the negated test above has
    // also taken NaN, so f and c both name real keys.
    double lFloor = std::floor(pIndex);
    double lCeil = std::ceil(pIndex);
    int f = (int)lFloor;
    int c = (int)lCeil;
    KFCurveKey const* lFirst = KeyGetPtr(f);
    // Exactly on a key its own value counts, even in KFCURVE_CONSTANT_NEXT mode, where the next
    // key's value applies only past this key.
    if (f == c) return lFirst->GetValue();
    KFCurveKey const* lLast = KeyGetPtr(c);
    float u = (float)(pIndex - lFloor);
    float lVf = lFirst->GetValue();
    float lVc = lLast->GetValue();
    switch (lFirst->GetInterpolation()) {
    case KFCURVE_INTERPOLATION_CONSTANT: return lFirst->GetConstantMode() == KFCURVE_CONSTANT_NEXT ? lVc : lVf;
    case KFCURVE_INTERPOLATION_LINEAR: {
        float lDifference = lVc - lVf;
        return lVf + u * lDifference;
    }
    case KFCURVE_INTERPOLATION_CUBIC: {
        float lDt = Seconds(lFirst->GetTime(), lLast->GetTime());
        float lRight = KeyGetRightDerivative(f);
        float lLeft = KeyGetLeftDerivative(c);
        if (!IsWeighted(lFirst)) {
            float lP0 = lVf;
            // Derivatives are in value per second, so slope times a third of the segment's seconds
            // places each inner control point.
            float lP1 = lVf + lRight * lDt / 3.0f;
            float lP2 = lVc - lLeft * lDt / 3.0f;
            float lP3 = lVc;
            float lA = lP0 + u * (lP1 - lP0);
            float lB = lP1 + u * (lP2 - lP1);
            float lC = lP2 + u * (lP3 - lP2);
            float lD = lA + u * (lB - lA);
            float lE = lB + u * (lC - lB);
            return lD + u * (lE - lD);
        }
        // With weights, time is no longer proportional to the curve parameter: rtsec finds the s
        // at which the time curve reaches u, and the values are then blended at that same s. The
        // weights replace the fixed third of the plain cubic, so 1/3 on both sides gives the same
        // curve.
        float lWr = KeyGetRightTangeantWeight(f);
        float lWl = KeyGetLeftTangeantWeight(c);
        float s = rtsec(CubicWarp, 0.0f, 1.0f, u, lWr, lWl);
        float t = 1.0f - s;
        float lP0 = lVf;
        float lP1 = lVf + lWr * (lRight * lDt);
        float lP2 = lVc - lWl * (lLeft * lDt);
        float lP3 = lVc;
        float lA = s * lP0 + t * lP1;
        float lB = s * lP1 + t * lP2;
        float lC = s * lP2 + t * lP3;
        float lD = s * lA + t * lB;
        float lE = s * lB + t * lC;
        return s * lD + t * lE;
    }
    default: return 0.0f;
    }
}

// ---------------------------------------------------------------- time evaluation

double KFCurve::KeyFindAll(KTime pTime, int* pLast) {
    // Times outside the keys are folded back onto the key range and looked up there, so the result
    // refers to real keys. Constant extrapolation, or a time beyond the last repetition, gives the
    // index of the nearer end key.
    if (mKeyCount == 0) return -1.0;
    KTime lFirst = KeyGetPtr(0)->GetTime();
    KTime lLastTime = KeyGetPtr(mKeyCount - 1)->GetTime();
    // The span as an unsigned tick count (times are strictly increasing).
    uint64_t lSpan = (uint64_t)lLastTime.Get() - (uint64_t)lFirst.Get();

    if (pTime < lFirst) {
        if (mPreExtrapolation != KFCURVE_EXTRAPOLATION_CONST) {
            // Long double keeps span times count from overflowing 64 bits. A single key has span
            // 0, so the limit is its own time and the code falls through to index 0.
            long double lLimit = (long double)lFirst.Get() - (long double)lSpan * (long double)mPreExtrapolationCount;
            if (lLimit < -kTwoTo63 && lSpan > 0) {
                // The earliest whole repetition boundary a time holds.
                long double lWhole = std::trunc((-kTwoTo63 - (long double)lFirst.Get()) / (long double)lSpan) + 1.0L;
                lLimit = (long double)lFirst.Get() + (long double)lSpan * lWhole;
            }
            if ((long double)pTime.Get() > lLimit) {
                // Modes other than the two repetitions keep the time as it is, so KeyFind then
                // receives a time outside the keys.
                KTime lMapped = pTime;
                if (lSpan > 0) {
                    // Integer form of r = (t - t0) + span * v, v = -trunc((t - t0) / span).
                    uint64_t lBefore = (uint64_t)lFirst.Get() - (uint64_t)pTime.Get();
                    // With keys from tick 0 to 100, time -130 gives lBefore 130, lCopies 1 and
                    // lRest 30. Repetition maps it to 100 - 30 = 70, and so does the mirror, since
                    // the copy is odd. Time -30 is in copy 0, which the mirror maps to 0 + 30 =
                    // 30.
                    uint64_t lCopies = lBefore / lSpan;
                    uint64_t lRest = lBefore % lSpan;
                    if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_REPETITION ||
                        (mPreExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION && (lCopies & 1))) {
                        lMapped = KTime((int64_t)((uint64_t)lLastTime.Get() - lRest));
                    } else if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION) {
                        lMapped = KTime((int64_t)((uint64_t)lFirst.Get() + lRest));
                    }
                }
                return KeyFind(lMapped, pLast);
            }
        }
        if (pLast) *pLast = 0;
        return 0.0;
    }

    if (pTime > lLastTime) {
        if (mPostExtrapolation != KFCURVE_EXTRAPOLATION_CONST) {
            long double lLimit =
                (long double)lLastTime.Get() + (long double)lSpan * (long double)mPostExtrapolationCount;
            // A limit beyond the 64-bit range is pulled back to KTime::kInfinite; as the next test
            // is strict, that time itself takes the last key.
            if (lLimit > kTwoTo63) lLimit = (long double)KTime::kInfinite;
            if ((long double)pTime.Get() < lLimit) {
                KTime lMapped = pTime;
                if (lSpan > 0) {
                    uint64_t lAfter = (uint64_t)pTime.Get() - (uint64_t)lLastTime.Get();
                    // Counted from the last key, so the ends swap roles: with keys from 0 to 100,
                    // time 230 gives copy 1 and rest 30, hence 30 in both repetition modes, while
                    // the mirror maps time 130 (copy 0) to 100 - 30 = 70.
                    uint64_t lCopies = lAfter / lSpan;
                    uint64_t lRest = lAfter % lSpan;
                    if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_REPETITION ||
                        (mPostExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION && (lCopies & 1))) {
                        lMapped = KTime((int64_t)((uint64_t)lFirst.Get() + lRest));
                    } else if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION) {
                        lMapped = KTime((int64_t)((uint64_t)lLastTime.Get() - lRest));
                    }
                }
                return KeyFind(lMapped, pLast);
            }
        }
        if (pLast) *pLast = mKeyCount - 1;
        return mKeyCount - 1;
    }
    return KeyFind(pTime, pLast);
}

float KFCurve::Evaluate(KTime pTime, int* pLast) {
    // Keep-slope extrapolation is computed here because its values lie on a line outside the keys,
    // which no key index can express. Everything else goes through KeyFindAll and EvaluateIndex.
    // The two keep-slope paths do not write pLast.
    if (mKeyCount > 1) {
        KFCurveKey const* lFirst = KeyGetPtr(0);
        KFCurveKey const* lLast = KeyGetPtr(mKeyCount - 1);
        KTime lSpan = lLast->GetTime() - lFirst->GetTime();
        if (mPreExtrapolation == KFCURVE_EXTRAPOLATION_KEEP_SLOPE && pTime < lFirst->GetTime()) {
            KTime lReach = lSpan * (int)mPreExtrapolationCount;
            KTime lLimit = lFirst->GetTime() - lReach;
            float lDerivative = KeyGetRightDerivative(0);
            // The count 0xFFFFFFFF means no limit. It needs its own test, because the int cast
            // above turns it into -1 and lLimit then lands on the wrong side of the key.
            if (pTime >= lLimit || mPreExtrapolationCount == 0xFFFFFFFFu)
                return lFirst->GetValue() + lDerivative * (float)(pTime - lFirst->GetTime()).GetSecondDouble();
            // Beyond the reach the line stops and its end value is held. With keys at 0 s and 2 s,
            // first value 5, slope 3 and count 1, time -1 s gives 2 and time -4 s gives 5 - 3 * 2
            // = -1.
            return lFirst->GetValue() + lDerivative * (float)(-lReach).GetSecondDouble();
        }
        if (mPostExtrapolation == KFCURVE_EXTRAPOLATION_KEEP_SLOPE && pTime > lLast->GetTime()) {
            KTime lReach = lSpan * (int)mPostExtrapolationCount;
            KTime lLimit = lLast->GetTime() + lReach;
            float lDerivative = KeyGetLeftDerivative(mKeyCount - 1);
            if (pTime <= lLimit || mPostExtrapolationCount == 0xFFFFFFFFu)
                return lLast->GetValue() + lDerivative * (float)(pTime - lLast->GetTime()).GetSecondDouble();
            return lLast->GetValue() + lDerivative * (float)lReach.GetSecondDouble();
        }
    }
    return EvaluateIndex(KeyFindAll(pTime, pLast));
}

// The new key takes the value the curve already has at pTime, extrapolation included, so it must
// be evaluated before the key is inserted.
int KFCurve::KeyAdd(KTime pTime, int* pLast) {
    KFCurveKey lKey;
    lKey.Set(pTime, Evaluate(pTime, pLast), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f,
             KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_VELOCITY,
             KFCURVE_DEFAULT_VELOCITY);
    return KeyAdd(pTime, lKey, pLast);
}

// ---------------------------------------------------------------- slopes

float KFCurve::SegmentSlope(int pFirst, double pFraction) {
    // The caller must pass a key that has a successor. Key times are strictly increasing, so lDt
    // is not zero.
    KFCurveKey const* lFirst = KeyGetPtr(pFirst);
    KFCurveKey const* lLast = KeyGetPtr(pFirst + 1);
    float lDt = Seconds(lFirst->GetTime(), lLast->GetTime());
    float lVf = lFirst->GetValue();
    float lVc = lLast->GetValue();
    switch (lFirst->GetInterpolation()) {
    case KFCURVE_INTERPOLATION_LINEAR: return (lVc - lVf) / lDt;
    case KFCURVE_INTERPOLATION_CUBIC: {
        float u = (float)pFraction;
        float v = 1.0f - u;
        float lP1 = lVf + KeyGetRightDerivative(pFirst) * lDt / 3.0f;
        float lP2 = lVc - KeyGetLeftDerivative(pFirst + 1) * lDt / 3.0f;
        // The slope of a cubic is three times the blend of the differences between neighbouring
        // control points, divided by the duration. From 0 to 6 in 2 s with both derivatives 3, the
        // controls are 0, 2, 4, 6, each difference is 2, and the result is 2 * 3 / 2 = 3.
        float lA = lP1 - lVf;
        float lB = lP2 - lP1;
        float lC = lVc - lP2;
        float lD = lA * v + lB * u;
        float lE = lB * v + lC * u;
        return (lD * v + lE * u) * 3.0f / lDt;
    }
    default: return 0.0f;
    }
}

float KFCurve::EvaluateLeftDerivative(KTime pTime, int* pLast) {
    // KeyFind is used rather than KeyFindAll, so extrapolation does not enter into the slope. On a
    // key, its incoming derivative is returned; between two keys, the slope of their segment.
    if (mKeyCount < 2) return 0.0f;
    double r = KeyFind(pTime, pLast);
    double f = std::floor(r), c = std::ceil(r);
    if (f < 0.0) return 0.0f;
    if (f == c) return KeyGetLeftDerivative((int)f);
    if (c > mKeyCount - 1) return 0.0f;
    return SegmentSlope((int)f, r - f);
}

// Differs from the left version on a key, where the outgoing derivative is returned; the two
// disagree where a key's tangents are broken.
float KFCurve::EvaluateRightDerivative(KTime pTime, int* pLast) {
    if (mKeyCount < 2) return 0.0f;
    double r = KeyFind(pTime, pLast);
    double f = std::floor(r), c = std::ceil(r);
    if (c > mKeyCount - 1) return 0.0f;
    if (f == c) return KeyGetRightDerivative((int)c);
    if (f < 0.0) return 0.0f;
    return SegmentSlope((int)f, r - f);
}

// ---------------------------------------------------------------- all-keys index space

int KFCurve::KeyGetCountAll() const {
    // Neighbouring copies share their edge key, so each copy adds one key fewer than the curve
    // has: 4 keys with one copy before and two after give 4 + 3 * 3 = 13. The result is capped at
    // INT_MAX.
    if (mKeyCount <= 1) return mKeyCount;
    int64_t lCount = (int64_t)mKeyCount + ((int64_t)mPreExtrapolationCount + (int64_t)mPostExtrapolationCount) *
                                              (int64_t)(mKeyCount - 1);
    return lCount > INT_MAX ? INT_MAX : (int)lCount;
}

namespace {

// Which copy an all-keys index falls in and the real key it stands for.
struct AllKeysPlace {
    // 0 for a negative index or a curve without keys, 1 for the copies before the keys, 2 for the
    // keys themselves, 3 for the copies after them, 4 past the last copy.
    int mWhere;
    int mKey;
    int64_t mCopy;  // index / (keys per copy)
    bool mMirrored;
    bool mConstant;
};

AllKeysPlace PlaceOf(int pIndex, int pCount, uint32_t pPreMode, uint32_t pPreCount, uint32_t pPostMode,
                     uint32_t pPostCount) {
    AllKeysPlace lPlace{0, 0, 0, false, false};
    if (pIndex < 0 || pCount == 0) return lPlace;
    int64_t n = pCount;
    int64_t m = n - 1;
    // A single key has no interval to repeat, and m would be a zero divisor below.
    if (m == 0) {
        lPlace.mWhere = pIndex == 0 ? 2 : 4;
        return lPlace;
    }
    // With 4 keys (m = 3), one copy before and two after, indexes 0 to 2 lie before the keys, 3 to
    // 6 are the keys, 7 to 12 lie after them, and 13 onwards is past the end.
    int64_t lPre = m * (int64_t)pPreCount;
    int64_t i = pIndex;
    lPlace.mCopy = i / m;
    int64_t lPosition = i % m;
    if (i < lPre) {
        lPlace.mWhere = 1;
        // The copy next to the keys is reversed, then plain and reversed alternate.
        int64_t lFromKeys = (int64_t)pPreCount - 1 - lPlace.mCopy;
        if (pPreMode == KFCURVE_EXTRAPOLATION_REPETITION) {
            lPlace.mKey = (int)lPosition;
        } else if (pPreMode == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION) {
            lPlace.mMirrored = (lFromKeys & 1) == 0;
            lPlace.mKey = (int)(lPlace.mMirrored ? n - 1 - lPosition : lPosition);
        } else {
            lPlace.mConstant = true;
            lPlace.mKey = 0;
        }
        return lPlace;
    }
    // Must be tested before the copies that follow: the last key's index already divides into the
    // next copy at position 0.
    if (i < lPre + n) {
        lPlace.mWhere = 2;
        lPlace.mKey = (int)(i - lPre);
        return lPlace;
    }
    if (i >= n + m * ((int64_t)pPreCount + (int64_t)pPostCount)) {
        lPlace.mWhere = 4;
        lPlace.mKey = (int)m;
        lPlace.mConstant = true;
        return lPlace;
    }
    lPlace.mWhere = 3;
    // Taking off the copies before and the keys' own stretch leaves 0 for the nearest copy. In the
    // example above, index 7 has copy 2 and position 1, so lFromKeys is 0: the mirror gives key 4
    // - 1 - 1 = 2, plain repetition key 1.
    int64_t lFromKeys = lPlace.mCopy - (int64_t)pPreCount - 1;
    if (pPostMode == KFCURVE_EXTRAPOLATION_REPETITION) {
        lPlace.mKey = (int)lPosition;
    } else if (pPostMode == KFCURVE_EXTRAPOLATION_MIRROR_REPETITION) {
        lPlace.mMirrored = (lFromKeys & 1) == 0;
        lPlace.mKey = (int)(lPlace.mMirrored ? n - 1 - lPosition : lPosition);
    } else {
        lPlace.mConstant = true;
        lPlace.mKey = (int)m;
    }
    return lPlace;
}

}  // namespace

int KFCurve::MapIndexAll(int pIndex, int& pWhere) const {
    AllKeysPlace lPlace = PlaceOf(pIndex, mKeyCount, mPreExtrapolation, mPreExtrapolationCount, mPostExtrapolation,
                                  mPostExtrapolationCount);
    pWhere = lPlace.mWhere;
    return lPlace.mKey;
}

// The pointer leads to the real key, not to a copy, so a write through it shows in every
// repetition. A negative index gives the first key.
KFCurveKey* KFCurve::KeyGetRawAll(int pIndex) const {
    if (mKeyCount == 0) return nullptr;
    int lWhere;
    return KeyGetPtr(MapIndexAll(pIndex, lWhere));
}

KTime KFCurve::KeyGetTimeAll(int pIndex) const {
    if (mKeyCount == 0) return KTime(0);
    AllKeysPlace lPlace = PlaceOf(pIndex, mKeyCount, mPreExtrapolation, mPreExtrapolationCount, mPostExtrapolation,
                                  mPostExtrapolationCount);
    KTime lFirstKey = KeyGetPtr(0)->GetTime();
    KTime lLastKey = KeyGetPtr(mKeyCount - 1)->GetTime();
    KTime lKeyTime = KeyGetPtr(lPlace.mKey)->GetTime();
    if (lPlace.mWhere == 0 || lPlace.mWhere == 2 || mKeyCount == 1) return lKeyTime;
    KTime lSpan = lLastKey - lFirstKey;
    // The products are formed unsigned so that a huge count wraps instead of overflowing a signed
    // integer.
    KTime lStart = lFirstKey - KTime((int64_t)((uint64_t)lSpan.Get() * mPreExtrapolationCount));
    KTime lCopyStart = lStart + KTime((int64_t)((uint64_t)lSpan.Get() * (uint64_t)lPlace.mCopy));
    // In constant mode all indexes of one copy share the time at which that copy starts.
    if (lPlace.mConstant) return lCopyStart;
    // A mirrored key lies as far from the copy's start as the real key lies from the last key.
    // With keys at 0, 10, 20 and 40, one copy before and two after, index 7 stands for key 2 in a
    // copy starting at 40: 40 + (40 - 20) = 60.
    if (lPlace.mMirrored) return lCopyStart + (lLastKey - lKeyTime);
    return lCopyStart + (lKeyTime - lFirstKey);
}

// ---------------------------------------------------------------- statistics

KTime KFCurve::KeyGetAverageRate(bool* pEven, KTime* pLastEven, KTime* pLargest) const {
    // With fewer than two keys the loop does not run: the rate and largest interval are 0, pEven
    // gets false and pLastEven is left untouched.
    KTime lResult(0), lSum(0), lLargest(0);
    bool lEven = false;
    KTime lTolerance;
    lTolerance.SetSecondDouble(0.0001);
    for (int i = 1; i < mKeyCount; ++i) {
        KTime lInterval = KeyGetPtr(i)->GetTime() - KeyGetPtr(i - 1)->GetTime();
        lSum += lInterval;
        lResult = lSum / KTime(i);
        // Each interval is compared with the average so far, itself included, and lEven is
        // overwritten on each pass. Intervals of 1, 1 and 4 s average 1, 1 and 2 s, so the last
        // pass leaves false while pLastEven keeps 1 s.
        lEven = lResult - lTolerance < lInterval && lInterval < lResult + lTolerance;
        if (lEven && pLastEven) *pLastEven = lInterval;
        if (lInterval > lLargest) lLargest = lInterval;
    }
    if (pEven) *pEven = lEven;
    if (pLargest) *pLargest = lLargest;
    return lResult;
}

int KFCurve::GuessWasData(KTime* pFirstTime, KTime* pFirstInterval) const {
    // The answer is 2 for evenly spaced keys, 1 for uneven spacing or fewer than two keys, and 0
    // once interpolations differ or a checked cubic key has a non-automatic tangent mode.
    int lAnswer = mKeyCount < 2 ? 1 : 2;
    KTime lFirstTime = mKeyCount > 0 ? KeyGetPtr(0)->GetTime() : KTime(0);
    KTime lFirstInterval = mKeyCount > 1 ? KeyGetPtr(1)->GetTime() - lFirstTime : KTime(0);
    if (pFirstTime) *pFirstTime = lFirstTime;
    if (pFirstInterval) *pFirstInterval = lFirstInterval;
    for (int i = 1; i < mKeyCount; ++i) {
        KFCurveKey const* lKey = KeyGetPtr(i);
        KFCurveKey const* lPrev = KeyGetPtr(i - 1);
        if (i >= 2) {
            int64_t lDifference = (int64_t)((uint64_t)(lKey->GetTime() - lPrev->GetTime()).Get() -
                                            (uint64_t)lFirstInterval.Get());
            // One tick of rounding is tolerated: after a first interval of 100, 99 and 101 pass
            // but 102 does not. The loop goes on because a later key can still turn the answer
            // into 0.
            if (lDifference > 1 || lDifference < -1) lAnswer = 1;
        }
        if (lKey->GetInterpolation() != lPrev->GetInterpolation()) return 0;
        if (lKey->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC) {
            unsigned int lMode = lKey->GetTangeantMode();
            if (lMode != KFCURVE_TANGEANT_AUTO && lMode != KFCURVE_TANGEANT_AUTO_BREAK) return 0;
        }
    }
    return lAnswer;
}
