/*
 * Runs the option commands by text, as a user would type them, and checks what each one leaves in
 * the settings object that all of them share. The fixture registers every command under an
 * in-process plug-in and resets the settings before and after each test. Each check goes through
 * one of two helpers: one expects the result "Success", the other expects status 1, a given error
 * text and unchanged settings. A snapshot of all settings, taken before and after a command, shows
 * whether it touched anything besides its own entry. Tables of arguments drive the tests, so a new
 * spelling or command is usually one more row.
 */
#include "hostimport/commandoption.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/vynveskuserparams.h"
#include "vesk/mfnplugin.h"
#include "vesk/mglobal.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

using namespace vynsdk_400;

namespace {

// Pairs a command's name with the function that creates it, in the form registerCommand takes
// them.
struct Registration {
    char const* mName;
    MCreatorFunction mCreator;
};

// The plug-in's entry registers these; "VYNExportInAscii" only here, to
// reach the class that exists unregistered.
Registration const kCommands[] = {
    {"VYNImportShowUI", CommandImportShowUI::creator},
    {"VYNImportMode", CommandImportMode::creator},
    {"VYNImportMerge", CommandImportMerge::creator},
    {"VYNImportMergeAnimationOnly", CommandImportMergeAnimationOnly::creator},
    {"VYNImportMergeBackNullPivots", CommandImportMergeBackNullPivots::creator},
    {"VYNImportConvertDeformingNullsToJoint", CommandImportConvertDeformingNullsToJoint::creator},
    {"VYNImportHardEdges", CommandImportHardEdges::creator},
    {"VYNImportProtectDrivenKeys", CommandImportProtectDrivenKeys::creator},
    {"VYNExportShowUI", CommandExportShowUI::creator},
    {"VYNExportApplyConstantKeyReducer", CommandExportApplyConstantKeyReducer::creator},
    {"VYNExportReplacePivotsByNulls", CommandExportReplacePivotsByNulls::creator},
    {"VYNResamplingRate", CommandResamplingRate::creator},
    {"VYNExportEmbeddedTextures", CommandExportEmbeddedTextures::creator},
    {"VYNExportConvert2Tif", CommandExportConvert2Tif::creator},
    {"VYNExportHardEdges", CommandExportHardEdges::creator},
    {"VYNExportInAscii", CommandExportInAscii::creator},
};

// Names the in-process plug-in; SetUp and TearDown must use the same name, or the release would
// not match what was registered.
char const kPlugin[] = "vynoptioncommands";

class OptionCommands : public vesktest::VeskTest {
protected:
    void SetUp() override {
        MObject lObject = vesk::InProcessPlugin(kPlugin);
        MFnPlugin lPlugin(lObject, "Quarn", "6.0", "5.0");
        // A failed registration ends SetUp here, and gtest then skips the test body but still runs
        // TearDown.
        for (Registration const& lCommand : kCommands) ASSERT_TRUE(lPlugin.registerCommand(lCommand.mName, lCommand.mCreator)) << lCommand.mName;
        Params().Reset();
    }
    void TearDown() override {
        // The settings are one instance for the whole test program, so they are reset here too,
        // and later tests do not inherit this test's values.
        vesk::ReleaseInProcessPlugin(kPlugin);
        Params().Reset();
    }

    static VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }

    // Every entry's text and the import mode.
    static std::vector<std::string> Snapshot() {
        std::vector<std::string> lValues;
        // An entry's position in the vector equals its parameter index, and the import mode comes
        // last. BooleanTable relies on this when it replaces a single element by index.
        for (int i = 0; i < Params().GetNbParameters(); ++i) lValues.push_back(Params().GetStringParam(static_cast<unsigned int>(i)).ToChars());
        lValues.push_back(std::to_string(Params().GetImportType()));
        return lValues;
    }

    // Runs a command that must succeed with the result "Success".
    static void Succeeds(std::string const& pText) {
        // The result is read as text, so a command that returns a good status but another result
        // text still fails the check.
        MString lResult;
        MStatus const lStatus = MGlobal::executeCommand(MString(pText), lResult);
        EXPECT_TRUE(lStatus) << pText << ": " << lStatus.errorString().asChar();
        EXPECT_EQ("Success", lResult.str()) << pText;
    }

