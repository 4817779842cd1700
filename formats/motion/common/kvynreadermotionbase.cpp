/*
 * Turns a motion file of marker points, which a subclass's file object decodes, into marker nodes
 * keyed over one take. Read drives the file object in a fixed order: header, marker names, one
 * call per frame, footer. The nodes are made before the frames and keyed as each frame arrives, so
 * the whole animation is not held as samples. They stay outside the scene until the footer has
 * been read and their names pass the duplicate check; a failure before that destroys them.
 * CreateAnimation is the other path, for callers that already hold the frames in memory.
 */
#include "formats/motion/common/kvynreadermotionbase.h"

#include <cstdint>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynopticalreference.h"
#include "curves/kfcurve.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/io/kpath.h"
#include "kernel/strings/kuniquenameobjectlist.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Reading reports progress from 0 up to 50 and loading from 50 up to 100, through the range and
// base given to Percent.
char const* const kReadingText = "Reading animation frames";
char const* const kLoadingText = "Loading animation frames in nodes";

// Integer percentage of pDone out of pTotal, scaled to pRange, plus pBase.
float Percent(int64_t pDone, int64_t pTotal, int pRange, int pBase) {
    // An empty total gives the base, which avoids a division by zero. Otherwise the product comes
    // before the integer division, in 64 bits: 3 of 8 with range 50 and base 50 is 150 / 8 = 18,
    // plus 50, so 68.
    if (pTotal <= 0) return static_cast<float>(pBase);
    return static_cast<float>(pDone * pRange / pTotal + pBase);
}

// The four curves a marker node is keyed on.
struct KMarkerCurves {
    // Borrowed from the node's take node, not owned. The order matches the components of a point,
    // so index 3 is the occlusion in both.
    KFCurve* mCurve[4];  // X, Y, Z, occlusion
};

// Makes the take current on the node before asking for the current take node, since the curves
// come from whichever take is current. False when the take node or one of its four curves is
// missing; BeginCurves and KeyFrame use the pointers without checking them, so a false result must
// stop the keying of that node.
bool TakeCurves(KVynNode* pNode, char const* pTakeName, KMarkerCurves& pCurves) {
    pNode->CreateTakeNode(pTakeName);
    pNode->SetCurrentTakeNode(pTakeName);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    if (!lTake) return false;
    pCurves.mCurve[0] = lTake->GetTranslationX();
    pCurves.mCurve[1] = lTake->GetTranslationY();
    pCurves.mCurve[2] = lTake->GetTranslationZ();
    pCurves.mCurve[3] = lTake->GetOcclusion();
    for (KFCurve* lCurve : pCurves.mCurve) {
        if (!lCurve) return false;
    }
    return true;
}

// One frame's key on a marker: a present point scaled, a missing one at the
// origin and occluded.
bool KeyFrame(KMarkerCurves& pCurves, KTime pTime, KVynVector4 const* pPoint, double pScale) {
    bool lOk = true;
    for (int c = 0; c < 3; ++c) {
        double const lValue = pPoint ? (*pPoint)[c] * pScale : 0.0;
        // The append stands before "&& lOk" so that it still runs after an earlier curve has
        // failed; the other way round, the remaining curves would miss this frame's key.
        lOk = MotionKey_Append(pCurves.mCurve[c], pTime, lValue, KFCURVE_INTERPOLATION_CUBIC) && lOk;
    }
    // Occlusion is a flag, so it is keyed constant and is not blended between frames. It is also
    // left unscaled: 1.0 means occluded, whatever the file's scale.
    lOk = MotionKey_Append(pCurves.mCurve[3], pTime, pPoint ? (*pPoint)[3] : 1.0, KFCURVE_INTERPOLATION_CONSTANT) && lOk;
    return lOk;
}

// Opens the key editing on all four curves, to be closed by EndCurves once the last key is in. A
// positive pReserve announces the number of keys to come; 0 announces none.
void BeginCurves(KMarkerCurves& pCurves, int pReserve) {
    for (KFCurve* lCurve : pCurves.mCurve) {
        if (pReserve > 0)
            lCurve->KeyModifyBegin(pReserve);
        else
            lCurve->KeyModifyBegin();
    }
}

