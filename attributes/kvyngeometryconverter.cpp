/*
 * Turns meshes, patches and NURBS surfaces into triangle meshes, either as a new mesh or in place
 * on a node. A mesh keeps its points and has its polygons and per-polygon layer data rebuilt
 * through index maps. A patch or NURBS surface goes to an evaluator that is set up first and then
 * run by SampleSurface, which fills points and normals, re-evaluates the shapes on the same grid,
 * carries link weights across through the recorded contributions and finally lays triangles over
 * the grid. The in-place path swaps the node's attribute and moves the shape animation curves over
 * by shape name before the old geometry is destroyed.
 */
#include "attributes/kvyngeometryconverter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlayerelement.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynnurbsurfaceevaluator.h"
#include "attributes/kvynpatch.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynsurfaceevaluator.h"
#include "attributes/kvynweightedmapping.h"
#include "curves/kfcurve.h"
#include "kernel/math/klayout.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

// The evaluators read and write control points and normals as runs of four
// doubles.
static_assert(sizeof(KVynVector4) == 4 * sizeof(double), "KVynVector4 must be four packed doubles");
static_assert(std::is_standard_layout<KVynVector4>::value, "KVynVector4 must be standard layout");

namespace {

// A surface sampled finer than this is refused: steps and counts come from
// files, and the grid, its normals, its UVs and its mapping all grow with it.
int64_t const kMaxSurfaceSamples = int64_t(1) << 24;

// The cast views the vectors as one flat run of doubles, vector i starting at double 4 * i. It
// depends on the two layout assertions above, so a change to KVynVector4 has to keep them true.
double* AsDoubles(KVynVector4* pVectors) { return reinterpret_cast<double*>(pVectors); }

// Sets an array's count, every item zero; false (and the array empty) when
// memory is short.
template <class T>
bool SizeArray(KArrayTemplate<T>& pArray, int pCount) {
    pArray.Clear();
    // A count of zero is a success with an empty array; a negative count is a failure with an
    // empty array.
    if (pCount <= 0) return pCount == 0;
    pArray.SetCount(pCount);
    if (pArray.GetCount() != pCount) {
        pArray.Clear();
        return false;
    }
    return true;
}

// pTarget[k] = pSource[pMap[k]], pFill where the source has no such entry.
template <class T>
void Gather(KArrayTemplate<T>& pTarget, KArrayTemplate<T> const& pSource, KArrayTemplate<int> const& pMap,
            T const& pFill) {
    int const lCount = pMap.GetCount();
    // When the target can't be sized it stays empty, and readers then find no entries instead of a
    // half-filled array.
    if (!SizeArray(pTarget, lCount)) return;
    int const lSourceCount = pSource.GetCount();
    T const* lSource = pSource.GetArray();
    int const* lMap = pMap.GetArray();
    T* lTarget = pTarget.GetArray();
    for (int k = 0; k < lCount; ++k) {
        int const s = lMap[k];
        lTarget[k] = s >= 0 && s < lSourceCount ? lSource[s] : pFill;
    }
}

// Rebuilds one element of the triangulated mesh from the source polygons'
// element: per triangle for a by-polygon mapping, per triangle corner for a
// by-polygon-vertex mapping; other mappings are already right.
template <class T>
void RebuildElement(KVynLayerElementTemplate<T>* pTarget, KVynLayerElementTemplate<T> const* pSource,
                    KArrayTemplate<int> const& pPolygonMap, KArrayTemplate<int> const& pVertexMap, T const& pFill) {
    // With a quad and then a triangle as source polygons, the polygon map is {0, 0, 1}, so a
    // by-polygon index array {5, 2} becomes {5, 5, 2}. A missing element on either side leaves the
    // target as it is.
    if (!pTarget || !pSource) return;
    KArrayTemplate<int> const* lMap = nullptr;
    if (pSource->mappingMode == KVynLayerElement::kByPolygon) lMap = &pPolygonMap;
    if (pSource->mappingMode == KVynLayerElement::kByPolygonVertex) lMap = &pVertexMap;
    if (!lMap) return;
    // Direct elements have their values gathered. Otherwise the indexes are gathered and the
    // direct array stays as copied, because the values they point at haven't moved; -1 marks a
    // corner or triangle with no source index.
    if (pSource->referenceMode == KVynLayerElement::kDirect)
        Gather(pTarget->directArray, pSource->directArray, *lMap, pFill);
    else
        Gather(pTarget->indexArray, pSource->indexArray, *lMap, -1);
}

// Tells TriangulateMesh whether a layer needs one of the two maps. The loop walks the element
// types by numeric value, so it depends on the enum keeping the rebuilt types between
// kNormalsElement and kVertexColorsElement.
bool MapsPerPolygon(KVynLayer const* pLayer, KVynLayerElement::EMappingMode pMode) {
    if (!pLayer) return false;
    for (int t = KVynLayerElement::kNormalsElement; t <= KVynLayerElement::kVertexColorsElement; ++t) {
        KVynLayerElement const* lElement =
            pLayer->GetLayerElementOfType(static_cast<KVynLayerElement::ELayerElementType>(t));
        if (lElement && lElement->mappingMode == pMode) return true;
    }
    return false;
}

}  // namespace

// ---- Weights

void KVynGeometryConverter::InitializeWeightInControlPoints(KVynLayerContainer* pContainer) {
    // The fourth component is the weight, which TriangulateNurb reads back as such from a NURBS
    // surface's points. The array pointer is tested in the loop condition, so a container without
    // points is left alone.
    if (!pContainer) return;
    KVynVector4* lPoints = pContainer->GetControlPoints();
    int const lCount = pContainer->GetControlPointsCount();
    for (int i = 0; lPoints && i < lCount; ++i) lPoints[i][3] = 1.0;
}

