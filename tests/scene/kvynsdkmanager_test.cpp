#include "scene/kvynsdkmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "kernel/base/kbaselib.h"
#include "object/kobject.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynthumbnail.h"
#include "scene/kvynuserproperty.h"
#include "tests/support/smallstack.h"

using vynsdk_400::GetDeformerPrefixFromTypeName;
using vynsdk_400::KVynLink;
using vynsdk_400::KVynMaterial;
using vynsdk_400::KVynNode;
using vynsdk_400::KVynPose;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSceneInfo;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTexture;
using vynsdk_400::KVynThumbnail;
using vynsdk_400::KVynUserProperty;

namespace {

struct PrefixCase {
    char const* mPrefix;
    char const* mName;
    char const* mExpected;
};

TEST(KVynSdkManagerPrefixName, CutsAtTheFirstSeparatorAndNeverDoublesThePrefix) {
    PrefixCase const lCases[] = {
        {"Model::", "", "Model::Name"},
        {"Model::", nullptr, "Model::Name"},
        {"Model::", "Cube", "Model::Cube"},
        {"Model::", "Model::Cube", "Model::Cube"},
        {"Model::", "Texture::Wood", "Model::Wood"},
        {"Model::", "a::b::c", "Model::b::c"},
        {"Model::", "::x", "Model::x"},
        {"Model::", "Material::", "Model::Name"},
        {"Model::", "a:b", "Model::a:b"},
        {"", "SubDeformer::Cluster 1", "Cluster 1"},
        {nullptr, "Deformer::Skin", "Skin"},
        {nullptr, "plain", "plain"},
        {"", "", "Name"},
    };
    for (PrefixCase const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName ? lCase.mName : "(null)");
        EXPECT_STREQ(KVynSdkManager::PrefixName(lCase.mPrefix, lCase.mName).ToChars(), lCase.mExpected);
    }
}

TEST(KVynSdkManagerNames, DeformerPrefixFromTypeName) {
    struct Case {
        char const* mType;
        char const* mPrefix;
    } const lCases[] = {{"Cluster", "SubDeformer::"}, {"cluster", "SubDeformer::"}, {"CLUSTER", "SubDeformer::"},
                        {"Skin", "Deformer::"},       {"Clusters", "Deformer::"},  {"", "Deformer::"},
                        {nullptr, "Deformer::"}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mType ? lCase.mType : "(null)");
        EXPECT_STREQ(lCase.mPrefix, GetDeformerPrefixFromTypeName(lCase.mType));
    }
}

TEST(KVynSdkManagerCreate, CoreKindsGetTheirNamesAndNullArgumentsRegisterNothing) {
    KVynSdkManager lManager;
    struct Case {
        char const* mGiven;
        char const* mNode;
        char const* mPose;
    } const lCases[] = {{"", "Model::Name", "Pose::Name"},
                        {nullptr, "Model::Name", "Pose::Name"},
                        {"Material::Ball", "Model::Ball", "Pose::Ball"},
                        {"Arm", "Model::Arm", "Pose::Arm"}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mNode);
        KVynNode* lNode = lManager.CreateKVynNode(lCase.mGiven);
        ASSERT_NE(nullptr, lNode);
        EXPECT_STREQ(lCase.mNode, lNode->GetName());
        KVynPose* lPose = lManager.CreateKVynPose(lCase.mGiven, true);
        ASSERT_NE(nullptr, lPose);
        EXPECT_STREQ(lCase.mPose, lPose->GetName());
    }
    EXPECT_EQ(4, lManager.GetKVynNodeCount());
    EXPECT_EQ(4, lManager.GetKVynPoseCount());

    // User properties: the name and the label are required; the type name
    // is not.
    EXPECT_EQ(nullptr, lManager.CreateKVynUserProperty("Weight", "Number", nullptr));
    EXPECT_EQ(nullptr, lManager.CreateKVynUserProperty(nullptr, "Number", "Weight"));
    EXPECT_EQ(nullptr, lManager.CreateKVynUserProperty(static_cast<KProperty*>(nullptr)));
    KVynUserProperty* lUntyped = lManager.CreateKVynUserProperty("Free", nullptr, "Free");
    ASSERT_NE(nullptr, lUntyped);
    EXPECT_EQ(0, static_cast<int>(lUntyped->GetPropertyType()));
    EXPECT_EQ(lUntyped, lManager.FindKVynUserProperty("Free"));
    lManager.GetError().SetLastErrorID(-1);
    EXPECT_EQ(nullptr, lManager.FindKVynUserProperty("Missing"));
    EXPECT_EQ(nullptr, lManager.FindKVynUserProperty(nullptr));
    EXPECT_EQ(-1, lManager.GetLastErrorID());  // no error for user properties

    // List getters refuse bad indexes.
    EXPECT_EQ(nullptr, lManager.GetKVynNode(-1));
    EXPECT_EQ(nullptr, lManager.GetKVynNode(4));
    EXPECT_EQ(nullptr, lManager.GetKVynPose(99));
    EXPECT_EQ(nullptr, lManager.GetKVynScene(0));
}

