// KFCurveSlotPool: storage for the small objects of the animation layer that
// come by the thousand (every animated object's take holds some fifteen
// curve nodes and ten curves): slots of one size handed out from chunks that
// grow with use, instead of one heap block apiece. A chunk goes back once
// none of its slots is in use, unless it is the only one with room left
// (allocations that come and go at a chunk's edge would otherwise make and
// free it each time); the last one goes once the pool is empty. Safe to use
// from several threads.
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
    // A chunk of slots: those given back in a list, the rest never handed
    // out yet at its end. Chunks with room are linked to each other.
    struct Chunk {
        char* mStart;
        size_t mSlots;
        size_t mUsed;
        size_t mCarved;  // slots handed out at least once
        FreeSlot* mFree;
        Chunk* mPrevRoom;
        Chunk* mNextRoom;
        bool mHasRoomListed;
    };
    Chunk* FindLocked(void const* pSlot);
    Chunk* NewChunkLocked();
    void ListRoom(Chunk& pChunk);
    void UnlistRoom(Chunk& pChunk);
    void FreeChunkLocked(Chunk& pChunk);
    void FreeChunksLocked();

    mutable std::mutex mLock;
    size_t const mSlotSize;
    // Chunks by start address: a slot's chunk is found in logarithmic time
    // whatever the number of chunks.
    std::map<uintptr_t, Chunk> mChunks;
    Chunk* mRoom = nullptr;
    size_t mUsed = 0;
    size_t mNextChunkSlots = 0;
};

// The storage of a class's objects of exactly its own size (a derived class
// of another size uses the heap), for its operator new and delete.
void* KFCurveSlotAllocate(KFCurveSlotPool& pPool, size_t pSize);
// Null instead of failing when memory is out.
void* KFCurveSlotAllocateNoThrow(KFCurveSlotPool& pPool, size_t pSize);
void KFCurveSlotFree(KFCurveSlotPool& pPool, void* pBlock, size_t pSize);
