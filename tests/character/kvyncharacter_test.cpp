// Character slots and the link records they keep on nodes.
#include "character/kvyncharacter.h"

#include <gtest/gtest.h>

#include "character/kvynactor.h"
#include "character/kvyncharacterproperties.h"
#include "character/kvynfilterset.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kpropertyobjectlist.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "curves/kfcurvenode.h"

using namespace vynsdk_400;

namespace {

// Checks the character's slots, its control set and the link records that bound slots leave on
// nodes. Tests fill a slot, then read both sides: the slot through the character's getters, the
// record through the node's count or FindCharacterLink, which looks it up by character, kind (0 to
// 3), slot and sub index. Either side may go first, so some tests end the character early and
// others the node, then check that the survivor keeps no pointer to it. The remaining tests cover
// input objects, properties and the rules of assignment.
class CharacterFixture : public ::testing::Test {
protected:
    CharacterFixture() : mNode(mManager.CreateKVynNode("Hips")) {}
    ~CharacterFixture() override { mManager.DestroyKVynNode(mNode); }

    // The manager must stay declared before the node: members are built in declaration order, and
    // the constructor calls mManager to create mNode. The destructor body then destroys the node
    // while the manager is still alive.
    KVynSdkManager mManager;
    KVynNode* mNode;
};

// Runs the same three bounds on four kinds of slot: -1 and the count itself are refused, and the
// count minus one is accepted. All rows bind the same node, so its record count afterwards shows
// exactly which calls took effect.
TEST_F(CharacterFixture, SlotsAreRangeChecked) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynCharacterLink lLink;
    lLink.mNode = mNode;
    struct Case {
        char const* mName;
        // A plain function pointer only accepts lambdas without captures, so the character, node
        // and index all arrive as arguments.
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
    // With a count of 191, for example, the indexes tried are -1, 191 and 190, and only 190 may
    // bind the node.
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        EXPECT_FALSE(lCase.mSet(lCharacter, mNode, -1));
        EXPECT_FALSE(lCase.mSet(lCharacter, mNode, lCase.mCount));
        EXPECT_TRUE(lCase.mSet(lCharacter, mNode, lCase.mCount - 1));
    }
    // Auxiliary sets are numbered from 1 to 14: the table's last row used 14 with success, while 0
    // and 15 are refused even for a valid effector.
    EXPECT_FALSE(lCharacter.GetControlSet().SetEffectorAux(0, mNode, 0));
    EXPECT_FALSE(lCharacter.GetControlSet().SetEffectorAux(0, mNode, 15));
    // One record per slot set; the auxiliary's sub is the set minus one.
    EXPECT_EQ(mNode->GetCharacterLinkCount(), 4);
    // The last table row set auxiliary 14 on effector 43, so the record carries kind 3, slot 43
    // and sub 13.
    EXPECT_GE(mNode->FindCharacterLink(&lCharacter, 3, 43, 13), 0);
    // Each of these three calls has one argument out of range: slot 191 of kind 0, sub 14 of kind
    // 3, then the unknown kind 9. A refusal must leave the node's four records alone.
    EXPECT_FALSE(lCharacter.ClearSlotNode(0, 191, 0, mNode));
    EXPECT_FALSE(lCharacter.ClearSlotNode(3, 0, 14, mNode));
    EXPECT_FALSE(lCharacter.ClearSlotNode(9, 0, 0, mNode));
    // Clearing works on both sides: the node loses the record, going from 4 to 3, and slot 190
    // reads back without a node.
    EXPECT_TRUE(lCharacter.ClearSlotNode(0, 190, 0, mNode));
    EXPECT_EQ(mNode->GetCharacterLinkCount(), 3);
    KVynCharacterLink lRead;
    lCharacter.GetCharacterLink(190, &lRead);
    EXPECT_EQ(lRead.mNode, nullptr);
}

