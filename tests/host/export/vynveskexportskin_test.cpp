// The export of smooth skins: links with the weights above the threshold,
// bind and geometry matrices, one bind pose per skin cluster, the fallback
// question and the guarded geometry-matrix answer.
#include <gtest/gtest.h>

#include <string>

#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "tests/support/writerroundtrip.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfncomponent.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnset.h"
#include "vesk/mfntransform.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestscene.h"
#include "vesktestskin.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

unsigned const kBindPoseSetting = 14;

class ExportSkin : public ExportTest {
protected:
    void Export(VynVeskExport& pExport) { ASSERT_TRUE(pExport.Export(mDir.File("skin.vyn").c_str())); }

    // The mesh node's link driven by the node named pDriver; null if none.
    static KVynLink* LinkOf(VynVeskNode* pNode, char const* pDriver) {
        KVynMesh* lMesh = pNode ? pNode->GetMesh() : nullptr;
        for (int i = 0; lMesh && i < lMesh->GetLinkCount(); ++i) {
            KVynLink* l = lMesh->GetLink(i);
            if (l->GetLink() && KString(l->GetLink()->GetName()).Find(pDriver) >= 0) return l;
        }
        return nullptr;
    }
};

// Weights compared as the host's floats with 0.001; link matrices from
// the bind pose and "geomMatrix"; one pose with the geometry and joints.
TEST_F(ExportSkin, LinksWeightsMatricesAndOnePose) {
    VynVeskUserParams::Instance().SetBoolParam(kBindPoseSetting, true);
    ASSERT_EQ(vesktest::MakeSkinnedGrid("grid", 2, 1, 3), "skinCluster1");
    Cmd("setAttr grid.translateZ 5");  // after binding: the bind matrices stay
    MFnSkinCluster lSkin(vesktest::NodeNamed("skinCluster1"));
    MFnSingleIndexedComponent c;
    MObject lComp = c.create(MFn::kSingleIndexedComponent);
    c.addElement(3);
    c.addElement(4);
    c.addElement(5);
    MDoubleArray lValues(3, 0.0);
    lValues[0] = 0.0005;
    lValues[1] = 0.0011;
    lValues[2] = 0.001;  // its float lies just above the double 0.001
    ASSERT_TRUE(lSkin.setWeights(vesktest::PathNamed("gridShape"), lComp, MIntArray(1, 1), lValues, false));

    VynVeskExport lExport;
    Export(lExport);
    VynVeskNode* lNode = lExport.FindByPath("|grid");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->GetMesh(), nullptr);
    EXPECT_EQ(lNode->GetMesh()->GetLinkCount(), 3);
    KVynLink* l1 = LinkOf(lNode, "grid_j1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(l1->GetLinkMode(), KVynLink::kLinkNormalize);
    // Vertex 1 by nearness (weight 1), 4 and 5 above the threshold.
    ASSERT_EQ(l1->GetControlPointIndicesCount(), 3);
    EXPECT_EQ(l1->GetControlPointIndices()[0], 1);
    EXPECT_EQ(l1->GetControlPointIndices()[1], 4);
    EXPECT_EQ(l1->GetControlPointIndices()[2], 5);
    KVynXMatrix m;
    l1->GetTransformLinkMatrix(m);
    EXPECT_DOUBLE_EQ(static_cast<double const*>(m)[12], 1.0);  // joint 1 at x = 1 at binding
    l1->GetTransformMatrix(m);
    EXPECT_DOUBLE_EQ(static_cast<double const*>(m)[14], 0.0);  // geometry matrix at binding

    KVynScene* lScene = lExport.GetScene();
    ASSERT_EQ(lScene->GetPoseCount(), 1);
    KVynPose* lPose = lScene->GetPose(0);
    EXPECT_TRUE(lPose->IsBindPose());
    EXPECT_EQ(lPose->GetCount(), 4);  // the geometry and three joints
    int const j2 = lPose->Find(lExport.FindByPath("|grid_j0|grid_j1|grid_j2")->GetName());
    ASSERT_GE(j2, 0);
    EXPECT_DOUBLE_EQ(lPose->GetMatrix(j2).Get(3, 0), 2.0);
}

