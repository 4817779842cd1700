/*
 * Checks a pool that keeps freed blocks by size class and hands them out again before asking an
 * allocator for more. A block is the request plus the alignment plus 7 bytes, rounded up to the
 * class width, and the counters cover blocks in use as well as kept ones. Blocks go straight back
 * when they come from another allocator, reach the maximum size, or are freed while the bytes held
 * exceed a non-zero limit. The last test covers the global list, without which no pool can be
 * created.
 */
#include "kernel/containers/kmemoryreusepool.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Blocks from its own arena (offset into a new[] block), so handing one to
// the C library's free would be caught by the sanitizer build.
class ArenaAlloc : public KMemoryReusePool::IXAlloc {
public:
    void* Alloc(unsigned int pSize) override {
        mRequests.push_back(pSize);
        ++mLive;
        // The caller gets an address 16 bytes into the array, so Free has to step back by 16
        // before the delete.
        return new char[(size_t)pSize + 16] + 16;
    }
    void* Realloc(void*, unsigned int) override { return nullptr; }
    void Free(void* p) override {
        --mLive;
        delete[] ((char*)p - 16);
    }
    std::vector<unsigned int> mRequests;
    int mLive = 0;
};

class ReusePoolTest : public ::testing::Test {
protected:
    KMemoryReusePool::KXAllocStd mStd;
};

}  // namespace

TEST_F(ReusePoolTest, SizeClasses) {
    KMemoryReusePool lPool(131072, 2, 3, 0);
    EXPECT_EQ(lPool.GetClassCount(), 32768u);
    struct Case {
        unsigned int request, block;
    } const kCases[] = {{0, 16}, {1, 16}, {5, 20}, {12, 28}, {13, 28}, {14, 32}, {100, 116}, {131072, 131088}};
    // For an alignment shift of 3 the size is n + 8 + 7, rounded up to 4: 13 gives 28 and stays,
    // 14 gives 29 and becomes 32, and 0 gives 15 and becomes 16.
    for (Case const& c : kCases) EXPECT_EQ(lPool.GetBlockSize(c.request), c.block) << c.request;

    KMemoryReusePool lWide(4096, 4, 0, 0);
    EXPECT_EQ(lWide.GetBlockSize(1), 16u);
    EXPECT_EQ(lWide.GetBlockSize(9), 32u);

    // The mask has as many low bits set as the shift says. Shifting a 32-bit value by 32 or by a
    // negative count is undefined in C++, so those ends need answers of their own: all ones, and
    // 0.
    unsigned int const kMasks[][2] = {{0, 0}, {2, 3}, {3, 7}, {31, 0x7FFFFFFFu}, {32, 0xFFFFFFFFu}};
    for (auto const& c : kMasks) EXPECT_EQ(KMemoryReusePool::ComputeRightShiftRemainder((int)c[0]), c[1]);
    EXPECT_EQ(KMemoryReusePool::ComputeRightShiftRemainder(-1), 0u);
}

TEST_F(ReusePoolTest, HugeRequestsDoNotWrapToSmallBlocks) {
    KMemoryReusePool lPool(131072, 2, 8, 0);
    ArenaAlloc lArena;
    // n + 256 + 7, rounded up to 4, passes 2^32 from UINT_MAX - 265 on.
    EXPECT_EQ(lPool.GetBlockSize(UINT_MAX - 266), 0xFFFFFFFCu);
    // UINT_MAX - 266 plus 263 is exactly 0xFFFFFFFC, the last size that fits. One more byte rounds
    // up to 2^32, which does not fit in 32 bits, so a size of 0 stands for a refusal and the
    // allocator must not be asked.
    for (unsigned int n : {UINT_MAX, UINT_MAX - 3, UINT_MAX - 262, UINT_MAX - 265}) {
        EXPECT_EQ(lPool.GetBlockSize(n), 0u) << n;
        EXPECT_EQ(lPool.Alloc(lArena, n), nullptr) << n;
    }
    EXPECT_TRUE(lArena.mRequests.empty());
    EXPECT_EQ(lPool.GetBytesHeld(), 0u);
}

