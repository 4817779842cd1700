// 4 by 4 row-major double matrices for row vectors: translation in row 4,
// A * B applies A first.
#pragma once

#include "vesk/mrotation.h"
#include "vesk/mspace.h"
#include "vesk/mvector.h"

class MMatrix {
public:
    constexpr MMatrix() : mValues{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}  // identity
    explicit MMatrix(const double pValues[4][4]);
    double operator()(unsigned pRow, unsigned pColumn) const { return mValues[pRow][pColumn]; }
    double& operator()(unsigned pRow, unsigned pColumn) { return mValues[pRow][pColumn]; }
    const double* operator[](unsigned pRow) const { return mValues[pRow]; }
    double* operator[](unsigned pRow) { return mValues[pRow]; }
    MMatrix operator*(const MMatrix& p) const;
    MMatrix& operator*=(const MMatrix& p) { *this = *this * p; return *this; }
    bool operator==(const MMatrix& p) const;
    bool operator!=(const MMatrix& p) const { return !(*this == p); }
    bool isEquivalent(const MMatrix& p, double pTolerance = 1e-10) const;
    MMatrix transpose() const;
    // General inverse; a singular matrix gives the identity and a failed
    // status when one is asked for.
    MMatrix inverse(MStatus* pStatus = nullptr) const;
    double det4x4() const;
    double det3x3() const;
    MStatus get(double pOut[4][4]) const;
    MMatrix& setToIdentity();

    static const MMatrix identity;

private:
    double mValues[4][4];
};

// A transform taken apart, composed for row vectors as
// -Sp * S * Sh * Sp * St * -Rp * Ro * R * Rp * Rt * T, where Sp and Rp are
// the scale and rotate pivots, St and Rt their translations, Ro the rotate
// orientation (rotate axis) and R the rotation in its order.
class MTransformationMatrix {
public:
    enum RotationOrder { kInvalid = 0, kXYZ = 1, kYZX = 2, kZXY = 3, kXZY = 4, kYXZ = 5, kZYX = 6, kLast = 7 };

    MTransformationMatrix() = default;
    MTransformationMatrix(const MMatrix& pMatrix) { *this = pMatrix; }
    // Takes a matrix apart into translation, rotation in the current order,
    // scale and shear; pivots and orientation become neutral.
    MTransformationMatrix& operator=(const MMatrix& pMatrix);

    MMatrix asMatrix() const;
    MVector getTranslation(MSpace::Space pSpace = MSpace::kTransform) const { (void)pSpace; return mTranslate; }
    MStatus setTranslation(const MVector& p, MSpace::Space pSpace = MSpace::kTransform) { (void)pSpace; mTranslate = p; return MStatus::kSuccess; }
    MVector translation(MSpace::Space pSpace = MSpace::kTransform) const { return getTranslation(pSpace); }
    MEulerRotation eulerRotation() const { return mRotate; }
    MQuaternion rotation() const { return mRotate.asQuaternion(); }
    MStatus setRotationQuaternion(double pX, double pY, double pZ, double pW);
    MStatus getRotationQuaternion(double& pX, double& pY, double& pZ, double& pW) const;
    MStatus rotateTo(const MEulerRotation& p);
    MStatus getRotation(double pAngles[3], RotationOrder& pOrder) const;
    MStatus setRotation(const double pAngles[3], RotationOrder pOrder);
    RotationOrder rotationOrder() const;
    // Keeps the rotation, expresses it in the new order.
    MStatus reorderRotation(RotationOrder pOrder);
    MStatus getScale(double pScale[3], MSpace::Space pSpace = MSpace::kTransform) const;
    MStatus setScale(const double pScale[3], MSpace::Space pSpace = MSpace::kTransform);
    MStatus getShear(double pShear[3], MSpace::Space pSpace = MSpace::kTransform) const;
    MStatus setShear(const double pShear[3], MSpace::Space pSpace = MSpace::kTransform);
    MPoint rotatePivot() const { return mRotatePivot; }
    MVector rotatePivotTranslation() const { return mRotatePivotTranslation; }
    MPoint scalePivot() const { return mScalePivot; }
    MVector scalePivotTranslation() const { return mScalePivotTranslation; }
    MQuaternion rotateOrientation() const { return mRotateOrientation; }
    void setRotatePivot(const MPoint& p) { mRotatePivot = p; }
    void setRotatePivotTranslation(const MVector& p) { mRotatePivotTranslation = p; }
    void setScalePivot(const MPoint& p) { mScalePivot = p; }
    void setScalePivotTranslation(const MVector& p) { mScalePivotTranslation = p; }
    void setRotateOrientation(const MQuaternion& p) { mRotateOrientation = p; }

    static MEulerRotation::RotationOrder ToEulerOrder(RotationOrder pOrder);
    static RotationOrder FromEulerOrder(MEulerRotation::RotationOrder pOrder);

private:
    MVector mTranslate;
    MEulerRotation mRotate;
    double mScale[3] = {1.0, 1.0, 1.0};
    double mShear[3] = {0.0, 0.0, 0.0};
    MPoint mRotatePivot;
    MVector mRotatePivotTranslation;
    MPoint mScalePivot;
    MVector mScalePivotTranslation;
    MQuaternion mRotateOrientation;
};
