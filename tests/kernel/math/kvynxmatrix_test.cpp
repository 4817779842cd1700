/*
 * Checks how a 4x4 matrix is built from translation, rotation in degrees and scale, taken apart
 * again, multiplied, compared and inverted. The expected values rest on two conventions: points
 * are row vectors with the translation in row 3, and in a product the right operand acts first.
 * Many checks make one matrix with the operation under test and another directly from its parts,
 * then compare them with ==, which allows a small tolerance and ignores column 3. A few tests
 * write single elements through a KgeAMatrix reference to reach states that the constructor does
 * not give.
 */
#include "kernel/math/kvynxmatrix.h"

#include "kernel/math/kgeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

KVynVector4 V(double x, double y, double z) { return KVynVector4(x, y, z, 0.0); }

// Component 3 is left out, so tests that care about it check it apart. A tolerance of 0.0 demands
// equal values.
void ExpectNear(KVynVector4 const& a, KVynVector4 const& b, double pTolerance) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], pTolerance) << "component " << i;
    }
}

// Angles compared on the circle: -180 and 180 are the same turn.
void ExpectSameAngles(KVynVector4 const& a, KVynVector4 const& b, double pTolerance) {
    for (int i = 0; i < 3; ++i) {
        // The remainder lies between -180 and 180, so 179.9 against -179.9 gives 359.8 and then
        // -0.2, where a plain difference would look like almost a full turn.
        double lDiff = std::remainder(a[i] - b[i], 360.0);
        EXPECT_NEAR(lDiff, 0.0, pTolerance) << "component " << i << ": " << a[i] << " vs " << b[i];
    }
}

}  // namespace

TEST(KVynXMatrix, CompositionOrder) {
    KVynXMatrix a(V(1, 0, 0), V(0, 0, 0), V(1, 1, 1));   // translation
    KVynXMatrix b(V(0, 0, 0), V(0, 0, 90), V(1, 1, 1));  // quarter turn about Z
    // a * b applies b first, then a.
    ExpectNear((a * b).MultT(V(1, 0, 0)), V(1, 1, 0), 1e-15);
    // Here the point is first moved to (2, 0, 0) and then turned to (0, 2, 0), so an
    // implementation with the order swapped cannot pass both checks.
    ExpectNear((b * a).MultT(V(1, 0, 0)), V(0, 2, 0), 1e-15);
    KVynXMatrix c = a;
    c *= b;
    EXPECT_TRUE(c == a * b);
}

TEST(KVynXMatrix, SetTRSLayoutIsScaleRotateTranslate) {
    KVynXMatrix m(V(1, 2, 3), V(0, 0, 0), V(2, 2, 2));
    // Exact comparison works because zero angles give sines of 0 and cosines of 1, leaving no
    // rounding.
    double const kRows[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(m.Get(i, j), kRows[i][j]);
        }
    }
    // Each coordinate is scaled and then moved: 1 * 2 + 1 = 3, 1 * 2 + 2 = 4, 1 * 2 + 3 = 5.
    KVynVector4 p = m.MultT(V(1, 1, 1));
    ExpectNear(p, V(3, 4, 5), 0.0);
    EXPECT_EQ(p[3], 0.0);

    // Scaling first, rotation second: a scaled X axis is then turned.
    KVynXMatrix r(V(0, 0, 0), V(0, 0, 90), V(3, 1, 1));
    // Turning first would put the point on Y, where the scale is 1, and give (0, 1, 0).
    ExpectNear(r.MultT(V(1, 0, 0)), V(0, 3, 0), 1e-15);
}

