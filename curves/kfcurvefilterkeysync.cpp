#include "curves/kfcurvefilterkeysync.h"

#include <cmath>
#include <vector>

namespace {

char const kTooManyCurves[] = "KeySyncFilter, Curve count is too mush. No support above 20 curves..";
char const kUnchanged[] = "KeySyncFilter, No key were changed by filter.";

// Keys kept on each side of a run of insertions: every tangent a key
// insertion reads or writes lies within one key of its two neighbours, and
// one key more keeps the first and last keys of the window from looking like
// the curve's ends.
constexpr int kMargin = 3;

// Rebuilds one curve with a key at every time of the list, each insertion
// keeping the shape of the curve as it stands, each new key valued from the
// curve as it was. Insertions are made into a small curve holding only the
// keys around them, so the curve's keys move once whatever the count.
class CurveSync {
public:
    CurveSync(KFCurve& pCurve, std::vector<int64_t> const& pTimes) : mCurve(pCurve), mTimes(pTimes) {}

    // False, curve untouched, when memory ran out.
    bool Run() {
        mReference.CopyFrom(mCurve, true);
        int n = mCurve.KeyGetCount();
        mTail.resize((size_t)n);
        for (int i = 0; i < n; ++i) mTail[(size_t)i] = *mCurve.KeyGetPtr(i);
        mOut.reserve((size_t)n + mTimes.size());
        size_t p = 0;
        for (int64_t u : mTimes) {
            while (p < mTail.size() && mTail[p].GetTime().Get() < u) {
                if (!Flush(p)) return false;
                mOut.push_back(mTail[p++]);
            }
            if (p < mTail.size() && mTail[p].GetTime().Get() == u) {
                if (!Flush(p)) return false;
                // A key already there is kept and takes the curve's value.
                float lValue = mReference.Evaluate(KTime(u), &mEvaluateHint);
                if (!(mTail[p].GetValue() == lValue)) mChanged = true;
                mTail[p].SetValue(lValue);
            } else {
                mPending.push_back(u);
            }
        }
        if (!Flush(p)) return false;
        while (p < mTail.size()) mOut.push_back(mTail[p++]);
        return mChanged ? Store() : true;
    }

private:
    // Inserts the pending times, all between the last key out and key p.
    bool Flush(size_t p) {
        if (mPending.empty()) return true;
        size_t lRest = mTail.size() - p;
        bool lOk;
        if (mOut.empty() && lRest > 0) {
            // The first time before every key reads the extrapolation, which
            // may depend on every key; the later ones lie between keys.
            lOk = Insert(0, 1, 0, lRest, p) && Insert(1, mPending.size(), Clip(mOut.size()), Clip(lRest), p);
        } else if (lRest == 0) {
            // After the last key: appends, each reading the extrapolation.
            lOk = Insert(0, mPending.size(), mOut.size(), 0, p);
        } else {
            lOk = Insert(0, mPending.size(), Clip(mOut.size()), Clip(lRest), p);
        }
        mPending.clear();
        mChanged = true;
        return lOk;
    }

    static size_t Clip(size_t pCount) { return pCount < (size_t)kMargin ? pCount : (size_t)kMargin; }

