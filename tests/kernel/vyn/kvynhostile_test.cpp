// Hostile and broken files: each is refused with a clear error, never read
// out of bounds (run under the sanitizer build too).
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <random>

#include "kernel/vyn/kvyn.h"
#include "tests/kernel/vyn/kvyntestbytes.h"
#include "tests/support/testsupport.h"

using vyntest::FixedTime;
using vyntest::VynBytes;

namespace {

// Old-style file: header, header extension, one content record, null record.
// pMutate may change the content record (its start is given).
VynBytes OldFile(std::function<void(VynBytes&, VynBytes::Rec&)> pContent = nullptr) {
    VynBytes lB;
    lB.Header(6000);
    lB.Extension(6000);
    VynBytes::Rec r = lB.Begin("Value");
    // The callback runs between Begin and End, so whatever it sets in r.mCount or r.mLength is
    // what the record is closed with. Without a callback the record holds the single integer 5,
    // ten bytes after the 13-byte record head: five of name and five of value.
    if (pContent)
        pContent(lB, r);
    else
        lB.I(r, 5);
    lB.End(r);
    lB.Null();
    return lB;
}

// Adds a section header and a footer around the same "Value" record that OldFile writes. Both are
// made from the one FixedTime(), and the reader compares them: the case that flips a single byte
// near the footer's end expects a refusal. Keep the two times equal, or the cases built on this
// file would fail for the wrong reason.
VynBytes NewFile() {
    VynBytes lB;
    lB.Header(6000);
    lB.Extension(6000);
    lB.SectionHeader(FixedTime());
    VynBytes::Rec r = lB.Begin("Value");
    lB.I(r, 5);
    lB.End(r);
    lB.Null();
    lB.Footer(FixedTime(), 0, 6000);
    return lB;
}

struct HostileCase {
    char const* mName;
    // Builds the bytes when called, so each file is made inside the loop, on that case's turn.
    std::function<std::vector<uint8_t>()> mBytes;
    // Compared with GetLastErrorID(), where -1 stands for no error; 0 and 1 are therefore both
    // real errors.
    int mError;
    char const* mTextStart;  // the error text begins with it
};

}  // namespace

