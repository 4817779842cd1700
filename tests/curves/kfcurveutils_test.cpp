/*
 * Runs the curve utilities on small hand-built curves and checks what they return, write and leave
 * alone. Most tests fill a source curve, call one utility and compare the destination's key times
 * as exact ticks, then its values, kinds or slopes. Curves are often filled again within a test,
 * so a later block depends on Fill replacing the earlier keys. The last error belongs to
 * KFCurveUtils itself and not to a curve, so the order of calls matters where it is read. Refusal
 * tests put a key in the destination first, to show that a failed call keeps it.
 */
#include "curves/kfcurveutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "tests/curves/curvetestsupport.h"

using curvetest::Fill;
using curvetest::KeyRow;
using curvetest::Seconds;

namespace {

// Collects the times in key order, so that comparing the result with a list checks the number of
// keys, their order and their exact ticks at once.
std::vector<KTime> TimesUtils(KFCurve& pCurve) {
    std::vector<KTime> lTimes;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) lTimes.push_back(pCurve.KeyGetPtr(i)->GetTime());
    return lTimes;
}

// Expected times go through Seconds and are then compared as ticks without tolerance.
std::vector<KTime> SecondsList(std::initializer_list<double> pSeconds) {
    std::vector<KTime> lTimes;
    for (double s : pSeconds) lTimes.push_back(Seconds(s));
    return lTimes;
}

constexpr unsigned kCubicUtils = KFCURVE_INTERPOLATION_CUBIC;
constexpr unsigned kLinearUtils = KFCURVE_INTERPOLATION_LINEAR;
constexpr unsigned kConstant = KFCURVE_INTERPOLATION_CONSTANT;
constexpr unsigned kUserUtils = KFCURVE_TANGEANT_USER;
constexpr unsigned kBreakUtils = KFCURVE_TANGEANT_BREAK;

}  // namespace

// ---------------------------------------------------------------- comparing

TEST(KFCurveUtilsCompare, SensitiveToWhatShapesTheCurveOnly) {
    // One change made to the second of two identical curves, with the answer the comparison must
    // then give.
    struct Case {
        char const* mName;
        std::function<void(KFCurve&)> mChange;
        bool mEqual;
    };
    // The first two changes must go unnoticed and the rest must not. 1.0000001f rounds to the
    // float next above 1, so key values are compared without tolerance, and one tick is enough for
    // times.
    std::vector<Case> lCases = {
        {"tangent weight", [](KFCurve& c) { c.KeySetRightTangeantWeight(1, 0.6f); }, true},
        {"auto parameter", [](KFCurve& c) { c.KeyGetPtr(0)->SetDataFloat(KFCURVEKEY_RIGHT_AUTO, 0.5f); }, true},
        {"key one tick later", [](KFCurve& c) { c.KeyGetPtr(2)->SetTime(c.KeyGetPtr(2)->GetTime() + KTime(1)); },
         false},
        {"default value", [](KFCurve& c) { c.SetValue(c.GetValue() + 1e-6f); }, false},
        {"key value", [](KFCurve& c) { c.KeyGetPtr(0)->SetValue(1.0000001f); }, false},
        {"interpolation", [](KFCurve& c) { c.KeyGetPtr(0)->SetInterpolation(kLinearUtils); }, false},
        {"user slope", [](KFCurve& c) { c.KeyGetPtr(1)->SetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE, 2.5f); }, false},
        {"TCB bias", [](KFCurve& c) { c.KeyGetPtr(2)->SetDataFloat(KFCURVEKEY_TCB_BIAS, 0.25f); }, false},
        {"one key fewer", [](KFCurve& c) { c.KeyRemove(3); }, false},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KFCurve a, b;
        for (KFCurve* c : {&a, &b}) {
            // The keys are laid out for the changes: key 1 has user slopes for the slope case, key
            // 2 gets TCB data for the bias case, and key 3 is there to be removed.
            Fill(*c, {{0, 1.0f}, {1, 2.0f, kCubicUtils, kUserUtils, 1.0f, 2.0f}, {2, 0.0f}, {3, 4.0f}});
            curvetest::FillTCB(*c, 2, 2, 0.0f, 0.1f, 0.2f, 0.3f);
        }
        // The two must be equal before the change, or an unequal answer afterwards would prove
        // nothing.
        ASSERT_TRUE(KFCurveUtils::CompareCurve(&a, &b));
        lCase.mChange(b);
        // Asked in both orders, since the answer must not depend on which curve comes first.
        EXPECT_EQ(lCase.mEqual, KFCurveUtils::CompareCurve(&a, &b));
        EXPECT_EQ(lCase.mEqual, KFCurveUtils::CompareCurve(&b, &a));
    }
    // Two null pointers count as equal, but a null and a curve without keys do not.
    KFCurve c;
    EXPECT_FALSE(KFCurveUtils::CompareCurve(&c, nullptr));
    EXPECT_TRUE(KFCurveUtils::CompareCurve(nullptr, nullptr));
}

