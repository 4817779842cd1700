// TIFF reading and writing for the image converter, over libtiff.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "attributes/kvynimageconverter.h"
#include "kernel/io/kfile.h"

// Per-handle message handlers arrived with the open options of libtiff 4.5.
#if TIFFLIB_VERSION >= 20221213 && !defined(VYN_TIFF_GLOBAL_HANDLERS)
#define VYN_TIFF_OPEN_OPTIONS 1
#else
#include <mutex>
#endif

namespace vynsdk_400 {

namespace {

// The most bytes a compressed strip is trusted to decode into per byte of
// the file: far above what Deflate or LZW reach, yet a small hostile file
// cannot claim gigabytes.
constexpr uint64_t kMaxExpansion = 16384;

// The first libtiff error of one open file; warnings are dropped.
struct TifMessages {
    // The message is stored as finished text because the argument list it came from ends with the
    // handler call.
    KString mFirstError;
    bool mHasError = false;

    // Later messages are ignored, so the text names the first failure and not its consequences.
    // With a module the result reads "module: message".
    void Record(char const* pModule, char const* pFormat, va_list pArgs) {
        if (mHasError) return;
        char lText[512];
        // Longer messages are cut to 511 characters, and the text is terminated either way, as
        // strlen below requires.
        vsnprintf(lText, sizeof lText, pFormat, pArgs);
        size_t lLength = strlen(lText);
        while (lLength > 0 && (lText[lLength - 1] == '\n' || lText[lLength - 1] == '\r')) lText[--lLength] = 0;
        mFirstError = (pModule && *pModule) ? KString(pModule) + ": " + lText : KString(lText);
        mHasError = true;
    }
};

#ifdef VYN_TIFF_OPEN_OPTIONS

// pUser is the TifMessages address given at open time, so each handle reports into its own record
// without any shared state.
int TifErrorHandler(TIFF*, void* pUser, char const* pModule, char const* pFormat, va_list pArgs) {
    if (pUser) static_cast<TifMessages*>(pUser)->Record(pModule, pFormat, pArgs);
    // Handled: nothing goes on to the process-wide handlers.
    return 1;
}

// Returning 1 marks the warning as handled, which keeps it from the process-wide handler.
int TifWarningHandler(TIFF*, void*, char const*, char const*, va_list) { return 1; }

// The handle keeps the address of pMessages, so that object must outlive it. A null result may
// come without a message, as when the options cannot be allocated.
TIFF* OpenTif(char const* pName, char const* pMode, TifMessages& pMessages) {
    TIFFOpenOptions* lOptions = TIFFOpenOptionsAlloc();
    if (!lOptions) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(lOptions, TifErrorHandler, &pMessages);
    TIFFOpenOptionsSetWarningHandlerExtR(lOptions, TifWarningHandler, nullptr);
    // Caps a single allocation inside libtiff, so damaged tags cannot make the library request
    // more than a pixel array may hold.
    TIFFOpenOptionsSetMaxSingleMemAlloc(lOptions, static_cast<tmsize_t>(ImageConverterBuffer::kMaxPixelBytes));
    TIFF* lTif = TIFFOpenExt(pName, pMode, lOptions);
    // The options matter only during the open call and can be freed whether or not it succeeded.
    TIFFOpenOptionsFree(lOptions);
    return lTif;
}

// Does nothing here, since the open options already route the messages; it exists so that TifFile
// has the same members in both builds.
class TifRouting {
public:
    explicit TifRouting(TifMessages&) {}
};

#else

// Older libtiff has only process-wide handlers. They are replaced once by
// handlers that send a message to the file being handled on this thread and
// every other message to the handlers that were there before.
thread_local TifMessages* tCurrentMessages = nullptr;
// Both are filled in by InstallRouting and stay null when no handler was set before.
TIFFErrorHandler sPreviousError = nullptr;
TIFFErrorHandler sPreviousWarning = nullptr;

void RoutedError(char const* pModule, char const* pFormat, va_list pArgs) {
    if (tCurrentMessages) tCurrentMessages->Record(pModule, pFormat, pArgs);
    else if (sPreviousError) sPreviousError(pModule, pFormat, pArgs);
}

// A warning raised while one of our files is current is dropped; others still reach the earlier
// handler.
void RoutedWarning(char const* pModule, char const* pFormat, va_list pArgs) {
    if (!tCurrentMessages && sPreviousWarning) sPreviousWarning(pModule, pFormat, pArgs);
}

void InstallRouting() {
    static std::once_flag sOnce;
    // Installing twice would save RoutedError as its own predecessor, and a message with no
    // current file would then recurse without end.
    std::call_once(sOnce, [] {
        sPreviousError = TIFFSetErrorHandler(RoutedError);
        sPreviousWarning = TIFFSetWarningHandler(RoutedWarning);
    });
}

class TifRouting {
public:
    // The previous target is remembered so that a file opened while another is in use on the same
    // thread hands routing back when it ends. Such objects must therefore be destroyed in reverse
    // order of creation.
    explicit TifRouting(TifMessages& pMessages) : mPrevious(tCurrentMessages) {
        InstallRouting();
        tCurrentMessages = &pMessages;
    }
    ~TifRouting() { tCurrentMessages = mPrevious; }

private:
    TifMessages* mPrevious;
};

TIFF* OpenTif(char const* pName, char const* pMode, TifMessages&) { return TIFFOpen(pName, pMode); }

#endif

// One open file, closed on every way out, with its messages routed.
class TifFile {
public:
    // Messages and routing are set up before the open, so a failure to open is recorded too.
    // Members are initialised in declaration order, which must stay as it is below.
    TifFile(KString const& pName, char const* pMode)
        : mMessages(), mRouting(mMessages), mTif(OpenTif(pName.ToChars(), pMode, mMessages)) {}
    ~TifFile() { Close(); }

