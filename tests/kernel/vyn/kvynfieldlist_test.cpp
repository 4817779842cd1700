#include "kernel/vyn/kvynfieldlist.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kfile.h"

namespace {

// Builds binary records the way the writer lays them out: per level the last
// record's start, patched with its end offset when the next record begins or
// the list closes.
class RecordBuilder {
public:
    explicit RecordBuilder(size_t pPrefix = 0, bool pBigEndian = false) : mBigEndian(pBigEndian) {
        mBytes.assign(pPrefix, 0xEE);
        mLevels.push_back(Level());
    }

    RecordBuilder& Begin(std::string const& pName) {
        Complete(mBytes.size());
        Level& lLevel = mLevels.back();
        lLevel.mStart = mBytes.size();
        lLevel.mCount = lLevel.mLength = 0;
        lLevel.mOpen = true;
        U32(0), U32(0), U32(0);
        mBytes.push_back(static_cast<uint8_t>(pName.size()));
        mBytes.insert(mBytes.end(), pName.begin(), pName.end());
        return *this;
    }
    RecordBuilder& C(char pValue) { return Value('C', &pValue, 1); }
    RecordBuilder& I(int32_t pValue) { return Number('I', pValue); }
    RecordBuilder& F(float pValue) { return Number('F', pValue); }
    RecordBuilder& D(double pValue) { return Number('D', pValue); }
    RecordBuilder& L(int64_t pValue) { return Number('L', pValue); }
    RecordBuilder& S(std::string const& pText) { return Sized('S', pText); }
    RecordBuilder& R(std::string const& pBytes) { return Sized('R', pBytes); }
    RecordBuilder& BlockBegin() {
        mLevels.push_back(Level());
        return *this;
    }
    RecordBuilder& BlockEnd() {
        CloseList();
        mLevels.pop_back();
        return *this;
    }
    // Closes the top list; the bytes are then complete.
    std::vector<uint8_t> Finish() {
        CloseList();
        return mBytes;
    }
    size_t Size() const { return mBytes.size(); }

    void Complete(size_t pEnd) {
        Level& lLevel = mLevels.back();
        if (!lLevel.mOpen) return;
        Patch(lLevel.mStart, static_cast<uint32_t>(pEnd));
        Patch(lLevel.mStart + 4, lLevel.mCount);
        Patch(lLevel.mStart + 8, lLevel.mLength);
        lLevel.mOpen = false;
    }

private:
    struct Level {
        size_t mStart = 0;
        uint32_t mCount = 0;
        uint32_t mLength = 0;
        bool mOpen = false;
    };

    void CloseList() {
        Complete(mBytes.size());
        mBytes.insert(mBytes.end(), 13, 0);
    }
    template <class T>
    RecordBuilder& Number(char pCode, T pValue) {
        if (mBigEndian) pValue = kSwab(pValue);
        return Value(pCode, &pValue, sizeof(T));
    }
    RecordBuilder& Sized(char pCode, std::string const& pBytes) {
        std::vector<uint8_t> lPayload(4);
        uint32_t lLength = static_cast<uint32_t>(pBytes.size());
        if (mBigEndian) lLength = kSwab(lLength);
        std::memcpy(lPayload.data(), &lLength, 4);
        lPayload.insert(lPayload.end(), pBytes.begin(), pBytes.end());
        return Value(pCode, lPayload.data(), lPayload.size());
    }
    RecordBuilder& Value(char pCode, void const* pPayload, size_t pSize) {
        mBytes.push_back(static_cast<uint8_t>(pCode));
        uint8_t const* lBytes = static_cast<uint8_t const*>(pPayload);
        mBytes.insert(mBytes.end(), lBytes, lBytes + pSize);
        mLevels.back().mCount += 1;
        mLevels.back().mLength += static_cast<uint32_t>(pSize + 1);
        return *this;
    }
    void U32(uint32_t pValue) {
        if (mBigEndian) pValue = kSwab(pValue);
        uint8_t lBytes[4];
        std::memcpy(lBytes, &pValue, 4);
        mBytes.insert(mBytes.end(), lBytes, lBytes + 4);
    }
    void Patch(size_t pAt, uint32_t pValue) {
        if (mBigEndian) pValue = kSwab(pValue);
        std::memcpy(mBytes.data() + pAt, &pValue, 4);
    }

    bool mBigEndian;
    std::vector<uint8_t> mBytes;
    std::vector<Level> mLevels;
};

// A read-only chained file over a copy of the bytes.
struct MemoryInput {
    explicit MemoryInput(std::vector<uint8_t> pBytes)
        : mBytes(std::move(pBytes)), mFile(0, nullptr, KChainedFile::kRead, false) {
        if (mBytes.empty()) mBytes.push_back(0);
        mFile.Open(mBytes.data(), static_cast<unsigned int>(mBytes.size()));
    }
    ~MemoryInput() { mFile.Close(); }
    std::vector<uint8_t> mBytes;
    KChainedFile mFile;
};

void PutU32(std::vector<uint8_t>& pBytes, size_t pAt, uint32_t pValue) { std::memcpy(pBytes.data() + pAt, &pValue, 4); }

TEST(KVynFieldListBinary, GoldenRecordWithTwoValues) {
    // "Pos": I 1, D 2.5, at offset 27 behind a header-sized prefix.
    std::vector<uint8_t> lExpected(27, 0xEE);
    auto lU32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) lExpected.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    lU32(27 + 13 + 3 + 14);
    lU32(2);
    lU32(14);
    lExpected.push_back(3);
    lExpected.insert(lExpected.end(), {'P', 'o', 's', 'I', 1, 0, 0, 0, 'D'});
    double lHalf = 2.5;
    uint8_t lDouble[8];
    std::memcpy(lDouble, &lHalf, 8);
    lExpected.insert(lExpected.end(), lDouble, lDouble + 8);
    lExpected.insert(lExpected.end(), 13, 0);
    lExpected.insert(lExpected.end(), {'T', 'A', 'I', 'L'});

    std::vector<uint8_t> lBuilt = RecordBuilder(27).Begin("Pos").I(1).D(2.5).Finish();
    lBuilt.insert(lBuilt.end(), {'T', 'A', 'I', 'L'});
    ASSERT_EQ(lExpected, lBuilt);

    MemoryInput lInput(lExpected);
    KVynFieldList lList(&lInput.mFile, 27, true, false);
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(1, lList.GetFieldCount());
    EXPECT_STREQ("Pos", lList.GetFieldName(0));
    KVynFieldInstance* lInstance = lList.GetField(0)->GetInstance(0);
    ASSERT_NE(nullptr, lInstance);
    EXPECT_EQ(2, lInstance->GetValueCount());
    EXPECT_EQ('I', lInstance->GetValueType(0));
    EXPECT_EQ('D', lInstance->GetValueType(1));
    EXPECT_EQ('S', lInstance->GetValueType(2));
    EXPECT_EQ(1, lInstance->GetValueI(0, false));
    EXPECT_DOUBLE_EQ(2.5, lInstance->GetValueD(1, false));
    EXPECT_EQ(0, lInstance->GetExtensionPosition());
    // The footer starts after the null record, and the file is left there.
    EXPECT_EQ(27 + 30 + 13, lList.GetEndPosition());
    EXPECT_EQ(27 + 30 + 13, lInput.mFile.GetPosition());
}

