/*
 * Implements an affine matrix that is edited through its translation, rotation and scaling. These
 * parts are not stored: getters and setters split the 3x3 part with Decompose, and most setters
 * put it back together with Rebuild. Rows 0 to 2 carry the rotation with each row scaled, and row
 * 3 carries the translation. Copying and comparing look at the first three columns, so column 3
 * has to be set up by SetIdentity on construction.
 */
#include "kernel/math/kvynxmatrix.h"

#include <cstring>

#include "kernel/math/kgerow3.h"
#include "kernel/math/kvyncomponentwise.h"

namespace {

// Column 3 of the destination keeps its old values, so a new object must be given the identity
// first.
void Copy12(KgeRow4* pTo, KgeRow4 const* pFrom) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            pTo[i][j] = pFrom[i][j];
        }
    }
}

// Signed scaling and XYZ Euler angles of the 3x3 part of a.
void Decompose(KgeRow4 const* a, double* pScale, double* pEuler) {
    // A mirrored matrix gets three negative scales, so that what remains is a proper rotation.
    // Scaling (-2,3,4) has determinant -24 and reads back as (-2,-3,-4) with a half turn about X;
    // multiplied together they give the same matrix.
    double lSign = KgeDeterminant3(a) < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < 3; ++i) {
        pScale[i] = lSign * KgeRowLength3(a, i);
    }
    double lRotation[4][4];
    KmRSi(lRotation, a, pScale);
    KmRtoVXYZ(pEuler, lRotation);
}

// Decompose of the affine product of a and b.
void DecomposeProduct(KgeRow4 const* a, KgeRow4 const* b, double* pScale, double* pEuler) {
    double lProduct[4][4];
    // Starting from the identity gives column 3 defined values, whatever the affine product writes
    // there.
    std::memcpy(lProduct, KmIdentity, sizeof(lProduct));
    KmAA(lProduct, a, b);
    Decompose(lProduct, pScale, pEuler);
}

}  // namespace

KVynXMatrix::KVynXMatrix() { SetIdentity(); }

KVynXMatrix::KVynXMatrix(KVynXMatrix const& pOther) {
    SetIdentity();
    Copy12(mData, pOther.mData);
}

KVynXMatrix::KVynXMatrix(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS) {
    SetIdentity();
    SetTRS(pT, pR, pS);
}

KVynXMatrix& KVynXMatrix::operator=(KVynXMatrix const& pOther) {
    Copy12(mData, pOther.mData);
    return *this;
}

KVynXMatrix& KVynXMatrix::operator=(KgeAMatrix const& pOther) {
    Copy12(mData, pOther);
    return *this;
}

void KVynXMatrix::SetIdentity() { std::memcpy(mData.m, KmIdentity, sizeof(mData.m)); }

void KVynXMatrix::SetTRS(KVynVector4 const& pT, KVynVector4 const& pR, KVynVector4 const& pS) {
    double lEuler[3] = {pR[0], pR[1], pR[2]};
    double lScale[3] = {pS[0], pS[1], pS[2]};
    // Rebuild deals with the 3x3 part, so the translation is written separately.
    Rebuild(lEuler, lScale);
    mData[3][0] = pT[0];
    mData[3][1] = pT[1];
    mData[3][2] = pT[2];
}

void KVynXMatrix::SetTQS(KVynVector4 const& pT, KVynQuaternion const& pQ, KVynVector4 const& pS) {
    KmQtoR(mData, static_cast<double const*>(pQ));
    double lScale[3] = {pS[0], pS[1], pS[2]};
    KmRS(mData, mData, lScale);
    mData[3][0] = pT[0];
    mData[3][1] = pT[1];
    mData[3][2] = pT[2];
}

