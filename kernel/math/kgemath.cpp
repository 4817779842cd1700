/*
 * Converts between Euler angles, quaternions and rotation matrices, and multiplies and inverts
 * transforms. Points are treated as rows multiplied from the left: rows 0 to 2 hold the images of
 * the axes and row 3 the translation, so a product of a and b is computed as b times a and applies
 * b first. Apart from KmMt and KmMM, the matrix kernels leave the fourth column of the result
 * untouched. Products and inverses work from locals, so the result may be one of the arguments.
 */
#include "kernel/math/kgemath.h"

#include <cmath>
#include <cstring>

#include "kernel/math/kgerow3.h"

namespace {

// Both rotation-order kernels read the sources before any place is written,
// so they work through copies where the result may be an argument.
void Copy3x3(double pOut[3][3], KgeRow4 const* pIn) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            pOut[i][j] = pIn[i][j];
        }
    }
}

// Codes 0 to 11 are the rows of KmEulerAxis that may be read.
bool IsEulerCode(int pCode) { return pCode >= 0 && pCode < 12; }

// Scales v to unit length; false (v unchanged) when its length is 0.
bool Unit3(double* v) {
    double lLength = KgeLength3(v[0], v[1], v[2]);
    if (lLength == 0.0) {
        return false;
    }
    double lInv = 1.0 / lLength;
    v[0] *= lInv;
    v[1] *= lInv;
    v[2] *= lInv;
    return true;
}

// Completes a single unit row u[pKept] with two perpendicular unit rows so
// that the cyclic order (kept, kept + 1, kept + 2) is right-handed.
void CompleteFromOne(double u[3][3], int pKept) {
    double const* a = u[pKept];
    // The axis with the smallest component is the one least parallel to a. For a unit row, what is
    // left of it after removing its part along a has a length of at least sqrt(2/3), so Unit3
    // cannot fail.
    int lAxis = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(a[i]) < std::fabs(a[lAxis])) {
            lAxis = i;
        }
    }
    double b[3] = {0.0, 0.0, 0.0};
    b[lAxis] = 1.0;
    double lDot = a[lAxis];
    for (int i = 0; i < 3; ++i) {
        b[i] -= lDot * a[i];
    }
    Unit3(b);
    double c[3];
    KgeCross3(c, a, b);
    int lNext = (pKept + 1) % 3;
    int lLast = (pKept + 2) % 3;
    std::memcpy(u[lNext], b, sizeof(b));
    std::memcpy(u[lLast], c, sizeof(c));
}

// Writes the first three columns of the rows a kernel built in a local, so
// that its result may be one of its arguments.
template <int kRows>
void Store3(KgeRow4* c, double const (&pRows)[kRows][3]) {
    for (int i = 0; i < kRows; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = pRows[i][j];
        }
    }
}

}  // namespace

// Takes degrees and turns about X first, then Y, then Z. With z = 90 alone, row 0 becomes (0, 1,
// 0): the x axis lands on y. Only the 3x3 part is written.
KgeRow4* KmXYZtoR(KgeRow4* r, double x, double y, double z) {
    double lX = x * KmDegToRad, lY = y * KmDegToRad, lZ = z * KmDegToRad;
    double cx = std::cos(lX), sx = std::sin(lX);
    double cy = std::cos(lY), sy = std::sin(lY);
    double cz = std::cos(lZ), sz = std::sin(lZ);
    r[0][0] = cy * cz;
    r[0][1] = cy * sz;
    r[0][2] = -sy;
    r[1][0] = sx * sy * cz - cx * sz;
    r[1][1] = sx * sy * sz + cx * cz;
    r[1][2] = sx * cy;
    r[2][0] = cx * sy * cz + sx * sz;
    r[2][1] = cx * sy * sz - sx * cz;
    r[2][2] = cx * cy;
    return r;
}

