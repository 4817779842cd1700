// KStreamOptions: the base of every option object a reader or writer takes.
// It holds one progress callback and three message callbacks; readers and
// writers receive their options as KStreamOptions* and report through them.
//
// A callback never is null: the empty defaults stand in for a hook that is
// not set, and the empty message callback answers with the caller's default.
#pragma once

#include "object/kobject.h"

// Progress hook: title (may be null), text, percentage done.
typedef void (*kStreamProgressCallback)(char const* pTitle, char const* pText, float pPercent);
// Message hook: caption, text, three button texts (null when unused) and the
// default answer; returns the answer.
typedef int (*kStreamMessageCallback)(char const* pCaption, char const* pText, char const* pButton1,
                                      char const* pButton2, char const* pButton3, int pDefault);

// Does nothing.
void EmptyProgressUpdateCallback(char const* pTitle, char const* pText, float pPercent);
// Returns pDefault.
int EmptyMessageCallback(char const* pCaption, char const* pText, char const* pButton1, char const* pButton2,
                         char const* pButton3, int pDefault);

class KStreamOptions : public KObject {
    KCLASSID_DECLARE(KStreamOptions)

public:
    enum { kMessageCallbackCount = 3 };

    // The object part, then Reset.
    KStreamOptions();
    ~KStreamOptions() override;

    // Sets the four callbacks back to the empty defaults. A subclass's Reset
    // calls this first, then resets its own fields.
    virtual void Reset();

    // Copies the four callbacks only, never the object part (name,
    // properties, handle). A subclass's assignment calls this first.
    KStreamOptions& operator=(KStreamOptions const& pOther);

    // Null stands for the empty default.
    void SetProgressCallback(kStreamProgressCallback pCallback);
    kStreamProgressCallback GetProgressCallback() const { return mProgressCallback; }
    // pIndex 0, 1 or 2 (first, second, third); other indexes are ignored
    // (and read as the empty default).
    void SetMessageCallback(int pIndex, kStreamMessageCallback pCallback);
    kStreamMessageCallback GetMessageCallback(int pIndex) const;

    // Calls the progress callback.
    void ProgressUpdate(char const* pTitle, char const* pText, float pPercent) const;
    // Calls the message callback pIndex; pDefault for an index out of range.
    int Message(int pIndex, char const* pCaption, char const* pText, char const* pButton1, char const* pButton2,
                char const* pButton3, int pDefault) const;

private:
    KStreamOptions(KStreamOptions const&) = delete;

    kStreamProgressCallback mProgressCallback;
    kStreamMessageCallback mMessageCallbacks[kMessageCallbackCount];
};
