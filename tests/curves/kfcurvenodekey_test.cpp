#include <gtest/gtest.h>

#include <cmath>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvenodetreesupport.h"

using namespace nodetest;

namespace {

KTime const kInfinite = KTime(KTime::kInfinite);
KTime const kMinusInfinite = KTime(KTime::kMinusInfinite);

}  // namespace

TEST(KFCurveNodeKeys, KeyAddGivesEveryChannelOneCubicAutoKey) {
    // Own curve first, then the children: the list is consumed in that order.
    NodePtr n(MakeXYZ("T"));
    n->FCurveReplace(KFCurveCreate());
    double lValues[5] = {9.0, 1.0, 2.0, 3.0, -1.0};
    EXPECT_EQ(n->KeyAdd(Seconds(1), lValues), lValues + 4);
    ASSERT_EQ(n->FCurveGet()->KeyGetCount(), 1);
    EXPECT_EQ(n->FCurveGet()->KeyGetPtr(0)->GetValue(), 9.0f);
    for (int i = 0; i < 3; ++i) {
        KFCurve* c = ChildCurve(n.get(), i);
        ASSERT_EQ(c->KeyGetCount(), 1);
        KFCurveKey* k = c->KeyGetPtr(0);
        EXPECT_EQ(k->GetTime(), Seconds(1));
        EXPECT_EQ(k->GetValue(), (float)(i + 1));
        EXPECT_EQ(k->GetInterpolation(), (unsigned)KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(k->GetTangeantMode(), (unsigned)KFCURVE_TANGEANT_AUTO);
        EXPECT_FLOAT_EQ(k->GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), 3333.0f / 9999.0f);  // fixed point
    }
    // A key at the same time replaces the first.
    double lAgain[4] = {0.0, 4.0, 5.0, 6.0};
    n->KeyAdd(Seconds(1), lAgain);
    EXPECT_EQ(Values(ChildCurve(n.get(), 2)), std::vector<float>{6.0f});
    EXPECT_EQ(n->KeyGetCount(), 4);
}

