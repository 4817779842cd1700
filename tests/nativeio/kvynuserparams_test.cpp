// The option table: defaults, typed access, unit messages and persistence.
#include <gtest/gtest.h>

#include <string>

#include "kernel/io/kconfigfile.h"
#include "nativeio/kvynuserparams.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Supplies the abstract parts of the option table. The unit and the scale are plain members, so a
// test can pretend to run under any system unit.
class Params : public KVynUserParams {
public:
    using KVynUserParams::Load;
    using KVynUserParams::Save;
    // Declaring this overload hides the base's other Load, the one taking a config file. The using
    // declarations above bring it, and the matching Save, back into reach.
    bool Load() override { return true; }
    bool Save() override { return true; }
    ESysUnits GetSystemUnitInfo() override { return mUnit; }
    double GetSystemScale(ESysUnits) override { return mSystemScale; }
    ESysUnits mUnit = kCentimeter;
    double mSystemScale = 1.0;
};

TEST(KVynUserParams, DefaultsAfterReset) {
    Params lParams;
    // Entries are addressed by position, 0 to 42, so the count and the order are what callers
    // depend on. Inserting an entry in the middle would shift every index used below.
    ASSERT_EQ(43, lParams.GetNbParameters());
    EXPECT_TRUE(lParams.GetBoolParam(2));
    EXPECT_FALSE(lParams.GetBoolParam(3));
    EXPECT_DOUBLE_EQ(30.0, lParams.GetDoubleParam(5));
    EXPECT_STREQ("kCreate", lParams.GetStringParam(24));
    EXPECT_STREQ("1.0000", lParams.GetStringParam(18));
    EXPECT_STREQ("kExportPivotToNull", lParams.Entry(15)->mName);
    EXPECT_STREQ("kImportUnrollPath", lParams.Entry(42)->mName);
    EXPECT_EQ(KVynUserParamEntry::kDouble, lParams.Entry(41)->mType);
    // False asks for the source unit text, the wording ComputeMasterScale uses on the export side.
    EXPECT_STREQ("Detected source world unit = Unit\n1 unit = 1 centimeter", lParams.GetMasterUnitStr(false));
    // 43 is the first index past the built-in entries and gives null, so a caller must check
    // before reading a member.
    EXPECT_EQ(nullptr, lParams.Entry(43));
}

TEST(KVynUserParams, TypedAccessAndTexts) {
    Params lParams;
    lParams.SetDoubleParam(4, 2.5);
    // Values are kept as text. A double is normally written with six decimals, so 2.5 becomes
    // "2.500000".
    EXPECT_STREQ("2.500000", lParams.GetStringParam(4));
    lParams.SetDoubleParam(4, 0.1);
    EXPECT_STREQ("0.100000", lParams.GetStringParam(4));
    // Values six decimals would lose keep the digits they need.
    lParams.SetDoubleParam(4, 0.0000001);
    EXPECT_EQ(static_cast<float>(0.0000001), static_cast<float>(lParams.GetDoubleParam(4)));
    // Seven decimals are needed here; cut to six, the value would come back as 0.032808.
    lParams.SetDoubleParam(4, 0.0328084);
    EXPECT_EQ(static_cast<float>(0.0328084), static_cast<float>(lParams.GetDoubleParam(4)));
    lParams.SetBoolParam(3, true);
    EXPECT_STREQ("true", lParams.GetStringParam(3));
    // Only the exact text "true" reads as true. Other letter case, a trailing space, "1" and an
    // empty text read as false.
    for (char const* lText : {"True", "true ", "TRUE", "1", ""}) {
        lParams.SetStringParam(2, lText);
        EXPECT_FALSE(lParams.GetBoolParam(2)) << lText;
    }
    // Text that is no number reads as 0.0 instead of failing.
    lParams.SetStringParam(5, "abc");
    EXPECT_EQ(0.0, lParams.GetDoubleParam(5));
    // True selects the import side, whose scale is entry 25; the export scale is entry 4.
    lParams.SetMasterScale(3.0, true);
    EXPECT_DOUBLE_EQ(3.0, lParams.GetDoubleParam(25));
    lParams.SetResamplingRate(24.0, false);
    EXPECT_DOUBLE_EQ(24.0, lParams.GetResamplingRate(false));
}

TEST(KVynUserParams, IndexesPastTheTableAreRefused) {
    Params lParams;
    // 43 is the first index past the end. The largest unsigned value would become -1 if taken as a
    // signed int, and would then slip past a check against the count alone.
    for (unsigned int lIndex : {43u, 1000u, 0xFFFFFFFFu}) {
        lParams.SetBoolParam(lIndex, true);
        lParams.SetDoubleParam(lIndex, 1.0);
        lParams.SetStringParam(lIndex, "x");
        EXPECT_FALSE(lParams.GetBoolParam(lIndex));
        EXPECT_EQ(0.0, lParams.GetDoubleParam(lIndex));
        EXPECT_TRUE(lParams.GetStringParam(lIndex).IsEmpty());
    }
    // The refused writes did not make the table grow.
    EXPECT_EQ(43, lParams.GetNbParameters());
}

