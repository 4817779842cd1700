/*
 * Manages the pixel buffer that conversion functions fill or read, and the table that finds such a
 * function by file extension. Convert takes the extension from the file name, looks the function
 * up and hands it the name and the buffer. Functions are stored as integers, with 0 meaning that
 * no entry exists.
 */
#include "attributes/kvynimageconverter.h"

#include <new>

namespace vynsdk_400 {

// --- ImageConverterBuffer ---------------------------------------------------

ImageConverterBuffer::ImageConverterBuffer()
    : mWidth(0),
      mHeight(0),
      mColorModel(eRGB),
      mBytesPerPixel(3),
      mPixels(nullptr),
      mOriginalFormat(true),
      mOriginalFileName(),
      mValid(false),
      mAllocated(false) {}

ImageConverterBuffer::~ImageConverterBuffer() { ReleasePixels(); }

// Resetting the pointer lets Init and the destructor both call this without deleting the same
// array twice.
void ImageConverterBuffer::ReleasePixels() {
    delete[] mPixels;
    mPixels = nullptr;
}

void ImageConverterBuffer::Init(int pWidth, int pHeight, bool pAllocate, int pColorModel, char pBytesPerPixel) {
    mWidth = pWidth;
    mHeight = pHeight;
    mColorModel = static_cast<uint32_t>(pColorModel);
    mBytesPerPixel = pBytesPerPixel;
    ReleasePixels();
    mAllocated = pAllocate;
    // Without allocation nothing is checked, so the stored dimensions may be zero or negative
    // while the buffer counts as valid.
    mValid = !pAllocate || (pWidth >= 1 && pHeight >= 1 && (pColorModel == eRGB || pColorModel == eYCbCr) &&
                            mBytesPerPixel >= 1);
    if (!mValid || !pAllocate) return;
    // Each factor is below 2^31, so the product cannot wrap 64 bits before
    // the cap is checked.
    uint64_t lRow = static_cast<uint64_t>(pWidth) * static_cast<uint64_t>(mBytesPerPixel);
    uint64_t lSize = lRow * static_cast<uint64_t>(pHeight);
    // The row is tested as well because lSize can only be relied on when lRow is within the cap:
    // 2^30 times a height below 2^31 stays under 2^61.
    if (lRow > kMaxPixelBytes || lSize > kMaxPixelBytes) {
        mValid = false;
        return;
    }
    mPixels = new (std::nothrow) uint8_t[static_cast<size_t>(lSize)];
    if (!mPixels) mValid = false;
}

uint64_t ImageConverterBuffer::GetPixelByteCount() const {
    // Tested first because unallocated dimensions may be negative; once pixels exist, the product
    // has already passed the cap in Init.
    if (!mPixels) return 0;
    return static_cast<uint64_t>(mWidth) * static_cast<uint64_t>(mHeight) * static_cast<uint64_t>(mBytesPerPixel);
}

// --- KVynImageConverter -----------------------------------------------------

namespace {

// The texts stand in the order of EError, so a new error needs its text at the same position.
char const* const kImageConverterErrorTexts[KVynImageConverter::eErrorCount] = {
    "Cannot open image file", "Unsupported image", "Image too large", "Out of memory", "Image read error",
    "Image write error"};

}  // namespace

KVynImageConverter::KVynImageConverter(KVynSdkManager& pManager)
    : mManager(pManager), mFunctions(20), mError(kImageConverterErrorTexts, eErrorCount) {
    mFunctions.SetCaseSensitive(false);
}

KVynImageConverter::~KVynImageConverter() {}

// The last dot wins: "a.tar.gz" gives "gz", while "v1.2/readme" gives no extension because the
// slash discards the earlier dot.
KString KVynImageConverter::GetExtension(KString const& pFileName) {
    char const* lText = pFileName.ToChars();
    char const* lDot = nullptr;
    for (char const* lChar = lText; *lChar; ++lChar) {
        if (*lChar == '.') lDot = lChar;
        // A dot in a directory name is no extension.
        else if (*lChar == '/' || *lChar == '\\') lDot = nullptr;
    }
    return lDot ? KString(lDot + 1) : KString();
}

void KVynImageConverter::RegisterConverterFunction(KString pExtension, KVynImageConverterFunction pFunction) {
    if (!pFunction) return;
    // To replace a function, unregister the old one first.
    if (mFunctions.Get(pExtension.ToChars()) != 0) return;
    mFunctions.Add(pExtension.ToChars(), reinterpret_cast<uintptr_t>(pFunction));
}

// One call removes one entry, so a function registered for two extensions stays registered for the
// other until it is called again.
void KVynImageConverter::UnregisterConverterFunction(KVynImageConverterFunction pFunction) {
    if (!pFunction) return;
    uintptr_t lValue = reinterpret_cast<uintptr_t>(pFunction);
    for (int i = 0; i < mFunctions.GetCount(); ++i) {
        if (mFunctions.GetFromIndex(i) == lValue) {
            mFunctions.RemoveFromIndex(i);
            return;
        }
    }
}

// A false result does not tell a missing function from one that returned an error code.
bool KVynImageConverter::Convert(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer) {
    KString lExtension = GetExtension(pFileName);
    uintptr_t lValue = mFunctions.Get(lExtension.ToChars());
    if (lValue == 0) return false;
    KVynImageConverterFunction lFunction = reinterpret_cast<KVynImageConverterFunction>(lValue);
    return lFunction(pCode, pFileName, pBuffer) == 0;
}

}  // namespace vynsdk_400
