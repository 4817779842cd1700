// Bezier fit of a densely keyed curve: inside the span, as few cubic keys as
// keep every former key within the precision, found from the outside in.
#pragma once

#include "curves/kfcurvefilter.h"

class KFCurveFilterKeyReducer : public KFCurveFilter {
public:
    KFCurveFilterKeyReducer();
    ~KFCurveFilterKeyReducer() override;

    // Without recursion of their own: the per-curve fits run with the key
    // sync option cleared, then one synchronisation runs over the whole set
    // when the option was on (and there is more than one curve).
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    bool Apply(KFCurve** pCurve, int pCount) override;
    bool Apply(KFCurve& pCurve) override;
    void Reset() override;

    // In the curve's value units; compared as a squared error.
    double GetPrecision() const { return mPrecision; }
    void SetPrecision(double pPrecision) { mPrecision = pPrecision; }
    bool GetKeySync() const { return mKeySync; }
    void SetKeySync(bool pKeySync) { mKeySync = pKeySync; }

    // The fit of source keys a..b (a, b the key positions of the times,
    // rounded outward) into pFit, which must start without keys.
    bool KeyReducer(KFCurve& pSource, KFCurve& pFit, KTime pStart, KTime pStop);
    // Largest squared error of the fit at source keys first..last-1, and
    // the first key reaching it; 0 (pIndex untouched) when none is above 0.
    double FindMaxError(KFCurve& pSource, KFCurve& pFit, int pFirst, int pLast, int& pIndex);

protected:
    // Splits first..last at the worst key until every key is within the
    // precision; the left half is always refined first. Runs on its own
    // stack, so long curves cannot exhaust the call stack. True when a key
    // was inserted.
    bool Subdivise(KFCurve& pSource, KFCurve& pFit, int pFirst, int pLast);

private:
    double mPrecision;
    int32_t mRecursionDepth;
    bool mKeySync;
};
