// The export's transform pass: pivots and pre/post-rotations, limits,
// rotation order, default transform, light and camera post-rotations, and
// no animated take for a static node.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curves/kfcurve.h"
#include "exporttest.h"
#include "host/export/vynveskexport.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "kernel/math/krqrotationorder.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynrotationordercode.h"
#include "scene/kvyntakenode.h"
#include "vesk/mfntransform.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

class ExportTransforms : public ExportTest {
protected:
    VynVeskNode* Exported(VynVeskExport& pExport, char const* pPath) {
        EXPECT_TRUE(pExport.Export(mDir.File("t.vyn").c_str()));
        return pExport.FindByPath(pPath);
    }
    static MFnTransform TransformOf(char const* pName) {
        MSelectionList l;
        l.add(pName);
        MDagPath p;
        l.getDagPath(0, p);
        return MFnTransform(p);
    }
    static void ExpectVector(KVynVector4 const& pGot, double x, double y, double z) {
        EXPECT_NEAR(pGot[0], x, 1e-9);
        EXPECT_NEAR(pGot[1], y, 1e-9);
        EXPECT_NEAR(pGot[2], z, 1e-9);
    }

};

// Pre-rotation from the joint orient, post-rotation the rotate axis as it
// is, pivots in transform space, the default take's values.
TEST_F(ExportTransforms, PivotsAndDefaults) {
    Cmd("createNode joint -n j");
    Cmd("setAttr j.jointOrient 0 0 90");
    Cmd("setAttr j.rotateAxis 90 0 0");
    Cmd("setAttr j.translate 1 2 3");
    Cmd("setAttr j.rotate 0 45 0");
    Cmd("setAttr j.scale 2 2 2");
    Cmd("setAttr j.rotatePivot 0.5 0 0");
    VynVeskExport lExport;
    VynVeskNode* n = Exported(lExport, "|j");
    ASSERT_NE(n, nullptr);
    ExpectVector(n->GetPreRotation(KVynNode::kSourcePivotSet), 0, 0, 90);
    ExpectVector(n->GetPostRotation(KVynNode::kSourcePivotSet), 90, 0, 0);
    ExpectVector(n->GetRotationPivot(KVynNode::kSourcePivotSet), 0.5, 0, 0);
    KVynNode::EPivotState lState;
    n->GetPivotState(KVynNode::kSourcePivotSet, lState);
    EXPECT_EQ(lState, KVynNode::kPivotActive);
    KVynTakeNode* d = n->GetDefaultTakeNode();
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->GetTranslationY()->GetValue(), 2.0f);
    EXPECT_FLOAT_EQ(d->GetEulerRotationY()->GetValue(), 45.0f);
    EXPECT_FLOAT_EQ(d->GetScaleZ()->GetValue(), 2.0f);
    // Nothing animated: no "Take 001".
    EXPECT_EQ(n->GetTakeNodeCount(), 1);
}

// Limits per kind and axis; rotation limits in degrees; rotation order.
TEST_F(ExportTransforms, LimitsAndRotationOrder) {
    Cmd("createNode transform -n t");
    MFnTransform lFn = TransformOf("t");
    lFn.setLimit(MFnTransform::kTranslateMinY, -2.0);
    lFn.enableLimit(MFnTransform::kTranslateMinY, true);
    lFn.setLimit(MFnTransform::kRotateMaxZ, M_PI / 2);
    lFn.enableLimit(MFnTransform::kRotateMaxZ, true);
    lFn.setRotationOrder(MTransformationMatrix::kZXY, false);
    VynVeskExport lExport;
    VynVeskNode* n = Exported(lExport, "|t");
    ASSERT_NE(n, nullptr);
    KVynNodeLimits& l = n->GetLimits();
    EXPECT_TRUE(l.GetTranslationLimitActive());
    bool x, y, z;
    l.mTranslationLimits.GetLimitMinActive(x, y, z);
    EXPECT_FALSE(x);
    EXPECT_TRUE(y);
    EXPECT_FALSE(z);
    ExpectVector(l.mTranslationLimits.GetLimitMin(), 0, -2, 0);
    l.mTranslationLimits.GetLimitMaxActive(x, y, z);
    EXPECT_FALSE(x || y || z);
    ExpectVector(l.mTranslationLimits.GetLimitMax(), 0, 0, 0);
    l.mRotationLimits.GetLimitMaxActive(x, y, z);
    EXPECT_TRUE(z);
    ExpectVector(l.mRotationLimits.GetLimitMax(), 0, 0, 90);
    l.mScalingLimits.GetLimitMinActive(x, y, z);
    EXPECT_FALSE(x || y || z);
    ERotationOrder lOrder;
    n->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
    EXPECT_EQ(lOrder, kEulerZXY);
}

