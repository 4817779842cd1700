/*
 * Checks the catalogue of data types and what the types do with values: writing them as text,
 * parsing, clearing and comparing. kCatalogue is the expected list of built-in types in creation
 * order, and names for each type the kind whose size and member count it must share. The
 * DataTypeTest fixture points the settings at a temporary directory and resets the remembered
 * decimal count, on which the text output depends. The catalogue itself is shared by the whole
 * process, so tests that add types delete them again, and the one that empties it stands last.
 */
#include "object/kdatatype.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <strings.h>

#include "kernel/base/kbaselib.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/time/ktime.h"
#include "tests/support/testsupport.h"

namespace {

struct CatalogueRow {
    char const* mName;
    KDataType* mType;
    // The base type this one must report. The first five rows are kinds themselves and point to
    // their own type.
    KDataType* mKind;
};

// Creation order, with each type's kind.
CatalogueRow const kCatalogue[] = {
    {"Number", KDataTypeNumber::DataType, KDataTypeNumber::DataType},
    {"Time", KDataTypeTime::DataType, KDataTypeTime::DataType},
    {"Vector", KDataTypeVector::DataType, KDataTypeVector::DataType},
    {"Vector4", KDataTypeVector4::DataType, KDataTypeVector4::DataType},
    {"Matrix", KDataTypeMatrix::DataType, KDataTypeMatrix::DataType},
    {"Real", KDataTypeReal::DataType, KDataTypeNumber::DataType},
    {"Integer", KDataTypeInteger::DataType, KDataTypeNumber::DataType},
    {"Action", KDataTypeAction::DataType, KDataTypeNumber::DataType},
    {"Intensity", KDataTypeIntensity::DataType, KDataTypeNumber::DataType},
    {"Cone angle", KDataTypeConeAngle::DataType, KDataTypeNumber::DataType},
    {"Fog", KDataTypeFog::DataType, KDataTypeNumber::DataType},
    {"Shape", KDataTypeShape::DataType, KDataTypeNumber::DataType},
    {"FieldOfView", KDataTypeFieldOfView::DataType, KDataTypeNumber::DataType},
    {"Roll", KDataTypeRoll::DataType, KDataTypeNumber::DataType},
    {"Camera Index", KDataTypeCameraIndex::DataType, KDataTypeNumber::DataType},
    {"TimeWarp", KDataTypeTimeWarp::DataType, KDataTypeNumber::DataType},
    {"Visibility", KDataTypeVisibility::DataType, KDataTypeNumber::DataType},
    {"Bool", KDataTypeBool::DataType, KDataTypeNumber::DataType},
    {"Enum", KDataTypeEnum::DataType, KDataTypeNumber::DataType},
    {"Color", KDataTypeColor::DataType, KDataTypeVector::DataType},
    {"ColorAndAlpha", KDataTypeColorAndAlpha::DataType, KDataTypeVector4::DataType},
    {"Translation UV", KDataTypeTranslationUV::DataType, KDataTypeVector::DataType},
    {"Scaling UV", KDataTypeScalingUV::DataType, KDataTypeVector::DataType},
    {"HSB", KDataTypeColorHSB::DataType, KDataTypeVector::DataType},
    {"Translation", KDataTypeTranslation::DataType, KDataTypeVector::DataType},
    {"Scaling", KDataTypeScaling::DataType, KDataTypeVector::DataType},
    {"Rotation", KDataTypeRotation::DataType, KDataTypeVector::DataType},
    {"Lcl Translation", KDataTypeLclTranslation::DataType, KDataTypeVector::DataType},
    {"Lcl Scaling", KDataTypeLclScaling::DataType, KDataTypeVector::DataType},
    {"Lcl Rotation", KDataTypeLclRotation::DataType, KDataTypeVector::DataType},
    {"Matrix Translation", KDataTypeMatrixTranslation::DataType, KDataTypeMatrix::DataType},
    {"Matrix Scaling", KDataTypeMatrixScaling::DataType, KDataTypeMatrix::DataType},
    {"Matrix Rotation", KDataTypeMatrixRotation::DataType, KDataTypeMatrix::DataType},
    {"Matrix Transformation", KDataTypeMatrixTransformation::DataType, KDataTypeMatrix::DataType},
    {"Orientation", KDataTypeOrientation::DataType, KDataTypeVector::DataType},
    {"Look at", KDataTypeLookAt::DataType, KDataTypeVector::DataType},
    {"Quaternion", KDataTypeQuaternion::DataType, KDataTypeVector4::DataType},
    {"Lcl Quaternion", KDataTypeLclQuaternion::DataType, KDataTypeVector4::DataType},
    {"Occlusion", KDataTypeOcclusion::DataType, KDataTypeNumber::DataType},
    {"Weight", KDataTypeWeight::DataType, KDataTypeNumber::DataType},
    {"IK Reach Translation", KDataTypeIKReachTranslation::DataType, KDataTypeNumber::DataType},
    {"IK Reach Rotation", KDataTypeIKReachRotation::DataType, KDataTypeNumber::DataType},
};

// The settings file lives in a private configuration directory, so the
// decimal count is 2 (no file) unless a test writes one.
class DataTypeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A null directory is kept as an empty string, because std::string cannot be built from
        // null.
        mOldConfig = KLib_GetConfigDirectory() ? KLib_GetConfigDirectory() : "";
        KLib_SetConfigDirectory(mDir.Path().c_str());
        // Comes after the directory change, so that the next read of the setting looks in the new
        // place.
        KDataTypeResetDisplayDecimalCount();
    }
    void TearDown() override {
        KLib_SetConfigDirectory(mOldConfig.c_str());
        // Drops a count that a test may have loaded from its own file, so later tests do not
        // inherit it.
        KDataTypeResetDisplayDecimalCount();
    }
    // Writes the setting into the file named after the host, with any slash in the name replaced
    // by an underscore. Call it before the test's first formatted text, because the count is read
    // once and then kept.
    void WriteDecimalSetting(char const* pValue) {
        char lHost[256];
        ASSERT_TRUE(KLib_GetComputerName(lHost, sizeof lHost));
        std::string lHostName(lHost);
        for (char& c : lHostName) {
            if (c == '/') c = '_';
        }
        ASSERT_TRUE(vyntest::WriteText(mDir.File(lHostName + ".Application.txt"),
                                       std::string("[NumericField]\nDecimal = ") + pValue + "\n"));
    }
    // Formats a value into a buffer of pSize bytes and returns what stands before the terminator.
    // A small pSize shows how the text is cut.
    std::string Text(KDataType* pType, void const* pValue, int pSize = 256) {
        // The buffer is filled with X, so a missing terminator shows up as stray letters in the
        // result.
        std::string lBuffer(static_cast<size_t>(pSize), 'X');
        EXPECT_TRUE(pType->Get(&lBuffer[0], pSize, pValue));
        return std::string(lBuffer.c_str());
    }

    vyntest::TempDir mDir;
    std::string mOldConfig;
};

