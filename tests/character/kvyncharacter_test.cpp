// Character slots and the link records they keep on nodes.
#include "character/kvyncharacter.h"

#include <gtest/gtest.h>

#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

class CharacterFixture : public ::testing::Test {
protected:
    CharacterFixture() : mNode(mManager.CreateKVynNode("Hips")) {}
    ~CharacterFixture() override { mManager.DestroyKVynNode(mNode); }

    KVynSdkManager mManager;
    KVynNode* mNode;
};

TEST_F(CharacterFixture, SlotsAreRangeChecked) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynCharacterLink lLink;
    lLink.mNode = mNode;
    struct Case {
        char const* mName;
        bool (*mSet)(KVynCharacter&, KVynNode*, int);
        int mCount;
    };
    Case const lCases[] = {
        {"character link",
         [](KVynCharacter& c, KVynNode* n, int i) {
             KVynCharacterLink l;
             l.mNode = n;
             return c.SetCharacterLink(i, l);
         },
         191},
        {"control-set link",
         [](KVynCharacter& c, KVynNode* n, int i) {
             KVynControlSetLink l;
             l.mNode = n;
             return c.GetControlSet().SetControlSetLink(i, l);
         },
         191},
        {"effector",
         [](KVynCharacter& c, KVynNode* n, int i) {
             KVynEffector e;
             e.mNode = n;
             return c.GetControlSet().SetEffector(i, e);
         },
         44},
        {"auxiliary effector",
         [](KVynCharacter& c, KVynNode* n, int i) { return c.GetControlSet().SetEffectorAux(i, n, 14); }, 44},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        EXPECT_FALSE(lCase.mSet(lCharacter, mNode, -1));
        EXPECT_FALSE(lCase.mSet(lCharacter, mNode, lCase.mCount));
        EXPECT_TRUE(lCase.mSet(lCharacter, mNode, lCase.mCount - 1));
    }
    EXPECT_FALSE(lCharacter.GetControlSet().SetEffectorAux(0, mNode, 0));
    EXPECT_FALSE(lCharacter.GetControlSet().SetEffectorAux(0, mNode, 15));
    // One record per slot set; the auxiliary's sub is the set minus one.
    EXPECT_EQ(mNode->GetCharacterLinkCount(), 4);
    EXPECT_GE(mNode->FindCharacterLink(&lCharacter, 3, 43, 13), 0);
    EXPECT_FALSE(lCharacter.ClearSlotNode(0, 191, 0, mNode));
    EXPECT_FALSE(lCharacter.ClearSlotNode(3, 0, 14, mNode));
    EXPECT_FALSE(lCharacter.ClearSlotNode(9, 0, 0, mNode));
    EXPECT_TRUE(lCharacter.ClearSlotNode(0, 190, 0, mNode));
    EXPECT_EQ(mNode->GetCharacterLinkCount(), 3);
    KVynCharacterLink lRead;
    lCharacter.GetCharacterLink(190, &lRead);
    EXPECT_EQ(lRead.mNode, nullptr);
}

TEST_F(CharacterFixture, ReplacingAndResettingMoveTheRecords) {
    KVynNode* lOther = mManager.CreateKVynNode("Spine");
    {
        KVynCharacter lCharacter(mManager, "Constraint::Hero");
        KVynCharacterLink lLink;
        lLink.mNode = mNode;
        EXPECT_TRUE(lCharacter.SetCharacterLink(5, lLink));
        EXPECT_GE(mNode->FindCharacterLink(&lCharacter, 0, 5, 0), 0);
        lLink.mNode = lOther;
        EXPECT_TRUE(lCharacter.SetCharacterLink(5, lLink));
        EXPECT_EQ(mNode->GetCharacterLinkCount(), 0);
        EXPECT_EQ(lOther->GetCharacterLinkCount(), 1);
        KVynEffector lEffector;
        lEffector.mNode = mNode;
        lCharacter.GetControlSet().SetEffector(0, lEffector);
        lCharacter.Reset();
        EXPECT_EQ(mNode->GetCharacterLinkCount(), 0);
        EXPECT_EQ(lOther->GetCharacterLinkCount(), 0);
        KVynEffector lRead;
        lCharacter.GetControlSet().GetEffector(0, &lRead);
        EXPECT_TRUE(lRead.mTActive && lRead.mRActive);
        lCharacter.SetCharacterLink(7, lLink);
    }
    // The character went first: the node holds no record pointing at it.
    EXPECT_EQ(lOther->GetCharacterLinkCount(), 0);
    mManager.DestroyKVynNode(lOther);
}

TEST_F(CharacterFixture, NodeGoingFirstLeavesNoSlotPointingAtIt) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynNode* lOther = mManager.CreateKVynNode("Head");
    KVynCharacterLink lLink;
    lLink.mNode = lOther;
    lCharacter.SetCharacterLink(15, lLink);
    lCharacter.GetControlSet().SetEffectorAux(15, lOther, 1);
    mManager.DestroyKVynNode(lOther);
    KVynCharacterLink lRead;
    lCharacter.GetCharacterLink(15, &lRead);
    EXPECT_EQ(lRead.mNode, nullptr);
    KVynNode* lAux = mNode;
    lCharacter.GetControlSet().GetEffectorAux(15, &lAux, 1);
    EXPECT_EQ(lAux, nullptr);
    EXPECT_EQ(lCharacter.GetNameSpace(), KVynObject::kNameSpaceCharacter);
    EXPECT_EQ(lCharacter.GetTakeNodeCount(), 1);
}

}  // namespace
