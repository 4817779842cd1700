// Removes keys that carry no information: inside every run of keys with the
// same value and flat tangents only the run's end keys stay, and a curve that
// is constant throughout keeps its value as the default value.
#pragma once

#include "curves/kfcurvefilter.h"

class KFCurveFilterConstantKeyReducer : public KFCurveFilter {
public:
    KFCurveFilterConstantKeyReducer();
    ~KFCurveFilterConstantKeyReducer() override;

    using KFCurveFilter::Apply;
    // Tolerances left at their default are replaced, for the length of the
    // call, by the threshold of the channel named by the node or its parent
    // (rotation, scaling, translation, else the default threshold); a level
    // below sees what the levels above chose. Both tolerances read back as
    // before once the call returns.
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    bool Apply(KFCurve** pCurve, int pCount) override;
    // True when at least one key was removed. One pass over the keys
    // whatever the number of runs.
    bool Apply(KFCurve& pCurve) override;
    void Reset() override;

    double GetDerivativeTolerance() const { return mDerivativeTolerance; }
    void SetDerivativeTolerance(double pValue) { mDerivativeTolerance = pValue; }
    double GetValueTolerance() const { return mValueTolerance; }
    void SetValueTolerance(double pValue) { mValueTolerance = pValue; }
    double GetTranslationThreshold() const { return mTranslationThreshold; }
    void SetTranslationThreshold(double pValue) { mTranslationThreshold = pValue; }
    double GetRotationThreshold() const { return mRotationThreshold; }
    void SetRotationThreshold(double pValue) { mRotationThreshold = pValue; }
    double GetScalingThreshold() const { return mScalingThreshold; }
    void SetScalingThreshold(double pValue) { mScalingThreshold = pValue; }
    double GetDefaultThreshold() const { return mDefaultThreshold; }
    void SetDefaultThreshold(double pValue) { mDefaultThreshold = pValue; }
    bool GetKeepFirstAndLastKeys() const { return mKeepFirstAndLastKeys; }
    void SetKeepFirstAndLastKeys(bool pKeep) { mKeepFirstAndLastKeys = pKeep; }
    bool GetKeepOneKey() const { return mKeepOneKey; }
    void SetKeepOneKey(bool pKeep) { mKeepOneKey = pKeep; }

    // The default of both tolerances and of the non-rotation thresholds.
    static constexpr double kDefaultTolerance = 5e-13;

private:
    // The run scan; false when nothing was removed.
    bool ReduceRuns(KFCurve& pCurve);
    // What is left of one or two keys.
    bool ReduceLastKeys(KFCurve& pCurve);

    double mDerivativeTolerance;
    double mValueTolerance;
    double mTranslationThreshold;
    double mRotationThreshold;
    double mScalingThreshold;
    double mDefaultThreshold;
    bool mKeepFirstAndLastKeys;
    bool mKeepOneKey;
};
