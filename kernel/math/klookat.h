// Look-at description <-> transformation, and the small rotation routines
// on bare arrays it is built from.  The X axis of a look-at frame points at
// the target, Y is the up vector made perpendicular, Z = X x Y; the roll
// turns about X before the frame is applied.
#pragma once

#include "kernel/math/kgemath.h"

// All sixteen elements of m: the frame of a viewer at eye looking at target,
// rolled by pRoll degrees, with row 3 = eye.
void KLookAtRoll2Transformation(KgeAMatrix& m, KgeTVector const& pEye, KgeTVector const& pTarget, double pRoll,
                                KgeTVector const& pUp);
// pEye = row 3 of m, pTarget = eye + row 0 of m, *pRoll = the x angle of the
// XYZ Euler angles of m (pRoll may be null).
void KTransformation2LookAtRoll(KgeTVector& pTarget, double* pRoll, KgeTVector& pEye, KgeAMatrix const& m);
// pOut[i] = pIn[i] / |pIn| over pCount elements; nothing is written when the
// length is 0.  pOut may be pIn.
void KVNNormalize(double* pOut, double const* pIn, int pCount);
// c's 3x3 part = b's times a's (b acts first), column 3 = 0, row 3 =
// (0, 0, 0, 1).  c may be a or b.
void KVNRot44MultRot44(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b);
// m = the rotation of the XYZ Euler angles, no translation; all sixteen
// elements written.
void KVNSetXYZRotation(KgeRow4* m, double const* pAngles);
// The XYZ Euler angles of m in degrees, as KmRtoVXYZ.
void KVNGetXYZRotation(double* pAngles, KgeRow4 const* m);
