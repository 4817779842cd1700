/*
 * Checks the geometry layer built on the matrix routines: splitting and joining transforms,
 * frames, interpolation, quaternions, triangles and a chain solver. The helpers at the top give
 * matrices with defined contents and turn a point by a quaternion, using the row vector convention
 * throughout. Results are mostly compared with values worked out by hand, or with the same
 * transform built in another way. The chain solver is also compared with a plain version in this
 * file that moves the points one at a time. Many cases are degenerate, such as zero lengths,
 * parallel directions or points on a line, and must give finite, fixed results.
 */
#include "kernel/math/kgeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

KgeAMatrix Identity() {
    KgeAMatrix m;
    std::memcpy(m.m, KmIdentity, sizeof(m.m));
    return m;
}

// Starts from the identity because KmXYZtoR sets just the 3x3 part; row 3 and column 3 would
// otherwise be undefined.
KgeRMatrix RotationXYZ(double x, double y, double z) {
    KgeRMatrix r;
    std::memcpy(r.m, KmIdentity, sizeof(r.m));
    KmXYZtoR(r, x, y, z);
    return r;
}

void ExpectNear3x3Geometry(KgeRow4 const* a, KgeRow4 const* b, double pTolerance) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(a[i][j], b[i][j], pTolerance) << "element (" << i << ", " << j << ")";
        }
    }
}

void ExpectQuaternion(KgeQuaternion const& q, double x, double y, double z, double w, double pTolerance) {
    EXPECT_NEAR(q.x, x, pTolerance);
    EXPECT_NEAR(q.y, y, pTolerance);
    EXPECT_NEAR(q.z, z, pTolerance);
    EXPECT_NEAR(q.w, w, pTolerance);
}

// Where the rotation of q takes the point p.
KgeTVector Rotate(KgeQuaternion const& q, KgeTVector const& p) {
    double r[4][4];
    KmQtoR(r, q);
    return {p.x * r[0][0] + p.y * r[1][0] + p.z * r[2][0], p.x * r[0][1] + p.y * r[1][1] + p.z * r[2][1],
            p.x * r[0][2] + p.y * r[1][2] + p.z * r[2][2], 0.0};
}

}  // namespace

TEST(KgeSetTRMS, SplitAndJoin) {
    KgeRMatrix r = RotationXYZ(20, -50, 110);
    KgeAMatrix a = Identity();
    // The w of 99 must not reach the matrix: a[3][3] is expected to stay 1.
    KgeTVector t = {4, 5, 6, 99};
    KgeSVector s = {2, 0.5, 3};
    // The overloads differ in direction. With the matrix first the parts are joined into it; with
    // the matrix last it is split into the parts.
    KgeSetTRMS(a, t, r, s);
    EXPECT_EQ(a[3][0], 4.0);
    EXPECT_EQ(a[3][3], 1.0);

    KgeTVector t2 = {0, 0, 0, 77};
    KgeRMatrix r2 = RotationXYZ(0, 0, 0);
    KgeSVector s2;
    KgeSetTRMS(t2, r2, s2, a);
    EXPECT_NEAR(s2.x, 2.0, 1e-14);
    EXPECT_NEAR(s2.y, 0.5, 1e-14);
    EXPECT_NEAR(s2.z, 3.0, 1e-14);
    EXPECT_EQ(t2.z, 6.0);
    EXPECT_EQ(t2.w, 77.0);  // w is not an output
    ExpectNear3x3Geometry(r2, r, 1e-14);
    EXPECT_FALSE(IsLeftHand(a));
}

