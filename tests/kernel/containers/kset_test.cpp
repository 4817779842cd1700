/*
 * Checks KSet, a block-allocated table of pointer-sized keys and values, by its return codes, its
 * indexes and the order its entries come out in. Added entries wait unsorted behind the sorted
 * ones until a call that needs order sorts the table, so most tests here turn on which calls sort
 * and which work on the table as it stands. The first tests use small hand-worked sets. The last
 * one runs a seeded random mix of calls against KeyModel, which keeps sorted and newly added
 * entries apart to predict results, block counts and the sorting flag after each step.
 */
#include "kernel/containers/kset.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<uintptr_t, uintptr_t>>;

// Reads through GetFromIndex, which sorts first, so the listing comes out in key order and the set
// is left sorted even though it is passed as const. A test that needs the unsorted state must do
// its work before calling this.
Pairs Entries(KSet const& pSet) {
    Pairs lEntries;
    for (int i = 0; i < pSet.GetCount(); ++i) {
        uintptr_t lKey = 0;
        uintptr_t lValue = pSet.GetFromIndex(i, &lKey);
        lEntries.emplace_back(lKey, lValue);
    }
    return lEntries;
}

// Sorted, the keys are 3 and 7, so 3 is at index 0. Swap turns the entries into 30 to 3 and 70 to
// 7, which puts 70 at index 1 and makes 7 unknown as a key.
TEST(KSetTest, GetAndSwap) {
    KSet lSet(20);
    EXPECT_EQ(0, lSet.Add(7, 70));
    EXPECT_EQ(0, lSet.Add(3, 30));
    // Neither a valid index nor the -1 of a failed lookup, so a Get that leaves it unwritten
    // shows.
    int lIndex = -5;
    EXPECT_EQ(30u, lSet.Get(3, &lIndex));
    EXPECT_EQ(0, lIndex);
    EXPECT_EQ(0, lSet.Swap());
    EXPECT_EQ(7u, lSet.Get(70, &lIndex));
    EXPECT_EQ(1, lIndex);
    EXPECT_EQ(0u, lSet.Get(7, &lIndex));
    EXPECT_EQ(-1, lIndex);
}

TEST(KSetTest, SwapAndRemoveItemAfterInterleavedEdits) {
    // Adds, lookups and removals in turn keep the sorted keys in a tree;
    // the whole-table operations must see every entry once, in order.
    KSet lSet(16);
    std::map<uintptr_t, uintptr_t> lModel;
    for (uintptr_t i = 0; i < 4000; ++i) {
        // 7919 and 5000 share no factor, so the 4000 keys are all different and adding one never
        // makes a duplicate.
        uintptr_t lKey = (i * 7919) % 5000;
        lSet.Add(lKey, lKey + 100000);
        lModel[lKey] = lKey + 100000;
        int lIndex = -1;
        ASSERT_EQ(lKey + 100000, lSet.Get(lKey, &lIndex));
        // Both tables order unique keys the same way, so the distance from the map's start is the
        // index Get must report.
        ASSERT_EQ(std::distance(lModel.begin(), lModel.find(lKey)), lIndex);
        // The entry just added keeps the model from being empty here. Taking the smallest key
        // shifts the index of each entry left, and Remove can succeed because the values stored in
        // this loop start at 100000 and are never 0.
        if (i % 3 == 0) {
            uintptr_t lGone = lModel.begin()->first;
            ASSERT_EQ(0, lSet.Remove(lGone));
            lModel.erase(lGone);
        }
    }
    // Other values are 100000 or more, so RemoveItem(7) must take out just these two entries.
    lSet.Add(1, 7);
    lSet.Add(2, 7);
    lModel[1] = 7;
    lModel[2] = 7;
    EXPECT_EQ(0, lSet.RemoveItem(7));
    lModel.erase(1);
    lModel.erase(2);
    // Values were key + 100000, so ordering by value after the swap gives the same sequence as
    // ordering by key before it. That is why the map can be walked in its own order below, with
    // the old key expected as value and the old value as key.
    EXPECT_EQ(0, lSet.Swap());
    ASSERT_EQ(static_cast<int>(lModel.size()), lSet.GetCount());
    int lIndex = 0;
    for (auto const& lEntry : lModel) {
        uintptr_t lKey = 0;
        ASSERT_EQ(lEntry.first, lSet.GetFromIndex(lIndex++, &lKey));
        ASSERT_EQ(lEntry.second, lKey);
    }
}

