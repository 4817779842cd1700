// Affine transform: row-major 4x4, points as row vectors, translation in row
// 3, built as M = S * R * T (scaling, then rotation, then translation) with
// rotations as XYZ Euler angles in degrees or quaternions.  Column 3 is not
// enforced: copies, products and comparisons leave it aside.
//
// Decomposition (GetS/GetR/GetQ, SetT/SetR/SetQ/SetS, MultR/MultS): the
// scaling is the row lengths of the 3x3 part, all negated when its
// determinant is negative so that the remaining rotation is proper; the
// rotation is the rows divided by their scaling, read back as XYZ Euler
// angles.  A zero-length row has scaling 0 and its rotation row is rebuilt
// from the other rows (see KmRSi), so nothing is divided by zero.
#pragma once

#include "kernel/math/kgemath.h"
#include "kernel/math/kvynquaternion.h"
#include "kernel/math/kvynvector4.h"

class KVynXMatrix {
public:
    KVynXMatrix();  // the identity
    // Identity, then the 3x3 part and row 3 copied.
    KVynXMatrix(KVynXMatrix const& pOther);
    KVynXMatrix(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS);
    ~KVynXMatrix() {}

    // Copy the 3x3 part and row 3; column 3 of this matrix stays as it was.
    KVynXMatrix& operator=(KVynXMatrix const& pOther);
    KVynXMatrix& operator=(KgeAMatrix const& pOther);
    // This matrix's own storage, for the Km routines.
    operator KgeAMatrix&() { return mData; }
    operator KgeAMatrix const&() const { return mData; }

    void SetIdentity();
    void SetTRS(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS);
    void SetTQS(KVynVector4 const& pT, KVynQuaternion const& pQ, KVynVector4 const& pS);

    // No bounds checks: the caller keeps indexes within 0..3.
    double Get(int i, int j) const { return mData.m[i][j]; }
    KVynVector4 GetRow(int i) const;
    KVynVector4 GetColumn(int j) const;

    KVynVector4 GetT() const;  // w = 0
    KVynVector4 GetS() const;  // signed scaling, w = 0
    KVynVector4 GetR() const;  // XYZ Euler angles in degrees, w = 0
    // The quaternion of the rotation rebuilt from GetR's angles.
    KVynQuaternion GetQ() const;

    // Each rebuilds the 3x3 part from a scaling and a rotation (a shear is
    // lost); column 3 never changes.
    void SetT(KVynVector4 const& pT);
    void SetR(KVynVector4 const& pR);
    void SetQ(KVynQuaternion const& pQ);
    void SetS(KVynVector4 const& pS);

    // The point transformed: p * 3x3 part + row 3; w = 0.
    KVynVector4 MultT(KVynVector4 const& p) const;
    // Euler angles of R(r) * this: the rotation r acts first.  w = 0.
    KVynVector4 MultR(KVynVector4 const& pR) const;
    // The rotation product in which q acts first, with this matrix's 3x3
    // part read as stored.
    KVynQuaternion MultQ(KVynQuaternion const& pQ) const;
    // Signed scaling of diag(v) * this: the scaling v acts first.  w = 0.
    KVynVector4 MultS(KVynVector4 const& pS) const;

    // b * this: b acts first.  Column 3 is not computed.
    KVynXMatrix operator*(KVynXMatrix const& b) const;
    KVynXMatrix& operator*=(KVynXMatrix const& b);
    // 3x3 part scaled; the result's translation is 0.
    KVynXMatrix operator*(double f) const;
    KVynXMatrix operator/(double f) const;
    // 3x3 part scaled; the translation stays.
    KVynXMatrix& operator*=(double f);
    KVynXMatrix& operator/=(double f);
    // All sixteen elements negated, column 3 included.
    KVynXMatrix operator-() const;
    // Exact when the rows of the 3x3 part are mutually orthogonal.
    KVynXMatrix Inverse() const;
    // Full 4x4 transpose: the translation moves to column 3.
    KVynXMatrix Transpose() const;

    // Equal when the 3x3 part and row 3 each differ by at most 1e-6.
    bool operator==(KVynXMatrix const& b) const;
    bool operator!=(KVynXMatrix const& b) const { return !(*this == b); }

    operator double*() { return &mData.m[0][0]; }
    operator double const*() const { return &mData.m[0][0]; }

private:
    void Rebuild(double const* pEuler, double const* pScale);

    KgeAMatrix mData;
};

namespace vynsdk_400 {
using ::KVynXMatrix;
}
