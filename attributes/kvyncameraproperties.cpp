/*
 * Builds a camera's property set: the constructor zeroes the stored values, then adds typed and
 * animated properties to the inherited list in one fixed order. The name table repeats that order,
 * and a sorted index over it turns a name into a list position, so a lookup can go straight to the
 * property and walks the list only when that position does not hold the name. The table, the
 * constructor and the header's macro list therefore have to change together. Typed properties are
 * bound to accessor pairs over the stored values, and enumerations also get functions that turn a
 * value into text.
 */
#include "attributes/kvyncameraproperties.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "attributes/kvyncamera.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"
#include "object/kmemberproperty.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KVynCameraProperties, KVynPropertyHandler, "KVynCameraProperties", -1)

namespace {

// Start value of a typed property: T() value-initializes, giving false, 0, 0.0 or the enumerator
// with value 0, such as eCustomFormat.
template <class T>
struct CameraPropertyZero {
    static T Value() { return T(); }
};
// FrameColor is the one typed property of this type; its fourth component starts at 1, not 0.
template <>
struct CameraPropertyZero<KgeRGBVector> {
    static KgeRGBVector Value() { return KgeRGBVector{0.0, 0.0, 0.0, 1.0}; }
};

// A text table read only inside its bounds.
template <int N>
char const* CameraText(char const* const (&pTexts)[N], int pValue) {
    // N is deduced from the array, so the bound follows the table when texts are added. Negative
    // values are tested too, because pValue is signed.
    return pValue >= 0 && pValue < N ? pTexts[pValue] : nullptr;
}

// Register takes the text function as this type, so the enum macro casts the class's own member
// pointers to it.
typedef KPropertyInfo::AsStringFunction Text;

// The fixed list in creation order.
char const* const kFixedNames[] = {
    "Roll", "FieldOfView", "FieldOfViewX", "FieldOfViewY", "OpticalCenterX", "OpticalCenterY", "BackgroundColor",
    "TurnTable", "DisplayTurnTableIcon", "Motion Blur Intensity", "UseMotionBlur", "UseRealTimeMotionBlur",
    "FocalLength", "ResolutionMode", "ApertureMode", "CameraFormat", "AspectW", "AspectH", "PixelAspectRatio",
    "UseFrameColor", "FrameColor", "ShowName", "ShowGrid", "ShowOpticalCenter", "ShowAzimut", "ShowTimeCode",
    "NearPlane", "FarPlane", "FilmWidth", "FilmHeight", "FilmAspectRatio", "FilmSqueezeRatio", "FilmFormatIndex",
    "ViewFrustum", "ViewFrustumNearFarPlane", "ViewFrustumBackPlaneMode", "BackPlaneDistance",
    "BackPlaneDistanceMode", "ViewCameraToLookAt", "LockMode", "LockInterestNavigation", "FitImage", "Crop",
    "Center", "KeepRatio", "BackgroundMode", "BackgroundAlphaTreshold", "ForegroundTransparent", "DisplaySafeArea",
    "SafeAreaDisplayStyle", "SafeAreaAspectRatio", "Use2DMagnifierZoom", "2D Magnifier Zoom", "2D Magnifier X",
    "2D Magnifier Y", "CameraProjectionType", "UseRealTimeDOFAndAA", "UseDepthOfField", "FocusSource", "FocusAngle",
    "FocusDistance", "UseAntialiasing", "AntialiasingIntensity", "UseAccumulationBuffer", "FrameSamplingCount"};
// Follows the table, which has 65 entries, so valid positions are 0 to 64.
int const kFixedCount = static_cast<int>(sizeof(kFixedNames) / sizeof(kFixedNames[0]));

// Compares the names behind two list positions, because the sort moves positions and leaves the
// name table in list order.
bool NameLess(int pA, int pB) { return std::strcmp(kFixedNames[pA], kFixedNames[pB]) < 0; }

// List positions ordered by name; built once for all sets.
struct FixedNameIndex {
    // Sorted rank to list position. Digits sort before letters, so rank 0 is "2D Magnifier X" and
    // mOrder[0] is 53, its place in the list.
    int mOrder[kFixedCount];
    FixedNameIndex() {
        for (int i = 0; i < kFixedCount; ++i) mOrder[i] = i;
        std::sort(mOrder, mOrder + kFixedCount, NameLess);
    }
    // The list position of a fixed name, or -1.
    int Find(char const* pName) const {
        // Binary search over the half-open range from lLow up to but excluding lHigh. With 65
        // names the first probe is rank 32, and at most 7 comparisons settle any name.
        int lLow = 0, lHigh = kFixedCount;
        while (lLow < lHigh) {
            int const lMiddle = lLow + (lHigh - lLow) / 2;
            int const lCompare = std::strcmp(kFixedNames[mOrder[lMiddle]], pName);
            if (lCompare == 0) return mOrder[lMiddle];
            if (lCompare < 0)
                lLow = lMiddle + 1;
            else
                lHigh = lMiddle;
        }
        return -1;
    }
};

// The index is built on the first call, not at program start, and is only read afterwards. C++
// guarantees that concurrent first calls initialize the local static once.
FixedNameIndex const& NameIndex() {
    static FixedNameIndex const sIndex;
    return sIndex;
}

}  // namespace