TEST(KVynSdkManagerFind, IndexCountsSameNamedNodesInCreationOrder) {
    KVynSdkManager lManager;
    KVynNode* lFirst = lManager.CreateKVynNode("Bone");
    KVynNode* lOther = lManager.CreateKVynNode("Other");
    KVynNode* lSecond = lManager.CreateKVynNode("Model::Bone");
    KVynNode* lThird = lManager.CreateKVynNode("Texture::Bone");
    EXPECT_EQ(lFirst, lManager.FindKVynNode("Bone", 0));
    EXPECT_EQ(lSecond, lManager.FindKVynNode("Bone", 1));
    EXPECT_EQ(lThird, lManager.FindKVynNode("Model::Bone", 2));
    EXPECT_EQ(lOther, lManager.FindKVynNode("Other"));

    lManager.GetError().SetLastErrorID(-1);
    EXPECT_EQ(nullptr, lManager.FindKVynNode("Bone", 3));
    EXPECT_EQ(KVynSdkManager::eObjectNotFound, lManager.GetLastErrorID());
    EXPECT_STREQ("Object not found", lManager.GetLastErrorString());
    EXPECT_EQ(nullptr, lManager.FindKVynNode("Bone", -1));
    EXPECT_EQ(nullptr, lManager.FindKVynNode(nullptr, 0));

    // Renames are followed, and creation order still decides the index.
    lFirst->SetName("Renamed");
    EXPECT_EQ(lSecond, lManager.FindKVynNode("Bone", 0));
    EXPECT_EQ(lFirst, lManager.FindKVynNode("Renamed"));
    lFirst->SetName("Bone");
    EXPECT_EQ(lFirst, lManager.FindKVynNode("Bone", 0));
    EXPECT_EQ(lThird, lManager.FindKVynNode("Bone", 2));

    // A destroyed node is no longer found; the later ones move up.
    ASSERT_TRUE(lManager.DestroyKVynNode(lSecond, false));
    EXPECT_EQ(lThird, lManager.FindKVynNode("Bone", 1));
    EXPECT_EQ(3, lManager.GetKVynNodeCount());
    EXPECT_EQ(lOther, lManager.GetKVynNode(1));
    EXPECT_EQ(lThird, lManager.GetKVynNode(2));

    KVynPose* lPose = lManager.CreateKVynPose("Bind", true);
    EXPECT_EQ(lPose, lManager.FindKVynPose("Pose::Bind"));
    EXPECT_EQ(nullptr, lManager.FindKVynPose("Bind"));  // no prefix is added
    EXPECT_EQ(nullptr, lManager.FindKVynPose(nullptr));
}

// The name indexes are made at the first look-up: one made only after
// renames, destroys and a clear ranks as one kept up from the start.
TEST(KVynSdkManagerFind, FirstLookUpAfterRenamesDestroysAndClear) {
    KVynSdkManager lManager;
    KVynNode* lFirst = lManager.CreateKVynNode("Joint");
    KVynNode* lGone = lManager.CreateKVynNode("Joint");
    KVynNode* lLater = lManager.CreateKVynNode("Hand");
    KVynMaterial* lRed = lManager.CreateKVynMaterial("Paint");
    KVynMaterial* lBlue = lManager.CreateKVynMaterial("Blue");
    KVynTexture* lWood = lManager.CreateKVynTexture("Wood");
    lLater->SetName("Joint");
    lFirst->SetName("Wrist");
    lBlue->SetName("Paint");
    ASSERT_TRUE(lManager.DestroyKVynNode(lGone, false));
    KVynNode* lLast = lManager.CreateKVynNode("Joint");

    EXPECT_EQ(lLater, lManager.FindKVynNode("Joint", 0));
    EXPECT_EQ(lLast, lManager.FindKVynNode("Joint", 1));
    EXPECT_EQ(nullptr, lManager.FindKVynNode("Joint", 2));
    EXPECT_EQ(lFirst, lManager.FindKVynNode("Wrist"));
    EXPECT_EQ(nullptr, lManager.FindKVynNode("Hand"));
    EXPECT_EQ(lRed, lManager.FindKVynMaterial("Paint", 0));
    EXPECT_EQ(lBlue, lManager.FindKVynMaterial("Paint", 1));
    EXPECT_EQ(lWood, lManager.FindKVynTexture("Wood"));
    // Kept up once made.
    KVynNode* lNew = lManager.CreateKVynNode("Wrist");
    EXPECT_EQ(lNew, lManager.FindKVynNode("Wrist", 1));

    lManager.Clear();
    EXPECT_EQ(nullptr, lManager.FindKVynNode("Joint"));
    KVynNode* lAgain = lManager.CreateKVynNode("Joint");
    EXPECT_EQ(lAgain, lManager.FindKVynNode("Joint"));
}

