/*
 * Checks a curve's key storage, search, editing and change reports. Tests fill a curve with keys
 * at regular times, edit it, then compare times, values, return codes and the update id, with
 * CheckCurve confirming that the storage is consistent. Memory is measured through the static
 * GetRecordingMemory counter, so tests take a reading before the step they measure and compare
 * differences. Callback tests record deliveries in a Recorder or a Trace log. StorageRefusal arms
 * a static hook that makes key allocations fail, and it has to be disarmed before a curve is
 * expected to grow again.
 */
#include "curves/kfcurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/curves/curvetestsupport.h"

namespace {

using curvetest::Fill;
using curvetest::Recorder;
using curvetest::Seconds;

// Key storage comes in blocks of 32 keys, and a group table holds 64 pointers, so one table covers
// 64 * 32 = 2048 keys. The memory expectations below are built from these two sizes.
constexpr int64_t kBlockBytes = 32 * (int64_t)sizeof(KFCurveKey);
constexpr int64_t kGroupTableBytes = 64 * (int64_t)sizeof(void*);

// Keys at whole ticks 10, 20, 30 ... through the bulk protocol.
void FillTicks(KFCurve& pCurve, int pCount) {
    pCurve.KeyModifyBegin(pCount);
    for (int i = 0; i < pCount; ++i) {
        // The slots are written first and only counted by KeyModifyEnd. Key i gets tick 10 * (i +
        // 1) and value i, so a key that moved can be recognised: tick 320 with value 31 was key
        // 31.
        pCurve.KeyGetPtr(i)->Init();
        pCurve.KeyGetPtr(i)->Set(KTime(10 * (i + 1)), (float)i);
    }
    pCurve.KeyModifyEnd(pCount);
}

bool TimesAre(KFCurve& pCurve, std::vector<int64_t> const& pTimes) {
    if (pCurve.KeyGetCount() != (int)pTimes.size()) return false;
    for (int i = 0; i < pCurve.KeyGetCount(); ++i)
        if (pCurve.KeyGetPtr(i)->GetTime().Get() != pTimes[i]) return false;
    return true;
}

TEST(KFCurveTest, NewCurve) {
    int64_t lBefore = KFCurve::GetRecordingMemory();
    KFCurve lCurve;
    EXPECT_EQ(lBefore, KFCurve::GetRecordingMemory()) << "an empty curve holds no key storage";
    EXPECT_EQ(KTime(461861), KFCurve::GetTimeEpsilon());
    EXPECT_EQ(1.0f, lCurve.GetColor()[0]);
    EXPECT_EQ(1.0f, lCurve.GetColor()[2]);
    EXPECT_EQ(0.0f, lCurve.GetValue());
    EXPECT_EQ(0, lCurve.GetUpdateId());
    EXPECT_TRUE(lCurve.CallbackIsEnable());
    EXPECT_EQ(1u, lCurve.GetPreExtrapolation());
    EXPECT_EQ(0u, lCurve.GetPreExtrapolationCount());
    EXPECT_EQ(1u, lCurve.GetPostExtrapolation());
    EXPECT_FALSE(lCurve.GetSelected());
    EXPECT_TRUE(lCurve.CheckCurve());
    // An empty curve answers -1, which differs from the -0.5 that a curve with keys gives for a
    // time before its first key.
    EXPECT_EQ(-1.0, lCurve.KeyFind(Seconds(1)));
    float lColor[3] = {0.5f, 0.25f, 0.125f};
    lCurve.SetColor(lColor);
    lCurve.SetColor(nullptr);
    EXPECT_EQ(0.25f, lCurve.GetColor()[1]);
}

TEST(KFCurveTest, AttributeEventsAndUpdateIds) {
    Recorder lRecorder;
    KFCurve lCurve;
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    lCurve.SetValue(2.5f);
    EXPECT_EQ(2, lCurve.GetUpdateId()) << "the event and one more";
    EXPECT_EQ(KFCURVEEVENT_VALUE, lRecorder.mLast.mType);
    EXPECT_EQ(-1, lRecorder.mLast.mKeyIndexStart);
    lCurve.SetPostExtrapolation(3);
    lCurve.SetPostExtrapolationCount(4);
    EXPECT_EQ(KFCURVEEVENT_KEY, lRecorder.mLast.mType);
    EXPECT_EQ(3, lRecorder.mCalls);
    EXPECT_EQ(4, lCurve.GetValuesUpdateId());
}

TEST(KFCurveTest, KeyFindTable) {
    KFCurve lCurve;
    Fill(lCurve, {{0, 0}, {1, 10}});
    struct Case {
        double mSeconds;
        int mHintIn;
        double mResult;
        int mHintOut;
    };
    // The whole part of a result is a key index and the fraction the place on the way to the next
    // key; before the first key it is -0.5, past the last one n - 0.5, here 1.5. The hint returned
    // depends on where the search began: 0.25 s from hint 0 walks forward and leaves 1, the key
    // after, while hint 5 is cut to 1, walks back and leaves 0, the key before.
    Case const kCases[] = {
        {0.25, 0, 0.25, 1}, {1.0, 0, 1.0, 1},  {-1.0, 0, -0.5, 0}, {2.0, 0, 1.5, 2},
        {0.0, 1, 0.0, 0},   {0.25, 5, 0.25, 0}, {0.5, -3, 0.5, 1}, {2.0, 2, 1.5, 2},
    };
    for (Case const& lCase : kCases) {
        int lHint = lCase.mHintIn;
        EXPECT_DOUBLE_EQ(lCase.mResult, lCurve.KeyFind(Seconds(lCase.mSeconds), &lHint)) << lCase.mSeconds;
        EXPECT_EQ(lCase.mHintOut, lHint) << lCase.mSeconds;
    }
    // Without a hint variable the curve keeps its own.
    lCurve.KeyFind(Seconds(2));
    // The curve's own hint was just moved by a search past the last key, and this one has to find
    // its way back from there.
    EXPECT_DOUBLE_EQ(0.5, lCurve.KeyFind(Seconds(0.5)));
}

// The search as a plain walk from the hint, to check the galloping search against.
double ReferenceFind(KFCurve& pCurve, KTime t, int& pHint) {
    int n = pCurve.KeyGetCount();
    int i = pHint < 0 ? 0 : (pHint > n - 1 ? n - 1 : pHint);
    auto T = [&](int k) { return pCurve.KeyGetPtr(k)->GetTime(); };
    auto Frac = [&](int j) { return (t - T(j)).GetSecondDouble() / (T(j + 1) - T(j)).GetSecondDouble(); };
    if (t < T(i)) {
        // Walking back, the hint becomes the key at or before t; the forward walk further down
        // leaves the key after it.
        for (int j = i - 1; j >= 0; --j) {
            if (T(j) <= t) {
                pHint = j;
                return j + Frac(j);
            }
        }
        pHint = 0;
        return -0.5;
    }
    if (t == T(i)) {
        pHint = i;
        return i;
    }
    while (i < n - 1 && T(i + 1) < t) ++i;
    // The walk above stops as soon as the next key is not earlier than t, so a time exactly on a
    // key is reached as fraction 1: from hint 0, tick 20 among keys 10, 20, 30 gives 0 + 1 = 1.0
    // with hint 1. Standing on the last key here means that t lies past it.
    if (i >= n - 1) {
        pHint = n;
        return n - 0.5;
    }
    pHint = i + 1;
    double r = i + Frac(i);
    return r < -0.5 ? -0.5 : r;
}

TEST(KFCurveTest, KeyFindMatchesWalkFromAnyHint) {
    std::mt19937 lRandom(11);
    KFCurve lCurve;
    FillTicks(lCurve, 300);
    for (int lRound = 0; lRound < 3000; ++lRound) {
        // Ticks 0 to 3199 against keys at 10 to 3000 reach before the first and past the last key;
        // hints run from -10 to 309, beyond both ends as well. The fixed seed repeats the same
        // sequence on each run.
        KTime t((int64_t)(lRandom() % 3200));
        int lHint = (int)(lRandom() % 320) - 10;
        int lExpectedHint = lHint;
        double lExpected = ReferenceFind(lCurve, t, lExpectedHint);
        // Exact equality, so a change to the fraction's arithmetic on one side alone can show here
        // even in the last bit.
        EXPECT_EQ(lExpected, lCurve.KeyFind(t, &lHint)) << t.Get();
        EXPECT_EQ(lExpectedHint, lHint) << t.Get();
    }
}

TEST(KFCurveTest, KeyAddReplacesOrInserts) {
    Recorder lRecorder;
    KFCurve lCurve;
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    KFCurveKey lKey;
    lKey.Set(KTime(0), 1.0f, KFCURVE_INTERPOLATION_LINEAR);
    EXPECT_EQ(0, lCurve.KeyAdd(KTime(100), lKey));
    EXPECT_EQ(2, lCurve.GetUpdateId()) << "an insertion counts twice";
    EXPECT_EQ(KTime(100), lKey.GetTime()) << "the given key takes the time";
    int lLast = -1;
    EXPECT_EQ(1, lCurve.KeyAdd(KTime(300), lKey, &lLast));
    EXPECT_EQ(1, lLast);
    EXPECT_EQ(1, lCurve.KeyAdd(KTime(200), lKey, &lLast));
    // Three insertions at two counts each make 6; the replacement below adds only 1. Tick 200
    // lands between 100 and 300, so the key at 300 moves up to index 2.
    EXPECT_EQ(6, lCurve.GetUpdateId());
    lKey.SetValue(7.0f);
    EXPECT_EQ(1, lCurve.KeyAdd(KTime(200), lKey));
    EXPECT_EQ(7, lCurve.GetUpdateId()) << "a replacement counts once, through its event";
    EXPECT_EQ(3, lCurve.KeyGetCount());
    EXPECT_EQ(7.0f, lCurve.KeyGetPtr(1)->GetValue());
    EXPECT_TRUE(TimesAre(lCurve, {100, 200, 300}));
    EXPECT_EQ(4, lRecorder.mCalls);
    EXPECT_EQ(1, lRecorder.mLast.mKeyIndexStart);
}

TEST(KFCurveTest, ThirtyThirdKeyCarriesAcrossBlocks) {
    KFCurve lCurve;
    FillTicks(lCurve, 32);
    KFCurveKey lKey;
    lKey.Set(KTime(0), -1.0f);
    // 32 keys fill the first block exactly. Inserting in front moves every key up by one, and the
    // last has to cross into a second block.
    EXPECT_EQ(0, lCurve.KeyAdd(KTime(5), lKey));
    ASSERT_EQ(33, lCurve.KeyGetCount());
    EXPECT_EQ(KTime(320), lCurve.KeyGetPtr(32)->GetTime()) << "old key 31 is slot 0 of the second block";
    EXPECT_EQ(31.0f, lCurve.KeyGetPtr(32)->GetValue());
    EXPECT_EQ(KTime(5), lCurve.KeyGetPtr(0)->GetTime());
    for (int i = 1; i < 33; ++i) EXPECT_EQ(KTime(10 * i), lCurve.KeyGetPtr(i)->GetTime());
    EXPECT_TRUE(lCurve.CheckCurve());
}

TEST(KFCurveTest, KeySetKeepsTimeOrder) {
    Recorder lRecorder;
    KFCurve lCurve;
    FillTicks(lCurve, 3);
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    struct Case {
        int mIndex;
        int64_t mTime;
        int mResult;
    };
    // The cases run on one curve and build on each other; 0 means accepted, 1 refused. From 10,
    // 20, 30 the accepted ones lead to 10, 15, 30, then 14, 15, 30, then 14, 15, 16. A time equal
    // to a neighbour's is refused, as in {0, 15} once key 1 is at 15, and so is an index outside
    // the keys.
    Case const kCases[] = {{1, 10, 1}, {1, 30, 1}, {1, 15, 0}, {0, 14, 0}, {0, 15, 1},
                           {2, 16, 0}, {2, 15, 1}, {3, 99, 1}, {-1, 0, 1}};
    for (Case const& lCase : kCases) {
        // For a bad index a copy of key 0 is used, so KeyGet stays in range and only KeySet meets
        // the bad one.
        KFCurveKey lKey = lCurve.KeyGet(lCase.mIndex >= 0 && lCase.mIndex < 3 ? lCase.mIndex : 0);
        lKey.SetTime(KTime(lCase.mTime));
        EXPECT_EQ(lCase.mResult, lCurve.KeySet(lCase.mIndex, lKey)) << lCase.mIndex << " " << lCase.mTime;
    }
    EXPECT_TRUE(TimesAre(lCurve, {14, 15, 16}));
    EXPECT_EQ(3, lRecorder.mCalls);
}

TEST(KFCurveTest, BulkEditDeliversOneMergedEvent) {
    Recorder lRecorder;
    KFCurve lCurve;
    FillTicks(lCurve, 10);
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    int lId = lCurve.GetUpdateId();
    lCurve.KeyModifyBegin();
    // Edited out of order, so the merged range 2 to 7 has to come from the smallest and largest
    // index, not from the first and last edit.
    for (int lIndex : {5, 2, 7}) {
        KFCurveKey lKey = lCurve.KeyGet(lIndex);
        lKey.SetValue(100.0f);
        lCurve.KeySet(lIndex, lKey);
    }
    EXPECT_EQ(0, lRecorder.mCalls);
    lCurve.KeyModifyEnd();
    EXPECT_EQ(1, lRecorder.mCalls);
    EXPECT_EQ(KFCURVEEVENT_KEY, lRecorder.mLast.mType);
    EXPECT_EQ(3, lRecorder.mLast.mEventCount);
    EXPECT_EQ(2, lRecorder.mLast.mKeyIndexStart);
    EXPECT_EQ(7, lRecorder.mLast.mKeyIndexStop);
    EXPECT_EQ(lId + 4, lCurve.GetUpdateId());

    // A bulk fill reports nothing of its own.
    lRecorder.mCalls = 0;
    FillTicks(lCurve, 50);
    EXPECT_EQ(0, lRecorder.mCalls);
    EXPECT_EQ(50, lCurve.KeyGetCount());
}

// Changes made while callbacks are off wait as one merged record, also for
// a callback registered only afterwards; once delivered they are gone.
TEST(KFCurveTest, CallbackRegisteredLateGetsWhatWasPending) {
    Recorder lRecorder;
    KFCurve lCurve;
    FillTicks(lCurve, 4);
    lCurve.CallbackEnable(false);
    lCurve.SetValue(1.0f);
    lCurve.KeyRemove(0);
    int const lId = lCurve.GetUpdateId();
    EXPECT_GT(lId, 0);
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    lCurve.CallbackEnable(true);
    ASSERT_EQ(1, lRecorder.mCalls);
    EXPECT_NE(0, lRecorder.mLast.mType & KFCURVEEVENT_VALUE);
    EXPECT_NE(0, lRecorder.mLast.mType & KFCURVEEVENT_KEY);

    lCurve.CallbackEnable(false);
    lCurve.CallbackEnable(true);
    EXPECT_EQ(1, lRecorder.mCalls);
    lCurve.CallbackEnable(false);
    lCurve.SetValue(2.0f);
    lCurve.KeyRemove(0);
    EXPECT_EQ(1, lRecorder.mCalls);
    lCurve.CallbackEnable(true);
    EXPECT_EQ(2, lRecorder.mCalls);
    // Merging joins the type bits and counts the changes: a value change and a key removal make
    // one event with both bits and a count of 2.
    EXPECT_EQ(KFCURVEEVENT_VALUE | KFCURVEEVENT_KEY, lRecorder.mLast.mType);
    EXPECT_EQ(2, lRecorder.mLast.mEventCount);
    EXPECT_GT(lCurve.GetUpdateId(), lId);
}

TEST(KFCurveTest, KeyModifyEndBeyondReservedMakesStorage) {
    KFCurve lCurve;
    lCurve.KeyModifyBegin(2);
    // The count passed here wins over the room reserved: 100 slots are opened after reserving 2,
    // and the last of them reads as time 0. A negative count, below, is taken as 0.
    lCurve.KeyModifyEnd(100);
    ASSERT_EQ(100, lCurve.KeyGetCount());
    EXPECT_TRUE(lCurve.CheckCurve());
    EXPECT_EQ(KTime(0), lCurve.KeyGetPtr(99)->GetTime());
    lCurve.KeyModifyEnd(-4);
    EXPECT_EQ(0, lCurve.KeyGetCount());
}

TEST(KFCurveTest, SelectAllMergesIntoOneEvent) {
    Recorder lRecorder;
    KFCurve lCurve;
    FillTicks(lCurve, 9);
    // Only keys 1, 4 and 7 are left for KeySelectAll to change, so the event has to span 1 to 7
    // although keys in between were already selected.
    for (int i = 0; i < 9; ++i) lCurve.KeyGetPtr(i)->SetSelected(i != 1 && i != 4 && i != 7);
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    int lId = lCurve.GetUpdateId();
    lCurve.KeySelectAll();
    EXPECT_EQ(1, lRecorder.mCalls);
    EXPECT_EQ(KFCURVEEVENT_SELECTION, lRecorder.mLast.mType);
    EXPECT_EQ(1, lRecorder.mLast.mKeyIndexStart);
    EXPECT_EQ(7, lRecorder.mLast.mKeyIndexStop);
    EXPECT_EQ(9, lCurve.KeyGetSelectionCount());
    // This selection change moves the update id by 2 * 65536 + 1 = 131073, so code that compares
    // ids should test for a difference, not for a step of one.
    EXPECT_EQ(lId + 2 * 0x10000 + 1, lCurve.GetUpdateId());
    lCurve.KeySelectAll();
    EXPECT_EQ(1, lRecorder.mCalls) << "nothing changed, nothing reported";

    lCurve.KeyGetPtr(3)->SetSelected(false);
    lCurve.KeySelectAll();
    EXPECT_EQ(2, lRecorder.mCalls);
    EXPECT_EQ(3, lRecorder.mLast.mKeyIndexStart);
    EXPECT_EQ(3, lRecorder.mLast.mKeyIndexStop);
    lCurve.KeyUnselectAll();
    EXPECT_EQ(0, lCurve.KeyGetSelectionCount());
    EXPECT_EQ(0, lRecorder.mLast.mKeyIndexStart);
    EXPECT_EQ(8, lRecorder.mLast.mKeyIndexStop);
}

// Callback bookkeeping shared by the delivery tests.
struct Trace {
    std::vector<std::string>* mLog;
    std::string mName;
    // Points at the test's own curve pointer, so the callback can set it to null before it
    // destroys the curve.
    KFCurve** mCurve = nullptr;
    bool mUnregisterSelf = false;
    bool mDestroyCurve = false;
};

void TraceCallback(KFCurve* pCurve, KFCurveEvent* pEvent, void* pObject) {
    Trace* lTrace = static_cast<Trace*>(pObject);
    lTrace->mLog->push_back(lTrace->mName + ":" + std::to_string(pEvent->mType));
    if (lTrace->mUnregisterSelf) pCurve->CallbackUnregister(TraceCallback, pObject);
    if (lTrace->mDestroyCurve && lTrace->mCurve && *lTrace->mCurve) {
        // Destroy calls this function again for its own events. The pointer and the flag are
        // therefore cleared first; otherwise the inner call would destroy the curve a second time.
        // Nothing here may touch the curve after Destroy returns, so that stays the last step.
        KFCurve* lCurve = *lTrace->mCurve;
        *lTrace->mCurve = nullptr;
        lTrace->mDestroyCurve = false;
        lCurve->Destroy();
    }
}

void OtherCallback(KFCurve* pCurve, KFCurveEvent* pEvent, void* pObject) { TraceCallback(pCurve, pEvent, pObject); }

TEST(KFCurveTest, CallbacksRunInRegistrationOrder) {
    std::vector<std::string> lLog;
    Trace a{&lLog, "a"}, b{&lLog, "b"};
    KFCurve lCurve;
    lCurve.CallbackRegister(TraceCallback, &a);
    lCurve.CallbackRegister(OtherCallback, &b);
    lCurve.CallbackRegister(TraceCallback, &a);
    lCurve.CallbackUnregister(TraceCallback, &a);  // the later registration goes
    lCurve.CallbackUnregister(TraceCallback, &b);  // no such pair
    lCurve.SetValue(1.0f);
    EXPECT_EQ((std::vector<std::string>{"a:1", "b:1"}), lLog);

    lLog.clear();
    lCurve.CallbackEnable(false);
    lCurve.SetValue(2.0f);
    lCurve.SetPreExtrapolation(2);
    EXPECT_TRUE(lLog.empty());
    lCurve.CallbackEnable(true);
    // 17 is 1 (value) plus 16 (key): the two changes made while callbacks were off reach each
    // callback as one merged event.
    EXPECT_EQ((std::vector<std::string>{"a:17", "b:17"}), lLog);
    lLog.clear();
    lCurve.CallbackEnable(true);
    EXPECT_TRUE(lLog.empty()) << "no change of state, no delivery";
}

TEST(KFCurveTest, CallbackUnregisteringItselfDuringDelivery) {
    std::vector<std::string> lLog;
    Trace a{&lLog, "a"}, b{&lLog, "b"}, c{&lLog, "c"};
    a.mUnregisterSelf = true;
    KFCurve lCurve;
    lCurve.CallbackRegister(TraceCallback, &a);
    lCurve.CallbackRegister(OtherCallback, &b);
    lCurve.CallbackRegister(TraceCallback, &c);
    // The first callback leaves the list while the list is being walked. If the list closes up, b
    // moves into the freed place, and a walk that simply steps to the next index would skip it.
    lCurve.SetValue(1.0f);
    EXPECT_EQ((std::vector<std::string>{"a:1", "b:1", "c:1"}), lLog);
    lLog.clear();
    lCurve.SetValue(2.0f);
    EXPECT_EQ((std::vector<std::string>{"b:1", "c:1"}), lLog);
}

TEST(KFCurveTest, CallbackDestroyingTheCurveStopsDelivery) {
    std::vector<std::string> lLog;
    KFCurve* lCurve = KFCurveCreate();
    Trace a{&lLog, "a", &lCurve}, b{&lLog, "b", &lCurve};
    a.mDestroyCurve = true;
    lCurve->CallbackRegister(TraceCallback, &a);
    lCurve->CallbackRegister(OtherCallback, &b);
    // The first callback destroys the curve while SetValue is still running on it, so neither
    // SetValue nor the delivery loop may touch the object once that callback returns.
    lCurve->SetValue(1.0f);
    EXPECT_EQ(nullptr, lCurve);
    // Both hear the clearing and the destruction inside a's call; b's turn
    // in the outer delivery never comes.
    EXPECT_EQ((std::vector<std::string>{"a:1", "a:16", "b:16", "a:512", "b:512"}), lLog);
}

TEST(KFCurveTest, DestructionIsAlwaysDelivered) {
    std::vector<std::string> lLog;
    Trace a{&lLog, "a"};
    KFCurve* lCurve = KFCurveCreate();
    Fill(*lCurve, {{0, 1}, {1, 2}});
    lCurve->CallbackRegister(TraceCallback, &a);
    // Bulk editing is left open, so events are being held back when Destroy runs; the destruction
    // must get through all the same. The last log entry, 528, is 512 (destroyed) plus 16 (the
    // cleared keys).
    lCurve->KeyModifyBegin();
    lCurve->Destroy();
    ASSERT_FALSE(lLog.empty());
    EXPECT_EQ("a:528", lLog.back()) << "the pending clear merges with the destruction";
}

TEST(KFCurveTest, KeyShrinkAtMultiplesOf2048) {
    for (int k = 1; k <= 3; ++k) {
        int64_t lBefore = KFCurve::GetRecordingMemory();
        {
            KFCurve lCurve;
            // Cutting down to an exact multiple of 2048 ends on a full block and a full group
            // table, where an error of one would keep or free a table too many. For k = 2, 10240
            // keys shrink to 4096, which need 128 blocks and 2 tables.
            FillTicks(lCurve, (k + 3) * 2048);
            lCurve.KeyModifyBegin();
            lCurve.KeyModifyEnd(k * 2048);
            lCurve.KeyShrink();
            EXPECT_TRUE(lCurve.CheckCurve()) << k;
            EXPECT_EQ(lBefore + k * 64 * kBlockBytes + k * kGroupTableBytes, KFCurve::GetRecordingMemory()) << k;
            EXPECT_EQ(KTime(10 * k * 2048), lCurve.KeyGetPtr(k * 2048 - 1)->GetTime());
            // Growing again after the shrink works from the smaller table.
            KFCurveKey lKey;
            lKey.Set(KTime(0), 0.0f);
            // The time lies past the last key, so this appends behind a full block in a full table
            // and needs both a new block and a new table.
            lCurve.KeyAdd(KTime(10 * k * 2048 + 5), lKey);
            EXPECT_TRUE(lCurve.CheckCurve());
        }
        EXPECT_EQ(lBefore, KFCurve::GetRecordingMemory());
    }
}

TEST(KFCurveTest, KeyShrinkKeepsTheBlocksInUse) {
    int64_t lBefore = KFCurve::GetRecordingMemory();
    KFCurve lCurve;
    FillTicks(lCurve, 5000);
    while (lCurve.KeyGetCount() > 40) lCurve.KeyRemove(lCurve.KeyGetCount() - 1);
    lCurve.KeyShrink();
    EXPECT_TRUE(lCurve.CheckCurve());
    EXPECT_EQ(lBefore + 2 * kBlockBytes + kGroupTableBytes, KFCurve::GetRecordingMemory());
    EXPECT_EQ(KTime(400), lCurve.KeyGetPtr(39)->GetTime());

    lCurve.KeyModifyBegin();
    lCurve.KeyModifyEnd(0);
    lCurve.KeyShrink();
    EXPECT_EQ(lBefore, KFCurve::GetRecordingMemory()) << "no keys: no storage";
    EXPECT_TRUE(lCurve.CheckCurve());
}

TEST(KFCurveTest, KeyClearFreesEverything) {
    int64_t lBefore = KFCurve::GetRecordingMemory();
    Recorder lRecorder;
    KFCurve lCurve;
    FillTicks(lCurve, 3000);
    EXPECT_GT(KFCurve::GetRecordingMemory(), lBefore + 3000 * (int64_t)sizeof(KFCurveKey));
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    lCurve.KeyClear();
    EXPECT_EQ(lBefore, KFCurve::GetRecordingMemory());
    EXPECT_EQ(1, lRecorder.mCalls);
    EXPECT_EQ(-1, lRecorder.mLast.mKeyIndexStart);
    EXPECT_TRUE(lCurve.CheckCurve());
}

TEST(KFCurveTest, KeyAppendFastWritesAutoKeysSilently) {
    Recorder lRecorder;
    KFCurve lCurve;
    lCurve.CallbackRegister(Recorder::Callback, &lRecorder);
    for (int i = 0; i < 70; ++i) EXPECT_EQ(i, lCurve.KeyAppendFast(KTime(i), (float)i));
    EXPECT_EQ(0, lRecorder.mCalls);
    EXPECT_EQ(70, lCurve.GetUpdateId());
    KFCurveKey* lKey = lCurve.KeyGetPtr(69);
    EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, lKey->GetInterpolation());
    EXPECT_EQ((unsigned)KFCURVE_TANGEANT_AUTO, lKey->GetTangeantMode());
    EXPECT_EQ(0u, lKey->GetTangeantWeightMode());
    EXPECT_NEAR(1.0 / 3.0, lKey->GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), 1e-4);
    EXPECT_TRUE(lCurve.CheckCurve());
}

