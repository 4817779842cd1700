// The camera trio, transformLimits, setDrivenKeyframe and the
// attribute-editor commands, as the import runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::CmdFails;

class Slice2Commands : public vesktest::VeskTest {};

// The text ends in a separator, so a cameraMakeNode call can be appended directly and runs in the
// same command string.
std::string const kCamera =
    "camera -centerOfInterest 5 -focalLength 35 -lensSqueezeRatio 1 -cameraScale 1 -horizontalFilmAperture 1.41732 "
    "-horizontalFilmOffset 0 -verticalFilmAperture 0.94488 -verticalFilmOffset 0 -filmFit Horizontal -overscan 1 -motionBlur 0 "
    "-shutterAngle 144 -nearClipPlane 0.01 -farClipPlane 1000 -orthographic 0 -orthographicWidth 30; objectMoveCommand; ";

// Reads the plug through the API, which gives internal units (radians, centimetres) where getAttr
// gives those of the interface. An unresolved name yields -1, so a test expecting -1 here could
// not tell a missing plug from a real value.
double PlugValue(char const* pName) {
    MSelectionList l;
    MPlug p;
    double v = -1.0;
    if (l.add(pName) && l.getPlug(0, p)) p.getValue(v);
    return v;
}

// The trio selects camera, up, aim while the group holds camera, aim, up.
TEST_F(Slice2Commands, CameraTrio) {
    struct Case {
        int mKind;
        std::vector<std::string> mSelection;
        std::vector<std::string> mGroup;  // empty: no group
    } const kCases[] = {
        {1, {"camera1"}, {}},
        {2, {"camera1", "camera1_aim"}, {"camera1", "camera1_aim"}},
        {3, {"camera1", "camera1_up", "camera1_aim"}, {"camera1", "camera1_aim", "camera1_up"}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mKind);
        // A new scene for each kind restarts the numbering, so the names begin with camera1 again.
        vesk::NewScene();
        CmdArray(kCamera + "cameraMakeNode " + std::to_string(c.mKind) + " \"\"");
        EXPECT_EQ(CmdArray("ls -sl"), c.mSelection);
        EXPECT_EQ(Cmd("getAttr cameraShape1.focalLength"), "35");
        EXPECT_EQ(Cmd("getAttr cameraShape1.nearClipPlane"), "0.01");
        // The film fit is given by name but stored as a number; Horizontal reads back as 1.
        EXPECT_EQ(Cmd("getAttr cameraShape1.filmFit"), "1");
        // Kind 1 makes a lone camera, so there must be no lookAt node and the group checks are
        // skipped.
        if (c.mGroup.empty()) {
            EXPECT_TRUE(CmdArray("ls -type lookAt").empty());
            continue;
        }
        MSelectionList l;
        ASSERT_TRUE(l.add("camera1_group"));
        MDagPath lGroup;
        ASSERT_TRUE(l.getDagPath(0, lGroup));
        EXPECT_TRUE(lGroup.hasFn(MFn::kLookAt));
        std::vector<std::string> lChildren;
        for (unsigned i = 0; i < lGroup.childCount(); ++i) {
            // Each child's path is built by extending a copy of the group's path; the names are
            // gathered in child order, which differs from the selection order for kind 3.
            MDagPath p(lGroup);
            p.push(lGroup.child(i));
            lChildren.push_back(p.partialPathName().asChar());
        }
        EXPECT_EQ(lChildren, c.mGroup);
        // The aim at the centre of interest in front of the camera.
        EXPECT_EQ(Cmd("getAttr camera1_aim.translateZ"), "-5");
        // Kinds 2 and 3 reach this line, and both have given camera1 an aim.
        EXPECT_TRUE(CmdFails("cameraMakeNode 2 camera1"));  // aimed already
    }
    // A second camera takes the next number; refusals run nothing.
    CmdArray(kCamera + "cameraMakeNode 1 \"\"");
    // No new scene was made after the loop, so camera1 of the last pass still holds the first
    // number.
    EXPECT_EQ(CmdArray("ls -sl"), (std::vector<std::string>{"camera2"}));
    Cmd("createNode transform -n plain");
    // In turn: kinds above and below the range 1 to 3, a transform that is no camera, a name that
    // does not exist, an unknown film fit, and a flag without its value.
    for (char const* lBad : {"cameraMakeNode 4 camera2", "cameraMakeNode 0 camera2", "cameraMakeNode 2 plain", "cameraMakeNode 2 nothing",
                             "camera -filmFit sideways", "camera -focalLength"}) {
        SCOPED_TRACE(lBad);
        EXPECT_TRUE(CmdFails(lBad));
    }
    // The one lookAt left is the group of the loop's last pass; a refused command that still built
    // a group would raise the count.
    EXPECT_TRUE(CmdArray("ls -type lookAt").size() == 1u);
}