// ---------------------------------------------------------------- global kind and counts

TEST(KFCurveUtilsGlobal, MixedKindsAndEmptyCurveRecordTheirErrors) {
    KFCurve lEmpty;
    // Starts at a value no result here has, so that the 0 written for the empty curve can be seen
    // although the call returns false.
    unsigned lKind = 99;
    EXPECT_FALSE(KFCurveUtils::GetGlobalInterpolation(lKind, lEmpty));
    EXPECT_EQ(0u, lKind);
    EXPECT_EQ(0, KFCurveUtils::GetLastErrorID());
    EXPECT_STREQ("KFCurveFilter, No key to be filtered.", KFCurveUtils::GetLastErrorString());

    KFCurve lMixed;
    Fill(lMixed, {{0, 0.0f}, {1, 1.0f}, {2, 2.0f, kLinearUtils}});
    // Mixed kinds are not a failure: the call returns true and fills lKind, and only the recorded
    // error tells the caller that the keys disagree. A caller that checks just the return value
    // misses it.
    EXPECT_TRUE(KFCurveUtils::GetGlobalInterpolation(lKind, lMixed));
    EXPECT_EQ(12u, lKind);
    EXPECT_EQ(1, KFCurveUtils::GetLastErrorID());
    EXPECT_STREQ("KFCurveFilter, No single interpolation type.", KFCurveUtils::GetLastErrorString());

    unsigned lMode = 0;
    // A break key followed by a user key reports break, again with a true result and an error
    // beside it.
    Fill(lMixed, {{0, 0.0f, kCubicUtils, kBreakUtils}, {1, 1.0f, kCubicUtils, kUserUtils}});
    EXPECT_TRUE(KFCurveUtils::GetGlobalTangeant(lMode, lMixed));
    EXPECT_EQ((unsigned)kBreakUtils, lMode);
    EXPECT_STREQ("KFCurveFilter, No single tangeant mode.", KFCurveUtils::GetLastErrorString());

    // A success leaves the earlier error in place.
    KFCurveUtils::GetError().SetLastError(4, "earlier");
    Fill(lMixed, {{0, 0.0f}, {1, 1.0f}});
    EXPECT_TRUE(KFCurveUtils::GetGlobalInterpolation(lKind, lMixed));
    EXPECT_EQ((unsigned)kCubicUtils, lKind);
    EXPECT_STREQ("earlier", KFCurveUtils::GetLastErrorString());
    // The text looked up by id is separate from the message recorded with an error: id 1 reads
    // differently here from the string that came with it above.
    EXPECT_STREQ("Multiple interpolation or tangeants types", KFCurveUtils::GetError().GetErrorString(1));
    EXPECT_STREQ("Left unchanged", KFCurveUtils::GetError().GetErrorString(4));
}

