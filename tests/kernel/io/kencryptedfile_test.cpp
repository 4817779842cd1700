/*
 * Tests a file layer that enciphers everything after a plain header in 16-byte Twofish blocks.
 * Positions are absolute in the file, header included, while block numbers start at 0 where the
 * header ends. The layer holds written bytes back until it needs another block or is closed, so
 * tests close the writer before they look at the stored bytes. The fixture builds writers and
 * readers over a common path, and results are compared with a plain copy, with the cipher called
 * directly or with the raw file.
 */
#include "kernel/io/kencryptedfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/io/kcrcfile.h"
#include "kernel/io/ktwofish.h"
#include "tests/support/testsupport.h"

namespace {

using vyntest::DescribeDifference;
using vyntest::ReadBytes;
using vyntest::TempDir;
using vyntest::WriteBytes;

const char kKey[16] = {'k', 'e', 'y', '-', 'o', 'f', '-', 's', 'i', 'x', 't', 'e', 'e', 'n', '!', '?'};

// The seed parameter lets the random test give each write different bytes, so that data left over
// from an earlier write shows up as a difference.
std::vector<uint8_t> PatternEncryptedfile(size_t pSize, uint32_t pSeed = 7) {
    std::vector<uint8_t> lBytes(pSize);
    for (uint8_t& b : lBytes) {
        pSeed = pSeed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(pSeed >> 16);
    }
    return lBytes;
}

// A file with a plain header of pHeader bytes and an enciphered layer after it.
class EncryptedFixture : public ::testing::Test {
protected:
    std::string Path() const { return mDir.File("enc.bin"); }

    // Bottom opened "w+b", header written, cipher layer owning the bottom.
    KEncryptedFile* CreateWriter(int pHeader) {
        // From here on the returned layer owns the bottom. The caller has to close and delete only
        // the layer.
        KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
        EXPECT_TRUE(lBottom->Open(Path().c_str(), "w+b"));
        std::vector<uint8_t> lHeader(static_cast<size_t>(pHeader), 'H');
        // Also moves the bottom to pHeader, the position where the enciphered region begins.
        lBottom->Write(lHeader.data(), static_cast<unsigned int>(lHeader.size()));
        return new KEncryptedFile(kKey, pHeader, lBottom, KChainedFile::kWrite, true);
    }

    // With the defaults the file is opened for reading. Tests that edit pass "r+b" together with
    // kWrite, because "w+b" would empty the file.
    KEncryptedFile* OpenReader(int pHeader, char const* pModeText = "rb",
                               KChainedFile::EMode pMode = KChainedFile::kRead) {
        KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
        EXPECT_TRUE(lBottom->Open(Path().c_str(), pModeText));
        lBottom->SetPosition(pHeader);
        return new KEncryptedFile(kKey, pHeader, lBottom, pMode, true);
    }

    std::vector<uint8_t> ReadAll(int pHeader, unsigned int pCount) {
        KEncryptedFile* lReader = OpenReader(pHeader);
        std::vector<uint8_t> lOut(pCount);
        unsigned int lGot = lReader->Read(lOut.data(), pCount);
        // Cut to what was really delivered, so a short read appears as a size difference in the
        // caller's comparison.
        lOut.resize(lGot);
        lReader->Close();
        delete lReader;
        return lOut;
    }

