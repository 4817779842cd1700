/*
 * Recycles blocks of varying size through free lists, one per rounded size, and asks the caller's
 * allocator when a list is empty. Alloc rounds the request with GetBlockSize, and Stamp records
 * the size and padding just before the user address, from which Free recovers the raw block and
 * its list. The byte and block counters cover blocks in use as well as listed ones, so they change
 * only when the allocator or the C heap is involved. InitAll must run before Create can succeed,
 * and the first pool in the list is the default, which Destroy refuses to delete.
 */
#include "kernel/containers/kmemoryreusepool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

std::vector<KMemoryReusePool*>* GlobalMemoryReusePools = nullptr;

namespace {

// Block header just before the user address: block size, then pad.
constexpr unsigned int kHeaderSize = 8;

struct Header {
    uint32_t mBlockSize;
    uint8_t mPad;
};

// Expects an address returned by Stamp and reads the fields at the offsets Stamp writes. Copying
// the size with memcpy avoids any demand on the alignment of the address.
Header ReadHeader(void const* p) {
    Header lHeader;
    char const* lBase = (char const*)p - kHeaderSize;
    memcpy(&lHeader.mBlockSize, lBase, sizeof(lHeader.mBlockSize));
    lHeader.mPad = (uint8_t)lBase[4];
    return lHeader;
}

// The link sits at the raw start of a listed block, so it can overwrite the header when the
// padding is smaller than a pointer.
void* NextOf(void* pRaw) {
    void* lNext;
    memcpy(&lNext, pRaw, sizeof(lNext));
    return lNext;
}

void SetNext(void* pRaw, void* pNext) { memcpy(pRaw, &pNext, sizeof(pNext)); }

}  // namespace

// ---------------------------------------------------------------- standard allocator

void* KMemoryReusePool::KXAllocStd::Alloc(unsigned int pSize) { return malloc(pSize); }
void* KMemoryReusePool::KXAllocStd::Realloc(void* pBlock, unsigned int pSize) { return realloc(pBlock, pSize); }
void KMemoryReusePool::KXAllocStd::Free(void* pBlock) { free(pBlock); }

// ---------------------------------------------------------------- process-wide list

bool KMemoryReusePool::InitAll() {
    if (!GlobalMemoryReusePools) {
        GlobalMemoryReusePools = new std::vector<KMemoryReusePool*>();
        GlobalMemoryReusePools->reserve(16);
    }
    // Created only into an empty list, so repeated calls add no second default pool.
    if (GlobalMemoryReusePools->empty()) Create(131072, 2, 0, 0);
    return true;
}

void KMemoryReusePool::DestroyAll() {
    if (!GlobalMemoryReusePools) return;
    PurgeAll();
    for (KMemoryReusePool* lPool : *GlobalMemoryReusePools) delete lPool;
    delete GlobalMemoryReusePools;
    GlobalMemoryReusePools = nullptr;
}

KMemoryReusePool* KMemoryReusePool::GetDefault() {
    if (!GlobalMemoryReusePools || GlobalMemoryReusePools->empty()) return nullptr;
    return GlobalMemoryReusePools->front();
}

void KMemoryReusePool::PurgeAll() {
    if (!GlobalMemoryReusePools) return;
    for (KMemoryReusePool* lPool : *GlobalMemoryReusePools) lPool->Purge();
}

KMemoryReusePool* KMemoryReusePool::Create(unsigned int pMaximumSize, int pClassShift, int pAlignmentShift,
                                           unsigned int pLimit) {
    // The list owns the pools made here; Destroy or DestroyAll deletes them.
    if (!GlobalMemoryReusePools) return nullptr;
    KMemoryReusePool* lPool = new (std::nothrow) KMemoryReusePool(pMaximumSize, pClassShift, pAlignmentShift, pLimit);
    if (lPool) GlobalMemoryReusePools->push_back(lPool);
    return lPool;
}