// The two curves together fix the order of the seven slots: constant, linear, cubic auto, cubic
// auto-break, cubic user, cubic break, cubic TCB. In the second curve the two user keys give the 2
// in slot 4 and the single break key the 1 in slot 5.
TEST(KFCurveUtilsGlobal, CountVector) {
    KFCurve c;
    Fill(c, {{0, 0.0f, kConstant}, {1, 1.0f, kCubicUtils, KFCURVE_TANGEANT_AUTO_BREAK}, {2, 2.0f, kCubicUtils, KFCURVE_TANGEANT_TCB}});
    // Filled with nines so that a slot left unwritten would show. The second call reuses the array
    // with the first counts still in it, so counting must start from zero each time.
    int lCounts[7] = {9, 9, 9, 9, 9, 9, 9};
    ASSERT_TRUE(KFCurveUtils::GetInterpolationAndTangeantCount(c, lCounts));
    EXPECT_EQ(std::vector<int>({1, 0, 0, 1, 0, 0, 1}), std::vector<int>(lCounts, lCounts + 7));

    Fill(c, {{0, 0.0f, kLinearUtils}, {1, 1.0f}, {2, 2.0f, kCubicUtils, kUserUtils}, {3, 2.0f, kCubicUtils, kBreakUtils}, {4, 2.0f, kCubicUtils, kUserUtils}});
    ASSERT_TRUE(KFCurveUtils::GetInterpolationAndTangeantCount(c, lCounts));
    EXPECT_EQ(std::vector<int>({0, 1, 1, 0, 2, 1, 0}), std::vector<int>(lCounts, lCounts + 7));
    EXPECT_FALSE(KFCurveUtils::GetInterpolationAndTangeantCount(c, nullptr));
}

// ---------------------------------------------------------------- converting

TEST(KFCurveUtilsConvert, LinearToCubicFillsSegmentsAtThePeriod) {
    KFCurve lSource, lDestination;
    Fill(lSource, {{0, 0.0f, kLinearUtils}, {1, 2.0f, kLinearUtils}, {2.25, 0.0f, kLinearUtils}});
    // The default value is no key, so it has to be carried over separately; it is checked below.
    lSource.SetValue(5.0f);
    ASSERT_TRUE(KFCurveUtils::ConvertCurve(lSource, lDestination, kCubicUtils, KFCURVE_TANGEANT_AUTO, Seconds(0.5)));
    // The half-second steps add 0.5 in the first segment and 1.5 and 2 in the second. The source
    // key at 2.25 stays, which makes the last step a short one of 0.25.
    EXPECT_EQ(SecondsList({0, 0.5, 1, 1.5, 2, 2.25}), TimesUtils(lDestination));
    // Halfway along the line from 0 to 2.
    EXPECT_FLOAT_EQ(1.0f, lDestination.KeyGetPtr(1)->GetValue());
    EXPECT_FLOAT_EQ(5.0f, lDestination.GetValue());
    for (int i = 0; i < lDestination.KeyGetCount(); ++i) {
        EXPECT_EQ(kCubicUtils, lDestination.KeyGetPtr(i)->GetInterpolation());
        EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, lDestination.KeyGetPtr(i)->GetTangeantMode());
    }
}

TEST(KFCurveUtilsConvert, AutoToUserKeepsTheShape) {
    KFCurve lSource, lDestination;
    Fill(lSource, {{0, 0.0f}, {1, 3.0f}, {2, -1.0f}, {3, 2.0f}});
    ASSERT_TRUE(KFCurveUtils::ConvertCurve(lSource, lDestination, kCubicUtils, kUserUtils, Seconds(0.1)));
    // No keys are added between the four, although the period of 0.1 would allow many: user slopes
    // can hold the shape of an auto curve by themselves.
    ASSERT_EQ(4, lDestination.KeyGetCount());
    for (int i = 0; i < 4; ++i) EXPECT_EQ((unsigned)kUserUtils, lDestination.KeyGetPtr(i)->GetTangeantMode());
    // Steps of 0.07 land mostly between the keys, where a wrong slope would show; at the keys the
    // values alone would agree.
    for (double s = 0.0; s < 3.0; s += 0.07) EXPECT_NEAR(lSource.Evaluate(Seconds(s)), lDestination.Evaluate(Seconds(s)), 1e-4);
}

