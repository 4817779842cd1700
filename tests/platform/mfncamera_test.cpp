// Cameras and lights as function sets, and which walk-table kinds a
// transform's path answers.
#include <gtest/gtest.h>

#include <cmath>

#include "vesk/mfncamera.h"
#include "vesk/mfnlight.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

// Checks camera and light function sets by attaching them to nodes through DAG paths and comparing
// their answers with known values. A set may be given a transform or its shape, and values written
// through one set are read back by command or through a second set. The tests then ask a
// transform's path which kinds it answers to, including kinds it must deny.
class MFnCameraTest : public vesktest::VeskTest {
protected:
    MDagPath PathOf(const char* pName) {
        MSelectionList l;
        l.add(pName);
        MDagPath p;
        l.getDagPath(0, p);
        return p;
    }
};

TEST_F(MFnCameraTest, CameraValuesThroughTheTransform) {
    MStatus s;
    MFnCamera c(PathOf("persp"), &s);
    ASSERT_TRUE(s);
    EXPECT_DOUBLE_EQ(c.focalLength(), 35.0);
    EXPECT_DOUBLE_EQ(c.horizontalFilmAperture(), 1.417);
    EXPECT_EQ(c.filmFit(), MFnCamera::kHorizontalFilmFit);
    EXPECT_DOUBLE_EQ(c.lensSqueezeRatio(), 1.0);
    EXPECT_FALSE(c.isOrtho());
    MFnCamera lTop(PathOf("top"));
    EXPECT_TRUE(lTop.isOrtho());
    ASSERT_TRUE(c.setFocalLength(50.0));
    EXPECT_EQ(Cmd("getAttr perspShape.focalLength"), "50");
    // NaN is refused as a bad parameter instead of being stored as a clipping distance.
    EXPECT_EQ(c.setFarClippingPlane(NAN), MStatus::kInvalidParameter);
    // The up direction in world space follows the transform.
    Cmd("createNode transform -n cam");
    Cmd("createNode camera -n camShape -p cam");
    Cmd("setAttr cam.rotateZ 90");
    MFnCamera lCam(PathOf("cam"));
    // Turning 90 degrees about Z takes the local up (0, 1, 0) to (-1, 0, 0); the tolerance absorbs
    // the rounding of the rotation.
    MVector u = lCam.upDirection(MSpace::kWorld);
    EXPECT_NEAR(u.x, -1.0, 1e-12);
    EXPECT_NEAR(u.y, 0.0, 1e-12);
    EXPECT_NEAR(lCam.upDirection().y, 1.0, 1e-12);
}

TEST_F(MFnCameraTest, LightSetsAttachByKind) {
    Cmd("createNode transform -n lamp");
    Cmd("createNode spotLight -n lampShape -p lamp");
    MStatus s;
    MFnSpotLight lSpot(PathOf("lamp"), &s);
    ASSERT_TRUE(s);
    // The cone angle is answered in radians: 40 degrees is about 0.698.
    EXPECT_NEAR(lSpot.coneAngle(), 40.0 * M_PI / 180.0, 1e-12);
    ASSERT_TRUE(lSpot.setIntensity(1.5f));
    ASSERT_TRUE(lSpot.setColor(MColor(0.25f, 0.5f, 1.0f)));
    MFnLight lLight(PathOf("lampShape"), &s);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(lLight.intensity(), 1.5f);
    EXPECT_FLOAT_EQ(lLight.color().g, 0.5f);
    MFnPointLight lPoint(PathOf("lamp"), &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    // The refused set stays unattached, so it answers 0 and a failed status, not the 1.5 the spot
    // light holds.
    EXPECT_FLOAT_EQ(lPoint.intensity(&s), 0.0f);
    EXPECT_FALSE(s);
    MFnDirectionalLight lDirectional(PathOf("lamp"), &s);
    EXPECT_FALSE(s);
    MDagPath p = PathOf("lamp");
    EXPECT_TRUE(p.hasFn(MFn::kSpotLight));
    EXPECT_TRUE(p.hasFn(MFn::kNonAmbientLight));
    EXPECT_TRUE(p.hasFn(MFn::kLight));
    EXPECT_FALSE(p.hasFn(MFn::kPointLight));
}

TEST_F(MFnCameraTest, LocatorAnswersOnlyAsATransform) {
    Cmd("createNode transform -n marker");
    Cmd("createNode locator -n markerShape -p marker");
    MDagPath p = PathOf("marker");
    const int kRows[] = {287, 285, 286, 243, 120, 327, 293, 242, 111, 272};
    // The kinds are given as bare numbers, hence the cast; streaming the number tells which one
    // failed.
    for (int lType : kRows) EXPECT_FALSE(p.hasFn(static_cast<MFn::Type>(lType))) << lType;
    EXPECT_TRUE(p.hasFn(MFn::kTransform));
    EXPECT_TRUE(p.hasFn(MFn::kLocator));
}

}  // namespace
