// Quaternion value (x, y, z, w), w the scalar part.  The arithmetic
// operators work component by component; the rotation product is KmQQ.
#pragma once

#include <cmath>
#include <type_traits>

// Stores four doubles in the order x, y, z, w and gives them component-wise arithmetic, tolerant
// comparison and direct access as an array. Two macros stamp out the operators, each in a scalar
// and a quaternion form, so a change to a macro body reaches all four operations. Nothing here
// normalizes the value or requires unit length.
class KVynQuaternion {
public:
    // All zero, not the identity rotation (KmQtoR still turns it into the
    // identity).
    KVynQuaternion() : mData{0.0, 0.0, 0.0, 0.0} {}
    KVynQuaternion(double pX, double pY, double pZ, double pW) : mData{pX, pY, pZ, pW} {}
    KVynQuaternion(KVynQuaternion const& pOther) = default;
    KVynQuaternion& operator=(KVynQuaternion const& pOther) = default;
    ~KVynQuaternion() {}

    // No bounds check: the caller keeps the index within 0..3.
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>
    double& operator[](I pIndex) { return mData[pIndex]; }
    // Taking any integral type exactly keeps the built-in subscript on the pointer conversions
    // below from competing in overload resolution.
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

    // Lets the object be passed where a function takes a double array, such as KmQQ. The pointer
    // refers to the object's own storage and is valid only as long as the object.
    operator double*() { return mData; }
    operator double const*() const { return mData; }

// The product is taken place by place: (1, 2, 3, 4) * (2, 2, 2, 2) is (2, 4, 6, 8). Division does
// not check for a zero divisor.
#define KVYNQUATERNION_SCALAR_OP(OP)                                                                 \
    KVynQuaternion operator OP(double s) const {                                                     \
        return KVynQuaternion(mData[0] OP s, mData[1] OP s, mData[2] OP s, mData[3] OP s);           \
    }                                                                                                \
    KVynQuaternion operator OP(KVynQuaternion const& o) const {                                      \
        return KVynQuaternion(mData[0] OP o.mData[0], mData[1] OP o.mData[1], mData[2] OP o.mData[2], \
                              mData[3] OP o.mData[3]);                                               \
    }
    KVYNQUATERNION_SCALAR_OP(+)
    KVYNQUATERNION_SCALAR_OP(-)
    KVYNQUATERNION_SCALAR_OP(*)
    KVYNQUATERNION_SCALAR_OP(/)
#undef KVYNQUATERNION_SCALAR_OP

#define KVYNQUATERNION_ASSIGN_OP(OP)                                   \
    KVynQuaternion& operator OP(double s) {                            \
        for (double& lValue : mData) lValue OP s;                      \
        return *this;                                                  \
    }                                                                  \
    KVynQuaternion& operator OP(KVynQuaternion const& o) {             \
        for (int i = 0; i < 4; ++i) mData[i] OP o.mData[i];            \
        return *this;                                                  \
    }
    KVYNQUATERNION_ASSIGN_OP(+=)
    KVYNQUATERNION_ASSIGN_OP(-=)
    KVYNQUATERNION_ASSIGN_OP(*=)
    KVYNQUATERNION_ASSIGN_OP(/=)
#undef KVYNQUATERNION_ASSIGN_OP

    KVynQuaternion operator-() const { return KVynQuaternion(-mData[0], -mData[1], -mData[2], -mData[3]); }

    // Equal when all four components differ by at most 1e-6.
    bool operator==(KVynQuaternion const& o) const {
        for (int i = 0; i < 4; ++i) {
            // Written as a negated <= so that a NaN in either operand makes the two unequal. The
            // tolerance does not chain: 0 equals 0.8e-6 and that equals 1.6e-6, yet 0 and 1.6e-6
            // differ. A quaternion and its negative also compare unequal, though they stand for
            // the same rotation.
            if (!(std::fabs(mData[i] - o.mData[i]) <= 1e-6)) {
                return false;
            }
        }
        return true;
    }
    bool operator!=(KVynQuaternion const& o) const { return !(*this == o); }

private:
    // KmQtoR and KmQQ read w from index 3, so the order must stay.
    double mData[4];
};

namespace vynsdk_400 {
using ::KVynQuaternion;
}
