/*
 * Exercises the resampling filter, which replaces the keys inside a time span with keys spaced by
 * a fixed period. A table of exact tick lists covers the accepted spans and the refusals. Two
 * further tests compare the resampled curve with a copy taken before Apply, because Apply rewrites
 * the curve it is given. In the default mode the comparison is made at the new keys; in
 * intelligent mode it is also made between them.
 */
#include "curves/kfcurvefilterresample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "curvetestsupport.h"

using curvetest::Fill;
using curvetest::Seconds;

namespace {

std::vector<int64_t> Ticks(KFCurve& pCurve) {
    std::vector<int64_t> lTimes;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) lTimes.push_back(pCurve.KeyGetPtr(i)->GetTime().Get());
    return lTimes;
}

// Builds the keys at exact ticks, with the index as the value. KeyModifyBegin(n) must come first,
// since it provides the n keys that KeyGetPtr then fills; an empty list leaves the curve without
// keys.
void FillTicks(KFCurve& pCurve, std::vector<int64_t> const& pTimes) {
    int n = (int)pTimes.size();
    pCurve.KeyModifyBegin(n);
    for (int i = 0; i < n; ++i) {
        pCurve.KeyGetPtr(i)->Init();
        pCurve.KeyGetPtr(i)->Set(KTime(pTimes[(size_t)i]), (float)i);
    }
    pCurve.KeyModifyEnd(n);
}

}  // namespace

TEST(KFCurveFilterResample, DefaultsAndReset) {
    KFCurveFilterResample lFilter;
    EXPECT_STREQ(lFilter.GetName(), "FCurve Resample");
    EXPECT_FALSE(lFilter.GetKeysOnFrame());
    EXPECT_FALSE(lFilter.GetIntelligentMode());
    EXPECT_EQ(lFilter.GetPeriodTime().Get(), KTime::GetOneFrameTicks(KTime::kDefaultMode));
    lFilter.SetKeysOnFrame(true);
    lFilter.SetIntelligentMode(true);
    // Five ticks differs from the default period and from the open stop, so the checks below fail
    // if Reset skips either field.
    lFilter.SetPeriodTime(KTime(5));
    lFilter.SetStopTime(KTime(5));
    lFilter.Reset();
    EXPECT_FALSE(lFilter.GetKeysOnFrame());
    EXPECT_FALSE(lFilter.GetIntelligentMode());
    EXPECT_EQ(lFilter.GetPeriodTime().Get(), KTime::GetOneFrameTicks(KTime::kDefaultMode));
    EXPECT_EQ(lFilter.GetStopTime().Get(), KTime::kInfinite);
}

TEST(KFCurveFilterResample, SpansAndRefusals) {
    struct Row {
        char const* mName;
        std::vector<int64_t> mKeys;
        int64_t mPeriod, mStart, mStop;
        bool mOnFrame;
        bool mResult;
        // -1 means no error, 0 a refused period and 1 a refused interval.
        int mError;
        // For a refused row this repeats mKeys, because a refusal must leave the curve as it was.
        std::vector<int64_t> mExpected;
    };
    int64_t const kOpen0 = KTime::kMinusInfinite, kOpen1 = KTime::kInfinite;
    // With keys present, open ends shrink to the first and last key: 0 to 2500 by 1000 gives 0,
    // 1000, 2000, and then the stop itself, 2500, although it is only 500 further on. Keys inside
    // the span are replaced and those outside are kept, so with a span of 0 to 3000 the key at 1
    // goes while -7000 and 4100 remain.
    Row const lRows[] = {
        {"period 0", {0, 5000}, 0, kOpen0, kOpen1, false, false, 0, {0, 5000}},
        {"negative period", {0, 5000}, -10, kOpen0, kOpen1, false, false, 0, {0, 5000}},
        {"no key, open span", {}, 1000, kOpen0, kOpen1, false, false, 1, {}},
        {"no key, finite span", {}, 1000, 0, 2500, false, true, -1, {0, 1000, 2000, 2500}},
        {"start equals stop", {0, 5000}, 1000, 2000, 2000, false, false, 1, {0, 5000}},
        {"whole curve", {0, 2500}, 1000, kOpen0, kOpen1, false, true, -1, {0, 1000, 2000, 2500}},
        {"keys outside the span stay", {-7000, 1, 4100, 9000}, 1000, 0, 3000, false, true, -1,
         {-7000, 0, 1000, 2000, 3000, 4100, 9000}},
        {"on frame, 2500 goes to 3000", {-10000, 10000}, 1000, 2500, 5000, true, true, -1,
         {-10000, 3000, 4000, 5000, 10000}},
        {"on frame, 500 stays", {-10000, 10000}, 1000, 500, 2000, true, true, -1, {-10000, 500, 1500, 2000, 10000}},
        {"on frame, -1500 stays", {-10000, 10000}, 1000, -1500, 0, true, true, -1, {-10000, -1500, -500, 0, 10000}},
        {"on frame, start moved onto stop", {-10000, 10000}, 1000, 2500, 3000, true, false, 1, {-10000, 10000}},
        {"period too short for the span", {0, 5000}, 1, -((int64_t)1 << 62), (int64_t)1 << 62, false, false, 0,
         {0, 5000}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mName);
        KFCurve lCurve;
        FillTicks(lCurve, lRow.mKeys);
        KFCurveFilterResample lFilter;
        lFilter.SetPeriodTime(KTime(lRow.mPeriod));
        lFilter.SetStartTime(KTime(lRow.mStart));
        lFilter.SetStopTime(KTime(lRow.mStop));
        lFilter.SetKeysOnFrame(lRow.mOnFrame);
        EXPECT_EQ(lFilter.Apply(lCurve), lRow.mResult);
        EXPECT_EQ(lFilter.GetLastErrorID(), lRow.mError);
        char const* lTexts[] = {"", "Bad Period", "Bad Interval"};
        // Error numbers begin at -1, so adding one turns them into indexes: -1 picks the empty
        // text and 1 picks "Bad Interval".
        EXPECT_STREQ(lFilter.GetLastErrorString(), lTexts[lRow.mError + 1]);
        EXPECT_EQ(Ticks(lCurve), lRow.mExpected);
    }
}

