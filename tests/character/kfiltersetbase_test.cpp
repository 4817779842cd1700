// Automatic values, factors and active parameters of a filter set.
#include "character/kfiltersetbase.h"

#include <gtest/gtest.h>

#include "character/kfiltersetinfo.h"

using namespace vynsdk_400;

namespace {

// Checks how a filter set works out the parameters that are not set by hand. A parameter in an
// automatic mode takes its factor from its parent, possibly through several levels, and
// AutomaticParamSetup turns such factors into stored values. The tests set modes and values by
// index into the shared parameter table, then read factors, values and active states back. Which
// mode number means automatic depends on the parameter, so the same number can have different
// effects on two of them.
enum {
    kScaleCompensation = 3,
    kDamping = 75,
    kOrientation = 76,
    kDisplacement = 77,
    kDisplacementMemory = 78,
    kHipsDisplacementDamping = 79,
    kStabilization = 82,
    kAnkleStabilizationTime = 83,
    kAnkleStabilizationPerimeter = 84,
    kFloorContact = 44,
    kFootBottomToAnkle = 45,
};

TEST(FilterSetBase, StartsAtTheTableDefaults) {
    KFilterSetBase lSet;
    KFilterSetInfo const* lInfo = GetFilterSetInfo();
    // The counts must agree first, since the loop uses the set's count to index the table.
    ASSERT_EQ(lInfo->GetCount(), lSet.GetCount());
    for (int i = 0; i < lSet.GetCount(); ++i) {
        EXPECT_EQ(lInfo->GetParamInfo(i)->GetDefaultMode(), lSet.GetMode(i)) << i;
        EXPECT_EQ(lInfo->GetParamInfo(i)->GetDefaultValue(), lSet.GetValue(i)) << i;
    }
}

TEST(FilterSetBase, AutomaticFactorsFollowTheParent) {
    KFilterSetBase lSet;
    lSet.SetValue(kDamping, 40.0);
    lSet.SetMode(kOrientation, 1);
    EXPECT_TRUE(lSet.IsParamAuto(kOrientation));
    // The parent, damping, is at 40 percent, which gives 40 / 100 = 0.4.
    EXPECT_DOUBLE_EQ(0.4, lSet.GetParamFact(kOrientation));
    // Not automatic, percentage: its own value.
    EXPECT_DOUBLE_EQ(0.4, lSet.GetParamFact(kDamping));
    // Not automatic, not a percentage.
    lSet.SetMode(kOrientation, 2);
    EXPECT_DOUBLE_EQ(-1.0, lSet.GetParamFact(kOrientation));

    // Two automatic steps: memory follows displacement, which follows damping.
    lSet.SetMode(kDisplacement, 1);
    // For this parameter mode 0 is the automatic one, while displacement and orientation use mode
    // 1 for it.
    lSet.SetMode(kDisplacementMemory, 0);
    EXPECT_DOUBLE_EQ(0.4, lSet.GetParamFact(kDisplacementMemory));

    // The inverted factor: 1 - 0.3.
    lSet.SetValue(kStabilization, 30.0);
    EXPECT_DOUBLE_EQ(0.7, lSet.GetParamFact(kAnkleStabilizationTime));
    // Same parent as the line before, but without the inversion.
    EXPECT_DOUBLE_EQ(0.3, lSet.GetParamFact(kAnkleStabilizationPerimeter));

    // Automatic without parent: none.
    EXPECT_TRUE(lSet.IsParamAuto(kScaleCompensation));
    EXPECT_DOUBLE_EQ(-1.0, lSet.GetParamFact(kScaleCompensation));

    // Outside the table.
    EXPECT_FALSE(lSet.IsParamAuto(-1));
    EXPECT_DOUBLE_EQ(-1.0, lSet.GetParamFact(-1));
    // The table has 177 rows, so 176 is the last valid index.
    EXPECT_DOUBLE_EQ(-1.0, lSet.GetParamFact(177));
}

TEST(FilterSetBase, AutomaticSetupWritesOnlyAutomaticValues) {
    KFilterSetBase lSet;
    lSet.SetValue(kDamping, 40.0);
    lSet.SetMode(kOrientation, 1);
    lSet.SetValue(kStabilization, 30.0);
    lSet.SetMode(kAnkleStabilizationTime, 0);
    // This value is meant to be lost: the parameter is still in its automatic default mode, so the
    // setup overwrites the 5.
    lSet.SetValue(kScaleCompensation, 5.0);
    lSet.SetMode(kDisplacement, 2);
    lSet.SetValue(kDisplacement, 12.0);
    lSet.AutomaticParamSetup();
    // The factor is scaled to the parameter's own range: 0.4 of the range 0 to 0.25 is 0.1. The
    // ankle time below has the range 0 to 1, so its inverted factor of 0.7 is stored as it is.
    EXPECT_DOUBLE_EQ(0.1, lSet.GetValue(kOrientation));
    EXPECT_DOUBLE_EQ(0.7, lSet.GetValue(kAnkleStabilizationTime));
    EXPECT_DOUBLE_EQ(0.3 * 15.0, lSet.GetValue(kAnkleStabilizationPerimeter));
    // No parent: back to its default.
    EXPECT_DOUBLE_EQ(100.0, lSet.GetValue(kScaleCompensation));
    // A user value stays.
    EXPECT_DOUBLE_EQ(12.0, lSet.GetValue(kDisplacement));

    // Once the mode is no longer automatic, a second setup has to leave the value alone, although
    // the same call wrote it before.
    lSet.SetMode(kOrientation, 2);
    lSet.SetValue(kOrientation, 0.2);
    lSet.AutomaticParamSetup();
    EXPECT_DOUBLE_EQ(0.2, lSet.GetValue(kOrientation));
}

TEST(FilterSetBase, ActiveParametersFollowTheirParents) {
    KFilterSetBase lSet;
    // -1 is what a parameter without a parent has as its parent index. Counting it as active lets
    // such a parameter depend on its own mode alone.
    EXPECT_TRUE(lSet.IsParamActive(-1));
    EXPECT_FALSE(lSet.IsParamActive(-2));
    EXPECT_FALSE(lSet.IsParamActive(177));
    // Mode type 0.
    EXPECT_TRUE(lSet.IsParamActive(kDamping));

    lSet.SetMode(kDisplacement, 0);
    EXPECT_FALSE(lSet.IsParamActive(kDisplacement));
    // The hips parameter's own mode is never changed in this test, so its state here and below
    // follows displacement: inactive in mode 0, active in modes 1 and 2.
    EXPECT_FALSE(lSet.IsParamActive(kHipsDisplacementDamping));
    lSet.SetMode(kDisplacement, 2);
    EXPECT_TRUE(lSet.IsParamActive(kHipsDisplacementDamping));
    lSet.SetMode(kDisplacement, 1);
    EXPECT_TRUE(lSet.IsParamActive(kHipsDisplacementDamping));

    // A flag (mode type 1) switches its children off while off.
    EXPECT_EQ(0, lSet.GetMode(kFloorContact));
    EXPECT_FALSE(lSet.IsParamActive(kFloorContact));
    EXPECT_TRUE(lSet.IsParamActive(kFootBottomToAnkle));  // mode type 0 is always active
    lSet.SetMode(kFloorContact, 1);
    EXPECT_TRUE(lSet.IsParamActive(kFloorContact));
}

TEST(FilterSetBase, CopyTakesEveryModeAndValue) {
    KFilterSetBase lSource;
    lSource.SetMode(kOrientation, 2);
    lSource.SetValue(0, 500.0);
    // Index 176 is the last row and 0 the first, so the copy is checked at both ends of the table.
    lSource.SetValue(176, -3.0);
    KFilterSetBase lTarget;
    lTarget.Copy(&lSource);
    EXPECT_EQ(2, lTarget.GetMode(kOrientation));
    EXPECT_DOUBLE_EQ(500.0, lTarget.GetValue(0));
    EXPECT_DOUBLE_EQ(-3.0, lTarget.GetValue(176));
    // Neither a null source nor the set itself may change what was copied before.
    lTarget.Copy(nullptr);
    lTarget.Copy(&lTarget);
    EXPECT_DOUBLE_EQ(500.0, lTarget.GetValue(0));
    // Outside the table nothing is stored or read.
    lTarget.SetValue(177, 1.0);
    lTarget.SetMode(-1, 1);
    // Reads outside the table give 0 for the mode and the value, so the two writes above have no
    // visible effect.
    EXPECT_EQ(0, lTarget.GetMode(-1));
    EXPECT_DOUBLE_EQ(0.0, lTarget.GetValue(177));
}

}  // namespace
