// Lights and cameras through the import road: the field-of-view modifier,
// host lights by type with static and animated values, cameras with their
// aim and up nodes taken by role and parented, the focal length from the
// field of view, and field-of-view keys outside the usable range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "animationfixture.h"
#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynnull.h"
#include "host/vynmodifier.h"
#include "hostimport/import/vynfovtofocallengthmodifier.h"
#include "vesk/mfncamera.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnlight.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Degrees to radians, pi / 180, for std::tan and for host angles, which come back in radians.
double const kLightCameraTestDeg = 0.017453292519943295;

// Each expected value is aperture / tan(angle / 2) * 0.5, with the aperture in millimetres. Mode 1
// takes the width, mode 2 the height, and mode 0 the width times the squeeze: 20 * 2 = 40 in the
// second row. An angle of 0 is held at 1, hence the half angle of 0.5 in its row, and 180 is held
// at 179, hence 89.5.
TEST(FovToFocalLength, ValuesModesAndBounds) {
    struct Case {
        double mFov;
        int mMode;
        double mWidth, mHeight, mSqueeze;
        double mWant;
    } const kCases[] = {
        {40.0, 1, 20.7264, 10.0, 1.0, 20.7264 / std::tan(20.0 * kLightCameraTestDeg) * 0.5},
        {40.0, 0, 20.0, 10.0, 2.0, 40.0 / std::tan(20.0 * kLightCameraTestDeg) * 0.5},
        // Height only: the squeeze does not apply.
        {40.0, 2, 20.0, 10.0, 2.0, 10.0 / std::tan(20.0 * kLightCameraTestDeg) * 0.5},
        // Held in 1 to 179 degrees; NaN reads as 40.
        {0.0, 1, 20.0, 10.0, 1.0, 20.0 / std::tan(0.5 * kLightCameraTestDeg) * 0.5},
        {-10.0, 1, 20.0, 10.0, 1.0, 20.0 / std::tan(0.5 * kLightCameraTestDeg) * 0.5},
        {180.0, 1, 20.0, 10.0, 1.0, 20.0 / std::tan(89.5 * kLightCameraTestDeg) * 0.5},
        {360.0, 1, 20.0, 10.0, 1.0, 20.0 / std::tan(89.5 * kLightCameraTestDeg) * 0.5},
        {std::nan(""), 1, 20.0, 10.0, 1.0, 20.0 / std::tan(20.0 * kLightCameraTestDeg) * 0.5},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mFov);
        VynFOVToFocalLengthModifier m(c.mWidth, c.mHeight, c.mSqueeze, c.mMode);
        double const f = m.Modify(c.mFov);
        // The tolerance is relative because the results run from about 0.09 mm at 179 degrees to
        // over 1100 mm at 1 degree.
        EXPECT_NEAR(f, c.mWant, 1e-9 * c.mWant);
        EXPECT_TRUE(std::isfinite(f) && f > 0.0);
        // The integer overload must give the double result cut down to a whole number, here 28 for
        // the first row.
        EXPECT_EQ(m.Modify(static_cast<int>(40)), static_cast<int>(m.Modify(40.0)));
    }
    // 40 degrees across 0.816 inch: about 28.47 mm. The inverse of the
    // export's modifier, and its derivative the inverse slope.
    VynFOVToFocalLengthModifier m(0.816 * 25.4, 0.612 * 25.4, 1.0, 1);
    EXPECT_NEAR(m.Modify(40.0), 28.47, 0.01);
    VynFocalLengthToFOVModifier lBack(0.816 * 25.4, 0.612 * 25.4, 1.0, 1);
    EXPECT_NEAR(lBack.Modify(m.Modify(40.0)), 40.0, 1e-9);
    // Slopes of inverse functions multiply to 1 only at matching points, so the way back is taken
    // at the focal length that 40 degrees gives, not at 40.
    EXPECT_NEAR(m.Derivative(40.0) * lBack.Derivative(m.Modify(40.0)), 1.0, 1e-9);
    // A central difference over 0.002 degrees checks the derivative independently and fixes its
    // unit as millimetres per degree.
    EXPECT_NEAR(m.Derivative(40.0), (m.Modify(40.001) - m.Modify(39.999)) / 0.002, 1e-4);
    // Below 1 degree the value is held constant, so the slope there is zero.
    EXPECT_EQ(m.Derivative(0.5), 0.0);
}

