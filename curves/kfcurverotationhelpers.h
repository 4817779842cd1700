// Shared pieces of the rotation filters.
#pragma once

class KFCurve;
class KFCurveNode;

namespace kfcurverotation {

// Axis sequence of a node's rotation order for the continuity rule; null
// for the spheric order and for any code without Euler axes.
int const* EulerAxes(int pOrder);

// A temporary Euler XYZ rotation node "R" with children "X", "Y", "Z"
// lending the three curves for the lifetime of the object; the curves are
// handed back (not destroyed) when it goes.
class LentRotationNode {
public:
    explicit LentRotationNode(KFCurve** pCurves);
    ~LentRotationNode();
    LentRotationNode(LentRotationNode const&) = delete;
    LentRotationNode& operator=(LentRotationNode const&) = delete;
    KFCurveNode& Get() { return *mNode; }

private:
    KFCurveNode* mNode;
};

}  // namespace kfcurverotation
