// Lights and cameras of the export: default values, animation into
// "Take 001", clipping planes, film fit, and focal length as field of view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "curves/kfcurve.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynmodifier.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "kernel/time/ktime.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfncamera.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Finds a plug from a "node.attribute" text by way of a selection list. No status is read here, so
// the node must already be in the scene when this is called.
MPlug PlugOf(char const* pName) {
    MSelectionList l;
    l.add(pName);
    MPlug p;
    l.getPlug(0, p);
    return p;
}

KTime Ticks(double s) {
    KTime t;
    t.SetSecondDouble(s);
    return t;
}

class ExportLightCamera : public ExportTest {
protected:
    // The export goes to lc.vyn in the test's own directory. A failed export is only an EXPECT, so
    // the look-up still runs, and callers assert that the node is not null. The tests keep the
    // exporter passed in alive while they read the node.
    VynVeskNode* Exported(VynVeskExport& pExport, char const* pPath) {
        EXPECT_TRUE(pExport.Export(mDir.File("lc.vyn").c_str()));
        return pExport.FindByPath(pPath);
    }
    // The values enter the host curve as they are, so an angle is given in radians here, while
    // setAttr takes it in degrees.
    static void Key(char const* pPlug, double t0, double v0, double t1, double v1) {
        MFnAnimCurve c;
        c.create(PlugOf(pPlug));
        c.addKey(MTime(t0, MTime::kSeconds), v0);
        c.addKey(MTime(t1, MTime::kSeconds), v1);
    }

};

TEST(FocalLengthToFov, ApertureModesAndBounds) {
    // 1.417 and 0.945 are inches; times 25.4 they are millimetres, the unit of the focal length.
    // The last argument picks the side: 1 uses the width, 2 the height.
    VynFocalLengthToFOVModifier lWidth(1.417 * 25.4, 0.945 * 25.4, 1.0, 1);
    EXPECT_NEAR(lWidth.Modify(35.0), 2 * std::atan(0.5 * 35.9918 / 35) * 57.29577951308232, 1e-9);
    EXPECT_NEAR(lWidth.Modify(35.0), 54.43, 0.01);
    // An integer argument gives whole degrees: 54.43 becomes 54.
    EXPECT_EQ(lWidth.Modify(35), 54);
    VynFocalLengthToFOVModifier lHeight(1.417 * 25.4, 0.945 * 25.4, 1.0, 2);
    EXPECT_NEAR(lHeight.Modify(35.0), 2 * std::atan(0.5 * 0.945 * 25.4 / 35) * 57.29577951308232, 1e-9);
    // A focal length that is not positive, or a huge one, stays in 1-179.
    for (double f : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) EXPECT_DOUBLE_EQ(lWidth.Modify(f), 179.0) << f;
    // The formula alone would give about 0.000002 degrees here; the lower bound raises it to 1.
    EXPECT_DOUBLE_EQ(lWidth.Modify(1e9), 1.0);
    // The derivative: the chain rule's factor.
    double h = 1e-5;
    // A central difference is the reference. At 35 the angle of 54.43 is far from both bounds, so
    // neither sample is clamped.
    EXPECT_NEAR(lWidth.Derivative(35.0), (lWidth.Modify(35.0 + h) - lWidth.Modify(35.0 - h)) / (2 * h), 1e-6);
}

// Light defaults and animation: intensity times 100, the cone in degrees.
TEST_F(ExportLightCamera, LightValuesAndCurves) {
    Cmd("createNode transform -n key");
    Cmd("createNode spotLight -n keyShape -p key");
    Cmd("setAttr keyShape.intensity 1.5");
    Cmd("setAttr keyShape.color 0.25 0.5 1");
    Key("keyShape.coneAngle", 0.0, 0.5, 1.0, 1.0);
    VynVeskExport lExport;
    VynVeskNode* n = Exported(lExport, "|key");
    ASSERT_NE(n, nullptr);
    KVynTakeNode* d = n->GetDefaultTakeNode();
    EXPECT_FLOAT_EQ(d->GetLightIntensity()->GetValue(), 150.0f);
    EXPECT_FLOAT_EQ(d->GetColorG()->GetValue(), 0.5f);
    ASSERT_TRUE(n->SetCurrentTakeNode("Take 001"));
    KVynTakeNode* t = n->GetCurrentTakeNode();
    ASSERT_EQ(t->GetLightConeAngle()->KeyGetCount(), 2);
    // The second key, 1.0 radian in the host, is 180 / pi degrees.
    EXPECT_NEAR(t->GetLightConeAngle()->KeyGetPtr(1)->GetValue(), 57.2957795, 1e-4);
    // Nothing animates the intensity, so "Take 001" has no key for it; the 150 is read from the
    // default take.
    EXPECT_EQ(t->GetLightIntensity()->KeyGetCount(), 0);

    vesk::ResetSession();
    Cmd("createNode transform -n bulb");
    Cmd("createNode pointLight -n bulbShape -p bulb");
    Key("bulbShape.intensity", 0.0, 1.0, 1.0, 2.0);
    VynVeskExport lPoint;
    VynVeskNode* p = Exported(lPoint, "|bulb");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->SetCurrentTakeNode("Take 001"));
    ASSERT_EQ(p->GetCurrentTakeNode()->GetLightIntensity()->KeyGetCount(), 2);
    // The factor of 100 applies to keys as well as to still values: 2.0 becomes 200.
    EXPECT_FLOAT_EQ(p->GetCurrentTakeNode()->GetLightIntensity()->KeyGetPtr(1)->GetValue(), 200.0f);
}

