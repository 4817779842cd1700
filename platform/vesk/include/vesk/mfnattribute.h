// Attribute function sets: an attribute is made free-standing, given its
// properties, then added to a node (MFnDependencyNode::addAttribute).
// Numeric kinds with three components get children named after the
// attribute with "X", "Y", "Z" (colours: "R", "G", "B").
#pragma once

#include <cstdint>

#include "vesk/mfnbase.h"
#include "vesk/mstring.h"
#include "vesk/munits.h"

namespace vesk {
namespace detail {
// Gives typed access to attribute definitions: a base class for the properties the kinds share,
// and one class per kind that adds creation and, where the kind has them, limits, defaults, fields
// or children. The attached object is held in MFnBase, and the type() overrides tell it which kind
// each set accepts. Derived classes can reach the definition through the protected Def; AttrDef is
// only declared here, so code that includes this header alone cannot look inside it.
struct AttrDef;
}
}  // namespace vesk

class MFnNumericData {
public:
    // Real kinds lie strictly between kInvalid and kLast. For short, int, float and double, adding
    // 1 or 2 to the single kind gives its two- or three-component form, as in kFloat 10, k2Float
    // 11, k3Float 12. This does not hold for the first three kinds: kByte + 1 is kChar.
    enum Type {
        kInvalid = 0, kBoolean = 1, kByte = 2, kChar = 3, kShort = 4, k2Short = 5, k3Short = 6,
        kInt = 7, k2Int = 8, k3Int = 9, kFloat = 10, k2Float = 11, k3Float = 12,
        kDouble = 13, k2Double = 14, k3Double = 15, k4Double = 16, kLast = 17
    };
};

class MFnData {
public:
    // The numbers have a gap: 2 and 3 name no kind, so lying between kInvalid and kLast does not
    // by itself make an int a valid kind.
    enum Type { kInvalid = 0, kNumeric = 1, kString = 4, kMatrix = 5, kStringArray = 6, kDoubleArray = 7, kIntArray = 8, kLast = 9 };
};

// Has no create of its own. Because type() is the general kAttribute, it attaches to attributes of
// the derived kinds too, which suits code that only needs the shared flags and names.
class MFnAttribute : public MFnBase {
public:
    MFnAttribute() = default;
    MFnAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kAttribute; }

    MString name(MStatus* pStatus = nullptr) const;
    MString shortName(MStatus* pStatus = nullptr) const;
    bool isReadable(MStatus* pStatus = nullptr) const;
    bool isWritable(MStatus* pStatus = nullptr) const;
    bool isConnectable(MStatus* pStatus = nullptr) const;
    bool isStorable(MStatus* pStatus = nullptr) const;
    bool isHidden(MStatus* pStatus = nullptr) const;
    bool isKeyable(MStatus* pStatus = nullptr) const;
    bool isArray(MStatus* pStatus = nullptr) const;
    bool isUsedAsColor(MStatus* pStatus = nullptr) const;
    MStatus setReadable(bool p);
    MStatus setWritable(bool p);
    MStatus setConnectable(bool p);
    MStatus setStorable(bool p);
    MStatus setHidden(bool p);
    MStatus setKeyable(bool p);
    MStatus setArray(bool p);
    MStatus setUsedAsColor(bool p);
    MObject parent(MStatus* pStatus = nullptr) const;

protected:
    // Const so that getters can call it, yet the pointer leads to a mutable AttrDef: a change made
    // through it alters the attribute's definition, not this function set.
    vesk::detail::AttrDef* Def(MStatus* pStatus, const char* pCall) const;
};

class MFnNumericAttribute : public MFnAttribute {
public:
    MFnNumericAttribute() = default;
    MFnNumericAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kNumericAttribute; }

    // To pass pStatus, write the default out as well; a pointer in the fourth place does not
    // convert to double.
    MObject create(const MString& pFullName, const MString& pBriefName, MFnNumericData::Type pType, double pDefault = 0.0, MStatus* pStatus = nullptr);
    MObject createColor(const MString& pFullName, const MString& pBriefName, MStatus* pStatus = nullptr);
    MObject createPoint(const MString& pFullName, const MString& pBriefName, MStatus* pStatus = nullptr);
    // Answers the numeric kind, such as k3Float, not a unit of measure.
    MFnNumericData::Type unitType(MStatus* pStatus = nullptr) const;
    MStatus setDefault(double p);
    MStatus setDefault(double p0, double p1, double p2);
    MStatus getDefault(double& p) const;
    MStatus getDefault(double& p0, double& p1, double& p2) const;
    MStatus setMin(double p);
    MStatus setMin(double p0, double p1, double p2);
    MStatus setMax(double p);
    MStatus setMax(double p0, double p1, double p2);
    bool hasMin(MStatus* pStatus = nullptr) const;
    bool hasMax(MStatus* pStatus = nullptr) const;
    MStatus getMin(double& p) const;
    MStatus getMax(double& p) const;
    // The slider range; values are not clamped to it.
    MStatus setSoftMin(double p);
    MStatus setSoftMax(double p);
    bool hasSoftMin(MStatus* pStatus = nullptr) const;
    bool hasSoftMax(MStatus* pStatus = nullptr) const;
    MStatus getSoftMin(double& p) const;
    MStatus getSoftMax(double& p) const;
};

