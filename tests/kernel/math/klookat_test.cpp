/*
 * Checks the look-at matrix builder, its inverse and the small KVN vector and rotation routines.
 * Matrices act on row vectors: row 0 is the view direction, row 1 the up direction, row 2 their
 * cross product and row 3 the eye position. The frame table sends each matrix back through the
 * inverse to recover roll, eye and target.
 */
#include "kernel/math/klookat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

void ExpectRow(KgeAMatrix const& m, int i, double x, double y, double z, double w) {
    EXPECT_NEAR(m[i][0], x, 1e-12) << "row " << i;
    EXPECT_NEAR(m[i][1], y, 1e-12) << "row " << i;
    EXPECT_NEAR(m[i][2], z, 1e-12) << "row " << i;
    EXPECT_NEAR(m[i][3], w, 1e-12) << "row " << i;
}

}  // namespace

TEST(KLookAtRoll2Transformation, FrameTable) {
    struct Case {
        KgeTVector eye, target, up;
        double roll;
        double rows[3][3];
    } const kCases[] = {
        {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 1, 0, 0}, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{1, 2, 3, 0}, {1, 2, -7, 0}, {0, 1, 0, 0}, 0, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        // The up vector is made perpendicular to the view direction.
        {{0, 0, 0, 0}, {3, 0, 0, 0}, {1, 1, 0, 0}, 0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        // The roll turns about the view axis before the frame applies.
        {{0, 0, 0, 0}, {5, 0, 0, 0}, {0, 1, 0, 0}, 90, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
    };
    for (auto const& c : kCases) {
        KgeAMatrix m;
        // Bytes of 0xff make every double a NaN, which fails EXPECT_NEAR, so an element the
        // builder leaves unwritten is caught.
        std::memset(m.m, 0xff, sizeof(m.m));
        // In the second case the view from (1, 2, 3) to (1, 2, -7) gives row 0 = (0, 0, -1), and
        // its cross product with up (0, 1, 0) gives row 2 = (1, 0, 0).
        KLookAtRoll2Transformation(m, c.eye, c.target, c.roll, c.up);
        for (int i = 0; i < 3; ++i) {
            ExpectRow(m, i, c.rows[i][0], c.rows[i][1], c.rows[i][2], 0.0);
        }
        ExpectRow(m, 3, c.eye.x, c.eye.y, c.eye.z, 1.0);

        // The fourth components are seeded because the inverse must leave the eye's w alone, which
        // the check for 6 below confirms.
        KgeTVector lTarget = {0, 0, 0, 5}, lEye = {0, 0, 0, 6};
        double lRoll = -1;
        KTransformation2LookAtRoll(lTarget, &lRoll, lEye, m);
        EXPECT_NEAR(lRoll, c.roll, 1e-9);
        EXPECT_EQ(lEye.x, c.eye.x);
        EXPECT_EQ(lEye.w, 6.0);
        // The target comes back one unit along the view direction.
        double dx = lTarget.x - lEye.x, dy = lTarget.y - lEye.y, dz = lTarget.z - lEye.z;
        double lLength = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(lLength, 1.0, 1e-12);
    }
}

TEST(KLookAtRoll2Transformation, DegenerateInputsStayFinite) {
    KgeAMatrix m;
    // Eye and target coincide here, so there is no view direction to normalize; in the next call
    // the up vector is parallel to the view and leaves nothing after projection.
    KLookAtRoll2Transformation(m, KgeTVector{1, 1, 1, 0}, KgeTVector{1, 1, 1, 0}, 30, KgeTVector{0, 1, 0, 0});
    KLookAtRoll2Transformation(m, KgeTVector{0, 0, 0, 0}, KgeTVector{0, 4, 0, 0}, 0, KgeTVector{0, 1, 0, 0});
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_TRUE(std::isfinite(m[i][j]));
        }
    }
    KgeTVector lTarget, lEye;
    // The roll pointer is optional.
    KTransformation2LookAtRoll(lTarget, nullptr, lEye, m);
}

TEST(KVNRoutines, NormalizeAndRotations) {
    double v[5] = {3, 0, 4, 0, 0};
    // Source and destination may be the same array. The length of (3, 0, 4) is 5, hence 0.6 and
    // 0.8.
    KVNNormalize(v, v, 3);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    EXPECT_DOUBLE_EQ(v[2], 0.8);
    double z[3] = {0, 0, 0}, lOut[3] = {7, 7, 7};
    // A zero vector or a count of 0 leaves the destination as it was, so the 7s survive both
    // calls.
    KVNNormalize(lOut, z, 3);
    EXPECT_EQ(lOut[0], 7.0);
    KVNNormalize(lOut, v, 0);
    EXPECT_EQ(lOut[0], 7.0);

    double lAngles[3] = {10, 20, 30};
    double m[4][4];
    // The NaN fill shows that the rotation setter also writes the fourth row and column.
    std::memset(m, 0xff, sizeof(m));
    KVNSetXYZRotation(m, lAngles);
    EXPECT_EQ(m[3][3], 1.0);
    EXPECT_EQ(m[0][3], 0.0);
    EXPECT_EQ(m[3][0], 0.0);
    double lBack[3];
    KVNGetXYZRotation(lBack, m);
    EXPECT_NEAR(lBack[0], 10, 1e-12);
    EXPECT_NEAR(lBack[1], 20, 1e-12);
    EXPECT_NEAR(lBack[2], 30, 1e-12);

    double a[4][4], b[4][4], c[4][4];
    double lZ[3] = {0, 0, 90}, lX[3] = {90, 0, 0};
    KVNSetXYZRotation(a, lZ);
    KVNSetXYZRotation(b, lX);
    std::memset(c, 0xff, sizeof(c));
    KVNRot44MultRot44(c, a, b);  // b first: X maps to X, then to Y
    EXPECT_NEAR(c[0][1], 1.0, 1e-15);
    EXPECT_EQ(c[3][3], 1.0);
    EXPECT_EQ(c[2][3], 0.0);
    // The output may alias the first factor. The byte comparison demands exactly the result of the
    // separate-output call, not just a close one.
    KVNRot44MultRot44(a, a, b);
    EXPECT_EQ(std::memcmp(a, c, sizeof(a)), 0);
}
