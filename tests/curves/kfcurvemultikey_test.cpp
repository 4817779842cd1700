/*
 * Tests KFCurve operations that touch several keys at once: moving, scaling, changing tangents and
 * inserting one curve into another. A key's incoming slope lives in the key before it, so a new
 * order must carry that data to another slot. Most move and insert tests therefore fill a curve
 * with recognisable slopes, take a snapshot keyed by value, run the operation, then look the
 * slopes up again by value. Many also register a Recorder after the setup, so that only the tested
 * operation's events are counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "tests/curves/curvetestsupport.h"

using namespace curvetest;

namespace {

// Break keys keep both sides in plain slots, so every incoming and outgoing
// slope can be followed by key: the value names the key, its right slope is
// value + 0.25 and the incoming side of the key after it value + 0.5.
void FillBreak(KFCurve& pCurve, std::vector<double> const& pSeconds) {
    int n = (int)pSeconds.size();
    // Bulk writing does not check the times, which later tests rely on to build curves with
    // unordered or equal times. With i = 1 the key gets value 10, right slope 10.25 and 20.5 for
    // the next key, which is value 20 plus 0.5.
    pCurve.KeyModifyBegin(n);
    for (int i = 0; i < n; ++i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        lKey->Init();
        float v = (float)(i * 10);
        lKey->Set(Seconds(pSeconds[(size_t)i]), v, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, v + 0.25f,
                  v + 10.5f);
    }
    pCurve.KeyModifyEnd(n);
}

// The two slopes belonging to one key. mLeft is physically stored in the preceding key, so it is
// the half that can be lost when neighbours change.
struct Sides {
    float mLeft, mRight;
};

// Slopes by key value: the incoming derivative and the stored outgoing one
// (a last key's derivative mirrors its incoming side).
std::map<float, Sides> SidesByValue(KFCurve& pCurve) {
    // Keying by value needs distinct values, as a duplicate would overwrite the earlier entry. The
    // right side is read from the raw slot because a key that is last now may gain a successor
    // after a move, and then its stored slope counts, not the mirrored one.
    std::map<float, Sides> lSides;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i)
        lSides[pCurve.KeyGetPtr(i)->GetValue()] =
            Sides{pCurve.KeyGetLeftDerivative(i), pCurve.KeyGetPtr(i)->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE)};
    return lSides;
}

// Looks each key up by its present value, so the check holds whatever order the keys ended in.
// Comparisons are exact on purpose: slopes should be carried over as stored, not recomputed from
// the new neighbours.
void ExpectSidesKept(KFCurve& pCurve, std::map<float, Sides> const& pBefore, float pValueShift = 0.0f) {
    int n = pCurve.KeyGetCount();
    for (int i = 0; i < n; ++i) {
        float v = pCurve.KeyGetPtr(i)->GetValue();
        auto lFound = pBefore.find(v - pValueShift);
        ASSERT_NE(lFound, pBefore.end()) << v;
        // The first key has no segment before it and the last none after it, so those sides are
        // left out. A key that was last and has moved inwards does get its right side checked,
        // against the stored slope.
        if (i > 0) {
            EXPECT_EQ(pCurve.KeyGetLeftDerivative(i), lFound->second.mLeft) << "key " << i << " value " << v;
        }
        if (i < n - 1) {
            EXPECT_EQ(pCurve.KeyGetRightDerivative(i), lFound->second.mRight) << "key " << i;
        }
    }
}

// The shared epsilon is set by the first curve constructed.
KTime Epsilon() {
    // The curve must be constructed before the static getter is read; its own content does not
    // matter.
    KFCurve lCurve;
    return KFCurve::GetTimeEpsilon();
}

// Demands strictly increasing times, so two keys at the same time fail even if CheckCurve accepts
// the curve.
bool OrderedMultikey(KFCurve& pCurve) {
    for (int i = 1; i < pCurve.KeyGetCount(); ++i)
        if (pCurve.KeyGetPtr(i - 1)->GetTime() >= pCurve.KeyGetPtr(i)->GetTime()) return false;
    return pCurve.CheckCurve();
}

// Values act as key names here, so the returned list shows which key sits at which index.
std::vector<float> ValuesMultikey(KFCurve& pCurve) {
    std::vector<float> lValues;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i) lValues.push_back(pCurve.KeyGetPtr(i)->GetValue());
    return lValues;
}

}  // namespace

// ---------------------------------------------------------------- KeyMove

TEST(KFCurveKeyMove, WithinTheGapJustChangesTheTime) {
    Recorder r;
    KFCurve c;
    FillBreak(c, {0, 1, 2});
    auto lBefore = SidesByValue(c);
    c.CallbackRegister(&Recorder::Callback, &r);
    EXPECT_EQ(c.KeyMove(1, Seconds(1.5)), 1);
    EXPECT_EQ(c.KeyGetPtr(1)->GetTime(), Seconds(1.5));
    ExpectSidesKept(c, lBefore);
    // One move gives one key event, and its start index of -1 names no particular range. The two
    // moves that follow bring the count to 3.
    EXPECT_EQ(r.mCalls, 1);
    EXPECT_EQ(r.mLast.mType, KFCURVEEVENT_KEY);
    EXPECT_EQ(r.mLast.mKeyIndexStart, -1);
    // The first key moved earlier and the last moved later just move.
    EXPECT_EQ(c.KeyMove(0, Seconds(-3)), 0);
    EXPECT_EQ(c.KeyMove(2, Seconds(9)), 2);
    EXPECT_EQ(c.KeyGetPtr(0)->GetTime(), Seconds(-3));
    EXPECT_EQ(c.KeyGetPtr(2)->GetTime(), Seconds(9));
    EXPECT_EQ(r.mCalls, 3);
}

TEST(KFCurveKeyMove, OntoANeighbourRelocatesOneEpsilonOn) {
    Recorder r;
    KFCurve c;
    FillBreak(c, {0, 1, 2});
    auto lBefore = SidesByValue(c);
    c.CallbackRegister(&Recorder::Callback, &r);
    // Key 2 already holds 2 s and is not pushed away. The moved key goes one epsilon behind it, so
    // the return value is its new index 2, not the old index 1.
    EXPECT_EQ(c.KeyMove(1, Seconds(2)), 2);
    ASSERT_EQ(c.KeyGetCount(), 3);
    EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{0, 20, 10}));
    EXPECT_EQ(c.KeyGetPtr(1)->GetTime(), Seconds(2));
    EXPECT_EQ(c.KeyGetPtr(2)->GetTime(), Seconds(2) + KFCurve::GetTimeEpsilon());
    // Moved key, the key that followed it and the key it now follows keep
    // their incoming sides.
    EXPECT_EQ(c.KeyGetLeftDerivative(2), lBefore[10].mLeft);
    EXPECT_EQ(c.KeyGetLeftDerivative(1), lBefore[20].mLeft);
    EXPECT_EQ(c.KeyGetRightDerivative(1), lBefore[20].mRight);
    EXPECT_EQ(r.mCalls, 1);
    EXPECT_TRUE(OrderedMultikey(c));
}

TEST(KFCurveKeyMove, CollisionCases) {
    KTime e = Epsilon();
    // One move per row: the starting times in seconds, the key to move and its target, then the
    // index, time and order of values expected afterwards.
    struct Case {
        char const* mName;
        std::vector<double> mKeys;
        int mIndex;
        std::function<KTime()> mTarget;
        int mNewIndex;
        std::function<KTime()> mNewTime;
        std::vector<float> mOrder;
    };
    // The rows show that only an occupied time shifts the target. Half an epsilon before the next
    // key is accepted as it is, while landing on a key adds one epsilon, even when the move came
    // from the later side.
    Case const kCases[] = {
        {"past the next key", {0, 1, 2, 3}, 1, [] { return Seconds(2.5); }, 2, [] { return Seconds(2.5); },
         {0, 20, 10, 30}},
        {"closer than epsilon before the next key", {0, 1, 2}, 0, [e] { return Seconds(1) - KTime(e.Get() / 2); }, 0,
         [e] { return Seconds(1) - KTime(e.Get() / 2); }, {0, 10, 20}},
        {"onto a run of keys one epsilon apart", {0, 1, 2, 3}, 0, [] { return Seconds(2); }, 2,
         [e] { return Seconds(2) + e; }, {10, 20, 0, 30}},
        {"earlier onto the previous key", {0, 1, 2, 3}, 3, [] { return Seconds(1); }, 2,
         [e] { return Seconds(1) + e; }, {0, 10, 30, 20}},
        {"earlier past two keys", {0, 1, 2, 3}, 3, [] { return Seconds(0.5); }, 1, [] { return Seconds(0.5); },
         {0, 30, 10, 20}},
        {"earlier before the first key", {0, 1, 2}, 2, [] { return Seconds(-1); }, 0, [] { return Seconds(-1); },
         {20, 0, 10}},
        {"to its own time", {0, 1, 2}, 1, [] { return Seconds(1); }, 1, [] { return Seconds(1); }, {0, 10, 20}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        KFCurve c;
        std::vector<double> lKeys = lCase.mKeys;
        FillBreak(c, lKeys);
        // SetTime writes the times directly, which makes a run that whole seconds in the table
        // cannot express. The key from 0 s aims at 2 s, finds that and 2 s + epsilon taken, and
        // ends at 2 s + 2 epsilon as index 3. This case has its own expectations below for that
        // reason.
        if (std::string(lCase.mName) == "onto a run of keys one epsilon apart") {
            // Keys at 2 s and 2 s + epsilon: the free step is the one after both.
            c.KeyGetPtr(2)->SetTime(Seconds(2));
            c.KeyGetPtr(3)->SetTime(Seconds(2) + e);
        }
        auto lBefore = SidesByValue(c);
        // The value is remembered before the move so that the returned index can be shown to point
        // at the same key afterwards.
        float lMoved = c.KeyGetPtr(lCase.mIndex)->GetValue();
        int lIndex = c.KeyMove(lCase.mIndex, lCase.mTarget());
        if (std::string(lCase.mName) == "onto a run of keys one epsilon apart") {
            EXPECT_EQ(lIndex, 3);
            EXPECT_EQ(c.KeyGetPtr(3)->GetTime(), Seconds(2) + e + e);
            EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{10, 20, 30, 0}));
        } else {
            EXPECT_EQ(lIndex, lCase.mNewIndex);
            EXPECT_EQ(c.KeyGetPtr(lIndex)->GetTime(), lCase.mNewTime());
            EXPECT_EQ(ValuesMultikey(c), lCase.mOrder);
        }
        EXPECT_EQ(c.KeyGetPtr(lIndex)->GetValue(), lMoved);
        EXPECT_TRUE(OrderedMultikey(c));
        ExpectSidesKept(c, lBefore);
    }
    KFCurve c;
    FillBreak(c, {0, 1});
    // An index equal to the key count or below zero is refused with -1.
    EXPECT_EQ(c.KeyMove(2, Seconds(5)), -1);
    EXPECT_EQ(c.KeyMove(-1, Seconds(5)), -1);
}

TEST(KFCurveKeyMove, WeightsAndAutoTangentsTravelExactly) {
    KFCurve c;
    Fill(c, {{0, 0}, {1, 1}, {2, 4}, {3, 9}});
    // Weighted incoming side of key 1, of a stored value that the plain
    // float round trip would truncate one unit short.
    int lStored = 0;
    float lWeightFloat = 0.0f;
    // Searches for a stored step s whose float s / 9999 converts back to a different step. The
    // next float upwards is then used to store s itself, and the assertions below confirm both
    // that such a step exists and that it was really stored. A move that passed the weight through
    // a plain float would change it, which an ordinary weight might not reveal.
    for (int s = 3000; s < 6000 && lStored == 0; ++s) {
        float lPlain = (float)(s / 9999.0);
        if (KFCurveKey::ToFixedPoint(lPlain) != s) {
            lStored = s;
            lWeightFloat = std::nextafter(lPlain, 1.0f);
        }
    }
    ASSERT_NE(lStored, 0);
    c.KeyGetPtr(0)->SetTangeantWeightMode(KFCURVE_WEIGHTED_NEXT_LEFT, KFCURVE_WEIGHTED_NEXT_LEFT);
    c.KeyGetPtr(0)->SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, lWeightFloat);
    ASSERT_EQ(std::lround(c.KeyGetPtr(0)->GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT) * 9999), lStored);
    // This goes into key 1 because key 1 precedes key 2. When key 1 moves away, the parameter has
    // to be handed to key 0, the new predecessor of key 2.
    c.KeyGetPtr(1)->SetDataFloat(KFCURVEKEY_NEXT_LEFT_AUTO, 40.0f);  // incoming auto parameter of key 2
    double lWeight = c.KeyGetPtr(0)->GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT);
    EXPECT_EQ(c.KeyMove(1, Seconds(2.5)), 2);
    // Key 1 now follows old key 2: its incoming weight sits in that key.
    EXPECT_TRUE(c.KeyIsLeftTangeantWeighted(2));
    // Exact equality is the point of the test: the weight must arrive in its new slot without
    // losing a unit. Old key 2, now at index 1, must in turn not inherit the weighting that key 0
    // held for key 1.
    EXPECT_EQ(c.KeyGetPtr(1)->GetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT), lWeight);
    EXPECT_FALSE(c.KeyIsLeftTangeantWeighted(1));
    EXPECT_EQ(c.KeyGetLeftAuto(1), 40.0f);
}

// ---------------------------------------------------------------- KeyMoveOf

TEST(KFCurveKeyMoveOf, AllKeysOneEvent) {
    Recorder r;
    KFCurve c;
    FillBreak(c, {0, 1});
    c.CallbackRegister(&Recorder::Callback, &r);
    // With the first argument false, selection is ignored: times 0 and 1 s become 1 and 2 s, and
    // values 0 and 10 become 2 and 12. The curve's default value stays at 0 because there are keys
    // to move.
    EXPECT_EQ(c.KeyMoveOf(false, Seconds(1), 2.0f), 0);
    EXPECT_EQ(c.KeyGetPtr(0)->GetTime(), Seconds(1));
    EXPECT_EQ(c.KeyGetPtr(1)->GetTime(), Seconds(2));
    EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{2, 12}));
    EXPECT_EQ(c.GetValue(), 0.0f);
    EXPECT_EQ(r.mCalls, 1);
    EXPECT_EQ(r.mLast.mType, KFCURVEEVENT_KEY);
    EXPECT_EQ(r.mLast.mKeyIndexStart, 0);
    EXPECT_EQ(r.mLast.mKeyIndexStop, 1);
}

TEST(KFCurveKeyMoveOf, WithoutKeysMovesTheDefaultValue) {
    struct Case {
        bool mSelectedOnly, mCurveSelected;
        // The start value is 1 and the offset 2, so 3 means moved and 1 means left alone. It is
        // left alone only when the move is limited to the selection and the curve itself is not
        // selected.
        float mExpected;
    } const kCases[] = {{false, false, 3}, {true, false, 1}, {true, true, 3}};
    for (Case const& lCase : kCases) {
        Recorder r;
        KFCurve c;
        c.SetValue(1.0f);
        c.SetSelected(lCase.mCurveSelected);
        c.CallbackRegister(&Recorder::Callback, &r);
        c.KeyMoveOf(lCase.mSelectedOnly, Seconds(1), 2.0f);
        EXPECT_EQ(c.GetValue(), lCase.mExpected);
        // The event is sent even in the case where the default value did not change.
        EXPECT_EQ(r.mCalls, 1);
        EXPECT_EQ(r.mLast.mKeyIndexStart, -1);
    }
}

TEST(KFCurveKeyMoveOf, SelectedKeysCollisionCases) {
    KTime e = Epsilon();
    // Every row starts from keys at 0, 1, 2 and 3 s with values 0, 10, 20 and 30. Moved keys also
    // gain 1 in value, so 11 in an expected order is the moved key 10.
    struct Case {
        char const* mName;
        std::vector<int> mSelected;
        double mDelta;
        std::vector<float> mOrder;
        std::vector<KTime> mTimes;
    };
    // In the first row keys 0 and 1 aim at 2 s and 3 s, both held by unselected keys, so each
    // lands one epsilon behind its obstacle and the order becomes 20, 1, 30, 11. Unselected keys
    // keep their times in all rows.
    Case const kCases[] = {
        {"later onto unselected keys", {0, 1}, 2, {20, 1, 30, 11}, {Seconds(2), Seconds(2) + e, Seconds(3), Seconds(3) + e}},
        {"later without collision", {1}, 0.5, {0, 11, 20, 30}, {Seconds(0), Seconds(1.5), Seconds(2), Seconds(3)}},
        {"a selected run keeps its spacing", {1, 2}, 0.5, {0, 11, 21, 30},
         {Seconds(0), Seconds(1.5), Seconds(2.5), Seconds(3)}},
        {"earlier onto an unselected key", {3}, -2, {0, 10, 31, 20}, {Seconds(0), Seconds(1), Seconds(1) + e, Seconds(2)}},
        {"earlier past everything", {2, 3}, -5, {21, 31, 0, 10}, {Seconds(-3), Seconds(-2), Seconds(0), Seconds(1)}},
        {"nothing selected", {}, 1, {0, 10, 20, 30}, {Seconds(0), Seconds(1), Seconds(2), Seconds(3)}},
    };
    for (Case const& lCase : kCases) {
        Recorder r;
        SCOPED_TRACE(lCase.mName);
        KFCurve c;
        FillBreak(c, {0, 1, 2, 3});
        for (int i : lCase.mSelected) c.KeyGetPtr(i)->SetSelected(true);
        auto lBefore = SidesByValue(c);
        c.CallbackRegister(&Recorder::Callback, &r);
        KTime dt;
        dt.SetSecondDouble(lCase.mDelta);
        EXPECT_EQ(c.KeyMoveOf(true, dt, 1.0f), 0);
        EXPECT_EQ(ValuesMultikey(c), lCase.mOrder);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.KeyGetPtr(i)->GetTime(), lCase.mTimes[(size_t)i]) << i;
        EXPECT_TRUE(OrderedMultikey(c));
        // Moved keys carry their sides with them; values shifted by 1.
        for (int i = 0; i < 4; ++i) {
            float v = c.KeyGetPtr(i)->GetValue();
            // Original values are multiples of ten and the move adds 1, so a remainder marks a
            // moved key. Value 11 gives the name 10, under which its slopes were recorded before
            // the move.
            bool lMoved = std::fmod(v, 10.0f) != 0.0f;
            float lName = lMoved ? v - 1.0f : v;
            if (i > 0) {
                EXPECT_EQ(c.KeyGetLeftDerivative(i), lBefore[lName].mLeft) << i;
            }
            if (i < 3) {
                EXPECT_EQ(c.KeyGetRightDerivative(i), lBefore[lName].mRight) << i;
            }
        }
        EXPECT_EQ(r.mCalls, 1);
        // An empty selection still sends one event, with start index -1. Otherwise the reported
        // range must begin no later than the first selected key, since keys moved earlier can
        // reach lower indices.
        if (lCase.mSelected.empty()) {
            EXPECT_EQ(r.mLast.mKeyIndexStart, -1);
        } else {
            EXPECT_LE(r.mLast.mKeyIndexStart, lCase.mSelected.front());
        }
    }
}

// The bulk move agrees with moving the selected keys one at a time in the
// walk's order, on dense curves where keys collide, also on epsilon grids.
TEST(KFCurveKeyMoveOf, AgreesWithSingleMoves) {
    // The fixed seed repeats the same sequence on each run, and the round number in the failure
    // messages identifies the curve.
    std::mt19937 lRandom(12);
    KTime e = Epsilon();
    for (int lRound = 0; lRound < 60; ++lRound) {
        int n = 5 + (int)(lRandom() % 60);
        bool lGrid = lRound % 3 == 0;
        std::vector<int64_t> lTimes;
        int64_t t = 0;
        for (int i = 0; i < n; ++i) {
            // Grid rounds, one in three, step by one or two whole epsilons, so shifted keys often
            // hit others exactly. The other rounds step by half an epsilon up to two epsilons, so
            // some keys start closer together than the collision step.
            t += lGrid ? e.Get() * (1 + (int64_t)(lRandom() % 2)) : (int64_t)(1 + lRandom() % 4) * e.Get() / 2;
            lTimes.push_back(t);
        }
        KFCurve a, b;
        for (KFCurve* c : {&a, &b}) {
            c->KeyModifyBegin(n);
            for (int i = 0; i < n; ++i) {
                KFCurveKey* k = c->KeyGetPtr(i);
                k->Init();
                // The value is the plain index here, and the slopes follow the same scheme as
                // FillBreak: key i stores i + 1.5 for its successor, which is that key's value
                // plus 0.5.
                k->Set(KTime(lTimes[(size_t)i]), (float)i, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK,
                       (float)i + 0.25f, (float)i + 1.5f);
            }
            c->KeyModifyEnd(n);
        }
        std::vector<int> lSelected;
        for (int i = 0; i < n; ++i)
            if (lRandom() % 3 == 0) lSelected.push_back(i);
        // The offset runs from -4 to +4 epsilons, zero included. Some rounds add up to four thirds
        // of an epsilon, so that targets also fall off the grid.
        int64_t dt = (int64_t)(lRandom() % 9) * e.Get() - 4 * e.Get();
        if (lRandom() % 4 == 0) dt += (int64_t)(lRandom() % 5) * e.Get() / 3;
        for (int i : lSelected) a.KeyGetPtr(i)->SetSelected(true);
        a.KeyMoveOf(true, KTime(dt), 0.0f);
        // Single moves, found by value, from the last key down when later.
        std::vector<int> lWalk = lSelected;
        // Moving later must begin with the last key, or a selected key would collide with a
        // selected neighbour that has yet to leave. With keys at 0 and e, both selected and moved
        // by e, starting at the front sends the first to 2e and then the second to 3e; starting at
        // the back gives the wanted e and 2e.
        if (dt > 0) std::reverse(lWalk.begin(), lWalk.end());
        for (int i : lWalk) {
            int lAt = -1;
            // Indices shift after each single move, so the key is found again by its value, which
            // is unique and not altered by these moves.
            for (int j = 0; j < n; ++j)
                if (b.KeyGetPtr(j)->GetValue() == (float)i) lAt = j;
            ASSERT_GE(lAt, 0);
            b.KeyMove(lAt, KTime(lTimes[(size_t)i] + dt));
        }
        ASSERT_EQ(a.KeyGetCount(), n);
        ASSERT_TRUE(OrderedMultikey(a)) << lRound;
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(a.KeyGetPtr(i)->GetValue(), b.KeyGetPtr(i)->GetValue()) << lRound << " key " << i;
            ASSERT_EQ(a.KeyGetPtr(i)->GetTime(), b.KeyGetPtr(i)->GetTime()) << lRound << " key " << i;
            if (i > 0) {
                ASSERT_EQ(a.KeyGetLeftDerivative(i), b.KeyGetLeftDerivative(i)) << lRound << " key " << i;
            }
            // Every key keeps its incoming slope whoever its neighbours are.
            float v = a.KeyGetPtr(i)->GetValue();
            // The key with value 0 is left out because it began as the first key, so no
            // predecessor held a chosen incoming slope for it.
            if (i > 0 && v != 0.0f) {
                ASSERT_EQ(a.KeyGetLeftDerivative(i), v + 0.5f) << lRound << " key " << i;
            }
        }
    }
}

TEST(KFCurveKeyMoveOf, OffsetsOffTheTimeLineKeepTheOrder) {
    KFCurve c;
    c.KeyModifyBegin(3);
    for (int i = 0; i < 3; ++i) {
        c.KeyGetPtr(i)->Init();
        // The keys sit 10, 9 and 8 ticks below the largest 64-bit time, so a plain addition of one
        // second would overflow. Both the move of all keys and the move of selected ones must
        // still leave strictly increasing times.
        c.KeyGetPtr(i)->Set(KTime(INT64_MAX - 10 + i), (float)i);
    }
    c.KeyModifyEnd(3);
    c.KeyMoveOf(false, KTime(KTime::kOneSecond), 0.0f);
    EXPECT_EQ(c.KeyGetCount(), 3);
    EXPECT_TRUE(OrderedMultikey(c));
    c.KeyGetPtr(0)->SetSelected(true);
    c.KeyMoveOf(true, KTime(KTime::kOneSecond), 0.0f);
    EXPECT_TRUE(OrderedMultikey(c));
}

// ---------------------------------------------------------------- values and scaling

TEST(KFCurveScale, Table) {
    enum Op { kMoveValueTo, kScaleValue, kScaleValueAndTangeant, kScaleTangeant };
    // The tangent data and the default value are checked along with the key values, so an
    // operation that touches more than it should also fails.
    struct Case {
        char const* mName;
        Op mOp;
        bool mSelectedOnly;
        float mArgument;
        std::vector<float> mValues;
        float mDefault;
        std::vector<float> mRightData;  // data word 0 of each key
    };
    // Keys: user, break, auto, TCB (values 1, 2, 3, 4; data word 0: 1, 2, 0.5, 0.1); key 1 selected.
    Case const kCases[] = {
        {"scale values", kScaleValue, false, 2, {2, 4, 6, 8}, 10, {1, 2, 0.5f, 0.1f}},
        {"scale selected values", kScaleValue, true, 2, {1, 4, 3, 4}, 5, {1, 2, 0.5f, 0.1f}},
        {"scale tangents", kScaleTangeant, false, 2, {1, 2, 3, 4}, 5, {2, 4, 0.5f, 0.1f}},
        {"scale values and tangents", kScaleValueAndTangeant, false, 3, {3, 6, 9, 12}, 15, {3, 6, 0.5f, 0.1f}},
        {"scale selected values and tangents", kScaleValueAndTangeant, true, 3, {1, 6, 3, 4}, 5, {1, 6, 0.5f, 0.1f}},
        {"set values", kMoveValueTo, false, 7, {7, 7, 7, 7}, 5, {1, 2, 0.5f, 0.1f}},
        {"set selected values", kMoveValueTo, true, 7, {1, 7, 3, 4}, 5, {1, 2, 0.5f, 0.1f}},
    };
    for (Case const& lCase : kCases) {
        Recorder r;
        SCOPED_TRACE(lCase.mName);
        KFCurve c;
        c.SetValue(5.0f);
        Fill(c, {{0, 1, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_USER, 1, 1},
                 {1, 2, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK, 2, 2},
                 {2, 3, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.5f, 0.5f},
                 {3, 4}});
        // Rewrites key 3 as a TCB key after the general fill. Its bias of 0.3 must survive all the
        // operations, which is checked below.
        FillTCB(c, 3, 3, 4, 0.1f, 0.2f, 0.3f);
        c.KeyGetPtr(1)->SetSelected(true);
        c.CallbackRegister(&Recorder::Callback, &r);
        switch (lCase.mOp) {
        case kMoveValueTo: c.KeyMoveValueTo(lCase.mSelectedOnly, lCase.mArgument); break;
        case kScaleValue: c.KeyScaleValue(lCase.mSelectedOnly, lCase.mArgument); break;
        case kScaleValueAndTangeant: c.KeyScaleValueAndTangeant(lCase.mSelectedOnly, lCase.mArgument); break;
        case kScaleTangeant: c.KeyScaleTangeant(lCase.mSelectedOnly, lCase.mArgument); break;
        }
        EXPECT_EQ(ValuesMultikey(c), lCase.mValues);
        EXPECT_EQ(c.GetValue(), lCase.mDefault);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(c.KeyGetPtr(i)->GetDataFloat(KFCURVEKEY_RIGHT_SLOPE), lCase.mRightData[(size_t)i]) << i;
        EXPECT_EQ(c.KeyGetPtr(3)->GetDataFloat(KFCURVEKEY_TCB_BIAS), 0.3f);
        EXPECT_EQ(r.mCalls, 1);
        EXPECT_EQ(r.mLast.mType, KFCURVEEVENT_KEY);
        // The event covers exactly the keys concerned: index 1 alone for the selection, 0 to 3 for
        // the whole curve.
        EXPECT_EQ(r.mLast.mKeyIndexStart, lCase.mSelectedOnly ? 1 : 0);
        EXPECT_EQ(r.mLast.mKeyIndexStop, lCase.mSelectedOnly ? 1 : 3);
    }
}

TEST(KFCurveScale, WithoutKeysTheDefaultValue) {
    KFCurve c;
    c.SetValue(2.0f);
    c.KeyScaleValue(true, 3.0f);  // curve not selected
    EXPECT_EQ(c.GetValue(), 2.0f);
    c.KeyScaleValue(false, 3.0f);
    EXPECT_EQ(c.GetValue(), 6.0f);
    // A curve without keys has no slopes to scale, so the default stays at 6. The calls after it
    // work on the selected curve and take it to 3 and then 9.
    c.KeyScaleTangeant(false, 3.0f);
    EXPECT_EQ(c.GetValue(), 6.0f);
    c.SetSelected(true);
    c.KeyScaleValueAndTangeant(true, 0.5f);
    EXPECT_EQ(c.GetValue(), 3.0f);
    c.KeyMoveValueTo(true, 9.0f);
    EXPECT_EQ(c.GetValue(), 9.0f);
}

// ---------------------------------------------------------------- interpolation and modes

TEST(KFCurveTangeantSet, InterpolationKeepsEndSlopes) {
    {
        Recorder r;
        // Cubic to linear: every key and its successor are in the one event.
        KFCurve c;
        Fill(c, {{0, 0}, {1, 1}, {2, 4}});
        c.CallbackRegister(&Recorder::Callback, &r);
        c.KeyTangeantSetInterpolation(false, KFCURVE_INTERPOLATION_LINEAR);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.KeyGetPtr(i)->GetInterpolation(), (unsigned)KFCURVE_INTERPOLATION_LINEAR);
        EXPECT_EQ(r.mCalls, 1);
        EXPECT_EQ(r.mLast.mKeyIndexStart, 0);
        EXPECT_EQ(r.mLast.mKeyIndexStop, 2);
        // Halfway between values 1 and 4 a straight line gives 2.5, so the new interpolation is
        // really used in evaluation.
        EXPECT_FLOAT_EQ(c.Evaluate(Seconds(1.5)), 2.5f);
    }
    {
        // Linear break keys to cubic: the chords become the end slopes.
        KFCurve c;
        Fill(c, {{0, 0, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_BREAK},
                 {1, 1, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_BREAK},
                 {2, 4, KFCURVE_INTERPOLATION_LINEAR, KFCURVE_TANGEANT_BREAK}});
        c.KeyGetPtr(0)->SetTangeantVisibility(KFCURVE_TANGEANT_SHOW_ALL);
        c.KeyGetPtr(1)->SetTangeantVisibility(KFCURVE_TANGEANT_SHOW_ALL);
        c.KeyTangeantSetInterpolation(false, KFCURVE_INTERPOLATION_CUBIC);
        // The chord from 0 to 1 has slope 1 and the one from 1 to 4 has slope 3. Key 1 must
        // therefore keep two different sides, 1 arriving and 3 leaving. The conversion also clears
        // the tangent visibility set above.
        EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(0), 1.0f);
        EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(1), 1.0f);
        EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(1), 3.0f);
        EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(2), 3.0f);
        EXPECT_EQ(c.KeyGetPtr(0)->GetTangeantVisibility(), 0u);
        EXPECT_EQ(c.KeyGetPtr(1)->GetTangeantVisibility(), 0u);
    }
    {
        Recorder r;
        // Only the selected key; a key that already has it is skipped.
        KFCurve c;
        Fill(c, {{0, 0}, {1, 1}, {2, 4}});
        c.KeyGetPtr(2)->SetSelected(true);
        c.CallbackRegister(&Recorder::Callback, &r);
        c.KeyTangeantSetInterpolation(true, KFCURVE_INTERPOLATION_CONSTANT);
        EXPECT_EQ(c.KeyGetPtr(1)->GetInterpolation(), (unsigned)KFCURVE_INTERPOLATION_CUBIC);
        EXPECT_EQ(c.KeyGetPtr(2)->GetInterpolation(), (unsigned)KFCURVE_INTERPOLATION_CONSTANT);
        // Key 2 is the last key and has no successor to widen the range, so the event starts and
        // stops at it.
        EXPECT_EQ(r.mLast.mKeyIndexStart, 2);
        EXPECT_EQ(r.mLast.mKeyIndexStop, 2);
    }
}

TEST(KFCurveTangeantSet, ModeKeepsEndSlopes) {
    KFCurve c;
    Fill(c, {{0, 0}, {1, 1}, {2, 4}, {3, 2}});
    std::vector<float> lLeft, lRight, lValues;
    for (int i = 0; i < 4; ++i) {
        lLeft.push_back(c.KeyGetLeftDerivative(i));
        lRight.push_back(c.KeyGetRightDerivative(i));
    }
    // Takes two samples in each one-second segment, at 0.25 s, 0.75 s and so on to 2.75 s. Steps
    // of 0.5 are exact in binary, so the later loops revisit the same times and k stays in step
    // with them.
    for (double t = 0.25; t < 3; t += 0.5) lValues.push_back(c.Evaluate(Seconds(t)));
    c.KeyTangeantSetMode(false, KFCURVE_TANGEANT_BREAK);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.KeyGetPtr(i)->GetTangeantMode(), (unsigned)KFCURVE_TANGEANT_BREAK);
        if (i > 0) {
            EXPECT_FLOAT_EQ(c.KeyGetLeftDerivative(i), lLeft[(size_t)i]) << i;
        }
        if (i < 3) {
            EXPECT_FLOAT_EQ(c.KeyGetRightDerivative(i), lRight[(size_t)i]) << i;
        }
    }
    size_t k = 0;
    for (double t = 0.25; t < 3; t += 0.5) EXPECT_NEAR(c.Evaluate(Seconds(t)), lValues[k++], 1e-5) << t;
    // And back to automatic tangents: the shape stays.
    c.KeyTangeantSetMode(false, KFCURVE_TANGEANT_AUTO);
    k = 0;
    // Compared with the samples taken before the first mode change, so any error from both
    // conversions adds up here; the tolerance is wider than for the first one.
    for (double t = 0.25; t < 3; t += 0.5) EXPECT_NEAR(c.Evaluate(Seconds(t)), lValues[k++], 1e-4) << t;
}

TEST(KFCurveTangeantSet, HideClearsVisibilityInOneEvent) {
    Recorder r;
    KFCurve c;
    Fill(c, {{0, 0}, {1, 1}, {2, 4}});
    c.KeyGetPtr(0)->SetTangeantVisibility(KFCURVE_TANGEANT_SHOW_ALL);
    c.KeyGetPtr(2)->SetTangeantVisibility(0x100000);
    c.KeyGetPtr(2)->SetSelected(true);
    c.CallbackRegister(&Recorder::Callback, &r);
    // Takes no selection argument and clears selected and unselected keys alike. Key 2 must stay
    // selected, and the event is of the selection type, not the key type.
    c.KeyTangeantHide();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.KeyGetPtr(i)->GetTangeantVisibility(), 0u);
    EXPECT_TRUE(c.KeyGetPtr(2)->GetSelected());
    EXPECT_EQ(r.mCalls, 1);
    EXPECT_EQ(r.mLast.mType, KFCURVEEVENT_SELECTION);
    EXPECT_EQ(r.mLast.mKeyIndexStart, -1);
}

// ---------------------------------------------------------------- Insert

TEST(KFCurveInsert, IntoEmptyCurve) {
    Recorder r;
    KFCurve lSource;
    FillBreak(lSource, {0, 1});
    KFCurve c;
    c.CallbackRegister(&Recorder::Callback, &r);
    // The insert time is where the first source key lands, and the others keep their distance from
    // it: 0 and 1 s become 5 and 6 s.
    c.Insert(&lSource, Seconds(5), 7.0f);
    ASSERT_EQ(c.KeyGetCount(), 2);
    EXPECT_EQ(c.KeyGetPtr(0)->GetTime(), Seconds(5));
    EXPECT_EQ(c.KeyGetPtr(1)->GetTime(), Seconds(6));
    EXPECT_EQ(c.KeyGetLeftDerivative(1), lSource.KeyGetLeftDerivative(1));
    EXPECT_EQ(r.mCalls, 1);
    EXPECT_EQ(r.mLast.mKeyIndexStart, -1);
    // Nothing from a source without keys.
    KFCurve lEmpty;
    // An empty or null source leaves the curve alone and sends no event, so the call count below
    // is still 1.
    c.Insert(&lEmpty, Seconds(0), 0.0f);
    c.Insert(nullptr, Seconds(0), 0.0f);
    EXPECT_EQ(c.KeyGetCount(), 2);
    EXPECT_EQ(r.mCalls, 1);
}

TEST(KFCurveInsert, Appended) {
    KFCurve lSource;
    FillBreak(lSource, {10, 11, 12});
    // Raises the values only; the slopes stay as filled. The source keys become 100, 110 and 120
    // and cannot be confused with the target's own keys.
    for (int i = 0; i < 3; ++i) lSource.KeyGetPtr(i)->IncValue(100.0f);
    KFCurve c;
    FillBreak(c, {0, 1, 3});
    // The pending candidate must be gone after the insert, as checked at the end of the test.
    c.CandidateSet(Seconds(1), 1.0);
    KFCurveTangeantInfo lLeft;
    lLeft.mDerivative = -4.0f;
    lLeft.mWeighted = true;
    lLeft.mWeight = 0.25f;
    // The source starts at 10 s and is placed at 4 s, so its keys shift by -6 s to 4, 5 and 6 s.
    // The tangent info describes the incoming side of the first inserted key, including its
    // weight.
    c.Insert(&lSource, Seconds(4), lLeft);
    ASSERT_EQ(c.KeyGetCount(), 6);
    EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{0, 10, 20, 100, 110, 120}));
    EXPECT_EQ(c.KeyGetPtr(3)->GetTime(), Seconds(4));
    EXPECT_EQ(c.KeyGetPtr(5)->GetTime(), Seconds(6));
    EXPECT_EQ(c.KeyGetLeftDerivative(3), -4.0f);
    EXPECT_TRUE(c.KeyIsLeftTangeantWeighted(3));
    EXPECT_NEAR(c.KeyGetLeftTangeantWeight(3), 0.25f, 1e-4);
    EXPECT_EQ(c.KeyGetLeftDerivative(4), lSource.KeyGetLeftDerivative(1));
    EXPECT_EQ(c.KeyGetLeftDerivative(2), 20.5f);
    EXPECT_FALSE(c.IsCandidate());
    EXPECT_TRUE(OrderedMultikey(c));
}

TEST(KFCurveInsert, Overlapping) {
    Recorder r;
    KFCurve lSource;
    FillBreak(lSource, {0, 1});
    for (int i = 0; i < 2; ++i) lSource.KeyGetPtr(i)->IncValue(100.0f);
    // Taken after the values were raised, so the source slopes are found under 100 and 110.
    auto lSourceSides = SidesByValue(lSource);
    KFCurve c;
    FillBreak(c, {0, 1, 2, 3, 4});
    auto lBefore = SidesByValue(c);
    c.CallbackRegister(&Recorder::Callback, &r);
    // Source keys land at 1.5 s and 2.5 s, between the own keys.
    c.Insert(&lSource, Seconds(1.5), -2.0f);
    ASSERT_EQ(c.KeyGetCount(), 7);
    EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{0, 10, 100, 20, 110, 30, 40}));
    EXPECT_EQ(r.mCalls, 1);
    EXPECT_TRUE(OrderedMultikey(c));
    EXPECT_EQ(c.KeyGetLeftDerivative(2), -2.0f);  // the given side
    EXPECT_EQ(c.KeyGetLeftDerivative(4), lSourceSides[110].mLeft);
    // Own keys whose predecessor is now an inserted key keep their sides.
    EXPECT_EQ(c.KeyGetLeftDerivative(3), lBefore[20].mLeft);
    EXPECT_EQ(c.KeyGetLeftDerivative(5), lBefore[30].mLeft);
    EXPECT_EQ(c.KeyGetLeftDerivative(1), lBefore[10].mLeft);
    EXPECT_EQ(c.KeyGetLeftDerivative(6), lBefore[40].mLeft);
    EXPECT_EQ(c.KeyGetRightDerivative(2), lSourceSides[100].mRight);
}

TEST(KFCurveInsert, OverlappingReplacesKeysAtTheSameTime) {
    KFCurve lSource;
    FillBreak(lSource, {0, 1});
    for (int i = 0; i < 2; ++i) lSource.KeyGetPtr(i)->IncValue(100.0f);
    KFCurve c;
    FillBreak(c, {0, 1, 2, 3});
    auto lBefore = SidesByValue(c);
    c.Insert(&lSource, Seconds(1), 5.0f);
    ASSERT_EQ(c.KeyGetCount(), 4);
    // The source lands on 1 s and 2 s, where own keys 10 and 20 are replaced instead of the new
    // keys being shifted by an epsilon as in a move. The incoming slope of key 30 was stored in
    // the removed key 20 and must be rescued into key 110.
    EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{0, 100, 110, 30}));
    EXPECT_EQ(c.KeyGetLeftDerivative(1), 5.0f);
    // The key after a replaced one keeps its incoming side.
    EXPECT_EQ(c.KeyGetLeftDerivative(3), lBefore[30].mLeft);
}

TEST(KFCurveInsert, IntoItselfWorksOnASnapshot) {
    KFCurve c;
    FillBreak(c, {0, 1, 2});
    auto lBefore = SidesByValue(c);
    // Source and target are the same object, so the keys to insert must be fixed before the first
    // one goes in. The three copies land at 0.5, 1.5 and 2.5 s between the originals, and both
    // keys of value 10 end with the same incoming slope.
    c.Insert(&c, Seconds(0.5), 3.0f);
    ASSERT_EQ(c.KeyGetCount(), 6);
    EXPECT_EQ(ValuesMultikey(c), (std::vector<float>{0, 0, 10, 10, 20, 20}));
    EXPECT_EQ(c.KeyGetPtr(1)->GetTime(), Seconds(0.5));
    EXPECT_EQ(c.KeyGetPtr(5)->GetTime(), Seconds(2.5));
    EXPECT_EQ(c.KeyGetLeftDerivative(1), 3.0f);
    EXPECT_EQ(c.KeyGetLeftDerivative(2), lBefore[10].mLeft);
    EXPECT_EQ(c.KeyGetLeftDerivative(3), lBefore[10].mLeft);
    EXPECT_TRUE(OrderedMultikey(c));
    // Appending itself after its end.
    c.Insert(&c, Seconds(10), 0.0f);
    // The curve had six keys by now, and all six are copied again from 10 s on.
    EXPECT_EQ(c.KeyGetCount(), 12);
    EXPECT_TRUE(OrderedMultikey(c));
}

TEST(KFCurveInsert, SourceOutOfOrderGoesInTimeOrder) {
    KFCurve lSource;
    FillBreak(lSource, {0, 2, 1, 1});  // written unchecked through the bulk protocol
    KFCurve c;
    FillBreak(c, {0, 5});
    c.Insert(&lSource, Seconds(1), 0.0f);
    EXPECT_TRUE(OrderedMultikey(c));
    // Shifted by 1 s, the source times are 1, 3, 2 and 2 s. The two keys at 2 s end up as one, so
    // three inserted keys and two own ones make five.
    EXPECT_EQ(c.KeyGetCount(), 5);
}

// Keys written out of order through the bulk protocol: moves keep every key.
TEST(KFCurveKeyMoveOf, KeysOutOfOrderAreNeverLost) {
    std::mt19937 lRandom(5);
    for (int lRound = 0; lRound < 40; ++lRound) {
        KFCurve c;
        std::vector<double> lTimes;
        // Twelve keys share eight possible whole seconds, so each round has duplicate times and
        // usually a wrong order as well.
        for (int i = 0; i < 12; ++i) lTimes.push_back((double)(lRandom() % 8));
        FillBreak(c, lTimes);
        for (int i = 0; i < 12; ++i)
            if (lRandom() % 2) c.KeyGetPtr(i)->SetSelected(true);
        std::vector<float> lBefore = ValuesMultikey(c);
        // Odd rounds move the selection later and even rounds earlier, which covers both
        // directions. The value offset is 0, so the names of the keys stay intact for the
        // comparison.
        c.KeyMoveOf(true, Seconds(lRound % 2 ? 2.5 : -2.5), 0.0f);
        c.KeyMove((int)(lRandom() % 12), Seconds(3));
        std::vector<float> lAfter = ValuesMultikey(c);
        // Sorting removes the order, which may change, and leaves the set of values. As the values
        // are distinct, a lost or doubled key shows up as a difference. Strictly increasing times
        // are not demanded here, only what CheckCurve accepts.
        std::sort(lBefore.begin(), lBefore.end());
        std::sort(lAfter.begin(), lAfter.end());
        EXPECT_EQ(lAfter, lBefore) << lRound;
        EXPECT_TRUE(c.CheckCurve());
    }
}
