// Names and paths the host keeps worked out: the name rule beside many
// same-named shapes, first paths after the DAG changes, short path names.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vesk/mfndagnode.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

class VeskPathCache : public vesktest::VeskTest {};

MObject NodeNamed(const std::string& pPath) {
    MSelectionList lList;
    MObject lNode;
    if (lList.add(pPath.c_str())) lList.getDependNode(0, lNode);
    return lNode;
}

std::string FirstPathOf(const MObject& pNode) { return MFnDagNode(pNode).fullPathName().str(); }

// A node outside the DAG takes a name from every node; a DAG node only from
// its siblings and from nodes outside the DAG. The counts behind this follow
// renames and deletions.
TEST_F(VeskPathCache, NameRuleFollowsNodesOutsideTheDag) {
    for (int i = 0; i < 4; ++i) Cmd("createNode transform -n t" + std::to_string(i));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Cmd("createNode locator -n s -p t" + std::to_string(i)), "s");
    struct Step {
        const char* command;
        const char* answer;
    };
    const Step lSteps[] = {
        {"createNode lambert -n s", "s1"},          // DAG nodes hold "s"
        {"createNode locator -n s1 -p t3", "s2"},   // now a shader holds "s1"
        {"rename s1 u", "u"},
        {"createNode transform -n u -p t0", "u1"},  // the shader holds "u"
        {"createNode transform -n s1 -p t0", "s1"}, // "s1" was given back
        {"delete u", ""},
        {"createNode transform -n u -p t1", "u"},
        {"createNode lambert -n u", "u2"},          // DAG nodes hold "u", "u1"
    };
    for (const Step& s : lSteps) EXPECT_EQ(Cmd(s.command), s.answer) << s.command;
}

// The host's first path of a node follows every change of the DAG.
TEST_F(VeskPathCache, FirstPathsFollowTheDag) {
    Cmd("createNode transform -n a; createNode transform -n b -p a; createNode transform -n c -p b; createNode transform -n d");
    MObject lC = NodeNamed("c");
    ASSERT_FALSE(lC.isNull());
    EXPECT_EQ(FirstPathOf(lC), "|a|b|c");
    struct Step {
        const char* command;
        const char* first;
    };
    const Step lSteps[] = {
        {"parent c a", "|a|c"},
        {"parent -add a|c d", "|a|c"},  // an instance: the first parent still leads
        {"parent -rm \"|a|c\"", "|d|c"},
        {"rename d e", "|e|c"},
        {"parent b e", "|e|c"},  // moving another node changes nothing here
        {"parent e a", "|a|e|c"},
        {"delete a|e|b", "|a|e|c"},
        {"parent -w a|e|c", "|c"},
    };
    for (const Step& s : lSteps) {
        Cmd(s.command);
        EXPECT_EQ(FirstPathOf(lC), s.first) << s.command;
    }
    // A deleted node's path is gone; a new scene starts over.
    MObject lE = NodeNamed("e");
    Cmd("delete a");
    EXPECT_EQ(FirstPathOf(lE), "");
    EXPECT_TRUE(MGlobal::executeCommand("file -f -new"));
    Cmd("createNode transform -n c");
    EXPECT_EQ(FirstPathOf(NodeNamed("c")), "|c");
}

// A deep chain asked from the leaf first, then from the top: each answer
// whole, no step recursing.
TEST_F(VeskPathCache, DeepChainPaths) {
    const int kDepth = 3000;
    MObject lParent = MObject::kNullObj;
    std::vector<MObject> lNodes;
    for (int i = 0; i < kDepth; ++i) {
        MFnDagNode lFn;
        lParent = lFn.create("transform", ("n" + std::to_string(i)).c_str(), lParent);
        lNodes.push_back(lParent);
    }
    std::string lLeaf = FirstPathOf(lNodes.back());
    EXPECT_EQ(std::count(lLeaf.begin(), lLeaf.end(), '|'), kDepth);
    EXPECT_EQ(lLeaf.substr(lLeaf.size() - 6), "|n2999");
    EXPECT_EQ(FirstPathOf(lNodes[1]), "|n0|n1");
    MDagPath lPath;
    ASSERT_TRUE(MFnDagNode(lNodes.back()).getPath(lPath));
    EXPECT_EQ(lPath.length(), static_cast<unsigned>(kDepth));
    EXPECT_EQ(lPath.partialPathName(), "n2999");
}

// The short name of a path is its shortest tail no other path ends with.
TEST_F(VeskPathCache, PartialNames) {
    Cmd("createNode transform -n a; createNode transform -n x -p a; createNode transform -n b; createNode transform -n x -p b;"
        "createNode transform -n y -p b; createNode transform -n x -p y; createNode transform -n z -p y; createNode transform -n y -p a;"
        "createNode transform -n x -p \"a|y\"");
    struct Case {
        const char* full;
        const char* partial;
    };
    const Case lCases[] = {
        {"|a|x", "a|x"}, {"|b|x", "b|x"}, {"|b|y|x", "b|y|x"}, {"|a|y|x", "a|y|x"}, {"|b|y|z", "z"}, {"|a", "a"}, {"|b|y", "b|y"},
    };
    for (const Case& c : lCases) {
        MSelectionList lList;
        ASSERT_TRUE(lList.add(c.full)) << c.full;
        MDagPath lPath;
        ASSERT_TRUE(lList.getDagPath(0, lPath));
        EXPECT_EQ(lPath.partialPathName(), c.partial) << c.full;
    }
}

}  // namespace
