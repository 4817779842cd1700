/*
 * Checks how the settings object gets its values, refuses bad ones and carries them through its
 * file. The fixture makes a fresh temporary directory the configuration directory before a test
 * builds its settings object, because construction already loads from there. Destruction saves to
 * the same place, so the life of an object and the moment a test reads or replaces the file decide
 * what it sees. Refused input is looked for in return values, in the object's message list and in
 * the log, while the entry keeps its earlier text.
 */
#include "host/vynveskuserparams.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/kbaselib.h"
#include "kernel/io/kconfigfile.h"
#include "tests/support/testsupport.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"

using vynsdk_400::KVynUserParams;
using vynsdk_400::VynVeskUserParams;

namespace {

char const kFileName[] = "vynplugins6.0registry.txt";
char const kCentimeterExport[] = "Detected source world unit = Centimeter\n1 centimeter = 1 centimeter";
char const kCentimeterImport[] = "Detected destination world unit = Centimeters\n1 centimeter = 1 centimeter";

class VynVeskUserParamsTest : public ::testing::Test {
protected:
    // The session is reset first so that the host's unit is the centimeter again, which the unit
    // texts above rely on.
    void SetUp() override {
        vesk::ResetSession();
        KLib_SetConfigDirectory(mDir.Path().c_str());
        KLib_SetMasterDirectory((mDir.Path() + "/").c_str());
    }
    // Runs before mDir is destroyed, so the library stops using the directory while it still
    // exists.
    void TearDown() override {
        KLib_SetConfigDirectory("");
        KLib_SetMasterDirectory("");
        vesk::ResetSession();
    }

    std::string SettingsPath() const { return mDir.File(kFileName); }
    void WriteSettings(std::string const& pText) const { ASSERT_TRUE(vyntest::WriteText(SettingsPath(), pText)); }
    std::string Log() const { return vyntest::ReadText(mDir.File("vynvesklog.txt")); }

    // A fresh object whose construction loads the file; it saves again at
    // its end, so each test reads what it needs before that.
    std::unique_ptr<VynVeskUserParams> Make() const { return std::unique_ptr<VynVeskUserParams>(new VynVeskUserParams); }

