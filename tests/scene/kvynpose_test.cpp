/*
 * Checks how poses store named matrices and when they refuse one. Add returns the index of the
 * entry, or -1 when the matrix conflicts with the pose's own entry of that name or, for a bind
 * pose, with an entry of a bind pose listed by a scene. The tests therefore set up a manager,
 * scenes and poses, let poses disagree, and read the returned index. AddPose is what makes a bind
 * pose count in the checks of others. The last tests cover searching poses by node name and the
 * kernel properties behind user properties.
 */
#include "scene/kvynpose.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "object/kproperty.h"
#include "scene/kvynposeproperties.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvynuserproperty.h"

using vynsdk_400::KVynPose;
using vynsdk_400::KVynPoseProperties;
using vynsdk_400::KVynPropertyHandler;
using vynsdk_400::KVynScene;
using vynsdk_400::KVynSdkManager;

namespace {

// Changes one cell of a default matrix, so two results differ by exactly the difference of their
// pX. That lets the tests place matrices just inside or outside the tolerance.
KVynMatrix Translated(double pX) {
    KVynMatrix lMatrix;
    lMatrix.Set(3, 0, pX);
    return lMatrix;
}

TEST(KVynPose, NewPosesHaveNoTakeAndTheirKind) {
    KVynSdkManager lManager;
    KVynPose* lBind = lManager.CreateKVynPose("B", true);
    KVynPose* lRest = lManager.CreateKVynPose("R", false);
    EXPECT_EQ(0, lBind->GetTakeNodeCount());
    EXPECT_STREQ("BindPose", lBind->GetTypeName().ToChars());
    EXPECT_STREQ("RestPose", lRest->GetTypeName().ToChars());
    EXPECT_TRUE(lBind->IsBindPose());
    EXPECT_TRUE(lRest->IsRestPose());
    EXPECT_EQ(KVynPose::kNameSpacePose, lBind->GetNameSpace());
    ASSERT_NE(nullptr, lBind->GetPropertyHandler());
    KVynPropertyHandler* lHandler = lBind->GetPropertyHandler();
    // The handler answers to its own class and to its base; the static_cast below relies on the
    // first.
    EXPECT_TRUE(lHandler->Is(KVynPoseProperties::StaticClassId()));
    EXPECT_TRUE(lHandler->Is(KVynPropertyHandler::StaticClassId()));
    EXPECT_STREQ("KVynPoseProperties", lHandler->GetClassIdName());
    EXPECT_EQ(lBind, static_cast<KVynPoseProperties*>(lHandler)->GetKVynPose());
    EXPECT_EQ(0, lBind->GetTypeFlags().GetCount());
    *lBind = *lRest;  // copies nothing
    EXPECT_TRUE(lBind->IsBindPose());
    // The manager was given plain "B", so the prefix was added on creation, unlike an object built
    // directly, which keeps its name as given.
    EXPECT_STREQ("Pose::B", lBind->GetName());
}

TEST(KVynPose, EntriesAndFallbacks) {
    KVynSdkManager lManager;
    KVynPose* lPose = lManager.CreateKVynPose("P", false);
    KVynMatrix lM = Translated(1.0);
    EXPECT_EQ(0, lPose->Add("Bone", lM, false));
    EXPECT_EQ(0, lPose->Add("Bone", lM, true));  // same matrix: same entry, flag kept
    EXPECT_FALSE(lPose->IsLocalMatrix(0));
    EXPECT_EQ(1, lPose->GetCount());
    KVynMatrix lOff = lM;
    // One cell off by 1e-3 is enough for a refusal.
    lOff.Set(1, 2, 1e-3);
    EXPECT_EQ(-1, lPose->Add("Bone", lOff, false));
    KVynMatrix lClose = lM;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) lClose.Set(i, j, lClose.Get(i, j) + 1e-7);
    // All sixteen cells are off by 1e-7, which adds up to 1.6e-6, yet the matrix counts as equal:
    // the tolerance is not applied to the sum. No entry is added, so "Arm" gets index 1 next.
    EXPECT_EQ(0, lPose->Add("Bone", lClose, false));
    EXPECT_EQ(-1, lPose->Add(nullptr, lM, false));
    EXPECT_EQ(1, lPose->Add("Arm", lM, true));
    EXPECT_TRUE(lPose->IsLocalMatrix(1));
    EXPECT_EQ(1, lPose->Find("Arm"));
    EXPECT_EQ(-1, lPose->Find("arm"));
    EXPECT_EQ(-1, lPose->Find(nullptr));

