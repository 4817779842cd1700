// Takes found by name past the count a scan covers: the index follows new
// takes, removals and take nodes renamed behind the container's back, and
// keeps answering the first take of a name.
#include <gtest/gtest.h>

#include <string>

#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

class TakeNames : public ::testing::Test {
protected:
    void SetUp() override {
        mNode = mManager.CreateKVynNode("Holder");
        for (int i = 1; i <= 40; ++i) ASSERT_NE(nullptr, mNode->CreateTakeNode(Name(i).c_str()));
    }
    static std::string Name(int pIndex) { return "Take" + std::to_string(pIndex); }
    int Current(char const* pName) { return mNode->SetCurrentTakeNode(pName) ? mNode->GetCurrentTakeNodeIndex() : -1; }

    KVynSdkManager mManager;
    KVynNode* mNode = nullptr;
};

TEST_F(TakeNames, FoundByNameAndRefusedTwice) {
    EXPECT_EQ(41, mNode->GetTakeNodeCount());
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(i, Current(Name(i).c_str())) << i;
    EXPECT_EQ(0, Current("Default"));
    EXPECT_EQ(-1, Current("Take41"));
    EXPECT_EQ(nullptr, mNode->CreateTakeNode("Take17"));
    EXPECT_TRUE(mNode->HasTakeNode("Take40"));
    EXPECT_FALSE(mNode->HasTakeNode(nullptr));
}

TEST_F(TakeNames, RemovalsMoveTheLaterTakesDown) {
    ASSERT_TRUE(mNode->RemoveTakeNode("Take3"));
    EXPECT_EQ(-1, Current("Take3"));
    EXPECT_EQ(3, Current("Take4"));
    EXPECT_EQ(39, Current("Take40"));
    ASSERT_NE(nullptr, mNode->CreateTakeNode("Take3"));
    EXPECT_EQ(40, Current("Take3"));
}

TEST_F(TakeNames, RenamedTakeNodesAreFollowedAndTheFirstOfANameWins) {
    ASSERT_EQ(20, Current("Take20"));
    // Renamed through the take node itself, not the container.
    mNode->GetTakeNode(20)->SetName("Walk");
    EXPECT_EQ(-1, Current("Take20"));
    EXPECT_EQ(20, Current("Walk"));
    // A later take given the same name does not hide the first.
    mNode->GetTakeNode(30)->SetName("Walk");
    EXPECT_EQ(20, Current("Walk"));
    // An earlier one does.
    mNode->GetTakeNode(5)->SetName("Walk");
    EXPECT_EQ(5, Current("Walk"));
    // A take renamed in another object is no reason to miss one here.
    KVynNode* lOther = mManager.CreateKVynNode("Other");
    lOther->CreateTakeNode("Run");
    lOther->GetTakeNode(1)->SetName("Jog");
    EXPECT_EQ(40, Current("Take40"));
    ASSERT_NE(nullptr, mNode->CreateTakeNode("Jog"));
    EXPECT_EQ(41, Current("Jog"));
}

TEST(SceneTakeNames, FoundAmongEveryObjectsTakes) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lNode = lManager.CreateKVynNode("Mover");
    lScene->GetRootNode()->AddChild(lNode);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(lScene->CreateTake(("Take" + std::to_string(i)).c_str()));
    // A take only one node has still counts as a take of the scene.
    lNode->CreateTakeNode("Solo");
    EXPECT_TRUE(lScene->FindTakeName(KString("Take29")));
    EXPECT_TRUE(lScene->FindTakeName(KString("Solo")));
    EXPECT_TRUE(lScene->FindTakeName(KString("Default")));
    EXPECT_FALSE(lScene->FindTakeName(KString("Take30")));
    EXPECT_FALSE(lScene->FindTakeName(KString("solo")));
}

}  // namespace
