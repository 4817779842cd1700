/*
 * Checks a set of name and value pairs read in name order, from small fixed cases up to long
 * random runs against a reference model. Adding leaves the order pending and raises a flag;
 * lookups by name or index sort first, while FindEqual searches the entries as they stand. A
 * missing name reads as 0, so several tests store a counter plus one and use the index to tell
 * absence from a stored 0. The model, a sorted map plus a tail of later adds, sorts at the same
 * moments, so counts, blocks and flag can be compared.
 */
#include "kernel/containers/kcharptrset.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// GetFromIndex sorts pending adds before it answers, so the names come out in the set's current
// order even when the caller has not sorted.
std::vector<std::string> SortedNames(KCharPtrSet const& pSet) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pSet.GetCount(); ++i) {
        char* lName = nullptr;
        pSet.GetFromIndex(i, &lName);
        lNames.push_back(lName);
    }
    return lNames;
}

TEST(KCharPtrSetTest, CaseRules) {
    KCharPtrSet lInsensitive(4);
    lInsensitive.Add("Alpha", 1);
    EXPECT_EQ(1u, lInsensitive.Get("ALPHA"));

    KCharPtrSet lSensitive(4);
    lSensitive.SetCaseSensitive(true);
    lSensitive.Add("Alpha", 1);
    EXPECT_EQ(0u, lSensitive.Get("ALPHA"));
    EXPECT_EQ(1u, lSensitive.Get("Alpha"));
}

TEST(KCharPtrSetTest, SwitchingCaseAfterAddingReSorts) {
    KCharPtrSet lSet(4);
    lSet.Add("b", 1);
    lSet.Add("B", 2);
    lSet.Add("a", 3);
    lSet.Add("C", 4);
    lSet.Sort();
    // The entries stand as a, then b and B, then C, and have to be put in a new order here. Left
    // as a, b, B, C, a binary search for "C" under the exact rule would go below b, then below a,
    // and end without a hit.
    lSet.SetCaseSensitive(true);
    // Upper case sorts before lower case under the exact comparison.
    EXPECT_EQ((std::vector<std::string>{"B", "C", "a", "b"}), SortedNames(lSet));
    EXPECT_EQ(4u, lSet.Get("C"));
}

TEST(KCharPtrSetTest, LazySortAndSortedIndexes) {
    KCharPtrSet lSet(16);
    lSet.Add("b", 2);
    lSet.Add("c", 3);
    EXPECT_EQ(1u, lSet.Add("a", 1));
    EXPECT_TRUE(lSet.NeedsSorting());
    char* lName = nullptr;
    EXPECT_EQ(1u, lSet.GetFromIndex(0, &lName));
    EXPECT_STREQ("a", lName);
    EXPECT_FALSE(lSet.NeedsSorting());
    // The odd start value shows that Get writes the index in both cases, the position on a hit and
    // -1 on a miss.
    int lIndex = -5;
    EXPECT_EQ(3u, lSet.Get("c", &lIndex));
    EXPECT_EQ(2, lIndex);
    EXPECT_EQ(0u, lSet.Get("zz", &lIndex));
    EXPECT_EQ(-1, lIndex);
    lName = nullptr;
    EXPECT_EQ(0u, lSet.GetFromIndex(-1, &lName));
    EXPECT_EQ(0u, lSet.GetFromIndex(3, &lName));
    EXPECT_EQ(nullptr, lName);
    lSet[1] = 20;
    lSet[7] = 5;  // out of range: harmless
    EXPECT_EQ(3, lSet.GetCount());
    EXPECT_EQ(20u, lSet.Get("b"));
}

TEST(KCharPtrSetTest, FindEqualDoesNotSort) {
    KCharPtrSet lSet(4);
    lSet.Add("b", 2);
    lSet.Add("a", 1);
    lSet.Sort();
    KCharPtrSetEntry* lEntry = lSet.FindEqual("B");
    ASSERT_NE(nullptr, lEntry);
    EXPECT_EQ(2u, lEntry->mValue);
    // With an add pending, a search that sorted first would clear the flag, so checking it on both
    // sides of the miss shows that FindEqual leaves the order alone.
    lSet.Add("c", 3);
    EXPECT_TRUE(lSet.NeedsSorting());
    EXPECT_EQ(nullptr, lSet.FindEqual("zz"));
    EXPECT_TRUE(lSet.NeedsSorting());
    KCharPtrSet lEmpty(4);
    EXPECT_EQ(nullptr, lEmpty.FindEqual("a"));
}