    // A bad index yields the identity, so a caller cannot tell it from an entry that holds the
    // identity; compare the index with GetCount first.
    KVynMatrix const lIdentity;
    EXPECT_TRUE(lPose->GetMatrix(-1) == lIdentity);
    EXPECT_TRUE(lPose->GetMatrix(99) == lIdentity);
    EXPECT_STREQ("", lPose->GetNodeName(99).ToChars());
    EXPECT_FALSE(lPose->IsLocalMatrix(99));

    // An empty name, a null name and an index past the end all leave the entries as they were.
    lPose->ReplaceNodeName(0, "");
    lPose->ReplaceNodeName(0, nullptr);
    lPose->ReplaceNodeName(5, "X");
    EXPECT_STREQ("Bone", lPose->GetNodeName(0).ToChars());
    lPose->ReplaceNodeName(0, "Hip");
    // Find has to follow a rename: the new name leads to the entry and the old one to nothing.
    EXPECT_EQ(0, lPose->Find("Hip"));
    EXPECT_EQ(-1, lPose->Find("Bone"));

    lPose->Remove(-1);
    // With two entries, 2 is the first index past the end.
    lPose->Remove(2);
    EXPECT_EQ(2, lPose->GetCount());
    lPose->Remove(0);
    // "Arm" moves from 1 to 0 once entry 0 is gone, and lookup by name must follow that shift.
    EXPECT_EQ(0, lPose->Find("Arm"));
    EXPECT_STREQ("Arm", lPose->GetNodeName(0).ToChars());
}

