/*
 * Exercises a list whose items pair a text with an integer reference, from building it out of one
 * tilde-separated string to searching, sorting, copying and removing. The tests fill a list, call
 * the operation, and compare the remaining texts in order through the Texts helper. Searches by
 * text, by reference, by item address and by item value are separate paths, and their case rules
 * differ: FindIndex tells case apart, while FindEqual, whose hits are asked for after Sort, does
 * not.
 */
#include "kernel/strings/kstringlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the strings out, so a result stays valid when the list changes. GetStringAt returns null
// outside the list and std::string must not be built from null, hence the bound by GetCount.
std::vector<std::string> Texts(KStringList const& pList) {
    std::vector<std::string> lTexts;
    for (int i = 0; i < pList.GetCount(); ++i) lTexts.push_back(pList.GetStringAt(i));
    return lTexts;
}

// The result is the index of the last item, and 0 for an empty list as well: "a~b~c" gives three
// items and 2, while "" and "one" both give 0. GetCount tells those two apart.
TEST(KStringListText, SetTextSplitsAtTilde) {
    struct Case {
        char const* text;
        std::vector<std::string> items;
        int result;
    };
    const Case lCases[] = {
        {"a~b~c", {"a", "b", "c"}, 2},
        {"a~~b", {"a", "", "b"}, 2},
        {"a~", {"a"}, 0},
        {"~a", {"", "a"}, 1},
        {"", {}, 0},
        {"~", {""}, 0},
        {"one", {"one"}, 0},
    };
    for (Case const& lCase : lCases) {
        KStringList lList;
        // The old item with its nonzero reference shows that SetText replaces the content: a
        // leftover would fail the text comparison or the check for reference 0.
        lList.Add("old", 9);
        EXPECT_EQ(lCase.result, lList.SetText(lCase.text)) << lCase.text;
        EXPECT_EQ(lCase.items, Texts(lList)) << lCase.text;
        for (int i = 0; i < lList.GetCount(); ++i) EXPECT_EQ(0u, lList.GetReferenceAt(i));
    }
}

TEST(KStringListText, GetTextAppendsAndRoundTrips) {
    KStringList lList;
    lList.SetText("a~b~c");
    KString lText;
    lList.GetText(lText);
    EXPECT_STREQ("a~b~c", lText);

    KStringList lTwo;
    lTwo.Add("a");
    lTwo.Add("b");
    KString lPrefixed("x");
    lTwo.GetText(lPrefixed);
    EXPECT_STREQ("xa~b", lPrefixed);

    // An empty last item is lost in a round trip, empty inner items are kept.
    KStringList lEmpties;
    lEmpties.Add("");
    lEmpties.Add("m");
    lEmpties.Add("");
    KString lForm;
    lEmpties.GetText(lForm);
    EXPECT_STREQ("~m~", lForm);
    lEmpties.SetText(lForm);
    EXPECT_EQ((std::vector<std::string>{"", "m"}), Texts(lEmpties));
}

TEST(KStringList, InsertClampsAndReferencesHoldPointers) {
    KStringList lList;
    int lValue = 0;
    KStringListReference lPointer = reinterpret_cast<KStringListReference>(&lValue);
    EXPECT_EQ(0, lList.Add("a", lPointer));
    EXPECT_EQ(1, lList.Add("b", 2));
    // Index 99 is past the two items, so it is clamped to the end and the call returns the index
    // really used, 2.
    EXPECT_EQ(2, lList.InsertAt(99, "c", 3));
    // Inserting at the front moves "a" from index 0 to 1, where its reference is read below.
    EXPECT_EQ(0, lList.InsertAt(0, "z", 4));
    EXPECT_EQ((std::vector<std::string>{"z", "a", "b", "c"}), Texts(lList));
    EXPECT_EQ(&lValue, reinterpret_cast<int*>(lList.GetReferenceAt(1)));
    EXPECT_EQ(lPointer, lList.FindReference("a"));
    lList.SetReferenceAt(1, 7);
    EXPECT_EQ(1, lList.FindIndex(KStringListReference(7)));
}

TEST(KStringList, CheckedIndexes) {
    KStringList lList;
    lList.Add("a", 5);
    EXPECT_FALSE(lList.SetStringAt(1, "x"));
    EXPECT_FALSE(lList.SetStringAt(-1, "x"));
    EXPECT_EQ(nullptr, lList.GetStringAt(1));
    EXPECT_EQ(nullptr, lList.GetStringAt(-1));
    EXPECT_TRUE(lList.SetStringAt(0, "b"));
    EXPECT_STREQ("b", lList.GetStringAt(0));
    EXPECT_EQ(5u, lList.GetReferenceAt(0));
    EXPECT_EQ(1, lList.GetCount());
}

