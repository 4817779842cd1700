/*
 * Works on whole curves: compares them, sums up the kinds of their keys, converts, resamples and
 * merges them, and measures how far a time lies outside the keys. Functions that build new keys
 * read the source first, collect the keys in a vector and hand it to WriteKeys, which clears and
 * refills the target. Since reading ends before that writing starts, source and target may be the
 * same curve on this path. Conversion and resampling refuse a request for too many keys before the
 * target is touched. The only state kept here is the shared error object.
 */
#include "curves/kfcurveutils.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"

namespace {

// One text per error code, in the order of the codes; a new code needs its text at the same
// position.
char const* const kErrorTexts[KFCurveUtils::eErrorCount] = {
    "No key", "Multiple interpolation or tangeants types", "Multiple key count", "Unsynched keys", "Left unchanged"};

constexpr double kCompareEpsilon = 2.220446049250313e-16;  // 2^-52

// The tolerance is absolute and tiny: 0 and 1e-16 match, while 1 and the next float above it,
// about 1.00000012, do not. Because both tests are negated, a NaN on either side counts as a
// match.
bool Match(double pX, double pY) { return !(pY - kCompareEpsilon > pX) && !(pX > pY + kCompareEpsilon); }

// Keys in these two modes carry explicit slopes in their data words, which is why comparing,
// resampling and merging treat them apart.
bool IsUserMode(unsigned int pMode) {
    return pMode == KFCURVE_TANGEANT_USER || pMode == KFCURVE_TANGEANT_BREAK;
}

bool IsCubicUser(KFCurveKey const* pKey) {
    return pKey->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && IsUserMode(pKey->GetTangeantMode());
}

constexpr float kThird = 1.0f / 3.0f;

// Number of samples start, start + period, ... not after stop, and whether
// stop itself is off that grid. False for an empty span, a period of 0 or
// less, or more keys than a curve is allowed to build.
bool SampleGrid(KTime pStart, KTime pStop, KTime pPeriod, bool pIncludeStop, int& pCount, bool& pExtra) {
    if (!(pStart < pStop) || pPeriod.Get() <= 0) return false;
    // Unsigned: the span of the whole time line does not fit a signed count.
    uint64_t lSpan = (uint64_t)pStop.Get() - (uint64_t)pStart.Get();
    uint64_t lPeriod = (uint64_t)pPeriod.Get();
    // The start counts as a sample: from 0 to 10 by 4 there are 10 / 4 + 1 = 3, at 0, 4 and 8, and
    // the stop at 10 is an extra one. From 0 to 8 the stop is already the third sample.
    uint64_t lCount = lSpan / lPeriod + 1;
    bool lExtra = pIncludeStop && lSpan % lPeriod != 0;
    // Tested on the 64-bit count, before it is narrowed to int. On refusal the outputs are left
    // unchanged.
    if (lCount + (lExtra ? 1 : 0) > (uint64_t)KFCurveUtils::kMaxBuiltKeys) return false;
    pCount = (int)lCount;
    pExtra = lExtra;
    return true;
}

KTime SampleTime(KTime pStart, KTime pPeriod, int pIndex) {
    // Computed from the start for each index, not by adding up, and in unsigned arithmetic, where
    // wrapping is defined.
    return KTime((int64_t)((uint64_t)pStart.Get() + (uint64_t)pPeriod.Get() * (uint64_t)pIndex));
}

// Replaces the keys of pCurve by pKeys through the bulk protocol, as far as
// storage can be had.
void WriteKeys(KFCurve& pCurve, std::vector<KFCurveKey> const& pKeys) {
    int n = (int)pKeys.size();
    // One merged event for the clearing and the filling.
    pCurve.KeyModifyBegin();
    // Clearing first makes appended key i land at index i, which the copy in the loop relies on.
    pCurve.KeyClear();
    pCurve.InitBuffers(n);
    int lWritten = 0;
    for (int i = 0; i < n; ++i) {
        // The append receives only time and value; the assignment after it brings over the rest of
        // the key, tangents included. A negative result ends the filling, and the remaining keys
        // are dropped.
        if (pCurve.KeyAppendFast(pKeys[i].GetTime(), pKeys[i].GetValue()) < 0) break;
        *pCurve.KeyGetPtr(i) = pKeys[i];
        ++lWritten;
    }
    // The number of keys really added, which is below n when an append failed.
    pCurve.KeyModifyEnd(lWritten);
}

}  // namespace

