// Animation host to file to host through the loaded plug-in only: a keyed
// transform with pivots, limits and a rotation order, a hidden node, a
// spot light with animated intensity, and an aimed camera go out through
// the translator and come back in each import mode (the exclusive merge
// animates the nodes it pairs and makes nothing).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/vynveskhostinterface.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfncamera.h"
#include "vesk/mfnlight.h"
#include "vesk/mfntransform.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "loadedplugin.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::PathNamed;
using vesktest::PlugNamed;

// Keys and tangents of a plug's curve as numbers; empty without a curve.
std::vector<double> CurveOf(std::string const& pPlug) {
    MStatus s;
    MFnAnimCurve c(PlugNamed(pPlug), &s);
    // A plug without a curve yields an empty list, which callers catch by comparing sizes before
    // they index: a lost curve shows up as 0 against 5 numbers.
    if (!s) return {};
    return loadedplugin::KeysOfCurve(c);
}

// Both helpers act on the host's current scene, so order matters: the expected values must be read
// after BuildScene and before the first new scene wipes them.
class PluginAnimation : public loadedplugin::PluginTest {
protected:
    static void BuildScene() {
        Cmd("createNode transform -n box");
        Cmd("setAttr box.rotatePivot 1 2 3");
        Cmd("setAttr box.scalePivotTranslation 0 0.5 0");
        // Order 2 is ZXY, which the test looks for after each import; a non-default order shows
        // that the value really travelled.
        Cmd("setAttr box.rotateOrder 2");
        Cmd("transformLimits -ry -30 45 -ery 1 1 box");
        MFnAnimCurve c;
        c.create(PlugNamed("box.translateX"));
        c.addKey(MTime(0.0, MTime::kSeconds), 0.0, MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFixed);
        c.addKey(MTime(1.0, MTime::kSeconds), 4.0, MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFixed);
        // Sets both sides of each key to the same tangent: (1, 0.25) at key 0 and (1, 1.25) at key
        // 1. The slopes differ, so swapped or flattened tangents would show.
        for (unsigned i = 0; i < 2; ++i) c.setTangent(i, 1.0, 0.25 + i, false), c.setTangent(i, 1.0, 0.25 + i, true);
        Cmd("createNode transform -n ghost");
        Cmd("setAttr ghost.visibility 0");
        Cmd("createNode transform -n lamp");
        Cmd("createNode spotLight -n lampShape -p lamp");
        Cmd("setAttr lampShape.intensity 0.5");
        MFnAnimCurve i;
        i.create(PlugNamed("lampShape.intensity"));
        i.addKey(MTime(0.0, MTime::kSeconds), 0.5, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
        i.addKey(MTime(2.0, MTime::kSeconds), 2.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear);
        // The 2 asks for a camera with an aim, which puts it under a look-at group; the test
        // climbs to that group at the end.
        CmdArray("camera -focalLength 50; cameraMakeNode 2 \"\"");
        Cmd("rename camera1 eye");
    }
    // The mode is a setting of its own and has to be in place before VYNImport runs. Take 0 is the
    // first, as the index counts from zero.
    static void Import(std::string const& pPath, char const* pMode) {
        Cmd(std::string("VYNImportMode -v ") + pMode);
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(pPath) + " -t 0 -discardChanges"), "Success") << LastError();
    }
};

// One exported file serves all three modes, and the values read from the host before the export
// are the expected ones.
TEST_F(PluginAnimation, AnimationArrivesInEveryMode) {
    BuildScene();
    std::vector<double> const lBox = CurveOf("box.translateX");
    std::vector<double> const lLamp = CurveOf("lampShape.intensity");
    // Makes sure there is a curve to compare with; otherwise two empty lists would agree.
    ASSERT_EQ(lBox.size(), 5u);
    std::vector<std::string> const lLimits = CmdArray("transformLimits -q -ry box");
    std::string const lPath = File("animated.vyn");
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lPath)), lPath) << LastError();

    struct Case {
        char const* mMode;
        bool mMakes;  // nodes the host lacks are made
    } const kCases[] = {{"add", true}, {"merge", true}, {"exmerge", false}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mMode);
        Cmd("file -f -new");
        // The merges find a bare box to pair with.
        if (!c.mMakes || std::string(c.mMode) == "merge") Cmd("createNode transform -n box");
        Import(lPath, c.mMode);
        std::vector<double> const lGot = CurveOf("box.translateX");
        ASSERT_EQ(lGot.size(), lBox.size());
        // The tolerance grows with the expected value: 1e-5 at 0, 5e-5 at 4.
        for (size_t k = 0; k < lGot.size(); ++k) EXPECT_NEAR(lGot[k], lBox[k], 1e-5 * (1.0 + std::fabs(lBox[k]))) << k;
        MFnTransform t(PathNamed("box"));
        MPoint const p = t.rotatePivot(MSpace::kTransform);
        EXPECT_NEAR(p.y, 2.0, 1e-9);
        EXPECT_NEAR(t.scalePivotTranslation(MSpace::kTransform).y, 0.5, 1e-9);
        EXPECT_EQ(t.rotationOrder(), MTransformationMatrix::kZXY);
        EXPECT_EQ(CmdArray("transformLimits -q -ry box"), lLimits);
        EXPECT_EQ(CmdArray("transformLimits -q -ery box"), (std::vector<std::string>{"1", "1"}));
        // The exclusive merge had only box to pair with, so lamp and eye must be absent, and the
        // checks below would have no nodes to read.
        if (!c.mMakes) {
            EXPECT_TRUE(CmdArray("ls lamp").empty());
            EXPECT_TRUE(CmdArray("ls eye").empty());
            continue;
        }
        // Starts as true so that a read that sets nothing fails the check.
        bool lVisible = true;
        PlugNamed("ghost.visibility").getValue(lVisible);
        EXPECT_FALSE(lVisible);
        std::vector<double> const lIntensity = CurveOf("lampShape.intensity");
        ASSERT_EQ(lIntensity.size(), lLamp.size());
        for (size_t k = 0; k < lIntensity.size(); ++k) EXPECT_NEAR(lIntensity[k], lLamp[k], 1e-5) << k;
        ASSERT_TRUE(PathNamed("lamp").hasFn(MFn::kSpotLight));
        MDagPath lEye = PathNamed("eye");
        ASSERT_TRUE(lEye.hasFn(MFn::kCamera));
        EXPECT_NEAR(MFnCamera(lEye).focalLength(), 50.0, 1e-3);
        // pop shortens the path in place, so a copy climbs to the camera's parent.
        MDagPath lGroup(lEye);
        lGroup.pop();
        EXPECT_TRUE(lGroup.hasFn(MFn::kLookAt));
    }
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
}

}  // namespace
}  // namespace vynsdk_400
