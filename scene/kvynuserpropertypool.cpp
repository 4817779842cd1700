/*
 * Hands out fixed-size slots, first from a free list threaded through released slots, then from
 * the unused tail of the newest chunk, and calls malloc for another chunk when both run out.
 * Chunks are not returned singly: the release that brings the use count to zero frees them all and
 * resets every cursor, so growth starts again from the small size.
 */
#include "scene/kvynuserpropertypool.h"

#include <cstdlib>
#include <new>

#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

namespace {

// A slot holds a user property, or the link of the free list.
size_t const kSlotAlign = alignof(KVynUserProperty) > alignof(void*) ? alignof(KVynUserProperty) : alignof(void*);
size_t const kSlotSize = (sizeof(KVynUserProperty) + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
// Chunks double from a small scene's size up to a few hundred kilobytes.
size_t const kFirstChunkSlots = 64;
size_t const kLargestChunkSlots = 4096;

}  // namespace

KVynUserPropertyPool::~KVynUserPropertyPool() { FreeChunks(); }

void KVynUserPropertyPool::FreeChunks() {
    for (auto const& lChunk : mChunks) std::free(reinterpret_cast<void*>(lChunk.first));
    mChunks.clear();
    mFree = nullptr;
    mNext = mEnd = nullptr;
    mNextChunkSlots = 0;
    // Without this reset Owns would go on claiming addresses in memory already freed.
    mLastStart = mLastEnd = 0;
}

void* KVynUserPropertyPool::Allocate() {
    if (mFree) {
        FreeSlot* lSlot = mFree;
        mFree = lSlot->mNext;
        ++mUsed;
        return lSlot;
    }
    if (mNext == mEnd) {
        size_t const lSlots = mNextChunkSlots ? mNextChunkSlots : kFirstChunkSlots;
        char* lChunk = static_cast<char*>(std::malloc(lSlots * kSlotSize));
        if (!lChunk) return nullptr;
        mChunks.emplace(reinterpret_cast<uintptr_t>(lChunk), lSlots);
        mNext = lChunk;
        mEnd = lChunk + lSlots * kSlotSize;
        // Successive chunks hold 64, 128, 256 and so on up to 4096 slots, and 4096 from then on.
        mNextChunkSlots = lSlots * 2 < kLargestChunkSlots ? lSlots * 2 : kLargestChunkSlots;
    }
    void* lSlot = mNext;
    mNext += kSlotSize;
    ++mUsed;
    return lSlot;
}

bool KVynUserPropertyPool::FindChunk(uintptr_t pAddress) const {
    if (pAddress == 0 || mChunks.empty()) return false;
    // Gives the first chunk starting after the address, so the one before it is the single chunk
    // that could contain it.
    auto lAfter = mChunks.upper_bound(pAddress);
    if (lAfter == mChunks.begin()) return false;
    --lAfter;
    uintptr_t const lEnd = lAfter->first + lAfter->second * kSlotSize;
    if (pAddress >= lEnd) return false;
    mLastStart = lAfter->first;
    mLastEnd = lEnd;
    return true;
}

void KVynUserPropertyPool::Release(void* pSlot) {
    if (!pSlot || mUsed == 0) return;
    if (--mUsed == 0) {
        // The last one: the whole storage goes back.
        FreeChunks();
        return;
    }
    FreeSlot* lSlot = static_cast<FreeSlot*>(pSlot);
    lSlot->mNext = mFree;
    mFree = lSlot;
}

}  // namespace vynsdk_400
