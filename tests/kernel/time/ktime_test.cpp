/*
 * Checks a 64-bit tick time: splitting it into hours, minutes, seconds, frames, fields and a
 * residual, composing it back, doing arithmetic on it, and writing and reading it as text. The
 * small helpers wrap one call each, so that tables of cases can compare plain values. Mode 0 and
 * protocol 2 stand for process-wide settings, which is why the fixture sets both before a test and
 * puts them back afterwards. The last group of tests covers the table of modes, with its rates,
 * names, older codes and the list of choices for a control, and runs without the fixture.
 */
#include "kernel/time/ktime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// One second is a whole number of 30 fps frames: 46186158000 / 30 = 1539538600. It is not a whole
// number of kNtsc frames, since thirty of them make 46232350020 ticks, so expected values in those
// modes are built from frame counts and not from seconds.
constexpr int64_t kSec = 46186158000LL;
constexpr int64_t kF30 = 1539538600LL;   // one frame at 30 fps
constexpr int64_t kNtsc = 1541078334LL;  // one frame at 29.97
constexpr int64_t kFilm = 1926349600LL;  // one frame at 23.976

// Restores the process-wide mode and protocol after every test.
class KTimeTest : public ::testing::Test {
protected:
    // Tests that leave out the mode or protocol rely on these two values, 30 fps and frame count.
    // The old settings are read first, because TearDown needs them and the setters overwrite them.
    void SetUp() override {
        mMode = KTime::GetGlobalTimeMode();
        mProtocol = KTime::GetGlobalTimeProtocol();
        KTime::SetGlobalTimeMode(KTime::kFrames30);
        KTime::SetGlobalTimeProtocol(KTime::kFrameCount);
    }
    void TearDown() override {
        KTime::SetGlobalTimeMode(mMode);
        KTime::SetGlobalTimeProtocol(mProtocol);
    }
    int mMode = 0;
    int mProtocol = 0;
};

struct Parts {
    long long h, m, s, f, fi, r;
};

// The -7 start values stay visible if GetTime fails or skips a part. The check does not stop the
// test, so a failing call returns them to the caller.
Parts Decompose(int64_t pTicks, int pMode) {
    Parts p{-7, -7, -7, -7, -7, -7};
    EXPECT_TRUE(KTime(pTicks).GetTime(p.h, p.m, p.s, p.f, p.fi, p.r, pMode)) << pTicks;
    return p;
}

// The returned pointer leads into the local buffer; the conversion to std::string copies the text
// before the buffer goes away.
std::string Text(int64_t pTicks, int pElements, int pMode, int pProtocol) {
    char lBuf[KTime::kTimeStringSize];
    return KTime(pTicks).GetTimeString(lBuf, pElements, pMode, pProtocol);
}

// The start value marks a refused text: after a refusal the result is still 12345, whereas a text
// that reads as zero gives 0.
int64_t Parse(char const* pText, int pMode, int pProtocol, int64_t pStart = 12345) {
    KTime t(pStart);
    t.SetTimeString(pText, pMode, pProtocol);
    return t.Get();
}

// As in Parse, the 777 shows whether SetTime left the time alone, which it does for a mode without
// a frame duration.
int64_t Compose(int h, int m, int s, int f, int field, int mode) {
    KTime t(777);
    t.SetTime(h, m, s, f, field, mode);
    return t.Get();
}

int64_t ComposeResidual(int h, int m, int s, int f, int field, int residual, int mode) {
    KTime t(777);
    t.SetTime(h, m, s, f, field, residual, mode);
    return t.Get();
}

}  // namespace

TEST_F(KTimeTest, GlobalModeAndProtocolStartAndSet) {
    EXPECT_EQ(KTime::SetGlobalTimeMode(10), 10);
    EXPECT_EQ(KTime_GetGlobalTimeMode(), 10);
    // This sets the protocol: SetUp left it at frame count, and the next line reads back 0.
    EXPECT_EQ(KTime_SetGlobalTimeFormat(0), 0);
    EXPECT_EQ(KTime::GetGlobalTimeProtocol(), 0);
    EXPECT_EQ(KTime_SetGlobalTimeMode(99), 99);  // stored without a check
}

