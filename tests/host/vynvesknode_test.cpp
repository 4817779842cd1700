// The host-side scene node and its manager on the strict stand-in host:
// defaults, stored paths and shapes, the user-property name map, the
// manager's node kind and matcher, and finding a node by its host path.
#include "host/vynvesknode.h"

#include <gtest/gtest.h>

#include <string>

#include "host/vynveskdagpath.h"
#include "host/vynvesksdkmanager.h"
#include "hostimport/import/vynveskmergenodematcher.h"
#include "scene/kvynscene.h"
#include "vesk/mselectionlist.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Every test makes its nodes through the fixture's manager and holds them as plain pointers. No
// test deletes one itself: a node goes either through DestroyVynVeskNode or with the manager.
class VynVeskNodeTest : public vesktest::VeskTest {
protected:
    // Resolves a host name by way of a selection list, as the host offers the path only from a
    // list entry. The checks are EXPECT and not ASSERT because ASSERT needs a function that
    // returns void. With an unknown name the test therefore goes on with the path as it was
    // default-made, and the message shows which name failed.
    MDagPath PathOf(char const* pName) {
        MSelectionList lList;
        EXPECT_TRUE(lList.add(pName)) << pName;
        MDagPath lPath;
        EXPECT_TRUE(lList.getDagPath(0, lPath)) << pName;
        return lPath;
    }

    // GoogleTest builds a new fixture object for each test, so nodes and names made in one test
    // can't be found in the next.
    VynVeskSdkManager mManager{VynVeskSdkManager::eImport};
};

// Reads a node made without a path before anything is set, then uses the setters. A changed
// default shows in the first half, a setter that loses a value in the second.
TEST_F(VynVeskNodeTest, NewNodeHoldsTheTableValues) {
    VynVeskNode* lNode = mManager.CreateVynVeskNode("hip", nullptr);
    ASSERT_NE(lNode, nullptr);
    // The name is given bare and comes back with the class prefix, so "hip" reads as "Model::hip".
    EXPECT_STREQ(lNode->GetName(), "Model::hip");
    EXPECT_EQ(lNode->GetDagPath(), nullptr);
    EXPECT_EQ(lNode->GetShapeObject(), nullptr);
    KgeTVector const& lT = lNode->GetGlobalTranslation();
    EXPECT_EQ(lT.x, 0.0);
    EXPECT_EQ(lT.y, 0.0);
    EXPECT_EQ(lT.z, 0.0);
    EXPECT_EQ(lT.w, 1.0);
    EXPECT_EQ(lNode->GetGlobalRotation().x, 0.0);
    EXPECT_EQ(lNode->GetGlobalScaling().x, 1.0);
    EXPECT_EQ(lNode->GetGlobalScaling().z, 1.0);
    EXPECT_EQ(lNode->GetRelativePivot()[1], 0.0);
    // A fresh node reads -1, which keeps it apart from a node whose shape index was set to 0.
    EXPECT_EQ(lNode->GetShapeIndex(), -1);
    EXPECT_TRUE(lNode->mNamespace.IsEmpty());
    EXPECT_EQ(lNode->mClusterName, MString(""));
    EXPECT_FALSE(lNode->mNamespaceStart);
    EXPECT_FALSE(lNode->mMatched);
    EXPECT_FALSE(lNode->mUNonUniformKnot);
    EXPECT_FALSE(lNode->mVNonUniformKnot);
    EXPECT_FALSE(lNode->mMeshMismatch);
    EXPECT_EQ(lNode->mUserPropertyNames.GetCount(), 0);

    // The translation's fourth component stays 1 whatever is given.
    lNode->SetGlobalTranslation(KgeTVector{1.0, 2.0, 3.0, 7.0});
    // The vector given ends in 7.0, but w reads back as 1.0 while z arrives as the 3.0 that was
    // given.
    EXPECT_EQ(lNode->GetGlobalTranslation().z, 3.0);
    EXPECT_EQ(lNode->GetGlobalTranslation().w, 1.0);
    double const lPivot[3] = {4.0, 5.0, 6.0};
    lNode->SetRelativePivot(lPivot);
    EXPECT_EQ(lNode->GetRelativePivot()[2], 6.0);
    lNode->SetShapeIndex(3);
    EXPECT_EQ(lNode->GetShapeIndex(), 3);
}

