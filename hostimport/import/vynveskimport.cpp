/*
 * Brings a scene file into the host. OpenProject readies an importer, and Import reads the file
 * into a scene of its own, settles names and pivots, pairs its nodes with the host's, then makes
 * geometry, materials, animation and finally deformers before it destroys that scene. The node
 * table holds plain pointers into the scene, so it has to be emptied or trimmed before nodes are
 * destroyed. Bind poses are set on the host only while deformers are built, and the earlier
 * transforms are put back afterwards. Tree walks use their own stacks, so a deep hierarchy does
 * not use up the call stack.
 */
#include "hostimport/import/vynveskimport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynskeleton.h"
#include "host/export/vynveskexport.h"
#include "host/kvynpivotreplacement.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskcharacterbridge.h"
#include "host/vynveskconfirmdialog.h"
#include "host/vynveskdebug.h"
#include "host/vynvesknode.h"
#include "host/vynveskprogressmeter.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynveskmergenodematcher.h"
#include "hostimport/vynvesktranslator.h"
#include "kernel/io/kpath.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/kvynxmatrix.h"
#include "kernel/vyn/kvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/kvynimportwarnings.h"
#include "object/kstreamoptions.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodewalk.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "vesk/mdagpath.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

char const kErrorTitle[] = "VYN import Error";
char const kWarningTitle[] = "VYN import Warning";
char const kLowerErrorTitle[] = "VYN import error";
char const kModelPrefix[] = "Model::";

VynVeskUserParams& Params() { return VynVeskUserParams::Instance(); }
bool ShowUI() { return Params().GetBoolParam(VynVeskUserParams::kImportShowUI); }

void Log(VynLogFile* pLog, char const* pLine) {
    // A missing log or line is ignored, so callers can log without testing whether a log is open.
    if (pLog && pLine) *pLog += pLine;
}

// A pivot null a merge finds in the host stays a node of its own there, so
// that the merge pairs it with the host's structure.
bool HostHoldsNull(KVynNode& pNull, void*) {
    MSelectionList lList;
    MStatus const lStatus = lList.add(MString(KVynPluginRenamingStrategy::NoPrefixName(pNull.GetName()).ToChars()));
    // Only a clear "not found" means the host lacks the node. Any other status counts as held, so
    // in doubt the null keeps its own node.
    return !(lStatus == MStatus::kNotFound);
}

void ShowDialog(char const* pTitle, char const* pText) {
    // With the UI setting off nothing pops up, so callers that need a lasting record write to the
    // log themselves.
    if (!ShowUI()) return;
    VynVeskConfirmDialog::ShowMessage(pTitle, pText);
}

// The name after the class prefix ("Model::").
char const* WithoutPrefix(char const* pName) {
    // Null becomes an empty string, which lets callers build a std::string or compare the result
    // directly. Otherwise the result points into pName and lives no longer than it does.
    if (!pName) return "";
    // The terminating zero is left out of the length, which makes it 7. "Model::Cube" becomes
    // "Cube", and a plain "Cube" stays as it is.
    size_t const lLength = sizeof(kModelPrefix) - 1;
    return std::strncmp(pName, kModelPrefix, lLength) == 0 ? pName + lLength : pName;
}

bool IsCamera(KVynNode* pNode) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    return lAttribute && lAttribute->GetAttributeType() == KVynNodeAttribute::eCamera;
}

// The node's current local host matrix; false when it has no host
// transform.
bool HostLocalMatrix(VynVeskNode* pNode, KVynMatrix& pMatrix) {
    // Every false return leaves pMatrix as the caller had it.
    if (!pNode || !pNode->GetDagPath()) return false;
    MStatus lStatus;
    MFnTransform lTransform(*pNode->GetDagPath(), &lStatus);
    DebugCheckStatus(lStatus, "MFnTransform");
    if (!lStatus) return false;
    VynVeskUtility::GetMFnTransformNode(lTransform, pMatrix);
    return true;
}

// The parts an animation drives keep the curve's value (the host refuses
// another); their count.
int SetHostLocalMatrix(VynVeskNode* pNode, KVynMatrix& pMatrix) {
    if (!pNode || !pNode->GetDagPath()) return 0;
    MStatus lStatus;
    MFnTransform lTransform(*pNode->GetDagPath(), &lStatus);
    DebugCheckStatus(lStatus, "MFnTransform");
    // A node without a usable host transform gives 0, as does one with no driven parts.
    return lStatus ? VynVeskUtility::SetMFnTransformNodeUndriven(lTransform, pMatrix) : 0;
}

void ToAffine(KVynMatrix const& pIn, KgeAMatrix& pOut) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut.m[i][j] = pIn.Get(i, j);
}

// The affine products leave the fourth column unwritten: it is 0, 0, 0, 1.
void FromAffine(KgeAMatrix const& pIn, KVynMatrix& pOut) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) pOut.Set(i, j, pIn.m[i][j]);
        pOut.Set(i, 3, i == 3 ? 1.0 : 0.0);
    }
}

// Whether any object of the scene has a take of that name: objects
// without animation hold only the default take, so setting a take
// current fails on them whenever the file has the take.
bool ImportSceneHasTake(KVynScene& pScene, KString const& pName) {
    KArrayTemplate<KString*> lNames;
    pScene.FillTakeNameArray(lNames);
    bool lFound = false;
    for (int i = 0; i < lNames.GetCount(); ++i) {
        // The loop runs on after a match because each string in the array has to be deleted here.
        lFound = lFound || (lNames[i] && *lNames[i] == pName);
        delete lNames[i];
    }
    return lFound;
}

}  // namespace

VynVeskImport::VynVeskImport()
    : KVynPluginImportBase(),
      mManager(VynVeskSdkManager::eImport),
      mImporter(nullptr),
      mRootNode(nullptr),
      mScene(nullptr),
      mNodeTable(20),
      mWorldMatrix(nullptr),
      mLog(nullptr),
      mOldVersion(false),
      mPivotNullsFolded(false),
      mLimitsRefreshed(false),
      mLockedAttributeAnswer(1),
      mDiscardChanges(false),
      mCreationFailures(0),
      mOwnsLog(false) {
    // Host names differ by letter case: so do the table's.
    mNodeTable.SetCaseSensitive(true);
}

