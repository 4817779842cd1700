// Function set of DAG nodes.
#include <algorithm>

#include "host.h"
#include "vesk/mfndagnode.h"

using namespace vesk::detail;

// Attaches by object and gives no path, so path queries on this function set start from the node's
// first path.
MFnDagNode::MFnDagNode(const MObject& pNode, MStatus* pStatus) {
    VESK_CALL("MFnDagNode::MFnDagNode", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pNode, &lStatus);
    lCall.Done(lStatus);
}

// Leaves the work to setObject, which validates the path and sets mObject and mPath together.
MFnDagNode::MFnDagNode(const MDagPath& pPath, MStatus* pStatus) {
    VESK_CALL("MFnDagNode::MFnDagNode(path)", pStatus);
    if (lCall.Failed()) return;
    lCall.Done(setObject(pPath));
}

// Drops the old path before attaching. PathOf prefers mPath without checking which node it ends
// at, so a path left from the previous node would give wrong names and paths for the new one.
MStatus MFnDagNode::setObject(const MObject& pObject) {
    mPath = MDagPath();
    return Attach(pObject, nullptr);
}

// Attaches the node at the end of the path and remembers the path itself, so that later queries
// answer for this instance. mPath is set only once Attach has succeeded.
MStatus MFnDagNode::setObject(const MDagPath& pPath) {
    PathLink* l = Access::Link(pPath);
    mPath = MDagPath();
    if (!l || !H().LinkValid(l)) {
        // An invalid path also detaches the previous node; later calls then report that no node is
        // attached instead of answering for the old one.
        mObject = MObject();
        return MStatus(MStatus::kNotFound, "the path does not exist");
    }
    MStatus lStatus = Attach(Access::FromNode(l->node), nullptr);
    if (lStatus) mPath = pPath;
    return lStatus;
}

namespace {

// Common entry check of the methods below. An id of 0 gives kInvalidParameter, an id without a
// live node gives kNotFound, and a null result means the status is already set. On success the
// caller still has to record one.
Node* DagAttached(ApiCall& pCall, const MObject& pObject) {
    if (pCall.Failed()) return nullptr;
    uint32_t lId = Access::Node(pObject);
    if (!lId) {
        pCall.Done(MStatus::kInvalidParameter, "no node attached");
        return nullptr;
    }
    Node* lNode = H().GetNode(lId);
    if (!lNode) pCall.Done(MStatus::kNotFound, "Object does not exist");
    return lNode;
}

// The attached path, or the node's first path (retained).
PathLink* PathOf(const MDagPath& pPath, uint32_t pNode) {
    // The caller owns one reference to the result and must release it. FirstPath already returns a
    // retained link, so the borrowed one is retained here to make both cases alike. pNode matters
    // only for the fallback, which relies on mPath and mObject naming the same node.
    PathLink* l = Access::Link(pPath);
    if (l && H().LinkValid(l)) {
        Retain(l);
        return l;
    }
    return H().FirstPath(pNode);
}

}  // namespace

MObject MFnDagNode::create(const MString& pTypeName, const MObject& pParent, MStatus* pStatus) {
    return create(pTypeName, MString(), pParent, pStatus);
}