// Spot and directional lights turn by (-90, 0, 0), a camera by (0, -90, 0)
// and exports scaling 1; a point light keeps the rotate axis's.
TEST_F(ExportTransforms, LightAndCameraPostRotations) {
    struct Case {
        char const* mKind;
        double x, y, z;
    } const kCases[] = {{"spotLight", -90, 0, 0}, {"directionalLight", -90, 0, 0}, {"camera", 0, -90, 0}, {"pointLight", 0, 0, 0}};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mKind);
        vesk::ResetSession();
        Cmd("createNode transform -n obj");
        Cmd(std::string("createNode ") + c.mKind + " -n objShape -p obj");
        Cmd("setAttr obj.scale 3 3 3");
        VynVeskExport lExport;
        VynVeskNode* n = Exported(lExport, "|obj");
        ASSERT_NE(n, nullptr);
        ExpectVector(n->GetPostRotation(KVynNode::kSourcePivotSet), c.x, c.y, c.z);
        float lScale = n->GetDefaultTakeNode()->GetScaleX()->GetValue();
        EXPECT_FLOAT_EQ(lScale, std::string(c.mKind) == "camera" ? 1.0f : 3.0f);
    }
}

// A spot light's post-rotation is in XYZ angles whatever the node's own
// rotation order, as the node's matrix and the host's rotate axis read it:
// under XYZ and under ZYX the same angles, the rotate axis undone by the
// light's turn.
TEST_F(ExportTransforms, LightPostRotationIsXYZInEveryOrder) {
    struct Case {
        char const* mOrder;  // host rotateOrder value
        ERotationOrder mExpected;
    } const kCases[] = {{"0", kEulerXYZ}, {"5", kEulerZYX}};
    KgeRMatrix lWant;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) lWant.m[r][k] = r == k;
    KgeRMatrix lAxis = lWant, lTurn = lWant;
    KmXYZtoR(lAxis, 30.0, 45.0, 0.0);
    KmXYZtoR(lTurn, -90.0, 0.0, 0.0);
    KmRR(lWant, lTurn, lAxis);  // the axis first, then the turn undone
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mOrder);
        vesk::ResetSession();
        Cmd("createNode transform -n obj");
        Cmd("createNode spotLight -n objShape -p obj");
        Cmd("setAttr obj.rotateAxis 30 45 0");
        Cmd(std::string("setAttr obj.rotateOrder ") + c.mOrder);
        VynVeskExport lExport;
        VynVeskNode* n = Exported(lExport, "|obj");
        ASSERT_NE(n, nullptr);
        ERotationOrder lOrder;
        n->GetRotationOrder(KVynNode::kSourcePivotSet, lOrder);
        ASSERT_EQ(lOrder, c.mExpected);
        KVynVector4 const a = n->GetPostRotation(KVynNode::kSourcePivotSet);
        KgeRMatrix m = lWant;
        KmXYZtoR(m, a[0], a[1], a[2]);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.m[r][k], lWant.m[r][k], 1e-9) << r << "," << k;
    }
}

}  // namespace
}  // namespace vynsdk_400
