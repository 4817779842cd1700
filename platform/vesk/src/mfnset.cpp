// Sets and shading groups: membership as connections into the set's
// "dagSetMembers", polygons of meshes kept with the mesh (sets.h).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

#include "geometry.h"
#include "host.h"
#include "sets.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnset.h"

namespace vesk {
namespace detail {

// Null gives false, here and in the two tests like it, so the result of GetNode can be passed
// straight in.
bool IsShadingGroup(const Node* pNode) { return pNode && pNode->kind->IsA(MFn::kShadingEngine); }

bool IsRenderableShape(const Node* pNode) {
    return pNode && pNode->kind->shape && (pNode->kind->IsA(MFn::kMesh) || pNode->kind->IsA(MFn::kNurbsSurface));
}

namespace {

bool IsSet(const Node* pNode) { return pNode && pNode->kind->IsA(MFn::kSet); }

// Gives a null plug when the node is gone or lacks the attribute. An index of -1 means the
// attribute itself and not one of its elements.
Plug AttrPlug(uint32_t pNode, const char* pName, int32_t pIndex) {
    Host& lHost = H();
    Node* n = lHost.GetNode(pNode);
    AttrPtr a;
    uint32_t lId;
    if (!n || !lHost.FindAttr(n, pName, a, lId)) return Plug();
    Plug p = lHost.MakePlug(pNode, a, lId);
    p.i0 = pIndex;
    return p;
}

// The node must not be null. Besides being a DAG node it must have "instObjGroups", since
// MemberPlug builds on that attribute.
bool HasInstances(const Node* pNode) {
    AttrPtr a;
    uint32_t lId;
    return pNode->kind->dag && H().FindAttr(pNode, "instObjGroups", a, lId);
}

// The plug that stands for the member in its connections.
Plug MemberPlug(uint32_t pNode, int32_t pInstance) {
    Node* n = H().GetNode(pNode);
    if (!n) return Plug();
    // Every instance has its own element, so two instances of one shape can be in different sets.
    // A negative instance counts as the first. Nodes without instances are linked through
    // "message".
    if (HasInstances(n)) return AttrPlug(pNode, "instObjGroups", pInstance < 0 ? 0 : pInstance);
    return AttrPlug(pNode, "message", -1);
}

// The connection from the member into the set; null when none.
const Connection* Link(uint32_t pSet, uint32_t pNode, int32_t pInstance) {
    Plug lMember = MemberPlug(pNode, pInstance);
    if (lMember.IsNull()) return nullptr;
    Host& lHost = H();
    const AttrDef* lMembers = AttrPlug(pSet, "dagSetMembers", -1).attr.get();
    // The element index on the set's side plays no part, so the link is found wherever the member
    // sits in the array. The pointer is for use before connections change.
    for (const Connection* c : lHost.DestinationsOf(lMember))
        if (c->dstNode == pSet && c->dstAttr.get() == lMembers) return c;
    return nullptr;
}

MStatus Join(uint32_t pSet, uint32_t pNode, int32_t pInstance, std::string* pError) {
    // Joining twice succeeds without a second connection. Callers that add polygons rely on this,
    // as the mesh may be linked already.
    if (Link(pSet, pNode, pInstance)) return MStatus::kSuccess;
    Host& lHost = H();
    Node* lSet = lHost.GetNode(pSet);
    Plug lArray = AttrPlug(pSet, "dagSetMembers", -1);
    if (lArray.IsNull()) {
        if (pError) *pError = "not a set: " + (lSet ? lSet->name : std::string());
        return MStatus::kInvalidParameter;
    }
    // The next index is one past the last element in use: after 0, 1 and 4 it is 5. Gaps are not
    // refilled, so a new member comes last when MembersOf sorts by index. An array without
    // elements starts at 0.
    int32_t lNext = 0;
    if (lSet->elements) {
        auto lIt = lSet->elements->find(lArray.attrId);
        if (lIt != lSet->elements->end() && !lIt->second.empty()) lNext = lIt->second.back() + 1;
    }
    lArray.i0 = lNext;
    return lHost.Connect(MemberPlug(pNode, pInstance), lArray, pError);
}

void Leave(uint32_t pSet, uint32_t pNode, int32_t pInstance) {
    const Connection* c = Link(pSet, pNode, pInstance);
    if (!c) return;
    // Both ends are copied into plugs first, so that Disconnect is not handed references into the
    // very connection it removes.
    Plug lSrc{c->srcNode, c->srcAttr, c->src.attr, c->src.i0, c->src.i1};
    Plug lDst{c->dstNode, c->dstAttr, c->dst.attr, c->dst.i0, c->dst.i1};
    H().Disconnect(lSrc, lDst, nullptr);
}

// The polygon groups of a mesh instance, sized to the polygon count.
std::vector<uint32_t>* FaceGroups(uint32_t pMesh, int32_t pInstance) {
    // Holds one number per polygon: the id of the shading group that has it, or 0 for none. The
    // table is sized on demand, so polygons added to the mesh since the last call start at 0. A
    // call for a higher instance may grow the outer vector and move the inner ones, so do not keep
    // the pointer across calls.
    MeshData* m = MeshOf(pMesh);
    if (!m) return nullptr;
    size_t lInstance = pInstance < 0 ? 0 : static_cast<size_t>(pInstance);
    if (m->faceGroups.size() <= lInstance) m->faceGroups.resize(lInstance + 1);
    std::vector<uint32_t>& g = m->faceGroups[lInstance];
    if (g.size() != m->counts.size()) g.resize(m->counts.size(), 0);
    return &g;
}

// Other shading groups the member is in; polygons of a mesh leave them.
MStatus TakeFromOtherGroups(uint32_t pSet, uint32_t pNode, int32_t pInstance, const std::vector<int32_t>* pFaces, bool pForce,
                            std::string* pError) {
    // Also hands the polygons over to pSet, so Join has to follow. Null pFaces means the whole
    // shape. Face indices must lie below the polygon count, since they are used here without a
    // test.
    Host& lHost = H();
    Node* lMember = lHost.GetNode(pNode);
    std::vector<uint32_t> lOthers;
    for (auto& lSet : SetsOf(pNode, pInstance))
        if (lSet.first != pSet && IsShadingGroup(lHost.GetNode(lSet.first))) lOthers.push_back(lSet.first);
    std::vector<uint32_t>* lGroups = lMember && lMember->kind->IsA(MFn::kMesh) ? FaceGroups(pNode, pInstance) : nullptr;
    // Without force the conflict is found before anything is written, so a refusal leaves the
    // groups as they were. For owners {7, 7, 0, 9} and set 9, polygons 2 and 3 pass, while polygon
    // 1 clashes because group 7 has it. A whole shape clashes as soon as it is in another shading
    // group.
    if (!pForce) {
        bool lClash = false;
        if (lGroups && pFaces) {
            for (int32_t f : *pFaces)
                if ((*lGroups)[static_cast<size_t>(f)] && (*lGroups)[static_cast<size_t>(f)] != pSet) lClash = true;
        } else {
            lClash = !lOthers.empty();
        }
        if (lClash) {
            if (pError) *pError = lMember->name + " is already in a shading group";
            return MStatus::kFailure;
        }
    }
    if (lGroups) {
        if (pFaces) {
            for (int32_t f : *pFaces) (*lGroups)[static_cast<size_t>(f)] = pSet;
        } else {
            std::fill(lGroups->begin(), lGroups->end(), pSet);
        }
        // Only groups the mesh was in can lose it: a mesh in none costs
        // nothing more than its polygons given.
        if (!lOthers.empty()) {
            // A group keeps its link while it still has a polygon. With owners {7, 7, 9, 9},
            // giving polygons 0 and 1 to set 9 leaves none for 7, so the mesh leaves 7; giving
            // just polygon 0 leaves {9, 7, 9, 9}, and 7 stays linked.
            std::unordered_set<uint32_t> lStill(lGroups->begin(), lGroups->end());
            for (uint32_t lOther : lOthers)
                if (!lStill.count(lOther)) Leave(lOther, pNode, pInstance);
        }
    } else {
        // A shape without polygon groups cannot be shared out, so it leaves its other shading
        // groups altogether.
        for (uint32_t lOther : lOthers) Leave(lOther, pNode, pInstance);
    }
    return MStatus::kSuccess;
}

int32_t InstanceOf(const PathLink* pLink) {
    Host& lHost = H();
    std::vector<PathLink*> lAll = lHost.AllPathsOf(pLink->node);
    int32_t lNumber = 0;
    for (size_t i = 0; i < lAll.size(); ++i) {
        // Full names are compared as well as pointers, because separate link objects can stand for
        // the same path. If nothing matches, the answer is instance 0.
        if (lAll[i] == pLink || lHost.FullPathName(lAll[i]) == lHost.FullPathName(const_cast<PathLink*>(pLink))) lNumber = static_cast<int32_t>(i);
        // AllPathsOf hands its links over to the caller, so each has to be released, matched or
        // not.
        Release(lAll[i]);
    }
    return lNumber;
}

// "12" or "2:5" into polygon indices below pCount.
bool ParseFaces(const std::string& pText, int32_t pCount, std::vector<int32_t>& pFaces) {
    size_t lColon = pText.find(':');
    // Without a colon both ends are the same text, so "12" becomes the range 12 to 12. With 6
    // polygons "2:5" gives 2, 3, 4 and 5, while "2:6", "5:2" and ":5" are refused.
    std::string lA = pText.substr(0, lColon), lB = lColon == std::string::npos ? lA : pText.substr(lColon + 1);
    auto Number = [](const std::string& s, long& v) {
        // Nine digits at most keep the value inside a 32-bit long, so strtol cannot overflow.
        if (s.empty() || s.size() > 9) return false;
        for (char c : s)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = std::strtol(s.c_str(), nullptr, 10);
        return true;
    };
    long a = 0, b = 0;
    if (!Number(lA, a) || !Number(lB, b) || a > b || b >= pCount) return false;
    // Indices are appended after both ends have passed, so a refused text leaves pFaces unchanged.
    for (long f = a; f <= b; ++f) pFaces.push_back(static_cast<int32_t>(f));
    return true;
}

}  // namespace

std::vector<SetMember> MembersOf(uint32_t pSet) {
    std::vector<SetMember> lOut;
    Host& lHost = H();
    Node* lSet = lHost.GetNode(pSet);
    Plug lArray = AttrPlug(pSet, "dagSetMembers", -1);
    if (!lSet || lArray.IsNull()) return lOut;
    std::vector<std::pair<int32_t, const Connection*>> lLinks;
    for (uint32_t lId : lSet->conns) {
        const Connection& c = lHost.scene.conns[lId];
        // The scene's table can hold dead connections, and the set's list can name links to its
        // other attributes, so the link must be alive and end in this set's member array.
        if (c.alive && c.dstNode == pSet && c.dst.attr == lArray.attrId) lLinks.emplace_back(c.dst.i0, &c);
    }
    // Sorting by element index gives a stable order, and since Join appends at the end, it is the
    // order in which the members joined.
    std::sort(lLinks.begin(), lLinks.end(), [](const std::pair<int32_t, const Connection*>& a, const std::pair<int32_t, const Connection*>& b) {
        return a.first < b.first;
    });
    for (auto& l : lLinks) {
        SetMember m;
        m.node = l.second->srcNode;
        Node* n = lHost.GetNode(m.node);
        m.instance = n && HasInstances(n) ? l.second->src.i0 : -1;
        if (n && n->kind->IsA(MFn::kMesh) && IsShadingGroup(lSet)) {
            std::vector<uint32_t>* g = FaceGroups(m.node, m.instance);
            // An empty face list stands for the whole mesh. For set 9, owners {9, 9, 9} count 3 of
            // 3 and list nothing, while {9, 0, 9} lists polygons 0 and 2.
            if (g && std::count(g->begin(), g->end(), pSet) != static_cast<std::ptrdiff_t>(g->size()))
                for (size_t f = 0; f < g->size(); ++f)
                    if ((*g)[f] == pSet) m.faces.push_back(static_cast<int32_t>(f));
        }
        lOut.push_back(m);
    }
    return lOut;
}

std::vector<std::pair<uint32_t, std::vector<int32_t>>> SetsOf(uint32_t pNode, int32_t pInstance) {
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> lOut;
    Host& lHost = H();
    Plug lMember = MemberPlug(pNode, pInstance);
    if (lMember.IsNull()) return lOut;
    // Looks from the member's side at what MembersOf reads from the set's. The attribute name is
    // tested because the same plug may also feed other inputs of a set.
    for (const Connection* c : lHost.DestinationsOf(lMember)) {
        Node* lSet = lHost.GetNode(c->dstNode);
        if (!IsSet(lSet) || c->dstAttr->longName != "dagSetMembers") continue;
        std::vector<int32_t> lFaces;
        Node* n = lHost.GetNode(pNode);
        if (n->kind->IsA(MFn::kMesh) && IsShadingGroup(lSet)) {
            std::vector<uint32_t>* g = FaceGroups(pNode, pInstance);
            if (g && std::count(g->begin(), g->end(), c->dstNode) != static_cast<std::ptrdiff_t>(g->size()))
                for (size_t f = 0; f < g->size(); ++f)
                    if ((*g)[f] == c->dstNode) lFaces.push_back(static_cast<int32_t>(f));
        }
        lOut.emplace_back(c->dstNode, lFaces);
    }
    return lOut;
}

MStatus AddMember(uint32_t pSet, uint32_t pNode, int32_t pInstance, bool pForce, std::string* pError) {
    Host& lHost = H();
    Node* lSet = lHost.GetNode(pSet);
    Node* lNode = lHost.GetNode(pNode);
    if (!IsSet(lSet) || !lNode) {
        if (pError) *pError = "Object does not exist";
        return MStatus::kNotFound;
    }
    // Plain sets may overlap freely; a shape entering a shading group is first taken from the
    // others. That step comes before Join because it can refuse.
    if (IsShadingGroup(lSet)) {
        if (!IsRenderableShape(lNode)) {
            if (pError) *pError = "a shading group holds only mesh and surface shapes: " + lNode->name;
            return MStatus::kInvalidParameter;
        }
        MStatus s = TakeFromOtherGroups(pSet, pNode, pInstance, nullptr, pForce, pError);
        if (!s) return s;
    }
    // Nodes without instances are brought to -1 whatever the caller passed; for them MemberPlug
    // uses "message".
    return Join(pSet, pNode, HasInstances(lNode) ? pInstance : -1, pError);
}

MStatus AddFaces(uint32_t pSet, uint32_t pMesh, int32_t pInstance, const std::vector<int32_t>& pFaces, bool pForce, std::string* pError) {
    Host& lHost = H();
    Node* lSet = lHost.GetNode(pSet);
    Node* lMesh = lHost.GetNode(pMesh);
    // The test on MeshOf matters for the next step: with mesh data present FaceGroups cannot
    // return null, so the polygons given are really recorded.
    if (!IsShadingGroup(lSet) || !lMesh || !lMesh->kind->IsA(MFn::kMesh) || !MeshOf(pMesh)) {
        if (pError) *pError = "polygons go only to shading groups, from meshes";
        return MStatus::kInvalidParameter;
    }
    MStatus s = TakeFromOtherGroups(pSet, pMesh, pInstance, &pFaces, pForce, pError);
    if (!s) return s;
    // Does nothing when the mesh is already linked from earlier polygons; the ones just given have
    // then simply joined those.
    return Join(pSet, pMesh, pInstance, pError);
}

MStatus RemoveMember(uint32_t pSet, uint32_t pNode, int32_t pInstance, std::string* pError) {
    Host& lHost = H();
    Node* lNode = lHost.GetNode(pNode);
    if (!lNode || !IsSet(lHost.GetNode(pSet))) {
        if (pError) *pError = "Object does not exist";
        return MStatus::kNotFound;
    }
    int32_t lInstance = HasInstances(lNode) ? pInstance : -1;
    if (!Link(pSet, pNode, lInstance)) {
        if (pError) *pError = lNode->name + " is not a member";
        return MStatus::kNotFound;
    }
    if (lNode->kind->IsA(MFn::kMesh))
        if (std::vector<uint32_t>* g = FaceGroups(pNode, lInstance)) std::replace(g->begin(), g->end(), pSet, 0u);
    Leave(pSet, pNode, lInstance);
    return MStatus::kSuccess;
}

// Reads three forms: a node name, polygons such as "shape.f[2:5]", and an instance plug. Results
// are appended to pOut. A text with a dot is never expanded to child shapes, whatever pRenderable
// says.
MStatus ResolveMembers(const std::string& pText, bool pRenderable, std::vector<MemberRef>& pOut, std::string* pError) {
    Host& lHost = H();
    size_t lDot = pText.find('.');
    if (lDot != std::string::npos) {
        std::string lNodeName = pText.substr(0, lDot), lRest = pText.substr(lDot + 1);
        MDagPath lPath;
        uint32_t lNode = 0;
        MStatus s = lHost.ResolveNode(lNodeName, lNode, &lPath, pError);
        if (!s) return s;
        PathLink* l = Access::Link(lPath);
        Node* n = lHost.GetNode(lNode);
        // Polygons: "f[i]" or "f[i:j]".
        if (lRest.size() > 3 && lRest.compare(0, 2, "f[") == 0 && lRest.back() == ']') {
            MeshData* m = n && n->kind->IsA(MFn::kMesh) ? MeshOf(lNode) : nullptr;
            MemberRef r;
            r.node = lNode;
            r.instance = l ? InstanceOf(l) : 0;
            r.faces = true;
            // Strips "f[" and "]": "f[2:5]" has 6 characters, so substr(2, 3) leaves "2:5". The
            // length test above makes sure that something stands between the brackets.
            if (!m || !ParseFaces(lRest.substr(2, lRest.size() - 3), static_cast<int32_t>(m->counts.size()), r.faceList)) {
                if (pError) *pError = "No polygons match: " + pText;
                return MStatus::kInvalidParameter;
            }
            pOut.push_back(r);
            return MStatus::kSuccess;
        }
        // An instance plug, as plug names give it.
        Plug lPlug;
        s = lHost.ResolvePlug(pText, lPlug, pError);
        if (!s) return s;
        // Other attributes are no members, and a negative index means the plug names the array and
        // not one instance.
        if (lPlug.attr->longName != "instObjGroups" || lPlug.i0 < 0) {
            if (pError) *pError = "Not a set member: " + pText;
            return MStatus::kInvalidParameter;
        }
        std::vector<PathLink*> lAll = lHost.AllPathsOf(lNode);
        // The links were fetched just to be counted, so they can be released before the size is
        // compared.
        for (PathLink* p : lAll) Release(p);
        if (static_cast<size_t>(lPlug.i0) >= lAll.size()) {
            if (pError) *pError = "No such instance: " + pText;
            return MStatus::kInvalidParameter;
        }
        MemberRef r;
        r.node = lNode;
        r.instance = lPlug.i0;
        pOut.push_back(r);
        return MStatus::kSuccess;
    }
    uint32_t lNode = 0;
    MDagPath lPath;
    MStatus s = lHost.ResolveNode(pText, lNode, &lPath, pError);
    if (!s) return s;
    Node* n = lHost.GetNode(lNode);
    PathLink* l = Access::Link(lPath);
    if (pRenderable && n->kind->IsA(MFn::kTransform)) {
        size_t lBefore = pOut.size();
        // Takes direct children alone; shapes further down are not looked for.
        for (uint32_t c : n->children) {
            Node* lChild = lHost.GetNode(c);
            if (!IsRenderableShape(lChild)) continue;
            MemberRef r;
            r.node = c;
            // The shape's instance under this transform's path.
            r.instance = 0;
            if (l) {
                std::vector<PathLink*> lAll = lHost.AllPathsOf(c);
                for (size_t i = 0; i < lAll.size(); ++i) {
                    // A shape can have several parents, so its instance is the one whose parent
                    // path has the same full name as the transform's. Without a path it stays 0.
                    if (lAll[i]->parent && lHost.FullPathName(lAll[i]->parent) == lHost.FullPathName(l)) r.instance = static_cast<int32_t>(i);
                    Release(lAll[i]);
                }
            }
            pOut.push_back(r);
        }
        // pOut may hold entries from earlier calls, so the count before the loop tells whether
        // this transform added something.
        if (pOut.size() == lBefore) {
            if (pError) *pError = "no mesh or surface shape under " + n->name;
            return MStatus::kInvalidParameter;
        }
        return MStatus::kSuccess;
    }
    MemberRef r;
    r.node = lNode;
    // A node that resolves without a path has no instance number and gets -1.
    r.instance = l ? InstanceOf(l) : -1;
    pOut.push_back(r);
    return MStatus::kSuccess;
}

MStatus AddRef(uint32_t pSet, const MemberRef& pRef, bool pForce, std::string* pError) {
    if (pRef.faces) return AddFaces(pSet, pRef.node, pRef.instance, pRef.faceList, pForce, pError);
    return AddMember(pSet, pRef.node, pRef.instance, pForce, pError);
}

}  // namespace detail
}  // namespace vesk

