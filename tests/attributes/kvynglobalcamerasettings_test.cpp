// The scene's default camera and its seven producer cameras.
#include <gtest/gtest.h>

#include "attributes/kvyncamera.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Checks the camera settings that a scene holds: the seven producer cameras with their presets,
// and the default camera, which is stored by name. A table pairs each producer camera's getter
// with its expected values, and one helper compares a settings object against a row, both on a new
// scene and after the scene is cleared. Further tests cover which names are accepted as default
// camera and how errors are reported. The rest check that assignment copies camera values but not
// the cameras themselves, and that clearing a scene also resets its light and time settings.
typedef KVynCamera* (KVynGlobalCameraSettings::*ProducerGetter)() const;

// mGet is a pointer to a member function, so one loop can go through the cameras although each has
// its own getter. mName labels failures.
struct ProducerCase {
    char const* mName;
    ProducerGetter mGet;
    KVynCamera::ECameraProjectionType mProjection;
    double mNear;
    double mFar;
    double mUp[3];
};

// The perspective camera has planes at 10 and 4000; the six orthogonal ones share 1 and 30000. Top
// and Bottom take negative Z as up, the other five positive Y. The test for distinct cameras loops
// to a literal 7, which has to follow the number of rows here.
ProducerCase const kProducerCases[] = {
    {"Producer Perspective", &KVynGlobalCameraSettings::GetCameraProducerPerspective, KVynCamera::ePerspective, 10.0,
     4000.0, {0.0, 1.0, 0.0}},
    {"Producer Top", &KVynGlobalCameraSettings::GetCameraProducerTop, KVynCamera::eOrthogonal, 1.0, 30000.0,
     {0.0, 0.0, -1.0}},
    {"Producer Bottom", &KVynGlobalCameraSettings::GetCameraProducerBottom, KVynCamera::eOrthogonal, 1.0, 30000.0,
     {0.0, 0.0, -1.0}},
    {"Producer Front", &KVynGlobalCameraSettings::GetCameraProducerFront, KVynCamera::eOrthogonal, 1.0, 30000.0,
     {0.0, 1.0, 0.0}},
    {"Producer Back", &KVynGlobalCameraSettings::GetCameraProducerBack, KVynCamera::eOrthogonal, 1.0, 30000.0,
     {0.0, 1.0, 0.0}},
    {"Producer Right", &KVynGlobalCameraSettings::GetCameraProducerRight, KVynCamera::eOrthogonal, 1.0, 30000.0,
     {0.0, 1.0, 0.0}},
    {"Producer Left", &KVynGlobalCameraSettings::GetCameraProducerLeft, KVynCamera::eOrthogonal, 1.0, 30000.0,
     {0.0, 1.0, 0.0}},
};

// Checks one camera against its row; the 40 degree angle of view, the zero position and the
// missing node are common to the seven. A failed ASSERT returns from this helper only, so the
// caller's loop continues with the next camera.
void ExpectPreset(KVynGlobalCameraSettings const& pSettings, ProducerCase const& pCase) {
    SCOPED_TRACE(pCase.mName);
    // The parentheses around pSettings.*pCase.mGet are required, because a function call binds
    // more tightly than the .* operator.
    KVynCamera* lCamera = (pSettings.*pCase.mGet)();
    ASSERT_NE(nullptr, lCamera);
    EXPECT_NEAR(40.0, lCamera->GetAngleOfView(), 1e-9);
    EXPECT_EQ(pCase.mProjection, lCamera->GetProjectionType());
    EXPECT_DOUBLE_EQ(pCase.mNear, lCamera->GetNearPlane());
    EXPECT_DOUBLE_EQ(pCase.mFar, lCamera->GetFarPlane());
    KVynVector4 const lUp = lCamera->GetUpVector();
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(pCase.mUp[i], lUp[i]) << "component " << i;
    EXPECT_DOUBLE_EQ(1.0, lUp[3]);
    // Producer cameras sit on no node, so the position cannot hold.
    KVynVector4 const lPosition = lCamera->GetPosition();
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(0.0, lPosition[i]);
    EXPECT_EQ(nullptr, lCamera->GetNode());
}

class GlobalCameraSettings : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use mScene
    // and mSettings without checking them again.
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        ASSERT_NE(nullptr, mScene);
        mSettings = mScene->GetGlobalCameraSettings();
        ASSERT_NE(nullptr, mSettings);
    }

    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynGlobalCameraSettings* mSettings = nullptr;
};

TEST_F(GlobalCameraSettings, FreshSettingsCarryTheProducerPresets) {
    EXPECT_STREQ("Producer Perspective", mSettings->GetDefaultCamera());
    EXPECT_EQ(KVynGlobalCameraSettings::eStandard, mSettings->GetDefaultViewingMode());
    for (ProducerCase const& lCase : kProducerCases) ExpectPreset(*mSettings, lCase);

    // Seven distinct cameras.
    for (size_t i = 0; i < 7; ++i)
        for (size_t j = i + 1; j < 7; ++j)
            EXPECT_NE((mSettings->*kProducerCases[i].mGet)(), (mSettings->*kProducerCases[j].mGet)());
}