// Reaches just the first layer that holds normals, and within it just the direct array.
void KVynGeometryConverter::InitializeWeightInNormals(KVynLayerContainer* pContainer) {
    if (!pContainer) return;
    KVynLayer* lLayer = pContainer->GetLayer(0, KVynLayerElement::kNormalsElement);
    KVynLayerElementNormal* lNormals = lLayer ? lLayer->GetNormals() : nullptr;
    if (!lNormals) return;
    KVynVector4* lValues = lNormals->directArray.GetArray();
    int const lCount = lNormals->directArray.GetCount();
    for (int i = 0; lValues && i < lCount; ++i) lValues[i][3] = 1.0;
}

// ---- Meshes

KVynMesh* KVynGeometryConverter::TriangulateMesh(KVynMesh* pMesh) {
    // Returns a new mesh that is not attached to a node, and leaves the source unchanged. The work
    // takes two passes over the polygons: one counts triangles to size the maps, the other emits
    // triangles and fills the maps that RebuildElement then reads.
    if (!pMesh) return nullptr;
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    if (!lMesh) return nullptr;
    // Points, layers, links, shapes and pivot; the polygons are rebuilt
    // below, so the mesh's own assignment (which copies them) is not used.
    static_cast<KVynGeometry&>(*lMesh) = *pMesh;
    // The surface settings are set one by one because the base-class assignment above covers just
    // the KVynGeometry part.
    lMesh->SetCount(pMesh->GetUCount(), pMesh->GetVCount());
    lMesh->SetCountExtent(pMesh->GetUCountExtent(), pMesh->GetVCountExtent());
    lMesh->SetStep(pMesh->GetUStep(), pMesh->GetVStep());
    lMesh->SetClosed(pMesh->GetUClosed(), pMesh->GetVClosed());
    lMesh->SetCapped(pMesh->GetUCapped(), pMesh->GetVCapped());

    int const lPolygonCount = pMesh->GetPolygonCount();
    int const lVertexCount = pMesh->GetPolygonVertexCount();
    int const* lVertices = pMesh->GetPolygonVertices();

    // First pass: the triangle count, so the maps are sized once.
    int64_t lTriangles = 0;
    for (int i = 0; i < lPolygonCount; ++i) {
        int const n = pMesh->GetPolygonSize(i);
        int const a = pMesh->GetPolygonVertexIndex(i);
        // Comparing a with lVertexCount - n avoids the sum a + n, which could overflow on a bad
        // index. With 10 vertices a quad at 7 is skipped, since 7 > 6. The second pass repeats
        // this exact test; if the two differed, the count and the maps would no longer match the
        // triangles.
        if (n < 3 || a < 0 || a > lVertexCount - n) continue;
        // A polygon of n corners splits into n - 2 triangles, so a pentagon counts as 3.
        lTriangles += n - 2;
    }
    // Corner positions up to 3 * lTriangles are held in int, which allows 715,827,882 triangles.
    // Above that the count drops to zero, the second pass doesn't run and the mesh comes out
    // without polygons.
    if (lTriangles * 3 > INT32_MAX) lTriangles = 0;

    bool lNeedPolygonMap = false;
    bool lNeedVertexMap = false;
    // One int per triangle and three per triangle are worth filling just when some layer reads
    // them, so the layers are asked first.
    for (int l = 0; l < pMesh->GetLayerCount(); ++l) {
        lNeedPolygonMap = lNeedPolygonMap || MapsPerPolygon(pMesh->GetLayer(l), KVynLayerElement::kByPolygon);
        lNeedVertexMap = lNeedVertexMap || MapsPerPolygon(pMesh->GetLayer(l), KVynLayerElement::kByPolygonVertex);
    }
    // Source polygon of each triangle and source polygon-vertex position of
    // each triangle corner.
    KArrayTemplate<int> lPolygonMap(4096);
    KArrayTemplate<int> lVertexMap(4096);
    // If a map can't be sized it is left empty and not written to. RebuildElement then gathers
    // through the empty map, so the affected elements end up empty instead of still being indexed
    // by source polygon.
    if (lNeedPolygonMap && !SizeArray(lPolygonMap, static_cast<int>(lTriangles))) lNeedPolygonMap = false;
    if (lNeedVertexMap && !SizeArray(lVertexMap, static_cast<int>(lTriangles * 3))) lNeedVertexMap = false;

    std::vector<int> lLocal;
    int lTriangle = 0;
    for (int i = 0; i < lPolygonCount && lTriangle < lTriangles; ++i) {
        int const n = pMesh->GetPolygonSize(i);
        int const a = pMesh->GetPolygonVertexIndex(i);
        // Fewer than three vertices make no triangle; the next polygon
        // starts at its own record whatever this one held.
        if (n < 3 || a < 0 || a > lVertexCount - n) continue;
        int const lGroup = pMesh->GetPolygonGroup(i);
        int lCount = 3;
        if (n == 3) {
            lLocal.assign({0, 1, 2});
        } else {
            // KTriangulation writes corner numbers local to the polygon, from 0 to n - 1, so room
            // is made for 3 * (n - 2) of them: 6 for a quad, 9 for a pentagon.
            lLocal.resize(static_cast<size_t>(3) * static_cast<size_t>(n - 2));
            lCount = KTriangulation(lLocal.data(), n);
        }
        // The count KTriangulation returned drives the loop, and k + 2 < lCount leaves out an
        // incomplete last triple.
        for (int k = 0; k + 2 < lCount; k += 3) {
            lMesh->BeginPolygon(-1, -1, lGroup);
            for (int c = 0; c < 3; ++c) {
                // Local corners become positions in the source's vertex list: a polygon starting
                // at 4 with local corner 2 gives position 6. The vertex map stores the position,
                // not the control point, because by-polygon-vertex data is ordered by position.
                int const lPosition = a + lLocal[static_cast<size_t>(k + c)];
                lMesh->AddPolygon(lVertices[lPosition], -1);
                if (lNeedVertexMap) lVertexMap[3 * lTriangle + c] = lPosition;
            }
            lMesh->EndPolygon();
            if (lNeedPolygonMap) lPolygonMap[lTriangle] = i;
            // Advances once per emitted triangle, so map entry lTriangle describes the triangle
            // with that number in the new mesh.
            ++lTriangle;
        }
    }

    // Every layer's per-polygon and per-polygon-vertex elements follow the
    // triangles (normals, materials, textures, groups, UVs, colours).
    for (int l = 0; l < pMesh->GetLayerCount() && l < lMesh->GetLayerCount(); ++l) {
        // Layers are paired by index, which works because the target's layers were copied from the
        // source.
        KVynLayer const* lSource = pMesh->GetLayer(l);
        KVynLayer* lTarget = lMesh->GetLayer(l);
        if (!lSource || !lTarget) continue;
        RebuildElement(lTarget->GetNormals(), lSource->GetNormals(), lPolygonMap, lVertexMap, KVynVector4());
        // The null needs a type here so that T is deduced as KVynMaterial*; the texture call below
        // names T instead, and its bare nullptr then converts.
        RebuildElement(lTarget->GetMaterials(), lSource->GetMaterials(), lPolygonMap, lVertexMap,
                       static_cast<KVynMaterial*>(nullptr));
        RebuildElement<KVynTexture*>(lTarget->GetTextures(), lSource->GetTextures(), lPolygonMap, lVertexMap,
                                     nullptr);
        RebuildElement(lTarget->GetPolygonGroups(), lSource->GetPolygonGroups(), lPolygonMap, lVertexMap, -1);
        RebuildElement(lTarget->GetUVs(), lSource->GetUVs(), lPolygonMap, lVertexMap, KVynVector2(0.0, 0.0));
        RebuildElement(lTarget->GetVertexColors(), lSource->GetVertexColors(), lPolygonMap, lVertexMap,
                       KVynColor());
    }
    return lMesh;
}

