/*
 * Checks that the key synchroniser gives a group of curves the union of their key times inside the
 * span, each new key taking the value its curve had there before. NeedApply only reports whether
 * work is needed and leaves the reason in the last error ID, while Apply changes the curves in
 * place. Expected values are therefore read, or curves duplicated, before Apply. Curves reach the
 * filter as an array or as the children of a node, and both routes are held to the same limit of
 * 20. The last test compares the filter with ReferenceSync, a slow version that inserts one key
 * time after another.
 */
#include "curves/kfcurvefilterkeysync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "curvetestsupport.h"

using curvetest::Fill;
using curvetest::Seconds;

namespace {

// Key times as seconds. The tests compare them with ==, so they use times such as 0.5 that a
// double holds exactly; the test on single ticks reads KTime::Get() instead.
std::vector<double> KeyTimesFilterkeysync(KFCurve& pCurve) {
    std::vector<double> lTimes;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) lTimes.push_back(pCurve.KeyGetPtr(i)->GetTime().GetSecondDouble());
    return lTimes;
}

}  // namespace

TEST(KFCurveFilterKeySync, GivesEveryCurveEveryKeyTime) {
    KFCurve a, b;
    Fill(a, {{0.0, 0.0f}, {10.0, 10.0f}});
    Fill(b, {{5.0, 3.0f}});
    b.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_CONST);
    // Read before Apply, since the key added to a at 5 s must hold the value the curve had there
    // without it.
    float lAAt5 = a.Evaluate(Seconds(5.0));
    KFCurve* lCurves[] = {&a, &b};
    KFCurveFilterKeySync lFilter;
    EXPECT_STREQ(lFilter.GetName(), "FCurve Key Synchronizer");
    EXPECT_EQ(lFilter.GetStartTime().Get(), KTime::kMinusInfinite);
    EXPECT_EQ(lFilter.GetStopTime().Get(), KTime::kInfinite);
    EXPECT_TRUE(lFilter.NeedApply(lCurves, 2));
    // An ID is set even though NeedApply returns true: 2 means that the key counts differ, here
    // two against one.
    EXPECT_EQ(lFilter.GetLastErrorID(), 2);
    ASSERT_TRUE(lFilter.Apply(lCurves, 2));
    EXPECT_EQ(KeyTimesFilterkeysync(a), (std::vector<double>{0, 5, 10}));
    EXPECT_EQ(KeyTimesFilterkeysync(b), (std::vector<double>{0, 5, 10}));
    EXPECT_FLOAT_EQ(a.KeyGetPtr(1)->GetValue(), lAAt5);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b.KeyGetPtr(i)->GetValue(), 3.0f);  // extrapolated
    EXPECT_FLOAT_EQ(a.KeyGetPtr(2)->GetValue(), 10.0f);
    EXPECT_FALSE(lFilter.NeedApply(lCurves, 2));

    // Already synchronised: still true, values as they were.
    ASSERT_TRUE(lFilter.Apply(lCurves, 2));
    EXPECT_EQ(KeyTimesFilterkeysync(a), (std::vector<double>{0, 5, 10}));
    EXPECT_FLOAT_EQ(a.KeyGetPtr(1)->GetValue(), lAAt5);
}

TEST(KFCurveFilterKeySync, NeedApplyReasons) {
    KFCurve a, b, c;
    Fill(a, {{0, 1}, {1, 1}, {2, 1}});
    Fill(b, {{0, 1}, {1, 1}, {2, 1}, {3, 1}});
    Fill(c, {{0, 1}, {1.5, 1}, {2, 1}});
    KFCurveFilterKeySync lFilter;
    KFCurve* lCounts[] = {&a, &b};
    EXPECT_TRUE(lFilter.NeedApply(lCounts, 2));
    EXPECT_EQ(lFilter.GetLastErrorID(), 2);
    EXPECT_STREQ(lFilter.GetLastErrorString(), "KeySyncFilter, Key count is different in the Curves to be filtered.");
    // Both curves have three keys, so the count check passes and the middle keys, at 1 and 1.5 s,
    // give the reason.
    KFCurve* lTimes[] = {&a, &c};
    EXPECT_TRUE(lFilter.NeedApply(lTimes, 2));
    EXPECT_EQ(lFilter.GetLastErrorID(), 3);
    EXPECT_STREQ(lFilter.GetLastErrorString(), "KeySyncFilter, keys are not synchronized.");
    // The null entry is skipped, and a curve always matches itself.
    KFCurve* lSame[] = {&a, &a, nullptr};
    EXPECT_FALSE(lFilter.NeedApply(lSame, 3));

    // One curve cannot be synchronised.
    KFCurveFilterKeySync lSingle;
    EXPECT_FALSE(lSingle.NeedApply(a));
    EXPECT_EQ(lSingle.GetLastErrorID(), 1);
    EXPECT_FALSE(lSingle.Apply(a));
    EXPECT_STREQ(lSingle.GetLastErrorString(), "KeySyncFilter, No key were changed by filter.");
    // Without the null entry one curve is left, which is refused just like the single curve above.
    KFCurve* lOne[] = {&a, nullptr};
    EXPECT_FALSE(lSingle.Apply(lOne, 2));
    EXPECT_EQ(lSingle.GetLastErrorID(), 1);
}