// Many renames and destroys, shared and long names: every look-up agrees
// with a scan of the live nodes in creation order, also after the index
// dropped the names nobody holds any more.
TEST(KVynSdkManagerFind, ManyRenamesAndDestroysStayInStepWithTheNodes) {
    KVynSdkManager lManager;
    std::mt19937 lRandom(71);
    std::vector<KVynNode*> lNodes;  // creation order; null once destroyed
    auto lNameFor = [&](int pRound, int i) {
        if (lRandom() % 3 == 0) return std::string("Shared") + std::to_string(lRandom() % 5);
        return "A rather long node name, round " + std::to_string(pRound) + ", " + std::to_string(i);
    };
    for (int i = 0; i < 3000; ++i) lNodes.push_back(lManager.CreateKVynNode(lNameFor(0, i).c_str()));
    for (int lRound = 1; lRound <= 12; ++lRound) {
        for (size_t i = 0; i < lNodes.size(); ++i) {
            if (!lNodes[i]) continue;
            if (lRandom() % 40 == 0) {
                ASSERT_TRUE(lManager.DestroyKVynNode(lNodes[i], false));
                lNodes[i] = nullptr;
            } else if (lRandom() % 2) {
                lNodes[i]->SetName(lNameFor(lRound, static_cast<int>(i)).c_str());
            }
        }
        for (size_t i = lRound; i < lNodes.size(); i += 97) {
            if (!lNodes[i]) continue;
            std::string const lName = lNodes[i]->GetName();
            std::vector<KVynNode*> lExpected;
            for (KVynNode* lNode : lNodes)
                if (lNode && lName == lNode->GetName()) lExpected.push_back(lNode);
            for (size_t k = 0; k < lExpected.size(); ++k)
                ASSERT_EQ(lExpected[k], lManager.FindKVynNode(lName.c_str(), static_cast<int>(k))) << lName << " " << k;
            EXPECT_EQ(nullptr, lManager.FindKVynNode(lName.c_str(), static_cast<int>(lExpected.size())));
        }
    }
    // Names given up are gone with their last holder.
    for (size_t i = 0; i < lNodes.size(); i += 31) {
        std::string const lOld = "A rather long node name, round 0, " + std::to_string(i);
        bool lHeld = false;
        for (KVynNode* lNode : lNodes) lHeld = lHeld || (lNode && lOld == lNode->GetName());
        if (!lHeld) {
            EXPECT_EQ(nullptr, lManager.FindKVynNode(lOld.c_str())) << lOld;
        }
    }
}

TEST(KVynSdkManagerDestroy, UnregisteredAndDoubleDestroysAreRefused) {
    KVynSdkManager lManager;
    KVynNode* lNode = lManager.CreateKVynNode("Once");
    KVynPose* lPose = lManager.CreateKVynPose("P", false);
    KVynThumbnail* lThumbnail = lManager.CreateKVynThumbnail();
    KVynSceneInfo* lInfo = lManager.CreateKVynSceneInfo();
    KVynUserProperty* lProperty = lManager.CreateKVynUserProperty("U", "Number", "U");
    EXPECT_TRUE(lManager.DestroyKVynNode(lNode, false));
    EXPECT_TRUE(lManager.DestroyKVynPose(lPose));
    EXPECT_TRUE(lManager.DestroyKVynThumbnail(lThumbnail));
    EXPECT_TRUE(lManager.DestroyKVynSceneInfo(lInfo));
    EXPECT_TRUE(lManager.DestroyKVynUserProperty(lProperty));

    // Second calls (the pointers are only compared, never read).
    struct Check {
        char const* mKind;
        bool mResult;
    } const lChecks[] = {
        {"node", lManager.DestroyKVynNode(lNode, true)},
        {"null node", lManager.DestroyKVynNode(nullptr, false)},
        {"pose", lManager.DestroyKVynPose(lPose)},
        {"thumbnail", lManager.DestroyKVynThumbnail(lThumbnail)},
        {"scene info", lManager.DestroyKVynSceneInfo(lInfo)},
        {"user property", lManager.DestroyKVynUserProperty(lProperty)},
        {"scene", lManager.DestroyKVynScene(nullptr, true)},
        {"attribute", lManager.DestroyKVynNodeAttribute(nullptr)},
    };
    for (Check const& lCheck : lChecks) {
        SCOPED_TRACE(lCheck.mKind);
        EXPECT_FALSE(lCheck.mResult);
    }
    EXPECT_EQ(KVynSdkManager::eObjectNotFound, lManager.GetLastErrorID());
    EXPECT_STREQ("Object not found", lManager.GetLastErrorString());
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
}

TEST(KVynSdkManagerDestroy, RecursiveDestroyGoesOnPastAnUnregisteredChild) {
    KVynSdkManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("Root");
    KVynNode* lA = lManager.CreateKVynNode("A");
    KVynNode* lOutside = new KVynNode(lManager, "Model::Outside");
    KVynNode* lC = lManager.CreateKVynNode("C");
    KVynNode* lGrandChild = lManager.CreateKVynNode("A1");
    ASSERT_TRUE(lRoot->AddChild(lA));
    ASSERT_TRUE(lRoot->AddChild(lOutside));
    ASSERT_TRUE(lRoot->AddChild(lC));
    ASSERT_TRUE(lA->AddChild(lGrandChild));

    EXPECT_FALSE(lManager.DestroyKVynNode(lRoot, true));
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
    // The unregistered child was left alone, and its parent is gone.
    EXPECT_EQ(nullptr, lOutside->GetParent());
    lOutside->Destruct();
    delete lOutside;

    // With every child registered the result is true.
    KVynNode* lTop = lManager.CreateKVynNode("Top");
    for (int i = 0; i < 3; ++i) {
        KVynNode* lChild = lManager.CreateKVynNode("Child");
        ASSERT_TRUE(lTop->AddChild(lChild));
        ASSERT_TRUE(lChild->AddChild(lManager.CreateKVynNode("Leaf")));
    }
    EXPECT_TRUE(lManager.DestroyKVynNode(lTop, true));
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
}


TEST(KVynSdkManagerDestroy, DeepChainIsDestroyedWithoutRecursion) {
    int const kDepth = 4000;
    KVynSdkManager lManager;
    KVynNode* lTop = lManager.CreateKVynNode("N");
    KVynNode* lLast = lTop;
    for (int i = 1; i < kDepth; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode("N");
        ASSERT_TRUE(lLast->AddChild(lNode));
        lLast = lNode;
    }
    EXPECT_EQ(lLast, lManager.FindKVynNode("N", kDepth - 1));
    bool lResult = false;
    vyntest::OnSmallStack([&] { lResult = lManager.DestroyKVynNode(lTop, true); }, 128 * 1024);
    EXPECT_TRUE(lResult);
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
}