// ---- Parametric surfaces

KVynMesh* KVynGeometryConverter::CreateMeshFromParametricSurface(KVynGeometry* pGeometry) {
    // The result starts with the layers and pivot but no points, shapes or links, since
    // SampleSurface derives those from the evaluator. A null geometry gives a bare mesh.
    KVynMesh* lMesh = mManager.CreateKVynMesh();
    if (!lMesh || !pGeometry) return lMesh;
    lMesh->CopyLayers(pGeometry);
    lMesh->CopyPivot(pGeometry);
    return lMesh;
}

// Covers a grid of pX by pY points, stored row by row along x, with two triangles per quad and
// fresh UVs. The evaluator is asked just for its closed modes. pTurn reverses the winding of both
// triangles and keeps the same diagonal, from (x + 1, y) to (x, y + 1).
void KVynGeometryConverter::TriangulateContinuousSurface(KVynMesh* pMesh, KVYNSurfaceEvaluator* pEvaluator,
                                                         unsigned int pX, unsigned int pY, bool pTurn) {
    if (!pMesh || !pEvaluator) return;
    bool const lClosedU = pEvaluator->GetEvaluationModeU() == 1;
    bool const lClosedV = pEvaluator->GetEvaluationModeV() == 1;

    // The first layer holding UVs, else a new element on layer 0.
    KVynLayer* lLayer = pMesh->GetLayer(0, KVynLayerElement::kUVsElement);
    if (!lLayer) {
        if (pMesh->GetLayerCount() == 0) pMesh->CreateLayer();
        lLayer = pMesh->GetLayer(0);
        if (!lLayer) return;
        lLayer->SetUVs(new KVynLayerElementUV);
    }
    KVynLayerElementUV* lUVs = lLayer->GetUVs();
    // The UV element is put in its final mode and emptied before the size checks, so a surface
    // refused below is left with an empty element and no stale indexes.
    lUVs->mappingMode = KVynLayerElement::kByPolygonVertex;
    lUVs->referenceMode = KVynLayerElement::kIndexToDirect;
    // The surface's own UVs address its control points, which are gone.
    lUVs->directArray.Clear();
    lUVs->indexArray.Clear();

    // A direction of fewer than two samples has no quads (and an unsigned
    // X - 1 would wrap).
    if (pX < 2 || pY < 2) return;
    // One side is widened first because a 32-bit product could wrap: 65536 by 65536 would come out
    // as 0 and pass the limit.
    if (static_cast<int64_t>(pX) * pY > kMaxSurfaceSamples) return;
    int const X = static_cast<int>(pX);
    int const Y = static_cast<int>(pY);
    // A closed direction has one more quad, joining the last sample back to the first: 4 samples
    // give 4 columns when closed and 3 when open.
    int const lQuadColumns = lClosedU ? X : X - 1;
    int const lQuadRows = lClosedV ? Y : Y - 1;
    int64_t const lQuads = static_cast<int64_t>(lQuadColumns) * lQuadRows;
    // Polygon vertices already on the mesh come first in the index array, so the new indexes start
    // after them and the old ones are set to -1. The array has to cover both to stay aligned with
    // the polygon vertices.
    int const lBase = pMesh->GetPolygonVertexCount();
    if (lQuads * 6 + lBase > INT32_MAX) return;
    if (!SizeArray(lUVs->directArray, static_cast<int>(lQuads * 4))) return;
    if (!SizeArray(lUVs->indexArray, static_cast<int>(lBase + lQuads * 6))) {
        // The direct array was already sized, so it is emptied again; UVs and their indexes are
        // either both present or both empty.
        lUVs->directArray.Clear();
        return;
    }
    for (int k = 0; k < lBase; ++k) lUVs->indexArray[k] = -1;

    // Dividing by the quad count makes the UVs run from 0 to 1 in both cases. With 4 samples the
    // steps are 0, 1/3, 2/3, 1 when open and 0, 0.25, 0.5, 0.75, 1 when closed.
    double const lUSpan = lClosedU ? X : X - 1;
    double const lVSpan = lClosedV ? Y : Y - 1;
    KVynVector2* lUV = lUVs->directArray.GetArray();
    int* lIndex = lUVs->indexArray.GetArray() + lBase;
    int lNextUV = 0;
    // The remainders wrap the far edge of a closed direction onto its first samples: with X = 4,
    // corner (4, 1) is vertex 4, the start of row 1. In an open direction x + 1 stays below X, so
    // nothing wraps.
    auto lVertex = [X, Y](int x, int y) { return (y % Y) * X + (x % X); };
    auto lCorner = [&](int x, int y, int pUV) {
        // Each added polygon vertex takes exactly one index. Adding a vertex without going through
        // lCorner would shift the UVs of the corners after it.
        pMesh->AddPolygon(lVertex(x, y), -1);
        *lIndex++ = pUV;
    };
    for (int y = 0; y < lQuadRows; ++y) {
        for (int x = 0; x < lQuadColumns; ++x) {
            // The quad closing U lists its corners in its own order.
            bool const lClosing = lClosedU && x == X - 1;
            // Just the storage slots differ. Starting at 12, an ordinary quad uses 12, 13, 14, 15
            // for u00, u10, u01, u11, while the closing quad uses 12, 15, 14, 13. The coordinates
            // are written through the same names, so each corner still gets its own UV.
            int const u00 = lNextUV;
            int const u10 = lClosing ? lNextUV + 3 : lNextUV + 1;
            int const u01 = lNextUV + 2;
            int const u11 = lClosing ? lNextUV + 1 : lNextUV + 3;
            lUV[u00] = KVynVector2(x / lUSpan, y / lVSpan);
            lUV[u10] = KVynVector2((x + 1) / lUSpan, y / lVSpan);
            lUV[u01] = KVynVector2(x / lUSpan, (y + 1) / lVSpan);
            lUV[u11] = KVynVector2((x + 1) / lUSpan, (y + 1) / lVSpan);
            // Quads don't share UVs. On a closed surface the same control point can therefore have
            // U = 0 in the first quad and U = 1 in the closing one.
            lNextUV += 4;
            if (!pTurn) {
                pMesh->BeginPolygon(-1, -1, -1);
                lCorner(x, y, u00);
                lCorner(x, y + 1, u01);
                lCorner(x + 1, y, u10);
                pMesh->EndPolygon();
                pMesh->BeginPolygon(-1, -1, -1);
                lCorner(x + 1, y, u10);
                lCorner(x, y + 1, u01);
                lCorner(x + 1, y + 1, u11);
                pMesh->EndPolygon();
            } else {
                pMesh->BeginPolygon(-1, -1, -1);
                lCorner(x, y, u00);
                lCorner(x + 1, y, u10);
                lCorner(x, y + 1, u01);
                pMesh->EndPolygon();
                pMesh->BeginPolygon(-1, -1, -1);
                lCorner(x + 1, y, u10);
                lCorner(x + 1, y + 1, u11);
                lCorner(x, y + 1, u01);
                pMesh->EndPolygon();
            }
        }
    }
}

