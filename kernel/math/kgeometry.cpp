#include "kernel/math/kgeometry.h"

#include <algorithm>
#include <cmath>

#include "kernel/math/kgerow3.h"

namespace {

// Scales the first three elements to unit length, or sets them to 0 when
// the length is 0; returns the old length.
double UnitOrZero(double* v) {
    double lLength = KgeLength3(v[0], v[1], v[2]);
    double lInv = lLength == 0.0 ? 0.0 : 1.0 / lLength;
    v[0] *= lInv;
    v[1] *= lInv;
    v[2] *= lInv;
    return lLength;
}

void SetIdentity4(KgeRow4* m) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i][j] = KmIdentity[i][j];
        }
    }
}

void QuaternionFromTo(KgeQuaternion& q, double ax, double ay, double az, double bx, double by, double bz) {
    q.x = ay * bz - az * by;
    q.y = az * bx - ax * bz;
    q.z = ax * by - ay * bx;
    q.w = ax * bx + ay * by + az * bz + KgeLength3(ax, ay, az) * KgeLength3(bx, by, bz);
}

// Translation, rotation and the row lengths times pSign as the scaling.
void SplitTRS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, KgeAMatrix const& a, double pSign) {
    double lS[3] = {pSign * KgeRowLength3(a, 0), pSign * KgeRowLength3(a, 1), pSign * KgeRowLength3(a, 2)};
    KmRSi(r, a, lS);
    s.x = lS[0];
    s.y = lS[1];
    s.z = lS[2];
    t.x = a[3][0];
    t.y = a[3][1];
    t.z = a[3][2];
}

// Rows 0 to 2 of r's 3x3 part.
void SetRows3(KgeRow4* r, double const* pRow0, double const* pRow1, double const* pRow2) {
    for (int j = 0; j < 3; ++j) {
        r[0][j] = pRow0[j];
        r[1][j] = pRow1[j];
        r[2][j] = pRow2[j];
    }
}

// p = p * m for a point (row vector, translation included).
void TransformPoint(KgeTVector& p, KgeRow4 const* m) {
    double x = p.x, y = p.y, z = p.z;
    p.x = x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0];
    p.y = x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1];
    p.z = x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2];
}

}  // namespace

void KgeSetTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, KgeAMatrix const& a) {
    SplitTRS(t, r, s, a, 1.0);
}

void KgeSetTRMS(KgeAMatrix& a, KgeTVector const& t, KgeRMatrix const& r, KgeSVector const& s) {
    double lS[3] = {s.x, s.y, s.z};
    KmRS(a, r, lS);
    a[3][0] = t.x;
    a[3][1] = t.y;
    a[3][2] = t.z;
}

void KgeSetRightHandTRMS(KgeTVector& t, KgeRMatrix& r, KgeSVector& s, KgeAMatrix const& a) {
    SplitTRS(t, r, s, a, IsLeftHand(a) ? -1.0 : 1.0);
}

bool IsLeftHand(KgeAMatrix const& a) { return KgeDeterminant3(a) < 0.0; }

void KgeSetRM(KgeRMatrix& r, KgeAMatrix const& a) {
    double lS[3] = {KgeRowLength3(a, 0), KgeRowLength3(a, 1), KgeRowLength3(a, 2)};
    KmRSi(r, a, lS);
}

void KgeSetRM(KgeAMatrix& a, KgeRMatrix const& r) {
    double lS[3] = {KgeRowLength3(a, 0), KgeRowLength3(a, 1), KgeRowLength3(a, 2)};
    KmRS(a, r, lS);
}

void Orthogonalize(KgeRMatrix& r) {
    UnitOrZero(r[0]);
    KgeCross3(r[2], r[0], r[1]);
    UnitOrZero(r[2]);
    KgeCross3(r[1], r[2], r[0]);
}