TEST_F(ReusePoolTest, FreedBlockIsReusedBySameClass) {
    KMemoryReusePool lPool(131072, 2, 3, 0);
    void* a = lPool.Alloc(mStd, 13);
    ASSERT_NE(a, nullptr);
    lPool.Free(mStd, a);
    EXPECT_EQ(lPool.Alloc(mStd, 12), a);  // 12 and 13 bytes share the 28-byte class
    lPool.Free(mStd, a);
    void* b = lPool.Alloc(mStd, 14);  // the 32-byte class
    EXPECT_NE(b, a);
    // Both counters include a, which waits on its list, and b, which is in use: 28 + 32 = 60.
    EXPECT_EQ(lPool.GetBlocksHeld(), 2);
    EXPECT_EQ(lPool.GetBytesHeld(), 60u);
    lPool.Free(mStd, b);
    // Blocks of the maximum size or more are never kept.
    void* lBig = lPool.Alloc(mStd, 131072);
    lPool.Free(mStd, lBig);
    EXPECT_EQ(lPool.GetBlocksHeld(), 2);
}

TEST_F(ReusePoolTest, AlignmentAndUsableSize) {
    for (int lShift : {0, 3, 4, 6, 8}) {
        KMemoryReusePool lPool(65536, 2, lShift, 0);
        std::vector<void*> lBlocks;
        for (unsigned int n : {1u, 7u, 33u, 1000u, 70000u}) {
            char* p = (char*)lPool.Alloc(mStd, n);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ((uintptr_t)p % ((uintptr_t)1 << lShift), 0u) << lShift << " " << n;
            EXPECT_GE(KMemoryReusePool::GetUsableSize(p), n);
            memset(p, 0x33, n);  // the sanitizer build checks the block really holds n bytes
            lBlocks.push_back(p);
        }
        for (void* p : lBlocks) lPool.Free(mStd, p);
    }
}

TEST_F(ReusePoolTest, LimitSendsBlocksBack) {
    KMemoryReusePool lPool(131072, 2, 0, 64);
    std::vector<void*> lBlocks;
    for (int i = 0; i < 5; ++i) lBlocks.push_back(lPool.Alloc(mStd, 20));  // 28-byte blocks
    EXPECT_EQ(lPool.GetBytesHeld(), 140u);
    // Free compares the bytes held before the block goes: 140, 112 and 84 are over the limit of
    // 64, so three blocks of 28 go back, and at 56 the fourth is kept.
    lPool.Free(mStd, lBlocks[0]);
    EXPECT_EQ(lPool.GetBytesHeld(), 112u);
    EXPECT_EQ(lPool.GetBlocksHeld(), 4);
    lPool.Free(mStd, lBlocks[1]);
    lPool.Free(mStd, lBlocks[2]);  // 84 held before: goes back too
    EXPECT_EQ(lPool.GetBytesHeld(), 56u);
    lPool.Free(mStd, lBlocks[3]);  // 56 held: kept
    EXPECT_EQ(lPool.GetBytesHeld(), 56u);
    EXPECT_EQ(lPool.Alloc(mStd, 20), lBlocks[3]);
    lPool.Free(mStd, lBlocks[3]);
    lPool.Free(mStd, lBlocks[4]);
}

TEST_F(ReusePoolTest, PurgeKeepsCountersExact) {
    KMemoryReusePool lPool(131072, 2, 0, 0);
    void* a = lPool.Alloc(mStd, 20);
    void* b = lPool.Alloc(mStd, 100);
    lPool.Free(mStd, a);
    EXPECT_EQ(lPool.GetBlocksHeld(), 2);
    lPool.Purge();
    // The block in use is still held; freeing it later cannot underflow.
    EXPECT_EQ(lPool.GetBlocksHeld(), 1);
    // Only b is left in the count, 100 + 1 + 7 = 108 bytes; the 28 of a were taken off by the
    // purge.
    EXPECT_EQ(lPool.GetBytesHeld(), lPool.GetBlockSize(100));
    lPool.Free(mStd, b);
    lPool.Purge();
    EXPECT_EQ(lPool.GetBlocksHeld(), 0);
    EXPECT_EQ(lPool.GetBytesHeld(), 0u);
    // A limited pool still keeps blocks after a purge.
    void* c = lPool.Alloc(mStd, 8);
    lPool.Free(mStd, c);
    EXPECT_EQ(lPool.Alloc(mStd, 8), c);
    lPool.Free(mStd, c);
}