TEST_F(DataTypeTest, CatalogueHoldsTheFortyTwoTypesInCreationOrder) {
    // An ASSERT, because the loop below indexes both lists up to 41.
    ASSERT_EQ(KDataTypeGetBuiltInCount(), 42);
    // Holds as long as earlier tests have deleted the types they added.
    EXPECT_EQ(KDataTypeGetCount(), 42);
    int lNumbers = 0, lVectors = 0, lVector4s = 0, lMatrices = 0;
    for (int i = 0; i < 42; ++i) {
        CatalogueRow const& lRow = kCatalogue[i];
        SCOPED_TRACE(lRow.mName);
        EXPECT_EQ(KDataTypeGetBuiltIn(i), lRow.mType);
        EXPECT_STREQ(lRow.mType->GetName(), lRow.mName);
        EXPECT_EQ(KDataTypeGet(lRow.mName), lRow.mType);
        EXPECT_EQ(lRow.mType->GetBaseDataType(), lRow.mKind);
        // Size and member count must come from the kind: Color, for example, has Vector's 24 bytes
        // and 3 members.
        EXPECT_EQ(lRow.mType->SizeOf(), lRow.mKind->SizeOf());
        EXPECT_EQ(lRow.mType->GetMemberCount(), lRow.mKind->GetMemberCount());
        EXPECT_TRUE(lRow.mType->IsBuiltIn());
        // Counts derived types only. The totals are 18 + 12 + 3 + 4 = 37, and the five kinds bring
        // them to 42.
        if (lRow.mType != lRow.mKind) {
            lNumbers += lRow.mKind == KDataTypeNumber::DataType;
            lVectors += lRow.mKind == KDataTypeVector::DataType;
            lVector4s += lRow.mKind == KDataTypeVector4::DataType;
            lMatrices += lRow.mKind == KDataTypeMatrix::DataType;
        }
    }
    EXPECT_EQ(lNumbers, 18);
    EXPECT_EQ(lVectors, 12);
    EXPECT_EQ(lVector4s, 3);
    EXPECT_EQ(lMatrices, 4);
    EXPECT_EQ(KDataTypeGetBuiltIn(-1), nullptr);
    EXPECT_EQ(KDataTypeGetBuiltIn(42), nullptr);
}

