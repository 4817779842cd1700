// Process-wide kernel state: the counted start and stop of the kernel, the
// library's directories, application flags, the project file path, machine
// queries and the local time.
#pragma once

#include <cstdint>

#include "kernel/containers/karraytemplate.h"
#include "kernel/strings/kstring.h"

// Counted start and stop. The first start runs the plug hook (the object
// layer's start) and then creates the memory reuse pools; the last stop
// destroys the pools and then runs the terminate hook.
bool KBaseLib_Init();
void KBaseLib_Terminate();
// Number of starts not yet matched by a stop.
int KBaseLib_GetInitCount();

// The kernel does not link the object layer; the object layer installs its
// start and stop here. Without hooks the kernel starts and stops on its own.
typedef void (*KBaseLibHook)();
void KBaseLib_SetPlugHooks(KBaseLibHook pInit, KBaseLibHook pTerminate);

// Directories of the library; the empty text until set.
char const* KLib_GetMasterDirectory();
char const* KLib_GetHomeDirectory();
char const* KLib_GetConfigDirectory();
void KLib_SetMasterDirectory(char const* pDirectory);
void KLib_SetHomeDirectory(char const* pDirectory);
void KLib_SetConfigDirectory(char const* pDirectory);

// Application state.
bool KLib_GetApplicationQuit();
bool KLib_SetApplicationQuit(bool pQuit);
bool KLib_GetApplicationNew();
bool KLib_SetApplicationNew(bool pNew);
bool KLib_GetApplicationClearModel();
// Resets the lock count whatever the argument.
void KLib_SetApplicationLock(bool pLock);
bool KLib_GetApplicationLock();
void KLib_SetProjectFilePath(char const* pPath);
char const* KLib_GetProjectFilePath();

// Machine.
// The host name, always terminated; "?" and false on failure.
bool KLib_GetComputerName(char* pBuffer, int pSize);
bool KLib_GetOSVersion(char* pBuffer, int pSize);
int KLib_GetProcessorCount();
int KLib_GetSerialDeviceCount();
int KLib_GetSerialDevicePortNumber(int pIndex);
// Serial port-board descriptions, one four-byte entry each; empty from load
// to unload (nothing fills it).
extern KArrayTemplate<uint32_t> gsPortBoardDescription;

struct kLocalTime {
    kLocalTime();
    int mYear;         // four digits
    int mMonth;        // 1 to 12
    int mDay;          // day of the month
    int mHour;         // 0 to 23
    int mMinute;
    int mSecond;
    int mMillisecond;
};

// Left unchanged when the local time cannot be had.
void KLib_GetCurrentLocalTime(kLocalTime& pTime);
// Never changes the clock; false.
bool KLib_SetLocalTime(kLocalTime& pTime);