    TIFF* Get() const { return mTif; }
    // Can be called repeatedly: the pointer is cleared, so the destructor does nothing after an
    // early close.
    void Close() {
        if (mTif) TIFFClose(mTif);
        mTif = nullptr;
    }
    TifMessages const& GetMessages() const { return mMessages; }

private:
    TifFile(TifFile const&) = delete;
    TifFile& operator=(TifFile const&) = delete;

    // The destructor body closes the file while the routing and the messages still exist, so
    // errors raised during closing have somewhere to go.
    TifMessages mMessages;
    TifRouting mRouting;
    TIFF* mTif;
};

// Returns false in every case, so that callers can report and leave in one statement. A null
// pError drops the report.
bool Fail(KError* pError, KVynImageConverter::EError pId, TifFile const& pFile) {
    if (!pError) return false;
    KString lText(pError->GetErrorString(pId));
    // Adds libtiff's own words to the fixed text, for example "Image read error: module: message".
    if (pFile.GetMessages().mHasError) lText += KString(": ") + pFile.GetMessages().mFirstError;
    pError->SetLastError(pId, lText.ToChars());
    return false;
}

// Bytes of one row of the file: RGB samples, or YCbCr data units of h luma
// and two chroma samples (a last, partial unit counts whole).
uint64_t FileRowBytes(uint32_t pWidth, uint16_t pSamples, bool pYCbCr, uint16_t pHorizontal) {
    if (!pYCbCr) return static_cast<uint64_t>(pWidth) * pSamples;
    // Rounds up to whole units: a width of 5 with 2 luma samples per unit gives 3 units of 4
    // bytes, 12 in all.
    uint64_t lUnits = (static_cast<uint64_t>(pWidth) + pHorizontal - 1) / pHorizontal;
    return lUnits * (pHorizontal + 2u);
}

}  // namespace

// Copies alpha along with the colours when there are four samples; the two rows must not overlap,
// as memcpy requires.
void ExpandRGB(unsigned char const* pSource, unsigned char* pDest, unsigned short pSamplesPerPixel, unsigned long pWidth) {
    if (!pSource || !pDest) return;
    memcpy(pDest, pSource, static_cast<size_t>(pWidth) * pSamplesPerPixel);
}

void ExpandYCrCb(unsigned char const* pSource, unsigned char* pDest, unsigned long pWidth,
                 unsigned short pHorizontalSubsampling, float const* pReferenceBlackWhite, bool pConvert) {
    if (!pSource || !pDest) return;
    // A factor of 0 counts as 1, since otherwise the pixel loop would never advance.
    unsigned long const lH = pHorizontalSubsampling == 0 ? 1 : pHorizontalSubsampling;
    static float const kDefaultReference[6] = {0.0f, 255.0f, 128.0f, 255.0f, 128.0f, 255.0f};
    float const* lRef = pReferenceBlackWhite ? pReferenceBlackWhite : kDefaultReference;
    // Code to full-range value: luma over 0..255, chroma over -127..127.
    auto lScale = [lRef](int pPair, float pRange, float pCode) {
        // An empty black-to-white span falls back to the default span, which avoids a division by
        // zero.
        float lSpan = lRef[2 * pPair + 1] - lRef[2 * pPair];
        if (lSpan == 0.0f) lSpan = pPair == 0 ? 255.0f : 127.0f;
        return (pCode - lRef[2 * pPair]) * pRange / lSpan;
    };
    // Adding 0.5 before the cut to int rounds to the nearest value, so 254.05 becomes 254 and
    // 254.6 becomes 255.
    auto lClamp = [](float pValue) {
        return static_cast<unsigned char>(pValue <= 0.0f ? 0 : pValue >= 255.0f ? 255 : static_cast<int>(pValue + 0.5f));
    };
    unsigned long lPixel = 0;
    while (lPixel < pWidth) {
        // The chroma pair follows the luma samples of its unit and is shared by all of that unit's
        // pixels.
        unsigned char const lCb = pSource[lH];
        unsigned char const lCr = pSource[lH + 1];
        // The second condition stops inside a partial last unit: with a width of 5 and two samples
        // per unit, the third unit yields one pixel and its spare luma is skipped.
        for (unsigned long i = 0; i < lH && lPixel < pWidth; ++i, ++lPixel) {
            unsigned char const lY = pSource[i];
            if (!pConvert) {
                pDest[0] = lY;
                pDest[1] = lCb;
                pDest[2] = lCr;
            } else {
                // The TIFF default luma coefficients.
                float const lLumaRed = 0.299f, lLumaGreen = 0.587f, lLumaBlue = 0.114f;
                float lYv = lScale(0, 255.0f, lY);
                float lCbv = lScale(1, 127.0f, lCb);
                float lCrv = lScale(2, 127.0f, lCr);
                // With the default reference, Y 76, Cb 85, Cr 255 gives chroma -43 and 127, so red
                // is 127 * 1.402 + 76 = 254.05, blue about -0.2 and green about 0.1; the stored
                // pixel is 254, 0, 0.
                float lRed = lCrv * (2.0f - 2.0f * lLumaRed) + lYv;
                float lBlue = lCbv * (2.0f - 2.0f * lLumaBlue) + lYv;
                // Solves Y = 0.299 R + 0.587 G + 0.114 B for green, using red and blue before they
                // are clamped.
                float lGreen = (lYv - lLumaBlue * lBlue - lLumaRed * lRed) / lLumaGreen;
                pDest[0] = lClamp(lRed);
                pDest[1] = lClamp(lGreen);
                pDest[2] = lClamp(lBlue);
            }
            pDest += 3;
        }
        pSource += lH + 2;
    }
}

// Reads the tags, refuses unsupported layouts and sizes, and only then sets up pBuffer and decodes
// strip by strip. Refusals before Init leave pBuffer untouched; a failed strip leaves it with
// partly filled pixels, so the return value decides whether they may be used.
bool ReadFromTif(KString const& pFileName, ImageConverterBuffer& pBuffer, bool pDelete, KError* pError) {
    TifFile lFile(pFileName, "r");
    TIFF* lTif = lFile.Get();
    if (!lTif) return Fail(pError, KVynImageConverter::eOpenFailed, lFile);

    uint32_t lWidth = 0, lHeight = 0, lRowsPerStrip = 0;
    // TIFFGetField leaves a variable alone when its tag is absent, so these initial values are the
    // fallbacks. 0xFFFF matches neither accepted photometric value, and a zero width or height is
    // refused below.
    uint16_t lPhotometric = 0xFFFF, lSamples = 1, lBits = 1, lPlanar = PLANARCONFIG_CONTIG;
    uint16_t lCompression = COMPRESSION_NONE, lHorizontal = 1, lVertical = 1;
    TIFFGetField(lTif, TIFFTAG_IMAGEWIDTH, &lWidth);
    TIFFGetField(lTif, TIFFTAG_IMAGELENGTH, &lHeight);
    TIFFGetField(lTif, TIFFTAG_PHOTOMETRIC, &lPhotometric);
    TIFFGetFieldDefaulted(lTif, TIFFTAG_SAMPLESPERPIXEL, &lSamples);
    // Absent means one strip for the whole image.
    TIFFGetFieldDefaulted(lTif, TIFFTAG_ROWSPERSTRIP, &lRowsPerStrip);
    TIFFGetField(lTif, TIFFTAG_YCBCRSUBSAMPLING, &lHorizontal, &lVertical);
    TIFFGetFieldDefaulted(lTif, TIFFTAG_BITSPERSAMPLE, &lBits);
    TIFFGetFieldDefaulted(lTif, TIFFTAG_PLANARCONFIG, &lPlanar);
    TIFFGetFieldDefaulted(lTif, TIFFTAG_COMPRESSION, &lCompression);

    KVynImageConverter::EError const kUnsupported = KVynImageConverter::eUnsupportedImage;
    // The row arithmetic below handles one chroma pair for one or two pixels of a single row, so
    // vertical subsampling is refused.
    if (lHorizontal == 0 || lHorizontal > 2 || lVertical != 1) return Fail(pError, kUnsupported, lFile);
    bool const lYCbCr = lPhotometric == PHOTOMETRIC_YCBCR;
    if (!lYCbCr && lPhotometric != PHOTOMETRIC_RGB) return Fail(pError, kUnsupported, lFile);
    if (!lYCbCr) lHorizontal = 1;
    // Only 8-bit samples side by side in strips are laid out as the rows
    // below are read; RGB with or without alpha, YCbCr without.
    if (lBits != 8 || lPlanar != PLANARCONFIG_CONTIG || TIFFIsTiled(lTif)) return Fail(pError, kUnsupported, lFile);
    if (lYCbCr ? lSamples != 3 : (lSamples != 3 && lSamples != 4)) return Fail(pError, kUnsupported, lFile);
    // Init takes the dimensions as int, so larger ones must be refused before the casts.
    if (lWidth < 1 || lHeight < 1 || lWidth > 0x7FFFFFFFu || lHeight > 0x7FFFFFFFu || lRowsPerStrip == 0)
        return Fail(pError, kUnsupported, lFile);

    // Sizes in 64 bits, each factor below 2^32 and the first product checked
    // before the next.
    uint64_t const lRowBytes = static_cast<uint64_t>(lWidth) * lSamples;
    // Packed file rows and expanded buffer rows differ in size for subsampled YCbCr: 5 pixels take
    // 12 bytes in the file and 15 in the buffer. Both totals are therefore checked.
    uint64_t const lFileRowBytes = FileRowBytes(lWidth, lSamples, lYCbCr, lHorizontal);
    if (lRowBytes > ImageConverterBuffer::kMaxPixelBytes || lFileRowBytes > ImageConverterBuffer::kMaxPixelBytes)
        return Fail(pError, KVynImageConverter::eImageTooLarge, lFile);
    uint64_t const lPixelBytes = lRowBytes * lHeight;
    uint64_t const lFileBytes = lFileRowBytes * lHeight;
    if (lPixelBytes > ImageConverterBuffer::kMaxPixelBytes || lFileBytes > ImageConverterBuffer::kMaxPixelBytes)
        return Fail(pError, KVynImageConverter::eImageTooLarge, lFile);
    // An image the file cannot hold is refused before anything is allocated.
    uint64_t const lSize = TIFFGetSizeProc(lTif)(TIFFClientdata(lTif));
    uint64_t const lMaxExpansion = lCompression == COMPRESSION_NONE ? 1 : kMaxExpansion;
    // For 1000 x 1000 RGB, 3000000 bytes are needed: an uncompressed file must be at least that
    // long, a compressed one at least 3000000 / 16384 = 183 bytes.
    if (lFileBytes / lMaxExpansion > lSize) return Fail(pError, KVynImageConverter::eImageTooLarge, lFile);
    // libtiff must see the rows as they are read here.
    if (TIFFScanlineSize64(lTif) != lFileRowBytes) return Fail(pError, kUnsupported, lFile);

    // A missing tag gives a huge row count, so it is cut to the image height; this bounds the
    // strip buffer and keeps the loop's row counter from wrapping.
    uint32_t const lStripRows = std::min(lRowsPerStrip, lHeight);
    uint64_t const lStripBytes = lFileRowBytes * lStripRows;

    pBuffer.Init(static_cast<int>(lWidth), static_cast<int>(lHeight), true,
                 lYCbCr ? ImageConverterBuffer::eYCbCr : ImageConverterBuffer::eRGB, static_cast<char>(lSamples));
    uint8_t* lPixels = pBuffer.GetPixels();
    // The sizes have passed their checks by now, so missing pixels mean that the allocation
    // failed.
    if (!lPixels) return Fail(pError, KVynImageConverter::eOutOfMemory, lFile);
    uint8_t* lStrip = new (std::nothrow) uint8_t[static_cast<size_t>(lStripBytes)];
    if (!lStrip) return Fail(pError, KVynImageConverter::eOutOfMemory, lFile);

    bool lOk = true;
    for (uint32_t lRow = 0; lRow < lHeight && lOk; lRow += lStripRows) {
        // The last strip may be shorter: 10 rows in strips of 4 are read as 4, 4 and 2.
        uint32_t const lRows = std::min(lStripRows, lHeight - lRow);
        tmsize_t const lWant = static_cast<tmsize_t>(lFileRowBytes * lRows);
        uint32_t const lStripIndex = TIFFComputeStrip(lTif, lRow, 0);
        // A strip that decodes to fewer bytes than expected counts as a failure, not only a
        // reported error, so stale strip contents are never copied.
        if (TIFFReadEncodedStrip(lTif, lStripIndex, lStrip, lWant) != lWant) {
            lOk = false;
            break;
        }
        for (uint32_t i = 0; i < lRows; ++i) {
            uint8_t const* lSource = lStrip + static_cast<size_t>(lFileRowBytes * i);
            uint8_t* lDest = lPixels + static_cast<size_t>(lRowBytes * (lRow + i));
            // The samples stay Y, Cb, Cr, matching the colour model given to Init; only the
            // subsampling is undone.
            if (lYCbCr) ExpandYCrCb(lSource, lDest, lWidth, lHorizontal, nullptr, false);
            else ExpandRGB(lSource, lDest, lSamples, lWidth);
        }
    }
    // Freed before the result is examined, so that success and failure share this one release.
    delete[] lStrip;
    if (!lOk) return Fail(pError, KVynImageConverter::eReadFailed, lFile);

    // Closed before the removal, because some platforms refuse to delete an open file.
    lFile.Close();
    if (pDelete) KFile::Remove(pFileName);
    return true;
}

// Checks the buffer before opening, because mode "w" would empty an existing file even when there
// is nothing to write. Rows are then written top to bottom, one per strip.
bool WriteToTif(KString const& pFileName, bool pCompress, ImageConverterBuffer& pBuffer, KError* pError) {
    uint8_t const* lPixels = pBuffer.GetPixels();
    int const lBytes = pBuffer.GetBytesPerPixel();
    bool const lYCbCr = pBuffer.GetColorModel() == ImageConverterBuffer::eYCbCr;
    // Only what the reader takes back: RGB with or without alpha, YCbCr
    // without; and never rows the buffer does not hold.
    bool lWritable = lPixels && pBuffer.GetWidth() >= 1 && pBuffer.GetHeight() >= 1 &&
                     (lYCbCr ? lBytes == 3 : (pBuffer.GetColorModel() == ImageConverterBuffer::eRGB && (lBytes == 3 || lBytes == 4)));
    if (!lWritable) {
        // No file is open yet, so there is no libtiff message to add and the plain error is set.
        if (pError) pError->SetLastErrorID(KVynImageConverter::eUnsupportedImage);
        return false;
    }

    TifFile lFile(pFileName, "w");
    TIFF* lTif = lFile.Get();
    if (!lTif) return Fail(pError, KVynImageConverter::eOpenFailed, lFile);

    uint32_t const lWidth = static_cast<uint32_t>(pBuffer.GetWidth());
    uint32_t const lHeight = static_cast<uint32_t>(pBuffer.GetHeight());
    TIFFSetField(lTif, TIFFTAG_IMAGEWIDTH, lWidth);
    TIFFSetField(lTif, TIFFTAG_IMAGELENGTH, lHeight);
    TIFFSetField(lTif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(lBytes));
    TIFFSetField(lTif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(lTif, TIFFTAG_COMPRESSION, pCompress ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    TIFFSetField(lTif, TIFFTAG_PHOTOMETRIC, lYCbCr ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
    // Without it a YCbCr file reads as 2x2 subsampled.
    if (lYCbCr) TIFFSetField(lTif, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
    TIFFSetField(lTif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // With one row per strip, each scanline written below completes a strip of its own.
    TIFFSetField(lTif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(lTif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(lTif, TIFFTAG_XRESOLUTION, 72.0);
    TIFFSetField(lTif, TIFFTAG_YRESOLUTION, 72.0);
    TIFFSetField(lTif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(lTif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // RGB accounts for three samples, so the fourth has to be declared, here as alpha already
    // multiplied into the colours.
    if (lBytes == 4) {
        uint16_t const lExtra[1] = {EXTRASAMPLE_ASSOCALPHA};
        TIFFSetField(lTif, TIFFTAG_EXTRASAMPLES, 1, lExtra);
    }

    size_t const lRowBytes = static_cast<size_t>(lWidth) * static_cast<size_t>(lBytes);
    bool lOk = true;
    for (uint32_t lRow = 0; lRow < lHeight; ++lRow) {
        // The const is cast away only because TIFFWriteScanline takes a non-const pointer.
        void* lData = const_cast<uint8_t*>(lPixels) + lRowBytes * lRow;
        if (TIFFWriteScanline(lTif, lData, lRow, 0) < 0) {
#ifdef VYN_TIFF_OPEN_OPTIONS
            // Goes through the same error handler as libtiff's own messages, so this text is kept
            // only if nothing was reported earlier for the file.
            TIFFErrorExtR(lTif, "WriteFile", "failure in WriteScanline\n");
#else
            TIFFError("WriteFile", "failure in WriteScanline\n");
#endif
            lOk = false;
            break;
        }
    }
    // The directory and the last strip are written here; a full disk shows.
    if (lOk && !TIFFFlush(lTif)) lOk = false;
    if (!lOk) return Fail(pError, KVynImageConverter::eWriteFailed, lFile);
    return true;
}

// False covers other extensions and files that cannot be opened as well as uncompressed ones. The
// extension is tested first, so other files are not opened at all.
bool IsCompressedTif(KString const& pFileName) {
    KString lExtension = KVynImageConverter::GetExtension(pFileName).Upper();
    if (lExtension != "TIF" && lExtension != "TIFF") return false;
    TifFile lFile(pFileName, "r");
    if (!lFile.Get()) return false;
    // Remains in effect when the tag is absent, so such a file counts as uncompressed.
    uint16_t lCompression = COMPRESSION_NONE;
    TIFFGetField(lFile.Get(), TIFFTAG_COMPRESSION, &lCompression);
    return lCompression != COMPRESSION_NONE;
}

}  // namespace vynsdk_400
