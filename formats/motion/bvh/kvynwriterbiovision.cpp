/*
 * Writes a skeleton as BVH text in two passes over the same tree. Write finds the root, refuses
 * names with spaces and settles the time span before printing anything; WriteNode then prints the
 * hierarchy once, and WriteNodeMotion prints the values of one frame per call. Those values carry
 * no names, so both passes must visit the joints in the same order, agree through IsEndSite on
 * which nodes have channels, and get the same rotation-only and ZXY flags. mRoot and mGlobal, set
 * by Write, tell both passes which node is the root and whether its global transform is used.
 */
#include "formats/motion/bvh/kvynwriterbiovision.h"

#include <cstring>
#include <vector>

#include "attributes/kvynskeleton.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "kernel/math/kgemath.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// Multiplies component by component; used to bake the accumulated parent scale into offsets, as
// BVH has no scale channel.
KVynVector4 Times(KVynVector4 const& pA, KVynVector4 const& pB) {
    return KVynVector4(pA[0] * pB[0], pA[1] * pB[1], pA[2] * pB[2], 1.0);
}

}  // namespace

KVynWriterBiovision::KVynWriterBiovision(KVynSdkManager& pManager)
    : KVynMotionTextWriter(pManager), mOptions(nullptr), mRoot(nullptr), mGlobal(false) {}

KVynWriterBiovision::~KVynWriterBiovision() {}

KStreamOptions* KVynWriterBiovision::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    // With translation off, Write takes the rotation-only path unless the caller turns the option
    // on.
    lOptions->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eExportRequireSingleRootNode, KStreamOptionsMotion::eOn);
    return lOptions;
}

// Decides whether a leaf becomes a bare end site, which has an offset but no channels, or a full
// joint. A leaf with siblings stays a joint.
bool KVynWriterBiovision::IsEndSite(KVynNode* pNode) {
    if (pNode->GetChildCount() > 0) return false;
    KVynNode* lParent = pNode->GetParent();
    if (lParent && lParent->GetChildCount() > 1) return false;
    KVynSkeleton* lSkeleton = pNode->GetSkeleton();
    if (!lSkeleton || lSkeleton->GetSkeletonType() != KVynSkeleton::eLimbNode) return true;
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    if (!lTake || lTake == pNode->GetDefaultTakeNode()) return true;
    static char const* const kChannels[2] = {"T", "R"};
    static char const* const kAxes[3] = {"X", "Y", "Z"};
    bool lAnimated = false;
    for (char const* lChannel : kChannels)
        for (char const* lAxis : kAxes)
            if (lTake->IsChannelAnimated("Transform", lChannel, lAxis)) lAnimated = true;
    if (!lAnimated) return true;
    // Turning an animated limb into an end site loses its motion, so it counts as one only if its
    // name contains "_EndSite".
    return std::strstr(pNode->GetName(), "_EndSite") != nullptr;
}

void KVynWriterBiovision::WriteNode(KVynNode* pNode, int pIndent, bool pRotationOnly, bool pZXY, KVynVector4& pScale) {
    struct Frame {
        KVynNode* mNode;
        int mIndent;
        KVynVector4 mChildScale;
        int mNext;
    };
    std::vector<Frame> lStack;
    // Prints the node's head (or its whole end site); true when its children follow.
    auto lBegin = [&](KVynNode* pAt, int pAtIndent, KVynVector4 const& pAtScale) {
        // Only the export root may use its global transform; the nodes below stay local to their
        // parent.
        KVynXMatrix const& lM = (pAt == mRoot && mGlobal) ? pAt->GetGlobalFromDefaultTake() : pAt->GetLocalFromDefaultTake();
        KVynVector4 const lOffset = Times(lM.GetT(), pAtScale);
        // Scale accumulates down the tree: under a root scaled by 2, a child at (0, 5, 0) gets the
        // offset (0, 10, 0).
        KVynVector4 const lChildScale = Times(lM.GetS(), pAtScale);
        if (IsEndSite(pAt)) {
            mFile->PrintJointEndSite(lOffset, pAtIndent);
            return;
        }
        mFile->PrintJointBegin(pAt->GetNameWithoutNameSpacePrefix().ToChars(), pAt == mRoot, lOffset, pAtIndent,
                               pRotationOnly, pZXY);
        lStack.push_back(Frame{pAt, pAtIndent, lChildScale, 0});
    };
    lBegin(pNode, pIndent, pScale);
    while (!lStack.empty()) {
        Frame& lTop = lStack.back();
        KVynNode* const lNode = lTop.mNode;
        int const lCount = lNode->GetChildCount();
        if (lTop.mNext < lCount) {
            KVynNode* lChild = lNode->GetChild(lTop.mNext++);
            // Copied out first, since lBegin may push to lStack, which can move the frames and
            // leave lTop dangling.
            KVynVector4 const lScale = lTop.mChildScale;
            int const lIndent = lTop.mIndent + 1;
            lBegin(lChild, lIndent, lScale);
            continue;
        }
        if (lCount == 0) {
            // A leaf joint gets an end site along its limits' bone.
            KVynNodeLimits& lLimits = lNode->GetLimits();
            lLimits.UpdateAutomatic(lNode);
            KVynVector4 const lAxis = lLimits.GetRotationAxis();
            KgeRMatrix lR;
            KmXYZtoR(lR, lAxis[0], lAxis[1], lAxis[2]);
            double const lLength = lLimits.GetAxisLength();
            // Row 0 of the matrix is the rotated X axis. With no rotation, a length of 10 and a
            // scale of 2, the end site lies at (20, 0, 0).
            KVynVector4 const lEnd(lR.m[0][0] * lLength * lTop.mChildScale[0], lR.m[0][1] * lLength * lTop.mChildScale[1],
                                   lR.m[0][2] * lLength * lTop.mChildScale[2], 1.0);
            mFile->PrintJointEndSite(lEnd, lTop.mIndent + 1);
        }
        mFile->PrintJointEnd(lTop.mIndent);
        lStack.pop_back();
    }
}

