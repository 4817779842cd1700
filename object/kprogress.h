// Progress reporting. Long operations report to an IProgress; KProgress is a
// quiet reporter that keeps a status text and the cancel flags and lets every
// step and section call pass, so reporting costs one virtual call.
#pragma once

#include "kernel/strings/kstring.h"
#include "object/iregister.h"

class IProgress : public IKObject {
public:
    enum { kInterfaceId = 12 };

    virtual int SetProgressInfo(char const* pText, char const* pValue, int pPercent) = 0;
    virtual int SetProgressTitle(char const* pTitle) = 0;
    virtual int SetProgressValue(char const* pValue) = 0;
    virtual int SetProgressPercent(int pPercent) = 0;
    virtual char const* GetProgressTitle() = 0;
    virtual char const* GetProgressValue() = 0;
    virtual int GetProgressPercent() = 0;
    virtual void SetDefaultPixmapFilename() = 0;
    virtual void SetPixmapFilename(char const* pFilename) = 0;
    virtual char const* GetPixmapFilename() = 0;
    virtual void ProgressAddSteps(int pSteps) = 0;
    virtual void ProgressStep(int pSteps) = 0;
    virtual void ProgressClear() = 0;
    // Polls for a cancel request (and records that the operation polls).
    virtual bool GetCancelCommand() = 0;
    // Whether the running operation has polled for cancellation.
    virtual bool GetCanCancelCommand() = 0;
    virtual void SetCancelCommand() = 0;
    virtual void ProgressBegin() = 0;
    virtual void ProgressDone() = 0;
    virtual void WaitBegin(char const* pText) = 0;
    virtual void WaitDone() = 0;
    virtual void SetStatus(char const* pText) = 0;
    virtual void ClearStatus() = 0;
    virtual void DivideSection(int pCount) = 0;
    virtual void UpdateSection(char const* pText, char const* pValue) = 0;
    virtual void CloseSection() = 0;
};

class KProgress : public IRegister, public IProgress {
public:
    KProgress();
    ~KProgress() override;

    // 0 and 3: the IRegister face; 12: the IProgress face; else null.
    void* IQuery(unsigned long pInterfaceId, int pParam) override;
    void Destroy(int pLocal) override;
    // Listeners are not kept by this reporter.
    int Register(int pEventType, ICallback* pCallback, KCallbackFunction pFunction, int pParam) override;
    int Unregister(int pEventType, ICallback* pCallback, KCallbackFunction pFunction) override;

    int SetProgressInfo(char const* pText, char const* pValue, int pPercent) override;
    int SetProgressTitle(char const* pTitle) override;
    int SetProgressValue(char const* pValue) override;
    int SetProgressPercent(int pPercent) override;
    char const* GetProgressTitle() override;
    char const* GetProgressValue() override;
    int GetProgressPercent() override;
    void SetDefaultPixmapFilename() override;
    void SetPixmapFilename(char const* pFilename) override;
    char const* GetPixmapFilename() override;
    void ProgressAddSteps(int pSteps) override;
    void ProgressStep(int pSteps) override;
    void ProgressClear() override;
    bool GetCancelCommand() override;
    bool GetCanCancelCommand() override;
    void SetCancelCommand() override;
    void ProgressBegin() override;
    void ProgressDone() override;
    void WaitBegin(char const* pText) override;
    void WaitDone() override;
    void SetStatus(char const* pText) override;
    void ClearStatus() override;
    void DivideSection(int pCount) override;
    void UpdateSection(char const* pText, char const* pValue) override;
    void CloseSection() override;

    int ComputePercent(int pValue);

private:
    KProgress(KProgress const&) = delete;
    KProgress& operator=(KProgress const&) = delete;

    KString mTitle;
    KString mValue;
    int mPercent;
    bool mCancelRequested;
    bool mCancelPolled;
    RegisterEntryList mListeners[3];
};

// A new reporter, by its IProgress face; Destroy(0) deletes it.
IProgress* KProgressCreate();
// The process-wide reporter, made on first use; destroying it lets the next
// call make a new one.
IProgress* KGetGlobalProgress();
