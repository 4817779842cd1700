// DAG paths.
#include <algorithm>

#include "host.h"
#include "vesk/mdagpath.h"

using namespace vesk::detail;

// Implements a DAG path as one counted reference to a chain of links that runs from the path's
// node up through its parents. Copies share the chain. Moving a path with push, pop or
// extendToShape doesn't alter a link; it switches this path to a new link or to one further up, so
// other paths on the same chain stay as they were. Methods that need a live path first go through
// Invalid, which fetches the link and records an error if the path is empty or no longer exists,
// and then read the node from the host.
MDagPath::MDagPath(const MDagPath& p) : mLink(p.mLink) { Retain(mLink); }

MDagPath& MDagPath::operator=(const MDagPath& p) {
    if (this != &p) {
        Retain(p.mLink);
        Release(mLink);
        mLink = p.mLink;
    }
    return *this;
}

MDagPath::~MDagPath() { Release(mLink); }

namespace {

// Returns success when the link can be used, so callers test for a false status. A failure is
// already recorded in the call and the caller just returns its default value; on success the
// caller still has to call Done. The link is borrowed and must not be released.
MStatus Invalid(ApiCall& pCall, const MDagPath& pPath, PathLink*& pLink) {
    pLink = Access::Link(pPath);
    if (!pLink) return pCall.Done(MStatus::kInvalidParameter, "empty path");
    if (!H().LinkValid(pLink)) return pCall.Done(MStatus::kNotFound, "the path no longer exists");
    return MStatus::kSuccess;
}

}  // namespace

