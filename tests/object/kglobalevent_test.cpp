/*
 * Exercises the process-wide event queues and the named listener lists from outside, judging them
 * by the letters that listeners and callbacks append to a log. Deferred events and plain callbacks
 * wait until GlobalEventCall drains them, while GlobalNamedEventCall runs the listeners of a named
 * list at once. The listener type can also queue, unregister, remove or clear from inside its own
 * handler, which is how changes during a run are tested. Because the queues and lists outlive a
 * single test, the tests drain what they queue and drop the lists they make.
 */
#include "object/kglobalevent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ListenerGlobalevent : ICallback {
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
    // Logs its letter before doing anything else, so the log shows the call even when a later step
    // destroys the list being run.
    void OnEvent(IRegister* pSource, KEventBase* pEvent) {
        *mLog += mName;
        mLastSource = pSource;
        // Named calls here pass a plain KEventBase, so the type id must match before the downcast.
        // Otherwise mLastData and mLastValue keep their old values.
        if (pEvent && pEvent->GetTypeId() == KGlobalEvent::kTypeId) {
            KGlobalEvent* lEvent = static_cast<KGlobalEvent*>(pEvent);
            mLastData = lEvent->mData;
            mLastValue = lEvent->mValue;
            EXPECT_FALSE(lEvent->IsHandled());
        }
        // The flag is cleared before queueing, so one run adds one event. Left set, a listener
        // reached again in the same run would queue again and could keep the run from ending.
        if (mQueueAnother) {
            mQueueAnother = false;
            GlobalEventAdd(mOther, kFunction, nullptr, 0);
        }
        // Each of these can change or destroy the list that is calling this listener, so the
        // caller must cope with that once OnEvent returns.
        if (mUnregister) mUnregister->Unregister();
        if (mRemoveName) GlobalNamedEventRemove(mRemoveName);
        if (mClearNamed) GlobalNamedEventClear();
    }
    // The cast turns a ListenerGlobalevent member pointer into one of the callback base type, so
    // it may only be called on objects that really are ListenerGlobalevent.
    static KCallbackFunction const kFunction;

    char mName = '?';
    // Must be set before the first event arrives, since OnEvent dereferences it unchecked;
    // Listeners does so. The other pointers may stay null and are not owned.
    std::string* mLog = nullptr;
    IRegister* mLastSource = nullptr;
    void* mLastData = nullptr;
    unsigned int mLastValue = 0;
    bool mQueueAnother = false;
    ListenerGlobalevent* mOther = nullptr;
    KGlobalNamedEvent* mUnregister = nullptr;
    char const* mRemoveName = nullptr;
    bool mClearNamed = false;
};
KCallbackFunction const ListenerGlobalevent::kFunction = static_cast<KCallbackFunction>(&ListenerGlobalevent::OnEvent);

// Four listeners named 'A' to 'D' (index 3 gives 'A' + 3 = 'D') that share one log. The string
// must outlive them.
struct Listeners {
    explicit Listeners(std::string* pLog) {
        for (int i = 0; i < 4; ++i) {
            mAll[i].mName = static_cast<char>('A' + i);
            mAll[i].mLog = pLog;
        }
    }
    ListenerGlobalevent mAll[4];
};

TEST(GlobalEventTest, DeferredEventsRunOnceNewestFirst) {
    std::string lLog;
    Listeners lL(&lLog);
    int lData = 0;
    GlobalEventAdd(&lL.mAll[0], ListenerGlobalevent::kFunction, &lData, 41);
    GlobalEventAdd(&lL.mAll[1], ListenerGlobalevent::kFunction, nullptr, 42);
    // Nothing runs before the call; null listeners are not queued.
    GlobalEventAdd(nullptr, ListenerGlobalevent::kFunction, nullptr, 0);
    // A null function is dropped just like a null listener. Neither C nor anything else may show
    // up in the log below.
    GlobalEventAdd(&lL.mAll[2], nullptr, nullptr, 0);
    EXPECT_EQ("", lLog);

    GlobalEventCall();
    // A was queued first with 41 and B second with 42, and the newest goes first, hence "BA".
    EXPECT_EQ("BA", lLog);
    EXPECT_EQ(&lData, lL.mAll[0].mLastData);
    EXPECT_EQ(41u, lL.mAll[0].mLastValue);
    EXPECT_EQ(42u, lL.mAll[1].mLastValue);
    EXPECT_EQ(nullptr, lL.mAll[0].mLastSource);

    // The first call emptied the queue, so a second one adds nothing to the log.
    GlobalEventCall();
    EXPECT_EQ("BA", lLog);
}

