/*
 * Checks how a curve key packs its settings: flag bits that share one word, and four data words
 * that hold either floats or pairs of 16-bit fixed-point numbers. Because storage is shared, many
 * tests write one field and then verify that its neighbours did not change. Others pin which calls
 * reset extra data, such as Set, SetTCB, Init and a change to cubic interpolation. The last two
 * tests cover the tangent defaults and how an event merges several changes into one range.
 */
#include "curves/kfcurvekey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "curves/kfcurveevent.h"
#include "curves/kfcurvetangeantinfo.h"

namespace {

// The raw 16-bit halves of data words 2 and 3.
int16_t Half(KFCurveKey const& pKey, int pWord, int pHalf) {
    int16_t lHalves[2];
    // Copying the bytes reads the float word as two integers without breaking the aliasing rules.
    std::memcpy(lHalves, pKey.GetDataPtr() + pWord, sizeof(lHalves));
    return lHalves[pHalf];
}

TEST(KFCurveKeyTest, FixedPointStorage) {
    struct Case {
        EKFCurveDataIndex mIndex;
        float mValue;
        int mWord, mHalf;
        int16_t mStored;
    };
    float const kNaN = std::numeric_limits<float>::quiet_NaN();
    // A number is stored as itself times 9999 with the fraction cut off towards zero: 0.5 gives
    // 4999.5, kept as 4999, and -0.5 gives -4999. Weights are first limited, so 1.0 becomes 0.99
    // and is stored as 9899. Velocities are limited only by the 16-bit range: 4.0 would need 39996
    // and stops at 32767. NaN is stored as 0.
    Case const kCases[] = {
        {KFCURVEKEY_RIGHT_WEIGHT, 1.0f, 2, 0, 9899},           // clamped to 0.99
        {KFCURVEKEY_RIGHT_WEIGHT, 0.0f, 2, 0, 1},              // clamped to 0.00010001
        {KFCURVEKEY_NEXT_LEFT_WEIGHT, -3.0f, 2, 1, 1},
        {KFCURVEKEY_NEXT_LEFT_WEIGHT, 1.0f / 3.0f, 2, 1, 3333},
        {KFCURVEKEY_RIGHT_WEIGHT, 0.5f, 2, 0, 4999},
        {KFCURVEKEY_RIGHT_VELOCITY, -0.5f, 3, 0, -4999},       // velocities are not clamped to weights
        {KFCURVEKEY_NEXT_LEFT_VELOCITY, 2.5f, 3, 1, 24997},
        {KFCURVEKEY_RIGHT_VELOCITY, 4.0f, 3, 0, 32767},        // beyond 16 bits: clamped
        {KFCURVEKEY_NEXT_LEFT_VELOCITY, -1e30f, 3, 1, -32768},
        {KFCURVEKEY_RIGHT_VELOCITY, kNaN, 3, 0, 0},
    };
    for (Case const& lCase : kCases) {
        KFCurveKey lKey;
        lKey.SetDataDouble(lCase.mIndex, lCase.mValue);
        EXPECT_EQ(lCase.mStored, Half(lKey, lCase.mWord, lCase.mHalf)) << lCase.mIndex << " " << lCase.mValue;
        // Reading divides by 9999 again, so a value comes back slightly changed: 0.5 returns as
        // 4999 / 9999, about 0.49995.
        EXPECT_DOUBLE_EQ(lCase.mStored / 9999.0, lKey.GetDataDouble(lCase.mIndex));
        EXPECT_EQ(0, Half(lKey, lCase.mWord, 1 - lCase.mHalf)) << "the other half stays";
    }
    KFCurveKey lKey;
    lKey.SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, 1.0f);
    EXPECT_NEAR(0.989999, lKey.GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), 1e-6);
    lKey.SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, 0.0f);
    EXPECT_NEAR(0.00010001, lKey.GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), 1e-9);
}

TEST(KFCurveKeyTest, FloatWordsAndOutOfRangeIndexes) {
    KFCurveKey lKey;
    lKey.SetDataFloat(KFCURVEKEY_TCB_BIAS, 0.25f);
    lKey.SetDataFloat(EKFCurveDataIndex(3), -1.5f);
    EXPECT_EQ(0.25f, lKey.GetDataFloat(KFCURVEKEY_TCB_BIAS));
    EXPECT_EQ(-1.5f, lKey.GetDataPtr()[3]);
    // Writes past the last index are dropped and reads there give 0. Word 3 is checked again at
    // the end to show that neither write spilled into it.
    lKey.SetDataFloat(EKFCurveDataIndex(4), 9.0f);  // no fifth word
    lKey.SetDataDouble(EKFCurveDataIndex(6), 9.0f);
    EXPECT_EQ(0.0f, lKey.GetDataFloat(EKFCurveDataIndex(4)));
    EXPECT_EQ(0.0, lKey.GetDataDouble(EKFCurveDataIndex(6)));
    EXPECT_EQ(-1.5f, lKey.GetDataPtr()[3]);
}

