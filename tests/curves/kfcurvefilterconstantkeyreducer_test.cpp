/*
 * Checks the filter that thins out runs of keys sharing one value and matching slopes. Rows of key
 * data are written into fresh curves, the filter runs, and the key times left, the curve's own
 * value and the last error are compared. ReferenceReduce performs the same reduction in a plainer
 * way, deleting as it goes; the random test runs both on twin curves and wants identical keys, so
 * a change to the rules has to be made on both sides. The last test applies the filter to node
 * trees, where the channel name decides the tolerance.
 */
#include "curves/kfcurvefilterconstantkeyreducer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "curvetestsupport.h"

using curvetest::Fill;
using curvetest::KeyRow;
using curvetest::Seconds;

namespace {

constexpr unsigned kCubic = KFCURVE_INTERPOLATION_CUBIC;
constexpr unsigned kLinear = KFCURVE_INTERPOLATION_LINEAR;
constexpr unsigned kUserFilterconstantkeyreducer = KFCURVE_TANGEANT_USER;

std::vector<double> KeyTimes(KFCurve& pCurve) {
    std::vector<double> lTimes;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) lTimes.push_back(pCurve.KeyGetPtr(i)->GetTime().GetSecondDouble());
    return lTimes;
}

// Ten flat keys of value 4 at 0 .. 9 s.
std::vector<KeyRow> FlatTen() {
    std::vector<KeyRow> lRows;
    for (int i = 0; i < 10; ++i) lRows.push_back({(double)i, 4.0f});
    return lRows;
}

// The last two numbers of a row are the slope leaving this key and the slope arriving at the next
// one. A key's left slope is therefore written by the row before it, which matters when reading
// the tables below.
void FillRows(KFCurve& pCurve, std::vector<KeyRow> const& pRows) {
    int n = (int)pRows.size();
    pCurve.KeyModifyBegin(n);
    for (int i = 0; i < n; ++i) {
        KeyRow const& r = pRows[(size_t)i];
        pCurve.KeyGetPtr(i)->Init();
        pCurve.KeyGetPtr(i)->Set(Seconds(r.mSeconds), r.mValue, r.mInterpolation, r.mMode, r.mData0, r.mData1);
    }
    pCurve.KeyModifyEnd(n);
}

}  // namespace

TEST(KFCurveFilterConstantKeyReducer, DefaultsAndReset) {
    KFCurveFilterConstantKeyReducer lFilter;
    EXPECT_STREQ(lFilter.GetName(), "Constant Key Reducer");
    EXPECT_EQ(lFilter.GetError().GetErrorCount(), 2);
    lFilter.SetRotationThreshold(1.0);
    lFilter.SetKeepOneKey(true);
    lFilter.SetStartTime(KTime(5));
    // Only some settings were changed above, but all are checked, so Reset has to restore the full
    // set. Rotation has the one default that is looser than 5e-13.
    lFilter.Reset();
    EXPECT_EQ(lFilter.GetDerivativeTolerance(), 5e-13);
    EXPECT_EQ(lFilter.GetValueTolerance(), 5e-13);
    EXPECT_EQ(lFilter.GetTranslationThreshold(), 5e-13);
    EXPECT_EQ(lFilter.GetRotationThreshold(), 0.0005);
    EXPECT_EQ(lFilter.GetScalingThreshold(), 5e-13);
    EXPECT_EQ(lFilter.GetDefaultThreshold(), 5e-13);
    EXPECT_FALSE(lFilter.GetKeepFirstAndLastKeys());
    EXPECT_FALSE(lFilter.GetKeepOneKey());
    EXPECT_EQ(lFilter.GetStartTime().Get(), KTime::kMinusInfinite);
    EXPECT_EQ(lFilter.GetStopTime().Get(), KTime::kInfinite);
}