VynVeskImport::~VynVeskImport() {
    // The body runs before the members are destroyed, so the table lets go of its node pointers
    // while the manager still holds the scene.
    mNodeTable.Clear();
    ClearShadingRecords();
    delete mWorldMatrix;
    mWorldMatrix = nullptr;
    CloseLog();
    // The manager destroys the importer and any scene still held.
}

KString VynVeskImport::OpenedFileName(char const* pFileName) {
    // The name the token layer reads.
    return KVyn::ProjectNameToRead(pFileName ? pFileName : "");
}

namespace {

// Whether the file starts as a native file does, as the translator tells.
bool HasSceneHeader(char const* pPath) {
    FILE* lFile = std::fopen(pPath, "rb");
    if (!lFile) return false;
    char lStart[256];
    // A file shorter than the buffer is no error. The number of bytes read is passed on, so only
    // those are examined.
    size_t const lRead = std::fread(lStart, 1, sizeof(lStart), lFile);
    std::fclose(lFile);
    return VynVeskTranslator::StartsLikeNativeFile(lStart, static_cast<int>(lRead));
}

// The cause of a failed open, naming the file.
KString OpenFailure(char const* pGiven, KVynImporter* pImporter) {
    // The tests run from the plainest cause to the least certain. "Damaged or truncated" is
    // reached only by a readable, non-empty regular file that starts as a native file should.
    KString const lName = VynVeskImport::OpenedFileName(pGiven);
    struct stat lInfo;
    if (stat(lName.ToChars(), &lInfo) != 0) {
        // Only ENOENT is reported as a missing file. Other causes, such as a folder on the path
        // that may not be searched, are named by the system's text.
        if (errno != ENOENT) return lName + " cannot be opened (" + std::strerror(errno) + ")";
        KString lText = KString("file not found: ") + lName;
        // When the name to read differs from the name given, the message shows both, so that the
        // user recognises their own input.
        if (lName != pGiven) lText += KString(" (nor ") + pGiven + ")";
        return lText;
    }
    if (S_ISDIR(lInfo.st_mode)) return lName + " is a directory, not a scene file";
    if (!S_ISREG(lInfo.st_mode)) return lName + " is not a regular file";
    if (access(lName.ToChars(), R_OK) != 0) return lName + " cannot be read (" + std::strerror(errno) + ")";
    if (lInfo.st_size == 0) return lName + " is empty, not a scene file";
    if (!HasSceneHeader(lName.ToChars())) return lName + " is not a scene file";
    // The importer's text is optional and is added in brackets only when there is one.
    char const* lText = pImporter ? pImporter->GetLastErrorString() : nullptr;
    return lName + " is damaged or truncated" + (lText && *lText ? KString(" (") + lText + ")" : KString());
}

}  // namespace

MStatus VynVeskImport::OpenProject(MString const& pFileName) {
    // The previous importer and scene go first, so one driver can open file after file.
    CloseProject();
    mOpenFailure.Empty();
    mImporter = mManager.CreateKVynImporter();
    bool lOpen = mImporter && mImporter->Initialize(pFileName.asChar());
    // The importer opens at once only names it knows as native by their
    // extension; the plug-in reads native files under any name.
    if (lOpen && !mImporter->IsFileOpen()) {
        mImporter->SetFileFormat(KVynImporter::kVynAscii);
        lOpen = mImporter->FileOpen();
    }
    if (!lOpen) {
        // The importer is kept after a failure because its error text is needed here. The next
        // CloseProject destroys it.
        mOpenFailure = OpenFailure(pFileName.asChar(), mImporter);
        // Every failure returns this status, whatever its cause. The actual reason is in
        // mOpenFailure.
        return MStatus::kNotFound;
    }
    return MStatus::kSuccess;
}

bool VynVeskImport::IsOpenFileDamaged() {
    if (!mImporter || !mImporter->IsFileOpen()) return false;
    // The parse options serve only as a probe: if the open file yields none, it counts as damaged.
    // They are released at once, and with no file open the answer is false.
    KStreamOptions* lOptions = mImporter->GetImportOptions(KVynImporter::kParseFile);
    if (!lOptions) return true;
    mImporter->ReleaseImportOptions(lOptions);
    return false;
}

MStatus VynVeskImport::CloseProject() {
    if (mImporter) mManager.DestroyKVynImporter(mImporter);
    mImporter = nullptr;
    // The scene is destroyed as well as the importer, so no node of the closed file stays
    // reachable from this object.
    DestroyScene();
    return MStatus::kSuccess;
}

// Null becomes the empty name, for which Import selects no take.
void VynVeskImport::SetTakeName(char const* pName) { mTakeName = pName ? pName : ""; }

void VynVeskImport::DestroyScene() {
    // The table and the root-marker lists point into the scene: they go
    // first (a later node may be allocated where an old one was).
    mNodeTable.Clear();
    ForgetRootMarkers();
    ClearShadingRecords();
    // The import's own manager holds this one scene: its nodes all go
    // with it, in one pass.
    if (mScene && mManager.GetKVynSceneCount() == 1)
        mManager.DestroyAllScenesAndNodes();
    else if (mScene)
        mManager.DestroyKVynScene(mScene, true);
    // Clearing both pointers makes a second call harmless. The destructor, CloseProject and Import
    // can therefore follow one another in any order.
    mScene = nullptr;
    mRootNode = nullptr;
}

VynVeskImport::EImportMode VynVeskImport::GetImportMode() {
    int const lMode = static_cast<int>(Params().GetImportType());
    // Any stored value other than these two is read as a merge, so an unknown setting never leads
    // to a new host scene.
    if (lMode == kExclusiveMerge || lMode == kCreate) return static_cast<EImportMode>(lMode);
    return kMerge;
}

