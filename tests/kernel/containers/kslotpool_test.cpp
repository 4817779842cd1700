#include "kernel/containers/kslotpool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>


namespace {

struct alignas(16) Wide {
    double mValues[5];
};

TEST(KSlotPool, SlotsAreDistinctAlignedReusedAndGivenBack) {
    KSlotPool lPool(sizeof(Wide), alignof(Wide));
    EXPECT_EQ(0u, lPool.GetSlotSize() % alignof(Wide));
    EXPECT_GE(lPool.GetSlotSize(), sizeof(Wide));

    // Past the first chunks, so that slots come from several.
    std::vector<void*> lSlots;
    std::set<uintptr_t> lSeen;
    for (int i = 0; i < 500; ++i) {
        void* lSlot = lPool.Allocate();
        ASSERT_NE(nullptr, lSlot);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(lSlot) % alignof(Wide));
        EXPECT_TRUE(lSeen.insert(reinterpret_cast<uintptr_t>(lSlot)).second);
        lSlots.push_back(lSlot);
    }
    EXPECT_EQ(500u, lPool.GetUsedCount());
    EXPECT_GT(lPool.GetChunkCount(), 1u);
    size_t const lChunks = lPool.GetChunkCount();

    // A slot given back is the next one handed out; no chunk is added.
    void* lBack = lSlots[123];
    EXPECT_TRUE(lPool.Release(lBack));
    EXPECT_EQ(lBack, lPool.Allocate());
    EXPECT_EQ(lChunks, lPool.GetChunkCount());

    // Slots come back oldest first: each chunk emptied goes back while a
    // later one has room, and the last slot back gives every chunk back.
    for (size_t i = 0; i < lSlots.size(); ++i) {
        EXPECT_TRUE(lPool.Release(lSlots[i]));
        if (i == 63) {
            EXPECT_EQ(lChunks - 1, lPool.GetChunkCount());
        }
    }
    EXPECT_EQ(0u, lPool.GetUsedCount());
    EXPECT_EQ(0u, lPool.GetChunkCount());
}

TEST(KSlotPool, AnEmptyChunkStaysWhileNoOtherHasRoom) {
    KSlotPool lPool(16, 8);
    // The first chunk full, one slot of the second in use.
    std::vector<void*> lFirst;
    void* lSlot = lPool.Allocate();
    while (lPool.GetChunkCount() == 1) {
        lFirst.push_back(lSlot);
        lSlot = lPool.Allocate();
    }
    ASSERT_EQ(2u, lPool.GetChunkCount());
    // Emptied, the second chunk is the only one with room: it stays, and
    // the next slot comes from it without a new chunk.
    EXPECT_TRUE(lPool.Release(lSlot));
    EXPECT_EQ(2u, lPool.GetChunkCount());
    void* lAgain = lPool.Allocate();
    EXPECT_EQ(lSlot, lAgain);
    EXPECT_TRUE(lPool.Release(lAgain));
    // It stays as the one spare once the first chunk has room again, and
    // slots come from the chunk given one back last.
    EXPECT_TRUE(lPool.Release(lFirst.back()));
    lFirst.pop_back();
    EXPECT_EQ(2u, lPool.GetChunkCount());
    void* const lLastBack = lFirst.back();
    EXPECT_TRUE(lPool.Release(lLastBack));
    lFirst.pop_back();
    void* lReused = lPool.Allocate();
    EXPECT_EQ(lLastBack, lReused);
    EXPECT_EQ(2u, lPool.GetChunkCount());
    EXPECT_TRUE(lPool.Release(lReused));
    for (void* lLeft : lFirst) EXPECT_TRUE(lPool.Release(lLeft));
    EXPECT_EQ(0u, lPool.GetChunkCount());
    // A place inside a slot is not a slot.
    void* lOnce = lPool.Allocate();
    void* lOther = lPool.Allocate();
    EXPECT_FALSE(lPool.Release(static_cast<char*>(lOnce) + 1));
    EXPECT_TRUE(lPool.Release(lOnce));
    EXPECT_TRUE(lPool.Release(lOther));
}