TEST(KCharPtrSetTest, BlockGrowth) {
    KCharPtrSet lSet(2);
    // Two entries fit in a block, so the first, third and fifth add each open one: 3 blocks with
    // room for 6.
    for (int i = 0; i < 5; ++i) lSet.Add(std::to_string(i).c_str(), static_cast<uintptr_t>(i + 1));
    EXPECT_EQ(5, lSet.GetCount());
    EXPECT_EQ(3, lSet.GetBlockCount());
    EXPECT_EQ(6, lSet.GetCapacity());
}

TEST(KCharPtrSetTest, RemoveAndDuplicates) {
    KCharPtrSet lSet(4);
    lSet.Add("zero", 0);
    lSet.Add("one", 1);
    lSet.Add("one", 11);
    // The entry named "zero" exists, but its value of 0 looks like a missing name to Remove, which
    // reports failure and leaves the count at 3.
    EXPECT_FALSE(lSet.Remove("zero"));
    EXPECT_EQ(3, lSet.GetCount());
    uintptr_t lValue = lSet.Get("one");
    EXPECT_TRUE(lValue == 1u || lValue == 11u);
    EXPECT_TRUE(lSet.Remove("ONE"));
    EXPECT_TRUE(lSet.Remove("one"));
    EXPECT_FALSE(lSet.Remove("one"));
    EXPECT_EQ(1, lSet.GetCount());
    EXPECT_FALSE(lSet.Remove(nullptr));
    // Removal by index does not look at the value, so it can take out the entry that Remove
    // refuses.
    lSet.RemoveFromIndex(0);
    EXPECT_EQ(0, lSet.GetCount());

    lSet.SetCaseSensitive(true);
    lSet.Clear();
    EXPECT_TRUE(lSet.IsCaseSensitive());
    EXPECT_EQ(0, lSet.GetBlockCount());
}

TEST(KCharPtrSetTest, NamesAreCopiedAndPointerValuesKept) {
    KCharPtrSet lSet(4);
    char lName[] = "name";
    int lObject = 0;
    lSet.Add(lName, reinterpret_cast<uintptr_t>(&lObject));
    lName[0] = 'X';
    EXPECT_EQ(&lObject, reinterpret_cast<int*>(lSet.Get("name")));
}

TEST(KCharPtrSetTest, InterleavedAddsAndLookups) {
    KCharPtrSet lSet(16);
    const int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        // A scattered order, so every add lands somewhere in the middle.
        int lKey = (i * 7919) % kCount;
        // 7919 shares no factor with 20000, so the keys 0, 7919, 15838, 3757 and so on visit every
        // number below 20000 once and no name repeats.
        std::string lName = "n" + std::to_string(lKey);
        lSet.Add(lName.c_str(), static_cast<uintptr_t>(lKey + 1));
        int lIndex = -1;
        ASSERT_EQ(static_cast<uintptr_t>(lKey + 1), lSet.Get(lName.c_str(), &lIndex));
        ASSERT_GE(lIndex, 0);
    }
    std::vector<std::string> lNames = SortedNames(lSet);
    for (size_t i = 1; i < lNames.size(); ++i) ASSERT_LT(strcasecmp(lNames[i - 1].c_str(), lNames[i].c_str()), 0);
}