void KVynXMatrix::Rebuild(double const* pEuler, double const* pScale) {
    // The rotation overwrites the 3x3 part and KmRS then scales it in place, so the order is
    // fixed. SetR and SetS rely on row 3 coming through unchanged.
    KmXYZtoR(mData, pEuler[0], pEuler[1], pEuler[2]);
    KmRS(mData, mData, pScale);
}

KVynVector4 KVynXMatrix::GetRow(int i) const {
    return KVynVector4(mData[i][0], mData[i][1], mData[i][2], mData[i][3]);
}

KVynVector4 KVynXMatrix::GetColumn(int j) const {
    return KVynVector4(mData[0][j], mData[1][j], mData[2][j], mData[3][j]);
}

KVynVector4 KVynXMatrix::GetT() const { return KVynVector4(mData[3][0], mData[3][1], mData[3][2], 0.0); }

KVynVector4 KVynXMatrix::GetS() const {
    double lScale[3], lEuler[3];
    Decompose(mData, lScale, lEuler);
    return KVynVector4(lScale[0], lScale[1], lScale[2], 0.0);
}

KVynVector4 KVynXMatrix::GetR() const {
    double lScale[3], lEuler[3];
    Decompose(mData, lScale, lEuler);
    return KVynVector4(lEuler[0], lEuler[1], lEuler[2], 0.0);
}

KVynQuaternion KVynXMatrix::GetQ() const {
    // The rotation is rebuilt from the angles so that scaling and shear do not reach KmRtoQ.
    double lScale[3], lEuler[3];
    Decompose(mData, lScale, lEuler);
    double lRotation[4][4];
    KmXYZtoR(lRotation, lEuler[0], lEuler[1], lEuler[2]);
    KVynQuaternion lQ;
    KmRtoQ(lQ, lRotation);
    return lQ;
}

void KVynXMatrix::SetT(KVynVector4 const& pT) {
    double lScale[3], lEuler[3];
    // Even a new translation rebuilds the 3x3 part from scale and angles. A sheared matrix, such
    // as one with rows (1,0,0) and (1,1,0), therefore comes out with perpendicular rows.
    Decompose(mData, lScale, lEuler);
    Rebuild(lEuler, lScale);
    mData[3][0] = pT[0];
    mData[3][1] = pT[1];
    mData[3][2] = pT[2];
}

void KVynXMatrix::SetR(KVynVector4 const& pR) {
    double lScale[3], lEuler[3];
    // The old scale must be read before Rebuild overwrites it. It carries the signs Decompose
    // chose, so a matrix made with scaling (-2,3,4) is rebuilt with (-2,-3,-4) under the new
    // angles.
    Decompose(mData, lScale, lEuler);
    double lNew[3] = {pR[0], pR[1], pR[2]};
    Rebuild(lNew, lScale);
}

void KVynXMatrix::SetQ(KVynQuaternion const& pQ) {
    double lScale[3], lEuler[3];
    // The scale is taken out first because KmQtoR replaces the rows it is measured from.
    Decompose(mData, lScale, lEuler);
    KmQtoR(mData, static_cast<double const*>(pQ));
    KmRS(mData, mData, lScale);
}

void KVynXMatrix::SetS(KVynVector4 const& pS) {
    double lScale[3], lEuler[3];
    // The angles kept are those Decompose reports: setting (1,1,1) on a matrix scaled by (-2,3,4)
    // leaves a half turn about X, not the identity.
    Decompose(mData, lScale, lEuler);
    double lNew[3] = {pS[0], pS[1], pS[2]};
    Rebuild(lEuler, lNew);
}

KVynVector4 KVynXMatrix::MultT(KVynVector4 const& p) const {
    double lOut[3];
    for (int j = 0; j < 3; ++j) {
        // p is taken as a point whatever its w: scaling by 2 with translation (5,0,0) sends
        // (1,0,0) to (7,0,0). The result has w = 0.
        lOut[j] = p[0] * mData[0][j] + p[1] * mData[1][j] + p[2] * mData[2][j] + mData[3][j];
    }
    return KVynVector4(lOut[0], lOut[1], lOut[2], 0.0);
}

