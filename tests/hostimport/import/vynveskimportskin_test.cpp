// The import of smooth skins: the skin cluster, its matrices and weights
// from the file's links and bind pose; the element helpers; hostile links.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynskeleton.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "importfixture.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynpose.h"
#include "tests/support/scenedump.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfngeometryfilter.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mglobal.h"
#include "vesk/mitdependencygraph.h"
#include "vesk/veskhost.h"
#include "vesktestskin.h"

namespace vynsdk_400 {
namespace {

// Each test writes a small scene file, imports it into the recorded host session, and then checks
// the host's nodes, the recorded commands and the log; some tests also export the result again.
// SkinFile builds the file for the tests on plain skins, with one Options flag per departure from
// a sound skin, so a test changes one thing at a time. SkinOfBody and BodyShapePath find the
// result by the fixed name "bodyShape", so the mesh node must stay named "body". Tests that import
// more than once reset the session in between, because they count commands and look up numbered
// names such as "skinCluster1".
class ImportSkin : public ImportTest {
protected:
    struct Options {
        int mBadIndex = 0;       // an extra pair with this index when not 0
        double mBadWeight = 0;   // its weight
        // When false the file holds no bind pose, but the links still carry their own transform
        // matrices, so bind data remains to build the skin from.
        bool mPose = true;
        bool mNotJoint = false;  // a third link on a null
        bool mTwice = false;     // a third link on j0 again
        bool mMovedAfterBinding = false;  // the body bound at z = 0, now at z = 2
        bool mNoFace = false;             // the body's points without their face
    };
    // A 1 x 1 quad mesh "body" at z = 2, two joints "j0" (origin) and
    // "j1" (x = 1) linked with weights 0.25 / 0.75 on every point.
    std::string SkinFile(char const* pName, Options const& o) {
        return WriteScene(pName, [&o](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
            KVynNode* j0 = Joint(m, r, "j0", KVynSkeleton::eRoot);
            KVynNode* j1 = Joint(m, *j0, "j1", KVynSkeleton::eLimbNode);
            // j0 stays at the origin, so this local offset is also j1's world position. It has to
            // agree with the x = 1 in lTL1 and lJ1 below, or the joint would no longer stand in
            // its own bind pose.
            j1->SetDefaultT(KVynVector4(1, 0, 0, 1));
            KVynNode* lBody = Child(m, r, "body");
            lBody->SetDefaultT(KVynVector4(0, 0, 2, 1));
            KVynMesh* lMesh = UnitSquare(m);
            // The replacement mesh has the same four points as the square but no polygon. Link
            // indices 0 to 3 therefore stay valid, and index 4 is still the first one outside.
            if (o.mNoFace) {
                lMesh = m.CreateKVynMesh();
                lMesh->InitControlPoints(4);
            }
            lBody->SetNodeAttribute(lMesh);
            KVynXMatrix lT, lTL0, lTL1;
            // This is the geometry's matrix at binding. With mMovedAfterBinding it says z = 0
            // while the node's own translation stays at z = 2, so a test can tell which of the two
            // the import used. lTL0 is left as constructed, for j0 at the origin.
            lT.SetTRS(KVynVector4(0, 0, o.mMovedAfterBinding ? 0 : 2, 1), KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
            lTL1.SetTRS(KVynVector4(1, 0, 0, 1), KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
            KVynNode* lDrivers[2] = {j0, j1};
            KVynXMatrix* lLinkMatrices[2] = {&lTL0, &lTL1};
            for (int l = 0; l < 2; ++l) {
                KVynLink* lLink = m.CreateKVynLink();
                lLink->SetLinkMode(KVynLink::kLinkNormalize);
                lLink->SetLink(lDrivers[l]);
                // Unsorted on purpose: sorted before use.
                for (int i : {3, 1, 0, 2}) lLink->AddControlPointIndex(i, l == 0 ? 0.25 : 0.75);
                // The extra pair goes to j1's link alone, after its four good pairs. One bad pair
                // therefore means exactly one dropped point, a count that the warning test relies
                // on.
                if (o.mBadIndex != 0 && l == 1) lLink->AddControlPointIndex(o.mBadIndex, o.mBadWeight);
                lLink->SetTransformMatrix(lT);
                lLink->SetTransformLinkMatrix(*lLinkMatrices[l]);
                lMesh->AddLink(lLink);
            }
            // The mesh now has three links but just two different joints, so the count of links
            // and the count of influences disagree. This link gets no transform matrices of its
            // own.
            if (o.mTwice) {
                KVynLink* lLink = m.CreateKVynLink();
                lLink->SetLinkMode(KVynLink::kLinkNormalize);
                lLink->SetLink(j0);
                lLink->AddControlPointIndex(0, 0.5);
                lMesh->AddLink(lLink);
            }
            // The null's link is well formed apart from its driver: mode, index and weight are
            // ordinary. What happens to it can then be put down to the node type and not to the
            // pair.
            if (o.mNotJoint) {
                KVynNode* lNull = Child(m, r, "helper");
                lNull->SetNodeAttribute(m.CreateKVynNull());
                KVynLink* lLink = m.CreateKVynLink();
                lLink->SetLinkMode(KVynLink::kLinkNormalize);
                lLink->SetLink(lNull);
                lLink->AddControlPointIndex(0, 0.5);
                lMesh->AddLink(lLink);
            }
            // The pose repeats the matrices given to the links, z = 0 for a moved body included.
            // The expected bind values are thus the same whether the import reads the pose or the
            // links.
            if (o.mPose) {
                KVynPose* lPose = m.CreateKVynPose("bind", true);
                KVynMatrix lBody, lJ0, lJ1;
                lBody.SetTRS(KVynVector4(0, 0, o.mMovedAfterBinding ? 0 : 2, 1), KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
                lJ1.SetTRS(KVynVector4(1, 0, 0, 1), KVynVector4(0, 0, 0, 1), KVynVector4(1, 1, 1, 1));
                lPose->Add("Model::body", lBody);
                lPose->Add("Model::j0", lJ0);
                lPose->Add("Model::j1", lJ1);
                s.AddPose(lPose);
            }
        });
    }

    // Walks upstream from the shape, since a deformer feeds the geometry it deforms, and returns
    // the first skin cluster met. The result is a null object both when the shape is absent and
    // when no skin cluster feeds it, so callers must test it before attaching a function set.
    static MObject SkinOfBody() {
        MObject lShape = HostObject("bodyShape");
        MObject lSkin;
        if (lShape.isNull()) return lSkin;
        MItDependencyGraph lIt(lShape, MFn::kSkinCluster, MItDependencyGraph::kUpstream);
        if (!lIt.isDone()) lSkin = lIt.currentItem();
        return lSkin;
    }
    // The statuses of add and getDagPath are not looked at, so call this once the shape is known
    // to exist. A non-null result from SkinOfBody is enough, as it starts from the same shape.
    static MDagPath BodyShapePath() {
        MSelectionList l;
        MDagPath p;
        l.add("bodyShape");
        l.getDagPath(0, p);
        return p;
    }
};

TEST_F(ImportSkin, SkinClusterWithMatricesAndWeights) {
    ASSERT_TRUE(ImportFile(SkinFile("skin.vyn", Options())));
    MObject lSkinObject = SkinOfBody();
    ASSERT_FALSE(lSkinObject.isNull()) << LogText();
    MFnSkinCluster lSkin(lSkinObject);
    MDagPathArray lInfluences;
    // The count is asserted because the next line reads element 1. That line also pins j1 to
    // influence 1, which the plug index and the getWeights call below both depend on.
    ASSERT_EQ(lSkin.influenceObjects(lInfluences), 2u);
    EXPECT_EQ(lInfluences[1].partialPathName().str(), "j1");
    // bindPreMatrix of j1: the inverse of its pose matrix (x = 1).
    MObject lData;
    ASSERT_TRUE(lSkin.findPlug("bindPreMatrix").elementByLogicalIndex(1).getValue(lData));
    // Host matrices keep the translation in row 3, so (3, 0) is x and (3, 2) is z. j1 was bound at
    // x = 1, and the inverse of that translation has x = -1.
    EXPECT_NEAR(MFnMatrixData(lData).matrix()(3, 0), -1.0, 1e-12);
    ASSERT_TRUE(lSkin.findPlug("geomMatrix").getValue(lData));
    EXPECT_NEAR(MFnMatrixData(lData).matrix()(3, 2), 2.0, 1e-12);
    // Weights as the file gives them (they already sum to 1).
    MDoubleArray w;
    // The null component asks for the whole shape, and 1 is the influence index of j1. The result
    // is one weight per point, so four values of 0.75; j0's 0.25 does not appear in it.
    ASSERT_TRUE(lSkin.getWeights(BodyShapePath(), MObject::kNullObj, 1, w));
    ASSERT_EQ(w.length(), 4u);
    for (unsigned i = 0; i < 4; ++i) EXPECT_NEAR(w[i], 0.75, 1e-7);
    // Names went to the host quoted, the weights by influence.
    bool lQuoted = false;
    // The command text is compared exactly, double space included. The range [0:3] also shows that
    // the four points, listed in the file as 3, 1, 0, 2, were sent as a single run.
    for (vesk::RecordEntry const& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kCommand && e.text == "select -tgl  \"|body.vtx[0:3]\"") lQuoted = true;
    EXPECT_TRUE(lQuoted);
    EXPECT_EQ(vesk::CommandCount("newSkinCluster"), 1u);
}

// A geometry moved after binding: the skin takes the geometry and joint
// matrices of the file's bind pose, whose entries the import's renaming
// left without their class prefix, not the geometry's matrix of today.
TEST_F(ImportSkin, BindPoseMatricesOfAGeometryMovedAfterBinding) {
    Options lMoved;
    lMoved.mMovedAfterBinding = true;
    ASSERT_TRUE(ImportFile(SkinFile("moved.vyn", lMoved)));
    MObject lSkinObject = SkinOfBody();
    ASSERT_FALSE(lSkinObject.isNull()) << LogText();
    MFnSkinCluster lSkin(lSkinObject);
    MObject lData;
    ASSERT_TRUE(lSkin.findPlug("geomMatrix").getValue(lData));
    // The file gives z = 0 in the pose and z = 2 on the node. Had the node's present matrix been
    // taken, this would read 2.
    EXPECT_NEAR(MFnMatrixData(lData).matrix()(3, 2), 0.0, 1e-12);
    // Both joints are checked against one formula: -1.0 * j gives x = 0 for j0 at the origin and x
    // = -1 for j1 at x = 1. The z check makes sure that the body's move did not leak into the
    // joints' matrices.
    for (unsigned j = 0; j < 2; ++j) {
        ASSERT_TRUE(lSkin.findPlug("bindPreMatrix").elementByLogicalIndex(j).getValue(lData));
        MMatrix const m = MFnMatrixData(lData).matrix();
        EXPECT_NEAR(m(3, 0), -1.0 * j, 1e-12) << j;
        EXPECT_NEAR(m(3, 2), 0.0, 1e-12) << j;
    }
    // The body stands where it stood before the skin was made.
    MObject lBody = HostObject("body");
    ASSERT_FALSE(lBody.isNull());
    EXPECT_NEAR(MFnDagNode(lBody).transformationMatrix()(3, 2), 2.0, 1e-12);
}

// Hostile links: out-of-range and NaN pairs are dropped with a log line; a
// bind matrix count that does not match leaves no half-built skin cluster.
TEST_F(ImportSkin, HostileLinks) {
    struct Row {
        char const* mWhat;
        Options mOptions;
        bool mSkin;
        char const* mLog;
    };
    Options lIndexAtCount, lNegative, lNan, lNoPose, lNull, lTwice;
    lTwice.mTwice = true;
    // The mesh has points 0 to 3, so 4 is the smallest index that is too large. It catches a
    // bounds test written with <= in place of <.
    lIndexAtCount.mBadIndex = 4;
    lIndexAtCount.mBadWeight = 1.0;
    lNegative.mBadIndex = -1;
    lNegative.mBadWeight = 1.0;
    // Index 2 is a valid point, so the weight is the sole reason to drop this pair. The link
    // already has a good pair for point 2, and the skin is still expected.
    lNan.mBadIndex = 2;
    lNan.mBadWeight = std::numeric_limits<double>::quiet_NaN();
    lNoPose.mPose = false;
    lNull.mNotJoint = true;
    Row const kRows[] = {
        {"index equal to the point count", lIndexAtCount, true, "control point(s) outside the geometry"},
        {"NaN weight", lNan, true, "control point(s) outside the geometry or with a weight that is not a number dropped."},
        {"no bind pose: matrices from the links", lNoPose, true, ""},
        {"one joint in two links: the skin cluster goes again", lTwice, false,
         "does not hold one bind matrix per joint.\n\tSkin cluster skinCluster1 removed: its binding could not be completed."},
        {"a null among the influences", lNull, true,
         "The following DAG nodes influence the skin in the source VYN file but because they are not of type Joint, they are ignored:"},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        // A fresh session per row makes the first skin cluster "skinCluster1" again and restarts
        // the command counts, which the expected log text and the checks below need.
        vesk::ResetSession();
        // The return value is left unchecked here; each row is judged by the skin that stands in
        // the host afterwards and by the log.
        ImportFile(SkinFile("hostile.vyn", r.mOptions));
        MObject lSkin = SkinOfBody();
        EXPECT_EQ(!lSkin.isNull(), r.mSkin) << LogText();
        EXPECT_NE(LogText().find(r.mLog), std::string::npos) << LogText();
        if (!r.mSkin) {
            // One newSkinCluster together with at least one delete shows that the skin cluster was
            // made and then taken away, not that it was skipped from the start. The name lookup
            // then confirms that nothing of it is left.
            EXPECT_EQ(vesk::CommandCount("newSkinCluster"), 1u);
            EXPECT_GE(vesk::CommandCount("delete"), 1u);
            EXPECT_TRUE(HostObject("skinCluster1").isNull());
        }
    }
    // The -1 pair: AddControlPointIndex ignores it; the skin is made.
    vesk::ResetSession();
    ImportFile(SkinFile("negative.vyn", lNegative));
    EXPECT_FALSE(SkinOfBody().isNull());
}

// Links whose geometry or driver never reaches the host still keep only the
// pairs the geometry has: the scene the passes leave is sound, and what went
// is said in one warning line with its count.
TEST_F(ImportSkin, LinksLeftOutOfTheHostKeepOnlyTheirGeometrysPoints) {
    struct Row {
        char const* mWhat;
        bool mNoFace;
        bool mNoPose;
    } const kRows[] = {{"a body without a face", true, false}, {"a skinned body", false, false},
                       {"no bind pose", false, true}};
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        Options o;
        o.mBadIndex = 4;
        o.mBadWeight = 1.0;
        o.mNoFace = r.mNoFace;
        o.mPose = !r.mNoPose;
        std::string const lFile = SkinFile("outside.vyn", o);
        vesk::ResetSession();
        // The test keeps its own importer so that it can register the inspector before the import
        // runs, and then hands it to ImportFile.
        VynVeskImport d;
        // The starting text is not empty on purpose: if the inspector is not called, the
        // comparison with "" below fails instead of passing unnoticed.
        std::string lFaults = "not inspected";
        d.SetSceneInspector([&lFaults](KVynScene& s) { lFaults = vyntest::CheckScene(s); });
        ImportFile(lFile, &d);
        EXPECT_EQ("", lFaults);
        std::vector<std::string> lWarnings;
        for (vesk::RecordEntry const& e : vesk::Record())
            if (e.kind == vesk::RecordEntry::kWarning && e.text.find("link control point") != std::string::npos)
                lWarnings.push_back(e.text);
        // Asserted before element 0 is read. One line is expected, with a count of 1, because the
        // pair with index 4 sits on j1's link alone.
        ASSERT_EQ(1u, lWarnings.size()) << LogText();
        EXPECT_NE(std::string::npos, lWarnings[0].find("VYN import: dropped 1 link control point(s) outside their geometry"))
            << lWarnings[0];
    }
}

// An additive link becomes a cluster on its node: " -rel " for the
// relative hint in any letter case, weights sent by runs of equal values.
TEST_F(ImportSkin, ClusterLinkGetsClusterAndWeightRuns) {
    std::string const lFile = WriteScene("cluster.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* lHandle = Child(m, r, "grip");
        lHandle->SetNodeAttribute(m.CreateKVynNull());
        KVynNode* lBody = Child(m, r, "body");
        KVynMesh* lMesh = m.CreateKVynMesh();
        lMesh->InitControlPoints(8);
        // Integer division lays the eight points out as a strip two points wide: point 5 lands at
        // x = 2, z = 1. Points 2q and 2q + 1 share one x.
        for (int i = 0; i < 8; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i / 2, 0, i % 2, 1);
        for (int q = 0; q < 3; ++q) {
            lMesh->BeginPolygon();
            // The order walks round the quad's edge instead of zigzagging across it: for q = 1 the
            // corners are 2, 4, 5, 3.
            for (int p : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) lMesh->AddPolygon(p);
            lMesh->EndPolygon();
        }
        lBody->SetNodeAttribute(lMesh);
        KVynLink* lLink = m.CreateKVynLink();
        lLink->SetLinkMode(KVynLink::kLinkAdditive);
        lLink->SetLink(lHandle);
        // The odd mix of letter cases is the point of the test: the hint must still be read as the
        // relative kind.
        lLink->SetUserData("Vesk_ClusterHint", "weightedRELATIVEcluster");
        lLink->AddControlPointIndex(3, 0.5);
        lLink->AddControlPointIndex(4, 0.5);
        // This weight differs from its neighbours by 0.000004. It is expected to join the run 3 to
        // 5 and to reach the host as the run's 0.5, which the exact check on point 5 below
        // confirms.
        lLink->AddControlPointIndex(5, 0.500004);
        // Point 6 is not listed, so 7 cannot extend the run although its weight is equal. That
        // makes two percent commands for four pairs.
        lLink->AddControlPointIndex(7, 0.5);
        lMesh->AddLink(lLink);
    });
    ASSERT_TRUE(ImportFile(lFile)) << LogText();
    std::vector<std::string> lPercent = vesk::Commands("percent");
    ASSERT_EQ(lPercent.size(), 2u) << LogText();
    EXPECT_EQ(lPercent[0], "percent -v 0.500000 \"grip1\"  \"body.vtx[3:5]\"");
    EXPECT_EQ(lPercent[1], "percent -v 0.500000 \"grip1\"  \"body.vtx[7]\"");
    std::vector<std::string> lCluster = vesk::Commands("cluster");
    ASSERT_EQ(lCluster.size(), 1u);
    EXPECT_NE(lCluster[0].find(" -rel "), std::string::npos);
    MFnDependencyNode lFn(HostObject("grip1"));
    // Starts as false so that a plug that could not be read does not pass for a relative cluster.
    bool lRelative = false;
    lFn.findPlug("relative").getValue(lRelative);
    EXPECT_TRUE(lRelative);
    double w = 0.0;
    // The path is weightList[0], the entry of the first geometry, then its first child, the
    // weights array, then the point's index. Point 5 is the one whose file weight was slightly
    // off.
    lFn.findPlug("weightList").elementByLogicalIndex(0).child(0).elementByLogicalIndex(5).getValue(w);
    EXPECT_DOUBLE_EQ(w, 0.5);
    // The link node is the weighted node as it is: no handle under it.
    EXPECT_FALSE(HostObject("gripShape").hasFn(MFn::kClusterHandle));
    MPlugArray lFeeds;
    // The flags ask for the plugs that feed "matrix", not for those it feeds. The one source has
    // to be the transform "grip" itself.
    lFn.findPlug("matrix").connectedTo(lFeeds, true, false);
    ASSERT_EQ(lFeeds.length(), 1u);
    EXPECT_TRUE(lFeeds[0].node() == HostObject("grip"));
}

// Clusters made by the import export again as additive links with their
// hint; a non-relative cluster whose handle has a parent adds the
// compensation link.
TEST_F(ImportSkin, ClustersExportBackAsLinks) {
    // mLinks is the number of links expected on the exported mesh: the cluster's own, plus one for
    // compensation when the cluster is not relative and its handle has a parent.
    struct Row {
        char const* mWhat;
        bool mRelative;
        bool mUnderParent;
        int mLinks;
    } const kRows[] = {
        {"relative at the top", true, false, 1},
        {"relative under a parent", true, true, 1},
        {"plain under a parent: compensation", false, true, 2},
    };
    for (Row const& r : kRows) {
        SCOPED_TRACE(r.mWhat);
        vesk::ResetSession();
        std::string const lFile = WriteScene("clusters.vyn", [&r](KVynSdkManager& m, KVynScene&, KVynNode& root) {
            KVynNode* lArm = Child(m, root, "arm");
            lArm->SetNodeAttribute(m.CreateKVynNull());
            // The handle's parent is the one difference in the hierarchy between rows. "arm" is
            // made in either case, so its mere presence does not bring a compensation link.
            KVynNode* lGrip = Child(m, r.mUnderParent ? *lArm : root, "grip");
            lGrip->SetNodeAttribute(m.CreateKVynNull());
            KVynNode* lBody = Child(m, root, "body");
            KVynMesh* lMesh = UnitSquare(m);
            lBody->SetNodeAttribute(lMesh);
            KVynLink* lLink = m.CreateKVynLink();
            lLink->SetLinkMode(KVynLink::kLinkAdditive);
            lLink->SetLink(lGrip);
            lLink->SetUserData("Vesk_ClusterHint", r.mRelative ? "WeightedRelativeCluster" : "WeightedCluster");
            lLink->AddControlPointIndex(1, 0.5);
            lLink->AddControlPointIndex(2, 0.0);  // a weight 0 is still listed
            lMesh->AddLink(lLink);
        });
        ASSERT_TRUE(ImportFile(lFile)) << LogText();
        // The export reads the session the import has just filled, so there must be no reset
        // between the two.
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(mDir.File("clusters_out.vyn").c_str()));
        VynVeskNode* lBody = lExport.FindByPath("|body");
        ASSERT_NE(lBody, nullptr);
        ASSERT_NE(lBody->GetMesh(), nullptr);
        KVynMesh* lMesh = lBody->GetMesh();
        ASSERT_EQ(lMesh->GetLinkCount(), r.mLinks);
        // The cluster's own link is expected first and the compensation link after it. The checks
        // below go by that position.
        KVynLink* l = lMesh->GetLink(0);
        EXPECT_EQ(l->GetLinkMode(), KVynLink::kLinkAdditive);
        EXPECT_EQ(std::string(l->GetUserData().ToChars()), r.mRelative ? "WeightedRelativeCluster" : "WeightedCluster");
        // Both pairs must come back, the one with weight 0 too. Positions in these arrays are not
        // point numbers: position 0 holds point 1.
        ASSERT_EQ(l->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(l->GetControlPointIndices()[0], 1);
        EXPECT_DOUBLE_EQ(l->GetControlPointWeights()[0], 0.5);
        EXPECT_EQ(l->GetControlPointWeights()[1], 0.0);
        if (r.mLinks == 2) {
            KVynLink* c = lMesh->GetLink(1);
            EXPECT_EQ(std::string(c->GetUserData().ToChars()), "CompensationCluster");
            // The compensation link holds its point at full weight, 1.0, where the cluster itself
            // has 0.5, and it is driven by the handle's parent.
            EXPECT_EQ(c->GetControlPointWeights()[0], 1.0);
            ASSERT_NE(c->GetLink(), nullptr);
            // Find returns -1 when the text is absent. A search for part of the name passes
            // whether or not the exported name carries a prefix.
            EXPECT_NE(KString(c->GetLink()->GetName()).Find("arm"), -1);
        }
    }
}

// Two clusters and a skin on one geometry: all three join its deformer
// chain with their own weights; a compensation link is not made into a
// cluster of its own. A step the host refuses is logged, counted and said
// in one warning line.
TEST_F(ImportSkin, TwoClustersAndASkinOnOneGeometry) {
    std::string const lFile = WriteScene("two.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* lArm = Child(m, r, "arm");
        lArm->SetNodeAttribute(m.CreateKVynNull());
        KVynNode* lGripA = Child(m, r, "gripA");
        lGripA->SetNodeAttribute(m.CreateKVynNull());
        KVynNode* lGripB = Child(m, r, "gripB");
        lGripB->SetNodeAttribute(m.CreateKVynNull());
        KVynNode* j0 = Joint(m, r, "j0", KVynSkeleton::eRoot);
        Joint(m, *j0, "j1", KVynSkeleton::eLimbNode);
        KVynNode* lBody = Child(m, r, "body");
        KVynMesh* lMesh = m.CreateKVynMesh();
        lMesh->InitControlPoints(8);
        for (int i = 0; i < 8; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i / 2, 0, i % 2, 1);
        for (int q = 0; q < 3; ++q) {
            lMesh->BeginPolygon();
            for (int p : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) lMesh->AddPolygon(p);
            lMesh->EndPolygon();
        }
        lBody->SetNodeAttribute(lMesh);
        // Each entry covers three points in a row starting at mFirst: gripA takes 0 to 2, gripB
        // takes 3 to 5, and the compensation entry on arm overlaps gripA's. The equal weights
        // inside an entry let them go out as a single run, which the refusal part below counts on.
        struct Rigid {
            KVynNode* mNode;
            char const* mHint;
            int mFirst;
            double mWeight;
        } const kRigid[] = {{lGripA, "WeightedCluster", 0, 0.25}, {lGripB, "WeightedRelativeCluster", 3, 0.75}, {lArm, "CompensationCluster", 0, 1.0}};
        for (Rigid const& c : kRigid) {
            KVynLink* lLink = m.CreateKVynLink();
            lLink->SetLinkMode(KVynLink::kLinkAdditive);
            lLink->SetLink(c.mNode);
            lLink->SetUserData("Vesk_ClusterHint", c.mHint);
            for (int i = c.mFirst; i < c.mFirst + 3; ++i) lLink->AddControlPointIndex(i, c.mWeight);
            lMesh->AddLink(lLink);
        }
        // The skin covers the eight points with weight 1.0 on j0 alone, so it overlaps both
        // clusters and also reaches points 6 and 7, which neither of them touches. j1 has no link.
        KVynLink* lSkin = m.CreateKVynLink();
        lSkin->SetLinkMode(KVynLink::kLinkNormalize);
        lSkin->SetLink(j0);
        for (int i = 0; i < 8; ++i) lSkin->AddControlPointIndex(i, 1.0);
        lMesh->AddLink(lSkin);
    });
    // Reads the record at the moment of the call, so the same lambda serves before and after the
    // session reset.
    auto lLossWarnings = [] {
        std::vector<std::string> lOut;
        for (vesk::RecordEntry const& e : vesk::Record())
            if (e.kind == vesk::RecordEntry::kWarning && e.text.find("deformation lost") != std::string::npos) lOut.push_back(e.text);
        return lOut;
    };
    ASSERT_TRUE(ImportFile(lFile)) << LogText();
    // The mesh has three additive links, but the one hinted as compensation must not produce a
    // cluster command.
    EXPECT_EQ(vesk::CommandCount("cluster"), 2u);
    MObject lShape = HostObject("bodyShape");
    // Each row looks at the last point of its cluster's run, so a run cut short by one would show.
    struct Held {
        char const* mCluster;
        int mPoint;
        double mWeight;
    } const kHeld[] = {{"gripA1", 2, 0.25}, {"gripB1", 5, 0.75}};
    for (Held const& h : kHeld) {
        SCOPED_TRACE(h.mCluster);
        MObject lCluster = HostObject(h.mCluster);
        ASSERT_FALSE(lCluster.isNull());
        MObjectArray lOut;
        // With several deformers in one chain, the final output must still be resolved to the
        // body's shape and not to a node in between.
        MFnGeometryFilter(lCluster).getOutputGeometry(lOut);
        ASSERT_EQ(lOut.length(), 1u);
        EXPECT_TRUE(lOut[0] == lShape);
        double w = 0.0;
        MFnDependencyNode(lCluster).findPlug("weightList").elementByLogicalIndex(0).child(0).elementByLogicalIndex(static_cast<unsigned>(h.mPoint)).getValue(w);
        EXPECT_DOUBLE_EQ(w, h.mWeight);
    }
    EXPECT_FALSE(SkinOfBody().isNull()) << LogText() << ::testing::PrintToString(vesk::Errors());
    // Clusters take their node's name plus a number, as gripA1 does, so "arm1" is the name a
    // cluster made from the compensation link would have.
    EXPECT_TRUE(HostObject("arm1").isNull());
    EXPECT_TRUE(lLossWarnings().empty());
    // Out again: both clusters and the skin, from the one geometry.
    {
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(mDir.File("two_out.vyn").c_str()));
        VynVeskNode* lBody = lExport.FindByPath("|body");
        ASSERT_NE(lBody, nullptr);
        ASSERT_NE(lBody->GetMesh(), nullptr);
        int lAdditive = 0, lNormalized = 0;
        for (int i = 0; i < lBody->GetMesh()->GetLinkCount(); ++i) {
            KVynLink* l = lBody->GetMesh()->GetLink(i);
            lAdditive += l->GetLinkMode() == KVynLink::kLinkAdditive;
            lNormalized += l->GetLinkMode() == KVynLink::kLinkNormalize;
        }
        // gripA's cluster is not relative, but its handle has no parent, so the export adds no
        // compensation link and the count stays at 2.
        EXPECT_EQ(lAdditive, 2);
        EXPECT_EQ(lNormalized, 1);
    }

