/*
 * Checks KMemoryFile, which offers file-style reads, writes and seeks over a block of memory owned
 * by the caller. The fixture opens ten digits, and each test moves the position and compares
 * returned counts with the bytes in the block. The block has a fixed size, so reads, writes and
 * seeks are cut at its end.
 */
#include "kernel/io/kmemoryfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

// Holds the digits '0' to '9' without a terminator, which is why contents are compared with memcmp
// over 10 bytes. The file works directly on mBytes, so writes show up there.
class KMemoryFileTen : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) mBytes[i] = static_cast<char>('0' + i);
        ASSERT_TRUE(mFile.Open(mBytes, 10));
    }
    char mBytes[10];
    KMemoryFile mFile;
};

TEST_F(KMemoryFileTen, ReadsAreCutAtTheEnd) {
    mFile.SetPosition(8);
    char lOut[4] = {};
    EXPECT_EQ(2u, mFile.Read(lOut, 4));
    EXPECT_EQ('8', lOut[0]);
    EXPECT_EQ('9', lOut[1]);

    mFile.SetPosition(8);
    int lValue = 99;
    // Two bytes are left for a four-byte int: nothing is consumed, and the position stays at 8.
    EXPECT_EQ(0, mFile.ReadInt32(&lValue, false));
    EXPECT_EQ(99, lValue);
    EXPECT_EQ(8, mFile.GetPosition());
    // With the third argument true, a read that cannot be filled takes nothing, where the plain
    // read above delivered two bytes.
    EXPECT_EQ(0u, mFile.Read(lOut, 4, true));
    EXPECT_EQ(8, mFile.GetPosition());
    EXPECT_EQ(0u, mFile.Read(nullptr, 1));
}

TEST_F(KMemoryFileTen, IntegerReadsSwapWhenAsked) {
    unsigned char lBytes[] = {0xFF, 0x7F, 0xFF, 0x7F, 0x01, 0x02, 0x03, 0x04, 0x80, 0x80};
    ASSERT_TRUE(mFile.Open(lBytes, sizeof(lBytes)));
    short lShort = 0;
    EXPECT_EQ(32767, mFile.ReadInt16(&lShort, false));
    unsigned short lUShort = 0;
    EXPECT_EQ(65407u, mFile.ReadUInt16(&lUShort, true));
    unsigned int lUInt = 0;
    EXPECT_EQ(0x01020304u, mFile.ReadUInt32(&lUInt, true));
    char lChar = 0;
    EXPECT_EQ(-128, mFile.ReadChar(&lChar));
    unsigned char lUChar = 0;
    EXPECT_EQ(128u, mFile.ReadUChar(&lUChar));
    // The widths 2+2+4+1+1 use up the ten bytes, and reaching the end is enough to set the answer;
    // no failed read is needed.
    EXPECT_TRUE(mFile.EndOfFile());
}

TEST_F(KMemoryFileTen, SeekTargetsAreClamped) {
    struct Case {
        kSeekPos origin;
        long offset;
        long start;
        long expected;
    };
    // Every row starts from its own position and ends within 0 to 10. From the end the offset is
    // subtracted: 10 - 3 = 7, while -4 would give 14 and is held at 10. An unknown origin goes to
    // 0.
    const Case kCases[] = {
        {kSeekEnd, 3, 0, 7},       // counts backwards from the end
        {kSeekCurrent, -20, 5, 0}, // below 0
        {kSeekBegin, 50, 0, 10},   // beyond the size
        {kSeekCurrent, 2, 5, 7},
        {kSeekEnd, -4, 0, 10},
        {static_cast<kSeekPos>(9), 6, 3, 0},
        // Extreme offsets saturate instead of overflowing.
        {kSeekEnd, LONG_MIN, 4, 10},
        {kSeekEnd, LONG_MAX, 4, 0},
        {kSeekCurrent, LONG_MAX, 5, 10},
        {kSeekCurrent, LONG_MIN, 5, 0},
        {kSeekBegin, LONG_MIN, 5, 0},
    };
    for (Case const& c : kCases) {
        mFile.SetPosition(c.start);
        mFile.Seek(c.origin, c.offset);
        EXPECT_EQ(c.expected, mFile.GetPosition()) << c.origin << " " << c.offset;
    }
    mFile.SetPosition(4);
    // Unlike Seek, SetPosition ignores a target outside 0 to 10 instead of clamping it; 10 itself
    // is allowed.
    mFile.SetPosition(11);
    EXPECT_EQ(4, mFile.GetPosition());
    mFile.SetPosition(-1);
    EXPECT_EQ(4, mFile.GetPosition());
    mFile.SetPosition(10);
    EXPECT_EQ(10, mFile.GetPosition());
}

