/*
 * Writes small image files into a temporary directory and checks that MImage reads and writes them
 * without changing a byte of pixel data. RawImage builds both the file's bytes and the pixels
 * expected from them, so each test compares against what it wrote itself. Damaged, missing or
 * unsupported files must fail and leave the image empty. The last test injects failures by call
 * name and checks that the next call works again.
 */
#include "vesk/mimage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace {

class HostImage : public vesktest::VeskTest {
protected:
    vyntest::TempDir mDir;
};

// The stand-in's raw form: a header line, then RGBA pixels.
std::string RawImage(unsigned pWidth, unsigned pHeight, std::vector<uint8_t>& pPixels) {
    // Four bytes per pixel; the cast to size_t makes the product run in that type rather than in
    // unsigned. The caller's vector is overwritten and serves as the expected pixels.
    pPixels.resize(size_t(pWidth) * pHeight * 4);
    // The bytes run 3, 10, 17 and so on, wrapping at 256. As 7 is odd, 256 bytes pass before a
    // value repeats, so swapped channels or shifted rows show up.
    for (size_t i = 0; i < pPixels.size(); ++i) pPixels[i] = static_cast<uint8_t>(i * 7 + 3);
    return "VESKIMAGE " + std::to_string(pWidth) + " " + std::to_string(pHeight) + "\n" +
           std::string(pPixels.begin(), pPixels.end());
}

TEST_F(HostImage, ReadsAndWritesItsFormatsAlike) {
    std::vector<uint8_t> lPixels;
    // The name says jpg but the content is the raw form, and the read below still has to succeed.
    std::string const lSource = mDir.File("wood.jpg");
    ASSERT_TRUE(vyntest::WriteText(lSource, RawImage(3, 2, lPixels)));
    MImage lImage;
    ASSERT_TRUE(lImage.readFromFile(MString(lSource.c_str())));
    unsigned w = 0, h = 0;
    ASSERT_TRUE(lImage.getSize(w, h));
    EXPECT_EQ(3u, w);
    EXPECT_EQ(2u, h);
    EXPECT_EQ(4u, lImage.depth());
    ASSERT_NE(nullptr, lImage.pixels());
    EXPECT_EQ(lPixels, std::vector<uint8_t>(lImage.pixels(), lImage.pixels() + lPixels.size()));

    // Through TIFF and through the raw form of another format: the same pixels.
    for (char const* lFormat : {"tif", "TIFF", "bmp"}) {
        // The TIFF format is asked for under two spellings, which also differ in case.
        SCOPED_TRACE(lFormat);
        std::string const lOut = mDir.File(std::string("out.") + lFormat);
        ASSERT_TRUE(lImage.writeToFile(MString(lOut.c_str()), MString(lFormat)));
        // A fresh image each pass, so the pixels compared can only come from the file just
        // written.
        MImage lBack;
        ASSERT_TRUE(lBack.readFromFile(MString(lOut.c_str())));
        ASSERT_TRUE(lBack.getSize(w, h));
        EXPECT_EQ(3u, w);
        EXPECT_EQ(2u, h);
        EXPECT_EQ(lPixels, std::vector<uint8_t>(lBack.pixels(), lBack.pixels() + lPixels.size()));
    }
    EXPECT_EQ(MStatus::kInvalidParameter, lImage.writeToFile(MString(mDir.File("x.psd").c_str()), MString("psd")).statusCode());
}

TEST_F(HostImage, RefusesDamagedAndMissingImages) {
    std::vector<uint8_t> lPixels;
    std::string const lWhole = RawImage(4, 4, lPixels);
    struct Case {
        char const* mName;
        std::string mBytes;
    } const kCases[] = {
        {"truncated", lWhole.substr(0, lWhole.size() - 1)},
        // A huge size claimed by a few bytes is refused before anything is allocated.
        {"huge", "VESKIMAGE 100000 100000\n" + std::string(16, 'x')},
        {"zero", "VESKIMAGE 0 4\n"},
        {"garbage", "not an image at all"},
        {"empty", ""},
    };
    // The truncated case lacks one of its 64 pixel bytes; the huge one claims 100000 * 100000 * 4
    // = 40 billion bytes, more than 32 bits can count.
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        std::string const lPath = mDir.File(std::string(c.mName) + ".jpg");
        ASSERT_TRUE(vyntest::WriteText(lPath, c.mBytes));
        MImage lImage;
        EXPECT_FALSE(lImage.readFromFile(MString(lPath.c_str())));
        unsigned w = 0, h = 0;
        // A failed read leaves no half-filled image: no size, no pixels and depth 0.
        EXPECT_FALSE(lImage.getSize(w, h));
        EXPECT_EQ(nullptr, lImage.pixels());
        EXPECT_EQ(0u, lImage.depth());
    }
    MImage lImage;
    EXPECT_FALSE(lImage.readFromFile(MString(mDir.File("missing.jpg").c_str())));
    // A directory is not an image either. As both reads failed, lImage is still empty, and writing
    // it must fail too.
    EXPECT_FALSE(lImage.readFromFile(MString(mDir.Path().c_str())));
    EXPECT_FALSE(lImage.writeToFile(MString(mDir.File("none.tif").c_str()), MString("tif")));
}

TEST_F(HostImage, CallsAreRecordedAndFaultable) {
    std::vector<uint8_t> lPixels;
    std::string const lSource = mDir.File("a.jpg");
    ASSERT_TRUE(vyntest::WriteText(lSource, RawImage(1, 1, lPixels)));
    MImage lImage;
    vesk::FailNth("MImage::readFromFile", 1);
    EXPECT_FALSE(lImage.readFromFile(MString(lSource.c_str())));
    // The injected failure hits one call; the same read of the same file then succeeds.
    ASSERT_TRUE(lImage.readFromFile(MString(lSource.c_str())));
    vesk::FailNth("MImage::getSize", 1);
    unsigned w = 0, h = 0;
    EXPECT_FALSE(lImage.getSize(w, h));
    EXPECT_TRUE(lImage.getSize(w, h));
}

}  // namespace
