// The shared table of filter-set parameters: rows checked against the
// stored words and columns, and the look-up by name.
#include "character/kfiltersetinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace vynsdk_400;

namespace {

// Checks the table that describes the filter-set parameters, both the shared instance and small
// tables a test makes for itself. Selected rows are compared column by column, and the whole
// shared table is walked to check names, parents and inverted factors. Look-up by name is tested
// as the reverse of access by index: it returns the lowest index with exactly that name, or -1.
// Descriptions can be rewritten through Init, and later look-ups must see the new names.
TEST(FilterSetInfo, TableRows) {
    KFilterSetInfo* lInfo = GetFilterSetInfo();
    ASSERT_NE(nullptr, lInfo);
    // A second call must return the same object, not another copy of the table.
    EXPECT_EQ(lInfo, GetFilterSetInfo());
    ASSERT_EQ(177, lInfo->GetCount());
    struct Row {
        int mIndex;
        char const* mName;
        int mParent, mModeType, mUnit;
        double mMin, mMax;
        int mDefaultMode;
        double mDefaultValue;
        bool mFlag, mInverted;
    };
    Row const lRows[] = {
        {0, "PullIterationCount", -1, 0, 1, 0, 30, 0, 10, false, false},
        {1, "Posture", -1, 0, 5, 0, 2, 0, 0, true, false},
        {3, "ScaleCompensation", -1, 2, 1, 1, 1000, 1, 100, false, false},
        {6, "AnkleProximityCompensation", -1, 2, 3, -1000, 1000, 1, 0, false, false},
        {31, "ReachActorLeftAnkleRotationRotation", -1, 0, 1, 0, 100, 0, 100, false, false},
        {32, "ReachActorRightAnkleRotation", -1, 0, 1, 0, 100, 0, 100, false, false},
        {43, "ChestTOffsetZ", -1, 0, 3, -1000, 1000, 1, 0, false, false},
        {47, "FootMiddleToAnkle", 44, 0, 3, 0, 10000, 1, 13, true, false},
        {51, "ContactSize", 44, 0, 1, 10, 1000, 1, 100, true, false},
        {62, "HandContactSize", 55, 0, 1, 10, 1000, 1, 100, true, false},
        {67, "LeftUpLegRoll", -1, 1, 1, 0, 100, 0, 60, false, false},
        {76, "Orientation", 75, 2, 2, 0, 0.25, 1, 0, false, false},
        {78, "DisplacementMemory", 77, 3, 2, 0, 0.25, 0, 0, false, false},
        {83, "AnkleStabilizationTime", 82, 3, 2, 0, 1, 0, 0, false, true},
        {88, "AnkleStabilizationRecoveryTime", 82, 2, 2, 0, 1, 1, 0, false, false},
        {105, "CtrlEnforceGravity", -1, 0, 1, 0, 100, 0, 60, false, false},
        {122, "CtrlResistCompressionFactorRightElbow", -1, 0, 1, 0, 100, 0, 50, false, false},
        {126, "GameMode", -1, 1, 0, 0, 100, 0, 0, false, false},
        {140, "RightShoulderDownAngle", -1, 0, 4, 0, 180, 0, 150, true, false},
        {164, "RightFootExtraFingerTip", -1, 0, 3, 0, 1000, 0, 0.5, true, false},
        {165, "FingerSolving", -1, 1, 0, 0, 0, 1, 0, false, false},
        {168, "HandFingerContactMode", -1, 0, 5, 0, 3, 0, 1, false, false},
        {174, "ContactBehaviour", -1, 0, 5, 0, 3, 0, 0, true, false},
        {176, "SyncMode", -1, 1, 0, 0, 0, 1, 0, false, false},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mName);
        // The cast selects the const accessor; calling through lInfo directly would use the
        // mutable one.
        KFilterParamInfo const* lParam = static_cast<KFilterSetInfo const*>(lInfo)->GetParamInfo(lRow.mIndex);
        // Ends the test on a null row, since the checks below read through the pointer.
        ASSERT_NE(nullptr, lParam);
        EXPECT_STREQ(lRow.mName, lParam->GetName());
        EXPECT_EQ(lRow.mParent, lParam->GetParent());
        EXPECT_EQ(lRow.mModeType, lParam->GetModeType());
        EXPECT_EQ(lRow.mUnit, lParam->GetUnit());
        EXPECT_EQ(0, lParam->GetValueType());
        EXPECT_DOUBLE_EQ(lRow.mMin, lParam->GetMin());
        EXPECT_DOUBLE_EQ(lRow.mMax, lParam->GetMax());
        EXPECT_EQ(lRow.mDefaultMode, lParam->GetDefaultMode());
        EXPECT_DOUBLE_EQ(lRow.mDefaultValue, lParam->GetDefaultValue());
        EXPECT_EQ(lRow.mFlag, lParam->GetFlag());
        EXPECT_EQ(lRow.mInverted, lParam->GetInvertedFactor());
        // Closes the circle: the name found at this index must lead back to it.
        EXPECT_EQ(lRow.mIndex, lInfo->ParamIndexByName(lRow.mName));
    }
}