// "geomMatrix" must answer exactly 16 numbers: 15 or 17 skip the pose's
// geometry entry (logged); the links keep the identity there.
TEST_F(ExportSkin, GeometryMatrixOfOtherLengthIsSkipped) {
    for (uint32_t lLength : {15u, 17u}) {
        SCOPED_TRACE(lLength);
        vesk::ResetSession();
        VynVeskUserParams::Instance().SetBoolParam(kBindPoseSetting, true);
        ASSERT_FALSE(vesktest::MakeSkinnedGrid("grid", 1, 1, 2).empty());
        vesk::SetNextResultLength("getAttr", lLength);
        VynVeskExport lExport;
        Export(lExport);
        VynVeskNode* lNode = lExport.FindByPath("|grid");
        ASSERT_NE(lNode, nullptr);
        ASSERT_EQ(lExport.GetScene()->GetPoseCount(), 1);
        EXPECT_LT(lExport.GetScene()->GetPose(0)->Find(lNode->GetName()), 0);
        EXPECT_EQ(lExport.GetScene()->GetPose(0)->GetCount(), 2);
        EXPECT_NE(LogText().find("is not 16 finite numbers; its bind pose entry is skipped."), std::string::npos);
    }
}

// A joint without bind pose: without the window the log says so and no
// pose is added; with it, "Yes" takes the current matrix, "No" and a
// dialog the host cannot show add none.
TEST_F(ExportSkin, MissingBindPoseAsksOrLogs) {
    struct Row {
        char const* mWhat;
        bool mShowUI;
        int mAnswer;  // 0 yes, 1 no, 2 dialog fails
        int mPoses;
        char const* mLog;
    } const kRows[] = {
        {"no window", false, 0, 0, "VYN Export Warning: Could not retrieve bind pose for object : "},
        {"yes", true, 0, 1, "Used the DAG node current transform."},
        {"no", true, 1, 0, "User aborted the export of bind poses."},
        {"dialog not shown", true, 2, 0, "User aborted the export of bind poses."},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        VynVeskUserParams::Instance().SetBoolParam(kBindPoseSetting, true);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, r.mShowUI);
        ASSERT_FALSE(vesktest::MakeSkinnedGrid("grid", 1, 1, 1).empty());
        Cmd("delete bindPose1");
        if (r.mShowUI) {
            if (r.mAnswer == 0) vesk::QueueDialogAnswer("Yes");
            if (r.mAnswer == 1) vesk::QueueDialogAnswer("No");
            if (r.mAnswer == 2) vesk::QueueDialogFailure();
        }
        VynVeskExport lExport;
        Export(lExport);
        EXPECT_EQ(lExport.GetScene()->GetPoseCount(), r.mPoses);
        std::string const lLog = LogText();
        EXPECT_NE(lLog.find(r.mLog), std::string::npos) << lLog;
        if (!r.mShowUI) {
            EXPECT_NE(lLog.find("grid_j0No bind poses in the hierarchy containing the object will be exported."), std::string::npos) << lLog;
        }
    }
}

// Joints held by a rest pose before they were bound: the bind pose is
// still found, and no fallback is logged.
TEST_F(ExportSkin, RestPoseDoesNotHideTheBindPose) {
    VynVeskUserParams::Instance().SetBoolParam(kBindPoseSetting, true);
    Cmd("createNode joint -n j0; createNode joint -n j1 -p j0; setAttr j1.translateX 1; createNode dagPose -n rest");
    Cmd("connectAttr j0.message rest.members[0]; connectAttr j1.message rest.members[1]");
    vesktest::MakeQuadGrid("grid", 1, 1, false);
    Cmd("select -cl; select -tgl j0 j1 grid; newSkinCluster \"-toSelectedBones\"; select -cl");
    Cmd("setAttr j1.translateX 3");
    VynVeskExport lExport;
    Export(lExport);
    ASSERT_EQ(lExport.GetScene()->GetPoseCount(), 1);
    KVynPose* lPose = lExport.GetScene()->GetPose(0);
    EXPECT_EQ(lPose->GetCount(), 3);
    int const j1 = lPose->Find(lExport.FindByPath("|j0|j1")->GetName());
    ASSERT_GE(j1, 0);
    EXPECT_DOUBLE_EQ(lPose->GetMatrix(j1).Get(3, 0), 1.0);  // where it was bound
    EXPECT_EQ(LogText().find("Could not retrieve bind pose"), std::string::npos) << LogText();
}

