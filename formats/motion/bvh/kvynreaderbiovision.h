// KVynReaderBiovision: the reader of Biovision BVH files (import format 3).
// The hierarchy becomes a tree of LimbNode nodes, under "BVH:reference"
// when option 8 is on, keyed in a take named after the file.
#pragma once

#include "formats/motion/bvh/kvynfilebiovision.h"
#include "formats/motion/common/kvynmotiontextreader.h"

namespace vynsdk_400 {

class KVynReaderBiovision : public KVynMotionTextReader<KVynFileBiovision> {
public:
    explicit KVynReaderBiovision(KVynSdkManager& pManager);
    ~KVynReaderBiovision() override;

    // Frame count and rate of the MOTION header, option 8 on; the caller
    // owns them. Null with error 3 (no file) or 0 (no readable header).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3, 6 or 0 (a broken hierarchy or frame, duplicate
    // names); the scene is then left as it was.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
