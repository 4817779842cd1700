/*
 * Writes the selected nodes as VPM segment blocks. Because the file goes node by node and the
 * scene is evaluated frame by frame, Write first lets FillAnimationFrames sample every node at
 * every frame into one buffer. WriteNode then walks that buffer once per node and prints a block.
 * The buffer holds one row of nodes per frame, and both methods depend on that layout.
 */
#include "formats/motion/vpm/kvynwriterpuppeteer.h"

#include <cstdint>
#include <new>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynmotionnodes.h"
#include "formats/motion/common/kvynmotiontake.h"
#include "formats/motion/vpm/kvynfilepuppeteer.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

KVynWriterPuppeteer::KVynWriterPuppeteer(KVynSdkManager& pManager) : KVynMotionTextWriter(pManager) {}

KStreamOptions* KVynWriterPuppeteer::GetWriteOptions() {
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    lOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOff);
    return lOptions;
}

void KVynWriterPuppeteer::FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode) {
    MotionNodes_FillSelected(pNodes, pNode);
}

// Fills one row of the buffer: pRecords must have room for as many records as pNodes has nodes, in
// the same order.
void KVynWriterPuppeteer::FillAnimationFrames(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pRoot,
                                              KVPMFrame* pRecords, KTime pTime) {
    // The scene is brought to pTime before the global states are computed, since those follow from
    // the sampled values.
    MotionNodes_SampleAt(pRoot, pTime);
    for (int i = 0; i < pNodes.GetCount(); ++i) {
        KVynNode* lNode = pNodes[i];
        lNode->ComputeGlobalState(1, false);
        KVynXMatrix const& lGlobal = lNode->GetGlobalState();
        pRecords[i].mTranslation = lGlobal.GetT();
        pRecords[i].mRotation = lGlobal.GetR();
    }
}

// Reads one column of the buffer, from pFirst on in steps of pStride. With 3 nodes, node 1 takes
// records 1, 4, 7 and so on. pFirst may be null when pFrameCount is 0.
void KVynWriterPuppeteer::WriteNode(KVynNode*, KString const& pName, int pFrameCount, KTime pPeriod,
                                    KVPMFrame const* pFirst, int pStride) {
    mFile->PrintHeader(pName, pFrameCount, pPeriod.GetSecondDouble());
    mFile->PrintAnimationHeader();
    KVynVector4 const lUnit(1.0, 1.0, 1.0, 1.0);
    for (int i = 0; i < pFrameCount; ++i) {
        // Both factors are widened before the product, which could leave int range in a long take
        // with many nodes.
        KVPMFrame const& lRecord = pFirst[static_cast<size_t>(i) * static_cast<size_t>(pStride)];
        mFile->PrintAnimationFrame(lRecord.mTranslation, lRecord.mRotation, lUnit);
    }
}

bool KVynWriterPuppeteer::GetBufferSize(int64_t pFrames, int64_t pNodes, size_t& pBytes) {
    if (pFrames < 0 || pNodes < 0) return false;
    uint64_t const lLimit = static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(KVPMFrame);
    uint64_t const lFrames = static_cast<uint64_t>(pFrames);
    uint64_t const lNodes = static_cast<uint64_t>(pNodes);
    // Dividing the limit instead of multiplying the counts keeps the test itself from overflowing.
    // Zero nodes skip the division and give a size of 0.
    if (lNodes != 0 && lFrames > lLimit / lNodes) return false;
    pBytes = static_cast<size_t>(lFrames * lNodes * sizeof(KVPMFrame));
    return true;
}

bool KVynWriterPuppeteer::Write(KVynScene& pScene, KStreamOptions* pStreamOptions) {
    KStreamOptionsMotion* const lMotionOptions = GetMotionOptions(pStreamOptions);
    if (!lMotionOptions) return false;
    KStreamOptionsMotion& lOptions = *lMotionOptions;
    // This object lives until Write returns. The frame count, start and period are read from the
    // options after it has been set up.
    KMotionExportSpanScope lSpan(pScene, lOptions);
    if (!lSpan.IsValid()) {
        mError.SetLastError(eUnidentifiedError, lSpan.GetMissing());
        return false;
    }
    int const lFrameCount = lOptions.GetFrameCount();
    KTime const lStart = lOptions.GetStart();
    KTime const lPeriod = lOptions.GetFramePeriod();

    KArrayTemplate<KVynNode*> lNodes;
    KVynNode* const lRoot = GetExportNodes(pScene, lOptions, lNodes);
    if (!lRoot) return false;
    int const lNodeCount = lNodes.GetCount();

    // The file is ordered node by node, the scene evaluated frame by frame:
    // the whole take is sampled once into the buffer first.
    size_t lBytes = 0;
    KVPMFrame* lRecords = nullptr;
    bool const lSized = GetBufferSize(lFrameCount, lNodeCount, lBytes);
    // An empty take or selection needs no buffer and leaves the pointer null, so the check below
    // treats null as a failure only when bytes were wanted.
    if (lSized && lBytes > 0) lRecords = new (std::nothrow) KVPMFrame[lBytes / sizeof(KVPMFrame)];
    if (!lSized || (lBytes > 0 && !lRecords)) {
        lOptions.Message(1, "Error", "Not enough memory to allocate animation buffer.", "OK", nullptr, nullptr, 0);
        mError.SetLastErrorID(eUnidentifiedError);
        return false;
    }

    KTime lTime = lStart;
    // The test on lNodeCount keeps the loop from sampling into a null buffer when no node is
    // exported.
    for (int f = 0; f < lFrameCount && lNodeCount > 0; ++f, lTime += lPeriod) {
        // Sampling covers the first half of the progress, 0 to 50, and writing the second half.
        lOptions.ProgressUpdate(nullptr, "Computing VPM animation frames",
                                static_cast<float>(static_cast<int64_t>(f) * 50 / lFrameCount));
        // Frame f starts f * lNodeCount records in: with 3 nodes, frame 2 fills records 6 to 8.
        FillAnimationFrames(lNodes, lRoot, lRecords + static_cast<size_t>(f) * static_cast<size_t>(lNodeCount), lTime);
    }
    for (int m = 0; m < lNodeCount; ++m) {
        lOptions.ProgressUpdate(nullptr, "Writing VPM nodes",
                                static_cast<float>(50 + static_cast<int64_t>(m) * 50 / lNodeCount));
        // Node m begins at record m of the first row, and lNodeCount is the step to its next
        // frame. Nodes without frames still get a block with their header and column lines.
        WriteNode(lNodes[m], MotionNodes_ShortName(lNodes[m]), lFrameCount, lPeriod, lRecords ? lRecords + m : nullptr,
                  lNodeCount);
    }
    delete[] lRecords;
    // The result of the export is that of the flush, so output that the file could not take is
    // reported to the caller.
    return FlushFile();
}

}  // namespace vynsdk_400