    vyntest::TempDir mDir;
};

TEST_F(VynVeskUserParamsTest, DefaultsWithoutSettingsFile) {
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    ASSERT_EQ(52, lParams->GetNbParameters());
    char const* const kNames[] = {"kImportShowUI",   "kImportForceWeightNormalize", "kImportDeformNullsAsJoints",
                                  "kImportHardEdges", "kProtectDrivenKeys",         "kSetLockedAttrib",
                                  "kExportShowUI",   "kExportSelectionOnly",        "kExportHardEdges"};
    char const* const kValues[] = {"true", "true", "false", "false", "false", "false", "true", "false", "false"};
    // Nine switches fill the last entries, 43 to 51; index 52 is one past the end and gives a null
    // entry, not a read outside the table.
    for (unsigned int i = 0; i < 9; ++i) {
        ASSERT_NE(nullptr, lParams->Entry(43 + i));
        EXPECT_STREQ(kNames[i], lParams->Entry(43 + i)->mName);
        EXPECT_EQ(0, lParams->Entry(43 + i)->mType);
        EXPECT_STREQ(kValues[i], lParams->Entry(43 + i)->mValue);
    }
    EXPECT_EQ(nullptr, lParams->Entry(52));
    // Defaults keep the short form they are declared in, while a rate of 24 loaded from a file
    // comes out as 24.000000.
    EXPECT_STREQ("30.0", lParams->GetStringParam(5));
    EXPECT_STREQ("30.0", lParams->GetStringParam(26));
    EXPECT_EQ(KVynUserParams::kCreate, lParams->GetImportType());
    EXPECT_STREQ("vynplugins6.0registry.txt", VynVeskUserParams::GetRegistryPath());
    EXPECT_STREQ("Vesk50", lParams->GetApplicationName());
    EXPECT_STREQ(kCentimeterExport, lParams->GetMasterUnitStr(false));
    EXPECT_STREQ(kCentimeterImport, lParams->GetMasterUnitStr(true));
    EXPECT_EQ(0, lParams->GetMessageCount());
    EXPECT_EQ(1.0, lParams->GetSystemScale(KVynUserParams::kMeter));

    // The import type is held apart from the text of entry 24: after Reset the type is kMerge
    // while the text reads kCreate.
    lParams->Reset();
    EXPECT_EQ(52, lParams->GetNbParameters());
    EXPECT_EQ(KVynUserParams::kMerge, lParams->GetImportType());
    EXPECT_STREQ("kCreate", lParams->GetStringParam(24));
    EXPECT_EQ(30.0, lParams->GetResamplingRate(true));
    EXPECT_EQ(30.0, lParams->GetResamplingRate(false));
}

// mIndex is the entry to look at, not always the one the line sets: the row with brackets in a
// value watches entry 43.
struct LoadCase {
    char const* mWhat;
    std::string mLines;     // below the section line
    unsigned int mIndex;
    char const* mExpected;  // the entry's text after the load
    bool mLoaded;           // Load's result
};

TEST_F(VynVeskUserParamsTest, LoadTable) {
    // A refused number leaves the default text as it was, 30.0 or 1.0, and makes Load answer
    // false. A rate of 1000 is still accepted. A scale must also survive as a float: 1e-50 becomes
    // 0 and 1e39 exceeds the largest float, about 3.4e38, so both are refused. In strings a
    // doubled backslash, \n and \x3B are decoded, while an unknown \q and a cut-off \x stay as
    // written.
    LoadCase const kCases[] = {
        {"bool 0", "kImportShowUI = 0\n", 43, "false", true},
        {"bool 7", "kImportShowUI = 7\n", 43, "true", true},
        {"bool not a number", "kImportShowUI = yes\n", 43, "true", false},
        {"bool huge", "kExportHardEdges = 99999999999999999999999\n", 51, "true", true},
        {"key in other case", "KIMPORTSHOWUI = 0\n", 43, "false", true},
        {"double", "kExportKeyReducePrec = 1.25\n", 18, "1.250000", true},
        {"double nan", "kExportKeyReducePrec = nan\n", 18, "1.0000", false},
        {"double not a number", "kExportUnrollPrec = x\n", 22, "0.25", false},
        {"rate", "kExportSamplingRate = 24\n", 5, "24.000000", true},
        {"rate at the top", "kImportSamplingRate = 1000\n", 26, "1000.000000", true},
        {"rate above", "kImportSamplingRate = 1000.5\n", 26, "30.0", false},
        {"rate 0", "kExportSamplingRate = 0\n", 5, "30.0", false},
        {"rate negative", "kExportSamplingRate = -24\n", 5, "30.0", false},
        {"rate nan", "kExportSamplingRate = NaN\n", 5, "30.0", false},
        {"rate huge", "kExportSamplingRate = 1e999\n", 5, "30.0", false},
        {"scale", "kExportMasterScale = 2.5\n", 4, "2.500000", true},
        {"scale 0", "kExportMasterScale = 0\n", 4, "1.0", false},
        {"scale negative", "kImportMasterScale = -1\n", 25, "1.0", false},
        {"scale below single precision", "kImportMasterScale = 1e-50\n", 25, "1.0", false},
        {"scale past single precision", "kImportMasterScale = 1e39\n", 25, "1.0", false},
        {"scale infinite", "kImportMasterScale = inf\n", 25, "1.0", false},
        {"mode", "kImportLoadMode = kMerge\n", 24, "kMerge", true},
        {"string escapes", "kImportLoadMode = a\\\\b\\x3Bc\\nd\\qe\\x\n", 24, "a\\b;c\nd\\qe\\x", true},
        {"control bytes", std::string("kImportLoadMode = k\x01" "Create\x02\n"), 24, "k\x01" "Create", true},
        {"equals in the value", "kImportLoadMode = =k=Create\n", 24, "k=Create", true},
        {"open bracket in the value", "kImportLoadMode = [kCreate\n", 24, "[kCreate", true},
        // A key line holding both brackets reads as a section line: what
        // follows is another section's.
        {"brackets in the value", "kImportLoadMode = [x]\nkImportShowUI = 0\n", 43, "true", true},
        {"comment", "kImportShowUI = 0 ; off\n", 43, "false", true},
        {"unit text recomputed", "kExportMasterUnitStr = planted\n", 0, kCentimeterExport, true},
    };
    for (LoadCase const& lCase : kCases) {
        // The same key in another section is set to 0, so a load that ignored section names would
        // turn entry 43 to false in rows that expect true.
        WriteSettings("[Other]\nkImportShowUI = 0\n\n[Vesk50]\n" + lCase.mLines);
        std::unique_ptr<VynVeskUserParams> lParams = Make();
        // Construction has already loaded the file, but its result cannot be seen, so the load is
        // repeated for its return value.
        EXPECT_EQ(lCase.mLoaded, lParams->Load()) << lCase.mWhat;
        EXPECT_STREQ(lCase.mExpected, lParams->GetStringParam(lCase.mIndex)) << lCase.mWhat;
        EXPECT_EQ(lCase.mLoaded, lParams->GetMessageCount() == 0) << lCase.mWhat;
    }
}

TEST_F(VynVeskUserParamsTest, ImportTypeFromTheFile) {
    struct Case {
        char const* mText;
        KVynUserParams::ELoadMode mMode;
    };
    // Names match only in their exact case: kcreate is unknown and gives kMerge, the type used for
    // text that is not recognised.
    Case const kCases[] = {{"kExclusiveMerge", KVynUserParams::kExclusiveMerge},
                           {"kMerge", KVynUserParams::kMerge},
                           {"KMERGE", KVynUserParams::kMerge},
                           {"kcreate", KVynUserParams::kMerge},
                           {"kCreate", KVynUserParams::kCreate},
                           {"", KVynUserParams::kMerge}};
    for (Case const& lCase : kCases) {
        WriteSettings(std::string("[Vesk50]\nkImportLoadMode = ") + lCase.mText + "\n");
        // The temporary object lives to the end of this statement and then saves; the next pass
        // overwrites that file.
        EXPECT_EQ(lCase.mMode, Make()->GetImportType()) << lCase.mText;
    }

    // The last temporary left a file behind; without it the new object starts from kCreate.
    unlink(SettingsPath().c_str());
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    lParams->SetImportType(KVynUserParams::kExclusiveMerge);
    EXPECT_STREQ("kCreate", lParams->GetStringParam(24)) << "entry 24 changes only when saved";
    ASSERT_TRUE(lParams->Save());
    EXPECT_STREQ("kExclusiveMerge", lParams->GetStringParam(24));
    EXPECT_NE(std::string::npos, vyntest::ReadText(SettingsPath()).find("kImportLoadMode = kExclusiveMerge\n"));
}

// Every entry written and read back; the file keeps other sections and
// loses a stale copy of its own.
TEST_F(VynVeskUserParamsTest, SaveThenLoadKeepsAll52) {
    // The section [vesk50] differs from the real one only in case. Entry 43 is loaded as true from
    // [Vesk50], so the flip below must write 0.
    WriteSettings("[Other]\nkey = kept\n\n[vesk50]\nkStale = 1\n\n[Vesk50]\nkImportShowUI = 1\n");
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    std::vector<std::string> lExpected(52);
    for (unsigned int i = 0; i < 52; ++i) {
        vynsdk_400::KVynUserParamEntry* lEntry = lParams->Entry(i);
        switch (lEntry->mType) {
            case 0: lParams->SetBoolParam(i, !lParams->GetBoolParam(i)); break;
            // Each double gets its own value, so two entries swapped in the file would show. Entry
            // 5 becomes 6.5, and even index 51 would give 52.5, well inside the limit of 1000 for
            // rates.
            case 1: lParams->SetDoubleParam(i, 1.5 + i); break;
            default: break;
        }
        lExpected[i] = lParams->GetStringParam(i).ToChars();
    }
    lParams->SetImportType(KVynUserParams::kExclusiveMerge);
    // SetImportType leaves the entry's text alone until Save, so the text read in the loop is
    // replaced by the name Save will write.
    lExpected[24] = "kExclusiveMerge";
    lExpected[0] = kCentimeterExport;
    lExpected[1] = kCentimeterImport;
    ASSERT_TRUE(lParams->Save());
    EXPECT_EQ(0, lParams->GetMessageCount());

    std::string const lFile = vyntest::ReadText(SettingsPath());
    EXPECT_NE(std::string::npos, lFile.find("[Other]\nkey = kept\n"));
    EXPECT_EQ(std::string::npos, lFile.find("kStale"));
    EXPECT_EQ(std::string::npos, lFile.find("vesk50"));
    EXPECT_NE(std::string::npos, lFile.find("kImportShowUI = 0\n"));
    EXPECT_NE(std::string::npos, lFile.find("kExportSamplingRate = 6.500000\n"));
    // The line break in the unit text is stored as a backslash and an n, which keeps the value on
    // one line; the equals signs stay as they are.
    EXPECT_NE(std::string::npos, lFile.find("kExportMasterUnitStr = Detected source world unit = Centimeter\\n1"));

    // lParams is still alive here, so this reads what the explicit Save wrote and not a save from
    // a destructor.
    std::unique_ptr<VynVeskUserParams> lBack = Make();
    EXPECT_EQ(0, lBack->GetMessageCount());
    EXPECT_EQ(KVynUserParams::kExclusiveMerge, lBack->GetImportType());
    for (unsigned int i = 0; i < 52; ++i) EXPECT_EQ(lExpected[i], lBack->GetStringParam(i).ToChars()) << i;
}

// String values survive the line syntax whatever they hold.
TEST_F(VynVeskUserParamsTest, StringValuesReadBackExactly) {
    // Many of these texts hold something the line syntax would otherwise use up: a semicolon
    // starts a comment and brackets a section. The literal text \x3B has to come back as four
    // characters, not as a semicolon.
    std::string const kTexts[] = {
        "a\\b",      "a\\nb",      "line\nbreak\r\n", "semi;colon", "[section]", "=lead", "x = y", " both ",
        "\ttab",     "\x01\x1f\x7f", "caf\xC3\xA9",    "\\x3B",      "\\",        "",
    };
    for (std::string const& lText : kTexts) {
        std::unique_ptr<VynVeskUserParams> lParams = Make();
        lParams->SetStringParam(0, lText.c_str());
        ASSERT_TRUE(lParams->Save()) << lText;
        EXPECT_EQ(lText, VynVeskUserParams::UnescapeValue(VynVeskUserParams::EscapeValue(lText.c_str())).ToChars());

        // A load recomputes the unit texts: read the stored text through
        // the settings file's own line syntax.
        KConfigFile lFile(kFileName, mDir.Path().c_str());
        char const* lStored = lFile.Get("Vesk50", "kExportMasterUnitStr", nullptr);
        ASSERT_NE(nullptr, lStored) << lText;
        EXPECT_EQ(lText, VynVeskUserParams::UnescapeValue(lStored).ToChars()) << lStored;
        lParams.reset();
    }
}

TEST_F(VynVeskUserParamsTest, UnitTable) {
    struct Case {
        int mHost;
        KVynUserParams::ESysUnits mToolkit;
        char const* mExportStart;
    };
    // Host codes 1 to 8 have a unit. Codes 0 and 9 lie just outside and map to kNoUnit, so for
    // them only the mapping is checked.
    Case const kCases[] = {
        {0, KVynUserParams::kNoUnit, "Detected source world unit = Unit\n"},
        {1, KVynUserParams::kInch, "Detected source world unit = Inch\n"},
        {2, KVynUserParams::kFoot, "Detected source world unit = Feet\n"},
        {3, KVynUserParams::kYard, "Detected source world unit = Yard\n"},
        {4, KVynUserParams::kMile, "Detected source world unit = Mile\n"},
        {5, KVynUserParams::kMillimeter, "Detected source world unit = Millimeter\n"},
        {6, KVynUserParams::kCentimeter, "Detected source world unit = Centimeter\n"},
        {7, KVynUserParams::kKilometer, "Detected source world unit = Kilometer\n"},
        {8, KVynUserParams::kMeter, "Detected source world unit = Meter\n"},
        {9, KVynUserParams::kNoUnit, "Detected source world unit = Unit\n"},
    };
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    for (Case const& lCase : kCases) {
        EXPECT_EQ(lCase.mToolkit, VynVeskUserParams::SystemUnitOfHostUnit(lCase.mHost)) << lCase.mHost;
        if (lCase.mHost < 1 || lCase.mHost > 8) continue;  // the host has no such unit
        ASSERT_TRUE(MDistance::setUIUnit(static_cast<MDistance::Unit>(lCase.mHost))) << lCase.mHost;
        EXPECT_EQ(lCase.mToolkit, lParams->GetSystemUnitInfo()) << lCase.mHost;
        // The texts are recomputed only after a change of unit. The session starts in centimeters
        // and each pass sets another unit, so this call does the work.
        lParams->ResetExport();
        std::string const lText = lParams->GetMasterUnitStr(false).ToChars();
        EXPECT_EQ(0u, lText.find(lCase.mExportStart)) << lText;
        EXPECT_EQ(0u, std::string(lParams->GetMasterUnitStr(true).ToChars()).find("Detected destination world unit = "));
    }
    EXPECT_EQ(KVynUserParams::kNoUnit, VynVeskUserParams::SystemUnitOfHostUnit(-1));
}

TEST_F(VynVeskUserParamsTest, ResetImportComputesOncePerUnitChange) {
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    ASSERT_TRUE(MDistance::setUIUnit(MDistance::kMeters));
    vesk::ClearCounters();
    lParams->ResetImport();
    uint64_t const lFirst = vesk::ApiCount("MDistance::uiUnit");
    EXPECT_STREQ("Detected source world unit = Meter\n1 meter = 100 centimeters", lParams->GetMasterUnitStr(false));
    // A marker in place of the unit text: a recomputation by either reset would overwrite it. Both
    // resets share one memory of the unit, so ResetExport finds nothing to do after ResetImport.
    lParams->SetStringParam(0, "untouched");
    vesk::ClearCounters();
    lParams->ResetImport();
    lParams->ResetExport();
    EXPECT_STREQ("untouched", lParams->GetMasterUnitStr(false));
    // Without a change each call only asks for the unit.
    EXPECT_EQ(2u, vesk::ApiCount("MDistance::uiUnit"));
    EXPECT_LT(2u, lFirst);
    // The master scales are not touched.
    EXPECT_STREQ("1.0", lParams->GetStringParam(4));
}

TEST_F(VynVeskUserParamsTest, RefusedValuesAreLoggedAndNeverUsed) {
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    double const kNan = std::numeric_limits<double>::quiet_NaN();
    double const kInf = std::numeric_limits<double>::infinity();
    for (double lRate : {kNan, kInf, -kInf, 0.0, -1.0, 1000.001, 1e300}) {
        lParams->SetResamplingRate(lRate, true);
        lParams->SetResamplingRate(lRate, false);
    }
    EXPECT_STREQ("30.0", lParams->GetStringParam(26));
    EXPECT_STREQ("30.0", lParams->GetStringParam(5));
    for (double lScale : {kNan, kInf, 0.0, -2.0, 1e-50, 1e300}) {
        lParams->SetMasterScale(lScale, true);
        lParams->SetMasterScale(lScale, false);
    }
    EXPECT_STREQ("1.0", lParams->GetStringParam(25));
    EXPECT_STREQ("1.0", lParams->GetStringParam(4));
    // Seven rates and six scales, each set for import and export, make (7 + 6) x 2 = 26 messages,
    // one for each refusal.
    EXPECT_EQ(26, lParams->GetMessageCount());
    EXPECT_NE(std::string::npos, Log().find("kImportSamplingRate: nan refused (set), \"30.0\" kept"));

    lParams->SetResamplingRate(1000.0, true);
    lParams->SetResamplingRate(0.5, false);
    // Six decimals would store this as 0.000000, which a later read would refuse and replace by
    // 1.0, so the stored text has to keep the small value.
    lParams->SetMasterScale(0.0000001, true);
    EXPECT_EQ(1000.0, lParams->GetResamplingRate(true));
    EXPECT_EQ(0.5, lParams->GetResamplingRate(false));
    EXPECT_FLOAT_EQ(0.0000001f, static_cast<float>(lParams->GetMasterScale(true)));

    // By index the same checks hold.
    lParams->SetDoubleParam(5, kNan);
    // Entry 5 is a rate and entry 25 a scale, so these are two more refusals: 26 + 2 = 28.
    lParams->SetDoubleParam(25, -1.0);
    EXPECT_EQ(0.5, lParams->GetDoubleParam(5));
    EXPECT_EQ(28, lParams->GetMessageCount());
    lParams->SetDoubleParam(18, 2.0);
    EXPECT_EQ(2.0, lParams->GetDoubleParam(18));

    // Values that went round the checks are replaced where they are read.
    lParams->SetStringParam(26, "nan");
    lParams->SetStringParam(5, "5000");
    lParams->SetStringParam(25, "0");
    lParams->SetStringParam(4, "-inf");
    EXPECT_EQ(30.0, lParams->GetResamplingRate(true));
    EXPECT_EQ(30.0, lParams->GetResamplingRate(false));
    EXPECT_EQ(1.0, lParams->GetMasterScale(true));
    EXPECT_EQ(1.0, lParams->GetMasterScale(false));
    EXPECT_EQ(30.0, lParams->GetDoubleParam(26));
    EXPECT_EQ(1.0, lParams->GetDoubleParam(4));
    vynsdk_400::KVynUserParams& lBase = *lParams;
    EXPECT_EQ(1.0, lBase.GetMasterScale(true)) << "through the base's slot";
}

// A settings file that is a link to a plain file is read and saved through
// the link, which stays; one that is not a plain file is refused, never read
// or written through.
TEST_F(VynVeskUserParamsTest, PlantedFilesAreRefused) {
    vyntest::TempDir lElsewhere;
    std::string const lTarget = lElsewhere.File("target.txt");
    ASSERT_TRUE(vyntest::WriteText(lTarget, "[Vesk50]\nkImportShowUI = 0\n"));
    ASSERT_EQ(0, symlink(lTarget.c_str(), SettingsPath().c_str()));
    {
        std::unique_ptr<VynVeskUserParams> lParams = Make();
        EXPECT_FALSE(lParams->GetBoolParam(43)) << "a link to a plain file is read";
        lParams->SetBoolParam(43, true);
        EXPECT_TRUE(lParams->Save());
        struct stat lStat;
        // lstat looks at the link itself; stat would follow it and could not tell a kept link from
        // a plain file put in its place.
        ASSERT_EQ(0, lstat(SettingsPath().c_str(), &lStat));
        EXPECT_TRUE(S_ISLNK(lStat.st_mode)) << "the link is kept and its plain file written";
        std::string const lSaved = vyntest::ReadText(lTarget);
        EXPECT_NE(std::string::npos, lSaved.find("kImportShowUI = 1\n")) << lSaved;
    }

    char const* const kSpecial[] = {"/dev/zero", "/dev/null", "directory", "fifo"};
    // Reading these could hang: opening a fifo waits for a writer, and /dev/zero has no end. The
    // load has to check the kind of file before it reads.
    for (char const* lKind : kSpecial) {
        // Clears the link left by the pass before; unlink does not remove a directory, so that
        // case is cleared by the rmdir at the end of the pass.
        unlink(SettingsPath().c_str());
        std::string const lKindName = lKind;
        if (lKindName == "directory") {
            ASSERT_EQ(0, mkdir(SettingsPath().c_str(), 0700));
        } else if (lKindName == "fifo") {
            ASSERT_EQ(0, mkfifo(SettingsPath().c_str(), 0600));
        } else {
            ASSERT_EQ(0, symlink(lKind, SettingsPath().c_str()));
        }
        std::unique_ptr<VynVeskUserParams> lParams = Make();
        EXPECT_EQ(1, lParams->GetMessageCount()) << lKind;
        EXPECT_FALSE(lParams->Load()) << lKind;
        EXPECT_FALSE(lParams->Save()) << lKind;
        EXPECT_NE(std::string::npos, Log().find("is not a regular file; settings not saved")) << lKind;
        // The object goes before the directory does: its destructor saves, and with nothing in the
        // way it would write a plain file at this path.
        lParams.reset();
        rmdir(SettingsPath().c_str());
    }
    unlink(SettingsPath().c_str());
}

TEST_F(VynVeskUserParamsTest, SaveFailuresAreReported) {
    std::unique_ptr<VynVeskUserParams> lParams = Make();
    // A value past the line limit is left out; the rest is written.
    lParams->SetStringParam(0, std::string(5000, 'u').c_str());
    EXPECT_FALSE(lParams->Save());
    // Only the long entry is named, and the last entry still reaches the file, so the save goes on
    // after leaving one out.
    ASSERT_EQ(1, lParams->GetMessageCount());
    EXPECT_STREQ("kExportMasterUnitStr: value too long to be stored, not saved", lParams->GetMessage(0));
    EXPECT_NE(std::string::npos, vyntest::ReadText(SettingsPath()).find("kExportHardEdges = 0\n"));
    EXPECT_NE(std::string::npos, Log().find("kExportMasterUnitStr: value too long"));

    // The long value has to go first, or it would add its own message to the ones checked next.
    lParams->SetStringParam(0, "short");
    KLib_SetConfigDirectory(mDir.File("missing").c_str());
    EXPECT_FALSE(lParams->Save());
    EXPECT_EQ(1, lParams->GetMessageCount());
    EXPECT_NE(std::string::npos, Log().find("could not be written; settings not saved"));

    KLib_SetConfigDirectory("");
    EXPECT_FALSE(lParams->Save());
    EXPECT_STREQ("No configuration directory; settings not saved", lParams->GetMessage(0));
    EXPECT_TRUE(lParams->Load()) << "no directory: nothing to read";
}

TEST_F(VynVeskUserParamsTest, DestructorSaves) {
    {
        std::unique_ptr<VynVeskUserParams> lParams = Make();
        lParams->SetBoolParam(VynVeskUserParams::kExportSelectionOnly, true);
    }
    // The first object is gone at the end of the block, so the value can only have come from the
    // file its destructor wrote.
    EXPECT_TRUE(Make()->GetBoolParam(VynVeskUserParams::kExportSelectionOnly));
    // Both names lead to one static object, so a setting changed through either is seen through
    // the other.
    EXPECT_EQ(&VynVeskUserParams::Instance(), &VynVeskUserParams::smInstance);
}

}  // namespace