// Without the bind-pose setting: links, no pose.
TEST_F(ExportSkin, NoPoseWithoutTheSetting) {
    VynVeskUserParams::Instance().SetBoolParam(kBindPoseSetting, false);
    ASSERT_FALSE(vesktest::MakeSkinnedGrid("grid", 1, 1, 2).empty());
    VynVeskExport lExport;
    Export(lExport);
    EXPECT_EQ(lExport.GetScene()->GetPoseCount(), 0);
    VynVeskNode* lNode = lExport.FindByPath("|grid");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->GetMesh(), nullptr);
    EXPECT_EQ(lNode->GetMesh()->GetLinkCount(), 2);
}

}  // namespace
}  // namespace vynsdk_400

namespace vynsdk_400 {
namespace {

class ExportRigid : public ExportTest {};

// A cluster weighted by a joint, then another deformer on the same mesh:
// the walk from the cluster's output through the chain finds the member,
// the joint stays a joint (also one that holds a cluster handle shape),
// and a member no output reaches is counted in one warning line.
TEST_F(ExportRigid, ClusterBehindAnotherDeformer) {
    struct Row {
        char const* mWhat;
        int mAfter;  // 0 nothing, 1 a skin cluster, 2 a blend shape
    } const kRows[] = {{"cluster alone", 0}, {"then a skin cluster", 1}, {"then a blend shape", 2}};
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        vesktest::MakeQuadGrid("lid", 2, 1, false);
        vesktest::MakeQuadGrid("other", 1, 1, false);
        Cmd("createNode joint -n grip");
        Cmd("createNode joint -n holder");
        Cmd("createNode clusterHandle -n holderShape -p holder");
        ASSERT_EQ(vesktest::CmdArray("cluster -n pinch -wn grip grip"), (std::vector<std::string>{"pinch", "grip"}));
        MSelectionList lMembers;
        for (char const* m : {"lid.vtx[0]", "lid.vtx[1]", "other.vtx[0]"}) lMembers.add(m);
        ASSERT_TRUE(MFnSet(vesktest::NodeNamed("pinchSet")).addMembers(lMembers));
        Cmd("percent -v 0.5 pinch lid.vtx[0:1]");
        if (r.mAfter == 1) {
            Cmd("createNode joint -n j0");
            Cmd("select -cl; select -tgl j0 lid");
            Cmd("newSkinCluster \"-toSelectedBones\"");
        } else if (r.mAfter == 2) {
            MFnBlendShapeDeformer lBlend;
            ASSERT_FALSE(lBlend.create(vesktest::NodeNamed("lidShape")).isNull());
        }
        vesk::ClearRecord();
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(mDir.File("rigid.vyn").c_str()));
        VynVeskNode* lLid = lExport.FindByPath("|lid");
        ASSERT_NE(lLid, nullptr);
        ASSERT_NE(lLid->GetMesh(), nullptr);
        KVynLink* lLink = nullptr;
        for (int i = 0; i < lLid->GetMesh()->GetLinkCount(); ++i)
            if (lLid->GetMesh()->GetLink(i)->GetLinkMode() == KVynLink::kLinkAdditive) lLink = lLid->GetMesh()->GetLink(i);
        ASSERT_NE(lLink, nullptr) << LogText();
        ASSERT_NE(lLink->GetLink(), nullptr);
        EXPECT_NE(KString(lLink->GetLink()->GetName()).Find("grip"), -1);
        ASSERT_EQ(lLink->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(lLink->GetControlPointIndices()[1], 1);
        EXPECT_DOUBLE_EQ(lLink->GetControlPointWeights()[1], 0.5);
        EXPECT_STREQ(lLink->GetUserData().ToChars(), "WeightedCluster");
        // Weighted at the top: no associate model, no compensation.
        EXPECT_EQ(lLink->GetAssociateModel(), nullptr);
        for (char const* lJoint : {"|grip", "|holder"}) {
            VynVeskNode* n = lExport.FindByPath(lJoint);
            ASSERT_NE(n, nullptr) << lJoint;
            ASSERT_NE(n->GetNodeAttribute(), nullptr) << lJoint;
            EXPECT_EQ(n->GetNodeAttribute()->GetAttributeType(), KVynNodeAttribute::eSkeleton) << lJoint;
        }
        // "other" is a member that no output of the cluster reaches.
        int lWarnings = 0;
        for (vesk::RecordEntry const& e : vesk::Record())
            if (e.kind == vesk::RecordEntry::kWarning && e.text.find("1 cluster member(s) not exported") != std::string::npos) ++lWarnings;
        EXPECT_EQ(lWarnings, 1);
        EXPECT_NE(LogText().find("pinch: no output reaches other"), std::string::npos) << LogText();
        EXPECT_TRUE(vesk::Errors().empty()) << ::testing::PrintToString(vesk::Errors());
    }
    // An output without its group id: said, and the member still goes out.
    Cmd("setAttr pinch.input[0].groupId 0");
    vesk::ClearRecord();
    VynVeskExport lExport;
    ASSERT_TRUE(lExport.Export(mDir.File("nogroup.vyn").c_str()));
    std::vector<std::string> const lErrors = vesk::Errors();
    bool lSaid = false;
    for (std::string const& e : lErrors) lSaid = lSaid || e.find("Group ID not found") != std::string::npos;
    EXPECT_TRUE(lSaid) << ::testing::PrintToString(lErrors);
    VynVeskNode* lLid = lExport.FindByPath("|lid");
    ASSERT_NE(lLid, nullptr);
    ASSERT_NE(lLid->GetMesh(), nullptr);
    int lAdditive = 0;
    for (int i = 0; i < lLid->GetMesh()->GetLinkCount(); ++i) lAdditive += lLid->GetMesh()->GetLink(i)->GetLinkMode() == KVynLink::kLinkAdditive;
    EXPECT_EQ(lAdditive, 1);
}

}  // namespace
}  // namespace vynsdk_400

