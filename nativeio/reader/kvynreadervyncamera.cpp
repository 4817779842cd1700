// Cameras and lights of a "Model" block. A version-5 block carries every
// setting inline; a version-6 block only the position, orientation and the
// few display fields, the rest arriving with the node's property list.
//
// Whatever the file holds, a value reaches the attribute only when the
// attribute can hold it: an enumeration outside its range, a number that is
// not finite or a field with fewer values than it should have counts as
// absent, so the row's default (or the value as it was) applies.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynlight.h"
#include "attributes/kvyntexture.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"
#include "object/kproperty.h"
#include "object/kpropertytemplate.h"

namespace vynsdk_400 {

namespace {

// The camera's first versions that changed what the block holds.
int const kAspectAsDoublesVersion = 117;
int const kMediaBackgroundVersion = 200;
int const kFocalLengthVersion = 210;
// Lights of this version and later store their animated defaults inline.
int const kLightDefaultsVersion = 202;

// ---- Field values

// A field holding at least pCount values, open for reading; the caller ends
// it with End() when Open() is true.
class KVynValueField {
public:
    KVynValueField(IVynObject& pFile, char const* pName, int pCount)
        : mFile(pFile), mBegun(pFile.FieldReadBegin(pName)), mOpen(mBegun && pFile.FieldReadGetCount() >= pCount) {}
    ~KVynValueField() {
        if (mBegun) mFile.FieldReadEnd();
    }
    bool Open() const { return mOpen; }

private:
    KVynValueField(KVynValueField const&) = delete;
    KVynValueField& operator=(KVynValueField const&) = delete;

