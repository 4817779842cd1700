/*
 * Checks a link's defaults, transforms, control point lists, node names, user data and copying. A
 * table of setter and getter pairs drives the twelve transform vectors, so the default, parent
 * flag and copy tests run the same loop over all of them. Setting any part of the parent transform
 * raises a flag that the other transforms leave alone, and both resetting and copying have to
 * carry that flag correctly. The matrix calls store their input as translation, rotation and
 * scaling vectors and build the matrix again on reading.
 */
#include "attributes/kvynlink.h"

#include <gtest/gtest.h>

#include "kernel/math/kvynvector4.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

using Getter = KVynVector4& (KVynLink::*)(KVynVector4&) const;
using Setter = void (KVynLink::*)(KVynVector4 const&);

// One transform vector of the link, reached through member function pointers so that a loop can
// call its setter and getter on any link.
struct VectorSlot {
    char const* mName;
    Setter mSet;
    Getter mGet;
    // True when the setter must also raise the parent flag.
    bool mParent;
    // Selects the expected default: 'S' slots start as ones, while 'T' and 'R' slots start as
    // zeros with w at 1.
    char mKind;  // 'T', 'R' or 'S'
};

// A new vector pair on the link needs a row here, or the default, flag and copy tests will not
// cover it.
VectorSlot const kSlots[] = {
    {"TransformT", &KVynLink::SetTransformT, &KVynLink::GetTransformT, false, 'T'},
    {"TransformR", &KVynLink::SetTransformR, &KVynLink::GetTransformR, false, 'R'},
    {"TransformS", &KVynLink::SetTransformS, &KVynLink::GetTransformS, false, 'S'},
    {"TransformLinkT", &KVynLink::SetTransformLinkT, &KVynLink::GetTransformLinkT, false, 'T'},
    {"TransformLinkR", &KVynLink::SetTransformLinkR, &KVynLink::GetTransformLinkR, false, 'R'},
    {"TransformLinkS", &KVynLink::SetTransformLinkS, &KVynLink::GetTransformLinkS, false, 'S'},
    {"TransformAssociateModelT", &KVynLink::SetTransformAssociateModelT, &KVynLink::GetTransformAssociateModelT,
     false, 'T'},
    {"TransformAssociateModelR", &KVynLink::SetTransformAssociateModelR, &KVynLink::GetTransformAssociateModelR,
     false, 'R'},
    {"TransformAssociateModelS", &KVynLink::SetTransformAssociateModelS, &KVynLink::GetTransformAssociateModelS,
     false, 'S'},
    {"TransformParentT", &KVynLink::SetTransformParentT, &KVynLink::GetTransformParentT, true, 'T'},
    {"TransformParentR", &KVynLink::SetTransformParentR, &KVynLink::GetTransformParentR, true, 'R'},
    {"TransformParentS", &KVynLink::SetTransformParentS, &KVynLink::GetTransformParentS, true, 'S'},
};

void ExpectVector(KVynVector4 const& pActual, double pX, double pY, double pZ, double pW) {
    EXPECT_DOUBLE_EQ(pActual[0], pX);
    EXPECT_DOUBLE_EQ(pActual[1], pY);
    EXPECT_DOUBLE_EQ(pActual[2], pZ);
    EXPECT_DOUBLE_EQ(pActual[3], pW);
}

