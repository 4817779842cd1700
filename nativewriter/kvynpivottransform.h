// KVynPivotTransform: a geometry's pivot as the native writers apply it.
// Points go through the whole matrix (row vectors, translation in row 3);
// normals go through its rotation alone, so a scaled, mirrored or sheared
// pivot still leaves them unit length and facing outwards.
#pragma once

#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"

namespace vynsdk_400 {

class KVynGeometry;

class KVynPivotTransform {
public:
    // The identity.
    KVynPivotTransform();
    explicit KVynPivotTransform(KVynXMatrix const& pPivot);
    // The geometry's own pivot.
    explicit KVynPivotTransform(KVynGeometry const& pGeometry);

    // (x, y, z, 1) times the pivot: x, y, z of the result into pXYZ.
    void Point(KVynVector4 const& pPoint, double* pXYZ) const {
        for (int j = 0; j < 3; ++j)
            pXYZ[j] = pPoint[0] * mPoint[0][j] + pPoint[1] * mPoint[1][j] + pPoint[2] * mPoint[2][j] + mPoint[3][j];
    }
    // (x, y, z) times the pivot's rotation.
    void Normal(KVynVector4 const& pNormal, double* pXYZ) const {
        for (int j = 0; j < 3; ++j)
            pXYZ[j] = pNormal[0] * mRotation[0][j] + pNormal[1] * mRotation[1][j] + pNormal[2] * mRotation[2][j];
    }

    // The rotation of a 4x4 row-major matrix's upper 3x3 part: each row
    // divided by its length (all three lengths negated when the part
    // mirrors), taken to XYZ Euler angles and rebuilt from them. A row
    // shorter than a tiny length, or one that is not finite, has no
    // direction: the identity then, never NaN.
    static void RotationOf(KVynXMatrix const& pMatrix, double pRotation[3][3]);

private:
    void Set(KVynXMatrix const& pPivot);

    double mPoint[4][3];
    double mRotation[3][3];
};

}  // namespace vynsdk_400