using namespace vesk::detail;

namespace {

// On null the failure is already noted in pCall, so callers just return. Id 0 means nothing was
// attached; an id without a node means the node has been deleted since.
Node* SetAttached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    Node* n = lId ? H().GetNode(lId) : nullptr;
    if (!n) pCall.Done(lId ? MStatus::kNotFound : MStatus::kInvalidParameter, lId ? "Object does not exist" : "no object attached");
    return n;
}

// The path's node and instance; false for an invalid path.
bool PathMember(const MDagPath& pPath, uint32_t& pNode, int32_t& pInstance) {
    PathLink* l = Access::Link(pPath);
    // A path object can outlive the nodes it names, so the link is checked before its node is
    // read.
    if (!l || !H().LinkValid(l)) return false;
    pNode = l->node;
    MStatus s;
    pInstance = static_cast<int32_t>(pPath.instanceNumber(&s));
    return static_cast<bool>(s);
}

MObject FacesComponent(const std::vector<int32_t>& pFaces) {
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kComponent;
    lBody->componentType = MFn::kSingleIndexedComponent;
    lBody->indices = pFaces;
    return Access::FromBody(lBody);
}

// Adds the path's instance; a transform given to a shading group adds its
// direct renderable shapes.
MStatus AddPath(uint32_t pSet, const MDagPath& pPath, std::string* pError) {
    uint32_t lNode = 0;
    int32_t lInstance = 0;
    if (!PathMember(pPath, lNode, lInstance)) {
        if (pError) *pError = "the path does not exist";
        return MStatus::kNotFound;
    }
    Host& lHost = H();
    Node* n = lHost.GetNode(lNode);
    if (IsShadingGroup(lHost.GetNode(pSet)) && n->kind->IsA(MFn::kTransform)) {
        std::vector<MemberRef> lRefs;
        // The transform goes in by its full path name, so that ResolveMembers can pick the shape
        // instances under this very path and not under another instance of the transform.
        MStatus s = ResolveMembers(lHost.FullPathName(Access::Link(pPath)), true, lRefs, pError);
        if (!s) return s;
        for (const MemberRef& r : lRefs) {
            // Not forced, so a shape that is already in another shading group ends the loop with
            // an error; shapes added before it stay in the set.
            s = AddRef(pSet, r, false, pError);
            if (!s) return s;
        }
        return MStatus::kSuccess;
    }
    return AddMember(pSet, lNode, lInstance, false, pError);
}

}  // namespace

