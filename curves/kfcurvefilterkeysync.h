// Gives a set of curves common key times: wherever one of them has a key
// inside the span, every curve gets a key there with the value it had at
// that time before the call.
#pragma once

#include "curves/kfcurvefilter.h"

class KFCurveFilterKeySync : public KFCurveFilter {
public:
    // At most this many curves are handled at a time.
    static constexpr int kMaxCurves = 20;

    KFCurveFilterKeySync();
    ~KFCurveFilterKeySync() override;

    // The node forms take the curves of the node's direct children (children
    // without a curve are passed over); the recursive flag is ignored. More
    // than 20 children: error 4 and false.
    bool NeedApply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    // True, with the reason as error 2 (key counts differ) or 3 (key times
    // differ), when the curves are not synchronised yet. Null entries are
    // passed over; more than 20 entries: error 4 and false.
    bool NeedApply(KFCurve** pCurve, int pCount) override;
    // One curve cannot be synchronised: error 1 and false.
    bool NeedApply(KFCurve& pCurve) override;
    bool Apply(KFCurveNode& pCurveNode, bool pRecursive = true) override;
    // Every key time in the span (both ends included) of any curve is given
    // to all; fewer than two curves: error 1, more than 20: error 4, false.
    // Linear in the keys: each curve is rebuilt once.
    bool Apply(KFCurve** pCurve, int pCount) override;
    bool Apply(KFCurve& pCurve) override;

private:
    // The curves of the node's children; false (error 4) with too many.
    bool GatherChildren(KFCurveNode& pCurveNode, KFCurve** pCurves, int& pCount);
    // Non-null entries; false (error 4) with too many.
    bool GatherArray(KFCurve** pCurve, int pCount, KFCurve** pCurves, int& pKept);
    bool NeedApplyGathered(KFCurve** pCurves, int pCount);
    bool ApplyGathered(KFCurve** pCurves, int pCount);
};
