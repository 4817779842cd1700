// Gimbal killer: makes an Euler rotation's keys continuous and, wherever two
// consecutive keys still lie far apart in angle space, inserts intermediate
// keys along the shortest rotation between them.
#pragma once

#include "curves/kfcurvefilter.h"

class KFCurveFilterGimbleKiller : public KFCurveFilter {
public:
    // Consecutive keys closer than this (sum of squared angle differences,
    // degrees squared) need no intermediate key.
    static constexpr double kDistanceLimit = 75.0;
    // Keys closer in time than this (seconds) are never subdivided.
    static constexpr double kTimeLimit = 1.0 / 1200.0;
    // Room the output curves gain each time they fill up.
    static constexpr int kGrowth = 250;

    KFCurveFilterGimbleKiller();
    ~KFCurveFilterGimbleKiller() override;

    // A rotation node (layer type 2) with three children X, Y, Z; the
    // recursive flag is not used.
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    // Exactly three curves, taken as X, Y, Z of an Euler XYZ rotation.
    bool Apply(KFCurve** pCurve, int pCount) override;
    // Refused: one curve is not a rotation.
    bool Apply(KFCurve& pCurve) override;
    void Reset() override;

    bool GetApplyKeySyncFilter() const { return mApplyKeySyncFilter; }
    void SetApplyKeySyncFilter(bool pApply) { mApplyKeySyncFilter = pApply; }

private:
    bool mApplyKeySyncFilter;
};