// Builders for the camera scenes, and a path reader for checking where a node ended up on the
// host.
class ImportLightCameraRoad : public AnimationImportTest {
protected:
    static KVynNode* Null(KVynSdkManager& m, KVynNode& pParent, char const* pName) {
        KVynNode* n = Child(m, pParent, pName);
        n->SetNodeAttribute(m.CreateKVynNull());
        return n;
    }
    // Gives each test camera the same film back, in inches. The focal length test builds its own
    // modifier from these figures (0.816 and 0.612 inch, squeeze 1, horizontal), so both places
    // must change together.
    static KVynCamera* CameraOn(KVynSdkManager& m, KVynNode* pNode) {
        KVynCamera* c = m.CreateKVynCamera();
        pNode->SetNodeAttribute(c);
        c->SetApertureWidth(0.816);
        c->SetApertureHeight(0.612);
        c->SetSqueezeRatio(1.0);
        c->SetApertureMode(KVynCameraTypes::eHorizontal);
        c->SetNearPlane(0.5);
        c->SetFarPlane(2000.0);
        return c;
    }
    // Returns the full path, so comparing it checks the parents as well as the name.
    static std::string Path(char const* pName) { return HostPath(pName).fullPathName().str(); }
};

TEST_F(ImportLightCameraRoad, LightsByTypeWithTheirValues) {
    struct Case {
        char const* mName;
        // Kept as an int so that 7, which matches no light type, can be cast into the file.
        int mType;
        MFn::Type mKind;
    } const kCases[] = {{"bulb", 0, MFn::kPointLight}, {"sun", 1, MFn::kDirectionalLight}, {"spot", 2, MFn::kSpotLight}, {"odd", 7, MFn::kInvalid}};
    std::string const lPath = WriteScene("lights.vyn", [&](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        // Keeps the nodes in the order of kCases, so that defaults and keys can be set after the
        // take is created. Index 2 is therefore the spot light.
        std::vector<KVynNode*> lNodes;
        for (Case const& c : kCases) {
            KVynNode* n = Child(m, r, c.mName);
            KVynLight* l = m.CreateKVynLight();
            n->SetNodeAttribute(l);
            l->SetLightType(static_cast<KVynLightTypes::ELightType>(c.mType));
            lNodes.push_back(n);
        }
        s.CreateTake("Take 001");
        for (KVynNode* n : lNodes) {
            KVynLight* l = n->GetLight();
            KVynColor lColour(0.25, 0.5, 0.75, 1.0);
            l->SetDefaultColor(lColour);
            l->SetDefaultIntensity(50.0);
            l->SetDefaultConeAngle(30.0);
        }
        // Only the spot light is animated. Its keys replace the static 50 and 30 given above,
        // while the other lights keep theirs and show the unanimated case.
        KVynTakeNode* t = TakeOf(*lNodes[2]);
        Key(t->GetLightIntensity(), 0.0, 100.0f);
        Key(t->GetLightIntensity(), 1.0, 250.0f);
        Key(t->GetLightConeAngle(), 0.0, 20.0f);
        Key(t->GetLightConeAngle(), 1.0, 60.0f);
    });
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        // kInvalid marks the light that must not reach the host at all; its only trace is the log
        // line checked after the loop.
        if (c.mKind == MFn::kInvalid) {
            EXPECT_FALSE(HostHas(c.mName));
            continue;
        }
        MDagPath p = HostPath(c.mName);
        ASSERT_TRUE(p.hasFn(c.mKind));
        EXPECT_TRUE(HostHas((std::string(c.mName) + "Shape").c_str()));
        MFnLight l(p);
        MColor const k = l.color();
        EXPECT_NEAR(k.g, 0.5, 1e-6);
        if (c.mKind != MFn::kSpotLight) {
            // Intensity is in percent in the file and a factor on the host: 50 becomes 0.5.
            EXPECT_NEAR(l.intensity(), 0.5, 1e-6);
            // A static value must be set directly and leave no animation curve behind.
            EXPECT_FALSE(HasCurve((std::string(c.mName) + "Shape.intensity").c_str()));
        }
    }
    EXPECT_NE(LogText().find("Light of an unknown type left out: odd"), std::string::npos) << LogText();
    using Keys = std::vector<std::pair<double, double>>;
    Keys const lIntensity = KeysOf("spotShape.intensity");
    // Exactly two keys shows that the curve was carried over key by key and not resampled.
    ASSERT_EQ(lIntensity.size(), 2u);
    // The same percent scale applies to keys: 250 / 100 = 2.5.
    EXPECT_NEAR(lIntensity[1].second, 2.5, 1e-6);
    Keys const lCone = KeysOf("spotShape.coneAngle");
    ASSERT_EQ(lCone.size(), 2u);
    // Cone angles are degrees in the file and radians on the host.
    EXPECT_NEAR(lCone[0].second, 20.0 * kLightCameraTestDeg, 1e-6);
    EXPECT_NEAR(lCone[1].second, 60.0 * kLightCameraTestDeg, 1e-6);
}

