#include "kernel/containers/kslotpool.h"

#include <cstdlib>
#include <new>
#include <thread>

namespace {

// Chunks double from a small scene's size up to a few hundred kilobytes.
size_t const kSlotPoolFirstChunk = 64;
size_t const kSlotPoolLargestChunk = 4096;

size_t SlotSizeFor(size_t pSize, size_t pAlign) {
    size_t lAlign = pAlign > alignof(void*) ? pAlign : alignof(void*);
    size_t lSize = pSize > sizeof(void*) ? pSize : sizeof(void*);
    return (lSize + lAlign - 1) / lAlign * lAlign;
}

}  // namespace

void KSlotPool::SpinLock::LockContended() {
    for (unsigned lTries = 0;; ++lTries) {
        // Read until it looks free, so the waiting does not pull the line
        // from the holder; past a short spin the holder may not be running.
        while (mBusy.load(std::memory_order_relaxed)) {
            if (lTries++ >= 64) std::this_thread::yield();
        }
        if (!mBusy.exchange(true, std::memory_order_acquire)) return;
    }
}

KSlotPool::KSlotPool(size_t pSize, size_t pAlign, bool pLocked)
    : mLocked(pLocked), mSlotSize(SlotSizeFor(pSize, pAlign)) {
    size_t lOdd = mSlotSize;
    while ((lOdd & 1) == 0) {
        lOdd >>= 1;
        ++mSlotShift;
    }
    mSlotLowMask = (size_t(1) << mSlotShift) - 1;
    // Newton's steps double the correct low bits each time, from the three
    // an odd number's own square gets right.
    size_t lInverse = lOdd;
    for (int i = 0; i < 5; ++i) lInverse *= 2 - lOdd * lInverse;
    mSlotOddInverse = lInverse;
    mSlotOddLimit = ~size_t(0) / lOdd;
}

KSlotPool::~KSlotPool() {
    Guard const lGuard(*this);
    FreeChunksLocked();
}

void KSlotPool::FreeChunksLocked() {
    for (auto const& lChunk : mChunks) std::free(lChunk.second.mStart);
    mChunks.clear();
    mRoom = nullptr;
    mLastFound = nullptr;
    mNextChunkSlots = 0;
}

void KSlotPool::ListRoom(Chunk& pChunk) {
    if (pChunk.mHasRoomListed) return;
    pChunk.mPrevRoom = nullptr;
    pChunk.mNextRoom = mRoom;
    if (mRoom) mRoom->mPrevRoom = &pChunk;
    mRoom = &pChunk;
    pChunk.mHasRoomListed = true;
}

void KSlotPool::UnlistRoom(Chunk& pChunk) {
    if (!pChunk.mHasRoomListed) return;
    if (pChunk.mPrevRoom) pChunk.mPrevRoom->mNextRoom = pChunk.mNextRoom;
    if (pChunk.mNextRoom) pChunk.mNextRoom->mPrevRoom = pChunk.mPrevRoom;
    if (mRoom == &pChunk) mRoom = pChunk.mNextRoom;
    pChunk.mPrevRoom = pChunk.mNextRoom = nullptr;
    pChunk.mHasRoomListed = false;
}

KSlotPool::Chunk* KSlotPool::NewChunkLocked() {
    size_t const lSlots = mNextChunkSlots ? mNextChunkSlots : kSlotPoolFirstChunk;
    char* lStart = static_cast<char*>(std::malloc(lSlots * mSlotSize));
    if (!lStart) return nullptr;
    auto lPlaced = mChunks.emplace(reinterpret_cast<uintptr_t>(lStart),
                                   Chunk{lStart, lSlots, lSlots * mSlotSize, 0, 0, nullptr, nullptr, nullptr, false});
    mNextChunkSlots = lSlots * 2 < kSlotPoolLargestChunk ? lSlots * 2 : kSlotPoolLargestChunk;
    Chunk& lChunk = lPlaced.first->second;
    ListRoom(lChunk);
    return &lChunk;
}

void KSlotPool::FreeChunkLocked(Chunk& pChunk) {
    UnlistRoom(pChunk);
    if (mLastFound == &pChunk) mLastFound = nullptr;
    char* const lStart = pChunk.mStart;
    mChunks.erase(reinterpret_cast<uintptr_t>(lStart));
    std::free(lStart);
}