    // The host refuses the second cluster's weights: three point weights
    // lost, in the log and in one warning line.
    vesk::ResetSession();
    // Set after the reset and before the import. Each cluster's weights fit in one percent
    // command, so the second one belongs to gripB1, and refusing it loses points 3, 4 and 5.
    vesk::FailNth("percent", 2);
    ImportFile(lFile);
    std::vector<std::string> const lWarnings = lLossWarnings();
    ASSERT_EQ(lWarnings.size(), 1u) << LogText();
    EXPECT_NE(lWarnings[0].find("3 cluster point weight(s)"), std::string::npos) << lWarnings[0];
    EXPECT_NE(LogText().find("The host refused the weights of cluster gripB1 on Model::body: 3 point weight(s) lost."), std::string::npos) << LogText();
}

// A surface's CVs are numbered u fastest in the file and (index / U,
// index mod U) on the host: the weights land on those CVs, and export
// reads them back in the file's order.
TEST_F(ImportSkin, SurfaceWeightsByCv) {
    std::string const lFile = WriteScene("surface.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* j0 = Joint(m, r, "j0", KVynSkeleton::eRoot);
        KVynNurb* lNurb = m.CreateKVynNurb();
        lNurb->SetOrder(2, 2);
        lNurb->InitControlPoints(3, KVynNurb::eOpen, 2, KVynNurb::eOpen);  // U 3, V 2
        // x counts u and z counts v: point 4 is at u = 1, v = 1, since 4 = 1 + 3 * 1.
        for (int i = 0; i < 6; ++i) lNurb->GetControlPoints()[i] = KVynVector4(i % 3, 0, i / 3, 1);
        // A clamped knot vector for three CVs of order 2 has five knots, here 0 0 1 2 2. In v, two
        // CVs give four knots: 0 0 1 1.
        for (int i = 0; i < lNurb->GetUKnotCount(); ++i) lNurb->GetUKnotVector()[i] = i < 2 ? 0 : (i < 3 ? 1 : 2);
        for (int i = 0; i < lNurb->GetVKnotCount(); ++i) lNurb->GetVKnotVector()[i] = i < 2 ? 0 : 1;
        KVynNode* lPatch = Child(m, r, "patch");
        lPatch->SetNodeAttribute(lNurb);
        KVynNode* j1 = Joint(m, *j0, "j1", KVynSkeleton::eLimbNode);
        // Weights told apart by CV: 0.1 i on j0, the rest on j1.
        for (KVynNode* j : {j0, j1}) {
            KVynLink* lLink = m.CreateKVynLink();
            lLink->SetLinkMode(KVynLink::kLinkNormalize);
            lLink->SetLink(j);
            // The two weights on a CV sum to 1, for example 0.4 and 0.6 on CV 4, so normalizing
            // does not change them. The value on j0 differs from CV to CV, so a weight that lands
            // on the wrong CV can be seen.
            for (int i = 0; i < 6; ++i) lLink->AddControlPointIndex(i, j == j0 ? 0.1 * i : 1.0 - 0.1 * i);
            lNurb->AddLink(lLink);
        }
    });
    ASSERT_TRUE(ImportFile(lFile)) << LogText();
    MObject lShape = HostObject("patchShape");
    ASSERT_FALSE(lShape.isNull()) << LogText();
    MItDependencyGraph lIt(lShape, MFn::kSkinCluster, MItDependencyGraph::kUpstream);
    ASSERT_FALSE(lIt.isDone()) << LogText();
    // The setting lives in a shared instance, so a test that depends on it has to set it before
    // exporting, as the round trip below does with the opposite value.
    VynVeskUserParams::Instance().SetBoolParam(14, false);
    VynVeskExport lExport;
    ASSERT_TRUE(lExport.Export(mDir.File("surface_out.vyn").c_str()));
    VynVeskNode* lNode = lExport.FindByPath("|patch");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->GetGeometry(), nullptr);
    ASSERT_EQ(lNode->GetGeometry()->GetLinkCount(), 2);
    // The order of the exported links is not taken for granted: if the first one is driven by j1,
    // the other is used, since the expected weights are those of j0.
    KVynLink* l = lNode->GetGeometry()->GetLink(0);
    if (KString(l->GetLink()->GetName()).Find("j1") >= 0) l = lNode->GetGeometry()->GetLink(1);
    ASSERT_EQ(l->GetControlPointIndicesCount(), 5);  // CV 0 weighs 0 on j0
    // The zero pair is gone, so position i holds CV i + 1 with weight 0.1 * (i + 1); position 3,
    // for instance, is CV 4 with 0.4.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(l->GetControlPointIndices()[i], i + 1);
        EXPECT_NEAR(l->GetControlPointWeights()[i], 0.1 * (i + 1), 1e-6);
    }
}

