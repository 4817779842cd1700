#include "host/vynveskimageconversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "attributes/kvynimageconverter.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesksdkmanager.h"
#include "host/vynveskuserparams.h"
#include "kernel/io/kpath.h"
#include "scene/kvynsdkmanager.h"
#include "vesk/mimage.h"

namespace vynsdk_400 {

namespace {

// Setting 8: convert textures to TIFF before embedding them.
unsigned int const kExportConvertToTif = 8;

struct Registration {
    char const* mExtension;
    bool mTif;
};
Registration const kRegistrations[] = {{"als", false}, {"bmp", false},  {"cin", false},  {"gif", false}, {"iff", false},
                                       {"jpg", false}, {"jpe", false},  {"jpeg", false}, {"jfif", false}, {"rgb", false},
                                       {"rgba", false}, {"sgi", false}, {"pic", false},  {"tga", false}, {"tif", true},
                                       {"tiff", true}, {"rla", false},  {"yuv", false}};

// The formats a restored TIFF is turned back into ("tga" is not one).
char const* const kSupportedFormats[] = {"als", "gif", "iff", "jpg",  "jpe", "jpeg", "jfif", "rgb",
                                         "rgba", "sgi", "pic", "rla", "bmp", "cin",  "yuv"};

bool ConvertSetting() { return VynVeskUserParams::Instance().GetBoolParam(kExportConvertToTif); }

bool IsSupportedFormat(KString const& pExtension) {
    for (char const* lFormat : kSupportedFormats)
        if (std::strcmp(pExtension.ToChars(), lFormat) == 0) return true;
    return false;
}

// A fresh name in an owner-only directory of its own under the temporary
// directory; nothing is left on disk (the media writer writes the pixels
// into a file it makes itself). False when the temporary directory's path
// does not fit or nothing could be made there.
bool TemporaryTifName(KString& pName) {
    char lTemp[256];
    if (GetTempPath(sizeof(lTemp), lTemp) == 0) return false;
    std::string lTemplate = std::string(lTemp) + "vyntexture-XXXXXX";
    std::vector<char> lDirectory(lTemplate.begin(), lTemplate.end());
    lDirectory.push_back(0);
    if (!mkdtemp(lDirectory.data())) return false;
    KString const lName = GetTempNameWithSuffix(lDirectory.data(), "texfile", ".tif");
    bool const lMade = lName.IsOK() && !lName.IsEmpty();
    if (lMade) unlink(lName.ToChars());
    rmdir(lDirectory.data());
    if (!lMade) return false;
    pName = lName;
    return true;
}

// pWanted when nobody has that name yet, else "<stem>-<n>.<ext>" beside it;
// the name is claimed by creating the file exclusively (links never
// followed). False when no free name could be claimed.
bool ClaimRestoredName(KString const& pWanted, KString& pClaimed) {
    std::string const lWanted = pWanted.ToChars();
    size_t const lSlash = lWanted.rfind('/');
    size_t const lDot = lWanted.rfind('.');
    bool const lHasExtension = lDot != std::string::npos && (lSlash == std::string::npos || lDot > lSlash);
    std::string const lStem = lHasExtension ? lWanted.substr(0, lDot) : lWanted;
    std::string const lExtension = lHasExtension ? lWanted.substr(lDot) : std::string();
    for (int n = 0; n < 1000; ++n) {
        std::string const lName = n == 0 ? lWanted : lStem + "-" + std::to_string(n) + lExtension;
        int const lFd = open(lName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (lFd >= 0) {
            close(lFd);
            pClaimed = KString(lName.c_str());
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// Mode 0 of both functions once the original-format flag is decided.
int PrepareForEmbedding(bool pKeep, KString& pFileName, ImageConverterBuffer& pBuffer) {
    pBuffer.Init(0, 0, false, 0, 4);
    pBuffer.SetOriginalFileName(pFileName);
    pBuffer.SetOriginalFormat(pKeep);
    if (pBuffer.GetOriginalFormat()) return 1;
    return FillBuffer(pBuffer, pFileName);
}

}  // namespace

void VynVeskRegisterImageConverters(KVynSdkManager* pManager) {
    if (!pManager) return;
    KVynImageConverter* lConverter = pManager->CreateKVynImageConverter();
    if (!lConverter) return;
    for (Registration const& lEntry : kRegistrations)
        lConverter->RegisterConverterFunction(KString(lEntry.mExtension), lEntry.mTif ? ConvertTif : Convert);
}

void VynVeskRegisterImageConverters(VynVeskSdkManager& pManager) { VynVeskRegisterImageConverters(&pManager); }

int FillBuffer(ImageConverterBuffer& pBuffer, KString& pFileName) {
    MImage lImage;
    if (!lImage.readFromFile(MString(pFileName.ToChars()))) return 1;
    unsigned lWidth = 0, lHeight = 0;
    if (!lImage.getSize(lWidth, lHeight)) {
        pBuffer.SetOriginalFormat(true);
        return 1;
    }
    // The copy below takes four bytes a pixel; an image of another depth or
    // a size the buffer refuses goes in unconverted.
    if (lImage.depth() != 4 || !lImage.pixels() || lWidth == 0 || lHeight == 0 || lWidth > 0x7FFFFFFFu ||
        lHeight > 0x7FFFFFFFu)
        return 1;
    pBuffer.Init(static_cast<int>(lWidth), static_cast<int>(lHeight), true, 0, 4);
    uint64_t const lBytes = uint64_t(lWidth) * lHeight * static_cast<uint64_t>(pBuffer.GetBytesPerPixel());
    if (!pBuffer.IsValid() || !pBuffer.GetPixels() || pBuffer.GetPixelByteCount() != lBytes) return 1;
    std::memcpy(pBuffer.GetPixels(), lImage.pixels(), static_cast<size_t>(lBytes));
    KString lName;
    if (!TemporaryTifName(lName)) return 1;
    pFileName = lName;
    return 0;
}

int Convert(int pMode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (pMode == 0) return PrepareForEmbedding(!ConvertSetting(), pFileName, pBuffer);
    if (pMode == 1) return pBuffer.GetOriginalFormat() ? 1 : 0;
    return 1;
}

int ConvertTif(int pMode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    if (pMode == 0) return PrepareForEmbedding(!ConvertSetting() || IsCompressedTif(pFileName), pFileName, pBuffer);
    if (pMode != 1) return 1;
    if (pBuffer.GetOriginalFormat()) return 1;
    int const lResult = WriteToTif(pFileName, false, pBuffer) ? 0 : 1;
    KString const lExtension = ExtractFileExtension(pBuffer.GetOriginalFileName().ToChars()).Lower();
    if (lExtension == "tif" || lExtension == "tiff") return lResult;
    if (!IsSupportedFormat(lExtension)) return 1;
    KString lWanted = ExtractDirectoryFromFilePath(pFileName.ToChars());
    lWanted += "/";
    lWanted += ExtractFileName(pBuffer.GetOriginalFileName().ToChars(), true);
    MImage lImage;
    if (!lImage.readFromFile(MString(pFileName.ToChars()))) return 1;
    // Never over a file that is already there.
    KString lNewName;
    if (!ClaimRestoredName(lWanted, lNewName)) return 1;
    if (!lImage.writeToFile(MString(lNewName.ToChars()), MString(lExtension.ToChars()))) {
        unlink(lNewName.ToChars());
        return 1;
    }
    unlink(pFileName.ToChars());
    pFileName = lNewName;
    return 0;
}

}  // namespace vynsdk_400