TEST(KFCurveNodeKeys, KeyAppendKeepsRotationsContinuous) {
    NodePtr r(MakeXYZ("R", KFCL_EULER_XYZ));
    double lFirst[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(r->KeyAppend(Seconds(0), lFirst, true), lFirst + 3);
    double lSecond[3] = {350.0, 0.0, 10.0};
    EXPECT_EQ(r->KeyAppend(Seconds(1), lSecond, true), lSecond + 3);
    EXPECT_EQ(Values(ChildCurve(r.get(), 0)), (std::vector<float>{0.0f, -10.0f}));
    EXPECT_EQ(Values(ChildCurve(r.get(), 2)), (std::vector<float>{0.0f, 10.0f}));
    // Without the check the values go in as given; the caller's list is not changed.
    double lThird[3] = {350.0, 0.0, 10.0};
    r->KeyAppend(Seconds(2), lThird, false);
    EXPECT_EQ(ChildCurve(r.get(), 0)->KeyGetPtr(2)->GetValue(), 350.0f);
    EXPECT_EQ(lSecond[0], 350.0);
    // The spheric order has no Euler equivalents to choose from.
    NodePtr s(MakeXYZ("R", KFCL_EULER_XYZ));
    s->SetRotationOrder(12);
    s->KeyAppend(Seconds(0), lFirst, true);
    s->KeyAppend(Seconds(1), lSecond, true);
    EXPECT_EQ(ChildCurve(s.get(), 0)->KeyGetPtr(1)->GetValue(), 350.0f);
}

TEST(KFCurveNodeKeys, DefaultValuesInEvaluationOrder) {
    NodePtr n(MakeXYZ("T"));
    double lIn[3] = {1.5, 2.5, 3.5}, lOut[3] = {0, 0, 0};
    EXPECT_EQ(n->SetValue(lIn), lIn + 3);
    EXPECT_EQ(n->GetValue(lOut), lOut + 3);
    EXPECT_EQ(lOut[0], 1.5);
    EXPECT_EQ(lOut[2], 3.5);
}

// X keys at 0, 1, 2 s; Y at 0, 1, 2 s; Z at 0 and 2 s.
struct IsKeyFixture : ::testing::Test {
    NodePtr mNode{MakeXYZ("T")};
    void SetUp() override {
        FillSeconds(ChildCurve(mNode.get(), 0), {0, 1, 2});
        FillSeconds(ChildCurve(mNode.get(), 1), {0, 1, 2});
        FillAt(ChildCurve(mNode.get(), 2), {0.0, 2.0}, {0, 2});
    }
};

TEST_F(IsKeyFixture, NoneSomeOrAll) {
    struct Case {
        double mSeconds;
        double mTolerance;
        int mExpected;
    } const kCases[] = {
        {0.0, 0.0, 2},  // every curve has a key
        {1.0, 0.0, 1},  // two of three
        {0.5, 0.0, 0},  // between keys
        {0.2, 0.5, 2},  // within half a key index of key 0 everywhere
        {0.5, 0.5, 1},  // half way is not within; Z is a quarter from its key
        {1.6, 0.5, 2},  // Z's position 0.8 rounds to its key 1: within
        {5.0, 0.5, 0},  // after the last keys
        {5.0, 0.9, 0},  // a wide tolerance never rounds past the last key
        {-1.0, 0.9, 0},
    };
    for (Case const& c : kCases) {
        KTime t = Seconds(c.mSeconds);
        EXPECT_EQ(mNode->IsKey(t, nullptr, nullptr, c.mTolerance), c.mExpected) << c.mSeconds << " " << c.mTolerance;
    }
}

TEST_F(IsKeyFixture, ChannelListsAndEmptySelections) {
    KTime t = Seconds(1);
    // Child i reads entry i of the root's list as its own curve's entry.
    bool lXY[3] = {true, true, false};
    EXPECT_EQ(mNode->IsKey(t, nullptr, lXY, 0.0), 2);
    bool lYZ[3] = {false, true, true};
    EXPECT_EQ(mNode->IsKey(t, nullptr, lYZ, 0.0), 1);
    bool lNone[3] = {false, false, false};
    EXPECT_EQ(mNode->IsKey(t, nullptr, lNone, 0.0), 2);  // nothing tested, nothing missed
    int lHint = 7;  // a stale hint is only a hint
    EXPECT_EQ(mNode->IsKey(t, &lHint, nullptr, 0.0), 1);
}

TEST(KFCurveNodeKeys, NullChannelListReachesEveryChildOfAWideNode) {
    NodePtr n(MakeNode("wide", {"a", "b", "c", "d", "e", "f"}));
    for (int i = 0; i < 6; ++i) FillSeconds(ChildCurve(n.get(), i), {0, 1});
    KTime t = Seconds(1);
    EXPECT_EQ(n->IsKey(t), 2);
    ChildCurve(n.get(), 5)->KeyRemove(1);
    EXPECT_EQ(n->IsKey(t), 1);
    EXPECT_TRUE(n->DeleteKey(t));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ChildCurve(n.get(), i)->KeyGetCount(), 1) << i;
}

TEST_F(IsKeyFixture, DeleteKeyOnSelectedChannelsOnly) {
    KTime t = Seconds(1);
    mNode->mTotalCandidateMethod = 2;
    bool lOnlyY[3] = {false, true, false};
    EXPECT_TRUE(mNode->DeleteKey(t, lOnlyY));
    EXPECT_EQ(ChildCurve(mNode.get(), 0)->KeyGetCount(), 3);
    EXPECT_EQ(ChildCurve(mNode.get(), 1)->KeyGetCount(), 2);
    EXPECT_EQ(ChildCurve(mNode.get(), 2)->KeyGetCount(), 2);
    EXPECT_EQ(mNode->mTotalCandidateMethod, 1);  // candidates cleared
    EXPECT_FALSE(mNode->DeleteKey(t, lOnlyY));
    // With a tolerance (in key indexes) the nearest key goes: X's at 1 s,
    // and Y's and Z's at 2 s, their position 0.6 being 0.4 from key 1.
    KTime lNear = Seconds(1.2);
    EXPECT_TRUE(mNode->DeleteKey(lNear, nullptr, 0.5));
    EXPECT_EQ(Values(ChildCurve(mNode.get(), 0)), (std::vector<float>{0, 2}));
    EXPECT_EQ(Values(ChildCurve(mNode.get(), 1)), (std::vector<float>{0}));
    EXPECT_EQ(Values(ChildCurve(mNode.get(), 2)), (std::vector<float>{0}));
}

