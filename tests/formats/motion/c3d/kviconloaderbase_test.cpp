// The C3D binary layer: float and integer layouts, the DEC writing of
// floats, the header block and its replacements, reads across block
// boundaries and the end of the file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "formats/motion/c3d/kviconloaderbase.h"
#include "formats/motion/c3d/kvicontag.h"
#include "tests/support/c3dbuilder.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::C3dBuilder;

namespace {

std::vector<uint8_t> BytesOf(float pValue) {
    std::vector<uint8_t> lBytes(4);
    memcpy(lBytes.data(), &pValue, 4);
    return lBytes;
}

// The reverse of BytesOf. The bytes may be in a foreign layout, so the result is only a four-byte
// carrier until it is converted. The vector must hold at least four bytes.
float FloatOf(std::vector<uint8_t> const& pBytes) {
    float lValue;
    memcpy(&lValue, pBytes.data(), 4);
    return lValue;
}

// A file of the bytes, opened for reading; closed by the destructor.
class ByteFile {
public:
    // Uses EXPECT because gtest's fatal assertions cannot be used in a constructor. If the open
    // fails, Get() returns null and the destructor closes nothing.
    explicit ByteFile(std::vector<uint8_t> const& pBytes) {
        mPath = mDir.File("file.c3d");
        EXPECT_TRUE(vyntest::WriteBytes(mPath, pBytes));
        mStream = fopen(mPath.c_str(), "rb");
    }
    // The body runs before the members are destroyed, so the stream is closed before mDir goes.
    ~ByteFile() {
        if (mStream) fclose(mStream);
    }
    FILE* Get() const { return mStream; }

private:
    vyntest::TempDir mDir;
    std::string mPath;
    FILE* mStream = nullptr;
};

}  // namespace

