// Function set of every node.
#include "host.h"
#include "vesk/mfndependencynode.h"

using namespace vesk::detail;

// Passes the status of Attach on through lCall, unless the call had already failed on entry, in
// which case nothing is attached.
MFnDependencyNode::MFnDependencyNode(const MObject& pNode, MStatus* pStatus) {
    VESK_CALL("MFnDependencyNode::MFnDependencyNode", pStatus);
    if (lCall.Failed()) return;
    MStatus lStatus;
    Attach(pNode, &lStatus);
    lCall.Done(lStatus);
}

// Returns the attached id only while its node is alive, and 0 otherwise. The status tells the two
// failures apart: kInvalidParameter when nothing is attached, kNotFound when the node is gone.
// pStatus may be null.
uint32_t MFnDependencyNode::NodeId(MStatus* pStatus) const {
    uint32_t lId = Access::Node(mObject);
    if (!lId) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "no node attached");
        return 0;
    }
    if (!H().GetNode(lId)) {
        if (pStatus) *pStatus = MStatus(MStatus::kNotFound, "Object does not exist");
        return 0;
    }
    if (pStatus) *pStatus = MStatus::kSuccess;
    return lId;
}

namespace {

// Second half of the ATTACHED check: takes the id and status from NodeId, and records that status
// in the call when the id is 0. A null result therefore comes with the reason already set.
Node* Attached(ApiCall& pCall, const MFnDependencyNode& pSet, uint32_t pId, const MStatus& pStatus) {
    (void)pSet;
    if (!pId) {
        pCall.Done(pStatus);
        return nullptr;
    }
    return H().GetNode(pId);
}

}  // namespace

// Declares lAttach, lId and lNode in the calling method, so it can appear only once per scope and
// those names must stay free. If the call has already failed, the node is not looked up and the
// earlier status stands. Users must test lNode before anything else and record success themselves.
#define ATTACHED(pCallVar)                                  \
    MStatus lAttach;                                        \
    uint32_t lId = pCallVar.Failed() ? 0 : NodeId(&lAttach); \
    Node* lNode = pCallVar.Failed() ? nullptr : Attached(pCallVar, *this, lId, lAttach)

MObject MFnDependencyNode::create(const MString& pTypeName, MStatus* pStatus) { return create(pTypeName, MString(), pStatus); }

MObject MFnDependencyNode::create(const MString& pTypeName, const MString& pName, MStatus* pStatus) {
    VESK_CALL("MFnDependencyNode::create", pStatus);
    if (lCall.Failed()) return MObject();
    const KindInfo* lKind = FindKind(pTypeName.str());
    // Unknown and non-creatable kinds share one error, given before anything is created.
    if (!lKind || !lKind->creatable) {
        lCall.Done(MStatus::kInvalidParameter, "Unknown object type: " + pTypeName.str());
        return MObject();
    }
    // DAG kinds are turned away because this method takes no parent; MFnDagNode::create handles
    // the parent and the transform a shape needs.
    if (lKind->dag) {
        lCall.Done(MStatus::kInvalidParameter, pTypeName.str() + " is a DAG node kind: use MFnDagNode");
        return MObject();
    }
    Node* lNode = H().CreateNode(lKind, pName.str(), 0);
    // The function set now works on the new node, replacing whatever was attached before.
    mObject = Access::FromNode(lNode->id);
    lCall.Done(MStatus::kSuccess);
    return mObject;
}

MString MFnDependencyNode::name(MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::name", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MString();
    lCall.Done(MStatus::kSuccess);
    return MString(lNode->name);
}

