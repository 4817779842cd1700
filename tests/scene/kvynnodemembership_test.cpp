/*
 * Checks that the nodes an entity lists stay the same as the tree under its root node while nodes
 * are connected, removed, destroyed or given to another entity. ExpectMembership walks the tree
 * and compares it with the entity in both directions; the random test calls it after each
 * operation. Further tests replace the root, destroy the entity or its root first, and empty a
 * long child list from the front. Two more run finders, which walk a tree and keep gathering nodes
 * until Reset.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodefinder.h"
#include "scene/kvynnodefinderduplicatename.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Every node under the root is registered and points at the entity;
// nothing else is or does. Each node has one parent at most and the
// parent links end (no cycle).
void ExpectMembership(KVynEntity& pEntity, std::vector<KVynNode*> const& pAll, char const* pWhen) {
    std::set<KVynNode*> lUnder;
    std::vector<KVynNode*> lStack(1, pEntity.GetRootNode());
    while (!lStack.empty()) {
        KVynNode* lNode = lStack.back();
        lStack.pop_back();
        // The insert fails for a node already seen, which ends the check. Without this a cycle
        // below the root would keep the walk running for ever.
        ASSERT_TRUE(lUnder.insert(lNode).second) << pWhen << ": visited twice";
        for (int i = 0; i < lNode->GetChildCount(); ++i) lStack.push_back(lNode->GetChild(i));
    }
    EXPECT_EQ(static_cast<int>(lUnder.size()), pEntity.GetNodeCount()) << pWhen;
    for (KVynNode* lNode : pAll) {
        bool const lIn = lUnder.count(lNode) != 0;
        EXPECT_EQ(lIn, pEntity.HasNode(lNode)) << pWhen << " " << lNode->GetName();
        EXPECT_EQ(lIn ? &pEntity : nullptr, lNode->GetEntity()) << pWhen << " " << lNode->GetName();
        int lParents = 0;
        // A parent is a destination of the node's property set that is itself a node. FromPlug
        // answers null for other destinations, so they are not counted.
        for (int i = 0; i < lNode->GetPropertySet()->GetDstCount(); ++i)
            if (KVynNode::FromPlug(lNode->GetPropertySet()->GetDst(i))) ++lParents;
        EXPECT_LE(lParents, 1) << pWhen;
        // A chain of parents without a cycle cannot have more links than there are nodes. With the
        // 61 nodes of the random test, step 62 fails.
        int lSteps = 0;
        for (KVynNode* lUp = lNode->GetParent(); lUp; lUp = lUp->GetParent())
            ASSERT_LE(++lSteps, static_cast<int>(pAll.size())) << pWhen << ": cycle";
    }
    // The other direction, from the entity's list back to the tree, which also catches a listed
    // node that pAll does not contain.
    for (int i = 0; i < pEntity.GetNodeCount(); ++i) EXPECT_TRUE(lUnder.count(pEntity.GetNode(i))) << pWhen;
}

// Counts the nodes whose name starts with a letter.
class PrefixFinder : public KVynNodeFinder {
public:
    explicit PrefixFinder(char pLetter) : mLetter(pLetter) {}
    void Reset() override { KVynNodeFinder::Reset(); }
    // Index 7 skips the seven characters of "Model::" at the front of the stored name, so
    // "Model::a1" is judged by its "a".
    bool CheckNode(KVynNode& pNode) override { return pNode.GetName()[7] == mLetter; }
    char mLetter;
};

}  // namespace

TEST(KVynNodeMembership, InvariantAfterRandomOperations) {
    // Declared ahead of the entity and therefore destroyed after it.
    KVynSdkManager lManager;
    KVynEntity lEntity(lManager);
    // The root must stay at index 0, which the loop below uses to recognise it.
    std::vector<KVynNode*> lAll(1, lEntity.GetRootNode());
    for (int i = 0; i < 60; ++i) {
        // A few repeated names, so some moves are refused.
        std::string const lName = i % 15 == 0 ? "Twin" : "N" + std::to_string(i);
        // Numbers 0, 15, 30 and 45 share the name Twin. A refused move is no failure here, since
        // the invariant has to hold whether or not a step changed anything.
        lAll.push_back(lManager.CreateKVynNode(lName.c_str()));
    }
    // The fixed seed repeats the same sequence on every run, so the step number in a failure
    // message leads back to the same operation.
    std::mt19937 lRandom(1234);
    auto lPick = [&]() { return lAll[lRandom() % lAll.size()]; };
    for (int lStep = 0; lStep < 1500; ++lStep) {
        KVynNode* lA = lPick();
        // The root stays the root: moved under a free node it would take
        // the whole scene out of the entity.
        KVynNode* lB = lPick();
        if (lB == lAll[0]) continue;
        // Both nodes come from the same list, so a node may be added to itself or to one of its
        // own descendants, and RemoveChild is often asked for a node that is no child. None of
        // this may break the tree.
        switch (lRandom() % 4) {
            case 0:
            case 1: lA->AddChild(lB); break;
            case 2: lA->RemoveChild(lB); break;
            // Connects the property sets directly, without AddChild, so membership has to follow
            // from the connection itself.
            case 3: lA->GetPropertySet()->ConnectSrc(lB->GetPropertySet()); break;
        }
        ExpectMembership(lEntity, lAll, ("step " + std::to_string(lStep)).c_str());
        // A failed ASSERT leaves the helper but not this loop, so the failure is looked up here to
        // stop at the first bad step.
        if (HasFailure()) return;
    }
}

TEST(KVynNodeMembership, EntityAsRootReplacesItsContent) {
    KVynSdkManager lManager;
    KVynEntity lEntity(lManager);
    KVynNode* lOldRoot = lEntity.GetRootNode();
    ASSERT_NE(nullptr, lOldRoot);
    EXPECT_STREQ("Model::RootNode", lOldRoot->GetName());
    // A new entity comes with a root node of its own, and that root counts.
    EXPECT_EQ(1, lEntity.GetNodeCount());
    KVynNode* lChild = lManager.CreateKVynNode("Child");
    ASSERT_TRUE(lOldRoot->AddChild(lChild));

    KVynNode* lNewRoot = lManager.CreateKVynNode("Other");
    KVynNode* lUnder = lManager.CreateKVynNode("Under");
    ASSERT_TRUE(lNewRoot->AddChild(lUnder));
    ASSERT_TRUE(lNewRoot->SetEntity(&lEntity, true));
    EXPECT_EQ(lNewRoot, lEntity.GetRootNode());
    // Other and Under: the new root brings its subtree along, while the old root and its child
    // have both left.
    EXPECT_EQ(2, lEntity.GetNodeCount());
    EXPECT_EQ(nullptr, lOldRoot->GetEntity());
    EXPECT_EQ(nullptr, lChild->GetEntity());
    EXPECT_EQ(&lEntity, lUnder->GetEntity());
    // Leaving never fails.
    EXPECT_TRUE(lNewRoot->SetEntity(nullptr, false));
    // Under has gone too, although the call named only its parent.
    EXPECT_EQ(0, lEntity.GetNodeCount());
    EXPECT_EQ(nullptr, lEntity.GetRootNode());
}

TEST(KVynNodeMembership, EntityGoingFirstLeavesNoPointer) {
    KVynSdkManager lManager;
    KVynNode* lRoot = nullptr;
    KVynNode* lChild = lManager.CreateKVynNode("Child");
    {
        // The inner block ends the entity's life while the manager and the nodes live on, so both
        // pointers can still be read after it.
        KVynEntity lEntity(lManager);
        lRoot = lEntity.GetRootNode();
        ASSERT_TRUE(lRoot->AddChild(lChild));
    }
    EXPECT_EQ(nullptr, lRoot->GetEntity());
    EXPECT_EQ(nullptr, lChild->GetEntity());
    // The tree still works without its entity.
    EXPECT_EQ(lChild, lRoot->RemoveChild(lChild));
    // A root destroyed before its entity leaves it too.
    KVynEntity lSecond(lManager);
    KVynNode* lSecondRoot = lSecond.GetRootNode();
    ASSERT_TRUE(lSecondRoot->AddChild(lChild));
    // Destroying the root does not destroy its child, which is read below and must have lost its
    // entity.
    EXPECT_TRUE(lManager.DestroyKVynNode(lSecondRoot));
    EXPECT_EQ(nullptr, lSecond.GetRootNode());
    EXPECT_EQ(0, lSecond.GetNodeCount());
    EXPECT_EQ(nullptr, lChild->GetEntity());
}

TEST(KVynNodeFinder, WalkOrderAndApplyAppends) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("aRoot");
    KVynNode* lA1 = lManager.CreateKVynNode("a1");
    KVynNode* lB = lManager.CreateKVynNode("b");
    KVynNode* lA2 = lManager.CreateKVynNode("a2");
    KVynNode* lA3 = lManager.CreateKVynNode("a3");
    ASSERT_TRUE(lRoot->AddChild(lA1));
    ASSERT_TRUE(lA1->AddChild(lA2));
    ASSERT_TRUE(lRoot->AddChild(lB));
    ASSERT_TRUE(lB->AddChild(lA3));
    PrefixFinder lFinder('a');
    EXPECT_EQ(nullptr, lFinder.GetRoot());
    // A reference to the finder's own array, not a copy.
    KArrayTemplate<KVynNode*>& lResult = lFinder.Apply(*lRoot);
    ASSERT_EQ(4, lResult.GetCount());
    EXPECT_EQ(lRoot, lResult[0]);
    EXPECT_EQ(lA1, lResult[1]);
    EXPECT_EQ(lA2, lResult[2]);
    // A node that CheckNode turns down does not end the walk there: b is left out, yet its child
    // a3 is found.
    EXPECT_EQ(lA3, lResult[3]);
    lFinder.Apply(*lB);
    // The second walk starts at b and finds a3 again, so the count goes from 4 to 5 and a3 is
    // listed twice.
    EXPECT_EQ(5, lFinder.GetResult().GetCount());
    EXPECT_EQ(lB, lFinder.GetRoot());
    lFinder.Reset();
    EXPECT_EQ(0, lFinder.GetResult().GetCount());
}

TEST(KVynNodeFinder, DuplicateNames) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("Root");
    KVynNode* lFirst = lManager.CreateKVynNode("Same");
    KVynNode* lSecond = lManager.CreateKVynNode("Same");
    ASSERT_TRUE(lRoot->AddChild(lFirst));
    ASSERT_TRUE(lRoot->AddChild(lSecond));
    KVynNodeFinderDuplicateName lFinder(nullptr);
    // The defaults matter below: the node check has to be on from the start for the first Apply to
    // report anything.
    EXPECT_TRUE(lFinder.GetState(0));
    EXPECT_FALSE(lFinder.GetState(1));
    EXPECT_FALSE(lFinder.GetState(2));
    EXPECT_TRUE(lFinder.GetState(3));
    EXPECT_TRUE(lFinder.GetState(4));
    EXPECT_FALSE(lFinder.GetState(9));
    lFinder.Apply(*lRoot);
    ASSERT_EQ(1, lFinder.GetDuplicateNodeArray().GetCount());
    // The first node to use a name keeps it and the later one is reported, so of two equal names
    // one counts as a duplicate.
    EXPECT_EQ(lSecond, lFinder.GetDuplicateNodeArray()[0]);
    EXPECT_EQ(3, lFinder.GetNodeArray().GetCount());
    // One entry against the three in GetNodeArray: what this finder gathers as its result are
    // clashes, not visited nodes.
    EXPECT_EQ(1, lFinder.GetResult().GetCount());
    EXPECT_EQ(KVynNode::eNodeNameClash, lFinder.GetDuplicateErrorId());
    EXPECT_FALSE(lFinder.CheckGenericNodeName(nullptr));
    lFinder.Reset();
    EXPECT_EQ(0, lFinder.GetNodeArray().GetCount());
    EXPECT_EQ(0, lFinder.GetDuplicateErrorId());
    // Check off: every node collected, none reported.
    lFinder.SetState(KVynNodeFinderDuplicateName::eCheckNode, false);
    lFinder.Apply(*lRoot);
    // Reset emptied the arrays before, so the 3 comes from this walk alone.
    EXPECT_EQ(3, lFinder.GetNodeArray().GetCount());
    EXPECT_EQ(0, lFinder.GetDuplicateNodeArray().GetCount());

    // Against an entity: a name of the entity's tree clashes.
    KVynEntity lEntity(lManager);
    // Has the same name as lRoot, which stays outside the entity, and so sets up the clash
    // expected in the last walk.
    KVynNode* lInside = lManager.CreateKVynNode("Root");
    ASSERT_TRUE(lEntity.GetRootNode()->AddChild(lInside));
    KVynNodeFinderDuplicateName lAgainst(&lEntity);
    KVynNode* lLone = lManager.CreateKVynNode("Lone");
    lAgainst.Apply(*lLone);
    EXPECT_EQ(0, lAgainst.GetDuplicateNodeArray().GetCount());
    lAgainst.Apply(*lRoot);
    // Two clashes of different kinds: lRoot shares its name with lInside in the entity, and
    // lSecond repeats lFirst within the walked tree.
    EXPECT_EQ(2, lAgainst.GetDuplicateNodeArray().GetCount());
    EXPECT_EQ(lRoot, lAgainst.GetDuplicateNodeArray()[0]);
}

// A long child list whose children leave mostly from its front, the way a
// scene is destroyed in creation order, mixed with removals elsewhere and
// new children: the children stay the connections' nodes, in their order.
TEST(KVynNodeMembership, LongChildListLeftFromTheFront) {
    KVynSdkManager lManager;
    KVynNode* lParent = lManager.CreateKVynNode("Parent");
    std::vector<KVynNode*> lChildren;
    for (int i = 0; i < 200; ++i) {
        lChildren.push_back(lManager.CreateKVynNode(("C" + std::to_string(i)).c_str()));
        lParent->AddChild(lChildren.back());
    }
    std::mt19937 lRandom(77);
    // Six steps of seven take a child away and one adds a child, a net loss of 5, so the 200
    // children run out after about 280 steps. The test for an empty list then ends the loop and
    // keeps the modulus below from being zero.
    for (int lStep = 0; lStep < 400 && !lChildren.empty(); ++lStep) {
        // The front child is taken except on steps 4, 9, 14 and so on, where a random place is
        // used.
        size_t const lAt = lStep % 5 == 4 ? lRandom() % lChildren.size() : 0;
        // The branches overlap and the order decides: step 20 fits both this test and the next
        // one, and adds a child.
        if (lStep % 7 == 6) {
            lChildren.push_back(lManager.CreateKVynNode(("D" + std::to_string(lStep)).c_str()));
            lParent->AddChild(lChildren.back());
        } else if (lStep % 3 == 2) {
            // A removed child leaves the parent but still exists, while the branch below destroys
            // it. lChildren drops the entry both times, as it holds the order the parent is
            // expected to have.
            lParent->RemoveChild(lChildren[lAt]);
            lChildren.erase(lChildren.begin() + static_cast<std::ptrdiff_t>(lAt));
        } else {
            ASSERT_TRUE(lManager.DestroyKVynNode(lChildren[lAt]));
            lChildren.erase(lChildren.begin() + static_cast<std::ptrdiff_t>(lAt));
        }
        ASSERT_EQ(static_cast<int>(lChildren.size()), lParent->GetChildCount()) << lStep;
        for (size_t i = 0; i < lChildren.size(); i += 13) {
            ASSERT_EQ(lChildren[i], lParent->GetChild(static_cast<int>(i))) << lStep << " " << i;
        }
        if (!lChildren.empty()) {
            // The last child is checked apart, because steps of 13 seldom land on it and new
            // children are added at that end.
            ASSERT_EQ(lChildren.back(), lParent->GetChild(lParent->GetChildCount() - 1));
        }
    }
}