MStatus VynVeskImport::parseArgs(MArgList const& pArgs, char* pFileName, size_t pSize) {
    if (!pFileName || pSize == 0) return MStatus::kInvalidParameter;
    // The first "-f" that has a value wins. Without one the call still succeeds and the buffer is
    // left untouched, so the caller must fill it beforehand.
    for (unsigned i = 0; i < pArgs.length(); ++i) {
        MStatus lStatus;
        MString const lArg = pArgs.asString(i, &lStatus);
        if (!lStatus) return lStatus;
        // A "-f" at the very end has no name after it and is passed over.
        if (lArg != "-f" || i + 1 >= pArgs.length()) continue;
        MString const lName = pArgs.asString(i + 1, &lStatus);
        if (!lStatus) return lStatus;
        std::strncpy(pFileName, lName.asChar(), pSize - 1);
        // strncpy adds no terminator when the name fills the space. With a size of 8,
        // "scene01.vyn" is cut to "scene01" and ended here.
        pFileName[pSize - 1] = 0;
        break;
    }
    return MStatus::kSuccess;
}

void VynVeskImport::CloseLog() {
    // Deleting the log writes it.
    if (mOwnsLog) delete mLog;
    // A log passed in through SetLog is only forgotten here, since its owner deletes it.
    mLog = nullptr;
    mOwnsLog = false;
}

VynLogFile* VynVeskImport::SetLog(VynLogFile* pLog) {
    // A log of our own is deleted by the next call, so null is returned in its place. Only a
    // borrowed log is handed back to the caller, and the new one is borrowed too.
    VynLogFile* lPrevious = mOwnsLog ? nullptr : mLog;
    CloseLog();
    mLog = pLog;
    return lPrevious;
}

void VynVeskImport::NoteCreationFailure(char const* pWhat) {
    // The import goes on after such a failure. Import reads the count at its end and then returns
    // kFailure.
    ++mCreationFailures;
    Log(mLog, pWhat);
}

void VynVeskImport::Report(char const* pTitle, char const* pDialogText, KStringList const* pLogLines) {
    // When log lines are given they replace the dialog text in the log. The dialog itself shows
    // pDialogText in both cases.
    if (pLogLines) {
        for (int i = 0; i < pLogLines->GetCount(); ++i) Log(mLog, pLogLines->GetStringAt(i));
    } else {
        Log(mLog, pDialogText);
    }
    ShowDialog(pTitle, pDialogText);
}

// ---- Node table

void VynVeskImport::AddPelloryNodeArray(KVynNode* pNode) {
    if (!pNode) return;
    AddPelloryNodeArray(std::vector<KVynNode*>(1, pNode));
}