TEST(KVynXMatrix, DecompositionTable) {
    struct Case {
        KVynVector4 t, r, s;
        // Several rotation and scale triples describe the same matrix, so the getters may return
        // another one than was put in. For scale (-2, 3, 4), a half turn about X combined with
        // (-2, -3, -4) is the same: the turn flips Y and Z back to 3 and 4. At y = 90 only x - z
        // matters, so 30 and 20 become 10; at y = -90 it is x + z, giving 50.
        KVynVector4 wantR, wantS;
    } const kCases[] = {
        {V(1, 2, 3), V(10, 20, 30), V(1, 2, 3), V(10, 20, 30), V(1, 2, 3)},
        {V(0, 0, 0), V(-120, 45, 170), V(0.5, 0.5, 4), V(-120, 45, 170), V(0.5, 0.5, 4)},
        // A mirrored basis makes all three factors negative.
        {V(0, 0, 0), V(0, 0, 0), V(-2, 3, 4), V(180, 0, 0), V(-2, -3, -4)},
        {V(0, 0, 0), V(0, 0, 0), V(-1, -1, -1), V(0, 0, 0), V(-1, -1, -1)},
        // Gimbal cases: the free rotation goes into x.
        {V(0, 0, 0), V(30, 90, 20), V(1, 1, 1), V(10, 90, 0), V(1, 1, 1)},
        {V(0, 0, 0), V(30, -90, 20), V(1, 1, 1), V(50, -90, 0), V(1, 1, 1)},
    };
    for (auto const& c : kCases) {
        KVynXMatrix m(c.t, c.r, c.s);
        ExpectNear(m.GetT(), c.t, 0.0);
        ExpectSameAngles(m.GetR(), c.wantR, 1e-9);
        ExpectNear(m.GetS(), c.wantS, 1e-12);
        EXPECT_EQ(m.GetR()[3], 0.0);
        EXPECT_EQ(m.GetS()[3], 0.0);
        // Rebuilding from the parts gives back the matrix.
        KVynXMatrix lBack(m.GetT(), m.GetR(), m.GetS());
        // This must hold in the rows where the returned angles and factors differ from the input
        // too.
        EXPECT_TRUE(lBack == m) << c.r[0] << " " << c.r[1] << " " << c.r[2];
    }
}

TEST(KVynXMatrix, ZeroLengthRowsDecomposeWithoutDividingByZero) {
    // A node scaled to nothing on one axis keeps its rotation.
    KVynXMatrix m(V(4, 5, 6), V(0, 0, 90), V(0, 1, 1));
    // Row 0 is all zeros here, so the direction of the X axis has to come from the other two rows.
    KVynVector4 r = m.GetR(), s = m.GetS();
    ExpectNear(r, V(0, 0, 90), 1e-12);
    ExpectNear(s, V(0, 1, 1), 0.0);
    // SetS reads the rotation back from the matrix, so the full result returns only if the
    // rotation outlived the zero scale.
    m.SetS(V(1, 1, 1));
    EXPECT_TRUE(m == KVynXMatrix(V(4, 5, 6), V(0, 0, 90), V(1, 1, 1)));

    // Everything collapsed: finite results, identity rotation.
    KVynXMatrix z(V(1, 1, 1), V(10, 20, 30), V(0, 0, 0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(z.GetR()[i], 0.0);
        EXPECT_EQ(z.GetS()[i], 0.0);
        EXPECT_TRUE(std::isfinite(z.GetQ()[i]));
    }
    z.SetT(V(7, 8, 9));
    ExpectNear(z.GetT(), V(7, 8, 9), 0.0);
    // A collapsed matrix has no inverse, so no particular result is asked for, only finite values
    // in the first three columns.
    KVynXMatrix lInverse = z.Inverse();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_TRUE(std::isfinite(lInverse.Get(i, j)));
        }
    }
}

