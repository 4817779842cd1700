/*
 * Drives one export from the host scene to a file. Export checks the target, opens the log, walks
 * the host scene into mScene, settles names, then runs the animation, scale, binding and shape
 * steps before WriteVynFile hands the scene to an exporter. The steps share mManager, the path map
 * and the log and work on what earlier ones left, so their order matters: a duplicate name, for
 * instance, ends the work before animation is exported. The log, the selection list and the host
 * restore object live only as long as one Export call.
 */
#include "host/export/vynveskexport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurvefiltermatrixconverter.h"
#include "host/export/kveskexportcamerainfo.h"
#include "host/kvynpivotreplacement.h"
#include "host/vynveskcharacterbridge.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskdebug.h"
#include "host/vynveskhostrestore.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynvesktaketag.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/kpath.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/time/ktime.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "vesk/mglobal.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

char const kTakeName[] = "Take 001";
char const kWarningTitle[] = "VYN Export Warning";
char const kErrorTitle[] = "VYN Export Error";
// Settings of the toolkit's table the driver reads by index.
unsigned int const kExportEmbedTextures = 7;
// Names listed in one message, at most.
int const kListedNames = 40;

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }

void Log(VynLogFile* pLog, char const* pLine) {
    // A null log drops the line, so callers need no test of their own.
    if (pLog) *pLog += pLine;
}

void LogWarning(VynLogFile* pLog, char const* pTitle, char const* pMessage) {
    KString lLine(pTitle);
    lLine += ": ";
    lLine += pMessage;
    Log(pLog, lLine.ToChars());
}

void ShowDialog(char const* pTitle, KString const& pText) {
    // With the UI setting off nothing is shown, so a message that must not be lost has to go to
    // the log as well.
    if (!Params().GetBoolParam(VynVeskUserParams::kExportShowUI)) return;
    VynVeskConfirmDialog::ShowMessage(pTitle, pText.ToChars());
}

// A name holds a namespace when a ":" follows its class prefix.
bool HasNamespace(char const* pName, char const* pPrefix) {
    if (!pName) return false;
    size_t lPrefix = std::strlen(pPrefix);
    // The prefix is skipped because it holds colons itself. "Material::ns:red" is searched from
    // "ns:red" and counts as having a namespace, "Material::red" from "red" and does not. A name
    // without the prefix is searched whole.
    char const* lFrom = std::strncmp(pName, pPrefix, lPrefix) == 0 ? pName + lPrefix : pName;
    return std::strchr(lFrom, ':') != nullptr;
}

}  // namespace

VynVeskExport::VynVeskExport()
    : KVynPluginBase(),
      mManager(VynVeskSdkManager::eExport),
      mRootNode(nullptr),
      mScene(nullptr),
      mCameraInfoMap(20),
      mBindPoseConflicts(20),
      mWrapWarningShown(false),
      mBindPoseConflict(false),
      mPromptedNodes(20),
      mSelectionList(nullptr),
      mLog(nullptr),
      mLimbNodeSize(100.0),
      mRestore(nullptr) {
    // Host paths differ by letter case: the maps keep it.
    mCameraInfoMap.SetCaseSensitive(true);
    mBindPoseConflicts.SetCaseSensitive(true);
    mScene = mManager.CreateKVynScene();
    // Both pointers may stay null after construction; Export tests them and returns failure before
    // any step uses them.
    mRootNode = mScene ? mScene->GetRootNode() : nullptr;
}

VynVeskExport::~VynVeskExport() {
    ClearCameraInfos();
    delete mRestore;
    delete mSelectionList;
    delete mLog;
}

void VynVeskExport::ClearCameraInfos() {
    // The map holds untyped pointers and cannot free what they point to, so each info is deleted
    // as its real type before Clear drops the entries.
    for (int i = 0; i < mCameraInfoMap.GetCount(); ++i) delete reinterpret_cast<KVeskExportCameraInfo*>(mCameraInfoMap.GetFromIndex(i));
    mCameraInfoMap.Clear();
}