TEST(FilterSetInfo, NamesAreUniqueAndOnlyOneFactorIsInverted) {
    KFilterSetInfo const* lInfo = GetFilterSetInfo();
    std::set<std::string> lNames;
    int lInverted = 0;
    size_t lLongest = 0;
    for (int i = 0; i < lInfo->GetCount(); ++i) {
        KFilterParamInfo const* lParam = lInfo->GetParamInfo(i);
        ASSERT_NE(nullptr, lParam);
        // insert reports false in second when the name is already in the set, so a duplicate fails
        // here and is printed.
        EXPECT_TRUE(lNames.insert(lParam->GetName()).second) << lParam->GetName();
        // Holds for all rows only because the names are unique; with a duplicate the look-up would
        // return the earlier index.
        EXPECT_EQ(i, lInfo->ParamIndexByName(lParam->GetName()));
        lLongest = std::max(lLongest, std::strlen(lParam->GetName()));
        if (lParam->GetInvertedFactor()) ++lInverted;
        // A parent always comes before the parameters that follow it.
        EXPECT_LT(lParam->GetParent(), i);
    }
    // The one inverted row is AnkleStabilizationTime at index 83, as the row test above shows.
    EXPECT_EQ(1, lInverted);
    // CtrlResistCompressionFactorRightElbow has this length: 4 + 6 + 11 + 6 + 5 + 5 = 37.
    EXPECT_EQ(37u, lLongest);
}

TEST(FilterSetInfo, LookUpByNameIsExact) {
    KFilterSetInfo const* lInfo = GetFilterSetInfo();
    EXPECT_EQ(31, lInfo->ParamIndexByName("ReachActorLeftAnkleRotationRotation"));
    // The doubled Rotation in row 31 belongs to its name. The shorter form is only a prefix of it
    // and must not match.
    EXPECT_EQ(-1, lInfo->ParamIndexByName("ReachActorLeftAnkleRotation"));
    EXPECT_EQ(-1, lInfo->ParamIndexByName("reachactorleftankle"));
    // A trailing space counts as part of the name, so it is not trimmed away to find SyncMode.
    EXPECT_EQ(-1, lInfo->ParamIndexByName("SyncMode "));
    // No row of the shared table has an empty name, so this finds nothing, unlike the table of
    // fresh descriptions in the next test.
    EXPECT_EQ(-1, lInfo->ParamIndexByName(""));
    EXPECT_EQ(-1, lInfo->ParamIndexByName(nullptr));
    EXPECT_EQ(nullptr, lInfo->GetParamInfo(-1));
    EXPECT_EQ(nullptr, lInfo->GetParamInfo(177));
}

TEST(FilterSetInfo, OwnTableFindsTheFirstOfEqualNamesAfterRenames) {
    // A table of its own, so the renames below do not reach the shared one that other tests read.
    KFilterSetInfo lInfo(3);
    // Empty descriptions: the empty name is the first one.
    EXPECT_EQ(0, lInfo.ParamIndexByName(""));
    lInfo.GetParamInfo(0)->Init(-1, "B");
    lInfo.GetParamInfo(1)->Init(-1, "A");
    lInfo.GetParamInfo(2)->Init(-1, "A");
    // Indexes 1 and 2 both carry this name now, and the lower one wins.
    EXPECT_EQ(1, lInfo.ParamIndexByName("A"));
    EXPECT_EQ(0, lInfo.ParamIndexByName("B"));
    // Renaming through the mutable accessor is seen by the next look-up.
    lInfo.GetParamInfo(0)->Init(-1, "A");
    // The answer moves from 1 to 0 because of the rename alone. Any index kept for the names has
    // to notice changes made through a pointer that GetParamInfo handed out.
    EXPECT_EQ(0, lInfo.ParamIndexByName("A"));
    EXPECT_EQ(-1, lInfo.ParamIndexByName("B"));

    // A name longer than the buffer is cut, never written past it.
    std::string const lLong(400, 'x');
    lInfo.GetParamInfo(1)->Init(-1, lLong.c_str());
    // 255 characters remain of the 400, followed by the terminating zero that strlen needs.
    EXPECT_EQ(255u, std::strlen(lInfo.GetParamInfo(1)->GetName()));
    // A null name is stored as an empty one, so GetName still returns a string that can be read.
    lInfo.GetParamInfo(2)->Init(4, nullptr);
    EXPECT_STREQ("", lInfo.GetParamInfo(2)->GetName());
    // A negative count gives an empty table, and a look-up in it reports -1 as for any unknown
    // name.
    KFilterSetInfo lEmpty(-5);
    EXPECT_EQ(0, lEmpty.GetCount());
    EXPECT_EQ(-1, lEmpty.ParamIndexByName("A"));
}

}  // namespace