TEST(KFCurveUtilsConvert, RefusesPeriodsThatWouldNeverAdvance) {
    KFCurve lSource, lDestination;
    Fill(lSource, {{0, 0.0f, kLinearUtils}, {1, 1.0f, kLinearUtils}});
    // A key to be lost: a conversion that cleared its destination before checking the period would
    // fail the checks below.
    Fill(lDestination, {{5, 7.0f}});
    // Stepping by zero stays in place and stepping by a negative period moves away from the
    // segment's end.
    for (KTime lPeriod : {KTime(0), KTime(-1)}) {
        EXPECT_FALSE(KFCurveUtils::ConvertCurve(lSource, lDestination, kCubicUtils, kUserUtils, lPeriod));
        ASSERT_EQ(1, lDestination.KeyGetCount());
        EXPECT_FLOAT_EQ(7.0f, lDestination.KeyGetPtr(0)->GetValue());
    }
    // A whole-time-line segment at one tick is refused too, not built.
    Fill(lSource, {{0, 0.0f, kLinearUtils}, {1, 1.0f, kLinearUtils}});
    // With the two keys at the ends of the time line, a step of one tick would ask for more keys
    // than could ever be stored, so the size has to be judged before any key is made.
    lSource.KeyGetPtr(0)->SetTime(KTime(KTime::kMinusInfinite));
    lSource.KeyGetPtr(1)->SetTime(KTime(KTime::kInfinite));
    EXPECT_FALSE(KFCurveUtils::ConvertCurve(lSource, lDestination, kCubicUtils, kUserUtils, KTime(1)));
    EXPECT_EQ(1, lDestination.KeyGetCount());
}

// ---------------------------------------------------------------- resampling

TEST(KFCurveUtilsResample, GridWithAndWithoutTheStop) {
    KFCurve lSource, lDestination;
    Fill(lSource, {{0, 0.0f, kLinearUtils}, {2, 2.0f, kLinearUtils}});
    KTime lPeriod = Seconds(0.3);
    struct Case {
        KTime mStop;
        bool mIncludeStop;
        // Number of samples at whole multiples of the period from the start, which is 0.
        int mOnGrid;
        // Whether one more key is expected at the stop, off the grid.
        bool mStopKey;
    };
    // With a period of 0.3 and a stop at 1.0 the grid gives 0, 0.3, 0.6 and 0.9, and asking for
    // the stop adds a fifth key at 1.0. With the stop at three periods the fourth sample already
    // lies on it: it is not doubled when the stop is asked for, and it is kept when it is not.
    std::vector<Case> lCases = {
        {Seconds(1.0), false, 4, false},
        {Seconds(1.0), true, 4, true},
        {lPeriod * 3, true, 4, false},  // the stop is on the grid
        {lPeriod * 3, false, 4, false},
    };
    for (Case lCase : lCases) {
        KTime lStart(0);
        std::vector<KTime> lExpected;
        // Multiples are taken in ticks, so no rounding of seconds enters the expected times.
        for (int i = 0; i < lCase.mOnGrid; ++i) lExpected.push_back(lPeriod * i);
        if (lCase.mStopKey) lExpected.push_back(lCase.mStop);
        ASSERT_TRUE(KFCurveUtils::Resample(lSource, lDestination, lStart, lCase.mStop, lPeriod, kLinearUtils,
                                           KFCURVE_TANGEANT_AUTO, lCase.mIncludeStop));
        EXPECT_EQ(lExpected, TimesUtils(lDestination));
        for (int i = 0; i < lDestination.KeyGetCount(); ++i) {
            KFCurveKey const* k = lDestination.KeyGetPtr(i);
            EXPECT_FLOAT_EQ(lSource.Evaluate(k->GetTime()), k->GetValue());
            EXPECT_EQ(kLinearUtils, k->GetInterpolation());
        }
    }
}

