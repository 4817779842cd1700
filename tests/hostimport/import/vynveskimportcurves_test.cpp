// Toolkit curves into host curves: tangent types by key kind, locks,
// sampling of TCB curves, driven and locked plugs with each answer of the
// locked-attribute question, curves without keys; and user, broken and
// weighted tangents host to file to host under two unit settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animationfixture.h"
#include "attributes/kvynnull.h"
#include "host/export/vynveskexport.h"
#include "host/vynveskuserparams.h"
#include "host/vynveskutility.h"
#include "kernel/io/vynlogfile.h"
#include "vesk/mfntransform.h"
#include "vesk/munits.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

// Owns one toolkit curve for the length of a scope. A KFCurve is given back through Destroy(), and
// an ASSERT_ macro leaves the test body early, so the release has to sit in a destructor. Don't
// copy a CurveFree: both copies would hold the same pointer and destroy the curve twice.
struct CurveFree {
    KFCurve* mCurve = KFCurveCreate();
    ~CurveFree() { mCurve->Destroy(); }
};

// Drives SetVeskCurve directly on curves built in memory, with no scene file in between. Each test
// starts with a transform "box" whose plugs receive the curves, and with a log attached to the
// driver so that messages can be read back.
class ImportCurvesHost : public AnimationImportTest {
protected:
    void SetUp() override {
        AnimationImportTest::SetUp();
        Cmd("createNode transform -n box");
        mLog = new VynLogFile(mDir.File("curves.txt").c_str(), "curves", false, false);
        mDriver.SetLog(mLog);
    }
    // The log is detached before it is deleted because mDriver is a member and lives on after
    // TearDown; it would otherwise keep a pointer to freed memory. The base class comes last,
    // mirroring SetUp.
    void TearDown() override {
        mDriver.SetLog(nullptr);
        delete mLog;
        AnimationImportTest::TearDown();
    }
    // Joins the messages gathered since SetUp, one per line. The log is not emptied between the
    // cases of a looping test, so the text grows from case to case.
    std::string Logged() {
        std::string t;
        for (int i = 0; mLog && i < mLog->GetMessageCount(); ++i) t += std::string(mLog->GetMessage(i)) + "\n";
        return t;
    }
    // Looks the plug up by name on each call, so it still works after a test has opened a new
    // scene. The value a divides the key values: a key of 10 sent with a = 2 arrives as 5.
    MStatus Send(char const* pPlug, KFCurve& pCurve, double a = 1.0, double b = 1.0) {
        MPlug p = HostPlug(pPlug);
        return mDriver.SetVeskCurve(p, pCurve, MFnAnimCurve::kAnimCurveTL, a, b);
    }
    VynVeskImport mDriver;
    VynLogFile* mLog = nullptr;
};

