// The candidate of a curve (a pending value at a time, turned into a key on
// request), key insertion that keeps the curve's shape, and the extrema of
// one segment.
#include <cmath>

#include "curves/kfcurve.h"

// Turns a pending value at a time into a key while holding the slopes around it, and solves one
// segment for its extrema. The pending time and value pass through PutCandidate and the Candidate
// getters, so CandidateSet or CandidateEvaluate has to come before CandidateKey, unless the latter
// is given a time. KeyInsert chains these steps: it samples the curve into the candidate, then has
// CandidateKey store it. CandidateKey reads the surrounding slopes before it touches any key and
// writes them back afterwards, because a new key changes the chords that automatic tangents
// follow.
int KFCurve::CandidateSet(KTime pTime, double pValue) {
    PutCandidate(pTime, (float)pValue);
    return 0;
}

// An infinite time is the mark for "no candidate" that IsCandidate tests.
int KFCurve::CandidateClear() {
    PutCandidate(KTime(KTime::kInfinite), 0.0f);
    return 0;
}

// A hit returns the pending value even if CandidateSet put it there and the curve differs. A miss
// overwrites the candidate, so evaluating another time drops a pending value.
float KFCurve::CandidateEvaluate(KTime pTime, int* pLast) {
    if (pTime == CandidateGetTime()) return CandidateGet();
    float lValue = Evaluate(pTime, pLast);
    PutCandidate(pTime, lValue);
    return lValue;
}

namespace {

constexpr float kThird = 1.0f / 3.0f;

// A break is expressed per mode: continuity -1 for TCB, the AUTO_BREAK mode with 100 for
// automatic. Other modes ignore pBreak here.
void MakeKey(KFCurveKey& pKey, KTime pTime, float pValue, unsigned int pInterpolation, unsigned int pMode,
             bool pBreak) {
    pKey.Init();
    if (pInterpolation != KFCURVE_INTERPOLATION_CUBIC) {
        pKey.Set(pTime, pValue, pInterpolation, pMode, 0.0f, 0.0f, 0, kThird, kThird, 0.0f, 0.0f);
    } else if (pMode == KFCURVE_TANGEANT_TCB) {
        pKey.SetTCB(pTime, pValue, 0.0f, pBreak ? -1.0f : 0.0f, 0.0f);
    } else if (pMode == KFCURVE_TANGEANT_AUTO) {
        pKey.Set(pTime, pValue, KFCURVE_INTERPOLATION_CUBIC,
                 pBreak ? (unsigned int)KFCURVE_TANGEANT_AUTO_BREAK : (unsigned int)KFCURVE_TANGEANT_AUTO,
                 pBreak ? 100.0f : 0.0f, 0.0f, 0, kThird, kThird, 0.0f, 0.0f);
    } else {
        pKey.Set(pTime, pValue, KFCURVE_INTERPOLATION_CUBIC, pMode, 0.0f, 0.0f, 0, kThird, kThird, 0.0f, 0.0f);
    }
}

}  // namespace

