// C3D parameter records and their typed values: the written bytes, sizes
// held reversed, rows, the end of the list, and records whose lengths,
// names or sizes do not add up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/motion/c3d/kviconarray.h"
#include "formats/motion/c3d/kviconloaderbase.h"
#include "formats/motion/c3d/kviconparameter.h"
#include "formats/motion/c3d/kviconscope.h"
#include "formats/motion/c3d/kviconutils.h"
#include "tests/support/c3dbuilder.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::C3dBuilder;

namespace {

// The parameter records of a built file, read in turn.
class Records {
public:
    // Leaves the loader at the first record. The processor type is set before ReadHeader because
    // the header's values depend on it. The header counts blocks from 1 and Goto from 0, hence the
    // - 1. The four bytes skipped are the head of the parameter section, whose last byte names the
    // processor.
    explicit Records(C3dBuilder const& pBuilder) {
        mPath = mDir.File("records.c3d");
        EXPECT_TRUE(vyntest::WriteBytes(mPath, pBuilder.Build()));
        mStream = fopen(mPath.c_str(), "rb");
        mLoader.SetFileProcessorType(pBuilder.mProcessor);
        EXPECT_TRUE(mLoader.ReadHeader(mStream));
        EXPECT_TRUE(mLoader.Goto(mLoader.GetParameterBlock() - 1, SEEK_SET));
        EXPECT_TRUE(mLoader.SkipBytes(4));
    }
    ~Records() { fclose(mStream); }
    // Takes ownership of the record that GetParameter returns. A null pointer means that the list
    // has ended.
    std::unique_ptr<KViconParameter> Next() { return std::unique_ptr<KViconParameter>(mLoader.GetParameter()); }
    KViconLoaderBase& Loader() { return mLoader; }

private:
    vyntest::TempDir mDir;
    std::string mPath;
    FILE* mStream = nullptr;
    KViconLoaderBase mLoader;
};

// What a record writes, after a 302-byte header that sets the stream.
std::vector<uint8_t> WrittenBytes(KViconParameter& pRecord) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("record.bin");
    FILE* lStream = fopen(lPath.c_str(), "wb");
    KViconLoaderBase lLoader;
    lLoader.WriteHeader(lStream);
    EXPECT_TRUE(pRecord.Write(lLoader));
    fclose(lStream);
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
    return std::vector<uint8_t>(lBytes.begin() + 302, lBytes.end());
}

}  // namespace

TEST(KViconParameter, WritesTheUsedRecord) {
    KViconArray lValue(KViconArray::kTypeUInt16, 1, 1);
    // Assigning a number stores it in the first element.
    lValue = static_cast<unsigned short>(5);
    char lName[] = "USED";
    KViconParameter lRecord(lName, 1, 0, nullptr, &lValue);
    // The bytes are name length, id, name, offset, type, number of dimensions, data and
    // description length. The offset counts from its own first byte to the next record: 2 + 1 + 1
    // + 2 + 1 = 7. An array of one element is written with 0 dimensions.
    EXPECT_EQ((std::vector<uint8_t>{4, 1, 'U', 'S', 'E', 'D', 7, 0, 2, 0, 5, 0, 0}), WrittenBytes(lRecord));

    // Locked, with a description, and a group.
    char lDescription[] = "ab";
    KViconParameter lLocked(lName, 1, 1, lDescription, &lValue);
    // A locked record has its name length negated: -4 is 0xFC. The two description bytes raise the
    // offset from 7 to 9.
    EXPECT_EQ((std::vector<uint8_t>{0xFC, 1, 'U', 'S', 'E', 'D', 9, 0, 2, 0, 5, 0, 2, 'a', 'b'}), WrittenBytes(lLocked));
    char lGroup[] = "POINT";
    KViconParameter lPoint(lGroup, -1, 0, nullptr, nullptr);
    // A group has a negative id, here -1 as 0xFF, and no value, so its offset of 3 covers only
    // itself and the description length.
    EXPECT_EQ((std::vector<uint8_t>{5, 0xFF, 'P', 'O', 'I', 'N', 'T', 3, 0, 0}), WrittenBytes(lPoint));
}

