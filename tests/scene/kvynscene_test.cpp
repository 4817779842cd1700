/*
 * Drives a scene through its manager and checks how far the scene's operations reach: the tree
 * under the root node, the camera switcher held outside that tree, and the takes, poses, scene
 * info and generic nodes. Takes live as take nodes on the single objects, and the scene passes
 * creation, selection, renaming and removal on to them. A false result from creating or selecting
 * a take does not mean that nothing changed. Manager counts and lookups by name show what Clear
 * and DestroyKVynScene really removed.
 */
#include "scene/kvynscene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attributes/kvynentity.h"
#include "attributes/kvyngenericnode.h"
#include "scene/kvynnode.h"
#include "scene/kvynpose.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

using vynsdk_400::KVynNode;
using vynsdk_400::KVynPose;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSceneInfo;
using vynsdk_400::KVynSdkManager;
using vynsdk_400::KVynTakeInfo;

namespace {

class SceneFixture : public ::testing::Test {
protected:
    SceneFixture() : mScene(mManager.CreateKVynScene()) {}

    // Creates a node through the manager and hangs it under pParent, returning it so calls can
    // nest. It uses EXPECT because GoogleTest's ASSERT macros only work in functions that return
    // void.
    KVynNode* Child(KVynNode* pParent, char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        EXPECT_TRUE(pParent->AddChild(lNode));
        return lNode;
    }

    // Returns the scene's take names as plain strings. The fill hands over heap strings that the
    // caller must delete, so each is copied first and then freed. Had the fill kept the stale
    // entry, it would lead the list and fail the comparisons.
    std::vector<std::string> TakeNames() {
        KArrayTemplate<KString*> lArray;
        lArray.Add(new KString("stale"));  // deleted by the fill
        mScene->FillTakeNameArray(lArray);
        std::vector<std::string> lNames;
        for (int i = 0; i < lArray.GetCount(); ++i) {
            lNames.push_back(lArray[i]->ToChars());
            delete lArray[i];
        }
        return lNames;
    }

