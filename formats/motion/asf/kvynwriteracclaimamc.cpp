/*
 * Samples the scene frame by frame into a motion file, through the skeleton model that a skeleton
 * export left in the options. Write binds that model to the nodes below the export root, settles
 * the time span, prints the header and then the frames, and flushes at the end. Root, options,
 * model and span are checked before the header, so a failed check leaves nothing printed.
 */
#include "formats/motion/asf/kvynwriteracclaimamc.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/asf/kvynwriteracclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

// Casting a double outside the int range is undefined, so such values are pinned to the nearest
// limit. The negated comparison also catches NaN, which becomes INT_MIN.
int ClampToInt(double pValue) {
    if (!(pValue > static_cast<double>(INT_MIN))) return INT_MIN;
    if (!(pValue < static_cast<double>(INT_MAX))) return INT_MAX;
    return static_cast<int>(pValue);
}

}  // namespace

KVynWriterAcclaimAmc::KVynWriterAcclaimAmc(KVynSdkManager& pManager) : KVynMotionTextWriter(pManager) {}

KVynWriterAcclaimAmc::~KVynWriterAcclaimAmc() {}

KStreamOptions* KVynWriterAcclaimAmc::GetWriteOptions() { return AcclaimWriteOptionsCreate(); }

bool KVynWriterAcclaimAmc::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KVynNode* const lRoot = FindRootNode(pScene);
    if (!lRoot) {
        mError.SetLastError(eFileNotCreated, "Scene must have a single root node.");
        return false;
    }
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KObject* const lObject = lOptions->GetASFScene();
    if (!lObject || !lObject->Is(KVynAsfScene::StaticClassId())) {
        mError.SetLastErrorID(eStreamOptionsNotSet);
        return false;
    }
    KVynAsfScene* const lSkeleton = static_cast<KVynAsfScene*>(lObject);
    if (!lSkeleton->MergeVYNToASF(lRoot)) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    KMotionExportSpanScope lSpan(pScene, *lOptions);
    // Start, count and rate are taken from the options only once the span is known to be valid.
    if (!lSpan.IsValid()) {
        mError.SetLastError(eUnidentifiedError, lSpan.GetMissing());
        return false;
    }
    int const lCount = lOptions->GetFrameCount();
    KTime lTime = lOptions->GetStart();
    double const lRate = lOptions->GetFrameRate();
    KTime const lPeriod = lOptions->GetFramePeriod();
    // The absolute first frame, halves rounded up.
    double const lAt = lTime.GetSecondDouble() * lRate;
    double const lFloor = std::floor(lAt);
    // At 25 frames a second, 1.5 s is frame 37.5 and becomes 38, while -1.5 s is -37.5 and becomes
    // -37.
    int const lFirst = ClampToInt(lFloor + (lAt - lFloor >= 0.5 ? 1.0 : 0.0));
    // The sum is made in double because it could overflow an int. Ten frames from frame 38 end at
    // 47.
    int const lLast = ClampToInt(static_cast<double>(lCount) + static_cast<double>(lFirst) - 1.0);

    bool const lGlobal = lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn;
    KVynNode* const lParent = lGlobal ? lRoot->GetParent() : nullptr;
    mFile->WriteHeader(lSkeleton, lOptions->GetOption(KStreamOptionsMotion::eExportFrameRate) != KStreamOptionsMotion::eOff,
                       lRate, lOptions->GetOption(KStreamOptionsMotion::eExportFrameRange) != KStreamOptionsMotion::eOff,
                       lFirst, lLast);
    // Frames are passed to the file numbered from 1, whatever the first frame given in the header.
    for (int i = 1; i <= lCount; ++i, lTime += lPeriod) {
        // Progress is reported at frames 1, 65, 129 and so on, to keep the callback out of most
        // iterations.
        if (i % 64 == 1)
            lOptions->ProgressUpdate(nullptr, "Writing AMC animation frames",
                                     static_cast<float>(static_cast<double>(i) * 100.0 / static_cast<double>(lCount)));
        KgeAMatrix lMatrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) lMatrix[r][c] = KmIdentity[r][c];
        // Without a parent the matrix stays the identity. With one, three columns are copied and
        // the fourth keeps its identity values.
        if (lParent) {
            KgeAMatrix const& lGlobalMatrix = lParent->GetGlobalFromCurrentTake(lTime);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c) lMatrix[r][c] = lGlobalMatrix[r][c];
        }
        mFile->WriteFrame(lSkeleton, lTime, i, lGlobal ? &lMatrix : nullptr);
    }
    return FlushFile();
}

}  // namespace vynsdk_400
