/*
 * Runs an import around a driver that stays open between commands. doIt parses the arguments,
 * opens the file or reuses the driver already open for that name, and settles the take. It then
 * either shows the window and returns with the driver still open, or calls ImportFile, which
 * releases it. The window's button comes back through ReadBackAndImport, which needs that open
 * driver, writes the controls into the shared settings and ends in ImportFile too.
 */
#include "hostimport/commandimport.h"

#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "hostimport/commandoption.h"
#include "hostimport/import/vynveskimport.h"
#include "hostimport/vynveskwindows.h"
#include "kernel/base/kbaselib.h"
#include "kernel/strings/kstringlist.h"
#include "fronts/kvynimporter.h"
#include "scene/kvyntakeinfo.h"
#include "vesk/marrays.h"
#include "vesk/mglobal.h"

namespace vynsdk_400 {

namespace {

char const kUsage[] = "Use syntax: VYNImport -f \"filename\" [-t take_index_zero_based]";
char const kTakeNotFound[] = "VYNImport error: take not found.";
char const kWindowName[] = "VYNIMPORTWINDOW";

// The brackets appear only when the driver knows a reason: file "a.vyn" with reason "bad header"
// gives "the import of a.vyn failed (bad header); see the log file ...".
MString FailureText(KString const& pFile, KString const& pReason) {
    MString lText = MString("VYNImport error: the import of ") + pFile.ToChars() + " failed";
    if (!pReason.IsEmpty()) lText += MString(" (") + pReason.ToChars() + ")";
    return lText + "; see the log file " + KLib_GetMasterDirectory() + "vynvesklog.txt.";
}

}  // namespace

CommandImport::CommandImport() {}

CommandImport::~CommandImport() {}

void* CommandImport::creator() { return new CommandImport; }

// Options may come in any order. An unknown word, or a flag in last place without its value, is
// passed over without an error.
MStatus CommandImport::doIt(MArgList const& pArgs) {
    MString lFileName;
    bool lFileGiven = false;
    int lTake = -1;
    bool lDialog = false;
    bool lDiscard = false;
    unsigned const lCount = pArgs.length();
    for (unsigned i = 0; i < lCount; ++i) {
        MString const lArg = pArgs.asString(i);
        bool const lHasValue = i + 1 < lCount;
        if (lArg == "-caller" && lHasValue) {
            MString const lCaller = pArgs.asString(i + 1);
            // This caller ends the parsing; a file or take given before it still counts.
            if (lCaller == "VYNVeskTranslator") break;
            if (lCaller == "VYNImportDialog") lDialog = true;
        } else if ((lArg == "-f" || lArg == "-file") && lHasValue) {
            lFileName = pArgs.asString(i + 1);
            lFileGiven = true;
        } else if ((lArg == "-t" || lArg == "-take") && lHasValue) {
            MStatus lRead;
            lTake = pArgs.asInt(i + 1, &lRead);
            // A take that does not convert stops the command before the driver is touched, so a
            // file held open stays open.
            if (!lRead) {
                displayError(kUsage);
                return MStatus::kFailure;
            }
        } else if (lArg == "-discardChanges") {
            lDiscard = true;
        }
    }

    // Must come before the empty-name check, since the button's call may leave out the file and
    // rely on the open driver. The take and "-discardChanges" given as arguments have no effect on
    // this path.
    if (lDialog) return ReadBackAndImport(lFileName, lFileGiven);

    if (lFileName.length() == 0) {
        ReleaseImporter();
        displayError(kUsage);
        return MStatus::kFailure;
    }
    // A repeated call for the same name reuses the open driver and skips OpenProject. smFileName
    // outlives a release, so the name alone does not show that a file is open.
    if (smImporter && smFileName != lFileName.asChar()) ReleaseImporter();
    if (!smImporter) {
        smImporter = new VynVeskImport;
        smFileName = lFileName.asChar();
        MStatus const lOpen = smImporter->OpenProject(lFileName);
        if (!lOpen) {
            displayError(MString("VYNImport error: ") + smImporter->GetOpenFailureText().ToChars() + ".");
            // Must follow the error message, which takes its text from the driver. Without the
            // release, the next call for this name would find a driver and skip the open.
            ReleaseImporter();
            return lOpen;
        }
    }
    KVynImporter* lImporter = smImporter->GetImporter();
    lTake = ResolveTake(lTake, lImporter ? lImporter->GetTakeCount() : 0);
    // Unlike a failed open, both refusals below keep the driver, so another take of the same file
    // can be tried without opening it again.
    if (lTake == kNoSuchTake) {
        // A file that cannot be read whole may have lost its takes.
        if (smImporter->IsOpenFileDamaged()) {
            displayError(MString("VYNImport error: ") +
                         VynVeskImport::OpenedFileName(lFileName.asChar()).ToChars() + " is damaged or truncated: its takes cannot be read.");
            return MStatus::kFailure;
        }
        displayError(kTakeNotFound);
        return MStatus::kNotFound;
    }
    // Set on each run, because a reused driver may carry the choice of an earlier command.
    smImporter->SetDiscardChanges(lDiscard);

    // A host in batch mode has no windows: the import runs as without them.
    if (VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kImportShowUI) && !MGlobal::isBatchMode())
        return DisplayImportDialog(lFileName);

