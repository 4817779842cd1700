/*
 * Checks the filter base class along with the names and error tables of eight filters. A small
 * recording subclass plays the part of a real filter: the array and node forms of the base class
 * walk the curves and hand them one at a time to the subclass, which notes the pointer and answers
 * false. The tests compare those notes with the expected order, and the overall result with the
 * failures underneath. Others pin down the default time span, the error state and how a span maps
 * to key indexes.
 */
#include "curves/kfcurvefilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curvetestsupport.h"
#include "tests/curves/curvenodetreesupport.h"

using curvetest::Fill;

namespace {

// Records the curves it is applied to and fails every call.
class RecordingFilter : public KFCurveFilter {
public:
    // The key sync table serves here as a valid list of five messages, hence the error count of 5
    // expected further down.
    RecordingFilter() : KFCurveFilter("Recorder", kFCurveFilterKeySyncErrors, 5) { Reset(); }
    using KFCurveFilter::Apply;
    using KFCurveFilter::NeedApply;
    // The node and array overloads go straight to the base class, because its walk is what the
    // tests measure. The walk comes back through the single-curve overload below, which leaves the
    // record.
    bool Apply(KFCurveNode& pNode, bool pRecursive) override { return KFCurveFilter::Apply(pNode, pRecursive); }
    bool Apply(KFCurve** pCurves, int pCount) override { return KFCurveFilter::Apply(pCurves, pCount); }
    bool Apply(KFCurve& pCurve) override {
        mApplied.push_back(&pCurve);
        return false;
    }
    // Asked and applied curves go to separate lists, so one filter object can check both walks
    // without clearing anything in between.
    bool NeedApply(KFCurve& pCurve) override {
        mAsked.push_back(&pCurve);
        return false;
    }
    std::vector<KFCurve*> mApplied;
    std::vector<KFCurve*> mAsked;
};

// Key i lies at i seconds with value i, so a key index in a test can be read directly as a time.
void FillSeconds(KFCurve& pCurve, int pCount) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        pCurve.KeyGetPtr(i)->Init();
        pCurve.KeyGetPtr(i)->Set(KTime(KTime::kOneSecond * i), (float)i);
    }
    pCurve.KeyModifyEnd(pCount);
}

}  // namespace

TEST(KFCurveFilter, NamesAndTablesOfEveryFilter) {
    struct Row {
        char const* mName;
        char const* const* mTable;
        int mRows;
        char const* mExpectedName;
        std::vector<std::string> mExpected;
    };
    Row const lRows[] = {
        {kFCurveFilterConstantKeyReducerName, kFCurveFilterConstantKeyReducerErrors,
         KFCurveFilterTableSize(kFCurveFilterConstantKeyReducerErrors), "Constant Key Reducer",
         {"No key", "Left unchanged"}},
        {kFCurveFilterMatrixConverterName, kFCurveFilterMatrixConverterErrors,
         KFCurveFilterTableSize(kFCurveFilterMatrixConverterErrors), "FCurve Matrix Converter",
         {"No key", "Left unchanged",
          "Invalid Apply method.  Use KFCurveFilterMatrixConverter::Apply(KFCurveNode&, bool)",
          "Missing at least a transform KFCurve.  pCurveNode must possess T(x, y, z), R(x, y, z), S(x, y, z) "
          "KFCurves"}},
        {kFCurveFilterResampleName, kFCurveFilterResampleErrors, KFCurveFilterTableSize(kFCurveFilterResampleErrors),
         "FCurve Resample", {"Bad Period", "Bad Interval"}},
        {kFCurveFilterUnrollName, kFCurveFilterUnrollErrors, KFCurveFilterTableSize(kFCurveFilterUnrollErrors),
         "Unroll Filter", {"No key", "Left unchanged", "Need rotation curvenode", "Unexepected"}},
        {kFCurveFilterGimbleKillerName, kFCurveFilterGimbleKillerErrors,
         KFCurveFilterTableSize(kFCurveFilterGimbleKillerErrors), "Gimble Killer",
         {"No key", "Left unchanged", "Not 3 curve", "Not rotation node"}},
        {kFCurveFilterKeyReducerName, kFCurveFilterKeyReducerErrors,
         KFCurveFilterTableSize(kFCurveFilterKeyReducerErrors), "Bezier Fit/Key Reducer",
         {"No key", "Left unchanged"}},
        {kFCurveFilterKeySyncName, kFCurveFilterKeySyncErrors, KFCurveFilterTableSize(kFCurveFilterKeySyncErrors),
         "FCurve Key Synchronizer",
         {"No key", "Left unchanged", "Multiple key count", "Unsynched keys", "Too many curves"}},
        {kFCurveFilterTimeShiftAndScaleName, kFCurveFilterTimeShiftAndScaleErrors,
         KFCurveFilterTableSize(kFCurveFilterTimeShiftAndScaleErrors), "TimeShiftAndScaleFilter",
         {"No key", "Left unchanged"}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mExpectedName);
        EXPECT_STREQ(lRow.mName, lRow.mExpectedName);
        // A size mismatch ends the test here, since the loop below uses one bound for both lists
        // and would run past the shorter one.
        ASSERT_EQ(lRow.mRows, (int)lRow.mExpected.size());
        // The std::string on the left makes this a comparison of text; two char pointers would be
        // compared by address.
        for (int i = 0; i < lRow.mRows; ++i) EXPECT_EQ(lRow.mExpected[(size_t)i], lRow.mTable[i]);
    }
}

