/*
 * Sets candidate totals on layered curve nodes and checks what becomes of them: the share that
 * falls to one layer, the values read back, the state saved and restored, and the keys finally
 * written. Two helpers carry most tests. One builds a node whose base and layer 1 hold constants,
 * so a split can be worked out by hand, and the other reads the candidate of a single layer. A
 * total has to be set before a layer's share is read or keyed, because both are derived from it.
 * Trees are raw pointers, so each test ends by destroying its own.
 */
#include "curves/kfcurvenodecandidatestate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curves/kfcurvenode.h"
#include "object/kdatatype.h"
#include "tests/curves/curvetestsupport.h"

using curvetest::Seconds;

namespace {

// The time goes in twice, once into the key and once as the place where the curve inserts it, and
// the two must agree.
void KeyAt(KFCurve* pCurve, double pSeconds, float pValue, unsigned pInterpolation = KFCURVE_INTERPOLATION_CUBIC) {
    KFCurveKey k;
    k.Set(Seconds(pSeconds), pValue, pInterpolation, KFCURVE_TANGEANT_USER);
    pCurve->KeyAdd(Seconds(pSeconds), k);
}

// A multi-layer node with n children of one constant key each on the base
// and, with a layer value, the same on layer 1.
KFCurveNode* Layered(int pLayerType, int n, double pBase, bool pLayer, double pLayerValue) {
    KFCurveNode* lNode = KFCurveNodeCreate("V", nullptr, pLayerType, 0);
    for (int i = 0; i < n; ++i) {
        KFCurveNode* lChild = KFCurveNodeCreate("C");
        lChild->FCurveSet(KFCurveCreate(), false);
        KeyAt(lChild->FCurveGet(), 0, (float)pBase);
        lNode->Add(lChild);
    }
    lNode->SetMultiLayer(true);
    if (pLayer) {
        lNode->CreateLayerAt(1);
        KFCurveNode* lLayer = lNode->LayerGet(1);
        // The layer comes with children and curves of its own matching those of the base, so the
        // index used for a base child also finds its counterpart here.
        for (int i = 0; i < n; ++i) KeyAt(lLayer->Get(i)->FCurveGet(), 0, (float)pLayerValue);
    }
    return lNode;
}

// Reads the candidate of one layer into a buffer with four spare slots preset to -1, so a slot
// that was never written shows up as a wrong value. The candidate time is dropped.
std::vector<double> LayerCandidate(KFCurveNode* pNode, int pLayer, int n) {
    std::vector<double> v((size_t)n + 4, -1.0);
    KTime t;
    pNode->CandidateGetSpecificLayer(v.data(), t, pLayer);
    v.resize((size_t)n);
    return v;
}

}  // namespace

TEST(KFCurveNodeCandidate, AdditiveSplit) {
    // Base 10 and layer 3: a total of 20 asks 10 of the layer, 17 of the base.
    for (int lTarget : {1, 0}) {
        KFCurveNode* v = Layered(KFCL_ADD, 1, 10, true, 3);
        double lTotal[1] = {20};
        // The returned pointer stands just past the last value taken. With one child that is one
        // value, which lets calls on several nodes walk along a single array.
        EXPECT_EQ(lTotal + 1, v->CandidateSet(Seconds(0), lTotal, 0, -1));
        EXPECT_TRUE(v->IsCandidate());
        EXPECT_NEAR(lTarget == 1 ? 10.0 : 17.0, LayerCandidate(v, lTarget, 1)[0], 1e-5);
        EXPECT_EQ(3, v->mSpecificCandidateMethod);
        v->Destroy();
    }
}

TEST(KFCurveNodeCandidate, MultiplicativeSplitGuardsZero) {
    for (int lTarget : {1, 0}) {
        KFCurveNode* v = Layered(KFCL_MULT, 3, 2, true, 3);
        double lTotal[3] = {12, 12, 12};
        v->CandidateSet(Seconds(0), lTotal, 0, -1);
        std::vector<double> r = LayerCandidate(v, lTarget, 3);
        // With base 2 and layer 3, a total of 12 leaves 12 / 2 = 6 for the layer and 12 / 3 = 4
        // for the base.
        for (double x : r) EXPECT_NEAR(lTarget == 1 ? 6.0 : 4.0, x, 1e-5);
        v->Destroy();
    }
    // A base scaled to 0: the layer keeps its own value instead of 12 / 0.
    KFCurveNode* v = Layered(KFCL_MULT, 3, 0, true, 3);
    double lTotal[3] = {12, 12, 12};
    v->CandidateSet(Seconds(0), lTotal, 0, -1);
    for (double x : LayerCandidate(v, 1, 3)) {
        EXPECT_TRUE(std::isfinite(x));
        EXPECT_NEAR(3.0, x, 1e-5);
    }
    v->Destroy();
}

