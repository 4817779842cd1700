/*
 * Checks a bit set stored as a table of slots, each holding a segment of consecutive 32-bit units.
 * Setting bits creates, widens and merges segments, and copies share the table and its blocks
 * until one side writes. Helpers turn a set into its segment bounds or a plain std::set, so the
 * tests can compare both the layout and the content. The last tests run random edits against
 * std::set as a reference and restart the kernel while sets still hold blocks.
 */
#include "kernel/containers/kbitset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "kernel/base/kbaselib.h"

namespace {

typedef KBitSet::KXRange Range;

// Gives the first and last unit of each segment, where unit n covers bits 32n to 32n + 31. Empty
// slots are skipped because the table can have more slots than segments.
std::vector<std::pair<int, int>> Segments(KBitSet const& pSet) {
    std::vector<std::pair<int, int>> lOut;
    for (int i = 0; i < pSet.GetSlotCount(); ++i) {
        KBitSet::KBitSegment* lSlot = pSet.GetSlot(i);
        if (!lSlot->IsEmpty()) lOut.emplace_back(lSlot->GetFirstUnit(), lSlot->GetRange().GetLast());
    }
    return lOut;
}

// Visits the set bits with no start or end bound. The callback captures nothing and receives the
// result set through the data pointer; returning true keeps the visit going.
std::set<int> Bits(KBitSet& pSet) {
    std::set<int> lBits;
    bool lWhich = true;
    auto lCollect = [](int pBit, bool, void* pData) {
        static_cast<std::set<int>*>(pData)->insert(pBit);
        return true;
    };
    KBitSetForEachImpl::BitCallback lCallback = lCollect;
    KBitSetForEachImpl::FEB(pSet, lCallback, &lBits, nullptr, nullptr, &lWhich);
    return lBits;
}

KBitSet Make(std::set<int> const& pBits) {
    KBitSet lSet;
    for (int lBit : pBits) lSet.SetBit(lBit);
    return lSet;
}

TEST(KBitSet, SegmentsGrowAndMergeAsBitsArrive) {
    KBitSet lSet;
    EXPECT_EQ(0, lSet.GetSlotCount());
    lSet.SetBit(0);
    EXPECT_EQ(1, lSet.GetSlotCount());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}}), Segments(lSet));
    lSet.SetBit(100);  // unit 3, inside the window of unit 0
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}}), Segments(lSet));
    lSet.SetBit(1000);  // unit 31: a second segment
    EXPECT_EQ(2, lSet.GetSlotCount());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}, {31, 31}}), Segments(lSet));
    lSet.SetBit(700);  // unit 21: a third one, kept in order
    // The table went from 2 slots to 4 for the third segment, so one slot is empty. After the
    // merge below it still has 4 slots, with two in use.
    EXPECT_EQ(4, lSet.GetSlotCount());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}, {21, 21}, {31, 31}}), Segments(lSet));
    lSet.SetBit(800);  // unit 25 widens 21 and pulls 31 in
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 3}, {21, 31}}), Segments(lSet));
    EXPECT_EQ(4, lSet.GetSlotCount());
    EXPECT_EQ((std::set<int>{0, 100, 700, 800, 1000}), Bits(lSet));
    EXPECT_TRUE(lSet.IsBitSet(1000));
    EXPECT_FALSE(lSet.IsBitSet(999));
}