TEST(KgeSetTRMS, MirroredAndZeroRows) {
    KgeRMatrix r = RotationXYZ(0, 0, 30);
    KgeAMatrix a = Identity();
    // One negative factor turns the frame into its mirror image, which IsLeftHand has to notice.
    KgeSetTRMS(a, KgeTVector{0, 0, 0, 0}, r, KgeSVector{-1, 2, 2});
    EXPECT_TRUE(IsLeftHand(a));

    KgeTVector t;
    KgeRMatrix lPlain = RotationXYZ(0, 0, 0), lRight = RotationXYZ(0, 0, 0);
    KgeSVector lPlainS, lRightS;
    // The plain split takes row lengths as scales, so x comes back as +1 and the mirroring stays
    // in the rotation matrix.
    KgeSetTRMS(t, lPlain, lPlainS, a);
    // All three scales become negative here. Rows -r0, 2 r1, 2 r2 divided by -1, -2, -2 give r0,
    // -r1, -r2, which is a proper rotation but not the r that went in.
    KgeSetRightHandTRMS(t, lRight, lRightS, a);
    EXPECT_NEAR(lPlainS.x, 1.0, 1e-14);
    EXPECT_NEAR(lRightS.x, -1.0, 1e-14);
    EXPECT_NEAR(lRightS.y, -2.0, 1e-14);
    // The right-hand split always leaves a proper rotation.
    double lDet = (lRight[0][1] * lRight[1][2] - lRight[0][2] * lRight[1][1]) * lRight[2][0] +
                  (lRight[0][2] * lRight[1][0] - lRight[0][0] * lRight[1][2]) * lRight[2][1] +
                  (lRight[0][0] * lRight[1][1] - lRight[0][1] * lRight[1][0]) * lRight[2][2];
    EXPECT_NEAR(lDet, 1.0, 1e-14);

    // A zero row: scale 0 and a rotation row rebuilt, all finite.
    KgeAMatrix z = Identity();
    KgeSetTRMS(z, KgeTVector{0, 0, 0, 0}, r, KgeSVector{1, 0, 1});
    KgeRMatrix lBack = RotationXYZ(0, 0, 0);
    KgeSVector lS;
    KgeSetTRMS(t, lBack, lS, z);
    EXPECT_EQ(lS.y, 0.0);
    // Row 1 was wiped out by its scale of 0. The other two rows determine it, so the full rotation
    // comes back.
    ExpectNear3x3Geometry(lBack, r, 1e-14);
    KgeRMatrix lRM = RotationXYZ(0, 0, 0);
    KgeSetRM(lRM, z);
    ExpectNear3x3Geometry(lRM, r, 1e-14);
}

TEST(KgeSetRM, ReplaceRotationKeepsLengths) {
    KgeAMatrix a = Identity();
    KgeSetTRMS(a, KgeTVector{1, 2, 3, 0}, RotationXYZ(10, 0, 0), KgeSVector{2, 3, 4});
    // The new rotation takes over the row lengths 2, 3, 4 and leaves the translation alone, so the
    // result must equal a matrix joined directly from those parts.
    KgeSetRM(a, RotationXYZ(0, 0, 90));
    KgeAMatrix lWant = Identity();
    KgeSetTRMS(lWant, KgeTVector{1, 2, 3, 0}, RotationXYZ(0, 0, 90), KgeSVector{2, 3, 4});
    ExpectNear3x3Geometry(a, lWant, 1e-14);
    EXPECT_EQ(a[3][1], 2.0);
}

TEST(Orthogonalize, RowsBecomeAFrame) {
    KgeRMatrix r = RotationXYZ(0, 0, 0);
    // Row 0 is only shortened to (1, 0, 0). Row 1 loses its share along row 0 and becomes (0, 1,
    // 0), and row 2 ends as (0, 0, 1).
    double const kRows[3][3] = {{2, 0, 0}, {1, 1, 0}, {5, 5, 5}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = kRows[i][j];
        }
    }
    Orthogonalize(r);
    KgeRMatrix lIdentity = RotationXYZ(0, 0, 0);
    ExpectNear3x3Geometry(r, lIdentity, 1e-15);

    KgeRMatrix z = RotationXYZ(0, 0, 0);
    std::memset(z.m, 0, sizeof(z.m));
    // Zero rows have no direction and must stay zero; dividing by their length would leave NaN,
    // which fails the comparison.
    Orthogonalize(z);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(z[i][j], 0.0);
        }
    }
}

