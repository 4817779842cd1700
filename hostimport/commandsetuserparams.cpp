/*
 * Stores the batch window's controls in the shared settings when called with "-caller" and one of
 * two known names; other calls succeed without changing those settings. The controls are all read
 * and the rate is checked before the first setting is written, so a failure leaves the settings as
 * they were and does not hide the window. After the writes the window is hidden and the settings
 * are saved.
 */
#include "hostimport/commandsetuserparams.h"

#include "host/vynveskuserparams.h"
#include "hostimport/commandoption.h"
#include "hostimport/vynveskwindows.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

namespace {

// The option commands define the same number for VYNExportApplyConstantKeyReducer; the two must
// stay equal.
unsigned int const kExportApplyCstKeyRed = 16;

}  // namespace

CommandSetUserParams::CommandSetUserParams() {}

CommandSetUserParams::~CommandSetUserParams() {}

void* CommandSetUserParams::creator() { return new CommandSetUserParams; }

MStatus CommandSetUserParams::doIt(MArgList const& pArgs) {
    using namespace VynVeskWindows;
    // Runs before the argument check, so even a call that does nothing else sends it to the host.
    MGlobal::executeCommand("commandEcho -st false", true, false);
    if (pArgs.length() != 2 || pArgs.asString(0) != "-caller") return MStatus::kSuccess;
    MString const lCaller = pArgs.asString(1);
    if (lCaller != "VYNVeskTranslator" && lCaller != "VYNCommandBatchDialog") return MStatus::kSuccess;

    int lImportUI = 0, lMode = 1, lExportUI = 0, lReducer = 0;
    double lRate = 0.0;
    bool const lRead = QueryInt((KString("checkBox -q -v ") + kImportUI).ToChars(), lImportUI) &&
                       QueryImportMode(kExclusiveMerge, kAddToNewScene, lMode) &&
                       QueryInt((KString("checkBox -q -v ") + kExportUI).ToChars(), lExportUI) &&
                       QueryInt((KString("checkBox -q -v ") + kApplyConstantKeyReducer).ToChars(), lReducer) &&
                       QueryDouble((KString("floatField -q -v ") + kFrameRate).ToChars(), lRate);
    if (!lRead) {
        displayError("VYNSetUserParams error: the batch window's controls cannot be read.");
        return MStatus::kFailure;
    }
    if (!CommandResamplingRate::IsAcceptedRate(lRate)) {
        displayError("VYNSetUserParams error: the resampling frame rate must be above 0 and at most 1000.");
        return MStatus::kFailure;
    }
    VynVeskUserParams& lParams = VynVeskUserParams::Instance();
    // Both window checkboxes are stored inverted: a ticked box (1) stores false, so the import or
    // export window is not shown, and a clear box (0) stores true.
    lParams.SetBoolParam(VynVeskUserParams::kImportShowUI, lImportUI == 0);
    lParams.SetImportType(static_cast<KVynUserParams::ELoadMode>(lMode));
    lParams.SetBoolParam(VynVeskUserParams::kExportShowUI, lExportUI == 0);
    lParams.SetBoolParam(kExportApplyCstKeyRed, lReducer != 0);
    lParams.SetResamplingRate(lRate, false);
    lParams.SetResamplingRate(lRate, true);
    MGlobal::executeCommand(MString("window -e -vis false ") + kBatchWindow, true, false);
    lParams.Save();
    return MStatus::kSuccess;
}

}  // namespace vynsdk_400
