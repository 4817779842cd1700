/*
 * Checks that a path describes a node by the child indexes leading to it from its root. The
 * fixture builds one small tree per test; the tests make paths to its nodes, read back steps and
 * ancestors, then copy, compare and reset them. Ancestors are found by following the steps at the
 * time of the call, so a later change to the tree shows in the answer.
 */
#include <gtest/gtest.h>

#include "scene/kvynnode.h"
#include "scene/kvynpath.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Root R with one child A; A has children B0, B1, B2.
struct PathFixture : ::testing::Test {
    // The order of the AddChild calls fixes the steps: mB[i] becomes child i of mA.
    PathFixture() {
        mRoot = mManager.CreateKVynNode("R");
        mA = mManager.CreateKVynNode("A");
        mRoot->AddChild(mA);
        for (int i = 0; i < 3; ++i) {
            mB[i] = mManager.CreateKVynNode(i == 0 ? "B0" : (i == 1 ? "B1" : "B2"));
            mA->AddChild(mB[i]);
        }
    }
    KVynSdkManager mManager;
    KVynNode* mRoot;
    KVynNode* mA;
    KVynNode* mB[3];
};

}  // namespace

TEST_F(PathFixture, RootHasNoSteps) {
    KVynPath lPath(mRoot);
    EXPECT_EQ(0, lPath.GetParentCount());
    EXPECT_EQ(mRoot, lPath.GetNode());
    EXPECT_EQ(mRoot, lPath.GetRootNode());
    // Index 0 is the root itself, so valid indexes run from 0 to GetParentCount() inclusive.
    EXPECT_EQ(mRoot, lPath.GetParentNode(0));
    EXPECT_EQ(nullptr, lPath.GetParentNode(1));
}

TEST_F(PathFixture, ThirdChildOfTheOnlyChild) {
    KVynPath lPath(mB[2]);
    ASSERT_EQ(2, lPath.GetParentCount());
    // Child 0 of R is A, and child 2 of A is B2, hence steps 0 and 2.
    EXPECT_EQ(0, lPath.GetStep(0));
    EXPECT_EQ(2, lPath.GetStep(1));
    EXPECT_EQ(mRoot, lPath.GetRootNode());
    EXPECT_EQ(mRoot, lPath[0]);
    EXPECT_EQ(mA, lPath.GetParentNode(1));
    EXPECT_EQ(mB[2], lPath.GetParentNode(2));
    EXPECT_STREQ(mB[2]->GetName(), lPath.GetParentNodeName(2));
    // Out of range on either side: refused.
    EXPECT_EQ(nullptr, lPath.GetParentNode(3));
    EXPECT_EQ(nullptr, lPath.GetParentNode(-1));
    EXPECT_EQ(nullptr, lPath.GetParentNodeName(3));
}

TEST_F(PathFixture, SetTwiceDescribesTheSecondNodeOnly) {
    KVynPath lPath(mB[2]);
    EXPECT_TRUE(lPath.Set(mA));
    EXPECT_EQ(1, lPath.GetParentCount());
    EXPECT_EQ(0, lPath.GetStep(0));
    EXPECT_EQ(mA, lPath.GetNode());

    // Copies keep node, root and steps; the old steps go.
    KVynPath lCopy(mB[1]);
    lCopy = lPath;
    EXPECT_EQ(1, lCopy.GetParentCount());
    EXPECT_EQ(mA, lCopy.GetNode());
    EXPECT_EQ(mRoot, lCopy.GetRootNode());
    KVynPath lConstructed(lCopy);
    EXPECT_TRUE(lConstructed == lPath);
    KVynPath& lSame = lConstructed;
    // Self-assignment must not drop the steps before they are copied.
    lConstructed = lSame;
    EXPECT_EQ(1, lConstructed.GetParentCount());
}

TEST_F(PathFixture, EqualStepsInTwoTreesCompareEqual) {
    KVynNode* lOtherRoot = mManager.CreateKVynNode("R2");
    KVynNode* lOtherA = mManager.CreateKVynNode("A2");
    lOtherRoot->AddChild(lOtherA);
    KVynNode* lLast = nullptr;
    for (int i = 0; i < 3; ++i) {
        lLast = mManager.CreateKVynNode(i == 0 ? "C0" : (i == 1 ? "C1" : "C2"));
        lOtherA->AddChild(lLast);
    }
    // Both paths hold steps 0 and 2; names and roots take no part in the comparison.
    EXPECT_TRUE(KVynPath(lLast) == KVynPath(mB[2]));
    EXPECT_FALSE(KVynPath(lLast) == KVynPath(mB[1]));
    EXPECT_FALSE(KVynPath(lOtherA) == KVynPath(mB[0]));
    EXPECT_TRUE(KVynPath(lOtherRoot) == KVynPath(mRoot));
    // An empty path has no steps, just like a root's.
    EXPECT_TRUE(KVynPath() == KVynPath(mRoot));
}

TEST_F(PathFixture, BadNodesAreRefused) {
    KVynPath lPath(mB[1]);
    // A refused Set clears the path instead of keeping the old node.
    EXPECT_FALSE(lPath.Set(static_cast<KVynNode*>(nullptr)));
    EXPECT_EQ(nullptr, lPath.GetNode());
    EXPECT_EQ(nullptr, lPath.GetRootNode());
    EXPECT_EQ(0, lPath.GetParentCount());
    EXPECT_EQ(nullptr, lPath.GetParentNode(0));
    EXPECT_EQ(nullptr, lPath.GetParentNodeName(0));

    // A step that no longer leads anywhere reads as null.
    lPath.Set(mB[2]);
    // With B0 and B1 gone, B2 is child 0, and the recorded step 2 points past the end.
    mA->RemoveChild(mB[0]);
    mA->RemoveChild(mB[1]);
    EXPECT_EQ(mA, lPath.GetParentNode(1));
    EXPECT_EQ(nullptr, lPath.GetParentNode(2));
}
