// The attribute fields of a "Model" block: what the node is ("Type",
// "TypeFlags") and, in the version-5 layout, the attribute's settings. In
// the version-6 layout the settings travel in the node's property list.
//
// Whatever the layout cannot express is written as a null, so the reader
// never takes a block without a type for a mesh.
#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstringlist.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {

const int kGeometryVersion6 = 124;
const int kLightGeometryVersion5 = 123;
const int kLightTypeVersion = 202;
const int kCameraVersion5 = 220;
const int kPropertiesVersion = 100;
const int kCameraSwitcherVersion = 100;

void WriteInt(IVynObject& pFile, char const* pName, int pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteI(pValue);
    pFile.FieldWriteEnd();
}

void WriteDouble(IVynObject& pFile, char const* pName, double pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteD(pValue);
    pFile.FieldWriteEnd();
}

void WriteText(IVynObject& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue ? pValue : "");
    pFile.FieldWriteEnd();
}

void WriteXYZ(IVynObject& pFile, char const* pName, KVynVector4 const& pVector) {
    double const lXYZ[3] = {pVector[0], pVector[1], pVector[2]};
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteDn(lXYZ, 3);
    pFile.FieldWriteEnd();
}

void WriteRGB(IVynObject& pFile, char const* pName, KVynColor const& pColor) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteD(pColor.mRed);
    pFile.FieldWriteD(pColor.mGreen);
    pFile.FieldWriteD(pColor.mBlue);
    pFile.FieldWriteEnd();
}

// "Type" and "TypeFlags" of a null: what the reader takes back as one.
void WriteNullType(IVynObject& pFile) {
    WriteText(pFile, "Type", "Null");
    WriteText(pFile, "TypeFlags", "Null");
}

void WriteTypeFlags(IVynObject& pFile, KStringList const& pFlags) {
    pFile.FieldWriteBegin("TypeFlags");
    for (int i = 0; i < pFlags.GetCount(); ++i) pFile.FieldWriteC(pFlags.GetStringAt(i));
    pFile.FieldWriteEnd();
}

char const* CameraFormatName(int pFormat) {
    static char const* const kNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                         "640x480", "320x200", "320x240", "128x128", "Full Screen"};
    return pFormat >= 0 && pFormat < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[pFormat]
                                                                                           : "Custom";
}

char const* ApertureFormatName(int pFormat) {
    static char const* const kNames[] = {"Custom",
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
    return pFormat >= 0 && pFormat < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[pFormat]
                                                                                           : "Custom";
}

char const* MarkerTypeName(int pType) {
    static char const* const kNames[] = {"Marker", "OpticalMarker", "IKEffector", "FKEffector"};
    return pType >= 0 && pType < 4 ? kNames[pType] : nullptr;
}

// The version-5 "Properties" block of nulls and skeletons.
void WriteSizeProperties(IVynObject& pFile, double pSize, KVynColor const* pColor) {
    pFile.FieldWriteBegin("Properties");
    pFile.FieldWriteBlockBegin();
    WriteInt(pFile, "Version", kPropertiesVersion);
    WriteDouble(pFile, "Size", pSize);
    if (pColor) WriteRGB(pFile, "Color", *pColor);
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

}  // namespace

// ---------------------------------------------------------------------------
// Type fields, nulls, markers, optical references

bool KVynWriterVynCommon::WriteNodeType(KVynNode& pNode) {
    if (!mObject) return false;
    KString lType = pNode.GetTypeName();
    KStringList lFlags = pNode.GetTypeFlags();
    KVynSkeleton* lSkeleton = pNode.GetSkeleton();
    if (lSkeleton && lSkeleton->GetSkeletonType() == KVynSkeleton::eEffector) {
        // The effector keeps the root's flags under its own word.
        lType = "Effector";
    }
    if (lType.IsEmpty()) {
        WriteNullType(*mObject);
        return true;
    }
    WriteText(*mObject, "Type", lType.ToChars());
    WriteTypeFlags(*mObject, lFlags);
    return true;
}

bool KVynWriterVynCommon::WriteKVynNull(KVynNull* pNull) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    if (Is6()) {
        if (!pNull) {
            WriteNullType(lFile);
            return true;
        }
        WriteText(lFile, "Type", pNull->GetTypeName().ToChars());
        WriteTypeFlags(lFile, pNull->GetTypeFlags());
        return true;
    }
    WriteNullType(lFile);
    WriteSizeProperties(lFile, pNull ? pNull->GetSize() : 100.0, nullptr);
    return true;
}