TEST(KVynFieldListBinary, EmptyListAndClosedFile) {
    MemoryInput lInput(RecordBuilder().Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    EXPECT_TRUE(lList.Parse());
    EXPECT_EQ(0, lList.GetFieldCount());
    EXPECT_EQ(nullptr, lList.GetField(0));
    EXPECT_STREQ("", lList.GetFieldName(0));

    KChainedFile lClosed(0, nullptr, KChainedFile::kClosed, false);
    KVynFieldList lUnopened(&lClosed, 0, true, false);
    EXPECT_TRUE(lUnopened.Parse());
    EXPECT_EQ(0, lUnopened.GetFieldCount());
}

TEST(KVynFieldListBinary, IndexOrderIsNameOrderWithoutCase) {
    // File order: A, zeta, b, a, Mid, ZETA.
    RecordBuilder lBuilder;
    lBuilder.Begin("A").I(1).Begin("zeta").I(2).Begin("b").I(3).Begin("a").I(4).Begin("Mid").I(5).Begin("ZETA").I(6);
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(4, lList.GetFieldCount());
    // The name stored is the first one met.
    EXPECT_STREQ("A", lList.GetFieldName(0));
    EXPECT_STREQ("b", lList.GetFieldName(1));
    EXPECT_STREQ("Mid", lList.GetFieldName(2));
    EXPECT_STREQ("zeta", lList.GetFieldName(3));

    int lIndex = -2;
    KVynField* lA = lList.FindField("a", &lIndex);
    ASSERT_NE(nullptr, lA);
    EXPECT_EQ(0, lIndex);
    ASSERT_EQ(2, lA->GetInstanceCount());
    // Instances keep file order.
    EXPECT_EQ(1, lA->GetInstance(0)->GetValueI(0, false));
    EXPECT_EQ(4, lA->GetInstance(1)->GetValueI(0, false));
    KVynField* lZeta = lList.FindField("Zeta", &lIndex);
    ASSERT_NE(nullptr, lZeta);
    EXPECT_EQ(3, lIndex);
    EXPECT_EQ(6, lZeta->GetInstance(1)->GetValueI(0, false));
    EXPECT_EQ(nullptr, lList.FindField("missing", &lIndex));
    EXPECT_EQ(-1, lIndex);
    EXPECT_EQ(nullptr, lList.FindField(nullptr, &lIndex));
}

TEST(KVynFieldListBinary, InstancesAndCursors) {
    RecordBuilder lBuilder;
    lBuilder.Begin("K").I(10).I(11).Begin("K").I(20).Begin("K").I(30);
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    KVynField* lField = lList.FindField("k");
    ASSERT_NE(nullptr, lField);
    ASSERT_EQ(3, lField->GetInstanceCount());
    EXPECT_EQ(0, lField->GetReadCurrentIndex());
    int lSeen[3] = {};
    for (int i = 0; i < 3; ++i) {
        KVynFieldInstance* lInstance = lField->GetReadCurrent();
        ASSERT_NE(nullptr, lInstance);
        lSeen[i] = lInstance->GetValueI(0, false);
        lField->IncReadCurrent();
    }
    EXPECT_EQ(10, lSeen[0]);
    EXPECT_EQ(20, lSeen[1]);
    EXPECT_EQ(30, lSeen[2]);
    EXPECT_EQ(nullptr, lField->GetReadCurrent());
    lField->SetReadCurrent(-1);
    EXPECT_EQ(nullptr, lField->GetReadCurrent());
    EXPECT_EQ(nullptr, lField->GetInstance(3));

    // Cursors are per instance; the getters never move them.
    KVynFieldInstance* lFirst = lField->GetInstance(0);
    lFirst->SetValueCursor(1);
    EXPECT_EQ(11, lFirst->GetValueI(lFirst->GetValueCursor(), false));
    EXPECT_EQ(1, lFirst->GetValueCursor());
    lFirst->IncValueCursor();
    EXPECT_EQ(0, lFirst->GetValueI(lFirst->GetValueCursor(), false));  // past the last value
    EXPECT_EQ(0, lField->GetInstance(1)->GetValueCursor());

    lList.SetCurrentField(0);
    EXPECT_EQ(lField, lList.GetCurrentField());
    lList.SetCurrentField(1);
    EXPECT_EQ(nullptr, lList.GetCurrentField());
    EXPECT_EQ(1, lList.ResetPosition());
    EXPECT_EQ(0, lField->GetReadCurrentIndex());
    EXPECT_EQ(0, lField->GetCurrentIndex());
    EXPECT_EQ(lField, lList.GetCurrentField());
}

TEST(KVynFieldListBinary, ChildListsAreParsedOnDemand) {
    RecordBuilder lBuilder(5);
    lBuilder.Begin("Before").I(1);
    lBuilder.Begin("Model").S("Cube").BlockBegin();
    lBuilder.Begin("Depth1").I(7).BlockBegin().Begin("Depth2").D(0.5).BlockEnd();
    lBuilder.Begin("Sibling").C('x');
    lBuilder.BlockEnd();
    lBuilder.Begin("Empty").BlockBegin().BlockEnd();  // no values, a block
    lBuilder.Begin("After").L(-3);
    MemoryInput lInput(lBuilder.Finish());

    KVynFieldList lList(&lInput.mFile, 5, true, false);
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(4, lList.GetFieldCount());
    int lModelIndex;
    KVynField* lModel = lList.FindField("Model", &lModelIndex);
    ASSERT_NE(nullptr, lModel);
    KVynFieldInstance* lModelInstance = lModel->GetInstance(0);
    ASSERT_NE(0, lModelInstance->GetExtensionPosition());
    EXPECT_EQ(0, lList.FindField("Before")->GetInstance(0)->GetExtensionPosition());

    // A record with no values has its block right after its name.
    KVynField* lEmpty = lList.FindField("Empty");
    ASSERT_NE(nullptr, lEmpty);
    KVynFieldInstance* lEmptyInstance = lEmpty->GetInstance(0);
    EXPECT_EQ(0, lEmptyInstance->GetValueCount());
    int lEmptyStart = 0;
    for (size_t i = 5; i + 5 < lInput.mBytes.size(); ++i) {
        if (lInput.mBytes[i] == 5 && std::memcmp(&lInput.mBytes[i + 1], "Empty", 5) == 0) {
            lEmptyStart = static_cast<int>(i) - 12;
            break;
        }
    }
    EXPECT_EQ(lEmptyStart + 13 + 5, lEmptyInstance->GetExtensionPosition());

    // The child reads from the parent's bytes: the file is no longer needed.
    lInput.mFile.Close();
    lList.SetCurrentField(lModelIndex);
    lModel->SetReadCurrent(0);
    KVynFieldList* lChild = lList.CreateChildFieldList(lModelInstance->GetExtensionPosition());
    ASSERT_NE(nullptr, lChild);
    EXPECT_EQ(lChild, lList.GetChildFieldList());
    EXPECT_EQ(&lList, lChild->GetParentFieldList());
    ASSERT_TRUE(lChild->Parse());
    ASSERT_EQ(2, lChild->GetFieldCount());
    EXPECT_STREQ("Depth1", lChild->GetFieldName(0));
    EXPECT_STREQ("Sibling", lChild->GetFieldName(1));
    EXPECT_EQ('x', lChild->GetField(1)->GetInstance(0)->GetValueCH(0, false));

    int lDepthIndex;
    KVynField* lDepth1 = lChild->FindField("depth1", &lDepthIndex);
    lChild->SetCurrentField(lDepthIndex);
    KVynFieldList* lGrandChild = lChild->CreateChildFieldList(lDepth1->GetInstance(0)->GetExtensionPosition());
    ASSERT_TRUE(lGrandChild->Parse());
    ASSERT_EQ(1, lGrandChild->GetFieldCount());
    EXPECT_DOUBLE_EQ(0.5, lGrandChild->GetField(0)->GetInstance(0)->GetValueD(0, false));
    EXPECT_EQ(lChild, lGrandChild->GetParentFieldList());

    // Back up: the parent's child goes.
    EXPECT_EQ(lChild, lChild->DeleteChildFieldList());
    EXPECT_EQ(nullptr, lChild->GetChildFieldList());
    // Rewinding a list destroys its child.
    lList.ResetPosition();
    EXPECT_EQ(nullptr, lList.GetChildFieldList());

    // The empty block parses to an empty list.
    lList.SetCurrentField(1);
    lEmpty->SetReadCurrent(0);
    KVynFieldList* lEmptyChild = lList.CreateChildFieldList(lEmptyInstance->GetExtensionPosition());
    EXPECT_TRUE(lEmptyChild->Parse());
    EXPECT_EQ(0, lEmptyChild->GetFieldCount());
}

TEST(KVynFieldListBinary, RecordByRecordPathGivesTheSameResult) {
    RecordBuilder lBuilder;
    lBuilder.Begin("Name").S("Model::Cube").BlockBegin().Begin("Inner").F(1.5f).I(3).BlockEnd();
    lBuilder.Begin("Raw").R(std::string("\x00\x01\x02", 3));
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    lList.SetSharedBufferLimit(8);  // too small for the list: one buffer per record
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(2, lList.GetFieldCount());
    EXPECT_EQ(static_cast<int>(lInput.mBytes.size()), lList.GetEndPosition());
    int lSize = 0;
    void const* lRaw = lList.FindField("raw")->GetInstance(0)->GetValueR(0, false, &lSize);
    ASSERT_EQ(3, lSize);
    EXPECT_EQ(0, std::memcmp(lRaw, "\x00\x01\x02", 3));
    KVynFieldInstance* lName = lList.FindField("Name")->GetInstance(0);
    lList.SetCurrentField(0);
    KVynFieldList* lChild = lList.CreateChildFieldList(lName->GetExtensionPosition());
    ASSERT_TRUE(lChild->Parse());
    ASSERT_EQ(1, lChild->GetFieldCount());
    EXPECT_FLOAT_EQ(1.5f, lChild->GetField(0)->GetInstance(0)->GetValueF(0, false));
    EXPECT_EQ(3, lChild->GetField(0)->GetInstance(0)->GetValueI(1, false));
}

TEST(KVynFieldListBinary, BigEndianFile) {
    RecordBuilder lBuilder(0, true);
    lBuilder.Begin("V").I(-2).F(0.25f).D(-8.5).L(0x0102030405060708LL).S("Model::Cube").R("ab");
    lBuilder.Begin("B").BlockBegin().Begin("In").I(99).BlockEnd();
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, true);
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(2, lList.GetFieldCount());
    KVynFieldInstance* lV = lList.FindField("V")->GetInstance(0);
    ASSERT_EQ(6, lV->GetValueCount());
    EXPECT_EQ(-2, lV->GetValueI(0, true));
    EXPECT_FLOAT_EQ(0.25f, lV->GetValueF(1, true));
    EXPECT_DOUBLE_EQ(-8.5, lV->GetValueD(2, true));
    EXPECT_EQ(0x0102030405060708LL, lV->GetValueLL(3, true));
    EXPECT_STREQ("Model::Cube", lV->GetValueC(4, true));
    int lSize = 0;
    void const* lRaw = lV->GetValueR(5, true, &lSize);
    ASSERT_EQ(2, lSize);
    EXPECT_EQ(0, std::memcmp(lRaw, "ab", 2));
    int lIndex;
    KVynField* lB = lList.FindField("B", &lIndex);
    lList.SetCurrentField(lIndex);
    KVynFieldList* lChild = lList.CreateChildFieldList(lB->GetInstance(0)->GetExtensionPosition());
    EXPECT_TRUE(lChild->IsByteSwapped());
    ASSERT_TRUE(lChild->Parse());
    EXPECT_EQ(99, lChild->GetField(0)->GetInstance(0)->GetValueI(0, true));

    // Read with the wrong byte order the end offsets run wild: corrupted.
    KVynFieldList lWrong(&lInput.mFile, 0, true, false);
    EXPECT_FALSE(lWrong.Parse());
}

// Splitting at "::" as the writer stores it, and how each stored form reads.
TEST(KVynFieldListBinary, TextsStoredSplitAtDoubleColon) {
    struct Case {
        std::string mStored;
        char const* mRead;
    } const lCases[] = {
        {std::string("Cube\0\1Model", 11), "Model::Cube"},
        {std::string("b::c\0\1a", 7), "a::b::c"},  // split at the first "::"
        {std::string("Plain"), "Plain"},
        {std::string("cut\0here", 8), "cut"},  // a zero not followed by 0x01 ends the text
        {std::string("after\0\1", 7), "::after"},
        {std::string("\0\1before", 8), "before::"},
        {std::string("x\0", 2), "x"},  // zero at the last byte: no 0x01 to read
        {std::string("a\0b\0\1c", 6), "a"},  // only the first zero counts
        {std::string(""), ""},
    };
    for (Case const& lCase : lCases) {
        RecordBuilder lBuilder;
        lBuilder.Begin("T").S(lCase.mStored);
        MemoryInput lInput(lBuilder.Finish());
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        ASSERT_TRUE(lList.Parse());
        KVynFieldInstance* lInstance = lList.GetField(0)->GetInstance(0);
        EXPECT_STREQ(lCase.mRead, lInstance->GetValueC(0, false)) << "stored size " << lCase.mStored.size();
    }
}