MFnSet::MFnSet(const MObject& pObject, MStatus* pStatus) {
    VESK_CALL("MFnSet::MFnSet", pStatus);
    if (lCall.Failed()) return;
    MStatus s;
    Attach(pObject, &s);
    lCall.Done(s);
}

MObject MFnSet::create(const MSelectionList& pMembers, Restriction pRestriction, MStatus* pStatus) {
    VESK_CALL("MFnSet::create", pStatus);
    if (lCall.Failed()) return MObject();
    // Refused before a node is created, so there is nothing to undo on this way out.
    if (pRestriction != kNone && pRestriction != kRenderableOnly) {
        lCall.Done(MStatus::kInvalidParameter, "this host makes plain sets and shading groups only");
        return MObject();
    }
    Host& lHost = H();
    Node* lSet = lHost.CreateNode(FindKind(pRestriction == kRenderableOnly ? "shadingEngine" : "objectSet"), std::string(), 0);
    lHost.Touch();
    for (const MSelectionList::Item& lItem : pMembers.items()) {
        std::string lError;
        MStatus s = lItem.kind == MSelectionList::Item::kPath ? AddPath(lSet->id, lItem.path, &lError)
                    : lItem.kind == MSelectionList::Item::kNode ? AddMember(lSet->id, Access::Node(lItem.node), -1, false, &lError)
                                                                 : MStatus(MStatus::kInvalidParameter, "a plug is no set member");
        if (!s) {
            // Nothing half made is left behind.
            lHost.DeleteNodes({lSet->id});
            // The plug case fills no lError, so the text is then taken from the status itself.
            lCall.Done(s.statusCode(), lError.empty() ? s.errorString().str() : lError);
            return MObject();
        }
    }
    // Attached after the last member is in; a failed create leaves the object attached to what it
    // had before.
    mObject = Access::FromNode(lSet->id);
    lCall.Done(MStatus::kSuccess);
    return mObject;
}