TEST(KViconParameter, ReadsGroupsParametersAndTheirValues) {
    // The expected values are the same for each processor type, so the byte order must be gone
    // once a record is read.
    for (int lProcessor = 1; lProcessor <= 3; ++lProcessor) {
        C3dBuilder lBuilder(lProcessor);
        lBuilder.Record("POINT", -1, {}, "points");
        lBuilder.Shorts("USED", 1, {5});
        lBuilder.Chars("LABELS", 1, {"LFHD", "RFHD", "LBHD"});
        lBuilder.Floats("SCALE", 1, {-1.0f, 2.5f});
        // Raw value bytes: type 1, one dimension of size 3, then the data 0, 7 and 1.
        lBuilder.Record("BYTES", 1, {1, 1, 3, 0, 7, 1}, "");
        Records lRecords(lBuilder);

        std::unique_ptr<KViconParameter> lPoint = lRecords.Next();
        ASSERT_TRUE(lPoint);
        EXPECT_STREQ("POINT", lPoint->GetName());
        EXPECT_TRUE(lPoint->IsGroup());
        EXPECT_FALSE(lPoint->IsParameter());
        // The file holds -1 for a group; Id() gives it without the sign, so it matches the id of
        // the group's parameters.
        EXPECT_EQ(1, lPoint->Id());
        EXPECT_STREQ("points", lPoint->GetDescription());

        // A single value: one dimension of size 1, written back with none.
        std::unique_ptr<KViconParameter> lUsed = lRecords.Next();
        ASSERT_TRUE(lUsed && lUsed->GetArray());
        EXPECT_TRUE(lUsed->IsParameter());
        // An absent description is a null pointer, not an empty string.
        EXPECT_EQ(nullptr, lUsed->GetDescription());
        KViconArray& lUsedValue = *lUsed->GetArray();
        EXPECT_EQ(KViconArray::kTypeInt16, lUsedValue.GetType());
        EXPECT_EQ(1, lUsedValue.GetDimensions());
        EXPECT_EQ(1, lUsedValue.GetSize(0));
        EXPECT_EQ(5, static_cast<int>(lUsedValue));
        // Written low byte first whatever the source, so a value read from a MIPS file comes out
        // as 5, 0 as well.
        EXPECT_EQ((std::vector<uint8_t>{4, 1, 'U', 'S', 'E', 'D', 7, 0, 2, 0, 5, 0, 0}), WrittenBytes(*lUsed));

        // File sizes (4, 3) are held as (3, 4); row 1 is the second name.
        std::unique_ptr<KViconParameter> lLabels = lRecords.Next();
        ASSERT_TRUE(lLabels);
        KViconArray& lRows = *lLabels->GetArray();
        EXPECT_EQ(KViconArray::kTypeChar, lRows.GetType());
        ASSERT_EQ(2, lRows.GetDimensions());
        EXPECT_EQ(3, lRows.GetSize(0));
        EXPECT_EQ(4, lRows.GetSize(1));
        // Asking for a dimension the array does not have gives 0.
        EXPECT_EQ(0, lRows.GetSize(2));
        // Indexing drops the first dimension. Row 1 starts four characters in and is itself an
        // array of size 4.
        KViconArray lRow = lRows[1];
        EXPECT_EQ(1, lRow.GetDimensions());
        EXPECT_EQ(4, lRow.GetSize(0));
        // Limited to four characters, because the names lie next to each other without
        // terminators.
        EXPECT_EQ(0, strncmp("RFHD", static_cast<char*>(lRow), 4));
        EXPECT_EQ('L', static_cast<char>(lRows[2][0]));
        EXPECT_EQ('D', static_cast<char>(lRows[2][3]));
        // Indexes are checked.
        for (int lBad : {-1, 3, 1000}) EXPECT_TRUE(lRows[lBad].IsEmpty()) << lBad;
        EXPECT_TRUE(lRows[0][4].IsEmpty());
        // Two indexes already reach a single character; a third has no dimension left to act on.
        EXPECT_TRUE(lRows[0][0][0].IsEmpty());

        std::unique_ptr<KViconParameter> lScale = lRecords.Next();
        ASSERT_TRUE(lScale);
        // Converting an array without an index takes its first element.
        EXPECT_EQ(-1.0f, static_cast<float>(*lScale->GetArray()));
        EXPECT_EQ(2.5f, static_cast<float>((*lScale->GetArray())[1]));

        // Bytes read as 0 or 1.
        std::unique_ptr<KViconParameter> lBytes = lRecords.Next();
        ASSERT_TRUE(lBytes);
        KViconArray& lByteValue = *lBytes->GetArray();
        EXPECT_EQ(KViconArray::kTypeUInt8, lByteValue.GetType());
        EXPECT_EQ(0, static_cast<int>(lByteValue[0]));
        // The stored byte is 7, which shows the reduction to 1.
        EXPECT_EQ(1, static_cast<int>(lByteValue[1]));
        EXPECT_EQ(1, static_cast<int>(lByteValue[2]));

        EXPECT_FALSE(lRecords.Next());
    }
}