TEST(KFCurveKeyTest, SetInterpolationResetsExtrasOnlyWhenBecomingCubic) {
    KFCurveKey lKey;
    // The linear key starts with weights and velocities away from their defaults, so the reset on
    // becoming cubic can be seen.
    lKey.Set(KTime(5), 1.0f, KFCURVE_INTERPOLATION_LINEAR, 0, 0, 0, KFCURVE_WEIGHTED_ALL, 0.5f, 0.6f, 0.1f, 0.2f);
    lKey.SetTangeantVelocityMode(KFCURVE_VELOCITY_ALL);
    lKey.SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
    EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, lKey.GetInterpolation());
    EXPECT_EQ(0u, lKey.GetTangeantWeightMode());
    EXPECT_EQ(0u, lKey.GetTangeantVelocityMode());
    // The default weight of one third is stored as 3333, and both halves of the velocity word go
    // to 0.
    EXPECT_EQ(3333, Half(lKey, 2, 0));
    EXPECT_EQ(3333, Half(lKey, 2, 1));
    EXPECT_EQ(0, Half(lKey, 3, 0));
    EXPECT_EQ(0, Half(lKey, 3, 1));

    lKey.SetTangeantWeightMode(KFCURVE_WEIGHTED_RIGHT);
    lKey.SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, 0.5f);
    lKey.SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);  // already cubic: nothing else changes
    EXPECT_EQ((unsigned)KFCURVE_WEIGHTED_RIGHT, lKey.GetTangeantWeightMode());
    // Still 4999, the stored form of 0.5; a second reset would have put 3333 back.
    EXPECT_EQ(4999, Half(lKey, 2, 0));
}

TEST(KFCurveKeyTest, FlagAccessorsKeepOtherBits) {
    KFCurveKey lKey;
    lKey.Set(KTime(0), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER);
    lKey.SetTangeantVisibility(KFCURVE_TANGEANT_SHOW_ALL);
    lKey.SetSelected(true);
    lKey.SetFocus(true);
    EXPECT_TRUE(lKey.GetFocus());
    lKey.SetSelected(false);  // clears the whole selection nibble
    EXPECT_FALSE(lKey.GetSelected());
    EXPECT_FALSE(lKey.GetFocus());
    // Turns the user tangent into a broken one while the key stays cubic.
    lKey.SetBreak(true);
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_BREAK, lKey.GetTangeantMode());
    // The value has every bit set, so only the mask protects the other flags. The extra 0x4 in the
    // mask lies outside the weight bits and must be dropped; the interpolation and visibility
    // checks below would show a leak.
    lKey.SetTangeantWeightMode(0xFFFFFFFF, KFCURVE_WEIGHTED_NEXT_LEFT | 0x4);  // mask reduced to the weight bits
    EXPECT_EQ((unsigned)KFCURVE_WEIGHTED_NEXT_LEFT, lKey.GetTangeantWeightMode());
    EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, lKey.GetInterpolation());
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_SHOW_ALL, lKey.GetTangeantVisibility());
    lKey.SetTangeantVelocityMode(0xFFFFFFFF, KFCURVE_VELOCITY_RIGHT);
    EXPECT_EQ((unsigned)KFCURVE_VELOCITY_RIGHT, lKey.GetTangeantVelocityMode());

    // Set clears selection and visibility but keeps the velocity mode.
    lKey.SetSelected(true);
    lKey.Set(KTime(1), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO);
    EXPECT_FALSE(lKey.GetSelected());
    EXPECT_EQ(0u, lKey.GetTangeantVisibility());
    EXPECT_EQ((unsigned)KFCURVE_VELOCITY_RIGHT, lKey.GetTangeantVelocityMode());
    // The weight mode is an argument of Set, so leaving it out turns weighting off. The velocity
    // mode is not, which is why it survives.
    EXPECT_EQ(0u, lKey.GetTangeantWeightMode());
}

