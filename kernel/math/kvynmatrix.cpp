/*
 * Implements a 4x4 matrix whose arithmetic treats all sixteen elements alike, with no special case
 * for the affine column. The constructors start from the identity and then let SetTRS or SetTQS
 * fill in the rotation, scaling and translation. Products and the transpose are handed to the
 * shared Km routines.
 */
#include "kernel/math/kvynmatrix.h"

#include <cstring>

#include "kernel/math/kvyncomponentwise.h"

KVynMatrix::KVynMatrix() { SetIdentity(); }

KVynMatrix::KVynMatrix(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS) {
    // SetTRS leaves column 3 alone, so without this step that column would be uninitialised.
    SetIdentity();
    SetTRS(pT, pR, pS);
}

KVynMatrix::KVynMatrix(KVynVector4 const& pT, KVynQuaternion const& pQ, KVynVector4 const& pS) {
    SetIdentity();
    SetTQS(pT, pQ, pS);
}

KVynVector4 KVynMatrix::GetRow(int i) const { return KVynVector4(mData[i][0], mData[i][1], mData[i][2], mData[i][3]); }

void KVynMatrix::SetRow(int i, KVynVector4 const& pRow) {
    for (int j = 0; j < 4; ++j) {
        mData[i][j] = pRow[j];
    }
}

KVynVector4 KVynMatrix::GetColumn(int j) const {
    return KVynVector4(mData[0][j], mData[1][j], mData[2][j], mData[3][j]);
}

void KVynMatrix::SetColumn(int j, KVynVector4 const& pColumn) {
    for (int i = 0; i < 4; ++i) {
        mData[i][j] = pColumn[i];
    }
}

void KVynMatrix::SetIdentity() { std::memcpy(mData, KmIdentity, sizeof(mData)); }

void KVynMatrix::SetTRS(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS) {
    KmXYZtoR(mData, pR[0], pR[1], pR[2]);
    double lS[3] = {pS[0], pS[1], pS[2]};
    // The rotation must be in place first, since scaling multiplies its rows. A scale of (2,1,1)
    // without rotation makes row 0 (2,0,0), so points are scaled before they are turned.
    KmRS(mData, mData, lS);
    mData[3][0] = pT[0];
    mData[3][1] = pT[1];
    mData[3][2] = pT[2];
}

void KVynMatrix::SetTQS(KVynVector4 const& pT, KVynQuaternion const& pQ, KVynVector4 const& pS) {
    // A default, all-zero quaternion gives no rotation here, leaving a plain scaling and
    // translation.
    KmQtoR(mData, static_cast<double const*>(pQ));
    double lS[3] = {pS[0], pS[1], pS[2]};
    KmRS(mData, mData, lS);
    mData[3][0] = pT[0];
    mData[3][1] = pT[1];
    mData[3][2] = pT[2];
}

KVynMatrix KVynMatrix::operator-() const {
    KVynMatrix lOut(*this);
    for (auto& lRow : lOut.mData) {
        for (double& lValue : lRow) {
            // Column 3 is negated too, so the corner of a negated identity is -1.
            lValue = -lValue;
        }
    }
    return lOut;
}

KVynMatrix KVynMatrix::operator+(KVynMatrix const& b) const {
    KVynMatrix lOut(*this);
    lOut += b;
    return lOut;
}

KVynMatrix KVynMatrix::operator-(KVynMatrix const& b) const {
    KVynMatrix lOut(*this);
    lOut -= b;
    return lOut;
}

KVynMatrix& KVynMatrix::operator+=(KVynMatrix const& b) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The corner takes part as well: identity plus identity has 2 there.
            mData[i][j] += b.mData[i][j];
        }
    }
    return *this;
}

KVynMatrix& KVynMatrix::operator-=(KVynMatrix const& b) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            mData[i][j] -= b.mData[i][j];
        }
    }
    return *this;
}

KVynMatrix KVynMatrix::operator*(KVynMatrix const& b) const {
    KVynMatrix lOut;
    KmMM(lOut.mData, mData, b.mData);
    return lOut;
}

KVynMatrix& KVynMatrix::operator*=(KVynMatrix const& b) {
    // The argument acts before the old value: if this doubles and b moves x by 3, the origin goes
    // to 3 and then to 6. KmMM is given its own input as output here.
    KmMM(mData, mData, b.mData);
    return *this;
}

KVynMatrix KVynMatrix::Transpose() const {
    KVynMatrix lOut;
    KmMt(lOut.mData, mData);
    return lOut;
}

bool KVynMatrix::operator==(KVynMatrix const& b) const {
    // The rows lie end to end, so they are compared as one run of 16. A NaN element makes the
    // result false, even against itself.
    return KVynComponentsNear(&mData[0][0], &b.mData[0][0], 16);
}