bool KVynWriterVynCommon::WriteKVynMarker(KVynNode& pNode) {
    if (!mObject) return false;
    if (Is6()) return WriteNodeType(pNode);
    IVynObject& lFile = *mObject;
    KVynMarker* lMarker = pNode.GetMarker();
    char const* lType = lMarker ? MarkerTypeName(lMarker->GetType()) : nullptr;
    // A kind the reader has no word for is written as a null.
    if (!lType) return WriteKVynNull(nullptr);
    WriteText(lFile, "Type", lType);
    WriteText(lFile, "TypeFlags", "Marker");
    KVynColor const lColor = lMarker->GetColor();
    lFile.FieldWriteBegin("Properties");
    lFile.FieldWriteBlockBegin();
    WriteInt(lFile, "Version", kPropertiesVersion);
    WriteInt(lFile, "Look", lMarker->GetLook());
    WriteDouble(lFile, "Size", lMarker->GetSize());
    WriteRGB(lFile, "Color", lColor);
    WriteInt(lFile, "ShowLabel", lMarker->GetShowLabel() ? 1 : 0);
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    if (lMarker->GetType() == KVynMarker::eIK_Effector) {
        // An animated reach travels with the take instead.
        if (!pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeIKReachTranslation))
            WriteDouble(lFile, "IKReachTranslation", lMarker->GetDefaultIKReachTranslation());
        if (!pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeIKReachRotation))
            WriteDouble(lFile, "IKReachRotation", lMarker->GetDefaultIKReachRotation());
    }
    lFile.FieldWriteBegin("Channel");
    lFile.FieldWriteC("Color");
    lFile.FieldWriteBlockBegin();
    double const lComponents[3] = {lColor.mRed, lColor.mGreen, lColor.mBlue};
    static char const* const kAxes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        lFile.FieldWriteBegin("Channel");
        lFile.FieldWriteC(kAxes[i]);
        lFile.FieldWriteBlockBegin();
        WriteDouble(lFile, "Default", lComponents[i]);
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynOpticalReference(KVynOpticalReference&) {
    if (!mObject) return false;
    WriteText(*mObject, "Type", "Optical");
    WriteText(*mObject, "TypeFlags", "Marker");
    return true;
}

// ---------------------------------------------------------------------------
// Cameras, camera switchers, lights

