/*
 * Drives KVynNode through its public calls and checks the state it leaves behind. Tests use nodes
 * made by a manager that belongs to the fixture, and they change the graph both through AddChild
 * and RemoveChild and through raw ConnectSrc calls on the property sets, since both routes must
 * keep the same parent rules. Where a call is refused, the tests also check that the old parents,
 * counts and entity are unchanged. Entities and attributes are locals of the test body, so they go
 * away before the manager and its nodes. The last test repeats joining, searching and leaving on a
 * very deep chain.
 */
#include "scene/kvynnode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty manager and may
// reuse names such as "A". Being a member, the manager outlives the locals of the test body.
struct NodeFixture : ::testing::Test {
    KVynNode* Node(char const* pName) { return mManager.CreateKVynNode(pName); }
    KVynSdkManager mManager;
};

// An attribute that counts its channel calls.
class CountingAttribute : public KVynNodeAttribute {
public:
    // The kind is given by the caller, so one class can stand in for a skeleton, a null or an
    // optical reference.
    CountingAttribute(KVynSdkManager& pManager, EAttributeType pType) : KVynNodeAttribute(pManager), mType(pType) {}
    EAttributeType GetAttributeType() const override { return mType; }
    // Records the take's name rather than its pointer, so a test can check which takes were
    // visited, how often and in what order. Both hooks report success.
    bool AddChannels(KVynTakeNode* pTake) override {
        mAdded.push_back(pTake->GetName());
        return true;
    }
    bool RemoveChannels(KVynTakeNode* pTake) override {
        mRemoved.push_back(pTake->GetName());
        return true;
    }
    EAttributeType mType;
    std::vector<std::string> mAdded;
    std::vector<std::string> mRemoved;
};

// Lists direct children only, in index order, so comparing the result checks count and order along
// with the names.
std::vector<std::string> ChildNames(KFCurveNode* pNode) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pNode->GetCount(); ++i) lNames.push_back(pNode->Get(i)->GetName());
    return lNames;
}

}  // namespace

TEST_F(NodeFixture, NewNodeState) {
    KVynNode* lNode = Node("A");
    // The node is created as "A", but the name reads back with the "Model::" prefix.
    EXPECT_STREQ("Model::A", lNode->GetName());
    EXPECT_EQ(nullptr, lNode->GetParent());
    EXPECT_EQ(0, lNode->GetChildCount());
    // The recursive count leaves out the node itself, so a lone node also gives 0 here.
    EXPECT_EQ(0, lNode->GetChildCount(true));
    EXPECT_EQ(nullptr, lNode->GetChild(0));
    EXPECT_EQ(nullptr, lNode->GetNodeAttribute());
    EXPECT_EQ(nullptr, lNode->GetEntity());
    EXPECT_EQ(KVynNode::eLightShading, lNode->GetShadingMode());
    EXPECT_EQ(KVynNode::eMultiTake, lNode->GetMultiTakeMode());
    EXPECT_FALSE(lNode->GetMultiLayer());
    EXPECT_TRUE(lNode->GetVisibility());
    EXPECT_EQ(0, lNode->mCullingType);
    // An ASSERT, because the next line dereferences take 0. A new node already has its default
    // take.
    ASSERT_EQ(1, lNode->GetTakeNodeCount());
    EXPECT_STREQ("Default", lNode->GetTakeNode(0)->GetName());
    // Pins the size of the published property set. Publishing one more property changes this
    // number and the one checked after a second publish in DefaultsFollowTheDefaultTakeOnly.
    EXPECT_EQ(54, lNode->GetPropertyCount());
    EXPECT_STREQ("Null", lNode->GetTypeName().ToChars());
    ASSERT_EQ(1, lNode->GetTypeFlags().GetCount());
    EXPECT_EQ(KVynNodeProperties::StaticClassId(), KVynNode::GetClassID());
    // Starts at the value that is not expected, so the check passes only if the getter really
    // writes to lState.
    KVynNode::EPivotState lState = KVynNode::kPivotActive;
    lNode->GetPivotState(KVynNode::kSourcePivotSet, lState);
    EXPECT_EQ(KVynNode::kPivotReference, lState);
    EXPECT_EQ(1u, lNode->GetCurrentTakeCache().mLocalMatrix.Get(0, 0) == 1.0 ? 1u : 0u);
    // All bits set is the id of a record with no state. Copying a node brings its ids back to this
    // value.
    EXPECT_EQ(0xFFFFFFFFu, lNode->GetLocalStateRecord().mId);
    EXPECT_TRUE(lNode->GetLimits().GetAuto(KVynNodeLimits::kRotation));
    EXPECT_EQ(lNode, lNode->GetLimits().GetNode());
}

