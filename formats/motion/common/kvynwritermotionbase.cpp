/*
 * Exports marker positions by stepping the scene through its frames and passing the nodes' global
 * translations to the file object that the subclass creates. FileCreate has to succeed before
 * Write. Write collects nodes, names and points once and then refills the same point array for
 * each frame. The fourth component of a point carries its occlusion flag, not a coordinate. Write
 * leaves the file object open; FileClose or the destructor destroys it.
 */
#include "formats/motion/common/kvynwritermotionbase.h"

#include <cmath>
#include <cstdio>

#include "curves/kfcurve.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

KVynWriterMotionBase::KVynWriterMotionBase(KVynSdkManager& pManager) : KVynWriter(pManager), mFileObject(nullptr) {}

KVynWriterMotionBase::~KVynWriterMotionBase() {
    // The qualified call names this class's own FileClose, since a virtual call made from a
    // destructor no longer reaches a subclass.
    if (mFileObject) KVynWriterMotionBase::FileClose();
}

bool KVynWriterMotionBase::FileCreate(char const* pName) {
    // A file object still held is closed, not leaked.
    if (mFileObject) FileClose();
    KString lPath(pName ? pName : "");
    mFileObject = CreateFileObject(lPath.Buffer());
    if (!mFileObject) {
        char lText[1024];
        std::snprintf(lText, sizeof(lText), "Cannot open file \"%s\" for writing.", pName ? pName : "");
        mError.SetLastError(eFileNotOpened, lText);
        return false;
    }
    return true;
}

bool KVynWriterMotionBase::FileClose() {
    if (!mFileObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    mFileObject->Destroy(0);
    mFileObject = nullptr;
    return true;
}

bool KVynWriterMotionBase::IsFileOpen() { return mFileObject != nullptr; }

KStreamOptions* KVynWriterMotionBase::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    SetWriteOptions(lOptions);
    return lOptions;
}

void KVynWriterMotionBase::FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode) {
    MotionNodes_FillSelected(pNodes, pNode);
}

void KVynWriterMotionBase::FillNameArray(KArrayTemplate<KString*>& pNames, KArrayTemplate<KVynNode*>& pNodes) {
    for (int i = 0; i < pNodes.GetCount(); ++i) pNames.Add(new KString(ExportName(pNodes[i])));
}

KString KVynWriterMotionBase::ExportName(KVynNode* pNode) { return MotionNodes_ShortName(pNode); }

void KVynWriterMotionBase::FillTranslationArray(KArrayTemplate<KVynVector4>& pPoints,
                                                KArrayTemplate<KVynNode*>& pNodes) {
    for (int i = 0; i < pNodes.GetCount(); ++i) {
        KVynNode* lNode = pNodes[i];
        lNode->ComputeGlobalState(1, false);
        KVynVector4 lPoint = lNode->GetGlobalState().GetT();
        // The fourth component serves as the occlusion flag here, so whatever the translation
        // holds there is cleared to 0, meaning visible.
        lPoint[3] = 0.0;
        pPoints.Add(lPoint);
    }
}

void KVynWriterMotionBase::UpdateTranslationArray(KArrayTemplate<KVynVector4>& pPoints,
                                                  KArrayTemplate<KVynNode*>& pNodes, KTime& pTime, bool pGapsAsValid) {
    // The shorter array sets the bound; points beyond it keep the values of the previous call.
    int const lCount = pNodes.GetCount() < pPoints.GetCount() ? pNodes.GetCount() : pPoints.GetCount();
    for (int i = 0; i < lCount; ++i) {
        KVynNode* lNode = pNodes[i];
        lNode->ComputeGlobalState(1, false);
        KVynVector4 lPoint = lNode->GetGlobalState().GetT();
        lPoint[3] = 0.0;
        if (!pGapsAsValid) {
            // Occlusion comes from the node's current take. A node without a take or without an
            // occlusion curve counts as visible, as does a curve that reads exactly 0.5.
            KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
            KFCurve* lOcclusion = lTake ? lTake->GetOcclusion() : nullptr;
            if (lOcclusion && lOcclusion->Evaluate(pTime) > 0.5f) lPoint[3] = 1.0;
        }
        pPoints[i] = lPoint;
    }
}

namespace {
// Local states from the default take (or the current take at a time), the
// root's global state the identity, id 0 below and id 1 on the root: the
// positions computed for id 1 are relative to the root.
void PrepareRoot(KVynNode* pRoot) {
    pRoot->SetGlobalState(KVynXMatrix());
    pRoot->SetGlobalStateId(0, true);
    pRoot->SetGlobalStateId(1, false);
}
}  // namespace

