// Replaces the keys of a curve inside the span by keys sampled at a fixed
// period; keys outside the span stay as they are.
#pragma once

#include "curves/kfcurvefilter.h"

class KFCurveFilterResample : public KFCurveFilter {
public:
    KFCurveFilterResample();
    ~KFCurveFilterResample() override;

    using KFCurveFilter::Apply;
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    bool Apply(KFCurve** pCurve, int pCount) override;
    // False with error 0 "Bad Period" for a period that is not positive (or
    // so small that the samples would not fit in a curve), error 1 "Bad
    // Interval" when the span, bounded by the curve's keys where it is open,
    // stays open or empty.
    bool Apply(KFCurve& pCurve) override;
    // Keys on frame off, one frame of the global time mode, intelligent mode
    // off, the whole time line.
    void Reset() override;

    virtual void SetKeysOnFrame(bool pKeysOnFrame) { mKeysOnFrame = pKeysOnFrame; }
    virtual bool GetKeysOnFrame() { return mKeysOnFrame; }
    virtual KTime& GetPeriodTime() { return mPeriod; }
    virtual void SetPeriodTime(KTime const& pPeriod) { mPeriod = pPeriod; }
    // Intelligent mode: each sample takes the kind of the source key at or
    // before it instead of cubic automatic tangents.
    void SetIntelligentMode(bool pIntelligent) { mIntelligentMode = pIntelligent; }
    bool GetIntelligentMode() { return mIntelligentMode; }

private:
    bool mKeysOnFrame;
    KTime mPeriod;
    bool mIntelligentMode;
};
