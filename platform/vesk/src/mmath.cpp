// Vectors, matrices, rotations and taken-apart transforms.
#include <cmath>

#include "mathutil.h"
#include "vesk/mmatrix.h"

using namespace vesk::detail;

// Provides the linear algebra behind transforms, written for row vectors: in a product A * B, A
// applies first, and translation sits in row 3. Euler angles and quaternions convert into each
// other by way of a matrix, and both directions of the Euler conversion read the same axis table.
// MTransformationMatrix stores its parts separately, multiplies them together in asMatrix and
// splits an assigned matrix back into them.
const MMatrix MMatrix::identity;

MMatrix::MMatrix(const double pValues[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mValues[r][c] = pValues[r][c];
}

MMatrix& MMatrix::setToIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) mValues[r][c] = r == c ? 1.0 : 0.0;
    return *this;
}

MMatrix MMatrix::operator*(const MMatrix& p) const {
    double lOut[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double lSum = 0.0;
            for (int k = 0; k < 4; ++k) lSum += mValues[r][k] * p.mValues[k][c];
            lOut[r][c] = lSum;
        }
    return MMatrix(lOut);
}

bool MMatrix::operator==(const MMatrix& p) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (mValues[r][c] != p.mValues[r][c]) return false;
    return true;
}

// The tolerance is absolute and applies to each element by itself; a difference exactly equal to
// it still passes.
bool MMatrix::isEquivalent(const MMatrix& p, double pTolerance) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(mValues[r][c] - p.mValues[r][c]) > pTolerance) return false;
    return true;
}

MMatrix MMatrix::transpose() const {
    double lOut[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) lOut[r][c] = mValues[c][r];
    return MMatrix(lOut);
}

// Expands along the first row of the upper-left block; row 3 and column 3 play no part.
double MMatrix::det3x3() const {
    const double(&m)[4][4] = mValues;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Reduces a copy to triangular form with row pivoting and multiplies the pivots. For a diagonal of
// 2, 3, 4, 1 the running product is 2, 6, 24, 24.
double MMatrix::det4x4() const {
    double lWork[4][4];
    get(lWork);
    double lDet = 1.0;
    for (int c = 0; c < 4; ++c) {
        int lPivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(lWork[r][c]) > std::fabs(lWork[lPivot][c])) lPivot = r;
        // The pivot is the largest value left in the column, so zero here means the whole
        // remaining column is zero. Returning now also keeps the division below from dividing by
        // zero.
        if (lWork[lPivot][c] == 0.0) return 0.0;
        if (lPivot != c) {
            for (int k = 0; k < 4; ++k) std::swap(lWork[c][k], lWork[lPivot][k]);
            // Each row exchange flips the sign of a determinant.
            lDet = -lDet;
        }
        lDet *= lWork[c][c];
        for (int r = c + 1; r < 4; ++r) {
            // The factor is taken before the loop because the first step, k == c, overwrites
            // lWork[r][c].
            double f = lWork[r][c] / lWork[c][c];
            for (int k = c; k < 4; ++k) lWork[r][k] -= f * lWork[c][k];
        }
    }
    return lDet;
}

// Gauss-Jordan elimination on the matrix with an identity block beside it: once the left half has
// become the identity, the right half holds the inverse. A singular matrix returns a
// default-constructed MMatrix, the same value as MMatrix::identity, so only the status tells the
// two outcomes apart.
MMatrix MMatrix::inverse(MStatus* pStatus) const {
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = mValues[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    // The largest magnitude in the matrix, which makes the singularity limit below relative to the
    // matrix's own size.
    double lScale = 0.0;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) lScale = std::fmax(lScale, std::fabs(mValues[r][c]));
    for (int c = 0; c < 4; ++c) {
        int lPivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[lPivot][c])) lPivot = r;
        // With a largest entry of 1e-6 the limit is 1e-20, so a uniformly tiny matrix still
        // inverts. An all-zero matrix falls back to a scale of 1 and fails. The test is written
        // negated so that a NaN pivot, which compares false, is rejected as well.
        if (!(std::fabs(a[lPivot][c]) > 1e-14 * (lScale > 0.0 ? lScale : 1.0))) {
            if (pStatus) *pStatus = MStatus(MStatus::kFailure, "singular matrix");
            return MMatrix();
        }
        if (lPivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[lPivot][k]);
        // Computed ahead of the loop, which itself turns a[c][c] into 1 partway through.
        double lInv = 1.0 / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= lInv;
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            double f = a[r][c];
            if (f == 0.0) continue;
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    double lOut[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) lOut[r][c] = a[r][c + 4];
    if (pStatus) *pStatus = MStatus::kSuccess;
    return MMatrix(lOut);
}