    // ImportFile deletes the driver, so smImporter must not be used after this call.
    MStatus const lStatus = ImportFile(lTake);
    if (lStatus) setResult("Success");
    return lStatus;
}

// With no take given, a file with two or more takes gets the first one, and a file with fewer gets
// -1. Examples as (index, count): (-1, 3) gives 0, (-1, 1) gives -1, (2, 3) gives 2, (3, 3) gives
// kNoSuchTake.
int CommandImport::ResolveTake(int pTakeIndex, int pTakeCount) {
    if (pTakeIndex >= pTakeCount) return kNoSuchTake;
    if (pTakeIndex < 0) return pTakeCount >= 2 ? 0 : -1;
    return pTakeIndex;
}

// Writes mSelect on each take it can get, so a mark already set on another take is cleared. For -1
// it switches the animation state off and leaves the marks alone. The label stays empty unless the
// take was found.
KString CommandImport::SelectTake(VynVeskImport& pDriver, int pTakeIndex) {
    KVynImporter* lImporter = pDriver.GetImporter();
    KString lLabel;
    if (!lImporter) return lLabel;
    if (pTakeIndex < 0) {
        lImporter->SetState(KVynImporter::kImportAnimation, false);
        return lLabel;
    }
    int const lCount = lImporter->GetTakeCount();
    for (int i = 0; i < lCount; ++i) {
        KVynTakeInfo* lInfo = lImporter->GetTakeInfo(i);
        if (!lInfo) continue;
        lInfo->mSelect = i == pTakeIndex;
        if (i == pTakeIndex) {
            pDriver.SetTakeName(lInfo->mName.ToChars());
            lLabel = KString("Importing take ") + lInfo->mName;
        }
    }
    return lLabel;
}

// The take is marked before Import runs, and the failure text is built before the release deletes
// the driver that holds the reason. The driver goes after a failure too, so a retry has to open
// the file again.
MStatus CommandImport::ImportFile(int pTakeIndex) {
    if (!smImporter) return MStatus::kFailure;
    KString const lLabel = SelectTake(*smImporter, pTakeIndex);
    VynVeskProgressMeter::Reset(VynVeskUserParams::Instance().GetBoolParam(VynVeskUserParams::kImportShowUI), kWindowName);
    VynVeskProgressMeter::Label(lLabel.ToChars());
    MStatus const lStatus = smImporter->Import();
    if (!lStatus) displayError(FailureText(VynVeskImport::OpenedFileName(smFileName.ToChars()), smImporter->GetLastErrorText()));
    ReleaseImporter();
    return lStatus;
}

// Success means only that the window came up, so no result is set here. The driver stays open for
// the window's button.
MStatus CommandImport::DisplayImportDialog(MString const& pFileName) {
    if (!smImporter || !smImporter->GetImporter()) {
        displayError("VYNImport error: no file is open for the import window.");
        return MStatus::kFailure;
    }
    VynVeskWindows::DeleteWindows(false);
    KStringList lTexts;
    VynVeskWindows::ImportWindowTexts(lTexts, pFileName.asChar(), *smImporter->GetImporter(), VynVeskUserParams::Instance());
    if (!VynVeskWindows::RunTexts(lTexts, false)) {
        displayError("VYNImport error: the import window could not be opened.");
        return MStatus::kFailure;
    }
    return MStatus::kSuccess;
}

