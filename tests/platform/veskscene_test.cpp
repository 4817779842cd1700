// The scene: new-scene contents, the name rule, the DAG with instances,
// path names and look-ups, the DAG walk.
#include <gtest/gtest.h>

#include "vesk/mfndagnode.h"
#include "vesk/mglobal.h"
#include "vesk/mitdag.h"
#include "vesk/mitdependencynodes.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdArray;

class VeskScene : public vesktest::VeskTest {};

std::vector<std::string> Walk(MItDag::TraversalType pType, MFn::Type pFilter) {
    std::vector<std::string> lOut;
    MStatus lStatus;
    MItDag lIt(pType, pFilter, &lStatus);
    EXPECT_TRUE(lStatus);
    for (; !lIt.isDone(); lIt.next()) {
        MDagPath lPath;
        EXPECT_TRUE(lIt.getPath(lPath));
        lOut.push_back(lPath.fullPathName().str());
    }
    return lOut;
}

TEST_F(VeskScene, NewSceneContents) {
    Cmd("createNode transform -n extra; namespace -add rig; namespace -set rig; select -r extra");
    EXPECT_TRUE(MGlobal::executeCommand("file -f -new"));
    EXPECT_EQ(CmdArray("ls"), (std::vector<std::string>{"persp", "perspShape", "top", "topShape", "front", "frontShape", "side", "sideShape"}));
    EXPECT_EQ(CmdArray("ls -type camera"), (std::vector<std::string>{"perspShape", "topShape", "frontShape", "sideShape"}));
    EXPECT_EQ(Cmd("namespaceInfo -cur"), ":");
    EXPECT_TRUE(CmdArray("namespaceInfo -lon").empty());
    EXPECT_TRUE(CmdArray("ls -sl").empty());
    EXPECT_EQ(Cmd("getAttr topShape.orthographic"), "1");
    EXPECT_FALSE(vesk::SceneModified());
    Cmd("createNode transform");
    EXPECT_TRUE(vesk::SceneModified());
    // Unsaved changes need -force.
    EXPECT_FALSE(MGlobal::executeCommand("file -new"));
}

// The walk yields shapes, never the world; code 2 goes level by level.
TEST_F(VeskScene, DagWalkOrders) {
    vesk::NewScene();
    Cmd("delete persp top front side");
    Cmd("createNode transform -n a; createNode transform -n b -p a; createNode locator -n bShape -p b; createNode transform -n c -p a;"
        "createNode transform -n d");
    EXPECT_EQ(Walk(MItDag::kDepthFirst, MFn::kInvalid), (std::vector<std::string>{"|a", "|a|b", "|a|b|bShape", "|a|c", "|d"}));
    EXPECT_EQ(Walk(MItDag::kBreadthFirst, MFn::kInvalid), (std::vector<std::string>{"|a", "|d", "|a|b", "|a|c", "|a|b|bShape"}));
    EXPECT_EQ(Walk(MItDag::kBreadthFirst, MFn::kDagNode), Walk(MItDag::kBreadthFirst, MFn::kInvalid));
    EXPECT_EQ(Walk(MItDag::kDepthFirst, MFn::kLocator), (std::vector<std::string>{"|a|b|bShape"}));
    EXPECT_EQ(static_cast<int>(MItDag::kBreadthFirst), 2);
    MStatus lStatus;
    MItDag lBad(static_cast<MItDag::TraversalType>(7), MFn::kInvalid, &lStatus);
    EXPECT_EQ(lStatus.statusCode(), MStatus::kInvalidParameter);
}

