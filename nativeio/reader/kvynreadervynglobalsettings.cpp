// The scene's global settings: ambient light, fog and shadow planes; the
// default and producer cameras (version-5 layout); frame rate, display
// protocol, snapping and time markers. Each reader restores the defaults of
// what it reads first, so a field the file lacks leaves its default.
//
// Counts and indexes from the file are only trusted as far as the file
// backs them: shadow planes are bounded by the "Plane" fields present, and
// the current time marker is set only to a marker that exists.
#include <cstring>

#include "attributes/kvyncamera.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/time/ktime.h"
#include "kernel/vyn/kvynreadblock.h"
#include "nativeio/ivynobject.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "nativeio/reader/kvynreadervynvalues.h"
#include "scene/kvynscene.h"

namespace vynsdk_400 {

namespace {

// Producer camera names as the settings' table selects them (exact).
struct ProducerEntry {
    char const* mName;
    KVynCamera* (KVynGlobalCameraSettings::*mGet)() const;
};
ProducerEntry const kProducerCameras[] = {
    {"Producer Perspective", &KVynGlobalCameraSettings::GetCameraProducerPerspective},
    {"Producer Top", &KVynGlobalCameraSettings::GetCameraProducerTop},
    {"Producer Bottom", &KVynGlobalCameraSettings::GetCameraProducerBottom},
    {"Producer Front", &KVynGlobalCameraSettings::GetCameraProducerFront},
    {"Producer Back", &KVynGlobalCameraSettings::GetCameraProducerBack},
    {"Producer Right", &KVynGlobalCameraSettings::GetCameraProducerRight},
    {"Producer Left", &KVynGlobalCameraSettings::GetCameraProducerLeft},
};

KVynCamera* SelectProducer(KVynGlobalCameraSettings& pSettings, char const* pName) {
    if (!pName) return nullptr;
    for (ProducerEntry const& lEntry : kProducerCameras)
        if (std::strcmp(pName, lEntry.mName) == 0) return (pSettings.*lEntry.mGet)();
    return nullptr;
}

// The first pCount values of the named field over pColor's channels (red,
// green, blue, alpha), unclamped; channels the field lacks keep what pColor
// holds. False when the field is absent.
bool ReadColorChannels(IVynObject& pFile, char const* pName, KVynColor& pColor, int pCount) {
    if (!pFile.FieldReadBegin(pName)) return false;
    double lValues[4] = {pColor.mRed, pColor.mGreen, pColor.mBlue, pColor.mAlpha};
    int lPresent = FieldValueCount(pFile);
    if (lPresent > pCount) lPresent = pCount;
    for (int i = 0; i < lPresent; ++i) lValues[i] = pFile.FieldReadD();
    pFile.FieldReadEnd();
    StoreColor(pColor, lValues);
    return true;
}

// The time fields of the open "Settings" block.
void ReadTimeFields(IVynObject& pFile, KVynGlobalTimeSettings& pSettings) {
    // Old files give the rate as "0.0" and the mode in the old numbering;
    // newer ones name the rate. An old file without a mode keeps the
    // current one.
    KString const lRate(pFile.FieldReadC("FrameRate", "0.0"));
    if (lRate == "0.0") {
        int lOldMode = 0;
        if (ReadFieldInt(pFile, "TimeMode", lOldMode)) pSettings.SetTimeMode(KTime_GetTimeModeFromOldValue(lOldMode));
    } else {
        pSettings.SetTimeMode(KTime_GetTimeModeFromFrameRate(lRate.ToChars()));
    }

    int lValue = 0;
    if (ReadFieldInt(pFile, "TimeFormat", lValue)) pSettings.SetTimeProtocol(lValue);
    if (ReadFieldInt(pFile, "SnapOnFrames", lValue))
        pSettings.SetSnapOnFrameMode(static_cast<KVynGlobalTimeSettings::ESnapOnFrameMode>(lValue));

    while (pFile.FieldReadBegin("TimeMarker")) {
        KVynGlobalTimeSettings::KVynTimeMarker lMarker;
        lMarker.mName = pFile.FieldReadC();
        {
            // A marker without a block is not added.
            KVynReadBlock lBlock(pFile);
            if (lBlock.IsOpen()) {
                lMarker.mTime = pFile.FieldReadT("Time");
                lMarker.mLoop = pFile.FieldReadI("Loop", lMarker.mLoop ? 1 : 0) != 0;
                pSettings.AddTimeMarker(lMarker);
            }
        }
        pFile.FieldReadEnd();
    }

    // The file's first index names the current marker among all of them;
    // one that names no marker leaves the current one as it is.
    int const lCount = pSettings.GetTimeMarkerCount();
    int lIndex = -1;
    if (lCount > 0 && ReadFieldInt(pFile, "ReferenceTimeIndex", lIndex) && lIndex >= 0 && lIndex < lCount)
        pSettings.SetCurrentTimeMarker(lIndex);
}

}  // namespace

void KVynReaderVyn::ReadGlobalLightSettings(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!lSettings) return;
    lSettings->RestoreDefaultSettings();
    if (!mObject) return;
    ReadAmbientColor(pScene);
    ReadFogOption(pScene);
    ReadShadowPlane(pScene);
}

void KVynReaderVyn::ReadAmbientColor(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!mObject || !lSettings || !mObject->FieldReadBegin("AmbientRenderSettings")) return;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            // Without the colour the settings keep theirs.
            KVynColor lColor = lSettings->GetAmbientColor();
            ReadColorChannels(*mObject, "AmbientLightColor", lColor, 4);
            lSettings->SetAmbientColor(lColor);
        }
    }
    mObject->FieldReadEnd();
}