// An aimed camera in a camera group under a scene node: the camera, aim
// and up transforms named after their scene nodes by role, the group under
// the node's host node; a plain camera at the world stays there.
TEST_F(ImportLightCameraRoad, CamerasWithAimAndUpByRole) {
    // Writes three cameras: shot with aim and up, plain with neither, and two with an aim only.
    // The aim and up nodes are tied to their camera by SetTarget and SetTargetUp, which is what
    // gives them their role.
    std::string const lPath = WriteScene("cameras.vyn", [&](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        KVynNode* lRig = Null(m, r, "rig");
        KVynNode* lGroup = Null(m, *lRig, "shot_group");
        KVynNode* lCam = Child(m, *lGroup, "shot");
        CameraOn(m, lCam)->SetProjectionType(KVynCameraTypes::eOrthographic);
        KVynNode* lAim = Null(m, *lGroup, "shot_aim");
        KVynNode* lUp = Null(m, *lGroup, "shot_up");
        lCam->SetTarget(lAim);
        lCam->SetTargetUp(lUp);
        KVynNode* lPlain = Child(m, r, "plain");
        CameraOn(m, lPlain);
        KVynNode* lSecond = Null(m, r, "two_group");
        KVynNode* lTwo = Child(m, *lSecond, "two");
        CameraOn(m, lTwo);
        KVynNode* lTwoAim = Null(m, *lSecond, "two_aim");
        lTwo->SetTarget(lTwoAim);
        s.CreateTake("Take 001");
    });
    SetMode(KVynUserParams::kCreate);
    ASSERT_TRUE(ImportTake(lPath)) << LogText();
    EXPECT_EQ(Path("shot"), "|rig|shot_group|shot");
    EXPECT_EQ(Path("shot_aim"), "|rig|shot_group|shot_aim");
    EXPECT_EQ(Path("shot_up"), "|rig|shot_group|shot_up");
    // The group is a plain null in the file but must be the look-at node on the host that ties
    // camera, aim and up together.
    EXPECT_TRUE(HostPath("shot_group").hasFn(MFn::kLookAt));
    EXPECT_EQ(Path("two"), "|two_group|two");
    EXPECT_EQ(Path("two_aim"), "|two_group|two_aim");
    EXPECT_EQ(Path("plain"), "|plain");
    MFnCamera c(HostPath("shot"));
    EXPECT_TRUE(c.isOrtho());
    EXPECT_DOUBLE_EQ(c.nearClippingPlane(), 0.5);
    EXPECT_DOUBLE_EQ(c.farClippingPlane(), 2000.0);
    EXPECT_EQ(c.filmFit(), MFnCamera::kHorizontalFilmFit);
    // The aperture stays in inches; only the focal length calculation needs millimetres.
    EXPECT_NEAR(c.horizontalFilmAperture(), 0.816, 1e-12);
    EXPECT_EQ(vesk::CommandCount("cameraMakeNode"), 3u);
    // The last camera written is two, which has an aim but no up node, and its command carries 2.
    EXPECT_EQ(vesk::Commands("cameraMakeNode").back(), "cameraMakeNode 2 \"\"");
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
}

// A refused camera command stops that camera with a log line; the import
// reports the failure and goes on.
TEST_F(ImportLightCameraRoad, RefusedCameraStopsThatCamera) {
    std::string const lPath = WriteScene("refused.vyn", [&](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        CameraOn(m, Child(m, r, "first"));
        Null(m, r, "other");
    });
    // Must be set before the import. The file holds a single camera, so the first call is the one
    // for it.
    vesk::FailNth("cameraMakeNode", 1);
    EXPECT_FALSE(ImportTake(lPath, nullptr));
    EXPECT_FALSE(HostHas("first"));
    // The node written after the refused camera still arrives, so the failure did not end the
    // import.
    EXPECT_TRUE(HostHas("other"));
    EXPECT_NE(LogText().find("Camera not made"), std::string::npos) << LogText();
}

