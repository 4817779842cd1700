/*
 * Checks the filter that adds keys to three rotation curves where the angles move too far between
 * two keys. The tests fill X, Y and Z, apply the filter through a rotation node or an array of
 * three curves, and inspect the new key times, values and tangent modes. The remaining cases cover
 * gaps that need no key, inputs that are refused with an error, and curves whose keys do not line
 * up.
 */
#include "curves/kfcurvefiltergimbalkiller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/curves/rotationnodesupport.h"

using namespace rotationtest;

TEST(KFCurveFilterGimbleKiller, SubdividesAWideGap) {
    KFCurveNode* r = Rotation();
    Triples(r, {{0, 0, 0, 0}, {1, 0, 0, 20}});
    KFCurveFilterGimbleKiller f;
    EXPECT_STREQ("Gimble Killer", f.GetName());
    EXPECT_TRUE(f.GetApplyKeySyncFilter());
    ASSERT_TRUE(f.Apply(*r, true));
    for (int a = 0; a < 3; ++a) {
        // Only Z moves, yet X and Y must receive the same key times.
        std::vector<double> t = Times(Axis(r, a));
        ASSERT_EQ(4u, t.size()) << a;
        EXPECT_NEAR(0.0, t[0], 1e-9);
        EXPECT_NEAR(0.25, t[1], 1e-9);
        // 0.625 lies halfway between the key added at 0.25 and the end at 1. The Z steps become 5,
        // 7.5 and 7.5, whose squares of 25 and 56.25 stay below the limit of 75 used in the last
        // test.
        EXPECT_NEAR(0.625, t[2], 1e-9);
        EXPECT_NEAR(1.0, t[3], 1e-9);
    }
    std::vector<double> z = Values(Axis(r, 2));
    EXPECT_NEAR(5.0, z[1], 0.1);
    EXPECT_NEAR(12.5, z[2], 0.2);
    EXPECT_NEAR(20.0, z[3], 1e-4);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, Axis(r, 2).KeyGetPtr(i)->GetTangeantMode());
        EXPECT_EQ((unsigned)KFCURVE_INTERPOLATION_CUBIC, Axis(r, 2).KeyGetPtr(i)->GetInterpolation());
    }
    r->Destroy();
}

TEST(KFCurveFilterGimbleKiller, CloseKeysAndTheTimeLimit) {
    struct Case {
        double t1, z1;
        size_t keys;
    };
    // A step of 8 squares to 64 and needs no key. 350 is first taken as -10, whose square of 100
    // is too much, but one halfway key cuts the step to 5.
    Case const kCases[] = {
        {1.0 / 2000.0, 90, 2},  // too close in time to subdivide
        {1.0, 8, 2},            // close enough in angle
        {1.0, 350, 3},          // continuous as -10: one halfway key
    };
    for (Case const& c : kCases) {
        KFCurveNode* r = Rotation();
        Triples(r, {{0, 0, 0, 0}, {c.t1, 0, 0, c.z1}});
        KFCurveFilterGimbleKiller f;
        ASSERT_TRUE(f.Apply(*r, true));
        // Adding 0u turns the int count into an unsigned one, so the comparison with size_t does
        // not mix signs.
        EXPECT_EQ(c.keys, Axis(r, 2).KeyGetCount() + 0u) << c.z1;
        r->Destroy();
    }
    // The continuity brings 350 after 0 to -10, close enough.
    KFCurveNode* r = Rotation();
    Triples(r, {{0, 0, 0, 10}, {1, 0, 0, 350}});
    KFCurveFilterGimbleKiller f;
    ASSERT_TRUE(f.Apply(*r, true));
    // The step from 10 to -10 may receive extra keys, so only a minimum count is required and the
    // last key is found through the count.
    ASSERT_GE(Axis(r, 2).KeyGetCount(), 2);
    EXPECT_NEAR(-10.0, Axis(r, 2).KeyGetPtr(Axis(r, 2).KeyGetCount() - 1)->GetValue(), 1e-3);
    r->Destroy();
}

