// Pools that keep freed blocks on per-size free lists for reuse, and the
// process-wide list of pools whose first entry is the default pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class KMemoryReusePool {
public:
    // Where fresh blocks come from and where blocks that are not kept go back to.
    class IXAlloc {
    public:
        virtual ~IXAlloc() {}
        virtual void* Alloc(unsigned int pSize) = 0;
        virtual void* Realloc(void* pBlock, unsigned int pSize) = 0;
        virtual void Free(void* pBlock) = 0;
        // True only for the C library heap. The free lists keep only such
        // blocks, because purging gives them back with the C library's free.
        virtual bool IsStdHeap() const { return false; }
    };

    class KXAllocStd : public IXAlloc {
    public:
        void* Alloc(unsigned int pSize) override;
        void* Realloc(void* pBlock, unsigned int pSize) override;
        void Free(void* pBlock) override;
        bool IsStdHeap() const override { return true; }
    };

    // Process-wide list; called from one thread (kernel start and stop).
    static bool InitAll();
    static void DestroyAll();
    static KMemoryReusePool* GetDefault();
    static void PurgeAll();
    static KMemoryReusePool* Create(unsigned int pMaximumSize, int pClassShift, int pAlignmentShift,
                                    unsigned int pLimit);
    static void Destroy(KMemoryReusePool* pPool);

    // The class shift is kept within 0 to 30 and the alignment shift within 0 to 8.
    KMemoryReusePool(unsigned int pMaximumSize, int pClassShift, int pAlignmentShift, unsigned int pLimit);
    ~KMemoryReusePool();
    KMemoryReusePool(KMemoryReusePool const&) = delete;
    KMemoryReusePool& operator=(KMemoryReusePool const&) = delete;

    // Gives every free-list block back to the C library heap. Blocks in use
    // stay counted, so freeing them later keeps the counters exact.
    void Purge();

    // Null when the allocator refuses or n is too large for the block header.
    void* Alloc(IXAlloc& pAllocator, unsigned int n);
    // A new block with the old contents (up to n bytes), then the old one freed;
    // null with p untouched when no new block can be had.
    void* Realloc(IXAlloc& pAllocator, void* p, unsigned int n);
    // Null is ignored.
    void Free(IXAlloc& pAllocator, void* p);

    // The mask with the low pShift bits set.
    static unsigned int ComputeRightShiftRemainder(int pShift);

    unsigned int GetMaximumSize() const { return mMaximumSize; }
    unsigned int GetClassCount() const { return mClassCount; }
    int GetClassShift() const { return mClassShift; }
    int GetAlignmentShift() const { return mAlignmentShift; }
    unsigned int GetLimit() const { return mLimit; }
    uint64_t GetBytesHeld() const;
    int GetBlocksHeld() const;

    // Raw block size a request of n bytes takes; 0 when it cannot be had.
    unsigned int GetBlockSize(unsigned int n) const;
    // Bytes the caller may use in a block returned by Alloc.
    static unsigned int GetUsableSize(void const* p);

private:
    void* Stamp(void* pRaw, unsigned int pBlockSize) const;
    void Release(IXAlloc& pAllocator, void* pRaw, unsigned int pBlockSize);

    mutable std::recursive_mutex mMutex;
    void** mFreeLists;
    unsigned int mMaximumSize;
    unsigned int mClassCount;
    int mClassShift;
    unsigned int mShiftMask;
    int mAlignmentShift;
    unsigned int mLimit;
    uint64_t mBytesHeld;  // 64-bit so that many large blocks cannot wrap it
    int mBlocksHeld;
};

// The process-wide pool list; null before InitAll and after DestroyAll.
extern std::vector<KMemoryReusePool*>* GlobalMemoryReusePools;