TEST(KFCurveFilterConstantKeyReducer, EdgeCases) {
    // Keys 3 to 7 flat at 5 inside a rising curve (user tangents).
    std::vector<KeyRow> lStretch;
    // Key 3 is entered with slope 1 from row 2 and left with slope 0, and key 7 the other way
    // round. Both still belong to the flat run as its ends, so only keys 4 to 6 may go.
    for (int i = 0; i < 11; ++i) {
        bool lFlat = i >= 3 && i <= 7;
        float lValue = lFlat ? 5.0f : (i < 3 ? (float)i : (float)i + 1.0f);
        float lRight = (lFlat && i < 7) ? 0.0f : 1.0f;
        float lNextLeft = (i >= 3 && i < 7) ? 0.0f : 1.0f;
        lStretch.push_back({(double)i, lValue, kCubic, kUserFilterconstantkeyreducer, lRight, lNextLeft});
    }
    // Equal values, flat, but key 5 leaves with a slope.
    std::vector<KeyRow> lBroken;
    // Going backward from key 9, the run stops at key 6 because key 5 leaves with slope 1; keys 7
    // and 8 go. Key 5 itself is entered flat, so it ends a second run down to key 0, and keys 1 to
    // 4 go. That leaves 0, 5, 6 and 9.
    for (int i = 0; i < 10; ++i) lBroken.push_back({(double)i, 5.0f, kCubic, kUserFilterconstantkeyreducer, i == 5 ? 1.0f : 0.0f, 0.0f});
    // Linear keys of one value whose stored tangent words differ.
    std::vector<KeyRow> lLinear;
    for (int i = 0; i < 10; ++i) lLinear.push_back({(double)i, 3.0f, kLinear, kUserFilterconstantkeyreducer, (float)i, -(float)i});
    // A flat pair inside a varying curve.
    std::vector<KeyRow> lPair = {{0, 0.0f, kCubic, kUserFilterconstantkeyreducer, 1.0f, 1.0f}, {1, 1.0f, kCubic, kUserFilterconstantkeyreducer, 1.0f, 0.0f},
                                 {2, 2.0f, kCubic, kUserFilterconstantkeyreducer, 0.0f, 0.0f}, {3, 2.0f, kCubic, kUserFilterconstantkeyreducer, 0.0f, 1.0f},
                                 {4, 5.0f, kCubic, kUserFilterconstantkeyreducer, 1.0f, 1.0f}};
    // Two keys have no inner key to delete, so these rows reach the separate handling of curves
    // with one or two keys.
    std::vector<KeyRow> lTwo = {{0, 2.0f}, {1, 2.0f}};
    std::vector<KeyRow> lOne = {{1, 6.0f}};

    struct Row {
        char const* mName;
        std::vector<KeyRow> mKeys;
        bool mKeepOne, mKeepFirstAndLast;
        int64_t mStart, mStop;
        bool mResult;
        std::vector<double> mLeft;  // key times left
        float mValue;               // the curve's value when no key is left
    };
    int64_t const lAll0 = KTime::kMinusInfinite, lAll1 = KTime::kInfinite;
    // In the row with a span of 2 to 6 s, the start key is 1 and the stop key is 7. The run covers
    // keys 1 to 7 and loses its inner keys 2 to 6, while keys 0, 8 and 9 are never looked at.
    Row const lRows[] = {
        {"ten flat keys", FlatTen(), false, false, lAll0, lAll1, true, {}, 4.0f},
        {"ten flat keys, keep one", FlatTen(), true, false, lAll0, lAll1, true, {0}, 0.0f},
        {"ten flat keys, keep first and last", FlatTen(), false, true, lAll0, lAll1, true, {0, 9}, 0.0f},
        {"flat stretch 3 to 7", lStretch, false, false, lAll0, lAll1, true, {0, 1, 2, 3, 7, 8, 9, 10}, 0.0f},
        {"sloped key breaks the run", lBroken, false, false, lAll0, lAll1, true, {0, 5, 6, 9}, 0.0f},
        {"linear keys ignore tangents", lLinear, false, false, lAll0, lAll1, true, {}, 3.0f},
        {"flat pair inside", lPair, false, false, lAll0, lAll1, false, {0, 1, 2, 3, 4}, 0.0f},
        {"two flat keys", lTwo, false, false, lAll0, lAll1, true, {}, 2.0f},
        {"two flat keys, keep one", lTwo, true, false, lAll0, lAll1, true, {0}, 0.0f},
        {"one key in span", lOne, false, false, lAll0, lAll1, true, {}, 6.0f},
        {"one key outside the span", lOne, false, false, KTime::kOneSecond * 2, lAll1, false, {1}, 0.0f},
        {"ten flat keys, span 2 to 6 s", FlatTen(), false, false, KTime::kOneSecond * 2, KTime::kOneSecond * 6, true,
         {0, 1, 7, 8, 9}, 0.0f},  // key 1 bounds the span on the left
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mName);
        KFCurve lCurve;
        FillRows(lCurve, lRow.mKeys);
        KFCurveFilterConstantKeyReducer lFilter;
        lFilter.SetKeepOneKey(lRow.mKeepOne);
        lFilter.SetKeepFirstAndLastKeys(lRow.mKeepFirstAndLast);
        lFilter.SetStartTime(KTime(lRow.mStart));
        lFilter.SetStopTime(KTime(lRow.mStop));
        EXPECT_EQ(lFilter.Apply(lCurve), lRow.mResult);
        EXPECT_EQ(KeyTimes(lCurve), lRow.mLeft);
        // With no key left, the curve's own value has to carry the constant. In the other rows
        // mValue is a filler and is not compared.
        if (lRow.mLeft.empty()) {
            EXPECT_FLOAT_EQ(lCurve.GetValue(), lRow.mValue);
        }
        // A false result here means that nothing changed, error 1, since each row has at least one
        // key. Error 0, for a curve without keys, has its own test below.
        if (!lRow.mResult) {
            EXPECT_EQ(lFilter.GetLastErrorID(), 1);
            EXPECT_STREQ(lFilter.GetLastErrorString(), "ConstantKeyReducer, No key were changed by filter.");
        }
        EXPECT_TRUE(lCurve.CheckCurve());
    }
}

