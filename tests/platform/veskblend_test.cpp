// Blend shapes on the stand-in host: bases, sparse weights, targets and
// in-between targets, weight names and curves, refusals and faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/mfnanimcurve.h"
#include "vesk/mfnblendshapedeformer.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnmesh.h"
#include "vesk/mglobal.h"
#include "vesk/mitdependencygraph.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"
#include "vesktestblend.h"
#include "vesktestscene.h"
#include "vesktestskin.h"
#include "vesktestsurface.h"

namespace {

// Builds small grids and patches through the vesktest helpers, puts blend shapes on them and reads
// the result back three ways: through the function set, through plugs and through commands. The
// tests share no objects, but they expect automatic names such as blendShape1 and skinCluster1, so
// each needs a scene that holds no such node yet. In most tests create comes first, then
// addTarget, since a weight exists only once a target has been added at its index.
class VeskBlend : public vesktest::VeskTest {};

// Copies the text into a std::string before the temporary name is destroyed, so that comparisons
// go by content and not by pointer.
std::string BlendNameOf(const MObject& pObject) { return MFnDependencyNode(pObject).name().asChar(); }

TEST_F(VeskBlend, CreateFeedsTheBaseAndLiesUpstreamOfIt) {
    vesktest::MakeQuadGrid("grid", 2, 1, false);
    MFnBlendShapeDeformer b;
    MStatus s;
    MObject lNode = b.create(vesktest::NodeNamed("grid"), MFnBlendShapeDeformer::kLocalOrigin, &s);  // the transform stands for its shape
    ASSERT_TRUE(s);
    EXPECT_EQ(BlendNameOf(lNode), "blendShape1");
    EXPECT_EQ(std::string(b.typeName().asChar()), "blendShape");
    MObjectArray lBases;
    ASSERT_TRUE(b.getBaseObjects(lBases));
    ASSERT_EQ(lBases.length(), 1u);
    EXPECT_EQ(BlendNameOf(lBases[0]), "gridShape");
    EXPECT_EQ(b.numWeights(), 0u);
    EXPECT_EQ(b.origin(), MFnBlendShapeDeformer::kLocalOrigin);
    EXPECT_FLOAT_EQ(b.envelope(), 1.0f);
    // Found from the base shape by an upstream walk.
    MObject lShape = vesktest::NodeNamed("gridShape");
    bool lFound = false;
    // The filter makes the walk stop only at blend shapes; the comparison with lNode then checks
    // for this very node, not just for one of its kind.
    for (MItDependencyGraph it(lShape, MFn::kBlendShape, MItDependencyGraph::kUpstream); !it.isDone(); it.next())
        lFound = lFound || it.currentItem() == lNode;
    EXPECT_TRUE(lFound);
    // A second base object; a surface base takes surface targets.
    vesktest::MakeNurbsPatch("patch", 4, 4);
    ASSERT_TRUE(b.addBaseObject(vesktest::NodeNamed("patchShape")));
    // The array still holds the one base from the first call. A length of 2 and not 3 shows that
    // the call replaces the contents instead of appending.
    ASSERT_TRUE(b.getBaseObjects(lBases));
    ASSERT_EQ(lBases.length(), 2u);
    EXPECT_EQ(BlendNameOf(lBases[1]), "patchShape");
}

TEST_F(VeskBlend, SparseWeightsAnswerByLogicalIndexWithTheirTargetsNames) {
    vesktest::MakeQuadGrid("grid", 2, 1, false);
    MObject lBase = vesktest::NodeNamed("gridShape");
    MObject lSmile = vesktest::MakeRaisedCopy("gridShape", "Smile", 1.0);
    MObject lFrown = vesktest::MakeRaisedCopy("gridShape", "Frown", -1.0);
    MFnBlendShapeDeformer b;
    b.create(lBase);
    ASSERT_TRUE(b.addTarget(lBase, 0, lSmile, 1.0));
    // Index 3 leaves 1 and 2 unused, so a position in the list and a logical index differ from
    // here on: position 1 holds index 3.
    ASSERT_TRUE(b.addTarget(lBase, 3, lFrown, 1.0));
    EXPECT_EQ(b.numWeights(), 2u);
    MIntArray lIndices;
    ASSERT_TRUE(b.weightIndexList(lIndices));
    ASSERT_EQ(lIndices.length(), 2u);
    EXPECT_EQ(lIndices[0], 0);
    EXPECT_EQ(lIndices[1], 3);
    MPlug lWeight = b.findPlug("weight");
    // The plug must report the same sparse indices as the function set does.
    std::vector<int> lExisting;
    lWeight.getExistingArrayAttributeIndices(lExisting);
    EXPECT_EQ(lExisting, (std::vector<int>{0, 3}));
    EXPECT_EQ(std::string(lWeight.elementByLogicalIndex(3).name().asChar()), "Frown");
    EXPECT_EQ(std::string(lWeight.elementByLogicalIndex(0).name().asChar()), "Smile");
    // Only name answers the target: commands keep the plug's own name.
    EXPECT_EQ(std::string(lWeight.elementByLogicalIndex(3).info().asChar()), "blendShape1.weight[3]");
    MObjectArray t;
    ASSERT_TRUE(b.getTargets(lBase, 3, t));
    ASSERT_EQ(t.length(), 1u);
    EXPECT_EQ(BlendNameOf(t[0]), "FrownShape");
    // Index 1 lies in the gap and has no weight, which is an error. An existing weight whose
    // targets are all gone succeeds with an empty list instead, as the end of this test shows.
    EXPECT_EQ(b.getTargets(lBase, 1, t).statusCode(), MStatus::kInvalidParameter);
    ASSERT_TRUE(b.setWeight(3, 0.25f));
    EXPECT_FLOAT_EQ(b.weight(3), 0.25f);
    // 0.25 has an exact binary form, so the float weight prints without stray digits.
    EXPECT_EQ(vesktest::Cmd("getAttr blendShape1.weight[3]"), "0.25");
    // Setting a weight does not create it: index 1 stays unused, and the count further down is
    // still 2.
    EXPECT_FALSE(b.setWeight(1, 0.5f));
    // A deleted target drops out; its weight and name stay.
    vesktest::Cmd("delete Frown");
    // t held the Frown shape before, so a length of 0 also shows that the call empties an array it
    // has nothing to put in.
    ASSERT_TRUE(b.getTargets(lBase, 3, t));
    EXPECT_EQ(t.length(), 0u);
    EXPECT_EQ(b.numWeights(), 2u);
    EXPECT_EQ(std::string(lWeight.elementByLogicalIndex(3).name().asChar()), "Frown");
}

TEST_F(VeskBlend, InBetweenTargetsComeInTheOrderAdded) {
    vesktest::MakeQuadGrid("grid", 1, 1, false);
    MObject lBase = vesktest::NodeNamed("gridShape");
    MObject lFull = vesktest::MakeRaisedCopy("gridShape", "Full", 2.0);
    MObject lHalf = vesktest::MakeRaisedCopy("gridShape", "Half", 1.0);
    MFnBlendShapeDeformer b;
    b.create(lBase);
    // The full target goes in before the half one on purpose. Sorted by weight, 0.5 would come
    // before 1.0 and the list would start with HalfShape, so only the order of adding gives Full,
    // then Half.
    ASSERT_TRUE(b.addTarget(lBase, 0, lFull, 1.0));
    ASSERT_TRUE(b.addTarget(lBase, 0, lHalf, 0.5));
    // Both targets share index 0, and an in-between target adds no weight of its own.
    EXPECT_EQ(b.numWeights(), 1u);
    MObjectArray t;
    ASSERT_TRUE(b.getTargets(lBase, 0, t));
    ASSERT_EQ(t.length(), 2u);
    EXPECT_EQ(BlendNameOf(t[0]), "FullShape");
    EXPECT_EQ(BlendNameOf(t[1]), "HalfShape");
    // The weight keeps the name of its first target.
    EXPECT_EQ(std::string(b.findPlug("weight").elementByLogicalIndex(0).name().asChar()), "Full");
}

TEST_F(VeskBlend, RefusedCallsChangeNothing) {
    vesktest::MakeQuadGrid("grid", 1, 1, false);
    vesktest::MakeQuadGrid("other", 2, 2, false);
    vesktest::MakeNurbsPatch("patch", 4, 4);
    vesktest::Cmd("createNode locator -n loc");
    MObject lBase = vesktest::NodeNamed("gridShape");
    MObject lTarget = vesktest::MakeRaisedCopy("gridShape", "Target", 1.0);
    MFnBlendShapeDeformer b;
    b.create(lBase);
    ASSERT_TRUE(b.addTarget(lBase, 0, lTarget, 1.0));
    // The call is a plain function pointer, to which only a lambda without captures converts. That
    // is why the rows look their nodes up by name instead of using lBase.
    struct Case {
        const char* what;
        MStatus (*call)(MFnBlendShapeDeformer&);
    };
    // Each row should have a single ground for refusal. The repeated target comes with 0.5, a
    // weight still free at index 0, so only the repetition counts; otherShape is itself an
    // acceptable target, as the call after the loop shows, so the rows that add it to the grid
    // fail on their weight or index. Keep this up when adding a row, or it may pass for the wrong
    // reason.
    const Case kCases[] = {
        {"base twice", [](MFnBlendShapeDeformer& f) { return f.addBaseObject(vesktest::NodeNamed("gridShape")); }},
        {"a locator as base", [](MFnBlendShapeDeformer& f) { return f.addBaseObject(vesktest::NodeNamed("loc")); }},
        {"target on no base", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("otherShape"), 1, vesktest::NodeNamed("TargetShape"), 1.0); }},
        {"target of another kind", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("gridShape"), 1, vesktest::NodeNamed("patchShape"), 1.0); }},
        {"the base as target", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("gridShape"), 1, vesktest::NodeNamed("gridShape"), 1.0); }},
        {"the same target again", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("gridShape"), 0, vesktest::NodeNamed("TargetShape"), 0.5); }},
        {"a second target at full weight 1", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("gridShape"), 0, vesktest::NodeNamed("otherShape"), 1.0); }},
        {"full weight 0", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("gridShape"), 1, vesktest::NodeNamed("otherShape"), 0.0); }},
        {"weight index below 0", [](MFnBlendShapeDeformer& f) { return f.addTarget(vesktest::NodeNamed("gridShape"), -1, vesktest::NodeNamed("otherShape"), 1.0); }},
    };
    // All rows work on the same b, so a refused call that left something behind would also upset
    // the counts of the rows after it. The trace names the row that failed.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(b).statusCode(), MStatus::kInvalidParameter);
        EXPECT_EQ(b.numWeights(), 1u);
        MObjectArray lBases;
        b.getBaseObjects(lBases);
        EXPECT_EQ(lBases.length(), 1u);
    }
    // A target of another point count is taken: it deforms nothing here.
    EXPECT_TRUE(b.addTarget(lBase, 2, vesktest::NodeNamed("otherShape"), 1.0));
    // A shape one blend shape feeds takes no second; a refused create makes no node.
    MFnBlendShapeDeformer lSecond;
    MStatus s;
    lSecond.create(lBase, MFnBlendShapeDeformer::kLocalOrigin, &s);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
    // The patch has no blend shape yet, so here the refusal rests on the origin value and not on
    // the shape, unlike the call before.
    lSecond.create(vesktest::NodeNamed("patchShape"), static_cast<MFnBlendShapeDeformer::Origin>(2), &s);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
    // blendShape1 is taken by b, so a node left by either refused create would be expected under
    // the next number.
    EXPECT_TRUE(vesktest::NodeNamed("blendShape2").isNull());
    // An empty set fails every call.
    MFnBlendShapeDeformer lEmpty;
    EXPECT_FALSE(lEmpty.addBaseObject(lBase));
    MIntArray lIndices;
    EXPECT_FALSE(lEmpty.weightIndexList(lIndices));
}

