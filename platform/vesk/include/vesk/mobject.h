// Handle to anything the host owns: a node, an attribute, a data value, a
// component or a loaded plug-in. A handle never dangles: once its node is
// deleted, function sets refuse it with kNotFound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/mfn.h"
#include "vesk/mstatus.h"

namespace vesk {
namespace detail {
struct ObjectBody;
struct Access;
}  // namespace detail
}  // namespace vesk

class MObject {
public:
    MObject() = default;
    bool isNull() const { return mNode == 0 && !mBody; }
    MFn::Type apiType() const;
    bool hasFn(MFn::Type pType) const;
    const char* apiTypeStr() const;
    bool operator==(const MObject& p) const { return mNode == p.mNode && mBody == p.mBody; }
    bool operator!=(const MObject& p) const { return !(*this == p); }

    static const MObject kNullObj;

private:
    friend struct vesk::detail::Access;
    uint32_t mNode = 0;  // node id, 0 for none
    std::shared_ptr<vesk::detail::ObjectBody> mBody;
};

class MObjectArray {
public:
    unsigned length() const { return static_cast<unsigned>(mItems.size()); }
    MObject& operator[](unsigned i) { return mItems[i]; }
    const MObject& operator[](unsigned i) const { return mItems[i]; }
    MStatus append(const MObject& p) { mItems.push_back(p); return MStatus::kSuccess; }
    MStatus clear() { mItems.clear(); return MStatus::kSuccess; }
    MStatus setLength(unsigned p) { mItems.resize(p); return MStatus::kSuccess; }

private:
    std::vector<MObject> mItems;
};