TEST(ComputeAxisRM, FrameOrIdentity) {
    KgeRMatrix r = RotationXYZ(0, 0, 0);
    // The result is the length of a. Here row 0 is (0, 1, 0), row 1 is (1, 0, 0) x (0, 1, 0) = (0,
    // 0, 1), and row 2 is (1, 0, 0).
    EXPECT_EQ(ComputeAxisRM(r, KgeTVector{0, 3, 0, 0}, KgeTVector{1, 0, 0, 0}), 3.0);
    // Row 0 along a, row 1 = b x row 0, row 2 = row 0 x row 1.
    double const kWant[3][3] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(r[i][j], kWant[i][j], 1e-15);
        }
    }
    // A second direction that is parallel or zero fixes no frame, so the identity is written, yet
    // the length 3 is still returned. Starting from zeros and comparing the whole matrix shows
    // that row 3 and column 3 are written too.
    for (auto const& lB : {KgeTVector{0, 5, 0, 0}, KgeTVector{0, 0, 0, 0}}) {
        KgeRMatrix f;
        std::memset(f.m, 0, sizeof(f.m));
        EXPECT_EQ(ComputeAxisRM(f, KgeTVector{0, 3, 0, 0}, lB), 3.0);
        EXPECT_EQ(std::memcmp(f.m, KmIdentity, sizeof(f.m)), 0);
    }
    KgeRMatrix f;
    std::memset(f.m, 0, sizeof(f.m));
    EXPECT_EQ(ComputeAxisRM(f, KgeTVector{0, 0, 0, 0}, KgeTVector{1, 0, 0, 0}), 0.0);
    EXPECT_EQ(std::memcmp(f.m, KmIdentity, sizeof(f.m)), 0);
}

TEST(KgeRotateScaleAprox, ScaleSeenThroughRotation) {
    KgeSVector lOut;
    // A quarter turn about Z lays X along Y, so the factors 2 and 3 change places.
    KgeRotateScaleAprox(lOut, RotationXYZ(0, 0, 90), KgeSVector{2, 3, 4});
    EXPECT_NEAR(lOut.x, 3.0, 1e-14);
    EXPECT_NEAR(lOut.y, 2.0, 1e-14);
    EXPECT_NEAR(lOut.z, 4.0, 1e-14);
    // One negative factor means a mirrored scale, and y then comes back as -3 although 3 went in.
    // This is the sign pattern of the right-hand split above.
    KgeRotateScaleAprox(lOut, RotationXYZ(0, 0, 0), KgeSVector{-2, 3, 4});
    EXPECT_NEAR(lOut.x, -2.0, 1e-14);
    EXPECT_NEAR(lOut.y, -3.0, 1e-14);
}

TEST(KgeLinearInterpolation, PointsAndRotations) {
    KgeTVector a = {0, 0, 0, 5}, b = {2, 4, 6, 7}, lOut = {9, 9, 9, 9};
    // A quarter of the way to (2, 4, 6) is (0.5, 1, 1.5). The w of the output is not written and
    // keeps its 9.
    KgeLinearInterpolation(lOut, a, b, 0.25);
    EXPECT_EQ(lOut.x, 0.5);
    EXPECT_EQ(lOut.z, 1.5);
    EXPECT_EQ(lOut.w, 9.0);
    // The parameter is limited to 0 to 1: -1 gives the start point, and 3 below gives the end
    // point.
    KgeLinearInterpolation(lOut, a, b, -1.0);
    EXPECT_EQ(lOut.y, 0.0);
    KgeLinearInterpolation(lOut, a, b, 3.0);
    EXPECT_EQ(lOut.y, 4.0);

    KgeRMatrix lId = RotationXYZ(0, 0, 0), lHalf = RotationXYZ(0, 0, 180), r = RotationXYZ(0, 0, 0);
    // Both ways round to a half turn are equally long; the expected result fixes the positive one,
    // +90 degrees.
    KgeLinearInterpolation(r, lId, lHalf, 0.5);
    KgeRMatrix lQuarter = RotationXYZ(0, 0, 90);
    ExpectNear3x3Geometry(r, lQuarter, 1e-12);
    KgeLinearInterpolation(r, lId, lHalf, 0.0);
    // At 0 the start matrix must come back without any rounding, hence the tolerance of 0.
    ExpectNear3x3Geometry(r, lId, 0.0);
    // The blend takes the shorter way: 350 degrees about X is -10.
    KgeRMatrix lNear = RotationXYZ(350, 0, 0);
    KgeLinearInterpolation(r, lId, lNear, 0.5);
    KgeRMatrix lMinusFive = RotationXYZ(-5, 0, 0);
    ExpectNear3x3Geometry(r, lMinusFive, 1e-12);
}