// Follows the records through replacement, Reset and destruction. The character lives in an inner
// block so that its destructor has run before the last count is read, while lOther still exists.
TEST_F(CharacterFixture, ReplacingAndResettingMoveTheRecords) {
    KVynNode* lOther = mManager.CreateKVynNode("Spine");
    {
        KVynCharacter lCharacter(mManager, "Constraint::Hero");
        KVynCharacterLink lLink;
        lLink.mNode = mNode;
        EXPECT_TRUE(lCharacter.SetCharacterLink(5, lLink));
        EXPECT_GE(mNode->FindCharacterLink(&lCharacter, 0, 5, 0), 0);
        lLink.mNode = lOther;
        // Binding slot 5 to another node has to remove the record from the old node as well as add
        // one to the new, or the first node would go on naming a slot that no longer points at it.
        EXPECT_TRUE(lCharacter.SetCharacterLink(5, lLink));
        EXPECT_EQ(mNode->GetCharacterLinkCount(), 0);
        EXPECT_EQ(lOther->GetCharacterLinkCount(), 1);
        KVynEffector lEffector;
        lEffector.mNode = mNode;
        lCharacter.GetControlSet().SetEffector(0, lEffector);
        // One Reset has to release both kinds of binding: the character link on lOther and the
        // effector on mNode.
        lCharacter.Reset();
        EXPECT_EQ(mNode->GetCharacterLinkCount(), 0);
        EXPECT_EQ(lOther->GetCharacterLinkCount(), 0);
        KVynEffector lRead;
        lCharacter.GetControlSet().GetEffector(0, &lRead);
        EXPECT_TRUE(lRead.mTActive && lRead.mRActive);
        // Binds lOther once more, because Reset left no record and the destructor would otherwise
        // have nothing to remove.
        lCharacter.SetCharacterLink(7, lLink);
    }
    // The character went first: the node holds no record pointing at it.
    EXPECT_EQ(lOther->GetCharacterLinkCount(), 0);
    mManager.DestroyKVynNode(lOther);
}

// The node is bound twice, as a character link and as an auxiliary, and then destroyed while the
// character lives. Both slots must lose their pointer, since the character could otherwise hand
// out a dead node.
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
    // Starts as a valid node, so the null check below can only pass if the getter wrote to it.
    KVynNode* lAux = mNode;
    lCharacter.GetControlSet().GetEffectorAux(15, &lAux, 1);
    EXPECT_EQ(lAux, nullptr);
    EXPECT_EQ(lCharacter.GetNameSpace(), KVynObject::kNameSpaceCharacter);
    EXPECT_EQ(lCharacter.GetTakeNodeCount(), 1);
}

// Pins the state of a character nobody has touched: input type 4 with no object, every slot empty,
// one take, and a control set that points back to its owner.
TEST_F(CharacterFixture, NewCharacter) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    EXPECT_EQ(4, lCharacter.GetInputType());
    EXPECT_EQ(nullptr, lCharacter.GetInputObject());
    // The output pointer may be null when only the answer matters. An empty slot answers false.
    for (int i = 0; i < 191; ++i) EXPECT_FALSE(lCharacter.GetCharacterLink(i, nullptr)) << i;
    EXPECT_EQ(1, lCharacter.GetTakeNodeCount());
    EXPECT_STREQ("Default", lCharacter.GetTakeNodeName(0));
    EXPECT_STREQ("Character", lCharacter.GetTypeName().ToChars());
    EXPECT_EQ(lCharacter.GetCharacterProperties(), lCharacter.GetPropertyHandler());
    EXPECT_EQ(&lCharacter, lCharacter.GetControlSet().GetOwner());
    EXPECT_EQ(177, lCharacter.GetFilterSet().GetParameterCount());
    EXPECT_STREQ("internal error", lCharacter.GetError().GetErrorString(0));
    // The default take carries a channel for each animatable property only.
    KFCurveNode* lRoot = lCharacter.GetDefaultTakeNode()->GetKFCurveNode();
    EXPECT_GE(lRoot->Find("Weight"), 0);
    EXPECT_GE(lRoot->Find("HipsTOffset"), 0);
    EXPECT_LT(lRoot->Find("Active"), 0);
    EXPECT_LT(lRoot->Find("HipsLink"), 0);
    // The property list reaches callers in the set's order.
    KArrayTemplate<KProperty*> lList;
    lCharacter.FillPropertyList(&lList);
    ASSERT_EQ(383, lList.GetCount());
    // Compares addresses: the list holds pointers to the property set's own members, so a change
    // made through the list reaches the set.
    EXPECT_EQ(&lCharacter.GetCharacterProperties()->Active, lList[0]);
}

