/*
 * Drives RegisterEntryList through listeners that change the list while it is calling them, then
 * checks who ran, in what order and what the list still holds. A Harness owns one list and four
 * probes. A called probe adds its letter to the shared log and then takes one scripted Action from
 * its own queue, so a table row of actions, expected log and final count describes a whole
 * scenario. Listeners reach the list through a pointer they can null, which is how a test tells a
 * destroyed list from a live one. Further tests cover masks, index order, removal, events that go
 * with their entries, and querying a null object.
 */
#include "object/iregister.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Harness;

enum Action {
    kNothing,
    kSetHandled,
    kAddNew,       // registers listener D
    kRemoveSelf,
    kRemoveA,
    kRemoveC,
    kDestroyList,
    kRemoveAll,
    kNestedCall,   // calls the same list again
};

struct Probe : ICallback {
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
    // Defined after Harness, because the body needs that type to be complete.
    void OnEvent(IRegister* pSource, KEventBase* pEvent);

    char mName = '?';
    Harness* mHarness = nullptr;
    std::vector<Action> mActions;  // one taken per call
    // Starts as a non-null marker that must not be dereferenced, so a probe that was not called
    // cannot be mistaken for one called with a null source.
    IRegister* mLastSource = reinterpret_cast<IRegister*>(1);
    KEventBase* mLastEvent = nullptr;
};

// Remove matches on the callback and the function together, so the tests add and remove with this
// one value. Invoking it is valid only on an object that really is a Probe.
KCallbackFunction const kOnEvent = static_cast<KCallbackFunction>(&Probe::OnEvent);

struct Harness {
    Harness() {
        for (int i = 0; i < 4; ++i) {
            mProbes[i].mName = static_cast<char>('A' + i);
            mProbes[i].mHarness = this;
        }
    }
    // The destructor body runs before the members go, so the list is deleted while the probes it
    // points to still exist. After kDestroyList the pointer is null and the delete does nothing.
    ~Harness() { delete mList; }
    // A, B and C, registered in this order.
    void AddABC(int pMaskA = RegisterEntry::kMaskAll, int pMaskB = RegisterEntry::kMaskAll,
                int pMaskC = RegisterEntry::kMaskAll) {
        mList->Add(&mProbes[0], kOnEvent, pMaskA);
        mList->Add(&mProbes[1], kOnEvent, pMaskB);
        mList->Add(&mProbes[2], kOnEvent, pMaskC);
    }

    // A raw pointer, so that a listener can delete the list in the middle of a call and null this
    // field for the test to see.
    RegisterEntryList* mList = new RegisterEntryList;
    Probe mProbes[4];
    std::string mLog;
    KEventBase mEvent{7};
};

// Logs before acting, so a run is recorded even when its action destroys the list. A probe whose
// queue is empty just logs.
void Probe::OnEvent(IRegister* pSource, KEventBase* pEvent) {
    mLastSource = pSource;
    mLastEvent = pEvent;
    mHarness->mLog += mName;
    if (mActions.empty()) return;
    Action lAction = mActions.front();
    // The action leaves the queue before it is carried out, because kNestedCall re-enters this
    // method for the same probe. Left in place, it would be found again by the inner run and nest
    // without end.
    mActions.erase(mActions.begin());
    // A reference to the harness's pointer, not a copy, so the null set by kDestroyList reaches
    // the test.
    RegisterEntryList*& lList = mHarness->mList;
    switch (lAction) {
        case kNothing: break;
        case kSetHandled: pEvent->SetHandled(); break;
        case kAddNew: lList->Add(&mHarness->mProbes[3], kOnEvent, RegisterEntry::kMaskAll); break;
        case kRemoveSelf: EXPECT_EQ(0, lList->Remove(this, kOnEvent)); break;
        case kRemoveA: EXPECT_EQ(0, lList->Remove(&mHarness->mProbes[0], kOnEvent)); break;
        case kRemoveC: EXPECT_EQ(0, lList->Remove(&mHarness->mProbes[2], kOnEvent)); break;
        case kDestroyList: delete lList; lList = nullptr; break;
        case kRemoveAll: lList->RemoveAll(); break;
        case kNestedCall: lList->Call(nullptr, pEvent); break;
    }
}

