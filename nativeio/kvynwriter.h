// KVynWriter: the base every file writer derives from. The export front
// holds one writer at a time and reaches it only through these slots:
// create, options, write, close, and the error id and message it
// translates. The base also gives two node checks writers run before
// writing: the single selected node at the end of a chain from the root,
// and names holding blanks.
#pragma once

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"

class KStreamOptions;

namespace vynsdk_400 {

class KVynNode;
class KVynScene;
class KVynSdkManager;

class KVynWriter {
public:
    enum EError {
        eFileCorrupted = 0,
        eFileNotOpened = 1,
        eFileNotCreated = 2,
        eOutOfDiskSpace = 3,
        eStreamOptionsNotSet = 4,
        eUnidentifiedError = 5,
        eErrorCount = 6
    };

    explicit KVynWriter(KVynSdkManager& pManager);
    virtual ~KVynWriter();

    // ---- Virtual operations, after the destructors
    virtual bool FileCreate(char const* pName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // New options; the caller owns them.
    virtual KStreamOptions* GetWriteOptions() = 0;
    virtual bool Write(KVynScene& pScene, KStreamOptions* pOptions) = 0;
    // Follows the chain of only children from the root's only child down to
    // the first node that is itself selected; null when the root or a node
    // on the way does not have exactly one child.
    virtual KVynNode* FindRootNode(KVynScene& pScene);
    // False when the name of the node or of any node below it holds a
    // blank, a tab or a line break; each such name is appended to pNames
    // after a line break and four blanks, node before children, children in
    // order. The whole subtree is always visited. A null node passes.
    virtual bool CheckSpaceInNodeNameRecursive(KVynNode* pNode, KString& pNames);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }
    // The free text the last operation left for the front.
    void GetMessage(KString& pMessage) const { pMessage = mMessage; }
    void ClearMessage() { mMessage = ""; }
    // The name the file will end up with when the front writes it under a
    // temporary name and renames it once complete; empty when the file is
    // created where it stays. Writers that name companion files after the
    // file (material libraries) use it.
    void SetTargetFileName(char const* pName) { mTargetFileName = pName ? pName : ""; }
    char const* GetTargetFileName() const { return mTargetFileName.ToChars(); }

    KVynSdkManager& GetSdkManager() const { return mManager; }

    static char const* const sErrorTable[eErrorCount];

protected:
    KVynSdkManager& mManager;
    KError mError;
    KString mMessage;
    KString mTargetFileName;

private:
    KVynWriter(KVynWriter const&) = delete;
    KVynWriter& operator=(KVynWriter const&) = delete;
};

}  // namespace vynsdk_400
