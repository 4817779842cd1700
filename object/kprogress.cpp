/*
 * Holds a status text and a pair of cancel flags, while most other reports are dropped or answered
 * with 0. SetStatus, also reached through WaitBegin, fills the title that GetProgressTitle
 * returns. An operation polls GetCancelCommand to learn whether SetCancelCommand was called, and
 * ProgressClear resets both flags between runs.
 */
#include "object/kprogress.h"

namespace {
// Constant-initialised: safe to use from any static initialiser.
IProgress* gGlobalProgress = nullptr;
}  // namespace

IProgress* KProgressCreate() { return static_cast<IProgress*>(new KProgress); }

IProgress* KGetGlobalProgress() {
    if (!gGlobalProgress) gGlobalProgress = KProgressCreate();
    return gGlobalProgress;
}

KProgress::KProgress() : mPercent(0), mCancelRequested(false), mCancelPolled(false) {
    SetDefaultPixmapFilename();
    ProgressClear();
}

KProgress::~KProgress() {
    mListeners[0].RemoveAll();
    // Compared as IProgress because the two bases sit at different addresses; destroying any other
    // reporter leaves the global one in place.
    if (gGlobalProgress == static_cast<IProgress*>(this)) gGlobalProgress = nullptr;
}

void* KProgress::IQuery(unsigned long pInterfaceId, int) {
    switch (pInterfaceId) {
        case 0:
        case IRegister::kInterfaceId:
            // The type is lost in the void pointer, so the cast must pick the base here; the
            // caller has to cast back to that same interface.
            return static_cast<IRegister*>(this);
        case IProgress::kInterfaceId:
            return static_cast<IProgress*>(this);
        default:
            return nullptr;
    }
}

void KProgress::Destroy(int) { delete this; }

int KProgress::Register(int, ICallback*, KCallbackFunction, int) { return 0; }
int KProgress::Unregister(int, ICallback*, KCallbackFunction) { return 0; }

int KProgress::SetProgressInfo(char const*, char const*, int) { return 0; }
int KProgress::SetProgressTitle(char const*) { return 0; }
int KProgress::SetProgressValue(char const*) { return 0; }
// The percent is dropped: after SetProgressPercent(50), GetProgressPercent still returns 0.
int KProgress::SetProgressPercent(int) { return 0; }

char const* KProgress::GetProgressTitle() { return mTitle; }
char const* KProgress::GetProgressValue() { return mValue; }
int KProgress::GetProgressPercent() { return mPercent; }

void KProgress::SetDefaultPixmapFilename() {}
void KProgress::SetPixmapFilename(char const*) {}
char const* KProgress::GetPixmapFilename() { return ""; }

void KProgress::ProgressAddSteps(int) {}
void KProgress::ProgressStep(int) {}

void KProgress::ProgressClear() {
    mPercent = 0;
    mCancelRequested = false;
    mCancelPolled = false;
}

bool KProgress::GetCancelCommand() {
    mCancelPolled = true;
    // Polling does not consume the request, so later polls also return true until ProgressClear.
    return mCancelRequested;
}

bool KProgress::GetCanCancelCommand() { return mCancelPolled; }
void KProgress::SetCancelCommand() { mCancelRequested = true; }

void KProgress::ProgressBegin() {}
void KProgress::ProgressDone() {}

void KProgress::WaitBegin(char const* pText) { SetStatus(pText); }
// The text from WaitBegin stays until the next SetStatus or ClearStatus.
void KProgress::WaitDone() {}

void KProgress::SetStatus(char const* pText) {
    // A null text reads as empty rather than leaving the title in error.
    mTitle = pText ? pText : "";
    mValue.Empty();
}

void KProgress::ClearStatus() {
    mTitle.Empty();
    mValue.Empty();
}

void KProgress::DivideSection(int) {}
void KProgress::UpdateSection(char const*, char const*) {}
void KProgress::CloseSection() {}

int KProgress::ComputePercent(int) { return 0; }
