// Keys appended through the runs, buffered or (with many curves) straight
// into their curves, against the same keys appended one by one.
#include "formats/motion/common/kmotionkeyruns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "formats/motion/common/kvynmotionkeys.h"

using namespace vynsdk_400;

namespace {

// Key storage refused while armed.
struct KeyRunsStorageRefusal : KFCurve {
    // This answers yes for whatever size is asked, so while the hook is armed no request for key
    // storage that consults it can succeed.
    static bool Refuse(size_t) { return true; }
    // The hook is a single static pointer inherited from KFCurve, so arming it affects all curves
    // at once. It has to be disarmed before the next round builds its curves.
    static void Arm() { sRefuseStorage = &Refuse; }
    static void Disarm() { sRefuseStorage = nullptr; }
};

// Values are multiples of 0.5, which floats hold exactly, so the comparison can demand equality.
// Neighbouring curves get different values for the same frame, which exposes a key stored in the
// wrong curve. Curve 100 at frame 2 gives 3 * 0.5 - 2 = -0.5.
float KeyValueOf(int pCurve, int pFrame) { return static_cast<float>(pCurve % 97) * 0.5f - static_cast<float>(pFrame); }

void ExpectSameKeys(KFCurve& pExpected, KFCurve& pActual) {
    // A count mismatch leaves the helper here, before the loop could index past the shorter curve.
    // It returns only from this function, so the caller has to look for the failure itself.
    ASSERT_EQ(pExpected.KeyGetCount(), pActual.KeyGetCount());
    for (int k = 0; k < pExpected.KeyGetCount(); ++k) {
        KFCurveKey const& lE = *pExpected.KeyGetPtr(k);
        KFCurveKey const& lA = *pActual.KeyGetPtr(k);
        EXPECT_EQ(lE.GetTime(), lA.GetTime()) << k;
        EXPECT_EQ(lE.GetValue(), lA.GetValue()) << k;
        EXPECT_EQ(lE.GetInterpolation(), lA.GetInterpolation()) << k;
        EXPECT_EQ(lE.GetTangeantMode(), lA.GetTangeantMode()) << k;
        EXPECT_EQ(lE.GetConstantMode(), lA.GetConstantMode()) << k;
        EXPECT_EQ(lE.GetTangeantWeightMode(), lA.GetTangeantWeightMode()) << k;
        EXPECT_EQ(lE.GetTangeantVelocityMode(), lA.GetTangeantVelocityMode()) << k;
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(lE.GetDataFloat(static_cast<EKFCurveDataIndex>(d)), lA.GetDataFloat(static_cast<EKFCurveDataIndex>(d)))
                << k << " " << d;
    }
}

TEST(KMotionKeyRuns, KeysAsAppendedOneByOne) {
    struct Case {
        int mCurves;
        int mFrames;
    };
    // Runs of many keys, of a few, of one, and none (too many curves).
    Case const lCases[] = {{1, 1}, {3, 150}, {5000, 7}, {12000, 3}, {20000, 2}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(std::to_string(lCase.mCurves) + " curves, " + std::to_string(lCase.mFrames) + " frames");
        std::vector<KFCurve*> lExpected, lActual;
        for (int c = 0; c < lCase.mCurves; ++c) {
            lExpected.push_back(KFCurveCreate());
            lActual.push_back(KFCurveCreate());
        }
        // Only the curves filled through the runs are bracketed by begin and end; the expected
        // ones take plain appends.
        MotionKey_BeginBacked(lActual.data(), lCase.mCurves, 1);
        {
            // The inner scope destroys the runs object before MotionKey_End closes the same
            // curves.
            KMotionKeyRuns lRuns(lCase.mCurves, lCase.mFrames);
            for (int c = 0; c < lCase.mCurves; ++c) {
                // Add hands out indices in call order from 0, which is why the loops below can
                // pass c straight to Append.
                ASSERT_EQ(c, lRuns.Add(lActual[static_cast<size_t>(c)]));
                EXPECT_EQ(lActual[static_cast<size_t>(c)], lRuns.GetCurve(c));
            }
            // Frames form the outer loop, so consecutive appends go to different curves while each
            // curve still receives its keys in rising time.
            for (int f = 0; f < lCase.mFrames; ++f)
                for (int c = 0; c < lCase.mCurves; ++c) {
                    KTime const lTime(KTime::kOneSecond / 30 * f);
                    ASSERT_TRUE(lRuns.Append(c, lTime, KeyValueOf(c, f)));
                    ASSERT_EQ(f, lExpected[static_cast<size_t>(c)]->KeyAppendFast(lTime, KeyValueOf(c, f)));
                }
            // Keys may still sit in the buffers until this call, so the curves can be compared
            // only after it succeeds.
            EXPECT_TRUE(lRuns.Flush());
        }
        MotionKey_End(lActual.data(), lCase.mCurves);
        for (int c = 0; c < lCase.mCurves; ++c) {
            ExpectSameKeys(*lExpected[static_cast<size_t>(c)], *lActual[static_cast<size_t>(c)]);
            // One differing curve is enough to report; breaking out of this loop still reaches the
            // Destroy calls below.
            if (HasFailure()) {
                ADD_FAILURE() << "curve " << c;
                break;
            }
        }
        for (KFCurve* lCurve : lExpected) lCurve->Destroy();
        for (KFCurve* lCurve : lActual) lCurve->Destroy();
    }
}

// Storage that runs out fails the append (or the flush) whichever way the
// keys go, and the curve keeps the keys stored before.
TEST(KMotionKeyRuns, StorageRunningOutFails) {
    // Two curves take the buffered way and 20000 the direct one, so both ways meet the refusal.
    for (int lCurves : {2, 20000}) {
        SCOPED_TRACE(lCurves);
        std::vector<KFCurve*> lCurveList;
        for (int c = 0; c < lCurves; ++c) lCurveList.push_back(KFCurveCreate());
        MotionKey_Begin(lCurveList.data(), lCurves, 1);
        bool lOk = true;
        {
            KMotionKeyRuns lRuns(lCurves, 100);
            for (KFCurve* lCurve : lCurveList) lRuns.Add(lCurve);
            KeyRunsStorageRefusal::Arm();
            for (int f = 0; f < 100 && lOk; ++f) lOk = lRuns.Append(0, KTime(f), 1.0f);
            // Flush stands first in the condition so that it runs even when an append has already
            // failed. With buffering, the refusal may surface only here.
            lOk = lRuns.Flush() && lOk;
            KeyRunsStorageRefusal::Disarm();
        }
        MotionKey_End(lCurveList.data(), lCurves);
        EXPECT_FALSE(lOk);
        // Only curve 0 was given keys. The test sets no exact count, because storage obtained
        // before the hook was armed may still take some.
        EXPECT_LT(lCurveList[0]->KeyGetCount(), 100);
        for (KFCurve* lCurve : lCurveList) lCurve->Destroy();
    }
}

}  // namespace
