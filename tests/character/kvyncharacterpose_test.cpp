// Character poses: the private scene with "PoseCharacter", copies of the
// node tree, and the character rebound to the copied nodes by name.
#include "character/kvyncharacterpose.h"

#include <gtest/gtest.h>

#include <string>

#include "character/kvyncharacter.h"
#include "character/kvynfilterset.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

// Checks what happens when one character pose is assigned to another: the node tree is copied into
// the target's own scene, and the target's character is bound to the copies that bear the same
// names. Tests build a tree and bindings in mSource, assign it to mTarget and compare the two.
// They also cover Reset, nodes without a namesake, repeated and self-assignment, null arguments
// and a very deep chain.
class CharacterPoseFixture : public ::testing::Test {
protected:
    CharacterPoseFixture() : mSource(mManager, "Pose::Source"), mTarget(mManager, "Pose::Target") {}

    // Creates a node and hangs it under pParent, which must not be null. The tests do not destroy
    // nodes added this way one by one, only the one they leave outside a tree.
    KVynNode* AddNode(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        pParent->AddChild(lNode);
        return lNode;
    }

    // Declared before the poses because both are constructed from it, and so destroyed after them.
    KVynSdkManager mManager;
    KVynCharacterPose mSource;
    KVynCharacterPose mTarget;
};

// A node and a second character are added first, so that Reset has something of each to remove.
// The character is fetched again afterwards, since a pointer from before Reset may no longer be
// valid.
TEST_F(CharacterPoseFixture, ResetLeavesOnlyThePoseCharacter) {
    ASSERT_NE(nullptr, mSource.GetPoseScene());
    EXPECT_EQ(KVynObject::kNameSpaceCharacterPose, mSource.GetNameSpace());
    EXPECT_EQ(1, mSource.GetPoseScene()->GetCharacterCount());
    ASSERT_NE(nullptr, mSource.GetCharacter());
    EXPECT_STREQ("Constraint::PoseCharacter", mSource.GetCharacter()->GetName());
    EXPECT_EQ(0, mSource.GetRootNode()->GetChildCount());
    AddNode(mSource.GetRootNode(), "Hips");
    mSource.GetPoseScene()->CreateCharacter("Extra");
    EXPECT_EQ(0, mSource.Reset());
    EXPECT_EQ(1, mSource.GetPoseScene()->GetCharacterCount());
    EXPECT_EQ(0, mSource.GetRootNode()->GetChildCount());
    EXPECT_STREQ("Constraint::PoseCharacter", mSource.GetCharacter()->GetName());
}