TEST(KViconParameter, RecordsWhoseBytesDoNotAddUp) {
    C3dBuilder lBuilder;
    // A name of 127 bytes keeps 31, and the record after it still reads.
    std::string lLong(127, 'N');
    // Replaces six characters by six, so the name stays 127 long but starts with letters that can
    // be checked.
    lLong.replace(0, 6, "LABELS");
    lBuilder.Record(lLong.c_str(), 1, {2, 0, 9, 0}, "");
    // Locked (negative length).
    lBuilder.Record("LOCK", 1, {2, 0, 1, 0}, "", -1, -4);
    // Sizes whose product is past 32 bits (255^5): left empty, nothing
    // allocated for it.
    lBuilder.Record("HUGE", 1, {4, 5, 255, 255, 255, 255, 255}, "");
    // 255^4 is 4228250625, which still fits in 32 unsigned bits, but at two bytes an element the
    // size is 8456501250, which does not. The limit therefore has to hold for bytes and not just
    // for elements.
    lBuilder.Record("HUGE2", 1, {2, 4, 255, 255, 255, 255}, "");
    // Sizes of ten floats in a record that holds two of them: the two are
    // kept.
    lBuilder.Record("SHORT", 1, {4, 1, 10, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}, "");
    // An unknown type: no value, the record skipped by its length.
    lBuilder.Record("ODD", 1, {3, 1, 2, 9, 9, 9, 9, 9, 9}, "");
    // Reads correctly only if each damaged record before it was skipped to its exact end.
    lBuilder.Shorts("AFTER", 1, {42});
    // The last record with N = 0 (as some files give it): no value, the end.
    lBuilder.Record("LAST", 1, {2, 0, 7, 0}, "", 0);
    // Placed behind the closing record, so it must not be returned.
    lBuilder.Shorts("NEVER", 1, {1});
    Records lRecords(lBuilder);

    std::unique_ptr<KViconParameter> lRecord = lRecords.Next();
    ASSERT_TRUE(lRecord);
    EXPECT_EQ(31u, strlen(lRecord->GetName()));
    EXPECT_EQ(0, strncmp("LABELSNNN", lRecord->GetName(), 9));
    // The value is intact, so the 96 name bytes that were not kept were still consumed.
    EXPECT_EQ(9, static_cast<int>(*lRecord->GetArray()));

    lRecord = lRecords.Next();
    ASSERT_TRUE(lRecord);
    EXPECT_STREQ("LOCK", lRecord->GetName());
    EXPECT_TRUE(lRecord->IsLocked());

    for (char const* lName : {"HUGE", "HUGE2", "SHORT", "ODD"}) {
        lRecord = lRecords.Next();
        ASSERT_TRUE(lRecord) << lName;
        EXPECT_STREQ(lName, lRecord->GetName());
        // The array object exists even where its value was dropped, so callers have to test
        // IsEmpty() and not the pointer.
        ASSERT_NE(nullptr, lRecord->GetArray());
        if (strcmp(lName, "SHORT") == 0) {
            ASSERT_EQ(1, lRecord->GetArray()->GetDimensions());
            // The size is lowered from 10 to 2, so it matches the data actually held.
            EXPECT_EQ(2, lRecord->GetArray()->GetSize(0));
            EXPECT_EQ(1.0f, static_cast<float>(*lRecord->GetArray()));
            continue;
        }
        EXPECT_TRUE(lRecord->GetArray()->IsEmpty()) << lName;
        EXPECT_EQ(nullptr, lRecord->GetArray()->GetVectorPtr());
    }
    // Counts HUGE, HUGE2 and ODD. SHORT kept part of its value and is not counted.
    EXPECT_EQ(3, lRecords.Loader().GetDroppedRecordValues());

    lRecord = lRecords.Next();
    ASSERT_TRUE(lRecord);
    EXPECT_STREQ("AFTER", lRecord->GetName());
    EXPECT_EQ(42, static_cast<int>(*lRecord->GetArray()));

    lRecord = lRecords.Next();
    ASSERT_TRUE(lRecord);
    EXPECT_STREQ("LAST", lRecord->GetName());
    // The closing record is itself returned, without a value; only the call after it gives null.
    EXPECT_TRUE(lRecord->GetArray()->IsEmpty());
    EXPECT_FALSE(lRecords.Next());
    // The blocks read again afterwards.
    ASSERT_TRUE(lRecords.Loader().Goto(0, SEEK_SET));
    unsigned char lByte = 0;
    EXPECT_TRUE(lRecords.Loader().GetChar(lByte));
    EXPECT_EQ(2, lByte);
}

