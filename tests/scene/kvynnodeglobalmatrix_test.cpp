#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynpath.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

KVynNode::EPivotSet const kSet0 = KVynNode::kSourcePivotSet;
KVynNode::EPivotSet const kSet1 = KVynNode::kDestinationPivotSet;

KVynVector4 V(double pX, double pY, double pZ) { return KVynVector4(pX, pY, pZ, 0.0); }

KVynXMatrix ToX(KVynMatrix const& pMatrix) {
    KVynXMatrix lOut;
    KgeAMatrix& lRows = lOut;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) lRows.m[i][j] = pMatrix.Get(i, j);
    return lOut;
}

void ExpectNear(KVynVector4 const& pExpected, KVynVector4 const& pActual, char const* pWhat) {
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(pExpected[j], pActual[j], 1e-9) << pWhat << " component " << j;
}

void ExpectSameMatrix(KVynXMatrix const& pExpected, KVynXMatrix const& pActual, char const* pWhat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(pExpected.Get(i, j), pActual.Get(i, j), 1e-9) << pWhat << " [" << i << "][" << j << "]";
}

struct GlobalFixture : ::testing::Test {
    KVynNode* Node(char const* pName) { return mManager.CreateKVynNode(pName); }
    KVynSdkManager mManager;
};

}  // namespace

// Hand-computed world matrices: each case builds a small tree, names the
// node to look at and says where it puts a point.
TEST_F(GlobalFixture, HandComputedTable) {
    struct Case {
        char const* mWhat;
        std::function<KVynNode*(GlobalFixture&)> mBuild;
        KVynNode::EPivotSet mSet;
        KVynVector4 mTranslation;  // expected world translation
        KVynVector4 mPoint;        // a point and where the matrix puts it
        KVynVector4 mImage;
    };
    Case const lCases[] = {
        {"translation only",
         [](GlobalFixture& f) {
             KVynNode* n = f.Node("A");
             n->SetDefaultT(V(1, 2, 3));
             return n;
         },
         kSet0, V(1, 2, 3), V(1, 1, 1), V(2, 3, 4)},
        {"active root moves by its pivot",
         [](GlobalFixture& f) {
             KVynNode* n = f.Node("A");
             n->SetPivotState(kSet0, KVynNode::kPivotActive);
             n->SetRotationPivot(kSet0, V(1, 0, 0));
             return n;
         },
         kSet0, V(1, 0, 0), V(0, 0, 0), V(1, 0, 0)},
        {"child pulled back by the active parent's pivot",
         [](GlobalFixture& f) {
             KVynNode* p = f.Node("P");
             KVynNode* c = f.Node("C");
             p->AddChild(c);
             p->SetPivotState(kSet0, KVynNode::kPivotActive);
             p->SetRotationPivot(kSet0, V(1, 0, 0));
             c->SetDefaultT(V(1, 0, 0));
             return c;
         },
         kSet0, V(1, 0, 0), V(0, 0, 0), V(1, 0, 0)},
        {"pull-back carried through the parent's post-rotation",
         [](GlobalFixture& f) {
             // Parent: Rz(90) with translation (1, 0, 0); the pivot (1, 0, 0)
             // taken back through Rz(90) is (0, -1, 0), so the child's own
             // translation is (0, 1, 0), which Rz(90) sends to (-1, 0, 0).
             KVynNode* p = f.Node("P");
             KVynNode* c = f.Node("C");
             p->AddChild(c);
             p->SetPivotState(kSet0, KVynNode::kPivotActive);
             p->SetRotationPivot(kSet0, V(1, 0, 0));
             p->SetPostRotation(kSet0, V(0, 0, 90));
             return c;
         },
         kSet0, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)},
        {"rotation (0, 0, 90) maps X to Y",
         [](GlobalFixture& f) {
             KVynNode* n = f.Node("A");
             n->SetDefaultR(V(0, 0, 90));
             return n;
         },
         kSet0, V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)},
        {"scaling acts before the post-rotation",
         [](GlobalFixture& f) {
             KVynNode* n = f.Node("A");
             n->SetPivotState(kSet0, KVynNode::kPivotActive);
             n->SetPostRotation(kSet0, V(0, 0, 90));
             n->SetDefaultS(V(2, 1, 1));
             return n;
         },
         kSet0, V(0, 0, 0), V(1, 0, 0), V(0, 2, 0)},
        {"pre-rotation acts after the rotation, offset after both",
         [](GlobalFixture& f) {
             KVynNode* n = f.Node("A");
             n->SetPivotState(kSet0, KVynNode::kPivotActive);
             n->SetPreRotation(kSet0, V(90, 0, 0));
             n->SetRotationOffset(kSet0, V(0, 0, 3));
             n->SetDefaultR(V(0, 0, 90));
             // (1, 0, 0) -> Rz(90) -> (0, 1, 0) -> Rx(90) -> (0, 0, 1).
             return n;
         },
         kSet0, V(0, 0, 3), V(1, 0, 0), V(0, 0, 4)},
        {"a set in the reference state ignores its pivots",
         [](GlobalFixture& f) {
             KVynNode* n = f.Node("A");
             n->SetRotationPivot(kSet1, V(5, 5, 5));
             n->SetPreRotation(kSet1, V(0, 0, 90));
             n->SetDefaultT(V(0, 1, 0));
             return n;
         },
         kSet1, V(0, 1, 0), V(1, 0, 0), V(1, 1, 0)},
        {"parent rotation carries the child",
         [](GlobalFixture& f) {
             KVynNode* p = f.Node("P");
             KVynNode* c = f.Node("C");
             p->AddChild(c);
             p->SetDefaultR(V(0, 0, 90));
             p->SetDefaultT(V(0, 0, 1));
             c->SetDefaultT(V(2, 0, 0));
             return c;
         },
         kSet0, V(0, 2, 1), V(0, 0, 0), V(0, 2, 1)},
    };
    for (Case const& lCase : lCases) {
        KVynNode* lNode = lCase.mBuild(*this);
        KVynXMatrix const lGlobal = ToX(lNode->GetGlobalMatrix(lCase.mSet, true));
        ExpectNear(lCase.mTranslation, lNode->GetGlobalT(lCase.mSet), lCase.mWhat);
        ExpectNear(lCase.mImage, lGlobal.MultT(lCase.mPoint), lCase.mWhat);
        EXPECT_EQ(0.0, lNode->GetGlobalT(lCase.mSet)[3]) << lCase.mWhat;
    }
}

