// Damaged TIFF files, seeded: whatever the bytes, a read ends without a
// crash, a hang, a read outside the file, an allocation past the cap or a
// word on stderr, and a successful read gives a buffer that matches its size.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvynimageconverter.h"
#include "tests/attributes/tiffbytes.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using tifftest::Bytes;

namespace {

std::vector<Bytes> MakeBases(vyntest::TempDir& pDir) {
    std::vector<Bytes> lBases;
    // Through the writer: RGB plain, RGBA Deflate, YCbCr plain.
    struct Written {
        int mModel, mBytes;
        bool mCompress;
    };
    Written const kWritten[] = {{0, 3, false}, {0, 4, true}, {1, 3, false}};
    for (Written const& w : kWritten) {
        ImageConverterBuffer lBuffer;
        lBuffer.Init(5, 3, true, w.mModel, static_cast<char>(w.mBytes));
        Bytes lPattern = tifftest::Pattern(lBuffer.GetPixelByteCount(), 17);
        std::copy(lPattern.begin(), lPattern.end(), lBuffer.GetPixels());
        std::string lPath = pDir.File("base" + std::to_string(lBases.size()) + ".tif");
        EXPECT_TRUE(WriteToTif(KString(lPath.c_str()), w.mCompress, lBuffer));
        lBases.push_back(vyntest::ReadBytes(lPath));
    }
    // By hand: 2 x 1 subsampled YCbCr of odd width in strips of two rows,
    // with the directory ahead of the data.
    tifftest::Tags lTags = tifftest::ImageTags(5, 3, 3, PHOTOMETRIC_YCBCR, 2);
    lTags[530] = {2, 1};
    lBases.push_back(tifftest::BuildTiff(lTags, tifftest::Strips(tifftest::Pattern(36, 3), 12, 2)));
    return lBases;
}

Bytes Damage(Bytes pBytes, std::mt19937& pRandom) {
    int lEdits = 1 + static_cast<int>(pRandom() % 6);
    for (int e = 0; e < lEdits && !pBytes.empty(); ++e) {
        // Most edits land in the header and the first directory entries.
        size_t lRange = (pRandom() % 4 == 0) ? pBytes.size() : std::min<size_t>(pBytes.size(), 160);
        size_t lAt = pRandom() % lRange;
        switch (pRandom() % 6) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            case 2: {
                // A count, size or offset made huge.
                static uint8_t const kHuge[][4] = {{0xFF, 0xFF, 0xFF, 0x7F}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}, {0x00, 0x00, 0x01, 0x00}};
                uint8_t const* lValue = kHuge[pRandom() % 4];
                for (size_t i = 0; i < 4 && lAt + i < pBytes.size(); ++i) pBytes[lAt + i] = lValue[i];
                break;
            }
            case 3: pBytes.resize(lAt); break;  // truncated
            case 4: pBytes.erase(pBytes.begin() + static_cast<long>(lAt)); break;
            default: pBytes.insert(pBytes.begin() + static_cast<long>(lAt), static_cast<uint8_t>(pRandom())); break;
        }
    }
    return pBytes;
}

TEST(ImageConverterFuzzTest, DamagedFilesNeverCrash) {
    vyntest::TempDir lDir;
    std::vector<Bytes> const lBases = MakeBases(lDir);
    ASSERT_EQ(lBases.size(), 4u);
    std::mt19937 lRandom(20261215);
    KError lError(nullptr, 0);
    int lReads = 0;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 400; ++i) {
        Bytes const lBytes = Damage(lBases[static_cast<size_t>(i) % lBases.size()], lRandom);
        // A new file each time: truncating one that was just written makes
        // some file systems flush it to disk.
        std::string const lPath = lDir.File("damaged" + std::to_string(i) + ".tif");
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
        ImageConverterBuffer lBuffer;
        if (ReadFromTif(KString(lPath.c_str()), lBuffer, false, &lError)) {
            ++lReads;
            ASSERT_NE(lBuffer.GetPixels(), nullptr) << i;
            EXPECT_TRUE(lBuffer.IsValid()) << i;
            EXPECT_LE(lBuffer.GetPixelByteCount(), ImageConverterBuffer::kMaxPixelBytes) << i;
            // Every pixel was written from the file; touching them all shows
            // the array is as large as it claims under the sanitizers.
            unsigned lSum = 0;
            for (uint64_t b = 0; b < lBuffer.GetPixelByteCount(); ++b) lSum += lBuffer.GetPixels()[b];
            (void)lSum;
        }
        if (i % 4 == 0) IsCompressedTif(KString(lPath.c_str()));
        remove(lPath.c_str());
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The damage leaves some files readable: the readers' success path ran.
    EXPECT_GT(lReads, 0);
}

}  // namespace