TEST(KViconArray, ConversionsOfTheFirstElement) {
    KViconArray lFloat(KViconArray::kTypeFloat, 1, 2);
    lFloat = 3.7;
    // Fractions are cut towards zero, so 3.7 gives 3 and, below, -3.7 gives -3.
    EXPECT_EQ(3, static_cast<int>(lFloat));
    EXPECT_EQ(3.7f, static_cast<float>(lFloat));
    lFloat = -3.7f;
    EXPECT_EQ(-3, static_cast<short>(lFloat));
    // A negative float becomes 0 when converted to an unsigned type.
    EXPECT_EQ(0u, static_cast<unsigned int>(lFloat));
    lFloat = 1e30;
    EXPECT_EQ(32767, static_cast<short>(lFloat));  // saturated, never undefined
    // Too large for a float, so the element becomes infinity on storing.
    lFloat = 1e300;
    EXPECT_TRUE(std::isinf(static_cast<float>(lFloat)));

    KViconArray lChar(KViconArray::kTypeChar, 1, 3);
    lChar = static_cast<char>(-1);
    EXPECT_EQ(-1, static_cast<int>(lChar));
    // An integer element keeps its bits on the way to an unsigned type, so -1 becomes 0xFFFF,
    // where a negative float gave 0.
    EXPECT_EQ(0xFFFFu, static_cast<unsigned short>(lChar));
    EXPECT_NE(nullptr, static_cast<char*>(lChar));
    // The character pointer is given only for a char array; other types return null.
    EXPECT_EQ(nullptr, static_cast<char*>(lFloat));

    KViconArray lShort(KViconArray::kTypeInt16, 1, 1);
    lShort = 70000;  // keeps the low 16 bits
    // 70000 is 0x11170, so 0x1170 or 4464 remains. Assignment to an integer element wraps, while
    // the float conversion above saturates.
    EXPECT_EQ(static_cast<short>(70000 & 0xFFFF), static_cast<short>(lShort));
    lShort = -2;
    EXPECT_EQ(65534, static_cast<unsigned short>(lShort));
    EXPECT_EQ(-2LL, static_cast<long long>(lShort));
    EXPECT_EQ(-2.0, static_cast<double>(lShort));

    // With no dimensions the array still holds one element.
    KViconArray lDouble(KViconArray::kTypeDouble, 0);
    lDouble = 2.5;
    EXPECT_EQ(2.5, static_cast<double>(lDouble));
    EXPECT_EQ(2ULL, static_cast<unsigned long long>(lDouble));

    // No element, or no type: 0, and nothing stored.
    KViconArray lEmpty;
    lEmpty = 5;
    EXPECT_EQ(0, static_cast<int>(lEmpty));
    // One size of 0 makes the whole array empty, whatever the other is.
    KViconArray lNone(KViconArray::kTypeChar, 2, 0, 4);
    EXPECT_TRUE(lNone.IsEmpty());
    EXPECT_EQ(0, static_cast<int>(lNone));
}