    TempDir mDir;
};

TEST_F(EncryptedFixture, PartialBlockIsCompletedWithZeros) {
    KEncryptedFile* lWriter = CreateWriter(100);
    // With only the header present there is no block yet, which is reported as -1.
    EXPECT_EQ(-1, lWriter->GetLastBlockIndex());
    EXPECT_EQ(100, lWriter->GetPosition());
    EXPECT_EQ(5u, lWriter->Write("hello", 5));
    lWriter->Close();
    delete lWriter;

    std::vector<uint8_t> lStored = ReadBytes(Path());
    // 100 header bytes plus one full block: the 5 bytes of text are filled up to 16.
    ASSERT_EQ(116u, lStored.size());
    EXPECT_EQ(std::vector<uint8_t>(100, 'H'), std::vector<uint8_t>(lStored.begin(), lStored.begin() + 100));
    // The remaining 11 bytes are zero by aggregate initialization, the same filling the layer must
    // use.
    uint8_t lPlain[16] = {'h', 'e', 'l', 'l', 'o'};
    uint8_t lExpected[16];
    KTwofish(reinterpret_cast<uint8_t const*>(kKey)).EncryptBlock(lPlain, lExpected);
    EXPECT_EQ(0, std::memcmp(lExpected, lStored.data() + 100, 16));
}

TEST_F(EncryptedFixture, WritesAcrossBlocksReadBack) {
    std::vector<uint8_t> lData = PatternEncryptedfile(32);
    KEncryptedFile* lWriter = CreateWriter(7);
    EXPECT_EQ(20u, lWriter->Write(lData.data(), 20));
    // The first write ended 4 bytes into block 1, so this one has to go on inside a block that is
    // already partly filled.
    EXPECT_EQ(12u, lWriter->Write(lData.data() + 20, 12));
    EXPECT_EQ(39, lWriter->GetPosition());
    lWriter->Close();
    delete lWriter;
    // 32 is exactly two blocks, so no filling is added.
    EXPECT_EQ(7u + 32u, ReadBytes(Path()).size());
    std::vector<uint8_t> lBack = ReadAll(7, 32);
    EXPECT_EQ(lData, lBack) << DescribeDifference(lData, lBack);
    // Bytes on disk are not the plain ones.
    std::vector<uint8_t> lStored = ReadBytes(Path());
    EXPECT_NE(lData, std::vector<uint8_t>(lStored.begin() + 7, lStored.end()));
}

// Random writes against a plain model: block arithmetic at every offset.
TEST_F(EncryptedFixture, RandomWritesMatchAPlainModel) {
    // Not a multiple of 16, so a mix-up of file positions and positions relative to the header
    // would show.
    const int kStart = 13;
    std::vector<uint8_t> lModel;
    KEncryptedFile* lWriter = CreateWriter(kStart);
    uint32_t lSeed = 99;
    for (int lStep = 0; lStep < 300; ++lStep) {
        lSeed = lSeed * 1103515245u + 12345u;
        // The position is at most the current size, so a write may overlap or append but never
        // leaves a gap whose content would be undefined for the model.
        size_t lAt = (lSeed >> 8) % (lModel.size() + 1);
        // Gives 1 to 40 bytes, enough to touch up to four blocks, for example 40 bytes from offset
        // 15 of a block.
        size_t lCount = 1 + (lSeed >> 20) % 40;
        std::vector<uint8_t> lBytes = PatternEncryptedfile(lCount, lSeed);
        lWriter->SetPosition(static_cast<long>(kStart + lAt));
        ASSERT_EQ(lCount, lWriter->Write(lBytes.data(), static_cast<unsigned int>(lCount)));
        if (lModel.size() < lAt + lCount) lModel.resize(lAt + lCount);
        std::memcpy(lModel.data() + lAt, lBytes.data(), lCount);
        // Read back through the same layer now and then.
        if (lStep % 37 == 0) {
            // The layer is still open, so the read must also deliver bytes that have not reached
            // the file yet. The next round sets its own position again.
            lWriter->SetPosition(kStart);
            std::vector<uint8_t> lNow(lModel.size());
            ASSERT_EQ(lModel.size(), lWriter->Read(lNow.data(), static_cast<unsigned int>(lNow.size())));
            ASSERT_EQ(lModel, lNow) << "step " << lStep << DescribeDifference(lModel, lNow);
        }
    }
    lWriter->Close();
    delete lWriter;
    // Rounds up to whole blocks: 33 bytes give (33 + 15) / 16 = 3 blocks, or 48 bytes on disk.
    size_t lBlocks = (lModel.size() + 15) / 16;
    EXPECT_EQ(kStart + 16 * lBlocks, ReadBytes(Path()).size());
    std::vector<uint8_t> lBack = ReadAll(kStart, static_cast<unsigned int>(lModel.size()));
    EXPECT_EQ(lModel, lBack) << DescribeDifference(lModel, lBack);
}

TEST_F(EncryptedFixture, RewriteMidBlockChangesOnlyThoseBytes) {
    std::vector<uint8_t> lData = PatternEncryptedfile(48);
    KEncryptedFile* lWriter = CreateWriter(0);
    ASSERT_EQ(48u, lWriter->Write(lData.data(), 48));
    lWriter->Close();
    delete lWriter;

    KEncryptedFile* lEditor = OpenReader(0, "r+b", KChainedFile::kWrite);
    // Bytes 22 to 25 lie at offsets 6 to 9 of block 1. The whole block has to be deciphered,
    // changed and enciphered again, or its other 12 bytes would be lost.
    lEditor->SetPosition(22);
    EXPECT_EQ(4u, lEditor->Write("WXYZ", 4));
    lEditor->Close();
    delete lEditor;

    std::memcpy(lData.data() + 22, "WXYZ", 4);
    std::vector<uint8_t> lBack = ReadAll(0, 48);
    EXPECT_EQ(lData, lBack) << DescribeDifference(lData, lBack);
    EXPECT_EQ(48u, ReadBytes(Path()).size());
}

TEST_F(EncryptedFixture, ReadNearTheEndStopsAtTheLastBlock) {
    KEncryptedFile* lWriter = CreateWriter(3);
    std::vector<uint8_t> lData = PatternEncryptedfile(32);
    lWriter->Write(lData.data(), 32);
    lWriter->Close();
    delete lWriter;

    KEncryptedFile* lReader = OpenReader(3);
    EXPECT_EQ(1, lReader->GetLastBlockIndex());
    // Six bytes before the end of the file, which is byte 26 of the data.
    lReader->SetPosition(3 + 32 - 6);
    char lOut[10];
    EXPECT_EQ(6u, lReader->Read(lOut, 10));
    EXPECT_EQ(0, std::memcmp(lOut, lData.data() + 26, 6));
    // At the end a read returns 0 and does not repeat the last block.
    EXPECT_EQ(0u, lReader->Read(lOut, 10));
    // Before the enciphered region nothing is delivered.
    lReader->SetPosition(1);
    EXPECT_EQ(0u, lReader->Read(lOut, 4));
    lReader->Close();
    delete lReader;
}

TEST_F(EncryptedFixture, LinesAndFormattedText) {
    KEncryptedFile* lWriter = CreateWriter(5);
    lWriter->Format("first %d\n", 1);  // the terminating zero is written too
    // 5 for the header, 8 characters and the zero: 5 + 8 + 1 = 14.
    EXPECT_EQ(14, lWriter->GetPosition());
    lWriter->Write("second line\nend", 15);
    lWriter->Close();
    delete lWriter;

    KEncryptedFile* lReader = OpenReader(5);
    char lLine[64];
    ASSERT_EQ(lLine, lReader->ReadString(lLine, sizeof(lLine)));
    EXPECT_STREQ("first 1\n", lLine);
    // Starts as 1 so that a read that stores nothing would be noticed. The zero written by Format
    // stands between the two lines and must be consumed before the next line is read.
    char lZero = 1;
    EXPECT_EQ(1u, lReader->Read(&lZero, 1));
    EXPECT_EQ(0, lZero);
    ASSERT_EQ(lLine, lReader->ReadString(lLine, sizeof(lLine)));
    EXPECT_STREQ("second line\n", lLine);
    // The size includes the terminating zero, so 3 gives two characters. Size 1 leaves room only
    // for the zero and still succeeds, while size 0 gives null.
    ASSERT_EQ(lLine, lReader->ReadString(lLine, 3));
    EXPECT_STREQ("en", lLine);
    EXPECT_EQ(lLine, lReader->ReadString(lLine, 1));
    EXPECT_STREQ("", lLine);
    EXPECT_EQ(nullptr, lReader->ReadString(lLine, 0));
    // The rest of the block is zeros; past it a read fails and gives null.
    lReader->SetPosition(5 + 32);
    EXPECT_EQ(nullptr, lReader->ReadString(lLine, sizeof(lLine)));
    lReader->Close();
    delete lReader;
}

TEST_F(EncryptedFixture, PartialTrailingBlockIsZeroFilledBeforeDeciphering) {
    KEncryptedFile* lWriter = CreateWriter(0);
    std::vector<uint8_t> lData = PatternEncryptedfile(16);
    lWriter->Write(lData.data(), 16);
    lWriter->Close();
    delete lWriter;
    std::vector<uint8_t> lStored = ReadBytes(Path());
    lStored.insert(lStored.end(), {0xDE, 0xAD, 0xBE, 0xEF});  // like an appended CRC
    ASSERT_TRUE(WriteBytes(Path(), lStored));

    // The 12 bytes after the four stored ones are zero. Deciphering this block alone gives the
    // expected text, since blocks do not depend on each other.
    uint8_t lCipher[16] = {0xDE, 0xAD, 0xBE, 0xEF};
    uint8_t lExpected[16];
    KTwofish(reinterpret_cast<uint8_t const*>(kKey)).DecryptBlock(lCipher, lExpected);

    KEncryptedFile* lReader = OpenReader(0);
    // The incomplete block counts: 20 bytes on disk make blocks 0 and 1.
    EXPECT_EQ(1, lReader->GetLastBlockIndex());
    uint8_t lOut[32];
    // Block 0 first, so stale cipher bytes would be at hand.
    ASSERT_EQ(32u, lReader->Read(lOut, 32));
    EXPECT_EQ(0, std::memcmp(lOut, lData.data(), 16));
    EXPECT_EQ(0, std::memcmp(lOut + 16, lExpected, 16));
    lReader->Close();
    delete lReader;
}

TEST_F(EncryptedFixture, ReadingThroughAWriteLayerNeverRewritesTheFile) {
    // Full stack as the token file writes it: header, CRC layer, key block,
    // cipher layer over the CRC layer.
    KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom->Open(Path().c_str(), "w+b"));
    lBottom->Write("HEADER", 6);
    KCrcFile* lCrc = new KCrcFile(0, lBottom, KChainedFile::kWrite, true);
    lCrc->Write("KEYBLOCK", 8);
    // The header size is 14, 6 for HEADER and 8 for KEYBLOCK. Each layer owns the one below it, so
    // closing the top closes the whole stack.
    KEncryptedFile* lTop = new KEncryptedFile(kKey, 14, lCrc, KChainedFile::kWrite, true);
    std::vector<uint8_t> lData = PatternEncryptedfile(40);
    ASSERT_EQ(40u, lTop->Write(lData.data(), 40));
    // Order matters here: the last, zero-filled block has to pass through the CRC layer before
    // that layer appends its value.
    lTop->Close();
    delete lTop;
    std::vector<uint8_t> lStored = ReadBytes(Path());
    // The 40 data bytes take 3 blocks, 48 bytes, and the CRC follows in plain form.
    ASSERT_EQ(14u + 48u + 4u, lStored.size());
    {
        KChainedFile lCheckBottom(0, nullptr, KChainedFile::kClosed, false);
        ASSERT_TRUE(lCheckBottom.Open(Path().c_str(), "rb"));
        KCrcFile lCheck(0, &lCheckBottom, KChainedFile::kRead, false);
        EXPECT_TRUE(lCheck.CheckCrc());
        lCheckBottom.Close();
    }

