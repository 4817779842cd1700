// Mesh polygons given to a shading group as a path with a component
// (MFnSet::addMembers): in a shading group a single-indexed component of a
// mesh names polygons, as MFnSet::getMembers answers them.
#include "geometry.h"
#include "host.h"
#include "sets.h"

namespace vesk {
namespace detail {

MStatus AddPathPolygons(uint32_t pSet, const MDagPath& pPath, const MObject& pComponent, std::string* pError) {
    Host& lHost = H();
    auto Refuse = [pError](MStatus::MStatusCode pCode, const char* pWhy) {
        if (pError) *pError = pWhy;
        return MStatus(pCode);
    };
    PathLink* l = Access::Link(pPath);
    if (!l || !lHost.LinkValid(l)) return Refuse(MStatus::kNotFound, "the path does not exist");
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pComponent);
    if (!lBody || lBody->kind != ObjectBody::kComponent || lBody->componentType != MFn::kSingleIndexedComponent)
        return Refuse(MStatus::kInvalidParameter, "only polygons of a mesh go to a set with a component");
    uint32_t const lMesh = ShapeOfKind(l->node, MFn::kMesh);
    MeshData* m = lMesh ? MeshOf(lMesh) : nullptr;
    if (!m) return Refuse(MStatus::kInvalidParameter, "polygons go only to shading groups, from meshes");
    size_t const lCount = m->counts.size();
    for (int32_t f : lBody->indices)
        if (f < 0 || static_cast<size_t>(f) >= lCount) return Refuse(MStatus::kInvalidParameter, "polygon index out of range");
    // The instance of the mesh the path names (the transform's, through a
    // transform's path).
    MStatus s;
    int32_t const lInstance = static_cast<int32_t>(pPath.instanceNumber(&s));
    if (!s) return Refuse(MStatus::kNotFound, "the path does not exist");
    // Putting polygons in a shading group takes them out of the others.
    return AddFaces(pSet, lMesh, lInstance, lBody->indices, true, pError);
}

}  // namespace detail
}  // namespace vesk
