/*
 * Checks that the key reducer replaces the keys of a curve by fewer cubic keys that stay within
 * the set precision. Tests build curves with Sample or curvetest::Fill, set precision, span or key
 * sync where needed, call Apply and read the result from the same curve, because Apply rewrites
 * its input. Whatever a test needs from the original keys is therefore copied, or fitted by
 * Reference, before Apply runs. Refusals show as a false return plus the filter's last error ID
 * and text.
 */
#include "curves/kfcurvefilterkeyreducer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "curves/kfcurvenode.h"
#include "tests/curves/curvetestsupport.h"

using curvetest::Seconds;

namespace {

// n keys at step seconds apart sampled from f, all of one kind.
void Sample(KFCurve& pCurve, int n, double pStep, std::function<double(double)> const& f,
            unsigned pInterpolation = KFCURVE_INTERPOLATION_CUBIC, unsigned pMode = KFCURVE_TANGEANT_AUTO) {
    // The keys are written in place between the two KeyModify calls, which take the same count.
    // Key i lands at i * pStep, so 101 keys at 0.1 cover 0 to 10 s.
    pCurve.KeyModifyBegin(n);
    for (int i = 0; i < n; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(Seconds(i * pStep), (float)f(i * pStep), pInterpolation, pMode);
    }
    pCurve.KeyModifyEnd(n);
}

// The reference fit: the same subdivision on the whole fit curve, by plain
// recursion and key insertion.
struct Reference {
    // Largest error left unsplit, on the scale FindMaxError returns. The caller passes the
    // precision squared, so 0.05 becomes 0.0025.
    double mLimit;
    // first and last index keys of the source s, not of fit, whose indices shift with every
    // insertion. Both end keys must already stand in fit, because a split reads and changes the
    // key before the new one.
    void Subdivise(KFCurve& s, KFCurve& fit, int first, int last) {
        KFCurveFilterKeyReducer lMeasure;
        int m = -1;
        double e = lMeasure.FindMaxError(s, fit, first, last, m);
        // Written as a negation so that a NaN error also ends the recursion.
        if (!(e > mLimit)) return;
        KTime t = s.KeyGetPtr(m)->GetTime();
        KFCurveKey k;
        k.Set(t, 0.0f);
        int n = fit.KeyAdd(t, k);
        KFCurveKey* p = fit.KeyGetPtr(n - 1);
        float r = s.KeyGetRightDerivative(m), l = s.KeyGetLeftDerivative(m);
        // KFCURVEKEY_NEXT_LEFT_SLOPE on a key holds the slope arriving at the key after it. The
        // new key inherits what p held for the segment's end, and only then does p get l, the
        // slope arriving at m. Swapping the two steps would lose the end slope.
        fit.KeyGetPtr(n)->Set(t, s.KeyGetPtr(m)->GetValue(), KFCURVE_INTERPOLATION_CUBIC,
                              r == l ? KFCURVE_TANGEANT_USER : KFCURVE_TANGEANT_BREAK, r,
                              p->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
        p->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, l);
        // A half is split further only if a source key lies strictly inside it; with first 3 and m
        // 4 there is nothing left to measure.
        if (m - first > 1) Subdivise(s, fit, first, m);
        if (last - m > 1) Subdivise(s, fit, m, last);
    }
};

}  // namespace

TEST(KFCurveFilterKeyReducer, DefaultsAndRefusals) {
    KFCurveFilterKeyReducer f;
    EXPECT_STREQ("Bezier Fit/Key Reducer", f.GetName());
    EXPECT_EQ(1.0, f.GetPrecision());
    EXPECT_FALSE(f.GetKeySync());

    // A single key has no segment to fit, so the filter refuses with its general error.
    KFCurve c;
    curvetest::Fill(c, {{0, 1}});
    EXPECT_FALSE(f.Apply(c));
    EXPECT_EQ(1, f.GetLastErrorID());
    EXPECT_STREQ("KeyReducer, No key were changed by filter.", f.GetLastErrorString());

    // The last key is at 2 s and the span starts at 5 s, so no key falls inside it.
    curvetest::Fill(c, {{0, 1}, {1, 2}, {2, 3}});
    KTime lStart = Seconds(5), lStop = Seconds(6);
    f.SetStartTime(lStart);
    f.SetStopTime(lStop);
    EXPECT_FALSE(f.Apply(c));
    EXPECT_STREQ("KeyReducer, Invalid Time Span. No key were changed by filter.", f.GetLastErrorString());
    EXPECT_EQ(3, c.KeyGetCount());
}

