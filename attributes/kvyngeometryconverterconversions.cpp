// The converter's conversions that change a geometry's kind or layout
// without sampling it: patch to NURBS, NURBS U/V exchange, and per-point
// normals from per-polygon-vertex ones.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvyngeometryconverter.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynweightedmapping.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// Order and closed NURBS type of a patch type; false for the types a NURBS
// surface cannot carry exactly.
bool NurbDirection(int pPatchType, unsigned int& pOrder, int& pClosedType) {
    // pOrder is degree plus one, so 4 makes a cubic direction and 2 straight segments. pClosedType
    // counts only when the patch is closed in that direction, and a Bezier direction stays eOpen
    // either way. On false neither output is written.
    switch (pPatchType) {
        case KVynPatch::eBezier: pOrder = 4; pClosedType = KVynNurb::eOpen; return true;
        case KVynPatch::eBSpline: pOrder = 4; pClosedType = KVynNurb::ePeriodic; return true;
        case KVynPatch::eLinear: pOrder = 2; pClosedType = KVynNurb::eClosed; return true;
        default: return false;
    }
}

// Writes one direction's knots into the surface's own vector, so it has to run after
// InitControlPoints has laid that vector out. The pattern depends on the patch type alone, not on
// whether the direction is closed, and a null vector or a count of zero is left alone.
void FillKnots(double* pKnots, int pCount, int pPatchType) {
    if (!pKnots || pCount <= 0) return;
    switch (pPatchType) {
        case KVynPatch::eBezier:
            // 0 four times, then every interior value three times, the last
            // value four times.
            pKnots[0] = 0.0;
            // The integer division happens before the cast and gives the runs of three. With
            // pCount 11 the whole vector is 0 0 0 0 1 1 1 2 2 2 2: j = 1 to 3 give 0, 4 to 6 give
            // 1, 7 to 9 give 2, and the last entry repeats its neighbour.
            for (int j = 1; j <= pCount - 2; ++j) pKnots[j] = static_cast<double>((j - 1) / 3);
            if (pCount >= 2) pKnots[pCount - 1] = pKnots[pCount >= 3 ? pCount - 2 : 0];
            break;
        case KVynPatch::eBSpline:
            // Evenly spaced knots with no repeated ends. This is the uniform B-spline basis, in
            // which the curve does not run through its end points.
            for (int j = 0; j < pCount; ++j) pKnots[j] = static_cast<double>(j);
            break;
        case KVynPatch::eLinear:
            pKnots[0] = 0.0;
            if (pCount >= 2) pKnots[1] = 0.0;
            // Both ends are doubled, as order 2 needs for the surface to reach its first and last
            // points. With pCount 6 the vector is 0 0 1 2 3 3.
            for (int j = 2; j <= pCount - 2; ++j) pKnots[j] = static_cast<double>(j - 1);
            if (pCount >= 3) pKnots[pCount - 1] = pKnots[pCount - 2];
            break;
        default: break;
    }
}

// new[u * pVCount + v] = old[v * pUCount + u] when the array is one item per
// grid point; other arrays are left as they are.
template <class T>
void Transpose(T* pItems, int pCount, int pUCount, int pVCount) {
    // The product is taken in 64 bits so that large counts cannot overflow and match pCount by
    // accident. The test also keeps every index in the loops below inside the array.
    if (!pItems || pUCount <= 0 || pVCount <= 0 || static_cast<int64_t>(pUCount) * pVCount != pCount) return;
    // The exchange is done in place, so the old order is read from a copy. With pUCount 3 and
    // pVCount 2 the items 0 1 2 3 4 5 become 0 3 1 4 2 5.
    std::vector<T> lOld(pItems, pItems + pCount);
    for (int v = 0; v < pVCount; ++v)
        for (int u = 0; u < pUCount; ++u) pItems[u * pVCount + v] = lOld[static_cast<size_t>(v) * pUCount + u];
}