TEST_F(CharacterPoseFixture, AssignmentCopiesTreeAndRebindsTheCharacter) {
    KVynNode* lHips = AddNode(mSource.GetRootNode(), "Hips");
    KVynNode* lLeg = AddNode(lHips, "LeftUpLeg");
    AddNode(lLeg, "LeftLeg");
    KVynNode* lRight = AddNode(lHips, "RightUpLeg");
    lRight->SetDefaultT(KVynVector4(4.0, 5.0, 6.0, 1.0));
    // A node outside the pose tree has no namesake in the copy.
    KVynNode* lOutside = mManager.CreateKVynNode("Outside");

    KVynCharacter* lCharacter = mSource.GetCharacter();
    KVynCharacterLink lLink;
    lLink.mNode = lHips;
    lLink.mTemplateName = "HipsTemplate";
    lLink.mOffsetR = KVynVector4(10.0, 20.0, 30.0, 1.0);
    lCharacter->SetCharacterLink(0, lLink, true);
    lLink.mNode = lOutside;
    lCharacter->SetCharacterLink(2, lLink, true);
    lCharacter->GetFilterSet().SetParameterValue(82, 30.0);
    KVynControlSet& lControls = lCharacter->GetControlSet();
    lControls.SetLockTransform(true);
    KVynEffector lEffector;
    lEffector.mNode = lRight;
    lEffector.mRActive = true;
    lControls.SetEffector(2, lEffector);
    lControls.SetEffectorAux(2, lLeg, 1);
    // Set 3 is filled to show that it is left behind, while set 1 is copied and rebound.
    lControls.SetEffectorAux(2, lLeg, 3);
    KVynControlSetLink lControlLink;
    lControlLink.mNode = lOutside;
    lControlLink.mTemplateName = "Far";
    lControls.SetControlSetLink(7, lControlLink);

    // The target's slot 2 keeps what it had.
    KVynCharacterLink lKeep;
    lKeep.mTemplateName = "Keep";
    mTarget.GetCharacter()->SetCharacterLink(2, lKeep, true);

    mTarget = mSource;
    KVynNode* lRoot = mTarget.GetRootNode();
    ASSERT_EQ(1, lRoot->GetChildCount());
    KVynNode* lHipsCopy = lRoot->GetChild(0);
    ASSERT_NE(nullptr, lHipsCopy);
    EXPECT_NE(lHips, lHipsCopy);
    // The node was created as Hips, but its full name carries the Model prefix.
    EXPECT_STREQ("Model::Hips", lHipsCopy->GetName());
    ASSERT_EQ(2, lHipsCopy->GetChildCount());
    EXPECT_STREQ("Model::LeftUpLeg", lHipsCopy->GetChild(0)->GetName());
    EXPECT_STREQ("Model::RightUpLeg", lHipsCopy->GetChild(1)->GetName());
    ASSERT_EQ(1, lHipsCopy->GetChild(0)->GetChildCount());
    EXPECT_STREQ("Model::LeftLeg", lHipsCopy->GetChild(0)->GetChild(0)->GetName());
    KVynVector4 lT;
    lHipsCopy->GetChild(1)->GetDefaultT(lT);
    EXPECT_DOUBLE_EQ(5.0, lT[1]);

    KVynCharacter* lCopy = mTarget.GetCharacter();
    KVynCharacterLink lRead;
    ASSERT_TRUE(lCopy->GetCharacterLink(0, &lRead));
    // The slot must point into the target's tree, never at the source's node. The offset comes
    // along, but the template name does not, unlike in a plain assignment between characters.
    EXPECT_EQ(lHipsCopy, lRead.mNode);
    EXPECT_TRUE(lRead.mTemplateName.IsEmpty());
    EXPECT_DOUBLE_EQ(20.0, lRead.mOffsetR[1]);
    // The source bound slot 2 to the outside node, which has no copy, so the slot is skipped and
    // the target's earlier content stays.
    ASSERT_TRUE(lCopy->GetCharacterLink(2, &lRead));
    EXPECT_EQ(nullptr, lRead.mNode);
    EXPECT_STREQ("Keep", lRead.mTemplateName.ToChars());
    EXPECT_DOUBLE_EQ(30.0, lCopy->GetFilterSet().GetParameterValue(82));
    KVynControlSet& lCopiedControls = lCopy->GetControlSet();
    // The pose copy carries the lock over, whereas assigning one character to another does not.
    EXPECT_TRUE(lCopiedControls.GetLockTransform());
    KVynEffector lReadEffector;
    ASSERT_TRUE(lCopiedControls.GetEffector(2, &lReadEffector));
    EXPECT_EQ(lHipsCopy->GetChild(1), lReadEffector.mNode);
    EXPECT_TRUE(lReadEffector.mRActive);
    KVynNode* lAux = nullptr;
    ASSERT_TRUE(lCopiedControls.GetEffectorAux(2, &lAux, 1));
    EXPECT_EQ(lHipsCopy->GetChild(0), lAux);
    EXPECT_FALSE(lCopiedControls.GetEffectorAux(2, &lAux, 3));
    // A control link keeps its template name, without a node when it has
    // no namesake.
    ASSERT_TRUE(lCopiedControls.GetControlSetLink(7, &lControlLink));
    EXPECT_EQ(nullptr, lControlLink.mNode);
    EXPECT_STREQ("Far", lControlLink.mTemplateName.ToChars());

    // A second assignment without Reset appends a second tree.
    mTarget = mSource;
    EXPECT_EQ(2, mTarget.GetRootNode()->GetChildCount());
    KVynCharacterPose& lSame = mTarget;
    // Self-assignment must return without copying, or the pose would append its own tree and the
    // count would become 3.
    mTarget = lSame;
    EXPECT_EQ(2, mTarget.GetRootNode()->GetChildCount());
    mManager.DestroyKVynNode(lOutside);
}

// A chain of 10000 nodes, each the only child of the one above, would cost a recursive copy one
// stack frame for each level.
TEST_F(CharacterPoseFixture, DeepChainsAreCopiedWithoutRecursion) {
    int const kDepth = 10000;
    KVynNode* lParent = nullptr;
    // Built bottom-up so that no join walks the growing chain.
    for (int i = kDepth - 1; i >= 0; --i) {
        // Each node gets its own name, from N9999 at the bottom to N0 at the top, so that a search
        // by name has one possible result. After the loop lParent holds N0.
        KVynNode* lNode = mManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
        if (lParent) lNode->AddChild(lParent);
        lParent = lNode;
    }
    mSource.GetRootNode()->AddChild(lParent);
    KVynCharacterLink lLink;
    lLink.mNode = lParent;
    mSource.GetCharacter()->SetCharacterLink(0, lLink, true);
    vyntest::OnSmallStack([this] { mTarget = mSource; });
    int lDepth = 0;
    // Walks down the first children in a loop. The root itself is not counted, so the depth equals
    // the number of chain nodes.
    for (KVynNode* lNode = mTarget.GetRootNode(); lNode->GetChildCount() > 0; lNode = lNode->GetChild(0)) ++lDepth;
    EXPECT_EQ(kDepth, lDepth);
    KVynCharacterLink lRead;
    ASSERT_TRUE(mTarget.GetCharacter()->GetCharacterLink(0, &lRead));
    EXPECT_EQ(mTarget.GetRootNode()->GetChild(0), lRead.mNode);
    // Null arguments copy nothing.
    KVynNode* lRoot = mTarget.GetRootNode();
    mTarget.CopyNode(nullptr, lRoot);
    mTarget.CopyNode(mSource.GetRootNode(), nullptr);
    mTarget.CopyCharacter(nullptr, mTarget.GetCharacter(), lRoot);
    mTarget.CopyCharacter(mSource.GetCharacter(), mTarget.GetCharacter(), nullptr);
    // Still one child: had any of the null calls copied the tree, a second would have been
    // appended.
    EXPECT_EQ(1, lRoot->GetChildCount());
}

}  // namespace
