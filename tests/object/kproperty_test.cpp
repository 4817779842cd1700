/*
 * Checks KProperty, its template handlers and its KPropertyInfo record through their public calls:
 * defaults, type tables, value conversion, naming, ranges, enum texts, references and lifetime.
 * Tests built on the fixture create properties on an Owner, change them and read them back, while
 * a TraceProperty registered on that owner records the notifications as text for comparison with
 * an exact list. The ownership tests build their own objects instead, because they delete property
 * and owner in differing orders and then count what each object still lists. Those counts are read
 * after the property is gone, so the order of steps in them matters.
 */
#include "object/kproperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "object/kdatatype.h"
#include "object/kpropertytemplate.h"

namespace {

// Records state notifications reaching an object's handlers.
class TraceProperty : public KPlug {
public:
    // Builds one entry per call in the form action:data<old, leaving out a part whose pointer is
    // null. Both pointers are read as C strings, so this handler suits only notifications that
    // carry text or nothing. It returns true, so it refuses nothing.
    bool PlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, void* pData, void* pOldData, int) override {
        std::string lEntry = std::to_string(pAction);
        if (pData) lEntry += std::string(":") + static_cast<char const*>(pData);
        if (pOldData) lEntry += std::string("<") + static_cast<char const*>(pOldData);
        mTrace.push_back(lEntry);
        return true;
    }
    // Entries in order of arrival. Tests clear it after creating a property, so that the expected
    // list starts with the step under test.
    std::vector<std::string> mTrace;
};

// An owner that can refuse renames and supplies enum texts.
class Owner : public KObject {
public:
    bool PlugStateNotify(KPlugCallstack* pStack, kPlugAction pAction, KPlug* pPlug, void* pData, void* pOld,
                         int pParam) override {
        // The refusal returns before the base class is called, so KObject does not handle a rename
        // that is turned down. Other actions, and renames while the flag is off, go through
        // unchanged.
        if (pAction == kPlugNameAboutToChange && mRefuseRenames) return false;
        return KObject::PlugStateNotify(pStack, pAction, pPlug, pData, pOld, pParam);
    }
    // Null means the value has no text. Only 1 has one, which lets a test tell an answer from a
    // missing answer.
    char const* EnumText(int pValue) { return pValue == 1 ? "One" : nullptr; }
    bool mRefuseRenames = false;
};

class KPropertyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mOwner = new Owner;
        mTrace = new TraceProperty;
        mOwner->RegisterNotify(mTrace);
    }
    void TearDown() override {
        // The trace is unregistered first, so the owner's destruction can't report to it, and it
        // is destroyed last. The properties that tests create on mOwner with new are left to the
        // owner.
        mOwner->RemoveNotify(mTrace);
        mOwner->Destroy(0);
        mTrace->Destroy(0);
    }
    Owner* mOwner = nullptr;
    TraceProperty* mTrace = nullptr;
};

