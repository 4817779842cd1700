/*
 * Combines the values of stacked animation layers and solves for the values one layer must hold to
 * reach a given total. Evaluation walks the layer chain and folds each layer into an accumulator
 * by that layer's own type: sum, product, Euler rotation or quaternion. Solving first splits the
 * layers into those below and above the target, composes each group, inverts it and strips it from
 * the total. Rotations do not commute, so the side on which each operand is passed matters
 * throughout. Value arrays need room for four entries when rotations are involved, whatever the
 * child count.
 */
#include "curves/kfcurvelayers.h"

#include <cmath>
#include <vector>

#include "curves/kfcurvenode.h"
#include "curves/kvnvector.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kgeometry.h"
#include "kernel/math/krqrotationorder.h"

namespace {

// Entries of a value array: one per child, or one for a lone own curve.
int ValueCount(KFCurveNode* pNode) {
    // Children take precedence: a node that has both children and its own curve is counted by its
    // children alone.
    int n = pNode->GetCount();
    if (n > 0) return n;
    return pNode->FCurveGet() ? 1 : 0;
}

void EulerToMatrix(KgeRMatrix& pMatrix, double const* pAngles) {
    // Clearing the matrix and setting the corner gives a full homogeneous matrix whatever cells
    // the angle conversion leaves alone.
    pMatrix = KgeRMatrix{};
    pMatrix[3][3] = 1.0;
    KmXYZtoR(pMatrix, pAngles[0], pAngles[1], pAngles[2]);
}

}  // namespace

// ---------------------------------------------------------------- composition

void AddValuesAlongLayerType_KFCL_ADD(KFCurveNode* pNode, double* pOut, double* pA, double* pB) {
    int n = ValueCount(pNode);
    // Each entry is read before it is written, so pOut may be pA or pB. The callers below rely on
    // this to accumulate in place.
    for (int i = 0; i < n; ++i) pOut[i] = pB[i] + pA[i];
}

void AddValuesAlongLayerType_KFCL_MULT(KFCurveNode* pNode, double* pOut, double* pA, double* pB) {
    int n = ValueCount(pNode);
    for (int i = 0; i < n; ++i) pOut[i] = pB[i] * pA[i];
}

void AddValuesAlongLayerType_KFCL_EULER_XYZ(KFCurveNode*, double* pOut, double* pA, double* pB) {
    KgeRMatrix lA, lB, lProduct{};
    EulerToMatrix(lA, pA);
    EulerToMatrix(lB, pB);
    // R(b) * R(a): b is applied first.
    KmRR(lProduct, lA, lB);
    // A matrix keeps no whole turns: X 350 composed with X 20 yields an equivalent of 10 degrees,
    // not a running total of 370. The solver repairs such jumps with the previous key.
    double lAngles[3];
    KmRtoVXYZ(lAngles, lProduct);
    pOut[0] = lAngles[0];
    pOut[1] = lAngles[1];
    pOut[2] = lAngles[2];
}

void AddValuesAlongLayerType_KFCL_QUAT(KFCurveNode*, double* pOut, double* pA, double* pB) {
    // The product goes to a temporary because pOut is often one of the operands.
    double lProduct[4];
    KmQQ(lProduct, pA, pB);
    for (int i = 0; i < 4; ++i) pOut[i] = lProduct[i];
}

void AddValuesAlongLayerType(KFCurveNode* pNode, double* pOut, double* pA, double* pB) {
    if (!pNode || !pOut || !pA || !pB) return;
    switch (pNode->GetLayerType()) {
    case KFCL_NOLAYER:
    case KFCL_ADD: AddValuesAlongLayerType_KFCL_ADD(pNode, pOut, pA, pB); break;
    case KFCL_EULER_XYZ: AddValuesAlongLayerType_KFCL_EULER_XYZ(pNode, pOut, pA, pB); break;
    case KFCL_MULT: AddValuesAlongLayerType_KFCL_MULT(pNode, pOut, pA, pB); break;
    case KFCL_QUAT: AddValuesAlongLayerType_KFCL_QUAT(pNode, pOut, pA, pB); break;
    // An unknown layer type writes nothing, so an accumulator passed as pOut keeps its value and
    // the layer has no effect.
    default: break;
    }
}

