// The export of blend shapes: one shape per weight from its first target,
// weights by their logical indices, values and animation in percent, the
// once-per-base-object dialogs and the targets taken out of the scene.
#include <gtest/gtest.h>

#include <string>

#include "attributes/kvyngeometry.h"
#include "attributes/kvynshape.h"
#include "curves/kfcurve.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"
#include "vesktestblend.h"
#include "vesktestscene.h"
#include "vesktestsurface.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Runs the blend shape export against small host scenes and checks the shapes, log lines, dialogs
// and nodes that come out. SetUp leaves a six-point grid with an empty blend shape in mBase and
// mBlend; a test adds targets to that pair, exports, then finds the result again by path. Targets
// have to be added before Export, since the checks read what the exporter built from the scene at
// that moment. A test that starts a new scene has to rebuild the pair or use its own deformer.
class ExportShapes : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        Build();
    }
    void Build() {
        vesktest::MakeQuadGrid("grid", 2, 1, false);  // 6 points
        mBase = vesktest::NodeNamed("gridShape");
        ASSERT_FALSE(mBlend.create(mBase).isNull());
    }
    // Whether the exported scene's root has a child of that name.
    static bool TopNodeNamed(VynVeskExport& pExport, char const* pName) {
        KVynNode* lRoot = pExport.GetRootNode();
        for (int i = 0; lRoot && i < lRoot->GetChildCount(); ++i)
            if (std::string(lRoot->GetChild(i)->GetNameWithoutNameSpacePrefix().ToChars()) == pName) return true;
        return false;
    }
    // The fatal assertion needs a function returning void, so the exporter is created by the
    // caller and passed in; it stays alive there for the checks on its nodes.
    void Export(VynVeskExport& pExport) { ASSERT_TRUE(pExport.Export(mDir.File("shape.vyn").c_str())); }
    static KVynGeometry* GeometryOf(VynVeskExport& pExport, char const* pPath) {
        VynVeskNode* n = pExport.FindByPath(pPath);
        return n ? n->GetGeometry() : nullptr;
    }
    // The search resumes one character after the last hit, so overlapping hits count: "aa" is
    // found twice in "aaa".
    static int Count(std::string const& pText, std::string const& pPart) {
        int n = 0;
        for (size_t at = pText.find(pPart); at != std::string::npos; at = pText.find(pPart, at + 1)) ++n;
        return n;
    }

    MObject mBase;
    MFnBlendShapeDeformer mBlend;
};