// A segment that keeps growing at its end (indexes handed out in turn) may
// keep room ahead, but its figures stay those of the units it covers, and
// units it grows over read as clear.
TEST(KBitSet, SegmentGrowingAtItsEndKeepsItsFigures) {
    KBitSet lSet;
    for (int i = 0; i < 5000; ++i) {
        lSet.SetBit(i);
        // The last unit must be the one holding the newest bit, such as 4999 >> 5 = 156, even if
        // more room has been allocated.
        ASSERT_EQ((std::vector<std::pair<int, int>>{{0, i >> 5}}), Segments(lSet)) << i;
    }
    EXPECT_EQ(5000, lSet.GetCountOfSetBits());
    // Widening by more than one unit: the units in between are clear.
    lSet.SetBit(5000 + 32 * 8);
    // Bit 5256 is in unit 164, eight units beyond the previous last one, 156.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, (5000 + 32 * 8) >> 5}}), Segments(lSet));
    for (int i = 5000; i < 5000 + 32 * 8; ++i) ASSERT_FALSE(lSet.IsBitSet(i)) << i;
    int const lUnits = ((5000 + 32 * 8) >> 5) + 1;
    KString lText;
    lSet.PrintStatistics(lText);
    char lLine[128];
    // The memory figure counts the 165 covered units and no spare room: 8 + 16 + 660 + 12 = 696
    // bytes.
    std::snprintf(lLine, sizeof(lLine), "this:%p, SegmentsCount:1, BitsCount:5001, MemUsage:%d bytes",
                  static_cast<void const*>(&lSet), 8 + (1 + 3) * 4 + lUnits * 4 + 12);
    EXPECT_STREQ(lLine, lText);

    // A copy shares the grown block; growing either side leaves the other alone.
    KBitSet lCopy(lSet);
    // Both sets now write to unit 165, the first one past the shared segment. If each simply used
    // the spare room of the common block, the bits of one would appear in the other.
    lCopy.SetBit(lUnits * 32 + 3);
    lSet.SetBit(lUnits * 32 + 5);
    EXPECT_TRUE(lCopy.IsBitSet(lUnits * 32 + 3));
    EXPECT_FALSE(lCopy.IsBitSet(lUnits * 32 + 5));
    EXPECT_TRUE(lSet.IsBitSet(lUnits * 32 + 5));
    EXPECT_FALSE(lSet.IsBitSet(lUnits * 32 + 3));
    EXPECT_EQ(5002, lCopy.GetCountOfSetBits());
    EXPECT_EQ(5002, lSet.GetCountOfSetBits());
    EXPECT_EQ(Segments(lSet), Segments(lCopy));

    // Cleared bits and growth again: the room ahead never shows old bits.
    for (int i = 0; i < 6000; ++i) lSet.UnsetBit(i);
    // Setting every third bit leaves clear neighbours in each unit, so any old bit that survived
    // would show up in the comparison.
    for (int i = 6000; i < 9000; i += 3) lSet.SetBit(i);
    std::set<int> lExpected;
    for (int i = 6000; i < 9000; i += 3) lExpected.insert(i);
    EXPECT_EQ(lExpected, Bits(lSet));
}

TEST(KBitSet, CountsAndSingleBits) {
    KBitSet lSet;
    EXPECT_EQ(0, lSet.GetCountOfSetBits());
    lSet.SetBit(0);
    lSet.SetBit(5);
    lSet.SetBit(1000);
    EXPECT_EQ(3, lSet.GetCountOfSetBits());
    // Counting stores its result, and clearing a bit drops it again, which reads as -1. The next
    // count therefore has to walk the units afresh.
    EXPECT_EQ(3, lSet.GetCachedCount());
    lSet.UnsetBit(5);
    EXPECT_EQ(-1, lSet.GetCachedCount());
    EXPECT_EQ(2, lSet.GetCountOfSetBits());
    lSet.UnsetBit(5);     // not set: no change
    lSet.UnsetBit(5000);  // outside every segment
    lSet.SetBit(-3);      // ignored
    // None of the three calls above changed anything, so the count is still 2.
    EXPECT_EQ(2, lSet.GetCountOfSetBits());
    EXPECT_EQ(1000, lSet.GetLastSetBit());
    lSet.Clear();
    EXPECT_EQ(0, lSet.GetSlotCount());
    EXPECT_EQ(-1, lSet.GetLastSetBit());
}

