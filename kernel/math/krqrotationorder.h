// A rotation-order code bound to the conversions between rotation matrices
// and angle triples in degrees.  Codes 0 to 11 are the Euler orders of
// KmEulerAxis (0 is XYZ); 12 is the spheric XYZ form: a twist about X by x
// followed by the shortest swing that carries the X axis to its final
// direction, y and z being the swing's angles about Y and Z.
#pragma once

#include <cstdint>

#include "kernel/math/kgemath.h"

class KRQRotationOrder {
public:
    enum { kSphericXYZ = 12 };

    explicit KRQRotationOrder(int pOrder = 0) : mOrder(pOrder) {}

    int GetOrder() const { return mOrder; }
    // A code outside 0..12 is refused (false) and the held code kept.
    bool SetOrder(int pOrder);
    static bool IsValidOrder(int pOrder) { return pOrder >= 0 && pOrder <= kSphericXYZ; }

    // 3x3 part of m = the rotation of the angles v in the held order.  With a
    // held code outside 0..12 nothing is written and the result is false.
    bool V2M(KgeRMatrix& m, KgeRVector const& v) const;
    // v = the angles of the rotation in m's 3x3 part in the held order.  With
    // a held code outside 0..12 nothing is written and the result is false.
    bool M2V(KgeRVector& v, KgeRMatrix const& m) const;

private:
    int32_t mOrder;
};
