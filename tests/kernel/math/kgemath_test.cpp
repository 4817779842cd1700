/*
 * Checks the matrix and quaternion routines on plain 4x4 arrays of doubles. Points are row
 * vectors, so rows 0 to 2 hold the images of the axes and row 3 the translation. The product
 * routines take the result first and compute the third argument times the second, so the third one
 * acts first. Many routines write only part of a matrix, so tests fill the target with a marker
 * value and look for it afterwards. Others pass the same array as input and output to show that
 * results are not stored too early.
 */
#include "kernel/math/kgemath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>

namespace {

// Looks at the upper left 3x3 part only; row 3 and column 3 need checks of their own. A tolerance
// of 0.0 demands equal values.
void ExpectNear3x3(KgeRow4 const* a, KgeRow4 const* b, double pTolerance) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(a[i][j], b[i][j], pTolerance) << "element (" << i << ", " << j << ")";
        }
    }
}

// Sets a marker value, so that elements a routine leaves alone can be told from those it writes.
void Fill(double m[4][4], double pValue) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i][j] = pValue;
        }
    }
}

}  // namespace

TEST(KmXYZtoR, RightHandedAndXFirst) {
    double r[4][4];
    // KmXYZtoR writes just the 3x3 part, so the rest has to be set beforehand for r[3][3] to be 1.
    std::memcpy(r, KmIdentity, sizeof(r));
    KmXYZtoR(r, 0, 0, 90);
    // +90 about Z maps X onto Y.
    EXPECT_NEAR(r[0][0], 0.0, 1e-15);
    EXPECT_NEAR(r[0][1], 1.0, 1e-15);
    EXPECT_EQ(r[3][3], 1.0);

    // R = Rx * Ry * Rz with row vectors: X is applied first.
    double rx[4][4], ry[4][4], rz[4][4], lProduct[4][4], lDirect[4][4];
    KmXYZtoR(rx, 10, 0, 0);
    KmXYZtoR(ry, 0, 20, 0);
    KmXYZtoR(rz, 0, 0, 30);
    KmRR(lProduct, ry, rx);        // rx * ry
    // The result is also an operand here, so this line depends on KmRR working in place.
    KmRR(lProduct, rz, lProduct);  // (rx * ry) * rz
    KmXYZtoR(lDirect, 10, 20, 30);
    ExpectNear3x3(lProduct, lDirect, 1e-14);
}

TEST(KmIJKtoR, CodeZeroMatchesXYZAndTouchesOnly3x3) {
    double a[4][4], b[4][4];
    Fill(a, 5.0);
    Fill(b, 5.0);
    KmIJKtoR(a, 10, 20, 30, 0);
    KmXYZtoR(b, 10, 20, 30);
    ExpectNear3x3(a, b, 1e-15);
    EXPECT_EQ(a[3][0], 5.0);
    EXPECT_EQ(a[0][3], 5.0);
}

TEST(KmIJKtoR, CodesOutsideTheTableAreRefused) {
    // -1 and 12 lie right next to the valid codes. The last value is the smallest int, written as
    // a difference because 2147483648 does not fit an int.
    for (int lCode : {-1, 12, 13, 1000, -2147483647 - 1}) {
        double r[4][4];
        Fill(r, 7.0);
        double v[3] = {7.0, 7.0, 7.0};
        KmIJKtoR(r, 10, 20, 30, lCode);
        // r still holds the marker 7.0 here, and v must keep its own marker as well.
        KmRtoVord(v, r, lCode);
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_EQ(r[i][j], 7.0) << lCode;
            }
        }
        EXPECT_EQ(v[0], 7.0) << lCode;
    }
}