// The edge cases, each on its own small blend shape.
TEST_F(ExportShapes, EdgeCases) {
    struct Case {
        char const* what;
        // A plain function pointer, so the lambdas below cannot capture; the deformer and the base
        // object reach them as arguments.
        void (*build)(MFnBlendShapeDeformer&, MObject&);
        int shapes;
        // Exact numbers of log lines expected from this case's export, so a zero also proves that
        // the warning stays away.
        int multipleWarnings, countWarnings;
        char const* firstName;
        double firstY;  // y of the first shape's point 0 (base: 0)
    };
    Case const kCases[] = {
        {"in-between targets: one shape from the first target",
         [](MFnBlendShapeDeformer& b, MObject& base) {
             // Both targets sit on weight 0. The full one is added first and is the one expected,
             // so point 0 ends at y 2.0 and not at the half target's 1.0.
             b.addTarget(base, 0, vesktest::MakeRaisedCopy("gridShape", "Full", 2.0), 1.0);
             b.addTarget(base, 0, vesktest::MakeRaisedCopy("gridShape", "Half", 1.0), 0.5);
         },
         1, 1, 0, "Full", 2.0},
        {"a target already a shape is not added twice",
         [](MFnBlendShapeDeformer& b, MObject& base) {
             MObject t = vesktest::MakeRaisedCopy("gridShape", "Smile", 1.0);
             b.addTarget(base, 0, t, 1.0);
             b.addTarget(base, 1, t, 1.0);
         },
         1, 0, 0, "Smile", 1.0},
        {"two targets of one name under different parents: one shape",
         [](MFnBlendShapeDeformer& b, MObject& base) {
             MFnDagNode d;
             d.create("transform", "left");
             d.create("transform", "right");
             // The different heights tell which target won: y 1.0 is the one on weight 0, while
             // 3.0 would mean the one on weight 1 had replaced it.
             b.addTarget(base, 0, vesktest::MakeRaisedCopy("gridShape", "Smile", 1.0, "left"), 1.0);
             b.addTarget(base, 1, vesktest::MakeRaisedCopy("gridShape", "Smile", 3.0, "right"), 1.0);
         },
         1, 0, 0, "Smile", 1.0},
        {"a target of another point count is warned about and skipped",
         [](MFnBlendShapeDeformer& b, MObject& base) {
             // A 3 by 3 grid has 4 * 4 = 16 points against the base's 6. The good target on weight
             // 1 must still go out, and it becomes shape 0 because the skipped one leaves no gap.
             vesktest::MakeQuadGrid("big", 3, 3, false);
             b.addTarget(base, 0, vesktest::NodeNamed("bigShape"), 1.0);
             b.addTarget(base, 1, vesktest::MakeRaisedCopy("gridShape", "Smile", 1.0), 1.0);
         },
         1, 0, 1, "Smile", 1.0},
        {"a name that begins with the node's name gets an s",
         [](MFnBlendShapeDeformer& b, MObject& base) { b.addTarget(base, 0, vesktest::MakeRaisedCopy("gridShape", "gridUp", 1.0), 1.0); },
         1, 0, 0, "gridUps", 1.0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        // Drops the scene from SetUp or from the previous case, so its targets cannot leak into
        // this one. Build then has to run again, because mBase and mBlend still refer to the old
        // scene.
        vesk::NewScene();
        Build();
        c.build(mBlend, mBase);
        // The log is cut at this length after the export, which keeps warnings from earlier cases
        // out of the counts.
        size_t const lBefore = LogText().size();
        VynVeskExport e;
        Export(e);
        KVynGeometry* g = GeometryOf(e, "|grid");
        ASSERT_NE(g, nullptr);
        // Fatal, because the lines below read shape 0, which has to exist.
        ASSERT_EQ(g->GetShapeCount(), c.shapes);
        EXPECT_STREQ(g->GetShapeName(0), c.firstName);
        ASSERT_EQ(g->GetShape(0)->GetControlPointsCount(), 6);
        EXPECT_DOUBLE_EQ(g->GetShape(0)->GetControlPoints()[0][1], c.firstY);
        std::string lLog = LogText().substr(lBefore);
        EXPECT_EQ(Count(lLog, "has multiple targets affected by weight"), c.multipleWarnings);
        EXPECT_EQ(Count(lLog, "number of vertices does not match"), c.countWarnings);
        // Targets travel only as shapes.
        EXPECT_TRUE(TopNodeNamed(e, "grid"));
        EXPECT_FALSE(TopNodeNamed(e, c.firstName));
    }
}

// Sparse weights 0 and 3: names, values in percent in the default take,
// animation in "Take 001" on the shape of the weight that has it.
TEST_F(ExportShapes, SparseWeightsKeepTheirOwnTargetsValuesAndCurves) {
    ASSERT_TRUE(mBlend.addTarget(mBase, 0, vesktest::MakeRaisedCopy("gridShape", "Smile", 1.0), 1.0));
    ASSERT_TRUE(mBlend.addTarget(mBase, 3, vesktest::MakeRaisedCopy("gridShape", "Frown", -1.0), 1.0));
    ASSERT_TRUE(mBlend.setWeight(0, 0.35f));
    // Weight 3 is reached by its logical index; it is just the second weight in use, and its shape
    // is number 1 after the export.
    MPlug lElement = mBlend.findPlug("weight").elementByLogicalIndex(3);
    MFnAnimCurve c;
    c.create(lElement);
    c.addKey(MTime(0.0, MTime::kSeconds), 0.5);
    c.addKey(MTime(1.0, MTime::kSeconds), 1.0);
    VynVeskExport e;
    Export(e);
    VynVeskNode* n = e.FindByPath("|grid");
    KVynGeometry* g = n ? n->GetGeometry() : nullptr;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->GetShapeCount(), 2);
    EXPECT_STREQ(g->GetShapeName(0), "Smile");
    EXPECT_STREQ(g->GetShapeName(1), "Frown");
    EXPECT_DOUBLE_EQ(g->GetShape(1)->GetControlPoints()[0][1], -1.0);
    KFCurve* lSmile = g->GetShapeChannel(n->GetDefaultTakeNode(), 0);
    KFCurve* lFrown = g->GetShapeChannel(n->GetDefaultTakeNode(), 1);
    ASSERT_TRUE(lSmile && lFrown);
    // The weight 0.35 is expected as 35 percent. The float comparison allows for the rounding of
    // 0.35f when it is scaled.
    EXPECT_FLOAT_EQ(lSmile->GetValue(), 35.0f);
    EXPECT_FLOAT_EQ(lFrown->GetValue(), 50.0f);  // the curve at time 0
    // Must come before the GetCurrentTakeNode calls below, which would otherwise answer for
    // another take.
    ASSERT_TRUE(n->SetCurrentTakeNode("Take 001"));
    KFCurve* lAnimated = g->GetShapeChannel(n->GetCurrentTakeNode(), 1);
    ASSERT_NE(lAnimated, nullptr);
    ASSERT_EQ(lAnimated->KeyGetCount(), 2);
    // The second key holds 1.0 in the host, so 100 percent here.
    EXPECT_FLOAT_EQ(lAnimated->KeyGet(1).GetValue(), 100.0f);
    KFCurve* lStill = g->GetShapeChannel(n->GetCurrentTakeNode(), 0);
    // The still weight's value stands in that take too.
    ASSERT_NE(lStill, nullptr);
    EXPECT_EQ(lStill->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(lStill->GetValue(), 35.0f);
    // The targets' nodes are gone from the scene.
    EXPECT_FALSE(TopNodeNamed(e, "Smile"));
    EXPECT_FALSE(TopNodeNamed(e, "Frown"));
}

// Two faulty targets on one base object: one dialog, two log warnings; a
// deleted target is reported by its weight's name.
TEST_F(ExportShapes, OneDialogPerBaseObjectEveryWarningLogged) {
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, true);
    // Grids of 16 and 25 points; neither matches the base's 6, so both targets are faulty in the
    // same way.
    vesktest::MakeQuadGrid("big", 3, 3, false);
    vesktest::MakeQuadGrid("bigger", 4, 4, false);
    ASSERT_TRUE(mBlend.addTarget(mBase, 0, vesktest::NodeNamed("bigShape"), 1.0));
    ASSERT_TRUE(mBlend.addTarget(mBase, 1, vesktest::NodeNamed("biggerShape"), 1.0));
    ASSERT_TRUE(mBlend.addTarget(mBase, 2, vesktest::MakeRaisedCopy("gridShape", "Gone", 1.0), 1.0));
    // Removes the target but leaves weight 2 on the deformer, which is how the name "Gone" can
    // still appear in the message.
    Cmd("delete Gone");
    // One answer for the point count dialog and one for the deleted target. None may be left over
    // after the export, which shows that both dialogs were asked.
    vesk::QueueDialogAnswer("Ok");
    vesk::QueueDialogAnswer("Ok");
    VynVeskExport e;
    Export(e);
    EXPECT_EQ(vesk::PendingDialogAnswers(), 0u);
    int lCountDialogs = 0, lGoneDialogs = 0;
    for (vesk::DialogShown const& d : vesk::DialogsShown()) {
        if (d.title != "VYN Export Warning") continue;
        // Adds 1 when the text is found and 0 otherwise.
        lCountDialogs += d.message.find("number of vertices does not match") != std::string::npos;
        lGoneDialogs += d.message.find("weight slider : Gone is not available") != std::string::npos;
        EXPECT_NE(d.message.find("NOTE: This dialog will not popup anymore"), std::string::npos);
    }
    EXPECT_EQ(lCountDialogs, 1);
    EXPECT_EQ(lGoneDialogs, 1);
    std::string lLog = LogText();
    EXPECT_EQ(Count(lLog, "VYN Export Warning: The TargetObject :  / big / bigShape number of vertices does not match"), 1);
    // Both mismatched targets are logged although just one of them raised a dialog.
    EXPECT_EQ(Count(lLog, "number of vertices does not match the baseObject number of vertices."), 2);
    EXPECT_EQ(Count(lLog, "(most likely the target object has been deleted without deleting the controlling slider)."), 1);
    EXPECT_EQ(GeometryOf(e, "|grid")->GetShapeCount(), 0);
}

