// The import passes on scenes built in the test: the world transform by up
// axis and master scale, root markers and their alternative names, the
// pivot sets, the pre- and post-rotation and scale checks, the mesh merge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlayer.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vyntest::AddKey;
using vyntest::Seconds;

// Each test calls single passes of one import object directly on nodes it builds itself, so no
// file is read. The scene, the nodes and their attributes come from the import's own manager, and
// the passes report into mLog, which Messages() reads back.
class ImportPasses : public vesktest::VeskTest {
protected:
    ImportPasses() : mLog("passes.txt", "passes", false, false) {
        // The parameters are a singleton shared by all tests, so a master scale left by one test
        // would change the next. They are reset here and again in the destructor.
        VynVeskUserParams::Instance().Reset();
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
        mScene = M().CreateKVynScene();
        // The cast is unchecked: it relies on the import's manager making the root as a
        // VynVeskNode, so the scene must come from M() and not from a plain manager.
        mRoot = static_cast<VynVeskNode*>(mScene->GetRootNode());
        mImport.SetLog(&mLog);
    }
    ~ImportPasses() override {
        mImport.SetLog(nullptr);
        VynVeskUserParams::Instance().Reset();
    }
    VynVeskSdkManager& M() { return mImport.GetManager(); }
    // Hangs the new node under pParent, or under the scene root when that is null, because the
    // passes reach nodes by walking down from the node they are given. Names come back from
    // GetName() with "Model::" in front.
    VynVeskNode* Node(char const* pName, KVynNode* pParent = nullptr, KVynNodeAttribute* pAttribute = nullptr) {
        VynVeskNode* n = M().CreateVynVeskNode(pName, nullptr);
        (pParent ? pParent : mRoot)->AddChild(n);
        if (pAttribute) n->SetNodeAttribute(pAttribute);
        return n;
    }
    // Reads mLog alone. A test that swaps in a log of its own has to ask that log instead.
    std::vector<std::string> Messages() const {
        std::vector<std::string> l;
        for (int i = 0; i < mLog.GetMessageCount(); ++i) l.push_back(mLog.GetMessage(i));
        return l;
    }
    // Compares the first three components; the fourth is ignored, so points and directions can be
    // checked alike.
    static void ExpectVector(KVynVector4 const& pV, double x, double y, double z, char const* pWhat) {
        EXPECT_NEAR(pV[0], x, 1e-9) << pWhat;
        EXPECT_NEAR(pV[1], y, 1e-9) << pWhat;
        EXPECT_NEAR(pV[2], z, 1e-9) << pWhat;
    }

    // Declared before mImport and therefore destroyed after it, so the log outlives the object
    // that points to it.
    VynLogFile mLog;
    VynVeskImport mImport;
    KVynScene* mScene;
    VynVeskNode* mRoot;
};

