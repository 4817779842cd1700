/*
 * Checks a growable array that allocates in whole blocks of items. The tests add, insert, remove,
 * resize and search, comparing the live items through one helper and the unused slots behind them
 * through another. Those slots have to be zero after a resize, because a later growth exposes them
 * as items. Further tests cover how items are compared, copying, using an array as its own source,
 * and sorting with binary search in unsigned order.
 */
#include "kernel/containers/karraytemplate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Exact on x and y, as the two-component vector's equality is.
struct Vec2 {
    double mX, mY;
    bool operator==(Vec2 const& pOther) const { return mX == pOther.mX && mY == pOther.mY; }
};

// Near-equality on x, y and z only, as the four-component vector's is.
struct Vec4 {
    double mV[4];
    bool operator==(Vec4 const& pOther) const {
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(mV[i] - pOther.mV[i]) > 1e-6) return false;
        }
        return true;
    }
};

// Copies just the slots below the count, so spare capacity never shows up in a comparison.
template <class T>
std::vector<T> Items(KArrayTemplate<T> const& pArray) {
    std::vector<T> lItems;
    for (int i = 0; i < pArray.GetCount(); ++i) lItems.push_back(pArray.GetAt(i));
    return lItems;
}

// Reads the raw buffer, so the range may go past the count but not past the capacity; pEnd is
// exclusive.
bool AllZeroFrom(KArrayTemplate<int> const& pArray, int pFirst, int pEnd) {
    for (int i = pFirst; i < pEnd; ++i) {
        if (pArray.GetArray()[i] != 0) return false;
    }
    return true;
}

TEST(KArrayTemplateTest, BlockSizeAndGrowth) {
    // A block size below one is raised to one, since growth by zero or fewer items could never
    // make room.
    KArrayTemplate<int> lZero(0);
    EXPECT_EQ(1, lZero.GetItemPerBlock());
    KArrayTemplate<int> lNegative(-5);
    EXPECT_EQ(1, lNegative.GetItemPerBlock());

    KArrayTemplate<int> lArray(16);
    // Nothing is allocated until the first item arrives, which then brings in a whole block of 16.
    EXPECT_EQ(nullptr, lArray.GetArray());
    EXPECT_EQ(0, lArray.GetCapacity());
    lArray.Add(0);
    EXPECT_EQ(16, lArray.GetCapacity());
    for (int i = 1; i < 16; ++i) lArray.Add(i);
    EXPECT_EQ(16, lArray.GetCapacity());
    // Add returns the index of the new item. This seventeenth item no longer fits in the first
    // block and opens a second one, giving a capacity of 32.
    EXPECT_EQ(16, lArray.Add(16));
    EXPECT_EQ(32, lArray.GetCapacity());
    EXPECT_EQ(2, lArray.GetBlockCount());
    for (int i = 0; i < 17; ++i) EXPECT_EQ(i, lArray[i]);
}

TEST(KArrayTemplateTest, ManyAddsKeepOrderAndBlockFigures) {
    KArrayTemplate<int> lArray(16);
    const int kCount = 100000;
    for (int i = 0; i < kCount; ++i) lArray.Add(i);
    EXPECT_EQ(kCount, lArray.GetCount());
    // The expected figure is the count rounded up to whole blocks: 100015 / 16 gives 6250.
    EXPECT_EQ((kCount + 15) / 16, lArray.GetBlockCount());
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(i, lArray[i]);
}

