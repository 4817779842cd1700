// The scene-wide settings that are no objects of their own: the camera
// switcher's camera list, the global light settings (ambient light, fog,
// shadow planes), the gobos and which light projects which, the default and
// producer cameras, and the time settings.
//
// The producer cameras are written as models of a hidden node made for the
// call; the node, and the cameras' binding to it, are undone on every way
// out, and the cameras keep the values they had.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"
#include "kernel/vyn/kvynfieldwriters.h"
#include "kernel/vyn/kvynwriteblock.h"
#include "nativeio/ivynobject.h"
#include "nativewriter/kvynwritervyncommon.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

const int kAmbientVersion = 101;
const int kShadowPlanesVersion = 108;
const int kGoboVersion = 250;
char const kShadowDashes[] = "----------------------------------------------------";
// What the reader takes for "no frame-rate name": it falls back on the
// legacy mode number then.
char const kNoFrameRate[] = "0.0";

void WriteColor4(IVynObject& pFile, char const* pName, double pRed, double pGreen, double pBlue, double pAlpha) {
    double const lValues[4] = {pRed, pGreen, pBlue, pAlpha};
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteDn(lValues, 4);
    pFile.FieldWriteEnd();
}

// The time fields both layouts share, in their order.
void WriteTimeFields(IVynObject& pFile, KVynGlobalTimeSettings& pSettings) {
    KTime::ETimeMode const lMode = pSettings.GetTimeMode();
    char const* lRate = KTime_GetGlobalFrameRateString(lMode);
    WriteIntField(pFile, "TimeMode", KTime_GetOldTimeModeCorrespondance(lMode));
    WriteTextField(pFile, "FrameRate", lRate && *lRate ? lRate : kNoFrameRate);
    WriteIntField(pFile, "TimeFormat", pSettings.GetTimeProtocol());
    WriteIntField(pFile, "SnapOnFrames", pSettings.GetSnapOnFrameMode());
    WriteIntField(pFile, "ReferenceTimeIndex", pSettings.GetCurrentTimeMarker());
    for (int i = 0; i < pSettings.GetTimeMarkerCount(); ++i) {
        if (pFile.GetLastErrorID() != -1) return;
        KVynGlobalTimeSettings::KVynTimeMarker* lMarker = pSettings.GetTimeMarker(i);
        if (!lMarker) continue;
        pFile.FieldWriteBegin("TimeMarker");
        pFile.FieldWriteC(lMarker->mName.ToChars());
        {
            KVynWriteBlock lBlock(pFile);
            pFile.FieldWriteBegin("Time");
            pFile.FieldWriteT(lMarker->mTime);
            pFile.FieldWriteEnd();
            WriteIntField(pFile, "Loop", lMarker->mLoop ? 1 : 0);
        }
        pFile.FieldWriteEnd();
    }
}

// The producer cameras in the order the file lists them.
struct ProducerCamera {
    char const* mTitle;
    KVynCamera* (KVynGlobalCameraSettings::*mGet)() const;
};
ProducerCamera const kProducerCameras[] = {
    {"Producer Perspective", &KVynGlobalCameraSettings::GetCameraProducerPerspective},
    {"Producer Top", &KVynGlobalCameraSettings::GetCameraProducerTop},
    {"Producer Front", &KVynGlobalCameraSettings::GetCameraProducerFront},
    {"Producer Right", &KVynGlobalCameraSettings::GetCameraProducerRight},
    {"Producer Left", &KVynGlobalCameraSettings::GetCameraProducerLeft},
    {"Producer Back", &KVynGlobalCameraSettings::GetCameraProducerBack},
    {"Producer Bottom", &KVynGlobalCameraSettings::GetCameraProducerBottom},
};

// The channel values a camera takes from the node it is attached to: a
// fresh node would start them from fixed values, so they are kept here and
// given back.
struct CameraChannelValues {
    void Keep(KVynCamera& pCamera) {
        mValues[0] = pCamera.GetDefaultFieldOfView();
        mValues[1] = pCamera.GetDefaultFieldOfViewX();
        mValues[2] = pCamera.GetDefaultFieldOfViewY();
        mValues[3] = pCamera.GetDefaultOpticalCenterX();
        mValues[4] = pCamera.GetDefaultOpticalCenterY();
        mValues[5] = pCamera.GetDefaultRoll();
        mValues[6] = pCamera.GetDefaultTurnTable();
    }
    void Restore(KVynCamera& pCamera) const {
        pCamera.SetDefaultFieldOfView(mValues[0]);
        pCamera.SetDefaultFieldOfViewX(mValues[1]);
        pCamera.SetDefaultFieldOfViewY(mValues[2]);
        pCamera.SetDefaultOpticalCenterX(mValues[3]);
        pCamera.SetDefaultOpticalCenterY(mValues[4]);
        pCamera.SetDefaultRoll(mValues[5]);
        pCamera.SetDefaultTurnTable(mValues[6]);
    }
    double mValues[7] = {};
};

