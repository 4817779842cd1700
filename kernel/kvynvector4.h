// Four-component value: translations, Euler rotations in degrees, scalings,
// control points and normals.  Plain doubles, no checks.  The geometric
// operations and the comparison use x, y, z only; the arithmetic operators
// work on all four components.
#pragma once

#include <cmath>
#include <type_traits>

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
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>
    double& operator[](I pIndex) { return mData[pIndex]; }
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>
    double const& operator[](I pIndex) const { return mData[pIndex]; }
    double GetAt(int pIndex) const { return mData[pIndex]; }
    void SetAt(int pIndex, double pValue) { mData[pIndex] = pValue; }
    void Set(double pX, double pY, double pZ, double pW) {
        mData[0] = pX;
        mData[1] = pY;
        mData[2] = pZ;
        mData[3] = pW;
    }

    operator double*() { return mData; }
    operator double const*() const { return mData; }

#define KVYNVECTOR4_BINARY_OP(OP)                                                                  \
    KVynVector4 operator OP(double s) const {                                                      \
        return KVynVector4(mData[0] OP s, mData[1] OP s, mData[2] OP s, mData[3] OP s);            \
    }                                                                                              \
    KVynVector4 operator OP(KVynVector4 const& o) const {                                          \
        return KVynVector4(mData[0] OP o.mData[0], mData[1] OP o.mData[1], mData[2] OP o.mData[2], \
                           mData[3] OP o.mData[3]);                                                \
    }
    KVYNVECTOR4_BINARY_OP(+)
    KVYNVECTOR4_BINARY_OP(-)
    KVYNVECTOR4_BINARY_OP(*)
    KVYNVECTOR4_BINARY_OP(/)
#undef KVYNVECTOR4_BINARY_OP

#define KVYNVECTOR4_ASSIGN_OP(OP)                              \
    KVynVector4& operator OP(double s) {                       \
        for (double& lValue : mData) lValue OP s;              \
        return *this;                                          \
    }                                                          \
    KVynVector4& operator OP(KVynVector4 const& o) {           \
        for (int i = 0; i < 4; ++i) mData[i] OP o.mData[i];    \
        return *this;                                          \
    }
    KVYNVECTOR4_ASSIGN_OP(+=)
    KVYNVECTOR4_ASSIGN_OP(-=)
    KVYNVECTOR4_ASSIGN_OP(*=)
    KVYNVECTOR4_ASSIGN_OP(/=)
#undef KVYNVECTOR4_ASSIGN_OP

    KVynVector4 operator-() const { return KVynVector4(-mData[0], -mData[1], -mData[2], -mData[3]); }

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
    bool operator==(KVynVector4 const& o) const {
        for (int i = 0; i < 3; ++i) {
            if (!(std::fabs(mData[i] - o.mData[i]) <= 1e-6)) {
                return false;
            }
        }
        return true;
    }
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