// Field-of-view keys of 0, 180, 360 and -10 give finite focal lengths in
// range, with a log line; user slopes follow the chain rule.
TEST_F(ImportLightCameraRoad, FocalLengthFromFieldOfView) {
    std::string const lPath = WriteScene("fov.vyn", [&](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        KVynNode* a = Child(m, r, "wild");
        CameraOn(m, a);
        KVynNode* b = Child(m, r, "smooth");
        CameraOn(m, b);
        s.CreateTake("Take 001");
        KFCurve* f = TakeOf(*a)->GetCameraFieldOfView();
        double t = 0.0;
        // Puts the keys one second apart, at 0 to 4 seconds. Four lie outside the usable range and
        // the last, 40, lies inside it as a control.
        for (float v : {0.0f, 180.0f, 360.0f, -10.0f, 40.0f}) Key(f, t++, v);
        KFCurve* g = TakeOf(*b)->GetCameraFieldOfView();
        // Going from 40 to 50 degrees in one second with slopes of 10 per second is a straight
        // line, so the expected slope is known exactly.
        SlopeKey(g, 0.0, 40.0f, KFCURVE_TANGEANT_USER, 10.0f, 10.0f);
        SlopeKey(g, 1.0, 50.0f, KFCURVE_TANGEANT_USER, 10.0f, 10.0f);
    });
    VynVeskImport d;
    // Stays -1 if the inspector is never called and becomes -2 if it finds no curve, so a failure
    // tells the two apart.
    int lFovKeys = -1;
    d.SetSceneInspector([&](KVynScene& s) {
        // The first child is wild, because it is written first.
        KVynNode* n = s.GetRootNode()->GetChild(0);
        KVynTakeNode* t = n ? n->GetCurrentTakeNode() : nullptr;
        lFovKeys = t && t->GetCameraFieldOfView() ? t->GetCameraFieldOfView()->KeyGetCount() : -2;
    });
    ASSERT_TRUE(ImportTake(lPath, "Take 001", &d)) << LogText();
    // All five keys are in the scene that was read, so a wrong count on the host would point to
    // the conversion.
    EXPECT_EQ(lFovKeys, 5);
    VynFOVToFocalLengthModifier m(0.816 * 25.4, 0.612 * 25.4, 1.0, 1);
    std::vector<std::pair<double, double>> const lKeys = KeysOf("wildShape.focalLength");
    ASSERT_EQ(lKeys.size(), 5u);
    // The file order 0, 180, 360, -10, 40 becomes 1, 179, 179, 1, 40 once held in range. The keys
    // stay separate even where two neighbours get the same value.
    double const kWant[5] = {m.Modify(1.0), m.Modify(179.0), m.Modify(179.0), m.Modify(1.0), m.Modify(40.0)};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(std::isfinite(lKeys[i].second) && lKeys[i].second > 0.0);
        // Relative again, as the values run from about 0.09 to about 1190 mm.
        EXPECT_NEAR(lKeys[i].second, kWant[i], 1e-4 * kWant[i]) << i;
    }
    // One line covers the whole curve and counts the held keys: all but the 40.
    EXPECT_NE(LogText().find("Field of view outside 1 to 179 degrees held at the bound (4 keys): wild"), std::string::npos) << LogText();
    // The out slope of the first key: 10 degrees per second through the
    // modifier's derivative at 40 degrees, per user-interface time unit.
    MFnAnimCurve h(HostPlug("smoothShape.focalLength"));
    double x = 0, y = 0;
    ASSERT_TRUE(h.getTangent(0, x, y, false));
    // By the chain rule the derivative at 40 degrees is about -0.773 mm per degree, so 10 degrees
    // per second give -7.73 mm per second. Dividing by the interface units in a second makes that
    // about -0.322 per frame at 24 frames. The sign is negative because a wider view means a
    // shorter lens.
    EXPECT_NEAR(y / x, 10.0 * m.Derivative(40.0) / MTime(1.0, MTime::kSeconds).as(MTime::uiUnit()), 1e-3);
    EXPECT_NEAR(h.value(1), m.Modify(50.0), 1e-3);
}

}  // namespace
}  // namespace vynsdk_400
