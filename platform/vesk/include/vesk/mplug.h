// One attribute of one node, or one element of an array attribute. Values
// live in the host's plug value store, which commands, function sets and
// curves all read and write. Unit attributes take and answer internal units
// (centimetres, radians, seconds) through this API.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/mobject.h"
#include "vesk/mstring.h"

class MPlugArray;

namespace vesk {
namespace detail {
struct AttrDef;
}
}  // namespace vesk

class MPlug {
public:
    MPlug() = default;
    MPlug(const MObject& pNode, const MObject& pAttribute);

    bool isNull(MStatus* pStatus = nullptr) const;
    MObject node(MStatus* pStatus = nullptr) const;
    MObject attribute(MStatus* pStatus = nullptr) const;
    // "node.attribute" with the node's partial path and long attribute names
    // (array elements as "[i]", children as "parent.child").
    MString info(MStatus* pStatus = nullptr) const;
    // Short attribute names, node name included.
    MString name(MStatus* pStatus = nullptr) const;
    MString partialName(bool pIncludeNodeName = false, bool pIncludeNonMandatoryIndices = false, bool pIncludeInstancedIndices = false,
                        bool pUseAlias = false, bool pUseFullAttributePath = false, bool pUseLongNames = false,
                        MStatus* pStatus = nullptr) const;

    bool isArray(MStatus* pStatus = nullptr) const;
    bool isElement(MStatus* pStatus = nullptr) const;
    bool isCompound(MStatus* pStatus = nullptr) const;
    bool isChild(MStatus* pStatus = nullptr) const;
    unsigned logicalIndex(MStatus* pStatus = nullptr) const;
    MPlug elementByLogicalIndex(unsigned pIndex, MStatus* pStatus = nullptr) const;
    // The element at a position among the elements that exist, in logical
    // order.
    MPlug elementByPhysicalIndex(unsigned pIndex, MStatus* pStatus = nullptr) const;
    unsigned numElements(MStatus* pStatus = nullptr) const;
    // Logical indices of the elements that exist, in order.
    unsigned getExistingArrayAttributeIndices(std::vector<int>& pIndices, MStatus* pStatus = nullptr) const;
    unsigned numChildren(MStatus* pStatus = nullptr) const;
    MPlug child(unsigned pIndex, MStatus* pStatus = nullptr) const;
    MPlug parent(MStatus* pStatus = nullptr) const;
    MPlug array(MStatus* pStatus = nullptr) const;

    bool isLocked(MStatus* pStatus = nullptr) const;
    MStatus setLocked(bool pLocked);
    bool isKeyable(MStatus* pStatus = nullptr) const;
    bool isConnected(MStatus* pStatus = nullptr) const;
    bool isDestination(MStatus* pStatus = nullptr) const;
    bool isSource(MStatus* pStatus = nullptr) const;
    // Plugs connected to this one: its source (asDestination) and/or its
    // destinations (asSource). Answers whether any was found.
    bool connectedTo(MPlugArray& pPlugs, bool pAsDestination, bool pAsSource, MStatus* pStatus = nullptr) const;

    MStatus getValue(double& pValue) const;
    MStatus getValue(float& pValue) const;
    MStatus getValue(int& pValue) const;
    MStatus getValue(short& pValue) const;
    MStatus getValue(bool& pValue) const;
    MStatus getValue(MString& pValue) const;
    MStatus getValue(MObject& pValue) const;  // matrix data for matrix plugs; the feeding node for message plugs
    MStatus setValue(double pValue);
    MStatus setValue(float pValue);
    MStatus setValue(int pValue);
    MStatus setValue(short pValue);
    MStatus setValue(bool pValue);
    MStatus setValue(const MString& pValue);
    MStatus setValue(const char* pValue) { return setValue(MString(pValue)); }
    MStatus setValue(const MObject& pValue);  // matrix data for matrix plugs
    double asDouble(MStatus* pStatus = nullptr) const;
    float asFloat(MStatus* pStatus = nullptr) const;
    int asInt(MStatus* pStatus = nullptr) const;
    short asShort(MStatus* pStatus = nullptr) const;
    bool asBool(MStatus* pStatus = nullptr) const;
    MString asString(MStatus* pStatus = nullptr) const;
    MObject asMObject(MStatus* pStatus = nullptr) const;

    bool operator==(const MPlug& p) const;
    bool operator!=(const MPlug& p) const { return !(*this == p); }

private:
    friend struct vesk::detail::Access;
    uint32_t mNode = 0;
    uint32_t mAttrId = 0;
    int32_t mIndex[2] = {-1, -1};  // logical indices of the array levels on the attribute's path
    std::shared_ptr<vesk::detail::AttrDef> mAttr;
};

class MPlugArray {
public:
    unsigned length() const { return static_cast<unsigned>(mItems.size()); }
    MPlug& operator[](unsigned i) { return mItems[i]; }
    const MPlug& operator[](unsigned i) const { return mItems[i]; }
    MStatus append(const MPlug& p) { mItems.push_back(p); return MStatus::kSuccess; }
    MStatus clear() { mItems.clear(); return MStatus::kSuccess; }

private:
    std::vector<MPlug> mItems;
};