// Members are 8-byte doubles, so 3, 4 and 16 of them give 24, 32 and 128 bytes. Time also takes 8
// bytes but reports no members.
TEST_F(DataTypeTest, KindSizesAndMemberCounts) {
    struct {
        KDataType* mKind;
        int mSize;
        int mMembers;
    } const kKinds[] = {{KDataTypeNumber::DataType, 8, 1},
                        {KDataTypeTime::DataType, 8, 0},
                        {KDataTypeVector::DataType, 24, 3},
                        {KDataTypeVector4::DataType, 32, 4},
                        {KDataTypeMatrix::DataType, 128, 16}};
    for (auto const& lKind : kKinds) {
        SCOPED_TRACE(lKind.mKind->GetName());
        EXPECT_EQ(lKind.mKind->SizeOf(), lKind.mSize);
        EXPECT_EQ(lKind.mKind->GetMemberCount(), lKind.mMembers);
    }
}

// Access by index follows the names, not the order of creation: Action is the eighth type created,
// yet stands at 0.
TEST_F(DataTypeTest, IndexOrderIsAlphabeticalAndOutOfRangeIsNull) {
    EXPECT_STREQ(KDataTypeGet(0)->GetName(), "Action");
    EXPECT_EQ(KDataTypeGet(-1), nullptr);
    EXPECT_EQ(KDataTypeGet(42), nullptr);
    for (int i = 1; i < KDataTypeGetCount(); ++i) {
        // Strictly less, so two names that differ only in case would fail here too.
        EXPECT_LT(strcasecmp(KDataTypeGet(i - 1)->GetName(), KDataTypeGet(i)->GetName()), 0) << i;
    }
}

// Trigger is a second name for the Action type and must be spelled exactly so, while catalogue
// names match in any case. A type is found by its catalogue name: HSB works, ColorHSB does not.
TEST_F(DataTypeTest, NameLookupIgnoresCaseAndTriggerIsExact) {
    struct {
        char const* mName;
        KDataType* mExpected;
    } const kLookups[] = {
        {"Trigger", KDataTypeAction::DataType},
        {"trigger", nullptr},
        {"TRIGGER", nullptr},
        {"Trigger ", nullptr},
        {"lcl translation", KDataTypeLclTranslation::DataType},
        {"HSB", KDataTypeColorHSB::DataType},
        {"hsb", KDataTypeColorHSB::DataType},
        {"ColorHSB", nullptr},
        {"", nullptr},
        {"Nonexistent", nullptr},
    };
    for (auto const& lLookup : kLookups) {
        EXPECT_EQ(KDataTypeGet(lLookup.mName), lLookup.mExpected) << "'" << lLookup.mName << "'";
    }
    // The cast picks the overload that takes a name, as KDataTypeGet also takes an index.
    EXPECT_EQ(KDataTypeGet(static_cast<char const*>(nullptr)), nullptr);
}