struct ReentryCase {
    char const* mWhat;
    // A probe's second entry is used on its second run, nested runs included. With {kNestedCall,
    // kRemoveSelf} for B, the outer run starts the inner call and the inner run removes B.
    std::vector<Action> mActions[3];  // of A, B and C
    // One letter per run in time order. ABABCC reads as outer A and B, then inner A, B and C, then
    // outer C.
    char const* mLog;
    int mCountAfter;                  // -1: the list is gone
};

// Every listener that is still registered and was registered before the call
// runs exactly once per call; the log shows the order.
ReentryCase const kReentryCases[] = {
    {"plain call, oldest first", {{}, {}, {}}, "ABC", 3},
    {"A marks handled: B and C hidden", {{kSetHandled}, {}, {}}, "A", 3},
    {"B marks handled: C hidden", {{}, {kSetHandled}, {}}, "AB", 3},
    {"B adds D: D waits for the next call", {{}, {kAddNew}, {}}, "ABC", 4},
    {"A removes itself", {{kRemoveSelf}, {}, {}}, "ABC", 2},
    {"B removes itself", {{}, {kRemoveSelf}, {}}, "ABC", 2},
    {"C removes itself", {{}, {}, {kRemoveSelf}}, "ABC", 2},
    {"B removes A, already called", {{}, {kRemoveA}, {}}, "ABC", 2},
    {"B removes C, not yet called", {{}, {kRemoveC}, {}}, "AB", 2},
    {"B destroys the list", {{}, {kDestroyList}, {}}, "AB", -1},
    {"C destroys the list", {{}, {}, {kDestroyList}}, "ABC", -1},
    {"B removes all", {{}, {kRemoveAll}, {}}, "AB", 0},
    {"B nests a call", {{}, {kNestedCall}, {}}, "ABABCC", 3},
    {"inner C removes itself: outer skips it", {{}, {kNestedCall}, {kRemoveSelf}}, "ABABC", 2},
    {"inner B removes itself", {{}, {kNestedCall, kRemoveSelf}, {}}, "ABABCC", 2},
    {"inner B adds D: no call sees it", {{}, {kNestedCall, kAddNew}, {}}, "ABABCC", 4},
    {"inner B removes A", {{}, {kNestedCall, kRemoveA}, {}}, "ABABCC", 2},
    {"inner B destroys the list: both calls end", {{}, {kNestedCall, kDestroyList}, {}}, "ABAB", -1},
    {"inner B removes all: both calls end", {{}, {kNestedCall, kRemoveAll}, {}}, "ABAB", 0},
    {"inner A marks handled: outer goes on", {{kNothing, kSetHandled}, {kNestedCall}, {}}, "ABA", 3},
};

// Each row gets a fresh Harness, so neither a changed list nor a handled event carries over to the
// next row.
TEST(RegisterEntryListTest, ReentrantCalls) {
    for (ReentryCase const& lCase : kReentryCases) {
        SCOPED_TRACE(lCase.mWhat);
        Harness lHarness;
        lHarness.AddABC();
        for (int i = 0; i < 3; ++i) lHarness.mProbes[i].mActions = lCase.mActions[i];
        // This copy may dangle once Call returns, since a listener can delete the list. Everything
        // after the call goes through lHarness.mList.
        RegisterEntryList* lList = lHarness.mList;
        EXPECT_EQ(0, lList->Call(nullptr, &lHarness.mEvent));
        EXPECT_EQ(lCase.mLog, lHarness.mLog);
        if (lCase.mCountAfter < 0) {
            EXPECT_EQ(nullptr, lHarness.mList);
        } else {
            ASSERT_NE(nullptr, lHarness.mList);
            EXPECT_EQ(lCase.mCountAfter, lHarness.mList->GetCount());
            // The list is left in a usable state: a second call walks what remains.
            lHarness.mLog.clear();
            // Rows that mark the event handled would otherwise hide listeners from the second
            // walk.
            lHarness.mEvent.SetHandled(false);
            // With no actions left the probes just log, so the length of the log equals the number
            // of entries walked.
            for (Probe& lProbe : lHarness.mProbes) lProbe.mActions.clear();
            lHarness.mList->Call(nullptr, &lHarness.mEvent);
            EXPECT_EQ(static_cast<size_t>(lCase.mCountAfter), lHarness.mLog.size());
        }
    }
}

