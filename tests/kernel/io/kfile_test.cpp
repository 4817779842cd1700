/*
 * Exercises KFile against real files in temporary directories, along with the byte-swapping,
 * path-conversion and wide-open helpers that come with it. Most tests write known bytes, open
 * them, make a chain of calls and then check either the stream's answers or the bytes left on disk
 * after Close. Order matters inside such a chain, because each read, write or seek starts from the
 * position the previous call left. The KFileBytes fixture bundles directory, path and open file
 * for the read tests; the other tests build their own.
 */
#include "kernel/io/kfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using vyntest::ReadBytes;
using vyntest::ReadText;
using vyntest::TempDir;
using vyntest::WriteBytes;
using vyntest::WriteText;

// Reverses the bytes of one value whatever its type, so a 16-bit 1 (00 01) becomes 01 00, which is
// 256. Floating values are checked by swapping twice, since a swapped double has no meaningful
// value to compare with.
TEST(KSwab, ReversesBytes) {
    EXPECT_EQ(0x44332211, kSwab<int>(0x11223344));
    EXPECT_EQ(0x44332211u, kSwab<unsigned int>(0x11223344u));
    EXPECT_EQ(static_cast<short>(0x3412), kSwab<short>(static_cast<short>(0x1234)));
    EXPECT_EQ(256, kSwab<unsigned short>(1));
    EXPECT_EQ(0x0807060504030201ll, kSwab<long long>(0x0102030405060708ll));
    double lValue = 1234.5;
    EXPECT_EQ(lValue, kSwab(kSwab(lValue)));
    float lFloat = -3.25f;
    EXPECT_EQ(lFloat, kSwab(kSwab(lFloat)));
}

TEST(KFile, ModeTextsDecideWhatTheStreamAllows) {
    TempDir lDir;
    std::string lPath = lDir.File("modes.bin");
    ASSERT_TRUE(WriteText(lPath, "old"));

    // One object serves all five openings below, so each Close must leave it ready for another
    // Open with a different mode.
    KFile lFile;
    // Mode 2 with text: "w+t" empties the file and can read back.
    ASSERT_TRUE(lFile.Open(lPath.c_str(), kFileReadWrite, true));
    EXPECT_EQ(3u, lFile.Write("abc", 3));
    // C streams opened for update need a positioning between a write and a following read; here it
    // also brings the read back to the first byte.
    lFile.SetPosition(0);
    char lBuffer[8] = {};
    // Eight bytes are asked for and three exist: the count tells how many arrived, and the zeroed
    // buffer supplies the terminator for the text comparison.
    EXPECT_EQ(3u, lFile.Read(lBuffer, 8));
    EXPECT_STREQ("abc", lBuffer);
    lFile.Close();
    EXPECT_EQ("abc", ReadText(lPath));

    // Mode 0: "rb" reads and cannot write.
    ASSERT_TRUE(lFile.Open(lPath.c_str(), kFileRead, false));
    EXPECT_EQ(0u, lFile.Write("x", 1));
    lFile.Close();
    EXPECT_EQ("abc", ReadText(lPath));

    // Mode 3: appends.
    ASSERT_TRUE(lFile.Open(lPath.c_str(), kFileAppend, false));
    EXPECT_EQ(2u, lFile.Write("de", 2));
    lFile.Close();
    EXPECT_EQ("abcde", ReadText(lPath));

    // Mode 1: empties and cannot read.
    ASSERT_TRUE(lFile.Open(lPath.c_str(), kFileWrite, false));
    EXPECT_EQ(0u, lFile.Read(lBuffer, 1));
    lFile.Close();
    EXPECT_EQ("", ReadText(lPath));

    // An explicit mode text.
    ASSERT_TRUE(lFile.Open(lPath.c_str(), "w+b"));
    EXPECT_TRUE(lFile.IsOpened());
    lFile.Close();
    EXPECT_FALSE(lFile.IsOpened());
}

// The name is stored even when opening fails, so a caller can still report which file was missing.
// A mode number outside the enumeration is refused rather than mapped to a default.
TEST(KFile, FailedOpenKeepsThePath) {
    TempDir lDir;
    std::string lPath = lDir.File("missing.bin");
    KFile lFile;
    EXPECT_FALSE(lFile.Open(lPath.c_str(), kFileRead, false));
    EXPECT_FALSE(lFile.IsOpened());
    EXPECT_STREQ(lPath.c_str(), lFile.GetFullFileName().ToChars());
    EXPECT_FALSE(lFile.Open(lPath.c_str(), static_cast<kFileMode>(7), false));
}