MStatus MMatrix::get(double pOut[4][4]) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pOut[r][c] = mValues[r][c];
    return MStatus::kSuccess;
}

// ---- Vectors --------------------------------------------------------------------

double MVector::length() const { return std::sqrt(x * x + y * y + z * z); }

// A zero-length vector comes back unchanged, since there is no direction to divide out.
MVector MVector::normal() const {
    double l = length();
    return l > 0.0 ? MVector(x / l, y / l, z / l) : *this;
}

// Uses only the upper three rows, so a vector turns and scales but ignores translation.
MVector MVector::operator*(const MMatrix& m) const {
    return MVector(x * m(0, 0) + y * m(1, 0) + z * m(2, 0), x * m(0, 1) + y * m(1, 1) + z * m(2, 1), x * m(0, 2) + y * m(1, 2) + z * m(2, 2));
}

// Row 3 is weighted by w, so a point with w = 1 picks up the whole translation and one with w = 0
// none. The resulting w is kept, not divided out.
MPoint MPoint::operator*(const MMatrix& m) const {
    return MPoint(x * m(0, 0) + y * m(1, 0) + z * m(2, 0) + w * m(3, 0), x * m(0, 1) + y * m(1, 1) + z * m(2, 1) + w * m(3, 1),
                  x * m(0, 2) + y * m(1, 2) + z * m(2, 2) + w * m(3, 2), x * m(0, 3) + y * m(1, 3) + z * m(2, 3) + w * m(3, 3));
}

// ---- Rotations ----------------------------------------------------------------------

