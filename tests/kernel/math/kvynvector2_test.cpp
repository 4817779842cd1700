/*
 * Checks the two-component vector: exact comparison, operators by component, and length-based
 * geometry, including normalizing vectors whose length is zero.
 */
#include "kernel/math/kvynvector2.h"

#include <gtest/gtest.h>

TEST(KVynVector2, ComparisonIsExact) {
    EXPECT_TRUE(KVynVector2(1, 2) == KVynVector2(1, 2));
    // There is no tolerance here, unlike the four-component vector, so even a difference of 1e-7
    // counts.
    EXPECT_FALSE(KVynVector2(1, 2) == KVynVector2(1, 2.0000001));
    EXPECT_TRUE(KVynVector2(1, 2) != KVynVector2(1, 2.0000001));
}

TEST(KVynVector2, ArithmeticAndGeometry) {
    KVynVector2 a(3, 4);
    EXPECT_EQ(a.Length(), 5.0);
    EXPECT_EQ(a.SquareLength(), 25.0);
    EXPECT_EQ(a.DotProduct(KVynVector2(1, 2)), 11.0);
    EXPECT_EQ(a.Distance(KVynVector2(0, 0)), 5.0);
    EXPECT_TRUE(a + 1.0 == KVynVector2(4, 5));
    EXPECT_TRUE(a - KVynVector2(1, 1) == KVynVector2(2, 3));
    EXPECT_TRUE(a / KVynVector2(3, 2) == KVynVector2(1, 2));
    EXPECT_TRUE(-a == KVynVector2(-3, -4));
    KVynVector2 b = a;
    b *= 2.0;
    EXPECT_TRUE(b == KVynVector2(6, 8));
    b.Normalize();
    EXPECT_DOUBLE_EQ(b[0], 0.6);
    EXPECT_DOUBLE_EQ(b.GetAt(1), 0.8);
    double const* lData = b;
    // The conversion points at the vector's own storage, not at a copy.
    EXPECT_EQ(lData, &b[0]);
}

TEST(KVynVector2, NormalizeOfZeroLengthStaysZero) {
    KVynVector2 lZero;
    lZero.Normalize();
    EXPECT_EQ(lZero[0], 0.0);
    EXPECT_EQ(lZero[1], 0.0);
    // Squares that underflow to 0 count as length 0, not as a division.
    KVynVector2 lTiny(1e-200, 0.0);
    // 1e-200 squared is 1e-400, below the smallest double, so the vector becomes zero although its
    // x was not.
    lTiny.Normalize();
    EXPECT_EQ(lTiny[0], 0.0);
}
