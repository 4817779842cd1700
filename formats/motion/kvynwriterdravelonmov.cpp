/*
 * Exports node motion as a table with one row per frame: the time, then up to three groups of
 * three numbers for each node. FileCreate must come first, since it makes the file object that the
 * print calls use. Write reads the group switches from the options, collects the nodes once and
 * samples the scene before each row. The file remains open until FileClose or destruction.
 */
#include "formats/motion/kvynwriterdravelonmov.h"

#include <cstdint>
#include <cstdio>

#include "formats/motion/kstreamoptionsmotion.h"
#include "formats/motion/kvynfiledravelonmov.h"
#include "formats/motion/kvynmotionnodes.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

KVynWriterDravelonMov::KVynWriterDravelonMov(KVynSdkManager& pManager) : KVynWriter(pManager), mFile(nullptr) {}

// FileClose reports an error when nothing is held, hence the test. The qualified call names this
// class's version, the one a virtual call from a destructor would reach as well.
KVynWriterDravelonMov::~KVynWriterDravelonMov() {
    if (mFile) KVynWriterDravelonMov::FileClose();
}

bool KVynWriterDravelonMov::FileCreate(char const* pName) {
    // A second create must not leak the first file.
    if (mFile) FileClose();
    mFile = new KVynFileDravelonMov;
    // A nonzero result is a failure. The object is deleted and mFile reset so that Write does not
    // take an unopened file for a usable one.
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

bool KVynWriterDravelonMov::FileClose() {
    if (!mFile) {
        mError.SetLastErrorID(eFileNotOpened);
        return false;
    }
    delete mFile;
    mFile = nullptr;
    return true;
}

bool KVynWriterDravelonMov::IsFileOpen() { return mFile != nullptr; }

// Turns all three groups on, so an unchanged options object gives nine numbers per node in each
// row.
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

// The order translation, rotation, scaling is fixed, and no node is skipped for occlusion, so a
// column keeps its meaning from row to row. The time is unused because the values come from the
// node's current state.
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

// Two nodes with translation and rotation on give the time and 12 numbers. An empty node list
// still gives a row, holding the time alone.
void KVynWriterDravelonMov::WriteFrame(KArrayTemplate<KVynNode*>& pNodes, KTime pTime, bool pTranslation,
                                       bool pRotation, bool pScaling) {
    mFile->PrintTime(pTime.GetSecondDouble());
    for (int i = 0; i < pNodes.GetCount(); ++i) WriteNode(pNodes[i], pTime, pTranslation, pRotation, pScaling);
    mFile->PrintRowEnd();
}

bool KVynWriterDravelonMov::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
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
    bool const lT = lOptions.GetOption(KStreamOptionsMotion::eTranslation) == KStreamOptionsMotion::eOn;
    bool const lR = lOptions.GetOption(KStreamOptionsMotion::eRotation) == KStreamOptionsMotion::eOn;
    bool const lS = lOptions.GetOption(KStreamOptionsMotion::eScaling) == KStreamOptionsMotion::eOn;
    // With all groups off the rows would hold nothing but times, so the export stops before the
    // scene is looked at.
    if (!lT && !lR && !lS) {
        mError.SetLastError(eFileNotCreated, "No animation to export.");
        return false;
    }
    KVynNode* lRoot = MotionNodes_ExportRoot(*this, pScene, lOptions);
    if (!lRoot) {
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }
    // Filled once, ahead of the loop, so that each row lists the nodes in the same order.
    KArrayTemplate<KVynNode*> lNodes;
    FillNodeArray(lNodes, lRoot);

    KTime lTime = lStart;
    for (int f = 0; f < lFrameCount; ++f, lTime += lPeriod) {
        // For 256 frames, frame 64 reports 25 percent. With no frames the loop body does not run,
        // so the division by lFrameCount is not reached.
        if (f % 64 == 0)
            lOptions.ProgressUpdate(nullptr, "Writing MOV animation frames",
                                    static_cast<float>(static_cast<int64_t>(f) * 100 / lFrameCount));
        // Has to precede WriteFrame, which receives the time only to print it and takes the pose
        // from the nodes as they stand.
        MotionNodes_SampleAt(lRoot, lTime);
        WriteFrame(lNodes, lTime, lT, lR, lS);
    }
    // Print results are not checked row by row; a failure shows here, and is reported as a full
    // disk whatever its cause.
    if (!mFile->Flush()) {
        mError.SetLastErrorID(eOutOfDiskSpace);
        return false;
    }
    return true;
}

}  // namespace vynsdk_400