TEST(KFCurveFilterConstantKeyReducer, RemovedRunKeepsTheTangentsAroundIt) {
    // Flat stretch 3..7 of broken user tangents: the key after the removed
    // keys keeps its incoming slope and the run's first key its outgoing one.
    std::vector<KeyRow> lRows;
    for (int i = 0; i < 11; ++i) {
        bool lFlat = i >= 3 && i <= 7;
        lRows.push_back({(double)i, lFlat ? 5.0f : (float)(i * i), kCubic, KFCURVE_TANGEANT_BREAK,
                         lFlat && i < 7 ? 0.0f : 2.0f,
                         i >= 3 && i < 7 ? 0.0f : 3.0f});
    }
    KFCurve lCurve;
    FillRows(lCurve, lRows);
    KFCurveFilterConstantKeyReducer lFilter;
    ASSERT_TRUE(lFilter.Apply(lCurve));
    // After keys 4 to 6 are gone, the key at 7 s has moved from index 7 to index 4; the checks
    // below rely on that index being there.
    ASSERT_EQ(lCurve.KeyGetCount(), 8);
    EXPECT_EQ(lCurve.KeyGetPtr(4)->GetTime(), Seconds(7));
    EXPECT_FLOAT_EQ(lCurve.KeyGetRightDerivative(3), 0.0f);
    EXPECT_FLOAT_EQ(lCurve.KeyGetLeftDerivative(4), 0.0f);
    EXPECT_FLOAT_EQ(lCurve.KeyGetRightDerivative(4), 2.0f);
    // Between 3 s and 7 s the curve now has equal end values and zero slopes at both ends, so the
    // cubic stays at 5 throughout.
    EXPECT_FLOAT_EQ(lCurve.Evaluate(Seconds(5)), 5.0f);
}

TEST(KFCurveFilterConstantKeyReducer, NoKey) {
    KFCurve lCurve;
    KFCurveFilterConstantKeyReducer lFilter;
    EXPECT_FALSE(lFilter.Apply(lCurve));
    EXPECT_EQ(lFilter.GetLastErrorID(), 0);
    EXPECT_STREQ(lFilter.GetLastErrorString(), "ConstantKeyReducer, No key to be filtered.");
    // The array form answers true whatever its curves report.
    KFCurve* lCurves[] = {&lCurve};
    EXPECT_TRUE(lFilter.Apply(lCurves, 1));
}

