// Pivot nulls: names, the export and import edge cases, what import leaves
// alone, a round trip of rotations, translation and every take's
// translation curves, and deep and wide trees.
#include "host/kvynpivotreplacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynmarker.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {
namespace {

// Checks that pivot rotations can be moved out to extra nulls and folded back without loss. Export
// puts a node's pre-rotation, with its translation, on a null inserted above it, and its
// post-rotation on a null below it that takes over its children. Import and FoldPivotNulls
// recognise such nulls by name, position and content, move the values back and destroy them. Both
// directions rest on PivotNullName, so its table comes first. The tests compare node counts, child
// order, vectors and curves across the passes.
KVynNode::EPivotSet const kSet0 = KVynNode::kSourcePivotSet;

KVynVector4 V(double pX, double pY, double pZ) { return KVynVector4(pX, pY, pZ, 0.0); }

// Compares x, y and z within 1e-9 and leaves out the fourth component. pWhat and the index tell
// which of several vectors in a test failed.
void ExpectVector(KVynVector4 const& pActual, KVynVector4 const& pExpected, char const* pWhat) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pActual[i], pExpected[i], 1e-9) << pWhat << " component " << i;
}

KVynVector4 DefaultT(KVynNode& pNode) {
    KVynVector4 lT;
    pNode.GetDefaultT(lT);
    return lT;
}

KVynVector4 DefaultR(KVynNode& pNode) {
    KVynVector4 lR;
    pNode.GetDefaultR(lR);
    return lR;
}

// Lists children in sibling order with the names as the node returns them. A node added as "first"
// therefore reads "Model::first" in the expected lists.
std::vector<std::string> ChildNames(KVynNode& pNode) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pNode.GetChildCount(); ++i) lNames.push_back(pNode.GetChild(i)->GetName());
    return lNames;
}

class PivotTest : public ::testing::Test {
protected:
    // Members are initialised in order of declaration, so mManager has to stay first: the scene is
    // created from it, and the root is then read from the scene.
    PivotTest() : mScene(mManager.CreateKVynScene()), mRoot(mScene->GetRootNode()) {}

    // Uses EXPECT because a fatal assertion can't be used in a function that returns a value. The
    // name is passed without the "Model::" prefix.
    KVynNode* Add(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        EXPECT_TRUE(pParent->AddChild(lNode)) << pName;
        return lNode;
    }

    KVynSdkManager mManager;
    KVynScene* mScene;
    KVynNode* mRoot;
};

TEST(PivotNullName, Table) {
    struct Row {
        char const* mNode;
        char const* mPre;
        char const* mPost;
    };
    // The suffix goes in front of the first marker, not at the end. "Model::arm_ncl1_2" splits
    // into "Model::arm" and "_ncl1_2", and "__Pre_" between them gives "Model::arm__Pre__ncl1_2",
    // with two underscores where the parts meet. With several markers the split is at the first.
    // "Uncle" has the letters but no underscore before them, so it counts as unmarked.
    Row const kRows[] = {
        {"Model::arm", "Model::arm__Pre_", "Model::arm__Post_"},
        {"Model::rig:arm", "Model::rig:arm__Pre_", "Model::rig:arm__Post_"},
        {"Model::arm_ncl1_2", "Model::arm__Pre__ncl1_2", "Model::arm__Post__ncl1_2"},
        {"Model::arm_ncl2_ul1", "Model::arm__Pre__ncl2_ul1", "Model::arm__Post__ncl2_ul1"},
        {"Model::a_ncl2_ul1_ncl1_1", "Model::a__Pre__ncl2_ul1_ncl1_1", "Model::a__Post__ncl2_ul1_ncl1_1"},
        {"Model::Uncle", "Model::Uncle__Pre_", "Model::Uncle__Post_"},
        // A marker at the first character is no marker.
        {"Model::_ncl1_5", "Model::_ncl1_5__Pre_", "Model::_ncl1_5__Post_"},
        {"arm", "arm__Pre_", "arm__Post_"},
        {nullptr, "__Pre_", "__Post_"},
    };
    for (Row const& lRow : kRows) {
        // A null name is treated as an empty one and gives the bare suffix. The message swaps in
        // "null" so the row can still be told apart.
        EXPECT_EQ(PivotNullName(lRow.mNode, kPreRotationNull), lRow.mPre) << (lRow.mNode ? lRow.mNode : "null");
        EXPECT_EQ(PivotNullName(lRow.mNode, kPostRotationNull), lRow.mPost) << (lRow.mNode ? lRow.mNode : "null");
    }
}