// Number and matrix types have no member names and return null. The others return a question mark
// for an index without a name. Time does so even at 0, and Translation UV does so at 2, although
// it has three members.
TEST_F(DataTypeTest, MemberNames) {
    struct {
        KDataType* mType;
        int mIndex;
        char const* mName;  // null: expect null
    } const kNames[] = {
        {KDataTypeNumber::DataType, 0, nullptr},      {KDataTypeReal::DataType, 0, nullptr},
        {KDataTypeTime::DataType, 0, "?"},            {KDataTypeTime::DataType, 3, "?"},
        {KDataTypeVector::DataType, 0, "x"},          {KDataTypeVector::DataType, 2, "z"},
        {KDataTypeVector::DataType, 5, "?"},          {KDataTypeVector::DataType, -1, "?"},
        {KDataTypeVector4::DataType, 3, "w"},         {KDataTypeMatrix::DataType, 0, nullptr},
        {KDataTypeMatrixRotation::DataType, 7, nullptr}, {KDataTypeColor::DataType, 1, "g"},
        {KDataTypeColor::DataType, 3, "?"},           {KDataTypeColorAndAlpha::DataType, 3, "a"},
        {KDataTypeTranslationUV::DataType, 1, "V"},   {KDataTypeTranslationUV::DataType, 2, "?"},
        {KDataTypeScalingUV::DataType, 0, "U"},       {KDataTypeScalingUV::DataType, 2, "?"},
        {KDataTypeColorHSB::DataType, 2, "B"},        {KDataTypeQuaternion::DataType, 3, "w"},
        {KDataTypeLclRotation::DataType, 1, "y"},
    };
    for (auto const& lRow : kNames) {
        SCOPED_TRACE(std::string(lRow.mType->GetName()) + " " + std::to_string(lRow.mIndex));
        char const* lName = lRow.mType->GetMemberName(lRow.mIndex);
        if (lRow.mName) {
            EXPECT_STREQ(lName, lRow.mName);
        } else {
            EXPECT_EQ(lName, nullptr);
        }
    }
}

TEST_F(DataTypeTest, MemberDataTypeAndOrdinals) {
    EXPECT_EQ(KDataTypeTime::DataType->GetMemberDataType(), KDataTypeTime::DataType);
    EXPECT_EQ(KDataTypeMatrixRotation::DataType->GetMemberDataType(), KDataTypeNumber::DataType);
    EXPECT_EQ(KDataTypeBool::DataType->GetMemberDataType(), KDataTypeNumber::DataType);
    int lOrdinals = 0;
    // Adds 1 for each ordinal type. Together with the six names below this shows that no other
    // built-in type is ordinal.
    for (CatalogueRow const& lRow : kCatalogue) lOrdinals += lRow.mType->IsOrdinal();
    EXPECT_EQ(lOrdinals, 6);
    for (char const* lName : {"Bool", "Action", "Integer", "Enum", "Camera Index", "Visibility"}) {
        EXPECT_TRUE(KDataTypeGet(lName)->IsOrdinal()) << lName;
    }
    EXPECT_FALSE(KDataTypeReal::DataType->IsOrdinal());
    EXPECT_FALSE(KDataTypeTimeWarp::DataType->IsOrdinal());
    EXPECT_FALSE(KDataTypeNumber::DataType->IsOrdinal());
}

// The brace must be the first character, and exactly the right number of values must follow, then
// the closing brace. Blanks may stand before a number but not before a comma, and text after the
// closing brace is ignored.
TEST_F(DataTypeTest, VectorTextParsing) {
    struct {
        char const* mText;
        bool mOk;
        // Values are stored as they are read, so a failed parse keeps what it had stored by then:
        // {1,2} leaves 1, 2, 9 and {1,x,3} leaves 1, 9, 9.
        double mExpected[3];  // after the call, from (9, 9, 9)
    } const kCases[] = {
        {"{1,2,3}", true, {1, 2, 3}},
        {"{ 1, 2, 3}", true, {1, 2, 3}},
        {"{1,2,3}trailing", true, {1, 2, 3}},
        {"{-1.5,2e2,0.25}", true, {-1.5, 200, 0.25}},
        {"{1,2}", false, {1, 2, 9}},
        {"{1,2,3,}", false, {1, 2, 3}},
        {"{1,2,3", false, {1, 2, 3}},
        {"1,2,3", false, {9, 9, 9}},
        {" {1,2,3}", false, {9, 9, 9}},
        {"{1,x,3}", false, {1, 9, 9}},
        {"{1 ,2,3}", false, {1, 9, 9}},
        {"{}", false, {9, 9, 9}},
        {"", false, {9, 9, 9}},
    };
    for (auto const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        // No case contains a 9, so a 9 left afterwards marks a member that was not written.
        double lValue[3] = {9, 9, 9};
        EXPECT_EQ(KDataTypeVector::DataType->Set(lCase.mText, lValue), lCase.mOk);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lValue[i], lCase.mExpected[i]) << i;
    }
    double lValue[3] = {9, 9, 9};
    EXPECT_FALSE(KDataTypeVector::DataType->Set(nullptr, lValue));
}