namespace vesk {
namespace detail {

MMatrix TranslationMatrix(double pX, double pY, double pZ) {
    MMatrix m;
    m(3, 0) = pX;
    m(3, 1) = pY;
    m(3, 2) = pZ;
    return m;
}

MMatrix ScaleMatrix(double pX, double pY, double pZ) {
    MMatrix m;
    m(0, 0) = pX;
    m(1, 1) = pY;
    m(2, 2) = pZ;
    return m;
}

// With row vectors, pXY adds a share of y to x, pXZ a share of z to x, and pYZ a share of z to y.
// For example, pXY = 0.5 moves (0, 2, 0) to (1, 2, 0).
MMatrix ShearMatrix(double pXY, double pXZ, double pYZ) {
    MMatrix m;
    m(1, 0) = pXY;
    m(2, 0) = pXZ;
    m(2, 1) = pYZ;
    return m;
}

// Takes the angle in radians. The two axes being turned follow pAxis cyclically, which gives one
// sign pattern for all three: for axis 2 they are 0 and 1, and a quarter turn carries (1, 0, 0) to
// (0, 1, 0).
MMatrix AxisRotation(int pAxis, double pAngle) {
    MMatrix m;
    double c = std::cos(pAngle), s = std::sin(pAngle);
    int i = (pAxis + 1) % 3, j = (pAxis + 2) % 3;
    m(i, i) = c;
    m(i, j) = s;
    m(j, i) = -s;
    m(j, j) = c;
    return m;
}

namespace {
// Axes in the order they apply, per MEulerRotation order.
const int kOrderAxes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
}  // namespace

// Angles are looked up by axis, not by position in the order: for the axis row {1, 2, 0} the first
// factor is axis 1 with pY. An order outside the table uses its first row.
MMatrix EulerMatrix(double pX, double pY, double pZ, MEulerRotation::RotationOrder pOrder) {
    const double lAngles[3] = {pX, pY, pZ};
    const int* lAxes = kOrderAxes[pOrder >= 0 && pOrder < 6 ? pOrder : 0];
    return AxisRotation(lAxes[0], lAngles[lAxes[0]]) * AxisRotation(lAxes[1], lAngles[lAxes[1]]) * AxisRotation(lAxes[2], lAngles[lAxes[2]]);
}

// Read the product from left to right as the steps a point goes through: scale and shear about the
// scale pivot, pivot offset, then the three rotations about the rotate pivot, its offset, and
// translation last. With an x scale of 2 and a scale pivot at x = 1, a point at x = 3 goes to 2,
// then 4, then 5. Reordering the factors changes the result for general input.
MMatrix ComposeTransform(const TransformParts& p) {
    MMatrix lOut = TranslationMatrix(-p.sp[0], -p.sp[1], -p.sp[2]) * ScaleMatrix(p.s[0], p.s[1], p.s[2]) *
                   ShearMatrix(p.sh[0], p.sh[1], p.sh[2]) * TranslationMatrix(p.sp[0], p.sp[1], p.sp[2]) *
                   TranslationMatrix(p.spt[0], p.spt[1], p.spt[2]) * TranslationMatrix(-p.rp[0], -p.rp[1], -p.rp[2]) * p.ra *
                   EulerMatrix(p.r[0], p.r[1], p.r[2], p.order) * p.jo * TranslationMatrix(p.rp[0], p.rp[1], p.rp[2]) *
                   TranslationMatrix(p.rpt[0], p.rpt[1], p.rpt[2]) * TranslationMatrix(p.t[0], p.t[1], p.t[2]);
    return lOut;
}

// Splits the upper 3x3 block into scale * shear * rotation, matching the factor order in
// ComposeTransform, by orthogonalising the rows one after another. Rows (2, 0, 0), (1, 2, 0), (0,
// 0, 1) give scales 2, 2, 1 and a first shear of 0.5: row 1 overlaps r0 by 1, and that is divided
// by its scale of 2.
void DecomposeLinear(const MMatrix& m, double pScale[3], double pShear[3], MMatrix& pRotation) {
    MVector a0(m(0, 0), m(0, 1), m(0, 2)), a1(m(1, 0), m(1, 1), m(1, 2)), a2(m(2, 0), m(2, 1), m(2, 2));
    pScale[0] = a0.length();
    // A collapsed row has no direction, so a fixed axis stands in and its scale stays 0.
    MVector r0 = pScale[0] > 0.0 ? a0 * (1.0 / pScale[0]) : MVector(1, 0, 0);
    double d10 = a1 * r0;
    MVector b1 = a1 - r0 * d10;
    pScale[1] = b1.length();
    MVector r1 = pScale[1] > 0.0 ? b1 * (1.0 / pScale[1]) : MVector(0, 1, 0);
    double d20 = a2 * r0, d21 = a2 * r1;
    MVector b2 = a2 - r0 * d20 - r1 * d21;
    pScale[2] = b2.length();
    MVector r2 = pScale[2] > 0.0 ? b2 * (1.0 / pScale[2]) : (r0 ^ r1);
    // A mirrored matrix would leave a left-handed frame, which no rotation can express, so the
    // flip moves into the third scale. Mirroring x alone comes out as scale (1, 1, -1) with a half
    // turn about y. This has to precede the shear divisions, which need the final sign of
    // pScale[2].
    if ((r0 ^ r1) * r2 < 0.0) {
        pScale[2] = -pScale[2];
        r2 = -r2;
    }
    pShear[0] = pScale[1] != 0.0 ? d10 / pScale[1] : 0.0;
    pShear[1] = pScale[2] != 0.0 ? d20 / pScale[2] : 0.0;
    pShear[2] = pScale[2] != 0.0 ? d21 / pScale[2] : 0.0;
    pRotation = MMatrix();
    const MVector lRows[3] = {r0, r1, r2};
    for (int r = 0; r < 3; ++r) {
        pRotation(r, 0) = lRows[r].x;
        pRotation(r, 1) = lRows[r].y;
        pRotation(r, 2) = lRows[r].z;
    }
}

}  // namespace detail
}  // namespace vesk

