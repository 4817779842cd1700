/*
 * Exercises a file layer that appends a CRC-32 to what is written through it and can later verify
 * the stored value. Two helpers carry much of the work: one writes bytes through the layer and
 * closes it, which is when the four CRC bytes are added, and the other reopens the file and asks
 * whether it still checks. The tests compare the stored bytes, damage them and check again. The
 * CRC arithmetic is also tested alone, without a file.
 */
#include "kernel/io/kcrcfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

using vyntest::ReadBytes;
using vyntest::TempDir;
using vyntest::WriteBytes;

// A linear congruential generator with a fixed start state, so equal sizes give equal bytes on
// each run and a failure can be repeated.
std::vector<uint8_t> Pattern(size_t pSize) {
    std::vector<uint8_t> lBytes(pSize);
    uint32_t lState = 12345;
    for (uint8_t& b : lBytes) {
        lState = lState * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after very few
        // steps.
        b = static_cast<uint8_t>(lState >> 16);
    }
    return lBytes;
}

// Writes pData through a CRC layer over a "w+b" bottom and closes the top.
void WriteProtected(std::string const& pPath, std::vector<uint8_t> const& pData, long pCloseAt = -1) {
    // On the heap because the CRC layer below is told to own it (last argument true).
    KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom->Open(pPath.c_str(), "w+b"));
    KCrcFile lCrc(0, lBottom, KChainedFile::kWrite, true);
    ASSERT_EQ(pData.size(), lCrc.Write(pData.data(), static_cast<unsigned int>(pData.size())));
    // Moves away from the end first, so that Close has to find the end of the file by itself.
    if (pCloseAt >= 0) lCrc.SetPosition(pCloseAt);
    lCrc.Close();
}

// Returns false both when the file cannot be opened and when its CRC is wrong, so a false result
// alone does not tell which. The bottom is a local object here, hence the layer does not own it.
bool CheckFile(std::string const& pPath) {
    KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
    if (!lBottom.Open(pPath.c_str(), "rb")) return false;
    KCrcFile lCheck(0, &lBottom, KChainedFile::kRead, false);
    bool lOk = lCheck.CheckCrc();
    lBottom.Close();
    return lOk;
}

TEST(KCrcFile, PublishedCheckValueAndTable) {
    EXPECT_EQ(0xFC891918u, KCrcFile::Compute("123456789", 9));
    // With no input the start value 0xFFFFFFFF is only complemented, which gives 0.
    EXPECT_EQ(0u, KCrcFile::Compute("", 0));
    KCrcFile lLayer(0, nullptr, KChainedFile::kClosed, false);
    EXPECT_EQ(0u, lLayer.GetTableEntry(0));
    EXPECT_EQ(0x04C11DB7u, lLayer.GetTableEntry(1));
    // The table is not bit-reflected: entry 2 is entry 1 shifted left by one, 0x04C11DB7 * 2 =
    // 0x09823B6E.
    EXPECT_EQ(0x09823B6Eu, lLayer.GetTableEntry(2));
    // The residue of any block followed by its complemented CRC, MSB first.
    std::vector<uint8_t> lData = Pattern(37);
    uint32_t lCrc = KCrcFile::Compute(lData.data(), lData.size());
    for (int s = 24; s >= 0; s -= 8) lData.push_back(static_cast<uint8_t>(lCrc >> s));
    // Update takes and returns the raw register without the final complement, so the residue is
    // compared directly.
    EXPECT_EQ(KCrcFile::kResidue, KCrcFile::Update(0xFFFFFFFFu, lData.data(), lData.size()));
}

TEST(KCrcFile, FastPathMatchesTheBytewiseLoop) {
    KCrcFile lLayer(0, nullptr, KChainedFile::kClosed, false);
    std::vector<uint8_t> lData = Pattern(300);
    // Starts 0 to 8 cover each alignment within eight bytes, and lengths in steps of 7 leave every
    // remainder modulo 8.
    for (size_t lStart = 0; lStart < 9; ++lStart) {
        for (size_t lLength = 0; lLength + lStart <= lData.size(); lLength += 7) {
            uint32_t lSlow = 0xFFFFFFFFu;
            for (size_t i = lStart; i < lStart + lLength; ++i)
                lSlow = (lSlow << 8) ^ lLayer.GetTableEntry(static_cast<int>((lSlow >> 24) ^ lData[i]));
            ASSERT_EQ(lSlow, KCrcFile::Update(0xFFFFFFFFu, lData.data() + lStart, lLength))
                << lStart << "+" << lLength;
        }
    }
}

