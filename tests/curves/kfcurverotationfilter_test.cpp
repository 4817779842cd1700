/*
 * Checks that KFCURVE_ApplyRotationFilter runs the filter chosen by a global setting, and runs it
 * on rotation nodes alone. The tests turn Z from 350 to 10 degrees, a short step written as a long
 * one, then look at the key values and count to tell which filter ran.
 */
#include "curves/kfcurverotationfilter.h"

#include <gtest/gtest.h>

#include "curves/kfcurveglobal.h"
#include "tests/curves/rotationnodesupport.h"

using namespace rotationtest;

namespace {

// Keeps the global filter choice found at construction and puts it back at scope exit, even after
// a failed assertion, so it must be declared before the first change.
struct FilterChoice {
    int mSaved = KFCURVE_GetRotationFilterToApply();
    ~FilterChoice() { KFCURVE_SetRotationFilterToApply(mSaved); }
};

}  // namespace

TEST(KFCURVE_ApplyRotationFilter, RunsTheChosenFilter) {
    FilterChoice lRestore;
    // 0 none, 3 unknown (none), 2 unroll, 1 gimbal killer.
    for (int lCode : {0, 3, 2, 1}) {
        KFCURVE_SetRotationFilterToApply(lCode);
        KFCurveNode* r = Rotation();
        Triples(r, {{0, 0, 0, 350}, {1, 0, 0, 10}});
        KFCURVE_ApplyRotationFilter(r, KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite));
        std::vector<double> z = Values(Axis(r, 2));
        if (lCode == 0 || lCode == 3) {
            EXPECT_EQ(350.0, z.front()) << lCode;
            EXPECT_EQ(2u, z.size());
        } else if (lCode == 2) {
            EXPECT_NEAR(-10.0, z.front(), 1e-4);
            EXPECT_EQ(2u, z.size());
        } else {
            // The killer starts from the first key as it is and steps to 370.
            EXPECT_EQ(350.0, z.front());
            EXPECT_NEAR(370.0, z.back(), 1e-3);
            EXPECT_GT(z.size(), 2u);
        }
        r->Destroy();
    }
    // A null node is accepted; the choice is still 1 here, the last code of the loop.
    KFCURVE_ApplyRotationFilter(nullptr, KTime(0), KTime(1));
}

TEST(KFCURVE_ApplyRotationFilter, LeavesOtherNodesAlone) {
    FilterChoice lRestore;
    for (int lCode : {1, 2}) {
        KFCURVE_SetRotationFilterToApply(lCode);
        KFCurveNode* lTransform = KFCurveNodeCreate("Transform");
        KFCurveNode* t = Group("T", KFCL_ADD);
        KFCurveNode* r = Rotation();
        KFCurveNode* s = Group("S", KFCL_MULT);
        lTransform->Add(t);
        lTransform->Add(r);
        lTransform->Add(s);
        Triples(r, {{0, 0, 0, 350}, {1, 0, 0, 10}});
        // The call gets the parent, not the rotation node, and must not search its children for
        // one.
        KFCURVE_ApplyRotationFilter(lTransform, KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite));
        EXPECT_EQ(350.0f, Axis(r, 2).KeyGetPtr(0)->GetValue());
        EXPECT_EQ(2, Axis(r, 2).KeyGetCount());
        lTransform->Destroy();
    }
}
