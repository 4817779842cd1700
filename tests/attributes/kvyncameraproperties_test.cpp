/*
 * Checks a freshly built camera property set against a hand-written table and a few probes. The
 * table's row order doubles as the expected property index, so the main test walks both side by
 * side and then looks each property up again by name. The remaining tests each build their own
 * set, covering properties created later, the link between accessors and properties, the texts for
 * enumeration values, and class identity. No state is shared between tests apart from the constant
 * table, and each one ends by releasing its set through Destroy.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "attributes/kvyncameraproperties.h"
#include "object/kclassid.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"

using namespace vynsdk_400;

namespace {

// One expected property. The row's position in kCameraList is its index in the set, so rows can't
// be reordered freely. mAnimatedType serves twice: whether it is null gives the expected animation
// flags, and its text gives the expected data type name, which may differ from mName.
// FieldOfViewX, for example, expects the type FieldOfView.
struct NamedProperty {
    char const* mName;
    int mType;                 // kPropertyType code
    char const* mAnimatedType;  // data type of an animated property, else null
};

// The whole list in the order the file stores it.
NamedProperty const kCameraList[] = {
    {"Roll", 4, "Roll"},
    {"FieldOfView", 4, "FieldOfView"},
    {"FieldOfViewX", 4, "FieldOfView"},
    {"FieldOfViewY", 4, "FieldOfView"},
    {"OpticalCenterX", 4, "Real"},
    {"OpticalCenterY", 4, "Real"},
    {"BackgroundColor", 14, "Color"},
    {"TurnTable", 4, "Real"},
    {"DisplayTurnTableIcon", 2, nullptr},
    {"Motion Blur Intensity", 4, "Real"},
    {"UseMotionBlur", 2, nullptr},
    {"UseRealTimeMotionBlur", 2, nullptr},
    {"FocalLength", 4, nullptr},
    {"ResolutionMode", 6, nullptr},
    {"ApertureMode", 6, nullptr},
    {"CameraFormat", 6, nullptr},
    {"AspectW", 4, nullptr},
    {"AspectH", 4, nullptr},
    {"PixelAspectRatio", 4, nullptr},
    {"UseFrameColor", 2, nullptr},
    {"FrameColor", 14, nullptr},
    {"ShowName", 2, nullptr},
    {"ShowGrid", 2, nullptr},
    {"ShowOpticalCenter", 2, nullptr},
    {"ShowAzimut", 2, nullptr},
    {"ShowTimeCode", 2, nullptr},
    {"NearPlane", 4, nullptr},
    {"FarPlane", 4, nullptr},
    {"FilmWidth", 4, nullptr},
    {"FilmHeight", 4, nullptr},
    {"FilmAspectRatio", 4, nullptr},
    {"FilmSqueezeRatio", 4, nullptr},
    {"FilmFormatIndex", 6, nullptr},
    {"ViewFrustum", 2, nullptr},
    {"ViewFrustumNearFarPlane", 2, nullptr},
    {"ViewFrustumBackPlaneMode", 6, nullptr},
    {"BackPlaneDistance", 4, nullptr},
    {"BackPlaneDistanceMode", 6, nullptr},
    {"ViewCameraToLookAt", 2, nullptr},
    {"LockMode", 2, nullptr},
    {"LockInterestNavigation", 2, nullptr},
    {"FitImage", 2, nullptr},
    {"Crop", 2, nullptr},
    {"Center", 2, nullptr},
    {"KeepRatio", 2, nullptr},
    {"BackgroundMode", 6, nullptr},
    {"BackgroundAlphaTreshold", 4, nullptr},
    {"ForegroundTransparent", 2, nullptr},
    {"DisplaySafeArea", 2, nullptr},
    {"SafeAreaDisplayStyle", 6, nullptr},
    {"SafeAreaAspectRatio", 4, nullptr},
    {"Use2DMagnifierZoom", 2, nullptr},
    {"2D Magnifier Zoom", 4, "Real"},
    {"2D Magnifier X", 4, "Real"},
    {"2D Magnifier Y", 4, "Real"},
    {"CameraProjectionType", 6, nullptr},
    {"UseRealTimeDOFAndAA", 2, nullptr},
    {"UseDepthOfField", 2, nullptr},
    {"FocusSource", 6, nullptr},
    {"FocusAngle", 4, nullptr},
    {"FocusDistance", 4, nullptr},
    {"UseAntialiasing", 2, nullptr},
    {"AntialiasingIntensity", 4, nullptr},
    {"UseAccumulationBuffer", 2, nullptr},
    {"FrameSamplingCount", 1, nullptr},
};

}  // namespace

// Walks the table by index and compares name, type code, animation flags and data type, then
// checks that lookup by name returns the very same pointer.
TEST(KVynCameraProperties, ListHoldsTheSixtyFiveNamesInFileOrder) {
    KVynCameraProperties* lSet = new KVynCameraProperties();
    int const lCount = static_cast<int>(sizeof(kCameraList) / sizeof(kCameraList[0]));
    // A row added to or dropped from the table fails here first. The next check ties the set's own
    // count to the same number, so the loop neither runs past the set nor leaves listed properties
    // unvisited.
    ASSERT_EQ(65, lCount);
    ASSERT_EQ(lCount, lSet->GetPropertyCount());
    for (int i = 0; i < lCount; ++i) {
        NamedProperty const& lExpected = kCameraList[i];
        KProperty* lProperty = lSet->GetProperty(i);
        // Fatal, because the lines below dereference the pointer.
        ASSERT_NE(nullptr, lProperty) << i;
        EXPECT_STREQ(lExpected.mName, lProperty->GetPropertyName()) << i;
        // The table holds plain integers, so the enumeration value is converted before comparing.
        EXPECT_EQ(lExpected.mType, static_cast<int>(lProperty->GetPropertyType())) << lExpected.mName;
        bool const lAnimated = lExpected.mAnimatedType != nullptr;
        EXPECT_EQ(lAnimated, lProperty->IsAnimatable()) << lExpected.mName;
        EXPECT_EQ(lAnimated, lProperty->IsAnimated()) << lExpected.mName;
        EXPECT_FALSE(lProperty->IsUserProperty()) << lExpected.mName;
        // Only animated rows name a data type. For the others the table states nothing about it,
        // so nothing is checked.
        if (lAnimated) {
            ASSERT_NE(nullptr, lProperty->GetPropertyDataType()) << lExpected.mName;
            EXPECT_STREQ(lExpected.mAnimatedType, lProperty->GetPropertyDataType()->GetName()) << lExpected.mName;
        }
        // Found again by its exact name, through the set and as an object.
        EXPECT_EQ(lProperty, lSet->FindPropertyByName(lExpected.mName)) << lExpected.mName;
        // The call goes through the base type, so the KObject entry point has to agree with the
        // one called on the set.
        EXPECT_EQ(lProperty, static_cast<KObject*>(lSet)->FindPropertyByName(lExpected.mName)) << lExpected.mName;
        // Called on the class, without an instance: the fixed names must match the order of the
        // properties in a built set.
        EXPECT_STREQ(lExpected.mName, KVynCameraProperties::GetFixedPropertyName(i));
    }
    EXPECT_EQ(lCount, KVynCameraProperties::GetFixedPropertyCount());
    // Valid indexes run from 0 to 64, so 65 is the first one past the end and gives null.
    EXPECT_EQ(nullptr, KVynCameraProperties::GetFixedPropertyName(lCount));
    // The animated members point at the listed properties.
    EXPECT_EQ(lSet->GetProperty(0), lSet->Roll);
    // The literals 6, 9 and 54 are zero-based table rows: BackgroundColor, Motion Blur Intensity
    // and 2D Magnifier Y. Inserting a row above any of them shifts these numbers.
    EXPECT_EQ(lSet->GetProperty(6), lSet->BackgroundColor);
    EXPECT_EQ(lSet->GetProperty(9), lSet->MotionBlurIntensity);
    EXPECT_EQ(lSet->GetProperty(54), lSet->MagnifierY);
    // Near misses of the stored spellings are not there.
    EXPECT_EQ(nullptr, lSet->FindPropertyByName("BackgroundAlphaThreshold"));
    // The stored name has spaces. The form without them is only the spelling of the C++ member.
    EXPECT_EQ(nullptr, lSet->FindPropertyByName("MotionBlurIntensity"));
    // Lookup is case-sensitive.
    EXPECT_EQ(nullptr, lSet->FindPropertyByName("roll"));
    lSet->Destroy(0);
}

// Names outside the fixed list still reach the object's walk.
TEST(KVynCameraProperties, LookUpBeyondTheFixedList) {
    KVynCameraProperties* lSet = new KVynCameraProperties();
    // Created after construction, so it is not among the fixed names and has to be found another
    // way.
    KProperty* lExtra = lSet->CreatePropertyFromType("Extra", kPropertyTypeDouble, nullptr, false, true, nullptr);
    ASSERT_NE(nullptr, lExtra);
    EXPECT_EQ(lExtra, lSet->FindPropertyByName("Extra"));
    // A taken name is made unique, and the original keeps its place.
    KProperty* lSecond = lSet->CreatePropertyFromType("Roll", kPropertyTypeDouble, nullptr, false, true, nullptr);
    ASSERT_NE(nullptr, lSecond);
    EXPECT_EQ(lSet->Roll, lSet->FindPropertyByName("Roll"));
    // The name given to the second property is read back rather than spelled out, so the test does
    // not depend on how names are made unique.
    EXPECT_EQ(lSecond, lSet->FindPropertyByName(lSecond->GetPropertyName()));
    // A null name is a valid argument and finds nothing.
    EXPECT_EQ(nullptr, lSet->FindPropertyByName(nullptr));
    EXPECT_EQ(nullptr, lSet->FindPropertyByName(""));
    lSet->Destroy(0);
}

// Values are compared exactly, which works because 0, 1, -3 and 12.5 all have exact binary forms.
TEST(KVynCameraProperties, MembersStartAtZeroAndAccessorsStoreUnchanged) {
    KVynCameraProperties* lSet = new KVynCameraProperties();
    EXPECT_FALSE(lSet->DisplayTurnTableIconGet());
    EXPECT_EQ(0.0, lSet->FocalLengthGet());
    EXPECT_EQ(0, lSet->FrameSamplingCountGet());
    KgeRGBVector const lFrame = lSet->FrameColorGet();
    EXPECT_EQ(0.0, lFrame.mRed);
    // Alpha is the exception to the zero start: the frame colour begins at 1 there.
    EXPECT_EQ(1.0, lFrame.mAlpha);
    // Stored unchecked, also values no enumeration names.
    lSet->CameraFormatSet(static_cast<KVynCameraTypes::ECameraFormat>(77));
    EXPECT_EQ(77, static_cast<int>(lSet->CameraFormatGet()));
    // A negative distance comes back as given, neither clamped nor rejected.
    lSet->NearPlaneSet(-3.0);
    EXPECT_EQ(-3.0, lSet->NearPlaneGet());
    // The property reads through the accessor.
    EXPECT_EQ(-3.0, lSet->FindPropertyByName("NearPlane")->AsDouble());
    // The opposite direction: a write through the property must show up in the accessor, so both
    // work on one value.
    lSet->FindPropertyByName("FarPlane")->SetDouble(12.5);
    EXPECT_EQ(12.5, lSet->FarPlaneGet());
    lSet->Destroy(0);
}

// Runs ten text functions through one table, mostly pairing a value that has a text with one just
// outside the range.
TEST(KVynCameraProperties, EnumerationTextsStayInsideTheirTables) {
    KVynCameraProperties* lSet = new KVynCameraProperties();
    // All the text functions share this signature, which lets one loop call them through member
    // pointers.
    typedef char const* (KVynCameraProperties::*TextFunction)(int);
    struct TextCase {
        TextFunction mFunction;
        int mValue;
        char const* mText;  // null: no text
    };
    // CameraFormat has a gap inside its range: 8 and 10 have texts while 9 gives null, and 11 is
    // past the end. The last row writes the smallest int as -2147483647 - 1 because 2147483648
    // does not fit an int literal. Texts are compared letter for letter, including the spelling
    // Forground.
    TextCase const lCases[] = {
        {&KVynCameraProperties::ResolutionModeAsString, 0, "Window Size"},
        {&KVynCameraProperties::ResolutionModeAsString, 4, "Fixed Height Resolution"},
        {&KVynCameraProperties::ResolutionModeAsString, 5, nullptr},
        {&KVynCameraProperties::ApertureModeAsString, 0, "Horizontal & Vertical"},
        {&KVynCameraProperties::ApertureModeAsString, 2, "Vertical"},
        {&KVynCameraProperties::ApertureModeAsString, -1, nullptr},
        {&KVynCameraProperties::CameraFormatAsString, 0, "Custom"},
        {&KVynCameraProperties::CameraFormatAsString, 8, "320x240"},
        {&KVynCameraProperties::CameraFormatAsString, 9, nullptr},
        {&KVynCameraProperties::CameraFormatAsString, 10, "Full Screen"},
        {&KVynCameraProperties::CameraFormatAsString, 11, nullptr},
        {&KVynCameraProperties::FilmFormatIndexAsString, 4, "35mm TV Projection"},
        {&KVynCameraProperties::FilmFormatIndexAsString, 11, "Imax"},
        {&KVynCameraProperties::FilmFormatIndexAsString, 12, nullptr},
        {&KVynCameraProperties::ViewFrustumBackPlaneModeAsString, 2, "When Media"},
        {&KVynCameraProperties::ViewFrustumBackPlaneModeAsString, 3, nullptr},
        {&KVynCameraProperties::BackPlaneDistanceModeAsString, 1, "Relative to Camera"},
        {&KVynCameraProperties::BackPlaneDistanceModeAsString, 2, nullptr},
        {&KVynCameraProperties::BackgroundModeAsString, 2, "Background & Forground"},
        {&KVynCameraProperties::BackgroundModeAsString, 1000000, nullptr},
        {&KVynCameraProperties::SafeAreaDisplayStyleAsString, 0, "Round Safe Area"},
        {&KVynCameraProperties::SafeAreaDisplayStyleAsString, 2, nullptr},
        {&KVynCameraProperties::CameraProjectionTypeAsString, 1, "Orthographic"},
        {&KVynCameraProperties::CameraProjectionTypeAsString, 2, nullptr},
        {&KVynCameraProperties::FocusSourceAsString, 1, "Specific Distance"},
        {&KVynCameraProperties::FocusSourceAsString, -2147483647 - 1, nullptr},
    };
    for (TextCase const& lCase : lCases) {
        // The parentheses are needed, since a call binds tighter than the member pointer operator.
        char const* lText = (lSet->*lCase.mFunction)(lCase.mValue);
        if (lCase.mText)
            EXPECT_STREQ(lCase.mText, lText) << lCase.mValue;
        else
            EXPECT_EQ(nullptr, lText) << lCase.mValue;
    }
    lSet->Destroy(0);
}

// The id read from the class and the id read from an instance must agree, and Is must also accept
// the more general KVynPropertyHandler and KObject ids.
TEST(KVynCameraProperties, ClassIsRegisteredUnderItsName) {
    KVynCameraProperties* lSet = new KVynCameraProperties();
    EXPECT_STREQ("KVynCameraProperties", lSet->GetClassIdName());
    // Zero or below would mean the class had received no usable id.
    EXPECT_GT(KVynCameraProperties::ClassId, 0);
    EXPECT_EQ(KVynCameraProperties::ClassId, lSet->GetClassId());
    EXPECT_TRUE(lSet->Is(KVynCameraProperties::ClassId));
    EXPECT_TRUE(lSet->Is(KVynPropertyHandler::ClassId));
    EXPECT_TRUE(lSet->Is(KObject::ClassId));
    EXPECT_EQ(nullptr, lSet->GetKVynObject());  // no camera
    lSet->Destroy(0);
}
