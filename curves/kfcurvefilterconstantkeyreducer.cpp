/*
 * Thins out keys on constant stretches of a curve by comparing neighbouring values and slopes. The
 * node form walks the tree, picks tolerances by channel name on the way down, and filters each
 * node's curve on the way back up before it restores the tolerances. The curve form first lets
 * ReduceRuns collapse runs of three or more matching keys, then ReduceLastKeys deals with a curve
 * of one or two keys. Both steps read the member tolerances, so whatever these hold at that moment
 * decides which keys go.
 */
#include "curves/kfcurvefilterconstantkeyreducer.h"

#include <cstring>
#include <vector>

namespace {

// Both bounds count as inside, so a tolerance of 0 still accepts equal values. A NaN fails the
// test.
bool Within(double pValue, double pLow, double pHigh) { return pValue >= pLow && pValue <= pHigh; }

// A linear key shapes the segment to its right. Between equal values that segment is flat whatever
// the tangents say, so the scan skips the slope test for it.
bool IsLinear(KFCurveKey const* pKey) { return pKey->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR; }

// A null name matches nothing, so an unnamed node falls through to the next test.
bool NameIs(char const* pName, char const* pFirst, char const* pSecond) {
    return pName && (std::strcmp(pName, pFirst) == 0 || std::strcmp(pName, pSecond) == 0);
}

}  // namespace

KFCurveFilterConstantKeyReducer::KFCurveFilterConstantKeyReducer()
    : KFCurveFilter(kFCurveFilterConstantKeyReducerName, kFCurveFilterConstantKeyReducerErrors,
                    KFCurveFilterTableSize(kFCurveFilterConstantKeyReducerErrors)) {
    // The members have no initialisers of their own; Reset gives them their first values.
    Reset();
}

KFCurveFilterConstantKeyReducer::~KFCurveFilterConstantKeyReducer() {}

void KFCurveFilterConstantKeyReducer::Reset() {
    mDerivativeTolerance = kDefaultTolerance;
    mValueTolerance = kDefaultTolerance;
    mTranslationThreshold = kDefaultTolerance;
    mRotationThreshold = 0.0005;
    mScalingThreshold = kDefaultTolerance;
    mDefaultThreshold = kDefaultTolerance;
    mKeepFirstAndLastKeys = false;
    mKeepOneKey = false;
    KFCurveFilter::Reset();
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurveNode& pCurveNode, bool pRecursive) {
    struct Saved {
        double mDerivative, mValue;
    };
    std::vector<Saved> lSaved;
    WalkNode(
        pCurveNode, pRecursive,
        [&](KFCurveNode& pNode) {
            // Saved for every node entered, even when nothing changes, because the leave step pops
            // one entry per node.
            lSaved.push_back({mDerivativeTolerance, mValueTolerance});
            char const* lName = pNode.GetName();
            KFCurveNode* lParent = pNode.GetParent();
            char const* lParentName = lParent ? lParent->GetName() : "";
            double lThreshold = mDefaultThreshold;
            // The node's own name and its parent's count alike, so a curve node directly below Lcl
            // Rotation gets the rotation threshold even when the walk starts there. Rotation is
            // tested before scaling, and scaling before translation.
            if (NameIs(lName, "R", "Lcl Rotation") || NameIs(lParentName, "R", "Lcl Rotation"))
                lThreshold = mRotationThreshold;
            else if (NameIs(lName, "S", "Lcl Scaling") || NameIs(lParentName, "S", "Lcl Scaling"))
                lThreshold = mScalingThreshold;
            else if (NameIs(lName, "T", "Lcl Translation") || NameIs(lParentName, "T", "Lcl Translation"))
                lThreshold = mTranslationThreshold;
            // Exact equality with the default marks a tolerance as not chosen yet. With all
            // defaults, entering Lcl Rotation turns 5e-13 into 0.0005; its children no longer
            // match 5e-13 and keep 0.0005.
            if (mDerivativeTolerance == kDefaultTolerance) mDerivativeTolerance = lThreshold;
            if (mValueTolerance == kDefaultTolerance) mValueTolerance = lThreshold;
        },
        [&](KFCurveNode& pNode) {
            // The curve is filtered before the restore, while this node's tolerances are in force.
            // Its result is dropped, so a curve without keys does not stop the walk.
            if (KFCurve* lCurve = pNode.FCurveGet()) Apply(*lCurve);
            mDerivativeTolerance = lSaved.back().mDerivative;
            mValueTolerance = lSaved.back().mValue;
            lSaved.pop_back();
        });
    return true;
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurve** pCurve, int pCount) {
    return KFCurveFilter::Apply(pCurve, pCount);
}

