// Matrix building blocks shared by the value types and the transform nodes.
#pragma once

#include "vesk/mmatrix.h"

namespace vesk {
namespace detail {

MMatrix TranslationMatrix(double pX, double pY, double pZ);
MMatrix ScaleMatrix(double pX, double pY, double pZ);
// Shear for row vectors: y gains xy * x, z gains xz * x + yz * y.
MMatrix ShearMatrix(double pXY, double pXZ, double pYZ);
MMatrix AxisRotation(int pAxis, double pAngle);
MMatrix EulerMatrix(double pX, double pY, double pZ, MEulerRotation::RotationOrder pOrder);

struct TransformParts {
    double t[3] = {0, 0, 0};
    double r[3] = {0, 0, 0};
    MEulerRotation::RotationOrder order = MEulerRotation::kXYZ;
    double s[3] = {1, 1, 1};
    double sh[3] = {0, 0, 0};
    double rp[3] = {0, 0, 0}, rpt[3] = {0, 0, 0}, sp[3] = {0, 0, 0}, spt[3] = {0, 0, 0};
    MMatrix ra;  // rotate orientation as a matrix
    MMatrix jo;  // joint orient (identity for transforms)
};
MMatrix ComposeTransform(const TransformParts& p);
// Upper 3 by 3 taken apart as scale * shear * rotation (row vectors); a
// negative determinant goes into the Z scale.
void DecomposeLinear(const MMatrix& pMatrix, double pScale[3], double pShear[3], MMatrix& pRotation);

}  // namespace detail
}  // namespace vesk
