/*
 * Checks a holder for the last error, which pairs an id with a text and looks texts up in a table
 * owned by the caller. Setting an id copies the table text into the holder, while a direct lookup
 * reads the table as it is now. The tests follow that difference through copies, clears, missing
 * texts and ids outside the table.
 */
#include "kernel/base/kerror.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class KErrorTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so the table is filled before mError receives
    // it. The fourth entry is null on purpose and still counts towards the size of 4.
    KErrorTest() : mTable{mFirst, mSecond, mThird, nullptr}, mError(mTable, 4) {}

    // Writable arrays, because a test edits a table text in place.
    char mFirst[8] = "first";
    char mSecond[8] = "second";
    char mThird[8] = "third";
    char* mTable[4];
    KError mError;
};

TEST_F(KErrorTest, FreshHolder) {
    // An id of -1 stands for no error set.
    EXPECT_EQ(-1, mError.GetLastErrorID());
    EXPECT_STREQ("", mError.GetLastErrorString());
    EXPECT_EQ(4, mError.GetErrorCount());
    EXPECT_STREQ("second", mError.GetErrorString(1));
}

TEST_F(KErrorTest, SetByIdCopiesTheText) {
    mError.SetLastErrorID(2);
    EXPECT_EQ(2, mError.GetLastErrorID());
    EXPECT_STREQ("third", mError.GetLastErrorString());
    // Changes the table's own buffer after the id was set: the last error keeps "third", while the
    // lookup by id now gives "Third".
    mThird[0] = 'T';
    EXPECT_STREQ("third", mError.GetLastErrorString());
    EXPECT_STREQ("Third", mError.GetErrorString(2));
}

// A copy holds its own text; a text read stays readable after a clear.
TEST_F(KErrorTest, CopiesAndClearedTexts) {
    KError lFresh(mError);
    EXPECT_STREQ("", lFresh.GetLastErrorString());
    mError.SetLastError(1, "own text");
    KError lCopy(mError);
    mError.SetLastErrorString("changed");
    EXPECT_EQ(1, lCopy.GetLastErrorID());
    EXPECT_STREQ("own text", lCopy.GetLastErrorString());
    lFresh = mError;
    EXPECT_STREQ("changed", lFresh.GetLastErrorString());
    // Assigning a fresh holder must also wipe the old id 1 and its text, not merely skip the empty
    // parts.
    lCopy = KError(mTable, 4);
    EXPECT_EQ(-1, lCopy.GetLastErrorID());
    EXPECT_STREQ("", lCopy.GetLastErrorString());

    // Read under the sanitizers: the old text, not freed storage.
    char const* lRead = mError.GetLastErrorString();
    mError.ClearLastError();
    // Building the string reads through the pointer up to its terminator, so storage released by
    // the clear would be touched here.
    std::string const lStale(lRead);
    EXPECT_TRUE(lStale == "changed" || lStale.empty()) << lStale;
    EXPECT_STREQ("", mError.GetLastErrorString());
}

TEST_F(KErrorTest, SetWithOwnTextAndTextOnly) {
    // A text without an id leaves the id at -1.
    mError.SetLastErrorString("loose text");
    EXPECT_EQ(-1, mError.GetLastErrorID());
    EXPECT_STREQ("loose text", mError.GetLastErrorString());

    // The given text wins over the table entry for id 1, which is "second".
    mError.SetLastError(1, "made for the occasion");
    EXPECT_EQ(1, mError.GetLastErrorID());
    EXPECT_STREQ("made for the occasion", mError.GetLastErrorString());

    // Replaces the text but keeps id 1 from the call before.
    mError.SetLastErrorString("changed");
    EXPECT_EQ(1, mError.GetLastErrorID());
    EXPECT_STREQ("changed", mError.GetLastErrorString());

    mError.ClearLastError();
    EXPECT_EQ(-1, mError.GetLastErrorID());
    EXPECT_STREQ("", mError.GetLastErrorString());
    EXPECT_EQ(4, mError.GetErrorCount());
}

TEST_F(KErrorTest, NullTextsReadAsEmpty) {
    // Id 3 is inside the table, but its entry is null, so the text must come back empty and not as
    // a null pointer.
    mError.SetLastErrorID(3);
    EXPECT_EQ(3, mError.GetLastErrorID());
    EXPECT_STREQ("", mError.GetLastErrorString());
    // A null text does not fall back to the table, where id 0 would give "first".
    mError.SetLastError(0, nullptr);
    EXPECT_EQ(0, mError.GetLastErrorID());
    EXPECT_STREQ("", mError.GetLastErrorString());
}

TEST_F(KErrorTest, IdsOutsideTheTableReadNothing) {
    // The count is 4, so 4 is the first id past the end. Such ids are stored as given; only the
    // table lookup is refused, and a text passed along with one is still kept.
    for (int lId : {-1, 4, 5, 1000000, -7}) {
        EXPECT_STREQ("", mError.GetErrorString(lId)) << lId;
        mError.SetLastErrorID(lId);
        EXPECT_EQ(lId, mError.GetLastErrorID());
        EXPECT_STREQ("", mError.GetLastErrorString()) << lId;
        mError.SetLastError(lId, "own");
        EXPECT_STREQ("own", mError.GetLastErrorString()) << lId;
    }
    // Id 1 lies within the stated count of 3, so a range check alone would not stop a read through
    // the null table.
    KError lNoTable(nullptr, 3);
    lNoTable.SetLastErrorID(1);
    EXPECT_STREQ("", lNoTable.GetLastErrorString());
}

TEST(KErrorConstTable, AcceptsConstTables) {
    // Both the pointers and the characters are const here, unlike the fixture's table, so this
    // also checks that the constructor takes such a table.
    static char const* const sErrorTable[] = {"a", "b"};
    KError lError(sErrorTable, 2);
    lError.SetLastErrorID(1);
    EXPECT_STREQ("b", lError.GetLastErrorString());
}

}  // namespace
