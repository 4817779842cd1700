// The import of blend shapes: the deformer and its names, hidden targets,
// weights from the shape channels in percent, and what a merge into a node
// that already has a blend shape keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animationfixture.h"
#include "attributes/kvyngeometry.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynshape.h"
#include "attributes/kvynskeleton.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/math/kvynmatrix.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynpose.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfnmesh.h"
#include "vesk/mfnnurbssurface.h"
#include "vesk/mitdependencygraph.h"
#include "vesktestblend.h"

namespace vynsdk_400 {
namespace {

// One shape of a test file. ShapeFile turns each entry into a target and its channel, in list
// order, and that order gives the shape its index in the file.
struct ShapeSpec {
    char const* name;
    int points;      // 4: the base's count
    double lift;     // added to every y
    double value;    // channel value (percent) in "Take 001"
    bool keyed;      // keys 0 at 0 s and the value at 1 s instead
};

// The tests write a small scene file, import it into the host and then look at the host's nodes,
// deformers and curves. ShapeFile covers the mesh cases; BlendOf and PointY read the result back.
class ImportShapes : public AnimationImportTest {
protected:
    // A node pName with a 1 x 1 quad mesh (4 points) and the shapes.
    std::string ShapeFile(char const* pFile, char const* pName, std::vector<ShapeSpec> const& pShapes, bool pBinary = true) {
        return WriteScene(pFile, [&](KVynSdkManager& m, KVynScene&, KVynNode& r) {
            KVynNode* n = Child(m, r, pName);
            KVynMesh* lMesh = UnitSquare(m);
            n->SetNodeAttribute(lMesh);
            // The take comes before the shapes because their channels are fetched through the
            // node's take further down.
            n->CreateTakeNode("Take 001");
            for (ShapeSpec const& s : pShapes) {
                KVynShape* lShape = m.CreateKVynShape();
                lShape->InitControlPoints(s.points);
                // Point i lies at x = i & 1 and z = i >> 1, with y at the lift: point 3 is (1,
                // lift, 1).
                for (int i = 0; i < s.points; ++i) lShape->GetControlPoints()[i] = KVynVector4(i & 1, s.lift, i >> 1, 1);
                int const lIndex = lMesh->AddShape(lShape, s.name);
                // A fatal check leaves only this lambda, not the test: the caller goes on with
                // whatever file was written.
                ASSERT_GE(lIndex, 0) << s.name;
                KFCurve* c = lMesh->GetShapeChannel(TakeOf(*n), lIndex);
                ASSERT_NE(c, nullptr);
                if (s.keyed) {
                    Key(c, 0.0, 0.0f);
                    Key(c, 1.0, static_cast<float>(s.value));
                } else {
                    // A value without a key. The importer should set the weight and make no curve
                    // for it, which DeformerTargetsAndWeights checks.
                    c->SetValue(static_cast<float>(s.value));
                }
            }
        }, pBinary);
    }
    // Walks upstream from the shape, since deformers feed into it, and takes the first blend shape
    // met. The result is a null object when the shape does not exist or has no such deformer, so
    // callers test isNull().
    static MObject BlendOf(char const* pShape) {
        MObject lShape = HostObject(pShape), lBlend;
        if (lShape.isNull()) return lBlend;
        MItDependencyGraph it(lShape, MFn::kBlendShape, MItDependencyGraph::kUpstream);
        if (!it.isDone()) lBlend = it.currentItem();
        return lBlend;
    }
    static double PointY(char const* pShape, int pIndex) {
        MFnMesh m(HostObject(pShape));
        MPoint p;
        // Without a space argument the point comes in object space, so a transform above the
        // target does not enter the result.
        m.getPoint(pIndex, p);
        return p.y;
    }
};

// The names from the shape names, hidden targets with the shape's points,
// values in percent, sparse-free weights 0 and 1.
TEST_F(ImportShapes, DeformerTargetsAndWeights) {
    // The two cases differ in the dot. "Face.Smile" gives the deformer Face_BlendShaper, a
    // transform Face_Smile with the dot turned into an underscore, and the shape Smile below it;
    // plain "Smile" takes the deformer's name from the node Head.
    struct Case {
        char const* what;
        char const* shape;
        char const* deformer;
        char const* transform;
        char const* targetShape;
    } const kCases[] = {
        {"a prefix before the dot names the deformer", "Face.Smile", "Face_BlendShaper", "|Face_Smile", "|Face_Smile|Smile"},
        {"without a dot the node names it", "Smile", "Head_BlendShaper", "|Smile", "|Smile|Smile"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        // Both cases import a node named Head, so the first one's nodes have to be gone before the
        // second.
        vesk::ResetSession();
        ASSERT_TRUE(ImportTake(ShapeFile("names.vyn", "Head", {{c.shape, 4, 2.0, 50.0, false}, {"Frown", 4, -1.0, 25.0, true}})));
        MObject lBlendObject = BlendOf("HeadShape");
        ASSERT_FALSE(lBlendObject.isNull()) << LogText();
        MFnBlendShapeDeformer b(lBlendObject);
        EXPECT_EQ(std::string(b.name().asChar()), c.deformer);
        ASSERT_EQ(b.numWeights(), 2u);
        MObjectArray t;
        // Asks for the targets of weight 0 on this base, that is the first shape in the file.
        ASSERT_TRUE(b.getTargets(HostObject("HeadShape"), 0, t));
        ASSERT_EQ(t.length(), 1u);
        MDagPath lTargetPath;
        ASSERT_TRUE(MDagPath::getAPathTo(t[0], lTargetPath));
        EXPECT_EQ(std::string(lTargetPath.fullPathName().asChar()), c.targetShape);
        EXPECT_TRUE(HostHas(c.transform));
        // Point 3 has the lift of 2.0 from the file, so the target holds the shape's own points
        // whatever its weight.
        EXPECT_EQ(PointY(c.targetShape, 3), 2.0);
        EXPECT_EQ(PlugValue((std::string(c.transform) + ".visibility").c_str()), 0.0);
        // 50 in the file is weight 0.5; keys in percent, slopes once.
        EXPECT_NEAR(b.weight(0), 0.5, 1e-6);
        std::vector<std::pair<double, double>> lKeys = KeysOf((std::string(c.deformer) + ".weight[1]").c_str());
        ASSERT_EQ(lKeys.size(), 2u);
        // The second key is 25 percent in the file, 0.25 here; divided twice it would be 0.0025.
        EXPECT_DOUBLE_EQ(lKeys[1].second, 0.25);
        // Smile had a value but no keys, so its weight stays free of a curve.
        EXPECT_FALSE(HasCurve((std::string(c.deformer) + ".weight[0]").c_str()));
    }
}

// A shape whose block lost its points (a damaged text file) has another
// point count than its base: skipped with a log line; the other shape keeps
// its own weight index.
TEST_F(ImportShapes, ShapeOfAnotherPointCountIsSkipped) {
    // Written as text, since the next steps cut a line out of the file by its words.
    std::string const lFile = ShapeFile("short.vyn", "Head", {{"Short", 4, 1.0, 10.0, false}, {"Smile", 4, 1.0, 40.0, false}}, false);
    std::string lText = vyntest::ReadText(lFile);
    size_t const lShape = lText.find("Shape: \"Short\"");
    ASSERT_NE(lShape, std::string::npos);
    // The search starts at the shape's own block; from the beginning of the file it could find the
    // vertices of another object.
    size_t const lVertices = lText.find("Vertices:", lShape);
    ASSERT_NE(lVertices, std::string::npos);
    // Erases up to the line break but not the break itself, so the lines that follow stay whole.
    lText.erase(lVertices, lText.find('\n', lVertices) - lVertices);
    vyntest::WriteText(lFile, lText);
    // The import as a whole must still succeed: one bad shape is not a reason to give up the file.
    ASSERT_TRUE(ImportTake(lFile));
    MFnBlendShapeDeformer b(BlendOf("HeadShape"));
    ASSERT_EQ(b.numWeights(), 1u);
    MIntArray lIndices;
    b.weightIndexList(lIndices);
    // Smile is the second shape, so its weight has logical index 1 although it is the only one.
    // Code that counts weights from 0 to numWeights() would miss it.
    EXPECT_EQ(lIndices[0], 1);
    EXPECT_NEAR(b.weight(1), 0.4, 1e-6);
    EXPECT_FALSE(HostHas("Short"));
    EXPECT_NE(LogText().find("The shape Short of Head is skipped: it has 0 points, its base 4."), std::string::npos) << LogText();
}

// Merging into a host node that has a blend shape: a file without shapes
// keeps it; a file with shapes pairs the weights by name, whatever the
// shape order, and a weight without curve for keys lands in the failed list.
TEST_F(ImportShapes, MergeKeepsTheDeformerAndPairsWeightsByName) {
    struct Case {
        char const* what;
        std::vector<ShapeSpec> shapes;
        // Expected weights by host index, not by file order. With face_t1 at 30 listed before
        // face_t0 at 70, weight 0 is 0.7 and weight 1 is 0.3.
        double weight0, weight1;
        bool failed;
    };
    Case const kCases[] = {
        {"no shapes: kept", {}, 0.0, 0.0, false},
        {"shapes in another order", {{"face_t1", 4, 0.0, 30.0, false}, {"face_t0", 4, 0.0, 70.0, false}}, 0.7, 0.3, false},
        {"keys and no curve on the weight", {{"face_t0", 4, 0.0, 80.0, true}}, 0.0, 0.0, true},
        {"a name the deformer does not have", {{"Nope", 4, 0.0, 80.0, false}}, 0.0, 0.0, false},
        {"names with the export's s", {{"face_t0s", 4, 0.0, 60.0, false}, {"face_t1s", 4, 0.0, 20.0, false}}, 0.6, 0.2, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        vesk::ResetSession();
        // The node and its deformer exist before the import. The weights are named face_t0 and
        // face_t1, which is what the shape names are paired with.
        ASSERT_EQ(vesktest::MakeBlendedGrid("face", 1, 1, 2), "blendShape1");
        std::string const lFile = ShapeFile("merge.vyn", "face", c.shapes);
        // The log grows through all cases, so each case searches only the text added after this
        // point. The two checks after the loop need the whole of it.
        size_t const lBefore = LogText().size();
        VynVeskImport d;
        // A file without shapes is imported with no take named; the others ask for the take that
        // ShapeFile writes.
        ASSERT_TRUE(ImportTake(lFile, c.shapes.empty() ? nullptr : "Take 001", &d));
        MObject lBlend = BlendOf("faceShape");
        ASSERT_FALSE(lBlend.isNull()) << LogText();
        MFnBlendShapeDeformer b(lBlend);
        // Still the host's own name: a deformer made by the import would be called
        // face_BlendShaper.
        EXPECT_EQ(std::string(b.name().asChar()), "blendShape1");
        EXPECT_EQ(b.numWeights(), 2u);
        EXPECT_NEAR(b.weight(0), c.weight0, 1e-6);
        EXPECT_NEAR(b.weight(1), c.weight1, 1e-6);
        // Weights without a curve cannot take the file's keys, so that case must both report the
        // failure and leave the weights at 0.
        EXPECT_EQ(LogText().substr(lBefore).find("Import of blendshape animation failed") != std::string::npos, c.failed) << LogText();
        // The name the host would give to a second face_t0.
        EXPECT_FALSE(HostHas("face_t0_1"));  // no target made again
    }
    EXPECT_NE(LogText().find("The blend shape of face is kept: the file gives the node no shapes."), std::string::npos);
    EXPECT_NE(LogText().find("has no weight named Nope"), std::string::npos);
}

// A NURBS node's shapes become surface targets with the shape's CVs.
TEST_F(ImportShapes, NurbsShapesBecomeSurfaceTargets) {
    std::string const lFile = WriteScene("nurbs.vyn", [&](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* n = Child(m, r, "sheet");
        KVynNurb* s = m.CreateKVynNurb();
        s->SetOrder(3, 2);
        // 4 points in u by 3 in v, 12 in all; the shape below needs the same count, since one that
        // differs from its base is skipped.
        s->InitControlPoints(4, KVynNurb::eOpen, 3, KVynNurb::eOpen);
        for (int v = 0; v < 3; ++v)
            for (int u = 0; u < 4; ++u) s->GetControlPoints()[u + 4 * v] = KVynVector4(u, v, 0, 1);
        // Each knot is its own index, which gives an evenly rising knot vector without working out
        // its length here.
        for (int i = 0; i < s->GetUKnotCount(); ++i) s->GetUKnotVector()[i] = i;
        for (int i = 0; i < s->GetVKnotCount(); ++i) s->GetVKnotVector()[i] = i;
        n->SetNodeAttribute(s);
        n->CreateTakeNode("Take 001");
        KVynShape* lShape = m.CreateKVynShape();
        lShape->InitControlPoints(12);
        // The same layout as the base, u running fastest, so u = 1, v = 2 is point 9 in both. The
        // shape differs in z alone, 5 instead of 0.
        for (int v = 0; v < 3; ++v)
            for (int u = 0; u < 4; ++u) lShape->GetControlPoints()[u + 4 * v] = KVynVector4(u, v, 5, 1);
        int const lIndex = s->AddShape(lShape, "Bulge");
        ASSERT_GE(lIndex, 0);
        // 100 percent, expected as weight 1.0 at the end.
        s->GetShapeChannel(TakeOf(*n), lIndex)->SetValue(100.0f);
    });
    ASSERT_TRUE(ImportTake(lFile));
    MObject lBlendObject = BlendOf("sheetShape");
    ASSERT_FALSE(lBlendObject.isNull()) << LogText();
    MFnBlendShapeDeformer b(lBlendObject);
    EXPECT_EQ(std::string(b.name().asChar()), "sheet_BlendShaper");
    MObjectArray t;
    ASSERT_TRUE(b.getTargets(HostObject("sheetShape"), 0, t));
    ASSERT_EQ(t.length(), 1u);
    MFnNurbsSurface lTarget(t[0]);
    // The product is compared so that the check does not depend on which direction the host calls
    // u.
    EXPECT_EQ(lTarget.numCVsInU() * lTarget.numCVsInV(), 12);
    EXPECT_EQ(std::string(lTarget.name().asChar()), "Bulge");
    EXPECT_NEAR(b.weight(0), 1.0, 1e-6);
}


// Weight slopes are in percent per second: divided by 100 once, as the
// values are, whatever the time unit.
TEST_F(ImportShapes, WeightTangentsAreDividedByOneHundredOnce) {
    std::string const lFile = WriteScene("slopes.vyn", [&](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* n = Child(m, r, "Head");
        KVynMesh* lMesh = UnitSquare(m);
        n->SetNodeAttribute(lMesh);
        n->CreateTakeNode("Take 001");
        KVynShape* lShape = m.CreateKVynShape();
        lShape->InitControlPoints(4);
        int const lIndex = lMesh->AddShape(lShape, "Smile");
        ASSERT_GE(lIndex, 0);
        KFCurve* c = lMesh->GetShapeChannel(TakeOf(*n), lIndex);
        // Both keys have a slope of 100 percent per second, the slope of the straight line from 0
        // at 0 s to 100 at 1 s.
        SlopeKey(c, 0.0, 0.0f, KFCURVE_TANGEANT_USER, 100.0f, 100.0f);
        SlopeKey(c, 1.0, 100.0f, KFCURVE_TANGEANT_USER, 100.0f, 100.0f);
    });
    ASSERT_TRUE(ImportTake(lFile));
    MStatus s;
    MFnAnimCurve h(HostPlug("Head_BlendShaper.weight[0]"), &s);
    // The status tells whether the plug has a curve at all; without it the key count below would
    // be asked of nothing.
    ASSERT_TRUE(s) << LogText();
    ASSERT_EQ(h.numKeys(), 2u);
    EXPECT_NEAR(h.value(1), 1.0, 1e-6);
    double const lUi = VynVeskUtility::TimeUnitRatio();
    double x = 0, y = 0;
    // The last argument picks the outgoing tangent, the side that shapes the segment between the
    // two keys.
    ASSERT_TRUE(h.getTangent(0, x, y, false));
    // 100 percent per second is a weight of 1 per second, and so 1 / lUi per host time unit. At 25
    // units per second that would be 0.04; a second division by 100 would give 0.0004.
    EXPECT_NEAR(y / x, 1.0 / lUi, 1e-5);
}


// Both roads: a host blend shape exported and imported into a new scene
// comes back with its weights, values and curves, three times over. The
// names begin with the node's, so each file carries the export's "s" and
// each import takes it off: the names stay what they were.
TEST_F(ImportShapes, RoundTripThroughAFile) {
    ASSERT_EQ(vesktest::MakeBlendedGrid("face", 1, 1, 2), "blendShape1");
    MFnBlendShapeDeformer b(BlendOf("faceShape"));
    // Weight 1 gets a plain value and weight 0 a curve, so both ways of storing a weight make the
    // trip.
    ASSERT_TRUE(b.setWeight(1, 0.4f));
    MFnAnimCurve c;
    c.create(b.findPlug("weight").elementByLogicalIndex(0));
    c.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    c.addKey(MTime(1.0, MTime::kSeconds), 1.0);
    // Every round exports what the round before imported, so an "s" that was not taken off would
    // pile up and show by the second round.
    for (int lRound = 1; lRound <= 3; ++lRound) {
        SCOPED_TRACE(lRound);
        std::string const lFile = mDir.File("roundtrip" + std::to_string(lRound) + ".vyn");
        {
            VynVeskExport e;
            ASSERT_TRUE(e.Export(lFile.c_str()));
        }
        {
            // Reads the file with the plain importer, apart from the host, to see what the export
            // really wrote. Otherwise an error in the export could be hidden by a matching one in
            // the import.
            KVynSdkManager lManager;
            KVynScene* lScene = lManager.CreateKVynScene();
            KVynImporter lImporter(lManager);
            ASSERT_TRUE(lImporter.Initialize(lFile.c_str()) && lImporter.Import(*lScene, nullptr));
            KVynNode* lNode = lScene->GetRootNode()->FindChild("Model::face");
            KVynGeometry* g = lNode ? lNode->GetGeometry() : nullptr;
            ASSERT_NE(g, nullptr);
            ASSERT_EQ(g->GetShapeCount(), 2);
            EXPECT_STREQ(g->GetShapeName(0), "face_t0s");
            EXPECT_STREQ(g->GetShapeName(1), "face_t1s");
        }
        // Empties the host so that the import builds new nodes instead of merging. The function
        // set b made before the loop must not be used after this, hence the new one below.
        vesk::ResetSession();
        ASSERT_TRUE(ImportTake(lFile));
        MObject lBlendObject = BlendOf("faceShape");
        ASSERT_FALSE(lBlendObject.isNull()) << LogText();
        MFnBlendShapeDeformer r(lBlendObject);
        // The deformer was blendShape1 before the first export. The import names it after the
        // node, and from then on the name stays the same in every round.
        EXPECT_EQ(std::string(r.name().asChar()), "face_BlendShaper");
        ASSERT_EQ(r.numWeights(), 2u);
        EXPECT_TRUE(HostHas("|face_t0"));
        EXPECT_FALSE(HostHas("|face_t0s"));
        EXPECT_EQ(PointY("|face_t1|face_t1", 0), 2.0);
        // The weight's plug answers with its alias, so this checks the name given to the weight
        // and not just the target's node name.
        EXPECT_EQ(std::string(r.findPlug("weight").elementByLogicalIndex(1).name().asChar()), "face_t1");
        EXPECT_NEAR(r.weight(1), 0.4, 1e-6);
        std::vector<std::pair<double, double>> lKeys = KeysOf("face_BlendShaper.weight[0]");
        ASSERT_EQ(lKeys.size(), 2u);
        EXPECT_NEAR(lKeys[1].first, 1.0, 1e-9);
        EXPECT_NEAR(lKeys[1].second, 1.0, 1e-6);
    }
}

// A skinned mesh with shapes gets both deformers: the blend shape made in
// the animation pass, the skin cluster after it.
TEST_F(ImportShapes, SkinnedMeshKeepsItsBlendShape) {
    std::string const lFile = WriteScene("skinned.vyn", [&](KVynSdkManager& m, KVynScene& sc, KVynNode& r) {
        KVynNode* j0 = Joint(m, r, "j0", KVynSkeleton::eRoot);
        KVynNode* j = Joint(m, *j0, "j1", KVynSkeleton::eLimbNode);
        KVynNode* n = Child(m, r, "Head");
        KVynMesh* lMesh = UnitSquare(m);
        n->SetNodeAttribute(lMesh);
        KVynLink* lLink = m.CreateKVynLink();
        lLink->SetLinkMode(KVynLink::kLinkNormalize);
        lLink->SetLink(j);
        // All four points follow j1 fully, so the skin has a weight for every point.
        for (int i = 0; i < 4; ++i) lLink->AddControlPointIndex(i, 1.0);
        lMesh->AddLink(lLink);
        KVynShape* lShape = m.CreateKVynShape();
        lShape->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) lShape->GetControlPoints()[i] = KVynVector4(i & 1, 1, i >> 1, 1);
        ASSERT_GE(lMesh->AddShape(lShape, "Smile"), 0);
        // The bind pose lists the mesh and both joints, all at identity, so binding moves nothing.
        KVynPose* lPose = m.CreateKVynPose("bind", true);
        KVynMatrix lIdentity;
        lPose->Add("Model::Head", lIdentity);
        lPose->Add("Model::j0", lIdentity);
        lPose->Add("Model::j1", lIdentity);
        sc.AddPose(lPose);
    });
    // ImportFile is called here and not ImportTake, because the test needs the skin as well as the
    // animation.
    ASSERT_TRUE(ImportFile(lFile));
    // A host command that failed would not stop the import by itself, so every recorded command
    // with a status other than 0 is turned into a test failure.
    for (vesk::RecordEntry const& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kCommand && e.status != 0) ADD_FAILURE() << e.text;
    for (std::string const& e : vesk::Errors()) ADD_FAILURE() << e;
    int lSkins = 0, lBlends = 0;
    MObject lShape = HostObject("HeadShape");
    ASSERT_FALSE(lShape.isNull());
    // kInvalid as the filter lets every node type through, so one walk upstream can count both
    // kinds of deformer.
    for (MItDependencyGraph it(lShape, MFn::kInvalid, MItDependencyGraph::kUpstream); !it.isDone(); it.next()) {
        // hasFn gives true or false, added as 1 or 0. Exactly one of each is expected, so a
        // deformer made twice fails as well as a missing one.
        lSkins += it.currentItem().hasFn(MFn::kSkinCluster);
        lBlends += it.currentItem().hasFn(MFn::kBlendShape);
    }
    EXPECT_EQ(lSkins, 1) << LogText();
    EXPECT_EQ(lBlends, 1) << LogText();
}

}  // namespace
}  // namespace vynsdk_400
