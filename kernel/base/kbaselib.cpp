/*
 * Keeps the process-wide state of the kernel in one function-local object reached through State().
 * KBaseLib_Init and KBaseLib_Terminate count nested starts and act only on the first and the last,
 * in mirrored order: hook then pools going up, pools then hook coming down. The rest reads or
 * writes single fields of that state, or asks the platform for the host name, processors and
 * clock. Hooks must be installed before the first start, since the init hook runs only when the
 * count leaves 0.
 */
#include "kernel/base/kbaselib.h"

#include "kernel/containers/kmemoryreusepool.h"

#include <unistd.h>

#include <cstring>
#include <ctime>

namespace {

struct BaseLibState {
    int mInitCount = 0;
    KBaseLibHook mPlugInit = nullptr;
    KBaseLibHook mPlugTerminate = nullptr;
    bool mQuit = false;
    bool mNew = false;
    int mLockCount = 0;
    bool mProjectPathSet = false;
    KString mProjectPath;
    KString mMasterDirectory{""};
    KString mHomeDirectory{""};
    KString mConfigDirectory{""};
};

// Built on the first call, so code running during static initialisation can already use it.
BaseLibState& State() {
    static BaseLibState sState;
    return sState;
}

void StoreText(KString& pTarget, char const* pText) { pTarget = pText ? pText : ""; }

}  // namespace

// The count rises only after the hook returns: the hook still sees 0 and must not call this
// function, which would run the hook again.
bool KBaseLib_Init() {
    BaseLibState& lState = State();
    if (lState.mInitCount == 0) {
        if (lState.mPlugInit) lState.mPlugInit();
        KMemoryReusePool::InitAll();
    }
    ++lState.mInitCount;
    return true;
}

void KBaseLib_Terminate() {
    BaseLibState& lState = State();
    if (lState.mInitCount <= 0) return;  // unmatched stop: nothing to undo
    if (--lState.mInitCount == 0) {
        KMemoryReusePool::DestroyAll();
        if (lState.mPlugTerminate) lState.mPlugTerminate();
    }
}

int KBaseLib_GetInitCount() { return State().mInitCount; }

void KBaseLib_SetPlugHooks(KBaseLibHook pInit, KBaseLibHook pTerminate) {
    State().mPlugInit = pInit;
    State().mPlugTerminate = pTerminate;
}

char const* KLib_GetMasterDirectory() { return State().mMasterDirectory.ToChars(); }
char const* KLib_GetHomeDirectory() { return State().mHomeDirectory.ToChars(); }
char const* KLib_GetConfigDirectory() { return State().mConfigDirectory.ToChars(); }
void KLib_SetMasterDirectory(char const* pDirectory) { StoreText(State().mMasterDirectory, pDirectory); }
void KLib_SetHomeDirectory(char const* pDirectory) { StoreText(State().mHomeDirectory, pDirectory); }
void KLib_SetConfigDirectory(char const* pDirectory) { StoreText(State().mConfigDirectory, pDirectory); }

bool KLib_GetApplicationQuit() { return State().mQuit; }
bool KLib_SetApplicationQuit(bool pQuit) { return State().mQuit = pQuit; }
bool KLib_GetApplicationNew() { return State().mNew; }
bool KLib_SetApplicationNew(bool pNew) { return State().mNew = pNew; }
bool KLib_GetApplicationClearModel() { return State().mNew || State().mQuit; }
void KLib_SetApplicationLock(bool) { State().mLockCount = 0; }
bool KLib_GetApplicationLock() { return State().mLockCount > 0; }

void KLib_SetProjectFilePath(char const* pPath) {
    StoreText(State().mProjectPath, pPath);
    State().mProjectPathSet = true;
}

char const* KLib_GetProjectFilePath() {
    BaseLibState& lState = State();
    if (!lState.mProjectPathSet) lState.mProjectPath = "";
    return lState.mProjectPath.ToChars();
}

bool KLib_GetComputerName(char* pBuffer, int pSize) {
    if (!pBuffer || pSize <= 0) return false;
    // Asked into a buffer of the platform's largest size, then cut to the
    // caller's, so a short buffer gets the name's start, always terminated.
    char lName[1025] = {};
    // One byte is held back and the buffer starts zeroed, since a cut host name may come without a
    // terminator.
    if (gethostname(lName, sizeof(lName) - 1) == 0) {
        // strncpy adds no terminator when the name fills the space, so one is written after it:
        // size 4 turns "server" into "ser".
        strncpy(pBuffer, lName, static_cast<size_t>(pSize - 1));
        pBuffer[pSize - 1] = 0;
        return true;
    }
    strncpy(pBuffer, "?", static_cast<size_t>(pSize - 1));
    pBuffer[pSize - 1] = 0;
    return false;
}

bool KLib_GetOSVersion(char*, int) { return true; }

int KLib_GetProcessorCount() {
    long lCount = sysconf(_SC_NPROCESSORS_CONF);
    // sysconf gives -1 on failure; callers still get at least one processor.
    return lCount > 0 ? static_cast<int>(lCount) : 1;
}

int KLib_GetSerialDeviceCount() { return 2; }

int KLib_GetSerialDevicePortNumber(int pIndex) { return pIndex == 0 ? 2 : 1; }

KArrayTemplate<uint32_t> gsPortBoardDescription;

kLocalTime::kLocalTime() : mYear(0), mMonth(0), mDay(0), mHour(0), mMinute(0), mSecond(0), mMillisecond(0) {}

void KLib_GetCurrentLocalTime(kLocalTime& pTime) {
    time_t lNow = time(nullptr);
    if (lNow == static_cast<time_t>(-1)) return;
    struct tm lLocal;
    if (!localtime_r(&lNow, &lLocal)) return;
    // tm_year counts from 1900, so 124 passes the test below and becomes 2024, while a value under
    // 50 lands in the 2000s.
    int lYear = lLocal.tm_year;
    if (lYear < 1900) lYear += lYear >= 50 ? 1900 : 2000;
    pTime.mYear = lYear;
    pTime.mMonth = lLocal.tm_mon + 1;
    pTime.mDay = lLocal.tm_mday;
    pTime.mHour = lLocal.tm_hour;
    pTime.mMinute = lLocal.tm_min;
    pTime.mSecond = lLocal.tm_sec;
    // time() has whole seconds only.
    pTime.mMillisecond = 0;
}

bool KLib_SetLocalTime(kLocalTime&) { return false; }
