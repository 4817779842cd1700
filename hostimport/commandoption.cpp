/*
 * Turns short script commands into changes of the shared settings object. A command that takes a
 * value checks the argument shape with HasValueFlag, converts and checks the value, and only then
 * writes the setting and calls Succeed; an earlier stop goes through UsageError and leaves the
 * settings as they were. The boolean commands share one doIt and differ in the entry and usage
 * text their constructors pass. The commands left from older versions, at the end, read no
 * arguments and touch no setting.
 */
#include "hostimport/commandoption.h"

#include "host/vynveskuserparams.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

namespace {

// Toolkit entries the toolkit's table does not name.
unsigned int const kExportEmbedTextures = 7;
unsigned int const kExportConvert_2Tiff = 8;
unsigned int const kExportApplyCstKeyRed = 16;

char const kSuccess[] = "Success";
char const kRateUsage[] = "Use syntax: VYNResamplingRate -v float";
char const kModeUsage[] = "Use syntax: VYNImportMode -v exmerge | add | merge";
// The limit itself is accepted. The error messages here and in the two window commands spell the
// number out, so they have to change with it.
double const kMaxRate = 1000.0;

}  // namespace

CommandOption::CommandOption() {}

CommandOption::~CommandOption() {}

// The count is checked first, so both arguments exist when doIt goes on to read index 1. Extra
// words are refused: "-v true x" has three arguments and fails.
bool CommandOption::HasValueFlag(MArgList const& pArgs) {
    if (pArgs.length() != 2) return false;
    MString const lFlag = pArgs.asString(0);
    return lFlag == "-v" || lFlag == "-value";
}

// Answers the failure itself, so a caller can show the text and return in one statement.
MStatus CommandOption::UsageError(char const* pUsage) {
    displayError(MString(pUsage));
    return MStatus::kFailure;
}

MStatus CommandOption::Succeed() {
    setResult(MString(kSuccess));
    return MStatus::kSuccess;
}

// Keeps the pointer and not a copy, so the text must outlive the command; the constructors below
// pass string literals.
CommandBoolOption::CommandBoolOption(unsigned int pEntry, char const* pUsage) : mEntry(pEntry), mUsage(pUsage) {}

CommandBoolOption::~CommandBoolOption() {}

MStatus CommandBoolOption::doIt(MArgList const& pArgs) {
    if (!HasValueFlag(pArgs)) return UsageError(mUsage);
    // A value that is no boolean is no "false".
    MStatus lConverted;
    // The status has to be asked for, because the returned bool alone cannot tell "false" from a
    // failed conversion.
    bool const lValue = pArgs.asBool(1, &lConverted);
    if (!lConverted) return UsageError(mUsage);
    VynVeskUserParams::Instance().SetBoolParam(mEntry, lValue);
    return Succeed();
}

// While this entry is false, VYNImport imports at once instead of showing its window.
CommandImportShowUI::CommandImportShowUI() : CommandBoolOption(VynVeskUserParams::kImportShowUI, "Use syntax: VYNImportShowUI -v true|false") {}

void* CommandImportShowUI::creator() { return new CommandImportShowUI; }

// The import window writes this entry too and sets it to true outside mode 2, so such an import
// replaces the value set here.
CommandImportMergeBackNullPivots::CommandImportMergeBackNullPivots() : CommandBoolOption(KVynUserParams::kImportNullsToPivot, "Use syntax: VYNImportMergeBackNullPivots -v true|false") {}

void* CommandImportMergeBackNullPivots::creator() { return new CommandImportMergeBackNullPivots; }

CommandImportConvertDeformingNullsToJoint::CommandImportConvertDeformingNullsToJoint() : CommandBoolOption(VynVeskUserParams::kImportDeformNullsAsJoints, "Use syntax: VYNImportConvertDeformingNullsToJoint -v true|false") {}

void* CommandImportConvertDeformingNullsToJoint::creator() { return new CommandImportConvertDeformingNullsToJoint; }

CommandImportHardEdges::CommandImportHardEdges() : CommandBoolOption(VynVeskUserParams::kImportHardEdges, "Use syntax: VYNImportHardEdges -v true|false") {}

void* CommandImportHardEdges::creator() { return new CommandImportHardEdges; }

CommandImportProtectDrivenKeys::CommandImportProtectDrivenKeys() : CommandBoolOption(VynVeskUserParams::kProtectDrivenKeys, "Use syntax: VYNImportProtectDrivenKeys -v true|false") {}

void* CommandImportProtectDrivenKeys::creator() { return new CommandImportProtectDrivenKeys; }

CommandExportShowUI::CommandExportShowUI() : CommandBoolOption(VynVeskUserParams::kExportShowUI, "Use syntax: VYNExportShowUI -v true|false") {}

void* CommandExportShowUI::creator() { return new CommandExportShowUI; }

CommandExportApplyConstantKeyReducer::CommandExportApplyConstantKeyReducer() : CommandBoolOption(kExportApplyCstKeyRed, "Use syntax: VYNExportApplyConstantKeyReducer -v true|false") {}

