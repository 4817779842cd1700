// Host curves into toolkit curves: copy or sample, the sample count in
// ticks, units, and user and weighted tangents that evaluate like the host
// curve under any unit settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "host/vynveskexport.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "kernel/time/ktime.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Gives the tests a transform named box to animate, an empty toolkit curve to fill, and default
// user parameters.
class ExportCurves : public vesktest::VeskTest {
protected:
    void SetUp() override {
        // The parameters are one shared instance, so a sampling rate set by one test would
        // otherwise reach the next; TearDown resets them for the same reason.
        VynVeskUserParams::Instance().Reset();
        Cmd("createNode transform -n box");
        mCurve = KFCurveCreate();
    }
    void TearDown() override {
        mCurve->Destroy();
        VynVeskUserParams::Instance().Reset();
    }
    // Makes a host curve on the plug and points mHost at it. The returned reference is mHost
    // itself, so a second call redirects what the first one returned. The node must exist already.
    MFnAnimCurve& Host(char const* pPlug) {
        MSelectionList l;
        l.add(pPlug);
        MPlug p;
        l.getPlug(0, p);
        mHost.create(p);
        return mHost;
    }
    static MTime Sec(double s) { return MTime(s, MTime::kSeconds); }
    // The toolkit counterpart of Sec: the same moment in seconds, for comparing keys and
    // evaluations on the two sides.
    static KTime Ticks(double s) {
        KTime t;
        t.SetSecondDouble(s);
        return t;
    }

    VynVeskExport mExport;
    MFnAnimCurve mHost;
    // Created in SetUp and released through Destroy, not delete.
    KFCurve* mCurve = nullptr;
};

TEST_F(ExportCurves, NoKeysLeavesTheCurveAlone) {
    Host("box.translateX");
    // A value set beforehand shows that an export without keys neither clears the curve nor resets
    // its constant value.
    mCurve->SetValue(7.0f);
    mExport.SetFCurve(mHost, *mCurve, false, 1.0);
    EXPECT_EQ(mCurve->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(mCurve->GetValue(), 7.0f);
}

// Which tangent pairs are copied and which sampled.
TEST_F(ExportCurves, CopyOrSampleTable) {
    // A curve of two keys has one segment, bounded by the first key's out tangent and the second
    // key's in tangent. Those two decide the outcome; the outer tangents are linear in all rows.
    struct Case {
        char const* mWhat;
        MFnAnimCurve::TangentType mOut0, mIn1;
        int mKeys;  // 2: copied, 31: sampled at 30 over one second
    } const kCases[] = {
        {"linear then linear", MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear, 2},
        {"linear then smooth", MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentSmooth, 31},
        {"fixed then flat", MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFlat, 2},
        {"flat then linear", MFnAnimCurve::kTangentFlat, MFnAnimCurve::kTangentLinear, 31},
        {"step then anything", MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentSmooth, 2},
        {"slow in", MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentSlow, 31},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWhat);
        // The reset drops the previous row's node, so box and its curve have to be made again. The
        // toolkit curve is also new, or old keys would spoil the count.
        vesk::ResetSession();
        Cmd("createNode transform -n box");
        Host("box.translateX");
        mHost.addKey(Sec(0.0), 0.0, MFnAnimCurve::kTangentLinear, c.mOut0);
        mHost.addKey(Sec(1.0), 1.0, c.mIn1, MFnAnimCurve::kTangentLinear);
        KFCurve* lCurve = KFCurveCreate();
        mExport.SetFCurve(mHost, *lCurve, false, 1.0);
        EXPECT_EQ(lCurve->KeyGetCount(), c.mKeys);
        if (c.mKeys == 31) {
            // Thirty steps need 31 keys, so index 30 is the closing one. It must land on the exact
            // tick of 1.0 second, not merely near it.
            EXPECT_EQ(lCurve->KeyGetPtr(30)->GetTime(), Ticks(1.0));
            EXPECT_EQ(lCurve->KeyGetPtr(0)->GetInterpolation(), static_cast<unsigned>(KFCURVE_INTERPOLATION_CUBIC));
        }
        lCurve->Destroy();
    }
}