VynVeskNode* VynVeskExport::FindByPath(char const* pFullPathName) const {
    return mPathMap.NodeOf(mPathMap.IdOf(pFullPathName));
}

KVeskExportCameraInfo* VynVeskExport::FindCameraInfo(char const* pKey) const {
    return pKey ? reinterpret_cast<KVeskExportCameraInfo*>(mCameraInfoMap.Get(pKey)) : nullptr;
}

void VynVeskExport::RecordPath(char const* pFullPathName, VynVeskNode* pNode) {
    if (pFullPathName && pNode) mPathMap.Record(pFullPathName, pNode);
}

void VynVeskExport::RecordPath(MDagPath const& pPath, VynVeskNode* pNode) { mPathMap.Record(pPath, pNode); }

// No list means no restriction: every path counts as selected unless Export was asked for the
// selection only.
bool VynVeskExport::Selected(MDagPath const& pPath) const { return !mSelectionList || mSelectionList->hasItem(pPath); }

void VynVeskExport::Message(char const* pTitle, KString const& pDialogText) { ShowDialog(pTitle, pDialogText); }

KString VynVeskExport::WrittenFileName(char const* pFileName) {
    KString lName(pFileName ? pFileName : "");
    KString const lExtension = ExtractFileExtension(lName.ToChars()).Lower();
    // The extension is compared in lower case, so "a.VYN" stays as it is, while "shot" becomes
    // "shot.vyn" and "shot.ma" becomes "shot.ma.vyn".
    if (lExtension != "vyn" && lExtension != "tmp") lName += ".vyn";
    return lName;
}

// Returns the reason the target cannot be written, or an empty string when none was found. The
// folder is tested before the file, so the message names the first obstacle on the way; an
// existing regular file is no problem.
KString VynVeskExport::TargetProblem(char const* pWrittenName) {
    KString const lName(pWrittenName ? pWrittenName : "");
    KString lFolder = ExtractDirectoryFromFilePath(lName.ToChars());
    // A bare file name has no folder part and is written to the current directory.
    if (lFolder.IsEmpty()) lFolder = ".";
    struct stat lInfo;
    if (stat(lFolder.ToChars(), &lInfo) != 0)
        return KString("cannot write ") + lName + ": the folder " + lFolder + " does not exist";
    if (!S_ISDIR(lInfo.st_mode)) return KString("cannot write ") + lName + ": " + lFolder + " is not a folder";
    // Creating a file in a folder takes both write and search permission on it.
    if (access(lFolder.ToChars(), W_OK | X_OK) != 0)
        return KString("cannot write ") + lName + ": the folder " + lFolder + " may not be written to (" + std::strerror(errno) + ")";
    if (stat(lName.ToChars(), &lInfo) == 0 && S_ISDIR(lInfo.st_mode)) return KString("cannot write ") + lName + ": it is a directory";
    return KString();
}

