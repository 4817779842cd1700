/*
 * Evaluates curve nodes and checks how the base, the layers, time warps and recorded candidates
 * combine into the final values. Most curves have no keys and just hold a default value, so
 * results follow from plain arithmetic; keys appear where time matters. The evaluation helper
 * sizes its buffer from the node's value count and trims it to what was written, so comparisons
 * check the number of values too. Rotations are compared as angles where the result is unambiguous
 * and as matrices where it is not.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves/kfcurvenode.h"
#include "kernel/math/krqrotationorder.h"
#include "object/kdatatype.h"
#include "tests/curves/curvetestsupport.h"

using curvetest::Seconds;

namespace {

// The curve gets a default value and no key, so it evaluates to that value at any time.
KFCurveNode* Leaf(char const* pName, float pValue) {
    KFCurveNode* n = KFCurveNodeCreate(pName);
    n->FCurveSet(KFCurveCreate(), false);
    n->FCurveGet()->SetValue(pValue);
    return n;
}

// Builds a node with one leaf child per value. The names repeat after eight children, so tests
// address children by index.
KFCurveNode* Node(char const* pName, std::vector<float> const& pValues, int pLayerType, KDataType* pType = nullptr) {
    KFCurveNode* n = KFCurveNodeCreate(pName, pType, KFCL_NOLAYER, 0);
    char const* const lNames[] = {"X", "Y", "Z", "W", "U", "V", "A", "B"};
    for (size_t i = 0; i < pValues.size(); ++i) n->Add(Leaf(lNames[i % 8], pValues[i]));
    // Set once the children are in place, because turning three of them into a quaternion node
    // adds the missing W. Such a node ends up with one child more than pValues has entries.
    n->SetLayerType(pLayerType);
    return n;
}

// Sets the default values of the layer's child curves.
void SetLayer(KFCurveNode* pLayer, std::vector<float> const& pValues) {
    // The layer needs at least as many children as there are values. With fewer values the
    // remaining children keep what they had.
    for (size_t i = 0; i < pValues.size(); ++i) pLayer->Get((int)i)->FCurveGet()->SetValue(pValues[i]);
}

std::vector<double> Eval(KFCurveNode* n, KTime t = KTime(0), bool pCandidate = false) {
    // The eight spare slots and the -999 filler make a wrong count visible: the result is cut at
    // the returned end pointer, so its length is what the evaluation claims to have written. A
    // quaternion node has four curves but yields three angles.
    std::vector<double> v((size_t)n->GetValueCount() + 8, -999.0);
    double* lEnd = n->GeneralEvaluate(v.data(), t, nullptr, pCandidate);
    v.resize((size_t)(lEnd - v.data()));
    return v;
}

void ExpectNear(std::vector<double> const& a, std::vector<double> const& b, double pTolerance = 1e-4) {
    // A failed size check leaves only this helper, which keeps the loop inside both vectors; the
    // calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], pTolerance) << "value " << i;
}

void Matrix(KgeRMatrix& m, double const* v, int pOrder) {
    // Starts from the identity so that cells outside the rotation part have defined values
    // whatever V2M fills in.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = i == j;
    KRQRotationOrder(pOrder).V2M(m, KgeRVector{v[0], v[1], v[2]});
}

}  // namespace

TEST(KFCurveNodeEvaluate, LayerCompositionPerType) {
    // KFCL_NOLAYER composes by adding, just as KFCL_ADD does: 1 + 10 = 11. In the first quaternion
    // row, 0.7071 is both the sine and the cosine of 45 degrees, half of the 90 expected about Z.
    // The second row puts an identity layer on an identity base.
    struct Row {
        int mType;
        std::vector<float> mBase, mLayer;
        std::vector<double> mExpected;
    } const lRows[] = {
        {KFCL_ADD, {1, 2, 3}, {1, 2, 3}, {2, 4, 6}},
        {KFCL_NOLAYER, {1, 2, 3}, {10, 10, 10}, {11, 12, 13}},
        {KFCL_MULT, {2, 3, 4}, {3, 0.5, 1}, {6, 1.5, 4}},
        // Quaternion node: identity base, layer a quarter turn about Z.
        {KFCL_QUAT, {0, 0, 0}, {0, 0, 0.70710678f, 0.70710678f}, {0, 0, 90}},
        {KFCL_QUAT, {0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0}},
    };
    for (Row const& r : lRows) {
        KFCurveNode* n = Node("n", r.mBase, r.mType);
        // Four zeros are no rotation. W has to be 1 before the base counts as the identity.
        if (r.mType == KFCL_QUAT) n->Get(3)->FCurveGet()->SetValue(1.0f);
        n->CreateLayerAt(1);
        ASSERT_NE(nullptr, n->LayerGet()) << r.mType;
        SetLayer(n->LayerGet(), r.mLayer);
        ExpectNear(Eval(n), r.mExpected);
        n->Destroy();
    }
}

TEST(KFCurveNodeEvaluate, EulerLayerAppliesFirst) {
    KFCurveNode* r = Node("R", {90, 0, 0}, KFCL_EULER_XYZ, KDataTypeLclRotation::DataType);
    for (int lOrder : {0, 4}) {
        r->SetRotationOrder(lOrder);
        r->CreateLayerAt(1);
        SetLayer(r->LayerGet(), {0, 0, 90});
        std::vector<double> v = Eval(r);
        // Compared as matrices below, since different angle triples can stand for the same
        // rotation.
        ASSERT_EQ(3u, v.size());
        double lBase[3] = {90, 0, 0}, lLayer[3] = {0, 0, 90};
        KgeRMatrix mb, ml, mv, lExpected;
        Matrix(mb, lBase, lOrder);
        Matrix(ml, lLayer, lOrder);
        Matrix(mv, v.data(), lOrder);
        // Only gives lExpected defined contents; the product on the next line supplies the cells
        // that are compared.
        Matrix(lExpected, lLayer, lOrder);
        KmRR(lExpected.m, mb.m, ml.m);  // layer first, then base
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(lExpected.m[i][j], mv.m[i][j], 1e-6) << lOrder;
        // Removed so that the next rotation order builds its own layer with id 1 and does not
        // stack on this one.
        r->RemoveLayer(1);
    }
    r->Destroy();
}

TEST(KFCurveNodeEvaluate, OwnCurveLayersAndMultipleLayers) {
    // A multiplicative layer over a node's own curve touches that value only.
    KFCurveNode* s = Node("S", {2, 2}, KFCL_MULT);
    s->FCurveSet(KFCurveCreate());
    s->FCurveGet()->SetValue(5.0f);
    s->CreateLayerAt(1);
    s->LayerGet()->FCurveGet()->SetValue(3.0f);
    SetLayer(s->LayerGet(), {7, 7});
    // The node's own value comes first: 5 * 3 = 15. The children stay at 2 although the layer's
    // children hold 7, so those must not be multiplied in.
    ExpectNear(Eval(s), {15, 2, 2});
    s->Destroy();

    // Four additive layers compose from the top down.
    KFCurveNode* t = Node("T", {1, 1, 1}, KFCL_ADD);
    for (int i = 1; i <= 4; ++i) {
        t->CreateLayerAt(i);
        SetLayer(t->LayerGet(i), {(float)i, 0, (float)(10 * i)});
    }
    // The base adds 1 to each sum: 1 + 1 + 2 + 3 + 4 = 11 for X and 1 + 10 + 20 + 30 + 40 = 101
    // for Z. Y stays at 1 because the layers hold 0 there.
    ExpectNear(Eval(t), {11, 1, 101});
    std::vector<double> lOne(3);
    t->EvaluateSpecificLayer(lOne.data(), KTime(0), 3);
    ExpectNear(lOne, {3, 0, 30});
    // There is no layer 9, so nothing is written and the start pointer comes back.
    EXPECT_EQ(lOne.data(), t->EvaluateSpecificLayer(lOne.data(), KTime(0), 9));
    // The call adds to what the array already holds, so it has to start at 0. Leaving out layer 2
    // gives 11 - 2 = 9 and 101 - 20 = 81.
    double lSum[3] = {0, 0, 0};
    t->EvaluateCurvesExceptLayerRecursiveAdd(lSum, KTime(0), 2);
    ExpectNear(std::vector<double>(lSum, lSum + 3), {9, 1, 81});
    t->Destroy();
}

TEST(KFCurveNodeEvaluate, WideNodesNeverOverflow) {
    // Six children, an additive layer, candidates recorded per child.
    KFCurveNode* n = Node("six", {1, 2, 3, 4, 5, 6}, KFCL_ADD);
    n->CreateLayerAt(1);
    SetLayer(n->LayerGet(), {1, 1, 1, 1, 1, 1});
    ExpectNear(Eval(n), {2, 3, 4, 5, 6, 7});
    // Evaluating with the candidate flag on gives the same values and also records them on the
    // node, which the next lines depend on.
    ExpectNear(Eval(n, KTime(0), true), {2, 3, 4, 5, 6, 7});
    // Checked first and fatal, so that reading index 5 below stays within the recorded values.
    ASSERT_GE(n->CandidateTotalValueCount(), 6);
    EXPECT_EQ(7.0, n->mCandidateTotalValue[5]);
    EXPECT_TRUE(n->IsCandidate());
    // The recorded candidate answers for that time.
    n->Get(5)->FCurveGet()->SetValue(100.0f);
    ExpectNear(Eval(n, KTime(0), true), {2, 3, 4, 5, 6, 7});
    ExpectNear(Eval(n, Seconds(1), true), {2, 3, 4, 5, 6, 101});
    ExpectNear(Eval(n, Seconds(1)), {2, 3, 4, 5, 6, 101});

    // A time warp with many values is read into a buffer of its size.
    KFCurveNode* warp = Node("warp", {2, 2, 2, 2, 2, 2, 2, 2}, KFCL_ADD);
    KFCurveNode* k = KFCurveNodeCreate("k");
    k->FCurveSet(KFCurveCreate());
    curvetest::Fill(*k->FCurveGet(), {{0, 0, KFCURVE_INTERPOLATION_LINEAR}, {4, 40, KFCURVE_INTERPOLATION_LINEAR}});
    k->TimeWarpSet(warp);
    // The warp sends 3 s to 2 s, where the line from 0 to 40 over 4 s stands at 20. Without the
    // warp the answer would be 30.
    ExpectNear(Eval(k, Seconds(3)), {20});
    k->Destroy();
    n->Destroy();
}

TEST(KFCurveNodeEvaluate, TimeWarpReturningTwoSeconds) {
    // A constant warp: whatever time is asked for, the curves are read at 2 s. Their slopes are 1,
    // 2 and 3 per second, hence 2, 4 and 6 below.
    KFCurveNode* warp = Leaf("warp", 2.0f);
    KFCurveNode* t = Node("T", {0, 0, 0}, KFCL_ADD);
    for (int i = 0; i < 3; ++i)
        curvetest::Fill(*t->Get(i)->FCurveGet(),
                        {{0, 0, KFCURVE_INTERPOLATION_LINEAR}, {4, 4.0f * (i + 1), KFCURVE_INTERPOLATION_LINEAR}});
    t->TimeWarpSet(warp);
    ExpectNear(Eval(t, Seconds(0.5)), {2, 4, 6});
    ExpectNear(Eval(t, Seconds(3.5)), {2, 4, 6});
    // Plain evaluation ignores the warp.
    std::vector<double> v(3);
    t->Evaluate(v.data(), Seconds(1));
    ExpectNear(v, {1, 2, 3});
    // A node is never its own warp; two warps warping each other are cut off
    // rather than looping forever.
    warp->TimeWarpSet(warp);
    EXPECT_EQ(nullptr, warp->TimeWarpGet());
    KFCurveNode* other = Leaf("other", 3.0f);
    warp->TimeWarpSet(other);
    other->TimeWarpSet(warp);
    // The loop between the two warps is cut, and the first one still yields its constant 2, so the
    // values match those from before the loop.
    ExpectNear(Eval(t, Seconds(1)), {2, 4, 6});
    // The two warps hold each other, so the loop is undone by hand before the tree is destroyed.
    other->TimeWarpSet(nullptr);
    warp->TimeWarpSet(nullptr);  // the last holder of other lets go
    t->Destroy();
}

TEST(KFCurveNodeEvaluate, RotationNodePaths) {
    KFCurveNode* r = Node("R", {0, 0, 0}, KFCL_EULER_XYZ, KDataTypeLclRotation::DataType);
    // Turns X from 0 to 90 degrees within one second and keeps Y and Z flat. All three curves get
    // keys at the same times and in the same mode, as the spheric path between keys is tried on
    // matching keys first.
    auto lKeys = [&](unsigned pInterpolation, unsigned pMode) {
        curvetest::Fill(*r->Get(0)->FCurveGet(), {{0, 0, pInterpolation, pMode}, {1, 90, pInterpolation, pMode}});
        curvetest::Fill(*r->Get(1)->FCurveGet(), {{0, 0, pInterpolation, pMode}, {1, 0, pInterpolation, pMode}});
        curvetest::Fill(*r->Get(2)->FCurveGet(), {{0, 0, pInterpolation, pMode}, {1, 0, pInterpolation, pMode}});
    };
    lKeys(KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_AUTO);
    // Use-quaternion off: the plain curve values.
    ExpectNear(Eval(r, Seconds(0.25)), {22.5, 0, 0});
    r->SetUseQuaternion(true);
    // On a key: plain.
    ExpectNear(Eval(r, Seconds(1)), {90, 0, 0});
    // Between keys, one axis only: the spheric path agrees with the curve.
    ExpectNear(Eval(r, Seconds(0.5)), {45, 0, 0});
    struct Mode {
        unsigned mInterpolation, mMode;
    } const lModes[] = {{KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO},
                        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB},
                        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER}};
    for (Mode const& m : lModes) {
        lKeys(m.mInterpolation, m.mMode);
        std::vector<double> v = Eval(r, Seconds(0.5));
        ASSERT_EQ(3u, v.size());
        // Halfway through a turn about one axis is 45 degrees. The bound of half a degree leaves
        // room for the cubic modes, which need not hit the middle as closely as linear keys do.
        EXPECT_NEAR(45.0, v[0], 0.5) << m.mMode;
        EXPECT_NEAR(0.0, v[1], 1e-3);
        EXPECT_NEAR(0.0, v[2], 1e-3);
    }
    // Y and Z keys elsewhere: their indexes are checked before use.
    curvetest::Fill(*r->Get(1)->FCurveGet(), {{0.3, 10, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER}});
    curvetest::Fill(*r->Get(2)->FCurveGet(), {});
    // The times lie before, between and after the X keys, and on both sides of the single Y key at
    // 0.3 s. No exact result is laid down for such mismatched curves, only three finite values.
    for (double t : {-1.0, 0.1, 0.5, 0.9, 2.0}) {
        std::vector<double> v = Eval(r, Seconds(t), true);
        ASSERT_EQ(3u, v.size());
        for (double d : v) EXPECT_TRUE(std::isfinite(d));
    }
    // One X key: plain.
    curvetest::Fill(*r->Get(0)->FCurveGet(), {{0, 30}});
    // A single X key leaves no pair to blend between, so the curves answer directly: 30 from X, 10
    // from the lone Y key, and 0 from Z, which has no keys.
    ExpectNear(Eval(r, Seconds(0.5)), {30, 10, 0});
    r->Destroy();
}

TEST(KFCurveNodeEvaluate, TransformCurvesAndPartialCompositions) {
    KFCurveNode* root = KFCurveNodeCreate("Transform");
    root->Add(Node("T", {1, 2, 3}, KFCL_ADD));
    root->Add(Node("Lcl Rotation", {0, 0, 0}, KFCL_EULER_XYZ, KDataTypeLclRotation::DataType));
    KFCurve* t[3] = {nullptr, nullptr, nullptr};
    KFCurve* r[3] = {nullptr, nullptr, nullptr};
    KFCurve* s[3] = {nullptr, nullptr, nullptr};
    // False means that the set is incomplete, yet the curves found so far are still filled in. The
    // scale pointers stay null only because they were set to null above, so callers should clear
    // theirs first.
    EXPECT_FALSE(root->GetTransformCurves(t, r, s));
    EXPECT_EQ(root->Get(0)->Get(2)->FCurveGet(), t[2]);
    EXPECT_EQ(root->Get(1)->Get(0)->FCurveGet(), r[0]);
    EXPECT_EQ(nullptr, s[0]);
    root->Add(Node("S", {1, 1, 1}, KFCL_MULT));
    EXPECT_TRUE(root->GetTransformCurves(t, r, s));
    EXPECT_EQ(root->Get(2)->Get(1)->FCurveGet(), s[1]);

    // Euler products below and above a layer.
    KFCurveNode* rot = root->Get(1);
    rot->CreateLayerAt(1);
    rot->CreateLayerAt(2);
    SetLayer(rot->LayerGet(1), {0, 0, 90});
    SetLayer(rot->LayerGet(2), {90, 0, 0});
    KgeRMatrix lBefore, lAfter;
    double lZero[3] = {0, 0, 0};
    // Both matrices start as the identity because the calls multiply into what is passed.
    Matrix(lBefore, lZero, 0);
    Matrix(lAfter, lZero, 0);
    // Neither call includes the layer it names. Below layer 2 lie the zero base and layer 1, which
    // leaves the turn about Z; above layer 1 lies only layer 2, the turn about X.
    rot->EvaluateCurvesBeforeLayerRecursiveEulerXYZ(lBefore, KTime(0), 2);
    rot->EvaluateCurvesAfterLayerRecursiveEulerXYZ(lAfter, KTime(0), 1);
    double lZ[3] = {0, 0, 90}, lX[3] = {90, 0, 0};
    KgeRMatrix mz, mx;
    Matrix(mz, lZ, 0);
    Matrix(mx, lX, 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(mz.m[i][j], lBefore.m[i][j], 1e-6);
            EXPECT_NEAR(mx.m[i][j], lAfter.m[i][j], 1e-6);
        }
    KFCurveNode* q = Node("Q", {0, 0, 0}, KFCL_QUAT);
    q->Get(3)->FCurveGet()->SetValue(1.0f);
    q->CreateLayerAt(1);
    SetLayer(q->LayerGet(), {0, 0, 0.70710678f, 0.70710678f});
    KgeQuaternion lQ{0, 0, 0, 1};
    // Above layer 0, the base, lies the quarter turn of layer 1, so z is 0.7071. Below layer 1
    // there is just the identity base, so w stays 1.
    q->EvaluateCurvesAfterLayerRecursiveQuat(lQ, KTime(0), 0);
    EXPECT_NEAR(0.70710678, lQ.z, 1e-6);
    KgeQuaternion lB{0, 0, 0, 1};
    q->EvaluateCurvesBeforeLayerRecursiveQuat(lB, KTime(0), 1);
    EXPECT_NEAR(1.0, lB.w, 1e-6);
    // Starts at 2 instead of 1 to show that the call multiplies into the array: 2 * 2, 2 * 3 and 2
    // * 4 give 4, 6 and 8. The 5 of the excluded layer does not appear.
    double lProduct[3] = {2, 2, 2};
    KFCurveNode* m = Node("M", {2, 3, 4}, KFCL_MULT);
    m->CreateLayerAt(1);
    SetLayer(m->LayerGet(), {5, 5, 5});
    m->EvaluateCurvesExceptLayerRecursiveMult(lProduct, KTime(0), 1);
    ExpectNear(std::vector<double>(lProduct, lProduct + 3), {4, 6, 8});
    m->Destroy();
    q->Destroy();
    root->Destroy();
}

TEST(KFCurveNodeEvaluate, DeepPlainTreeEvaluatesWithoutRecursion) {
    const int kDepth = 100000;
    KFCurveNode* root = KFCurveNodeCreate("root");
    KFCurveNode* at = root;
    for (int i = 0; i < kDepth; ++i) {
        KFCurveNode* c = Leaf("c", (float)(i % 7));
        at->Add(c);
        at = c;
    }
    // The root has no curve and adds no value, so the count equals the number of nested leaves.
    EXPECT_EQ(kDepth, root->GetValueCount());
    std::vector<double> v = Eval(root);
    ASSERT_EQ((size_t)kDepth, v.size());
    // Values come out from the top down, one per level. The leaf added at i = 6 holds 6 % 7 = 6
    // and so lands at index 6.
    EXPECT_EQ(6.0, v[6]);
    std::vector<double> w((size_t)kDepth);
    EXPECT_EQ(w.data() + kDepth, root->Evaluate(w.data(), KTime(0)));
    // Layer 0 is the base itself, so the full number of values is written here as well.
    EXPECT_EQ(w.data() + kDepth, root->EvaluateSpecificLayer(w.data(), KTime(0), 0));
    root->Destroy();
}
