/*
 * Tests the conversion between angle triples and rotation matrices for codes 0 to 12. Codes 0 to
 * 11 are three-axis orders, checked against a reference product that AxisRotation and Mult3 build
 * from the kOrders table; code 12 is the spheric form and has its own expectations. V2M makes a
 * matrix from angles and M2V reads angles back, so most checks run V2M, M2V and V2M again and
 * compare matrices, since different triples can describe the same rotation.
 */
#include "kernel/math/krqrotationorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Elementary rotation about one axis, built independently of the kernels.
void AxisRotation(double r[3][3], int pAxis, double pDegrees) {
    double a = pDegrees * KmDegToRad, c = std::cos(a), s = std::sin(a);
    // The other two axes follow cyclically: for axis 2 they are 0 and 1, so 90 degrees sets
    // r[0][1] = 1 and X turns to Y.
    int i = (pAxis + 1) % 3, j = (pAxis + 2) % 3;
    for (int p = 0; p < 3; ++p) {
        for (int q = 0; q < 3; ++q) {
            r[p][q] = p == q ? 1.0 : 0.0;
        }
    }
    // Row vectors: the image of axis i turns towards axis j.
    r[i][i] = c;
    r[i][j] = s;
    r[j][i] = -s;
    r[j][j] = c;
}

// With row vectors the left factor applies first. The product is built in a local array so that c
// may be the same array as a, as the composing loop needs.
void Mult3(double c[3][3], double const a[3][3], double const b[3][3]) {
    double lOut[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            lOut[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    std::memcpy(c, lOut, sizeof(lOut));
}

// Axes and angle slots of each code in application order.
struct Order {
    // Axis n is turned by the angle stored at v[slot[n]], so the triple is not in application
    // order for most codes.
    int axis[3];
    int slot[3];
};
// The index is the code. Code / 4 is the first axis, bit 0 means that the first axis returns as
// the third, and bit 1 means that the second axis is the cyclic predecessor of the first. Code 5
// is Y, Z, Y with its angles in slots 1, 2 and 0.
Order const kOrders[12] = {
    {{0, 1, 2}, {0, 1, 2}}, {{0, 1, 0}, {0, 1, 2}}, {{0, 2, 1}, {0, 2, 1}}, {{0, 2, 0}, {0, 2, 1}},
    {{1, 2, 0}, {1, 2, 0}}, {{1, 2, 1}, {1, 2, 0}}, {{1, 0, 2}, {1, 0, 2}}, {{1, 0, 1}, {1, 0, 2}},
    {{2, 0, 1}, {2, 0, 1}}, {{2, 0, 2}, {2, 0, 1}}, {{2, 1, 0}, {2, 1, 0}}, {{2, 1, 2}, {2, 1, 0}},
};

void ExpectNear3x3(KgeRMatrix const& a, KgeRMatrix const& b, double pTolerance, int pCode) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(a[i][j], b[i][j], pTolerance) << "code " << pCode << " element (" << i << ", " << j << ")";
        }
    }
}

// Gives output matrices a defined value in every element before a conversion writes to them.
KgeRMatrix IdentityRqrotationorder() {
    KgeRMatrix m;
    std::memcpy(m.m, KmIdentity, sizeof(m.m));
    return m;
}

}  // namespace