// Each subtree on the stack, the last one first, each in depth-first order.
void VynVeskImport::AddPelloryNodeArray(std::vector<KVynNode*>&& pStack) {
    std::vector<KVynNode*> lStack = std::move(pStack);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        mNodeTable.Add(lNode->GetName(), reinterpret_cast<uintptr_t>(lNode));
        // Children are pushed from last to first so that the first child is popped first, which
        // gives depth-first order.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

namespace {

// Drops every entry whose node is in the set: one pass, one new sort.
void RemoveNodes(KCharPtrSet& pTable, std::unordered_set<KVynNode*> const& pNodes) {
    if (pNodes.empty()) return;
    // The names are copied into strings because the table is cleared before they are added again.
    std::vector<std::pair<std::string, uintptr_t>> lKept;
    lKept.reserve(static_cast<size_t>(pTable.GetCount()));
    for (int i = 0; i < pTable.GetCount(); ++i) {
        char* lName = nullptr;
        uintptr_t const lValue = pTable.GetFromIndex(i, &lName);
        if (pNodes.count(reinterpret_cast<KVynNode*>(lValue)) == 0) lKept.emplace_back(lName ? lName : "", lValue);
    }
    // When nothing was dropped the table stays as it is, which saves the clearing and sorting.
    if (static_cast<int>(lKept.size()) == pTable.GetCount()) return;
    pTable.Clear();
    for (auto const& lEntry : lKept) pTable.Add(lEntry.first.c_str(), lEntry.second);
}

}  // namespace

void VynVeskImport::RemoveFromNodeTable(KVynNode* pNode) {
    if (!pNode) return;
    RemoveNodes(mNodeTable, std::unordered_set<KVynNode*>{pNode});
}

void VynVeskImport::FillPelloryNodeArray(KVynNode* pRoot) {
    mNodeTable.Clear();
    if (!pRoot) return;
    // One walk over all of the root's subtrees, the first on top.
    std::vector<KVynNode*> lSubtrees;
    lSubtrees.reserve(static_cast<size_t>(pRoot->GetChildCount()));
    // Pushed in reverse so that the first subtree ends on top of the stack.
    for (int i = pRoot->GetChildCount() - 1; i >= 0; --i)
        if (KVynNode* lChild = pRoot->GetChild(i)) lSubtrees.push_back(lChild);
    AddPelloryNodeArray(std::move(lSubtrees));

    // Reserved cameras directly under the root leave the scene; their whole
    // subtree leaves the table with them (by pointer: a deeper node may
    // share the name).
    std::vector<KVynNode*> lReserved;
    // The cameras are only collected here. Removing them inside this loop would shift the child
    // indexes it runs on.
    for (int i = 0; i < pRoot->GetChildCount(); ++i) {
        KVynNode* lChild = pRoot->GetChild(i);
        if (!IsCamera(lChild)) continue;
        // The initial name keeps characters the renaming replaced.
        if (VynVeskUtility::IsCameraNameReserved(WithoutPrefix(lChild->GetName())) ||
            VynVeskUtility::IsCameraNameReserved(WithoutPrefix(lChild->GetInitialName())))
            lReserved.push_back(lChild);
    }
    std::unordered_set<KVynNode*> lGone;
    for (KVynNode* lCamera : lReserved) {
        // The whole subtree is gathered, since destroying a camera below also destroys its
        // descendants.
        KVynNodeWalk(lCamera, [&lGone](KVynNode* pNode) {
            lGone.insert(pNode);
            return true;
        });
    }
    // Camera targets are made with their camera (their nodes stay in the
    // scene); one gone with a reserved camera is looked at no more.
    for (int i = 0; i < mNodeTable.GetCount(); ++i) {
        KVynNode* lNode = reinterpret_cast<KVynNode*>(mNodeTable.GetFromIndex(i));
        if (lGone.count(lNode) != 0 || !IsCamera(lNode)) continue;
        if (KVynNode* lTarget = lNode->GetTarget()) lGone.insert(lTarget);
    }
    // The table has to lose these entries before the nodes are destroyed, or it would keep
    // pointers to freed nodes.
    RemoveNodes(mNodeTable, lGone);
    for (KVynNode* lCamera : lReserved) {
        // The camera is detached from the root before it is destroyed, so the root keeps no
        // pointer to it.
        pRoot->RemoveChild(lCamera);
        mManager.DestroyKVynNode(lCamera, true);
    }
}

// ---- Import

bool VynVeskImport::ReplaceHostScene() {
    int lModified = 0;
    // If the host cannot tell whether its scene has changed, it is taken as changed, so that work
    // is not thrown away silently.
    if (!MGlobal::executeCommand("file -q -modified", lModified, false, false)) lModified = 1;
    // With mDiscardChanges set, the question is skipped and the new scene is made at once.
    if (lModified != 0 && !mDiscardChanges) {
        bool lDiscard = false;
        if (ShowUI()) {
            VynVeskConfirmDialog lDialog;
            lDialog.Title(kWarningTitle);
            lDialog.Message(
                "The current scene has unsaved changes.\\nDiscard them and import into a new scene?");
            lDialog.Button(0, "No");
            lDialog.Button(1, "Yes");
            int const lAnswer = lDialog.Pop();
            lDiscard = lAnswer == VynVeskConfirmDialog::kSecondButton;
            if (lAnswer == VynVeskConfirmDialog::kNotShown) Log(mLog, (KString("Dialog not shown: ") + lDialog.GetFailure()).ToChars());
            // A "No" ends as a cancellation. A dialog that could not be shown is no answer, so it
            // falls through to the refusal below, which names the flag to pass.
            if (!lDiscard && lAnswer != VynVeskConfirmDialog::kNotShown) {
                mLastError = "Import cancelled: the current scene has unsaved changes.";
                Log(mLog, mLastError.ToChars());
                return false;
            }
        }
        if (!lDiscard) {
            mLastError =
                "Import refused: the current scene has unsaved changes. Save it, or pass -discardChanges to import "
                "into a new scene.";
            Log(mLog, mLastError.ToChars());
            return false;
        }
    }
    // The -f flag makes the host drop its scene without asking, which is why the user's consent is
    // settled above.
    MStatus const lStatus = MGlobal::executeCommand("file -f -new", false, false);
    if (!lStatus) {
        mLastError = "Import failed: a new scene could not be made.";
        Log(mLog, mLastError.ToChars());
        return false;
    }
    return true;
}

MStatus VynVeskImport::Import() {
    mLastError = "";
    mCreationFailures = 0;
    // 1. A fresh start: no scene, table or world matrix from an earlier call.
    DestroyScene();
    delete mWorldMatrix;
    mWorldMatrix = nullptr;
    // This drops a log given through SetLog as well, because each import writes its own.
    CloseLog();
    KString lTitle("File import: ");
    if (mImporter) lTitle += mImporter->GetFileName();
    // The log is made before the importer is tested, so that an import with no open file also
    // leaves a line in it.
    mLog = new VynLogFile("vynvesklog.txt", lTitle.ToChars(), true, true);
    mOwnsLog = true;
    if (!mImporter) {
        mLastError = "Import failed: no file is open.";
        Log(mLog, mLastError.ToChars());
        CloseLog();
        return MStatus::kFailure;
    }
    EImportMode const lMode = GetImportMode();
    // True for a merge and for a new scene. It governs the progress sections and the warning about
    // missing bind poses.
    bool const lCreating = lMode != kExclusiveMerge;

    // 3. (Mode 2's new host scene waits until the file has been read.)
    VynVeskRegisterImageConverters(mManager);
    mScene = mManager.CreateKVynScene();
    mRootNode = mScene ? mScene->GetRootNode() : nullptr;
    if (mScene) VYNCharacterPreLoad(mScene);

    // 4. Read.
    bool const lRead = mScene && mRootNode && mImporter->Import(*mScene, nullptr);
    if (lRead) {
        // What the reader mended or left out.
        KVynImportWarnings const& lWarnings = mImporter->GetImportWarnings();
        // These warnings do not stop the import. They tell the user what may differ from the file.
        for (int i = 0; i < lWarnings.GetNbEntries(); ++i) {
            KVynUserNotification::AccumulatorEntry const* lEntry = lWarnings.GetEntry(i);
            if (!lEntry) continue;
            KString lLine("Read warning: ");
            lLine += lEntry->GetDescription();
            if (lEntry->GetDetailsCount() > 0 && lEntry->GetDetail(0)) lLine += KString(" (") + *lEntry->GetDetail(0) + ")";
            Log(mLog, lLine.ToChars());
        }
    }
    // ReplaceHostScene runs only after a good read and only in create mode, so an unreadable file
    // leaves the user's scene alone.
    bool const lReplaced = lRead && (lMode != kCreate || ReplaceHostScene());
    if (!lRead || !lReplaced) {
        // When the replacement was refused, ReplaceHostScene has already set and logged the error,
        // so only a failed read is reported here.
        if (!lRead) {
            char const* lText = mImporter->GetLastErrorString();
            mLastError = lText && *lText ? lText : "the file could not be read";
            // No command of the plug-in takes a password: say what the file
            // needs rather than blame one the user never gave.
            if (mImporter->GetLastErrorID() == KVynIO::ePasswordError)
                mLastError = OpenedFileName(mImporter->GetFileName().ToChars()) +
                             " is protected by a password, which none of the plug-in's commands can give";
            Log(mLog, mLastError.ToChars());
            ShowDialog(kErrorTitle, mLastError.ToChars());
        }
        // What a failed read left in the scene is no character to give
        // the host.
        DestroyScene();
        CloseLog();
        return MStatus::kFailure;
    }
    VynVeskNode* lRoot = static_cast<VynVeskNode*>(mRootNode);

    // 5.
    mOldVersion = IsOldVersion(lRoot, mImporter);
    mPivotNullsFolded = false;
    mLockedAttributeAnswer = 1;

    // 6. Alternative root names are settled before the root markers are
    // sorted, so that asking about a node never renames it.
    RenameAlternativeVynRoots(mRootNode);
    // This comes after the version test above, which looks at the pivot states as the file gave
    // them, and after the alternative roots have their final names.
    Preprocess(mRootNode);
    // An empty take name leaves the scene's current take as the reader set it.
    if (mTakeName.GetLen() > 0 && !mScene->SetCurrentTake(mTakeName.ToChars()) && !ImportSceneHasTake(*mScene, mTakeName))
        Log(mLog, (KString("Take \"") + mTakeName + "\" not found in the file.").ToChars());

    // 7-8.
    VynVeskProgressMeter::Reset(ShowUI(), "VYNIMPORTWINDOW");
    CheckBadScale(*lRoot);
    bool const lNullsToPivot = Params().GetBoolParam(KVynUserParams::kImportNullsToPivot);
    if (mOldVersion) {
        // An older file's pivot nulls are either folded into the pivots of their nodes or kept as
        // nodes, with the pivots put to use instead. The joints are checked before the folding
        // that relies on them.
        if (lNullsToPivot) {
            ValidatePreAndPostJoints(mRootNode);
            ReplacePivotImport(mRootNode, KVynNode::kSourcePivotSet, mManager);
        } else {
            EnablePivotUse(lRoot);
        }
    } else if (lNullsToPivot || lMode != kCreate) {
        // A newer file's pivot nulls are the plug-in's own: a merge needs
        // them back in their nodes to keep the host's rotate axes, orients
        // and pivots, unless the host holds them itself.
        mPivotNullsFolded = FoldPivotNulls(mRootNode, mManager, lMode == kCreate ? nullptr : HostHoldsNull, nullptr) > 0;
    }

    // 9-11.
    mManager.ResolveNameClashing();
    if (Params().GetBoolParam(VynVeskUserParams::kImportHardEdges)) MergeMeshOnNormalPerPolyVertex(mRootNode);
    if (lCreating) VynVeskProgressMeter::Section("Importing geometry...");
    // The table is filled only after clashing names are resolved, because its entries are kept
    // under the nodes' names.
    FillPelloryNodeArray(mRootNode);
    if (VynVeskMergeNodeMatcher* lMatcher = mManager.CreateVynVeskMergeNodeMatcher()) {
        // Pairing has to come before every step that tests mMatched, such as WarnWhenNothingPaired
        // and PlaceBindPoses.
        lMatcher->SetImportDriver(this);
        lMatcher->Apply(mRootNode, MFn::kInvalid);
        mManager.DestroyVynVeskMergeNodeMatcher(lMatcher);
    }
    if (lMode == kExclusiveMerge) WarnWhenNothingPaired();

    // 12-13.
    PropagateWorldTransformToChildrenOf(mRootNode);
    mCurrentTime.SetSecondDouble(MAnimControl::currentTime().as(MTime::kSeconds));

    // 14. Pivots (the rates are checked where the settings are read).
    if (mOldVersion) {
        // A new scene takes the removal over the whole tree. A merge uses the variant for nodes
        // not present, which is given the root as its starting point.
        if (lMode == kCreate)
            RemoveRotationPivot(mRootNode);
        else
            RemoveRotationPivotOnNotPresentNode(lRoot);
        mRootNode->ConvertPivotAnimation(KVynNode::kSourcePivotSet,
                                         Params().GetDoubleParam(KVynUserParams::kImportSamplingRate), true);
    } else {
        SetVeskPivotsRecursive(mRootNode);
        mRootNode->ConvertPivotAnimationRecursive(KVynNode::kDestinationPivotSet,
                                                  Params().GetDoubleParam(KVynUserParams::kExportSamplingRate), true);
    }

    // 15-18.
    if (Params().GetBoolParam(VynVeskUserParams::kImportDeformNullsAsJoints)) ReplaceNullsUsedAsLinks(lRoot, &mManager);
    // Geometry comes before materials, animation and deformers, which all work on the objects made
    // here.
    ImportGeometry();
    if (lCreating) VynVeskProgressMeter::Section("Importing materials...");
    for (int i = 0; i < mRootNode->GetChildCount(); ++i) BuildMaterialInformation(mRootNode->GetChild(i));
    VynVeskProgressMeter::Section("Importing animations...");
    mLimitsRefreshed = false;
    for (int i = 0; i < mRootNode->GetChildCount(); ++i) ImportAnimation(mRootNode->GetChild(i));

    // 19.
    SetTimeRange();

    // 20-24. Bind poses: skins are bound with the skeletons in bind pose.
    KArrayTemplate<KArrayTemplate<TempPoseData*>*> lPoseArrays;
    // Bind poses are counted first so that there is one record array for each. PlaceBindPoses
    // fills the arrays in the order of the scene's poses.
    int lBindPoses = 0;
    for (int i = 0; i < mScene->GetPoseCount(); ++i)
        if (KVynPose* lPose = mScene->GetPose(i))
            if (lPose->IsBindPose()) ++lBindPoses;
    if (lBindPoses == 0) {
        if (lCreating) WarnMissingBindPose();
    } else {
        for (int i = 0; i < lBindPoses; ++i) lPoseArrays.Add(new KArrayTemplate<TempPoseData*>);
    }
    // Once pivot nulls are folded away, a node's pose entry has to carry the matrix its post null
    // had. PlaceBindPoses skips the null entries under the same condition.
    if ((lNullsToPivot && mOldVersion) || mPivotNullsFolded) BindPoseMergeOldFile();
    PlaceBindPoses(lPoseArrays);
    if (mBindPoseInspector) mBindPoseInspector();
    VynVeskProgressMeter::Section("Importing deformations...");
    // Deformers are built strictly between placing and restoring the bind poses. Moving this loop
    // would bind skins to the animated pose.
    for (int i = 0; i < mRootNode->GetChildCount(); ++i) BuildClusterInformation(mRootNode->GetChild(i));
    WarnDeformationLosses();
    // This also frees the records and arrays, so it has to run even when nothing was moved.
    RestoreBindPoses(lPoseArrays);
    VYNCharacterPostLoad(mScene);

    // 25-26.
    DisplayBlendShapeImportWarningDialog();
    mFailedBlendShapes.Clear();
    if (mSceneInspector) mSceneInspector(*mScene);
    DestroyScene();
    MStatus lResult = MStatus::kSuccess;
    // What was made stays in the host. The failing status only tells the caller that something is
    // absent.
    if (mCreationFailures > 0) {
        mLastError = KString("Import incomplete: ") + KString(mCreationFailures) +
                     " host object(s) could not be made; see vynvesklog.txt.";
        Log(mLog, mLastError.ToChars());
        lResult = MStatus::kFailure;
    }
    CloseLog();
    return lResult;
}

void VynVeskImport::SetTimeRange() {
    // The start lies above the stop until an animation narrows the interval, so a file without
    // animation ends in the second branch.
    KTime lStart(KTime::kInfinite), lStop(0);
    mRootNode->GetAnimationInterval(lStart, lStop);
    if (lStart < lStop) {
        DebugCheckStatus(MAnimControl::setMinTime(MTime(lStart.GetSecondDouble(), MTime::kSeconds)), "setMinTime");
        DebugCheckStatus(MAnimControl::setMaxTime(MTime(lStop.GetSecondDouble(), MTime::kSeconds)), "setMaxTime");
        DebugCheckStatus(MAnimControl::setCurrentTime(MTime(lStart.GetSecondDouble(), MTime::kSeconds)),
                         "setCurrentTime");
    } else {
        // An interval with no length also comes here. The range then runs from 0 to 1/24 second,
        // which is one frame at 24 frames per second.
        DebugCheckStatus(MAnimControl::setMinTime(MTime(0.0, MTime::kSeconds)), "setMinTime");
        DebugCheckStatus(MAnimControl::setMaxTime(MTime(1.0 / 24.0, MTime::kSeconds)), "setMaxTime");
        DebugCheckStatus(MAnimControl::setCurrentTime(MTime(0.0, MTime::kSeconds)), "setCurrentTime");
    }
}

void VynVeskImport::WarnWhenNothingPaired() {
    // An exclusive merge only changes host nodes it pairs with the file's:
    // pairing none, it imports nothing, which the user is told, with the
    // mode (kept in the settings, it also rules the next plain import).
    std::vector<KVynNode*> lStack;
    int lNodes = 0;
    for (int i = 0; i < mRootNode->GetChildCount(); ++i) lStack.push_back(mRootNode->GetChild(i));
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!lNode) continue;
        // A single paired node is enough to end the check without a warning.
        if (static_cast<VynVeskNode*>(lNode)->mMatched) return;
        ++lNodes;
        for (int i = 0; i < lNode->GetChildCount(); ++i) lStack.push_back(lNode->GetChild(i));
    }
    // With nothing below the root there was nothing to pair, so no warning is given.
    if (lNodes == 0) return;
    KString const lText = KString("VYN import: the import mode is exclusive merge (\"VYNImportMode -v exmerge\", kept in the settings), ") +
                          "which changes only the scene's nodes of the file's names; none of the " + KString(lNodes) +
                          " node(s) of " + mImporter->GetFileName() +
                          " has one, so nothing was imported (\"VYNImportMode -v add\" or \"-v merge\" imports them).";
    Log(mLog, lText.ToChars());
    MGlobal::displayWarning(MString(lText.ToChars()));
}

