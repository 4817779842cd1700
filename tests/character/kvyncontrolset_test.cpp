// Control sets: slot bounds, the link records kinds 1 to 3 put on nodes,
// effector presets and names, and slots whose node goes away.
#include "character/kvyncontrolset.h"

#include <gtest/gtest.h>

#include "character/kvyncharacter.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// The control set belongs to the character and is held by reference, while the node belongs to the
// manager. Slots and nodes refer to each other, which is why teardown has an order to keep.
class ControlSetFixture : public ::testing::Test {
protected:
    ControlSetFixture()
        : mCharacter(mManager, "Constraint::Hero"),
          mSet(mCharacter.GetControlSet()),
          mNode(mManager.CreateKVynNode("Hips")) {}
    ~ControlSetFixture() override {
        // Reset comes first, while the node still exists, because emptying the slots takes their
        // records off the node. A test that destroys mNode itself has to set it to null, or it
        // would be destroyed twice here.
        mSet.Reset();
        if (mNode) mManager.DestroyKVynNode(mNode);
    }

    KVynEffector EffectorOn(KVynNode* pNode) {
        KVynEffector lEffector;
        lEffector.mNode = pNode;
        return lEffector;
    }

    KVynSdkManager mManager;
    KVynCharacter mCharacter;
    KVynControlSet& mSet;
    KVynNode* mNode;
};

// Effectors 0 to 5 are checked against the flags they have when empty. A false return means that
// no node is bound, but the output is filled all the same, so callers can read the flags of an
// empty slot.
void ExpectPresets(KVynControlSet& pSet) {
    struct Preset {
        bool mT, mR, mCT, mCR;
    } const lPresets[] = {{true, true, false, false},
                          {true, true, true, true},
                          {true, true, true, true},
                          {true, false, true, false},
                          {true, false, true, false},
                          {false, false, false, false}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        KVynEffector lEffector;
        EXPECT_FALSE(pSet.GetEffector(i, &lEffector));
        EXPECT_TRUE(lEffector.mShow);
        EXPECT_EQ(lPresets[i].mT, lEffector.mTActive);
        EXPECT_EQ(lPresets[i].mR, lEffector.mRActive);
        EXPECT_EQ(lPresets[i].mCT, lEffector.mCandidateTActive);
        EXPECT_EQ(lPresets[i].mCR, lEffector.mCandidateRActive);
    }
}

TEST_F(ControlSetFixture, NewSetIsEmptyWithPresets) {
    EXPECT_EQ(0, static_cast<int>(mSet.GetType()));
    EXPECT_FALSE(mSet.GetUseAxis());
    EXPECT_FALSE(mSet.GetLockTransform());
    EXPECT_FALSE(mSet.GetLock3DPick());
    EXPECT_EQ(&mCharacter, mSet.GetOwner());
    for (int i = 0; i < KVynControlSet::kCharacterNodeCount; ++i) EXPECT_FALSE(mSet.GetControlSetLink(i, nullptr));
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i) {
        EXPECT_FALSE(mSet.GetEffector(i, nullptr));
        // Auxiliary sets count from 1, so the loop includes its upper bound. Effector and link
        // slots count from 0.
        for (int s = 1; s <= KVynControlSet::kEffectorSetCount; ++s) EXPECT_FALSE(mSet.GetEffectorAux(i, nullptr, s));
    }
    ExpectPresets(mSet);
}

