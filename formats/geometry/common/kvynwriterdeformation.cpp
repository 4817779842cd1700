/*
 * Moves a mesh's control points to their deformed positions in an array the caller supplies; the
 * mesh itself is only read. The shape pass blends offsets into the points, and the link pass
 * builds one matrix per point from the links' stored matrices, the present node positions and the
 * weights, then applies it. Shapes must come before links, as their offsets are measured against
 * the points passed in. The matrix helpers work on raw elements, and the position functions supply
 * the global matrices.
 */
#include "formats/geometry/common/kvynwriterdeformation.h"

#include <vector>

#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynshape.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {

// Shape channels hold percentages.
constexpr double kShapeChannelScale = 100.0;

// A zero-length row of the 3x3 part makes the affine inverse divide by zero.
bool HasZeroLengthRow(KVynXMatrix const& pMatrix) {
    // The comparison is exact: a very short row still passes as invertible.
    for (int i = 0; i < 3; ++i)
        if (pMatrix.Get(i, 0) == 0.0 && pMatrix.Get(i, 1) == 0.0 && pMatrix.Get(i, 2) == 0.0) return true;
    return false;
}

}  // namespace

void KVynWriterDeformation::ComputeShapeDeformation(KVynNode* /*pNode*/, KVynMesh* pMesh,
                                                    KVynVector4* pPoints) const {
    if (!pMesh || !pPoints) return;
    // The caller's array must hold at least this many points.
    int const lCount = pMesh->GetControlPointsCount();
    int const lShapeCount = pMesh->GetShapeCount();
    if (lCount <= 0 || lShapeCount <= 0) return;
    // Offsets are taken against the unchanged input, so shapes add up in
    // any order.
    std::vector<KVynVector4> lMixed(pPoints, pPoints + lCount);
    for (int s = 0; s < lShapeCount; ++s) {
        KVynShape* lShape = pMesh->GetShape(s);
        KVynVector4 const* lTargets = lShape ? lShape->GetControlPoints() : nullptr;
        if (!lTargets) continue;
        // A channel value of 50 gives 0.5, so a point at x = 2 with a target at 6 moves to 4. A
        // second shape at 100 with its target at 3 adds 1 more, giving 5.
        double const lWeight = pMesh->GetDefaultShape(s) / kShapeChannelScale;
        if (lWeight == 0.0) continue;
        int const lShapePoints = lShape->GetControlPointsCount();
        int const lMixedCount = lShapePoints < lCount ? lShapePoints : lCount;
        for (int j = 0; j < lMixedCount; ++j)
            for (int c = 0; c < 3; ++c) lMixed[(size_t)j][c] += (lTargets[j][c] - pPoints[j][c]) * lWeight;
    }
    for (int j = 0; j < lCount; ++j) pPoints[j] = lMixed[(size_t)j];
}