TEST(KFCurveNodeCandidate, OnlyBaseNodesTakeATotal) {
    KFCurveNode* v = Layered(KFCL_ADD, 3, 1, true, 1);
    KFCurveNode* lLayer = v->LayerGet(1);
    double lTotal[3] = {5, 5, 5};
    // Getting the input pointer back means that no value was consumed. A refused call must also
    // leave both the layer and its base without a candidate.
    EXPECT_EQ(lTotal, lLayer->CandidateSet(Seconds(0), lTotal, 1, -1));
    EXPECT_FALSE(lLayer->IsCandidate());
    EXPECT_FALSE(v->IsCandidate());
    v->Destroy();
}

TEST(KFCurveNodeCandidate, UnanimatedChildTakesTheValueDirectly) {
    KFCurveNode* v = Layered(KFCL_ADD, 3, 1, false, 0);
    KFCurve* z = v->Get(2)->FCurveGet();
    // Only Z loses its key; X and Y stay animated, so both kinds of child meet in one call.
    z->KeyClear();
    double lTotal[3] = {4, 5, 6};
    v->CandidateSet(Seconds(0), lTotal, 0, -1);
    // A curve without keys has nothing to key later, so 6 becomes its value at once and its
    // candidate time stays infinite. The node still hands back the full total, Z included.
    EXPECT_EQ(6.0f, z->GetValue());
    EXPECT_EQ(KTime(KTime::kInfinite), z->CandidateGetTime());
    double lOut[4] = {0, 0, 0, 0};
    EXPECT_EQ(lOut + 3, v->CandidateGet(lOut, 0));
    EXPECT_EQ(4.0, lOut[0]);
    EXPECT_EQ(6.0, lOut[2]);
    v->Destroy();
}

TEST(KFCurveNodeCandidate, SixChildrenAndStates) {
    // Six children go beyond the three or four values of a vector or quaternion, so storage sized
    // for those would show here.
    KFCurveNode* v = Layered(KFCL_ADD, 6, 1, true, 2);
    double lTotal[6] = {10, 11, 12, 13, 14, 15};
    EXPECT_EQ(lTotal + 6, v->CandidateSet(Seconds(0), lTotal, 0, -1));
    std::vector<double> lOut(6, 0.0);
    EXPECT_EQ(lOut.data() + 6, v->CandidateGet(lOut.data(), 0));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(10.0 + i, lOut[i]);

    KFCurveNodeCandidateState s;
    v->GetCandidateState(s);
    ASSERT_EQ(6u, s.mSubStates.size());
    ASSERT_NE(nullptr, s.mLayerState);
    EXPECT_EQ(2, s.mTotalCandidateMethod);
    s.Dump(2);

    v->CandidateClear(0, true);
    EXPECT_FALSE(v->IsCandidate());
    // 99 is a marker. The saved state includes the curve's own value, which was 0 when the state
    // was taken, so restoring it must wipe the 99 out.
    v->Get(5)->FCurveGet()->SetValue(99.0f);
    v->SetCandidateState(s);
    EXPECT_TRUE(v->IsCandidate());
    EXPECT_EQ(Seconds(0), v->mCandidateTotalTime);
    EXPECT_EQ(0.0f, v->Get(5)->FCurveGet()->GetValue());
    std::fill(lOut.begin(), lOut.end(), 0.0);
    v->CandidateGet(lOut.data(), 0);
    EXPECT_EQ(15.0, lOut[5]);
    // Layer candidates derived after the restore still use every child.
    std::vector<double> r = LayerCandidate(v, 1, 6);
    // The totals 10 to 15 less the base value 1 give 9 to 14.
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(9.0 + i, r[i], 1e-5);
    v->Destroy();
}

TEST(KFCurveNodeCandidate, KeyWithoutCandidateKeysNothing) {
    KFCurveNode* v = Layered(KFCL_ADD, 3, 1, true, 2);
    // With no candidate pending the call reports false, and the layer curve keeps just the one key
    // it was built with.
    EXPECT_FALSE(v->CandidateKey(nullptr, 1));
    EXPECT_EQ(1, v->LayerGet(1)->Get(0)->FCurveGet()->KeyGetCount());
    EXPECT_FALSE(v->IsCandidate());
    v->Destroy();
}