MStatus VynVeskExport::Export(char const* pFileName) {
    MStatus lStatus = MStatus::kSuccess;
    // Emptied first, so that a message from an earlier run is not taken for this one's.
    mLastError.Empty();
    if (!mScene || !mRootNode || !pFileName) return MStatus::kFailure;
    // A target that cannot be written is said before any work, with its cause.
    KString const lProblem = TargetProblem(WrittenFileName(pFileName).ToChars());
    // What the export changes in the host comes back on every way out.
    delete mRestore;
    mRestore = new VynVeskHostRestore();

    // 1-2. Selection and log.
    if (Params().GetBoolParam(VynVeskUserParams::kExportSelectionOnly)) {
        // From here Selected answers true only for items in this list. The pointer stays null when
        // the whole scene is exported.
        mSelectionList = new MSelectionList();
        DebugCheckStatus(MGlobal::getActiveSelectionList(*mSelectionList), "MGlobal::getActiveSelectionList");
    }
    KString lTitle("File Export : ");
    lTitle += pFileName;
    mLog = new VynLogFile("vynvesklog.txt", lTitle.ToChars(), true, true);
    // The problem found above is reported only now, because the log had to be opened first. This
    // exit frees the same members as the end of the function; a selection list left behind would
    // go on limiting Selected.
    if (!lProblem.IsEmpty()) {
        mLastError = lProblem;
        Log(mLog, lProblem.ToChars());
        Log(mLog, "File Export Failed.");
        delete mRestore;
        mRestore = nullptr;
        delete mSelectionList;
        mSelectionList = nullptr;
        delete mLog;
        mLog = nullptr;
        return MStatus::kFailure;
    }

    // Rates and master scale as the table holds them: a refused value is
    // logged and the default used.
    KVynUserParams& lTable = Params();
    // The qualified call reads the base table's own version of the getter, even if the derived
    // class has another. The raw value is needed here so that a refused one can be named in the
    // log.
    double lScale = lTable.KVynUserParams::GetDoubleParam(KVynUserParams::kExportMasterScale);
    if (!VynVeskUserParams::IsValidMasterScale(lScale)) {
        Log(mLog, (KString("Master scale ") + KString(lScale) + " refused, 1 used.").ToChars());
        lScale = 1.0;
    }
    double lRate = lTable.KVynUserParams::GetDoubleParam(KVynUserParams::kExportSamplingRate);
    if (!VynVeskUserParams::IsValidRate(lRate)) {
        Log(mLog, (KString("Sampling rate ") + KString(lRate) + " refused, 30 used.").ToChars());
    }

    // 3-5.
    VYNCharacterPreSave(mScene);
    double lJointScale = 1.0;
    if (MGlobal::executeCommand("jointDisplayScale -q -a", lJointScale)) {
        if (!(lJointScale >= 1e-7)) lJointScale = 1e-7;  // NaN too
    } else {
        lJointScale = 1.0;
    }
    // A joint display scale of 0.5 gives a limb size of 50. The floor above keeps the size at
    // 0.00001 or more, and a failed query gives 100.
    mLimbNodeSize = lJointScale * 100.0;
    VynVeskRegisterImageConverters(mManager);

    // 6-8. Walk, hierarchy, user properties.
    VynVeskProgressMeter::Section("Exporting geometry...");
    mWrapWarningShown = false;
    BuildGeometry(MItDag::kDepthFirst, MFn::kInvalid);
    VynVeskProgressMeter::Section("Exporting hierarchy...");
    BuildHierarchy(MItDag::kDepthFirst, MFn::kInvalid);
    VynVeskNode* lRoot = static_cast<VynVeskNode*>(mRootNode);
    AddUserProperties(lRoot);

    // 9-11. Names.
    mManager.ResolveNameClashing();
    WarnForNamespacesInMaterialsAndTextures(mLog, mManager);
    WarnForNamespacesInFirstChildren(mLog, mManager, lRoot);
    // The flag stands in for an early return: the remaining steps are skipped, but the clean-up at
    // the end still runs and the host gets its state back.
    bool lFailed = !CheckDuplicateName(lRoot);

    // 12-13.
    if (!lFailed) {
        VynVeskProgressMeter::Section("Exporting animations...");
        lFailed = !ExportTransform(*lRoot);
    }
    if (!lFailed) {
        ExtractGlobalTransforms(lRoot);
        // 14. Master scale (a NaN was refused above).
        if (lScale != 1.0) MasterScalePass(lScale);
        // 15-18.
        VynVeskProgressMeter::Section("Exporting clusters...");
        // This and the following steps see the tree as MasterScalePass left it: children of the
        // root may now sit under a new scale node, or have moved up in place of a removed parent.
        ExportRigidBinding(lRoot);
        if (Params().GetBoolParam(KVynUserParams::kExportPivotToNull)) ReplacePivotExport(mRootNode, KVynNode::kSourcePivotSet, mManager);
        VynVeskProgressMeter::Section("Exporting skin clusters...");
        ExportSmoothBinding();
        VynVeskProgressMeter::Section("Exporting shapes...");
        ExportShape(lRoot);
        VYNCharacterPostSave(mScene);
        // Comes after the steps above because it destroys nodes and makes the path map forget
        // them; a later lookup by path would no longer find them.
        RemoveTargetShapeGeometry();
        if (Params().GetBoolParam(VynVeskUserParams::kExportHardEdges)) SplitMeshOnNormalPerPolyVertex(lRoot);

        // 19. Take infos over the host's playback range. The take is named
        // after the one the host's curves came from, when they agree.
        KString const lHeld = VynVeskTakeTag::HeldName();
        KString lTake(kTakeName);
        // lTake changes only when the rename succeeded, so SetCurrentTake below gets a name the
        // scene really has. With no held name, or a refused one, it stays "Take 001".
        if (!lHeld.IsEmpty() && mScene->RenameTake(kTakeName, lHeld.ToChars())) lTake = lHeld;
        KArrayTemplate<KString*> lNames;
        // The array is filled with strings that the caller owns; they are deleted after the loop,
        // once each name has been copied into its take info.
        mScene->FillTakeNameArray(lNames);
        KTime lStart, lStop;
        // Seconds are asked for explicitly, so the span does not depend on the time unit set in
        // the host. Local and reference spans both get this range.
        lStart.SetSecondDouble(MAnimControl::minTime().as(MTime::kSeconds));
        lStop.SetSecondDouble(MAnimControl::maxTime().as(MTime::kSeconds));
        for (int i = 0; i < lNames.GetCount(); ++i) {
            KVynTakeInfo lInfo;
            lInfo.mName = *lNames[i];
            lInfo.mLocalTimeSpanStart = lStart;
            lInfo.mLocalTimeSpanStop = lStop;
            lInfo.mReferenceTimeSpanStart = lStart;
            lInfo.mReferenceTimeSpanStop = lStop;
            mScene->SetTakeInfo(lInfo);
        }
        for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];

        // 20-21.
        VynVeskProgressMeter::Section("Writing output file...");
        mScene->SetCurrentTake(lTake.ToChars());
        lStatus = WriteVynFile(pFileName);
    } else {
        lStatus = MStatus::kFailure;
    }
    if (!lStatus) Log(mLog, "File Export Failed.");

    // 22. Clean-up: the host gets back what the export changed.
    delete mRestore;
    // The members are set to null after each delete because the destructor deletes the same
    // pointers again.
    mRestore = nullptr;
    delete mSelectionList;
    mSelectionList = nullptr;
    delete mLog;
    mLog = nullptr;
    return lStatus;
}