// A manager that sees every node destruction: the recursive destroy goes
// through the virtual destroyer for each child.
class WatchingManager : public KVynSdkManager {
public:
    bool DestroyKVynNode(KVynNode* pNode, bool pRecursive) override {
        if (pNode) mCalls.push_back(std::string(pNode->GetNameWithoutNameSpacePrefix().ToChars()) +
                                    (pRecursive ? "" : " (alone)"));
        return KVynSdkManager::DestroyKVynNode(pNode, pRecursive);
    }
    std::vector<std::string> mCalls;
};

TEST(KVynSdkManagerDestroy, RecursiveDestroyCallsTheVirtualDestroyerForEachChild) {
    WatchingManager lManager;
    KVynNode* lRoot = lManager.CreateKVynNode("Root");
    KVynNode* lA = lManager.CreateKVynNode("A");
    ASSERT_TRUE(lRoot->AddChild(lA));
    ASSERT_TRUE(lA->AddChild(lManager.CreateKVynNode("A1")));
    ASSERT_TRUE(lRoot->AddChild(lManager.CreateKVynNode("B")));
    EXPECT_TRUE(lManager.DestroyKVynNode(lRoot, true));
    // Each node once, recursively, children from the last to the first.
    EXPECT_EQ((std::vector<std::string>{"Root", "B", "A", "A1"}), lManager.mCalls);
    EXPECT_EQ(0, lManager.GetKVynNodeCount());

    // A deep chain: one call per node, on a stack that could not hold one
    // frame per level.
    lManager.mCalls.clear();
    KVynNode* lTop = lManager.CreateKVynNode("N");
    KVynNode* lLast = lTop;
    for (int i = 1; i < vyntest::kDeepChainDepth; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode("N");
        ASSERT_TRUE(lLast->AddChild(lNode));
        lLast = lNode;
    }
    bool lResult = false;
    vyntest::OnSmallStack([&] { lResult = lManager.DestroyKVynNode(lTop, true); }, 128 * 1024);
    EXPECT_TRUE(lResult);
    EXPECT_EQ(static_cast<size_t>(vyntest::kDeepChainDepth), lManager.mCalls.size());
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
}

// A host-side manager: every node is of its own class.
class HostNode : public KVynNode {
public:
    HostNode(KVynSdkManager& pManager, char const* pName) : KVynNode(pManager, pName) {}
};

class HostManager : public KVynSdkManager {
public:
    KVynNode* AllocateKVynNode(char const* pName) override {
        ++mAllocated;
        return new HostNode(*this, pName);
    }
    int mAllocated = 0;
};

// A manager whose node slot refuses.
class RefusingManager : public KVynSdkManager {
public:
    KVynNode* AllocateKVynNode(char const*) override { return nullptr; }
};

TEST(KVynSdkManagerAllocate, NodeOverrideReachesRootAndCameraSwitcher) {
    HostManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_NE(nullptr, lScene);
    EXPECT_EQ(2, lManager.mAllocated);
    EXPECT_NE(nullptr, dynamic_cast<HostNode*>(lScene->GetRootNode()));
    EXPECT_NE(nullptr, dynamic_cast<HostNode*>(lScene->GetCameraSwitcher()));
    EXPECT_STREQ("Model::RootNode", lScene->GetRootNode()->GetName());
    EXPECT_STREQ("Model::Camera Switcher", lScene->GetCameraSwitcher()->GetName());
    EXPECT_NE(nullptr, dynamic_cast<HostNode*>(lManager.CreateKVynNode("Any")));
    // The manager's naming and bookkeeping still apply.
    EXPECT_NE(nullptr, lManager.FindKVynNode("Any"));
    EXPECT_EQ(3, lManager.GetKVynNodeCount());
    EXPECT_EQ(1, lManager.GetKVynSceneCount());
    EXPECT_EQ(lScene, lManager.GetKVynScene(0));

    RefusingManager lRefusing;
    EXPECT_EQ(nullptr, lRefusing.CreateKVynNode("X"));
    EXPECT_EQ(0, lRefusing.GetKVynNodeCount());
    KVynScene* lEmpty = lRefusing.CreateKVynScene();
    ASSERT_NE(nullptr, lEmpty);
    EXPECT_EQ(nullptr, lEmpty->GetRootNode());
    EXPECT_EQ(nullptr, lEmpty->GetCameraSwitcher());
    lEmpty->Clear();
    EXPECT_TRUE(lEmpty->CreateTake("T"));  // nothing to visit
}

TEST(KVynSdkManagerLifecycle, ManagersNeverStopTheKernel) {
    {
        KVynSdkManager lFirst;
        EXPECT_GT(KBaseLib_GetInitCount(), 0);
    }
    int const lCount = KBaseLib_GetInitCount();
    EXPECT_GT(lCount, 0);
    int const lManagers = vynsdk_400::gsManagerRefCount;
    for (int i = 0; i < 3; ++i) {
        KVynSdkManager* lManager = KVynSdkManager::CreateKVynSdkManager();
        EXPECT_EQ(lManagers + 1, vynsdk_400::gsManagerRefCount);
        lManager->CreateKVynNode("N");
        delete lManager;
        EXPECT_EQ(lManagers, vynsdk_400::gsManagerRefCount);
        EXPECT_EQ(lCount, KBaseLib_GetInitCount());
    }
}

