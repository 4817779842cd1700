// Bones of the Acclaim skeleton model: limits from the DOF list, sampling
// DOF values into curves, dummies dissolved in order, and walks of any
// depth.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "formats/motion/asf/kvynasfnode.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/acclaimtest.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;

namespace {

enum { tx = 0, ty = 1, tz = 2, rz = 3, ry = 4, rx = 5 };

KVynAsfNode* Bone(char const* pName, std::vector<int> const& pDofs, KVynAsfNode* pParent = nullptr) {
    KVynAsfNode* lBone = new KVynAsfNode;
    lBone->mName = pName;
    for (int lCode : pDofs) lBone->AddDof(lCode);
    if (pParent) pParent->AddChild(lBone);
    return lBone;
}

std::vector<std::string> Names(KVynAsfNode* pBone) {
    std::vector<std::string> lNames;
    for (KVynAsfNode* lChild : pBone->mChildren) lNames.push_back(lChild->mName.ToChars());
    return lNames;
}

void ExpectVector(KVynVector4 const& pExpected, KVynVector4 const& pActual) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pExpected[i], pActual[i], 1e-9) << i;
}

TEST(AsfNode, LimitsFollowTheDofList) {
    struct Case {
        std::vector<int> mDof;
        bool mRotation, mTranslation;
        KVynVector4 mMin;
    };
    Case const lCases[] = {
        {{rx}, true, true, KVynVector4(0, 0, -180, 0)},
        {{ry, rx}, true, true, KVynVector4(0, -180, -180, 0)},
        {{rx, ry, rz}, false, true, KVynVector4()},
        {{tx, rz}, true, false, KVynVector4(0, 0, -180, 0)},
        {{tx, ty, tz, rx, ry, rz}, false, false, KVynVector4()},
    };
    KVynSdkManager lManager;
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(::testing::PrintToString(lCase.mDof));
        KVynAsfNode lRoot;
        KVynAsfNode* lBone = Bone("b", lCase.mDof, &lRoot);
        lBone->mLength = 4.0;
        lBone->mOffset = KVynVector4(1, 2, 3, 1);
        KVynNode* lNode = lManager.CreateKVynNode("b");
        lBone->SetLimits(lNode);
        KVynNodeLimits& lLimits = lNode->GetLimits();
        EXPECT_EQ(lCase.mRotation, lLimits.GetRotationLimitActive());
        EXPECT_EQ(lCase.mTranslation, lLimits.GetTranslationLimitActive());
        if (lCase.mRotation) {
            ExpectVector(lCase.mMin, lLimits.GetMin(KVynNodeLimits::kRotation));
            ExpectVector(lCase.mMin * -1.0, lLimits.GetMax(KVynNodeLimits::kRotation));
            EXPECT_EQ(4.0, lLimits.GetAxisLength());
        }
        if (lCase.mTranslation) ExpectVector(KVynVector4(1, 2, 3, 0), lLimits.GetDefault(KVynNodeLimits::kTranslation));
        // The root never gets limits.
        KVynNode* lRootNode = lManager.CreateKVynNode("r");
        lRoot.SetLimits(lRootNode);
        EXPECT_FALSE(lRootNode->GetLimits().GetRotationLimitActive());
        EXPECT_FALSE(lRootNode->GetLimits().GetTranslationLimitActive());
    }
}

// DOF values in list order: ry, rx gives Q = Ry·Rx; translations scaled;
// fewer than two samples leave no curves.
TEST(AsfNode, SamplingAppliesTheListedRotationsInOrder) {
    vyntest::CurveFiltersOff lFilters;
    KVynAsfNode lRoot;
    KVynAsfNode* lBone = Bone("b", {ry, rx, tz}, &lRoot);
    lRoot.CreateDataFromDOF();
    lRoot.StartSamplingData(2);
    double const lFirst[6] = {30, 40, 2, 0, 0, 0};
    double const lSecond[6] = {10, 0, 1, 0, 0, 0};
    ASSERT_TRUE(lBone->AddSampleFromDOF(lFirst, KTime(0), 2.0, 1.0));
    // One sample is held, not keyed: no curve storage yet.
    EXPECT_EQ(nullptr, lBone->mRCurve[0]);
    EXPECT_FALSE(lBone->IsAfterLastSample(KTime(0)));
    EXPECT_TRUE(lBone->IsAfterLastSample(KTime(1)));
    ASSERT_TRUE(lBone->AddSampleFromDOF(lSecond, KTime(KTime::kOneSecond), 2.0, 1.0));
    ASSERT_NE(nullptr, lBone->mTCurve[0]);
    EXPECT_FALSE(lBone->IsAfterLastSample(KTime(KTime::kOneSecond)));
    EXPECT_EQ(nullptr, lRoot.mRCurve[0]);  // no DOFs, no curves
    lRoot.StopSamplingData();
    ASSERT_NE(nullptr, lBone->mRCurve[0]);
    ASSERT_EQ(2, lBone->mRCurve[0]->KeyGetCount());
    KgeRMatrix lY, lX, lQ;
    KmXYZtoR(lY, 0, 30, 0);
    KmXYZtoR(lX, 40, 0, 0);
    KmRR(lQ, lX, lY);  // Ry·Rx
    double lExpected[3];
    KmRtoVXYZ(lExpected, lQ);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lExpected[i], lBone->mRCurve[i]->KeyGet(0).GetValue(), 1e-4);
    EXPECT_FLOAT_EQ(4.0f, lBone->mTCurve[2]->KeyGet(0).GetValue());

    // One sample only: the curves are dropped, the channel keeps its rest.
    lRoot.CreateDataFromDOF();
    lRoot.StartSamplingData(1);
    ASSERT_TRUE(lBone->AddSampleFromDOF(lFirst, KTime(0), 1.0, 1.0));
    lRoot.StopSamplingData();
    EXPECT_EQ(nullptr, lBone->mRCurve[0]);
    EXPECT_EQ(nullptr, lBone->mTCurve[0]);
    // Values no curve can key are refused.
    lRoot.CreateDataFromDOF();
    lRoot.StartSamplingData(1);
    double const lHuge[6] = {0, 0, 1e300, 0, 0, 0};
    EXPECT_FALSE(lBone->AddSampleFromDOF(lHuge, KTime(0), 1.0, 1.0));
    lRoot.StopSamplingData();
}