// Elements mapped in another way do not follow the control points and keep their order. For an
// indexed element only the index array is reordered; the values it refers to stay where they are.
template <class T>
void TransposeElement(KVynLayerElementTemplate<T>* pElement, int pUCount, int pVCount) {
    if (!pElement || pElement->mappingMode != KVynLayerElement::kByVertice) return;
    if (pElement->referenceMode == KVynLayerElement::kDirect)
        Transpose(pElement->directArray.GetArray(), pElement->directArray.GetCount(), pUCount, pVCount);
    else
        Transpose(pElement->indexArray.GetArray(), pElement->indexArray.GetCount(), pUCount, pVCount);
}

// The control points and every per-point layer element of a container.
void TransposeContainer(KVynLayerContainer* pContainer, int pUCount, int pVCount) {
    // Serves the surface and its shapes alike, so that point k, its shape positions and its
    // per-point layer data still belong together afterwards.
    if (!pContainer) return;
    Transpose(pContainer->GetControlPoints(), pContainer->GetControlPointsCount(), pUCount, pVCount);
    for (int l = 0; l < pContainer->GetLayerCount(); ++l) {
        KVynLayer* lLayer = pContainer->GetLayer(l);
        if (!lLayer) continue;
        TransposeElement(lLayer->GetNormals(), pUCount, pVCount);
        TransposeElement(lLayer->GetMaterials(), pUCount, pVCount);
        TransposeElement<KVynTexture*>(lLayer->GetTextures(), pUCount, pVCount);
        TransposeElement(lLayer->GetPolygonGroups(), pUCount, pVCount);
        TransposeElement(lLayer->GetUVs(), pUCount, pVCount);
        TransposeElement(lLayer->GetVertexColors(), pUCount, pVCount);
    }
}

// Entry k of a per-point element becomes a copy of entry pIndices[k].
template <class T>
void DuplicateElement(KVynLayerElementTemplate<T>* pElement, int const* pIndices, int pCount, int pOldPoints) {
    // The caller must have checked that every pIndices[k] lies in 0 to pOldPoints - 1, because the
    // copies below do not. An element with some other number of entries is left as it is.
    if (!pElement || pElement->mappingMode != KVynLayerElement::kByVertice) return;
    KArrayTemplate<T>* lArray = nullptr;
    if (pElement->referenceMode == KVynLayerElement::kDirect) {
        lArray = &pElement->directArray;
    } else {
        // An index element is typed by int; only its index array follows.
        KArrayTemplate<int>& lIndexes = pElement->indexArray;
        if (lIndexes.GetCount() != pOldPoints) return;
        // Clear discards the entries, so they are saved first. With pIndices 0 2 2 the old entries
        // a b c become a c c.
        std::vector<int> lOld(lIndexes.GetArray(), lIndexes.GetArray() + pOldPoints);
        lIndexes.Clear();
        lIndexes.SetCount(pCount);
        // The resize is confirmed before writing, so a failed allocation does not lead to writes
        // past the end.
        if (lIndexes.GetCount() != pCount) return;
        for (int k = 0; k < pCount; ++k) lIndexes[k] = lOld[static_cast<size_t>(pIndices[k])];
        return;
    }
    if (lArray->GetCount() != pOldPoints) return;
    std::vector<T> lOld(lArray->GetArray(), lArray->GetArray() + pOldPoints);
    lArray->Clear();
    lArray->SetCount(pCount);
    if (lArray->GetCount() != pCount) return;
    for (int k = 0; k < pCount; ++k) (*lArray)[k] = lOld[static_cast<size_t>(pIndices[k])];
}

// The first normals element, and the count of the array its items come
// from (the index array for the indexed modes).
KVynLayerElementNormal* FirstNormals(KVynLayerContainer* pContainer, int& pCount) {
    // Without normals pCount stays -1, which can equal no vertex count, so a caller comparing
    // counts rejects that case as well.
    KVynLayer* lLayer = pContainer->GetLayer(0, KVynLayerElement::kNormalsElement);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    pCount = -1;
    if (lNormals)
        pCount = lNormals->referenceMode == KVynLayerElement::kDirect ? lNormals->directArray.GetCount()
                                                                       : lNormals->indexArray.GetCount();
    return lNormals;
}

}  // namespace

// ---- Patch to NURBS

