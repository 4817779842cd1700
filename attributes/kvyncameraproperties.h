// KVynCameraProperties: every named setting of a camera as a kernel
// property, under the names the native file stores and in the order in
// which they are listed and written. The animated settings are dynamic
// properties that also live as curves in the takes of the camera's node;
// the others are typed members with an accessor pair each.
#pragma once

#include <cstdint>

#include "object/kgecolor.h"
#include "object/kpropertytemplate.h"
#include "scene/kvynpropertyhandler.h"

namespace vynsdk_400 {

class KVynCamera;

// The camera's enumerations, shared by the camera and its property set.
struct KVynCameraTypes {
    enum ECameraProjectionType : int32_t { ePerspective = 0, eOrthogonal = 1, eOrthographic = 1 };
    enum ECameraAspectRatioMode : int32_t {
        eWindowSize = 0,
        eFixedRatio = 1,
        eFixedResolution = 2,
        eFixedWidthResolution = 3,
        eFixedHeightResolution = 4
    };
    // 9 has neither preset nor text.
    enum ECameraFormat : int32_t {
        eCustomFormat = 0,
        eD1NTSC = 1,
        eNTSC = 2,
        ePAL = 3,
        eD1PAL = 4,
        eHD = 5,
        e640x480 = 6,
        e320x200 = 7,
        e320x240 = 8,
        eFullScreen = 10
    };
    enum ECameraApertureMode : int32_t { eHorizAndVert = 0, eHorizontal = 1, eVertical = 2 };
    enum ECameraApertureFormat : int32_t {
        eCustomAperture = 0,
        e16mmTheatrical = 1,
        eSuper16mm = 2,
        e35mmAcademy = 3,
        e35mmTVProjection = 4,
        e35mmFullAperture = 5,
        e35mm185Projection = 6,
        e35mmAnamorphic = 7,
        e70mmProjection = 8,
        eVistaVision = 9,
        eDynaVision = 10,
        eIMAX = 11
    };
    enum ECameraBackgroundDisplayMode : int32_t { eDisabled = 0, eAlways = 1, eWhenMedia = 2 };
    enum ECameraBackgroundDrawingMode : int32_t { eBackground = 0, eForeground = 1, eBackgroundAndForeground = 2 };
    enum ECameraBackgroundDistanceMode : int32_t { eRelativeToInterest = 0, eRelativeToCamera = 1 };
    enum ECameraSafeAreaStyle : int32_t { eRound = 0, eSquare = 1 };
    enum ECameraFocusDistanceSource : int32_t { eCameraInterest = 0, eSpecificDistance = 1 };
    enum ECameraRenderOptionsUsageTime : int32_t { eRealTime = 0, eNotRealTime = 1 };
};

// The member properties in list order (type, name); the animated ones sit
// between them, see the constructor.
#define KVYN_CAMERA_PROPERTIES(X)                                              \
    X(bool, DisplayTurnTableIcon)                                              \
    X(bool, UseMotionBlur)                                                     \
    X(bool, UseRealTimeMotionBlur)                                             \
    X(double, FocalLength)                                                     \
    X(KVynCameraTypes::ECameraAspectRatioMode, ResolutionMode)                 \
    X(KVynCameraTypes::ECameraApertureMode, ApertureMode)                      \
    X(KVynCameraTypes::ECameraFormat, CameraFormat)                            \
    X(double, AspectW)                                                         \
    X(double, AspectH)                                                         \
    X(double, PixelAspectRatio)                                                \
    X(bool, UseFrameColor)                                                     \
    X(KgeRGBVector, FrameColor)                                                \
    X(bool, ShowName)                                                          \
    X(bool, ShowGrid)                                                          \
    X(bool, ShowOpticalCenter)                                                 \
    X(bool, ShowAzimut)                                                        \
    X(bool, ShowTimeCode)                                                      \
    X(double, NearPlane)                                                       \
    X(double, FarPlane)                                                        \
    X(double, FilmWidth)                                                       \
    X(double, FilmHeight)                                                      \
    X(double, FilmAspectRatio)                                                 \
    X(double, FilmSqueezeRatio)                                                \
    X(KVynCameraTypes::ECameraApertureFormat, FilmFormatIndex)                 \
    X(bool, ViewFrustum)                                                       \
    X(bool, ViewFrustumNearFarPlane)                                           \
    X(KVynCameraTypes::ECameraBackgroundDisplayMode, ViewFrustumBackPlaneMode) \
    X(double, BackPlaneDistance)                                               \
    X(KVynCameraTypes::ECameraBackgroundDistanceMode, BackPlaneDistanceMode)   \
    X(bool, ViewCameraToLookAt)                                                \
    X(bool, LockMode)                                                          \
    X(bool, LockInterestNavigation)                                            \
    X(bool, FitImage)                                                          \
    X(bool, Crop)                                                              \
    X(bool, Center)                                                            \
    X(bool, KeepRatio)                                                         \
    X(KVynCameraTypes::ECameraBackgroundDrawingMode, BackgroundMode)           \
    X(double, BackgroundAlphaTreshold)                                         \
    X(bool, ForegroundTransparent)                                             \
    X(bool, DisplaySafeArea)                                                   \
    X(KVynCameraTypes::ECameraSafeAreaStyle, SafeAreaDisplayStyle)             \
    X(double, SafeAreaAspectRatio)                                             \
    X(bool, Use2DMagnifierZoom)                                                \
    X(KVynCameraTypes::ECameraProjectionType, CameraProjectionType)            \
    X(bool, UseRealTimeDOFAndAA)                                               \
    X(bool, UseDepthOfField)                                                   \
    X(KVynCameraTypes::ECameraFocusDistanceSource, FocusSource)                \
    X(double, FocusAngle)                                                      \
    X(double, FocusDistance)                                                   \
    X(bool, UseAntialiasing)                                                   \
    X(double, AntialiasingIntensity)                                           \
    X(bool, UseAccumulationBuffer)                                             \
    X(int32_t, FrameSamplingCount)

class KVynCameraProperties : public KVynPropertyHandler {
    KCLASSID_DECLARE(KVynCameraProperties)

public:
    // pCamera is kept, not owned; it may be null.
    explicit KVynCameraProperties(KVynCamera* pCamera = nullptr);
    ~KVynCameraProperties() override;