// The hidden node the producer cameras are written through. Whatever way
// the writing ends, the camera bound last leaves it with its own values and
// the node is destroyed.
class TemporaryCameraNode {
public:
    explicit TemporaryCameraNode(KVynSdkManager& pManager) : mManager(pManager), mNode(pManager.CreateKVynNode("")) {
        if (!mNode) return;
        mNode->SetVisibility(false);
        mNode->SetShadingMode(KVynNode::eWireFrame);
    }
    ~TemporaryCameraNode() {
        Unbind();
        if (mNode) mManager.DestroyKVynNode(mNode, false);
    }
    KVynNode* Get() const { return mNode; }
    void Bind(char const* pTitle, KVynCamera& pCamera) {
        Unbind();
        mValues.Keep(pCamera);
        mCamera = &pCamera;
        mNode->SetName(pTitle);
        mNode->SetNodeAttribute(&pCamera);
        mValues.Restore(pCamera);
    }
    void Unbind() {
        if (!mCamera) return;
        mNode->SetNodeAttribute(nullptr);
        // Detached, the properties take the values exactly again (the
        // channels held them in single precision).
        mValues.Restore(*mCamera);
        mCamera = nullptr;
    }

private:
    TemporaryCameraNode(TemporaryCameraNode const&) = delete;
    TemporaryCameraNode& operator=(TemporaryCameraNode const&) = delete;

    KVynSdkManager& mManager;
    KVynNode* mNode;
    KVynCamera* mCamera = nullptr;
    CameraChannelValues mValues;
};

// "RendererSetting", then "Settings" with the producer cameras, each the
// model fields of the hidden node and the camera fields of the layout;
// pTimeFields ends the block with the time fields.
void WriteCameraSettings(KVynWriterVynCommon& pWriter, IVynObject& pFile, KVynScene& pScene, bool pTimeFields) {
    KVynGlobalCameraSettings* lCameras = pScene.GetGlobalCameraSettings();
    if (!lCameras) return;
    bool const lIs5 = pWriter.Is5();
    pFile.FieldWriteBegin("RendererSetting");
    {
        KVynWriteBlock lBlock(pFile);
        WriteTextField(pFile, "DefaultCamera", lCameras->GetDefaultCamera());
        WriteIntField(pFile, "DefaultViewingMode", lCameras->GetDefaultViewingMode());
    }
    pFile.FieldWriteEnd();

    pFile.FieldWriteBegin("Settings");
    {
        KVynWriteBlock lBlock(pFile);
        {
            TemporaryCameraNode lTemporary(pWriter.GetSdkManager());
            KVynNode* lNode = lTemporary.Get();
            for (ProducerCamera const& lProducer : kProducerCameras) {
                if (!lNode || pFile.GetLastErrorID() != -1) break;
                KVynCamera* lCamera = (lCameras->*lProducer.mGet)();
                if (!lCamera) continue;
                lTemporary.Bind(lProducer.mTitle, *lCamera);
                pFile.FieldWriteBegin("Camera");
                pFile.FieldWriteC(lProducer.mTitle);
                {
                    KVynWriteBlock lCameraBlock(pFile);
                    pWriter.WriteKVynNodeVersion(*lNode);
                    pWriter.WriteKVynNodeAnimationSettings(*lNode);
                    pWriter.WriteKVynNodeShading(*lNode);
                    pWriter.WriteKVynNodeCullingType(*lNode);
                    if (lIs5) pWriter.WriteKVynNodeLimits(*lNode);
                    pWriter.WriteKVynNodeProperties(*lNode);
                    if (lIs5) pWriter.WriteKVynNodeAnimatedProperties(*lNode);
                    pWriter.WriteKVynCamera(*lCamera, lIs5);
                }
                pFile.FieldWriteEnd();
                lTemporary.Unbind();
            }
        }
        if (pTimeFields) {
            if (KVynGlobalTimeSettings* lTimes = pScene.GetGlobalTimeSettings()) WriteTimeFields(pFile, *lTimes);
        }
    }
    pFile.FieldWriteEnd();
}

}  // namespace

// ---------------------------------------------------------------------------
// Camera switcher