// Alters one orthogonal camera, the perspective camera, the default name and the viewing mode,
// then clears the scene. The cameras must be reset in place: a caller that holds a camera pointer
// from before the clear still has the current one afterwards.
TEST_F(GlobalCameraSettings, RestoreKeepsTheCamerasAndReinitialisesThem) {
    KVynCamera* lTop = mSettings->GetCameraProducerTop();
    KVynCamera* lPerspective = mSettings->GetCameraProducerPerspective();
    lTop->SetProjectionType(KVynCamera::ePerspective);
    lTop->SetNearPlane(500.0);
    lTop->SetUpVector(KVynVector4(1.0, 0.0, 0.0, 1.0));
    lPerspective->SetAngleOfView(90.0);
    lPerspective->SetFarPlane(20.0);
    ASSERT_TRUE(mSettings->SetDefaultCamera("Producer Left"));
    mSettings->SetDefaultViewingMode(KVynGlobalCameraSettings::eXRay);

    mScene->Clear();
    EXPECT_EQ(lTop, mSettings->GetCameraProducerTop());
    EXPECT_EQ(lPerspective, mSettings->GetCameraProducerPerspective());
    EXPECT_STREQ("Producer Perspective", mSettings->GetDefaultCamera());
    EXPECT_EQ(KVynGlobalCameraSettings::eStandard, mSettings->GetDefaultViewingMode());
    // Goes through the seven cameras and not just the two altered ones, so a reset that gave one
    // camera another's preset would be noticed.
    for (ProducerCase const& lCase : kProducerCases) ExpectPreset(*mSettings, lCase);
}

TEST_F(GlobalCameraSettings, DefaultCameraNames) {
    KVynNode* lGroup = mManager.CreateKVynNode("Group");
    KVynNode* lShot = mManager.CreateKVynNode("ShotCam");
    // The name the node search would put in place of an empty one.
    KVynNode* lPlaceholder = mManager.CreateKVynNode("Name");
    ASSERT_TRUE(lGroup && lShot && lPlaceholder);
    mScene->GetRootNode()->AddChild(lGroup);
    // ShotCam sits below Group, not directly under the root, so accepting it shows that the search
    // goes past the root's own children.
    lGroup->AddChild(lShot);
    lGroup->AddChild(lPlaceholder);

    struct Case {
        char const* mName;
        bool mAccepted;
    };
    // Names must match exactly: a change of case or a trailing space is refused. "Camera Switcher"
    // is accepted although this test creates no such node, and so is "Group", to which no camera
    // was attached.
    Case const lCases[] = {
        {"Producer Top", true},     {"Producer Left", true},    {"Camera Switcher", true},
        {"ShotCam", true},          {"Group", true},            {"producer top", false},
        {"Producer Top ", false},   {"Producer", false},        {"camera switcher", false},
        {"NoSuchNode", false},      {"", false},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // Each row starts from a known default and with no error recorded. Without this, an error
        // left by an earlier refused row could satisfy the checks of the next one.
        ASSERT_TRUE(mSettings->SetDefaultCamera("Producer Front"));
        mSettings->GetError().ClearLastError();
        EXPECT_EQ(lCase.mAccepted, mSettings->SetDefaultCamera(lCase.mName));
        if (lCase.mAccepted) {
            EXPECT_STREQ(lCase.mName, mSettings->GetDefaultCamera());
        } else {
            // A refused name must not overwrite the stored one, so the default is still the name
            // set at the start of the row.
            EXPECT_STREQ("Producer Front", mSettings->GetDefaultCamera());
            EXPECT_EQ(KVynGlobalCameraSettings::eUnknownCameraName, mSettings->GetLastErrorID());
            EXPECT_STREQ("Unknown camera name.", mSettings->GetLastErrorString());
        }
    }

    // Null is reported with its own error code, separate from an unknown name, and likewise keeps
    // the current default.
    EXPECT_FALSE(mSettings->SetDefaultCamera(nullptr));
    EXPECT_EQ(KVynGlobalCameraSettings::eNullParameter, mSettings->GetLastErrorID());
    EXPECT_STREQ("Null parameter.", mSettings->GetLastErrorString());
    EXPECT_STREQ("Producer Front", mSettings->GetDefaultCamera());

    // A success leaves the last error in place.
    EXPECT_TRUE(mSettings->SetDefaultCamera("ShotCam"));
    EXPECT_EQ(KVynGlobalCameraSettings::eNullParameter, mSettings->GetLastErrorID());
}

