/*
 * Turns a node tree into HTR segments and prints them through mFile. Write makes its input checks
 * first; then CollectSegments lists the nodes, ConvertBasePosition fills each base, and
 * ConvertAnimation appends six floats per segment for each sampled frame. Printing waits until the
 * last frame is converted, because the file lists frames segment by segment while sampling goes
 * frame by frame. The converters share mSegments and read the node state that PoseAt or the
 * sampling call has set just before.
 */
#include "formats/motion/htr/kvynwritermotionanalysishtr.h"

#include <climits>
#include <cmath>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "formats/motion/common/kvynsignedrows.h"
#include "kernel/math/kgeometry.h"
#include "kernel/math/kmrir.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

template <class M>
void SetIdentity(M& pMatrix) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pMatrix.m[r][c] = KmIdentity[r][c];
}

// The node's global state for id 1 (relative to the export reference).
KgeAMatrix GlobalState(KVynNode* pNode) {
    pNode->ComputeGlobalState(1, false);
    KgeAMatrix lMatrix = pNode->GetGlobalState();
    return lMatrix;
}

// Rotation R(e) with translation row pT.
void SetRT(KgeAMatrix& pMatrix, double const* pE, double const* pT) {
    SetIdentity(pMatrix);
    KmXYZtoR(pMatrix, pE[0], pE[1], pE[2]);
    for (int c = 0; c < 3; ++c) pMatrix.m[3][c] = pT[c];
}

void RotationOf(KgeAMatrix& pOut, KgeAMatrix const& pMatrix) {
    // lR takes the rotation before pOut is reset, so both arguments may be the same matrix. The
    // translation row of pOut ends as the identity's.
    KgeRMatrix lR;
    SetIdentity(lR);
    KgeSetRM(lR, pMatrix);
    SetIdentity(pOut);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) pOut.m[r][c] = lR.m[r][c];
}

// Must run before ConvertBasePosition, whose GlobalState calls read the state set here. The
// reference gets a default-constructed global matrix in place of its own.
void PoseAt(KVynNode* pReference) {
    pReference->SetLocalStateFromDefaultTake(true);
    pReference->SetGlobalState(KVynXMatrix());
    pReference->SetGlobalStateId(0, true);
    pReference->SetGlobalStateId(1, false);
}

}  // namespace

// mUnit is the size of a file unit in scene units, so the converters multiply lengths by 1 / 0.1 =
// 10.
KVynWriterMotionAnalysisHtr::KVynWriterMotionAnalysisHtr(KVynSdkManager& pManager)
    : KVynMotionTextWriter(pManager), mOptions(nullptr), mRoot(nullptr), mUnit(0.1) {}

KVynWriterMotionAnalysisHtr::~KVynWriterMotionAnalysisHtr() {}

KStreamOptions* KVynWriterMotionAnalysisHtr::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eExportRequireSingleRootNode, KStreamOptionsMotion::eOn);
    return lOptions;
}

// All three conditions must hold: a childless node with automatic rotation limits or a nonzero
// axis length is still a segment.
bool KVynWriterMotionAnalysisHtr::IsEndSite(KVynNode* pNode) {
    KVynNodeLimits& lLimits = pNode->GetLimits();
    return pNode->GetChildCount() == 0 && !lLimits.GetAuto(KVynNodeLimits::kRotation) && lLimits.GetAxisLength() == 0.0;
}

// Uses its own stack, so a deep tree does not use up the call stack. It skips the same nodes as
// CollectSegments, so the two agree on the count.
int KVynWriterMotionAnalysisHtr::GetSegmentCount(KVynNode* pNode) {
    int lCount = 0;
    std::vector<KVynNode*> lStack{pNode};
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        if (!lNode || IsEndSite(lNode)) continue;
        ++lCount;
        for (int i = 0; i < lNode->GetChildCount(); ++i) lStack.push_back(lNode->GetChild(i));
    }
    return lCount;
}

void KVynWriterMotionAnalysisHtr::CollectSegments(KVynNode* pRoot) {
    mSegments.clear();
    std::vector<std::pair<KVynNode*, int>> lStack{{pRoot, -1}};
    while (!lStack.empty()) {
        KVynNode* const lNode = lStack.back().first;
        int const lParent = lStack.back().second;
        lStack.pop_back();
        if (!lNode || IsEndSite(lNode)) continue;
        Segment lSegment{};
        lSegment.mNode = lNode;
        lSegment.mParent = lParent;
        lSegment.mLength = 0.0;
        int const lIndex = static_cast<int>(mSegments.size());
        mSegments.push_back(lSegment);
        // Children are pushed last to first, so the first is popped first and its whole subtree is
        // listed before the second child. A parent's index is thus lower than its children's,
        // which both converters rely on.
        for (int i = lNode->GetChildCount() - 1; i >= 0; --i) lStack.emplace_back(lNode->GetChild(i), lIndex);
    }
}