void VynVeskImport::WarnMissingBindPose() {
    int lLinks = 0;
    CountNbVynLinks(static_cast<VynVeskNode*>(mRootNode), lLinks);
    // Without links there are no skins to bind, so a file without a bind pose loses nothing worth
    // a warning.
    if (lLinks == 0) return;
    char const kFirst[] = "This .vyn file does not contain a BindPose section. ";
    char const kSecond[] = "Executing the command 'Go to Bind Pose' may not give the expected results.";
    Log(mLog, kFirst);
    Log(mLog, kSecond);
    ShowDialog(kWarningTitle, (KString(kFirst) + "\\n" + kSecond).ToChars());
}

void VynVeskImport::BindPoseMergeOldFile() {
    for (int p = 0; p < mScene->GetPoseCount(); ++p) {
        KVynPose* lPose = mScene->GetPose(p);
        if (!lPose || !lPose->IsBindPose()) continue;
        struct Replacement {
            KString mName;
            KVynMatrix mMatrix;
        };
        // The replacements are gathered first and applied afterwards, because applying them
        // removes and adds entries in the very pose being read.
        std::vector<Replacement> lRecords;
        for (int i = 0; i < lPose->GetCount(); ++i) {
            KString const& lName = lPose->GetNodeName(i);
            if (lName.Find("__Pre_") >= 0 || lName.Find("__Post_") >= 0) continue;
            // If the pose lists both "Hip" and "Hip__Post_", "Hip" takes the second one's matrix.
            // Without a post entry it keeps its own.
            int const lPost = lPose->Find((lName + "__Post_").ToChars());
            lRecords.push_back(Replacement{lName, lPose->GetMatrix(lPost >= 0 ? lPost : i)});
        }
        for (Replacement& lRecord : lRecords) {
            KArrayTemplate<KVynPose*> lPoses;
            KArrayTemplate<int> lIndexes;
            // A node may be listed in several bind poses, and the matrix is replaced in each one
            // found. A node found in none is skipped.
            if (!KVynPose::GetBindPoseContaining(mManager, lRecord.mName.ToChars(), lPoses, lIndexes)) continue;
            // All removals come before the additions, so the indexes just found are used while
            // they still hold.
            for (int k = 0; k < lPoses.GetCount(); ++k) lPoses[k]->Remove(lIndexes[k]);
            for (int k = 0; k < lPoses.GetCount(); ++k) lPoses[k]->Add(lRecord.mName.ToChars(), lRecord.mMatrix, false);
        }
    }
}

