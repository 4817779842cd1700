/*
 * Samples the selected nodes frame by frame and prints one row for each frame. Write checks the
 * options, the time span and the nodes before any output, then hands WriteFrames a callback that
 * runs WriteFrame, which calls WriteNode for each node. The groups go out as translation,
 * rotation, scaling, the order in which the MOV reader assigns columns.
 */
#include "formats/motion/mov/kvynwriterdravelonmov.h"

#include <cstdint>
#include <cstdio>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "formats/motion/mov/kvynfiledravelonmov.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

KVynWriterDravelonMov::KVynWriterDravelonMov(KVynSdkManager& pManager) : KVynMotionTextWriter(pManager) {}

KStreamOptions* KVynWriterDravelonMov::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eRotation, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eScaling, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return lOptions;
}

void KVynWriterDravelonMov::FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode) {
    MotionNodes_FillSelected(pNodes, pNode);
}

// The time argument is not used: the values come from the node's global state, which is recomputed
// first so that the reference read below is up to date.
void KVynWriterDravelonMov::WriteNode(KVynNode* pNode, KTime, bool pTranslation, bool pRotation, bool pScaling) {
    pNode->ComputeGlobalState(1, false);
    KVynXMatrix const& lGlobal = pNode->GetGlobalState();
    if (pTranslation) {
        KVynVector4 const lT = lGlobal.GetT();
        mFile->PrintGroup(lT[0], lT[1], lT[2]);
    }
    if (pRotation) {
        KVynVector4 const lR = lGlobal.GetR();
        mFile->PrintGroup(lR[0], lR[1], lR[2]);
    }
    if (pScaling) {
        KVynVector4 const lS = lGlobal.GetS();
        mFile->PrintGroup(lS[0], lS[1], lS[2]);
    }
}

// A row has 1 + nodes * 3 * enabled groups columns: two nodes with all three groups give 1 + 2 * 9
// = 19.
void KVynWriterDravelonMov::WriteFrame(KArrayTemplate<KVynNode*>& pNodes, KTime pTime, bool pTranslation,
                                       bool pRotation, bool pScaling) {
    mFile->PrintTime(pTime.GetSecondDouble());
    for (int i = 0; i < pNodes.GetCount(); ++i) WriteNode(pNodes[i], pTime, pTranslation, pRotation, pScaling);
    mFile->PrintRowEnd();
}

bool KVynWriterDravelonMov::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    KStreamOptionsMotion* const lMotionOptions = GetMotionOptions(pStreamOptions);
    if (!lMotionOptions) return false;
    KStreamOptionsMotion& lOptions = *lMotionOptions;
    bool const lT = lOptions.GetOption(KStreamOptionsMotion::eTranslation) == KStreamOptionsMotion::eOn;
    bool const lR = lOptions.GetOption(KStreamOptionsMotion::eRotation) == KStreamOptionsMotion::eOn;
    bool const lS = lOptions.GetOption(KStreamOptionsMotion::eScaling) == KStreamOptionsMotion::eOn;
    if (!lT && !lR && !lS) {
        mError.SetLastError(eFileNotCreated, "No animation to export.");
        return false;
    }
    // Declared before the nodes are collected and kept alive until Write returns, so it covers the
    // frames and the flush.
    KMotionExportSpanScope lSpan(pScene, lOptions);
    if (!lSpan.IsValid()) {
        mError.SetLastError(eUnidentifiedError, lSpan.GetMissing());
        return false;
    }
    KArrayTemplate<KVynNode*> lNodes;
    KVynNode* const lRoot = GetExportNodes(pScene, lOptions, lNodes);
    if (!lRoot) return false;

    // The group flags are fixed before the first frame, so every row has the same columns; a
    // reader takes the column count from the first row alone.
    WriteFrames(lOptions, lRoot, "Writing MOV animation frames",
                [&](int, KTime pTime) { WriteFrame(lNodes, pTime, lT, lR, lS); });
    return FlushFile();
}

}  // namespace vynsdk_400
