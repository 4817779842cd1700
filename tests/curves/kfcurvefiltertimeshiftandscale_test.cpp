/*
 * Exercises a filter that moves key times by adding a shift and then multiplying by a scale,
 * leaving values alone. The tests pin the order of the two operations, the error reported when
 * nothing would move, and which settings Reset keeps. The last test covers keys that rounding or
 * the ends of the time line would push onto the same tick.
 */
#include "curves/kfcurvefiltertimeshiftandscale.h"

#include <gtest/gtest.h>

#include "curvetestsupport.h"

using curvetest::Fill;
using curvetest::Seconds;

TEST(KFCurveFilterTimeShiftAndScale, ShiftsThenScales) {
    curvetest::Recorder lRecorder;
    KFCurve lCurve;
    Fill(lCurve, {{0.0, 1.0f}, {1.0, 2.0f}, {2.5, 3.0f}});
    // Registered after Fill so that events from building the curve are not counted. The single
    // call expected below means that the filter reports one change for the whole curve, not one
    // per key.
    lCurve.CallbackRegister(&curvetest::Recorder::Callback, &lRecorder);
    KFCurveFilterTimeShiftAndScale lFilter;
    EXPECT_STREQ(lFilter.GetName(), "TimeShiftAndScaleFilter");
    lFilter.SetShift(KTime(KTime::kOneSecond));
    lFilter.SetScale(2.0);
    EXPECT_TRUE(lFilter.Apply(lCurve));
    ASSERT_EQ(lCurve.KeyGetCount(), 3);
    EXPECT_EQ(lCurve.KeyGetPtr(0)->GetTime(), Seconds(2.0));
    EXPECT_EQ(lCurve.KeyGetPtr(1)->GetTime(), Seconds(4.0));  // (1 s + 1 s) x 2
    // (2.5 s + 1 s) x 2 = 7 s; scaling before shifting would give 6 s.
    EXPECT_EQ(lCurve.KeyGetPtr(2)->GetTime(), Seconds(7.0));
    EXPECT_FLOAT_EQ(lCurve.KeyGetPtr(1)->GetValue(), 2.0f);
    EXPECT_EQ(lRecorder.mCalls, 1);
    EXPECT_TRUE(lRecorder.mLast.mType & KFCURVEEVENT_KEY);
}

TEST(KFCurveFilterTimeShiftAndScale, RefusalsAndIgnoredScales) {
    struct Row {
        int64_t mShift;
        double mScale;
        bool mResult;
        int mError;
        char const* mText;
        double mExpectedSecond;  // where the key at 1 s ends
    };
    // A zero or negative scale is ignored rather than applied. With no shift either, nothing moves
    // and the filter refuses with error 1, just as for a scale of 1. With a shift of one second
    // the scale of -2 is still dropped, so the key goes from 1 s to 2 s and the call succeeds.
    Row const lRows[] = {
        {0, 1.0, false, 1, "TimeShiftAndScaleFilter, No key were changed by filter.", 1.0},
        {0, -2.0, false, 1, "TimeShiftAndScaleFilter, No key were changed by filter.", 1.0},
        {0, 0.0, false, 1, "TimeShiftAndScaleFilter, No key were changed by filter.", 1.0},
        {KTime::kOneSecond, -2.0, true, -1, "", 2.0},  // only the shift
        {0, 0.5, true, -1, "", 0.5},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mScale);
        KFCurve lCurve;
        Fill(lCurve, {{1.0, 1.0f}});
        KFCurveFilterTimeShiftAndScale lFilter;
        lFilter.SetShift(KTime(lRow.mShift));
        lFilter.SetScale(lRow.mScale);
        EXPECT_EQ(lFilter.Apply(lCurve), lRow.mResult);
        EXPECT_EQ(lFilter.GetLastErrorID(), lRow.mError);
        EXPECT_STREQ(lFilter.GetLastErrorString(), lRow.mText);
        EXPECT_EQ(lCurve.KeyGetPtr(0)->GetTime(), Seconds(lRow.mExpectedSecond));
    }
    // An empty curve has its own error, 0, even though a scale of 3 would otherwise count as a
    // change.
    KFCurve lEmpty;
    KFCurveFilterTimeShiftAndScale lFilter;
    lFilter.SetScale(3.0);
    EXPECT_FALSE(lFilter.Apply(lEmpty));
    EXPECT_EQ(lFilter.GetLastErrorID(), 0);
    EXPECT_STREQ(lFilter.GetLastErrorString(), "TimeShiftAndScaleFilter, No key to be filtered.");
}

