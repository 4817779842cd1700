#include "curves/kfcurvefilterunroll.h"

#include <gtest/gtest.h>

#include <cmath>

#include "curves/kfcurveglobal.h"
#include "tests/curves/rotationnodesupport.h"

using namespace rotationtest;

TEST(KFCurveFilterUnroll, TakesTheGlobalSettingsWhenBuilt) {
    KFCurveFilterUnroll f;
    EXPECT_STREQ("Unroll Filter", f.GetName());
    EXPECT_EQ(KFCURVE_GetRotationFilterUnrollQuality(), f.GetQualityTolerance());
    EXPECT_EQ(KFCURVE_GetRotationFilterUnrollTestForPath(), f.GetTestForPath());
    EXPECT_EQ(KTime::kMinusInfinite, f.GetStartTime().Get());
    EXPECT_EQ(KTime::kInfinite, f.GetStopTime().Get());
}

TEST(KFCurveFilterUnroll, KeysBecomeContinuous) {
    struct Case {
        double z0, z1;      // key values before
        double e0, e1;      // after
        int order;
    };
    Case const kCases[] = {
        {350, 10, -10, 10, 0},   // the first key comes nearest zero
        {170, -170, 170, 190, 0},
        {350, 10, 350, 10, 12},  // spheric order: no continuity rule
        {350, 10, -10, 10, 5},
    };
    for (Case const& c : kCases) {
        KFCurveNode* r = Rotation();
        r->SetRotationOrder(c.order);
        Triples(r, {{0, 0, 0, c.z0}, {1, 0, 0, c.z1}});
        KFCurveFilterUnroll f;
        f.SetTestForPath(false);
        ASSERT_TRUE(f.Apply(*r, true)) << c.z0;
        std::vector<double> z = Values(Axis(r, 2));
        ASSERT_EQ(2u, z.size());
        EXPECT_NEAR(c.e0, z[0], 1e-4) << c.z0 << " order " << c.order;
        EXPECT_NEAR(c.e1, z[1], 1e-4) << c.z0 << " order " << c.order;
        r->Destroy();
    }
}

TEST(KFCurveFilterUnroll, CurvesGainTheUnionOfKeyTimes) {
    KFCurveNode* r = Rotation();
    Keys(Axis(r, 0), {{0, 0}, {1, 10}});
    Keys(Axis(r, 1), {{0.5, 5}});
    Keys(Axis(r, 2), {{0, 0}, {2, 20}});
    KFCurveFilterUnroll f;
    ASSERT_TRUE(f.Apply(*r, true));
    for (int a = 0; a < 3; ++a) {
        std::vector<double> t = Times(Axis(r, a));
        ASSERT_EQ(4u, t.size()) << a;
        EXPECT_NEAR(0.0, t[0], 1e-9);
        EXPECT_NEAR(0.5, t[1], 1e-9);
        EXPECT_NEAR(1.0, t[2], 1e-9);
        EXPECT_NEAR(2.0, t[3], 1e-9);
    }
    r->Destroy();
}

TEST(KFCurveFilterUnroll, ArrayFormLendsTheCurves) {
    KFCurve x, y, z;
    Keys(x, {{0, 0}, {1, 0}});
    Keys(y, {{0, 0}, {1, 0}});
    Keys(z, {{0, 0}, {1, 350}});
    KFCurve* lCurves[3] = {&x, &y, &z};
    KFCurveFilterUnroll f;
    ASSERT_TRUE(f.Apply(lCurves, 3));
    EXPECT_NEAR(-10.0, z.KeyGetPtr(1)->GetValue(), 1e-4);

    EXPECT_FALSE(f.Apply(lCurves, 2));
    EXPECT_EQ(2, f.GetLastErrorID());
    EXPECT_STREQ("Unroll Filter, Works only on rotation CurveNodes.", f.GetLastErrorString());
    EXPECT_FALSE(f.Apply(x));
    EXPECT_EQ(2, f.GetLastErrorID());
}

TEST(KFCurveFilterUnroll, Refusals) {
    KFCurveNode* t = Group("T", KFCL_ADD);
    Triples(t, {{0, 0, 0, 350}, {1, 0, 0, 10}});
    KFCurveFilterUnroll f;
    EXPECT_FALSE(f.Apply(*t, true));
    EXPECT_EQ(2, f.GetLastErrorID());
    EXPECT_EQ(350.0f, Axis(t, 2).KeyGetPtr(0)->GetValue());
    t->Destroy();

    KFCurveNode* r = Rotation();
    EXPECT_FALSE(f.Apply(*r, true));
    EXPECT_EQ(0, f.GetLastErrorID());
    EXPECT_STREQ("Unroll Filter, No key to be filtered.", f.GetLastErrorString());
    // A Y child without a curve.
    r->Get(1)->FCurveSet(nullptr, true);
    EXPECT_FALSE(f.Apply(*r, true));
    EXPECT_EQ(2, f.GetLastErrorID());
    r->Destroy();
}

