#include "object/ktablememo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stand-in tables: only their addresses matter to the memo.
void const* gMemoTables[64][8];

void const* const* MemoTableAt(int pIndex) { return gMemoTables[pIndex]; }

// A finding that holds is asked once; one that fails is asked every time;
// tables that share a place in the memo are never taken for each other.
TEST(KTableMemo, KeepsOnlyWhatHoldsForThatTable) {
    struct Step {
        int mTable;  // -1: no table
        bool mPasses;
        bool mChecked;  // whether the check is run
    };
    struct Case {
        char const* mName;
        std::vector<Step> mSteps;
    } const kCases[] = {
        {"a table that passes is checked once", {{0, true, true}, {0, true, false}, {0, true, false}}},
        {"a table that fails is checked each time", {{1, false, true}, {1, false, true}}},
        {"a failing table after a passing one", {{0, true, true}, {4, false, true}, {0, true, false}}},
        {"tables in places of their own both stay", {{0, true, true}, {1, true, true}, {0, true, false},
                                                     {1, true, false}}},
        {"no table is never kept", {{-1, true, true}, {-1, true, true}}},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        KTableMemo lMemo;
        for (Step const& lStep : lCase.mSteps) {
            // Tables 0 and 4 share a place in the memo; 0 and 1 do not.
            void const* const* const lTable = lStep.mTable < 0 ? nullptr : MemoTableAt(lStep.mTable);
            bool lRan = false;
            bool const lHolds = lMemo.Holds(lTable, [&](void const* const* pTable) {
                lRan = true;
                EXPECT_EQ(lTable, pTable);
                return lStep.mPasses;
            });
            EXPECT_EQ(lStep.mPasses, lHolds);
            EXPECT_EQ(lStep.mChecked, lRan);
        }
    }
}

}  // namespace