// Short texts are searched for their zero byte in words: every length
// around the word sizes, with the zero (and the 0x01 of a split) at every
// place, reads as the rule says, through the list and through the instance.
TEST(KVynFieldListBinary, TextsOfEveryLengthAndZeroPlace) {
    auto lRule = [](std::string const& pStored) {
        size_t lZero = pStored.find('\0');
        if (lZero == std::string::npos) return pStored;
        if (lZero + 1 < pStored.size() && pStored[lZero + 1] == 1) {
            std::string lAfter = pStored.substr(lZero + 2);
            lAfter.resize(std::min(lAfter.size(), lAfter.find('\0')));
            return lAfter + "::" + pStored.substr(0, lZero);
        }
        return pStored.substr(0, lZero);
    };
    std::vector<std::string> lStored;
    for (size_t lSize = 1; lSize <= 34; ++lSize) {
        std::string lPlain;
        for (size_t i = 0; i < lSize; ++i) lPlain += static_cast<char>(i % 2 ? 0x80 + i : 'a' + i);  // high bytes too
        lStored.push_back(lPlain);
        for (size_t lAt = 0; lAt < lSize; ++lAt) {
            std::string lCut = lPlain;
            lCut[lAt] = 0;
            lStored.push_back(lCut);
            if (lAt + 1 < lSize) {
                std::string lSplit = lCut;
                lSplit[lAt + 1] = 1;
                lStored.push_back(lSplit);
                for (size_t lSecond = lAt + 2; lSecond < lSize; ++lSecond) {
                    std::string lTwice = lSplit;
                    lTwice[lSecond] = 0;
                    lStored.push_back(lTwice);
                }
            }
        }
    }
    RecordBuilder lBuilder;
    lBuilder.Begin("T");
    for (std::string const& lText : lStored) lBuilder.S(lText);
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    KVynFieldInstance* lInstance = lList.GetField(0)->GetInstance(0);
    ASSERT_EQ(static_cast<int>(lStored.size()), lInstance->GetValueCount());
    for (size_t i = 0; i < lStored.size(); ++i) {
        std::string lExpected = lRule(lStored[i]);
        int lIndex = static_cast<int>(i);
        std::string const lWhere = "stored size " + std::to_string(lStored[i].size()) + ", case " + std::to_string(i);
        ASSERT_EQ(lExpected, lList.GetValueText(lInstance, lIndex)) << lWhere;
        ASSERT_EQ(lExpected, lInstance->GetValueC(lIndex, false)) << lWhere;
    }
}

// Every getter on every binary type: the readers' coercions.
TEST(KVynFieldListBinary, CoercionTable) {
    RecordBuilder lBuilder;
    lBuilder.Begin("V").C('A').I(-7).F(1.5f).D(2.25).L(1LL << 40).S("hi").R("xyz");
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    KVynFieldInstance* lV = lList.GetField(0)->GetInstance(0);
    ASSERT_EQ(7, lV->GetValueCount());

    float lF = 1.5f;
    double lD = 2.25;
    int32_t lFBits, lDLow;
    int64_t lDBits;
    std::memcpy(&lFBits, &lF, 4);
    std::memcpy(&lDLow, &lD, 4);
    std::memcpy(&lDBits, &lD, 8);

    struct Row {
        char mType;
        char mCH;
        char const* mC;
        int mI;
        long long mLL;
        float mF;
        double mD;
        int mRSize;
    } const lRows[] = {
        // C: I/LL read its one byte (the rest of the word is not the value's).
        {'C', 'A', "", 'A', 'A', 0.0f, 0.0, 0},
        {'I', 0, "", -7, 0xFFFFFFF9LL, 0.0f, 0.0, 0},
        {'F', 0, "", lFBits, lFBits, 1.5f, 1.5, 0},
        {'D', 0, "", lDLow, lDBits, 2.25f, 2.25, 0},
        {'L', 0, "", 0, 1LL << 40, 0.0f, 0.0, 0},
        // S: I is the length word; LL the length word and the first text bytes.
        {'S', 0, "hi", 2, 2LL | (static_cast<long long>('h') << 32) | (static_cast<long long>('i') << 40), 0.0f, 0.0, 2},
        {'R', 0, "", 3,
         3LL | (static_cast<long long>('x') << 32) | (static_cast<long long>('y') << 40) |
             (static_cast<long long>('z') << 48),
         0.0f, 0.0, 3},
    };
    for (int i = 0; i < 7; ++i) {
        Row const& lRow = lRows[i];
        SCOPED_TRACE(std::string("type ") + lRow.mType);
        EXPECT_EQ(lRow.mType, lV->GetValueType(i));
        EXPECT_EQ(lRow.mCH, lV->GetValueCH(i, false));
        EXPECT_STREQ(lRow.mC, lV->GetValueC(i, false));
        EXPECT_EQ(lRow.mI, lV->GetValueI(i, false));
        EXPECT_EQ(lRow.mLL, lV->GetValueLL(i, false));
        EXPECT_FLOAT_EQ(lRow.mF, lV->GetValueF(i, false));
        EXPECT_DOUBLE_EQ(lRow.mD, lV->GetValueD(i, false));
        int lSize = -1;
        void const* lRaw = lV->GetValueR(i, false, &lSize);
        EXPECT_EQ(lRow.mRSize, lSize);
        EXPECT_EQ(lRow.mRSize == 0, lRaw == nullptr);
    }
    // Past the end and before the start: empty values.
    for (int lIndex : {-1, 7, 1000}) {
        EXPECT_EQ('S', lV->GetValueType(lIndex));
        EXPECT_EQ(0, lV->GetValueI(lIndex, false));
        EXPECT_EQ(0, lV->GetValueLL(lIndex, false));
        EXPECT_STREQ("", lV->GetValueC(lIndex, false));
        int lSize = -1;
        EXPECT_EQ(nullptr, lV->GetValueR(lIndex, false, &lSize));
        EXPECT_EQ(0, lSize);
    }
    // A double too large for a single narrows to infinity, not undefined.
    RecordBuilder lHuge;
    lHuge.Begin("H").D(1e300).D(-1e300);
    MemoryInput lHugeInput(lHuge.Finish());
    KVynFieldList lHugeList(&lHugeInput.mFile, 0, true, false);
    ASSERT_TRUE(lHugeList.Parse());
    EXPECT_TRUE(std::isinf(lHugeList.GetField(0)->GetInstance(0)->GetValueF(0, false)));
    EXPECT_LT(lHugeList.GetField(0)->GetInstance(0)->GetValueF(1, false), 0.0f);
}

TEST(KVynFieldListBinary, TextInstanceCoercions) {
    KVynFieldInstance lInstance;
    for (char const* lText : {"12", "1e-40", "1e-30", "-1.5e3", "abc", "", "99999999999", "1e-310", "  42x"})
        lInstance.AddValue(lText);
    EXPECT_EQ(9, lInstance.GetValueCount());
    EXPECT_EQ('S', lInstance.GetValueType(0));
    EXPECT_EQ(12, lInstance.GetValueI(0, false));
    EXPECT_EQ('1', lInstance.GetValueCH(0, false));
    EXPECT_STREQ("12", lInstance.GetValueC(0, false));
    EXPECT_EQ(0.0f, lInstance.GetValueF(1, false));          // below the single's normal range
    EXPECT_FLOAT_EQ(1e-30f, lInstance.GetValueF(2, false));
    EXPECT_DOUBLE_EQ(1e-40, lInstance.GetValueD(1, false));  // fine for a double
    EXPECT_DOUBLE_EQ(-1500.0, lInstance.GetValueD(3, false));
    EXPECT_EQ(-1, lInstance.GetValueI(3, false));            // as atoi: the digits before the point
    EXPECT_EQ(0, lInstance.GetValueI(4, false));
    EXPECT_EQ(0, lInstance.GetValueCH(5, false));
    EXPECT_EQ(99999999999LL, lInstance.GetValueLL(6, false));
    EXPECT_EQ(2147483647, lInstance.GetValueI(6, false));     // clamped, not undefined
    EXPECT_EQ(0.0, lInstance.GetValueD(7, false));
    EXPECT_EQ(42, lInstance.GetValueI(8, false));
    int lSize = -1;
    EXPECT_EQ(nullptr, lInstance.GetValueR(0, false, &lSize));
    EXPECT_EQ(0, lSize);
    EXPECT_STREQ("", lInstance.GetValueC(9, false));
    // A binary instance takes no text values.
    char lBytes[] = {'I', 1, 0, 0, 0};
    KVynFieldInstance lBinary;
    ASSERT_TRUE(lBinary.SetBufferValues(1, 5, lBytes, false, false));
    lBinary.AddValue("x");
    EXPECT_EQ(1, lBinary.GetValueCount());
}

// Values of every length, many more than the inline offsets hold, each read
// back whole; the instance then takes binary values in their place.
TEST(KVynFieldListBinary, TextInstanceWithManyValues) {
    KVynFieldInstance lInstance;
    std::vector<std::string> lTexts;
    for (int i = 0; i < 1000; ++i) {
        std::string lText(static_cast<size_t>((i * 37) % 300), static_cast<char>('a' + i % 26));
        if (i % 97 == 0) lText.assign(5000 + i, 'L');
        lText += std::to_string(i);
        if (i % 50 == 7) lText.clear();
        lTexts.push_back(lText);
        lInstance.AddValue(lText.c_str(), static_cast<int>(lText.size()));
        ASSERT_EQ(i + 1, lInstance.GetValueCount());
        // Earlier values stay intact while the store grows.
        ASSERT_EQ(lTexts[static_cast<size_t>(i / 2)], lInstance.GetValueC(i / 2, false));
    }
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(lTexts[static_cast<size_t>(i)], lInstance.GetValueC(i, false)) << i;
    EXPECT_EQ(0, lInstance.GetValueI(1000, false));
    EXPECT_EQ(nullptr, lInstance.GetValueR(3, false, nullptr));
    char lBytes[] = {'I', 7, 0, 0, 0};
    ASSERT_TRUE(lInstance.SetBufferValues(1, 5, lBytes, false, false));
    EXPECT_EQ(1, lInstance.GetValueCount());
    EXPECT_EQ(7, lInstance.GetValueI(0, false));
}

// Instances well past the blocks that double in size: each index finds its
// own instance, and no two share one.
TEST(KVynFieldListBinary, InstancesPastTheDoublingBlocks) {
    KVynField lField;
    const int kCount = 300000;
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(i, lField.AddInstance());
        ASSERT_EQ(i, lField.GetCurrentIndex());
        lField.GetCurrent()->SetExtensionPosition(i);
    }
    EXPECT_EQ(kCount, lField.GetInstanceCount());
    KVynFieldInstance* lPrevious = nullptr;
    for (int i = 0; i < kCount; ++i) {
        KVynFieldInstance* lInstance = lField.GetInstance(i);
        ASSERT_NE(nullptr, lInstance);
        ASSERT_NE(lPrevious, lInstance);
        ASSERT_EQ(i, lInstance->GetExtensionPosition()) << i;
        lPrevious = lInstance;
    }
    EXPECT_EQ(nullptr, lField.GetInstance(-1));
    EXPECT_EQ(nullptr, lField.GetInstance(kCount));
    EXPECT_EQ(nullptr, KVynField().GetInstance(0));
}

