// Two-component value (texture coordinates).  Plain doubles, no checks; the
// comparison is exact.
#pragma once

#include <cmath>
#include <type_traits>

// Stores two doubles and offers arithmetic with a scalar or another vector, a dot product, and
// length-based operations. Distance and Normalize go through Length, which in turn rests on
// SquareLength, so a change there reaches all of them. Multiplying or dividing two vectors works
// place by place; only DotProduct gives a scalar product.
class KVynVector2 {
public:
    KVynVector2() : mData{0.0, 0.0} {}
    KVynVector2(double pX, double pY) : mData{pX, pY} {}
    KVynVector2(KVynVector2 const& pOther) = default;
    KVynVector2& operator=(KVynVector2 const& pOther) = default;
    ~KVynVector2() {}

    // No bounds check: the caller keeps the index at 0 or 1.
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>
    double& operator[](I pIndex) { return mData[pIndex]; }
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>
    double const& operator[](I pIndex) const { return mData[pIndex]; }
    double GetAt(int pIndex) const { return mData[pIndex]; }
    void SetAt(int pIndex, double pValue) { mData[pIndex] = pValue; }
    void Set(double pX, double pY) {
        mData[0] = pX;
        mData[1] = pY;
    }

    // Hands out the object's own storage for functions that take a double array; writes through
    // the pointer change the vector, and it must not outlive the object.
    operator double*() { return mData; }
    operator double const*() const { return mData; }

    KVynVector2 operator+(double s) const { return KVynVector2(mData[0] + s, mData[1] + s); }
    KVynVector2 operator-(double s) const { return KVynVector2(mData[0] - s, mData[1] - s); }
    KVynVector2 operator*(double s) const { return KVynVector2(mData[0] * s, mData[1] * s); }
    KVynVector2 operator/(double s) const { return KVynVector2(mData[0] / s, mData[1] / s); }
    KVynVector2& operator+=(double s) { mData[0] += s; mData[1] += s; return *this; }
    KVynVector2& operator-=(double s) { mData[0] -= s; mData[1] -= s; return *this; }
    KVynVector2& operator*=(double s) { mData[0] *= s; mData[1] *= s; return *this; }
    // The divisor is taken by value, so v /= v[0] divides both components by the old x even though
    // x is overwritten first.
    KVynVector2& operator/=(double s) { mData[0] /= s; mData[1] /= s; return *this; }
    KVynVector2 operator-() const { return KVynVector2(-mData[0], -mData[1]); }

    KVynVector2 operator+(KVynVector2 const& o) const { return KVynVector2(mData[0] + o.mData[0], mData[1] + o.mData[1]); }
    KVynVector2 operator-(KVynVector2 const& o) const { return KVynVector2(mData[0] - o.mData[0], mData[1] - o.mData[1]); }
    KVynVector2 operator*(KVynVector2 const& o) const { return KVynVector2(mData[0] * o.mData[0], mData[1] * o.mData[1]); }
    // A zero component in o is not caught: with IEEE doubles the result there is an infinity, or
    // NaN for 0 / 0.
    KVynVector2 operator/(KVynVector2 const& o) const { return KVynVector2(mData[0] / o.mData[0], mData[1] / o.mData[1]); }
    KVynVector2& operator+=(KVynVector2 const& o) { mData[0] += o.mData[0]; mData[1] += o.mData[1]; return *this; }
    KVynVector2& operator-=(KVynVector2 const& o) { mData[0] -= o.mData[0]; mData[1] -= o.mData[1]; return *this; }
    KVynVector2& operator*=(KVynVector2 const& o) { mData[0] *= o.mData[0]; mData[1] *= o.mData[1]; return *this; }
    KVynVector2& operator/=(KVynVector2 const& o) { mData[0] /= o.mData[0]; mData[1] /= o.mData[1]; return *this; }

    double DotProduct(KVynVector2 const& o) const { return mData[0] * o.mData[0] + mData[1] * o.mData[1]; }
    double SquareLength() const { return mData[0] * mData[0] + mData[1] * mData[1]; }
    // For (3, 4) the sum is 25 and the length 5. Components as small as 1e-170 square to 0 and so
    // count as length 0.
    double Length() const {
        double lSum = SquareLength();
        return lSum == 0.0 ? 0.0 : std::sqrt(lSum);
    }
    double Distance(KVynVector2 const& o) const { return (*this - o).Length(); }
    // A vector of length 0 becomes (0, 0) rather than being divided by zero.
    void Normalize() {
        double lLength = Length();
        if (lLength == 0.0) {
            mData[0] = 0.0;
            mData[1] = 0.0;
            return;
        }
        // The length was taken before either component changes, so both are divided by the same
        // number: (3, 4) becomes (0.6, 0.8).
        mData[0] /= lLength;
        mData[1] /= lLength;
    }

    // Without a tolerance, a computed 0.1 + 0.2 does not match 0.3. A vector holding a NaN is
    // unequal even to itself, while 0.0 and -0.0 match.
    bool operator==(KVynVector2 const& o) const { return mData[0] == o.mData[0] && mData[1] == o.mData[1]; }
    bool operator!=(KVynVector2 const& o) const { return !(*this == o); }

private:
    double mData[2];
};

namespace vynsdk_400 {
using ::KVynVector2;
}