// The type is stored whatever its value, even -7, but the object is kept only if it suits the
// type: an actor for type 0, another character for type 1. In other cases the object becomes null.
TEST_F(CharacterFixture, InputRules) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynCharacter lOther(mManager, "Constraint::Other");
    KVynActor lActor(mManager, "Constraint::Actor");
    struct Case {
        int mType;
        KVynObject* mObject;
        bool mKept;
    };
    Case const lCases[] = {{0, &lActor, true},      {0, &lOther, false},     {1, &lOther, true},
                           {1, &lCharacter, false}, {1, &lActor, false},     {2, &lActor, false},
                           {-7, &lOther, false},    {0, nullptr, false},     {4, &lActor, false}};
    // The rows share one character, so their order matters: the second row also shows that a
    // refused object clears the actor kept by the first, instead of leaving it in place.
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mType);
        lCharacter.SetInput(lCase.mType, lCase.mObject);
        EXPECT_EQ(lCase.mType, lCharacter.GetInputType());
        EXPECT_EQ(lCase.mKept ? lCase.mObject : nullptr, lCharacter.GetInputObject());
    }
    // The last row left no object, so an actor is put back to give Reset something to clear.
    lCharacter.SetInput(0, &lActor);
    lCharacter.Reset();
    EXPECT_EQ(4, lCharacter.GetInputType());
    EXPECT_EQ(nullptr, lCharacter.GetInputObject());
}

// Passing true as the third argument makes the slot's link property follow the node. The property
// lists the node's property handler, so every step checks the slot, the node's records and that
// list together.
TEST_F(CharacterFixture, SlotLinksAndTheirLinkProperties) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynNode* lOther = mManager.CreateKVynNode("Other");
    KPropertyObjectList* lProperty = lCharacter.GetCharacterProperties()->GetLinkProperty(5);
    KVynCharacterLink lLink;
    lLink.mNode = mNode;
    lLink.mOffsetT = KVynVector4(1.0, 2.0, 3.0, 1.0);
    // An index past the end must be refused before anything is written, so the node gets no
    // record.
    EXPECT_FALSE(lCharacter.SetCharacterLink(191, lLink, true));
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
    ASSERT_TRUE(lCharacter.SetCharacterLink(5, lLink, true));
    // FindCharacterLink returns the position of the record, which is 0 because it is the node's
    // only one. A negative result would mean not found.
    EXPECT_EQ(0, mNode->FindCharacterLink(&lCharacter, 0, 5, 0));
    ASSERT_EQ(1, lProperty->GetCount());
    EXPECT_EQ(mNode->GetPropertyHandler(), lProperty->GetAt(0));
    KVynCharacterLink lRead;
    ASSERT_TRUE(lCharacter.GetCharacterLink(5, &lRead));
    EXPECT_EQ(mNode, lRead.mNode);
    EXPECT_DOUBLE_EQ(2.0, lRead.mOffsetT[1]);
    EXPECT_EQ(nullptr, lRead.mPropertyLink);  // the reader keeps its own

    lLink.mNode = lOther;
    // Replacing the node must swap the entry in the link property, not append to it, so the list
    // still holds one handler, now that of lOther.
    ASSERT_TRUE(lCharacter.SetCharacterLink(5, lLink, true));
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
    EXPECT_EQ(1, lOther->GetCharacterLinkCount());
    ASSERT_EQ(1, lProperty->GetCount());
    EXPECT_EQ(lOther->GetPropertyHandler(), lProperty->GetAt(0));
    ASSERT_TRUE(lCharacter.GetCharacterLink(5, &lRead));
    EXPECT_EQ(lOther, lRead.mNode);

    // Without a node the link property empties.
    lLink.mNode = nullptr;
    // A template name is enough for a slot to count as filled, which is why GetCharacterLink still
    // answers true below although the node is null.
    lLink.mTemplateName = "Spine";
    ASSERT_TRUE(lCharacter.SetCharacterLink(5, lLink, true));
    EXPECT_EQ(0, lProperty->GetCount());
    EXPECT_EQ(0, lOther->GetCharacterLinkCount());
    EXPECT_TRUE(lCharacter.GetCharacterLink(5, nullptr));
    lCharacter.Reset();
    EXPECT_FALSE(lCharacter.GetCharacterLink(5, nullptr));

    // After Reset the slots hold no link property: updates leave it alone.
    lLink.mNode = mNode;
    ASSERT_TRUE(lCharacter.SetCharacterLink(5, lLink, true));
    EXPECT_EQ(0, lProperty->GetCount());
    EXPECT_EQ(1, mNode->GetCharacterLinkCount());
    mManager.DestroyKVynNode(lOther);
}