double ComputeAxisRM(KgeRMatrix& r, KgeTVector const& a, KgeTVector const& b) {
    double lLength = KgeLength3(a.x, a.y, a.z);
    if (lLength > 0.0) {
        double lRow0[3] = {a.x / lLength, a.y / lLength, a.z / lLength};
        double lB[3] = {b.x, b.y, b.z};
        double lRow1[3];
        KgeCross3(lRow1, lB, lRow0);
        if (UnitOrZero(lRow1) > 0.0) {
            double lRow2[3];
            KgeCross3(lRow2, lRow0, lRow1);
            SetRows3(r, lRow0, lRow1, lRow2);
            return lLength;
        }
    }
    SetIdentity4(r);
    return lLength;
}

void KgeRotateScaleAprox(KgeSVector& pOut, KgeRMatrix const& r, KgeSVector const& s) {
    double lRotation[4][4];
    SetIdentity4(lRotation);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            lRotation[i][j] = r[i][j];
        }
    }
    double lScale[4][4];
    SetIdentity4(lScale);
    lScale[0][0] = s.x;
    lScale[1][1] = s.y;
    lScale[2][2] = s.z;
    double lProduct[4][4];
    SetIdentity4(lProduct);
    KmAA(lProduct, lScale, lRotation);  // r first, then the scaling
    KmAiA(lProduct, lRotation, lProduct);  // then the inverse of r
    double lSign = KgeDeterminant3(lProduct) < 0.0 ? -1.0 : 1.0;
    pOut.x = lSign * KgeRowLength3(lProduct, 0);
    pOut.y = lSign * KgeRowLength3(lProduct, 1);
    pOut.z = lSign * KgeRowLength3(lProduct, 2);
}

void KgeLinearInterpolation(KgeTVector& pOut, KgeTVector const& a, KgeTVector const& b, double t) {
    if (t <= 0.0) {
        pOut.x = a.x;
        pOut.y = a.y;
        pOut.z = a.z;
    } else if (t >= 1.0) {
        pOut.x = b.x;
        pOut.y = b.y;
        pOut.z = b.z;
    } else {
        double u = 1.0 - t;
        pOut.x = u * a.x + t * b.x;
        pOut.y = u * a.y + t * b.y;
        pOut.z = u * a.z + t * b.z;
    }
}

void KgeLinearInterpolation(KgeRMatrix& pOut, KgeRMatrix const& a, KgeRMatrix const& b, double t) {
    if (t <= 0.0 || t >= 1.0) {
        KgeRMatrix const& lFrom = t <= 0.0 ? a : b;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                pOut[i][j] = lFrom[i][j];
            }
        }
        return;
    }
    double q1[4], q2[4];
    KmRtoQ(q1, a);
    KmRtoQ(q2, b);
    double u[4], v[4];
    double lDot = 0.0;
    for (int i = 0; i < 4; ++i) {
        u[i] = (1.0 - t) * q1[i];
        v[i] = t * q2[i];
        lDot += u[i] * v[i];
    }
    double lSign = lDot < 0.0 ? -1.0 : 1.0;
    double lBlend[4];
    for (int i = 0; i < 4; ++i) {
        lBlend[i] = lSign * u[i] + v[i];
    }
    KmQtoR(pOut, lBlend);
}

void KgeSetQuaternion(KgeQuaternion& q, KgeTVector const& v) {
    q.x = 0.0;
    q.y = -v.z;
    q.z = v.y;
    q.w = 1.0 + v.x;
}

void GetQuaternionFromPositionToPosition(KgeQuaternion& q, KgeTVector const& a, KgeTVector const& b) {
    QuaternionFromTo(q, a.x, a.y, a.z, b.x, b.y, b.z);
}

void GetQuaternionFromPositionToPosition(KgeQuaternion& q, KgeVertex const& a, KgeVertex const& b) {
    QuaternionFromTo(q, a.x, a.y, a.z, b.x, b.y, b.z);
}

