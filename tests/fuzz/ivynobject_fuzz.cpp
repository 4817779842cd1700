// libFuzzer entry for the object layer's readers: property lists of both
// layouts, storable objects and references, over any bytes opened as a
// native file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/ivynobjectwalk.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 22)) return 0;
    static bool sRegistered = (vynfuzz::RegisterWalkCreators(), true);
    (void)sRegistered;
    vynfuzz::WalkBytes(std::vector<uint8_t>(pData, pData + pSize));
    return 0;
}