TEST(KFCurveKeyTest, TCBOverwritesWeightStorage) {
    KFCurveKey lKey;
    lKey.Set(KTime(0), 0.0f, KFCURVE_INTERPOLATION_LINEAR);
    lKey.SetSelected(true);
    // The key is linear and selected beforehand, so this also shows that SetTCB forces cubic
    // interpolation and clears the selection. Tension, continuity and bias are kept as plain
    // floats, not in fixed point.
    lKey.SetTCB(KTime(7), 3.0f, 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(KTime(7), lKey.GetTime());
    EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, lKey.GetInterpolation());
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_TCB, lKey.GetTangeantMode());
    EXPECT_EQ(0.1f, lKey.GetDataFloat(KFCURVEKEY_TCB_TENSION));
    EXPECT_EQ(0.2f, lKey.GetDataFloat(KFCURVEKEY_TCB_CONTINUITY));
    EXPECT_EQ(0.3f, lKey.GetDataFloat(KFCURVEKEY_TCB_BIAS));
    EXPECT_FALSE(lKey.GetSelected());
}

TEST(KFCurveKeyTest, MultTangeantOnlyOnUserKeys) {
    struct Case {
        unsigned mInterpolation, mMode;
        float mExpected;
    };
    // Slopes are scaled only on cubic keys in user or break mode, from 3 to 6 here. Automatic, TCB
    // and linear keys keep their stored numbers.
    Case const kCases[] = {
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 6.0f},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 6.0f},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO_BREAK, 3.0f},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 3.0f},
        {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_TCB, 3.0f},
        {KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_USER, 3.0f},
    };
    for (Case const& lCase : kCases) {
        KFCurveKey lKey;
        lKey.Set(KTime(0), 1.0f, lCase.mInterpolation, lCase.mMode, 3.0f, 3.0f);
        lKey.MultTangeant(2.0f);
        EXPECT_EQ(lCase.mExpected, lKey.GetDataFloat(KFCURVEKEY_RIGHT_SLOPE)) << std::hex << lCase.mMode;
        EXPECT_EQ(lCase.mExpected, lKey.GetDataFloat(KFCURVEKEY_NEXT_LEFT_SLOPE));
    }
}

TEST(KFCurveKeyTest, ValueTimeAndInit) {
    KFCurveKey lKey;
    lKey.Set(KTime(10), 2.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 4.0f, 5.0f);
    lKey.IncValue(1.0f);
    lKey.MultValue(2.0f);
    lKey.IncTime(KTime(5));
    // (2 + 1) x 2 = 6, so the increment comes before the multiplication.
    EXPECT_EQ(6.0f, lKey.GetValue());
    EXPECT_EQ(KTime(15), lKey.GetTime());
    // Init clears value, time and flags only. Code that reuses a key has to set the slopes and
    // weights itself, because the old ones remain.
    lKey.Init();
    EXPECT_EQ(0.0f, lKey.GetValue());
    EXPECT_EQ(KTime(0), lKey.GetTime());
    EXPECT_EQ(0u, lKey.GetFlags());
    EXPECT_EQ(4.0f, lKey.GetDataFloat(KFCURVEKEY_RIGHT_SLOPE)) << "data words survive Init";
}

TEST(KFCurveKeyTest, TangeantInfoDefaults) {
    KFCurveTangeantInfo lInfo;
    EXPECT_EQ(0.0f, lInfo.mDerivative);
    EXPECT_EQ(0.33333334f, lInfo.mWeight);
    EXPECT_FALSE(lInfo.mWeighted);
    EXPECT_EQ(0.0f, lInfo.mVelocity);
    EXPECT_FALSE(lInfo.mHasVelocity);
    EXPECT_EQ(0.0f, lInfo.mAuto);
}

TEST(KFCurveEventTest, AddMergesKindsAndRange) {
    KFCurveEvent lEvent;
    // Indexes may arrive in any order: 5 and then 2 widen the range to 2..5. Repeating kind 16
    // leaves the type unchanged but still counts as a second event.
    lEvent.Add(16, 5);
    lEvent.Add(16, 2);
    EXPECT_EQ(16, lEvent.mType);
    EXPECT_EQ(2, lEvent.mKeyIndexStart);
    EXPECT_EQ(5, lEvent.mKeyIndexStop);
    EXPECT_EQ(2, lEvent.mEventCount);
    lEvent.Add(256, 9);
    // Kinds are combined as bits, so both stay visible in one event.
    EXPECT_EQ(16 | 256, lEvent.mType);
    EXPECT_EQ(9, lEvent.mKeyIndexStop);

    lEvent.Clear();
    // After Clear the first Add sets both ends of the range. Had the old range of 2..9 survived,
    // the stop would still be 9 instead of -1.
    lEvent.Add(1, -1);
    EXPECT_EQ(-1, lEvent.mKeyIndexStart);
    EXPECT_EQ(-1, lEvent.mKeyIndexStop);
    EXPECT_EQ(1, lEvent.mEventCount);
}

}  // namespace