void VynVeskImport::PlaceBindPoses(KArrayTemplate<KArrayTemplate<TempPoseData*>*>& pArrays) {
    // No arrays means that the scene has no bind pose, so the host is left as it is.
    if (pArrays.GetCount() == 0) return;
    bool const lSkipPivotNulls = (Params().GetBoolParam(KVynUserParams::kImportNullsToPivot) && mOldVersion) || mPivotNullsFolded;
    // Initial name without class prefix to the first node of the table in
    // index order: one look-up per entry.
    std::unordered_map<std::string, VynVeskNode*> lByInitialName;
    for (int i = 0; i < mNodeTable.GetCount(); ++i) {
        VynVeskNode* lNode = reinterpret_cast<VynVeskNode*>(mNodeTable.GetFromIndex(i));
        // emplace keeps the first node when a name repeats, so later nodes of that name do not
        // replace it.
        if (lNode) lByInitialName.emplace(WithoutPrefix(lNode->GetInitialName()), lNode);
    }
    VynVeskNode* lRoot = static_cast<VynVeskNode*>(mRootNode);
    int lArray = 0;
    int lDriven = 0;
    for (int p = 0; p < mScene->GetPoseCount() && lArray < pArrays.GetCount(); ++p) {
        KVynPose* lPose = mScene->GetPose(p);
        if (!lPose || !lPose->IsBindPose()) continue;
        // The arrays are taken in pose order, the same order in which Import counted the bind
        // poses.
        KArrayTemplate<TempPoseData*>& lRecords = *pArrays[lArray++];
        // 1.
        for (int i = 0; i < lPose->GetCount(); ++i) {
            if (KVynPluginRenamingStrategy::NoPrefixName(lPose->GetNodeName(i)).Find("RootNode") >= 0) {
                // Removing an entry shifts those after it, so the loop ends at the first match
                // instead of going on with a stale index.
                lPose->Remove(i);
                break;
            }
        }
        // 2.
        for (int i = 0; i < lPose->GetCount(); ++i) {
            KString const lName = KVynPluginRenamingStrategy::NoPrefixName(lPose->GetNodeName(i));
            if (lSkipPivotNulls && (lName.Find("__Pre_") >= 0 || lName.Find("__Post_") >= 0)) continue;
            auto lIt = lByInitialName.find(lName.ToChars());
            // An entry naming an unknown node, or one without a host path, has nothing to move and
            // gets no record.
            if (lIt == lByInitialName.end() || !lIt->second->GetDagPath()) continue;
            TempPoseData* lRecord = new TempPoseData;
            lRecord->mNode = lIt->second;
            lRecord->mBindPoseMatrix = lPose->GetMatrix(i);
            // The current matrix is saved before this pose moves anything. With several poses it
            // may already be the matrix an earlier pose set, which is why RestoreBindPoses works
            // backwards.
            HostLocalMatrix(lRecord->mNode, lRecord->mLocalMatrix);
            lRecords.Add(lRecord);
        }
        // 3.
        ReOrder(lRecords, lRoot);
        // 4. Parents come first now: each record's parent matrix is the
        // latest record of the parent's name placed before it.
        std::unordered_map<std::string, int> lPlaced;
        for (int j = 0; j < lRecords.GetCount(); ++j) {
            TempPoseData* lRecord = lRecords[j];
            VynVeskNode* lNode = lRecord->mNode;
            VynVeskNode* lParent = static_cast<VynVeskNode*>(lNode->GetParent());
            KVynMatrix lParentMatrix;
            if (lParent) {
                // The parent is looked up before this node is entered in lPlaced, so a parent of
                // the same name is not mistaken for the node itself.
                auto lIt = lPlaced.find(lParent->GetInitialName());
                if (lIt != lPlaced.end()) {
                    lParentMatrix = lRecords[lIt->second]->mBindPoseMatrix;
                } else if (std::strstr(lParent->GetInitialName(), "RootNode") == nullptr) {
                    HostLocalMatrix(lParent, lParentMatrix);
                }
            }
            // A node paired with the host's keeps its transform, since a merge must not move what
            // the user already has.
            if (!lNode->mMatched) {
                KgeAMatrix lP, lPi, lBind, lLocal;
                ToAffine(lParentMatrix, lP);
                ToAffine(lRecord->mBindPoseMatrix, lBind);
                // The local matrix is the bind matrix times the inverse of the parent's. With
                // translations alone, a bind position of x = 15 under a parent at x = 10 gives a
                // local x of 5.
                KmAi(lPi, lP);
                KmAA(lLocal, lBind, lPi);
                KVynMatrix lMatrix;
                FromAffine(lLocal, lMatrix);
                // The pre and post rotations are taken out before the matrix is set, so that they
                // are not part of the rotation given to the host.
                VynVeskUtility::RemovePreAndPostFromRotation(lNode, lMatrix);
                lDriven += SetHostLocalMatrix(lNode, lMatrix);
            }
            // Entered whether or not the node was moved, so the children of a paired node still
            // find its bind matrix.
            lPlaced[lNode->GetInitialName()] = j;
        }
    }
    // Skins take their bind matrices from the file, so an animated part
    // left at its curve's value loses nothing; the log gives their count.
    if (lDriven > 0 && mLog)
        *mLog += (KString("Bind pose: ") + KString(lDriven) +
                  " animated transform part(s) kept their animation's value while the deformers were bound.").ToChars();
}