void ExpectDefaults(KVynLink& pLink) {
    EXPECT_EQ(pLink.GetLinkMode(), KVynLink::kLinkAdditive);
    EXPECT_EQ(pLink.GetLink(), nullptr);
    EXPECT_EQ(pLink.GetAssociateModel(), nullptr);
    EXPECT_STREQ(pLink.GetLinkName().ToChars(), "");
    EXPECT_STREQ(pLink.GetAssociateModelName().ToChars(), "");
    EXPECT_STREQ(pLink.GetUserDataID().ToChars(), "");
    EXPECT_STREQ(pLink.GetUserData().ToChars(), "");
    EXPECT_EQ(pLink.GetControlPointIndicesCount(), 0);
    EXPECT_FALSE(pLink.IsTransformParentSet());
    for (VectorSlot const& lSlot : kSlots) {
        SCOPED_TRACE(lSlot.mName);
        // Starts with nines, which match no default, so a getter that leaves a component unwritten
        // is caught.
        KVynVector4 lValue(9, 9, 9, 9);
        KVynVector4& lReturned = (pLink.*lSlot.mGet)(lValue);
        // The getter returns the caller's own vector, which lets other tests pass the call
        // straight to ExpectVector.
        EXPECT_EQ(&lReturned, &lValue);
        if (lSlot.mKind == 'S')
            ExpectVector(lValue, 1, 1, 1, 1);
        else
            ExpectVector(lValue, 0, 0, 0, 1);
    }
}

// Fills every field of a link with values of its own.
void Fill(KVynLink& pLink, KVynNode* pNode, KVynNode* pModel) {
    pLink.SetLink(pNode);
    pLink.SetAssociateModel(pModel);
    pLink.SetUserData("Key", "Payload");
    pLink.SetLinkMode(KVynLink::kLinkTotal1);
    // Gives each slot its own numbers: the first gets 1, 2, 3, the second 4, 5, 6 and the twelfth
    // 34, 35, 36. A copy that mixes up two vectors therefore shows.
    double lBase = 1.0;
    for (VectorSlot const& lSlot : kSlots) {
        (pLink.*lSlot.mSet)(KVynVector4(lBase, lBase + 1, lBase + 2, 1));
        lBase += 3.0;
    }
    pLink.AddControlPointIndex(4, 0.25);
    pLink.AddControlPointIndex(0, 0.75);
}

// Compares with an absolute tolerance, since splitting a matrix into angles and building it again
// does not give back exact bits.
void ExpectMatrixNear(KVynXMatrix const& pA, KVynXMatrix const& pB) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(pA.Get(i, j), pB.Get(i, j), 1e-9) << i << "," << j;
}

struct LinkFixture : ::testing::Test {
    LinkFixture() : mBone(mManager.CreateKVynNode("Bone")), mModel(mManager.CreateKVynNode("Model")) {}
    // Has to be declared before the nodes, because their initialisers call it.
    KVynSdkManager mManager;
    KVynNode* mBone;
    KVynNode* mModel;
};

}  // namespace

TEST(KVynLinkTest, NewAndResetLinksHoldTheDefaults) {
    KVynLink lLink;
    ExpectDefaults(lLink);
    // Changes fields of different kinds, among them one that raises the parent flag, so that Reset
    // has something to undo in each.
    lLink.SetLinkMode(KVynLink::kLinkNormalize);
    lLink.SetTransformParentS(KVynVector4(2, 2, 2, 1));
    lLink.SetTransformLinkR(KVynVector4(10, 0, 0, 1));
    lLink.AddControlPointIndex(1, 1.0);
    lLink.SetUserData("A", "B");
    lLink.Reset();
    ExpectDefaults(lLink);
}

TEST(KVynLinkTest, ParentSetOnlyByTheParentTransform) {
    for (VectorSlot const& lSlot : kSlots) {
        SCOPED_TRACE(lSlot.mName);
        // A new link for each slot; with a shared one, the flag raised by a parent slot would stay
        // up for the slots after it.
        KVynLink lLink;
        (lLink.*lSlot.mSet)(KVynVector4(5, 6, 7, 1));
        EXPECT_EQ(lLink.IsTransformParentSet(), lSlot.mParent);
        KVynVector4 lBack;
        ExpectVector((lLink.*lSlot.mGet)(lBack), 5, 6, 7, 1);
    }
    // The flag follows the call and not the value: this default matrix equals what an untouched
    // link returns as its parent matrix, yet setting it still raises the flag.
    KVynXMatrix lMatrix;
    KVynLink lLink;
    lLink.SetTransformMatrix(lMatrix);
    lLink.SetTransformLinkMatrix(lMatrix);
    lLink.SetTransformAssociateModelMatrix(lMatrix);
    EXPECT_FALSE(lLink.IsTransformParentSet());
    lLink.SetTransformParentMatrix(lMatrix);
    EXPECT_TRUE(lLink.IsTransformParentSet());
}

