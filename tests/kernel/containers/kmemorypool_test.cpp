/*
 * Checks a pool that hands out blocks of one fixed size from a free list. The list is threaded
 * through the free blocks themselves, so a block is at least a pointer wide and the last one freed
 * comes back first. A pool that may not grow answers null once it is empty, while a growing one
 * adds blocks and counts them as free when they return.
 */
#include "kernel/containers/kmemorypool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

TEST(KMemoryPool, StackOfBlocks) {
    KMemoryPool lPool(32, 4, 0, false);
    EXPECT_EQ(lPool.GetFreeCount(), 4);
    std::set<void*> lSeen;
    for (int i = 0; i < 4; ++i) {
        void* p = lPool.Allocate();
        ASSERT_NE(p, nullptr);
        memset(p, 0x11, 32);
        lSeen.insert(p);
    }
    EXPECT_EQ(lSeen.size(), 4u);
    EXPECT_EQ(lPool.GetFreeCount(), 0);
    EXPECT_EQ(lPool.Allocate(), nullptr);  // empty and not growing
    // The set walks its blocks in address order, so the highest address is freed last and must be
    // handed out next.
    for (void* p : lSeen) lPool.Free(p);
    EXPECT_EQ(lPool.GetFreeCount(), 4);
    // Last in, first out.
    void* lLast = *lSeen.rbegin();
    EXPECT_EQ(lPool.Allocate(), lLast);
    lPool.Free(lLast);
    lPool.Clear();
    EXPECT_EQ(lPool.GetFreeCount(), 0);
    EXPECT_EQ(lPool.GetBlockSize(), 0u);
}

TEST(KMemoryPool, GrowingAlignedAndTinyBlocks) {
    KMemoryPool lPool(100, 1, 64, true);
    std::vector<void*> lBlocks;
    for (int i = 0; i < 5; ++i) {
        void* p = lPool.Allocate();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 64, 0u);
        memset(p, 0x22, 100);
        lBlocks.push_back(p);
    }
    for (void* p : lBlocks) lPool.Free(p);
    EXPECT_EQ(lPool.GetFreeCount(), 5);

    // A block must hold the link word even when asked for less.
    KMemoryPool lTiny(1, 3, 0, false);
    EXPECT_GE(lTiny.GetBlockSize(), sizeof(void*));
    void* p = lTiny.Allocate();
    lTiny.Free(p);
    EXPECT_EQ(lTiny.GetFreeCount(), 3);

    KMemoryPool lEmpty;
    EXPECT_EQ(lEmpty.Allocate(), nullptr);
    lEmpty.Init(16, 2, 0, false);
    EXPECT_EQ(lEmpty.GetFreeCount(), 2);
    lEmpty.Init(16, 1, 8, false);  // re-initialising clears the old blocks first
    EXPECT_EQ(lEmpty.GetFreeCount(), 1);
}

TEST(KMemoryPool, ConcurrentAllocateAndFree) {
    KMemoryPool lPool(64, 64, 0, false);
    std::atomic<bool> lFailed{false};
    auto lWork = [&](unsigned char pId) {
        for (int i = 0; i < 20000; ++i) {
            unsigned char* p = (unsigned char*)lPool.Allocate();
            if (!p) continue;
            // The first word is left out because it carries the link while a block is free. Each
            // thread holds one block at a time, so 4 threads cannot empty a pool of 64.
            memset(p + sizeof(void*), pId, 64 - sizeof(void*));
            for (size_t k = sizeof(void*); k < 64; ++k) {
                if (p[k] != pId) lFailed = true;  // another thread holds the same block
            }
            lPool.Free(p);
        }
    };
    std::vector<std::thread> lThreads;
    for (unsigned char t = 1; t <= 4; ++t) lThreads.emplace_back(lWork, t);
    for (std::thread& t : lThreads) t.join();
    EXPECT_FALSE(lFailed);
    EXPECT_EQ(lPool.GetFreeCount(), 64);
}
