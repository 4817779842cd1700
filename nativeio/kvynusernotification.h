// A collector of warnings for the user. An application derives from it to
// present the entries; this class keeps the entries (a kind, a description
// and details) and appends them to a log file when the accumulation ends.
#pragma once

#include <memory>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/io/vynlogfile.h"
#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynUserNotification {
public:
    class AccumulatorEntry {
    public:
        AccumulatorEntry(KString const& pKind, KString const& pDescription) : mKind(pKind), mDescription(pDescription) {}
        ~AccumulatorEntry();
        KString const& GetKind() const { return mKind; }
        KString const& GetDescription() const { return mDescription; }
        int GetDetailsCount() const { return mDetails.GetCount(); }
        KString const* GetDetail(int pIndex) const { return mDetails[pIndex]; }
        void AddDetail(KString const& pDetail) { mDetails.Add(new KString(pDetail)); }

    private:
        AccumulatorEntry(AccumulatorEntry const&) = delete;
        AccumulatorEntry& operator=(AccumulatorEntry const&) = delete;

        KString mKind;
        KString mDescription;
        KArrayTemplate<KString*> mDetails;
    };

    KVynUserNotification(KString const& pLogFileName, KString const& pLogHeader);
    virtual ~KVynUserNotification();

    // The log's directory: the temporary directory unless overridden.
    virtual void GetLogFilePath(KString& pPath);
    virtual void InitOutput() = 0;
    virtual void TerminateOutput() = 0;
    virtual void StartOutput() = 0;
    // An index outside the entries presents them all. Without pNoLog the
    // presented entries are logged, one line per detail; while no log
    // exists those lines are dropped.
    virtual bool SendToOutput(bool pOutputType, int pIndex, bool pNoLog);
    virtual bool SendEntry(AccumulatorEntry const& pEntry, bool pOutputType) = 0;
    virtual bool SendAllEntries(KArrayTemplate<AccumulatorEntry*> const& pEntries, bool pOutputType) = 0;
    virtual void StopOutput() = 0;
    virtual bool PostTerminate();

    // Opens the log and starts from no entries. The process-wide master
    // directory is used to place the log and is given back its value at once.
    void InitAccumulator();
    // Ends the presentation, drops the entries and writes the log.
    void ClearAccumulator();
    int AddEntry(KString const& pKind, KString const& pDescription);
    // Nothing for an index outside the entries; an empty detail is not kept.
    void AddDetail(int pIndex, KString pDetail, bool pOutputType);
    bool Output(int pIndex, bool pNoLog);

    int GetNbEntries() const { return mEntries.GetCount(); }
    AccumulatorEntry const* GetEntry(int pIndex) const;
    bool HasLog() const { return mLog != nullptr; }
    VynLogFile* GetLog() const { return mLog.get(); }

private:
    KVynUserNotification(KVynUserNotification const&) = delete;
    KVynUserNotification& operator=(KVynUserNotification const&) = delete;

    void ClearEntries();

    KString mLogFileName;
    KString mLogHeader;
    std::unique_ptr<VynLogFile> mLog;
    KArrayTemplate<AccumulatorEntry*> mEntries;
};

}  // namespace vynsdk_400