KError& KFCurveUtils::GetError() {
    // Built on the first call and shared by all callers from then on.
    static KError sError(kErrorTexts, eErrorCount);
    return sError;
}

// ---------------------------------------------------------------- comparing

bool KFCurveUtils::CompareCurve(KFCurve* pA, KFCurve* pB) {
    // Two null pointers count as equal; one null pointer does not equal a curve.
    if (pA == pB) return true;
    if (!pA || !pB) return false;
    if (!Match(pA->GetValue(), pB->GetValue())) return false;
    int n = pA->KeyGetCount();
    if (n != pB->KeyGetCount()) return false;
    for (int i = 0; i < n; ++i) {
        KFCurveKey const* a = pA->KeyGetPtr(i);
        KFCurveKey const* b = pB->KeyGetPtr(i);
        // Times have to be identical, while values are given the tolerance of Match.
        if (a->GetTime() != b->GetTime()) return false;
        if (!Match(a->GetValue(), b->GetValue())) return false;
        if (a->GetInterpolation() != b->GetInterpolation()) return false;
        // Tangent mode and data count only for cubic keys, so whatever the other kinds hold there
        // does not make two curves differ.
        if (a->GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) continue;
        unsigned int lMode = a->GetTangeantMode();
        if (lMode != b->GetTangeantMode()) return false;
        // TCB keys compare three data words and user keys their two slopes. Other modes compare
        // none, and words past these are not looked at.
        int lWords = lMode == KFCURVE_TANGEANT_TCB ? 3 : (IsUserMode(lMode) ? 2 : 0);
        for (int w = 0; w < lWords; ++w) {
            EKFCurveDataIndex lIndex = (EKFCurveDataIndex)w;
            if (!Match(a->GetDataFloat(lIndex), b->GetDataFloat(lIndex))) return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- global kind

namespace {

// The OR of one kind over the keys (pKind reads it off a key), with error 1
// and pMixed recorded once when the keys differ. False (error 0) without keys.
template <class Kind>
bool GetGlobalKind(unsigned int& pResult, KFCurve& pCurve, Kind const& pKind, char const* pMixed) {
    pResult = 0;
    int n = pCurve.KeyGetCount();
    if (n == 0) {
        KFCurveUtils::GetError().SetLastError(KFCurveUtils::eNoKey, "KFCurveFilter, No key to be filtered.");
        return false;
    }
    pResult = pKind(*pCurve.KeyGetPtr(0));
    bool lReported = false;
    for (int i = 1; i < n; ++i) {
        unsigned int lOwn = pKind(*pCurve.KeyGetPtr(i));
        pResult |= lOwn;
        // Compared with the OR so far, so this fires when a key lacks a bit that an earlier key
        // had. Kinds 2 and then 4 give 6, and 4 differs from 6.
        if (!lReported && lOwn != pResult) {
            KFCurveUtils::GetError().SetLastError(KFCurveUtils::eMultipleInterpolationOrTangeantTypes, pMixed);
            lReported = true;
        }
    }
    // Mixed kinds still return true; the caller learns of them from the combined bits and the
    // error object.
    return true;
}

}  // namespace

bool KFCurveUtils::GetGlobalInterpolation(unsigned int& pInterpolation, KFCurve& pCurve) {
    return GetGlobalKind(
        pInterpolation, pCurve, [](KFCurveKey const& k) { return k.GetInterpolation(); },
        "KFCurveFilter, No single interpolation type.");
}

// Asks every key for its mode, cubic or not, whereas CompareCurve skips the mode of other keys.
bool KFCurveUtils::GetGlobalTangeant(unsigned int& pTangeantMode, KFCurve& pCurve) {
    return GetGlobalKind(
        pTangeantMode, pCurve, [](KFCurveKey const& k) { return k.GetTangeantMode(); },
        "KFCurveFilter, No single tangeant mode.");
}

// ---------------------------------------------------------------- counting

bool KFCurveUtils::GetInterpolationAndTangeantCount(KFCurve& pCurve, int* pCounts) {
    if (!pCounts) return false;
    // pCounts needs room for eCountSize entries. They are cleared first, so a curve without keys
    // gives all zeros.
    for (int i = 0; i < eCountSize; ++i) pCounts[i] = 0;
    int n = pCurve.KeyGetCount();
    for (int i = 0; i < n; ++i) {
        KFCurveKey const* lKey = pCurve.KeyGetPtr(i);
        switch (lKey->GetInterpolation()) {
        case KFCURVE_INTERPOLATION_CONSTANT: ++pCounts[eCountConstant]; break;
        case KFCURVE_INTERPOLATION_LINEAR: ++pCounts[eCountLinear]; break;
        case KFCURVE_INTERPOLATION_CUBIC:
            // Tangent modes are counted for cubic keys only. Kinds not listed are skipped, so the
            // counts can add up to less than the number of keys.
            switch (lKey->GetTangeantMode()) {
            case KFCURVE_TANGEANT_AUTO: ++pCounts[eCountCubicAuto]; break;
            case KFCURVE_TANGEANT_AUTO_BREAK: ++pCounts[eCountCubicAutoBreak]; break;
            case KFCURVE_TANGEANT_USER: ++pCounts[eCountCubicUser]; break;
            case KFCURVE_TANGEANT_BREAK: ++pCounts[eCountCubicUserBreak]; break;
            case KFCURVE_TANGEANT_TCB: ++pCounts[eCountCubicTCB]; break;
            default: break;
            }
            break;
        default: break;
        }
    }
    return true;
}

// ---------------------------------------------------------------- converting

void KFCurveUtils::ConvertCurveInterpolationRecursive(unsigned int pInterpolation, unsigned int pTangeantMode,
                                                      KFCurveNode& pNode) {
    // Children first, depth first in child order, the node's own curve
    // last; an explicit stack, as trees may be deep.
    struct Visit {
        KFCurveNode* mNode;
        // Index of the child to visit next, so a node resumes where it stopped once a child's
        // subtree is done.
        int mNextChild;
    };
    std::vector<Visit> lStack{{&pNode, 0}};
    while (!lStack.empty()) {
        Visit& lTop = lStack.back();
        if (lTop.mNextChild < lTop.mNode->GetCount()) {
            // The index has to advance before the push: push_back may move the stack's storage and
            // leave lTop dangling, so lTop is not used again in this pass. Null children are
            // skipped.
            KFCurveNode* lChild = lTop.mNode->Get(lTop.mNextChild++);
            if (lChild) lStack.push_back({lChild, 0});
            continue;
        }
        if (KFCurve* lCurve = lTop.mNode->FCurveGet()) {
            for (int i = 0; i < lCurve->KeyGetCount(); ++i) {
                KFCurveKey* lKey = lCurve->KeyGetPtr(i);
                // Keys are relabelled in place; unlike ConvertCurve, this adds no keys and samples
                // no values.
                lKey->SetInterpolation(pInterpolation);
                lKey->SetTangeantMode(pTangeantMode);
            }
        }
        lStack.pop_back();
    }
}

bool KFCurveUtils::ConvertCurve(KFCurve& pSource, KFCurve& pDestination, unsigned int pInterpolation,
                                unsigned int pTangeantMode, KTime pPeriod) {
    // A period of 0 or less would never leave a segment.
    if (pPeriod.Get() <= 0) return false;
    int n = pSource.KeyGetCount();
    uint64_t lPeriod = (uint64_t)pPeriod.Get();
    bool lCubicTarget = pInterpolation == KFCURVE_INTERPOLATION_CUBIC;
    bool lDirectTarget = lCubicTarget && (pTangeantMode == KFCURVE_TANGEANT_USER ||
                                          pTangeantMode == KFCURVE_TANGEANT_BREAK);

    // 0 keep, 1 rebuild with slopes, 2 resample the segment.
    auto Treatment = [&](KFCurveKey const* pKey) {
        if (pKey->GetInterpolation() != pInterpolation) return 2;
        // For a constant or linear target the tangent mode plays no part, and keys already of that
        // kind are copied whole.
        if (!lCubicTarget) return 0;
        unsigned int lMode = pKey->GetTangeantMode();
        if (lMode == pTangeantMode) return 0;
        // One key with two explicit slopes replaces an auto key, or a user key turning into a
        // break key. The opposite way, break to user, and any change from TCB go through
        // resampling.
        bool lDirect = lDirectTarget && (lMode == KFCURVE_TANGEANT_AUTO || lMode == KFCURVE_TANGEANT_AUTO_BREAK ||
                                         (pTangeantMode == KFCURVE_TANGEANT_BREAK && lMode == KFCURVE_TANGEANT_USER));
        return lDirect ? 1 : 2;
    };

    // Count first: a long span at a short period is refused before anything
    // is built.
    uint64_t lTotal = 0;
    for (int i = 0; i < n; ++i) {
        KFCurveKey const* lKey = pSource.KeyGetPtr(i);
        uint64_t lKeys = 1;
        if (Treatment(lKey) == 2 && i + 1 < n) {
            uint64_t lSpan = (uint64_t)pSource.KeyGetPtr(i + 1)->GetTime().Get() - (uint64_t)lKey->GetTime().Get();
            // Rounds up and leaves the next key's time to that key: a span of 10 by 4 gives 9 / 4
            // + 1 = 3 samples, at 0, 4 and 8, and a span of 8 gives 2. A span of 0 is taken apart,
            // since 0 - 1 would wrap to a huge count.
            lKeys = lSpan == 0 ? 1 : (lSpan - 1) / lPeriod + 1;
        }
        lTotal += lKeys;
        if (lTotal > (uint64_t)kMaxBuiltKeys) return false;
    }

    std::vector<KFCurveKey> lKeys;
    lKeys.reserve((size_t)lTotal);
    // This pass has to choose treatments and sample counts exactly as the counting pass did, or
    // the limit checked there no longer holds.
    for (int i = 0; i < n; ++i) {
        KFCurveKey const* lKey = pSource.KeyGetPtr(i);
        KTime t = lKey->GetTime();
        switch (Treatment(lKey)) {
        case 0: lKeys.push_back(*lKey); break;
        case 1: {
            // A key stores both slopes of the segment that follows it: its own right slope and the
            // left slope of the next key. The last key has no such segment and gets 0.
            float lRight = i + 1 < n ? pSource.KeyGetRightDerivative(i) : 0.0f;
            float lLeft = i + 1 < n ? pSource.KeyGetLeftDerivative(i + 1) : 0.0f;
            KFCurveKey lNew;
            lNew.Set(t, lKey->GetValue(), KFCURVE_INTERPOLATION_CUBIC, pTangeantMode, lRight, lLeft,
                     KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f, 0.0f);
            lKeys.push_back(lNew);
            break;
        }
        default: {
            // The last key gets a span of 0 and so becomes a single sample at its own time.
            KTime lNext = i + 1 < n ? pSource.KeyGetPtr(i + 1)->GetTime() : t;
            uint64_t lSpan = (uint64_t)lNext.Get() - (uint64_t)t.Get();
            uint64_t lSamples = lSpan == 0 ? 1 : (lSpan - 1) / lPeriod + 1;
            for (uint64_t s = 0; s < lSamples; ++s) {
                KTime lAt((int64_t)((uint64_t)t.Get() + s * lPeriod));
                KFCurveKey lNew;
                lNew.Set(lAt, pSource.Evaluate(lAt), pInterpolation, pTangeantMode, 0.0f, 0.0f,
                         KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f, 0.0f);
                lKeys.push_back(lNew);
            }
            break;
        }
        }
    }
    // The source may be the destination: its keys are all read by now.
    if (&pSource != &pDestination) pDestination.CopyFrom(pSource, false);
    WriteKeys(pDestination, lKeys);
    return true;
}

// ---------------------------------------------------------------- resampling

bool KFCurveUtils::Resample(KFCurve& pSource, KFCurve& pDestination, KTime& pStart, KTime& pStop, KTime& pPeriod,
                            unsigned int pInterpolation, unsigned int pTangeantMode, bool pIncludeStop) {
    int n = 0;
    bool lExtra = false;
    if (!SampleGrid(pStart, pStop, pPeriod, pIncludeStop, n, lExtra)) return false;
    std::vector<KFCurveKey> lKeys((size_t)n + (lExtra ? 1 : 0));
    int lHint = 0;
    for (size_t i = 0; i < lKeys.size(); ++i) {
        // An extra entry sits on pStop itself, less than a full period after the sample before it.
        KTime t = (int)i < n ? SampleTime(pStart, pPeriod, (int)i) : pStop;
        lKeys[i].Set(t, pSource.Evaluate(t, &lHint), pInterpolation, pTangeantMode, 0.0f, 0.0f,
                     KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f, 0.0f);
    }
    WriteKeys(pDestination, lKeys);
    return true;
}

bool KFCurveUtils::Resample(KFCurve& pSource, KFCurve& pDestination, KTime& pStart, KTime& pStop, KTime& pPeriod,
                            bool pIncludeStop) {
    int n = 0;
    bool lExtra = false;
    if (!SampleGrid(pStart, pStop, pPeriod, pIncludeStop, n, lExtra)) return false;
    size_t lCount = (size_t)n + (lExtra ? 1 : 0);
    std::vector<KFCurveKey> lKeys(lCount);
    int lSourceCount = pSource.KeyGetCount();
    int lHint = 0;
    for (size_t i = 0; i < lCount; ++i) {
        KTime t = (int)i < n ? SampleTime(pStart, pPeriod, (int)i) : pStop;
        // A position among the source keys, whose fraction tells how far the time lies between two
        // of them.
        double f = pSource.KeyFind(t, &lHint);
        float lValue = pSource.Evaluate(t, &lHint);
        unsigned int lInterpolation = KFCURVE_INTERPOLATION_CUBIC;
        unsigned int lMode = KFCURVE_TANGEANT_AUTO;
        float lRight = 0.0f;
        // Outside the keys the cubic auto defaults stand. An empty source always ends there, as
        // its upper bound is -1.
        if (f >= 0.0 && f <= lSourceCount - 1) {
            // Truncating picks the key that starts the segment: position 2.75 takes its kind from
            // key 2.
            KFCurveKey const* lKey = pSource.KeyGetPtr((int)f);
            lInterpolation = lKey->GetInterpolation();
            lMode = lKey->GetTangeantMode();
            if (lInterpolation == KFCURVE_INTERPOLATION_CUBIC) {
                // User modes keep the source's slope at the sample. TCB becomes auto, since no TCB
                // parameters are worked out for the new key.
                if (IsUserMode(lMode)) lRight = pSource.EvaluateRightDerivative(t, &lHint);
                else if (lMode == KFCURVE_TANGEANT_TCB) lMode = KFCURVE_TANGEANT_AUTO;
            }
        }
        // The 0 after lRight is the next key's left slope. For user keys it is filled in on the
        // next pass, or after the loop for the last sample, so a key must be set before its
        // successor is handled.
        lKeys[i].Set(t, lValue, lInterpolation, lMode, lRight, 0.0f, KFCURVE_WEIGHTED_NONE, kThird, kThird, 0.0f,
                     0.0f);
        // Data word 1 is the incoming slope of the next key: the source's
        // left derivative at this sample belongs to the key before it.
        if (i > 0 && IsCubicUser(&lKeys[i - 1])) {
            lKeys[i - 1].SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, pSource.EvaluateLeftDerivative(t, &lHint));
        }
    }
    // The last sample has no next key; its own incoming slope keeps the
    // symmetric reading of a user key.
    if (lCount > 0 && IsCubicUser(&lKeys[lCount - 1])) {
        KTime t = lKeys[lCount - 1].GetTime();
        lKeys[lCount - 1].SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, pSource.EvaluateLeftDerivative(t, &lHint));
    }
    WriteKeys(pDestination, lKeys);
    return true;
}

// ---------------------------------------------------------------- merging

void KFCurveUtils::Merge(KFCurve& pBase, KFCurve& pInserted, KFCurve& pResult) {
    int nb = pBase.KeyGetCount();
    int ni = pInserted.KeyGetCount();
    if (nb == 0) {
        // When both curves are empty, pResult stays as it was.
        if (ni > 0) pResult.CopyFrom(pInserted, true);
        return;
    }
    if (ni == 0) {
        pResult.CopyFrom(pBase, true);
        return;
    }
    KTime b0 = pBase.KeyGetPtr(0)->GetTime();
    KTime b1 = pBase.KeyGetPtr(nb - 1)->GetTime();
    KTime s0 = pInserted.KeyGetPtr(0)->GetTime();
    KTime s1 = pInserted.KeyGetPtr(ni - 1)->GetTime();
    // The inserted keys span the whole base, so no base key is left to keep.
    if (s0 <= b0 && s1 >= b1) {
        pResult.CopyFrom(pInserted, true);
        return;
    }
    // Base keys before s0 and after s1; base keys at s0 or s1 give way.
    int n = (int)std::ceil(pBase.KeyFind(s0));
    int m = (int)std::floor(pBase.KeyFind(s1));
    if (n < 0) n = 0;
    if (n > nb) n = nb;
    // A smaller m would copy a base key both before and after the run. With the next clamp m stays
    // within -1 and nb - 1, so the reserved size cannot go negative.
    if (m < n - 1) m = n - 1;
    if (m > nb - 1) m = nb - 1;

    std::vector<KFCurveKey> lKeys;
    lKeys.reserve((size_t)n + (size_t)ni + (size_t)(nb - m - 1));
    for (int i = 0; i < n; ++i) lKeys.push_back(*pBase.KeyGetPtr(i));
    for (int i = 0; i < ni; ++i) lKeys.push_back(*pInserted.KeyGetPtr(i));
    for (int i = m + 1; i < nb; ++i) lKeys.push_back(*pBase.KeyGetPtr(i));

    // The base's slopes where the run meets it.
    if (n >= 1 && n < nb && IsCubicUser(pBase.KeyGetPtr(n - 1))) {
        // The run cuts the segment of base key n - 1 at s0, so its arrival slope is replaced by
        // the base's slope there.
        lKeys[(size_t)n - 1].SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, pBase.EvaluateRightDerivative(s0));
    }
    if (m >= 0 && m < nb - 1 && IsCubicUser(pBase.KeyGetPtr(m))) {
        // The last inserted key now starts the remainder of base segment m, so its own kind and
        // slopes give way. It leaves with the base's slope at s1 and reaches the next base key
        // with the slope stored in key m.
        KFCurveKey& lLast = lKeys[(size_t)n + (size_t)ni - 1];
        lLast.SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
        lLast.SetTangeantMode(KFCURVE_TANGEANT_BREAK);
        lLast.SetDataFloat(KFCURVEKEY_RIGHT_SLOPE, pBase.EvaluateLeftDerivative(s1));
        lLast.SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, pBase.KeyGetPtr(m)->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
    }
    WriteKeys(pResult, lKeys);
}

