// libFuzzer entry for the BVH reader (see motionreaderfuzz.h).
#include <cstddef>
#include <cstdint>

#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "tests/fuzz/motionreaderfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    return fuzzinput::ReadMotionInput<vynsdk_400::KVynReaderBiovision>("input.bvh", pData, pSize);
}