TEST(KCharPtrSetTest, DuplicatesKeepIndexesConsistent) {
    // Adds interleaved with lookups put equal names both in the long sorted
    // run and in the recent short one; indexes must still agree.
    for (bool lSensitive : {false, true}) {
        KCharPtrSet lSet(8);
        lSet.SetCaseSensitive(lSensitive);
        for (int i = 0; i < 3000; ++i) {
            // The name repeats every 50 steps, so 3000 adds leave 60 equal copies of each of 50
            // names: step 1 gives K37, step 2 k24, and step 51 K37 again.
            std::string lText = std::string(i % 2 ? "K" : "k") + std::to_string((i * 37) % 50);
            lSet.Add(lText.c_str(), static_cast<uintptr_t>(i + 1));
            int lIndex = -1;
            uintptr_t lValue = lSet.Get(lText.c_str(), &lIndex);
            ASSERT_NE(0u, lValue);
            char* lAt = nullptr;
            // Values are unique while names are not, so equal values prove that Get and
            // GetFromIndex mean the same copy.
            ASSERT_EQ(lValue, lSet.GetFromIndex(lIndex, &lAt));
            // The index is the first of the run of equal names.
            char* lBefore = nullptr;
            // Position 0 has no neighbour before it. Elsewhere an equal name just before would
            // mean that Get reported a later copy.
            if (lIndex > 0) {
                lSet.GetFromIndex(lIndex - 1, &lBefore);
                int lCmp = lSensitive ? strcmp(lBefore, lText.c_str()) : strcasecmp(lBefore, lText.c_str());
                ASSERT_LT(lCmp, 0);
            }
        }
        for (int i = 1; i < lSet.GetCount(); ++i) {
            char* lA = nullptr;
            char* lB = nullptr;
            lSet.GetFromIndex(i - 1, &lA);
            lSet.GetFromIndex(i, &lB);
            ASSERT_LE(lSensitive ? strcmp(lA, lB) : strcasecmp(lA, lB), 0);
        }
    }
}

// The sorted entries change layout as the use changes (one flat run after a
// bulk load, a counted tree while adds, lookups and removals interleave,
// flat again after many lookups); names, values and indexes must read the
// same through every change.
TEST(KCharPtrSetTest, IndexesHoldThroughEveryLayout) {
    KCharPtrSet lSet(20);
    std::map<std::string, uintptr_t, bool (*)(std::string const&, std::string const&)> lModel(
        [](std::string const& pA, std::string const& pB) { return strcasecmp(pA.c_str(), pB.c_str()) < 0; });
    // Compares both directions, index to entry and name to index. A failed ASSERT leaves only this
    // lambda, so the test itself goes on.
    auto lCheckAll = [&](char const* pPhase) {
        SCOPED_TRACE(pPhase);
        ASSERT_EQ(static_cast<int>(lModel.size()), lSet.GetCount());
        int lIndex = 0;
        for (auto const& lEntry : lModel) {
            char* lText = nullptr;
            ASSERT_EQ(lEntry.second, lSet.GetFromIndex(lIndex, &lText));
            ASSERT_STREQ(lEntry.first.c_str(), lText);
            int lFound = -1;
            ASSERT_EQ(lEntry.second, lSet.Get(lEntry.first.c_str(), &lFound));
            ASSERT_EQ(lIndex, lFound);
            ++lIndex;
        }
    };
    auto lName = [](int pKey) { return "e" + std::to_string(pKey); };
    // Bulk load, one sort.
    for (int i = 0; i < 3000; ++i) {
        int lKey = (i * 7919) % 6000;
        lSet.Add(lName(lKey).c_str(), static_cast<uintptr_t>(lKey + 1));
        lModel[lName(lKey)] = static_cast<uintptr_t>(lKey + 1);
    }
    lCheckAll("bulk");
    // Removals from the long flat run, then adds and removals between lookups.
    for (int i = 0; i < 3000; ++i) {
        // 4111 shares no factor with 6000, so each key comes up at most once: a name from the bulk
        // load is removed, another is added. Step 0 gives key 0 and removes e0.
        int lKey = (i * 4111) % 6000;
        std::string lText = lName(lKey);
        if (lModel.count(lText)) {
            ASSERT_TRUE(lSet.Remove(lText.c_str()));
            lModel.erase(lText);
        } else {
            lSet.Add(lText.c_str(), static_cast<uintptr_t>(lKey + 1));
            lModel[lText] = static_cast<uintptr_t>(lKey + 1);
        }
        int lIndex = -1;
        uintptr_t lValue = lSet.Get(lText.c_str(), &lIndex);
        auto lAt = lModel.find(lText);
        if (lAt == lModel.end()) {
            ASSERT_EQ(0u, lValue);
            ASSERT_EQ(-1, lIndex);
        } else {
            ASSERT_EQ(lAt->second, lValue);
            ASSERT_EQ(std::distance(lModel.begin(), lAt), lIndex);
        }
        if (i % 500 == 0) lCheckAll("interleaved");
    }
    lCheckAll("after churn");
    // Removal by index and a search that does not sort, on pending adds.
    lSet.RemoveFromIndex(0);
    lModel.erase(lModel.begin());
    // "zzz" sorts behind every name that starts with e, so the entries are in order even while
    // this add is pending, and the search without a sort can find the first name.
    lSet.Add("zzz", 1);
    lModel["zzz"] = 1;
    ASSERT_NE(nullptr, lSet.FindEqual(lModel.begin()->first.c_str()));
    lCheckAll("by index");
    // A switch of the comparison sorts everything again.
    lSet.SetCaseSensitive(true);
    lSet.Add("E1", 77);
    int lIndex = -1;
    EXPECT_EQ(77u, lSet.Get("E1", &lIndex));
    EXPECT_EQ(0, lIndex);  // upper case sorts first under strcmp
    EXPECT_EQ(0u, lSet.Get("E2"));
}

