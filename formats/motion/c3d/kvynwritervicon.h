// KVynWriterVicon: the writer of Vicon C3D marker files (export format 10).
// The marker motion base does the writing through a KVynFileVicon; this
// class chooses the file object and the option defaults, turns what the
// file format cannot hold into error 5, and reports names it had to cut.
#pragma once

#include "formats/motion/common/kvynwritermotionbase.h"

namespace vynsdk_400 {

class KVynFileVicon;

class KVynWriterVicon : public KVynWriterMotionBase {
public:
    explicit KVynWriterVicon(KVynSdkManager& pManager);
    ~KVynWriterVicon() override;

    // As the base; a take, a point count or an integer coordinate past the
    // 16-bit fields refuses the write with error 5 (the text says which).
    // Names cut to 254 characters or left out of LABELS (past 255 points)
    // are reported through the options' second message callback.
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;

    // A KVynFileVicon created with "wb", or null.
    IVynFileMotionBase* CreateFileObject(char* pPath) override;
    // Option 3 on, 11 off, 12 on, 13 off.
    void SetWriteOptions(KStreamOptionsMotion* pOptions) override;

    // The name without its namespace prefix: a subject prefix ("Bob:LFHD")
    // stays in the label, the file then saying it uses prefixes.
    KString ExportName(KVynNode* pNode) override;

private:
    KVynFileVicon* GetFile() const;
};

}  // namespace vynsdk_400