TEST(KFCurveFilter, NewFilterSpansTheWholeTimeLineAndHasNoError) {
    RecordingFilter lFilter;
    EXPECT_STREQ(lFilter.GetName(), "Recorder");
    // The lower bound is -INT64_MAX and not INT64_MIN, so the two ends mirror each other.
    EXPECT_EQ(lFilter.GetStartTime().Get(), -INT64_MAX);
    EXPECT_EQ(lFilter.GetStopTime().Get(), INT64_MAX);
    EXPECT_EQ(lFilter.GetLastErrorID(), -1);
    EXPECT_STREQ(lFilter.GetLastErrorString(), "");
    EXPECT_EQ(lFilter.GetError().GetErrorCount(), 5);
    lFilter.SetStartTime(KTime(10));
    lFilter.SetStopTime(KTime(5));  // order is not checked
    EXPECT_EQ(lFilter.GetStartTime().Get(), 10);
    EXPECT_EQ(lFilter.GetStopTime().Get(), 5);
    lFilter.Reset();
    EXPECT_EQ(lFilter.GetStartTime().Get(), KTime::kMinusInfinite);
    EXPECT_EQ(lFilter.GetStopTime().Get(), KTime::kInfinite);
}

TEST(KFCurveFilter, StartAndStopKeys) {
    KFCurve lEmpty;
    RecordingFilter lFilter;
    EXPECT_EQ(lFilter.GetStartKey(lEmpty), -1);
    EXPECT_EQ(lFilter.GetStopKey(lEmpty), -1);

    KFCurve lCurve;
    FillSeconds(lCurve, 8);  // keys at 0 .. 7 s
    int64_t const s = KTime::kOneSecond;
    struct Row {
        int64_t mStart, mStop;
        int mStartKey, mStopKey;
    };
    // The numbers follow from the last key at or before each time, with key 0 used for times
    // before the curve. The start key is one below that key, but not below 0, and the stop key is
    // one above it. For 3.5 s to 7 s those keys are 3 and 7, giving 2 and 8. A stop of 8 is one
    // past the last index of eight keys, so it must be clamped before it is used as an index.
    Row const lRows[] = {
        {KTime::kMinusInfinite, KTime::kInfinite, 0, 8},  // whole span: 0 and the key count
        {3 * s, KTime::kInfinite, 2, 8},                  // on key 3: the key before is seen
        {3 * s + s / 2, 7 * s, 2, 8},                     // between keys 3 and 4
        {s, 5 * s, 0, 6},
        {s / 2, 4 * s + s / 2, 0, 5},
        {20 * s, 30 * s, 6, 8},                           // after the keys
        {-5 * s, -2 * s, 0, 1},                           // before the keys
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mStart);
        lFilter.SetStartTime(KTime(lRow.mStart));
        lFilter.SetStopTime(KTime(lRow.mStop));
        EXPECT_EQ(lFilter.GetStartKey(lCurve), lRow.mStartKey);
        EXPECT_EQ(lFilter.GetStopKey(lCurve), lRow.mStopKey);
    }
}