TEST(KVynSdkManagerLifecycle, ClearDestroysEveryKindAndTheManagerStaysUsable) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lNode = lManager.CreateKVynNode("Loose");
    ASSERT_TRUE(lScene->GetRootNode()->AddChild(lNode));
    KVynSceneInfo* lInfo = lManager.CreateKVynSceneInfo();
    lScene->SetSceneInfo(lInfo);
    KVynPose* lPose = lManager.CreateKVynPose("Bind", true);
    lScene->AddPose(lPose);
    lManager.CreateKVynThumbnail();
    lManager.Clear();
    EXPECT_EQ(0, lManager.GetKVynSceneCount());
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
    EXPECT_EQ(0, lManager.GetKVynPoseCount());
    EXPECT_EQ(nullptr, lManager.FindKVynNode("Loose"));
    EXPECT_NE(nullptr, lManager.CreateKVynScene());
}

// A host allocator that makes every other user property on the heap.
class HeapUserPropertyManager : public KVynSdkManager {
public:
    KVynUserProperty* AllocateKVynUserProperty(char const* pName, char const* pTypeName, char const* pLabel) override {
        if (mMade++ % 2 == 0) return KVynSdkManager::AllocateKVynUserProperty(pName, pTypeName, pLabel);
        return new KVynUserProperty(*this, pName, pTypeName, pLabel);
    }
    int mMade = 0;
};

// Pool and heap user properties, with holes left by removals in the middle
// and at the end, go once each when the manager clears, whether or not the
// list was asked of before (the leak and address checkers see the rest).
TEST(KVynSdkManagerLifecycle, ClearTakesEveryUserPropertyOnce) {
    for (bool lAsked : {false, true}) {
        SCOPED_TRACE(lAsked ? "asked" : "never asked");
        HeapUserPropertyManager lManager;
        std::vector<KVynUserProperty*> lMade;
        for (int i = 0; i < 24; ++i) {
            std::string const lName = "U" + std::to_string(i);
            lMade.push_back(lManager.CreateKVynUserProperty(lName.c_str(), "Number", lName.c_str()));
            ASSERT_NE(nullptr, lMade.back());
        }
        for (int i : {23, 5, 6, 22, 11}) EXPECT_TRUE(lManager.DestroyKVynUserProperty(lMade[static_cast<size_t>(i)]));
        if (lAsked) {
            EXPECT_EQ(lMade[7], lManager.FindKVynUserProperty("U7"));
        }
        lManager.Clear();
        EXPECT_EQ(nullptr, lManager.FindKVynUserProperty("U0"));
        EXPECT_EQ(nullptr, lManager.FindKVynUserProperty("U21"));
        EXPECT_FALSE(lManager.DestroyKVynUserProperty(lMade[0]));
        KVynUserProperty* lAgain = lManager.CreateKVynUserProperty("Again", "Number", "Again");
        ASSERT_NE(nullptr, lAgain);
        EXPECT_EQ(lAgain, lManager.FindKVynUserProperty("Again"));
    }
}

// Lists keep creation order through removals anywhere, in bulk and
// interleaved with new objects (the look-up table grows, and each removal
// moves later entries of its run back); refusals stay refusals.
TEST(KVynSdkManagerLists, CreationOrderSurvivesRemovalsInAnyOrder) {
    KVynSdkManager lManager;
    std::vector<KVynLink*> lExpected;
    std::mt19937 lRandom(27);
    auto lCheck = [&](char const* pWhen) {
        ASSERT_EQ(static_cast<int>(lExpected.size()), lManager.GetKVynLinkCount()) << pWhen;
        for (size_t i = 0; i < lExpected.size(); ++i)
            ASSERT_EQ(lExpected[i], lManager.GetKVynLink(static_cast<int>(i))) << pWhen << " at " << i;
        EXPECT_EQ(nullptr, lManager.GetKVynLink(static_cast<int>(lExpected.size())));
    };
    for (int i = 0; i < 3000; ++i) lExpected.push_back(lManager.CreateKVynLink());
    lCheck("created");
    for (int lRound = 0; lRound < 2000; ++lRound) {
        size_t const lAt = lRandom() % lExpected.size();
        ASSERT_TRUE(lManager.DestroyKVynLink(lExpected[lAt]));
        lExpected.erase(lExpected.begin() + static_cast<long>(lAt));
        if (lRound % 3 == 0) lExpected.push_back(lManager.CreateKVynLink());
        if (lRound % 500 == 0) lCheck("interleaved");
    }
    lCheck("after removals");
    // The first and the last go, then all from the back.
    ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.front()));
    lExpected.erase(lExpected.begin());
    ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.back()));
    lExpected.pop_back();
    lCheck("ends removed");
    EXPECT_FALSE(lManager.DestroyKVynLink(nullptr));
    while (!lExpected.empty()) {
        ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.back()));
        lExpected.pop_back();
    }
    lCheck("emptied");
    lExpected.push_back(lManager.CreateKVynLink());
    lCheck("reused");
}


