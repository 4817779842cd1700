// Attribute function sets.
#include "host.h"
#include "vesk/mfnattribute.h"

using namespace vesk::detail;

namespace {

// Builds attribute definitions and reads or edits them through small handle classes. Each create
// checks both names, builds a definition and passes it to NewAttribute, which puts the new object
// in the handle's own mObject, so setters called next on that handle act on what was just made.
// Edits and queries reach the definition through Def, which answers an unattached handle with a
// failed status and a null pointer that callers must test. Once a definition's added flag is set,
// its array state and child list can no longer be changed here.
MObject NewAttribute(ApiCall& pCall, MObject& pOut, const AttrPtr& pAttr) {
    pOut = Access::FromAttr(pAttr);
    pCall.Done(MStatus::kSuccess);
    return pOut;
}

// Accepts a name of one or more letters, digits or underscores. A leading digit passes, so
// "2nd_weight" is valid, while an empty name, "my-attr" and "a.b" are refused.
bool ValidName(const MString& p) {
    if (p.length() == 0) return false;
    // The cast to unsigned char is needed because isalnum has undefined behaviour for negative
    // values, which a plain char can hold for bytes above 127.
    for (char c : p.str())
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

}  // namespace

// Returns a raw pointer into the definition that the object's body owns, so it must not outlive
// that body. The method is const but the definition stays writable, which is how the setters edit
// it. The check covers being an attribute, not which kind, so a numeric handle also gets the
// definition of an enum attribute.
AttrDef* MFnAttribute::Def(MStatus* pStatus, const char*) const {
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(mObject);
    // An object with no body and an object that stands for something other than an attribute give
    // the same error, and pStatus may be null in both outcomes.
    if (!lBody || lBody->kind != ObjectBody::kAttribute) {
        if (pStatus) *pStatus = MStatus(MStatus::kInvalidParameter, "no attribute attached");
        return nullptr;
    }
    if (pStatus) *pStatus = MStatus::kSuccess;
    return lBody->attr.get();
}

// Gives one class its attaching constructor. The class name is pasted into the call label, and the
// result of Attach goes both to the call record and, through it, to the caller. If the call has
// already failed on entry, Attach is skipped.
#define ATTR_CONSTRUCTOR(pClass)                                  \
    pClass::pClass(const MObject& pAttribute, MStatus* pStatus) { \
        VESK_CALL(#pClass "::" #pClass, pStatus);                 \
        if (lCall.Failed()) return;                               \
        MStatus lStatus;                                          \
        Attach(pAttribute, &lStatus);                             \
        lCall.Done(lStatus);                                      \
    }

// A constructor is not inherited from MFnAttribute here, so each derived class needs its own line
// in this list to be attachable to an existing object.
ATTR_CONSTRUCTOR(MFnAttribute)
ATTR_CONSTRUCTOR(MFnNumericAttribute)
ATTR_CONSTRUCTOR(MFnUnitAttribute)
ATTR_CONSTRUCTOR(MFnEnumAttribute)
ATTR_CONSTRUCTOR(MFnTypedAttribute)
ATTR_CONSTRUCTOR(MFnMatrixAttribute)
ATTR_CONSTRUCTOR(MFnMessageAttribute)
ATTR_CONSTRUCTOR(MFnCompoundAttribute)

#define ATTR_GETTER(pName, pField)                      \
    bool MFnAttribute::pName(MStatus* pStatus) const {  \
        VESK_CALL("MFnAttribute::" #pName, pStatus);    \
        MStatus lStatus;                                \
        AttrDef* a = Def(&lStatus, #pName);             \
        lCall.Done(lStatus);                            \
        return a && a->pField;                          \
    }

#define ATTR_SETTER(pName, pField)                         \
    MStatus MFnAttribute::pName(bool p) {                  \
        VESK_CALL("MFnAttribute::" #pName, nullptr);       \
        if (lCall.Failed()) return lCall.Status();         \
        MStatus lStatus;                                   \
        AttrDef* a = Def(&lStatus, #pName);                \
        if (a) a->pField = p;                              \
        return lCall.Done(lStatus);                        \
    }

ATTR_GETTER(isReadable, readable)
ATTR_GETTER(isWritable, writable)
ATTR_GETTER(isConnectable, connectable)
ATTR_GETTER(isStorable, storable)
ATTR_GETTER(isHidden, hidden)
ATTR_GETTER(isKeyable, keyable)
ATTR_GETTER(isArray, array)
ATTR_GETTER(isUsedAsColor, usedAsColor)
ATTR_SETTER(setReadable, readable)
ATTR_SETTER(setWritable, writable)
ATTR_SETTER(setConnectable, connectable)
ATTR_SETTER(setStorable, storable)
ATTR_SETTER(setHidden, hidden)
ATTR_SETTER(setKeyable, keyable)
ATTR_SETTER(setUsedAsColor, usedAsColor)

MStatus MFnAttribute::setArray(bool p) {
    // Unlike the setters made by ATTR_SETTER, this one can refuse a valid attribute. Set the array
    // state while building the attribute, before its added flag turns true.
    VESK_CALL("MFnAttribute::setArray", nullptr);
    if (lCall.Failed()) return lCall.Status();
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "setArray");
    // Def's own error is passed on first, since the test of the added flag below reads through the
    // pointer.
    if (!a) return lCall.Done(lStatus);
    // Plugs already stored depend on the shape of an attribute in use.
    if (a->added) return lCall.Done(MStatus::kFailure, "the attribute is in use: its array state is fixed");
    a->array = p;
    return lCall.Done(MStatus::kSuccess);
}

MString MFnAttribute::name(MStatus* pStatus) const {
    VESK_CALL("MFnAttribute::name", pStatus);
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "name");
    lCall.Done(lStatus);
    // An unattached handle yields an empty string, so the status is what tells failure apart. The
    // caller gets its own string object, not a view of the definition.
    return a ? MString(a->longName) : MString();
}

MString MFnAttribute::shortName(MStatus* pStatus) const {
    VESK_CALL("MFnAttribute::shortName", pStatus);
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "shortName");
    lCall.Done(lStatus);
    return a ? MString(a->shortName) : MString();
}

MObject MFnAttribute::parent(MStatus* pStatus) const {
    VESK_CALL("MFnAttribute::parent", pStatus);
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "parent");
    // A null definition ends here with Def's error, which keeps it distinct from the kNotFound
    // reported below for a valid attribute at the top level.
    if (!a) {
        lCall.Done(lStatus);
        return MObject();
    }
    // The link upwards is weak while a parent holds its children by shared pointer. Two strong
    // links would form a cycle and neither definition would be freed. The lock also covers a
    // parent that has since been destroyed, which reads as having no parent.
    AttrPtr lParent = a->parent.lock();
    lCall.Done(lParent ? MStatus(MStatus::kSuccess) : MStatus(MStatus::kNotFound, "no parent attribute"));
    return lParent ? Access::FromAttr(lParent) : MObject();
}

// ---- Numeric ---------------------------------------------------------------------

MObject MFnNumericAttribute::create(const MString& pFullName, const MString& pBriefName, MFnNumericData::Type pType, double pDefault, MStatus* pStatus) {
    VESK_CALL("MFnNumericAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    // Names are tested before anything is built, so a refused call leaves mObject as it was and
    // the handle still points at its former attribute.
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    AttrPtr lAttr;
    // Scalar types become one definition that keeps pType as its data type. The two
    // three-component types go through MakeTriple, which is given the type of one component
    // instead: k3Float passes kFloat and k3Double passes kDouble, each with the same default.
    // Types outside these cases are refused before lAttr is used, so NewAttribute does not receive
    // a null pointer.
    switch (pType) {
    case MFnNumericData::kBoolean:
    case MFnNumericData::kByte:
    case MFnNumericData::kChar:
    case MFnNumericData::kShort:
    case MFnNumericData::kInt:
    case MFnNumericData::kFloat:
    case MFnNumericData::kDouble: lAttr = MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kNumeric, pType, pDefault); break;
    case MFnNumericData::k3Float:
    case MFnNumericData::k3Double:
        lAttr = MakeTriple(pFullName.str(), pBriefName.str(), AttrKind::kNumeric,
                           pType == MFnNumericData::k3Float ? MFnNumericData::kFloat : MFnNumericData::kDouble, pDefault);
        break;
    default: lCall.Done(MStatus::kInvalidParameter, "numeric type not kept by this host"); return MObject();
    }
    return NewAttribute(lCall, mObject, lAttr);
}

MObject MFnNumericAttribute::createColor(const MString& pFullName, const MString& pBriefName, MStatus* pStatus) {
    VESK_CALL("MFnNumericAttribute::createColor", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    // The base type is fixed to float with a default of 0.0 for a colour, and the colour flag is
    // then set on the outer definition, not on its components.
    AttrPtr lAttr = MakeTriple(pFullName.str(), pBriefName.str(), AttrKind::kNumeric, MFnNumericData::kFloat, 0.0, "RGB");
    lAttr->usedAsColor = true;
    return NewAttribute(lCall, mObject, lAttr);
}

MObject MFnNumericAttribute::createPoint(const MString& pFullName, const MString& pBriefName, MStatus* pStatus) {
    // Has no call record of its own: create does the name checks, the reporting and the update of
    // mObject, so errors appear under create.
    return create(pFullName, pBriefName, MFnNumericData::k3Double, 0.0, pStatus);
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* pStatus) const {
    VESK_CALL("MFnNumericAttribute::unitType", pStatus);
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "unitType");
    lCall.Done(lStatus);
    // The field dataType holds a different enumeration for each attribute kind: numeric type, unit
    // type or data type. This cast gives a meaningful answer just for attributes that were made as
    // numeric ones.
    return a ? static_cast<MFnNumericData::Type>(a->dataType) : MFnNumericData::kInvalid;
}

namespace {

// The attribute itself, or its children for three-component kinds.
std::vector<AttrDef*> Leaves(AttrDef* a) {
    // Lets the numeric setters treat one value and three alike. A null definition gives an empty
    // list, so a loop over the result does nothing when Def has failed. It goes one level down,
    // and the pointers stay valid as long as the definition keeps its children.
    std::vector<AttrDef*> lOut;
    if (!a) return lOut;
    if (a->children.empty())
        lOut.push_back(a);
    else
        for (const AttrPtr& c : a->children) lOut.push_back(c.get());
    return lOut;
}

}  // namespace

MStatus MFnNumericAttribute::setDefault(double p) {
    MStatus lStatus;
    // One value is written to each component: setDefault(0.5) on a colour gives 0.5, 0.5, 0.5.
    // When nothing is attached the list is empty and Def's error is returned.
    for (AttrDef* a : Leaves(Def(&lStatus, "setDefault"))) a->defaultValue = p;
    return lStatus;
}

MStatus MFnNumericAttribute::setDefault(double p0, double p1, double p2) {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "setDefault"));
    // The shape is judged after a successful Def, so an unattached handle reports its own error
    // and not a wrong component count. A scalar has one leaf and is refused here before any value
    // is written.
    if (lStatus && l.size() != 3) return MStatus(MStatus::kInvalidParameter, "not a three-component attribute");
    const double v[3] = {p0, p1, p2};
    for (size_t i = 0; i < l.size(); ++i) l[i]->defaultValue = v[i];
    return lStatus;
}