// Destroying a node removes the pointers to it, not the whole slot. Template name and offsets
// survive, so the character link still reads as filled, while the control-set link, which was
// given nothing but a node, reads as empty.
TEST_F(CharacterFixture, DestroyedNodeEmptiesItsSlotButKeepsTheTemplate) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynNode* lOther = mManager.CreateKVynNode("Head");
    KVynCharacterLink lLink;
    lLink.mNode = lOther;
    lLink.mTemplateName = "HeadTemplate";
    lLink.mOffsetS = KVynVector4(2.0, 2.0, 2.0, 1.0);
    lCharacter.SetCharacterLink(20, lLink, true);
    KVynControlSetLink lControl;
    lControl.mNode = lOther;
    lCharacter.GetControlSet().SetControlSetLink(20, lControl);
    mManager.DestroyKVynNode(lOther);
    KVynCharacterLink lRead;
    ASSERT_TRUE(lCharacter.GetCharacterLink(20, &lRead));
    EXPECT_EQ(nullptr, lRead.mNode);
    EXPECT_STREQ("HeadTemplate", lRead.mTemplateName.ToChars());
    EXPECT_DOUBLE_EQ(2.0, lRead.mOffsetS[0]);
    EXPECT_FALSE(lCharacter.GetControlSet().GetControlSetLink(20, nullptr));
    EXPECT_EQ(0, lCharacter.GetCharacterProperties()->GetLinkProperty(20)->GetCount());
}

// Assignment merges slots: those filled in the source overwrite the target, and empty ones leave
// it as it was. Slot 3 is filled only in the target and slot 9 only in the source, so both must be
// filled afterwards.
TEST_F(CharacterFixture, AssignmentRules) {
    KVynNode* lSpine = mManager.CreateKVynNode("Spine");
    KVynNode* lAux = mManager.CreateKVynNode("Aux");
    KVynActor lActor(mManager, "Constraint::Actor");
    KVynCharacter lSource(mManager, "Constraint::Source");
    KVynCharacter lTarget(mManager, "Constraint::Target");
    KVynCharacterLink lLink;
    lLink.mNode = mNode;
    lTarget.SetCharacterLink(3, lLink, true);  // empty in the source: stays
    lLink.mNode = lSpine;
    lLink.mTemplateName = "SpineTemplate";
    lSource.SetCharacterLink(9, lLink, true);
    lSource.SetInput(0, &lActor);
    lSource.GetFilterSet().SetParameterMode(3, 2);
    lSource.GetFilterSet().SetParameterValue(3, 55.0);
    lSource.GetFilterSet().SetParameterValue(82, 12.0);
    KVynControlSet& lControls = lSource.GetControlSet();
    lControls.SetType(static_cast<KVynControlSet::EType>(2));
    // The lock is switched on in the source so that its absence from the target can be seen:
    // assignment carries over the control set's type but not this flag.
    lControls.SetLockTransform(true);
    KVynEffector lEffector;
    lEffector.mNode = lSpine;
    lEffector.mShow = false;
    lControls.SetEffector(9, lEffector);
    lControls.SetEffectorAux(9, lAux, 1);
    // Auxiliary set 1 is copied and set 2 is not, so both are filled here to tell them apart.
    lControls.SetEffectorAux(9, lAux, 2);

    lTarget = lSource;
    EXPECT_STREQ("Constraint::Source", lTarget.GetName());
    EXPECT_EQ(&lActor, lTarget.GetInputObject());
    KVynCharacterLink lRead;
    ASSERT_TRUE(lTarget.GetCharacterLink(3, &lRead));
    EXPECT_EQ(mNode, lRead.mNode);
    ASSERT_TRUE(lTarget.GetCharacterLink(9, &lRead));
    EXPECT_EQ(lSpine, lRead.mNode);
    EXPECT_STREQ("SpineTemplate", lRead.mTemplateName.ToChars());
    EXPECT_EQ(lSpine->GetPropertyHandler(), lTarget.GetCharacterProperties()->GetLinkProperty(9)->GetAt(0));
    // The target must have its own record on the shared node. Without it, destroying the node
    // would not reach the target's slot.
    EXPECT_GE(lSpine->FindCharacterLink(&lTarget, 0, 9, 0), 0);
    EXPECT_EQ(2, lTarget.GetFilterSet().GetParameterMode(3));
    EXPECT_DOUBLE_EQ(55.0, lTarget.GetFilterSet().GetParameterValue(3));
    EXPECT_DOUBLE_EQ(12.0, lTarget.GetFilterSet().GetParameterValue(82));
    KVynControlSet& lCopied = lTarget.GetControlSet();
    EXPECT_EQ(static_cast<KVynControlSet::EType>(2), lCopied.GetType());
    EXPECT_FALSE(lCopied.GetLockTransform());
    KVynEffector lReadEffector;
    ASSERT_TRUE(lCopied.GetEffector(9, &lReadEffector));
    EXPECT_EQ(lSpine, lReadEffector.mNode);
    EXPECT_FALSE(lReadEffector.mShow);
    KVynNode* lReadAux = nullptr;
    EXPECT_TRUE(lCopied.GetEffectorAux(9, &lReadAux, 1));
    EXPECT_EQ(lAux, lReadAux);
    EXPECT_FALSE(lCopied.GetEffectorAux(9, &lReadAux, 2));
    // The property set is not copied.
    lSource.GetCharacterProperties()->WeightSet(5.0);
    lTarget = lSource;
    EXPECT_DOUBLE_EQ(0.0, lTarget.GetCharacterProperties()->WeightGet());
    // A character given itself as input through assignment gets none.
    lSource.SetInput(1, &lTarget);
    // The source's input is the target itself, so copying it would make the target its own input.
    // The type 1 is still copied and the object becomes null, as InputRules expects for a
    // character set on itself.
    lTarget = lSource;
    EXPECT_EQ(1, lTarget.GetInputType());
    EXPECT_EQ(nullptr, lTarget.GetInputObject());
    KVynCharacter& lSame = lTarget;
    // Self-assignment must keep the slots, so slot 3 still has its node.
    lTarget = lSame;
    ASSERT_TRUE(lTarget.GetCharacterLink(3, &lRead));
    EXPECT_EQ(mNode, lRead.mNode);
    // Both characters let go of their bindings before the two nodes are destroyed.
    lTarget.Reset();
    lSource.Reset();
    mManager.DestroyKVynNode(lSpine);
    mManager.DestroyKVynNode(lAux);
}