TEST_F(DataTypeTest, FourVectorAndMatrixParsing) {
    double lColor[4] = {};
    EXPECT_TRUE(KDataTypeColorAndAlpha::DataType->Set("{0.1,0.2,0.3,0.4}", lColor));
    EXPECT_DOUBLE_EQ(lColor[3], 0.4);
    // Three values are enough for a vector but not for this type, which has four members.
    EXPECT_FALSE(KDataTypeColorAndAlpha::DataType->Set("{0.1,0.2,0.3}", lColor));

    // Builds {0,1,2 and so on up to 15}, so each member's value equals its index and a swapped
    // pair would show.
    std::string lText = "{";
    for (int i = 0; i < 16; ++i) lText += std::to_string(i) + (i < 15 ? "," : "}");
    double lMatrix[16] = {};
    EXPECT_TRUE(KDataTypeMatrix::DataType->Set(lText.c_str(), lMatrix));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(lMatrix[i], i);
    EXPECT_FALSE(KDataTypeMatrix::DataType->Set("{1,2,3}", lMatrix));
}

TEST_F(DataTypeTest, NumberAndTimeParsingNeverFail) {
    double lNumber = 7;
    EXPECT_TRUE(KDataTypeNumber::DataType->Set("2.5", &lNumber));
    EXPECT_EQ(lNumber, 2.5);
    // Text that is not a number still succeeds and stores 0. The old value is not kept, so a
    // caller cannot detect bad input from the result.
    EXPECT_TRUE(KDataTypeNumber::DataType->Set("abc", &lNumber));
    EXPECT_EQ(lNumber, 0.0);
    KTime lTime(12345);
    EXPECT_TRUE(KDataTypeTime::DataType->Set("not a time", &lTime));
}

TEST_F(DataTypeTest, TextFormsWithDefaultDecimals) {
    EXPECT_EQ(GetDisplayDecimalCount(), 2);
    double lNumber = 1.5;
    EXPECT_EQ(Text(KDataTypeNumber::DataType, &lNumber), "1.50");
    double lVector[3] = {1.5, 0, -2.25};
    EXPECT_EQ(Text(KDataTypeVector::DataType, lVector), "{1.50,0.00,-2.25}");
    // Five bytes hold four characters and the terminator, so {1.50,0.00,-2.25} is cut to {1.5 and
    // the call still succeeds.
    EXPECT_EQ(Text(KDataTypeVector::DataType, lVector, 5), "{1.5");
    // One byte has room for the terminator alone.
    EXPECT_EQ(Text(KDataTypeVector::DataType, lVector, 1), "");
    double lVector4[4] = {1, 2, 3, 4};
    EXPECT_EQ(Text(KDataTypeQuaternion::DataType, lVector4), "{1.00,2.00,3.00,4.00}");
    double lMatrix[16] = {};
    // The diagonal of a 4 by 4 matrix lies at 0, 5, 10 and 15, which makes this the identity.
    lMatrix[0] = lMatrix[5] = lMatrix[10] = lMatrix[15] = 1;
    EXPECT_EQ(Text(KDataTypeMatrix::DataType, lMatrix),
              "{1.00,0.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00,0.00,1.00,0.00,0.00,0.00,0.00,1.00}");

    KTime lTime(KTime::kOneSecond * 2);
    char lExpected[KTime::kTimeStringSize];
    // The expected text comes from KTime itself, so the test fixes which arguments the type passes
    // on, not how a time is worded.
    lTime.GetTimeString(lExpected, sizeof lExpected, 5, 0, 2);
    EXPECT_EQ(Text(KDataTypeTime::DataType, &lTime), lExpected);

    // Nothing fits in a buffer of no bytes.
    char lByte = 'X';
    // A size of 0 is refused without touching the buffer, because not even a terminator would fit.
    // A null buffer is refused as well.
    EXPECT_FALSE(KDataTypeNumber::DataType->Get(&lByte, 0, &lNumber));
    EXPECT_EQ(lByte, 'X');
    EXPECT_FALSE(KDataTypeNumber::DataType->Get(nullptr, 10, &lNumber));
}

