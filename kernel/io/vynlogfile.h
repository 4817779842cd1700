// Messages of one operation, kept in memory and written at deletion to a
// text file in the master directory, headed by a date line and a title.
#pragma once

#include "kernel/strings/kstring.h"
#include "kernel/strings/kstringlist.h"

struct kLocalTime;

class VynLogFile {
public:
    // Fills the date of the header; the local time unless replaced (tests).
    typedef void (*ClockFunction)(kLocalTime& pTime);

    // The path is the master directory and the name glued together (the
    // directory is expected to end in "/").
    VynLogFile(char const* pName, char const* pTitle, bool pAppend, bool pWriteAtDeletion);
    ~VynLogFile();

    VynLogFile(VynLogFile const&) = delete;
    VynLogFile& operator=(VynLogFile const&) = delete;

    VynLogFile& operator+=(char const* pMessage);

    // Writes the log; nothing when it holds no message. False when there
    // was something to write and the file could not be written.
    bool OutputLog();

    void SetClock(ClockFunction pClock);

    char const* GetPath() const { return mPath; }
    char const* GetTitle() const { return mTitle; }
    int GetMessageCount() const { return mMessages.GetCount(); }
    char const* GetMessage(int pIndex) const { return mMessages.GetStringAt(pIndex); }

private:
    KString mPath;
    KString mTitle;
    bool mAppend;
    bool mWriteAtDeletion;
    KStringList mMessages;
    ClockFunction mClock;
};