// Reference: the entries of the last sort in a map under the same case rule,
// and the entries added since in the order added. Names are kept unique under
// the rule, so every index and every binary search has one right answer.
struct NameLess {
    bool mSensitive;
    bool operator()(std::string const& pA, std::string const& pB) const {
        return (mSensitive ? strcmp(pA.c_str(), pB.c_str()) : strcasecmp(pA.c_str(), pB.c_str())) < 0;
    }
};

struct NameModel {
    explicit NameModel(bool pSensitive, int pPerBlock) : mSorted(NameLess{pSensitive}), mPerBlock(pPerBlock) {}

    using Map = std::map<std::string, uintptr_t, NameLess>;
    Map mSorted;
    std::vector<std::pair<std::string, uintptr_t>> mTail;
    int mPerBlock;
    // Grows in Add and is not lowered by removals, as the set keeps its blocks until Clear.
    int mBlocks = 0;
    bool mNeedsSorting = false;

    int Count() const { return static_cast<int>(mSorted.size() + mTail.size()); }
    // Looks in both parts, since a pending name is not in the map yet. The test skips names
    // already held, because the map's insert would silently drop a second one and the counts would
    // part.
    bool Holds(std::string const& pName) const {
        if (mSorted.count(pName)) return true;
        for (auto const& lEntry : mTail) {
            if (!mSorted.key_comp()(lEntry.first, pName) && !mSorted.key_comp()(pName, lEntry.first)) return true;
        }
        return false;
    }
    void Add(std::string const& pName, uintptr_t pValue) {
        // A block opens only when the existing ones are full: with 3 per block, the add at count 0
        // opens the first and the add at count 3 the second. Room left by removals is used before
        // that.
        if (Count() >= mBlocks * mPerBlock) ++mBlocks;
        mTail.emplace_back(pName, pValue);
        mNeedsSorting = true;
    }
    void Sort() {
        for (auto const& lEntry : mTail) mSorted.insert(lEntry);
        mTail.clear();
        mNeedsSorting = false;
    }
    Map::iterator At(int pIndex) { return std::next(mSorted.begin(), pIndex); }
    // The binary search over the entries as they stand.
    std::pair<std::string, uintptr_t> const* FindEqual(std::string const& pName) const {
        // Lays the entries out as sorted part, then tail. With pending adds the search can miss a
        // held name, and the set must miss it too: for a, c and a pending b, looking for b probes
        // c, then a, and ends without a hit.
        std::vector<std::pair<std::string, uintptr_t>> lFlat(mSorted.begin(), mSorted.end());
        lFlat.insert(lFlat.end(), mTail.begin(), mTail.end());
        int lLow = 0;
        int lHigh = static_cast<int>(lFlat.size()) - 1;
        static std::pair<std::string, uintptr_t> sFound;
        while (lLow <= lHigh) {
            int lMid = lLow + (lHigh - lLow) / 2;
            if (mSorted.key_comp()(pName, lFlat[lMid].first)) {
                lHigh = lMid - 1;
            } else if (mSorted.key_comp()(lFlat[lMid].first, pName)) {
                lLow = lMid + 1;
            } else {
                // Copied to a static because lFlat ends with the call. The next hit overwrites it,
                // so a caller must use the result before searching again.
                sFound = lFlat[lMid];
                return &sFound;
            }
        }
        return nullptr;
    }
};