// Target vectors, child names and character slots are held apart until
// written: values next to the default must still come back exactly.
TEST_F(NodeFixture, RarePartsReadAsDefaultsAndKeepWhatIsWritten) {
    KVynNode* lNode = Node("Aim");
    EXPECT_EQ(0.0, lNode->GetPostTargetRotation()[0]);
    EXPECT_EQ(0u, lNode->GetChildNameCount());
    EXPECT_EQ(nullptr, lNode->GetChildName(0));
    EXPECT_EQ(0, lNode->GetCharacterLinkCount());
    // With nothing stored, a search gives -1 and a removal gives the number removed, 0.
    EXPECT_EQ(-1, lNode->FindCharacterLink(nullptr, 0, 0, 0));
    EXPECT_EQ(0, lNode->RemoveCharacterLinks(nullptr));

    // Each value sits close to "nothing written". 1e-300 would be lost to a tolerance test, 1e-9
    // sits only in the fourth component, and -0.0 compares equal to 0.0, so a plain comparison
    // with zero would drop its sign.
    struct Case {
        KVynVector4 mValue;
    } const lCases[] = {{KVynVector4(1e-300, 0, 0, 0)}, {KVynVector4(0, 0, 0, 1e-9)}, {KVynVector4(-0.0, 0, 0, 0)},
                        {KVynVector4(0, 90, 0, 0)}};
    for (Case const& lCase : lCases) {
        // Each round makes another node named "Target"; names may repeat among nodes that are in
        // no entity.
        KVynNode* lOther = Node("Target");
        lOther->SetPostTargetRotation(lCase.mValue);
        lOther->SetTargetUpVector(lCase.mValue);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(lCase.mValue[i], lOther->GetPostTargetRotation()[i]);
            // The equality above can't tell -0.0 from 0.0, so the sign bit is compared as well.
            EXPECT_EQ(std::signbit(lCase.mValue[i]), std::signbit(lOther->GetTargetUpVector()[i]));
        }
        // Writing the default back must replace the earlier value entirely. After the -0.0 case a
        // leftover would still equal 0.0, and only the sign check below would show it.
        lOther->SetPostTargetRotation(KVynVector4());
        EXPECT_EQ(0.0, lOther->GetPostTargetRotation()[0]);
        EXPECT_FALSE(std::signbit(lOther->GetPostTargetRotation()[0]));
    }
    lNode->AddChildName("Child");
    ASSERT_EQ(1u, lNode->GetChildNameCount());
    EXPECT_STREQ("Child", lNode->GetChildName(0));
}

TEST_F(NodeFixture, DefaultTakeChannelTree) {
    KVynNode* lNode = Node("A");
    KFCurveNode* lRoot = lNode->GetTakeNode(0)->GetKFCurveNode();
    std::vector<std::string> lRootNames = ChildNames(lRoot);
    // Order counts here: the code below takes the transform as child 0 and visibility as child 1.
    EXPECT_EQ((std::vector<std::string>{"Transform", "Visibility"}), lRootNames);
    KFCurveNode* lTransform = lRoot->Get(0);
    EXPECT_EQ((std::vector<std::string>{"T", "R", "S"}), ChildNames(lTransform));
    // Indexed like T, R, S: translation and rotation start at 0 and scaling at 1, on each axis.
    float const lExpected[3] = {0.0f, 0.0f, 1.0f};
    for (int c = 0; c < 3; ++c) {
        KFCurveNode* lChannel = lTransform->Get(c);
        // An ASSERT, since the next line dereferences children 0 to 2.
        ASSERT_EQ((std::vector<std::string>{"X", "Y", "Z"}), ChildNames(lChannel));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lExpected[c], lChannel->Get(i)->FCurveGet()->GetValue());
    }
    EXPECT_EQ(1.0f, lRoot->Get(1)->FCurveGet()->GetValue());
    // Compares pointers, not values: the take's shortcut getter and the walk through the tree must
    // reach the same curve object.
    EXPECT_EQ(lTransform->Get(0)->Get(0)->FCurveGet(), lNode->GetTakeNode(0)->GetTranslationX());
}