TEST(KFCurveFilterResample, SamplesFollowTheCurve) {
    KFCurve lCurve;
    Fill(lCurve, {{0.0, 0.0f}, {1.0, 4.0f}, {2.0, 1.0f}, {3.0, 3.0f}});
    KFCurve lSource;
    lSource.CopyFrom(lCurve, true);
    KFCurveFilterResample lFilter;
    lFilter.SetPeriodTime(Seconds(0.25));
    ASSERT_TRUE(lFilter.Apply(lCurve));
    // Three seconds at 0.25 s make 12 intervals, hence 13 keys with both ends counted.
    ASSERT_EQ(lCurve.KeyGetCount(), 13);
    for (int i = 0; i < 13; ++i) {
        KFCurveKey const* k = lCurve.KeyGetPtr(i);
        EXPECT_EQ(k->GetTime(), Seconds(0.25 * i));
        EXPECT_FLOAT_EQ(k->GetValue(), lSource.Evaluate(Seconds(0.25 * i)));
        EXPECT_EQ(k->GetInterpolation(), (unsigned)KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(k->GetTangeantMode(), (unsigned)KFCURVE_TANGEANT_AUTO);
    }
}

// Intelligent mode keeps user tangents: each sample stores the slopes of the
// source on both sides of it, so the samples evaluate like the source between
// them too.
TEST(KFCurveFilterResample, IntelligentSamplesEvaluateLikeTheirSource) {
    unsigned const kUser = KFCURVE_TANGEANT_BREAK;
    KFCurve lCurve;
    // The left and right slopes differ at the inner key, so a sample there has to store two
    // separate slopes to follow the source.
    Fill(lCurve, {{0.0, 0.0f, KFCURVE_INTERPOLATION_CUBIC, kUser, 3.0f, -2.0f},
                  {1.0, 1.0f, KFCURVE_INTERPOLATION_CUBIC, kUser, 0.5f, 4.0f},
                  {2.0, 5.0f, KFCURVE_INTERPOLATION_CUBIC, kUser, 0.0f, 0.0f}});
    KFCurve lSource;
    lSource.CopyFrom(lCurve, true);
    KFCurveFilterResample lFilter;
    lFilter.SetIntelligentMode(true);
    lFilter.SetPeriodTime(Seconds(0.25));
    ASSERT_TRUE(lFilter.Apply(lCurve));
    ASSERT_EQ(lCurve.KeyGetCount(), 9);
    // Key 3 lies at 0.75 s, where the source has no key, so this looks at the mode given to an
    // inserted sample.
    EXPECT_EQ(lCurve.KeyGetPtr(3)->GetTangeantMode(), kUser);
    // Ten probes fall in each 0.25 s period, so nine out of ten test the curve between samples.
    // The last probe is at 1.975 s, just inside the final key.
    for (int i = 0; i < 80; ++i) {
        KTime t = Seconds(i * 0.025);
        EXPECT_NEAR(lCurve.Evaluate(t), lSource.Evaluate(t), 1e-4) << i;
    }
}