// Published properties are reached through the character, yet their handler is the property set.
// Publishing twice must not create duplicates, so the count stays the same.
TEST_F(CharacterFixture, PublishedPropertiesAreServedByTheSet) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    lCharacter.PublishProperties();
    int const lCount = lCharacter.GetPropertyCount();
    EXPECT_GE(lCount, 191);
    KVynUserProperty* lWeight = lCharacter.FindPropertyByName("Weight");
    ASSERT_NE(nullptr, lWeight);
    EXPECT_EQ(lCharacter.GetCharacterProperties(), lWeight->GetPropertyHandler());
    // A second call finds every property published already.
    lCharacter.PublishProperties();
    EXPECT_EQ(lCount, lCharacter.GetPropertyCount());
}

TEST_F(CharacterFixture, GoingCharacterLeavesNoRecordOfAnyKind) {
    {
        KVynCharacter lCharacter(mManager, "Constraint::Hero");
        KVynCharacterLink lLink;
        lLink.mNode = mNode;
        for (int i = 0; i < 191; ++i) lCharacter.SetCharacterLink(i, lLink, true);
        KVynControlSetLink lControl;
        lControl.mNode = mNode;
        lCharacter.GetControlSet().SetControlSetLink(0, lControl);
        KVynEffector lEffector;
        lEffector.mNode = mNode;
        lCharacter.GetControlSet().SetEffector(1, lEffector);
        lCharacter.GetControlSet().SetEffectorAux(1, mNode, 7);
        // The total is 191 character links plus one control-set link, one effector and one
        // auxiliary. Each binding has its own record even though all share one node.
        EXPECT_EQ(194, mNode->GetCharacterLinkCount());
    }
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
}

// The same release of records, for a character that the scene owns. After DestroyCharacter the
// lCharacter pointer is dead, so the checks use only the scene and the node.
TEST_F(CharacterFixture, SceneDestroysBoundCharacters) {
    KVynScene* lScene = mManager.CreateKVynScene();
    ASSERT_NE(nullptr, lScene);
    ASSERT_EQ(0, lScene->CreateCharacter("Hero"));
    KVynCharacter* lCharacter = lScene->GetCharacter(0);
    EXPECT_STREQ("Constraint::Hero", lCharacter->GetName());
    KVynCharacterLink lLink;
    lLink.mNode = mNode;
    lCharacter->SetCharacterLink(0, lLink, true);
    lCharacter->GetControlSet().SetEffectorAux(0, mNode, 1);
    // The scene destructs the character (its property set first), then
    // deletes it.
    lScene->DestroyCharacter(0);
    EXPECT_EQ(0, lScene->GetCharacterCount());
    EXPECT_EQ(0, mNode->GetCharacterLinkCount());
    EXPECT_EQ(nullptr, lScene->GetCharacter(0));
    mManager.DestroyKVynScene(lScene, true);
}

}  // namespace