KVynNurb* KVynGeometryConverter::CreateNurbFromPatch(KVynPatch* pPatch) {
    // Both directions are checked before anything is created, so an unsupported type leaves no
    // attribute behind in the manager.
    if (!pPatch) return nullptr;
    int const lUType = pPatch->GetPatchUType();
    int const lVType = pPatch->GetPatchVType();
    unsigned int lUOrder = 0, lVOrder = 0;
    int lUClosedType = 0, lVClosedType = 0;
    if (!NurbDirection(lUType, lUOrder, lUClosedType) || !NurbDirection(lVType, lVOrder, lVClosedType)) return nullptr;
    int const lUCount = pPatch->GetUCount();
    int const lVCount = pPatch->GetVCount();
    int const lPointCount = pPatch->GetControlPointsCount();

    KVynNurb* lNurb = mManager.CreateKVynNurb();
    if (!lNurb) return nullptr;
    lNurb->CopyLinks(pPatch);
    lNurb->CopyShapes(pPatch);
    lNurb->CopyLayers(pPatch);
    lNurb->CopyPivot(pPatch);

    // The closed type from NurbDirection applies only where the patch is closed: a closed B-spline
    // direction becomes ePeriodic and a closed linear one eClosed, while an open direction is
    // eOpen whatever its type.
    int const lUNurbType = pPatch->GetUClosed() ? lUClosedType : KVynNurb::eOpen;
    int const lVNurbType = pPatch->GetVClosed() ? lVClosedType : KVynNurb::eOpen;
    lNurb->SetOrder(lUOrder, lVOrder);
    // Counts the surface refuses (negative, or a grid too large) leave no
    // half-built surface behind.
    if (!lNurb->InitControlPoints(lUCount, static_cast<KVynNurb::ENurbType>(lUNurbType), lVCount,
                                  static_cast<KVynNurb::ENurbType>(lVNurbType))) {
        mManager.DestroyKVynNodeAttribute(lNurb);
        return nullptr;
    }
    lNurb->SetStep(pPatch->GetUStep(), pPatch->GetVStep());
    // Knots and points are filled only now because InitControlPoints lays out the knots anew and
    // empties the points; anything written earlier would be lost.
    FillKnots(lNurb->GetUKnotVector(), lNurb->GetUKnotCount(), lUType);
    FillKnots(lNurb->GetVKnotVector(), lNurb->GetVKnotCount(), lVType);

    // The patch's points in the same order, every weight 1; a patch short
    // of points leaves the rest of the grid at the origin.
    KVynVector4* lTarget = lNurb->GetControlPoints();
    KVynVector4 const* lSource = pPatch->GetControlPoints();
    // The smaller of the two counts bounds the copy, so neither array is overrun when the patch's
    // point count differs from its U by V grid.
    int const lCopy = lNurb->GetControlPointsCount() < lPointCount ? lNurb->GetControlPointsCount() : lPointCount;
    for (int i = 0; lTarget && lSource && i < lCopy; ++i) {
        lTarget[i] = lSource[i];
        lTarget[i][3] = 1.0;
    }
    return lNurb;
}

// CreateNurbFromPatch sets the weights of the surface's own points, but the shapes come over from
// the patch with theirs. Weights of zero or less become 1 here, since a rational surface divides
// by the weight; positive ones are kept, so 0.5 stays 0.5 while 0 and -2 become 1.
void KVynGeometryConverter::CheckForZeroWeightInShape(KVynGeometry* pGeometry) {
    if (!pGeometry) return;
    for (int s = 0; s < pGeometry->GetShapeCount(); ++s) {
        KVynShape* lShape = pGeometry->GetShape(s);
        if (!lShape) continue;
        KVynVector4* lPoints = lShape->GetControlPoints();
        for (int i = 0; lPoints && i < lShape->GetControlPointsCount(); ++i)
            if (lPoints[i][3] <= 0.0) lPoints[i][3] = 1.0;
        for (int l = 0; l < lShape->GetLayerCount(); ++l) {
            KVynLayer* lLayer = lShape->GetLayer(l);
            KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
            if (!lNormals) continue;
            // The loop runs over the values themselves, so indexed normals are covered too,
            // without following their index array.
            for (int i = 0; i < lNormals->directArray.GetCount(); ++i)
                if (lNormals->directArray[i][3] <= 0.0) lNormals->directArray[i][3] = 1.0;
        }
    }
}