TEST_F(DataTypeTest, HugeValuesAreTruncatedToTheBuffer) {
    double lMatrix[16];
    for (double& lMember : lMatrix) lMember = -std::numeric_limits<double>::max();
    // The largest double has 309 digits before the point. With sign, point and two decimals that
    // is 313 characters, so 16 members, 15 commas and 2 braces need 5025, which fits in 8192.
    std::string lBig(8192, 'X');
    ASSERT_TRUE(KDataTypeMatrix::DataType->Get(&lBig[0], static_cast<int>(lBig.size()), lMatrix));
    std::string lText(lBig.c_str());
    EXPECT_EQ(lText.front(), '{');
    EXPECT_EQ(lText.back(), '}');
    EXPECT_GT(lText.size(), 16u * 300u);
    char lSmall[32];
    memset(lSmall, 'X', sizeof lSmall);
    // Passes 16 although the array holds 32, so writing beyond the stated size can be seen: 15
    // characters and the terminator fill bytes 0 to 15, and byte 16 must still be X.
    ASSERT_TRUE(KDataTypeMatrix::DataType->Get(lSmall, 16, lMatrix));
    EXPECT_EQ(strlen(lSmall), 15u);
    EXPECT_EQ(lSmall[16], 'X');  // nothing written past the buffer
}

TEST_F(DataTypeTest, ClearingZeroesEveryByte) {
    double lMatrix[16];
    for (double& lMember : lMatrix) lMember = 3;
    // Goes through a derived matrix type, so the size inherited from Matrix decides how much is
    // cleared. All 16 members have to end at 0.
    EXPECT_TRUE(KDataTypeMatrixTransformation::DataType->Init(lMatrix));
    for (double lMember : lMatrix) EXPECT_EQ(lMember, 0.0);
    KTime lTime(99);
    EXPECT_TRUE(KDataTypeTime::DataType->Init(&lTime));
    EXPECT_EQ(lTime.Get(), 0);
}

TEST_F(DataTypeTest, Comparison) {
    double lA = 1.0, lB = 1.25;
    // The tolerance is inclusive: the difference is exactly 0.25, which counts as equal at 0.25
    // but not at 0.2.
    EXPECT_TRUE(KDataTypeNumber::DataType->IsEqual(&lA, &lB, 0.25));
    EXPECT_FALSE(KDataTypeNumber::DataType->IsEqual(&lA, &lB, 0.2));
    double lV1[3] = {1, 2, 3}, lV2[3] = {1, 2, 3.5};
    // Members are compared one by one. The third differs by 0.5, which is enough to make the
    // vectors unequal at 0.1.
    EXPECT_FALSE(KDataTypeVector::DataType->IsEqual(lV1, lV2, 0.1));
    EXPECT_TRUE(KDataTypeVector::DataType->IsEqual(lV1, lV2, 0.5));
    KTime lT1(100), lT2(101);
    // Times are compared exactly and the tolerance is ignored, so 100 and 101 differ even with
    // 1e9.
    EXPECT_FALSE(KDataTypeTime::DataType->IsEqual(&lT1, &lT2, 1e9));
    EXPECT_TRUE(KDataTypeTime::DataType->IsEqual(&lT1, &lT1, 0));
    // A NaN is equal only to the identical NaN, never "within" a tolerance.
    double lNan = std::nan(""), lOne = 1;
    EXPECT_FALSE(KDataTypeNumber::DataType->IsEqual(&lNan, &lOne, 1e300));
    EXPECT_TRUE(KDataTypeNumber::DataType->IsEqual(&lNan, &lNan, 0));
    double lInf = std::numeric_limits<double>::infinity();
    // Infinity minus infinity is NaN, so a test of the difference alone would fail. Identical
    // values have to count as equal first.
    EXPECT_TRUE(KDataTypeNumber::DataType->IsEqual(&lInf, &lInf, 0));
}

// Reading skips a leading blank and stops at the first character that is not a digit, so 7x gives
// 7. Text without digits gives 0, and so do negative values. Numbers too long for an int must end
// at the limit for their sign and not wrap around.
TEST(DataTypeDecimals, SettingTextIsParsedAndClamped) {
    struct {
        char const* mText;
        int mExpected;
    } const kCases[] = {
        {"2", 2},   {"4", 4},     {"0", 0},        {"abc", 0},    {"", 0},
        {"-3", 0},  {"7x", 7},    {" 5", 5},       {"20", 20},    {"21", kDataTypeMaxDisplayDecimals},
        {"1000000", kDataTypeMaxDisplayDecimals}, {"99999999999999999999999", kDataTypeMaxDisplayDecimals},
        {"-99999999999999999999999", 0},
    };
    for (auto const& lCase : kCases) {
        EXPECT_EQ(KDataTypeParseDecimalCount(lCase.mText), lCase.mExpected) << "'" << lCase.mText << "'";
    }
    EXPECT_EQ(KDataTypeParseDecimalCount(nullptr), 0);
}