TEST_F(NodeFixture, DefaultsFollowTheDefaultTakeOnly) {
    KVynNode* lNode = Node("A");
    lNode->SetDefaultT(KVynVector4(1.0, 2.0, 3.0, 1.0));
    // The 7.0 marks the fourth component. GetDefaultT fills in three components and leaves the
    // caller's fourth alone, so 7.0 must survive although 1.0 was passed to the setter.
    KVynVector4 lT(9.0, 9.0, 9.0, 7.0);
    lNode->GetDefaultT(lT);
    EXPECT_EQ(1.0, lT[0]);
    EXPECT_EQ(3.0, lT[2]);
    EXPECT_EQ(7.0, lT[3]);
    // The property default and the default take's curve hold one value: setting 2.0 for Y shows up
    // in the curve at once.
    EXPECT_EQ(2.0f, lNode->GetTakeNode(0)->GetTranslationY()->GetValue());
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 001");
    ASSERT_NE(nullptr, lTake);
    // A new take starts from the defaults in force when it is made, so its Z is 3.
    EXPECT_EQ(3.0f, lTake->GetTranslationZ()->GetValue());
    lNode->SetDefaultT(KVynVector4(5.0, 5.0, 5.0, 1.0));
    EXPECT_EQ(5.0f, lNode->GetTakeNode(0)->GetTranslationX()->GetValue());
    // Later changes to the default reach the default take only: its X becomes 5, while "Take 001"
    // keeps the 1 it started with.
    EXPECT_EQ(1.0f, lTake->GetTranslationX()->GetValue());
    lNode->SetVisibility(false);
    EXPECT_FALSE(lNode->GetVisibility());
    // SetVisibility must also reach the property set's own show flag, not just the node's answer.
    EXPECT_FALSE(lNode->GetPropertySet()->ShowGet());
    // A second publish adds nothing.
    lNode->PublishProperties();
    EXPECT_EQ(54, lNode->GetPropertyCount());
}

TEST_F(NodeFixture, AddChildMovesAndNeverGivesTwoParents) {
    KVynNode* lA = Node("A");
    KVynNode* lB = Node("B");
    KVynNode* lC = Node("C");
    EXPECT_FALSE(lA->AddChild(nullptr));
    ASSERT_TRUE(lA->AddChild(lC));
    EXPECT_EQ(lA, lC->GetParent());
    // No RemoveChild comes first: AddChild itself takes the node off lA.
    ASSERT_TRUE(lB->AddChild(lC));
    EXPECT_EQ(lB, lC->GetParent());
    EXPECT_EQ(0, lA->GetChildCount());
    EXPECT_EQ(1, lB->GetChildCount());
    // Exactly one outgoing connection shows that the link to lA was cut and not merely hidden by
    // the newer one.
    EXPECT_EQ(1, lC->GetPropertySet()->GetDstCount());
    // A raw connection moves too.
    ASSERT_TRUE(lA->GetPropertySet()->ConnectSrc(lC->GetPropertySet()));
    // With no entity involved, ConnectSrc on the property sets moves the child just as AddChild
    // does.
    EXPECT_EQ(lA, lC->GetParent());
    EXPECT_EQ(0, lB->GetChildCount());
    EXPECT_EQ(lC, lA->RemoveChild(lC));
    EXPECT_EQ(nullptr, lC->GetParent());
    // RemoveChild returns its argument whether or not it was a child, so the result can't tell a
    // caller that something was removed.
    EXPECT_EQ(lB, lA->RemoveChild(lB));  // not a child: the argument back
    EXPECT_EQ(nullptr, lA->RemoveChild(nullptr));
}