TEST(KFCurveFilterKeyReducer, StraightLineKeepsItsEndKeys) {
    KFCurve c;
    // The interior samples all lie on the line between the ends, so no split is needed and 2 of
    // the 101 keys remain.
    Sample(c, 101, 0.1, [](double t) { return 2.0 * t; }, KFCURVE_INTERPOLATION_LINEAR);
    KFCurveFilterKeyReducer f;
    ASSERT_TRUE(f.Apply(c));
    ASSERT_EQ(2, c.KeyGetCount());
    EXPECT_EQ(Seconds(0), c.KeyGetPtr(0)->GetTime());
    EXPECT_EQ(Seconds(10.0), c.KeyGetPtr(1)->GetTime());
    EXPECT_NEAR(10.0, c.Evaluate(Seconds(5)), 1.0);
}

TEST(KFCurveFilterKeyReducer, TwoKeysStayTwoKeys) {
    KFCurve c;
    curvetest::Fill(c, {{0, 1}, {1, 5}});
    KFCurveFilterKeyReducer f;
    ASSERT_TRUE(f.Apply(c));
    ASSERT_EQ(2, c.KeyGetCount());
    EXPECT_EQ(1.0f, c.KeyGetPtr(0)->GetValue());
    EXPECT_EQ(5.0f, c.KeyGetPtr(1)->GetValue());
    // The fit stores explicit slopes, which is why the keys come back with user tangents.
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_USER, c.KeyGetPtr(0)->GetTangeantMode());
}

TEST(KFCurveFilterKeyReducer, PrecisionZeroReproducesEveryKey) {
    KFCurve c;
    Sample(c, 40, 0.25, [](double t) { return 10.0 * std::sin(t); });
    std::vector<float> lValues;
    for (int i = 0; i < c.KeyGetCount(); ++i) lValues.push_back(c.KeyGetPtr(i)->GetValue());
    KFCurveFilterKeyReducer f;
    // At a limit of 0 any measurable error forces a split. A key that the fit already hits exactly
    // may still go, hence more than 30 keys and not exactly 40.
    f.SetPrecision(0.0);
    ASSERT_TRUE(f.Apply(c));
    EXPECT_GT(c.KeyGetCount(), 30);
    for (int i = 0; i < 40; ++i) EXPECT_NEAR(lValues[i], c.Evaluate(Seconds(i * 0.25)), 1e-5) << i;
}

TEST(KFCurveFilterKeyReducer, KeysOutsideTheSpanStay) {
    KFCurve c;
    Sample(c, 101, 0.1, [](double t) { return std::sin(t); });
    std::vector<KFCurveKey> lBefore;
    for (int i = 0; i < c.KeyGetCount(); ++i) lBefore.push_back(c.KeyGet(i));
    KFCurveFilterKeyReducer f;
    f.SetPrecision(0.01);
    KTime lStart = Seconds(3.0), lStop = Seconds(7.0);
    f.SetStartTime(lStart);
    f.SetStopTime(lStop);
    ASSERT_TRUE(f.Apply(c));
    EXPECT_LT(c.KeyGetCount(), 101);
    // Keys 0..29 and 71..100 lie outside the span and come back whole.
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(lBefore[i].GetTime(), c.KeyGetPtr(i)->GetTime());
        EXPECT_EQ(lBefore[i].GetValue(), c.KeyGetPtr(i)->GetValue());
    }
    int n = c.KeyGetCount();
    for (int i = 0; i < 30; ++i) {
        // Counted from the back, as the thinned middle shifts the indices: i = 0 pairs old key 100
        // with the last key, i = 29 pairs old key 71.
        EXPECT_EQ(lBefore[100 - i].GetTime(), c.KeyGetPtr(n - 1 - i)->GetTime());
        EXPECT_EQ(lBefore[100 - i].GetValue(), c.KeyGetPtr(n - 1 - i)->GetValue());
    }
}

TEST(KFCurveFilterKeyReducer, KinkGetsABreakKey) {
    KFCurve c;
    // The slope turns from 2 to -2 at 5 s, on key 10. Left and right derivatives differ there, so
    // a single user slope cannot serve both sides.
    Sample(c, 21, 0.5, [](double t) { return 10.0 - 2.0 * std::fabs(t - 5.0); }, KFCURVE_INTERPOLATION_LINEAR);
    KFCurveFilterKeyReducer f;
    f.SetPrecision(0.1);
    ASSERT_TRUE(f.Apply(c));
    int lKink = -1;
    for (int i = 0; i < c.KeyGetCount(); ++i)
        if (c.KeyGetPtr(i)->GetTime() == Seconds(5.0)) lKink = i;
    // Stops the test before -1 could be used as an index.
    ASSERT_GE(lKink, 0);
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_BREAK, c.KeyGetPtr(lKink)->GetTangeantMode());
    EXPECT_EQ(10.0f, c.KeyGetPtr(lKink)->GetValue());
}

