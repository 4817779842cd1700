/*
 * Builds the import, export and batch windows as lists of host command texts, and runs and queries
 * them. Each builder appends its texts in the order the host must see them: window, column layout,
 * controls, then showWindow. A caller clears old windows with DeleteWindows, fills a list, and
 * gives it to RunTexts; the Query functions later read the controls back. The texts share state on
 * the host's side, namely control names, script variables and the current parent layout, so moving
 * one can change where later controls land or what they refer to.
 */
#include "hostimport/vynveskwindows.h"

#include <cstdio>

#include "host/vynveskhostinterface.h"
#include "host/vynveskuserparams.h"
#include "fronts/kvynimporter.h"
#include "scene/kvyntakeinfo.h"
#include "vesk/marrays.h"
#include "vesk/mglobal.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

namespace VynVeskWindows {

char const kImportWindow[] = "VYNIMPORTWINDOW";
char const kExportWindow[] = "VYNEXPORTWINDOW";
char const kBatchWindow[] = "VYNBATCHUIWINDOW";

char const kColumnLayout[] = "VYNCOLUMNLAYOUT";
char const kStatus[] = "VYNVESKSTATUS";
char const kProgressMeter[] = "VYNVESKPROGRESSMETER";
char const kButton[] = "VYNVESKBUTTON";
char const kCancelButton[] = "VYNCANCELBUTTON";
char const kTakeList[] = "VYNTAKELIST";
// The leading dollar sign makes these four script variables. They go into the texts unquoted, so
// the host puts in the control name each variable holds.
char const kExclusiveMerge[] = "$rb1_ExclusiveMerge";
char const kAddToNewScene[] = "$rb2_AddToNewScene";
char const kMerge[] = "$rb3_Merge";
char const kModeCollection[] = "$collection1";
char const kForceWeightNormalize[] = "VYNIMPORTFORCEWEIGHTNORMALIZE";
char const kDeformingNullToJoint[] = "VYNCONVERTDEFORMINGNULLTOJOINT";
char const kReplaceNullByPivots[] = "VYNREPLACENULLBYPIVOTS";
char const kHardEdges[] = "VYNEXPORTHARDEDGES";
char const kProtectDrivenKeys[] = "VYNIMPORTPROTECTDRIVENKEYS";
char const kFrameRate[] = "VYNFRAMERATEFIELD";
char const kApplyConstantKeyReducer[] = "VYNAPPLYCONSTANTKEYREDUCER";
char const kEmbedTextures[] = "VYNEXPORTEMBEDTEXTURES";
char const kConvertToTif[] = "VYNEXPORTCONVERT2TIF";
char const kImportUI[] = "VYNIMPORTUI";
char const kExportUI[] = "VYNEXPORTUI";

namespace {

// Toolkit entries the toolkit's table does not name.
unsigned int const kExportEmbedTexturesEntry = 7;
unsigned int const kExportConvertTiffEntry = 8;
unsigned int const kExportApplyCstKeyRedEntry = 16;

// Begins with a blank because it is appended directly to the window name.
char const kRowOfTwo[] =
    " -numberOfColumns 2 -columnWidth2 150 50 -columnAlign 1 \"left\"\t\t\t\t-columnAlign 2 \"left\" -columnAttach 1 "
    "\"both\" 0 -columnAttach 2 \"both\" 0";
// The widths suit children added in the order spacer, button, spacer, button. Texts that only
// assign a string variable create no control and so take up no column.
char const kRowOfFour[] =
    " -numberOfColumns 4 -columnWidth4 65 75 5 75 -columnAlign 2 \"center\"\t\t\t\t-columnAlign 4 \"center\" "
    "-columnAttach 2 \"both\" 0  \t\t\t\t-columnAttach 4 \"both\" 0";

// The literal without its quotes, for a slot inside a literal.
KString Inner(char const* pText) {
    // Relies on QuoteForCommand putting exactly one quote at each end; the escapes between them
    // are kept.
    KString const lQuoted = QuoteForCommand(pText);
    return lQuoted.Mid(1, lQuoted.GetLen() - 2);
}

void Add(KStringList& pTexts, KString const& pText) { pTexts.Add(pText.ToChars()); }

// The radio buttons of the import mode in a collection of their own, the
// current mode selected. The buttons take the names the host gives them,
// kept in host variables that the read-back and scripts use.
KString ModeGroup(int pMode) {
    // The collection and its buttons go into one text, but the variables must outlive it: the
    // import window edits the buttons through them in later texts.
    KString lText = KString("string ") + kModeCollection + " = `radioCollection`;";
    lText += KString("string ") + kExclusiveMerge + " = `radioButton -label \"Exclusive Merge\"`;";
    lText += KString("string ") + kAddToNewScene + " = `radioButton -label \"Add to new scene\"`;";
    lText += KString("string ") + kMerge + " = `radioButton -label \"Merge\"`;";
    // The numbers match those QueryImportMode returns: 0 exclusive merge, 1 merge, 2 add to new
    // scene. With any other value no select statement is written and the code picks no button.
    char const* lSelected = pMode == 0 ? kExclusiveMerge : pMode == 1 ? kMerge : pMode == 2 ? kAddToNewScene : nullptr;
    if (lSelected) lText += KString("\tradioCollection -edit -select ") + lSelected + " " + kModeCollection + ";";
    return lText;
}

// The two lines of a unit text, split at its first line break.
void UnitTexts(KStringList& pTexts, KString const& pUnit) {
    // Two labels are written in either case, so the window keeps its height. "a\nb" gives " a" and
    // " b"; a text without a break leaves the first label blank and goes whole into the second.
    int const lBreak = pUnit.Find('\n');
    KString const lFirst = lBreak < 0 ? KString() : pUnit.Left(static_cast<unsigned int>(lBreak));
    KString const lSecond = lBreak < 0 ? pUnit : pUnit.Mid(static_cast<unsigned int>(lBreak) + 1);
    Add(pTexts, KString("text -al \"left\" -label ") + QuoteForCommand((KString(" ") + lFirst).ToChars()) + " ");
    Add(pTexts, KString("text -al \"left\" -label ") + QuoteForCommand((KString(" ") + lSecond).ToChars()) + " ");
}

// "string $<variable> = <literal of: <command> -f <literal of file> -caller <literal of caller>>".
KString ButtonCommand(char const* pVariable, char const* pCommand, char const* pFileName, char const* pCaller) {
    // Quoting happens twice. The file and caller become literals inside the command, then the
    // whole command becomes a literal for the variable. Without the second pass the first inner
    // quote would end the string early.
    KString const lCommand = KString(pCommand) + " -f " + QuoteForCommand(pFileName) + " -caller " + QuoteForCommand(pCaller);
    return KString("string $") + pVariable + " = " + QuoteForCommand(lCommand.ToChars());
}

KString AboutText(char const* pParent) {
    // The doubled backslash leaves a backslash and an n in the text, so the host makes the line
    // break when it reads the label.
    return KString("text -p ") + pParent +
           " -label \"VYN Plug-in 6.0 for Vesk\\nCopyright (c) Quarn. Provided as is, without warranty of any kind.\" "
           "-al \"center\"";
}

}  // namespace

KString ShownName(char const* pFileName) {
    KString lName(pFileName ? pFileName : "");
    // 3 + 3 + 42 makes 48 again, so a name of 60 characters loses the 15 after its first three.
    // The cut comes before the escaping so that it cannot split an escape sequence; the escaped
    // result may be longer than 48.
    if (lName.GetLen() > 48) lName = lName.Left(3) + "..." + lName.Right(42);
    return Inner(lName.ToChars());
}

// The trailing blank matters: most callers append the control name or a further flag straight
// after it.
char const* CheckValue(bool pOn) { return pOn ? "-v true " : "-v false "; }

KString RateText(double pRate) {
    char lText[64];
    // Narrowing shows in the digits: 29.97 becomes "29.969999". It also bounds the length, as the
    // largest float has 39 digits before the point and fits the buffer with sign, decimals and
    // terminator.
    snprintf(lText, sizeof(lText), "%f", static_cast<double>(static_cast<float>(pRate)));
    return KString(lText);
}

void ImportWindowTexts(KStringList& pTexts, char const* pFileName, KVynImporter& pImporter, VynVeskUserParams& pParams) {
    KString const W(kImportWindow);
    // Taken before ResetImport is called below, so the radio buttons and the pivot box follow the
    // mode as it stood on entry, whereas the check box values are read after that call.
    int const lMode = static_cast<int>(pParams.GetImportType());
    Add(pTexts, KString("commandEcho -st false"));
    Add(pTexts, KString("window -rtf true -s false -t \"VYN Importer 6.0  \"  ") + W);
    Add(pTexts, KString("columnLayout -p ") + W + " -w 300 -co \"both\" 10 -rs 5 " + kColumnLayout);
    // The label's literal is opened here and closed after ShownName, which returns escaped text
    // without quotes of its own.
    Add(pTexts, KString("text -al \"left\" -label \"File : ") + ShownName(pFileName) + "\" ");
    Add(pTexts, KString("separator -hr true -st \"none\""));
    Add(pTexts, KString("text -label \"Choose the animation take to import\" -al \"left\""));
    int const lTakes = pImporter.GetTakeCount();
    // "No Animation." is always the first item, so take i of the importer stands at list position
    // i + 2, counting from 1. Code that reads the selection back has to allow for this shift.
    KString lList = KString("textScrollList -w 280 -p ") + W + " -h 64  -allowMultiSelection false -append \"No Animation.\"";
    for (int i = 0; i < lTakes; ++i) {
        KVynTakeInfo* lInfo = pImporter.GetTakeInfo(i);
        // A take without info still gets an empty entry; skipping it would shift the positions of
        // the takes after it.
        lList += KString(" -append ") + QuoteForCommand(lInfo ? lInfo->mName.ToChars() : "");
    }
    // Selects the last item: with three takes that is position 4, the third take, and with none it
    // is position 1, "No Animation.".
    lList += KString(" -selectIndexedItem ") + (lTakes + 1) + " " + kTakeList;
    Add(pTexts, lList);
    Add(pTexts, KString("separator -w 280;"));
    Add(pTexts, ModeGroup(lMode));
    Add(pTexts, KString("separator -w 280;"));
    pParams.ResetImport();
    UnitTexts(pTexts, pParams.GetMasterUnitStr(true));
    Add(pTexts, KString("separator -w 280;"));
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Pre-normalize weights\" -al \"left\" " +
                    CheckValue(pParams.GetBoolParam(VynVeskUserParams::kImportForceWeightNormalize)) + kForceWeightNormalize);
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Convert incoming deforming Nulls to Joints\" -al \"left\" " +
                    CheckValue(pParams.GetBoolParam(VynVeskUserParams::kImportDeformNullsAsJoints)) + kDeformingNullToJoint);
    // Starting from zero means that a version the importer leaves unset counts as 5 or older in
    // the test below.
    int lMajor = 0, lMinor = 0, lRevision = 0;
    pImporter.GetFileVersion(lMajor, lMinor, lRevision);
    KString lPivotValue;
    // The file version outranks the mode. A version 6 file gets the box off and disabled in any
    // mode; a version 5 file gets it on and disabled for modes 0 and 1, and enabled with the
    // stored value otherwise.
    if (lMajor > 5)
        lPivotValue = "-en false -v false";
    else if (lMode == 0 || lMode == 1)
        lPivotValue = "-en false -v true";
    else
        lPivotValue = CheckValue(pParams.GetBoolParam(KVynUserParams::kImportNullsToPivot));
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Merge pivot nodes as rotate axis and joint orient\" -al \"left\" " +
                    lPivotValue + " " + kReplaceNullByPivots);
    // Change commands for the mode buttons: either merge button ticks and disables the pivot box,
    // while "Add to new scene" enables it and leaves its tick alone. These texts must follow the
    // creation of the buttons, whose variables they use.
    KString const lTick = KString("\"checkBox -e -en false -v true ") + kReplaceNullByPivots + "\" ";
    Add(pTexts, KString("radioButton -edit -cc ") + lTick + kExclusiveMerge);
    Add(pTexts, KString("radioButton -edit -cc \"checkBox -e -en true ") + kReplaceNullByPivots + "\" " + kAddToNewScene);
    Add(pTexts, KString("radioButton -edit -cc ") + lTick + kMerge);
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Import Hard Edges \" -al \"left\" " +
                    CheckValue(pParams.GetBoolParam(VynVeskUserParams::kImportHardEdges)) + kHardEdges);
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Protect Driven Keys \" -al \"left\" " +
                    CheckValue(pParams.GetBoolParam(VynVeskUserParams::kProtectDrivenKeys)) + kProtectDrivenKeys);
    // The row becomes the current parent, so the label and the field, which name no parent, fill
    // its two columns. The separator after them names the window and so leaves the row.
    Add(pTexts, KString("rowLayout -p ") + W + kRowOfTwo);
    Add(pTexts, KString("text -label \"Resampling frame rate (fps)\""));
    Add(pTexts, KString("floatField -v ") + RateText(pParams.GetResamplingRate(true)) + " -precision 3 -step 1 " + kFrameRate);
    Add(pTexts, KString("separator -p ") + W + " -hr true -st \"none\"");
    // Must run before the button text that uses the variable. The caller name differs from the
    // translator's, which lets the command tell a press of this button from a file request.
    Add(pTexts, ButtonCommand("VYNImportButtonCommand", "VYNImport", pFileName, "VYNImportDialog"));
    Add(pTexts, KString("rowLayout -p ") + W + kRowOfFour);
    Add(pTexts, KString("separator -st \"none\""));
    Add(pTexts, KString("button -rs false -label \"Import\" -c $VYNImportButtonCommand  ") + kButton);
    Add(pTexts, KString("separator -st \"none\""));
    // Cancel only hides the window. Its controls and their shared names exist until DeleteWindows
    // removes it.
    Add(pTexts, KString("string $VYNCancelButtonCommand = \"window -e -vis false ") + W + "\"");
    Add(pTexts, KString("button -rs false -label \"Cancel\" -c $VYNCancelButtonCommand ") + kCancelButton);
    // Steps out of the four-column row, so that the next separator, which names no parent, is not
    // placed in it.
    Add(pTexts, KString("setParent ..;"));
    Add(pTexts, KString("separator -w 280 -st \"single\";"));
    Add(pTexts, KString("text -p ") + W + " -label \" \" -al \"center\" " + kStatus);
    Add(pTexts, KString("text -p ") + W + " -label \" \" -al \"center\" " + kProgressMeter);
    Add(pTexts, KString("separator -w 280 -st \"single\";"));
    Add(pTexts, KString("text -p ") + W +
                    " -label\"NOTICE: Because of known issues into Vesk's SDK,\\nimporting BlendShape animations and "
                    "creating\\nSkinClusters may take a very long time.\" -al \"left\"");
    Add(pTexts, KString("separator -p ") + W + " -st \"none\"");
    Add(pTexts, AboutText(kImportWindow));
    // Comes last so that the window appears with its controls already built.
    Add(pTexts, KString("showWindow ") + W);
}

