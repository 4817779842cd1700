// A lock-free stack of equal-sized blocks.
#pragma once

#include <atomic>
#include <cstdint>

class KMemoryPool {
public:
    KMemoryPool(unsigned int pBlockSize = 0, unsigned int pCount = 0, unsigned int pAlignment = 0,
                bool pGrow = false);
    ~KMemoryPool();
    KMemoryPool(KMemoryPool const&) = delete;
    KMemoryPool& operator=(KMemoryPool const&) = delete;

    // Alignment 0 means plain heap blocks, else aligned blocks (a power of two).
    void Init(unsigned int pBlockSize, unsigned int pCount, unsigned int pAlignment, bool pGrow);
    // Null when the stack is empty and the pool may not grow (or the heap refuses).
    void* Allocate();
    void Free(void* pBlock);
    // Frees every block on the stack; blocks handed out are the caller's.
    void Clear();
    void InitVars();

    int GetFreeCount() const { return mFreeCount.load(); }
    unsigned int GetBlockSize() const { return mBlockSize; }

private:
    void* NewBlock() const;
    void DeleteBlock(void* pBlock) const;
    bool Push(void* pBlock);
    void* Pop();

    std::atomic<int> mFreeCount;
    // Top address and change counter exchanged as one 64-bit unit: on 64-bit
    // platforms the low 48 bits hold the address and the high 16 the counter,
    // on 32-bit ones 32 bits each.
    std::atomic<uint64_t> mHead;
    unsigned int mBlockSize;
    unsigned int mAlignment;
    bool mGrow;
};
