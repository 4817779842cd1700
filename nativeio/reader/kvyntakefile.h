// Take files: a take of a native file may keep its animation in a file of
// its own, named relative to the file's directory. Such a file is only ever
// read, and only when its name stays inside the directory tree of the file
// that names it.
#pragma once

#include <string>

#include "kernel/vyn/kvyn.h"

namespace vynsdk_400 {

// A token file that opens its bottom file for reading only, so that not even
// the token layer's upgrade of an old main section writes to it.
class KVynReadOnlyProject : public KVyn {
protected:
    KChainedFile* NewBottomFile() override;
};

// The real directory of a file; empty when it cannot be had.
std::string KVynRealDirectoryOf(char const* pFilePath);

// The real path of a take file, when its name is relative and, links
// resolved, names a regular file inside pRoot's tree (pRoot a real directory
// path as KVynRealDirectoryOf gives); empty otherwise.
std::string KVynConfinedTakeFilePath(std::string const& pRoot, char const* pName);

}  // namespace vynsdk_400
