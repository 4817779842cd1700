// libFuzzer entry for the TIFF reader: the bytes are written to a private
// temporary file and read as an image. Bad input ends in a refusal, never a
// crash, a read outside the file or an allocation past the cap; an image
// that reads is written back and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "attributes/kvynimageconverter.h"
#include "tests/fuzz/fuzzinput.h"

using namespace vynsdk_400;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    std::string const lInput = fuzzinput::WriteInput("input.tif", pData, pSize);
    std::string const lOutput = fuzzinput::PathOf("output.tif");
    if (lInput.empty() || lOutput.empty()) return 0;
    KError lError(nullptr, 0);
    IsCompressedTif(KString(lInput.c_str()));
    ImageConverterBuffer lBuffer;
    if (!ReadFromTif(KString(lInput.c_str()), lBuffer, false, &lError)) return 0;
    if (!lBuffer.GetPixels() || lBuffer.GetPixelByteCount() > ImageConverterBuffer::kMaxPixelBytes) abort();

    unlink(lOutput.c_str());
    if (!WriteToTif(KString(lOutput.c_str()), true, lBuffer, &lError)) abort();
    ImageConverterBuffer lBack;
    if (!ReadFromTif(KString(lOutput.c_str()), lBack, true, &lError)) abort();
    if (lBack.GetWidth() != lBuffer.GetWidth() || lBack.GetHeight() != lBuffer.GetHeight() ||
        lBack.GetColorModel() != lBuffer.GetColorModel() || lBack.GetBytesPerPixel() != lBuffer.GetBytesPerPixel() ||
        memcmp(lBack.GetPixels(), lBuffer.GetPixels(), static_cast<size_t>(lBuffer.GetPixelByteCount())) != 0)
        abort();
    return 0;
}