// Drop frame skips numbers 0 and 1 in nine of ten minutes. At 30 numbers a second, ten minutes
// hold 18000 - 9 * 2 = 17982 frames and an hour 6 * 17982 = 107892. At 24 the same rule gives
// 14400 - 18 = 14382 and 86292.
TEST_F(KTimeTest, Decomposition) {
    const int64_t lHalfFrame = 3661 * kSec + 5 * kF30 + kF30 / 2;
    // Parts round down, so the sign sits in the hour alone: -1 tick is hour -1 plus 59:59, frame
    // 29 and 99 percent of a frame. The residual counts percent of the whole frame even when the
    // field is 1, so the middle of a frame reads as field 1 and residual 50.
    struct Case {
        int64_t ticks;
        int mode;
        Parts expected;
    } const kCases[] = {
        {0, 6, {0, 0, 0, 0, 0, 0}},
        {lHalfFrame, 6, {1, 1, 1, 5, 1, 50}},
        {-1, 6, {-1, 59, 59, 29, 1, 99}},
        // No fields in a plain mode without them; the residual covers the whole frame.
        {3 * 1924423250LL + 1924423250LL / 2, 11, {0, 0, 0, 3, 0, 50}},
        {999 * 46186158LL, 12, {0, 0, 0, 999, 0, 0}},
        // Drop frame: minute 1 starts at frame number 2.
        {1800 * kNtsc, 8, {0, 1, 0, 2, 0, 0}},
        {1799 * kNtsc, 8, {0, 0, 59, 29, 0, 0}},
        {17982 * kNtsc, 8, {0, 10, 0, 0, 0, 0}},
        {107892 * kNtsc, 8, {1, 0, 0, 0, 0, 0}},
        {86292 * kFilm, 13, {1, 0, 0, 0, 0, 0}},
        {1440 * kFilm, 13, {0, 1, 0, 2, 0, 0}},
        {108000 * kNtsc, 9, {1, 0, 0, 0, 0, 0}},
        {30 * kNtsc + kNtsc / 2, 9, {0, 0, 1, 0, 1, 50}},
    };
    for (Case const& c : kCases) {
        Parts p = Decompose(c.ticks, c.mode);
        EXPECT_EQ(p.h, c.expected.h) << c.ticks << " mode " << c.mode;
        EXPECT_EQ(p.m, c.expected.m) << c.ticks << " mode " << c.mode;
        EXPECT_EQ(p.s, c.expected.s) << c.ticks << " mode " << c.mode;
        EXPECT_EQ(p.f, c.expected.f) << c.ticks << " mode " << c.mode;
        EXPECT_EQ(p.fi, c.expected.fi) << c.ticks << " mode " << c.mode;
        EXPECT_EQ(p.r, c.expected.r) << c.ticks << " mode " << c.mode;
    }
}

TEST_F(KTimeTest, DecompositionOfModeWithoutFrameDurationFails) {
    for (int lMode : {-1, 14, 100}) {
        // Six fives sum to 30, so the sum below shows that a failed GetTime writes none of its
        // outputs.
        long long h = 5, m = 5, s = 5, f = 5, fi = 5, r = 5;
        EXPECT_FALSE(KTime(kSec).GetTime(h, m, s, f, fi, r, lMode));
        EXPECT_EQ(h + m + s + f + fi + r, 30);
        EXPECT_EQ(KTime(kSec).GetFrame(true, lMode), 0);
        EXPECT_EQ(KTime(kSec).GetHour(false, lMode), 0);
        EXPECT_EQ(KTime(kSec).GetResidual(lMode), 0);
        EXPECT_EQ(Compose(1, 0, 0, 0, 0, lMode), 777);
        EXPECT_EQ(ComposeResidual(1, 0, 0, 0, 0, 50, lMode), 777);
    }
    // Mode 0 with a global mode of 0 looks up mode 0 and misses.
    KTime::SetGlobalTimeMode(0);
    EXPECT_EQ(Compose(1, 0, 0, 0, 0, 0), 777);
}

TEST_F(KTimeTest, ExtremeTimesDecomposeWithoutOverflow) {
    for (int lMode = 1; lMode < KTime::kTimeModeCount; ++lMode) {
        // Rounding down near the lowest value could step below the 64-bit range. The hour carries
        // the sign, so it is left out of the checks for values of at least 0.
        for (int64_t t : {INT64_MAX, INT64_MIN, INT64_MIN + 1}) {
            Parts p = Decompose(t, lMode);
            EXPECT_GE(p.m, 0);
            EXPECT_GE(p.s, 0);
            EXPECT_GE(p.f, 0);
            EXPECT_GE(p.r, 0);
            EXPECT_LE(p.r, 99);
        }
    }
}

