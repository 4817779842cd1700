// KVynReader: the base every file reader derives from. The import front
// holds one reader at a time and reaches it only through these slots: open,
// options, read, close, and the error id and message it translates. The
// base also gives the duplicate-name check format readers run on the nodes
// they built.
#pragma once

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"

class KStreamOptions;

namespace vynsdk_400 {

class KVynNode;
class KVynScene;
class KVynSdkManager;

class KVynReader {
public:
    enum EError {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eWrongPassword = 5,
        eStreamOptionsNotSet = 6,
        eUnidentifiedError = 7,
        eErrorCount = 8
    };

    explicit KVynReader(KVynSdkManager& pManager);
    virtual ~KVynReader();

    // ---- Virtual operations, after the destructors
    virtual bool FileOpen(char const* pName) = 0;
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // New options; the caller owns them. With pParseFile the reader may look
    // into the open file to fill them.
    virtual KStreamOptions* GetReadOptions(bool pParseFile) = 0;
    virtual bool Read(KVynScene& pScene, KStreamOptions* pOptions) = 0;
    // True when no two nodes of the subtree share a name (case counts).
    // Otherwise each repeated name is appended once to pNames, after a line
    // break and four blanks, and the result is false. A null node passes.
    virtual bool CheckDuplicateNodeNames(KVynNode* pNode, KString& pNames);

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }
    // The free text the last operation left for the front.
    void GetMessage(KString& pMessage) const { pMessage = mMessage; }
    void ClearMessage() { mMessage = ""; }

    KVynSdkManager& GetSdkManager() const { return mManager; }

    static char const* const sErrorTable[eErrorCount];

protected:
    KVynSdkManager& mManager;
    KError mError;
    KString mMessage;

private:
    KVynReader(KVynReader const&) = delete;
    KVynReader& operator=(KVynReader const&) = delete;
};

}  // namespace vynsdk_400