bool KVynWriterVynCommon::WriteKVynCamera(KVynCamera& pCamera, bool pOmitType) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    KVynNode* lNode = pCamera.GetNode();
    if (!lNode) {
        // A camera of no node cannot be written as one.
        if (!pOmitType) WriteNullType(lFile);
        return false;
    }
    if (Is6()) {
        WriteNodeType(*lNode);
        WriteInt(lFile, "GeometryVersion", kGeometryVersion6);
        WriteXYZ(lFile, "Position", pCamera.GetPosition());
        WriteXYZ(lFile, "Up", pCamera.GetUpVector());
        WriteXYZ(lFile, "LookAt", pCamera.GetDefaultCameraInterestPosition());
        WriteInt(lFile, "ShowInfoOnMoving", pCamera.GetShowInfoOnMoving() ? 1 : 0);
        WriteInt(lFile, "ShowAudio", pCamera.GetShowAudio() ? 1 : 0);
        WriteRGB(lFile, "AudioColor", pCamera.GetAudioColor());
        return true;
    }

    if (!pOmitType) WriteText(lFile, "Type", "Camera");
    WriteText(lFile, "TypeFlags", "Camera");
    WriteInt(lFile, "Version", kCameraVersion5);
    WriteText(lFile, "Name", lNode->GetName());
    WriteXYZ(lFile, "Position", pCamera.GetPosition());
    WriteXYZ(lFile, "Up", pCamera.GetUpVector());
    WriteXYZ(lFile, "LookAt", pCamera.GetDefaultCameraInterestPosition());
    WriteDouble(lFile, "Roll", pCamera.GetRoll());
    WriteDouble(lFile, "TurnTable", pCamera.GetTurnTable());
    WriteInt(lFile, "Type", pCamera.GetProjectionType());
    WriteText(lFile, "FormatName", CameraFormatName(pCamera.GetFormat()));
    WriteInt(lFile, "AspectType", pCamera.GetAspectRatioMode());
    WriteDouble(lFile, "AspectW", pCamera.GetAspectWidth());
    WriteDouble(lFile, "AspectH", pCamera.GetAspectHeight());
    WriteDouble(lFile, "PixelRatio", pCamera.GetPixelRatio());
    WriteDouble(lFile, "NearPlane", pCamera.GetNearPlane());
    WriteDouble(lFile, "FarPlane", pCamera.GetFarPlane());
    WriteInt(lFile, "CameraLock", pCamera.GetMouseLock() ? 1 : 0);
    WriteText(lFile, "ApertureFormat", ApertureFormatName(pCamera.GetApertureFormat()));
    WriteInt(lFile, "ApertureMode", pCamera.GetApertureMode());
    lFile.FieldWriteBegin("CameraAperture");
    lFile.FieldWriteD(pCamera.GetApertureWidth());
    lFile.FieldWriteD(pCamera.GetApertureHeight());
    lFile.FieldWriteEnd();
    WriteDouble(lFile, "SqueezeRatio", pCamera.GetSqueezeRatio());
    WriteDouble(lFile, "FocalLength", pCamera.GetFocalLength());
    WriteDouble(lFile, "Aperture", pCamera.GetAngleOfView());
    WriteDouble(lFile, "FieldOfViewXProperty", pCamera.GetDefaultFieldOfViewX());
    WriteDouble(lFile, "FieldOfViewYProperty", pCamera.GetDefaultFieldOfViewY());
    WriteDouble(lFile, "OpticalCenterXProperty", pCamera.GetDefaultOpticalCenterX());
    WriteDouble(lFile, "OpticalCenterYProperty", pCamera.GetDefaultOpticalCenterY());
    if (char const* lMedia = pCamera.GetBackgroundMediaName()) WriteText(lFile, "Media", lMedia);
    WriteInt(lFile, "ViewFrustumPlane", pCamera.GetBackgroundDisplayMode());
    WriteInt(lFile, "BackgroundMode", pCamera.GetBackgroundDrawingMode());
    WriteInt(lFile, "ForegroundTransparent", pCamera.GetForegroundMatteThresholdEnable() ? 1 : 0);
    WriteDouble(lFile, "BackgroundTreshold", pCamera.GetForegroundMatteThreshold());
    WriteInt(lFile, "DisplayMode", static_cast<int>(pCamera.GetBackgroundPlacementOptions()));
    WriteDouble(lFile, "ViewFrustumPlaneDistance", pCamera.GetBackgroundDistance());
    WriteInt(lFile, "ViewFrustumPlaneDistanceMode", pCamera.GetBackgroundDistanceMode());
    WriteInt(lFile, "ViewLookAt", pCamera.GetViewCameraInterest() ? 1 : 0);
    WriteInt(lFile, "ViewFrustum", pCamera.GetViewNearFarPlanes() ? 1 : 0);
    WriteInt(lFile, "ShowGrid", pCamera.GetShowGrid() ? 1 : 0);
    WriteInt(lFile, "ShowAzimut", pCamera.GetShowAxis() ? 1 : 0);
    WriteInt(lFile, "ShowName", pCamera.GetShowName() ? 1 : 0);
    WriteInt(lFile, "ShowInfoOnMoving", pCamera.GetShowInfoOnMoving() ? 1 : 0);
    WriteInt(lFile, "ShowTimeCode", pCamera.GetShowTimeCode() ? 1 : 0);
    WriteInt(lFile, "DisplaySafeArea", pCamera.GetDisplaySafeArea() ? 1 : 0);
    WriteInt(lFile, "SafeAreaStyle", pCamera.GetSafeAreaStyle());
    WriteInt(lFile, "DisplaySafeAreaOnRender", pCamera.GetDisplaySafeAreaOnRender() ? 1 : 0);
    WriteInt(lFile, "ShowAudio", pCamera.GetShowAudio() ? 1 : 0);
    WriteRGB(lFile, "BackGroundColor", pCamera.GetBackgroundColor());
    WriteRGB(lFile, "AudioColor", pCamera.GetAudioColor());
    WriteInt(lFile, "UseFrameColor", pCamera.GetUseFrameColor() ? 1 : 0);
    WriteRGB(lFile, "FrameColor", pCamera.GetFrameColor());

    lFile.FieldWriteBegin("CameraAndLens");
    lFile.FieldWriteBlockBegin();
    lFile.FieldWriteBegin("DepthOfField");
    lFile.FieldWriteI(pCamera.GetUseDepthOfField() ? 1 : 0);
    lFile.FieldWriteI(pCamera.GetFocusDistanceSource());
    lFile.FieldWriteD(pCamera.GetFocusAngle());
    lFile.FieldWriteD(pCamera.GetSpecificDistance());
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("Antialiasing");
    lFile.FieldWriteI(pCamera.GetUseAntialiasing() ? 1 : 0);
    lFile.FieldWriteI(pCamera.GetAntialiasingMethod());
    lFile.FieldWriteD(pCamera.GetAntialiasingIntensity());
    lFile.FieldWriteEnd();
    lFile.FieldWriteBegin("OverSampling");
    lFile.FieldWriteI(pCamera.GetNumberOfSamples());
    lFile.FieldWriteI(pCamera.GetSamplingType());
    lFile.FieldWriteI(pCamera.GetUseAccumulationBuffer() ? 1 : 0);
    lFile.FieldWriteEnd();
    WriteInt(lFile, "UseOverSamplingTime", pCamera.GetRenderOptionsUsageTime());
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    return true;
}