    // Pending times [pFrom, pTo) into a window of the last pLeft keys out and
    // the first pRight keys from p on; the window's keys go back where they
    // came from, the new keys to the end of the keys out.
    bool Insert(size_t pFrom, size_t pTo, size_t pLeft, size_t pRight, size_t p) {
        if (pFrom >= pTo) return true;
        size_t lTotal = pLeft + pRight + (pTo - pFrom);
        if (lTotal > (size_t)(0x7FFFFFFF - KFCurve::kKeysPerGroup)) return false;
        // The window keeps its storage from one run to the next.
        if (!mWindowReady) mWindow.CopyFrom(mCurve, false);
        mWindowReady = true;
        mWindow.KeyModifyBegin((int)lTotal);
        mWindow.KeyModifyEnd(0);
        mWindow.KeyModifyBegin();
        bool lOk = true;
        auto lAppend = [&](KFCurveKey const& pKey) {
            int lIndex = mWindow.KeyAppendFast(pKey.GetTime(), pKey.GetValue());
            if (lIndex < 0) lOk = false;
            else *mWindow.KeyGetPtr(lIndex) = pKey;
        };
        size_t lOutFrom = mOut.size() - pLeft;
        for (size_t i = 0; i < pLeft && lOk; ++i) lAppend(mOut[lOutFrom + i]);
        for (size_t i = 0; i < pRight && lOk; ++i) lAppend(mTail[p + i]);
        int lHint = -1;
        for (size_t j = pFrom; j < pTo && lOk; ++j) {
            KTime t(mPending[j]);
            int lBefore = mWindow.KeyGetCount();
            int lIndex = mWindow.KeyInsert(t, &lHint);
            if (mWindow.KeyGetCount() != lBefore + 1 || lIndex < 0 || lIndex >= mWindow.KeyGetCount()) {
                lOk = false;
                break;
            }
            mWindow.KeyGetPtr(lIndex)->SetValue(mReference.Evaluate(t, &mEvaluateHint));
        }
        mWindow.KeyModifyEnd();
        if (!lOk) return false;
        size_t w = 0;
        for (size_t i = 0; i < pLeft; ++i) mOut[lOutFrom + i] = *mWindow.KeyGetPtr((int)w++);
        for (size_t j = pFrom; j < pTo; ++j) mOut.push_back(*mWindow.KeyGetPtr((int)w++));
        for (size_t i = 0; i < pRight; ++i) mTail[p + i] = *mWindow.KeyGetPtr((int)w++);
        return true;
    }

    bool Store() {
        size_t n = mOut.size();
        mCurve.KeyModifyBegin();
        mCurve.KeyClear();
        mCurve.KeyModifyBegin((int)n);
        for (KFCurveKey const& lKey : mOut) {
            int lIndex = mCurve.KeyAppendFast(lKey.GetTime(), lKey.GetValue());
            if (lIndex < 0) {
                // Out of memory: the curve as it was.
                mCurve.CopyFrom(mReference, true);
                mCurve.KeyModifyEnd();
                return false;
            }
            *mCurve.KeyGetPtr(lIndex) = lKey;
        }
        mCurve.CallbackAddEvent(KFCURVEEVENT_KEY, -1);
        mCurve.KeyModifyEnd();
        return true;
    }

    KFCurve& mCurve;
    std::vector<int64_t> const& mTimes;
    KFCurve mReference;
    KFCurve mWindow;
    std::vector<KFCurveKey> mTail;     // keys not passed yet, as the insertions left them
    std::vector<KFCurveKey> mOut;      // keys passed, in order
    std::vector<int64_t> mPending;     // times waiting for the next key
    int mEvaluateHint = -1;
    bool mChanged = false;
    bool mWindowReady = false;
};

}  // namespace

KFCurveFilterKeySync::KFCurveFilterKeySync()
    : KFCurveFilter(kFCurveFilterKeySyncName, kFCurveFilterKeySyncErrors,
                    KFCurveFilterTableSize(kFCurveFilterKeySyncErrors)) {
    mStart = KTime(KTime::kMinusInfinite);
    mStop = KTime(KTime::kInfinite);
}

KFCurveFilterKeySync::~KFCurveFilterKeySync() {}

bool KFCurveFilterKeySync::GatherChildren(KFCurveNode& pCurveNode, KFCurve** pCurves, int& pCount) {
    pCount = 0;
    int n = pCurveNode.GetCount();
    if (n > kMaxCurves) {
        mError.SetLastError(4, kTooManyCurves);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        KFCurveNode* lChild = pCurveNode.Get(i);
        KFCurve* lCurve = lChild ? lChild->FCurveGet() : nullptr;
        if (lCurve) pCurves[pCount++] = lCurve;
    }
    return true;
}

bool KFCurveFilterKeySync::GatherArray(KFCurve** pCurve, int pCount, KFCurve** pCurves, int& pKept) {
    pKept = 0;
    if (pCount > kMaxCurves) {
        mError.SetLastError(4, kTooManyCurves);
        return false;
    }
    if (!pCurve) return true;
    for (int i = 0; i < pCount; ++i)
        if (pCurve[i]) pCurves[pKept++] = pCurve[i];
    return true;
}