void KVynWriterMotionAnalysisHtr::ConvertBasePosition(KVynPose* pPose, bool pRootHasParentBase) {
    double const lScale = 1.0 / mUnit;
    // B turns the Y axis onto X.
    KgeTVector const lY = {0.0, 1.0, 0.0, 1.0};
    KgeQuaternion lQ;
    KgeSetQuaternion(lQ, lY);
    KgeRMatrix lXtoY;
    SetIdentity(lXtoY);
    KmQtoR(lXtoY, lQ);
    KgeRMatrix lB;
    SetIdentity(lB);
    KmRi(lB, lXtoY);
    bool const lRestPose = pPose && pPose->IsRestPose();
    for (Segment& lSegment : mSegments) {
        KVynNode* const lNode = lSegment.mNode;
        KVynNodeLimits& lLimits = lNode->GetLimits();
        lLimits.UpdateAutomatic(lNode);
        KVynVector4 const lT0 = lLimits.GetDefault(KVynNodeLimits::kTranslation);
        KVynVector4 const lA = lLimits.GetRotationAxis();
        double const lLen = lLimits.GetAxisLength();
        double lSP[3] = {1.0, 1.0, 1.0};
        if (KVynNode* lParent = lNode->GetParent()) SignedRowLengths(GlobalState(lParent), lSP);
        double lSN[3];
        SignedRowLengths(GlobalState(lNode), lSN);
        // The translation is local to the parent, so it takes the parent's row lengths as well as
        // the unit: 3 with a row length of 2 becomes 3 * 10 * 2 = 60. Without a parent the row
        // lengths stay 1.
        double const lT[3] = {lT0[0] * lScale * lSP[0], lT0[1] * lScale * lSP[1], lT0[2] * lScale * lSP[2]};
        KgeRMatrix lRA;
        SetIdentity(lRA);
        KmXYZtoR(lRA, lA[0], lA[1], lA[2]);
        double const lBx = lRA.m[0][0] * lSN[0] * lScale * lLen;
        double const lBy = lRA.m[0][1] * lSN[1] * lScale * lLen;
        double const lBz = lRA.m[0][2] * lSN[2] * lScale * lLen;
        // The length is measured along the first row of lRA with the node's own scale: with no
        // axis rotation, a row length of 1 and an axis length of 4, lBx is 40 and so is mLength.
        lSegment.mLength = std::sqrt(lBx * lBx + lBy * lBy + lBz * lBz);
        KgeRMatrix lBR;
        SetIdentity(lBR);
        KmRR(lBR, lRA, lB);
        double lE[3];
        KmRtoVXYZ(lE, lBR);
        SetRT(lSegment.mBase, lE, lT);
        // mBase keeps the base before the parent is taken out, because the children's passes need
        // its rotation; lL is the copy made relative to the parent.
        KgeAMatrix lL = lSegment.mBase;
        bool const lHasParentBase = lSegment.mParent >= 0 || pRootHasParentBase;
        if (lSegment.mParent >= 0) {
            KgeAMatrix lParentRotation;
            RotationOf(lParentRotation, mSegments[static_cast<size_t>(lSegment.mParent)].mBase);
            KmAiA(lL, lParentRotation, lSegment.mBase);
        } else if (lHasParentBase) {
            // The identity as parent base: L = H.
        }
        if (lRestPose) {
            // A local entry under the node's bare name replaces the whole matrix computed above;
            // otherwise the values from the limits stand.
            int const lEntry = pPose->Find(lNode->GetNameWithoutNameSpacePrefix().ToChars());
            if (lEntry >= 0 && pPose->IsLocalMatrix(lEntry)) {
                KVynMatrix const& lMatrix = pPose->GetMatrix(lEntry);
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c) lL.m[r][c] = lMatrix.Get(r, c);
                // The pose holds scene units: its translation is written
                // in the file's, as the limits' one is.
                for (int c = 0; c < 3; ++c) lL.m[3][c] *= lScale * lSP[c];
            }
        }
        // Comes before the angles are taken, because a pose matrix copied cell by cell may carry
        // scale in its rows.
        DivideBySignedRows(lL);
        double lEL[3];
        KmRtoVXYZ(lEL, lL);
        lSegment.mT = {lL.m[3][0], lL.m[3][1], lL.m[3][2], 1.0};
        lSegment.mR = {lEL[0], lEL[1], lEL[2]};
    }
}