// Out types, in types and locks by key kind.
TEST_F(ImportCurvesHost, TangentTypesByKeyKind) {
    using T = MFnAnimCurve::TangentType;
    // The three vectors run in parallel, one entry per key. Key i sits at i seconds with the value
    // i * i, so the three-key rows carry 0, 1 and 4.
    struct Case {
        char const* mName;
        std::vector<std::pair<unsigned, unsigned>> mKeys;  // interpolation, tangent mode
        std::vector<std::pair<T, T>> mWant;                 // in, out
        std::vector<bool> mLocked;
    } const kCases[] = {
        {"one constant", {{KFCURVE_INTERPOLATION_CONSTANT, 0}}, {{MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep}}, {true}},
        {"linear",
         {{KFCURVE_INTERPOLATION_LINEAR, 0}, {KFCURVE_INTERPOLATION_LINEAR, 0}},
         {{MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear}, {MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear}},
         {true, true}},
        {"auto",
         {{KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO}, {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO},
          {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO}},
         {{MFnAnimCurve::kTangentSmooth, MFnAnimCurve::kTangentSmooth},
          {MFnAnimCurve::kTangentSmooth, MFnAnimCurve::kTangentSmooth},
          {MFnAnimCurve::kTangentClamped, MFnAnimCurve::kTangentClamped}},
         {true, true, true}},
        // Explicit tangents are fixed on both sides; a broken key stays unlocked.
        {"user and break",
         {{KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER}, {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK},
          {KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER}},
         {{MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFixed},
          {MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFixed},
          {MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFixed}},
         {true, false, true}},
    };
    // All rows go to the same plug without a new scene. The key count check therefore also proves
    // that a send replaces what the row before left: the rows hold 1, 2, 3 and 3 keys.
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        CurveFree f;
        for (size_t i = 0; i < c.mKeys.size(); ++i) {
            // Only user and broken cubic keys need explicit slopes, and they get different ones, 1
            // and -1, on their two sides. Constant, linear and auto keys are made without slopes.
            if (c.mKeys[i].first == KFCURVE_INTERPOLATION_CUBIC && c.mKeys[i].second != KFCURVE_TANGEANT_AUTO)
                SlopeKey(f.mCurve, static_cast<double>(i), static_cast<float>(i * i), c.mKeys[i].second, 1.0f, -1.0f);
            else
                Key(f.mCurve, static_cast<double>(i), static_cast<float>(i * i), c.mKeys[i].first);
            if (c.mKeys[i].first == KFCURVE_INTERPOLATION_CUBIC && c.mKeys[i].second == KFCURVE_TANGEANT_AUTO) {
                // Key() takes the interpolation but no tangent mode, so the auto mode is set
                // afterwards on the key itself. The change through the key pointer is kept between
                // KeyModifyBegin and KeyModifyEnd, as are the other direct key edits here.
                f.mCurve->KeyModifyBegin();
                f.mCurve->KeyGetPtr(static_cast<int>(i))->SetTangeantMode(KFCURVE_TANGEANT_AUTO);
                f.mCurve->KeyModifyEnd();
            }
        }
        ASSERT_TRUE(Send("box.translateX", *f.mCurve));
        MFnAnimCurve h(HostPlug("box.translateX"));
        // Fatal on purpose: the loop below indexes mWant and mLocked by host key, so a surplus
        // host key would read past their ends.
        ASSERT_EQ(h.numKeys(), c.mKeys.size());
        for (unsigned i = 0; i < h.numKeys(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(h.inTangentType(i), c.mWant[i].first);
            EXPECT_EQ(h.outTangentType(i), c.mWant[i].second);
            EXPECT_EQ(h.tangentsLocked(i), c.mLocked[i]);
        }
    }
}

// A TCB key makes the whole curve sampled at the import rate, from the
// first key rounded down to a period to one period past the last.
TEST_F(ImportCurvesHost, TcbCurveSampledAtTheImportRate) {
    CurveFree f;
    Key(f.mCurve, 0.05, 0.0f);
    f.mCurve->KeyModifyBegin();
    // SetTCB takes the time and value again, so they must repeat those given to Key() above; other
    // numbers would move the key and change the first sample expected below.
    f.mCurve->KeyGetPtr(0)->SetTCB(vyntest::Seconds(0.05), 0.0f);
    f.mCurve->KeyModifyEnd();
    Key(f.mCurve, 0.5, 10.0f);
    ASSERT_TRUE(Send("box.translateX", *f.mCurve, 2.0));
    std::vector<std::pair<double, double>> const lKeys = KeysOf("box.translateX");
    // At 30 samples a second, 0.05 s lies at 1.5 periods and rounds down to 1/30 s. The last key,
    // at 0.5 s, lies exactly on period 15. Samples at periods 1 to 15 make 15 keys, and the last
    // one carries 10 / 2 = 5.
    ASSERT_EQ(lKeys.size(), 15u);
    EXPECT_NEAR(lKeys.front().first, 1.0 / 30.0, 1e-9);
    EXPECT_NEAR(lKeys.back().first, 15.0 / 30.0, 1e-9);
    EXPECT_NEAR(lKeys.back().second, 5.0, 1e-5);
    MFnAnimCurve h(HostPlug("box.translateX"));
    EXPECT_EQ(h.outTangentType(3), MFnAnimCurve::kTangentGlobal);
}

