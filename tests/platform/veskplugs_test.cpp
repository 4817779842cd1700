// Attributes and the one plug value store behind commands and function
// sets; connections, graph edits, matrix data, curves and the graph walk;
// function sets that attach only to their kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "vesk/mdgmodifier.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfnattribute.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnikjoint.h"
#include "vesk/mfnmatrixdata.h"
#include "vesk/mglobal.h"
#include "vesk/mitdependencygraph.h"
#include "vesk/mpxtransform.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

class VeskPlugs : public vesktest::VeskTest {};

MObject NodeNamed(const char* pName) {
    MSelectionList lList;
    EXPECT_TRUE(lList.add(pName)) << pName;
    MObject lNode;
    lList.getDependNode(0, lNode);
    return lNode;
}

// The command and the API read and write the same values; commands use the
// user-interface units, the API internal ones.
TEST_F(VeskPlugs, OneStoreForCommandsAndApi) {
    Cmd("createNode transform -n a; setAttr a.rx 90; setAttr a.t 1 2 3");
    MFnDependencyNode lFn(NodeNamed("a"));
    double v = 0.0;
    EXPECT_TRUE(lFn.findPlug("rotateX").getValue(v));
    EXPECT_NEAR(v, M_PI / 2.0, 1e-12);
    EXPECT_EQ(lFn.findPlug("ty").asDouble(), 2.0);
    EXPECT_TRUE(lFn.findPlug("rotateY").setValue(M_PI));
    EXPECT_EQ(Cmd("getAttr a.ry"), "180");
    Cmd("currentUnit -l m");
    EXPECT_EQ(Cmd("getAttr a.tz"), "0.03");
    Cmd("setAttr a.tz 2");
    EXPECT_EQ(lFn.findPlug("tz").asDouble(), 200.0);
    EXPECT_EQ(Cmd("getAttr -type a.t"), "double3");
    MStatus lStatus;
    lFn.findPlug("noSuchPlug", &lStatus);
    EXPECT_EQ(lStatus.statusCode(), MStatus::kNotFound);
}

TEST_F(VeskPlugs, DynamicAttributes) {
    Cmd("createNode transform -n a");
    MFnDependencyNode lFn(NodeNamed("a"));
    MFnNumericAttribute lNumeric;
    MObject lId = lFn.attribute("message");
    MObject lShort = lNumeric.create("pelloryTypeID", "vynID", MFnNumericData::kShort, 0.0);
    lNumeric.setHidden(true);
    lNumeric.setConnectable(false);
    EXPECT_TRUE(lFn.addAttribute(lShort));
    EXPECT_EQ(lFn.attributeClass(lShort), MFnDependencyNode::kLocalDynamicAttr);
    EXPECT_EQ(lFn.attributeClass(lId), MFnDependencyNode::kNormalAttr);
    EXPECT_EQ(lShort.apiType(), 544);
    // A name already used, long or short, is refused with code 3.
    EXPECT_EQ(lFn.addAttribute(MFnNumericAttribute().create("other", "vynID", MFnNumericData::kDouble)).statusCode(), MStatus::kInvalidParameter);
    EXPECT_EQ(lFn.addAttribute(MFnNumericAttribute().create("translateX", "q", MFnNumericData::kDouble)).statusCode(), MStatus::kInvalidParameter);
    MPlug lPlug = lFn.findPlug("vynID");
    EXPECT_TRUE(lPlug.setValue(4));
    EXPECT_EQ(lPlug.asInt(), 4);
    EXPECT_EQ(Cmd("getAttr a.pelloryTypeID"), "4");
    EXPECT_FALSE(lPlug.setValue(40000));  // out of a short's range
    // Three doubles: children named with X, Y, Z; minimum and maximum clamp.
    MObject lVector = lNumeric.create("aim", "am", MFnNumericData::k3Double, 0.0);
    lNumeric.setMin(-1.0, -1.0, -1.0);
    lNumeric.setMax(1.0, 1.0, 1.0);
    EXPECT_EQ(lVector.apiType(), 715);
    EXPECT_TRUE(lFn.addAttribute(lVector));
    Cmd("setAttr a.aim 5 0.5 -9");
    EXPECT_EQ(vesktest::CmdArray("getAttr a.aim"), (std::vector<std::string>{"1", "0.5", "-1"}));
    MFnEnumAttribute lEnum;
    MObject lChoice = lEnum.create("mode", "md", 1);
    EXPECT_TRUE(lEnum.addField("off", 0));
    EXPECT_TRUE(lEnum.addField("on", 1));
    EXPECT_EQ(lEnum.addField("on", 2).statusCode(), MStatus::kInvalidParameter);
    EXPECT_TRUE(lFn.addAttribute(lChoice));
    EXPECT_EQ(Cmd("getAttr a.mode"), "1");
    EXPECT_TRUE(vesktest::CmdFails("setAttr a.mode 5"));
    // Attribute index order: the kind's own, then dynamic ones as added.
    unsigned lCount = lFn.attributeCount();
    EXPECT_EQ(MFnAttribute(lFn.attribute(lCount - 1)).name(), "mode");
    EXPECT_TRUE(lFn.removeAttribute(lChoice));
    EXPECT_FALSE(lFn.hasAttribute("mode"));
    EXPECT_EQ(lFn.removeAttribute(lId).statusCode(), MStatus::kInvalidParameter);
}