// Another command may have released or replaced the driver while the window was up, so the driver
// and any given name are checked again first.
MStatus CommandImport::ReadBackAndImport(MString const& pFileName, bool pFileGiven) {
    using namespace VynVeskWindows;
    if (!smImporter || !smImporter->GetImporter()) {
        displayError("VYNImport error: no file is open for the import window.");
        return MStatus::kFailure;
    }
    if (pFileGiven && smFileName != pFileName.asChar()) {
        displayError("VYNImport error: the import window's file is no longer the open one.");
        return MStatus::kFailure;
    }
    MGlobal::executeCommand(MString("text -e -label \"Importing...\" ") + kStatus, false, false);

    // Every control is read and checked before any setting changes.
    int lMode = 1;
    MIntArray lSelected;
    int lNormalize = 0, lNullsToJoints = 0, lPivots = 0, lHardEdges = 0, lDrivenKeys = 0;
    double lRate = 0.0;
    // Stops at the first control that cannot be read. The pivot checkbox is asked for only in mode
    // 2.
    bool lRead = QueryImportMode(kExclusiveMerge, kAddToNewScene, lMode) &&
                 MGlobal::executeCommand(MString("textScrollList -q -sii ") + kTakeList, lSelected, false, false) &&
                 QueryInt((KString("checkBox -q -v ") + kForceWeightNormalize).ToChars(), lNormalize) &&
                 QueryInt((KString("checkBox -q -v ") + kDeformingNullToJoint).ToChars(), lNullsToJoints) &&
                 (lMode != 2 || QueryInt((KString("checkBox -q -v ") + kReplaceNullByPivots).ToChars(), lPivots)) &&
                 QueryDouble((KString("floatField -q -v ") + kFrameRate).ToChars(), lRate) &&
                 QueryInt((KString("checkBox -q -v ") + kHardEdges).ToChars(), lHardEdges) &&
                 QueryInt((KString("checkBox -q -v ") + kProtectDrivenKeys).ToChars(), lDrivenKeys);
    if (!lRead) {
        displayError("VYNImport error: the import window's controls cannot be read.");
        return MStatus::kFailure;
    }
    // List positions count from 1 and the first row means no take. With 3 takes, row 1 gives -1,
    // row 2 gives take 0, row 4 gives take 2 and row 5 is refused. No selection also gives -1.
    int lTake = -1;
    if (lSelected.length() > 0) {
        int const lCount = smImporter->GetImporter()->GetTakeCount();
        int const lPosition = lSelected[0];
        if (lPosition < 1 || lPosition > lCount + 1) {
            displayError(kTakeNotFound);
            return MStatus::kNotFound;
        }
        lTake = lPosition - 2;
    }
    if (!CommandResamplingRate::IsAcceptedRate(lRate)) {
        displayError("VYNImport error: the resampling frame rate must be above 0 and at most 1000.");
        return MStatus::kFailure;
    }

    VynVeskUserParams& lParams = VynVeskUserParams::Instance();
    lParams.SetImportType(static_cast<KVynUserParams::ELoadMode>(lMode));
    lParams.SetBoolParam(VynVeskUserParams::kImportForceWeightNormalize, lNormalize == 1);
    lParams.SetBoolParam(VynVeskUserParams::kImportDeformNullsAsJoints, lNullsToJoints == 1);
    // Outside mode 2 the checkbox was not read and lPivots is still 0, so the entry is set to true
    // whatever the window shows.
    lParams.SetBoolParam(KVynUserParams::kImportNullsToPivot, lMode != 2 || lPivots == 1);
    lParams.SetResamplingRate(lRate, true);
    lParams.SetResamplingRate(lRate, false);
    lParams.SetBoolParam(VynVeskUserParams::kImportHardEdges, lHardEdges == 1);
    lParams.SetBoolParam(VynVeskUserParams::kProtectDrivenKeys, lDrivenKeys == 1);

    // Clears a "-discardChanges" left on the driver by the command that opened the window.
    smImporter->SetDiscardChanges(false);
    MStatus const lStatus = ImportFile(lTake);
    if (lStatus) setResult("Success");
    // The driver is gone by now, so the window is closed after a failed import as well, if it
    // still exists.
    int lExists = 0;
    if (QueryInt((KString("window -ex ") + kImportWindow).ToChars(), lExists) && lExists != 0)
        MGlobal::executeCommand(MString("deleteUI ") + kImportWindow, false, false);
    // Saved whatever the outcome, so the choices made in the window outlast a failed import.
    lParams.Save();
    return lStatus;
}

}  // namespace vynsdk_400