// Every key storage allocation from the given one on fails while armed.
struct StorageRefusal : KFCurve {
    static int& Allowed() {
        static int sAllowed = 0;
        return sAllowed;
    }
    // Counts down with each request: with 2 allowed, the first two see 2 and 1 and pass, the third
    // sees 0 and is refused, and the count then goes negative, so later ones fail too.
    static bool Refuse(size_t) { return Allowed()-- <= 0; }
    // The hook is static and so acts on every curve, not on one object. Fill all curves a test
    // needs before arming, and disarm before growth has to work again.
    static void Arm(int pAllowed) {
        Allowed() = pAllowed;
        sRefuseStorage = &Refuse;
    }
    static void Disarm() { sRefuseStorage = nullptr; }
};

// Whole blocks and one group table, however few keys the curve holds.
int64_t CountedBytes(int pBlocks) { return pBlocks > 0 ? pBlocks * kBlockBytes + kGroupTableBytes : 0; }

// Keys added one at a time through the lone block's sizes (1, 2, 4 ... 32)
// and into a table (33 on), then removed back down, each at the front, the
// back or the middle: every key stays in place and the storage is counted
// as whole blocks at every step.
TEST(KFCurveTest, KeysAcrossEveryStorageSize) {
    enum EWhere { eFront, eBack, eMiddle };
    for (EWhere lWhere : {eFront, eBack, eMiddle}) {
        int64_t lBefore = KFCurve::GetRecordingMemory();
        KFCurve lCurve;
        std::vector<std::pair<int64_t, float>> lModel;
        auto lMatches = [&]() {
            if (lCurve.KeyGetCount() != (int)lModel.size() || !lCurve.CheckCurve()) return false;
            for (size_t i = 0; i < lModel.size(); ++i)
                if (lCurve.KeyGetPtr((int)i)->GetTime().Get() != lModel[i].first ||
                    lCurve.KeyGetPtr((int)i)->GetValue() != lModel[i].second)
                    return false;
            return true;
        };
        for (int n = 1; n <= 70; ++n) {
            // Front times fall (999, 998 ...) and back times rise (1, 2 ...). With eMiddle the
            // adds switch sides, 501, 498, 503, 496, so inserts at the back and the front
            // alternate; it is the removals further down that take the middle key.
            int64_t t = lWhere == eFront ? 1000 - n : lWhere == eBack ? n : (n % 2 ? 500 + n : 500 - n);
            KFCurveKey lKey;
            lKey.Set(KTime(0), (float)n);
            int lIndex = lCurve.KeyAdd(KTime(t), lKey);
            // Values start at 1, so a pair of t and 0.0 sorts before any key at the same time, and
            // lower_bound gives the index KeyAdd should return.
            auto lAt = std::lower_bound(lModel.begin(), lModel.end(), std::make_pair(t, 0.0f));
            ASSERT_EQ(lAt - lModel.begin(), lIndex) << lWhere << " " << n;
            lModel.insert(lAt, {t, (float)n});
            ASSERT_TRUE(lMatches()) << lWhere << " " << n;
            // Adding 31 before dividing rounds up to whole blocks: 32 keys give 1, 33 give 2, 70
            // give 3.
            ASSERT_EQ(lBefore + CountedBytes((n + 31) / 32), KFCurve::GetRecordingMemory()) << lWhere << " " << n;
        }
        while (!lModel.empty()) {
            int lIndex = lWhere == eFront ? 0 : lWhere == eBack ? (int)lModel.size() - 1 : (int)lModel.size() / 2;
            ASSERT_EQ(0, lCurve.KeyRemove(lIndex));
            lModel.erase(lModel.begin() + lIndex);
            int n = (int)lModel.size();
            ASSERT_TRUE(lMatches()) << lWhere << " " << n;
            // Shrinks at 33 and 32, on both sides of the block border, and at multiples of 9,
            // including 0, where no storage may be left.
            if (n % 9 == 0 || n == 32 || n == 33) {
                lCurve.KeyShrink();
                ASSERT_TRUE(lMatches()) << lWhere << " " << n;
                ASSERT_EQ(lBefore + CountedBytes((n + 31) / 32), KFCurve::GetRecordingMemory()) << lWhere << " " << n;
            }
        }
        // Growing again after the shrinks.
        for (int n = 1; n <= 40; ++n) lCurve.KeyAppendFast(KTime(n), (float)n);
        EXPECT_EQ(KTime(40), lCurve.KeyGetPtr(39)->GetTime());
        EXPECT_TRUE(lCurve.CheckCurve());
    }
}

