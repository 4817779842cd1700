#include "attributes/kvynentity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "attributes/kvyndeformer.h"
#include "attributes/kvyngenericnode.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

class TypedAttribute : public KVynNodeAttribute {
public:
    TypedAttribute(KVynSdkManager& pManager, EAttributeType pType) : KVynNodeAttribute(pManager), mType(pType) {}
    EAttributeType GetAttributeType() const override { return mType; }
    EAttributeType mType;
};

struct EntityFixture : ::testing::Test {
    EntityFixture() : mEntity(mManager) {}
    KVynNode* Node(char const* pName) { return mManager.CreateKVynNode(pName); }
    KVynSdkManager mManager;
    KVynEntity mEntity;
};

}  // namespace

TEST_F(EntityFixture, NodeListErrors) {
    KVynNode* lA = Node("A");
    EXPECT_FALSE(mEntity.AddNode(nullptr));
    EXPECT_EQ(KVynEntity::eNodeIsNull, mEntity.GetLastErrorID());
    EXPECT_STREQ("Node is null.", mEntity.GetLastErrorString());
    EXPECT_TRUE(mEntity.AddNode(lA));
    EXPECT_FALSE(mEntity.AddNode(lA));
    EXPECT_STREQ("Node is already owned by the entity.", mEntity.GetLastErrorString());
    // The node's own pointer is SetEntity's business.
    EXPECT_EQ(nullptr, lA->GetEntity());
    EXPECT_TRUE(mEntity.RemoveNode(lA));
    EXPECT_FALSE(mEntity.RemoveNode(lA));
    EXPECT_STREQ("Node does not belong to the entity.", mEntity.GetLastErrorString());
    EXPECT_FALSE(mEntity.RemoveNode(nullptr));
    EXPECT_EQ(KVynEntity::eNodeIsNull, mEntity.GetLastErrorID());
    EXPECT_EQ(nullptr, mEntity.GetNode(-1));
    EXPECT_EQ(nullptr, mEntity.GetNode(1));
}

TEST_F(EntityFixture, OrderKeptThroughRemovals) {
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < 200; ++i) {
        lNodes.push_back(Node(("N" + std::to_string(i)).c_str()));
        ASSERT_TRUE(mEntity.AddNode(lNodes.back()));
    }
    // Every third goes; the rest keep their order after the root.
    for (int i = 0; i < 200; i += 3) ASSERT_TRUE(mEntity.RemoveNode(lNodes[static_cast<size_t>(i)]));
    std::vector<KVynNode*> lExpected(1, mEntity.GetRootNode());
    for (int i = 0; i < 200; ++i)
        if (i % 3) lExpected.push_back(lNodes[static_cast<size_t>(i)]);
    ASSERT_EQ(static_cast<int>(lExpected.size()), mEntity.GetNodeCount());
    for (int i = 0; i < mEntity.GetNodeCount(); ++i) EXPECT_EQ(lExpected[static_cast<size_t>(i)], mEntity.GetNode(i));
    // Removing again after the compaction still finds each one.
    EXPECT_TRUE(mEntity.RemoveNode(lNodes[1]));
    EXPECT_TRUE(mEntity.AddNode(lNodes[1]));
    EXPECT_EQ(lNodes[1], mEntity.GetNode(mEntity.GetNodeCount() - 1));
}

TEST_F(EntityFixture, RootRemovalAndClear) {
    KVynNode* lRoot = mEntity.GetRootNode();
    ASSERT_NE(nullptr, lRoot);
    KVynNode* lChild = Node("Child");
    ASSERT_TRUE(lRoot->AddChild(lChild));
    EXPECT_EQ(2, mEntity.GetNodeCount());
    mEntity.Clear();
    EXPECT_EQ(nullptr, mEntity.GetRootNode());
    EXPECT_EQ(0, mEntity.GetNodeCount());
    EXPECT_EQ(nullptr, lRoot->GetEntity());
    EXPECT_EQ(nullptr, lChild->GetEntity());
    EXPECT_EQ(0, mEntity.GetMaterialCount());
    EXPECT_EQ(0, mEntity.GetDeformerCount(0));
    // The root alone removed: the root pointer goes.
    KVynEntity lOther(mManager);
    EXPECT_TRUE(lOther.RemoveNode(lOther.GetRootNode()));
    EXPECT_EQ(nullptr, lOther.GetRootNode());
}