void GetQuaternionFromPositionToPositionFromUnitVector(KgeQuaternion& q, KgeVertex const& a, KgeVertex const& b) {
    double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    q.x = ay * bz - az * by;
    q.y = az * bx - ax * bz;
    q.z = ax * by - ay * bx;
    q.w = ax * bx + ay * by + az * bz + 1.0;
}

void GetQuaternionFromPositionToPosition(KgeQuaternion& q, KgeTVector const& p0, KgeTVector const& p1,
                                         KgeTVector const& p2) {
    QuaternionFromTo(q, p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
}

void ConstraintQuaternion(KgeQuaternion& q, double pLimit) {
    double c = std::cos(pLimit * KmDegToRad * 0.5);
    double n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The zero quaternion stands for the identity: nothing to limit.
    if (n == 0.0 || !(c * c > q.w * q.w / n)) {
        return;
    }
    // Here w^2 < c^2 * n <= n, so the divisor is positive.
    double lQuotient = (1.0 - c * c) / (n - q.w * q.w);
    double k = lQuotient == 0.0 ? 0.0 : std::sqrt(lQuotient);
    q.x *= k;
    q.y *= k;
    q.z *= k;
    q.w = q.w > 0.0 ? c : -c;
}

void ProjectQuaternionOnAxis(KgeQuaternion& pOut, KgeTVector const& pAxis, KgeQuaternion const& q) {
    double b = q.x * pAxis.x + q.y * pAxis.y + q.z * pAxis.z;
    double lRest = 1.0 - b * b;
    // Rounding may push a unit input slightly past 1.
    double lW = lRest > 0.0 ? std::sqrt(lRest) : 0.0;
    pOut.x = b * pAxis.x;
    pOut.y = b * pAxis.y;
    pOut.z = b * pAxis.z;
    pOut.w = lW;
}

void QuaternionFromAngularDisplacement(KgeQuaternion& q, KgeTVector const& pAxis, double pAngle) {
    double s = std::sin(pAngle * 0.5);
    q.x = pAxis.x * s;
    q.y = pAxis.y * s;
    q.z = pAxis.z * s;
    q.w = std::cos(pAngle * 0.5);
}

void ThreePointsTransform(KgeAMatrix& m, double& pArea2, double& pSine, KgeTVector const& p0, KgeTVector const& p1,
                          KgeTVector const& p2) {
    m[3][0] = (p0.x + p1.x + p2.x) / 3.0;
    m[3][1] = (p0.y + p1.y + p2.y) / 3.0;
    m[3][2] = (p0.z + p1.z + p2.z) / 3.0;
    double e1[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    double e2[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
    double n[3];
    KgeCross3(n, e1, e2);
    double L = KgeLength3(n[0], n[1], n[2]);
    pArea2 = L;
    if (!(L > 0.0)) {
        pSine = 0.0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m[i][j] = i == j ? 1.0 : 0.0;
            }
        }
        return;
    }
    pSine = (L / KgeLength3(e1[0], e1[1], e1[2])) / KgeLength3(e2[0], e2[1], e2[2]);
    double lRow0[3] = {n[0] / L, n[1] / L, n[2] / L};
    double lMedian[3] = {e1[0] + e2[0], e1[1] + e2[1], e1[2] + e2[2]};
    double lRow2[3];
    KgeCross3(lRow2, lRow0, lMedian);
    UnitOrZero(lRow2);
    double lRow1[3];
    KgeCross3(lRow1, lRow2, lRow0);
    SetRows3(m, lRow0, lRow1, lRow2);
}

double TriangleBaseAngle(double a, double b, double c) {
    if (b == 0.0 || c == 0.0) {
        return 0.0;
    }
    double lA = a > b + c ? b + c : a;
    double lCos = ((c * c + b * b) - lA * lA) / (2.0 * c) / b;
    lCos = std::min(1.0, std::max(-1.0, lCos));
    return std::acos(lCos);
}

void GetRToH(KgeRMatrix& r, KgeTVector const& p0, KgeTVector const& p1, double h) {
    KgeQuaternion q = {0.0, 0.0, 0.0, 1.0};
    KgeTVector d = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 0.0};
    double D = d.x * d.x + d.y * d.y + d.z * d.z;
    if (D > 0.0) {
        double lHorizontal = KgeLength3(d.x, 0.0, d.z);
        double gx = 1.0, gz = 0.0;
        if (lHorizontal != 0.0) {
            gx = d.x / lHorizontal;
            gz = d.z / lHorizontal;
        }
        double lRise = h - p0.y;
        double e = lRise * lRise;
        KgeTVector lGoal = {0.0, lRise, 0.0, 0.0};
        if (D > e) {
            double lReach = std::sqrt(D - e);
            lGoal.x = gx * lReach;
            lGoal.z = gz * lReach;
        }
        GetQuaternionFromPositionToPosition(q, d, lGoal);
        if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w == 0.0) {
            // A vertical segment pointing away from the height: the turn onto
            // the opposite direction has no shortest axis, and the zero
            // quaternion would leave the end where it is.  A half turn about
            // a horizontal axis takes it straight over.
            q = {0.0, 0.0, 1.0, 0.0};
        }
    }
    KmQtoR(r, q);
}