TEST_F(PivotTest, ExportPreRotationInsertsAParentNull) {
    KVynNode* lParent = Add(mRoot, "parent");
    // Siblings on both sides of the node make a null appended at the end, or put in front, show up
    // in the order check.
    KVynNode* lFirst = Add(lParent, "first");
    KVynNode* lNode = Add(lParent, "arm");
    KVynNode* lLast = Add(lParent, "last");
    lNode->SetPreRotation(kSet0, V(10, 0, 0));
    lNode->SetDefaultT(V(1, 2, 3));

    // The result concerns the node passed in: arm itself gets a null above it, so the call returns
    // true. A call on the root returns false even when nulls are inserted further down.
    EXPECT_TRUE(ReplacePivotExport(lNode, kSet0, mManager));
    KVynNode* lNull = lNode->GetParent();
    ASSERT_NE(lNull, nullptr);
    EXPECT_STREQ(lNull->GetName(), "Model::arm__Pre_");
    EXPECT_EQ(lNull->GetNodeAttribute(), nullptr);
    ExpectVector(DefaultR(*lNull), V(10, 0, 0), "null rotation");
    // The translation has to move up together with the rotation. Left on the node, below the null,
    // the offset (1, 2, 3) would itself be turned by the null's 10 degrees.
    ExpectVector(DefaultT(*lNull), V(1, 2, 3), "null translation");
    ExpectVector(DefaultT(*lNode), V(0, 0, 0), "node translation");
    ExpectVector(lNode->GetPreRotation(kSet0), V(0, 0, 0), "node pre-rotation");
    // The null takes the node's place among its siblings.
    EXPECT_EQ(ChildNames(*lParent), (std::vector<std::string>{"Model::first", "Model::arm__Pre_", "Model::last"}));
    EXPECT_EQ(lFirst->GetParent(), lParent);
    EXPECT_EQ(lLast->GetParent(), lParent);
}

TEST_F(PivotTest, ExportWithoutRotationsChangesNothing) {
    KVynNode* lNode = Add(mRoot, "arm");
    Add(lNode, "hand");
    int const lNodes = mManager.GetKVynNodeCount();
    EXPECT_FALSE(ReplacePivotExport(mRoot, kSet0, mManager));
    // A null node is accepted and answered with false, like a tree that has nothing to replace.
    EXPECT_FALSE(ReplacePivotExport(nullptr, kSet0, mManager));
    // No stray null may be created and then dropped, which the parent check alone wouldn't show.
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes);
    EXPECT_EQ(lNode->GetParent(), mRoot);
}

TEST_F(PivotTest, ExportPostRotationTakesAllChildren) {
    KVynNode* lNode = Add(mRoot, "arm");
    Add(lNode, "a");
    Add(lNode, "b");
    lNode->SetPostRotation(kSet0, V(0, 0, 30));
    // Called on the root: the null goes in below it, the result is the root's.
    EXPECT_FALSE(ReplacePivotExport(mRoot, kSet0, mManager));
    // Both children now sit under the null, so the node's single child is the null itself. The
    // fatal form guards the GetChild(0) that follows.
    ASSERT_EQ(lNode->GetChildCount(), 1);
    KVynNode* lNull = lNode->GetChild(0);
    EXPECT_STREQ(lNull->GetName(), "Model::arm__Post_");
    ExpectVector(DefaultR(*lNull), V(0, 0, 30), "null rotation");
    // Cleared on the node once the null carries the 30 degrees; otherwise the rotation would count
    // twice.
    ExpectVector(lNode->GetPostRotation(kSet0), V(0, 0, 0), "node post-rotation");
    EXPECT_EQ(ChildNames(*lNull), (std::vector<std::string>{"Model::a", "Model::b"}));
}