// The file keeps a light's static settings in the light's own properties:
// read back, a still spot light has the host's colour, intensity and cone.
TEST_F(ExportLightCamera, StillLightSettingsReachTheFile) {
    Cmd("createNode transform -n lamp");
    Cmd("createNode spotLight -n lampShape -p lamp");
    Cmd("setAttr lampShape.intensity 1.5");
    Cmd("setAttr lampShape.color 0.25 0.5 1");
    Cmd("setAttr lampShape.coneAngle 30");  // degrees, the user-interface unit
    {
        // The inner scope ends the exporter before the importer opens the file, so the values
        // checked below can come only from the file.
        VynVeskExport lExport;
        ASSERT_NE(Exported(lExport, "|lamp"), nullptr);
    }
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    ASSERT_TRUE(lImporter.Initialize(mDir.File("lc.vyn").c_str()));
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(lImporter.Import(*lScene, nullptr));
    KVynLight* lLight = nullptr;
    // The light is found by name, so the order of the root's children does not matter. Without a
    // match the pointer stays null and the assertion below stops the test.
    for (int i = 0; i < lScene->GetRootNode()->GetChildCount(); ++i)
        if (KString(lScene->GetRootNode()->GetChild(i)->GetNameWithoutNameSpacePrefix()) == "lamp") lLight = lScene->GetRootNode()->GetChild(i)->GetLight();
    ASSERT_NE(lLight, nullptr);
    EXPECT_NEAR(lLight->GetDefaultIntensity(), 150.0, 1e-4);
    EXPECT_NEAR(lLight->GetDefaultConeAngle(), 30.0, 1e-4);
    KVynColor c;
    lLight->GetDefaultColor(c);
    EXPECT_NEAR(c.mRed, 0.25, 1e-6);
    EXPECT_NEAR(c.mGreen, 0.5, 1e-6);
    EXPECT_NEAR(c.mBlue, 1.0, 1e-6);
}