TEST(KFCurveFilterKeySync, SpanLimitsTheTimesGiven) {
    KFCurve a, b;
    Fill(a, {{0, 0}, {6, 6}, {10, 10}});
    Fill(b, {{1, 1}, {9, 2}});
    KFCurveFilterKeySync lFilter;
    // Of the times 0, 1, 6, 9 and 10 only 6 lies within 5 to 7. Curve a has it already, so b alone
    // gains a key, and keys outside the span stay where they are.
    lFilter.SetStartTime(Seconds(5));
    lFilter.SetStopTime(Seconds(7));
    KFCurve* lCurves[] = {&a, &b};
    ASSERT_TRUE(lFilter.Apply(lCurves, 2));
    EXPECT_EQ(KeyTimesFilterkeysync(a), (std::vector<double>{0, 6, 10}));
    EXPECT_EQ(KeyTimesFilterkeysync(b), (std::vector<double>{1, 6, 9}));

    // Both ends of the span are included, and a key one tick after another
    // is taken too.
    KFCurve c, d;
    c.KeyModifyBegin(3);
    for (int i = 0; i < 3; ++i) {
        c.KeyGetPtr(i)->Init();
        c.KeyGetPtr(i)->Set(KTime(1000 + i), (float)i);
    }
    c.KeyModifyEnd(3);
    // The only key of d lies outside the span, so it is kept and the count becomes 3 + 1 = 4.
    Fill(d, {{1.0, 4.0f}});
    KFCurveFilterKeySync lExact;
    lExact.SetStartTime(KTime(1000));
    lExact.SetStopTime(KTime(1002));
    KFCurve* lPair[] = {&c, &d};
    ASSERT_TRUE(lExact.Apply(lPair, 2));
    ASSERT_EQ(d.KeyGetCount(), 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d.KeyGetPtr(i)->GetTime().Get(), 1000 + i);
}