TEST_F(KTimeTest, DropFrameComposition) {
    // Frame numbers 0 and 1 of a dropped minute give the time of number 2.
    EXPECT_EQ(Compose(0, 1, 0, 0, 0, 8), 2773941001200LL);
    // Minute 0 keeps its 1800 numbers, so 1:00 starts after 1800 frames: 1800 * 1541078334 =
    // 2773941001200 ticks.
    EXPECT_EQ(Compose(0, 1, 0, 1, 0, 8), 2773941001200LL);
    EXPECT_EQ(Compose(0, 1, 0, 2, 0, 8), 2773941001200LL);
    EXPECT_EQ(Compose(1, 0, 0, 0, 0, 8), 107892 * kNtsc);
    EXPECT_EQ(Compose(0, 10, 0, 0, 0, 8), 17982 * kNtsc);
    // The first second of a dropped minute has just the numbers 2 to 29, so second 1 begins 28
    // frames later, not 30.
    EXPECT_EQ(Compose(0, 1, 1, 0, 0, 8), (1800 + 28) * kNtsc);
    EXPECT_EQ(Compose(1, 0, 0, 0, 0, 13), 86292 * kFilm);
    // Mode 7 drops the same numbers as mode 8 but with the exact 30 fps duration, so its hour has
    // as many frames and fewer ticks.
    EXPECT_EQ(Compose(1, 0, 0, 0, 0, 7), 107892 * kF30);
    // Field 1 adds half a frame: 1541078334 / 2 = 770539167.
    EXPECT_EQ(Compose(0, 0, 0, 0, 1, 8), 770539167LL);
}

TEST_F(KTimeTest, PlainComposition) {
    EXPECT_EQ(Compose(1, 0, 0, 0, 0, 9), 108000 * kNtsc);
    EXPECT_EQ(Compose(1, 1, 1, 5, 1, 6), 3661 * kSec + 5 * kF30 + kF30 / 2);
    EXPECT_EQ(Compose(0, 0, 1, 2, 1, 10), kSec + 2 * 1847446320LL + 923723160LL);
    // Mode 11 has no fields: the field argument is ignored.
    EXPECT_EQ(Compose(0, 0, 0, 3, 1, 11), 3 * 1924423250LL);
    // Arguments are not limited to their ranges.
    EXPECT_EQ(Compose(0, 0, 0, 60, 0, 6), 2 * kSec);
    EXPECT_EQ(Compose(0, -1, 0, 0, 0, 6), -60 * kSec);
    // Mode 0 is the global mode.
    KTime::SetGlobalTimeMode(10);
    EXPECT_EQ(Compose(0, 0, 0, 1, 0, 0), 1847446320LL);
}

TEST_F(KTimeTest, CompositionIsComputedIn64Bits) {
    // Frame and second counts past 32 bits (20,000 hours of time code).
    EXPECT_EQ(Compose(20000, 0, 0, 0, 0, 9), 3328729201440000000LL);
    // 20000 * 107892 = 2157840000 frames, just over the 32-bit limit of 2147483647, while the tick
    // result still fits in 64 bits.
    EXPECT_EQ(Compose(20000, 0, 0, 0, 0, 8), 3325400472238560000LL);
    EXPECT_EQ(Compose(20000, 0, 0, 0, 0, 13), 3324571193664000000LL);
    EXPECT_EQ(Compose(0, 0, 0, 100000, 0, 6), 153953860000000LL);
    EXPECT_EQ(Compose(50000, 0, 0, 0, 0, 6), 50000 * 3600 * kSec);
}

TEST_F(KTimeTest, WholeFramesRoundTripThroughDecomposition) {
    // Every frame of the first two hours (and the hour before zero) maps to a
    // time code that composes back to it; dropped numbers never appear.
    for (int lMode : {6, 7, 8, 9, 10, 11, 13}) {
        int64_t const F = KTime::GetOneFrameTicks(lMode);
        // Single steps run to frame 20000, beyond the ten-minute mark in each of these modes
        // (18000 frames at most). After that the step is 7, which shares no factor with 24, 25 or
        // 30, so the walk still lands on differing frame numbers.
        for (int64_t k = -2000; k < 2 * 108000; k += (k < 20000 ? 1 : 7)) {
            Parts p = Decompose(k * F, lMode);
            if (lMode == 7 || lMode == 8 || lMode == 13) {
                // Minutes divisible by ten keep numbers 0 and 1, so they are exempt. The minute is
                // non-negative for times before zero too, which keeps the remainder test valid
                // there.
                if (p.s == 0 && p.m % 10 != 0) {
                    ASSERT_GE(p.f, 2) << k << " mode " << lMode;
                }
            }
            ASSERT_EQ(p.fi, 0);
            ASSERT_EQ(p.r, 0);
            ASSERT_EQ(Compose((int)p.h, (int)p.m, (int)p.s, (int)p.f, 0, lMode), k * F)
                << k << " mode " << lMode;
        }
    }
}