TEST(KVynUserParams, LoadModeTexts) {
    EXPECT_STREQ("kExclusiveMerge", KVynUserParams::LoadModeToString(KVynUserParams::kExclusiveMerge));
    EXPECT_STREQ("kCreate", KVynUserParams::LoadModeToString(KVynUserParams::kCreate));
    // A value that is no load mode gives an empty text.
    EXPECT_STREQ("", KVynUserParams::LoadModeToString(static_cast<KVynUserParams::ELoadMode>(3)));
    EXPECT_EQ(KVynUserParams::kExclusiveMerge, KVynUserParams::StringToLoadMode("kExclusiveMerge"));
    EXPECT_EQ(KVynUserParams::kCreate, KVynUserParams::StringToLoadMode("kCreate"));
    // The match is exact, and any other text falls back to kMerge: "kcreate" differs from
    // "kCreate" by one letter and is not taken for it.
    EXPECT_EQ(KVynUserParams::kMerge, KVynUserParams::StringToLoadMode("kcreate"));
    EXPECT_EQ(KVynUserParams::kMerge, KVynUserParams::StringToLoadMode(""));
}

TEST(KVynUserParams, ResetSetsLeaveTheirOwnEntriesOnly) {
    Params lParams;
    // Marks every entry, so that whatever no longer reads "changed" was touched by the reset under
    // test.
    for (unsigned int i = 0; i < 43; ++i) lParams.SetStringParam(i, "changed");
    // The import reset runs first, so entries 4 and 23 can be seen unchanged before ResetExport
    // restores them. Entries 0 and 24 belong to neither set and keep the mark to the end.
    lParams.ResetImport();
    EXPECT_STREQ("true", lParams.GetStringParam(2));
    EXPECT_STREQ("false", lParams.GetStringParam(34));
    EXPECT_STREQ("1.0", lParams.GetStringParam(25));
    for (unsigned int lKept : {0u, 1u, 4u, 23u, 24u}) EXPECT_STREQ("changed", lParams.GetStringParam(lKept)) << lKept;
    lParams.ResetExport();
    EXPECT_STREQ("1.0", lParams.GetStringParam(4));
    EXPECT_STREQ("true", lParams.GetStringParam(23));
    EXPECT_STREQ("changed", lParams.GetStringParam(0));
    EXPECT_STREQ("changed", lParams.GetStringParam(24));
}

TEST(KVynUserParams, ComputeMasterScaleTable) {
    struct Case {
        KVynUserParams::ESysUnits mUnit;
        char const* mImportText;
        double mImportScale;
        char const* mExportText;
        // The export scale is the system scale times this factor. The import scale is expected as
        // it stands, without the system scale.
        double mExportFactor;
    };
    Case const kCases[] = {
        {KVynUserParams::kNoUnit, "Detected destination world unit = Unit\n1 centimeter = 1 unit", 1.0,
         "Detected source world unit = Unit\n1 unit = 1 centimeter", 1.0},
        {KVynUserParams::kFoot, "Detected destination world unit = Feet\n1 centimeter = 0.0328080 feet", 0.0328084,
         "Detected source world unit = Feet\n1 feet = 30.48 centimeters", 30.48},
        {KVynUserParams::kMile, "Detected destination world unit = Miles\n1 centimeter = 0.0000062 miles",
         0.000006213, "Detected source world unit = Mile\n1 mile = 160934.4 centimeters", 160934.4},
        {KVynUserParams::kMeter, "Detected destination world unit = Meter\n1 centimeter = 0.01 meter", 0.01,
         "Detected source world unit = Meter\n1 meter = 100 centimeters", 100.0},
        {KVynUserParams::kKilometer, "Detected destination world unit = Kilometer\n1 centimeter = 0.0000001 kilometer",
         0.0000001, "Detected source world unit = Kilometer\n1 kilometer = 100000 centimeters", 100000.0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mUnit);
        Params lParams;
        lParams.mUnit = lCase.mUnit;
        // A scale other than 1 shows where it enters. For feet, export gives 2.0 * 30.48 = 60.96
        // in entry 4, while import still gives 0.0328084 in entry 25.
        lParams.mSystemScale = 2.0;
        lParams.ComputeMasterScale(true, false);
        EXPECT_STREQ(lCase.mImportText, lParams.GetStringParam(1));
        EXPECT_FLOAT_EQ(static_cast<float>(lCase.mImportScale), static_cast<float>(lParams.GetDoubleParam(25)));
        lParams.ComputeMasterScale(false, false);
        EXPECT_STREQ(lCase.mExportText, lParams.GetStringParam(0));
        EXPECT_FLOAT_EQ(static_cast<float>(2.0 * lCase.mExportFactor), static_cast<float>(lParams.GetDoubleParam(4)));
    }
    // Keeping the scale changes only the text; an unknown unit changes the
    // scale only.
    Params lParams;
    lParams.mUnit = KVynUserParams::kMeter;
    // With the second flag true, entry 25 keeps its default "1.0", although metres would otherwise
    // set it to 0.01.
    lParams.ComputeMasterScale(true, true);
    EXPECT_STREQ("1.0", lParams.GetStringParam(25));
    // With no text for this unit, entry 0 keeps its default. Entry 4 becomes the bare system
    // scale, 4.0, as if the factor were 1.
    lParams.mUnit = static_cast<KVynUserParams::ESysUnits>(12);
    lParams.mSystemScale = 4.0;
    lParams.ComputeMasterScale(false, false);
    EXPECT_STREQ("Detected source world unit = Unit\n1 unit = 1 centimeter", lParams.GetStringParam(0));
    EXPECT_STREQ("4.000000", lParams.GetStringParam(4));
}

