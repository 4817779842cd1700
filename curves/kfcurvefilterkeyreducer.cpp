// Bezier fit: one cubic segment between the span's end keys, split at the
// source key it misses most until every source key lies within the precision.
#include "curves/kfcurvefilterkeyreducer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "curves/kfcurvefilterkeysync.h"
#include "curves/kfcurvenode.h"
#include "curves/kfcurveutils.h"

namespace {

// The progress hook is only worth calling for the outermost levels.
constexpr int kProgressDepth = 9;

void SetFitKey(KFCurveKey& pKey, KTime pTime, float pValue, unsigned int pMode, float pRight, float pNextLeft) {
    pKey.Init();
    pKey.Set(pTime, pValue, KFCURVE_INTERPOLATION_CUBIC, pMode, pRight, pNextLeft, KFCURVE_WEIGHTED_NONE,
             KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, 0.0f, 0.0f);
}

// One interval still to refine: source keys first..last, bounded by the fit
// keys mLeft and mRight (indexes into the work list of fit keys).
struct Interval {
    int32_t mFirst, mLast;
    int32_t mLeft, mRight;
    int32_t mSplit;     // source key of the inserted key, -1 before the split
    int32_t mNew;       // work-list index of the inserted key
    int32_t mStage;     // 0 to test, 1 left half done, 2 right half done
};

// Lines up the keys of what pSync applies a key-sync filter to, over the span
// of pFilter, once the reduction itself is done.
template <class Sync>
void SyncAfterReduction(KFCurveFilter& pFilter, Sync const& pSync) {
    KFCurveFilterKeySync lSync;
    lSync.SetStartTime(pFilter.GetStartTime());
    lSync.SetStopTime(pFilter.GetStopTime());
    pSync(lSync);
}

}  // namespace

KFCurveFilterKeyReducer::KFCurveFilterKeyReducer()
    : KFCurveFilter(kFCurveFilterKeyReducerName, kFCurveFilterKeyReducerErrors,
                    KFCurveFilterTableSize(kFCurveFilterKeyReducerErrors)),
      mPrecision(1.0),
      mRecursionDepth(0),
      mKeySync(false) {
    Reset();
}

KFCurveFilterKeyReducer::~KFCurveFilterKeyReducer() {}

void KFCurveFilterKeyReducer::Reset() {
    mPrecision = 1.0;
    mKeySync = false;
    KFCurveFilter::Reset();
}

bool KFCurveFilterKeyReducer::Apply(KFCurveNode& pCurveNode, bool pRecursive) {
    bool lKeySync = mKeySync;
    mKeySync = false;
    bool lResult = KFCurveFilter::Apply(pCurveNode, pRecursive);
    if (lKeySync && pCurveNode.GetCount() > 1) {
        SyncAfterReduction(*this, [&](KFCurveFilterKeySync& pSync) { pSync.Apply(pCurveNode, pRecursive); });
    }
    mKeySync = lKeySync;
    return lResult;
}

bool KFCurveFilterKeyReducer::Apply(KFCurve** pCurve, int pCount) {
    bool lKeySync = mKeySync;
    mKeySync = false;
    bool lResult = KFCurveFilter::Apply(pCurve, pCount);
    if (lKeySync && pCount > 1) {
        SyncAfterReduction(*this, [&](KFCurveFilterKeySync& pSync) { pSync.Apply(pCurve, pCount); });
    }
    mKeySync = lKeySync;
    return lResult;
}

bool KFCurveFilterKeyReducer::Apply(KFCurve& pCurve) {
    int n = pCurve.KeyGetCount();
    if (n < 2) {
        GetError().SetLastError(1, "KeyReducer, No key were changed by filter.");
        return false;
    }
    KTime lStart = GetStartTime();
    KTime lStop = GetStopTime();
    KTime lFirst = pCurve.KeyGetPtr(0)->GetTime();
    KTime lLast = pCurve.KeyGetPtr(n - 1)->GetTime();
    if (lFirst > lStart) lStart = lFirst;
    if (lLast < lStop) lStop = lLast;
    if ((lStop - lStart).GetSecondDouble() <= 0.0) {
        GetError().SetLastError(1, "KeyReducer, Invalid Time Span. No key were changed by filter.");
        return false;
    }
    KFCurve lFit;
    lFit.CopyFrom(pCurve, false);
    KeyReducer(pCurve, lFit, lStart, lStop);
    KFCurve lCopy;
    lCopy.CopyFrom(pCurve, true);
    KFCurveUtils::Merge(lCopy, lFit, pCurve);
    return true;
}

bool KFCurveFilterKeyReducer::KeyReducer(KFCurve& pSource, KFCurve& pFit, KTime pStart, KTime pStop) {
    mRecursionDepth = 0;
    int a = (int)std::floor(pSource.KeyFind(pStart));
    int b = (int)std::ceil(pSource.KeyFind(pStop));
    int n = pSource.KeyGetCount();
    if (n == 0) return true;
    if (a < 0) a = 0;
    if (b > n - 1) b = n - 1;
    if (b < a) b = a;

    KFCurveKey lKey;
    SetFitKey(lKey, pSource.KeyGetPtr(a)->GetTime(), pSource.KeyGetPtr(a)->GetValue(), KFCURVE_TANGEANT_USER,
              pSource.KeyGetRightDerivative(a), pSource.KeyGetLeftDerivative(b));
    pFit.KeyAdd(lKey.GetTime(), lKey);
    if (b != a) {
        SetFitKey(lKey, pSource.KeyGetPtr(b)->GetTime(), pSource.KeyGetPtr(b)->GetValue(), KFCURVE_TANGEANT_AUTO,
                  0.0f, 0.0f);
        pFit.KeyAdd(lKey.GetTime(), lKey);
    }
    Subdivise(pSource, pFit, a, b);
    return true;
}