TEST_F(KTimeTest, ResidualComposition) {
    EXPECT_EQ(ComposeResidual(0, 0, 0, 0, 0, 50, 6), kF30 / 2);
    // A positive residual rounds up to the next tick; C division truncates toward zero.
    EXPECT_EQ(ComposeResidual(0, 0, 0, 0, 0, 1, 8), 15410784LL);
    // One percent of 1924423250 is 19244232.5, rounded up to 19244233.
    EXPECT_EQ(ComposeResidual(0, 0, 0, 0, 0, 1, 11), 19244233LL);
    // The round-up adds 99 before dividing by 100: (-50 * 1539538600 + 99) / 100 truncates to
    // -769769299, one tick nearer zero than half a frame.
    EXPECT_EQ(ComposeResidual(0, 0, 0, 0, 0, -50, 6), -769769299LL);
    EXPECT_EQ(ComposeResidual(0, 0, 1, 0, 0, 0, 6), kSec);
}

// With true a query returns the whole time counted in that unit, with false the part left within
// the next larger one. Here the total frame count is 3661 * 30 + 5 = 109835, while the frame part
// is 5.
TEST_F(KTimeTest, PartQueries) {
    const KTime t(3661 * kSec + 5 * kF30 + kF30 / 2);
    EXPECT_EQ(t.GetHour(true), 1);
    EXPECT_EQ(t.GetMinute(true), 61);
    EXPECT_EQ(t.GetSecond(true), 3661);
    EXPECT_EQ(t.GetFrame(true, 6), 109835);
    EXPECT_EQ(t.GetField(true, 6), 2 * 109835 + 1);
    EXPECT_EQ(t.GetMinute(false, 6), 1);
    EXPECT_EQ(t.GetFrame(false, 6), 5);
    EXPECT_EQ(t.GetField(false, 6), 1);
    EXPECT_EQ(t.GetResidual(6), 50);
    // Totals truncate toward zero.
    EXPECT_EQ(KTime(-1).GetFrame(true, 6), 0);
    // The total drops the extra tick and gives -1. Rounding down, as the decomposition does, would
    // give -2.
    EXPECT_EQ(KTime(-kSec - 1).GetSecond(true), -1);
    // Mode 12: the frame count halved.
    EXPECT_EQ(KTime(3 * 46186158LL).GetField(true, 12), 1);
    EXPECT_EQ(KTime(3 * 962211625LL).GetField(true, 5), 6);
    // The total hour ignores the mode.
    EXPECT_EQ(KTime(2 * 3600 * kSec).GetHour(true, 99), 2);
}

// Rounding adds half a frame and then truncates. 769769300 ticks reach the next frame and one tick
// less falls back to 0; minus half a frame plus half a frame is 0 as well. Passing false just
// truncates.
TEST_F(KTimeTest, FramedTime) {
    EXPECT_EQ(KTime(kF30 / 2).GetFramedTime(true).Get(), kF30);
    EXPECT_EQ(KTime(kF30 / 2 - 1).GetFramedTime(true).Get(), 0);
    EXPECT_EQ(KTime(kF30 / 2).GetFramedTime(false).Get(), 0);
    EXPECT_EQ(KTime(3 * kF30 + 2).GetFramedTime(false).Get(), 3 * kF30);
    // Negative times never round away from zero.
    EXPECT_EQ(KTime(-kF30 / 2).GetFramedTime(true).Get(), 0);
    // GetFramedTime takes no mode, so the frame length follows the global setting: from here one
    // frame is 1847446320 ticks.
    KTime::SetGlobalTimeMode(10);
    EXPECT_EQ(KTime(1847446320LL - 5).GetFramedTime(true).Get(), 1847446320LL);
}

