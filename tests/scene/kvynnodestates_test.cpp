/*
 * Checks how a node turns translation, rotation and scale channels into matrices, and how those
 * matrices move through its stored states. One group of tests reads local and global matrices from
 * the default and current takes, including the cache that keeps them until the current take is set
 * again. The other group drives the local and global states: they are loaded from a take, chained
 * from parent to child in passes marked by an id, turned back into local form, and written back as
 * default values or keys. Helpers at the top build poses and compare matrices, with points treated
 * as row vectors. The deep chain test runs the same services on a small stack.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodefinderbadscale.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/smallstack.h"
#include "tests/support/curvekeys.h"

using namespace vynsdk_400;

namespace {

using vyntest::Seconds;

// Keys are linear, so a value between two keys can be worked out by hand: 0 at 0 s and 4 at 2 s
// give 2 at 1 s.
void AddKeyNodestates(KFCurve* pCurve, KTime pTime, float pValue) { vyntest::AddLinearKey(pCurve, pTime, pValue); }

// A pose in parts, with the angles in degrees; the member order T, R, S is the one Curves follows.
struct Trs {
    double mT[3];
    double mR[3];
    double mS[3];
};

// The nine transform curves of a take, in T, R, S order.
std::vector<KFCurve*> Curves(KVynTakeNode* pTake) {
    // Callers depend on this order by index: 0 to 2 are T, 3 to 5 are R, 6 to 8 are S. Changing it
    // breaks KeyTrs and the nine expected values in CurrentTakeFromLocalState.
    return {pTake->GetTranslationX(),   pTake->GetTranslationY(),   pTake->GetTranslationZ(),
            pTake->GetEulerRotationX(), pTake->GetEulerRotationY(), pTake->GetEulerRotationZ(),
            pTake->GetScaleX(),         pTake->GetScaleY(),         pTake->GetScaleZ()};
}

// One key per curve at the time.
void KeyTrs(KVynTakeNode* pTake, KTime pTime, Trs const& pValues) {
    std::vector<KFCurve*> lCurves = Curves(pTake);
    for (int i = 0; i < 9; ++i) {
        // The index selects the part and its remainder the axis: curve 4 takes mR[1], the rotation
        // about y.
        double const* lPart = i < 3 ? pValues.mT : (i < 6 ? pValues.mR : pValues.mS);
        AddKeyNodestates(lCurves[static_cast<size_t>(i)], pTime, static_cast<float>(lPart[i % 3]));
    }
}

// Writes default values and no keys, so the pose has no time and is what the default take gives.
void SetDefaultTrs(KVynNode* pNode, Trs const& pValues) {
    pNode->SetDefaultT(KVynVector4(pValues.mT[0], pValues.mT[1], pValues.mT[2], 0.0));
    pNode->SetDefaultR(KVynVector4(pValues.mR[0], pValues.mR[1], pValues.mR[2], 0.0));
    pNode->SetDefaultS(KVynVector4(pValues.mS[0], pValues.mS[1], pValues.mS[2], 0.0));
}

// A take "Take 1" made current on the node.
KVynTakeNode* AnimatedTake(KVynNode* pNode) {
    KVynTakeNode* lTake = pNode->CreateTakeNode("Take 1");
    // Setting the current take also drops the node's cached matrices, so several tests repeat this
    // call after changing curves.
    pNode->SetCurrentTakeNode("Take 1");
    return lTake;
}

// Row 3 holds the translation, rows 0 to 2 the images of the x, y and z axes. The fourth column is
// not compared. The tolerance absorbs rounding, such as a cosine of 90 degrees that is not exactly
// zero.
void ExpectRows(KVynXMatrix const& pMatrix, double const (&pRows)[4][3], char const* pWhat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(pRows[i][j], pMatrix.Get(i, j), 1e-6) << pWhat << " [" << i << "][" << j << "]";
}

// The point carried through the matrix as a row vector.
KVynVector4 Apply(KVynXMatrix const& pMatrix, KVynVector4 const& pPoint) { return pMatrix.MultT(pPoint); }

// Stricter than ExpectRows, because both sides are computed matrices and not rows typed by hand;
// the fourth column is again left out.
void ExpectSameMatrixNodestates(KVynXMatrix const& pExpected, KVynXMatrix const& pActual, char const* pWhat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(pExpected.Get(i, j), pActual.Get(i, j), 1e-9) << pWhat << " [" << i << "][" << j << "]";
}

// A pose and the matrix rows it must produce; the same rows serve for the default take and for the
// keyed take.
struct LocalCase {
    char const* mWhat;
    Trs mValues;
    double mRows[4][3];
};

// In the last case x is doubled to (2, 0, 0), the 90 degree turn sends y to (0, 0, 1) and z to (0,
// -1, 0), and row 3 stays (4, 5, 6) because the translation comes last and is neither scaled nor
// turned.
LocalCase const kLocalCases[] = {
    {"translation only", {{1, 2, 3}, {0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}}},
    {"z 90 maps x onto y", {{0, 0, 0}, {0, 0, 90}, {1, 1, 1}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 0}}},
    {"x 90 with scale 2 1 1", {{4, 5, 6}, {90, 0, 0}, {2, 1, 1}}, {{2, 0, 0}, {0, 0, 1}, {0, -1, 0}, {4, 5, 6}}},
};

}  // namespace

// The node has no parent, so its global matrix must equal its local one on both routes.
TEST(KVynNodeTakeMatrices, LocalMatrixIsScaleThenRotationThenTranslation) {
    for (LocalCase const& lCase : kLocalCases) {
        KVynSdkManager lManager;
        KVynNode* lNode = lManager.CreateKVynNode("N");
        // The default take, from the default values.
        SetDefaultTrs(lNode, lCase.mValues);
        // The default values have to be set before this first read: once computed, the default
        // take's matrices are kept until the current take is set again.
        ExpectRows(lNode->GetLocalFromDefaultTake(), lCase.mRows, lCase.mWhat);
        ExpectRows(lNode->GetGlobalFromDefaultTake(), lCase.mRows, lCase.mWhat);
        // Another take, evaluated at a key time.
        KVynTakeNode* lTake = AnimatedTake(lNode);
        Trs const lNeutral = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
        // The neutral pose at 0 s makes the time matter: an evaluation at the wrong key would give
        // the identity instead of the case's rows.
        KeyTrs(lTake, Seconds(0), lNeutral);
        KeyTrs(lTake, Seconds(1), lCase.mValues);
        ExpectRows(lNode->GetLocalFromCurrentTake(Seconds(1)), lCase.mRows, lCase.mWhat);
        ExpectRows(lNode->GetGlobalFromCurrentTake(Seconds(1)), lCase.mRows, lCase.mWhat);
    }
}

// With row vectors a child's point passes through its own local matrix first and then through the
// parent's global one.
TEST(KVynNodeTakeMatrices, GlobalIsLocalThenParentsGlobal) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("Root");
    KVynNode* lChild = lManager.CreateKVynNode("Child");
    ASSERT_TRUE(lRoot->AddChild(lChild));
    SetDefaultTrs(lRoot, {{10, 0, 0}, {0, 0, 90}, {2, 2, 2}});
    SetDefaultTrs(lChild, {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    // The child's origin: its offset (1, 0, 0) scaled by 2, turned onto y,
    // moved by (10, 0, 0).
    KVynVector4 const lOrigin = lChild->GetGlobalFromDefaultTake().GetT();
    EXPECT_EQ(KVynVector4(10, 2, 0, 0), lOrigin);

    KVynTakeNode* lRootTake = AnimatedTake(lRoot);
    KVynTakeNode* lChildTake = AnimatedTake(lChild);
    KeyTrs(lRootTake, Seconds(0), {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    KeyTrs(lRootTake, Seconds(2), {{0, 4, 0}, {0, 0, 0}, {1, 1, 1}});
    KeyTrs(lChildTake, Seconds(0), {{1, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    // At 1 s the root is halfway from y 0 to y 4, so y is 2, while the child's single key keeps
    // its x at 1.
    EXPECT_EQ(KVynVector4(1, 2, 0, 0), lChild->GetGlobalFromCurrentTake(Seconds(1)).GetT());
    EXPECT_EQ(KVynVector4(0, 2, 0, 0), lRoot->GetGlobalFromCurrentTake(Seconds(1)).GetT());
    // At another time this node and its parent are evaluated again.
    EXPECT_EQ(KVynVector4(1, 4, 0, 0), lChild->GetGlobalFromCurrentTake(Seconds(2)).GetT());
    // The cache is read directly, without asking the root for a matrix, so it shows that the
    // child's request at 2 s evaluated the parent at that time and stored the result there.
    EXPECT_EQ(KVynVector4(0, 4, 0, 0), lRoot->GetCurrentTakeCache().mGlobalMatrix.GetT());
}

// The cache is matched by time and not by curve content, so code that edits keys must set the
// current take again before reading the same time.
TEST(KVynNodeTakeMatrices, CachedUntilTheCurrentTakeIsSetAgain) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("N");
    KVynTakeNode* lTake = AnimatedTake(lNode);
    AddKeyNodestates(lTake->GetTranslationX(), Seconds(0), 1.0f);
    EXPECT_EQ(1.0, lNode->GetGlobalFromCurrentTake(Seconds(0)).GetT()[0]);
    // After this second key at 0 s the curve gives 7, but the node has already cached 1 for that
    // time.
    AddKeyNodestates(lTake->GetTranslationX(), Seconds(0), 7.0f);
    // (The curve tree's own record of candidate evaluation is dropped, so
    // only the node's cache can answer the old value.)
    lTake->GetKFCurveNode()->CandidateClear();
    EXPECT_EQ(1.0, lNode->GetGlobalFromCurrentTake(Seconds(0)).GetT()[0]);
    EXPECT_EQ(1.0, lNode->GetLocalFromCurrentTake(Seconds(0)).GetT()[0]);
    // The default take's matrices carry no time: they stay until the reset.
    EXPECT_EQ(0.0, lNode->GetLocalFromDefaultTake().GetT()[0]);
    // The read just above has cached x 0 for the default take, so the new value 3 stays unseen
    // until the reset.
    lNode->SetDefaultT(KVynVector4(3, 0, 0, 0));
    EXPECT_EQ(0.0, lNode->GetLocalFromDefaultTake().GetT()[0]);
    // Naming the take that is already current still drops both caches: the current take goes from
    // 1 to 7 and the default take from 0 to 3.
    lNode->SetCurrentTakeNode("Take 1");
    EXPECT_EQ(7.0, lNode->GetGlobalFromCurrentTake(Seconds(0)).GetT()[0]);
    EXPECT_EQ(3.0, lNode->GetLocalFromDefaultTake().GetT()[0]);
}

TEST(KVynNodeTakeMatrices, MissingChannelsAndTakesStayNeutral) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("N");
    KVynTakeNode* lTake = AnimatedTake(lNode);
    AddKeyNodestates(lTake->GetScaleY(), Seconds(0), 3.0f);
    // The 5 would show up in row 3 if the translation were still read after its channel is
    // deleted.
    AddKeyNodestates(lTake->GetTranslationZ(), Seconds(0), 5.0f);
    // The translation channel goes: its part becomes neutral, the scaling
    // is still read.
    KFCurveNode* lTransform = lTake->GetKFCurveNode()->FindRecursive("Transform");
    ASSERT_NE(nullptr, lTransform);
    // This comes before the first evaluation, so no matrix with the old translation can be in the
    // cache.
    lTransform->Delete(lTransform->Find("T"));
    KVynXMatrix const& lLocal = lNode->GetLocalFromCurrentTake(Seconds(0));
    double const lRows[4][3] = {{1, 0, 0}, {0, 3, 0}, {0, 0, 1}, {0, 0, 0}};
    ExpectRows(lLocal, lRows, "no T channel");
    // A take without any channel gives the identity.
    lTake->GetKFCurveNode()->Delete(lTake->GetKFCurveNode()->Find("Transform"));
    // Without this reset the matrix cached for 0 s, with its y scale of 3, would be returned
    // again.
    lNode->SetCurrentTakeNode("Take 1");
    double const lIdentity[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    ExpectRows(lNode->GetGlobalFromCurrentTake(Seconds(0)), lIdentity, "no channels");
    // The states read and write nothing they cannot find.
    lNode->SetLocalStateFromCurrentTake(Seconds(0), true);
    // There is no curve left to write to, so the call must pass quietly and leave the identity
    // state as it was.
    lNode->SetCurrentTakeFromLocalState(Seconds(0), true);
    ExpectRows(lNode->GetLocalState(), lIdentity, "state");
}

// A global state whose id equals the id of the pass counts as done. The caller can therefore fix
// one node's global matrix by hand and let the nodes below it be computed from there.
TEST(KVynNodeStates, StampProtocolEqualsTheProductChain) {
    KVynSdkManager lManager;
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    KVynNode* lC = lManager.CreateKVynNode("C");
    ASSERT_TRUE(lA->AddChild(lB));
    ASSERT_TRUE(lB->AddChild(lC));
    // The uneven scales combined with turns give a product that no single T, R, S triple can
    // express, so the test compares carried points and not split values.
    Trs const lPoses[3] = {{{1, 2, 3}, {10, 20, 30}, {1, 2, 1}},
                           {{0, 5, 0}, {0, 45, 0}, {1, 1, 3}},
                           {{2, 0, -1}, {-30, 0, 60}, {0.5, 1, 1}}};
    KVynNode* lNodes[3] = {lA, lB, lC};
    for (int i = 0; i < 3; ++i) KeyTrs(AnimatedTake(lNodes[i]), Seconds(1), lPoses[i]);

    KVynXMatrix lWorld(KVynVector4(100, 0, 0, 0), KVynVector4(0, 0, 90, 0), KVynVector4(1, 1, 1, 0));
    lA->SetLocalStateFromCurrentTake(Seconds(1), true);
    // This matrix differs from what A's local state would give, so any recomputation of A would be
    // noticed.
    lA->SetGlobalState(lWorld);
    // The order matters: the whole subtree gets id 0 first and then A alone gets 1. The other way
    // round A would fall back to 0 and the pass would overwrite the world matrix.
    lA->SetGlobalStateId(0, true);
    lA->SetGlobalStateId(1, false);
    // Starting at the leaf, the pass goes up as far as A, which already carries 1, and computes B
    // and then C, leaving both stamped 1.
    lC->ComputeGlobalState(1, false);

    KVynXMatrix const& lLB = lB->GetLocalState();
    KVynXMatrix const& lLC = lC->GetLocalState();
    ExpectSameMatrixNodestates(lWorld, lA->GetGlobalState(), "root kept");
    EXPECT_EQ(1u, lB->GetGlobalStateId());
    EXPECT_EQ(1u, lC->GetGlobalStateId());
    KVynVector4 const lPoints[3] = {KVynVector4(0, 0, 0, 0), KVynVector4(1, 0, 0, 0), KVynVector4(0.5, -2, 3, 0)};
    for (KVynVector4 const& lPoint : lPoints) {
        // The innermost call is the leaf's: a point goes through C's local matrix, then B's, then
        // the world matrix that stands in for A's.
        KVynVector4 const lChained = Apply(lWorld, Apply(lLB, Apply(lLC, lPoint)));
        EXPECT_EQ(lChained, Apply(lC->GetGlobalState(), lPoint));
        EXPECT_EQ(Apply(lWorld, Apply(lLB, lPoint)), Apply(lB->GetGlobalState(), lPoint));
    }
    // A second pass with the same stamp recomputes nothing, even after the
    // local states change.
    KVynXMatrix const lBefore = lC->GetGlobalState();
    // Setting a local state does not clear the stamp on the global state, so the next pass with id
    // 1 still finds the nodes done.
    lB->SetLocalState(KVynXMatrix());
    lC->ComputeGlobalState(1, true);
    ExpectSameMatrixNodestates(lBefore, lC->GetGlobalState(), "stamped");
}

TEST(KVynNodeStates, StampedSubtreesAreSkippedAndResetStatesComputed) {
    KVynSdkManager lManager;
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    KVynNode* lC = lManager.CreateKVynNode("C");
    ASSERT_TRUE(lA->AddChild(lB));
    ASSERT_TRUE(lB->AddChild(lC));
    KVynXMatrix const lShift(KVynVector4(1, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    for (KVynNode* lNode : {lA, lB, lC}) lNode->SetLocalState(lShift);

    // Fresh states hold no stamp: a pass with the reset value still runs.
    EXPECT_EQ(0xFFFFFFFFu, lC->GetGlobalStateId());
    // The id used here is the very value a fresh state reports, so a match of ids alone cannot
    // mean that the state was computed.
    lA->ComputeGlobalState(0xFFFFFFFFu, true);
    EXPECT_EQ(KVynVector4(3, 0, 0, 0), lC->GetGlobalState().GetT());
    EXPECT_EQ(KVynVector4(2, 0, 0, 0), lB->GetGlobalState().GetT());

    // A node stamped 5 keeps itself and its subtree out of a pass with 5.
    KVynXMatrix const lTwice(KVynVector4(2, 0, 0, 0), KVynVector4(0, 0, 0, 0), KVynVector4(1, 1, 1, 0));
    for (KVynNode* lNode : {lA, lB, lC}) lNode->SetLocalState(lTwice);
    lB->SetGlobalStateId(5, false);
    // Only A is recomputed and gets x 2. B keeps its 2 and C its 3 from the earlier pass; had the
    // walk gone on, they would be 4 and 6.
    lA->ComputeGlobalState(5, true);
    EXPECT_EQ(KVynVector4(2, 0, 0, 0), lA->GetGlobalState().GetT());
    EXPECT_EQ(KVynVector4(2, 0, 0, 0), lB->GetGlobalState().GetT());
    EXPECT_EQ(KVynVector4(3, 0, 0, 0), lC->GetGlobalState().GetT());
    // C still has the id of the first pass, which confirms that the walk stopped at B and did not
    // reach it.
    EXPECT_EQ(0xFFFFFFFFu, lC->GetGlobalStateId());

    // A reset state is computed again by the next pass with the same id.
    lC->GetGlobalStateRecord().Reset();
    // B already carries 5 and is used as it stands, so C becomes B's 2 plus its own offset of 2,
    // which is 4.
    lC->ComputeGlobalState(5, false);
    EXPECT_EQ(KVynVector4(4, 0, 0, 0), lC->GetGlobalState().GetT());
}

// ComputeLocalState works in the opposite direction to ComputeGlobalState: it takes the node's
// global matrix and removes the parent's. The parent's global state must be up to date beforehand,
// because it is not refreshed here.
TEST(KVynNodeStates, LocalStateUsesTheParentsGlobalStateAsItStands) {
    KVynSdkManager lManager;
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    ASSERT_TRUE(lA->AddChild(lB));
    KVynXMatrix const lParent(KVynVector4(0, 0, 5, 0), KVynVector4(0, 90, 0, 0), KVynVector4(2, 2, 2, 0));
    KVynXMatrix const lLocal(KVynVector4(1, 2, 3, 0), KVynVector4(10, 0, -20, 0), KVynVector4(1, 1, 1, 0));
    lA->SetLocalState(lParent);
    lB->SetLocalState(lLocal);
    // Fills both global states first; the local state is derived from them below.
    lA->ComputeGlobalState(9, true);
    // Back to the local state through the inverse of the parent's.
    lB->SetLocalState(KVynXMatrix());
    lB->ComputeLocalState(9, false);
    ExpectSameMatrixNodestates(lLocal, lB->GetLocalState(), "round trip");
    EXPECT_EQ(9u, lB->GetLocalStateId());
    // The parent served only as input, so its own local id is untouched.
    EXPECT_EQ(0xFFFFFFFFu, lA->GetLocalStateId());
    // The parent is read, not recomputed.
    lA->SetGlobalState(KVynXMatrix());
    lB->ComputeLocalState(10, true);
    ExpectSameMatrixNodestates(lB->GetGlobalState(), lB->GetLocalState(), "identity parent");
    // A root's local state is its global state.
    lA->SetGlobalState(lParent);
    lA->ComputeLocalState(10, false);
    ExpectSameMatrixNodestates(lParent, lA->GetLocalState(), "root");
}

// The last argument of the setters chooses between the node alone and its whole subtree, and the
// local and global ids are kept apart.
TEST(KVynNodeStates, StateIdsAloneOrOverTheSubtree) {
    KVynSdkManager lManager;
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    ASSERT_TRUE(lA->AddChild(lB));
    lA->SetLocalStateId(3, false);
    EXPECT_EQ(3u, lA->GetLocalStateId());
    EXPECT_EQ(0xFFFFFFFFu, lB->GetLocalStateId());
    lA->SetGlobalStateId(4, true);
    EXPECT_EQ(4u, lB->GetGlobalStateId());
    // The transfers leave the ids alone.
    lA->SetLocalStateFromDefaultTake(true);
    lA->SetDefaultTakeFromLocalState(true);
    EXPECT_EQ(3u, lA->GetLocalStateId());
    EXPECT_EQ(4u, lB->GetGlobalStateId());
}

TEST(KVynNodeStates, DefaultTakeIsReadForItsValuesNotAtATime) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("N");
    lNode->SetDefaultT(KVynVector4(1, 0, 0, 0));
    // A key in the default take does not change what the default take gives.
    AddKeyNodestates(lNode->GetDefaultTakeNode()->GetTranslationX(), Seconds(0), 5.0f);
    // No other take was made current, so this reads the default take. It gives the default value 1
    // although the key at 0 s holds 5.
    lNode->SetLocalStateFromCurrentTake(Seconds(0), false);
    EXPECT_EQ(KVynVector4(1, 0, 0, 0), lNode->GetLocalState().GetT());
}

// Writing a state back depends on the current take: the default take receives plain values and
// ignores the time, while another take receives keys at that time.
TEST(KVynNodeStates, CurrentTakeFromLocalState) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("N");
    KVynXMatrix const lPose(KVynVector4(1, 2, 3, 0), KVynVector4(10, 20, 30, 0), KVynVector4(2, 3, 4, 0));
    // Same order as Curves, so one index serves both lists.
    double const lExpected[9] = {1, 2, 3, 10, 20, 30, 2, 3, 4};

    // Default take: default values (and so the properties), no key.
    lNode->SetLocalState(lPose);
    lNode->SetCurrentTakeFromLocalState(Seconds(1), false);
    std::vector<KFCurve*> const lDefault = Curves(lNode->GetDefaultTakeNode());
    for (int i = 0; i < 9; ++i) {
        // The parts are recovered by splitting the matrix, so they come back only approximately.
        EXPECT_NEAR(lExpected[i], lDefault[static_cast<size_t>(i)]->GetValue(), 1e-4) << i;
        EXPECT_EQ(0, lDefault[static_cast<size_t>(i)]->KeyGetCount()) << i;
    }
    KVynVector4 lT;
    EXPECT_EQ(KVynVector4(1, 2, 3, 0), lNode->GetDefaultT(lT));

    // Another take: a key per curve at the time, or the key already there,
    // or a key appended after the last.
    KVynTakeNode* lTake = AnimatedTake(lNode);
    std::vector<KFCurve*> const lCurves = Curves(lTake);
    for (KFCurve* lCurve : lCurves) {
        AddKeyNodestates(lCurve, Seconds(0), 0.0f);
        AddKeyNodestates(lCurve, Seconds(2), 0.0f);
    }
    // The time to write at, then the number of keys expected afterwards and the index where the
    // written key must lie.
    struct Step {
        double mTime;
        int mKeys;
        int mIndex;
    };
    // The steps build on each other, starting from keys at 0 s and 2 s. Writing at 1 s inserts a
    // third key at index 1, writing at 2 s reuses the key now at index 2, and writing at 3 s
    // appends a fourth at index 3.
    Step const lSteps[] = {{1.0, 3, 1}, {2.0, 3, 2}, {3.0, 4, 3}};
    for (Step const& lStep : lSteps) {
        lNode->SetCurrentTakeFromLocalState(Seconds(lStep.mTime), true);
        for (int i = 0; i < 9; ++i) {
            KFCurve* lCurve = lCurves[static_cast<size_t>(i)];
            // The count must hold before the key is fetched by index, hence an assertion that ends
            // the test.
            ASSERT_EQ(lStep.mKeys, lCurve->KeyGetCount()) << lStep.mTime << " curve " << i;
            KFCurveKey* lKey = lCurve->KeyGetPtr(lStep.mIndex);
            EXPECT_EQ(Seconds(lStep.mTime), lKey->GetTime());
            EXPECT_NEAR(lExpected[i], lKey->GetValue(), 1e-4) << lStep.mTime << " curve " << i;
        }
    }
    // The first key kept its value; the defaults of the other take are not
    // the default take's.
    EXPECT_EQ(0.0f, lCurves[0]->KeyGetPtr(0)->GetValue());
    // Read back through the take: the same pose.
    lNode->SetCurrentTakeNode("Take 1");
    // The pose consists of whole numbers, which float represents exactly, so the strict tolerance
    // still fits after a trip through the keys.
    ExpectSameMatrixNodestates(lPose, lNode->GetLocalFromCurrentTake(Seconds(3)), "read back");
}

TEST(KVynNodeStates, DefaultTakeFromLocalState) {
    KVynSdkManager lManager;
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    ASSERT_TRUE(lA->AddChild(lB));
    KVynXMatrix const lPose(KVynVector4(4, 5, 6, 0), KVynVector4(0, 30, 0, 0), KVynVector4(1, 2, 2, 0));
    lA->SetLocalState(lPose);
    lB->SetLocalState(lPose);
    // The subtree flag makes B write its own local state into its own defaults; with the flag off
    // only A would change.
    lA->SetDefaultTakeFromLocalState(true);
    KVynVector4 lValue;
    EXPECT_EQ(KVynVector4(4, 5, 6, 0), lB->GetDefaultT(lValue));
    EXPECT_EQ(KVynVector4(0, 30, 0, 0), lB->GetDefaultR(lValue));
    EXPECT_EQ(KVynVector4(1, 2, 2, 0), lB->GetDefaultS(lValue));
}

using vyntest::OnSmallStack;
int const kChainDepth = vyntest::kDeepChainDepth;

// The chain is built on the normal stack and the services are then run on a small one, where a
// call per level would run out of space. Keep new subtree services inside the lambda so that they
// are held to the same limit.
TEST(KVynNodeStates, DeepChainIsWalkedWithoutRecursion) {
    int const kDepth = kChainDepth;
    KVynSdkManager lManager;
    std::vector<KVynNode*> lChain;
    lChain.reserve(kDepth);
    lChain.push_back(lManager.CreateKVynNode("N0"));
    for (int i = 1; i < kDepth; ++i) {
        lChain.push_back(lManager.CreateKVynNode(("N" + std::to_string(i)).c_str()));
        ASSERT_TRUE(lChain[static_cast<size_t>(i - 1)]->AddChild(lChain.back()));
    }
    KVynNode* lRoot = lChain.front();
    KVynNode* lLeaf = lChain.back();
    // With one unit of x per node, the leaf's global x equals the number of nodes, so a skipped
    // level would show in the sum.
    for (KVynNode* lNode : lChain) lNode->SetDefaultT(KVynVector4(1, 0, 0, 0));
    KVynTakeNode* lTake = AnimatedTake(lLeaf);
    AddKeyNodestates(lTake->GetScaleY(), Seconds(1), 2.0f);
    // A scale on y only gives the finder something to report without disturbing the x sums checked
    // below.
    lChain[static_cast<size_t>(kDepth - 2)]->SetDefaultS(KVynVector4(1, 2, 1, 0));
    OnSmallStack([&] {
        EXPECT_EQ(KVynVector4(kDepth, 0, 0, 0), lLeaf->GetGlobalFromCurrentTake(Seconds(0)).GetT());
        EXPECT_EQ(KVynVector4(kDepth, 0, 0, 0), lLeaf->GetGlobalFromDefaultTake().GetT());
        lRoot->SetLocalStateFromCurrentTake(Seconds(0), true);
        lRoot->SetGlobalStateId(0, true);
        // All stamps were just set to 0, so this pass from the leaf has to go up the whole chain
        // to the root and compute it from there down.
        lLeaf->ComputeGlobalState(1, false);
        EXPECT_EQ(KVynVector4(kDepth, 0, 0, 0), lLeaf->GetGlobalState().GetT());
        // A new id forces the whole subtree to be computed again, and the next call turns those
        // global matrices back into local ones with x 1.
        lRoot->ComputeGlobalState(2, true);
        lRoot->ComputeLocalState(2, true);
        EXPECT_EQ(KVynVector4(1, 0, 0, 0), lLeaf->GetLocalState().GetT());
        lRoot->SetCurrentTakeFromLocalState(Seconds(0), true);
        lRoot->SetDefaultTakeFromLocalState(true);
        lRoot->SetLocalStateId(7, true);
        EXPECT_EQ(7u, lLeaf->GetLocalStateId());

        // The other subtree services walk the same chain.
        lLeaf->SetSelected(true, false);
        EXPECT_TRUE(lRoot->GetSelected(true));
        lRoot->SetSelected(false, true);
        EXPECT_FALSE(lRoot->GetSelected(true));
        KTime lStart(0), lStop(0);
        EXPECT_TRUE(lRoot->GetAnimationInterval(lStart, lStop));
        // The leaf's scale key at 1 s stays the last one, since the poses written above went to 0
        // s.
        EXPECT_EQ(Seconds(1), lStop);
        KVynNodeFinderBadScale lFinder;
        lFinder.Apply(*lRoot);
        // The only entry is the node just above the leaf. The leaf also has a y scale of 2, but
        // from its keyed take, and is not expected in this list. The assertion protects the index
        // access that follows.
        ASSERT_EQ(1, lFinder.NonUniformScaleStaticNodeArray().GetCount());
        EXPECT_EQ(lChain[static_cast<size_t>(kDepth - 2)], lFinder.NonUniformScaleStaticNodeArray()[0]);
        lLeaf->GetLimits().UpdateAutomatic(lLeaf);
        // The limits come from the leaf's own translation and not from its global position at the
        // end of the chain.
        EXPECT_EQ(KVynVector4(1, 0, 0, 0), lLeaf->GetLimits().GetMin(KVynNodeLimits::kTranslation));
    });
}

// Caches, states and limits first reached late start as a new node's would
// and stay where they are; a state never reached holds no stamp.
TEST(KVynNodeStates, PartsReachedLateStartFreshAndStayPut) {
    KVynSdkManager lManager;
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lB = lManager.CreateKVynNode("B");
    ASSERT_TRUE(lA->AddChild(lB));
    lA->SetCurrentTakeNode(0);
    lB->SetCurrentTakeNode(0);
    KVynNode::KVynTRSCache& lCache = lB->GetCurrentTakeCache();
    // Repeated calls return the same object, so a reference held by a caller stays usable.
    EXPECT_EQ(&lCache, &lB->GetCurrentTakeCache());
    EXPECT_FALSE(lCache.mLocalValid || lCache.mGlobalValid);
    EXPECT_EQ(0, lCache.mTHint + lCache.mRHint + lCache.mSHint);
    EXPECT_TRUE(KTime(0) == lCache.mLocalTime && KTime(0) == lCache.mGlobalTime);
    EXPECT_TRUE(lCache.mGlobalMatrix == KVynXMatrix());
    EXPECT_TRUE(lB->GetDefaultTakeCache().mLocalMatrix == KVynXMatrix());

    EXPECT_EQ(0xFFFFFFFFu, lB->GetGlobalStateId());
    KVynXMatrix lMove;
    lMove.SetT(KVynVector4(0, 2, 0, 0));
    KVynXMatrix& lLocal = lA->GetLocalState();
    lA->SetLocalState(lMove);
    // The setter writes into the existing state instead of replacing it, so the reference taken
    // earlier shows the new translation.
    EXPECT_EQ(&lLocal, &lA->GetLocalState());
    EXPECT_EQ(KVynVector4(0, 2, 0, 0), lLocal.GetT());
    // Even the reset stamp computes both states.
    lA->ComputeGlobalState(0xFFFFFFFFu, true);
    EXPECT_EQ(0xFFFFFFFFu, lB->GetGlobalStateId());
    // B's local state was not set and starts as the identity, so B ends up with A's translation.
    EXPECT_EQ(KVynVector4(0, 2, 0, 0), lB->GetGlobalState().GetT());

    KVynNodeLimits& lLimits = lB->GetLimits();
    EXPECT_EQ(&lLimits, &lB->GetLimits());
    // Limits created on first access are already tied to the node they were asked from, with an
    // axis length of 1 and automatic scaling limits.
    EXPECT_EQ(lB, lLimits.GetNode());
    EXPECT_EQ(1.0, lLimits.GetAxisLength());
    EXPECT_TRUE(lLimits.GetAuto(KVynNodeLimits::kScaling));
}