TEST(KVynXMatrix, SettersRebuildFromScaleAndRotation) {
    KVynXMatrix m(V(1, 2, 3), V(10, 20, 30), V(2, 3, 4));
    // The copy is taken from m again before each setter, so one setter's result never feeds the
    // next.
    KVynXMatrix a = m;
    a.SetR(V(-40, 5, 60));
    EXPECT_TRUE(a == KVynXMatrix(V(1, 2, 3), V(-40, 5, 60), V(2, 3, 4)));
    a = m;
    a.SetS(V(1, 1, 1));
    EXPECT_TRUE(a == KVynXMatrix(V(1, 2, 3), V(10, 20, 30), V(1, 1, 1)));
    a = m;
    a.SetT(V(-1, -2, -3));
    EXPECT_TRUE(a == KVynXMatrix(V(-1, -2, -3), V(10, 20, 30), V(2, 3, 4)));
    a = m;
    // A quaternion holds the half angle: for 90 degrees about Z, both z = sin 45 and w = cos 45
    // are sqrt(0.5).
    double s = std::sqrt(0.5);
    KVynQuaternion q(0, 0, s, s);
    a.SetQ(q);
    EXPECT_TRUE(a == KVynXMatrix(V(1, 2, 3), V(0, 0, 90), V(2, 3, 4)));

    // SetT on a sheared matrix removes the shear.
    KVynXMatrix lShear;
    KgeAMatrix& lRaw = lShear;
    lRaw[1][0] = 0.5;  // Y picks up some X
    // The dot product of rows 0 and 1 is 0.5 before this call. The translation does not change,
    // yet the rows are rebuilt from rotation and scale, which cannot express a shear.
    lShear.SetT(V(0, 0, 0));
    double lDot = lShear.Get(0, 0) * lShear.Get(1, 0) + lShear.Get(0, 1) * lShear.Get(1, 1) +
                  lShear.Get(0, 2) * lShear.Get(1, 2);
    EXPECT_NEAR(lDot, 0.0, 1e-12);
}

TEST(KVynXMatrix, QuaternionForms) {
    KVynXMatrix m(V(0, 0, 0), V(0, 0, 90), V(1, 1, 1));
    double s = std::sqrt(0.5);
    KVynQuaternion q = m.GetQ();
    EXPECT_TRUE(q == KVynQuaternion(0, 0, s, s));
    // Another quarter turn about Z acting first: a half turn.
    KVynQuaternion p = m.MultQ(KVynQuaternion(0, 0, s, s));
    EXPECT_TRUE(p == KVynQuaternion(0, 0, 1, 0));
    // X first, then this Z turn: X maps to Z, matching the matrix product.
    KVynQuaternion lX(s, 0, 0, s);
    KVynQuaternion lProduct = m.MultQ(lX);
    KVynXMatrix lFromQ(V(0, 0, 0), V(0, 0, 0), V(1, 1, 1));
    lFromQ.SetTQS(V(0, 0, 0), lProduct, V(1, 1, 1));
    KVynXMatrix lRx(V(0, 0, 0), V(90, 0, 0), V(1, 1, 1));
    EXPECT_TRUE(lFromQ == m * lRx);

    KVynXMatrix lFromTQS;
    lFromTQS.SetTQS(V(1, 2, 3), q, V(2, 2, 2));
    EXPECT_TRUE(lFromTQS == KVynXMatrix(V(1, 2, 3), V(0, 0, 90), V(2, 2, 2)));
}

TEST(KVynXMatrix, MultRAndMultS) {
    // The first result is compared as a plain number, so it has to come back as 180 and not as
    // -180.
    KVynXMatrix m(V(5, 5, 5), V(0, 0, 90), V(2, 2, 2));
    // Rotation r first, then this matrix.
    ExpectNear(m.MultR(V(0, 0, 90)), V(0, 0, 180), 1e-9);
    ExpectNear(m.MultR(V(90, 0, 0)), (m * KVynXMatrix(V(0, 0, 0), V(90, 0, 0), V(1, 1, 1))).GetR(), 1e-12);
    // Scaling v first: along X then turned by 90 about Z, it stays an axis scale.
    ExpectNear(m.MultS(V(3, 1, 1)), V(6, 2, 2), 1e-12);
    // One mirrored axis makes the basis mirrored, and that is reported as three negative factors,
    // as in DecompositionTable.
    ExpectNear(m.MultS(V(-1, 1, 1)), V(-2, -2, -2), 1e-12);
}