// Children leaving in every order (front first, back first, from the
// middle, moved to another parent) leave the others in order, and the child
// list answers the same before and after it is read.
TEST_F(NodeFixture, ChildrenLeaveInAnyOrderAndTheRestKeepTheirOrder) {
    struct Case {
        char const* mName;
        std::vector<int> mLeave;  // indices into the first children, in order
        // When true, the child list is read after each step; when false, only once all six have
        // left. The answer must not depend on earlier reads.
        bool mReadBetween;
    } const lCases[] = {
        {"front first", {0, 1, 2, 3, 4, 5}, false},
        {"front first, read between", {0, 1, 2, 3, 4, 5}, true},
        {"back first", {5, 4, 3, 2, 1, 0}, true},
        {"middle", {2, 3, 0, 5, 1, 4}, false},
        {"middle, read between", {2, 3, 0, 5, 1, 4}, true},
    };
    int lRound = 0;
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The round number keeps names distinct between cases; in the first case the fourth child
        // is "R0_3".
        std::string const lStem = "R" + std::to_string(lRound++) + "_";
        KVynNode* lParent = Node((lStem + "Parent").c_str());
        KVynNode* lOther = Node((lStem + "Other").c_str());
        std::vector<KVynNode*> lChildren;
        for (int i = 0; i < 6; ++i) {
            lChildren.push_back(Node((lStem + std::to_string(i)).c_str()));
            ASSERT_TRUE(lParent->AddChild(lChildren.back()));
        }
        // The expected remainder, kept in original order. In the "middle" order, after 2 and 3
        // have left it holds children 0, 1, 4 and 5.
        std::vector<KVynNode*> lLeft = lChildren;
        for (size_t lStep = 0; lStep < lCase.mLeave.size(); ++lStep) {
            // mLeave indexes the original six children, not those still attached, so the numbers
            // don't shift as children leave.
            KVynNode* lChild = lChildren[static_cast<size_t>(lCase.mLeave[lStep])];
            // Every other one moves to another parent rather than leaving.
            if (lStep % 2)
                ASSERT_TRUE(lOther->AddChild(lChild));
            else
                EXPECT_EQ(lChild, lParent->RemoveChild(lChild));
            lLeft.erase(std::find(lLeft.begin(), lLeft.end(), lChild));
            // Cases without reads in between skip the checks until the last step, when lLeft is
            // empty and the parent must report no children.
            if (!lCase.mReadBetween && lStep + 1 < lCase.mLeave.size()) continue;
            ASSERT_EQ(static_cast<int>(lLeft.size()), lParent->GetChildCount());
            for (size_t i = 0; i < lLeft.size(); ++i) EXPECT_EQ(lLeft[i], lParent->GetChild(static_cast<int>(i)));
        }
        EXPECT_EQ(nullptr, lParent->GetChild(0));
        // Of six steps, numbers 1, 3 and 5 counted from 0 move the child over, whatever the order,
        // so three arrive.
        EXPECT_EQ(3, lOther->GetChildCount());
    }
}

TEST_F(NodeFixture, CyclesAreRefused) {
    KVynNode* lA = Node("A");
    KVynNode* lB = Node("B");
    KVynNode* lC = Node("C");
    // A node under itself is the shortest cycle.
    EXPECT_FALSE(lA->AddChild(lA));
    EXPECT_EQ(KVynNode::eCyclicGraph, lA->GetLastErrorID());
    ASSERT_TRUE(lA->AddChild(lB));
    ASSERT_TRUE(lB->AddChild(lC));
    EXPECT_FALSE(lB->AddChild(lA));
    // A is C's grandparent, so the check has to follow the whole line of parents and not just the
    // nearest one. The error is kept on the node that was asked to take the child.
    EXPECT_FALSE(lC->AddChild(lA));
    EXPECT_EQ(KVynNode::eCyclicGraph, lC->GetLastErrorID());
    // The raw connection meets the same cycle check as AddChild.
    EXPECT_FALSE(lC->GetPropertySet()->ConnectSrc(lA->GetPropertySet()));
    // Refused: everything where it was.
    EXPECT_EQ(nullptr, lA->GetParent());
    EXPECT_EQ(lA, lB->GetParent());
    EXPECT_EQ(lB, lC->GetParent());
    EXPECT_EQ(0, lC->GetChildCount());
}

