// The Acclaim skeleton model against scenes: built from a node tree with
// dummies where children sit apart and end sites dropped, bound to a
// scene's curves and unbound again, merged back into nodes; its class
// identity in the options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/motion/asf/kvynasfnode.h"
#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/acclaimtest.h"

using namespace vynsdk_400;

namespace {

std::vector<std::string> NamesAsfscene(KVynAsfNode* pBone) {
    std::vector<std::string> lNames;
    for (KVynAsfNode* lChild : pBone->mChildren) lNames.push_back(lChild->mName.ToChars());
    return lNames;
}

class AsfScene : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        mTop = vyntest::AddJoint(mManager, mScene->GetRootNode(), "Top", KVynVector4());
    }
    void TearDown() override { mSkeleton->Destroy(0); }
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynNode* mTop = nullptr;
    KVynAsfScene* mSkeleton = new KVynAsfScene;
};

// When do children get dummies: the root with any child off its joint;
// another bone with children at different translations. Children of a leaf
// of length 0 without keys are dropped.
TEST_F(AsfScene, DummiesWhereChildrenSitApart) {
    struct Case {
        char const* mLabel;
        std::vector<KVynVector4> mRootChildren;
        std::vector<KVynVector4> mInnerChildren;
        std::vector<std::string> mRoot;   // bones under the root
        std::vector<std::string> mInner;  // under bone "c0" (or its dummy's)
    };
    KVynVector4 const a(0, 1, 0, 0), b(1, 0, 0, 0), o;
    Case const lCases[] = {
        {"root child on the joint", {o}, {a, a}, {"c0"}, {"i0", "i1"}},
        {"root child off the joint", {a}, {a, a}, {"c0Dummy"}, {"i0", "i1"}},
        {"root children apart", {a, b}, {a, b}, {"c0Dummy", "c1Dummy"}, {"i0Dummy", "i1Dummy"}},
        // Two root children at one place: the root's bone is never written,
        // so each still needs a dummy to carry the offset.
        {"root children together", {a, a}, {a}, {"c0Dummy", "c1Dummy"}, {"i0"}},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLabel);
        KVynNode* lTop = vyntest::AddJoint(mManager, mScene->GetRootNode(), "T", KVynVector4());
        KVynNode* lFirst = nullptr;
        for (size_t i = 0; i < lCase.mRootChildren.size(); ++i) {
            KVynNode* lChild = vyntest::AddJoint(mManager, lTop, ("c" + std::to_string(i)).c_str(), lCase.mRootChildren[i]);
            if (!lFirst) lFirst = lChild;
        }
        for (size_t i = 0; i < lCase.mInnerChildren.size(); ++i) {
            KVynNode* lInner = vyntest::AddJoint(mManager, lFirst, ("i" + std::to_string(i)).c_str(), lCase.mInnerChildren[i]);
            vyntest::AddJoint(mManager, lInner, ("e" + std::to_string(i)).c_str(), a);  // an end site
        }
        ASSERT_TRUE(mSkeleton->VYNToASF(lTop, false, KVynVector4(1, 1, 1, 1)));
        KVynAsfNode* lRoot = mSkeleton->GetRoot();
        EXPECT_EQ(lCase.mRoot, NamesAsfscene(lRoot));
        KVynAsfNode* c0 = lRoot->Find("c0");
        ASSERT_NE(nullptr, c0);
        EXPECT_EQ(lCase.mInner, NamesAsfscene(c0));
        // The end sites are gone; dummies hold no DOFs, joints rx, ry, rz.
        EXPECT_EQ(nullptr, lRoot->Find("e0"));
        EXPECT_EQ(3, c0->mDofCount);
        if (lCase.mRoot[0] == "c0Dummy") {
            EXPECT_EQ(0, lRoot->mChildren[0]->mDofCount);
        }
        mManager.DestroyKVynNode(lTop, true);
    }
}