// A transform's values sit in one block of nine, taken from blocks shared by
// all transforms: a text value stays whole while the node's values outgrow
// the block, and blocks given back by deleted nodes serve new ones without
// mixing their values.
TEST_F(VeskPlugs, TransformValuesThroughGrowthAndReuse) {
    Cmd("file -f -new; createNode transform -n a");
    MFnDependencyNode lFn(NodeNamed("a"));
    MFnTypedAttribute lTyped;
    ASSERT_TRUE(lFn.addAttribute(lTyped.create("note", "nt", MFnData::kString)));
    MPlug lNote = lFn.findPlug("note");
    ASSERT_TRUE(lNote.setValue("a text longer than any inline buffer holds"));
    Cmd("setAttr a.t 1 2 3; setAttr a.r 4 5 6; setAttr a.s 7 8 9");
    // Past nine, then past the flat array's limit.
    for (const char* lMore : {"setAttr a.shxy 0.5", "setAttr a.rp 1 1 1", "setAttr a.sp 2 2 2", "setAttr a.ra 3 3 3",
                              "setAttr a.rpt 4 4 4; setAttr a.spt 5 5 5; setAttr a.shxz 6; setAttr a.shyz 7"}) {
        SCOPED_TRACE(lMore);
        Cmd(lMore);
        EXPECT_EQ(std::string(lNote.asString().asChar()), "a text longer than any inline buffer holds");
        EXPECT_EQ(vesktest::CmdArray("getAttr a.s"), (std::vector<std::string>{"7", "8", "9"}));
    }
    EXPECT_EQ(Cmd("getAttr a.scalePivotTranslationZ"), "5");
    EXPECT_EQ(Cmd("getAttr a.shearYZ"), "7");

    // Many transforms, half deleted, as many made again: each reads its own.
    Cmd("file -f -new");
    auto lSet = [](int i) {
        std::string const n = "n" + std::to_string(i);
        Cmd("createNode transform -n " + n + "; setAttr " + n + ".t " + std::to_string(i) + " 0 0; setAttr " + n + ".s 1 " +
            std::to_string(i) + " 1");
    };
    for (int i = 0; i < 300; ++i) lSet(i);
    for (int i = 0; i < 300; i += 2) Cmd("delete n" + std::to_string(i));
    for (int i = 300; i < 450; ++i) lSet(i);
    for (int i = 1; i < 450; i += (i < 300 ? 2 : 1)) {
        std::string const n = "n" + std::to_string(i);
        ASSERT_EQ(Cmd("getAttr " + n + ".tx"), std::to_string(i)) << n;
        ASSERT_EQ(Cmd("getAttr " + n + ".sy"), std::to_string(i)) << n;
        ASSERT_EQ(Cmd("getAttr " + n + ".rz"), "0") << n;
    }
}

