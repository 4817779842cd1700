#include "formats/motion/htr/kvynreadermotionanalysishtr.h"

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/io/kpath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynReaderMotionAnalysisHtr::KVynReaderMotionAnalysisHtr(KVynSdkManager& pManager) : KVynMotionTextReader(pManager) {}

KVynReaderMotionAnalysisHtr::~KVynReaderMotionAnalysisHtr() {}

KStreamOptions* KVynReaderMotionAnalysisHtr::GetReadOptions(bool) { return ReadHeaderOptions(); }

bool KVynReaderMotionAnalysisHtr::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KString const lTake = ExtractFileName(mFileName.ToChars(), false);
    KVynNode* const lReference = ReadSkeleton(lOptions, "Reading HTR nodes", "HTR:reference", lTake);
    if (!lReference) return false;
    bool const lWithReference =
        lOptions->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn;
    // Both parents are at the origin at rest, so the keys do not depend on
    // which one the skeleton ends under.
    KVynNode* const lParent = lWithReference ? lReference : pScene.GetRootNode();
    bool const lFramesRead = mFile->ReadFrames(lOptions, lParent);
    if (!lFramesRead) {
        mFile->ReleaseSegments();
        return DropSkeleton(lReference);
    }
    // The pose names the nodes and needs no more of the scene: it is stored
    // first, so that the records go before the skeleton joins the scene.
    mFile->StoreRestPose(&mManager, pScene, lParent->GetNameWithoutNameSpacePrefix().ToChars());
    mFile->ReleaseSegments();
    AddSkeleton(pScene, lReference, lWithReference, lTake, lOptions);
    return true;
}

}  // namespace vynsdk_400
