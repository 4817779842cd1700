// Rotations: quaternions and Euler angles (radians). A rotation order names
// the axes in the order they apply to a row vector: kXYZ turns about X first.
#pragma once

#include "vesk/mstatus.h"
#include "vesk/mvector.h"

class MMatrix;
class MEulerRotation;

class MQuaternion {
public:
    MQuaternion() = default;
    MQuaternion(double pX, double pY, double pZ, double pW) : x(pX), y(pY), z(pZ), w(pW) {}
    // Rotation by the angle (radians) about the axis.
    MQuaternion(double pAngle, const MVector& pAxis);
    // Rotation part of a matrix (its upper 3 by 3 taken as a rotation).
    static MQuaternion FromMatrix(const MMatrix& pMatrix);
    MMatrix asMatrix() const;
    MEulerRotation asEulerRotation() const;  // order XYZ
    MQuaternion operator*(const MQuaternion& p) const;  // this rotation, then p
    MQuaternion conjugate() const { return MQuaternion(-x, -y, -z, w); }
    MQuaternion normal() const;
    bool isEquivalent(const MQuaternion& p, double pTolerance = 1e-10) const;

    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

class MEulerRotation {
public:
    enum RotationOrder { kXYZ = 0, kYZX = 1, kZXY = 2, kXZY = 3, kYXZ = 4, kZYX = 5 };

    MEulerRotation() = default;
    MEulerRotation(double pX, double pY, double pZ, RotationOrder pOrder = kXYZ) : x(pX), y(pY), z(pZ), order(pOrder) {}
    explicit MEulerRotation(const MVector& p, RotationOrder pOrder = kXYZ) : x(p.x), y(p.y), z(p.z), order(pOrder) {}
    MMatrix asMatrix() const;
    MQuaternion asQuaternion() const;
    MVector asVector() const { return MVector(x, y, z); }
    // The same rotation expressed in another order.
    MEulerRotation reorder(RotationOrder pOrder) const;
    MStatus reorderIt(RotationOrder pOrder) { *this = reorder(pOrder); return MStatus::kSuccess; }
    // Angles of a rotation matrix in the given order.
    static MEulerRotation decompose(const MMatrix& pMatrix, RotationOrder pOrder);
    bool isEquivalent(const MEulerRotation& p, double pTolerance = 1e-10) const;

    double x = 0.0, y = 0.0, z = 0.0;
    RotationOrder order = kXYZ;
};