    using KObject::Is;

    // A camera carries no user properties of its own.
    void DefaultValueChanged(KVynUserProperty* pProperty) override;
    // The node the camera is attached to, or null.
    KVynObject* GetKVynObject() override;
    KVynCamera* GetKVynCamera() const { return mCamera; }

    // The object's first property of exactly that name, as KObject's; the
    // set's own names are found through a sorted table of the fixed list
    // instead of a walk over every property.
    KProperty* FindPropertyByName(char const* pName) const;
    // The names of the fixed list, in list order.
    static int GetFixedPropertyCount();
    static char const* GetFixedPropertyName(int pIndex);

    // Silent accessors of the member properties: they store and return the
    // value unchanged.
#define KVYN_CAMERA_PROPERTY_ACCESSORS(Type, Name)           \
    virtual void Name##Set(Type pValue) { mValues.m##Name = pValue; } \
    virtual Type Name##Get() { return mValues.m##Name; }
    KVYN_CAMERA_PROPERTIES(KVYN_CAMERA_PROPERTY_ACCESSORS)
#undef KVYN_CAMERA_PROPERTY_ACCESSORS

    // Texts of the enumeration values; null for a value without a text.
    char const* ResolutionModeAsString(int pValue);
    char const* ApertureModeAsString(int pValue);
    char const* CameraFormatAsString(int pValue);
    char const* FilmFormatIndexAsString(int pValue);
    char const* ViewFrustumBackPlaneModeAsString(int pValue);
    char const* BackPlaneDistanceModeAsString(int pValue);
    char const* BackgroundModeAsString(int pValue);
    char const* SafeAreaDisplayStyleAsString(int pValue);
    char const* CameraProjectionTypeAsString(int pValue);
    char const* FocusSourceAsString(int pValue);

    // ---- The member properties
#define KVYN_CAMERA_PROPERTY_MEMBER(Type, Name) KPropertyTemplate<Type> Name;
    KVYN_CAMERA_PROPERTIES(KVYN_CAMERA_PROPERTY_MEMBER)
#undef KVYN_CAMERA_PROPERTY_MEMBER

    // ---- The animated properties, owned by the property list; null only
    // when the catalogue lacks the data type.
    KProperty* Roll;
    KProperty* FieldOfView;
    KProperty* FieldOfViewX;
    KProperty* FieldOfViewY;
    KProperty* OpticalCenterX;
    KProperty* OpticalCenterY;
    KProperty* BackgroundColor;
    KProperty* TurnTable;
    KProperty* MotionBlurIntensity;  // "Motion Blur Intensity"
    KProperty* MagnifierZoom;        // "2D Magnifier Zoom"
    KProperty* MagnifierX;           // "2D Magnifier X"
    KProperty* MagnifierY;           // "2D Magnifier Y"

protected:
    // A dynamic property of the catalogue's data type, flagged animatable
    // and animated; null when the data type is unknown.
    KProperty* AddAnimatedProperty(char const* pName, char const* pDataTypeName);

private:
    KVynCameraProperties(KVynCameraProperties const&) = delete;
    KVynCameraProperties& operator=(KVynCameraProperties const&) = delete;

    template <class T>
    void Register(KPropertyTemplate<T>& pProperty, char const* pName, T (KVynCameraProperties::*pGetter)(),
                  void (KVynCameraProperties::*pSetter)(T), KPropertyInfo::AsStringFunction pText);

    struct Values {
#define KVYN_CAMERA_PROPERTY_VALUE(Type, Name) Type m##Name;
        KVYN_CAMERA_PROPERTIES(KVYN_CAMERA_PROPERTY_VALUE)
#undef KVYN_CAMERA_PROPERTY_VALUE
    };
    Values mValues;
    KVynCamera* mCamera;
};

}  // namespace vynsdk_400