TEST(KViconLoaderBase, ConvertFloatInAllSixDirections) {
    // Each value in the three layouts: Intel, DEC, MIPS.
    struct Row {
        float mValue;
        // Indexed directly by processor type 1 to 3, which is why each row starts with an empty
        // entry for index 0.
        std::vector<uint8_t> mLayout[4];
    };
    // The DEC layout has an exponent two higher than IEEE and stores the high 16-bit word first,
    // each word low byte first. 1.0f is 0x3F800000; with the exponent raised it is 0x40800000,
    // stored as 80 40 00 00.
    Row const lRows[] = {
        {1.0f, {{}, {0x00, 0x00, 0x80, 0x3F}, {0x80, 0x40, 0x00, 0x00}, {0x3F, 0x80, 0x00, 0x00}}},
        {-2.5f, {{}, {0x00, 0x00, 0x20, 0xC0}, {0x20, 0xC1, 0x00, 0x00}, {0xC0, 0x20, 0x00, 0x00}}},
        {0.0f, {{}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        // DEC has a single zero.
        {-0.0f, {{}, {0, 0, 0, 0x80}, {0, 0, 0, 0}, {0x80, 0, 0, 0}}},
    };
    for (Row const& lRow : lRows) {
        for (int lFrom = 1; lFrom <= 3; ++lFrom) {
            // The pairs with equal types run too, and must leave the bytes as they are.
            for (int lTo = 1; lTo <= 3; ++lTo) {
                float lValue = FloatOf(lRow.mLayout[lFrom]);
                KViconLoaderBase::ConvertFloat(lFrom, lTo, &lValue);
                // The expected bytes are normally the target layout of the row. The row for -0.0f
                // differs when read from DEC, because its sign is already lost there: to Intel it
                // gives 00 00 00 00, not 00 00 00 80. Between Intel and MIPS the sign survives.
                std::vector<uint8_t> lExpected = lRow.mLayout[lTo];
                // A DEC zero comes back as +0.
                if (lFrom == KViconLoaderBase::eDec && lRow.mValue == 0.0f && lTo != KViconLoaderBase::eDec)
                    lExpected = {0, 0, 0, 0};
                EXPECT_EQ(lExpected, BytesOf(lValue)) << lRow.mValue << " from " << lFrom << " to " << lTo;
            }
        }
        // And the builder's own encoding agrees.
        for (int lType = 1; lType <= 3; ++lType) {
            EXPECT_EQ(lRow.mLayout[lType], C3dBuilder::FloatBytes(lType, lRow.mValue)) << lRow.mValue;
        }
    }
}

TEST(KViconLoaderBase, ConvertFloatKeepsZerosAndBoundsTheDecRange) {
    // A DEC pattern with the sign set and exponent 0 is a zero, never the
    // huge value a plain byte shuffle would make of it.
    float lValue = FloatOf({0x00, 0x80, 0x00, 0x00});
    KViconLoaderBase::ConvertFloat(KViconLoaderBase::eDec, KViconLoaderBase::eIntel, &lValue);
    EXPECT_EQ(0.0f, lValue);
    // The smallest DEC exponents fall below IEEE's normal range: 0.
    lValue = FloatOf({0x00, 0x01, 0x00, 0x00});
    KViconLoaderBase::ConvertFloat(KViconLoaderBase::eDec, KViconLoaderBase::eIntel, &lValue);
    EXPECT_EQ(0.0f, lValue);
    // An IEEE value above DEC's range saturates instead of wrapping into
    // the sign.
    lValue = std::numeric_limits<float>::max();
    KViconLoaderBase::ConvertFloat(KViconLoaderBase::eIntel, KViconLoaderBase::eDec, &lValue);
    KViconLoaderBase::ConvertFloat(KViconLoaderBase::eDec, KViconLoaderBase::eIntel, &lValue);
    EXPECT_GT(lValue, 1e37f);
    // Unknown types change nothing.
    lValue = 3.0f;
    // One call has an unknown source and the other an unknown target. Both act on the same
    // variable, so a single check covers them.
    KViconLoaderBase::ConvertFloat(0, 2, &lValue);
    KViconLoaderBase::ConvertFloat(1, 7, &lValue);
    EXPECT_EQ(3.0f, lValue);
}

TEST(KViconLoaderBase, ConvertShortSwapsOnlyAgainstMips) {
    struct Row {
        int mFrom, mTo;
        unsigned short mExpected;
    };
    // Intel and DEC both store 16-bit values low byte first, so 0x1234 passes between them
    // unchanged. MIPS stores the high byte first, which gives 0x3412. Equal types do nothing, even
    // for MIPS.
    Row const lRows[] = {{1, 2, 0x1234}, {2, 1, 0x1234}, {1, 3, 0x3412}, {3, 1, 0x3412}, {2, 3, 0x3412}, {3, 3, 0x1234}};
    for (Row const& lRow : lRows) {
        unsigned short lValue = 0x1234;
        KViconLoaderBase::ConvertUShort(lRow.mFrom, lRow.mTo, &lValue);
        EXPECT_EQ(lRow.mExpected, lValue) << lRow.mFrom << " to " << lRow.mTo;
        short lSigned = 0x1234;
        KViconLoaderBase::ConvertShort(lRow.mFrom, lRow.mTo, &lSigned);
        EXPECT_EQ(static_cast<short>(lRow.mExpected), lSigned);
    }
}

TEST(KViconLoaderBase, PutFloatWritesTheDecLayout) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("floats.bin");
    FILE* lStream = fopen(lPath.c_str(), "wb");
    ASSERT_NE(nullptr, lStream);
    KViconLoaderBase lLoader;
    lLoader.WriteHeader(lStream);  // sets the stream; 302 bytes
    // No processor type is set on this loader, and the floats still come out in the DEC layout.
    // Both zeros become four zero bytes.
    for (float lValue : {1.0f, -2.5f, 0.0f, -0.0f}) EXPECT_TRUE(lLoader.PutFloat(lValue));
    EXPECT_TRUE(lLoader.PutShort(static_cast<short>(-2)));
    // Closing flushes the buffered bytes, so it must come before the file is read back.
    fclose(lStream);
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
    // Four floats of four bytes and one short of two make the 18.
    ASSERT_EQ(302u + 18u, lBytes.size());
    std::vector<uint8_t> lTail(lBytes.begin() + 302, lBytes.end());
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0x40, 0, 0, 0x20, 0xC1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF}), lTail);
    // Word 1 carries the key, word 150 the label key.
    EXPECT_EQ(0x02, lBytes[0]);
    EXPECT_EQ(0x50, lBytes[1]);
    // Words count from 1 and take two bytes, so word 150 starts at offset 149 * 2 = 298, low byte
    // first.
    EXPECT_EQ(12345, lBytes[298] | (lBytes[299] << 8));
}