TEST_F(VeskScene, NameRule) {
    struct Case {
        const char* asked;
        const char* given;
    };
    Cmd("namespace -add rig");
    const Case lCases[] = {
        {"Face.Smile", "Face_Smile"},
        {"a b|c", "a_b_c"},
        {"rig:arm", "rig:arm"},
        {"nope:arm", "nope_arm"},  // an unknown namespace is not made
        {":rig:leg", "rig:leg"},
        {"x;VYNCANARY", "x_VYNCANARY"},
        {"tab\there", "tab_here"},
        {"3d", "3d"},
    };
    for (const Case& c : lCases) {
        MFnDagNode lFn;
        lFn.create("transform", c.asked);
        EXPECT_EQ(lFn.name(), c.given) << c.asked;
        // The command answers the same rule.
        std::string lSecond = Cmd(std::string("createNode transform -n \"") + c.asked + "\"");
        EXPECT_NE(lSecond, c.given) << "a second node took the same name";
        EXPECT_EQ(lSecond.compare(0, std::string(c.given).size(), c.given), 0) << lSecond;
    }
    // Taken names get the next number; trailing digits are counted on.
    EXPECT_EQ(Cmd("createNode transform -n joint"), "joint");
    EXPECT_EQ(Cmd("createNode transform -n joint"), "joint1");
    EXPECT_EQ(Cmd("createNode transform -n joint1"), "joint2");
    // DAG names are unique among siblings only.
    EXPECT_EQ(Cmd("createNode transform -n arm -p joint"), "arm");
    EXPECT_EQ(Cmd("createNode transform -n arm -p joint1"), "arm");
    EXPECT_EQ(Cmd("rename \"joint1|arm\" \"hand.L\""), "hand_L");
    // Current namespace prefixes new names.
    Cmd("namespace -set rig");
    EXPECT_EQ(Cmd("createNode transform -n hip"), "rig:hip");
    Cmd("namespace -set \":\"");
    EXPECT_EQ(Cmd("createNode transform -n hip"), "hip");
}

// A renamed node is found by its new name only, wherever it is indexed:
// by name, among the children of each parent (an instance has two), and
// outside the DAG; the names it left are free again.
TEST_F(VeskScene, RenamesMoveEveryIndex) {
    Cmd("createNode transform -n a; createNode transform -n b; createNode transform -n leaf -p a; parent -add a|leaf b");
    Cmd("createNode transform -n leaf -p b");  // a sibling takes the next number
    struct Step {
        const char* command;
        const char* answer;
    };
    const Step lSteps[] = {
        {"rename a|leaf twig", "twig"},
        {"ls a|leaf", ""},
        {"ls a|twig", "a|twig"},
        {"ls b|twig", "b|twig"},
        {"rename b|leaf1 twig", "twig1"},  // the instance's new name is taken under b
        {"rename b|twig1 leaf", "leaf"},   // the name it left is free
        {"createNode transform -n twig -p a", "twig2"},  // the name rule counts on
        {"createNode lambert -n paint", "paint"},
        {"rename paint coat", "coat"},
        {"createNode lambert -n paint", "paint"},
        {"createNode lambert -n coat", "coat1"},
        {"rename coat1 coat2", "coat2"},
        {"createNode transform -n coat", "coat3"},  // outside the DAG the name stays taken
        // A node renamed to a name other nodes hold joins them, and leaves
        // them alone when renamed again.
        {"createNode transform -n c", "c"},
        {"createNode transform -n x -p c", "x"},
        {"createNode transform -n y -p b", "y"},
        {"rename b|y x", "x"},
        {"ls b|x", "b|x"},
        {"ls c|x", "c|x"},
        {"rename b|x z", "z"},
        {"ls b|x", ""},
        {"ls c|x", "x"},  // the one node of its name again
        {"rename c|x z", "z"},
        {"ls c|z", "c|z"},
        {"ls b|z", "b|z"},
    };
    for (const Step& c : lSteps) EXPECT_EQ(Cmd(c.command), c.answer) << c.command;
    EXPECT_EQ(vesktest::CmdArray("ls -type lambert"), (std::vector<std::string>{"coat", "paint", "coat2"}));
}