TEST_F(PivotTest, ExportEdgeCases) {
    // The root has no parent to put a pre-rotation null in.
    mRoot->SetPreRotation(kSet0, V(5, 0, 0));
    // A skeleton's nulls are limb nodes of its size.
    KVynNode* lJoint = Add(mRoot, "joint");
    KVynSkeleton* lSkeleton = mManager.CreateKVynSkeleton();
    // A root type on purpose: the nulls are expected to be limb nodes, so the type is not copied
    // from the joint while the size of 7 is.
    lSkeleton->SetSkeletonType(KVynSkeleton::eRoot);
    lSkeleton->SetLimbNodeSize(7.0);
    lJoint->SetNodeAttribute(lSkeleton);
    lJoint->SetPreRotation(kSet0, V(0, 20, 0));
    lJoint->SetPostRotation(kSet0, V(0, 0, 40));
    // A name taken, in any letter case, keeps the rotation on the node.
    KVynNode* lTaken = Add(mRoot, "taken");
    // Differs from the wanted "taken__Pre_" in case alone, which is enough to block the null.
    Add(mRoot, "TAKEN__pre_");
    lTaken->SetPreRotation(kSet0, V(1, 0, 0));

    // One pass over the whole tree covers the three cases, so a node that can't be changed must
    // not stop the work on the others.
    ReplacePivotExport(mRoot, kSet0, mManager);
    ExpectVector(mRoot->GetPreRotation(kSet0), V(5, 0, 0), "root keeps its rotation");
    KVynNode* lPre = lJoint->GetParent();
    KVynNode* lPost = lJoint->GetChild(0);
    ASSERT_NE(lPost, nullptr);
    for (KVynNode* lNull : {lPre, lPost}) {
        // Also catches a joint without nulls above it: lPre would then be the scene root, which
        // has no skeleton.
        ASSERT_NE(lNull->GetSkeleton(), nullptr) << lNull->GetName();
        EXPECT_EQ(lNull->GetSkeleton()->GetSkeletonType(), KVynSkeleton::eLimbNode);
        EXPECT_EQ(lNull->GetSkeleton()->GetLimbNodeSize(), 7.0);
    }
    EXPECT_EQ(lTaken->GetParent(), mRoot);
    ExpectVector(lTaken->GetPreRotation(kSet0), V(1, 0, 0), "taken name keeps the rotation");
    // The joint's null stands where the joint stood, and "taken" is still a direct child of the
    // root.
    EXPECT_EQ(ChildNames(*mRoot), (std::vector<std::string>{"Model::joint__Pre_", "Model::taken", "Model::TAKEN__pre_"}));
}

// A subtree whose names repeat (renamed after it joined the scene) could
// not rejoin the scene once taken out: its node keeps its rotation, and
// nothing of it is lost; what lies deeper still gets its nulls.
TEST_F(PivotTest, ExportKeepsWhatCouldNotRejoin) {
    KVynNode* lP = Add(mRoot, "p");
    KVynNode* lA = Add(lP, "a");
    // Joins under a name of its own and is renamed afterwards, which leaves two siblings both
    // called "Model::a".
    Add(lP, "b")->SetName("a");
    lP->SetPreRotation(kSet0, V(3, 0, 0));
    // A null below this node needs no removal of the subtree with the repeated names, so this
    // rotation can still be moved.
    lA->SetPostRotation(kSet0, V(0, 3, 0));
    ReplacePivotExport(mRoot, kSet0, mManager);
    EXPECT_EQ(lP->GetParent(), mRoot);
    ExpectVector(lP->GetPreRotation(kSet0), V(3, 0, 0), "kept pre-rotation");
    EXPECT_EQ(ChildNames(*lP), (std::vector<std::string>{"Model::a", "Model::a"}));
    // The null is inserted even though the node had no children to hand over.
    ASSERT_EQ(lA->GetChildCount(), 1);
    EXPECT_STREQ(lA->GetChild(0)->GetName(), "Model::a__Post_");
    // Sharing the root's entity shows that the new null really joined the scene and doesn't just
    // hang on its parent.
    EXPECT_EQ(lA->GetChild(0)->GetEntity(), mRoot->GetEntity());
}