MObject MFnDagNode::create(const MString& pTypeName, const MString& pName, const MObject& pParent, MStatus* pStatus) {
    VESK_CALL("MFnDagNode::create", pStatus);
    if (lCall.Failed()) return MObject();
    Host& lHost = H();
    const KindInfo* lKind = FindKind(pTypeName.str());
    // The kind must be known, creatable and a DAG kind. This and the parent checks come before any
    // CreateNode call, so a refused request leaves the scene unchanged.
    if (!lKind || !lKind->creatable || !lKind->dag) {
        lCall.Done(MStatus::kInvalidParameter, "Unknown DAG node type: " + pTypeName.str());
        return MObject();
    }
    uint32_t lParent = 0;
    // A null parent is allowed and leaves lParent at 0, meaning no parent was given. A parent
    // object whose node is gone is an error, not a request for the top level.
    if (!pParent.isNull()) {
        Node* lParentNode = lHost.GetNode(Access::Node(pParent));
        if (!lParentNode) {
            lCall.Done(MStatus::kNotFound, "the parent does not exist");
            return MObject();
        }
        // Only DAG nodes that are not shapes can take children here.
        if (!lParentNode->kind->dag || lParentNode->kind->shape) {
            lCall.Done(MStatus::kInvalidParameter, "cannot parent under " + lParentNode->name);
            return MObject();
        }
        lParent = lParentNode->id;
    }
    Node* lAnswer;
    // A shape cannot stand without a transform, so one is created first and takes the requested
    // name. That transform, not the shape, becomes the attached object and the return value.
    if (lKind->shape && !lParent) {
        Node* lTransform = lHost.CreateNode(FindKind("transform"), pName.str(), 0);
        std::string lBase = lTransform->name;
        size_t lColon = lBase.rfind(':');
        // The shape's name is built from the name the transform really received, without its
        // namespace: a transform called "set:key" gives "keyShape".
        lHost.CreateNode(lKind, (lColon == std::string::npos ? lBase : lBase.substr(lColon + 1)) + "Shape", lTransform->id);
        lAnswer = lTransform;
    } else {
        lAnswer = lHost.CreateNode(lKind, pName.str(), lParent);
    }
    mObject = Access::FromNode(lAnswer->id);
    // A new node has one path; it is worked out when asked for.
    mPath = MDagPath();
    lCall.Done(MStatus::kSuccess);
    return mObject;
}

unsigned MFnDagNode::parentCount(MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::parentCount", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return 0;
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(lNode->parents.size());
}

