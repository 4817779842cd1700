// libFuzzer entry for the translator's file test: the bytes are the start
// of a file the host asks about. A ".vyn" name is always claimed; any other
// exactly when the bytes start like a native file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "hostimport/vynvesktranslator.h"

using vynsdk_400::VynVeskTranslator;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    // The host hands at most a short's worth of bytes, in a buffer of that size.
    size_t const lSize = pSize > 32767 ? 32767 : pSize;
    std::vector<char> lBuffer(pData, pData + lSize);
    char const* lBytes = lBuffer.empty() ? nullptr : lBuffer.data();
    VynVeskTranslator lTranslator;
    MFileObject lOther, lNative;
    lOther.setRawFullName("/scenes/shot.bak");
    lNative.setRawFullName("/scenes/shot.VYN");
    bool const lLooks = VynVeskTranslator::StartsLikeNativeFile(lBytes, static_cast<int>(lSize));
    short const lShort = static_cast<short>(lSize);
    if ((lTranslator.identifyFile(lOther, lBytes, lShort) == MPxFileTranslator::kIsMyFileType) != lLooks) abort();
    if (lTranslator.identifyFile(lNative, lBytes, lShort) != MPxFileTranslator::kIsMyFileType) abort();
    return 0;
}
