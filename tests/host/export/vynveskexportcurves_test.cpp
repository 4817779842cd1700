// Host curves into toolkit curves: copy or sample, the sample count in
// ticks, units, and user and weighted tangents that evaluate like the host
// curve under any unit settings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvenode.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "kernel/time/ktime.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfntransform.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Fixture for the curve tests: a fresh session object box to animate, a host curve attached by
// Host() and an empty toolkit curve to receive the result. Tests that loop over cases make their
// own toolkit curve per case, so keys from one case cannot count in the next.
class ExportCurves : public vesktest::VeskTest {
protected:
    void SetUp() override {
        VynVeskUserParams::Instance().Reset();
        Cmd("createNode transform -n box");
        mCurve = KFCurveCreate();
    }
    void TearDown() override {
        // The curve came from KFCurveCreate, so it is released through its own Destroy.
        mCurve->Destroy();
        // The parameters are one shared instance; without this reset a sampling rate set by one
        // test would reach the tests after it.
        VynVeskUserParams::Instance().Reset();
    }
    // Creates a host curve on the named plug and leaves mHost attached to it. The node must exist
    // already, so a case that resets the session makes box again first. The reference returned is
    // the member itself, and a second call moves it to another plug.
    MFnAnimCurve& Host(char const* pPlug) {
        MSelectionList l;
        l.add(pPlug);
        MPlug p;
        l.getPlug(0, p);
        mHost.create(p);
        return mHost;
    }
    // Times are given in seconds outright, so they mean the same under any user-interface time
    // unit.
    static MTime Sec(double s) { return MTime(s, MTime::kSeconds); }
    // The toolkit's form of the same time, used for exact comparison with key times.
    static KTime Ticks(double s) {
        KTime t;
        t.SetSecondDouble(s);
        return t;
    }

    VynVeskExport mExport;
    MFnAnimCurve mHost;
    KFCurve* mCurve = nullptr;
};

TEST_F(ExportCurves, NoKeysLeavesTheCurveAlone) {
    Host("box.translateX");
    // A value set beforehand shows that a host curve without keys leaves even the keyless value
    // untouched.
    mCurve->SetValue(7.0f);
    mExport.SetFCurve(mHost, *mCurve, false, 1.0);
    EXPECT_EQ(mCurve->KeyGetCount(), 0);
    EXPECT_FLOAT_EQ(mCurve->GetValue(), 7.0f);
}

// Which tangent pairs are copied and which sampled.
TEST_F(ExportCurves, CopyOrSampleTable) {
    struct Case {
        char const* mWhat;
        // The out tangent of the first key and the in tangent of the second, the two that face the
        // single segment. The outer tangents stay linear in every case.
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
        vesk::ResetSession();
        Cmd("createNode transform -n box");
        Host("box.translateX");
        // The in tangent comes before the out tangent in addKey, so the varied type goes last here
        // and first on the next key.
        mHost.addKey(Sec(0.0), 0.0, MFnAnimCurve::kTangentLinear, c.mOut0);
        mHost.addKey(Sec(1.0), 1.0, c.mIn1, MFnAnimCurve::kTangentLinear);
        KFCurve* lCurve = KFCurveCreate();
        mExport.SetFCurve(mHost, *lCurve, false, 1.0);
        EXPECT_EQ(lCurve->KeyGetCount(), c.mKeys);
        // Thirty periods and both ends give 31 samples, so index 30 must fall exactly on the last
        // host key.
        if (c.mKeys == 31) {
            EXPECT_EQ(lCurve->KeyGetPtr(30)->GetTime(), Ticks(1.0));
            EXPECT_EQ(lCurve->KeyGetPtr(0)->GetInterpolation(), static_cast<unsigned>(KFCURVE_INTERPOLATION_CUBIC));
        }
        lCurve->Destroy();
    }
}