// The translation curves are reduced together, the occlusion curve on its own.
void EndCurves(KMarkerCurves& pCurves) {
    // Editing is closed on all four curves before either reduction looks at their keys.
    MotionKey_End(pCurves.mCurve, 4);
    MotionKey_ReduceConstant(pCurves.mCurve, 3);
    MotionKey_ReduceConstant(pCurves.mCurve + 3, 1);
}

}  // namespace

// What the streaming read keeps between frames: the nodes with their
// curves, and the previous frame (as read, before scaling) for option 6.
struct KVynReaderMotionBase::KStreamState {
    // mNodes and mCurves run in parallel: entry i of both belongs to column i of a frame. After a
    // failure mNodes may be one longer, as a node is added before its curves are fetched.
    KArrayTemplate<KVynNode*> mNodes;
    std::vector<KMarkerCurves> mCurves;
    KString mTakeName;
    // Set when a frame had more points than the column limit, so that Read warns once after the
    // frames and not once per frame.
    bool mDroppedColumns = false;
};

KVynReaderMotionBase::KVynReaderMotionBase(KVynSdkManager& pManager) : KVynReader(pManager), mFileObject(nullptr) {}

KVynReaderMotionBase::~KVynReaderMotionBase() {
    // The qualified name bypasses virtual dispatch: the subclass part is already gone when this
    // destructor runs.
    if (mFileObject) KVynReaderMotionBase::FileClose();
}