    // Read everything, the trailing CRC bytes included, through a layer in
    // write mode over a file opened for update, then close it.
    KEncryptedFile* lEditor = OpenReader(14, "r+b", KChainedFile::kWrite);
    // 66 - 14 = 52 bytes are three full blocks and the 4 CRC bytes, which count as block 3.
    EXPECT_EQ(3, lEditor->GetLastBlockIndex());
    std::vector<uint8_t> lOut(64);
    EXPECT_EQ(64u, lEditor->Read(lOut.data(), 64));
    EXPECT_TRUE(std::equal(lData.begin(), lData.end(), lOut.begin()));
    // Closing must not write back a block that was only read. Writing block 3 back would store 16
    // bytes over the 4 CRC bytes and let the file grow from 66 to 78.
    lEditor->Close();
    delete lEditor;
    std::vector<uint8_t> lAfter = ReadBytes(Path());
    EXPECT_EQ(lStored, lAfter) << DescribeDifference(lStored, lAfter);
}

TEST_F(EncryptedFixture, FailedWriteBackIsReported) {
    // Over a memory block of 24 bytes: the second block cannot be written back.
    std::vector<uint8_t> lMemory(24, 0);
    KChainedFile* lBottom = new KChainedFile(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom->Open(lMemory.data(), 24));
    KEncryptedFile lLayer(kKey, 0, lBottom, KChainedFile::kWrite, true);
    std::vector<uint8_t> lData = PatternEncryptedfile(40);
    unsigned int lWritten = lLayer.Write(lData.data(), 40);
    EXPECT_LT(lWritten, 40u);
    // Write counts the bytes it took in, not the bytes stored. Block 1 covers bytes 16 to 31 of a
    // 24-byte memory, and its failure shows only when block 2 needs the room, after 32 bytes.
    EXPECT_EQ(32u, lWritten);

    // Over a file opened read-only: the first write-back fails.
    ASSERT_TRUE(WriteBytes(Path(), std::vector<uint8_t>(8, 0)));
    KEncryptedFile* lReadOnly = OpenReader(0, "rb", KChainedFile::kWrite);
    // Block 0 fills up without touching the file. It must be written back before block 1 can be
    // taken in, and that fails, so 16 is returned and the error is kept in GetError.
    EXPECT_EQ(16u, lReadOnly->Write(lData.data(), 40));
    EXPECT_NE(0, lReadOnly->GetError());
    lReadOnly->Close();
    delete lReadOnly;
    EXPECT_EQ(8u, ReadBytes(Path()).size());
}

