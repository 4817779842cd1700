// KVynIO: the common base of the importer and the exporter. It keeps the
// file name, the front's error holder over one table shared by both fronts,
// the message the last reader or writer left, and the stream options through
// which a running native read or write reports its progress.
#pragma once

#include "kernel/base/kerror.h"
#include "kernel/strings/kstring.h"

class KStreamOptions;

namespace vynsdk_400 {

class KVynSdkManager;

class KVynIO {
public:
    // Error ids of the front.
    enum EError {
        eFileCorrupted = 0,
        eFileVersionNotSupportedYet = 1,
        eFileVersionNotSupportedAnymore = 2,
        eFileNotOpened = 3,
        eFileNotCreated = 4,
        eOutOfDiskSpace = 5,
        eUninitializedFilename = 6,
        eUnidentifiedError = 7,
        eIndexOutOfRange = 8,
        ePasswordError = 9,
        eStreamOptionsNotSet = 10,
        eErrorCount = 11
    };

    explicit KVynIO(KVynSdkManager& pSdkManager);

    // Stores the file name; true.
    virtual bool Initialize(char const* pFileName);
    virtual KString GetFileName();
    // Relays a report to the current options' progress callback: the
    // message, then " - " and the detail when the detail is given and not
    // empty. Nothing without current options.
    virtual void ProgressUpdate(char const* pTitle, char const* pMessage, char const* pDetail, float pPercentage);
    virtual ~KVynIO();

    KError& GetError() { return mError; }
    int GetLastErrorID() const { return mError.GetLastErrorID(); }
    char const* GetLastErrorString() const { return mError.GetLastErrorString(); }
    void GetMessage(KString& pMessage) const { pMessage = mMessage; }

    // The native version the fronts write: 6.0.0.
    static void GetCurrentVersion(int& pMajor, int& pMinor, int& pRevision);

    // The options of the native read or write under way, or null; not owned.
    KStreamOptions* GetCurrentStreamOptions() const { return mCurrentStreamOptions; }
    void SetCurrentStreamOptions(KStreamOptions* pOptions) { mCurrentStreamOptions = pOptions; }

    KVynSdkManager& GetSdkManager() const { return mSdkManager; }

    static char const* const sErrorTable[eErrorCount];

protected:
    // The fronts copy the message of their reader or writer after each run.
    void SetMessage(KString const& pMessage) { mMessage = pMessage; }

    KError mError;
    KString mFileName;
    KVynSdkManager& mSdkManager;
    KStreamOptions* mCurrentStreamOptions;
    KString mMessage;

private:
    KVynIO(KVynIO const&) = delete;
    KVynIO& operator=(KVynIO const&) = delete;
};

}  // namespace vynsdk_400