namespace {

// The sample grid of an evaluator, or false when it is empty or too large.
bool SampleGrid(KVYNSurfaceEvaluator* pEvaluator, int& pX, int& pY) {
    // The counts stay in 64 bits until the limit is checked. Past it, X * Y is at most 16,777,216,
    // so callers can multiply the two as plain int.
    int64_t const lX = pEvaluator->GetCurvePointCountX();
    int64_t const lY = pEvaluator->GetCurvePointCountY();
    if (lX <= 0 || lY <= 0 || lX * lY > kMaxSurfaceSamples) return false;
    pX = static_cast<int>(lX);
    pY = static_cast<int>(lY);
    return true;
}

}  // namespace

// The caller sets the evaluator's modes, steps and source array beforehand and destroys the
// evaluator afterwards. pUCount and pVCount are the source grid's size and are needed just for the
// shapes. False means the mesh was left without points.
bool KVynGeometryConverter::SampleSurface(KVynGeometry* pSource, KVynMesh* pMesh, KVYNSurfaceEvaluator* pEvaluator,
                                          int pUCount, int pVCount) {
    int X = 0, Y = 0;
    if (!SampleGrid(pEvaluator, X, Y)) return false;
    pMesh->InitControlPoints(X * Y);
    pMesh->InitNormals(0);
    // The evaluator writes through raw pointers and has no view of the arrays' sizes here, so the
    // allocation is checked before those pointers are handed over.
    if (pMesh->GetControlPointsCount() != X * Y || !pMesh->GetNormals()) {
        pMesh->InitControlPoints(0);
        return false;
    }
    // The arrays must not be resized between here and EvaluateSurface, or the evaluator would
    // write through old pointers.
    pEvaluator->SetDestinationArray(AsDoubles(pMesh->GetControlPoints()));
    pEvaluator->SetDestinationNormalArray(AsDoubles(pMesh->GetNormals()));
    InitializeWeightInControlPoints(pMesh);
    InitializeWeightInNormals(pMesh);
    // The contributions only serve the links: without links none are
    // recorded (they are the largest part of a conversion).
    bool const lLinks = pSource->GetLinkCount() > 0;
    int const lPointCount = pSource->GetControlPointsCount();
    KVynWeightedMapping lMapping(lLinks ? lPointCount : 0, lLinks ? X * Y : 0);
    if (!pEvaluator->EvaluateSurface(lLinks ? &lMapping : nullptr)) {
        // Nothing sampled: no points rather than a grid of zeros.
        pMesh->InitControlPoints(0);
        pMesh->InitNormals(0);
        return false;
    }
    // The order matters. ConvertShapes points the evaluator at other arrays, so the surface itself
    // has to be evaluated first, and ConvertLinks needs the contributions that evaluation
    // recorded.
    ConvertShapes(pSource, pMesh, pEvaluator, pUCount, pVCount);
    ConvertLinks(pSource, pMesh, &lMapping);
    TriangulateContinuousSurface(pMesh, pEvaluator, static_cast<unsigned int>(X), static_cast<unsigned int>(Y),
                                 false);
    return true;
}