// The chain is parent, pre-null, arm, post-null, then two children. Both nulls have to go while
// the arm takes the upper null's place before "sibling" and gets the lower null's children in
// order.
TEST_F(PivotTest, ImportFoldsBothNullsAndDestroysThem) {
    KVynNode* lParent = Add(mRoot, "parent");
    KVynNode* lPre = Add(lParent, "arm__Pre_");
    KVynNode* lNode = Add(lPre, "arm");
    KVynNode* lPost = Add(lNode, "arm__Post_");
    Add(lPost, "c1");
    Add(lPost, "c2");
    Add(lParent, "sibling");
    lPre->SetDefaultT(V(4, 5, 6));
    lPre->SetDefaultR(V(10, 20, 30));
    lPost->SetDefaultR(V(0, 45, 0));
    // Counted once the tree is complete, so the difference after import is exactly the two nulls.
    int const lNodes = mManager.GetKVynNodeCount();

    ReplacePivotImport(mRoot, kSet0, mManager);
    EXPECT_EQ(ChildNames(*lParent), (std::vector<std::string>{"Model::arm", "Model::sibling"}));
    EXPECT_EQ(ChildNames(*lNode), (std::vector<std::string>{"Model::c1", "Model::c2"}));
    ExpectVector(DefaultT(*lNode), V(4, 5, 6), "translation");
    ExpectVector(lNode->GetPreRotation(kSet0), V(10, 20, 30), "pre-rotation");
    ExpectVector(lNode->GetPostRotation(kSet0), V(0, 45, 0), "post-rotation");
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes - 2);
    // The nulls must be gone from the manager as well, not merely detached from the tree.
    EXPECT_EQ(mManager.FindKVynNode("arm__Pre_"), nullptr);
    EXPECT_EQ(mManager.FindKVynNode("arm__Post_"), nullptr);
}

// Returns true for a null that should be held back, here those with a post-rotation name. pAsked
// must point to an int, which counts the calls.
bool HoldsPostNulls(KVynNode& pNull, void* pAsked) {
    ++*static_cast<int*>(pAsked);
    return std::string(pNull.GetName()).find("__Post_") != std::string::npos;
}

// The fold for newer files: all nulls or none, and the pivot states as the
// file gave them.
TEST_F(PivotTest, FoldHoldsBackAllOrNothingAndKeepsPivotStates) {
    KVynNode* lParent = Add(mRoot, "parent");
    KVynNode* lPre = Add(lParent, "arm__Pre_");
    KVynNode* lNode = Add(lPre, "arm");
    KVynNode* lPost = Add(lNode, "arm__Post_");
    Add(lPost, "c1");
    KVynNode* lSibling = Add(lParent, "sibling");
    lPre->SetDefaultT(V(4, 5, 6));
    lPre->SetDefaultR(V(10, 20, 30));
    lPost->SetDefaultR(V(0, 45, 0));
    // One node has nulls and the other has none, so the later check covers folded and untouched
    // nodes alike.
    for (KVynNode* n : {lNode, lSibling}) n->SetPivotState(kSet0, KVynNode::kPivotReference);
    int const lNodes = mManager.GetKVynNodeCount();

    int lAsked = 0;
    // The callback objects to the post-null alone, yet the pre-null stays too and the result is
    // -1. One refusal cancels the whole fold before anything is changed.
    EXPECT_EQ(FoldPivotNulls(mRoot, mManager, HoldsPostNulls, &lAsked), -1);
    // Leaves open how many nulls are asked about, since a pass may stop at the first refusal.
    EXPECT_GE(lAsked, 1);
    EXPECT_EQ(ChildNames(*lParent), (std::vector<std::string>{"Model::arm__Pre_", "Model::sibling"}));
    EXPECT_EQ(ChildNames(*lNode), (std::vector<std::string>{"Model::arm__Post_"}));
    ExpectVector(lNode->GetPreRotation(kSet0), V(0, 0, 0), "pre-rotation held back");
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes);

    // Without a callback nothing is held back, and the result is the number of nulls folded, here
    // the two around the arm.
    EXPECT_EQ(FoldPivotNulls(mRoot, mManager, nullptr, nullptr), 2);
    EXPECT_EQ(ChildNames(*lParent), (std::vector<std::string>{"Model::arm", "Model::sibling"}));
    EXPECT_EQ(ChildNames(*lNode), (std::vector<std::string>{"Model::c1"}));
    ExpectVector(DefaultT(*lNode), V(4, 5, 6), "translation");
    ExpectVector(lNode->GetPreRotation(kSet0), V(10, 20, 30), "pre-rotation");
    ExpectVector(lNode->GetPostRotation(kSet0), V(0, 45, 0), "post-rotation");
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes - 2);
    for (KVynNode* n : {lNode, lSibling}) {
        // Starts as the opposite value, so the check fails if the state isn't written or was
        // switched to active.
        KVynNode::EPivotState lState = KVynNode::kPivotActive;
        n->GetPivotState(kSet0, lState);
        EXPECT_EQ(lState, KVynNode::kPivotReference) << n->GetName();
    }
    // Nothing to fold gives 0, which is distinct from the -1 of a fold held back.
    EXPECT_EQ(FoldPivotNulls(mRoot, mManager, nullptr, nullptr), 0);
}