TEST(Quaternions, DirectionToDirection) {
    KgeQuaternion q;
    // Builds the turn from the X axis to the given direction, without scaling it to unit length.
    // For X itself w is 1 + 1 = 2. For the opposite direction w is 1 - 1 = 0 and there is no axis,
    // so all parts are 0, which KmQtoR reads as no turn.
    KgeSetQuaternion(q, KgeTVector{1, 0, 0, 0});
    ExpectQuaternion(q, 0, 0, 0, 2, 0.0);
    KgeSetQuaternion(q, KgeTVector{-1, 0, 0, 0});
    ExpectQuaternion(q, 0, 0, 0, 0, 0.0);
    KgeSetQuaternion(q, KgeTVector{0, 0, 1, 0});
    KgeTVector p = Rotate(q, KgeTVector{1, 0, 0, 0});
    EXPECT_NEAR(p.z, 1.0, 1e-15);

    // x, y, z are the cross product and w is the product of the lengths plus the dot product. From
    // (1, 0, 0) to (0, 2, 0) that is z = 2 and w = 2 + 0 = 2.
    GetQuaternionFromPositionToPosition(q, KgeTVector{1, 0, 0, 0}, KgeTVector{0, 2, 0, 0});
    ExpectQuaternion(q, 0, 0, 2, 2, 1e-15);
    GetQuaternionFromPositionToPosition(q, KgeVertex{1, 0, 0}, KgeVertex{0, 2, 0});
    ExpectQuaternion(q, 0, 0, 2, 2, 1e-15);
    // The unit vector form takes the product of the lengths as 1, so w is 1 + 0 = 1.
    GetQuaternionFromPositionToPositionFromUnitVector(q, KgeVertex{1, 0, 0}, KgeVertex{0, 1, 0});
    ExpectQuaternion(q, 0, 0, 1, 1, 1e-15);
    // The first point is the centre. Seen from (1, 1, 1) the other two lie at (1, 0, 0) and (0, 0,
    // 2), so X must turn onto Z.
    GetQuaternionFromPositionToPosition(q, KgeTVector{1, 1, 1, 0}, KgeTVector{2, 1, 1, 0}, KgeTVector{1, 1, 3, 0});
    p = Rotate(q, KgeTVector{1, 0, 0, 0});
    EXPECT_NEAR(p.x, 0.0, 1e-15);
    EXPECT_NEAR(p.z, 1.0, 1e-15);
}

TEST(Quaternions, ConstraintTable) {
    double s = std::sqrt(0.5);
    // The limit is the full turn in degrees, while a quaternion holds half the angle. In the third
    // row about 161 degrees are cut to 60, which gives sin 30 = 0.5 and cos 30 = sqrt(0.75).
    // Inputs that need no limiting keep their values, even a w of -2.
    struct Case {
        KgeQuaternion in;
        double limit;
        KgeQuaternion want;
    } const kCases[] = {
        {{0, 0, 1, 0}, 90, {0, 0, s, -s}},  // w is 0, not positive: -c
        {{0, 0, s, s}, 120, {0, 0, s, s}},  // within the limit
        {{0, 0, 3, 0.5}, 60, {0, 0, 0.5, std::sqrt(0.75)}},
        {{0, 0, 0, 0}, 10, {0, 0, 0, 0}},  // identity: nothing to limit
        {{0, 0, 0, -2}, 10, {0, 0, 0, -2}},
    };
    for (auto const& c : kCases) {
        KgeQuaternion q = c.in;
        ConstraintQuaternion(q, c.limit);
        ExpectQuaternion(q, c.want.x, c.want.y, c.want.z, c.want.w, 1e-15);
    }
}