TEST(KVynFieldListBinary, SetBufferValuesWalk) {
    char lBytes[] = {'C', 'q', 'S', 2, 0, 0, 0, 'o', 'k', 'Z', 0};
    KVynFieldInstance lInstance;
    EXPECT_TRUE(lInstance.SetBufferValues(2, 9, lBytes, false, false));
    EXPECT_EQ(2, lInstance.GetValueCount());
    EXPECT_STREQ("ok", lInstance.GetValueC(1, false));
    KVynFieldInstance lUnknown;
    EXPECT_FALSE(lUnknown.SetBufferValues(3, 11, lBytes, false, false));  // 'Z'
    KVynFieldInstance lShort;
    EXPECT_FALSE(lShort.SetBufferValues(2, 8, lBytes, false, false));  // text runs past the length
    KVynFieldInstance lTooMany;
    EXPECT_FALSE(lTooMany.SetBufferValues(1000000000, 9, lBytes, false, false));
    KVynFieldInstance lNone;
    EXPECT_TRUE(lNone.SetBufferValues(0, 0, nullptr, false, false));
    EXPECT_EQ(0, lNone.GetValueCount());
    // An owned buffer is freed with the instance, also after a failed walk.
    KVynFieldInstance lOwned;
    char* lHeap = new char[2]{'Q', 0};
    EXPECT_FALSE(lOwned.SetBufferValues(1, 2, lHeap, false, true));
}

// Values of one fixed-size code, a run that changes code part way, and runs
// cut short by the length or by an unknown code: each value reads from its
// own bytes, and a bad value fails the walk as anywhere else.
TEST(KVynFieldListBinary, SetBufferValuesRunsOfOneCode) {
    std::vector<char> lBytes;
    auto lPut = [&](char pCode, void const* pData, size_t pSize) {
        lBytes.push_back(pCode);
        lBytes.insert(lBytes.end(), static_cast<char const*>(pData), static_cast<char const*>(pData) + pSize);
    };
    for (int i = 0; i < 6; ++i) {
        double lValue = i + 0.5;
        lPut('D', &lValue, 8);
    }
    KVynFieldInstance lDoubles;
    ASSERT_TRUE(lDoubles.SetBufferValues(6, static_cast<int>(lBytes.size()), lBytes.data(), false, false));
    EXPECT_EQ(6, lDoubles.GetValueCount());
    EXPECT_EQ('D', lDoubles.GetValueType(5));
    EXPECT_EQ('S', lDoubles.GetValueType(6));
    EXPECT_DOUBLE_EQ(5.5, lDoubles.GetValueD(5, false));
    EXPECT_EQ(0.0, lDoubles.GetValueD(6, false));
    // One value short of the count: the length does not hold it.
    KVynFieldInstance lCut;
    EXPECT_FALSE(lCut.SetBufferValues(6, static_cast<int>(lBytes.size()) - 1, lBytes.data(), false, false));

    int32_t lInt = -7;
    lPut('I', &lInt, 4);
    lPut('S', "\x02\0\0\0ab", 6);
    KVynFieldInstance lMixed;
    ASSERT_TRUE(lMixed.SetBufferValues(8, static_cast<int>(lBytes.size()), lBytes.data(), false, false));
    EXPECT_DOUBLE_EQ(0.5, lMixed.GetValueD(0, false));
    EXPECT_DOUBLE_EQ(4.5, lMixed.GetValueD(4, false));
    EXPECT_EQ('I', lMixed.GetValueType(6));
    EXPECT_EQ(-7, lMixed.GetValueI(6, false));
    EXPECT_STREQ("ab", lMixed.GetValueC(7, false));

    // A few values of different codes.
    KVynFieldInstance lFew;
    std::vector<char> lSmall(lBytes.end() - 12, lBytes.end());  // 'I' and 'S'
    ASSERT_TRUE(lFew.SetBufferValues(2, 12, lSmall.data(), false, false));
    EXPECT_EQ(-7, lFew.GetValueI(0, false));
    EXPECT_STREQ("ab", lFew.GetValueC(1, false));

    lBytes.push_back('Z');
    lBytes.push_back(0);
    KVynFieldInstance lUnknown;
    EXPECT_FALSE(lUnknown.SetBufferValues(9, static_cast<int>(lBytes.size()), lBytes.data(), false, false));
    KVynFieldInstance lUnknownAfterRun;
    std::vector<char> lRun(lBytes.begin(), lBytes.begin() + 18);
    lRun.push_back('Z');
    lRun.push_back(0);
    EXPECT_FALSE(lUnknownAfterRun.SetBufferValues(3, static_cast<int>(lRun.size()), lRun.data(), false, false));
}

// A list of many records, read from a file, is walked in pieces: every
// record is found whichever piece its header falls in.
TEST(KVynFieldListBinary, ManyRecordsFromAFile) {
    RecordBuilder lBuilder;
    const int kRecords = 20000;
    for (int i = 0; i < kRecords; ++i) {
        lBuilder.Begin(i % 3 ? "Key" : "Other").I(i).D(i * 0.5);
        if (i % 1000 == 0) lBuilder.R(std::string(70000, 'r'));
    }
    std::vector<uint8_t> lBytes = lBuilder.Finish();
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    ASSERT_TRUE(lFile.Open(lBytes.data(), static_cast<unsigned int>(lBytes.size())));
    for (int lLimit : {KVynFieldList::kMaxSharedBufferSize, 64}) {
        KVynFieldList lList(&lFile, 0, true, false);
        lList.SetSharedBufferLimit(lLimit);
        ASSERT_TRUE(lList.Parse());
        EXPECT_EQ(static_cast<int>(lBytes.size()), lList.GetEndPosition());
        KVynField* lKey = lList.FindField("key");
        KVynField* lOther = lList.FindField("Other");
        ASSERT_TRUE(lKey && lOther);
        ASSERT_EQ(kRecords - (kRecords + 2) / 3, lKey->GetInstanceCount());
        ASSERT_EQ((kRecords + 2) / 3, lOther->GetInstanceCount());
        int lKeys = 0, lOthers = 0;
        for (int i = 0; i < kRecords; ++i) {
            KVynFieldInstance* lInstance = (i % 3 ? lKey : lOther)->GetInstance(i % 3 ? lKeys++ : lOthers++);
            ASSERT_EQ(i, lInstance->GetValueI(0, false));
            ASSERT_DOUBLE_EQ(i * 0.5, lInstance->GetValueD(1, false));
            if (i % 1000 == 0) {
                int lSize = 0;
                ASSERT_NE(nullptr, lInstance->GetValueR(2, false, &lSize));
                EXPECT_EQ(70000, lSize);
            }
        }
    }
    // Cut inside the last record: the walk runs out of bytes.
    KChainedFile lShort(0, nullptr, KChainedFile::kRead, false);
    ASSERT_TRUE(lShort.Open(lBytes.data(), static_cast<unsigned int>(lBytes.size() - 20)));
    KVynFieldList lList(&lShort, 0, true, false);
    EXPECT_FALSE(lList.Parse());
    EXPECT_EQ(0, lList.GetFieldCount());
}

// Read record by record, a list whose blocks are each larger than the
// piece of file the walk holds at a time: every record after a block is
// found, and each block still parses from its own bytes.
TEST(KVynFieldListBinary, RecordByRecordPastBlocksLargerThanTheWindow) {
    RecordBuilder lBuilder;
    const int kBlocks = 4;
    for (int i = 0; i < kBlocks; ++i) {
        lBuilder.Begin("Big").I(i).BlockBegin().Begin("Fill").R(std::string(100000 + 7 * i, 'x')).I(-i).BlockEnd();
        lBuilder.Begin("Small").I(10 * i).S("after");
    }
    std::vector<uint8_t> lBytes = lBuilder.Finish();
    KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
    ASSERT_TRUE(lFile.Open(lBytes.data(), static_cast<unsigned int>(lBytes.size())));
    for (int lLimit : {KVynFieldList::kMaxSharedBufferSize, 0}) {
        KVynFieldList lList(&lFile, 0, true, false);
        lList.SetSharedBufferLimit(lLimit);
        ASSERT_TRUE(lList.Parse()) << lLimit;
        EXPECT_EQ(static_cast<int>(lBytes.size()), lList.GetEndPosition());
        int lBigIndex = -1;
        KVynField* lBig = lList.FindField("Big", &lBigIndex);
        KVynField* lSmall = lList.FindField("Small");
        ASSERT_TRUE(lBig && lSmall);
        ASSERT_EQ(kBlocks, lBig->GetInstanceCount());
        ASSERT_EQ(kBlocks, lSmall->GetInstanceCount());
        for (int i = 0; i < kBlocks; ++i) {
            EXPECT_EQ(10 * i, lSmall->GetInstance(i)->GetValueI(0, false));
            EXPECT_STREQ("after", lSmall->GetInstance(i)->GetValueC(1, false));
            KVynFieldInstance* lInstance = lBig->GetInstance(i);
            EXPECT_EQ(i, lInstance->GetValueI(0, false));
            lList.SetCurrentField(lBigIndex);
            lBig->SetReadCurrent(i);
            KVynFieldList* lChild = lList.CreateChildFieldList(lInstance->GetExtensionPosition());
            ASSERT_TRUE(lChild->Parse()) << lLimit << " " << i;
            KVynField* lFill = lChild->FindField("Fill");
            ASSERT_TRUE(lFill);
            int lSize = 0;
            ASSERT_NE(nullptr, lFill->GetInstance(0)->GetValueR(0, false, &lSize));
            EXPECT_EQ(100000 + 7 * i, lSize);
            EXPECT_EQ(-i, lFill->GetInstance(0)->GetValueI(1, false));
            lList.DeleteChildFieldList();
        }
    }
}

