// Colour: clamping by the value-taking operations, exact comparison, and
// validity of colours stored by value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "attributes/kvyncolor.h"
#include "kernel/containers/karraytemplate.h"

using vynsdk_400::KVynColor;

namespace {

// NaN compares unequal to everything, itself included, so the tests check for it with std::isnan
// and never with ==.
double const kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Color, DefaultIsOpaqueWhite) {
    KVynColor lColor;
    EXPECT_EQ(lColor, KVynColor(1.0, 1.0, 1.0, 1.0));
    EXPECT_TRUE(lColor.IsValid());
}

TEST(Color, ComponentsClampedByConstructorAndSet) {
    struct Case {
        double mIn;
        double mOut;
    } const kCases[] = {{-0.5, 0.0}, {0.0, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {2.0, 1.0}, {-1e300, 0.0}, {1e300, 1.0}};
    for (Case const& lCase : kCases) {
        // The value in each position in turn, so no component is skipped.
        for (int lSlot = 0; lSlot < 4; ++lSlot) {
            double lIn[4] = {0.5, 0.5, 0.5, 0.5};
            lIn[lSlot] = lCase.mIn;
            KVynColor lBuilt(lIn[0], lIn[1], lIn[2], lIn[3]);
            KVynColor lSet;
            EXPECT_EQ(&lSet.Set(lIn[0], lIn[1], lIn[2], lIn[3]), &lSet);
            // Indexing from mRed relies on the four components being consecutive doubles in
            // constructor order; a field placed between them would make the test read the wrong
            // value.
            double const lGot[2] = {(&lBuilt.mRed)[lSlot], (&lSet.mRed)[lSlot]};
            for (double lValue : lGot) EXPECT_EQ(lValue, lCase.mOut) << lCase.mIn << " at " << lSlot;
            EXPECT_TRUE(lBuilt.IsValid());
        }
    }
    KVynColor lColor(-0.5, 0.25, 2.0, 1.0);
    EXPECT_EQ(lColor, KVynColor(0.0, 0.25, 1.0, 1.0));
}

TEST(Color, NaNPassesButIsInvalidAndNeverEqual) {
    // NaN is neither below 0 nor above 1, so clamping keeps it and IsValid has to catch it.
    KVynColor lColor(kNaN, 0.5, 0.5, 0.5);
    EXPECT_TRUE(std::isnan(lColor.mRed));
    EXPECT_FALSE(lColor.IsValid());
    KVynColor const lSame = lColor;
    // The copy holds the same NaN, yet a NaN component makes a colour differ even from its own
    // copy.
    EXPECT_FALSE(lColor == lSame);
    EXPECT_TRUE(lColor != lSame);
    lColor.Set(0.5, 0.5, 0.5, kNaN);
    EXPECT_FALSE(lColor.IsValid());
}

TEST(Color, StoredByValueKeepsRangeAssignmentClamps) {
    // Array items are copied as bytes: an out-of-range value survives there.
    KArrayTemplate<KVynColor> lColors;
    KVynColor lItem(0.5, 0.5, 0.5, 0.5);
    // Writing the public field directly skips the clamping done by the constructor and Set, which
    // is how 1.5 gets in.
    lItem.mRed = 1.5;
    lColors.Add(lItem);
    KArrayTemplate<KVynColor> lCopy = lColors;
    EXPECT_EQ(lCopy[0].mRed, 1.5);
    EXPECT_FALSE(lCopy[0].IsValid());
    KVynColor lAssigned;
    // Assignment clamps 1.5 to 1.0, while the array item it reads from keeps its value.
    lAssigned = lCopy[0];
    EXPECT_EQ(lAssigned.mRed, 1.0);
    EXPECT_TRUE(lAssigned.IsValid());
    lItem.mBlue = -0.1;
    EXPECT_FALSE(lItem.IsValid());
}

TEST(Color, ComparisonIsExact) {
    EXPECT_TRUE(KVynColor(0.1, 0.2, 0.3, 0.4) == KVynColor(0.1, 0.2, 0.3, 0.4));
    EXPECT_FALSE(KVynColor(0.1, 0.2, 0.3, 0.4) != KVynColor(0.1, 0.2, 0.3, 0.4));
    // Near 0.4 doubles lie far closer together than 1e-12, so the sum is a different value and a
    // comparison with a tolerance would fail here.
    EXPECT_NE(KVynColor(0.1, 0.2, 0.3, 0.4), KVynColor(0.1, 0.2, 0.3, 0.4 + 1e-12));
    EXPECT_NE(KVynColor(0.1, 0.2, 0.3, 0.4), KVynColor(0.1 + 1e-12, 0.2, 0.3, 0.4));
}

}  // namespace
