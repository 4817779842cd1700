/*
 * Exports node motion as text lines, one for each node and frame, holding the frame number,
 * tracker index, global translation and rotation, and time. FileCreate must succeed first, because
 * mFile is what Write prints to. Write checks the options and the frame range, collects the nodes
 * once, then poses the scene at each time before printing. The file stays open after Write until
 * FileClose or the destructor deletes it.
 */
#include "formats/motion/kvynwriterascension.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "curves/kfcurve.h"
#include "formats/motion/kstreamoptionsmotion.h"
#include "formats/motion/kvynfileascension.h"
#include "formats/motion/kvynmotionnodes.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

KVynWriterAscension::KVynWriterAscension(KVynSdkManager& pManager) : KVynWriter(pManager), mFile(nullptr) {}

// The guard matters because FileClose sets an error when no file is held. The qualified name
// states that this class's version runs, as virtual dispatch in a destructor would not reach a
// derived one.
KVynWriterAscension::~KVynWriterAscension() {
    if (mFile) KVynWriterAscension::FileClose();
}

bool KVynWriterAscension::FileCreate(char const* pName) {
    // A second create must not leak the first file.
    if (mFile) FileClose();
    mFile = new KVynFileAscension;
    // Create returns 0 on success. On failure the object is dropped, so a non-null mFile means a
    // created file, which IsFileOpen and Write rely on.
    if (mFile->Create(pName) != 0) {
        delete mFile;
        mFile = nullptr;
        char lText[1024];
        snprintf(lText, sizeof lText, "Cannot open file \"%s\" for writing.", pName ? pName : "");
        mError.SetLastError(eFileNotOpened, lText);
        return false;
    }
    return true;
}

bool KVynWriterAscension::FileClose() {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    delete mFile;
    mFile = nullptr;
    return true;
}

bool KVynWriterAscension::IsFileOpen() { return mFile != nullptr; }

KStreamOptions* KVynWriterAscension::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return lOptions;
}

void KVynWriterAscension::FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode) {
    MotionNodes_FillSelected(pNodes, pNode);
}

// With pSkipOccluded, an occlusion value of 0.5 or more at pTime leaves the line out; a node
// without a take node or an occlusion curve counts as visible. The pose comes from the node's
// current state, so the scene must be sampled at pTime first.
void KVynWriterAscension::WriteNode(KVynNode* pNode, KTime pTime, int pFrame, int pTracker, bool pSkipOccluded) {
    if (pSkipOccluded) {
        KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
        KFCurve* lOcclusion = lTake ? lTake->GetOcclusion() : nullptr;
        if (lOcclusion && lOcclusion->Evaluate(pTime) >= 0.5f) return;
    }
    pNode->ComputeGlobalState(1, false);
    KVynXMatrix const& lGlobal = pNode->GetGlobalState();
    mFile->PrintLine(pFrame, pTracker, lGlobal.GetT(), lGlobal.GetQ(), pTime);
}

// The tracker number is the array index, so a skipped node does not renumber the others: with node
// 1 of three occluded, the lines carry 0 and 2.
void KVynWriterAscension::WriteFrame(KArrayTemplate<KVynNode*>& pNodes, KTime pTime, int pFrame, bool pSkipOccluded) {
    for (int i = 0; i < pNodes.GetCount(); ++i) WriteNode(pNodes[i], pTime, pFrame, i, pSkipOccluded);
}

// Rounds to the nearest frame, halves upward: 1.5 s at 30 frames per second gives 45. The limits
// are tested before the cast, since converting a double outside the 64-bit range is undefined.
int64_t KVynWriterAscension::GetFirstFrameNumber(KTime pStart, double pFrameRate) {
    double const lFrame = std::floor(pStart.GetSecondDouble() * pFrameRate + 0.5);
    if (!std::isfinite(lFrame) || lFrame >= 9.2e18 || lFrame <= -9.2e18) return INT64_MAX;
    return static_cast<int64_t>(lFrame);
}

bool KVynWriterAscension::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    if (!pStreamOptions || !pStreamOptions->Is(KStreamOptionsMotion::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KStreamOptionsMotion& lOptions = *static_cast<KStreamOptionsMotion*>(pStreamOptions);
    int const lFrameCount = lOptions.GetFrameCount();
    KTime const lStart = lOptions.GetStart();
    KTime const lPeriod = lOptions.GetFramePeriod();
    bool const lSkipOccluded =
        lOptions.GetOption(KStreamOptionsMotion::eExportGapsAsValidData) == KStreamOptionsMotion::eOff;

    // Frame numbers a reader can take back: all within 32 bits.
    int64_t const lFirst = GetFirstFrameNumber(lStart, lOptions.GetFrameRate());
    int64_t const lLast = lFrameCount > 0 ? lFirst + (lFrameCount - 1) : lFirst;
    // A start frame of 2147483640 with 10 frames would end at 2147483649, past the 32-bit maximum
    // of 2147483647, and is refused before anything is printed.
    if (lFirst < INT32_MIN || lLast > INT32_MAX) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    KVynNode* lRoot = MotionNodes_ExportRoot(*this, pScene, lOptions);
    if (!lRoot) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    KArrayTemplate<KVynNode*> lNodes;
    FillNodeArray(lNodes, lRoot);

    KTime lTime = lStart;
    for (int e = 0; e < lFrameCount; ++e, lTime += lPeriod) {
        // Reports percent done every 64 frames. The 64-bit product keeps e * 100 from overflowing
        // an int past about 21 million frames.
        if (e % 64 == 0)
            lOptions.ProgressUpdate(nullptr, "Writing BRD animation frames",
                                    static_cast<float>(static_cast<int64_t>(e) * 100 / lFrameCount));
        MotionNodes_SampleAt(lRoot, lTime);
        WriteFrame(lNodes, lTime, static_cast<int>(lFirst + e), lSkipOccluded);
    }
    // The results of the single prints are not looked at, so this is where a write failure turns
    // into a failed export.
    if (!mFile->Flush()) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

}  // namespace vynsdk_400
