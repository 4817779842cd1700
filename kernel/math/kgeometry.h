// Geometry functions over the kernel records: splitting and joining affine
// transforms, interpolation, quaternions that turn one direction onto
// another, rotation limits, triangle frames and the chain solver.
//
// Each function writes only the outputs it names; the fourth component of a
// KgeTVector and column 3 of a matrix keep their values unless stated.
#pragma once

#include "kernel/math/kgemath.h"

// Decomposing and composing affine matrices.

// Splits a: s_i = length of row i of a's 3x3 part; row i of r = row i of a
// divided by s_i; t = row 3.  A zero-length row gets s_i = 0 and a rotation
// row rebuilt from the others (KmRSi), never a division by zero.
void KgeSetTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, KgeAMatrix const& a);
// Joins: row i of a's 3x3 part = row i of r times s_i; row 3 = t.
void KgeSetTRMS(KgeAMatrix& a, KgeTVector const& t, KgeRMatrix const& r, KgeSVector const& s);
// As the split above, with all three factors negated for a mirrored basis so
// that r is always a proper rotation.
void KgeSetRightHandTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, KgeAMatrix const& a);
// True when the determinant of a's 3x3 part is negative.
bool IsLeftHand(KgeAMatrix const& a);
// Row i of r = row i of a to unit length (zero rows as in KgeSetTRMS).
void KgeSetRM(KgeRMatrix& r, KgeAMatrix const& a);
// Replaces the rotation of a, keeping its row lengths and its row 3.
void KgeSetRM(KgeAMatrix& a, KgeRMatrix const& r);
// Row 0 to unit length, row 2 = row 0 x row 1 to unit length, row 1 = row 2 x
// row 0; a zero length gives a zero row.
void Orthogonalize(KgeRMatrix& r);
// Frame with row 0 along a and row 1 perpendicular to b and a; returns the
// length of a.  When a or b x a has no length, r becomes the 4x4 identity.
double ComputeAxisRM(KgeRMatrix& r, KgeTVector const& a, KgeTVector const& b);
// Signed row lengths of r * diag(s) * inverse(r): the scaling s seen through
// the rotation r, approximated by axis factors.
void KgeRotateScaleAprox(KgeSVector& pOut, KgeRMatrix const& r, KgeSVector const& s);

// Interpolation, t clamped to [0, 1].
void KgeLinearInterpolation(KgeTVector& pOut, KgeTVector const& a, KgeTVector const& b, double t);
// Rotation blend through quaternions along the shorter way.
void KgeLinearInterpolation(KgeRMatrix& pOut, KgeRMatrix const& a, KgeRMatrix const& b, double t);

// Quaternions.  Results are not normalised; KmQtoR accepts any non-zero
// length, and the zero quaternion (opposite directions) stands for the
// identity.

// Shortest rotation turning the X axis onto the unit direction v.
void KgeSetQuaternion(KgeQuaternion& q, KgeTVector const& v);
// Shortest rotation turning the direction of a onto the direction of b.
void GetQuaternionFromPositionToPosition(KgeQuaternion& q, KgeTVector const& a, KgeTVector const& b);
void GetQuaternionFromPositionToPosition(KgeQuaternion& q, KgeVertex const& a, KgeVertex const& b);
void GetQuaternionFromPositionToPositionFromUnitVector(KgeQuaternion& q, KgeVertex const& a, KgeVertex const& b);
// The same for a = p1 - p0 and b = p2 - p0.
void GetQuaternionFromPositionToPosition(KgeQuaternion& q, KgeTVector const& p0, KgeTVector const& p1,
                                         KgeTVector const& p2);
// Limits the rotation angle of q to pLimit degrees, keeping its axis.
void ConstraintQuaternion(KgeQuaternion& q, double pLimit);
// The part of the unit quaternion q that turns about the unit axis.
void ProjectQuaternionOnAxis(KgeQuaternion& pOut, KgeTVector const& pAxis, KgeQuaternion const& q);
// Rotation of pAngle radians about the unit axis.
void QuaternionFromAngularDisplacement(KgeQuaternion& q, KgeTVector const& pAxis, double pAngle);

// Triangles, chains and frames.

// Frame of a triangle: row 3 the centroid, row 0 the unit normal, row 1 the
// unit median direction from p0, row 2 = row 0 x row 1.  pArea2 = twice the
// area, pSine = sine of the angle at p0.  Degenerate triangles give sine 0
// and an identity 3x3 part.
void ThreePointsTransform(KgeAMatrix& m, double& pArea2, double& pSine, KgeTVector const& p0, KgeTVector const& p1,
                          KgeTVector const& p2);
// Angle in radians between the sides b and c of a triangle with sides a, b,
// c (a clamped to b + c).  A side b or c of length 0 gives 0.
double TriangleBaseAngle(double a, double b, double c);
// Rotation about p0 that brings p1 to the height y = h, keeping its
// horizontal heading.
void GetRToH(KgeRMatrix& r, KgeTVector const& p0, KgeTVector const& p1, double h);
// Bends the chain of pCount points towards the target, pPasses times from the
// joint next to the end back to the root.  The step of each joint is scaled
// by (its distance to the end / pReach)^2; a reach of 0 takes full steps.
void IKSolve(KgeTVector* pChain, int pCount, double pReach, KgeTVector const& pTarget, int pPasses);
