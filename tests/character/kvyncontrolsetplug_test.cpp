// Control-set plugs: their property set, and a control set carried through
// a plug and back.
#include "character/kvyncontrolsetplug.h"

#include <gtest/gtest.h>

#include <cstring>

#include "character/kvyncharacter.h"
#include "character/kvyncontrolset.h"
#include "character/kvyncontrolsetplugproperties.h"
#include "object/kpropertyobjectlist.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// The manager creates the scene and the nodes, and the scene creates the plug. mPlug and mHandler
// are borrowed pointers that the destructor does not delete.
class PlugFixture : public ::testing::Test {
protected:
    PlugFixture() : mScene(mManager.CreateKVynScene()) {
        // The return value is the index of the new plug, which is what GetControlSetPlug takes. A
        // second plug in the same scene gets index 1.
        EXPECT_EQ(0, mScene->CreateControlSetPlug("Rig"));
        mPlug = mScene->GetControlSetPlug(0);
        mHandler = mPlug->GetControlSetPlugProperties();
        for (int i = 0; i < 4; ++i) {
            char lName[8] = {'N', static_cast<char>('0' + i), 0};
            mNodes[i] = mManager.CreateKVynNode(lName);
        }
    }
    ~PlugFixture() override {
        // A null entry marks a node that a test has already destroyed. Tests that do so must clear
        // their entry, otherwise the node would be destroyed again here.
        for (KVynNode* lNode : mNodes)
            if (lNode) mManager.DestroyKVynNode(lNode);
        mManager.DestroyKVynScene(mScene, true);
    }

    // Searches by name because the index of a link property is not the slot id: ids without a name
    // have no property. Returns null when no list has that name, which one test uses to prove an
    // absence.
    KPropertyObjectList* LinkList(char const* pName) {
        for (int i = 0; i < mHandler->GetLinkPropertyCount(); ++i) {
            KPropertyObjectList* lList = mHandler->GetLinkProperty(i);
            if (std::strcmp(lList->GetPropertyName(), pName) == 0) return lList;
        }
        return nullptr;
    }

    KVynSdkManager mManager;
    KVynScene* mScene;
    KVynControlSetPlug* mPlug;
    KVynControlSetPlugProperties* mHandler;
    KVynNode* mNodes[4];
};

TEST_F(PlugFixture, NewPlugAndItsPropertySet) {
    EXPECT_STREQ("ControlSetPlug::Rig", mPlug->GetName());
    EXPECT_EQ(KVynObject::kNameSpaceControlSetPlug, mPlug->GetNameSpace());
    EXPECT_STREQ("ControlSetPlug", mPlug->GetTypeName().ToChars());
    KStringList lFlags = mPlug->GetTypeFlags();
    ASSERT_EQ(1, lFlags.GetCount());
    EXPECT_STREQ("ControlSetPlug", lFlags.GetStringAt(0));
    EXPECT_EQ(1, mPlug->GetTakeNodeCount());
    EXPECT_EQ(-1, mPlug->GetLastErrorID());

    ASSERT_NE(nullptr, mHandler);
    EXPECT_EQ(mHandler, mPlug->GetPropertyHandler());
    EXPECT_EQ(mPlug, mHandler->GetKVynObject());
    EXPECT_EQ(mPlug, mHandler->GetKVynControlSetPlug());
    EXPECT_TRUE(mHandler->Is(KVynControlSetPlugProperties::StaticClassId()));
    EXPECT_TRUE(mHandler->Is(KVynPropertyHandler::StaticClassId()));
    EXPECT_TRUE(mHandler->Is(KObject::StaticClassId()));
    EXPECT_STREQ("KVynControlSetPlugProperties", mHandler->GetClassIdName());

    // A new plug has the axis setting on, whereas a new control set has it off. Code that fills a
    // plug must therefore write the setting even when it is false.
    EXPECT_TRUE(mHandler->UseAxisGet());
    EXPECT_EQ(0, static_cast<int>(mHandler->ControlSetTypeGet()));
    EXPECT_EQ(kPropertyTypeEnum, mHandler->ControlSetType.GetPropertyType());
    EXPECT_EQ(nullptr, KVynControlSetPlugProperties::ControlSetTypeAsString(KVynControlSet::EType()));

    ASSERT_EQ(187, mHandler->GetLinkPropertyCount());
    ASSERT_EQ(44, mHandler->GetEffectorPropertyCount());
    EXPECT_EQ(nullptr, mHandler->GetLinkProperty(187));
    EXPECT_EQ(-1, mHandler->GetLinkPropertyNodeId(-1));
    EXPECT_EQ(nullptr, mHandler->GetEffectorProperty(44));
    // Property order: the two settings, the slots by id, the effectors.
    ASSERT_EQ(2 + 187 + 44, mHandler->GetPropertyCount());
    EXPECT_STREQ("UseAxis", mHandler->GetProperty(0)->GetPropertyName());
    EXPECT_STREQ("ControlSetType", mHandler->GetProperty(1)->GetPropertyName());
    EXPECT_STREQ("Hips", mHandler->GetProperty(2)->GetPropertyName());
    EXPECT_EQ(0, mHandler->GetLinkPropertyNodeId(0));
    int lLastId = -1;
    for (int i = 0; i < 187; ++i) {
        // Ids must rise strictly but may leave gaps, so an index has to be turned into an id
        // through this call and not used as one. Starting from -1 lets id 0 pass.
        EXPECT_GT(mHandler->GetLinkPropertyNodeId(i), lLastId);
        lLastId = mHandler->GetLinkPropertyNodeId(i);
    }
    ASSERT_NE(nullptr, LinkList("Reference"));
    // A slot without a name gets no property at all, not one named after its number.
    EXPECT_EQ(nullptr, LinkList("68"));
    EXPECT_STREQ("HipsEffector", mHandler->GetProperty(2 + 187)->GetPropertyName());
    EXPECT_STREQ("RightFootExtraFingerEffector", mHandler->GetProperty(2 + 187 + 43)->GetPropertyName());

    KArrayTemplate<KProperty*> lList;
    mPlug->FillPropertyList(&lList);
    ASSERT_EQ(233, lList.GetCount());
    // The filled list holds the same property objects as the handler, not copies. The null
    // argument below must be accepted without effect.
    EXPECT_EQ(mHandler->GetProperty(100), lList[100]);
    mPlug->FillPropertyList(nullptr);
}

