// KVynWriterAcclaimAsf: the writer of Acclaim ASF skeleton files (export
// format 8). The skeleton below the export root (FindRootNode) becomes an
// ASF model, bones named after the nodes without namespace prefix, which is
// written and left in the options, owned by them, for an AMC export.
#pragma once

#include "formats/motion/asf/kvynfileacclaimasf.h"
#include "formats/motion/common/kvynmotiontextwriter.h"

namespace vynsdk_400 {

class KVynWriterAcclaimAsf : public KVynMotionTextWriter<KVynFileAcclaimAsf> {
public:
    explicit KVynWriterAcclaimAsf(KVynSdkManager& pManager);
    ~KVynWriterAcclaimAsf() override;

    // Options 0 (Translation) 0, 13 (ExportFromGlobalPosition) 0, 14
    // (ExportRequireSingleRootNode) 1, 15 (ExportFrameRate) 1 and 16
    // (ExportFrameRange) 0; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 2 (no single root), 4 (options), 5 (a
    // node name holds a blank, or a node below the root is named "root";
    // the second message callback is shown why) or 3 (the file could not
    // take what was written).
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
};

// The options both Acclaim writers start from.
KStreamOptionsMotion* AcclaimWriteOptionsCreate();

}  // namespace vynsdk_400