TEST_F(DataTypeTest, DecimalSettingIsReadOnceAndKeptPerKind) {
    // Has to come before the first formatting, which reads the file and keeps the count.
    WriteDecimalSetting("4");
    double lNumber = 1.5;
    EXPECT_EQ(Text(KDataTypeNumber::DataType, &lNumber), "1.5000");
    // A changed file has no effect for the rest of the process.
    WriteDecimalSetting("1");
    EXPECT_EQ(GetDisplayDecimalCount(), 4);
    EXPECT_EQ(Text(KDataTypeNumber::DataType, &lNumber), "1.5000");
    double lVector[3] = {1, 2, 3};
    // Vector is formatted here for the first time, after the file was changed to 1, and still uses
    // 4 decimals.
    EXPECT_EQ(Text(KDataTypeVector::DataType, lVector), "{1.0000,2.0000,3.0000}");
}

TEST_F(DataTypeTest, HugeDecimalSettingIsClamped) {
    WriteDecimalSetting("100000");
    EXPECT_EQ(GetDisplayDecimalCount(), kDataTypeMaxDisplayDecimals);
    double lNumber = 0.5;
    std::string lText = Text(KDataTypeNumber::DataType, &lNumber);
    // The text is a zero, the point and then one digit per decimal, hence 2 plus the limit. An
    // unclamped setting would give 100002 characters.
    EXPECT_EQ(lText.size(), 2u + kDataTypeMaxDisplayDecimals);
}

// A heap type with a name of its own.
class KDataTypeTestReal : public KDataTypeNumber {
public:
    // The base constructor takes just the name, so the base type is set here; GetBaseDataType then
    // reports Number.
    explicit KDataTypeTestReal(char const* pName) : KDataTypeNumber(pName) { mBaseDataType = KDataTypeNumber::DataType; }
};

TEST_F(DataTypeTest, RunTimeTypesJoinAndLeaveTheCatalogue) {
    int lBefore = KDataTypeGetCount();
    // Asked for before it exists, then found once it does.
    EXPECT_EQ(KDataTypeGet("Test Extra"), nullptr);
    // Constructing the type enters it in the catalogue and deleting it takes it out, so the test
    // makes no separate add. The miss just before must not be remembered.
    KDataType* lExtra = new KDataTypeTestReal("Test Extra");
    EXPECT_FALSE(lExtra->IsBuiltIn());
    EXPECT_EQ(KDataTypeGet("Test Extra"), lExtra);
    // One buffer holding one name, then another: each text finds its own.
    char lName[] = "Number";
    EXPECT_EQ(KDataTypeGet(lName), KDataTypeNumber::DataType);
    // Both words take 7 bytes with the terminator. The address stays the same while the text
    // changes, so a look-up that remembered results by pointer would wrongly return Number here.
    memcpy(lName, "Vector", sizeof lName);
    EXPECT_EQ(KDataTypeGet(lName), KDataTypeGet("Vector"));
    EXPECT_NE(KDataTypeGet(lName), KDataTypeNumber::DataType);
    EXPECT_EQ(KDataTypeGetCount(), lBefore + 1);
    EXPECT_EQ(KDataTypeGet("TEST EXTRA"), lExtra);
    EXPECT_EQ(lExtra->GetBaseDataType(), KDataTypeNumber::DataType);
    // A duplicate name is added without replacing; the add reports the old one.
    KDataType* lDuplicate = new KDataTypeTestReal("Test Extra");
    EXPECT_EQ(KDataTypeGetCount(), lBefore + 2);
    KDataType* lFound = KDataTypeGet("Test Extra");
    // Which of two types with the same name is found is left open, so the test accepts either.
    EXPECT_TRUE(lFound == lExtra || lFound == lDuplicate);
    delete lDuplicate;
    delete lExtra;
    EXPECT_EQ(KDataTypeGetCount(), lBefore);
    EXPECT_EQ(KDataTypeGet("Test Extra"), nullptr);
}