TEST(KBitSet, FindNextAndFreeIndexes) {
    KBitSet lEmpty;
    int lBit = 7;
    int lStart = 0;
    bool lUnset = false;
    // True means that the visit ran to its end without a match, and the bit is then -1. On the
    // same empty set GetNextFreeIndex answers 0, so it must handle that outcome itself.
    EXPECT_TRUE(lEmpty.ForEachBit_FindNextSetBit(lBit, nullptr, &lStart, nullptr, &lUnset));
    EXPECT_EQ(-1, lBit);
    EXPECT_EQ(0, lEmpty.GetNextFreeIndex());

    KBitSet lSet = Make({0, 1, 2, 3});
    EXPECT_FALSE(lSet.ForEachBit_FindNextSetBit(lBit, nullptr, &lStart, nullptr, &lUnset));
    EXPECT_EQ(4, lBit);
    bool lSetBits = true;
    // The start is inclusive: searching from 2 finds bit 2 itself, while searching from 4 finds
    // nothing, as the highest set bit is 3.
    lStart = 2;
    EXPECT_FALSE(lSet.ForEachBit_FindNextSetBit(lBit, nullptr, &lStart, nullptr, &lSetBits));
    EXPECT_EQ(2, lBit);
    lStart = 4;
    EXPECT_TRUE(lSet.ForEachBit_FindNextSetBit(lBit, nullptr, &lStart, nullptr, &lSetBits));

    // The gap before a later segment counts as unset.
    KBitSet lFar = Make({1000});
    lStart = 0;
    // The segment begins at unit 31, yet bit 0 is reported, because units outside every segment
    // read as clear.
    EXPECT_FALSE(lFar.ForEachBit_FindNextSetBit(lBit, nullptr, &lStart, nullptr, &lUnset));
    EXPECT_EQ(0, lBit);
    int lFound = -1;
    EXPECT_FALSE(lSet.ForEachBit_FindFirstUnsetBit(&lFound, nullptr, nullptr, nullptr));
    EXPECT_EQ(4, lFound);

    // Index allocation as the world does it: lowest free first, reused.
    KBitSet lIndexes;
    for (int i = 0; i < 100; ++i) {
        int lIndex = lIndexes.GetNextFreeIndex();
        ASSERT_EQ(i, lIndex);
        // Asking for a free index does not reserve it. The caller has to set the bit, or the next
        // request would return the same index.
        lIndexes.SetBit(lIndex);
    }
    // Released in the order 40, 7, but handed out again as 7, 40: the lowest free index wins, not
    // the latest released. With both gaps filled, the next one is 100.
    lIndexes.UnsetBit(40);
    lIndexes.UnsetBit(7);
    EXPECT_EQ(7, lIndexes.GetNextFreeIndex());
    lIndexes.SetBit(7);
    EXPECT_EQ(40, lIndexes.GetNextFreeIndex());
    lIndexes.SetBit(40);
    EXPECT_EQ(100, lIndexes.GetNextFreeIndex());
}

TEST(KBitSet, PrintShowsStatisticsAndBits) {
    KBitSet lSet = Make({1, 2});
    KString lText;
    lSet.Print(lText);
    char lHead[96];
    // One segment with one unit takes 8 + 16 + 4 + 12 = 40 bytes.
    std::snprintf(lHead, sizeof(lHead), "this:%p, SegmentsCount:1, BitsCount:2, MemUsage:40 bytes",
                  static_cast<void const*>(&lSet));
    // Bits are printed from the lowest up, a whole unit at a time, so bits 1 and 2 give "011"
    // followed by 29 zeros.
    std::string lExpected = std::string(lHead) + " {\n011" + std::string(29, '0') + "\n}";
    EXPECT_EQ(lExpected, lText.ToChars());

    KBitSet lEmpty;
    // The text starts with "x" to show that the statistics are appended and do not replace what is
    // there.
    KString lNone("x");
    lEmpty.PrintStatistics(lNone);
    std::snprintf(lHead, sizeof(lHead), "xthis:%p, SegmentsCount:0, BitsCount:0, MemUsage:0 bytes",
                  static_cast<void const*>(&lEmpty));
    EXPECT_STREQ(lHead, lNone);
}