TEST(KFCurveUtilsResample, RefusalsLeaveTheDestination) {
    KFCurve lSource, lDestination;
    Fill(lSource, {{0, 0.0f}, {1, 1.0f}});
    Fill(lDestination, {{3, 3.0f}});
    struct Case {
        KTime mStart, mStop, mPeriod;
    };
    // In order: an empty range, a reversed one, a zero period, a negative period, and a range with
    // far too many samples.
    std::vector<Case> lCases = {
        {Seconds(1), Seconds(1), Seconds(0.1)},
        {Seconds(1), Seconds(0), Seconds(0.1)},
        {Seconds(0), Seconds(1), KTime(0)},
        {Seconds(0), Seconds(1), KTime(-5)},
        {KTime(KTime::kMinusInfinite), KTime(KTime::kInfinite), KTime(1)},
    };
    for (Case lCase : lCases) {
        // Both overloads must refuse: this one takes the kinds from the source, the next one gets
        // them from the caller.
        EXPECT_FALSE(KFCurveUtils::Resample(lSource, lDestination, lCase.mStart, lCase.mStop, lCase.mPeriod, true));
        EXPECT_FALSE(KFCurveUtils::Resample(lSource, lDestination, lCase.mStart, lCase.mStop, lCase.mPeriod, kCubicUtils,
                                            kUserUtils, false));
        ASSERT_EQ(1, lDestination.KeyGetCount());
        EXPECT_EQ(Seconds(3), lDestination.KeyGetPtr(0)->GetTime());
    }
}

// The samples of user-slope segments carry the source's slopes on both
// sides, so that they evaluate like the source between the samples too.
TEST(KFCurveUtilsResample, SourceKindsEvaluateLikeTheSource) {
    KFCurve lSource, lDestination;
    Fill(lSource, {{0, 0.0f, kCubicUtils, kBreakUtils, 4.0f, -2.0f},
                   {1, 1.0f, kCubicUtils, kUserUtils, 1.0f, 3.0f},
                   {2, 0.0f, kLinearUtils},
                   {3, 2.0f, kConstant},
                   {4, 5.0f}});
    KTime lStart(0), lStop = Seconds(4.5), lPeriod = Seconds(0.25);
    ASSERT_TRUE(KFCurveUtils::Resample(lSource, lDestination, lStart, lStop, lPeriod, true));
    // 4.5 seconds in steps of 0.25 make 18 intervals, hence 19 samples with both ends.
    EXPECT_EQ(19, lDestination.KeyGetCount());
    // A sample takes its kind from the source segment it falls in: sample 1 is at 0.25 in the
    // break segment, sample 8 at 2 seconds where the linear one starts, sample 12 at 3 seconds
    // where the constant one starts.
    EXPECT_EQ((unsigned)kBreakUtils, lDestination.KeyGetPtr(1)->GetTangeantMode());
    EXPECT_EQ(kLinearUtils, lDestination.KeyGetPtr(8)->GetInterpolation());
    EXPECT_EQ(kConstant, lDestination.KeyGetPtr(12)->GetInterpolation());
    // Stops at 2 seconds, so it covers just the two segments with slopes of their own.
    for (double s = 0.0; s < 2.0; s += 0.01) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(lSource.Evaluate(Seconds(s)), lDestination.Evaluate(Seconds(s)), 2e-5);
    }
    // Data word 0 is the right slope at the sample.
    EXPECT_NEAR(lSource.EvaluateRightDerivative(Seconds(0.25)), lDestination.KeyGetPtr(1)->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE), 1e-5);
}

// ---------------------------------------------------------------- merging