TEST(KViconLoaderBase, HeaderScaleAndRateReplacements) {
    float const lNan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        float mScale, mRate;
        float mReadScale, mReadRate;
    };
    // A scale of 0, NaN, 0.001 or 1000 gives way to the default, while a usable negative one keeps
    // its sign. The rate limit is inclusive: 1000 stays, 1000.1 becomes 30. Scale and rate are
    // judged separately, as the row with -1 and 2000 shows.
    Row const lRows[] = {
        {0.0f, 0.0f, KViconLoaderBase::kDefaultScale, 30.0f},
        {-1.0f, 2000.0f, -1.0f, 30.0f},
        {0.5f, 120.0f, 0.5f, 120.0f},
        {1000.0f, 1000.0f, KViconLoaderBase::kDefaultScale, 1000.0f},
        {1000.0f, 1000.1f, KViconLoaderBase::kDefaultScale, 30.0f},
        {0.001f, 0.001f, KViconLoaderBase::kDefaultScale, 30.0f},
        {lNan, lNan, KViconLoaderBase::kDefaultScale, 30.0f},
        {-0.25f, 999.0f, -0.25f, 999.0f},
    };
    for (int lProcessor = 1; lProcessor <= 3; ++lProcessor) {
        for (Row const& lRow : lRows) {
            C3dBuilder lBuilder(lProcessor);
            lBuilder.mScale = lRow.mScale;
            lBuilder.mRate = lRow.mRate;
            lBuilder.mPointCount = 7;
            lBuilder.mFirstFrame = 3;
            // Above 32767, so the frame number has to be read as unsigned; as a signed short it
            // would be -25536.
            lBuilder.mLastFrame = 40000;
            ByteFile lFile(lBuilder.Build());
            KViconLoaderBase lLoader;
            // The type must be set before ReadHeader, which needs it to decode the header's words
            // and floats.
            lLoader.SetFileProcessorType(KViconLoaderBase::GetFileProcessorType(lFile.Get()));
            EXPECT_EQ(lProcessor, lLoader.GetFileProcessorType());
            ASSERT_TRUE(lLoader.ReadHeader(lFile.Get()));
            EXPECT_EQ(2, lLoader.GetParameterBlock());
            EXPECT_EQ(7, lLoader.GetPointCount());
            EXPECT_EQ(3, lLoader.GetFirstFrame());
            EXPECT_EQ(40000, lLoader.GetLastFrame());
            EXPECT_EQ(3, lLoader.GetDataStart());
            EXPECT_EQ(lRow.mReadScale, lLoader.GetScale()) << lRow.mScale << " processor " << lProcessor;
            EXPECT_EQ(lRow.mReadRate, lLoader.GetFrameRate()) << lRow.mRate;
            // Read again from the start: the same.
            ASSERT_TRUE(lLoader.ReadHeader(lFile.Get()));
            EXPECT_EQ(7, lLoader.GetPointCount());
        }
    }
    uint32_t lBits;
    float lDefault = KViconLoaderBase::kDefaultScale;
    memcpy(&lBits, &lDefault, 4);
    // Compares the bits of the constant, so even a change in its last binary digit shows.
    EXPECT_EQ(0x3E1460AAu, lBits);
}

TEST(KViconLoaderBase, HeaderRefusesAWrongKeyOrACutBlock) {
    C3dBuilder lBuilder;
    // The high nibble is 4 instead of the 5 that the key requires.
    lBuilder.mKey = 0x40;
    {
        ByteFile lFile(lBuilder.Build());
        KViconLoaderBase lLoader;
        EXPECT_FALSE(lLoader.ReadHeader(lFile.Get()));
    }
    lBuilder.mKey = 0x5F;  // the low nibble belongs to the block number
    {
        std::vector<uint8_t> lBytes = lBuilder.Build();
        ByteFile lFile(lBytes);
        KViconLoaderBase lLoader;
        ASSERT_TRUE(lLoader.ReadHeader(lFile.Get()));
        // The low nibble of the key byte supplies bits 8 to 11 of the block number: 0xF << 8 |
        // 0x02 is 0xF02.
        EXPECT_EQ(0xF02, lLoader.GetParameterBlock());
    }
    lBuilder.mKey = 0x50;
    std::vector<uint8_t> lBytes = lBuilder.Build();
    // The key is intact from two bytes on, yet each of these lengths is refused. 299 cuts word 150
    // in half and 301 is one byte short.
    for (size_t lCut : {0, 1, 2, 13, 200, 299, 301}) {
        ByteFile lFile(std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + static_cast<long>(lCut)));
        KViconLoaderBase lLoader;
        EXPECT_FALSE(lLoader.ReadHeader(lFile.Get())) << lCut;
    }
    // 302 bytes are enough; the header need not fill its 512-byte block.
    ByteFile lFile(std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + 302));
    KViconLoaderBase lLoader;
    EXPECT_TRUE(lLoader.ReadHeader(lFile.Get()));
}