// Appends one frame to each segment from the state just sampled. The frame number is unused: a
// key's place comes from the order of the calls, so frames must be converted once each and in
// sequence. mJoined is computed again in each call but depends on the base values alone.
void KVynWriterMotionAnalysisHtr::ConvertAnimation(int, bool pRootHasParentBase) {
    double const lScale = 1.0 / mUnit;
    for (Segment& lSegment : mSegments) {
        KgeAMatrix lG = GlobalState(lSegment.mNode);
        // The translation is copied out before the rows are divided, and lMg is then rebuilt from
        // the angles and this copy.
        double const lGT[3] = {lG.m[3][0] * lScale, lG.m[3][1] * lScale, lG.m[3][2] * lScale};
        DivideBySignedRows(lG);
        double lEG[3];
        KmRtoVXYZ(lEG, lG);
        KgeAMatrix lMg;
        SetRT(lMg, lEG, lGT);
        double const lBaseR[3] = {lSegment.mR.x, lSegment.mR.y, lSegment.mR.z};
        double const lBaseT[3] = {lSegment.mT.x, lSegment.mT.y, lSegment.mT.z};
        KgeAMatrix lMb;
        SetRT(lMb, lBaseR, lBaseT);
        KgeAMatrix lN;
        bool const lRoot = lSegment.mParent < 0;
        if (lRoot && !pRootHasParentBase) {
            lSegment.mJoined = lMb;
            KmRR(lMg, lMg, lSegment.mJoined);
            lN = lMg;
        } else {
            // A root takes the identity as its parent base; any other segment takes mJoined of its
            // parent, which this loop has already passed.
            KgeAMatrix lParentBase;
            if (lRoot)
                SetIdentity(lParentBase);
            else
                lParentBase = mSegments[static_cast<size_t>(lSegment.mParent)].mJoined;
            KVynNode* lParentNode = lSegment.mNode->GetParent();
            KgeAMatrix lP;
            SetIdentity(lP);
            if (lParentNode) lP = GlobalState(lParentNode);
            double const lPT[3] = {lP.m[3][0] * lScale, lP.m[3][1] * lScale, lP.m[3][2] * lScale};
            DivideBySignedRows(lP);
            double lEP[3];
            KmRtoVXYZ(lEP, lP);
            KgeAMatrix lMp;
            SetRT(lMp, lEP, lPT);
            KgeAMatrix lParentRotation;
            // Only the parent's rotation goes in, so mJoined gathers rotations down the tree
            // without adding up the translations of the parents.
            RotationOf(lParentRotation, lParentBase);
            SetIdentity(lSegment.mJoined);
            KmAA(lSegment.mJoined, lParentRotation, lMb);
            KmRR(lMp, lMp, lParentBase);
            KmRR(lMg, lMg, lSegment.mJoined);
            SetIdentity(lN);
            KmAiA(lN, lMp, lMg);
        }
        double lR[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) lR[r][c] = KmIdentity[r][c];
        KmRiR(lR, lMb.m, lN.m);
        double lE[3];
        KmRtoVXYZ(lE, lR);
        // Keys are differences from the base: a relative translation of 30 over a base of 25 is
        // stored as 5, and a segment at its base gives zeros. The order of the six pushes is the
        // layout that Write reads back.
        for (int c = 0; c < 3; ++c) lSegment.mKeys.push_back(static_cast<float>(lN.m[3][c] - lBaseT[c]));
        for (int c = 0; c < 3; ++c) lSegment.mKeys.push_back(static_cast<float>(lE[c]));
    }
}

