/*
 * Checks how a KFCurve turns times into values, slopes and key indexes, inside its keys and in the
 * extrapolated stretches around them. Tables of small curves carry results worked out by hand,
 * while loops over extreme times, weights and unordered keys ask mainly for results that are
 * finite or in range. Evaluation with a search hint is held against evaluation without one. The
 * last cases cover the sampling statistics and the index space that counts the extrapolated copies
 * as keys.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <random>

#include "curves/kfcurve.h"
#include "tests/curves/curvetestsupport.h"

namespace {

using curvetest::Fill;
using curvetest::Frames;
using curvetest::Seconds;

constexpr unsigned kC = KFCURVE_INTERPOLATION_CONSTANT;
constexpr unsigned kL = KFCURVE_INTERPOLATION_LINEAR;
constexpr unsigned kU = KFCURVE_INTERPOLATION_CUBIC;
constexpr unsigned kUser = KFCURVE_TANGEANT_USER;
// This count means no limit: repetition still runs at 1000.25 s, and KeyGetCountAll answers
// INT_MAX.
constexpr unsigned kEndless = 0xFFFFFFFFu;

void Linear(KFCurve& pCurve) { Fill(pCurve, {{0, 0, kL}, {1, 10, kL}}); }
// No slopes are given, so both ends are flat and the curve is the smooth step 3u^2 - 2u^3. At u =
// 0.25 that is 0.1875 - 0.03125 = 0.15625.
void FlatCubic(KFCurve& pCurve) { Fill(pCurve, {{0, 0, kU, kUser}, {1, 1, kU, kUser}}); }
// Weights of one third on both sides leave time undistorted, so the weighted curve must give the
// same values as FlatCubic. The weights are set after the fill because they belong to existing
// keys.
void WeightedCubic(KFCurve& pCurve) {
    FlatCubic(pCurve);
    pCurve.KeySetRightTangeantWeight(0, 1.0f / 3.0f);
    pCurve.KeySetLeftTangeantWeight(1, 1.0f / 3.0f);
}

struct EvaluateCase {
    char const* mName;
    void (*mBuild)(KFCurve&);
    // The table gives the modes as plain numbers: 1 holds the end value, 2 repeats, 3 mirrors and
    // 4 follows the end slope. The unknown modes 0 and 7 hold the end value too.
    unsigned mPre, mPreCount, mPost, mPostCount;
    double mSeconds;
    float mExpected;
};

TEST(KFCurveEvaluateTest, ValuesAndExtrapolation) {
    // Counts are in lengths of the curve, here 1 s. Keep slope with count 1 stops after one
    // length, so -3 s gives -10 and not -30. Mirroring turns every other copy: 1.25 s reads the
    // curve at 0.75 s and gives 7.5, while 2.25 s reads it at 0.25 s and gives 2.5.
    EvaluateCase const kCases[] = {
        {"linear inside", Linear, 1, 0, 1, 0, 0.25, 2.5f},
        {"constant before", Linear, 1, 0, 1, 0, -1, 0},
        {"constant after", Linear, 1, 0, 1, 0, 7, 10},
        {"keep slope, P 0", Linear, 4, 0, 1, 0, -1, 0},
        {"keep slope, P endless", Linear, 4, kEndless, 1, 0, -1, -10},
        {"keep slope, P 1, inside reach", Linear, 4, 1, 1, 0, -0.5, -5},
        {"keep slope, P 1, beyond reach", Linear, 4, 1, 1, 0, -3, -10},
        {"keep slope after, endless", Linear, 1, 0, 4, kEndless, 3, 30},
        {"keep slope after, Q 1", Linear, 1, 0, 4, 1, 3, 20},
        {"repetition after 1", Linear, 1, 0, 2, 2, 1.25, 2.5f},
        {"repetition after 2", Linear, 1, 0, 2, 2, 2.25, 2.5f},
        {"repetition past the count", Linear, 1, 0, 2, 2, 3.25, 10},
        {"repetition endless", Linear, 1, 0, 2, kEndless, 1000.25, 2.5f},
        {"mirror after 1", Linear, 1, 0, 3, 2, 1.25, 7.5f},
        {"mirror after 2", Linear, 1, 0, 3, 2, 2.25, 2.5f},
        {"repetition before", Linear, 2, 2, 1, 0, -0.25, 7.5f},
        {"repetition before, count 0", Linear, 2, 0, 1, 0, -0.25, 0},
        {"mirror before 1", Linear, 3, 2, 1, 0, -0.25, 2.5f},
        {"mirror before 2", Linear, 3, 2, 1, 0, -1.25, 7.5f},
        {"mirror before, past the count", Linear, 3, 2, 1, 0, -2.5, 0},
        {"unknown mode before", Linear, 0, 3, 1, 0, -1, 0},
        {"unknown mode after", Linear, 1, 0, 7, 3, 2.5, 10},
        {"cubic half", FlatCubic, 1, 0, 1, 0, 0.5, 0.5f},
        {"cubic quarter", FlatCubic, 1, 0, 1, 0, 0.25, 0.15625f},
        {"weighted half", WeightedCubic, 1, 0, 1, 0, 0.5, 0.5f},
        {"weighted quarter", WeightedCubic, 1, 0, 1, 0, 0.25, 0.15625f},
        {"constant next",
         [](KFCurve& c) {
             Fill(c, {{0, 1, kC}, {1, 5, kC}});
             // In this mode the interval already shows the value of its right-hand key, so 0.5 s
             // gives 5 and not 1.
             c.KeyGetPtr(0)->SetConstantMode(KFCURVE_CONSTANT_NEXT);
         },
         1, 0, 1, 0, 0.5, 5},
        {"constant standard", [](KFCurve& c) { Fill(c, {{0, 1, kC, 0}, {1, 5, kC, 0}}); }, 1, 0, 1, 0, 0.999, 1},
        {"one key", [](KFCurve& c) { Fill(c, {{1, 4}}); }, 2, 5, 3, 5, -20, 4},
        {"one key, keep slope", [](KFCurve& c) { Fill(c, {{1, 4}}); }, 4, 5, 4, 5, 20, 4},
    };
    for (EvaluateCase const& lCase : kCases) {
        KFCurve lCurve;
        lCase.mBuild(lCurve);
        lCurve.SetPreExtrapolation(lCase.mPre);
        lCurve.SetPreExtrapolationCount(lCase.mPreCount);
        lCurve.SetPostExtrapolation(lCase.mPost);
        lCurve.SetPostExtrapolationCount(lCase.mPostCount);
        EXPECT_NEAR(lCase.mExpected, lCurve.Evaluate(Seconds(lCase.mSeconds)), 2e-5) << lCase.mName;
        // The hint may speed up the search but must not change the result, so the same expectation
        // is used again.
        int lHint = 0;
        EXPECT_NEAR(lCase.mExpected, lCurve.Evaluate(Seconds(lCase.mSeconds), &lHint), 2e-5) << lCase.mName;
    }
}

TEST(KFCurveEvaluateTest, EmptyCurveAndTimeExtremes) {
    KFCurve lCurve;
    lCurve.SetValue(3.5f);
    EXPECT_EQ(3.5f, lCurve.Evaluate(Seconds(-4)));
    EXPECT_EQ(3.5f, lCurve.EvaluateIndex(2.0));
    // -1 tells that there are no keys. A curve with keys gives -0.5 or more, as checked below.
    EXPECT_EQ(-1.0, lCurve.KeyFindAll(Seconds(1)));

    Linear(lCurve);
    for (unsigned lMode : {0u, 1u, 2u, 3u, 4u, 9u}) {
        for (unsigned lCount : {0u, 1u, 3u, kEndless}) {
            lCurve.SetPreExtrapolation(lMode);
            lCurve.SetPreExtrapolationCount(lCount);
            lCurve.SetPostExtrapolation(lMode);
            lCurve.SetPostExtrapolationCount(lCount);
            // At these ends of the 64-bit range, plain signed arithmetic on times can overflow:
            // INT64_MIN has no positive counterpart, and subtracting a later key time from it does
            // not fit.
            for (int64_t lTicks : {KTime::kMinusInfinite, KTime::kInfinite, INT64_MIN, (int64_t)-1, (int64_t)0}) {
                float lValue = lCurve.Evaluate(KTime(lTicks));
                EXPECT_FALSE(std::isnan(lValue)) << lMode << " " << lCount << " " << lTicks;
                double lIndex = lCurve.KeyFindAll(KTime(lTicks));
                // Two keys have the indexes 0 and 1; times outside them may be reported up to half
                // an index beyond.
                EXPECT_TRUE(lIndex >= -0.5 && lIndex <= 1.5) << lIndex;
            }
        }
    }
    // Indexes outside the keys hold the end values.
    EXPECT_EQ(0.0f, lCurve.EvaluateIndex(-0.5));
    EXPECT_EQ(10.0f, lCurve.EvaluateIndex(1.5));
    EXPECT_EQ(0.0f, lCurve.EvaluateIndex(std::nan("")));
    EXPECT_EQ(10.0f, lCurve.EvaluateIndex(1e300));
}

TEST(KFCurveEvaluateTest, KeysOutOfOrderStaySafe) {
    // The bulk protocol does not check the order: equal and falling times
    // must still give indexes on the keys and finite slopes' arithmetic.
    std::mt19937 lRandom(3);
    for (int lRound = 0; lRound < 20; ++lRound) {
        KFCurve lCurve;
        int n = 2 + lRound;
        lCurve.KeyModifyBegin(n);
        for (int i = 0; i < n; ++i) {
            lCurve.KeyGetPtr(i)->Init();
            // Four possible times for up to 21 keys make duplicates and backward steps common. The
            // shift picks 2, 4 or 8 as the interpolation.
            lCurve.KeyGetPtr(i)->Set(KTime((int64_t)(lRandom() % 4) * KTime::kOneSecond), (float)(lRandom() % 9),
                                     1u << (1 + lRandom() % 3));
        }
        lCurve.KeyModifyEnd(n);
        // The first mode changes every round and the second every four rounds, so the first 16
        // rounds go through all pairs of the modes 1 to 4.
        lCurve.SetPreExtrapolation(1 + lRound % 4);
        lCurve.SetPostExtrapolation(1 + (lRound / 4) % 4);
        lCurve.SetPostExtrapolationCount(lRound % 3);
        for (int s = -3; s <= 6; ++s) {
            KTime t = Seconds(s * 0.7);
            double lIndex = lCurve.KeyFind(t);
            EXPECT_TRUE(lIndex >= -0.5 && lIndex <= n - 0.5) << lIndex;
            // The values are not checked, since unordered keys define no right answer; the calls
            // just have to return.
            lCurve.Evaluate(t);
            lCurve.EvaluateLeftDerivative(t);
            lCurve.EvaluateRightDerivative(t);
        }
        lCurve.KeyAdd(Seconds(1.5));
        // KeyAdd may reuse a key or add one, so a count of n or n + 1 passes and anything else
        // fails.
        EXPECT_EQ(n + 1 - (lCurve.KeyGetCount() == n ? 1 : 0), lCurve.KeyGetCount());
    }
}

TEST(KFCurveEvaluateTest, SecantOnTheWarp) {
    // With weights of one third the root found is 1 - u: 0.5 gives 0.5, but 0.25 gives 0.75. The
    // parameter thus runs against time.
    EXPECT_NEAR(0.5f, KFCurve::rtsec(KFCurve::CubicWarp, 0, 1, 0.5f, 1.0f / 3, 1.0f / 3), 1e-6);
    EXPECT_NEAR(0.75f, KFCurve::rtsec(KFCurve::CubicWarp, 0, 1, 0.25f, 1.0f / 3, 1.0f / 3), 1e-6);
    // Large weights fold the time curve back on itself: the secant may not
    // converge, but it stays in [0, 1] and never gives NaN.
    float const kWeights[] = {0.00010001f, 0.1f, 0.5f, 0.9f, 0.99f};
    for (float lWr : kWeights) {
        for (float lWl : kWeights) {
            for (int i = 0; i <= 20; ++i) {
                float u = i / 20.0f;
                float s = KFCurve::rtsec(KFCurve::CubicWarp, 0, 1, u, lWr, lWl);
                EXPECT_TRUE(s >= 0.0f && s <= 1.0f) << lWr << " " << lWl << " " << u << " " << s;
            }
        }
    }
    // A flat function: the denominator is zero at once.
    auto lFlat = [](float, float, float, float) { return 1.0f; };
    // The function is 1 at both ends, so there is no root to find and either end of the bracket is
    // accepted.
    float s = KFCurve::rtsec(lFlat, 0, 1, 0, 0, 0);
    EXPECT_TRUE(s == 0.0f || s == 1.0f);
}

TEST(KFCurveEvaluateTest, HeavyWeightsNeverGiveNaN) {
    KFCurve lCurve;
    Fill(lCurve, {{0, 0, kU, kUser, 5, -5}, {1, 1, kU, kUser, -5, 5}, {2, 0}});
    for (float lWeight : {0.0f, 0.5f, 0.99f, 1.0f}) {
        lCurve.KeySetRightTangeantWeight(0, lWeight);
        lCurve.KeySetLeftTangeantWeight(1, lWeight);
        for (int i = 0; i <= 100; ++i) {
            float lValue = lCurve.Evaluate(Seconds(i / 50.0));
            EXPECT_TRUE(std::isfinite(lValue)) << lWeight << " " << i;
            // The limit also catches values that are finite but have run away; the keys themselves
            // stay between 0 and 1.
            EXPECT_LT(std::fabs(lValue), 10.0f);
        }
    }
}

TEST(KFCurveEvaluateTest, SlopesAtTimes) {
    KFCurve lCurve;
    Fill(lCurve, {{0, 0, kL}, {2, 4, kL}, {3, 4, kU, kUser}, {4, 5, kU, kUser}});
    struct Case {
        double mSeconds;
        float mLeft, mRight;
    };
    // At a key the two sides can differ: at 2 s the left slope is 4 / 2 = 2 and the right one 0.
    // At 0 s the left slope is 2, taken from the first segment, while times before it give 0. At
    // 3.5 s the smooth step gives 6 * 0.5 * 0.5 = 1.5.
    Case const kCases[] = {
        {-1, 0, 0},  {0, 2, 2}, {1, 2, 2}, {2, 2, 0}, {2.5, 0, 0},
        {3.5, 1.5f, 1.5f},  // the smooth step from 4 to 5 with flat ends
        {4, 0, 0},   {9, 0, 0},
    };
    for (Case const& lCase : kCases) {
        EXPECT_NEAR(lCase.mLeft, lCurve.EvaluateLeftDerivative(Seconds(lCase.mSeconds)), 1e-5) << lCase.mSeconds;
        EXPECT_NEAR(lCase.mRight, lCurve.EvaluateRightDerivative(Seconds(lCase.mSeconds)), 1e-5) << lCase.mSeconds;
    }
    KFCurve lOne;
    Fill(lOne, {{0, 1, kL}});
    EXPECT_EQ(0.0f, lOne.EvaluateLeftDerivative(Seconds(0)));
}

TEST(KFCurveEvaluateTest, KeyAddAtTheCurvesValue) {
    KFCurve lCurve;
    Linear(lCurve);
    int lLast = 0;
    // No value is passed, so the new key takes the curve's own value there: halfway from 0 to 10
    // is 5. Its cubic interpolation and auto tangent are not inherited from the linear neighbours.
    EXPECT_EQ(1, lCurve.KeyAdd(Seconds(0.5), &lLast));
    ASSERT_EQ(3, lCurve.KeyGetCount());
    KFCurveKey* lKey = lCurve.KeyGetPtr(1);
    EXPECT_EQ(5.0f, lKey->GetValue());
    EXPECT_EQ(kU, lKey->GetInterpolation());
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, lKey->GetTangeantMode());
    KFCurve lEmpty;
    lEmpty.SetValue(2.0f);
    EXPECT_EQ(0, lEmpty.KeyAdd(Seconds(3)));
    EXPECT_EQ(2.0f, lEmpty.KeyGetPtr(0)->GetValue());
}

TEST(KFCurveEvaluateTest, SequentialEvaluationWithAHint) {
    KFCurve lCurve;
    lCurve.KeyModifyBegin(1000);
    for (int i = 0; i < 1000; ++i) {
        lCurve.KeyGetPtr(i)->Init();
        lCurve.KeyGetPtr(i)->Set(Frames(i), (float)(i % 7), kL);
    }
    lCurve.KeyModifyEnd(1000);
    int lHint = 0;
    // Steps of half a frame: an even i lands on key i / 2, so i = 20 expects 10 % 7 = 3, and the
    // last i, 1998, lands on key 999. For an odd i there is no expected number, just the
    // comparison with the call without a hint.
    for (int i = 0; i < 1999; ++i) {
        KTime t = KTime(Frames(i).Get() / 2);
        float lExpected = (i % 2 == 0) ? (float)((i / 2) % 7) : 0.0f;
        float lValue = lCurve.Evaluate(t, &lHint);
        if (i % 2 == 0) {
            EXPECT_EQ(lExpected, lValue) << i;
        }
        EXPECT_EQ(lValue, lCurve.Evaluate(t)) << "same value without the hint";
    }
}

TEST(KFCurveEvaluateTest, GuessWasData) {
    struct Case {
        char const* mName;
        std::function<void(KFCurve&)> mChange;
        int mExpected;
    };
    // Results as the cases show them: 2 for evenly spaced auto keys, 1 for uneven spacing, 0 once
    // a key is not cubic with an automatic tangent. A shift of one tick is tolerated, two are not.
    Case const kCases[] = {
        {"evenly sampled auto keys", [](KFCurve&) {}, 2},
        {"one interval 2 ticks off", [](KFCurve& c) { c.KeyGetPtr(5)->IncTime(KTime(2)); }, 1},
        {"one interval 1 tick off", [](KFCurve& c) { c.KeyGetPtr(5)->IncTime(KTime(1)); }, 2},
        {"one user key", [](KFCurve& c) { c.KeyGetPtr(4)->SetTangeantMode(KFCURVE_TANGEANT_USER); }, 0},
        {"one linear key", [](KFCurve& c) { c.KeyGetPtr(7)->SetInterpolation(kL); }, 0},
        {"auto-break keys", [](KFCurve& c) { c.KeyGetPtr(3)->SetTangeantMode(KFCURVE_TANGEANT_AUTO_BREAK); }, 2},
    };
    for (Case const& lCase : kCases) {
        KFCurve lCurve;
        for (int i = 0; i < 10; ++i) lCurve.KeyAppendFast(Frames(i), (float)i);
        lCase.mChange(lCurve);
        KTime lFirst, lInterval;
        EXPECT_EQ(lCase.mExpected, lCurve.GuessWasData(&lFirst, &lInterval)) << lCase.mName;
        // Both outputs are filled in whatever the result is. The changes leave keys 0 and 1 alone,
        // so the first interval stays one frame.
        EXPECT_EQ(KTime(0), lFirst);
        EXPECT_EQ(Frames(1), lInterval);
    }
    KFCurve lCurve;
    KTime lFirst(5), lInterval(5);
    EXPECT_EQ(1, lCurve.GuessWasData(&lFirst, &lInterval));
    EXPECT_EQ(KTime(0), lFirst);
    EXPECT_EQ(KTime(0), lInterval);
    lCurve.KeyAppendFast(Frames(3), 1);
    EXPECT_EQ(1, lCurve.GuessWasData(&lFirst, &lInterval));
    EXPECT_EQ(Frames(3), lFirst);
}

TEST(KFCurveEvaluateTest, AverageRate) {
    KFCurve lCurve;
    bool lEven = true;
    KTime lLastEven(-1), lLargest(-1);
    EXPECT_EQ(KTime(0), lCurve.KeyGetAverageRate(&lEven, &lLastEven, &lLargest));
    EXPECT_FALSE(lEven);
    // An empty curve leaves this output untouched, while the even flag and the largest interval
    // are reset.
    EXPECT_EQ(KTime(-1), lLastEven);
    EXPECT_EQ(KTime(0), lLargest);
    for (int lFrame : {0, 1, 3}) lCurve.KeyAppendFast(Frames(lFrame), 0);
    // The intervals are 1 and 2 frames, so the average is 3 / 2 frames; the largest is 2.
    EXPECT_EQ(KTime(Frames(3).Get() / 2), lCurve.KeyGetAverageRate(&lEven, &lLastEven, &lLargest));
    EXPECT_FALSE(lEven) << "the last interval against the final average";
    EXPECT_EQ(Frames(1), lLastEven);
    EXPECT_EQ(Frames(2), lLargest);
    EXPECT_EQ(KTime(Frames(3).Get() / 2), lCurve.KeyGetAverageRate());
}

TEST(KFCurveEvaluateTest, AllKeysIndexSpace) {
    KFCurve lCurve;
    EXPECT_EQ(0, lCurve.KeyGetCountAll());
    int lWhere = -1;
    lCurve.MapIndexAll(3, lWhere);
    EXPECT_EQ(nullptr, lCurve.KeyGetRawAll(0));
    EXPECT_EQ(KTime(0), lCurve.KeyGetTimeAll(2));

    // Equal end values: repetition is continuous, so every copy boundary has
    // one value (at a jump the index space shows the right-hand value).
    Fill(lCurve, {{0, 0, kL}, {1, 4, kL}, {3, 8, kL}, {4, 2, kL}, {6, 0, kL}});
    lCurve.SetPreExtrapolationCount(1);
    lCurve.SetPostExtrapolationCount(2);
    // Neighbouring copies share their boundary key, so each adds 5 - 1 = 4 keys: 4 before, 5 of
    // its own and 8 after make 17.
    EXPECT_EQ(17, lCurve.KeyGetCountAll());
    struct Case {
        int mIndex, mWhere;
    };
    // The second number names the zone: 0 before everything, 1 the copies in front, 2 the curve's
    // own keys (4 to 8), 3 the copies behind, 4 past the end.
    Case const kWhere[] = {{-1, 0}, {0, 1}, {3, 1}, {4, 2}, {8, 2}, {9, 3}, {16, 3}, {17, 4}, {99, 4}};
    for (Case const& lCase : kWhere) {
        int lKey = lCurve.MapIndexAll(lCase.mIndex, lWhere);
        EXPECT_EQ(lCase.mWhere, lWhere) << lCase.mIndex;
        EXPECT_TRUE(lKey >= 0 && lKey < 5);
    }
    EXPECT_EQ(2, lCurve.MapIndexAll(6, lWhere));
    EXPECT_EQ(Seconds(3), lCurve.KeyGetTimeAll(6));

    // Every copied key's time evaluates to that key's value under the time
    // mapping, and the times increase strictly.
    for (unsigned lMode : {2u, 3u}) {
        lCurve.SetPreExtrapolation(lMode);
        lCurve.SetPostExtrapolation(lMode);
        lCurve.SetPreExtrapolationCount(3);
        lCurve.SetPostExtrapolationCount(3);
        for (int i = 0; i < lCurve.KeyGetCountAll(); ++i) {
            KTime t = lCurve.KeyGetTimeAll(i);
            if (i > 0) {
                EXPECT_LT(lCurve.KeyGetTimeAll(i - 1), t) << lMode << " " << i;
            }
            EXPECT_NEAR(lCurve.KeyGetRawAll(i)->GetValue(), lCurve.Evaluate(t), 1e-4) << lMode << " " << i;
        }
    }
    lCurve.SetPreExtrapolationCount(kEndless);
    EXPECT_EQ(INT_MAX, lCurve.KeyGetCountAll());

    // A single key spans no time and so cannot be repeated: the count stays 1 despite five
    // requested copies, and the tried indexes lead to key 0 at its own time.
    KFCurve lOne;
    Fill(lOne, {{2, 7}});
    lOne.SetPreExtrapolation(2);
    lOne.SetPreExtrapolationCount(5);
    EXPECT_EQ(1, lOne.KeyGetCountAll());
    for (int i : {-1, 0, 1, 50}) {
        EXPECT_EQ(0, lOne.MapIndexAll(i, lWhere));
        EXPECT_EQ(7.0f, lOne.KeyGetRawAll(i)->GetValue());
        EXPECT_EQ(Seconds(2), lOne.KeyGetTimeAll(i));
    }
}

}  // namespace
