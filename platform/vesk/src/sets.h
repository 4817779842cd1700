// Set membership kept as connections: a member's "instObjGroups[instance]"
// (shapes) or "message" (other nodes) drives one element of the set's
// "dagSetMembers". A shading group also owns mesh polygons: the mesh keeps
// the group of each polygon per instance (MeshData::faceGroups), and is
// connected to every group that holds at least one of its polygons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

namespace vesk {
namespace detail {

bool IsShadingGroup(const Node* pNode);
// Mesh and surface shapes: what a shading group can hold.
bool IsRenderableShape(const Node* pNode);

struct SetMember {
    uint32_t node = 0;
    int32_t instance = -1;  // -1: a node without instances
    std::vector<int32_t> faces;  // shading groups: polygons of a mesh held only in part
};

// Members in the order they joined.
std::vector<SetMember> MembersOf(uint32_t pSet);
// Adds a whole member (shapes: the instance). pForce moves it out of other
// shading groups; without it a member of another shading group is refused.
MStatus AddMember(uint32_t pSet, uint32_t pNode, int32_t pInstance, bool pForce, std::string* pError);
// Puts polygons of a mesh instance in a shading group.
MStatus AddFaces(uint32_t pSet, uint32_t pMesh, int32_t pInstance, const std::vector<int32_t>& pFaces, bool pForce, std::string* pError);
MStatus RemoveMember(uint32_t pSet, uint32_t pNode, int32_t pInstance, std::string* pError);
// The polygons a single-indexed component names on the path's mesh, into a
// shading group (setpolygons.cpp); indices are checked first.
MStatus AddPathPolygons(uint32_t pSet, const MDagPath& pPath, const MObject& pComponent, std::string* pError);
// The sets of the node's instance, in joining order, with the polygons
// held (empty: whole).
std::vector<std::pair<uint32_t, std::vector<int32_t>>> SetsOf(uint32_t pNode, int32_t pInstance);

// What a member text names: a node or path ("a", "|a|b"), an instance plug
// ("shape.instObjGroups[1]", "shape.iog[1]") or mesh polygons
// ("shape.f[2]", "shape.f[0:3]"). A transform stands for its direct
// shapes when pRenderable. Adds to pOut.
struct MemberRef {
    uint32_t node = 0;
    int32_t instance = -1;
    bool faces = false;
    std::vector<int32_t> faceList;
};
MStatus ResolveMembers(const std::string& pText, bool pRenderable, std::vector<MemberRef>& pOut, std::string* pError);
// Adds what the reference names.
MStatus AddRef(uint32_t pSet, const MemberRef& pRef, bool pForce, std::string* pError);

}  // namespace detail
}  // namespace vesk
