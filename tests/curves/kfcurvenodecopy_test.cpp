/*
 * Checks how curve nodes are copied, moved, cut and spliced, from whole layer chains down to
 * ranges of keys. Most tests fill a source and a target with values that tell them apart, run one
 * operation, and compare keys, layer ids or curve pointers. Replace gets the closest look: angle
 * and quaternion nodes must be adjusted as a group so that the spliced section joins the
 * surrounding keys. FillSeconds places its values one second apart from 0 s, which the expected
 * lists rely on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvenodetreesupport.h"

using namespace nodetest;

namespace {

// A layer chain with the given ids above a T node; each layer's X curve
// holds its id as default value, so a copy shows where each came from.
KFCurveNode* MakeLayered(std::initializer_list<int> pIds, float pBias) {
    KFCurveNode* n = MakeXYZ("T");
    for (int lId : pIds) n->CreateLayerAt(lId);
    // LayerGet without an id steps to the next layer up and gives null at the top, which ends the
    // loop.
    for (KFCurveNode* l = n->LayerGet(); l; l = l->LayerGet())
        ChildCurve(l, 0)->SetValue(pBias + (float)l->GetLayerID());
    return n;
}

}  // namespace

TEST(KFCurveNodeCopy, CopyFromCopiesOrMovesTheCurves) {
    NodePtr lSource(MakeXYZ("T"));
    FillSeconds(ChildCurve(lSource.get(), 0), {1, 2, 3});
    // Set by hand so that the copy can be seen to carry the candidate time along with the curves.
    lSource->mCandidateTotalTime = Seconds(4);
    NodePtr lCopy(MakeXYZ("T"));
    lCopy->CopyFrom(lSource.get(), false);
    EXPECT_EQ(Values(ChildCurve(lCopy.get(), 0)), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(Values(ChildCurve(lSource.get(), 0)), (std::vector<float>{1, 2, 3}));
    EXPECT_NE(ChildCurve(lCopy.get(), 0), ChildCurve(lSource.get(), 0));
    EXPECT_EQ(lCopy->mCandidateTotalTime, Seconds(4));

    // Taken: the curves move and the source is left without them.
    KFCurve* lMoved = ChildCurve(lSource.get(), 0);
    NodePtr lTaker(MakeNode("T", {"X", "Y", "Z"}));
    lTaker->CopyFrom(lSource.get(), true);
    EXPECT_EQ(ChildCurve(lTaker.get(), 0), lMoved);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ChildCurve(lSource.get(), i), nullptr) << i;

    // A node without a curve gets a full copy of the source's.
    NodePtr lBare(KFCurveNodeCreate("X"));
    // Copies from lCopy, as the children of lSource have just lost their curves.
    lBare->CopyFrom(lCopy->Get(0), false);
    ASSERT_NE(lBare->FCurveGet(), nullptr);
    EXPECT_EQ(Values(lBare->FCurveGet()), (std::vector<float>{1, 2, 3}));
}

TEST(KFCurveNodeCopy, SingleLayerCopyTakesTheLayerType) {
    NodePtr lSource(MakeXYZ("R", KFCL_NOLAYER));
    lSource->SetLayerType(KFCL_QUAT);  // adds W
    ASSERT_EQ(lSource->GetCount(), 4);
    FillSeconds(ChildCurve(lSource.get(), 3), {1});
    // The target starts with three children and another layer type. It has to take over the type,
    // and with it the W child, before there is a place for the fourth curve.
    NodePtr lCopy(MakeXYZ("R"));
    lCopy->SingleLayerCopyFrom(lSource.get(), false);
    EXPECT_EQ(lCopy->GetLayerType(), KFCL_QUAT);
    ASSERT_EQ(lCopy->GetCount(), 4);
    EXPECT_EQ(ChildCurve(lCopy.get(), 3)->KeyGetCount(), 1);
}

TEST(KFCurveNodeCopy, LayerCopyBetweenDifferentIdChains) {
    // The further rows cover an empty target, an empty source that clears the chain, a match that
    // comes only after two layers to drop, and two chains with no id in common.
    struct Case {
        std::initializer_list<int> mOwn;
        std::initializer_list<int> mSource;
    } const kCases[] = {
        {{2, 5}, {1, 5, 7}},  // one made before, one dropped, one kept, one added
        {{}, {3, 4}},
        {{1, 2, 3}, {}},
        {{1, 2, 3}, {3}},
        {{4}, {1, 2, 3}},
    };
    for (Case const& c : kCases) {
        // The bias tells the origins apart: layer 5 holds 105 in the source and 5 in the target,
        // so a value of 100 plus the id can only have been copied.
        NodePtr lSource(MakeLayered(c.mSource, 100.0f));
        NodePtr lOwn(MakeLayered(c.mOwn, 0.0f));
        // Taken before the copy so that the layer's identity can be compared afterwards. It is
        // null in the rows whose target has no layer 5, and the check below is then skipped.
        KFCurveNode* lKept = lOwn->LayerGet(5);
        lOwn->LayerCopyFromRecursive(lSource.get(), false);
        EXPECT_EQ(LayerIds(lOwn.get()), LayerIds(lSource.get()));
        for (KFCurveNode* l = lOwn->LayerGet(); l; l = l->LayerGet()) {
            EXPECT_EQ(ChildCurve(l, 0)->GetValue(), 100.0f + (float)l->GetLayerID());
            EXPECT_EQ(l->GetCount(), 3);
            // Layers point back to the base node that carries them. One still pointing at the
            // source would dangle once that is destroyed.
            EXPECT_EQ(l->ObjectLayerGet(), lOwn.get());
        }
        // A layer of an id both chains hold is copied into, not remade.
        if (lKept && lSource->LayerGet(5)) {
            EXPECT_EQ(lOwn->LayerGet(5), lKept);
        }
    }
}

TEST(KFCurveNodeCopy, LayerCopyIntoANodeThatMakesNoLayers) {
    NodePtr lSource(MakeLayered({1, 2}, 0.0f));
    NodePtr lOwn(MakeXYZ("T"));
    // The source has two layers while this node refuses to make any. Copying that kept asking for
    // the missing layer would never end.
    lOwn->SetMultiLayer(false);
    lOwn->CopyFrom(lSource.get(), false);  // must come back: no layer can be made
    EXPECT_EQ(lOwn->LayerGet(), nullptr);
}

TEST(KFCurveNodeCopy, InsertOrCopyLayer) {
    NodePtr n(MakeLayered({1, 4}, 0.0f));
    NodePtr lSource(MakeXYZ("T"));
    FillSeconds(ChildCurve(lSource.get(), 1), {7, 8});
    // Id 2 falls between the existing 1 and 4, and the new layer must go there to keep the chain
    // in ascending order.
    KFCurveNode* lLayer = n->InsertOrCopyLayer(2, lSource.get());
    ASSERT_NE(lLayer, nullptr);
    EXPECT_EQ(LayerIds(n.get()), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(Values(ChildCurve(lLayer, 1)), (std::vector<float>{7, 8}));
    // Id 4 already exists, so that layer is copied into and returned, and the chain does not grow.
    EXPECT_EQ(n->InsertOrCopyLayer(4, lSource.get()), n->LayerGet(4));
    n->SetMultiLayer(false);
    // Id 6 would need a new layer, which a node without multi-layer support cannot make, so the
    // result is null.
    EXPECT_EQ(n->InsertOrCopyLayer(6, lSource.get()), nullptr);
}

TEST(KFCurveNodeCopy, RangeCopyWithLayers) {
    NodePtr n(MakeLayered({3}, 0.0f));
    FillSeconds(ChildCurve(n.get(), 2), {5, 6, 7});
    FillSeconds(ChildCurve(n->LayerGet(), 0), {1});
    n->LayerGet()->SetVisibility(true);
    n->SetUseQuaternion(true);
    NodePtr lCopy(n->Copy());
    EXPECT_STREQ(lCopy->GetName(), "T");
    // The copied base starts with the flags of a new node and forgets the quaternion setting made
    // above. The layers differ: theirs are carried over, as the visibility set on layer 3 shows
    // further down.
    EXPECT_EQ(lCopy->GetFlags(), (unsigned)KFCURVENODE_NEW_FLAGS);
    EXPECT_FALSE(lCopy->GetUseQuaternion());
    ASSERT_EQ(lCopy->GetCount(), 3);
    EXPECT_STREQ(lCopy->Get(1)->GetName(), "Y");
    EXPECT_EQ(Values(ChildCurve(lCopy.get(), 2)), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(LayerIds(lCopy.get()), (std::vector<int>{3}));
    EXPECT_EQ(lCopy->LayerGet()->GetFlags(), n->LayerGet()->GetFlags());
    EXPECT_EQ(Values(ChildCurve(lCopy->LayerGet(), 0)), (std::vector<float>{1}));
    // The single-layer form leaves the layers out.
    NodePtr lSingle(n->SingleLayerCopy(KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite)));
    EXPECT_EQ(lSingle->LayerGet(), nullptr);
    EXPECT_EQ(Values(ChildCurve(lSingle.get(), 2)), (std::vector<float>{5, 6, 7}));
}

TEST(KFCurveNodeCopy, DeleteRangeOnEveryChannel) {
    NodePtr n(MakeLayered({1}, 0.0f));
    for (int i = 0; i < 3; ++i) FillSeconds(ChildCurve(n.get(), i), {0, 1, 2, 3});
    FillSeconds(ChildCurve(n->LayerGet(), 0), {0, 1, 2, 3});
    // Keys lying exactly on the ends of the range stay. Of the keys at 0, 1, 2 and 3 s only those
    // at 1 and 2 s go.
    EXPECT_TRUE(n->Delete(Seconds(0), Seconds(3)));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Values(ChildCurve(n.get(), i)), (std::vector<float>{0, 3}));
    EXPECT_EQ(ChildCurve(n->LayerGet(), 0)->KeyGetCount(), 4);  // layers untouched
}

TEST(KFCurveNodeCopy, PlainReplaceGoesChildByChild) {
    NodePtr n(MakeXYZ("T"));
    NodePtr lSource(MakeXYZ("T"));
    for (int i = 0; i < 3; ++i) {
        FillSeconds(ChildCurve(n.get(), i), {0, 0, 0, 0});
        // The values differ per child, 10 and 20 for X, 11 and 21 for Y, 12 and 22 for Z, so a
        // curve spliced into the wrong child would be noticed. The target's keys at 0 and 3 s lie
        // outside the range and stay.
        FillAt(ChildCurve(lSource.get(), i), {1.0, 2.0}, {(float)i + 10, (float)i + 20});
    }
    n->Replace(lSource.get(), Seconds(1), Seconds(2), false, false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Values(ChildCurve(n.get(), i)), (std::vector<float>{0, (float)i + 10, (float)i + 20, 0})) << i;
}

TEST(KFCurveNodeCopy, EulerReplaceWithAFlipOnY) {
    // The source's start (180, 170, 180) is the flipped form of (0, 10, 0):
    // the section is brought next to the zero angles, Y mirrored.
    NodePtr n(MakeXYZ("R", KFCL_EULER_XYZ));
    NodePtr lSource(MakeXYZ("R", KFCL_EULER_XYZ));
    for (int i = 0; i < 3; ++i) FillSeconds(ChildCurve(n.get(), i), {0, 0, 0, 0});
    FillAt(ChildCurve(lSource.get(), 0), {1.0, 2.0}, {180, 180});
    // Flipping turns Y into 180 - Y, so 170 and 150 become 10 and 30, while X and Z lose half a
    // turn and end at 0. Flipping only the first key would tear the section apart.
    FillAt(ChildCurve(lSource.get(), 1), {1.0, 2.0}, {170, 150});
    FillAt(ChildCurve(lSource.get(), 2), {1.0, 2.0}, {180, 180});
    n->Replace(lSource.get(), Seconds(1), Seconds(2), false, false);
    EXPECT_EQ(Values(ChildCurve(n.get(), 0)), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Values(ChildCurve(n.get(), 1)), (std::vector<float>{0, 10, 30, 0}));
    EXPECT_EQ(Values(ChildCurve(n.get(), 2)), (std::vector<float>{0, 0, 0, 0}));
}

TEST(KFCurveNodeCopy, EulerReplaceShiftsSectionAndTailByTurns) {
    // The section starts a turn above this node's angles and ends a turn
    // higher still: it comes down one turn, and the tail goes up one.
    NodePtr n(MakeXYZ("R", KFCL_EULER_XYZ));
    NodePtr lSource(MakeXYZ("R", KFCL_EULER_XYZ));
    for (int i = 0; i < 3; ++i) FillSeconds(ChildCurve(n.get(), i), {0, 0, 0, 0});
    FillSeconds(ChildCurve(n.get(), 0), {0, 0, 0, 10});
    // At 1 s the target is at 0, so the section drops by 360 and reads 0 and 370. It now ends
    // about one turn above the old value at 2 s, so the key at 3 s rises from 10 to 370. Without
    // that shift the curve would spin back a whole turn after the splice.
    FillAt(ChildCurve(lSource.get(), 0), {1.0, 2.0}, {360, 730});
    FillAt(ChildCurve(lSource.get(), 1), {1.0, 2.0}, {0, 0});
    FillAt(ChildCurve(lSource.get(), 2), {1.0, 2.0}, {0, 0});
    n->Replace(lSource.get(), Seconds(1), Seconds(2), false, false);
    EXPECT_EQ(Values(ChildCurve(n.get(), 0)), (std::vector<float>{0, 0, 370, 370}));
    EXPECT_EQ(Values(ChildCurve(n.get(), 1)), (std::vector<float>{0, 0, 0, 0}));
    // Missing angle curves leave the node as it was.
    NodePtr lShort(MakeNode("R", {"X", "Y"}, KFCL_EULER_XYZ));
    FillSeconds(ChildCurve(lShort.get(), 0), {1, 1});
    lShort->Replace(lSource.get(), Seconds(0), Seconds(1), false, false);
    EXPECT_EQ(Values(ChildCurve(lShort.get(), 0)), (std::vector<float>{1, 1}));
}

TEST(KFCurveNodeCopy, QuaternionReplaceScalesByTheNormsAndNeedsFourChildren) {
    NodePtr n(MakeNode("R", {"X", "Y", "Z", "W"}, KFCL_QUAT));
    NodePtr lSource(MakeNode("R", {"X", "Y", "Z", "W"}, KFCL_QUAT));
    for (int i = 0; i < 4; ++i) {
        FillSeconds(ChildCurve(n.get(), i), {0, 0, 0, 0});
        FillAt(ChildCurve(lSource.get(), i), {1.0, 2.0}, {0, 0});
    }
    // The target's quaternions have length 2 and the source's length 1. The section is scaled by 2
    // / 1, so W has to read 2 at both ends and the length does not jump at the joins.
    FillSeconds(ChildCurve(n.get(), 3), {2, 2, 2, 2});
    FillAt(ChildCurve(lSource.get(), 3), {1.0, 2.0}, {1, 1});
    n->Replace(lSource.get(), Seconds(1), Seconds(2), false, false);
    KFCurve* w = ChildCurve(n.get(), 3);
    EXPECT_FLOAT_EQ(w->Evaluate(Seconds(1)), 2.0f);
    EXPECT_FLOAT_EQ(w->Evaluate(Seconds(2)), 2.0f);

    // A quaternion node of three children has no W: left alone, nothing read past.
    NodePtr lThree(MakeNode("R", {"X", "Y", "Z"}, KFCL_QUAT));
    NodePtr lThreeSource(MakeNode("R", {"X", "Y", "Z"}, KFCL_QUAT));
    FillSeconds(ChildCurve(lThree.get(), 0), {5, 5});
    FillSeconds(ChildCurve(lThreeSource.get(), 0), {9, 9});
    lThree->Replace(lThreeSource.get(), Seconds(0), Seconds(1), false, false);
    EXPECT_EQ(Values(ChildCurve(lThree.get(), 0)), (std::vector<float>{5, 5}));
    // Called directly as well, so that the child count is respected without Replace in front.
    // Passing means coming back without having read a fourth child.
    lThree->ReplaceForQuaternion(lThreeSource.get(), Seconds(0), Seconds(1), 1.0, 1.0);
}

TEST(KFCurveNodeCopy, DeepChainsAreCopiedWithoutRecursion) {
    KFCurveNode* lDeepest = nullptr;
    // The helper reports the deepest node, the one that gets keys. Everything at the root
    // therefore has to travel through all the levels.
    NodePtr n(MakeChain(100000, &lDeepest));
    FillSeconds(lDeepest->FCurveGet(), {1, 2, 3});
    NodePtr lCopy(n->Copy());
    EXPECT_EQ(lCopy->KeyGetCount(), 3);
    KFCurveNode* lOther = nullptr;
    NodePtr lTarget(MakeChain(100000, &lOther));
    lTarget->CopyFrom(n.get(), false);
    EXPECT_EQ(Values(lOther->FCurveGet()), (std::vector<float>{1, 2, 3}));
    // The range covers the three keys at 0, 1 and 2 s, and the same three come in from the copy,
    // so the count stays 3.
    lTarget->Replace(lCopy.get(), Seconds(0), Seconds(5), false, false);
    EXPECT_EQ(lTarget->KeyGetCount(), 3);
    // Starts before 0 s because a key on the end of the range would be kept.
    EXPECT_TRUE(lTarget->Delete(Seconds(-1), Seconds(5)));
    EXPECT_EQ(lTarget->KeyGetCount(), 0);
}
