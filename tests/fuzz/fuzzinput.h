// The readers under test open files by name: each input is written to a
// file in one private directory per run, removed with its files at exit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace fuzzinput {

struct State {
    std::string mDirectory;
    std::set<std::string> mFiles;
};

inline State& GetState() {
    static State sState;
    return sState;
}

inline void RemoveAll() {
    State& lState = GetState();
    for (std::string const& lFile : lState.mFiles) unlink(lFile.c_str());
    if (!lState.mDirectory.empty()) rmdir(lState.mDirectory.c_str());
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
// there is none); the file is removed at exit.
inline std::string PathOf(char const* pName) {
    std::string const& lDirectory = Directory();
    if (lDirectory.empty()) return std::string();
    std::string lPath = lDirectory + "/" + pName;
    GetState().mFiles.insert(lPath);
    return lPath;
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
