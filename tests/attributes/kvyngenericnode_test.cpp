// Generic node: identity, entity membership by use count, and channels for
// its animatable user properties.
#include <gtest/gtest.h>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"

using namespace vynsdk_400;

namespace {

// The null checks run from left to right, so a missing take, or a take with no curve node, counts
// as having no channel. Find gives an index, which makes 0 a hit, hence the comparison with >= 0.
bool HasChannel(KVynTakeNode* pTake, char const* pName) {
    return pTake && pTake->GetKFCurveNode() && pTake->GetKFCurveNode()->Find(pName) >= 0;
}

TEST(KVynGenericNode, NewNodeIdentity) {
    KVynSdkManager lManager;
    KVynGenericNode* lNode = lManager.CreateKVynGenericNode("Helper");
    ASSERT_NE(lNode, nullptr);
    EXPECT_EQ(lNode->GetPropertyCount(), 0);
    // A new node already owns one take, so index 0 can be read before anything is created.
    EXPECT_EQ(lNode->GetTakeNodeCount(), 1);
    EXPECT_STREQ(lNode->GetTakeNode(0)->GetName(), "Default");
    EXPECT_EQ(lNode->GetEntity(), nullptr);
    EXPECT_EQ(lNode->GetNameSpace(), 10);
    EXPECT_STREQ(lNode->GetTypeName().ToChars(), "GenericNode");
    KStringList lFlags = lNode->GetTypeFlags();
    ASSERT_EQ(lFlags.GetCount(), 1);
    EXPECT_STREQ(lFlags.GetStringAt(0), "GenericNode");
    ASSERT_NE(lNode->GetPropertyHandler(), nullptr);
    EXPECT_STREQ(lNode->GetPropertyHandler()->GetClassIdName(), "KVynGenericNodeProperties");
    EXPECT_EQ(lNode->GetPropertyHandler()->GetKVynObject(), lNode);
    // Nothing has failed so far, so the id is planted by hand; this checks just the step from an
    // id to its text.
    lNode->GetError().SetLastErrorID(KVynGenericNode::eError);
    EXPECT_STREQ(lNode->GetLastErrorString(), "Error");
}

TEST(KVynGenericNode, SetEntityKeepsOneUse) {
    KVynSdkManager lManager;
    KVynEntity lFirst(lManager), lSecond(lManager);
    KVynGenericNode* lNode = lManager.CreateKVynGenericNode("Helper");
    EXPECT_TRUE(lNode->SetEntity(&lFirst));
    // Membership is counted by use, so setting the same entity again must not add a second use.
    // With a count of 2, the move below could take one use away and leave the node listed in
    // lFirst.
    EXPECT_TRUE(lNode->SetEntity(&lFirst));
    EXPECT_EQ(lNode->GetEntity(), &lFirst);
    EXPECT_EQ(lFirst.GetGenericNodeUseCount(lNode), 1);
    EXPECT_EQ(lFirst.GetGenericNodeCount(), 1);
    // Moving leaves the old entity.
    EXPECT_TRUE(lNode->SetEntity(&lSecond));
    EXPECT_EQ(lFirst.GetGenericNodeCount(), 0);
    EXPECT_EQ(lSecond.GetGenericNodeUseCount(lNode), 1);
    EXPECT_TRUE(lNode->SetEntity(nullptr));
    EXPECT_EQ(lNode->GetEntity(), nullptr);
    EXPECT_EQ(lSecond.GetGenericNodeCount(), 0);
    // Leaving when the node is in no entity still counts as success.
    EXPECT_TRUE(lNode->SetEntity(nullptr));
}

TEST(KVynGenericNode, ChannelsOnlyForAnimatableUserProperties) {
    KVynSdkManager lManager;
    KVynGenericNode* lNode = lManager.CreateKVynGenericNode("Helper");
    KVynUserProperty* lAnimated = lManager.CreateKVynUserProperty("Weight", "Real", "Weight");
    KVynUserProperty* lPlain = lManager.CreateKVynUserProperty("Note", "Real", "Note");
    ASSERT_NE(lAnimated, nullptr);
    ASSERT_NE(lPlain, nullptr);
    // The flag is set before AddProperty, so the property is already animatable when the node
    // takes it in. lPlain never gets the flag and serves as the counterexample.
    lAnimated->ModifyFlag(KVynUserProperty::kAnimatable, true);
    lNode->AddProperty(lAnimated);
    lNode->AddProperty(lPlain);
    // A null property is ignored: the count below stays at 2.
    lNode->AddProperty(nullptr);
    EXPECT_EQ(lNode->GetPropertyCount(), 2);

    // The kernel properties live in the node's property set.
    KArrayTemplate<KProperty*> lList;
    // The list comes back in the order in which the properties were added.
    lNode->FillPropertyList(&lList);
    ASSERT_EQ(lList.GetCount(), 2);
    EXPECT_STREQ(lList[0]->GetPropertyName(), "Weight");
    EXPECT_STREQ(lList[1]->GetPropertyName(), "Note");
    // A null list must be tolerated; the call has no result to check, so surviving it is the test.
    lNode->FillPropertyList(nullptr);

    EXPECT_TRUE(HasChannel(lNode->GetDefaultTakeNode(), "Weight"));
    EXPECT_FALSE(HasChannel(lNode->GetDefaultTakeNode(), "Note"));
    // This take is made after the properties were added, so its channels have to come from
    // CreateTakeNode and not from AddProperty.
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 001");
    ASSERT_NE(lTake, nullptr);
    EXPECT_TRUE(HasChannel(lTake, "Weight"));
    EXPECT_FALSE(HasChannel(lTake, "Note"));

    // A rebuilt default take gets its channels from the property set again.
    lNode->Reset();
    // Reset drops "Take 001" and leaves the single default take, while the properties stay on the
    // node.
    EXPECT_EQ(lNode->GetTakeNodeCount(), 1);
    EXPECT_TRUE(HasChannel(lNode->GetDefaultTakeNode(), "Weight"));
    EXPECT_FALSE(HasChannel(lNode->GetDefaultTakeNode(), "Note"));

    // A second animatable property, removed again: its channels go from
    // every take.
    KVynUserProperty* lGone = lManager.CreateKVynUserProperty("Gone", "Real", "Gone");
    lGone->ModifyFlag(KVynUserProperty::kAnimatable, true);
    lNode->AddProperty(lGone);
    // One take exists before "Gone" is added and one is made after it, so the loop below covers
    // channels from both paths: AddProperty and CreateTakeNode.
    ASSERT_NE(lNode->CreateTakeNode("Take 002"), nullptr);
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) EXPECT_TRUE(HasChannel(lNode->GetTakeNode(i), "Gone"));
    lNode->RemoveProperty(lGone);
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) EXPECT_FALSE(HasChannel(lNode->GetTakeNode(i), "Gone"));

    // A property added before the reset keeps its channels its own: removing
    // it afterwards leaves no orphan channel behind.
    lNode->RemoveProperty(lAnimated);
    // Two takes are checked: the default one, whose channel was rebuilt by Reset, and "Take 002",
    // which got its channel on creation.
    for (int i = 0; i < lNode->GetTakeNodeCount(); ++i) EXPECT_FALSE(HasChannel(lNode->GetTakeNode(i), "Weight"));
    // lPlain is still attached here, and destroying the node has to succeed all the same.
    EXPECT_TRUE(lManager.DestroyKVynGenericNode(lNode));
}

}  // namespace
