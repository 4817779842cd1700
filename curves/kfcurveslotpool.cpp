/*
 * Hands out equal slots from malloc'ed chunks kept in a map by start address, with the chunks that
 * have room linked in a list headed by mRoom. Allocate serves the head of that list; Release finds
 * the chunk from the slot's address and then reuses the slot or frees storage. The methods ending
 * in Locked, ListRoom and UnlistRoom expect mLock to be held. The free functions at the end fall
 * back to the heap.
 */
#include "curves/kfcurveslotpool.h"

#include <cstdlib>
#include <new>

namespace {

// Chunks double from a small scene's size up to a few hundred kilobytes.
size_t const kSlotPoolFirstChunk = 64;
size_t const kSlotPoolLargestChunk = 4096;

// A slot must be able to hold a free-list pointer, so size and alignment are at least a pointer's.
// With 8-byte pointers, 20 bytes aligned to 4 give (20 + 7) / 8 * 8 = 24.
size_t SlotSizeFor(size_t pSize, size_t pAlign) {
    size_t lAlign = pAlign > alignof(void*) ? pAlign : alignof(void*);
    size_t lSize = pSize > sizeof(void*) ? pSize : sizeof(void*);
    return (lSize + lAlign - 1) / lAlign * lAlign;
}

}  // namespace

KFCurveSlotPool::KFCurveSlotPool(size_t pSize, size_t pAlign) : mSlotSize(SlotSizeFor(pSize, pAlign)) {}

KFCurveSlotPool::~KFCurveSlotPool() {
    std::lock_guard<std::mutex> lGuard(mLock);
    FreeChunksLocked();
}

void KFCurveSlotPool::FreeChunksLocked() {
    for (auto const& lChunk : mChunks) std::free(lChunk.second.mStart);
    mChunks.clear();
    mRoom = nullptr;
    // Zero makes the next chunk start again at the first size.
    mNextChunkSlots = 0;
}

void KFCurveSlotPool::ListRoom(Chunk& pChunk) {
    if (pChunk.mHasRoomListed) return;
    pChunk.mPrevRoom = nullptr;
    pChunk.mNextRoom = mRoom;
    if (mRoom) mRoom->mPrevRoom = &pChunk;
    mRoom = &pChunk;
    pChunk.mHasRoomListed = true;
}

void KFCurveSlotPool::UnlistRoom(Chunk& pChunk) {
    if (!pChunk.mHasRoomListed) return;
    if (pChunk.mPrevRoom) pChunk.mPrevRoom->mNextRoom = pChunk.mNextRoom;
    if (pChunk.mNextRoom) pChunk.mNextRoom->mPrevRoom = pChunk.mPrevRoom;
    if (mRoom == &pChunk) mRoom = pChunk.mNextRoom;
    pChunk.mPrevRoom = pChunk.mNextRoom = nullptr;
    pChunk.mHasRoomListed = false;
}

KFCurveSlotPool::Chunk* KFCurveSlotPool::NewChunkLocked() {
    size_t const lSlots = mNextChunkSlots ? mNextChunkSlots : kSlotPoolFirstChunk;
    char* lStart = static_cast<char*>(std::malloc(lSlots * mSlotSize));
    if (!lStart) return nullptr;
    // Map nodes do not move, so the room links and returned pointers to a Chunk hold until it is
    // erased.
    auto lPlaced = mChunks.emplace(reinterpret_cast<uintptr_t>(lStart),
                                   Chunk{lStart, lSlots, 0, 0, nullptr, nullptr, nullptr, false});
    mNextChunkSlots = lSlots * 2 < kSlotPoolLargestChunk ? lSlots * 2 : kSlotPoolLargestChunk;
    Chunk& lChunk = lPlaced.first->second;
    ListRoom(lChunk);
    return &lChunk;
}

void KFCurveSlotPool::FreeChunkLocked(Chunk& pChunk) {
    UnlistRoom(pChunk);
    // Copied first, since erasing the map entry destroys pChunk.
    char* const lStart = pChunk.mStart;
    mChunks.erase(reinterpret_cast<uintptr_t>(lStart));
    std::free(lStart);
}

void* KFCurveSlotPool::Allocate() {
    std::lock_guard<std::mutex> lGuard(mLock);
    Chunk* lChunk = mRoom ? mRoom : NewChunkLocked();
    if (!lChunk) return nullptr;
    void* lSlot;
    // Returned slots are reused before fresh ones are carved from the end.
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

KFCurveSlotPool::Chunk* KFCurveSlotPool::FindLocked(void const* pSlot) {
    if (!pSlot || mChunks.empty()) return nullptr;
    uintptr_t const lAddress = reinterpret_cast<uintptr_t>(pSlot);
    // The first chunk starting after the address; the one before it is the only candidate.
    auto lAfter = mChunks.upper_bound(lAddress);
    if (lAfter == mChunks.begin()) return nullptr;
    --lAfter;
    Chunk& lChunk = lAfter->second;
    // Slots never handed out are refused, and so is an address inside a slot: with 24-byte slots,
    // offset 48 is slot 2 but 50 is nothing.
    if (lAddress >= lAfter->first + lChunk.mCarved * mSlotSize) return nullptr;
    return (lAddress - lAfter->first) % mSlotSize == 0 ? &lChunk : nullptr;
}

bool KFCurveSlotPool::Release(void* pSlot) {
    std::lock_guard<std::mutex> lGuard(mLock);
    Chunk* lChunk = FindLocked(pSlot);
    if (!lChunk || lChunk->mUsed == 0) return false;
    --lChunk->mUsed;
    --mUsed;
    if (mUsed == 0) {
        // The last one: the whole storage goes back.
        FreeChunksLocked();
        return true;
    }
    // True if the room list has a chunk other than this one, whether or not this one is listed.
    if (lChunk->mUsed == 0 && mRoom && (mRoom != lChunk || lChunk->mNextRoom)) {
        // Empty while another chunk has room.
        FreeChunkLocked(*lChunk);
        return true;
    }
    // The link is written into the slot itself, so the old object's bytes are overwritten.
    FreeSlot* lFree = static_cast<FreeSlot*>(pSlot);
    lFree->mNext = lChunk->mFree;
    lChunk->mFree = lFree;
    ListRoom(*lChunk);
    return true;
}

size_t KFCurveSlotPool::GetUsedCount() const {
    std::lock_guard<std::mutex> lGuard(mLock);
    return mUsed;
}

size_t KFCurveSlotPool::GetChunkCount() const {
    std::lock_guard<std::mutex> lGuard(mLock);
    return mChunks.size();
}

void* KFCurveSlotAllocate(KFCurveSlotPool& pPool, size_t pSize) {
    if (KFCurveSlotPool::kPooled && pSize <= pPool.GetSlotSize()) {
        if (void* lSlot = pPool.Allocate()) return lSlot;
    }
    return ::operator new(pSize);
}

void* KFCurveSlotAllocateNoThrow(KFCurveSlotPool& pPool, size_t pSize) {
    if (KFCurveSlotPool::kPooled && pSize <= pPool.GetSlotSize()) {
        if (void* lSlot = pPool.Allocate()) return lSlot;
    }
    return ::operator new(pSize, std::nothrow);
}

void KFCurveSlotFree(KFCurveSlotPool& pPool, void* pBlock, size_t pSize) {
    if (!pBlock) return;
    // Release returns false for a block that came from the heap fallback, which then goes to
    // operator delete.
    if (KFCurveSlotPool::kPooled && pSize <= pPool.GetSlotSize() && pPool.Release(pBlock)) return;
    ::operator delete(pBlock);
}