// Bones take the nodes' names without namespace prefix; a leaf with keys in
// its current take stays, one without goes; translations scale.
TEST_F(AsfScene, NamesKeysAndScale) {
    KVynNode* lHips = vyntest::AddJoint(mManager, mTop, "rig:Hips", KVynVector4(0, 2.54, 0, 0));
    KVynNode* lLeaf = vyntest::AddJoint(mManager, lHips, "rig:Toe", KVynVector4(2.54, 0, 0, 0));
    vyntest::AddJoint(mManager, lHips, "rig:Finger", KVynVector4(2.54, 0, 0, 0));
    vyntest::KeyJoint(lLeaf, "walk", vyntest::FrameTimes(2, 30), {KVynVector4(), KVynVector4(0, 5, 0, 0)});
    ASSERT_TRUE(mSkeleton->VYNToASF(mTop, true, KVynVector4(2, 2, 2, 1)));
    EXPECT_STREQ("ASF", mSkeleton->GetName());
    KVynAsfNode* lRoot = mSkeleton->GetRoot();
    EXPECT_EQ(std::vector<std::string>{"rig:HipsDummy"}, NamesAsfscene(lRoot));
    KVynAsfNode* lBone = lRoot->Find("rig:Hips");
    ASSERT_NE(nullptr, lBone);
    EXPECT_EQ(std::vector<std::string>{"rig:Toe"}, NamesAsfscene(lBone));
    EXPECT_EQ(6, lBone->mDofCount);
    // Lengths in inches of the scaled translation.
    EXPECT_NEAR(2.0, lRoot->mChildren[0]->mLength, 1e-12);
    EXPECT_NEAR(2.0, lBone->mLength, 1e-12);
}

// Binding: the root bone to the given node, the others to nodes of their
// names below the nearest bound ancestor's node. A second binding to a
// scene without one of them leaves it unbound, not pointing at the old one.
TEST_F(AsfScene, BindingFollowsTheNamesAndStartsClean) {
    KVynNode* lHips = vyntest::AddJoint(mManager, mTop, "Hips", KVynVector4());
    KVynNode* lKnee = vyntest::AddJoint(mManager, lHips, "Knee", KVynVector4(0, -4, 0, 0));
    vyntest::AddJoint(mManager, lKnee, "Foot", KVynVector4(0, -4, 0, 0));
    std::vector<KTime> const lTimes = vyntest::FrameTimes(2, 30);
    for (KVynNode* lNode : {mTop, lHips, lKnee})
        vyntest::KeyJoint(lNode, "walk", lTimes, {KVynVector4(), KVynVector4(1, 2, 3, 0)});
    ASSERT_TRUE(mSkeleton->VYNToASF(mTop, false, KVynVector4(1, 1, 1, 1)));
    ASSERT_TRUE(mSkeleton->MergeVYNToASF(mTop));
    KVynAsfNode* lKneeBone = mSkeleton->GetRoot()->Find("Knee");
    ASSERT_NE(nullptr, lKneeBone);
    EXPECT_NE(nullptr, lKneeBone->mRNode);
    EXPECT_TRUE(lKneeBone->mBound);

    // The same skeleton against another tree that lacks the knee.
    KVynNode* lOther = vyntest::AddJoint(mManager, mScene->GetRootNode(), "Other", KVynVector4());
    vyntest::AddJoint(mManager, lOther, "Hips", KVynVector4());
    lOther->CreateTakeNode("walk");
    lOther->SetCurrentTakeNode("walk");
    ASSERT_TRUE(mSkeleton->MergeVYNToASF(lOther));
    EXPECT_EQ(nullptr, lKneeBone->mRNode);
    EXPECT_FALSE(lKneeBone->mBound);
    EXPECT_NE(nullptr, mSkeleton->GetRoot()->mRNode);

    // Under the default take nothing is bound, the rest values are taken.
    mTop->SetCurrentTakeNode(0);
    lHips->SetCurrentTakeNode(0);
    lKnee->SetCurrentTakeNode(0);
    lKnee->SetDefaultR(KVynVector4(0, 0, 15, 0));
    ASSERT_TRUE(mSkeleton->MergeVYNToASF(mTop));
    EXPECT_EQ(nullptr, lKneeBone->mRNode);
    EXPECT_TRUE(lKneeBone->mBound);
    EXPECT_EQ(15.0, lKneeBone->mRestR[2]);
}

