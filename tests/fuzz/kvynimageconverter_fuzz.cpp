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

using namespace vynsdk_400;

namespace {

std::string& DirectoryPath() {
    static std::string sPath;
    return sPath;
}

void RemoveDirectory() {
    std::string const& lPath = DirectoryPath();
    unlink((lPath + "/input.tif").c_str());
    unlink((lPath + "/output.tif").c_str());
    rmdir(lPath.c_str());
}

// A private directory for the run, removed at exit.
std::string const& Directory() {
    std::string& lPath = DirectoryPath();
    if (lPath.empty()) {
        char const* lBase = getenv("TMPDIR");
        std::string lTemplate = std::string(lBase && *lBase ? lBase : "/tmp") + "/vynfuzz-tiff-XXXXXX";
        if (!mkdtemp(&lTemplate[0])) abort();
        lPath = lTemplate;
        atexit(RemoveDirectory);
    }
    return lPath;
}

bool WriteFile(std::string const& pPath, uint8_t const* pData, size_t pSize) {
    // Unlinked first: truncating a file just written makes some file systems
    // flush it.
    unlink(pPath.c_str());
    FILE* lFile = fopen(pPath.c_str(), "wb");
    if (!lFile) return false;
    bool lOk = pSize == 0 || fwrite(pData, 1, pSize, lFile) == pSize;
    return fclose(lFile) == 0 && lOk;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* pData, size_t pSize) {
    std::string const lInput = Directory() + "/input.tif";
    std::string const lOutput = Directory() + "/output.tif";
    if (!WriteFile(lInput, pData, pSize)) return 0;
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