TEST_F(GlobalFixture, RotationOrderIsNotConsulted) {
    KVynVector4 const lT = V(1, 2, 3), lR = V(30, 40, 50), lS = V(1, 2, 3);
    KVynXMatrix const lXYZ(lT, lR, lS);
    for (ERotationOrder lOrder : {kEulerXYZ, kEulerZYX, kEulerYZX, kSphericXYZ}) {
        KVynNode* lNode = Node("A");
        lNode->SetRotationOrder(kSet0, lOrder);
        lNode->SetPivotState(kSet0, KVynNode::kPivotActive);
        lNode->SetDefaultT(lT);
        lNode->SetDefaultR(lR);
        lNode->SetDefaultS(lS);
        ExpectSameMatrix(lXYZ, ToX(lNode->GetGlobalMatrix(kSet0, true)), "order");
        ExpectNear(lR, lNode->GetGlobalR(kSet0), "rotation read back");
        ExpectNear(lS, lNode->GetGlobalS(kSet0), "scaling read back");
    }
}

TEST_F(GlobalFixture, DecompositionOfMirrorsAndZeroScales) {
    KVynNode* lNode = Node("A");
    // A mirror: every scale negative, the rotation of the negated rows.
    lNode->SetDefaultS(V(-1, 1, 1));
    ExpectNear(V(-1, -1, -1), lNode->GetGlobalS(kSet0, true), "mirror scaling");
    KVynVector4 const lR = lNode->GetGlobalR(kSet0);
    KVynXMatrix lRebuilt(V(0, 0, 0), lR, V(-1, -1, -1));
    ExpectSameMatrix(ToX(lNode->GetGlobalMatrix(kSet0)), lRebuilt, "mirror rebuilt");

    // Zero scales never divide by zero: no axis at all reads as rotation 0,
    // one lost axis keeps the rotation the others show.
    lNode->SetDefaultR(V(0, 0, 90));
    lNode->SetDefaultS(V(0, 0, 0));
    ExpectNear(V(0, 0, 0), lNode->GetGlobalR(kSet0, true), "all axes lost");
    ExpectNear(V(0, 0, 0), lNode->GetGlobalS(kSet0), "all axes lost");
    lNode->SetDefaultS(V(0, 1, 1));
    ExpectNear(V(0, 0, 90), lNode->GetGlobalR(kSet0, true), "one axis lost");
    ExpectNear(V(0, 1, 1), lNode->GetGlobalS(kSet0), "one axis lost");
}

