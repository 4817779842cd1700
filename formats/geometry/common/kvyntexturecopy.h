// The texture copy the geometry writers share: a map's file placed beside
// the file written, so that the two travel together.
//
// Names of maps come from the files a scene was read from, so a copy or an
// embedding could disclose any file the process can read. Only a regular
// file inside the folder tree of the file written, or of the file the name
// itself was read from (its admitted tree), is taken; a name without one
// (set by the caller) falls back on the scene's source file, when the caller
// knows it. The path is resolved with every link followed and then reopened
// from the tree's top without following one, so no link leads out of the
// tree, and the caller reads the descriptor so opened, never the name again.
// Anything else keeps its reference and is counted, for one warning.
#pragma once

#include <string>
#include <unordered_map>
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
    // directory), admitted by the written file's tree or by pTree, the
    // folder the name was read from (null or empty: the source file's). With
    // eAdmitted, pDescriptor is the file opened for reading without blocking
    // (the caller closes it); otherwise it is -1.
    EAdmission Open(char const* pPath, char const* pTree, int& pDescriptor) const;
    EAdmission Open(char const* pPath, int& pDescriptor) const { return Open(pPath, nullptr, pDescriptor); }
    EAdmission Check(char const* pPath, char const* pTree = nullptr) const;

    // Copies pPath into the written file's folder under its own name; a file
    // already standing under that name is kept. Only an admitted file is
    // copied, from the descriptor it was admitted by, and a copy cut short
    // never stands under the texture's name. False when nothing was copied:
    // a file outside the trees is counted (see AppendRefusedWarning); other
    // failures append a warning line.
    bool Copy(char const* pPath, char const* pTree, KString& pMessage);
    bool Copy(char const* pPath, KString& pMessage) { return Copy(pPath, nullptr, pMessage); }

    // One more file refused for lying outside the trees (pTree as for Open).
    void CountRefused(char const* pPath, char const* pTree = nullptr);
    int GetRefusedCount() const { return mRefusedCount; }
    // When files were refused, one line: pWhat, the written file's tree and
    // those the refused names were read from, pDone, the count
    // and the first file, e.g. 'Texture files outside the folder tree of
    // "/out" not copied, kept as references: 2 (the first "/etc/passwd")'
    // with pEnd after it. The count starts over.
    void AppendRefusedWarning(KString& pMessage, char const* pWhat, char const* pDone, char const* pEnd);

    // The written file's and the source file's folder trees, resolved; none
    // when neither folder exists.
    std::vector<std::string> const& GetTrees() const { return mTrees; }

    // For tests: called with the path of every admitted file once it is
    // open and before its bytes are read (null: none).
    static void SetReadHook(void (*pHook)(char const* pPath));
    // Callers reading an admitted descriptor call it first.
    static void BeforeRead(char const* pPath);

private:
    // The resolved folder pTree stands for, "" when it is not there.
    std::string const& OwnTree(char const* pTree) const;

    std::string mWrittenFile;
    std::vector<std::string> mTrees;
    // Resolved: the written file's folder and the source file's ("" when
    // not there).
    std::string mWrittenTree;
    std::string mSourceTree;
    mutable std::unordered_map<std::string, std::string> mOwnTrees;
    int mRefusedCount = 0;
    std::string mFirstRefused;
    // The trees the refused names could have come from, first seen first.
    std::vector<std::string> mRefusedTrees;
};

// One copy under the rule above, for a writer that copies one texture at a
// time: a file outside the trees gets its own warning line.
bool KVynCopyTextureBeside(char const* pPath, char const* pWrittenFile, KString& pMessage,
                           char const* pSourceFile = nullptr, char const* pTree = nullptr);

}  // namespace vynsdk_400