// With Y at 90 or -90 degrees, X and Z turn about the same line and only their difference or sum
// can be recovered. Z is then reported as 0 and X takes everything: 30 - 20 = 10 at +90, and 30 +
// 20 = 50 at -90.
TEST(KmRtoVXYZ, RegularAndGimbalCases) {
    struct Case {
        double x, y, z;        // angles set
        double ex, ey, ez;     // angles read back
    } const kCases[] = {
        {10, 20, 30, 10, 20, 30},
        {-150, 60, 170, -150, 60, 170},
        {30, 90, 20, 10, 90, 0},    // x - z
        {30, -90, 20, 50, -90, 0},  // x + z
    };
    for (auto const& c : kCases) {
        double r[4][4];
        KmXYZtoR(r, c.x, c.y, c.z);
        double v[3];
        KmRtoVXYZ(v, r);
        EXPECT_NEAR(v[0], c.ex, 1e-9) << c.x << " " << c.y << " " << c.z;
        EXPECT_NEAR(v[1], c.ey, 1e-9);
        EXPECT_NEAR(v[2], c.ez, 1e-9);
    }
}

TEST(KmRtoVXYZ, ThresholdTakesGimbalBranch) {
    // Element (0, 2) is the negative sine of the Y angle. A plain arcsine of 0.9999995 would give
    // about -89.94 degrees, so the exact -90 below shows that the gimbal branch was taken.
    double r[4][4] = {{0, 0, 0.9999995, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
    double v[3];
    KmRtoVXYZ(v, r);
    EXPECT_EQ(v[1], -90.0);
    EXPECT_EQ(v[2], 0.0);
}

TEST(KmQtoR, AnyLengthAndZeroGiveRotations) {
    double lIdentity[4][4];
    std::memcpy(lIdentity, KmIdentity, sizeof(lIdentity));
    // The zero quaternion has no direction and must give the identity instead of a division by
    // zero. A length of 2 must cancel out.
    for (auto const& q : {std::array<double, 4>{0, 0, 0, 0}, std::array<double, 4>{0, 0, 0, 2}}) {
        double r[4][4];
        Fill(r, 3.0);
        KmQtoR(r, q.data());
        ExpectNear3x3(r, lIdentity, 0.0);
        EXPECT_EQ(r[3][3], 3.0);
    }
    // (0, 0, sin 45, cos 45) scaled by 3 is still a quarter turn about Z.
    double s = std::sqrt(0.5) * 3.0;
    double q[4] = {0, 0, s, s};
    double r[4][4], lExpected[4][4];
    KmQtoR(r, q);
    KmXYZtoR(lExpected, 0, 0, 90);
    ExpectNear3x3(r, lExpected, 1e-15);
}

// The three half turns have w = 0 and a matrix trace of -1, so a formula that divides by w cannot
// serve them. Each has a different largest component, x, y or z.
TEST(KmRtoQ, BranchesAndRoundTrip) {
    struct Case {
        double x, y, z;
        double q[4];  // up to sign
    } const kCases[] = {
        {0, 0, 0, {0, 0, 0, 1}},
        {180, 0, 0, {1, 0, 0, 0}},
        {0, 180, 0, {0, 1, 0, 0}},
        {0, 0, 180, {0, 0, 1, 0}},
        {0, 0, 90, {0, 0, std::sqrt(0.5), std::sqrt(0.5)}},
    };
    for (auto const& c : kCases) {
        double r[4][4];
        KmXYZtoR(r, c.x, c.y, c.z);
        double q[4];
        KmRtoQ(q, r);
        // q and -q describe the same rotation. The sign of the dot product with the expected value
        // picks the one to compare.
        double lSign = (q[0] * c.q[0] + q[1] * c.q[1] + q[2] * c.q[2] + q[3] * c.q[3]) < 0 ? -1.0 : 1.0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(lSign * q[i], c.q[i], 1e-8) << c.x << " " << c.y << " " << c.z << " component " << i;
        }
        double lBack[4][4];
        KmQtoR(lBack, q);
        ExpectNear3x3(lBack, r, 1e-8);
    }
}

TEST(KmQQ, HamiltonProductOrder) {
    double s = std::sqrt(0.5);
    double a[4] = {0, 0, s, s};
    double q[4];
    // Two quarter turns about Z make a half turn: z = 2 * s * s = 1 and w = s * s - s * s = 0.
    KmQQ(q, a, a);
    EXPECT_NEAR(q[0], 0.0, 1e-15);
    EXPECT_NEAR(q[1], 0.0, 1e-15);
    EXPECT_NEAR(q[2], 1.0, 1e-15);
    EXPECT_NEAR(q[3], 0.0, 1e-15);

    // Matrix of a (x) b = matrix of b times matrix of a: b acts first.
    double qa[4] = {0.1, 0.5, -0.3, 0.8}, qb[4] = {-0.6, 0.2, 0.4, 0.5};
    double ra[4][4], rb[4][4], lProduct[4][4], lFromQ[4][4];
    KmQtoR(ra, qa);
    KmQtoR(rb, qb);
    KmRR(lProduct, ra, rb);
    KmQQ(q, qa, qb);
    KmQtoR(lFromQ, q);
    ExpectNear3x3(lFromQ, lProduct, 1e-14);
    // The result may be the first operand.
    KmQQ(qa, qa, qb);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(qa[i], q[i]);
    }
}