TEST_F(KTimeTest, Arithmetic) {
    KTime a(10), b(3);
    EXPECT_EQ((a + b).Get(), 13);
    EXPECT_EQ((a - b).Get(), 7);
    EXPECT_EQ((a * -4).Get(), -40);
    EXPECT_EQ((a * b).Get(), 30);
    EXPECT_EQ((KTime(-7) / b).Get(), -2);
    EXPECT_EQ((KTime(INT64_MAX) + KTime(1)).Get(), INT64_MIN);  // wraps
    // The true quotient, 2^63, does not fit in 64 bits, and a plain signed division is undefined
    // for this pair. The operator has to handle it apart, as it does a zero divisor, which gives
    // 0.
    EXPECT_EQ((KTime(INT64_MIN) / KTime(-1)).Get(), INT64_MIN);
    EXPECT_EQ((a / KTime(0)).Get(), 0);
    EXPECT_LT(KTime(-1), KTime(0));

    KTime t;
    t.SetSecondDouble(0.00001);
    // 0.00001 * 46186158000 = 461861.58, and the fraction is cut off, not rounded.
    EXPECT_EQ(t.Get(), 461861);
    t.SetSecondDouble(-1.5);
    EXPECT_EQ(t.Get(), -69279237000LL);
    EXPECT_DOUBLE_EQ(KTime(kSec * 3 / 2).GetSecondDouble(), 1.5);
}

// The element count sets how far the text goes: 1 to 4 add hour, minute, second and frame, 5 adds
// a star when the time is not exactly on a frame, and 6 replaces the star with the residual in
// parentheses. Counts 0 and 7 give an empty text.
TEST_F(KTimeTest, TimeStrings) {
    const int64_t T = 3661 * kSec + 5 * kF30 + kF30 / 2;
    // Two roundings meet in a negative frame count: the number truncates toward zero and the
    // residual comes from rounding down. So -1 tick prints as "- 0 (99)", where the separate minus
    // keeps the sign that a count of 0 would lose.
    struct Case {
        int64_t ticks;
        int elements;
        int protocol;
        char const* expected;
    } const kCases[] = {
        {0, 5, 0, "000:00:00.00"},
        {T, 5, 0, "001:01:01.05*"},
        {3661 * kSec + 5 * kF30, 5, 0, "001:01:01.05"},
        {INT64_MAX, 5, 0, "---:--:--.--"},
        {INT64_MIN, 5, 0, "- ---:--:--.--"},
        {INT64_MIN + 1, 5, 0, "- ---:--:--.--"},
        {T, 1, 0, "001"},
        {T, 2, 0, "001:01"},
        {T, 3, 0, "001:01:01"},
        {T, 4, 0, "001:01:01.05"},
        {T, 6, 0, "001:01:01.05 (50)"},
        {INT64_MAX, 6, 0, "---:--:--.-- (--)"},
        {INT64_MIN, 6, 0, "- ---:--:--.-- (--)"},
        {-1, 4, 0, "-01:59:59.29"},
        {-1, 1, 0, "-01"},
        {-1, 6, 0, "-01:59:59.29 (99)"},
        {T, 5, 1, "109835*"},
        {T, 4, 1, "109835"},
        {T, 6, 1, "109835 (50)"},
        {INT64_MAX, 5, 1, "  ---"},
        {INT64_MIN + 1, 5, 1, "- ---"},
        {INT64_MAX, 6, 1, "  --- (--)"},
        {INT64_MIN, 6, 1, "- --- (--)"},
        {INT64_MAX, 2, 1, "---"},
        {INT64_MIN, 3, 1, "---"},
        {-1, 6, 1, "- 0 (99)"},
        {-1, 4, 1, "- 0"},
        {-3 * kF30, 5, 1, "- 3"},
        {-3 * kF30 - 1, 5, 1, "- 3*"},
        {T, 5, 7, "109835*"},  // any protocol but 0 and 2 is a frame count
        {T, 0, 0, ""},
        {T, 7, 0, ""},
        {-1, 0, 1, ""},
        {-1, 7, 1, ""},
        {INT64_MAX, 7, 0, ""},
    };
    for (Case const& c : kCases) {
        EXPECT_EQ(Text(c.ticks, c.elements, 6, c.protocol), c.expected)
            << c.ticks << " elements " << c.elements << " protocol " << c.protocol;
    }
    // Element counts 1 to 4 print the decomposition even for the infinite values.
    EXPECT_EQ(Text(INT64_MAX, 1, 6, 0), "55472");
    // Protocol 2 and mode 0 are the global ones.
    EXPECT_EQ(Text(T, 5, 0, 2), "109835*");
    KTime::SetGlobalTimeProtocol(0);
    EXPECT_EQ(Text(T, 5, 0, 2), "001:01:01.05*");
    // A time code needs a frame duration; a frame count reads 0 without one.
    EXPECT_EQ(Text(T, 5, 14, 0), "");
    EXPECT_EQ(Text(T, 5, 14, 1), "0");
}

