/*
 * Checks what happens to a KFCurve's keys when they are deleted, copied, inserted or replaced by
 * those of another curve. The cases build small curves with known times and values, run an
 * operation, and compare key counts, single keys and curve values with numbers worked out by hand.
 * Ordered is the shared check after an edit. Several cases keep editing one curve, so an expected
 * count depends on the calls before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>

#include "curves/kfcurve.h"
#include "tests/curves/curvetestsupport.h"

using namespace curvetest;

namespace {

// Key i sits at i seconds with value 10 * i, so a value still tells a key's old index after others
// are removed. The slope arguments differ from key to key too, which shows whose slope survived an
// edit.
void FillLinear(KFCurve& pCurve, int pCount, unsigned pMode = KFCURVE_TANGEANT_USER) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        lKey->Set(Seconds(i), (float)(i * 10), KFCURVE_INTERPOLATION_CUBIC, pMode, (float)i, (float)i);
    }
    pCurve.KeyModifyEnd(pCount);
}

// Equal neighbouring times fail as well as falling ones. With fewer than two keys the loop does
// nothing and CheckCurve alone decides.
bool Ordered(KFCurve& pCurve) {
    for (int i = 1; i < pCurve.KeyGetCount(); ++i)
        if (pCurve.KeyGetPtr(i - 1)->GetTime() >= pCurve.KeyGetPtr(i)->GetTime()) return false;
    return pCurve.CheckCurve();
}

}  // namespace

TEST(KFCurveDelete, IndexRanges) {
    {
        KFCurve c;
        FillLinear(c, 10);
        // Read before the delete, because index 5 names another key afterwards. This key becomes
        // the first one behind the gap, and its incoming slope must survive the loss of its left
        // neighbour.
        float lIncoming = c.KeyGetLeftDerivative(5);
        EXPECT_TRUE(c.Delete(2, 4));
        ASSERT_EQ(c.KeyGetCount(), 7);
        EXPECT_EQ(c.KeyGetPtr(2)->GetValue(), 50.0f);
        EXPECT_EQ(c.KeyGetLeftDerivative(2), lIncoming);
        EXPECT_TRUE(Ordered(c));
    }
    {
        KFCurve c;
        FillLinear(c, 10);
        EXPECT_TRUE(c.Delete(0, 9));
        EXPECT_EQ(c.KeyGetCount(), 0);
        EXPECT_EQ(c.GetValue(), 0.0f);
        EXPECT_FALSE(c.Delete(0, 0));
    }
    {
        KFCurve c;
        FillLinear(c, 10);
        // A reversed range returns true yet removes nothing, so a true result does not prove that
        // keys went away.
        EXPECT_TRUE(c.Delete(5, 2));
        EXPECT_EQ(c.KeyGetCount(), 10);
        EXPECT_TRUE(c.Delete(3, 3));
        EXPECT_EQ(c.KeyGetCount(), 9);
        EXPECT_EQ(c.KeyGetPtr(3)->GetValue(), 40.0f);
        // Out-of-range indexes are clamped to the keys.
        EXPECT_TRUE(c.Delete(-5, 1));
        EXPECT_EQ(c.KeyGetCount(), 7);
        // Seven keys are left here, so 5 to 100 is cut to 5 to 6 and two keys go.
        EXPECT_TRUE(c.Delete(5, 100));
        EXPECT_EQ(c.KeyGetCount(), 5);
        EXPECT_TRUE(Ordered(c));
    }
}

TEST(KFCurveDelete, RunReleasesWholeBlocks) {
    KFCurve c;
    FillLinear(c, 200);
    // The counter is static and so not tied to one curve: creating or freeing another curve
    // between the two readings would spoil the difference.
    int64_t lBefore = KFCurve::GetRecordingMemory();
    EXPECT_TRUE(c.Delete(10, 100));
    // Storage comes in blocks of 32 keys. The blocks with keys 32 to 63 and 64 to 95 lie wholly
    // inside the run and are released; those holding keys 10 and 100 also hold keys that stay.
    EXPECT_EQ(lBefore - KFCurve::GetRecordingMemory(), 2 * 32 * (int64_t)sizeof(KFCurveKey));
    ASSERT_EQ(c.KeyGetCount(), 109);
    for (int i = 0; i < 109; ++i) {
        int lOld = i < 10 ? i : i + 91;
        ASSERT_EQ(c.KeyGetPtr(i)->GetTime(), Seconds(lOld)) << i;
    }
    EXPECT_TRUE(Ordered(c));
    // Keys can still be added at the end after the table closed.
    c.KeyAdd(Seconds(500));
    EXPECT_TRUE(Ordered(c));
}

TEST(KFCurveDelete, TimeRangeIsExclusive) {
    KFCurve c;
    FillLinear(c, 4);
    // The KTime overload keeps keys lying exactly on its limits, while the index overload removes
    // both ends. Of the keys at 0, 1, 2 and 3 s, just the one at 2 s goes.
    EXPECT_TRUE(c.Delete(Seconds(1), Seconds(3)));
    ASSERT_EQ(c.KeyGetCount(), 3);
    EXPECT_EQ(c.KeyGetPtr(2)->GetTime(), Seconds(3));
    EXPECT_TRUE(c.Delete(Seconds(-1), Seconds(10)));
    EXPECT_EQ(c.KeyGetCount(), 0);
    EXPECT_FALSE(c.Delete(Seconds(-1), Seconds(10)));
}

TEST(KFCurveCopy, WholeLineNarrowRangeAndEmpty) {
    KFCurve c;
    FillLinear(c, 40);
    c.SetValue(7.0f);
    float lColor[3] = {0.1f, 0.2f, 0.3f};
    c.SetColor(lColor);
    c.SetPostExtrapolation(KFCURVE_EXTRAPOLATION_REPETITION);
    c.SetSelected(true);
    c.SetWasData(2);
    c.CandidateSet(Seconds(0.5), 3.0);
    std::unique_ptr<KFCurve> lFull(c.Copy());
    ASSERT_EQ(lFull->KeyGetCount(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(lFull->KeyGetPtr(i)->GetValue(), c.KeyGetPtr(i)->GetValue());
    EXPECT_EQ(lFull->GetValue(), 7.0f);
    EXPECT_EQ(lFull->GetColor()[2], 0.3f);
    EXPECT_EQ(lFull->GetPostExtrapolation(), (unsigned)KFCURVE_EXTRAPOLATION_REPETITION);
    EXPECT_TRUE(lFull->GetSelected());
    EXPECT_EQ(lFull->GetWasData(), 2);
    EXPECT_EQ(lFull->CandidateGetTime(), Seconds(0.5));

    // This range gives a copy without keys, although the source has keys from 1 s to 5 s. The
    // value, update id and candidate still come across.
    std::unique_ptr<KFCurve> lNarrow(c.Copy(Seconds(1), Seconds(5)));
    EXPECT_EQ(lNarrow->KeyGetCount(), 0);
    EXPECT_EQ(lNarrow->GetValue(), 7.0f);
    EXPECT_EQ(lNarrow->GetUpdateId(), c.GetUpdateId());
    EXPECT_EQ(lNarrow->CandidateGet(), 3.0f);

    // A curve without keys has no block to copy (whole line, CopyFrom).
    KFCurve lEmpty;
    std::unique_ptr<KFCurve> lEmptyCopy(lEmpty.Copy());
    EXPECT_EQ(lEmptyCopy->KeyGetCount(), 0);
    EXPECT_TRUE(lEmptyCopy->CheckCurve());
    lFull->CopyFrom(lEmpty, true);
    EXPECT_EQ(lFull->KeyGetCount(), 0);
    // Source and destination are one object here, so clearing the destination before reading the
    // source would lose all 40 keys.
    c.CopyFrom(c, true);
    EXPECT_EQ(c.KeyGetCount(), 40);
}

// Copies between curves of every storage size: lone blocks short of 32 on
// either side, a lone block left at 32 by a shrink, and tables. The copy
// has the source's keys; the slots past them read as the source's do (zero,
// or the keys a shrunk count left behind), never as the destination's own.
TEST(KFCurveCopy, BetweenEveryStorageSize) {
    struct Shape {
        int mKeys;
        int mShrinkTo;  // -1: no shrink
    };
    Shape const kShapes[] = {{0, -1}, {1, -1}, {2, -1}, {5, -1}, {32, -1}, {33, -1}, {100, -1}, {40, 3}};
    for (Shape const& lFrom : kShapes) {
        for (Shape const& lTo : kShapes) {
            // The base marks the owner: values from 1000 belong to the source, from 5000 to the
            // destination, so a leftover destination key is easy to tell. The times stay as
            // FillLinear set them.
            auto lMake = [](KFCurve& pCurve, Shape const& pShape, int pBase) {
                if (pShape.mKeys > 0) FillLinear(pCurve, pShape.mKeys);
                for (int i = 0; i < pShape.mKeys; ++i) pCurve.KeyGetPtr(i)->SetValue((float)(pBase + i));
                if (pShape.mShrinkTo >= 0) {
                    pCurve.KeyModifyBegin();
                    pCurve.KeyModifyEnd(pShape.mShrinkTo);
                    pCurve.KeyShrink();
                }
            };
            KFCurve lSource, lCopy;
            lMake(lSource, lFrom, 1000);
            lMake(lCopy, lTo, 5000);
            int n = lSource.KeyGetCount();
            lCopy.CopyFrom(lSource, true);
            std::string lWhat = std::to_string(lFrom.mKeys) + "/" + std::to_string(lFrom.mShrinkTo) + " into " +
                                std::to_string(lTo.mKeys) + "/" + std::to_string(lTo.mShrinkTo);
            ASSERT_EQ(n, lCopy.KeyGetCount()) << lWhat;
            ASSERT_TRUE(Ordered(lCopy)) << lWhat;
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(lSource.KeyGetPtr(i)->GetTime(), lCopy.KeyGetPtr(i)->GetTime()) << lWhat << " " << i;
                ASSERT_EQ((float)(1000 + i), lCopy.KeyGetPtr(i)->GetValue()) << lWhat << " " << i;
            }
            EXPECT_TRUE(lCopy.CheckCurve()) << lWhat;
            // Without keys nothing is copied: the storage stays as it was.
            if (n == 0) continue;
            // Up to the end of the block holding the last key.
            int lEnd = std::min((n + 31) / 32 * 32, n + 8);
            // For the shape {40, 3} this is 40, beyond lEnd = 11, so slots 3 to 10 must read 1003
            // to 1010. A source that was not shrunk must read zero from n on.
            int lSourceEnd = lFrom.mShrinkTo >= 0 ? lFrom.mKeys : n;
            // Raising the count this way exposes the slots behind the last key without writing
            // them, so the loop below sees what CopyFrom left there.
            lCopy.KeyModifyBegin();
            lCopy.KeyModifyEnd(lEnd);
            ASSERT_EQ(lEnd, lCopy.KeyGetCount()) << lWhat;
            for (int i = n; i < lEnd; ++i) {
                // A source shrunk by count keeps its old keys past the count.
                float lValue = i < lSourceEnd ? (float)(1000 + i) : 0.0f;
                ASSERT_EQ(lValue, lCopy.KeyGetPtr(i)->GetValue()) << lWhat << " " << i;
            }
            EXPECT_TRUE(lCopy.CheckCurve()) << lWhat;
        }
    }
}

TEST(KFCurveCandidate, CacheClearAndKey) {
    KFCurve c;
    FillLinear(c, 5, KFCURVE_TANGEANT_USER);
    float v = c.CandidateEvaluate(Seconds(1.5));
    EXPECT_TRUE(c.IsCandidate());
    // The second call at the same time returns the cached value.
    c.CandidateSet(Seconds(1.5), 99.0);
    EXPECT_EQ(c.CandidateEvaluate(Seconds(1.5)), 99.0f);
    EXPECT_NE(v, 99.0f);
    c.CandidateClear();
    EXPECT_FALSE(c.IsCandidate());
    EXPECT_EQ(c.CandidateKey(), 1);
    EXPECT_EQ(c.KeyGetCount(), 5);

    // 0.1 key spacings after key 3 with tolerance 0.2 changes key 3.
    c.CandidateSet(Seconds(3.1), 5.0);
    EXPECT_EQ(c.CandidateKey(nullptr, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, false, false,
                             KTime(KTime::kInfinite), 0.2),
              0);
    EXPECT_EQ(c.KeyGetCount(), 5);
    EXPECT_EQ(c.KeyGetPtr(3)->GetValue(), 5.0f);
    EXPECT_EQ(c.KeyGetPtr(3)->GetTime(), Seconds(3.1));

    // Tolerances of a half spacing or more never reach past the two keys
    // around the candidate, even before the first or after the last key.
    for (double lTolerance : {0.5, 0.9, 5.0, -1.0, (double)NAN}) {
        KFCurve d;
        FillLinear(d, 3);
        d.CandidateSet(Seconds(-1), 1.0);
        EXPECT_EQ(d.CandidateKey(nullptr, 8, KFCURVE_TANGEANT_USER, false, false, KTime(KTime::kInfinite),
                                 lTolerance),
                  0);
        d.CandidateSet(Seconds(9), 1.0);
        EXPECT_EQ(d.CandidateKey(nullptr, 8, KFCURVE_TANGEANT_USER, false, false, KTime(KTime::kInfinite),
                                 lTolerance),
                  0);
        EXPECT_TRUE(Ordered(d));
    }
}

TEST(KFCurveCandidate, KeyInsertKeepsValues) {
    for (unsigned lMode : {KFCURVE_TANGEANT_USER, KFCURVE_TANGEANT_AUTO}) {
        KFCurve c;
        Fill(c, {{0, 0, 8, lMode, 1, -2}, {1, 4, 8, lMode, -2, 0}, {2.5, 1, 8, lMode, 0, 0}, {4, 3, 8, lMode}});
        float lBefore[40];
        // Sampled before the insert, as the reference for the changed curve. The 40 samples run
        // from 0 to 3.9 s and so cross every segment, including the one split at 1.7 s.
        for (int i = 0; i < 40; ++i) lBefore[i] = c.Evaluate(Seconds(i * 0.1));
        EXPECT_EQ(c.KeyInsert(Seconds(1.7)), 2);
        EXPECT_EQ(c.KeyGetCount(), 5);
        for (int i = 0; i < 40; ++i) EXPECT_NEAR(c.Evaluate(Seconds(i * 0.1)), lBefore[i], 1e-4) << lMode << " " << i;
        // At an existing key: that key, nothing changes.
        EXPECT_EQ(c.KeyInsert(Seconds(1)), 1);
        EXPECT_EQ(c.KeyGetCount(), 5);
        // After the last key: the new last key.
        EXPECT_EQ(c.KeyInsert(Seconds(6)), 5);
        EXPECT_EQ(c.KeyGetCount(), 6);
    }
}

TEST(KFCurvePeaks, Table) {
    struct Case {
        float mRight, mLeft;
        int mCount;
        double mFirst;
    };
    // 3/0: A = 9, B = -12, C = 3: one extremum at 1/3 s (the root at 1 s
    // lies on the second key). 3/-3: A = 0, the linear root at 1/2 s counts.
    // 0/0: flat, none.
    for (Case lCase : {Case{3, 0, 1, 1.0 / 3.0}, Case{3, -3, 1, 0.5}, Case{0, 0, 0, 0}}) {
        KFCurve c;
        Fill(c, {{0, 0, 8, KFCURVE_TANGEANT_BREAK, lCase.mRight, 0}, {1, 0, 8, KFCURVE_TANGEANT_BREAK}});
        c.KeySetLeftDerivative(1, lCase.mLeft);
        KTime t1(-1), t2(-1);
        ASSERT_EQ(c.FindPeaks(0, t1, t2), lCase.mCount) << lCase.mRight << " " << lCase.mLeft;
        if (lCase.mCount) {
            EXPECT_NEAR(t1.GetSecondDouble(), lCase.mFirst, 1e-6);
            float v1 = 0, v2 = 0;
            // The overload taking floats returns the values at the peaks instead of their times.
            // For 3/0 that is 4/9 at 1/3 s, for 3/-3 it is 0.75 at 1/2 s.
            EXPECT_EQ(c.FindPeaks(0, v1, v2), lCase.mCount);
            EXPECT_FLOAT_EQ(v1, c.Evaluate(t1));
        }
    }
    KFCurve c;
    Fill(c, {{0, 0, 8, KFCURVE_TANGEANT_BREAK, NAN, 0}, {1, 0, 8, KFCURVE_TANGEANT_BREAK}});
    KTime t1, t2;
    EXPECT_EQ(c.FindPeaks(0, t1, t2), 0);
    EXPECT_EQ(c.FindPeaks(-1, t1, t2), 0);
    // Key 1 is the last key, so no segment starts there. Like index -1 it gives no peaks.
    EXPECT_EQ(c.FindPeaks(1, t1, t2), 0);
}

TEST(KFCurveReplace, ExactSpanAndShrinking) {
    for (bool lExact : {true, false}) {
        KFCurve c;
        Fill(c, {{0, 0}, {1, 1}, {1.5, 2}, {2, 3}, {3, 4}});
        KFCurve s;
        Fill(s, {{1.5, 20}, {3, 30}});
        // The exact form drops the keys at 1, 1.5 and 2 s and brings in the source key at 1.5 s,
        // leaving 3 keys. The other form keeps the keys at 1 and 2 s, leaving 5. The source key at
        // 3 s is outside the range both times.
        c.Replace(&s, Seconds(1), Seconds(2), lExact, false);
        EXPECT_TRUE(Ordered(c));
        if (lExact) {
            ASSERT_EQ(c.KeyGetCount(), 3);
            EXPECT_EQ(c.KeyGetPtr(1)->GetValue(), 20.0f);
            EXPECT_EQ(c.KeyGetPtr(2)->GetTime(), Seconds(3));
        } else {
            ASSERT_EQ(c.KeyGetCount(), 5);
            EXPECT_EQ(c.KeyGetPtr(2)->GetValue(), 20.0f);
        }
    }
    // A range before every source key: no source key -1 or key count read.
    KFCurve c;
    Fill(c, {{0, 0}, {1, 1}});
    KFCurve s;
    Fill(s, {{5, 5}, {6, 6}});
    c.Replace(&s, Seconds(0), Seconds(1), false, false);
    EXPECT_EQ(c.KeyGetCount(), 2);
    c.Replace(&s, Seconds(8), Seconds(9), false, false);
    EXPECT_EQ(c.KeyGetCount(), 2);
    // Replacing a curve by itself must not delete the keys it is still reading: both keys have to
    // be there afterwards.
    c.Replace(&c, Seconds(-10), Seconds(10), true, false);
    EXPECT_EQ(c.KeyGetCount(), 2);
}

TEST(KFCurveReplace, EmptySourceMakesFlatStretch) {
    KFCurve c;
    FillLinear(c, 5);
    KFCurve s;
    s.SetValue(-4.0f);
    c.Replace(&s, Seconds(1), Seconds(3), true, true);
    EXPECT_TRUE(Ordered(c));
    ASSERT_EQ(c.KeyGetCount(), 6);
    // The guard keys stand one tick outside the range, so the old curve ends right beside the flat
    // stretch and 1 s and 3 s themselves already give -4.
    EXPECT_EQ(c.KeyGetPtr(1)->GetTime(), Seconds(1) - KTime(1));
    EXPECT_EQ(c.KeyGetPtr(4)->GetTime(), Seconds(3) + KTime(1));
    for (double t : {1.0, 1.5, 2.0, 3.0}) EXPECT_NEAR(c.Evaluate(Seconds(t)), -4.0f, 1e-4) << t;
}

TEST(KFCurveReplace, EulerAndQuaternionForms) {
    KFCurve s;
    Fill(s, {{1, 10, 8, KFCURVE_TANGEANT_USER, 2, 2}, {1.5, 20, 8, KFCURVE_TANGEANT_USER, 2, 2},
             {2, 30, 8, KFCURVE_TANGEANT_USER, 2, 2}});
    struct Case {
        float mSection;
        bool mMirror;
        float mFirst;
        float mSlope;
    };
    // Mirroring subtracts from the section value and turns the slope: 180 - 10 = 170, slope -2.
    // Without it the section is added: 360 + 10 = 370, slope 2. A section of 1e-8 counts as none,
    // so the mirror flag has no effect and 10 stays.
    for (Case lCase : {Case{180, true, 170, -2}, Case{360, false, 370, 2}, Case{1e-8f, true, 10, 2}}) {
        KFCurve c;
        Fill(c, {{0, 0, 8, KFCURVE_TANGEANT_USER}, {3, 0, 8, KFCURVE_TANGEANT_USER}});
        c.ReplaceForEulerXYZ(&s, Seconds(1), Seconds(2), lCase.mSection, 0.0f, lCase.mMirror, false, true, false);
        ASSERT_EQ(c.KeyGetCount(), 5);
        EXPECT_EQ(c.KeyGetPtr(1)->GetValue(), lCase.mFirst);
        EXPECT_EQ(c.KeyGetPtr(2)->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE), lCase.mSlope);
    }
    {
        KFCurve c;
        Fill(c, {{0, 0}, {3, 5}});
        // The scale runs linearly from 1 at the start to -1 at the stop, so the source values 10,
        // 20 and 30 are multiplied by 1, 0 and -1.
        c.ReplaceForQuaternion(&s, Seconds(1), Seconds(2), 1.0f, -1.0f, true, false);
        ASSERT_EQ(c.KeyGetCount(), 5);
        EXPECT_EQ(c.KeyGetPtr(1)->GetValue(), 10.0f);
        EXPECT_EQ(c.KeyGetPtr(2)->GetValue(), 0.0f);
        EXPECT_EQ(c.KeyGetPtr(3)->GetValue(), -30.0f);
    }
    {
        // No span: weight 0, the start scale.
        KFCurve c;
        // Start and stop coincide, so a weight computed as elapsed time over span would divide by
        // zero. The start scale gives 20 * 2 = 40.
        c.ReplaceForQuaternion(&s, Seconds(1.5), Seconds(1.5), 2.0f, -1.0f, true, false);
        ASSERT_EQ(c.KeyGetCount(), 1);
        EXPECT_EQ(c.KeyGetPtr(0)->GetValue(), 40.0f);
    }
}