TEST(KVynPose, BindPosesAgreeAcrossScenesRestPosesOnlyWithThemselves) {
    KVynMatrix lM1 = Translated(1.0);
    KVynMatrix lM2 = Translated(2.0);
    struct Case {
        char const* mName;
        bool mFirstBind;
        bool mSecondBind;
        bool mSameScene;
        bool mListed;  // the first pose is listed by a scene
        // -1 for a conflict, otherwise 0, the index of the second pose's first entry.
        int mExpected;
    } const lCases[] = {
        {"two bind poses, one scene", true, true, true, true, -1},
        {"two bind poses, two scenes", true, true, false, true, -1},
        {"two rest poses", false, false, true, true, 0},
        {"rest then bind", false, true, true, true, 0},
        {"bind then rest", true, false, true, true, 0},
        {"bind pose not listed", true, true, true, false, 0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynSdkManager lManager;
        KVynScene* lSceneA = lManager.CreateKVynScene();
        KVynScene* lSceneB = lCase.mSameScene ? lSceneA : lManager.CreateKVynScene();
        KVynPose* lFirst = lManager.CreateKVynPose("First", lCase.mFirstBind);
        KVynPose* lSecond = lManager.CreateKVynPose("Second", lCase.mSecondBind);
        // Left out in the last case: a bind pose that no scene lists does not restrict the others.
        if (lCase.mListed) lSceneA->AddPose(lFirst);
        lSceneB->AddPose(lSecond);
        ASSERT_EQ(0, lFirst->Add("Bone", lM1, false));
        EXPECT_EQ(lCase.mExpected, lSecond->Add("Bone", lM2, false));
        // The first pose's matrix is always accepted by the others; it
        // conflicts only with what the second pose itself took.
        EXPECT_EQ(lCase.mExpected == -1 ? 0 : -1, lSecond->Add("Bone", lM1, false));
    }
}

// "Equal within 1e-6" is not transitive: each bind pose's own matrix is
// compared, not the first of those near it. 0.9e-6 is near both 0 and
// -0.9e-6, which are 1.8e-6 apart.
TEST(KVynPose, BindCheckComparesEveryPosesOwnMatrix) {
    KVynMatrix lAt0 = Translated(0.0);
    KVynMatrix lAtPlus = Translated(0.9e-6);
    KVynMatrix lAtMinus = Translated(-0.9e-6);
    struct Case {
        char const* mName;
        KVynMatrix* mFirst;
        KVynMatrix* mSecond;
        KVynMatrix* mThird;
        // In the first row the third matrix is 0.9e-6 from the first pose's but 1.8e-6 from the
        // second's, hence -1. The second row swaps those two, so the result must not depend on
        // which was filled first. In the third row the largest distance is 0.9e-6, and the matrix
        // is taken.
        int mExpected;
    } const lCases[] = {
        {"0, +0.9e-6, -0.9e-6", &lAt0, &lAtPlus, &lAtMinus, -1},
        {"+0.9e-6, 0, -0.9e-6", &lAtPlus, &lAt0, &lAtMinus, -1},
        {"-0.9e-6, 0, 0", &lAtMinus, &lAt0, &lAt0, 0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynPose* lPoses[3];
        for (int i = 0; i < 3; ++i) {
            lPoses[i] = lManager.CreateKVynPose(("P" + std::to_string(i)).c_str(), true);
            // Listed while still empty, so the entries added below must reach the check through an
            // already listed pose.
            lScene->AddPose(lPoses[i]);
        }
        ASSERT_EQ(0, lPoses[0]->Add("Bone", *lCase.mFirst, false));
        ASSERT_EQ(0, lPoses[1]->Add("Bone", *lCase.mSecond, false));
        EXPECT_EQ(lCase.mExpected, lPoses[2]->Add("Bone", *lCase.mThird, false));
    }
}

// The scenes answer the bind check from an index of their listed bind
// poses; every change to what they list, or to a listed pose's entries,
// must show in the next check.
TEST(KVynPose, BindChecksFollowEveryChangeOfListedPoses) {
    KVynMatrix lM1 = Translated(1.0);
    KVynMatrix lM2 = Translated(2.0);
    struct Case {
        char const* mName;
        // Runs between two checks. It may take the scene or the listed pose away, since the loop
        // uses just lOther afterwards.
        std::function<void(KVynSdkManager&, KVynScene&, KVynPose&)> mChange;  // on the listed pose
        // The node name for the second check; a rename is probed under both the new and the old
        // name.
        char const* mProbe;
        int mExpected;  // what the unlisted pose's Add of lM2 gives
    };
    Case const lCases[] = {
        {"listed before its entry", [](KVynSdkManager&, KVynScene&, KVynPose&) {}, "Bone", -1},
        {"an entry added while listed", [&](KVynSdkManager&, KVynScene&, KVynPose& p) { p.Add("Late", lM1); },
         "Late", -1},
        {"an entry removed", [](KVynSdkManager&, KVynScene&, KVynPose& p) { p.Remove(0); }, "Bone", 0},
        {"an entry renamed: the new name",
         [](KVynSdkManager&, KVynScene&, KVynPose& p) { p.ReplaceNodeName(0, "Other"); }, "Other", -1},
        {"an entry renamed: the old name",
         [](KVynSdkManager&, KVynScene&, KVynPose& p) { p.ReplaceNodeName(0, "Other"); }, "Bone", 0},
        {"the pose no longer listed", [](KVynSdkManager&, KVynScene& s, KVynPose& p) { s.RemovePose(&p); }, "Bone",
         0},
        {"the scene cleared", [](KVynSdkManager&, KVynScene& s, KVynPose&) { s.Clear(); }, "Bone", 0},
        {"listed by a second scene as well",
         [](KVynSdkManager& m, KVynScene& s, KVynPose& p) {
             // The second scene still lists the pose after the first lets it go, so the conflict
             // must remain.
             m.CreateKVynScene()->AddPose(&p);
             s.RemovePose(&p);
         },
         "Bone", -1},
        {"the first scene destroyed",
         [](KVynSdkManager& m, KVynScene& s, KVynPose&) { m.DestroyKVynScene(&s, true); }, "Bone", 0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynPose* lListed = lManager.CreateKVynPose("Listed", true);
        // Never listed itself, but still checked against the bind poses that are.
        KVynPose* lOther = lManager.CreateKVynPose("Other", true);
        ASSERT_TRUE(lScene->AddPose(lListed));
        EXPECT_FALSE(lScene->AddPose(lListed));
        ASSERT_EQ(0, lListed->Add("Bone", lM1));
        // A first check builds the index before the change.
        EXPECT_EQ(-1, lOther->Add("Bone", lM2));
        // The refused Add left lOther empty, so a success after the change gives index 0.
        lCase.mChange(lManager, *lScene, *lListed);
        EXPECT_EQ(lCase.mExpected, lOther->Add(lCase.mProbe, lM2));
    }
}

TEST(KVynPose, BindPosesFilledApartKeepTheirConflict) {
    // Two bind poses filled before any scene lists them may disagree; once
    // both are listed, a third agrees with neither and each conflicts with
    // the other.
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynPose* lA = lManager.CreateKVynPose("A", true);
    KVynPose* lB = lManager.CreateKVynPose("B", true);
    KVynPose* lC = lManager.CreateKVynPose("C", true);
    KVynMatrix lM1 = Translated(1.0);
    KVynMatrix lM2 = Translated(2.0);
    ASSERT_EQ(0, lA->Add("Bone", lM1));
    ASSERT_EQ(0, lB->Add("Bone", lM2));
    lScene->AddPose(lA);
    lScene->AddPose(lB);
    // lM1 disagrees with lB and lM2 with lA, so "Bone" is closed to a third pose whichever matrix
    // it brings.
    EXPECT_EQ(-1, lC->Add("Bone", lM1));
    EXPECT_EQ(-1, lC->Add("Bone", lM2));
    // lA already holds exactly this matrix, yet Add gives -1: finding an equal entry of its own
    // does not skip the check against lB.
    EXPECT_EQ(-1, lA->Add("Bone", lM1));
    // Index 0 shows that the two refusals added nothing to lC.
    EXPECT_EQ(0, lC->Add("Free", lM2));
    // Many poses of one name and matrix: each check stays one lookup.
    for (int i = 0; i < 2000; ++i) {
        KVynPose* lPose = lManager.CreateKVynPose("Same", true);
        ASSERT_EQ(0, lPose->Add("Shared", lM1));
        lScene->AddPose(lPose);
    }
    // Follows "Free" at index 0. All 2000 listed poses agree with lM1, so none objects.
    EXPECT_EQ(1, lC->Add("Shared", lM1));
    EXPECT_EQ(-1, lC->Add("Shared", lM2));
}

TEST(KVynPose, PosesContainingAppendAcrossScenes) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynPose* lRest = lManager.CreateKVynPose("R", false);
    KVynPose* lBind = lManager.CreateKVynPose("B", true);
    KVynMatrix lM = Translated(3.0);
    lScene->AddPose(lRest);
    // Added first so that "Bone" sits at index 1 in lRest but at 0 in lBind, which lets the index
    // results be told apart.
    lRest->Add("Other", lM, false);
    lRest->Add("Bone", lM, false);
    KArrayTemplate<KVynPose*> lPoses;
    KArrayTemplate<int> lIndexes;
    // Without a match the call returns false and leaves both arrays empty.
    EXPECT_FALSE(KVynPose::GetBindPoseContaining(lManager, "Bone", lPoses, lIndexes));
    EXPECT_EQ(0, lPoses.GetCount());
    EXPECT_EQ(0, lIndexes.GetCount());
    EXPECT_TRUE(KVynPose::GetRestPoseContaining(lManager, "Bone", lPoses, lIndexes));
    lScene->AddPose(lBind);
    EXPECT_FALSE(lScene->AddPose(lBind));
    lBind->Add("Bone", lM, false);
    EXPECT_TRUE(KVynPose::GetPosesContaining(lManager, "Bone", lPoses, lIndexes));
    // The searches append and do not clear: one result from the rest pose search, then lRest again
    // and lBind. lPoses and lIndexes run in parallel, entry by entry.
    ASSERT_EQ(3, lPoses.GetCount());
    EXPECT_EQ(lRest, lPoses[0]);
    EXPECT_EQ(1, lIndexes[0]);
    EXPECT_EQ(lRest, lPoses[1]);
    EXPECT_EQ(lBind, lPoses[2]);
    EXPECT_EQ(0, lIndexes[2]);
    EXPECT_TRUE(lScene->RemovePose(lRest));
    EXPECT_FALSE(lScene->RemovePose(lRest));
    // The overload taking an index refuses one out of range in the same way as a pose that is not
    // listed.
    EXPECT_FALSE(lScene->RemovePose(5));
    EXPECT_EQ(lBind, lScene->GetPose(0));
    EXPECT_EQ(nullptr, lScene->GetPose(1));
}

TEST(KVynPose, UserPropertiesGetKernelPropertiesAndChannels) {
    KVynSdkManager lManager;
    KVynPose* lPose = lManager.CreateKVynPose("P", true);
    vynsdk_400::KVynUserProperty* lProperty = lManager.CreateKVynUserProperty("Weight", "Real", "Weight");
    ASSERT_NE(nullptr, lProperty);
    lPose->AddProperty(lProperty);
    // After joining the pose the wrapper has a kernel property; RemoveProperty below takes it away
    // again, so the pointer must not be kept across a removal.
    ASSERT_NE(nullptr, lProperty->GetKProperty());
    KArrayTemplate<KProperty*> lList;
    lPose->FillPropertyList(&lList);
    ASSERT_EQ(1, lList.GetCount());
    EXPECT_EQ(lProperty->GetKProperty(), lList[0]);
    // Taken to show that publishing and removing a property leave the number of poses unchanged.
    int const lBefore = lManager.GetKVynPoseCount();
    lPose->PublishProperties();  // already wrapped: nothing new
    EXPECT_EQ(1, lPose->GetPropertyCount());
    lPose->RemoveProperty(lProperty);
    EXPECT_EQ(nullptr, lProperty->GetKProperty());
    EXPECT_EQ(lBefore, lManager.GetKVynPoseCount());
    // Destruct does not take the pose from the manager: DestroyKVynPose still finds it afterwards
    // and succeeds.
    lPose->Destruct();
    lPose->Destruct();  // twice is harmless
    EXPECT_TRUE(lManager.DestroyKVynPose(lPose));
}

}  // namespace