    // Must stay declared before mScene: members are initialised in declaration order, and mScene's
    // initialiser calls the manager.
    KVynSdkManager mManager;
    KVynScene* mScene;
};

TEST_F(SceneFixture, NewSceneStructure) {
    KVynNode* lRoot = mScene->GetRootNode();
    KVynNode* lSwitcher = mScene->GetCameraSwitcher();
    ASSERT_NE(nullptr, lRoot);
    ASSERT_NE(nullptr, lSwitcher);
    EXPECT_STREQ("Model::RootNode", lRoot->GetName());
    EXPECT_STREQ("Model::Camera Switcher", lSwitcher->GetName());
    // The switcher has no parent, so a walk down from the root never meets it. Code that must
    // reach it has to handle it separately.
    EXPECT_EQ(nullptr, lSwitcher->GetParent());
    EXPECT_EQ(0, lRoot->GetChildCount());
    EXPECT_FALSE(lSwitcher->GetVisibility());
    EXPECT_EQ(KVynNode::eWireFrame, lSwitcher->GetShadingMode());
    EXPECT_EQ(lRoot, mScene->GetEntity()->GetRootNode());
    EXPECT_STREQ("", mScene->GetCurrentTakeName());
    EXPECT_EQ(nullptr, mScene->GetSceneInfo());
    // The root node and the camera switcher, both registered with the manager.
    EXPECT_EQ(2, mManager.GetKVynNodeCount());
    EXPECT_EQ(mScene, mManager.GetKVynScene(0));
}

TEST_F(SceneFixture, TakesOverEveryNodeAndTheirErrors) {
    KVynNode* lA = Child(mScene->GetRootNode(), "A");
    KVynNode* lB = Child(lA, "B");
    EXPECT_TRUE(mScene->CreateTake("Walk"));
    // The default take plus "Walk". The next line shows that the switcher gets the take too,
    // although it is outside the tree.
    EXPECT_EQ(2, lB->GetTakeNodeCount());
    EXPECT_EQ(2, mScene->GetCameraSwitcher()->GetTakeNodeCount());

    // One node already has "Run": every other object still gets it.
    lB->CreateTakeNode("Run");
    // The false result reports the clash on lB, but the work on the others is kept: lA and the
    // root end with three takes each, the default one, "Walk" and "Run".
    EXPECT_FALSE(mScene->CreateTake("Run"));
    EXPECT_EQ(KVynScene::eTakeError, mScene->GetLastErrorID());
    EXPECT_STREQ("At least one node, texture or material already has a take called Run",
                 mScene->GetLastErrorString());
    EXPECT_EQ(3, lA->GetTakeNodeCount());
    EXPECT_EQ(3, mScene->GetRootNode()->GetTakeNodeCount());

    EXPECT_TRUE(mScene->SetCurrentTake("Walk"));
    EXPECT_STREQ("Walk", mScene->GetCurrentTakeName());
    EXPECT_STREQ("Walk", lB->GetCurrentTakeNodeName());

    // A failed selection still changes the current name, so the name can belong to a take that no
    // node has.
    EXPECT_FALSE(mScene->SetCurrentTake("Nowhere"));
    EXPECT_STREQ("Nowhere", mScene->GetCurrentTakeName());
    EXPECT_STREQ("Not all nodes have a take node called Nowhere", mScene->GetLastErrorString());

    EXPECT_TRUE(mScene->RemoveTake("Walk"));
    EXPECT_FALSE(mScene->RemoveTake("Walk"));
    EXPECT_STREQ("Not all nodes, textures and materials have a take called Walk", mScene->GetLastErrorString());
    // Null names are refused by every object, never read.
    mScene->CreateTake(nullptr);
    mScene->SetCurrentTake(nullptr);
    EXPECT_STREQ("", mScene->GetCurrentTakeName());
}

TEST_F(SceneFixture, TakeNamesAreDistinctInFirstSeenOrder) {
    EXPECT_EQ((std::vector<std::string>{"Default"}), TakeNames());
    KVynNode* lA = Child(mScene->GetRootNode(), "A");
    lA->CreateTakeNode("Late");
    mScene->GetRootNode()->CreateTakeNode("Early");
    mScene->GetCameraSwitcher()->CreateTakeNode("Switch");
    mScene->CreateTake("Shared");
    // The order follows the scan and not the time of creation. The switcher gives "Default",
    // "Switch" and "Shared", the root adds "Early" and lA adds "Late", though "Late" was created
    // first.
    EXPECT_EQ((std::vector<std::string>{"Default", "Switch", "Shared", "Early", "Late"}), TakeNames());
    EXPECT_TRUE(mScene->FindTakeName(KString("Late")));
    EXPECT_FALSE(mScene->FindTakeName(KString("late")));

    KVynTakeInfo lInfo;
    lInfo.mName = "Nowhere";
    // Take info is accepted only for a take that some object has; otherwise nothing is stored, as
    // the null lookup shows.
    EXPECT_FALSE(mScene->SetTakeInfo(lInfo));
    EXPECT_EQ(nullptr, mScene->GetTakeInfo(KString("Nowhere")));
    lInfo.mName = "Shared";
    lInfo.mImportName = "First";
    EXPECT_TRUE(mScene->SetTakeInfo(lInfo));
    lInfo.mImportName = "Second";
    // Setting info again under the same name replaces the earlier one.
    EXPECT_TRUE(mScene->SetTakeInfo(lInfo));
    ASSERT_NE(nullptr, mScene->GetTakeInfo(KString("Shared")));
    EXPECT_STREQ("Second", mScene->GetTakeInfo(KString("Shared"))->mImportName.ToChars());
}

// A take renamed on every object, its info and the current name with it;
// refused, with nothing renamed, when the new name is taken or empty.
TEST_F(SceneFixture, RenameTakeOnEveryObject) {
    KVynNode* lA = Child(mScene->GetRootNode(), "A");
    ASSERT_TRUE(mScene->CreateTake("Take 001"));
    ASSERT_TRUE(mScene->SetCurrentTake("Take 001"));
    KVynTakeInfo lInfo;
    lInfo.mName = "Take 001";
    ASSERT_TRUE(mScene->SetTakeInfo(lInfo));
    lA->CreateTakeNode("Run");
    // "Run" exists on lA alone, yet that is enough to refuse the rename for the whole scene.
    EXPECT_FALSE(mScene->RenameTake("Take 001", "Run"));
    EXPECT_FALSE(mScene->RenameTake("Take 001", ""));
    EXPECT_EQ((std::vector<std::string>{"Default", "Take 001", "Run"}), TakeNames());
    EXPECT_TRUE(mScene->RenameTake("Take 001", "Walk"));
    // The renamed take keeps its place in the list, ahead of "Run".
    EXPECT_EQ((std::vector<std::string>{"Default", "Walk", "Run"}), TakeNames());
    EXPECT_STREQ("Walk", mScene->GetCurrentTakeName());
    EXPECT_STREQ("Walk", lA->GetCurrentTakeNodeName());
    EXPECT_TRUE(lA->SetCurrentTakeNode("Walk"));
    EXPECT_TRUE(mScene->GetCameraSwitcher()->HasTakeNode("Walk"));
    // The info moves to the new name: the old key finds nothing and the new one does.
    EXPECT_EQ(nullptr, mScene->GetTakeInfo(KString("Take 001")));
    EXPECT_NE(nullptr, mScene->GetTakeInfo(KString("Walk")));
}

TEST_F(SceneFixture, ClearKeepsTheRootAndItsDefaultTake) {
    KVynNode* lRoot = mScene->GetRootNode();
    KVynNode* lA = Child(lRoot, "A");
    KVynNode* lB = Child(lA, "B");
    Child(lB, "C");
    Child(lRoot, "D");
    mScene->CreateTake("Walk");
    mScene->SetCurrentTake("Walk");
    // The switcher is changed on purpose, so that the checks after Clear can tell a reset from an
    // untouched object.
    mScene->GetCameraSwitcher()->SetName("Renamed");
    mScene->GetCameraSwitcher()->SetVisibility(true);
    KVynSceneInfo* lInfo = mManager.CreateKVynSceneInfo();
    mScene->SetSceneInfo(lInfo);
    KVynPose* lPose = mManager.CreateKVynPose("Bind", true);
    mScene->AddPose(lPose);
    KVynTakeInfo lTakeInfo;
    lTakeInfo.mName = "Walk";
    ASSERT_TRUE(mScene->SetTakeInfo(lTakeInfo));

    mScene->Clear();
    EXPECT_EQ(lRoot, mScene->GetRootNode());
    EXPECT_EQ(0, lRoot->GetChildCount());
    ASSERT_EQ(1, lRoot->GetTakeNodeCount());
    EXPECT_STREQ("Default", lRoot->GetTakeNodeName(0));
    // The entity counts only the root here, while the manager's count below also includes the
    // switcher.
    EXPECT_EQ(1, mScene->GetEntity()->GetNodeCount());
    EXPECT_EQ(2, mManager.GetKVynNodeCount());  // root and camera switcher
    EXPECT_EQ(nullptr, mManager.FindKVynNode("C"));
    KVynNode* lSwitcher = mScene->GetCameraSwitcher();
    EXPECT_STREQ("Model::Camera Switcher", lSwitcher->GetName());
    // Found by its bare name, without the "Model::" prefix, so the default name is back in the
    // lookup as well.
    EXPECT_EQ(lSwitcher, mManager.FindKVynNode("Camera Switcher"));
    EXPECT_FALSE(lSwitcher->GetVisibility());
    EXPECT_EQ(1, lSwitcher->GetTakeNodeCount());
    EXPECT_EQ(nullptr, mScene->GetSceneInfo());
    // Clear destroyed the info although the test created it through the manager, so lInfo must not
    // be dereferenced from here on.
    EXPECT_FALSE(mManager.DestroyKVynSceneInfo(lInfo));  // already destroyed
    EXPECT_EQ(0, mScene->GetPoseCount());
    EXPECT_EQ(1, mManager.GetKVynPoseCount());  // poses stay with the manager
    EXPECT_STREQ("", mScene->GetCurrentTakeName());
    EXPECT_EQ(nullptr, mScene->GetTakeInfo(KString("Walk")));

    // Usable again.
    Child(lRoot, "Again");
    EXPECT_TRUE(mScene->CreateTake("Walk"));
}

TEST_F(SceneFixture, ClearDestroysEveryGenericNode) {
    // Many, so the scene's clean-up shows in the sanitised builds if it
    // left one listed or destroyed one twice; one held in a second scene's
    // entity is not this scene's.
    std::vector<std::string> lNames;
    for (int i = 0; i < 200; ++i) {
        vynsdk_400::KVynGenericNode* lGeneric = mManager.CreateKVynGenericNode(("Helper" + std::to_string(i)).c_str());
        ASSERT_TRUE(mScene->AddGenericNode(lGeneric));
        // The name is copied into a std::string because the node and its character buffer are gone
        // after Clear; the later lookups need only the text.
        lNames.push_back(lGeneric->GetName());
        ASSERT_EQ(lGeneric, mManager.FindKVynGenericNode(lNames.back().c_str()));
    }
    KVynScene* lOther = mManager.CreateKVynScene();
    vynsdk_400::KVynGenericNode* lKept = mManager.CreateKVynGenericNode("Kept");
    ASSERT_TRUE(lOther->AddGenericNode(lKept));
    ASSERT_EQ(200, mScene->GetGenericNodeCount());

    mScene->Clear();
    EXPECT_EQ(0, mScene->GetGenericNodeCount());
    for (std::string const& lName : lNames) EXPECT_EQ(nullptr, mManager.FindKVynGenericNode(lName.c_str())) << lName;
    EXPECT_EQ(lKept, mManager.FindKVynGenericNode(lKept->GetName()));
    EXPECT_EQ(1, lOther->GetGenericNodeCount());
}

TEST_F(SceneFixture, DestroyingTheSceneKeepsOrTakesTheTree) {
    KVynNode* lRoot = mScene->GetRootNode();
    KVynNode* lA = Child(lRoot, "A");
    Child(lA, "B");
    // False as the second argument leaves the node tree alive. The count below is the root, lA and
    // "B".
    EXPECT_TRUE(mManager.DestroyKVynScene(mScene, false));
    // The tree stays registered, the camera switcher went with the scene,
    // and no node points at the deleted entity.
    EXPECT_EQ(3, mManager.GetKVynNodeCount());
    EXPECT_EQ(nullptr, lRoot->GetEntity());
    EXPECT_EQ(nullptr, lA->GetEntity());
    EXPECT_EQ(nullptr, mManager.FindKVynNode("Camera Switcher"));
    // The scene is no longer registered, so a second destroy is refused.
    EXPECT_FALSE(mManager.DestroyKVynScene(mScene, true));
    // True takes the children along, so one call on the root brings the count from three to zero.
    EXPECT_TRUE(mManager.DestroyKVynNode(lRoot, true));
    EXPECT_EQ(0, mManager.GetKVynNodeCount());

    KVynScene* lOther = mManager.CreateKVynScene();
    Child(Child(lOther->GetRootNode(), "X"), "Y");
    EXPECT_TRUE(mManager.DestroyKVynScene(lOther, true));
    // With true, the scene takes the root, "X", "Y" and its switcher along.
    EXPECT_EQ(0, mManager.GetKVynNodeCount());
}

}  // namespace