// Children visited from the last to the first; each dummy's children are
// appended after the kept bones, from its last to its first, taking its
// parent frame and its offset.
TEST(AsfNode, DummiesDissolveInOrder) {
    KVynAsfNode lRoot;
    KVynAsfNode* a = Bone("A", {}, &lRoot);
    Bone("a1", {rx}, a);
    Bone("a2", {rx}, a);
    Bone("B", {rx}, &lRoot);
    KVynAsfNode* c = Bone("C", {}, &lRoot);
    KVynAsfNode* c1 = Bone("c1", {rx}, c);
    KVynAsfNode* d = Bone("D", {}, c1);  // a dummy below a dummy's child
    Bone("d1", {ry}, d);
    c->mOffset = KVynVector4(1, 0, 0, 1);
    c1->mOffset = KVynVector4(0, 2, 0, 1);
    KmXYZtoR(c->mParentAxis, 0, 0, 90);
    lRoot.RemoveDummy();
    EXPECT_EQ((std::vector<std::string>{"B", "c1", "a2", "a1"}), Names(&lRoot));
    EXPECT_EQ(std::vector<std::string>{"d1"}, Names(c1));
    EXPECT_EQ(&lRoot, c1->mParent);
    ExpectVector(KVynVector4(1, 2, 0, 1), c1->mOffset);
    // The rest translation is the offset seen in the new parent frame.
    ExpectVector(KVynVector4(2, -1, 0, 1), c1->mRestT);
    EXPECT_NEAR(-90.0, c1->mRestR[2], 1e-9);
}

// Find walks depth first, the bone itself first; SetupPosition places a
// bone at the end of its parent, the root's children at the root's joint.
TEST(AsfNode, FindAndPositions) {
    KVynAsfNode lRoot;
    lRoot.mName = "root";
    lRoot.mBoneVector = KVynVector4(5, 5, 5, 1);
    KVynAsfNode* a = Bone("A", {rx}, &lRoot);
    KVynAsfNode* b = Bone("B", {rx}, a);
    Bone("B", {rx}, &lRoot);
    EXPECT_EQ(&lRoot, lRoot.Find("root"));
    EXPECT_EQ(b, lRoot.Find("B"));
    EXPECT_EQ(nullptr, lRoot.Find("Z"));
    a->mDirection = KVynVector4(0, 1, 0, 1);
    a->mLength = 3;
    KmXYZtoR(a->mAxisMatrix, 0, 0, 90);
    b->mDirection = KVynVector4(1, 0, 0, 1);
    b->mLength = 2;
    KmXYZtoR(b->mAxisMatrix, 0, 0, 90);
    lRoot.SetupPosition();
    ExpectVector(KVynVector4(5, 5, 5, 1), lRoot.mRestT);
    ExpectVector(KVynVector4(0, 0, 0, 1), a->mOffset);
    ExpectVector(KVynVector4(0, 3, 0, 1), a->mBoneVector);
    EXPECT_NEAR(90.0, a->mRestR[2], 1e-9);
    ExpectVector(KVynVector4(0, 3, 0, 1), b->mOffset);
    ExpectVector(KVynVector4(3, 0, 0, 1), b->mRestT);  // the offset in A's turned frame
    EXPECT_NEAR(0.0, b->mRestR[2], 1e-9);
    EXPECT_FALSE(lRoot.AddDof(tx) && lRoot.AddDof(ty) && lRoot.AddDof(tz) && lRoot.AddDof(rx) && lRoot.AddDof(ry) &&
                 lRoot.AddDof(rz) && lRoot.AddDof(rx));
    EXPECT_EQ(KVynAsfNode::kMaxDofCount, lRoot.mDofCount);
}

// Every walk of the model on a chain of any depth, on a small stack.
TEST(AsfNode, DeepChainsOnASmallStack) {
    vyntest::OnSmallStack([] {
        vyntest::CurveFiltersOff lFilters;
        KVynAsfNode* lRoot = Bone("root", {tx, ty, tz, rx, ry, rz});
        KVynAsfNode* lBone = lRoot;
        for (int i = 0; i < vyntest::kDeepChainDepth; ++i) {
            lBone = Bone(("b" + std::to_string(i)).c_str(), i % 2 ? std::vector<int>{rx} : std::vector<int>{}, lBone);
            lBone->mDirection = KVynVector4(0, 1, 0, 1);
            lBone->mLength = 1;
        }
        lRoot->SetupPosition();
        lRoot->RemoveDummy();
        EXPECT_EQ(lBone, lRoot->Find(lBone->mName.ToChars()));
        lRoot->CreateDataFromDOF();
        lRoot->StartSamplingData(2);
        double const lValues[6] = {1, 2, 3, 4, 5, 6};
        EXPECT_TRUE(lBone->AddSampleFromDOF(lValues, KTime(0), 1.0, 1.0));
        lRoot->StopSamplingData();
        lRoot->RemoveEndSite();
        delete lRoot;
    });
}

}  // namespace