// Applies the master scale in two ways. Ordinary children of the root go under one new node that
// carries the scale. Children that IsVynRootNode accepts get the scale worked into their curves,
// or are dissolved when their own transform cancels it.
void VynVeskExport::MasterScalePass(double pScale) {
    KVynVector4 lV(pScale, pScale, pScale, 1.0);
    std::vector<KVynNode*> lRootNamed, lOthers;
    // The children are sorted into two lists first, because the moves below change the root's
    // child list and would upset a loop over its indexes.
    for (int i = 0; i < mRootNode->GetChildCount(); ++i) {
        KVynNode* lChild = mRootNode->GetChild(i);
        (IsVynRootNode(lChild) ? lRootNamed : lOthers).push_back(lChild);
    }
    if (!lOthers.empty()) {
        VynVeskNode* lScaleNode = mManager.CreateVynVeskNode(mRootPattern.ToChars(), nullptr);
        if (lScaleNode) {
            // The scale sits on this node alone; the nodes placed under it keep their own values
            // and inherit it.
            lScaleNode->SetDefaultS(lV);
            for (KVynNode* lNode : lOthers) lScaleNode->AddChild(lNode);
            mRootNode->AddChild(lScaleNode);
        }
    }
    if (lRootNamed.empty()) return;
    // Nodes that others refer to (targets, character links) are baked, never removed.
    std::unordered_set<KVynNode*> lReferenced;
    // One pass over all nodes collects the targets, up targets and nodes with character links, so
    // that the loop below needs only a set lookup per node.
    for (int i = 0; i < mManager.GetKVynNodeCount(); ++i) {
        KVynNode* n = mManager.GetKVynNode(i);
        if (!n) continue;
        if (n->GetTarget()) lReferenced.insert(n->GetTarget());
        if (n->GetTargetUp()) lReferenced.insert(n->GetTargetUp());
        if (n->GetCharacterLinkCount() > 0) lReferenced.insert(n);
    }
    // Translation and rotation are zero, so lX only scales x, y and z by pScale.
    KVynXMatrix lX(KVynVector4(0, 0, 0, 1), KVynVector4(0, 0, 0, 1), lV);
    KFCurveFilterMatrixConverter lConverter;
    KTime lPeriod;
    // The period is the inverse of the rate: 30 samples a second give one key about every 0.0333
    // seconds.
    lPeriod.SetSecondDouble(1.0 / Params().GetResamplingRate(false));
    lConverter.SetResamplingPeriod(lPeriod);
    lConverter.SetGenerateLastKeyExactlyAtEndTime(true);
    lConverter.SetApplyUnroll(false);
    lConverter.SetResampleTranslation(false);
    lConverter.SetApplyConstantKeyReducer(true);
    lConverter.SetSourceMatrix(KFCurveFilterMatrixConverter::eActsFirst, lX);
    for (KVynNode* r : lRootNamed) {
        KVynMatrix& lGlobal = r->GetGlobalMatrix(KVynNode::kSourcePivotSet, false);
        // P = global x X, rows 1-4 and columns 1-3 only.
        bool lIdentity = true;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) {
                double p = 0.0;
                for (int k = 0; k < 4; ++k) p += lGlobal.Get(i, k) * lX.Get(k, j);
                double e = i == j ? 1.0 : 0.0;
                // With a scale of 0.01, a node scaled by 100 gives 1 on the diagonal and passes,
                // while an unscaled one gives 0.01 and fails. The fourth row is the translation,
                // which must come out near zero too. Written as a negated comparison, the test
                // also fails for NaN, so such a node is kept.
                if (!(std::fabs(p - e) <= 0.0001)) lIdentity = false;
            }
        if (!lIdentity || lReferenced.count(r)) {
            KVynTakeNode* lTake = r->GetCurrentTakeNode();
            // The node stays in the tree and its current take's curves are converted instead;
            // without a take node or curve node there is nothing to convert.
            if (lTake && lTake->GetKFCurveNode()) lConverter.Apply(*lTake->GetKFCurveNode(), true);
            continue;
        }
        // r undoes the master scale: its children move up in its place.
        KVynNode* lParent = r->GetParent();
        if (!lParent) continue;
        // r is taken out first, then its children are handed over one at a time. The loop always
        // asks for child 0 because each AddChild takes that child away from r, which is also what
        // ends the loop. r itself is not destroyed here.
        lParent->RemoveChild(r);
        while (r->GetChildCount() > 0) lParent->AddChild(r->GetChild(0));
    }
}