// Takes the angle in radians and normalises the axis, so the axis length has no influence. A zero
// axis leaves x, y and z at zero.
MQuaternion::MQuaternion(double pAngle, const MVector& pAxis) {
    MVector n = pAxis.normal();
    double s = std::sin(pAngle * 0.5);
    x = n.x * s;
    y = n.y * s;
    z = n.z * s;
    w = std::cos(pAngle * 0.5);
}

// Works on a normalised copy, so a quaternion that is not of unit length still gives a pure
// rotation. The signs follow the row-vector layout of AxisRotation: a quarter turn about z puts +1
// in m(0, 1).
MMatrix MQuaternion::asMatrix() const {
    MQuaternion q = normal();
    MMatrix m;
    m(0, 0) = 1 - 2 * (q.y * q.y + q.z * q.z);
    m(0, 1) = 2 * (q.x * q.y + q.z * q.w);
    m(0, 2) = 2 * (q.x * q.z - q.y * q.w);
    m(1, 0) = 2 * (q.x * q.y - q.z * q.w);
    m(1, 1) = 1 - 2 * (q.x * q.x + q.z * q.z);
    m(1, 2) = 2 * (q.y * q.z + q.x * q.w);
    m(2, 0) = 2 * (q.x * q.z + q.y * q.w);
    m(2, 1) = 2 * (q.y * q.z - q.x * q.w);
    m(2, 2) = 1 - 2 * (q.x * q.x + q.y * q.y);
    return m;
}

// Expects a pure rotation in the upper 3x3 block. Each branch first solves for a component that is
// well away from zero, makes s four times that component and divides by it. The identity has trace
// 3, so s = 4 and w = 1; a half turn about x has trace -1, takes the second branch and gives x =
// 1, w = 0.
MQuaternion MQuaternion::FromMatrix(const MMatrix& m) {
    double lTrace = m(0, 0) + m(1, 1) + m(2, 2);
    MQuaternion q;
    if (lTrace > 0.0) {
        double s = std::sqrt(lTrace + 1.0) * 2.0;
        q.w = 0.25 * s;
        q.x = (m(1, 2) - m(2, 1)) / s;
        q.y = (m(2, 0) - m(0, 2)) / s;
        q.z = (m(0, 1) - m(1, 0)) / s;
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        double s = std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2)) * 2.0;
        q.w = (m(1, 2) - m(2, 1)) / s;
        q.x = 0.25 * s;
        q.y = (m(0, 1) + m(1, 0)) / s;
        q.z = (m(0, 2) + m(2, 0)) / s;
    } else if (m(1, 1) > m(2, 2)) {
        double s = std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2)) * 2.0;
        q.w = (m(2, 0) - m(0, 2)) / s;
        q.x = (m(0, 1) + m(1, 0)) / s;
        q.y = 0.25 * s;
        q.z = (m(1, 2) + m(2, 1)) / s;
    } else {
        double s = std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1)) * 2.0;
        q.w = (m(0, 1) - m(1, 0)) / s;
        q.x = (m(0, 2) + m(2, 0)) / s;
        q.y = (m(1, 2) + m(2, 1)) / s;
        q.z = 0.25 * s;
    }
    return q.normal();
}

MQuaternion MQuaternion::normal() const {
    double l = std::sqrt(x * x + y * y + z * z + w * w);
    return l > 0.0 ? MQuaternion(x / l, y / l, z / l, w / l) : MQuaternion();
}

// Goes through matrices so that the left operand applies first, as with MMatrix. FromMatrix picks
// the sign, so the result can be the negative of the algebraic product while meaning the same
// rotation.
MQuaternion MQuaternion::operator*(const MQuaternion& p) const { return FromMatrix(asMatrix() * p.asMatrix()); }

// A quaternion and its negative describe the same rotation, so (0, 0, 0, 1) and (0, 0, 0, -1)
// count as equivalent. All four components must agree under one and the same sign.
bool MQuaternion::isEquivalent(const MQuaternion& p, double pTolerance) const {
    bool lSame = std::fabs(x - p.x) <= pTolerance && std::fabs(y - p.y) <= pTolerance && std::fabs(z - p.z) <= pTolerance &&
                 std::fabs(w - p.w) <= pTolerance;
    bool lOpposite = std::fabs(x + p.x) <= pTolerance && std::fabs(y + p.y) <= pTolerance && std::fabs(z + p.z) <= pTolerance &&
                     std::fabs(w + p.w) <= pTolerance;
    return lSame || lOpposite;
}