KVynMesh* KVynGeometryConverter::TriangulatePatch(KVynPatch* pPatch) {
    bool lSampled = false;
    // The flag is dropped here, so a caller sees a failed sampling just as a mesh without points.
    return TriangulatePatch(pPatch, lSampled);
}

KVynMesh* KVynGeometryConverter::TriangulatePatch(KVynPatch* pPatch, bool& pSampled) {
    // There are three outcomes: null without a patch or a new mesh, a mesh with pSampled false
    // when the surface couldn't be sampled, and a sampled mesh with pSampled true.
    pSampled = false;
    if (!pPatch) return nullptr;
    KVynMesh* lMesh = CreateMeshFromParametricSurface(pPatch);
    if (!lMesh) return nullptr;
    int const lUCount = pPatch->GetUCount();
    int const lVCount = pPatch->GetVCount();
    int const lPointCount = pPatch->GetControlPointsCount();
    // The grid must be there in full before anything reads it.
    if (lUCount <= 0 || lVCount <= 0 || static_cast<int64_t>(lUCount) * lVCount > lPointCount) return lMesh;

    KVYNSurfaceEvaluator* lEvaluator = VYNCreateGeneralUniformSurface(pPatch->GetPatchUType(), pPatch->GetPatchVType());
    if (!lEvaluator) return lMesh;
    // Mode 1 marks a closed direction, which TriangulateContinuousSurface later reads back to
    // decide whether to add the closing quads.
    lEvaluator->SetEvaluationModeU(pPatch->GetUClosed() ? 1 : 0);
    lEvaluator->SetEvaluationModeV(pPatch->GetVClosed() ? 1 : 0);
    lEvaluator->SetEvaluationStepU(static_cast<unsigned int>(pPatch->GetUStep()));
    lEvaluator->SetEvaluationStepV(static_cast<unsigned int>(pPatch->GetVStep()));
    lEvaluator->SetSourceArray(AsDoubles(pPatch->GetControlPoints()), static_cast<unsigned int>(lUCount),
                               static_cast<unsigned int>(lVCount));
    pSampled = SampleSurface(pPatch, lMesh, lEvaluator, lUCount, lVCount);
    // There is no return between creating the evaluator and this call, so it is released whether
    // or not sampling worked. An early return added in between would leak it.
    lEvaluator->Destroy(0);
    return lMesh;
}

KVynMesh* KVynGeometryConverter::TriangulateNurb(KVynNurb* pNurb) {
    bool lSampled = false;
    return TriangulateNurb(pNurb, lSampled);
}

KVynMesh* KVynGeometryConverter::TriangulateNurb(KVynNurb* pNurb, bool& pSampled) {
    pSampled = false;
    if (!pNurb) return nullptr;
    KVynMesh* lMesh = CreateMeshFromParametricSurface(pNurb);
    if (!lMesh) return nullptr;
    int const lUCount = pNurb->GetUCount();
    int const lVCount = pNurb->GetVCount();
    int const lPointCount = pNurb->GetControlPointsCount();
    // The product is compared in 64 bits. Once it is known not to exceed the point count it also
    // fits an int, which lGridCount below depends on.
    if (lUCount <= 0 || lVCount <= 0 || static_cast<int64_t>(lUCount) * lVCount > lPointCount) return lMesh;
    if (!pNurb->GetUKnotVector() || !pNurb->GetVKnotVector()) return lMesh;

    KVYNNURBSurfaceEvaluator* lEvaluator = KVYNNURBSurfaceEvaluatorCreate(pNurb->GetUOrder(), pNurb->GetVOrder());
    if (!lEvaluator) return lMesh;
    // The knot count follows the open rule for every type above 1, so the
    // evaluator must read the knots as open for those types too.
    auto lMode = [](int pType) { return static_cast<unsigned int>(pType) > 1 ? 0 : 1; };
    // Types 0 and 1 give mode 1, and higher types give 0. The cast to unsigned turns a negative
    // type into a large number, so it reads as open too.
    lEvaluator->SetEvaluationModeU(lMode(pNurb->GetNurbUType()));
    lEvaluator->SetEvaluationModeV(lMode(pNurb->GetNurbVType()));
    lEvaluator->SetEvaluationStepU(static_cast<unsigned int>(pNurb->GetUStep()));
    lEvaluator->SetEvaluationStepV(static_cast<unsigned int>(pNurb->GetVStep()));
    lEvaluator->SetSourceArray(AsDoubles(pNurb->GetControlPoints()), static_cast<unsigned int>(lUCount),
                               static_cast<unsigned int>(lVCount));
    // With their lengths, so the evaluator can refuse knots too short for
    // the direction.
    lEvaluator->SetAuxSourceArray(1, pNurb->GetUKnotVector(), static_cast<unsigned int>(pNurb->GetUKnotCount()));
    lEvaluator->SetAuxSourceArray(2, pNurb->GetVKnotVector(), static_cast<unsigned int>(pNurb->GetVKnotCount()));
    // The evaluator takes the weights as a separate run, so they are copied out of the fourth
    // components. Both buffers are handed over as bare pointers and must live until the evaluator
    // is done with them. ConvertShapes replaces just the source points, so the shapes are
    // evaluated with these same weights.
    int const lGridCount = lUCount * lVCount;
    std::vector<double> lWeights(static_cast<size_t>(lGridCount));
    std::vector<double> lHomogeneous(static_cast<size_t>(lGridCount) * 3);
    KVynVector4 const* lPoints = pNurb->GetControlPoints();
    for (int i = 0; i < lGridCount; ++i) lWeights[static_cast<size_t>(i)] = lPoints[i][3];
    lEvaluator->SetAuxSourceArray(0, lWeights.data());
    lEvaluator->SetAuxSourceArray(5, lHomogeneous.data());

    pSampled = SampleSurface(pNurb, lMesh, lEvaluator, lUCount, lVCount);
    lEvaluator->Destroy(0);
    return lMesh;
}

