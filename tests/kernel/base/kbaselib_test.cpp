/*
 * Exercises the counted start and stop of the kernel base library, then its process-wide
 * directories, flags, machine queries and local time. The fixture swaps in two fake hooks that log
 * to a shared list, so a test can see both how often the object layer was started or stopped and
 * whether the default pool existed then. The library state is global, so a start needs a matching
 * stop before the next test. The plain tests at the end need no start at all.
 */
#include "kernel/base/kbaselib.h"

#include "kernel/containers/kmemoryreusepool.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// The hooks take no arguments, so they can reach the log only through shared state. The
// function-local static is built on first use and lives on across tests.
std::vector<std::string>& Events() {
    static std::vector<std::string> sEvents;
    return sEvents;
}

// Each hook records whether the pools exist at the moment it runs: the object
// layer starts before the pools and stops after them.
void FakePlugInit() {
    // The longer text appears only if the default pool already exists, so a wrong start order
    // shows up as a mismatch in the event list.
    Events().push_back(KMemoryReusePool::GetDefault() ? "plug-init after pools" : "plug-init");
}
void FakePlugTerminate() {
    Events().push_back(KMemoryReusePool::GetDefault() ? "plug-terminate before pools" : "plug-terminate");
}

class KBaseLibTest : public ::testing::Test {
protected:
    // The log outlives a test, so it is emptied first. The hooks must be in place before the first
    // start, which is when the init hook runs.
    void SetUp() override {
        Events().clear();
        KBaseLib_SetPlugHooks(&FakePlugInit, &FakePlugTerminate);
    }
    // A failed ASSERT leaves a test early, possibly with starts still open. Draining the count
    // keeps them from reaching the next test, and the hooks go last so that the final stop still
    // finds them.
    void TearDown() override {
        while (KBaseLib_GetInitCount() > 0) KBaseLib_Terminate();
        KBaseLib_SetPlugHooks(nullptr, nullptr);
    }
};

}  // namespace

TEST_F(KBaseLibTest, StartAndStopAreCounted) {
    // The counts below are absolute, so the test is meaningless unless it begins at zero.
    ASSERT_EQ(KBaseLib_GetInitCount(), 0);
    EXPECT_TRUE(KBaseLib_Init());
    EXPECT_TRUE(KBaseLib_Init());
    EXPECT_EQ(KBaseLib_GetInitCount(), 2);
    // Two starts give one event: the hook runs on the step from 0 to 1, not on the step from 1 to
    // 2.
    EXPECT_EQ(Events(), std::vector<std::string>{"plug-init"});
    EXPECT_NE(KMemoryReusePool::GetDefault(), nullptr);

    KBaseLib_Terminate();
    EXPECT_EQ(KBaseLib_GetInitCount(), 1);
    EXPECT_EQ(Events(), std::vector<std::string>{"plug-init"});
    EXPECT_NE(KMemoryReusePool::GetDefault(), nullptr);

    // This stop takes the count from 1 to 0, so the terminate hook runs and the default pool goes
    // away. The stop before it, from 2 to 1, did neither.
    KBaseLib_Terminate();
    EXPECT_EQ(KBaseLib_GetInitCount(), 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"plug-init", "plug-terminate"}));
    EXPECT_EQ(KMemoryReusePool::GetDefault(), nullptr);

    // A second life starts the object layer again.
    EXPECT_TRUE(KBaseLib_Init());
    KBaseLib_Terminate();
    // Two full lives with one init and one terminate event each make four.
    EXPECT_EQ(Events().size(), 4u);

    // An unmatched stop does nothing.
    KBaseLib_Terminate();
    EXPECT_EQ(KBaseLib_GetInitCount(), 0);
    EXPECT_EQ(Events().size(), 4u);
}

TEST_F(KBaseLibTest, RunsWithoutHooks) {
    // Replaces the hooks that SetUp installed; a null hook must be skipped, not called.
    KBaseLib_SetPlugHooks(nullptr, nullptr);
    EXPECT_TRUE(KBaseLib_Init());
    EXPECT_EQ(KBaseLib_GetInitCount(), 1);
    EXPECT_NE(KMemoryReusePool::GetDefault(), nullptr);
    KBaseLib_Terminate();
    EXPECT_EQ(KBaseLib_GetInitCount(), 0);
    EXPECT_EQ(KMemoryReusePool::GetDefault(), nullptr);
    EXPECT_TRUE(Events().empty());
}