KVynVector4 KVynXMatrix::MultR(KVynVector4 const& pR) const {
    double lRotation[4][4];
    std::memcpy(lRotation, KmIdentity, sizeof(lRotation));
    KmXYZtoR(lRotation, pR[0], pR[1], pR[2]);
    double lScale[3], lEuler[3];
    // The angles come from the whole product, so this matrix's own scaling is divided out before
    // they are read.
    DecomposeProduct(mData, lRotation, lScale, lEuler);
    return KVynVector4(lEuler[0], lEuler[1], lEuler[2], 0.0);
}

KVynQuaternion KVynXMatrix::MultQ(KVynQuaternion const& pQ) const {
    double p[4];
    // Unlike GetQ, this reads the 3x3 part as it stands, with any scaling still in it.
    KmRtoQ(p, mData);
    KVynQuaternion lOut;
    KmQQ(lOut, p, pQ);
    return lOut;
}

KVynVector4 KVynXMatrix::MultS(KVynVector4 const& pS) const {
    double lDiagonal[4][4];
    std::memcpy(lDiagonal, KmIdentity, sizeof(lDiagonal));
    lDiagonal[0][0] = pS[0];
    lDiagonal[1][1] = pS[1];
    lDiagonal[2][2] = pS[2];
    double lScale[3], lEuler[3];
    // The result follows Decompose's sign rule: the identity with (-1,1,1) returns (-1,-1,-1).
    DecomposeProduct(mData, lDiagonal, lScale, lEuler);
    return KVynVector4(lScale[0], lScale[1], lScale[2], 0.0);
}

KVynXMatrix KVynXMatrix::operator*(KVynXMatrix const& b) const {
    KVynXMatrix lOut;
    KmAA(lOut.mData, mData, b.mData);
    return lOut;
}

KVynXMatrix& KVynXMatrix::operator*=(KVynXMatrix const& b) {
    // KmAA reads and writes mData in the same call, so it has to accept its first input as its
    // output.
    KmAA(mData, mData, b.mData);
    return *this;
}

KVynXMatrix KVynXMatrix::operator*(double f) const {
    KVynXMatrix lOut;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row 3 of the result stays that of the identity, so the translation is dropped: with
            // translation (5,0,0), m * 2 has none, while m *= 2 keeps 5.
            lOut.mData[i][j] = mData[i][j] * f;
        }
    }
    return lOut;
}

// A divisor of 0 gives an infinite factor, and elements that are 0 then turn into NaN.
KVynXMatrix KVynXMatrix::operator/(double f) const { return *this * (1.0 / f); }

KVynXMatrix& KVynXMatrix::operator*=(double f) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            mData[i][j] *= f;
        }
    }
    return *this;
}

KVynXMatrix& KVynXMatrix::operator/=(double f) { return *this *= (1.0 / f); }

KVynXMatrix KVynXMatrix::operator-() const {
    KVynXMatrix lOut(*this);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // This covers row 3 and column 3 too, so the translation changes sign along with the
            // rotation part.
            lOut.mData[i][j] = -lOut.mData[i][j];
        }
    }
    return lOut;
}

KVynXMatrix KVynXMatrix::Inverse() const {
    KVynXMatrix lOut;
    KmAi(lOut.mData, mData);
    return lOut;
}

KVynXMatrix KVynXMatrix::Transpose() const {
    KVynXMatrix lOut;
    KmMt(lOut.mData, mData);
    return lOut;
}

bool KVynXMatrix::operator==(KVynXMatrix const& b) const {
    for (int i = 0; i < 4; ++i) {
        // Each row is compared over three elements, so column 3 has no say. A NaN among the twelve
        // makes the matrices unequal.
        if (!KVynComponentsNear(mData[i], b.mData[i], 3)) {
            return false;
        }
    }
    return true;
}
