#include "scene/kvynnodefinderbadscale.h"

#include <gtest/gtest.h>

#include <string>

#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"

using namespace vynsdk_400;

namespace {

using vyntest::Seconds;

void AddKeyNodefinderbadscale(KFCurve* pCurve, KTime pTime, float pValue) { vyntest::AddLinearKey(pCurve, pTime, pValue); }

enum EKind { eNoAttribute, eNullAttribute, eSkeletonAttribute };

// Where a node was filed: one letter per array (bone, negative,
// non-uniform; static upper case, animated lower case).
std::string Filed(KVynNodeFinderBadScale& pFinder, KVynNode* pNode) {
    std::string lWhere;
    struct Slot {
        char mLetter;
        KArrayTemplate<KVynNode*>& mArray;
    };
    Slot const lSlots[] = {{'B', pFinder.BoneScaleStaticNodeArray()},
                           {'N', pFinder.NegativeScaleStaticNodeArray()},
                           {'U', pFinder.NonUniformScaleStaticNodeArray()},
                           {'b', pFinder.BoneScaleAnimatedNodeArray()},
                           {'n', pFinder.NegativeScaleAnimatedNodeArray()},
                           {'u', pFinder.NonUniformScaleAnimatedNodeArray()}};
    for (Slot const& lSlot : lSlots)
        if (lSlot.mArray.Find(pNode) >= 0) lWhere += lSlot.mLetter;
    return lWhere;
}

// A node of the kind with a default scale, optionally with a child.
KVynNode* MakeNode(KVynSdkManager& pManager, EKind pKind, KVynVector4 const& pScale, bool pChild) {
    KVynNode* lNode = pManager.CreateKVynNode("Node");
    if (pKind == eNullAttribute) lNode->SetNodeAttribute(pManager.CreateKVynNull());
    if (pKind == eSkeletonAttribute) lNode->SetNodeAttribute(pManager.CreateKVynSkeleton());
    lNode->SetDefaultS(pScale);
    if (pChild) lNode->AddChild(pManager.CreateKVynNode("Child"));
    return lNode;
}

// A current take "Take 1" with keys on scaling Y.
KFCurve* AnimatedScaleY(KVynNode* pNode) {
    KVynTakeNode* lTake = pNode->CreateTakeNode("Take 1");
    pNode->SetCurrentTakeNode("Take 1");
    return lTake->GetScaleY();
}

}  // namespace

TEST(KVynNodeFinderBadScale, DefaultsAndReset) {
    KVynNodeFinderBadScale lFinder;
    EXPECT_TRUE(lFinder.GetCheckBoneScale());
    EXPECT_TRUE(lFinder.GetCheckNegativeScale());
    EXPECT_TRUE(lFinder.GetCheckNonUniformScale());
    EXPECT_EQ(2.220446049250313e-16, lFinder.GetEpsilon());
    KVynSdkManager lManager;
    KVynNode* lNode = MakeNode(lManager, eNoAttribute, KVynVector4(1, -1, 1, 0), false);
    lFinder.Apply(*lNode);
    EXPECT_EQ(1, lFinder.GetResult().GetCount());
    EXPECT_EQ("N", Filed(lFinder, lNode));
    lFinder.Reset();
    EXPECT_EQ(0, lFinder.GetResult().GetCount());
    EXPECT_EQ("", Filed(lFinder, lNode));
}

TEST(KVynNodeFinderBadScale, StaticScaleTable) {
    struct Case {
        char const* mWhat;
        EKind mKind;
        KVynVector4 mScale;
        bool mChild;
        char const* mFiled;
    };
    double const lNearOne = 1.0000001;
    Case const lCases[] = {
        {"unit scale", eNoAttribute, KVynVector4(1, 1, 1, 0), true, ""},
        {"non-uniform with children", eNoAttribute, KVynVector4(1, 2, 1, 0), true, "U"},
        {"non-uniform without children", eNoAttribute, KVynVector4(1, 2, 1, 0), false, ""},
        {"negative with children", eNoAttribute, KVynVector4(1, -1, 1, 0), true, "N"},
        {"negative without children", eNoAttribute, KVynVector4(1, -1, 1, 0), false, "N"},
        {"bone with children", eSkeletonAttribute, KVynVector4(2, 2, 2, 0), true, "B"},
        {"bone without children", eSkeletonAttribute, KVynVector4(2, 2, 2, 0), false, ""},
        {"null with children, uniform", eNullAttribute, KVynVector4(2, 2, 2, 0), true, ""},
        {"bone near one", eSkeletonAttribute, KVynVector4(lNearOne, lNearOne, lNearOne, 0), true, "B"},
        // The bone test comes first for every value of a bone.
        {"negative bone", eSkeletonAttribute, KVynVector4(1, -1, 1, 0), true, "B"},
        {"non-uniform null", eNullAttribute, KVynVector4(3, 1, 3, 0), true, "U"},
    };
    for (Case const& lCase : lCases) {
        KVynSdkManager lManager;
        KVynNode* lNode = MakeNode(lManager, lCase.mKind, lCase.mScale, lCase.mChild);
        KVynNodeFinderBadScale lFinder;
        lFinder.Apply(*lNode);
        EXPECT_EQ(lCase.mFiled, Filed(lFinder, lNode)) << lCase.mWhat;
        EXPECT_EQ(std::string(lCase.mFiled).empty() ? -1 : 0, lFinder.GetResult().Find(lNode)) << lCase.mWhat;
        // The bone setting is the finder's again after a skeleton node.
        EXPECT_TRUE(lFinder.GetCheckBoneScale()) << lCase.mWhat;
    }
}