TEST_F(NodeFixture, SameEntityConnectionIsErrorSixButAddChildMoves) {
    // The entity brings its own root node, which the assertion below relies on.
    KVynEntity lEntity(mManager);
    KVynNode* lRoot = lEntity.GetRootNode();
    ASSERT_NE(nullptr, lRoot);
    KVynNode* lA = Node("A");
    KVynNode* lB = Node("B");
    ASSERT_TRUE(lRoot->AddChild(lA));
    ASSERT_TRUE(lRoot->AddChild(lB));
    EXPECT_EQ(&lEntity, lA->GetEntity());
    // A raw second parent inside the entity is refused.
    EXPECT_FALSE(lA->GetPropertySet()->ConnectSrc(lB->GetPropertySet()));
    // A and B are siblings here, so no cycle would form; a second parent inside one entity is
    // reported with the same code.
    EXPECT_EQ(KVynNode::eCyclicGraph, lA->GetLastErrorID());
    EXPECT_EQ(lRoot, lB->GetParent());
    // AddChild takes it off first.
    ASSERT_TRUE(lA->AddChild(lB));
    EXPECT_EQ(lA, lB->GetParent());
    // The move between two parents of one entity leaves the node a member of it.
    EXPECT_EQ(&lEntity, lB->GetEntity());
    EXPECT_TRUE(lEntity.HasNode(lB));
    // The root under its own descendant: a cycle.
    EXPECT_FALSE(lB->AddChild(lRoot));
    // The refused call must leave the root in place as the entity's root.
    EXPECT_EQ(lRoot, lEntity.GetRootNode());
}

TEST_F(NodeFixture, NameClashRefusesAndKeepsTheOldParent) {
    KVynEntity lEntity(mManager);
    KVynNode* lRoot = lEntity.GetRootNode();
    KVynNode* lFree = Node("Free");
    KVynNode* lGroup = Node("Group");
    // Two nodes of the same name may share a parent as long as no entity holds them. The clash
    // appears only when the group tries to join one.
    KVynNode* lTwin1 = Node("Twin");
    KVynNode* lTwin2 = Node("Twin");
    ASSERT_TRUE(lFree->AddChild(lGroup));
    ASSERT_TRUE(lGroup->AddChild(lTwin1));
    ASSERT_TRUE(lGroup->AddChild(lTwin2));
    EXPECT_FALSE(lRoot->AddChild(lGroup));
    // The whole subtree is checked before anything moves: the clash lies between two children of
    // lGroup, yet lGroup keeps its parent and the root gains nothing. The error is on the
    // receiving node.
    EXPECT_EQ(KVynNode::eNodeNameClash, lRoot->GetLastErrorID());
    EXPECT_EQ(lFree, lGroup->GetParent());
    EXPECT_EQ(0, lRoot->GetChildCount());
    EXPECT_EQ(nullptr, lGroup->GetEntity());
    // The root alone counts as one node.
    EXPECT_EQ(1, lEntity.GetNodeCount());
    // Through a raw connection as well.
    EXPECT_FALSE(lRoot->GetPropertySet()->ConnectSrc(lGroup->GetPropertySet()));
    EXPECT_EQ(lFree, lGroup->GetParent());
    // Renamed, it joins; and a subtree with repeated names may always leave.
    lTwin2->SetName("Other");
    ASSERT_TRUE(lRoot->AddChild(lGroup));
    // The root, the group and the two children make 4.
    EXPECT_EQ(4, lEntity.GetNodeCount());
    lTwin2->SetName("Twin");
    EXPECT_EQ(lGroup, lRoot->RemoveChild(lGroup));
    EXPECT_EQ(nullptr, lTwin1->GetEntity());
    EXPECT_EQ(1, lEntity.GetNodeCount());
}