int KFCurve::CandidateKey(int* pLast, int pInterpolation, int pTangeantMode, bool pBreak, bool pOverrideKeyType,
                          KTime pTime, double pTolerance) {
    // A given time takes over the stored value, so it makes a candidate even when none was
    // pending.
    if (pTime != KTime(KTime::kInfinite)) PutCandidate(pTime, CandidateGet());
    if (!IsCandidate()) return 1;
    KTime T = CandidateGetTime();
    float V = CandidateGet();
    unsigned int lInterpolation = (unsigned int)pInterpolation;
    unsigned int lMode = (unsigned int)pTangeantMode;
    KFCurveKey K;
    MakeKey(K, T, V, lInterpolation, lMode, pBreak);
    if (mKeyCount == 0) {
        KeyAdd(T, K, pLast);
        return 0;
    }
    // Beyond half a key spacing the two neighbours would cross over.
    if (!(pTolerance >= 0.0)) pTolerance = 0.0;
    if (pTolerance > 0.49) pTolerance = 0.49;
    // With r = 2.3 and tolerance 0.4, floor(2.7) and ceil(1.9) are both 2, so key 2 is reused.
    // With tolerance 0 they are 2 and 3, and a key is inserted between them. Before the first key
    // r = -0.5 gives -1 and 0; after the last, lAfter equals the count.
    double r = KeyFind(T);
    int lBefore = (int)std::floor(r + pTolerance);
    int lAfter = (int)std::ceil(r - pTolerance);
    if (lBefore > mKeyCount - 1) lBefore = mKeyCount - 1;
    if (lAfter < 0) lAfter = 0;
    bool lExisting = lBefore == lAfter;
    int e = lBefore;
    // The neighbours of a reused key may be -1 or the count, hence the range tests on every later
    // use.
    if (lExisting) {
        lBefore = e - 1;
        lAfter = e + 1;
    }
    int lCount = mKeyCount;
    // Facing sides of the neighbours; only keys that exist are read.
    KFCurveTangeantInfo I1, I4;
    if (lBefore >= 0) I1 = KeyGetRightDerivativeInfo(lBefore);
    if (lAfter < lCount) I4 = KeyGetLeftDerivativeInfo(lAfter);
    // A new key between two others keeps the curve's shape: the neighbours'
    // far sides are kept too (an automatic tangent follows its chords, which
    // the new key changes).
    float lBeforeLeft = lBefore >= 0 ? KeyGetLeftDerivative(lBefore) : 0.0f;
    float lAfterRight = lAfter < lCount ? KeyGetRightDerivative(lAfter) : 0.0f;
    KFCurveTangeantInfo I2, I3;
    // A reused key keeps its own slopes: they are saved here, since Set and SetTCB rewrite the
    // tangent data, and restored below. Without pOverrideKeyType only time and value change.
    if (lExisting) {
        I2 = KeyGetLeftDerivativeInfo(e);
        I3 = KeyGetRightDerivativeInfo(e);
        KFCurveKey* lKey = KeyGetPtr(e);
        if (!pOverrideKeyType) {
            lKey->SetValue(V);
            lKey->SetTime(T);
        } else if (lInterpolation == KFCURVE_INTERPOLATION_CUBIC && lMode == KFCURVE_TANGEANT_TCB) {
            lKey->SetTCB(T, V, 0.0f, pBreak ? -1.0f : 0.0f, 0.0f);
        } else {
            lKey->Set(T, V, lInterpolation, lMode, 0.0f, 0.0f, 0, kThird, kThird, 0.0f, 0.0f);
        }
        // The edits above went through the key pointer, so the event is added explicitly.
        CallbackAddEvent(KFCURVEEVENT_KEY, e);
    } else {
        // The slopes must be sampled before KeyAdd, while the curve still has its old shape at T.
        I2.mDerivative = EvaluateLeftDerivative(T);
        I3.mDerivative = EvaluateRightDerivative(T);
        e = KeyAdd(T, K, pLast);
        if (e < 0) return 0;  // out of memory: nothing added
        // The insertion moved the following key up one place.
        lAfter = e + 1;
    }
    // A break drops the sampled slopes for flat ones. The mode is set here too because a reused
    // key may have kept its old type.
    if (pBreak) {
        I2.mDerivative = I3.mDerivative = 0.0f;
        I2.mAuto = I3.mAuto = 100.0f;
        if (lInterpolation == KFCURVE_INTERPOLATION_CUBIC) {
            KFCurveKey* lKey = KeyGetPtr(e);
            if (lMode == KFCURVE_TANGEANT_AUTO) {
                lKey->SetTangeantMode(KFCURVE_TANGEANT_AUTO_BREAK);
            } else if (lMode == KFCURVE_TANGEANT_USER) {
                lKey->SetTangeantMode(KFCURVE_TANGEANT_USER);
            } else if (lMode == KFCURVE_TANGEANT_TCB) {
                lKey->SetTangeantMode(KFCURVE_TANGEANT_TCB);
                lKey->SetDataFloat(KFCURVEKEY_TCB_TENSION, 0.0f);
                lKey->SetDataFloat(KFCURVEKEY_TCB_CONTINUITY, -1.0f);
                lKey->SetDataFloat(KFCURVEKEY_TCB_BIAS, 0.0f);
            }
        }
    }
    KeySetLeftDerivativeInfo(e, I2);
    KeySetRightDerivativeInfo(e, I3);
    if (lBefore >= 0) KeySetRightDerivativeInfo(lBefore, I1);
    if (lAfter < mKeyCount) KeySetLeftDerivativeInfo(lAfter, I4);
    if (!lExisting && !pBreak) {
        // Automatic sides store a parameter, not a derivative: set the
        // derivatives again so they are converted against the new chords.
        auto lAuto = [this](int i) {
            KFCurveKey const* lKey = KeyGetPtr(i);
            return lKey->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC &&
                   (lKey->GetTangeantMode() & KFCURVE_TANGEANT_AUTO);
        };
        if (lAuto(e)) {
            KeySetLeftDerivative(e, I2.mDerivative);
            KeySetRightDerivative(e, I3.mDerivative);
        }
        if (lBefore >= 0 && lAuto(lBefore)) {
            KeySetRightDerivative(lBefore, I1.mDerivative);
            KeySetLeftDerivative(lBefore, lBeforeLeft);
        }
        if (lAfter < mKeyCount && lAuto(lAfter)) {
            KeySetLeftDerivative(lAfter, I4.mDerivative);
            KeySetRightDerivative(lAfter, lAfterRight);
        }
    }
    return 0;
}