namespace {

// The reduction as first described: each run's inner keys deleted as the
// run is found.
bool ReferenceReduce(KFCurve& pCurve, KFCurveFilterConstantKeyReducer& pFilter) {
    if (pCurve.KeyGetCount() == 0) return false;
    double d = pFilter.GetDerivativeTolerance(), v = pFilter.GetValueTolerance();
    // Both bounds are included, so a difference exactly equal to the tolerance still counts as
    // equal.
    auto in = [](double x, double lo, double hi) { return x >= lo && x <= hi; };
    auto lin = [&](int k) { return pCurve.KeyGetPtr(k)->GetInterpolation() == kLinear; };
    int first = pFilter.GetStartKey(pCurve);
    // GetStopKey can return the key count itself, for instance 8 for eight keys, so it is clamped
    // to the last index.
    int i = std::min(pFilter.GetStopKey(pCurve), pCurve.KeyGetCount() - 1);
    bool changed = false;
    int k;
    // Runs are searched from the last key towards the first. A deletion then touches only indexes
    // above the ones still to be visited, and k stays valid without adjustment. With a single key
    // the body runs once, finds n equal to 1 and changes nothing.
    do {
        double ld = pCurve.KeyGetLeftDerivative(i), val = pCurve.KeyGetPtr(i)->GetValue();
        k = i - 1;
        int n = 1;
        while (k >= first) {
            // Slopes and values are compared with key i, the end of the run, and not with the
            // neighbouring key. A slow drift of tiny steps therefore cannot stretch a run beyond
            // the tolerance. Linear keys skip the slope check, as their stored tangents do not
            // shape the segment.
            if (!lin(k) && !in(pCurve.KeyGetRightDerivative(k), ld - d, ld + d)) break;
            if (!in(pCurve.KeyGetPtr(k)->GetValue(), val - v, val + v)) break;
            ++n;
            // Key k is already counted when its left slope is checked: the segment after it is
            // flat, so it is the run's first key even if the segment before it is not. Breaking
            // here leaves k in place, and the same key can end the next run. The left slope
            // belongs to the segment from k - 1, so that key's interpolation decides whether it
            // matters.
            if (k > 0 && !lin(k - 1) && !in(pCurve.KeyGetLeftDerivative(k), ld - d, ld + d)) break;
            --k;
        }
        // The run covers keys i - n + 1 to i. With i = 7 and n = 5 it is keys 3 to 7, and the
        // deletion below takes 4 to 6. A run of two has nothing between its ends.
        if (n > 2) {
            // A run as long as the whole curve makes the curve constant, so its ends can go too
            // unless the caller wants them. Keep-one then leaves key 0 alone.
            if (n != pCurve.KeyGetCount() || pFilter.GetKeepFirstAndLastKeys()) {
                pCurve.Delete(i - n + 2, i - 1);
            } else if (pFilter.GetKeepOneKey()) {
                pCurve.Delete(i - n + 2, i);
            } else {
                // The value is read before KeyClear, since the keys that hold it are gone
                // afterwards.
                float f = pCurve.KeyGetPtr(0)->GetValue();
                pCurve.KeyClear();
                pCurve.SetValue(f);
            }
            changed = true;
        }
        i = k;
    } while (k > first);
    // The handling of one or two leftover keys below could remove an end key, so it must not run
    // when both ends are to be kept.
    if (pFilter.GetKeepFirstAndLastKeys()) return changed;
    // Tests the key's real time. The walk above may start one key before the span, and such a key
    // must not be removed by the code below.
    auto span = [&](int j) {
        KTime t = pCurve.KeyGetPtr(j)->GetTime();
        return t >= pFilter.GetStartTime() && t <= pFilter.GetStopTime();
    };
    if (pCurve.KeyGetCount() == 1) {
        double l = pCurve.KeyGetLeftDerivative(0);
        if (span(0) && !pFilter.GetKeepOneKey() && in(pCurve.KeyGetRightDerivative(0), l - d, l + d)) {
            // The value moves into the curve before its last key is removed.
            pCurve.SetValue(pCurve.KeyGetPtr(0)->GetValue());
            pCurve.KeyRemove(0);
            changed = true;
        }
    } else if (pCurve.KeyGetCount() == 2) {
        double l = pCurve.KeyGetLeftDerivative(0), v1 = pCurve.KeyGetPtr(1)->GetValue();
        if (in(pCurve.KeyGetPtr(0)->GetValue(), v1 - v, v1 + v) && in(pCurve.KeyGetRightDerivative(0), l - d, l + d) &&
            in(pCurve.KeyGetLeftDerivative(1), l - d, l + d) && in(pCurve.KeyGetRightDerivative(1), l - d, l + d)) {
            float f = pCurve.KeyGetPtr(0)->GetValue();
            // The number of keys that may be removed. With keep-one it is 1: if key 1 is inside
            // the span it uses this up and key 0 stays, otherwise key 0 may go in its place.
            int budget = pFilter.GetKeepOneKey() ? 1 : 2;
            // Key 1 goes first, because removing key 0 would shift it down to index 0.
            if (span(1)) {
                pCurve.KeyRemove(1);
                --budget;
                changed = true;
            }
            if (span(0) && budget > 0) {
                pCurve.KeyRemove(0);
                changed = true;
            }
            if (pCurve.KeyGetCount() == 0) {
                pCurve.KeyClear();
                pCurve.SetValue(f);
            }
        }
    }
    return changed;
}

}  // namespace