TEST(KVynLinkTest, ControlPointIndexes) {
    KVynLink lLink;
    // A negative index is dropped when it is added, so neither the indexes nor the weights grow.
    lLink.AddControlPointIndex(-1, 0.5);
    EXPECT_EQ(lLink.GetControlPointIndicesCount(), 0);
    lLink.AddControlPointIndex(3, 0.5);
    // Duplicates are kept as entries of their own, which leaves the indexes 3, 3, 10 with the
    // weights 0.5, 0.5, 0.125.
    lLink.AddControlPointIndex(3, 0.5);
    lLink.AddControlPointIndex(10, 0.125);
    ASSERT_EQ(lLink.GetControlPointIndicesCount(), 3);
    EXPECT_EQ(lLink.GetControlPointIndices()[1], 3);
    EXPECT_DOUBLE_EQ(lLink.GetControlPointWeights()[2], 0.125);
    // Checked reads against a geometry of 5 points.
    struct Case {
        int mPosition;
        int mPointCount;
        int mExpected;
    } const lCases[] = {{0, 5, 3}, {1, 5, 3}, {2, 5, -1}, {2, 11, 10}, {-1, 5, -1}, {3, 5, -1}, {0, 0, -1}};
    // A read gives -1 when the position is outside the list or the stored index does not fit the
    // geometry. Position 2 holds 10, so it fails for 5 points and succeeds for 11; position 3 is
    // past the end, and with 0 points nothing fits.
    for (Case const& lCase : lCases)
        EXPECT_EQ(lLink.GetControlPointIndex(lCase.mPosition, lCase.mPointCount), lCase.mExpected)
            << lCase.mPosition << " of " << lCase.mPointCount;
    // The limit is exclusive: the largest stored index is 10, so 10 is too low and 11 is enough.
    EXPECT_FALSE(lLink.AreControlPointIndicesBelow(10));
    EXPECT_TRUE(lLink.AreControlPointIndicesBelow(11));
}

TEST_F(LinkFixture, NodesAndTheirNames) {
    KVynLink lLink;
    lLink.SetLink(mBone);
    lLink.SetAssociateModel(mModel);
    // The name carries the "Model::" prefix although the node was created as plain "Bone".
    EXPECT_STREQ(lLink.GetLinkName().ToChars(), "Model::Bone");
    // A null link node changes nothing.
    lLink.SetLink(nullptr);
    EXPECT_EQ(lLink.GetLink(), mBone);
    EXPECT_STREQ(lLink.GetLinkName().ToChars(), "Model::Bone");
    // The link name stays as it was taken; the associate model's follows.
    mBone->SetName("Arm");
    mModel->SetName("Body");
    EXPECT_STREQ(lLink.GetLinkName().ToChars(), "Model::Bone");
    EXPECT_STREQ(lLink.GetAssociateModelName().ToChars(), "Model::Body");
    // Unlike SetLink, SetAssociateModel accepts null and clears the node, and the name then reads
    // as empty.
    lLink.SetAssociateModel(nullptr);
    EXPECT_EQ(lLink.GetAssociateModel(), nullptr);
    EXPECT_STREQ(lLink.GetAssociateModelName().ToChars(), "");
}

TEST(KVynLinkTest, UserDataByIdIgnoringCase) {
    KVynLink lLink;
    lLink.SetUserData("SkinKey", "weights v2");
    EXPECT_STREQ(lLink.GetUserData("skinkey").ToChars(), "weights v2");
    EXPECT_STREQ(lLink.GetUserData("SKINKEY").ToChars(), "weights v2");
    // The whole ID has to match, apart from case. A mere beginning of it, or an empty ID, gives an
    // empty string.
    EXPECT_STREQ(lLink.GetUserData("Skin").ToChars(), "");
    EXPECT_STREQ(lLink.GetUserData("").ToChars(), "");
}