// The first checks read the initial values, so nothing in the process may have set a directory
// earlier.
TEST(KBaseLibStateTest, DirectoriesAndFlags) {
    EXPECT_STREQ(KLib_GetMasterDirectory(), "");
    EXPECT_STREQ(KLib_GetHomeDirectory(), "");
    EXPECT_STREQ(KLib_GetConfigDirectory(), "");
    std::string lDir = "/plug/dir";
    KLib_SetMasterDirectory(lDir.c_str());
    KLib_SetConfigDirectory("/conf");
    KLib_SetHomeDirectory("/home/x");
    lDir = "changed";  // the library keeps its own copy
    EXPECT_STREQ(KLib_GetMasterDirectory(), "/plug/dir");
    EXPECT_STREQ(KLib_GetConfigDirectory(), "/conf");
    EXPECT_STREQ(KLib_GetHomeDirectory(), "/home/x");
    // A null path resets the directory to the empty string, so the getter still returns readable
    // text.
    KLib_SetMasterDirectory(nullptr);
    EXPECT_STREQ(KLib_GetMasterDirectory(), "");

    EXPECT_FALSE(KLib_GetApplicationClearModel());
    EXPECT_TRUE(KLib_SetApplicationNew(true));
    EXPECT_TRUE(KLib_GetApplicationClearModel());
    // The setter returns the value it was given, not the previous one, which was true here.
    EXPECT_FALSE(KLib_SetApplicationNew(false));
    EXPECT_TRUE(KLib_SetApplicationQuit(true));
    EXPECT_TRUE(KLib_GetApplicationQuit());
    // The new flag is already false again, so the quit flag alone is enough to make the
    // clear-model query true.
    EXPECT_TRUE(KLib_GetApplicationClearModel());
    KLib_SetApplicationQuit(false);
    // The lock request is not kept: the getter still answers false afterwards.
    KLib_SetApplicationLock(true);
    EXPECT_FALSE(KLib_GetApplicationLock());

    EXPECT_STREQ(KLib_GetProjectFilePath(), "");
    std::string lLong(5000, 'p');  // longer than any fixed buffer
    KLib_SetProjectFilePath(lLong.c_str());
    EXPECT_EQ(std::string(KLib_GetProjectFilePath()), lLong);
}

TEST(KBaseLibStateTest, Machine) {
    char lName[256];
    ASSERT_TRUE(KLib_GetComputerName(lName, sizeof(lName)));
    char lExpected[256] = {};
    // Passing one byte less than the zeroed buffer holds keeps a terminator in place even if the
    // name is cut.
    gethostname(lExpected, sizeof(lExpected) - 1);
    EXPECT_STREQ(lName, lExpected);
    // A tiny buffer is filled and terminated, never overrun.
    char lTiny[3] = {'x', 'x', 'x'};
    // A size of 2 leaves room for one character and the terminator; the third byte keeps its 'x'
    // as proof that nothing was written past the size.
    EXPECT_TRUE(KLib_GetComputerName(lTiny, 2));
    EXPECT_EQ(lTiny[0], lExpected[0]);
    EXPECT_EQ(lTiny[1], 0);
    EXPECT_EQ(lTiny[2], 'x');
    // With size 0 not even the terminator fits, so the call reports failure.
    EXPECT_FALSE(KLib_GetComputerName(lName, 0));

    EXPECT_TRUE(KLib_GetOSVersion(lName, sizeof(lName)));
    EXPECT_GE(KLib_GetProcessorCount(), 1);
    EXPECT_EQ(KLib_GetSerialDeviceCount(), 2);
    EXPECT_EQ(KLib_GetSerialDevicePortNumber(0), 2);
    EXPECT_EQ(KLib_GetSerialDevicePortNumber(1), 1);
    // Index 7 lies outside the two devices and yields port 1 rather than an error.
    EXPECT_EQ(KLib_GetSerialDevicePortNumber(7), 1);
    EXPECT_EQ(gsPortBoardDescription.GetCount(), 0);
    EXPECT_EQ(gsPortBoardDescription.GetItemSize(), 4);
}

TEST(KBaseLibStateTest, LocalTime) {
    kLocalTime lZero;
    EXPECT_EQ(lZero.mYear + lZero.mMonth + lZero.mDay + lZero.mHour + lZero.mMinute + lZero.mSecond +
                  lZero.mMillisecond,
              0);
    time_t lBefore = time(nullptr);
    kLocalTime lNow;
    // A planted non-zero value shows that the call really writes 0 milliseconds rather than
    // leaving the field alone.
    lNow.mMillisecond = 99;
    KLib_GetCurrentLocalTime(lNow);
    struct tm lLocal;
    localtime_r(&lBefore, &lLocal);
    // The C library counts years from 1900 and months from 0, while kLocalTime holds the calendar
    // numbers, hence the offsets here and for the month.
    EXPECT_EQ(lNow.mYear, lLocal.tm_year + 1900);
    EXPECT_GE(lNow.mMonth, 1);
    EXPECT_LE(lNow.mMonth, 12);
    EXPECT_EQ(lNow.mMonth, lLocal.tm_mon + 1);  // may fail only across a month boundary
    EXPECT_EQ(lNow.mMillisecond, 0);
    kLocalTime lCopy = lNow;
    EXPECT_FALSE(KLib_SetLocalTime(lCopy));
}
