// Meshes: geometry in the scene's store, read through MFnMesh and the two
// iterators.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry.h"
#include "host.h"
#include "vesk/mfnmesh.h"
#include "vesk/mitmeshpolygon.h"
#include "vesk/mitmeshvertex.h"
#include "vesk/mselectionlist.h"

using namespace vesk::detail;

namespace vesk {
namespace detail {

// Keeps meshes as flat arrays keyed by shape node id and serves them to the function set and the
// iterators. For polygon p, counts[p] is its size and offsets[p] its first slot in connects;
// normalIds, colourIds and the ids of a UV set run parallel to connects, with one entry per face
// vertex. MFnMesh::create fills these arrays, and later calls look the mesh up again by node id
// instead of holding a pointer. BuildVertexAdjacency adds the reverse table, from vertex to face
// vertices, the first time it is needed.
MeshData* MeshOf(uint32_t pNode) {
    Host& lHost = H();
    auto lIt = lHost.scene.geometry.find(pNode);
    return lIt == lHost.scene.geometry.end() || !lIt->second ? nullptr : lIt->second->mesh();
}

// The node a shape function set works on: the node itself when of the
// kind, else a transform's first child of the kind. Answers 0 when none.
uint32_t ShapeOfKind(uint32_t pNode, MFn::Type pType) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pNode);
    if (!n) return 0;
    if (n->kind->IsA(pType)) return pNode;
    if (!n->kind->IsA(MFn::kTransform)) return 0;
    for (uint32_t c : n->children) {
        Node* lChild = lHost.GetNode(c);
        // The shape flag is tested besides the kind, so a child that matches pType without being a
        // shape is passed over. A child id whose node is gone is skipped too.
        if (lChild && lChild->kind->shape && lChild->kind->IsA(pType)) return c;
    }
    return 0;
}

// Attaches a shape set through a path: the path extended to the shape.
MStatus AttachShapePath(const MDagPath& pPath, MFn::Type pType, MObject& pObject, MDagPath& pOutPath) {
    PathLink* l = Access::Link(pPath);
    Host& lHost = H();
    // Both outputs are cleared before the checks, so a failed attach leaves the function set
    // holding nothing instead of its former mesh.
    pObject = MObject();
    pOutPath = MDagPath();
    if (!l || !lHost.LinkValid(l)) return MStatus(MStatus::kNotFound, "the path does not exist");
    uint32_t lShape = ShapeOfKind(l->node, pType);
    if (!lShape) {
        Node* n = lHost.GetNode(l->node);
        return MStatus(MStatus::kInvalidParameter, "Object is of the wrong kind for this function set: " + n->kind->name);
    }
    MDagPath lPath = pPath;
    // A path that already ends at the shape is kept as it is; pushing would add the shape a second
    // time.
    if (lShape != l->node) lPath.push(Access::FromNode(lShape));
    pObject = Access::FromNode(lShape);
    pOutPath = lPath;
    return MStatus::kSuccess;
}

// Makes a shape under the given transform, or under a new one when pParent is null. pTransform is
// set just in the second case, which is how the caller learns that a transform was made. A parent
// that is gone or not a transform fails before any node is created.
Node* CreateShapeNode(ApiCall& pCall, const MObject& pParent, const char* pKind, const char* pTransformName, Node*& pTransform) {
    Host& lHost = H();
    pTransform = nullptr;
    uint32_t lParent = 0;
    if (!pParent.isNull()) {
        Node* p = lHost.GetNode(Access::Node(pParent));
        if (!p || !p->kind->IsA(MFn::kTransform)) {
            pCall.Done(MStatus::kInvalidParameter, "the parent is not a transform");
            return nullptr;
        }
        lParent = p->id;
    }
    if (!lParent) {
        pTransform = lHost.CreateNode(FindKind("transform"), pTransformName, 0);
        lParent = pTransform->id;
    }
    // The name is read back from the node, so a given parent and a new transform are treated
    // alike.
    std::string lBase = lHost.GetNode(lParent)->name;
    // The namespace is cut at the last colon: a parent "a:b:body" gives "bodyShape", and one
    // without a colon, "body", gives the same.
    size_t lColon = lBase.rfind(':');
    return lHost.CreateNode(FindKind(pKind), (lColon == std::string::npos ? lBase : lBase.substr(lColon + 1)) + "Shape", lParent);
}

}  // namespace detail
}  // namespace vesk