void KVynWriterDeformation::ComputeLinkDeformation(KVynXMatrix& pMeshGlobal, KVynMesh* pMesh,
                                                   KVynVector4* pPoints) const {
    if (!pMesh || !pPoints) return;
    int const lCount = pMesh->GetControlPointsCount();
    int const lLinkCount = pMesh->GetLinkCount();
    KVynLink* lFirst = lLinkCount > 0 ? pMesh->GetLink(0) : nullptr;
    if (lCount <= 0 || !lFirst) return;
    KVynLink::ELinkMode const lMode = lFirst->GetLinkMode();
    bool const lAdditive = lMode == KVynLink::kLinkAdditive;

    KVynXMatrix lZero;
    MatrixScale(lZero, 0.0);
    // Additive links are multiplied in, so they start from the identity; the other modes sum
    // weighted matrices and start from zero.
    std::vector<KVynXMatrix> lDeform((size_t)lCount, lAdditive ? KVynXMatrix() : lZero);
    std::vector<double> lWeightSum((size_t)lCount, 0.0);

    for (int k = 0; k < lLinkCount; ++k) {
        KVynLink* lLink = pMesh->GetLink(k);
        KVynNode* lLinkNode = lLink ? lLink->GetLink() : nullptr;
        if (!lLinkNode) continue;
        KVynXMatrix lA, lB, lC;
        KVynNode* lAssociate = lLink->GetAssociateModel();
        // An additive link with an associate node is measured against that node instead of the
        // mesh, both in the stored matrix and in the present position.
        if (lAdditive && lAssociate) {
            lLink->GetTransformAssociateModelMatrix(lA);
            lB = GetGlobalPosition(lAssociate);
        } else {
            lLink->GetTransformMatrix(lA);
            lB = pMeshGlobal;
        }
        lLink->GetTransformLinkMatrix(lC);
        KVynXMatrix const lL = GetGlobalPosition(lLinkNode);
        if (HasZeroLengthRow(lC) || HasZeroLengthRow(lL)) continue;
        KVynXMatrix const lE = lC.Inverse() * lA;
        KVynXMatrix const lF = lL.Inverse() * lB;
        // lF needs its own test: lB may have a zero-length row, as when the mesh is scaled to
        // zero, although lC and lL were fine.
        if (HasZeroLengthRow(lF)) continue;
        // Written out, lG is lB⁻¹ * lL * lC⁻¹ * lA: out by the stored matrix, into the link's
        // stored space, out again where the link stands now, and back. If lA equals lB and lC
        // equals lL, it is the identity and nothing moves.
        KVynXMatrix const lG = lF.Inverse() * lE;

        double const* lWeights = lLink->GetControlPointWeights();
        for (int p = 0; p < lLink->GetControlPointIndicesCount(); ++p) {
            int const i = lLink->GetControlPointIndex(p, lCount);
            double const lWeight = lWeights[p];
            if (i < 0 || lWeight == 0.0) continue;
            KVynXMatrix lM;
            // A copy for each point, because the scaling below would otherwise spoil lG for the
            // next one.
            for (int e = 0; e < 16; ++e) static_cast<double*>(lM)[e] = static_cast<double const*>(lG)[e];
            MatrixScale(lM, lWeight);
            if (lAdditive) {
                // Blends with the identity: a weight of 0.25 gives 0.25 * lG plus 0.75 on the
                // diagonal, and a weight of 1 gives lG itself.
                MatrixAddToDiagonal(lM, 1.0 - lWeight);
                // Each later link multiplies from the left, so unlike the summed modes the result
                // depends on the order of the links.
                lDeform[(size_t)i] = lM * lDeform[(size_t)i];
                // Only marks the point as touched, so that the final loop does not skip it.
                lWeightSum[(size_t)i] = 1.0;
            } else {
                MatrixAdd(lDeform[(size_t)i], lM);
                lWeightSum[(size_t)i] += lWeight;
            }
        }
    }

    for (int i = 0; i < lCount; ++i) {
        double const lSum = lWeightSum[(size_t)i];
        // Points no link has moved keep their place, and the division below never meets a zero
        // sum.
        if (lSum == 0.0) continue;
        KVynVector4 const lRest = pPoints[i];
        KVynVector4 lMoved = lDeform[(size_t)i].MultT(lRest);
        // With weights 0.5 and 0.25 the sum is 0.75. Normalizing divides the result by 0.75, total
        // 1 adds 0.25 of the rest position, and additive mode takes the result as it is.
        for (int c = 0; c < 3; ++c) {
            if (lMode == KVynLink::kLinkNormalize)
                lMoved[c] /= lSum;
            else if (lMode == KVynLink::kLinkTotal1)
                lMoved[c] += (1.0 - lSum) * lRest[c];
        }
        // Only x, y and z are transformed.
        lMoved[3] = lRest[3];
        pPoints[i] = lMoved;
    }
}

void KVynWriterDeformation::MatrixScale(KVynXMatrix& pMatrix, double pFactor) const {
    double* lData = pMatrix;
    for (int e = 0; e < 16; ++e) lData[e] *= pFactor;
}

void KVynWriterDeformation::MatrixAddToDiagonal(KVynXMatrix& pMatrix, double pValue) const {
    double* lData = pMatrix;
    // Steps of 5 reach elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix.
    for (int e = 0; e < 16; e += 5) lData[e] += pValue;
}

void KVynWriterDeformation::MatrixAdd(KVynXMatrix& pSum, KVynXMatrix& pTerm) const {
    double* lSum = pSum;
    double const* lTerm = pTerm;
    for (int e = 0; e < 16; ++e) lSum[e] += lTerm[e];
}

KVynXMatrix KVynWriterDeformation::GetLocalPosition(KVynNode* pNode) const {
    KVynXMatrix lMatrix;
    // A null node gives the identity, so it changes nothing in a product.
    if (!pNode) return lMatrix;
    KVynVector4 lValue;
    lMatrix.SetT(pNode->GetDefaultT(lValue));
    lMatrix.SetR(pNode->GetDefaultR(lValue));
    lMatrix.SetS(pNode->GetDefaultS(lValue));
    return lMatrix;
}

KVynXMatrix KVynWriterDeformation::GetGlobalPosition(KVynNode* pNode) const {
    // For a node N under P under the root R, the product grows as N, P * N, R * P * N.
    KVynXMatrix lGlobal = GetLocalPosition(pNode);
    if (!pNode) return lGlobal;
    // The node's own transform first, then each ancestor's in turn.
    for (KVynNode* lParent = pNode->GetParent(); lParent; lParent = lParent->GetParent())
        lGlobal = GetLocalPosition(lParent) * lGlobal;
    return lGlobal;
}

}  // namespace vynsdk_400
