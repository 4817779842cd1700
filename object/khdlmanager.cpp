#include "object/khdlmanager.h"

#include "object/kplug.h"

namespace {

// Constant-initialised, so usable whatever the order of static initialisers.
KHdlManager* gHdlManager = nullptr;
int gHdlManagerCount = 0;

}  // namespace

HdlKPlug const HdlPlugNull;

KHdlManager::KBatch KHdlManager::sBatch = {nullptr, pthread_t(), 0, nullptr, nullptr, 0, false};

KHdlManager::KHdlManager() : mFreeHead(nullptr), mMutex(nullptr), mMultithread(false) {}

KHdlManager::~KHdlManager() {
    Lock();
    for (KHdlSlot* lPage : mPages) delete[] lPage;
    mPages.clear();
    mFreeHead = nullptr;
    Unlock();
    if (mMutex) {
        pthread_mutex_destroy(mMutex);
        delete mMutex;
        mMutex = nullptr;
    }
}

void KHdlManager::Lock() {
    if (mMutex) pthread_mutex_lock(mMutex);
}

void KHdlManager::Unlock() {
    if (mMutex) pthread_mutex_unlock(mMutex);
}

void KHdlManager::InitMultithread() {
    if (mMultithread) return;
    pthread_mutexattr_t lAttr;
    pthread_mutexattr_init(&lAttr);
    pthread_mutexattr_settype(&lAttr, PTHREAD_MUTEX_RECURSIVE);
    mMutex = new pthread_mutex_t;
    pthread_mutex_init(mMutex, &lAttr);
    pthread_mutexattr_destroy(&lAttr);
    mMultithread = true;
}

KHdlSlot* KHdlManager::AllocateHdl(KPlug* pPlug, int pId) {
    Lock();
    KHdlSlot* lSlot = TakeSlot(pPlug, pId);
    Unlock();
    return lSlot;
}

KHdlSlot* KHdlManager::TakeSlot(KPlug* pPlug, int pId) {
    if (!mFreeHead) {
        KHdlSlot* lPage = new KHdlSlot[kSlotsPerPage];
        for (int i = 0; i < kSlotsPerPage; ++i) {
            lPage[i].mId = GlobalPlugDeadId;
            lPage[i].mPlug = nullptr;
            lPage[i].mNext = (i + 1 < kSlotsPerPage) ? &lPage[i + 1] : mFreeHead;
        }
        mPages.push_back(lPage);
        mFreeHead = lPage;
    }
    KHdlSlot* lSlot = mFreeHead;
    mFreeHead = lSlot->mNext;
    lSlot->mNext = nullptr;
    lSlot->mId = pId;
    lSlot->mPlug = pPlug;
    return lSlot;
}

void KHdlManager::AllocateHdlFor(KPlug* pPlug) {
    if (!pPlug) return;
    Lock();
    // Checked again under the lock: another thread may have asked first.
    if (int32_t const lId = pPlug->PendingId()) pPlug->mHdlWord = reinterpret_cast<uintptr_t>(TakeSlot(pPlug, lId));
    Unlock();
}

inline void KHdlManager::HoldInBatch(KPlug* pPlug, KHdlSlot* pSlot) {
    // The slot is the plug's own until it is on the free list: nobody else
    // writes it, so it is marked free here and linked later.
    if (pSlot->mId == GlobalPlugDeadId || pSlot->mPlug != pPlug) return;
    pSlot->mId = GlobalPlugDeadId;
    pSlot->mPlug = nullptr;
    pPlug->mHdlWord = 0;
    LinkInBatch(pSlot);
}

void KHdlManager::FreeHdl(KPlug* pPlug) {
    if (!pPlug) return;
    KHdlSlot* const lOwn = pPlug->HdlSlotOf();
    if (!lOwn) {
        // Never handed a handle: no slot to give back.
        pPlug->mHdlWord = 0;
        return;
    }
    if (InOwnBatch(this))
        HoldInBatch(pPlug, lOwn);
    else
        FreeLocked(pPlug);
}

void KHdlManager::ReleaseHdl(KPlug* pPlug) {
    KHdlSlot* const lOwn = pPlug->HdlSlotOf();
    // Slots come from the process-wide manager only, so it exists.
    if (InOwnBatch(gHdlManager))
        HoldInBatch(pPlug, lOwn);
    else
        GetGlobal_ObjectHdlManager()->FreeHdl(pPlug);
}

void KHdlManager::FreeLocked(KPlug* pPlug) {
    Lock();
    KHdlSlot* lSlot = pPlug->HdlSlotOf();
    if (lSlot && lSlot->mId != GlobalPlugDeadId && lSlot->mPlug == pPlug) {
        lSlot->mId = GlobalPlugDeadId;
        lSlot->mPlug = nullptr;
        lSlot->mNext = mFreeHead;
        mFreeHead = lSlot;
        pPlug->mHdlWord = 0;
    }
    Unlock();
}

void KHdlManager::BeginReleaseBatch() {
    if (sBatch.mDepth > 0 && !InOwnBatch(this)) return;  // another manager's or thread's batch goes on
    if (sBatch.mDepth++ == 0) {
        sBatch.mManager = this;
        sBatch.mOwner = pthread_self();
        sBatch.mGlobal = this == gHdlManager;
    }
}

void KHdlManager::FlushReleaseBatch() {
    if (!sBatch.mHead) return;
    Lock();
    sBatch.mTail->mNext = mFreeHead;
    mFreeHead = sBatch.mHead;
    Unlock();
    sBatch.mHead = sBatch.mTail = nullptr;
    sBatch.mHeld = 0;
}

void KHdlManager::EndReleaseBatch() {
    if (!InOwnBatch(this) || --sBatch.mDepth > 0) return;
    FlushReleaseBatch();
    sBatch = KBatch{nullptr, pthread_t(), 0, nullptr, nullptr, 0, false};
}

int KHdlManager::GetFreeSlotCount() const {
    int lCount = 0;
    for (KHdlSlot* lSlot = mFreeHead; lSlot; lSlot = lSlot->mNext) ++lCount;
    return lCount;
}

KHdlManager* GetGlobal_ObjectHdlManager() {
    if (!gHdlManager) gHdlManager = new KHdlManager;
    return gHdlManager;
}

void HdlManagerInitMultithread() {
    if (gHdlManagerCount == 0) {
        KHdlManager* lManager = GetGlobal_ObjectHdlManager();
        if (!lManager->IsMultithread()) lManager->InitMultithread();
    }
    ++gHdlManagerCount;
}

void HdlManagerCloseMultithread() {
    if (gHdlManagerCount <= 0) return;  // unmatched close
    --gHdlManagerCount;
    // The manager is deliberately kept when the count reaches 0: handles taken
    // earlier point into its pages and must keep reading null, not freed memory.
}

int HdlManager_GetOpenCount() { return gHdlManagerCount; }
