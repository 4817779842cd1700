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
#include "kernel/vyn/kvynfieldwriters.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "object/kdatatype.h"
#include "scene/kvynnode.h"

namespace vynsdk_400 {

namespace {

// Version numbers stored in the written blocks. kGeometryVersion6 serves cameras and lights alike,
// so changing it changes both.
const int kGeometryVersion6 = 124;
const int kLightGeometryVersion5 = 123;
const int kLightTypeVersion = 202;
const int kCameraVersion5 = 220;
const int kPropertiesVersion = 100;
const int kCameraSwitcherVersion = 100;


// One field with three values in the order red, green, blue. The values carry no names of their
// own, so the order is what tells them apart.
void WriteRGB(IVynObject& pFile, char const* pName, KVynColor const& pColor) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteD(pColor.mRed);
    pFile.FieldWriteD(pColor.mGreen);
    pFile.FieldWriteD(pColor.mBlue);
    pFile.FieldWriteEnd();
}

// "Type" and "TypeFlags" of a null: what the reader takes back as one.
void WriteNullType(IVynObject& pFile) {
    WriteTextField(pFile, "Type", "Null");
    WriteTextField(pFile, "TypeFlags", "Null");
}

// Puts all flags into one field, one value per flag in list order. An empty list still writes the
// field, with no value in it.
void WriteTypeFlags(IVynObject& pFile, KStringList const& pFlags) {
    pFile.FieldWriteBegin("TypeFlags");
    for (int i = 0; i < pFlags.GetCount(); ++i) pFile.FieldWriteC(pFlags.GetStringAt(i));
    pFile.FieldWriteEnd();
}

// The format number is the index into the table, so an entry must not be moved or inserted without
// changing the meaning of the others. 4 gives "D1 PAL", 10 gives "Full Screen", and 11 or -1 falls
// back to "Custom".
char const* CameraFormatName(int pFormat) {
    static char const* const kNames[] = {"Custom", "D1 NTSC", "NTSC",    "PAL",     "D1 PAL",     "HD",
                                         "640x480", "320x200", "320x240", "128x128", "Full Screen"};
    return pFormat >= 0 && pFormat < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[pFormat]
                                                                                           : "Custom";
}

// Indexed like the camera formats: 3 gives "35mm Academy", 11 gives "Imax", and a number outside
// the table gives "Custom".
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
    // The bound is computed from the table, so an entry added at the end is picked up without
    // another change.
    return pFormat >= 0 && pFormat < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])) ? kNames[pFormat]
                                                                                           : "Custom";
}

// Unlike the two format tables this one has no fallback word: a number outside 0 to 3 gives null,
// and the caller must test for it. The bound is written out, so it has to grow with the table.
char const* MarkerTypeName(int pType) {
    static char const* const kNames[] = {"Marker", "OpticalMarker", "IKEffector", "FKEffector"};
    return pType >= 0 && pType < 4 ? kNames[pType] : nullptr;
}

// The version-5 "Properties" block of nulls and skeletons.
void WriteSizeProperties(IVynObject& pFile, double pSize, KVynColor const* pColor) {
    // A null pColor leaves the "Color" field out entirely instead of writing a default. Nulls and
    // skeleton roots use it that way; limbs and limb nodes pass their color.
    pFile.FieldWriteBegin("Properties");
    pFile.FieldWriteBlockBegin();
    WriteIntField(pFile, "Version", kPropertiesVersion);
    WriteDoubleField(pFile, "Size", pSize);
    if (pColor) WriteRGB(pFile, "Color", *pColor);
    pFile.FieldWriteBlockEnd();
    pFile.FieldWriteEnd();
}