// Large lists read one after the other: the later one may read into memory
// an earlier one gave back, larger than it needs, and still reads its own
// bytes only (its records, its end, its blocks; a cut list stays corrupted).
TEST(KVynFieldListBinary, LargeListsOneAfterTheOther) {
    auto lMake = [](int pRecords, char pFill) {
        RecordBuilder lBuilder;
        for (int i = 0; i < pRecords; ++i) lBuilder.Begin("K").I(i).R(std::string(60000, pFill));
        lBuilder.Begin("Last").I(pRecords).BlockBegin().Begin("Inner").I(7).BlockEnd();
        return lBuilder.Finish();
    };
    std::vector<uint8_t> const lLarge = lMake(110, 'a');
    std::vector<uint8_t> const lSmaller = lMake(80, 'b');
    for (int lRound = 0; lRound < 3; ++lRound) {
        for (std::vector<uint8_t> const* lBytes : {&lLarge, &lSmaller, &lSmaller}) {
            int lRecords = lBytes == &lLarge ? 110 : 80;
            KChainedFile lFile(0, nullptr, KChainedFile::kRead, false);
            ASSERT_TRUE(lFile.Open(const_cast<uint8_t*>(lBytes->data()), static_cast<unsigned int>(lBytes->size())));
            KVynFieldList lList(&lFile, 0, true, false);
            ASSERT_TRUE(lList.Parse());
            EXPECT_EQ(static_cast<int>(lBytes->size()), lList.GetEndPosition());
            KVynField* lKeys = lList.FindField("K");
            ASSERT_TRUE(lKeys);
            ASSERT_EQ(lRecords, lKeys->GetInstanceCount());
            int lSize = 0;
            void const* lRaw = lKeys->GetInstance(lRecords - 1)->GetValueR(1, false, &lSize);
            ASSERT_EQ(60000, lSize);
            EXPECT_EQ(lBytes == &lLarge ? 'a' : 'b', static_cast<char const*>(lRaw)[59999]);
            int lLastIndex = -1;
            KVynField* lLast = lList.FindField("Last", &lLastIndex);
            ASSERT_TRUE(lLast);
            lList.SetCurrentField(lLastIndex);
            KVynFieldList* lChild = lList.CreateChildFieldList(lLast->GetReadCurrent()->GetExtensionPosition());
            ASSERT_TRUE(lChild->Parse());
            ASSERT_TRUE(lChild->FindField("Inner"));
            EXPECT_EQ(7, lChild->FindField("Inner")->GetInstance(0)->GetValueI(0, false));
            lList.DeleteChildFieldList();
            // The same bytes cut short.
            KChainedFile lCut(0, nullptr, KChainedFile::kRead, false);
            ASSERT_TRUE(lCut.Open(const_cast<uint8_t*>(lBytes->data()), static_cast<unsigned int>(lBytes->size() - 20)));
            KVynFieldList lCutList(&lCut, 0, true, false);
            EXPECT_FALSE(lCutList.Parse());
            EXPECT_EQ(0, lCutList.GetFieldCount());
        }
    }
}

TEST(KVynFieldListBinary, SetPositionToFirstBlock) {
    // Header-extension layout: a record with a nested list, then a null
    // record ending the top list, then more.
    RecordBuilder lBuilder(27);
    lBuilder.Begin("VYNHeaderExtension").BlockBegin().Begin("VYNVersion").I(6000).BlockEnd();
    std::vector<uint8_t> lBytes = lBuilder.Finish();
    size_t lRecordEnd = lBytes.size() - 13;
    lBytes.insert(lBytes.end(), {1, 2, 3});
    {
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 27, true, false);
        int lPosition = -1;
        ASSERT_TRUE(lList.SetPositionToFirstBlock("VYNHeaderExtension", lPosition));
        EXPECT_EQ(static_cast<int>(lRecordEnd + 13), lPosition);
        EXPECT_EQ(27 + 13 + 18, lList.GetStart());
        ASSERT_TRUE(lList.Parse());
        ASSERT_EQ(1, lList.GetFieldCount());
        EXPECT_EQ(6000, lList.FindField("VYNVersion")->GetInstance(0)->GetValueI(0, false));
    }
    {
        // Exact comparison of the name.
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 27, true, false);
        int lPosition = -1;
        EXPECT_FALSE(lList.SetPositionToFirstBlock("vynheaderextension", lPosition));
        EXPECT_EQ(-1, lPosition);
        EXPECT_EQ(27, lList.GetStart());
    }
    {
        // A record without a block does not qualify; nor does a null record.
        RecordBuilder lFlat;
        lFlat.Begin("VYNHeaderExtension").I(1).Begin("Next").I(2);
        MemoryInput lInput(lFlat.Finish());
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        int lPosition = -1;
        EXPECT_FALSE(lList.SetPositionToFirstBlock("VYNHeaderExtension", lPosition));
        MemoryInput lEmpty(RecordBuilder().Finish());
        KVynFieldList lEmptyList(&lEmpty.mFile, 0, true, false);
        EXPECT_FALSE(lEmptyList.SetPositionToFirstBlock("", lPosition));
    }
    {
        // Followed by an ordinary record, the position is the record's end.
        RecordBuilder lMore;
        lMore.Begin("Ext").BlockBegin().Begin("X").I(1).BlockEnd().Begin("Main").I(2);
        MemoryInput lInput(lMore.Finish());
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        int lPosition = -1;
        ASSERT_TRUE(lList.SetPositionToFirstBlock("Ext", lPosition));
        EXPECT_EQ(13 + 3 + 13 + 1 + 5 + 13, lPosition);
    }
}

TEST(KVynFieldListBinary, OutsideBufferIsParsedWithoutAFile) {
    RecordBuilder lBuilder(10);
    lBuilder.Begin("Only").I(5);
    std::vector<uint8_t> lBytes = lBuilder.Finish();
    KVynFieldList lList(nullptr, 10, true, false, reinterpret_cast<char*>(lBytes.data() + 10),
                        static_cast<int>(lBytes.size() - 10));
    ASSERT_TRUE(lList.Parse());
    ASSERT_EQ(1, lList.GetFieldCount());
    EXPECT_EQ(5, lList.GetField(0)->GetInstance(0)->GetValueI(0, false));
    // Bytes cut short: the null record is missing.
    KVynFieldList lCut(nullptr, 10, true, false, reinterpret_cast<char*>(lBytes.data() + 10),
                       static_cast<int>(lBytes.size() - 10 - 5));
    EXPECT_FALSE(lCut.Parse());
}

// Hostile records, one row per fault: each makes the parse fail, leaves the
// list empty, and never reads outside the bytes (checked under the sanitizer).
TEST(KVynFieldListBinary, HostileRecordsAreCorrupted) {
    // Base: record "A" (I 1) at 0, record "B" (S "xyz") at 19, null at 41.
    auto lBase = [] {
        RecordBuilder lBuilder;
        lBuilder.Begin("A").I(1).Begin("B").S("xyz");
        return lBuilder.Finish();
    };
    ASSERT_EQ(54u, lBase().size());
    struct Row {
        char const* mWhat;
        void (*mMutate)(std::vector<uint8_t>&);
    } const lRows[] = {
        {"end offset not moving forward", [](std::vector<uint8_t>& b) { PutU32(b, 0, 0 + 5); }},
        {"end offset pointing back", [](std::vector<uint8_t>& b) { PutU32(b, 19, 3); }},
        {"end offset equal to the start", [](std::vector<uint8_t>& b) { PutU32(b, 19, 19); }},
        {"end offset past the file", [](std::vector<uint8_t>& b) { PutU32(b, 19, 1000); }},
        {"end offset far past the file", [](std::vector<uint8_t>& b) { PutU32(b, 0, 0xFFFFFFF0u); }},
        {"value count past the record", [](std::vector<uint8_t>& b) { PutU32(b, 4, 3); }},
        {"huge value count", [](std::vector<uint8_t>& b) { PutU32(b, 4, 0x7FFFFFFF); }},
        {"value count above 2^31", [](std::vector<uint8_t>& b) { PutU32(b, 4, 0x80000001u); }},
        {"value-list length past the end offset", [](std::vector<uint8_t>& b) { PutU32(b, 8, 6); }},
        {"value-list length too short", [](std::vector<uint8_t>& b) { PutU32(b, 8, 4); }},
        {"text length past the record", [](std::vector<uint8_t>& b) { PutU32(b, 19 + 13 + 1 + 1, 4); }},
        {"text length huge", [](std::vector<uint8_t>& b) { PutU32(b, 19 + 13 + 1 + 1, 0xFFFFFFFFu); }},
        {"unknown value code", [](std::vector<uint8_t>& b) { b[13 + 1] = 'Q'; }},
        {"name length past the end offset", [](std::vector<uint8_t>& b) { b[12] = 200; }},
        {"null record cut short", [](std::vector<uint8_t>& b) { b.resize(46); }},
        {"file ends inside a record", [](std::vector<uint8_t>& b) { b.resize(30); }},
        {"no null record", [](std::vector<uint8_t>& b) { PutU32(b, 41, 54); }},
    };
    for (Row const& lRow : lRows) {
        std::vector<uint8_t> lBytes = lBase();
        lRow.mMutate(lBytes);
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        EXPECT_FALSE(lList.Parse()) << lRow.mWhat;
        EXPECT_EQ(0, lList.GetFieldCount()) << lRow.mWhat;
        // The per-record path rejects the same bytes.
        KVynFieldList lByRecord(&lInput.mFile, 0, true, false);
        lByRecord.SetSharedBufferLimit(0);
        EXPECT_FALSE(lByRecord.Parse()) << lRow.mWhat << " (record by record)";
        EXPECT_EQ(0, lByRecord.GetFieldCount()) << lRow.mWhat;
    }
    // The unmodified base parses.
    MemoryInput lInput(lBase());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    EXPECT_TRUE(lList.Parse());
    EXPECT_EQ(2, lList.GetFieldCount());
}

TEST(KVynFieldListBinary, NestedRecordRunningPastItsParent) {
    // Outer record with a block whose inner record claims an end beyond the
    // outer record (inside the file).
    RecordBuilder lBuilder;
    lBuilder.Begin("Outer").BlockBegin().Begin("Inner").I(1).BlockEnd().Begin("Next").I(2).I(3).I(4);
    std::vector<uint8_t> lBytes = lBuilder.Finish();
    size_t lInner = 13 + 5;
    PutU32(lBytes, lInner, static_cast<uint32_t>(lBytes.size() - 13));
    for (int32_t lLimit : {KVynFieldList::kMaxSharedBufferSize, 0}) {
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        lList.SetSharedBufferLimit(lLimit);
        ASSERT_TRUE(lList.Parse());
        int lIndex;
        KVynField* lOuter = lList.FindField("Outer", &lIndex);
        lList.SetCurrentField(lIndex);
        lOuter->SetReadCurrent(0);
        KVynFieldList* lChild = lList.CreateChildFieldList(lOuter->GetInstance(0)->GetExtensionPosition());
        EXPECT_FALSE(lChild->Parse()) << "limit " << lLimit;
        EXPECT_EQ(0, lChild->GetFieldCount());
        // The parent stays readable.
        EXPECT_EQ(3, lList.FindField("Next")->GetInstance(0)->GetValueI(1, false));
    }
}