// The weight pass comes last because it works on the shapes that CreateNurbFromPatch has copied to
// the new surface, leaving the patch's own shapes to their owner.
KVynNurb* KVynGeometryConverter::ConvertPatchToNurb(KVynPatch* pPatch) {
    KVynNurb* lNurb = CreateNurbFromPatch(pPatch);
    if (lNurb) CheckForZeroWeightInShape(lNurb);
    return lNurb;
}

// The node is touched only once the new surface exists, so each false return leaves it as it was.
// ReplaceInPlace destroys the old patch, so lPatch and any pointer the caller holds to it must not
// be used afterwards.
bool KVynGeometryConverter::ConvertPatchToNurbInPlace(KVynNode* pNode) {
    if (!pNode) return false;
    KVynPatch* lPatch = pNode->GetPatch();
    if (!lPatch) return false;
    KVynNurb* lNurb = ConvertPatchToNurb(lPatch);
    if (!lNurb) return false;
    ReplaceInPlace(pNode, lPatch, lNurb);
    return true;
}

// ---- NURBS U/V exchange

KVynNurb* KVynGeometryConverter::FlipNurb(KVynNurb* pNurb, bool pSwapUV, bool pSwapLinks) {
    if (!pNurb) return nullptr;
    KVynNurb* lNurb = mManager.CreateKVynNurb();
    if (!lNurb) return nullptr;
    *lNurb = *pNurb;
    // Link indexes address points: they are renumbered exactly when the
    // points move, so a copy never holds links that name the wrong points.
    (void)pSwapLinks;
    if (!pSwapUV) return lNurb;

    // Counts are taken from the source, which stays unchanged; those of the copy are exchanged
    // further down.
    int const lUCount = pNurb->GetUCount();
    int const lVCount = pNurb->GetVCount();
    // The copy's points, layers and shapes, transposed before the knots and
    // counts are laid out again (which empties the points).
    TransposeContainer(lNurb, lUCount, lVCount);
    for (int s = 0; s < lNurb->GetShapeCount(); ++s) TransposeContainer(lNurb->GetShape(s), lUCount, lVCount);
    // InitControlPoints below empties the copy's points, so the transposed ones are kept here and
    // written back after it.
    std::vector<KVynVector4> lPoints(lNurb->GetControlPoints(),
                                     lNurb->GetControlPoints() + lNurb->GetControlPointsCount());

    // From here on each U property of the copy is taken from the source's V and the reverse:
    // order, count, type, step, knots and multiplicities. Exchanging only some of them would leave
    // knot vectors that do not fit their direction.
    lNurb->SetOrder(pNurb->GetVOrder(), pNurb->GetUOrder());
    lNurb->InitControlPoints(lVCount, static_cast<KVynNurb::ENurbType>(pNurb->GetNurbVType()), lUCount,
                             static_cast<KVynNurb::ENurbType>(pNurb->GetNurbUType()));
    lNurb->SetStep(pNurb->GetVStep(), pNurb->GetUStep());
    // The size is the copy's new U knot count, which follows from the source's V order, count and
    // type and so fits the source's V vector.
    if (lNurb->GetUKnotVector() && pNurb->GetVKnotVector())
        memcpy(lNurb->GetUKnotVector(), pNurb->GetVKnotVector(), sizeof(double) * static_cast<size_t>(lNurb->GetUKnotCount()));
    if (lNurb->GetVKnotVector() && pNurb->GetUKnotVector())
        memcpy(lNurb->GetVKnotVector(), pNurb->GetUKnotVector(), sizeof(double) * static_cast<size_t>(lNurb->GetVKnotCount()));
    // Multiplicities are held one per control point of their direction, hence lVCount entries for
    // the new U and lUCount for the new V.
    if (lNurb->GetUMultiplicityVector() && pNurb->GetVMultiplicityVector() && lVCount > 0)
        memcpy(lNurb->GetUMultiplicityVector(), pNurb->GetVMultiplicityVector(), sizeof(int) * static_cast<size_t>(lVCount));
    if (lNurb->GetVMultiplicityVector() && pNurb->GetUMultiplicityVector() && lUCount > 0)
        memcpy(lNurb->GetVMultiplicityVector(), pNurb->GetUMultiplicityVector(), sizeof(int) * static_cast<size_t>(lUCount));
    size_t const lCopy = std::min(lPoints.size(), static_cast<size_t>(lNurb->GetControlPointsCount()));
    if (lCopy > 0) memcpy(static_cast<void*>(lNurb->GetControlPoints()), lPoints.data(), sizeof(KVynVector4) * lCopy);

    // Old point v * nu + u is new point u * nv + v.
    int const lGridCount = lUCount * lVCount;
    // Requiring positive counts also keeps the division by lUCount below from dividing by zero.
    for (int k = 0; lUCount > 0 && lVCount > 0 && k < lNurb->GetLinkCount(); ++k) {
        KVynLink* lLink = lNurb->GetLink(k);
        int* lIndexes = lLink ? lLink->GetControlPointIndices() : nullptr;
        for (int i = 0; lIndexes && i < lLink->GetControlPointIndicesCount(); ++i) {
            int const p = lIndexes[i];
            // p / lUCount is the old v and p % lUCount the old u. In a grid of 3 by 2, point 4 has
            // v = 1 and u = 1 and becomes 1 + 2 * 1 = 3, the slot where Transpose put it. Indexes
            // outside the grid name no point and are kept.
            if (p >= 0 && p < lGridCount) lIndexes[i] = p / lUCount + lVCount * (p % lUCount);
        }
    }
    return lNurb;
}