bool KVynWriterVynCommon::WriteCameraSwitcher(KVynScene& pScene) {
    if (!mObject) return false;
    KVynNode* lNode = pScene.GetCameraSwitcher();
    KVynNodeAttribute* lAttribute = lNode ? lNode->GetNodeAttribute() : nullptr;
    if (!lAttribute || lAttribute->GetAttributeType() != KVynNodeAttribute::eCameraSwitcher) return true;
    KVynCameraSwitcher& lSwitcher = *static_cast<KVynCameraSwitcher*>(lAttribute);
    // The index counts the cameras as the scene gathers them; the reader
    // renumbers it by these names for its own scene.
    KArrayTemplate<KVynNode*> lCameras;
    if (KVynEntity* lEntity = pScene.GetEntity()) lEntity->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, true);
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("Switcher");
    {
        KVynWriteBlock lBlock(lFile);
        WriteIntField(lFile, "CameraId", lSwitcher.GetDefaultCameraIndex());
        lFile.FieldWriteBegin("CameraIndexName");
        for (int i = 0; i < lCameras.GetCount(); ++i) {
            KVynNode* lCamera = lCameras[i];
            lFile.FieldWriteC(lCamera && lCamera->GetName() ? lCamera->GetName() : "");
        }
        lFile.FieldWriteEnd();
    }
    lFile.FieldWriteEnd();
    return true;
}

// ---------------------------------------------------------------------------
// Light settings

void KVynWriterVynCommon::WriteGlobalLightSettings(KVynScene& pScene) {
    WriteAmbientColor(pScene);
    WriteFogOption(pScene);
    WriteShadowPlane(pScene);
}

void KVynWriterVynCommon::WriteAmbientColor(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!mObject || !lSettings) return;
    IVynObject& lFile = *mObject;
    KVynColor const lColor = lSettings->GetAmbientColor();
    lFile.FieldWriteBegin("AmbientRenderSettings");
    {
        KVynWriteBlock lBlock(lFile);
        WriteIntField(lFile, "Version", kAmbientVersion);
        WriteColor4(lFile, "AmbientLightColor", lColor.mRed, lColor.mGreen, lColor.mBlue, lColor.mAlpha);
    }
    lFile.FieldWriteEnd();
}

void KVynWriterVynCommon::WriteFogOption(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!mObject || !lSettings) return;
    IVynObject& lFile = *mObject;
    KVynColor const lColor = lSettings->GetFogColor();
    lFile.FieldWriteBegin("FogOptions");
    {
        KVynWriteBlock lBlock(lFile);
        // The format's own spelling.
        WriteIntField(lFile, "FlogEnable", lSettings->GetFogEnable() ? 1 : 0);
        WriteIntField(lFile, "FogMode", lSettings->GetFogMode());
        WriteDoubleField(lFile, "FogDensity", lSettings->GetFogDensity());
        WriteDoubleField(lFile, "FogStart", lSettings->GetFogStart());
        WriteDoubleField(lFile, "FogEnd", lSettings->GetFogEnd());
        // Fog is opaque: the fourth value is always 1.
        WriteColor4(lFile, "FogColor", lColor.mRed, lColor.mGreen, lColor.mBlue, 1.0);
    }
    lFile.FieldWriteEnd();
}

void KVynWriterVynCommon::WriteShadowPlane(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!mObject || !lSettings || lSettings->GetShadowPlaneCount() <= 0) return;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("ShadowPlanes");
    {
        KVynWriteBlock lBlock(lFile);
        WriteShadowPlaneSection(pScene);
    }
    lFile.FieldWriteEnd();
}

void KVynWriterVynCommon::WriteShadowPlaneSection(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!mObject || !lSettings) return;
    IVynObject& lFile = *mObject;
    lFile.WriteComments("Shadow Planes Section ");
    lFile.WriteComments(kShadowDashes);
    int const lCount = lSettings->GetShadowPlaneCount();
    WriteIntField(lFile, "Version", kShadowPlanesVersion);
    WriteIntField(lFile, "Count", lCount);
    for (int i = 0; i < lCount; ++i) {
        if (lFile.GetLastErrorID() != -1) return;
        KVynGlobalLightSettings::KVynShadowPlane* lPlane = lSettings->GetShadowPlane(i);
        if (!lPlane) continue;
        double const lValues[6] = {lPlane->mOrigin[0], lPlane->mOrigin[1], lPlane->mOrigin[2],
                                   lPlane->mNormal[0], lPlane->mNormal[1], lPlane->mNormal[2]};
        lFile.FieldWriteBegin("Plane");
        lFile.FieldWriteDn(lValues, 6);
        lFile.FieldWriteI(lPlane->mEnable ? 1 : 0);
        lFile.FieldWriteEnd();
    }
    WriteIntField(lFile, "UseShadow", lSettings->GetShadowEnable() ? 1 : 0);
    WriteDoubleField(lFile, "ShadowIntensity", lSettings->GetShadowIntensity());
}