// A file already held is closed first, even if the new one then fails to open. A null name is
// passed on as an empty path.
bool KVynReaderMotionBase::FileOpen(char const* pName) {
    if (mFileObject) FileClose();
    // The subclass takes a writable path; the caller's text stays untouched.
    KString lPath(pName ? pName : "");
    mFileObject = CreateFileObject(lPath.Buffer());
    if (!mFileObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileName = pName ? pName : "";
    return true;
}

bool KVynReaderMotionBase::FileClose() {
    if (!mFileObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileObject->Destroy(0);
    mFileObject = nullptr;
    mFileName.Empty();
    return true;
}

bool KVynReaderMotionBase::IsFileOpen() { return mFileObject != nullptr; }

// Reads the header only and hands back new options with its start, frame count and rate, which the
// subclass may then adjust in SetReadOptions. Marker count and scale are not passed on; Read takes
// them from the header again. Null with the error set when no file is open or the header cannot be
// read.
KStreamOptions* KVynReaderMotionBase::GetReadOptions(bool) {
    if (!mFileObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return nullptr;
    }
    int lMarkerCount = 0;
    KTime lStart(0);
    int lFrameCount = 0;
    double lFrameRate = 0.0;
    double lScale = 1.0;
    if (!mFileObject->ReadHeader(lMarkerCount, lStart, lFrameCount, lFrameRate, lScale)) {
        mError.SetLastErrorID(eFileCorrupted);
        return nullptr;
    }
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetStart(lStart);
    lOptions->SetFrameCount(lFrameCount);
    lOptions->SetTimeMode(0, lFrameRate);
    SetReadOptions(lOptions);
    return lOptions;
}

// The strings are allocated here and belong to the array until DeleteNames frees them, so each way
// out of Read after this call has to go through DeleteNames.
void KVynReaderMotionBase::CreateNameArray(KArrayTemplate<KString*>& pNames, int pCount) {
    for (int i = 0; i < pCount; ++i) pNames.Add(new KString);
}

void KVynReaderMotionBase::DeleteNames(KArrayTemplate<KString*>& pNames) {
    for (int i = 0; i < pNames.GetCount(); ++i) delete pNames[i];
    pNames.Clear();
}

namespace {
// Null only when the node itself cannot be made; without a marker attribute the node is still
// returned and can be keyed.
KVynNode* CreateMarkerNode(KVynSdkManager& pManager, char const* pName) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    if (!lNode) return nullptr;
    if (KVynMarker* lMarker = pManager.CreateKVynMarker()) {
        lMarker->SetType(KVynMarker::eOptical);
        lNode->SetNodeAttribute(lMarker);
    }
    return lNode;
}

// pNumber is the column counted from 1, so a fourth column without a name becomes "*Unnamed_4".
KString UnnamedName(int pNumber) {
    KString lName("*Unnamed_");
    lName += pNumber;
    return lName;
}
}  // namespace

// A node that cannot be made is skipped, which leaves pNodes shorter than the names; the caller
// has to compare the counts. Extra nodes continue the numbering after the names: 3 names and 2
// extras give "*Unnamed_4" and "*Unnamed_5".
void KVynReaderMotionBase::CreateNodeArray(KArrayTemplate<KVynNode*>& pNodes, KArrayTemplate<KString*>& pNames,
                                           int pExtra) {
    for (int i = 0; i < pNames.GetCount(); ++i) {
        if (KVynNode* lNode = CreateMarkerNode(mManager, pNames[i] ? pNames[i]->ToChars() : "")) pNodes.Add(lNode);
    }
    for (int i = 0; i < pExtra; ++i) {
        if (KVynNode* lNode = CreateMarkerNode(mManager, UnnamedName(pNames.GetCount() + i + 1).ToChars()))
            pNodes.Add(lNode);
    }
}

// Copies the previous position into each occluded point and leaves its occlusion at 1.0. As
// pCurrent is changed in place and serves as pPrevious for the next frame, a position lasts
// through a whole run of occluded frames. Columns that the previous frame did not have are left as
// read.
void KVynReaderMotionBase::UpdateOccludedAnimationData(KArrayTemplate<KVynVector4>& pCurrent,
                                                       KArrayTemplate<KVynVector4>& pPrevious) {
    int const lCount = pCurrent.GetCount() < pPrevious.GetCount() ? pCurrent.GetCount() : pPrevious.GetCount();
    for (int i = 0; i < lCount; ++i) {
        KVynVector4& lPoint = pCurrent[i];
        if (lPoint[3] != 1.0) continue;
        KVynVector4 const& lLast = pPrevious[i];
        lPoint[0] = lLast[0];
        lPoint[1] = lLast[1];
        lPoint[2] = lLast[2];
    }
}

// Frees both the frames and the pointer array, which must come from new[]. Null entries are
// allowed.
void KVynReaderMotionBase::DestroySamples(KArrayTemplate<KVynVector4>** pFrames, int pCount) {
    if (!pFrames) return;
    for (int i = 0; i < pCount; ++i) delete pFrames[i];
    delete[] pFrames;
}

// Keys nodes from frames held in memory, one node at a time over all frames. The points in pFrames
// are scaled in place, so a second call with the same frames would scale them twice. A null frame,
// or one too short for the node's column, is keyed as a missing point.
void KVynReaderMotionBase::CreateAnimation(KStreamOptionsMotion* pOptions, KArrayTemplate<KVynNode*>& pNodes,
                                           KString& pTakeName, KArrayTemplate<KVynVector4>** pFrames, double pScale,
                                           KTime pStart, KTime pPeriod, int pFrameCount) {
    int const lNodeCount = pNodes.GetCount();
    for (int i = 0; i < lNodeCount; ++i) {
        if (pOptions) pOptions->ProgressUpdate(nullptr, kLoadingText, Percent(i, lNodeCount, 50, 50));
        KMarkerCurves lCurves;
        // A node without usable curves is left unkeyed and the others go on; the streaming read
        // treats the same case as a failure.
        if (!TakeCurves(pNodes[i], pTakeName.ToChars(), lCurves)) continue;
        BeginCurves(lCurves, pFrameCount);
        KTime lTime = pStart;
        for (int f = 0; f < pFrameCount; ++f, lTime += pPeriod) {
            KArrayTemplate<KVynVector4>* lFrame = pFrames ? pFrames[f] : nullptr;
            KVynVector4* lPoint = nullptr;
            if (lFrame && i < lFrame->GetCount()) {
                lPoint = &(*lFrame)[i];
                for (int c = 0; c < 3; ++c) (*lPoint)[c] *= pScale;
            }
            // Scaled in place above, so keyed as is.
            KeyFrame(lCurves, lTime, lPoint, 1.0);
        }
        EndCurves(lCurves);
    }
}

// Gathers the nodes under a new root and adds that root to the scene only after the duplicate
// check, so a rejected file does not alter the scene. On false the nodes still belong to the
// caller, which has to destroy them.
bool KVynReaderMotionBase::InsertNodeArrayInScene(KStreamOptionsMotion* pOptions, KVynScene& pScene,
                                                  KArrayTemplate<KVynNode*>& pNodes) {
    KString lRootName(mFormatName);
    bool const lOptical =
        pOptions && pOptions->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments) == KStreamOptionsMotion::eOn;
    lRootName += lOptical ? ":optical" : ":reference";
    KVynNode* lRoot = mManager.CreateKVynNode(lRootName.ToChars());
    if (!lRoot) return false;
    KVynOpticalReference* lReference = mManager.CreateKVynOpticalReference();
    if (lReference) lRoot->SetNodeAttribute(lReference);
    for (int i = 0; i < pNodes.GetCount(); ++i) lRoot->AddChild(pNodes[i]);

    KString lMessage("Duplicate names found in ");
    lMessage += ExtractFileName(mFileName.ToChars(), true);
    lMessage += ":";
    if (CheckDuplicateNodeNames(lRoot, lMessage)) {
        if (KVynNode* lSceneRoot = pScene.GetRootNode()) lSceneRoot->AddChild(lRoot);
        return true;
    }
    if (pOptions) pOptions->Message(1, "Error", lMessage.ToChars(), "Ok", nullptr, nullptr, 0);
    // The root goes (its children are detached from it, not destroyed): the
    // caller still holds the nodes.
    for (int i = pNodes.GetCount() - 1; i >= 0; --i) lRoot->RemoveChild(pNodes[i]);
    mManager.DestroyKVynNode(lRoot, false);
    if (lReference) mManager.DestroyKVynNodeAttribute(lReference);
    return false;
}