TEST_F(GlobalFixture, CacheStaysUntilForcedAndForcingRefreshesTheTree) {
    KVynNode* lRoot = Node("R");
    KVynNode* lA = Node("A");
    KVynNode* lB = Node("B");
    lRoot->AddChild(lA);
    lRoot->AddChild(lB);
    lRoot->SetDefaultT(V(1, 0, 0));
    EXPECT_FALSE(lA->GetPivotSet(kSet0)->mGlobalMatrixValid);
    // A miss on one node computes every node of the tree.
    ExpectNear(V(1, 0, 0), lA->GetGlobalT(kSet0), "first read");
    EXPECT_TRUE(lB->GetPivotSet(kSet0)->mGlobalMatrixValid);
    EXPECT_TRUE(lRoot->GetPivotSet(kSet0)->mGlobalMatrixValid);

    lRoot->SetDefaultT(V(5, 0, 0));
    ExpectNear(V(1, 0, 0), lA->GetGlobalT(kSet0), "stale");
    ExpectNear(V(1, 0, 0), lB->GetGlobalT(kSet0, false), "stale sibling");
    // Forcing on one leaf recomputes from the root, its sibling included.
    ExpectNear(V(5, 0, 0), lA->GetGlobalT(kSet0, true), "forced");
    ExpectNear(V(5, 0, 0), lB->GetGlobalT(kSet0, false), "sibling refreshed");

    // A hierarchy change does not clear the cache either.
    lRoot->RemoveChild(lB);
    ExpectNear(V(5, 0, 0), lB->GetGlobalT(kSet0), "moved, stale");
    ExpectNear(V(0, 0, 0), lB->GetGlobalT(kSet0, true), "moved, forced");
    // Resetting the node clears its caches.
    lRoot->Reset();
    EXPECT_FALSE(lRoot->GetPivotSet(kSet0)->mGlobalMatrixValid);
}

TEST_F(GlobalFixture, SetsAreCachedIndependently) {
    KVynNode* lNode = Node("A");
    lNode->SetPivotState(kSet1, KVynNode::kPivotActive);
    lNode->SetRotationPivot(kSet1, V(0, 7, 0));
    ExpectNear(V(0, 7, 0), lNode->GetGlobalT(kSet1), "set 1");
    EXPECT_FALSE(lNode->GetPivotSet(kSet0)->mGlobalMatrixValid);
    EXPECT_TRUE(ToX(lNode->GetPivotSet(kSet0)->mGlobalMatrix) == KVynXMatrix());
    ExpectNear(V(0, 0, 0), lNode->GetGlobalT(kSet0), "set 0");
    // A set that does not exist reads as the identity and caches nothing.
    KVynNode::EPivotSet const lBad = static_cast<KVynNode::EPivotSet>(2);
    EXPECT_TRUE(ToX(lNode->GetGlobalMatrix(lBad, true)) == KVynXMatrix());
    lNode->ComputeGlobalMatrix(lBad);
}