// Row vectors: p' = p * M.
void Transform(KgeAMatrix const& m, double const p[3], double q[3]) {
    // The point counts as (x, y, z, 1): row 3 of the matrix is added whole as the translation, and
    // there is no division by a fourth component.
    for (int j = 0; j < 3; ++j) q[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

TEST_F(ImportPasses, WorldTransformByUpAxisAndMasterScale) {
    struct Case {
        char const* mAxis;
        double mScale;
        double mY[3];  // where (0, 1, 0) goes
        double mZ[3];  // where (0, 0, 1) goes
    } const kCases[] = {
        {"y", 1.0, {0, 1, 0}, {0, 0, 1}},
        {"y", 2.0, {0, 2, 0}, {0, 0, 2}},
        {"z", 1.0, {0, 0, 1}, {0, -1, 0}},
        {"z", 2.0, {0, 0, 2}, {0, -2, 0}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(c.mAxis) + " " + std::to_string(c.mScale));
        // The axis is a setting of the host and the scale one of the user parameters;
        // ComputeWorldTransform has to combine both, so both are set before it is called.
        Cmd(std::string("upAxis -axis ") + c.mAxis);
        VynVeskUserParams::Instance().SetDoubleParam(KVynUserParams::kImportMasterScale, c.mScale);
        KgeAMatrix w;
        mImport.ComputeWorldTransform(w);
        // Two axes are enough to tell a turn from a plain scale. With z up and scale 2, (0, 1, 0)
        // goes to (0, 0, 2) and (0, 0, 1) to (0, -2, 0): a quarter turn about x, with each length
        // doubled.
        double const y[3] = {0, 1, 0}, z[3] = {0, 0, 1};
        double qy[3], qz[3];
        Transform(w, y, qy);
        Transform(w, z, qz);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(qy[i], c.mY[i], 1e-12) << i;
            EXPECT_NEAR(qz[i], c.mZ[i], 1e-12) << i;
        }
    }
}

// With a world transform that is not the identity the root's children move
// under one new carrier that holds it; a matched child stays where it is.
TEST_F(ImportPasses, WorldTransformCarrier) {
    // A scale other than 1 is what makes Preprocess keep a world matrix here; with y up and scale
    // 1 it stays null, as the end of the test shows.
    VynVeskUserParams::Instance().SetDoubleParam(KVynUserParams::kImportMasterScale, 2.0);
    VynVeskNode* a = Node("a");
    VynVeskNode* b = Node("b");
    VynVeskNode* lKept = Node("kept");
    lKept->mMatched = true;
    mImport.Preprocess(mRoot);
    ASSERT_NE(mImport.GetWorldMatrix(), nullptr);
    mImport.PropagateWorldTransformToChildrenOf(mRoot);
    // Three children become two: the matched node keeps its place at index 0 and the carrier is
    // appended after it, holding a and b in their old order.
    ASSERT_EQ(mRoot->GetChildCount(), 2);
    EXPECT_EQ(mRoot->GetChild(0), lKept);
    KVynNode* lCarrier = mRoot->GetChild(1);
    EXPECT_STREQ(lCarrier->GetName(), "Model::Vyn_Root");
    ASSERT_EQ(lCarrier->GetChildCount(), 2);
    EXPECT_EQ(lCarrier->GetChild(0), a);
    EXPECT_EQ(lCarrier->GetChild(1), b);
    KVynVector4 s;
    lCarrier->GetDefaultS(s);
    ExpectVector(s, 2, 2, 2, "scale");

    // Up axis y and scale 1: nothing to carry.
    VynVeskImport lOther;
    VynVeskUserParams::Instance().SetDoubleParam(KVynUserParams::kImportMasterScale, 1.0);
    // A second import object is used because mImport still holds the matrix from scale 2.
    lOther.Preprocess(mRoot);
    EXPECT_EQ(lOther.GetWorldMatrix(), nullptr);
}

// Names beginning with an alternative root name become root markers, once,
// in the renaming pass; asking never renames.
TEST_F(ImportPasses, AlternativeRootNames) {
    struct Case {
        char const* mName;
        char const* mRenamed;
        bool mMarker;
    } const kCases[] = {
        {"BVH:reference", "Model::Vyn_Root", true},
        {"ASF:reference_2", "Model::Vyn_Root_2", true},
        {"AMC:reference", "Model::Vyn_Root", true},
        {"myBVH:reference_x", "Model::myBVH:reference_x", false},
        {"Hips", "Model::Hips", false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        VynVeskNode* n = Node(c.mName);
        // A copy, not the pointer, since the comparison has to see the name as it was before the
        // question was asked.
        std::string const lBefore = n->GetName();
        EXPECT_EQ(mImport.IsAlternativeVynRootNode(n), c.mMarker);
        EXPECT_EQ(lBefore, n->GetName());
        // The part that matches is replaced and the rest kept, so "ASF:reference_2" ends as
        // "Vyn_Root_2". In "myBVH:reference_x" the match is not at the start, so the name stays.
        mImport.RenameAlternativeVynRoots(mRoot);
        EXPECT_STREQ(n->GetName(), c.mRenamed);
        // The initial name has to follow the rename, or the two names of one node would disagree.
        EXPECT_STREQ(n->GetInitialName(), c.mRenamed);
        EXPECT_EQ(mImport.IsVynRootNode(n), c.mMarker);
        // Two of the cases end on the name Vyn_Root. Taking each node out again keeps them from
        // standing side by side under the root.
        mRoot->RemoveChild(n);
    }
}

// Pivot sets: aiming lights and cameras without target turn first (a point
// light aims nowhere and stays as it is), joints keep their pre-rotation
// and, as every transform, their pivots (the host gives joints pivots too:
// zero pivots would be baked into the joint's translation on top of the
// ones the host is given), spheric order becomes XYZ.
TEST_F(ImportPasses, PivotSets) {
    // The passes read the source set, as a file would fill it, and leave what the host is to
    // receive in the destination set.
    KVynNode::EPivotSet const S = KVynNode::kSourcePivotSet, D = KVynNode::kDestinationPivotSet;
    KVynLight* lSpot = M().CreateKVynLight();
    lSpot->SetLightType(KVynLight::eSpot);
    KVynLight* lSun = M().CreateKVynLight();
    lSun->SetLightType(KVynLight::eDirectional);
    KVynLight* lBulb = M().CreateKVynLight();
    lBulb->SetLightType(KVynLight::ePoint);
    VynVeskNode* lLight = Node("lamp", nullptr, lSpot);
    VynVeskNode* lDirectional = Node("sun", nullptr, lSun);
    VynVeskNode* lPoint = Node("bulb", nullptr, lBulb);
    // A value other than zero shows that the point light is really left alone: both an added turn
    // and a reset to zero would fail the check below.
    lPoint->SetPostRotation(S, KVynVector4(0, 0, 15, 0));
    VynVeskNode* lCamera = Node("cam", nullptr, M().CreateKVynCamera());
    VynVeskNode* lAimed = Node("aimed", nullptr, M().CreateKVynCamera());
    lAimed->SetTarget(Node("target"));
    VynVeskNode* lJoint = Node("joint", nullptr, M().CreateKVynSkeleton());
    VynVeskNode* lPlain = Node("plain", nullptr, M().CreateKVynNull());
    // The joint and the plain node get the same values, so a difference in their results can come
    // only from the attribute.
    for (VynVeskNode* n : {lJoint, lPlain}) {
        n->SetPreRotation(S, KVynVector4(10, 0, 0, 0));
        n->SetRotationPivot(S, KVynVector4(1, 2, 3, 0));
        n->SetScalingPivot(S, KVynVector4(4, 5, 6, 0));
    }
    mImport.SetVeskPivotsRecursive(mRoot);

    // The turn is written into the source set itself, 90 degrees about x for lights and about y
    // for cameras, and then carried over: the destination of the spot light shows the same 90.
    ExpectVector(lLight->GetPostRotation(S), 90, 0, 0, "light");
    ExpectVector(lDirectional->GetPostRotation(S), 90, 0, 0, "directional light");
    ExpectVector(lPoint->GetPostRotation(S), 0, 0, 15, "point light");
    ExpectVector(lCamera->GetPostRotation(S), 0, 90, 0, "camera");
    ExpectVector(lAimed->GetPostRotation(S), 0, 0, 0, "aimed camera");
    ExpectVector(lLight->GetPostRotation(D), 90, 0, 0, "light destination");
    ExpectVector(lJoint->GetPreRotation(D), 10, 0, 0, "joint pre");
    ExpectVector(lJoint->GetRotationPivot(D), 1, 2, 3, "joint pivot");
    ExpectVector(lJoint->GetScalingPivot(D), 4, 5, 6, "joint scaling pivot");
    // Here the plain node parts from the joint: its destination pre-rotation is zero, while the
    // joint still has its 10 degrees.
    ExpectVector(lPlain->GetPreRotation(D), 0, 0, 0, "plain pre");
    ExpectVector(lPlain->GetRotationPivot(D), 1, 2, 3, "plain pivot");
    ExpectVector(lPlain->GetScalingPivot(D), 4, 5, 6, "plain scaling pivot");
    // No node here has an active rotation limit, so there is nothing to drop and nothing to
    // report.
    EXPECT_TRUE(Messages().empty());
}

// Rotation limits that cannot survive the resampling are dropped, with one
// report per node even when two reasons hold.
TEST_F(ImportPasses, DroppedLimitsReportOnce) {
    KVynNode::EPivotSet const S = KVynNode::kSourcePivotSet, D = KVynNode::kDestinationPivotSet;
    struct Case {
        char const* mName;
        bool mPreRotation;
        bool mSpheric;
        // Counted in log entries: 2 for the spheric order alone, 4 when a pre-rotation is there as
        // well, none when the limit survives.
        size_t mMessages;
    } const kCases[] = {
        {"spheric", false, true, 2},
        {"both", true, true, 4},
        {"neither", false, false, 0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        // A log for each case makes the count start from zero; mLog would add up the entries of
        // the earlier cases.
        VynLogFile lLog("passes.txt", "passes", false, false);
        mImport.SetLog(&lLog);
        VynVeskNode* n = Node(c.mName, nullptr, M().CreateKVynNull());
        n->SetUseRotationSpaceForLimitOnly(S, false);
        n->GetLimits().SetRotationLimitActive(true);
        n->GetLimits().SetEnable(KVynNodeLimits::kRotation, true);
        if (c.mPreRotation) n->SetPreRotation(S, KVynVector4(0, 30, 0, 0));
        if (c.mSpheric) n->SetRotationOrder(S, kSphericXYZ);
        mImport.SetVeskPivotsRecursive(n);
        // Starts on a value the check rejects, so a getter that writes nothing cannot pass.
        ERotationOrder lOrder = kSphericXYZ;
        n->GetRotationOrder(D, lOrder);
        EXPECT_EQ(lOrder, kEulerXYZ);
        EXPECT_EQ(n->GetLimits().GetRotationLimitActive(), !c.mPreRotation && !c.mSpheric);
        EXPECT_EQ(static_cast<size_t>(lLog.GetMessageCount()), c.mMessages);
        // Must happen before the end of the loop body, where lLog is destroyed while mImport would
        // still point to it.
        mImport.SetLog(&mLog);
        mRoot->RemoveChild(n);
    }
}

// One sentence per non-uniformly scaled node with an RrSs child.
TEST_F(ImportPasses, BadScaleOneSentencePerNode) {
    // Created out of order on purpose: the sentences are expected as a, b, c, so the check must
    // sort the nodes and not report them in scene order.
    for (char const* lName : {"c", "a", "b"}) {
        VynVeskNode* n = Node(lName);
        KVynTakeNode* lTake = n->CreateTakeNode("Take 1");
        n->SetCurrentTakeNode("Take 1");
        AddKey(lTake->GetScaleX(), Seconds(0), 1.0f);
        // At 0 s the scale is (1, 1, 1), at 1 s it is (3, 1, 1). The fault shows only along the
        // curve, not in its first key.
        AddKey(lTake->GetScaleX(), Seconds(1), 3.0f);
        AddKey(lTake->GetScaleY(), Seconds(0), 1.0f);
        AddKey(lTake->GetScaleZ(), Seconds(0), 1.0f);
        VynVeskNode* lChild = Node((std::string(lName) + "_child").c_str(), n);
        lChild->SetTransformationInheritType(kInheritRrSs);
    }
    EXPECT_TRUE(mImport.CheckBadScale(*mRoot));
    std::vector<std::string> const lLines = Messages();
    ASSERT_EQ(lLines.size(), 3u);
    // The space after the letter ends the name, so a sentence that began with "Node a_child" would
    // not match.
    char const* const kOrder[] = {"Node a ", "Node b ", "Node c "};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lLines[i].find(kOrder[i]), 0u) << lLines[i];
        // The search starts at 1 to step over the opening word; a second "Node " would mean two
        // sentences in one entry.
        EXPECT_EQ(lLines[i].find("Node ", 1), std::string::npos) << lLines[i];
    }
}

TEST_F(ImportPasses, SortNodeArrayOncePerName) {
    KArrayTemplate<KVynNode*> lNodes;
    // The two nodes named b are different objects, so the array shrinks from five to four by name
    // and not by pointer.
    for (char const* lName : {"m", "b", "z", "b", "a"}) lNodes.Add(Node(lName));
    VynVeskImport::SortNodeArray(lNodes);
    std::string lOrder;
    // Seven is the length of "Model::", which leaves the one-letter name.
    for (int i = 0; i < lNodes.GetCount(); ++i) lOrder += lNodes[i]->GetName() + 7;
    EXPECT_EQ(lOrder, "abmz");
}

// Keyed rotation on a pre-rotation node counts only when the keys differ;
// any key on a post-rotation node counts, once per take.
TEST_F(ImportPasses, PreAndPostRotationNodes) {
    VynVeskNode* lSame = Node("arm__Pre_1");
    KVynTakeNode* t = lSame->CreateTakeNode("Take 1");
    // Three keys of the same value: the curve has keys but no motion, which a pre-rotation node
    // may have without a message.
    AddKey(t->GetEulerRotationX(), Seconds(0), 5.0f);
    AddKey(t->GetEulerRotationX(), Seconds(1), 5.0f);
    AddKey(t->GetEulerRotationX(), Seconds(2), 5.0f);
    mImport.ValidatePreAndPostJoints(lSame);
    EXPECT_TRUE(Messages().empty());

    VynVeskNode* lMoving = Node("leg__Pre_1");
    for (char const* lTake : {"Take 1", "Take 2"}) {
        KVynTakeNode* m = lMoving->CreateTakeNode(lTake);
        AddKey(m->GetEulerRotationY(), Seconds(0), 0.0f);
        AddKey(m->GetEulerRotationY(), Seconds(1), 45.0f);
    }
    mImport.ValidatePreAndPostJoints(lMoving);
    // The first node added nothing to mLog, so all six entries belong to the two takes of this
    // one.
    EXPECT_EQ(Messages().size(), 6u);  // three per take

    VynLogFile lLog("passes.txt", "passes", false, false);
    mImport.SetLog(&lLog);
    VynVeskNode* lPost = Node("hand__Post_2");
    // One key, and on scale rather than rotation, is already enough on a post-rotation node.
    AddKey(lPost->CreateTakeNode("Take 1")->GetScaleZ(), Seconds(0), 2.0f);
    mImport.ValidatePreAndPostJoints(lPost);
    ASSERT_EQ(lLog.GetMessageCount(), 3);
    EXPECT_STREQ(lLog.GetMessage(1), "hand__Post_2");
    // lLog ends with this test body, before the fixture's destructor runs, so the import is handed
    // back its longer-lived log.
    mImport.SetLog(&mLog);
}

// A cube whose 24 polygon vertices use 24 points at 8 positions merges back
// to 8; one that shares its 8 points is left alone.
TEST_F(ImportPasses, MeshMergeOnPointPerPolygonVertex) {
    // Corner numbers are read as bits: 1 for x, 2 for y, 4 for z. Corner 5 is therefore the point
    // (1, 0, 1).
    int const kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    auto Cube = [&](bool pSplit) {
        KVynMesh* lMesh = M().CreateKVynMesh();
        lMesh->InitControlPoints(8);
        for (int i = 0; i < 8; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i & 1, (i >> 1) & 1, (i >> 2) & 1, 1.0);
        for (auto const& f : kFaces) {
            lMesh->BeginPolygon(-1, -1, 0);
            for (int p : f) lMesh->AddPolygon(p, -1);
            lMesh->EndPolygon();
        }
        lMesh->InitNormals(24);
        // All normals are equal, yet 24 points are expected after the split, so it must go by
        // polygon vertex and not by a difference in direction.
        for (int k = 0; k < 24; ++k) lMesh->GetLayer(0)->GetNormals()->directArray[k] = KVynVector4(0, 0, 1, 1);
        if (pSplit) {
            KVynMesh::KSplitList lList;
            // EXPECT and not ASSERT, because the lambda returns the mesh and a fatal check can
            // stand only in a function returning void.
            EXPECT_TRUE(lMesh->BuildSplitList(lList, KVynMesh::kSplitNormals));
            EXPECT_TRUE(lMesh->SplitPointsForHardEdge(lList));
            KVynMesh::ClearSplitList(lList);
        }
        return lMesh;
    };
    KVynMesh* lSplit = Cube(true);
    KVynMesh* lShared = Cube(false);
    // Checks the starting state: if the split had done nothing, the mesh would have 8 points
    // anyway and the merge check would pass for no reason.
    ASSERT_EQ(lSplit->GetControlPointsCount(), 24);
    Node("split", nullptr, lSplit);
    Node("shared", nullptr, lShared);
    mImport.MergeMeshOnNormalPerPolyVertex(mRoot);
    EXPECT_EQ(lSplit->GetControlPointsCount(), 8);
    EXPECT_EQ(lShared->GetControlPointsCount(), 8);
    // The merge may change points but not corners: 6 faces of 4 still give 24.
    EXPECT_EQ(lShared->GetPolygonVertexCount(), 24);
}

// The small pivot passes; the one for nodes not in the host spares matched
// nodes.
TEST_F(ImportPasses, RotationPivotRemoval) {
    KVynNode::EPivotSet const S = KVynNode::kSourcePivotSet;
    VynVeskNode* lMatched = Node("matched");
    lMatched->mMatched = true;
    // Placed below the matched node, so the pass has to spare a node and still go down to its
    // children.
    VynVeskNode* lNew = Node("new", lMatched);
    for (VynVeskNode* n : {lMatched, lNew}) n->SetRotationPivot(S, KVynVector4(1, 1, 1, 1));
    mImport.RemoveRotationPivotOnNotPresentNode(mRoot);
    ExpectVector(lMatched->GetRotationPivot(S), 1, 1, 1, "matched");
    ExpectVector(lNew->GetRotationPivot(S), 0, 0, 0, "new");
    mImport.DisablePivotUse(mRoot);
    // Set to the opposite of what is expected, so that the state must really be read from the
    // node.
    KVynNode::EPivotState lState = KVynNode::kPivotActive;
    lNew->GetPivotState(S, lState);
    EXPECT_EQ(lState, KVynNode::kPivotReference);
    mImport.EnablePivotUse(mRoot);
    // Disabling is checked on the source set and enabling on the destination set. lState still
    // holds kPivotReference from above, so the expected value has to come from this call.
    lNew->GetPivotState(KVynNode::kDestinationPivotSet, lState);
    EXPECT_EQ(lState, KVynNode::kPivotActive);
}

}  // namespace
}  // namespace vynsdk_400
