/*
 * Collects notifications as entries, each with a kind, a description and a list of details, and
 * passes them to the output calls and, on request, to a log file. InitAccumulator makes the log
 * and starts the output, entries are then added and sent by index, and ClearAccumulator stops the
 * output before it drops entries and log. An index holds only until the entries are cleared.
 */
#include "nativeio/kvynusernotification.h"

#include "kernel/base/kbaselib.h"
#include "kernel/io/kpath.h"

namespace vynsdk_400 {

KVynUserNotification::AccumulatorEntry::~AccumulatorEntry() {
    for (int i = 0; i < mDetails.GetCount(); ++i) delete mDetails[i];
}

KVynUserNotification::KVynUserNotification(KString const& pLogFileName, KString const& pLogHeader)
    : mLogFileName(pLogFileName), mLogHeader(pLogHeader) {}

KVynUserNotification::~KVynUserNotification() {
    ClearEntries();
    mLog.reset();
}

// The array holds owning pointers, so the entries are deleted before it is emptied.
void KVynUserNotification::ClearEntries() {
    for (int i = 0; i < mEntries.GetCount(); ++i) delete mEntries[i];
    mEntries.Clear();
}

void KVynUserNotification::GetLogFilePath(KString& pPath) {
    char lTemp[4096];
    if (GetTempPath(sizeof lTemp, lTemp) == 0) snprintf(lTemp, sizeof lTemp, "/tmp/");
    pPath = lTemp;
}

bool KVynUserNotification::PostTerminate() { return true; }

void KVynUserNotification::InitAccumulator() {
    KString lDirectory;
    GetLogFilePath(lDirectory);
    if (!lDirectory.IsEmpty() && lDirectory[lDirectory.GetLen() - 1] != '/') lDirectory += "/";
    // The log takes its path when made; the master directory is left as the
    // rest of the process knows it.
    KString const lMaster(KLib_GetMasterDirectory());
    KLib_SetMasterDirectory(lDirectory);
    mLog.reset(new VynLogFile(mLogFileName, mLogHeader, true, true));
    KLib_SetMasterDirectory(lMaster);
    ClearEntries();
    InitOutput();
    StartOutput();
}

void KVynUserNotification::ClearAccumulator() {
    StopOutput();
    TerminateOutput();
    ClearEntries();
    mLog.reset();
    PostTerminate();
}

int KVynUserNotification::AddEntry(KString const& pKind, KString const& pDescription) {
    mEntries.Add(new AccumulatorEntry(pKind, pDescription));
    return mEntries.GetCount() - 1;
}

// An empty detail is not stored, yet the entry is still sent. The log is bypassed here, as pNoLog
// is passed as true.
void KVynUserNotification::AddDetail(int pIndex, KString pDetail, bool pOutputType) {
    if (pIndex < 0 || pIndex >= mEntries.GetCount()) return;
    if (!pDetail.IsEmpty()) mEntries[pIndex]->AddDetail(pDetail);
    SendToOutput(pOutputType, pIndex, true);
}

bool KVynUserNotification::Output(int pIndex, bool pNoLog) { return SendToOutput(true, pIndex, pNoLog); }

KVynUserNotification::AccumulatorEntry const* KVynUserNotification::GetEntry(int pIndex) const {
    return pIndex >= 0 && pIndex < mEntries.GetCount() ? mEntries[pIndex] : nullptr;
}

// An index out of range, such as -1, selects all entries. The result is that of the output call
// alone, whether or not anything is logged. The log gets one line per detail, in the form "[Kind]
// Description detail", so an entry without details writes none.
bool KVynUserNotification::SendToOutput(bool pOutputType, int pIndex, bool pNoLog) {
    bool const lAll = pIndex < 0 || pIndex >= mEntries.GetCount();
    bool const lResult = lAll ? SendAllEntries(mEntries, pOutputType) : SendEntry(*mEntries[pIndex], pOutputType);
    if (pNoLog || !mLog) return lResult;
    int const lFirst = lAll ? 0 : pIndex;
    int const lEnd = lAll ? mEntries.GetCount() : pIndex + 1;
    for (int i = lFirst; i < lEnd; ++i) {
        AccumulatorEntry const* lEntry = mEntries[i];
        for (int d = 0; d < lEntry->GetDetailsCount(); ++d) {
            KString lLine = KString("[") + lEntry->GetKind() + "] " + lEntry->GetDescription() + " " +
                            *lEntry->GetDetail(d);
            *mLog += lLine;
        }
    }
    return lResult;
}

}  // namespace vynsdk_400