// Removals from the end before anything asked the list (no look-up table
// yet), then look-ups, a removal in the middle, new objects and more end
// removals: counts and order stay those of the objects left.
TEST(KVynSdkManagerLists, EndRemovalsBeforeAndAfterLookUps) {
    KVynSdkManager lManager;
    std::vector<KVynLink*> lExpected;
    for (int i = 0; i < 40; ++i) lExpected.push_back(lManager.CreateKVynLink());
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.back()));
        lExpected.pop_back();
    }
    ASSERT_EQ(35, lManager.GetKVynLinkCount());
    ASSERT_TRUE(lManager.DestroyKVynLink(lExpected[10]));
    lExpected.erase(lExpected.begin() + 10);
    for (int i = 0; i < 4; ++i) lExpected.push_back(lManager.CreateKVynLink());
    // Appended since the last look-up, then an indexed one at the end.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.back()));
        lExpected.pop_back();
    }
    ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.front()));
    lExpected.erase(lExpected.begin());
    ASSERT_EQ(static_cast<int>(lExpected.size()), lManager.GetKVynLinkCount());
    for (size_t i = 0; i < lExpected.size(); ++i)
        ASSERT_EQ(lExpected[i], lManager.GetKVynLink(static_cast<int>(i))) << i;
    // Nodes the same way, with their names: the last made go first.
    std::vector<KVynNode*> lNodes;
    for (int i = 0; i < 6; ++i) lNodes.push_back(lManager.CreateKVynNode(("N" + std::to_string(i)).c_str()));
    ASSERT_TRUE(lManager.DestroyKVynNode(lNodes[5]));
    ASSERT_TRUE(lManager.DestroyKVynNode(lNodes[4]));
    EXPECT_FALSE(lManager.DestroyKVynNode(lNodes[5]));
    EXPECT_EQ(nullptr, lManager.FindKVynNode("N5"));
    EXPECT_EQ(lNodes[3], lManager.FindKVynNode("N3"));
    EXPECT_EQ(4, lManager.GetKVynNodeCount());
    EXPECT_EQ(lNodes[0], lManager.GetKVynNode(0));
    EXPECT_EQ(lNodes[3], lManager.GetKVynNode(3));
    lManager.Clear();
    EXPECT_EQ(0, lManager.GetKVynLinkCount());
    EXPECT_EQ(0, lManager.GetKVynNodeCount());
    EXPECT_EQ(nullptr, lManager.FindKVynNode("N0"));
}

// A host allocator that hands out an object it already gave: the object is
// listed once, at its last place, and destroyed once.
class RepeatingManager : public KVynSdkManager {
public:
    KVynLink* AllocateKVynLink() override { return mRepeat ? mRepeat : KVynSdkManager::AllocateKVynLink(); }
    KVynLink* mRepeat = nullptr;
};

TEST(KVynSdkManagerLists, AnObjectHandedOutAgainIsListedOnceAtItsLastPlace) {
    struct Case {
        char const* mName;
        bool mCountBetween;  // the list is asked of before the repeat
    } const lCases[] = {{"asked between", true}, {"never asked", false}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        RepeatingManager lManager;
        KVynLink* lA = lManager.CreateKVynLink();
        KVynLink* lB = lManager.CreateKVynLink();
        if (lCase.mCountBetween) {
            EXPECT_EQ(2, lManager.GetKVynLinkCount());
        }
        lManager.mRepeat = lA;
        EXPECT_EQ(lA, lManager.CreateKVynLink());
        lManager.mRepeat = nullptr;
        ASSERT_EQ(2, lManager.GetKVynLinkCount());
        EXPECT_EQ(lB, lManager.GetKVynLink(0));
        EXPECT_EQ(lA, lManager.GetKVynLink(1));
        EXPECT_TRUE(lManager.DestroyKVynLink(lA));
        EXPECT_FALSE(lManager.DestroyKVynLink(lA));
        EXPECT_EQ(1, lManager.GetKVynLinkCount());
        EXPECT_EQ(lB, lManager.GetKVynLink(0));
    }
}

// Removals from the front and the middle of a list nobody asked of yet,
// more of them than a walk is allowed before the list is hashed, with a
// pointer handed out twice among them: no removal is lost or doubled, the
// order stays that of the objects left.
TEST(KVynSdkManagerLists, MiddleRemovalsFromAListNeverAskedOf) {
    struct Case {
        char const* mName;
        int mRemovals;
        bool mRepeat;  // the first object is handed out again at the end
    } const lCases[] = {{"one", 1, false}, {"past the walks", 20, false}, {"repeated object", 3, true}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        RepeatingManager lManager;
        std::vector<KVynLink*> lExpected;
        for (int i = 0; i < 40; ++i) lExpected.push_back(lManager.CreateKVynLink());
        if (lCase.mRepeat) {
            // Listed first and again before the last: both places go at once.
            KVynLink* const lTwice = lExpected.front();
            lManager.mRepeat = lTwice;
            lManager.CreateKVynLink();
            lManager.mRepeat = nullptr;
            lExpected.erase(lExpected.begin());
            lExpected.push_back(lManager.CreateKVynLink());
            ASSERT_TRUE(lManager.DestroyKVynLink(lTwice));
            EXPECT_FALSE(lManager.DestroyKVynLink(lTwice));
        }
        for (int i = 0; i < lCase.mRemovals; ++i) {
            size_t const lAt = (i % 2) ? 0 : lExpected.size() / 2;
            ASSERT_TRUE(lManager.DestroyKVynLink(lExpected[lAt]));
            lExpected.erase(lExpected.begin() + static_cast<long>(lAt));
        }
        ASSERT_EQ(static_cast<int>(lExpected.size()), lManager.GetKVynLinkCount());
        for (size_t i = 0; i < lExpected.size(); ++i)
            ASSERT_EQ(lExpected[i], lManager.GetKVynLink(static_cast<int>(i))) << i;
        // The end still goes the short way, and nothing is left behind.
        while (!lExpected.empty()) {
            ASSERT_TRUE(lManager.DestroyKVynLink(lExpected.back()));
            lExpected.pop_back();
        }
        EXPECT_EQ(0, lManager.GetKVynLinkCount());
    }
}