bool KFCurveFilterKeySync::NeedApply(KFCurveNode& pCurveNode, bool) {
    KFCurve* lCurves[kMaxCurves];
    int n;
    if (!GatherChildren(pCurveNode, lCurves, n)) return false;
    return NeedApplyGathered(lCurves, n);
}

bool KFCurveFilterKeySync::NeedApply(KFCurve** pCurve, int pCount) {
    KFCurve* lCurves[kMaxCurves];
    int n;
    if (!GatherArray(pCurve, pCount, lCurves, n)) return false;
    return NeedApplyGathered(lCurves, n);
}

bool KFCurveFilterKeySync::NeedApplyGathered(KFCurve** pCurves, int pCount) {
    if (pCount <= 0) return false;
    int lKeys = pCurves[0]->KeyGetCount();
    for (int c = 1; c < pCount; ++c) {
        if (pCurves[c]->KeyGetCount() != lKeys) {
            mError.SetLastError(2, "KeySyncFilter, Key count is different in the Curves to be filtered.");
            return true;
        }
    }
    for (int j = 0; j < lKeys; ++j) {
        KTime t = pCurves[0]->KeyGetPtr(j)->GetTime();
        for (int c = 1; c < pCount; ++c) {
            if (pCurves[c]->KeyGetPtr(j)->GetTime() != t) {
                mError.SetLastError(3, "KeySyncFilter, keys are not synchronized.");
                return true;
            }
        }
    }
    return false;
}

bool KFCurveFilterKeySync::NeedApply(KFCurve&) {
    mError.SetLastError(1, kUnchanged);
    return false;
}

bool KFCurveFilterKeySync::Apply(KFCurveNode& pCurveNode, bool) {
    KFCurve* lCurves[kMaxCurves];
    int n;
    if (!GatherChildren(pCurveNode, lCurves, n)) return false;
    return ApplyGathered(lCurves, n);
}

bool KFCurveFilterKeySync::Apply(KFCurve** pCurve, int pCount) {
    KFCurve* lCurves[kMaxCurves];
    int n;
    if (!GatherArray(pCurve, pCount, lCurves, n)) return false;
    return ApplyGathered(lCurves, n);
}

bool KFCurveFilterKeySync::Apply(KFCurve&) {
    mError.SetLastError(1, kUnchanged);
    return false;
}

bool KFCurveFilterKeySync::ApplyGathered(KFCurve** pCurves, int pCount) {
    if (pCount < 2) {
        mError.SetLastError(1, kUnchanged);
        return false;
    }
    // The key times in the span, earliest first: each pass takes the
    // earliest key at or after t among the curves.
    std::vector<int64_t> lTimes;
    int lHints[kMaxCurves];
    for (int c = 0; c < pCount; ++c) lHints[c] = -1;
    int64_t t = mStart.Get() < KTime::kMinusInfinite ? KTime::kMinusInfinite : mStart.Get();
    int64_t const lStop = mStop.Get();
    while (t <= lStop) {
        bool lFound = false;
        int64_t lNext = 0;
        for (int c = 0; c < pCount; ++c) {
            KFCurve& lCurve = *pCurves[c];
            int n = lCurve.KeyGetCount();
            if (n == 0) continue;
            int j = (int)std::ceil(lCurve.KeyFind(KTime(t), &lHints[c]));
            if (j < 0) j = 0;
            if (j > n - 1) j = n - 1;
            int64_t lTime = lCurve.KeyGetPtr(j)->GetTime().Get();
            if (lTime >= t && (!lFound || lTime < lNext)) {
                lNext = lTime;
                lFound = true;
            }
        }
        if (!lFound || lNext > lStop) break;
        lTimes.push_back(lNext);
        if (lNext == KTime::kInfinite) break;
        t = lNext + 1;
    }
    for (int c = 0; c < pCount; ++c) {
        CurveSync lSync(*pCurves[c], lTimes);
        lSync.Run();
    }
    return true;
}