    // Runs a command that must fail with status 1, showing the text as an
    // error, and change no setting.
    static void FailsWith(std::string const& pText, std::string const& pError) {
        std::vector<std::string> const lBefore = Snapshot();
        // Remembers how many errors were there already, so that an equal message from an earlier
        // command cannot satisfy this check.
        size_t const lErrors = vesk::Errors().size();
        MStatus const lStatus = MGlobal::executeCommand(MString(pText));
        EXPECT_EQ(MStatus::kFailure, lStatus.statusCode()) << pText;
        std::vector<std::string> const lShown = vesk::Errors();
        // Searches only the errors added by this command: with 3 before and 4 after, it starts at
        // index 3. The min keeps the start inside the list should it have become shorter, and the
        // search then finds nothing. The expected text may stand anywhere among the new errors,
        // not just last.
        EXPECT_NE(std::find(lShown.begin() + static_cast<std::ptrdiff_t>(std::min(lErrors, lShown.size())), lShown.end(), pError), lShown.end())
            << pText << ": no error \"" << pError << "\"";
        EXPECT_EQ(lBefore, Snapshot()) << pText;
    }
};

// Ties a command to the index of the one boolean parameter it may change; the same index selects
// the element in a snapshot.
struct BoolCommand {
    char const* mName;
    unsigned int mEntry;
};

// The indices are written as plain numbers, so they must be kept in step with the parameter order
// in VynVeskUserParams. Commands that take no boolean have tests of their own below.
BoolCommand const kBoolCommands[] = {
    {"VYNImportShowUI", 43},
    {"VYNImportMergeBackNullPivots", 34},
    {"VYNImportConvertDeformingNullsToJoint", 45},
    {"VYNImportHardEdges", 46},
    {"VYNImportProtectDrivenKeys", 47},
    {"VYNExportShowUI", 49},
    {"VYNExportApplyConstantKeyReducer", 16},
    {"VYNExportEmbeddedTextures", 7},
    {"VYNExportConvert2Tif", 8},
    {"VYNExportHardEdges", 51},
    {"VYNExportInAscii", 3},
};

// Holds the complete argument text, flag included, and the boolean it must store.
struct BoolValue {
    char const* mArguments;
    bool mValue;
};

// Covers both spellings of the flag and the three pairs of words, true/false, 1/0 and on/off, one
// of them quoted.
BoolValue const kBoolValues[] = {
    {"-v true", true}, {"-v false", false}, {"-value true", true}, {"-value false", false},
    {"-v 1", true},    {"-v 0", false},     {"-v on", true},       {"-v \"off\"", false},
};

// Arguments every option command with a value refuses.
char const* const kBadArguments[] = {
    "",                 // none
    "-v",               // one
    "true",             // one, no flag
    "-v true extra",    // three
    "-V true",          // the flag is compared exactly
    "-Value true",
    "-val true",
    "-x true",
    "true -v",
    "\"-v\" true -v",
};