TEST(KmAA, BActsFirstAndInPlace) {
    double a[4][4], b[4][4], c[4][4];
    std::memcpy(a, KmIdentity, sizeof(a));
    a[3][0] = 1.0;  // translation (1, 0, 0)
    std::memcpy(b, KmIdentity, sizeof(b));
    KmXYZtoR(b, 0, 0, 90);
    Fill(c, 9.0);
    // b turns the point (1, 0, 0) to (0, 1, 0), then a moves it to (1, 1, 0). In the other order
    // it would end at (0, 2, 0).
    KmAA(c, a, b);
    double p[3] = {1, 0, 0};
    double lOut[3];
    for (int j = 0; j < 3; ++j) {
        lOut[j] = p[0] * c[0][j] + p[1] * c[1][j] + p[2] * c[2][j] + c[3][j];
    }
    EXPECT_NEAR(lOut[0], 1.0, 1e-15);
    EXPECT_NEAR(lOut[1], 1.0, 1e-15);
    EXPECT_NEAR(lOut[2], 0.0, 1e-15);
    EXPECT_EQ(c[0][3], 9.0);  // column 3 untouched

    double lInPlace[4][4];
    std::memcpy(lInPlace, a, sizeof(a));
    KmAA(lInPlace, lInPlace, b);
    ExpectNear3x3(lInPlace, c, 0.0);
    EXPECT_EQ(lInPlace[3][0], c[3][0]);
    EXPECT_EQ(lInPlace[3][1], c[3][1]);
}

TEST(KmAi, OrthogonalRowsAndZeroRows) {
    // The rows are orthogonal, so the inverse is the transpose with each former row divided by its
    // squared length: 2 / 4 = 0.5. The translation (2, 4, 5) goes back through the inverse as (-1,
    // -1, -1).
    double a[4][4] = {{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 5, 0}, {2, 4, 5, 1}};
    double c[4][4];
    KmAi(c, a);
    double lExpected[4][4] = {{0.5, 0, 0, 0}, {0, 0.25, 0, 0}, {0, 0, 0.2, 0}, {-1, -1, -1, 1}};
    ExpectNear3x3(c, lExpected, 1e-15);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(c[3][j], -1.0, 1e-15);
    }
    // In place, rotated and scaled: a * inverse(a) is the identity.
    double m[4][4];
    std::memcpy(m, KmIdentity, sizeof(m));
    KmXYZtoR(m, 10, -40, 70);
    // The negative factor also mirrors the frame, so the inverse is not tried on proper rotations
    // alone.
    double s[3] = {2, 3, -4};
    KmRS(m, m, s);
    m[3][0] = 5;
    m[3][1] = -6;
    m[3][2] = 7;
    double lInverse[4][4];
    std::memcpy(lInverse, m, sizeof(m));
    KmAi(lInverse, lInverse);
    double lProduct[4][4];
    KmAA(lProduct, lInverse, m);
    double lIdentity[4][4];
    std::memcpy(lIdentity, KmIdentity, sizeof(lIdentity));
    ExpectNear3x3(lProduct, lIdentity, 1e-14);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(lProduct[3][j], 0.0, 1e-13);
    }
    double lAiA[4][4];
    // KmAiA combines inverting and multiplying; a matrix with itself must give the identity.
    KmAiA(lAiA, m, m);
    ExpectNear3x3(lAiA, lIdentity, 1e-14);

    // A zero row gives a zero column, not infinities.
    double z[4][4] = {{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}};
    KmAi(c, z);
    // Row 3 is included because the inverted translation must have a 0 in that column too.
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_TRUE(std::isfinite(c[i][j]));
        }
        EXPECT_EQ(c[i][0], 0.0);
    }
    EXPECT_EQ(c[1][1], 0.5);
}