// Slots a bulk edit opens beyond the keys written read as zero, whether the
// storage grew in place, moved into a table or got more blocks.
TEST(KFCurveTest, OpenedSlotsReadAsZero) {
    struct Case {
        int mWritten, mOpened;
    };
    Case const kCases[] = {{0, 1}, {0, 5}, {1, 2}, {2, 3}, {3, 7}, {16, 17}, {5, 32}, {31, 40}, {32, 33}, {40, 100}};
    for (Case const& lCase : kCases) {
        KFCurve lCurve;
        if (lCase.mWritten > 0) FillTicks(lCurve, lCase.mWritten);
        lCurve.KeyModifyBegin();
        lCurve.KeyModifyEnd(lCase.mOpened);
        ASSERT_EQ(lCase.mOpened, lCurve.KeyGetCount());
        EXPECT_TRUE(lCurve.CheckCurve()) << lCase.mWritten;
        for (int i = 0; i < lCase.mOpened; ++i) {
            KFCurveKey const& lKey = *lCurve.KeyGetPtr(i);
            int64_t lTime = i < lCase.mWritten ? 10 * (i + 1) : 0;
            float lValue = i < lCase.mWritten ? (float)i : 0.0f;
            ASSERT_EQ(lTime, lKey.GetTime().Get()) << lCase.mWritten << " " << i;
            ASSERT_EQ(lValue, lKey.GetValue()) << lCase.mWritten << " " << i;
        }
    }
}