MFnSet::Restriction MFnSet::restriction(MStatus* pStatus) const {
    VESK_CALL("MFnSet::restriction", pStatus);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return kNone;
    lCall.Done(MStatus::kSuccess);
    // The restriction is not stored: it follows from the kind of node that create chose.
    return IsShadingGroup(n) ? kRenderableOnly : kNone;
}

MStatus MFnSet::getMembers(MSelectionList& pMembers, bool) const {
    VESK_CALL("MFnSet::getMembers", nullptr);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return lCall.Status();
    Host& lHost = H();
    pMembers.clear();
    for (const SetMember& m : MembersOf(n->id)) {
        Node* lMember = lHost.GetNode(m.node);
        if (!lMember) continue;
        // Nodes outside the DAG have no path and go in as plain nodes. Others go in as the path of
        // their instance, with a polygon component when the set has just part of a mesh.
        if (!lMember->kind->dag) {
            pMembers.add(Access::FromNode(m.node));
            continue;
        }
        std::vector<PathLink*> lAll = lHost.AllPathsOf(m.node);
        size_t lInstance = m.instance < 0 ? 0 : static_cast<size_t>(m.instance);
        // An instance number beyond the paths that exist now is skipped. The links are released
        // after add has used them.
        if (lInstance < lAll.size()) pMembers.add(Access::FromLink(lAll[lInstance]), m.faces.empty() ? MObject() : FacesComponent(m.faces));
        for (PathLink* p : lAll) Release(p);
    }
    return lCall.Done(MStatus::kSuccess);
}