TEST(KCrcFile, WrittenFileChecksAndEveryTamperedByteFails) {
    TempDir lDir;
    std::string lPath = lDir.File("crc.bin");
    std::vector<uint8_t> lData = Pattern(41);
    WriteProtected(lPath, lData);
    std::vector<uint8_t> lStored = ReadBytes(lPath);
    ASSERT_EQ(lData.size() + 4, lStored.size());
    EXPECT_TRUE(std::equal(lData.begin(), lData.end(), lStored.begin()));
    EXPECT_TRUE(CheckFile(lPath));
    // Runs over all 45 stored bytes, so the last four rounds damage the CRC itself and not the
    // data.
    for (size_t i = 0; i < lStored.size(); ++i) {
        std::vector<uint8_t> lTampered = lStored;
        lTampered[i] ^= 0x20;
        ASSERT_TRUE(WriteBytes(lPath, lTampered));
        EXPECT_FALSE(CheckFile(lPath)) << "byte " << i;
    }
    // Truncated by one byte.
    ASSERT_TRUE(WriteBytes(lPath, std::vector<uint8_t>(lStored.begin(), lStored.end() - 1)));
    EXPECT_FALSE(CheckFile(lPath));
}

TEST(KCrcFile, LargeFileAcrossReadChunks) {
    TempDir lDir;
    std::string lPath = lDir.File("large.bin");
    std::vector<uint8_t> lData = Pattern(200000);
    WriteProtected(lPath, lData);
    EXPECT_TRUE(CheckFile(lPath));
    std::vector<uint8_t> lStored = ReadBytes(lPath);
    // Flips one bit in the last quarter of the file, which a check that stopped early would miss.
    lStored[150001] ^= 1;
    ASSERT_TRUE(WriteBytes(lPath, lStored));
    EXPECT_FALSE(CheckFile(lPath));
}

TEST(KCrcFile, CloseAppendsAtTheEndWhereverThePosition) {
    TempDir lDir;
    std::string lPath = lDir.File("middle.bin");
    std::vector<uint8_t> lData = Pattern(100);
    WriteProtected(lPath, lData, 10);
    std::vector<uint8_t> lStored = ReadBytes(lPath);
    // 100 data bytes plus 4. A CRC written at position 10 would have left 100 bytes and
    // overwritten bytes 10 to 13.
    ASSERT_EQ(104u, lStored.size());
    EXPECT_TRUE(std::equal(lData.begin(), lData.end(), lStored.begin()));
    EXPECT_TRUE(CheckFile(lPath));
}

TEST(KCrcFile, CheckIsReadOnlyAndKeepsThePosition) {
    TempDir lDir;
    std::string lPath = lDir.File("keep.bin");
    WriteProtected(lPath, Pattern(64));
    std::vector<uint8_t> lBefore = ReadBytes(lPath);

    KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom.Open(lPath.c_str(), "r+b"));
    lBottom.SetPosition(17);
    {
        KCrcFile lCheck(0, &lBottom, KChainedFile::kRead, false);
        EXPECT_TRUE(lCheck.CheckCrc());
        EXPECT_EQ(17, lBottom.GetPosition());
    }
    // The temporary layer is gone; the bottom stays open, the file unchanged.
    EXPECT_TRUE(lBottom.IsOpened());
    lBottom.Close();
    EXPECT_EQ(lBefore, ReadBytes(lPath));
}

TEST(KCrcFile, WriteModeNeverChecks) {
    TempDir lDir;
    std::string lPath = lDir.File("w.bin");
    WriteProtected(lPath, Pattern(20));
    KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom.Open(lPath.c_str(), "r+b"));
    KCrcFile lLayer(0, &lBottom, KChainedFile::kWrite, false);
    // The file itself is valid, so the refusal comes from the mode.
    EXPECT_FALSE(lLayer.CheckCrc());
    KCrcFile lClosed(0, nullptr, KChainedFile::kRead, false);
    EXPECT_FALSE(lClosed.CheckCrc());
    lBottom.Close();
}

TEST(KCrcFile, MemoryImageAndBottomLayer) {
    TempDir lDir;
    std::string lPath = lDir.File("bottom.bin");
    // A CRC layer with no inner layer opens its own file.
    {
        KCrcFile lLayer(0, nullptr, KChainedFile::kClosed, false);
        ASSERT_TRUE(lLayer.Open(lPath.c_str(), "w+b"));
        EXPECT_EQ(9u, lLayer.Write("123456789", 9));
        lLayer.Close();
    }
    std::vector<uint8_t> lStored = ReadBytes(lPath);
    ASSERT_EQ(13u, lStored.size());
    EXPECT_EQ((std::vector<uint8_t>{0xFC, 0x89, 0x19, 0x18}), std::vector<uint8_t>(lStored.begin() + 9, lStored.end()));

    KChainedFile lMemory(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lMemory.Open(lStored.data(), static_cast<unsigned int>(lStored.size())));
    KCrcFile lCheck(0, &lMemory, KChainedFile::kRead, false);
    EXPECT_TRUE(lCheck.CheckCrc());
    // The change is made in the vector after Open, and the next check sees it: the memory file
    // works on the caller's buffer, which must therefore stay alive and not be reallocated.
    lStored[3] ^= 4;
    EXPECT_FALSE(lCheck.CheckCrc());
}

}  // namespace
