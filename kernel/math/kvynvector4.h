// Four-component value: translations, Euler rotations in degrees, scalings,
// control points and normals.  Plain doubles, no checks.  The geometric
// operations and the comparison use x, y, z only; the arithmetic operators
// work on all four components.
#pragma once

#include <cmath>

#include "kernel/math/kvyncomponentwise.h"

class KVynVector4 {
public:
    KVynVector4() : mData{0.0, 0.0, 0.0, 0.0} {}
    KVynVector4(double pX, double pY, double pZ, double pW) : mData{pX, pY, pZ, pW} {}
    // Copies four doubles; a null array gives (0, 0, 0, 0).
    KVynVector4(double const* pValues) { *this = pValues; }
    KVynVector4(KVynVector4 const& pOther) = default;
    KVynVector4& operator=(KVynVector4 const& pOther) = default;
    KVynVector4& operator=(double const* pValues) {
        for (int i = 0; i < 4; ++i) {
            mData[i] = pValues ? pValues[i] : 0.0;
        }
        return *this;
    }
    ~KVynVector4() {}

    // No bounds check: the caller keeps the index within 0..3.
    KVYN_COMPONENT_ACCESS()
    void Set(double pX, double pY, double pZ, double pW) {
        mData[0] = pX;
        mData[1] = pY;
        mData[2] = pZ;
        mData[3] = pW;
    }

    KVYN_COMPONENTWISE_ARITHMETIC(KVynVector4)

    double DotProduct(KVynVector4 const& o) const {
        return mData[0] * o.mData[0] + mData[1] * o.mData[1] + mData[2] * o.mData[2];
    }
    // w of the result is 1.
    KVynVector4 CrossProduct(KVynVector4 const& o) const {
        return KVynVector4(mData[1] * o.mData[2] - mData[2] * o.mData[1], mData[2] * o.mData[0] - mData[0] * o.mData[2],
                           mData[0] * o.mData[1] - mData[1] * o.mData[0], 1.0);
    }
    double SquareLength() const { return mData[0] * mData[0] + mData[1] * mData[1] + mData[2] * mData[2]; }
    double Length() const {
        double lSum = SquareLength();
        return lSum == 0.0 ? 0.0 : std::sqrt(lSum);
    }
    double Distance(KVynVector4 const& o) const { return (*this - o).Length(); }
    // x, y, z to unit length, or to 0 when the length is 0; w unchanged.
    void Normalize() {
        double lLength = Length();
        double lInv = lLength == 0.0 ? 0.0 : 1.0 / lLength;
        mData[0] *= lInv;
        mData[1] *= lInv;
        mData[2] *= lInv;
    }

    // Equal when x, y and z each differ by at most 1e-6; w takes no part.
    bool operator==(KVynVector4 const& o) const { return KVynComponentsNear(mData, o.mData, 3); }
    bool operator!=(KVynVector4 const& o) const { return !(*this == o); }

    // pOut (x, y, z) = XYZ Euler angles in degrees of the rotation turning
    // the direction a -> b onto the direction a -> c; w of pOut unchanged.
    // Always true.
    static bool AxisAlignmentInEulerAngle(KVynVector4 pA, KVynVector4 pB, KVynVector4 pC, KVynVector4& pOut);

private:
    double mData[4];
};

namespace vynsdk_400 {
using ::KVynVector4;
}
