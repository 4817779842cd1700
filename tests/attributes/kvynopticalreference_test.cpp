// Optical reference: names only, no channels, no properties.
#include <gtest/gtest.h>

#include "attributes/kvynopticalreference.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

TEST(OpticalReference, NamesAndNoChannels) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Reference");
    ASSERT_NE(lNode, nullptr);
    ASSERT_NE(lNode->CreateTakeNode("Take 001"), nullptr);
    // Channel counts per take, recorded before the attribute is attached. The check further down
    // compares against them, so attaching must add no channel in either take.
    int lBefore[2];
    for (int i = 0; i < 2; ++i) lBefore[i] = lNode->GetTakeNode(i)->GetKFCurveNode()->GetCount();

    KVynOpticalReference* lReference = new KVynOpticalReference(lManager);
    EXPECT_EQ(lReference->GetAttributeType(), KVynNodeAttribute::eOpticalReference);
    EXPECT_STREQ(lReference->GetTypeName().ToChars(), "Optical");
    KStringList lFlags = lReference->GetTypeFlags();
    ASSERT_EQ(lFlags.GetCount(), 1);
    EXPECT_STREQ(lFlags.GetStringAt(0), "Marker");

    lNode->SetNodeAttribute(lReference);
    EXPECT_EQ(lReference->GetNode(), lNode);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(lNode->GetTakeNode(i)->GetKFCurveNode()->GetCount(), lBefore[i]);
    KArrayTemplate<KProperty*> lList;
    lReference->FillPropertyList(&lList);
    EXPECT_EQ(lList.GetCount(), 0);

    // Declared after the manager and therefore destroyed before it.
    KVynOpticalReference lOther(lManager);
    lOther = *lReference;
    // Assignment does not carry over the link to the node: the source is still attached to lNode,
    // the target belongs to none.
    EXPECT_EQ(lOther.GetNode(), nullptr);
    // Detached first so that the node no longer holds the attribute when the test deletes it; the
    // node itself goes last.
    lNode->SetNodeAttribute(nullptr);
    delete lReference;
    lManager.DestroyKVynNode(lNode);
}

}  // namespace