void ExportWindowTexts(KStringList& pTexts, char const* pFileName, VynVeskUserParams& pParams) {
    KString const W(kExportWindow);
    Add(pTexts, KString("commandEcho -st false"));
    Add(pTexts, KString("window -rtf true -s false -t \"VYN Exporter 6.0  \"  ") + W);
    Add(pTexts, KString("columnLayout -p ") + W + " -w 300 -co \"both\" 10 -rs 5 " + kColumnLayout);
    Add(pTexts, KString("text -al \"left\" -label \"File : ") + ShownName(pFileName) + "\"");
    Add(pTexts, KString("separator -hr true -st \"none\""));
    Add(pTexts, KString("separator -w 280;"));
    // Called before any export value is read, so the unit text, the check boxes and the rate all
    // reflect the parameters after this call.
    pParams.ResetExport();
    UnitTexts(pTexts, pParams.GetMasterUnitStr(false));
    Add(pTexts, KString("separator -w 280;"));
    Add(pTexts, KString("checkBox -h 20 -label \"Apply constant key reducer filtering\" -al \"left\" ") +
                    CheckValue(pParams.GetBoolParam(kExportApplyCstKeyRedEntry)) + kApplyConstantKeyReducer);
    Add(pTexts, KString("rowLayout -p ") + W + kRowOfTwo);
    Add(pTexts, KString("text -label \"Resampling frame rate (fps)\""));
    Add(pTexts, KString("floatField -v ") + RateText(pParams.GetResamplingRate(false)) + " -precision 3 -step 1 " + kFrameRate);
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Export Hard Edges\" -al \"left\" " +
                    CheckValue(pParams.GetBoolParam(VynVeskUserParams::kExportHardEdges)) + kHardEdges);
    // Read once because it serves two boxes: it is the embed box's own value and decides whether
    // the TIFF box starts enabled.
    bool const lEmbed = pParams.GetBoolParam(kExportEmbedTexturesEntry);
    // The box is created disabled whatever its value, so it displays the setting without taking
    // clicks.
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Embed Textures\" -al \"left\" " + CheckValue(lEmbed) + "-en false  " +
                    kEmbedTextures);
    // Without embedding the TIFF box is disabled but still shows its stored value; with embedding
    // no enable flag is written.
    KString lTif = lEmbed ? KString() : KString("-en false ");
    lTif += CheckValue(pParams.GetBoolParam(kExportConvertTiffEntry));
    Add(pTexts, KString("checkBox -p ") + W + " -h 20 -label \"Portable format (TIFF)\" -al \"left\" " + lTif + kConvertToTif);
    // The backquoted query sits inside the literal, so it is evaluated when the change command
    // runs and sees the box's value at that time. The text follows both boxes because it edits one
    // and names the other.
    Add(pTexts, KString("checkBox -edit -cc \"checkBox -e -en `checkBox -q -v ") + kEmbedTextures + "` " +
                    kConvertToTif + "\" " + kEmbedTextures);
    Add(pTexts, KString("separator -p ") + W + " -hr true -st \"none\"");
    Add(pTexts, KString("rowLayout -p ") + W + kRowOfFour);
    Add(pTexts, KString("separator -st \"none\""));
    Add(pTexts, ButtonCommand("VYNExportButtonCommand", "VYNExport", pFileName, "VYNExportDialog"));
    Add(pTexts, KString("button -rs false -label \"Export\" -c $VYNExportButtonCommand  ") + kButton);
    Add(pTexts, KString("separator -st \"none\""));
    Add(pTexts, KString("button -rs false -label \"Cancel\" -c \"window -e -vis false ") + W + "\" " + kCancelButton);
    Add(pTexts, KString("setParent ..;"));
    Add(pTexts, KString("separator -w 280 -st \"single\";"));
    Add(pTexts, KString("text -p ") + W + " -label \" \" -al \"center\" " + kStatus);
    Add(pTexts, KString("text -p ") + W + " -label \" \" -al \"center\" " + kProgressMeter);
    Add(pTexts, KString("separator -w 280 -st \"single\";"));
    Add(pTexts, KString("separator -p ") + W + " -st \"none\"");
    Add(pTexts, AboutText(kExportWindow));
    Add(pTexts, KString("showWindow ") + W);
}