// A curve without keys leaves one host key at time 0 with the default
// value over the value divisor, its fraction kept.
TEST_F(ImportCurvesHost, NoKeysLeaveOneKeyAtTheDefault) {
    // The host curve is given keys at 1, 2 and 3 seconds first, so the test also sees that old
    // keys are removed when the toolkit curve has none. The toolkit default of 150 over the
    // divisor 100 gives the 1.5 expected at time 0.
    MFnAnimCurve h;
    h.create(HostPlug("box.translateX"));
    for (int i = 0; i < 3; ++i) h.addKey(MTime(i + 1.0, MTime::kSeconds), i);
    CurveFree f;
    f.mCurve->SetValue(150.0f);
    ASSERT_TRUE(mDriver.SetVeskCurve(h, *f.mCurve, 100.0, 1.0, nullptr));
    EXPECT_EQ(KeysOf("box.translateX"), (std::vector<std::pair<double, double>>{{0.0, 1.5}}));
}

// The driven curve starts with a single key of value 1, and the curve sent ends on 6, so the last
// host value tells which of the two is on the plug. The protected pass must run first, since the
// unprotected one replaces the driven key that it looks for.
TEST_F(ImportCurvesHost, DrivenPlugsLeftAloneWithTheSetting) {
    Cmd("createNode transform -n driver");
    Cmd("setDrivenKeyframe -cd driver.translateX -dv 0 -v 1 box.translateY");
    CurveFree f;
    Key(f.mCurve, 0.0, 5.0f);
    Key(f.mCurve, 1.0, 6.0f);
    for (bool lProtect : {true, false}) {
        SCOPED_TRACE(lProtect);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kProtectDrivenKeys, lProtect);
        Send("box.translateY", *f.mCurve);
        std::vector<std::pair<double, double>> const lKeys = KeysOf("box.translateY");
        ASSERT_FALSE(lKeys.empty());
        EXPECT_EQ(lKeys.back().second, lProtect ? 1.0 : 6.0);
    }
    // Without the setting no query is made.
    vesk::ClearRecord();
    // The setting is still false from the last pass of the loop, and the record was just cleared,
    // so only commands issued by this one send are looked at.
    Send("box.translateY", *f.mCurve);
    EXPECT_TRUE(vesk::Commands("setDrivenKeyframe").empty());
}