TEST_F(NodeFixture, FindChildTable) {
    KVynNode* lRoot = Node("Root");
    KVynNode* lFirst = Node("First");
    // Two nodes share the name "Same", one below lFirst and one directly below the root, so the
    // result shows which of them the search meets first.
    KVynNode* lDeep = Node("Same");
    KVynNode* lSecond = Node("Same");
    KVynNode* lEmpty = Node("");
    ASSERT_TRUE(lRoot->AddChild(lFirst));
    ASSERT_TRUE(lFirst->AddChild(lDeep));
    ASSERT_TRUE(lRoot->AddChild(lSecond));
    ASSERT_TRUE(lRoot->AddChild(lEmpty));
    // Renaming splits the current name from the initial one, which the "First" and "Renamed" rows
    // look up separately.
    lFirst->SetName("Renamed");
    struct Case {
        char const* mName;
        bool mRecursive;
        bool mInitial;
        KVynNode* mExpected;
    };
    // The recursive search goes down into a child before trying the next one, so "Same" finds
    // lDeep before lSecond. The part before "::" plays no role, not even "Material". A null name
    // is looked up like an empty one and finds lEmpty.
    Case const lCases[] = {
        {"Same", true, false, lDeep},            // grandchild under the first child wins
        {"Same", false, false, lSecond},         // direct children only
        {"Model::Same", true, false, lDeep},     // prefix given or not
        {"Material::Same", false, false, lSecond},
        {"", true, false, lEmpty},               // "Model::Name"
        {"Renamed", false, false, lFirst},       // current name
        {"First", false, false, nullptr},
        {"First", false, true, lFirst},          // initial name
        {"Missing", true, false, nullptr},
        {nullptr, true, false, lEmpty},
    };
    for (Case const& lCase : lCases)
        EXPECT_EQ(lCase.mExpected, lRoot->FindChild(lCase.mName, lCase.mRecursive, lCase.mInitial))
            << (lCase.mName ? lCase.mName : "(null)") << " " << lCase.mRecursive << lCase.mInitial;
}

TEST_F(NodeFixture, TargetsAreNeitherParentNorChild) {
    KVynNode* lA = Node("A");
    KVynNode* lT = Node("T");
    KVynNode* lU = Node("U");
    // Null on a node without a target leaves it without one.
    lA->SetTarget(nullptr);
    EXPECT_EQ(nullptr, lA->GetTarget());
    lA->SetTarget(lT);
    lA->SetTarget(lT);
    lA->SetTargetUp(lU);
    EXPECT_EQ(lT, lA->GetTarget());
    EXPECT_EQ(lU, lA->GetTargetUp());
    // The same target was set twice, yet there is one connection: repeating it adds nothing.
    EXPECT_EQ(1, lA->GetPropertySet()->LookAtProperty().GetSrcCount());
    lA->SetTarget(nullptr);
    // Passing null does not clear the target; the earlier one stays.
    EXPECT_EQ(lT, lA->GetTarget());
    EXPECT_EQ(0, lA->GetChildCount());
    EXPECT_EQ(nullptr, lT->GetParent());
    EXPECT_EQ(nullptr, lU->GetParent());
    // A target may be a child as well, and the entity ignores targets.
    KVynEntity lEntity(mManager);
    ASSERT_TRUE(lEntity.GetRootNode()->AddChild(lA));
    EXPECT_EQ(nullptr, lT->GetEntity());
    ASSERT_TRUE(lA->AddChild(lT));
    // lT is now both target and child, but is counted as a child once.
    EXPECT_EQ(1, lA->GetChildCount());
    EXPECT_EQ(lA, lT->GetParent());
}

TEST_F(NodeFixture, SetNodeAttributeMovesAndCallsTheHooks) {
    KVynNode* lA = Node("A");
    KVynNode* lB = Node("B");
    // Made before attaching, so the attribute has to be told about three takes, the default one
    // included.
    lA->CreateTakeNode("Take 001");
    lA->CreateTakeNode("Take 002");
    CountingAttribute lFirst(mManager, KVynNodeAttribute::eSkeleton);
    CountingAttribute lSecond(mManager, KVynNodeAttribute::eNull);
    // The return value is the attribute that was replaced, or null when there was none.
    EXPECT_EQ(nullptr, lA->SetNodeAttribute(&lFirst));
    EXPECT_EQ((std::vector<std::string>{"Default", "Take 001", "Take 002"}), lFirst.mAdded);
    EXPECT_EQ(lA, lFirst.GetNode());
    EXPECT_EQ(nullptr, lA->SetNodeAttribute(&lFirst));  // already the attribute
    // Setting the attribute already in place is a no-op: no hook runs again, so the count stays at
    // 3.
    EXPECT_EQ(3u, lFirst.mAdded.size());
    // Taken by another node: the first is left without.
    EXPECT_EQ(nullptr, lB->SetNodeAttribute(&lFirst));
    EXPECT_EQ(nullptr, lA->GetNodeAttribute());
    // lA has three takes, and the channels of each are removed when the attribute moves away.
    EXPECT_EQ(3u, lFirst.mRemoved.size());
    EXPECT_EQ(lB, lFirst.GetNode());
    EXPECT_EQ(&lFirst, lB->SetNodeAttribute(&lSecond));
    EXPECT_EQ(nullptr, lFirst.GetNode());
    // Detached twice: channels removed once.
    lB->CreateTakeNode("Later");
    lSecond.UnsetNode();
    lSecond.UnsetNode();
    // lB now has two takes, "Default" and "Later". Removal goes over the takes present at that
    // moment, and the second UnsetNode finds no node, so the count stays at 2.
    EXPECT_EQ(2u, lSecond.mRemoved.size());
    lB->SetNodeAttribute(nullptr);
    // An attribute destroyed while attached leaves no dangling pointer.
    {
        // The block ends the attribute's life while lA still refers to it, so its destructor has
        // to clear the node's side.
        CountingAttribute lShort(mManager, KVynNodeAttribute::eOpticalReference);
        lA->SetNodeAttribute(&lShort);
    }
    EXPECT_EQ(nullptr, lA->GetNodeAttribute());
    CountingAttribute lDetached(mManager, KVynNodeAttribute::eSkeleton);
    lA->SetNodeAttribute(&lDetached);
    lDetached.DetachFromNode();
    EXPECT_EQ(nullptr, lA->GetNodeAttribute());
    // DetachFromNode runs the removal hook for lA's three takes, as a move to another node does.
    EXPECT_EQ(3u, lDetached.mRemoved.size());
}

