// Meshes: what an import sets after making one (normals, UV set names, the
// surface update).
#include <cmath>

#include "geometry.h"
#include "host.h"
#include "vesk/mfnmesh.h"

using namespace vesk::detail;

namespace {

// Resolves the attached object to its mesh data, or records why it can't. An id of 0 gives
// kInvalidParameter, an id with no node gives kNotFound, and a node without mesh data gives
// kFailure. A call that has already failed keeps its first status. Callers return lCall.Status()
// on null, so every null path must leave a failure recorded.
MeshData* AttachedMesh(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    if (!lId) {
        pCall.Done(MStatus::kInvalidParameter, "no mesh attached");
        return nullptr;
    }
    if (!H().GetNode(lId)) {
        pCall.Done(MStatus::kNotFound, "Object does not exist");
        return nullptr;
    }
    MeshData* m = MeshOf(lId);
    if (!m) pCall.Done(MStatus::kFailure, "the mesh has no geometry");
    return m;
}

bool Finite(const MVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Sets normals per corner, meaning one vertex as used by one polygon. The three lists are
// parallel: entry i puts pNormals[i] on vertex pVertices[i] of polygon pFaces[i]. Empty lists
// succeed and change no normal.
MStatus MFnMesh::setFaceVertexNormals(const MVectorArray& pNormals, const MIntArray& pFaces, const MIntArray& pVertices,
                                      MSpace::Space pSpace) {
    VESK_CALL("MFnMesh::setFaceVertexNormals", nullptr);
    MeshData* m = AttachedMesh(lCall, mObject);
    if (!m) return lCall.Status();
    // Only kWorld is refused. With any other space the values are stored exactly as given, with no
    // transform.
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pNormals.length() != pFaces.length() || pNormals.length() != pVertices.length())
        return lCall.Done(MStatus::kInvalidParameter, "normal, face and vertex lists differ in length");
    // Every entry checked before anything changes.
    std::vector<int64_t> lFaceVertices(pNormals.length());
    for (unsigned i = 0; i < pNormals.length(); ++i) {
        int f = pFaces[i];
        if (f < 0 || static_cast<size_t>(f) >= m->counts.size()) return lCall.Done(MStatus::kInvalidParameter, "polygon index out of range");
        if (!Finite(pNormals[i])) return lCall.Done(MStatus::kInvalidParameter, "a normal is not finite");
        int64_t lFound = -1;
        // Turns a polygon and vertex pair into a slot in connects, taking the first match. With
        // counts {4,4}, offsets {0,4} and connects {0,1,2,3,1,4,5,2}, polygon 1 and vertex 5 match
        // at j = 2, so the slot is 4 + 2 = 6.
        for (int32_t j = 0; j < m->counts[f] && lFound < 0; ++j)
            if (m->connects[m->offsets[f] + j] == pVertices[i]) lFound = m->offsets[f] + j;
        if (lFound < 0) return lCall.Done(MStatus::kInvalidParameter, "the vertex is not on the polygon");
        lFaceVertices[i] = lFound;
    }
    for (unsigned i = 0; i < pNormals.length(); ++i) {
        // The id is taken before the push, so it is the index the new normal will get. Normals are
        // appended rather than overwritten because several corners may share one id. If a corner
        // is listed twice the last entry wins, and the earlier normal stays in the array
        // unreferenced.
        m->normalIds[lFaceVertices[i]] = static_cast<int32_t>(m->normals.size());
        m->normals.push_back({{pNormals[i].x, pNormals[i].y, pNormals[i].z}});
    }
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

// Gives every corner of a vertex the same normal, unlike setFaceVertexNormals, which changes one
// corner at a time. All entries are checked in a first pass, so a refused call leaves the mesh as
// it was.
MStatus MFnMesh::setVertexNormals(const MVectorArray& pNormals, const MIntArray& pVertices, MSpace::Space pSpace) {
    VESK_CALL("MFnMesh::setVertexNormals", nullptr);
    MeshData* m = AttachedMesh(lCall, mObject);
    if (!m) return lCall.Status();
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pNormals.length() != pVertices.length()) return lCall.Done(MStatus::kInvalidParameter, "normal and vertex lists differ in length");
    for (unsigned i = 0; i < pVertices.length(); ++i) {
        if (pVertices[i] < 0 || static_cast<size_t>(pVertices[i]) >= m->points.size())
            return lCall.Done(MStatus::kInvalidParameter, "vertex index out of range");
        if (!Finite(pNormals[i])) return lCall.Done(MStatus::kInvalidParameter, "a normal is not finite");
    }
    // The adjacency must be built before vertexFirst is dereferenced on the next line.
    BuildVertexAdjacency(*m);
    const std::vector<int64_t>& lFirst = *m->vertexFirst;
    for (unsigned i = 0; i < pVertices.length(); ++i) {
        int32_t lId = static_cast<int32_t>(m->normals.size());
        m->normals.push_back({{pNormals[i].x, pNormals[i].y, pNormals[i].z}});
        // The corners of vertex v are entries vertexFirst[v] up to, but not including,
        // vertexFirst[v + 1]. If vertexFirst starts {0,1,3}, vertex 1 owns entries 1 and 2, and
        // both get lId. An empty range changes no corner.
        for (int64_t k = lFirst[pVertices[i]]; k < lFirst[pVertices[i] + 1]; ++k) m->normalIds[(*m->vertexFaceVertices)[k]] = lId;
    }
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

// Recomputes nothing: it only reports whether a mesh with geometry is attached.
MStatus MFnMesh::updateSurface() {
    VESK_CALL("MFnMesh::updateSurface", nullptr);
    MeshData* m = AttachedMesh(lCall, mObject);
    if (!m) return lCall.Status();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::renameUVSet(const MString& pOldName, const MString& pNewName, MFnMesh*) {
    VESK_CALL("MFnMesh::renameUVSet", nullptr);
    MeshData* m = AttachedMesh(lCall, mObject);
    if (!m) return lCall.Status();
    UvSet* lSet = nullptr;
    // Holds a pointer into uvSets, so the vector must not grow or shrink before the name is
    // assigned.
    for (UvSet& s : m->uvSets)
        if (s.name == pOldName.str()) lSet = &s;
    if (!lSet) return lCall.Done(MStatus::kInvalidParameter, "no such UV set: " + pOldName.str());
    if (pNewName.length() == 0) return lCall.Done(MStatus::kInvalidParameter, "a UV set needs a name");
    std::string lName = H().SanitiseName(pNewName.str());
    // The clash test uses the sanitised name, since that is what gets stored and two different
    // inputs could end up equal. The set itself is skipped, so renaming it to its current name
    // succeeds.
    for (const UvSet& s : m->uvSets)
        if (&s != lSet && s.name == lName) return lCall.Done(MStatus::kInvalidParameter, "UV set name taken: " + lName);
    lSet->name = lName;
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

// Duplicates a mesh under pParent and attaches this function set to the new shape. The source is
// checked before CreateShapeNode, so a bad source adds no node. The return value is the new
// transform if one was made, otherwise the shape.
MObject MFnMesh::copy(const MObject& pSource, const MObject& pParent, MStatus* pStatus) {
    VESK_CALL("MFnMesh::copy", pStatus);
    if (lCall.Failed()) return MObject();
    Host& lHost = H();
    uint32_t lSourceId = Access::Node(pSource);
    uint32_t lSourceShape = lHost.GetNode(lSourceId) ? ShapeOfKind(lSourceId, MFn::kMesh) : 0;
    MeshData* lSource = lSourceShape ? MeshOf(lSourceShape) : nullptr;
    if (!lSource) {
        lCall.Done(MStatus::kInvalidParameter, "the source is no mesh with geometry");
        return MObject();
    }
    Node* lTransform = nullptr;
    Node* lShape = CreateShapeNode(lCall, pParent, "mesh", "polySurface", lTransform);
    if (!lShape) return MObject();
    std::shared_ptr<GeometryData> g = std::make_shared<GeometryData>();
    g->meshData = *lSource;
    // A copy joins no set; the topology (and its adjacency) is the source's.
    g->meshData.faceGroups.clear();
    lHost.scene.geometry[lShape->id] = g;
    mObject = Access::FromNode(lShape->id);
    // The attachment is now by object, so a path left from an earlier shape must not stay behind.
    mPath = MDagPath();
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(lTransform ? lTransform->id : lShape->id);
}

MStatus MFnMesh::setPoints(const MPointArray& pPoints, MSpace::Space pSpace) {
    VESK_CALL("MFnMesh::setPoints", nullptr);
    MeshData* m = AttachedMesh(lCall, mObject);
    if (!m) return lCall.Status();
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    // The count must match exactly because connects and the adjacency refer to points by index.
    if (pPoints.length() != m->points.size()) return lCall.Done(MStatus::kInvalidParameter, "one point per vertex is needed");
    for (unsigned i = 0; i < pPoints.length(); ++i)
        if (!std::isfinite(pPoints[i].x) || !std::isfinite(pPoints[i].y) || !std::isfinite(pPoints[i].z) || !std::isfinite(pPoints[i].w))
            return lCall.Done(MStatus::kInvalidParameter, "points must be finite");
    // Runs only after all points pass the finite check, so a bad one can't leave the mesh half
    // moved. Normals are left as they are.
    for (unsigned i = 0; i < pPoints.length(); ++i) m->points[i] = {{pPoints[i].x, pPoints[i].y, pPoints[i].z, pPoints[i].w}};
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}