MStatus MFnNumericAttribute::getDefault(double& p) const {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "getDefault"));
    // For a three-component attribute this answers with the first component, so defaults of 1, 2,
    // 3 give 1. On failure p is set to 0.0, whereas the limit getters below leave their argument
    // alone.
    p = l.empty() ? 0.0 : l[0]->defaultValue;
    return lStatus;
}

MStatus MFnNumericAttribute::getDefault(double& p0, double& p1, double& p2) const {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "getDefault"));
    if (lStatus && l.size() != 3) return MStatus(MStatus::kInvalidParameter, "not a three-component attribute");
    // The size is tested again because a failed Def gets past the check above with an empty list,
    // and indexing that would read out of bounds. The three outputs are then 0.0 and Def's error
    // is returned.
    p0 = l.size() == 3 ? l[0]->defaultValue : 0.0;
    p1 = l.size() == 3 ? l[1]->defaultValue : 0.0;
    p2 = l.size() == 3 ? l[2]->defaultValue : 0.0;
    return lStatus;
}

MStatus MFnNumericAttribute::setMin(double p) {
    MStatus lStatus;
    // The flag and the value are set together because getMin trusts the value only when the flag
    // is true. Limits start out absent, so a stored 0.0 with no flag would not count as a minimum.
    for (AttrDef* a : Leaves(Def(&lStatus, "setMin"))) {
        a->hasMin = true;
        a->minValue = p;
    }
    return lStatus;
}

