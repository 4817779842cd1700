/*
 * Reads a BVH file in two stages: the inherited ReadSkeleton builds the nodes without being given
 * the scene, then ReadFrames fills their curves. AddSkeleton joins the result to the scene last,
 * so a failure before that has nothing in the scene to undo.
 */
#include "formats/motion/bvh/kvynreaderbiovision.h"

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "kernel/io/kpath.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

KVynReaderBiovision::KVynReaderBiovision(KVynSdkManager& pManager) : KVynMotionTextReader(pManager) {}

KVynReaderBiovision::~KVynReaderBiovision() {}

KStreamOptions* KVynReaderBiovision::GetReadOptions(bool) { return ReadHeaderOptions(); }

bool KVynReaderBiovision::Read(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!CheckFileOpen()) return false;
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KString const lTake = ExtractFileName(mFileName.ToChars(), false);
    KVynNode* const lReference = ReadSkeleton(lOptions, "Reading BVH nodes", "BVH:reference", lTake);
    if (!lReference) return false;
    // Held rather than tested at once, so the joints are released on both outcomes before
    // DropSkeleton or AddSkeleton runs.
    bool const lFramesRead = mFile->ReadFrames(lOptions);
    mFile->ReleaseJoints();
    if (!lFramesRead) return DropSkeleton(lReference);
    AddSkeleton(pScene, lReference,
                lOptions->GetOption(KStreamOptionsMotion::eImportCreateReferenceNode) == KStreamOptionsMotion::eOn,
                lTake, lOptions);
    return true;
}

}  // namespace vynsdk_400
