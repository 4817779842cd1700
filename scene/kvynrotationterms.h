// Rotation terms shared by the world matrix and the pivot conversion, which
// must agree on how a parent's pivot is pulled back.
#pragma once

#include "kernel/math/kgemath.h"
#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

// p * transpose(XYZ(angles)): the point carried back through the rotation.
inline KVynVector4 ThroughInverseRotation(KVynVector4 const& p, KVynVector4 const& pAngles) {
    double r[4][4];
    KmXYZtoR(r, pAngles[0], pAngles[1], pAngles[2]);
    KVynVector4 lOut;
    for (int j = 0; j < 3; ++j) lOut[j] = p[0] * r[j][0] + p[1] * r[j][1] + p[2] * r[j][2];
    return lOut;
}

}  // namespace vynsdk_400