bool KFCurveFilterConstantKeyReducer::Apply(KFCurve& pCurve) {
    if (pCurve.KeyGetCount() == 0) {
        mError.SetLastError(0, "ConstantKeyReducer, No key to be filtered.");
        return false;
    }
    bool lChanged = ReduceRuns(pCurve);
    // ReduceRuns ignores runs shorter than three, so a constant curve of two keys is left for this
    // step.
    if (!mKeepFirstAndLastKeys && ReduceLastKeys(pCurve)) lChanged = true;
    if (!lChanged) {
        mError.SetLastError(1, "ConstantKeyReducer, No key were changed by filter.");
        return false;
    }
    pCurve.KeyShrink();
    return true;
}

// Runs are found from right to left, as if each run's inner keys were
// deleted at once, but the keys move only once: the keys that stay to the
// right of the scan are packed at the top of the storage, and the slot after
// the key being scanned holds a copy of its surviving successor, so every
// tangent read sees the neighbours it would see after the deletions. Each
// key after a removed run gets back its incoming tangent at the end.
bool KFCurveFilterConstantKeyReducer::ReduceRuns(KFCurve& pCurve) {
    int const N = pCurve.KeyGetCount();
    double const d = mDerivativeTolerance, v = mValueTolerance;
    int const lFirst = GetStartKey(pCurve);
    int i = GetStopKey(pCurve);
    // GetStopKey gives one past the last key in the span, so the scan starts on the key bounding
    // the span on the right, or on the last key if there is none.
    if (i > N - 1) i = N - 1;
    if (lFirst < 0 || i < 0) return false;

    struct Restore {
        // A position in the packed top part. It stays valid while packing goes on, because that
        // part grows only downwards.
        int mSlot;
        KFCurveTangeantInfo mInfo;
    };
    std::vector<Restore> lRestores;
    int w = i + 1;  // keys [w, N) stay, in order, right of the scan
    bool lChanged = false;
    // The edit opens at the first removal; until then lPack finds each key already in its slot and
    // writes nothing.
    auto lStart = [&]() {
        if (!lChanged) pCurve.KeyModifyBegin();
        lChanged = true;
    };
    auto lPack = [&](int pIndex) {
        --w;
        if (w != pIndex) *pCurve.KeyGetPtr(w) = *pCurve.KeyGetPtr(pIndex);
    };

    int k;
    do {
        KFCurveKey const* lEnd = pCurve.KeyGetPtr(i);
        // The value test is cheap and fails first on moving data: the
        // derivatives are worked out only for keys that pass it.
        double dLow = 0.0, dHigh = 0.0;
        bool lHaveSlope = false;
        auto lSlopeWithin = [&](double pSlope) {
            if (!lHaveSlope) {
                // Slopes are compared with the incoming slope of the run's right end, not with
                // zero. With a slope of 0 and d of 0.1, slopes from -0.1 to 0.1 pass.
                double const lLeft = pCurve.KeyGetLeftDerivative(i);
                dLow = lLeft - d;
                dHigh = lLeft + d;
                lHaveSlope = true;
            }
            return Within(pSlope, dLow, dHigh);
        };
        double const vLow = (double)lEnd->GetValue() - v, vHigh = (double)lEnd->GetValue() + v;
        k = i - 1;
        int n = 1;
        while (k >= lFirst) {
            KFCurveKey const* lKey = pCurve.KeyGetPtr(k);
            if (!Within(lKey->GetValue(), vLow, vHigh)) break;
            if (!IsLinear(lKey) && !lSlopeWithin(pCurve.KeyGetRightDerivative(k))) break;
            ++n;
            // Key k is already counted here. If its incoming side differs, k stays on it and the
            // next run ends on this same key; on the other exits k is one before the run.
            if (k > 0 && !IsLinear(pCurve.KeyGetPtr(k - 1)) && !lSlopeWithin(pCurve.KeyGetLeftDerivative(k)))
                break;
            --k;
        }
        int const s = i - n + 1;  // the run's first key
        if (n > 2) {
            // The keys the curve would hold now: 0 to i, plus those packed. n can equal this only
            // when nothing is packed yet and the run reaches key 0, so every key is in it.
            int lVirtualCount = i + 1 + (N - w);
            if (n != lVirtualCount || mKeepFirstAndLastKeys) {
                // Read before any packing: once the inner keys go, key i has a new left neighbour,
                // and a slope worked out from neighbours could change.
                KFCurveTangeantInfo lInfo = pCurve.KeyGetLeftDerivativeInfo(i);
                lStart();
                lPack(i);
                lRestores.push_back({w, lInfo});
                // With k equal to s, the first key is also the right end of the next run and is
                // left to that pass.
                if (k < s) lPack(s);
            } else if (mKeepOneKey) {
                // The run is the whole curve: only key 0 stays.
                lStart();
                // An empty packed part and a head of one key make the final count 1.
                w = N;
                k = 0;
                break;
            } else {
                float lValue = pCurve.KeyGetPtr(0)->GetValue();
                pCurve.KeyModifyBegin();
                pCurve.KeyClear();
                pCurve.SetValue(lValue);
                pCurve.KeyModifyEnd();
                return true;
            }
        } else {
            for (int j = i; j > k; --j) lPack(j);
        }
        // The next scanned key sees its surviving successor next to it.
        if (k >= 0 && w > k + 1) *pCurve.KeyGetPtr(k + 1) = *pCurve.KeyGetPtr(w);
        i = k;
    } while (k > lFirst);
    if (!lChanged) return false;

    int lHead = (k < 0 ? -1 : k) + 1;  // keys [0, lHead) never moved
    if (lHead > w) lHead = w;
    // Linear keys with values 5, 5, 5, 5, 9 over the whole time line: key 4 stays in slot 4, then
    // keys 3 and 0 are packed in slots 3 and 2. So w is 2, lHead 0 and lCount 3, and key 3 ends in
    // slot 1, where its tangent is restored.
    int lCount = lHead + (N - w);
    // The target never lies above the source, so ascending order reads each key before it is
    // overwritten.
    for (int j = w; j < N; ++j) *pCurve.KeyGetPtr(lHead + j - w) = *pCurve.KeyGetPtr(j);
    pCurve.KeyModifyEnd(lCount);
    pCurve.KeyModifyBegin();
    for (Restore const& lRestore : lRestores)
        pCurve.KeySetLeftDerivativeInfo(lHead + lRestore.mSlot - w, lRestore.mInfo);
    pCurve.CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    pCurve.KeyModifyEnd();
    return true;
}

