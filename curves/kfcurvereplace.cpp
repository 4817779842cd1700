// Replacing a time range of a curve by the keys of another: plain, for one
// Euler angle (offset or mirrored values) and for one quaternion component
// (values scaled across the range).
#include <algorithm>
#include <cmath>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekeysearch.h"

namespace {

// Kept as a constant because an end time equal to it means that the range is open on that side.
KTime const kInfinite = KTime(KTime::kInfinite);
KTime const kTick = KTime(1);

bool IsMinusInfinite(KTime pTime) { return pTime.Get() <= KTime::kMinusInfinite; }

bool IsUserOrBreak(KFCurveKey const* pKey) {
    unsigned int lMode = pKey->GetTangeantMode();
    return lMode == KFCURVE_TANGEANT_USER || lMode == KFCURVE_TANGEANT_BREAK;
}

// A bit test, so a mode that combines either bit with others passes too; IsUserOrBreak compares
// the whole mode instead.
bool HasUserOrAuto(KFCurveKey const* pKey) {
    return (pKey->GetTangeantMode() & (KFCURVE_TANGEANT_USER | KFCURVE_TANGEANT_AUTO)) != 0;
}

// A value v becomes pAround - v, so 30 mirrored with 180 becomes 150. Mirroring reverses slopes,
// so the two stored in a USER or BREAK key change sign with it; the data of other modes is left
// alone.
void Mirror(KFCurveKey& pKey, float pAround) {
    pKey.SetValue(pAround - pKey.GetValue());
    if (IsUserOrBreak(&pKey)) {
        pKey.SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, -pKey.GetDataFloat(KFCURVEKEY_RIGHT_SLOPE));
        pKey.SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, -pKey.GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
    }
}

// A key's incoming slope is stored in the key before it. When mirroring starts at some key, the
// one before it keeps its value but must still have this slope flipped.
void NegateNextLeft(KFCurveKey* pKey) {
    if (IsUserOrBreak(pKey))
        pKey->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, -pKey->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
}

// The run of source keys to insert, in time order; of equal times the last
// wins, as adding them one by one would give.
std::vector<KFCurveKey> TakeRun(KFCurve const& pSource, int pFrom, KTime pStop) {
    std::vector<KFCurveKey> lRun;
    int lEnd = pFrom;
    while (lEnd < pSource.KeyGetCount() && pSource.KeyGetPtr(lEnd)->GetTime() <= pStop) ++lEnd;
    lRun.reserve((size_t)(lEnd - pFrom));
    for (int i = pFrom; i < lEnd; ++i) lRun.push_back(*pSource.KeyGetPtr(i));
    auto lEarlier = [](KFCurveKey const& a, KFCurveKey const& b) { return a.GetTime() < b.GetTime(); };
    // The sort must be stable: equal times keep their source order, and the pass below relies on
    // that to let the last one win.
    if (!std::is_sorted(lRun.begin(), lRun.end(), lEarlier)) {
        std::stable_sort(lRun.begin(), lRun.end(), lEarlier);
    }
    // w counts the keys kept so far. Times 10, 20, 20, 30 end as 10, 20, 30, with the second key
    // at 20 overwriting the first.
    size_t w = 0;
    for (size_t i = 0; i < lRun.size(); ++i) {
        if (w > 0 && lRun[w - 1].GetTime() == lRun[i].GetTime()) lRun[w - 1] = lRun[i];
        else lRun[w++] = lRun[i];
    }
    lRun.resize(w);
    return lRun;
}

}  // namespace

void KFCurve::Replace(KFCurve* pSource, KTime pStart, KTime pStop, bool pExactSpan, bool pKeyOnEmptySource) {
    ReplaceOptions lOptions{eReplacePlain, 0.0f, 0.0f, false, false, 1.0f, 1.0f};
    ReplaceWith(pSource, pStart, pStop, pExactSpan, pKeyOnEmptySource, lOptions);
}

void KFCurve::ReplaceForEulerXYZ(KFCurve* pSource, KTime pStart, KTime pStop, float pSectionValue, float pTailValue,
                                 bool pMirrorSection, bool pMirrorTail, bool pExactSpan, bool pKeyOnEmptySource) {
    ReplaceOptions lOptions{eReplaceEuler, pSectionValue, pTailValue, pMirrorSection, pMirrorTail, 1.0f, 1.0f};
    ReplaceWith(pSource, pStart, pStop, pExactSpan, pKeyOnEmptySource, lOptions);
}