void VynVeskImport::RestoreBindPoses(KArrayTemplate<KArrayTemplate<TempPoseData*>*>& pArrays) {
    // Poses are undone from last to first. If pose 1 saved A and set B, and pose 2 saved B and set
    // C, going backwards sets B and then A. Going forwards would end at B.
    for (int p = pArrays.GetCount() - 1; p >= 0; --p) {
        KArrayTemplate<TempPoseData*>* lRecords = pArrays[p];
        for (int j = 0; j < lRecords->GetCount(); ++j) {
            TempPoseData* lRecord = (*lRecords)[j];
            // Paired nodes were not moved by PlaceBindPoses, so they are not written here either.
            if (!lRecord->mNode->mMatched) SetHostLocalMatrix(lRecord->mNode, lRecord->mLocalMatrix);
            delete lRecord;
        }
        delete lRecords;
    }
    // The records and their arrays were deleted above, so the list is emptied to leave no dangling
    // pointers.
    pArrays.Clear();
}

void VynVeskImport::DisplayBlendShapeImportWarningDialog() {
    int const lCount = mFailedBlendShapes.GetCount();
    if (lCount == 0) return;
    char const kHeading[] = "Import of blendshape animation failed for the following nodes:";
    char const kFirst[] = "Make sure the animation function curves exist on these nodes.";
    char const kSecond[] = " (Make sure each blendshape have at least a key)";
    KString lText(kHeading);
    lText += "\\n\\n";
    Log(mLog, kHeading);
    for (int i = 0; i < lCount; ++i) {
        KVynObject* lObject = mFailedBlendShapes[i];
        // A null entry is listed as an empty name, which keeps the rows and commas in step with
        // the count.
        KString const lName = lObject ? lObject->GetNameWithoutNameSpacePrefix() : KString("");
        // Names are set three to a row, the indent going before the first of each. Five names make
        // a row of three and a row of two, and the last name gets no comma.
        if (i % 3 == 0) lText += "        ";
        lText += lName;
        if (i + 1 < lCount) lText += ", ";
        if (i % 3 == 2 || i + 1 == lCount) lText += "\\n";
        Log(mLog, lName.ToChars());
    }
    lText += "\\n";
    lText += kFirst;
    lText += "\\n";
    lText += kSecond;
    lText += "\\n";
    Log(mLog, kFirst);
    Log(mLog, kSecond);
    ShowDialog(kLowerErrorTitle, lText.ToChars());
}

