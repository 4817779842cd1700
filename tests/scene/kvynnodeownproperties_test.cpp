// A node's own wrappers are made when its list is first looked at, not when
// the node is made. Each case runs twice, the list looked at right after
// the node is made and left alone, and both must come out the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

using namespace vynsdk_400;

namespace {

// Each wrapper as text: the place of its kernel property in the set (-1
// when unlinked or not in the set), its name and whether it is animatable.
std::vector<std::string> ListOf(KVynNode& pNode) {
    std::vector<std::string> lList;
    KVynNodeProperties* lSet = pNode.GetPropertySet();
    for (int i = 0; i < pNode.GetPropertyCount(); ++i) {
        KVynUserProperty* lUser = pNode.GetProperty(i);
        KProperty* lProperty = lUser->GetKProperty();
        int const lAt = lProperty ? lSet->GetPropertyIndex(lProperty) : -1;
        lList.push_back(std::to_string(lAt) + ":" + lUser->GetName().ToChars() +
                        (lUser->GetFlag(KVynUserProperty::kAnimatable) ? ":animatable" : ""));
    }
    return lList;
}

// The set's kernel properties: which are marked animated.
std::vector<bool> AnimatedOf(KVynNode& pNode) {
    std::vector<bool> lAnimated;
    KVynNodeProperties* lSet = pNode.GetPropertySet();
    for (int i = 0; i < lSet->GetPropertyCount(); ++i) lAnimated.push_back(lSet->GetProperty(i)->IsAnimated());
    return lAnimated;
}

struct Outcome {
    std::vector<double> mDefaults;  // T, R, S and visibility as the node reads them
    std::vector<std::string> mList;
    std::vector<bool> mAnimated;
    std::string mFoundTranslation;  // which wrapper the manager finds first
    bool mFoundEmptyName;           // a wrapper left unlinked is still registered
};

struct Case {
    char const* mName;
    // Done to a new node (and its manager) before anything looks at its list.
    void (*mAct)(KVynSdkManager& pManager, KVynNode& pNode);
};

Case const kCases[] = {
    {"nothing", [](KVynSdkManager&, KVynNode&) {}},
    {"a static property leaves the set",
     [](KVynSdkManager&, KVynNode& pNode) {
         KVynNodeProperties* lSet = pNode.GetPropertySet();
         lSet->PropertyRemoveFromList(&lSet->RotationPivot().Plug());
     }},
    {"a dynamic property is destroyed through the set",
     [](KVynSdkManager&, KVynNode& pNode) {
         KVynNodeProperties* lSet = pNode.GetPropertySet();
         lSet->PropertyDestroy(lSet->FindPropertyByName("Lcl Rotation"));
     }},
    {"a dynamic property is destroyed on its own",
     [](KVynSdkManager&, KVynNode& pNode) {
         pNode.GetPropertySet()->FindPropertyByName("Visibility")->Destroy(0);
     }},
    {"new defaults",
     [](KVynSdkManager&, KVynNode& pNode) {
         KVynNodeProperties* lSet = pNode.GetPropertySet();
         double lT[4] = {1.0, 2.0, 3.0, 1.0};
         lSet->FindPropertyByName("Lcl Translation")->SetData(lT, 0, nullptr, nullptr);
         lSet->FindPropertyByName("Visibility")->SetDouble(0.25);
     }},
    {"the set gains a property",
     [](KVynSdkManager&, KVynNode& pNode) {
         pNode.GetPropertySet()->CreatePropertyFromType("Extra", kPropertyTypeDouble, nullptr, true, true, nullptr);
     }},
    {"a same-named user property comes later",
     [](KVynSdkManager& pManager, KVynNode&) {
         pManager.CreateKVynUserProperty("Lcl Translation", "Vector", "later");
     }},
    {"a later node is made and destroyed",
     [](KVynSdkManager& pManager, KVynNode&) { pManager.DestroyKVynNode(pManager.CreateKVynNode("Gone")); }},
};

Outcome RunCase(Case const& pCase, bool pLookFirst) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Node");
    if (pLookFirst) lNode->GetPropertyCount();
    pCase.mAct(lManager, *lNode);
    Outcome lOutcome;
    KVynVector4 lVector(-7.0, -7.0, -7.0, -7.0);
    lNode->GetDefaultT(lVector);
    lOutcome.mDefaults.insert(lOutcome.mDefaults.end(), {lVector[0], lVector[1], lVector[2]});
    lNode->GetDefaultR(lVector);
    lOutcome.mDefaults.insert(lOutcome.mDefaults.end(), {lVector[0], lVector[1], lVector[2]});
    lNode->GetDefaultS(lVector);
    lOutcome.mDefaults.insert(lOutcome.mDefaults.end(), {lVector[0], lVector[1], lVector[2]});
    lOutcome.mDefaults.push_back(lNode->GetDefaultVisibility());
    lOutcome.mAnimated = AnimatedOf(*lNode);
    KVynUserProperty* lFound = lManager.FindKVynUserProperty("Lcl Translation");
    lOutcome.mFoundTranslation = !lFound ? "none" : lFound == lNode->FindPropertyByName("Lcl Translation") ? "node's"
                                                                                                       : "other";
    lOutcome.mFoundEmptyName = lManager.FindKVynUserProperty("") != nullptr;
    lOutcome.mList = ListOf(*lNode);
    return lOutcome;
}