void BatchWindowTexts(KStringList& pTexts, VynVeskUserParams& pParams) {
    KString const W(kBatchWindow);
    // Window and layout share one text, parted by a semicolon, so they succeed or fail as a single
    // call in RunTexts.
    Add(pTexts, KString("\t\twindow -rtf true -s false -t \"VYN Batch Import/Export Settings Dialog\" ") + W + ";\t\tcolumnLayout -p " + W +
                    " -w 350 -co \"both\" 10 -rs 5 " + kColumnLayout);
    Add(pTexts, KString("text -al \"left\" -label \"VYN Import Settings\""));
    Add(pTexts, KString("separator -w 280 -st \"single\""));
    // The box is the inverse of the parameter: it offers batch mode, while the parameter says
    // whether the dialog is shown. A true parameter gives "-v false", and code that stores the box
    // must invert it again. The export box below works the same way.
    Add(pTexts, KString("checkBox -h 20 -label \"Batch Import Mode (No dialog on import VYN)\" -al \"left\"") +
                    (pParams.GetBoolParam(VynVeskUserParams::kImportShowUI) ? "-v false" : "-v true") + " " + kImportUI);
    Add(pTexts, ModeGroup(static_cast<int>(pParams.GetImportType())));
    Add(pTexts, KString("separator -hr true -st \"none\""));
    Add(pTexts, KString("separator -hr true -st \"none\""));
    Add(pTexts, KString("text -al \"left\" -label \"VYN Export Settings\""));
    Add(pTexts, KString("separator -w 280 -st \"single\""));
    Add(pTexts, KString("checkBox -h 20 -label \"Batch Export Mode (No dialog on export VYN)\" -al \"left\"") +
                    (pParams.GetBoolParam(VynVeskUserParams::kExportShowUI) ? "-v false" : "-v true") + " " + kExportUI);
    Add(pTexts, KString("checkBox -h 20 -label \"Apply constant key reducer filtering\" -al \"left\" ") +
                    CheckValue(pParams.GetBoolParam(kExportApplyCstKeyRedEntry)) + kApplyConstantKeyReducer);
    Add(pTexts, KString("separator -hr true -st \"none\""));
    Add(pTexts, KString("separator -hr true -st \"none\""));
    Add(pTexts, KString("separator -w 280 -st \"single\""));
    Add(pTexts, KString("rowLayout -p ") + W + kRowOfTwo);
    Add(pTexts, KString("text -label \"Resampling frame rate (fps)\""));
    // The window's single rate field starts from the same rate as the export window, not the
    // import one.
    Add(pTexts, KString("floatField -v ") + RateText(pParams.GetResamplingRate(false)) + " -precision 3 -step 1 " + kFrameRate);
    Add(pTexts, KString("separator -p ") + W + " -hr true -st \"none\"");
    Add(pTexts, KString("rowLayout -p ") + W + kRowOfFour);
    Add(pTexts, KString("separator -st \"none\""));
    // Each triple backslash and quote reaches the host as an escaped quote, which keeps the
    // caller's name inside the outer literal.
    Add(pTexts, KString("string $VYNOKButtonCommand = \"VYNSetUserParams -caller \\\"VYNCommandBatchDialog\\\"\""));
    Add(pTexts, KString("button -rs false -label \"   Store as Defaults   \" -c $VYNOKButtonCommand  ") + kButton);
    Add(pTexts, KString("separator -st \"none\""));
    Add(pTexts, KString("separator -p ") + W + " -st \"none\"");
    Add(pTexts, KString("showWindow ") + W);
}