TEST(KRQRotationOrder, EulerCodesComposeTheirAxesInOrder) {
    KgeRVector v = {10, 20, 30};
    for (int lCode = 0; lCode < 12; ++lCode) {
        double lExpected[3][3];
        AxisRotation(lExpected, kOrders[lCode].axis[0], v[kOrders[lCode].slot[0]]);
        for (int n = 1; n < 3; ++n) {
            double lStep[3][3];
            AxisRotation(lStep, kOrders[lCode].axis[n], v[kOrders[lCode].slot[n]]);
            // Later axes multiply on the right. For code 3 this is X by 10, then Z by 30, then X
            // by 20 degrees.
            Mult3(lExpected, lExpected, lStep);
        }
        KgeRMatrix m = IdentityRqrotationorder();
        KRQRotationOrder lOrder(lCode);
        ASSERT_TRUE(lOrder.V2M(m, v));
        KgeRMatrix e = IdentityRqrotationorder();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                e[i][j] = lExpected[i][j];
            }
        }
        ExpectNear3x3(m, e, 1e-14, lCode);

        // The odd repeated-axis orders read their middle angle back in
        // [-180, 0]: the equivalent triple (a1 + 180, -a2, a3 + 180).
        KgeRVector lWant = v;
        // This picks codes 3, 7 and 11. Taking 180 off instead of adding it gives the same turn
        // but stays within range: code 3 expects (-170, -160, -30) for the input (10, 20, 30).
        if ((lCode & 3) == 3) {
            int const* lSlot = kOrders[lCode].slot;
            lWant[lSlot[0]] = v[lSlot[0]] - 180.0;
            lWant[lSlot[1]] = -v[lSlot[1]];
            lWant[lSlot[2]] = v[lSlot[2]] - 180.0;
        }
        KgeRVector lBack = {0, 0, 0};
        ASSERT_TRUE(lOrder.M2V(lBack, m));
        EXPECT_NEAR(lBack.x, lWant.x, 1e-9) << "code " << lCode;
        EXPECT_NEAR(lBack.y, lWant.y, 1e-9) << "code " << lCode;
        EXPECT_NEAR(lBack.z, lWant.z, 1e-9) << "code " << lCode;
    }
}