// A version-6 skeleton's type is its node's; without a node there is none
// to give, so a null is written and the step fails.
bool WriteVersion6SkeletonType(KVynWriterVynCommon& pWriter, IVynObject& pFile, KVynSkeleton& pSkeleton) {
    if (!pSkeleton.GetNode()) {
        WriteNullType(pFile);
        return false;
    }
    // The node supplies both the type word and the flags here; the skeleton's size, color and limb
    // length are not written on this path.
    return pWriter.WriteNodeType(*pSkeleton.GetNode());
}

}  // namespace

// ---------------------------------------------------------------------------
// Type fields, nulls, markers, optical references

bool KVynWriterVynCommon::WriteNodeType(KVynNode& pNode) {
    // The steps in this class start with this test: without an open object nothing is written and
    // the step reports failure. It has to come before mObject is dereferenced.
    if (!mObject) return false;
    KString lType = pNode.GetTypeName();
    // Read from the node independently of the type word, so replacing the word below leaves the
    // flags as they are.
    KStringList lFlags = pNode.GetTypeFlags();
    KVynSkeleton* lSkeleton = pNode.GetSkeleton();
    if (lSkeleton && lSkeleton->GetSkeletonType() == KVynSkeleton::eEffector) {
        // The effector keeps the root's flags under its own word.
        lType = "Effector";
    }
    // A node without a type name counts as a null, not as a failure. Its flags are dropped as
    // well, so that "Type" and "TypeFlags" agree with each other.
    if (lType.IsEmpty()) {
        WriteNullType(*mObject);
        return true;
    }
    WriteTextField(*mObject, "Type", lType.ToChars());
    WriteTypeFlags(*mObject, lFlags);
    return true;
}

// Accepts a null pointer in both layouts, which lets it serve as the fallback for other kinds of
// node. Version 6 takes the type and flags from the attribute when there is one; version 5 writes
// fixed words followed by a size.
bool KVynWriterVynCommon::WriteKVynNull(KVynNull* pNull) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    if (Is6()) {
        if (!pNull) {
            WriteNullType(lFile);
            return true;
        }
        WriteTextField(lFile, "Type", pNull->GetTypeName().ToChars());
        WriteTypeFlags(lFile, pNull->GetTypeFlags());
        return true;
    }
    WriteNullType(lFile);
    // Without an attribute the size written is 100. Nulls carry no color, hence the null last
    // argument.
    WriteSizeProperties(lFile, pNull ? pNull->GetSize() : 100.0, nullptr);
    return true;
}

// Version 6 needs only the node's type and flags. Version 5 writes the marker's look, size and
// color in a block, then the reach values for one kind of marker, and last the color a second time
// as channels.
bool KVynWriterVynCommon::WriteKVynMarker(KVynNode& pNode) {
    if (!mObject) return false;
    if (Is6()) return WriteNodeType(pNode);
    IVynObject& lFile = *mObject;
    KVynMarker* lMarker = pNode.GetMarker();
    // Stays null both for a node without a marker and for a marker type with no word, so one test
    // covers the two cases. Past that test lMarker is known to be set.
    char const* lType = lMarker ? MarkerTypeName(lMarker->GetType()) : nullptr;
    // A kind the reader has no word for is written as a null.
    if (!lType) return WriteKVynNull(nullptr);
    WriteTextField(lFile, "Type", lType);
    WriteTextField(lFile, "TypeFlags", "Marker");
    // Kept in a local because it is written twice, in "Properties" and in the "Channel" block;
    // both must show the same color.
    KVynColor const lColor = lMarker->GetColor();
    lFile.FieldWriteBegin("Properties");
    lFile.FieldWriteBlockBegin();
    WriteIntField(lFile, "Version", kPropertiesVersion);
    WriteIntField(lFile, "Look", lMarker->GetLook());
    WriteDoubleField(lFile, "Size", lMarker->GetSize());
    WriteRGB(lFile, "Color", lColor);
    WriteIntField(lFile, "ShowLabel", lMarker->GetShowLabel() ? 1 : 0);
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    // The reach fields follow the closed "Properties" block, so they are siblings of it and not
    // members. Each of the two is tested separately: one may be left to the take while the other
    // is written here.
    if (lMarker->GetType() == KVynMarker::eIK_Effector) {
        // An animated reach travels with the take instead.
        if (!pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeIKReachTranslation))
            WriteDoubleField(lFile, "IKReachTranslation", lMarker->GetDefaultIKReachTranslation());
        if (!pNode.IsChannelAnimated(nullptr, nullptr, &gKDataTypeIKReachRotation))
            WriteDoubleField(lFile, "IKReachRotation", lMarker->GetDefaultIKReachRotation());
    }
    // The color again as a channel tree: an outer "Channel" named "Color" holds one inner
    // "Channel" per component. X, Y and Z stand for red, green and blue, so a color of 1, 0.5, 0
    // gives the defaults X 1, Y 0.5 and Z 0.
    lFile.FieldWriteBegin("Channel");
    lFile.FieldWriteC("Color");
    lFile.FieldWriteBlockBegin();
    double const lComponents[3] = {lColor.mRed, lColor.mGreen, lColor.mBlue};
    static char const* const kAxes[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        lFile.FieldWriteBegin("Channel");
        lFile.FieldWriteC(kAxes[i]);
        lFile.FieldWriteBlockBegin();
        WriteDoubleField(lFile, "Default", lComponents[i]);
        lFile.FieldWriteBlockEnd();
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    return true;
}