TEST(KFCurveNodeCandidate, KeyLandsOnTheLayerAtTheWarpedTimeOnce) {
    // The warp doubles time: a candidate at 1 s lies at 2 s on the curves.
    KFCurveNode* lWarp = KFCurveNodeCreate("Warp", KDataTypeTimeWarp::DataType);
    lWarp->FCurveSet(KFCurveCreate(), false);
    KeyAt(lWarp->FCurveGet(), 0, 0, KFCURVE_INTERPOLATION_LINEAR);
    KeyAt(lWarp->FCurveGet(), 10, 20, KFCURVE_INTERPOLATION_LINEAR);
    KFCurveNode* v = Layered(KFCL_ADD, 1, 10, true, 3);
    v->TimeWarpSet(lWarp);
    double lTotal[1] = {20};
    v->CandidateSet(Seconds(1), lTotal, 0, -1);
    EXPECT_EQ(Seconds(2), v->mCandidateTotalTime);
    ASSERT_TRUE(v->CandidateKey(nullptr, 1));
    KFCurve* lLayerCurve = v->LayerGet(1)->Get(0)->FCurveGet();
    // The layer starts with its key at 0 s, so the candidate becomes key number 1. Its value is
    // the layer's share, 20 - 10 = 10, and not the total. Keying uses the candidate up, which is
    // why the node no longer has one afterwards.
    ASSERT_EQ(2, lLayerCurve->KeyGetCount());
    EXPECT_EQ(Seconds(2), lLayerCurve->KeyGetPtr(1)->GetTime());
    EXPECT_NEAR(10.0, lLayerCurve->KeyGetPtr(1)->GetValue(), 1e-4);
    EXPECT_FALSE(v->IsCandidate());
    v->Destroy();
}

TEST(KFCurveNodeCandidate, QuaternionNodeTakesAngles) {
    KFCurveNode* q = KFCurveNodeCreate("R", nullptr, KFCL_EULER_XYZ, 0);
    char const* const kNames[3] = {"X", "Y", "Z"};
    for (char const* lName : kNames) {
        KFCurveNode* c = KFCurveNodeCreate(lName);
        c->FCurveSet(KFCurveCreate(), false);
        KeyAt(c->FCurveGet(), 0, 0);
        q->Add(c);
    }
    // Switching to quaternions adds a fourth child, W. It is keyed to 1 below so that, with X, Y
    // and Z at 0, the node starts from the identity rotation.
    q->SetLayerType(KFCL_QUAT, nullptr);
    ASSERT_EQ(4, q->GetCount());
    KeyAt(q->Get(3)->FCurveGet(), 0, 1);
    double lAngles[3] = {0, 0, 90};
    EXPECT_EQ(lAngles + 3, q->CandidateSet(Seconds(0), lAngles, 0, -1));
    double lOut[3] = {0, 0, 0};
    EXPECT_EQ(lOut + 3, q->CandidateGet(lOut, 0));
    EXPECT_NEAR(90.0, lOut[2], 1e-9);
    // The children hold the quaternion of the angles.
    EXPECT_NEAR(std::sqrt(0.5), std::fabs(q->Get(2)->mCandidateTotalValue[0]), 1e-6);
    EXPECT_NEAR(std::sqrt(0.5), std::fabs(q->Get(3)->mCandidateTotalValue[0]), 1e-6);
    q->Destroy();
}

TEST(KFCurveNodeCandidate, DeepChainsWalkWithoutTheCallStack) {
    // A walk that called itself would need one stack frame per level, 100000 of them here.
    // Setting, saving, dumping, reading, restoring and destroying all run over this chain.
    int const kDepth = 100000;
    KFCurveNode* lRoot = KFCurveNodeCreate("N", nullptr, KFCL_ADD, 0);
    KFCurveNode* lLeaf = lRoot;
    for (int i = 1; i < kDepth; ++i) {
        KFCurveNode* lChild = KFCurveNodeCreate("N", nullptr, KFCL_ADD, 0);
        lLeaf->Add(lChild);
        lLeaf = lChild;
    }
    lLeaf->FCurveSet(KFCurveCreate(), false);
    KeyAt(lLeaf->FCurveGet(), 0, 1);
    double lValue[1] = {7};
    // Only the deepest node has a curve, so the whole chain takes a single value.
    EXPECT_EQ(lValue + 1, lRoot->CandidateSet(Seconds(1), lValue, 0, -1));
    EXPECT_TRUE(lLeaf->IsCandidate());
    EXPECT_EQ(7.0, lLeaf->mCandidateTotalValue[0]);

    KFCurveNodeCandidateState s;
    lRoot->GetCandidateState(s);
    s.Dump(0);
    // The state was saved while the method was 2. This call changes it to 1 and moves the time to
    // 2 s, so the restore below has something visible to undo.
    lRoot->CandidateSetSpecificLayer(Seconds(2), lValue, 0);
    EXPECT_EQ(1, lLeaf->mTotalCandidateMethod);
    double lOut[1] = {0};
    KTime t;
    EXPECT_EQ(lOut + 1, lRoot->CandidateGetWithTime(lOut, t));
    EXPECT_EQ(7.0, lOut[0]);
    EXPECT_EQ(Seconds(2), t);
    lRoot->SetCandidateState(s);
    EXPECT_EQ(2, lLeaf->mTotalCandidateMethod);
    EXPECT_FALSE(lLeaf->FCurveGet()->IsCandidate());
    lRoot->Destroy();
}