bool KVynWriterMotionBase::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFileObject) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    // The static_cast below relies on this check: options of another class are turned away like
    // missing ones.
    if (!pStreamOptions || !pStreamOptions->Is(KStreamOptionsMotion::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KStreamOptionsMotion& lOptions = *static_cast<KStreamOptionsMotion*>(pStreamOptions);

    KVynNode* lRoot = MotionNodes_ExportRoot(*this, pScene, lOptions);
    if (!lRoot) {
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    lRoot->SetLocalStateFromDefaultTake(true);
    PrepareRoot(lRoot);

    KMotionExportSpan lSpan;
    KString lMissing;
    if (!MotionTake_ExportSpan(pScene, lOptions, lSpan, lMissing)) {
        mError.SetLastError(eUnidentifiedError, lMissing);
        return false;
    }
    KArrayTemplate<KVynNode*> lNodes;
    KArrayTemplate<KString*> lNames;
    KArrayTemplate<KVynVector4> lPoints;
    FillNodeArray(lNodes, lRoot);
    // Without a selection, the scene's markers are written.
    if (lNodes.GetCount() == 0) MotionNodes_FillMarkers(lNodes, lRoot);
    if (lNodes.GetCount() == 0) {
        mError.SetLastError(eUnidentifiedError, "No markers to export: no node is selected and none is a marker.");
        return false;
    }
    // The names are allocated after the last early return, so the one loop that deletes them below
    // is reached whether or not the prints succeed.
    FillNameArray(lNames, lNodes);
    // This gives lPoints its one entry per node. The values are overwritten before a frame is
    // printed, but UpdateTranslationArray would store nothing in an empty array.
    FillTranslationArray(lPoints, lNodes);

    int const lFrameCount = lSpan.mFrameCount;
    KTime lTime = lSpan.mStart;
    double const lRate = lSpan.mRate;
    KTime const lPeriod = lSpan.mPeriod;
    bool const lGapsAsValid =
        lOptions.GetOption(KStreamOptionsMotion::eExportGapsAsValidData) == KStreamOptionsMotion::eOn;
    // A negative scale stands for the real-number layout. It goes to PrintHeader as it is and also
    // skips the measuring pass below.
    double const lScale =
        lOptions.GetOption(KStreamOptionsMotion::eExportC3DRealFormat) == KStreamOptionsMotion::eOn ? -1.0 : 1.0;

    // A fixed-point layout is told the largest coordinate first, so that
    // its scale fits the data (one more pass over the frames).
    if (lScale > 0) {
        double lLargest = 0.0;
        // The measuring pass advances a copy, so that lTime still stands at the first frame when
        // printing starts.
        KTime lAt = lTime;
        for (int i = 1; i <= lFrameCount; ++i, lAt += lPeriod) {
            MotionNodes_SampleAt(lRoot, lAt);
            UpdateTranslationArray(lPoints, lNodes, lAt, lGapsAsValid);
            for (int p = 0; p < lPoints.GetCount(); ++p) {
                // An occluded point does not count towards the largest coordinate. With gaps
                // exported as valid data the flag stays 0, and the point's position counts too.
                if (lPoints[p][3] > 0.5) continue;
                for (int c = 0; c < 3; ++c) {
                    double const lValue = std::fabs(lPoints[p][c]);
                    // Without the finite check, one infinite coordinate would become the maximum.
                    if (std::isfinite(lValue) && lValue > lLargest) lLargest = lValue;
                }
            }
        }
        mFileObject->SetLargestCoordinate(lLargest);
    }
    // Every print is attempted as the frames come, but a failed one makes
    // the write fail instead of reporting a truncated file as written.
    bool lOk = mFileObject->PrintHeader(lNodes.GetCount(), lTime, lFrameCount, lRate, lScale);
    lOk = lOk && mFileObject->PrintAnimationHeader(lNames);
    // The first failed print ends the loop, and the && below then skips the footer as well.
    for (int i = 1; lOk && i <= lFrameCount; ++i) {
        // The product is formed in 64 bits: at frame 30,000,000, i * 100 is 3,000,000,000, which a
        // 32-bit int cannot hold.
        lOptions.ProgressUpdate(nullptr, "Writing animation frames",
                                static_cast<float>(static_cast<int64_t>(i) * 100 / lFrameCount));
        MotionNodes_SampleAt(lRoot, lTime);
        UpdateTranslationArray(lPoints, lNodes, lTime, lGapsAsValid);
        lOk = mFileObject->PrintAnimationFrame(lPoints.GetArray(), lPoints.GetCount(), lTime, i);
        lTime += lPeriod;
    }
    lOk = lOk && mFileObject->PrintFooter();
    for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];
    if (!lOk) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

}  // namespace vynsdk_400