TEST(KStringList, SearchesAndRemoval) {
    KStringList lList;
    lList.Add("pear", 1);
    lList.Add("apple", 2);
    lList.Add("Fig", 3);
    lList.Add("apple", 4);

    EXPECT_EQ(-1, lList.FindIndex("Apple"));
    EXPECT_EQ(1, lList.FindIndex("apple"));
    EXPECT_EQ(0u, lList.FindReference("plum"));
    EXPECT_EQ(-1, lList.FindIndex(KStringListReference(99)));

    // lFig refers to the item inside the list. Find and FindItem go by identity, so a copy with
    // equal content is not found.
    KStringListItem& lFig = lList[2];
    EXPECT_EQ(2, lList.Find(lFig));
    EXPECT_EQ(2, lList.FindItem(&lFig));
    KStringListItem lCopy = lFig;
    EXPECT_EQ(-1, lList.Find(lCopy));

    // By value: the first item equal in text and reference.
    EXPECT_FALSE(lList.RemoveIt(KStringListItem("apple", 9)));
    EXPECT_TRUE(lList.RemoveIt(KStringListItem("apple", 4)));
    EXPECT_EQ(3, lList.GetCount());

    EXPECT_TRUE(lList.Remove(lFig));
    EXPECT_FALSE(lList.Remove("plum"));
    EXPECT_TRUE(lList.Remove("apple"));
    EXPECT_EQ((std::vector<std::string>{"pear"}), Texts(lList));
    lList.RemoveLast();
    EXPECT_EQ(0, lList.GetCount());
}

TEST(KStringList, SortIsCaseInsensitiveAndFindEqualSearchesIt) {
    KStringList lList;
    EXPECT_EQ(nullptr, lList.FindEqual("x"));
    for (char const* lText : {"pear", "apple", "Fig", "banana", "Cherry"}) lList.Add(lText);
    EXPECT_EQ(nullptr, lList.FindEqual("zzz"));
    lList.Sort();
    EXPECT_EQ((std::vector<std::string>{"apple", "banana", "Cherry", "Fig", "pear"}), Texts(lList));
    for (char const* lText : {"APPLE", "banana", "cherry", "fig", "PEAR"}) {
        // FindEqual returns the address of the slot that holds the item pointer, hence the double
        // dereference.
        KStringListItem** lSlot = lList.FindEqual(lText);
        ASSERT_NE(nullptr, lSlot) << lText;
        EXPECT_EQ(0, (*lSlot)->mString.CompareNoCase(lText));
    }
    EXPECT_EQ(nullptr, lList.FindEqual("grape"));
}

TEST(KStringList, CopiesAreDeepAndSelfCopyKeepsItems) {
    KStringList lSource;
    lSource.Add("a", 1);
    lSource.Add("b", 2);
    KStringList lCopy(lSource);
    lCopy.SetStringAt(0, "changed");
    lCopy.SetReferenceAt(1, 20);
    EXPECT_STREQ("a", lSource.GetStringAt(0));
    EXPECT_EQ(2u, lSource.GetReferenceAt(1));
    EXPECT_EQ(1u, lCopy.GetReferenceAt(0));

    KStringList lAssigned;
    lAssigned.Add("old");
    lAssigned = lSource;
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(lAssigned));

    KStringList& lSame = lSource;
    // A copy that emptied its target before reading the source would lose both items here.
    lSource = lSame;
    lSource.CopyFrom(&lSource);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(lSource));
    EXPECT_EQ(2u, lSource.GetReferenceAt(1));
}

TEST(KStringList, CallerItemsAreOwned) {
    KStringList lList;
    // The list takes over items made with new, so the test does not delete them. A null item is
    // refused with -1 and adds nothing.
    EXPECT_EQ(0, lList.AddItem(new KStringListItem("b", 2)));
    EXPECT_EQ(0, lList.InsertItemAt(0, new KStringListItem("a", 1)));
    EXPECT_EQ(-1, lList.AddItem(nullptr));
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Texts(lList));
    lList.Clear();
    EXPECT_EQ(0, lList.GetCount());
    lList.Add("again");
    EXPECT_EQ(1, lList.GetCount());
}

}  // namespace