// Node destroys check the list before taking a node off: on a list never
// asked of, from the front, the middle and for nodes it does not hold (one
// of another manager, one already gone), more of them than a walk is
// allowed before the list is hashed. Each answer is right, no node is lost
// or doubled, and the order stays that of the nodes left.
TEST(KVynSdkManagerLists, NodeChecksOnAListNeverAskedOf) {
    enum Step { eFront, eMiddle, eForeign, eAgain };
    struct Case {
        char const* mName;
        std::vector<Step> mSteps;
    } const lCases[] = {
        {"front", {eFront}},
        {"foreign then middle", {eForeign, eMiddle}},
        {"again", {eMiddle, eAgain}},
        {"past the walks", {eFront, eForeign, eMiddle, eAgain, eFront, eMiddle, eForeign, eAgain, eFront, eMiddle,
                            eAgain, eForeign, eMiddle, eFront}},
    };
    KVynSdkManager lOther;
    KVynNode* const lForeign = lOther.CreateKVynNode("Foreign");
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynSdkManager lManager;
        std::vector<KVynNode*> lExpected;
        for (int i = 0; i < 40; ++i) lExpected.push_back(lManager.CreateKVynNode(("N" + std::to_string(i)).c_str()));
        KVynNode* lGone = nullptr;
        for (Step const lStep : lCase.mSteps) {
            if (lStep == eForeign) {
                EXPECT_FALSE(lManager.DestroyKVynNode(lForeign, false));
            } else if (lStep == eAgain) {
                ASSERT_NE(nullptr, lGone);
                EXPECT_FALSE(lManager.DestroyKVynNode(lGone, false));
            } else {
                size_t const lAt = lStep == eFront ? 0 : lExpected.size() / 2;
                lGone = lExpected[lAt];
                ASSERT_TRUE(lManager.DestroyKVynNode(lGone, false));
                lExpected.erase(lExpected.begin() + static_cast<long>(lAt));
            }
        }
        ASSERT_EQ(static_cast<int>(lExpected.size()), lManager.GetKVynNodeCount());
        for (size_t i = 0; i < lExpected.size(); ++i)
            ASSERT_EQ(lExpected[i], lManager.GetKVynNode(static_cast<int>(i))) << i;
        EXPECT_EQ(lForeign, lOther.GetKVynNode(0));
    }
}

// A plug outside every manager that counts the disconnections it is told of.
class DisconnectWatch : public KPlug {
public:
    bool PlugNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, int, KPlug*, kConnectionType, KPlug*) override {
        if (pAction == kPlugSrcDisconnected) ++mSrcGone;
        if (pAction == kPlugDstDisconnected) ++mDstGone;
        return true;
    }
    int mSrcGone = 0;
    int mDstGone = 0;
};

// A whole manager goes, by Clear and by its end: what outlives it (a
// watcher on one of its nodes, a caller's objects connected to its nodes,
// a node it never listed, handles) sees every node go as one by one.
TEST(KVynSdkManagerTeardown, WhatOutlivesTheManagerSeesItsNodesGo) {
    for (bool const lByClear : {true, false}) {
        SCOPED_TRACE(lByClear ? "clear" : "end");
        KVynSdkManager* lManager = new KVynSdkManager;
        KVynNode* lRoot = lManager->CreateKVynNode("Root");
        KVynNode* lWatched = lManager->CreateKVynNode("Watched");
        KVynNode* lFed = lManager->CreateKVynNode("Fed");
        KVynNode* lFeeding = lManager->CreateKVynNode("Feeding");
        KVynNode* lLeaf = lManager->CreateKVynNode("Leaf");
        for (KVynNode* lChild : {lWatched, lFed, lFeeding}) ASSERT_TRUE(lRoot->AddChild(lChild));
        ASSERT_TRUE(lWatched->AddChild(lLeaf));
        // A node the manager never listed outlives a Clear (not the
        // manager: it calls on it as it goes).
        KVynNode* lOutside = lByClear ? new KVynNode(*lManager, "Model::Outside") : nullptr;
        if (lOutside) {
            ASSERT_TRUE(lRoot->AddChild(lOutside));
            ASSERT_TRUE(lOutside->AddChild(lManager->CreateKVynNode("Inside")));
        }
        DisconnectWatch* lWatch = new DisconnectWatch;
        lWatched->GetPropertySet()->RegisterNotify(lWatch);
        KObject* lSource = new KObject;
        KObject* lSink = new KObject;
        ASSERT_TRUE(lSource->ConnectDst(lFed->GetPropertySet()));
        ASSERT_TRUE(lFeeding->GetPropertySet()->ConnectDst(lSink));
        HdlKPlug const lHeld(lFed->GetPropertySet());

        if (lByClear) {
            lManager->Clear();
            EXPECT_EQ(0, lManager->GetKVynNodeCount());
        } else {
            delete lManager;
            lManager = nullptr;
        }
        // The watched node heard its child leave and itself leave its parent.
        EXPECT_EQ(1, lWatch->mSrcGone);
        EXPECT_EQ(1, lWatch->mDstGone);
        EXPECT_EQ(0, lSource->GetDstCount());
        EXPECT_EQ(0, lSink->GetSrcCount());
        EXPECT_EQ(nullptr, lHeld.Get());
        if (lOutside) {
            EXPECT_EQ(nullptr, lOutside->GetParent());
            EXPECT_EQ(0, lOutside->GetChildCount());
            lOutside->Destruct();
            delete lOutside;
        }
        lSource->Destroy(0);
        lSink->Destroy(0);
        lWatch->Destroy(0);
        if (lManager) {
            // Still usable: a new tree is made and goes the same way.
            KVynNode* lTop = lManager->CreateKVynNode("Top");
            ASSERT_TRUE(lTop->AddChild(lManager->CreateKVynNode("Under")));
            EXPECT_EQ(1, lTop->GetChildCount());
            EXPECT_EQ(2, lManager->GetKVynNodeCount());
            delete lManager;
        }
    }
}

