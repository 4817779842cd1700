/*
 * Exercises reading and writing TIFF images through a pixel buffer, along with the registry that
 * picks a conversion function by file extension. Buffers are filled with a seeded pattern,
 * written, inspected with libtiff directly and read back, while other files are assembled tag by
 * tag to reach layouts the writer does not produce. The fixture owns the manager, the converter
 * and a temporary directory, and its reads report into the converter's error holder. That holder
 * keeps its last error between calls, so a test clears it wherever an old error could be taken for
 * a new one. Libtiff's messages must reach the holder and not stderr, which is why stderr is
 * captured around so many calls.
 */
#include "attributes/kvynimageconverter.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

#include "scene/kvynsdkmanager.h"
#include "tests/attributes/tiffbytes.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using tifftest::Bytes;
using tifftest::Tags;

namespace {

// Opens for reading, so a file that cannot be opened counts as absent. After fclose the pointer is
// compared with null and not used in any other way.
bool Exists(std::string const& pPath) {
    FILE* lFile = fopen(pPath.c_str(), "rb");
    if (lFile) fclose(lFile);
    return lFile != nullptr;
}

// Copies the pixels into a value that compares by content. A buffer without pixels gives an empty
// vector, so no range is built from a null pointer.
Bytes Pixels(ImageConverterBuffer const& pBuffer) {
    uint8_t const* lPixels = pBuffer.GetPixels();
    return lPixels ? Bytes(lPixels, lPixels + pBuffer.GetPixelByteCount()) : Bytes();
}

// Allocates the buffer and fills it with a pattern that depends on the seed. It returns void
// because ASSERT needs that. A failed ASSERT leaves this helper only, and the calling test goes
// on.
void Fill(ImageConverterBuffer& pBuffer, int pWidth, int pHeight, int pModel, int pBytes, uint8_t pSeed) {
    pBuffer.Init(pWidth, pHeight, true, pModel, static_cast<char>(pBytes));
    ASSERT_NE(pBuffer.GetPixels(), nullptr);
    Bytes lPattern = tifftest::Pattern(pBuffer.GetPixelByteCount(), pSeed);
    memcpy(pBuffer.GetPixels(), lPattern.data(), lPattern.size());
}

class ImageConverterTest : public ::testing::Test {
protected:
    // The converter comes from the manager and is held by reference, so the fixture does not
    // delete it. mManager must stay declared ahead of mConverter, because members are initialised
    // in declaration order and this initialiser uses it.
    ImageConverterTest() : mConverter(*mManager.CreateKVynImageConverter()) {}

    // The write is checked with EXPECT, so the path is returned even when writing failed, and the
    // test then fails at its own read as well.
    std::string Write(std::string const& pName, Bytes const& pBytes) {
        std::string lPath = mDir.File(pName);
        EXPECT_TRUE(vyntest::WriteBytes(lPath, pBytes));
        return lPath;
    }

    // Reads with the converter's error holder; libtiff must say nothing on stderr.
    bool Read(std::string const& pPath, ImageConverterBuffer& pBuffer, bool pDelete = false) {
        ::testing::internal::CaptureStderr();
        // Gtest allows one stderr capture at a time, so a test must not call this while its own
        // capture is open. The error holder is not cleared here.
        bool lOk = ReadFromTif(KString(pPath.c_str()), pBuffer, pDelete, &mConverter.GetError());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << pPath;
        return lOk;
    }