void* KSlotPool::Allocate() {
    Guard const lGuard(*this);
    Chunk* lChunk = mRoom ? mRoom : NewChunkLocked();
    if (!lChunk) return nullptr;
    void* lSlot;
    if (lChunk->mFree) {
        FreeSlot* lFree = lChunk->mFree;
        lChunk->mFree = lFree->mNext;
        lSlot = lFree;
    } else {
        lSlot = lChunk->mStart + lChunk->mCarved * mSlotSize;
        ++lChunk->mCarved;
    }
    ++lChunk->mUsed;
    ++mUsed;
    if (lChunk->mUsed == lChunk->mSlots) UnlistRoom(*lChunk);
    return lSlot;
}

KSlotPool::Chunk* KSlotPool::FindLocked(void const* pSlot) const {
    if (!pSlot || mChunks.empty()) return nullptr;
    uintptr_t const lAddress = reinterpret_cast<uintptr_t>(pSlot);
    Chunk* lChunk = mLastFound;
    uintptr_t lStart = lChunk ? reinterpret_cast<uintptr_t>(lChunk->mStart) : 0;
    // Unsigned: an address below the start wraps past the end too.
    if (!lChunk || lAddress - lStart >= lChunk->mBytes) {
        auto lAfter = mChunks.upper_bound(lAddress);
        if (lAfter == mChunks.begin()) return nullptr;
        --lAfter;
        lChunk = const_cast<Chunk*>(&lAfter->second);
        lStart = lAfter->first;
        mLastFound = lChunk;
    }
    if (lAddress >= lStart + lChunk->mCarved * mSlotSize) return nullptr;
    return AtSlotBoundary(lAddress - lStart) ? lChunk : nullptr;
}

bool KSlotPool::Owns(void const* pSlot) const {
    Guard const lGuard(*this);
    return FindLocked(pSlot) != nullptr;
}

bool KSlotPool::Release(void* pSlot) {
    Guard const lGuard(*this);
    // Slots come back in runs from one chunk (a teardown gives back a
    // whole scene's): the chunk last found is tried here, in line, and the
    // look-up by address only when the slot is not one of its own.
    uintptr_t const lAddress = reinterpret_cast<uintptr_t>(pSlot);
    Chunk* lChunk = mLastFound;
    if (!lChunk || lAddress - reinterpret_cast<uintptr_t>(lChunk->mStart) >= lChunk->mCarved * mSlotSize ||
        !AtSlotBoundary(lAddress - reinterpret_cast<uintptr_t>(lChunk->mStart)))
        lChunk = FindLocked(pSlot);
    if (!lChunk || lChunk->mUsed == 0) return false;
    --lChunk->mUsed;
    --mUsed;
    if (mUsed == 0) {
        // The last one: the whole storage goes back.
        FreeChunksLocked();
        return true;
    }
    if (lChunk->mUsed == 0 && mRoom && (mRoom != lChunk || lChunk->mNextRoom)) {
        // Empty while another chunk has room.
        FreeChunkLocked(*lChunk);
        return true;
    }
    FreeSlot* lFree = static_cast<FreeSlot*>(pSlot);
    lFree->mNext = lChunk->mFree;
    lChunk->mFree = lFree;
    if (!lChunk->mHasRoomListed) ListRoom(*lChunk);
    return true;
}

void KSlotPool::ReleaseAll() {
    Guard const lGuard(*this);
    FreeChunksLocked();
    mUsed = 0;
}

size_t KSlotPool::GetUsedCount() const {
    Guard const lGuard(*this);
    return mUsed;
}

size_t KSlotPool::GetChunkCount() const {
    Guard const lGuard(*this);
    return mChunks.size();
}

void* KSlotAllocate(KSlotPool& pPool, size_t pSize) {
    if (KSlotPool::kPooled && pSize <= pPool.GetSlotSize()) {
        if (void* lSlot = pPool.Allocate()) return lSlot;
    }
    return ::operator new(pSize);
}

void* KSlotAllocateNoThrow(KSlotPool& pPool, size_t pSize) {
    if (KSlotPool::kPooled && pSize <= pPool.GetSlotSize()) {
        if (void* lSlot = pPool.Allocate()) return lSlot;
    }
    return ::operator new(pSize, std::nothrow);
}

void KSlotFree(KSlotPool& pPool, void* pBlock, size_t pSize) {
    if (!pBlock) return;
    if (KSlotPool::kPooled && pSize <= pPool.GetSlotSize() && pPool.Release(pBlock)) return;
    ::operator delete(pBlock);
}