TEST(KFile, ClosedFileAnswers) {
    KFile lFile;
    // The odd starting values (77, 'z') show that a failed read returns 0 and leaves the caller's
    // variable alone; testing the return value alone would miss an overwrite.
    char lBuffer[4] = {'q', 'q', 'q', 0};
    int lInt = 77;
    unsigned int lUInt = 77;
    short lShort = 77;
    unsigned short lUShort = 77;
    char lChar = 'z';
    unsigned char lUChar = 'z';
    EXPECT_EQ(0u, lFile.Read(lBuffer, 4));
    EXPECT_EQ(0u, lFile.Write(lBuffer, 4));
    EXPECT_EQ(nullptr, lFile.ReadString(lBuffer, 4));
    EXPECT_EQ(0, lFile.ReadInt32(&lInt, false));
    EXPECT_EQ(0u, lFile.ReadUInt32(&lUInt, true));
    EXPECT_EQ(0, lFile.ReadInt16(&lShort, false));
    EXPECT_EQ(0u, lFile.ReadUInt16(&lUShort, false));
    EXPECT_EQ(0, lFile.ReadChar(&lChar));
    EXPECT_EQ(0u, lFile.ReadUChar(&lUChar));
    EXPECT_EQ(77, lInt);
    EXPECT_EQ(77u, lUInt);
    EXPECT_EQ(77, lShort);
    EXPECT_EQ(77, lUShort);
    EXPECT_EQ('z', lChar);
    EXPECT_EQ('z', lUChar);
    EXPECT_EQ(0, lFile.GetPosition());
    EXPECT_EQ(-1, lFile.Truncate(0));
    // A file that was never opened is not at its end and has no error, so a loop waiting for
    // EndOfFile would not stop on it.
    EXPECT_FALSE(lFile.EndOfFile());
    EXPECT_EQ(0, lFile.GetError());
    EXPECT_FALSE(lFile.IsOpened());
    // These calls return nothing to compare; the test demands that they do no harm without a
    // stream.
    lFile.Seek(kSeekEnd, 0);
    lFile.SetPosition(3);
    lFile.ClearError();
    lFile.Format("%d", 5);
    lFile.Close();
    EXPECT_STREQ("", lFile.GetFullFileName().ToChars());
}

class KFileBytes : public ::testing::Test {
protected:
    // Writes the bytes to a fresh file and opens it for binary reading. A failing ASSERT leaves
    // just this helper, not the test that called it, so the test body would go on with a closed
    // file.
    void OpenWith(std::vector<uint8_t> const& pBytes) {
        mPath = mDir.File("bytes.bin");
        ASSERT_TRUE(WriteBytes(mPath, pBytes));
        ASSERT_TRUE(mFile.Open(mPath.c_str(), kFileRead, false));
    }
    // Members are destroyed in reverse order, so the file object goes before the directory that
    // holds its file.
    TempDir mDir;
    std::string mPath;
    KFile mFile;
};

TEST_F(KFileBytes, IntegerReadsWithAndWithoutSwap) {
    OpenWith({0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x04, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F,
              0x80, 0x80});
    int lInt = 0;
    // The expected values assume a little-endian machine: bytes 01 02 03 04 read plainly give
    // 0x04030201, and swapped give 0x01020304.
    EXPECT_EQ(0x04030201, mFile.ReadInt32(&lInt, false));
    EXPECT_EQ(0x01020304, mFile.ReadInt32(&lInt, true));
    EXPECT_EQ(0x01020304, lInt);
    short lShort = 0;
    EXPECT_EQ(32767, mFile.ReadInt16(&lShort, false));
    // FF 7F read plainly is 0x7FFF, or 32767. Swapped it is 0xFF7F, which is -129 as a signed
    // short and 65407 as an unsigned one.
    EXPECT_EQ(-129, mFile.ReadInt16(&lShort, true));
    unsigned short lUShort = 0;
    EXPECT_EQ(32767u, mFile.ReadUInt16(&lUShort, false));
    EXPECT_EQ(65407u, mFile.ReadUInt16(&lUShort, true));
    char lChar = 0;
    // Byte 0x80 gives -128 here because plain char is signed on the platforms this test expects;
    // the unsigned read of the same byte gives 128.
    EXPECT_EQ(-128, mFile.ReadChar(&lChar));
    unsigned char lUChar = 0;
    EXPECT_EQ(128u, mFile.ReadUChar(&lUChar));
    // 4+4 bytes of int, four times 2 of short and 2 single bytes add up to 18, so no read took
    // more than its width.
    EXPECT_EQ(18, mFile.GetPosition());
}