void DeleteWindows(bool pDisplay) {
    for (char const* lWindow : {kImportWindow, kExportWindow, kBatchWindow}) {
        int lExists = 0;
        // A refused query leaves the answer at zero, and the window is then treated as absent. The
        // query itself is never displayed; pDisplay applies to the deletion alone.
        if (QueryInt((KString("window -ex ") + lWindow).ToChars(), lExists) && lExists != 0)
            MGlobal::executeCommand(MString("deleteUI ") + lWindow, pDisplay, false);
    }
}

bool RunTexts(KStringList const& pTexts, bool pDisplay) {
    // A failure is remembered but does not end the loop, so showWindow, the last text of each
    // window, is still run when a single control was refused.
    bool lAll = true;
    for (int i = 0; i < pTexts.GetCount(); ++i)
        if (!MGlobal::executeCommand(MString(pTexts.GetStringAt(i)), pDisplay, false)) lAll = false;
    return lAll;
}

bool QueryInt(char const* pQuery, int& pValue) {
    // The answer goes through a local, so a refused query leaves pValue as the caller set it and a
    // default placed there survives. QueryDouble keeps the same rule.
    int lValue = 0;
    if (!MGlobal::executeCommand(MString(pQuery), lValue, false, false)) return false;
    pValue = lValue;
    return true;
}

bool QueryDouble(char const* pQuery, double& pValue) {
    double lValue = 0.0;
    if (!MGlobal::executeCommand(MString(pQuery), lValue, false, false)) return false;
    pValue = lValue;
    return true;
}

// The button names may be literal names or script variables, as they are pasted into the query
// unquoted. On failure pMode keeps its old value.
bool QueryImportMode(char const* pExclusiveMerge, char const* pAddToNewScene, int& pMode) {
    int lSelected = 0;
    if (!QueryInt((KString("radioButton -q -sl ") + pExclusiveMerge).ToChars(), lSelected)) return false;
    if (lSelected != 0) {
        pMode = 0;
        return true;
    }
    if (!QueryInt((KString("radioButton -q -sl ") + pAddToNewScene).ToChars(), lSelected)) return false;
    // Merge is found by elimination and its button is not asked. Answers 0 then 1 give mode 2; 0
    // and 0 give mode 1, also when no button at all is selected.
    pMode = lSelected != 0 ? 2 : 1;
    return true;
}

}  // namespace VynVeskWindows

}  // namespace vynsdk_400
