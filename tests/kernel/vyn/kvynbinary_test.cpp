/*
 * Tests the binary form of KVyn files from both sides, checking the bytes the writer produces and
 * what the reader makes of bytes laid out by hand. Writer tests run a KVyn through create, field
 * writes and close, then load the finished file and compare it with a VynBytes layout or check
 * single offsets. Reader tests go the other way: VynBytes builds a file, WriteBytes stores it and
 * a KVyn opens it. Offsets in the checks rest on one record layout: end offset, value count and
 * value length of four bytes each, a name length byte, the name, then the values. Each test works
 * in its own TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kcrcfile.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynconstants.h"
#include "tests/kernel/vyn/kvyntestbytes.h"
#include "tests/support/kvyntestfiles.h"
#include "tests/support/testsupport.h"

using vyntest::FixedTime;
using vyntest::Le32;
using vyntest::ReadBytes;
using vyntest::VynBytes;
using vyntest::WriteBytes;

namespace {

// Creates a plain binary file at a fixed creation time; pBody writes fields.
template <class F>
std::vector<uint8_t> WriteFile(std::string const& pPath, F pBody, KVynFileHeaderInfo* pInfo = nullptr) {
    // The creation time is set before the file is created, so stamps come from FixedTime instead
    // of the clock and runs can be compared byte for byte. The checks use EXPECT because a gtest
    // ASSERT returns without a value, which a function returning a vector cannot do. The bytes are
    // read only after ProjectClose, when the file is complete.
    KVyn lVyn;
    lVyn.SetCreationTimeRecord(FixedTime());
    EXPECT_TRUE(lVyn.ProjectCreateDirect(pPath.c_str(), true, false, pInfo));
    pBody(lVyn);
    EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
    lVyn.ProjectClose();
    return ReadBytes(pPath);
}

// Position after the main section's null record, walking end offsets.
size_t MainNullEnd(std::vector<uint8_t> const& pBytes) {
    // The fixed header is 27 bytes, 23 of magic and flags plus a four-byte version, so offset 27
    // holds the end offset of the first record, the header extension. That end is where the main
    // section begins. Each end offset is also the start of the next record, and a zero end offset
    // marks the null record, which is 13 bytes long: three four-byte numbers and an empty name.
    size_t lPos = Le32(pBytes, 27);
    while (Le32(pBytes, lPos) != 0) lPos = Le32(pBytes, lPos);
    return lPos + 13;
}

// Returns the index of the first match, or npos. The text is compared by its stored length, so
// patterns may contain zero bytes if the caller builds the string with an explicit length.
size_t Find(std::vector<uint8_t> const& pBytes, std::string const& pText) {
    auto lIt = std::search(pBytes.begin(), pBytes.end(), pText.begin(), pText.end());
    return lIt == pBytes.end() ? std::string::npos : static_cast<size_t>(lIt - pBytes.begin());
}

}  // namespace

// The whole file, byte for byte, against an independent layout of it.
TEST(KVynBinary, MinimalFileMatchesGoldenLayout) {
    vyntest::TempDir lDir;
    std::vector<uint8_t> lActual = WriteFile(lDir.File("min.vyn"), [](KVyn&) {});

    kLocalTime lTime = FixedTime();
    VynBytes lB;
    lB.Header(6000);
    // Records nest by order of calls: a parent begun here is ended only after its children and
    // their closing null record are written, so its end offset covers them all. Ending it earlier
    // would make a walk over end offsets land inside the parent.
    VynBytes::Rec lExt = lB.Begin("VYNHeaderExtension");
    struct {
        char const* mName;
        int mValue;
    } const lTop[] = {{"VYNHeaderVersion", 1002}, {"VYNVersion", 6000}, {"EncryptionType", 0}};
    for (auto const& f : lTop) {
        VynBytes::Rec r = lB.Begin(f.mName);
        lB.I(r, f.mValue);
        lB.End(r);
    }
    VynBytes::Rec lStamp = lB.Begin("CreationTimeStamp");
    struct {
        char const* mName;
        int mValue;
    } const lStampFields[] = {{"Version", 1000}, {"Year", 2004},  {"Month", 10},  {"Day", 27},
                              {"Hour", 13},      {"Minute", 45},  {"Second", 7},  {"Millisecond", 250}};
    for (auto const& f : lStampFields) {
        VynBytes::Rec r = lB.Begin(f.mName);
        lB.I(r, f.mValue);
        lB.End(r);
    }
    lB.Null();
    lB.End(lStamp);
    VynBytes::Rec lCreator = lB.Begin("Creator");
    lB.S(lCreator, "VYN SDK/VYN Plugins build 20041027");
    lB.End(lCreator);
    lB.Null();
    lB.End(lExt);
    // Taken right after the extension is ended, so it is the offset the extension's own end field
    // must hold; the check against offset 27 below relies on that.
    uint32_t lMainStart = static_cast<uint32_t>(lB.mBytes.size());
    lB.SectionHeader(lTime);
    VynBytes::Rec lCreator2 = lB.Begin("Creator");
    lB.S(lCreator2, "VYN SDK/VYN Plugins build 20041027");
    lB.End(lCreator2);
    lB.Null();
    lB.Footer(lTime, 0, 6000);

    EXPECT_EQ(lB.mBytes, lActual) << vyntest::DescribeDifference(lB.mBytes, lActual);
    EXPECT_EQ(lMainStart, Le32(lActual, 27));
    // Header: magic, 0x00, 0x1A, little-endian order, version 6000.
    EXPECT_EQ(0, memcmp(lActual.data(), "Tolvane VYN Binary  \0\x1a\0", 23));
    EXPECT_EQ(6000u, Le32(lActual, 23));
    // Holds because the trailer starts on a multiple of 16 and is itself 144 bytes, nine times 16.
    EXPECT_EQ(0u, lActual.size() % 16);
}

TEST(KVynBinary, OldVersionSaysHeaderVersion3000) {
    vyntest::TempDir lDir;
    KVynFileHeaderInfo lInfo;
    lInfo.mVersion = 5800;
    std::vector<uint8_t> lBytes = WriteFile(lDir.File("old.vyn"), [](KVyn&) {}, &lInfo);
    // The number in the fixed header is not the file's version here: it says 3000 while the reader
    // must still report 5800, both for the file and for section 0.
    EXPECT_EQ(3000u, Le32(lBytes, 23));
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lDir.File("old.vyn").c_str()));
    EXPECT_EQ(5800, lRead.GetVersion());
    EXPECT_EQ(5800, lRead.ProjectGetSectionVersion(0));
}

TEST(KVynBinary, OneRecordGolden) {
    vyntest::TempDir lDir;
    std::vector<uint8_t> lBytes = WriteFile(lDir.File("rec.vyn"), [](KVyn& v) {
        v.FieldWriteBegin("Pair");
        v.FieldWriteI(1);
        v.FieldWriteD(2.5);
        v.FieldWriteEnd();
    });
    // The pattern includes the length byte 4 before the name, so it matches a record name and not
    // the same letters elsewhere. That byte sits 12 bytes into the record, after the three
    // four-byte numbers, hence the step back by 12 to find the record's start.
    size_t lName = Find(lBytes, std::string("\x04Pair", 5));
    ASSERT_NE(std::string::npos, lName);
    size_t lStart = lName - 12;
    // The record is 31 bytes: 13 fixed, 4 of name and 14 of values. The values are a tag and four
    // bytes for the integer (5) plus a tag and eight bytes for the double (9).
    std::vector<uint8_t> lRecord(lBytes.begin() + lStart, lBytes.begin() + lStart + 13 + 4 + 14);
    uint32_t lEnd = static_cast<uint32_t>(lStart + 13 + 4 + 14);
    // The end offset is an absolute file position, so it is computed from where the record was
    // found. Just its two low bytes are filled in, which is enough for a file under 64 KB. The
    // double 2.5 is 0x4004000000000000, stored low byte first.
    std::vector<uint8_t> lExpected = {uint8_t(lEnd), uint8_t(lEnd >> 8), 0, 0, 2, 0, 0, 0, 14, 0, 0, 0, 4,
                                      'P', 'a', 'i', 'r', 'I', 1, 0, 0, 0, 'D', 0, 0, 0, 0, 0, 0, 0x04, 0x40};
    EXPECT_EQ(lExpected, lRecord) << vyntest::DescribeDifference(lExpected, lRecord);
}

TEST(KVynBinary, TextsSplitAtFirstDoubleColon) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("split.vyn");
    std::vector<uint8_t> lBytes = WriteFile(lPath, [](KVyn& v) {
        v.FieldWriteBegin("Names");
        v.FieldWriteC("Model::Cube");
        v.FieldWriteC("a::b::c");
        v.FieldWriteC("plain");
        v.FieldWriteEnd();
    });
    // A text is stored with the part after the first double colon in front, then the bytes 0 and
    // 1, then the part before it. The length counts all of that: 4 + 2 + 5 = 11 for Model::Cube.
    // The string sizes are explicit because the patterns contain zero bytes.
    size_t lCube = Find(lBytes, std::string("S\x0b\0\0\0Cube\0\x01Model", 16));
    EXPECT_NE(std::string::npos, lCube);
    // Just the first double colon splits, so the stored first part is b::c and the length is 4 + 2
    // + 1 = 7. The literal is broken before the letter a because a hex escape would otherwise
    // swallow it as another digit.
    size_t lAbc = Find(lBytes, std::string("S\x07\0\0\0b::c\0\x01" "a", 12));
    EXPECT_NE(std::string::npos, lAbc);

    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
    ASSERT_TRUE(lRead.FieldReadBegin("Names"));
    EXPECT_STREQ("Model::Cube", lRead.FieldReadC());
    EXPECT_STREQ("a::b::c", lRead.FieldReadC());
    EXPECT_STREQ("plain", lRead.FieldReadC());
}

// Padding is 1 to 16 bytes (16 when aligned), the trailer starts on a
// multiple of 16, the main trailer has distance 0 and the file version.
TEST(KVynBinary, FooterPaddingAndMainTrailer) {
    vyntest::TempDir lDir;
    bool lSawFullPadding = false;
    // Each step makes the text one byte longer and so moves the end of the check bytes by one.
    // Sixteen consecutive lengths cover every remainder modulo 16, so exactly one of them reaches
    // the aligned case that lSawFullPadding demands.
    for (int n = 0; n < 16; ++n) {
        std::string lPath = lDir.File("pad" + std::to_string(n) + ".vyn");
        std::vector<uint8_t> lBytes = WriteFile(lPath, [n](KVyn& v) {
            v.FieldWriteBegin("T");
            v.FieldWriteC(std::string(static_cast<size_t>(n), 'x').c_str());
            v.FieldWriteEnd();
        });
        ASSERT_EQ(0u, lBytes.size() % 16);
        // The trailer is the last 144 bytes: a four-byte distance, a four-byte version, 120 zero
        // bytes and the 16-byte extension code. Between the main null record and the padding lie
        // 16 check bytes. If those end at a remainder of 5, for example, the padding is 11.
        size_t lTrailer = lBytes.size() - 144;
        size_t lCheckEnd = MainNullEnd(lBytes) + 16;
        size_t lPadding = lTrailer - lCheckEnd;
        EXPECT_GE(lPadding, 1u);
        EXPECT_LE(lPadding, 16u);
        if (lCheckEnd % 16 == 0) {
            EXPECT_EQ(16u, lPadding);
            lSawFullPadding = true;
        }
        for (size_t i = lCheckEnd; i < lTrailer; ++i) EXPECT_EQ(0, lBytes[i]);
        EXPECT_EQ(0u, Le32(lBytes, lTrailer));
        EXPECT_EQ(6000u, Le32(lBytes, lTrailer + 4));
        for (size_t i = lTrailer + 8; i < lTrailer + 128; ++i) EXPECT_EQ(0, lBytes[i]);
        EXPECT_EQ(0, memcmp(lBytes.data() + lTrailer + 128, KVynConstants::ExtensionCode(), 16));
    }
    EXPECT_TRUE(lSawFullPadding);
}

TEST(KVynBinary, ExtensionSectionsAreLocatedFromTheEnd) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("ext.vyn");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, false, nullptr));
        lVyn.FieldWriteBegin("Main");
        lVyn.FieldWriteI(1);
        lVyn.FieldWriteEnd();
        lVyn.ProjectCloseSection();
        ASSERT_TRUE(lVyn.ProjectCreateExtensionSection(false));
        lVyn.FieldWriteBegin("Ext");
        lVyn.FieldWriteI(2);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
        EXPECT_EQ(-1, lVyn.GetLastErrorID());
    }
    std::vector<uint8_t> lBytes = ReadBytes(lPath);
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), false, false, nullptr));
    ASSERT_EQ(1, lRead.ProjectGetExtensionSectionCount());
    // Section numbers count the main section as 0, so extension 0 is section 1. A number outside
    // the existing sections gives version 0 instead of failing.
    EXPECT_EQ(6000, lRead.ProjectGetSectionVersion(1));
    EXPECT_EQ(0, lRead.ProjectGetSectionVersion(2));
    EXPECT_EQ(0, lRead.ProjectGetSectionVersion(-1));
    // The extension trailer's distance is counted from the section start.
    size_t lTrailer = lBytes.size() - 144;
    uint32_t lDistance = Le32(lBytes, lTrailer);
    EXPECT_NE(0u, lDistance);
    // Stepping back from the trailer by its distance must land at or before the extension's first
    // record, so the name Ext may not occur in the bytes ahead of that point. The literal is split
    // because E is a hex digit.
    size_t lStart = lTrailer - lDistance;
    EXPECT_EQ(std::string::npos, Find(std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + lStart), "\x03" "Ext"));
    ASSERT_TRUE(lRead.ProjectOpenExtensionSection(0));
    EXPECT_EQ(2, lRead.FieldReadI("Ext", 0));
    // Field lookups see just the open section: Main is absent while the extension is open and is
    // found again once the main section has been opened.
    EXPECT_EQ(0, lRead.FieldGetInstanceCount("Main"));
    lRead.ProjectCloseSection();
    ASSERT_TRUE(lRead.ProjectOpenMainSection());
    EXPECT_EQ(1, lRead.FieldReadI("Main", 0));
    lRead.ProjectCloseSection();
    EXPECT_FALSE(lRead.ProjectOpenSection(5));
    EXPECT_EQ(KVyn::eSectionNotExist, lRead.GetLastErrorID());
}

TEST(KVynBinary, TrailerVersionZeroReadsAs4000) {
    vyntest::TempDir lDir;
    kLocalTime lTime = FixedTime();
    VynBytes lB;
    lB.Header(6000);
    lB.Extension(6000);
    lB.SectionHeader(lTime);
    lB.Null();
    lB.Footer(lTime, 0, 6000);
    uint32_t lExtStart = static_cast<uint32_t>(lB.mBytes.size());
    lB.SectionHeader(lTime);
    VynBytes::Rec r = lB.Begin("X");
    lB.I(r, 9);
    lB.End(r);
    lB.Null();
    // The main footer above was given 0 as its section start, while this one gets the extension's
    // real start, which lets the reader find the section from the end of the file. The stored
    // version of 0 is the case under test.
    lB.Footer(lTime, lExtStart, 0);
    std::string lPath = lDir.File("v0.vyn");
    ASSERT_TRUE(WriteBytes(lPath, lB.mBytes));
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), false, false, nullptr));
    ASSERT_EQ(1, lRead.ProjectGetExtensionSectionCount());
    EXPECT_EQ(4000, lRead.ProjectGetSectionVersion(1));
    ASSERT_TRUE(lRead.ProjectOpenExtensionSection(0));
    EXPECT_EQ(9, lRead.FieldReadI("X", 0));
}

// A big-endian file reads its numbers swapped; the upgrade of its old main
// section appends big-endian records and leaves the bytes before untouched.
TEST(KVynBinary, BigEndianFileReadAndUpgraded) {
    vyntest::TempDir lDir;
    VynBytes lB(true);
    lB.Header(5800);
    lB.Extension(5800);
    VynBytes::Rec r = lB.Begin("Value");
    // All four bytes differ, so a reader that forgets to swap would return 0x04030201 and fail the
    // check.
    lB.I(r, 0x01020304);
    lB.D(r, 2.5);
    lB.S(r, "text");
    lB.End(r);
    VynBytes::Rec lLong = lB.Begin("Long");
    // The tag and number are written as raw bytes, so the record's count and length are set by
    // hand before End: one value of 9 bytes, a tag plus eight.
    lB.U8('L');
    lB.U64(0x0102030405060708ull);
    lLong.mCount = 1;
    lLong.mLength = 9;
    lB.End(lLong);
    lB.Null();
    std::string lPath = lDir.File("big.vyn");
    ASSERT_TRUE(WriteBytes(lPath, lB.mBytes));

    {
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str())) << lRead.GetLastErrorString();
        EXPECT_TRUE(lRead.IsByteSwapped());
        EXPECT_EQ(5800, lRead.GetVersion());
        ASSERT_TRUE(lRead.FieldReadBegin("Value"));
        EXPECT_EQ(0x01020304, lRead.FieldReadI());
        EXPECT_EQ(2.5, lRead.FieldReadD());
        EXPECT_STREQ("text", lRead.FieldReadC());
        lRead.FieldReadEnd();
        EXPECT_EQ(0x0102030405060708ll, lRead.FieldReadLL("Long", 0));
        lRead.ProjectClose();
    }
    std::vector<uint8_t> lAfter = ReadBytes(lPath);
    ASSERT_GT(lAfter.size(), lB.mBytes.size());
    // The last 13 bytes are left out of the comparison because they are the old null record. The
    // upgrade writes its first new record, FileId, over it, which is why that record must start at
    // the old size minus 13.
    EXPECT_TRUE(std::equal(lB.mBytes.begin(), lB.mBytes.end() - 13, lAfter.begin()));
    size_t lFileId = Find(lAfter, std::string("\x06" "FileId"));
    ASSERT_NE(std::string::npos, lFileId);
    EXPECT_EQ(lB.mBytes.size() - 13, lFileId - 12);
    // Value count 1 and length 21, big-endian.
    EXPECT_EQ(0, memcmp(lAfter.data() + lFileId - 8, "\0\0\0\x01\0\0\0\x15", 8));

    KVyn lAgain;
    ASSERT_TRUE(lAgain.ProjectOpen(lPath.c_str())) << lAgain.GetLastErrorString();
    EXPECT_EQ(1, lAgain.FieldGetInstanceCount("FileId"));
    EXPECT_EQ(0x01020304, lAgain.FieldReadI("Value", 0));
    lAgain.ProjectClose();
    // Nothing more to upgrade: closing again changes nothing.
    EXPECT_EQ(lAfter, ReadBytes(lPath));
}

TEST(KVynBinary, ReadOnlyOldFileIsNeverUpgraded) {
    vyntest::TempDir lDir;
    VynBytes lB;
    lB.Header(6000);
    lB.Extension(6000);
    VynBytes::Rec r = lB.Begin("Value");
    lB.I(r, 5);
    lB.End(r);
    lB.Null();
    std::string lPath = lDir.File("ro.vyn");
    ASSERT_TRUE(WriteBytes(lPath, lB.mBytes));
    // The file has no section header or footer, like the one upgraded in the big-endian test, but
    // without write permission the open falls back to read mode. Adding a section must then fail
    // and closing must leave the bytes as they were.
    chmod(lPath.c_str(), 0444);
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str()));
    EXPECT_EQ(KVyn::kOpenRead, lRead.GetOpenMode());
    EXPECT_FALSE(lRead.ProjectCreateExtensionSection(false));
    lRead.ProjectClose();
    EXPECT_EQ(lB.mBytes, ReadBytes(lPath));

    // A memory block is never written either.
    std::vector<uint8_t> lBlock = lB.mBytes;
    KVyn lMemory;
    ASSERT_TRUE(lMemory.ProjectOpen(lBlock.data(), static_cast<unsigned int>(lBlock.size())));
    EXPECT_EQ(5, lMemory.FieldReadI("Value", 0));
    lMemory.ProjectClose();
    EXPECT_EQ(lB.mBytes, lBlock);
}

TEST(KVynBinary, EncipheredLayoutAndCrc) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("enc.vyn");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, true, nullptr));
        lVyn.FieldWriteBegin("Secret");
        lVyn.FieldWriteC("visible only through the cipher");
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
    }
    std::vector<uint8_t> lBytes = ReadBytes(lPath);
    EXPECT_EQ(std::string::npos, Find(lBytes, "visible only"));
    // Header extension, then the null record, then 160 key bytes.
    uint32_t lExtEnd = Le32(lBytes, 27);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(0, lBytes[lExtEnd + i]);
    // What remains between the 160 key bytes and the last four bytes, the stored CRC, must be
    // whole 16-byte blocks.
    EXPECT_EQ(0u, (lBytes.size() - 4 - (lExtEnd + 13 + 160)) % 16);
    // Running the CRC over the data and its own stored value ends in a fixed residue, so the file
    // can be checked without separating the last four bytes first.
    EXPECT_EQ(KCrcFile::kResidue, KCrcFile::Update(0xFFFFFFFFu, lBytes.data(), lBytes.size()));
    {
        // The same check through the file layers: lCheck reads by way of lBottom, so lBottom has
        // to be open first and is closed only after the check.
        KChainedFile lBottom(0, nullptr, KChainedFile::kClosed, false);
        ASSERT_TRUE(lBottom.Open(lPath.c_str(), "rb"));
        KCrcFile lCheck(0, &lBottom, KChainedFile::kRead, false);
        EXPECT_TRUE(lCheck.CheckCrc());
        lBottom.Close();
    }
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str(), true, true, nullptr)) << lRead.GetLastErrorString();
    EXPECT_TRUE(lRead.IsEncrypted());
    EXPECT_STREQ("visible only through the cipher", lRead.FieldReadC("Secret", ""));
    EXPECT_FALSE(lRead.ProjectCreateExtensionSection(false));
    lRead.ProjectClose();
    EXPECT_EQ(lBytes, ReadBytes(lPath));

    // One changed byte fails the CRC test.
    std::vector<uint8_t> lBad = lBytes;
    // The last four bytes are the CRC, so this is the first byte of the final 16-byte block. The
    // xor guarantees that the byte changes, and the stored CRC stays as it was.
    lBad[lBad.size() - 20] ^= 0x40;
    ASSERT_TRUE(WriteBytes(lPath, lBad));
    KVyn lCheckRead;
    EXPECT_FALSE(lCheckRead.ProjectOpen(lPath.c_str(), true, true, nullptr));
    EXPECT_EQ(KVyn::eCrcCheckFailed, lCheckRead.GetLastErrorID());
    EXPECT_STREQ("CRC check failed", lCheckRead.GetLastErrorString());
}

TEST(KVynBinary, TwoEncipheredFilesGetDifferentKeyBlocks) {
    vyntest::TempDir lDir;
    std::vector<uint8_t> lKeys[2];
    for (int i = 0; i < 2; ++i) {
        std::string lPath = lDir.File("k" + std::to_string(i) + ".vyn");
        KVyn lVyn;
        // Both files get the same creation time and no fields, so a difference between the key
        // blocks cannot come from the time stamp or the content.
        lVyn.SetCreationTimeRecord(FixedTime());
        ASSERT_TRUE(lVyn.ProjectCreateDirect(lPath.c_str(), true, true, nullptr));
        lVyn.ProjectClose();
        std::vector<uint8_t> lBytes = ReadBytes(lPath);
        // The key block follows the header extension and its 13-byte null record.
        uint32_t lKeyAt = Le32(lBytes, 27) + 13;
        lKeys[i].assign(lBytes.begin() + lKeyAt, lBytes.begin() + lKeyAt + 160);
    }
    EXPECT_NE(lKeys[0], lKeys[1]);
}

// Positions are 32-bit: the writer refuses, with error 11, the bytes that
// would take a binary file past them, whichever way they go to the file, and
// never stores an offset that does not fit. The file layer reports the
// file's byte 0 at 1 MB below the limit.
TEST(KVynBinary, FileNeverGrowsPastThirtyTwoBitPositions) {
    constexpr int64_t kRoom = 1 << 20;
    constexpr int64_t kShift = KVyn::kMaxBinaryFileSize - kRoom;
    struct Case {
        char const* mName;
        int mDoubles;  // in one field
        int mRecords;  // of one value each
        int mRaw;      // bytes of one raw value (large ones go straight to the file)
        bool mFits;
    } const kCases[] = {
        {"small file", 1000, 10, 1000, true},
        {"one field crossing the limit", 200000, 0, 0, false},
        {"many records crossing the limit", 0, 100000, 0, false},
        {"one large raw value crossing the limit", 0, 0, 3 << 20, false},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        vyntest::TempDir lDir;
        std::string lPath = lDir.File("big.vyn");
        vyntest::LayeredVyn lVyn([] { return new vyntest::ShiftedFile(kShift); });
        ASSERT_TRUE(lVyn.ProjectCreateDirect(lPath.c_str(), true, false, nullptr));
        lVyn.FieldWriteBegin("Values");
        for (int i = 0; i < lCase.mDoubles; ++i) lVyn.FieldWriteD(i);
        lVyn.FieldWriteEnd();
        for (int i = 0; i < lCase.mRecords; ++i) {
            lVyn.FieldWriteBegin("R");
            lVyn.FieldWriteI(i);
            lVyn.FieldWriteEnd();
        }
        std::vector<char> lRaw(static_cast<size_t>(lCase.mRaw), 'r');
        lVyn.FieldWriteBegin("Raw");
        lVyn.FieldWriteR(lRaw.data(), lCase.mRaw);
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
        std::vector<uint8_t> lBytes = ReadBytes(lPath);
        // Checked for the refused cases too: whatever did reach the file must still end within the
        // limit.
        EXPECT_LE(kShift + static_cast<int64_t>(lBytes.size()), KVyn::kMaxBinaryFileSize);
        if (!lCase.mFits) {
            EXPECT_EQ(KVyn::eNoSpaceLeftOnDevice, lVyn.GetLastErrorID());
            // Its own text, not a full disk's.
            EXPECT_STREQ(KVyn::kFileTooLargeText, lVyn.GetLastErrorString());
            continue;
        }
        EXPECT_EQ(-1, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
        // The offsets are the reported positions, and walk to the null record.
        int64_t lPos = static_cast<int64_t>(Le32(lBytes, 27)) - kShift;
        int lRecords = 0;
        while (lPos > 0 && lPos + 4 <= static_cast<int64_t>(lBytes.size()) && Le32(lBytes, static_cast<size_t>(lPos)) != 0) {
            lPos = static_cast<int64_t>(Le32(lBytes, static_cast<size_t>(lPos))) - kShift;
            ++lRecords;
        }
        // For the small case this is 3 + 1 + 10 + 1 = 15. Values and Raw are written even when
        // they hold nothing, so each counts as one record.
        EXPECT_EQ(3 + 1 + lCase.mRecords + 1, lRecords);  // section header, Values, R..., Raw
    }
}