TEST(KmRi, TransposeIsInverseRotation) {
    double r[4][4], lInverse[4][4], lProduct[4][4], lIdentity[4][4];
    KmXYZtoR(r, 33, -12, 145);
    KmRi(lInverse, r);
    KmRR(lProduct, r, lInverse);
    std::memcpy(lIdentity, KmIdentity, sizeof(lIdentity));
    ExpectNear3x3(lProduct, lIdentity, 1e-15);
    // In place, each pair of mirrored elements has to be exchanged; overwriting one before it is
    // read would show here.
    KmRi(r, r);
    ExpectNear3x3(r, lInverse, 0.0);
}

// KmRSi divides the scale out of the rows again. A scale of 0 has wiped out the direction of its
// row, so that row must be made up from what is left; the cases have none, one, two or three such
// rows.
TEST(KmRSi, ZeroRowsAreRebuiltAsARotation) {
    double r[4][4];
    KmXYZtoR(r, 20, 30, 40);
    struct Case {
        double s[3];
    } const kCases[] = {{{2, 3, 4}}, {{0, 3, 4}}, {{2, 0, 4}}, {{2, 3, 0}}, {{0, 0, 4}}, {{2, 0, 0}}, {{0, 0, 0}}};
    for (auto const& c : kCases) {
        double a[4][4];
        KmRS(a, r, c.s);
        double u[4][4];
        KmRSi(u, a, c.s);
        // Orthonormal and right-handed whatever was missing.
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                double lDot = u[i][0] * u[j][0] + u[i][1] * u[j][1] + u[i][2] * u[j][2];
                EXPECT_NEAR(lDot, i == j ? 1.0 : 0.0, 1e-14) << c.s[0] << c.s[1] << c.s[2];
            }
        }
        // This is row 0 cross row 1, dotted with row 2: 1 for a right-handed frame, -1 for a
        // mirrored one.
        double lDet = (u[0][1] * u[1][2] - u[0][2] * u[1][1]) * u[2][0] +
                      (u[0][2] * u[1][0] - u[0][0] * u[1][2]) * u[2][1] +
                      (u[0][0] * u[1][1] - u[0][1] * u[1][0]) * u[2][2];
        EXPECT_NEAR(lDet, 1.0, 1e-14);
        // With at most one row missing the rotation is recovered exactly.
        int lZeros = (c.s[0] == 0) + (c.s[1] == 0) + (c.s[2] == 0);
        // A single lost row follows from the other two by a cross product. With two lost, the
        // frame may stand at any angle about the remaining row, so just that row is compared
        // below.
        if (lZeros <= 1) {
            ExpectNear3x3(u, r, 1e-14);
        }
        // Rows that were present keep their direction.
        for (int i = 0; i < 3; ++i) {
            if (c.s[i] != 0 && lZeros < 3) {
                for (int j = 0; j < 3; ++j) {
                    EXPECT_NEAR(u[i][j], r[i][j], 1e-14);
                }
            }
        }
    }
}

TEST(KmMM, FullProductAndTranspose) {
    double a[4][4], b[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            a[i][j] = i * 4 + j + 1;
            b[i][j] = (i == j) ? 2.0 : 0.0;
        }
    }
    // An entry in column 3 brings row 3 of a into row 0 of the product: c[0][0] = 2 * 1 + 13 = 15.
    // The opposite order would give 2 there, and a product limited to 3x3 would miss the 13.
    b[0][3] = 1.0;
    double c[4][4];
    KmMM(c, a, b);  // b * a
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(c[0][j], 2.0 * a[0][j] + a[3][j]);
        EXPECT_EQ(c[1][j], 2.0 * a[1][j]);
    }
    // All three arguments are the same array. The outcome just feeds the transpose, which is
    // checked into another array first and then in place.
    KmMM(a, a, a);
    KmMt(c, a);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(c[i][j], a[j][i]);
        }
    }
    KmMt(a, a);
    EXPECT_EQ(std::memcmp(a, c, sizeof(a)), 0);
}
