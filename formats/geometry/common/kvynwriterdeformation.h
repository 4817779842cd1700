// KVynWriterDeformation: the vertex deformation the geometry writers apply
// before they print a mesh in its deformed state: blend shapes mixed in by
// their default weights, then skin links in the mode of the mesh's first
// link. The writers derive from it beside KVynWriter, so each has these
// operations as its own members; they keep no state.
//
// Bad data is passed over, never followed: a shape with fewer points than
// the mesh mixes only the points it has, a link index outside the points is
// skipped, and a link whose matrices have a zero-length row (no inverse) is
// left out.
#pragma once

#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"

namespace vynsdk_400 {

class KVynMesh;
class KVynNode;

class KVynWriterDeformation {
public:
    // Replaces the mesh's first n points (n its control point count) by
    // their rest positions with every shape mixed in: each point moves by
    // the sum over shapes of (shape point - input point) * weight. The
    // weight is the shape's default channel value / 100 (the channel holds
    // a percentage). pNode is not used.
    void ComputeShapeDeformation(KVynNode* pNode, KVynMesh* pMesh, KVynVector4* pPoints) const;
    // Moves the first n points by the mesh's skin links; the mode of link 0
    // (0 weighted average, 1 additive, 2 total 1) governs all links.
    // pMeshGlobal is the global matrix of the mesh's node.
    void ComputeLinkDeformation(KVynXMatrix& pMeshGlobal, KVynMesh* pMesh, KVynVector4* pPoints) const;

    // All sixteen elements times pFactor.
    void MatrixScale(KVynXMatrix& pMatrix, double pFactor) const;
    // pValue added to the four diagonal elements.
    void MatrixAddToDiagonal(KVynXMatrix& pMatrix, double pValue) const;
    // pTerm added to pSum, all sixteen elements.
    void MatrixAdd(KVynXMatrix& pSum, KVynXMatrix& pTerm) const;

    // The node's default translation, rotation and scaling, set in that
    // order on an identity matrix; pivots and animation take no part.
    KVynXMatrix GetLocalPosition(KVynNode* pNode) const;
    // GetGlobalPosition(parent) * GetLocalPosition(node) up to the root,
    // walked without recursion.
    KVynXMatrix GetGlobalPosition(KVynNode* pNode) const;
};

}  // namespace vynsdk_400
