// KVynReaderAcclaimAmc: the reader of Acclaim AMC motion files (import
// format 7). It animates the skeleton an ASF read left in the options: the
// frames are sampled into its bones and merged into the scene's nodes of
// their names (made when missing) in a new take named after the file. A
// failed read leaves the scene as it was.
#pragma once

#include "formats/motion/asf/kvynfileacclaimamc.h"
#include "formats/motion/common/kvynmotiontextreader.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynReaderAcclaimAmc : public KVynMotionTextReader<KVynFileAcclaimAmc> {
public:
    explicit KVynReaderAcclaimAmc(KVynSdkManager& pManager);
    ~KVynReaderAcclaimAmc() override;

    // Options 8 1, 9 and 10 0, then the file's rate, range and frame count;
    // the caller owns them. Null with error 3 (no file) or 0 (the file's
    // frames cannot be read).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3 (no file), 6 (options, or no skeleton in them) or
    // 0 (a frame does not parse).
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;

    // The file's base name, or "<base> <n>" with the first n from 1 that no
    // take of the scene has.
    KString GenerateTakeName(KVynScene& pScene, KString pFileName);
};

}  // namespace vynsdk_400