// Evaluates each source shape with the surface's own settings, so that shape point i matches mesh
// point i. Afterwards the evaluator still points at the last shape's arrays, so it needs new ones
// before it is run again.
void KVynGeometryConverter::ConvertShapes(KVynGeometry* pFrom, KVynGeometry* pTo, KVYNSurfaceEvaluator* pEvaluator,
                                          int pUCount, int pVCount) {
    if (!pFrom || !pTo || !pEvaluator || pUCount <= 0 || pVCount <= 0) return;
    int X = 0, Y = 0;
    if (!SampleGrid(pEvaluator, X, Y)) return;
    int const lGridCount = pUCount * pVCount;
    std::vector<KVynVector4> lPadded;
    for (int i = 0; i < pFrom->GetShapeCount(); ++i) {
        KVynShape* lSource = pFrom->GetShape(i);
        if (!lSource) continue;
        KVynVector4* lSourcePoints = lSource->GetControlPoints();
        // A shape short of points reads the surface's own for the rest, so
        // the evaluator never runs past its array.
        if (lSource->GetControlPointsCount() < lGridCount) {
            // This needs pFrom to hold at least lGridCount points, which the patch and NURBS
            // callers check first. For a grid of 16 and a shape of 12 points, entries 0 to 11 come
            // from the shape and 12 to 15 from the surface.
            lPadded.assign(pFrom->GetControlPoints(), pFrom->GetControlPoints() + lGridCount);
            for (int p = 0; p < lSource->GetControlPointsCount(); ++p) lPadded[static_cast<size_t>(p)] = lSourcePoints[p];
            lSourcePoints = lPadded.data();
        }
        pEvaluator->SetSourceArray(AsDoubles(lSourcePoints), static_cast<unsigned int>(pUCount),
                                   static_cast<unsigned int>(pVCount));
        KVynShape* lShape = mManager.CreateKVynShape();
        if (!lShape) continue;
        *lShape = *lSource;
        // The assignment brought over the source's arrays, so they are resized to the sample grid
        // before the evaluator gets their addresses.
        lShape->InitControlPoints(X * Y);
        lShape->InitNormals(0);
        if (lShape->GetControlPointsCount() != X * Y || !lShape->GetNormals()) {
            mManager.DestroyKVynShape(lShape);
            continue;
        }
        pEvaluator->SetDestinationArray(AsDoubles(lShape->GetControlPoints()));
        pEvaluator->SetDestinationNormalArray(AsDoubles(lShape->GetNormals()));
        InitializeWeightInControlPoints(lShape);
        InitializeWeightInNormals(lShape);
        // AddShape is reached just when evaluation succeeded, and a negative result means the
        // shape wasn't taken; either way it still belongs to this method and is destroyed. A
        // dropped shape shifts the indexes of later ones, which is why ReplaceInPlace matches
        // shapes by name.
        if (!pEvaluator->EvaluateSurface(nullptr) || pTo->AddShape(lShape, pFrom->GetShapeName(i)) < 0)
            mManager.DestroyKVynShape(lShape);
    }
}

// ---- Links

// Sums by destination, with the destinations reached so far: a link costs
// what it reaches, and the sums are cleared by those alone, so many links
// over a large grid never sweep the whole grid each.
struct KVynGeometryConverter::LinkScratch {
    // Between calls to ConvertLink, sums and reached are zero throughout; each call clears the
    // entries it used, which lets the next link start without a sweep.
    std::vector<double> sums;
    // Kept apart from the sums because a reached destination may still have a sum of 0, and
    // testing the sum would then list it twice in touched.
    std::vector<uint8_t> reached;
    std::vector<int> touched;
};


// Replaces the target's links with converted ones. pFrom and pTo have to be different geometries,
// because the target's links are destroyed before the source's are read.
void KVynGeometryConverter::ConvertLinks(KVynGeometry* pFrom, KVynGeometry* pTo, KVynWeightedMapping* pMapping) {
    if (!pFrom || !pTo || !pMapping) return;
    KArrayTemplate<KVynLink*> lOld;
    for (int i = 0; i < pFrom->GetLinkCount(); ++i) lOld.Add(pFrom->GetLink(i));
    for (int i = 0; i < pTo->GetLinkCount(); ++i) mManager.DestroyKVynLink(pTo->GetLink(i));
    pTo->ClearLink();
    KArrayTemplate<KVynLink*> lNew;
    ConvertLinks(lOld, pFrom->GetControlPointsCount(), lNew, pTo->GetControlPointsCount(), pMapping);
    for (int i = 0; i < lNew.GetCount(); ++i) pTo->AddLink(lNew[i]);
}

