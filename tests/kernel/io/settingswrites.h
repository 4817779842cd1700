// Helpers for the settings file tests: a write that fails whoever runs the
// test (root ignores a read-only directory, not a file size limit), and a
// count of the times a file in a directory was replaced or written.
#pragma once

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

namespace settingstest {

// Names of the files in a directory, to catch temporary files left behind.
inline std::vector<std::string> ListDir(std::string const& pPath) {
    std::vector<std::string> lNames;
    if (DIR* lDir = opendir(pPath.c_str())) {
        while (dirent* lEntry = readdir(lDir)) {
            if (strcmp(lEntry->d_name, ".") && strcmp(lEntry->d_name, "..")) lNames.push_back(lEntry->d_name);
        }
        closedir(lDir);
    }
    return lNames;
}

// While it lives, no file of this process grows past pBytes (writes beyond
// fail with EFBIG instead of raising SIGXFSZ). Print nothing meanwhile: a
// log redirected to a file would hit the limit too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t pBytes) : mActive(false) {
        mOldSignal = signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &mOld) != 0) return;
        struct rlimit lLimit = mOld;
        lLimit.rlim_cur = pBytes;
        mActive = setrlimit(RLIMIT_FSIZE, &lLimit) == 0;
    }
    ~FileSizeLimit() {
        if (mActive) setrlimit(RLIMIT_FSIZE, &mOld);
        signal(SIGXFSZ, mOldSignal);
    }
    FileSizeLimit(FileSizeLimit const&) = delete;
    FileSizeLimit& operator=(FileSizeLimit const&) = delete;

    bool IsActive() const { return mActive; }

private:
    struct rlimit mOld;
    void (*mOldSignal)(int);
    bool mActive;
};

// Counts, from construction on, renames onto a name in a directory and
// closes of that name after writing.
class ChangeWatch {
public:
    ChangeWatch(std::string const& pDirectory, std::string const& pName) : mName(pName) {
        mDescriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (mDescriptor >= 0 && inotify_add_watch(mDescriptor, pDirectory.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
            close(mDescriptor);
            mDescriptor = -1;
        }
    }
    ~ChangeWatch() {
        if (mDescriptor >= 0) close(mDescriptor);
    }
    ChangeWatch(ChangeWatch const&) = delete;
    ChangeWatch& operator=(ChangeWatch const&) = delete;

    // False where the system offers no watch (an emulator, say).
    bool IsWatching() const { return mDescriptor >= 0; }

    // Events seen since the last call: renames onto the name, and closes of
    // the name itself after writing.
    void Take(int& pRenames, int& pWrites) {
        pRenames = 0;
        pWrites = 0;
        alignas(struct inotify_event) char lBuffer[8192];
        for (;;) {
            ssize_t lRead = read(mDescriptor, lBuffer, sizeof lBuffer);
            if (lRead <= 0) break;
            for (ssize_t lAt = 0; lAt < lRead;) {
                struct inotify_event const* lEvent = reinterpret_cast<struct inotify_event const*>(lBuffer + lAt);
                if (lEvent->len > 0 && mName == lEvent->name) {
                    if (lEvent->mask & IN_MOVED_TO) ++pRenames;
                    if (lEvent->mask & IN_CLOSE_WRITE) ++pWrites;
                }
                lAt += static_cast<ssize_t>(sizeof(struct inotify_event) + lEvent->len);
            }
        }
    }

private:
    std::string mName;
    int mDescriptor;
};

}  // namespace settingstest
