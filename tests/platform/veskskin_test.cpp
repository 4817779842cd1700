// Skin clusters, components and bind poses on the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfndependencynode.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mglobal.h"
#include "vesk/mitdependencygraph.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"
#include "vesktestskin.h"

namespace {

class VeskSkin : public vesktest::VeskTest {};

TEST_F(VeskSkin, ComponentNamesResolveAndToggleByElements) {
    vesktest::MakeQuadGrid("grid", 2, 1, false);  // 6 vertices
    MSelectionList l;
    ASSERT_TRUE(l.add("grid.vtx[0:2]"));
    MDagPath p;
    MObject c;
    ASSERT_TRUE(l.getDagPath(0, p, c));
    EXPECT_EQ(std::string(p.partialPathName().asChar()), "gridShape");
    MFnSingleIndexedComponent lFn(c);
    MIntArray e;
    lFn.getElements(e);
    ASSERT_EQ(e.length(), 3u);
    EXPECT_EQ(e[2], 2);
    EXPECT_TRUE(c.hasFn(MFn::kComponent));
    // Out of range, malformed, wrong kind.
    for (const char* lBad : {"grid.vtx[6]", "grid.vtx[2:1]", "grid.vtx[-1]", "grid.vtx[a]", "grid.vtx[1][2]", "grid.cv[0][0]"})
        EXPECT_FALSE(l.add(lBad)) << lBad;
    // Two ranges of one mesh stay two items; toggling one again removes only it.
    vesktest::Cmd("select -tgl grid.vtx[0:2] grid.vtx[5]");
    MSelectionList lActive;
    MGlobal::getActiveSelectionList(lActive);
    EXPECT_EQ(lActive.length(), 2u);
    vesktest::Cmd("select -tgl grid.vtx[5]");
    MGlobal::getActiveSelectionList(lActive);
    EXPECT_EQ(lActive.length(), 1u);
    EXPECT_TRUE(vesktest::CmdFails("select -tgl grid.vtx[9]"));
}

TEST_F(VeskSkin, ComponentSetsBuildSingleAndDoubleIndexedElements) {
    MFnDoubleIndexedComponent d;
    MObject o = d.create(MFn::kDoubleIndexedComponent);
    ASSERT_TRUE(d.setCompleteData(2, 3));
    EXPECT_EQ(d.elementCount(), 6);
    int u = -1, v = -1;
    ASSERT_TRUE(d.getElement(4, u, v));
    EXPECT_EQ(u, 1);
    EXPECT_EQ(v, 1);
    EXPECT_FALSE(d.getElement(6, u, v));
    MFnSingleIndexedComponent s;
    EXPECT_TRUE(s.create(MFn::kDoubleIndexedComponent).isNull());  // a single set makes single components only
    s.create(MFn::kSingleIndexedComponent);
    EXPECT_FALSE(s.addElement(-1));
    EXPECT_TRUE(s.setCompleteData(4));
    EXPECT_EQ(s.elementCount(), 4);
    MStatus st;
    MFnSingleIndexedComponent lWrong(o, &st);
    EXPECT_FALSE(st);
}

TEST_F(VeskSkin, NewSkinClusterBindsSelectedJointsWithPoseAndMatrices) {
    vesktest::Cmd("createNode transform -n holder");
    std::string lName = vesktest::MakeSkinnedGrid("grid", 2, 1, 3);
    ASSERT_EQ(lName, "skinCluster1");
    MObject lSkin = vesktest::NodeNamed("skinCluster1");
    MStatus s;
    MFnSkinCluster lFn(lSkin, &s);
    ASSERT_TRUE(s);
    MDagPathArray lInf;
    ASSERT_EQ(lFn.influenceObjects(lInf), 3u);
    EXPECT_EQ(std::string(lInf[1].partialPathName().asChar()), "grid_j1");
    EXPECT_EQ(lFn.indexForInfluenceObject(lInf[2]), 2u);
    EXPECT_EQ(lFn.findPlug("bindPreMatrix").numElements(), 3u);
    // bindPreMatrix is the inverse of the joint's world matrix at binding.
    MObject lData;
    ASSERT_TRUE(lFn.findPlug("bindPreMatrix").elementByLogicalIndex(2).getValue(lData));
    EXPECT_DOUBLE_EQ(MFnMatrixData(lData).matrix()(3, 0), -2.0);
    // 16 numbers through the command language.
    MDoubleArray lGeom;
    ASSERT_TRUE(MGlobal::executeCommand("getAttr skinCluster1.geomMatrix", lGeom));
    EXPECT_EQ(lGeom.length(), 16u);

    // Upstream of the shape; the bind pose downstream of each joint.
    MObject lShape = vesktest::NodeNamed("gridShape");
    MItDependencyGraph lUp(lShape, MFn::kSkinCluster, MItDependencyGraph::kUpstream);
    EXPECT_FALSE(lUp.isDone());
    MObject lJoint0 = lInf[0].node();
    MItDependencyGraph lDown(lJoint0, MFn::kDagPose, MItDependencyGraph::kDownstream);
    ASSERT_FALSE(lDown.isDone());
    MItDependencyGraph lNotUp(lShape, MFn::kSkinCluster, MItDependencyGraph::kDownstream);
    EXPECT_TRUE(lNotUp.isDone() || lNotUp.currentItem() != lSkin);

    // Nearest joint: vertex 0 at x = 0 to joint 0, vertex 2 at x = 2 to joint 2.
    MDagPath lShapePath = vesktest::PathNamed("gridShape");
    MDoubleArray w;
    ASSERT_TRUE(lFn.getWeights(lShapePath, MObject::kNullObj, 2, w));
    ASSERT_EQ(w.length(), 6u);
    EXPECT_EQ(w[2], 1.0);
    EXPECT_EQ(w[0], 0.0);
    // A second skin on the same geometry, or none without joints, is refused.
    vesktest::Cmd("select -cl; select -tgl grid_j0 grid");
    EXPECT_TRUE(vesktest::CmdFails("newSkinCluster \"-toSelectedBones\""));
    vesktest::Cmd("select -cl; select -tgl grid");
    EXPECT_TRUE(vesktest::CmdFails("newSkinCluster \"-toSelectedBones\""));
}

// Only a bind pose keeps a joint out of the new skin's bind pose: a joint
// held by a rest pose ("bindPose" off) joins it, one held by another bind
// pose does not.
TEST_F(VeskSkin, RestPoseMembersJoinTheNewBindPose) {
    struct Row {
        const char* mWhat;
        double mBind;
        unsigned mMembers;
    } const kRows[] = {{"rest pose", 0.0, 2}, {"bind pose", 1.0, 1}};
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        vesktest::Cmd("createNode joint -n a; createNode joint -n b -p a; createNode dagPose -n held");
        vesktest::Cmd("setAttr held.bindPose " + std::to_string(static_cast<int>(r.mBind)));
        vesktest::Cmd("connectAttr a.message held.members[0]");
        vesktest::MakeQuadGrid("g", 1, 1, false);
        vesktest::Cmd("select -cl; select -tgl a b g");
        ASSERT_EQ(vesktest::CmdArray("newSkinCluster \"-toSelectedBones\""), (std::vector<std::string>{"skinCluster1"}));
        MObject lPose = vesktest::NodeNamed("bindPose1");
        ASSERT_FALSE(lPose.isNull());
        MFnDependencyNode lFn(lPose);
        EXPECT_EQ(lFn.findPlug("members").numElements(), r.mMembers);
        EXPECT_EQ(lFn.findPlug("worldMatrix").numElements(), r.mMembers);
        bool lBind = false;
        ASSERT_TRUE(lFn.findPlug("bindPose").getValue(lBind));
        EXPECT_TRUE(lBind);
    }
}