TEST(GlobalEventTest, EventQueuedDuringTheRunRunsInTheSameRun) {
    std::string lLog;
    Listeners lL(&lLog);
    lL.mAll[1].mQueueAnother = true;
    lL.mAll[1].mOther = &lL.mAll[3];
    GlobalEventAdd(&lL.mAll[0], ListenerGlobalevent::kFunction, nullptr, 0);
    GlobalEventAdd(&lL.mAll[1], ListenerGlobalevent::kFunction, nullptr, 0);
    GlobalEventCall();
    // B is newest and runs first, queueing D. D is then newer than the waiting A, so the order is
    // B, D, A.
    EXPECT_EQ("BDA", lLog);
}

// Global because a plain callback receives only its data pointer and most cases pass null there.
// Each test using it has to clear it first.
std::string gCallbackLog;
void RecordF(void*) { gCallbackLog += 'F'; }
void RecordG(void*) { gCallbackLog += 'G'; }
void RecordData(void* pData) { gCallbackLog += static_cast<char const*>(pData); }
void QueueF(void*) {
    gCallbackLog += 'Q';
    GlobalEventAdd(&RecordF, nullptr);
}

TEST(GlobalEventTest, DeferredCallbacksRunLastQueuedFirst) {
    struct CallbackCase {
        char const* mWhat;
        void (*mFirst)(void*);
        void (*mSecond)(void*);
        char const* mLog;
    } const kCases[] = {
        {"F then G", &RecordF, &RecordG, "GF"},
        {"a callback queues F: runs in the same loop", &RecordG, &QueueF, "QFG"},
        {"null functions are not queued", &RecordF, nullptr, "F"},
    };
    // In the second case G is queued, then QueueF. QueueF runs first, logs Q and queues F, which
    // now precedes G, giving "QFG". The repeated call in each round shows that nothing stays
    // behind for the next case.
    for (CallbackCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        gCallbackLog.clear();
        GlobalEventAdd(lCase.mFirst, nullptr);
        GlobalEventAdd(lCase.mSecond, nullptr);
        GlobalEventCall();
        EXPECT_EQ(lCase.mLog, gCallbackLog);
        GlobalEventCall();
        EXPECT_EQ(lCase.mLog, gCallbackLog);
    }
    gCallbackLog.clear();
    static char const kText[] = "data";
    // The data pointer reaches the function unchanged. The const_cast only satisfies the void*
    // parameter, as RecordData just reads the text.
    GlobalEventAdd(&RecordData, const_cast<char*>(kText));
    GlobalEventCall();
    EXPECT_EQ("data", gCallbackLog);
}

TEST(GlobalEventTest, DeferredEventsRunBeforeDeferredCallbacks) {
    std::string lLog;
    Listeners lL(&lLog);
    gCallbackLog.clear();
    GlobalEventAdd(&RecordF, nullptr);
    GlobalEventAdd(&lL.mAll[0], ListenerGlobalevent::kFunction, nullptr, 0);
    GlobalEventCall();
    EXPECT_EQ("A", lLog);
    EXPECT_EQ("F", gCallbackLog);
}

TEST(GlobalNamedEventTest, AddCallRemove) {
    std::string lLog;
    Listeners lL(&lLog);
    KEventBase lEvent(3);
    // Call and Remove return 0 when no list has the name and 1 when one was found.
    EXPECT_EQ(0, GlobalNamedEventCall("add-call-remove", nullptr, &lEvent));
    EXPECT_EQ(0, GlobalNamedEventRemove("add-call-remove"));
    EXPECT_EQ(1, GlobalNamedEventAdd("add-call-remove"));
    EXPECT_EQ(1, GlobalNamedEventCall("add-call-remove", nullptr, &lEvent));  // empty list
    EXPECT_EQ("", lLog);

    KGlobalNamedEvent lA, lB;
    EXPECT_TRUE(lA.Register("add-call-remove", &lL.mAll[0], ListenerGlobalevent::kFunction));
    EXPECT_TRUE(lB.Register("add-call-remove", &lL.mAll[1], ListenerGlobalevent::kFunction));
    IRegister* lSource = reinterpret_cast<IRegister*>(&lLog);
    EXPECT_EQ(1, GlobalNamedEventCall("add-call-remove", lSource, &lEvent));
    // Named listeners run in the order they registered, unlike deferred events, which run newest
    // first.
    EXPECT_EQ("AB", lLog);
    EXPECT_EQ(lSource, lL.mAll[1].mLastSource);

    EXPECT_EQ(1, GlobalNamedEventRemove("add-call-remove"));
    EXPECT_EQ(0, GlobalNamedEventCall("add-call-remove", nullptr, &lEvent));
    EXPECT_EQ(0, GlobalNamedEventRemove("add-call-remove"));
    // Their list is gone; unregistering finds nothing and does no harm.
    EXPECT_FALSE(lA.Unregister());
}