// Both words are fixed and the same in either layout, so the attribute itself is not consulted and
// its parameter has no name.
bool KVynWriterVynCommon::WriteKVynOpticalReference(KVynOpticalReference&) {
    if (!mObject) return false;
    WriteTextField(*mObject, "Type", "Optical");
    WriteTextField(*mObject, "TypeFlags", "Marker");
    return true;
}

// ---------------------------------------------------------------------------
// Cameras, camera switchers, lights

bool KVynWriterVynCommon::WriteKVynCamera(KVynCamera& pCamera, bool pOmitType) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    // Version 6 takes the type and flags from the node and version 5 takes the name, so a camera
    // without a node is refused before the layouts part.
    KVynNode* lNode = pCamera.GetNode();
    if (!lNode) {
        // A camera of no node cannot be written as one.
        if (!pOmitType) WriteNullType(lFile);
        // Still a failure after the null has been written: the fields keep the block readable, and
        // the result tells the caller that the camera was lost.
        return false;
    }
    // The version-6 form ends after these few fields; the long list below belongs to version 5
    // only.
    if (Is6()) {
        WriteNodeType(*lNode);
        WriteIntField(lFile, "GeometryVersion", kGeometryVersion6);
        WriteXYZField(lFile, "Position", pCamera.GetPosition());
        WriteXYZField(lFile, "Up", pCamera.GetUpVector());
        WriteXYZField(lFile, "LookAt", pCamera.GetDefaultCameraInterestPosition());
        WriteIntField(lFile, "ShowInfoOnMoving", pCamera.GetShowInfoOnMoving() ? 1 : 0);
        WriteIntField(lFile, "ShowAudio", pCamera.GetShowAudio() ? 1 : 0);
        WriteRGB(lFile, "AudioColor", pCamera.GetAudioColor());
        return true;
    }

    // Version 5 has two fields called "Type" in this block: this word, and further down the number
    // of the projection type. pOmitType holds back only the word.
    if (!pOmitType) WriteTextField(lFile, "Type", "Camera");
    WriteTextField(lFile, "TypeFlags", "Camera");
    WriteIntField(lFile, "Version", kCameraVersion5);
    WriteTextField(lFile, "Name", lNode->GetName());
    WriteXYZField(lFile, "Position", pCamera.GetPosition());
    WriteXYZField(lFile, "Up", pCamera.GetUpVector());
    WriteXYZField(lFile, "LookAt", pCamera.GetDefaultCameraInterestPosition());
    WriteDoubleField(lFile, "Roll", pCamera.GetRoll());
    WriteDoubleField(lFile, "TurnTable", pCamera.GetTurnTable());
    // The second "Type" of the block, a number this time. It comes after the word, so the order of
    // the two must be kept.
    WriteIntField(lFile, "Type", pCamera.GetProjectionType());
    // The format is stored by name, so a number outside the name table is lost and goes out as
    // "Custom". The aperture format below behaves the same way.
    WriteTextField(lFile, "FormatName", CameraFormatName(pCamera.GetFormat()));
    WriteIntField(lFile, "AspectType", pCamera.GetAspectRatioMode());
    WriteDoubleField(lFile, "AspectW", pCamera.GetAspectWidth());
    WriteDoubleField(lFile, "AspectH", pCamera.GetAspectHeight());
    WriteDoubleField(lFile, "PixelRatio", pCamera.GetPixelRatio());
    WriteDoubleField(lFile, "NearPlane", pCamera.GetNearPlane());
    WriteDoubleField(lFile, "FarPlane", pCamera.GetFarPlane());
    WriteIntField(lFile, "CameraLock", pCamera.GetMouseLock() ? 1 : 0);
    WriteTextField(lFile, "ApertureFormat", ApertureFormatName(pCamera.GetApertureFormat()));
    WriteIntField(lFile, "ApertureMode", pCamera.GetApertureMode());
    // Width first, then height, as two values of a single field.
    lFile.FieldWriteBegin("CameraAperture");
    lFile.FieldWriteD(pCamera.GetApertureWidth());
    lFile.FieldWriteD(pCamera.GetApertureHeight());
    lFile.FieldWriteEnd();
    WriteDoubleField(lFile, "SqueezeRatio", pCamera.GetSqueezeRatio());
    WriteDoubleField(lFile, "FocalLength", pCamera.GetFocalLength());
    // "Aperture" carries the angle of view; the aperture's width and height are in
    // "CameraAperture" above.
    WriteDoubleField(lFile, "Aperture", pCamera.GetAngleOfView());
    WriteDoubleField(lFile, "FieldOfViewXProperty", pCamera.GetDefaultFieldOfViewX());
    WriteDoubleField(lFile, "FieldOfViewYProperty", pCamera.GetDefaultFieldOfViewY());
    WriteDoubleField(lFile, "OpticalCenterXProperty", pCamera.GetDefaultOpticalCenterX());
    WriteDoubleField(lFile, "OpticalCenterYProperty", pCamera.GetDefaultOpticalCenterY());
    // Written only when there is a name pointer; without one the field is absent, not empty.
    if (char const* lMedia = pCamera.GetBackgroundMediaName()) WriteTextField(lFile, "Media", lMedia);
    WriteIntField(lFile, "ViewFrustumPlane", pCamera.GetBackgroundDisplayMode());
    WriteIntField(lFile, "BackgroundMode", pCamera.GetBackgroundDrawingMode());
    WriteIntField(lFile, "ForegroundTransparent", pCamera.GetForegroundMatteThresholdEnable() ? 1 : 0);
    // The spelling belongs to the field's name in the file. Correcting it here would write a
    // different field.
    WriteDoubleField(lFile, "BackgroundTreshold", pCamera.GetForegroundMatteThreshold());
    // The placement options go out as one plain integer, hence the cast; they are not split into a
    // field for each option.
    WriteIntField(lFile, "DisplayMode", static_cast<int>(pCamera.GetBackgroundPlacementOptions()));
    WriteDoubleField(lFile, "ViewFrustumPlaneDistance", pCamera.GetBackgroundDistance());
    WriteIntField(lFile, "ViewFrustumPlaneDistanceMode", pCamera.GetBackgroundDistanceMode());
    WriteIntField(lFile, "ViewLookAt", pCamera.GetViewCameraInterest() ? 1 : 0);
    WriteIntField(lFile, "ViewFrustum", pCamera.GetViewNearFarPlanes() ? 1 : 0);
    WriteIntField(lFile, "ShowGrid", pCamera.GetShowGrid() ? 1 : 0);
    // Field names and getters differ in places: this one holds the show-axis switch, and
    // "ViewLookAt" and "ViewFrustum" above hold the camera interest and the near and far planes.
    WriteIntField(lFile, "ShowAzimut", pCamera.GetShowAxis() ? 1 : 0);
    WriteIntField(lFile, "ShowName", pCamera.GetShowName() ? 1 : 0);
    WriteIntField(lFile, "ShowInfoOnMoving", pCamera.GetShowInfoOnMoving() ? 1 : 0);
    WriteIntField(lFile, "ShowTimeCode", pCamera.GetShowTimeCode() ? 1 : 0);
    WriteIntField(lFile, "DisplaySafeArea", pCamera.GetDisplaySafeArea() ? 1 : 0);
    WriteIntField(lFile, "SafeAreaStyle", pCamera.GetSafeAreaStyle());
    WriteIntField(lFile, "DisplaySafeAreaOnRender", pCamera.GetDisplaySafeAreaOnRender() ? 1 : 0);
    WriteIntField(lFile, "ShowAudio", pCamera.GetShowAudio() ? 1 : 0);
    WriteRGB(lFile, "BackGroundColor", pCamera.GetBackgroundColor());
    WriteRGB(lFile, "AudioColor", pCamera.GetAudioColor());
    WriteIntField(lFile, "UseFrameColor", pCamera.GetUseFrameColor() ? 1 : 0);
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
    // A single named value that sits inside the block but outside the "OverSampling" field.
    WriteIntField(lFile, "UseOverSamplingTime", pCamera.GetRenderOptionsUsageTime());
    lFile.FieldWriteBlockEnd();
    lFile.FieldWriteEnd();
    return true;
}