TEST_F(ControlSetFixture, BoundsAndRecords) {
    // Valid effectors run from 0 to 43 and auxiliary sets from 1 to 14, so 44, -1, 0 and 15 each
    // lie one step outside. The record count at the end of the group shows that a refused call
    // leaves no trace on the node.
    EXPECT_FALSE(mSet.SetEffector(44, EffectorOn(mNode)));
    EXPECT_FALSE(mSet.SetEffector(-1, EffectorOn(mNode)));
    EXPECT_FALSE(mSet.SetEffectorAux(0, mNode, 0));
    EXPECT_FALSE(mSet.SetEffectorAux(0, mNode, 15));
    EXPECT_FALSE(mSet.SetEffectorAux(44, mNode, 1));
    KVynControlSetLink lLink;
    lLink.mNode = mNode;
    EXPECT_FALSE(mSet.SetControlSetLink(191, lLink));
    EXPECT_FALSE(mSet.SetControlSetLink(-1, lLink));
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());

    // Out-of-range getters leave the output alone.
    KVynNode* lOut = mNode;
    // The output variable starts out as mNode, so a getter that cleared it on failure would be
    // caught. This differs from an empty slot in range, where GetEffector does write the output.
    EXPECT_FALSE(mSet.GetEffectorAux(0, &lOut, 0));
    EXPECT_FALSE(mSet.GetEffectorAux(-1, &lOut, 1));
    EXPECT_EQ(mNode, lOut);
    KVynEffector lEffector = EffectorOn(mNode);
    EXPECT_FALSE(mSet.GetEffector(44, &lEffector));
    EXPECT_EQ(mNode, lEffector.mNode);

    // One record per slot: kind 1 link, kind 2 effector, kind 3 auxiliary
    // with the set minus one.
    EXPECT_TRUE(mSet.SetControlSetLink(190, lLink));
    EXPECT_TRUE(mSet.SetEffector(43, EffectorOn(mNode)));
    EXPECT_TRUE(mSet.SetEffectorAux(0, mNode, 14));
    EXPECT_EQ(3, mNode->GetCharacterLinkCount());
    EXPECT_GE(mNode->FindCharacterLink(&mCharacter, 1, 190, 0), 0);
    EXPECT_GE(mNode->FindCharacterLink(&mCharacter, 2, 43, 0), 0);
    // The record stores the auxiliary set counted from 0, so set 14 is looked up as 13. Passing
    // the set number unchanged would miss the record.
    EXPECT_GE(mNode->FindCharacterLink(&mCharacter, 3, 0, 13), 0);
    ASSERT_TRUE(mSet.GetEffectorAux(0, &lOut, 14));
    EXPECT_EQ(mNode, lOut);

    // Rebinding moves the record; clearing drops it.
    KVynNode* lOther = mManager.CreateKVynNode("Spine");
    // Overwriting an occupied slot has to take the record off the old node as well as add one to
    // the new. A null node then clears the slot, which counts as success and not as an error.
    EXPECT_TRUE(mSet.SetEffectorAux(0, lOther, 14));
    EXPECT_LT(mNode->FindCharacterLink(&mCharacter, 3, 0, 13), 0);
    EXPECT_GE(lOther->FindCharacterLink(&mCharacter, 3, 0, 13), 0);
    EXPECT_TRUE(mSet.SetEffectorAux(0, nullptr, 14));
    EXPECT_EQ(0, lOther->GetCharacterLinkCount());
    EXPECT_FALSE(mSet.GetEffectorAux(0, nullptr, 14));
    mManager.DestroyKVynNode(lOther);

    mSet.Reset();
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
}

TEST_F(ControlSetFixture, TemplateOnlyLinkAndEmptyEffector) {
    KVynControlSetLink lLink;
    lLink.mTemplateName = "Hips";
    // A link counts as filled with just a template name, and as no node is involved, no record is
    // written. An effector differs: without a node its getter returns false.
    EXPECT_TRUE(mSet.SetControlSetLink(12, lLink));
    KVynControlSetLink lRead;
    ASSERT_TRUE(mSet.GetControlSetLink(12, &lRead));
    EXPECT_STREQ("Hips", lRead.mTemplateName.ToChars());
    EXPECT_EQ(nullptr, lRead.mNode);
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
    // An empty link empties the slot.
    EXPECT_TRUE(mSet.SetControlSetLink(12, KVynControlSetLink()));
    EXPECT_FALSE(mSet.GetControlSetLink(12, nullptr));

    KVynEffector lBound = EffectorOn(mNode);
    lBound.mShow = false;
    lBound.mRActive = true;
    ASSERT_TRUE(mSet.SetEffector(3, lBound));
    EXPECT_GE(mNode->FindCharacterLink(&mCharacter, 2, 3, 0), 0);
    // Without node: record gone, slot empty with show on and no flags.
    KVynEffector lUnbound;
    lUnbound.mShow = false;
    lUnbound.mTActive = true;
    // The call succeeds, but the flags passed in are dropped: show comes back on although it was
    // given as off, and the T flag comes back off. The starting flags of slot 3 are not restored
    // either; Reset does that.
    ASSERT_TRUE(mSet.SetEffector(3, lUnbound));
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
    KVynEffector lEffector;
    EXPECT_FALSE(mSet.GetEffector(3, &lEffector));
    EXPECT_EQ(nullptr, lEffector.mNode);
    EXPECT_TRUE(lEffector.mShow);
    EXPECT_FALSE(lEffector.mTActive || lEffector.mRActive || lEffector.mCandidateTActive ||
                 lEffector.mCandidateRActive);
}