TEST(KVynNodeOwnProperties, MadeLateAsIfMadeWithTheNode) {
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        Outcome const lEarly = RunCase(lCase, true);
        Outcome const lLate = RunCase(lCase, false);
        EXPECT_EQ(lEarly.mList, lLate.mList);
        EXPECT_EQ(lEarly.mDefaults, lLate.mDefaults);
        EXPECT_EQ(lEarly.mAnimated, lLate.mAnimated);
        EXPECT_EQ(lEarly.mFoundTranslation, lLate.mFoundTranslation);
        EXPECT_EQ(lEarly.mFoundEmptyName, lLate.mFoundEmptyName);
        EXPECT_EQ("node's", lLate.mFoundTranslation);
    }
}

TEST(KVynNodeOwnProperties, EarlierUserPropertyStillFoundFirst) {
    KVynSdkManager lManager;
    KVynUserProperty* lFirst = lManager.CreateKVynUserProperty("Lcl Translation", "Vector", "first");
    KVynNode* lNode = lManager.CreateKVynNode("Node");
    EXPECT_EQ(lFirst, lManager.FindKVynUserProperty("Lcl Translation"));
    // Once the first goes, the node's own is the first left.
    EXPECT_TRUE(lManager.DestroyKVynUserProperty(lFirst));
    EXPECT_EQ(lNode->FindPropertyByName("Lcl Translation"), lManager.FindKVynUserProperty("Lcl Translation"));
}

// An allocator of the host's sees every wrapper made when the node is.
class CountingManager : public KVynSdkManager {
public:
    KVynUserProperty* AllocateKVynUserProperty(KProperty* pProperty) override {
        ++mMade;
        return KVynSdkManager::AllocateKVynUserProperty(pProperty);
    }
    using KVynSdkManager::AllocateKVynUserProperty;
    int mMade = 0;
};

TEST(KVynNodeOwnProperties, OverriddenAllocatorSeesThemAtOnce) {
    CountingManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Node");
    EXPECT_EQ(lNode->GetPropertySet()->GetPropertyCount(), lManager.mMade);
    EXPECT_EQ(lManager.mMade, lNode->GetPropertyCount());
}

// A destroyed node leaves its wrappers registered, reading as unlinked,
// only if they were made; wrappers nobody asked for are never made.
TEST(KVynNodeOwnProperties, DestroyedNodeLeavesOnlyMadeWrappers) {
    for (bool lLooked : {false, true}) {
        SCOPED_TRACE(lLooked ? "looked at" : "never looked at");
        KVynSdkManager lManager;
        KVynNode* lNode = lManager.CreateKVynNode("Gone");
        KVynUserProperty* lWrapper = lLooked ? lNode->FindPropertyByName("Lcl Translation") : nullptr;
        EXPECT_TRUE(lManager.DestroyKVynNode(lNode));
        KVynUserProperty* lLeft = lManager.FindKVynUserProperty("");
        EXPECT_EQ(lLooked, lLeft != nullptr);
        if (lWrapper) {
            EXPECT_FALSE(lWrapper->IsLinked());
        }
    }
}

// Many nodes never looked at go with their manager; one looked at late
// still finds its set whole.
TEST(KVynNodeOwnProperties, UnlookedNodesGoWithTheManager) {
    KVynSdkManager* lManager = new KVynSdkManager;
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < 300; ++i) lNodes.push_back(lManager->CreateKVynNode(("N" + std::to_string(i)).c_str()));
    EXPECT_EQ(lNodes[150]->GetPropertySet()->GetPropertyCount(), lNodes[150]->GetPropertyCount());
    EXPECT_TRUE(lManager->DestroyKVynNode(lNodes[7]));
    delete lManager;
}

}  // namespace