TEST_F(NodeFixture, FillPropertyListListsTheNodeProperties) {
    KVynNode* lNode = Node("A");
    KArrayTemplate<KProperty*> lList;
    lNode->FillPropertyList(&lList);
    // An ASSERT, since the lines below index the first and last entries.
    ASSERT_EQ(lNode->GetPropertySet()->GetPropertyCount(), lList.GetCount());
    EXPECT_STREQ("QuaternionInterpolate", lList[0]->GetPropertyName());
    EXPECT_STREQ("Visibility", lList[lList.GetCount() - 1]->GetPropertyName());
}

TEST_F(NodeFixture, CharacterLinksAndChildNames) {
    KVynNode* lNode = Node("A");
    // A made-up address that must never be dereferenced. The link calls here only store and
    // compare it, and the last of them is removed before the node goes away.
    KVynCharacter* lCharacter = reinterpret_cast<KVynCharacter*>(0x1000);
    EXPECT_EQ(0, lNode->AddCharacterLink(lCharacter, 0, 5, 0));
    EXPECT_EQ(1, lNode->AddCharacterLink(lCharacter, 3, 2, 4));
    // Add returns the index of the new record. An equal record is not merged with the first, so
    // this one becomes index 2.
    EXPECT_EQ(2, lNode->AddCharacterLink(lCharacter, 0, 5, 0));
    EXPECT_EQ(1, lNode->FindCharacterLink(lCharacter, 3, 2, 4));
    EXPECT_EQ(-1, lNode->FindCharacterLink(nullptr, 3, 2, 4));
    // A match needs the character and all three numbers; here only the last differs.
    EXPECT_EQ(-1, lNode->FindCharacterLink(lCharacter, 3, 2, 5));
    // Returns the index of the first match, 0, and removes that record alone. Its duplicate stays,
    // so two records are left.
    EXPECT_EQ(0, lNode->RemoveCharacterLink(lCharacter, 0, 5, 0));
    EXPECT_EQ(-1, lNode->RemoveCharacterLink(lCharacter, 1, 5, 0));
    // This form returns the number of records removed, not an index.
    EXPECT_EQ(2, lNode->RemoveCharacterLinks(lCharacter));
    EXPECT_EQ(0, lNode->GetCharacterLinkCount());

    lNode->AddChildName("Model::B");
    lNode->AddChildName(nullptr);
    EXPECT_EQ(2u, lNode->GetChildNameCount());
    EXPECT_STREQ("Model::B", lNode->GetChildName(0));
    // A null name is stored as an empty string and still takes up a slot, whereas an index past
    // the end gives null.
    EXPECT_STREQ("", lNode->GetChildName(1));
    EXPECT_EQ(nullptr, lNode->GetChildName(2));
}

