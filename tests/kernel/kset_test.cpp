/*
 * Checks a set of pointer-sized keys and values that is kept in key order by sorting on demand.
 * The editing calls return 0 for success and 1 when there was nothing to change, whereas Get
 * returns the value itself, with 0 for a miss. Entries reads a whole set by index and so gives the
 * tests a sorted picture to compare. Reading it also sorts the set, which matters to tests about
 * pending entries.
 */
#include "kernel/kset.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<uintptr_t, uintptr_t>>;

Pairs Entries(KSet const& pSet) {
    Pairs lEntries;
    for (int i = 0; i < pSet.GetCount(); ++i) {
        uintptr_t lKey = 0;
        uintptr_t lValue = pSet.GetFromIndex(i, &lKey);
        lEntries.emplace_back(lKey, lValue);
    }
    return lEntries;
}

TEST(KSetTest, GetAndSwap) {
    KSet lSet(20);
    EXPECT_EQ(0, lSet.Add(7, 70));
    EXPECT_EQ(0, lSet.Add(3, 30));
    int lIndex = -5;
    EXPECT_EQ(30u, lSet.Get(3, &lIndex));
    EXPECT_EQ(0, lIndex);
    // Swap exchanges key and value in each entry: (3, 30) and (7, 70) become (30, 3) and (70, 7).
    // Key 70 is then found at index 1, and 7 is no longer a key.
    EXPECT_EQ(0, lSet.Swap());
    EXPECT_EQ(7u, lSet.Get(70, &lIndex));
    EXPECT_EQ(1, lIndex);
    EXPECT_EQ(0u, lSet.Get(7, &lIndex));
    EXPECT_EQ(-1, lIndex);
}

TEST(KSetTest, RemoveItem) {
    KSet lSet(2);
    lSet.Add(3, 6);
    lSet.Add(1, 5);
    lSet.Add(2, 5);
    // RemoveItem searches by value and takes out both entries that hold 5. A second call finds
    // none and returns 1.
    EXPECT_EQ(0, lSet.RemoveItem(5));
    EXPECT_EQ((Pairs{{3, 6}}), Entries(lSet));
    EXPECT_EQ(1, lSet.RemoveItem(5));
}

TEST(KSetTest, EditingResults) {
    KSet lSet(4);
    lSet.Add(5, 50);
    lSet.Add(9, 0);
    // SetItem changes existing entries only; a missing key is reported and not added.
    EXPECT_EQ(1, lSet.SetItem(6, 60));
    EXPECT_EQ(2, lSet.GetCount());
    EXPECT_EQ(0, lSet.SetItem(5, 55));
    EXPECT_EQ(55u, lSet.Get(5));
    EXPECT_EQ(1, lSet.Remove(9));  // a value of 0 reads as absent
    EXPECT_EQ(1, lSet.Remove(4));
    EXPECT_EQ(0, lSet.Remove(5));
    EXPECT_EQ((Pairs{{9, 0}}), Entries(lSet));
    // One entry is left, so index 1 is just past the end.
    EXPECT_EQ(1, lSet.RemoveFromIndex(1));
    EXPECT_EQ(1, lSet.RemoveFromIndex(-1));
    EXPECT_EQ(0, lSet.RemoveFromIndex(0));
    EXPECT_EQ(0, lSet.GetCount());
    EXPECT_EQ(0u, lSet.GetFromIndex(0));
    EXPECT_EQ(nullptr, lSet.FindEqual(5));
}

TEST(KSetTest, RemoveFromIndexUsesTheLastSortOrder) {
    KSet lSet(4);
    lSet.Add(5, 50);
    lSet.Add(3, 30);
    lSet.Get(3);      // sorts: 3, 5
    lSet.Add(1, 10);  // unsorted behind: 3, 5, 1
    // No sort happens first: index 0 is still key 3. Sorting before the removal would have taken
    // out key 1 instead.
    EXPECT_EQ(0, lSet.RemoveFromIndex(0));
    EXPECT_EQ((Pairs{{1, 10}, {5, 50}}), Entries(lSet));
    // Entries has just sorted the set to 1, 5, so key 0 lands behind them at index 2.
    lSet.Add(0, 1);
    EXPECT_EQ(0, lSet.RemoveFromIndex(2));  // the unsorted entry just added
    EXPECT_EQ((Pairs{{1, 10}, {5, 50}}), Entries(lSet));
}

TEST(KSetTest, CopiesAreInKeyOrder) {
    KSet lSource(3);
    lSource.Add(9, 90);
    lSource.Add(1, 10);
    lSource.Add(5, 50);
    lSource.Add(7, 70);
    KSet lCopy(lSource);
    EXPECT_EQ(3, lCopy.GetEntriesPerBlock());
    EXPECT_EQ((Pairs{{1, 10}, {5, 50}, {7, 70}, {9, 90}}), Entries(lCopy));

    KSet lAssigned(8);
    lAssigned.Add(100, 1);
    lAssigned = lSource;
    // Assignment takes over the block size 3 in place of 8, and the old entry with key 100 is
    // gone.
    EXPECT_EQ(3, lAssigned.GetEntriesPerBlock());
    EXPECT_EQ(Entries(lSource), Entries(lAssigned));
    KSet& lSame = lAssigned;
    // Assigning a set to itself must keep its four entries; clearing the target before copying
    // would lose them.
    lAssigned = lSame;
    EXPECT_EQ(4, lAssigned.GetCount());
}

TEST(KSetTest, PointerSizedKeysAndValues) {
    int lA = 0, lB = 0;
    KSet lSet(20);
    lSet.Add(reinterpret_cast<uintptr_t>(&lA), reinterpret_cast<uintptr_t>(&lB));
    lSet.Add(reinterpret_cast<uintptr_t>(&lB), reinterpret_cast<uintptr_t>(&lA));
    EXPECT_EQ(&lB, reinterpret_cast<int*>(lSet.Get(reinterpret_cast<uintptr_t>(&lA))));
    EXPECT_EQ(&lA, reinterpret_cast<int*>(lSet.Get(reinterpret_cast<uintptr_t>(&lB))));
    // Keys compare unsigned.
    lSet.Add(~static_cast<uintptr_t>(0), 1);
    uintptr_t lKey = 0;
    lSet.GetFromIndex(lSet.GetCount() - 1, &lKey);
    EXPECT_EQ(~static_cast<uintptr_t>(0), lKey);
}

TEST(KSetTest, BlockGrowthAndInterleavedLookups) {
    KSet lSet(2);
    for (uintptr_t i = 0; i < 5; ++i) lSet.Add(i, i);
    EXPECT_EQ(3, lSet.GetBlockCount());
    EXPECT_EQ(6, lSet.GetCapacity());
    lSet.Clear();
    EXPECT_EQ(0, lSet.GetBlockCount());

    const uintptr_t kCount = 20000;
    for (uintptr_t i = 0; i < kCount; ++i) {
        // 7919 and 20000 share no factor, so the keys are 0 to 19999 in scattered order, each
        // once. That is why entry i must hold key i at the end.
        uintptr_t lKey = (i * 7919) % kCount;
        lSet.Add(lKey, lKey + 1);
        // Looking up after each Add forces the set to cope with one new entry behind a sorted run,
        // 20000 times over.
        ASSERT_EQ(lKey + 1, lSet.Get(lKey));
    }
    Pairs lEntries = Entries(lSet);
    for (uintptr_t i = 0; i < kCount; ++i) ASSERT_EQ(i, lEntries[i].first);
}

}  // namespace
