// KVynImageConverter: maps a file extension to a conversion function that
// turns an image file into pixels or back, and the TIFF reader and writer
// through which embedded media travel. ImageConverterBuffer carries the
// pixels between the two. Converters are created and destroyed by the
// manager.
#pragma once

#include <cstdint>

#include "kernel/base/kerror.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynSdkManager;

// Pixels of one image: rows top to bottom, samples interleaved, 8 bits each.
class ImageConverterBuffer {
public:
    enum EColorModel { eRGB = 0, eYCbCr = 1 };

    // No pixel array is ever larger than this, whatever the dimensions ask.
    static constexpr uint64_t kMaxPixelBytes = uint64_t(1) << 30;

    ImageConverterBuffer();
    ~ImageConverterBuffer();

    // Stores the values and drops any pixels. With pAllocate, the buffer is
    // valid only for a size of at least 1 x 1, a known colour model and at
    // least one byte per pixel, and then gets width x height x bytes of
    // pixels (contents undefined); a size past kMaxPixelBytes or a failed
    // allocation leaves it invalid without pixels. Without pAllocate the
    // buffer is always valid and holds no pixels.
    void Init(int pWidth, int pHeight, bool pAllocate, int pColorModel, char pBytesPerPixel);

    void SetOriginalFormat(bool pOriginalFormat) { mOriginalFormat = pOriginalFormat; }
    void SetOriginalFileName(KString pFileName) { mOriginalFileName = pFileName; }

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t GetColorModel() const { return mColorModel; }
    int GetBytesPerPixel() const { return mBytesPerPixel; }
    uint8_t* GetPixels() { return mPixels; }
    uint8_t const* GetPixels() const { return mPixels; }
    // Bytes of the pixel array, 0 when there is none.
    uint64_t GetPixelByteCount() const;
    bool GetOriginalFormat() const { return mOriginalFormat; }
    KString const& GetOriginalFileName() const { return mOriginalFileName; }
    bool IsValid() const { return mValid; }
    // The allocate argument of the last Init (the array may still be absent).
    bool IsAllocated() const { return mAllocated; }

private:
    ImageConverterBuffer(ImageConverterBuffer const&) = delete;
    ImageConverterBuffer& operator=(ImageConverterBuffer const&) = delete;

    void ReleasePixels();

    int32_t mWidth;
    int32_t mHeight;
    uint32_t mColorModel;
    int32_t mBytesPerPixel;
    uint8_t* mPixels;
    bool mOriginalFormat;
    KString mOriginalFileName;
    bool mValid;
    bool mAllocated;
};

// Returns 0 when it handled the file; may replace the file name.
typedef int (*KVynImageConverterFunction)(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer);

class KVynImageConverter {
public:
    // Errors of the TIFF functions, reported into the holder they are given.
    enum EError { eOpenFailed = 0, eUnsupportedImage, eImageTooLarge, eOutOfMemory, eReadFailed, eWriteFailed, eErrorCount };

    explicit KVynImageConverter(KVynSdkManager& pManager);
    ~KVynImageConverter();

    KVynSdkManager& GetSdkManager() const { return mManager; }

    // The first function registered for an extension (any letter case)
    // wins; a null function is ignored.
    void RegisterConverterFunction(KString pExtension, KVynImageConverterFunction pFunction);
    // Removes the first entry, in sorted order, that holds the function.
    void UnregisterConverterFunction(KVynImageConverterFunction pFunction);
    int GetConverterFunctionCount() const { return mFunctions.GetCount(); }
    // True when a function is registered for the name's extension and it
    // returns 0.
    bool Convert(int pCode, KString& pFileName, ImageConverterBuffer& pBuffer);

    // For the TIFF functions' pError.
    KError& GetError() { return mError; }

    // The text after the last "." of the name's last path part, "" without.
    static KString GetExtension(KString const& pFileName);

private:
    KVynImageConverter(KVynImageConverter const&) = delete;
    KVynImageConverter& operator=(KVynImageConverter const&) = delete;

    KVynSdkManager& mManager;
    KCharPtrSet mFunctions;
    KError mError;
};

// TIFF images, 8 bits per sample, contiguous samples, in strips. libtiff's
// messages go into pError (when given) and nowhere else.

// Reads an RGB (3 or 4 samples) or YCbCr (1x1 or 2x1 subsampled) image into
// the buffer; with pDelete the file is removed after a successful read.
bool ReadFromTif(KString const& pFileName, ImageConverterBuffer& pBuffer, bool pDelete, KError* pError = nullptr);
// Writes the buffer's pixels, Deflate-compressed when asked; true when every
// row was written.
bool WriteToTif(KString const& pFileName, bool pCompress, ImageConverterBuffer& pBuffer, KError* pError = nullptr);
// True for a file named .tif or .tiff (any case) whose compression is not none.
bool IsCompressedTif(KString const& pFileName);

// One row: width x samples bytes copied.
void ExpandRGB(unsigned char const* pSource, unsigned char* pDest, unsigned short pSamplesPerPixel, unsigned long pWidth);
// One row of YCbCr data units (h luma samples, then Cb and Cr) into three
// bytes per pixel; the source holds ceil(width / h) units. Without
// pConvert the samples are copied as Y, Cb, Cr; with it they become RGB
// through the reference black and white pairs (null: 0/255, 128/255,
// 128/255).
void ExpandYCrCb(unsigned char const* pSource, unsigned char* pDest, unsigned long pWidth,
                 unsigned short pHorizontalSubsampling, float const* pReferenceBlackWhite, bool pConvert);

}  // namespace vynsdk_400