MStatus MDagPath::getAPathTo(const MObject& pNode, MDagPath& pPath) {
    VESK_CALL("MDagPath::getAPathTo", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    Node* lNode = lHost.GetNode(Access::Node(pNode));
    if (!lNode) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    if (!lNode->kind->dag) return lCall.Done(MStatus::kInvalidParameter, "not a DAG node: " + lNode->name);
    if (lNode->kind->world) {
        // The world has no parent, so its path is a single link. NewLink hands over a reference
        // and FromLink takes its own, so ours is released afterwards.
        PathLink* lWorld = NewLink(lNode->id, nullptr);
        pPath = Access::FromLink(lWorld);
        Release(lWorld);
        return lCall.Done(MStatus::kSuccess);
    }
    PathLink* lLink = lHost.FirstPath(lNode->id);
    pPath = Access::FromLink(lLink);
    Release(lLink);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDagPath::getAllPathsTo(const MObject& pNode, std::vector<MDagPath>& pPaths) {
    VESK_CALL("MDagPath::getAllPathsTo", nullptr);
    if (lCall.Failed()) return lCall.Status();
    Host& lHost = H();
    // Cleared before the node is checked, so a bad node leaves an empty list and not the caller's
    // old entries.
    pPaths.clear();
    Node* lNode = lHost.GetNode(Access::Node(pNode));
    if (!lNode) return lCall.Done(MStatus::kNotFound, "Object does not exist");
    // The world is refused here, while getAPathTo gives it a one-link path.
    if (!lNode->kind->dag || lNode->kind->world) return lCall.Done(MStatus::kInvalidParameter, "not a DAG node: " + lNode->name);
    for (PathLink* l : lHost.AllPathsOf(lNode->id)) {
        pPaths.push_back(Access::FromLink(l));
        // AllPathsOf hands over one reference per link, and the stored path holds its own.
        Release(l);
    }
    return lCall.Done(MStatus::kSuccess);
}

// An invalid path is an answer here and not an error, so the status is success in both cases. Each
// link up to the root is checked, and an empty path is not valid.
bool MDagPath::isValid(MStatus* pStatus) const {
    VESK_CALL("MDagPath::isValid", pStatus);
    Host& lHost = H();
    for (PathLink* l = mLink; l; l = l->parent)
        if (!lHost.LinkValid(l)) {
            lCall.Done(MStatus::kSuccess);
            return false;
        }
    lCall.Done(MStatus::kSuccess);
    return mLink != nullptr;
}

MObject MDagPath::node(MStatus* pStatus) const {
    VESK_CALL("MDagPath::node", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MObject();
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(l->node);
}

MObject MDagPath::transform(MStatus* pStatus) const {
    VESK_CALL("MDagPath::transform", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MObject();
    Host& lHost = H();
    // Walks up from the path's own node to the nearest transform: a path ending in a shape gives
    // the transform above it. The root link is left out because it has no parent.
    for (; l && l->parent; l = l->parent)
        if (lHost.GetNode(l->node)->kind->IsA(MFn::kTransform)) {
            lCall.Done(MStatus::kSuccess);
            return Access::FromNode(l->node);
        }
    lCall.Done(MStatus::kInvalidParameter, "no transform on the path");
    return MObject();
}

unsigned MDagPath::length(MStatus* pStatus) const {
    VESK_CALL("MDagPath::length", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return 0;
    lCall.Done(MStatus::kSuccess);
    return l->depth;
}

MStatus MDagPath::push(const MObject& pChild) {
    VESK_CALL("MDagPath::push", nullptr);
    if (lCall.Failed()) return lCall.Status();
    PathLink* l;
    if (!Invalid(lCall, *this, l)) return lCall.Status();
    Node* lNode = H().GetNode(l->node);
    uint32_t lChild = Access::Node(pChild);
    // Only a direct child can be pushed, as each link stands for one step in the hierarchy.
    if (std::find(lNode->children.begin(), lNode->children.end(), lChild) == lNode->children.end())
        return lCall.Done(MStatus::kInvalidParameter, "not a child of the path's node");
    // The new link has the old one as its parent, so it must exist before this path lets go of the
    // old one. mLink takes over the reference from NewLink, hence no Retain.
    PathLink* lNew = NewLink(lChild, l);
    Release(mLink);
    mLink = lNew;
    return lCall.Done(MStatus::kSuccess);
}

MStatus MDagPath::pop(unsigned pCount) {
    VESK_CALL("MDagPath::pop", nullptr);
    if (lCall.Failed()) return lCall.Status();
    PathLink* l;
    if (!Invalid(lCall, *this, l)) return lCall.Status();
    // The bound keeps the loop below from walking past the root.
    if (pCount > l->depth) return lCall.Done(MStatus::kInvalidParameter, "the path is shorter");
    for (unsigned i = 0; i < pCount; ++i) l = l->parent;
    // Retain has to come first: the ancestor may be kept alive only by the link about to be
    // released. With a count of 0 both are the same link and the count ends where it began.
    Retain(l);
    Release(mLink);
    mLink = l;
    return lCall.Done(MStatus::kSuccess);
}

unsigned MDagPath::childCount(MStatus* pStatus) const {
    VESK_CALL("MDagPath::childCount", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return 0;
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(H().GetNode(l->node)->children.size());
}

// Returns the child as an object and leaves the path where it is; push is what moves it.
MObject MDagPath::child(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MDagPath::child", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MObject();
    Node* lNode = H().GetNode(l->node);
    if (pIndex >= lNode->children.size()) {
        lCall.Done(MStatus::kInvalidParameter, "child index out of range");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(lNode->children[pIndex]);
}

MStatus MDagPath::extendToShape() {
    VESK_CALL("MDagPath::extendToShape", nullptr);
    if (lCall.Failed()) return lCall.Status();
    PathLink* l;
    if (!Invalid(lCall, *this, l)) return lCall.Status();
    Host& lHost = H();
    Node* lNode = lHost.GetNode(l->node);
    // A path that already ends in a shape is left as it is and counts as success.
    if (lNode->kind->shape) return lCall.Done(MStatus::kSuccess);
    uint32_t lShape = 0;
    unsigned lShapes = 0;
    for (uint32_t c : lNode->children)
        if (lHost.GetNode(c)->kind->shape) {
            lShape = c;
            ++lShapes;
        }
    // lShape holds the last shape found, so it is only meaningful when there is exactly one. With
    // none or several the path stays unchanged.
    if (lShapes != 1) return lCall.Done(MStatus::kInvalidParameter, lShapes ? "more than one shape below" : "no shape below");
    PathLink* lNew = NewLink(lShape, l);
    Release(mLink);
    mLink = lNew;
    return lCall.Done(MStatus::kSuccess);
}

// The number is this path's position in the list from AllPathsOf, so it can change when instances
// are added or removed. If no path matches, the result is 0.
unsigned MDagPath::instanceNumber(MStatus* pStatus) const {
    VESK_CALL("MDagPath::instanceNumber", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return 0;
    Host& lHost = H();
    std::vector<PathLink*> lAll = lHost.AllPathsOf(l->node);
    unsigned lNumber = 0;
    for (size_t i = 0; i < lAll.size(); ++i) {
        MDagPath lOther = Access::FromLink(lAll[i]);
        // No early exit after a match, because the remaining links must still be released.
        if (lOther == *this) lNumber = static_cast<unsigned>(i);
        Release(lAll[i]);
    }
    lCall.Done(MStatus::kSuccess);
    return lNumber;
}

bool MDagPath::isInstanced(MStatus* pStatus) const {
    VESK_CALL("MDagPath::isInstanced", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return false;
    std::vector<PathLink*> lAll = H().AllPathsOf(l->node);
    // Only the number of paths matters, but the references still have to be given back. Releasing
    // them doesn't change the vector's size.
    for (PathLink* p : lAll) Release(p);
    lCall.Done(MStatus::kSuccess);
    return lAll.size() > 1;
}

MString MDagPath::fullPathName(MStatus* pStatus) const {
    VESK_CALL("MDagPath::fullPathName", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MString();
    lCall.Done(MStatus::kSuccess);
    return MString(H().FullPathName(l));
}

MString MDagPath::partialPathName(MStatus* pStatus) const {
    VESK_CALL("MDagPath::partialPathName", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MString();
    lCall.Done(MStatus::kSuccess);
    return MString(H().PartialPathName(l));
}

MFn::Type MDagPath::apiType(MStatus* pStatus) const {
    VESK_CALL("MDagPath::apiType", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MFn::kInvalid;
    lCall.Done(MStatus::kSuccess);
    return H().GetNode(l->node)->kind->type;
}

bool MDagPath::hasFn(MFn::Type pType, MStatus* pStatus) const {
    VESK_CALL("MDagPath::hasFn", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return false;
    lCall.Done(MStatus::kSuccess);
    // Tested before IsA, which would answer yes for kInvalid.
    if (pType == MFn::kInvalid) return false;
    Host& lHost = H();
    Node* n = lHost.GetNode(l->node);
    if (n->kind->IsA(pType)) return true;
    // A transform answers for its direct shapes too, not for deeper nodes.
    if (!n->kind->IsA(MFn::kTransform)) return false;
    for (uint32_t c : n->children) {
        Node* lChild = lHost.GetNode(c);
        // A transform with a camera directly below it thus answers yes for kCamera and also for
        // kShape.
        if (lChild && lChild->kind->shape && lChild->kind->IsA(pType)) return true;
    }
    return false;
}

// Differs from exclusiveMatrix only in the flag given to PathMatrix. On failure the result is a
// default MMatrix, so the status is the only sign of it.
MMatrix MDagPath::inclusiveMatrix(MStatus* pStatus) const {
    VESK_CALL("MDagPath::inclusiveMatrix", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MMatrix();
    lCall.Done(MStatus::kSuccess);
    return H().PathMatrix(l, true);
}

MMatrix MDagPath::exclusiveMatrix(MStatus* pStatus) const {
    VESK_CALL("MDagPath::exclusiveMatrix", pStatus);
    PathLink* l;
    if (lCall.Failed() || !Invalid(lCall, *this, l)) return MMatrix();
    lCall.Done(MStatus::kSuccess);
    return H().PathMatrix(l, false);
}

// Errors are reported under the name of the method called here. After a failure it is the default
// matrix that gets inverted.
MMatrix MDagPath::inclusiveMatrixInverse(MStatus* pStatus) const { return inclusiveMatrix(pStatus).inverse(); }

MMatrix MDagPath::exclusiveMatrixInverse(MStatus* pStatus) const { return exclusiveMatrix(pStatus).inverse(); }

// Compares by content, since two equal paths may have been built from separate links. Two
// instances of one node match at the first link and differ further up, where their parents differ.
bool MDagPath::operator==(const MDagPath& p) const {
    const PathLink* a = mLink;
    const PathLink* b = p.mLink;
    while (a && b) {
        // From a shared link upwards the chains are the same, so the rest needs no comparison.
        if (a == b) return true;
        if (a->node != b->node || a->depth != b->depth) return false;
        a = a->parent;
        b = b->parent;
    }
    // At least one chain has ended here, so this is true only if both have, as with two empty
    // paths.
    return a == b;
}