// Passing true destroys whatever hangs below each node as well. Clearing the array afterwards
// keeps the dead pointers from being used again.
void KVynReaderMotionBase::DestroyNodes(KArrayTemplate<KVynNode*>& pNodes) {
    for (int i = pNodes.GetCount() - 1; i >= 0; --i) mManager.DestroyKVynNode(pNodes[i], true);
    pNodes.Clear();
}

// Reads and keys the frames one by one. False when a frame cannot be read, a node or its curves
// cannot be made, or a key fails; the nodes made so far stay in pState for the caller to destroy.
bool KVynReaderMotionBase::ReadFrames(KStreamOptionsMotion& pOptions, KStreamState& pState, int pMarkerCount,
                                      int pFrameCount, KTime pStart, KTime pPeriod, double pScale) {
    bool const lZeroIsOccluded =
        pOptions.GetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded) == KStreamOptionsMotion::eOn;
    bool const lHoldOccluded =
        pOptions.GetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition) == KStreamOptionsMotion::eOn;
    int const lBlock = pMarkerCount > 0 ? pMarkerCount : 1;
    // Two buffers take turns as current and previous frame: frame 0 fills the first, frame 1 the
    // second with the first as its predecessor, frame 2 the first again. The points stay unscaled
    // here, since a held position is copied from frame to frame and is scaled each time it is
    // keyed.
    KArrayTemplate<KVynVector4> lFrames[2] = {KArrayTemplate<KVynVector4>(lBlock), KArrayTemplate<KVynVector4>(lBlock)};
    int lCurrent = 0;
    // Bounds how many unnamed nodes a file can add beyond its markers; each of them is also keyed
    // back to the first frame.
    int const lColumnLimit = pMarkerCount + kMaxSurplusColumns;
    KTime lTime = pStart;
    for (int f = 0; f < pFrameCount; ++f, lTime += pPeriod) {
        pOptions.ProgressUpdate(nullptr, kReadingText, Percent(f, pFrameCount, 50, 0));
        KArrayTemplate<KVynVector4>& lPoints = lFrames[lCurrent];
        KArrayTemplate<KVynVector4>& lPrevious = lFrames[1 - lCurrent];
        lPoints.Empty();
        // The time and counter the file object returns are dropped: key times are counted from
        // pStart in steps of pPeriod, which keeps them evenly spaced and the same for all columns.
        KTime lScratchTime(0);
        int lScratchCounter = 0;
        if (!mFileObject->ReadAnimationFrame(lPoints, pMarkerCount, lScratchTime, lScratchCounter, pPeriod,
                                             lZeroIsOccluded))
            return false;
        if (lPoints.GetCount() > lColumnLimit) {
            pState.mDroppedColumns = true;
            lPoints.SetCount(lColumnLimit);
        }
        // Has to run before the keying below, which takes its positions from lPoints. Frame 0 has
        // no predecessor.
        if (f > 0 && lHoldOccluded) UpdateOccludedAnimationData(lPoints, lPrevious);

        // Columns seen for the first time get their nodes now, keyed as
        // missing over the frames already read.
        while (pState.mNodes.GetCount() < lPoints.GetCount()) {
            KVynNode* lNode =
                CreateMarkerNode(mManager, UnnamedName(pState.mNodes.GetCount() + 1).ToChars());
            KMarkerCurves lCurves;
            if (!lNode) return false;
            // Added before its curves are fetched, so that the caller's cleanup finds the node if
            // that fails.
            pState.mNodes.Add(lNode);
            if (!TakeCurves(lNode, pState.mTakeName.ToChars(), lCurves)) return false;
            // Storage grows with the frames actually read: a header's frame
            // count costs nothing until the frames are there.
            BeginCurves(lCurves, 0);
            KTime lEarlier = pStart;
            // A column first seen at frame 5 gets occluded keys for frames 0 to 4 here; its key
            // for frame 5 comes from the common loop below.
            for (int g = 0; g < f; ++g, lEarlier += pPeriod) {
                if (!KeyFrame(lCurves, lEarlier, nullptr, pScale)) return false;
            }
            pState.mCurves.push_back(lCurves);
        }
        int const lNodeCount = pState.mNodes.GetCount();
        // Runs over the nodes, not the points: a frame with fewer points than an earlier one keys
        // the remaining columns as missing, so every curve has one key per frame.
        for (int i = 0; i < lNodeCount; ++i) {
            KVynVector4 const* lPoint = i < lPoints.GetCount() ? &lPoints[i] : nullptr;
            if (!KeyFrame(pState.mCurves[static_cast<size_t>(i)], lTime, lPoint, pScale)) return false;
        }
        lCurrent = 1 - lCurrent;
    }
    return true;
}

