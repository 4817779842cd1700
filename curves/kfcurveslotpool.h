// KFCurveSlotPool: storage for the small objects of the animation layer that
// come by the thousand (every animated object's take holds some fifteen
// curve nodes and ten curves): slots of one size handed out from chunks that
// grow with use, instead of one heap block apiece. Every chunk goes back once
// no slot of the pool is in use. Safe to use from several threads.
//
// Builds with AddressSanitizer leave the objects on the heap one by one, so
// that each keeps its own overflow, use-after-free and leak checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

class KFCurveSlotPool {
public:
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kPooled = false;
#else
    static constexpr bool kPooled = true;
#endif
#else
    static constexpr bool kPooled = true;
#endif

    // Slots of at least pSize bytes, aligned for pAlign.
    KFCurveSlotPool(size_t pSize, size_t pAlign);
    // Frees the chunks; slots still in use are not destroyed.
    ~KFCurveSlotPool();
    KFCurveSlotPool(KFCurveSlotPool const&) = delete;
    KFCurveSlotPool& operator=(KFCurveSlotPool const&) = delete;

    // Raw storage for one object; null when memory is out.
    void* Allocate();
    // Gives a slot back (its object already destroyed); false, nothing done,
    // when pSlot is not storage of this pool.
    bool Release(void* pSlot);

    size_t GetSlotSize() const { return mSlotSize; }
    size_t GetUsedCount() const;
    size_t GetChunkCount() const;

private:
    struct FreeSlot {
        FreeSlot* mNext;
    };
    bool OwnsLocked(void const* pSlot) const;
    void FreeChunksLocked();

    mutable std::mutex mLock;
    size_t const mSlotSize;
    // Chunk storage by start address, with its slot count: a slot's chunk is
    // found in logarithmic time whatever the number of chunks.
    std::map<uintptr_t, size_t> mChunks;
    FreeSlot* mFree = nullptr;
    // The unused tail of the newest chunk.
    char* mNext = nullptr;
    char* mEnd = nullptr;
    size_t mUsed = 0;
    size_t mNextChunkSlots = 0;
};

// The storage of a class's objects of exactly its own size (a derived class
// of another size uses the heap), for its operator new and delete.
void* KFCurveSlotAllocate(KFCurveSlotPool& pPool, size_t pSize);
void KFCurveSlotFree(KFCurveSlotPool& pPool, void* pBlock, size_t pSize);