TEST(KVynNodeFinderBadScale, ChecksOffAndEpsilon) {
    KVynSdkManager lManager;
    KVynNode* lBone = MakeNode(lManager, eSkeletonAttribute, KVynVector4(2, 2, 2, 0), true);
    KVynNode* lSlightly = MakeNode(lManager, eNoAttribute, KVynVector4(1, 1.0000005, 1, 0), true);
    KVynNode* lClearly = MakeNode(lManager, eNoAttribute, KVynVector4(1, 1.00001, 1, 0), true);
    KVynNode* lMirror = MakeNode(lManager, eNoAttribute, KVynVector4(-1, -1, -1, 0), true);
    // As the importer runs it: only the non-uniform check, epsilon 1e-6.
    KVynNodeFinderBadScale lFinder;
    lFinder.SetCheckBoneScale(false);
    lFinder.SetCheckNegativeScale(false);
    lFinder.SetEpsilon(1e-6);
    EXPECT_EQ(1e-6, lFinder.GetEpsilon());
    for (KVynNode* lNode : {lBone, lSlightly, lClearly, lMirror}) lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lBone));
    EXPECT_EQ("", Filed(lFinder, lSlightly));
    EXPECT_EQ("U", Filed(lFinder, lClearly));
    EXPECT_EQ("", Filed(lFinder, lMirror));
    EXPECT_FALSE(lFinder.GetCheckBoneScale());
    lFinder.SetCheckNonUniformScale(false);
    lFinder.Reset();
    lFinder.Apply(*lClearly);
    EXPECT_EQ(0, lFinder.GetResult().GetCount());
}

TEST(KVynNodeFinderBadScale, AnimatedDipIsFoundBySampling) {
    struct Case {
        char const* mWhat;
        double mDip;  // time of the dip between two unit keys 1/24 s apart on each side
        double mSpan;
        char const* mFiled;
    };
    Case const lCases[] = {
        // Keys at 0, 0.5 s and 1 s: the sample at 0.5 s sees the dip.
        {"dip on a sample", 0.5, 1.0, "n"},
        // Keys at 0, 1/48 s and 1/24 s: the samples at 0 and 1/24 s step over it.
        {"dip between samples", 1.0 / 48.0, 1.0 / 24.0, ""},
    };
    for (Case const& lCase : lCases) {
        KVynSdkManager lManager;
        KVynNode* lNode = MakeNode(lManager, eNoAttribute, KVynVector4(1, 1, 1, 0), true);
        KFCurve* lCurve = AnimatedScaleY(lNode);
        AddKeyNodefinderbadscale(lCurve, Seconds(0), 1.0f);
        AddKeyNodefinderbadscale(lCurve, Seconds(lCase.mDip), -0.1f);
        AddKeyNodefinderbadscale(lCurve, Seconds(lCase.mSpan), 1.0f);
        KVynNodeFinderBadScale lFinder;
        lFinder.Apply(*lNode);
        EXPECT_EQ(lCase.mFiled, Filed(lFinder, lNode)) << lCase.mWhat;
    }

    // Unit keys only: nothing. A sampled non-uniform stretch: the animated
    // non-uniform array.
    KVynSdkManager lManager;
    KVynNode* lNode = MakeNode(lManager, eNoAttribute, KVynVector4(1, 1, 1, 0), true);
    KFCurve* lCurve = AnimatedScaleY(lNode);
    AddKeyNodefinderbadscale(lCurve, Seconds(0), 1.0f);
    AddKeyNodefinderbadscale(lCurve, Seconds(2), 1.0f);
    KVynNodeFinderBadScale lFinder;
    lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lNode));
    AddKeyNodefinderbadscale(lCurve, Seconds(1), 1.5f);
    lFinder.Reset();
    lFinder.Apply(*lNode);
    EXPECT_EQ("u", Filed(lFinder, lNode));
    // While the default take is current only the defaults are judged.
    lNode->SetCurrentTakeNode(0);
    lFinder.Reset();
    lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lNode));
}