// ---------------------------------------------------------------------------
// Gobos

void KVynWriterVynCommon::WriteGobo(KVynScene& pScene) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("GoboManager");
    {
        KVynWriteBlock lBlock(lFile);
        WriteGoboSection(pScene);
    }
    lFile.FieldWriteEnd();
}

void KVynWriterVynCommon::WriteGoboSection(KVynScene& pScene) {
    KVynEntity* lEntity = pScene.GetEntity();
    if (!mObject || !lEntity) return;
    IVynObject& lFile = *mObject;
    KArrayTemplate<KVynNode*> lLights;
    lEntity->FillNodeArray(lLights, KVynNodeAttribute::eLight, false);

    // Last light to first: the lights without gobo drop out, and each gobo
    // joins the list once, by identity.
    std::vector<KVynNode*> lWithGobo;
    std::vector<KVynGobo*> lGobos;
    std::unordered_set<KVynGobo*> lSeen;
    for (int i = lLights.GetCount() - 1; i >= 0; --i) {
        KVynNode* lNode = lLights[i];
        KVynLight* lLight = lNode ? lNode->GetLight() : nullptr;
        KVynGobo* lGobo = lLight ? lLight->GetGobo() : nullptr;
        if (!lGobo) continue;
        lWithGobo.push_back(lNode);
        if (lSeen.insert(lGobo).second) lGobos.push_back(lGobo);
    }
    // A token error names the gobo or the light being written.
    KString const lOuterName(GetCurrentObjectName());
    // The gobo list last to first: in the order the lights first use them.
    for (size_t i = lGobos.size(); i-- > 0;) {
        if (lFile.GetLastErrorID() != -1) return;
        SetCurrentObjectName(lGobos[i]->GetName());
        lFile.FieldWriteBegin("Gobo");
        {
            KVynWriteBlock lBlock(lFile);
            WriteKVynGobo(*lGobos[i]);
        }
        lFile.FieldWriteEnd();
    }
    // The lights in their own order.
    for (size_t i = lWithGobo.size(); i-- > 0;) {
        if (lFile.GetLastErrorID() != -1) return;
        KVynNode* lNode = lWithGobo[i];
        SetCurrentObjectName(lNode->GetName());
        lFile.FieldWriteBegin("LightGobo");
        lFile.FieldWriteC(lNode->GetName());
        lFile.FieldWriteC(lNode->GetLight()->GetGobo()->GetName());
        lFile.FieldWriteEnd();
    }
    if (lFile.GetLastErrorID() == -1) SetCurrentObjectName(lOuterName.ToChars());
}

void KVynWriterVynCommon::WriteKVynGobo(KVynGobo& pGobo) {
    if (!mObject) return;
    IVynObject& lFile = *mObject;
    WriteIntField(lFile, "Version", kGoboVersion);
    WriteTextField(lFile, "GoboName", pGobo.GetName());
    WriteTextField(lFile, "GoboPath", pGobo.GetFileName());
    int const lDraw[3] = {pGobo.GetGroundProjection() ? 1 : 0, pGobo.GetVolumetricProjection() ? 1 : 0,
                          pGobo.GetFrontVolumetricProjection() ? 1 : 0};
    lFile.FieldWriteBegin("DrawComponent");
    lFile.FieldWriteIn(lDraw, 3);
    lFile.FieldWriteEnd();
}

// ---------------------------------------------------------------------------
// Camera and time settings

void KVynWriterVynCommon::WriteGlobalCameraAndTimeSettings(KVynScene& pScene) {
    if (mObject) WriteCameraSettings(*this, *mObject, pScene, true);
}

void KVynWriterVynCommon::WriteGlobalCameraSettings(KVynScene& pScene) {
    if (mObject) WriteCameraSettings(*this, *mObject, pScene, false);
}

void KVynWriterVynCommon::WriteGlobalTimeSettings(KVynScene& pScene) {
    KVynGlobalTimeSettings* lTimes = pScene.GetGlobalTimeSettings();
    if (!mObject || !lTimes) return;
    IVynObject& lFile = *mObject;
    lFile.FieldWriteBegin("Settings");
    {
        KVynWriteBlock lBlock(lFile);
        WriteTimeFields(lFile, *lTimes);
    }
    lFile.FieldWriteEnd();
}

}  // namespace vynsdk_400