// What does not look inserted stays, and its nodes use their pivots.
TEST_F(PivotTest, ImportLeavesLookAlikesAlone) {
    struct Case {
        char const* mWhat;
        char const* mNull;
        int mExtraChildren;      // more children under the null
        bool mMarker;            // the null carries a marker
        bool mAsPost;            // the null is below the node
        bool mPlainNull;         // a null attribute, as a file gives
        bool mFolds;
    };
    // The rows that fold are the two plain pre-rotation nulls and the plain post-rotation null.
    // Each of the others breaks a single condition: the name, being the one child, or having no
    // attribute but a null one.
    Case const kCases[] = {
        {"pre-rotation null", "arm__Pre_", 0, false, false, false, true},
        {"pre-rotation null with a null attribute", "arm__Pre_", 0, false, false, true, true},
        {"another name", "arm__Pre_x", 0, false, false, false, false},
        {"a second child", "arm__Pre_", 1, false, false, false, false},
        {"an attribute", "arm__Pre_", 0, true, false, false, false},
        {"post-rotation null", "arm__Post_", 0, false, true, false, true},
        {"post-rotation null beside another child", "arm__Post_", 1, false, true, false, false},
        {"post-rotation null named for another node", "leg__Post_", 0, false, true, false, false},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        // A manager for each row keeps names unique, since "arm" is created every time, and the
        // name lookup can't find a null from an earlier row.
        KVynSdkManager lManager;
        KVynNode* lRoot = lManager.CreateKVynScene()->GetRootNode();
        KVynNode* lNull = lManager.CreateKVynNode(lCase.mNull);
        KVynNode* lArm = lManager.CreateKVynNode("arm");
        // Builds root, arm, null for a post-rotation case and root, null, arm for a pre-rotation
        // case. The extra node goes beside the arm or beside the null, so in both shapes it breaks
        // the one-child condition.
        if (lCase.mAsPost) {
            ASSERT_TRUE(lRoot->AddChild(lArm));
            ASSERT_TRUE(lArm->AddChild(lNull));
            if (lCase.mExtraChildren) {
                ASSERT_TRUE(lArm->AddChild(lManager.CreateKVynNode("other")));
            }
        } else {
            ASSERT_TRUE(lRoot->AddChild(lNull));
            ASSERT_TRUE(lNull->AddChild(lArm));
            if (lCase.mExtraChildren) {
                ASSERT_TRUE(lNull->AddChild(lManager.CreateKVynNode("other")));
            }
        }
        // A marker is content of its own that folding would lose, so it keeps the null in place.
        // The null attribute on the next line doesn't.
        if (lCase.mMarker) lNull->SetNodeAttribute(lManager.CreateKVynMarker());
        if (lCase.mPlainNull) lNull->SetNodeAttribute(lManager.CreateKVynNull());
        lNull->SetDefaultR(V(0, 0, 15));
        lArm->SetPivotState(kSet0, KVynNode::kPivotReference);
        // Both pivot sets start as reference, which makes a switch to active visible on either of
        // them.
        lArm->SetPivotState(KVynNode::kDestinationPivotSet, KVynNode::kPivotReference);

        ReplacePivotImport(lRoot, kSet0, lManager);
        KVynNode::EPivotState lState = KVynNode::kPivotActive;
        lArm->GetPivotState(kSet0, lState);
        if (lCase.mFolds) {
            EXPECT_EQ(lManager.FindKVynNode(lCase.mNull), nullptr);
            EXPECT_EQ(lArm->GetParent(), lRoot);
            KVynVector4 const lRotation = lCase.mAsPost ? lArm->GetPostRotation(kSet0) : lArm->GetPreRotation(kSet0);
            ExpectVector(lRotation, V(0, 0, 15), "folded rotation");
            // Unlike a node with a look-alike, a node that got its rotation from a fold keeps its
            // state.
            EXPECT_EQ(lState, KVynNode::kPivotReference);
        } else {
            EXPECT_NE(lManager.FindKVynNode(lCase.mNull), nullptr);
            EXPECT_EQ(lCase.mAsPost ? lNull->GetParent() : lArm->GetParent(), lCase.mAsPost ? lArm : lNull);
            ExpectVector(lArm->GetPreRotation(kSet0), V(0, 0, 0), "no pre-rotation");
            ExpectVector(lArm->GetPostRotation(kSet0), V(0, 0, 0), "no post-rotation");
            EXPECT_EQ(lState, KVynNode::kPivotActive);
            // The import was asked for the source set, yet the destination set of an unfolded node
            // becomes active as well.
            lArm->GetPivotState(KVynNode::kDestinationPivotSet, lState);
            EXPECT_EQ(lState, KVynNode::kPivotActive);
        }
    }
}