// An invalid code leaves r unwritten. With axes 0, 1, 2 and both low bits of the code clear, the
// result equals that of KmXYZtoR.
KgeRow4* KmIJKtoR(KgeRow4* r, double a1, double a2, double a3, int pCode) {
    if (!IsEulerCode(pCode)) {
        return r;
    }
    int i = KmEulerAxis[pCode][0], j = KmEulerAxis[pCode][1], k = KmEulerAxis[pCode][2];
    // Bit 2 of the code negates the angles; KmRtoVord negates them again at its end, so both must
    // test the same bit.
    if (pCode & 2) {
        a1 = -a1;
        a2 = -a2;
        a3 = -a3;
    }
    a1 *= KmDegToRad;
    a2 *= KmDegToRad;
    a3 *= KmDegToRad;
    double c1 = std::cos(a1), s1 = std::sin(a1);
    double c2 = std::cos(a2), s2 = std::sin(a2);
    double c3 = std::cos(a3), s3 = std::sin(a3);
    double cc = c1 * c3, cs = c1 * s3, sc = s1 * c3, ss = s1 * s3;
    // Bit 1 selects the orders whose third turn is about the first axis again, so r[i][i] depends
    // on the middle angle alone.
    if (pCode & 1) {
        r[i][i] = c2;
        r[i][j] = s2 * s3;
        r[i][k] = -s2 * c3;
        r[j][i] = s2 * s1;
        r[j][j] = cc - c2 * ss;
        r[j][k] = cs + c2 * sc;
        r[k][i] = s2 * c1;
        r[k][j] = -c2 * cs - sc;
        r[k][k] = c2 * cc - ss;
    } else {
        r[i][i] = c2 * c3;
        r[i][j] = c2 * s3;
        r[i][k] = -s2;
        r[j][i] = s2 * sc - cs;
        r[j][j] = s2 * ss + cc;
        r[j][k] = c2 * s1;
        r[k][i] = s2 * cc + ss;
        r[k][j] = s2 * cs - sc;
        r[k][k] = c2 * c1;
    }
    return r;
}

double* KmRtoVXYZ(double* v, KgeRow4 const* r) {
    double x, y, z;
    // Within about 0.08 degrees of y = -90 or 90, the X and Z turns act about the same line and
    // only their sum or difference can be recovered. It goes to x and z becomes 0: angles (30, 90,
    // 20) come back as (10, 90, 0).
    if (r[0][2] >= 0.999999) {
        x = std::atan2(-r[2][1], -r[2][0]) * KmRadToDeg;
        y = -90.0;
        z = 0.0;
    } else if (r[0][2] <= -0.999999) {
        x = std::atan2(r[1][0], r[1][1]) * KmRadToDeg;
        y = 90.0;
        z = 0.0;
    } else {
        x = std::atan2(r[1][2], r[2][2]) * KmRadToDeg;
        y = -std::asin(r[0][2]) * KmRadToDeg;
        z = std::atan2(r[0][1], r[0][0]) * KmRadToDeg;
    }
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

double* KmRtoVord(double* v, KgeRow4 const* r, int pCode) {
    if (!IsEulerCode(pCode)) {
        return v;
    }
    int i = KmEulerAxis[pCode][0], j = KmEulerAxis[pCode][1], k = KmEulerAxis[pCode][2];
    double a1, a2, a3;
    if (pCode & 1) {
        double sy = std::sqrt(r[j][i] * r[j][i] + r[k][i] * r[k][i]);
        if (sy > 1.6e-9) {
            a1 = std::atan2(r[j][i], r[k][i]);
            a2 = std::atan2(sy, r[i][i]);
            a3 = std::atan2(r[i][j], -r[i][k]);
        } else {
            // With the middle angle at 0 or 180 the outer two turns share an axis, so the first
            // angle carries both and the third is set to 0.
            a1 = std::atan2(-r[k][j], r[j][j]);
            a2 = std::atan2(sy, r[i][i]);
            a3 = 0.0;
        }
    } else {
        double cy = std::sqrt(r[i][i] * r[i][i] + r[i][j] * r[i][j]);
        if (cy > 1.6e-9) {
            a1 = std::atan2(r[j][k], r[k][k]);
            a2 = std::atan2(-r[i][k], cy);
            a3 = std::atan2(r[i][j], r[i][i]);
        } else {
            a1 = std::atan2(-r[k][j], r[j][j]);
            a2 = std::atan2(-r[i][k], cy);
            a3 = 0.0;
        }
    }
    a1 *= KmRadToDeg;
    a2 *= KmRadToDeg;
    a3 *= KmRadToDeg;
    if (pCode & 2) {
        a1 = -a1;
        a2 = -a2;
        a3 = -a3;
    }
    v[0] = a1;
    v[1] = a2;
    v[2] = a3;
    return v;
}

KgeRow4* KmQtoR(KgeRow4* r, double const* q) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    double n = x * x + y * y + z * z + w * w;
    // Dividing by the squared length lets q have any length: (0, 0, 2, 2) gives n = 8, f = 0.25
    // and a 90 degree turn about z. A zero quaternion gives f = 0 and so the identity.
    double f = n == 0.0 ? 0.0 : 2.0 / n;
    r[0][0] = 1.0 - f * (y * y + z * z);
    r[1][1] = 1.0 - f * (x * x + z * z);
    r[2][2] = 1.0 - f * (x * x + y * y);
    r[0][1] = f * (x * y + w * z);
    r[1][0] = f * (x * y - w * z);
    r[0][2] = f * (x * z - w * y);
    r[2][0] = f * (x * z + w * y);
    r[1][2] = f * (y * z + w * x);
    r[2][1] = f * (y * z - w * x);
    return r;
}