// Storage that cannot be had leaves the curve as it was: the keys, the count
// and the counted memory; once memory is back the same edit works.
TEST(KFCurveTest, FailedGrowthChangesNothing) {
    struct Case {
        int mKeys;     // before the edit
        int mAllowed;  // allocations that still succeed
    };
    // 0 keys: the first block; 2: the lone block grows; 32: the table and
    // the full block it takes (either failing) or the block after them;
    // 64: the table grows or the third block fails; 2048: the table grows
    // with the capacity.
    Case const kCases[] = {{0, 0}, {2, 0}, {4, 0}, {32, 0}, {32, 1}, {32, 2}, {64, 0}, {64, 1}, {2048, 0}};
    enum EEdit { eAdd, eAppend, eReserve, eCopy };
    for (Case const& lCase : kCases) {
        for (EEdit lEdit : {eAdd, eAppend, eReserve, eCopy}) {
            KFCurve lSource;
            // One key more than the target has, so eCopy needs storage the target lacks.
            FillTicks(lSource, lCase.mKeys + 1);
            KFCurve lCurve;
            if (lCase.mKeys > 0) FillTicks(lCurve, lCase.mKeys);
            int64_t lMemory = KFCurve::GetRecordingMemory();
            StorageRefusal::Arm(lCase.mAllowed);
            KFCurveKey lKey;
            lKey.Set(KTime(0), -1.0f);
            switch (lEdit) {
                case eAdd: EXPECT_EQ(-1, lCurve.KeyAdd(KTime(5), lKey)); break;
                case eAppend: EXPECT_EQ(-1, lCurve.KeyAppendFast(KTime(100000), 1.0f)); break;
                case eReserve:
                    lCurve.KeyModifyBegin();
                    lCurve.KeyModifyEnd(lCase.mKeys + 1);
                    break;
                case eCopy: lCurve.CopyFrom(lSource); break;
            }
            // Disarmed before the checks, because the KeyAdd at the end must succeed on the same
            // curve.
            StorageRefusal::Disarm();
            std::string lWhat = std::to_string(lCase.mKeys) + " keys, " + std::to_string(lCase.mAllowed) +
                                " allowed, edit " + std::to_string(lEdit);
            // Has to hold even for {32, 2}, where two allocations are granted before one fails:
            // what was granted must be given back or never counted.
            EXPECT_EQ(lMemory, KFCurve::GetRecordingMemory()) << lWhat;
            EXPECT_TRUE(lCurve.CheckCurve()) << lWhat;
            if (lEdit == eCopy) {
                // As many source keys as the storage there held.
                ASSERT_EQ(lCase.mKeys, lCurve.KeyGetCount()) << lWhat;
                for (int i = 0; i < lCase.mKeys; ++i) ASSERT_EQ(KTime(10 * (i + 1)), lCurve.KeyGetPtr(i)->GetTime());
            } else {
                ASSERT_TRUE(TimesAre(lCurve, [&] {
                    std::vector<int64_t> lTimes;
                    for (int i = 0; i < lCase.mKeys; ++i) lTimes.push_back(10 * (i + 1));
                    return lTimes;
                }())) << lWhat;
            }
            EXPECT_EQ(0, lCurve.KeyAdd(KTime(5), lKey)) << lWhat;
            EXPECT_EQ(lCase.mKeys + 1, lCurve.KeyGetCount()) << lWhat;
            EXPECT_TRUE(lCurve.CheckCurve()) << lWhat;
        }
    }
}

