/*
 * Runs the export command, either straight away or by way of a settings window. A plain call
 * exports at once or, when the user parameters ask for a window and the host is not in batch mode,
 * only opens it. A call marked as coming from the dialog copies the window's controls into the
 * shared parameters, exports, closes the window and saves the parameters. Both exporting paths go
 * through ExportFile, which also hands back the cause of a failure for the message.
 */
#include "hostimport/commandexport.h"

#include "host/export/vynveskexport.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "hostimport/commandoption.h"
#include "hostimport/vynveskwindows.h"
#include "kernel/base/kbaselib.h"
#include "kernel/strings/kstringlist.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

namespace {

char const kUsage[] = "Use syntax: VYNExport -f \"filename\"";
unsigned int const kEmbedTexturesEntry = 7;
unsigned int const kExportConvertTiff = 8;
unsigned int const kExportApplyCstKeyRed = 16;

// With the cause the driver knows, naming the file.
MString FailureText(KString const& pCause) {
    MString lText("VYNExport error: the export failed");
    if (!pCause.IsEmpty()) lText += MString(": ") + pCause.ToChars();
    return lText + "; see the log file " + KLib_GetMasterDirectory() + "vynvesklog.txt.";
}

}  // namespace

CommandExport::CommandExport() {}

CommandExport::~CommandExport() {}

void* CommandExport::creator() { return new CommandExport; }

MStatus CommandExport::doIt(MArgList const& pArgs) {
    unsigned const lCount = pArgs.length();
    bool lDialog = false;
    // Stops one short of the end because each flag needs a value after it; a flag in last place is
    // ignored. An unknown caller does not end the search, so a later "-caller" can still count.
    for (unsigned i = 0; i + 1 < lCount; ++i) {
        if (pArgs.asString(i) != "-caller") continue;
        MString const lCaller = pArgs.asString(i + 1);
        if (lCaller == "VYNVeskTranslator") break;
        if (lCaller == "VYNExportDialog") {
            lDialog = true;
            break;
        }
    }
    MString lFileName;
    for (unsigned i = 0; i + 1 < lCount; ++i) {
        MString const lArg = pArgs.asString(i);
        if (lArg == "-f" || lArg == "-file") {
            lFileName = pArgs.asString(i + 1);
            break;
        }
    }
    if (lFileName.length() == 0) {
        displayError(kUsage);
        return MStatus::kFailure;
    }
    if (lDialog) {
        // On unreadable controls or a refused rate the window stays open and nothing is exported
        // or saved.
        if (!ReadBack()) return MStatus::kFailure;
        KString lCause;
        MStatus const lStatus = ExportFile(lFileName, &lCause);
        if (lStatus)
            setResult("Success");
        else
            displayError(FailureText(lCause));
        int lExists = 0;
        // Asks first whether the window exists, since the user may have closed it during the
        // export and deleteUI fails on a missing window.
        if (VynVeskWindows::QueryInt((KString("window -ex ") + VynVeskWindows::kExportWindow).ToChars(), lExists) && lExists != 0)
            MGlobal::executeCommand(MString("deleteUI ") + VynVeskWindows::kExportWindow, false, false);
        // Runs whether or not the export succeeded, so the settings from the window are kept after
        // a failure.
        VynVeskUserParams::Instance().Save();
        return lStatus;
    }
    // A host in batch mode has no windows: the export runs as without them.
    if (VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kExportShowUI) && !MGlobal::isBatchMode())
        return DisplayExportDialog(lFileName);
    KString lCause;
    MStatus const lStatus = ExportFile(lFileName, &lCause);
    if (lStatus)
        setResult("Success");
    else
        displayError(FailureText(lCause));
    return lStatus;
}

bool CommandExport::ReadBack() {
    using namespace VynVeskWindows;
    int lReducer = 0, lHardEdges = 0, lEmbed = 0, lTiff = 0;
    double lRate = 0.0;
    // The first control that cannot be read ends the chain. Values go into locals, so the shared
    // parameters change only after all five reads and the rate check have passed.
    bool const lRead = QueryInt((KString("checkBox -q -v ") + kApplyConstantKeyReducer).ToChars(), lReducer) &&
                       QueryDouble((KString("floatField -q -v ") + kFrameRate).ToChars(), lRate) &&
                       QueryInt((KString("checkBox -q -v ") + kHardEdges).ToChars(), lHardEdges) &&
                       QueryInt((KString("checkBox -q -v ") + kEmbedTextures).ToChars(), lEmbed) &&
                       QueryInt((KString("checkBox -q -v ") + kConvertToTif).ToChars(), lTiff);
    if (!lRead) {
        displayError("VYNExport error: the export window's controls cannot be read.");
        return false;
    }
    if (!CommandResamplingRate::IsAcceptedRate(lRate)) {
        displayError("VYNExport error: the resampling frame rate must be above 0 and at most 1000.");
        return false;
    }
    VynVeskUserParams& lParams = VynVeskUserParams::Instance();
    lParams.SetBoolParam(kExportApplyCstKeyRed, lReducer != 0);
    // The one rate in the window is stored for both values of the flag.
    lParams.SetResamplingRate(lRate, false);
    lParams.SetResamplingRate(lRate, true);
    lParams.SetBoolParam(VynVeskUserParams::kExportHardEdges, lHardEdges == 1);
    lParams.SetBoolParam(kEmbedTexturesEntry, lEmbed == 1);
    lParams.SetBoolParam(kExportConvertTiff, lTiff == 1);
    return true;
}

MStatus CommandExport::DisplayExportDialog(MString const& pFileName) {
    VynVeskWindows::DeleteWindows(false);
    KStringList lTexts;
    VynVeskWindows::ExportWindowTexts(lTexts, pFileName.asChar(), VynVeskUserParams::Instance());
    if (!VynVeskWindows::RunTexts(lTexts, false)) {
        displayError("VYNExport error: the export window could not be opened.");
        return MStatus::kFailure;
    }
    // Success here means that the window is open; this call exports nothing.
    return MStatus::kSuccess;
}

MStatus CommandExport::ExportFile(MString const& pFileName, KString* pCause) {
    VynVeskExport lExport;
    // The meter is reset before the label is set and the export starts, so that it begins afresh
    // for this run.
    VynVeskProgressMeter::Reset(VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kExportShowUI),
                                VynVeskWindows::kExportWindow);
    VynVeskProgressMeter::Label("Exporting...");
    MStatus const lStatus = lExport.Export(pFileName.asChar());
    // Copied out before lExport is destroyed on return, and on success as well; callers look at it
    // only when the status is a failure.
    if (pCause) *pCause = lExport.GetLastErrorText();
    return lStatus;
}

}  // namespace vynsdk_400
