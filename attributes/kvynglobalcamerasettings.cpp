/*
 * Keeps a scene's default camera name and viewing mode together with a fixed set of producer
 * cameras. A constant table holds the name and view of each producer; construction creates the
 * cameras through the manager and then applies the table, and the destructor hands them back. A
 * new default name is checked against that table and the scene's nodes before it is stored, and a
 * refusal is recorded in the error object.
 */
#include "attributes/kvynglobalcamerasettings.h"

#include <cstring>

#include "attributes/kvyncamera.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// Indexed by EError, so the texts must stay in the order of that enumeration.
char const* const kCameraSettingsErrorTexts[KVynGlobalCameraSettings::eErrorCount] = {"Null parameter.",
                                                                                       "Unknown camera name."};

struct ProducerView {
    char const* mName;
    KVynCamera::ECameraProjectionType mProjection;
    double mNear;
    double mFar;
    double mPosition[3];
    double mUp[3];
};
// Rows follow EProducer, because row i sets up mProducers[i]. The top and bottom cameras sit on
// the Y axis, where an up vector along Y would be parallel to a view towards the origin, so theirs
// is -Z.
ProducerView const kProducers[KVynGlobalCameraSettings::eProducerCount] = {
    {"Producer Perspective", KVynCamera::ePerspective, 10.0, 4000.0, {0.0, 71.3, 287.5}, {0.0, 1.0, 0.0}},
    {"Producer Top", KVynCamera::eOrthogonal, 1.0, 30000.0, {0.0, 4000.0, 0.0}, {0.0, 0.0, -1.0}},
    {"Producer Bottom", KVynCamera::eOrthogonal, 1.0, 30000.0, {0.0, -4000.0, 0.0}, {0.0, 0.0, -1.0}},
    {"Producer Front", KVynCamera::eOrthogonal, 1.0, 30000.0, {0.0, 0.0, 4000.0}, {0.0, 1.0, 0.0}},
    {"Producer Back", KVynCamera::eOrthogonal, 1.0, 30000.0, {0.0, 0.0, -4000.0}, {0.0, 1.0, 0.0}},
    {"Producer Right", KVynCamera::eOrthogonal, 1.0, 30000.0, {4000.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    {"Producer Left", KVynCamera::eOrthogonal, 1.0, 30000.0, {-4000.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
};

}  // namespace

KVynGlobalCameraSettings::KVynGlobalCameraSettings(KVynSdkManager& pManager, KVynScene& pScene)
    : mManager(pManager), mScene(pScene), mDefaultViewingMode(eStandard), mError(kCameraSettingsErrorTexts, eErrorCount) {
    // The cameras must exist before RestoreDefaultSettings, which skips null entries.
    for (int i = 0; i < eProducerCount; ++i) mProducers[i] = mManager.CreateKVynCamera();
    RestoreDefaultSettings();
}

KVynGlobalCameraSettings::~KVynGlobalCameraSettings() {
    for (KVynCamera*& lCamera : mProducers) {
        if (lCamera) mManager.DestroyKVynNodeAttribute(lCamera);
        lCamera = nullptr;
    }
}

void KVynGlobalCameraSettings::RestoreDefaultSettings() {
    mDefaultCamera = kProducers[ePerspective].mName;
    mDefaultViewingMode = eStandard;
    for (int i = 0; i < eProducerCount; ++i) {
        KVynCamera* lCamera = mProducers[i];
        if (!lCamera) continue;
        ProducerView const& lView = kProducers[i];
        // Reset goes first, as it would otherwise undo the values set below.
        lCamera->Reset();
        lCamera->SetAngleOfView(40.0);
        lCamera->SetProjectionType(lView.mProjection);
        lCamera->SetNearPlane(lView.mNear);
        lCamera->SetFarPlane(lView.mFar);
        lCamera->SetPosition(KVynVector4(lView.mPosition[0], lView.mPosition[1], lView.mPosition[2], 1.0));
        lCamera->SetUpVector(KVynVector4(lView.mUp[0], lView.mUp[1], lView.mUp[2], 1.0));
    }
}

// On failure the previous default stays in place. Only the name is stored, so a node renamed later
// is not followed.
bool KVynGlobalCameraSettings::SetDefaultCamera(char const* pName) {
    if (!pName) {
        mError.SetLastErrorID(eNullParameter);
        return false;
    }
    // Fixed names are tried first and must match exactly, including case; the scene is searched
    // only when none fits.
    bool lKnown = std::strcmp(pName, "Camera Switcher") == 0;
    for (int i = 0; !lKnown && i < eProducerCount; ++i) lKnown = std::strcmp(pName, kProducers[i].mName) == 0;
    // The node search turns an empty name into "Name"; an empty name names
    // no camera, so it never reaches the search.
    if (!lKnown && *pName) {
        KVynNode* lRoot = mScene.GetRootNode();
        lKnown = lRoot && lRoot->FindChild(pName, true, false);
    }
    if (!lKnown) {
        mError.SetLastErrorID(eUnknownCameraName);
        return false;
    }
    mDefaultCamera = pName;
    return true;
}

KVynGlobalCameraSettings& KVynGlobalCameraSettings::operator=(KVynGlobalCameraSettings const& pOther) {
    if (&pOther == this) return *this;
    mDefaultCamera = pOther.mDefaultCamera;
    mDefaultViewingMode = pOther.mDefaultViewingMode;
    // Camera contents are copied, not pointers, so each object still destroys only the cameras it
    // created.
    for (int i = 0; i < eProducerCount; ++i)
        if (mProducers[i] && pOther.mProducers[i]) *mProducers[i] = *pOther.mProducers[i];
    return *this;
}

}  // namespace vynsdk_400