TEST(KFCurveFilterTimeShiftAndScale, ResetKeepsShiftAndScaleAndSpanStartsAtZero) {
    KFCurveFilterTimeShiftAndScale lFilter;
    // A new filter has a span of 0 to 0, yet the tests above move keys at 1 s and later without
    // setting a span. Only after Reset does the span read as open at both ends.
    EXPECT_EQ(lFilter.GetStartTime().Get(), 0);
    EXPECT_EQ(lFilter.GetStopTime().Get(), 0);
    EXPECT_EQ(lFilter.GetShift().Get(), 0);
    EXPECT_EQ(lFilter.GetScale(), 1.0);
    lFilter.SetShift(KTime(123));
    lFilter.SetScale(0.25);
    lFilter.Reset();
    EXPECT_EQ(lFilter.GetShift().Get(), 123);
    EXPECT_EQ(lFilter.GetScale(), 0.25);
    EXPECT_EQ(lFilter.GetStartTime().Get(), KTime::kMinusInfinite);
    EXPECT_EQ(lFilter.GetStopTime().Get(), KTime::kInfinite);
}

// A scale below 1 truncates neighbouring ticks together; the keys stay
// distinct and in order, and sums past the ends of the time line do not wrap.
TEST(KFCurveFilterTimeShiftAndScale, KeysNeverShareATick) {
    KFCurve lCurve;
    int const n = 6;
    lCurve.KeyModifyBegin(n);
    for (int i = 0; i < n; ++i) {
        lCurve.KeyGetPtr(i)->Init();
        lCurve.KeyGetPtr(i)->Set(KTime(1000 + i), (float)i);
    }
    lCurve.KeyModifyEnd(n);
    KFCurveFilterTimeShiftAndScale lFilter;
    lFilter.SetScale(0.01);
    ASSERT_TRUE(lFilter.Apply(lCurve));
    ASSERT_EQ(lCurve.KeyGetCount(), n);
    // 1000 to 1005 times 0.01 is 10.00 to 10.05, which all truncate to 10. The first key takes 10
    // and each later one is placed one tick after its neighbour, ending at 15.
    EXPECT_EQ(lCurve.KeyGetPtr(0)->GetTime().Get(), 10);
    for (int i = 1; i < n; ++i) {
        EXPECT_EQ(lCurve.KeyGetPtr(i)->GetTime().Get(), lCurve.KeyGetPtr(i - 1)->GetTime().Get() + 1);
        EXPECT_FLOAT_EQ(lCurve.KeyGetPtr(i)->GetValue(), (float)i);
    }

    KFCurveFilterTimeShiftAndScale lFar;
    lFar.SetShift(KTime(KTime::kInfinite - 2000));
    lFar.SetScale(1.0);
    ASSERT_TRUE(lFar.Apply(lCurve));
    for (int i = 1; i < n; ++i) EXPECT_LT(lCurve.KeyGetPtr(i - 1)->GetTime(), lCurve.KeyGetPtr(i)->GetTime());
    // A sum that wrapped around would come out negative, so a positive first key shows that it did
    // not.
    EXPECT_GT(lCurve.KeyGetPtr(0)->GetTime().Get(), 0);
    lFar.SetShift(KTime(KTime::kMinusInfinite));
    // The keys now stand near the far end of the time line, so this first pass only brings them
    // back down; it takes the second to reach the open start.
    ASSERT_TRUE(lFar.Apply(lCurve));
    ASSERT_TRUE(lFar.Apply(lCurve));  // saturates at the open start
    for (int i = 1; i < n; ++i) EXPECT_LT(lCurve.KeyGetPtr(i - 1)->GetTime(), lCurve.KeyGetPtr(i)->GetTime());
    // Keeping the keys distinct must not push the first one below the open start, so the later
    // keys have to give way upwards.
    EXPECT_GE(lCurve.KeyGetPtr(0)->GetTime().Get(), KTime::kMinusInfinite);
}
