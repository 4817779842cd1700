/*
 * Keeps free blocks on a lock-free stack whose links live inside the blocks themselves. Init fills
 * the stack through NewBlock and Free, Allocate pops from it and turns to the heap only when
 * growth is allowed, and Clear pops whatever is left. Init and Clear also write plain, non-atomic
 * settings, so no other thread may use the pool while they run.
 */
#include "kernel/containers/kmemorypool.h"

#include <cstdlib>
#include <cstring>

#include "kernel/base/kalloc.h"

namespace {

constexpr int kAddressBits = sizeof(void*) == 8 ? 48 : 32;
constexpr uint64_t kAddressMask = (kAddressBits == 64) ? ~0ull : ((1ull << kAddressBits) - 1);

inline void* TopOf(uint64_t pHead) { return (void*)(uintptr_t)(pHead & kAddressMask); }
inline uint64_t CounterOf(uint64_t pHead) { return pHead >> kAddressBits; }
inline uint64_t MakeHead(void* pTop, uint64_t pCounter) {
    // The shift drops counter bits that do not fit: with 48 address bits, a counter of 65535 plus
    // 1 wraps to 0 and leaves the address intact.
    return ((uint64_t)(uintptr_t)pTop & kAddressMask) | (pCounter << kAddressBits);
}

}  // namespace

KMemoryPool::KMemoryPool(unsigned int pBlockSize, unsigned int pCount, unsigned int pAlignment, bool pGrow)
    : mFreeCount(0), mHead(0), mBlockSize(0), mAlignment(0), mGrow(false) {
    if (pBlockSize != 0) Init(pBlockSize, pCount, pAlignment, pGrow);
}

KMemoryPool::~KMemoryPool() { Clear(); }

// The alignment is left alone, so a block freed after Clear is still given back by the routine
// that matches it.
void KMemoryPool::InitVars() {
    mFreeCount.store(0);
    mBlockSize = 0;
    mGrow = false;
}

void KMemoryPool::Init(unsigned int pBlockSize, unsigned int pCount, unsigned int pAlignment, bool pGrow) {
    // Old blocks go first, while mAlignment still tells how they were allocated.
    if (mFreeCount.load() != 0) Clear();
    // A free block carries the link to the next one in its first word.
    mBlockSize = pBlockSize < sizeof(void*) ? (unsigned int)sizeof(void*) : pBlockSize;
    mAlignment = pAlignment;
    mGrow = pGrow;
    for (unsigned int i = 0; i < pCount; ++i) {
        void* lBlock = NewBlock();
        if (!lBlock) break;
        Free(lBlock);
    }
}

void* KMemoryPool::NewBlock() const {
    if (mBlockSize == 0) return nullptr;
    return mAlignment ? kMallocAligned(mBlockSize, mAlignment) : malloc(mBlockSize);
}

void KMemoryPool::DeleteBlock(void* pBlock) const {
    if (mAlignment) kFreeAligned(pBlock);
    else free(pBlock);
}

bool KMemoryPool::Push(void* pBlock) {
    // An address that does not fit the packed head cannot be stacked.
    if (((uint64_t)(uintptr_t)pBlock & ~kAddressMask) != 0) return false;
    uint64_t lOld = mHead.load(std::memory_order_acquire);
    for (;;) {
        void* lTop = TopOf(lOld);
        memcpy(pBlock, &lTop, sizeof(lTop));
        uint64_t lNew = MakeHead(pBlock, CounterOf(lOld) + 1);
        // Release order publishes the link just written into the block. On failure lOld holds the
        // current head, so the next round links to that one.
        if (mHead.compare_exchange_weak(lOld, lNew, std::memory_order_release, std::memory_order_acquire)) {
            return true;
        }
    }
}

void* KMemoryPool::Pop() {
    uint64_t lOld = mHead.load(std::memory_order_acquire);
    for (;;) {
        void* lTop = TopOf(lOld);
        if (!lTop) return nullptr;
        void* lNext;
        memcpy(&lNext, lTop, sizeof(lNext));
        uint64_t lNew = MakeHead(lNext, CounterOf(lOld) + 1);
        // If another thread popped and pushed this same block meanwhile, the address matches but
        // the counter is 2 higher, so the exchange fails and the stale lNext is dropped.
        if (mHead.compare_exchange_weak(lOld, lNew, std::memory_order_acquire, std::memory_order_acquire)) {
            return lTop;
        }
    }
}

void* KMemoryPool::Allocate() {
    void* lBlock = Pop();
    if (lBlock) {
        mFreeCount.fetch_sub(1);
        return lBlock;
    }
    // A grown block enters the free count only once it is freed, so the stack can come to hold
    // more than Init put there.
    return mGrow ? NewBlock() : nullptr;
}

void KMemoryPool::Free(void* pBlock) {
    if (!pBlock) return;
    if (Push(pBlock)) mFreeCount.fetch_add(1);
    else DeleteBlock(pBlock);
}

void KMemoryPool::Clear() {
    while (void* lBlock = Pop()) DeleteBlock(lBlock);
    InitVars();
}