// One call removes both entries holding the value, across the two blocks that three entries need
// at two per block. The result is 0 when something was removed and 1 when nothing matched.
TEST(KSetTest, RemoveItem) {
    KSet lSet(2);
    lSet.Add(3, 6);
    lSet.Add(1, 5);
    lSet.Add(2, 5);
    EXPECT_EQ(0, lSet.RemoveItem(5));
    EXPECT_EQ((Pairs{{3, 6}}), Entries(lSet));
    EXPECT_EQ(1, lSet.RemoveItem(5));
}

// Edits answer 0 when done and 1 when there was nothing to act on. SetItem does not add a missing
// key, so the count stays 2, and the entry 9 with value 0 can be taken out by index though not by
// key.
TEST(KSetTest, EditingResults) {
    KSet lSet(4);
    lSet.Add(5, 50);
    lSet.Add(9, 0);
    EXPECT_EQ(1, lSet.SetItem(6, 60));
    EXPECT_EQ(2, lSet.GetCount());
    EXPECT_EQ(0, lSet.SetItem(5, 55));
    EXPECT_EQ(55u, lSet.Get(5));
    EXPECT_EQ(1, lSet.Remove(9));  // a value of 0 reads as absent
    EXPECT_EQ(1, lSet.Remove(4));
    EXPECT_EQ(0, lSet.Remove(5));
    EXPECT_EQ((Pairs{{9, 0}}), Entries(lSet));
    // One entry is left, so 1 is just past the end and -1 just before the start.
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
    // Index 0 is key 3 in the stored order. Had the call sorted first, key 1 would have gone
    // instead.
    EXPECT_EQ(0, lSet.RemoveFromIndex(0));
    EXPECT_EQ((Pairs{{1, 10}, {5, 50}}), Entries(lSet));
    // Entries has just sorted the table to 1, 5, so the new key 0 stands at index 2. A sort before
    // the removal would have moved it to index 0 and removed 5.
    lSet.Add(0, 1);
    EXPECT_EQ(0, lSet.RemoveFromIndex(2));  // the unsorted entry just added
    EXPECT_EQ((Pairs{{1, 10}, {5, 50}}), Entries(lSet));
}

// Four entries at three per block make the copy span two blocks. The source is still unsorted when
// it is copied.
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
    // Assignment replaces what was there: key 100 is gone and the block size changes from 8 to the
    // source's 3.
    lAssigned = lSource;
    EXPECT_EQ(3, lAssigned.GetEntriesPerBlock());
    EXPECT_EQ(Entries(lSource), Entries(lAssigned));
    KSet& lSame = lAssigned;
    // Assigning a set to itself must not clear the entries before they are read.
    lAssigned = lSame;
    EXPECT_EQ(4, lAssigned.GetCount());
}

// Addresses go in as keys and values and must come back with no bits lost. The key with all bits
// set has to be last; compared as signed it would be -1 and come first.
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
    // Five entries at two per block need three blocks, which hold six. Clear then gives the blocks
    // back as well as the entries.
    for (uintptr_t i = 0; i < 5; ++i) lSet.Add(i, i);
    EXPECT_EQ(3, lSet.GetBlockCount());
    EXPECT_EQ(6, lSet.GetCapacity());
    lSet.Clear();
    EXPECT_EQ(0, lSet.GetBlockCount());

    const uintptr_t kCount = 20000;
    for (uintptr_t i = 0; i < kCount; ++i) {
        // 7919 and 20000 share no factor, so the keys are 0 to 19999 once each in scattered order.
        // The lookup after each Add makes the set take in one new key at a time, and at the end
        // the key at index i must be i.
        uintptr_t lKey = (i * 7919) % kCount;
        lSet.Add(lKey, lKey + 1);
        ASSERT_EQ(lKey + 1, lSet.Get(lKey));
    }
    Pairs lEntries = Entries(lSet);
    for (uintptr_t i = 0; i < kCount; ++i) ASSERT_EQ(i, lEntries[i].first);
}