// Each answer of the question, a question that cannot be shown, and the
// settings that answer it without asking.
TEST_F(ImportCurvesHost, LockedPlugsByAnswer) {
    // Each row sends to two locked plugs in turn, which shows whether an answer covers one plug or
    // all that follow. With " Unlock " the first plug opens and the second asks again, hence two
    // dialogs; with " Unlock All " one dialog serves both. mUnlocked holds the outcome for
    // translateX, then translateZ.
    struct Case {
        char const* mName;
        bool mShowUI, mKeepLocked;
        std::vector<std::string> mAnswers;  // "!" a dialog that fails
        int mDialogs;
        bool mUnlocked[2];
    } const kCases[] = {
        {"unlock all", true, false, {" Unlock All "}, 1, {true, true}},
        {"unlock asks again", true, false, {" Unlock ", " Keep All Locked "}, 2, {true, false}},
        {"keep all locked", true, false, {" Keep All Locked "}, 1, {false, false}},
        {"failing dialog", true, false, {"!"}, 1, {false, false}},
        {"silent unlock", false, false, {}, 0, {true, true}},
        {"silent keep", false, true, {}, 0, {false, false}},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        Cmd("file -f -new");
        Cmd("createNode transform -n box");
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, c.mShowUI);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kSetLockedAttrib, c.mKeepLocked);
        // The driver is shared by all rows and carries its answer from one plug to the next, so
        // the answer is put back here. Without this, the answer of one row could decide the next
        // without a dialog.
        mDriver.SetLockedAttributeAnswer(1);
        for (std::string const& a : c.mAnswers) {
            if (a == "!") vesk::QueueDialogFailure();
            else vesk::QueueDialogAnswer(a);
        }
        // The list of shown dialogs keeps growing over the rows. Its size is taken as a baseline,
        // both to count this row's dialogs and to find the first of them below.
        size_t const lShown = vesk::DialogsShown().size();
        char const* const kPlugs[2] = {"box.translateX", "box.translateZ"};
        CurveFree f;
        Key(f.mCurve, 0.0, 1.0f);
        Key(f.mCurve, 1.0, 2.0f);
        for (int i = 0; i < 2; ++i) {
            MPlug p = HostPlug(kPlugs[i]);
            ASSERT_TRUE(p.setLocked(true));
            MStatus const s = Send(kPlugs[i], *f.mCurve);
            EXPECT_EQ(static_cast<bool>(s), c.mUnlocked[i]) << i;
            EXPECT_EQ(!HostPlug(kPlugs[i]).isLocked(), c.mUnlocked[i]) << i;
            EXPECT_EQ(HasCurve(kPlugs[i]), c.mUnlocked[i]) << i;
        }
        EXPECT_EQ(vesk::DialogsShown().size() - lShown, static_cast<size_t>(c.mDialogs));
        // Every queued answer must have been used; one left over would be handed to the first
        // dialog of the next row.
        EXPECT_EQ(vesk::PendingDialogAnswers(), 0u);
        if (c.mDialogs) {
            vesk::DialogShown const& d = vesk::DialogsShown()[lShown];
            EXPECT_EQ(d.title, "VYN import Warning");
            EXPECT_EQ(d.buttons, (std::vector<std::string>{" Unlock All ", " Unlock ", " Keep All Locked "}));
            // Position 0 means the message begins with this text. Only the row's first dialog is
            // examined, and that one is about translateX, the first plug sent.
            EXPECT_EQ(d.message.find("|box.translateX: this attribute is locked. Cannot transfer animation data."), 0u) << d.message;
        }
        EXPECT_NE(Logged().find("|box.translateZ: this attribute is locked. Cannot transfer animation data."), std::string::npos);
        if (std::string(c.mName) == "failing dialog") {
            EXPECT_NE(Logged().find("could not be shown"), std::string::npos);
        }
    }
}