TEST(KFCurveFilterUnroll, InterpolationQualityFactor) {
    KFCurveFilterUnroll f;
    KgeRVector a{10, 20, 30}, b{10, 20, 30};
    EXPECT_EQ(100.0, f.InterpolationQualityFactor(a, b));
    // A straight Euler path as long as the turn itself.
    KgeRVector c{0, 0, 0}, d{0, 0, 10};
    EXPECT_NEAR(1.0, f.InterpolationQualityFactor(c, d), 1e-9);
    // A whole turn is no rotation at all: the factor is about 0, never NaN.
    KgeRVector e{0, 0, 0}, g{360, 0, 0};
    double q = f.InterpolationQualityFactor(e, g);
    EXPECT_TRUE(std::isfinite(q));
    EXPECT_NEAR(0.0, q, 1e-6);
}

TEST(KFCurveFilterUnroll, PathTestKeepsTheOlderReference) {
    for (bool lTest : {false, true}) {
        KFCurveNode* r = Rotation();
        Triples(r, {{0, 0, 0, 0}, {1, 0, 0, 100}, {2, 0, 0, 200}});
        KFCurveFilterUnroll f;
        f.SetTestForPath(lTest);
        f.SetQualityTolerance(1000.0);  // every key fails the test
        ASSERT_TRUE(f.Apply(*r, true));
        // With the test the third key is made continuous with the first.
        EXPECT_NEAR(lTest ? -160.0 : 200.0, Axis(r, 2).KeyGetPtr(2)->GetValue(), 1e-3);
        r->Destroy();
    }
}

// Curves sharing their key times are unrolled where they stand; the result is
// the one the worked copy put back: the same keys and values, and a default
// at the first key's value from before. A user tangent on the last keys sends
// the same curves down the copy path, so the two are compared key by key.
TEST(KFCurveFilterUnroll, SynchronisedCurvesGiveWhatTheCopyGave) {
    struct Case {
        int mOrder;
        bool mTestForPath;
    };
    Case const kCases[] = {{0, false}, {0, true}, {5, false}, {12, false}};
    auto lFill = [](KFCurveNode* pNode, bool pUserEnd) {
        int const n = 70;  // past two blocks of keys
        for (int a = 0; a < 3; ++a) {
            KFCurve& c = Axis(pNode, a);
            c.KeyModifyBegin(n);
            for (int i = 0; i < n; ++i) {
                KFCurveKey* k = c.KeyGetPtr(i);
                k->Init();
                // Turns that wrap past +-180 and flip through 90 on Y.
                float lValue = (float)std::fmod(37.0 * i * (a + 1) + 170.0, 360.0) - 180.0f;
                k->Set(curvetest::Seconds(0.1 * i), lValue);
                if (pUserEnd && i == n - 1) k->SetTangeantMode(KFCURVE_TANGEANT_USER);
            }
            c.KeyModifyEnd(n);
            c.SetValue(-5.0f);
        }
    };
    for (Case const& lCase : kCases) {
        KFCurveNode* lInPlace = Rotation();
        KFCurveNode* lCopied = Rotation();
        lInPlace->SetRotationOrder(lCase.mOrder);
        lCopied->SetRotationOrder(lCase.mOrder);
        lFill(lInPlace, false);
        lFill(lCopied, true);
        float lFirst[3];
        for (int a = 0; a < 3; ++a) lFirst[a] = Axis(lInPlace, a).KeyGetPtr(0)->GetValue();
        for (KFCurveNode* lNode : {lInPlace, lCopied}) {
            KFCurveFilterUnroll f;
            f.SetTestForPath(lCase.mTestForPath);
            ASSERT_TRUE(f.Apply(*lNode, true)) << lCase.mOrder;
        }
        for (int a = 0; a < 3; ++a) {
            KFCurve& lOwn = Axis(lInPlace, a);
            KFCurve& lOther = Axis(lCopied, a);
            ASSERT_EQ(lOther.KeyGetCount(), lOwn.KeyGetCount()) << lCase.mOrder << " axis " << a;
            EXPECT_EQ(lFirst[a], lOwn.GetValue()) << lCase.mOrder << " axis " << a;
            EXPECT_EQ(lOther.GetValue(), lOwn.GetValue()) << lCase.mOrder << " axis " << a;
            bool lMoved = false;
            for (int i = 0; i < lOwn.KeyGetCount(); ++i) {
                KFCurveKey const* k = lOwn.KeyGetPtr(i);
                KFCurveKey const* o = lOther.KeyGetPtr(i);
                ASSERT_EQ(o->GetTime(), k->GetTime()) << i;
                ASSERT_EQ(o->GetValue(), k->GetValue()) << lCase.mOrder << " axis " << a << " key " << i;
                if (i + 1 == lOwn.KeyGetCount()) continue;  // its tangent mode differs by construction
                ASSERT_EQ(o->GetFlags(), k->GetFlags()) << i;
                for (int w = 0; w < 4; ++w) ASSERT_EQ(o->GetDataPtr()[w], k->GetDataPtr()[w]) << i;
                lMoved = lMoved || std::fabs(k->GetValue() - (float)std::fmod(37.0 * i * (a + 1) + 170.0, 360.0) +
                                             180.0f) > 1.0f;
            }
            if (lCase.mOrder != 12) {
                EXPECT_TRUE(lMoved) << "the fixture unrolls something, axis " << a;
            }
        }
        lInPlace->Destroy();
        lCopied->Destroy();
    }
}
