/*
 * Turns each segment block of a VPM file into a marker node with nine animation curves.
 * GetReadOptions reads the first header for frame count and rate; Read then goes back to the first
 * line and calls ReadNode block by block. ReadNode and Read share mBlockStarted, which separates a
 * broken block from the end of the file. The nodes gather under a root that joins the scene only
 * after the names have been checked, so a failure before that needs no more than destroying the
 * root.
 */
#include "formats/motion/vpm/kvynreaderpuppeteer.h"

#include <cstdint>

#include "attributes/kvynmarker.h"
#include "attributes/kvynopticalreference.h"
#include "curves/kfcurve.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionkeys.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "formats/motion/vpm/kvynfilepuppeteer.h"
#include "kernel/io/kpath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Nine numbers, each of at least one character with a separator after it:
// no frame line is shorter.
constexpr int64_t kShortestFrameLine = 18;

}  // namespace

KVynReaderPuppeteer::KVynReaderPuppeteer(KVynSdkManager& pManager)
    : KVynMotionTextReader(pManager), mBlockStarted(false) {}

KStreamOptions* KVynReaderPuppeteer::GetReadOptions(bool) {
    if (!CheckFileOpen()) return nullptr;
    KString lName;
    int lFrameCount = 0;
    double lFrameTime = 0.0;
    // Passing true starts at the first line of the file. Read does the same later, so the header
    // taken here is not lost to the import.
    if (!mFile->ReadHeader(lName, lFrameCount, lFrameTime, true)) {
        mError.SetLastErrorID(eFileCorrupted);
        return nullptr;
    }
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetStart(KTime(0));
    lOptions->SetFrameCount(lFrameCount);
    // ReadHeader lets only frame times above 0 through, so the division is defined: 0.04 seconds
    // gives 25 frames a second.
    lOptions->SetTimeMode(0, 1.0 / lFrameTime);
    lOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOff);
    return lOptions;
}

// Builds the node on its own and adds it to pParent after every wanted frame has been keyed. Each
// failure on the way destroys the node, so the parent sees whole segments or nothing.
bool KVynReaderPuppeteer::ReadNode(KVynNode* pParent, KString const& pTakeName, KStreamOptionsMotion* pOptions,
                                   bool pFirst) {
    KTime const lStart = pOptions->GetStart();
    int const lCount = pOptions->GetFrameCount();
    KTime const lPeriod = pOptions->GetFramePeriod();

    KString lName;
    int lFrameCount = 0;
    double lFrameTime = 0.0;
    // ReadHeader sets mBlockStarted even when it fails, and Read looks at it once its loop has
    // ended.
    if (!mFile->ReadHeader(lName, lFrameCount, lFrameTime, pFirst, &mBlockStarted) || !mFile->ReadAnimationHeader())
        return false;

    KVynNode* lNode = mManager.CreateKVynNode(lName.ToChars());
    if (!lNode) return false;
    if (KVynMarker* lMarker = mManager.CreateKVynMarker()) {
        lMarker->SetType(KVynMarker::eOptical);
        lNode->SetNodeAttribute(lMarker);
    }
    lNode->CreateTakeNode(pTakeName.ToChars());
    lNode->SetCurrentTakeNode(pTakeName.ToChars());
    KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
    // Translation takes slots 0 to 2, rotation 3 to 5 and scaling 6 to 8. The append loop and the
    // rotation filter further down rely on this order.
    KFCurve* lCurves[9] = {};
    if (lTake) {
        lCurves[0] = lTake->GetTranslationX();
        lCurves[1] = lTake->GetTranslationY();
        lCurves[2] = lTake->GetTranslationZ();
        lCurves[3] = lTake->GetEulerRotationX();
        lCurves[4] = lTake->GetEulerRotationY();
        lCurves[5] = lTake->GetEulerRotationZ();
        lCurves[6] = lTake->GetScaleX();
        lCurves[7] = lTake->GetScaleY();
        lCurves[8] = lTake->GetScaleZ();
    }
    // Without a take node all nine entries are still null, so this one loop covers a missing take
    // as well as a missing curve.
    for (KFCurve* lCurve : lCurves) {
        if (!lCurve) {
            mManager.DestroyKVynNode(lNode, true);
            return false;
        }
    }

    // The smaller count wins: the options may ask for fewer frames than the block holds, and a
    // block may hold fewer than the options ask for.
    int const lKeyed = lFrameCount < lCount ? lFrameCount : lCount;
    // A header may promise more frames than the file holds: keys are
    // reserved only for the lines that could follow.
    int64_t const lBacked = mFile->GetBytesLeft() / kShortestFrameLine + 1;
    // With 180 bytes left, at most 180 / 18 + 1 = 11 lines are reserved for, even if the header
    // promises a million. The extra one covers a last line with no separator after its final
    // number.
    MotionKey_Begin(lCurves, 9, lKeyed < lBacked ? lKeyed : lBacked);
    int i = 0;
    bool lOk = true;
    KTime lTime = lStart;
    for (; i < lKeyed; ++i, lTime += lPeriod) {
        // Progress is reported every 64 frames. The product is taken in 64 bits because i * 100
        // would leave int range past about 21 million frames.
        if (i % 64 == 0)
            pOptions->ProgressUpdate(nullptr, "Reading VPM nodes",
                                     static_cast<float>(static_cast<int64_t>(i) * 100 / lKeyed));
        KVynVector4 lChannels[3];
        // Leaving the loop early keeps i below lKeyed, which is how the code after it knows that
        // the block is incomplete.
        if (!mFile->ReadAnimationFrame(lChannels[0], lChannels[1], lChannels[2])) break;
        // c / 3 picks the vector and c % 3 its component: curve 5 takes lChannels[1][2], the Z
        // rotation.
        for (int c = 0; c < 9 && lOk; ++c)
            lOk = MotionKey_Append(lCurves[c], lTime, lChannels[c / 3][c % 3], KFCURVE_INTERPOLATION_CUBIC);
        if (!lOk) break;
    }
    // Closes what MotionKey_Begin opened, also after a failed loop, and before the node may be
    // destroyed.
    MotionKey_End(lCurves, 9);
    if (i < lKeyed) {
        mManager.DestroyKVynNode(lNode, true);
        return false;
    }
    // Starts at slot 3 so that the filter gets the rotation curves; the reduction below then goes
    // over all nine.
    MotionKey_FilterRotation(lCurves + 3);
    MotionKey_ReduceConstant(lCurves, 9);

    pParent->AddChild(lNode);
    // The block's frames past the options' count are not keyed.
    for (int lSkip = lKeyed; lSkip < lFrameCount; ++lSkip) {
        // With 100 frames in the block and 60 wanted, 40 lines are passed over so that the next
        // ReadNode starts on a "Segment:" line. Running out of lines here does not fail the block,
        // whose wanted frames are already keyed.
        if (!mFile->NextLine()) break;
    }
    return true;
}

