// The stand-in's own query commands: listNodes, listMeshes, listAnimation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/mfnanimcurve.h"
#include "vesk/mplug.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::CmdFails;
using Lines = std::vector<std::string>;

class VeskQueryCommands : public vesktest::VeskTest {};

// Depth first, children in order, full paths with the kind; the startup
// cameras only when asked; a mesh shape with its counts and deformers.
TEST_F(VeskQueryCommands, NodesAndMeshesInDagOrder) {
    EXPECT_EQ(CmdArray("listNodes"), Lines());
    EXPECT_EQ(CmdArray("listNodes -all"), (Lines{"|persp transform", "|persp|perspShape camera", "|top transform",
                                                "|top|topShape camera", "|front transform", "|front|frontShape camera",
                                                "|side transform", "|side|sideShape camera"}));
    Cmd("createNode transform -n rig");
    Cmd("createNode joint -n hips -p rig");
    Cmd("createNode joint -n spine -p hips");
    Cmd("createNode transform -n lamp");
    Cmd("createNode pointLight -n lampShape -p lamp");
    vesktest::MakeQuadGrid("floor", 3, 2);
    Cmd("createNode mesh -n empty -p lamp");
    EXPECT_EQ(CmdArray("listNodes"), (Lines{"|rig transform", "|rig|hips joint", "|rig|hips|spine joint", "|lamp transform",
                                           "|lamp|lampShape pointLight", "|lamp|empty mesh", "|floor transform",
                                           "|floor|floorShape mesh"}));
    EXPECT_EQ(CmdArray("listMeshes"), (Lines{"|lamp|empty 0 points 0 polygons", "|floor|floorShape 12 points 6 polygons"}));
    // A mesh's deformers follow, first applied first; a skin cluster names its influences.
    Cmd("createNode transform -n grip");
    vesktest::CmdArray("cluster -n pinch -wn grip grip");
    Cmd("percent -v 0.5 pinch floor.vtx[0]");
    Cmd("select -cl; select -tgl hips spine floor");
    Cmd("newSkinCluster \"-toSelectedBones\"");
    EXPECT_EQ(CmdArray("listMeshes").back(), "|floor|floorShape 12 points 6 polygons, cluster pinch, skinCluster skinCluster1 (hips spine)");
    // A camera of that name made later is listed: only the startup ones are left out.
    Cmd("createNode transform -n persp1");
    EXPECT_EQ(CmdArray("listNodes").back(), "|persp1 transform");
}

// The range in the user-interface unit, then each curve with the plug it
// drives and its key count.
TEST_F(VeskQueryCommands, AnimationRangeAndCurves) {
    EXPECT_EQ(CmdArray("listAnimation"), (Lines{"range 0 120"}));
    Cmd("createNode transform -n ball");
    MSelectionList lList;
    ASSERT_TRUE(lList.add("ball.translateY"));
    MPlug lPlug;
    ASSERT_TRUE(lList.getPlug(0, lPlug));
    MFnAnimCurve lCurve;
    lCurve.create(lPlug);
    for (double t : {0.0, 0.5, 1.0}) lCurve.addKey(MTime(t, MTime::kSeconds), t);
    Cmd("currentUnit -t fps30");
    EXPECT_EQ(CmdArray("listAnimation"), (Lines{"range 0 150", "ball_translateY ball.translateY 3 keys"}));
}

TEST_F(VeskQueryCommands, RefuseWhatTheyDoNotTake) {
    for (char const* lText : {"listNodes -bogus", "listNodes rig", "listMeshes -all", "listAnimation x"}) {
        SCOPED_TRACE(lText);
        EXPECT_TRUE(CmdFails(lText));
    }
}

}  // namespace
