// Rotation orders of degree-of-freedom lists: the order of the last two
// rotations, the correction frame of an order, angles put back by axis.
#include <gtest/gtest.h>

#include <vector>

#include "formats/motion/common/kvyneulerorder.h"

using namespace vynsdk_400;

namespace {

// Translations take codes 0 to 2 in the order x, y, z, but the rotation codes run the other way: z
// is 3, y is 4 and x is 5.
enum { txEulerorder = 0, tyEulerorder = 1, tzEulerorder = 2, rzEulerorder = 3, ryEulerorder = 4, rxEulerorder = 5 };

TEST(EulerOrder, FromTheLastTwoRotationsOfTheList) {
    struct Case {
        std::vector<int> mDof;
        int mOrder;
    };
    // With three different axes the last two settle the first, so they are enough to name the
    // order. Ending in ry, rz gives 0 and ending in rx, ry gives 8. Translations in between are
    // skipped, so rx, tx, ry, ty also gives 8. A single rotation decides by itself, and a list
    // without rotations gives 0.
    Case const lCases[] = {
        {{txEulerorder, tyEulerorder, tzEulerorder, rxEulerorder, ryEulerorder, rzEulerorder}, 0}, {{rzEulerorder, ryEulerorder, rxEulerorder}, 10}, {{ryEulerorder}, 8},        {{}, 0},
        {{rxEulerorder, rzEulerorder, ryEulerorder}, 2},             {{ryEulerorder, rzEulerorder, rxEulerorder}, 4},  {{ryEulerorder, rxEulerorder, rzEulerorder}, 6}, {{rzEulerorder, rxEulerorder, ryEulerorder}, 8},
        {{rxEulerorder}, 10},                    {{rzEulerorder}, 0},          {{txEulerorder, tyEulerorder}, 0},     {{rxEulerorder, txEulerorder, ryEulerorder, tyEulerorder}, 8},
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
    // Order 4 turns about y, z, x: its rows are y, z and their cross product, x. Order 6 starts
    // with y, x, whose cross product is -z, hence the -1. The sign keeps the frame right-handed.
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
    // The input holds the angles in the order they are applied, the output holds them by axis. For
    // order 4 (y, z, x) the 1 goes to y, the 2 to z and the 3 to x, giving {3, 1, 2}. Numbers that
    // name no order, such as 1 and -4, leave the vector unchanged.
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
    // These are all six orders of three different axes.
    std::vector<std::vector<int>> const lLists = {{rxEulerorder, ryEulerorder, rzEulerorder}, {rzEulerorder, ryEulerorder, rxEulerorder}, {ryEulerorder, rzEulerorder, rxEulerorder},
                                                  {rxEulerorder, rzEulerorder, ryEulerorder}, {ryEulerorder, rxEulerorder, rzEulerorder}, {rzEulerorder, rxEulerorder, ryEulerorder}};
    KgeRMatrix lTarget;
    // Three unequal, non-zero angles make a mixed-up axis or order visible in the result.
    KmXYZtoR(lTarget, 17, -33, 51);
    for (auto const& lList : lLists) {
        SCOPED_TRACE(::testing::PrintToString(lList));
        int const lOrder = EulerOrderFromOrderBuf(lList.data(), 3);
        double a[3];
        // The angles come out in order of application, so OrderVector has to move them to their
        // axes before v.x, v.y and v.z can be used below.
        KmRtoVord(a, lTarget, lOrder);
        KgeRVector v = {a[0], a[1], a[2]};
        OrderVector(v, lOrder);
        KgeRMatrix lQ;
        // Three zero angles give the identity, the starting point of the product.
        KmXYZtoR(lQ, 0, 0, 0);
        for (int lCode : lList) {
            KgeRMatrix lStep, lNext;
            // Each step turns about one axis only, with the other two angles held at 0.
            KmXYZtoR(lStep, lCode == rxEulerorder ? v.x : 0, lCode == ryEulerorder ? v.y : 0, lCode == rzEulerorder ? v.z : 0);
            KmRR(lNext, lStep, lQ);  // Q·step: the first listed applied first
            lQ = lNext;
        }
        // The matrices are compared, not the angles, because different angle triples can describe
        // the same rotation.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(lTarget[r][c], lQ[r][c], 1e-12);
    }
}

}  // namespace