TEST_F(KFileBytes, ShortIntegerReadLeavesTheVariable) {
    OpenWith({0xAB, 0xCD});
    int lInt = 12345;
    // Two bytes cannot fill an int: the result is 0, the variable keeps its value and the end mark
    // is set. From position 1 a short fails the same way, with one byte left.
    EXPECT_EQ(0, mFile.ReadInt32(&lInt, false));
    EXPECT_EQ(12345, lInt);
    EXPECT_TRUE(mFile.EndOfFile());
    mFile.SetPosition(1);
    unsigned short lUShort = 9;
    EXPECT_EQ(0u, mFile.ReadUInt16(&lUShort, true));
    EXPECT_EQ(9, lUShort);
    EXPECT_EQ(0, mFile.ReadInt32(nullptr, false));
}

TEST_F(KFileBytes, LinesAndPositions) {
    OpenWith({'o', 'n', 'e', '\n', 't', 'w', 'o'});
    char lLine[16];
    ASSERT_NE(nullptr, mFile.ReadString(lLine, sizeof(lLine)));
    EXPECT_STREQ("one\n", lLine);
    // A size of 3 leaves room for two characters and the terminator, so the line is split and the
    // next call goes on with its rest.
    ASSERT_NE(nullptr, mFile.ReadString(lLine, 3));
    EXPECT_STREQ("tw", lLine);
    ASSERT_NE(nullptr, mFile.ReadString(lLine, sizeof(lLine)));
    EXPECT_STREQ("o", lLine);
    EXPECT_EQ(nullptr, mFile.ReadString(lLine, sizeof(lLine)));
    EXPECT_TRUE(mFile.EndOfFile());
    mFile.ClearError();
    EXPECT_FALSE(mFile.EndOfFile());

    // The file has 7 bytes, and offsets from the end are added: 7 - 3 = 4, then 4 - 2 = 2.
    // KMemoryFile counts the other way from the end.
    mFile.Seek(kSeekEnd, -3);
    EXPECT_EQ(4, mFile.GetPosition());
    mFile.Seek(kSeekCurrent, -2);
    EXPECT_EQ(2, mFile.GetPosition());
    // An unknown origin counts from the beginning.
    mFile.Seek(static_cast<kSeekPos>(9), 5);
    EXPECT_EQ(5, mFile.GetPosition());
}

// Positionings to where the stream already is are skipped: every mix of
// reads, line reads, seeks and writes still lands where asked, and the end
// mark clears as a positioning clears it.
TEST_F(KFileBytes, PositioningsAfterReadsSeeksAndWritesLandWhereAsked) {
    OpenWith({'a', 'b', 'c', 'd', '\n', 'e', 'f'});
    char lBytes[8] = {};
    mFile.SetPosition(2);
    ASSERT_EQ(2u, mFile.Read(lBytes, 2));
    EXPECT_EQ('c', lBytes[0]);
    mFile.SetPosition(4);  // where the read left it
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('\n', lBytes[0]);
    mFile.SetPosition(0);
    char lLine[8];
    ASSERT_NE(nullptr, mFile.ReadString(lLine, sizeof(lLine)));
    mFile.SetPosition(5);
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('e', lBytes[0]);
    // The reads stand at 6, so this goes back to 3; a remembered position that missed the relative
    // seek would make the next SetPosition(6) look needless and read 'd'.
    mFile.Seek(kSeekCurrent, -3);
    mFile.SetPosition(6);
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('f', lBytes[0]);
    // At the end: a short read marks it; a positioning to the same place
    // clears it as before.
    EXPECT_EQ(0u, mFile.Read(lBytes, 1));
    EXPECT_TRUE(mFile.EndOfFile());
    mFile.SetPosition(7);
    EXPECT_FALSE(mFile.EndOfFile());
    mFile.SetPosition(1);
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('b', lBytes[0]);
    // A little ahead: stepped over, as far as a seek goes, past the end too.
    mFile.SetPosition(5);
    EXPECT_EQ(5, mFile.GetPosition());
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('e', lBytes[0]);
    // Positions beyond the 7 bytes are accepted and reported as they are. The end mark appears
    // when a read fails there, not on arrival.
    mFile.SetPosition(40);
    EXPECT_EQ(40, mFile.GetPosition());
    EXPECT_FALSE(mFile.EndOfFile());
    EXPECT_EQ(0u, mFile.Read(lBytes, 1));
    mFile.SetPosition(0);
    ASSERT_EQ(2u, mFile.Read(lBytes, 2));
    EXPECT_EQ('a', lBytes[0]);
    EXPECT_EQ(2, mFile.GetPosition());
    mFile.Close();

    // A write between reads: the positioning after it is never skipped.
    ASSERT_TRUE(mFile.Open(mPath.c_str(), "r+b"));
    ASSERT_EQ(2u, mFile.Read(lBytes, 2));
    // Already at 2, yet the C library needs a positioning between this read and the write that
    // follows.
    mFile.SetPosition(2);
    ASSERT_EQ(1u, mFile.Write("X", 1));
    mFile.SetPosition(3);
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('d', lBytes[0]);
    mFile.SetPosition(2);
    ASSERT_EQ(1u, mFile.Read(lBytes, 1));
    EXPECT_EQ('X', lBytes[0]);
}

