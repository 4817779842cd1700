/*
 * Checks the process-wide curve settings and the lookup between nick numbers and time warp nodes.
 * The values live in globals that all the tests share, so the defaults have to be read before a
 * setter runs, and each test that changes something puts it back at its end. The time warp set
 * works the same way: it is installed, queried and then detached.
 */
#include "curves/kfcurveglobal.h"

#include <gtest/gtest.h>

#include "kernel/containers/kset.h"

namespace {

// Runs first in its own process: the defaults are what a fresh process sees.
TEST(KFCurveGlobalTest, Defaults) {
    EXPECT_EQ(KTime(1539538600), KFCURVE_GetPlotPeriod());
    EXPECT_EQ(2, KFCURVE_GetRotationFilterToApply());
    EXPECT_EQ(0.25, KFCURVE_GetRotationFilterUnrollQuality());
    EXPECT_FALSE(KFCURVE_GetRotationFilterUnrollTestForPath());
    EXPECT_TRUE(KFCURVE_GetUseConstantKeyReducer());
    EXPECT_EQ(5e-13, KFCURVE_GetUseConstantKeyReducerTranslationThreshold());
    EXPECT_EQ(0.0005, KFCURVE_GetUseConstantKeyReducerRotationThreshold());
    EXPECT_EQ(5e-13, KFCURVE_GetUseConstantKeyReducerScalingThreshold());
    EXPECT_EQ(5e-13, KFCURVE_GetUseConstantKeyReducerDefaultThreshold());
    EXPECT_TRUE(KFCURVE_GetUseConstantKeyReducerOnDevices());
    EXPECT_TRUE(KFCURVE_GetConstantKeyReducerKeepOneKey());
    EXPECT_TRUE(KFCURVE_GetPlotOnFrame());
    EXPECT_FALSE(KFCURVE_GetPlotTranslationOnRootOnly());
    EXPECT_FALSE(KFCURVE_GetPreciseTimeDiscontinuities());
    EXPECT_FALSE(KFCURVE_GetTCB4051EvalMode());
    EXPECT_FALSE(gsTCB4051EvalMode);
    EXPECT_EQ(nullptr, KFCurve_FindTWFromNickNumber(0));
}

TEST(KFCurveGlobalTest, SettersStoreAndReturn) {
    // The setter returns the value now stored, not the previous one: the default is 2 and the call
    // gives 1.
    EXPECT_EQ(1, KFCURVE_SetRotationFilterToApply(1));
    EXPECT_EQ(1, KFCURVE_GetRotationFilterToApply());
    EXPECT_TRUE(KFCURVE_SetRotationFilterUnrollTestForPath(true));
    EXPECT_TRUE(KFCURVE_GetRotationFilterUnrollTestForPath());
    KFCURVE_SetRotationFilterUnrollQuality(0.5);
    EXPECT_EQ(0.5, KFCURVE_GetRotationFilterUnrollQuality());
    KFCURVE_SetUseConstantKeyReducerRotationThreshold(0.25);
    EXPECT_EQ(0.25, KFCURVE_GetUseConstantKeyReducerRotationThreshold());
    EXPECT_FALSE(KFCURVE_SetPlotOnFrame(false));
    EXPECT_FALSE(KFCURVE_GetPlotOnFrame());
    EXPECT_TRUE(KFCURVE_SetTCB4051EvalMode(true));
    // The setter writes the variable that other code can read directly, so the getter and the
    // global have to agree.
    EXPECT_TRUE(gsTCB4051EvalMode);
    // From here the defaults are put back, since later tests in the same process would otherwise
    // see these values.
    KFCURVE_SetTCB4051EvalMode(false);
    KFCURVE_SetRotationFilterToApply(2);
    KFCURVE_SetRotationFilterUnrollTestForPath(false);
    KFCURVE_SetRotationFilterUnrollQuality(0.25);
    KFCURVE_SetUseConstantKeyReducerRotationThreshold(0.0005);
    KFCURVE_SetPlotOnFrame(true);
}

TEST(KFCurveGlobalTest, PlotPeriodMustBePositive) {
    EXPECT_TRUE(KFCURVE_SetPlotPeriod(KTime(100)));
    EXPECT_EQ(KTime(100), KFCURVE_GetPlotPeriod());
    // Zero and negative periods are refused with false and the stored period stays at 100, as the
    // getter shows afterwards.
    EXPECT_FALSE(KFCURVE_SetPlotPeriod(KTime(0)));
    EXPECT_FALSE(KFCURVE_SetPlotPeriod(KTime(-5)));
    EXPECT_EQ(KTime(100), KFCURVE_GetPlotPeriod());
    KFCURVE_SetPlotPeriod(KTime(1539538600));
}

TEST(KFCurveGlobalTest, TimeWarpNickNumbers) {
    // Made-up addresses that point to no object. They serve only as values to match, so a lookup
    // that dereferenced one would crash here.
    KFCurveNode* lThree = reinterpret_cast<KFCurveNode*>(uintptr_t(0x1000));
    KFCurveNode* lSeven = reinterpret_cast<KFCurveNode*>(uintptr_t(0x2000));
    KFCurveNode* lOther = reinterpret_cast<KFCurveNode*>(uintptr_t(0x3000));
    int lNick = 42;
    EXPECT_FALSE(KFCurve_FindNickNumberFromTW(lNick, lThree)) << "no set";
    KSet lSet;
    // Added out of order, 7 before 3, so the lookups cannot depend on ascending insertion.
    lSet.Add(7, (uintptr_t)lSeven);
    lSet.Add(3, (uintptr_t)lThree);
    EXPECT_EQ(&lSet, KFCurve_SetTWSet(&lSet));
    EXPECT_EQ(lSeven, KFCurve_FindTWFromNickNumber(7));
    EXPECT_EQ(lThree, KFCurve_FindTWFromNickNumber(3));
    EXPECT_EQ(nullptr, KFCurve_FindTWFromNickNumber(5));
    EXPECT_TRUE(KFCurve_FindNickNumberFromTW(lNick, lSeven));
    EXPECT_EQ(7, lNick);
    // A marker value: a failed search has to return false and leave the output number as it was,
    // for an unknown node and for a null one.
    lNick = 42;
    EXPECT_FALSE(KFCurve_FindNickNumberFromTW(lNick, lOther));
    EXPECT_FALSE(KFCurve_FindNickNumberFromTW(lNick, nullptr));
    EXPECT_EQ(42, lNick);
    // The global holds the address of the local set, so it must be cleared before lSet goes out of
    // scope. Lookups then give null again.
    EXPECT_EQ(nullptr, KFCurve_SetTWSet(nullptr));
    EXPECT_EQ(nullptr, KFCurve_FindTWFromNickNumber(7));
}

}  // namespace