// Acts on one or two keys; any other count, including the empty curve ReduceRuns may leave,
// returns false.
bool KFCurveFilterConstantKeyReducer::ReduceLastKeys(KFCurve& pCurve) {
    double const d = mDerivativeTolerance, v = mValueTolerance;
    auto lInSpan = [this](KTime pTime) { return pTime >= mStart && pTime <= mStop; };
    int n = pCurve.KeyGetCount();
    if (n == 1) {
        double lLeft = pCurve.KeyGetLeftDerivative(0);
        if (lInSpan(pCurve.KeyGetPtr(0)->GetTime()) && !mKeepOneKey &&
            Within(pCurve.KeyGetRightDerivative(0), lLeft - d, lLeft + d)) {
            float lValue = pCurve.KeyGetPtr(0)->GetValue();
            pCurve.SetValue(lValue);
            pCurve.KeyRemove(0);
            return true;
        }
        return false;
    }
    if (n != 2) return false;
    double lValue1 = pCurve.KeyGetPtr(1)->GetValue();
    double lLeft0 = pCurve.KeyGetLeftDerivative(0);
    double const dLow = lLeft0 - d, dHigh = lLeft0 + d;
    if (!Within(pCurve.KeyGetPtr(0)->GetValue(), lValue1 - v, lValue1 + v) ||
        !Within(pCurve.KeyGetRightDerivative(0), dLow, dHigh) || !Within(pCurve.KeyGetLeftDerivative(1), dLow, dHigh) ||
        !Within(pCurve.KeyGetRightDerivative(1), dLow, dHigh))
        return false;
    float lValue = pCurve.KeyGetPtr(0)->GetValue();
    // The number of keys that may go. With mKeepOneKey and both keys in the span, key 1 goes, the
    // budget drops to 0 and key 0 stays; if only key 0 is in the span, it goes instead.
    int lBudget = mKeepOneKey ? 1 : 2;
    bool lChanged = false;
    if (lInSpan(pCurve.KeyGetPtr(1)->GetTime())) {
        // Key 1 goes first, so index 0 still means the same key below.
        pCurve.KeyRemove(1);
        --lBudget;
        lChanged = true;
    }
    if (lInSpan(pCurve.KeyGetPtr(0)->GetTime()) && lBudget > 0) {
        pCurve.KeyRemove(0);
        lChanged = true;
    }
    if (pCurve.KeyGetCount() == 0) {
        pCurve.KeyClear();
        pCurve.SetValue(lValue);
    }
    return lChanged;
}
