// What a scene holds and for how long: its root is nobody's child, whatever
// the way in, and a pose destroyed while scenes list it leaves their lists.
#include <gtest/gtest.h>

#include "attributes/kvynentity.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

struct SceneMembership : ::testing::Test {
    SceneMembership() : mScene(mManager.CreateKVynScene()) {}
    KVynSdkManager mManager;
    KVynScene* mScene;
};

// The root under a node outside the scene, under a node of its own scene
// and under another scene's node: refused by AddChild and by a connection
// made on the property sets directly, and the scene keeps its root.
TEST_F(SceneMembership, TheRootIsNobodysChild) {
    KVynNode* lRoot = mScene->GetRootNode();
    ASSERT_NE(nullptr, lRoot);
    KVynNode* lOutside = mManager.CreateKVynNode("Outside");
    KVynNode* lInside = mManager.CreateKVynNode("Inside");
    ASSERT_TRUE(lRoot->AddChild(lInside));
    KVynScene* lOther = mManager.CreateKVynScene();
    KVynNode* lOtherChild = mManager.CreateKVynNode("OtherChild");
    ASSERT_TRUE(lOther->GetRootNode()->AddChild(lOtherChild));

    struct Parent {
        char const* mLabel;
        KVynNode* mNode;
    };
    Parent const kParents[] = {{"outside", lOutside}, {"inside", lInside}, {"other scene", lOtherChild},
                               {"other root", lOther->GetRootNode()}};
    for (Parent const& lParent : kParents) {
        for (bool lRaw : {false, true}) {
            SCOPED_TRACE(testing::Message() << lParent.mLabel << (lRaw ? " raw" : " AddChild"));
            bool const lAccepted = lRaw ? lParent.mNode->GetPropertySet()->ConnectSrc(lRoot->GetPropertySet())
                                        : lParent.mNode->AddChild(lRoot);
            EXPECT_FALSE(lAccepted);
            EXPECT_EQ(KVynNode::eCyclicGraph, lParent.mNode->GetLastErrorID());
            EXPECT_EQ(lRoot, mScene->GetRootNode());
            EXPECT_EQ(nullptr, lRoot->GetParent());
            EXPECT_EQ(mScene->GetEntity(), lRoot->GetEntity());
            EXPECT_EQ(lRoot, lInside->GetParent());
            EXPECT_TRUE(mScene->GetEntity()->HasNode(lInside));
        }
    }
    // The other scene is whole too.
    EXPECT_EQ(lOther->GetRootNode(), lOtherChild->GetParent());
    EXPECT_EQ(0, lOutside->GetChildCount());

    // Ordinary children still move, into and out of the scene.
    ASSERT_TRUE(lOutside->AddChild(lInside));
    EXPECT_FALSE(mScene->GetEntity()->HasNode(lInside));
    ASSERT_TRUE(lRoot->AddChild(lOutside));
    EXPECT_EQ(lOutside, lInside->GetParent());
    EXPECT_TRUE(mScene->GetEntity()->HasNode(lInside));
    EXPECT_EQ(lRoot, mScene->GetRootNode());
}

KVynMatrix TranslatedScenemembership(double pX) {
    KVynMatrix lMatrix;
    lMatrix.SetIdentity();
    lMatrix.Set(3, 0, pX);
    return lMatrix;
}

// A pose destroyed while two scenes list it leaves both lists; a scene gone
// first, or one that let the pose go already, is not called back. (Under
// the sanitiser a dangling entry is a use after free here.)
TEST_F(SceneMembership, ADestroyedPoseLeavesEveryScene) {
    KVynScene* lSecond = mManager.CreateKVynScene();
    KVynPose* lShared = mManager.CreateKVynPose("Shared", true);
    KVynPose* lKept = mManager.CreateKVynPose("Kept", true);
    KVynMatrix lOne = TranslatedScenemembership(1.0), lTwo = TranslatedScenemembership(2.0);
    ASSERT_EQ(0, lShared->Add("Bone", lOne));
    ASSERT_EQ(0, lKept->Add("Other", lTwo));
    for (KVynScene* lScene : {mScene, lSecond}) {
        ASSERT_TRUE(lScene->AddPose(lKept));
        ASSERT_TRUE(lScene->AddPose(lShared));
        // The scene's index of bind entries now holds the shared pose.
        EXPECT_TRUE(lScene->HasConflictingBindEntry("Bone", lTwo, nullptr));
    }

    ASSERT_TRUE(mManager.DestroyKVynPose(lShared));
    for (KVynScene* lScene : {mScene, lSecond}) {
        ASSERT_EQ(1, lScene->GetPoseCount());
        EXPECT_EQ(lKept, lScene->GetPose(0));
        EXPECT_EQ(nullptr, lScene->GetPose(1));
        EXPECT_FALSE(lScene->HasConflictingBindEntry("Bone", lTwo, nullptr));
        EXPECT_TRUE(lScene->HasConflictingBindEntry("Other", lOne, nullptr));
    }
    KArrayTemplate<KVynPose*> lPoses;
    KArrayTemplate<int> lIndexes;
    EXPECT_FALSE(KVynPose::GetPosesContaining(mManager, "Bone", lPoses, lIndexes));
    EXPECT_EQ(0, lPoses.GetCount());

    // Let go by one scene, cleared by another, then destroyed: no scene is
    // told again. A scene destroyed first is never reached.
    ASSERT_TRUE(mScene->RemovePose(lKept));
    lSecond->Clear();
    EXPECT_EQ(0, lSecond->GetPoseCount());
    KVynPose* lLate = mManager.CreateKVynPose("Late", false);
    ASSERT_TRUE(mScene->AddPose(lLate));
    ASSERT_TRUE(lSecond->AddPose(lLate));
    ASSERT_TRUE(mManager.DestroyKVynScene(lSecond, true));
    ASSERT_TRUE(mManager.DestroyKVynPose(lKept));
    ASSERT_TRUE(mManager.DestroyKVynPose(lLate));
    EXPECT_EQ(0, mScene->GetPoseCount());

    // The manager's own teardown: its scenes go before its poses.
    ASSERT_TRUE(mScene->AddPose(mManager.CreateKVynPose("AtTheEnd", true)));
}

// A pose listed twice by one scene is listed once, and dropped once.
TEST_F(SceneMembership, APoseListedOnceDropsOnce) {
    KVynPose* lPose = mManager.CreateKVynPose("Once", false);
    ASSERT_TRUE(mScene->AddPose(lPose));
    EXPECT_FALSE(mScene->AddPose(lPose));
    EXPECT_TRUE(mScene->RemovePose(lPose));
    EXPECT_FALSE(mScene->RemovePose(lPose));
    ASSERT_TRUE(mScene->AddPose(lPose));
    ASSERT_TRUE(mManager.DestroyKVynPose(lPose));
    EXPECT_EQ(0, mScene->GetPoseCount());
    EXPECT_FALSE(mScene->IsPoseListed(lPose));
}

}  // namespace