// Returns the name that Rename reports, which callers should use instead of assuming pName was
// taken as given. The unnamed bool has no effect.
MString MFnDependencyNode::setName(const MString& pName, bool, MStatus* pStatus) {
    VESK_CALL("MFnDependencyNode::setName", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MString();
    // The world node keeps its name; the caller gets an error and an empty string.
    if (lNode->kind->world) {
        lCall.Done(MStatus::kInvalidParameter, "the world cannot be renamed");
        return MString();
    }
    std::string lName = H().Rename(lNode, pName.str());
    lCall.Done(MStatus::kSuccess);
    return MString(lName);
}

MString MFnDependencyNode::typeName(MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::typeName", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MString();
    lCall.Done(MStatus::kSuccess);
    return MString(lNode->kind->name);
}

MTypeId MFnDependencyNode::typeId(MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::typeId", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MTypeId();
    lCall.Done(MStatus::kSuccess);
    return MTypeId(lNode->kind->typeId);
}

MString MFnDependencyNode::parentNamespace(MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::parentNamespace", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MString();
    // Splits at the last colon, so nested namespaces stay whole: "a:b:c" gives "a:b". A name
    // without a colon gives an empty string, still with success.
    size_t lColon = lNode->name.rfind(':');
    lCall.Done(MStatus::kSuccess);
    return MString(lColon == std::string::npos ? std::string() : lNode->name.substr(0, lColon));
}

unsigned MFnDependencyNode::attributeCount(MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::attributeCount", pStatus);
    ATTACHED(lCall);
    if (!lNode) return 0;
    lCall.Done(MStatus::kSuccess);
    return H().AttributeCount(lNode);
}

// The range check is left to AttributeAt, whose false result is reported as an index out of range.
MObject MFnDependencyNode::attribute(unsigned pIndex, MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::attribute(index)", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MObject();
    AttrPtr lAttr;
    uint32_t lAttrId;
    if (!H().AttributeAt(lNode, pIndex, lAttr, lAttrId)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute index out of range");
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromAttr(lAttr);
}

MObject MFnDependencyNode::attribute(const MString& pName, MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::attribute(name)", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MObject();
    AttrPtr lAttr;
    uint32_t lAttrId;
    if (!H().FindAttr(lNode, pName.str(), lAttr, lAttrId)) {
        // A missing name is an error here, whereas hasAttribute treats the same result as a normal
        // answer.
        lCall.Done(MStatus::kNotFound, "No attribute '" + pName.str() + "' on " + lNode->name);
        return MObject();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromAttr(lAttr);
}

bool MFnDependencyNode::hasAttribute(const MString& pName, MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::hasAttribute", pStatus);
    ATTACHED(lCall);
    if (!lNode) return false;
    AttrPtr lAttr;
    uint32_t lAttrId;
    // Success is recorded before the lookup because a missing attribute is a valid answer. A false
    // result with a failed status means instead that no live node was attached.
    lCall.Done(MStatus::kSuccess);
    return H().FindAttr(lNode, pName.str(), lAttr, lAttrId);
}

MFnDependencyNode::MAttrClass MFnDependencyNode::attributeClass(const MObject& pAttribute, MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::attributeClass", pStatus);
    ATTACHED(lCall);
    if (!lNode) return kInvalidAttr;
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pAttribute);
    uint32_t lAttrId;
    // The order of the tests matters: the body must exist before its kind is read, and must be an
    // attribute before its attr is used. AttrId then checks that the attribute belongs to this
    // node and fills lAttrId.
    if (!lBody || lBody->kind != ObjectBody::kAttribute || !H().AttrId(lNode, lBody->attr.get(), lAttrId)) {
        lCall.Done(MStatus::kNotFound, "not an attribute of " + lNode->name);
        return kInvalidAttr;
    }
    lCall.Done(MStatus::kSuccess);
    // Only two classes are reported for a valid attribute: dynamic ones as kLocalDynamicAttr, the
    // rest as kNormalAttr.
    return H().IsDynamic(lNode, lAttrId) ? kLocalDynamicAttr : kNormalAttr;
}

MPlug MFnDependencyNode::findPlug(const MString& pName, MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::findPlug", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MPlug();
    AttrPtr lAttr;
    uint32_t lAttrId;
    if (!H().FindAttr(lNode, pName.str(), lAttr, lAttrId)) {
        lCall.Done(MStatus::kNotFound, "No plug '" + pName.str() + "' on " + lNode->name);
        return MPlug();
    }
    lCall.Done(MStatus::kSuccess);
    // The plug combines the node id, the attribute and the attribute's id on this node, so both
    // the id from ATTACHED and the one from FindAttr are needed.
    return Access::FromPlug(H().MakePlug(lId, lAttr, lAttrId));
}

// The bool is accepted but ignored; the result is the same for true and false.
MPlug MFnDependencyNode::findPlug(const MString& pName, bool, MStatus* pStatus) const { return findPlug(pName, pStatus); }

// Finds the plug from an attribute object instead of a name. The object must belong to the
// attached node, since AttrId has to supply its id there; otherwise the status is kNotFound.
MPlug MFnDependencyNode::findPlug(const MObject& pAttribute, MStatus* pStatus) const {
    VESK_CALL("MFnDependencyNode::findPlug(attribute)", pStatus);
    ATTACHED(lCall);
    if (!lNode) return MPlug();
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pAttribute);
    uint32_t lAttrId;
    if (!lBody || lBody->kind != ObjectBody::kAttribute || !H().AttrId(lNode, lBody->attr.get(), lAttrId)) {
        lCall.Done(MStatus::kNotFound, "not an attribute of " + lNode->name);
        return MPlug();
    }
    lCall.Done(MStatus::kSuccess);
    return Access::FromPlug(H().MakePlug(lId, lBody->attr, lAttrId));
}

MPlug MFnDependencyNode::findPlug(const MObject& pAttribute, bool, MStatus* pStatus) const { return findPlug(pAttribute, pStatus); }

MStatus MFnDependencyNode::addAttribute(const MObject& pAttribute, MAttrClass pClass) {
    VESK_CALL("MFnDependencyNode::addAttribute", nullptr);
    ATTACHED(lCall);
    if (!lNode) return lCall.Status();
    // Each class except kLocalDynamicAttr is refused before the attribute object is even looked
    // at.
    if (pClass != kLocalDynamicAttr) return lCall.Done(MStatus::kInvalidParameter, "only local dynamic attributes can be added");
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pAttribute);
    if (!lBody || lBody->kind != ObjectBody::kAttribute) return lCall.Done(MStatus::kInvalidParameter, "not an attribute");
    return lCall.Done(H().AddAttribute(lNode, lBody->attr));
}