// A node holding few values and one holding many keep each value apart,
// through growth, attribute removal and values set again.
TEST_F(VeskPlugs, ManyValuesOnOneNode) {
    for (int lCount : {3, 60}) {
        SCOPED_TRACE(lCount);
        Cmd("file -f -new; createNode transform -n a");
        MFnDependencyNode lFn(NodeNamed("a"));
        MFnNumericAttribute lNumeric;
        MObject lList = lNumeric.create("weights", "wts", MFnNumericData::kDouble, 0.0);
        lNumeric.setArray(true);
        MObject lOther = lNumeric.create("extra", "ex", MFnNumericData::kDouble, -1.0);
        ASSERT_TRUE(lFn.addAttribute(lList));
        ASSERT_TRUE(lFn.addAttribute(lOther));
        MPlug lWeights = lFn.findPlug("weights");
        MPlug lExtra = lFn.findPlug("extra");
        // Values of the list, of the node's own channels and of another
        // attribute, set in turns.
        for (int i = 0; i < lCount; ++i) {
            ASSERT_TRUE(lWeights.elementByLogicalIndex(static_cast<unsigned>(3 * i)).setValue(0.5 * i));
            if (i % 7 == 0) {
                EXPECT_TRUE(lExtra.setValue(static_cast<double>(i)));
            }
        }
        Cmd("setAttr a.t 1 2 3");
        for (int i = 0; i < lCount; ++i) EXPECT_EQ(lWeights.elementByLogicalIndex(static_cast<unsigned>(3 * i)).asDouble(), 0.5 * i) << i;
        EXPECT_EQ(lWeights.elementByLogicalIndex(1).asDouble(), 0.0);
        EXPECT_EQ(lExtra.asDouble(), static_cast<double>((lCount - 1) / 7 * 7));
        EXPECT_EQ(vesktest::CmdArray("getAttr a.t"), (std::vector<std::string>{"1", "2", "3"}));
        // The list's values go with it; the others stay.
        EXPECT_TRUE(lFn.removeAttribute(lList));
        EXPECT_EQ(vesktest::CmdArray("getAttr a.t"), (std::vector<std::string>{"1", "2", "3"}));
        EXPECT_EQ(lExtra.asDouble(), static_cast<double>((lCount - 1) / 7 * 7));
        ASSERT_TRUE(lFn.addAttribute(lNumeric.create("weights", "wts", MFnNumericData::kDouble, 0.0)));
        MPlug lAgain = lFn.findPlug("weights");
        EXPECT_TRUE(lAgain.setValue(4.0));
        EXPECT_EQ(lAgain.asDouble(), 4.0);
        EXPECT_EQ(Cmd("getAttr a.ty"), "2");
    }
}

TEST_F(VeskPlugs, LocksAndConnections) {
    Cmd("createNode transform -n a; createNode transform -n b; setAttr -l true a.tx");
    MFnDependencyNode a(NodeNamed("a")), b(NodeNamed("b"));
    EXPECT_TRUE(a.findPlug("tx").isLocked());
    EXPECT_FALSE(a.findPlug("tx").setValue(1.0));
    EXPECT_TRUE(vesktest::CmdFails("setAttr a.tx 1"));
    EXPECT_EQ(Cmd("getAttr -l a.tx"), "1");
    Cmd("setAttr -l false a.tx");
    EXPECT_TRUE(a.findPlug("tx").setValue(3.0));

    MDGModifier lEdit;
    EXPECT_TRUE(lEdit.connect(a.findPlug("tx"), b.findPlug("ty")));
    EXPECT_TRUE(lEdit.doIt());
    EXPECT_EQ(b.findPlug("ty").asDouble(), 3.0);  // a driven plug answers its source
    EXPECT_FALSE(b.findPlug("ty").setValue(1.0));
    MPlugArray lSources;
    EXPECT_TRUE(b.findPlug("ty").connectedTo(lSources, true, false));
    ASSERT_EQ(lSources.length(), 1u);
    EXPECT_EQ(lSources[0].info(), "a.translateX");
    // A second source for the same destination fails; so does a wrong type.
    EXPECT_TRUE(lEdit.connect(b.findPlug("tz"), b.findPlug("ty")));
    EXPECT_FALSE(lEdit.doIt());
    EXPECT_TRUE(lEdit.connect(a.findPlug("message"), b.findPlug("tz")));
    EXPECT_FALSE(lEdit.doIt());
    EXPECT_TRUE(lEdit.disconnect(a.findPlug("tx"), b.findPlug("ty")));
    EXPECT_TRUE(lEdit.doIt());
    EXPECT_FALSE(b.findPlug("ty").isConnected());
    // Disconnecting what is not connected fails.
    EXPECT_TRUE(lEdit.disconnect(a.findPlug("tx"), b.findPlug("ty")));
    EXPECT_EQ(lEdit.doIt().statusCode(), MStatus::kNotFound);
    EXPECT_FALSE(lEdit.undoIt());
}