void InverseValuesAlongLayerType(KFCurveNode* pNode, double* pOut, double* pValues) {
    if (!pNode || !pOut || !pValues) return;
    int n = ValueCount(pNode);
    switch (pNode->GetLayerType()) {
    case KFCL_NOLAYER:
    case KFCL_ADD:
        for (int i = 0; i < n; ++i) pOut[i] = -pValues[i];
        break;
    case KFCL_EULER_XYZ: {
        // Negating the three angles would not invert the rotation, since the axis order would also
        // have to be reversed. The inverse is therefore taken on the matrix.
        KgeRMatrix lMatrix, lInverse{};
        EulerToMatrix(lMatrix, pValues);
        KmRi(lInverse, lMatrix);
        double lAngles[3];
        KmRtoVXYZ(lAngles, lInverse);
        for (int i = 0; i < 3; ++i) pOut[i] = lAngles[i];
        break;
    }
    case KFCL_MULT:
        // A scale of 0 has no inverse; 0 keeps solved keys finite.
        for (int i = 0; i < n; ++i) {
            double lInverse = 1.0 / pValues[i];
            pOut[i] = std::isfinite(lInverse) ? lInverse : 0.0;
        }
        break;
    case KFCL_QUAT:
        // The conjugate, with the scalar part last. It equals the inverse for unit quaternions
        // only.
        pOut[0] = -pValues[0];
        pOut[1] = -pValues[1];
        pOut[2] = -pValues[2];
        pOut[3] = pValues[3];
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- evaluation through a list

int PlainValueCount(KFCurveNode* pNode) {
    // Counts curves, not children, so a child without a curve adds nothing. The single pass
    // suffices while no child has children of its own.
    int lCount = pNode->FCurveGet() ? 1 : 0;
    bool lFlat = true;
    for (int i = 0; i < pNode->GetCount() && lFlat; ++i) {
        KFCurveNode* lChild = pNode->Get(i);
        if (lChild && lChild->GetCount() > 0) lFlat = false;
        else if (lChild && lChild->FCurveGet()) ++lCount;
    }
    if (lFlat) return lCount;
    // Deeper trees: the whole walk, without recursion.
    lCount = 0;
    // The count restarts at zero because the first pass may have stopped part-way. Visiting order
    // does not matter for a count, and the explicit stack keeps deep trees from exhausting the
    // call stack.
    std::vector<KFCurveNode*> lPending{pNode};
    while (!lPending.empty()) {
        KFCurveNode* lNode = lPending.back();
        lPending.pop_back();
        if (lNode->FCurveGet()) ++lCount;
        for (int i = 0; i < lNode->GetCount(); ++i)
            if (KFCurveNode* lChild = lNode->Get(i)) lPending.push_back(lChild);
    }
    return lCount;
}

namespace {

// Plain values of one layer node, in a buffer large enough for them and for
// the value array of the node (never below four entries).
struct LayerValues {
    double mLocal[8];
    std::vector<double> mWide;

    // The returned pointer refers to this object's storage, so it is valid until the next Evaluate
    // call or the end of the object. Reusing one object over many layers also reuses the heap
    // buffer.
    double* Evaluate(KFCurveNode* pNode, KTime pTime, int* pLast) {
        int n = PlainValueCount(pNode);
        // Children without curves still occupy entries in the value array, so the curve count
        // alone could be too small.
        if (n < pNode->GetCount() + 1) n = pNode->GetCount() + 1;
        if (n < 4) n = 4;
        double* lValues = mLocal;
        if (n > 8) {
            mWide.assign((size_t)n, 0.0);
            lValues = mWide.data();
        }
        for (int i = 0; i < n && i < 8; ++i) mLocal[i] = 0.0;
        // Zero values go in before evaluation, so an entry that no curve writes keeps the node's
        // default.
        pNode->GetZeroValues(lValues);
        pNode->Evaluate(lValues, pTime, pLast);
        return lValues;
    }
};

}  // namespace

void KFCurve_CandidateEvaluateInLayersRecursive(KFCurveNode* pNode, double* pAccumulated, KTime pTime,
                                                KArrayTemplate<int>* pLayerIDs, int pIndex, int* pLast) {
    // The caller must seed the accumulator with the starting values and size it for the widest
    // layer, as each layer writes its own width.
    if (!pAccumulated) return;
    LayerValues lValues;
    // Along the chain without recursion: chains can be long.
    for (KFCurveNode* lNode = pNode; lNode; lNode = lNode->LayerGet()) {
        // Merges the chain with the ID list, both of which must ascend. With list {0, 2} and chain
        // 0, 1, 2, layer 0 matches, layer 1 is passed over because 2 is larger, and layer 2
        // matches. Once the list is used up, no later layer can match and the walk ends.
        if (pLayerIDs) {
            int lId = lNode->GetLayerID();
            while (pIndex < pLayerIDs->GetCount() && pLayerIDs->GetAt(pIndex) < lId) ++pIndex;
            if (pIndex < 0 || pIndex >= pLayerIDs->GetCount()) return;
            if (pLayerIDs->GetAt(pIndex) > lId) continue;
        }
        double* lLayer = lValues.Evaluate(lNode, pTime, pLast);
        // The accumulated value is the first operand and the new layer the second, which fixes the
        // rotation order.
        AddValuesAlongLayerType(lNode, pAccumulated, pAccumulated, lLayer);
        ++pIndex;
    }
}

// ---------------------------------------------------------------- solving

void KFCurve_PrepareForSolving(KFCurveNode* pNode, KArrayTemplate<int>* pLayerIDs, int pLayerID,
                               KArrayTemplate<KFCurveNode*>& pBelow, KArrayTemplate<KFCurveNode*>& pAbove) {
    if (!pNode) return;
    std::vector<KFCurveNode*> lLayers;
    if (pLayerIDs) {
        // IDs with no layer are dropped silently. The list's order is kept, so it must ascend for
        // the split below to work.
        for (int i = 0; i < pLayerIDs->GetCount(); ++i)
            if (KFCurveNode* lLayer = pNode->LayerGet(pLayerIDs->GetAt(i))) lLayers.push_back(lLayer);
    } else {
        for (KFCurveNode* lLayer = pNode; lLayer; lLayer = lLayer->LayerGet()) lLayers.push_back(lLayer);
    }
    size_t i = 0;
    // With layers 0, 1, 2, 3 and target 2, pBelow receives 0 and 1 and pAbove receives 3. Both
    // arrays are appended to, so callers should pass them empty.
    for (; i < lLayers.size() && lLayers[i]->GetLayerID() < pLayerID; ++i) pBelow.Add(lLayers[i]);
    // Steps over the target layer, whose values are what is being solved for.
    for (; i < lLayers.size() && lLayers[i]->GetLayerID() <= pLayerID; ++i) {
    }
    // An ID of 0 ends the scan. A negative pLayerID on a chain starting at layer 0 therefore
    // leaves both lists empty.
    for (; i < lLayers.size() && lLayers[i]->GetLayerID() != 0; ++i) pAbove.Add(lLayers[i]);
}

namespace {

// The node's zero values composed with every listed layer, each by its own
// layer type.
void ComposeLayers(KFCurveNode* pNode, double* pOut, KArrayTemplate<KFCurveNode*>& pLayers, KTime pTime,
                   int* pLast, LayerValues& pValues) {
    // Starts from the node's zero values, so the first layer has something neutral to compose
    // with, such as 1 for a scale.
    pNode->GetZeroValues(pOut);
    for (int i = 0; i < pLayers.GetCount(); ++i) {
        KFCurveNode* lLayer = pLayers.GetAt(i);
        if (!lLayer) continue;
        double* lLayerValues = pValues.Evaluate(lLayer, pTime, pLast);
        AddValuesAlongLayerType(lLayer, pOut, pOut, lLayerValues);
    }
}

}  // namespace

void KFCurve_CandidateSolveInLayers(KFCurveNode* pNode, double* pOut, double* pTotal, KTime pTime,
                                    KArrayTemplate<KFCurveNode*>& pBelow, KArrayTemplate<KFCurveNode*>& pAbove,
                                    int, int* pLast, double* pPrevious) {
    if (!pNode || !pOut || !pTotal) return;
    // The total is below, then target, then above, so the target is found by removing both groups.
    // For an additive node with total 10, below 3 and above 2, the result is 10 - 3 - 2 = 5.
    int n = ValueCount(pNode);
    int lWidth = n > 4 ? n : 4;
    // Layers compose by their own width: room for the widest.
    for (KArrayTemplate<KFCurveNode*>* lList : {&pBelow, &pAbove})
        for (int i = 0; i < lList->GetCount(); ++i)
            if (KFCurveNode* lLayer = lList->GetAt(i))
                if (ValueCount(lLayer) > lWidth) lWidth = ValueCount(lLayer);
    // Holds two arrays of up to 8 entries each, the composed group and its inverse; wider layers
    // move both to the heap.
    double lStack[16] = {};
    std::vector<double> lWide;
    double* lComposed = lStack;
    if (lWidth > 8) {
        lWide.assign((size_t)lWidth * 2, 0.0);
        lComposed = lWide.data();
    }
    double* lInverse = lComposed + lWidth;
    LayerValues lValues;

    for (int i = 0; i < n; ++i) pOut[i] = pTotal[i];
    // Quaternion composition reads four components even if the node has fewer values, so the rest
    // must be copied as well.
    if (pNode->GetLayerType() == KFCL_QUAT)
        for (int i = n; i < 4; ++i) pOut[i] = pTotal[i];
    if (pBelow.GetCount() > 0) {
        ComposeLayers(pNode, lComposed, pBelow, pTime, pLast, lValues);
        InverseValuesAlongLayerType(pNode, lInverse, lComposed);
        // The inverse goes first here and second for the layers above, cancelling each group on
        // the side where it was composed. Swapping the operands would still work for sums and
        // products but not for rotations.
        AddValuesAlongLayerType(pNode, pOut, lInverse, pOut);
    }
    if (pAbove.GetCount() > 0) {
        ComposeLayers(pNode, lComposed, pAbove, pTime, pLast, lValues);
        InverseValuesAlongLayerType(pNode, lInverse, lComposed);
        AddValuesAlongLayerType(pNode, pOut, pOut, lInverse);
    }
    int lOrder = pNode->GetRotationOrder();
    // The range test protects the axis table index, and the spheric order has no Euler axis triple
    // to use. Without a previous key the angles stay as extracted.
    if (pPrevious && pNode->GetLayerType() == KFCL_EULER_XYZ && lOrder != KRQRotationOrder::kSphericXYZ &&
        lOrder >= 0 && lOrder < 12) {
        KVNGetContinuousRotation(pOut, pOut, pPrevious, KmEulerAxis[lOrder]);
    }
}

// ---------------------------------------------------------------- axis alignment

namespace {

void UnitDifference(KgeTVector& pOut, double const* pFrom, double const* pTo) {
    pOut = KgeTVector{pTo[0] - pFrom[0], pTo[1] - pFrom[1], pTo[2] - pFrom[2], 0.0};
    double lLength = std::sqrt(pOut.x * pOut.x + pOut.y * pOut.y + pOut.z * pOut.z);
    // Coincident points would divide by zero and yield NaN; they give a zero vector instead.
    if (lLength > 0.0) {
        pOut.x /= lLength;
        pOut.y /= lLength;
        pOut.z /= lLength;
    } else {
        pOut = KgeTVector{0.0, 0.0, 0.0, 0.0};
    }
}

}  // namespace

int AxisAlignmentInEulerAngle(double* pA, double* pB, double* pC, double* pOut) {
    // The result is 1 on every path, so it does not tell the caller whether pOut was written; for
    // a null argument it is left untouched.
    if (!pA || !pB || !pC || !pOut) return 1;
    KgeTVector u, w;
    UnitDifference(u, pA, pB);
    UnitDifference(w, pA, pC);
    auto Near = [](double x, double y, double z) {
        // Compared per component of unit vectors, so 0.001 is roughly 0.06 degrees for small
        // angles.
        return std::fabs(x) < 0.001 && std::fabs(y) < 0.001 && std::fabs(z) < 0.001;
    };
    if (Near(u.x - w.x, u.y - w.y, u.z - w.z)) {
        pOut[0] = pOut[1] = pOut[2] = 0.0;
        return 1;
    }
    // Opposite directions determine no unique turning axis, so the quaternion path is bypassed and
    // a constant half turn about X is returned.
    if (Near(u.x + w.x, u.y + w.y, u.z + w.z)) {
        pOut[0] = 180.0;
        pOut[1] = pOut[2] = 0.0;
        return 1;
    }
    // General case: the turn from direction A-B to direction A-C is built as a quaternion, then
    // converted through a matrix to XYZ angles in degrees.
    KgeQuaternion q{0.0, 0.0, 0.0, 1.0};
    GetQuaternionFromPositionToPosition(q, u, w);
    KgeRMatrix lMatrix{};
    lMatrix[3][3] = 1.0;
    KmQtoR(lMatrix, q);
    KmRtoVXYZ(pOut, lMatrix);
    return 1;
}