    IVynObject& mFile;
    bool mBegun;
    bool mOpen;
};

// pCount finite doubles into pValues; false, pValues untouched, otherwise.
bool ReadDoubles(IVynObject& pFile, char const* pName, double* pValues, int pCount) {
    KVynValueField lField(pFile, pName, pCount);
    if (!lField.Open()) return false;
    double lValues[4];
    for (int i = 0; i < pCount; ++i) {
        lValues[i] = pFile.FieldReadD();
        if (!std::isfinite(lValues[i])) return false;
    }
    for (int i = 0; i < pCount; ++i) pValues[i] = lValues[i];
    return true;
}

double DoubleOr(IVynObject& pFile, char const* pName, double pDefault) {
    double lValue = pDefault;
    return ReadDoubles(pFile, pName, &lValue, 1) ? lValue : pDefault;
}

bool FlagOr(IVynObject& pFile, char const* pName, bool pDefault) {
    return FieldIntOr(pFile, pName, pDefault ? 1 : 0) != 0;
}

// A stored enumeration value: one in [0, pLast], else pDefault.
template <class E>
E EnumOf(int pValue, int pLast, E pDefault) {
    return pValue >= 0 && pValue <= pLast ? static_cast<E>(pValue) : pDefault;
}

template <class E>
E EnumOr(IVynObject& pFile, char const* pName, int pLast, E pDefault) {
    int lValue = 0;
    return ReadFieldInt(pFile, pName, lValue) ? EnumOf(lValue, pLast, pDefault) : pDefault;
}

// A string field's text; false when the field is absent.
bool ReadText(IVynObject& pFile, char const* pName, KString& pText) {
    if (!pFile.FieldReadBegin(pName)) return false;
    pText = pFile.FieldReadC();
    pFile.FieldReadEnd();
    return true;
}

KVynColor ColorOr(IVynObject& pFile, char const* pName, double pRed, double pGreen, double pBlue) {
    double lRGB[3] = {pRed, pGreen, pBlue};
    ReadDoubles(pFile, pName, lRGB, 3);
    return KVynColor(lRGB[0], lRGB[1], lRGB[2], 1.0);
}

// A version-5 model block holds the model's "Version" first and the
// camera's own after it; with a single one, that one counts.
int CameraVersion(IVynObject& pFile, bool pVersion5) {
    if (!pVersion5 || pFile.FieldGetInstanceCount("Version") < 2) return FieldIntOr(pFile, "Version", 0);
    int lVersion = 0;
    if (pFile.FieldReadBegin("Version", 1)) {
        if (FieldValueCount(pFile) > 0) lVersion = pFile.FieldReadI();
        pFile.FieldReadEnd();
    }
    return lVersion;
}

// ---- Word tables, compared exactly

struct WordValue {
    char const* mWord;
    int mValue;
};

WordValue const kFormats[] = {
    {"D1 NTSC", KVynCamera::eD1NTSC}, {"NTSC", KVynCamera::eNTSC},        {"PAL", KVynCamera::ePAL},
    {"D1 PAL", KVynCamera::eD1PAL},   {"HD", KVynCamera::eHD},            {"640x480", KVynCamera::e640x480},
    {"320x200", KVynCamera::e320x200}, {"320x240", KVynCamera::e320x240}, {"128x128", 9},
    {"Full Screen", KVynCamera::eFullScreen},
};

WordValue const kApertures[] = {
    {"16mm Theatrical", KVynCamera::e16mmTheatrical},
    {"Super 16mm", KVynCamera::eSuper16mm},
    {"35mm Academy", KVynCamera::e35mmAcademy},
    {"35mm TV Projection", KVynCamera::e35mmTVProjection},
    {"35mm Full Aperture", KVynCamera::e35mmFullAperture},
    {"35mm 1.85 Projection", KVynCamera::e35mm185Projection},
    {"35mm Anamorphic", KVynCamera::e35mmAnamorphic},
    {"70mm Projection", KVynCamera::e70mmProjection},
    {"VistaVision", KVynCamera::eVistaVision},
    {"Dynavision", KVynCamera::eDynaVision},
    {"Imax", KVynCamera::eIMAX},
};

template <size_t N>
int WordOf(char const* pWord, WordValue const (&pTable)[N], int pOther) {
    for (WordValue const& lEntry : pTable) {
        if (std::strcmp(pWord, lEntry.mWord) == 0) return lEntry.mValue;
    }
    return pOther;
}

// ---- Animated camera values

// The property alone: once the camera is filled, its default take is
// brought to the properties, which keep the file's double.
void StoreDouble(KProperty* pProperty, double pValue) {
    if (pProperty) pProperty->SetDouble(pValue);
}

void StoreColor(KProperty* pProperty, KVynColor const& pColor) {
    KPropertyVector3Buffer lValue = {{pColor.mRed, pColor.mGreen, pColor.mBlue}};
    if (pProperty) pProperty->SetData(&lValue, 0, nullptr, nullptr);
}

// The "CameraAndLens" block's fields, each only when present.
void ReadCameraAndLens(IVynObject& pFile, KVynCamera& pCamera) {
    {
        KVynValueField lField(pFile, "DepthOfField", 4);
        if (lField.Open()) {
            int const lUse = pFile.FieldReadI();
            int const lSource = pFile.FieldReadI();
            double const lAngle = pFile.FieldReadD();
            double const lDistance = pFile.FieldReadD();
            pCamera.SetUseDepthOfField(lUse != 0);
            pCamera.SetFocusDistanceSource(EnumOf(lSource, KVynCamera::eSpecificDistance, pCamera.GetFocusDistanceSource()));
            if (std::isfinite(lAngle)) pCamera.SetFocusAngle(lAngle);
            if (std::isfinite(lDistance)) pCamera.SetSpecificDistance(lDistance);
        }
    }
    {
        KVynValueField lField(pFile, "Antialiasing", 3);
        if (lField.Open()) {
            int const lUse = pFile.FieldReadI();
            int const lMethod = pFile.FieldReadI();
            double const lIntensity = pFile.FieldReadD();
            pCamera.SetUseAntialiasing(lUse != 0);
            pCamera.SetAntialiasingMethod(lMethod);
            if (std::isfinite(lIntensity)) pCamera.SetAntialiasingIntensity(lIntensity);
        }
    }
    {
        KVynValueField lField(pFile, "OverSampling", 3);
        if (lField.Open()) {
            int const lSamples = pFile.FieldReadI();
            int const lType = pFile.FieldReadI();
            int const lAccumulate = pFile.FieldReadI();
            pCamera.SetNumberOfSamples(lSamples);
            pCamera.SetSamplingType(lType);
            pCamera.SetUseAccumulationBuffer(lAccumulate != 0);
        }
    }
    // Values other than real time (0) and not (1) change nothing.
    pCamera.SetRenderOptionsUsageTime(static_cast<KVynCamera::ECameraRenderOptionsUsageTime>(
        FieldIntOr(pFile, "UseOverSamplingTime", KVynCamera::eNotRealTime)));
}

}  // namespace

bool KVynReaderVyn::ReadKVynCamera(KVynCamera& pCamera) {
    if (!mObject) return true;
    IVynObject& lFile = *mObject;
    KVynCameraProperties& lSet = *pCamera.GetProperties();
    bool const lVersion5 = lFile.IsBeforeVersion6();
    int const lVersion = CameraVersion(lFile, lVersion5);

    double lXYZ[3];
    if (ReadDoubles(lFile, "Position", lXYZ, 3)) pCamera.SetPosition(KVynVector4(lXYZ[0], lXYZ[1], lXYZ[2], 1.0));
    if (ReadDoubles(lFile, "Up", lXYZ, 3)) pCamera.SetUpVector(KVynVector4(lXYZ[0], lXYZ[1], lXYZ[2], 1.0));
    if (ReadDoubles(lFile, "LookAt", lXYZ, 3))
        pCamera.SetDefaultCameraInterestPosition(KVynVector4(lXYZ[0], lXYZ[1], lXYZ[2], 1.0));

    if (lVersion5) {
        StoreDouble(lSet.Roll, DoubleOr(lFile, "Roll", 0.0));
        pCamera.SetProjectionType(EnumOr(lFile, "Type", KVynCamera::eOrthogonal, KVynCamera::ePerspective));

        // Resolution before the pixel ratio and the format, which both
        // change what the aspect set.
        double lWidth = 0.0;
        double lHeight = 0.0;
        if (lVersion < kAspectAsDoublesVersion) {
            lWidth = FieldIntOr(lFile, "AspectW", 0);
            lHeight = FieldIntOr(lFile, "AspectH", 0);
        } else {
            lWidth = DoubleOr(lFile, "AspectW", 0.0);
            lHeight = DoubleOr(lFile, "AspectH", 0.0);
        }
        pCamera.SetAspect(EnumOr(lFile, "AspectType", KVynCamera::eFixedHeightResolution, KVynCamera::eWindowSize),
                          lWidth, lHeight);
        pCamera.SetPixelRatio(DoubleOr(lFile, "PixelRatio", 1.0));
        KString lWord;
        ReadText(lFile, "FormatName", lWord);
        pCamera.SetFormat(static_cast<KVynCamera::ECameraFormat>(WordOf(lWord.ToChars(), kFormats, 0)));
        pCamera.SetMouseLock(FlagOr(lFile, "CameraLock", false));

        // The film size before the squeeze and the aperture preset, which
        // overrides both.
        pCamera.SetApertureMode(EnumOr(lFile, "ApertureMode", KVynCamera::eVertical, KVynCamera::eHorizAndVert));
        double lFilm[2];
        if (ReadDoubles(lFile, "CameraAperture", lFilm, 2)) {
            pCamera.SetApertureWidth(lFilm[0]);
            pCamera.SetApertureHeight(lFilm[1]);
        }
        pCamera.SetSqueezeRatio(DoubleOr(lFile, "SqueezeRatio", 0.0));
        lWord = "";
        ReadText(lFile, "ApertureFormat", lWord);
        pCamera.SetApertureFormat(static_cast<KVynCamera::ECameraApertureFormat>(
            lWord.IsEmpty() ? KVynCamera::e35mmTVProjection : WordOf(lWord.ToChars(), kApertures, 0)));

        pCamera.SetNearPlane(DoubleOr(lFile, "NearPlane", 10.0));
        pCamera.SetFarPlane(DoubleOr(lFile, "FarPlane", 4000.0));
        if (lVersion >= kFocalLengthVersion)
            pCamera.SetFocalLength(DoubleOr(lFile, "FocalLength", 35.0));
        else
            pCamera.SetAngleOfView(DoubleOr(lFile, "Aperture", 0.0));

        double lValue = 0.0;
        if (ReadDoubles(lFile, "FieldOfViewXProperty", &lValue, 1)) StoreDouble(lSet.FieldOfViewX, lValue);
        if (ReadDoubles(lFile, "FieldOfViewYProperty", &lValue, 1)) StoreDouble(lSet.FieldOfViewY, lValue);
        if (ReadDoubles(lFile, "OpticalCenterXProperty", &lValue, 1)) StoreDouble(lSet.OpticalCenterX, lValue);
        if (ReadDoubles(lFile, "OpticalCenterYProperty", &lValue, 1)) StoreDouble(lSet.OpticalCenterY, lValue);
        if (ReadDoubles(lFile, "TurnTable", &lValue, 1)) StoreDouble(lSet.TurnTable, lValue);

        if (lVersion < kMediaBackgroundVersion) {
            // The video clip, read last, wins over the still image.
            KString lName;
            if (ReadText(lFile, "BackgroundTexture", lName)) pCamera.SetBackgroundFileName(lName.ToChars());
            if (ReadText(lFile, "VideoClipTexture", lName)) pCamera.SetBackgroundFileName(lName.ToChars());
            if (pCamera.GetBackgroundFileName())
                pCamera.SetBackgroundAdmittedTree(KVynAdmittedTreeOf(lFile.GetFullPathName()));
            // Resolved to the texture of that name once every object is read.
            if (char const* lBackground = pCamera.GetBackgroundFileName())
                mCameraBackgroundArray.Add(lBackground, reinterpret_cast<uintptr_t>(&pCamera));
        } else {
            pCamera.SetBackgroundMediaName(lFile.FieldReadC("Media", ""));
        }

        pCamera.SetBackgroundDisplayMode(
            EnumOr(lFile, "ViewFrustumPlane", KVynCamera::eWhenMedia, KVynCamera::eWhenMedia));
        pCamera.SetBackgroundDrawingMode(
            EnumOr(lFile, "BackgroundMode", KVynCamera::eBackgroundAndForeground, KVynCamera::eBackground));
        pCamera.SetForegroundMatteThresholdEnable(FlagOr(lFile, "ForegroundTransparent", true));
        pCamera.SetForegroundMatteThreshold(DoubleOr(lFile, "BackgroundTreshold", 0.5));
        pCamera.SetBackgroundPlacementOptions(static_cast<uint32_t>(FieldIntOr(lFile, "DisplayMode", 6)));
        pCamera.SetBackgroundDistance(DoubleOr(lFile, "ViewFrustumPlaneDistance", 100.0));
        pCamera.SetBackgroundDistanceMode(EnumOr(lFile, "ViewFrustumPlaneDistanceMode",
                                                 KVynCamera::eRelativeToCamera, KVynCamera::eRelativeToInterest));
        pCamera.SetViewCameraInterest(FlagOr(lFile, "ViewLookAt", true));
        pCamera.SetViewNearFarPlanes(FlagOr(lFile, "ViewFrustum", false));
        pCamera.SetShowGrid(FlagOr(lFile, "ShowGrid", true));
        pCamera.SetShowAxis(FlagOr(lFile, "ShowAzimut", true));
        pCamera.SetShowName(FlagOr(lFile, "ShowName", true));
        pCamera.SetShowTimeCode(FlagOr(lFile, "ShowTimeCode", false));
        pCamera.SetDisplaySafeArea(FlagOr(lFile, "DisplaySafeArea", false));
        pCamera.SetSafeAreaStyle(EnumOr(lFile, "SafeAreaStyle", KVynCamera::eSquare, KVynCamera::eSquare));
        pCamera.SetDisplaySafeAreaOnRender(FlagOr(lFile, "DisplaySafeAreaOnRender", false));
    }

    pCamera.SetShowInfoOnMoving(FlagOr(lFile, "ShowInfoOnMoving", true));
    pCamera.SetShowAudio(FlagOr(lFile, "ShowAudio", false));

    if (lVersion5) StoreColor(lSet.BackgroundColor, ColorOr(lFile, "BackGroundColor", 0.0, 0.0, 0.0));
    pCamera.SetAudioColor(ColorOr(lFile, "AudioColor", 0.0, 1.0, 0.0));

    if (lVersion5) {
        pCamera.SetUseFrameColor(FlagOr(lFile, "UseFrameColor", false));
        pCamera.SetFrameColor(ColorOr(lFile, "FrameColor", 0.3, 0.3, 0.3));
        if (lFile.FieldReadBegin("CameraAndLens")) {
            {
                KVynReadBlock lBlock(lFile);
                if (lBlock.IsOpen()) ReadCameraAndLens(lFile, pCamera);
            }
            lFile.FieldReadEnd();
        }
    }

    // Attaching started the default take from fixed values; it now follows
    // what the file stored.
    pCamera.UpdateDefaultTakeFromProperties();
    return true;
}

bool KVynReaderVyn::ReadKVynLight(KVynLight& pLight) {
    if (!mObject) return true;
    IVynObject& lFile = *mObject;
    if (FieldIntOr(lFile, "LightTypeVersion", 0) >= kLightDefaultsVersion) {
        double lRGB[3];
        if (ReadDoubles(lFile, "Color", lRGB, 3)) {
            // The file's components as they are; alpha stays opaque.
            KVynColor lColor;
            lColor.mRed = lRGB[0];
            lColor.mGreen = lRGB[1];
            lColor.mBlue = lRGB[2];
            pLight.SetDefaultColor(lColor);
        }
        pLight.SetDefaultIntensity(DoubleOr(lFile, "Intensity", 0.0));
        pLight.SetDefaultConeAngle(DoubleOr(lFile, "ConeAngle", 0.0));
        pLight.SetDefaultFog(DoubleOr(lFile, "Fog", 0.0));
    }
    pLight.SetLightType(EnumOr(lFile, "LightType", KVynLight::eSpot, KVynLight::ePoint));
    pLight.SetCastLight(FlagOr(lFile, "CastLight", true));
    return true;
}

}  // namespace vynsdk_400