MStatus MFnNumericAttribute::setMin(double p0, double p1, double p2) {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "setMin"));
    if (lStatus && l.size() != 3) return MStatus(MStatus::kInvalidParameter, "not a three-component attribute");
    const double v[3] = {p0, p1, p2};
    // The list holds three leaves here, or none if Def failed, so v is not read past its end.
    for (size_t i = 0; i < l.size(); ++i) {
        l[i]->hasMin = true;
        l[i]->minValue = v[i];
    }
    return lStatus;
}

MStatus MFnNumericAttribute::setMax(double p) {
    MStatus lStatus;
    // The same upper limit goes to each component. It is not compared with the minimum, so the two
    // can be set in either order.
    for (AttrDef* a : Leaves(Def(&lStatus, "setMax"))) {
        a->hasMax = true;
        a->maxValue = p;
    }
    return lStatus;
}

MStatus MFnNumericAttribute::setMax(double p0, double p1, double p2) {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "setMax"));
    if (lStatus && l.size() != 3) return MStatus(MStatus::kInvalidParameter, "not a three-component attribute");
    const double v[3] = {p0, p1, p2};
    for (size_t i = 0; i < l.size(); ++i) {
        l[i]->hasMax = true;
        l[i]->maxValue = v[i];
    }
    return lStatus;
}