void KVynWriterBiovision::WriteNodeMotion(KVynNode* pNode, KTime pTime, bool pRotationOnly, bool pZXY,
                                          KVynVector4& pScale) {
    std::vector<std::pair<KVynNode*, KVynVector4>> lStack{{pNode, pScale}};
    while (!lStack.empty()) {
        KVynNode* const lNode = lStack.back().first;
        KVynVector4 const lScale = lStack.back().second;
        lStack.pop_back();
        // An end site declared no channels, so it puts no values in the line.
        if (IsEndSite(lNode)) continue;
        KVynXMatrix const& lM =
            (lNode == mRoot && mGlobal) ? lNode->GetGlobalFromCurrentTake(pTime) : lNode->GetLocalFromCurrentTake(pTime);
        KVynVector4 const lT = Times(lM.GetT(), lScale);
        KVynVector4 lR = lM.GetR();
        KVynVector4 const lChildScale = Times(lM.GetS(), lScale);
        // The same orientation has different angles in another order, so they are recomputed
        // through a matrix, not just reordered.
        if (pZXY) {
            // Angles about Y, X, Z in that order of application.
            KgeRMatrix lRotation;
            KmXYZtoR(lRotation, lR[0], lR[1], lR[2]);
            double lAngles[3];
            KmRtoVord(lAngles, lRotation, 6);
            lR = KVynVector4(lAngles[0], lAngles[1], lAngles[2], 0.0);
        }
        mFile->PrintMotion(lNode == mRoot, lT, lR, pRotationOnly, pZXY);
        // Pushed last to first, so that the first child is popped next and the order matches
        // WriteNode: for children A and B, the whole subtree of A is printed before B.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i)
            if (KVynNode* lChild = lNode->GetChild(i)) lStack.emplace_back(lChild, lChildScale);
    }
}

bool KVynWriterBiovision::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KString lMissing;
    KVynNode* lRoot = FindRootNode(pScene);
    if (!lRoot) lRoot = MotionNodes_SkeletonRoot(pScene, lMissing);
    if (!lRoot) {
        mError.SetLastError(eFileNotCreated, lMissing);
        return false;
    }
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KString lMessage("Spaces are not allowed in BVH node names:");
    // BVH text is split at blanks, so a name with a space would read back as more than one word.
    if (!CheckSpaceInNodeNameRecursive(lRoot, lMessage)) {
        lOptions->Message(1, "Error", lMessage.ToChars(), "OK", nullptr, nullptr, 0);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    mOptions = lOptions;
    mRoot = lRoot;
    mGlobal = lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn;
    bool const lRotationOnly = lOptions->GetOption(KStreamOptionsMotion::eTranslation) != KStreamOptionsMotion::eOn;
    KVynVector4 lScale(1.0, 1.0, 1.0, 1.0);

    KMotionExportSpan lSpan;
    if (!MotionTake_ExportSpan(pScene, *lOptions, lSpan, lMissing)) {
        mError.SetLastError(eUnidentifiedError, lMissing);
        mOptions = nullptr;
        mRoot = nullptr;
        return false;
    }
    WriteNode(lRoot, 0, lRotationOnly, true, lScale);
    int const lCount = lSpan.mFrameCount;
    KTime lTime = lSpan.mStart;
    KTime const lPeriod = lSpan.mPeriod;
    mFile->PrintMotionHeader(lCount, lPeriod.GetSecondDouble());
    for (int i = 0; i < lCount; ++i, lTime += lPeriod) {
        // Widened to 64 bits, as i * 100 would overflow an int past frame 21474836. Frame 64 of
        // 256 reports 25.
        if (i % 64 == 0)
            lOptions->ProgressUpdate(nullptr, "Writing BVH nodes", static_cast<float>(static_cast<int64_t>(i) * 100 / lCount));
        mFile->PrintMotionFrameBegin();
        WriteNodeMotion(lRoot, lTime, lRotationOnly, true, lScale);
        mFile->PrintMotionFrameEnd();
    }
    mOptions = nullptr;
    mRoot = nullptr;
    mGlobal = false;
    return FlushFile();
}

}  // namespace vynsdk_400