TEST(GlobalNamedEventTest, RegistrationLifecycle) {
    std::string lLog;
    Listeners lL(&lLog);
    KEventBase lEvent(3);

    KGlobalNamedEvent lEmpty;
    EXPECT_FALSE(lEmpty.IsRegistered());
    EXPECT_STREQ("", lEmpty.GetName());
    EXPECT_FALSE(lEmpty.Unregister());
    EXPECT_FALSE(lEmpty.Register(nullptr, &lL.mAll[0], ListenerGlobalevent::kFunction));
    EXPECT_FALSE(lEmpty.Register("lifecycle", &lL.mAll[0], nullptr));
    // The refused registration with a null function must not leave an empty "lifecycle" list
    // behind, or this would return 1.
    EXPECT_EQ(0, GlobalNamedEventCall("lifecycle", nullptr, &lEvent));

    {
        KGlobalNamedEvent lA;
        KGlobalNamedEvent lB;
        EXPECT_TRUE(lA.Register("lifecycle", &lL.mAll[0], ListenerGlobalevent::kFunction));  // makes the list
        EXPECT_TRUE(lB.Register("lifecycle", &lL.mAll[1], ListenerGlobalevent::kFunction));
        EXPECT_STREQ("lifecycle", lA.GetName());
        EXPECT_EQ(1, GlobalNamedEventCall("lifecycle", nullptr, &lEvent));
        EXPECT_EQ("AB", lLog);

        EXPECT_TRUE(lA.Unregister());
        EXPECT_FALSE(lA.IsRegistered());
        EXPECT_STREQ("lifecycle", lA.GetName());  // the name stays
        EXPECT_FALSE(lA.Unregister());
        lLog.clear();
        EXPECT_EQ(1, GlobalNamedEventCall("lifecycle", nullptr, &lEvent));
        EXPECT_EQ("B", lLog);
        // lB's destructor unregisters the last listener: the list goes.
    }
    EXPECT_EQ(0, GlobalNamedEventCall("lifecycle", nullptr, &lEvent));
}

// Calling Register on an object that is already registered gives up the old place first. One
// KGlobalNamedEvent thus stands for at most one registration.
TEST(GlobalNamedEventTest, RegisteringAgainMovesTheRegistration) {
    std::string lLog;
    Listeners lL(&lLog);
    KEventBase lEvent(3);
    {
        KGlobalNamedEvent lA;
        EXPECT_TRUE(lA.Register("move-1", &lL.mAll[0], ListenerGlobalevent::kFunction));
        EXPECT_TRUE(lA.Register("move-2", &lL.mAll[0], ListenerGlobalevent::kFunction));
        // The first list held only that registration and went with it.
        EXPECT_EQ(0, GlobalNamedEventCall("move-1", nullptr, &lEvent));
        EXPECT_EQ(1, GlobalNamedEventCall("move-2", nullptr, &lEvent));
        EXPECT_EQ("A", lLog);
    }
    // The destructor of lA took the last registration out of "move-2", so that list is gone too.
    EXPECT_EQ(0, GlobalNamedEventCall("move-2", nullptr, &lEvent));
}