TEST_F(VeskPlugs, MatricesArraysAndNames) {
    Cmd("createNode transform -n p; setAttr p.tx 10; createNode transform -n c -p p; setAttr c.ty 2");
    MFnDependencyNode c(NodeNamed("c"));
    MPlug lWorld = c.findPlug("worldMatrix");
    EXPECT_TRUE(lWorld.isArray());
    EXPECT_EQ(lWorld.numElements(), 1u);
    MObject lData;
    EXPECT_TRUE(lWorld.elementByLogicalIndex(0).getValue(lData));
    MMatrix m = MFnMatrixData(lData).matrix();
    EXPECT_EQ(m(3, 0), 10.0);
    EXPECT_EQ(m(3, 1), 2.0);
    EXPECT_EQ(vesktest::CmdArray("getAttr c.worldMatrix[0]").size(), 16u);
    // The kind's attribute objects make the same plugs.
    EXPECT_EQ(MPlug(c.object(), MPxTransform::worldMatrix), lWorld);
    EXPECT_EQ(c.findPlug(MPxTransform::translate).info(), "c.translate");
    EXPECT_EQ(lWorld.elementByPhysicalIndex(0).info(), "c.worldMatrix[0]");
    EXPECT_TRUE(vesktest::CmdFails("getAttr c.worldMatrix"));  // an array needs its index
    EXPECT_FALSE(lWorld.elementByLogicalIndex(0).setValue(lData));  // computed

    // A pose's matrix array takes matrix data and "setAttr -type matrix".
    Cmd("createNode dagPose -n pose");
    MFnDependencyNode lPose(NodeNamed("pose"));
    MPlug lXform = lPose.findPlug("xformMatrix");
    MMatrix lSet;
    lSet(3, 2) = 7.0;
    MFnMatrixData lMake;
    EXPECT_TRUE(lXform.elementByLogicalIndex(4).setValue(lMake.create(lSet)));
    Cmd("setAttr pose.xformMatrix[1] -type \"matrix\" 1 0 0 0 0 1 0 0 0 0 1 0 0 5 0 1");
    EXPECT_TRUE(vesktest::CmdFails("setAttr pose.xformMatrix[2] 1 0 0 0 0 1 0 0 0 0 1 0 0 5 0 1"));
    EXPECT_TRUE(vesktest::CmdFails("setAttr pose.xformMatrix[2] -type \"matrix\" 1 0 0"));
    std::vector<int> lIndices;
    lXform.getExistingArrayAttributeIndices(lIndices);
    EXPECT_EQ(lIndices, (std::vector<int>{1, 4}));
    EXPECT_EQ(lXform.elementByPhysicalIndex(1).logicalIndex(), 4u);
    EXPECT_EQ(Cmd("getAttr -size pose.xformMatrix"), "2");
    MObject lRead;
    lXform.elementByLogicalIndex(1).getValue(lRead);
    EXPECT_EQ(MFnMatrixData(lRead).matrix()(3, 1), 5.0);
    // Plug names: long names for info, short for name, paths for DAG nodes.
    EXPECT_EQ(c.findPlug("tx").name(), "c.tx");
    EXPECT_EQ(c.findPlug("tx").partialName(false, false, false, false, false, true), "translateX");
}