// Records read one by one keep every value whole: many small ones share
// blocks, values larger than a block get their own, and a second parse
// starts from fresh blocks; the same as when the list is read at once.
TEST(KVynFieldListBinary, RecordByRecordKeepsSmallAndLargeValues) {
    RecordBuilder lBuilder;
    std::vector<std::string> lRaw;
    for (int i = 0; i < 400; ++i) {
        size_t const lSize = i % 100 == 7 ? 70000 + i : (i % 50 == 3 ? 20000 : 1 + i % 90);
        std::string lBytes(lSize, '\0');
        for (size_t b = 0; b < lSize; ++b) lBytes[b] = static_cast<char>((b * 31 + i) & 0xFF);
        lRaw.push_back(lBytes);
        lBuilder.Begin("V").I(i).R(lBytes);
    }
    MemoryInput lInput(lBuilder.Finish());
    for (int32_t lLimit : {KVynFieldList::kMaxSharedBufferSize, 4096, 0}) {
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        lList.SetSharedBufferLimit(lLimit);
        for (int lPass = 0; lPass < 2; ++lPass) {
            ASSERT_TRUE(lList.Parse()) << "limit " << lLimit;
            KVynField* lField = lList.FindField("V");
            ASSERT_NE(nullptr, lField);
            ASSERT_EQ(400, lField->GetInstanceCount());
            for (int i = 0; i < 400; ++i) {
                KVynFieldInstance* lInstance = lField->GetInstance(i);
                ASSERT_EQ(i, lInstance->GetValueI(0, false));
                int lSize = 0;
                void const* lBytes = lInstance->GetValueR(1, false, &lSize);
                ASSERT_EQ(lRaw[i].size(), static_cast<size_t>(lSize)) << "limit " << lLimit << " record " << i;
                ASSERT_EQ(0, std::memcmp(lBytes, lRaw[i].data(), lRaw[i].size())) << "limit " << lLimit << " record " << i;
            }
        }
    }
}

TEST(KVynFieldListBinary, ParsingAgainStartsAfresh) {
    RecordBuilder lBuilder;
    lBuilder.Begin("A").I(1).BlockBegin().Begin("X").I(2).BlockEnd();
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    lList.CreateChildFieldList(lList.GetField(0)->GetInstance(0)->GetExtensionPosition())->Parse();
    ASSERT_TRUE(lList.Parse());
    EXPECT_EQ(nullptr, lList.GetChildFieldList());
    ASSERT_EQ(1, lList.GetFieldCount());
    EXPECT_EQ(1, lList.GetField(0)->GetInstanceCount());
}

// Random and mutated bytes: parsing (and entering every block, recursively)
// ends without a crash or a read outside the bytes. A failed parse leaves no
// field; every value read lies inside the file's bytes, and reading one past
// the last value gives the empty value.
void ParseAll(KVynFieldList* pList, std::vector<uint8_t> const& pFile, int pDepth) {
    if (!pList->Parse()) {
        EXPECT_EQ(0, pList->GetFieldCount());
        EXPECT_EQ(nullptr, pList->GetField(0));
        return;
    }
    if (pDepth > 50) return;
    for (int i = 0; i < pList->GetFieldCount(); ++i) {
        KVynField* lField = pList->GetField(i);
        pList->SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            int lCount = lInstance->GetValueCount();
            for (int v = 0; v < lCount; ++v) {
                int lSize = -1;
                uint8_t const* lRaw = static_cast<uint8_t const*>(lInstance->GetValueR(v, false, &lSize));
                if (lRaw) {
                    ASSERT_GT(lSize, 0);
                    ASSERT_LE(static_cast<size_t>(lSize), pFile.size());
                    EXPECT_NE(pFile.end(), std::search(pFile.begin(), pFile.end(), lRaw, lRaw + lSize));
                    // A text joined again at its split keeps its bytes' count.
                    if (lInstance->GetValueType(v) == 'S') {
                        EXPECT_LE(strlen(lInstance->GetValueC(v, false)), static_cast<size_t>(lSize));
                    }
                } else {
                    EXPECT_EQ(0, lSize);
                }
                lInstance->GetValueC(v, false);
                lInstance->GetValueCH(v, false);
                lInstance->GetValueI(v, false);
                lInstance->GetValueLL(v, false);
                lInstance->GetValueD(v, false);
                lInstance->GetValueF(v, false);
            }
            for (int v : {-1, lCount}) {
                int lSize = -1;
                EXPECT_EQ(nullptr, lInstance->GetValueR(v, false, &lSize));
                EXPECT_EQ(0, lSize);
                EXPECT_STREQ("", lInstance->GetValueC(v, false));
                EXPECT_EQ(0, lInstance->GetValueCH(v, false));
                EXPECT_EQ(0, lInstance->GetValueI(v, false));
                EXPECT_EQ(0, lInstance->GetValueLL(v, false));
                EXPECT_EQ(0.0, lInstance->GetValueD(v, false));
                EXPECT_EQ(0.0f, lInstance->GetValueF(v, false));
                EXPECT_EQ('S', lInstance->GetValueType(v));
            }
            if (lInstance->GetExtensionPosition() != 0) {
                EXPECT_GT(lInstance->GetExtensionPosition(), pList->GetStart());
                EXPECT_LE(static_cast<size_t>(lInstance->GetExtensionPosition()), pFile.size());
                lField->SetReadCurrent(j);
                ParseAll(pList->CreateChildFieldList(lInstance->GetExtensionPosition()), pFile, pDepth + 1);
                pList->DeleteChildFieldList();
            }
        }
    }
}

TEST(KVynFieldListBinary, FuzzMutatedAndRandomBytes) {
    RecordBuilder lBuilder(27);
    lBuilder.Begin("Header").BlockBegin().Begin("Version").I(6000).Begin("Creator").S("x::y").BlockEnd();
    lBuilder.Begin("Model").S("Model::Cube").BlockBegin();
    lBuilder.Begin("Vertices").D(1).D(2).D(3).F(4).L(5).C('c');
    lBuilder.Begin("Deep").BlockBegin().Begin("Deeper").BlockBegin().Begin("R").R("raw").BlockEnd().BlockEnd();
    lBuilder.BlockEnd();
    lBuilder.Begin("Tail").I(1);
    std::vector<uint8_t> const lValid = lBuilder.Finish();

    std::mt19937 lRandom(20240611u);
    for (int lRound = 0; lRound < 6000; ++lRound) {
        std::vector<uint8_t> lBytes = lValid;
        int lMutations = 1 + static_cast<int>(lRandom() % 6);
        for (int m = 0; m < lMutations; ++m) {
            size_t lAt = lRandom() % lBytes.size();
            switch (lRandom() % 4) {
                case 0: lBytes[lAt] = static_cast<uint8_t>(lRandom()); break;
                case 1: lBytes[lAt] ^= static_cast<uint8_t>(1u << (lRandom() % 8)); break;
                case 2:
                    if (lAt + 4 <= lBytes.size()) PutU32(lBytes, lAt, static_cast<uint32_t>(lRandom() % 400));
                    break;
                default: lBytes.resize(lAt + 1); break;
            }
        }
        for (int32_t lLimit : {KVynFieldList::kMaxSharedBufferSize, 0}) {
            MemoryInput lInput(lBytes);
            KVynFieldList lList(&lInput.mFile, 27, true, (lRound & 1) != 0);
            lList.SetSharedBufferLimit(lLimit);
            ParseAll(&lList, lInput.mBytes, 0);
        }
    }
    for (int lRound = 0; lRound < 500; ++lRound) {
        std::vector<uint8_t> lBytes(1 + lRandom() % 300);
        for (uint8_t& lByte : lBytes) lByte = static_cast<uint8_t>(lRandom() % 3 == 0 ? lRandom() % 40 : lRandom());
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        ParseAll(&lList, lInput.mBytes, 0);
    }
}

}  // namespace