// The sample count comes from the tick span: spans of k periods and k
// periods less one tick stay within m + 2 samples; refused rates give 30.
TEST_F(ExportCurves, SampleCountInTicks) {
    // One sampling period in ticks at 30 samples a second: 46186158000 / 30 = 1539538600, with no
    // remainder.
    int64_t const P = 46186158000LL / 30;
    struct Case {
        // Kept as text because it goes straight into the parameter entry, which lets refused
        // values be tried too.
        char const* mRate;
        int64_t mSpanTicks;
        // A span of 3 * P has samples at 0, P, 2P and 3P, hence 4 keys; one tick less still
        // expects 4. P - 1 is shorter than one period and expects none. The refused rates match
        // the first row because they fall back to 30.
        int mKeys;
    } const kCases[] = {
        {"30", 3 * P, 4}, {"30", 3 * P - 1, 4}, {"30", P - 1, 0}, {"0", 3 * P, 4}, {"-1", 3 * P, 4}, {"1e12", 3 * P, 4},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(std::string(c.mRate) + " " + std::to_string(c.mSpanTicks));
        vesk::ResetSession();
        Cmd("createNode transform -n box");
        // mExport was built before this line, so the case holds only if the rate is looked up
        // during SetFCurve.
        VynVeskUserParams::Instance().Entry(KVynUserParams::kExportSamplingRate)->mValue = c.mRate;
        Host("box.translateX");
        // Slow tangents force sampling; a pair that can be copied would give 2 keys whatever the
        // rate.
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
    // The factor turns the host's radians into degrees: 1.5707963 * 57.29578 = 90.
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
            // Weighting goes on before the tangents are set, so that their lengths count as well
            // as their slopes.
            if (lWeighted) mHost.setIsWeighted(true);
            // Unlocked, the two sides of a key can be set apart without one turning the other.
            mHost.setTangentsLocked(0, false);
            mHost.setTangentsLocked(1, false);
            // Tangents in user-interface units: a steep start, a flat end.
            double const lTime = MTime(1.0, MTime::kSeconds).as(MTime::uiUnit());
            // One radian in the current angle unit, 57.3 or 1. With lTime the first tangent is
            // therefore half a second by 1.5 radians in both settings: 12 frames by 85.9 degrees,
            // or 15 frames by 1.5 radians.
            double const lAngle = MAngle(1.0, MAngle::kRadians).as(MAngle::uiUnit());
            ASSERT_TRUE(mHost.setTangent(0, 0.5 * lTime, 1.5 * lAngle, false));
            // The last argument picks the side: true is the in tangent, false above the out
            // tangent.
            ASSERT_TRUE(mHost.setTangent(1, 0.5 * lTime, 0.0, true));
            KFCurve* lCurve = KFCurveCreate();
            mExport.SetFCurve(mHost, *lCurve, false, 57.29577951308232);
            ASSERT_EQ(lCurve->KeyGetCount(), 2);
            for (double t : {0.5, 1.0, 1.5}) {
                double lHost = mHost.evaluate(Sec(t)) * 57.29577951308232;
                // The tolerance is a thousandth of a radian, expressed in degrees like the values.
                EXPECT_NEAR(lCurve->Evaluate(Ticks(t)), lHost, 1e-3 * 57.3) << t;
            }
            lCurve->Destroy();
        }
    }
}