void KMemoryReusePool::Destroy(KMemoryReusePool* pPool) {
    if (!GlobalMemoryReusePools || !pPool || pPool == GetDefault()) return;
    // Only pools of the list are destroyed, so a second Destroy of the same
    // pointer cannot delete it twice.
    auto lIt = std::find(GlobalMemoryReusePools->begin(), GlobalMemoryReusePools->end(), pPool);
    if (lIt == GlobalMemoryReusePools->end()) return;
    // Taken off the list before deletion, so PurgeAll cannot reach a dead pool.
    GlobalMemoryReusePools->erase(lIt);
    delete pPool;
}

// ---------------------------------------------------------------- one pool

unsigned int KMemoryReusePool::ComputeRightShiftRemainder(int pShift) {
    if (pShift <= 0) return 0;
    // Shifting a 32-bit value by 32 or more is undefined, so the full mask is given directly. A
    // shift of 2 gives 3.
    if (pShift >= 32) return 0xFFFFFFFFu;
    return (1u << pShift) - 1u;
}

KMemoryReusePool::KMemoryReusePool(unsigned int pMaximumSize, int pClassShift, int pAlignmentShift,
                                   unsigned int pLimit)
    : mFreeLists(nullptr),
      mMaximumSize(pMaximumSize),
      mClassCount(0),
      mClassShift(std::min(std::max(pClassShift, 0), 30)),
      mShiftMask(0),
      mAlignmentShift(std::min(std::max(pAlignmentShift, 0), 8)),
      mLimit(pLimit),
      mBytesHeld(0),
      mBlocksHeld(0) {
    // With a maximum of 100 and a shift of 3 there are 12 classes, yet a block of 96 bytes has
    // index 12, which needs the extra head below. If the array cannot be had, the pool still
    // works, passing each block straight to and from the allocator.
    mClassCount = mMaximumSize >> mClassShift;
    mShiftMask = ComputeRightShiftRemainder(mClassShift);
    // One head more than the class count: a block just under a maximum size
    // that is not a multiple of the class width lands in class "count".
    mFreeLists = new (std::nothrow) void*[(size_t)mClassCount + 1]();
}

KMemoryReusePool::~KMemoryReusePool() {
    Purge();
    delete[] mFreeLists;
}

uint64_t KMemoryReusePool::GetBytesHeld() const {
    std::lock_guard<std::recursive_mutex> lLock(mMutex);
    return mBytesHeld;
}

int KMemoryReusePool::GetBlocksHeld() const {
    std::lock_guard<std::recursive_mutex> lLock(mMutex);
    return mBlocksHeld;
}

// Adds the 8 header bytes and the worst padding, alignment minus 1, then rounds up to a whole
// class. With class shift 2 and alignment shift 0, a request of 10 becomes 10 + 1 + 7 = 18 and
// rounds to 20. A result beyond 32 bits gives 0, since the header stores the size in 32 bits.
unsigned int KMemoryReusePool::GetBlockSize(unsigned int n) const {
    // In 64 bits, so a huge request cannot wrap to a small block.
    uint64_t m = (uint64_t)n + (1ull << mAlignmentShift) + 7;
    uint64_t c = (m >> mClassShift) + ((m & mShiftMask) ? 1 : 0);
    uint64_t b = c << mClassShift;
    return b > 0xFFFFFFFFull ? 0 : (unsigned int)b;
}

// Rounding can make this larger than the request: the 20-byte block for a request of 10, with no
// padding, has 12 usable bytes.
unsigned int KMemoryReusePool::GetUsableSize(void const* p) {
    if (!p) return 0;
    Header lHeader = ReadHeader(p);
    unsigned int lOverhead = kHeaderSize + lHeader.mPad;
    return lHeader.mBlockSize > lOverhead ? lHeader.mBlockSize - lOverhead : 0;
}

// Moves the user address up to the alignment while leaving 8 bytes for the header. With alignment
// 16 and a raw address of 1008, the user address is 1024 and the pad 8, so Free gets back 1024 - 8
// - 8 = 1008. The pad is at most 255, as the alignment shift stops at 8, and so fits its single
// byte.
void* KMemoryReusePool::Stamp(void* pRaw, unsigned int pBlockSize) const {
    uintptr_t lRaw = (uintptr_t)pRaw;
    uintptr_t lAlign = (uintptr_t)1 << mAlignmentShift;
    uintptr_t lUser = (lRaw + kHeaderSize + lAlign - 1) & ~(lAlign - 1);
    char* lBase = (char*)lUser - kHeaderSize;
    uint32_t lSize = pBlockSize;
    memcpy(lBase, &lSize, sizeof(lSize));
    lBase[4] = (char)(uint8_t)(lUser - lRaw - kHeaderSize);
    lBase[5] = lBase[6] = lBase[7] = 0;
    return (void*)lUser;
}

