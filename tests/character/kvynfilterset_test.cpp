// The character-facing filter set: defaults, look-ups, mode ranges by mode
// type, stored values, the range stand-ins and Reset.
#include "character/kvynfilterset.h"

#include <gtest/gtest.h>

using namespace vynsdk_400;

namespace {

// Single parameters are checked first, then runs of neighbours that share one default, and last
// the whole table. That last pass ties a new set to the GetParameterDefault getters, so the two
// cannot drift apart unnoticed.
TEST(FilterSet, NewSetHoldsTheDefaults) {
    KVynFilterSet lSet;
    ASSERT_EQ(177, lSet.GetParameterCount());
    int const lScale = lSet.GetParameterIndex("ScaleCompensation");
    EXPECT_EQ(1, lSet.GetParameterMode(lScale));
    EXPECT_DOUBLE_EQ(100.0, lSet.GetParameterValue(lScale));
    EXPECT_DOUBLE_EQ(10.0, lSet.GetParameterValue(lSet.GetParameterIndex("PullIterationCount")));
    int const lRoll = lSet.GetParameterIndex("LeftUpLegRoll");
    EXPECT_EQ(0, lSet.GetParameterMode(lRoll));
    EXPECT_DOUBLE_EQ(60.0, lSet.GetParameterValue(lRoll));
    EXPECT_DOUBLE_EQ(1.0, lSet.GetParameterValue(lSet.GetParameterIndex("HandFingerContactMode")));
    EXPECT_EQ(1, lSet.GetParameterMode(lSet.GetParameterIndex("FingerSolving")));
    EXPECT_EQ(1, lSet.GetParameterMode(lSet.GetParameterIndex("SyncMode")));
    for (int i = 141; i <= 164; ++i) EXPECT_DOUBLE_EQ(0.5, lSet.GetParameterValue(i)) << lSet.GetParameterName(i);
    for (int i = 133; i <= 140; ++i) EXPECT_DOUBLE_EQ(150.0, lSet.GetParameterValue(i)) << lSet.GetParameterName(i);
    for (int i = 0; i < lSet.GetParameterCount(); ++i) {
        EXPECT_EQ(lSet.GetParameterDefaultMode(i), lSet.GetParameterMode(i));
        EXPECT_EQ(lSet.GetParameterDefaultValue(i), lSet.GetParameterValue(i));
        EXPECT_EQ(0, lSet.GetParameterValueType(i));
    }
}

// Look-ups match whole names. Index 31 is spelled with a doubled "RotationRotation", and the same
// name with one "Rotation" less gives -1, so tidying up that spelling in the table would break
// this round trip. Null gives -1 as well.
TEST(FilterSet, NamesAndIndexes) {
    KVynFilterSet lSet;
    EXPECT_EQ(31, lSet.GetParameterIndex("ReachActorLeftAnkleRotationRotation"));
    EXPECT_STREQ("ReachActorLeftAnkleRotationRotation", lSet.GetParameterName(31));
    EXPECT_EQ(-1, lSet.GetParameterIndex("ReachActorLeftAnkleRotation"));
    EXPECT_EQ(-1, lSet.GetParameterIndex("reachactorleftankle"));
    EXPECT_EQ(-1, lSet.GetParameterIndex(nullptr));
    EXPECT_EQ(3, lSet.GetParameterModeType(83));
    EXPECT_EQ(2, lSet.GetParameterUnit(83));
}

TEST(FilterSet, ModesAreKeptOnlyWithinTheModeTypesRange) {
    struct Case {
        int mIndex;
        int mMode;
        int mExpected;
    };
    // 0: no mode (default 0); 2: on/off; 3: off/auto/user (default 1);
    // 78: auto/user; 38: no mode with default 1.
    Case const lCases[] = {
        {0, 1, 0},  {2, 2, 0},  {2, 1, 1},  {3, 2, 2},  {3, 0, 0},   {3, 3, 1},
        {3, -1, 1}, {78, 2, 0}, {78, 1, 1}, {38, 0, 1}, {176, 0, 0}, {176, 7, 1},
    };
    for (Case const& lCase : lCases) {
        // A new set for each case, so a refused mode shows the parameter's default and not what an
        // earlier case stored. For {3, 3, 1} mode 3 lies past user (2) and the default 1 stays;
        // for {38, 0, 1} even 0 is refused, because that parameter takes no mode.
        KVynFilterSet lSet;
        lSet.SetParameterMode(lCase.mIndex, lCase.mMode);
        EXPECT_EQ(lCase.mExpected, lSet.GetParameterMode(lCase.mIndex))
            << "index " << lCase.mIndex << " mode " << lCase.mMode;
    }
}

TEST(FilterSet, ValuesAreStoredAsGiven) {
    KVynFilterSet lSet;
    // 500 and -7 come back unclamped. The last argument does not pick a separate slot: a value
    // written with 0 is read back with 5, and one written with 3 is read without it.
    lSet.SetParameterValue(0, 500.0, 0);
    EXPECT_DOUBLE_EQ(500.0, lSet.GetParameterValue(0, 5));
    lSet.SetParameterValue(0, -7.0, 3);
    EXPECT_DOUBLE_EQ(-7.0, lSet.GetParameterValue(0));
    for (int i = 0; i < lSet.GetParameterCount(); ++i) {
        lSet.SetParameterMinValue(i, 5.0);
        lSet.SetParameterMaxValue(i, 6.0);
        EXPECT_DOUBLE_EQ(0.0, lSet.GetParameterMinValue(i));
        EXPECT_DOUBLE_EQ(0.0, lSet.GetParameterMaxValue(i));
        EXPECT_DOUBLE_EQ(0.0, lSet.GetParameterDefaultMinValue(i));
        EXPECT_DOUBLE_EQ(0.0, lSet.GetParameterDefaultMaxValue(i));
    }
}

TEST(FilterSet, IndexesOutsideTheTableAreRefused) {
    KVynFilterSet lSet;
    // Just below the table, just past its last index 176, and far outside. Only the null name
    // marks a bad index clearly, since a mode of 0 is also a real answer.
    for (int lIndex : {-1, 177, 1 << 30}) {
        SCOPED_TRACE(lIndex);
        EXPECT_EQ(nullptr, lSet.GetParameterName(lIndex));
        EXPECT_EQ(0, lSet.GetParameterModeType(lIndex));
        EXPECT_EQ(0, lSet.GetParameterUnit(lIndex));
        EXPECT_EQ(0, lSet.GetParameterDefaultMode(lIndex));
        EXPECT_DOUBLE_EQ(0.0, lSet.GetParameterDefaultValue(lIndex));
        lSet.SetParameterMode(lIndex, 1);
        lSet.SetParameterValue(lIndex, 3.0);
        EXPECT_EQ(0, lSet.GetParameterMode(lIndex));
        EXPECT_DOUBLE_EQ(0.0, lSet.GetParameterValue(lIndex));
    }
}

TEST(FilterSet, ResetRestoresEveryDefault) {
    KVynFilterSet lSet;
    for (int i = 0; i < lSet.GetParameterCount(); ++i) {
        lSet.SetParameterValue(i, 1234.5);
        // Picks a mode other than the default: 1 where that is 0, otherwise 0. Parameters whose
        // mode type refuses it keep the default.
        lSet.SetParameterMode(i, lSet.GetParameterDefaultMode(i) == 0 ? 1 : 0);
    }
    // Index 3 starts at mode 1 and accepts 0, so this shows that the loop did move a mode and
    // Reset has something to undo.
    EXPECT_EQ(0, lSet.GetParameterMode(3));
    lSet.Reset();
    for (int i = 0; i < lSet.GetParameterCount(); ++i) {
        EXPECT_EQ(lSet.GetParameterDefaultMode(i), lSet.GetParameterMode(i)) << i;
        EXPECT_EQ(lSet.GetParameterDefaultValue(i), lSet.GetParameterValue(i)) << i;
    }
}

}  // namespace