TEST(KSetTest, DuplicatesKeepIndexesConsistent) {
    // Equal keys both in the long sorted run and in the recent short one.
    KSet lSet(8);
    for (uintptr_t i = 0; i < 3000; ++i) {
        // 37 and 50 share no factor, so the 50 keys come round in turn and each is added 60 times.
        // The value i + 1 is never 0, so a result of 0 can only mean not found.
        uintptr_t lKey = (i * 37) % 50;
        lSet.Add(lKey, i + 1);
        int lIndex = -1;
        uintptr_t lValue = lSet.Get(lKey, &lIndex);
        ASSERT_NE(0u, lValue);
        uintptr_t lAt = 0;
        // Which of several equal keys Get picks is left open, but the value and the index it
        // reports must belong to the same entry.
        ASSERT_EQ(lValue, lSet.GetFromIndex(lIndex, &lAt));
        ASSERT_EQ(lKey, lAt);
        if (lIndex > 0) {
            uintptr_t lBefore = 0;
            lSet.GetFromIndex(lIndex - 1, &lBefore);
            // Strictly less, not equal: the index must be that of the first entry in a run of
            // equal keys.
            ASSERT_LT(lBefore, lKey);
        }
    }
    Pairs lEntries = Entries(lSet);
    for (size_t i = 1; i < lEntries.size(); ++i) ASSERT_LE(lEntries[i - 1].first, lEntries[i].first);
}

// Reference: the entries of the last sort in a map and those added since in
// the order added. Keys are kept unique, so every index and every binary
// search has one right answer.
struct KeyModel {
    std::map<uintptr_t, uintptr_t> mSorted;
    std::vector<std::pair<uintptr_t, uintptr_t>> mTail;
    int mPerBlock = 1;
    // Grows in Add and is not lowered by removals. It returns to 0 when the model is replaced
    // after Clear.
    int mBlocks = 0;
    // Stays true when the added entries are removed again by index, so it can be set while mTail
    // is empty. Sort is what resets it.
    bool mNeedsSorting = false;

    int Count() const { return static_cast<int>(mSorted.size() + mTail.size()); }
    // Asked before each Add, because with two equal keys the order among them, and so the expected
    // index, would be open.
    bool Holds(uintptr_t pKey) const {
        if (mSorted.count(pKey)) return true;
        for (auto const& lEntry : mTail) {
            if (lEntry.first == pKey) return true;
        }
        return false;
    }
    void Add(uintptr_t pKey, uintptr_t pValue) {
        // A block is added only when the present ones are full: with 3 per block, the fourth entry
        // finds 3 >= 3 and makes the second block.
        if (Count() >= mBlocks * mPerBlock) ++mBlocks;
        mTail.emplace_back(pKey, pValue);
        mNeedsSorting = true;
    }
    void Sort() {
        for (auto const& lEntry : mTail) mSorted.insert(lEntry);
        mTail.clear();
        mNeedsSorting = false;
    }
    // The entries as they stand: last sort first, then the ones added since.
    Pairs Flat() const {
        Pairs lFlat(mSorted.begin(), mSorted.end());
        lFlat.insert(lFlat.end(), mTail.begin(), mTail.end());
        return lFlat;
    }
};

struct KeyRunCase {
    char const* mLabel;
    int mEntriesPerBlock;
    // Keys are drawn from 0 up to this bound, or are the bitwise complement of such a number. A
    // small pool makes lookups hit often; a large one lets the table grow.
    int mKeyPool;
    int mOps;
    unsigned mSeed;
};

class KSetModelTest : public ::testing::TestWithParam<KeyRunCase> {};

