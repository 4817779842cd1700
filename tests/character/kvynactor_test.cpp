// Actors: body-part scales with bounds, the shared input marker set, and an
// input that goes away before the actor.
#include "character/kvynactor.h"

#include <gtest/gtest.h>

#include "character/kvynmarkerset.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

void ExpectVector(KVynVector4 const& pV, double pX, double pY, double pZ, double pW) {
    EXPECT_EQ(pX, pV[0]);
    EXPECT_EQ(pY, pV[1]);
    EXPECT_EQ(pZ, pV[2]);
    EXPECT_EQ(pW, pV[3]);
}

TEST(Actor, ScalesByBodyPart) {
    KVynSdkManager lManager;
    KVynActor lActor(lManager, "Constraint::Walker");
    EXPECT_EQ(KVynObject::kNameSpaceActor, lActor.GetNameSpace());
    EXPECT_EQ(nullptr, lActor.GetInputMarkerSet());
    for (int lPart = -1; lPart <= 21; ++lPart) ExpectVector(lActor.GetScale(lPart), 1, 1, 1, 1);

    lActor.SetScale(20, KVynVector4(2, 3, 4, 1));
    lActor.SetScale(0, KVynVector4(5, 5, 5, 1));
    lActor.SetScale(21, KVynVector4(9, 9, 9, 9));
    lActor.SetScale(-1, KVynVector4(9, 9, 9, 9));
    ExpectVector(lActor.GetScale(20), 2, 3, 4, 1);
    ExpectVector(lActor.GetScale(0), 5, 5, 5, 1);
    ExpectVector(lActor.GetScale(21), 1, 1, 1, 1);
    ExpectVector(lActor.GetScale(-1), 1, 1, 1, 1);

    lActor.Reset();
    ExpectVector(lActor.GetScale(20), 1, 1, 1, 1);
}

TEST(Actor, AssignmentSharesTheInput) {
    KVynSdkManager lManager;
    KVynMarkerSet lSet(lManager, "MarkerSet::Markers");
    KVynActor lSource(lManager, "Constraint::Walker");
    KVynActor lTarget(lManager, "Constraint::Runner");
    lSource.SetInputMarkerSet(&lSet);
    lSource.SetScale(7, KVynVector4(2, 2, 2, 1));
    lTarget = lSource;
    EXPECT_STREQ("Constraint::Walker", lTarget.GetName());
    EXPECT_EQ(&lSet, lTarget.GetInputMarkerSet());
    EXPECT_EQ(&lSet, lSource.GetInputMarkerSet());
    ExpectVector(lTarget.GetScale(7), 2, 2, 2, 1);
    EXPECT_EQ(2, lSet.GetActorCount());
    lTarget.SetInputMarkerSet(nullptr);
    EXPECT_EQ(1, lSet.GetActorCount());
    lSource.Reset();
    EXPECT_EQ(nullptr, lSource.GetInputMarkerSet());
    EXPECT_EQ(0, lSet.GetActorCount());
}

// A marker set destroyed before its actors leaves them without input rather
// than pointing at freed memory.
TEST(Actor, DestroyedMarkerSetClearsTheInput) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_EQ(0, lScene->CreateMarkerSet("A"));
    ASSERT_EQ(1, lScene->CreateMarkerSet("B"));
    for (int i = 0; i < 3; ++i) ASSERT_EQ(i, lScene->CreateActor("Walker"));
    KVynMarkerSet* lA = lScene->GetMarkerSet(0);
    KVynMarkerSet* lB = lScene->GetMarkerSet(1);
    lScene->GetActor(0)->SetInputMarkerSet(lA);
    lScene->GetActor(1)->SetInputMarkerSet(lA);
    lScene->GetActor(2)->SetInputMarkerSet(lB);
    // Moving an actor to another set leaves the first.
    lScene->GetActor(1)->SetInputMarkerSet(lB);
    EXPECT_EQ(1, lA->GetActorCount());
    EXPECT_EQ(2, lB->GetActorCount());

    lScene->DestroyMarkerSet(1);
    EXPECT_EQ(lA, lScene->GetActor(0)->GetInputMarkerSet());
    EXPECT_EQ(nullptr, lScene->GetActor(1)->GetInputMarkerSet());
    EXPECT_EQ(nullptr, lScene->GetActor(2)->GetInputMarkerSet());

    // The actor goes first: the set forgets it.
    lScene->DestroyActor(0);
    EXPECT_EQ(0, lA->GetActorCount());
    lScene->GetActor(0)->SetInputMarkerSet(lA);
    // Both kinds cleared together, in the scene's order.
    lScene->Clear();
    lManager.DestroyKVynScene(lScene, true);
}

}  // namespace