// Writes no "Type" or "TypeFlags", and the same fields for both layouts. Only the camera index
// comes from the switcher; mode, name and version are fixed.
bool KVynWriterVynCommon::WriteKVynCameraSwitcher(KVynCameraSwitcher& pSwitcher) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    WriteTextField(lFile, "AnimationMode", "Global");
    WriteIntField(lFile, "Version", kCameraSwitcherVersion);
    WriteTextField(lFile, "Name", "Camera Switcher");
    WriteIntField(lFile, "CameraId", pSwitcher.GetDefaultCameraIndex());
    // The field has always carried this number, not a name.
    WriteIntField(lFile, "CameraName", 100);
    return true;
}

// The type words are fixed and shared by both layouts. Version 6 adds just the geometry version,
// while version 5 goes on with the light's settings.
bool KVynWriterVynCommon::WriteKVynLight(KVynLight& pLight) {
    if (!mObject) return false;
    IVynObject& lFile = *mObject;
    WriteTextField(lFile, "Type", "Light");
    WriteTextField(lFile, "TypeFlags", "Light");
    if (Is6()) {
        WriteIntField(lFile, "GeometryVersion", kGeometryVersion6);
        return true;
    }
    // Version 5 uses its own geometry version for lights and a separate number for the light
    // fields that follow.
    WriteIntField(lFile, "GeometryVersion", kLightGeometryVersion5);
    WriteIntField(lFile, "LightTypeVersion", kLightTypeVersion);
    WriteIntField(lFile, "LightType", pLight.GetLightType());
    WriteIntField(lFile, "CastLight", pLight.GetCastLight() ? 1 : 0);
    KVynColor lColor;
    WriteRGB(lFile, "Color", pLight.GetDefaultColor(lColor));
    WriteDoubleField(lFile, "Intensity", pLight.GetDefaultIntensity());
    WriteDoubleField(lFile, "ConeAngle", pLight.GetDefaultConeAngle());
    WriteDoubleField(lFile, "Fog", pLight.GetDefaultFog());
    return true;
}