// Listeners change the list while it is being walked. When A unregisters B, only A is logged and
// the list survives with A in it, so a later call returns 1. When both unregister themselves, A
// goes first, B still runs, and its departure destroys the list, so the later call returns 0.
TEST(GlobalNamedEventTest, ChangesDuringANamedCall) {
    enum { kUnregisterLast, kUnregisterOther, kRemoveList, kClearAll };
    struct NamedCase {
        char const* mWhat;
        int mKind;
        char const* mLog;
        int mCallAfter;
    } const kCases[] = {
        {"A unregisters B, not yet called", kUnregisterOther, "A", 1},
        {"each unregisters itself: the last one destroys the list", kUnregisterLast, "AB", 0},
        {"A removes the named list", kRemoveList, "A", 0},
        {"A clears every named list", kClearAll, "A", 0},
    };
    for (NamedCase const& lCase : kCases) {
        SCOPED_TRACE(lCase.mWhat);
        std::string lLog;
        Listeners lL(&lLog);
        KEventBase lEvent(3);
        // Declared after the listeners, so the registrations are destroyed first and no list is
        // left pointing at a dead listener.
        KGlobalNamedEvent lA, lB;
        ASSERT_TRUE(lA.Register("during", &lL.mAll[0], ListenerGlobalevent::kFunction));
        ASSERT_TRUE(lB.Register("during", &lL.mAll[1], ListenerGlobalevent::kFunction));
        switch (lCase.mKind) {
            case kUnregisterOther: lL.mAll[0].mUnregister = &lB; break;
            case kUnregisterLast:
                lL.mAll[0].mUnregister = &lA;
                lL.mAll[1].mUnregister = &lB;
                break;
            case kRemoveList: lL.mAll[0].mRemoveName = "during"; break;
            case kClearAll: lL.mAll[0].mClearNamed = true; break;
        }
        // The result is 1 even if the list was destroyed during the run, because it was found when
        // the call began.
        EXPECT_EQ(1, GlobalNamedEventCall("during", nullptr, &lEvent));
        EXPECT_EQ(lCase.mLog, lLog);
        // Disarms the listeners so that the second call only probes whether the list still exists.
        for (ListenerGlobalevent& lListener : lL.mAll) {
            lListener.mUnregister = nullptr;
            lListener.mRemoveName = nullptr;
            lListener.mClearNamed = false;
        }
        EXPECT_EQ(lCase.mCallAfter, GlobalNamedEventCall("during", nullptr, &lEvent));
        // Needed where A is still registered; in the other cases the list has already gone and
        // this finds nothing.
        GlobalNamedEventRemove("during");
    }
}

TEST(GlobalNamedEventTest, SharedNameKeepsRegistrationsApart) {
    std::string lLog;
    Listeners lL(&lLog);
    KEventBase lEvent(3);
    EXPECT_EQ(1, GlobalNamedEventAdd("shared"));
    EXPECT_EQ(1, GlobalNamedEventAdd("shared"));  // a second list, same name
    {
        KGlobalNamedEvent lA;
        EXPECT_TRUE(lA.Register("shared", &lL.mAll[0], ListenerGlobalevent::kFunction));
        // Two lists carry the name, yet the result is 1: it tells that a list was found, not how
        // many.
        EXPECT_EQ(1, GlobalNamedEventCall("shared", nullptr, &lEvent));
        EXPECT_EQ("A", lLog);
        EXPECT_TRUE(lA.Unregister());
    }
    // Unregistering emptied and removed only the list that held A.
    EXPECT_EQ(1, GlobalNamedEventRemove("shared"));
    EXPECT_EQ(0, GlobalNamedEventRemove("shared"));
}

TEST(GlobalNamedEventTest, NamesIgnoreCase) {
    std::string lLog;
    Listeners lL(&lLog);
    KEventBase lEvent(3);
    KGlobalNamedEvent lA;
    EXPECT_TRUE(lA.Register("MixedCase", &lL.mAll[0], ListenerGlobalevent::kFunction));
    EXPECT_EQ(1, GlobalNamedEventCall("mixedcase", nullptr, &lEvent));
    EXPECT_EQ("A", lLog);
}

TEST(GlobalNamedEventTest, ClearRemovesEveryList) {
    GlobalNamedEventAdd("clear-1");
    GlobalNamedEventAdd("clear-2");
    KEventBase lEvent(3);
    // Clear returns 0 although there were lists to remove, so its result is no count of them.
    EXPECT_EQ(0, GlobalNamedEventClear());
    EXPECT_EQ(0, GlobalNamedEventCall("clear-1", nullptr, &lEvent));
    EXPECT_EQ(0, GlobalNamedEventCall("clear-2", nullptr, &lEvent));
}

}  // namespace
