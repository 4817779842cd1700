// Rotation orders of degree-of-freedom lists: the order of the last two
// rotations, the correction frame of an order, angles put back by axis.
#include <gtest/gtest.h>

#include <vector>

#include "formats/motion/kvyneulerorder.h"

using namespace vynsdk_400;

namespace {

// Codes for the entries of a degree-of-freedom list, as passed to EulerOrderFromOrderBuf;
// rotations count down from z to x. The tests check list to order, order to correction matrix and
// order to angle placement separately, then chain the order and the placement in a full round
// trip.
enum { tx = 0, ty = 1, tz = 2, rz = 3, ry = 4, rx = 5 };

TEST(EulerOrder, FromTheLastTwoRotationsOfTheList) {
    struct Case {
        std::vector<int> mDof;
        int mOrder;
    };
    // Translations are skipped, so rx, tx, ry, ty counts as rx, ry and gives 8. A single rotation
    // gets the order of a full list ending in it: ry alone gives 8, like rz, rx, ry. With no
    // rotation the result is 0.
    Case const lCases[] = {
        {{tx, ty, tz, rx, ry, rz}, 0}, {{rz, ry, rx}, 10}, {{ry}, 8},        {{}, 0},
        {{rx, rz, ry}, 2},             {{ry, rz, rx}, 4},  {{ry, rx, rz}, 6}, {{rz, rx, ry}, 8},
        {{rx}, 10},                    {{rz}, 0},          {{tx, ty}, 0},     {{rx, tx, ry, ty}, 8},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(::testing::PrintToString(lCase.mDof));
        EXPECT_EQ(lCase.mOrder, EulerOrderFromOrderBuf(lCase.mDof.data(), static_cast<int>(lCase.mDof.size())));
    }
    EXPECT_EQ(0, EulerOrderFromOrderBuf(nullptr, 0));
}

TEST(EulerOrder, CorrectionMatrixRowsAreTheFirstTwoAxesAndTheirCross) {
    struct Case {
        int mOrder;
        double mRows[3][3];
    };
    // Order 4 belongs to the list ry, rz, rx: rows y and z, then y × z = x. For order 6 the cross
    // y × x is -z, hence the -1.
    Case const lCases[] = {
        {0, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {4, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {6, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {10, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},
        {12, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},  // no such order: the identity
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mOrder);
        KgeRMatrix lK;
        EulerOrderCorrectionMatrix(lK, lCase.mOrder);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(lCase.mRows[r][c], lK[r][c]) << r << c;
    }
}

TEST(EulerOrder, OrderVectorPutsEachAngleAtItsAxis) {
    struct Case {
        int mOrder;
        KgeRVector mOut;
    };
    // With order 4 the angles 1, 2, 3 belong to y, z, x, so x, y, z becomes 3, 1, 2. The unknown
    // orders 1 and -4 leave the vector as it was.
    Case const lCases[] = {{0, {1, 2, 3}}, {2, {1, 3, 2}}, {4, {3, 1, 2}}, {6, {2, 1, 3}},
                           {8, {2, 3, 1}}, {10, {3, 2, 1}}, {1, {1, 2, 3}}, {-4, {1, 2, 3}}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mOrder);
        KgeRVector v = {1, 2, 3};
        OrderVector(v, lCase.mOrder);
        EXPECT_EQ(lCase.mOut.x, v.x);
        EXPECT_EQ(lCase.mOut.y, v.y);
        EXPECT_EQ(lCase.mOut.z, v.z);
    }
}

// The order found and the angles put back describe the rotation: angles of
// any rotation in the list's order, composed back in list order, give it.
TEST(EulerOrder, AnglesInTheListsOrderComposeBackInListOrder) {
    std::vector<std::vector<int>> const lLists = {{rx, ry, rz}, {rz, ry, rx}, {ry, rz, rx},
                                                  {rx, rz, ry}, {ry, rx, rz}, {rz, rx, ry}};
    KgeRMatrix lTarget;
    // Three different, nonzero angles, so an angle put at the wrong axis changes the result.
    KmXYZtoR(lTarget, 17, -33, 51);
    for (auto const& lList : lLists) {
        SCOPED_TRACE(::testing::PrintToString(lList));
        int const lOrder = EulerOrderFromOrderBuf(lList.data(), 3);
        double a[3];
        KmRtoVord(a, lTarget, lOrder);
        KgeRVector v = {a[0], a[1], a[2]};
        // KmRtoVord returns the angles in list order; this moves them to their axes, so the loop
        // can pick each by its code.
        OrderVector(v, lOrder);
        KgeRMatrix lQ;
        // Zero angles give the identity, the starting point for the product.
        KmXYZtoR(lQ, 0, 0, 0);
        for (int lCode : lList) {
            KgeRMatrix lStep, lNext;
            KmXYZtoR(lStep, lCode == rx ? v.x : 0, lCode == ry ? v.y : 0, lCode == rz ? v.z : 0);
            KmRR(lNext, lStep, lQ);  // Q·step: the first listed applied first
            lQ = lNext;
        }
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(lTarget[r][c], lQ[r][c], 1e-12);
    }
}

}  // namespace
