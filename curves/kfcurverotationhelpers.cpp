/*
 * Looks up the axis row of a rotation order and wraps three borrowed curves in a temporary
 * rotation node.
 */
#include "curves/kfcurverotationhelpers.h"

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kgemath.h"
#include "object/kdatatype.h"

namespace kfcurverotation {

int const* EulerAxes(int pOrder) {
    if (pOrder < 0 || pOrder >= 12) return nullptr;
    return KmEulerAxis[pOrder];
}

LentRotationNode::LentRotationNode(KFCurve** pCurves) {
    char lR[] = "R";
    mNode = new KFCurveNode(lR, lR, nullptr, 0, 0);
    mNode->SetLayerType(2, nullptr);
    mNode->SetRotationOrder(0);
    char lNames[3][2] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lChild = new KFCurveNode(lNames[i], lNames[i], &gKDataTypeNumber, 0, 0);
        mNode->Add(lChild);
        lChild->FCurveSet(pCurves[i], false);
    }
}

LentRotationNode::~LentRotationNode() {
    // The curves must be detached before Destroy, because they belong to the lender and have to
    // outlive the node tree.
    for (int i = 0; i < mNode->GetCount(); ++i) mNode->Get(i)->FCurveSet(nullptr, false);
    mNode->Destroy();
}

}  // namespace kfcurverotation