TEST_F(KMemoryFileTen, WritesNeverGrowTheBuffer) {
    mFile.SetPosition(5);
    EXPECT_EQ(5u, mFile.Write("ABCDEFGH", 8));
    EXPECT_EQ(0, std::memcmp(mBytes, "01234ABCDE", 10));
    EXPECT_EQ(0u, mFile.Write("Z", 1));
    EXPECT_EQ(10, mFile.GetPosition());
    mFile.SetPosition(0);
    // Three characters go in without a terminator, so the '3' behind them survives.
    mFile.Format("<%d>", 7);
    EXPECT_EQ(0, std::memcmp(mBytes, "<7>34ABCDE", 10));
    // Longer than what is left: cut, never past the block.
    mFile.SetPosition(8);
    mFile.Format("%s", "0123456789");
    EXPECT_EQ(0, std::memcmp(mBytes, "<7>34ABC01", 10));
    EXPECT_EQ(0u, mFile.Write(nullptr, 1));
}

TEST_F(KMemoryFileTen, ReadStringStopsAtNewlineSizeOrEnd) {
    char lText[] = "ab\ncdef";
    ASSERT_TRUE(mFile.Open(lText, 7));
    char lLine[8];
    EXPECT_EQ(lLine, mFile.ReadString(lLine, 8));
    EXPECT_STREQ("ab\n", lLine);
    EXPECT_EQ(lLine, mFile.ReadString(lLine, 3));
    EXPECT_STREQ("cd", lLine);
    EXPECT_EQ(lLine, mFile.ReadString(lLine, 8));
    EXPECT_STREQ("ef", lLine);
    // At the end: the buffer with an empty text, not null.
    EXPECT_EQ(lLine, mFile.ReadString(lLine, 8));
    EXPECT_STREQ("", lLine);
    EXPECT_TRUE(mFile.EndOfFile());
    EXPECT_EQ(nullptr, mFile.ReadString(nullptr, 8));
    EXPECT_EQ(nullptr, mFile.ReadString(lLine, 0));
}

// A closed memory file counts as at its end, and opening by name is refused in both forms.
// Truncate fails even on an open block.
TEST(KMemoryFile, ClosedAndByNameAnswers) {
    KMemoryFile lFile;
    EXPECT_FALSE(lFile.IsOpened());
    EXPECT_TRUE(lFile.EndOfFile());
    EXPECT_FALSE(lFile.Open(nullptr, 4));
    EXPECT_FALSE(lFile.Open("some.bin", kFileRead, false));
    EXPECT_FALSE(lFile.Open("some.bin", "rb"));
    char lBuffer[4] = {};
    EXPECT_EQ(0u, lFile.Read(lBuffer, 4));
    EXPECT_EQ(0u, lFile.Write(lBuffer, 4));
    EXPECT_EQ(nullptr, lFile.ReadString(lBuffer, 4));
    EXPECT_EQ(0, lFile.GetPosition());
    lFile.Seek(kSeekBegin, 2);
    lFile.Format("x");

    ASSERT_TRUE(lFile.Open(lBuffer, 4));
    EXPECT_EQ(-1, lFile.Truncate(2));
    EXPECT_STREQ("", lFile.GetFullFileName().ToChars());
    EXPECT_EQ(0, lFile.GetError());
    lFile.Close();
    EXPECT_FALSE(lFile.IsOpened());
    EXPECT_EQ(0, lFile.GetPosition());
}

}  // namespace
