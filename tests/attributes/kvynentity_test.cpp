/*
 * Tests the entity as the keeper of a node list, of use-counted lists of materials, textures,
 * gobos, generic nodes and deformers, and of the name checks that search them. Objects come from
 * the manager, are added to an entity, and are then read back by index, name or type together with
 * the last error id and text. One table of lambdas runs the same sequence over the five
 * use-counted lists. Two seeded random runs compare the entity with plain vectors. Attributes
 * built on the stack are detached from their nodes before a test ends.
 */
#include "attributes/kvynentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "attributes/kvyndeformer.h"
#include "attributes/kvyngenericnode.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynpose.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

// An attribute that reports whatever type it was built with, so a test can mark nodes for type
// filtering without a real attribute of that type.
class TypedAttribute : public KVynNodeAttribute {
public:
    TypedAttribute(KVynSdkManager& pManager, EAttributeType pType) : KVynNodeAttribute(pManager), mType(pType) {}
    EAttributeType GetAttributeType() const override { return mType; }
    EAttributeType mType;
};

struct EntityFixture : ::testing::Test {
    EntityFixture() : mEntity(mManager) {}
    KVynNode* Node(char const* pName) { return mManager.CreateKVynNode(pName); }
    // Declared before mEntity because members are constructed in this order and destroyed in
    // reverse: the entity is built from the manager and must go first.
    KVynSdkManager mManager;
    KVynEntity mEntity;
};

}  // namespace