// ---- Per-point normals

bool KVynGeometryConverter::DuplicateControlPoints(KArrayTemplate<KVynVector4>& pPoints, KArrayTemplate<int>& pIndices) {
    int const lOldCount = pPoints.GetCount();
    int const lCount = pIndices.GetCount();
    // All indices are checked before the array is cleared, which is what leaves the points intact
    // on this false return.
    for (int k = 0; k < lCount; ++k)
        if (pIndices[k] < 0 || pIndices[k] >= lOldCount) return false;
    // The old points are read from a copy because an index may be repeated or refer backwards:
    // with indices 2 0 2 the points a b c become c a c. An empty index list leaves an empty array
    // and counts as success.
    std::vector<KVynVector4> lOld(pPoints.GetArray(), pPoints.GetArray() + lOldCount);
    pPoints.Clear();
    if (lCount == 0) return true;
    pPoints.SetCount(lCount);
    if (pPoints.GetCount() != lCount) return false;
    for (int k = 0; k < lCount; ++k) pPoints[k] = lOld[static_cast<size_t>(pIndices[k])];
    return true;
}

// Works in two phases: every check on normals, polygon vertices and shapes comes first, and only
// then are points, layers, links and polygons rewritten. A new check belongs in the first phase,
// or a false return could leave the mesh half converted.
bool KVynGeometryConverter::EmulateNormalsByPolygonVertex(KVynMesh* pMesh) {
    if (!pMesh) return false;
    int const lVertexCount = pMesh->GetPolygonVertexCount();
    int const lPointCount = pMesh->GetControlPointsCount();
    int lNormalCount = -1;
    KVynLayerElementNormal* lNormals = FirstNormals(pMesh, lNormalCount);
    if (!lNormals || lNormalCount != lVertexCount) return false;
    int const* lVertices = pMesh->GetPolygonVertices();
    // These values index the point arrays and per-point elements below without further checks, so
    // a single bad one rejects the whole mesh.
    for (int l = 0; l < lVertexCount; ++l)
        if (lVertices[l] < 0 || lVertices[l] >= lPointCount) return false;
    for (int s = 0; s < pMesh->GetShapeCount(); ++s) {
        KVynShape* lShape = pMesh->GetShape(s);
        int lShapeNormals = -1;
        // Shapes are expanded with the mesh's index list, and lPointCount points are read from
        // each of them, so their point count has to match exactly.
        if (!lShape || lShape->GetControlPointsCount() != lPointCount) return false;
        if (!FirstNormals(lShape, lShapeNormals) || lShapeNormals != lVertexCount) return false;
    }

    KArrayTemplate<int> lIndices(4096);
    if (lVertexCount > 0) {
        lIndices.SetCount(lVertexCount);
        if (lIndices.GetCount() != lVertexCount) return false;
        memcpy(lIndices.GetArray(), lVertices, sizeof(int) * static_cast<size_t>(lVertexCount));
    }

    // Points of the mesh and of every shape, one per polygon vertex; the
    // per-point elements of their layers follow the points.
    std::vector<KVynLayerContainer*> lContainers(1, pMesh);
    for (int s = 0; s < pMesh->GetShapeCount(); ++s) lContainers.push_back(pMesh->GetShape(s));
    KArrayTemplate<KVynVector4> lPoints(4096);
    for (KVynLayerContainer* lContainer : lContainers) {
        for (int l = 0; l < lContainer->GetLayerCount(); ++l) {
            KVynLayer* lLayer = lContainer->GetLayer(l);
            if (!lLayer) continue;
            DuplicateElement(lLayer->GetNormals(), lVertices, lVertexCount, lPointCount);
            DuplicateElement(lLayer->GetMaterials(), lVertices, lVertexCount, lPointCount);
            DuplicateElement<KVynTexture*>(lLayer->GetTextures(), lVertices, lVertexCount, lPointCount);
            DuplicateElement(lLayer->GetPolygonGroups(), lVertices, lVertexCount, lPointCount);
            DuplicateElement(lLayer->GetUVs(), lVertices, lVertexCount, lPointCount);
            DuplicateElement(lLayer->GetVertexColors(), lVertices, lVertexCount, lPointCount);
        }
        // After the per-point elements, so the normals being switched are
        // not taken for per-point ones.
        int lCount = -1;
        // Only the mapping mode changes. The array already has one entry per polygon vertex, and
        // entry l now belongs to new point l, which is the copy made for polygon vertex l. The
        // result is not null because the checks above found normals in the mesh and in every
        // shape.
        FirstNormals(lContainer, lCount)->mappingMode = KVynLayerElement::kByVertice;
        lPoints.Clear();
        if (lPointCount > 0) {
            lPoints.SetCount(lPointCount);
            memcpy(static_cast<void*>(lPoints.GetArray()), lContainer->GetControlPoints(), sizeof(KVynVector4) * static_cast<size_t>(lPointCount));
        }
        // Cannot fail on an index here, since lIndices holds the polygon vertices already checked
        // against lPointCount.
        DuplicateControlPoints(lPoints, lIndices);
        lContainer->InitControlPoints(lPoints.GetCount());
        if (lPoints.GetCount() > 0 && lContainer->GetControlPointsCount() == lPoints.GetCount())
            memcpy(static_cast<void*>(lContainer->GetControlPoints()), lPoints.GetArray(), sizeof(KVynVector4) * static_cast<size_t>(lPoints.GetCount()));
    }

    // Links: every old point's weights reach each of its copies.
    KArrayTemplate<KVynLink*> lOldLinks;
    // The old links are collected before ClearLink so that ConvertLinks can still read them; the
    // mesh then receives only the new ones.
    for (int i = 0; i < pMesh->GetLinkCount(); ++i) lOldLinks.Add(pMesh->GetLink(i));
    pMesh->ClearLink();
    KVynWeightedMapping lMapping(lPointCount, lVertexCount);
    // Source is the old point, destination the polygon vertex that becomes the new point, with
    // weight 1. On a cube with 8 points and 24 polygon vertices each old point feeds three new
    // ones.
    for (int l = 0; l < lVertexCount; ++l) lMapping.Add(lIndices[l], l, 1.0);
    KArrayTemplate<KVynLink*> lNewLinks;
    ConvertLinks(lOldLinks, lPointCount, lNewLinks, lVertexCount, &lMapping);
    for (int i = 0; i < lNewLinks.GetCount(); ++i) pMesh->AddLink(lNewLinks[i]);

    // This comes last because the steps above still read the old polygon vertices through
    // lVertices. Quads 0 1 2 3 and 1 4 5 2 become 0 1 2 3 and 4 5 6 7, where new point 4 is a copy
    // of old point 1.
    int* lWritable = pMesh->GetPolygonVertices();
    for (int l = 0; l < lVertexCount; ++l) lWritable[l] = l;
    return true;
}

}  // namespace vynsdk_400