bool MFnNumericAttribute::hasMin(MStatus* pStatus) const {
    // Def writes its result straight to the caller's pStatus, which may be null. The first
    // component answers for the whole attribute, even if the components were given limits one by
    // one through their own handles.
    std::vector<AttrDef*> l = Leaves(Def(pStatus, "hasMin"));
    return !l.empty() && l[0]->hasMin;
}

bool MFnNumericAttribute::hasMax(MStatus* pStatus) const {
    std::vector<AttrDef*> l = Leaves(Def(pStatus, "hasMax"));
    return !l.empty() && l[0]->hasMax;
}

MStatus MFnNumericAttribute::setSoftMin(double p) {
    MStatus lStatus;
    // Soft limits have their own flags and values. Setting one leaves the hard minimum and maximum
    // untouched, and hasMin does not see it.
    for (AttrDef* a : Leaves(Def(&lStatus, "setSoftMin"))) {
        a->hasSoftMin = true;
        a->softMinValue = p;
    }
    return lStatus;
}

MStatus MFnNumericAttribute::setSoftMax(double p) {
    MStatus lStatus;
    for (AttrDef* a : Leaves(Def(&lStatus, "setSoftMax"))) {
        a->hasSoftMax = true;
        a->softMaxValue = p;
    }
    return lStatus;
}

bool MFnNumericAttribute::hasSoftMin(MStatus* pStatus) const {
    std::vector<AttrDef*> l = Leaves(Def(pStatus, "hasSoftMin"));
    return !l.empty() && l[0]->hasSoftMin;
}

bool MFnNumericAttribute::hasSoftMax(MStatus* pStatus) const {
    std::vector<AttrDef*> l = Leaves(Def(pStatus, "hasSoftMax"));
    return !l.empty() && l[0]->hasSoftMax;
}

MStatus MFnNumericAttribute::getSoftMin(double& p) const {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "getSoftMin"));
    // Two failures are kept apart: if Def failed, its status is returned as it is, and if the
    // attribute is valid but has no soft minimum, the result is kFailure. In both cases p keeps
    // the value the caller gave it.
    if (l.empty() || !l[0]->hasSoftMin) return lStatus ? MStatus(MStatus::kFailure, "no soft minimum") : lStatus;
    p = l[0]->softMinValue;
    return lStatus;
}

MStatus MFnNumericAttribute::getSoftMax(double& p) const {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "getSoftMax"));
    if (l.empty() || !l[0]->hasSoftMax) return lStatus ? MStatus(MStatus::kFailure, "no soft maximum") : lStatus;
    p = l[0]->softMaxValue;
    return lStatus;
}