double KFCurveFilterKeyReducer::FindMaxError(KFCurve& pSource, KFCurve& pFit, int pFirst, int pLast, int& pIndex) {
    double lMax = 0.0;
    int lHint = 0;
    for (int k = pFirst; k < pLast; ++k) {
        KFCurveKey const* lKey = pSource.KeyGetPtr(k);
        double d = (double)pFit.Evaluate(lKey->GetTime(), &lHint) - (double)lKey->GetValue();
        double e = d * d;
        if (e > lMax) {
            lMax = e;
            pIndex = k;
        }
    }
    return lMax;
}

bool KFCurveFilterKeyReducer::Subdivise(KFCurve& pSource, KFCurve& pFit, int pFirst, int pLast) {
    int lSourceCount = pSource.KeyGetCount();
    if (pFirst < 0 || pLast >= lSourceCount || pFirst >= pLast) return false;
    // The fit keys bounding the interval; nothing of the fit lies between
    // them, and nothing outside them changes the segment, so each interval
    // is measured on a two-key copy of its own segment and the inserted keys
    // are merged into the fit once at the end (in one pass).
    double lLeftPos = pFit.KeyFind(pSource.KeyGetPtr(pFirst)->GetTime());
    double lRightPos = pFit.KeyFind(pSource.KeyGetPtr(pLast)->GetTime());
    int lLeftIndex = (int)lLeftPos;
    if (lLeftPos < 0 || lLeftPos != (double)lLeftIndex || lRightPos != (double)(int)lRightPos ||
        (int)lRightPos != lLeftIndex + 1)
        return false;

    std::vector<KFCurveKey> lKeys;  // 0 the left bound, 1 the right bound, then the inserted keys
    lKeys.push_back(*pFit.KeyGetPtr(lLeftIndex));
    lKeys.push_back(*pFit.KeyGetPtr(lLeftIndex + 1));

    KFCurve lSegment;
    lSegment.CopyFrom(pFit, false);
    lSegment.KeyModifyBegin(2);
    lSegment.KeyModifyEnd(2);

    double lLimit = mPrecision * mPrecision;
    std::vector<Interval> lStack;
    lStack.push_back(Interval{pFirst, pLast, 0, 1, -1, -1, 0});
    bool lInserted = false;
    while (!lStack.empty()) {
        Interval& lTop = lStack.back();
        if (lTop.mStage == 0) {
            // The segment as the fit has it now.
            lSegment.KeyModifyBegin();
            *lSegment.KeyGetPtr(0) = lKeys[lTop.mLeft];
            *lSegment.KeyGetPtr(1) = lKeys[lTop.mRight];
            lSegment.KeyModifyEnd();
            int m = -1;
            double e = FindMaxError(pSource, lSegment, lTop.mFirst, lTop.mLast, m);
            if (!(e > lLimit) || m < 0) {
                lStack.pop_back();
                continue;
            }
            ++mRecursionDepth;
            lInserted = true;
            float lRight = pSource.KeyGetRightDerivative(m);
            float lLeft = pSource.KeyGetLeftDerivative(m);
            KFCurveKey& lPrevious = lKeys[lTop.mLeft];
            KFCurveKey lNew;
            SetFitKey(lNew, pSource.KeyGetPtr(m)->GetTime(), pSource.KeyGetPtr(m)->GetValue(),
                      lRight == lLeft ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK, lRight,
                      lPrevious.GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
            lPrevious.SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, lLeft);
            lKeys.push_back(lNew);
            lTop.mSplit = m;
            lTop.mNew = (int)lKeys.size() - 1;
            lTop.mStage = 1;
            if (m - lTop.mFirst > 1) {
                Interval lChild{lTop.mFirst, m, lTop.mLeft, lTop.mNew, -1, -1, 0};
                lStack.push_back(lChild);  // lTop is not used past this point
            }
        } else if (lTop.mStage == 1) {
            int m = lTop.mSplit;
            if (m - lTop.mFirst > 1 && mRecursionDepth <= kProgressDepth)
                UpdateProgressInformation(KTime(lTop.mFirst), KTime(m));
            lTop.mStage = 2;
            if (lTop.mLast - m > 1) {
                Interval lChild{m, lTop.mLast, lTop.mNew, lTop.mRight, -1, -1, 0};
                lStack.push_back(lChild);
            }
        } else {
            int m = lTop.mSplit;
            if (lTop.mLast - m > 1 && mRecursionDepth <= kProgressDepth)
                UpdateProgressInformation(KTime(m), KTime(lTop.mLast));
            --mRecursionDepth;
            lStack.pop_back();
        }
    }
    if (!lInserted) return false;

    // Inserted keys all lie strictly between the two bounds, at distinct
    // source times: sort them and open one gap after the left bound.
    std::vector<KFCurveKey> lRun(lKeys.begin() + 2, lKeys.end());
    std::sort(lRun.begin(), lRun.end(),
              [](KFCurveKey const& x, KFCurveKey const& y) { return x.GetTime() < y.GetTime(); });
    int lOld = pFit.KeyGetCount();
    int lAdded = (int)lRun.size();
    pFit.KeyModifyBegin(lOld + lAdded);
    for (int i = lOld - 1; i > lLeftIndex; --i) *pFit.KeyGetPtr(i + lAdded) = *pFit.KeyGetPtr(i);
    *pFit.KeyGetPtr(lLeftIndex) = lKeys[0];
    for (int i = 0; i < lAdded; ++i) *pFit.KeyGetPtr(lLeftIndex + 1 + i) = lRun[i];
    pFit.KeyModifyEnd(lOld + lAdded);
    return true;
}