TEST_F(LinkFixture, CopyTakesEveryField) {
    KVynLink lSource;
    Fill(lSource, mBone, mModel);
    KVynLink lCopy;
    // An entry of the target's own, which the copy must replace: the count below has to be 2, not
    // 3.
    lCopy.AddControlPointIndex(7, 7.0);
    lCopy = lSource;
    EXPECT_EQ(lCopy.GetLink(), mBone);
    EXPECT_EQ(lCopy.GetAssociateModel(), mModel);
    EXPECT_STREQ(lCopy.GetLinkName().ToChars(), "Model::Bone");
    EXPECT_STREQ(lCopy.GetUserData("key").ToChars(), "Payload");
    EXPECT_EQ(lCopy.GetLinkMode(), KVynLink::kLinkTotal1);
    EXPECT_TRUE(lCopy.IsTransformParentSet());
    for (VectorSlot const& lSlot : kSlots) {
        SCOPED_TRACE(lSlot.mName);
        KVynVector4 lA, lB;
        (lSource.*lSlot.mGet)(lA);
        (lCopy.*lSlot.mGet)(lB);
        ExpectVector(lB, lA[0], lA[1], lA[2], lA[3]);
    }
    // The arrays are copies, not shared.
    ASSERT_EQ(lCopy.GetControlPointIndicesCount(), 2);
    // Different addresses show that each link owns its array, so changing or destroying one leaves
    // the other intact.
    EXPECT_NE(lCopy.GetControlPointIndices(), lSource.GetControlPointIndices());
    EXPECT_EQ(lCopy.GetControlPointIndices()[0], 4);
    EXPECT_DOUBLE_EQ(lCopy.GetControlPointWeights()[1], 0.75);
    // A source without a parent transform clears the flag it had.
    KVynLink lPlain;
    lCopy = lPlain;
    ExpectDefaults(lCopy);
    // Self-assignment keeps the link whole.
    KVynLink& lSelf = lSource;
    // A copy that emptied its target before reading the source would lose both indexes here.
    lSource = lSelf;
    EXPECT_EQ(lSource.GetControlPointIndicesCount(), 2);
    EXPECT_EQ(lSource.GetLink(), mBone);
}

TEST(KVynLinkTest, MatricesRoundTripThroughTheVectors) {
    // Translation, rotation and a mirrored scaling.
    KVynXMatrix lMatrix;
    // The product of the three scale factors is -3, so the matrix mirrors. Several pairs of
    // rotation and scaling give the same matrix, since flipping the sign of two scale axes equals
    // a half turn about the third. That is why the rebuilt matrices are compared below and not the
    // R and S vectors.
    lMatrix.SetTRS(KVynVector4(1, -2, 3, 1), KVynVector4(30, -45, 60, 1), KVynVector4(-2, -0.5, -3, 1));
    KVynLink lLink;
    lLink.SetTransformMatrix(lMatrix);
    lLink.SetTransformLinkMatrix(lMatrix);
    lLink.SetTransformAssociateModelMatrix(lMatrix);
    lLink.SetTransformParentMatrix(lMatrix);
    KVynVector4 lT;
    // The w comes back as 0 although the matrix was built from a vector with w 1, and although an
    // untouched link has 1 there.
    ExpectVector(lLink.GetTransformT(lT), 1, -2, 3, 0);
    KVynXMatrix lBack;
    ExpectMatrixNear(lLink.GetTransformMatrix(lBack), lMatrix);
    ExpectMatrixNear(lLink.GetTransformLinkMatrix(lBack), lMatrix);
    ExpectMatrixNear(lLink.GetTransformAssociateModelMatrix(lBack), lMatrix);
    ExpectMatrixNear(lLink.GetTransformParentMatrix(lBack), lMatrix);
    // The parent matrix is built whether or not the flag is set.
    KVynLink lFresh;
    // An untouched link has zero translation and rotation and a scaling of one, which together
    // build the default matrix.
    KVynXMatrix lIdentity;
    ExpectMatrixNear(lFresh.GetTransformParentMatrix(lBack), lIdentity);
}