void KVynGeometryConverter::ConvertLinks(KArrayTemplate<KVynLink*>& pOldLinks, int pOldPointCount,
                                         KArrayTemplate<KVynLink*>& pNewLinks, int pNewPointCount,
                                         KVynWeightedMapping* pMapping) {
    // The first link's mode is applied to the whole set, so a null first link means nothing is
    // converted.
    if (pOldLinks.GetCount() == 0 || !pMapping || !pOldLinks[0]) return;
    KVynLink::ELinkMode const lMode = pOldLinks[0]->GetLinkMode();
    // Scales the contributions in place so that those reaching one new point sum to 1. The
    // caller's mapping is changed by this.
    pMapping->Normalize(KVynWeightedMapping::kDestinationSet, true);

    // Sources are links, numbered by their place in pOldLinks, and destinations are old control
    // points. A negative point count becomes an empty set.
    KVynWeightedMapping lLinkToSource(pOldLinks.GetCount(), pOldPointCount > 0 ? pOldPointCount : 0);
    BuildLinkToSourceMapping(pOldLinks, &lLinkToSource);
    // Normalize links share out each point among themselves: weights of one
    // point over all links sum to 1 before they are redistributed.
    if (lMode == KVynLink::kLinkNormalize) lLinkToSource.Normalize(KVynWeightedMapping::kDestinationSet, true);
    CheckLinkToSourceMapping(&lLinkToSource);

    LinkScratch lScratch;
    for (int i = 0; i < pOldLinks.GetCount(); ++i) {
        KVynLink* lOld = pOldLinks[i];
        if (!lOld) continue;
        KVynLink* lNew = mManager.CreateKVynLink();
        if (!lNew) continue;
        lNew->SetLink(lOld->GetLink());
        lNew->SetAssociateModel(lOld->GetAssociateModel());
        lNew->SetUserData(lOld->GetUserDataID(), lOld->GetUserData());
        // Normalized weights are already shared out before redistribution, so the new links carry
        // finished weights and are marked kLinkTotal1 instead of being normalized again. For
        // example, shares of 0.75 and 0.25 at a point pass on as parts of the same total of 1.
        lNew->SetLinkMode(lMode == KVynLink::kLinkNormalize ? KVynLink::kLinkTotal1 : lMode);
        KVynVector4 v;
        lNew->SetTransformT(lOld->GetTransformT(v));
        lNew->SetTransformR(lOld->GetTransformR(v));
        lNew->SetTransformS(lOld->GetTransformS(v));
        lNew->SetTransformLinkT(lOld->GetTransformLinkT(v));
        lNew->SetTransformLinkR(lOld->GetTransformLinkR(v));
        lNew->SetTransformLinkS(lOld->GetTransformLinkS(v));
        lNew->SetTransformAssociateModelT(lOld->GetTransformAssociateModelT(v));
        lNew->SetTransformAssociateModelR(lOld->GetTransformAssociateModelR(v));
        lNew->SetTransformAssociateModelS(lOld->GetTransformAssociateModelS(v));
        // The parent transform travels too, and stays unset when it was.
        if (lOld->IsTransformParentSet()) {
            lNew->SetTransformParentT(lOld->GetTransformParentT(v));
            lNew->SetTransformParentR(lOld->GetTransformParentR(v));
            lNew->SetTransformParentS(lOld->GetTransformParentS(v));
        }
        // i has to be the position in pOldLinks, counting null entries, since
        // BuildLinkToSourceMapping numbered the links the same way.
        ConvertLink(i, &lLinkToSource, pMapping, lNew, lScratch);
        pNewLinks.Add(lNew);
    }
    (void)pNewPointCount;
}

void KVynGeometryConverter::BuildLinkToSourceMapping(KArrayTemplate<KVynLink*>& pLinks, KVynWeightedMapping* pMapping) {
    if (!pMapping) return;
    // The sizes come from the mapping, not from the list, so a relation is never added outside
    // what the mapping was created for.
    int const lLinkCount = pMapping->GetElementCount(KVynWeightedMapping::kSourceSet);
    int const lPointCount = pMapping->GetElementCount(KVynWeightedMapping::kDestinationSet);
    for (int i = 0; i < pLinks.GetCount() && i < lLinkCount; ++i) {
        KVynLink* lLink = pLinks[i];
        if (!lLink) continue;
        double const* lWeights = lLink->GetControlPointWeights();
        for (int k = 0; k < lLink->GetControlPointIndicesCount(); ++k) {
            // Indexes from files may name no point.
            int const p = lLink->GetControlPointIndex(k, lPointCount);
            if (p >= 0) pMapping->Add(i, p, lWeights[k]);
        }
    }
}

void KVynGeometryConverter::CheckLinkToSourceMapping(KVynWeightedMapping* pMapping) { (void)pMapping; }

void KVynGeometryConverter::ConvertLink(int pLinkIndex, KVynWeightedMapping* pLinkToSource,
                                        KVynWeightedMapping* pSourceToDestination, KVynLink* pNewLink) {
    // For a single conversion: the scratch is built and dropped here. When converting many links,
    // pass one scratch to the other overload to avoid allocating per link.
    LinkScratch lScratch;
    ConvertLink(pLinkIndex, pLinkToSource, pSourceToDestination, pNewLink, lScratch);
}

// Multiplies two sparse relations: from the link to its old points, then from each old point to
// the new points it contributed to, summing by new point.
void KVynGeometryConverter::ConvertLink(int pLinkIndex, KVynWeightedMapping* pLinkToSource,
                                        KVynWeightedMapping* pSourceToDestination, KVynLink* pNewLink,
                                        LinkScratch& pScratch) {
    if (!pLinkToSource || !pSourceToDestination || !pNewLink) return;
    if (pLinkIndex < 0 || pLinkIndex >= pLinkToSource->GetElementCount(KVynWeightedMapping::kSourceSet)) return;
    int const lSourceCount = pSourceToDestination->GetElementCount(KVynWeightedMapping::kSourceSet);
    int const lDestinationCount = pSourceToDestination->GetElementCount(KVynWeightedMapping::kDestinationSet);
    // The arrays are allocated on first use and again just when the number of destinations
    // changes; otherwise they come back zeroed from the previous call.
    if (pScratch.sums.size() != static_cast<size_t>(lDestinationCount)) {
        pScratch.sums.assign(static_cast<size_t>(lDestinationCount), 0.0);
        pScratch.reached.assign(static_cast<size_t>(lDestinationCount), 0);
    }
    std::vector<int>& lTouched = pScratch.touched;
    lTouched.clear();
    int const lRelations = pLinkToSource->GetRelationCount(KVynWeightedMapping::kSourceSet, pLinkIndex);
    for (int r = 0; r < lRelations; ++r) {
        KVynWeightedMapping::KRelationRecord const lToSource =
            pLinkToSource->GetRelationRecord(KVynWeightedMapping::kSourceSet, pLinkIndex, r);
        int const p = lToSource.index;
        // The two mappings are sized separately, so an old point known to the link may lie outside
        // the contribution mapping.
        if (p < 0 || p >= lSourceCount) continue;
        int const lCount = pSourceToDestination->GetRelationCount(KVynWeightedMapping::kSourceSet, p);
        for (int m = 0; m < lCount; ++m) {
            KVynWeightedMapping::KRelationRecord const lToDestination =
                pSourceToDestination->GetRelationRecord(KVynWeightedMapping::kSourceSet, p, m);
            int const d = lToDestination.index;
            if (d < 0 || d >= lDestinationCount) continue;
            if (!pScratch.reached[static_cast<size_t>(d)]) {
                pScratch.reached[static_cast<size_t>(d)] = 1;
                lTouched.push_back(d);
            }
            // With link weights 1.0 and 0.4 on two old points that contribute 0.25 and 0.75 to a
            // new point, the new weight is 0.25 + 0.3 = 0.55. The absolute value makes negative
            // products add to the sum instead of cancelling others.
            pScratch.sums[static_cast<size_t>(d)] += std::fabs(lToSource.weight * lToDestination.weight);
        }
    }
    // Destinations were collected in the order they were reached; sorting gives the new link
    // ascending point indexes.
    std::sort(lTouched.begin(), lTouched.end());
    for (int d : lTouched) {
        double const lSum = pScratch.sums[static_cast<size_t>(d)];
        if (lSum != 0.0) pNewLink->AddControlPointIndex(d, lSum);
        // Cleared even when the sum was 0 and no index was added, otherwise the next link would
        // start with leftovers.
        pScratch.sums[static_cast<size_t>(d)] = 0.0;
        pScratch.reached[static_cast<size_t>(d)] = 0;
    }
}

