// The global event containers are made once per process and never again
// after DestroyKEventGlobals, so this runs as one sequence in its own process.
#include <gtest/gtest.h>

#include <string>

#include "object/kglobalevent.h"

namespace {

std::string gLog;

void Record(void* pData) { gLog += static_cast<char const*>(pData); }

struct Listener : ICallback {
    void* IQuery(unsigned long, int) override { return nullptr; }
    void Destroy(int) override {}
    void OnEvent(IRegister*, KEventBase*) {
        gLog += mName;
        if (mDestroyGlobals) DestroyKEventGlobals();
    }
    char mName = '?';
    bool mDestroyGlobals = false;
};
KCallbackFunction const kOnEventGlobaleventTeardown = static_cast<KCallbackFunction>(&Listener::OnEvent);

TEST(GlobalEventTeardownTest, LifetimeOfTheGlobals) {
    // Callbacks queued before any deferred event exists still run.
    GlobalEventAdd(&Record, const_cast<char*>("f"));
    GlobalEventCall();
    EXPECT_EQ("f", gLog);

    // A listener tears the globals down during the run: the events queued
    // behind it are dropped (and freed), the callbacks too.
    Listener lA, lB, lC;
    lA.mName = 'A';
    lB.mName = 'B';
    lC.mName = 'C';
    lB.mDestroyGlobals = true;
    KGlobalNamedEvent lNamed;
    ASSERT_TRUE(lNamed.Register("teardown", &lC, kOnEventGlobaleventTeardown));
    GlobalNamedEventAdd("teardown-other");
    GlobalEventAdd(&lA, kOnEventGlobaleventTeardown, nullptr, 1);
    GlobalEventAdd(&lB, kOnEventGlobaleventTeardown, nullptr, 2);
    GlobalEventAdd(&Record, const_cast<char*>("g"));
    gLog.clear();
    GlobalEventCall();
    EXPECT_EQ("B", gLog);

    // Nothing is made again.
    KEventBase lEvent(1);
    gLog.clear();
    GlobalEventAdd(&lA, kOnEventGlobaleventTeardown, nullptr, 3);
    GlobalEventAdd(&Record, const_cast<char*>("h"));
    GlobalEventCall();
    EXPECT_EQ(1, GlobalNamedEventAdd("teardown"));
    EXPECT_EQ(0, GlobalNamedEventCall("teardown", nullptr, &lEvent));
    EXPECT_EQ(0, GlobalNamedEventRemove("teardown"));
    EXPECT_EQ(0, GlobalNamedEventClear());
    EXPECT_EQ("", gLog);

    KGlobalNamedEvent lLate;
    EXPECT_FALSE(lLate.Register("teardown", &lA, kOnEventGlobaleventTeardown));
    EXPECT_FALSE(lNamed.Unregister());
    DestroyKEventGlobals();  // a second time is harmless
}

}  // namespace