MStatus VynVeskExport::WriteVynFile(char const* pFileName) {
    KString lName(pFileName ? pFileName : "");
    KString const lWritten = WrittenFileName(lName.ToChars());
    // The manager lists the exporter it makes, so it must not be deleted directly here: the list
    // would keep a dangling pointer.
    KVynExporter* lExporter = mManager.CreateKVynExporter();
    if (!lExporter) return MStatus::kFailure;
    lExporter->Initialize(lName.ToChars());
    lExporter->SetState(KVynExporter::kExportEmbedMedia, Params().GetBoolParam(kExportEmbedTextures));
    lExporter->SetFileFormat(KVynExporter::kVynBinary);
    bool lDone = lExporter->Export(*mScene, nullptr);
    if (!lDone) {
        char const* lText = lExporter->GetLastErrorString();
        if (lText) Log(mLog, lText);
        // The exporter's own text goes in brackets after the file name; when it is null or empty
        // the brackets are left out.
        mLastError = KString("writing ") + lWritten + " failed" + (lText && *lText ? KString(" (") + lText + ")" : KString());
        return MStatus::kFailure;
    }
    // What the writer left out or changed reaches the user, one line each.
    KString lMessage;
    lExporter->GetMessage(lMessage);
    // Walks the message line by line. "a\n\nb" yields "a" and "b": the empty line is skipped, and
    // the last one, with no line break after it, sets the pointer to null and ends the loop.
    for (char const* lLine = lMessage.ToChars(); lLine && *lLine;) {
        char const* lEnd = std::strchr(lLine, '\n');
        KString const lOne = lEnd ? KString(lLine).Left(static_cast<unsigned int>(lEnd - lLine)) : KString(lLine);
        if (!lOne.IsEmpty()) {
            Log(mLog, lOne.ToChars());
            MGlobal::displayWarning(MString((KString("VYN export: ") + lOne + " (" + lWritten + ").").ToChars()));
        }
        lLine = lEnd ? lEnd + 1 : nullptr;
    }
    // A name that got its extension here is said, so that the file is found.
    if (lWritten != lName) MGlobal::displayInfo(MString((KString("VYN export: written to ") + lWritten + " (\".vyn\" added to the name given).").ToChars()));
    return MStatus::kSuccess;
}