bool KVynWriterVynCommon::WriteKVynCameraSwitcher(KVynCameraSwitcher& pSwitcher) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    WriteText(lFile, "AnimationMode", "Global");
    WriteInt(lFile, "Version", kCameraSwitcherVersion);
    WriteText(lFile, "Name", "Camera Switcher");
    WriteInt(lFile, "CameraId", pSwitcher.GetDefaultCameraIndex());
    // The field has always carried this number, not a name.
    WriteInt(lFile, "CameraName", 100);
    return true;
}

bool KVynWriterVynCommon::WriteKVynLight(KVynLight& pLight) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    WriteText(lFile, "Type", "Light");
    WriteText(lFile, "TypeFlags", "Light");
    if (Is6()) {
        WriteInt(lFile, "GeometryVersion", kGeometryVersion6);
        return true;
    }
    WriteInt(lFile, "GeometryVersion", kLightGeometryVersion5);
    WriteInt(lFile, "LightTypeVersion", kLightTypeVersion);
    WriteInt(lFile, "LightType", pLight.GetLightType());
    WriteInt(lFile, "CastLight", pLight.GetCastLight() ? 1 : 0);
    KVynColor lColor;
    WriteRGB(lFile, "Color", pLight.GetDefaultColor(lColor));
    WriteDouble(lFile, "Intensity", pLight.GetDefaultIntensity());
    WriteDouble(lFile, "ConeAngle", pLight.GetDefaultConeAngle());
    WriteDouble(lFile, "Fog", pLight.GetDefaultFog());
    return true;
}

// ---------------------------------------------------------------------------
// Skeletons

bool KVynWriterVynCommon::WriteKVynSkeleton(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    switch (pSkeleton.GetSkeletonType()) {
        case KVynSkeleton::eRoot: return WriteKVynSkeletonRoot(pSkeleton);
        case KVynSkeleton::eLimb: return WriteKVynSkeletonLimb(pSkeleton);
        case KVynSkeleton::eLimbNode: return WriteKVynSkeletonLimbNode(pSkeleton);
        case KVynSkeleton::eEffector: return WriteKVynSkeletonEffector(pSkeleton);
        default:
            // No kind to write: a null, so the reader makes no mesh of it.
            WriteNullType(*mObject);
            return Is6();
    }
}

bool KVynWriterVynCommon::WriteKVynSkeletonRoot(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    if (Is6()) {
        if (!pSkeleton.GetNode()) {
            WriteNullType(*mObject);
            return false;
        }
        return WriteNodeType(*pSkeleton.GetNode());
    }
    IVynObject& lFile = *mObject;
    bool const lEffector = pSkeleton.GetSkeletonType() == KVynSkeleton::eEffector;
    WriteText(lFile, "Type", lEffector ? "Effector" : "Root");
    lFile.FieldWriteBegin("TypeFlags");
    lFile.FieldWriteC("Null");
    lFile.FieldWriteC("Skeleton");
    lFile.FieldWriteC("Root");
    lFile.FieldWriteEnd();
    WriteSizeProperties(lFile, pSkeleton.GetLimbNodeSize(), nullptr);
    return true;
}

bool KVynWriterVynCommon::WriteKVynSkeletonLimb(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    if (Is6()) {
        if (!pSkeleton.GetNode()) {
            WriteNullType(*mObject);
            return false;
        }
        return WriteNodeType(*pSkeleton.GetNode());
    }
    IVynObject& lFile = *mObject;
    WriteText(lFile, "Type", "Limb");
    WriteText(lFile, "TypeFlags", "Skeleton");
    WriteDouble(lFile, "LimbLength", pSkeleton.GetLimbLength());
    KVynColor const lColor = pSkeleton.GetLimbNodeColor();
    WriteSizeProperties(lFile, pSkeleton.GetLimbNodeSize(), &lColor);
    return true;
}

bool KVynWriterVynCommon::WriteKVynSkeletonLimbNode(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    if (Is6()) {
        if (!pSkeleton.GetNode()) {
            WriteNullType(*mObject);
            return false;
        }
        return WriteNodeType(*pSkeleton.GetNode());
    }
    IVynObject& lFile = *mObject;
    WriteText(lFile, "Type", "LimbNode");
    WriteText(lFile, "TypeFlags", "Skeleton");
    KVynColor const lColor = pSkeleton.GetLimbNodeColor();
    WriteSizeProperties(lFile, pSkeleton.GetLimbNodeSize(), &lColor);
    return true;
}

// The root's fields under the effector's own word.
bool KVynWriterVynCommon::WriteKVynSkeletonEffector(KVynSkeleton& pSkeleton) {
    return WriteKVynSkeletonRoot(pSkeleton);
}

}  // namespace vynsdk_400