double* KmRtoQ(double* q, KgeRow4 const* r) {
    double x, y, z, w;
    // For a rotation matrix the trace is 4w² - 1, so t is w². Taking the positive root means w
    // never comes out negative.
    double t = (r[0][0] + r[1][1] + r[2][2] + 1.0) * 0.25;
    if (t > 1e-10) {
        w = std::sqrt(t);
        x = (r[1][2] - r[2][1]) * 0.25 / w;
        y = (r[2][0] - r[0][2]) * 0.25 / w;
        z = (r[0][1] - r[1][0]) * 0.25 / w;
    } else {
        w = 0.0;
        // Near a half turn w is too small to divide by, so the largest usable part is sought in
        // turn. With w = 0 this t is x²; for a half turn about y it is 0 and the next test finds y
        // = 1.
        t = -(r[1][1] + r[2][2]) * 0.5;
        if (t > 1e-10) {
            x = std::sqrt(t);
            y = r[0][1] * 0.5 / x;
            z = r[0][2] * 0.5 / x;
        } else {
            x = 0.0;
            t = (1.0 - r[2][2]) * 0.5;
            if (t > 1e-10) {
                y = std::sqrt(t);
                z = r[1][2] * 0.5 / y;
            } else {
                y = 0.0;
                z = 1.0;
            }
        }
    }
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
    return q;
}

// Hamilton product: the rotation b acts first, then a, in the same order as KmRR.
double* KmQQ(double* q, double const* a, double const* b) {
    double x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    double y = a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0];
    double z = a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3];
    double w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
    return q;
}

KgeRow4* KmAA(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b) {
    double lOut[4][3];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            lOut[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
        }
    }
    // The loop above took b's translation through the 3x3 part of a; a's own is added last. With a
    // turning 90 degrees about z and moving by (5, 0, 0), a b translation of (1, 0, 0) ends as (5,
    // 1, 0).
    for (int j = 0; j < 3; ++j) {
        lOut[3][j] += a[3][j];
    }
    Store3(c, lOut);
    return c;
}

KgeRow4* KmAi(KgeRow4* c, KgeRow4 const* a) {
    double lOut[4][3];
    for (int i = 0; i < 3; ++i) {
        // Inverts by transposing and dividing by the squared row length, which holds only if the
        // rows are perpendicular. A row (2, 0, 0) gives 2 / 4 = 0.5; a zero row gives a zero
        // column.
        double lSquare = a[i][0] * a[i][0] + a[i][1] * a[i][1] + a[i][2] * a[i][2];
        double lInv = lSquare == 0.0 ? 0.0 : 1.0 / lSquare;
        for (int j = 0; j < 3; ++j) {
            lOut[j][i] = a[i][j] * lInv;
        }
    }
    for (int j = 0; j < 3; ++j) {
        lOut[3][j] = -(a[3][0] * lOut[0][j] + a[3][1] * lOut[1][j] + a[3][2] * lOut[2][j]);
    }
    Store3(c, lOut);
    return c;
}