TEST(Quaternions, ProjectionAndAngularDisplacement) {
    double s = std::sqrt(0.5);
    KgeQuaternion lOut;
    // The x part of 0.6 lies off the axis and is dropped, while the z part stays. The w that
    // completes it to unit length is sqrt(1 - 0.5) = s.
    ProjectQuaternionOnAxis(lOut, KgeTVector{0, 0, 1, 0}, KgeQuaternion{0.6, 0, s, s});
    ExpectQuaternion(lOut, 0, 0, s, s, 1e-15);
    // Rounding past unit length gives w = 0, not a NaN.
    ProjectQuaternionOnAxis(lOut, KgeTVector{0, 0, 1, 0}, KgeQuaternion{0, 0, 1.0000000001, 0});
    EXPECT_EQ(lOut.w, 0.0);

    // This angle is in radians, unlike the degrees of ConstraintQuaternion.
    QuaternionFromAngularDisplacement(lOut, KgeTVector{0, 0, 1, 0}, M_PI / 2);
    ExpectQuaternion(lOut, 0, 0, s, s, 1e-15);
}

TEST(ThreePointsTransform, FrameOfATriangle) {
    KgeAMatrix m = Identity();
    m[0][3] = 8.0;
    double lArea2 = -1, lSine = -1;
    // The cross product of the two sides has length 4, twice the area, and divided by the side
    // lengths 2 * 2 it gives the sine 1 at the first corner. The origin is the centroid (2/3, 2/3,
    // 0). Row 0 is the normal, row 1 points from the first corner to the middle of the opposite
    // side, and row 2 is row 0 x row 1.
    ThreePointsTransform(m, lArea2, lSine, KgeTVector{0, 0, 0, 0}, KgeTVector{2, 0, 0, 0}, KgeTVector{0, 2, 0, 0});
    EXPECT_NEAR(lArea2, 4.0, 1e-15);
    EXPECT_NEAR(lSine, 1.0, 1e-15);
    EXPECT_NEAR(m[3][0], 2.0 / 3.0, 1e-15);
    EXPECT_NEAR(m[0][2], 1.0, 1e-15);  // normal along Z
    double h = std::sqrt(0.5);
    EXPECT_NEAR(m[1][0], h, 1e-15);  // median direction (1, 1, 0) / sqrt 2
    EXPECT_NEAR(m[1][1], h, 1e-15);
    EXPECT_NEAR(m[2][0], -h, 1e-15);
    EXPECT_EQ(m[0][3], 8.0);

    // Points on one line have no normal, so the rotation falls back to the identity, but the
    // origin is still the centroid: (0 + 1 + 3) / 3 = 4/3.
    ThreePointsTransform(m, lArea2, lSine, KgeTVector{0, 0, 0, 0}, KgeTVector{1, 1, 1, 0}, KgeTVector{3, 3, 3, 0});
    EXPECT_EQ(lArea2, 0.0);
    EXPECT_EQ(lSine, 0.0);
    EXPECT_EQ(m[1][1], 1.0);
    EXPECT_EQ(m[1][0], 0.0);
    EXPECT_NEAR(m[3][2], 4.0 / 3.0, 1e-15);
}

// The angle lies between sides b and c, opposite a, by the law of cosines. For 1, 1, 1 the cosine
// is (1 + 1 - 1) / 2 = 0.5, so the angle is pi / 3.
TEST(TriangleBaseAngle, Table) {
    struct Case {
        double a, b, c, want;
    } const kCases[] = {
        {2, 1, 1, M_PI},           // collinear
        {5, 1, 1, M_PI},           // a clamped to b + c
        {std::sqrt(2.0), 1, 1, M_PI / 2},
        {1, 1, 1, M_PI / 3},
        {0, 1, 1, 0},
        {1, 0, 1, 0},              // degenerate sides: 0, not NaN
        {1, 1, 0, 0},
    };
    for (auto const& c : kCases) {
        EXPECT_NEAR(TriangleBaseAngle(c.a, c.b, c.c), c.want, 1e-7) << c.a << " " << c.b << " " << c.c;
    }
}

