/*
 * Exercises deformers of both kinds, cluster and skin, from the type text that selects the kind to
 * their entity and property links. A filled link is assigned to a cluster and the cluster to a
 * second link, and the transforms are compared as matrices through the two ExpectNear overloads.
 * Skins go through the same assignments to show that they take nothing and hand back a reset link.
 * The fixture supplies a manager for each test, and deformers are built either directly on it or
 * through its create and destroy calls.
 */
#include "attributes/kvyndeformer.h"

#include <gtest/gtest.h>

#include "attributes/kvyndeformerproperties.h"
#include "attributes/kvynentity.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmaterial.h"
#include "kernel/containers/karraytemplate.h"
#include "kernel/math/kvynmatrix.h"
#include "kernel/math/kvynxmatrix.h"
#include "object/kobject.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Pairs a link's matrix with a cluster's, which have different types, so elements are read one by
// one; 1e-9 absorbs the rounding of building matrices from angles.
void ExpectNear(KVynXMatrix const& pA, KVynMatrix const& pB) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(pA.Get(i, j), pB.Get(i, j), 1e-9) << i << "," << j;
}

// Used when both matrices come from links, as after the trip back.
void ExpectNear(KVynXMatrix const& pA, KVynXMatrix const& pB) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(pA.Get(i, j), pB.Get(i, j), 1e-9) << i << "," << j;
}

// A link with a value of its own in every field the cluster carries; the
// rotations are chosen so that Euler angles come back ambiguous (a y of
// 90 degrees) in one of them.
void FillLink(KVynLink& pLink, bool pWithParent) {
    // Differs from kLinkAdditive, the mode of a reset link, so a mode that was not copied shows
    // up.
    pLink.SetLinkMode(KVynLink::kLinkNormalize);
    pLink.SetUserData("Rig", "left arm");
    // The indexes have gaps and the weights all differ, so a dropped or swapped pair is noticed.
    pLink.AddControlPointIndex(2, 0.5);
    pLink.AddControlPointIndex(7, 0.25);
    pLink.AddControlPointIndex(9, 1.0);
    pLink.SetTransformT(KVynVector4(1, 2, 3, 1));
    pLink.SetTransformR(KVynVector4(10, 20, 30, 1));
    pLink.SetTransformS(KVynVector4(2, 2, 2, 1));
    pLink.SetTransformLinkT(KVynVector4(-4, 0, 5, 1));
    pLink.SetTransformLinkR(KVynVector4(45, 90, 0, 1));
    pLink.SetTransformLinkS(KVynVector4(1, 3, 1, 1));
    pLink.SetTransformAssociateModelT(KVynVector4(0, 0, 7, 1));
    pLink.SetTransformAssociateModelR(KVynVector4(0, -30, 0, 1));
    // Scaling by -1 on three axes mirrors the space (determinant -1), so the mirror has to survive
    // being turned into a matrix and back.
    pLink.SetTransformAssociateModelS(KVynVector4(-1, -1, -1, 1));
    // Setting a parent value is what marks the parent as set; without this block
    // IsTransformParentSet is expected to stay false.
    if (pWithParent) {
        pLink.SetTransformParentT(KVynVector4(5, 5, 5, 1));
        pLink.SetTransformParentR(KVynVector4(0, 0, 90, 1));
    }
}

struct DeformerFixture : ::testing::Test {
    // The fixture outlives the locals of a test body, so deformers built on the stack are
    // destroyed before the manager they were given.
    KVynSdkManager mManager;
};

}  // namespace