// Appends one key between the begin and end calls that bracket a change. The key goes at the end
// without sorting, so callers pass rising times for a curve. A null curve fails the test and
// returns before it is used.
void Key(KFCurve* pCurve, double pSeconds, float pValue) {
    ASSERT_NE(pCurve, nullptr);
    KTime lTime;
    lTime.SetSecondDouble(pSeconds);
    pCurve->KeyModifyBegin();
    pCurve->KeyAppendFast(lTime, pValue);
    pCurve->KeyModifyEnd();
}

// A missing curve gives an empty list, the same as a curve without keys.
std::vector<float> KeyValues(KFCurve* pCurve) {
    std::vector<float> lValues;
    for (int i = 0; pCurve && i < pCurve->KeyGetCount(); ++i) lValues.push_back(pCurve->KeyGet(i).GetValue());
    return lValues;
}

TEST_F(PivotTest, ExportThenImportRestoresTheNode) {
    KVynNode* lParent = Add(mRoot, "parent");
    // The name carries a marker, so the suffix lands in its middle and the import has to recognise
    // a name that doesn't simply end in it.
    KVynNode* lArm = Add(lParent, "arm_ncl1_1");
    Add(lArm, "hand");
    Add(lArm, "thumb");
    lArm->SetPreRotation(kSet0, V(10, -20, 30));
    lArm->SetPostRotation(kSet0, V(0, 90, 0));
    lArm->SetDefaultT(V(1.5, 2.25, -3));
    lArm->SetDefaultR(V(5, 6, 7));
    // The default take is number 0, so these two become 1 and 2 and the node has three in the end.
    KVynTakeNode* lTake = lArm->CreateTakeNode("Take 001");
    KVynTakeNode* lOther = lArm->CreateTakeNode("Take 002");
    ASSERT_NE(lTake, nullptr);
    ASSERT_NE(lOther, nullptr);
    Key(lTake->GetTranslationX(), 0.0, 1.0f);
    Key(lTake->GetTranslationX(), 1.0, 4.0f);
    // A different axis in the second take, so a pass that moved one take or one axis alone would
    // lose these keys.
    Key(lOther->GetTranslationZ(), 2.0, -8.0f);
    int const lNodes = mManager.GetKVynNodeCount();

    ReplacePivotExport(mRoot, kSet0, mManager);
    KVynNode* lPre = lArm->GetParent();
    ASSERT_STREQ(lPre->GetName(), "Model::arm__Pre__ncl1_1");
    ASSERT_STREQ(lArm->GetChild(0)->GetName(), "Model::arm__Post__ncl1_1");
    // The translation curves moved to the null in every take.
    EXPECT_TRUE(KeyValues(lArm->GetTakeNode(1)->GetTranslationX()).empty());
    EXPECT_EQ(KeyValues(lPre->GetTakeNode(1)->GetTranslationX()), (std::vector<float>{1.0f, 4.0f}));
    // The post-null gets the same number of takes as the node, so no take is left without a
    // counterpart.
    EXPECT_EQ(lArm->GetChild(0)->GetTakeNodeCount(), lArm->GetTakeNodeCount());

    ReplacePivotImport(mRoot, kSet0, mManager);
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes);
    EXPECT_EQ(lArm->GetParent(), lParent);
    EXPECT_EQ(ChildNames(*lArm), (std::vector<std::string>{"Model::hand", "Model::thumb"}));
    ExpectVector(lArm->GetPreRotation(kSet0), V(10, -20, 30), "pre-rotation");
    ExpectVector(lArm->GetPostRotation(kSet0), V(0, 90, 0), "post-rotation");
    ExpectVector(DefaultR(*lArm), V(5, 6, 7), "rotation");
    // The default translation went up to the pre-null and back, so it has to arrive unchanged and
    // not be added to anything.
    ExpectVector(DefaultT(*lArm), V(1.5, 2.25, -3), "translation");
    ASSERT_EQ(lArm->GetTakeNodeCount(), 3);
    EXPECT_STREQ(lArm->GetTakeNode(1)->GetName(), "Take 001");
    EXPECT_EQ(KeyValues(lArm->GetTakeNode(1)->GetTranslationX()), (std::vector<float>{1.0f, 4.0f}));
    EXPECT_EQ(KeyValues(lArm->GetTakeNode(2)->GetTranslationZ()), (std::vector<float>{-8.0f}));
    // Y has no key in this take. Its plain value of 2.25 is the default translation's and must
    // survive the trip as well.
    EXPECT_FLOAT_EQ(lArm->GetTakeNode(2)->GetTranslationY()->GetValue(), 2.25f);
}