MStatus MFnNumericAttribute::getMin(double& p) const {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "getMin"));
    // Relies on the short circuit: with an empty list l[0] must not be touched. As with the soft
    // limits, p is written only when a minimum has been set.
    if (l.empty() || !l[0]->hasMin) return lStatus ? MStatus(MStatus::kFailure, "no minimum") : lStatus;
    p = l[0]->minValue;
    return lStatus;
}

MStatus MFnNumericAttribute::getMax(double& p) const {
    MStatus lStatus;
    std::vector<AttrDef*> l = Leaves(Def(&lStatus, "getMax"));
    // After setMax(1, 2, 3) this gives 1, the first component's limit. There is no three-component
    // form of this getter here, so the others are read through handles on the children.
    if (l.empty() || !l[0]->hasMax) return lStatus ? MStatus(MStatus::kFailure, "no maximum") : lStatus;
    p = l[0]->maxValue;
    return lStatus;
}

// ---- Unit ------------------------------------------------------------------------------

MObject MFnUnitAttribute::create(const MString& pFullName, const MString& pBriefName, Type pType, double pDefault, MStatus* pStatus) {
    VESK_CALL("MFnUnitAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    // Refuses kInvalid and out-of-range values, since the type is stored as the data type and
    // unitType later casts it straight back.
    if (pType != kAngle && pType != kDistance && pType != kTime) {
        lCall.Done(MStatus::kInvalidParameter, "invalid unit type");
        return MObject();
    }
    return NewAttribute(lCall, mObject, MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kUnit, pType, pDefault));
}

MObject MFnUnitAttribute::create(const MString& pFullName, const MString& pBriefName, const MAngle& pDefault, MStatus* pStatus) {
    // The default is stored as a bare number, so each of these overloads converts to one fixed
    // unit first: radians for angles, centimetres for distances, seconds for times. An angle of
    // 180 degrees is kept as about 3.14159.
    return create(pFullName, pBriefName, kAngle, pDefault.asRadians(), pStatus);
}

MObject MFnUnitAttribute::create(const MString& pFullName, const MString& pBriefName, const MDistance& pDefault, MStatus* pStatus) {
    return create(pFullName, pBriefName, kDistance, pDefault.asCentimeters(), pStatus);
}

MObject MFnUnitAttribute::create(const MString& pFullName, const MString& pBriefName, const MTime& pDefault, MStatus* pStatus) {
    // Seconds do not depend on a frame rate: 48 frames at 24 frames per second is kept as 2.0.
    return create(pFullName, pBriefName, kTime, pDefault.as(MTime::kSeconds), pStatus);
}

MFnUnitAttribute::Type MFnUnitAttribute::unitType(MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "unitType");
    return a ? static_cast<Type>(a->dataType) : kInvalid;
}

MStatus MFnUnitAttribute::setMin(double p) {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "setMin");
    // A unit attribute is handled as a single value, so these methods use the definition directly
    // and do not spread over children as the numeric ones do. Callers pass p in the stored unit,
    // for example radians, as no conversion takes place.
    if (a) {
        a->hasMin = true;
        a->minValue = p;
    }
    return lStatus;
}

MStatus MFnUnitAttribute::setMax(double p) {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "setMax");
    if (a) {
        a->hasMax = true;
        a->maxValue = p;
    }
    return lStatus;
}

MStatus MFnUnitAttribute::setDefault(double p) {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "setDefault");
    if (a) a->defaultValue = p;
    return lStatus;
}

MStatus MFnUnitAttribute::getDefault(double& p) const {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "getDefault");
    // On failure p is left as it was, unlike the numeric getDefault, which sets it to 0.0.
    if (a) p = a->defaultValue;
    return lStatus;
}

bool MFnUnitAttribute::hasMin(MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "hasMin");
    return a && a->hasMin;
}

bool MFnUnitAttribute::hasMax(MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "hasMax");
    return a && a->hasMax;
}

MStatus MFnUnitAttribute::getMin(double& p) const {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "getMin");
    // A missing minimum on a valid attribute becomes kFailure, while a failed Def keeps its own
    // status. Neither case writes p.
    if (!a || !a->hasMin) return lStatus ? MStatus(MStatus::kFailure, "no minimum") : lStatus;
    p = a->minValue;
    return lStatus;
}