// Merging into a scene that already holds the skeleton's nodes: curves go
// to the nodes of the bones' names, missing ones are made.
TEST_F(AsfScene, MergeIntoExistingNodes) {
    KVynAsfNode* lRoot = new KVynAsfNode;
    lRoot->mName = "root";
    for (int lCode : {0, 1, 2, 5, 4, 3}) lRoot->AddDof(lCode);
    KVynAsfNode* lArm = new KVynAsfNode;
    lArm->mName = "arm";
    lArm->AddDof(KVynAsfNode::eRx);
    lArm->mLength = 2;
    lArm->mDirection = KVynVector4(1, 0, 0, 1);
    lRoot->AddChild(lArm);
    mSkeleton->SetRoot(lRoot);
    lRoot->SetupPosition();

    KVynNode* lTree = mSkeleton->ASFToVYN(&mManager, "", false);
    ASSERT_NE(nullptr, lTree);
    mTop->AddChild(lTree);
    // Sample two frames and merge: the arm node exists and takes the curves.
    vyntest::CurveFiltersOff lFilters;
    lRoot->CreateDataFromDOF();
    lRoot->StartSamplingData(2);
    double const lValues[6] = {5, 0, 0, 0, 0, 0};
    for (int f = 0; f < 2; ++f) {
        ASSERT_TRUE(lRoot->AddSampleFromDOF(lValues, KTime(f), 1.0, 1.0));
        ASSERT_TRUE(lArm->AddSampleFromDOF(lValues, KTime(f), 1.0, 1.0));
    }
    lRoot->StopSamplingData();
    mSkeleton->MergeASFToVYN(&mManager, mTop, "walk", false);
    ASSERT_EQ(1, mTop->GetChildCount());
    KVynNode* lRootNode = mTop->GetChild(0);
    ASSERT_EQ(1, lRootNode->GetChildCount());  // the arm, reused
    KVynNode* lArmNode = lRootNode->GetChild(0);
    EXPECT_STREQ("walk", lArmNode->GetCurrentTakeNodeName());
    EXPECT_EQ(2, lArmNode->GetCurrentTakeNode()->GetEulerRotationX()->KeyGetCount());
    EXPECT_EQ(nullptr, lArm->mRCurve[0]);  // handed over
    EXPECT_EQ(std::vector<std::string>{"arm_End"},
              std::vector<std::string>{lArmNode->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars()});
}

// The model travels in the options: they know it by its class and destroy
// it when they own it.
TEST_F(AsfScene, ClassIdentityAndOwnership) {
    EXPECT_TRUE(mSkeleton->Is(KVynAsfScene::StaticClassId()));
    EXPECT_TRUE(mSkeleton->Is(KObject::StaticClassId()));
    EXPECT_FALSE(mSkeleton->Is(KStreamOptionsMotion::StaticClassId()));
    EXPECT_STREQ("KVynAsfScene", mSkeleton->GetClassIdName());
    KStreamOptionsMotion* lOptions = KStreamOptionsMotionCreate();
    KVynAsfScene* lOwned = new KVynAsfScene;
    lOptions->SetASFScene(lOwned, true);
    EXPECT_EQ(lOwned, lOptions->GetASFScene());
    lOptions->Reset();
    EXPECT_EQ(nullptr, lOptions->GetASFScene());
    lOptions->Destroy(0);
}

}  // namespace