// Nodes whose sets were never written compute, cache and read their world
// matrices without making the pivot pair; a pivot state written alone does
// not make it either. The pair made later takes over the states and the
// caches as they are (stale ones stay stale), and a reset clears them.
TEST_F(GlobalFixture, WorldMatricesOfUnwrittenSetsMakeNoPair) {
    KVynNode* lRoot = Node("R");
    KVynNode* lChild = Node("C");
    lRoot->AddChild(lChild);
    lRoot->SetDefaultT(V(0, 0, 2));
    lRoot->SetDefaultR(V(0, 0, 90));
    lChild->SetDefaultT(V(1, 0, 0));
    lChild->SetPivotState(kSet1, KVynNode::kPivotActive);
    ExpectNear(V(0, 1, 2), lChild->GetGlobalT(kSet0), "child");
    EXPECT_TRUE(lRoot->IsGlobalMatrixCached(kSet0));
    EXPECT_FALSE(lRoot->IsGlobalMatrixCached(kSet1));
    KVynNode::EPivotState lState = KVynNode::kPivotReference;
    lChild->GetPivotState(kSet1, lState);
    EXPECT_EQ(KVynNode::kPivotActive, lState);
    for (KVynNode* lNode : {lRoot, lChild}) EXPECT_EQ(nullptr, lNode->GetPropertySet()->mPivots.Find(kSet0));

    // Stale until forced, as with a made pair; the pair takes the cache.
    lRoot->SetDefaultT(V(0, 0, 5));
    KVynMatrix const& lHeld = lChild->GetGlobalMatrix(kSet0);
    lChild->SetScalingPivot(kSet0, V(0, 3, 0));
    ASSERT_NE(nullptr, lChild->GetPropertySet()->mPivots.Find(kSet0));
    EXPECT_TRUE(lChild->GetPivotSet(kSet0)->mGlobalMatrixValid);
    EXPECT_EQ(KVynNode::kPivotActive, lChild->GetPivotSet(kSet1)->mPivotState);
    EXPECT_EQ(KVynNode::kPivotReference, lChild->GetPivotSet(kSet0)->mPivotState);
    ExpectNear(V(0, 1, 2), lChild->GetGlobalT(kSet0), "stale in the pair");
    EXPECT_EQ(2.0, lHeld.Get(3, 2));
    ExpectNear(V(0, 1, 5), lChild->GetGlobalT(kSet0, true), "forced");

    lRoot->SetPivotState(kSet0, KVynNode::kPivotActive);
    lRoot->Reset();
    EXPECT_FALSE(lRoot->IsGlobalMatrixCached(kSet0));
    lRoot->GetPivotState(kSet0, lState);
    EXPECT_EQ(KVynNode::kPivotReference, lState);
    EXPECT_EQ(nullptr, lRoot->GetPropertySet()->mPivots.Find(kSet0));
}

// Each set's world matrix is cached apart from the other's while the pair
// is not made; making the pair takes over the one cached, and a reset
// drops it.
TEST_F(GlobalFixture, EachUnmadeSetCachesItsOwnWorldMatrix) {
    struct Case {
        KVynNode::EPivotSet mCached;
        KVynNode::EPivotSet mOther;
    };
    for (Case const& lCase : {Case{kSet0, kSet1}, Case{kSet1, kSet0}}) {
        KVynNode* lRoot = Node("R");
        KVynNode* lChild = Node("C");
        lRoot->AddChild(lChild);
        lRoot->SetDefaultT(V(0, 0, 2));
        lChild->SetDefaultT(V(1, 0, 0));
        ExpectNear(V(1, 0, 2), lChild->GetGlobalT(lCase.mCached), "first");
        for (KVynNode* lNode : {lRoot, lChild}) {
            EXPECT_TRUE(lNode->IsGlobalMatrixCached(lCase.mCached)) << lCase.mCached;
            EXPECT_FALSE(lNode->IsGlobalMatrixCached(lCase.mOther)) << lCase.mCached;
            EXPECT_EQ(nullptr, lNode->GetPropertySet()->mPivots.Find(kSet0)) << lCase.mCached;
        }
        // A stale cache reads stale in the pair made from it.
        lRoot->SetDefaultT(V(0, 0, 7));
        ASSERT_NE(nullptr, lChild->GetPivotSet(lCase.mCached));
        EXPECT_TRUE(lChild->GetPivotSet(lCase.mCached)->mGlobalMatrixValid) << lCase.mCached;
        EXPECT_FALSE(lChild->GetPivotSet(lCase.mOther)->mGlobalMatrixValid) << lCase.mCached;
        ExpectNear(V(1, 0, 2), lChild->GetGlobalT(lCase.mCached), "stale in the pair");
        ExpectNear(V(1, 0, 7), lChild->GetGlobalT(lCase.mOther), "other computed");
        ExpectNear(V(1, 0, 7), lChild->GetGlobalT(lCase.mCached, true), "forced");

        // Unmade again, the root's cache is gone and comes back fresh.
        lRoot->GetGlobalT(lCase.mCached);
        lRoot->Reset();
        EXPECT_FALSE(lRoot->IsGlobalMatrixCached(lCase.mCached)) << lCase.mCached;
        EXPECT_EQ(nullptr, lRoot->GetPropertySet()->mPivots.Find(kSet0)) << lCase.mCached;
    }
}

