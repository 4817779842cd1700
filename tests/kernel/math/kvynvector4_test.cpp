/*
 * Checks the four-component vector, in which w plays a split role. Comparison and geometry use x,
 * y and z only, while the arithmetic operators change w as well. That is why tests that care about
 * w read it by index instead of relying on equality.
 */
#include "kernel/math/kvynvector4.h"

#include <gtest/gtest.h>

#include <cstddef>

TEST(KVynVector4, ComparisonUsesXYZWithinTolerance) {
    struct Case {
        KVynVector4 a, b;
        bool equal;
    } const kCases[] = {
        {KVynVector4(1, 2, 3, 4), KVynVector4(1, 2, 3, -7), true},
        {KVynVector4(1, 2, 3, 0), KVynVector4(1.000001, 2, 3, 0), true},
        {KVynVector4(1, 2, 3, 0), KVynVector4(1.000003, 2, 3, 0), false},
        {KVynVector4(1, 2, 3, 0), KVynVector4(1, 2, 2.999997, 0), false},
    };
    for (auto const& c : kCases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.b[0] << " " << c.b[2];
        // Inequality must be the exact negation of equality, also near the tolerance.
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
}

TEST(KVynVector4, GeometryIgnoresW) {
    EXPECT_EQ(KVynVector4(0, 0, 0, 5).Length(), 0.0);
    EXPECT_EQ(KVynVector4(1, 2, 2, 9).Length(), 3.0);
    EXPECT_EQ(KVynVector4(1, 2, 2, 9).Distance(KVynVector4(1, 2, 2, -9)), 0.0);
    // 1 + 2 + 3 = 6; the w product of 10000 is left out.
    EXPECT_EQ(KVynVector4(1, 2, 3, 100).DotProduct(KVynVector4(1, 1, 1, 100)), 6.0);

    KVynVector4 lCross = KVynVector4(1, 0, 0, 7).CrossProduct(KVynVector4(0, 1, 0, 7));
    EXPECT_EQ(lCross[0], 0.0);
    EXPECT_EQ(lCross[1], 0.0);
    EXPECT_EQ(lCross[2], 1.0);
    // The cross product sets w to 1, whatever the w of its operands.
    EXPECT_EQ(lCross[3], 1.0);
}

TEST(KVynVector4, NormalizeKeepsWAndZeroStaysZero) {
    KVynVector4 a(0, 0, 0, 5);
    a.Normalize();
    EXPECT_EQ(a[0], 0.0);
    // Normalizing changes only x, y and z, and a zero length skips the division.
    EXPECT_EQ(a[3], 5.0);
    KVynVector4 b(3, 0, 4, 9);
    b.Normalize();
    EXPECT_NEAR(b[0], 0.6, 1e-15);
    EXPECT_EQ(b[1], 0.0);
    EXPECT_NEAR(b[2], 0.8, 1e-15);
    EXPECT_EQ(b[3], 9.0);
}

TEST(KVynVector4, ArithmeticChangesW) {
    KVynVector4 a = KVynVector4(1, 1, 1, 1) + 1.0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i], 2.0);
    }
    a -= KVynVector4(0, 0, 0, 2);
    EXPECT_EQ(a[3], 0.0);
    KVynVector4 b = KVynVector4(2, 4, 6, 8) / KVynVector4(2, 2, 2, 2);
    EXPECT_EQ(b[3], 4.0);
    EXPECT_EQ((-b)[1], -2.0);
}

TEST(KVynVector4, AccessAndArrays) {
    double lValues[4] = {1, 2, 3, 4};
    KVynVector4 a(lValues);
    std::size_t lIndex = 3;
    EXPECT_EQ(a[lIndex], 4.0);
    a.SetAt(0, 9.0);
    EXPECT_EQ(a.GetAt(0), 9.0);
    double* lData = a;
    EXPECT_EQ(lData[1], 2.0);
    // Assigning a null array pointer clears the vector instead of reading through it.
    a = static_cast<double const*>(nullptr);
    EXPECT_EQ(a[3], 0.0);
}

TEST(KVynVector4, AxisAlignmentInEulerAngle) {
    KVynVector4 lOut(7, 7, 7, 42);
    KVynVector4 a(1, 1, 1, 0);
    // The first argument is the common origin: the two directions are (1, 0, 0) and (4, 0, 0),
    // already aligned, so the angles are 0.
    EXPECT_TRUE(KVynVector4::AxisAlignmentInEulerAngle(a, KVynVector4(2, 1, 1, 0), KVynVector4(5, 1, 1, 0), lOut));
    EXPECT_TRUE(lOut == KVynVector4(0, 0, 0, 0));
    // Only x, y and z of the output are written; equality would not notice a changed w.
    EXPECT_EQ(lOut[3], 42.0);
    KVynVector4::AxisAlignmentInEulerAngle(a, KVynVector4(2, 1, 1, 0), KVynVector4(-3, 1, 1, 0), lOut);
    EXPECT_TRUE(lOut == KVynVector4(180, 0, 0, 0));
    // X onto Y is a quarter turn about Z.
    KVynVector4::AxisAlignmentInEulerAngle(a, KVynVector4(2, 1, 1, 0), KVynVector4(1, 3, 1, 0), lOut);
    EXPECT_TRUE(lOut == KVynVector4(0, 0, 90, 0));
    // A zero direction is set to 0 rather than divided by its length.
    KVynVector4::AxisAlignmentInEulerAngle(a, a, a, lOut);
    EXPECT_TRUE(lOut == KVynVector4(0, 0, 0, 0));
}