TEST_F(PlugFixture, PublishWrapsEveryPropertyOnce) {
    mPlug->PublishProperties();
    EXPECT_EQ(233, mPlug->GetPropertyCount());
    mPlug->PublishProperties();
    // The second call must find what the first one published, so the count stays at 233 and does
    // not double.
    EXPECT_EQ(233, mPlug->GetPropertyCount());
    EXPECT_NE(nullptr, mPlug->FindPropertyByName("UseAxis"));
}

TEST_F(PlugFixture, RoundTripKeepsNodesAndDropsWhatThePlugCannotCarry) {
    KVynCharacter lCharacter(mManager, "Constraint::Hero");
    KVynControlSet& lSet = lCharacter.GetControlSet();
    lSet.SetType(static_cast<KVynControlSet::EType>(1));
    lSet.SetUseAxis(false);
    // The transform lock, the template names, the show flag and the candidate flags are set to
    // values that differ from a cleared slot, so that their loss on the way back can be seen.
    lSet.SetLockTransform(true);
    KVynControlSetLink lLink;
    lLink.mNode = mNodes[0];
    lLink.mTemplateName = "Template";
    lSet.SetControlSetLink(0, lLink);
    lSet.SetControlSetLink(67, lLink);
    KVynControlSetLink lNameOnly;
    lNameOnly.mTemplateName = "NoNode";
    lSet.SetControlSetLink(5, lNameOnly);
    KVynEffector lEffector;
    lEffector.mNode = mNodes[1];
    lEffector.mShow = false;
    lEffector.mCandidateRActive = true;
    lSet.SetEffector(9, lEffector);
    lSet.SetEffectorAux(9, mNodes[2], 1);
    lSet.SetEffectorAux(9, mNodes[3], 2);
    // Effector 20: its only auxiliary node in set 3 (a gap before it).
    lEffector.mNode = mNodes[1];
    lSet.SetEffector(20, lEffector);
    lSet.SetEffectorAux(20, mNodes[2], 3);
    // Effector 30: auxiliary nodes without effector node.
    lSet.SetEffectorAux(30, mNodes[3], 1);

    ASSERT_TRUE(lSet.ToPlug(mPlug));
    EXPECT_EQ(1, static_cast<int>(mHandler->ControlSetTypeGet()));
    EXPECT_FALSE(mHandler->UseAxisGet());
    ASSERT_EQ(1, LinkList("Hips")->GetCount());
    EXPECT_EQ(mNodes[0]->GetPropertyHandler(), LinkList("Hips")->GetAt(0));
    EXPECT_EQ(0, LinkList("RightUpLeg")->GetCount());
    // One list carries the whole effector: its own node plus the two auxiliary nodes, which makes
    // three entries. The set numbers are not stored; they follow from the order.
    EXPECT_EQ(3, mHandler->GetEffectorProperty(9)->GetCount());

    // The plug is read back into the set that filled it, so the old content has to be cleared
    // first. Otherwise the lock, the name-only slot 5 and auxiliary set 3 would survive and hide
    // what the plug does not carry.
    ASSERT_TRUE(lSet.FromPlug(mPlug));
    EXPECT_EQ(1, static_cast<int>(lSet.GetType()));
    EXPECT_FALSE(lSet.GetUseAxis());
    EXPECT_FALSE(lSet.GetLockTransform());
    KVynControlSetLink lRead;
    ASSERT_TRUE(lSet.GetControlSetLink(0, &lRead));
    EXPECT_EQ(mNodes[0], lRead.mNode);
    EXPECT_STREQ("", lRead.mTemplateName.ToChars());
    ASSERT_TRUE(lSet.GetControlSetLink(67, &lRead));
    EXPECT_EQ(mNodes[0], lRead.mNode);
    EXPECT_FALSE(lSet.GetControlSetLink(5, nullptr));

    KVynEffector lReadEffector;
    ASSERT_TRUE(lSet.GetEffector(9, &lReadEffector));
    EXPECT_EQ(mNodes[1], lReadEffector.mNode);
    EXPECT_TRUE(lReadEffector.mShow);
    EXPECT_FALSE(lReadEffector.mCandidateRActive);
    KVynNode* lAux = nullptr;
    ASSERT_TRUE(lSet.GetEffectorAux(9, &lAux, 1));
    EXPECT_EQ(mNodes[2], lAux);
    ASSERT_TRUE(lSet.GetEffectorAux(9, &lAux, 2));
    EXPECT_EQ(mNodes[3], lAux);
    // The gap closes: set 3 comes back as set 1.
    EXPECT_FALSE(lSet.GetEffectorAux(20, nullptr, 3));
    ASSERT_TRUE(lSet.GetEffectorAux(20, &lAux, 1));
    EXPECT_EQ(mNodes[2], lAux);
    // Without effector node the first auxiliary node becomes the effector's.
    ASSERT_TRUE(lSet.GetEffector(30, &lReadEffector));
    EXPECT_EQ(mNodes[3], lReadEffector.mNode);
    EXPECT_FALSE(lSet.GetEffectorAux(30, nullptr, 1));

    // The records follow the rebuilt slots.
    EXPECT_GE(mNodes[3]->FindCharacterLink(&lCharacter, 2, 30, 0), 0);
    EXPECT_LT(mNodes[3]->FindCharacterLink(&lCharacter, 3, 30, 0), 0);
    // The auxiliary index in a record is the set minus one, so 2 stands for the old set 3. That
    // record must be gone, as must the auxiliary record of effector 30, whose node is now bound as
    // kind 2.
    EXPECT_LT(mNodes[2]->FindCharacterLink(&lCharacter, 3, 20, 2), 0);
    lSet.Reset();
}