TEST(KVynNodeFinderBadScale, MissingCurvesAreLeftOut) {
    KVynSdkManager lManager;
    KVynNode* lNode = MakeNode(lManager, eNoAttribute, KVynVector4(1, 3, 1, 0), true);
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 1");
    lNode->SetCurrentTakeNode("Take 1");
    AddKeyNodefinderbadscale(lTake->GetScaleZ(), Seconds(1), 1.0f);
    // The Y curves go from both takes: the rest is uniform.
    for (KVynTakeNode* lEach : {lNode->GetDefaultTakeNode(), lTake}) {
        KFCurveNode* lScaling = lEach->GetKFCurveNode()->FindRecursive("S");
        ASSERT_NE(nullptr, lScaling);
        lScaling->Delete(lScaling->Find("Y"));
    }
    KVynNodeFinderBadScale lFinder;
    lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lNode));
    // No scaling channel at all: nothing to judge.
    lTake->GetKFCurveNode()->Delete(lTake->GetKFCurveNode()->Find("Transform"));
    lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lNode));
}

TEST(KVynNodeFinderBadScale, SpansNearTheInfiniteTimesEnd) {
    KVynSdkManager lManager;
    KVynNode* lNode = MakeNode(lManager, eNoAttribute, KVynVector4(1, 1, 1, 0), true);
    KVynTakeNode* lTake = lNode->CreateTakeNode("Take 1");
    lNode->SetCurrentTakeNode("Take 1");
    // One key at the last time there is: one sample, no wrap.
    AddKeyNodefinderbadscale(lTake->GetScaleX(), KTime(KTime::kInfinite - 1), 1.0f);
    KVynNodeFinderBadScale lFinder;
    lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lNode));
    // Keys from the first time to the last: the widest span, scanned to its
    // end at a step widened to the cap (a non-uniform value does not end
    // the scan early).
    AddKeyNodefinderbadscale(lTake->GetScaleZ(), KTime(KTime::kMinusInfinite + 1), 2.0f);
    AddKeyNodefinderbadscale(lTake->GetScaleZ(), KTime(KTime::kInfinite - 2), 2.0f);
    lTake->GetScaleZ()->SetValue(1.0f);
    lFinder.Apply(*lNode);
    EXPECT_EQ("u", Filed(lFinder, lNode));
    // A negative value in the middle of that span is reached by the scan.
    AddKeyNodefinderbadscale(lTake->GetScaleZ(), KTime(0), -1.0f);
    lFinder.Reset();
    lFinder.Apply(*lNode);
    EXPECT_EQ("n", Filed(lFinder, lNode));
}

// Static checks off: the defaults are not judged, a default take never
// reached stays unbuilt, and the current take's scaling is judged as
// before.
TEST(KVynNodeFinderBadScale, AnimatedOnlyLeavesTheDefaultTakeUnbuilt) {
    KVynSdkManager lManager;
    KVynNode* lStill = MakeNode(lManager, eNoAttribute, KVynVector4(1, 2, 1, 0), true);
    KVynNode* lMoving = MakeNode(lManager, eNoAttribute, KVynVector4(1, 2, 1, 0), true);
    AddKeyNodefinderbadscale(AnimatedScaleY(lMoving), Seconds(0), 1.0f);
    AddKeyNodefinderbadscale(lMoving->GetTakeNode(1)->GetScaleY(), Seconds(1), 3.0f);
    ASSERT_TRUE(lStill->IsDefaultTakePending());
    KVynNodeFinderBadScale lFinder;
    EXPECT_TRUE(lFinder.GetCheckStatic());
    lFinder.SetCheckStatic(false);
    for (KVynNode* lNode : {lStill, lMoving}) lFinder.Apply(*lNode);
    EXPECT_EQ("", Filed(lFinder, lStill));
    EXPECT_EQ("u", Filed(lFinder, lMoving));
    EXPECT_TRUE(lStill->IsDefaultTakePending());
    // On again, the same finder judges the defaults too.
    lFinder.SetCheckStatic(true);
    lFinder.Reset();
    for (KVynNode* lNode : {lStill, lMoving}) lFinder.Apply(*lNode);
    EXPECT_EQ("U", Filed(lFinder, lStill));
    EXPECT_EQ("Uu", Filed(lFinder, lMoving));
}