TEST(KFCurveFilter, ArrayFormsVisitEveryCurveAndAnswerTrue) {
    KFCurve a, b, c;
    // The null entry must be skipped without ending the walk, so b and c still have to turn up.
    KFCurve* lCurves[] = {&a, nullptr, &b, &c};
    RecordingFilter lFilter;
    EXPECT_TRUE(lFilter.Apply(lCurves, 4));
    EXPECT_EQ(lFilter.mApplied, (std::vector<KFCurve*>{&a, &b, &c}));
    EXPECT_TRUE(lFilter.NeedApply(lCurves, 4));
    EXPECT_EQ(lFilter.mAsked, (std::vector<KFCurve*>{&a, &b, &c}));
    EXPECT_TRUE(lFilter.Apply(nullptr, 3));
}

namespace {

KFCurveNode* Node(char const* pName, bool pCurve = true) {
    KFCurveNode* n = KFCurveNodeCreate(pName);
    if (pCurve) n->FCurveSet(KFCurveCreate(), false);
    return n;
}

}  // namespace

TEST(KFCurveFilter, NodeFormsVisitChildrenFirstAndAnswerTrue) {
    KFCurveNode* lRoot = Node("root");
    KFCurveNode* a = Node("a");
    KFCurveNode* a1 = Node("a1");
    KFCurveNode* b = Node("b", false);
    KFCurveNode* c = Node("c");
    a->Add(a1);
    lRoot->Add(a);
    lRoot->Add(b);
    lRoot->Add(c);
    // Children come before their parent, and siblings in the order they were added. b has no curve
    // and leaves no entry.
    std::vector<KFCurve*> const lAll = {a1->FCurveGet(), a->FCurveGet(), c->FCurveGet(), lRoot->FCurveGet()};

    RecordingFilter lFilter;
    EXPECT_TRUE(lFilter.Apply(*lRoot, true));  // every element call failed
    EXPECT_EQ(lFilter.mApplied, lAll);
    EXPECT_TRUE(lFilter.NeedApply(*lRoot, true));
    EXPECT_EQ(lFilter.mAsked, lAll);

    // A new filter is needed because mApplied is not cleared between calls and would still hold
    // the four curves of the first walk.
    RecordingFilter lFlat;
    EXPECT_TRUE(lFlat.Apply(*lRoot, false));
    EXPECT_EQ(lFlat.mApplied, std::vector<KFCurve*>{lRoot->FCurveGet()});
    EXPECT_TRUE(lFlat.Apply(*b, true));  // no curve anywhere
    EXPECT_EQ(lFlat.mApplied.size(), 1u);
    lRoot->Destroy();
}

TEST(KFCurveFilter, DeepChainsAreWalkedWithoutRecursion) {
    // A walk that called itself once per level could exhaust the call stack at this depth.
    int const lDepth = 100000;
    KFCurveNode* lTip = nullptr;
    KFCurveNode* lRoot = nodetest::MakeChain(lDepth - 1, &lTip, true);
    RecordingFilter lFilter;
    EXPECT_TRUE(lFilter.Apply(*lRoot, true));
    // Stops the test before front() and back(), which are undefined on an empty vector.
    ASSERT_EQ((int)lFilter.mApplied.size(), lDepth);
    EXPECT_EQ(lFilter.mApplied.front(), lTip->FCurveGet());
    EXPECT_EQ(lFilter.mApplied.back(), lRoot->FCurveGet());
    lRoot->Destroy();
}