TEST_F(IsKeyFixture, PreviousAndNextKeyTimes) {
    KTime lTick = KTime(1);
    EXPECT_EQ(mNode->GetNextKeyTime(Seconds(2)), Seconds(2));  // last key: the time itself
    EXPECT_EQ(mNode->GetPrevKeyTime(Seconds(0)), Seconds(0));
    EXPECT_EQ(mNode->GetPrevKeyTime(Seconds(1) + lTick), Seconds(1));  // however close
    EXPECT_EQ(mNode->GetNextKeyTime(Seconds(1) - lTick), Seconds(1));
    EXPECT_EQ(mNode->GetPrevKeyTime(Seconds(1)), Seconds(0));
    EXPECT_EQ(mNode->GetNextKeyTime(Seconds(-5)), Seconds(0));
    // Only Z selected: it has no key at 1 s.
    bool lOnlyZ[3] = {false, false, true};
    EXPECT_EQ(mNode->GetNextKeyTime(Seconds(0.5), lOnlyZ), Seconds(2));
    EXPECT_EQ(mNode->GetPrevKeyTime(Seconds(1.5), lOnlyZ), Seconds(0));
}

TEST(KFCurveNodeKeys, AnimationIntervalCountsAndFirstLastOverLayers) {
    NodePtr n(MakeXYZ("T"));
    KTime s = Seconds(-3), e = Seconds(-2);
    EXPECT_FALSE(n->GetAnimationInterval(s, e));
    EXPECT_EQ(s, Seconds(-3));
    EXPECT_EQ(e, Seconds(-2));
    EXPECT_FALSE(n->GetTimeSpan(s, e));
    EXPECT_EQ(s, kInfinite);
    EXPECT_EQ(e, kMinusInfinite);

    FillAt(ChildCurve(n.get(), 1), {1.0, 2.0}, {0, 0});
    KFCurveNode* lLayer = n->LayerCreate(1, true);
    ASSERT_NE(lLayer, nullptr);
    FillAt(ChildCurve(lLayer, 0), {0.5, 4.0, 5.0}, {0, 0, 0});

    s = Seconds(1.5);
    e = Seconds(1.5);
    EXPECT_TRUE(n->GetAnimationInterval(s, e));
    EXPECT_EQ(s, Seconds(0.5));
    EXPECT_EQ(e, Seconds(5));
    s = Seconds(-1);  // a wider given span stays
    EXPECT_TRUE(n->GetAnimationInterval(s, e));
    EXPECT_EQ(s, Seconds(-1));

    EXPECT_EQ(n->KeyGetCount(false), 2);
    EXPECT_EQ(n->KeyGetCount(true), 5);
    EXPECT_EQ(n->KeyGetCountOnChild(0), 3);
    EXPECT_EQ(n->KeyGetCountOnChild(1), 2);
    EXPECT_EQ(n->KeyGetCountOnChild(9), 0);

    KFCurveKey* lKey = nullptr;
    EXPECT_TRUE(n->KeyGetFirst(lKey, false));
    EXPECT_EQ(lKey->GetTime(), Seconds(1));
    lKey = nullptr;
    EXPECT_TRUE(n->KeyGetFirst(lKey, true));
    EXPECT_EQ(lKey->GetTime(), Seconds(0.5));
    lKey = nullptr;
    EXPECT_TRUE(n->KeyGetLast(lKey, true));
    EXPECT_EQ(lKey->GetTime(), Seconds(5));
    lKey = nullptr;
    NodePtr lEmpty(MakeXYZ("E"));
    EXPECT_FALSE(lEmpty->KeyGetLast(lKey, true));
}