// Looks for nodes under pRoot that share a name. Any find is a failure, which makes Export skip
// animation and writing; a null root has nothing to clash and succeeds. Materials and textures are
// switched off in the finder, so names shared among those do not stop an export.
MStatus VynVeskExport::CheckDuplicateName(VynVeskNode* pRoot) {
    if (!pRoot) return MStatus::kSuccess;
    KVynNodeFinderDuplicateName lFinder(nullptr);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckNode, true);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckMaterial, false);
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckTexture, false);
    KArrayTemplate<KVynNode*>& lFound = lFinder.Apply(*pRoot);
    int lCount = lFound.GetCount();
    if (lCount == 0) return MStatus::kSuccess;
    char const kText[] = "Unable to export VYN project because these models share same name : ";
    LogWarning(mLog, kErrorTitle, kText);
    KString lDialog(kText);
    lDialog += "\\n\\n";
    // At most 40 paths are listed, taken from the front of the result and written in reverse
    // order. With 45 finds, entries 39 down to 0 appear, followed by the dots.
    int n = lCount < kListedNames ? lCount : kListedNames;
    for (int i = n - 1; i >= 0; --i) {
        VynVeskNode* lNode = static_cast<VynVeskNode*>(lFound[i]);
        KString lPath = VynVeskUtility::MakeReadablePath(lNode->GetDagPath());
        // A node without a readable host path is listed by its own name, so that no line is blank
        // for lack of a path.
        if (lPath.IsEmpty()) lPath = lNode->GetName();
        lDialog += "    ";
        lDialog += lPath;
        lDialog += "\\n";
        Log(mLog, lPath.ToChars());
    }
    if (lCount > kListedNames) {
        lDialog += "   ...\\n";
        Log(mLog, "   ...");
    }
    Log(mLog, "");
    Message(kErrorTitle, lDialog);
    return MStatus::kFailure;
}

void VynVeskExport::SetCurrentTakeOnNode(VynVeskNode& pNode, char const* pTakeName) {
    char const* lCurrent = pNode.GetCurrentTakeNodeName();
    // Already on that take, so there is nothing to look up or create.
    if (lCurrent && pTakeName && std::strcmp(lCurrent, pTakeName) == 0) return;
    // Selecting fails when the node has no take of that name. Only then is one created, and it has
    // to be selected in a second call.
    if (!pNode.SetCurrentTakeNode(pTakeName)) {
        pNode.CreateTakeNode(pTakeName);
        pNode.SetCurrentTakeNode(pTakeName);
    }
}

