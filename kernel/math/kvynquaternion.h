// Quaternion value (x, y, z, w), w the scalar part.  The arithmetic
// operators work component by component; the rotation product is KmQQ.
#pragma once

#include "kernel/math/kvyncomponentwise.h"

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
    KVYN_COMPONENT_ACCESS()
    void Set(double pX, double pY, double pZ, double pW) {
        mData[0] = pX;
        mData[1] = pY;
        mData[2] = pZ;
        mData[3] = pW;
    }

    KVYN_COMPONENTWISE_ARITHMETIC(KVynQuaternion)

    // Equal when all four components differ by at most 1e-6.
    bool operator==(KVynQuaternion const& o) const { return KVynComponentsNear(mData, o.mData, 4); }
    bool operator!=(KVynQuaternion const& o) const { return !(*this == o); }

private:
    double mData[4];
};

namespace vynsdk_400 {
using ::KVynQuaternion;
}
