// Geometry kept beside mesh and surface shapes (Scene::geometry, by node id).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vesk/mdagpath.h"
#include "vesk/mfn.h"

namespace vesk {
namespace detail {

struct UvSet {
    std::string name;
    std::vector<float> u, v;
    std::vector<int32_t> ids;  // per face vertex; -1: none
};

struct MeshData {
    std::vector<std::array<double, 4>> points;
    std::vector<int32_t> counts;   // vertices per polygon
    std::vector<int64_t> offsets;  // first face vertex of each polygon
    std::vector<int32_t> connects; // vertex of each face vertex
    // Normal table and the normal of each face vertex. Without explicit
    // normals, one face normal per polygon.
    std::vector<std::array<double, 3>> normals;
    std::vector<int32_t> normalIds;
    std::vector<UvSet> uvSets;  // the first is "map1"
    std::vector<std::array<float, 4>> colours;
    std::vector<int32_t> colourIds;  // per face vertex; -1: none
    // Shading group node of each polygon (0: none), one list per instance.
    std::vector<std::vector<uint32_t>> faceGroups;
    // Face vertices around each vertex (vertexFirst[v] .. vertexFirst[v + 1]
    // into vertexFaceVertices), built on first use; the topology is fixed
    // once the mesh is made.
    std::shared_ptr<std::vector<int64_t>> vertexFirst, vertexFaceVertices;
};

// Builds the mesh's vertex adjacency when it is not there yet.
void BuildVertexAdjacency(MeshData& pMesh);

struct SurfaceData {
    int32_t degreeU = 3, degreeV = 3;
    int32_t formU = 1, formV = 1;  // MFnNurbsSurface::Form
    std::vector<double> knotsU, knotsV;
    int32_t cvsU = 0, cvsV = 0;
    std::vector<std::array<double, 4>> cvs;  // u major: (u, v) at u * cvsV + v
};

struct GeometryData {
    MeshData* mesh() { return kind == kMesh ? &meshData : nullptr; }
    SurfaceData* surface() { return kind == kSurface ? &surfaceData : nullptr; }
    enum Kind : uint8_t { kMesh, kSurface } kind = kMesh;
    MeshData meshData;
    SurfaceData surfaceData;
};

MeshData* MeshOf(uint32_t pNode);
SurfaceData* SurfaceOf(uint32_t pNode);
// The node itself when of the kind, else a transform's first shape child of
// the kind; 0 when none.
uint32_t ShapeOfKind(uint32_t pNode, MFn::Type pType);
// A shape function set attached through a path: the path extended to the
// shape of the kind.
MStatus AttachShapePath(const MDagPath& pPath, MFn::Type pType, MObject& pObject, MDagPath& pOutPath);

struct Node;
class ApiCall;
// A new shape of the kind pKind under pParent, which must be null or a
// transform (else the call fails with nullptr); when null, under a new
// transform named pTransformName, left in pTransform. The shape is named
// after its parent without the namespace, with "Shape" behind.
Node* CreateShapeNode(ApiCall& pCall, const MObject& pParent, const char* pKind, const char* pTransformName, Node*& pTransform);

}  // namespace detail
}  // namespace vesk