// Blocks entered one after the other reuse the storage of the one before:
// names that repeat in the same order, in another order, more names than a
// scan looks through (with names differing only in case, which are one
// field), and fewer again. Each block answers only with its own fields.
TEST(KVynFieldListBinary, BlocksOneAfterTheOtherKeepToThemselves) {
    std::vector<std::vector<std::string>> lBlocks = {
        {"Type", "TypeFlags", "Props"}, {"Type", "TypeFlags", "Props"}, {"Props", "Type", "Zeta"},
        {}, {"a0", "B1", "c2", "D3", "e4", "F5", "g6", "H7", "i8", "J9", "k10", "L11", "A0", "b1"},
        {"Type"}};
    RecordBuilder lBuilder;
    for (size_t b = 0; b < lBlocks.size(); ++b) {
        lBuilder.Begin("Block").I(static_cast<int32_t>(b)).BlockBegin();
        for (size_t f = 0; f < lBlocks[b].size(); ++f)
            lBuilder.Begin(lBlocks[b][f]).S("v" + std::to_string(b) + "::" + std::to_string(f)).I(static_cast<int32_t>(f));
        lBuilder.BlockEnd();
    }
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    KVynField* lBlockField = lList.FindField("Block");
    ASSERT_NE(nullptr, lBlockField);
    lList.SetCurrentField(0);
    for (int lPass = 0; lPass < 2; ++lPass) {
        for (size_t k = 0; k < lBlocks.size(); ++k) {
            size_t b = lPass == 0 ? k : lBlocks.size() - 1 - k;
            lBlockField->SetReadCurrent(static_cast<int>(b));
            KVynFieldInstance* lOwner = lBlockField->GetInstance(static_cast<int>(b));
            KVynFieldList* lChild = lList.CreateChildFieldList(lOwner->GetExtensionPosition());
            ASSERT_TRUE(lChild->Parse());
            // The expected fields: the first spelling of each name, in
            // order without regard to case, with its first instance.
            std::vector<std::string> lNames;
            for (std::string const& lName : lBlocks[b]) {
                bool lSeen = false;
                for (std::string const& lKnown : lNames) lSeen = lSeen || strcasecmp(lKnown.c_str(), lName.c_str()) == 0;
                if (!lSeen) lNames.push_back(lName);
            }
            std::vector<std::string> lSorted = lNames;
            std::sort(lSorted.begin(), lSorted.end(),
                      [](std::string const& pA, std::string const& pB) { return strcasecmp(pA.c_str(), pB.c_str()) < 0; });
            ASSERT_EQ(static_cast<int>(lSorted.size()), lChild->GetFieldCount()) << b;
            for (size_t i = 0; i < lSorted.size(); ++i) {
                EXPECT_STREQ(lSorted[i].c_str(), lChild->GetFieldName(static_cast<int>(i))) << b;
                int lIndex = -1;
                std::string lUpper = lSorted[i];
                for (char& c : lUpper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
                EXPECT_EQ(lChild->GetField(static_cast<int>(i)), lChild->FindField(lUpper.c_str(), &lIndex)) << b;
                EXPECT_EQ(static_cast<int>(i), lIndex);
            }
            for (size_t f = 0; f < lBlocks[b].size(); ++f) {
                KVynField* lField = lChild->FindField(lBlocks[b][f].c_str());
                ASSERT_NE(nullptr, lField);
                int lCount = 0;
                for (size_t g = 0; g < lBlocks[b].size(); ++g)
                    lCount += strcasecmp(lBlocks[b][g].c_str(), lBlocks[b][f].c_str()) == 0 ? 1 : 0;
                ASSERT_EQ(lCount, lField->GetInstanceCount());
                bool lFound = false;
                for (int j = 0; j < lField->GetInstanceCount(); ++j) {
                    KVynFieldInstance* lInstance = lField->GetInstance(j);
                    if (lInstance->GetValueI(1, false) != static_cast<int>(f)) continue;
                    lFound = true;
                    EXPECT_STREQ(("v" + std::to_string(b) + "::" + std::to_string(f)).c_str(),
                                 lChild->GetValueText(lInstance, 0));
                }
                EXPECT_TRUE(lFound) << b << " " << f;
            }
            EXPECT_EQ(nullptr, lChild->FindField("Block"));
            lList.DeleteChildFieldList();
            EXPECT_EQ(nullptr, lList.GetChildFieldList());
        }
    }
}

// A chained file over memory that counts the bytes asked of it.
class CountingInput : public KChainedFile {
public:
    explicit CountingInput(std::vector<uint8_t> pBytes)
        : KChainedFile(0, nullptr, KChainedFile::kRead, false), mBytes(std::move(pBytes)) {
        Open(mBytes.data(), static_cast<unsigned int>(mBytes.size()));
    }
    ~CountingInput() override { Close(); }
    unsigned int Read(void* pBuffer, unsigned int pCount) override {
        unsigned int lGot = KChainedFile::Read(pBuffer, pCount);
        mBytesRead += lGot;
        return lGot;
    }
    std::vector<uint8_t> mBytes;
    uint64_t mBytesRead = 0;
};

// Small blocks under a list read record by record are each read from the
// file on their own: every block costs its own bytes (no window reaching
// into its neighbours), parses whole, and fails alone when its first record
// is damaged.
TEST(KVynFieldListBinary, BlocksFromTheFileReadTheirOwnBytes) {
    const int kBlocks = 300;
    RecordBuilder lBuilder;
    for (int b = 0; b < kBlocks; ++b) {
        lBuilder.Begin("Model").I(b).BlockBegin();
        for (int f = 0; f < 8; ++f) lBuilder.Begin("Property").S(std::string(30, 'p')).I(b * 8 + f);
        lBuilder.BlockEnd();
    }
    std::vector<uint8_t> const lBytes = lBuilder.Finish();
    std::vector<uint32_t> lBlockStarts;
    {
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 0, true, false);
        ASSERT_TRUE(lList.Parse());
        KVynField* lModels = lList.FindField("Model");
        ASSERT_TRUE(lModels);
        for (int b = 0; b < kBlocks; ++b)
            lBlockStarts.push_back(static_cast<uint32_t>(lModels->GetInstance(b)->GetExtensionPosition()));
    }
    struct Case {
        int mBlock;       // block whose first record's end word is changed; -1: none
        uint32_t mDelta;  // added to it (0 makes it a null record)
    };
    for (Case const& lCase : {Case{-1, 0}, Case{5, 1000}, Case{kBlocks - 1, 0}, Case{0, 1}}) {
        std::vector<uint8_t> lDamaged = lBytes;
        if (lCase.mBlock >= 0) {
            uint32_t lAt = lBlockStarts[static_cast<size_t>(lCase.mBlock)];
            uint32_t lEnd = 0;
            std::memcpy(&lEnd, lDamaged.data() + lAt, 4);
            PutU32(lDamaged, lAt, lCase.mDelta ? lEnd + lCase.mDelta : 0);
        }
        CountingInput lInput(lDamaged);
        KVynFieldList lList(&lInput, 0, true, false);
        lList.SetSharedBufferLimit(0);
        ASSERT_TRUE(lList.Parse());
        int lIndex = -1;
        KVynField* lModels = lList.FindField("Model", &lIndex);
        ASSERT_TRUE(lModels);
        ASSERT_EQ(kBlocks, lModels->GetInstanceCount());
        lList.SetCurrentField(lIndex);
        uint64_t const lBefore = lInput.mBytesRead;
        for (int b = 0; b < kBlocks; ++b) {
            lModels->SetReadCurrent(b);
            KVynFieldList* lChild = lList.CreateChildFieldList(lModels->GetInstance(b)->GetExtensionPosition());
            lChild->SetSharedBufferLimit(KVynFieldList::kMaxSharedBufferSize);
            if (b == lCase.mBlock) {
                EXPECT_FALSE(lChild->Parse()) << b;
                EXPECT_EQ(0, lChild->GetFieldCount());
                continue;
            }
            ASSERT_TRUE(lChild->Parse()) << b;
            KVynField* lProperty = lChild->FindField("Property");
            ASSERT_TRUE(lProperty);
            ASSERT_EQ(8, lProperty->GetInstanceCount());
            EXPECT_EQ(b * 8 + 7, lProperty->GetInstance(7)->GetValueI(1, false));
            lList.DeleteChildFieldList();
        }
        // Each byte of the blocks read a small number of times at most.
        EXPECT_LE(lInput.mBytesRead - lBefore, 2 * lBytes.size()) << lCase.mBlock;
    }
}

// Texts the list makes for readers stay as long as the list, each as the
// instance gives it; a reader asking for texts far past the list's size
// still gets them right.
TEST(KVynFieldListBinary, MadeTextsStayWithTheList) {
    RecordBuilder lBuilder;
    lBuilder.Begin("Texts");
    std::vector<std::string> lStored;
    for (int i = 0; i < 300; ++i) {
        std::string lText = std::string(static_cast<size_t>(i % 40), 'x') + std::to_string(i);
        if (i % 3 == 0) lText = std::string("after") + std::to_string(i) + std::string("\0\x01", 2) + "before";
        if (i % 7 == 0) lText = std::string("cut") + std::string("\0", 1) + "rest";
        if (i == 5) lText.assign(5000, 'L');
        lStored.push_back(lText);
        lBuilder.S(lText);
    }
    lBuilder.I(9);
    MemoryInput lInput(lBuilder.Finish());
    KVynFieldList lList(&lInput.mFile, 0, true, false);
    ASSERT_TRUE(lList.Parse());
    KVynFieldInstance* lInstance = lList.GetField(0)->GetInstance(0);
    std::vector<char const*> lMade;
    for (int i = 0; i < 301; ++i) lMade.push_back(lList.GetValueText(lInstance, i));
    EXPECT_STREQ("", lList.GetValueText(lInstance, 300));  // not a text
    EXPECT_STREQ("", lList.GetValueText(lInstance, 301));
    EXPECT_STREQ("", lList.GetValueText(nullptr, 0));
    std::vector<std::string> lExpected;
    for (int i = 0; i < 300; ++i) lExpected.push_back(lInstance->GetValueC(i, false));
    for (int i = 0; i < 300; ++i) EXPECT_EQ(lExpected[static_cast<size_t>(i)], lMade[static_cast<size_t>(i)]) << i;
    EXPECT_STREQ("before::after3", lMade[3]);
    EXPECT_STREQ("cut", lMade[7]);
    EXPECT_EQ(std::string(5000, 'L'), lMade[5]);
    // Past the store's bound the instance's own result serves, which lasts
    // until its next text.
    for (int lRound = 0; lRound < 20000; ++lRound) {
        int i = lRound % 300;
        ASSERT_EQ(lExpected[static_cast<size_t>(i)], lList.GetValueText(lInstance, i)) << lRound;
    }
}

namespace {

// Every field, instance and value of a text list and of its blocks, as text.
std::string DescribeTextList(KVynFieldList& pList, int pDepth = 0) {
    std::string lOut;
    for (int i = 0; i < pList.GetFieldCount(); ++i) {
        KVynField* lField = pList.GetField(i);
        lOut += std::string(static_cast<size_t>(pDepth), ' ') + pList.GetFieldName(i) + ":";
        pList.SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            lOut += " [";
            for (int v = 0; v < lInstance->GetValueCount(); ++v) lOut += std::string(lInstance->GetValueC(v, false)) + "|";
            lOut += "]@" + std::to_string(lInstance->GetExtensionPosition()) + "\n";
            if (lInstance->GetExtensionPosition() != 0 && pDepth < 8) {
                lField->SetReadCurrent(j);
                KVynFieldList* lChild = pList.CreateChildFieldList(lInstance->GetExtensionPosition());
                lOut += lChild->Parse() ? DescribeTextList(*lChild, pDepth + 1) : std::string("(bad)\n");
                pList.DeleteChildFieldList();
            }
        }
    }
    return lOut;
}

}  // namespace