// Three rotation curves sampled together into XYZ angles (degrees): the
// span over every animated channel, the start on a whole period, a channel
// without curve at its plug's value, and other orders turned into XYZ.
TEST_F(ExportCurves, RotationSampledIntoXyz) {
    double const kPi = 3.141592653589793;
    struct Case {
        char const* mWhat;
        MEulerRotation::RotationOrder mOrder;
        // Keys (seconds, radians) per channel X, Y, Z; empty: no curve.
        std::vector<std::pair<double, double>> mKeys[3];
        // Applied to all three channels before any curve is made, so it matters only where no
        // curve follows.
        double mStatic[3];  // setAttr value (degrees) of a channel without curve
        int mSamples;       // 0: the curves are left as they were
        // The start is rounded down to a period: a first key at 0.04 s lies 1.2 periods in, so
        // sampling begins at 1/30 s, and the 29 periods from there to 1 s give 30 samples.
        double mFirst;      // first sample time (seconds)
    } const kCases[] = {
        {"XYZ: angles unchanged", MEulerRotation::kXYZ, {{{0.0, 0.0}, {1.0, kPi / 2}}, {}, {}}, {0, 0, 0}, 31, 0.0},
        {"span over all channels", MEulerRotation::kXYZ, {{{0.5, 0.0}, {1.0, 1.0}}, {{0.0, 0.5}, {0.2, 0.1}}, {}}, {0, 0, 0}, 31, 0.0},
        {"start on a whole period", MEulerRotation::kXYZ, {{}, {{0.04, 0.0}, {1.0, 1.0}}, {}}, {0, 0, 0}, 30, 1.0 / 30},
        {"static channels from the plugs", MEulerRotation::kXYZ, {{}, {}, {{0.0, 0.0}, {1.0, 1.0}}}, {30, -45, 0}, 31, 0.0},
        {"ZYX turned into XYZ", MEulerRotation::kZYX, {{{0.0, 0.3}, {1.0, 1.2}}, {{0.0, -0.4}, {1.0, 0.7}}, {{0.0, 0.9}, {1.0, -0.2}}}, {0, 0, 0}, 31, 0.0},
        {"YXZ turned into XYZ", MEulerRotation::kYXZ, {{{0.0, 1.0}, {1.0, 0.1}}, {{0.0, 0.2}, {1.0, 1.1}}, {}}, {0, 0, 20}, 31, 0.0},
        {"no keys", MEulerRotation::kXYZ, {{}, {}, {}}, {0, 0, 0}, 0, 0.0},
        {"shorter than a period", MEulerRotation::kXYZ, {{{0.04, 0.0}, {0.05, 1.0}}, {}, {}}, {0, 0, 0}, 0, 0.0},
    };
    char const* const kAxes[3] = {"X", "Y", "Z"};
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWhat);
        vesk::ResetSession();
        Cmd("createNode transform -n box");
        MFnAnimCurve lHost[3];
        for (int a = 0; a < 3; ++a) {
            Cmd(std::string("setAttr box.rotate") + kAxes[a] + " " + std::to_string(c.mStatic[a]));
            if (c.mKeys[a].empty()) continue;
            MSelectionList l;
            l.add((std::string("box.rotate") + kAxes[a]).c_str());
            MPlug p;
            l.getPlug(0, p);
            lHost[a].create(p);
            for (auto const& k : c.mKeys[a]) lHost[a].addKey(Sec(k.first), k.second);
        }
        KFCurveNode* lNode = KFCurveNodeCreate("R");
        // A failed ASSERT leaves the test at once, so a guard destroys the node on every way out.
        // The curves are reached through the node and are not destroyed on their own.
        struct Free {
            KFCurveNode* mNode;
            ~Free() { mNode->Destroy(); }
        } lFree{lNode};
        KFCurve* lCurves[3];
        for (int a = 0; a < 3; ++a) {
            lCurves[a] = lNode->FindOrCreate(kAxes[a])->FCurveGet();
            ASSERT_NE(lCurves[a], nullptr);
            // A key there before: kept when nothing is sampled.
            lCurves[a]->KeyAdd(Ticks(5.0));
        }
        MSelectionList l;
        l.add("box");
        MObject lBox;
        l.getDependNode(0, lBox);
        MFnTransform lTransform(lBox);
        mExport.SetRotationFCurve(lTransform, *lNode, c.mOrder);
        for (int a = 0; a < 3; ++a) {
            if (c.mSamples == 0) {
                ASSERT_EQ(lCurves[a]->KeyGetCount(), 1);
                EXPECT_EQ(lCurves[a]->KeyGetPtr(0)->GetTime(), Ticks(5.0));
                continue;
            }
            // All three channels must have the same count, including those without a host curve.
            // The key placed at 5 s has to be gone, or the count would be one too high.
            ASSERT_EQ(lCurves[a]->KeyGetCount(), c.mSamples);
            EXPECT_EQ(lCurves[a]->KeyGetPtr(0)->GetTime(), Ticks(c.mFirst));
            EXPECT_EQ(lCurves[a]->KeyGetPtr(0)->GetInterpolation(), static_cast<unsigned>(KFCURVE_INTERPOLATION_CUBIC));
        }
        if (c.mSamples == 0) continue;
        // Every sample: the XYZ angles written make the host's rotation there.
        for (int j = 0; j < c.mSamples; j += 7) {
            // The loop looks at samples 0, 7, 14, 21 and 28. The time is read from the X curve and
            // used for all channels, which relies on their keys sharing times index by index.
            double t = lCurves[0]->KeyGetPtr(j)->GetTime().GetSecondDouble();
            double h[3];
            // The host's angles in radians: the curve's value at that time, or the plug's degrees
            // converted where the channel has no curve.
            for (int a = 0; a < 3; ++a) h[a] = c.mKeys[a].empty() ? c.mStatic[a] * kPi / 180.0 : lHost[a].evaluate(Sec(t));
            MEulerRotation lWritten(lCurves[0]->KeyGetPtr(j)->GetValue() * kPi / 180.0, lCurves[1]->KeyGetPtr(j)->GetValue() * kPi / 180.0,
                                    lCurves[2]->KeyGetPtr(j)->GetValue() * kPi / 180.0, MEulerRotation::kXYZ);
            // Matrices are compared because angles in another order differ from the XYZ angles of
            // the same rotation.
            MMatrix lA = lWritten.asMatrix(), lB = MEulerRotation(h[0], h[1], h[2], c.mOrder).asMatrix();
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) EXPECT_NEAR(lA(r, k), lB(r, k), 1e-5) << "sample " << j;
            // With XYZ on both sides the angles themselves must survive; the matrix test alone
            // would also accept a different triple that makes the same rotation, such as one a
            // full turn away.
            if (c.mOrder == MEulerRotation::kXYZ) {
                for (int a = 0; a < 3; ++a) EXPECT_NEAR(lCurves[a]->KeyGetPtr(j)->GetValue(), h[a] * 180.0 / kPi, 1e-3);
            }
        }
    }
}

}  // namespace
}  // namespace vynsdk_400