    KVynSdkManager mManager;
    KVynImageConverter& mConverter;
    vyntest::TempDir mDir;
};

// --- Buffer -----------------------------------------------------------------

TEST(ImageConverterBufferTest, InitTable) {
    // Validity and the presence of pixels are separate results: a buffer set up without allocation
    // is valid yet holds no pixels.
    struct Case {
        int mWidth, mHeight;
        bool mAllocate;
        int mModel, mBytes;
        bool mValid, mPixels;
    };
    // Without allocation nothing is checked, so even height -3 and model 7 are valid. With it, the
    // sides and bytes must be positive and the model 0 or 1. 65536 x 16385 x 4 is 4,295,229,440,
    // which would wrap to 262,144 in 32 bits and look harmless. The row with 127 bytes a pixel
    // would overflow 64 bits too, so the size cannot simply be multiplied out and then compared.
    Case const kCases[] = {
        {0, 0, false, 0, 4, true, false},    {0, 0, true, 0, 4, false, false},  {5, 3, true, 0, 3, true, true},
        {5, 3, true, 1, 3, true, true},      {5, 3, true, 2, 3, false, false},  {5, 3, true, 0, 0, false, false},
        {-5, 3, true, 0, 3, false, false},   {5, -3, false, 7, -1, true, false},
        // Past the pixel cap: refused before any allocation, also where
        // width x height x bytes would wrap 32 bits.
        {100000, 100000, true, 0, 4, false, false}, {65536, 16385, true, 0, 4, false, false},
        {0x7FFFFFFF, 0x7FFFFFFF, true, 0, 127, false, false},
    };
    for (Case const& c : kCases) {
        ImageConverterBuffer lBuffer;
        lBuffer.Init(c.mWidth, c.mHeight, c.mAllocate, c.mModel, static_cast<char>(c.mBytes));
        SCOPED_TRACE(testing::Message() << c.mWidth << "x" << c.mHeight << " alloc " << c.mAllocate << " model "
                                        << c.mModel << " bytes " << c.mBytes);
        EXPECT_EQ(lBuffer.IsValid(), c.mValid);
        EXPECT_EQ(lBuffer.GetPixels() != nullptr, c.mPixels);
        // This flag repeats what Init was asked for, not what happened: it is true in the refused
        // rows, where there are no pixels.
        EXPECT_EQ(lBuffer.IsAllocated(), c.mAllocate);
        EXPECT_EQ(lBuffer.GetWidth(), c.mWidth);
        EXPECT_EQ(lBuffer.GetBytesPerPixel(), c.mBytes);
        if (c.mPixels) {
            // Widening the width first makes the whole product 64-bit.
            EXPECT_EQ(lBuffer.GetPixelByteCount(), uint64_t(c.mWidth) * c.mHeight * c.mBytes);
        }
    }
}

// A new buffer is not valid until Init has run, although it already reports 3 bytes per pixel and
// the original format.
TEST(ImageConverterBufferTest, DefaultsAndReInit) {
    ImageConverterBuffer lBuffer;
    EXPECT_EQ(lBuffer.GetBytesPerPixel(), 3);
    EXPECT_TRUE(lBuffer.GetOriginalFormat());
    EXPECT_FALSE(lBuffer.IsValid());
    EXPECT_FALSE(lBuffer.IsAllocated());
    EXPECT_EQ(lBuffer.GetPixels(), nullptr);
    lBuffer.Init(4, 4, true, 0, 3);
    ASSERT_NE(lBuffer.GetPixels(), nullptr);
    // A second Init drops the pixels it held.
    lBuffer.Init(4, 4, false, 0, 3);
    EXPECT_EQ(lBuffer.GetPixels(), nullptr);
    EXPECT_TRUE(lBuffer.IsValid());
    lBuffer.SetOriginalFormat(false);
    lBuffer.SetOriginalFileName(KString("/a/b.png"));
    EXPECT_FALSE(lBuffer.GetOriginalFormat());
    EXPECT_STREQ(lBuffer.GetOriginalFileName().ToChars(), "/a/b.png");
}

// --- Registry ---------------------------------------------------------------

int gLastCode = -1;
// Leaves two traces, the code it was given and a changed name, so a test can tell that this
// function ran and that the name change reached the caller. Returning 0 means success.
int ConvertFirst(int pCode, KString& pName, ImageConverterBuffer&) {
    gLastCode = pCode;
    pName = "renamed.tif";
    return 0;
}
int ConvertSecond(int, KString&, ImageConverterBuffer&) { return 0; }
// Any test that needs a refusal uses this: the non-zero result makes Convert return false.
int ConvertRefusing(int, KString&, ImageConverterBuffer&) { return 3; }

TEST_F(ImageConverterTest, RegistryTable) {
    ImageConverterBuffer lBuffer;
    mConverter.RegisterConverterFunction(KString("TIF"), ConvertFirst);
    mConverter.RegisterConverterFunction(KString("tif"), ConvertSecond);
    mConverter.RegisterConverterFunction(KString("png"), nullptr);
    mConverter.RegisterConverterFunction(KString("bmp"), ConvertRefusing);
    // Four registrations leave two entries: "tif" repeats "TIF" when case is ignored, and the null
    // function is dropped.
    EXPECT_EQ(mConverter.GetConverterFunctionCount(), 2);

    struct Case {
        char const* mName;
        bool mResult;
        char const* mNameAfter;
    };
    // The extension is what follows the last dot of the file name proper. "image.tif.gif" is
    // looked up as gif, which has no function, and the dot in "/dir.tif/image" belongs to a
    // directory, so that name has no extension.
    Case const kCases[] = {
        {"image.Tif", true, "renamed.tif"},      // the first registration of TIF, any case
        {"/dir.x/image.TIF", true, "renamed.tif"},
        {"image", false, "image"},               // no dot: the empty extension has no function
        {"image.png", false, "image.png"},       // the null function was ignored
        {"image.bmp", false, "image.bmp"},       // the function refused
        {"image.tif.gif", false, "image.tif.gif"},
        {"/dir.tif/image", false, "/dir.tif/image"},
    };
    for (Case const& c : kCases) {
        KString lName(c.mName);
        // Reset for each row, so that -1 afterwards proves ConvertFirst did not run. A successful
        // row must instead show the 7 passed to Convert.
        gLastCode = -1;
        EXPECT_EQ(mConverter.Convert(7, lName, lBuffer), c.mResult) << c.mName;
        EXPECT_STREQ(lName.ToChars(), c.mNameAfter) << c.mName;
        EXPECT_EQ(gLastCode, c.mResult ? 7 : -1) << c.mName;
    }
}

// One function serves three extensions here, and a single unregister call must take away just one
// of them. A function that was not registered, or null, changes nothing.
TEST_F(ImageConverterTest, UnregisterRemovesOneEntry) {
    mConverter.RegisterConverterFunction(KString("jpg"), ConvertSecond);
    mConverter.RegisterConverterFunction(KString("jpeg"), ConvertSecond);
    mConverter.RegisterConverterFunction(KString("gif"), ConvertSecond);
    mConverter.RegisterConverterFunction(KString("tga"), ConvertFirst);
    mConverter.UnregisterConverterFunction(ConvertRefusing);  // not registered
    mConverter.UnregisterConverterFunction(nullptr);
    EXPECT_EQ(mConverter.GetConverterFunctionCount(), 4);
    mConverter.UnregisterConverterFunction(ConvertSecond);
    EXPECT_EQ(mConverter.GetConverterFunctionCount(), 3);
    // The first in sorted order went: "gif".
    ImageConverterBuffer lBuffer;
    // Convert may rewrite the name, so it needs named strings and not temporaries. ConvertSecond
    // leaves them alone, which lets lGif be used again below.
    KString lGif("a.gif"), lJpg("a.jpg"), lJpeg("a.jpeg");
    EXPECT_FALSE(mConverter.Convert(0, lGif, lBuffer));
    EXPECT_TRUE(mConverter.Convert(0, lJpg, lBuffer));
    EXPECT_TRUE(mConverter.Convert(0, lJpeg, lBuffer));
    // A freed extension takes a new function.
    mConverter.RegisterConverterFunction(KString("GIF"), ConvertRefusing);
    // The false result comes from the new function's refusal. The count of 4 is what shows that
    // the extension was taken again.
    EXPECT_FALSE(mConverter.Convert(0, lGif, lBuffer));
    EXPECT_EQ(mConverter.GetConverterFunctionCount(), 4);
}

// --- Row expansion ----------------------------------------------------------

TEST(ImageConverterExpandTest, YCbCrUnitsAndOddWidth) {
    // Two luma samples per unit; 5 pixels take three units, the last one half used.
    uint8_t const kRow[] = {10, 11, 100, 200, 20, 21, 101, 201, 30, 31, 102, 202};
    // Five pixels of three bytes need 15 bytes. The three extra ones are a guard: filled with
    // 0xEE, they reveal a write past the row.
    uint8_t lOut[5 * 3 + 3];
    memset(lOut, 0xEE, sizeof lOut);
    // The first unit, 10 11 100 200, gives the pixels (10,100,200) and (11,100,200), which share
    // their chroma. The third unit gives only its first pixel, so 31 must not appear.
    ExpandYCrCb(kRow, lOut, 5, 2, nullptr, false);
    uint8_t const kExpected[] = {10, 100, 200, 11, 100, 200, 20, 101, 201, 21, 101, 201, 30, 102, 202};
    EXPECT_EQ(Bytes(lOut, lOut + 15), Bytes(kExpected, kExpected + 15));
    EXPECT_EQ(lOut[15], 0xEE);  // nothing past the width

    uint8_t const kFull[] = {1, 2, 3, 4, 5, 6};
    // With one luma sample per unit the row is already laid out as pixels, so without conversion
    // the bytes pass through unchanged.
    ExpandYCrCb(kFull, lOut, 2, 1, nullptr, false);
    EXPECT_EQ(Bytes(lOut, lOut + 6), Bytes(kFull, kFull + 6));

    uint8_t const kRgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    memset(lOut, 0xEE, sizeof lOut);
    // Two pixels of four bytes each: the alpha bytes are kept, and the ninth byte stays untouched.
    ExpandRGB(kRgba, lOut, 4, 2);
    EXPECT_EQ(Bytes(lOut, lOut + 8), Bytes(kRgba, kRgba + 8));
    EXPECT_EQ(lOut[8], 0xEE);
}

TEST(ImageConverterExpandTest, YCbCrToRgb) {
    // Neutral chroma is grey; strong Cr with low Cb is red.
    uint8_t const kRow[] = {100, 128, 128, 76, 85, 255};
    uint8_t lOut[6];
    // With chroma at its midpoint of 128 both colour differences are zero, so red, green and blue
    // all equal the luma of 100.
    ExpandYCrCb(kRow, lOut, 1, 1, nullptr, true);
    EXPECT_EQ(Bytes(lOut, lOut + 3), (Bytes{100, 100, 100}));
    ExpandYCrCb(kRow + 3, lOut, 1, 1, nullptr, true);
    // With the usual coefficients, red is 76 + 1.402 x 127, about 254, while green and blue come
    // out near 0. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(lOut[0], 255, 2);
    EXPECT_NEAR(lOut[1], 0, 2);
    EXPECT_NEAR(lOut[2], 0, 2);
    // Studio-range references: code 16 is black, 235 white.
    float const kStudio[6] = {16, 235, 128, 240, 128, 240};
    // Luma is stretched from 16..235 to 0..255: (16 - 16) x 255 / 219 is 0 and (235 - 16) x 255 /
    // 219 is 255. Without the reference levels these two pixels would come out as dark and light
    // grey.
    uint8_t const kStudioRow[] = {16, 128, 128, 235, 128, 128};
    ExpandYCrCb(kStudioRow, lOut, 2, 1, kStudio, true);
    EXPECT_EQ(Bytes(lOut, lOut + 6), (Bytes{0, 0, 0, 255, 255, 255}));
}

// --- Writing and reading back -----------------------------------------------

TEST_F(ImageConverterTest, RoundTripTable) {
    struct Case {
        int mModel, mBytes;
        bool mCompress;
    };
    Case const kCases[] = {{0, 3, false}, {0, 3, true}, {0, 4, false}, {0, 4, true}, {1, 3, false}, {1, 3, true}};
    int lIndex = 0;
    for (Case const& c : kCases) {
        SCOPED_TRACE(testing::Message() << "model " << c.mModel << " bytes " << c.mBytes << " compress " << c.mCompress);
        // The index moves on here, so the fill below uses seeds 13, 26 and so on, and each case
        // has its own file and pattern.
        std::string lPath = mDir.File("round" + std::to_string(lIndex++) + ".tif");
        ImageConverterBuffer lSource;
        Fill(lSource, 5, 3, c.mModel, c.mBytes, static_cast<uint8_t>(lIndex * 13));
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(WriteToTif(KString(lPath.c_str()), c.mCompress, lSource, &mConverter.GetError()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(IsCompressedTif(KString(lPath.c_str())), c.mCompress);

        // The tags as written.
        TIFF* lTif = TIFFOpen(lPath.c_str(), "r");
        // The tags are read with libtiff itself, so a mistake shared by this library's writer and
        // reader cannot hide. The ASSERT keeps a null handle out of the calls below.
        ASSERT_NE(lTif, nullptr);
        uint16_t lPhotometric = 0, lSamples = 0, lBits = 0, lPlanar = 0, lCount = 0;
        uint16_t* lExtra = nullptr;
        uint32_t lRowsPerStrip = 0;
        EXPECT_TRUE(TIFFGetField(lTif, TIFFTAG_PHOTOMETRIC, &lPhotometric));
        EXPECT_EQ(lPhotometric, c.mModel == 1 ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB);
        TIFFGetField(lTif, TIFFTAG_SAMPLESPERPIXEL, &lSamples);
        TIFFGetField(lTif, TIFFTAG_BITSPERSAMPLE, &lBits);
        TIFFGetField(lTif, TIFFTAG_PLANARCONFIG, &lPlanar);
        TIFFGetField(lTif, TIFFTAG_ROWSPERSTRIP, &lRowsPerStrip);
        EXPECT_EQ(lSamples, c.mBytes);
        EXPECT_EQ(lBits, 8);
        EXPECT_EQ(lPlanar, PLANARCONFIG_CONTIG);
        EXPECT_EQ(lRowsPerStrip, 1u);
        // The fourth sample has to be declared as an extra one, and three-byte images must not
        // carry the tag. The array belongs to libtiff and is good only until the file is closed.
        bool lHasExtra = TIFFGetField(lTif, TIFFTAG_EXTRASAMPLES, &lCount, &lExtra) && lCount > 0;
        EXPECT_EQ(lHasExtra, c.mBytes == 4);
        if (lHasExtra) {
            EXPECT_EQ(lExtra[0], EXTRASAMPLE_ASSOCALPHA);
        }
        if (c.mModel == 1) {
            // Libtiff returns this tag through two uint16_t pointers. 1 by 1 means that each pixel
            // has its own chroma, so nothing is lost in writing.
            uint16_t lH = 0, lV = 0;
            EXPECT_TRUE(TIFFGetField(lTif, TIFFTAG_YCBCRSUBSAMPLING, &lH, &lV));
            EXPECT_EQ(lH, 1);
            EXPECT_EQ(lV, 1);
        }
        TIFFClose(lTif);

        ImageConverterBuffer lBack;
        ASSERT_TRUE(Read(lPath, lBack));
        EXPECT_EQ(lBack.GetWidth(), 5);
        EXPECT_EQ(lBack.GetHeight(), 3);
        EXPECT_EQ(lBack.GetColorModel(), static_cast<uint32_t>(c.mModel));
        EXPECT_EQ(lBack.GetBytesPerPixel(), c.mBytes);
        EXPECT_TRUE(lBack.IsValid());
        // The pixels must come back byte for byte. That holds for the YCbCr cases too, because the
        // data is neither converted to RGB nor compressed with loss.
        EXPECT_EQ(Pixels(lBack), Pixels(lSource));
        EXPECT_TRUE(Exists(lPath));
    }
}

// The delete flag takes effect after a successful read. A file that was refused is kept even
// though deletion was asked for.
TEST_F(ImageConverterTest, DeleteAfterSuccessfulReadOnly) {
    std::string lGood = mDir.File("good.tif");
    ImageConverterBuffer lSource;
    Fill(lSource, 2, 2, 0, 3, 1);
    ASSERT_TRUE(WriteToTif(KString(lGood.c_str()), true, lSource));
    ImageConverterBuffer lBack;
    EXPECT_TRUE(Read(lGood, lBack, true));
    EXPECT_FALSE(Exists(lGood));

    Tags lTags = tifftest::ImageTags(2, 2, 3, PHOTOMETRIC_RGB, 1);
    // Sixteen bits per sample make 2 x 3 x 2 = 12 bytes a row and 24 in all, which matches the
    // data supplied. The file is consistent, and the refusal is about the sample depth.
    lTags[258] = {16, 16, 16};
    std::string lBad = Write("bad.tif", tifftest::BuildTiff(lTags, tifftest::Strips(Bytes(24), 12, 1)));
    EXPECT_FALSE(Read(lBad, lBack, true));
    EXPECT_TRUE(Exists(lBad));
}

TEST_F(ImageConverterTest, WriteRefusals) {
    ::testing::internal::CaptureStderr();
    ImageConverterBuffer lEmpty;
    std::string lPath = mDir.File("none.tif");
    // No pixels: nothing is written, not even an empty file.
    EXPECT_FALSE(WriteToTif(KString(lPath.c_str()), false, lEmpty, &mConverter.GetError()));
    // Even with allocation requested, a 0 by 0 buffer gets no pixels, so this is the same refusal
    // reached by another way.
    lEmpty.Init(0, 0, true, 0, 4);
    EXPECT_FALSE(WriteToTif(KString(lPath.c_str()), false, lEmpty, &mConverter.GetError()));
    EXPECT_EQ(mConverter.GetError().GetLastErrorID(), KVynImageConverter::eUnsupportedImage);
    EXPECT_FALSE(Exists(lPath));
    // YCbCr with a fourth sample, or RGB with two: the reader would not take them back.
    ImageConverterBuffer lOdd;
    // The buffer accepts four bytes with model 1, so it is the writer that has to turn this
    // combination down. No error holder is passed here, which is allowed.
    Fill(lOdd, 2, 2, 1, 4, 3);
    EXPECT_FALSE(WriteToTif(KString(lPath.c_str()), false, lOdd));
    Fill(lOdd, 2, 2, 0, 2, 3);
    EXPECT_FALSE(WriteToTif(KString(lPath.c_str()), false, lOdd));
    EXPECT_FALSE(Exists(lPath));
    // A directory that does not exist: the open fails, with libtiff's text in the holder.
    Fill(lOdd, 2, 2, 0, 3, 3);
    // The parent directories are missing, so libtiff cannot create the file. Its own message must
    // be found in the holder, after the code for a failed open.
    EXPECT_FALSE(WriteToTif(KString(mDir.File("missing/dir/x.tif").c_str()), false, lOdd, &mConverter.GetError()));
    EXPECT_EQ(mConverter.GetError().GetLastErrorID(), KVynImageConverter::eOpenFailed);
    EXPECT_NE(std::string(mConverter.GetError().GetLastErrorString()).find("Cannot open image file"), std::string::npos);
    // A file that may not grow past 400 bytes: the failed rows are
    // reported, not success, and the file written so far stays.
    ImageConverterBuffer lLarge;
    // 40 x 40 x 3 is 4800 bytes of pixels, far past the limit of 400, so the file opens but its
    // rows cannot all be written.
    Fill(lLarge, 40, 40, 0, 3, 8);
    std::string lLimited = mDir.File("limited.tif");
    rlimit lOld;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &lOld), 0);
    // Passing the size limit raises SIGXFSZ, which ends the process by default. Once ignored, the
    // write fails with an error instead, and that is the path under test.
    void (*lOldSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit lSmall = lOld;
    // Only the soft limit is lowered. An unprivileged process can raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    lSmall.rlim_cur = 400;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lSmall), 0);
    bool lWritten = WriteToTif(KString(lLimited.c_str()), false, lLarge, &mConverter.GetError());
    // Restored straight after the write and before any check, because the limit covers every file
    // this process writes, including the one gtest uses for captured stderr.
    setrlimit(RLIMIT_FSIZE, &lOld);
    signal(SIGXFSZ, lOldSignal);
    EXPECT_FALSE(lWritten);
    EXPECT_EQ(mConverter.GetError().GetLastErrorID(), KVynImageConverter::eWriteFailed);
    EXPECT_TRUE(Exists(lLimited));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(ImageConverterTest, IsCompressedTifByNameAndTag) {
    ImageConverterBuffer lSource;
    Fill(lSource, 3, 2, 0, 3, 5);
    // Both spellings of the extension must be recognised, in either case. The .png file holds a
    // compressed TIFF, so a true result for it would mean that the contents were examined despite
    // the name.
    std::string lPlain = mDir.File("a.tiff"), lPacked = mDir.File("b.TIF"), lPng = mDir.File("a.png");
    ASSERT_TRUE(WriteToTif(KString(lPlain.c_str()), false, lSource));
    ASSERT_TRUE(WriteToTif(KString(lPacked.c_str()), true, lSource));
    ASSERT_TRUE(WriteToTif(KString(lPng.c_str()), true, lSource));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(IsCompressedTif(KString(lPlain.c_str())));
    EXPECT_TRUE(IsCompressedTif(KString(lPacked.c_str())));
    // Named otherwise: false without looking inside.
    EXPECT_FALSE(IsCompressedTif(KString(lPng.c_str())));
    EXPECT_FALSE(IsCompressedTif(KString(mDir.File("absent.tif").c_str())));
    // A file that is not a TIFF gives false, as a missing one does, and neither may print
    // anything.
    EXPECT_FALSE(IsCompressedTif(KString(Write("junk.tif", Bytes(64, 0x55)).c_str())));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// --- Reading hand-made files ------------------------------------------------

TEST_F(ImageConverterTest, ReadsStripLayouts) {
    // 5 x 3 RGB with RowsPerStrip 2 (a short last strip), absent (one
    // strip), larger than the image, and 0 (which libtiff refuses at open).
    Bytes const lData = tifftest::Pattern(5 * 3 * 3, 9);
    // The tag's value and the real cut of the data are kept apart, because they differ when the
    // tag is absent, zero or larger than the image.
    struct Case {
        char const* mName;
        int64_t mRowsPerStrip;  // -1: no tag
        uint32_t mStripRows;    // rows per strip of the data
        bool mReads;
    };
    Case const kCases[] = {
        {"two", 2, 2, true}, {"absent", -1, 3, true}, {"large", 1000, 3, true}, {"one", 1, 1, true}, {"zero", 0, 3, false}};
    for (Case const& c : kCases) {
        // Tag 278 is RowsPerStrip. For "two", the rows of 15 bytes are cut into strips of 30 and
        // 15 bytes, so a reader that expected full strips would fail on the last one.
        Tags lTags = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 1);
        if (c.mRowsPerStrip < 0) lTags.erase(278);
        else lTags[278] = {static_cast<uint32_t>(c.mRowsPerStrip)};
        std::string lPath = Write(std::string(c.mName) + ".tif",
                                  tifftest::BuildTiff(lTags, tifftest::Strips(lData, 15, c.mStripRows)));
        ImageConverterBuffer lBuffer;
        EXPECT_EQ(Read(lPath, lBuffer), c.mReads) << c.mName;
        if (c.mReads) {
            // The same pixels are expected from each readable layout, since the strips change only
            // how the rows are stored.
            EXPECT_EQ(Pixels(lBuffer), lData) << c.mName;
        }
    }
}

TEST_F(ImageConverterTest, ReadsSubsampledYCbCrOfOddWidth) {
    // 5 x 3, 2 x 1 subsampled: three data units (12 bytes) a row, two rows a strip.
    Bytes lData;
    // Built beside the file data: lData gets the packed units, lExpected the pixels they should
    // turn into.
    Bytes lExpected;
    for (int lRow = 0; lRow < 3; ++lRow) {
        for (int lUnit = 0; lUnit < 3; ++lUnit) {
            // In row 1, unit 2 the luma values are 14 and 15, Cb is 112 and Cr is 212. The ranges
            // stay apart within a row, so a swapped sample is easy to see.
            uint8_t lY0 = static_cast<uint8_t>(10 * lRow + 2 * lUnit), lY1 = static_cast<uint8_t>(lY0 + 1);
            uint8_t lCb = static_cast<uint8_t>(100 + 10 * lRow + lUnit), lCr = static_cast<uint8_t>(200 + 10 * lRow + lUnit);
            lData.insert(lData.end(), {lY0, lY1, lCb, lCr});
            lExpected.insert(lExpected.end(), {lY0, lCb, lCr});
            // The last unit's second luma would be a sixth column. It is stored in the file but
            // must not reach the pixels.
            if (lUnit < 2) lExpected.insert(lExpected.end(), {lY1, lCb, lCr});
        }
    }
    Tags lTags = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_YCBCR, 2);
    // Tag 530 is the chroma subsampling, two pixels across and one down.
    lTags[530] = {2, 1};
    std::string lPath = Write("ycbcr21.tif", tifftest::BuildTiff(lTags, tifftest::Strips(lData, 12, 2)));
    ImageConverterBuffer lBuffer;
    ASSERT_TRUE(Read(lPath, lBuffer));
    EXPECT_EQ(lBuffer.GetWidth(), 5);
    // Model 1 shows that the pixels stay YCbCr: reading spreads the shared chroma but does not
    // convert to RGB.
    EXPECT_EQ(lBuffer.GetColorModel(), 1u);
    EXPECT_EQ(lBuffer.GetBytesPerPixel(), 3);
    EXPECT_EQ(Pixels(lBuffer), lExpected);

    // The same through libtiff's own writer.
    std::string lWritten = mDir.File("ycbcr21w.tif");
    TIFF* lTif = TIFFOpen(lWritten.c_str(), "w");
    ASSERT_NE(lTif, nullptr);
    // The tags have to be set before the first scanline, because libtiff works out its row size
    // from them and then no longer lets the layout change.
    TIFFSetField(lTif, TIFFTAG_IMAGEWIDTH, 5);
    TIFFSetField(lTif, TIFFTAG_IMAGELENGTH, 3);
    TIFFSetField(lTif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(lTif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(lTif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(lTif, TIFFTAG_YCBCRSUBSAMPLING, 2, 1);
    TIFFSetField(lTif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(lTif, TIFFTAG_ROWSPERSTRIP, 3);
    TIFFSetField(lTif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Each row is passed as its 12 packed bytes, three units of four, and not as 15 bytes of
    // pixels. Libtiff returns 1 for a row it accepted.
    for (uint32_t lRow = 0; lRow < 3; ++lRow) EXPECT_EQ(TIFFWriteScanline(lTif, lData.data() + 12 * lRow, lRow, 0), 1);
    TIFFClose(lTif);
    ImageConverterBuffer lAgain;
    ASSERT_TRUE(Read(lWritten, lAgain));
    EXPECT_EQ(Pixels(lAgain), lExpected);
}

TEST_F(ImageConverterTest, RefusesUnsupportedAndHostileFiles) {
    using E = KVynImageConverter::EError;
    Bytes const lRgb = tifftest::Pattern(5 * 3 * 3, 4);
    auto lRgbStrips = tifftest::Strips(lRgb, 15, 1);
    Bytes const lGood = tifftest::BuildTiff(tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 1), lRgbStrips);
    struct Case {
        char const* mName;
        Bytes mBytes;
        // Either the exact error code, or -2 where any recorded error will do.
        int mError;
    };
    // Takes the good 5 by 3 RGB file and replaces one tag, or drops it when no values are given,
    // so a refusal can be put down to that tag.
    auto lWith = [&](uint16_t pTag, std::vector<uint32_t> pValues) {
        Tags lTags = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 1);
        if (pValues.empty()) lTags.erase(pTag);
        else lTags[pTag] = pValues;
        return tifftest::BuildTiff(lTags, lRgbStrips);
    };
    // The strip of 64 bytes is longer than the 4 by 2 image needs in the layouts used below, so a
    // refusal comes from the layout and not from missing data.
    auto lYCbCr = [&](uint32_t pH, uint32_t pV, uint16_t pSamples) {
        Tags lTags = tifftest::ImageTags(4, 2, pSamples, PHOTOMETRIC_YCBCR, 2);
        lTags[530] = {pH, pV};
        return tifftest::BuildTiff(lTags, {Bytes(64, 9)});
    };
    // Puts the whole image in one Deflate strip, so the size claimed by the tags can be set
    // independently of the bytes that are there.
    auto lCompressed = [&](uint32_t pWidth, uint32_t pHeight, Bytes pStrip) {
        Tags lTags = tifftest::ImageTags(pWidth, pHeight, 3, PHOTOMETRIC_RGB, pHeight);
        lTags[259] = {COMPRESSION_ADOBE_DEFLATE};
        return tifftest::BuildTiff(lTags, {pStrip});
    };
    Bytes lShortStrips = lGood;
    lShortStrips.resize(lGood.size() - 20);  // the last strip cut
    Bytes lHalf(lGood.begin(), lGood.begin() + static_cast<long>(lGood.size() / 3));  // strip data and values cut
    Tags lLying = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 1);
    lLying[279] = {15, 15, 7};  // the last strip holds fewer bytes than its rows
    // Tag 273 holds the strip offsets. The first one points almost 4 GiB in, far beyond the end of
    // this small file.
    Tags lOutside = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 1);
    lOutside[273] = {0xFFFFFF00u, 8, 8};
    Tags lNoYCbCrSubsampling = tifftest::ImageTags(4, 2, 3, PHOTOMETRIC_YCBCR, 2);

    // The exact code can be expected where pointers are 64 bits wide. Elsewhere libtiff may refuse
    // first, so any error is accepted.
    int const kTooLargeForUs = sizeof(void*) == 8 ? E::eImageTooLarge : -2;
    // Sizes are judged against the file as well as the cap. "hugeuncompressed" claims 60000 x 3 x
    // 3 = 540,000 bytes from three strips of 15. "overfile" claims 48,000,000 bytes from 100,
    // while Deflate expands at most about 1032 times, to roughly 103,000. "overcap" claims
    // 2,700,000,000 bytes.
    Case const kCases[] = {
        {"bits16", lWith(258, {16, 16, 16}), E::eUnsupportedImage},
        {"bits4", lWith(258, {4, 4, 4}), E::eUnsupportedImage},
        {"planar2", lWith(284, {2}), E::eUnsupportedImage},
        {"gray", lWith(262, {1}), E::eUnsupportedImage},
        {"palette", tifftest::BuildTiff(tifftest::ImageTags(5, 3, 1, PHOTOMETRIC_PALETTE, 3), {Bytes(15, 1)}), -2},
        {"twosamples", lWith(277, {2}), E::eUnsupportedImage},
        {"fivesamples", lWith(277, {5}), -2},
        {"rgbsubsampled", lWith(530, {4, 1}), E::eUnsupportedImage},
        {"ycbcr41", lYCbCr(4, 1, 3), E::eUnsupportedImage},
        {"ycbcr22", lYCbCr(2, 2, 3), E::eUnsupportedImage},
        {"ycbcr4samples", lYCbCr(1, 1, 4), -2},
        // libtiff takes a YCbCr file without the tag as 2 x 2.
        {"ycbcrnotag", tifftest::BuildTiff(lNoYCbCrSubsampling, {Bytes(64, 9)}), E::eUnsupportedImage},
        {"widthzero", lWith(256, {0}), -2},
        {"hugeuncompressed", lWith(256, {60000}), E::eImageTooLarge},
        // A 32-bit libtiff already refuses the strip sizes of these two at open.
        {"hugewidth", lWith(256, {0x7FFFFFFF}), kTooLargeForUs},
        {"hugeheight", tifftest::BuildTiff(tifftest::ImageTags(5, 0x7FFFFFFF, 3, PHOTOMETRIC_RGB, 0x7FFFFFFF), {lRgb}),
         E::eImageTooLarge},
        {"hugeboth", tifftest::BuildTiff(tifftest::ImageTags(0xFFFFFFFFu, 0xFFFFFFFFu, 4, PHOTOMETRIC_RGB, 1), lRgbStrips), -2},
        {"overcap", lCompressed(30000, 30000, Bytes(100, 0)), kTooLargeForUs},
        // 4000 x 4000 Deflate claimed by 100 bytes: more than the file could decode into.
        {"overfile", lCompressed(4000, 4000, Bytes(100, 0)), E::eImageTooLarge},
        {"baddeflate", lCompressed(5, 3, Bytes(40, 0xFF)), E::eReadFailed},
        {"shortstrips", lShortStrips, -2},
        {"laststripshort", tifftest::BuildTiff(lLying, lRgbStrips), E::eReadFailed},
        {"stripoutside", tifftest::BuildTiff(lOutside, lRgbStrips), -2},
        {"truncated", lHalf, -2},
        {"header", Bytes(lGood.begin(), lGood.begin() + 8), E::eOpenFailed},
        {"empty", Bytes(), E::eOpenFailed},
    };
    for (Case const& c : kCases) {
        std::string lPath = Write(std::string(c.mName) + ".tif", c.mBytes);
        ImageConverterBuffer lBuffer;
        // Cleared for each file so that the code checked below was set by this read. Otherwise a
        // silent refusal would pass on the previous file's error.
        mConverter.GetError().ClearLastError();
        // Deletion is requested on purpose: a refused file must still be there afterwards.
        EXPECT_FALSE(Read(lPath, lBuffer, true)) << c.mName;
        EXPECT_TRUE(Exists(lPath)) << c.mName;
        // -2: refused one way or another (libtiff may already reject the directory).
        if (c.mError >= 0) {
            EXPECT_EQ(mConverter.GetError().GetLastErrorID(), c.mError) << c.mName;
        } else {
            // A cleared holder reports -1, so any code from 0 up shows that the refusal was
            // recorded.
            EXPECT_GE(mConverter.GetError().GetLastErrorID(), 0) << c.mName;
        }
        // Even a failed read must not leave behind a buffer that claims more than the cap.
        EXPECT_FALSE(lBuffer.GetPixelByteCount() > ImageConverterBuffer::kMaxPixelBytes) << c.mName;
    }
    ImageConverterBuffer lBuffer;
    EXPECT_FALSE(Read(mDir.File("absent.tif"), lBuffer));
    EXPECT_EQ(mConverter.GetError().GetLastErrorID(), E::eOpenFailed);
}

TEST_F(ImageConverterTest, MessagesStayWithTheirCaller) {
    // A hostile read reports libtiff's text into the holder it was given and
    // leaves other holders alone.
    Tags lTags = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 3);
    // The strip is filled with 0xFF, which is not a valid start of a Deflate stream. The directory
    // is sound, so the file opens and the failure comes while decoding.
    lTags[259] = {COMPRESSION_ADOBE_DEFLATE};
    std::string lPath = Write("bad.tif", tifftest::BuildTiff(lTags, {Bytes(40, 0xFF)}));
    KError& lError = mConverter.GetError();
    // A second converter from the same manager has an error holder of its own. It is cleared to
    // -1, so any message that strays into it can be seen.
    KVynImageConverter& lOther = *mManager.CreateKVynImageConverter();
    lOther.GetError().ClearLastError();
    ImageConverterBuffer lBuffer;
    EXPECT_FALSE(Read(lPath, lBuffer));
    EXPECT_EQ(lError.GetLastErrorID(), KVynImageConverter::eReadFailed);
    // Longer than the fixed prefix, so there is text from libtiff after it.
    EXPECT_GT(strlen(lError.GetLastErrorString()), strlen("Image read error: "));
    EXPECT_EQ(lOther.GetError().GetLastErrorID(), -1);
    // Without a holder, nothing is said at all.
    ::testing::internal::CaptureStderr();
    // The error argument is left out. The failure then shows in the return value alone, and
    // libtiff's message must not fall back to stderr.
    EXPECT_FALSE(ReadFromTif(KString(lPath.c_str()), lBuffer, false));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Two threads read a good and a damaged file in turn. If libtiff's messages went through shared
// state, an error from one thread could land in the other's holder.
TEST_F(ImageConverterTest, ConcurrentReadsKeepTheirOwnMessages) {
    ImageConverterBuffer lSource;
    Fill(lSource, 4, 4, 0, 4, 2);
    std::string lGood = mDir.File("good.tif");
    ASSERT_TRUE(WriteToTif(KString(lGood.c_str()), true, lSource));
    Tags lTags = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_RGB, 3);
    lTags[259] = {COMPRESSION_ADOBE_DEFLATE};
    std::string lBad = Write("bad.tif", tifftest::BuildTiff(lTags, {Bytes(40, 0xFF)}));
    // Each thread counts in its own slot, so no lock is needed, and the main thread reads the
    // counts after joining both.
    int lFailures[2] = {0, 0};
    auto lWork = [&](int pIndex) {
        // Each thread has its own holder, cleared before every read, so after a good read it must
        // still report -1.
        KError lError(nullptr, 0);
        for (int i = 0; i < 40; ++i) {
            ImageConverterBuffer lBuffer;
            lError.ClearLastError();
            // Thread 0 takes the bad file on even turns and thread 1 on odd ones, which makes it
            // likely that one fails while the other succeeds. The threads are not kept in step.
            bool lBadTurn = (i + pIndex) % 2 == 0;
            bool lOk = ReadFromTif(KString((lBadTurn ? lBad : lGood).c_str()), lBuffer, false, &lError);
            // A good read never picks up the other thread's message.
            if (lOk == lBadTurn || (lOk && lError.GetLastErrorID() != -1) || (lOk && Pixels(lBuffer) != Pixels(lSource)))
                ++lFailures[pIndex];
        }
    };
    ::testing::internal::CaptureStderr();
    std::thread lFirst(lWork, 0), lSecond(lWork, 1);
    lFirst.join();
    lSecond.join();
    // The capture covers the whole process, so it is ended after both threads have finished.
    // Ending it earlier could miss output from a read still running.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(lFailures[0], 0);
    EXPECT_EQ(lFailures[1], 0);
}

}  // namespace