TEST_F(VeskSkin, WeightsSetThroughComponentsPruneAndNormalize) {
    ASSERT_FALSE(vesktest::MakeSkinnedGrid("grid", 2, 1, 2).empty());
    MFnSkinCluster lFn(vesktest::NodeNamed("skinCluster1"));
    MDagPath lShape = vesktest::PathNamed("gridShape");
    vesktest::Cmd("skinPercent -prw 10000 -normalize off skinCluster1 \"gridShape\"");
    MDoubleArray w;
    lFn.getWeights(lShape, MObject::kNullObj, 0, w);
    for (unsigned i = 0; i < w.length(); ++i) EXPECT_EQ(w[i], 0.0);

    MFnSingleIndexedComponent c;
    MObject lComp = c.create(MFn::kSingleIndexedComponent);
    c.addElement(1);
    c.addElement(4);
    MIntArray lInf(1, 0);
    MDoubleArray lValues(2, 0.2);
    ASSERT_TRUE(lFn.setWeights(lShape, lComp, lInf, lValues, false));
    lInf[0] = 1;
    lValues[1] = 0.6;
    ASSERT_TRUE(lFn.setWeights(lShape, lComp, lInf, lValues, false));
    // Refused: NaN, outside 0-1, count mismatch, unknown influence.
    MDoubleArray lNan(2, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(lFn.setWeights(lShape, lComp, lInf, lNan, false));
    EXPECT_FALSE(lFn.setWeights(lShape, lComp, lInf, MDoubleArray(2, 1.5), false));
    EXPECT_FALSE(lFn.setWeights(lShape, lComp, lInf, MDoubleArray(3, 0.5), false));
    EXPECT_FALSE(lFn.setWeights(lShape, lComp, MIntArray(1, 7), lValues, false));

    vesktest::Cmd("select -cl; select -tgl gridShape.vtx[4]");
    vesktest::Cmd("skinPercent -normalize true \"skinCluster1\"");
    lFn.getWeights(lShape, lComp, 0, w);
    EXPECT_DOUBLE_EQ(w[0], 0.2);   // vertex 1 not selected
    EXPECT_DOUBLE_EQ(w[1], 0.25);  // vertex 4: 0.2 / 0.8
    lFn.getWeights(lShape, lComp, 1, w);
    EXPECT_DOUBLE_EQ(w[1], 0.75);
    // Normalising through setWeights scales the others to the rest.
    MIntArray lOne(1, 0);
    ASSERT_TRUE(lFn.setWeights(lShape, lComp, lOne, MDoubleArray(2, 0.5), true));
    lFn.getWeights(lShape, lComp, 1, w);
    EXPECT_DOUBLE_EQ(w[0], 0.5);
    EXPECT_DOUBLE_EQ(w[1], 0.5);
}

TEST_F(VeskSkin, ClusterAndPercentKeepWeightsPerGeometry) {
    vesktest::MakeQuadGrid("a", 1, 1, false);
    vesktest::MakeQuadGrid("b", 1, 1, false);
    vesktest::Cmd("createNode joint -n grip");
    std::vector<std::string> lAnswer = vesktest::CmdArray("cluster -n grip -rel -bf -bs 1.0 -wn grip grip");
    ASSERT_EQ(lAnswer.size(), 2u);
    EXPECT_EQ(lAnswer[0], "grip1");  // the joint holds "grip"
    EXPECT_EQ(lAnswer[1], "grip");
    MObject lCluster = vesktest::NodeNamed("grip1");
    EXPECT_TRUE(lCluster.hasFn(MFn::kCluster));
    // The weighted node keeps its kind and gets no handle; its world
    // matrix feeds the cluster; the set is fed by "message".
    MDagPath lGrip = vesktest::PathNamed("grip");
    EXPECT_FALSE(lGrip.hasFn(MFn::kClusterHandle));
    EXPECT_TRUE(lGrip.hasFn(MFn::kJoint));
    EXPECT_EQ(lGrip.childCount(), 0u);
    MFnDependencyNode lFn(lCluster);
    MPlug lMatrix = lFn.findPlug("matrix");
    MPlugArray lFeeds;
    lMatrix.connectedTo(lFeeds, true, false);
    ASSERT_EQ(lFeeds.length(), 1u);
    EXPECT_TRUE(lFeeds[0].node() == vesktest::NodeNamed("grip"));
    MPlugArray lSets;
    lFn.findPlug("message").connectedTo(lSets, false, true);
    ASSERT_EQ(lSets.length(), 1u);
    EXPECT_TRUE(lSets[0].node().hasFn(MFn::kSet));

    vesktest::Cmd("percent -v 0.25 grip1 a.vtx[1:2]");
    vesktest::Cmd("percent -v 0.5 grip1 \"b.vtx[3]\"");
    MPlug lList = lFn.findPlug("weightList");
    double w = 0.0;
    lList.elementByLogicalIndex(0).child(0).elementByLogicalIndex(2).getValue(w);
    EXPECT_EQ(w, 0.25);
    lList.elementByLogicalIndex(1).child(0).elementByLogicalIndex(3).getValue(w);
    EXPECT_EQ(w, 0.5);
    MObjectArray lOut;
    MFnGeometryFilter(lCluster).getOutputGeometry(lOut);
    EXPECT_EQ(lOut.length(), 2u);
    // Without -wn: a new handle transform with its handle shape upstream.
    lAnswer = vesktest::CmdArray("cluster -n loose");
    ASSERT_EQ(lAnswer.size(), 2u);
    EXPECT_EQ(lAnswer[1], "looseHandle");
    EXPECT_TRUE(vesktest::PathNamed("looseHandle").hasFn(MFn::kClusterHandle));
    MObject lLooseHandle = vesktest::NodeNamed("looseHandleShape");
    MItDependencyGraph lDown(lLooseHandle, MFn::kCluster, MItDependencyGraph::kDownstream);
    ASSERT_FALSE(lDown.isDone());
    EXPECT_TRUE(lDown.currentItem() == vesktest::NodeNamed("loose"));
    // Refused: a node that is no transform, a non-finite weight.
    EXPECT_TRUE(vesktest::CmdFails("cluster -n again -wn grip1 grip1"));
    EXPECT_TRUE(vesktest::CmdFails("percent -v 1e999 grip1 a.vtx[0]"));
}

// Deformers of one shape form a chain in the order they were added: the
// shape's input is the last one's output, each one's input the output of
// the one before; every deformer answers the shape as its output geometry.
TEST_F(VeskSkin, DeformersChainOnAShape) {
    vesktest::MakeQuadGrid("a", 1, 1, false);
    vesktest::Cmd("createNode joint -n j0");
    vesktest::CmdArray("cluster -n k -wn j0 j0");
    vesktest::CmdArray("cluster -n m -wn j0 j0");
    vesktest::Cmd("percent -v 0.25 k a.vtx[0:1]");
    vesktest::Cmd("percent -v 0.75 m a.vtx[1:3]");
    vesktest::Cmd("select -cl; select -tgl j0 a");
    ASSERT_FALSE(vesktest::CmdFails("newSkinCluster \"-toSelectedBones\""));
    MObject lShape = vesktest::NodeNamed("aShape");
    MFnBlendShapeDeformer lBlend;
    ASSERT_FALSE(lBlend.create(lShape).isNull());
    char const* const kChain[] = {"k", "m", "skinCluster1", "blendShape1"};
    // From the shape up, the last one first.
    MPlug lIn = MFnDependencyNode(lShape).findPlug("inMesh");
    for (int i = 3; i >= 0; --i) {
        SCOPED_TRACE(kChain[i]);
        MPlugArray lFrom;
        lIn.connectedTo(lFrom, true, false);
        ASSERT_EQ(lFrom.length(), 1u);
        EXPECT_TRUE(lFrom[0].node() == vesktest::NodeNamed(kChain[i]));
        MObjectArray lOut;
        MFnGeometryFilter(lFrom[0].node()).getOutputGeometry(lOut);
        ASSERT_EQ(lOut.length(), 1u);
        EXPECT_TRUE(lOut[0] == lShape);
        lIn = MFnDependencyNode(lFrom[0].node()).findPlug("input").elementByLogicalIndex(lFrom[0].logicalIndex()).child(0);
    }
    MPlugArray lFirst;
    lIn.connectedTo(lFirst, true, false);
    EXPECT_EQ(lFirst.length(), 0u);
    // The weights stay each cluster's; one skin cluster and one blend shape a shape.
    double w = 0.0;
    MFnDependencyNode(vesktest::NodeNamed("k")).findPlug("weightList").elementByLogicalIndex(0).child(0).elementByLogicalIndex(1).getValue(w);
    EXPECT_EQ(w, 0.25);
    MFnDependencyNode(vesktest::NodeNamed("m")).findPlug("weightList").elementByLogicalIndex(0).child(0).elementByLogicalIndex(1).getValue(w);
    EXPECT_EQ(w, 0.75);
    vesktest::Cmd("select -cl; select -tgl j0 a");
    EXPECT_TRUE(vesktest::CmdFails("newSkinCluster \"-toSelectedBones\""));
    MFnBlendShapeDeformer lSecond;
    EXPECT_TRUE(lSecond.create(lShape).isNull());
    // A point of a shape further along a chain is still the cluster's.
    vesktest::Cmd("percent -v 0.5 k a.vtx[3]");
    MObjectArray lOut;
    MFnGeometryFilter(vesktest::NodeNamed("k")).getOutputGeometry(lOut);
    EXPECT_EQ(lOut.length(), 1u);
}

}  // namespace