TEST_F(KTimeTest, TimeStringNeverOverrunsTheBuffer) {
    // The longest text: a negative five-digit hour and three-digit frames.
    char lBuf[64];
    // The filler shows which bytes a call wrote; those from kTimeStringSize on must still be 'x'
    // afterwards.
    memset(lBuf, 'x', sizeof(lBuf));
    // The two lowest values stand for minus infinity and print dashes, so INT64_MIN + 2 is the
    // lowest time that prints digits.
    KTime(INT64_MIN + 2).GetTimeString(lBuf, 6, 12, 0);
    EXPECT_EQ(std::string(lBuf), "-55473:48:00.451 (48)") << lBuf;
    EXPECT_LT(strlen(lBuf), KTime::kTimeStringSize);
    for (size_t i = KTime::kTimeStringSize; i < sizeof(lBuf); ++i) ASSERT_EQ(lBuf[i], 'x');

    // The sized form truncates and terminates.
    memset(lBuf, 'x', sizeof(lBuf));
    // A size of 5 leaves four characters and the terminator. The byte at index 5 is outside the
    // given size and must stay as it was.
    KTime(3661 * kSec).GetTimeString(lBuf, 5, 5, 6, 0);
    EXPECT_STREQ(lBuf, "001:");
    EXPECT_EQ(lBuf[5], 'x');
    // The '0' seen next is the first character of the "001:" written above.
    KTime(0).GetTimeString(lBuf, 0, 5, 6, 0);  // size 0 writes nothing
    EXPECT_EQ(lBuf[0], '0');
    EXPECT_EQ(KTime(0).GetTimeString(nullptr, 5, 6, 0), nullptr);
}

TEST_F(KTimeTest, FrameCountParsing) {
    // Digits after the point are percent by position: ".5" is 50, ".05" is 5, and a third digit is
    // dropped, while "(5)" is plain 5 percent. The part is added upward even under a minus: "-5.5"
    // is -5 + 0.5 = -4.5 frames. With a count of 0 the sign goes to the percentage, so "-0.3"
    // becomes 30 - 100 = -70 percent.
    struct Case {
        char const* text;
        int64_t expected;
    } const kCases[] = {
        {"30", kSec},
        {"5.5", 5 * kF30 + kF30 / 2},
        {"5 (50)", 5 * kF30 + kF30 / 2},
        {"(50)", kF30 / 2},
        {".5", kF30 / 2},
        {"(5)", (5 * kF30 + 99) / 100},
        {"5.55", 5 * kF30 + (55 * kF30 + 99) / 100},
        {"5.555", 5 * kF30 + (55 * kF30 + 99) / 100},
        {"5.05", 5 * kF30 + (5 * kF30 + 99) / 100},
        {"5*", 5 * kF30},
        {"-5.5", -5 * kF30 + kF30 / 2},
        {"-0.5", (-50 * kF30 + 99) / 100},
        {"-0.3", (-70 * kF30 + 99) / 100},
        {"1.2.3", kF30 + (20 * kF30 + 99) / 100},
        {"0", 0},
        {"-7", -7 * kF30},
    };
    for (Case const& c : kCases) EXPECT_EQ(Parse(c.text, 6, 1), c.expected) << c.text;

    // Texts that leave the time unchanged.
    for (char const* lText : {"", "- 1", "abc", "1234567890123456789", "*"}) {
        EXPECT_EQ(Parse(lText, 6, 1), 12345) << lText;
    }
    EXPECT_EQ(Parse(nullptr, 6, 1), 12345);
    // Minus 0.7 of a frame reads back the way it was written.
    EXPECT_EQ(Text(Parse("-0.3", 6, 1), 6, 6, 1), "- 0 (30)");
    // The global mode and protocol apply to 0 and 2.
    EXPECT_EQ(Parse("2", 0, 2), 2 * kF30);
    // Digit runs past 32 bits are clamped, not undefined.
    EXPECT_EQ(Parse("(99999999999999)", 6, 1), (int64_t)(((int64_t)INT_MAX * kF30 + 99) / 100));
}

