/*
 * Splits a pivot matrix into a table for points and a pure rotation for normals. Each constructor
 * goes through Set, so both tables come from the same matrix, and Point and Normal only read them
 * afterwards. The main work is in RotationOf, which strips lengths and mirroring from the upper
 * 3x3 part and rebuilds what is left as a rotation.
 */
#include "nativewriter/kvynpivottransform.h"

#include <cmath>

#include "attributes/kvyngeometry.h"
#include "kernel/math/kgemath.h"

namespace vynsdk_400 {

namespace {

// Below this a row of the pivot has no usable direction.
double const kShortestRow = 1e-12;

void SetIdentity3(double pRotation[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) pRotation[i][j] = i == j ? 1.0 : 0.0;
}

}  // namespace

KVynPivotTransform::KVynPivotTransform() {
    KVynXMatrix lIdentity;
    Set(lIdentity);
}

KVynPivotTransform::KVynPivotTransform(KVynXMatrix const& pPivot) { Set(pPivot); }

KVynPivotTransform::KVynPivotTransform(KVynGeometry const& pGeometry) {
    KVynXMatrix lPivot;
    pGeometry.GetPivot(lPivot);
    Set(lPivot);
}

void KVynPivotTransform::Set(KVynXMatrix const& pPivot) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) mPoint[i][j] = pPivot.Get(i, j);
    RotationOf(pPivot, mRotation);
}

void KVynPivotTransform::RotationOf(KVynXMatrix const& pMatrix, double pRotation[3][3]) {
    double lPart[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lPart[i][j] = pMatrix.Get(i, j);
    double const lDeterminant = lPart[0][0] * (lPart[1][1] * lPart[2][2] - lPart[1][2] * lPart[2][1]) -
                                lPart[0][1] * (lPart[1][0] * lPart[2][2] - lPart[1][2] * lPart[2][0]) +
                                lPart[0][2] * (lPart[1][0] * lPart[2][1] - lPart[1][1] * lPart[2][0]);
    double lLength[3];
    for (int i = 0; i < 3; ++i) {
        lLength[i] = std::sqrt(lPart[i][0] * lPart[i][0] + lPart[i][1] * lPart[i][1] + lPart[i][2] * lPart[i][2]);
        // Leaving here avoids a division by a zero or non-finite length below; one bad row
        // discards the other two as well.
        if (!std::isfinite(lLength[i]) || !(lLength[i] >= kShortestRow)) {
            SetIdentity3(pRotation);
            return;
        }
    }
    // A mirroring part keeps a proper rotation: every row flips with it.
    double const lSign = lDeterminant < 0.0 ? -1.0 : 1.0;
    // A diagonal part of 2, 3, -4 has determinant -24, so its rows are divided by -2, -3 and -4.
    // That leaves -1, -1, 1: a half turn about Z, with determinant 1.
    KgeRMatrix lUnit = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lUnit.m[i][j] = lPart[i][j] / (lSign * lLength[i]);
    lUnit.m[3][3] = 1.0;

    double lAngles[3];
    // The rows of a sheared part are still not perpendicular after the division. Three angles can
    // only describe a true rotation, so the trip through them removes the shear.
    KmRtoVXYZ(lAngles, lUnit);
    KgeRMatrix lRotation = {};
    KmXYZtoR(lRotation.m, lAngles[0], lAngles[1], lAngles[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) pRotation[i][j] = lRotation.m[i][j];
}

}  // namespace vynsdk_400