// The namespace text through what the stages give it: set, replaced,
// emptied, copied from another node, and read as a whole string.
TEST_F(VynVeskNodeTest, NamespaceTextThroughItsAssignments) {
    VynVeskNode* lNode = mManager.CreateVynVeskNode("arm", nullptr);
    VynVeskNode* lOther = mManager.CreateVynVeskNode("leg", nullptr);
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lOther, nullptr);
    // One row is one assignment. The rows run in order on the same node, so each also has to
    // replace what the row before it left behind, such as "rig:arm" giving way to an empty text.
    struct Step {
        char const* mGiven;  // null: the other node's text
        // Picks which assignment runs, from a KString or from plain characters; both have to end
        // in the same text.
        bool mAsKString;
        char const* mSeen;
    } const kSteps[] = {
        {"rig", false, "rig"}, {"rig:arm", true, "rig:arm"}, {"", true, ""},
        {"b", false, "b"},     {nullptr, false, "ns"},      {"", false, ""},
    };
    // Has to be set before the loop, because the row with a null mGiven copies this text and
    // expects "ns".
    lOther->mNamespace = KString("ns");
    for (Step const& lStep : kSteps) {
        SCOPED_TRACE(lStep.mSeen);
        // The null test comes first, since the other two branches hand mGiven on as a string.
        if (!lStep.mGiven)
            lNode->mNamespace = lOther->mNamespace;
        else if (lStep.mAsKString)
            lNode->mNamespace = KString(lStep.mGiven);
        else
            lNode->mNamespace = lStep.mGiven;
        EXPECT_STREQ(lNode->mNamespace.ToChars(), lStep.mSeen);
        // The first character of mSeen is the terminator just when the text is empty, so IsEmpty
        // is checked against the same row.
        EXPECT_EQ(lNode->mNamespace.IsEmpty(), *lStep.mSeen == 0);
        // Binding to a KString reference proves that callers can pass the namespace on wherever a
        // whole string is wanted.
        KString const& lWhole = lNode->mNamespace;
        EXPECT_STREQ(lWhole.ToChars(), lStep.mSeen);
    }
    // The copy is the node's own: the other node's text stays.
    EXPECT_STREQ(lOther->mNamespace.ToChars(), "ns");
}

TEST_F(VynVeskNodeTest, PathAndShapeAreCopiesUntilCleared) {
    // The locator is made under the transform, so "a" names a path to a transform and "aShape" one
    // to a shape.
    Cmd("createNode transform -n a; createNode locator -n aShape -p a");
    MDagPath lPath = PathOf("a");
    VynVeskNode* lNode = mManager.CreateVynVeskNode("a", &lPath);
    ASSERT_NE(lNode->GetDagPath(), nullptr);
    // Different addresses but equal values: the node holds its own copy, so the caller's path may
    // go out of scope.
    EXPECT_NE(lNode->GetDagPath(), &lPath);
    EXPECT_EQ(*lNode->GetDagPath(), lPath);
    EXPECT_EQ(lNode->GetDagPath()->fullPathName(), "|a");
    // Null clears the stored path, and the setter returns what is stored afterwards, here null.
    EXPECT_EQ(lNode->SetDagPath(nullptr), nullptr);
    EXPECT_EQ(lNode->GetDagPath(), nullptr);

    MObject lShape = PathOf("aShape").node();
    // The setter returns a pointer to the stored shape; it is dereferenced so that the objects are
    // compared and not their addresses.
    EXPECT_EQ(*lNode->SetShapeObject(&lShape), lShape);
    EXPECT_EQ(*lNode->GetShapeObject(), lShape);
    lNode->SetShapeObject(nullptr);
    EXPECT_EQ(lNode->GetShapeObject(), nullptr);
}

// User properties whose names differ only in case must stay apart, or one would be read for the
// other.
TEST_F(VynVeskNodeTest, UserPropertyNamesKeepLetterCase) {
    VynVeskNode* lNode = mManager.CreateVynVeskNode("a", nullptr);
    EXPECT_TRUE(lNode->mUserPropertyNames.IsCaseSensitive());
    lNode->AddUserPropertyName("Weight", "weightA");
    lNode->AddUserPropertyName("weight", "weightB");
    lNode->AddUserPropertyName("Weight", "weightC");  // a repeat is kept and freed too
    ASSERT_NE(lNode->GetUserPropertyName("weight"), nullptr);
    EXPECT_EQ(*lNode->GetUserPropertyName("weight"), "weightB");
    // "Weight" was added twice, with weightA and weightC. Only a non-null result is asked for, so
    // the test does not fix which of the two a lookup returns.
    ASSERT_NE(lNode->GetUserPropertyName("Weight"), nullptr);
    EXPECT_EQ(lNode->GetUserPropertyName("WEIGHT"), nullptr);
    // The count is of entries and not of distinct names: Weight, weight and Weight again make 3.
    EXPECT_EQ(lNode->mUserPropertyNames.GetCount(), 3);
    // The sanitiser build checks the destructor frees every value.
    EXPECT_TRUE(mManager.DestroyVynVeskNode(lNode, false));
}