TEST(KFCurveUtilsMerge, Cases) {
    struct Case {
        char const* mName;
        std::vector<double> mBase, mInserted, mResult;
    };
    // The inserted curve replaces the whole span from its first to its last key, both ends
    // included. Inserting 1.5 and 2.5 drops the base key at 2; inserting 1 and 3 drops 1, 2 and 3
    // and puts its own two in their place. Base keys outside the span stay, and an empty inserted
    // curve has no span and drops nothing.
    std::vector<Case> lCases = {
        {"inside", {0, 1, 2, 3, 4}, {1.5, 2.5}, {0, 1, 1.5, 2.5, 3, 4}},
        {"on base keys", {0, 1, 2, 3, 4}, {1, 3}, {0, 1, 3, 4}},
        {"covering", {1, 2}, {0, 5}, {0, 5}},
        {"before", {2, 3}, {0, 1}, {0, 1, 2, 3}},
        {"after", {0, 1}, {2, 3}, {0, 1, 2, 3}},
        {"no base", {}, {1, 2}, {1, 2}},
        {"nothing inserted", {1, 2}, {}, {1, 2}},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        KFCurve lBase, lInserted, lResult;
        // The keys are set between KeyModifyBegin and KeyModifyEnd with the same count; an empty
        // list passes 0 and sets none.
        auto Build = [](KFCurve& c, std::vector<double> const& pTimes, float pValue) {
            c.KeyModifyBegin((int)pTimes.size());
            for (size_t i = 0; i < pTimes.size(); ++i) c.KeyGetPtr((int)i)->Set(Seconds(pTimes[i]), pValue);
            c.KeyModifyEnd((int)pTimes.size());
        };
        Build(lBase, lCase.mBase, 1.0f);
        Build(lInserted, lCase.mInserted, 2.0f);
        KFCurveUtils::Merge(lBase, lInserted, lResult);
        std::vector<KTime> lExpected;
        for (double s : lCase.mResult) lExpected.push_back(Seconds(s));
        EXPECT_EQ(lExpected, TimesUtils(lResult));
        // The same into the base itself.
        KFCurveUtils::Merge(lBase, lInserted, lBase);
        EXPECT_EQ(lExpected, TimesUtils(lBase));
    }
}

// Cutting into a base segment with user slopes must not bend what is left of it. The piece before
// the insertion ends with the base's slope at 0.5, and the piece after it starts with the base's
// slope at 1.5.
TEST(KFCurveUtilsMerge, SeamsKeepTheBaseSlopes) {
    KFCurve lBase, lInserted, lResult;
    Fill(lBase, {{0, 0.0f, kCubicUtils, kUserUtils, 2.0f, 2.0f},
                 {2, 4.0f, kCubicUtils, kUserUtils, -1.0f, -3.0f},
                 {4, 0.0f, kCubicUtils, kUserUtils, 0.0f, 0.0f}});
    Fill(lInserted, {{0.5, 9.0f, kLinearUtils}, {1.5, 9.0f, kLinearUtils}});
    float lIn = lBase.EvaluateRightDerivative(Seconds(0.5));
    float lOut = lBase.EvaluateLeftDerivative(Seconds(1.5));
    KFCurveUtils::Merge(lBase, lInserted, lResult);
    ASSERT_EQ(SecondsList({0, 0.5, 1.5, 2, 4}), TimesUtils(lResult));
    EXPECT_FLOAT_EQ(lIn, lResult.KeyGetPtr(0)->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
    EXPECT_FLOAT_EQ(2.0f, lResult.KeyGetPtr(0)->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE));
    // The last inserted key starts the segment that leads back to the base key at 2. It therefore
    // gives up its linear kind for cubic with broken slopes: the base's slope at 1.5 on leaving,
    // and the 2 that key 0 of the base held for arriving at 2 seconds.
    KFCurveKey const* lLast = lResult.KeyGetPtr(2);
    EXPECT_EQ(kCubicUtils, lLast->GetInterpolation());
    EXPECT_EQ((unsigned)kBreakUtils, lLast->GetTangeantMode());
    EXPECT_FLOAT_EQ(lOut, lLast->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE));
    EXPECT_FLOAT_EQ(2.0f, lLast->GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
    // The slopes are also read back as derivatives, to show that the stored words really take
    // effect on both sides.
    EXPECT_FLOAT_EQ(lOut, lResult.KeyGetRightDerivative(2));
    EXPECT_FLOAT_EQ(lIn, lResult.KeyGetLeftDerivative(1));

    // Auto base keys get no seam slopes.
    Fill(lBase, {{0, 0.0f}, {2, 4.0f}, {4, 0.0f}});
    KFCurveUtils::Merge(lBase, lInserted, lResult);
    // The last inserted key stays linear here, where the user-slope base turned it into cubic.
    EXPECT_EQ(kLinearUtils, lResult.KeyGetPtr(2)->GetInterpolation());
}