TEST_F(ControlSetFixture, ResetEmptiesEverythingAndRestoresPresets) {
    KVynControlSetLink lLink;
    lLink.mNode = mNode;
    lLink.mTemplateName = "Hips";
    mSet.SetControlSetLink(0, lLink);
    KVynControlSetLink lNamed;
    lNamed.mTemplateName = "Only";
    mSet.SetControlSetLink(67, lNamed);
    KVynEffector lEffector = EffectorOn(mNode);
    lEffector.mShow = false;
    for (int i = 0; i < 6; ++i) mSet.SetEffector(i, lEffector);
    mSet.SetEffectorAux(5, mNode, 3);
    mSet.SetType(static_cast<KVynControlSet::EType>(2));
    mSet.SetUseAxis(true);
    mSet.SetLockTransform(true);
    mSet.SetLock3DPick(true);
    // One link, six effectors and one auxiliary slot make eight records on the same node. Slot 67
    // holds a name without a node and adds none.
    EXPECT_EQ(8, mNode->GetCharacterLinkCount());

    mSet.Reset();
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
    EXPECT_EQ(0, static_cast<int>(mSet.GetType()));
    EXPECT_FALSE(mSet.GetUseAxis() || mSet.GetLockTransform() || mSet.GetLock3DPick());
    EXPECT_FALSE(mSet.GetControlSetLink(0, nullptr));
    EXPECT_FALSE(mSet.GetControlSetLink(67, nullptr));
    EXPECT_FALSE(mSet.GetEffectorAux(5, nullptr, 3));
    // All six effectors had show turned off above, so this fails if Reset merely unbinds the nodes
    // and leaves the flags as they were.
    ExpectPresets(mSet);
}

TEST(ControlSetNames, EffectorTable) {
    EXPECT_STREQ("HipsEffector", KVynControlSet::GetEffectorNodeName(0));
    EXPECT_STREQ("ChestOriginEffector", KVynControlSet::GetEffectorNodeName(9));
    EXPECT_STREQ("RightFootExtraFingerEffector", KVynControlSet::GetEffectorNodeName(43));
    EXPECT_EQ(nullptr, KVynControlSet::GetEffectorNodeName(-1));
    EXPECT_EQ(nullptr, KVynControlSet::GetEffectorNodeName(44));
    EXPECT_EQ(15, KVynControlSet::GetEffectorNodeId("HeadEffector"));
    // The lookup is case-sensitive, and both an unknown name and a null pointer give -1.
    EXPECT_EQ(-1, KVynControlSet::GetEffectorNodeId("headeffector"));
    EXPECT_EQ(-1, KVynControlSet::GetEffectorNodeId(nullptr));
    // Going from id to name and back also proves that no two effectors share a name, since one of
    // the two ids would then come back wrong.
    for (int i = 0; i < KVynControlSet::kEffectorCount; ++i)
        EXPECT_EQ(i, KVynControlSet::GetEffectorNodeId(KVynControlSet::GetEffectorNodeName(i)));
}

// The node goes first: every slot that named it loses its node in place;
// template names and effector flags stay.
TEST_F(ControlSetFixture, DestroyedNodeClearsItsSlotsInPlace) {
    KVynControlSetLink lLink;
    lLink.mNode = mNode;
    lLink.mTemplateName = "Hips";
    mSet.SetControlSetLink(0, lLink);
    KVynEffector lEffector = EffectorOn(mNode);
    lEffector.mShow = false;
    lEffector.mCandidateRActive = true;
    mSet.SetEffector(7, lEffector);
    mSet.SetEffectorAux(7, mNode, 1);
    mSet.SetEffectorAux(7, mNode, 2);
    // Four slots still point at the node when it goes: a link, an effector and two auxiliary
    // slots. The node has to clear them through its records, as the control set is not told by the
    // test.
    mManager.DestroyKVynNode(mNode);
    mNode = nullptr;

    KVynControlSetLink lRead;
    // The link still reads as filled because its template name survives, while the effector below
    // reads as empty but keeps its flags. Setting an effector without a node, by contrast, resets
    // those flags.
    ASSERT_TRUE(mSet.GetControlSetLink(0, &lRead));
    EXPECT_EQ(nullptr, lRead.mNode);
    EXPECT_STREQ("Hips", lRead.mTemplateName.ToChars());
    KVynEffector lReadEffector;
    EXPECT_FALSE(mSet.GetEffector(7, &lReadEffector));
    EXPECT_FALSE(lReadEffector.mShow);
    EXPECT_TRUE(lReadEffector.mCandidateRActive);
    EXPECT_FALSE(mSet.GetEffectorAux(7, nullptr, 1));
    EXPECT_FALSE(mSet.GetEffectorAux(7, nullptr, 2));
    // Setting the slots again touches no freed node.
    mSet.SetEffector(7, KVynEffector());
    mSet.Reset();
}

// A control set that goes first removes its records from the nodes.
TEST(ControlSetLifetime, DestructorRemovesRecords) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Hips");
    {
        // This set is built on its own, without a character, and the records must work all the
        // same. The inner block ends its life before the node's, the reverse of the previous test.
        KVynControlSet lSet;
        KVynControlSetLink lLink;
        lLink.mNode = lNode;
        lSet.SetControlSetLink(3, lLink);
        lSet.SetEffector(1, [&] {
            KVynEffector e;
            e.mNode = lNode;
            return e;
        }());
        lSet.SetEffectorAux(1, lNode, 1);
        EXPECT_EQ(3, lNode->GetCharacterLinkCount());
    }
    EXPECT_EQ(0, lNode->GetCharacterLinkCount());
    lManager.DestroyKVynNode(lNode);
}

}  // namespace