// Every node of a deep chain and of a wide level has both rotations: the
// passes neither recurse nor revisit, and the order of children holds.
TEST_F(PivotTest, DeepAndWideTrees) {
    int const kDepth = 300;
    KVynNode* lAt = mRoot;
    // Keeps the pointers for the checks after both passes. They stay valid because import destroys
    // the inserted nulls and not the original nodes.
    std::vector<KVynNode*> lChain;
    for (int i = 0; i < kDepth; ++i) {
        lAt = Add(lAt, ("c" + std::to_string(i)).c_str());
        lAt->SetPreRotation(kSet0, V(1, 0, 0));
        lAt->SetPostRotation(kSet0, V(0, 1, 0));
        lChain.push_back(lAt);
    }
    KVynNode* lWide = Add(mRoot, "wide");
    int const kWidth = 200;
    // These nodes have a pre-rotation alone, so each of them gains one null while a chain node
    // gains two.
    for (int i = 0; i < kWidth; ++i) Add(lWide, ("w" + std::to_string(i)).c_str())->SetPreRotation(kSet0, V(0, 0, 2));
    int const lNodes = mManager.GetKVynNodeCount();

    ReplacePivotExport(mRoot, kSet0, mManager);
    // 2 * 300 for the chain and 200 for the wide level: 800 new nodes, with none skipped and none
    // handled twice.
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes + 2 * kDepth + kWidth);
    // The last child still belongs to w199, so 200 replacements left the order of the level
    // intact.
    EXPECT_STREQ(lWide->GetChild(kWidth - 1)->GetName(), ("Model::w" + std::to_string(kWidth - 1) + "__Pre_").c_str());
    EXPECT_STREQ(lChain.back()->GetParent()->GetName(), ("Model::c" + std::to_string(kDepth - 1) + "__Pre_").c_str());

    ReplacePivotImport(mRoot, kSet0, mManager);
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodes);
    // Starts at 1 because the first chain node has the root as its parent. Every later one must
    // hang directly on its predecessor again, with no null in between.
    for (int i = 1; i < kDepth; ++i) ASSERT_EQ(lChain[static_cast<size_t>(i)]->GetParent(), lChain[static_cast<size_t>(i - 1)]);
    for (int i = 0; i < kWidth; ++i)
        ASSERT_STREQ(lWide->GetChild(i)->GetName(), ("Model::w" + std::to_string(i)).c_str());
    ExpectVector(lChain.back()->GetPostRotation(kSet0), V(0, 1, 0), "deepest post-rotation");
    ExpectVector(lWide->GetChild(7)->GetPreRotation(kSet0), V(0, 0, 2), "wide pre-rotation");
}

}  // namespace
}  // namespace vynsdk_400