MEulerRotation MQuaternion::asEulerRotation() const { return MEulerRotation::decompose(asMatrix(), MEulerRotation::kXYZ); }

MMatrix MEulerRotation::asMatrix() const { return EulerMatrix(x, y, z, order); }

MQuaternion MEulerRotation::asQuaternion() const { return MQuaternion::FromMatrix(asMatrix()); }

MEulerRotation MEulerRotation::reorder(RotationOrder pOrder) const { return decompose(asMatrix(), pOrder); }

// Inverse of EulerMatrix for a pure rotation. The middle angle comes from an arcsine and so lies
// within a quarter turn either side of zero; angles outside that range come back as a different
// triple for the same rotation.
MEulerRotation MEulerRotation::decompose(const MMatrix& pMatrix, RotationOrder pOrder) {
    // Column-vector form: C = Rk * Rj * Ri for axes applied i, j, k.
    MMatrix c = pMatrix.transpose();
    const int* lAxes = kOrderAxes[pOrder >= 0 && pOrder < 6 ? pOrder : 0];
    int i = lAxes[0], j = lAxes[1], k = lAxes[2];
    // Sign of the axis order: {1, 2, 0} steps cyclically and gives 1, {0, 2, 1} does not and gives
    // -1. It lets one set of formulas serve all six orders.
    double s = (j == (i + 1) % 3) ? 1.0 : -1.0;
    double lAngles[3];
    double lSin = -s * c(k, i);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    if (lSin > 1.0) lSin = 1.0;
    if (lSin < -1.0) lSin = -1.0;
    double b = std::asin(lSin);
    double a, cAngle;
    // Near a quarter turn the cosine of the middle angle vanishes, and both arguments of each
    // atan2 below shrink towards zero with it.
    if (std::fabs(lSin) < 1.0 - 1e-12) {
        a = std::atan2(s * c(k, j), c(k, k));
        cAngle = std::atan2(s * c(j, i), c(i, i));
    } else {
        // Gimbal lock: the first and last axes line up; all turn goes to i.
        cAngle = 0.0;
        a = std::atan2(-s * c(j, k), c(j, j));
    }
    lAngles[i] = a;
    lAngles[j] = b;
    lAngles[k] = cAngle;
    return MEulerRotation(lAngles[0], lAngles[1], lAngles[2], pOrder);
}

// Compares the resulting matrices, so different angles or orders that give the same rotation
// match. The tolerance therefore applies to matrix elements, not to angles.
bool MEulerRotation::isEquivalent(const MEulerRotation& p, double pTolerance) const {
    return asMatrix().isEquivalent(p.asMatrix(), pTolerance);
}

// ---- Transformation matrices -----------------------------------------------------------

MEulerRotation::RotationOrder MTransformationMatrix::ToEulerOrder(RotationOrder pOrder) {
    // The two enums list the orders in the same sequence but are offset by one. Values out of
    // range become kXYZ, which is why the setters check the order before calling this.
    return pOrder >= kXYZ && pOrder <= kZYX ? static_cast<MEulerRotation::RotationOrder>(pOrder - 1) : MEulerRotation::kXYZ;
}

MTransformationMatrix::RotationOrder MTransformationMatrix::FromEulerOrder(MEulerRotation::RotationOrder pOrder) {
    return static_cast<RotationOrder>(pOrder + 1);
}

// Pivots, pivot offsets and orientation are reset because a matrix can't tell them apart from
// plain translation and rotation; leaving old ones in place would make asMatrix give something
// other than the assigned transform. The current rotation order is kept. Column 3 of the input is
// not read.
MTransformationMatrix& MTransformationMatrix::operator=(const MMatrix& pMatrix) {
    mTranslate = MVector(pMatrix(3, 0), pMatrix(3, 1), pMatrix(3, 2));
    MMatrix lRotation;
    DecomposeLinear(pMatrix, mScale, mShear, lRotation);
    mRotate = MEulerRotation::decompose(lRotation, mRotate.order);
    mRotatePivot = MPoint();
    mRotatePivotTranslation = MVector();
    mScalePivot = MPoint();
    mScalePivotTranslation = MVector();
    mRotateOrientation = MQuaternion();
    return *this;
}