TEST(KBitSet, SetOperations) {
    struct Case {
        KBitSet::kBitwiseOperation op;
        std::set<int> a, b, result;
    };
    // The sets are chosen so that segments meet, or exist on one side only. In the first case 40
    // and 41 share a unit but not a bit, and 5000 has no partner, so And drops them both.
    const Case lCases[] = {
        {KBitSet::kAnd, {1, 5, 40, 1000, 5000}, {5, 41, 1000, 4000}, {5, 1000}},
        {KBitSet::kAnd, {1, 2}, {}, {}},
        {KBitSet::kAnd, {}, {1}, {}},
        {KBitSet::kAndNot, {1, 5, 40, 1000}, {5, 1000, 3000}, {1, 40}},
        {KBitSet::kAndNot, {1}, {}, {1}},
        {KBitSet::kOr, {3}, {1000}, {3, 1000}},
        {KBitSet::kOr, {1, 700}, {2, 400, 1000, 9000}, {1, 2, 400, 700, 1000, 9000}},
        {KBitSet::kXor, {1, 5, 1000}, {5, 6, 2000}, {1, 6, 1000, 2000}},
        {KBitSet::kXor, {}, {8}, {8}},
    };
    for (Case const& lCase : lCases) {
        KBitSet lA = Make(lCase.a);
        KBitSet lB = Make(lCase.b);
        lA.ApplyOp(lCase.op, lB);
        EXPECT_EQ(lCase.result, Bits(lA)) << "op " << lCase.op;
        // Counting after the operation catches a stored count that was not dropped when the bits
        // changed.
        EXPECT_EQ(static_cast<int>(lCase.result.size()), lA.GetCountOfSetBits()) << "op " << lCase.op;
        EXPECT_EQ(lCase.b, Bits(lB)) << "op " << lCase.op;
    }

    KBitSet lOr = Make({3});
    lOr.Or(Make({1000}));
    EXPECT_EQ(2, lOr.GetSegmentCount());

    KBitSet lSelf = Make({1, 2, 300});
    // The set is its own operand in these calls, so it must not be altered before it has been
    // read. Or and And keep the content, while Xor and AndNot leave nothing.
    lSelf.Or(lSelf);
    EXPECT_EQ((std::set<int>{1, 2, 300}), Bits(lSelf));
    // The value 7 matches none of the operations used in these tests; the set stays as it was and
    // bit 9 is not taken in.
    lSelf.ApplyOp(static_cast<KBitSet::kBitwiseOperation>(7), Make({9}));
    EXPECT_EQ((std::set<int>{1, 2, 300}), Bits(lSelf));
    lSelf.And(lSelf);
    EXPECT_EQ(3, lSelf.GetCountOfSetBits());
    lSelf.Xor(lSelf);
    EXPECT_EQ(0, lSelf.GetCountOfSetBits());
    KBitSet lSelf2 = Make({4});
    lSelf2.AndNot(lSelf2);
    EXPECT_EQ(0, lSelf2.GetCountOfSetBits());
}

