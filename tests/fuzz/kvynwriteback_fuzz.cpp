// libFuzzer entry for the native writers: the bytes are read as a native
// file, and the scene the reader makes of them is written back by both
// writers in every form; each written file must read again, and a write
// may refuse the scene only with writer error 5.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzzinput.h"
#include "tests/fuzz/kvynwriteback.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    if (pSize > (1u << 20)) return 0;
    std::string const lPath = fuzzinput::WriteInput("input.vyn", pData, pSize);
    if (lPath.empty()) return 0;
    // A manager per input: what one input creates goes with it.
    vynsdk_400::KVynSdkManager lManager;
    std::string const lFault = vynfuzz::WriteBack(lManager, lPath, fuzzinput::Directory());
    if (!lFault.empty()) {
        fprintf(stderr, "write-back fault: %s\n", lFault.c_str());
        abort();
    }
    return 0;
}