// Random curves of few distinct values and slopes, every tangent kind: the
// one-pass reduction leaves exactly the keys, flags and tangent words that
// deleting each run in turn leaves.
TEST(KFCurveFilterConstantKeyReducer, OnePassMatchesRunByRunDeletion) {
    // The fixed seed makes the rounds repeat, so a failing round number from SCOPED_TRACE can be
    // run again.
    std::mt19937 lRandom(20261215u);
    unsigned const lModes[] = {KFCURVE_TANGEANT_AUTO, KFCURVE_TANGEANT_USER, KFCURVE_TANGEANT_BREAK,
                               KFCURVE_TANGEANT_TCB, KFCURVE_TANGEANT_AUTO_BREAK};
    unsigned const lKinds[] = {kCubic, kCubic, kCubic, kLinear, KFCURVE_INTERPOLATION_CONSTANT};
    int lReduced = 0;
    for (int lRound = 0; lRound < 400; ++lRound) {
        SCOPED_TRACE(lRound);
        int n = lRound == 0 ? 5000 : 1 + (int)(lRandom() % 60);  // round 0 crosses storage groups
        std::vector<KeyRow> lRows;
        double t = 0.0;
        for (int i = 0; i < n; ++i) {
            // Steps of 0.25, 0.5 or 0.75 s keep the key times strictly rising.
            t += 0.25 * (1 + lRandom() % 3);
            // The value is 1 in five draws out of six (3/4 directly, plus a third of the remaining
            // quarter), which makes long runs common while still breaking them now and then.
            float lValue = (lRandom() % 4 == 0) ? (float)(lRandom() % 3) : 1.0f;
            float lSlope = (lRandom() % 5 == 0) ? 0.5f : 0.0f;
            lRows.push_back({t, lValue, lKinds[lRandom() % 5], lModes[lRandom() % 5], lSlope,
                             (lRandom() % 5 == 0) ? -0.5f : 0.0f});
        }
        KFCurve a, b;
        FillRows(a, lRows);
        FillRows(b, lRows);
        KFCurveFilterConstantKeyReducer lFilter;
        lFilter.SetKeepFirstAndLastKeys(lRandom() % 2 == 0);
        lFilter.SetKeepOneKey(lRandom() % 2 == 0);
        if (lRandom() % 3 == 0) {
            lFilter.SetStartTime(Seconds(t * 0.3));
            lFilter.SetStopTime(Seconds(t * 0.8));
        }
        // With 0.6, written slopes of 0.5 and 0 count as equal, while 0.5 and -0.5 still differ.
        if (lRandom() % 4 == 0) lFilter.SetDerivativeTolerance(0.6);
        // The reference only reads the filter's settings, so both curves are reduced under the
        // same conditions.
        bool lExpected = ReferenceReduce(b, lFilter);
        EXPECT_EQ(lFilter.Apply(a), lExpected);
        lReduced += lExpected;
        // Differing counts end the test, as the loop indexes both curves with a's count.
        ASSERT_EQ(a.KeyGetCount(), b.KeyGetCount());
        EXPECT_EQ(a.GetValue(), b.GetValue());
        for (int i = 0; i < a.KeyGetCount(); ++i) {
            KFCurveKey const* x = a.KeyGetPtr(i);
            KFCurveKey const* y = b.KeyGetPtr(i);
            EXPECT_EQ(x->GetTime(), y->GetTime()) << i;
            EXPECT_EQ(x->GetValue(), y->GetValue()) << i;
            EXPECT_EQ(x->GetFlags(), y->GetFlags()) << i;
            // The tangent words are compared exactly, because a wrongly merged slope could leave
            // times and values intact.
            for (int w = 0; w < 4; ++w) EXPECT_EQ(x->GetDataPtr()[w], y->GetDataPtr()[w]) << i << " word " << w;
        }
        EXPECT_TRUE(a.CheckCurve());
    }
    EXPECT_GT(lReduced, 100);  // most rounds remove runs
}