// Frame range and period come from the options, the marker count and scale from the file's header.
// False with the error set on failure; a file with no markers succeeds and adds nothing.
bool KVynReaderMotionBase::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFileObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (!pStreamOptions || !pStreamOptions->Is(KStreamOptionsMotion::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KStreamOptionsMotion& lOptions = *static_cast<KStreamOptionsMotion*>(pStreamOptions);

    int lMarkerCount = 0;
    KTime lFileStart(0);
    int lFileFrameCount = 0;
    double lFrameRate = 0.0;
    double lScale = 1.0;
    // The counts are checked before anything is allocated from them, as CreateNameArray makes one
    // string per marker.
    if (!mFileObject->ReadHeader(lMarkerCount, lFileStart, lFileFrameCount, lFrameRate, lScale) ||
        lMarkerCount < 0 || lMarkerCount > kMaxMarkerCount || lFileFrameCount < 0) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    if (lMarkerCount == 0) return true;

    // The options may ask for fewer frames than the file holds, but a larger count is cut to the
    // file's.
    if (lOptions.GetFrameCount() > lFileFrameCount) lOptions.SetFrameCount(lFileFrameCount);
    KTime const lStart = lOptions.GetStart();
    KTime const lPeriod = lOptions.GetFramePeriod();
    int const lFrameCount = lOptions.GetFrameCount();
    // The take ends on the last frame, not one period after it: 100 frames span 99 periods.
    // Without frames it ends where it starts.
    KTime const lEnd = lFrameCount > 0 ? lStart + lPeriod * (lFrameCount - 1) : lStart;

    KArrayTemplate<KString*> lNames;
    CreateNameArray(lNames, lMarkerCount);
    bool const lKeepPrefix = lOptions.GetOption(KStreamOptionsMotion::eImportActorPrefix) == KStreamOptionsMotion::eOn;
    if (!mFileObject->ReadAnimationHeader(lNames, lKeepPrefix)) {
        DeleteNames(lNames);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }

    // Renaming happens before the nodes are made, so they carry the new names when
    // InsertNodeArrayInScene looks for duplicates. With the option off, duplicates reach that
    // check unchanged.
    if (lOptions.GetOption(KStreamOptionsMotion::eRenameDuplicateNames) == KStreamOptionsMotion::eOn) {
        KUniqueNameObjectList lUnique(8, 64);
        KString lReport;
        for (int i = 0; i < lNames.GetCount(); ++i) {
            KString& lName = *lNames[i];
            // The index is offset by 1 so that the first name is not registered with a null
            // object.
            char const* lGiven =
                lUnique.AddObject(lName.ToChars(), reinterpret_cast<void const*>(static_cast<uintptr_t>(i + 1)));
            if (!lGiven || lName == lGiven) continue;
            lReport += lName;
            lReport += "  -->  ";
            lReport += lGiven;
            lReport += "\n";
            lName = lGiven;
        }
        if (!lReport.IsEmpty()) {
            KString lText("Some objects have been renamed due to naming conflicts:\n");
            lText += lReport;
            lText += "\n\n";
            lOptions.Message(1, "Warning", lText.ToChars(), "Ok", nullptr, nullptr, 0);
        }
    }

    KStreamState lState;
    lState.mTakeName = ExtractFileName(mFileName.ToChars(), false);
    // The named markers get their nodes (outside the scene) before the
    // frames come, so each frame is keyed as it is read.
    CreateNodeArray(lState.mNodes, lNames, 0);
    DeleteNames(lNames);
    // Points are matched to nodes by index alone. If one node were missing, every later marker
    // would receive its neighbour's points, so a short array fails the read.
    bool lOk = lState.mNodes.GetCount() == lMarkerCount;
    for (int i = 0; lOk && i < lState.mNodes.GetCount(); ++i) {
        KMarkerCurves lCurves;
        lOk = TakeCurves(lState.mNodes[i], lState.mTakeName.ToChars(), lCurves);
        if (!lOk) break;
        BeginCurves(lCurves, 0);
        lState.mCurves.push_back(lCurves);
    }
    // The short circuit keeps the calls in file order: the footer is read only after all requested
    // frames were.
    lOk = lOk && ReadFrames(lOptions, lState, lMarkerCount, lFrameCount, lStart, lPeriod, lScale);
    lOk = lOk && mFileObject->ReadFooter();
    // The scene has not been touched yet, so destroying the nodes is enough to undo the read.
    if (!lOk) {
        DestroyNodes(lState.mNodes);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    if (lState.mDroppedColumns) {
        KString lText("Some frames hold more points than there are markers; the points after column ");
        lText += lMarkerCount + kMaxSurplusColumns;
        lText += " were not imported.";
        lOptions.Message(1, "Warning", lText.ToChars(), "Ok", nullptr, nullptr, 0);
    }

    if (!InsertNodeArrayInScene(&lOptions, pScene, lState.mNodes)) {
        DestroyNodes(lState.mNodes);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    int const lNodeCount = lState.mNodes.GetCount();
    // The curves opened before the frames are closed and reduced here, after the names were
    // accepted, so a rejected file does not pay for the reduction. Surplus columns are included,
    // as the loop runs over all nodes.
    for (int i = 0; i < lNodeCount; ++i) {
        lOptions.ProgressUpdate(nullptr, kLoadingText, Percent(i, lNodeCount, 50, 50));
        EndCurves(lState.mCurves[static_cast<size_t>(i)]);
    }

    // The take gets the same name that TakeCurves gave the take nodes, which ties the keys to it.
    MotionTake_Add(pScene, lState.mTakeName, lStart, lEnd);
    MotionTake_SetTimeMode(pScene, lOptions);
    return true;
}

}  // namespace vynsdk_400