TEST_F(EncryptedFixture, OpenByNameAndSeek) {
    // Without an inner layer the object opens files by name itself, and it can be opened again
    // after Close.
    KEncryptedFile lLayer(kKey, 0, nullptr, KChainedFile::kClosed, false);
    EXPECT_EQ(0, lLayer.GetPosition());
    ASSERT_TRUE(lLayer.Open(Path().c_str(), kFileWrite, false));
    EXPECT_EQ(KChainedFile::kWrite, lLayer.GetMode());
    std::vector<uint8_t> lData = PatternEncryptedfile(50);
    EXPECT_EQ(50u, lLayer.Write(lData.data(), 50));
    lLayer.Close();
    EXPECT_EQ(64u, ReadBytes(Path()).size());

    ASSERT_TRUE(lLayer.Open(Path().c_str(), "rb"));
    EXPECT_EQ(KChainedFile::kRead, lLayer.GetMode());
    EXPECT_EQ(3, lLayer.GetLastBlockIndex());
    lLayer.Seek(kSeekEnd, -16);
    // The end includes the zero filling: 64 - 16 = 48, not 50 - 16.
    EXPECT_EQ(48, lLayer.GetPosition());
    lLayer.Seek(kSeekCurrent, -10);
    EXPECT_EQ(38, lLayer.GetPosition());
    uint8_t lOut[12];
    // Reads bytes 38 to 49, the last ones of the real data, across the border between blocks 2 and
    // 3 at 48.
    EXPECT_EQ(12u, lLayer.Read(lOut, 12));
    EXPECT_EQ(0, std::memcmp(lOut, lData.data() + 38, 12));
    lLayer.Seek(kSeekBegin, 2);
    EXPECT_EQ(2, lLayer.GetPosition());
    lLayer.SetPosition(-5);  // refused
    EXPECT_EQ(2, lLayer.GetPosition());
    // Offsets that leave the position range are refused, never wrapped.
    struct SeekCase {
        kSeekPos origin;
        long offset;
    };
    // The current position is 2, so adding LONG_MAX would overflow and -3 would give -1. A refused
    // seek leaves the position alone, so each case starts from 2 again.
    const SeekCase kRefused[] = {{kSeekCurrent, LONG_MAX}, {kSeekCurrent, LONG_MIN}, {kSeekEnd, LONG_MAX},
                                 {kSeekEnd, LONG_MIN},     {kSeekBegin, LONG_MIN},   {kSeekCurrent, -3}};
    for (SeekCase const& c : kRefused) {
        lLayer.Seek(c.origin, c.offset);
        EXPECT_EQ(2, lLayer.GetPosition()) << c.origin << " " << c.offset;
    }
    lLayer.Close();
    EXPECT_EQ(0, lLayer.GetPosition());
    EXPECT_FALSE(lLayer.Open(mDir.File("missing.bin").c_str(), "rb"));
    // The failed Open leaves no trace of the file that was open before.
    EXPECT_EQ(-1, lLayer.GetLastBlockIndex());
}