TEST_F(ReusePoolTest, OtherAllocatorsGetTheirOwnBlocksBack) {
    ArenaAlloc lArena;
    {
        // The inner scope destroys the pool before the last checks, so the arena's count of 0
        // covers its destruction as well.
        KMemoryReusePool lPool(131072, 2, 3, 0);
        void* a = lPool.Alloc(lArena, 40);
        void* b = lPool.Alloc(lArena, 40);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        lPool.Free(lArena, a);
        EXPECT_EQ(lArena.mLive, 1);  // not kept: purging would hand it to free()
        EXPECT_EQ(lPool.GetBlocksHeld(), 1);
        lPool.Purge();
        lPool.Free(lArena, b);
        EXPECT_EQ(lArena.mLive, 0);
        EXPECT_EQ(lPool.GetBytesHeld(), 0u);
        EXPECT_EQ(lPool.GetBlocksHeld(), 0);
        // Standard blocks on the lists are not handed to another allocator.
        void* s = lPool.Alloc(mStd, 40);
        lPool.Free(mStd, s);
        // The kept block s would fit, but giving it out here would later pass it to the arena's
        // Free, which steps back 16 bytes from an address that is not its own.
        void* c = lPool.Alloc(lArena, 40);
        EXPECT_NE(c, s);
        lPool.Free(lArena, c);
    }
    EXPECT_EQ(lArena.mLive, 0);
    EXPECT_EQ(lArena.mRequests.size(), 3u);
}

TEST_F(ReusePoolTest, Realloc) {
    KMemoryReusePool lPool(131072, 2, 3, 0);
    char* p = (char*)lPool.Realloc(mStd, nullptr, 10);
    ASSERT_NE(p, nullptr);
    memcpy(p, "0123456789", 10);
    p = (char*)lPool.Realloc(mStd, p, 200);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, "0123456789", 10), 0);
    memset(p + 10, 'x', 190);
    p = (char*)lPool.Realloc(mStd, p, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, "0123", 4), 0);
    // A refused block leaves the old one untouched.
    EXPECT_EQ(lPool.Realloc(mStd, p, UINT_MAX), nullptr);
    EXPECT_EQ(memcmp(p, "0123", 4), 0);
    lPool.Free(mStd, p);
    lPool.Free(mStd, nullptr);
}

TEST_F(ReusePoolTest, MaximumSizeNotAMultipleOfTheClassWidth) {
    // 30 >> 3 gives 3 classes, but a 24-byte block (16 bytes asked) is below
    // the maximum and falls into class 3.
    KMemoryReusePool lPool(30, 3, 0, 0);
    // The class number 24 >> 3 = 3 equals the class count, so the lists need one place beyond it
    // for this block to be kept and found again.
    EXPECT_EQ(lPool.GetClassCount(), 3u);
    EXPECT_EQ(lPool.GetBlockSize(16), 24u);
    void* p = lPool.Alloc(mStd, 16);
    lPool.Free(mStd, p);
    void* q = lPool.Alloc(mStd, 16);
    EXPECT_EQ(q, p);
    lPool.Free(mStd, q);
}

