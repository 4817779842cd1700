#include "kernel/base/kalloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

TEST(KAlloc, AlignedBlocksAreAlignedAndUsable) {
    for (unsigned int lAlignment : {0u, 1u, 2u, 4u, 8u, 16u, 64u, 256u, 4096u}) {
        for (unsigned int lSize : {1u, 3u, 10u, 100u, 5000u}) {
            char* p = (char*)kMallocAligned(lSize, lAlignment);
            ASSERT_NE(p, nullptr);
            if (lAlignment > 1) {
                EXPECT_EQ((uintptr_t)p % lAlignment, 0u) << lSize << " " << lAlignment;
            }
            memset(p, 0x5A, lSize);  // the whole block is ours (the sanitizer build checks)
            kFreeAligned(p);
        }
    }
}

TEST(KAlloc, BadArguments) {
    EXPECT_EQ(kMallocAligned(10, 3), nullptr);  // not a power of two
    EXPECT_EQ(kMallocAligned(10, 48), nullptr);
    kFreeAligned(nullptr);
    kFreeAlignedDbg(nullptr, 1, __FILE__, __LINE__);
}

TEST(KAlloc, ReallocKeepsDataAndAlignment) {
    EXPECT_EQ(kReallocAligned(nullptr, 0, 16), nullptr);
    char* p = (char*)kReallocAligned(nullptr, 10, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ((uintptr_t)p % 16, 0u);
    for (int i = 0; i < 10; ++i) p[i] = (char)i;

    // Growing moves the block; the data follows to the new aligned position.
    for (unsigned int lSize : {100u, 100000u, 50u}) {
        p = (char*)kReallocAligned(p, lSize, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % 16, 0u);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], (char)i) << lSize;
    }
    // A different alignment between calls keeps the data as well.
    for (unsigned int lAlignment : {4096u, 8u, 256u}) {
        p = (char*)kReallocAlignedDbg(p, 20, lAlignment, 0, __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % lAlignment, 0u);
        for (int i = 0; i < 10; ++i) ASSERT_EQ(p[i], (char)i) << lAlignment;
    }
    // A refused resize leaves the block valid.
    EXPECT_EQ(kReallocAligned(p, 10, 3), nullptr);
    EXPECT_EQ(p[9], 9);
    EXPECT_EQ(kReallocAligned(p, 0, 16), nullptr);  // frees
}

TEST(KAlloc, LargerAlignmentMovesTheDataBeforeItsHeader) {
    // At alignment 1 the data starts right after the header; at a larger
    // alignment the new header position falls inside the old data, which
    // must have moved away first.
    for (unsigned int lAlignment : {32u, 64u, 128u, 4096u}) {
        unsigned char* p = (unsigned char*)kMallocAligned(200, 1);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 200; ++i) p[i] = (unsigned char)(i + 1);
        p = (unsigned char*)kReallocAligned(p, 200, lAlignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((uintptr_t)p % lAlignment, 0u);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(p[i], (unsigned char)(i + 1)) << lAlignment << " at " << i;
        kFreeAligned(p);
    }
}

TEST(KAlloc, MemoryQueries) {
    int lPage = KLib_GetPageSize();
    EXPECT_GE(lPage, 4096);
    EXPECT_EQ(lPage & (lPage - 1), 0);
    EXPECT_GT(KLib_GetMaxFreeSize(), 0);
}