bool KVynReaderPuppeteer::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;

    // The root stays outside the scene until the end of the import; the error paths below destroy
    // it together with its children.
    KVynNode* lRoot = MotionTake_CreateRoot(mManager, *lOptions, "VPM");
    if (!lRoot) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    KString const lTakeName = ExtractFileName(mFileName.ToChars(), false);
    // Without a first segment there is nothing to import, so this failure fails the file, whereas
    // a later block that fails merely ends the loop.
    if (!ReadNode(lRoot, lTakeName, lOptions, true)) {
        mManager.DestroyKVynNode(lRoot, true);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    int lSegments = 1;
    // Stays true when the loop ends at the segment limit, so the warning about an unreadable
    // segment is given only after a ReadNode that failed.
    bool lMore = true;
    while (lSegments < kMaxSegmentCount && (lMore = ReadNode(lRoot, lTakeName, lOptions, false))) ++lSegments;
    if (!lMore && mBlockStarted) {
        // A block after the ones imported was cut off or broken.
        lOptions->Message(1, "Warning",
                          "A segment of the file could not be read; the segments before it were imported.", "Ok",
                          nullptr, nullptr, 0);
    }
    // At the limit one more header is tried, so that a file with exactly kMaxSegmentCount segments
    // gives no warning.
    if (lSegments == kMaxSegmentCount) {
        KString lProbe;
        int lFrames = 0;
        double lTime = 0.0;
        if (mFile->ReadHeader(lProbe, lFrames, lTime, false)) {
            KString lText("The file holds more segments than can be imported; only the first ");
            lText += kMaxSegmentCount;
            lText += " were.";
            lOptions->Message(1, "Warning", lText.ToChars(), "Ok", nullptr, nullptr, 0);
        }
    }

    KString lMessage("Duplicate names found in ");
    lMessage += ExtractFileName(mFileName.ToChars(), true);
    lMessage += ":";
    // Checked before the root is attached, so a file with duplicate names leaves the scene
    // unchanged.
    if (!CheckDuplicateNodeNames(lRoot, lMessage)) {
        lOptions->Message(1, "Error", lMessage.ToChars(), "Ok", nullptr, nullptr, 0);
        mManager.DestroyKVynNode(lRoot, true);
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    pScene.GetRootNode()->AddChild(lRoot);

    KTime const lStart = lOptions->GetStart();
    int const lFrameCount = lOptions->GetFrameCount();
    // The take ends on its last frame, not one period after it: 10 frames span 9 periods. With no
    // frames it ends where it starts.
    MotionTake_Add(pScene, lTakeName, lStart,
                   lFrameCount > 0 ? lStart + lOptions->GetFramePeriod() * (lFrameCount - 1) : lStart);
    // The file's rate becomes the scene's, as the other motion readers do.
    MotionTake_SetTimeMode(pScene, *lOptions);
    return true;
}

}  // namespace vynsdk_400