TEST(KFCurveNodeKeys, ExtrapolationRespectsTheUserLock) {
    NodePtr n(KFCurveNodeCreate("X"));
    EXPECT_FALSE(n->SetPreExtrapolation(2, false));  // no curve
    n->FCurveReplace(KFCurveCreate());
    n->UserLockAdd();
    EXPECT_FALSE(n->SetPreExtrapolation(2, true));
    EXPECT_FALSE(n->SetPostExtrapolationCount(3, true));
    EXPECT_EQ(n->FCurveGet()->GetPreExtrapolation(), (unsigned)KFCURVE_EXTRAPOLATION_CONST);
    EXPECT_TRUE(n->SetPreExtrapolation(2, false));
    EXPECT_EQ(n->FCurveGet()->GetPreExtrapolation(), 2u);
    n->UserLockRemove();
    EXPECT_TRUE(n->SetPostExtrapolation(3, true));
    EXPECT_TRUE(n->SetPreExtrapolationCount(4, true));
    EXPECT_TRUE(n->SetPostExtrapolationCount(5, true));
    EXPECT_EQ(n->FCurveGet()->GetPostExtrapolation(), 3u);
    EXPECT_EQ(n->FCurveGet()->GetPreExtrapolationCount(), 4u);
    EXPECT_EQ(n->FCurveGet()->GetPostExtrapolationCount(), 5u);
}

TEST(KFCurveNodeKeys, ContinuousOffsets) {
    NodePtr n(MakeXYZ("R", KFCL_EULER_XYZ));
    struct Case {
        double mFrom[3];
        double mTo[3];
        int mOrder;
        bool mFlipped;
        double mOffset[3];
    } const kCases[] = {
        {{0, 0, 0}, {350, 0, 10}, 0, false, {360, 0, 0}},
        {{0, 0, 0}, {180, 0, 0}, 0, false, {0, 0, 0}},  // a half turn is not rounded up
        {{0, 0, 0}, {-190, 0, 725}, 0, false, {-360, 0, 720}},
        {{180, 170, 180}, {0, 0, 0}, 0, true, {-180, 180, -180}},  // the flipped form is nearer
        {{180, 170, 180}, {0, 0, 0}, 12, false, {0, 0, 0}},  // never flipped in the spheric order
    };
    for (Case const& c : kCases) {
        n->SetRotationOrder(c.mOrder);
        double lFrom[3] = {c.mFrom[0], c.mFrom[1], c.mFrom[2]};
        double lTo[3] = {c.mTo[0], c.mTo[1], c.mTo[2]};
        double lOffset[3] = {-1, -1, -1};
        EXPECT_EQ(n->GetContinuousOffset(lOffset, lFrom, lTo), c.mFlipped) << c.mTo[0];
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(lOffset[i], c.mOffset[i]) << c.mTo[0] << " " << i;
    }
}

TEST(KFCurveNodeKeys, UpdateIdsSumTheCurves) {
    NodePtr n(MakeXYZ("T"));
    int lBefore = n->GetUpdateId();
    int lValuesBefore = n->GetValuesUpdateId();
    ChildCurve(n.get(), 1)->SetValue(3.0f);
    EXPECT_GT(n->GetUpdateId(), lBefore);
    EXPECT_GT(n->GetValuesUpdateId(), lValuesBefore);
    // Selection changes count in the full id only.
    lValuesBefore = n->GetValuesUpdateId();
    ChildCurve(n.get(), 0)->SetSelected(true);
    EXPECT_EQ(n->GetValuesUpdateId(), lValuesBefore);
    // The values id covers the layers too.
    KFCurveNode* lLayer = n->LayerCreate(1, true);
    ASSERT_NE(lLayer, nullptr);
    lBefore = n->GetUpdateId();
    lValuesBefore = n->GetValuesUpdateId();
    ChildCurve(lLayer, 2)->SetValue(7.0f);
    EXPECT_EQ(n->GetUpdateId(), lBefore);
    EXPECT_GT(n->GetValuesUpdateId(), lValuesBefore);
}

TEST(KFCurveNodeKeys, DeepChainsAreWalkedWithoutRecursion) {
    KFCurveNode* lDeepest = nullptr;
    NodePtr n(MakeChain(100000, &lDeepest));
    double v = 5.0;
    EXPECT_EQ(n->KeyAdd(Seconds(1), &v), &v + 1);
    EXPECT_EQ(lDeepest->FCurveGet()->KeyGetCount(), 1);
    EXPECT_EQ(n->KeyGetCount(true), 1);
    KTime t = Seconds(1);
    EXPECT_EQ(n->IsKey(t), 2);
    KTime s, e;
    EXPECT_TRUE(n->GetTimeSpan(s, e));
    EXPECT_EQ(n->GetNextKeyTime(Seconds(0)), Seconds(1));
    EXPECT_TRUE(n->DeleteKey(t));
    EXPECT_EQ(n->KeyGetCount(), 0);
}