TEST(KFCurveFilterGimbleKiller, Refusals) {
    KFCurveFilterGimbleKiller f;
    KFCurveNode* two = KFCurveNodeCreate("R", nullptr, KFCL_EULER_XYZ, 0);
    two->Add(KFCurveNodeCreate("X"));
    two->Add(KFCurveNodeCreate("Y"));
    EXPECT_FALSE(f.Apply(*two, true));
    EXPECT_EQ(2, f.GetLastErrorID());
    EXPECT_STREQ("Gimble Killer. ioCurveNode does not have 3 childs.", f.GetLastErrorString());
    two->Destroy();

    KFCurveNode* t = Group("T", KFCL_ADD);
    // The 90 step would be subdivided on a rotation node; the count of 2 after the refusal shows
    // that the curves were left alone.
    Triples(t, {{0, 0, 0, 0}, {1, 0, 0, 90}});
    EXPECT_FALSE(f.Apply(*t, true));
    EXPECT_EQ(3, f.GetLastErrorID());
    EXPECT_STREQ("Gimble Killer. Not a Rotation node!", f.GetLastErrorString());
    EXPECT_EQ(2, Axis(t, 2).KeyGetCount());
    t->Destroy();

    KFCurveNode* r = Rotation();
    EXPECT_FALSE(f.Apply(*r, true));
    EXPECT_EQ(0, f.GetLastErrorID());
    EXPECT_STREQ("No key", f.GetLastErrorString());
    r->Destroy();

    KFCurve x, y, z;
    KFCurve* lCurves[3] = {&x, &y, &z};
    // The array form reports its own message, while the single-curve form below gives the plain
    // table text of error 2.
    EXPECT_FALSE(f.Apply(lCurves, 2));
    EXPECT_STREQ("Need 3 KFCurve to apply a gimble killer filter.", f.GetLastErrorString());
    EXPECT_FALSE(f.Apply(x));
    EXPECT_EQ(2, f.GetLastErrorID());
    EXPECT_STREQ("Not 3 curve", f.GetLastErrorString());
}

TEST(KFCurveFilterGimbleKiller, UnsynchronisedCurvesStayInBounds) {
    // Without key sync the method walks X's keys; Y and Z have fewer.
    KFCurveNode* r = Rotation();
    // X has four keys, Y has one and Z none, so an index valid for X is out of range on the
    // others.
    Keys(Axis(r, 0), {{0, 0}, {1, 40}, {2, 80}, {3, 120}});
    Keys(Axis(r, 1), {{0, 0}});
    KFCurveFilterGimbleKiller f;
    f.SetApplyKeySyncFilter(false);
    ASSERT_TRUE(f.Apply(*r, true));
    for (int a = 0; a < 3; ++a)
        for (double v : Values(Axis(r, a))) EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(Axis(r, 0).KeyGetCount(), 4);
    r->Destroy();
}

TEST(KFCurveFilterGimbleKiller, ArrayFormAndHalfTurns) {
    KFCurve x, y, z;
    Keys(x, {{0, 0}, {1, 0}});
    Keys(y, {{0, 0}, {1, 0}});
    Keys(z, {{0, 0}, {1, 180}});
    KFCurve* lCurves[3] = {&x, &y, &z};
    KFCurveFilterGimbleKiller f;
    ASSERT_TRUE(f.Apply(lCurves, 3));
    EXPECT_GT(z.KeyGetCount(), 2);
    // Steps stay within the distance limit, all values finite.
    for (int i = 1; i < z.KeyGetCount(); ++i) {
        // The distance is the sum of the squared steps on the three axes, so 75 limits a squared
        // value. Indexing x and y with z's count relies on the three curves having matching keys
        // after Apply.
        double d = 0.0;
        KFCurve* c[3] = {&x, &y, &z};
        for (KFCurve* lCurve : c) {
            double v = lCurve->KeyGetPtr(i)->GetValue() - lCurve->KeyGetPtr(i - 1)->GetValue();
            d += v * v;
        }
        EXPECT_TRUE(std::isfinite(d));
        EXPECT_LT(d, 75.0 + 1e-3) << i;
    }
}