TEST_F(DeformerFixture, TypeFromTheTypeText) {
    // The text is matched without regard to case but otherwise exactly: a trailing space, an empty
    // text or an unknown word gives a skin.
    struct Case {
        char const* mText;
        KVynDeformer::EDeformerType mType;
        char const* mTypeName;
        int mProperties;
    } const lCases[] = {
        {"CLUSTER", KVynDeformer::kDeformerCluster, "Cluster", 2},
        {"cluster", KVynDeformer::kDeformerCluster, "Cluster", 2},
        {"Skin", KVynDeformer::kDeformerSkin, "Skin", 0},
        {"", KVynDeformer::kDeformerSkin, "Skin", 0},
        {"Cluster ", KVynDeformer::kDeformerSkin, "Skin", 0},
        {"BlendShape", KVynDeformer::kDeformerSkin, "Skin", 0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mText);
        KVynDeformer lDeformer(mManager, "D", lCase.mText);
        EXPECT_EQ(lDeformer.GetDeformerType(), lCase.mType);
        EXPECT_STREQ(lDeformer.GetTypeName().ToChars(), lCase.mTypeName);
        EXPECT_EQ(lDeformer.GetNameSpace(), KVynObject::kNameSpaceUnprefixed);
        // From here to the parent flag the expected values are the same for both kinds, so they
        // are not part of the table.
        EXPECT_EQ(lDeformer.GetTakeNodeCount(), 1);
        EXPECT_DOUBLE_EQ(lDeformer.GetLinkDeformAccuracy(), 50.0);
        EXPECT_FALSE(lDeformer.GetMultiLayer());
        EXPECT_EQ(lDeformer.GetLinkMode(), 0);
        EXPECT_EQ(lDeformer.GetControlPointIndicesCount(), 0);
        EXPECT_FALSE(lDeformer.IsTransformParentSet());
        KArrayTemplate<KProperty*> lList;
        lDeformer.FillPropertyList(&lList);
        // An assertion that stops the test, because the reads of lList[0] and lList[1] below need
        // the two entries to exist.
        ASSERT_EQ(lList.GetCount(), lCase.mProperties);
        if (lCase.mProperties == 2) {
            EXPECT_STREQ(lList[0]->GetPropertyName(), "SrcModel");
            EXPECT_STREQ(lList[1]->GetPropertyName(), "SrcModelReference");
        }
        // One class id for the family, with its parents.
        KVynPropertyHandler* lSet = lDeformer.GetPropertyHandler();
        // Clusters and skins report the same class id, so code that must tell them apart has to
        // ask GetDeformerType.
        EXPECT_EQ(lSet->GetClassId(), KVynDeformer::GetClassID());
        EXPECT_TRUE(lSet->Is(KVynDeformer::GetClassID()));
        EXPECT_TRUE(lSet->Is(KVynPropertyHandler::StaticClassId()));
        EXPECT_TRUE(lSet->Is(KObject::StaticClassId()));
        // The handler leads back to its deformer by two routes, and both must give this very
        // object.
        EXPECT_EQ(static_cast<KVynDeformerProperties*>(lSet)->GetKVynDeformer(), &lDeformer);
        EXPECT_EQ(lSet->GetKVynObject(), &lDeformer);
    }
}

TEST_F(DeformerFixture, LinkClusterLinkRoundTripComparedByMatrices) {
    // Both passes are needed: the parent flag has to be carried over as false as well as true.
    for (bool lWithParent : {false, true}) {
        SCOPED_TRACE(lWithParent ? "with parent" : "without parent");
        KVynLink lLink;
        FillLink(lLink, lWithParent);
        KVynDeformer lCluster(mManager, "SubDeformer::C", "Cluster");
        // Assigning a link fills an existing deformer, and it works here because the deformer was
        // made as a cluster.
        lCluster = lLink;
        EXPECT_EQ(lCluster.GetLinkMode(), KVynLink::kLinkNormalize);
        EXPECT_STREQ(lCluster.GetUserDataID().ToChars(), "Rig");
        EXPECT_EQ(lCluster.IsTransformParentSet(), lWithParent);
        ASSERT_EQ(lCluster.GetControlPointIndicesCount(), 3);
        // Storage reused by the four calls below; each comparison is finished before the next call
        // writes to it.
        KVynXMatrix lExpected;
        ExpectNear(lLink.GetTransformMatrix(lExpected), lCluster.GetTransform());
        ExpectNear(lLink.GetTransformLinkMatrix(lExpected), lCluster.GetTransformLink());
        ExpectNear(lLink.GetTransformAssociateModelMatrix(lExpected), lCluster.GetTransformAssociateModel());
        // Holds in both passes: with no parent set the two sides still agree, and the flag alone
        // tells the cases apart.
        ExpectNear(lLink.GetTransformParentMatrix(lExpected), lCluster.GetTransformParent());

        KVynLink lBack;
        // Starts from a third mode, so finding kLinkNormalize afterwards proves that the
        // assignment replaced it.
        lBack.SetLinkMode(KVynLink::kLinkTotal1);
        lBack = lCluster;
        EXPECT_EQ(lBack.GetLinkMode(), KVynLink::kLinkNormalize);
        // The id was stored as "Rig" and is asked for as "rig", so the match ignores case.
        EXPECT_STREQ(lBack.GetUserData("rig").ToChars(), "left arm");
        // The parent values always come from the matrix; the flag is the
        // cluster's.
        EXPECT_EQ(lBack.IsTransformParentSet(), lWithParent);
        // The source link was given no nodes, so both pointers must come back null.
        EXPECT_EQ(lBack.GetLink(), nullptr);
        EXPECT_EQ(lBack.GetAssociateModel(), nullptr);
        ASSERT_EQ(lBack.GetControlPointIndicesCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lBack.GetControlPointIndices()[i], lLink.GetControlPointIndices()[i]);
            EXPECT_DOUBLE_EQ(lBack.GetControlPointWeights()[i], lLink.GetControlPointWeights()[i]);
        }
        // Angles may come back as other equivalent ones: the matrices agree.
        KVynXMatrix lA, lB;
        ExpectNear(lBack.GetTransformMatrix(lA), lLink.GetTransformMatrix(lB));
        ExpectNear(lBack.GetTransformLinkMatrix(lA), lLink.GetTransformLinkMatrix(lB));
        ExpectNear(lBack.GetTransformAssociateModelMatrix(lA), lLink.GetTransformAssociateModelMatrix(lB));
        ExpectNear(lBack.GetTransformParentMatrix(lA), lLink.GetTransformParentMatrix(lB));
    }
}