void KFCurve::ReplaceForQuaternion(KFCurve* pSource, KTime pStart, KTime pStop, float pScaleAtStart,
                                   float pScaleAtStop, bool pExactSpan, bool pKeyOnEmptySource) {
    ReplaceOptions lOptions{eReplaceQuaternion, 0.0f, 0.0f, false, false, pScaleAtStart, pScaleAtStop};
    ReplaceWith(pSource, pStart, pStop, pExactSpan, pKeyOnEmptySource, lOptions);
}

// Settles the range, measures the slopes at its ends, copies the source keys, deletes the old keys
// and only then inserts and adjusts. The order matters: deletion changes what the slopes would
// measure and, when a curve replaces from itself, what the source holds.
void KFCurve::ReplaceWith(KFCurve* pSource, KTime pStart, KTime pStop, bool pExactSpan, bool pKeyOnEmptySource,
                          ReplaceOptions const& pOptions) {
    if (!pSource) return;
    KeyModifyBegin();
    bool lQuaternion = pOptions.mForm == eReplaceQuaternion;
    int lSourceCount = pSource->KeyGetCount();
    bool lChanged = true;
    if (lSourceCount > 0) {
        KTime s0 = pStart, s1 = pStop;
        // Only the search times are resolved here; pStart and pStop themselves stay infinite for
        // an exact span, and the open-end tests below depend on that.
        if (IsMinusInfinite(pStart)) s0 = pSource->KeyGetPtr(0)->GetTime();
        if (pStop == kInfinite) s1 = pSource->KeyGetPtr(lSourceCount - 1)->GetTime();
        int lFirst, lLast;
        if (lQuaternion) {
            // Clamping keeps both indices on a real key. With source keys at 0, 10 and 20 and a
            // range of 5 to 15, this form takes the key at 20 as its last, the others the key at
            // 10.
            lFirst = std::min(KFCurveLowerIndex(*pSource, s0 - kTick), lSourceCount - 1);
            lLast = std::min(KFCurveLowerIndex(*pSource, s1), lSourceCount - 1);
        } else {
            // With no key inside, the first index lands one past the last: keys at 0, 10 and 20
            // and a range of 12 to 18 give 2 and 1, which the check below turns down.
            lFirst = KFCurveLowerIndex(*pSource, s0);
            lLast = KFCurveUpperIndex(*pSource, s1) - 1;
        }
        if (!pExactSpan) {
            if (lFirst <= lLast && lFirst < lSourceCount && lLast >= 0) {
                pStart = pSource->KeyGetPtr(lFirst)->GetTime();
                pStop = pSource->KeyGetPtr(lLast)->GetTime();
            } else {
                // No source key inside the range: it shrinks to nothing.
                lChanged = false;
            }
        }
    }
    if (lChanged) {
        int i0 = KFCurveLowerIndex(*this, pStart);
        float lLeftSlope = EvaluateLeftDerivative(pStart);
        float lRightSlope = EvaluateRightDerivative(pStop);
        bool lStartOpen = IsMinusInfinite(pStart);
        bool lStopOpen = pStop == kInfinite;
        // A snapshot taken before anything changes: the source may be this curve.
        std::vector<KFCurveKey> lRun;
        if (lSourceCount > 0) lRun = TakeRun(*pSource, KFCurveLowerIndex(*pSource, pStart), pStop);
        // Keys in [start, stop]; for a quaternion the key at start stays.
        if (mKeyCount > 0) {
            int a = lQuaternion ? KFCurveUpperIndex(*this, pStart) : i0;
            int b = lStopOpen ? mKeyCount - 1 : KFCurveUpperIndex(*this, pStop) - 1;
            if (a <= b) Delete(a, b);
        }
        if (lSourceCount == 0) {
            // Without this flag an empty source just clears the range.
            if (pKeyOnEmptySource) {
                float lDefault = pSource->GetValue();
                int k = 0;
                // On each finite side a key one tick outside the range is sampled from the curve
                // as it stands after the deletion, so the step to the flat stretch takes a single
                // tick.
                if (!lStartOpen) {
                    CandidateEvaluate(pStart - kTick, &k);
                    CandidateKey(&k, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false, true, kInfinite, 0.0);
                    i0 = k;
                }
                if (!lStopOpen) {
                    CandidateEvaluate(pStop + kTick, &k);
                    CandidateKey(&k, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false, true, kInfinite, 0.0);
                }
                CandidateSet(pStart, lDefault);
                CandidateKey(&i0, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false, true, kInfinite, 0.0);
                k = i0;
                CandidateSet(pStop, lDefault);
                CandidateKey(&k, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false, true, kInfinite, 0.0);
                // The stretch is flat: the empty source's slope.
                if (!lStartOpen && i0 >= 0 && i0 < mKeyCount) {
                    if (i0 >= 1) KeyGetPtr(i0 - 1)->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, 0.0f);
                    KeyGetPtr(i0)->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, 0.0f);
                }
                if (!lStopOpen && k >= 0 && k < mKeyCount) {
                    KeyGetPtr(k)->SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, 0.0f);
                    if (k >= 1) KeyGetPtr(k - 1)->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, 0.0f);
                }
            }
        } else {
            InvalidateCandidate();
            // Found before the merge: no inserted time is earlier than this one, so the key at p -
            // 1 stays directly before the first inserted key.
            int p = lRun.empty() ? 0 : KFCurveLowerIndex(*this, lRun.front().GetTime());
            // A value within 1e-7 of zero switches the section change off, mirroring included. The
            // negated comparison lets NaN count as a value to apply.
            bool lSection = pOptions.mForm == eReplaceEuler && !(std::fabs(pOptions.mSectionValue) <= 1e-7f);
            double lSpan = (double)(pStop - pStart).Get();
            for (KFCurveKey& lKey : lRun) {
                if (lSection) {
                    if (pOptions.mMirrorSection) Mirror(lKey, pOptions.mSectionValue);
                    else lKey.SetValue(pOptions.mSectionValue + lKey.GetValue());
                } else if (lQuaternion) {
                    // Start equal to stop has no span: the start scale holds.
                    double w = lSpan != 0.0 ? (double)(lKey.GetTime() - pStart).Get() / lSpan : 0.0;
                    // A key a quarter of the way along, with scales 1 and 2, gets 0.25 * 2 + 0.75
                    // * 1 = 1.25.
                    float s = (float)(w * pOptions.mScaleAtStop + (1.0 - w) * pOptions.mScaleAtStart);
                    lKey.MultValue(s);
                }
            }
            std::vector<int> lPositions(lRun.size());
            bool lAdded = !lRun.empty() && MergeKeys(lRun.data(), (int)lRun.size(), lPositions.data());
            int j = lAdded ? lPositions.back() : -1;
            if (lSection && pOptions.mMirrorSection && lAdded && p > 0) NegateNextLeft(KeyGetPtr(p - 1));
            // Puts back the incoming slope measured at the start. Outside the quaternion form the
            // key must lie within the range, so a later key is left alone when nothing was
            // inserted, and its mode must have the USER or AUTO bit.
            if (!lStartOpen && mKeyCount > 0 && i0 < mKeyCount) {
                KFCurveKey const* lKey = KeyGetPtr(i0);
                if (lQuaternion || lKey->GetTime() <= pStop) {
                    int m = lKey->GetTime() < pStart ? i0 + 1 : i0;
                    if (m < mKeyCount && (lQuaternion || HasUserOrAuto(KeyGetPtr(m))))
                        KeySetLeftDerivative(m, lLeftSlope);
                }
            }
            if (!lStopOpen && lAdded && HasUserOrAuto(KeyGetPtr(j))) KeySetRightDerivative(j, lRightSlope);
            if (pOptions.mForm == eReplaceEuler && !(std::fabs(pOptions.mTailValue) <= 1e-7f)) {
                // The tail starts after the last inserted key, or after the
                // removed range when nothing was inserted.
                int lTailFrom = lAdded ? j + 1 : KFCurveUpperIndex(*this, pStop);
                for (int i = lTailFrom; i < mKeyCount; ++i) {
                    KFCurveKey* lKey = KeyGetPtr(i);
                    if (pOptions.mMirrorTail) Mirror(*lKey, pOptions.mTailValue);
                    else lKey->SetValue(pOptions.mTailValue + lKey->GetValue());
                }
                // The first tail key's incoming slope sits in the key before the tail, which the
                // loop did not visit.
                if (pOptions.mMirrorTail && lTailFrom >= 1) NegateNextLeft(KeyGetPtr(lTailFrom - 1));
            }
        }
    }
    // Also reached when the range shrank to nothing, so the modification opened above is closed on
    // that path too.
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    KeyModifyEnd();
}
