// Object handles and the base of function sets.
#include "host.h"
#include "vesk/mfnbase.h"

using namespace vesk::detail;

// Resolves what an object handle refers to and decides which handles a function set accepts. A
// handle carries either a node id, looked up in the host on each query, or a shared body
// describing an attribute, matrix data, a component or a plugin. MFnBase keeps one such handle and
// relies on hasFn to admit it.
const MObject MObject::kNullObj;

MObject Access::FromAttr(const AttrPtr& pAttr) {
    std::shared_ptr<ObjectBody> lBody = std::make_shared<ObjectBody>();
    lBody->kind = ObjectBody::kAttribute;
    lBody->attr = pAttr;
    return FromBody(lBody);
}

// Because the node is looked up afresh, a handle whose node is gone answers kInvalid and not its
// former type.
MFn::Type MObject::apiType() const {
    if (mNode) {
        Node* lNode = H().GetNode(mNode);
        return lNode ? lNode->kind->type : MFn::kInvalid;
    }
    if (!mBody) return MFn::kInvalid;
    switch (mBody->kind) {
    case ObjectBody::kAttribute: return mBody->attr->ApiType();
    case ObjectBody::kMatrixData: return MFn::kMatrixData;
    case ObjectBody::kComponent: return mBody->componentType;
    case ObjectBody::kPlugin: return MFn::kPlugin;
    }
    return MFn::kInvalid;
}

bool MObject::hasFn(MFn::Type pType) const {
    if (mNode) {
        Node* lNode = H().GetNode(mNode);
        return lNode && pType != MFn::kInvalid && lNode->kind->IsA(pType);
    }
    if (!mBody) return false;
    MFn::Type lType = apiType();
    // Any handle with a body matches kBase as well as its exact type; the switch below adds the
    // broader family of each kind.
    if (pType == lType || pType == MFn::kBase) return true;
    switch (mBody->kind) {
    case ObjectBody::kAttribute:
        if (pType == MFn::kAttribute) return true;
        // Numeric kinds with components are numeric attributes too.
        return pType == MFn::kNumericAttribute && (lType == MFn::kAttribute3Double || lType == MFn::kAttribute3Float);
    case ObjectBody::kMatrixData: return pType == MFn::kData;
    case ObjectBody::kComponent: return pType == MFn::kComponent;
    default: return false;
    }
}

// Nodes answer the name of their kind, while bodies answer a constant's name. Types without a case
// of their own, such as kAttribute3Double, read as "kAttribute".
const char* MObject::apiTypeStr() const {
    if (mNode) {
        Node* lNode = H().GetNode(mNode);
        return lNode ? lNode->kind->name.c_str() : "kInvalid";
    }
    switch (apiType()) {
    case MFn::kInvalid: return "kInvalid";
    case MFn::kMatrixData: return "kMatrixData";
    case MFn::kPlugin: return "kPlugin";
    case MFn::kNumericAttribute: return "kNumericAttribute";
    case MFn::kUnitAttribute: return "kUnitAttribute";
    case MFn::kEnumAttribute: return "kEnumAttribute";
    case MFn::kTypedAttribute: return "kTypedAttribute";
    case MFn::kMatrixAttribute: return "kMatrixAttribute";
    case MFn::kMessageAttribute: return "kMessageAttribute";
    case MFn::kCompoundAttribute: return "kCompoundAttribute";
    default: return "kAttribute";
    }
}

bool MFnBase::hasObj(const MObject& pObject) const { return pObject.hasFn(type()); }

MObject MFnBase::object(MStatus* pStatus) const {
    if (pStatus) *pStatus = mObject.isNull() ? MStatus(MStatus::kInvalidParameter, "no object attached") : MStatus(MStatus::kSuccess);
    return mObject;
}

MStatus MFnBase::setObject(const MObject& pObject) { return Attach(pObject, nullptr); }

// The order of the tests decides the error reported. hasFn also returns false for a node that no
// longer exists, so the existence test must come first for the caller to get kNotFound.
MStatus MFnBase::Attach(const MObject& pObject, MStatus* pStatus) {
    MStatus lStatus;
    if (pObject.isNull()) {
        lStatus = MStatus(MStatus::kInvalidParameter, "null object");
    } else if (Access::Node(pObject) && !H().GetNode(Access::Node(pObject))) {
        lStatus = MStatus(MStatus::kNotFound, "Object does not exist");
    } else if (!pObject.hasFn(type())) {
        lStatus = MStatus(MStatus::kInvalidParameter, std::string("Object is of the wrong kind for this function set: ") + pObject.apiTypeStr());
    }
    // A refused object also drops the one attached before, so the function set never goes on
    // working with the old one.
    mObject = lStatus ? pObject : MObject();
    if (pStatus) *pStatus = lStatus;
    return lStatus;
}
