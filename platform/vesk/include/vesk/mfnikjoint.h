// Function set of joints: a transform with a joint orient between its
// rotation and its rotate pivot.
#pragma once

#include "vesk/mfntransform.h"

class MFnIkJoint : public MFnTransform {
public:
    MFnIkJoint() = default;
    MFnIkJoint(const MObject& pNode, MStatus* pStatus = nullptr);
    MFnIkJoint(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kJoint; }

    MObject create(const MObject& pParent = MObject::kNullObj, MStatus* pStatus = nullptr);
    MStatus getOrientation(MEulerRotation& pRotation) const;
    MStatus setOrientation(const MEulerRotation& pRotation);
    MStatus getOrientation(MQuaternion& pRotation) const;
    MStatus setOrientation(const MQuaternion& pRotation);
};
