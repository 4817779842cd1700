// KVynReaderMotionAnalysisHtr: the reader of Motion Analysis HTR skeleton
// files (import format 4). The segments become a LimbNode tree, under
// "HTR:reference" when option 8 is on, keyed in a take named after the
// file, with the base positions stored as a rest pose.
#pragma once

#include "formats/motion/common/kvynmotiontextreader.h"
#include "formats/motion/htr/kvynfilemotionanalysishtr.h"

namespace vynsdk_400 {

class KVynReaderMotionAnalysisHtr : public KVynMotionTextReader<KVynFileMotionAnalysisHtr> {
public:
    explicit KVynReaderMotionAnalysisHtr(KVynSdkManager& pManager);
    ~KVynReaderMotionAnalysisHtr() override;

    // NumFrames, DataFrameRate and option 8 on; the caller owns them. Null
    // with error 3 (no file) or 0 (no readable header).
    KStreamOptions* GetReadOptions(bool pParseFile) override;
    // False with error 3, 6 or 0 (broken header, hierarchy, base positions
    // or frame blocks, duplicate names); the scene is then left as it was.
    bool Read(KVynScene& pScene, KStreamOptions* pOptions) override;
};

}  // namespace vynsdk_400