// Clipping planes and film fit, one row each.
TEST_F(ExportLightCamera, CameraSettingsTable) {
    // A negative mNear, mFar or mApertureMode means that the row does not check that value; the
    // projection is compared in each row. A near plane of -1 is replaced by 0.01, a far plane of
    // 250.7 loses its fraction, and 1e12 is held at 600000. On square film, fit 0 gives aperture
    // mode 1 and fit 3 gives mode 2.
    struct Row {
        char const* mWhat;
        std::vector<std::string> mCommands;
        double mNear, mFar;
        int mApertureMode, mProjection;
    } const kRows[] = {
        {"near -1, far 250.7", {"setAttr camShape.nearClipPlane -1", "setAttr camShape.farClipPlane 250.7"}, 0.01, 250.0, -1, 0},
        // 0 is passed on; the camera's own bound makes it 0.001.
        {"near 0", {"setAttr camShape.nearClipPlane 0", "setAttr camShape.farClipPlane 100"}, 0.001, 100.0, -1, 0},
        {"far beyond the bound", {"setAttr camShape.farClipPlane 1e12"}, -1, 600000.0, -1, 0},
        {"fill, square", {"setAttr camShape.filmFit 0", "setAttr camShape.hfa 1", "setAttr camShape.vfa 1"}, -1, -1, 1, 0},
        {"overscan, square", {"setAttr camShape.filmFit 3", "setAttr camShape.hfa 1", "setAttr camShape.vfa 1"}, -1, -1, 2, 0},
        {"orthographic", {"setAttr camShape.orthographic 1"}, -1, -1, -1, 1},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        // Each row builds nodes of the same names, so the session must be empty first; otherwise
        // settings of the row before could remain.
        vesk::ResetSession();
        Cmd("createNode transform -n cam");
        Cmd("createNode camera -n camShape -p cam");
        for (std::string const& c : r.mCommands) Cmd(c);
        VynVeskExport lExport;
        VynVeskNode* n = Exported(lExport, "|cam");
        ASSERT_NE(n, nullptr);
        KVynCamera* c = n->GetCamera();
        ASSERT_NE(c, nullptr);
        if (r.mNear >= 0) {
            EXPECT_DOUBLE_EQ(c->GetNearPlane(), r.mNear);
        }
        if (r.mFar >= 0) {
            EXPECT_DOUBLE_EQ(c->GetFarPlane(), r.mFar);
        }
        if (r.mApertureMode >= 0) {
            EXPECT_EQ(c->GetApertureMode(), r.mApertureMode);
        }
        EXPECT_EQ(c->GetProjectionType(), r.mProjection);
        // No row sets the focal length, and the horizontal field of view in the default take is 40
        // in all of them.
        EXPECT_FLOAT_EQ(n->GetDefaultTakeNode()->GetCameraFieldOfViewX()->GetValue(), 40.0f);
    }
}

// An animated focal length: the field of view in "Take 001" equals the
// field of view of the host's focal length mid-segment too.
TEST_F(ExportLightCamera, FieldOfViewCurveFollowsTheFocalLength) {
    Cmd("createNode transform -n cam");
    Cmd("createNode camera -n camShape -p cam");
    Cmd("setAttr camShape.filmFit 1");
    Key("camShape.focalLength", 0.0, 20.0, 1.0, 50.0);
    VynVeskExport lExport;
    VynVeskNode* n = Exported(lExport, "|cam");
    ASSERT_NE(n, nullptr);
    KVynCamera* c = n->GetCamera();
    ASSERT_TRUE(n->SetCurrentTakeNode("Take 001"));
    KFCurve* lFov = n->GetCurrentTakeNode()->GetCameraFieldOfView();
    ASSERT_GE(lFov->KeyGetCount(), 2);
    // The expected values use the apertures of the exported camera, turned from inches into
    // millimetres. Mode 1 works from the width, in line with the film fit of 1 set above.
    VynFocalLengthToFOVModifier m(c->GetApertureWidth() * 25.4, c->GetApertureHeight() * 25.4, c->GetSqueezeRatio(), 1);
    MFnAnimCurve lHost(PlugOf("camShape.focalLength"));
    // The angle is an arctangent of the focal length, so converting the two end keys alone would
    // fit at 0 and 1 but could drift between them. The times within the segment catch that, which
    // is also why more than two keys are allowed above.
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        double lExpected = m.Modify(lHost.evaluate(MTime(t, MTime::kSeconds)));
        EXPECT_NEAR(lFov->Evaluate(Ticks(t)), lExpected, 0.01) << t;
    }
}

// A camera in a look-at group aims at the group's aim node, its up node
// next; the twist gives the roll.
TEST_F(ExportLightCamera, LookAtGroupTargets) {
    Cmd("createNode lookAt -n rig");
    Cmd("createNode transform -n shot -p rig");
    Cmd("createNode camera -n shotShape -p shot");
    Cmd("createNode transform -n aim -p rig");
    Cmd("createNode transform -n up -p rig");
    // The twist is then read as radians: 0.5 becomes 28.6479 degrees, and the roll has the
    // opposite sign.
    Cmd("currentUnit -a rad");
    Cmd("setAttr rig.twist 0.5");
    VynVeskExport lExport;
    VynVeskNode* n = Exported(lExport, "|rig|shot");
    ASSERT_NE(n, nullptr);
    ASSERT_NE(n->GetTarget(), nullptr);
    EXPECT_STREQ(n->GetTarget()->GetName(), "Model::aim");
    ASSERT_NE(n->GetTargetUp(), nullptr);
    EXPECT_STREQ(n->GetTargetUp()->GetName(), "Model::up");
    EXPECT_NEAR(n->GetDefaultTakeNode()->GetCameraRoll()->GetValue(), -28.6479, 1e-3);
}

}  // namespace
}  // namespace vynsdk_400
