// KVynWriterMotionAnalysisTrc: the writer of Motion Analysis TRC marker
// files (export format 7), on the marker motion base: the selected nodes'
// positions, in millimetres, one line per frame.
#pragma once

#include "formats/motion/common/kvynwritermotionbase.h"

namespace vynsdk_400 {

class KVynWriterMotionAnalysisTrc : public KVynWriterMotionBase {
public:
    explicit KVynWriterMotionAnalysisTrc(KVynSdkManager& pManager);
    ~KVynWriterMotionAnalysisTrc() override;

    // A KVynFileMotionAnalysisTrc created for writing, or null.
    IVynFileMotionBase* CreateFileObject(char* pPath) override;
    // Option 3 on; options 11 (gaps as valid data) and 13 (positions from
    // the global root) off.
    void SetWriteOptions(KStreamOptionsMotion* pOptions) override;
};

}  // namespace vynsdk_400