// Copies the stored parts into the form ComposeTransform takes. p.jo isn't assigned, so it keeps
// the default that TransformParts gives it.
MMatrix MTransformationMatrix::asMatrix() const {
    TransformParts p;
    mTranslate.get(p.t);
    p.r[0] = mRotate.x;
    p.r[1] = mRotate.y;
    p.r[2] = mRotate.z;
    p.order = mRotate.order;
    for (int i = 0; i < 3; ++i) {
        p.s[i] = mScale[i];
        p.sh[i] = mShear[i];
        p.rp[i] = mRotatePivot[i];
        p.rpt[i] = mRotatePivotTranslation[i];
        p.sp[i] = mScalePivot[i];
        p.spt[i] = mScalePivotTranslation[i];
    }
    p.ra = mRotateOrientation.asMatrix();
    return ComposeTransform(p);
}

// The input need not be of unit length, since MQuaternion::asMatrix normalises it. The rotation is
// stored as Euler angles in the current order.
MStatus MTransformationMatrix::setRotationQuaternion(double pX, double pY, double pZ, double pW) {
    mRotate = MEulerRotation::decompose(MQuaternion(pX, pY, pZ, pW).asMatrix(), mRotate.order);
    return MStatus::kSuccess;
}

// Reports mRotate alone; the rotate orientation is not included.
MStatus MTransformationMatrix::getRotationQuaternion(double& pX, double& pY, double& pZ, double& pW) const {
    MQuaternion q = mRotate.asQuaternion();
    pX = q.x;
    pY = q.y;
    pZ = q.z;
    pW = q.w;
    return MStatus::kSuccess;
}

// Replaces the rotation order together with the angles.
MStatus MTransformationMatrix::rotateTo(const MEulerRotation& p) {
    mRotate = p;
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getRotation(double pAngles[3], RotationOrder& pOrder) const {
    pAngles[0] = mRotate.x;
    pAngles[1] = mRotate.y;
    pAngles[2] = mRotate.z;
    pOrder = FromEulerOrder(mRotate.order);
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setRotation(const double pAngles[3], RotationOrder pOrder) {
    // Refused before anything is written, so the old rotation survives a bad order.
    if (pOrder < kXYZ || pOrder > kZYX) return MStatus(MStatus::kInvalidParameter, "invalid rotation order");
    mRotate = MEulerRotation(pAngles[0], pAngles[1], pAngles[2], ToEulerOrder(pOrder));
    return MStatus::kSuccess;
}

MTransformationMatrix::RotationOrder MTransformationMatrix::rotationOrder() const { return FromEulerOrder(mRotate.order); }

// Keeps the rotation and recomputes its angles for the new order, whereas setRotation takes the
// angles as given.
MStatus MTransformationMatrix::reorderRotation(RotationOrder pOrder) {
    if (pOrder < kXYZ || pOrder > kZYX) return MStatus(MStatus::kInvalidParameter, "invalid rotation order");
    mRotate = mRotate.reorder(ToEulerOrder(pOrder));
    return MStatus::kSuccess;
}

// The space argument is ignored here and in the other scale and shear accessors; the stored values
// are handled as they are.
MStatus MTransformationMatrix::getScale(double pScale[3], MSpace::Space) const {
    for (int i = 0; i < 3; ++i) pScale[i] = mScale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setScale(const double pScale[3], MSpace::Space) {
    for (int i = 0; i < 3; ++i) mScale[i] = pScale[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::getShear(double pShear[3], MSpace::Space) const {
    for (int i = 0; i < 3; ++i) pShear[i] = mShear[i];
    return MStatus::kSuccess;
}

MStatus MTransformationMatrix::setShear(const double pShear[3], MSpace::Space) {
    for (int i = 0; i < 3; ++i) mShear[i] = pShear[i];
    return MStatus::kSuccess;
}