namespace vynsdk_400 {
namespace {

// Rotate axes, joint orients and rotate pivots on every axis, exported
// with pivots as nulls and without, read back by the toolkit.
class ExportFrames : public ExportTest {
protected:
    // A rig (transform) holding joints j1 > j2 > j3 and a tip under j3;
    // the grid skinned to j1 and j2.
    static void BuildRig() {
        Cmd("createNode transform -n rig");
        Cmd("setAttr rig.translate 1 -2 0.5");
        Cmd("setAttr rig.rotate 30 -15 40");
        Cmd("setAttr rig.rotatePivot 0.3 -0.2 0.1");
        Cmd("createNode joint -n j1 -p rig");
        Cmd("setAttr j1.translate 0.5 1 -0.25");
        Cmd("setAttr j1.rotate 10 20 30");
        Cmd("setAttr j1.jointOrient 45 -20 15");
        Cmd("setAttr j1.rotateAxis 30 15 -25");
        Cmd("setAttr j1.rotatePivot 0.2 0.4 -0.6");
        Cmd("setAttr j1.rotatePivotTranslation 0.05 -0.1 0.15");
        Cmd("createNode joint -n j2 -p j1");
        Cmd("setAttr j2.translate 0 2 0");
        Cmd("setAttr j2.rotate -20 5 12");
        Cmd("setAttr j2.jointOrient -10 35 5");
        Cmd("setAttr j2.rotateAxis 5 -40 20");
        Cmd("createNode joint -n j3 -p j2");
        Cmd("setAttr j3.translate 0.375 1.5 0.25");
        Cmd("setAttr j3.jointOrient 0 0 25");
        Cmd("setAttr j3.rotateAxis 0 30 0");
        Cmd("setAttr j3.rotatePivot -0.5 0.25 0.75");
        Cmd("createNode transform -n tip -p j3");
        Cmd("setAttr tip.translate 0 1 0");
        vesktest::MakeQuadGrid("skin", 2, 1, false);
        Cmd("select -cl; select -tgl j1 j2 skin");
        Cmd("newSkinCluster \"-toSelectedBones\"");
    }
    // The node whose full name (class prefix included) is pName.
    static KVynNode* Named(KVynNode* pRoot, std::string const& pName) {
        std::vector<KVynNode*> lWork{pRoot};
        while (!lWork.empty()) {
            KVynNode* n = lWork.back();
            lWork.pop_back();
            if (std::string(n->GetName()) == pName) return n;
            for (int i = 0; i < n->GetChildCount(); ++i) lWork.push_back(n->GetChild(i));
        }
        return nullptr;
    }
    static void ExpectSame(KVynMatrix const& pGot, MMatrix const& pWant, std::string const& pWhat) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(pGot.Get(i, j), pWant(static_cast<unsigned>(i), static_cast<unsigned>(j)), 1e-9) << pWhat << " [" << i << "][" << j << "]";
    }
};

// Every host transform's frame is where the toolkit's world matrix puts
// it: the node itself, or its "__Post_" null when pivots went out as
// nulls. The toolkit's frame of a node stands at its rotate pivot, so the
// host's world matrix is moved by the pivot first. The bind pose holds
// the toolkit's world matrix of each node without a pivot of its own.
TEST_F(ExportFrames, WorldMatricesOfTheFileAreTheHosts) {
    for (bool lNulls : {false, true}) {
        SCOPED_TRACE(lNulls ? "pivots as nulls" : "pivots kept");
        vesk::ResetSession();
        VynVeskUserParams::Instance().SetBoolParam(kBindPoseSetting, true);
        VynVeskUserParams::Instance().SetBoolParam(KVynUserParams::kExportPivotToNull, lNulls);
        BuildRig();
        std::string const lFile = mDir.File(lNulls ? "nulls.vyn" : "pivots.vyn");
        {
            VynVeskExport lExport;
            ASSERT_TRUE(lExport.Export(lFile.c_str())) << LogText();
        }
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        std::string lError;
        ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lScene, lFile, &lError)) << lError;
        KVynNode* lRoot = lScene->GetRootNode();
        KVynPose* lPose = nullptr;
        for (int p = 0; p < lScene->GetPoseCount(); ++p)
            if (lScene->GetPose(p)->IsBindPose()) lPose = lScene->GetPose(p);
        ASSERT_NE(lPose, nullptr);
        for (char const* lName : {"rig", "j1", "j2", "j3", "tip", "skin"}) {
            SCOPED_TRACE(lName);
            MDagPath lPath = vesktest::PathNamed(lName);
            MMatrix const lWorld = lPath.inclusiveMatrix();
            KVynNode* n = Named(lRoot, std::string("Model::") + lName);
            ASSERT_NE(n, nullptr);
            KVynNode* lPost = lNulls ? Named(lRoot, std::string("Model::") + lName + "__Post_") : nullptr;
            if (lPost) {
                ExpectSame(lPost->GetGlobalMatrix(KVynNode::kSourcePivotSet, true), lWorld, "post null");
                continue;
            }
            MFnTransform lTransform(lPath);
            MPoint const p = lTransform.rotatePivot(MSpace::kTransform);
            MMatrix lAtPivot;
            lAtPivot(3, 0) = p.x;
            lAtPivot(3, 1) = p.y;
            lAtPivot(3, 2) = p.z;
            ExpectSame(n->GetGlobalMatrix(KVynNode::kSourcePivotSet, true), lAtPivot * lWorld, "node");
        }
        // Bind pose entries: the toolkit's world matrix of their node.
        for (int e = 0; e < lPose->GetCount(); ++e) {
            std::string const lEntry = lPose->GetNodeName(e).ToChars();
            SCOPED_TRACE(lEntry);
            KVynNode* n = Named(lRoot, lEntry);
            ASSERT_NE(n, nullptr);
            KVynVector4 const p = n->GetRotationPivot(KVynNode::kSourcePivotSet);
            if (p[0] != 0.0 || p[1] != 0.0 || p[2] != 0.0) continue;
            KVynMatrix const& g = n->GetGlobalMatrix(KVynNode::kSourcePivotSet, true);
            KVynMatrix const m = lPose->GetMatrix(e);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.Get(i, j), g.Get(i, j), 1e-9) << "[" << i << "][" << j << "]";
        }
        lManager.DestroyKVynScene(lScene, true);
    }
}

}  // namespace
}  // namespace vynsdk_400