// Adds an entry with no callback, one with no function and one whole entry. Just the last may run,
// so the log is B alone.
TEST(RegisterEntryListTest, CallPassesSourceAndEventAndSkipsNullEntries) {
    Harness lHarness;
    // The test merely compares this address, so the harness can stand in for a source.
    IRegister* lSource = reinterpret_cast<IRegister*>(&lHarness);
    lHarness.mList->Add(nullptr, kOnEvent, RegisterEntry::kMaskAll);
    lHarness.mList->Add(&lHarness.mProbes[0], nullptr, RegisterEntry::kMaskAll);
    lHarness.mList->Add(&lHarness.mProbes[1], kOnEvent, RegisterEntry::kMaskAll);
    lHarness.mList->Call(lSource, nullptr);
    EXPECT_EQ("B", lHarness.mLog);
    EXPECT_EQ(lSource, lHarness.mProbes[1].mLastSource);
    EXPECT_EQ(nullptr, lHarness.mProbes[1].mLastEvent);
}

// An entry is expected when its mask shares a bit with the call's. With A=1, B=2 and C=3, a call
// with 1 gives AC, 2 gives BC and 4 gives nothing.
TEST(RegisterEntryListTest, MaskedCallSelectsByMaskAndIgnoresHandled) {
    struct MaskCase {
        int mMask;
        char const* mLog;
    } const kCases[] = {{1, "AC"}, {2, "BC"}, {3, "ABC"}, {4, ""}, {RegisterEntry::kMaskAll, "ABC"}};
    for (MaskCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mMask);
        Harness lHarness;
        lHarness.AddABC(1, 2, 3);
        // A marks the event handled, yet the rows that include A still expect the later letters. A
        // call without a mask would stop there.
        lHarness.mProbes[0].mActions = {kSetHandled};
        lHarness.mList->Call(nullptr, &lHarness.mEvent, lCase.mMask);
        EXPECT_EQ(lCase.mLog, lHarness.mLog);
    }
}

// Index 0 is the newest entry, so after adding A, B and C the callback at 0 is C and the one at 2
// is A.
TEST(RegisterEntryListTest, NewestAtIndexZeroAndRemoveTakesNewest) {
    Harness lHarness;
    RegisterEntryList& lList = *lHarness.mList;
    lHarness.AddABC(1, 2, 3);
    EXPECT_EQ(&lHarness.mProbes[2], lList.GetEntry(0)->mCallback);
    EXPECT_EQ(&lHarness.mProbes[0], lList.GetEntry(2)->mCallback);
    EXPECT_EQ(nullptr, lList.GetEntry(3));
    EXPECT_EQ(nullptr, lList.GetEntry(-1));

    // A registered a second time, with mask 8: Remove takes that one.
    lList.Add(&lHarness.mProbes[0], kOnEvent, 8);
    EXPECT_EQ(0, lList.Remove(&lHarness.mProbes[0], kOnEvent));
    EXPECT_EQ(3, lList.GetCount());
    // Mask 1 proves that the original A survived. Had Remove taken the older entry, the count
    // would still be 3 but index 2 would hold B with mask 2.
    EXPECT_EQ(1, lList.GetEntry(2)->mMask);

    // No match: another function, or a callback never registered.
    EXPECT_EQ(1, lList.Remove(&lHarness.mProbes[0], nullptr));
    EXPECT_EQ(1, lList.Remove(&lHarness.mProbes[3], kOnEvent));
    EXPECT_EQ(3, lList.GetCount());

    // Two null member functions are equal.
    lList.Add(&lHarness.mProbes[3], nullptr, 1);
    EXPECT_EQ(0, lList.Remove(&lHarness.mProbes[3], nullptr));

    EXPECT_EQ(0, lList.RemoveAll());
    EXPECT_EQ(0, lList.GetCount());
    EXPECT_EQ(1, lList.Remove(&lHarness.mProbes[0], kOnEvent));
}

// Deleted through KEventBase*: counts its own destruction.
struct CountingEvent : KEventBase {
    explicit CountingEvent(int* pDeleted) : KEventBase(99), mDeleted(pDeleted) {}
    ~CountingEvent() override { ++*mDeleted; }
    // Not owned. The counter has to outlive the event, whose destructor writes to it.
    int* mDeleted;
};