struct NameRunCase {
    char const* mLabel;
    bool mCaseSensitive;
    int mEntriesPerBlock;
    int mNamePool;   // distinct spellings drawn from; bounds the set's size
    int mOps;
    unsigned mSeed;
};

class KCharPtrSetModelTest : public ::testing::TestWithParam<NameRunCase> {};

TEST_P(KCharPtrSetModelTest, RandomInterleavingMatchesReference) {
    NameRunCase const& lCase = GetParam();
    std::mt19937 lRandom(lCase.mSeed);
    // Gives 0 to pBound - 1, and pBound must be above 0. The plain remainder repeats the same
    // sequence with any standard library, which the library's distributions do not promise.
    auto lPick = [&lRandom](int pBound) { return static_cast<int>(lRandom() % static_cast<unsigned>(pBound)); };
    auto lName = [&]() {
        // Spellings that differ only by case meet under the insensitive rule.
        std::string lText = (lPick(2) ? "A" : "a");
        lText += (lPick(2) ? "b" : "B");
        lText += std::to_string(lPick(lCase.mNamePool));
        return lText;
    };

    KCharPtrSet lSet(lCase.mEntriesPerBlock);
    lSet.SetCaseSensitive(lCase.mCaseSensitive);
    NameModel lModel(lCase.mCaseSensitive, lCase.mEntriesPerBlock);

    for (int lOp = 0; lOp < lCase.mOps; ++lOp) {
        int lKind = lPick(100);
        SCOPED_TRACE("op " + std::to_string(lOp) + " kind " + std::to_string(lKind));
        if (lKind < 40) {
            std::string lText = lName();
            if (lModel.Holds(lText)) continue;
            // Now and then a value of 0, which lookups cannot tell from absence.
            uintptr_t lValue = lPick(20) == 0 ? 0 : static_cast<uintptr_t>(lOp + 1);
            ASSERT_EQ(lValue, lSet.Add(lText.c_str(), lValue));
            lModel.Add(lText, lValue);
        } else if (lKind < 60) {
            std::string lText = lName();
            bool lWithIndex = lPick(2) == 0;
            int lIndex = -7;
            uintptr_t lValue = lSet.Get(lText.c_str(), lWithIndex ? &lIndex : nullptr);
            if (lModel.Count() > 0) lModel.Sort();
            auto lFound = lModel.mSorted.find(lText);
            if (lFound == lModel.mSorted.end()) {
                ASSERT_EQ(0u, lValue);
                if (lWithIndex) {
                    ASSERT_EQ(-1, lIndex);
                }
            } else {
                ASSERT_EQ(lFound->second, lValue);
                // For a stored 0 the value alone looks like a miss, so the index is what proves
                // the entry was found.
                if (lWithIndex) {
                    ASSERT_EQ(std::distance(lModel.mSorted.begin(), lFound), lIndex);
                }
            }
        } else if (lKind < 72) {
            // Ranges from -1 to the count, so both ends just outside are tried: with 4 entries the
            // draw of 0 to 5 gives -1 to 4.
            int lIndex = lPick(lModel.Count() + 2) - 1;
            char* lText = nullptr;
            uintptr_t lValue = lSet.GetFromIndex(lIndex, &lText);
            // The model is not sorted on this path, so the flag check at the end of the step also
            // demands that a bad index leaves the order pending.
            if (lIndex < 0 || lIndex >= lModel.Count()) {
                ASSERT_EQ(0u, lValue);
                ASSERT_EQ(nullptr, lText);
            } else {
                lModel.Sort();
                auto lAt = lModel.At(lIndex);
                ASSERT_NE(nullptr, lText);
                ASSERT_EQ(lAt->first, lText);
                ASSERT_EQ(lAt->second, lValue);
            }
        } else if (lKind < 77) {
            lModel.Sort();
            if (lModel.Count() == 0) continue;
            int lIndex = lPick(lModel.Count());
            // Not 0 and above any value an add stores, so an entry that held 0 becomes removable
            // by name from here on.
            uintptr_t lValue = static_cast<uintptr_t>(1000000 + lOp);
            lSet[lIndex] = lValue;
            lModel.At(lIndex)->second = lValue;
        } else if (lKind < 85) {
            std::string lText = lName();
            bool lRemoved = lSet.Remove(lText.c_str());
            if (lModel.Count() > 0) lModel.Sort();
            auto lFound = lModel.mSorted.find(lText);
            // An entry with value 0 is found yet not removed, but the lookup has still sorted the
            // set.
            bool lExpected = lFound != lModel.mSorted.end() && lFound->second != 0;
            ASSERT_EQ(lExpected, lRemoved);
            if (lExpected) lModel.mSorted.erase(lFound);
        } else if (lKind < 90) {
            lModel.Sort();
            if (lModel.Count() == 0) continue;
            int lIndex = lPick(lModel.Count());
            lSet.RemoveFromIndex(lIndex);
            lModel.mSorted.erase(lModel.At(lIndex));
        } else if (lKind < 97) {
            std::string lText = lName();
            KCharPtrSetEntry* lEntry = lSet.FindEqual(lText.c_str());
            auto const* lExpected = lModel.FindEqual(lText);
            if (!lExpected) {
                ASSERT_EQ(nullptr, lEntry);
            } else {
                ASSERT_NE(nullptr, lEntry);
                ASSERT_EQ(lExpected->first, lEntry->mName);
                ASSERT_EQ(lExpected->second, lEntry->mValue);
            }
        } else if (lKind < 99) {
            lSet.Sort();
            lModel.Sort();
        } else if (lPick(20) == 0) {
            lSet.Clear();
            // A fresh model has no blocks and no pending flag, so Clear must reset both in the
            // set.
            lModel = NameModel(lCase.mCaseSensitive, lCase.mEntriesPerBlock);
        }
        // The flag has to match as well as the counts, which pins down which operations sort and
        // which leave the order pending.
        ASSERT_EQ(lModel.Count(), lSet.GetCount());
        ASSERT_EQ(lModel.mBlocks, lSet.GetBlockCount());
        ASSERT_EQ(lModel.mBlocks * lCase.mEntriesPerBlock, lSet.GetCapacity());
        ASSERT_EQ(lModel.mNeedsSorting, lSet.NeedsSorting());
    }
    // The whole order, read back by index.
    lModel.Sort();
    ASSERT_EQ(lModel.Count(), lSet.GetCount());
    int lIndex = 0;
    for (auto const& lEntry : lModel.mSorted) {
        char* lText = nullptr;
        ASSERT_EQ(lEntry.second, lSet.GetFromIndex(lIndex++, &lText));
        ASSERT_EQ(lEntry.first, lText);
    }
}

// The small pools make the same names meet again and again, while the large ones let the set grow
// long.
INSTANTIATE_TEST_SUITE_P(
    Runs, KCharPtrSetModelTest,
    ::testing::Values(NameRunCase{"InsensitiveSmall", false, 3, 40, 3000, 1u},
                      NameRunCase{"SensitiveSmall", true, 1, 40, 3000, 2u},
                      NameRunCase{"InsensitiveLarge", false, 16, 3000, 12000, 3u},
                      NameRunCase{"SensitiveLarge", true, 7, 3000, 12000, 4u}),
    [](::testing::TestParamInfo<NameRunCase> const& pInfo) { return std::string(pInfo.param.mLabel); });

}  // namespace