TEST(KRQRotationOrder, RoundTripOnRandomRotationsForAllCodes) {
    // The fixed seed repeats the same engine sequence on each run, so a failure can be reproduced.
    std::mt19937 lRandom(20240611u);
    std::uniform_real_distribution<double> lWide(-175.0, 175.0);
    // Orders with three different axes are singular at a middle angle of 90 or -90, repeated-axis
    // orders at 0 and 180. The ranges stay 5 degrees away, and the odd repeated orders draw
    // negative angles because M2V returns that half.
    std::uniform_real_distribution<double> lMiddle(-85.0, 85.0);
    std::uniform_real_distribution<double> lRepeated(5.0, 175.0);
    std::uniform_real_distribution<double> lRepeatedOdd(-175.0, -5.0);
    std::uniform_real_distribution<double> lSwing(-150.0, 150.0);
    for (int lCode = 0; lCode <= 12; ++lCode) {
        KRQRotationOrder lOrder(lCode);
        for (int n = 0; n < 200; ++n) {
            KgeRVector v;
            if (lCode == 12) {
                v = {lWide(lRandom), lSwing(lRandom), lSwing(lRandom)};
            } else {
                // Angles in application order, the middle one away from the
                // singular values, then placed in their slots.
                double lAngles[3] = {lWide(lRandom), (lCode & 1) ? ((lCode & 2) ? lRepeatedOdd(lRandom) : lRepeated(lRandom)) : lMiddle(lRandom),
                                     lWide(lRandom)};
                for (int k = 0; k < 3; ++k) {
                    v[kOrders[lCode].slot[k]] = lAngles[k];
                }
            }
            KgeRMatrix m = IdentityRqrotationorder();
            ASSERT_TRUE(lOrder.V2M(m, v));
            KgeRVector lAngles = {0, 0, 0};
            ASSERT_TRUE(lOrder.M2V(lAngles, m));
            KgeRMatrix lBack = IdentityRqrotationorder();
            lOrder.V2M(lBack, lAngles);
            ExpectNear3x3(lBack, m, 1e-9, lCode);
            // Angles are compared only for the axis orders, where the ranges above make the triple
            // unique; for code 12 the rebuilt matrix is the criterion.
            if (lCode < 12) {
                EXPECT_NEAR(lAngles.x, v.x, 1e-7) << "code " << lCode;
                EXPECT_NEAR(lAngles.y, v.y, 1e-7) << "code " << lCode;
                EXPECT_NEAR(lAngles.z, v.z, 1e-7) << "code " << lCode;
            }
            // Stops at the first bad sample, as the loops would otherwise run 2600 of them and
            // flood the log.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(KRQRotationOrder, SingularMiddleAnglesStillRoundTrip) {
    for (int lCode = 1; lCode < 12; ++lCode) {
        // At these middle angles the first and last axes line up, so only their combined turn is
        // defined. For code 1 with middle angle 0, X by 35 and X by -20 are just X by 15. The
        // original triple cannot be recovered, so the test compares matrices.
        double lMiddles[2] = {(lCode & 1) ? 0.0 : 90.0, (lCode & 1) ? 180.0 : -90.0};
        for (double lMiddle : lMiddles) {
            KgeRVector v;
            double lAngles[3] = {35.0, lMiddle, -20.0};
            for (int k = 0; k < 3; ++k) {
                v[kOrders[lCode].slot[k]] = lAngles[k];
            }
            KRQRotationOrder lOrder(lCode);
            KgeRMatrix m = IdentityRqrotationorder();
            lOrder.V2M(m, v);
            KgeRVector lOut = {0, 0, 0};
            lOrder.M2V(lOut, m);
            KgeRMatrix lBack = IdentityRqrotationorder();
            lOrder.V2M(lBack, lOut);
            ExpectNear3x3(lBack, m, 1e-7, lCode);
            // The whole free rotation lands in the first slot.
            EXPECT_EQ(lOut[kOrders[lCode].slot[2]], 0.0) << "code " << lCode;
        }
    }
}

TEST(KRQRotationOrder, SphericForm) {
    KRQRotationOrder lOrder(KRQRotationOrder::kSphericXYZ);
    KgeRVector v = {9, 9, 9};
    // The 9s must be overwritten: no rotation reads back as three zero angles.
    lOrder.M2V(v, IdentityRqrotationorder());
    EXPECT_NEAR(v.x, 0.0, 1e-12);
    EXPECT_NEAR(v.y, 0.0, 1e-12);
    EXPECT_NEAR(v.z, 0.0, 1e-12);

    KgeRMatrix lHalfTurn = IdentityRqrotationorder();
    KmXYZtoR(lHalfTurn, 0, 0, 180);
    // A half turn about Z is reported as the fixed triple 180, 180, 180, and the comparison is
    // exact.
    lOrder.M2V(v, lHalfTurn);
    EXPECT_EQ(v.x, 180.0);
    EXPECT_EQ(v.y, 180.0);
    EXPECT_EQ(v.z, 180.0);

    // Pure twist, pure swings.
    struct Case {
        KgeRVector in;
        double x, y, z;  // XYZ Euler angles of the same rotation
    } const kCases[] = {
        {{40, 0, 0}, 40, 0, 0},
        {{0, 30, 0}, 0, 30, 0},
        {{0, 0, -50}, 0, 0, -50},
    };
    for (auto const& c : kCases) {
        KgeRMatrix m = IdentityRqrotationorder(), e = IdentityRqrotationorder();
        lOrder.V2M(m, c.in);
        // With a single non-zero angle the order of axes does not matter, so the spheric form and
        // XYZ Euler angles must yield the same matrix.
        KmXYZtoR(e, c.x, c.y, c.z);
        ExpectNear3x3(m, e, 1e-14, 12);
    }
}

TEST(KRQRotationOrder, CodesOutsideTheDomainAreRefused) {
    for (int lCode : {-1, 13, 255, 2147483647}) {
        // The constructor keeps a bad code as given, and the conversions then return false without
        // touching their outputs. SetOrder differs: it rejects the code and keeps the previous
        // one.
        KRQRotationOrder lOrder(lCode);
        EXPECT_EQ(lOrder.GetOrder(), lCode);
        KgeRMatrix m;
        std::memset(m.m, 0, sizeof(m.m));
        KgeRVector v = {1, 2, 3};
        EXPECT_FALSE(lOrder.V2M(m, v));
        EXPECT_FALSE(lOrder.M2V(v, m));
        EXPECT_EQ(m[0][0], 0.0);
        EXPECT_EQ(v.x, 1.0);
        EXPECT_EQ(v.z, 3.0);
        EXPECT_TRUE(lOrder.SetOrder(12));
        EXPECT_FALSE(lOrder.SetOrder(lCode));
        EXPECT_EQ(lOrder.GetOrder(), 12);
    }
}