TEST(KVynXMatrix, ScalarOperatorsAndCopies) {
    KVynXMatrix m(V(1, 2, 3), V(0, 0, 0), V(1, 1, 1));
    // The scalar operator that returns a new matrix drops the translation, while the in-place one
    // further down keeps it unscaled.
    KVynXMatrix a = m * 2.0;
    ExpectNear(a.GetT(), V(0, 0, 0), 0.0);
    EXPECT_EQ(a.Get(0, 0), 2.0);
    KVynXMatrix b = m / 4.0;
    EXPECT_EQ(b.Get(1, 1), 0.25);
    m *= 2.0;
    ExpectNear(m.GetT(), V(1, 2, 3), 0.0);
    EXPECT_EQ(m.Get(2, 2), 2.0);
    m /= 2.0;
    EXPECT_EQ(m.Get(2, 2), 1.0);

    // Column 3 takes no part in copies and comparisons.
    KVynXMatrix lOdd;
    KgeAMatrix& lRaw = lOdd;
    lRaw[0][3] = 5.0;
    EXPECT_TRUE(lOdd == KVynXMatrix());
    KVynXMatrix lCopy(lOdd);
    EXPECT_EQ(lCopy.Get(0, 3), 0.0);
    lCopy = lOdd;
    EXPECT_EQ(lCopy.Get(0, 3), 0.0);
    KVynXMatrix lTarget;
    KgeAMatrix& lTargetRaw = lTarget;
    // Assignment leaves the target's own column 3 alone: the 7.0 stays, whereas a copy-constructed
    // matrix starts with 0 there.
    lTargetRaw[1][3] = 7.0;
    lTarget = static_cast<KgeAMatrix&>(m);
    EXPECT_EQ(lTarget.Get(1, 3), 7.0);
    EXPECT_TRUE(lTarget == m);

    // Unlike scaling by a number, negation reaches the translation row and the corner element.
    KVynXMatrix n = -m;
    EXPECT_EQ(n.Get(3, 0), -1.0);
    EXPECT_EQ(n.Get(3, 3), -1.0);

    // Tolerance 1e-6 per element, inclusive.
    KVynXMatrix c = m;
    KgeAMatrix& lC = c;
    lC[3][0] += 1e-6;
    EXPECT_TRUE(c == m);
    // The steps add up, so the element is now 3e-6 away.
    lC[3][0] += 2e-6;
    EXPECT_TRUE(c != m);
}

TEST(KVynXMatrix, InverseAndTranspose) {
    KVynXMatrix m(V(1, 2, 3), V(15, -35, 80), V(2, 3, 4));
    KVynXMatrix lInverse = m.Inverse();
    EXPECT_TRUE(m * lInverse == KVynXMatrix());
    EXPECT_TRUE(lInverse * m == KVynXMatrix());

    // The translation moves from row 3 to column 3, which == ignores, so the elements are read one
    // by one.
    KVynXMatrix t = KVynXMatrix(V(1, 2, 3), V(0, 0, 0), V(1, 1, 1)).Transpose();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.Get(i, 3), i + 1.0);
        EXPECT_EQ(t.Get(3, i), 0.0);
    }
    EXPECT_EQ(t.Get(3, 3), 1.0);
}

TEST(KVynXMatrix, StorageIsSharedWithTheKernelRoutines) {
    KVynXMatrix m(V(1, 2, 3), V(0, 0, 90), V(2, 2, 2));
    KgeTVector t;
    KgeRMatrix r;
    KgeSVector s;
    KgeSetTRMS(t, r, s, m);
    EXPECT_EQ(t.y, 2.0);
    EXPECT_NEAR(s.x, 2.0, 1e-15);
    // Row 0 is the image of the X axis, which a quarter turn about Z sends to Y.
    EXPECT_NEAR(r[0][1], 1.0, 1e-15);
    KgeAMatrix& lRaw = m;
    // Zero angles write an identity rotation over the scaled one, and m must show it without any
    // copying back.
    KmXYZtoR(lRaw, 0, 0, 0);
    EXPECT_EQ(m.Get(0, 0), 1.0);
    double const* lData = m;
    // Index 13 is 4 * 3 + 1, row 3 and column 1: the Y translation, untouched by the new rotation.
    EXPECT_EQ(lData[13], 2.0);
}
