// Function set of transforms (joints included). The local matrix is
// -Sp * S * Sh * Sp * St * -Rp * Ra * R * Jo * Rp * Rt * T for row vectors
// (Jo, the joint orient, only on joints); rotations are radians.
#pragma once

#include "vesk/mfndagnode.h"
#include "vesk/mmatrix.h"

class MFnTransform : public MFnDagNode {
public:
    enum LimitType {
        kScaleMinX = 0, kScaleMaxX, kScaleMinY, kScaleMaxY, kScaleMinZ, kScaleMaxZ,
        kShearMinXY, kShearMaxXY, kShearMinXZ, kShearMaxXZ, kShearMinYZ, kShearMaxYZ,
        kRotateMinX = 12, kRotateMaxX, kRotateMinY, kRotateMaxY, kRotateMinZ, kRotateMaxZ,
        kTranslateMinX = 18, kTranslateMaxX, kTranslateMinY, kTranslateMaxY, kTranslateMinZ, kTranslateMaxZ
    };

    MFnTransform() = default;
    MFnTransform(const MObject& pNode, MStatus* pStatus = nullptr);
    MFnTransform(const MDagPath& pPath, MStatus* pStatus = nullptr);
    MFn::Type type() const override { return MFn::kTransform; }

    MObject create(const MObject& pParent = MObject::kNullObj, MStatus* pStatus = nullptr);

    // Pivots, orientation and components; joint orient not included.
    MTransformationMatrix transformation(MStatus* pStatus = nullptr) const;
    MStatus set(const MTransformationMatrix& pMatrix);

    // kTransform, kPreTransform and kObject answer local values; kWorld the
    // value through the attached path.
    MVector getTranslation(MSpace::Space pSpace, MStatus* pStatus = nullptr) const;
    MVector translation(MSpace::Space pSpace, MStatus* pStatus = nullptr) const { return getTranslation(pSpace, pStatus); }
    MStatus setTranslation(const MVector& pValue, MSpace::Space pSpace);
    MStatus translateBy(const MVector& pValue, MSpace::Space pSpace);
    MStatus getRotation(MEulerRotation& pRotation) const;
    MStatus setRotation(const MEulerRotation& pRotation);
    MStatus getRotation(MQuaternion& pRotation, MSpace::Space pSpace = MSpace::kTransform) const;
    MStatus setRotation(const MQuaternion& pRotation, MSpace::Space pSpace = MSpace::kTransform);
    MStatus getRotationQuaternion(double& pX, double& pY, double& pZ, double& pW, MSpace::Space pSpace = MSpace::kTransform) const;
    MStatus setRotationQuaternion(double pX, double pY, double pZ, double pW, MSpace::Space pSpace = MSpace::kTransform);
    MStatus getScale(double pScale[3]) const;
    MStatus setScale(const double pScale[3]);
    MStatus getShear(double pShear[3]) const;
    MStatus setShear(const double pShear[3]);
    MTransformationMatrix::RotationOrder rotationOrder(MStatus* pStatus = nullptr) const;
    // pReorder keeps the orientation, changing the angles to the new order.
    MStatus setRotationOrder(MTransformationMatrix::RotationOrder pOrder, bool pReorder);
    MPoint rotatePivot(MSpace::Space pSpace, MStatus* pStatus = nullptr) const;
    MStatus setRotatePivot(const MPoint& pPoint, MSpace::Space pSpace, bool pBalance = true);
    MVector rotatePivotTranslation(MSpace::Space pSpace, MStatus* pStatus = nullptr) const;
    MStatus setRotatePivotTranslation(const MVector& pValue, MSpace::Space pSpace);
    MPoint scalePivot(MSpace::Space pSpace, MStatus* pStatus = nullptr) const;
    MStatus setScalePivot(const MPoint& pPoint, MSpace::Space pSpace, bool pBalance = true);
    MVector scalePivotTranslation(MSpace::Space pSpace, MStatus* pStatus = nullptr) const;
    MStatus setScalePivotTranslation(const MVector& pValue, MSpace::Space pSpace);
    // The rotate axis as a rotation.
    MQuaternion rotateOrientation(MSpace::Space pSpace, MStatus* pStatus = nullptr) const;
    MStatus setRotateOrientation(const MQuaternion& pRotation, MSpace::Space pSpace, bool pBalance = true);

    bool isLimited(LimitType pType, MStatus* pStatus = nullptr) const;
    double limitValue(LimitType pType, MStatus* pStatus = nullptr) const;
    MStatus setLimit(LimitType pType, double pValue);
    MStatus enableLimit(LimitType pType, bool pFlag);

protected:
    bool SpaceIsLocal(MSpace::Space pSpace) const;
};