TEST(KArrayTemplateTest, InsertAndRemove) {
    KArrayTemplate<int> lArray(4);
    lArray.Add(1);
    lArray.Add(2);
    lArray.Add(3);
    // An index past the end is brought back to the count, so 100 becomes 3 and the call returns
    // the index really used.
    EXPECT_EQ(3, lArray.InsertAt(100, 4));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Items(lArray));
    // The single block of 4 is full by now, so this insert has to grow the array as well as shift
    // every item up by one.
    EXPECT_EQ(0, lArray.InsertAt(0, 0));
    EXPECT_EQ(2, lArray.InsertAt(2, 9));
    EXPECT_EQ((std::vector<int>{0, 1, 9, 2, 3, 4}), Items(lArray));

    EXPECT_EQ(0, lArray.RemoveAt(0));
    EXPECT_EQ((std::vector<int>{1, 9, 2, 3, 4}), Items(lArray));
    EXPECT_EQ(4, lArray.RemoveLast());
    EXPECT_EQ((std::vector<int>{1, 9, 2, 3}), Items(lArray));
    EXPECT_EQ(1, lArray.GetFirst());
    EXPECT_EQ(3, lArray.GetLast());
    lArray.SetLast(7);
    lArray.SetAt(1, 8);
    lArray[2] = 6;
    EXPECT_EQ((std::vector<int>{1, 8, 6, 7}), Items(lArray));
}

TEST(KArrayTemplateTest, EmptyKeepsAndClearDropsCapacity) {
    KArrayTemplate<int> lArray(16);
    for (int i = 0; i < 20; ++i) lArray.Add(i);
    // Empty resets the count but keeps the buffer: 20 items took two blocks, and the capacity
    // stays 32. Clear, further down, gives the buffer up.
    lArray.Empty();
    EXPECT_EQ(0, lArray.GetCount());
    EXPECT_EQ(32, lArray.GetCapacity());
    EXPECT_NE(nullptr, lArray.GetArray());
    lArray.Clear();
    EXPECT_EQ(0, lArray.GetCapacity());
    EXPECT_EQ(nullptr, lArray.GetArray());
}

TEST(KArrayTemplateTest, AddMultipleAndSetCountZeroFill) {
    KArrayTemplate<int> lArray(16);
    lArray.Add(11);
    lArray.Add(22);
    lArray.AddMultiple(3);
    ASSERT_EQ(5, lArray.GetCount());
    EXPECT_EQ((std::vector<int>{11, 22, 0, 0, 0}), Items(lArray));

    // Remembered to show that lowering the count does not move or reallocate the buffer.
    int* lBuffer = lArray.GetArray();
    // A leftover planted at index 3. The count then drops to 1 and rises to 4, and the slot has to
    // read 0 and not 5.
    lArray[3] = 5;
    lArray.SetCount(1);
    EXPECT_EQ(1, lArray.GetCount());
    EXPECT_EQ(lBuffer, lArray.GetArray());
    lArray.SetCount(4);
    EXPECT_EQ((std::vector<int>{11, 0, 0, 0}), Items(lArray));
    EXPECT_TRUE(AllZeroFrom(lArray, 1, lArray.GetCapacity()));

    KArrayTemplate<int> lAcross(2);
    lAcross.Add(1);
    // One item plus six makes 7, which needs four blocks of 2. The growth crosses several blocks
    // at once, and the eighth slot must be zero too.
    lAcross.AddMultiple(6);
    EXPECT_EQ(7, lAcross.GetCount());
    EXPECT_EQ(8, lAcross.GetCapacity());
    EXPECT_TRUE(AllZeroFrom(lAcross, 1, 8));
}

TEST(KArrayTemplateTest, ResizeAndReserve) {
    KArrayTemplate<int> lArray(4);
    // Resizing to zero still leaves one block, although the count is 0.
    lArray.Resize(0);
    EXPECT_EQ(0, lArray.GetCount());
    EXPECT_EQ(1, lArray.GetBlockCount());

    for (int i = 1; i <= 3; ++i) lArray.Add(i);
    // Ten items need three blocks of 4, so slots 3 to 11 must all be zero, including the two
    // beyond the count.
    lArray.Resize(10);
    EXPECT_EQ(10, lArray.GetCount());
    EXPECT_EQ(3, lArray.GetBlockCount());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}), Items(lArray));
    EXPECT_TRUE(AllZeroFrom(lArray, 3, 12));

    // This 9 is cut off when the array shrinks to two blocks, and it must not come back when
    // Reserve later extends the buffer over index 9 again.
    lArray[9] = 9;
    lArray.Resize(5);
    EXPECT_EQ(5, lArray.GetCount());
    EXPECT_EQ(2, lArray.GetBlockCount());
    EXPECT_TRUE(AllZeroFrom(lArray, 5, 8));

    // Reserve(0) changes nothing and reports the current capacity. Reserve(17) rounds up to five
    // blocks, which is 20.
    EXPECT_EQ(8, lArray.Reserve(0));
    EXPECT_EQ(20, lArray.Reserve(17));
    EXPECT_EQ(5, lArray.GetCount());
    EXPECT_TRUE(AllZeroFrom(lArray, 5, 20));
    lArray[1] = 7;
    // Reserving less than the count shrinks the array: the capacity becomes one block of 4 and the
    // count falls from 5 to 2, so items are lost.
    EXPECT_EQ(4, lArray.Reserve(2));
    EXPECT_EQ(2, lArray.GetCount());
    EXPECT_EQ((std::vector<int>{1, 7}), Items(lArray));
    EXPECT_TRUE(AllZeroFrom(lArray, 2, 4));
}

