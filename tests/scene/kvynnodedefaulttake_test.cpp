// A node's default take is made when first reached: what it holds then is
// what a take made with the node would hold, and a take made before it is
// what a copy of it would be.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "attributes/kvynnull.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/math/kvynvector4.h"
#include "object/kdatatype.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"

using namespace vynsdk_400;

namespace {

// Every node of a take's tree in depth-first order: its path, the data
// type's name, its curve's value, colour and key count.
std::string Dump(KVynTakeNode* pTake) {
    std::string lText;
    // A null take, or one without a tree, gives an empty string, so two missing takes would dump
    // as equal.
    if (!pTake || !pTake->GetKFCurveNode()) return lText;
    std::vector<std::pair<KFCurveNode*, std::string>> lStack{{pTake->GetKFCurveNode(), ""}};
    while (!lStack.empty()) {
        KFCurveNode* lNode = lStack.back().first;
        // The path is copied out before the pop destroys the stack entry. A null name becomes an
        // empty string, since appending a null pointer to a std::string is undefined.
        std::string const lPath = lStack.back().second + "/" + (lNode->GetName() ? lNode->GetName() : "");
        lStack.pop_back();
        lText += lPath;
        if (lNode->GetDataType()) lText += std::string(" <") + lNode->GetDataType()->GetName() + ">";
        if (KFCurve* lCurve = lNode->FCurveGet()) {
            // std::to_string prints six decimals: 2 becomes "2.000000", so a search for "= 2.0"
            // matches, and differences too small for the sixth decimal don't show.
            lText += " = " + std::to_string(lCurve->GetValue()) + " keys " + std::to_string(lCurve->KeyGetCount());
            for (int c = 0; c < 3; ++c) lText += " " + std::to_string(lCurve->GetColor()[c]);
        }
        lText += "\n";
        // Pushed last to first so that child 0 is popped next. Sibling order thus counts when two
        // dumps are compared.
        for (int i = lNode->GetCount() - 1; i >= 0; --i) lStack.push_back({lNode->Get(i), lPath});
    }
    return lText;
}

// gtest builds a new fixture for each test, so the lazy and eager nodes of one test share a
// manager, and nothing carries over to the next test.
class NodeDefaultTake : public ::testing::Test {
protected:
    // A node whose default take is reached at once, as it was made.
    KVynNode* Reached(char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        // This call does the reaching. A failed EXPECT doesn't stop the test, so the node is
        // returned either way.
        EXPECT_NE(lNode->GetDefaultTakeNode(), nullptr);
        return lNode;
    }
    KVynSdkManager mManager;
};

TEST_F(NodeDefaultTake, PendingUntilReached) {
    KVynNode* lNode = mManager.CreateKVynNode("Lazy");
    EXPECT_TRUE(lNode->IsDefaultTakePending());
    // Counts, names and the current index need no channels.
    EXPECT_EQ(lNode->GetTakeNodeCount(), 1);
    EXPECT_STREQ(lNode->GetTakeNodeName(0), "Default");
    EXPECT_EQ(lNode->GetCurrentTakeNodeIndex(), 0);
    KTime lStart, lStop;
    EXPECT_FALSE(lNode->GetAnimationInterval(lStart, lStop));
    // Asked again after the queries above, to show that none of them built the take.
    EXPECT_TRUE(lNode->IsDefaultTakePending());

    // Unlike GetTakeNodeName(0), this hands out the take itself and so has to build it.
    KVynTakeNode* lDefault = lNode->GetTakeNode(0);
    ASSERT_NE(lDefault, nullptr);
    EXPECT_FALSE(lNode->IsDefaultTakePending());
    EXPECT_NE(lDefault->FindChannel("Transform/T/X"), nullptr);
    // The two nodes have different names, so the dumps match only if the node's name stays out of
    // the channel tree.
    EXPECT_EQ(Dump(lDefault), Dump(Reached("Eager")->GetDefaultTakeNode()));
    EXPECT_EQ(lNode->GetDefaultTakeCallbackCount(), Reached("Eager2")->GetDefaultTakeCallbackCount());
}

TEST_F(NodeDefaultTake, EveryRoadInBuildsIt) {
    using Road = void (*)(KVynNode&);
    Road const lRoads[] = {
        [](KVynNode& n) { n.GetDefaultTakeNode(); },
        [](KVynNode& n) { n.GetCurrentTakeNode(); },
        [](KVynNode& n) { n.GetDefaultTakeCallbackCount(); },
        [](KVynNode& n) { n.GetTakeNode(0); },
    };
    for (Road lRoad : lRoads) {
        // A new node for each road, because one already reached is no longer pending and would
        // prove nothing.
        KVynNode* lNode = mManager.CreateKVynNode("Road");
        lRoad(*lNode);
        // Must come before the callback count is read, as that call is itself a road in and would
        // build the take.
        EXPECT_FALSE(lNode->IsDefaultTakePending());
        EXPECT_GT(lNode->GetDefaultTakeCallbackCount(), 0);
    }
}

TEST_F(NodeDefaultTake, ValuesSetBeforeItIsReached) {
    KVynNode* lEager = Reached("Eager");
    KVynNode* lLazy = mManager.CreateKVynNode("Lazy");
    // The eager node takes these values with its channels already built, the lazy one before its
    // take is asked for. Both must end up the same.
    for (KVynNode* lNode : {lEager, lLazy}) {
        lNode->SetDefaultT(KVynVector4(1, 2, 3, 0));
        lNode->SetDefaultR(KVynVector4(10, 20, 30, 0));
        lNode->SetDefaultS(KVynVector4(2, 2, 2, 0));
        lNode->SetDefaultVisibility(0.5);
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
    }
    EXPECT_TRUE(lLazy->IsDefaultTakePending() || lLazy->GetTakeNodeCount() == 1);
    std::string const lText = Dump(lLazy->GetDefaultTakeNode());
    EXPECT_EQ(lText, Dump(lEager->GetDefaultTakeNode()));
    // The Y of (1, 2, 3) prints as "= 2.000000". The text also requires that Y shows no data type,
    // which would stand between path and value.
    EXPECT_NE(lText.find("/Defaults/Transform/T/Y = 2.0"), std::string::npos) << lText;
    EXPECT_EQ(lLazy->GetDefaultTakeCallbackCount(), lEager->GetDefaultTakeCallbackCount());
    // The ties work once made: a curve's default goes into the property.
    KFCurveNode* lX = lLazy->GetDefaultTakeNode()->FindChannel("Transform/T/X");
    ASSERT_NE(lX, nullptr);
    // X was 1 until here. 7 is exact in a float, so the property can be compared as a double
    // below.
    lX->FCurveGet()->SetValue(7.0f);
    KVynVector4 lT;
    lLazy->GetDefaultT(lT);
    EXPECT_DOUBLE_EQ(lT[0], 7.0);
}

TEST_F(NodeDefaultTake, TakeMadeBeforeItIsACopyOfIt) {
    KVynNode* lEager = Reached("Eager");
    KVynNode* lLazy = mManager.CreateKVynNode("Lazy");
    for (KVynNode* lNode : {lEager, lLazy}) {
        lNode->SetDefaultT(KVynVector4(4, 5, 6, 0));
        lNode->SetNodeAttribute(mManager.CreateKVynNull());
    }
    KVynTakeNode* lLazyTake = lLazy->CreateTakeNode("Take 001");
    ASSERT_NE(lLazyTake, nullptr);
    // The new take was made without building the default one, although the eager node had a built
    // default to copy from.
    EXPECT_TRUE(lLazy->IsDefaultTakePending());
    KVynTakeNode* lEagerTake = lEager->CreateTakeNode("Take 001");
    EXPECT_EQ(Dump(lLazyTake), Dump(lEagerTake));
    // The new take's defaults follow the user properties as before.
    for (KVynNode* lNode : {lEager, lLazy}) {
        // Index 1 is "Take 001", as the default take keeps index 0.
        lNode->SetCurrentTakeNode(1);
        lNode->SetDefaultT(KVynVector4(8, 9, 10, 0));
    }
    EXPECT_EQ(Dump(lLazy->GetTakeNode(1)), Dump(lEager->GetTakeNode(1)));
    // The default take is compared after the translation went from (4, 5, 6) to (8, 9, 10) with
    // the other take current, so a late build must account for both steps.
    EXPECT_EQ(Dump(lLazy->GetTakeNode(0)), Dump(lEager->GetTakeNode(0)));
    EXPECT_EQ(lLazy->GetDefaultTakeCallbackCount(), lEager->GetDefaultTakeCallbackCount());
    // A name already used by a take of this node gives null.
    EXPECT_FALSE(lLazy->CreateTakeNode("Take 001"));
}

TEST_F(NodeDefaultTake, TakeNamedLikeTheDefaultCopiesTheBuiltOne) {
    KVynNode* lEager = Reached("Eager");
    KVynNode* lLazy = mManager.CreateKVynNode("Lazy");
    // Differs from "Default" in case alone, yet is accepted as a new take. Here the default take
    // does get built, unlike with "Take 001".
    KVynTakeNode* lTake = lLazy->CreateTakeNode("DEFAULT");
    ASSERT_NE(lTake, nullptr);
    EXPECT_FALSE(lLazy->IsDefaultTakePending());
    EXPECT_EQ(Dump(lTake), Dump(lEager->CreateTakeNode("DEFAULT")));
    EXPECT_EQ(lLazy->GetDefaultTakeCallbackCount(), lEager->GetDefaultTakeCallbackCount());
}

TEST_F(NodeDefaultTake, UserPropertiesBuildIt) {
    KVynNode* lEager = Reached("Eager");
    KVynNode* lLazy = mManager.CreateKVynNode("Lazy");
    for (KVynNode* lNode : {lEager, lLazy}) {
        KVynUserProperty* lUser = mManager.CreateKVynUserProperty("Speed", "Real", "Speed");
        lUser->ModifyFlag(KVynUserProperty::kAnimatable, true);
        lNode->AddProperty(lUser);
        // Set after the property was added, so the value has to reach the channel that already
        // exists on the eager node.
        lUser->SetDefaultValue(3.5);
    }
    // No take was asked for by now, so adding and setting up the animatable property was enough to
    // build it.
    EXPECT_FALSE(lLazy->IsDefaultTakePending());
    EXPECT_EQ(Dump(lLazy->GetDefaultTakeNode()), Dump(lEager->GetDefaultTakeNode()));
    EXPECT_NE(Dump(lLazy->GetDefaultTakeNode()).find("/Defaults/Speed = 3.5"), std::string::npos);
}

}  // namespace