TEST(KSlotPool, ForeignBlocksAreRefusedAndLeftAlone) {
    KSlotPool lPool(24, 8);
    Wide lOnStack;
    EXPECT_FALSE(lPool.Release(&lOnStack));
    EXPECT_FALSE(lPool.Release(nullptr));
    void* lSlot = lPool.Allocate();
    ASSERT_NE(nullptr, lSlot);
    EXPECT_FALSE(lPool.Release(&lOnStack));
    // Just past a chunk's slots is not the pool's either.
    KSlotPool lOther(24, 8);
    void* lElsewhere = lOther.Allocate();
    EXPECT_FALSE(lPool.Release(lElsewhere));
    EXPECT_EQ(1u, lPool.GetUsedCount());
    EXPECT_TRUE(lOther.Release(lElsewhere));
    EXPECT_TRUE(lPool.Release(lSlot));

    // Larger blocks than a slot come from the heap and go back to it.
    void* lLarge = KSlotAllocate(lPool, 4 * lPool.GetSlotSize());
    ASSERT_NE(nullptr, lLarge);
    EXPECT_EQ(0u, lPool.GetUsedCount());
    KSlotFree(lPool, lLarge, 4 * lPool.GetSlotSize());
    KSlotFree(lPool, nullptr, 24);
    EXPECT_EQ(0u, lPool.GetChunkCount());
}

TEST(KSlotPool, ThreadsShareOnePool) {
    KSlotPool lPool(40, 8);
    std::vector<std::thread> lThreads;
    for (int t = 0; t < 4; ++t) {
        lThreads.emplace_back([&lPool, t] {
            std::vector<void*> lMine;
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < 200; ++i) {
                    void* lSlot = lPool.Allocate();
                    if (!lSlot) continue;
                    *static_cast<int*>(lSlot) = t;
                    lMine.push_back(lSlot);
                }
                for (void* lSlot : lMine) {
                    EXPECT_EQ(t, *static_cast<int*>(lSlot));
                    EXPECT_TRUE(lPool.Release(lSlot));
                }
                lMine.clear();
            }
        });
    }
    for (std::thread& lThread : lThreads) lThread.join();
    EXPECT_EQ(0u, lPool.GetUsedCount());
    EXPECT_EQ(0u, lPool.GetChunkCount());
}

// An unlocked pool (one owner at a time) tells its own slots from others',
// reuses them and gives every chunk back with the last one.
TEST(KSlotPool, UnlockedPoolKnowsItsSlotsAndEmptiesWithTheLast) {
    KSlotPool lPool(40, alignof(void*), false);
    std::vector<void*> lSlots;
    for (int i = 0; i < 300; ++i) lSlots.push_back(lPool.Allocate());  // over several chunks
    EXPECT_EQ(300u, std::set<void*>(lSlots.begin(), lSlots.end()).size());
    EXPECT_GT(lPool.GetChunkCount(), 1u);
    int lOutside = 0;
    EXPECT_FALSE(lPool.Owns(&lOutside));
    EXPECT_FALSE(lPool.Owns(static_cast<char*>(lSlots[5]) + 1));
    for (void* lSlot : lSlots) EXPECT_TRUE(lPool.Owns(lSlot));
    EXPECT_TRUE(lPool.Release(lSlots[7]));
    EXPECT_EQ(lSlots[7], lPool.Allocate());
    for (void* lSlot : lSlots) EXPECT_TRUE(lPool.Release(lSlot));
    EXPECT_EQ(0u, lPool.GetUsedCount());
    EXPECT_EQ(0u, lPool.GetChunkCount());
    EXPECT_FALSE(lPool.Owns(lSlots[0]));
}

