// libFuzzer entry for the geometry readers: any bytes opened as a native
// file and read as a mesh, a NURBS surface and a patch in both layouts.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/fuzz/kvyngeometrywalk.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 22)) return 0;
    // A manager per input: what one input creates goes with it.
    vynsdk_400::KVynSdkManager lManager;
    vynfuzz::WalkGeometryBytes(lManager, std::vector<uint8_t>(pData, pData + pSize));
    return 0;
}