TEST_F(VynVeskNodeTest, ManagerMakesHostNodesAndOneMatcher) {
    EXPECT_EQ(mManager.GetMode(), VynVeskSdkManager::eImport);
    EXPECT_EQ(VynVeskSdkManager(VynVeskSdkManager::eExport).GetMode(), VynVeskSdkManager::eExport);
    // Every node, the scene's own included, is a host node.
    KVynScene* lScene = mManager.CreateKVynScene();
    ASSERT_NE(lScene, nullptr);
    // The cast gives null for a plain scene node, so it shows that the generic creation path makes
    // the host's node type too.
    EXPECT_NE(dynamic_cast<VynVeskNode*>(lScene->GetRootNode()), nullptr);
    EXPECT_NE(dynamic_cast<VynVeskNode*>(mManager.CreateKVynNode("x")), nullptr);

    VynVeskNode* lNode = mManager.CreateVynVeskNode("gone", nullptr);
    EXPECT_TRUE(mManager.DestroyVynVeskNode(lNode, false));
    // The name must be gone from the manager's lookup as well; lNode itself dangles from here on.
    EXPECT_EQ(mManager.FindKVynNode("gone"), nullptr);

    VynVeskMergeNodeMatcher* lMatcher = mManager.CreateVynVeskMergeNodeMatcher();
    ASSERT_NE(lMatcher, nullptr);
    // A second call while a matcher exists hands back the same one, so callers share it and
    // whatever it holds.
    EXPECT_EQ(mManager.CreateVynVeskMergeNodeMatcher(), lMatcher);
    EXPECT_EQ(&lMatcher->GetSdkManager(), &mManager);
    EXPECT_EQ(lMatcher->GetImportDriver(), nullptr);
    // Null is accepted and gives true, while the call with the live matcher gives false. lMatcher
    // must not be used after that second call.
    EXPECT_TRUE(mManager.DestroyVynVeskMergeNodeMatcher(nullptr));
    EXPECT_FALSE(mManager.DestroyVynVeskMergeNodeMatcher(lMatcher));
    // Made again after a destroy; the manager's end destroys it.
    EXPECT_NE(mManager.CreateVynVeskMergeNodeMatcher(), nullptr);
}

TEST_F(VynVeskNodeTest, NodeFoundByItsHostPath) {
    Cmd("createNode transform -n a; createNode transform -n b -p a; createNode transform -n c -p a");
    MDagPath lA = PathOf("a"), lB = PathOf("b"), lC = PathOf("c");
    VynVeskNode* lRoot = mManager.CreateVynVeskNode("root", nullptr);
    VynVeskNode* lNodeA = mManager.CreateVynVeskNode("a", &lA);
    VynVeskNode* lNodeB = mManager.CreateVynVeskNode("b", &lB);
    // c1 and c2 hold the same host path on purpose, so that the search has two right answers and
    // its order can be seen.
    VynVeskNode* lNodeC1 = mManager.CreateVynVeskNode("c1", &lC);
    VynVeskNode* lNodeC2 = mManager.CreateVynVeskNode("c2", &lC);
    lRoot->AddChild(lNodeA);
    // The order of these three calls matters: c1 becomes the first child and c2 the last, with b
    // between them, and the check on lC depends on it.
    lNodeA->AddChild(lNodeC1);
    lNodeA->AddChild(lNodeB);
    lNodeA->AddChild(lNodeC2);
    EXPECT_EQ(GetVynNodeFromDagPath(lRoot, &lA), lNodeA);
    EXPECT_EQ(GetVynNodeFromDagPath(lRoot, &lB), lNodeB);
    // The last child's subtree is searched first.
    EXPECT_EQ(GetVynNodeFromDagPath(lRoot, &lC), lNodeC2);
    // A camera the host scene has from the start: a valid path that none of the nodes holds.
    MDagPath lNone = PathOf("persp");
    EXPECT_EQ(GetVynNodeFromDagPath(lRoot, &lNone), nullptr);
    EXPECT_EQ(GetVynNodeFromDagPath(lRoot, nullptr), nullptr);
    // A null root or a null path gives null, so callers may pass either on unchecked.
    EXPECT_EQ(GetVynNodeFromDagPath(nullptr, &lA), nullptr);
}

// Builds a chain of 1000 nodes below the root. A search that called itself for each child would
// need a stack frame for every level, and imported hierarchies can be deep.
TEST_F(VynVeskNodeTest, DeepChainSearchedWithoutRecursion) {
    Cmd("createNode transform -n tip");
    MDagPath lTip = PathOf("tip");
    VynVeskNode* lRoot = mManager.CreateVynVeskNode("n", nullptr);
    VynVeskNode* lAt = lRoot;
    for (int i = 0; i < 1000; ++i) {
        VynVeskNode* lChild = mManager.CreateVynVeskNode("n", nullptr);
        lAt->AddChild(lChild);
        lAt = lChild;
    }
    // Only the lowest node gets a path, so the search has to pass 1000 nodes without one before it
    // finds the match.
    lAt->SetDagPath(&lTip);
    EXPECT_EQ(GetVynNodeFromDagPath(lRoot, &lTip), lAt);
}

}  // namespace
}  // namespace vynsdk_400
