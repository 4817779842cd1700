// Host images. TIFF goes through libtiff; every other format the host knows
// is written and read as the stand-in's own raw form: the line
// "VESKIMAGE <width> <height>\n" and then width x height RGBA pixels.
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "host.h"
#include "vesk/mimage.h"

using namespace vesk::detail;

namespace {

// Past this an image is refused (the stand-in's own limit).
constexpr uint64_t kMaxImageBytes = uint64_t(1) << 28;
// The trailing space is part of the mark. Both uses in ReadRaw take sizeof - 1, which leaves out
// the closing NUL, so 10 characters are compared and then skipped, and the width's digits come
// next.
char const kRawMagic[] = "VESKIMAGE ";

// Formats the host can write: TIFF, and the rest as the raw form.
char const* const kWritableFormats[] = {"als", "bmp", "cin", "gif", "iff", "jpg", "jpe", "jpeg", "jfif", "rgb",
                                        "rgba", "sgi", "pic", "tga", "rla", "yuv"};

// A null name becomes an empty string, which matches no format, so writeToFile ends in
// kInvalidParameter rather than a crash.
std::string Lower(const char* pText) {
    std::string lText(pText ? pText : "");
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and a plain char above 127 may be negative.
    for (char& c : lText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lText;
}

bool IsTiffFormat(const std::string& pFormat) { return pFormat == "tif" || pFormat == "tiff"; }

// The match is exact and case-sensitive, so the name must have gone through Lower first. The list
// governs writing alone; reading goes by the file's contents.
bool IsRawFormat(const std::string& pFormat) {
    for (const char* f : kWritableFormats)
        if (pFormat == f) return true;
    return false;
}

// Errors of libtiff go nowhere: the status carries the outcome.
void Quiet(const char*, const char*, va_list) {}

// libtiff's handlers are global to the process. Each setter returns the handler it replaces, and
// the destructor puts those back on whichever return the function takes. Declare it before
// TIFFOpen, so that the open itself is quiet too.
struct QuietTiff {
    QuietTiff() : mError(TIFFSetErrorHandler(Quiet)), mWarning(TIFFSetWarningHandler(Quiet)) {}
    ~QuietTiff() {
        TIFFSetErrorHandler(mError);
        TIFFSetWarningHandler(mWarning);
    }
    TIFFErrorHandler mError;
    TIFFErrorHandler mWarning;
};

// The outputs are changed only once the whole image has been decoded. After a false return
// readFromFile can therefore hand the same variables to ReadRaw.
bool ReadTiff(const char* pPath, uint32_t& pWidth, uint32_t& pHeight, std::vector<unsigned char>& pPixels) {
    QuietTiff lQuiet;
    TIFF* lTif = TIFFOpen(pPath, "r");
    if (!lTif) return false;
    uint32_t w = 0, h = 0;
    bool lOk = TIFFGetField(lTif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(lTif, TIFFTAG_IMAGELENGTH, &h) == 1 &&
               w > 0 && h > 0 && uint64_t(w) * h * 4 <= kMaxImageBytes;
    uint16_t lSamples = 0, lBits = 0, lPhotometric = 0, lPlanar = 0;
    // These three tags may be absent, and libtiff then supplies the standard's defaults. The
    // photometric tag is read without one: it stays 0 when missing, which is not PHOTOMETRIC_RGB,
    // so such a file goes to the RGBA reader below.
    TIFFGetFieldDefaulted(lTif, TIFFTAG_SAMPLESPERPIXEL, &lSamples);
    TIFFGetFieldDefaulted(lTif, TIFFTAG_BITSPERSAMPLE, &lBits);
    TIFFGetFieldDefaulted(lTif, TIFFTAG_PLANARCONFIG, &lPlanar);
    TIFFGetField(lTif, TIFFTAG_PHOTOMETRIC, &lPhotometric);
    // Plain 8-bit RGB or RGBA rows are taken as they are: libtiff's RGBA
    // reader would premultiply an unassociated alpha.
    bool const lPlain = lBits == 8 && (lSamples == 3 || lSamples == 4) && lPhotometric == PHOTOMETRIC_RGB &&
                        lPlanar == PLANARCONFIG_CONTIG;
    if (lOk && lPlain) {
        tmsize_t const lRowBytes = TIFFScanlineSize(lTif);
        // The copy loop indexes the row by samples, so its size must be exactly width x samples:
        // 300 bytes for 100 RGB pixels. On a mismatch both buffers stay empty, the loop is skipped
        // and the read fails, with no second try through the RGBA reader.
        lOk = lRowBytes == tmsize_t(w) * lSamples;
        std::vector<unsigned char> lRow(lOk ? size_t(lRowBytes) : 0);
        std::vector<unsigned char> lPixels(lOk ? size_t(w) * h * 4 : 0);
        for (uint32_t y = 0; y < h && lOk; ++y) {
            lOk = TIFFReadScanline(lTif, lRow.data(), y, 0) == 1;
            for (uint32_t x = 0; x < w && lOk; ++x) {
                // With a width of 100 and three samples, the pixel at x = 5, y = 2 goes to byte (2
                // * 100 + 5) * 4 = 820 and comes from byte 15 of its row.
                unsigned char* lOut = &lPixels[(size_t(y) * w + x) * 4];
                const unsigned char* lIn = &lRow[size_t(x) * lSamples];
                lOut[0] = lIn[0];
                lOut[1] = lIn[1];
                lOut[2] = lIn[2];
                // An image without alpha becomes fully opaque.
                lOut[3] = lSamples == 4 ? lIn[3] : 255;
            }
        }
        if (lOk) {
            pPixels.swap(lPixels);
            pWidth = w;
            pHeight = h;
        }
    } else if (lOk) {
        std::vector<uint32_t> lRaster(size_t(w) * h);
        // The top-left orientation puts the top row first, as the rest of the class expects;
        // libtiff's plain RGBA call starts at the bottom. The last argument, 0, lets libtiff carry
        // on after a decoding error.
        lOk = TIFFReadRGBAImageOriented(lTif, w, h, lRaster.data(), ORIENTATION_TOPLEFT, 0) == 1;
        if (lOk) {
            pPixels.resize(lRaster.size() * 4);
            for (size_t i = 0; i < lRaster.size(); ++i) {
                // The raster packs a pixel into one integer. The macros take the channels out by
                // value, so the byte order of the machine does not matter: 0xFF332211 gives R
                // 0x11, G 0x22, B 0x33 and A 0xFF.
                pPixels[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(lRaster[i]));
                pPixels[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(lRaster[i]));
                pPixels[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(lRaster[i]));
                pPixels[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(lRaster[i]));
            }
            pWidth = w;
            pHeight = h;
        }
    }
    TIFFClose(lTif);
    return lOk;
}

// pPixels must hold width x height x 4 bytes, rows from the top. The tags chosen here meet the
// plain case of ReadTiff, so pixels written and read back keep their values, alpha included.
bool WriteTiff(const char* pPath, uint32_t pWidth, uint32_t pHeight, const std::vector<unsigned char>& pPixels) {
    QuietTiff lQuiet;
    TIFF* lTif = TIFFOpen(pPath, "w");
    if (!lTif) return false;
    // RGB accounts for three of the four samples, so one extra has to be declared. Unassociated
    // means that the colours are not multiplied by alpha.
    uint16_t const lExtra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(lTif, TIFFTAG_IMAGEWIDTH, pWidth);
    TIFFSetField(lTif, TIFFTAG_IMAGELENGTH, pHeight);
    TIFFSetField(lTif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(lTif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(lTif, TIFFTAG_EXTRASAMPLES, 1, lExtra);
    TIFFSetField(lTif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(lTif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(lTif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(lTif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(lTif, TIFFTAG_ROWSPERSTRIP, 1);
    bool lOk = true;
    for (uint32_t y = 0; y < pHeight && lOk; ++y)
        lOk = TIFFWriteScanline(lTif, const_cast<unsigned char*>(&pPixels[size_t(y) * pWidth * 4]), y, 0) == 1;
    TIFFClose(lTif);
    return lOk;
}

bool ReadRaw(const char* pPath, uint32_t& pWidth, uint32_t& pHeight, std::vector<unsigned char>& pPixels) {
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer; the check for a regular
    // file can only come after it. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    int const lFd = open(pPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (lFd < 0) return false;
    struct stat lInfo;
    // The check is made on the open descriptor, so it concerns the very file that is read. Once
    // fdopen succeeds the stream owns the descriptor and fclose closes it; until then it must be
    // closed by hand.
    FILE* lFile = fstat(lFd, &lInfo) == 0 && S_ISREG(lInfo.st_mode) ? fdopen(lFd, "rb") : nullptr;
    if (!lFile) {
        close(lFd);
        return false;
    }
    char lHeader[64] = {0};
    // At most 63 characters are taken. A longer first line is cut before its newline and fails the
    // lEnd test below. After a good header the stream stands on the first pixel byte.
    bool lOk = fgets(lHeader, sizeof(lHeader), lFile) && std::strncmp(lHeader, kRawMagic, sizeof(kRawMagic) - 1) == 0;
    unsigned long w = 0, h = 0;
    char lEnd = 0;
    // %c skips no blanks, so it must meet the newline right after the height. "2 3\n" passes,
    // while "2 3 4\n" leaves a space in lEnd and is refused. The 32-bit bounds make the casts
    // below exact.
    lOk = lOk && std::sscanf(lHeader + sizeof(kRawMagic) - 1, "%lu %lu%c", &w, &h, &lEnd) == 3 && lEnd == '\n' &&
          w > 0 && h > 0 && w <= 0xFFFFFFFFul && h <= 0xFFFFFFFFul && uint64_t(w) * h * 4 <= kMaxImageBytes;
    // The pixels must all be there before anything is allocated for them.
    long const lStart = ftell(lFile);
    // A 2 x 3 image has a 14-byte header and 24 bytes of pixels, so its file needs at least 38
    // bytes. Bytes past the pixels are ignored.
    lOk = lOk && lStart > 0 && uint64_t(lInfo.st_size) - uint64_t(lStart) >= uint64_t(w) * h * 4;
    if (lOk) {
        pPixels.resize(size_t(w) * h * 4);
        // A short read still leaves the outputs changed, so a caller must go by the result alone.
        lOk = fread(pPixels.data(), 1, pPixels.size(), lFile) == pPixels.size();
        pWidth = static_cast<uint32_t>(w);
        pHeight = static_cast<uint32_t>(h);
    }
    fclose(lFile);
    return lOk;
}

bool WriteRaw(const char* pPath, uint32_t pWidth, uint32_t pHeight, const std::vector<unsigned char>& pPixels) {
    FILE* lFile = std::fopen(pPath, "wb");
    if (!lFile) return false;
    bool lOk = std::fprintf(lFile, "%s%u %u\n", kRawMagic, pWidth, pHeight) > 0 &&
               std::fwrite(pPixels.data(), 1, pPixels.size(), lFile) == pPixels.size();
    // fclose stands first in the expression so that it runs even after a failed write. Its result
    // counts because buffered bytes may reach the file only then.
    lOk = (std::fclose(lFile) == 0) && lOk;
    return lOk;
}

}  // namespace

// The path's extension plays no part: TIFF is tried first, then the raw form. Decoding goes into
// locals that are swapped in at the end, so a failed read keeps the image held before.
MStatus MImage::readFromFile(const MString& pPath) {
    VESK_CALL("MImage::readFromFile", nullptr);
    if (lCall.Failed()) return lCall.Status();
    uint32_t w = 0, h = 0;
    std::vector<unsigned char> lPixels;
    if (!ReadTiff(pPath.asChar(), w, h, lPixels) && !ReadRaw(pPath.asChar(), w, h, lPixels))
        return lCall.Done(MStatus::kFailure, std::string("cannot read image ") + pPath.asChar());
    mWidth = w;
    mHeight = h;
    mPixels.swap(lPixels);
    return lCall.Done(MStatus::kSuccess);
}

MStatus MImage::getSize(unsigned& pWidth, unsigned& pHeight) const {
    VESK_CALL("MImage::getSize", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (mPixels.empty()) return lCall.Done(MStatus::kFailure, "no image");
    pWidth = mWidth;
    pHeight = mHeight;
    return lCall.Done(MStatus::kSuccess);
}

// Bytes per pixel: both readers deliver RGBA whatever the file held.
unsigned MImage::depth() const { return mPixels.empty() ? 0u : 4u; }

// The pointer leads into mPixels and is good only until the next successful readFromFile or
// release.
unsigned char* MImage::pixels() { return mPixels.empty() ? nullptr : mPixels.data(); }

// The format name alone picks the writer, not the path: "JPG" is lowered to "jpg" and written in
// the raw form, whatever the file is called.
MStatus MImage::writeToFile(const MString& pPath, const MString& pFormat) const {
    VESK_CALL("MImage::writeToFile", nullptr);
    if (lCall.Failed()) return lCall.Status();
    if (mPixels.empty()) return lCall.Done(MStatus::kFailure, "no image");
    std::string const lFormat = Lower(pFormat.asChar());
    bool lOk = false;
    if (IsTiffFormat(lFormat))
        lOk = WriteTiff(pPath.asChar(), mWidth, mHeight, mPixels);
    else if (IsRawFormat(lFormat))
        lOk = WriteRaw(pPath.asChar(), mWidth, mHeight, mPixels);
    else
        return lCall.Done(MStatus::kInvalidParameter, "unknown image format " + lFormat);
    if (!lOk) return lCall.Done(MStatus::kFailure, std::string("cannot write image ") + pPath.asChar());
    return lCall.Done(MStatus::kSuccess);
}

// An empty mPixels is what the other methods take as "no image". clear alone would keep the
// memory, hence the request to shrink.
void MImage::release() {
    mPixels.clear();
    mPixels.shrink_to_fit();
    mWidth = mHeight = 0;
}