// A list reads its lines from a copy of the file, its blocks from the same
// copy; a list without one (a child whose parent read the file) reads the
// file line by line. Both give the same fields, values and block places,
// also for zero bytes in lines, lines longer than a read piece and a last
// line without its line end.
TEST(KVynFieldListText, CopyOfTheFileReadsAsTheFileItself) {
    std::string lLong(5000, 'w');
    std::vector<std::string> lTexts = {
        "A: 1, 2, \"x y\" {\n    B: 3 {\n        C: \"{\" }\n    }\n  ; comment }\n    D: 4\n}\nE: 5\n",
        std::string("A: 1\nB: 2") + std::string("\0", 1) + "ignored\nC: 3 {\n  D: 4\n}\n",
        std::string("A: ") + lLong + std::string("\0", 1) + "dropped\nB: 2\n",
        std::string("A: ") + std::string(5000, 'v') + "\nB: {\n" + std::string("\0", 1) + "Z: 9\n  C: 1\n}\nD: 2",
        "A: {\n  B: {\n    C: {\n    }\n  }\n}\r\nE: \"}\" {\n  F: 1 } G: 2\n",
        "A: 1 {\n  B: 2\n",  // a block never closed
        std::string("\0", 1) + "A: 1\nB: {\n}\n",
        "A: 1 } B: 2\n",
    };
    for (size_t t = 0; t < lTexts.size(); ++t) {
        std::vector<uint8_t> lBytes(lTexts[t].begin(), lTexts[t].end());
        MemoryInput lInput(lBytes);
        KVynFieldList lCopy(&lInput.mFile, 0, false, false);
        bool lCopyOk = lCopy.Parse();
        KVynFieldList lOther(&lInput.mFile, 0, false, false);
        KVynFieldList lLines(&lInput.mFile, 0, false, false);
        lLines.SetParentFieldList(&lOther);
        bool lLinesOk = lLines.Parse();
        ASSERT_EQ(lLinesOk, lCopyOk) << t;
        EXPECT_EQ(DescribeTextList(lLines), DescribeTextList(lCopy)) << t;
    }
}

// The same for generated texts: lines that open, close and reopen blocks,
// braces in quotes and comments, blanks, stray braces and bytes, now and
// then a zero byte or an unclosed block; some larger than the first pieces
// the copy is read in, so nested blocks are passed over both across lines
// already looked at and across lines still to be read.
TEST(KVynFieldListText, GeneratedBlockTextsReadAsTheFileItself) {
    std::mt19937 lRandom(1612);
    // Lines and how they move the depth of a block around them (the
    // generator keeps the top level open and closes every block at the end,
    // mostly, so that large texts are read through).
    struct Line {
        char const* mText;
        int mMove;
        int mNeeds;  // open blocks it needs not to close the top level
    };
    std::vector<Line> const kLines = {
        {"A: 1, \"q{\" {\n", 1, 0},  {"  }\n", -1, 1},         {"} B: 2 {\n", 0, 1},        {"; c { \n", 0, 0},
        {"  C: \"}\", 3\n", 0, 0},     {"X: {\n}\n", 0, 0},        {"\t\n", 0, 0},             {"\n", 0, 0},
        {"} } F: 6\n", -2, 2},      {"  \"a\"b\"{\": 7 {\n", 1, 0}, {"   ; } }\n", 0, 0},
        {"G: } {\n", 0, 1},          {"H: \"x\", \"}\"}\n", -1, 1},
    };
    char const kBytes[] = "{}\"; \t\naB:,";
    int lLargeRead = 0;
    for (int t = 0; t < 300; ++t) {
        size_t lLineCount = t % 30 == 0 ? 12000 + lRandom() % 8000 : 1 + lRandom() % 40;
        std::string lText;
        int lDepth = 0;
        for (size_t l = 0; l < lLineCount; ++l) {
            // Stray bytes, and a line that opens two blocks (its block then
            // reads as deeper than its owner reads it), in the small texts:
            // they soon end a large one, or make its blocks overlap.
            if (lLineCount < 100 && lRandom() % 100 < 8) {
                if (lRandom() % 3 == 0) lText += "  D: 4 { E: 5 {\n";
                for (uint32_t c = lRandom() % 12; c > 0; --c) lText += kBytes[lRandom() % (sizeof(kBytes) - 1)];
                continue;
            }
            Line const& lLine = kLines[lRandom() % kLines.size()];
            if (lDepth < lLine.mNeeds || lDepth + lLine.mMove < 0 || lDepth + lLine.mMove > 6) continue;
            lDepth += lLine.mMove;
            lText += lLine.mText;
        }
        for (; lDepth > 0; --lDepth) lText += "}\n";
        if (t % 7 == 3) lText.insert(lRandom() % (lText.size() + 1), 1, '\0');
        if (t % 5 == 1 && !lText.empty()) lText.pop_back();  // no last line end
        std::vector<uint8_t> lBytes(lText.begin(), lText.end());
        MemoryInput lInput(lBytes);
        KVynFieldList lCopy(&lInput.mFile, 0, false, false);
        bool lCopyOk = lCopy.Parse();
        KVynFieldList lOther(&lInput.mFile, 0, false, false);
        KVynFieldList lLines(&lInput.mFile, 0, false, false);
        lLines.SetParentFieldList(&lOther);
        bool lLinesOk = lLines.Parse();
        ASSERT_EQ(lLinesOk, lCopyOk) << t;
        std::string lDescribed = DescribeTextList(lCopy);
        ASSERT_EQ(DescribeTextList(lLines), lDescribed) << t;
        if (lLineCount > 10000) lLargeRead += lDescribed.size() > lText.size() / 4;
    }
    EXPECT_GE(lLargeRead, 5);
}

// Values a text list lends its instances: an instance given one more value
// takes its own copy first.
TEST(KVynFieldListText, LentValuesTakeMoreValues) {
    std::string lText = "A: 1, \"two\", 3\nB: x\n";
    MemoryInput lInput(std::vector<uint8_t>(lText.begin(), lText.end()));
    KVynFieldList lList(&lInput.mFile, 0, false, false);
    ASSERT_TRUE(lList.Parse());
    KVynFieldInstance* lA = lList.FindField("A")->GetInstance(0);
    ASSERT_EQ(3, lA->GetValueCount());
    lA->AddValue("four");
    ASSERT_EQ(4, lA->GetValueCount());
    EXPECT_STREQ("1", lA->GetValueC(0, false));
    EXPECT_STREQ("two", lA->GetValueC(1, false));
    EXPECT_EQ(3, lA->GetValueI(2, false));
    EXPECT_STREQ("four", lA->GetValueC(3, false));
    EXPECT_STREQ("x", lList.FindField("b")->GetInstance(0)->GetValueC(0, false));
}

// A run of values read at once gives what the reads one by one give: a run
// of doubles (either byte order), and mixed codes.
TEST(KVynFieldListBinary, RunsReadAtOnce) {
    for (bool lBig : {false, true}) {
        RecordBuilder lBuilder(0, lBig);
        lBuilder.Begin("Run");
        for (int i = 0; i < 40; ++i) lBuilder.D(i * 0.5 - 3.0);
        lBuilder.Begin("Mixed").D(1.5).F(2.5f).I(7).S("x").D(-4.0);
        MemoryInput lInput(lBuilder.Finish());
        KVynFieldList lList(&lInput.mFile, 0, true, lBig);
        ASSERT_TRUE(lList.Parse());
        for (char const* lName : {"Run", "Mixed"}) {
            KVynFieldInstance* lInstance = lList.FindField(lName)->GetInstance(0);
            int lCount = lInstance->GetValueCount();
            std::vector<double> lAtOnce(static_cast<size_t>(lCount), -99.0);
            lInstance->GetValuesD(1, lCount - 1, lAtOnce.data(), lBig);
            for (int i = 1; i < lCount; ++i)
                EXPECT_EQ(lInstance->GetValueD(i, lBig), lAtOnce[static_cast<size_t>(i - 1)]) << lName << i;
        }
        EXPECT_EQ(16.5, lList.FindField("Run")->GetInstance(0)->GetValueD(39, lBig));
    }
}

namespace {

// Text whose blocks end, for each list, two lines before they end for the
// list of the block's first field: that list's fields take in the siblings
// after it, at every level, so a walk that let a list read past its
// parent's block would parse 3^levels lists. Between the levels, lines that
// move no depth: comments with runs of braces and high bytes, values cut by
// a zero byte before a run of braces, texts of high bytes. About pSize
// bytes.
std::vector<uint8_t> UnbalancedText(size_t pSize, int pLevels) {
    size_t const lFill = pSize / static_cast<size_t>(pLevels);
    std::string const kQuiet[] = {"; {{{{{{{{ \xE9{\xFF{\n", std::string("p: 1\0{{{{{{{{\n", 15), "q: \"\xE9\xFF\", 2\n"};
    std::string lText = "x: 1\n";
    for (int d = 0; d < pLevels; ++d) {
        std::string lFiller;
        for (size_t i = 0; lFiller.size() + 24 < lFill; ++i) lFiller += kQuiet[i % 3];
        lText = "a: {{{\n}\n}\nb: {\n" + lFiller + lText + "}\n}\n";
    }
    return std::vector<uint8_t>(lText.begin(), lText.end());
}

struct WalkCount {
    long mLists = 0;
    long mInstances = 0;
    long mBudget = 0;  // lists parsed before the walk gives up
};

// Every field's every block entered, as a generic consumer walks.
void WalkEveryBlock(KVynFieldList* pList, int pDepth, WalkCount& pCount) {
    if (++pCount.mLists > pCount.mBudget || !pList->Parse() || pDepth >= 64) return;
    for (int i = 0; i < pList->GetFieldCount(); ++i) {
        KVynField* lField = pList->GetField(i);
        pList->SetCurrentField(i);
        for (int j = 0; j < lField->GetInstanceCount(); ++j) {
            ++pCount.mInstances;
            KVynFieldInstance* lInstance = lField->GetInstance(j);
            if (lInstance->GetExtensionPosition() == 0) continue;
            lField->SetReadCurrent(j);
            WalkEveryBlock(pList->CreateChildFieldList(lInstance->GetExtensionPosition()), pDepth + 1, pCount);
            pList->DeleteChildFieldList();
        }
    }
}

}  // namespace

// Lists that disagree with their parent on where a block ends never reach
// past it: a walk entering every block parses each block once, however the
// braces are unbalanced.
TEST(KVynFieldListText, UnbalancedBlocksWalkInLinearTime) {
    for (int lLevels : {3, 12, 60}) {
        SCOPED_TRACE(lLevels);
        std::vector<uint8_t> const lBytes = UnbalancedText(25600, lLevels);
        MemoryInput lInput(lBytes);
        KVynFieldList lList(&lInput.mFile, 0, false, false);
        WalkCount lCount;
        // Each level holds three blocks, each parsed once.
        lCount.mBudget = 100000;
        WalkEveryBlock(&lList, 0, lCount);
        EXPECT_LE(lCount.mLists, 3L * lLevels + 1);
        EXPECT_LE(lCount.mInstances, static_cast<long>(lBytes.size()) / 4);
        // The outer list reads as it always did.
        ASSERT_TRUE(lList.Parse());
        ASSERT_EQ(2, lList.GetFieldCount());
        EXPECT_STREQ("a", lList.GetFieldName(0));
        EXPECT_STREQ("b", lList.GetFieldName(1));
    }
}