TEST_F(VeskPlugs, CurvesAndTheGraphWalk) {
    Cmd("createNode joint -n j; createNode dagPose -n pose; setAttr pose.bindPose 1");
    MFnDependencyNode j(NodeNamed("j")), pose(NodeNamed("pose"));
    MFnAnimCurve lCurve;
    MStatus lStatus;
    MFnAnimCurve lNone(j.findPlug("tx"), &lStatus);
    EXPECT_EQ(lStatus.statusCode(), MStatus::kNotFound);
    lCurve.create(j.findPlug("tx"), &lStatus);
    EXPECT_TRUE(lStatus);
    lCurve.addKey(MTime(1.0, MTime::kSeconds), 10.0);
    lCurve.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    EXPECT_EQ(lCurve.numKeys(), 2u);
    EXPECT_EQ(lCurve.time(0).as(MTime::kSeconds), 0.0);
    MAnimControl::setCurrentTime(MTime(0.5, MTime::kSeconds));
    EXPECT_EQ(j.findPlug("tx").asDouble(), 5.0);
    EXPECT_EQ(MFnAnimCurve(j.findPlug("tx")).numKeys(), 2u);

    MDGModifier lEdit;
    lEdit.connect(j.findPlug("message"), pose.findPlug("members").elementByLogicalIndex(3));
    EXPECT_TRUE(lEdit.doIt());
    MObject lJoint = j.object();
    // Downstream of the joint lies the pose; upstream the curve.
    MItDependencyGraph lDown(lJoint, MFn::kDagPose, MItDependencyGraph::kDownstream, MItDependencyGraph::kDepthFirst,
                             MItDependencyGraph::kNodeLevel, &lStatus);
    ASSERT_TRUE(lStatus);
    ASSERT_FALSE(lDown.isDone());
    EXPECT_EQ(MFnDependencyNode(lDown.currentItem()).name(), "pose");
    EXPECT_FALSE(lDown.next());  // past the last node the step fails
    MItDependencyGraph lUp(lJoint, MFn::kAnimCurve, MItDependencyGraph::kUpstream, MItDependencyGraph::kBreadthFirst,
                           MItDependencyGraph::kNodeLevel, &lStatus);
    ASSERT_FALSE(lUp.isDone());
    EXPECT_EQ(lUp.currentItem().apiType(), MFn::kAnimCurve);
    // Curves are deleted with "delete -channels".
    Cmd("select -r j; delete -channels -unitlessAnimationCurves false -hierarchy 0 -controlPoints 0 -shape 0");
    EXPECT_FALSE(j.findPlug("tx").isConnected());
}

// A function set attaches only to objects of its kind.
TEST_F(VeskPlugs, AttachRules) {
    Cmd("createNode transform -n t; createNode joint -n j; createNode locator -n l -p t; createNode dagPose -n d");
    MObject lAttr = MFnNumericAttribute().create("x", "x", MFnNumericData::kDouble);
    MObject lData = MFnMatrixData().create(MMatrix());
    struct Row {
        const char* name;
        MObject object;
        bool dependency, dag, transform, joint, numeric, unit, matrixData;
    };
    const Row lRows[] = {
        {"transform", NodeNamed("t"), true, true, true, false, false, false, false},
        {"joint", NodeNamed("j"), true, true, true, true, false, false, false},
        {"locator", NodeNamed("l"), true, true, false, false, false, false, false},
        {"dagPose", NodeNamed("d"), true, false, false, false, false, false, false},
        {"attribute", lAttr, false, false, false, false, true, false, false},
        {"matrix data", lData, false, false, false, false, false, false, true},
        {"null", MObject(), false, false, false, false, false, false, false},
    };
    for (const Row& r : lRows) {
        MStatus s;
        MFnDependencyNode(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.dependency) << r.name;
        MFnDagNode(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.dag) << r.name;
        MFnTransform(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.transform) << r.name;
        MFnIkJoint(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.joint) << r.name;
        MFnNumericAttribute(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.numeric) << r.name;
        MFnUnitAttribute(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.unit) << r.name;
        MFnMatrixData(r.object, &s);
        EXPECT_EQ(static_cast<bool>(s), r.matrixData) << r.name;
    }
    // An empty set refuses every call.
    MStatus s;
    MFnTransform lEmpty(NodeNamed("l"), &s);
    EXPECT_EQ(lEmpty.getTranslation(MSpace::kTransform, &s), MVector());
    EXPECT_FALSE(s);
    EXPECT_FALSE(lEmpty.setTranslation(MVector(1, 2, 3), MSpace::kTransform));
}

}  // namespace