TEST(KBitSet, CopiesShareUntilWritten) {
    KBitSet lA = Make({1, 2, 1000});
    KBitSet lB(lA);
    EXPECT_EQ(2, lA.GetTableReferenceCount());
    EXPECT_EQ(lA.GetSlot(0)->GetUnits(), lB.GetSlot(0)->GetUnits());

    lB.SetBit(1);  // no change: stays shared
    EXPECT_EQ(2, lA.GetTableReferenceCount());

    // The first real change gives lB its own table, and then its own block for the segment being
    // written. Bit 1000 lies in the other segment, whose block stays common to both.
    lB.SetBit(3);
    EXPECT_EQ(1, lA.GetTableReferenceCount());
    EXPECT_EQ(1, lB.GetTableReferenceCount());
    EXPECT_NE(lA.GetSlot(0)->GetUnits(), lB.GetSlot(0)->GetUnits());
    // The untouched segment is still one block shared by both tables.
    EXPECT_EQ(lA.GetSlot(1)->GetUnits(), lB.GetSlot(1)->GetUnits());
    EXPECT_EQ(2, lA.GetSlot(1)->GetReferenceCount());
    EXPECT_EQ((std::set<int>{1, 2, 1000}), Bits(lA));
    EXPECT_EQ((std::set<int>{1, 2, 3, 1000}), Bits(lB));

    lB.UnsetBit(1000);
    EXPECT_EQ((std::set<int>{1, 2, 1000}), Bits(lA));
    // Clearing bit 1000 in lB ended its hold on the shared block, which leaves lA as the single
    // owner.
    EXPECT_EQ(1, lA.GetSlot(1)->GetReferenceCount());

    // Same table: the trivial cases of the operations.
    KBitSet lC = lA;
    // Both sets still use one table here. And must leave the content as it is, and the Xor that
    // follows must empty lC without touching lA.
    lC.And(lA);
    EXPECT_EQ(3, lC.GetCountOfSetBits());
    lC.Xor(lA);
    EXPECT_EQ(0, lC.GetCountOfSetBits());
    EXPECT_EQ(3, lA.GetCountOfSetBits());

    // Operations on a copy leave the source alone.
    KBitSet lD = lA;
    lD.AndNot(Make({2}));
    lD.Or(Make({5000}));
    EXPECT_EQ((std::set<int>{1, 1000, 5000}), Bits(lD));
    EXPECT_EQ((std::set<int>{1, 2, 1000}), Bits(lA));

    KBitSet lE;
    lE = lA;
    KBitSet& lSame = lE;
    lE = lSame;  // assignment to itself
    // The two holders are lA and lE. Assigning a set to itself must neither release the table
    // early nor count it twice.
    EXPECT_EQ(2, lA.GetTableReferenceCount());
    lE.Clear();
    EXPECT_EQ(1, lA.GetTableReferenceCount());
}

TEST(KBitSet, VisitsRespectStartEndAndFilter) {
    KBitSet lSet = Make({3, 4, 40});  // one segment, units 0 and 1
    KString lText;
    // The start is exact, so the output begins at bit 2. It runs through bit 31, giving 30
    // characters: bit 2 clear, 3 and 4 set, then clear bits to the end of the unit.
    int lStart = 2;
    int lEnd = 5;  // whole units: the rest of unit 0 is visited too
    lSet.ForEachBit_PrintBit(&lText, &lStart, &lEnd, nullptr);
    EXPECT_EQ("0110" + std::string(26, '0'), lText.ToChars());

    std::vector<int> lVisited;
    auto lRecord = [](int pBit, bool, void* pData) {
        static_cast<std::vector<int>*>(pData)->push_back(pBit);
        return pBit < 4;  // stops after bit 4
    };
    KBitSetForEachImpl::BitCallback lCallback = lRecord;
    bool lWhich = true;
    // The callback returns false at bit 4, which ends the visit at once and is passed on as the
    // result, so bit 40 is never reached.
    EXPECT_FALSE(KBitSetForEachImpl::FEB(lSet, lCallback, &lVisited, nullptr, nullptr, &lWhich));
    EXPECT_EQ((std::vector<int>{3, 4}), lVisited);

    // Gaps before a far segment are visited as unset bits, bounded by an end.
    KBitSet lFar = Make({100000});
    KString lGap;
    // In a gap the end is exact and exclusive: bits 0 to 9 give ten characters, with no rounding
    // up to a whole unit as inside a segment.
    int lGapEnd = 10;
    lFar.ForEachBit_PrintBit(&lGap, nullptr, &lGapEnd, nullptr);
    EXPECT_STREQ("0000000000", lGap);
}