MStatus MFnUnitAttribute::getMax(double& p) const {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "getMax");
    if (!a || !a->hasMax) return lStatus ? MStatus(MStatus::kFailure, "no maximum") : lStatus;
    p = a->maxValue;
    return lStatus;
}

// ---- Enum ------------------------------------------------------------------------------

MObject MFnEnumAttribute::create(const MString& pFullName, const MString& pBriefName, short pDefault, MStatus* pStatus) {
    VESK_CALL("MFnEnumAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    // The attribute starts with no fields, and the default is stored without being matched to one.
    // Fields are added afterwards through addField on this handle.
    return NewAttribute(lCall, mObject, MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kEnum, 0, pDefault));
}

MStatus MFnEnumAttribute::addField(const MString& pName, short pValue) {
    VESK_CALL("MFnEnumAttribute::addField", nullptr);
    if (lCall.Failed()) return lCall.Status();
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "addField");
    if (!a) return lCall.Done(lStatus);
    if (pName.length() == 0) return lCall.Done(MStatus::kInvalidParameter, "empty field name");
    // Names and values must both be unique, because fieldName looks up by value and fieldIndex by
    // name, each returning the first match. With "off" = 0 present, both "off" = 1 and "none" = 0
    // are refused.
    for (const auto& f : a->fields)
        if (f.first == pName.str() || f.second == pValue) return lCall.Done(MStatus::kInvalidParameter, "field name or value already used: " + pName.str());
    a->fields.emplace_back(pName.str(), pValue);
    return lCall.Done(MStatus::kSuccess);
}

MString MFnEnumAttribute::fieldName(short pValue, MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "fieldName");
    if (a)
        for (const auto& f : a->fields)
            if (f.second == pValue) return MString(f.first);
    // Reached when no field matched. The test of a keeps Def's error from being replaced by
    // kNotFound when nothing is attached.
    if (pStatus && a) *pStatus = MStatus(MStatus::kNotFound, "no such field");
    return MString();
}

short MFnEnumAttribute::fieldIndex(const MString& pName, MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "fieldIndex");
    if (a)
        for (const auto& f : a->fields)
            if (f.first == pName.str()) return f.second;
    if (pStatus && a) *pStatus = MStatus(MStatus::kNotFound, "no such field");
    // 0 can also be the value of a real field, so the caller has to check the status to know
    // whether the name was found.
    return 0;
}

MStatus MFnEnumAttribute::getMin(short& p) const {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "getMin");
    if (!a || a->fields.empty()) return lStatus ? MStatus(MStatus::kFailure, "no fields") : lStatus;
    // Fields stay in the order they were added, not sorted by value, so the whole list is scanned.
    // Starting from the first entry needs the check for an empty list above. Values 3, 1, 7 give
    // 1.
    p = a->fields[0].second;
    for (const auto& f : a->fields) p = std::min(p, f.second);
    return lStatus;
}

MStatus MFnEnumAttribute::getMax(short& p) const {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "getMax");
    if (!a || a->fields.empty()) return lStatus ? MStatus(MStatus::kFailure, "no fields") : lStatus;
    p = a->fields[0].second;
    for (const auto& f : a->fields) p = std::max(p, f.second);
    return lStatus;
}

MStatus MFnEnumAttribute::setDefault(short p) {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "setDefault");
    if (a) a->defaultValue = p;
    return lStatus;
}

MStatus MFnEnumAttribute::getDefault(short& p) const {
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "getDefault");
    // The default is kept as a double for all kinds. A short survives the trip there and back
    // exactly.
    if (a) p = static_cast<short>(a->defaultValue);
    return lStatus;
}

// ---- Typed, matrix, message, compound ----------------------------------------------------

MObject MFnTypedAttribute::create(const MString& pFullName, const MString& pBriefName, MFnData::Type pType, MStatus* pStatus) {
    VESK_CALL("MFnTypedAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    // Other data types are refused at creation, so an attribute made here answers attrType with
    // kString or kMatrix.
    if (pType != MFnData::kString && pType != MFnData::kMatrix) {
        lCall.Done(MStatus::kInvalidParameter, "typed attributes hold strings or matrices in this host");
        return MObject();
    }
    return NewAttribute(lCall, mObject, MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kTyped, pType));
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "attrType");
    return a ? static_cast<MFnData::Type>(a->dataType) : MFnData::kInvalid;
}