TEST_F(VeskBlend, WeightCurvesDriveTheElements) {
    std::string lName = vesktest::MakeBlendedGrid("face", 2, 2, 2);
    ASSERT_EQ(lName, "blendShape1");
    MFnBlendShapeDeformer b(vesktest::NodeNamed("blendShape1"));
    MPlug lElement = b.findPlug("weight").elementByLogicalIndex(1);
    EXPECT_EQ(std::string(lElement.name().asChar()), "face_t1");
    MStatus s;
    // Attaching to a plug without a curve reports kNotFound. The same construction after create
    // finds the curve with its two keys, so the status tells whether a weight is animated.
    MFnAnimCurve lNoCurve(lElement, &s);
    EXPECT_EQ(s.statusCode(), MStatus::kNotFound);
    MFnAnimCurve c;
    c.create(lElement, &s);
    ASSERT_TRUE(s);
    c.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    c.addKey(MTime(1.0, MTime::kSeconds), 1.0);
    MFnAnimCurve lFound(lElement, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(lFound.numKeys(), 2u);
    vesktest::Cmd("currentTime 12");  // 24 fps: half a second
    // The keys are 0 at 0 s and 1 at 1 s, so half a second gives 0.5. The weight is read through
    // the curve; nobody has set it.
    EXPECT_NEAR(b.weight(1), 0.5, 1e-6);
    EXPECT_FALSE(b.setWeight(1, 0.2f));  // driven
    // The targets are mesh copies with their own points.
    MFnMesh lTarget(vesktest::NodeNamed("face_t1Shape"), &s);
    ASSERT_TRUE(s);
    MPoint p;
    ASSERT_TRUE(lTarget.getPoint(0, p));
    // The weight stands at 0.5 at this moment, yet the target's own point reads its full height of
    // 2.
    EXPECT_DOUBLE_EQ(p.y, 2.0);
    EXPECT_EQ(lTarget.numPolygons(), 4);
}

TEST_F(VeskBlend, CallsAreCountedRecordedAndFaultable) {
    vesktest::MakeQuadGrid("grid", 1, 1, false);
    MObject lBase = vesktest::NodeNamed("gridShape");
    MObject lTarget = vesktest::MakeRaisedCopy("gridShape", "Target", 1.0);
    MFnBlendShapeDeformer b;
    b.create(lBase);
    // Cleared after create, so that the counts below cover only the calls made from here on.
    vesk::ClearCounters();
    vesk::FailNth("MFnBlendShapeDeformer::addTarget", 1, MStatus::kInvalidParameter);
    EXPECT_EQ(b.addTarget(lBase, 0, lTarget, 1.0).statusCode(), MStatus::kInvalidParameter);
    // The injected failure stops the call before it adds a weight. The next addTarget, with the
    // same arguments, succeeds because the fault is used up.
    EXPECT_EQ(b.numWeights(), 0u);
    EXPECT_TRUE(b.addTarget(lBase, 0, lTarget, 1.0));
    // A faulted call counts like any other: one failed and one successful addTarget make 2.
    EXPECT_EQ(vesk::ApiCount("MFnBlendShapeDeformer::addTarget"), 2u);
    EXPECT_EQ(vesk::ApiCount("MFnBlendShapeDeformer::numWeights"), 1u);
    bool lRecorded = false;
    for (const vesk::RecordEntry& r : vesk::Record())
        lRecorded = lRecorded || (r.kind == vesk::RecordEntry::kApi && r.text == "MFnBlendShapeDeformer::addTarget" && r.status != 0);
    EXPECT_TRUE(lRecorded);
    // Point setting: one finite point per vertex.
    MFnMesh m(lTarget);
    // Two points are too few for even a single polygon, so the count cannot match the mesh.
    MPointArray lShort(2);
    EXPECT_EQ(m.setPoints(lShort).statusCode(), MStatus::kInvalidParameter);
    MFnMesh lCopy;
    MStatus s;
    // The source exists but is a blend shape node and not a mesh.
    lCopy.copy(vesktest::NodeNamed("blendShape1"), MObject::kNullObj, &s);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
}


// A blend shape and a skin cluster stack on one shape, in either order:
// both lie upstream of it.
TEST_F(VeskBlend, StacksWithASkinCluster) {
    for (bool lSkinFirst : {true, false}) {
        SCOPED_TRACE(lSkinFirst ? "skin first" : "blend shape first");
        // Both rounds use the name body and expect nodes numbered 1, so the second must start from
        // an empty scene.
        vesk::NewScene();
        MObject lBase;
        MFnBlendShapeDeformer b;
        if (lSkinFirst) {
            ASSERT_EQ(vesktest::MakeSkinnedGrid("body", 2, 1, 2), "skinCluster1");
            lBase = vesktest::NodeNamed("bodyShape");
            // A skin cluster already feeding the shape does not stand in the way, whereas a second
            // blend shape is refused.
            ASSERT_FALSE(b.create(lBase).isNull());
        } else {
            ASSERT_EQ(vesktest::MakeBlendedGrid("body", 2, 1, 1), "blendShape1");
            lBase = vesktest::NodeNamed("bodyShape");
            vesktest::Cmd("createNode joint -n j0");
            // -tgl flips the selection state, so the selection is cleared first; otherwise an item
            // already selected would be dropped. The skin command then works on the joint and the
            // grid selected here.
            vesktest::Cmd("select -cl; select -tgl j0 body");
            vesktest::Cmd("newSkinCluster \"-toSelectedBones\"");
        }
        int lSkins = 0, lBlends = 0;
        // kInvalid as the filter lets nodes of every kind through, so one walk can count both
        // deformers. Each hasFn adds 0 or 1, and a deformer visited twice would raise its count to
        // 2.
        for (MItDependencyGraph it(lBase, MFn::kInvalid, MItDependencyGraph::kUpstream); !it.isDone(); it.next()) {
            lSkins += it.currentItem().hasFn(MFn::kSkinCluster);
            lBlends += it.currentItem().hasFn(MFn::kBlendShape);
        }
        EXPECT_EQ(lSkins, 1);
        EXPECT_EQ(lBlends, 1);
    }
}

}  // namespace