void KVynReaderVyn::ReadFogOption(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!mObject || !lSettings || !mObject->FieldReadBegin("FogOptions")) return;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) {
            IVynObject& lFile = *mObject;
            // The file's own spelling.
            lSettings->SetFogEnable(lFile.FieldReadI("FlogEnable", 0) != 0);
            lSettings->SetFogMode(static_cast<KVynGlobalLightSettings::EFogMode>(lFile.FieldReadI("FogMode", 0)));
            lSettings->SetFogDensity(lFile.FieldReadD("FogDensity", 0.0));
            // Each bound is kept against the other as it is now: the start
            // is set again once the end is known, so a start past the
            // default end survives.
            double const lStart = lFile.FieldReadD("FogStart", 0.0);
            double const lEnd = lFile.FieldReadD("FogEnd", 0.0);
            lSettings->SetFogStart(lStart);
            lSettings->SetFogEnd(lEnd);
            lSettings->SetFogStart(lStart);
            // The fourth value is not the colour's: fog is opaque.
            KVynColor lColor = lSettings->GetFogColor();
            if (ReadColorChannels(lFile, "FogColor", lColor, 3)) {
                lColor.mAlpha = 1.0;
                lSettings->SetFogColor(lColor);
            }
        }
    }
    mObject->FieldReadEnd();
}

void KVynReaderVyn::ReadShadowPlane(KVynScene& pScene) {
    KVynGlobalLightSettings* lSettings = pScene.GetGlobalLightSettings();
    if (!lSettings) return;
    lSettings->RemoveAllShadowPlanes();
    if (!mObject || !mObject->FieldReadBegin("ShadowPlanes")) return;
    {
        KVynReadBlock lBlock(*mObject);
        IVynObject& lFile = *mObject;
        int lCount = lBlock.IsOpen() ? lFile.FieldReadI("Count", 0) : 0;
        if (lCount > 0) {
            // No more planes than the block holds, whatever the count says.
            int const lPresent = lFile.FieldGetInstanceCount("Plane");
            if (lCount > lPresent) lCount = lPresent;
            for (int i = 0; i < lCount && lFile.FieldReadBegin("Plane"); ++i) {
                KVynGlobalLightSettings::KVynShadowPlane lPlane;
                double lValues[6];
                for (double& lValue : lValues) lValue = lFile.FieldReadD();
                lPlane.mOrigin = KVynVector4(lValues[0], lValues[1], lValues[2], 0.0);
                lPlane.mNormal = KVynVector4(lValues[3], lValues[4], lValues[5], 0.0);
                lPlane.mEnable = lFile.FieldReadI() != 0;
                lFile.FieldReadEnd();
                lSettings->AddShadowPlane(lPlane);
            }
            lSettings->SetShadowEnable(lFile.FieldReadI("UseShadow", 0) != 0);
            lSettings->SetShadowIntensity(lFile.FieldReadD("ShadowIntensity", 0.0));
        }
    }
    mObject->FieldReadEnd();
}

void KVynReaderVyn::ReadGlobalTimeSettings(KVynScene& pScene) {
    KVynGlobalTimeSettings* lSettings = pScene.GetGlobalTimeSettings();
    if (!lSettings) return;
    lSettings->RestoreDefaultSettings();
    if (!mObject || !mObject->FieldReadBegin("Settings")) return;
    {
        KVynReadBlock lBlock(*mObject);
        if (lBlock.IsOpen()) ReadTimeFields(*mObject, *lSettings);
    }
    mObject->FieldReadEnd();
}

void KVynReaderVyn::ReadGlobalCameraAndTimeSettings(KVynScene& pScene) {
    KVynGlobalCameraSettings* lCameras = pScene.GetGlobalCameraSettings();
    KVynGlobalTimeSettings* lTimes = pScene.GetGlobalTimeSettings();
    if (lCameras) lCameras->RestoreDefaultSettings();
    if (lTimes) lTimes->RestoreDefaultSettings();
    if (!mObject) return;
    IVynObject& lFile = *mObject;

    if (lCameras && lFile.FieldReadBegin("RendererSetting")) {
        {
            KVynReadBlock lBlock(lFile);
            if (lBlock.IsOpen()) {
                // A name the settings do not know leaves the current camera.
                if (lFile.FieldReadBegin("DefaultCamera")) {
                    KString const lName = ConvertCameraName(KString(lFile.FieldReadC()));
                    lFile.FieldReadEnd();
                    lCameras->SetDefaultCamera(lName.ToChars());
                }
                int lMode = 0;
                if (ReadFieldInt(lFile, "DefaultViewingMode", lMode))
                    lCameras->SetDefaultViewingMode(static_cast<KVynGlobalCameraSettings::EViewingMode>(lMode));
            }
        }
        lFile.FieldReadEnd();
    }

    if (!lFile.FieldReadBegin("Settings")) return;
    {
        KVynReadBlock lBlock(lFile);
        if (lBlock.IsOpen()) {
            while (lFile.FieldReadBegin("Camera")) {
                KString const lName = ConvertCameraName(KString(lFile.FieldReadC()));
                // A camera the table does not name is skipped with its block.
                KVynCamera* lCamera = lCameras ? SelectProducer(*lCameras, lName.ToChars()) : nullptr;
                if (lCamera) {
                    KVynReadBlock lCameraBlock(lFile);
                    if (lCameraBlock.IsOpen()) ReadKVynCamera(*lCamera);
                }
                lFile.FieldReadEnd();
            }
            if (lTimes) ReadTimeFields(lFile, *lTimes);
        }
    }
    lFile.FieldReadEnd();
}

}  // namespace vynsdk_400
