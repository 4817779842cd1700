// Walks every node of the scene (the world excluded) in creation order,
// keeping those that are-a the filter type.
#pragma once

#include "vesk/mfn.h"
#include "vesk/mobject.h"

class MItDependencyNodes {
public:
    MItDependencyNodes(MFn::Type pFilter = MFn::kInvalid, MStatus* pStatus = nullptr);
    MStatus reset(MFn::Type pFilter = MFn::kInvalid);
    MStatus next();
    bool isDone(MStatus* pStatus = nullptr) const;
    MObject item(MStatus* pStatus = nullptr) const;
    MObject thisNode(MStatus* pStatus = nullptr) const { return item(pStatus); }

private:
    void Seek();
    MFn::Type mFilter = MFn::kInvalid;
    uint32_t mNext = 0;
    uint32_t mCurrent = 0;
};