// The Type argument has no name and no effect: whichever value is passed, the same definition
// results.
MObject MFnMatrixAttribute::create(const MString& pFullName, const MString& pBriefName, Type, MStatus* pStatus) {
    VESK_CALL("MFnMatrixAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    return NewAttribute(lCall, mObject, MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kMatrix, 0));
}

MObject MFnMessageAttribute::create(const MString& pFullName, const MString& pBriefName, MStatus* pStatus) {
    VESK_CALL("MFnMessageAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    return NewAttribute(lCall, mObject, MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kMessage, 0));
}

MObject MFnCompoundAttribute::create(const MString& pFullName, const MString& pBriefName, MStatus* pStatus) {
    VESK_CALL("MFnCompoundAttribute::create", pStatus);
    if (lCall.Failed()) return MObject();
    if (!ValidName(pFullName) || !ValidName(pBriefName)) {
        lCall.Done(MStatus::kInvalidParameter, "attribute names are letters, digits and _: " + pFullName.str());
        return MObject();
    }
    // The compound starts empty and is filled through addChild, which has to happen before it or
    // the child is in use.
    return NewAttribute(lCall, mObject, MakeAttr(pFullName.str(), pBriefName.str(), AttrKind::kCompound, 0));
}

MStatus MFnCompoundAttribute::addChild(const MObject& pChild) {
    VESK_CALL("MFnCompoundAttribute::addChild", nullptr);
    if (lCall.Failed()) return lCall.Status();
    MStatus lStatus;
    AttrDef* a = Def(&lStatus, "addChild");
    if (!a) return lCall.Done(lStatus);
    const std::shared_ptr<ObjectBody>& lBody = Access::Body(pChild);
    // The child is checked by hand because Def looks at this handle's own object. Its body must be
    // an attribute before attr can be read.
    if (!lBody || lBody->kind != ObjectBody::kAttribute) return lCall.Done(MStatus::kInvalidParameter, "not an attribute");
    AttrPtr lChild = lBody->attr;
    // Either side being in use blocks the link, since it changes the shape of both.
    if (a->added || lChild->added) return lCall.Done(MStatus::kFailure, "attributes in use cannot change shape");
    // An attribute has at most one living parent. If its former parent has been destroyed the weak
    // link is expired and the attribute can be placed again.
    if (!lChild->parent.expired()) return lCall.Done(MStatus::kInvalidParameter, "the attribute already has a parent");
    if (lChild.get() == a) return lCall.Done(MStatus::kInvalidParameter, "an attribute cannot hold itself");
    // Long names are compared with long names and short with short. A child "size"/"s" blocks
    // "scale"/"s" but not "s"/"sz".
    for (const AttrPtr& c : a->children)
        if (c->longName == lChild->longName || c->shortName == lChild->shortName) return lCall.Done(MStatus::kInvalidParameter, "child name already used");
    // The parent link needs the shared owner, which the raw pointer from Def cannot supply, so it
    // is taken again from mObject.
    lChild->parent = Access::Body(mObject)->attr;
    // Taken before the push, so the index equals the child's place in the list: the first gets 0,
    // the third gets 2. Reordering the list would break this.
    lChild->childIndex = static_cast<uint32_t>(a->children.size());
    a->children.push_back(lChild);
    return lCall.Done(MStatus::kSuccess);
}

unsigned MFnCompoundAttribute::numChildren(MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "numChildren");
    return a ? static_cast<unsigned>(a->children.size()) : 0;
}

MObject MFnCompoundAttribute::child(unsigned pIndex, MStatus* pStatus) const {
    AttrDef* a = Def(pStatus, "child");
    if (!a || pIndex >= a->children.size()) {
        // Overwrites the status only when Def succeeded. With three children, index 3 is the first
        // one refused.
        if (pStatus && a) *pStatus = MStatus(MStatus::kInvalidParameter, "child index out of range");
        return MObject();
    }
    return Access::FromAttr(a->children[pIndex]);
}