TEST(KVynUserParams, AddUserParamsCopies) {
    Params lParams;
    KVynUserParamEntry lEntry("kPlugInThing", KVynUserParamEntry::kBool, "true");
    KArrayTemplate<KVynUserParamEntry*> lEntries;
    lEntries.Add(&lEntry);
    lParams.AddUserParams(lEntries);
    // Changed after the call: entry 43 must still read true, so the table holds its own copy and
    // the caller's entry may go away.
    lEntry.mValue = "false";
    ASSERT_EQ(44, lParams.GetNbParameters());
    EXPECT_TRUE(lParams.GetBoolParam(43));
    // The resets cover built-in entries only, so the added one keeps its value through both.
    lParams.ResetExport();
    lParams.ResetImport();
    EXPECT_TRUE(lParams.GetBoolParam(43));
}

TEST(KVynUserParams, SaveThenLoadRestoresAllButTheTwoPivotEntries) {
    vyntest::TempDir lDir;
    Params lSaved;
    lSaved.mUnit = KVynUserParams::kInch;
    lSaved.ComputeMasterScale(true, false);
    lSaved.ComputeMasterScale(false, false);
    // Starts at 2 because entries 0 and 1 hold the unit texts just computed. Each bool is flipped
    // and each double becomes its index plus a half, for example 5.5 in place of 30 for entry 5,
    // so a default left in place cannot pass for a loaded value.
    for (unsigned int i = 2; i < 43; ++i) {
        KVynUserParamEntry* lEntry = lSaved.Entry(i);
        if (lEntry->mType == KVynUserParamEntry::kBool) lSaved.SetBoolParam(i, lEntry->mValue != "true");
        if (lEntry->mType == KVynUserParamEntry::kDouble) lSaved.SetDoubleParam(i, i + 0.5);
    }
    // Entry 24 is a string, which the loop skips, so it gets a value other than its default
    // "kCreate" here.
    lSaved.SetStringParam(24, KVynUserParams::LoadModeToString(KVynUserParams::kExclusiveMerge));
    {
        // The inner block ends this config object's life before another one opens the same file
        // for loading.
        KConfigFile lConfig("settings.txt", lDir.Path().c_str());
        lSaved.Save(lConfig, "Section");
    }
    Params lLoaded;
    {
        KConfigFile lConfig("settings.txt", lDir.Path().c_str());
        // The section was saved as "Section"; loading it as "section" works because the name is
        // matched without regard to letter case.
        lLoaded.Load(lConfig, "section");
    }
    Params lFresh;
    for (unsigned int i = 0; i < 43; ++i) {
        SCOPED_TRACE(i);
        // These two come back with the value of a fresh table, so the expectation is taken from
        // lFresh and not from what was saved.
        if (i == 15 || i == 34)
            EXPECT_STREQ(lFresh.GetStringParam(i), lLoaded.GetStringParam(i));
        else
            EXPECT_STREQ(lSaved.GetStringParam(i), lLoaded.GetStringParam(i));
    }
    // A key missing from the file leaves its entry as it was.
    Params lUntouched;
    lUntouched.SetStringParam(2, "kept");
    KConfigFile lEmpty("empty.txt", lDir.Path().c_str());
    lUntouched.Load(lEmpty, "Section");
    EXPECT_STREQ("kept", lUntouched.GetStringParam(2));
}

}  // namespace
