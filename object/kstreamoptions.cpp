/*
 * Keeps each callback slot filled with a callable function, so that ProgressUpdate and Message can
 * call without a null test. Reset fills the slots, the setters replace null with an empty
 * function, and assignment copies from slots that already follow the rule.
 */
#include "object/kstreamoptions.h"

KCLASSID_IMPLEMENT(KStreamOptions, KObject, "KStreamOptions", -1)

void EmptyProgressUpdateCallback(char const*, char const*, float) {}

int EmptyMessageCallback(char const*, char const*, char const*, char const*, char const*, int pDefault) {
    return pDefault;
}

// The message slots start as null and become callable only through the Reset below.
KStreamOptions::KStreamOptions() : mProgressCallback(EmptyProgressUpdateCallback), mMessageCallbacks{} {
    // Non-virtual here: a subclass is not built yet and resets itself.
    KStreamOptions::Reset();
}

KStreamOptions::~KStreamOptions() {}

void KStreamOptions::Reset() {
    mProgressCallback = EmptyProgressUpdateCallback;
    for (kStreamMessageCallback& lCallback : mMessageCallbacks) lCallback = EmptyMessageCallback;
}

KStreamOptions& KStreamOptions::operator=(KStreamOptions const& pOther) {
    if (this == &pOther) return *this;
    mProgressCallback = pOther.mProgressCallback;
    for (int i = 0; i < kMessageCallbackCount; ++i) mMessageCallbacks[i] = pOther.mMessageCallbacks[i];
    return *this;
}

void KStreamOptions::SetProgressCallback(kStreamProgressCallback pCallback) {
    mProgressCallback = pCallback ? pCallback : EmptyProgressUpdateCallback;
}

void KStreamOptions::SetMessageCallback(int pIndex, kStreamMessageCallback pCallback) {
    // Without this test a bad index would write outside the three slots.
    if (pIndex < 0 || pIndex >= kMessageCallbackCount) return;
    mMessageCallbacks[pIndex] = pCallback ? pCallback : EmptyMessageCallback;
}

kStreamMessageCallback KStreamOptions::GetMessageCallback(int pIndex) const {
    if (pIndex < 0 || pIndex >= kMessageCallbackCount) return EmptyMessageCallback;
    return mMessageCallbacks[pIndex];
}

void KStreamOptions::ProgressUpdate(char const* pTitle, char const* pText, float pPercent) const {
    mProgressCallback(pTitle, pText, pPercent);
}

// Goes through GetMessageCallback instead of the array, so a bad index is still callable: index 3
// with default 1 reaches EmptyMessageCallback and gives 1.
int KStreamOptions::Message(int pIndex, char const* pCaption, char const* pText, char const* pButton1,
                            char const* pButton2, char const* pButton3, int pDefault) const {
    return GetMessageCallback(pIndex)(pCaption, pText, pButton1, pButton2, pButton3, pDefault);
}
