/*
 * Holds the settings of a native read or write and owns two of them, the take infos and the
 * password text. Reset, assignment and the destructor all go through ClearTakeInfo and
 * ClearPassword, so old takes are deleted and old password characters overwritten before anything
 * replaces them. The scene info pointer is merely copied or nulled here.
 */
#include "nativeio/kstreamoptionsvyn.h"

#include "scene/kvyntakeinfo.h"

namespace vynsdk_400 {

KCLASSID_IMPLEMENT(KStreamOptionsVyn, KStreamOptions, "KStreamOptionsVyn", -1)

KStreamOptionsVyn::KStreamOptionsVyn()
    : mSceneInfo(nullptr), mPasswordEnable(false), mTemplate(false), mOptions{}, mContentCounts{} {
    // The qualified call states what happens anyway: during construction a derived class's
    // override would not run. It also turns on the options that the initializer list left false.
    KStreamOptionsVyn::Reset();
}

KStreamOptionsVyn::~KStreamOptionsVyn() {
    ClearTakeInfo();
    ClearPassword();
}

KStreamOptionsVyn* KStreamOptionsVynCreate() { return new KStreamOptionsVyn; }

bool KStreamOptionsVyn::Is(int pClassId) const {
    return pClassId == StaticClassId() || pClassId == KStreamOptions::StaticClassId() ||
           pClassId == KObject::StaticClassId() || pClassId == KPlug::StaticClassId();
}

void KStreamOptionsVyn::ClearTakeInfo() {
    for (int i = 0; i < mTakeInfo.GetCount(); ++i) delete mTakeInfo[i];
    mTakeInfo.Clear();
}

void KStreamOptionsVyn::ClearPassword() {
    // The text is overwritten before it goes: a password does not linger in
    // freed memory.
    for (unsigned i = 0; i < mPassword.GetLen(); ++i) mPassword[i] = '\0';
    mPassword.Empty();
}

void KStreamOptionsVyn::Reset() {
    KStreamOptions::Reset();
    ClearTakeInfo();
    mCurrentTakeName.Empty();
    // Never deleted here: the options do not own the scene info.
    mSceneInfo = nullptr;
    mPasswordEnable = false;
    ClearPassword();
    mTemplate = false;
    for (int i = 0; i < kContentCountCount; ++i) mContentCounts[i] = 0;
    for (int i = 0; i < kOptionCount; ++i) mOptions[i] = i != kNodeAnimation && i != kEmbedMedia;
}

KStreamOptionsVyn& KStreamOptionsVyn::operator=(KStreamOptionsVyn const& pOther) {
    // Self-assignment has to stop here, since ClearTakeInfo would delete the very takes the loop
    // then copies.
    if (this == &pOther) return *this;
    KStreamOptions::operator=(pOther);
    ClearTakeInfo();
    for (int i = 0; i < pOther.mTakeInfo.GetCount(); ++i) {
        KVynTakeInfo const* lTake = pOther.mTakeInfo[i];
        // Each side deletes its own list, so the takes are cloned. Null entries are dropped, which
        // shifts later takes down.
        if (lTake) mTakeInfo.Add(new KVynTakeInfo(*lTake));
    }
    mSceneInfo = pOther.mSceneInfo;
    mCurrentTakeName = pOther.mCurrentTakeName;
    mPasswordEnable = pOther.mPasswordEnable;
    ClearPassword();
    mPassword = pOther.mPassword;
    mTemplate = pOther.mTemplate;
    for (int i = 0; i < kContentCountCount; ++i) mContentCounts[i] = pOther.mContentCounts[i];
    for (int i = 0; i < kOptionCount; ++i) mOptions[i] = pOther.mOptions[i];
    return *this;
}

void KStreamOptionsVyn::SetOption(EOption pOption, bool pValue) {
    // The enum is based on int, so any number can arrive: with 12 options, -1 or 12 is dropped
    // before it can index the array.
    if (pOption < 0 || pOption >= kOptionCount) return;
    mOptions[pOption] = pValue;
}

bool KStreamOptionsVyn::GetOption(EOption pOption) const {
    if (pOption < 0 || pOption >= kOptionCount) return false;
    return mOptions[pOption];
}

void KStreamOptionsVyn::SetContentCount(EContentCount pCount, int pValue) {
    if (pCount < 0 || pCount >= kContentCountCount) return;
    mContentCounts[pCount] = pValue;
}

int KStreamOptionsVyn::GetContentCount(EContentCount pCount) const {
    // An index outside the table reads 0, just like a count that was never set.
    if (pCount < 0 || pCount >= kContentCountCount) return 0;
    return mContentCounts[pCount];
}

}  // namespace vynsdk_400