TEST_P(KSetModelTest, RandomInterleavingMatchesReference) {
    KeyRunCase const& lCase = GetParam();
    std::mt19937 lRandom(lCase.mSeed);
    auto lPick = [&lRandom](int pBound) { return static_cast<int>(lRandom() % static_cast<unsigned>(pBound)); };
    auto lKey = [&]() {
        // Now and then a key with the top bit set: keys compare unsigned.
        uintptr_t lValue = static_cast<uintptr_t>(lPick(lCase.mKeyPool));
        return lPick(10) == 0 ? ~lValue : lValue;
    };

    KSet lSet(lCase.mEntriesPerBlock);
    KeyModel lModel;
    lModel.mPerBlock = lCase.mEntriesPerBlock;

    for (int lOp = 0; lOp < lCase.mOps; ++lOp) {
        int lKind = lPick(100);
        SCOPED_TRACE("op " + std::to_string(lOp) + " kind " + std::to_string(lKind));
        if (lKind < 40) {
            uintptr_t lK = lKey();
            // Nothing was changed, so the checks at the end of the loop can be skipped too.
            if (lModel.Holds(lK)) continue;
            // About one add in twenty stores 0, which Remove must treat as absent. Otherwise the
            // value is lOp + 1 and differs for each add.
            uintptr_t lValue = lPick(20) == 0 ? 0 : static_cast<uintptr_t>(lOp + 1);
            ASSERT_EQ(0, lSet.Add(lK, lValue));
            lModel.Add(lK, lValue);
        } else if (lKind < 58) {
            uintptr_t lK = lKey();
            bool lWithIndex = lPick(2) == 0;
            int lIndex = -7;
            uintptr_t lValue = lSet.Get(lK, lWithIndex ? &lIndex : nullptr);
            // A lookup sorts, but not on an empty set. There the flag may still be true after the
            // last added entry was removed by index, and sorting the model would wrongly clear it.
            if (lModel.Count() > 0) lModel.Sort();
            auto lFound = lModel.mSorted.find(lK);
            if (lFound == lModel.mSorted.end()) {
                ASSERT_EQ(0u, lValue);
                if (lWithIndex) {
                    ASSERT_EQ(-1, lIndex);
                }
            } else {
                ASSERT_EQ(lFound->second, lValue);
                if (lWithIndex) {
                    ASSERT_EQ(std::distance(lModel.mSorted.begin(), lFound), lIndex);
                }
            }
        } else if (lKind < 70) {
            // Gives -1 up to Count(), so both ends just outside the range are tried.
            int lIndex = lPick(lModel.Count() + 2) - 1;
            // A marker that must survive an index out of range, since the key is not written then.
            uintptr_t lK = 12345;
            uintptr_t lValue = lSet.GetFromIndex(lIndex, &lK);
            if (lIndex < 0 || lIndex >= lModel.Count()) {
                ASSERT_EQ(0u, lValue);
                ASSERT_EQ(12345u, lK);
            } else {
                lModel.Sort();
                auto lAt = std::next(lModel.mSorted.begin(), lIndex);
                ASSERT_EQ(lAt->first, lK);
                ASSERT_EQ(lAt->second, lValue);
            }
        } else if (lKind < 75) {
            uintptr_t lK = lKey();
            // Above the values Add can store here, and never 0.
            uintptr_t lValue = static_cast<uintptr_t>(1000000 + lOp);
            int lResult = lSet.SetItem(lK, lValue);
            if (lModel.Count() > 0) lModel.Sort();
            auto lFound = lModel.mSorted.find(lK);
            ASSERT_EQ(lFound == lModel.mSorted.end() ? 1 : 0, lResult);
            if (lFound != lModel.mSorted.end()) lFound->second = lValue;
        } else if (lKind < 83) {
            uintptr_t lK = lKey();
            int lResult = lSet.Remove(lK);
            if (lModel.Count() > 0) lModel.Sort();
            auto lFound = lModel.mSorted.find(lK);
            bool lExpected = lFound != lModel.mSorted.end() && lFound->second != 0;
            ASSERT_EQ(lExpected ? 0 : 1, lResult);
            if (lExpected) lModel.mSorted.erase(lFound);
        } else if (lKind < 89) {
            // No sort first: the index reaches past the last sort into the
            // entries added since.
            int lIndex = lPick(lModel.Count() + 2) - 1;
            int lResult = lSet.RemoveFromIndex(lIndex);
            if (lIndex < 0 || lIndex >= lModel.Count()) {
                ASSERT_EQ(1, lResult);
            } else {
                ASSERT_EQ(0, lResult);
                int lSorted = static_cast<int>(lModel.mSorted.size());
                if (lIndex < lSorted) {
                    lModel.mSorted.erase(std::next(lModel.mSorted.begin(), lIndex));
                } else {
                    // With 4 sorted entries and 2 added since, index 5 is position 1 in mTail.
                    lModel.mTail.erase(lModel.mTail.begin() + (lIndex - lSorted));
                }
            }
        } else if (lKind < 96) {
            uintptr_t lK = lKey();
            KSetEntry* lEntry = lSet.FindEqual(lK);
            Pairs lFlat = lModel.Flat();
            // FindEqual halves the table without sorting it, so a key that is present can be
            // missed and Holds would be the wrong reference. In 3, 5, 1 the search for 1 looks at
            // 5, then at 3, and ends without a find. The same halving is repeated here.
            int lLow = 0;
            int lHigh = static_cast<int>(lFlat.size()) - 1;
            int lExpected = -1;
            while (lLow <= lHigh) {
                int lMid = lLow + (lHigh - lLow) / 2;
                if (lFlat[lMid].first == lK) {
                    lExpected = lMid;
                    break;
                }
                if (lK < lFlat[lMid].first) {
                    lHigh = lMid - 1;
                } else {
                    lLow = lMid + 1;
                }
            }
            if (lExpected < 0) {
                ASSERT_EQ(nullptr, lEntry);
            } else {
                ASSERT_NE(nullptr, lEntry);
                ASSERT_EQ(lFlat[lExpected].first, lEntry->mKey);
                ASSERT_EQ(lFlat[lExpected].second, lEntry->mValue);
            }
        } else if (lKind < 98) {
            uintptr_t lValue = static_cast<uintptr_t>(lPick(lCase.mOps) + 1);
            int lResult = lSet.RemoveItem(lValue);
            // No check for an empty set, unlike the lookups: RemoveItem resets the sorting flag
            // even when there is nothing to search.
            lModel.Sort();
            bool lRemoved = false;
            for (auto lIt = lModel.mSorted.begin(); lIt != lModel.mSorted.end();) {
                if (lIt->second == lValue) {
                    lIt = lModel.mSorted.erase(lIt);
                    lRemoved = true;
                } else {
                    ++lIt;
                }
            }
            ASSERT_EQ(lRemoved ? 0 : 1, lResult);
        } else if (lKind < 99) {
            ASSERT_EQ(0, lSet.Sort());
            lModel.Sort();
        } else if (lPick(20) == 0) {
            KSet lCopy(lSet);
            lModel.Sort();
            ASSERT_EQ(Pairs(lModel.mSorted.begin(), lModel.mSorted.end()), Entries(lCopy));
            lSet.Clear();
            // Clear gives back the blocks and resets the flag, as a new model has them, while the
            // block size must be set again because the set keeps its own.
            lModel = KeyModel();
            lModel.mPerBlock = lCase.mEntriesPerBlock;
        }
        ASSERT_EQ(lModel.Count(), lSet.GetCount());
        ASSERT_EQ(lModel.mBlocks, lSet.GetBlockCount());
        ASSERT_EQ(lModel.mBlocks * lCase.mEntriesPerBlock, lSet.GetCapacity());
        ASSERT_EQ(lModel.mNeedsSorting, lSet.NeedsSorting());
    }
    lModel.Sort();
    ASSERT_EQ(Pairs(lModel.mSorted.begin(), lModel.mSorted.end()), Entries(lSet));
}

INSTANTIATE_TEST_SUITE_P(Runs, KSetModelTest,
                         ::testing::Values(KeyRunCase{"Small", 3, 40, 3000, 11u},
                                           KeyRunCase{"OnePerBlock", 1, 200, 3000, 12u},
                                           KeyRunCase{"Large", 16, 6000, 12000, 13u}),
                         [](::testing::TestParamInfo<KeyRunCase> const& pInfo) {
                             // Becomes part of the test's name, where GoogleTest accepts only
                             // letters, digits and underscores.
                             return std::string(pInfo.param.mLabel);
                         });

}  // namespace
