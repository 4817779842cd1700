// KVynGlobalCameraSettings: the scene's default camera and its seven
// producer cameras (perspective and the six orthographic views), which it
// creates and destroys through the manager.
#pragma once

#include <cstdint>

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynCamera;
class KVynScene;
class KVynSdkManager;

class KVynGlobalCameraSettings {
public:
    enum EError { eNullParameter = 0, eUnknownCameraName, eErrorCount };
    enum EViewingMode : int32_t { eStandard = 0, eXRay = 1, eModelsOnly = 2 };
    enum EProducer { ePerspective = 0, eTop, eBottom, eFront, eBack, eRight, eLeft, eProducerCount };

    KVynGlobalCameraSettings(KVynSdkManager& pManager, KVynScene& pScene);
    ~KVynGlobalCameraSettings();

    // "Producer Perspective", viewing mode 0, each producer camera reset to
    // its view.
    void RestoreDefaultSettings();

    // A producer name, "Camera Switcher" or a node under the scene root.
    bool SetDefaultCamera(char const* pName);
    char const* GetDefaultCamera() const { return mDefaultCamera.ToChars(); }
    void SetDefaultViewingMode(EViewingMode pMode) { mDefaultViewingMode = pMode; }
    EViewingMode GetDefaultViewingMode() const { return mDefaultViewingMode; }

    KVynCamera* GetCameraProducerPerspective() const { return mProducers[ePerspective]; }
    KVynCamera* GetCameraProducerTop() const { return mProducers[eTop]; }
    KVynCamera* GetCameraProducerBottom() const { return mProducers[eBottom]; }
    KVynCamera* GetCameraProducerFront() const { return mProducers[eFront]; }
    KVynCamera* GetCameraProducerBack() const { return mProducers[eBack]; }
    KVynCamera* GetCameraProducerRight() const { return mProducers[eRight]; }
    KVynCamera* GetCameraProducerLeft() const { return mProducers[eLeft]; }

    // Name, viewing mode and the producer cameras one by one.
    KVynGlobalCameraSettings& operator=(KVynGlobalCameraSettings const& pOther);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }

private:
    KVynGlobalCameraSettings(KVynGlobalCameraSettings const&) = delete;

    KVynSdkManager& mManager;
    KVynScene& mScene;
    KString mDefaultCamera;
    EViewingMode mDefaultViewingMode;
    KVynCamera* mProducers[eProducerCount];
    KError mError;
};

}  // namespace vynsdk_400