TEST_F(NodeFixture, ErrorTextsAndTakeSelection) {
    // Must follow the order of EError and have one text for each code, because the loop below runs
    // up to eErrorCount and indexes this array.
    char const* const lTexts[] = {"Take node error",
                                  "Node name clash",
                                  "Material name clash",
                                  "Texture name clash",
                                  "Gobo name clash",
                                  "Target node is not a child of this object",
                                  "Operation with a target of the entity would generate a cyclic graph",
                                  "Index out of range"};
    for (int i = 0; i < KVynNode::eErrorCount; ++i)
        EXPECT_STREQ(lTexts[i], KVynNode::GetErrorText(static_cast<KVynNode::EError>(i)));
    KVynNode* lNode = Node("A");
    // Set by hand so that the failed selection below can be seen to clear it.
    lNode->GetCurrentTakeCache().mLocalValid = true;
    EXPECT_FALSE(lNode->SetCurrentTakeNode(3));
    EXPECT_EQ(KVynNode::eTakeNodeError, lNode->GetLastErrorID());
    // Even a refused selection drops the cached matrices of the current take.
    EXPECT_FALSE(lNode->GetCurrentTakeCache().mLocalValid);
    EXPECT_TRUE(lNode->SetCurrentTakeNode("Default"));
}

TEST_F(NodeFixture, DestructIsIdempotentAndDetaches) {
    KVynNode* lParent = Node("P");
    KVynNode* lChild = Node("C");
    KVynNode* lTarget = Node("T");
    ASSERT_TRUE(lParent->AddChild(lChild));
    lChild->SetTarget(lTarget);
    // Destruct cuts the node's connections but leaves the object to the manager, so it can be
    // called twice and the node still destroyed through the manager afterwards.
    lChild->Destruct();
    lChild->Destruct();
    EXPECT_EQ(0, lParent->GetChildCount());
    EXPECT_TRUE(mManager.DestroyKVynNode(lChild));
    // The manager no longer lists this node, so the second call reports false.
    EXPECT_FALSE(mManager.DestroyKVynNode(lChild));
    // The target must not keep a connection to the node that is gone.
    EXPECT_EQ(0, lTarget->GetPropertySet()->GetDstCount());
}

namespace {

using vyntest::OnSmallStack;
int const kChainDepthNode = vyntest::kDeepChainDepth;

}  // namespace

TEST_F(NodeFixture, DeepChainWorks) {
    KVynEntity lEntity(mManager);
    KVynNode* lTop = Node("N0");
    KVynNode* lLast = lTop;
    for (int i = 1; i < kChainDepthNode; ++i) {
        // Names run from N0 up and never repeat; a repeated one would keep the chain out of the
        // entity.
        KVynNode* lNode = Node(("N" + std::to_string(i)).c_str());
        ASSERT_TRUE(lLast->AddChild(lNode));
        lLast = lNode;
    }
    std::string const lLastName = "N" + std::to_string(kChainDepthNode - 1);
    KVynNode* lRoot = lEntity.GetRootNode();
    // The chain is built before this point, and the calls that walk all of it run inside. Work
    // that recursed once per level could run out of stack here, so these walks have to be loops.
    OnSmallStack([&]() {
        // The whole chain joins at once, is searched, refuses cycles and
        // leaves at once.
        EXPECT_TRUE(lRoot->AddChild(lTop));
        // The chain plus the entity's own root.
        EXPECT_EQ(kChainDepthNode + 1, lEntity.GetNodeCount());
        EXPECT_EQ(lLast, lRoot->FindChild(lLastName.c_str()));
        EXPECT_FALSE(lLast->AddChild(lTop));
        EXPECT_FALSE(lLast->AddChild(lRoot));
        EXPECT_EQ(lTop, lRoot->RemoveChild(lTop));
        EXPECT_EQ(1, lEntity.GetNodeCount());
        EXPECT_EQ(nullptr, lLast->GetEntity());
        EXPECT_TRUE(lRoot->AddChild(lTop));
        // A root destroyed with its tree under it: the tree leaves the
        // entity in one pass.
        EXPECT_TRUE(mManager.DestroyKVynNode(lRoot));
        // The root is gone as well, so the count is 0 and not 1.
        EXPECT_EQ(0, lEntity.GetNodeCount());
        EXPECT_EQ(nullptr, lLast->GetEntity());
    });
}
