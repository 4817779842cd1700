/*
 * Checks the 4x4 matrix class: products, element access, arithmetic with tolerant comparison, and
 * construction from translation, rotation and scale. Points are row vectors, so translation sits
 * in row 3, and a default matrix is the identity.
 */
#include "kernel/math/kvynmatrix.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KVynMatrix, ProductAppliesTheArgumentFirst) {
    KVynMatrix a(KVynVector4(1, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    KVynMatrix b(KVynVector4(0, 0, 0, 0), KVynVector4(0, 0, 90, 0), KVynVector4(1, 1, 1, 0));
    // Here b turns by 90 degrees about Z and a moves by 1 along X, so (1, 0, 0) goes to (0, 1, 0)
    // and then (1, 1, 0). The opposite order would end at (0, 2, 0).
    KVynMatrix c = a * b;
    // The point (1, 0, 0, 1) as a row vector: rotated, then translated.
    KVynVector4 p(1, 0, 0, 1), q;
    for (int j = 0; j < 4; ++j) {
        q[j] = p[0] * c.Get(0, j) + p[1] * c.Get(1, j) + p[2] * c.Get(2, j) + p[3] * c.Get(3, j);
    }
    EXPECT_TRUE(q == KVynVector4(1, 1, 0, 0));
    // Vector equality ignores the fourth component, so it is checked on its own.
    EXPECT_NEAR(q[3], 1.0, 0.0);
    KVynMatrix d = a;
    d *= b;
    EXPECT_TRUE(d == c);
}

TEST(KVynMatrix, ElementsRowsColumns) {
    KVynMatrix m;
    EXPECT_EQ(m.Get(2, 2), 1.0);
    m.SetRow(1, KVynVector4(1, 2, 3, 4));
    // Set after the row, the column replaces the 4 at (1, 3) with 6.
    m.SetColumn(3, KVynVector4(5, 6, 7, 8));
    EXPECT_EQ(m.Get(1, 2), 3.0);
    EXPECT_EQ(m.Get(1, 3), 6.0);
    KVynVector4 lRow = m.GetRow(1);
    EXPECT_EQ(lRow[3], 6.0);
    KVynVector4 lColumn = m.GetColumn(3);
    EXPECT_EQ(lColumn[3], 8.0);
    KVynMatrix t = m.Transpose();
    EXPECT_EQ(t.Get(3, 1), 6.0);
    EXPECT_EQ(t.Get(2, 1), 3.0);
    double* lData = m;
    // The conversion exposes the elements row by row.
    EXPECT_EQ(lData[4 * 1 + 2], 3.0);
    m.SetIdentity();
    EXPECT_TRUE(m == KVynMatrix());
}

TEST(KVynMatrix, ArithmeticAndTolerance) {
    KVynMatrix a, b;
    b.Set(0, 3, 2.0);
    KVynMatrix c = a + b;
    EXPECT_EQ(c.Get(0, 0), 2.0);
    EXPECT_EQ(c.Get(0, 3), 2.0);
    c -= b;
    EXPECT_TRUE(c == a);
    KVynMatrix n = -a;
    EXPECT_EQ(n.Get(3, 3), -1.0);
    EXPECT_TRUE((a - a) == n + a);

    KVynMatrix d = a;
    d.Set(3, 3, 1.0 + 1e-6);
    EXPECT_TRUE(d == a);  // a difference of exactly 1e-6 is still equal
    d.Set(0, 3, 3e-6);
    EXPECT_TRUE(d != a);  // column 3 counts for the general matrix
}

TEST(KVynMatrix, TRSAndTQSLeaveColumn3) {
    KVynMatrix m;
    m.Set(0, 3, 9.0);
    m.SetTRS(KVynVector4(1, 2, 3, 0), KVynVector4(0, 0, 90, 0), KVynVector4(2, 1, 1, 0));
    EXPECT_EQ(m.Get(0, 3), 9.0);
    // Scale applies before rotation: X is doubled, then turned onto Y.
    EXPECT_NEAR(m.Get(0, 1), 2.0, 1e-15);
    EXPECT_EQ(m.Get(3, 2), 3.0);
    // sin and cos of 45 degrees, the half angle of the quarter turn used above.
    double s = std::sqrt(0.5);
    KVynMatrix q(KVynVector4(1, 2, 3, 0), KVynQuaternion(0, 0, s, s), KVynVector4(2, 1, 1, 0));
    // Matrix equality includes column 3, so the 9 has to be matched here.
    q.Set(0, 3, 9.0);
    EXPECT_TRUE(q == m);
}