TEST_F(GlobalFixture, ComputeOnASubtreeReadsItsParent) {
    KVynNode* lRoot = Node("R");
    KVynNode* lChild = Node("C");
    lRoot->AddChild(lChild);
    lRoot->SetDefaultT(V(0, 0, 2));
    lChild->SetDefaultT(V(1, 0, 0));
    // The parent's stale cache is brought up to date first.
    lChild->ComputeGlobalMatrix(kSet0);
    ExpectNear(V(1, 0, 2), lChild->GetGlobalT(kSet0), "child");
    EXPECT_TRUE(lRoot->GetPivotSet(kSet0)->mGlobalMatrixValid);
}

// Both styles give back the local matrix they started from when the
// parent has no shear; the output may be an input.
TEST(NodeMatrixStyles, RoundTrips) {
    KVynXMatrix const lParent(V(1, -2, 3), V(10, 20, 30), V(2, 3, 0.5));
    KVynXMatrix const lLocal(V(4, 5, 6), V(-15, 25, 60), V(1.5, 1, 2));
    typedef void (*Style)(KVynXMatrix&, KVynXMatrix&, KVynXMatrix&);
    struct Pair {
        char const* mWhat;
        Style mGlobal;
        Style mLocal;
    };
    Pair const lPairs[] = {
        {"affine", &KVynNode::ComputeGlobalMatrixVynStyle, &KVynNode::ComputeLocalMatrixVynStyle},
        {"split", &KVynNode::ComputeGlobalMatrixTolvaneStyle, &KVynNode::ComputeLocalMatrixTolvaneStyle},
    };
    for (Pair const& lPair : lPairs) {
        KVynXMatrix lP(lParent), lL(lLocal), lG, lBack;
        lPair.mGlobal(lG, lP, lL);
        lPair.mLocal(lBack, lP, lG);
        ExpectSameMatrix(lLocal, lBack, lPair.mWhat);
        // In place: the result written over an input.
        KVynXMatrix lInPlace(lLocal);
        lPair.mGlobal(lInPlace, lP, lInPlace);
        ExpectSameMatrix(lG, lInPlace, lPair.mWhat);
        lPair.mLocal(lInPlace, lP, lInPlace);
        ExpectSameMatrix(lLocal, lInPlace, lPair.mWhat);
    }
    // The affine style is the plain product: local first, then the parent.
    KVynXMatrix lP(lParent), lL(lLocal), lG;
    KVynNode::ComputeGlobalMatrixVynStyle(lG, lP, lL);
    ExpectSameMatrix(lP * lL, lG, "product");
}