TEST(KBitSet, MatchesAPlainSetUnderRandomEdits) {
    KBitSet lA;
    KBitSet lB;
    std::set<int> lRefA;
    std::set<int> lRefB;
    // The fixed seed makes every run repeat the same edits, so a failing step can be reproduced.
    unsigned int lSeed = 12345;
    auto lRand = [&lSeed](unsigned int pMod) {
        lSeed = lSeed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // thrown away.
        return (lSeed >> 8) % pMod;
    };
    for (int lStep = 0; lStep < 3000; ++lStep) {
        // About three in four bits fall below 600, where they crowd the same segments; the rest
        // spread up to 20000 and create distant ones.
        int lBit = static_cast<int>(lRand(4) == 0 ? lRand(20000) : lRand(600));
        switch (lRand(8)) {
            case 0: case 1: case 2: lA.SetBit(lBit); lRefA.insert(lBit); break;
            case 3: lA.UnsetBit(lBit); lRefA.erase(lBit); break;
            case 4: case 5: lB.SetBit(lBit); lRefB.insert(lBit); break;
            case 6: lB.UnsetBit(lBit); lRefB.erase(lBit); break;
            default: {
                KBitSet lCopy(lA);  // shared table under the operation
                std::set<int> lResult;
                // Numbers 0 to 3 are cast straight to an operation, so this relies on the four
                // operations having those values.
                KBitSet::kBitwiseOperation lOp = static_cast<KBitSet::kBitwiseOperation>(lRand(4));
                // The standard set algorithms need sorted input, which std::set provides, and they
                // write the expected result through this inserter.
                auto lOut = std::inserter(lResult, lResult.end());
                if (lOp == KBitSet::kAnd)
                    std::set_intersection(lRefA.begin(), lRefA.end(), lRefB.begin(), lRefB.end(), lOut);
                else if (lOp == KBitSet::kAndNot)
                    std::set_difference(lRefA.begin(), lRefA.end(), lRefB.begin(), lRefB.end(), lOut);
                else if (lOp == KBitSet::kOr)
                    std::set_union(lRefA.begin(), lRefA.end(), lRefB.begin(), lRefB.end(), lOut);
                else
                    std::set_symmetric_difference(lRefA.begin(), lRefA.end(), lRefB.begin(), lRefB.end(), lOut);
                lCopy.ApplyOp(lOp, lB);
                ASSERT_EQ(lResult, Bits(lCopy)) << "step " << lStep << " op " << lOp;
                // The copy shared its table with lA when the operation ran, so this shows that the
                // operation detached it before writing.
                ASSERT_EQ(lRefA, Bits(lA)) << "step " << lStep;
                if (lRand(2)) {
                    // About half of the results become the new lA, so later edits also work on
                    // segments that an operation has produced.
                    lA = lCopy;
                    lRefA = lResult;
                }
            }
        }
        // Segments never overlap and stay in order.
        auto lSegments = Segments(lA);
        // Compares the last unit of each segment with the first unit of the next. Starting at 1
        // keeps the index valid when there are no segments or just one.
        for (size_t i = 1; i < lSegments.size(); ++i) ASSERT_LT(lSegments[i - 1].second, lSegments[i].first);
    }
    EXPECT_EQ(lRefA, Bits(lA));
    EXPECT_EQ(lRefB, Bits(lB));
    EXPECT_EQ(static_cast<int>(lRefA.size()), lA.GetCountOfSetBits());
}

TEST(KBitSet, PoolSurvivesKernelRestart) {
    KBitSet lBefore = Make({1, 2, 3});
    // Fetched before the restarts and compared afterwards. Blocks of lBefore outlive a full stop
    // of the library, so the bit set pool must stay the same object throughout.
    KMemoryReusePool* lPool = KBitSet::GetBVPool();
    ASSERT_NE(nullptr, lPool);
    KBaseLib_Init();
    KBaseLib_Terminate();
    KBaseLib_Init();
    EXPECT_EQ(lPool, KBitSet::GetBVPool());
    KBitSet lAfter = Make({4, 5000});
    // Combines blocks obtained before the restart with blocks obtained during the current run.
    lBefore.Or(lAfter);
    EXPECT_EQ((std::set<int>{1, 2, 3, 4, 5000}), Bits(lBefore));
    KBaseLib_Terminate();
    lBefore.Clear();  // blocks made before and during the run go back safely
    lAfter.Clear();
    EXPECT_EQ(0, lBefore.GetCountOfSetBits());
}

}  // namespace