// A shrink whose smaller storage cannot be had (one block out of its table,
// a smaller table) keeps the storage it has; the curve goes on growing.
TEST(KFCurveTest, ShrinkKeepsTheStorageWhenOutOfMemory) {
    struct Case {
        int mKeys, mKept;
    };
    Case const kCases[] = {{40, 20}, {200, 40}, {200, 100}};
    for (Case const& lCase : kCases) {
        int64_t lBefore = KFCurve::GetRecordingMemory();
        KFCurve lCurve;
        FillTicks(lCurve, lCase.mKeys);
        lCurve.KeyModifyBegin();
        lCurve.KeyModifyEnd(lCase.mKept);
        StorageRefusal::Arm(0);
        lCurve.KeyShrink();
        StorageRefusal::Disarm();
        EXPECT_TRUE(lCurve.CheckCurve()) << lCase.mKeys;
        // The surplus blocks are counted out although the smaller storage could not be had: 40
        // keys cut to 20 count as one block plus one table.
        EXPECT_EQ(lBefore + CountedBytes((lCase.mKept + 31) / 32), KFCurve::GetRecordingMemory()) << lCase.mKeys;
        for (int i = 0; i < lCase.mKept; ++i) ASSERT_EQ(KTime(10 * (i + 1)), lCurve.KeyGetPtr(i)->GetTime());
        // Times and values go on from where the kept keys end, so the regrown curve reads as if it
        // had never been cut.
        for (int i = lCase.mKept; i < lCase.mKeys; ++i) lCurve.KeyAppendFast(KTime(10 * (i + 1)), (float)i);
        EXPECT_TRUE(lCurve.CheckCurve()) << lCase.mKeys;
        EXPECT_EQ(lBefore + CountedBytes((lCase.mKeys + 31) / 32), KFCurve::GetRecordingMemory()) << lCase.mKeys;
        EXPECT_EQ(KTime(10 * lCase.mKeys), lCurve.KeyGetPtr(lCase.mKeys - 1)->GetTime()) << lCase.mKeys;
    }
}