// Export, import, export: the bind poses hold the same matrices, the
// weights come back.
TEST_F(ImportSkin, BindPoseRoundTrip) {
    VynVeskUserParams::Instance().SetBoolParam(14, true);  // bind poses on export
    // The name is asserted because the skin cluster is looked up as "skinCluster1" again after the
    // import.
    ASSERT_EQ(vesktest::MakeSkinnedGrid("grid", 2, 1, 3), "skinCluster1");
    std::vector<std::pair<std::string, KVynMatrix>> lFirst, lSecond;
    // Copies names and matrices out, because the exporter and its scene are gone when the lambda
    // returns. A failed ASSERT in here leaves the lambda but not the test, so the size checks
    // after the calls are what stop the test on an incomplete list.
    auto lExport = [&](char const* pFile, std::vector<std::pair<std::string, KVynMatrix>>& pOut) {
        VynVeskExport lDriver;
        ASSERT_TRUE(lDriver.Export(mDir.File(pFile).c_str()));
        ASSERT_EQ(lDriver.GetScene()->GetPoseCount(), 1);
        KVynPose* lPose = lDriver.GetScene()->GetPose(0);
        for (int i = 0; i < lPose->GetCount(); ++i) pOut.emplace_back(lPose->GetNodeName(i).ToChars(), lPose->GetMatrix(i));
    };
    lExport("first.vyn", lFirst);
    ASSERT_EQ(lFirst.size(), 4u);
    // The first export is already on disk and its pose is in lFirst. Clearing the session makes
    // sure that what is found afterwards came from the file.
    vesk::ResetSession();
    ASSERT_TRUE(ImportFile(mDir.File("first.vyn"))) << LogText();
    ASSERT_FALSE(HostObject("skinCluster1").isNull()) << LogText();
    lExport("second.vyn", lSecond);
    ASSERT_EQ(lSecond.size(), lFirst.size());
    // Entries are matched by name and not by position, so a different order in the second pose is
    // no failure. The sizes were compared before, and lFound catches a name that did not come
    // back.
    for (auto const& a : lFirst) {
        SCOPED_TRACE(a.first);
        bool lFound = false;
        for (auto const& b : lSecond) {
            if (b.first != a.first) continue;
            lFound = true;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.second.Get(i, j), b.second.Get(i, j), 1e-9);
        }
        EXPECT_TRUE(lFound);
    }
    MFnSkinCluster lSkin(HostObject("skinCluster1"));
    MSelectionList l;
    MDagPath lShape;
    l.add("gridShape");
    l.getDagPath(0, lShape);
    MDoubleArray w;
    // Asks for the weights of influence 2 alone, over the grid's six points. Point 2 belongs to it
    // fully and point 0 not at all, so both ends of the range are covered.
    ASSERT_TRUE(lSkin.getWeights(lShape, MObject::kNullObj, 2, w));
    ASSERT_EQ(w.length(), 6u);
    EXPECT_NEAR(w[2], 1.0, 1e-6);
    EXPECT_NEAR(w[0], 0.0, 1e-6);
}