bool KVynWriterMotionAnalysisHtr::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    KString lMissing;
    mRoot = FindRootNode(pScene);
    if (!mRoot) mRoot = MotionNodes_SkeletonRoot(pScene, lMissing);
    if (!mRoot) {
        mError.SetLastError(eFileNotCreated, lMissing);
        return false;
    }
    KStreamOptionsMotion* const lOptions = GetMotionOptions(pStreamOptions);
    if (!lOptions) return false;
    KMotionExportSpanScope lSpan(pScene, *lOptions);
    if (!lSpan.IsValid()) {
        mError.SetLastError(eUnidentifiedError, lSpan.GetMissing());
        return false;
    }
    KString lMessage("Spaces are not allowed in HTR node names:");
    if (!CheckSpaceInNodeNameRecursive(mRoot, lMessage)) {
        lOptions->Message(1, "Error", lMessage.ToChars(), "OK", nullptr, nullptr, 0);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    // The header's integer rate comes from the period: none without a
    // positive period that gives a rate an int holds.
    KTime const lPeriod = lOptions->GetFramePeriod();
    double const lSeconds = lPeriod.GetSecondDouble();
    double const lExactRate = lSeconds > 0.0 ? 1.0 / lSeconds : 0.0;
    // The negated tests also catch a NaN, and the upper limit keeps the later cast to int in
    // range. That cast cuts the fraction: a period of 0.4 s gives 2.5 and is printed as 2.
    if (!(lSeconds > 0.0) || !(lExactRate < static_cast<double>(INT_MAX))) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    mOptions = lOptions;
    bool const lGlobal = lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition) == KStreamOptionsMotion::eOn;
    // Global export measures from the scene root, otherwise from the parent of the exported root,
    // so that the keys stay local to it.
    KVynNode* lReference = lGlobal ? pScene.GetRootNode() : mRoot->GetParent();
    if (!lReference) lReference = pScene.GetRootNode();
    bool const lRootHasParentBase = !lGlobal;

    CollectSegments(mRoot);
    PoseAt(lReference);
    // The pose is looked up by the reference's bare name, as the HTR reader stores it by the bare
    // name of the skeleton's parent. The bases are converted before the frame loop, which needs
    // their mT and mR and samples other times.
    KVynPose* const lPose =
        mFile->RetrieveRestPose(pScene, lReference->GetNameWithoutNameSpacePrefix().ToChars());
    ConvertBasePosition(lPose, lRootHasParentBase);

    int const lCount = lOptions->GetFrameCount();
    KTime lTime = lOptions->GetStart();
    for (Segment& lSegment : mSegments) lSegment.mKeys.reserve(static_cast<size_t>(lCount) * 6);
    for (int i = 0; i < lCount; ++i, lTime += lPeriod) {
        // Conversion fills the first half of the progress range: frame 640 of 1280 reports 25.
        // With no frames the loop body does not run, so lCount is no zero divisor.
        if (i % 64 == 0)
            lOptions->ProgressUpdate(nullptr, "Converting HTR nodes",
                                     static_cast<float>(static_cast<int64_t>(i) * 50 / lCount));
        MotionNodes_SampleAt(lReference, lTime);
        ConvertAnimation(i, lRootHasParentBase);
    }
    lOptions->ProgressUpdate(nullptr, "Writing HTR nodes", 50.0f);

    int const lSegments = static_cast<int>(mSegments.size());
    mFile->PrintHeader(lSegments, lCount, static_cast<int>(lExactRate));
    mFile->PrintHierarchyHeader();
    for (Segment const& lSegment : mSegments) {
        KString const lParent = lSegment.mParent < 0
                                    ? KString()
                                    : mSegments[static_cast<size_t>(lSegment.mParent)].mNode->GetNameWithoutNameSpacePrefix();
        mFile->PrintHierarchy(lSegment.mNode->GetNameWithoutNameSpacePrefix().ToChars(),
                              lSegment.mParent < 0 ? nullptr : lParent.ToChars());
    }
    mFile->PrintBasePositionHeader();
    for (Segment const& lSegment : mSegments)
        mFile->PrintBasePosition(lSegment.mNode->GetNameWithoutNameSpacePrefix().ToChars(), lSegment.mT, lSegment.mR,
                                 lSegment.mLength);
    for (int s = 0; s < lSegments; ++s) {
        Segment const& lSegment = mSegments[static_cast<size_t>(s)];
        lOptions->ProgressUpdate(nullptr, nullptr, static_cast<float>(static_cast<int64_t>(s) * 50 / lSegments + 50));
        mFile->PrintAnimationHeader(lSegment.mNode->GetNameWithoutNameSpacePrefix().ToChars());
        for (int i = 0; i < lCount; ++i) {
            // Frame i starts at key i * 6 and is printed with the number i + 1: for i = 2, keys 12
            // to 17 become frame 3.
            float const* lKey = lSegment.mKeys.data() + static_cast<size_t>(i) * 6;
            mFile->PrintAnimation(i + 1, KgeTVector{lKey[0], lKey[1], lKey[2], 1.0}, KgeRVector{lKey[3], lKey[4], lKey[5]});
        }
    }
    mFile->PrintFooter();
    // The list holds pointers to scene nodes, so it is emptied rather than kept past the call. The
    // result of FlushFile decides what Write returns.
    mSegments.clear();
    mOptions = nullptr;
    return FlushFile();
}

}  // namespace vynsdk_400
