// KVynGeometryConverter: turns meshes, patches and NURBS surfaces into
// triangle meshes, patches into NURBS surfaces, NURBS surfaces into copies
// with U and V exchanged, and meshes with per-polygon-vertex normals into
// meshes with one normal per control point. Blend shapes and skin links
// follow the new control points. Created and destroyed by the manager,
// which owns everything the converter returns.
#pragma once

#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

class KVynSdkManager;
class KVynGeometry;
class KVynLayerContainer;
class KVynLink;
class KVynMesh;
class KVynNode;
class KVynNodeAttribute;
class KVynNurb;
class KVynPatch;
class KVynWeightedMapping;
class KVYNSurfaceEvaluator;

class KVynGeometryConverter {
public:
    explicit KVynGeometryConverter(KVynSdkManager& pManager) : mManager(pManager) {}
    virtual ~KVynGeometryConverter() {}

    KVynSdkManager& GetSdkManager() const { return mManager; }

    // ---- Triangulation (kvyngeometryconverter.cpp)
    // A new mesh of triangles; the source is not changed. Null for a null
    // source. Every layer element that maps by polygon or by polygon vertex
    // follows the triangles; polygons of fewer than three vertices are left
    // out.
    KVynMesh* TriangulateMesh(KVynMesh* pMesh);
    // A new triangle mesh sampled from the surface, with its shapes
    // re-evaluated and its links carried over. Null for a null source; a
    // surface that cannot be sampled gives a mesh without points.
    KVynMesh* TriangulatePatch(KVynPatch* pPatch);
    KVynMesh* TriangulateNurb(KVynNurb* pNurb);
    // Replaces the node's mesh, patch or NURBS surface by its triangulation,
    // keeping the shape animation of every take; false, and the node
    // unchanged, when there is nothing to convert or the surface cannot be
    // sampled (an empty mesh never takes a surface's place).
    bool TriangulateInPlace(KVynNode* pNode);

    // ---- Conversions (kvyngeometryconverterconversions.cpp)
    // Null, creating nothing, when a patch direction is BezierQuadric,
    // Cardinal or unknown.
    KVynNurb* ConvertPatchToNurb(KVynPatch* pPatch);
    bool ConvertPatchToNurbInPlace(KVynNode* pNode);
    // A new copy; with pSwapUV the directions are exchanged and the points,
    // the shapes' points, the per-point layer elements and the link indices
    // transposed together. Links are renumbered only with the points they
    // address, so pSwapLinks alone changes nothing.
    KVynNurb* FlipNurb(KVynNurb* pNurb, bool pSwapUV, bool pSwapLinks);
    // One control point per polygon vertex, normals mapped by control point.
    // False, and the mesh unchanged, when its normals (or a shape's) are not
    // one per polygon vertex.
    bool EmulateNormalsByPolygonVertex(KVynMesh* pMesh);

protected:
    void InitializeWeightInControlPoints(KVynLayerContainer* pContainer);
    void InitializeWeightInNormals(KVynLayerContainer* pContainer);
    // Two triangles per grid quad, with four UVs of their own per quad in
    // the first layer holding UVs. Closed directions wrap; a direction of
    // fewer than two points gives no quads.
    // Samples a patch or NURBS surface set up in pEvaluator into pMesh, with
    // its shapes and links; false, and no points, when nothing could be
    // sampled.
    bool SampleSurface(KVynGeometry* pSource, KVynMesh* pMesh, KVYNSurfaceEvaluator* pEvaluator, int pUCount,
                       int pVCount);
    void TriangulateContinuousSurface(KVynMesh* pMesh, KVYNSurfaceEvaluator* pEvaluator, unsigned int pX,
                                      unsigned int pY, bool pTurn);
    KVynMesh* CreateMeshFromParametricSurface(KVynGeometry* pGeometry);
    void ConvertShapes(KVynGeometry* pFrom, KVynGeometry* pTo, KVYNSurfaceEvaluator* pEvaluator, int pUCount,
                       int pVCount);
    void ConvertLinks(KVynGeometry* pFrom, KVynGeometry* pTo, KVynWeightedMapping* pMapping);
    void ConvertLinks(KArrayTemplate<KVynLink*>& pOldLinks, int pOldPointCount, KArrayTemplate<KVynLink*>& pNewLinks,
                      int pNewPointCount, KVynWeightedMapping* pMapping);
    void BuildLinkToSourceMapping(KArrayTemplate<KVynLink*>& pLinks, KVynWeightedMapping* pMapping);
    void CheckLinkToSourceMapping(KVynWeightedMapping* pMapping);
    void ConvertLink(int pLinkIndex, KVynWeightedMapping* pLinkToSource, KVynWeightedMapping* pSourceToDestination,
                     KVynLink* pNewLink);

    KVynNurb* CreateNurbFromPatch(KVynPatch* pPatch);
    void CheckForZeroWeightInShape(KVynGeometry* pGeometry);
    // Entry k becomes a copy of the old entry pIndices[k]; false, and the
    // array unchanged, when an index names no entry.
    bool DuplicateControlPoints(KArrayTemplate<KVynVector4>& pPoints, KArrayTemplate<int>& pIndices);

    // The node's geometry replaced by pNew, the shape curves of every take
    // carried over and the old attribute destroyed.
    void ReplaceInPlace(KVynNode* pNode, KVynGeometry* pOld, KVynGeometry* pNew);

private:
    // The triangulations, saying whether the surface was sampled.
    KVynMesh* TriangulatePatch(KVynPatch* pPatch, bool& pSampled);
    KVynMesh* TriangulateNurb(KVynNurb* pNurb, bool& pSampled);

    // Per-destination sums shared by the links of one conversion.
    struct LinkScratch;
    void ConvertLink(int pLinkIndex, KVynWeightedMapping* pLinkToSource, KVynWeightedMapping* pSourceToDestination,
                     KVynLink* pNewLink, LinkScratch& pScratch);

    KVynGeometryConverter(KVynGeometryConverter const&) = delete;
    KVynGeometryConverter& operator=(KVynGeometryConverter const&) = delete;

    KVynSdkManager& mManager;
};

}  // namespace vynsdk_400