// Keeps the pairs in the order given, so that tests can start from unsorted lists. The link has no
// driver until the caller sets one.
KVynLink* LinkWith(KVynSdkManager& m, std::vector<std::pair<int, double>> const& pPairs) {
    KVynLink* l = m.CreateKVynLink();
    l->SetLinkMode(KVynLink::kLinkNormalize);
    for (auto const& p : pPairs) l->AddControlPointIndex(p.first, p.second);
    return l;
}

// The element helpers on their own.
TEST(ImportSkinElements, SortFillGroupAndPreNormalize) {
    KVynSdkManager m;
    KVynLink* l = LinkWith(m, {{5, 0.5}, {0, 0.1}, {2, 0.2}, {1, 0.3}});
    VynVeskImport::SortControlPointsOnSmoothSkin(l);
    EXPECT_EQ(std::vector<int>(l->GetControlPointIndices(), l->GetControlPointIndices() + 4), (std::vector<int>{0, 1, 2, 5}));
    // Position 1 now holds point 1, whose weight was 0.3 in the last pair given. Weights must move
    // together with their indices, or the points would swap influence.
    EXPECT_EQ(l->GetControlPointWeights()[1], 0.3);

    KArrayTemplate<int> e;
    VynVeskImport::FillClusterElements(e, l);
    KVynLink* l2 = LinkWith(m, {{2, 1.0}, {1, 1.0}});
    // The second call adds to the same array. Points 1 and 2 are already in it, so the count stays
    // at 4 instead of growing to 6.
    VynVeskImport::FillClusterElements(e, l2);
    ASSERT_EQ(e.GetCount(), 4);
    KArrayTemplate<ElementRange*> r;
    // 0, 1, 2, 5 becomes the ranges 0 to 2 and 5 to 5. mLast is inclusive, so a single point has
    // mFirst equal to mLast.
    VynVeskImport::GroupElementsByRange(e, r);
    ASSERT_EQ(r.GetCount(), 2);
    EXPECT_EQ(r[0]->mFirst, 0);
    EXPECT_EQ(r[0]->mLast, 2);
    EXPECT_EQ(r[1]->mFirst, 5);
    EXPECT_EQ(r[1]->mLast, 5);
    // The ranges are allocated one by one and handed to the caller, who has to delete them; the
    // array holds bare pointers.
    for (int i = 0; i < r.GetCount(); ++i) delete r[i];
    KArrayTemplate<int> lEmpty;
    KArrayTemplate<ElementRange*> lNone;
    VynVeskImport::GroupElementsByRange(lEmpty, lNone);
    EXPECT_EQ(lNone.GetCount(), 0);

    // One link 0.3 -> 1; two links 0.2 and 0.6 -> 0.25, 0.75; a sum of 0 stays.
    KVynMesh* lMesh = m.CreateKVynMesh();
    lMesh->InitControlPoints(3);
    KVynNode* a = m.CreateKVynNode("a");
    KVynNode* b = m.CreateKVynNode("b");
    KVynLink* la = LinkWith(m, {{0, 0.3}, {1, 0.2}, {2, 0.0}});
    la->SetLink(a);
    KVynLink* lb = LinkWith(m, {{1, 0.6}, {2, 0.0}});
    lb->SetLink(b);
    lMesh->AddLink(la);
    lMesh->AddLink(lb);
    VynVeskImport::PreNormalize(lMesh);
    // Sums are taken per point across the links: point 0 has 0.3 / 0.3 = 1 and point 1 has 0.2 /
    // 0.8 and 0.6 / 0.8. lb does not list point 0, so its position 0 is point 1.
    EXPECT_DOUBLE_EQ(la->GetControlPointWeights()[0], 1.0);
    EXPECT_DOUBLE_EQ(la->GetControlPointWeights()[1], 0.25);
    EXPECT_DOUBLE_EQ(lb->GetControlPointWeights()[0], 0.75);
    // Both links give point 2 a weight of 0. Dividing by that sum would turn the weights into NaN,
    // so they have to stay as they are.
    EXPECT_EQ(la->GetControlPointWeights()[2], 0.0);
    EXPECT_EQ(lb->GetControlPointWeights()[1], 0.0);

    // Unusable pairs out, the others in order.
    KVynLink* lBad = LinkWith(m, {{0, 0.5}, {7, 0.5}, {1, std::numeric_limits<double>::infinity()}, {2, 0.25}});
    int lDropped = 0;
    // The result is false when pairs had to go, and their number comes back through the last
    // argument. What remains is points 0 and 2, so position 1 now holds point 2.
    EXPECT_FALSE(VynVeskImport::KeepUsableControlPoints(lBad, 3, lDropped));
    EXPECT_EQ(lDropped, 2);
    ASSERT_EQ(lBad->GetControlPointIndicesCount(), 2);
    EXPECT_EQ(lBad->GetControlPointIndices()[1], 2);
    m.DestroyKVynNodeAttribute(lMesh);
}

}  // namespace
}  // namespace vynsdk_400