// Values of unit attributes are held in internal units; the minimum,
// maximum and default given as plain numbers are internal units too.
class MFnUnitAttribute : public MFnAttribute {
public:
    enum Type { kInvalid = 0, kAngle = 1, kDistance = 2, kTime = 3, kLast = 4 };

    MFnUnitAttribute() = default;
    MFnUnitAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kUnitAttribute; }

    MObject create(const MString& pFullName, const MString& pBriefName, Type pType, double pDefault = 0.0, MStatus* pStatus = nullptr);
    MObject create(const MString& pFullName, const MString& pBriefName, const MAngle& pDefault, MStatus* pStatus = nullptr);
    MObject create(const MString& pFullName, const MString& pBriefName, const MDistance& pDefault, MStatus* pStatus = nullptr);
    MObject create(const MString& pFullName, const MString& pBriefName, const MTime& pDefault, MStatus* pStatus = nullptr);
    Type unitType(MStatus* pStatus = nullptr) const;
    MStatus setMin(double p);
    MStatus setMax(double p);
    // The typed overloads convert to internal units and hand over to the double one: radians,
    // centimetres or seconds. An MAngle of 180 degrees arrives there as about 3.14159.
    MStatus setMin(const MAngle& p) { return setMin(p.asRadians()); }
    MStatus setMax(const MAngle& p) { return setMax(p.asRadians()); }
    MStatus setMin(const MDistance& p) { return setMin(p.asCentimeters()); }
    MStatus setMax(const MDistance& p) { return setMax(p.asCentimeters()); }
    // Naming the unit keeps the limit independent of the one p was made in: 1500 milliseconds
    // arrive as 1.5.
    MStatus setMin(const MTime& p) { return setMin(p.as(MTime::kSeconds)); }
    MStatus setMax(const MTime& p) { return setMax(p.as(MTime::kSeconds)); }
    // Unlike the limits, this has no typed overloads, so the caller converts first: a default of
    // 90 degrees is given as about 1.5708.
    MStatus setDefault(double p);
    MStatus getDefault(double& p) const;
    bool hasMin(MStatus* pStatus = nullptr) const;
    bool hasMax(MStatus* pStatus = nullptr) const;
    MStatus getMin(double& p) const;
    MStatus getMax(double& p) const;
};

class MFnEnumAttribute : public MFnAttribute {
public:
    MFnEnumAttribute() = default;
    MFnEnumAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kEnumAttribute; }

    MObject create(const MString& pFullName, const MString& pBriefName, short pDefault = 0, MStatus* pStatus = nullptr);
    // A field name or value already used fails with kInvalidParameter.
    MStatus addField(const MString& pName, short pValue);
    MString fieldName(short pValue, MStatus* pStatus = nullptr) const;
    // A field may have any short as its value, so a miss cannot be told from the returned number
    // alone; pass pStatus when the name may be unknown.
    short fieldIndex(const MString& pName, MStatus* pStatus = nullptr) const;
    MStatus getMin(short& p) const;
    MStatus getMax(short& p) const;
    MStatus setDefault(short p);
    MStatus getDefault(short& p) const;
};

class MFnTypedAttribute : public MFnAttribute {
public:
    MFnTypedAttribute() = default;
    MFnTypedAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kTypedAttribute; }
    // kString and kMatrix only.
    MObject create(const MString& pFullName, const MString& pBriefName, MFnData::Type pType, MStatus* pStatus = nullptr);
    // The kind of data held, kString or kMatrix; type() answers kTypedAttribute for both.
    MFnData::Type attrType(MStatus* pStatus = nullptr) const;
};

class MFnMatrixAttribute : public MFnAttribute {
public:
    enum Type { kFloat = 1, kDouble = 2 };
    MFnMatrixAttribute() = default;
    MFnMatrixAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kMatrixAttribute; }
    MObject create(const MString& pFullName, const MString& pBriefName, Type pType = kDouble, MStatus* pStatus = nullptr);
};

class MFnMessageAttribute : public MFnAttribute {
public:
    MFnMessageAttribute() = default;
    MFnMessageAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kMessageAttribute; }
    MObject create(const MString& pFullName, const MString& pBriefName, MStatus* pStatus = nullptr);
};

class MFnCompoundAttribute : public MFnAttribute {
public:
    MFnCompoundAttribute() = default;
    MFnCompoundAttribute(const MObject& pAttribute, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kCompoundAttribute; }
    // Takes no children: each child is first made by the create of its own function set, then
    // handed to addChild.
    MObject create(const MString& pFullName, const MString& pBriefName, MStatus* pStatus = nullptr);
    // Only before the compound is added to a node.
    MStatus addChild(const MObject& pChild);
    unsigned numChildren(MStatus* pStatus = nullptr) const;
    MObject child(unsigned pIndex, MStatus* pStatus = nullptr) const;
};
