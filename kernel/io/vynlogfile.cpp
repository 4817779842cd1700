/*
 * Collects messages in memory and writes them in one go, either when OutputLog is called or from
 * the destructor if the constructor was told so. The path is fixed at construction, while the
 * clock is read only when a log is written.
 */
#include "kernel/io/vynlogfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "kernel/base/kbaselib.h"

VynLogFile::VynLogFile(char const* pName, char const* pTitle, bool pAppend, bool pWriteAtDeletion)
    : mPath(KLib_GetMasterDirectory()),
      mTitle(pTitle ? pTitle : ""),
      mAppend(pAppend),
      mWriteAtDeletion(pWriteAtDeletion),
      mClock(KLib_GetCurrentLocalTime) {
    mPath += pName ? pName : "";
}

VynLogFile::~VynLogFile() {
    if (mWriteAtDeletion) OutputLog();
    mMessages.Clear();
}

VynLogFile& VynLogFile::operator+=(char const* pMessage) {
    mMessages.Add(pMessage ? pMessage : "", 0);
    return *this;
}

void VynLogFile::SetClock(ClockFunction pClock) { mClock = pClock ? pClock : KLib_GetCurrentLocalTime; }

bool VynLogFile::OutputLog() {
    // Writing does not empty the list, so a further call writes the same messages again.
    int lCount = mMessages.GetCount();
    if (lCount == 0) return true;
    // Never through a link planted at the name; a new log is the user's own.
    int const lDescriptor =
        open(mPath, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (mAppend ? O_APPEND : O_TRUNC), 0600);
    if (lDescriptor < 0) return false;
    FILE* lFile = fdopen(lDescriptor, mAppend ? "a" : "w");
    if (lFile == nullptr) {
        // Until fdopen succeeds the descriptor has no other owner; afterwards fclose closes it.
        close(lDescriptor);
        return false;
    }
    kLocalTime lTime;
    mClock(lTime);
    if (mAppend) fputs("\n\n", lFile);
    fprintf(lFile, "Date: %d/%d/%d %d:%d\n", lTime.mDay, lTime.mMonth, lTime.mYear, lTime.mHour, lTime.mMinute);
    // Titles and messages are text, never formats.
    fputs(mTitle, lFile);
    fputs("\n\n", lFile);
    for (int i = 0; i < lCount; ++i) {
        char const* lMessage = mMessages.GetStringAt(i);
        fputc('\t', lFile);
        fputs(lMessage ? lMessage : "", lFile);
        fputc('\n', lFile);
    }
    // Output is buffered, so a write error may surface only in fclose, and ferror must be read
    // before the stream is gone.
    bool lOk = !ferror(lFile);
    if (fclose(lFile) != 0) lOk = false;
    return lOk;
}