// The segment turns about p0 until its end has height h, measured along Y from the origin, not
// from p0. Its length limits what it can reach: with p0.y = 3 and length 2, a height of 9 gives 5.
TEST(GetRToH, BringsTheEndToTheHeight) {
    struct Case {
        KgeTVector p0, p1;
        double h;
        double wantY;
    } const kCases[] = {
        {{0, 0, 0, 0}, {2, 0, 0, 0}, 1, 1},
        {{1, 1, 1, 0}, {1, 1, 4, 0}, -1, -1},
        {{0, 0, 0, 0}, {0, 2, 0, 0}, 0.5, 0.5},  // vertical segment swings towards X
        {{0, 0, 0, 0}, {1, 0, 0, 0}, 5, 1},      // too short: points straight up
        // Vertical and pointing away from a height out of reach: turned over.
        {{0, 0, 0, 0}, {0, 1, 0, 0}, -5, -1},
        {{2, 3, 4, 0}, {2, 1, 4, 0}, 9, 5},
    };
    for (auto const& c : kCases) {
        KgeRMatrix r = RotationXYZ(0, 0, 0);
        GetRToH(r, c.p0, c.p1, c.h);
        KgeTVector d = {c.p1.x - c.p0.x, c.p1.y - c.p0.y, c.p1.z - c.p0.z, 0};
        // Only the Y of the turned end matters, so column 1 of the matrix is enough.
        double lY = c.p0.y + d.x * r[0][1] + d.y * r[1][1] + d.z * r[2][1];
        EXPECT_NEAR(lY, c.wantY, 1e-12);
    }
    KgeRMatrix r = RotationXYZ(10, 10, 10);
    // A segment without length has nothing to turn; the identity must replace the rotation r
    // started with.
    GetRToH(r, KgeTVector{1, 1, 1, 0}, KgeTVector{1, 1, 1, 0}, 3);
    KgeRMatrix lId = RotationXYZ(0, 0, 0);
    ExpectNear3x3Geometry(r, lId, 0.0);
}

TEST(IKSolve, BendsTowardsTheTarget) {
    // The w values are markers; the solver must move x, y and z alone.
    KgeTVector lChain[3] = {{0, 0, 0, 11}, {1, 0, 0, 12}, {2, 0, 0, 13}};
    KgeTVector lTarget = {1, 1, 0, 0};
    // The damped steps close in pass after pass.
    double lLast = std::hypot(lChain[2].x - lTarget.x, lChain[2].y - lTarget.y);
    for (int lRound = 0; lRound < 4; ++lRound) {
        // Each round goes on from the points the last one left, as the chain is changed in place.
        // The straight chain starts about 1.41 away from the target.
        IKSolve(lChain, 3, 2.0, lTarget, 25);
        double lNow = std::hypot(lChain[2].x - lTarget.x, lChain[2].y - lTarget.y);
        EXPECT_LT(lNow, lLast);
        lLast = lNow;
    }
    EXPECT_LT(lLast, 1e-4);
    EXPECT_EQ(lChain[0].x, 0.0);  // the root stays
    EXPECT_EQ(lChain[2].w, 13.0);
    // Bone lengths are kept.
    double lBone = std::hypot(lChain[2].x - lChain[1].x, lChain[2].y - lChain[1].y);
    EXPECT_NEAR(lBone, 1.0, 1e-12);
}

TEST(IKSolve, NoPassesZeroReachAndShortChains) {
    KgeTVector lChain[3] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
    KgeTVector lTarget = {0, 2, 0, 0};
    // With no passes nothing moves. The next two calls, a single point and a null chain, must
    // return without touching anything.
    IKSolve(lChain, 3, 2.0, lTarget, 0);
    EXPECT_EQ(lChain[2].x, 2.0);
    IKSolve(lChain, 1, 2.0, lTarget, 5);
    IKSolve(nullptr, 3, 2.0, lTarget, 5);
    EXPECT_EQ(lChain[2].x, 2.0);

    // A reach of 0 takes full steps instead of dividing by zero.
    IKSolve(lChain, 3, 0.0, lTarget, 1);
    for (auto const& p : lChain) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    // The last joint turns fully at the target, then the root lines the end
    // up with it.
    EXPECT_NEAR(lChain[2].x, 0.0, 1e-12);
    // The joint at (1, 0) turns the end towards (0, 2), to about (0.553, 0.894). That is about
    // 1.05 from the root, which then swings it straight up, so y is that distance.
    EXPECT_NEAR(lChain[2].y, std::hypot(1.0 - 1.0 / std::sqrt(5.0), 2.0 / std::sqrt(5.0)), 1e-12);
}