// ---------------------------------------------------------------- time offsets

KTime KFCurveUtils::FindTimeOffsetBefore(KFCurve& pCurve, KTime& pTime) {
    if (pCurve.KeyGetCount() == 0) return KTime(0);
    KTime lFirst = pCurve.KeyGetPtr(0)->GetTime();
    // Times at or after the first key need no offset. Otherwise the offset is positive and leads
    // from pTime to that key: 30 with a first key at 100 gives 70.
    if (!(pTime < lFirst)) return KTime(0);
    // From the minus-infinite end the distance does not fit: saturate.
    uint64_t lDistance = (uint64_t)lFirst.Get() - (uint64_t)pTime.Get();
    return lDistance > (uint64_t)KTime::kInfinite ? KTime(KTime::kInfinite) : KTime((int64_t)lDistance);
}

KTime KFCurveUtils::FindTimeOffsetAfter(KFCurve& pCurve, KTime& pTime) {
    int n = pCurve.KeyGetCount();
    if (n == 0) return KTime(0);
    KTime lLast = pCurve.KeyGetPtr(n - 1)->GetTime();
    if (!(pTime > lLast)) return KTime(0);
    uint64_t lDistance = (uint64_t)pTime.Get() - (uint64_t)lLast.Get();
    // Negative, leading back to the last key: 130 with a last key at 100 gives -30. The limit is
    // tested before the cast, so a larger distance saturates at the minus-infinite end and does
    // not wrap.
    return lDistance > (uint64_t)KTime::kInfinite ? KTime(KTime::kMinusInfinite) : KTime(-(int64_t)lDistance);
}