void VynVeskExport::RemoveTargetShapeGeometry() {
    // Only the target goes: its children move to its parent, and a target
    // another node (still in the scene) refers to stays. The references are
    // counted once, not searched per target.
    std::unordered_map<KVynNode const*, int> lReferrers;
    if (mTargetShapes.GetCount() > 0) {
        for (int i = 0; i < mManager.GetKVynNodeCount(); ++i) {
            KVynNode* n = mManager.GetKVynNode(i);
            if (!n) continue;
            if (n->GetTarget()) ++lReferrers[n->GetTarget()];
            if (n->GetTargetUp()) ++lReferrers[n->GetTargetUp()];
        }
    }
    std::unordered_set<VynVeskNode const*> lRemoved;
    // Works from the end of the list, so a target's fate can depend on the order. If A refers to B
    // and A is taken first, A's removal lowers B's count from 1 to 0 and B can go as well; if B
    // comes first, it is kept.
    while (mTargetShapes.GetCount() > 0) {
        VynVeskNode* lNode = mTargetShapes[mTargetShapes.GetCount() - 1];
        mTargetShapes.RemoveLast();
        if (!lNode) continue;
        auto lCount = lReferrers.find(lNode);
        // A character link keeps the target whatever the count says, since links are not part of
        // lReferrers.
        bool lReferenced = lNode->GetCharacterLinkCount() > 0 || (lCount != lReferrers.end() && lCount->second > 0);
        if (lReferenced) {
            Log(mLog, (KString("Blend-shape target kept, another node refers to it: ") + lNode->GetName()).ToChars());
            continue;
        }
        // The node is about to go, so its own references stop counting. This must be done before
        // the destroy call, while its targets can still be read.
        if (lNode->GetTarget()) --lReferrers[lNode->GetTarget()];
        if (lNode->GetTargetUp()) --lReferrers[lNode->GetTargetUp()];
        KVynNode* lParent = lNode->GetParent();
        if (lParent) {
            lParent->RemoveChild(lNode);
            while (lNode->GetChildCount() > 0) lParent->AddChild(lNode->GetChild(0));
        }
        // Only the address is kept. Once the node is destroyed it may be compared with the path
        // map's entries but not followed.
        lRemoved.insert(lNode);
        mManager.DestroyVynVeskNode(lNode, false);
    }
    // The path map must not answer the nodes destroyed.
    if (!lRemoved.empty()) mPathMap.Forget(lRemoved);
    mTargetShapeSet.clear();
}

void VynVeskExport::DisablePivotUse(VynVeskNode* pNode) {
    // Iterative: deep chains must not exhaust the stack.
    std::vector<KVynNode*> lWork;
    if (pNode) lWork.push_back(pNode);
    while (!lWork.empty()) {
        KVynNode* n = lWork.back();
        lWork.pop_back();
        // Applies to pNode and to everything below it, not to that node alone.
        n->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotReference);
        // Pushed in reverse so that child 0 is popped next, which gives the order a recursive walk
        // would have: a parent first, then its children from first to last.
        for (int i = n->GetChildCount() - 1; i >= 0; --i) lWork.push_back(n->GetChild(i));
    }
}

MStatus VynVeskExport::parseArgs(MArgList const& pArgs, char* pFileName, size_t pSize) {
    MStatus lStatus = MStatus::kFailure;
    for (unsigned i = 0; i < pArgs.length(); ++i) {
        MString lArg = pArgs.asString(i, &lStatus);
        // The file name is the argument right after the first "-f"; whatever comes before that
        // flag is passed over, and the search stops there.
        if (!lStatus || std::strcmp(lArg.asChar(), "-f") != 0) continue;
        MString lName = pArgs.asString(i + 1, &lStatus);
        if (lStatus && pFileName && pSize > 0) {
            // strncpy writes no terminator when the name fills the space, so one is set by hand. A
            // buffer of 8 keeps the first 7 characters of a longer name.
            std::strncpy(pFileName, lName.asChar(), pSize - 1);
            pFileName[pSize - 1] = '\0';
        }
        break;
    }
    return lStatus;
}

KString CameraGroupKey(char const* pFullPathName) {
    // A null path is treated as an empty one.
    KString lKey(pFullPathName ? pFullPathName : "");
    VynVeskUtility::GetStringBetweenToken(lKey, '|', '|');
    return lKey;
}