// A node with mismatched meshes exports no shapes: it never looks for a
// deformer. A NURBS base takes a NURBS target's CVs without normals.
TEST_F(ExportShapes, MeshMismatchAndNurbsTarget) {
    ASSERT_TRUE(mBlend.addTarget(mBase, 0, vesktest::MakeRaisedCopy("gridShape", "Smile", 1.0), 1.0));
    VynVeskExport e;
    Export(e);
    VynVeskNode* n = e.FindByPath("|grid");
    ASSERT_TRUE(n && n->GetGeometry());
    KVynGeometry* g = n->GetGeometry();
    ASSERT_EQ(g->GetShapeCount(), 1);
    // Empties the list, so that a shape found after the direct calls below could come from those
    // calls alone.
    g->ClearShape();
    EXPECT_EQ(e.FindByPath("|Smile"), nullptr);  // destroyed with the scene's target
    for (bool lMismatch : {true, false}) {
        SCOPED_TRACE(lMismatch ? "mismatch" : "plain");
        n->mMeshMismatch = lMismatch;
        // Reset in both passes, so the count belongs to this one call.
        vesk::ClearCounters();
        e.SetShapeOnModels(n->GetDagPath(), n);
        // The shape count is 0 in both passes, so this call count is what tells them apart: none
        // when the meshes mismatch, one when the deformer is really read.
        EXPECT_EQ(vesk::ApiCount("MFnBlendShapeDeformer::weightIndexList"), lMismatch ? 0u : 1u);
        // The target's node is gone: reported, no shape.
        EXPECT_EQ(g->GetShapeCount(), 0);
    }

    vesk::NewScene();
    vesktest::MakeNurbsPatch("patch", 4, 4);
    vesktest::MakeNurbsPatch("bump", 4, 4);
    // A local deformer, since mBlend was made on the grid of the scene just discarded.
    MFnBlendShapeDeformer b;
    ASSERT_FALSE(b.create(vesktest::NodeNamed("patchShape")).isNull());
    ASSERT_TRUE(b.addTarget(vesktest::NodeNamed("patchShape"), 0, vesktest::NodeNamed("bumpShape"), 1.0));
    VynVeskExport lNurbs;
    ASSERT_TRUE(lNurbs.Export(mDir.File("nurbs.vyn").c_str()));
    KVynGeometry* s = GeometryOf(lNurbs, "|patch");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetShapeCount(), 1);
    EXPECT_STREQ(s->GetShapeName(0), "bump");
    // All 16 CVs of the target arrive as control points.
    EXPECT_EQ(s->GetShape(0)->GetControlPointsCount(), 16);
    EXPECT_EQ(s->GetShape(0)->GetNormals(), nullptr);
    EXPECT_FALSE(TopNodeNamed(lNurbs, "bump"));
}

}  // namespace
}  // namespace vynsdk_400
