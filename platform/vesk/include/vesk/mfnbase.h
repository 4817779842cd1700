// Base of every function set. A function set attaches only to objects of
// its own kind (or kinds derived from it); attaching to anything else fails
// with kInvalidParameter and leaves the set empty, and every call on an
// empty set fails.
#pragma once

#include "vesk/mfn.h"
#include "vesk/mobject.h"
#include "vesk/mstatus.h"

class MFnBase {
public:
    virtual ~MFnBase() = default;
    // The function-set type the set attaches to.
    virtual MFn::Type type() const { return MFn::kBase; }
    // Whether the set would attach to the object.
    bool hasObj(const MObject& pObject) const;
    MObject object(MStatus* pStatus = nullptr) const;
    virtual MStatus setObject(const MObject& pObject);

protected:
    MStatus Attach(const MObject& pObject, MStatus* pStatus);
    MObject mObject;
};
