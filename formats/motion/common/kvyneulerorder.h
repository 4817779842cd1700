// Rotation orders of skeleton files given as degree-of-freedom lists: the
// Euler order a list of rotation channels stands for, the frame that turns
// a joint's axes into that order's, and angles put back in X, Y, Z places.
//
// Degree-of-freedom codes are those of the Acclaim files: 0 tx, 1 ty, 2 tz,
// 3 rz, 4 ry, 5 rx. Euler order codes are the math library's (0 XYZ, 2 XZY,
// 4 YZX, 6 YXZ, 8 ZXY, 10 ZYX; the first axis applied first).
#pragma once

#include "kernel/math/kgemath.h"

namespace vynsdk_400 {

// The Euler order of the last two rotation codes of the list (rx, ry, rz
// gives 0, rz, ry, rx gives 10); a missing last rotation counts as rz and a
// missing second-to-last as ry, so no rotation gives 0 and a lone ry 8.
int EulerOrderFromOrderBuf(int const* pDof, int pCount);
// K: row 0 the unit vector of the order's first axis, row 1 of its second,
// row 2 their cross product; the identity for a code outside 0..11.
void EulerOrderCorrectionMatrix(KgeRMatrix& pK, int pOrder);
// pV holds angles in the order's axis sequence; afterwards pV[axis] is the
// angle about that axis. Codes other than the six even ones leave pV as is.
void OrderVector(KgeRVector& pV, int pOrder);

}  // namespace vynsdk_400
