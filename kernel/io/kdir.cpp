/*
 * Walks a directory one entry at a time, and creates, empties and removes directories. Open loads
 * the first entry and Next the following one; Name, GetType and GetExt then describe that current
 * entry, whose storage belongs to the stream. Create, Delete and IsEmpty close the lister's own
 * stream first, so they end a walk in progress.
 */
#include "kernel/io/kdir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

KDir::KDir() : mPath(""), mStream(nullptr), mEntry(nullptr), mHasEntry(false) {}

KDir::~KDir() { Close(); }

bool KDir::Open(char const* pPath) {
    Close();
    if (!pPath) return false;
    char const* lPath = pPath;
    // "disk:/data" opens "/data", and "disk:" opens "/".
    if (char const* lColon = strchr(pPath, ':')) lPath = lColon[1] ? lColon + 1 : "/";
    mPath = lPath;
    mStream = opendir(lPath);
    if (!mStream) return false;
    return Next();
}

bool KDir::Next() {
    if (!mStream) return false;
    mEntry = readdir(mStream);
    mHasEntry = mEntry != nullptr;
    return mHasEntry;
}

void KDir::Close() {
    if (mStream) closedir(mStream);
    mStream = nullptr;
    mEntry = nullptr;
    mHasEntry = false;
}

char const* KDir::Name() const { return mHasEntry ? mEntry->d_name : ""; }

bool KDir::GetType() const {
    if (!mHasEntry) return false;
    std::string lFull = std::string(mPath.ToChars()) + "/" + mEntry->d_name;
    struct stat lStat;
    return stat(lFull.c_str(), &lStat) == 0 && S_ISDIR(lStat.st_mode);
}

char const* KDir::GetExt() const {
    if (!mHasEntry) return "";
    char const* lDot = strrchr(mEntry->d_name, '.');
    // "a.tar.gz" gives "gz", ".profile" gives "profile" and "name." gives the empty text.
    return lDot ? lDot + 1 : "";
}

bool KDir::Create(char const* pPath) {
    if (!pPath) return false;
    // The result is ignored because Open decides: a directory that already exists is simply
    // opened.
    mkdir(pPath, 0770);
    return Open(pPath);
}

void KDir::Delete(char const* pPath) {
    Close();
    if (!pPath) return;
    int lFd = open(pPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lFd >= 0) {
        if (DIR* lDir = fdopendir(lFd)) {
            // Names are gathered before anything is unlinked, since POSIX leaves open what readdir
            // returns once entries change during a scan.
            std::vector<std::string> lNames;
            while (dirent* lEntry = readdir(lDir)) {
                if (strcmp(lEntry->d_name, ".") != 0 && strcmp(lEntry->d_name, "..") != 0) {
                    lNames.push_back(lEntry->d_name);
                }
            }
            for (std::string const& lName : lNames) {
                struct stat lStat;
                if (fstatat(lFd, lName.c_str(), &lStat, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(lStat.st_mode)) {
                    unlinkat(lFd, lName.c_str(), 0);
                }
            }
            // closedir also closes lFd, which the stream took over; close is needed just where
            // fdopendir failed.
            closedir(lDir);
        } else {
            close(lFd);
        }
    }
    // Fails while subdirectories remain, so a nested tree stays in place without its top-level
    // files.
    rmdir(pPath);
}

bool KDir::IsEmpty(char const* pPath) {
    bool lEmpty = true;
    for (bool lMore = Open(pPath); lMore; lMore = Next()) {
        if (strcmp(Name(), ".") != 0 && strcmp(Name(), "..") != 0) {
            lEmpty = false;
            break;
        }
    }
    Close();
    return lEmpty;
}