TEST(KVynHostile, EveryBrokenFileIsRefused) {
    std::vector<HostileCase> const lCases = {
        {"empty file", [] { return std::vector<uint8_t>(); }, 0, "File is corrupted /"},
        {"shorter than a header",
         [] {
             VynBytes b;
             b.Header(6000);
             // The header takes 27 bytes, since the header extension starts at offset 27, so 24
             // bytes cut it three short.
             b.mBytes.resize(24);
             return b.mBytes;
         },
         0, "File is corrupted /"},
        {"header and nothing else",
         [] {
             VynBytes b;
             b.Header(6000);
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"truncated in a record", [] {
             std::vector<uint8_t> v = NewFile().mBytes;
             v.resize(v.size() / 2);
             return v;
         }, 0, "File is corrupted"},
        {"end offset does not move forward",
         [] {
             VynBytes b = OldFile();
             // Steps back over the closing null record (13 bytes) and the "Value" record (13 head,
             // 5 name, 5 for a type code and a 32-bit integer) to that record's first byte, where
             // its end offset is stored. Writing lAt there makes the record end where it begins,
             // so a reader that followed it would stay in place. The sum holds only for OldFile's
             // default content.
             size_t lAt = b.mBytes.size() - 13 - (13 + 5 + 5);
             b.Put32At(lAt, static_cast<uint32_t>(lAt));
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"end offset past the file",
         [] {
             VynBytes b = OldFile();
             b.Put32At(b.mBytes.size() - 13 - (13 + 5 + 5), 0x7FFF0000u);
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"header extension end past the file",
         [] {
             VynBytes b = OldFile();
             // Offset 27 is the first byte after the header, and so the end offset of the header
             // extension record.
             b.Put32At(27, 0x00FFFFFFu);
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"value count past the record", [] {
             return OldFile([](VynBytes& b, VynBytes::Rec& r) {
                        b.I(r, 5);
                        // Set after I() has stored one value, so the record claims 1000 values
                        // while its bytes hold one.
                        r.mCount = 1000;
                    }).mBytes;
         }, 0, "File is corrupted"},
        {"text length past the record", [] {
             return OldFile([](VynBytes& b, VynBytes::Rec& r) {
                        // U8, U32 and Raw are not given the record, so the count and length are
                        // set by hand below. The length of 8 is true (1 code, 4 length, 3 text),
                        // which leaves the text's own length as the one wrong number.
                        b.U8('S');
                        b.U32(0x00FFFFFFu);
                        b.Raw("abc", 3);
                        r.mCount = 1;
                        r.mLength = 8;
                    }).mBytes;
         }, 0, "File is corrupted"},
        {"unknown value code", [] {
             return OldFile([](VynBytes& b, VynBytes::Rec& r) {
                        b.U8('Z');
                        b.U32(7);
                        r.mCount = 1;
                        // One code byte and four bytes of data: the record's bounds are right and
                        // only the code is unknown.
                        r.mLength = 5;
                    }).mBytes;
         }, 0, "File is corrupted"},
        {"trailer distance past the file",
         [] {
             VynBytes b = OldFile();
             b.Trailer(0, 6000);
             // The distance lies 144 bytes before the end of the file once Trailer() has written
             // its part.
             b.Put32At(b.mBytes.size() - 144, 0x7FFFFFF0u);
             return b.mBytes;
         },
         0, "File is corrupted /"},
        {"identifier of the wrong length",
         [] {
             VynBytes b;
             b.Header(6000);
             b.Extension(6000);
             VynBytes::Rec s = b.Begin("Source");
             // 15 characters, one short of the 16 bytes stored as "FileId" in a later case. The
             // creation time is supplied, so its absence cannot be what gets the file refused.
             b.S(s, std::string(15, 'q'));
             b.End(s);
             VynBytes::Rec t = b.Begin("CreationTime");
             b.S(t, "2004-10-27 13:45:07:250");
             b.End(t);
             b.Null();
             b.Footer(FixedTime(), 0, 6000);
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"identifier whose footer does not match",
         [] {
             // The last byte of the source check, just before the zero padding.
             VynBytes b = NewFile();
             // Starts 144 bytes before the end and walks back over zeros. lCheck stops one past
             // the last byte that is not zero, which is why lCheck - 1 is the byte changed below.
             size_t lCheck = b.mBytes.size() - 144;
             while (lCheck > 0 && b.mBytes[lCheck - 1] == 0) --lCheck;
             std::vector<uint8_t> v = b.mBytes;
             v[lCheck - 1] ^= 0x01;
             return v;
         },
         0, "File is corrupted"},
        {"identifier without a creation time",
         [] {
             VynBytes b;
             b.Header(6000);
             b.Extension(6000);
             VynBytes::Rec s = b.Begin("FileId");
             b.R(s, "0123456789abcdef", 16);
             b.End(s);
             b.Null();
             b.Footer(FixedTime(), 0, 6000);
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"old section followed by stray bytes",
         [] {
             VynBytes b = OldFile();
             b.Raw("junk", 4);
             return b.mBytes;
         },
         0, "File is corrupted"},
        {"unknown encryption type",
         [] {
             VynBytes b;
             b.Header(6000);
             VynBytes::Rec e = b.Begin("VYNHeaderExtension");
             VynBytes::Rec t = b.Begin("EncryptionType");
             // This record sits inside the header extension, so it needs two null records: one to
             // end the nested list, one to end the extension as Extension() would.
             b.I(t, 5);
             b.End(t);
             b.Null();
             b.End(e);
             b.Null();
             return b.mBytes;
         },
         1, "Encryption type is not supported"},
        {"major version 7", [] {
             VynBytes b;
             b.Header(6000);
             // The header still says 6000 and only the extension says 7000. The expected text
             // names 7.0.0, so the extension's version is the one that decides.
             b.Extension(7000);
             b.Null();
             return b.mBytes;
         }, 1, "VYN file version 7.0.0 is not supported in this product"},
        {"enciphered without its key block",
         [] {
             VynBytes b;
             b.Header(6000);
             VynBytes::Rec e = b.Begin("VYNHeaderExtension");
             VynBytes::Rec t = b.Begin("EncryptionType");
             b.I(t, 1);
             b.End(t);
             b.Null();
             b.End(e);
             b.Null();
             // Five bytes stand where an enciphered file has a key block of 160.
             b.Raw("short", 5);
             return b.mBytes;
         },
         0, "File is corrupted"},
    };
    vyntest::TempDir lDir;
    for (HostileCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        std::string lPath = lDir.File("hostile.vyn");
        std::vector<uint8_t> lBytes = lCase.mBytes();
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
        KVyn lVyn;
        EXPECT_FALSE(lVyn.ProjectOpen(lPath.c_str(), false, true, nullptr));
        EXPECT_EQ(lCase.mError, lVyn.GetLastErrorID());
        // Compares only as many characters as the case gives. "File is corrupted" accepts any
        // ending, while "File is corrupted /" also demands the slash.
        EXPECT_EQ(0, strncmp(lCase.mTextStart, lVyn.GetLastErrorString(), strlen(lCase.mTextStart)))
            << lVyn.GetLastErrorString();
        // A refused open must leave no section current.
        EXPECT_EQ(-1, lVyn.ProjectGetCurrentSection());
        // The same bytes from memory behave the same.
        KVyn lMemory;
        std::vector<uint8_t> lBlock = lBytes;
        // The extra byte gives the empty file a real address to pass, as data() of an empty vector
        // may be null. The size passed is that of lBytes, so the byte is not counted as part of
        // the file.
        lBlock.push_back(0);
        EXPECT_FALSE(lMemory.ProjectOpen(lBlock.data(), static_cast<unsigned int>(lBytes.size()), false, true,
                                         nullptr));
        EXPECT_EQ(lCase.mError, lMemory.GetLastErrorID());
        lVyn.ProjectClose();
        // Reading never changes the file.
        EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
    }
}

// A broken nested block is not entered: it answers error 0, is counted,
// its content is never read, and the reader stays in a sound parent.
TEST(KVynHostile, BrokenNestedBlockLeavesParentReadable) {
    VynBytes b;
    b.Header(6000);
    b.Extension(6000);
    VynBytes::Rec lOuter = b.Begin("Outer");
    b.I(lOuter, 1);
    VynBytes::Rec lInner = b.Begin("Inner");
    b.I(lInner, 2);
    b.End(lInner);
    // Must come after End(lInner), which closes the record with its proper end. Outer is closed
    // later and keeps a correct end offset, which is what lets the reader step over the damage to
    // "After".
    b.Put32At(lInner.mStart, 0x00FFFFFFu);  // runs past its parent
    b.Null();
    b.End(lOuter);
    VynBytes::Rec lAfter = b.Begin("After");
    b.I(lAfter, 3);
    b.End(lAfter);
    b.Null();
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("nested.vyn");
    ASSERT_TRUE(vyntest::WriteBytes(lPath, b.mBytes));

    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, true, nullptr)) << lVyn.GetLastErrorString();
    ASSERT_TRUE(lVyn.FieldReadBegin("Outer"));
    EXPECT_EQ(1, lVyn.FieldReadI());
    ASSERT_TRUE(lVyn.FieldReadIsBlock());
    // Asking whether a block is there does not count it as damaged; the failed attempt to enter it
    // does.
    EXPECT_EQ(0, lVyn.FieldReadGetDamagedBlockCount());
    EXPECT_FALSE(lVyn.FieldReadBlockBegin());
    EXPECT_EQ(KVyn::eFileCorrupted, lVyn.GetLastErrorID());
    EXPECT_EQ(1, lVyn.FieldReadGetDamagedBlockCount());
    EXPECT_EQ(0, lVyn.FieldReadGetBlockLevel());
    // Still the top level's two fields, "Outer" and "After". Inside the block there would be just
    // "Inner".
    EXPECT_EQ(2, lVyn.FieldGetCount());
    // "Inner" cannot be found from the top level, so the default -7 comes back and not the stored
    // 2.
    EXPECT_EQ(-7, lVyn.FieldReadI("Inner", -7));
    // Nothing is owed: the top level has no parent to go back to.
    EXPECT_EQ(nullptr, lVyn.FieldReadBlockEnd());
    lVyn.FieldReadEnd();
    EXPECT_EQ(3, lVyn.FieldReadI("After", 0));
}

TEST(KVynHostile, NestingDeeperThanTheRecordStack) {
    // Must stay above KVyn::kRecordStackSize, or both loops below would run out of levels before
    // reaching the limit.
    const int kDepth = 250;
    VynBytes b;
    b.Header(6000);
    b.Extension(6000);
    std::vector<VynBytes::Rec> lOpen;
    for (int i = 0; i < kDepth; ++i) lOpen.push_back(b.Begin("N"));
    // Closes from the innermost record outwards, since a record may end only after everything
    // nested in it, including the null record that ends its list.
    for (int i = kDepth - 1; i >= 0; --i) {
        b.Null();
        b.End(lOpen[static_cast<size_t>(i)]);
    }
    b.Null();
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("deep.vyn");
    ASSERT_TRUE(vyntest::WriteBytes(lPath, b.mBytes));

    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str(), false, true, nullptr));
    int lEntered = 0;
    while (lVyn.FieldReadBegin("N") && lVyn.FieldReadBlockBegin()) ++lEntered;
    // The loop ended because FieldReadBlockBegin refused, not because no "N" was left: the error
    // and the one damaged block below show it.
    EXPECT_EQ(KVyn::kRecordStackSize - 1, lEntered);
    EXPECT_EQ(KVyn::eFileCorrupted, lVyn.GetLastErrorID());
    EXPECT_EQ(1, lVyn.FieldReadGetDamagedBlockCount());
    int lLeft = 0;
    while (lVyn.FieldReadBlockEnd()) ++lLeft;
    // The refused block added no level, so there are exactly as many levels to leave as were
    // entered.
    EXPECT_EQ(lEntered, lLeft);

    // The writer refuses the 200th level instead of overrunning its stack.
    KVyn lWriter;
    ASSERT_TRUE(lWriter.ProjectCreate(lDir.File("deepw").c_str(), true, false, nullptr));
    int lOpened = 0;
    for (int i = 0; i < kDepth && lWriter.GetLastErrorID() == -1; ++i) {
        lWriter.FieldWriteBegin("N");
        lWriter.FieldWriteBlockBegin();
        // Counts a level only if both calls passed without error; the loop then stops at the first
        // failure.
        if (lWriter.GetLastErrorID() == -1) ++lOpened;
    }
    EXPECT_EQ(KVyn::kRecordStackSize - 1, lOpened);
    EXPECT_EQ(KVyn::eInvalidData, lWriter.GetLastErrorID());
    lWriter.ProjectClose();
    // What was written before stays a walkable file.
    KVyn lCheck;
    EXPECT_TRUE(lCheck.ProjectOpen(lDir.File("deepw").c_str()));
}

// An enciphered file whose key block is sound but whose body is garbage: the
// deciphered bytes are refused as a corrupted file, never read out of bounds.
TEST(KVynHostile, GarbageAfterAValidKeyBlock) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("enc.vyn");
    {
        KVyn lVyn;
        ASSERT_TRUE(lVyn.ProjectCreate(lPath.c_str(), true, true, nullptr));
        lVyn.FieldWriteBegin("Secret");
        lVyn.FieldWriteC("text");
        lVyn.FieldWriteEnd();
        lVyn.ProjectClose();
    }
    std::vector<uint8_t> const lValid = vyntest::ReadBytes(lPath);
    // Header extension, its null record, then the key block.
    size_t const lBody = vyntest::Le32(lValid, 27) + 13 + 160;
    // The sizes below subtract lBody from the file size without a sign, so a body start past the
    // end would wrap to a huge number.
    ASSERT_LT(lBody, lValid.size());

    // A fixed seed gives the same garbage on each run, so the index in a failure's trace points to
    // the same body again.
    std::mt19937 lRandom(4711u);
    std::vector<std::vector<uint8_t>> lBodies = {{}, {1, 2, 3, 4, 5}, std::vector<uint8_t>(4096, 0xFF),
                                                 std::vector<uint8_t>(lValid.size() - lBody, 0)};
    for (size_t lSize : {size_t(13), size_t(16), size_t(200), size_t(5000), lValid.size() - lBody}) {
        // lSeed only counts repeats. The generator runs on between them, so the four bodies of one
        // size are drawn separately; with the four fixed bodies above that makes 24.
        for (int lSeed = 0; lSeed < 4; ++lSeed) {
            std::vector<uint8_t> lGarbage(lSize);
            for (uint8_t& lByte : lGarbage) lByte = static_cast<uint8_t>(lRandom());
            lBodies.push_back(lGarbage);
        }
    }
    for (size_t i = 0; i < lBodies.size(); ++i) {
        SCOPED_TRACE(i);
        // Keeps everything up to and including the key block from the valid file and replaces the
        // rest. lValid was read before the loop, so overwriting lPath does not affect it.
        std::vector<uint8_t> lBytes(lValid.begin(), lValid.begin() + static_cast<std::ptrdiff_t>(lBody));
        lBytes.insert(lBytes.end(), lBodies[i].begin(), lBodies[i].end());
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
        KVyn lVyn;
        EXPECT_FALSE(lVyn.ProjectOpen(lPath.c_str(), false, true, nullptr));
        EXPECT_EQ(KVyn::eFileCorrupted, lVyn.GetLastErrorID()) << lVyn.GetLastErrorString();
        EXPECT_EQ(-1, lVyn.ProjectGetCurrentSection());
        lVyn.ProjectClose();
        KVyn lMemory;
        std::vector<uint8_t> lBlock = lBytes;
        EXPECT_FALSE(lMemory.ProjectOpen(lBlock.data(), static_cast<unsigned int>(lBlock.size()), false, true,
                                         nullptr));
        EXPECT_EQ(KVyn::eFileCorrupted, lMemory.GetLastErrorID());
        // The reader was handed lBlock itself; it must still equal lBytes, so deciphering may not
        // be done in the caller's memory.
        EXPECT_EQ(lBytes, lBlock);
    }
}
