// KVynWriterPuppeteer: the writer of Puppeteer VPM files (export format 13).
// Every selected node without an optical reference becomes one segment
// block: its translation (inches) and XYZ Euler rotation relative to the
// export root at each frame of the options' range, with a unit scaling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/motion/common/kvynmotiontextwriter.h"
#include "formats/motion/vpm/kvynfilepuppeteer.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

// The sampled transform of one node at one frame.
struct KVPMFrame {
    KVynVector4 mTranslation;
    KVynVector4 mRotation;  // XYZ Euler degrees
};

class KVynWriterPuppeteer : public KVynMotionTextWriter<KVynFilePuppeteer> {
public:
    explicit KVynWriterPuppeteer(KVynSdkManager& pManager);

    // Option 13 (ExportFromGlobalPosition) 0; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 4 (options), 5 (no room for the
    // animation buffer) or 3 (the file could not take what was written).
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    void FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode);
    void FillAnimationFrames(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pRoot, KVPMFrame* pRecords, KTime pTime);
    void WriteNode(KVynNode* pNode, KString const& pName, int pFrameCount, KTime pPeriod, KVPMFrame const* pFirst,
                   int pStride);

    // Bytes of a buffer of pFrames times pNodes records; false when the
    // product does not fit in memory's address range.
    static bool GetBufferSize(int64_t pFrames, int64_t pNodes, size_t& pBytes);
};

}  // namespace vynsdk_400