// ---- Over scene nodes

VynVeskNode* ExtractVynNodes(VynVeskNode* pNode, KArrayTemplate<VynVeskNode*>& pNodes) {
    if (!pNode) return pNode;
    std::vector<KVynNode*> lStack(1, pNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        pNodes.Add(static_cast<VynVeskNode*>(lNode));
        // The reversed push lists every parent before its children. ReOrder hands this order on to
        // PlaceBindPoses, which needs a parent's record before those of its children.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    return pNode;
}

void ReOrder(KArrayTemplate<TempPoseData*>& pRecords, VynVeskNode* pRoot) {
    // With one record or none there is nothing to sort, and without a root there is no order to
    // follow. In both cases the records stay as they are.
    if (pRecords.GetCount() <= 1 || !pRoot) return;
    // The last record of each node.
    std::unordered_map<VynVeskNode*, int> lLast;
    // A later record of the same node overwrites the earlier index. Records Hand, Hip, Hand with
    // Hand below Hip come out as Hip and the second Hand.
    for (int i = 0; i < pRecords.GetCount(); ++i) lLast[pRecords[i]->mNode] = i;
    KArrayTemplate<VynVeskNode*> lOrder;
    ExtractVynNodes(pRoot, lOrder);
    std::vector<bool> lMoved(static_cast<size_t>(pRecords.GetCount()), false);
    KArrayTemplate<TempPoseData*> lOut;
    for (int i = 0; i < lOrder.GetCount(); ++i) {
        auto lIt = lLast.find(lOrder[i]);
        if (lIt == lLast.end()) continue;
        lOut.Add(pRecords[lIt->second]);
        lMoved[static_cast<size_t>(lIt->second)] = true;
    }
    // What did not move (other records of a node, nodes outside the tree)
    // is dropped; the arrays own their records from here on.
    for (int i = 0; i < pRecords.GetCount(); ++i)
        if (!lMoved[static_cast<size_t>(i)]) delete pRecords[i];
    // The pointers live on in lOut, so clearing the list loses none of the records that are kept.
    pRecords.Clear();
    for (int i = 0; i < lOut.GetCount(); ++i) pRecords.Add(lOut[i]);
}

bool IsJoint(KVynNode* pNode) {
    KVynNodeAttribute* lAttribute = pNode ? pNode->GetNodeAttribute() : nullptr;
    return lAttribute && lAttribute->GetAttributeType() == KVynNodeAttribute::eSkeleton;
}

void ReplaceNullsUsedAsLinks(VynVeskNode* pNode, VynVeskSdkManager* pManager) {
    if (!pNode || !pManager) return;
    std::vector<KVynNode*> lStack(1, pNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (KVynGeometry* lGeometry = lNode->GetGeometry()) {
            for (int i = 0; i < lGeometry->GetLinkCount(); ++i) {
                KVynLink* lLink = lGeometry->GetLink(i);
                KVynNode* lLinkNode = lLink ? lLink->GetLink() : nullptr;
                // Nodes that are joints already are passed over, so a node that several skins link
                // to is converted only once.
                if (!lLinkNode || IsJoint(lLinkNode)) continue;
                KVynSkeleton* lSkeleton = pManager->CreateKVynSkeleton();
                if (!lSkeleton) continue;
                lSkeleton->SetSkeletonType(KVynSkeleton::eLimbNode);
                KVynNodeAttribute* lOld = lLinkNode->SetNodeAttribute(lSkeleton);
                // The attribute that was replaced is returned and destroyed here. The comparison
                // keeps the new skeleton from being destroyed in its place.
                if (lOld && lOld != lSkeleton) pManager->DestroyKVynNodeAttribute(lOld);
            }
        }
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

void CountNbVynLinks(VynVeskNode* pNode, int& pCount) {
    if (!pNode) return;
    std::vector<KVynNode*> lStack(1, pNode);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // This adds to the caller's number, which therefore has to start at 0. Links are counted
        // rather than distinct nodes, so a node used by two geometries counts twice.
        if (KVynGeometry* lGeometry = lNode->GetGeometry()) pCount += lGeometry->GetLinkCount();
        for (int i = 0; i < lNode->GetChildCount(); ++i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
}

bool IsOldVersion(VynVeskNode* pNode, KVynImporter* pImporter) {
    if (!pImporter) return false;
    int lMajor = 0, lMinor = 0, lRevision = 0;
    pImporter->GetFileVersion(lMajor, lMinor, lRevision);
    // The version number alone does not decide. The tree must also hold a node whose source pivots
    // are a reference.
    return lMajor <= 5 && lMinor <= 7 && IsOldVersion(pNode);
}

bool IsOldVersion(VynVeskNode* pNode) {
    if (!pNode) return false;
    // Any node below this one whose source pivots are a reference.
    std::vector<KVynNode*> lStack;
    // The walk starts at the children, so the state of pNode itself is not considered.
    for (int i = 0; i < pNode->GetChildCount(); ++i)
        if (KVynNode* lChild = pNode->GetChild(i)) lStack.push_back(lChild);
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // Set before each query, so that a state left by the previous node is never read for this
        // one.
        KVynNode::EPivotState lState = KVynNode::kPivotActive;
        lNode->GetPivotState(KVynNode::kSourcePivotSet, lState);
        if (lState == KVynNode::kPivotReference) return true;
        for (int i = 0; i < lNode->GetChildCount(); ++i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.push_back(lChild);
    }
    return false;
}

}  // namespace vynsdk_400