KgeRow4* KmAiA(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b) {
    double lInverse[4][4];
    // KmAi fills three columns only, which is enough because KmAA does not read the fourth.
    KmAi(lInverse, a);
    return KmAA(c, lInverse, b);
}

KgeRow4* KmRi(KgeRow4* c, KgeRow4 const* a) {
    // The transpose is the inverse only for a rotation without scaling. The copy allows c to be a.
    double lA[3][3];
    Copy3x3(lA, a);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = lA[j][i];
        }
    }
    return c;
}

KgeRow4* KmRR(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b) {
    double lOut[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            lOut[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
        }
    }
    Store3(c, lOut);
    return c;
}

KgeRow4* KmRS(KgeRow4* c, KgeRow4 const* a, double const* s) {
    // Copied first so that s may point into c.
    double lS[3] = {s[0], s[1], s[2]};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            c[i][j] = a[i][j] * lS[i];
        }
    }
    return c;
}

KgeRow4* KmRSi(KgeRow4* c, KgeRow4 const* a, double const* s) {
    double u[3][3];
    bool lHave[3];
    int lCount = 0;
    for (int i = 0; i < 3; ++i) {
        lHave[i] = s[i] != 0.0;
        for (int j = 0; j < 3; ++j) {
            u[i][j] = lHave[i] ? a[i][j] / s[i] : 0.0;
        }
        lCount += lHave[i] ? 1 : 0;
    }
    if (lCount == 2) {
        int lMissing = !lHave[0] ? 0 : (!lHave[1] ? 1 : 2);
        double const* lA = u[(lMissing + 1) % 3];
        double const* lB = u[(lMissing + 2) % 3];
        // Crossing the next two rows in cyclic order keeps the result right-handed: with s = (2,
        // 0, 1), row 1 is rebuilt from row 2 and row 0.
        KgeCross3(u[lMissing], lA, lB);
        if (!Unit3(u[lMissing])) {
            // The two remaining rows are parallel: keep the first of them only.
            lHave[(lMissing + 2) % 3] = false;
            lCount = 1;
        }
    }
    if (lCount == 1) {
        int lKept = lHave[0] ? 0 : (lHave[1] ? 1 : 2);
        if (Unit3(u[lKept])) {
            CompleteFromOne(u, lKept);
        } else {
            lCount = 0;
        }
    }
    // Reached when all scales are 0 or the one remaining row has no length.
    if (lCount == 0) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                u[i][j] = i == j ? 1.0 : 0.0;
            }
        }
    }
    Store3(c, u);
    return c;
}

KgeRow4* KmMt(KgeRow4* c, KgeRow4 const* a) {
    double lOut[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            lOut[i][j] = a[j][i];
        }
    }
    std::memcpy(c, lOut, sizeof(lOut));
    return c;
}

KgeRow4* KmMM(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b) {
    double lOut[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Unlike KmAA, this includes the fourth column, so projective matrices multiply
            // correctly too.
            lOut[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j] + b[i][3] * a[3][j];
        }
    }
    std::memcpy(c, lOut, sizeof(lOut));
    return c;
}

KgeRow4* KmQtoR(KgeRow4* r, KgeQuaternion const& q) {
    double lQ[4];
    q.ToArray(lQ);
    return KmQtoR(r, lQ);
}

KgeQuaternion& KmRtoQ(KgeQuaternion& q, KgeRow4 const* r) {
    double lQ[4];
    KmRtoQ(lQ, r);
    q.FromArray(lQ);
    return q;
}

KgeQuaternion& KmQQ(KgeQuaternion& q, KgeQuaternion const& a, KgeQuaternion const& b) {
    // Both operands are copied out before q is written, so q may be a or b.
    double lA[4], lB[4], lQ[4];
    a.ToArray(lA);
    b.ToArray(lB);
    KmQQ(lQ, lA, lB);
    q.FromArray(lQ);
    return q;
}