TEST(KViconArray, WritesSizesInFileOrder) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("value.bin");
    FILE* lStream = fopen(lPath.c_str(), "wb");
    KViconLoaderBase lLoader;
    lLoader.WriteHeader(lStream);
    KViconArray lLabels(KViconArray::kTypeChar, 2, 2, 3);
    // Fills all six characters with blanks first, so that the parts of a row StrNCpy does not
    // reach are defined.
    memset(lLabels.GetVectorPtr(), ' ', 6);
    // lLabels[0] refers to the array's own storage, so the copy changes lLabels itself. No
    // terminator is added, and the blank after AB stays.
    StrNCpy(lLabels[0], "AB", 2);
    StrNCpy(lLabels[1], "C\001D", 3);  // a control byte ends the text
    KOScope lScope(lLoader);
    EXPECT_TRUE(lLabels.Write(lScope));
    // One byte for the type, one for the number of dimensions, two sizes and six characters.
    EXPECT_EQ(10, lScope.GetCount());
    // Types the file cannot hold are refused.
    KViconArray lDouble(KViconArray::kTypeDouble, 1, 1);
    EXPECT_FALSE(lDouble.Write(lScope));
    KViconArray lWide(KViconArray::kTypeChar, 1, 300);
    // A size takes one byte in the file, so 300 cannot be stored.
    EXPECT_FALSE(lWide.Write(lScope));
    fclose(lStream);
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
    // The sizes (2, 3) appear as 3, 2, the reverse of how the array holds them. Type char is -1,
    // written as 0xFF.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 2, 3, 2, 'A', 'B', ' ', 'C', ' ', ' '}),
              std::vector<uint8_t>(lBytes.begin() + 302, lBytes.begin() + 312));
}

TEST(KViconUtils, TextHelpers) {
    char lText[16];
    Strip(lText, "LFHD    ", 8);
    EXPECT_STREQ("LFHD", lText);
    Strip(lText, "    ", 4);
    EXPECT_STREQ("", lText);
    // The length applies first: three characters give "AB ", and then the trailing blank goes.
    Strip(lText, "AB CD", 3);
    EXPECT_STREQ("AB", lText);
    char lName[] = "Bob:LFHD:x";
    // Only the part up to the first colon is removed; the second colon stays in the text.
    RemovePrefix(lText, lName);
    EXPECT_STREQ("LFHD:x", lText);
    RemovePrefix(lText, "plain");
    EXPECT_STREQ("plain", lText);
    // Works in place on each occurrence, so the text must be a writable array.
    ReplaceChar(lName, ':', '_');
    EXPECT_STREQ("Bob_LFHD_x", lName);
    // Rounds up to the next multiple of 512; exact multiples, 0 included, stay as they are.
    EXPECT_EQ(0, KmAlign(0, 512));
    EXPECT_EQ(512, KmAlign(1, 512));
    EXPECT_EQ(1024, KmAlign(1024, 512));
    EXPECT_EQ(1536, KmAlign(1025, 512));
}