TEST(KViconLoaderBase, ProcessorByteOfTheParameterSection) {
    struct Row {
        int mParameterBlock;
        int mByte;
        int mType;
    };
    // The type is the stored byte less 83, with no clamping, so a byte of 0 gives -83. The row
    // with block 5 shows that the section is found through the header and not at a fixed place.
    Row const lRows[] = {{2, 84, 1}, {2, 85, 2}, {2, 86, 3}, {5, 86, 3}, {2, 0, -83}};
    for (Row const& lRow : lRows) {
        C3dBuilder lBuilder;
        lBuilder.mParameterBlock = lRow.mParameterBlock;
        lBuilder.mProcessorByte = lRow.mByte;
        std::vector<uint8_t> lBytes = lBuilder.Build();
        // Confirms that the builder put the byte where the lookup expects it: blocks count from 1,
        // so block 5 has it at 4 * 512 + 3 = 2051.
        ASSERT_EQ(lRow.mByte, lBytes[static_cast<size_t>(lRow.mParameterBlock - 1) * 512 + 3]);
        ByteFile lFile(lBytes);
        EXPECT_EQ(lRow.mType, KViconLoaderBase::GetFileProcessorType(lFile.Get())) << lRow.mParameterBlock;
        // The stream is back at its start, so a ReadHeader can follow directly.
        EXPECT_EQ(0, ftell(lFile.Get()));
    }
    // Block 0 names no section.
    C3dBuilder lBuilder;
    lBuilder.mParameterBlock = 0;
    ByteFile lFile(lBuilder.Build());
    EXPECT_EQ(0, KViconLoaderBase::GetFileProcessorType(lFile.Get()));
}

TEST(KViconLoaderBase, ValuesAcrossABlockBoundaryAndTheEnd) {
    // A 16-bit value and a float that straddle blocks 0/1 and 1/2.
    std::vector<uint8_t> lBytes(1536, 0);
    lBytes[511] = 0x34;
    lBytes[512] = 0x12;
    std::vector<uint8_t> lFloat = C3dBuilder::FloatBytes(C3dBuilder::kMips, -2.5f);
    for (int i = 0; i < 4; ++i) lBytes[1022 + i] = lFloat[i];
    // Differs from the zeros before it, so the tests below can recognise the very last byte.
    lBytes[1535] = 0x7F;
    ByteFile lFile(lBytes);
    KViconLoaderBase lLoader;
    lLoader.ReadHeader(lFile.Get());  // sets the stream; the header itself does not parse
    // The same two bytes, 34 12, read as 0x1234 low byte first and as 0x3412 high byte first.
    for (int lType : {KViconLoaderBase::eIntel, KViconLoaderBase::eMips}) {
        lLoader.SetFileProcessorType(lType);
        ASSERT_TRUE(lLoader.Goto(0, SEEK_SET));
        ASSERT_TRUE(lLoader.SkipBytes(511));
        unsigned short lShort = 0;
        ASSERT_TRUE(lLoader.GetShort(lShort));
        EXPECT_EQ(lType == KViconLoaderBase::eIntel ? 0x1234 : 0x3412, lShort);
    }
    lLoader.SetFileProcessorType(KViconLoaderBase::eMips);
    // Goto counts blocks from 0, so this is offset 512, and 510 more bytes lead to the float at
    // 1022.
    ASSERT_TRUE(lLoader.Goto(1, SEEK_SET));
    ASSERT_TRUE(lLoader.SkipBytes(510));
    float lValue = 0;
    ASSERT_TRUE(lLoader.GetFloat(lValue));
    EXPECT_EQ(-2.5f, lValue);

    // The last byte reads; past it every read fails until a Goto.
    ASSERT_TRUE(lLoader.SkipBytes(509));
    char lChar = 0;
    ASSERT_TRUE(lLoader.GetChar(lChar));
    EXPECT_EQ(0x7F, lChar);
    EXPECT_FALSE(lLoader.GetChar(lChar));
    EXPECT_TRUE(lLoader.IsEnd());
    short lShort = 0;
    EXPECT_FALSE(lLoader.GetShort(lShort));
    // The file has blocks 0 to 2. Block 3 would begin exactly at the end and is refused, as is a
    // negative one.
    EXPECT_FALSE(lLoader.Goto(3, SEEK_SET));
    EXPECT_FALSE(lLoader.Goto(-1, SEEK_SET));
    ASSERT_TRUE(lLoader.Goto(2, SEEK_SET));
    ASSERT_TRUE(lLoader.GetChar(lChar));
    EXPECT_EQ(0, lChar);
    // A string stops at the end: the count says how much was read.
    ASSERT_TRUE(lLoader.Goto(2, SEEK_SET));
    ASSERT_TRUE(lLoader.SkipBytes(509));
    char lText[8];
    // The position is 1533, so three of the seven bytes asked for exist. The terminator follows
    // the last one read, hence the buffer of eight.
    EXPECT_EQ(3, lLoader.GetString(lText, 7));
    EXPECT_EQ(0x7F, lText[2]);
    EXPECT_EQ(0, lText[3]);
}
