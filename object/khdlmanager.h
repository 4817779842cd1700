// The process-wide handle manager: slots for the weak handles of plugs,
// handed out from pages of 1024 through a free list. Pages stay allocated for
// the life of the process, so a stale handle always finds readable memory
// holding a dead or a different id.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

#include "object/hdlkplug.h"

class KHdlManager {
public:
    enum { kSlotsPerPage = 1024 };

    KHdlManager();
    ~KHdlManager();
    KHdlManager(KHdlManager const&) = delete;
    KHdlManager& operator=(KHdlManager const&) = delete;

    // A free slot holding pId and pPlug.
    KHdlSlot* AllocateHdl(KPlug* pPlug, int pId);
    // Gives a live plug that has none its slot, under its sequence id.
    void AllocateHdlFor(KPlug* pPlug);
    // Releases the plug's slot when it still belongs to the plug and clears
    // the plug's slot pointer; the plug then never takes a slot again.
    void FreeHdl(KPlug* pPlug);
    // FreeHdl of the process-wide manager, for a plug that holds a slot.
    static void ReleaseHdl(KPlug* pPlug);
    // The common case of ReleaseHdl at a plug's end, without a call: a batch
    // of this thread is open, and pSlot (the plug's slot) is held back in
    // it. False when no such batch is open; the plug then calls ReleaseHdl.
    static bool HoldBackAtEnd(KPlug const* pPlug, KHdlSlot* pSlot);

    // Releases made on this thread between the two calls keep their slots
    // back and hand them all to the free list under one lock at the end, in
    // the order one release at a time would leave it: a teardown releases
    // thousands. A released handle reads null at once all the same. Nested
    // batches join the outermost.
    void BeginReleaseBatch();
    void EndReleaseBatch();

    // Creates the recursive mutex that guards allocation and release.
    void InitMultithread();
    bool IsMultithread() const { return mMultithread; }

    int GetPageCount() const { return static_cast<int>(mPages.size()); }
    int GetFreeSlotCount() const;

private:
    // AllocateHdl with the lock already held.
    KHdlSlot* TakeSlot(KPlug* pPlug, int pId);
    void Lock();
    void Unlock();
    // Hands the slots held back by this thread's batch to the free list.
    void FlushReleaseBatch();
    // Marks the slot free and holds it back in this thread's batch.
    static void HoldInBatch(KPlug* pPlug, KHdlSlot* pSlot);
    // The release under the lock, outside a batch of this thread.
    void FreeLocked(KPlug* pPlug);

    // The release batch open: its manager, the thread that opened it, depth
    // and the slots it holds back, most recent first. Process-wide rather
    // than per thread (thread-local storage in a library the host loads
    // costs a call at every use and trips the leak checker at exit); a
    // release from another thread goes the locked way. The manager is set
    // only while a batch is open.
    struct KBatch {
        KHdlManager* mManager;
        pthread_t mOwner;
        int mDepth;
        KHdlSlot* mHead;
        KHdlSlot* mTail;
        int mHeld;
        bool mGlobal;  // the manager is the process-wide one
    };
    static KBatch sBatch;
    // Held back at most this many at a time, so handles taken meanwhile find
    // free slots rather than new pages.
    enum { kBatchHoldLimit = kSlotsPerPage };
    static bool InOwnBatch(KHdlManager const* pManager) {
        return sBatch.mManager == pManager && pthread_equal(sBatch.mOwner, pthread_self());
    }
    // Links a slot marked free into the batch.
    static void LinkInBatch(KHdlSlot* pSlot) {
        pSlot->mNext = sBatch.mHead;
        if (!sBatch.mHead) sBatch.mTail = pSlot;
        sBatch.mHead = pSlot;
        if (++sBatch.mHeld >= kBatchHoldLimit) sBatch.mManager->FlushReleaseBatch();
    }

    std::vector<KHdlSlot*> mPages;
    KHdlSlot* mFreeHead;
    pthread_mutex_t* mMutex;
    bool mMultithread;
};

// The manager, created on first use.
KHdlManager* GetGlobal_ObjectHdlManager();

inline bool KHdlManager::HoldBackAtEnd(KPlug const* pPlug, KHdlSlot* pSlot) {
    // Slots come from the process-wide manager only; a batch is open while
    // its manager is set.
    if (!sBatch.mGlobal || !InOwnBatch(sBatch.mManager)) return false;
    // The slot is the plug's own until it is on the free list: nobody else
    // writes it, so it is marked free here and linked later.
    if (pSlot->mId == GlobalPlugDeadId || pSlot->mPlug != pPlug) return true;
    pSlot->mId = GlobalPlugDeadId;
    pSlot->mPlug = nullptr;
    LinkInBatch(pSlot);
    return true;
}

// A release batch of the process-wide manager for the life of the object.
class KHdlReleaseBatch {
public:
    KHdlReleaseBatch() : mManager(GetGlobal_ObjectHdlManager()) { mManager->BeginReleaseBatch(); }
    ~KHdlReleaseBatch() { mManager->EndReleaseBatch(); }
    KHdlReleaseBatch(KHdlReleaseBatch const&) = delete;
    KHdlReleaseBatch& operator=(KHdlReleaseBatch const&) = delete;

private:
    KHdlManager* mManager;
};
// Counted opening and closing. Closing the last opening keeps the manager and
// its pages: handles may outlive every plug and must still read null.
void HdlManagerInitMultithread();
void HdlManagerCloseMultithread();
// Openings not yet closed.
int HdlManager_GetOpenCount();