MObject MFnDagNode::parent(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::parent", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return MObject();
    // The index is unsigned, so this one test covers the whole range; with two parents, 0 and 1
    // pass and 2 is refused.
    if (pIndex >= lNode->parents.size()) {
        lCall.Done(MStatus::kInvalidParameter, "parent index out of range");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(lNode->parents[pIndex]);
}

unsigned MFnDagNode::childCount(MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::childCount", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return 0;
    lCall.Done(MStatus::kSuccess);
    return static_cast<unsigned>(lNode->children.size());
}

MObject MFnDagNode::child(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::child", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return MObject();
    if (pIndex >= lNode->children.size()) {
        lCall.Done(MStatus::kInvalidParameter, "child index out of range");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromNode(lNode->children[pIndex]);
}

// Reparent links the child first, and only then is the child moved to pIndex. With kNextPos, or an
// index beyond the updated list, it stays where Reparent put it.
MStatus MFnDagNode::addChild(MObject& pChild, unsigned pIndex, bool pKeepExistingParents) {
    VESK_CALL("MFnDagNode::addChild", nullptr);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    std::string lError;
    Host& lHost = H();
    uint32_t lChild = Access::Node(pChild);
    MStatus lStatus = lHost.Reparent(lChild, lNode->id, pKeepExistingParents, &lError);
    if (!lStatus) return lCall.Done(lStatus.statusCode(), lError);
    if (pIndex != kNextPos && pIndex < lNode->children.size()) {
        auto lIt = std::find(lNode->children.begin(), lNode->children.end(), lChild);
        lNode->children.erase(lIt);
        // The index was checked against the size before the erase, so it is still a valid insert
        // position. With three children and pIndex 2, two remain after the erase and begin() + 2
        // is the end, making the child last.
        lNode->children.insert(lNode->children.begin() + pIndex, lChild);
    }
    return lCall.Done(MStatus::kSuccess);
}

MStatus MFnDagNode::removeChild(MObject& pChild) {
    VESK_CALL("MFnDagNode::removeChild", nullptr);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    MStatus lStatus = H().RemoveParent(Access::Node(pChild), lNode->id);
    // Keeps the code from RemoveParent but replaces the text with one that names this node.
    return lCall.Done(lStatus ? lStatus : MStatus(lStatus.statusCode(), "not a child of " + lNode->name));
}

// Resolves the index to a node id and removes this node as its parent, which leaves the child's
// other parents out of the request.
MStatus MFnDagNode::removeChildAt(unsigned pIndex) {
    VESK_CALL("MFnDagNode::removeChildAt", nullptr);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    if (pIndex >= lNode->children.size()) return lCall.Done(MStatus::kInvalidParameter, "child index out of range");
    return lCall.Done(H().RemoveParent(lNode->children[pIndex], lNode->id));
}

// Compares node ids among the direct children only. A node that is not a child gives false with a
// success status.
bool MFnDagNode::hasChild(const MObject& pNode, MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::hasChild", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return false;
    lCall.Done(MStatus::kSuccess);
    return std::find(lNode->children.begin(), lNode->children.end(), Access::Node(pNode)) != lNode->children.end();
}

bool MFnDagNode::hasParent(const MObject& pNode, MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::hasParent", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return false;
    lCall.Done(MStatus::kSuccess);
    return std::find(lNode->parents.begin(), lNode->parents.end(), Access::Node(pNode)) != lNode->parents.end();
}

// Looks one level up only: a grandparent gives false.
bool MFnDagNode::isChildOf(const MObject& pNode, MStatus* pStatus) const { return hasParent(pNode, pStatus); }

bool MFnDagNode::isParentOf(const MObject& pNode, MStatus* pStatus) const { return hasChild(pNode, pStatus); }

// Without pIndirect only the node's own parents count. With it, instancing higher up counts too: a
// shape under one transform that sits under two groups has one parent but two paths, so the
// answers are false and true.
bool MFnDagNode::isInstanced(bool pIndirect, MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::isInstanced", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return false;
    lCall.Done(MStatus::kSuccess);
    if (!pIndirect) return lNode->parents.size() > 1;
    std::vector<PathLink*> lAll = H().AllPathsOf(lNode->id);
    // AllPathsOf returns retained links, so each needs a Release even though only their number is
    // used.
    for (PathLink* l : lAll) Release(l);
    return lAll.size() > 1;
}

unsigned MFnDagNode::instanceCount(bool pTotal, MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::instanceCount", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return 0;
    lCall.Done(MStatus::kSuccess);
    if (!pTotal) return static_cast<unsigned>(lNode->parents.size());
    std::vector<PathLink*> lAll = H().AllPathsOf(lNode->id);
    for (PathLink* l : lAll) Release(l);
    return static_cast<unsigned>(lAll.size());
}

// Names the attached instance if its path is still valid, otherwise the node's first path. An
// instanced node can therefore give different names depending on how it was attached.
MString MFnDagNode::fullPathName(MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::fullPathName", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return MString();
    PathLink* l = PathOf(mPath, lNode->id);
    std::string lName = H().FullPathName(l);
    Release(l);
    lCall.Done(MStatus::kSuccess);
    return MString(lName);
}

MString MFnDagNode::partialPathName(MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::partialPathName", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return MString();
    PathLink* l = PathOf(mPath, lNode->id);
    std::string lName = H().PartialPathName(l);
    Release(l);
    lCall.Done(MStatus::kSuccess);
    return MString(lName);
}

MStatus MFnDagNode::getPath(MDagPath& pPath) const {
    VESK_CALL("MFnDagNode::getPath", nullptr);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return lCall.Status();
    PathLink* l = PathOf(mPath, lNode->id);
    if (!l) return lCall.Done(MStatus::kNotFound, "the node is not in the DAG");
    pPath = Access::FromLink(l);
    // Gives back the reference from PathOf once pPath has been built from the link.
    Release(l);
    return lCall.Done(MStatus::kSuccess);
}

// Wraps getPath, which does the checking and reporting; on failure the returned path is still the
// default one.
MDagPath MFnDagNode::dagPath(MStatus* pStatus) const {
    MDagPath lPath;
    MStatus lStatus = getPath(lPath);
    if (pStatus) *pStatus = lStatus;
    return lPath;
}

MStatus MFnDagNode::getAllPaths(MDagPathArray& pPaths) const {
    VESK_CALL("MFnDagNode::getAllPaths", nullptr);
    Node* lNode = DagAttached(lCall, mObject);
    // Cleared before the node check, so a failed call does not leave the caller with old paths.
    pPaths.clear();
    if (!lNode) return lCall.Status();
    for (PathLink* l : H().AllPathsOf(lNode->id)) {
        pPaths.append(Access::FromLink(l));
        Release(l);
    }
    return lCall.Done(MStatus::kSuccess);
}

// Returns the node's own local matrix. It is looked up by node id and ignores mPath, so the
// attached instance makes no difference.
MMatrix MFnDagNode::transformationMatrix(MStatus* pStatus) const {
    VESK_CALL("MFnDagNode::transformationMatrix", pStatus);
    Node* lNode = DagAttached(lCall, mObject);
    if (!lNode) return MMatrix();
    lCall.Done(MStatus::kSuccess);
    return H().LocalMatrix(lNode->id);
}