void* CommandExportApplyConstantKeyReducer::creator() { return new CommandExportApplyConstantKeyReducer; }

CommandExportEmbeddedTextures::CommandExportEmbeddedTextures() : CommandBoolOption(kExportEmbedTextures, "Use syntax: VYNExportEmbeddedTextures -v true|false") {}

void* CommandExportEmbeddedTextures::creator() { return new CommandExportEmbeddedTextures; }

CommandExportConvert2Tif::CommandExportConvert2Tif() : CommandBoolOption(kExportConvert_2Tiff, "Use syntax: VYNExportConvert2Tif -v true|false") {}

void* CommandExportConvert2Tif::creator() { return new CommandExportConvert2Tif; }

CommandExportHardEdges::CommandExportHardEdges() : CommandBoolOption(VynVeskUserParams::kExportHardEdges, "Use syntax: VYNExportHardEdges -v true|false") {}

void* CommandExportHardEdges::creator() { return new CommandExportHardEdges; }

CommandExportInAscii::CommandExportInAscii() : CommandBoolOption(KVynUserParams::kAsciiVyn, "Use syntax: VYNExportInAscii -v true|false") {}

void* CommandExportInAscii::creator() { return new CommandExportInAscii; }

CommandResamplingRate::~CommandResamplingRate() {}

void* CommandResamplingRate::creator() { return new CommandResamplingRate; }

// The import window and the batch window use this test too, so they accept the same rates as the
// command. For example 1e-50 passes the first check as a double but becomes 0 as a float and is
// refused.
bool CommandResamplingRate::IsAcceptedRate(double pRate) {
    // NaN fails both comparisons, infinities one; narrowing is then safe.
    if (!(pRate > 0.0 && pRate <= kMaxRate)) return false;
    // The settings hold rates in single precision: a tiny rate held as 0
    // would be refused there after this command had reported success.
    return static_cast<float>(pRate) > 0.0f;
}

MStatus CommandResamplingRate::doIt(MArgList const& pArgs) {
    if (!HasValueFlag(pArgs)) return UsageError(kRateUsage);
    MStatus lConverted;
    double const lRate = pArgs.asDouble(1, &lConverted);
    if (!lConverted) return UsageError(kRateUsage);
    if (!IsAcceptedRate(lRate)) {
        // Two errors are shown: the usage text, then the range with the value as it was typed.
        MStatus const lStatus = UsageError(kRateUsage);
        displayError(MString("VYNResamplingRate: the rate must be above 0 and at most 1000, not ") + pArgs.asString(1));
        return lStatus;
    }
    VynVeskUserParams& lParams = VynVeskUserParams::Instance();
    // The second argument picks the rate: false for export, true for import.
    lParams.SetResamplingRate(lRate, false);
    lParams.SetResamplingRate(lRate, true);
    return Succeed();
}

CommandImportMode::~CommandImportMode() {}

void* CommandImportMode::creator() { return new CommandImportMode; }

MStatus CommandImportMode::doIt(MArgList const& pArgs) {
    if (!HasValueFlag(pArgs)) return UsageError(kModeUsage);
    // Only the mode word is folded to lower case, so "ExMerge" works; the flag was already
    // compared exactly.
    MString const lWord = pArgs.asString(1).toLowerCase();
    KVynUserParams::ELoadMode lMode;
    if (lWord == "merge") {
        lMode = KVynUserParams::kMerge;
    } else if (lWord == "add") {
        // The script word and the enum name differ here: "add" selects kCreate.
        lMode = KVynUserParams::kCreate;
    } else if (lWord == "exmerge") {
        lMode = KVynUserParams::kExclusiveMerge;
    } else {
        // Returning here keeps lMode from being used without a value.
        return UsageError(kModeUsage);
    }
    VynVeskUserParams::Instance().SetImportType(lMode);
    return Succeed();
}

CommandImportMerge::~CommandImportMerge() {}

void* CommandImportMerge::creator() { return new CommandImportMerge; }

// The arguments are ignored. The failure lets an old script notice that no mode was set.
MStatus CommandImportMerge::doIt(MArgList const&) {
    displayError(MString("VYNImportMerge: obsolete command. Use VYNImportMode instead."));
    return MStatus::kFailure;
}

CommandImportMergeAnimationOnly::~CommandImportMergeAnimationOnly() {}

void* CommandImportMergeAnimationOnly::creator() { return new CommandImportMergeAnimationOnly; }

MStatus CommandImportMergeAnimationOnly::doIt(MArgList const&) {
    displayError(MString("VYNImportMergeAnimationOnly: obsolete command. Use VYNImportMode instead."));
    return MStatus::kFailure;
}

CommandExportReplacePivotsByNulls::~CommandExportReplacePivotsByNulls() {}

void* CommandExportReplacePivotsByNulls::creator() { return new CommandExportReplacePivotsByNulls; }

// Unlike the two obsolete commands above it reports success, so an old script that checks the
// status carries on.
MStatus CommandExportReplacePivotsByNulls::doIt(MArgList const&) { return Succeed(); }

}  // namespace vynsdk_400