// A chain of 100k nodes goes with its manager on a small stack.
TEST(KVynSdkManagerTeardown, DeepChainGoesWithTheManager) {
    int const kDepth = 100000;
    KVynSdkManager* lManager = new KVynSdkManager;
    KVynNode* lLast = lManager->CreateKVynNode("N");
    for (int i = 1; i < kDepth; ++i) {
        KVynNode* lNode = lManager->CreateKVynNode("N");
        ASSERT_TRUE(lLast->AddChild(lNode));
        lLast = lNode;
    }
    ASSERT_EQ(kDepth, lManager->GetKVynNodeCount());
    vyntest::OnSmallStack([&] { delete lManager; }, 128 * 1024);
}

}  // namespace

namespace {

// A plug outside every manager that counts the end announcements and the
// connection changes it is told of.
class EndWatch : public KPlug {
public:
    bool PlugStateNotify(KPlugCallstack*, kPlugAction pAction, KPlug*, void*, void*, int) override {
        if (pAction == kPlugDestruct) ++mEnds;
        return true;
    }
    bool PlugNotify(KPlugCallstack*, kPlugAction, KPlug*, int, KPlug*, kConnectionType, KPlug*) override {
        ++mPlugCalls;
        return true;
    }
    int mEnds = 0;
    int mPlugCalls = 0;
};

// A node with one user property, whose kernel property it hands back.
KProperty* NodeWithUserProperty(KVynSdkManager& pManager, char const* pName, KVynNode** pNode = nullptr) {
    KVynNode* const lNode = pManager.CreateKVynNode(pName);
    KVynUserProperty* const lProperty = pManager.CreateKVynUserProperty("Extra (Real)", "Real", "");
    if (!lNode || !lProperty) return nullptr;
    lNode->AddProperty(lProperty);
    if (pNode) *pNode = lNode;
    return lProperty->GetKProperty();
}

}  // namespace

// The dynamic properties of a whole manager's nodes go with it: those a
// caller listens to, on the property or on its node's set, tell the caller
// what a node destroyed alone tells; one connected to a survivor is
// disconnected in its sight; the rest go too.
TEST(KVynSdkManagerTeardown, NodePropertiesTellWhoListensWhatOneNodeAloneTells) {
    for (bool const lByClear : {true, false}) {
        SCOPED_TRACE(lByClear ? "clear" : "end");
        KVynSdkManager* lManager = new KVynSdkManager;
        // What a node destroyed alone shows to the same listeners.
        EndWatch* lAloneOnProperty = new EndWatch;
        EndWatch* lAloneOnSet = new EndWatch;
        KVynNode* lAlone = nullptr;
        KProperty* const lAloneProperty = NodeWithUserProperty(*lManager, "Alone", &lAlone);
        ASSERT_NE(nullptr, lAloneProperty);
        lAloneProperty->RegisterNotify(lAloneOnProperty);
        lAlone->GetPropertySet()->RegisterNotify(lAloneOnSet);
        ASSERT_TRUE(lManager->DestroyKVynNode(lAlone));

        EndWatch* lOnProperty = new EndWatch;
        EndWatch* lOnSet = new EndWatch;
        DisconnectWatch* lSurvivor = new DisconnectWatch;
        KVynNode* lListened = nullptr;
        KProperty* const lHeard = NodeWithUserProperty(*lManager, "Heard");
        KProperty* const lOnListened = NodeWithUserProperty(*lManager, "Listened", &lListened);
        KProperty* const lFed = NodeWithUserProperty(*lManager, "Fed");
        KProperty* const lPlain = NodeWithUserProperty(*lManager, "Plain");
        ASSERT_TRUE(lHeard && lOnListened && lFed && lPlain);
        lHeard->RegisterNotify(lOnProperty);
        lListened->GetPropertySet()->RegisterNotify(lOnSet);
        ASSERT_TRUE(lSurvivor->ConnectSrc(lFed));
        HdlKPlug const lHandles[] = {HdlKPlug(lHeard), HdlKPlug(lOnListened), HdlKPlug(lFed), HdlKPlug(lPlain)};

        if (lByClear) {
            lManager->Clear();
        } else {
            delete lManager;
            lManager = nullptr;
        }
        EXPECT_EQ(lAloneOnProperty->mEnds, lOnProperty->mEnds);
        EXPECT_EQ(lAloneOnProperty->mPlugCalls, lOnProperty->mPlugCalls);
        EXPECT_EQ(lAloneOnSet->mEnds, lOnSet->mEnds);
        EXPECT_EQ(lAloneOnSet->mPlugCalls, lOnSet->mPlugCalls);
        EXPECT_LT(0, lOnSet->mEnds);  // its property's end, at least
        EXPECT_EQ(1, lSurvivor->mSrcGone);
        EXPECT_EQ(0, lSurvivor->GetSrcCount());
        for (HdlKPlug const& lHandle : lHandles) EXPECT_EQ(nullptr, lHandle.Get());
        for (KPlug* lWatch : std::initializer_list<KPlug*>{lAloneOnProperty, lAloneOnSet, lOnProperty, lOnSet, lSurvivor})
            lWatch->Destroy(0);
        delete lManager;
    }
}
