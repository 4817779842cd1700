/*
 * Checks the slope on each side of a key as interpolation, tangent mode and neighbouring keys
 * decide it, then the setters, weights, velocities, Bezier handles and key removal that build on
 * those slopes. A segment's data sits on the key that starts it, so the left side of key i is
 * normally stored on key i - 1; several tests therefore set one index and look at the one before.
 * Many tests share the keys 0, 1, 4 at times 0, 1, 2. Their chords, the straight slopes between
 * neighbours, are 1 and 3 around the middle key, and the expected numbers follow from these two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "tests/curves/curvetestsupport.h"

namespace {

using curvetest::Fill;
using curvetest::FillTCB;
using curvetest::Recorder;

constexpr unsigned kCTangeant = KFCURVE_INTERPOLATION_CONSTANT;
constexpr unsigned kLTangeant = KFCURVE_INTERPOLATION_LINEAR;
constexpr unsigned kUTangeant = KFCURVE_INTERPOLATION_CUBIC;
constexpr unsigned kAuto = KFCURVE_TANGEANT_AUTO;
constexpr unsigned kUserTangeant = KFCURVE_TANGEANT_USER;
constexpr unsigned kBreak = KFCURVE_TANGEANT_BREAK;

// One row of the derivative table: a recipe for the keys, the key to query and the slopes expected
// on its two sides. The recipe is a function and not a key list because TCB rows need a second
// call after Fill.
struct DerivativeCase {
    char const* mName;
    std::function<void(KFCurve&)> mBuild;
    int mIndex;
    float mLeft, mRight;
};

// In a key's braces the fifth number belongs to its own right side and the sixth to the left side
// of the next key. In the "user" row, key 1 thus reads 7 on the left, from key 0, and 5 on the
// right, from itself. For auto keys the same two numbers are parameters: 0 gives the mean of the
// chords, (1 + 3) / 2 = 2, and a left 100 gives the left chord, 1. At either end of the curve the
// single chord serves both sides.
TEST(KFCurveTangeantTest, DerivativesByInterpolationAndMode) {
    DerivativeCase const kCases[] = {
        {"linear first", [](KFCurve& c) { Fill(c, {{0, 0, kLTangeant}, {2, 4, kLTangeant}}); }, 0, 2, 2},
        {"linear last", [](KFCurve& c) { Fill(c, {{0, 0, kLTangeant}, {2, 4, kLTangeant}}); }, 1, 2, 2},
        {"auto middle", [](KFCurve& c) { Fill(c, {{0, 0}, {1, 1}, {2, 4}}); }, 1, 2, 2},
        {"auto first", [](KFCurve& c) { Fill(c, {{0, 0}, {1, 1}, {2, 4}}); }, 0, 1, 1},
        {"auto last", [](KFCurve& c) { Fill(c, {{0, 0}, {1, 1}, {2, 4}}); }, 2, 3, 3},
        {"auto 100 / -100", [](KFCurve& c) { Fill(c, {{0, 0, kUTangeant, kAuto, 0, 100}, {1, 1, kUTangeant, kAuto, -100}, {2, 4}}); },
         1, 1, 1},
        {"TCB plain",
         [](KFCurve& c) {
             // FillTCB restates the key's time and value after its index; the last three numbers
             // are tension, continuity and bias. With all three at 0 the slope is the chord mean,
             // 2, as for an auto key.
             Fill(c, {{0, 0}, {1, 1}, {2, 4}});
             FillTCB(c, 1, 1, 1, 0, 0, 0);
         },
         1, 2, 2},
        {"TCB tension 1",
         [](KFCurve& c) {
             // Tension scales both sides by 1 - tension, so 1 flattens the key completely.
             Fill(c, {{0, 0}, {1, 1}, {2, 4}});
             FillTCB(c, 1, 1, 1, 1, 0, 0);
         },
         1, 0, 0},
        {"TCB continuity",
         [](KFCurve& c) {
             // Continuity shifts the chord weights in opposite directions on the two sides: left
             // is 0.25 * 1 + 0.75 * 3 = 2.5, right is 0.75 * 1 + 0.25 * 3 = 1.5.
             Fill(c, {{0, 0}, {1, 1}, {2, 4}});
             FillTCB(c, 1, 1, 1, 0, 0.5f, 0);
         },
         1, 2.5f, 1.5f},
        {"TCB first key",
         [](KFCurve& c) {
             // With no chord before the key, the one after it gets full weight instead of half: (1
             // - 0.5) * (1 - 0.2) * (1 + 0.5) * 1 = 0.6. The left side reports the same number.
             Fill(c, {{0, 0}, {1, 1}, {2, 4}});
             FillTCB(c, 0, 0, 0, 0.5f, 0.2f, -0.5f);
         },
         0, 0.6f, 0.6f},
        {"user", [](KFCurve& c) { Fill(c, {{0, 0, kUTangeant, kUserTangeant, 3, 7}, {1, 1, kUTangeant, kUserTangeant, 5, 0}, {2, 0}}); }, 1, 7, 5},
        {"user after TCB",
         [](KFCurve& c) {
             // A user key has one slope for both sides. When the key before it is TCB, the left
             // side takes the key's own right slope, 5.
             Fill(c, {{0, 0}, {1, 1, kUTangeant, kUserTangeant, 5, 6}, {2, 4}});
             FillTCB(c, 0, 0, 0, 0, 0, 0);
         },
         1, 5, 5},
        {"break after TCB",
         [](KFCurve& c) {
             // A break key does not tie its sides, so the left one is worked out by the TCB rule
             // from chords 1 and 3. The 2.5 comes from the continuity of 0.5 set on key 0, not
             // from a number on key 1.
             Fill(c, {{0, 0}, {1, 1, kUTangeant, kBreak, 5, 6}, {2, 4}});
             FillTCB(c, 0, 0, 0, 0, 0.5f, 0);
         },
         1, 2.5f, 5},
        {"constant before", [](KFCurve& c) { Fill(c, {{0, 0, kCTangeant}, {1, 5, kLTangeant}}); }, 1, 0, 0},
        {"linear after cubic user", [](KFCurve& c) { Fill(c, {{0, 0, kUTangeant, kUserTangeant, 1, 4}, {1, 5, kLTangeant}, {2, 5}}); }, 1, 4,
         0},
        {"constant after cubic TCB",
         [](KFCurve& c) {
             // The left side reads 0 although the chord arriving at the key is 5 and the key
             // before it is a cubic TCB key.
             Fill(c, {{0, 0}, {1, 5, kCTangeant}, {2, 5}});
             FillTCB(c, 0, 0, 0, 0, 0, 0);
         },
         1, 0, 0},
        {"one key", [](KFCurve& c) { Fill(c, {{0, 3, kLTangeant}}); }, 0, 0, 0},
    };
    for (DerivativeCase const& lCase : kCases) {
        KFCurve lCurve;
        lCase.mBuild(lCurve);
        EXPECT_NEAR(lCase.mLeft, lCurve.KeyGetLeftDerivative(lCase.mIndex), 1e-5) << lCase.mName;
        EXPECT_NEAR(lCase.mRight, lCurve.KeyGetRightDerivative(lCase.mIndex), 1e-5) << lCase.mName;
    }
}

// Covers an empty curve, a negative index, the index just past the last key and one far beyond it.
// The segment's real slope is 4, so a 0 cannot come from a neighbouring key.
TEST(KFCurveTangeantTest, IndexesOutsideTheKeysReadZero) {
    KFCurve lCurve;
    EXPECT_EQ(0.0f, lCurve.KeyGetLeftDerivative(0));
    Fill(lCurve, {{0, 0, kLTangeant}, {1, 4, kLTangeant}});
    for (int lIndex : {-1, 2, 99}) {
        EXPECT_EQ(0.0f, lCurve.KeyGetLeftDerivative(lIndex));
        EXPECT_EQ(0.0f, lCurve.KeyGetRightDerivative(lIndex));
        EXPECT_EQ(0.0f, lCurve.KeyGetLeftAuto(lIndex));
        EXPECT_EQ(0.0f, lCurve.KeyGetRightAuto(lIndex));
    }
}

TEST(KFCurveTangeantTest, TCBSwitchActsAtOnce) {
    Recorder lRecorder;
    KFCurve lCurve;
    Fill(lCurve, {{0, 0}, {1, 1}, {2, 4}});
    FillTCB(lCurve, 1, 1, 1, 0, 0.5f, 0);
    // Registered after the curve is built, so the count at the end covers nothing but the mode
    // switch and the reads.
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    EXPECT_NEAR(2.5f, lCurve.KeyGetLeftDerivative(1), 1e-6);
    // The mode is global, not part of the curve, and must be put back before the test ends or
    // later tests would compute TCB slopes differently. The checks in between are EXPECT, which
    // does not return early, so the reset is reached even when one fails.
    KFCURVE_SetTCB4051EvalMode(true);
    EXPECT_NEAR(1.5f, lCurve.KeyGetLeftDerivative(1), 1e-6) << "the left side follows the right";
    KFCURVE_SetTCB4051EvalMode(false);
    EXPECT_EQ(0, lRecorder.mCalls);
}

TEST(KFCurveTangeantTest, SetLeftDerivativeOnUserAndBreakKeys) {
    for (unsigned lMode : {kUserTangeant, kBreak}) {
        Recorder lRecorder;
        KFCurve lCurve;
        // All slopes start at 1, so a side that reads 3 afterwards was changed by the setter.
        Fill(lCurve, {{0, 0, kUTangeant, kUserTangeant, 1, 1}, {1, 1, kUTangeant, lMode, 1, 1}, {2, 2, kUTangeant, kUserTangeant, 1, 1}});
        lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
        lCurve.KeySetLeftDerivative(1, 3.0f);
        EXPECT_EQ(3.0f, lCurve.KeyGetLeftDerivative(1));
        // A user key carries the new left slope over to its right side; a break key keeps its old
        // right slope of 1.
        EXPECT_EQ(lMode == kUserTangeant ? 3.0f : 1.0f, lCurve.KeyGetRightDerivative(1)) << std::hex << lMode;
        EXPECT_EQ(1, lRecorder.mLast.mKeyIndexStart);
    }
}

TEST(KFCurveTangeantTest, SetDerivativeOnAutoKeysStoresParameters) {
    Recorder lRecorder;
    KFCurve lCurve;
    // Auto keys store a parameter in place of a slope, so a slope setter has to convert through
    // the chords 1 and 3. Right is 2 + p / 100 here and left is 2 - p / 100, as long as p stays
    // within 500 either way.
    Fill(lCurve, {{0, 0}, {1, 1}, {2, 4}});
    lCurve.KeySetRightDerivative(1, 3.0f);  // the chord to the next key: parameter 100
    EXPECT_NEAR(100.0f, lCurve.KeyGetPtr(1)->GetDataFloat(KFCURVEKEY_RIGHT_AUTO), 1e-3);
    EXPECT_NEAR(3.0f, lCurve.KeyGetRightDerivative(1), 1e-5);
    lCurve.KeySetLeftDerivative(1, -4.0f);  // beyond +-500: the sweep
    // At parameter 500 the left slope is 2 - 5 = -3, so reaching -4 takes a larger one. It is
    // stored on key 0, whose segment ends at key 1.
    float lAuto = lCurve.KeyGetPtr(0)->GetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO);
    EXPECT_GT(lAuto, 500.0f);
    EXPECT_NEAR(-4.0f, lCurve.KeyGetLeftDerivative(1), 1e-4);
    EXPECT_NEAR(lAuto, lCurve.KeyGetLeftAuto(1), 1e-3);

    // The last key's right side and the first key's left side store nothing.
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    float lBefore = lCurve.KeyGetPtr(2)->GetDataFloat(KFCURVEKEY_RIGHT_AUTO);
    lCurve.KeySetRightDerivative(2, 9.0f);
    lCurve.KeySetLeftDerivative(0, 9.0f);
    EXPECT_EQ(lBefore, lCurve.KeyGetPtr(2)->GetDataFloat(KFCURVEKEY_RIGHT_AUTO));
    EXPECT_EQ(0, lRecorder.mCalls);
}

TEST(KFCurveTangeantTest, AutoParameters) {
    KFCurve lCurve;
    Fill(lCurve, {{0, 0, kCTangeant}, {1, 1, kLTangeant}, {2, 4, kUTangeant, kUserTangeant, 2, 2}, {3, 4}});
    EXPECT_EQ(0.0f, lCurve.KeyGetLeftAuto(1)) << "after a constant key";
    // A linear segment arrives along its own chord, and a left parameter of 100 means exactly the
    // left chord.
    EXPECT_EQ(100.0f, lCurve.KeyGetLeftAuto(2)) << "after a linear key";
    EXPECT_EQ(0.0f, lCurve.KeyGetRightAuto(3)) << "the last key's own parameter";
    lCurve.KeySetRightAuto(3, 50.0f);
    EXPECT_EQ(50.0f, lCurve.KeyGetRightAuto(3)) << "the last auto key keeps its parameter";
    lCurve.KeySetLeftAuto(2, 42.0f);  // previous key linear: stored as is
    EXPECT_EQ(42.0f, lCurve.KeyGetPtr(1)->GetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO));
    // A user key's side set from a parameter stores the derivative it means.
    lCurve.KeySetRightAuto(2, 0.0f);
    EXPECT_NEAR(1.5f, lCurve.KeyGetRightDerivative(2), 1e-5) << "mean of the chords 3 and 0";
}

TEST(KFCurveTangeantTest, IncAndMultDerivatives) {
    KFCurve lCurve;
    // Key 1 starts with left slope 2, held by key 0, and right slope 3. Being a break key, it lets
    // the two increments act separately: 2 + 0.5 and 3 + 0.25, both doubled afterwards.
    Fill(lCurve, {{0, 0, kUTangeant, kUserTangeant, 1, 2}, {1, 1, kUTangeant, kBreak, 3, 4}, {2, 2, kUTangeant, kAuto}});
    lCurve.KeyIncLeftDerivative(1, 0.5f);
    lCurve.KeyIncRightDerivative(1, 0.25f);
    EXPECT_EQ(2.5f, lCurve.KeyGetLeftDerivative(1));
    EXPECT_EQ(3.25f, lCurve.KeyGetRightDerivative(1));
    lCurve.KeyMultDerivative(1, 2.0f);
    EXPECT_EQ(5.0f, lCurve.KeyGetLeftDerivative(1));
    EXPECT_EQ(6.5f, lCurve.KeyGetRightDerivative(1));
    float lAutoRight = lCurve.KeyGetRightDerivative(2);
    lCurve.KeyMultDerivative(2, 2.0f);  // auto keys are left alone
    EXPECT_EQ(lAutoRight, lCurve.KeyGetRightDerivative(2));
}

TEST(KFCurveTangeantTest, WeightsAndVelocities) {
    KFCurve lCurve;
    Fill(lCurve, {{0, 0}, {1, 1}, {2, 4}});
    EXPECT_EQ(0.33333334f, lCurve.KeyGetRightTangeantWeight(0));
    EXPECT_EQ(0.33333334f, lCurve.KeyGetLeftTangeantWeight(1));
    lCurve.KeySetRightTangeantWeight(0, 0.5f);
    EXPECT_TRUE(lCurve.KeyIsRightTangeantWeighted(0));
    // Weights are kept as whole steps of 1 / 9999 and truncated: 0.5 * 9999 = 4999.5 becomes 4999.
    // The test has to expect that fraction, not 0.5.
    EXPECT_EQ((float)(4999 / 9999.0), lCurve.KeyGetRightTangeantWeight(0));
    lCurve.KeySetLeftTangeantWeight(1, 1.0f);
    // Weights near 1 are capped: both 1.0 and 0.9999 end up at 9899 steps, about 0.99.
    EXPECT_EQ((float)(9899 / 9999.0), lCurve.KeyGetLeftTangeantWeight(1));
    lCurve.KeySetRightTangeantWeight(1, 0.9999f);
    EXPECT_EQ((float)(9899 / 9999.0), lCurve.KeyGetRightTangeantWeight(1));

    // The left flag is the previous key's bit alone; the right side needs a cubic key.
    lCurve.KeyGetPtr(0)->SetInterpolation(kLTangeant);
    EXPECT_TRUE(lCurve.KeyIsLeftTangeantWeighted(1));
    EXPECT_FALSE(lCurve.KeyIsRightTangeantWeighted(0));
    // A side that does not count as weighted reads the default third, even though 0.5 was stored
    // on this key earlier.
    EXPECT_EQ(0.33333334f, lCurve.KeyGetRightTangeantWeight(0));
    lCurve.KeySetRightTangeantWeightedMode(1, false);
    EXPECT_FALSE(lCurve.KeyIsRightTangeantWeighted(1));
    EXPECT_FALSE(lCurve.KeyIsRightTangeantWeighted(2)) << "the last key's right side describes no segment";

    EXPECT_EQ(0.0f, lCurve.KeyGetRightTangeantVelocity(1));
    lCurve.KeySetRightTangeantVelocity(1, -0.5f);
    EXPECT_TRUE(lCurve.KeyIsRightTangeantVelocity(1));
    // Velocities use the same steps but carry a sign and truncate toward zero, so -0.5 gives
    // -4999. They may exceed 1, as the 2.0 below shows.
    EXPECT_EQ((float)(-4999 / 9999.0), lCurve.KeyGetRightTangeantVelocity(1));
    lCurve.KeySetLeftTangeantVelocity(2, 2.0f);
    EXPECT_TRUE(lCurve.KeyIsLeftTangeantVelocity(2));
    EXPECT_EQ((float)(19998 / 9999.0), lCurve.KeyGetLeftTangeantVelocity(2));
    lCurve.KeySetLeftTangeantVelocityMode(2, false);
    EXPECT_EQ(0.0f, lCurve.KeyGetLeftTangeantVelocity(2));

    // A TCB key has no right weight whatever its bits say.
    FillTCB(lCurve, 1, 1, 1, 0, 0, 0.75f);
    lCurve.KeyGetPtr(1)->SetTangeantWeightMode(KFCURVE_WEIGHTED_RIGHT);
    EXPECT_FALSE(lCurve.KeyIsRightTangeantWeighted(1));
    EXPECT_EQ(0.75f, lCurve.KeyGetPtr(1)->GetDataFloat(KFCURVEKEY_TCB_BIAS));
}

TEST(KFCurveTangeantTest, BezierHandles) {
    KFCurve lCurve;
    EXPECT_EQ(0.0f, lCurve.KeyGetRightBezierTangeant(0));
    // A handle lies a third of the way along its segment. Key 0 has value 1 and right slope 3 over
    // a length of 1, so its right handle is 1 + 3 / 3 = 2.
    Fill(lCurve, {{0, 1, kUTangeant, kUserTangeant, 3, 0}, {1, 0, kUTangeant, kUserTangeant}, {2, 5, kCTangeant}, {3, 1, kLTangeant}});
    EXPECT_EQ(2.0f, lCurve.KeyGetRightBezierTangeant(0));
    EXPECT_EQ(1.0f, lCurve.KeyGetLeftBezierTangeant(0));
    EXPECT_EQ(5.0f, lCurve.KeyGetRightBezierTangeant(2)) << "constant: the key's value";
    EXPECT_EQ(1.0f, lCurve.KeyGetRightBezierTangeant(3)) << "last key";
    lCurve.KeySetRightBezierTangeant(0, 3.0f);
    // The setter runs the same relation backwards: (3 - 1) * 3 = 6. On the left side the sign
    // flips, so a handle at 1 before a key of value 0 gives -3.
    EXPECT_EQ(6.0f, lCurve.KeyGetRightDerivative(0));
    lCurve.KeySetLeftBezierTangeant(1, 1.0f);
    EXPECT_EQ(-3.0f, lCurve.KeyGetLeftDerivative(1));
    EXPECT_EQ(1.0f, lCurve.KeyGetLeftBezierTangeant(1));
}

TEST(KFCurveTangeantTest, DerivativeInfoRoundTrip) {
    KFCurve lSource, lTarget;
    Fill(lSource, {{0, 0}, {1, 1, kUTangeant, kAuto, 30, -20}, {2, 4, kUTangeant, kAuto}, {3, 2}});
    lSource.KeySetLeftTangeantWeight(2, 0.25f);
    // Same times and values as the source, so the chords match and a copied parameter means the
    // same slope. The parameters differ from the source's at first: key 2's left slope goes from
    // 0.5 to 0 and key 1's right slope from 2 to 2.3.
    Fill(lTarget, {{0, 0}, {1, 1}, {2, 4}, {3, 2}});
    lTarget.KeySetLeftDerivativeInfo(2, lSource.KeyGetLeftDerivativeInfo(2));
    lTarget.KeySetRightDerivativeInfo(1, lSource.KeyGetRightDerivativeInfo(1));
    EXPECT_NEAR(lSource.KeyGetLeftDerivative(2), lTarget.KeyGetLeftDerivative(2), 1e-5);
    EXPECT_NEAR(lSource.KeyGetRightDerivative(1), lTarget.KeyGetRightDerivative(1), 1e-5);
    EXPECT_TRUE(lTarget.KeyIsLeftTangeantWeighted(2));
    // Stored weights truncate: a weight read back and stored again may lose one unit.
    EXPECT_NEAR(lSource.KeyGetLeftTangeantWeight(2), lTarget.KeyGetLeftTangeantWeight(2), 1.01 / 9999);
    KFCurveTangeantInfo lInfo;
    lInfo.mAuto = 12.0f;
    lTarget.KeySetRightDerivativeInfo(3, lInfo);  // the last key keeps only its parameter
    EXPECT_EQ(12.0f, lTarget.KeyGetRightAuto(3));
}

TEST(KFCurveTangeantTest, KeyRemove) {
    {
        KFCurve lCurve;
        Fill(lCurve, {{1, 6.5f}});
        // A default different from the key's value, so the 6.5 read after the removal must have
        // come from the key.
        lCurve.SetValue(1.0f);
        EXPECT_EQ(0, lCurve.KeyRemove(0));
        EXPECT_EQ(0, lCurve.KeyGetCount());
        EXPECT_EQ(6.5f, lCurve.GetValue()) << "the last key's value becomes the default";
        EXPECT_EQ(6.5f, lCurve.Evaluate(KTime(0)));
        // The return value is 0 on success and 1 when there is no such key.
        EXPECT_EQ(1, lCurve.KeyRemove(0));
    }
    {
        // The key after the removed one keeps its incoming tangent.
        Recorder lRecorder;
        KFCurve lCurve;
        // The slope -4 and the weight 0.5 arriving at key 2 are both stored on key 1, the one
        // being removed. They have to move to key 0, replacing the slope 2 it held for key 1.
        Fill(lCurve, {{0, 0, kUTangeant, kUserTangeant, 1, 2}, {1, 1, kUTangeant, kBreak, 5, -4}, {2, 2, kUTangeant, kBreak, 0, 0}, {3, 0}});
        lCurve.KeySetLeftTangeantWeight(2, 0.5f);
        lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
        EXPECT_EQ(0, lCurve.KeyRemove(1));
        ASSERT_EQ(3, lCurve.KeyGetCount());
        EXPECT_EQ(2.0f, lCurve.KeyGetPtr(1)->GetValue());
        EXPECT_EQ(-4.0f, lCurve.KeyGetLeftDerivative(1));
        EXPECT_TRUE(lCurve.KeyIsLeftTangeantWeighted(1));
        EXPECT_NEAR(4999 / 9999.0, lCurve.KeyGetLeftTangeantWeight(1), 1.01 / 9999);
        EXPECT_EQ(KFCURVEEVENT_KEY, lRecorder.mLast.mType);
        // The change is reported from key 0, one before the removed index, because that key's
        // outgoing segment changed too.
        EXPECT_EQ(0, lRecorder.mLast.mKeyIndexStart);
        EXPECT_TRUE(lCurve.CheckCurve());
    }
    {
        // Removing the next-to-last key: the key that becomes last is not
        // converted against the stale copy left in the old last slot.
        KFCurve lCurve;
        Fill(lCurve, {{0, 0}, {1, 5}, {2, 4}});
        FillTCB(lCurve, 2, 2, 4, 0, 0, 0);
        EXPECT_EQ(0, lCurve.KeyRemove(1));
        // A chord between a key and its own copy would be 0 / 0; these checks catch the resulting
        // NaN in the stored data and in evaluation.
        EXPECT_TRUE(std::isfinite(lCurve.KeyGetPtr(0)->GetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO)));
        EXPECT_TRUE(std::isfinite(lCurve.Evaluate(curvetest::Seconds(1))));
    }
    {
        KFCurve lCurve;
        Fill(lCurve, {{0, 0}, {1, 5}, {2, 4}});
        EXPECT_EQ(0, lCurve.KeyRemove(2));
        EXPECT_EQ(2, lCurve.KeyGetCount());
        // Index 2 was valid a moment ago but now equals the key count.
        EXPECT_EQ(1, lCurve.KeyRemove(2));
        EXPECT_EQ(1, lCurve.KeyRemove(-1));
    }
}

}  // namespace