// ---------------------------------------------------------------------------
// Skeletons

bool KVynWriterVynCommon::WriteKVynSkeleton(KVynSkeleton& pSkeleton) {
    // Chooses the step by skeleton kind. The steps test the layout themselves, so this switch
    // serves both versions.
    if (!mObject) return false;
    switch (pSkeleton.GetSkeletonType()) {
        case KVynSkeleton::eRoot: return WriteKVynSkeletonRoot(pSkeleton);
        case KVynSkeleton::eLimb: return WriteKVynSkeletonLimb(pSkeleton);
        case KVynSkeleton::eLimbNode: return WriteKVynSkeletonLimbNode(pSkeleton);
        case KVynSkeleton::eEffector: return WriteKVynSkeletonEffector(pSkeleton);
        default:
            // No kind to write: a null, so the reader makes no mesh of it.
            WriteNullType(*mObject);
            // The same null is written in either layout, but the result differs: an unknown kind
            // counts as success in version 6 and as failure in version 5.
            return Is6();
    }
}

bool KVynWriterVynCommon::WriteKVynSkeletonRoot(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    if (Is6()) return WriteVersion6SkeletonType(*this, *mObject, pSkeleton);
    IVynObject& lFile = *mObject;
    // Effectors arrive here too, through WriteKVynSkeletonEffector, so the kind is asked again.
    // Only the "Type" word depends on it; flags and size are written the same for both.
    bool const lEffector = pSkeleton.GetSkeletonType() == KVynSkeleton::eEffector;
    WriteTextField(lFile, "Type", lEffector ? "Effector" : "Root");
    lFile.FieldWriteBegin("TypeFlags");
    lFile.FieldWriteC("Null");
    lFile.FieldWriteC("Skeleton");
    lFile.FieldWriteC("Root");
    lFile.FieldWriteEnd();
    // A root's size comes from the limb node size, and the null leaves its color out.
    WriteSizeProperties(lFile, pSkeleton.GetLimbNodeSize(), nullptr);
    return true;
}