// ---- In place

void KVynGeometryConverter::ReplaceInPlace(KVynNode* pNode, KVynGeometry* pOld, KVynGeometry* pNew) {
    // Every take's shape curves, "Default" included: its curves hold the
    // blend weights the scene shows when no take is playing.
    int const lTakes = pNode->GetTakeNodeCount();
    int const lShapes = pOld->GetShapeCount();
    // One slot per take and shape, take first: with 3 shapes, take 2 and shape 1 use slot 7. A
    // null slot means there was no curve to save.
    std::vector<KFCurve*> lSaved(static_cast<size_t>(lTakes) * static_cast<size_t>(lShapes), nullptr);
    std::vector<std::string> lNames(static_cast<size_t>(lShapes));
    for (int s = 0; s < lShapes; ++s) {
        char const* lName = pOld->GetShapeName(s);
        lNames[static_cast<size_t>(s)] = lName ? lName : "";
    }
    for (int t = 0; t < lTakes; ++t) {
        KVynTakeNode* lTake = pNode->GetTakeNode(t);
        for (int s = 0; s < lShapes; ++s) {
            KFCurve* lCurve = lTake ? pOld->GetShapeChannel(lTake, s) : nullptr;
            // The curves are copied while pOld is still the node's attribute. The copies belong to
            // this method until the end.
            if (lCurve) lSaved[static_cast<size_t>(t) * lShapes + s] = lCurve->Copy();
        }
    }

    // From here on the node holds pNew, so its shape channels can be looked up under the node's
    // takes below.
    pNode->SetNodeAttribute(pNew);

    // The new shapes carry the old ones' names; a shape that did not make
    // it across has no channel to fill.
    std::unordered_map<std::string, int> lNewIndex;
    for (int s = 0; s < pNew->GetShapeCount(); ++s) {
        char const* lName = pNew->GetShapeName(s);
        // emplace keeps the first entry, so when new shapes share a name the lowest index is used.
        if (lName) lNewIndex.emplace(lName, s);
    }
    for (int t = 0; t < lTakes; ++t) {
        KVynTakeNode* lTake = pNode->GetTakeNode(t);
        for (int s = 0; s < lShapes; ++s) {
            KFCurve* lCopy = lSaved[static_cast<size_t>(t) * lShapes + s];
            auto lAt = lNewIndex.find(lNames[static_cast<size_t>(s)]);
            if (!lCopy || !lTake || lAt == lNewIndex.end()) continue;
            if (KFCurve* lCurve = pNew->GetShapeChannel(lTake, lAt->second)) lCurve->CopyFrom(*lCopy, true);
        }
    }

    // The old geometry goes last, once its curves and names have been carried over. Deleting the
    // copies afterwards passes over empty slots, as deleting null does nothing.
    mManager.DestroyKVynNodeAttribute(pOld);
    for (size_t k = lSaved.size(); k-- > 0;) delete lSaved[k];
}

// Tries mesh, then patch, then NURBS. On false the node still has its original attribute; on true
// that attribute has been destroyed, so pointers to it held elsewhere are no longer valid.
bool KVynGeometryConverter::TriangulateInPlace(KVynNode* pNode) {
    if (!pNode) return false;
    KVynGeometry* lOld = nullptr;
    KVynMesh* lNew = nullptr;
    // Starts true because TriangulateMesh has no such flag; just the surface branches can turn it
    // false.
    bool lSampled = true;
    if (KVynMesh* lMesh = pNode->GetMesh()) {
        lOld = lMesh;
        lNew = TriangulateMesh(lMesh);
    } else if (KVynPatch* lPatch = pNode->GetPatch()) {
        lOld = lPatch;
        lNew = TriangulatePatch(lPatch, lSampled);
    } else if (KVynNurb* lNurb = pNode->GetNurb()) {
        lOld = lNurb;
        lNew = TriangulateNurb(lNurb, lSampled);
    }
    // A surface that could not be sampled stays: its empty stand-in would
    // lose it without a word.
    if (lNew && !lSampled) {
        // The new mesh was never attached to the node, so it can be destroyed here without
        // touching the old attribute.
        mManager.DestroyKVynNodeAttribute(lNew);
        lNew = nullptr;
    }
    if (!lOld || !lNew) return false;
    ReplaceInPlace(pNode, lOld, lNew);
    return true;
}

}  // namespace vynsdk_400