// The sample count comes from the tick span: spans of k periods and k
// periods less one tick stay within m + 2 samples; refused rates give 30.
TEST_F(ExportCurves, SampleCountInTicks) {
    // Ticks in one sampling period at 30 per second: 46186158000 / 30 = 1539538600, with no
    // remainder.
    int64_t const P = 46186158000LL / 30;
    // Three periods give samples at 0, 1, 2 and 3, thus 4 keys, and one tick less still gives 4. A
    // span just under one period gives none. The rates 0, -1 and 1e12 expect the same 4 keys as
    // 30, which shows the fallback.
    struct Case {
        char const* mRate;
        int64_t mSpanTicks;
        int mKeys;
    } const kCases[] = {
        {"30", 3 * P, 4}, {"30", 3 * P - 1, 4}, {"30", P - 1, 0}, {"0", 3 * P, 4}, {"-1", 3 * P, 4}, {"1e12", 3 * P, 4},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(c.mRate) + " " + std::to_string(c.mSpanTicks));
        vesk::ResetSession();
        Cmd("createNode transform -n box");
        VynVeskUserParams::Instance().Entry(KVynUserParams::kExportSamplingRate)->mValue = c.mRate;
        Host("box.translateX");
        // Slow tangents force sampling; a copied curve would have 2 keys whatever the rate.
        mHost.addKey(Sec(0.0), 0.0, MFnAnimCurve::kTangentSlow, MFnAnimCurve::kTangentSlow);
        mHost.addKey(Sec(KTime(c.mSpanTicks).GetSecondDouble()), 1.0, MFnAnimCurve::kTangentSlow, MFnAnimCurve::kTangentSlow);
        KFCurve* lCurve = KFCurveCreate();
        mExport.SetFCurve(mHost, *lCurve, false, 1.0);
        EXPECT_EQ(lCurve->KeyGetCount(), c.mKeys);
        lCurve->Destroy();
    }
}

TEST_F(ExportCurves, ValuesScaledByTheFactor) {
    Host("box.rotateX");
    mHost.addKey(Sec(0.0), 1.5707963267948966);
    mHost.addKey(Sec(1.0), 0.0);
    // The host holds radians here, and the factor is 180 / pi, so pi / 2 arrives as 90.
    mExport.SetFCurve(mHost, *mCurve, false, 57.29577951308232);
    ASSERT_EQ(mCurve->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(mCurve->KeyGetPtr(0)->GetValue(), 90.0f);
    EXPECT_EQ(mCurve->KeyGetPtr(0)->GetInterpolation(), static_cast<unsigned>(KFCURVE_INTERPOLATION_LINEAR));
}

// A user tangent and a weighted key evaluate mid-segment as the host curve
// does, under two unit settings.
TEST_F(ExportCurves, UserAndWeightedTangentsMatchTheHost) {
    struct Units {
        char const* mTime;
        char const* mAngle;
    } const kUnits[] = {{"fps24", "deg"}, {"fps30", "rad"}};
    for (Units const& u : kUnits) {
        for (bool lWeighted : {false, true}) {
            SCOPED_TRACE(std::string(u.mTime) + " " + u.mAngle + (lWeighted ? " weighted" : ""));
            vesk::ResetSession();
            Cmd("createNode transform -n box");
            Cmd(std::string("currentUnit -t ") + u.mTime + " -a " + u.mAngle);
            Host("box.rotateY");
            mHost.addKey(Sec(0.0), 0.0);
            mHost.addKey(Sec(2.0), 1.0);
            if (lWeighted) mHost.setIsWeighted(true);
            // Locked tangents turn together, so setting one side would also change the other side
            // of the key.
            mHost.setTangentsLocked(0, false);
            mHost.setTangentsLocked(1, false);
            // Tangents in user-interface units: a steep start, a flat end.
            double const lTime = MTime(1.0, MTime::kSeconds).as(MTime::uiUnit());
            // One second is 24 units at fps24 and one radian about 57.3 in degrees, so the first
            // tangent is set as (12, 85.9); under fps30 and radians it is (15, 1.5). Both mean 3
            // radians per second, so the curve should not depend on the units.
            double const lAngle = MAngle(1.0, MAngle::kRadians).as(MAngle::uiUnit());
            // The last argument picks the side: false is the out tangent of the first key, true
            // the in tangent of the second, the two that shape the segment.
            ASSERT_TRUE(mHost.setTangent(0, 0.5 * lTime, 1.5 * lAngle, false));
            ASSERT_TRUE(mHost.setTangent(1, 0.5 * lTime, 0.0, true));
            KFCurve* lCurve = KFCurveCreate();
            mExport.SetFCurve(mHost, *lCurve, false, 57.29577951308232);
            ASSERT_EQ(lCurve->KeyGetCount(), 2);
            // Times between the keys are compared, since at the keys the values would agree even
            // with wrong tangents. The tolerance is a thousandth of a radian, in degrees.
            for (double t : {0.5, 1.0, 1.5}) {
                double lHost = mHost.evaluate(Sec(t)) * 57.29577951308232;
                EXPECT_NEAR(lCurve->Evaluate(Ticks(t)), lHost, 1e-3 * 57.3) << t;
            }
            lCurve->Destroy();
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