void* KMemoryReusePool::Alloc(IXAlloc& pAllocator, unsigned int n) {
    unsigned int b = GetBlockSize(n);
    if (b == 0) return nullptr;

    if (pAllocator.IsStdHeap() && mFreeLists && b >= 8 && b < mMaximumSize) {
        std::lock_guard<std::recursive_mutex> lLock(mMutex);
        // Block sizes are whole multiples of the class width, so one list holds blocks of one size
        // and the head fits without a search.
        void*& lHead = mFreeLists[b >> mClassShift];
        if (lHead) {
            void* lRaw = lHead;
            lHead = NextOf(lRaw);
            // The header is written anew because the link may have overwritten it. The counters
            // stay as they are, since a listed block was never taken off them.
            return Stamp(lRaw, b);
        }
    }

    // The allocator runs outside the lock so a slow one does not block the pool.
    void* lRaw = pAllocator.Alloc(b);
    if (!lRaw) return nullptr;
    {
        std::lock_guard<std::recursive_mutex> lLock(mMutex);
        mBytesHeld += b;
        ++mBlocksHeld;
    }
    return Stamp(lRaw, b);
}

void* KMemoryReusePool::Realloc(IXAlloc& pAllocator, void* p, unsigned int n) {
    // The new block is made before the old one is touched, so failure leaves p valid. The
    // allocator's own Realloc is not used, as a moved raw block could need different padding.
    void* lNew = Alloc(pAllocator, n);
    if (!lNew) return nullptr;
    if (p) {
        unsigned int lUsable = GetUsableSize(p);
        memcpy(lNew, p, std::min(lUsable, n));
        Free(pAllocator, p);
    }
    return lNew;
}

void KMemoryReusePool::Free(IXAlloc& pAllocator, void* p) {
    if (!p) return;
    Header lHeader = ReadHeader(p);
    unsigned int b = lHeader.mBlockSize;
    void* lRaw = (char*)p - kHeaderSize - lHeader.mPad;

    // Only C-library blocks are kept: Purge gives them back with free().
    if (pAllocator.IsStdHeap() && mFreeLists && b >= 8 && b < mMaximumSize) {
        std::lock_guard<std::recursive_mutex> lLock(mMutex);
        // A limit of 0 means none. The total already includes this block and those in use: with a
        // limit of 1000 it is kept at 1000 bytes held and released at 1004.
        if (!(mLimit != 0 && mLimit < mBytesHeld)) {
            void*& lHead = mFreeLists[b >> mClassShift];
            SetNext(lRaw, lHead);
            lHead = lRaw;
            return;
        }
    }
    Release(pAllocator, lRaw, b);
}

void KMemoryReusePool::Release(IXAlloc& pAllocator, void* pRaw, unsigned int pBlockSize) {
    pAllocator.Free(pRaw);
    std::lock_guard<std::recursive_mutex> lLock(mMutex);
    // Clamped so the unsigned total stops at 0 instead of wrapping.
    mBytesHeld -= std::min<uint64_t>(pBlockSize, mBytesHeld);
    if (mBlocksHeld > 0) --mBlocksHeld;
}

void KMemoryReusePool::Purge() {
    std::lock_guard<std::recursive_mutex> lLock(mMutex);
    if (!mFreeLists) return;
    for (unsigned int c = 0; c <= mClassCount; ++c) {
        // The header of a listed block may lie under its link word; its class gives its size.
        uint64_t b = (uint64_t)c << mClassShift;
        void* lRaw = mFreeLists[c];
        while (lRaw) {
            // The link must be read before the block holding it is freed.
            void* lNext = NextOf(lRaw);
            free(lRaw);
            mBytesHeld -= std::min(b, mBytesHeld);
            if (mBlocksHeld > 0) --mBlocksHeld;
            lRaw = lNext;
        }
        mFreeLists[c] = nullptr;
    }
}
