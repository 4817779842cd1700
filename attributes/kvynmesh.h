// KVynMesh: the polygon mesh geometry. Polygons are runs of control point
// indices in one shared polygon-vertex array; the single-layer operations
// fill layer 0's material, texture and UV elements while polygons are built.
#pragma once

#include <cstdint>

#include "attributes/kvyngeometry.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector2.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

class KVynMesh : public KVynGeometry {
public:
    // One polygon: where its vertices start in the polygon-vertex array, how
    // many there are, and the group given when it was begun.
    struct KPolygonRecord {
        int32_t first;
        int32_t size;
        int32_t group;
    };

    // The mapping codes of the single-layer operations.
    enum EMappingType : int32_t {
        kMeshByControlPoint = 0,
        kMeshByPolygonVertex = 1,
        kMeshByPolygon = 2,
        kMeshAllSame = 3
    };

    explicit KVynMesh(KVynSdkManager& pManager);
    ~KVynMesh() override;

    EAttributeType GetAttributeType() const override { return eMesh; }
    KString GetTypeName() override { return KString("Mesh"); }
    KStringList GetTypeFlags() override { return KStringList(); }

    // Empties polygons, polygon vertices, control points and layers and
    // zeroes the grid fields; links, shapes and pivot stay.
    void Reset();
    // The geometry's content, then polygons, polygon vertices and grid fields.
    KVynMesh& operator=(KVynMesh& pSource);

    // ---- Building polygons
    // Opens a polygon; -1 for no material and for no texture. The indices are
    // kept only once layer 0's element maps by polygon through an index.
    void BeginPolygon(int pMaterial = -1, int pTexture = -1, int pGroup = -1);
    // Adds a vertex to the open polygon; -1 for no UV index. Refused while no
    // polygon has been begun.
    void AddPolygon(int pControlPointIndex, int pUVIndex = -1);
    void EndPolygon() {}
    // Appends pCount polygons of pSize vertices each, as BeginPolygon(
    // material, texture, pGroup) and AddPolygon(point, UV index) for each of
    // their vertices would, but sizes every array once. pControlPoints (and
    // pUVIndices, when given) hold pCount * pSize entries; pMaterials and
    // pTextures, when given, one per polygon. Missing lists read as -1.
    void AddPolygons(int pCount, int pSize, int const* pControlPoints, int const* pUVIndices = nullptr,
                     int const* pMaterials = nullptr, int const* pTextures = nullptr, int pGroup = -1);

    // ---- Reading polygons
    int GetPolygonCount() const { return mPolygons.GetCount(); }
    int GetPolygonVertexCount() const { return mPolygonVertices.GetCount(); }
    int* GetPolygonVertices() const { return mPolygonVertices.GetArray(); }
    // -1 when out of range.
    int GetPolygonSize(int pPolygon) const;
    int GetPolygonGroup(int pPolygon) const;
    // The polygon-vertex position of the polygon's first vertex, or -1.
    int GetPolygonVertexIndex(int pPolygon) const;
    int GetPolygonVertex(int pPolygon, int pVertex) const;
    // Layer 0's normal at the vertex's polygon-vertex position; the output
    // stays as it was when anything is out of range.
    void GetPolygonVertexNormal(int& pPolygon, int& pVertex, KVynVector4& pNormal) const;

    // ---- Single-layer operations on layer 0
    void InitMaterialIndices(EMappingType pType);
    void InitTextureIndices(EMappingType pType);
    void InitTextureUVIndices(EMappingType pType);
    void InitTextureUV(int pCount);
    // Nothing when layer 0 has no UV element.
    void AddTextureUV(KVynVector2 pUV);
    KVynVector2* GetTextureUV() const;
    int GetTextureUVCount() const;
    int* GetMaterialIndices() const;
    int* GetTextureIndices() const;
    // Only for UVs mapped by polygon vertex through IndexToDirect; -1 else.
    int GetTextureUVIndex(int pPolygon, int pVertex) const;
    void SetTextureUVIndex(int pPolygon, int pVertex, int pUVIndex);
    EMappingType GetMaterialMappingType() const;
    EMappingType GetTextureMappingType() const;
    EMappingType GetTextureUVMappingType() const;
    EMappingType GetNormalsMappingType() const;
    void SetNormalsMappingType(EMappingType pType);