// Giving every slot back at once leaves the pool as new: nothing counted,
// no chunk kept, old slots no longer its own, and it serves again from a
// small first chunk.
TEST(KSlotPool, AllSlotsGivenBackAtOnce) {
    for (bool lLocked : {false, true}) {
        KSlotPool lPool(24, alignof(void*), lLocked);
        std::vector<void*> lSlots;
        for (int i = 0; i < 500; ++i) lSlots.push_back(lPool.Allocate());
        ASSERT_TRUE(lPool.Release(lSlots[3]));
        lPool.ReleaseAll();
        EXPECT_EQ(0u, lPool.GetUsedCount()) << lLocked;
        EXPECT_EQ(0u, lPool.GetChunkCount()) << lLocked;
        EXPECT_FALSE(lPool.Owns(lSlots[0])) << lLocked;
        EXPECT_FALSE(lPool.Release(lSlots[1])) << lLocked;
        void* const lAgain = lPool.Allocate();
        ASSERT_NE(nullptr, lAgain);
        EXPECT_TRUE(lPool.Owns(lAgain));
        EXPECT_EQ(1u, lPool.GetUsedCount());
        EXPECT_EQ(1u, lPool.GetChunkCount());
        EXPECT_TRUE(lPool.Release(lAgain));
        EXPECT_EQ(0u, lPool.GetChunkCount());
        lPool.ReleaseAll();  // an empty pool stays empty
        EXPECT_EQ(0u, lPool.GetUsedCount());
    }
}

// A pool owns exactly the starts of its slots, whatever the slot size: a
// power of two, an odd multiple of the alignment, one of many factors.
TEST(KSlotPool, OwnsOnlySlotStartsForEverySize) {
    for (size_t lSize : {size_t(8), size_t(24), size_t(40), size_t(64), size_t(200), size_t(880), size_t(1000)}) {
        KSlotPool lPool(lSize, alignof(void*), false);
        std::vector<char*> lSlots;
        for (int i = 0; i < 5; ++i) lSlots.push_back(static_cast<char*>(lPool.Allocate()));
        size_t const lStep = lPool.GetSlotSize();
        for (size_t lOffset = 0; lOffset < 5 * lStep; ++lOffset)
            ASSERT_EQ(lOffset % lStep == 0, lPool.Owns(lSlots[0] + lOffset)) << lSize << " at " << lOffset;
        for (char* lSlot : lSlots) EXPECT_TRUE(lPool.Release(lSlot));
    }
}

// A release is refused for whatever is not the start of a slot in use,
// whether or not it lies in the chunk a slot was last found in, and slots
// of an earlier chunk come back after those of a later one.
TEST(KSlotPool, ReleaseTakesOnlySlotStartsOfAnyChunk) {
    for (size_t lSize : {size_t(8), size_t(24), size_t(40), size_t(200)}) {
        SCOPED_TRACE(lSize);
        KSlotPool lPool(lSize, alignof(void*));
        size_t const lStep = lPool.GetSlotSize();
        std::vector<char*> lSlots;
        while (lPool.GetChunkCount() < 2) lSlots.push_back(static_cast<char*>(lPool.Allocate()));
        char* const lLast = lSlots.back();
        // The last one found is the newest chunk's.
        EXPECT_TRUE(lPool.Owns(lLast));
        struct Probe {
            char const* mName;
            char* mAddress;
        } const kProbes[] = {
            {"inside a slot of the chunk last found", lLast + 1},
            {"past the slots handed out of it", lLast + lStep},
            {"inside a slot of another chunk", lSlots.front() + lStep / 2},
        };
        size_t const lUsed = lPool.GetUsedCount();
        for (Probe const& lProbe : kProbes) {
            EXPECT_FALSE(lPool.Release(lProbe.mAddress)) << lProbe.mName;
            EXPECT_EQ(lUsed, lPool.GetUsedCount()) << lProbe.mName;
        }
        // Newest first: the first chunk's after the second's.
        for (size_t i = lSlots.size(); i-- > 0;) {
            EXPECT_TRUE(lPool.Release(lSlots[i])) << i;
            EXPECT_EQ(i, lPool.GetUsedCount());
        }
        EXPECT_EQ(0u, lPool.GetUsedCount());
        EXPECT_EQ(0u, lPool.GetChunkCount());
    }
}

}  // namespace