// Builds a single chain of 300 nodes, each the child of the one before, with "Deep" as the last.
// The search has to follow the whole chain to accept the name.
TEST_F(GlobalCameraSettings, DefaultCameraNodeFoundDeepInTheTree) {
    KVynNode* lParent = mScene->GetRootNode();
    for (int i = 0; i < 300; ++i) {
        KString lName("Link");
        lName += i;
        KVynNode* lNode = mManager.CreateKVynNode(i == 299 ? "Deep" : lName.ToChars());
        ASSERT_NE(nullptr, lNode);
        ASSERT_TRUE(lParent->AddChild(lNode));
        lParent = lNode;
    }
    EXPECT_TRUE(mSettings->SetDefaultCamera("Deep"));
    EXPECT_STREQ("Deep", mSettings->GetDefaultCamera());
}

// Assigns one scene's settings to another's. The changes touch the name, the viewing mode and
// three different cameras, so a copy that skips one of them is caught.
TEST_F(GlobalCameraSettings, CopyKeepsItsOwnCameras) {
    KVynScene* lOtherScene = mManager.CreateKVynScene();
    ASSERT_NE(nullptr, lOtherScene);
    KVynGlobalCameraSettings& lCopy = *lOtherScene->GetGlobalCameraSettings();

    ASSERT_TRUE(mSettings->SetDefaultCamera("Producer Back"));
    mSettings->SetDefaultViewingMode(KVynGlobalCameraSettings::eModelsOnly);
    mSettings->GetCameraProducerTop()->SetNearPlane(25.0);
    mSettings->GetCameraProducerLeft()->SetUpVector(KVynVector4(0.0, 0.0, 1.0, 1.0));
    mSettings->GetCameraProducerFront()->SetBackgroundColor(KVynColor(0.5, 0.25, 0.125, 1.0));

    lCopy = *mSettings;
    EXPECT_STREQ("Producer Back", lCopy.GetDefaultCamera());
    EXPECT_EQ(KVynGlobalCameraSettings::eModelsOnly, lCopy.GetDefaultViewingMode());
    // The pointers must differ while the values agree. If the assignment shared camera pointers,
    // the later change of the near plane to 70 would also appear in the copy.
    EXPECT_NE(mSettings->GetCameraProducerTop(), lCopy.GetCameraProducerTop());
    EXPECT_DOUBLE_EQ(25.0, lCopy.GetCameraProducerTop()->GetNearPlane());
    EXPECT_DOUBLE_EQ(1.0, lCopy.GetCameraProducerLeft()->GetUpVector()[2]);
    EXPECT_NEAR(0.25, lCopy.GetCameraProducerFront()->GetBackgroundColor().mGreen, 1e-6);
    EXPECT_EQ(KVynCamera::eOrthogonal, lCopy.GetCameraProducerBottom()->GetProjectionType());

    // Later changes to the source stay out of the copy.
    mSettings->GetCameraProducerTop()->SetNearPlane(70.0);
    EXPECT_DOUBLE_EQ(25.0, lCopy.GetCameraProducerTop()->GetNearPlane());

    // Assigning to itself changes nothing.
    KVynGlobalCameraSettings& lAlias = lCopy;
    KVynCamera* lTop = lCopy.GetCameraProducerTop();
    lCopy = lAlias;
    EXPECT_EQ(lTop, lCopy.GetCameraProducerTop());
    EXPECT_DOUBLE_EQ(25.0, lCopy.GetCameraProducerTop()->GetNearPlane());
    EXPECT_STREQ("Producer Back", lCopy.GetDefaultCamera());
}

// Clearing the scene must reset the light, time and camera settings together while keeping the
// objects, so pointers fetched before the call stay in use. Each value is first moved away from
// its default, since otherwise the checks would pass without any reset.
TEST_F(GlobalCameraSettings, SceneClearRestoresAllThreeSettings) {
    KVynGlobalLightSettings* lLight = mScene->GetGlobalLightSettings();
    KVynGlobalTimeSettings* lTime = mScene->GetGlobalTimeSettings();
    ASSERT_TRUE(lLight && lTime);
    lLight->AddShadowPlane(KVynGlobalLightSettings::KVynShadowPlane());
    lLight->SetShadowIntensity(50.0);
    lTime->AddTimeMarker(KVynGlobalTimeSettings::KVynTimeMarker());
    // Marker 0 can be selected only because one was added just before. After the clear the list is
    // empty, so the current marker has to return to -1 and not stay at an index that no longer
    // exists.
    ASSERT_TRUE(lTime->SetCurrentTimeMarker(0));
    lTime->SetTimeMode(3);
    ASSERT_TRUE(mSettings->SetDefaultCamera("Producer Right"));

    mScene->Clear();
    EXPECT_EQ(lLight, mScene->GetGlobalLightSettings());
    EXPECT_EQ(lTime, mScene->GetGlobalTimeSettings());
    EXPECT_EQ(0, lLight->GetShadowPlaneCount());
    EXPECT_DOUBLE_EQ(0.0, lLight->GetShadowIntensity());
    EXPECT_EQ(0, lTime->GetTimeMarkerCount());
    EXPECT_EQ(-1, lTime->GetCurrentTimeMarker());
    EXPECT_EQ(6, lTime->GetTimeMode());
    EXPECT_STREQ("Producer Perspective", mSettings->GetDefaultCamera());
}

}  // namespace