TEST_F(Slice2Commands, TransformLimits) {
    Cmd("createNode transform -n box");
    // Each flag takes a minimum and a maximum: -etx 1 0 enables the lower X limit and leaves the
    // upper one off.
    Cmd("transformLimits -tx -1 2 -etx 1 0 -rx 90 45 -erx 1 1 -sz 0.5 3 -esz 0 1 box");
    EXPECT_EQ(Cmd("getAttr box.minTranslateLimitX"), "-1");
    EXPECT_EQ(Cmd("getAttr box.maxTranslateLimitX"), "2");
    EXPECT_EQ(Cmd("getAttr box.minTranslateLimitEnableX"), "1");
    EXPECT_EQ(Cmd("getAttr box.maxTranslateLimitEnableX"), "0");
    // Degrees in, radians in the plug; a minimum above the maximum is kept.
    EXPECT_NEAR(PlugValue("box.minRotateLimitX"), 1.5707963267948966, 1e-12);
    EXPECT_NEAR(PlugValue("box.maxRotateLimitX"), 0.7853981633974483, 1e-12);
    // The query converts back to degrees and answers minimum first, even though 90 lies above 45.
    EXPECT_EQ(CmdArray("transformLimits -q -rx box"), (std::vector<std::string>{"90", "45"}));
    EXPECT_EQ(CmdArray("transformLimits -q -esz box"), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Cmd("getAttr box.maxScaleLimitZ"), "3");
    // Centimetres in the interface: metres convert.
    Cmd("currentUnit -l m");
    Cmd("transformLimits -ty 1 2 box");
    // Two metres are 200 centimetres in the plug.
    EXPECT_DOUBLE_EQ(PlugValue("box.maxTranslateLimitY"), 200.0);
    // Back to centimetres, so that the commands and getAttr calls after this are not read in
    // metres.
    Cmd("currentUnit -l cm");
    Cmd("createNode transform -n other");
    Cmd("select other");
    Cmd("transformLimits -etz 1 1");  // the selection when no node is named
    EXPECT_EQ(Cmd("getAttr other.minTranslateLimitEnableZ"), "1");
    Cmd("createNode lambert -n shader");
    // These fail for a missing node, a node that is no transform, a missing second value, a query
    // without a flag, and a number too large for a double.
    for (char const* lBad : {"transformLimits -tx 0 1 nothing", "transformLimits -tx 0 1 shader", "transformLimits -tx 0 box",
                             "transformLimits -q box", "transformLimits -tx 0 1e999 box"}) {
        SCOPED_TRACE(lBad);
        EXPECT_TRUE(CmdFails(lBad));
    }
    // Two of the refused commands carried a valid minimum of 0 for box, so a value applied before
    // the whole command was checked would show as 0 instead of -1.
    EXPECT_EQ(Cmd("getAttr box.minTranslateLimitX"), "-1");
}