TEST_F(ReusePoolTest, ConcurrentUse) {
    KMemoryReusePool lPool(131072, 2, 3, 4096);
    auto lWork = [&](int pSeed) {
        std::vector<unsigned char*> lBlocks;
        for (int i = 0; i < 4000; ++i) {
            unsigned int n = (unsigned int)((i * 37 + pSeed * 11) % 300) + 1;
            unsigned char* p = (unsigned char*)lPool.Alloc(mStd, n);
            ASSERT_NE(p, nullptr);
            memset(p, pSeed, n);
            lBlocks.push_back(p);
            // Each thread keeps its 16 newest blocks, so blocks of several sizes overlap in time,
            // and the first byte of the oldest can show that another thread was given it.
            if (lBlocks.size() > 16) {
                unsigned char* q = lBlocks.front();
                ASSERT_EQ(q[0], (unsigned char)pSeed);
                lPool.Free(mStd, q);
                lBlocks.erase(lBlocks.begin());
            }
        }
        for (unsigned char* p : lBlocks) lPool.Free(mStd, p);
    };
    std::vector<std::thread> lThreads;
    for (int t = 1; t <= 4; ++t) lThreads.emplace_back(lWork, t);
    for (std::thread& t : lThreads) t.join();
    // All blocks are free once the threads have joined, so the purge can reach 0 only if the
    // counters lost no update.
    lPool.Purge();
    EXPECT_EQ(lPool.GetBlocksHeld(), 0);
    EXPECT_EQ(lPool.GetBytesHeld(), 0u);
}

TEST(ReusePoolList, Lifecycle) {
    // The list is global to the process, so this test needs it unset at the start and unsets it
    // again at the end, which also lets the test be repeated.
    ASSERT_EQ(GlobalMemoryReusePools, nullptr);
    EXPECT_EQ(KMemoryReusePool::Create(1024, 2, 0, 0), nullptr);
    EXPECT_EQ(KMemoryReusePool::GetDefault(), nullptr);
    KMemoryReusePool::PurgeAll();   // no list: nothing happens
    KMemoryReusePool::DestroyAll();

    ASSERT_TRUE(KMemoryReusePool::InitAll());
    KMemoryReusePool* lDefault = KMemoryReusePool::GetDefault();
    ASSERT_NE(lDefault, nullptr);
    EXPECT_EQ(lDefault->GetMaximumSize(), 131072u);
    EXPECT_EQ(lDefault->GetClassCount(), 32768u);
    EXPECT_EQ(lDefault->GetClassShift(), 2);
    EXPECT_EQ(lDefault->GetAlignmentShift(), 0);
    EXPECT_EQ(lDefault->GetLimit(), 0u);

    KMemoryReusePool* lBits = KMemoryReusePool::Create(131072, 2, 0, 2097152);
    ASSERT_NE(lBits, nullptr);
    EXPECT_EQ(GlobalMemoryReusePools->size(), 2u);
    EXPECT_EQ(KMemoryReusePool::GetDefault(), lDefault);

    KMemoryReusePool::KXAllocStd lStd;
    void* p = lBits->Alloc(lStd, 50);
    lBits->Free(lStd, p);
    void* q = lDefault->Alloc(lStd, 50);
    lDefault->Free(lStd, q);
    // Reaches every listed pool, not only the default one.
    KMemoryReusePool::PurgeAll();
    EXPECT_EQ(lBits->GetBlocksHeld(), 0);
    EXPECT_EQ(lDefault->GetBlocksHeld(), 0);

    KMemoryReusePool::Destroy(lDefault);  // the default pool stays
    EXPECT_EQ(KMemoryReusePool::GetDefault(), lDefault);
    KMemoryReusePool::Destroy(lBits);
    EXPECT_EQ(GlobalMemoryReusePools->size(), 1u);
    KMemoryReusePool::Destroy(lBits);  // no longer listed: not destroyed twice
    KMemoryReusePool::Destroy(nullptr);

    // Blocks left on free lists are given back by DestroyAll.
    KMemoryReusePool* lOther = KMemoryReusePool::Create(256, 2, 0, 0);
    lOther->Free(lStd, lOther->Alloc(lStd, 10));
    KMemoryReusePool::DestroyAll();
    EXPECT_EQ(GlobalMemoryReusePools, nullptr);
    EXPECT_EQ(KMemoryReusePool::GetDefault(), nullptr);
    EXPECT_EQ(KMemoryReusePool::Create(1024, 2, 0, 0), nullptr);

    // The kernel can be started again.
    ASSERT_TRUE(KMemoryReusePool::InitAll());
    EXPECT_NE(KMemoryReusePool::GetDefault(), nullptr);
    KMemoryReusePool::DestroyAll();
}