TEST(KFCurveTest, CheckCurveSeesBrokenStorage) {
    // A subclass reaches the storage fields to break the invariants on purpose.
    struct Broken : KFCurve {
        // With 40 keys the storage has blocks 0 and 1, so 1 is the right value here, while -1 and
        // 2 contradict the key count.
        void SetLastBlock(int pBlock) { mLastBlock = pBlock; }
    };
    Broken lCurve;
    FillTicks(lCurve, 40);
    EXPECT_TRUE(lCurve.CheckCurve());
    lCurve.SetLastBlock(-1);
    EXPECT_FALSE(lCurve.CheckCurve());
    lCurve.SetLastBlock(2);  // claims a block that is not there
    EXPECT_FALSE(lCurve.CheckCurve());
    // Put back before the curve is destroyed, so that its destructor works on sound storage.
    lCurve.SetLastBlock(1);
    EXPECT_TRUE(lCurve.CheckCurve());
}

TEST(KFCurveTest, RandomEditsMatchAModel) {
    std::mt19937 lRandom(7);
    KFCurve lCurve;
    std::map<int64_t, float> lModel;
    int lHint = 0;
    for (int lStep = 0; lStep < 4000; ++lStep) {
        unsigned lChoice = lRandom() % 10;
        if (lChoice < 7 || lModel.empty()) {
            // Times come from only 5000 ticks, so repeats can occur and KeyAdd then replaces a
            // key; the map does the same through lModel[t] = v.
            int64_t t = (int64_t)(lRandom() % 5000);
            float v = (float)(lRandom() % 1000);
            KFCurveKey lKey;
            lKey.Set(KTime(0), v, KFCURVE_INTERPOLATION_LINEAR);
            // The hint is kept across removals and shrinks without being corrected, so KeyAdd must
            // cope with one that is stale or past the end; the other adds pass none.
            int lIndex = lCurve.KeyAdd(KTime(t), lKey, lChoice < 3 ? &lHint : nullptr);
            lModel[t] = v;
            ASSERT_EQ(std::distance(lModel.begin(), lModel.find(t)), lIndex);
        } else {
            int lIndex = (int)(lRandom() % lModel.size());
            auto lIt = lModel.begin();
            std::advance(lIt, lIndex);
            lModel.erase(lIt);
            ASSERT_EQ(0, lCurve.KeyRemove(lIndex));
        }
        ASSERT_EQ((int)lModel.size(), lCurve.KeyGetCount());
        if (lStep % 97 == 0) lCurve.KeyShrink();
        if (lStep % 50 == 0) {
            ASSERT_TRUE(lCurve.CheckCurve());
            int i = 0;
            for (auto const& lEntry : lModel) {
                ASSERT_EQ(lEntry.first, lCurve.KeyGetPtr(i)->GetTime().Get());
                ASSERT_EQ(lEntry.second, lCurve.KeyGetPtr(i)->GetValue());
                ++i;
            }
        }
    }
    // The count itself is the first index past the end. KeyRemove answers 1 for it and for -1,
    // against 0 for a removal that worked.
    EXPECT_EQ(1, lCurve.KeyRemove(lCurve.KeyGetCount()));
    EXPECT_EQ(1, lCurve.KeyRemove(-1));
}

}  // namespace