// Many siblings, each with a child of one shared name, renamed and deleted
// in turns: every node left is found by its path and holds its name, and
// every name given up is free again, at every size the index passes.
TEST_F(VeskScene, ManySiblingsThroughRenamesAndDeletes) {
    const int kCount = 3000;
    MFnDagNode lFn;
    for (int i = 0; i < kCount; ++i) {
        MObject lTop = lFn.create("transform", MString(("s" + std::to_string(i)).c_str()), MObject());
        lFn.create("transform", "k", lTop);
    }
    auto Found = [](const std::string& pPath) {
        MSelectionList lList;
        return static_cast<bool>(lList.add(MString(pPath.c_str())));
    };
    for (int i = 0; i < kCount; i += 3) {
        MSelectionList lList;
        ASSERT_TRUE(lList.add(MString(("|s" + std::to_string(i)).c_str())));
        MObject lNode;
        lList.getDependNode(0, lNode);
        MFnDependencyNode lRename(lNode);
        EXPECT_EQ(lRename.setName(MString(("r" + std::to_string(i)).c_str())), MString(("r" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < kCount; i += 5) Cmd("delete " + std::string(i % 3 ? "|s" : "|r") + std::to_string(i));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const bool lRenamed = i % 3 == 0, lDeleted = i % 5 == 0;
        const std::string lS = "|s" + std::to_string(i), lR = "|r" + std::to_string(i);
        EXPECT_EQ(Found(lS), !lRenamed && !lDeleted);
        EXPECT_EQ(Found(lS + "|k"), !lRenamed && !lDeleted);
        EXPECT_EQ(Found(lR), lRenamed && !lDeleted);
        EXPECT_EQ(Found(lR + "|k"), lRenamed && !lDeleted);
    }
    // A name given up is taken as it is; one still held gets the next number.
    lFn.create("transform", "s3", MObject());
    EXPECT_EQ(lFn.name(), "s3");
    lFn.create("transform", "s5", MObject());
    EXPECT_EQ(lFn.name(), "s5");
    lFn.create("transform", "s7", MObject());
    EXPECT_EQ(lFn.name(), "s6");  // the first number free, s6 having been renamed
    EXPECT_TRUE(Found("|s7|k"));
}

// The children's order through placed adds and removals, from one child
// held in place to many.
TEST_F(VeskScene, ChildOrderThroughPlacedAddsAndRemovals) {
    struct Case {
        int mChildren;
        int mMoved;      // the child moved to mIndex through addChild
        unsigned mIndex;
        int mRemoved;    // then removed, -1 none
        const char* mOrder;
    } const kCases[] = {
        {1, 0, 0, -1, "c0"},
        {2, 1, 0, -1, "c1 c0"},
        {2, 0, 1, 1, "c0"},
        {5, 4, 0, 2, "c4 c0 c1 c3"},
        {5, 1, 3, 0, "c2 c3 c1 c4"},
        {9, 8, 4, 8, "c0 c1 c2 c3 c4 c5 c6 c7"},
        {9, 0, 8, -1, "c1 c2 c3 c4 c5 c6 c7 c8 c0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mOrder);
        EXPECT_TRUE(MGlobal::executeCommand("file -f -new"));
        MFnDagNode lFn;
        MObject lParent = lFn.create("transform", "p", MObject());
        std::vector<MObject> lKids;
        for (int i = 0; i < c.mChildren; ++i)
            lKids.push_back(lFn.create("transform", MString(("c" + std::to_string(i)).c_str()), lParent));
        MFnDagNode lParentFn(lParent);
        ASSERT_TRUE(lParentFn.addChild(lKids[static_cast<size_t>(c.mMoved)], c.mIndex));
        if (c.mRemoved >= 0) {
            ASSERT_TRUE(lParentFn.removeChild(lKids[static_cast<size_t>(c.mRemoved)]));
        }
        std::string lOrder;
        for (unsigned i = 0; i < lParentFn.childCount(); ++i) {
            MFnDagNode lChild(lParentFn.child(i));
            lOrder += (i ? " " : "") + lChild.name().str();
        }
        EXPECT_EQ(lOrder, c.mOrder);
    }
}

TEST_F(VeskScene, InstancesAndPaths) {
    Cmd("createNode transform -n a; createNode transform -n b; createNode transform -n leaf -p a; parent -add a|leaf b");
    std::vector<std::string> lPaths;
    for (const std::string& p : Walk(MItDag::kDepthFirst, MFn::kInvalid))
        if (p.find("leaf") != std::string::npos) lPaths.push_back(p);
    EXPECT_EQ(lPaths, (std::vector<std::string>{"|a|leaf", "|b|leaf"}));
    MSelectionList lList;
    EXPECT_EQ(lList.add("leaf").statusCode(), MStatus::kInvalidParameter);  // two paths
    EXPECT_TRUE(lList.add("b|leaf"));
    MDagPath lPath;
    ASSERT_TRUE(lList.getDagPath(0, lPath));
    EXPECT_EQ(lPath.fullPathName(), "|b|leaf");
    EXPECT_EQ(lPath.partialPathName(), "b|leaf");
    EXPECT_EQ(lPath.instanceNumber(), 1u);
    EXPECT_TRUE(lPath.isInstanced());
    MFnDagNode lLeaf(lPath);
    EXPECT_EQ(lLeaf.instanceCount(true), 2u);
    EXPECT_EQ(lLeaf.parentCount(), 2u);
    // A path stays valid until its tail loses its parent.
    MObject lLeafNode = lPath.node();
    Cmd("parent -rm \"|b|leaf\"");
    EXPECT_FALSE(lPath.isValid());
    EXPECT_EQ(MFnDagNode(lLeafNode).instanceCount(true), 1u);
    EXPECT_EQ(lList.add("|nowhere|leaf").statusCode(), MStatus::kNotFound);
    EXPECT_EQ(lList.add("a||leaf").statusCode(), MStatus::kInvalidParameter);
}

TEST_F(VeskScene, ReparentAndDelete) {
    Cmd("createNode transform -n a; createNode transform -n b -p a; createNode transform -n c -p b");
    EXPECT_TRUE(vesktest::CmdFails("parent a a|b|c"));  // a node under its own descendant
    EXPECT_TRUE(vesktest::CmdFails("parent a perspShape"));  // under a shape
    Cmd("setAttr a.tx 5");
    EXPECT_EQ(CmdArray("parent a|b|c -w"), (std::vector<std::string>{"c"}));
    EXPECT_EQ(Cmd("getAttr c.tx"), "5");  // kept its world place
    Cmd("delete a");
    EXPECT_TRUE(CmdArray("ls a b").empty());
    EXPECT_EQ(CmdArray("ls c"), (std::vector<std::string>{"c"}));
    MSelectionList lList;
    EXPECT_TRUE(lList.add("c"));
    MObject lC;
    lList.getDependNode(0, lC);
    Cmd("delete c");
    MStatus lStatus;
    MFnDagNode lFn(lC, &lStatus);
    EXPECT_EQ(lStatus.statusCode(), MStatus::kNotFound);
    EXPECT_FALSE(lFn.name(&lStatus).length());
    EXPECT_FALSE(lStatus);
}

// Long chains are walked and named without recursion.
TEST_F(VeskScene, DeepChain) {
    MObject lParent;
    MFnDagNode lFn;
    for (int i = 0; i < 20000; ++i) lParent = lFn.create("transform", "n" + std::to_string(i) + "", lParent);
    EXPECT_EQ(lFn.partialPathName(), "n19999");
    size_t lCount = 0;
    for (MItDag lIt; !lIt.isDone(); lIt.next()) ++lCount;
    EXPECT_EQ(lCount, 20000u + 8u);
    MSelectionList lList;
    EXPECT_TRUE(lList.add("n19999"));
    Cmd("delete n0");
    size_t lLeft = 0;
    for (MItDependencyNodes lIt; !lIt.isDone(); lIt.next()) ++lLeft;
    EXPECT_EQ(lLeft, 8u);
}

// Units and the up axis: the commands and the API see the same settings.
TEST_F(VeskScene, UnitsAndAxis) {
    EXPECT_EQ(MDistance::uiUnit(), MDistance::kCentimeters);
    EXPECT_EQ(MAngle::uiUnit(), MAngle::kDegrees);
    EXPECT_EQ(MTime::uiUnit(), MTime::k24FPS);
    Cmd("currentUnit -l m -t fps30d");
    EXPECT_EQ(MDistance::uiUnit(), MDistance::kMeters);
    EXPECT_EQ(MTime::uiUnit(), MTime::k30FPSDrop);
    EXPECT_EQ(Cmd("currentUnit -q -l"), "m");
    EXPECT_EQ(Cmd("currentUnit -q -l -f"), "meter");
    EXPECT_TRUE(MDistance::setUIUnit(MDistance::kKilometers));
    EXPECT_EQ(Cmd("currentUnit -q -linear"), "km");
    EXPECT_FALSE(MDistance::setUIUnit(static_cast<MDistance::Unit>(9)));
    EXPECT_TRUE(MGlobal::isYAxisUp());
    Cmd("upAxis -ax z");
    EXPECT_TRUE(MGlobal::isZAxisUp());
    EXPECT_EQ(Cmd("upAxis -q -ax"), "z");
    EXPECT_TRUE(vesktest::CmdFails("upAxis -ax x"));
    EXPECT_EQ(MDistance(1.0, MDistance::kInches).as(MDistance::kCentimeters), 2.54);
    EXPECT_EQ(MTime(48.0, MTime::k24FPS).as(MTime::kSeconds), 2.0);
}

}  // namespace