// Runs every boolean command against every accepted value and then against the refused ones, so
// each command is held to the same syntax.
TEST_F(OptionCommands, BooleanTable) {
    for (BoolCommand const& lCommand : kBoolCommands) {
        std::string const lName = lCommand.mName;
        std::string const lUsage = "Use syntax: " + lName + " -v true|false";
        for (BoolValue const& lValue : kBoolValues) {
            // Starts from the opposite value, so a command that reports success without storing
            // anything is caught.
            Params().SetBoolParam(lCommand.mEntry, !lValue.mValue);
            std::vector<std::string> lExpected = Snapshot();
            // Stores the wanted value briefly to learn how the settings write it as text, puts
            // that text into the expected snapshot, then goes back to the opposite value before
            // the command runs.
            Params().SetBoolParam(lCommand.mEntry, lValue.mValue);
            lExpected[lCommand.mEntry] = Params().GetStringParam(lCommand.mEntry).ToChars();
            Params().SetBoolParam(lCommand.mEntry, !lValue.mValue);

            Succeeds(lName + " " + lValue.mArguments);
            EXPECT_EQ(lValue.mValue, Params().GetBoolParam(lCommand.mEntry)) << lName << " " << lValue.mArguments;
            EXPECT_EQ(lExpected, Snapshot()) << lName << " " << lValue.mArguments << ": another setting changed";
        }
        for (char const* lArguments : kBadArguments) FailsWith(lName + " " + lArguments, lUsage);
        // A value that is no boolean is a usage error, not "false".
        Params().SetBoolParam(lCommand.mEntry, true);
        // The entry is true beforehand, so a refused word wrongly taken as false would show. Words
        // are compared exactly: "TRUE" and "true" with a trailing space are both refused, unlike
        // the import mode, which ignores letter case.
        for (char const* lValue : {"maybe", "\"\"", "\"true \"", "TRUE", "-v"}) FailsWith(lName + " -v " + lValue, lUsage);
        EXPECT_TRUE(Params().GetBoolParam(lCommand.mEntry)) << lName;
    }
}

struct RateCase {
    char const* mValue;
    bool mAccepted;
};

// Accepted rates lie above 0 and go up to 1000 inclusive, so 1000 passes and 1000.001 does not.
// Zero of either sign, values that are not finite and text with trailing letters are refused.
RateCase const kRateCases[] = {
    {"30", true},       {"24.5", true},     {"1000", true},     {"0.001", true},   {"1e-6", true},
    {"0", false},       {"-0", false},      {"-5", false},      {"1000.001", false}, {"1001", false},
    {"1e999", false},   {"-1e999", false},  {"1e-50", false},   {"nan", false},    {"inf", false},
    {"\"abc\"", false}, {"\"30x\"", false},
};

TEST_F(OptionCommands, ResamplingRate) {
    char const kUsage[] = "Use syntax: VYNResamplingRate -v float";
    for (RateCase const& lCase : kRateCases) {
        std::string const lText = std::string("VYNResamplingRate -v ") + lCase.mValue;
        // The two rates start with different values, 12 and 14, so a refused command that altered
        // either one, or copied one to the other, would be noticed.
        Params().SetResamplingRate(12.0, false);
        Params().SetResamplingRate(14.0, true);
        if (lCase.mAccepted) {
            Succeeds(lText);
            double const lRate = std::strtod(lCase.mValue, nullptr);
            // Both sides are narrowed to float, so a rate such as 0.001, which has no exact binary
            // form, matches even if it is kept in single precision. One command must set the
            // export and the import rate alike.
            EXPECT_FLOAT_EQ(static_cast<float>(lRate), static_cast<float>(Params().GetDoubleParam(KVynUserParams::kExportSamplingRate)))
                << lText;
            EXPECT_FLOAT_EQ(static_cast<float>(lRate), static_cast<float>(Params().GetDoubleParam(KVynUserParams::kImportSamplingRate)))
                << lText;
        } else {
            FailsWith(lText, kUsage);
            EXPECT_EQ(12.0, Params().GetResamplingRate(false)) << lText;
            EXPECT_EQ(14.0, Params().GetResamplingRate(true)) << lText;
        }
    }
    for (char const* lArguments : kBadArguments) FailsWith(std::string("VYNResamplingRate ") + lArguments, kUsage);

    double const kInf = std::numeric_limits<double>::infinity();
    // Calls the range check directly with doubles at its edges. 1000.0000001 would round to 1000
    // as a float, yet it must be refused; 1e-46 is positive as a double but becomes 0 as a float,
    // whose smallest positive value is about 1.4e-45.
    for (double lRate : {std::nan(""), kInf, -kInf, 0.0, -1.0, 1000.0000001, 1e-46, std::numeric_limits<double>::max()})
        EXPECT_FALSE(CommandResamplingRate::IsAcceptedRate(lRate)) << lRate;
    for (double lRate : {1000.0, 30.0, 1e-30, 1e-6})
        EXPECT_TRUE(CommandResamplingRate::IsAcceptedRate(lRate)) << lRate;
}

