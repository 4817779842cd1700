// Directory lister over the platform's directory stream.
#pragma once

#include <dirent.h>

#include "kernel/strings/kstring.h"

class KDir {
public:
    KDir();
    ~KDir();
    KDir(KDir const&) = delete;
    KDir& operator=(KDir const&) = delete;

    // A path holding ":" is taken after its first ":" ("/" when nothing
    // follows). Positions on the first entry; true when there is one.
    bool Open(char const* pPath);
    bool Next();
    void Close();

    // The current entry's name; the empty text when there is none.
    char const* Name() const;
    // True when the current entry is a directory (links are followed).
    bool GetType() const;
    // The text after the last "." of the current name, or the empty text.
    char const* GetExt() const;

    // Creates the directory (owner and group only), then opens it.
    bool Create(char const* pPath);
    // Removes the non-directory entries (links are unlinked, not followed),
    // then the directory itself; leaves the lister closed.
    void Delete(char const* pPath);
    // True when the directory holds nothing but "." and "..", or cannot be
    // opened.
    bool IsEmpty(char const* pPath);

private:
    KString mPath;
    DIR* mStream;
    dirent* mEntry;
    bool mHasEntry;
};