// Checks that it is handed the event it was registered with and a null source, then may add
// another probe or destroy the list while the call is running.
struct OnceProbe : ICallback {
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
    void OnEvent(IRegister* pSource, KEventBase* pEvent) {
        EXPECT_EQ(nullptr, pSource);
        EXPECT_EQ(mExpected, pEvent);
        *mLog += mName;
        if (mAddOther) {
            // Cleared before the Add, so the other probe is registered at most once.
            mAddOther = false;
            (*mList)->Add(mOther, static_cast<KCallbackFunction>(&OnceProbe::OnEvent), mOther->mExpected);
        }
        if (mDestroyList) {
            delete *mList;
            *mList = nullptr;
        }
    }
    char mName = '?';
    KEventBase* mExpected = nullptr;
    std::string* mLog = nullptr;
    // Points at the test's own list variable, so that deleting the list can also null it.
    RegisterEntryList** mList = nullptr;
    bool mAddOther = false;
    OnceProbe* mOther = nullptr;
    bool mDestroyList = false;
};

// This call runs newest first, hence CBA. When B adds D, D is the newest remaining entry and runs
// before A, giving CBDA. When C destroys the list, the walk ends there and just C's event has been
// deleted.
TEST(RegisterEntryListTest, CallEventOnceThenRemove) {
    enum { kPlain, kBAddsD, kCDestroys };
    struct OnceCase {
        int mKind;
        char const* mLog;
        int mDeletedByList;
    } const kCases[] = {{kPlain, "CBA", 3}, {kBAddsD, "CBDA", 4}, {kCDestroys, "C", 1}};
    for (OnceCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mLog);
        int lDeleted = 0;
        std::string lLog;
        RegisterEntryList* lList = new RegisterEntryList;
        OnceProbe lProbes[4];
        KEventBase* lEvents[4];
        for (int i = 0; i < 4; ++i) {
            // The list deletes an event when its entry is called. Until then the event belongs to
            // this test.
            lEvents[i] = new CountingEvent(&lDeleted);
            lProbes[i].mName = static_cast<char>('A' + i);
            lProbes[i].mExpected = lEvents[i];
            lProbes[i].mLog = &lLog;
            lProbes[i].mList = &lList;
        }
        for (int i = 0; i < 3; ++i) {
            lList->Add(&lProbes[i], static_cast<KCallbackFunction>(&OnceProbe::OnEvent), lEvents[i]);
            EXPECT_EQ(RegisterEntry::kMaskAll, lList->GetEntry(0)->mMask);
        }
        lProbes[1].mAddOther = lCase.mKind == kBAddsD;
        lProbes[1].mOther = &lProbes[3];
        lProbes[2].mDestroyList = lCase.mKind == kCDestroys;

        EXPECT_EQ(0, lList->CallEventOnceThenRemove());
        EXPECT_EQ(lCase.mLog, lLog);
        EXPECT_EQ(lCase.mDeletedByList, lDeleted);
        if (lCase.mKind == kCDestroys) {
            EXPECT_EQ(nullptr, lList);
            // The events of entries never called stay their owner's.
            delete lEvents[0];
            delete lEvents[1];
        } else {
            ASSERT_NE(nullptr, lList);
            EXPECT_EQ(0, lList->GetCount());
            delete lList;
        }
        // Unless B added D, D's event was not given to the list, so it is freed here.
        if (lCase.mKind != kBAddsD) delete lEvents[3];
    }
}

TEST(RegisterEntryListTest, IQueryFunctionToleratesNull) {
    EXPECT_EQ(nullptr, IQUERYFNC(nullptr, 0, 0));
    // Answers for one pair of arguments only, so the checks fail if either the id or the parameter
    // is not passed on.
    struct Answering : ICallback {
        void* IQuery(unsigned long pId, int pParam) override { return pId == 5 && pParam == 2 ? this : nullptr; }
        void Destroy(int) override {}
    } lObject;
    EXPECT_EQ(&lObject, IQUERYFNC(&lObject, 5, 2));
    EXPECT_EQ(nullptr, IQUERYFNC(&lObject, 5, 1));
}

}  // namespace