TEST_F(EncryptedFixture, WrongKeyAndBadArguments) {
    KEncryptedFile* lWriter = CreateWriter(0);
    lWriter->Write("secret text here", 16);
    lWriter->Close();
    delete lWriter;

    KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
    ASSERT_TRUE(lBottom.Open(Path().c_str(), "rb"));
    {
        KEncryptedFile lOther(nullptr, 0, &lBottom, KChainedFile::kRead, false);
        char lOut[16];
        // The layer cannot tell that the key is a different one: the read succeeds in full and
        // only the content is wrong.
        ASSERT_EQ(16u, lOther.Read(lOut, 16));
        EXPECT_NE(0, std::memcmp(lOut, "secret text here", 16));
        EXPECT_EQ(0u, lOther.Read(nullptr, 4));
        EXPECT_EQ(0u, lOther.Write(nullptr, 4));
        // 10 bytes from offset 10 would end at 20, beyond the 16 bytes of a block.
        EXPECT_FALSE(lOther.ReadBlock(0, 10, 10, lOut));
        EXPECT_FALSE(lOther.WriteBlock(-1, 0, 1, lOut));
        EXPECT_FALSE(lOther.WriteBlock(0x7FFFFFFF, 0, 1, lOut));
    }
    // Destroying a layer that does not own its inner leaves the inner usable.
    EXPECT_TRUE(lBottom.IsOpened());
    // Needed because the cipher layer has moved the position of the bottom while reading.
    lBottom.SetPosition(0);
    char lRaw[4];
    EXPECT_EQ(4u, lBottom.Read(lRaw, 4));
    lBottom.Close();
}

TEST(KEncryptedFile, BlockArithmetic) {
    KEncryptedFile lLayer(kKey, 100, nullptr, KChainedFile::kClosed, false);
    struct Case {
        int position, block, boundary, offset;
    };
    // For position 150 the distance from the header is 50, so the block is 50 / 16 = 3, its
    // boundary 100 + 48 = 148 and the offset 2. 115 and 116 are the two sides of a block border.
    const Case kCases[] = {{100, 0, 100, 0}, {115, 0, 100, 15}, {116, 1, 116, 0}, {150, 3, 148, 2}};
    for (Case const& c : kCases) {
        EXPECT_EQ(c.block, lLayer.GetNearestBlockIndex(c.position)) << c.position;
        EXPECT_EQ(c.boundary, lLayer.GetNearestBlockBoundary(c.position)) << c.position;
        EXPECT_EQ(c.offset, lLayer.GetOffsetInBlock(c.position)) << c.position;
    }
    // Block 2 starts at 100 + 2 * 16. The arithmetic needs only the header size, so it works on a
    // closed layer.
    EXPECT_EQ(132, lLayer.GetBlockBoundary(2));
}

}  // namespace