bool KVynWriterVynCommon::WriteKVynSkeletonLimb(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    if (Is6()) return WriteVersion6SkeletonType(*this, *mObject, pSkeleton);
    IVynObject& lFile = *mObject;
    WriteTextField(lFile, "Type", "Limb");
    WriteTextField(lFile, "TypeFlags", "Skeleton");
    // The length stands directly in the model block, ahead of "Properties", and only limbs have
    // it.
    WriteDoubleField(lFile, "LimbLength", pSkeleton.GetLimbLength());
    // A named copy, because WriteSizeProperties takes the color by address and it has to live
    // through the call.
    KVynColor const lColor = pSkeleton.GetLimbNodeColor();
    WriteSizeProperties(lFile, pSkeleton.GetLimbNodeSize(), &lColor);
    return true;
}

// The same fields as a limb apart from the type word and the length, which a limb node does not
// write.
bool KVynWriterVynCommon::WriteKVynSkeletonLimbNode(KVynSkeleton& pSkeleton) {
    if (!mObject) return false;
    if (Is6()) return WriteVersion6SkeletonType(*this, *mObject, pSkeleton);
    IVynObject& lFile = *mObject;
    WriteTextField(lFile, "Type", "LimbNode");
    WriteTextField(lFile, "TypeFlags", "Skeleton");
    KVynColor const lColor = pSkeleton.GetLimbNodeColor();
    WriteSizeProperties(lFile, pSkeleton.GetLimbNodeSize(), &lColor);
    return true;
}

// The root's fields under the effector's own word.
bool KVynWriterVynCommon::WriteKVynSkeletonEffector(KVynSkeleton& pSkeleton) {
    // Works in both layouts because the word is replaced in two places: version 5 picks it in the
    // root step, and version 6 ends in WriteNodeType, which puts "Effector" in place of the node's
    // own type name.
    return WriteKVynSkeletonRoot(pSkeleton);
}

}  // namespace vynsdk_400
