// KSlotPool: storage for small objects that come by the thousand (every
// node's user properties, every animated object's curve nodes and curves):
// slots of one size handed out from chunks that grow with use, instead of one
// heap block apiece. A chunk goes back once none of its slots is in use,
// unless it is the only one with room left (allocations that come and go at
// a chunk's edge would otherwise make and free it each time); the last one
// goes once the pool is empty. A locked pool is safe to use from several
// threads; an unlocked one serves one owner at a time.
//
// With AddressSanitizer the allocation helpers below leave the objects on
// the heap one by one, so that each keeps its own overflow, use-after-free
// and leak checks.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>

class KSlotPool {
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
    KSlotPool(size_t pSize, size_t pAlign, bool pLocked = true);
    // Frees the chunks; slots still in use are not destroyed.
    ~KSlotPool();
    KSlotPool(KSlotPool const&) = delete;
    KSlotPool& operator=(KSlotPool const&) = delete;

    // Raw storage for one object; null when memory is out.
    void* Allocate();
    // Gives a slot back (its object already destroyed); false, nothing done,
    // when pSlot is not storage of this pool.
    bool Release(void* pSlot);
    // Every slot given back at once (their objects already destroyed) and
    // the chunks freed: for an owner that ends all its objects together.
    // Only slots count: a block KSlotAllocate took from the heap instead is
    // still freed by KSlotFree.
    void ReleaseAll();
    // Whether pSlot is a slot of this pool in use or given back.
    bool Owns(void const* pSlot) const;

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
        size_t mBytes;  // mSlots slots
        size_t mUsed;
        size_t mCarved;  // slots handed out at least once
        FreeSlot* mFree;
        Chunk* mPrevRoom;
        Chunk* mNextRoom;
        bool mHasRoomListed;
    };
    Chunk* FindLocked(void const* pSlot) const;
    Chunk* NewChunkLocked();
    void ListRoom(Chunk& pChunk);
    void UnlistRoom(Chunk& pChunk);
    void FreeChunkLocked(Chunk& pChunk);
    void FreeChunksLocked();

    // A lock held for a few dozen instructions at a time: a flag, spun on
    // briefly and then yielded on, costs a fraction of a mutex's lock and
    // unlock, which a teardown of many pooled objects pays once per object.
    class SpinLock {
    public:
        void lock() {
            if (!mBusy.exchange(true, std::memory_order_acquire)) return;
            LockContended();
        }
        void unlock() { mBusy.store(false, std::memory_order_release); }

    private:
        void LockContended();
        std::atomic<bool> mBusy{false};
    };

    // Holds the lock of a locked pool for its scope.
    class Guard {
    public:
        explicit Guard(KSlotPool const& pPool) : mLock(pPool.mLocked ? &pPool.mLock : nullptr) {
            if (mLock) mLock->lock();
        }
        ~Guard() {
            if (mLock) mLock->unlock();
        }
        Guard(Guard const&) = delete;
        Guard& operator=(Guard const&) = delete;

    private:
        SpinLock* mLock;
    };

    // Whether an offset into a chunk is a whole number of slots, without a
    // division: the size's power of two apart, then its odd part by
    // multiplying with its inverse modulo 2^N (a multiple of it maps to
    // no more than the largest value over it).
    bool AtSlotBoundary(size_t pOffset) const {
        return (pOffset & mSlotLowMask) == 0 && (pOffset >> mSlotShift) * mSlotOddInverse <= mSlotOddLimit;
    }

    mutable SpinLock mLock;
    bool const mLocked;
    size_t const mSlotSize;
    unsigned mSlotShift = 0;
    size_t mSlotLowMask = 0;
    size_t mSlotOddInverse = 1;
    size_t mSlotOddLimit = 0;
    // Chunks by start address: a slot's chunk is found in logarithmic time
    // whatever the number of chunks.
    std::map<uintptr_t, Chunk> mChunks;
    Chunk* mRoom = nullptr;
    // The chunk a slot was last found in: objects go in runs from one chunk.
    mutable Chunk* mLastFound = nullptr;
    size_t mUsed = 0;
    size_t mNextChunkSlots = 0;
};

// The storage of a class's objects of exactly its own size (a derived class
// of another size uses the heap), for its operator new and delete.
void* KSlotAllocate(KSlotPool& pPool, size_t pSize);
// Null instead of failing when memory is out.
void* KSlotAllocateNoThrow(KSlotPool& pPool, size_t pSize);
void KSlotFree(KSlotPool& pPool, void* pBlock, size_t pSize);

// A class whose objects live in a slot pool of their own: the declaration in
// the class, the definitions in one source file (the pool is made on first
// use and never destroyed, as objects may outlive every static object).
// Placement forms stay available; a derived class of another size uses the
// heap.
#define KSLOTPOOL_CLASS_OPERATORS                                              \
    static void* operator new(size_t pSize);                                   \
    static void* operator new(size_t pSize, std::nothrow_t const&) noexcept;   \
    static void operator delete(void* pBlock, size_t pSize);                   \
    static void operator delete(void* pBlock, std::nothrow_t const&) noexcept; \
    static void* operator new(size_t, void* pPlace) noexcept { return pPlace; } \
    static void operator delete(void*, void*) noexcept {}

// The delete of the nothrow form is only reached when a constructor fails
// after that new: the size is then the class's own. pPool names the pool's
// function (a nested class's name cannot make one); it is given the class's
// size by the members, which may see a private class.
#define KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT_IN(pClass, pPool)                                             \
    static KSlotPool& pPool(size_t pSize, size_t pAlign) {                                                \
        static KSlotPool* sPool = new KSlotPool(pSize, pAlign);                                           \
        return *sPool;                                                                                    \
    }                                                                                                     \
    void* pClass::operator new(size_t pSize) {                                                            \
        return KSlotAllocate(pPool(sizeof(pClass), alignof(pClass)), pSize);                              \
    }                                                                                                     \
    void* pClass::operator new(size_t pSize, std::nothrow_t const&) noexcept {                           \
        return KSlotAllocateNoThrow(pPool(sizeof(pClass), alignof(pClass)), pSize);                       \
    }                                                                                                     \
    void pClass::operator delete(void* pBlock, size_t pSize) {                                            \
        KSlotFree(pPool(sizeof(pClass), alignof(pClass)), pBlock, pSize);                                 \
    }                                                                                                     \
    void pClass::operator delete(void* pBlock, std::nothrow_t const&) noexcept {                         \
        KSlotFree(pPool(sizeof(pClass), alignof(pClass)), pBlock, sizeof(pClass));                        \
    }
#define KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(pClass) KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT_IN(pClass, pClass##Slots)