TEST(KFile, FormatWritesTheWholeText) {
    TempDir lDir;
    std::string lPath = lDir.File("format.txt");
    KFile lFile;
    ASSERT_TRUE(lFile.Open(lPath.c_str(), kFileWrite, true));
    lFile.Format("%s=%d;", "count", 42);
    // Longer than the work buffer: written whole, nothing overrun.
    std::string lLong(20000, 'x');
    lFile.Format("%s", lLong.c_str());
    lFile.Close();
    EXPECT_EQ("count=42;" + lLong, ReadText(lPath));
}

TEST(KFile, TruncateRemoveRename) {
    TempDir lDir;
    std::string lPath = lDir.File("t.bin");
    std::string lOther = lDir.File("u.bin");
    ASSERT_TRUE(WriteText(lPath, "0123456789"));
    KFile lFile;
    ASSERT_TRUE(lFile.Open(lPath.c_str(), "r+b"));
    // Truncate sets the length in both directions: cutting to 4 keeps "0123", and growing to 6
    // adds two zero bytes.
    EXPECT_EQ(0, lFile.Truncate(4));
    EXPECT_EQ(0, lFile.Truncate(6));
    lFile.Close();
    EXPECT_EQ((std::vector<uint8_t>{'0', '1', '2', '3', 0, 0}), ReadBytes(lPath));

    EXPECT_EQ(0, KFile::Rename(lPath.c_str(), lOther.c_str()));
    // The first call moved the file away, so repeating it must report failure with a nonzero
    // result; Remove follows the same convention.
    EXPECT_NE(0, KFile::Rename(lPath.c_str(), lOther.c_str()));
    EXPECT_EQ(0, KFile::Remove(lOther.c_str()));
    EXPECT_NE(0, KFile::Remove(lOther.c_str()));
}

TEST(KFile, ReopenWithoutCloseDoesNotLeak) {
    TempDir lDir;
    std::string lPath = lDir.File("twice.bin");
    ASSERT_TRUE(WriteText(lPath, "abc"));
    KFile lFile;
    ASSERT_TRUE(lFile.Open(lPath.c_str(), "rb"));
    // A second Open on an open object succeeds and reads from the first byte again.
    ASSERT_TRUE(lFile.Open(lPath.c_str(), "rb"));
    char lByte = 0;
    EXPECT_EQ('a', lFile.ReadChar(&lByte));
}

TEST(KPathUtilities, NoConversionOnThisPlatform) {
    // Starting with a known text shows that a refused conversion leaves the result string alone.
    KString lResult("unchanged");
    EXPECT_FALSE(KPathUtilities::ConvertFromHFSToPOSIX("a:b", lResult));
    EXPECT_FALSE(KPathUtilities::ConvertFromHFSToWindows("a:b", lResult));
    EXPECT_FALSE(KPathUtilities::ConvertFromPOSIXToHFS("/a/b", lResult));
    EXPECT_FALSE(KPathUtilities::ConvertFromPOSIXToWindows("/a/b", lResult));
    EXPECT_FALSE(KPathUtilities::ConvertFromWindowsToHFS("c:\\a", lResult));
    EXPECT_FALSE(KPathUtilities::ConvertFromWindowsToPOSIX("c:\\a", lResult));
    EXPECT_STREQ("unchanged", lResult.ToChars());
}

TEST(WideCharFileOpen, StoresNullOnFailure) {
    // A non-null start value, never used as a stream, proves that the call itself stores the null.
    FILE* lStream = reinterpret_cast<FILE*>(1);
    EXPECT_FALSE(WideCharFileOpen(&lStream, "/nonexistent-dir/x", "rb"));
    EXPECT_EQ(nullptr, lStream);
}

}  // namespace