// Returns the index of a key already at that time without changing it.
int KFCurve::KeyInsert(KTime pTime, int* pLast) {
    if (mKeyCount == 0) {
        KeyAdd(pTime, pLast);
        return 0;
    }
    double r = KeyFind(pTime, pLast);
    int lCeil = (int)std::ceil(r);
    int j = lCeil < mKeyCount - 1 ? lCeil : mKeyCount - 1;
    if (KeyGetPtr(j)->GetTime() == pTime) return j;
    // For r = 1.4, j is 2 and key 1, which starts the segment, lends its interpolation and mode.
    KFCurveKey const* lModel = KeyGetPtr(j > 0 ? j - 1 : 0);
    unsigned int lInterpolation = lModel->GetInterpolation();
    unsigned int lMode = lModel->GetTangeantMode();
    CandidateEvaluate(pTime, pLast);
    // Stays -1 unless KeyAdd reports an index; lCeil is then the answer.
    int lIndex = -1;
    CandidateKey(&lIndex, (int)lInterpolation, (int)lMode, false, true, KTime(KTime::kInfinite), 0.0);
    if (pLast && lIndex >= 0) *pLast = lIndex;
    return lIndex >= 0 ? lIndex : lCeil;
}

// ---------------------------------------------------------------- peaks

namespace {

// Seconds a KTime can hold, kept clear of the saturation at the ends.
constexpr double kTimeLimitSeconds = 1.9e8;

// Leaves pTime alone on failure. A nearly zero leading coefficient can push a root far outside the
// range, or to infinity.
bool ToTime(double pSeconds, KTime& pTime) {
    if (!std::isfinite(pSeconds) || std::fabs(pSeconds) > kTimeLimitSeconds) return false;
    pTime.SetSecondDouble(pSeconds);
    return true;
}

}  // namespace

// Outputs beyond the returned count are left unwritten.
int KFCurve::FindPeaks(int pIndex, KTime& pFirstTime, float& pFirstValue, KTime& pSecondTime, float& pSecondValue) {
    if (pIndex < 0 || pIndex >= mKeyCount - 1) return 0;
    KTime lStart = KeyGetPtr(pIndex)->GetTime();
    KTime lStop = KeyGetPtr(pIndex + 1)->GetTime();
    double dt = (lStop - lStart).GetSecondDouble();
    float P0 = KeyGetPtr(pIndex)->GetValue();
    float P3 = KeyGetPtr(pIndex + 1)->GetValue();
    float P1 = (float)(P0 + KeyGetRightDerivative(pIndex) * dt / 3.0);
    float P2 = (float)(P3 - KeyGetLeftDerivative(pIndex + 1) * dt / 3.0);
    // Coefficients of the Bezier's derivative, A s² + B s + C, with s from 0 to 1 over the
    // segment. Values 0 and 0 one second apart with slopes 3 and -3 give P1 = P2 = 1, so A = 0, B
    // = -6, C = 3 and a peak at s = 0.5.
    double A = -3.0 * P0 + 9.0 * P1 - 9.0 * P2 + 3.0 * P3;
    double B = 6.0 * P0 - 12.0 * P1 + 6.0 * P2;
    double C = 3.0 * P1 - 3.0 * P0;
    float D = (float)(B * B - 4.0 * A * C);
    double s1, s2;
    int lRoots;
    if (A == 0.0) {
        // The derivative is linear: its one root, where it changes sign, is
        // an extremum (a constant derivative has none).
        if (B == 0.0) return 0;
        s1 = s2 = -C / B;
        lRoots = 1;
    } else if (!(D >= 0.0f)) {
        return 0;  // no real root, or values that are not numbers
    } else if (D == 0.0f) {
        s1 = s2 = -B / (2.0 * A);
        lRoots = 1;
    } else {
        double lRoot = std::sqrt((double)D);
        s1 = (-B + lRoot) / (2.0 * A);
        s2 = (-B - lRoot) / (2.0 * A);
        // A positive A makes the first root the larger one; the swap keeps the results in time
        // order.
        if (s2 < s1) std::swap(s1, s2);
        lRoots = 2;
    }
    double lBase = lStart.GetSecondDouble();
    KTime t1, t2;
    // The strict comparison leaves out a flat tangent at a key: C = 0 gives s = 0, which is lStart
    // itself.
    bool lHas1 = ToTime(lBase + s1 * dt, t1) && t1 > lStart && t1 < lStop;
    bool lHas2 = lRoots == 2 && ToTime(lBase + s2 * dt, t2) && t2 > lStart && t2 < lStop;
    int lResult = 0;
    if (lHas1) {
        pFirstTime = t1;
        pFirstValue = Evaluate(t1);
        lResult = 1;
        if (lHas2) {
            pSecondTime = t2;
            pSecondValue = Evaluate(t2);
            lResult = 2;
        }
    } else if (lHas2) {
        // A lone second root is reported in the first slot, so a result of 1 always refers to the
        // first outputs.
        pFirstTime = t2;
        pFirstValue = Evaluate(t2);
        lResult = 1;
    }
    return lResult;
}

int KFCurve::FindPeaks(int pIndex, KTime& pFirst, KTime& pSecond) {
    float lFirst = 0.0f, lSecond = 0.0f;
    return FindPeaks(pIndex, pFirst, lFirst, pSecond, lSecond);
}

int KFCurve::FindPeaks(int pIndex, float& pFirst, float& pSecond) {
    KTime lFirst, lSecond;
    return FindPeaks(pIndex, lFirst, pFirst, lSecond, pSecond);
}