void IKSolve(KgeTVector* pChain, int pCount, double pReach, KgeTVector const& pTarget, int pPasses) {
    if (!pChain || pCount < 2) {
        return;
    }
    double lReach2 = pReach * pReach;
    int lLast = pCount - 1;
    for (int lPass = 0; lPass < pPasses; ++lPass) {
        // Joint j turns every point after it, so point i ends up moved by the
        // joints i - 1 down to 0.  Rather than moving all later points at
        // every joint (quadratic in the chain length), U accumulates the
        // joints handled so far (the later ones first); each point is put
        // through the inverse of U when its own joints begin, and through the
        // final U once at the end.  Only the end point, which every joint
        // aims with, is moved at each step.
        double U[4][4];
        SetIdentity4(U);
        KgeTVector lEnd = pChain[lLast];
        for (int j = pCount - 2; j >= 0; --j) {
            KgeTVector p = pChain[j];  // not yet moved in this pass
            KgeTVector e = {lEnd.x - p.x, lEnd.y - p.y, lEnd.z - p.z, 0.0};
            KgeTVector g = {pTarget.x - p.x, pTarget.y - p.y, pTarget.z - p.z, 0.0};
            KgeQuaternion q;
            GetQuaternionFromPositionToPosition(q, e, g);
            // Joints nearer the end take smaller steps; without a reach the
            // step is not scaled.
            double lFactor = lReach2 == 0.0 ? 1.0 : (e.x * e.x + e.y * e.y + e.z * e.z) / lReach2;
            q.x *= lFactor;
            q.y *= lFactor;
            q.z *= lFactor;
            double R[4][4];
            SetIdentity4(R);
            KmQtoR(R, q);
            if (j + 1 < lLast) {
                double lInverse[4][4];
                KmAi(lInverse, U);
                TransformPoint(pChain[j + 1], lInverse);
            }
            // The turn about p as an affine transform, appended to U.
            for (int k = 0; k < 3; ++k) {
                R[3][k] = p[k] - (p.x * R[0][k] + p.y * R[1][k] + p.z * R[2][k]);
            }
            KmAA(U, R, U);
            double dx = e.x, dy = e.y, dz = e.z;
            lEnd.x = p.x + dx * R[0][0] + dy * R[1][0] + dz * R[2][0];
            lEnd.y = p.y + dx * R[0][1] + dy * R[1][1] + dz * R[2][1];
            lEnd.z = p.z + dx * R[0][2] + dy * R[1][2] + dz * R[2][2];
        }
        for (int i = 1; i < lLast; ++i) TransformPoint(pChain[i], U);
        pChain[lLast].x = lEnd.x;
        pChain[lLast].y = lEnd.y;
        pChain[lLast].z = lEnd.z;
    }
}
