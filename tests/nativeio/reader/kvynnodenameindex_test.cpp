#include "nativeio/reader/kvynnodenameindex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// A tree whose names repeat at several depths, looked up by every name (with
// and without the name space) and by names it lacks: the index answers as
// the recursive child search of the root does.
TEST(KVynNodeNameIndex, AnswersAsTheRecursiveChildSearch) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lRoot = lScene->GetRootNode();
    std::vector<KVynNode*> lNodes;
    char const* const kNames[] = {"Arm", "Hand", "Arm", "Leg", "Hand", "Foot", "Leg", "Toe"};
    // Each node goes under the one made three before it (the first three
    // under the root): names come back below and beside each other.
    for (size_t i = 0; i < 24; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode(kNames[i % 8]);
        (i < 3 ? lRoot : lNodes[i - 3])->AddChild(lNode);
        lNodes.push_back(lNode);
    }
    KVynNodeNameIndex lIndex;
    EXPECT_FALSE(lIndex.IsBuilt());
    lIndex.Build(*lRoot);
    EXPECT_TRUE(lIndex.IsBuilt());
    std::vector<std::string> lAsked = {"Arm", "Hand", "Leg", "Foot", "Toe", "Model::Arm", "Model::Toe", "Nose",
                                       "", "arm", "Model::"};
    for (KVynNode* lNode : lNodes) lAsked.push_back(lNode->GetName());
    for (std::string const& lName : lAsked) {
        SCOPED_TRACE(lName);
        EXPECT_EQ(lRoot->FindChild(lName.c_str(), true), lIndex.Find(lName.c_str()));
    }
    EXPECT_EQ(nullptr, lIndex.Find(lRoot->GetName()));
}

TEST(KVynNodeNameIndex, RebuildForgetsAndEmptyRootsFindNothing) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lRoot = lScene->GetRootNode();
    KVynNodeNameIndex lIndex;
    EXPECT_EQ(nullptr, lIndex.Find("Any"));
    lIndex.Build(*lRoot);
    EXPECT_TRUE(lIndex.IsBuilt());
    EXPECT_EQ(nullptr, lIndex.Find("Any"));

    KVynNode* lOther = lManager.CreateKVynNode("Other");
    KVynNode* lChild = lManager.CreateKVynNode("Child");
    lOther->AddChild(lChild);
    lRoot->AddChild(lManager.CreateKVynNode("Kept"));
    lIndex.Build(*lOther);
    EXPECT_EQ(lChild, lIndex.Find("Child"));
    EXPECT_EQ(nullptr, lIndex.Find("Kept"));
    EXPECT_EQ(nullptr, lIndex.Find("Other"));
    lIndex.Build(*lRoot);
    EXPECT_EQ(nullptr, lIndex.Find("Child"));
    EXPECT_NE(nullptr, lIndex.Find("Kept"));
    lManager.DestroyKVynNode(lOther, true);
}

// Many names, and a chain deeper than any call stack would take.
TEST(KVynNodeNameIndex, WideAndDeepScenes) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lRoot = lScene->GetRootNode();
    int const kWide = 1000;
    std::vector<KVynNode*> lWide;
    for (int i = 0; i < kWide; ++i) {
        lWide.push_back(lManager.CreateKVynNode(("Wide" + std::to_string(i)).c_str()));
        lRoot->AddChild(lWide.back());
    }
    KVynNode* lTip = lWide.back();
    int const kDeep = 3000;
    for (int i = 0; i < kDeep; ++i) {
        KVynNode* lNode = lManager.CreateKVynNode(("Deep" + std::to_string(i)).c_str());
        lTip->AddChild(lNode);
        lTip = lNode;
    }
    KVynNodeNameIndex lIndex;
    lIndex.Build(*lRoot);
    for (int i = 0; i < kWide; i += 97)
        EXPECT_EQ(lWide[static_cast<size_t>(i)], lIndex.Find(("Wide" + std::to_string(i)).c_str()));
    EXPECT_EQ(lTip, lIndex.Find(("Deep" + std::to_string(kDeep - 1)).c_str()));
    EXPECT_EQ(nullptr, lIndex.Find(("Deep" + std::to_string(kDeep)).c_str()));
}

}  // namespace