// Whichever of two same-named types goes first, the catalogue keeps the
// other one and never a deleted type.
TEST_F(DataTypeTest, DeletingOneOfTwoSameNamedTypesKeepsTheOther) {
    int lBefore = KDataTypeGetCount();
    for (bool lFirstGoesFirst : {true, false}) {
        SCOPED_TRACE(lFirstGoesFirst ? "older deleted first" : "newer deleted first");
        KDataType* lOlder = new KDataTypeTestReal("Test Twin");
        // Differs from the older name in case alone, which still counts as the same name.
        KDataType* lNewer = new KDataTypeTestReal("test twin");
        KDataType* lGone = lFirstGoesFirst ? lOlder : lNewer;
        KDataType* lKept = lFirstGoesFirst ? lNewer : lOlder;
        delete lGone;
        EXPECT_EQ(KDataTypeGetCount(), lBefore + 1);
        // The name must lead to the survivor whichever was deleted. Removing by name instead of by
        // identity could take out the wrong entry.
        EXPECT_EQ(KDataTypeGet("Test Twin"), lKept);
        delete lKept;
        EXPECT_EQ(KDataTypeGetCount(), lBefore);
        EXPECT_EQ(KDataTypeGet("Test Twin"), nullptr);
    }
}

TEST_F(DataTypeTest, AddReportsWhatTheNameFoundBefore) {
    int lBefore = KDataTypeGetCount();
    KDataType* lType = new KDataTypeTestReal("Test Added");
    // A second entry under the same name: the lookup found the type itself.
    EXPECT_EQ(KDataTypeAdd(lType), lType);
    EXPECT_EQ(KDataTypeGetCount(), lBefore + 2);
    // "Trigger" always finds the Action type, even once a type of that name
    // is catalogued; other spellings find the new type.
    KDataType* lTrigger = new KDataTypeTestReal("Trigger");
    // Reports what the exact name found before the add, which is the Action type and not the entry
    // made by lTrigger's own constructor.
    EXPECT_EQ(KDataTypeAdd(lTrigger), KDataTypeAction::DataType);
    EXPECT_EQ(KDataTypeGet("Trigger"), KDataTypeAction::DataType);
    EXPECT_EQ(KDataTypeGet("TRIGGER"), lTrigger);
    EXPECT_EQ(KDataTypeAdd(nullptr), nullptr);
    // A type's end takes every entry it had with it.
    delete lTrigger;
    delete lType;
    // Both types had two entries, one from the constructor and one from KDataTypeAdd, so two
    // deletes must remove four.
    EXPECT_EQ(KDataTypeGetCount(), lBefore);
    EXPECT_EQ(KDataTypeGet("Test Added"), nullptr);
    EXPECT_EQ(KDataTypeGet("TRIGGER"), nullptr);
}

// Last: it empties the catalogue for the rest of the process.
TEST_F(DataTypeTest, ZZRemoveAllDeletesOnlyHeapTypes) {
    // The pointers are not kept, because KDataTypeRemoveAll takes over deleting these types.
    new KDataTypeTestReal("Heap One");
    new KDataTypeTestReal("Heap Two");
    // The 42 built-in types and the two above. Any type left behind by an earlier test would show
    // here.
    EXPECT_EQ(KDataTypeGetCount(), 44);
    KDataTypeRemoveAll();  // the heap types are deleted (the leak checker would see them)
    EXPECT_EQ(KDataTypeGetCount(), 0);
    // The set itself is gone too, not just emptied, so look-ups have to cope with a null set.
    EXPECT_EQ(KDataType::smDataTypeSet, nullptr);
    EXPECT_EQ(KDataTypeGet("Number"), nullptr);
    // The static instances stay whole and usable by identity.
    double lNumber = 1;
    EXPECT_STREQ(KDataTypeNumber::DataType->GetName(), "Number");
    EXPECT_EQ(Text(KDataTypeNumber::DataType, &lNumber), "1.00");
    // The exact name Trigger is answered without the catalogue, so it still works when Number is
    // no longer found.
    EXPECT_EQ(KDataTypeGet("Trigger"), KDataTypeAction::DataType);
}

}  // namespace
