/*
 * Checks that quaternion operators and comparison work on four plain components, and that an
 * all-zero quaternion, the default, still converts to the identity rotation.
 */
#include "kernel/math/kvynquaternion.h"

#include <gtest/gtest.h>

#include "kernel/math/kgemath.h"

TEST(KVynQuaternion, DefaultIsZeroAndStillGivesIdentity) {
    KVynQuaternion q;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q[i], 0.0);
    }
    double r[4][4] = {};
    KmQtoR(r, q);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(r[i][j], i == j ? 1.0 : 0.0);
        }
    }
}

TEST(KVynQuaternion, OperatorsWorkPerComponent) {
    KVynQuaternion a(1, 2, 3, 4);
    // This is not the rotation product, whose w would be 4*2 - (1 + 2 + 3)*2 = -4 instead of 8.
    EXPECT_TRUE(a * KVynQuaternion(2, 2, 2, 2) == KVynQuaternion(2, 4, 6, 8));
    EXPECT_TRUE(a + 1.0 == KVynQuaternion(2, 3, 4, 5));
    EXPECT_TRUE(-a == KVynQuaternion(-1, -2, -3, -4));
    KVynQuaternion b = a;
    b /= KVynQuaternion(1, 2, 3, 4);
    EXPECT_TRUE(b == KVynQuaternion(1, 1, 1, 1));
}

TEST(KVynQuaternion, ComparisonToleranceCoversW) {
    KVynQuaternion a(0, 0, 0, 1);
    EXPECT_TRUE(a == KVynQuaternion(0, 0, 0, 1.000001));
    // A difference of 1e-6 passes and 3e-6 does not, in w too.
    EXPECT_FALSE(a == KVynQuaternion(0, 0, 0, 1.000003));
    EXPECT_TRUE(a != KVynQuaternion(0, 0, 0, 1.000003));
}