TEST_F(DeformerFixture, SkinTakesNoLinkAndGivesAResetLink) {
    KVynLink lLink;
    FillLink(lLink, true);
    KVynDeformer lSkin(mManager, "Deformer::S", "Skin");
    lSkin = lLink;
    EXPECT_EQ(lSkin.GetControlPointIndicesCount(), 0);
    EXPECT_STREQ(lSkin.GetUserDataID().ToChars(), "");
    EXPECT_FALSE(lSkin.IsTransformParentSet());
    // The reader's setters leave a skin alone as well.
    lSkin.SetLinkMode(2);
    lSkin.SetTransformParent(KVynMatrix());
    // A count of 4 would be accepted by a cluster; a skin refuses it and reports so by returning
    // false.
    EXPECT_FALSE(lSkin.SetControlPointIndicesCount(4));
    EXPECT_EQ(lSkin.GetLinkMode(), 0);
    EXPECT_FALSE(lSkin.IsTransformParentSet());

    KVynLink lTarget;
    FillLink(lTarget, true);
    // Assigning a skin does not leave the target as it was: its mode returns to additive, its
    // three control points go and its parent flag is cleared.
    lTarget = lSkin;
    EXPECT_EQ(lTarget.GetLinkMode(), KVynLink::kLinkAdditive);
    EXPECT_EQ(lTarget.GetControlPointIndicesCount(), 0);
    EXPECT_FALSE(lTarget.IsTransformParentSet());
}

TEST_F(DeformerFixture, ReaderSettersAndCheckedIndexes) {
    KVynDeformer lCluster(mManager, "SubDeformer::C", "Cluster");
    // A negative count is refused, leaving the caller to check the result.
    EXPECT_FALSE(lCluster.SetControlPointIndicesCount(-1));
    ASSERT_TRUE(lCluster.SetControlPointIndicesCount(3));
    EXPECT_EQ(lCluster.GetControlPointIndicesCount(), 3);
    // Setting the count makes index and weight entries that start at zero, ready to be written
    // through the returned pointers.
    EXPECT_EQ(lCluster.GetControlPointIndices()[2], 0);
    EXPECT_DOUBLE_EQ(lCluster.GetControlPointWeights()[2], 0.0);
    lCluster.GetControlPointIndices()[0] = 4;
    lCluster.GetControlPointIndices()[1] = -3;
    lCluster.GetControlPointIndices()[2] = 1;
    // The second argument is an exclusive upper bound on the stored index: the stored 4 is
    // rejected against 4 and returned against 5. A stored negative value (-3) and a position past
    // the three entries also give -1.
    EXPECT_EQ(lCluster.GetControlPointIndex(0, 4), -1);
    EXPECT_EQ(lCluster.GetControlPointIndex(0, 5), 4);
    EXPECT_EQ(lCluster.GetControlPointIndex(1, 5), -1);
    EXPECT_EQ(lCluster.GetControlPointIndex(2, 5), 1);
    EXPECT_EQ(lCluster.GetControlPointIndex(3, 5), -1);
    EXPECT_FALSE(lCluster.IsTransformParentSet());
    KVynMatrix lMatrix;
    lMatrix.Set(3, 0, 8.0);
    // Storing a parent matrix is what turns the flag on; there is no separate call for it.
    lCluster.SetTransformParent(lMatrix);
    EXPECT_TRUE(lCluster.IsTransformParentSet());
    EXPECT_DOUBLE_EQ(lCluster.GetTransformParent().Get(3, 0), 8.0);
    lCluster.SetLinkMode(KVynLink::kLinkTotal1);
    EXPECT_EQ(lCluster.GetLinkMode(), KVynLink::kLinkTotal1);
}

