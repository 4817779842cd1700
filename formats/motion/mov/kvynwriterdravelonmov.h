// KVynWriterDravelonMov: the writer of MOV column files (export format 14).
// One row per frame of the options' range: the time in seconds, then for
// each selected node without an optical reference the groups the options
// enable (translation, XYZ Euler rotation, scaling) relative to the export
// root.
#pragma once

#include "formats/motion/common/kvynmotiontextwriter.h"
#include "formats/motion/mov/kvynfiledravelonmov.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/time/ktime.h"

namespace vynsdk_400 {

class KVynWriterDravelonMov : public KVynMotionTextWriter<KVynFileDravelonMov> {
public:
    explicit KVynWriterDravelonMov(KVynSdkManager& pManager);

    // Options 0, 1, 2 on and 13 off; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 4 (options), 2 ("No animation to
    // export.") or 3 (the file could not take what was written).
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    void WriteFrame(KArrayTemplate<KVynNode*>& pNodes, KTime pTime, bool pTranslation, bool pRotation, bool pScaling);
    void WriteNode(KVynNode* pNode, KTime pTime, bool pTranslation, bool pRotation, bool pScaling);
    void FillNodeArray(KArrayTemplate<KVynNode*>& pNodes, KVynNode* pNode);
};

}  // namespace vynsdk_400