TEST(KFCurveFilterKeyReducer, SameFitAsPlainRecursion) {
    struct Case {
        int n;
        double precision;
        std::function<double(double)> f;
    };
    Case const kCases[] = {
        {200, 0.05, [](double t) { return std::sin(t) * 5.0 + t; }},
        {300, 0.0, [](double t) { return std::fmod(t * 7.0, 3.0); }},
        {257, 0.5, [](double t) { return t * t * 0.1 - std::cos(3.0 * t); }},
    };
    for (Case const& lCase : kCases) {
        KFCurve c;
        Sample(c, lCase.n, 0.1, lCase.f);
        KFCurve lReferenceFit;
        lReferenceFit.CopyFrom(c, false);
        KFCurveKey k;
        int b = lCase.n - 1;
        // The first fit segment spans the whole curve: key 0 carries its own right slope and, as
        // next left slope, the one arriving at the last key b.
        k.Set(c.KeyGetPtr(0)->GetTime(), c.KeyGetPtr(0)->GetValue(), KFCURVE_INTERPOLATION_CUBIC,
              KFCURVE_TANGEANT_USER, c.KeyGetRightDerivative(0), c.KeyGetLeftDerivative(b));
        lReferenceFit.KeyAdd(k.GetTime(), k);
        k.Set(c.KeyGetPtr(b)->GetTime(), c.KeyGetPtr(b)->GetValue());
        lReferenceFit.KeyAdd(k.GetTime(), k);
        // Has to run before Apply, while c still holds the source keys that errors and derivatives
        // are measured on.
        Reference{lCase.precision * lCase.precision}.Subdivise(c, lReferenceFit, 0, b);

        KFCurveFilterKeyReducer f;
        f.SetPrecision(lCase.precision);
        ASSERT_TRUE(f.Apply(c));
        ASSERT_EQ(lReferenceFit.KeyGetCount(), c.KeyGetCount()) << lCase.n;
        for (int i = 0; i < c.KeyGetCount(); ++i) {
            KFCurveKey const* a = lReferenceFit.KeyGetPtr(i);
            KFCurveKey const* r = c.KeyGetPtr(i);
            EXPECT_EQ(a->GetTime(), r->GetTime());
            EXPECT_EQ(a->GetValue(), r->GetValue());
            EXPECT_EQ(a->GetTangeantMode(), r->GetTangeantMode());
            // No tolerance here: both fits must split at the same keys with the same slopes, not
            // just give similar curves.
            EXPECT_EQ(a->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE), r->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE));
            EXPECT_EQ(a->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE), r->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
        }
    }
}

TEST(KFCurveFilterKeyReducer, KeySyncRunsOnceOverTheSetAndStays) {
    KFCurveNode* lNode = KFCurveNodeCreate("T");
    char const* const kNames[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* lChild = KFCurveNodeCreate(kNames[i]);
        lChild->FCurveSet(KFCurveCreate(), false);
        lNode->Add(lChild);
    }
    Sample(*lNode->Get(0)->FCurveGet(), 50, 0.1, [](double t) { return std::sin(t); });
    Sample(*lNode->Get(1)->FCurveGet(), 30, 0.17, [](double t) { return std::cos(t); });
    Sample(*lNode->Get(2)->FCurveGet(), 11, 0.5, [](double t) { return t; });
    KFCurveFilterKeyReducer f;
    f.SetKeySync(true);
    f.SetPrecision(0.01);
    ASSERT_TRUE(f.Apply(*lNode, true));
    // The option must outlive the run; the same filter is used again below with it still on.
    EXPECT_TRUE(f.GetKeySync());
    KFCurve* x = lNode->Get(0)->FCurveGet();
    for (int i = 1; i < 3; ++i) {
        KFCurve* o = lNode->Get(i)->FCurveGet();
        ASSERT_EQ(x->KeyGetCount(), o->KeyGetCount());
        for (int k = 0; k < x->KeyGetCount(); ++k) EXPECT_EQ(x->KeyGetPtr(k)->GetTime(), o->KeyGetPtr(k)->GetTime());
    }
    lNode->Destroy();

    // One child: nothing to synchronise, and the option still reads on.
    KFCurveNode* lOne = KFCurveNodeCreate("T");
    KFCurveNode* lChild = KFCurveNodeCreate("X");
    lChild->FCurveSet(KFCurveCreate(), false);
    lOne->Add(lChild);
    Sample(*lChild->FCurveGet(), 50, 0.1, [](double t) { return t; }, KFCURVE_INTERPOLATION_LINEAR);
    ASSERT_TRUE(f.Apply(*lOne, true));
    EXPECT_TRUE(f.GetKeySync());
    EXPECT_EQ(2, lChild->FCurveGet()->KeyGetCount());
    lOne->Destroy();
}
