#include "curves/kfcurveslotpool.h"

#include <cstdlib>
#include <new>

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

KFCurveSlotPool::KFCurveSlotPool(size_t pSize, size_t pAlign) : mSlotSize(SlotSizeFor(pSize, pAlign)) {}

KFCurveSlotPool::~KFCurveSlotPool() {
    std::lock_guard<std::mutex> lGuard(mLock);
    FreeChunksLocked();
}

void KFCurveSlotPool::FreeChunksLocked() {
    for (auto const& lChunk : mChunks) std::free(reinterpret_cast<void*>(lChunk.first));
    mChunks.clear();
    mFree = nullptr;
    mNext = mEnd = nullptr;
    mNextChunkSlots = 0;
}

void* KFCurveSlotPool::Allocate() {
    std::lock_guard<std::mutex> lGuard(mLock);
    if (mFree) {
        FreeSlot* lSlot = mFree;
        mFree = lSlot->mNext;
        ++mUsed;
        return lSlot;
    }
    if (mNext == mEnd) {
        size_t const lSlots = mNextChunkSlots ? mNextChunkSlots : kSlotPoolFirstChunk;
        char* lChunk = static_cast<char*>(std::malloc(lSlots * mSlotSize));
        if (!lChunk) return nullptr;
        mChunks.emplace(reinterpret_cast<uintptr_t>(lChunk), lSlots);
        mNext = lChunk;
        mEnd = lChunk + lSlots * mSlotSize;
        mNextChunkSlots = lSlots * 2 < kSlotPoolLargestChunk ? lSlots * 2 : kSlotPoolLargestChunk;
    }
    void* lSlot = mNext;
    mNext += mSlotSize;
    ++mUsed;
    return lSlot;
}

bool KFCurveSlotPool::OwnsLocked(void const* pSlot) const {
    if (!pSlot || mChunks.empty()) return false;
    uintptr_t const lAddress = reinterpret_cast<uintptr_t>(pSlot);
    auto lAfter = mChunks.upper_bound(lAddress);
    if (lAfter == mChunks.begin()) return false;
    --lAfter;
    return lAddress < lAfter->first + lAfter->second * mSlotSize;
}

bool KFCurveSlotPool::Release(void* pSlot) {
    std::lock_guard<std::mutex> lGuard(mLock);
    if (!OwnsLocked(pSlot)) return false;
    if (mUsed > 0 && --mUsed == 0) {
        // The last one: the whole storage goes back.
        FreeChunksLocked();
        return true;
    }
    FreeSlot* lSlot = static_cast<FreeSlot*>(pSlot);
    lSlot->mNext = mFree;
    mFree = lSlot;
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

void KFCurveSlotFree(KFCurveSlotPool& pPool, void* pBlock, size_t pSize) {
    if (!pBlock) return;
    if (KFCurveSlotPool::kPooled && pSize <= pPool.GetSlotSize() && pPool.Release(pBlock)) return;
    ::operator delete(pBlock);
}
