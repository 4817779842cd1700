// What the stand-in adds for the import road: curves of a given kind, weight
// locks kept per key, the camera setters, and light shapes made through
// their function sets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "vesk/mfnanimcurve.h"
#include "vesk/mfncamera.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnlight.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

class ImportSlice : public vesktest::VeskTest {
protected:
    static MPlug SlicePlug(const char* pName) {
        MSelectionList l;
        l.add(pName);
        MPlug p;
        l.getPlug(0, p);
        return p;
    }
    static MDagPath SlicePath(const char* pName) {
        MSelectionList l;
        l.add(pName);
        MDagPath p;
        l.getDagPath(0, p);
        return p;
    }
};

// The kind given wins over the plug's unit; the tangent calls convert by it.
TEST_F(ImportSlice, CurveOfAGivenKindAndWeightLocks) {
    Cmd("createNode transform -n box");
    MStatus s;
    MFnAnimCurve c;
    c.create(SlicePlug("box.translateX"), MFnAnimCurve::kAnimCurveTU, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(c.animCurveType(), MFnAnimCurve::kAnimCurveTU);
    MFnAnimCurve d;
    d.create(SlicePlug("box.rotateX"), MFnAnimCurve::kAnimCurveUnknown, &s);
    EXPECT_EQ(d.animCurveType(), MFnAnimCurve::kAnimCurveTA);
    MFnAnimCurve e;
    e.create(SlicePlug("box.rotateY"), static_cast<MFnAnimCurve::AnimCurveType>(42), &s);
    EXPECT_FALSE(s);

    for (int i = 0; i < 3; ++i) c.addKey(MTime(i, MTime::kSeconds), i);
    EXPECT_TRUE(c.weightsLocked(1));
    ASSERT_TRUE(c.setWeightsLocked(1, false));
    EXPECT_FALSE(c.weightsLocked(1));
    EXPECT_TRUE(c.weightsLocked(2));
    // Removing a key moves the later keys' locks down with them.
    ASSERT_TRUE(c.remove(0));
    EXPECT_FALSE(c.weightsLocked(0));
    EXPECT_TRUE(c.weightsLocked(1));
    EXPECT_FALSE(c.weightsLocked(5, &s));
    EXPECT_FALSE(s);
    EXPECT_FALSE(c.setWeightsLocked(5, true));
}

TEST_F(ImportSlice, CameraSettersAndLightsMadeByFunctionSets) {
    MStatus s;
    MFnCamera c(SlicePath("persp"), &s);
    ASSERT_TRUE(s);
    EXPECT_TRUE(c.setLensSqueezeRatio(1.5));
    EXPECT_DOUBLE_EQ(c.lensSqueezeRatio(), 1.5);
    EXPECT_TRUE(c.setFocusDistance(12.0));
    EXPECT_DOUBLE_EQ(c.focusDistance(), 12.0);
    EXPECT_FALSE(c.setFocusDistance(std::nan("")));
    // Clipping is always on here: the flag is taken and kept nowhere.
    EXPECT_TRUE(c.setClippingPlanes(false));
    EXPECT_TRUE(c.isClippingPlanes());

    Cmd("createNode transform -n rig");
    MFnSpotLight lSpot;
    MObject lShape = lSpot.create(SlicePath("rig").node(), true, &s);
    ASSERT_TRUE(s);
    EXPECT_TRUE(lShape.hasFn(MFn::kSpotLight));
    MDagPath p;
    ASSERT_TRUE(MDagPath::getAPathTo(lShape, p));
    EXPECT_EQ(p.fullPathName().str(), "|rig|spotLight1|spotLightShape1");
    MFnPointLight lPoint;
    lShape = lPoint.create(MObject::kNullObj, true, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MDagPath::getAPathTo(lShape, p));
    EXPECT_EQ(p.fullPathName().str(), "|pointLight1|pointLightShape1");
    MFnDirectionalLight lSun;
    lSun.create(MObject::kNullObj, true, &s);
    EXPECT_TRUE(s);
    // A shape is no parent.
    lSun.create(lShape, true, &s);
    EXPECT_FALSE(s);
}

}  // namespace
