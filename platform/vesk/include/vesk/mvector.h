// Host value types for points, vectors and colours. Points are row vectors:
// a point times a matrix is the transformed point.
#pragma once

#include "vesk/marrays.h"

// Gives small value types with public components and inline arithmetic, and arrays of them built
// on vesk::ValueArray. Vectors act as directions and points as positions with a fourth component
// w: point minus point is a vector, point plus vector is a point. Comparisons are exact, component
// by component. The matrix type is only used by reference here, so this declaration is enough.
class MMatrix;

class MVector {
public:
    MVector() = default;
    MVector(double pX, double pY, double pZ = 0.0) : x(pX), y(pY), z(pZ) {}
    explicit MVector(const double pValues[3]) : x(pValues[0]), y(pValues[1]), z(pValues[2]) {}
    // Any index above 1 reads z, so a wrong index gives a value instead of reading outside the
    // object.
    double operator[](unsigned pIndex) const { return pIndex == 0 ? x : pIndex == 1 ? y : z; }
    MVector operator+(const MVector& p) const { return MVector(x + p.x, y + p.y, z + p.z); }
    MVector operator-(const MVector& p) const { return MVector(x - p.x, y - p.y, z - p.z); }
    MVector operator-() const { return MVector(-x, -y, -z); }
    MVector operator*(double p) const { return MVector(x * p, y * p, z * p); }
    double operator*(const MVector& p) const { return x * p.x + y * p.y + z * p.z; }
    // Cross product, while vector times vector is the dot product: (1,0,0) ^ (0,1,0) is (0,0,1).
    // In C++ ^ binds looser than + and ==, so put it in parentheses inside a larger expression.
    MVector operator^(const MVector& p) const { return MVector(y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x); }
    MVector operator*(const MMatrix& pMatrix) const;  // direction: no translation
    bool operator==(const MVector& p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const MVector& p) const { return !(*this == p); }
    double length() const;
    MVector normal() const;
    MStatus get(double pOut[3]) const { pOut[0] = x; pOut[1] = y; pOut[2] = z; return MStatus::kSuccess; }

    double x = 0.0, y = 0.0, z = 0.0;
};

class MPoint {
public:
    MPoint() = default;
    MPoint(double pX, double pY, double pZ = 0.0, double pW = 1.0) : x(pX), y(pY), z(pZ), w(pW) {}
    // Implicit, so a vector can stand where a point is expected; w keeps its default of 1.
    MPoint(const MVector& p) : x(p.x), y(p.y), z(p.z) {}
    double operator[](unsigned pIndex) const { return pIndex == 0 ? x : pIndex == 1 ? y : pIndex == 2 ? z : w; }
    // Scaling leaves w alone: (1,2,3) with w 1, times 2, is (2,4,6) with w still 1.
    MPoint operator*(double p) const { return MPoint(x * p, y * p, z * p, w); }
    MPoint& operator*=(double p) { x *= p; y *= p; z *= p; return *this; }
    MPoint operator+(const MVector& p) const { return MPoint(x + p.x, y + p.y, z + p.z, w); }
    // The difference ignores w, so two points that differ only in w give a zero vector although ==
    // tells them apart.
    MVector operator-(const MPoint& p) const { return MVector(x - p.x, y - p.y, z - p.z); }
    MPoint operator*(const MMatrix& pMatrix) const;  // full row-vector product
    bool operator==(const MPoint& p) const { return x == p.x && y == p.y && z == p.z && w == p.w; }
    bool operator!=(const MPoint& p) const { return !(*this == p); }
    // Writes four doubles, one more than the vector's get, so the caller's array must have room
    // for w.
    MStatus get(double pOut[4]) const { pOut[0] = x; pOut[1] = y; pOut[2] = z; pOut[3] = w; return MStatus::kSuccess; }

    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

class MColor {
public:
    MColor() = default;
    MColor(float pR, float pG, float pB, float pA = 1.0f) : r(pR), g(pG), b(pB), a(pA) {}
    bool operator==(const MColor& p) const { return r == p.r && g == p.g && b == p.b && a == p.a; }
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

// Single-precision vector (mesh normals).
class MFloatVector {
public:
    MFloatVector() = default;
    MFloatVector(float pX, float pY, float pZ) : x(pX), y(pY), z(pZ) {}
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Inherited constructors keep the access they have in the base, so the using line works even in
// the private part of a class.
class MPointArray : public vesk::ValueArray<MPoint> { using ValueArray::ValueArray; };
class MFloatVectorArray : public vesk::ValueArray<MFloatVector> { using ValueArray::ValueArray; };
class MVectorArray : public vesk::ValueArray<MVector> { using ValueArray::ValueArray; };
class MColorArray : public vesk::ValueArray<MColor> { using ValueArray::ValueArray; };