TEST_F(PlugFixture, ForeignAndVanishedEntriesGiveNoNode) {
    KVynControlSet lSet;
    EXPECT_FALSE(lSet.ToPlug(nullptr));
    EXPECT_FALSE(lSet.FromPlug(nullptr));

    // A second plug's handler is a property handler, but not of a node.
    ASSERT_EQ(1, mScene->CreateControlSetPlug("Other"));
    KVynControlSetPlug* lOther = mScene->GetControlSetPlug(1);
    // The lists accept any handler without complaint, so the check for a real node has to happen
    // when the control set reads them.
    LinkList("Hips")->Add(lOther->GetPropertyHandler());
    mHandler->GetEffectorProperty(0)->Add(lOther->GetPropertyHandler());
    mHandler->GetEffectorProperty(0)->Add(mNodes[0]->GetPropertyHandler());
    // A node destroyed while listed.
    LinkList("Head")->Add(mNodes[1]->GetPropertyHandler());
    // The node is destroyed while the "Head" list names it, and the later FromPlug must not reach
    // the freed object.
    mManager.DestroyKVynNode(mNodes[1]);
    mNodes[1] = nullptr;
    // More entries than auxiliary sets.
    for (int i = 0; i < 20; ++i) mHandler->GetEffectorProperty(5)->Add(mNodes[2]->GetPropertyHandler());

    ASSERT_TRUE(lSet.FromPlug(mPlug));
    EXPECT_FALSE(lSet.GetControlSetLink(0, nullptr));
    EXPECT_FALSE(lSet.GetControlSetLink(20, nullptr));
    EXPECT_FALSE(lSet.GetEffector(0, nullptr));
    KVynNode* lAux = nullptr;
    // The foreign entry gives no node but still takes up the first place, so the real node behind
    // it lands in auxiliary set 1 and does not move up to the effector. Gaps in the control set
    // close when it is written to a plug; bad entries in the plug do not.
    ASSERT_TRUE(lSet.GetEffectorAux(0, &lAux, 1));
    EXPECT_EQ(mNodes[0], lAux);
    EXPECT_TRUE(lSet.GetEffector(5, nullptr));
    // Of the twenty entries the first goes to the effector and the next fourteen fill the
    // auxiliary sets. The remaining five have no place and are ignored, and the call still
    // succeeds.
    EXPECT_TRUE(lSet.GetEffectorAux(5, nullptr, 14));
    lSet.Reset();
}

}  // namespace
