/*
 * Checks a thumbnail's pixel buffer against its size and format, which together decide how many
 * bytes the image holds. The byte count is asked of the static calculation and of live objects, so
 * the two must agree. A size that yields no bytes leaves the object without an image, and setting
 * pixels then fails. Later tests change the format after the size and follow the same buffer as it
 * grows and shrinks.
 */
#include "scene/kvynthumbnail.h"

#include <gtest/gtest.h>

#include <vector>

using vynsdk_400::KVynThumbnail;
using vynsdk_400::KVynThumbnailMembers;

namespace {

// The casts let the tests pass values with no named enumerator, such as a side of 32 or -64.
KVynThumbnail::EImageSize Size(int pSide) { return static_cast<KVynThumbnail::EImageSize>(pSide); }
KVynThumbnail::EDataFormat Format(int pFormat) { return static_cast<KVynThumbnail::EDataFormat>(pFormat); }

TEST(KVynThumbnail, NewThumbnailHoldsNoImage) {
    KVynThumbnail lThumbnail;
    EXPECT_EQ(lThumbnail.GetDataFormat(), KVynThumbnail::kRGB);
    EXPECT_EQ(lThumbnail.GetSize(), KVynThumbnail::kNotSet);
    EXPECT_EQ(lThumbnail.GetSizeInBytes(), 0);
    EXPECT_EQ(lThumbnail.GetThumbnailImage(), nullptr);
    unsigned char lPixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(lThumbnail.SetThumbnailImage(lPixel));
}

// An mBytes of 0 means the pair has no image, so the image pointer must be null as well.
struct ByteCase {
    int mFormat;
    int mSide;
    int mBytes;
};

TEST(KVynThumbnail, ByteSizeTable) {
    // The count is side * side * bytes per pixel: 64 * 64 * 3 = 12288 for format 0 and 128 * 128 *
    // 4 = 65536 for formats 1 and 2. Sides other than 64 and 128 give 0.
    ByteCase const lCases[] = {
        {0, 64, 12288}, {1, 64, 16384}, {0, 128, 49152}, {1, 128, 65536}, {2, 128, 65536},
        {0, 0, 0},      {1, 32, 0},     {0, 256, 0},     {1, -64, 0},
    };
    for (ByteCase const& lCase : lCases) {
        SCOPED_TRACE(testing::Message() << lCase.mFormat << " " << lCase.mSide);
        EXPECT_EQ(KVynThumbnailMembers::GetSizeInByte(Format(lCase.mFormat), Size(lCase.mSide)), lCase.mBytes);
        KVynThumbnail lThumbnail;
        lThumbnail.SetDataFormat(Format(lCase.mFormat));
        lThumbnail.SetSize(Size(lCase.mSide));
        // The size reads back as set even when it gives no image.
        EXPECT_EQ(lThumbnail.GetSize(), Size(lCase.mSide));
        EXPECT_EQ(lThumbnail.GetSizeInBytes(), lCase.mBytes);
        EXPECT_EQ(lThumbnail.GetThumbnailImage() != nullptr, lCase.mBytes > 0);
    }
}

TEST(KVynThumbnail, ImageCopyAndRefusals) {
    KVynThumbnail lThumbnail;
    lThumbnail.SetDataFormat(KVynThumbnail::kRGBA);
    lThumbnail.SetSize(KVynThumbnail::k64x64);
    std::vector<unsigned char> lPixels(16384);
    // The values wrap at 256. Since 7 is odd, 256 neighbouring bytes all differ, so a copy shifted
    // by a few bytes would not compare equal.
    for (size_t i = 0; i < lPixels.size(); ++i) lPixels[i] = static_cast<unsigned char>(i * 7);
    EXPECT_FALSE(lThumbnail.SetThumbnailImage(nullptr));
    ASSERT_TRUE(lThumbnail.SetThumbnailImage(lPixels.data()));
    EXPECT_EQ(std::vector<unsigned char>(lThumbnail.GetThumbnailImage(), lThumbnail.GetThumbnailImage() + 16384),
              lPixels);

    // A size without an image copies nothing and says so.
    lThumbnail.SetSize(Size(32));
    EXPECT_EQ(lThumbnail.GetSize(), Size(32));
    EXPECT_EQ(lThumbnail.GetThumbnailImage(), nullptr);
    EXPECT_FALSE(lThumbnail.SetThumbnailImage(lPixels.data()));
}

// The format may change after the size: the buffer follows it, so a copy of
// GetSizeInBytes() bytes into it or out of it stays inside it (the
// sanitiser build catches any overrun).
TEST(KVynThumbnail, FormatAfterSizeKeepsTheBufferInStep) {
    KVynThumbnail lThumbnail;
    lThumbnail.SetSize(KVynThumbnail::k64x64);
    std::vector<unsigned char> lRgb(12288, 9);
    ASSERT_TRUE(lThumbnail.SetThumbnailImage(lRgb.data()));

    lThumbnail.SetDataFormat(KVynThumbnail::kRGBA);
    ASSERT_EQ(lThumbnail.GetSizeInBytes(), 16384);
    unsigned char const* lImage = lThumbnail.GetThumbnailImage();
    ASSERT_NE(lImage, nullptr);
    EXPECT_EQ(lImage[0], 9);
    EXPECT_EQ(lImage[12287], 9);
    // Growing from 12288 to 16384 bytes keeps the old bytes at the front and zeroes the added
    // 4096.
    EXPECT_EQ(lImage[12288], 0);
    EXPECT_EQ(lImage[16383], 0);
    std::vector<unsigned char> lRgba(16384, 5);
    ASSERT_TRUE(lThumbnail.SetThumbnailImage(lRgba.data()));
    EXPECT_EQ(lThumbnail.GetThumbnailImage()[16383], 5);

    lThumbnail.SetDataFormat(KVynThumbnail::kRGB);
    ASSERT_EQ(lThumbnail.GetSizeInBytes(), 12288);
    EXPECT_TRUE(lThumbnail.SetThumbnailImage(lRgb.data()));
    std::vector<unsigned char> lOut(lThumbnail.GetThumbnailImage(),
                                    lThumbnail.GetThumbnailImage() + lThumbnail.GetSizeInBytes());
    EXPECT_EQ(lOut, lRgb);

    // Another RGBA value keeps the same buffer.
    lThumbnail.SetDataFormat(KVynThumbnail::kRGBA);
    // Equal byte counts must not reallocate, so a pointer taken before the change stays usable.
    unsigned char* lBefore = lThumbnail.GetThumbnailImage();
    lThumbnail.SetDataFormat(Format(2));
    EXPECT_EQ(lThumbnail.GetThumbnailImage(), lBefore);
}

}  // namespace