TEST(KFCurveFilterKeySync, CurvesWithoutKeysAndChildrenWithoutCurves) {
    KFCurve a, lEmpty;
    Fill(a, {{0, 1}, {2, 3}});
    // A curve without keys evaluates to its default value, so both keys it receives must hold 7.
    lEmpty.SetValue(7.0f);
    KFCurve* lCurves[] = {&a, &lEmpty};
    KFCurveFilterKeySync lFilter;
    ASSERT_TRUE(lFilter.Apply(lCurves, 2));
    EXPECT_EQ(KeyTimesFilterkeysync(lEmpty), (std::vector<double>{0, 2}));
    EXPECT_FLOAT_EQ(lEmpty.KeyGetPtr(0)->GetValue(), 7.0f);
    EXPECT_FLOAT_EQ(lEmpty.KeyGetPtr(1)->GetValue(), 7.0f);

    KFCurveNode* g = KFCurveNodeCreate("R");
    for (char const* lName : {"X", "Y", "Z"}) g->Add(KFCurveNodeCreate(lName));
    // Child Y gets no curve. The filter has to pass over it and synchronise X and Z with each
    // other.
    g->Get(0)->FCurveSet(KFCurveCreate(), false);
    g->Get(2)->FCurveSet(KFCurveCreate(), false);
    Fill(*g->Get(0)->FCurveGet(), {{0, 1}, {1, 2}});
    Fill(*g->Get(2)->FCurveGet(), {{0.5, 1}});
    EXPECT_TRUE(lFilter.NeedApply(*g, true));
    EXPECT_TRUE(lFilter.Apply(*g, false));
    EXPECT_EQ(KeyTimesFilterkeysync(*g->Get(0)->FCurveGet()), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(KeyTimesFilterkeysync(*g->Get(2)->FCurveGet()), (std::vector<double>{0, 0.5, 1}));
    EXPECT_FALSE(lFilter.NeedApply(*g, true));
    g->Destroy();
}

TEST(KFCurveFilterKeySync, TwentyCurvesAtMost) {
    std::vector<std::unique_ptr<KFCurve>> lOwned;
    std::vector<KFCurve*> lCurves;
    KFCurveNode* lNode = KFCurveNodeCreate("group");
    for (int i = 0; i < 21; ++i) {
        lOwned.emplace_back(new KFCurve);
        // Curve i has its one key at i seconds. The counts are all equal and the times all differ,
        // so 20 curves end with 20 keys each and NeedApply gives reason 3, not 2.
        Fill(*lOwned.back(), {{(double)i, (float)i}});
        lCurves.push_back(lOwned.back().get());
        KFCurveNode* lChild = KFCurveNodeCreate("c");
        lChild->FCurveSet(KFCurveCreate(), false);
        Fill(*lChild->FCurveGet(), {{(double)i, 1.0f}});
        lNode->Add(lChild);
    }
    char const* lText = "KeySyncFilter, Curve count is too mush. No support above 20 curves..";
    KFCurveFilterKeySync lFilter;
    EXPECT_FALSE(lFilter.NeedApply(*lNode, true));
    EXPECT_EQ(lFilter.GetLastErrorID(), 4);
    EXPECT_STREQ(lFilter.GetLastErrorString(), lText);
    // A new filter for each route makes sure the ID comes from this call and not from the one
    // before.
    KFCurveFilterKeySync lNodeApply;
    EXPECT_FALSE(lNodeApply.Apply(*lNode, true));
    EXPECT_EQ(lNodeApply.GetLastErrorID(), 4);
    KFCurveFilterKeySync lArray;
    EXPECT_FALSE(lArray.NeedApply(lCurves.data(), 21));
    EXPECT_EQ(lArray.GetLastErrorID(), 4);
    EXPECT_FALSE(lArray.Apply(lCurves.data(), 21));
    EXPECT_EQ(lCurves[0]->KeyGetCount(), 1);  // nothing changed

    // Removing the last child brings the node down to 20, the largest count accepted.
    lNode->Delete(20);
    KFCurveFilterKeySync lTwenty;
    EXPECT_TRUE(lTwenty.NeedApply(*lNode, true));
    EXPECT_EQ(lTwenty.GetLastErrorID(), 3);
    EXPECT_TRUE(lTwenty.Apply(*lNode, true));
    EXPECT_EQ(lNode->Get(19)->FCurveGet()->KeyGetCount(), 20);
    EXPECT_TRUE(lTwenty.Apply(lCurves.data(), 20));
    EXPECT_EQ(lCurves[0]->KeyGetCount(), 20);
    lNode->Destroy();
}

namespace {

// The synchronisation as first described: a pass per key time, each curve
// getting the key through KeyInsert on the curve as it stands.
void ReferenceSync(std::vector<KFCurve*> const& pCurves, KTime pStart, KTime pStop) {
    // Values and key times are read from these copies, because inserting a key and setting its
    // value can change the shape of the curve around it.
    std::vector<std::unique_ptr<KFCurve>> lCopies;
    for (KFCurve* c : pCurves) lCopies.emplace_back(c->Copy());
    int64_t t = pStart.Get();
    while (t <= pStop.Get()) {
        bool lFound = false;
        int64_t lNext = 0;
        for (auto const& c : lCopies) {
            int n = c->KeyGetCount();
            if (n == 0) continue;
            // KeyFind returns a fractional index, so rounding up gives the first key at or after
            // t: 1.5 becomes 2. Clamping keeps the index valid for times before the first or after
            // the last key.
            int j = std::min(std::max((int)std::ceil(c->KeyFind(KTime(t))), 0), n - 1);
            int64_t u = c->KeyGetPtr(j)->GetTime().Get();
            // Past the end the clamp yields the last key, which is earlier than t and must not
            // count. The comma puts both assignments under the if.
            if (u >= t && (!lFound || u < lNext)) lNext = u, lFound = true;
        }
        if (!lFound || lNext > pStop.Get()) break;
        for (size_t c = 0; c < pCurves.size(); ++c) {
            int lIndex = pCurves[c]->KeyInsert(KTime(lNext));
            pCurves[c]->KeyGetPtr(lIndex)->SetValue(lCopies[c]->Evaluate(KTime(lNext)));
        }
        // One tick further, so this time is not found again while a key on the very next tick
        // still is.
        t = lNext + 1;
    }
}

}  // namespace

// Random curves of every key kind and extrapolation: rebuilding each curve
// once leaves exactly what inserting key by key into the whole curve leaves.
TEST(KFCurveFilterKeySync, OneRebuildMatchesKeyByKeyInsertion) {
    // The fixed seed gives the same curves on every run, so a failing round can be repeated by its
    // number.
    std::mt19937 lRandom(151226u);
    unsigned const lModes[] = {KFCURVE_TANGEANT_AUTO, KFCURVE_TANGEANT_USER, KFCURVE_TANGEANT_BREAK,
                               KFCURVE_TANGEANT_TCB, KFCURVE_TANGEANT_AUTO_BREAK};
    // Cubic stands twice to be drawn for half of the keys.
    unsigned const lKinds[] = {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_INTERPOLATION_LINEAR,
                               KFCURVE_INTERPOLATION_CONSTANT};
    for (int lRound = 0; lRound < 150; ++lRound) {
        SCOPED_TRACE(lRound);
        // Round 0 crosses the curves' storage groups of 2048 keys.
        int lCount = lRound == 0 ? 2 : 2 + (int)(lRandom() % 4);
        // Each curve is built twice with identical content: a goes through the filter, b through
        // ReferenceSync.
        std::vector<std::unique_ptr<KFCurve>> a, b;
        std::vector<KFCurve*> pa, pb;
        for (int c = 0; c < lCount; ++c) {
            a.emplace_back(new KFCurve);
            b.emplace_back(new KFCurve);
            // Later rounds draw 0 to 24 keys, so curves without keys occur too and fall back on
            // the default value 2.5.
            int n = lRound == 0 ? 2500 : (int)(lRandom() % 25);
            unsigned lPre = 1 + lRandom() % 4, lPost = 1 + lRandom() % 4;
            for (KFCurve* lCurve : {a.back().get(), b.back().get()}) {
                lCurve->SetPreExtrapolation(lPre);
                lCurve->SetPostExtrapolation(lPost);
                lCurve->SetValue(2.5f);
            }
            std::vector<curvetest::KeyRow> lRows;
            double t = (double)(lRandom() % 8) * 0.125;
            for (int i = 0; i < n; ++i) {
                // Steps run from 0.125 to 0.75 s and are never zero, so times rise strictly. The
                // coarse grid makes curves share some key times and miss others.
                t += 0.125 * (1 + lRandom() % 6);
                lRows.push_back({t, (float)(lRandom() % 100) * 0.1f, lKinds[lRandom() % 4], lModes[lRandom() % 5],
                                 (float)(lRandom() % 7) - 3.0f, (float)(lRandom() % 7) - 3.0f});
            }
            for (KFCurve* lCurve : {a.back().get(), b.back().get()}) {
                lCurve->KeyModifyBegin(n);
                for (int i = 0; i < n; ++i) {
                    curvetest::KeyRow const& r = lRows[(size_t)i];
                    lCurve->KeyGetPtr(i)->Init();
                    lCurve->KeyGetPtr(i)->Set(Seconds(r.mSeconds), r.mValue, r.mInterpolation, r.mMode, r.mData0,
                                              r.mData1);
                }
                lCurve->KeyModifyEnd(n);
            }
            pa.push_back(a.back().get());
            pb.push_back(b.back().get());
        }
        KFCurveFilterKeySync lFilter;
        // About a third of the rounds limit the span; the others keep the unbounded default.
        if (lRandom() % 3 == 0) {
            lFilter.SetStartTime(Seconds(0.5));
            lFilter.SetStopTime(Seconds(2.0));
        }
        ASSERT_TRUE(lFilter.Apply(pa.data(), lCount));
        // Taking the span from the filter keeps both sides on the same limits.
        ReferenceSync(pb, lFilter.GetStartTime(), lFilter.GetStopTime());
        for (int c = 0; c < lCount; ++c) {
            ASSERT_EQ(pa[(size_t)c]->KeyGetCount(), pb[(size_t)c]->KeyGetCount()) << c;
            for (int i = 0; i < pa[(size_t)c]->KeyGetCount(); ++i) {
                KFCurveKey const* x = pa[(size_t)c]->KeyGetPtr(i);
                KFCurveKey const* y = pb[(size_t)c]->KeyGetPtr(i);
                EXPECT_EQ(x->GetTime(), y->GetTime()) << c << " " << i;
                // Compared exactly, without tolerance, because the rebuild must repeat the same
                // arithmetic as the insertions.
                EXPECT_EQ(x->GetValue(), y->GetValue()) << c << " " << i;
                EXPECT_EQ(x->GetFlags(), y->GetFlags()) << c << " " << i;
                for (int w = 0; w < 4; ++w)
                    EXPECT_EQ(x->GetDataPtr()[w], y->GetDataPtr()[w]) << c << " " << i << " " << w;
            }
        }
    }
}