TEST_F(EntityFixture, FillNodeArray) {
    KVynNode* lRoot = mEntity.GetRootNode();
    KVynNode* lA = Node("A");
    KVynNode* lB = Node("B");
    KVynNode* lC = Node("C");
    KVynNode* lOutside = Node("Outside");
    TypedAttribute lMeshA(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lMeshB(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lMeshC(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lMeshOut(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lLight(mManager, KVynNodeAttribute::eNull);
    ASSERT_TRUE(lRoot->AddChild(lB));
    ASSERT_TRUE(lRoot->AddChild(lA));
    ASSERT_TRUE(lB->AddChild(lC));
    lA->SetNodeAttribute(&lMeshA);
    lB->SetNodeAttribute(&lMeshB);
    lC->SetNodeAttribute(&lMeshC);
    lRoot->SetNodeAttribute(&lLight);
    lOutside->SetNodeAttribute(&lMeshOut);
    // In the list but not under the root.
    ASSERT_TRUE(mEntity.AddNode(lOutside));
    KArrayTemplate<KVynNode*> lArray;
    lArray.Add(lOutside);
    mEntity.FillNodeArray(lArray, KVynNodeAttribute::eSkeleton, false);
    // List order: as they joined.
    ASSERT_EQ(4, lArray.GetCount());
    EXPECT_EQ(lB, lArray[0]);
    EXPECT_EQ(lA, lArray[1]);
    EXPECT_EQ(lC, lArray[2]);
    EXPECT_EQ(lOutside, lArray[3]);
    // Depth first from the root: C under B comes before A.
    mEntity.FillNodeArray(lArray, KVynNodeAttribute::eSkeleton, true);
    ASSERT_EQ(3, lArray.GetCount());
    EXPECT_EQ(lB, lArray[0]);
    EXPECT_EQ(lC, lArray[1]);
    EXPECT_EQ(lA, lArray[2]);
    mEntity.FillNodeArray(lArray, KVynNodeAttribute::eNull, true);
    ASSERT_EQ(1, lArray.GetCount());
    EXPECT_EQ(lRoot, lArray[0]);
    for (KVynNode* lNode : {lA, lB, lC, lRoot, lOutside}) lNode->SetNodeAttribute(nullptr);
    mEntity.RemoveNode(lOutside);
}

TEST_F(EntityFixture, NodeNamesValidated) {
    KVynNode* lA = Node("A");
    KVynNode* lFree = Node("Free");
    ASSERT_TRUE(mEntity.GetRootNode()->AddChild(lA));
    unsigned int lIndex = 99;
    EXPECT_TRUE(mEntity.ValidateName(*lFree, "Model::A", &lIndex));
    EXPECT_EQ(1u, lIndex);
    EXPECT_FALSE(mEntity.ValidateNewName(*lFree, "Model::A"));
    EXPECT_TRUE(mEntity.ValidateNewName(*lFree, "Model::B"));
    // An object's own name does not count against it.
    EXPECT_TRUE(mEntity.ValidateNewName(*lA, "Model::A"));
    EXPECT_FALSE(mEntity.ValidateNewName(*lA, nullptr));
}

TEST(KVynEntityLifetime, GenericNodesAndDeformersOutliveTheirEntity) {
    KVynSdkManager lManager;
    KVynGenericNode* lGeneric = lManager.CreateKVynGenericNode("Generic");
    KVynDeformer* lDeformer = lManager.CreateKVynDeformer("Skin", "Skin");
    ASSERT_NE(nullptr, lGeneric);
    ASSERT_NE(nullptr, lDeformer);
    {
        KVynEntity lEntity(lManager);
        ASSERT_TRUE(lGeneric->SetEntity(&lEntity));
        ASSERT_TRUE(lDeformer->SetEntity(&lEntity));
        EXPECT_EQ(1, lEntity.GetGenericNodeCount());
        EXPECT_EQ(1, lEntity.GetDeformerCount());
    }
    // Destroying them after the entity went reads nothing of it (ASan).
    EXPECT_TRUE(lManager.DestroyKVynGenericNode(lGeneric));
    EXPECT_TRUE(lManager.DestroyKVynDeformer(lDeformer));
}
