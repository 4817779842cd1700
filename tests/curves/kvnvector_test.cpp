/*
 * Checks small vector and rotation helpers against values worked out by hand. The rotation cases
 * feed Euler angles in degrees with a previous triple and expect the equivalent triple that
 * continues it; the other test covers the returned end pointers, zero lengths, untouched elements
 * and outputs that alias an input.
 */
#include <gtest/gtest.h>

#include "curves/kvnvector.h"
#include "kernel/math/kmrir.h"

namespace {
int const kXYZ[3] = {0, 1, 2};
}

TEST(KVNVector, ContinuousRotation) {
    // At a middle angle of 90 only the difference of the outer two counts: 10 - 20 is -10 and the
    // previous 30 - 50 is -20, so the gap of 10 is split into 30 + 5 and 50 - 5. At -90 the sum
    // counts: 30 against 80 takes 25 off each, giving 5 and 25.
    struct Case {
        double mIn[3], mPrevious[3], mOut[3];
        // 1 when the other triple for the same rotation is chosen: 180, 0, 180 becomes 360, 180,
        // 360, and whole turns come off to leave 0, 180, 0.
        int mFlipped;
    } const kCases[] = {
        {{180, 0, 180}, {0, 0, 0}, {0, 180, 0}, 1},
        {{350, 10, 20}, {0, 0, 0}, {-10, 10, 20}, 0},
        {{180, 10, 20}, {0, 0, 0}, {180, 10, 20}, 0},  // a half turn stays
        // Gimbal lock: the first and third share the free angle.
        {{10, 90, 20}, {30, 90, 50}, {35, 90, 45}, 0},
        {{10, 270, 20}, {30, -90, 50}, {5, -90, 25}, 0},
    };
    for (Case const& c : kCases) {
        double lIn[3] = {c.mIn[0], c.mIn[1], c.mIn[2]};
        double lPrevious[3] = {c.mPrevious[0], c.mPrevious[1], c.mPrevious[2]};
        double lOut[3];
        EXPECT_EQ(c.mFlipped, KVNGetContinuousRotation(lOut, lIn, lPrevious, kXYZ)) << c.mIn[0];
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.mOut[i], lOut[i], 1e-9) << c.mIn[0] << " " << i;
        // In place gives the same.
        EXPECT_EQ(c.mFlipped, KVNGetContinuousRotation(lIn, lIn, lPrevious, kXYZ));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lOut[i], lIn[i], 1e-12);
    }
}

TEST(KVNVector, AddScaleAndRelativeRotation) {
    double a[2] = {1, 2}, b[2] = {10, 20}, o[2] = {-1, -1};
    // The return value points just past the last element written, so a length of 0 gives back the
    // start and writes nothing.
    EXPECT_EQ(o + 2, KVNAdd(o, a, b, 2));
    EXPECT_EQ(22.0, o[1]);
    EXPECT_EQ(o + 2, KVNScale(o, a, 3.0, 2));
    EXPECT_EQ(6.0, o[1]);
    EXPECT_EQ(o, KVNAdd(o, a, b, 0));
    EXPECT_EQ(o, KVNScale(o, a, 5.0, 0));
    EXPECT_EQ(6.0, o[1]);

    double r[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    double lOut[4][4] = {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    KmRiR(lOut, r, r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(i == j ? 1.0 : 0.0, lOut[i][j]);
    // Only the upper 3 by 3 block is written; the nines outside it survive.
    EXPECT_EQ(9.0, lOut[3][0]);
    EXPECT_EQ(9.0, lOut[0][3]);
    double id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The first input is the one inverted: with the identity there r comes back unchanged, while
    // inverting r would make r[0][1] -1.
    KmRiR(r, id, r);  // aliasing the output with b
    EXPECT_EQ(1.0, r[0][1]);
    EXPECT_EQ(-1.0, r[1][0]);
}