TEST_F(DeformerFixture, EntityUsesCountOncePerEntity) {
    KVynEntity lFirst(mManager);
    KVynEntity lSecond(mManager);
    KVynDeformer* lDeformer = mManager.CreateKVynDeformer("Body", "Skin");
    ASSERT_NE(lDeformer, nullptr);
    EXPECT_TRUE(lDeformer->SetEntity(&lFirst));
    // Setting the same entity again succeeds but takes no second use, so the count stays at 1.
    EXPECT_TRUE(lDeformer->SetEntity(&lFirst));
    EXPECT_EQ(lFirst.GetDeformerUseCount(lDeformer), 1);
    // Moving releases the old entity's use.
    EXPECT_TRUE(lDeformer->SetEntity(&lSecond));
    EXPECT_EQ(lFirst.GetDeformerCount(), 0);
    EXPECT_EQ(lSecond.GetDeformerUseCount(lDeformer), 1);
    EXPECT_EQ(lDeformer->GetEntity(), &lSecond);
    EXPECT_TRUE(lDeformer->SetEntity(nullptr));
    EXPECT_EQ(lSecond.GetDeformerCount(), 0);
    EXPECT_EQ(lDeformer->GetEntity(), nullptr);
    EXPECT_TRUE(mManager.DestroyKVynDeformer(lDeformer));
}

TEST_F(DeformerFixture, PublishedOnceAndNodeListsFiltered) {
    KVynDeformer* lCluster = mManager.CreateKVynDeformer("Arm", "Cluster");
    ASSERT_NE(lCluster, nullptr);
    // The manager was given "Arm" and the name carries the cluster prefix, so look-ups by name
    // need the full form.
    EXPECT_STREQ(lCluster->GetName(), "SubDeformer::Arm");
    lCluster->PublishProperties();
    EXPECT_EQ(lCluster->GetPropertyCount(), 2);
    // Publishing again must find the two properties already there instead of adding them twice.
    lCluster->PublishProperties();
    EXPECT_EQ(lCluster->GetPropertyCount(), 2);
    // Null user properties are ignored both ways.
    lCluster->PropertyAdded(nullptr);
    lCluster->PropertyRemoved(nullptr);

    // The cast relies on the deformer having been made with the type text "Cluster".
    auto* lSet = static_cast<KVynClusterDeformerProperties*>(lCluster->GetPropertyHandler());
    KVynNode* lNode = mManager.CreateKVynNode("Hip");
    KVynMaterial* lMaterial = mManager.CreateKVynMaterial("Skin");
    // The reference list takes the property handler of a node and refuses that of a material; the
    // refusal returns false and leaves the count at 1.
    ASSERT_TRUE(lSet->SrcModelReference.Add(static_cast<KObject*>(lNode->GetPropertyHandler())));
    EXPECT_FALSE(lSet->SrcModelReference.Add(static_cast<KObject*>(lMaterial->GetPropertyHandler())));
    EXPECT_EQ(lSet->SrcModelReference.GetCount(), 1);
    EXPECT_EQ(lSet->SrcModelReferenceGet(0), static_cast<KObject*>(lNode->GetPropertyHandler()));
    // SrcModel and SrcModelReference are separate lists, so filling one leaves the other empty,
    // and reading an empty list gives null.
    EXPECT_EQ(lSet->SrcModelGet(0), nullptr);
    EXPECT_TRUE(mManager.DestroyKVynDeformer(lCluster));
}