TEST(KPropertyBasics, NewPropertyDefaults) {
    KProperty* lProperty = new KProperty;
    EXPECT_TRUE(lProperty->GetEnable());
    EXPECT_FALSE(lProperty->IsAnimated());
    EXPECT_FALSE(lProperty->IsReadOnly());
    EXPECT_EQ(lProperty->GetPropertyMin(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(lProperty->GetPropertyMax(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(lProperty->GetPropertyType(), kPropertyTypeUnknown);
    EXPECT_STREQ(lProperty->GetPropertyName(), "");
    EXPECT_STREQ(lProperty->GetPropertyTypeName(), "unknown");
    EXPECT_STREQ(lProperty->AsString(), "?");
    EXPECT_EQ(lProperty->GetPropertyInfo()->GetWorldIndex(), -1);
    EXPECT_EQ(lProperty->GetOwnerObject(), nullptr);
    // A property that isn't a reference resolves to itself, so callers can ask for the referenced
    // property without first checking which kind they hold.
    EXPECT_EQ(lProperty->GetRefProperty(), lProperty);
    lProperty->SetEnable(false);
    // Enabling is stored inverted, as a disabled bit, so a property with no flags set counts as
    // enabled.
    EXPECT_TRUE(lProperty->GetPropertyFlag(kPropertyFlagDisabled));
    EXPECT_FALSE(lProperty->GetEnable());
    lProperty->SetReadOnly(true);
    // Without an argument GetPropertyFlag returns the whole mask. Both bits must be there: setting
    // read-only may not clear the disabled bit set before it.
    EXPECT_EQ(lProperty->GetPropertyFlag(), kPropertyFlagDisabled | kPropertyFlagReadOnly);
    EXPECT_GT(KProperty::StaticClassId(), 2);
    EXPECT_TRUE(lProperty->Is(KPlug::ClassId));
    lProperty->Destroy(0);
}

TEST(KPropertyBasics, TypeNamesAndDataTypes) {
    // The position in this list is the numeric value of the type, so a new type must be placed
    // here at the same index as in the enumeration.
    char const* const kNames[] = {"unknown", "int",      "bool",      "float",  "double",    "charptr",
                                  "enum",    "KTime",    "KString",   "object", "event",     "stringlist",
                                  "Vector4D", "Vector3D", "ColorRGB", "ColorRGBA", "Action", "Reference",
                                  "VectorElement"};
    for (int i = 0; i < kPropertyTypeCount; ++i) {
        EXPECT_STREQ(kPropertyTypeNames[i], kNames[i]);
        EXPECT_EQ(KProperty::GetPropertyTypeFromTypeName(kNames[i]), i);
    }
    // The table has one entry beyond the last type, a null that ends it for code that walks it
    // without the count.
    EXPECT_EQ(kPropertyTypeNames[kPropertyTypeCount], nullptr);
    // The lookup is case-sensitive: "KTime" is found but "ktime" is not. An unmatched name and a
    // null name both give the unknown type.
    EXPECT_EQ(KProperty::GetPropertyTypeFromTypeName("ktime"), kPropertyTypeUnknown);
    EXPECT_EQ(KProperty::GetPropertyTypeFromTypeName(nullptr), kPropertyTypeUnknown);

    struct Case {
        char const* mName;
        kPropertyType mType;
    };
    // Several data types fall onto one property type: Real, Visibility, Camera Index and TimeWarp
    // all become double. The mapping therefore can't be reversed without losing which one it was.
    // The matrix types have no property type and give unknown.
    Case const kCases[] = {{"Action", kPropertyTypeAction},       {"Bool", kPropertyTypeBool},
                           {"Integer", kPropertyTypeInt},         {"Color", kPropertyTypeColorRGB},
                           {"ColorAndAlpha", kPropertyTypeColorRGBA}, {"Enum", kPropertyTypeEnum},
                           {"Time", kPropertyTypeTime},           {"Real", kPropertyTypeDouble},
                           {"Visibility", kPropertyTypeDouble},   {"Camera Index", kPropertyTypeDouble},
                           {"TimeWarp", kPropertyTypeDouble},     {"HSB", kPropertyTypeVector3D},
                           {"Lcl Rotation", kPropertyTypeVector3D}, {"Quaternion", kPropertyTypeVector4D},
                           {"Matrix Rotation", kPropertyTypeUnknown}, {"Matrix", kPropertyTypeUnknown}};
    for (Case const& lCase : kCases)
        EXPECT_EQ(DataTypeToPropertyType(KDataTypeGet(lCase.mName)), lCase.mType) << lCase.mName;
    EXPECT_EQ(DataTypeToPropertyType(nullptr), kPropertyTypeUnknown);

    KPropertyTemplate<double> lDouble;  // handlers set the type themselves
    EXPECT_EQ(lDouble.GetPropertyType(), kPropertyTypeUnknown);
    // Init is what assigns the type belonging to the template argument; until then the handler
    // reports unknown, even though its C++ value type is fixed.
    lDouble.Init(nullptr);
    EXPECT_EQ(lDouble.GetPropertyType(), kPropertyTypeDouble);
    EXPECT_EQ(lDouble.GetPropertyDataType(), KDataTypeNumber::DataType);
    // While no data type has been set explicitly, it follows the property type: double gives the
    // number type, ColorRGB the colour type, and int gives null.
    lDouble.SetPropertyType(kPropertyTypeColorRGB);
    EXPECT_EQ(lDouble.GetPropertyDataType(), KDataTypeColor::DataType);
    lDouble.SetPropertyType(kPropertyTypeInt);
    EXPECT_EQ(lDouble.GetPropertyDataType(), nullptr);
    // An explicit data type wins over the derived one and need not match the property type, which
    // is still int here.
    lDouble.SetPropertyDataType(KDataTypeBool::DataType);
    EXPECT_EQ(lDouble.GetPropertyDataType(), KDataTypeBool::DataType);
}

TEST_F(KPropertyFixture, ConversionTable) {
    KPropertyTemplate<bool>* lBool = new KPropertyTemplate<bool>(mOwner, "B");
    KPropertyTemplate<bool>* lAction = new KPropertyTemplate<bool>(mOwner, "Act");
    // An action uses the same bool storage under another type label, so any nonzero integer, such
    // as the 5 below, is stored as true.
    lAction->SetPropertyType(kPropertyTypeAction);
    KPropertyTemplate<int>* lInt = new KPropertyTemplate<int>(mOwner, "I");
    KPropertyTemplate<float>* lFloat = new KPropertyTemplate<float>(mOwner, "F");
    KPropertyTemplate<double>* lDouble = new KPropertyTemplate<double>(mOwner, "D");
    KPropertyTemplate<KString>* lString = new KPropertyTemplate<KString>(mOwner, "S");
    KPropertyTemplate<char*>* lChars = new KPropertyTemplate<char*>(mOwner, "C");
    KPropertyTemplate<KgeTVector>* lVector = new KPropertyTemplate<KgeTVector>(mOwner, "V");
    KPropertyTemplate<KgeRGBVector>* lRGB = new KPropertyTemplate<KgeRGBVector>(mOwner, "RGB");
    KPropertyTemplate<KgeRGBAVector>* lRGBA = new KPropertyTemplate<KgeRGBAVector>(mOwner, "RGBA");
    KPropertyTemplate<KObject*>* lObject = new KPropertyTemplate<KObject*>(mOwner, "O");
    KPropertyTemplate<KTime>* lTime = new KPropertyTemplate<KTime>(mOwner, "T");
    KPropertyTemplate<KProperty*>* lRef = new KPropertyTemplate<KProperty*>(mOwner, "R");

    lBool->Set(true);
    EXPECT_EQ(lBool->AsInteger(), 1);
    EXPECT_EQ(lBool->AsDouble(), 1.0);
    EXPECT_STREQ(lBool->AsString(), "True");
    EXPECT_TRUE(lBool->SetDouble(0.7));  // truncates to 0
    EXPECT_FALSE(lBool->Get());
    EXPECT_STREQ(lBool->AsString(), "False");
    EXPECT_TRUE(lAction->SetInteger(5));
    EXPECT_TRUE(lAction->Get());

    // Conversion cuts towards zero: -2.9 becomes -2, where rounding down would give -3.
    EXPECT_TRUE(lInt->SetDouble(-2.9));
    EXPECT_EQ(lInt->Get(), -2);
    EXPECT_STREQ(lInt->AsString(), "-2");
    EXPECT_TRUE(lInt->SetDouble(1e300));  // saturates instead of overflowing
    EXPECT_EQ(lInt->Get(), 2147483647);

    EXPECT_TRUE(lFloat->SetDouble(0.25));
    EXPECT_EQ(lFloat->AsDouble(), 0.25);
    // A float property takes doubles but refuses integers, and the refusal leaves 0.25 in place,
    // as the text on the next line shows.
    EXPECT_FALSE(lFloat->SetInteger(3));
    EXPECT_STREQ(lFloat->AsString(), "0.250000");
    EXPECT_TRUE(lDouble->SetDouble(1.5));
    // The property holds 1.5, so a 0 from AsInteger can mean that no conversion exists, not that
    // the value is zero.
    EXPECT_EQ(lDouble->AsInteger(), 0);  // no integer form for double
    EXPECT_STREQ(lDouble->AsString(), "1.500000");

    EXPECT_TRUE(lString->SetString("text"));
    EXPECT_STREQ(lString->AsString(), "text");
    EXPECT_FALSE(lString->SetDouble(1.0));
    char lText[] = "chars";
    EXPECT_TRUE(lChars->SetString(lText));
    // This compares addresses, not text: the property keeps the caller's pointer. The array must
    // therefore stay alive for as long as the property is read.
    EXPECT_EQ(lChars->Get(), lText);
    EXPECT_STREQ(lChars->AsString(), "chars");
    lChars->Set(nullptr);
    // A null pointer gives a string that is not OK, which is distinct from an empty text.
    EXPECT_FALSE(lChars->AsString().IsOK());

    lVector->Set(KgeTVector{0.5, 0.25, 0.0, 9.0});
    // The fourth component, 9.0, is stored with the vector but left out of its three-part text.
    EXPECT_STREQ(lVector->AsString(), "{0.500000,0.250000,0.000000}");
    lRGB->Set(KgeRGBVector{0.5, 0.25, 0.0, 7.0});
    // An RGB text always ends in an alpha of 1, whatever the fourth component holds; the 7.0 here
    // doesn't show. The RGBA case below prints its own fourth value.
    EXPECT_STREQ(lRGB->AsString(), "{0.500000,0.250000,0.000000,1.000000}");
    lRGBA->Set(KgeRGBAVector{0.5, 0.25, 0.0, 0.75});
    EXPECT_STREQ(lRGBA->AsString(), "{0.500000,0.250000,0.000000,0.750000}");
    EXPECT_FALSE(lVector->SetString("x"));

    // With no object set the text is a placeholder, and the object-list flag picks which of the
    // two is used.
    EXPECT_STREQ(lObject->AsString(), "Object!");
    lObject->GetPropertyInfo()->ModifyFlag(KPropertyInfo::kFlagObjectList, true);
    EXPECT_STREQ(lObject->AsString(), "ObjectList!");
    mOwner->SetObjectFullName("P:Owner");
    lObject->Set(mOwner);
    // Once an object is set its full name is used, even though the object-list flag is still on.
    EXPECT_STREQ(lObject->AsString(), "P:Owner");

    lTime->Set(KTime(0));
    // Only the presence of a text is checked, so the time format can change without breaking this
    // test.
    EXPECT_FALSE(std::string(lTime->AsString().ToChars()).empty());
    // A reference that points at nothing still answers, with "?" as text and 0 as number.
    EXPECT_STREQ(lRef->AsString(), "?");
    EXPECT_EQ(lRef->AsDouble(), 0.0);
}

TEST_F(KPropertyFixture, GenericAccessRefusesMismatchedStorage) {
    // A double property relabelled as int or vector: the generic access must
    // not read or write past the 8-byte value.
    KPropertyTemplate<bool>* lBool = new KPropertyTemplate<bool>(mOwner, "B");
    // Only the label changes; the storage remains a single bool. Writing an int through it could
    // overrun the value, so the write is refused and the read gives 0.
    lBool->SetPropertyType(kPropertyTypeInt);
    EXPECT_FALSE(lBool->SetInteger(7));
    EXPECT_EQ(lBool->AsInteger(), 0);
    // An RGBA text needs four doubles, which a bool can't supply, so the text falls back to "?".
    lBool->SetPropertyType(kPropertyTypeColorRGBA);
    EXPECT_STREQ(lBool->AsString(), "?");
    lBool->SetPropertyType(kPropertyTypeString);
    EXPECT_FALSE(lBool->SetString("long text that would not fit"));
    // The value still reads false, which shows that neither the integer nor the long string
    // reached the storage.
    EXPECT_FALSE(lBool->Get());
}

TEST_F(KPropertyFixture, ValidatePropertyNameTable) {
    new KPropertyTemplate<double>(mOwner, "Size");
    new KPropertyTemplate<double>(mOwner, "Size 1");
    new KPropertyTemplate<double>(mOwner, "Color");
    new KPropertyTemplate<double>(mOwner, "Light7");
    new KPropertyTemplate<double>(mOwner, "Take 007");
    new KPropertyTemplate<double>(mOwner, "42");
    // The property being checked holds the name "Free" itself. Its own name doesn't count as
    // taken, so the "Free" case comes back unchanged.
    KPropertyTemplate<double>* lProperty = new KPropertyTemplate<double>(mOwner, "Free");
    struct Case {
        char const* mIn;
        char const* mOut;
    };
    // Names are trimmed first, then numbered if empty or taken. "Size" tries "Size 1", which
    // exists, and ends at "Size 2". A name that already ends in a number counts on from it in the
    // same style: "Light7" gives "Light8" without a space, and "Take 007" gives "Take 8", losing
    // the leading zeros.
    Case const kCases[] = {{"Size", "Size 2"},   {"  Size  ", "Size 2"}, {"   ", "1"},       {"", "1"},
                           {"Color", "Color 1"}, {"Light7", "Light8"},   {"Take 007", "Take 8"}, {"42", "43"},
                           {"Free", "Free"},     {"Other", "Other"},     {"Size 1", "Size 2"}};
    for (Case const& lCase : kCases) {
        KString lName(lCase.mIn);
        lProperty->ValidatePropertyName(lName);
        EXPECT_STREQ(lName, lCase.mOut) << "'" << lCase.mIn << "'";
    }
    // A property without an owner keeps the trimmed name.
    KPropertyTemplate<double> lLoose;
    KString lName(" Size ");
    lLoose.ValidatePropertyName(lName);
    EXPECT_STREQ(lName, "Size");
}

TEST_F(KPropertyFixture, RenameNotificationsAndRefusal) {
    KPropertyTemplate<int>* lProperty = new KPropertyTemplate<int>(mOwner, "A");
    mTrace->mTrace.clear();
    // The second argument asks for a unique name. With false the text is taken as given, apart
    // from double quotes, which are removed.
    EXPECT_TRUE(lProperty->SetPropertyName("Say \"hi\"", false));
    EXPECT_STREQ(lProperty->GetPropertyName(), "Say hi");
    // Two notifications per rename. Both carry the requested text with its quotes; the old-data
    // part is the previous name "A" in the first, but the stored new name "Say hi" in the second.
    // A handler that needs the previous name must take it from the first.
    std::vector<std::string> const lExpected = {"25:Say \"hi\"<A", "26:Say \"hi\"<Say hi"};
    EXPECT_EQ(mTrace->mTrace, lExpected);
    // After a rename the property holds its own copy of the text instead of borrowing the caller's
    // pointer.
    EXPECT_TRUE(lProperty->GetFlag(KPropertyInfo::kFlagNameOwned));

    mOwner->mRefuseRenames = true;
    EXPECT_FALSE(lProperty->SetPropertyName("B", false));
    EXPECT_STREQ(lProperty->GetPropertyName(), "Say hi");
    mOwner->mRefuseRenames = false;

    new KPropertyTemplate<int>(mOwner, "Dup");
    // With true the name is checked against the owner's other properties, so the taken "Dup"
    // becomes "Dup 1".
    EXPECT_TRUE(lProperty->SetPropertyName("Dup", true));
    EXPECT_STREQ(lProperty->GetPropertyName(), "Dup 1");
}

TEST_F(KPropertyFixture, RangeNotifications) {
    KPropertyTemplate<double>* lProperty = new KPropertyTemplate<double>(mOwner, "R");
    mTrace->mTrace.clear();
    lProperty->SetPropertyMinMax(0, 100);
    lProperty->SetPropertyMinMax(0, 100);
    lProperty->SetPropertyMin(0);
    lProperty->SetPropertyMax(50);
    lProperty->SetPropertyMax(50);
    double const lNaN = std::numeric_limits<double>::quiet_NaN();
    lProperty->SetPropertyMin(lNaN);
    lProperty->SetPropertyMin(lNaN);  // NaN never equals: notifies again
    lProperty->NotifyEnumStringListChanged();
    // Five entries: one for the first MinMax, one for the maximum of 50, two for the NaN minimum
    // and one for the enum list change, which shares the range action. Setting a limit to the
    // value it already has adds none.
    std::vector<std::string> const lExpected = {"29", "29", "29", "29", "29"};
    EXPECT_EQ(mTrace->mTrace, lExpected);
    EXPECT_EQ(lProperty->GetPropertyMax(), 50.0);
}

TEST_F(KPropertyFixture, EnumTexts) {
    // A user enum answers from its list.
    KPropertyTemplate<int>* lUser = new KPropertyTemplate<int>(mOwner, "U", nullptr, true);
    lUser->SetPropertyType(kPropertyTypeEnum);
    // False only looks and gives null while no list exists. True creates the list, and later calls
    // return that same one.
    EXPECT_EQ(lUser->GetEnumStringList(false), nullptr);
    KStringList* lList = lUser->GetEnumStringList(true);
    lList->Add("Zero");
    lList->Add("One");
    EXPECT_EQ(lUser->GetEnumStringList(false), lList);
    EXPECT_STREQ(lUser->GetValueAsString(1), "One");
    // The list holds two texts, so the valid values are 0 and 1. The values just outside, -1 and
    // 2, give null.
    EXPECT_EQ(lUser->GetValueAsString(-1), nullptr);
    EXPECT_EQ(lUser->GetValueAsString(2), nullptr);
    lUser->Set(1);
    EXPECT_STREQ(lUser->AsString(), "One");
    // Storing a value outside the list is allowed; it only leaves the property without a text.
    lUser->Set(5);
    EXPECT_FALSE(lUser->AsString().IsOK());

    // Another property asks its owner through the text function.
    KPropertyTemplate<int>* lMember = new KPropertyTemplate<int>(mOwner, "M");
    lMember->SetPropertyType(kPropertyTypeEnum);
    // The cast turns a member function of Owner into one of its base class. That is valid only
    // while the object it is called on really is an Owner, as mOwner is.
    lMember->SetAsStringFunc(static_cast<KPropertyInfo::AsStringFunction>(&Owner::EnumText));
    EXPECT_TRUE(lMember->GetFlag(KPropertyInfo::kFlagAsStringFunc));
    EXPECT_STREQ(lMember->GetValueAsString(1), "One");
    EXPECT_EQ(lMember->GetValueAsString(0), nullptr);
    // Setting null also clears the flag, so the flag keeps telling whether a function is present.
    lMember->SetAsStringFunc(nullptr);
    EXPECT_FALSE(lMember->GetFlag(KPropertyInfo::kFlagAsStringFunc));
}

TEST_F(KPropertyFixture, References) {
    KPropertyTemplate<double>* lTarget = new KPropertyTemplate<double>(mOwner, "Target");
    KPropertyTemplate<KProperty*>* lRef = new KPropertyTemplate<KProperty*>(mOwner, "Ref", nullptr, true, lTarget);
    EXPECT_TRUE(lRef->IsReferenceProperty());
    EXPECT_EQ(lRef->GetRefProperty(), lTarget);
    EXPECT_EQ(lTarget->GetRefProperty(), lTarget);
    // The link is visible from both ends: the target lists the properties that refer to it, and an
    // index outside that list gives null.
    EXPECT_EQ(lTarget->GetReferencePropertyCount(), 1);
    EXPECT_EQ(lTarget->GetReferenceProperty(0), lRef);
    EXPECT_EQ(lTarget->GetReferenceProperty(1), nullptr);
    EXPECT_EQ(lTarget->GetReferenceProperty(-1), nullptr);
    lRef->DisconnectSrc(lTarget);
    // A reference without a target gives null, unlike a plain property, which gives itself.
    EXPECT_EQ(lRef->GetRefProperty(), nullptr);
}

TEST_F(KPropertyFixture, VectorTextsOfAnyLength) {
    // %f prints every integer digit: the texts run to hundreds of characters.
    struct Case {
        kPropertyType mType;
        double mValues[4];
        char const* mFormat;
        int mCount;
    };
    // A value near 1e300 prints about 300 integer digits plus six decimals, so two of them already
    // pass 600 characters. The longest case, with four such values, still fits the 2048-byte
    // buffer of the expected text.
    Case const kCases[] = {
        {kPropertyTypeVector3D, {1e300, -1e300, 0.5, 0}, "{%f,%f,%f}", 3},
        {kPropertyTypeColorRGB, {1e300, 1e299, -2.0, 0}, "{%f,%f,%f,%f}", 3},
        {kPropertyTypeColorRGBA, {-1e308, 1e308, 1e307, -1e306}, "{%f,%f,%f,%f}", 4},
    };
    for (Case const& lCase : kCases) {
        KProperty* lProperty = mOwner->CreatePropertyFromType("V", lCase.mType, nullptr, false, false, nullptr);
        ASSERT_NE(lProperty, nullptr);
        // SetData takes an untyped pointer. Room for four doubles covers the largest of the three
        // types, so the same buffer serves every case.
        double lBuffer[4] = {lCase.mValues[0], lCase.mValues[1], lCase.mValues[2], lCase.mValues[3]};
        lProperty->SetData(lBuffer, 0, nullptr, nullptr);
        // RGB has no alpha of its own, and its text shows 1 in that place.
        double const lFourth = lCase.mType == kPropertyTypeColorRGB ? 1.0 : lCase.mValues[3];
        char lExpected[2048];
        if (lCase.mCount == 3 && lCase.mType == kPropertyTypeVector3D)
            snprintf(lExpected, sizeof lExpected, "{%f,%f,%f}", lBuffer[0], lBuffer[1], lBuffer[2]);
        else
            snprintf(lExpected, sizeof lExpected, "{%f,%f,%f,%f}", lBuffer[0], lBuffer[1], lBuffer[2], lFourth);
        // Guards the test itself: if the cases were changed to short values, the comparison below
        // would no longer exercise long texts.
        EXPECT_GT(strlen(lExpected), 600u);
        EXPECT_STREQ(lProperty->AsString(), lExpected) << lCase.mType;
    }
}

TEST_F(KPropertyFixture, EnumListOfAnyPropertyIsFreed) {
    // A list made on a property that is not a user property goes with it
    // (the leak checker of the sanitised build sees it otherwise).
    KPropertyTemplate<int>* lMember = new KPropertyTemplate<int>(mOwner, "M");
    lMember->SetPropertyType(kPropertyTypeEnum);
    lMember->GetEnumStringList(true)->Add("Zero");
    EXPECT_STREQ(lMember->GetValueAsString(0), "Zero");
    // The false result doesn't mean that the property stayed; the count of 0 on the next line
    // shows that it is gone.
    EXPECT_FALSE(mOwner->PropertyDestroy(lMember));
    EXPECT_EQ(mOwner->GetPropertyCount(), 0);
}

// An object that takes no owned plug: a property named to it keeps no
// owner plug, yet the object is the one told to forget it.
class RefusingOwner : public KObject {
public:
    bool ConnectOwnedPlug(KPlug*) override { return false; }
};

// Names the property to an object without giving it accessors. It doesn't add the property to the
// object's list; that is a separate call to PropertyAddToList.
void NameTo(KProperty* pProperty, KObject* pObject) { pProperty->SetPropertyInfo("P", pObject, nullptr, nullptr); }

// The object a property was given to forgets it when the property goes,
// whatever happened to the property's owner plug meanwhile; an object that
// is gone is not told.
TEST(KPropertyOwner, TheNamedObjectForgetsThePropertyWhenItGoes) {
    // What happens to the owner plug between the naming and the deletion. The property is deleted
    // the same way in each case, and the named object, if still alive, must end with an empty
    // list.
    enum Move { kStay, kToOther, kToNone, kNamedDiesFirst, kRefused, kBackHome };
    for (Move lMove : {kStay, kToOther, kToNone, kNamedDiesFirst, kRefused, kBackHome}) {
        SCOPED_TRACE(static_cast<int>(lMove));
        KObject* lNamed = lMove == kRefused ? new RefusingOwner : new KObject;
        KObject* lOther = new KObject;
        KObject* lThird = new KObject;
        KPropertyTemplate<int>* lProperty = new KPropertyTemplate<int>;
        NameTo(lProperty, lNamed);
        lNamed->PropertyAddToList(lProperty);
        // A listing elsewhere that the property's going must not touch.
        lThird->PropertyAddToList(lProperty);
        // Naming also connects the object as owner, unless the object refuses the plug.
        EXPECT_EQ(lProperty->GetOwnerObject(), lMove == kRefused ? nullptr : lNamed);
        switch (lMove) {
            case kToOther: lOther->ConnectOwnedPlug(lProperty); break;
            case kToNone: lNamed->DisconnectOwnedPlug(lProperty); break;
            case kNamedDiesFirst:
                // The property has to outlive lNamed here, since it is deleted further down, so it
                // is taken off the list before the object is destroyed. The null pointer then
                // keeps the later checks away from the dead object.
                lNamed->PropertyRemoveFromList(lProperty);
                lNamed->Destroy(0);
                lNamed = nullptr;
                break;
            case kBackHome:
                lOther->ConnectOwnedPlug(lProperty);
                lNamed->ConnectOwnedPlug(lProperty);
                break;
            default: break;
        }
        KObject* const lOwnerNow = lMove == kToOther ? lOther : (lMove == kStay || lMove == kBackHome) ? lNamed : nullptr;
        EXPECT_EQ(lProperty->GetOwnerObject(), lOwnerNow);
        // In the moved, disconnected and refused cases the owner plug no longer leads to lNamed,
        // yet its list must still empty. The property therefore can't rely on its current owner to
        // find the object to tell.
        delete lProperty;
        if (lNamed) {
            EXPECT_EQ(lNamed->GetPropertyCount(), 0);
        }
        EXPECT_EQ(lOther->GetPropertyCount(), 0);
        EXPECT_EQ(lThird->GetPropertyCount(), 1);
        // This entry still points at the deleted property. It is removed by its pointer before
        // Destroy, so that lThird doesn't reach a dead property through its list.
        lThird->PropertyForget(lThird->GetProperty(0));
        if (lNamed) lNamed->Destroy(0);
        lOther->Destroy(0);
        lThird->Destroy(0);
    }
}

// Named to one object and later to another, a property is forgotten by the
// later one only.
TEST(KPropertyOwner, TheLastNamedObjectIsTheOneTold) {
    KObject* lFirst = new KObject;
    KObject* lSecond = new KObject;
    KPropertyTemplate<int>* lProperty = new KPropertyTemplate<int>;
    NameTo(lProperty, lFirst);
    lFirst->PropertyAddToList(lProperty);
    // The second naming moves the owner to lSecond but leaves the entry in lFirst's list, which is
    // why lFirst still counts one property after the deletion.
    NameTo(lProperty, lSecond);
    lSecond->PropertyAddToList(lProperty);
    // Without an owner the naming stays as it was.
    NameTo(lProperty, nullptr);
    EXPECT_EQ(lProperty->GetOwnerObject(), lSecond);
    delete lProperty;
    EXPECT_EQ(lSecond->GetPropertyCount(), 0);
    ASSERT_EQ(lFirst->GetPropertyCount(), 1);
    lFirst->PropertyForget(lFirst->GetProperty(0));
    lFirst->Destroy(0);
    lSecond->Destroy(0);
}

// Each property's enum list is its own, and goes with it alone.
TEST_F(KPropertyFixture, EnumListsStayWithTheirProperties) {
    std::vector<KPropertyTemplate<int>*> lProperties;
    for (int i = 0; i < 6; ++i) {
        KPropertyTemplate<int>* lProperty = new KPropertyTemplate<int>(mOwner, "E", nullptr, true);
        lProperty->SetPropertyType(kPropertyTypeEnum);
        // Only even indexes get a list, holding their own index as text, so a list that ended up
        // on the wrong property would show as a wrong text or as a list on an odd index.
        if (i % 2 == 0) lProperty->GetEnumStringList(true)->Add(std::to_string(i).c_str());
        lProperties.push_back(lProperty);
    }
    EXPECT_FALSE(mOwner->PropertyDestroy(lProperties[2]));
    // Index 2 is skipped because that property was just destroyed and its pointer is dead.
    for (int i : {0, 1, 3, 4, 5}) {
        KStringList* lList = lProperties[static_cast<size_t>(i)]->GetEnumStringList(false);
        if (i % 2 == 0) {
            ASSERT_NE(lList, nullptr) << i;
            EXPECT_STREQ(lList->GetStringAt(0), std::to_string(i).c_str());
        } else {
            EXPECT_EQ(lList, nullptr) << i;
        }
    }
    // A record standing alone holds a list it is given, and drops it unfreed.
    KStringList lList;
    {
        KPropertyInfo lInfo;
        EXPECT_EQ(lInfo.GetEnumList(), nullptr);
        // lList lives on the stack, so the record must not free it, neither when null replaces it
        // nor when the record ends.
        lInfo.SetEnumList(&lList);
        EXPECT_EQ(lInfo.GetEnumList(), &lList);
        lInfo.SetEnumList(nullptr);
        EXPECT_EQ(lInfo.GetEnumList(), nullptr);
        // Set once more so that the record is destroyed while still holding the list, the case the
        // null above would otherwise hide.
        lInfo.SetEnumList(&lList);
    }
    KPropertyInfo lLater;
    // A new record starts without a list, even right after another record ended while holding one.
    EXPECT_EQ(lLater.GetEnumList(), nullptr);
}

TEST(KPropertyInfoTest, NamesAndLabels) {
    KPropertyInfo lInfo;
    lInfo.SetAllocatedName("a\"b\"c");
    EXPECT_STREQ(lInfo.GetName(), "abc");
    // The argument points into the text being replaced, so the new copy must be made before the
    // old text is freed.
    lInfo.SetAllocatedName(lInfo.GetName());  // its own name
    EXPECT_STREQ(lInfo.GetName(), "abc");
    lInfo.SetAllocatedLabel("");
    // An empty label is stored as no label at all, so readers have only null to test for.
    EXPECT_EQ(lInfo.GetLabel(), nullptr);
    lInfo.SetAllocatedLabel("Label");
    EXPECT_STREQ(lInfo.GetLabel(), "Label");
    EXPECT_FALSE(KPropertyInfo::PropertyNameCharIsValid('"'));
    EXPECT_TRUE(KPropertyInfo::PropertyNameCharIsValid('x'));
    lInfo.ModifyFlag(KPropertyInfo::kFlagUser | KPropertyInfo::kFlagTemporary, true);
    lInfo.ModifyFlag(KPropertyInfo::kFlagUser, false);
    // ModifyFlag changes only the bits it is given: clearing the user bit leaves the temporary
    // one. The name-owned bit was set by SetAllocatedName, and the allocated label adds no bit of
    // its own.
    EXPECT_EQ(lInfo.GetFlags(), KPropertyInfo::kFlagNameOwned | KPropertyInfo::kFlagTemporary);
}

}  // namespace

// Setting a label from its own text keeps it (the old text is freed last).
TEST(KPropertyBasics, LabelSetFromItself) {
    KPropertyInfo lInfo;
    lInfo.SetAllocatedLabel("Radius");
    lInfo.SetAllocatedLabel(lInfo.GetLabel());
    ASSERT_NE(lInfo.GetLabel(), nullptr);
    EXPECT_STREQ(lInfo.GetLabel(), "Radius");
    lInfo.SetAllocatedLabel(nullptr);
    EXPECT_EQ(lInfo.GetLabel(), nullptr);
}