TEST_F(KTimeTest, TimeCodeParsing) {
    // Without a point the last group is seconds, so "1:2" is 62 seconds, but an empty first group
    // shifts that: ":5" is five minutes. Frames need a point, so the fourth group of "01:01:01:05"
    // adds nothing. The minus applies to the hour alone: "-01:59:59.29" is -3600 + 3599 seconds
    // and 29 frames, which is minus one frame.
    struct Case {
        char const* text;
        int64_t expected;
    } const kCases[] = {
        {"12", 12 * kSec},
        {"1:2", 62 * kSec},
        {"1:2:3", 3723 * kSec},
        {"1;2;3", 3723 * kSec},
        {"001:01:01.05", 3661 * kSec + 5 * kF30},
        {"001:01:01.05 (50)", 3661 * kSec + 5 * kF30 + kF30 / 2},
        {"001:01:01.05*", 3661 * kSec + 5 * kF30},
        {".5", 5 * kF30},
        {":5", 300 * kSec},
        {"1.2.3", kSec + 2 * kF30 + (30 * kF30 + 99) / 100},
        {"01:01:01:05", 3661 * kSec},
        {"-001:01:01.05", -3600 * kSec + 61 * kSec + 5 * kF30},
        {"-01:59:59.29", -kF30},
        {"abc", 0},
        {"(50)", kF30 / 2},
    };
    // Here "abc" sets the time to 0, whereas the frame count reader leaves the time unchanged for
    // the same text.
    for (Case const& c : kCases) EXPECT_EQ(Parse(c.text, 6, 0), c.expected) << c.text;
    EXPECT_EQ(Parse("1234567890123456789", 6, 0), 12345);
    EXPECT_EQ(Parse("", 6, 0), 12345);
    // Drop frame: numbers 0 and 1 of a dropped minute read as number 2.
    EXPECT_EQ(Parse("000:01:00.00", 8, 0), 1800 * kNtsc);
}

TEST_F(KTimeTest, TextsRoundTrip) {
    char lBuf[KTime::kTimeStringSize];
    for (int lMode : {1, 6, 8, 10, 12, 13}) {
        int64_t const F = KTime::GetOneFrameTicks(lMode);
        // At 30 numbers a second, 1799 and 1800 lie on both sides of the first dropped pair, 17982
        // is the start of minute ten, and 107891 is the last frame of the first drop-frame hour.
        for (int64_t k : {0LL, 1LL, 29LL, 1799LL, 1800LL, 17982LL, 107891LL, 123456789LL, -1LL, -1800LL}) {
            KTime t(k * F);
            t.GetTimeString(lBuf, 4, lMode, 0);
            EXPECT_EQ(Parse(lBuf, lMode, 0), k * F) << lBuf << " mode " << lMode;
            // Negative frame counts are left out because their printed form has a space after the
            // minus, which SetTimeString refuses.
            if (k >= 0) {
                t.GetTimeString(lBuf, 6, lMode, 1);
                EXPECT_EQ(Parse(lBuf, lMode, 1), k * F) << lBuf << " mode " << lMode;
            }
        }
    }
}

TEST(KTimeModeTable, FrameRates) {
    EXPECT_DOUBLE_EQ(KTime::GetFrameRate(1), 120.0);
    EXPECT_DOUBLE_EQ(KTime::GetFrameRate(8), 29.97002617);
    EXPECT_DOUBLE_EQ(KTime::GetFrameRate(13), 23.976);
    // Mode 12 reports 30.0 here, as an unknown mode does, although its frame lasts 46186158 ticks,
    // a thousandth of a second.
    EXPECT_DOUBLE_EQ(KTime::GetFrameRate(12), 30.0);
    EXPECT_DOUBLE_EQ(KTime::GetFrameRate(-3), 30.0);
    // This test has no fixture to restore the global mode, so it saves the mode and puts it back
    // itself.
    int lSaved = KTime::GetGlobalTimeMode();
    KTime::SetGlobalTimeMode(10);
    EXPECT_DOUBLE_EQ(KTime::GetFrameRate(0), 25.0);
    KTime::SetGlobalTimeMode(lSaved);

    struct Case {
        double rate, tolerance;
        int mode;
    } const kCases[] = {
        {30.0, 0.0, 6},   {29.97, 0.01, 8}, {1000.0, 0.5, 0}, {25.0, 0.0, 10},
        {23.976, 0.0001, 13}, {48.0, 0.0, 5}, {120.0, 0.0, 1}, {31.0, 0.5, 0},
    };
    // A result of 0 means that no rate lies within the tolerance: 31.0 with 0.5 misses 30 by a
    // whole frame. For 29.97 the 0.01 is needed, as the stored rate is 29.97002617.
    for (Case const& c : kCases) {
        EXPECT_EQ(KTime::ConvertFrameRateToTimeMode(c.rate, c.tolerance), c.mode) << c.rate;
    }
}