TEST(KArrayTemplateTest, Searches) {
    KArrayTemplate<int> lEmpty;
    EXPECT_EQ(-1, lEmpty.Find(1));

    const int x = 5, y = 6;
    KArrayTemplate<int> lArray;
    lArray.Add(x);
    lArray.Add(y);
    lArray.Add(x);
    struct Case {
        char const* mWhat;
        int mResult;
        int mExpected;
    };
    // Both directed searches leave out the index they are given. FindAfter(1) starts at 2, and an
    // index of -1 covers the whole array. FindBefore(3) gives 2 and not 0, so it returns the
    // nearest match below the index. The results are taken while the table is built, before
    // RemoveIt changes the array.
    Case const lCases[] = {
        {"Find", lArray.Find(x), 0},           {"FindAfter(1)", lArray.FindAfter(1, x), 2},
        {"FindAfter(2)", lArray.FindAfter(2, x), -1}, {"FindAfter(-1)", lArray.FindAfter(-1, y), 1},
        {"FindBefore(3)", lArray.FindBefore(3, x), 2}, {"FindBefore(2)", lArray.FindBefore(2, x), 0},
        {"FindBefore(0)", lArray.FindBefore(0, x), -1}, {"Find absent", lArray.Find(7), -1},
    };
    for (Case const& lCase : lCases) EXPECT_EQ(lCase.mExpected, lCase.mResult) << lCase.mWhat;

    // Removes the first match only; the second 5 stays.
    EXPECT_TRUE(lArray.RemoveIt(x));
    EXPECT_EQ((std::vector<int>{y, x}), Items(lArray));
    EXPECT_FALSE(lArray.RemoveIt(9));
}