namespace {

// Each joint from the one next to the end back to the root turns every
// point after it, moving them one by one.
void BendChainPointByPoint(KgeTVector* pChain, int n, double pReach, KgeTVector const& pTarget, int pPasses) {
    for (int lPass = 0; lPass < pPasses; ++lPass) {
        // Starts one before the end, as the last point has nothing behind it to turn. The end has
        // moved by the time the next joint is handled, so its direction is read afresh each time.
        for (int j = n - 2; j >= 0; --j) {
            KgeTVector p = pChain[j];
            KgeTVector e = {pChain[n - 1].x - p.x, pChain[n - 1].y - p.y, pChain[n - 1].z - p.z, 0};
            KgeTVector g = {pTarget.x - p.x, pTarget.y - p.y, pTarget.z - p.z, 0};
            KgeQuaternion q;
            GetQuaternionFromPositionToPosition(q, e, g);
            // Damps the turn by the squared distance to the end over the squared reach. Scaling x,
            // y, z but not w shrinks the tangent of the half angle. With distance 1 and reach 2
            // the factor is 1/4, so a quarter turn becomes 2 * atan(0.25), about 28 degrees.
            double f = (e.x * e.x + e.y * e.y + e.z * e.z) / (pReach * pReach);
            q.x *= f;
            q.y *= f;
            q.z *= f;
            for (int i = j + 1; i < n; ++i) {
                KgeTVector d = {pChain[i].x - p.x, pChain[i].y - p.y, pChain[i].z - p.z, 0};
                KgeTVector r = Rotate(q, d);
                pChain[i].x = p.x + r.x;
                pChain[i].y = p.y + r.y;
                pChain[i].z = p.z + r.z;
            }
        }
    }
}

}  // namespace

// Runs from a single bone up to 60 points, with one to four passes. The small tolerance leaves
// room for rounding when the turns are carried out in a different order.
TEST(IKSolve, LongChainsMatchTurningEveryLaterPoint) {
    struct Case {
        int n;
        double reach;
        int passes;
        KgeTVector target;
    } const kCases[] = {
        {2, 1.0, 3, {0, 1, 0, 0}},
        {3, 2.0, 1, {1, 1, 0, 0}},
        {12, 8.0, 4, {3, 5, -2, 0}},
        {60, 30.0, 2, {-10, 20, 5, 0}},
    };
    for (auto const& c : kCases) {
        std::vector<KgeTVector> lChain(c.n), lWant(c.n);
        for (int i = 0; i < c.n; ++i) {
            // A wavy chain away from the origin, so the turns are not about it.
            lChain[i] = {5.0 + i, 2.0 + std::sin(i * 0.7), -1.0 + std::cos(i * 0.3), 100.0 + i};
        }
        // Both versions must start from the same points, so the copy is made before IKSolve
        // changes the chain.
        lWant = lChain;
        IKSolve(lChain.data(), c.n, c.reach, c.target, c.passes);
        BendChainPointByPoint(lWant.data(), c.n, c.reach, c.target, c.passes);
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(lChain[i].x, lWant[i].x, 1e-9) << "n " << c.n << " point " << i;
            EXPECT_NEAR(lChain[i].y, lWant[i].y, 1e-9) << "n " << c.n << " point " << i;
            EXPECT_NEAR(lChain[i].z, lWant[i].z, 1e-9) << "n " << c.n << " point " << i;
            EXPECT_EQ(lChain[i].w, 100.0 + i);
        }
    }
}