namespace {

// Values 1 and 1.0004 alternating, flat user tangents.
KFCurveNode* NearlyFlat(char const* pName) {
    KFCurveNode* n = KFCurveNodeCreate(pName);
    KFCurve* c = KFCurveCreate();
    std::vector<KeyRow> lRows;
    for (int i = 0; i < 6; ++i) lRows.push_back({(double)i, i % 2 ? 1.0004f : 1.0f, kCubic, kUserFilterconstantkeyreducer, 0.0f, 0.0f});
    FillRows(*c, lRows);
    n->FCurveSet(c, false);
    return n;
}

// The channel group pName with X, Y, Z children, under a root.
KFCurveNode* GroupConstantkeyreducer(char const* pName) {
    // The group node has no curve of its own; the root has one, so that a channel outside the
    // group is covered too.
    KFCurveNode* lRoot = NearlyFlat("Root");
    KFCurveNode* g = KFCurveNodeCreate(pName);
    for (char const* lAxis : {"X", "Y", "Z"}) g->Add(NearlyFlat(lAxis));
    lRoot->Add(g);
    return lRoot;
}

}  // namespace

TEST(KFCurveFilterConstantKeyReducer, ThresholdsChosenByChannelName) {
    struct Row {
        char const* mGroup;
        double mDerivative, mValue;  // tolerances set by the caller
        int mAxisKeys;               // keys left on each of X, Y, Z
    };
    // Neighbouring values differ by 0.0004. That is within the rotation threshold of 0.0005 and
    // the caller's 1e-3, so all six keys form one run and go. It is beyond 5e-13 and 1e-5, so all
    // six stay.
    Row const lRows[] = {
        {"Lcl Rotation", 5e-13, 5e-13, 0},  // 0.0005 counts 0.0004 as equal
        {"R", 5e-13, 5e-13, 0},
        {"Lcl Translation", 5e-13, 5e-13, 6},
        {"S", 5e-13, 5e-13, 6},
        {"Lcl Rotation", 5e-13, 1e-5, 6},  // a value tolerance set by the caller wins
        {"Other", 5e-13, 1e-3, 0},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mGroup);
        KFCurveNode* lRoot = GroupConstantkeyreducer(lRow.mGroup);
        KFCurveFilterConstantKeyReducer lFilter;
        lFilter.SetDerivativeTolerance(lRow.mDerivative);
        lFilter.SetValueTolerance(lRow.mValue);
        EXPECT_TRUE(lFilter.Apply(*lRoot, true));
        KFCurveNode* g = lRoot->Get(0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g->Get(i)->FCurveGet()->KeyGetCount(), lRow.mAxisKeys);
        // The root takes the default threshold unless the caller chose one.
        EXPECT_EQ(lRoot->FCurveGet()->KeyGetCount(), lRow.mValue == 1e-3 ? 0 : 6);
        // The tolerances must read as the caller set them, even after a walk in which a rotation
        // channel used a different threshold.
        EXPECT_EQ(lFilter.GetDerivativeTolerance(), lRow.mDerivative);
        EXPECT_EQ(lFilter.GetValueTolerance(), lRow.mValue);
        lRoot->Destroy();
    }
}