TEST_F(Slice2Commands, DrivenKeys) {
    Cmd("createNode transform -n driver");
    Cmd("createNode transform -n box");
    // A plug without a driver is not an error for the query; it answers this text.
    EXPECT_EQ(CmdArray("setDrivenKeyframe -q -cd box.translateY"), (std::vector<std::string>{"No drivers."}));
    // -dv is the driver's value and -v the driven one, so these two calls place keys at (0, 0) and
    // (10, 5).
    Cmd("setDrivenKeyframe -cd driver.translateX -dv 0 -v 0 box.translateY");
    Cmd("setDrivenKeyframe -cd driver.translateX -dv 10 -v 5 box.translateY");
    EXPECT_EQ(CmdArray("setDrivenKeyframe -q -cd box.translateY"), (std::vector<std::string>{"driver.translateX"}));
    // The curve follows the driver, not the time.
    Cmd("setAttr driver.translateX 4");
    // With the driver at 4 the curve gives 4 / 10 * 5 = 2.
    EXPECT_NEAR(PlugValue("box.translateY"), 2.0, 1e-9);
    Cmd("currentTime 3");
    EXPECT_NEAR(PlugValue("box.translateY"), 2.0, 1e-9);
    // A key again at a driver value replaces it.
    Cmd("setDrivenKeyframe -cd driver.translateX -dv 10 -v 10 box.translateY");
    // The key at 10 now holds 10, so the same driver value gives 4.
    EXPECT_NEAR(PlugValue("box.translateY"), 4.0, 1e-9);
    // Still one curve: later keys for the same driver and plug go into the existing one.
    EXPECT_EQ(CmdArray("ls -type animCurve").size(), 1u);
    // Current values when none is given.
    Cmd("setAttr box.translateZ 7");
    // The key is taken at the driver's current 4 with the current 7; a curve with this one key
    // gives 7.
    Cmd("setDrivenKeyframe -cd driver.translateX box.translateZ");
    EXPECT_NEAR(PlugValue("box.translateZ"), 7.0, 1e-9);
    // A time curve is no driver.
    MSelectionList l;
    l.add("box.translateX");
    MPlug p;
    l.getPlug(0, p);
    MFnAnimCurve lTime;
    // This puts an ordinary time curve on translateX, which the query must not report as a driver;
    // the first command in the list below then fails on the same plug.
    lTime.create(p);
    lTime.addKey(MTime(0.0, MTime::kSeconds), 1.0);
    EXPECT_EQ(CmdArray("setDrivenKeyframe -q -cd box.translateX"), (std::vector<std::string>{"No drivers."}));
    // The others fail because a plug would drive itself, no driver is named, or the driver or
    // driven attribute does not exist.
    for (char const* lBad : {"setDrivenKeyframe -cd driver.translateX box.translateX", "setDrivenKeyframe -cd box.translateY box.translateY",
                             "setDrivenKeyframe box.translateY", "setDrivenKeyframe -cd driver.nope box.scaleX",
                             "setDrivenKeyframe -q -cd box.nope"}) {
        SCOPED_TRACE(lBad);
        EXPECT_TRUE(CmdFails(lBad));
    }
}

TEST_F(Slice2Commands, AttributeEditor) {
    EXPECT_EQ(Cmd("isAttributeEditorVisible"), "1");
    Cmd("optionVar -iv aeInMainWindow 0;setAttributeEditorVisible 0");
    EXPECT_EQ(Cmd("isAttributeEditorVisible"), "0");
    Cmd("openAEWindow;refreshAE;optionVar -iv aeInMainWindow 1;setAttributeEditorVisible 1");
    EXPECT_EQ(Cmd("isAttributeEditorVisible"), "1");
    Cmd("setAttributeEditorVisible 0");
    // The editor was hidden just before, so opening the window must by itself make it visible
    // again.
    Cmd("openAEWindow");
    EXPECT_EQ(Cmd("isAttributeEditorVisible"), "1");
    EXPECT_TRUE(CmdFails("setAttributeEditorVisible maybe"));
    vesk::SetBatchMode(true);
    // In batch mode all four commands fail, even the plain query.
    for (char const* lBatch : {"openAEWindow", "refreshAE", "setAttributeEditorVisible 0", "isAttributeEditorVisible"}) {
        SCOPED_TRACE(lBatch);
        EXPECT_TRUE(CmdFails(lBatch));
    }
    vesk::SetBatchMode(false);
    // Asked after leaving batch mode, since the query fails within it. The answer is still 1, so
    // the refused hide in the loop changed nothing.
    EXPECT_EQ(Cmd("isAttributeEditorVisible"), "1");
}

}  // namespace