TEST(KTimeModeTable, LegacyCodes) {
    int const kFromOld[][2] = {{1, 11}, {2, 10}, {3, 6}, {4, 8}, {5, 4}, {6, 3}, {7, 2},
                               {8, 1},  {9, 9},  {10, 7}, {0, 6}, {11, 6}, {-1, 6}};
    for (auto const& c : kFromOld) EXPECT_EQ(KTime_GetTimeModeFromOldValue(c[0]), c[1]) << c[0];

    // The way back is not an exact inverse, because several modes share an old code: mode 5 maps
    // to 3, and 3 maps to mode 6. Likewise mode 13 maps to 10, which returns as mode 7.
    int const kToOld[][2] = {{1, 8}, {5, 3}, {6, 3}, {7, 10}, {8, 4}, {9, 9}, {11, 1}, {12, 3}, {13, 10}, {99, 3}};
    for (auto const& c : kToOld) EXPECT_EQ(KTime_GetOldTimeModeCorrespondance(c[0]), c[1]) << c[0];
}

TEST(KTimeModeTable, Names) {
    struct Case {
        char const* text;
        int mode;
    } const kByName[] = {
        {"29.97 drop", 8}, {"NTSC Full", 9}, {"PAL", 10}, {"30 Drop", 7}, {"23.976", 13},
        {"23.976 fps", 13}, {"120", 1}, {"pal", 6}, {"", 6}, {"30 fps ", 6},
    };
    // Names must match exactly, case and spaces included, so "pal" and "30 fps " fall to the
    // default. That default, 6, is also the real 30 fps mode, so the result alone does not reveal
    // an unknown name.
    for (Case const& c : kByName) EXPECT_EQ(KTime_GetTimeModeFromFrameRate(c.text), c.mode) << c.text;
    EXPECT_EQ(KTime_GetTimeModeFromFrameRate(nullptr), 6);

    EXPECT_STREQ(KTime_GetGlobalFrameRateString(8), "29.97 drop");
    EXPECT_STREQ(KTime_GetGlobalFrameRateString(12), "");
    EXPECT_STREQ(KTime_GetGlobalTimeModeString(10), "PAL");
    EXPECT_STREQ(KTime_GetTimeModeName(7), "30 Drop");
    EXPECT_STREQ(KTime_GetGlobalTimeModeString(0), "");  // no global substitution
    EXPECT_STREQ(KTime_GetTimeModeName(14), "");
}

TEST(KTimeModeTable, ControlStringList) {
    char const* kList =
        "120 fps~100 fps~60 fps~50 fps~48 fps~30 fps~NTSC Drop~NTSC Full~PAL~24 fps~23.976 fps";
    char lBuf[KTimeMode::kControlStringListSize];
    for (int lProtocol : {0, 1}) {
        EXPECT_STREQ(KTime_GetControlStringList(lBuf, lProtocol), kList);
        EXPECT_EQ(strlen(lBuf), 85u);
    }
    EXPECT_STREQ(gTimeMode.GetControlStringList(lBuf, 2), "");
    EXPECT_STREQ(gTimeMode.GetControlStringList(lBuf, -1), "");

    char lSmall[12];
    memset(lSmall, 'x', sizeof(lSmall));
    // A size of 10 leaves nine characters, "120 fps~1", plus the terminator at index 9; index 10
    // stays untouched.
    gTimeMode.GetControlStringList(lSmall, 10, 0);
    EXPECT_STREQ(lSmall, "120 fps~1");
    EXPECT_EQ(lSmall[10], 'x');

    // The index is the position in the tilde list above: mode 10 is "PAL", the ninth entry, so 8.
    // Modes 7 and 12 have no entry and give 0, the same as mode 1, whose entry comes first.
    int const kIndex[][2] = {{1, 0}, {2, 1}, {6, 5}, {8, 6}, {9, 7}, {10, 8}, {11, 9}, {13, 10}, {7, 0}, {12, 0}, {0, 0}};
    for (auto const& c : kIndex) EXPECT_EQ(KTime_GetFrameRateStringListIndex(c[0]), c[1]) << c[0];
}
