// The readers under test open files by name: each input is written to a
// file in one private directory per run, removed at exit with all it holds
// (media a reader extracted beside its input included).
#pragma once

#include <ftw.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzinput {

struct State {
    std::string mDirectory;
};

inline State& GetState() {
    static State sState;
    return sState;
}

inline int RemoveEntry(char const* pPath, struct stat const*, int, struct FTW*) { return remove(pPath); }

inline void RemoveAll() {
    State& lState = GetState();
    // Depth first and without following links: the directory is ours alone.
    if (!lState.mDirectory.empty()) nftw(lState.mDirectory.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// The private directory, made on first use; empty when it cannot be made.
inline std::string const& Directory() {
    State& lState = GetState();
    if (lState.mDirectory.empty()) {
        char const* lBase = getenv("TMPDIR");
        std::string lTemplate = std::string(lBase && *lBase ? lBase : "/tmp") + "/vynfuzz-XXXXXX";
        if (mkdtemp(&lTemplate[0])) {
            lState.mDirectory = lTemplate;
            atexit(RemoveAll);
        }
    }
    return lState.mDirectory;
}

// The path of a file of this name in the private directory (empty when
// there is none).
inline std::string PathOf(char const* pName) {
    std::string const& lDirectory = Directory();
    return lDirectory.empty() ? std::string() : lDirectory + "/" + pName;
}

// Writes the bytes to the named file; its path, or empty on failure.
inline std::string WriteInput(char const* pName, uint8_t const* pData, size_t pSize) {
    std::string lPath = PathOf(pName);
    if (lPath.empty()) return lPath;
    // Unlinked first: truncating a file just written makes some file
    // systems flush it.
    unlink(lPath.c_str());
    FILE* lFile = fopen(lPath.c_str(), "wb");
    if (!lFile) return std::string();
    bool lWritten = pSize == 0 || fwrite(pData, 1, pSize, lFile) == pSize;
    if (fclose(lFile) != 0 || !lWritten) return std::string();
    return lPath;
}

}  // namespace fuzzinput