// A side without a segment (the first key's in side) has no weight to
// scale: it takes 0.33 of a second.
TEST_F(ImportCurvesHost, WeightWithoutSegmentUsesOneThird) {
    CurveFree f;
    SlopeKey(f.mCurve, 0.0, 0.0f, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
    SlopeKey(f.mCurve, 1.0, 2.0f, KFCURVE_TANGEANT_USER, 2.0f, 2.0f);
    // This one weight is what makes the curve weighted, which the next check confirms before
    // anything is sent. It belongs to the right side of key 0, the side that does have a segment.
    f.mCurve->KeySetRightTangeantWeight(0, 0.5f);
    ASSERT_TRUE(VynVeskImport::HasWeightedTangent(*f.mCurve));
    ASSERT_TRUE(Send("box.translateX", *f.mCurve));
    MFnAnimCurve h(HostPlug("box.translateX"));
    ASSERT_TRUE(h.isWeighted());
    double const lUi = VynVeskUtility::TimeUnitRatio();
    double x = 0, y = 0;
    ASSERT_TRUE(h.getTangent(0, x, y, true));
    // Host handles are measured in UI time units, so seconds are multiplied by lUi and slopes per
    // second divided by it. At 24 units a second the in side is 0.33 * 24 = 7.92 long. The out
    // side is three times the 1 s segment times the weight 0.5, which gives 36.
    EXPECT_NEAR(x, 0.33 * lUi, 1e-5);
    EXPECT_NEAR(y / x, 2.0 / lUi, 1e-5);
    ASSERT_TRUE(h.getTangent(0, x, y, false));
    // Weights keep about four decimals in the toolkit.
    EXPECT_NEAR(x, 3.0 * 1.0 * 0.5 * lUi, 1e-3 * lUi);
}

TEST_F(ImportCurvesHost, InfinityCodesAndSampledRotation) {
    // Pairs of toolkit code and expected host code. Code 5 lies past the others and falls back to
    // 0, the result that codes 0 and 1 also give.
    int const kWant[6][2] = {{0, 0}, {1, 0}, {2, 3}, {3, 4}, {4, 1}, {5, 0}};
    for (auto const& w : kWant) EXPECT_EQ(mDriver.GetInfinityType(w[0]), w[1]);
    CurveFree x, y, z;
    Key(x.mCurve, 0.0, 0.0f);
    Key(x.mCurve, 1.0, 90.0f);
    KFCurve* lCurves[3] = {x.mCurve, y.mCurve, z.mCurve};
    MFnTransform t(HostObject("box"));
    ASSERT_TRUE(mDriver.SetRotationVeskCurve(t, lCurves, MTransformationMatrix::kZYX));
    std::vector<std::pair<double, double>> const lKeys = KeysOf("box.rotateX");
    // One second sampled at 30 a second with both ends included gives 31 keys. The Y and Z curves
    // are empty but still get 31 keys, since the three angles are sampled together. Degrees become
    // radians, so 90 ends as pi / 2.
    ASSERT_EQ(lKeys.size(), 31u);
    EXPECT_NEAR(lKeys.back().second, 3.14159265358979 / 2, 1e-6);
    EXPECT_EQ(KeysOf("box.rotateY").size(), 31u);
}

// Many keys on one curve: copied key by key, no sampling (a million take
// about a minute in the stand-in, whose plug table bounds the cost).
TEST_F(ImportCurvesHost, ManyKeysOneCurve) {
    CurveFree f;
    int const n = 20000;
    // The count passed to KeyModifyBegin makes room for all n keys at once, so KeyGetPtr(i) is
    // valid for each i below n. The times rise by 1000 ticks a key, which keeps them in order and
    // distinct.
    f.mCurve->KeyModifyBegin(n);
    for (int i = 0; i < n; ++i) f.mCurve->KeyGetPtr(i)->Set(KTime(static_cast<int64_t>(i) * 1000), static_cast<float>(i), KFCURVE_INTERPOLATION_LINEAR);
    f.mCurve->KeyModifyEnd(n);
    vesk::SetRecording(false);
    ASSERT_TRUE(Send("box.translateX", *f.mCurve));
    vesk::SetRecording(true);
    MFnAnimCurve h(HostPlug("box.translateX"));
    EXPECT_EQ(h.numKeys(), static_cast<unsigned>(n));
}

// Host to file to host: a user-tangent key, a broken key and a weighted
// curve come back with their tangents under two unit settings.
class ImportCurvesRoundTrip : public AnimationImportTest {};

TEST_F(ImportCurvesRoundTrip, UserBrokenAndWeightedTangents) {
    struct Units {
        MTime::Unit mTime;
        MAngle::Unit mAngle;
        MDistance::Unit mDistance;
    } const kUnits[] = {{MTime::k24FPS, MAngle::kDegrees, MDistance::kCentimeters}, {MTime::k30FPS, MAngle::kRadians, MDistance::kInches}};
    // Numbers are kept apart by the precision they can be held to: times, values and slopes in
    // mNumbers are compared to about 1e-5, handle lengths in mLengths only to 1e-3. Both are
    // filled in key order, so two readings compare index by index.
    struct Tangents {
        std::vector<double> mNumbers;
        std::vector<double> mLengths;
        std::vector<int> mLocks;
    };
    auto Read = [](char const* pPlug) {
        Tangents t;
        MFnAnimCurve h(HostPlug(pPlug));
        for (unsigned i = 0; i < h.numKeys(); ++i) {
            t.mNumbers.push_back(h.time(i).as(MTime::kSeconds));
            t.mNumbers.push_back(h.value(i));
            // The sides that shape the curve: the first key's in side and
            // the last key's out side have no segment in the file.
            for (bool lIn : {true, false}) {
                if ((lIn && i == 0) || (!lIn && i + 1 == h.numKeys())) continue;
                double x = 0, y = 0;
                h.getTangent(i, x, y, lIn);
                // The slope y / x does not depend on the handle's length, so it can be compared
                // tightly even where the length was rounded in the file.
                t.mNumbers.push_back(y / x);
                // Weights keep about four decimals in the toolkit.
                if (h.isWeighted()) t.mLengths.push_back(x);
            }
            t.mLocks.push_back(h.tangentsLocked(i));
        }
        return t;
    };
    for (Units const& u : kUnits) {
        SCOPED_TRACE(static_cast<int>(u.mTime));
        Cmd("file -f -new");
        MTime::setUIUnit(u.mTime);
        MAngle::setUIUnit(u.mAngle);
        MDistance::setUIUnit(u.mDistance);
        Cmd("createNode transform -n box");
        // One distance, one angle and one plain number, so that the distance and angle units of
        // each setting both come into play. Only the third, scaleZ, is weighted.
        char const* const kPlugs[3] = {"box.translateX", "box.rotateY", "box.scaleZ"};
        for (int c = 0; c < 3; ++c) {
            MFnAnimCurve h;
            h.create(HostPlug(kPlugs[c]));
            if (c == 2) h.setIsWeighted(true);
            double const kTimes[3] = {0.0, 1.0, 2.5};
            double const kValues[3] = {0.0, 1.0 + c, -0.5};
            for (int i = 0; i < 3; ++i) h.addKey(MTime(kTimes[i], MTime::kSeconds), kValues[i], MFnAnimCurve::kTangentFixed, MFnAnimCurve::kTangentFixed);
            // The middle key broken, the others user keys (one direction;
            // weighted handles about a third of their segment long).
            double const lUi = VynVeskUtility::TimeUnitRatio();
            for (unsigned k = 0; k < 3; ++k) {
                // The sides are unlocked while they are set, because a locked pair turns together
                // and the second call would disturb the first. The lock is put back at the end for
                // all but the middle key. For scaleZ, that key has x = 0.35 * lUi, an in height of
                // 0.315 and an out height of -0.315 over 0.385 * lUi.
                h.setTangentsLocked(k, false);
                double const x = c == 2 ? (0.3 + 0.05 * k) * lUi : 1.0;
                double const lSlope = 0.3 * (c + 1) / lUi;
                h.setTangent(k, x, x * lSlope, true);
                h.setTangent(k, x * 1.1, k == 1 ? -x * lSlope : x * 1.1 * lSlope, false);
                h.setTangentsLocked(k, k != 1);
            }
        }
        std::vector<Tangents> lWant;
        // The expected values are read back from the host rather than taken from the constants
        // above, so whatever the host itself does to a tangent is already in them. This must
        // happen before the new scene removes the curves.
        for (char const* p : kPlugs) lWant.push_back(Read(p));
        std::string const lPath = mDir.File("tangents" + std::to_string(static_cast<int>(u.mTime)) + ".vyn");
        {
            VynVeskExport e;
            ASSERT_TRUE(e.Export(lPath.c_str()));
        }
        Cmd("file -f -new");
        ASSERT_TRUE(ImportTake(lPath)) << LogText();
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(kPlugs[c]);
            Tangents const lGot = Read(kPlugs[c]);
            ASSERT_EQ(lGot.mNumbers.size(), lWant[c].mNumbers.size());
            for (size_t i = 0; i < lGot.mNumbers.size(); ++i)
                EXPECT_NEAR(lGot.mNumbers[i], lWant[c].mNumbers[i], 1e-5 * std::max(1.0, std::fabs(lWant[c].mNumbers[i]))) << i;
            ASSERT_EQ(lGot.mLengths.size(), lWant[c].mLengths.size());
            for (size_t i = 0; i < lGot.mLengths.size(); ++i) EXPECT_NEAR(lGot.mLengths[i], lWant[c].mLengths[i], 1e-3 * lWant[c].mLengths[i]) << i;
            EXPECT_EQ(lGot.mLocks, lWant[c].mLocks);
        }
    }
    // The UI units are global to the host, so they are set back to those of the first row for the
    // tests that follow.
    MTime::setUIUnit(MTime::k24FPS);
    MAngle::setUIUnit(MAngle::kDegrees);
    MDistance::setUIUnit(MDistance::kCentimeters);
}

}  // namespace
}  // namespace vynsdk_400