    // ---- Grid fields: stored and copied only
    void SetCount(int pU, int pV) {
        mUCount = pU;
        mVCount = pV;
    }
    int GetUCount() const { return mUCount; }
    int GetVCount() const { return mVCount; }
    void SetCountExtent(int pU, int pV) {
        mUCountExtent = pU;
        mVCountExtent = pV;
    }
    int GetUCountExtent() const { return mUCountExtent; }
    int GetVCountExtent() const { return mVCountExtent; }
    void SetStep(int pU, int pV) {
        mUStep = pU;
        mVStep = pV;
    }
    int GetUStep() const { return mUStep; }
    int GetVStep() const { return mVStep; }
    void SetClosed(bool pU, bool pV) {
        mUClosed = pU;
        mVClosed = pV;
    }
    bool GetUClosed() const { return mUClosed; }
    bool GetVClosed() const { return mVClosed; }
    void SetCapped(bool pU, bool pV) {
        mUCapped = pU;
        mVCapped = pV;
    }
    bool GetUCapped() const { return mUCapped; }
    bool GetVCapped() const { return mVCapped; }

    // ---- Normals
    // Smooth per-control-point normals into layer 0 (by control point,
    // direct). Without clockwise a polygon's normal points to the side from
    // which its vertices run counter-clockwise.
    void ComputeVertexNormals(bool pClockwise = false);
    // Whether layer 0's normals agree, at some used control point, with the
    // counter-clockwise normals.
    bool CheckIfVertexNormalsCCW();

    // ---- Hard-edge split and point merge
    // One use of a control point in a split list: the polygon-vertex
    // position, the point that position uses after the split, and layer 0's
    // normal there.
    struct KDuplicateVertex {
        int32_t position;
        int32_t controlPointIndex;
        KVynVector4 normal;
    };
    // What the lists are built for; any other value builds nothing.
    enum ESplitObject : int32_t { kSplitNormals = 0 };
    typedef KArrayTemplate<KArrayTemplate<KDuplicateVertex>*> KSplitList;

    // Appends one owned inner list per control point, each holding the uses
    // of that point in polygon-vertex order; every use after a point's first
    // gets a new point index. False, and nothing appended, for another kind
    // or a polygon vertex naming a missing point.
    bool BuildSplitList(KSplitList& pList, ESplitObject pKind);
    // Gives every use after the first its own control point, so that layer
    // 0's normals go by control point; links gain the copies with the
    // weights of their points, shapes the copies of their own points. The
    // list must come from BuildSplitList on this unchanged mesh, layer 0
    // must hold normals and no shape may have fewer points or normals than
    // the mesh: otherwise false and nothing changed.
    bool SplitPointsForHardEdge(KSplitList& pList);
    // Deletes the inner lists and empties the list.
    static void ClearSplitList(KSplitList& pList);
    // One entry per control point: an earlier point at the same position
    // (within 1e-6 on x, y and z) that it merges into, or its own index.
    // Exhaustive: every pair counts and the latest earlier twin wins.
    // Otherwise the search stops at the first point that has an earlier
    // twin, and later points only merge into points before it. True when
    // some point has an earlier twin; false and the list unchanged for
    // another kind.
    bool BuildMergeList(KArrayTemplate<int>& pList, ESplitObject pKind, bool pExhaustive);
    // Undoes a split with a list built without exhaustive search: layer 0's
    // normals back to polygon-vertex order, points cut before the first
    // merged one, link pairs and shape points beyond them dropped. Refused
    // (false, nothing changed) unless every point is used by at most one
    // polygon vertex, layer 0 holds a normal per point, every point from the
    // first merged one on merges into a point before it and no shape has
    // fewer points or normals than the mesh. A list that merges nothing
    // changes nothing.
    bool MergePointsForPolygonVerteNormals(KArrayTemplate<int>& pList);

private:
    KVynMesh(KVynMesh const&) = delete;

    // Layer 0, created when missing; the other form never creates it.
    KVynLayer* EnsureLayer0();
    KVynLayer* Layer0() const { return GetLayer(0); }
    // Averaged, normalised normals per control point into pNormals and the
    // number of polygon corners that fed each into pUses.
    void AverageNormals(bool pClockwise, KArrayTemplate<KVynVector4>& pNormals, KArrayTemplate<int>& pUses) const;

    int32_t mUCount;
    int32_t mVCount;
    int32_t mUCountExtent;
    int32_t mVCountExtent;
    int32_t mUStep;
    int32_t mVStep;
    bool mUClosed;
    bool mVClosed;
    bool mUCapped;
    bool mVCapped;
    KArrayTemplate<KPolygonRecord> mPolygons;
    KArrayTemplate<int> mPolygonVertices;
};

}  // namespace vynsdk_400