// ---------------------------------------------------------------- time offsets

TEST(KFCurveUtilsOffsets, BeforeAndAfterTheKeys) {
    // The offset is what must be added to the time to reach the nearest end key, and 0 when there
    // are no keys or the time is not beyond that end. With keys at 2 and 4, time 0.5 gives +1.5
    // before and time 5 gives -1 after.
    KFCurve c;
    KTime t = Seconds(0.5);
    EXPECT_EQ(KTime(0), KFCurveUtils::FindTimeOffsetBefore(c, t));
    EXPECT_EQ(KTime(0), KFCurveUtils::FindTimeOffsetAfter(c, t));
    Fill(c, {{2, 0.0f}, {4, 1.0f}});
    EXPECT_EQ(Seconds(2) - Seconds(0.5), KFCurveUtils::FindTimeOffsetBefore(c, t));
    t = Seconds(3);
    EXPECT_EQ(KTime(0), KFCurveUtils::FindTimeOffsetBefore(c, t));
    EXPECT_EQ(KTime(0), KFCurveUtils::FindTimeOffsetAfter(c, t));
    t = Seconds(5);
    EXPECT_EQ(Seconds(4) - Seconds(5), KFCurveUtils::FindTimeOffsetAfter(c, t));
    // Distances from the open ends do not wrap.
    t = KTime(KTime::kMinusInfinite);
    EXPECT_EQ(KTime(KTime::kInfinite), KFCurveUtils::FindTimeOffsetBefore(c, t));
    // Negative key times push the distance from the infinite end below the lowest time, which must
    // clamp. Moving the first key before the second keeps the keys in order throughout.
    c.KeyGetPtr(0)->SetTime(Seconds(-4));
    t = KTime(KTime::kInfinite);
    c.KeyGetPtr(1)->SetTime(Seconds(-2));
    EXPECT_EQ(KTime(KTime::kMinusInfinite), KFCurveUtils::FindTimeOffsetAfter(c, t));
}

// ---------------------------------------------------------------- tree conversion

TEST(KFCurveUtilsTree, ConvertsEveryCurveOfADeepTree) {
    // Curves sit at the root, on a side branch and at the far tip, with cubic auto, TCB and
    // constant keys among them, so the walk has to reach siblings as well as depth.
    KFCurveNode* lRoot = KFCurveNodeCreate("Root");
    lRoot->FCurveReplace(KFCurveCreate());
    Fill(*lRoot->FCurveGet(), {{0, 0.0f}, {1, 1.0f}});
    KFCurveNode* lSide = KFCurveNodeCreate("Side");
    lSide->FCurveReplace(KFCurveCreate());
    Fill(*lSide->FCurveGet(), {{0, 0.0f, kCubicUtils, KFCURVE_TANGEANT_TCB}});
    lRoot->Add(lSide);
    // A chain far deeper than any stack would allow by recursion.
    KFCurveNode* lTip = lRoot;
    // Each new node becomes the parent of the next, which puts the tip 100000 levels below the
    // root.
    for (int i = 0; i < 100000; ++i) {
        KFCurveNode* lChild = KFCurveNodeCreate("C");
        lTip->Add(lChild);
        lTip = lChild;
    }
    lTip->FCurveReplace(KFCurveCreate());
    Fill(*lTip->FCurveGet(), {{0, 0.0f}, {2, 1.0f, kConstant}});
    KFCurveUtils::ConvertCurveInterpolationRecursive(kLinearUtils, KFCURVE_TANGEANT_AUTO, *lRoot);
    for (KFCurve* c : {lRoot->FCurveGet(), lSide->FCurveGet(), lTip->FCurveGet()}) {
        for (int i = 0; i < c->KeyGetCount(); ++i) {
            EXPECT_EQ(kLinearUtils, c->KeyGetPtr(i)->GetInterpolation());
            EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, c->KeyGetPtr(i)->GetTangeantMode());
        }
    }
    // Only the root is destroyed; the side node and the chain hang below it.
    lRoot->Destroy();
}
