// Two-component value (texture coordinates).  Plain doubles, no checks; the
// comparison is exact.
#pragma once

#include <cmath>

#include "kernel/math/kvyncomponentwise.h"

class KVynVector2 {
public:
    KVynVector2() : mData{0.0, 0.0} {}
    KVynVector2(double pX, double pY) : mData{pX, pY} {}
    KVynVector2(KVynVector2 const& pOther) = default;
    KVynVector2& operator=(KVynVector2 const& pOther) = default;
    ~KVynVector2() {}

    // No bounds check: the caller keeps the index at 0 or 1.
    KVYN_COMPONENT_ACCESS()
    void Set(double pX, double pY) {
        mData[0] = pX;
        mData[1] = pY;
    }

    KVYN_COMPONENTWISE_ARITHMETIC(KVynVector2)

    double DotProduct(KVynVector2 const& o) const { return mData[0] * o.mData[0] + mData[1] * o.mData[1]; }
    double SquareLength() const { return mData[0] * mData[0] + mData[1] * mData[1]; }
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
        mData[0] /= lLength;
        mData[1] /= lLength;
    }

    bool operator==(KVynVector2 const& o) const { return mData[0] == o.mData[0] && mData[1] == o.mData[1]; }
    bool operator!=(KVynVector2 const& o) const { return !(*this == o); }

private:
    double mData[2];
};

namespace vynsdk_400 {
using ::KVynVector2;
}