TEST_F(OptionCommands, ImportMode) {
    char const kUsage[] = "Use syntax: VYNImportMode -v exmerge | add | merge";
    struct ModeCase {
        char const* mValue;
        KVynUserParams::ELoadMode mMode;
    } const kModes[] = {
        {"merge", KVynUserParams::kMerge},          {"add", KVynUserParams::kCreate},
        {"exmerge", KVynUserParams::kExclusiveMerge}, {"ExMerge", KVynUserParams::kExclusiveMerge},
        {"MERGE", KVynUserParams::kMerge},          {"-value \"Add\"", KVynUserParams::kCreate},
    };
    for (ModeCase const& lCase : kModes) {
        // Picks a starting mode that differs from the expected one: add for the merge rows, merge
        // for all others.
        Params().SetImportType(lCase.mMode == KVynUserParams::kMerge ? KVynUserParams::kCreate : KVynUserParams::kMerge);
        std::string const lValue = lCase.mValue;
        // A row that begins with a dash brings its own flag and is used as it stands; any other
        // gets "-v " in front, so "add" is run as "-v add".
        Succeeds("VYNImportMode " + (lValue[0] == '-' ? lValue : "-v " + lValue));
        EXPECT_EQ(lCase.mMode, Params().GetImportType()) << lCase.mValue;
    }
    // Only the whole word counts, so a longer word, a number or an inner space is refused.
    for (char const* lValue : {"exclusive", "\"ex merge\"", "\"\"", "1", "merge2", "\"merge;\""})
        FailsWith(std::string("VYNImportMode -v ") + lValue, kUsage);
    for (char const* lArguments : kBadArguments) FailsWith(std::string("VYNImportMode ") + lArguments, kUsage);
    // The last accepted row set add, and none of the refused commands may have changed it. A new
    // last row with another mode would need this line changed too.
    EXPECT_EQ(KVynUserParams::kCreate, Params().GetImportType());
}

// The two obsolete merge commands fail with the same message whatever follows them, even arguments
// that VYNImportMode accepts. VYNExportReplacePivotsByNulls instead succeeds with any arguments
// tried here, changes no setting and shows no error.
TEST_F(OptionCommands, LeftFromOlderVersions) {
    for (char const* lArguments : {"", " -v true", " -v merge", " -value exmerge"}) {
        FailsWith(std::string("VYNImportMerge") + lArguments, "VYNImportMerge: obsolete command. Use VYNImportMode instead.");
        FailsWith(std::string("VYNImportMergeAnimationOnly") + lArguments,
                  "VYNImportMergeAnimationOnly: obsolete command. Use VYNImportMode instead.");
    }
    for (char const* lArguments : {"", " -v true", " anything 1 2.5 \"x\""}) {
        std::vector<std::string> const lBefore = Snapshot();
        size_t const lErrors = vesk::Errors().size();
        Succeeds(std::string("VYNExportReplacePivotsByNulls") + lArguments);
        EXPECT_EQ(lBefore, Snapshot());
        EXPECT_EQ(lErrors, vesk::Errors().size());
    }
}

// A hostile value reaches no command: the interpreter hands it over as one
// argument, and the command compares or converts it, nothing more.
TEST_F(OptionCommands, HostileValues) {
    // After C++ unescaping, the command text still holds backslashes before the inner quotes, so
    // the quotes and semicolons stay part of one string value, which matches no mode.
    FailsWith("VYNImportMode -v \"merge\\\"; VYNCANARY; \\\"\"", "Use syntax: VYNImportMode -v exmerge | add | merge");
    FailsWith("VYNImportShowUI -v \"`VYNCANARY`\"", "Use syntax: VYNImportShowUI -v true|false");
    FailsWith("VYNResamplingRate -v \"$x\"", "Use syntax: VYNResamplingRate -v float");
    // Zero runs show that no part of the three values above was executed as a command.
    EXPECT_EQ(0u, vesk::CanaryRuns());
}

}  // namespace
