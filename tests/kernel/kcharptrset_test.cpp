/*
 * Checks a set that maps names to pointer-sized values and sorts itself only when an ordered
 * access needs it. Add leaves the set marked as unsorted; Get and GetFromIndex sort before they
 * answer, while FindEqual leaves the order alone. Names compare without regard to case unless
 * SetCaseSensitive(true) is called. A value of 0 doubles as the answer for "not found", so the
 * tests store nonzero values except where that rule is the subject.
 */
#include "kernel/kcharptrset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads by index, which sorts a pending set first, so the names come out in the set's current
// order.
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
    // The order without case no longer fits the new comparison. Without another sort, the lookup
    // of "C" below could search the wrong part.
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
    // Starts at a value Get never reports here, so both the index 2 and the -1 for a miss must
    // have been written by Get.
    int lIndex = -5;
    EXPECT_EQ(3u, lSet.Get("c", &lIndex));
    EXPECT_EQ(2, lIndex);
    EXPECT_EQ(0u, lSet.Get("zz", &lIndex));
    EXPECT_EQ(-1, lIndex);
    lName = nullptr;
    // An index out of range gives 0 and leaves the name pointer as it was, hence the null check
    // after both calls.
    EXPECT_EQ(0u, lSet.GetFromIndex(-1, &lName));
    EXPECT_EQ(0u, lSet.GetFromIndex(3, &lName));
    EXPECT_EQ(nullptr, lName);
    // The index counts in sorted order a, b, c, so this changes the value of "b".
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
    lSet.Add("c", 3);
    EXPECT_TRUE(lSet.NeedsSorting());
    EXPECT_EQ(nullptr, lSet.FindEqual("zz"));
    EXPECT_TRUE(lSet.NeedsSorting());
    KCharPtrSet lEmpty(4);
    EXPECT_EQ(nullptr, lEmpty.FindEqual("a"));
}

TEST(KCharPtrSetTest, BlockGrowth) {
    KCharPtrSet lSet(2);
    // Five entries in blocks of two need three blocks, which gives room for six.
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
    // The stored value 0 reads as absent, so Remove by name refuses it. RemoveFromIndex below
    // takes the entry out by position instead.
    EXPECT_FALSE(lSet.Remove("zero"));
    EXPECT_EQ(3, lSet.GetCount());
    uintptr_t lValue = lSet.Get("one");
    // Which of two equal names is found is left open. Each Remove takes out one of them, so the
    // third call fails.
    EXPECT_TRUE(lValue == 1u || lValue == 11u);
    EXPECT_TRUE(lSet.Remove("ONE"));
    EXPECT_TRUE(lSet.Remove("one"));
    EXPECT_FALSE(lSet.Remove("one"));
    EXPECT_EQ(1, lSet.GetCount());
    EXPECT_FALSE(lSet.Remove(nullptr));
    lSet.RemoveFromIndex(0);
    EXPECT_EQ(0, lSet.GetCount());

    lSet.SetCaseSensitive(true);
    // Clear gives up the blocks but keeps the case setting.
    lSet.Clear();
    EXPECT_TRUE(lSet.IsCaseSensitive());
    EXPECT_EQ(0, lSet.GetBlockCount());
}

TEST(KCharPtrSetTest, NamesAreCopiedAndPointerValuesKept) {
    KCharPtrSet lSet(4);
    char lName[] = "name";
    int lObject = 0;
    lSet.Add(lName, reinterpret_cast<uintptr_t>(&lObject));
    // Changing the caller's buffer must not change the stored name.
    lName[0] = 'X';
    EXPECT_EQ(&lObject, reinterpret_cast<int*>(lSet.Get("name")));
}

TEST(KCharPtrSetTest, InterleavedAddsAndLookups) {
    KCharPtrSet lSet(16);
    const int kCount = 20000;
    for (int i = 0; i < kCount; ++i) {
        // A scattered order, so every add lands somewhere in the middle.
        int lKey = (i * 7919) % kCount;
        std::string lName = "n" + std::to_string(lKey);
        lSet.Add(lName.c_str(), static_cast<uintptr_t>(lKey + 1));
        int lIndex = -1;
        ASSERT_EQ(static_cast<uintptr_t>(lKey + 1), lSet.Get(lName.c_str(), &lIndex));
        ASSERT_GE(lIndex, 0);
    }
    std::vector<std::string> lNames = SortedNames(lSet);
    // Strictly rising names prove both the order and that no name is there twice.
    for (size_t i = 1; i < lNames.size(); ++i) ASSERT_LT(strcasecmp(lNames[i - 1].c_str(), lNames[i].c_str()), 0);
}

}  // namespace
