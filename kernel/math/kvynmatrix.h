// General 4x4 matrix (pose, deformer and bind matrices), row-major, points as
// row vectors.  The product a * b applies b first.
#pragma once

#include "kernel/math/kgemath.h"
#include "kernel/math/kvynquaternion.h"
#include "kernel/math/kvynvector4.h"

class KVynMatrix {
public:
    KVynMatrix();  // the identity
    KVynMatrix(KVynMatrix const& pOther) = default;
    KVynMatrix& operator=(KVynMatrix const& pOther) = default;
    KVynMatrix(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS);
    KVynMatrix(KVynVector4 const& pT, KVynQuaternion const& pQ, KVynVector4 const& pS);
    ~KVynMatrix() {}

    // No bounds checks: the caller keeps indexes within 0..3.
    double Get(int i, int j) const { return mData[i][j]; }
    void Set(int i, int j, double pValue) { mData[i][j] = pValue; }
    KVynVector4 GetRow(int i) const;
    void SetRow(int i, KVynVector4 const& pRow);
    KVynVector4 GetColumn(int j) const;
    void SetColumn(int j, KVynVector4 const& pColumn);

    void SetIdentity();
    // 3x3 part = rows of the XYZ Euler rotation of r, each times s_i; row 3 =
    // t; column 3 untouched.
    void SetTRS(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS);
    void SetTQS(KVynVector4 const& pT, KVynQuaternion const& pQ, KVynVector4 const& pS);

    KVynMatrix operator-() const;
    KVynMatrix operator+(KVynMatrix const& b) const;
    KVynMatrix operator-(KVynMatrix const& b) const;
    KVynMatrix& operator+=(KVynMatrix const& b);
    KVynMatrix& operator-=(KVynMatrix const& b);
    // b * this: b acts first.
    KVynMatrix operator*(KVynMatrix const& b) const;
    KVynMatrix& operator*=(KVynMatrix const& b);
    KVynMatrix Transpose() const;

    // Equal when all sixteen elements each differ by at most 1e-6.
    bool operator==(KVynMatrix const& b) const;
    bool operator!=(KVynMatrix const& b) const { return !(*this == b); }

    operator double*() { return &mData[0][0]; }
    operator double const*() const { return &mData[0][0]; }

private:
    double mData[4][4];
};

namespace vynsdk_400 {
using ::KVynMatrix;
}