// The class argument is ignored. The object only has to be an attribute; whether it can be removed
// from this node is decided by RemoveAttribute, whose status is returned as it is.
MStatus MFnDependencyNode::removeAttribute(const MObject& pAttribute, MAttrClass) {
    VESK_CALL("MFnDependencyNode::removeAttribute", nullptr);
    ATTACHED(lCall);
    if (!lNode) return lCall.Status();
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pAttribute);
    if (!lBody || lBody->kind != ObjectBody::kAttribute) return lCall.Done(MStatus::kInvalidParameter, "not an attribute");
    return lCall.Done(H().RemoveAttribute(lNode, lBody->attr));
}

// Collects this node's own plugs that take part in a connection, not the plugs at the far ends.
// Each plug appears once, in the order it is first met.
MStatus MFnDependencyNode::getConnections(MPlugArray& pPlugs) const {
    VESK_CALL("MFnDependencyNode::getConnections", nullptr);
    ATTACHED(lCall);
    // Emptied before the node check, so a failed call returns no plugs from an earlier one.
    pPlugs.clear();
    if (!lNode) return lCall.Status();
    Host& lHost = H();
    std::vector<Plug> lSeen;
    for (uint32_t lConn : lNode->conns) {
        const Connection& c = lHost.scene.conns[lConn];
        // The node's list can still refer to connections that are no longer alive, so they are
        // skipped here.
        if (!c.alive) continue;
        std::vector<Plug> lEnds;
        // Both ends are tested separately because a connection may run between two plugs of the
        // same node; it then adds its source and its destination.
        if (c.srcNode == lId) lEnds.push_back(Plug{c.srcNode, c.srcAttr, c.src.attr, c.src.i0, c.src.i1});
        if (c.dstNode == lId) lEnds.push_back(Plug{c.dstNode, c.dstAttr, c.dst.attr, c.dst.i0, c.dst.i1});
        for (const Plug& p : lEnds) {
            bool lKnown = false;
            // Plugs are compared by Key. An output that feeds three inputs on other nodes occurs
            // in three connections but is appended once. The linear search makes the cost grow
            // with the square of the number of distinct plugs.
            for (const Plug& q : lSeen)
                if (q.Key() == p.Key()) lKnown = true;
            if (!lKnown) {
                lSeen.push_back(p);
                pPlugs.append(Access::FromPlug(p));
            }
        }
    }
    return lCall.Done(MStatus::kSuccess);
}