bool MFnSet::isMember(const MDagPath& pPath, MStatus* pStatus) const {
    VESK_CALL("MFnSet::isMember", pStatus);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return false;
    uint32_t lNode = 0;
    int32_t lInstance = 0;
    if (!PathMember(pPath, lNode, lInstance)) {
        lCall.Done(MStatus::kNotFound, "the path does not exist");
        return false;
    }
    lCall.Done(MStatus::kSuccess);
    // A mesh counts as a member even when the set has just some of its polygons, as SetsOf lists
    // the set either way. A false result with a success status means the path is valid but not in
    // the set.
    for (auto& s : SetsOf(lNode, lInstance))
        if (s.first == n->id) return true;
    return false;
}

MStatus MFnSet::addMember(const MDagPath& pPath) {
    VESK_CALL("MFnSet::addMember", nullptr);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return lCall.Status();
    std::string lError;
    MStatus s = AddPath(n->id, pPath, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

MStatus MFnSet::addMembers(const MSelectionList& pMembers) {
    VESK_CALL("MFnSet::addMembers", nullptr);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return lCall.Status();
    // Works item by item and stops at the first failure, keeping what was added before. A
    // component counts for shading groups alone; a plain set takes the path as a whole.
    for (const MSelectionList::Item& lItem : pMembers.items()) {
        std::string lError;
        MStatus s = lItem.kind == MSelectionList::Item::kPath && !lItem.component.isNull() && IsShadingGroup(n)
                        ? AddPathPolygons(n->id, lItem.path, lItem.component, &lError)
                    : lItem.kind == MSelectionList::Item::kPath ? AddPath(n->id, lItem.path, &lError)
                    : lItem.kind == MSelectionList::Item::kNode ? AddMember(n->id, Access::Node(lItem.node), -1, false, &lError)
                                                                 : MStatus(MStatus::kInvalidParameter, "a plug is no set member");
        if (!s) return lCall.Done(s.statusCode(), lError);
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnSet::removeMember(const MDagPath& pPath) {
    VESK_CALL("MFnSet::removeMember", nullptr);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return lCall.Status();
    uint32_t lNode = 0;
    int32_t lInstance = 0;
    if (!PathMember(pPath, lNode, lInstance)) return lCall.Done(MStatus::kNotFound, "the path does not exist");
    std::string lError;
    // A transform is not expanded here as addMember does for shading groups: the path must name
    // the member itself.
    MStatus s = RemoveMember(n->id, lNode, lInstance, &lError);
    return lCall.Done(s ? s : MStatus(s.statusCode(), lError));
}

MStatus MFnSet::clear() {
    VESK_CALL("MFnSet::clear", nullptr);
    Node* n = SetAttached(lCall, mObject);
    if (!n) return lCall.Status();
    // MembersOf returns a list of its own, so links can be removed while the loop runs over it.
    for (const SetMember& m : MembersOf(n->id)) RemoveMember(n->id, m.node, m.instance, nullptr);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnDagNode::getConnectedSetsAndMembers(unsigned pInstance, MObjectArray& pSets, MObjectArray& pComponents,
                                               bool pRenderableSetsOnly) const {
    VESK_CALL("MFnDagNode::getConnectedSetsAndMembers", nullptr);
    if (lCall.Failed()) return lCall.Status();
    MStatus lAttach;
    uint32_t lId = NodeId(&lAttach);
    if (!lId) return lCall.Done(lAttach);
    Host& lHost = H();
    std::vector<PathLink*> lAll = lHost.AllPathsOf(lId);
    // The links are needed just for their number, which is checked before pInstance is cast to a
    // signed type. The output arrays are cleared after that check, so a failed call leaves them as
    // they were.
    for (PathLink* p : lAll) Release(p);
    if (pInstance >= lAll.size()) return lCall.Done(MStatus::kInvalidParameter, "instance number out of range");
    pSets.clear();
    pComponents.clear();
    for (auto& s : SetsOf(lId, static_cast<int32_t>(pInstance))) {
        if (pRenderableSetsOnly && !IsShadingGroup(lHost.GetNode(s.first))) continue;
        pSets.append(Access::FromNode(s.first));
        // Both arrays grow together, so entry i of one belongs to entry i of the other. A null
        // object means the whole shape is in that set.
        pComponents.append(s.second.empty() ? MObject() : FacesComponent(s.second));
    }
    return lCall.Done(MStatus::kSuccess);
}