TEST_F(EntityFixture, NodeListErrors) {
    KVynNode* lA = Node("A");
    // A refused call returns false and leaves its reason in the entity's last error, which the
    // next two lines read.
    EXPECT_FALSE(mEntity.AddNode(nullptr));
    EXPECT_EQ(KVynEntity::eNodeIsNull, mEntity.GetLastErrorID());
    EXPECT_STREQ("Node is null.", mEntity.GetLastErrorString());
    EXPECT_TRUE(mEntity.AddNode(lA));
    // Unlike the use-counted lists, where a second add is another use, the node list refuses a
    // node it already holds.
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
    // The entity starts with a root node at index 0, and A has been removed, so 1 is the first
    // index past the end.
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
    // The entity made its root before the test added anything, so the root comes first.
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
    // Adding a child under the root also enters it in the entity's list, with no AddNode call:
    // root and child make 2.
    EXPECT_EQ(2, mEntity.GetNodeCount());
    // Clear takes the root as well and makes the nodes forget the entity, but the node objects
    // stay alive and can still be read.
    mEntity.Clear();
    EXPECT_EQ(nullptr, mEntity.GetRootNode());
    EXPECT_EQ(0, mEntity.GetNodeCount());
    EXPECT_EQ(nullptr, lRoot->GetEntity());
    EXPECT_EQ(nullptr, lChild->GetEntity());
    EXPECT_EQ(0, mEntity.GetMaterialCount());
    // Type 0 stands for deformers of either kind, so this checks the whole list.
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
    // These attributes live on the stack while the nodes belong to the manager, so the nodes must
    // drop them before the test returns.
    TypedAttribute lMeshA(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lMeshB(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lMeshC(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lMeshOut(mManager, KVynNodeAttribute::eSkeleton);
    TypedAttribute lLight(mManager, KVynNodeAttribute::eNull);
    // B joins before A, and C joins last though it sits under B. List order is therefore B, A, C
    // and depth-first order B, C, A, so the two modes cannot be confused.
    ASSERT_TRUE(lRoot->AddChild(lB));
    ASSERT_TRUE(lRoot->AddChild(lA));
    ASSERT_TRUE(lB->AddChild(lC));
    lA->SetNodeAttribute(&lMeshA);
    lB->SetNodeAttribute(&lMeshB);
    lC->SetNodeAttribute(&lMeshC);
    // The root gets the other type, so it must be missing from the skeleton results and be the
    // sole result for eNull.
    lRoot->SetNodeAttribute(&lLight);
    lOutside->SetNodeAttribute(&lMeshOut);
    // In the list but not under the root.
    ASSERT_TRUE(mEntity.AddNode(lOutside));
    KArrayTemplate<KVynNode*> lArray;
    // A stale entry, to show that filling empties the array first; otherwise there would be 5
    // entries with lOutside in front.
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
    // With the last argument true the walk starts at the root, so lOutside, which is listed but
    // not attached, drops out and 3 remain.
    ASSERT_EQ(3, lArray.GetCount());
    EXPECT_EQ(lB, lArray[0]);
    EXPECT_EQ(lC, lArray[1]);
    EXPECT_EQ(lA, lArray[2]);
    mEntity.FillNodeArray(lArray, KVynNodeAttribute::eNull, true);
    ASSERT_EQ(1, lArray.GetCount());
    // The walk tests the root itself as well as what lies below it.
    EXPECT_EQ(lRoot, lArray[0]);
    // Without this the nodes, which outlive the test body, would keep pointers to destroyed
    // attributes.
    for (KVynNode* lNode : {lA, lB, lC, lRoot, lOutside}) lNode->SetNodeAttribute(nullptr);
    mEntity.RemoveNode(lOutside);
}

TEST_F(EntityFixture, NodeNamesValidated) {
    KVynNode* lA = Node("A");
    KVynNode* lFree = Node("Free");
    ASSERT_TRUE(mEntity.GetRootNode()->AddChild(lA));
    unsigned int lIndex = 99;
    // The two checks answer in opposite senses: ValidateName returns true when the name is taken,
    // ValidateNewName returns true when it is free. The index is the holder's place in the list, 1
    // here because the root is at 0.
    EXPECT_TRUE(mEntity.ValidateName(*lFree, "Model::A", &lIndex));
    EXPECT_EQ(1u, lIndex);
    EXPECT_FALSE(mEntity.ValidateNewName(*lFree, "Model::A"));
    EXPECT_TRUE(mEntity.ValidateNewName(*lFree, "Model::B"));
    // An object's own name does not count against it.
    EXPECT_TRUE(mEntity.ValidateNewName(*lA, "Model::A"));
    // A null name is refused even though no object bears it.
    EXPECT_FALSE(mEntity.ValidateNewName(*lA, nullptr));
}

TEST(KVynEntityLifetime, GenericNodesAndDeformersOutliveTheirEntity) {
    // The test has a manager of its own instead of the fixture, because the entity has to be
    // destroyed while the manager and both objects live on.
    KVynSdkManager lManager;
    KVynGenericNode* lGeneric = lManager.CreateKVynGenericNode("Generic");
    KVynDeformer* lDeformer = lManager.CreateKVynDeformer("Skin", "Skin");
    ASSERT_NE(nullptr, lGeneric);
    ASSERT_NE(nullptr, lDeformer);
    {
        // Destroyed at the end of this block, while both objects are still attached to it; its
        // destructor has to cut their pointers back to it.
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

namespace {

// One use-counted list of the entity seen through its typed operations.
struct ListCase {
    char const* mKind;
    // Returns the base type so that five kinds of object fit one table. The other lambdas of the
    // row cast back to the type made here, so an object must not be passed to another row.
    std::function<KVynObject*(KVynSdkManager&, char const*)> mMake;
    std::function<bool(KVynEntity&, KVynObject*)> mAdd;
    std::function<bool(KVynEntity&, KVynObject*)> mRemove;
    std::function<int(KVynEntity&)> mCount;
    std::function<int(KVynEntity&, KVynObject*)> mUses;
    // The id expected when a removal leaves uses behind; mNotFound is the one for an object the
    // list does not hold.
    int mStillInUse;
    int mNotFound;
    char const* mStillInUseText;
    char const* mNotFoundText;
};

// The ids are written as plain numbers on purpose of comparison, so renumbering the entity's
// errors makes this table fail.
std::vector<ListCase> ListCases() {
    return {
        {"material", [](KVynSdkManager& m, char const* n) -> KVynObject* { return m.CreateKVynMaterial(n); },
         [](KVynEntity& e, KVynObject* o) { return e.AddMaterial(static_cast<KVynMaterial*>(o)); },
         [](KVynEntity& e, KVynObject* o) { return e.RemoveMaterial(static_cast<KVynMaterial*>(o)); },
         [](KVynEntity& e) { return e.GetMaterialCount(); },
         [](KVynEntity& e, KVynObject* o) { return e.GetMaterialUseCount(static_cast<KVynMaterial*>(o)); }, 4, 5,
         "Material still in use.", "Material not found."},
        {"texture", [](KVynSdkManager& m, char const* n) -> KVynObject* { return m.CreateKVynTexture(n); },
         [](KVynEntity& e, KVynObject* o) { return e.AddTexture(static_cast<KVynTexture*>(o)); },
         [](KVynEntity& e, KVynObject* o) { return e.RemoveTexture(static_cast<KVynTexture*>(o)); },
         [](KVynEntity& e) { return e.GetTextureCount(); },
         [](KVynEntity& e, KVynObject* o) { return e.GetTextureUseCount(static_cast<KVynTexture*>(o)); }, 6, 7,
         "Texture still in use.", "Texture not found."},
        {"gobo", [](KVynSdkManager& m, char const* n) -> KVynObject* { return m.CreateKVynGobo(n); },
         [](KVynEntity& e, KVynObject* o) { return e.AddGobo(static_cast<KVynGobo*>(o)); },
         [](KVynEntity& e, KVynObject* o) { return e.RemoveGobo(static_cast<KVynGobo*>(o)); },
         [](KVynEntity& e) { return e.GetGoboCount(); },
         [](KVynEntity& e, KVynObject* o) { return e.GetGoboUseCount(static_cast<KVynGobo*>(o)); }, 8, 9,
         "Gobo still in use.", "Gobo not found."},
        {"generic node", [](KVynSdkManager& m, char const* n) -> KVynObject* { return m.CreateKVynGenericNode(n); },
         [](KVynEntity& e, KVynObject* o) { return e.AddGenericNode(static_cast<KVynGenericNode*>(o)); },
         [](KVynEntity& e, KVynObject* o) { return e.RemoveGenericNode(static_cast<KVynGenericNode*>(o)); },
         [](KVynEntity& e) { return e.GetGenericNodeCount(); },
         [](KVynEntity& e, KVynObject* o) { return e.GetGenericNodeUseCount(static_cast<KVynGenericNode*>(o)); },
         11, 12, "", ""},
        {"deformer", [](KVynSdkManager& m, char const* n) -> KVynObject* { return m.CreateKVynDeformer(n, "Skin"); },
         [](KVynEntity& e, KVynObject* o) { return e.AddDeformer(static_cast<KVynDeformer*>(o)); },
         [](KVynEntity& e, KVynObject* o) { return e.RemoveDeformer(static_cast<KVynDeformer*>(o)); },
         [](KVynEntity& e) { return e.GetDeformerCount(0); },
         [](KVynEntity& e, KVynObject* o) { return e.GetDeformerUseCount(static_cast<KVynDeformer*>(o)); }, 14, 15,
         "", ""},
    };
}

}  // namespace

TEST_F(EntityFixture, UseCountsAndErrorIdsOfEveryList) {
    for (ListCase const& lCase : ListCases()) {
        SCOPED_TRACE(lCase.mKind);
        KVynObject* lObject = lCase.mMake(mManager, "First");
        // Needs a name of its own, because the gobo list refuses a second gobo with the name of
        // one already listed.
        KVynObject* lOther = lCase.mMake(mManager, "Second");
        ASSERT_NE(lObject, nullptr);
        // Null is refused by both operations, and removing null is reported as an object that was
        // not found.
        EXPECT_FALSE(lCase.mAdd(mEntity, nullptr));
        EXPECT_FALSE(lCase.mRemove(mEntity, nullptr));
        EXPECT_EQ(mEntity.GetLastErrorID(), lCase.mNotFound);
        // Never added.
        mEntity.GetError().ClearLastError();
        EXPECT_FALSE(lCase.mRemove(mEntity, lObject));
        EXPECT_EQ(mEntity.GetLastErrorID(), lCase.mNotFound);
        EXPECT_STREQ(mEntity.GetLastErrorString(), lCase.mNotFoundText);
        // Two uses of one object, one of another: two distinct objects.
        EXPECT_TRUE(lCase.mAdd(mEntity, lObject));
        EXPECT_TRUE(lCase.mAdd(mEntity, lObject));
        EXPECT_TRUE(lCase.mAdd(mEntity, lOther));
        // The count is of distinct objects and the uses are per object: three adds give a count of
        // 2 and 2 uses of lObject.
        EXPECT_EQ(lCase.mCount(mEntity), 2);
        EXPECT_EQ(lCase.mUses(mEntity, lObject), 2);
        // The first removal only takes a use away.
        EXPECT_FALSE(lCase.mRemove(mEntity, lObject));
        EXPECT_EQ(mEntity.GetLastErrorID(), lCase.mStillInUse);
        EXPECT_STREQ(mEntity.GetLastErrorString(), lCase.mStillInUseText);
        EXPECT_EQ(lCase.mUses(mEntity, lObject), 1);
        EXPECT_EQ(lCase.mCount(mEntity), 2);
        EXPECT_TRUE(lCase.mRemove(mEntity, lObject));
        EXPECT_EQ(lCase.mCount(mEntity), 1);
        EXPECT_EQ(lCase.mUses(mEntity, lObject), 0);
        // Once its last use is gone, an object is treated like one that was never added.
        EXPECT_FALSE(lCase.mRemove(mEntity, lObject));
        EXPECT_EQ(mEntity.GetLastErrorID(), lCase.mNotFound);
        EXPECT_TRUE(lCase.mRemove(mEntity, lOther));
        EXPECT_EQ(lCase.mCount(mEntity), 0);
    }
    // The table has 17 entries; 13 and 16 are never set and have no text.
    KError& lError = mEntity.GetError();
    for (int lId : {11, 12, 13, 14, 15, 16}) {
        lError.SetLastErrorID(lId);
        EXPECT_STREQ(lError.GetLastErrorString(), "") << lId;
    }
}

TEST_F(EntityFixture, ReadsOutOfRangeAndByMissingName) {
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Red");
    ASSERT_TRUE(mEntity.AddMaterial(lMaterial));
    struct Read {
        char const* mWhat;
        // Results are turned into void pointers so that reads of different types share one
        // signature; the lambdas capture the entity by reference.
        std::function<void*()> mRead;
        // The id expected after the read, where -1 is the cleared state and means that the read
        // reported nothing.
        int mError;
    } const lReads[] = {
        {"GetMaterial(-1)", [&] { return static_cast<void*>(mEntity.GetMaterial(-1)); }, 3},
        {"GetMaterial(1)", [&] { return static_cast<void*>(mEntity.GetMaterial(1)); }, 3},
        {"GetTexture(-1)", [&] { return static_cast<void*>(mEntity.GetTexture(-1)); }, 3},
        {"GetGobo(0)", [&] { return static_cast<void*>(mEntity.GetGobo(0)); }, 3},
        {"GetGenericNode(0)", [&] { return static_cast<void*>(mEntity.GetGenericNode(0)); }, 3},
        {"GetMaterial(name)", [&] { return static_cast<void*>(mEntity.GetMaterial(KString("Material::Blue"))); }, 5},
        {"GetTexture(name)", [&] { return static_cast<void*>(mEntity.GetTexture(KString("Texture::Red"))); }, 7},
        // No error of their own.
        {"GetGenericNode(name)", [&] { return static_cast<void*>(mEntity.GetGenericNode("Red")); }, -1},
        {"GetDeformer(name)", [&] { return static_cast<void*>(mEntity.GetDeformer("Red")); }, -1},
        {"GetDeformer(null)", [&] { return static_cast<void*>(mEntity.GetDeformer(static_cast<char const*>(nullptr))); },
         -1},
    };
    for (Read const& lRead : lReads) {
        // Needed before every read: an error stays until it is replaced or cleared, so the 7 left
        // by the texture look-up would spoil the rows that expect -1.
        mEntity.GetError().ClearLastError();
        EXPECT_EQ(lRead.mRead(), nullptr) << lRead.mWhat;
        EXPECT_EQ(mEntity.GetLastErrorID(), lRead.mError) << lRead.mWhat;
    }
    EXPECT_STREQ(mEntity.GetLastErrorString(), "");
    // The result is dropped on purpose, since the call is made for the error text it leaves.
    mEntity.GetTexture(-1);
    EXPECT_STREQ(mEntity.GetLastErrorString(), "Parameter is out of range.");
    // Looking up an index by name gives -1 on a miss and reports the same id, 5, as asking for the
    // material itself.
    EXPECT_EQ(mEntity.GetMaterialIndex(KString("Material::Blue")), -1);
    EXPECT_EQ(mEntity.GetLastErrorID(), 5);
    // Names are full and case-sensitive.
    EXPECT_EQ(mEntity.GetMaterial(KString("Material::Red")), lMaterial);
    EXPECT_EQ(mEntity.GetMaterial(KString("Red")), nullptr);
    EXPECT_EQ(mEntity.GetMaterial(KString("Material::red")), nullptr);
    EXPECT_EQ(mEntity.GetMaterialIndex(KString("Material::Red")), 0);
}

TEST_F(EntityFixture, GoboNameClashFollowsListOrderAndRenames) {
    KVynGobo* lFirst = mManager.CreateKVynGobo("Spot");
    KVynGobo* lSecond = mManager.CreateKVynGobo("Spot");
    ASSERT_TRUE(mEntity.AddGobo(lFirst));
    // A different gobo with a listed name is refused and the count stays at 1. Adding the same
    // gobo again, as below, is another use and no clash.
    EXPECT_FALSE(mEntity.AddGobo(lSecond));
    EXPECT_EQ(mEntity.GetLastErrorID(), 10);
    EXPECT_STREQ(mEntity.GetLastErrorString(), "Gobo name clash.");
    EXPECT_EQ(mEntity.GetGoboCount(), 1);
    EXPECT_TRUE(mEntity.AddGobo(lFirst));
    EXPECT_EQ(mEntity.GetGoboUseCount(lFirst), 2);
    // A renamed gobo no longer clashes.
    lSecond->SetName("Rim");
    ASSERT_TRUE(mEntity.AddGobo(lSecond));
    EXPECT_EQ(mEntity.GetGoboCount(), 2);
    // The first gobo renamed like the second comes first in the walk, so a
    // further use of the second one meets it and clashes.
    lFirst->SetName("Rim");
    EXPECT_FALSE(mEntity.AddGobo(lSecond));
    // The refused add took no use, so the count is still the 1 from its first add.
    EXPECT_EQ(mEntity.GetGoboUseCount(lSecond), 1);
    // For lFirst the walk meets the object itself before the other bearer of the name, so this is
    // a further use, going from 2 to 3.
    EXPECT_TRUE(mEntity.AddGobo(lFirst));
    EXPECT_EQ(mEntity.GetGoboUseCount(lFirst), 3);
}

TEST_F(EntityFixture, DeformersByType) {
    // Two skins at 0 and 2 and three clusters at 1, 3 and 4, interleaved so that an index within a
    // type differs from one in the whole list.
    char const* const lTypes[] = {"Skin", "Cluster", "Skin", "Cluster", "Cluster"};
    std::vector<KVynDeformer*> lDeformers;
    for (int i = 0; i < 5; ++i) {
        lDeformers.push_back(mManager.CreateKVynDeformer(("D" + std::to_string(i)).c_str(), lTypes[i]));
        ASSERT_TRUE(mEntity.AddDeformer(lDeformers.back()));
    }
    EXPECT_EQ(mEntity.GetDeformerCount(0), 5);
    // Type 1 selects the skins and type 2 the clusters. Values outside the known types, such as 3
    // and -1, match nothing and do not fall back to the whole list.
    EXPECT_EQ(mEntity.GetDeformerCount(1), 2);
    EXPECT_EQ(mEntity.GetDeformerCount(2), 3);
    EXPECT_EQ(mEntity.GetDeformerCount(3), 0);
    EXPECT_EQ(mEntity.GetDeformerCount(-1), 0);
    // The index counts within the type: the skins are D0 and D2, so skin 1 is D2; the clusters are
    // D1, D3 and D4, so cluster 2 is D4.
    EXPECT_EQ(mEntity.GetDeformer(1, 1), lDeformers[2]);
    EXPECT_EQ(mEntity.GetDeformer(2, 2), lDeformers[4]);
    // In turn: an unknown type, a negative index, one past the five entries, one past the two
    // skins, and a negative type.
    for (auto lArgs : {std::make_pair(0, 3), std::make_pair(-1, 0), std::make_pair(5, 0), std::make_pair(2, 1),
                       std::make_pair(0, -1)})
        EXPECT_EQ(mEntity.GetDeformer(lArgs.first, lArgs.second), nullptr) << lArgs.first << "," << lArgs.second;
    // Order holds through a removal in the middle.
    ASSERT_TRUE(mEntity.RemoveDeformer(lDeformers[1]));
    // With D1 gone the list is D0, D2, D3, D4: the first cluster is now D3, and index 1 of the
    // whole list is D2.
    EXPECT_EQ(mEntity.GetDeformer(0, 2), lDeformers[3]);
    EXPECT_EQ(mEntity.GetDeformer(1, 0), lDeformers[2]);
    EXPECT_EQ(mEntity.GetDeformer("SubDeformer::D4"), lDeformers[4]);
    // The deformer still exists in the manager, but the look-up searches this entity's list.
    EXPECT_EQ(mEntity.GetDeformer("SubDeformer::D1"), nullptr);
}

TEST_F(EntityFixture, ClearKeepsGenericNodesAndDeformers) {
    KVynNode* lChild = Node("Child");
    ASSERT_TRUE(mEntity.GetRootNode()->AddChild(lChild));
    ASSERT_TRUE(mEntity.AddMaterial(mManager.CreateKVynMaterial("M")));
    ASSERT_TRUE(mEntity.AddTexture(mManager.CreateKVynTexture("T")));
    ASSERT_TRUE(mEntity.AddGobo(mManager.CreateKVynGobo("G")));
    KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("Generic");
    KVynDeformer* lDeformer = mManager.CreateKVynDeformer("Skin", "Skin");
    // SetEntity is used instead of AddGenericNode because it also sets the object's own pointer,
    // which the last check reads after Clear.
    ASSERT_TRUE(lGeneric->SetEntity(&mEntity));
    ASSERT_TRUE(lDeformer->SetEntity(&mEntity));
    mEntity.Clear();
    EXPECT_EQ(mEntity.GetNodeCount(), 0);
    EXPECT_EQ(mEntity.GetRootNode(), nullptr);
    EXPECT_EQ(lChild->GetEntity(), nullptr);
    EXPECT_EQ(mEntity.GetMaterialCount(), 0);
    EXPECT_EQ(mEntity.GetTextureCount(), 0);
    EXPECT_EQ(mEntity.GetGoboCount(), 0);
    // From here on the opposite is expected: generic nodes and deformers keep their places in the
    // lists, and their entity.
    EXPECT_EQ(mEntity.GetGenericNodeCount(), 1);
    EXPECT_EQ(mEntity.GetDeformerCount(0), 1);
    EXPECT_EQ(mEntity.GetGenericNode(0), lGeneric);
    EXPECT_EQ(mEntity.GetDeformer(0, 1), lDeformer);
    EXPECT_EQ(lGeneric->GetEntity(), &mEntity);
}

TEST_F(EntityFixture, NameChecksKeepListOrderAndFollowRenames) {
    KVynMaterial* lC = mManager.CreateKVynMaterial("C");
    KVynMaterial* lA = mManager.CreateKVynMaterial("A");
    KVynMaterial* lB = mManager.CreateKVynMaterial("B");
    KVynMaterial* lProbe = mManager.CreateKVynMaterial("Probe");
    // Added in the order C, A, B, so a look-up that sorted the list itself would be noticed when
    // it is read by index below.
    for (KVynMaterial* lMaterial : {lC, lA, lB}) ASSERT_TRUE(mEntity.AddMaterial(lMaterial));
    unsigned int lIndex = 99;
    EXPECT_TRUE(mEntity.ValidateName(*lProbe, "Material::A", &lIndex));
    // The index is the place in the list, not in alphabetical order: C is 0, A is 1 and B is 2.
    EXPECT_EQ(lIndex, 1u);
    EXPECT_TRUE(mEntity.ValidateName(*lProbe, "Material::B", &lIndex));
    EXPECT_EQ(lIndex, 2u);
    // The lists writers walk are untouched by the look-ups.
    EXPECT_EQ(mEntity.GetMaterial(0), lC);
    EXPECT_EQ(mEntity.GetMaterial(1), lA);
    EXPECT_EQ(mEntity.GetMaterial(2), lB);
    // A rename moves the name.
    lA->SetName("D");
    // After the rename the old name is free and the new one taken at once, so names remembered for
    // look-ups have to follow SetName.
    EXPECT_TRUE(mEntity.ValidateNewName(*lProbe, "Material::A"));
    EXPECT_FALSE(mEntity.ValidateNewName(*lProbe, "Material::D"));
    EXPECT_EQ(mEntity.GetMaterial(KString("Material::D")), lA);
    // A destroyed material leaves the list at once.
    ASSERT_TRUE(mManager.DestroyKVynMaterial(lB));
    EXPECT_EQ(mEntity.GetMaterialCount(), 2);
    EXPECT_TRUE(mEntity.ValidateNewName(*lProbe, "Material::B"));
}

TEST_F(EntityFixture, NameChecksConsultTheListsOfTheNameSpace) {
    KVynNode* lChild = Node("Child");
    ASSERT_TRUE(mEntity.GetRootNode()->AddChild(lChild));
    ASSERT_TRUE(mEntity.AddMaterial(mManager.CreateKVynMaterial("Red")));
    KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode("Helper");
    KVynGenericNode* lProbe = mManager.CreateKVynGenericNode("Probe");
    ASSERT_TRUE(mEntity.AddGenericNode(lGeneric));
    // The probes are not added to the entity. Their kind decides which lists are searched, so the
    // same name can be taken for one and free for another.
    KVynNode* lNodeProbe = Node("Probe");
    KVynMaterial* lMaterialProbe = mManager.CreateKVynMaterial("Probe");
    struct Case {
        KVynObject* mObject;
        char const* mName;
        bool mTaken;
        // The holder's place within the list where the name was found; it is not compared when the
        // name is free.
        unsigned int mIndex;
    } const lCases[] = {
        // Generic nodes look everywhere, nodes first.
        {lProbe, "Model::Child", true, 1},
        {lProbe, "Material::Red", true, 0},
        {lProbe, "Helper", true, 0},
        {lProbe, "Probe", false, 0},
        // Nodes: generic nodes, then nodes.
        {lNodeProbe, "Helper", true, 0},
        {lNodeProbe, "Model::RootNode", true, 0},
        {lNodeProbe, "Material::Red", false, 0},
        // Materials: generic nodes, then materials; nodes do not count.
        {lMaterialProbe, "Helper", true, 0},
        {lMaterialProbe, "Model::Child", false, 0},
        // An object's own name is free for it.
        {lGeneric, "Helper", false, 0},
        {lChild, "Model::Child", false, 0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // No list here is long enough to give 77, so finding it afterwards proves that a free name
        // leaves the index unwritten.
        unsigned int lIndex = 77;
        EXPECT_EQ(mEntity.ValidateName(*lCase.mObject, lCase.mName, &lIndex), lCase.mTaken);
        EXPECT_EQ(lIndex, lCase.mTaken ? lCase.mIndex : 77u);
        // For these names the two checks must be exact opposites.
        EXPECT_EQ(mEntity.ValidateNewName(*lCase.mObject, lCase.mName), !lCase.mTaken);
    }
    // A namespace that selects no list: nothing is taken.
    KVynPose* lPose = mManager.CreateKVynPose("Rest", true);
    ASSERT_NE(lPose, nullptr);
    // The index pointer is optional, and null is passed here. "Model::Child" is taken for a node,
    // yet free for a pose.
    EXPECT_FALSE(mEntity.ValidateName(*lPose, "Model::Child", nullptr));
    EXPECT_TRUE(mEntity.ValidateNewName(*lPose, "Model::Child"));
}

// The ranked lists against a plain vector under a long run of mixed
// operations: adds, repeated uses, removals anywhere, reads by index and
// type, look-ups by name and renames.
TEST_F(EntityFixture, DeformerListMatchesAPlainModel) {
    // The fixed seed repeats the same operations on each run, so a failure reported at some lStep
    // can be reproduced.
    std::mt19937 lRandom(1234);
    // Deformers 0, 3, 6 and so on are clusters: 40 clusters and 80 skins, mixed so that the two
    // kinds interleave in the list.
    std::vector<KVynDeformer*> lPool;
    for (int i = 0; i < 120; ++i)
        lPool.push_back(mManager.CreateKVynDeformer(("P" + std::to_string(i)).c_str(), i % 3 ? "Skin" : "Cluster"));
    // The expected list in order of first add, with the number of uses beside each deformer.
    std::vector<std::pair<KVynDeformer*, int>> lModel;
    auto lFind = [&](KVynDeformer* pDeformer) {
        return std::find_if(lModel.begin(), lModel.end(), [&](auto const& pEntry) { return pEntry.first == pDeformer; });
    };
    for (int lStep = 0; lStep < 6000; ++lStep) {
        KVynDeformer* lDeformer = lPool[lRandom() % lPool.size()];
        // Two of the five cases add and one removes, so the list grows over the run while removals
        // keep opening gaps in it.
        switch (lRandom() % 5) {
            case 0:
            case 1: {
                // Adding succeeds whether or not the deformer is listed; the model then either
                // appends it with one use or counts one more.
                ASSERT_TRUE(mEntity.AddDeformer(lDeformer));
                auto lIt = lFind(lDeformer);
                if (lIt == lModel.end())
                    lModel.emplace_back(lDeformer, 1);
                else
                    ++lIt->second;
                break;
            }
            case 2: {
                // Looked up before the entity is changed; the iterator stays valid because the
                // removal below does not touch the model.
                auto lIt = lFind(lDeformer);
                bool const lGone = mEntity.RemoveDeformer(lDeformer);
                // The three outcomes of a removal: not listed (false, id 15), last use gone (true,
                // and the model drops the entry), or uses remaining (false, id 14).
                if (lIt == lModel.end()) {
                    ASSERT_FALSE(lGone);
                    ASSERT_EQ(mEntity.GetLastErrorID(), 15);
                } else if (--lIt->second == 0) {
                    ASSERT_TRUE(lGone);
                    lModel.erase(lIt);
                } else {
                    ASSERT_FALSE(lGone);
                    ASSERT_EQ(mEntity.GetLastErrorID(), 14);
                }
                break;
            }
            case 3: {
                // Swap the names of two deformers.
                KVynDeformer* lOther = lPool[lRandom() % lPool.size()];
                // Copied, because renaming lDeformer on the next line may replace the text that
                // GetName pointed to.
                std::string const lName = lDeformer->GetName();
                lDeformer->SetName(lOther->GetName());
                lOther->SetName(lName.c_str());
                break;
            }
            default: {
                char const* lName = lDeformer->GetName();
                // The expected answer is the first listed deformer bearing the name, or null when
                // no listed one does; a deformer in the pool alone does not count.
                KVynDeformer* lExpected = nullptr;
                for (auto const& lEntry : lModel)
                    if (std::string(lEntry.first->GetName()) == lName) {
                        lExpected = lEntry.first;
                        break;
                    }
                ASSERT_EQ(mEntity.GetDeformer(lName), lExpected) << lStep;
            }
        }
        // The full comparison walks the whole list, so it runs at steps 0, 97, 194 and so on up to
        // 5917, while the checks in the cases run at each step.
        if (lStep % 97) continue;
        ASSERT_EQ(mEntity.GetDeformerCount(0), static_cast<int>(lModel.size()));
        // How many deformers of each type have been passed so far, indexed by type; slot 0 stays
        // unused because a deformer is of type 1 or 2.
        int lSeen[3] = {0, 0, 0};
        for (size_t i = 0; i < lModel.size(); ++i) {
            int const lType = lModel[i].first->GetDeformerType();
            ASSERT_EQ(mEntity.GetDeformer(static_cast<int>(i), 0), lModel[i].first) << lStep;
            // The running count is the index expected within the type. For a list of skin,
            // cluster, skin, the third entry is read as index 1 of type 1.
            ASSERT_EQ(mEntity.GetDeformer(lSeen[lType]++, lType), lModel[i].first) << lStep;
            ASSERT_EQ(mEntity.GetDeformerUseCount(lModel[i].first), lModel[i].second);
        }
        // After the loop lSeen holds the totals per type, so it also gives the expected counts and
        // the first cluster index past the end.
        ASSERT_EQ(mEntity.GetDeformerCount(1), lSeen[1]);
        ASSERT_EQ(mEntity.GetDeformerCount(2), lSeen[2]);
        ASSERT_EQ(mEntity.GetDeformer(lSeen[2], 2), nullptr);
    }
}

TEST_F(EntityFixture, DeepChainWalkedWithoutRecursion) {
    // 10000 levels on a 128 KiB stack: a recursive walk would overflow it.
    int const kDepth = 10000;
    // Each new node becomes the child of the one before it, which gives a single chain with the
    // root at the top.
    KVynNode* lTail = mEntity.GetRootNode();
    for (int i = 0; i < kDepth; ++i) {
        KVynNode* lNode = Node(("Link" + std::to_string(i)).c_str());
        ASSERT_TRUE(lTail->AddChild(lNode));
        lTail = lNode;
    }
    EXPECT_EQ(mEntity.GetNodeCount(), kDepth + 1);
    // Just the deepest node is marked, so the walk has to reach the very bottom to find its one
    // result.
    TypedAttribute lMarker(mManager, KVynNodeAttribute::eSkeleton);
    lTail->SetNodeAttribute(&lMarker);
    KArrayTemplate<KVynNode*> lArray;
    // 131072 bytes over 10000 levels leaves about 13 bytes a level, less than a nested call would
    // take.
    vyntest::OnSmallStack([&] { mEntity.FillNodeArray(lArray, KVynNodeAttribute::eSkeleton, true); }, 128 * 1024);
    ASSERT_EQ(lArray.GetCount(), 1);
    EXPECT_EQ(lArray[0], lTail);
    // lMarker is about to go out of scope while the node lives on in the manager.
    lTail->SetNodeAttribute(nullptr);
}

TEST_F(EntityFixture, MaterialIndexesAfterRemovalsAnywhere) {
    std::vector<KVynMaterial*> lMaterials;
    for (int i = 0; i < 100; ++i) {
        lMaterials.push_back(mManager.CreateKVynMaterial(("M" + std::to_string(i)).c_str()));
        ASSERT_TRUE(mEntity.AddMaterial(lMaterials.back()));
    }
    // Enough removals at the front and in the middle to close the holes
    // once, and some left open.
    std::vector<KVynMaterial*> lLeft;
    // Removes 0 to 49 and then 56, 63, ... 98, which is 57 in all; the 43 others stay, in order.
    for (int i = 0; i < 100; ++i) {
        if (i < 50 || i % 7 == 0)
            ASSERT_TRUE(mEntity.RemoveMaterial(lMaterials[static_cast<size_t>(i)]));
        else
            lLeft.push_back(lMaterials[static_cast<size_t>(i)]);
    }
    ASSERT_EQ(mEntity.GetMaterialCount(), static_cast<int>(lLeft.size()));
    KVynMaterial* lProbe = mManager.CreateKVynMaterial("Probe");
    for (size_t i = 0; i < lLeft.size(); ++i) {
        SCOPED_TRACE(lLeft[i]->GetName());
        // Indexes count the materials that remain, skipping removed ones: M50 is now 0, M55 is 5,
        // and M57 is 6 because M56 is gone.
        EXPECT_EQ(mEntity.GetMaterial(static_cast<int>(i)), lLeft[i]);
        EXPECT_EQ(mEntity.GetMaterialIndex(KString(lLeft[i]->GetName())), static_cast<int>(i));
        unsigned int lIndex = 0;
        // Reading by index, finding the index by name and checking a name must agree on the same
        // position.
        EXPECT_TRUE(mEntity.ValidateName(*lProbe, lLeft[i]->GetName(), &lIndex));
        EXPECT_EQ(lIndex, static_cast<unsigned int>(i));
    }
    EXPECT_EQ(mEntity.GetMaterialIndex(KString("Material::M0")), -1);
}

// Few names shared by many materials: each look-up by name must find the
// first listed material that bears it now, through adds, removals and
// renames that empty and refill the same names.
TEST_F(EntityFixture, SharedMaterialNamesMatchAPlainModel) {
    std::mt19937 lRandom(4321);
    char const* const kNames[] = {"Red", "Green", "Blue"};
    std::vector<KVynMaterial*> lPool;
    // Eight materials for each of the three names, with Red, Green and Blue borne at first by the
    // first three of the pool.
    for (int i = 0; i < 24; ++i) lPool.push_back(mManager.CreateKVynMaterial(kNames[i % 3]));
    std::vector<KVynMaterial*> lModel;
    // The reference answer: a plain scan in list order that returns the first bearer of the full
    // name, or null.
    auto lFirstNamed = [&](std::string const& pName) -> KVynMaterial* {
        for (KVynMaterial* lMaterial : lModel)
            if (pName == lMaterial->GetName()) return lMaterial;
        return nullptr;
    };
    // The first look-up files the names; later changes keep them filed.
    EXPECT_EQ(mEntity.GetMaterial(KString(lPool[0]->GetName())), nullptr);
    for (int lStep = 0; lStep < 4000; ++lStep) {
        KVynMaterial* lMaterial = lPool[lRandom() % lPool.size()];
        bool const lListed = std::find(lModel.begin(), lModel.end(), lMaterial) != lModel.end();
        switch (lRandom() % 4) {
            case 0:
                // A listed material is not added again, so it has one use at most, a removal takes
                // it out for good, and the model needs no counts.
                if (lListed) break;
                ASSERT_TRUE(mEntity.AddMaterial(lMaterial));
                lModel.push_back(lMaterial);
                break;
            case 1:
                if (!lListed) break;
                ASSERT_TRUE(mEntity.RemoveMaterial(lMaterial));
                // Erasing keeps the order of the rest, so the next bearer of the name becomes the
                // one a look-up must find.
                lModel.erase(std::find(lModel.begin(), lModel.end(), lMaterial));
                break;
            case 2:
                // This may rename a material that is not listed, which must not change a look-up,
                // or give it the name it already has.
                lMaterial->SetName(kNames[lRandom() % 3]);
                break;
            default:
                break;
        }
        // The material just chosen is included, so its present name is looked up right after the
        // change; the other three are checked at each step whatever was chosen.
        for (KVynMaterial* lAny : {lPool[0], lPool[1], lPool[2], lMaterial}) {
            std::string const lName = lAny->GetName();
            ASSERT_EQ(mEntity.GetMaterial(KString(lName.c_str())), lFirstNamed(lName)) << lStep << " " << lName;
        }
    }
    ASSERT_EQ(mEntity.GetMaterialCount(), static_cast<int>(lModel.size()));
}
