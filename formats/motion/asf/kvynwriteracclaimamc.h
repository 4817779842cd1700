// KVynWriterAcclaimAmc: the writer of Acclaim AMC motion files (export
// format 9). It writes the current take of the scene's skeleton against the
// ASF model an ASF export left in the options: the model is bound to the
// nodes of its bones' names below the export root and their curves are
// sampled frame by frame (under the "Default" take, the nodes' rest pose).
#pragma once

#include "formats/motion/asf/kvynfileacclaimamc.h"
#include "formats/motion/common/kvynmotiontextwriter.h"

namespace vynsdk_400 {

class KVynWriterAcclaimAmc : public KVynMotionTextWriter<KVynFileAcclaimAmc> {
public:
    explicit KVynWriterAcclaimAmc(KVynSdkManager& pManager);
    ~KVynWriterAcclaimAmc() override;

    // The options of the ASF writer; the caller owns them.
    KStreamOptions* GetWriteOptions() override;
    // False with error 1 (no file), 2 (no single root), 4 (options, or no
    // skeleton in them) or 3 (the file could not take what was written).
    bool Write(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