KVynCameraProperties::KVynCameraProperties(KVynCamera* pCamera)
    : Roll(nullptr),
      FieldOfView(nullptr),
      FieldOfViewX(nullptr),
      FieldOfViewY(nullptr),
      OpticalCenterX(nullptr),
      OpticalCenterY(nullptr),
      BackgroundColor(nullptr),
      TurnTable(nullptr),
      MotionBlurIntensity(nullptr),
      MagnifierZoom(nullptr),
      MagnifierX(nullptr),
      MagnifierY(nullptr),
      mCamera(pCamera) {
// mValues is a plain struct without initializers, so its numbers and flags would be indeterminate
// without this pass. It runs before any accessor is registered.
#define KVYN_CAMERA_PROPERTY_INIT(Type, Name) mValues.m##Name = CameraPropertyZero<Type>::Value();
    KVYN_CAMERA_PROPERTIES(KVYN_CAMERA_PROPERTY_INIT)
#undef KVYN_CAMERA_PROPERTY_INIT

#define KVYN_REGISTER(Name) \
    Register(Name, #Name, &KVynCameraProperties::Name##Get, &KVynCameraProperties::Name##Set, nullptr)
#define KVYN_REGISTER_ENUM(Name)                                                             \
    Register(Name, #Name, &KVynCameraProperties::Name##Get, &KVynCameraProperties::Name##Set, \
             static_cast<Text>(&KVynCameraProperties::Name##AsString))
    // The list order is the order the file stores.
    Roll = AddAnimatedProperty("Roll", "Roll");
    FieldOfView = AddAnimatedProperty("FieldOfView", "FieldOfView");
    // The second argument names the data type, not the property: both axis angles share the type
    // name "FieldOfView" with the property above.
    FieldOfViewX = AddAnimatedProperty("FieldOfViewX", "FieldOfView");
    FieldOfViewY = AddAnimatedProperty("FieldOfViewY", "FieldOfView");
    OpticalCenterX = AddAnimatedProperty("OpticalCenterX", "Real");
    OpticalCenterY = AddAnimatedProperty("OpticalCenterY", "Real");
    BackgroundColor = AddAnimatedProperty("BackgroundColor", "Color");
    TurnTable = AddAnimatedProperty("TurnTable", "Real");
    // The macro makes the property name from the member's identifier, so renaming the member
    // changes the name used for lookup and must be matched in kFixedNames.
    KVYN_REGISTER(DisplayTurnTableIcon);
    // The name contains spaces and cannot come from an identifier, so it is spelled out here and
    // must equal its kFixedNames entry. The call sits between typed registrations to take position
    // 9.
    MotionBlurIntensity = AddAnimatedProperty("Motion Blur Intensity", "Real");
    KVYN_REGISTER(UseMotionBlur);
    KVYN_REGISTER(UseRealTimeMotionBlur);
    KVYN_REGISTER(FocalLength);
    // The enum form also passes ResolutionModeAsString; the plain form passes null for the text
    // function.
    KVYN_REGISTER_ENUM(ResolutionMode);
    KVYN_REGISTER_ENUM(ApertureMode);
    KVYN_REGISTER_ENUM(CameraFormat);
    KVYN_REGISTER(AspectW);
    KVYN_REGISTER(AspectH);
    KVYN_REGISTER(PixelAspectRatio);
    KVYN_REGISTER(UseFrameColor);
    KVYN_REGISTER(FrameColor);
    KVYN_REGISTER(ShowName);
    KVYN_REGISTER(ShowGrid);
    KVYN_REGISTER(ShowOpticalCenter);
    KVYN_REGISTER(ShowAzimut);
    KVYN_REGISTER(ShowTimeCode);
    KVYN_REGISTER(NearPlane);
    KVYN_REGISTER(FarPlane);
    KVYN_REGISTER(FilmWidth);
    KVYN_REGISTER(FilmHeight);
    KVYN_REGISTER(FilmAspectRatio);
    KVYN_REGISTER(FilmSqueezeRatio);
    KVYN_REGISTER_ENUM(FilmFormatIndex);
    KVYN_REGISTER(ViewFrustum);
    KVYN_REGISTER(ViewFrustumNearFarPlane);
    KVYN_REGISTER_ENUM(ViewFrustumBackPlaneMode);
    KVYN_REGISTER(BackPlaneDistance);
    KVYN_REGISTER_ENUM(BackPlaneDistanceMode);
    KVYN_REGISTER(ViewCameraToLookAt);
    // A bool despite its name, hence registered without a text function.
    KVYN_REGISTER(LockMode);
    KVYN_REGISTER(LockInterestNavigation);
    KVYN_REGISTER(FitImage);
    KVYN_REGISTER(Crop);
    KVYN_REGISTER(Center);
    KVYN_REGISTER(KeepRatio);
    KVYN_REGISTER_ENUM(BackgroundMode);
    KVYN_REGISTER(BackgroundAlphaTreshold);
    KVYN_REGISTER(ForegroundTransparent);
    KVYN_REGISTER(DisplaySafeArea);
    KVYN_REGISTER_ENUM(SafeAreaDisplayStyle);
    KVYN_REGISTER(SafeAreaAspectRatio);
    KVYN_REGISTER(Use2DMagnifierZoom);
    // These three take positions 52 to 54, between Use2DMagnifierZoom and CameraProjectionType.
    MagnifierZoom = AddAnimatedProperty("2D Magnifier Zoom", "Real");
    MagnifierX = AddAnimatedProperty("2D Magnifier X", "Real");
    MagnifierY = AddAnimatedProperty("2D Magnifier Y", "Real");
    KVYN_REGISTER_ENUM(CameraProjectionType);
    KVYN_REGISTER(UseRealTimeDOFAndAA);
    KVYN_REGISTER(UseDepthOfField);
    KVYN_REGISTER_ENUM(FocusSource);
    KVYN_REGISTER(FocusAngle);
    KVYN_REGISTER(FocusDistance);
    KVYN_REGISTER(UseAntialiasing);
    KVYN_REGISTER(AntialiasingIntensity);
    KVYN_REGISTER(UseAccumulationBuffer);
    KVYN_REGISTER(FrameSamplingCount);
#undef KVYN_REGISTER_ENUM
#undef KVYN_REGISTER
}

// The typed properties are members, so they are destroyed after this body and before the base
// classes through which they were listed.
KVynCameraProperties::~KVynCameraProperties() {}

// T is deduced from the property and from both accessors, so a type mismatch among them fails to
// compile. The definition can stay in this source file because the constructor here is what
// instantiates it.
template <class T>
void KVynCameraProperties::Register(KPropertyTemplate<T>& pProperty, char const* pName,
                                    T (KVynCameraProperties::*pGetter)(), void (KVynCameraProperties::*pSetter)(T),
                                    KPropertyInfo::AsStringFunction pText) {
    // The list receives the address of a member of this object, not a heap property, and the order
    // of these calls decides the position.
    PropertyAddToList(&pProperty);
    // The accessors are virtual, so a call through these member pointers reaches an override in a
    // derived class.
    KSetMemberPropertyInfo(this, pProperty, pName, pGetter, pSetter, pText);
}

KProperty* KVynCameraProperties::AddAnimatedProperty(char const* pName, char const* pDataTypeName) {
    return KCreateAnimatedProperty(*this, pName, pDataTypeName);
}

// Tries the fixed position first: "Motion Blur Intensity" gives index 9, and the property there is
// returned if its name matches. A null name gives null, and a name outside the table goes directly
// to the walk.
KProperty* KVynCameraProperties::FindPropertyByName(char const* pName) const {
    if (!pName) return nullptr;
    int const lIndex = NameIndex().Find(pName);
    if (lIndex >= 0) {
        // The list may have changed (a property destroyed): then the walk.
        KProperty* lProperty = GetProperty(lIndex);
        // Confirms the guess. If an earlier property is gone, position 9 holds "UseMotionBlur"
        // instead, the names differ and the walk decides; a null result from GetProperty ends
        // there too.
        if (lProperty && std::strcmp(lProperty->GetPropertyName(), pName) == 0) return lProperty;
    }
    return KObject::FindPropertyByName(pName);
}

int KVynCameraProperties::GetFixedPropertyCount() { return kFixedCount; }

// Reads the static table, so it needs no instance and does not reflect changes to an object's
// list. An index below 0 or above 64 gives null.
char const* KVynCameraProperties::GetFixedPropertyName(int pIndex) {
    return pIndex >= 0 && pIndex < kFixedCount ? kFixedNames[pIndex] : nullptr;
}

void KVynCameraProperties::DefaultValueChanged(KVynUserProperty*) {}

// The node is asked from the camera on each call and not cached, so a later change of node is
// seen.
KVynObject* KVynCameraProperties::GetKVynObject() { return mCamera ? mCamera->GetNode() : nullptr; }

// The table index is the enumeration value, so texts must keep the enumerators' order: 2 gives
// "Fixed Resolution" and 5 gives null. The strings are literals that the caller must not free.
char const* KVynCameraProperties::ResolutionModeAsString(int pValue) {
    static char const* const sTexts[] = {"Window Size", "Fixed Ratio", "Fixed Resolution", "Fixed Width Resolution",
                                         "Fixed Height Resolution"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::ApertureModeAsString(int pValue) {
    static char const* const sTexts[] = {"Horizontal & Vertical", "Horizontal", "Vertical"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::CameraFormatAsString(int pValue) {
    // The null entry holds the place of value 9, which has no enumerator; without it "Full Screen"
    // would move from 10 to 9.
    static char const* const sTexts[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",    "D1 PAL",     "HD",
                                         "640x480", "320x200", "320x240", nullptr, "Full Screen"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::FilmFormatIndexAsString(int pValue) {
    // Twelve texts for values 0 to 11; for example e35mm185Projection is 6 and gives "35mm 1.85
    // Projection".
    static char const* const sTexts[] = {"Custom",
                                         "16mm Theatrical",
                                         "Super 16mm",
                                         "35mm Academy",
                                         "35mm TV Projection",
                                         "35mm Full Aperture",
                                         "35mm 1.85 Projection",
                                         "35mm Anamorphic",
                                         "70mm Projection",
                                         "VistaVision",
                                         "Dynavision",
                                         "Imax"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::ViewFrustumBackPlaneModeAsString(int pValue) {
    // Indexed by ECameraBackgroundDisplayMode, not by the drawing mode that BackgroundModeAsString
    // uses; both run from 0 to 2, so swapping the tables would go unnoticed by the bounds check.
    static char const* const sTexts[] = {"Disabled", "Always", "When Media"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::BackPlaneDistanceModeAsString(int pValue) {
    static char const* const sTexts[] = {"Relative to Interest", "Relative to Camera"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::BackgroundModeAsString(int pValue) {
    static char const* const sTexts[] = {"Background", "Foreground", "Background & Forground"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::SafeAreaDisplayStyleAsString(int pValue) {
    static char const* const sTexts[] = {"Round Safe Area", "Square Safe Area"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::CameraProjectionTypeAsString(int pValue) {
    // eOrthogonal and eOrthographic are both 1, so either one gives "Orthographic".
    static char const* const sTexts[] = {"Perspective", "Orthographic"};
    return CameraText(sTexts, pValue);
}

char const* KVynCameraProperties::FocusSourceAsString(int pValue) {
    // Value 0, the start value set by the constructor, reads "Camera Interest".
    static char const* const sTexts[] = {"Camera Interest", "Specific Distance"};
    return CameraText(sTexts, pValue);
}

}  // namespace vynsdk_400