// Collects the faulty names first, so that the heading is written only if there are any. It warns
// and changes nothing: the names go out as they are.
void WarnForNamespacesInMaterialsAndTextures(VynLogFile* pLog, VynVeskSdkManager& pManager) {
    std::vector<KString> lFaulty;
    for (int i = 0; i < pManager.GetKVynMaterialCount(); ++i) {
        KVynMaterial* m = pManager.GetKVynMaterial(i);
        if (m && HasNamespace(m->GetName(), "Material::")) lFaulty.push_back(m->GetName());
    }
    for (int i = 0; i < pManager.GetKVynTextureCount(); ++i) {
        KVynTexture* t = pManager.GetKVynTexture(i);
        if (t && HasNamespace(t->GetName(), "Texture::")) lFaulty.push_back(t->GetName());
    }
    if (lFaulty.empty()) return;
    char const* const kLines[] = {"BREVOLD does not handle namespaces in materials/textures.",
                                  "The scene will be exported anyway. However it is recommended to remove",
                                  "the namespaces from the materials/textures before exporting to insure",
                                  "compatibility during import/export/mergeback. The faulty items are: "};
    LogWarning(pLog, kWarningTitle, kLines[0]);
    for (int i = 1; i < 4; ++i) Log(pLog, kLines[i]);
    Log(pLog, "");
    // The log gets the full list; only the dialog below is cut short.
    for (KString const& lName : lFaulty) Log(pLog, lName.ToChars());
    Log(pLog, "");
    KString lDialog;
    for (int i = 0; i < 4; ++i) {
        lDialog += kLines[i];
        lDialog += i < 3 ? "\\n" : "\\n\\n";
    }
    // The dialog shows the last 40 names: with 45 it starts at index 5 and adds the dots. The size
    // is compared before subtracting because the unsigned difference would wrap round for a
    // shorter list.
    size_t lFirst = lFaulty.size() > static_cast<size_t>(kListedNames) ? lFaulty.size() - kListedNames : 0;
    for (size_t i = lFirst; i < lFaulty.size(); ++i) {
        lDialog += "    ";
        lDialog += lFaulty[i];
        lDialog += "\\n";
    }
    if (lFirst > 0) lDialog += "   ...\\n";
    ShowDialog(kWarningTitle, lDialog);
}

void WarnForNamespacesInFirstChildren(VynLogFile* pLog, VynVeskSdkManager&, VynVeskNode* pRoot) {
    if (!pRoot) return;
    // One pass with a set: a shared namespace is one seen before.
    std::unordered_set<std::string> lSeen;
    // One shared pair is enough for the warning, so the loop stops at the first; the message names
    // no nodes.
    bool lShared = false;
    for (int i = 0; i < pRoot->GetChildCount() && !lShared; ++i) {
        VynVeskNode* lChild = static_cast<VynVeskNode*>(pRoot->GetChild(i));
        // Nodes without a namespace are passed over, or two of them would count as sharing the
        // empty one.
        if (lChild->mNamespace.IsEmpty()) continue;
        // insert reports false in second when the namespace was already in the set, which means an
        // earlier child has it too.
        lShared = !lSeen.insert(lChild->mNamespace.ToChars()).second;
    }
    if (!lShared) return;
    char const* const kLines[] = {"BREVOLD does not handle shared namespaces in root nodes.",
                                  "The scene will be exported anyway. However it is recommended to correct",
                                  "them otherwise the compatibility may be broken during mergeback."};
    LogWarning(pLog, kWarningTitle, kLines[0]);
    Log(pLog, kLines[1]);
    Log(pLog, kLines[2]);
    Log(pLog, "");
    KString lDialog;
    for (int i = 0; i < 3; ++i) {
        lDialog += kLines[i];
        lDialog += i < 2 ? "\\n" : "\\n\\n";
    }
    ShowDialog(kWarningTitle, lDialog);
}

}  // namespace vynsdk_400