namespace {

// Keeps an earlier failure, and tells three others apart by their codes: nothing attached, node
// gone, node without geometry. A non-null answer therefore also means that the node exists, which
// getConnectedShaders relies on.
MeshData* Attached(ApiCall& pCall, const MObject& pObject) {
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

// A null or empty name means the first set; other names must match exactly. The pointer leads into
// m.uvSets, so adding a set can invalidate it.
const UvSet* FindSet(const MeshData& m, const MString* pSet) {
    if (m.uvSets.empty()) return nullptr;
    if (!pSet || pSet->length() == 0) return &m.uvSets.front();
    for (const UvSet& s : m.uvSets)
        if (s.name == pSet->str()) return &s;
    return nullptr;
}

// Turns a polygon and a corner into a position in connects and its parallel arrays. With counts
// {4, 3} and offsets {0, 4}, corner 2 of polygon 1 is position 6. On false pOut is not written.
bool FaceVertex(const MeshData& m, int pPolygon, int pVertex, int64_t& pOut) {
    if (pPolygon < 0 || static_cast<size_t>(pPolygon) >= m.counts.size() || pVertex < 0 || pVertex >= m.counts[pPolygon]) return false;
    pOut = m.offsets[pPolygon] + pVertex;
    return true;
}

// Gives each polygon one normal and points its corners at it, so normal id and polygon index are
// equal until setNormalTable replaces them. Points, connects, counts and offsets must be filled
// beforehand.
void FaceNormals(MeshData& m) {
    size_t n = m.counts.size();
    m.normals.assign(n, {{0.0, 0.0, 0.0}});
    m.normalIds.resize(m.connects.size());
    for (size_t p = 0; p < n; ++p) {
        // Newell's method: robust for any planar-ish polygon.
        double nx = 0, ny = 0, nz = 0;
        int64_t o = m.offsets[p];
        int32_t c = m.counts[p];
        for (int32_t j = 0; j < c; ++j) {
            const auto& a = m.points[m.connects[o + j]];
            // The modulo closes the loop, pairing the last corner with the first.
            const auto& b = m.points[m.connects[o + (j + 1) % c]];
            nx += (a[1] - b[1]) * (a[2] + b[2]);
            ny += (a[2] - b[2]) * (a[0] + b[0]);
            nz += (a[0] - b[0]) * (a[1] + b[1]);
            m.normalIds[o + j] = static_cast<int32_t>(p);
        }
        // A unit square in the xy plane, listed anticlockwise from the origin, sums to (0, 0, 2)
        // and becomes (0, 0, 1). The order of the corners decides the sign.
        double l = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A polygon without area keeps the zero normal assigned above, which avoids a division by
        // zero.
        if (l > 0) m.normals[p] = {{nx / l, ny / l, nz / l}};
    }
}

}  // namespace

MFnMesh::MFnMesh(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnMesh::MFnMesh", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pObject, &lStatus);
    lCall.Done(lStatus);
}

MFnMesh::MFnMesh(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MFnMesh::MFnMesh(path)", pStatus);
    if (lCall.Failed()) return;
    // The path may end at the mesh or at a transform above it; in both cases mObject becomes the
    // shape and mPath the path down to it.
    lCall.Done(AttachShapePath(pPath, MFn::kMesh, mObject, mPath));
}

// Checks the input completely before it creates a node, so a bad array leaves the scene unchanged.
// It then makes the shape, copies the arrays, derives offsets and normals, and files the geometry
// under the shape's id.
MObject MFnMesh::create(int pNumVertices, int pNumPolygons, const MPointArray& pPoints, const MIntArray& pCounts, const MIntArray& pConnects,
                        const MObject& pParent, MStatus* pStatus) {
    VESK_CALL("MFnMesh::create", pStatus);
    if (lCall.Failed()) return MObject();
    Host& lHost = H();
    if (pNumVertices < 0 || pNumPolygons < 0 || pPoints.length() != static_cast<unsigned>(pNumVertices) ||
        pCounts.length() != static_cast<unsigned>(pNumPolygons)) {
        lCall.Done(MStatus::kInvalidParameter, "vertex or polygon counts do not match the arrays");
        return MObject();
    }
    // Summed in 64 bits, so large counts cannot wrap round and match the length of pConnects by
    // accident.
    int64_t lTotal = 0;
    for (unsigned p = 0; p < pCounts.length(); ++p) {
        // Zero and negative counts are errors, while 1 and 2 pass here and are dropped when the
        // polygons are copied.
        if (pCounts[p] < 1) {
            lCall.Done(MStatus::kInvalidParameter, "a polygon needs at least one vertex");
            return MObject();
        }
        lTotal += pCounts[p];
    }
    // The copying loop below depends on this equality: it steps through pConnects by the counts
    // and has no bounds check of its own.
    if (lTotal != static_cast<int64_t>(pConnects.length())) {
        lCall.Done(MStatus::kInvalidParameter, "polygon counts do not add up to the vertex list");
        return MObject();
    }
    // FaceNormals indexes the points with these values unchecked, so a bad index has to be stopped
    // here.
    for (unsigned i = 0; i < pConnects.length(); ++i)
        if (pConnects[i] < 0 || pConnects[i] >= pNumVertices) {
            lCall.Done(MStatus::kInvalidParameter, "vertex index out of range");
            return MObject();
        }
    Node* lTransform = nullptr;
    Node* lShape = CreateShapeNode(lCall, pParent, "mesh", "polySurface", lTransform);
    if (!lShape) return MObject();
    std::shared_ptr<GeometryData> g = std::make_shared<GeometryData>();
    MeshData& m = g->meshData;
    m.points.resize(pPoints.length());
    for (unsigned i = 0; i < pPoints.length(); ++i) m.points[i] = {{pPoints[i].x, pPoints[i].y, pPoints[i].z, pPoints[i].w}};
    // Polygons of one or two vertices make no face: left out.
    for (unsigned p = 0, f = 0; p < pCounts.length(); f += static_cast<unsigned>(pCounts[p]), ++p) {
        // The loop header moves f on even for a dropped polygon. With counts {2, 3} the first is
        // skipped and the second is copied from position 2; it then becomes polygon 0 of the mesh,
        // so later indices can differ from the caller's.
        if (pCounts[p] < 3) continue;
        m.counts.push_back(pCounts[p]);
        m.connects.insert(m.connects.end(), pConnects.items().begin() + f, pConnects.items().begin() + f + pCounts[p]);
    }
    // Offsets are the running sum of the counts kept, {4, 3, 4} giving {0, 4, 7}. They rise
    // strictly, which the binary search in getConnectedFaces needs.
    m.offsets.resize(m.counts.size());
    int64_t o = 0;
    for (size_t p = 0; p < m.counts.size(); ++p) {
        m.offsets[p] = o;
        o += m.counts[p];
    }
    FaceNormals(m);
    // The mesh starts with one UV set, which becomes the default for calls that name none. An id
    // of -1 marks a face vertex without a UV, and colourIds uses the same mark for no colour.
    UvSet lMap;
    lMap.name = "map1";
    lMap.ids.assign(m.connects.size(), -1);
    m.uvSets.push_back(std::move(lMap));
    m.colourIds.assign(m.connects.size(), -1);
    // From here on MeshOf finds the mesh; before this the shape node has no geometry.
    lHost.scene.geometry[lShape->id] = g;
    mObject = Access::FromNode(lShape->id);
    mPath = MDagPath();
    lCall.Done(MStatus::kSuccess);
    // The caller gets the transform if one was made here, else the shape, while the function set
    // itself is attached to the shape in both cases.
    return Access::FromNode(lTransform ? lTransform->id : lShape->id);
}

// Opens a method that has a pStatus parameter: it declares lCall and m, and returns pFailValue
// when there is no mesh. The last statement lacks its semicolon, which the line using the macro
// supplies.
#define MESH_READ(pName, pFailValue)      \
    VESK_CALL(pName, pStatus);            \
    MeshData* m = Attached(lCall, mObject); \
    if (!m) return pFailValue

// The same opening for methods that return their status, so the call gets nullptr in place of
// pStatus.
#define MESH_CALL(pName)                         \
    VESK_CALL(pName, nullptr);                   \
    MeshData* m = Attached(lCall, mObject);      \
    if (!m) return lCall.Status()

int MFnMesh::numVertices(MStatus* pStatus) const {
    MESH_READ("MFnMesh::numVertices", 0);
    lCall.Done(MStatus::kSuccess);
    return static_cast<int>(m->points.size());
}

int MFnMesh::numPolygons(MStatus* pStatus) const {
    MESH_READ("MFnMesh::numPolygons", 0);
    lCall.Done(MStatus::kSuccess);
    return static_cast<int>(m->counts.size());
}

int MFnMesh::numFaceVertices(MStatus* pStatus) const {
    MESH_READ("MFnMesh::numFaceVertices", 0);
    lCall.Done(MStatus::kSuccess);
    return static_cast<int>(m->connects.size());
}

// Counts the entries of the normal table: one per polygon after create, and after setNormalTable
// as many as that call was given.
int MFnMesh::numNormals(MStatus* pStatus) const {
    MESH_READ("MFnMesh::numNormals", 0);
    lCall.Done(MStatus::kSuccess);
    return static_cast<int>(m->normals.size());
}

int MFnMesh::polygonVertexCount(int pPolygon, MStatus* pStatus) const {
    MESH_READ("MFnMesh::polygonVertexCount", 0);
    if (pPolygon < 0 || static_cast<size_t>(pPolygon) >= m->counts.size()) {
        lCall.Done(MStatus::kInvalidParameter, "polygon index out of range");
        return 0;
    }
    lCall.Done(MStatus::kSuccess);
    return m->counts[pPolygon];
}

MStatus MFnMesh::getPolygonVertices(int pPolygon, MIntArray& pVertices) const {
    MESH_CALL("MFnMesh::getPolygonVertices");
    if (pPolygon < 0 || static_cast<size_t>(pPolygon) >= m->counts.size()) return lCall.Done(MStatus::kInvalidParameter, "polygon index out of range");
    pVertices.setLength(static_cast<unsigned>(m->counts[pPolygon]));
    for (int32_t j = 0; j < m->counts[pPolygon]; ++j) pVertices[j] = m->connects[m->offsets[pPolygon] + j];
    return lCall.Done(MStatus::kSuccess);
}

// World space is refused; the other spaces give the stored point unchanged, including its w.
MStatus MFnMesh::getPoint(int pVertex, MPoint& pPoint, MSpace::Space pSpace) const {
    MESH_CALL("MFnMesh::getPoint");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pVertex < 0 || static_cast<size_t>(pVertex) >= m->points.size()) return lCall.Done(MStatus::kInvalidParameter, "vertex index out of range");
    const auto& p = m->points[pVertex];
    pPoint = MPoint(p[0], p[1], p[2], p[3]);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::getPoints(MPointArray& pPoints, MSpace::Space pSpace) const {
    MESH_CALL("MFnMesh::getPoints");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    pPoints.setLength(static_cast<unsigned>(m->points.size()));
    for (size_t i = 0; i < m->points.size(); ++i) pPoints[i] = MPoint(m->points[i][0], m->points[i][1], m->points[i][2], m->points[i][3]);
    return lCall.Done(MStatus::kSuccess);
}

// Moves the point and nothing else: the normal table keeps its values. The vertex adjacency stays
// valid, since it depends on connects and the number of points, not on positions.
MStatus MFnMesh::setPoint(int pVertex, const MPoint& pPoint, MSpace::Space pSpace) {
    MESH_CALL("MFnMesh::setPoint");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pVertex < 0 || static_cast<size_t>(pVertex) >= m->points.size()) return lCall.Done(MStatus::kInvalidParameter, "vertex index out of range");
    m->points[pVertex] = {{pPoint.x, pPoint.y, pPoint.z, pPoint.w}};
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

// Gives the table itself, to be indexed by normal ids such as those from
// MItMeshPolygon::normalIndex; it is not a list per face vertex.
MStatus MFnMesh::getNormals(MFloatVectorArray& pNormals, MSpace::Space pSpace) const {
    MESH_CALL("MFnMesh::getNormals");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    pNormals.setLength(static_cast<unsigned>(m->normals.size()));
    for (size_t i = 0; i < m->normals.size(); ++i)
        pNormals[i] = MFloatVector(static_cast<float>(m->normals[i][0]), static_cast<float>(m->normals[i][1]), static_cast<float>(m->normals[i][2]));
    return lCall.Done(MStatus::kSuccess);
}

// Adds the normals of the face vertices that use this vertex, unweighted, and scales the sum to
// length 1. Normals (1, 0, 0) and (0, 1, 0) give about (0.707, 0.707, 0).
MStatus MFnMesh::getVertexNormal(int pVertex, MVector& pNormal, MSpace::Space pSpace) const {
    MESH_CALL("MFnMesh::getVertexNormal");
    if (pSpace == MSpace::kWorld) return lCall.Done(MStatus::kInvalidParameter, "world space needs a path; not kept here");
    if (pVertex < 0 || static_cast<size_t>(pVertex) >= m->points.size()) return lCall.Done(MStatus::kInvalidParameter, "vertex index out of range");
    BuildVertexAdjacency(*m);
    double x = 0, y = 0, z = 0;
    const std::vector<int64_t>& lFirst = *m->vertexFirst;
    // Entries pVertex and pVertex + 1 of the first table bound this vertex's run; equal values
    // mean that no polygon uses it.
    for (int64_t k = lFirst[pVertex]; k < lFirst[pVertex + 1]; ++k) {
        const auto& n = m->normals[m->normalIds[(*m->vertexFaceVertices)[k]]];
        x += n[0];
        y += n[1];
        z += n[2];
    }
    double l = std::sqrt(x * x + y * y + z * z);
    // A vertex without polygons, or with normals that cancel out, gets the zero vector and still
    // reports success.
    pNormal = l > 0 ? MVector(x / l, y / l, z / l) : MVector(0, 0, 0);
    return lCall.Done(MStatus::kSuccess);
}

// Replaces table and ids together, after checking that each id lies inside the new table, so a
// refused call changes nothing. Later reads use the ids as indices without checking them again.
MStatus MFnMesh::setNormalTable(const MFloatVectorArray& pNormals, const MIntArray& pIds) {
    MESH_CALL("MFnMesh::setNormalTable");
    if (pIds.length() != m->connects.size()) return lCall.Done(MStatus::kInvalidParameter, "one normal id per face vertex needed");
    for (unsigned i = 0; i < pIds.length(); ++i)
        if (pIds[i] < 0 || static_cast<unsigned>(pIds[i]) >= pNormals.length()) return lCall.Done(MStatus::kInvalidParameter, "normal id out of range");
    m->normals.resize(pNormals.length());
    for (unsigned i = 0; i < pNormals.length(); ++i) m->normals[i] = {{pNormals[i].x, pNormals[i].y, pNormals[i].z}};
    m->normalIds = pIds.items();
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::getUVSetNames(MStringArray& pNames) const {
    MESH_CALL("MFnMesh::getUVSetNames");
    pNames.clear();
    for (const UvSet& s : m->uvSets) pNames.append(MString(s.name.c_str()));
    return lCall.Done(MStatus::kSuccess);
}

// Returns the name really used, which can differ from pName after sanitising and numbering.
MString MFnMesh::createUVSet(const MString& pName, MStatus* pStatus) {
    MESH_READ("MFnMesh::createUVSet", MString());
    std::string lName = H().SanitiseName(pName.str());
    if (lName.empty()) lName = "uvSet";
    std::string lTry = lName;
    for (uint32_t k = 1;; ++k) {
        bool lTaken = false;
        for (const UvSet& s : m->uvSets) lTaken = lTaken || s.name == lTry;
        if (!lTaken) break;
        // The number is added to the wanted name, not to the last try: if "map1" is taken the next
        // tries are "map11" and "map12".
        lTry = lName + std::to_string(k);
    }
    UvSet s;
    s.name = lTry;
    // The new set has no UVs and no assignments; setUVs has to come before assignUVs, which
    // accepts just -1 while u is empty.
    s.ids.assign(m->connects.size(), -1);
    m->uvSets.push_back(std::move(s));
    H().Touch();
    lCall.Done(MStatus::kSuccess);
    return MString(lTry.c_str());
}

int MFnMesh::numUVs(const MString* pSet, MStatus* pStatus) const {
    MESH_READ("MFnMesh::numUVs", 0);
    const UvSet* s = FindSet(*m, pSet);
    if (!s) {
        lCall.Done(MStatus::kInvalidParameter, "no such UV set");
        return 0;
    }
    lCall.Done(MStatus::kSuccess);
    return static_cast<int>(s->u.size());
}

MStatus MFnMesh::getUVs(MFloatArray& pU, MFloatArray& pV, const MString* pSet) const {
    MESH_CALL("MFnMesh::getUVs");
    const UvSet* s = FindSet(*m, pSet);
    if (!s) return lCall.Done(MStatus::kInvalidParameter, "no such UV set");
    pU.setLength(static_cast<unsigned>(s->u.size()));
    pV.setLength(static_cast<unsigned>(s->v.size()));
    for (size_t i = 0; i < s->u.size(); ++i) {
        pU[static_cast<unsigned>(i)] = s->u[i];
        pV[static_cast<unsigned>(i)] = s->v[i];
    }
    return lCall.Done(MStatus::kSuccess);
}

// Replaces the coordinates and keeps the assignments, so the new arrays must still cover the ids
// in use: with 5 as the highest id, at least 6 entries are needed. To shrink further, assign
// smaller ids or -1 first.
MStatus MFnMesh::setUVs(const MFloatArray& pU, const MFloatArray& pV, const MString* pSet) {
    MESH_CALL("MFnMesh::setUVs");
    // The const_cast is valid because m is not const here; FindSet merely returns a const pointer
    // so that the readers can share it.
    UvSet* s = const_cast<UvSet*>(FindSet(*m, pSet));
    if (!s) return lCall.Done(MStatus::kInvalidParameter, "no such UV set");
    if (pU.length() != pV.length()) return lCall.Done(MStatus::kInvalidParameter, "u and v arrays differ in length");
    for (int32_t id : s->ids)
        if (id >= static_cast<int32_t>(pU.length())) return lCall.Done(MStatus::kInvalidParameter, "assigned UV ids lie past the new arrays");
    s->u = pU.items();
    s->v = pV.items();
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::assignUVs(const MIntArray& pCounts, const MIntArray& pIds, const MString* pSet) {
    MESH_CALL("MFnMesh::assignUVs");
    UvSet* s = const_cast<UvSet*>(FindSet(*m, pSet));
    if (!s) return lCall.Done(MStatus::kInvalidParameter, "no such UV set");
    // The counts have to equal the mesh's own, polygon by polygon. A polygon without UVs is
    // therefore given as -1 ids, not as a count of 0.
    if (pCounts.items() != m->counts || pIds.length() != m->connects.size())
        return lCall.Done(MStatus::kInvalidParameter, "counts differ from the mesh's polygons");
    for (unsigned i = 0; i < pIds.length(); ++i)
        if (pIds[i] < -1 || pIds[i] >= static_cast<int>(s->u.size())) return lCall.Done(MStatus::kInvalidParameter, "UV id out of range");
    s->ids = pIds.items();
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::getPolygonUVid(int pPolygon, int pVertex, int& pId, const MString* pSet) const {
    MESH_CALL("MFnMesh::getPolygonUVid");
    const UvSet* s = FindSet(*m, pSet);
    if (!s) return lCall.Done(MStatus::kInvalidParameter, "no such UV set");
    int64_t f;
    if (!FaceVertex(*m, pPolygon, pVertex, f)) return lCall.Done(MStatus::kInvalidParameter, "face vertex out of range");
    // A face vertex without a UV gives -1 and success, so the id needs a test before it is used as
    // an index.
    pId = s->ids[f];
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::getAssociatedUVSetTextures(const MString& pSet, MObjectArray& pTextures) const {
    MESH_CALL("MFnMesh::getAssociatedUVSetTextures");
    MString lSet = pSet;
    if (!FindSet(*m, &lSet)) return lCall.Done(MStatus::kInvalidParameter, "no such UV set");
    pTextures.clear();
    return lCall.Done(MStatus::kSuccess);
}

// Expands the ids into one colour per face vertex, in the order of connects, with -1 in all four
// channels where none is assigned. getFaceVertexColorIndex answers positions in this array, not in
// the table given to setColors.
MStatus MFnMesh::getFaceVertexColors(MColorArray& pColors) const {
    MESH_CALL("MFnMesh::getFaceVertexColors");
    pColors.setLength(static_cast<unsigned>(m->colourIds.size()));
    for (size_t f = 0; f < m->colourIds.size(); ++f) {
        int32_t c = m->colourIds[f];
        pColors[static_cast<unsigned>(f)] =
            c < 0 ? MColor(-1.0f, -1.0f, -1.0f, -1.0f) : MColor(m->colours[c][0], m->colours[c][1], m->colours[c][2], m->colours[c][3]);
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::getFaceVertexColorIndex(int pPolygon, int pVertex, int& pIndex) const {
    MESH_CALL("MFnMesh::getFaceVertexColorIndex");
    int64_t f;
    if (!FaceVertex(*m, pPolygon, pVertex, f)) return lCall.Done(MStatus::kInvalidParameter, "face vertex out of range");
    // Face-vertex colours are answered one per face vertex: the index is
    // the face vertex's own position.
    pIndex = m->colourIds[f] < 0 ? -1 : static_cast<int>(f);
    return lCall.Done(MStatus::kSuccess);
}

// Follows the rule of setUVs: the new table must cover the ids already assigned, and -1 passes. On
// a new mesh it has to run before assignColors can use ids from 0 up.
MStatus MFnMesh::setColors(const MColorArray& pColors) {
    MESH_CALL("MFnMesh::setColors");
    for (int32_t id : m->colourIds)
        if (id >= static_cast<int32_t>(pColors.length())) return lCall.Done(MStatus::kInvalidParameter, "assigned colour ids lie past the new array");
    m->colours.resize(pColors.length());
    for (unsigned i = 0; i < pColors.length(); ++i) m->colours[i] = {{pColors[i].r, pColors[i].g, pColors[i].b, pColors[i].a}};
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnMesh::assignColors(const MIntArray& pIds) {
    MESH_CALL("MFnMesh::assignColors");
    if (pIds.length() != m->connects.size()) return lCall.Done(MStatus::kInvalidParameter, "one colour id per face vertex needed");
    for (unsigned i = 0; i < pIds.length(); ++i)
        if (pIds[i] < -1 || pIds[i] >= static_cast<int>(m->colours.size())) return lCall.Done(MStatus::kInvalidParameter, "colour id out of range");
    m->colourIds = pIds.items();
    H().Touch();
    return lCall.Done(MStatus::kSuccess);
}

// Lists the groups used by one instance's polygons, in order of first use, and gives each polygon
// its position in that list. Groups {7, 9, 7, 0} give the nodes {7, 9} and the indices {0, 1, 0,
// -1}.
MStatus MFnMesh::getConnectedShaders(unsigned pInstance, MObjectArray& pShaders, MIntArray& pIndices) const {
    MESH_CALL("MFnMesh::getConnectedShaders");
    pShaders.clear();
    pIndices.clear();
    Host& lHost = H();
    Node* lNode = lHost.GetNode(Access::Node(mObject));
    // One instance per parent, so pInstance picks a parent by position.
    size_t lInstances = lNode->parents.size();
    if (pInstance >= lInstances) return lCall.Done(MStatus::kInvalidParameter, "instance number out of range");
    pIndices.setLength(static_cast<unsigned>(m->counts.size()));
    std::unordered_map<uint32_t, int> lSlot;
    const std::vector<uint32_t>* lGroups = pInstance < m->faceGroups.size() ? &m->faceGroups[pInstance] : nullptr;
    for (size_t p = 0; p < m->counts.size(); ++p) {
        // A missing group list, or one shorter than the polygons, counts as no group, and so does
        // a group whose node is gone; such polygons get -1.
        uint32_t g = lGroups && p < lGroups->size() ? (*lGroups)[p] : 0;
        if (g && !lHost.GetNode(g)) g = 0;
        int lIndex = -1;
        if (g) {
            auto lIt = lSlot.find(g);
            if (lIt == lSlot.end()) {
                lIt = lSlot.emplace(g, static_cast<int>(pShaders.length())).first;
                pShaders.append(Access::FromNode(g));
            }
            lIndex = lIt->second;
        }
        pIndices[static_cast<unsigned>(p)] = lIndex;
    }
    return lCall.Done(MStatus::kSuccess);
}

// ---- MItMeshVertex ----------------------------------------------------------

namespace {

// Answers 0 for a null or invalid path, which Setup then reports as not a mesh.
uint32_t MeshNodeOf(const MDagPath& pPath) {
    PathLink* l = Access::Link(pPath);
    if (!l || !H().LinkValid(l)) return 0;
    return ShapeOfKind(l->node, MFn::kMesh);
}

}  // namespace

void vesk::detail::BuildVertexAdjacency(MeshData& m) {
    // Built once and then reused. The setters in MFnMesh leave connects and the number of points
    // alone; code that changes either has to clear vertexFirst, or the old table stays in use.
    if (m.vertexFirst) return;
    // Counting once, then filling; vertices out of range count nowhere.
    auto lFirst = std::make_shared<std::vector<int64_t>>(m.points.size() + 1, 0);
    // Vertex v is counted in slot v + 1, so the running sum turns counts into starts. For connects
    // {0, 1, 2, 0, 2, 3} and 4 points the slots {0, 2, 1, 2, 1} become {0, 2, 3, 5, 6}.
    for (int32_t v : m.connects)
        if (v >= 0 && static_cast<size_t>(v) < m.points.size()) ++(*lFirst)[v + 1];
    for (size_t i = 1; i < lFirst->size(); ++i) (*lFirst)[i] += (*lFirst)[i - 1];
    auto lFaceVertices = std::make_shared<std::vector<int64_t>>(static_cast<size_t>(lFirst->back()));
    // A separate write position per vertex, so that the starts themselves stay intact while the
    // table is filled.
    std::vector<int64_t> lFill(lFirst->begin(), lFirst->end() - 1);
    // Going through the face vertices in rising order leaves each vertex's run sorted, here {0,
    // 3}, {1}, {2, 4}, {5}. getConnectedFaces depends on that order.
    for (size_t f = 0; f < m.connects.size(); ++f) {
        int32_t v = m.connects[f];
        if (v >= 0 && static_cast<size_t>(v) < m.points.size()) (*lFaceVertices)[lFill[v]++] = static_cast<int64_t>(f);
    }
    m.vertexFirst = lFirst;
    m.vertexFaceVertices = lFaceVertices;
}

// Remembers the node id and the number of vertices, and writes pStatus on failure only, so the
// caller's fresh status stands on success.
bool MItMeshVertex::Setup(uint32_t pNode, MStatus* pStatus) {
    MeshData* m = pNode ? MeshOf(pNode) : nullptr;
    if (!m) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "not a mesh");
        return false;
    }
    mNode = pNode;
    mCount = static_cast<int>(m->points.size());
    mIndex = 0;
    BuildVertexAdjacency(*m);
    // The iterator holds its own shared references, so the tables stay alive even if the mesh lets
    // go of them.
    mFirst = m->vertexFirst;
    mFaceVertices = m->vertexFaceVertices;
    return true;
}

MItMeshVertex::MItMeshVertex(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MItMeshVertex::MItMeshVertex", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Setup(MeshNodeOf(pPath), &s);
    lCall.Done(s);
}

MItMeshVertex::MItMeshVertex(const MObject& pMesh, MStatus* pStatus) {
    VESK_CALL("MItMeshVertex::MItMeshVertex(object)", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Setup(ShapeOfKind(Access::Node(pMesh), MFn::kMesh), &s);
    lCall.Done(s);
}

// Opens the methods of both iterators. The mesh is looked up again by id on each call, so one that
// has disappeared gives an error, not a stale pointer. A pStatus must be in scope, which is why
// methods without that parameter declare a null one. pFail is evaluated after the error is
// recorded, so lCall.Status() returns that error.
#define ITER_MESH(pName, pFail)                                                        \
    VESK_CALL(pName, pStatus);                                                         \
    if (lCall.Failed()) return pFail;                                                  \
    MeshData* m = mNode ? MeshOf(mNode) : nullptr;                                     \
    if (!m) {                                                                          \
        lCall.Done(MStatus::kInvalidParameter, "the iterator has no mesh");            \
        return pFail;                                                                  \
    }

// Answers true when the mesh is gone, so a loop on isDone ends.
bool MItMeshVertex::isDone(MStatus* pStatus) const {
    ITER_MESH("MItMeshVertex::isDone", true);
    (void)m;
    lCall.Done(MStatus::kSuccess);
    return mIndex >= mCount;
}

MStatus MItMeshVertex::next() {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshVertex::next", lCall.Status());
    (void)m;
    // Stepping from the last vertex to the end succeeds, and a step from there fails: with 3
    // vertices the fourth call of next is refused.
    if (mIndex >= mCount) return lCall.Done(MStatus::kFailure, "past the last vertex");
    ++mIndex;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MItMeshVertex::reset() {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshVertex::reset", lCall.Status());
    mCount = static_cast<int>(m->points.size());
    mIndex = 0;
    return lCall.Done(MStatus::kSuccess);
}

int MItMeshVertex::index(MStatus* pStatus) const {
    ITER_MESH("MItMeshVertex::index", -1);
    (void)m;
    lCall.Done(MStatus::kSuccess);
    // At the end of the iteration this equals mCount, one past the last vertex; -1 is kept for
    // failure.
    return mIndex;
}

int MItMeshVertex::count(MStatus* pStatus) const {
    ITER_MESH("MItMeshVertex::count", 0);
    lCall.Done(MStatus::kSuccess);
    return static_cast<int>(m->points.size());
}

MPoint MItMeshVertex::position(MSpace::Space pSpace, MStatus* pStatus) const {
    ITER_MESH("MItMeshVertex::position", MPoint());
    // mCount is the size seen at setup or reset and points.size() the present one; both are tested
    // because the mesh is looked up anew.
    if (pSpace == MSpace::kWorld || mIndex >= mCount || static_cast<size_t>(mIndex) >= m->points.size()) {
        lCall.Done(MStatus::kInvalidParameter, "no vertex here, or world space");
        return MPoint();
    }
    lCall.Done(MStatus::kSuccess);
    const auto& p = m->points[mIndex];
    return MPoint(p[0], p[1], p[2], p[3]);
}

// Gives the distinct normals around the vertex, told apart by id and not by value, so two ids with
// equal vectors are both listed. Straight from create, a cube's corner gives three.
MStatus MItMeshVertex::getNormals(MVectorArray& pNormals, MSpace::Space pSpace) const {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshVertex::getNormals", lCall.Status());
    // The range below reads entry mIndex + 1, hence the + 1 in the bound. A table whose size
    // differs from connects does not match the present mesh and is refused.
    if (pSpace == MSpace::kWorld || mIndex >= mCount || static_cast<size_t>(mIndex) + 1 >= mFirst->size() ||
        mFaceVertices->size() != m->connects.size())
        return lCall.Done(MStatus::kInvalidParameter, "no vertex here, or world space");
    pNormals.clear();
    std::vector<int32_t> lSeen;
    for (int64_t k = (*mFirst)[mIndex]; k < (*mFirst)[mIndex + 1]; ++k) {
        int32_t n = m->normalIds[(*mFaceVertices)[k]];
        bool lNew = true;
        for (int32_t s : lSeen) lNew = lNew && s != n;
        if (!lNew) continue;
        lSeen.push_back(n);
        pNormals.append(MVector(m->normals[n][0], m->normals[n][1], m->normals[n][2]));
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MItMeshVertex::getConnectedFaces(MIntArray& pFaces) const {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshVertex::getConnectedFaces", lCall.Status());
    if (mIndex >= mCount || static_cast<size_t>(mIndex) + 1 >= mFirst->size() || mFaceVertices->size() != m->connects.size())
        return lCall.Done(MStatus::kInvalidParameter, "no vertex here");
    pFaces.clear();
    for (int64_t k = (*mFirst)[mIndex]; k < (*mFirst)[mIndex + 1]; ++k) {
        int64_t f = (*mFaceVertices)[k];
        // The polygon holding face vertex f: offsets are sorted.
        auto lIt = std::upper_bound(m->offsets.begin(), m->offsets.end(), f);
        // upper_bound finds the first offset beyond f, and the polygon before it holds f. With
        // offsets {0, 4, 7}, face vertex 5 gives position 2 and so polygon 1.
        int p = static_cast<int>(lIt - m->offsets.begin()) - 1;
        // Face vertices come in rising order, so a polygon that uses the vertex twice repeats at
        // once and comparing with the last entry is enough.
        if (pFaces.length() == 0 || pFaces[pFaces.length() - 1] != p) pFaces.append(p);
    }
    return lCall.Done(MStatus::kSuccess);
}

// ---- MItMeshPolygon -----------------------------------------------------------

bool MItMeshPolygon::Setup(uint32_t pNode, MStatus* pStatus) {
    // Needs no adjacency table: the polygon arrays can be indexed directly from mIndex.
    MeshData* m = pNode ? MeshOf(pNode) : nullptr;
    if (!m) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "not a mesh");
        return false;
    }
    mNode = pNode;
    mCount = static_cast<int>(m->counts.size());
    mIndex = 0;
    return true;
}

MItMeshPolygon::MItMeshPolygon(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MItMeshPolygon::MItMeshPolygon", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Setup(MeshNodeOf(pPath), &s);
    lCall.Done(s);
}

MItMeshPolygon::MItMeshPolygon(const MObject& pMesh, MStatus* pStatus) {
    VESK_CALL("MItMeshPolygon::MItMeshPolygon(object)", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    // A transform is accepted as well, through its first mesh child.
    Setup(ShapeOfKind(Access::Node(pMesh), MFn::kMesh), &s);
    lCall.Done(s);
}

bool MItMeshPolygon::isDone(MStatus* pStatus) const {
    ITER_MESH("MItMeshPolygon::isDone", true);
    (void)m;
    lCall.Done(MStatus::kSuccess);
    return mIndex >= mCount;
}

MStatus MItMeshPolygon::next() {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshPolygon::next", lCall.Status());
    (void)m;
    if (mIndex >= mCount) return lCall.Done(MStatus::kFailure, "past the last polygon");
    ++mIndex;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MItMeshPolygon::reset() {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshPolygon::reset", lCall.Status());
    mCount = static_cast<int>(m->counts.size());
    mIndex = 0;
    return lCall.Done(MStatus::kSuccess);
}

int MItMeshPolygon::index(MStatus* pStatus) const {
    ITER_MESH("MItMeshPolygon::index", -1);
    (void)m;
    lCall.Done(MStatus::kSuccess);
    return mIndex;
}

int MItMeshPolygon::count(MStatus* pStatus) const {
    ITER_MESH("MItMeshPolygon::count", 0);
    lCall.Done(MStatus::kSuccess);
    // Read from the mesh as it is now, whereas isDone and next go by the count taken at setup or
    // reset.
    return static_cast<int>(m->counts.size());
}

unsigned MItMeshPolygon::polygonVertexCount(MStatus* pStatus) const {
    ITER_MESH("MItMeshPolygon::polygonVertexCount", 0);
    if (mIndex >= mCount || static_cast<size_t>(mIndex) >= m->counts.size()) {
        lCall.Done(MStatus::kInvalidParameter, "past the last polygon");
        return 0;
    }
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(m->counts[mIndex]);
}

int MItMeshPolygon::vertexIndex(int pVertex, MStatus* pStatus) const {
    ITER_MESH("MItMeshPolygon::vertexIndex", -1);
    int64_t f;
    // FaceVertex checks the polygon against the present mesh as well as the corner, and f is set
    // only when it succeeds.
    if (mIndex >= mCount || !FaceVertex(*m, mIndex, pVertex, f)) {
        lCall.Done(MStatus::kInvalidParameter, "face vertex out of range");
        return -1;
    }
    lCall.Done(MStatus::kSuccess);
    return m->connects[f];
}

int MItMeshPolygon::normalIndex(int pVertex, MStatus* pStatus) const {
    ITER_MESH("MItMeshPolygon::normalIndex", -1);
    int64_t f;
    if (mIndex >= mCount || !FaceVertex(*m, mIndex, pVertex, f)) {
        lCall.Done(MStatus::kInvalidParameter, "face vertex out of range");
        return -1;
    }
    lCall.Done(MStatus::kSuccess);
    // An index into the table that MFnMesh::getNormals returns.
    return m->normalIds[f];
}

MStatus MItMeshPolygon::getUVIndex(int pVertex, int& pId, const MString* pSet) const {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshPolygon::getUVIndex", lCall.Status());
    const UvSet* s = FindSet(*m, pSet);
    int64_t f;
    if (!s) return lCall.Done(MStatus::kInvalidParameter, "no such UV set");
    if (mIndex >= mCount || !FaceVertex(*m, mIndex, pVertex, f)) return lCall.Done(MStatus::kInvalidParameter, "face vertex out of range");
    // As in getPolygonUVid, -1 with success means that the corner has no UV in this set.
    pId = s->ids[f];
    return lCall.Done(MStatus::kSuccess);
}

MStatus MItMeshPolygon::getVertices(MIntArray& pVertices) const {
    MStatus* pStatus = nullptr;
    ITER_MESH("MItMeshPolygon::getVertices", lCall.Status());
    if (mIndex >= mCount || static_cast<size_t>(mIndex) >= m->counts.size()) return lCall.Done(MStatus::kInvalidParameter, "past the last polygon");
    pVertices.setLength(static_cast<unsigned>(m->counts[mIndex]));
    // The vertices come in the polygon's stored order, so entry j agrees with vertexIndex(j).
    for (int32_t j = 0; j < m->counts[mIndex]; ++j) pVertices[j] = m->connects[m->offsets[mIndex] + j];
    return lCall.Done(MStatus::kSuccess);
}
