// libFuzzer entry for the HTR reader (see motionreaderfuzz.h).
#include <cstddef>
#include <cstdint>

#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "tests/fuzz/motionreaderfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    return fuzzinput::ReadMotionInput<vynsdk_400::KVynReaderMotionAnalysisHtr>("input.htr", pData, pSize);
}
