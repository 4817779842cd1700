// The texture copy the geometry writers share: a map's file placed beside
// the file written, so that the two travel together.
//
// Names of maps come from the files a scene was read from, so a copy or an
// embedding could disclose any file the process can read. Only a regular
// file inside the folder tree of the file written (or of the scene's source
// file, when the caller knows it) is taken; the path is resolved with every
// link followed and then reopened from the tree's top without following one,
// so no link leads out of the tree. Anything else keeps its reference and is
// counted, for one warning.
#pragma once

#include <string>
#include <vector>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynTextureCopy {
public:
    enum EAdmission {
        eAdmitted = 0,
        // Not there, not a regular file, or not readable.
        eMissing = 1,
        // Resolves to a place outside every tree.
        eOutside = 2
    };

    KVynTextureCopy() = default;
    // The trees of the two files, as they stand now; the refused count
    // starts over. pSourceFile may be null or empty.
    KVynTextureCopy(char const* pWrittenFile, char const* pSourceFile);
    void Reset(char const* pWrittenFile, char const* pSourceFile = nullptr);

    // pPath as the process resolves it (a relative one against the working
    // directory). With eAdmitted, pDescriptor is the file opened for reading
    // without blocking (the caller closes it); otherwise it is -1.
    EAdmission Open(char const* pPath, int& pDescriptor) const;
    EAdmission Check(char const* pPath) const;

    // Copies pPath into the written file's folder under its own name; a file
    // already standing under that name is kept. Only an admitted file is
    // copied, and a copy cut short never stands under the texture's name.
    // False when nothing was copied: a file outside the trees is counted
    // (see AppendRefusedWarning); other failures append a warning line.
    bool Copy(char const* pPath, KString& pMessage);

    // One more file refused for lying outside the trees.
    void CountRefused(char const* pPath);
    int GetRefusedCount() const { return mRefusedCount; }
    // When files were refused, one line: pWhat, the trees, pDone, the count
    // and the first file, e.g. 'Texture files outside the folder tree of
    // "/out" not copied, kept as references: 2 (the first "/etc/passwd")'
    // with pEnd after it. The count starts over.
    void AppendRefusedWarning(KString& pMessage, char const* pWhat, char const* pDone, char const* pEnd);

    // The folder trees, resolved; none when the written file's folder does
    // not exist.
    std::vector<std::string> const& GetTrees() const { return mTrees; }

private:
    void AddTreeOf(char const* pFile);

    std::string mWrittenFile;
    std::vector<std::string> mTrees;
    int mRefusedCount = 0;
    std::string mFirstRefused;
};

// One copy under the rule above, for a writer that copies one texture at a
// time: a file outside the trees gets its own warning line.
bool KVynCopyTextureBeside(char const* pPath, char const* pWrittenFile, KString& pMessage,
                           char const* pSourceFile = nullptr);

}  // namespace vynsdk_400