TEST(NodeMatrixStyles, SplitStyleKeepsRotationAndScaleApart) {
    // A parent scaled (2, 1, 1) and a child turned Rz(90): the split style
    // multiplies the scales axis by axis and composes pure rotations, the
    // affine one shears.
    KVynXMatrix lParent(V(0, 0, 0), V(0, 0, 0), V(2, 1, 1));
    KVynXMatrix lLocal(V(1, 0, 0), V(0, 0, 90), V(1, 1, 1));
    KVynXMatrix lSplit, lAffine;
    KVynNode::ComputeGlobalMatrixTolvaneStyle(lSplit, lParent, lLocal);
    KVynNode::ComputeGlobalMatrixVynStyle(lAffine, lParent, lLocal);
    ExpectSameMatrix(KVynXMatrix(V(2, 0, 0), V(0, 0, 90), V(2, 1, 1)), lSplit, "split");
    ExpectNear(V(0, 1, 0), lAffine.MultT(V(1, 0, 0)) - lAffine.GetT(), "affine image of X");

    // A parent with a collapsed axis: the local scale on that axis is 0,
    // never a division by zero.
    KVynXMatrix lFlat(V(0, 0, 0), V(0, 0, 0), V(1, 0, 1));
    KVynXMatrix lGlobal(V(1, 1, 1), V(0, 0, 0), V(1, 0, 1)), lBack;
    KVynNode::ComputeLocalMatrixTolvaneStyle(lBack, lFlat, lGlobal);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(std::isfinite(lBack.Get(i, j)));
    ExpectNear(V(1, 0, 1), lBack.GetS(), "collapsed axis");
}

namespace {

using vyntest::OnSmallStack;
int const kChainDepthNodeglobalmatrix = vyntest::kDeepChainDepth;

}  // namespace

// One chain for every walk along the depth (building it dominates the
// cost): world matrices, paths and both conversions.
TEST_F(GlobalFixture, DeepChainWalksOnASmallStack) {
    std::vector<KVynNode*> lChain;
    for (int i = 0; i < kChainDepthNodeglobalmatrix; ++i) {
        lChain.push_back(Node(("N" + std::to_string(i)).c_str()));
        lChain.back()->SetDefaultT(V(1, 0, 0));
        lChain.back()->SetPivotState(kSet0, KVynNode::kPivotActive);
        lChain.back()->SetRotationPivot(kSet0, V(0, 1, 0));
    }
    for (int i = kChainDepthNodeglobalmatrix - 1; i > 0; --i) ASSERT_TRUE(lChain[i - 1]->AddChild(lChain[i]));
    KVynNode* lLeaf = lChain.back();
    OnSmallStack([&]() {
        // Each node's pivot is taken back by its children: only the leaf's
        // own pivot stays.
        ExpectNear(V(kChainDepthNodeglobalmatrix, 1, 0), lLeaf->GetGlobalT(kSet0, true), "leaf");
        EXPECT_EQ(kChainDepthNodeglobalmatrix / 2.0, lChain[kChainDepthNodeglobalmatrix / 2 - 1]->GetGlobalT(kSet0)[0]);
        lChain[kChainDepthNodeglobalmatrix / 2]->ComputeGlobalMatrix(kSet1);
        EXPECT_EQ(static_cast<double>(kChainDepthNodeglobalmatrix), lLeaf->GetGlobalT(kSet1)[0]);

        KVynPath lPath(lLeaf);
        EXPECT_EQ(kChainDepthNodeglobalmatrix - 1, lPath.GetParentCount());
        EXPECT_EQ(lChain[0], lPath.GetRootNode());
        EXPECT_EQ(lLeaf, lPath.GetParentNode(kChainDepthNodeglobalmatrix - 1));

        // To the reference set: the root gains its pivot, every other node
        // its own pivot less its parent's, which is nothing.
        lChain[0]->ConvertPivotAnimation(kSet1, 30.0, true);
        KVynVector4 lT;
        EXPECT_EQ(1.0, lChain[0]->GetDefaultT(lT)[1]);
        EXPECT_EQ(0.0, lLeaf->GetDefaultT(lT)[1]);
        ExpectNear(V(kChainDepthNodeglobalmatrix, 1, 0), lLeaf->GetGlobalT(kSet1, true), "leaf, converted");
        lChain[0]->ConvertPivotAnimationRecursive(kSet1, 30.0, true);
    });
}