TEST(KArrayTemplateTest, ItemEqualities) {
    KArrayTemplate<double> lDoubles;
    // NaN is not equal even to itself and -0.0 equals 0.0, so these two searches show that items
    // are compared with == and not byte by byte.
    lDoubles.Add(std::numeric_limits<double>::quiet_NaN());
    lDoubles.Add(-0.0);
    EXPECT_EQ(-1, lDoubles.Find(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(1, lDoubles.Find(0.0));

    KArrayTemplate<Vec4> lVectors;
    lVectors.Add(Vec4{{1.0, 2.0, 3.0, 1.0}});
    // The fourth component differs widely but plays no part in the equality, and 1e-7 is within
    // the tolerance of 1e-6. The next search is off by 1e-5 and must fail.
    EXPECT_EQ(0, lVectors.Find(Vec4{{1.0 + 1e-7, 2.0, 3.0 - 1e-7, 99.0}}));
    EXPECT_EQ(-1, lVectors.Find(Vec4{{1.0 + 1e-5, 2.0, 3.0, 1.0}}));

    KArrayTemplate<Vec2> lPairs;
    lPairs.Add(Vec2{1.0, 2.0});
    EXPECT_EQ(-1, lPairs.Find(Vec2{1.0, 2.0 + 1e-9}));

    // Both integers hold 0, so a search that compared what the pointers point to would wrongly
    // match.
    int lA = 0, lB = 0;
    KArrayTemplate<int*> lPointers;
    lPointers.Add(&lA);
    EXPECT_EQ(-1, lPointers.Find(&lB));
    EXPECT_EQ(0, lPointers.Find(&lA));
}

TEST(KArrayTemplateTest, CopyAndSelfAssignment) {
    KArrayTemplate<int> lSource(16);
    for (int i = 0; i < 40; ++i) lSource.Add(i);
    KArrayTemplate<int> lCopy(lSource);
    EXPECT_EQ(40, lCopy.GetCount());
    EXPECT_EQ(16, lCopy.GetItemPerBlock());
    // Forty items in blocks of 16 take three blocks, hence 48.
    EXPECT_EQ(48, lCopy.GetCapacity());
    EXPECT_EQ(Items(lSource), Items(lCopy));

    KArrayTemplate<int> lAssigned(4);
    lAssigned.Add(99);
    // Assignment takes over the source's block size as well, and the old item 99 disappears.
    lAssigned = lSource;
    EXPECT_EQ(16, lAssigned.GetItemPerBlock());
    EXPECT_EQ(Items(lSource), Items(lAssigned));

    KArrayTemplate<int>& lSame = lSource;
    // The source and the target are the same array, so releasing the old buffer before copying
    // would lose all 40 items.
    lSource = lSame;
    EXPECT_EQ(40, lSource.GetCount());
    for (int i = 0; i < 40; ++i) EXPECT_EQ(i, lSource[i]);
}

TEST(KArrayTemplateTest, AddArrayToItself) {
    KArrayTemplate<int> lArray(2);
    for (int i = 0; i < 3; ++i) lArray.Add(i);
    // Three items sit in a capacity of 4 and six are needed, so the buffer grows while it is also
    // the source. The number of items to append has to be fixed beforehand, or the array would
    // chase its own end.
    lArray.AddArray(lArray);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1, 2}), Items(lArray));

    KArrayTemplate<int> lOther(1);
    lOther.Add(7);
    lArray.AddArray(lOther);
    EXPECT_EQ(7, lArray.GetLast());

    // Inserting an item that lives in the array's own buffer.
    KBaseArray& lBase = lArray;
    // The pointer refers to slot 6, which holds 7. Shifting the items up puts the 2 from slot 5
    // there, so the value must be saved before the shift, or 2 would be inserted.
    lBase.InsertAt(0, &lArray.GetArray()[lArray.GetCount() - 1]);
    EXPECT_EQ(7, lArray.GetFirst());
}

TEST(KArrayTemplateTest, UnsignedSortAndSearch) {
    KArrayTemplate<int> lArray;
    lArray.Add(3);
    lArray.Add(-1);
    lArray.Add(0);
    QSortArrayTemplate<int>(lArray);
    // Compared as unsigned values, -1 is 0xFFFFFFFF and therefore sorts last.
    EXPECT_EQ((std::vector<int>{0, 3, -1}), Items(lArray));
    // The binary search relies on the order left by the sort above; in signed order it would look
    // for -1 at the wrong end.
    EXPECT_TRUE(BSearchArrayTemplate<int>(lArray, -1));
    EXPECT_TRUE(BSearchArrayTemplate<int>(lArray, 3));
    EXPECT_FALSE(BSearchArrayTemplate<int>(lArray, 2));

    KArrayTemplate<int> lEmpty;
    QSortArrayTemplate<int>(lEmpty);
    EXPECT_FALSE(BSearchArrayTemplate<int>(lEmpty, 0));
}

TEST(ArrayTemplateCompareFctU32Test, UnsignedOrder) {
    struct Case {
        uint32_t mA, mB;
        int mResult;
    };
    // With the pair 0xFFFFFFFF and 0, subtracting and reading the result as a signed int would
    // give -1, the wrong sign. The comparison has to be made on the unsigned values.
    Case const lCases[] = {{1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {0xFFFFFFFFu, 0, 1}, {0, 0x80000000u, -1}};
    for (Case const& lCase : lCases) {
        EXPECT_EQ(lCase.mResult, ArrayTemplateCompareFctU32(&lCase.mA, &lCase.mB)) << lCase.mA << " " << lCase.mB;
    }
}

}  // namespace
