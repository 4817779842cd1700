// Moves every key of a curve: the shift is added to each key time, then the
// time is scaled. The span is not used.
#pragma once

#include "curves/kfcurvefilter.h"

class KFCurveFilterTimeShiftAndScale : public KFCurveFilter {
public:
    // Shift 0 and scale 1; both times of the span stay 0.
    KFCurveFilterTimeShiftAndScale();
    ~KFCurveFilterTimeShiftAndScale() override;

    using KFCurveFilter::Apply;
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    bool Apply(KFCurve** pCurve, int pCount) override;
    // A key at t ends at (t + shift) x scale. A scale of 1, 0 or below takes
    // no effect. Keys keep a strictly increasing order of ticks: a key that
    // truncation would put on its predecessor's tick (or before it) goes one
    // tick after it, and sums beyond the time line stop at its ends.
    bool Apply(KFCurve& pCurve) override;
    // Reset is the base one: shift and scale are kept.

    virtual KTime& GetShift() { return mShift; }
    virtual void SetShift(KTime const& pShift) { mShift = pShift; }
    virtual double GetScale() { return mScale; }
    virtual void SetScale(double pScale) { mScale = pScale; }

private:
    KTime mShift;
    double mScale;
};
