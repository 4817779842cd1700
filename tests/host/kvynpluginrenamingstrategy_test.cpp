/*
 * Exercises the renaming strategy in both directions: towards the file clashing names get a
 * marker, and on the way back the marker is cut off and the recorded spelling restored. A
 * duplicate gets "_ncl1_" and a counter; a name differing in case takes the first spelling plus
 * "_ncl2_" and bit masks of the changed letters. A strategy remembers names it has seen, so
 * results depend on the order of calls, and the tables list names in that order.
 */
#include "host/kvynpluginrenamingstrategy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using vynsdk_400::KVynPluginRenamingStrategy;

namespace {

using Strategy = KVynPluginRenamingStrategy;

// Feeds the names in order through one strategy, so results also depend on what it held before the
// call. Rename has to return true exactly when the current name differs from the input.
std::vector<std::string> RenameAll(Strategy& pStrategy, std::vector<std::string> const& pNames) {
    std::vector<std::string> lResult;
    for (std::string const& lText : pNames) {
        KName lName(lText.c_str());
        bool const lChanged = pStrategy.Rename(lName);
        EXPECT_STREQ(lText.c_str(), lName.GetInitialName()) << "towards the file the initial name stays";
        EXPECT_EQ(lChanged, lText != lName.GetCurrentName()) << lText;
        lResult.push_back(lName.GetCurrentName());
    }
    return lResult;
}

// Makes a fresh strategy for each call, so no table case sees names from another.
std::vector<std::string> RenameAll(Strategy::EClashType pType, std::vector<std::string> const& pNames) {
    Strategy lStrategy(Strategy::kToVyn, false);
    lStrategy.SetClashSoverType(pType);
    return RenameAll(lStrategy, pNames);
}

struct ToVynCase {
    char const* mWhat;
    Strategy::EClashType mType;
    std::vector<std::string> mNames;
    std::vector<std::string> mExpected;
};

TEST(KVynPluginRenamingStrategy, RenameToVynTable) {
    // Index 63 is the last bit of a 64-bit mask, and 2^63 = 9223372036854775808 is the number
    // expected for the raised letter. Index 65 in the longer name has no bit.
    std::string const l64(64, 'a');
    std::string l64Upper = l64;
    l64Upper[63] = 'A';
    std::string l70 = std::string(70, 'b');
    std::string l70Upper = l70;
    l70Upper[65] = 'B';
    // Bit i stands for the letter at position i; "ul" means upper in the first spelling and lower
    // in this one, "lu" the reverse. For ABc then abC, positions 0 and 1 give ul 1 + 2 = 3 and
    // position 2 gives lu 4. For jOINT after Joint, lu is 2 + 4 + 8 + 16 = 30. In "Model:::b" the
    // name after the prefix is ":b", so b has position 1 and value 2.
    ToVynCase const kCases[] = {
        {"duplicates", Strategy::kDuplicateClashes, {"Joint", "Joint", "Joint"}, {"Joint", "Joint_ncl1_1", "Joint_ncl1_2"}},
        {"duplicates leave case", Strategy::kDuplicateClashes, {"Joint", "joint"}, {"Joint", "joint"}},
        {"each spelling counts alone",
         Strategy::kDuplicateClashes,
         {"Joint", "Joint", "joint", "joint"},
         {"Joint", "Joint_ncl1_1", "joint", "joint_ncl1_1"}},
        {"upper mask", Strategy::kCaseClashes, {"Joint", "joint"}, {"Joint", "Joint_ncl2_ul1"}},
        {"lower mask", Strategy::kCaseClashes, {"joint", "Joint"}, {"joint", "joint_ncl2_lu1"}},
        {"both masks", Strategy::kCaseClashes, {"ABc", "abC"}, {"ABc", "ABc_ncl2_ul3lu4"}},
        {"case clashes leave duplicates", Strategy::kCaseClashes, {"Joint", "Joint"}, {"Joint", "Joint"}},
        {"both kinds", Strategy::kBothClashes, {"Joint", "joint", "Joint"}, {"Joint", "Joint_ncl2_ul1", "Joint_ncl1_1"}},
        // Positions count from after the class prefix.
        {"prefix", Strategy::kCaseClashes, {"Model::Joint", "Model::jOINT"}, {"Model::Joint", "Model::Joint_ncl2_ul1lu30"}},
        {"prefix with colon", Strategy::kCaseClashes, {"Model:::b", "Model:::B"}, {"Model:::b", "Model:::b_ncl2_lu2"}},
        // A marker never repeats a name seen before it.
        {"marker taken, duplicates",
         Strategy::kDuplicateClashes,
         {"Joint_ncl1_1", "Joint", "Joint"},
         {"Joint_ncl1_1", "Joint", "Joint_ncl1_2"}},
        {"marker taken in any case, both kinds",
         Strategy::kBothClashes,
         {"joint_NCL1_1", "Joint", "Joint", "Joint"},
         {"joint_NCL1_1", "Joint", "Joint_ncl1_2", "Joint_ncl1_3"}},
        {"case marker taken",
         Strategy::kCaseClashes,
         {"Joint_ncl2_ul1", "Joint", "joint"},
         {"Joint_ncl2_ul1", "Joint", "Joint_ncl2_ul1_ncl1_1"}},
        {"repeated case clash",
         Strategy::kCaseClashes,
         {"Joint", "joint", "joint", "joint"},
         {"Joint", "Joint_ncl2_ul1", "Joint_ncl2_ul1_ncl1_1", "Joint_ncl2_ul1_ncl1_2"}},
        // Masks are 64 bits: position 63 still fits, 65 is marked as a duplicate.
        {"position 63", Strategy::kCaseClashes, {l64, l64Upper}, {l64, l64 + "_ncl2_lu9223372036854775808"}},
        {"position 65", Strategy::kCaseClashes, {l70, l70Upper}, {l70, l70 + "_ncl1_1"}},
        {"empty names", Strategy::kBothClashes, {"", ""}, {"", "_ncl1_1"}},
    };
    for (ToVynCase const& lCase : kCases) {
        EXPECT_EQ(lCase.mExpected, RenameAll(lCase.mType, lCase.mNames)) << lCase.mWhat;
    }
}

TEST(KVynPluginRenamingStrategy, ClashTypeChangeForgetsNamesSeen) {
    Strategy lStrategy(Strategy::kToVyn, false);
    lStrategy.SetClashSoverType(Strategy::kDuplicateClashes);
    EXPECT_EQ(std::vector<std::string>({"Joint"}), RenameAll(lStrategy, {"Joint"}));
    // Setting the type already in force keeps the memory, so the second "Joint" is still a
    // duplicate; the change to another type further down clears it.
    lStrategy.SetClashSoverType(Strategy::kDuplicateClashes);
    EXPECT_EQ(std::vector<std::string>({"Joint_ncl1_1"}), RenameAll(lStrategy, {"Joint"}));
    EXPECT_EQ(2, lStrategy.GetNamesSeenCount());
    lStrategy.SetClashSoverType(Strategy::kCaseClashes);
    EXPECT_EQ(0, lStrategy.GetNamesSeenCount());
    EXPECT_EQ(std::vector<std::string>({"Joint"}), RenameAll(lStrategy, {"Joint"}));
}

TEST(KVynPluginRenamingStrategy, ModeChoosesTheDirection) {
    Strategy lFrom(Strategy::kFromVyn, false);
    KName lName("Joint_ncl1_1");
    EXPECT_TRUE(lFrom.Rename(lName));
    EXPECT_STREQ("Joint", lName.GetCurrentName());

    // The caller owns the clone, which has to carry the direction over.
    std::unique_ptr<KRenamingStrategy> lClone(lFrom.Clone());
    ASSERT_NE(nullptr, lClone);
    KName lOther("a.b");
    lClone->Rename(lOther);
    EXPECT_STREQ("a_b", lOther.GetCurrentName());
}

// mResult is true when a marker or a parenthesis tail was cut off; replaced characters alone give
// false, as for "leg.L". mInitial differs from mName in one case: with mParenthesis set,
// "Joint(2)" becomes "Joint_2_".
struct FromVynCase {
    char const* mName;
    bool mParenthesis;
    char const* mCurrent;
    char const* mInitial;
    bool mResult;
};

TEST(KVynPluginRenamingStrategy, RenameFromVynTable) {
    std::string const l300(300, 'q');
    // 2^63 + 1 sets bits 0 and 63, hence the two raised letters in the restored name.
    std::string const l300Marked = std::string(300, 'q') + "_ncl2_lu9223372036854775809";
    std::string l300Restored = l300;
    l300Restored[0] = 'Q';
    l300Restored[63] = 'Q';
    std::string const l300Duplicate = l300 + "_ncl1_7";
    // Bits beyond the end are ignored: 1024 is bit 10 and "ab" has two letters. 99999999999 is
    // odd, so bit 0 lowers the X. 18446744073709551615 is 2^64 - 1 and raises both letters, while
    // one more overflows and that mask is dropped; an overflowing ul leaves the lu after it in
    // force. A marker or parenthesis at the very start stays, since cutting there would leave an
    // empty name. Entries point into the strings above, which have to outlive the table unchanged.
    FromVynCase const kCases[] = {
        {"Joint_ncl1_1", false, "Joint", "Joint_ncl1_1", true},
        {"Joint(2)", false, "Joint", "Joint(2)", true},
        {"Joint(2)", true, "Joint", "Joint_2_", true},
        {"Joint_ncl2_ul1", false, "joint", "Joint_ncl2_ul1", true},
        {"Joint_ncl2_ul1lu2", false, "jOint", "Joint_ncl2_ul1lu2", true},
        {"Joint_ncl2_ul1_ncl1_1", false, "joint", "Joint_ncl2_ul1_ncl1_1", true},
        {"leg.L", false, "leg_L", "leg.L", false},
        {"a(b)c", false, "a_b_c", "a(b)c", false},
        {"a(b)c", true, "a_b_c", "a(b)c", false},
        {"x(", false, "x", "x(", true},
        {"(3)", false, "_3_", "(3)", false},
        {"plain", false, "plain", "plain", false},
        // Hostile markers: the result is defined and stays inside the name.
        {"X_ncl2_ul99999999999", false, "x", "X_ncl2_ul99999999999", true},
        {"ab_ncl2_ul1024", false, "ab", "ab_ncl2_ul1024", true},
        {"ab_ncl2_lu18446744073709551615", false, "AB", "ab_ncl2_lu18446744073709551615", true},
        {"ab_ncl2_lu18446744073709551616", false, "ab", "ab_ncl2_lu18446744073709551616", true},
        {"ab_ncl2_ul99999999999999999999999lu1", false, "Ab", "ab_ncl2_ul99999999999999999999999lu1", true},
        {"Ab_ncl2_ul", false, "Ab", "Ab_ncl2_ul", true},
        {"_ncl1_5", false, "_ncl1_5", "_ncl1_5", false},
        {"_ncl2_ul1", false, "_ncl2_ul1", "_ncl2_ul1", false},
        {"a_ncl1_", false, "a", "a_ncl1_", true},
        {"", false, "", "", false},
        {l300.c_str(), false, l300.c_str(), l300.c_str(), false},
        {l300Marked.c_str(), false, l300Restored.c_str(), l300Marked.c_str(), true},
        {l300Duplicate.c_str(), false, l300.c_str(), l300Duplicate.c_str(), true},
    };
    for (FromVynCase const& lCase : kCases) {
        Strategy lStrategy(Strategy::kFromVyn, lCase.mParenthesis);
        KName lName(lCase.mName);
        EXPECT_EQ(lCase.mResult, lStrategy.RenameFromVYN(lName)) << lCase.mName;
        EXPECT_STREQ(lCase.mCurrent, lName.GetCurrentName()) << lCase.mName;
        EXPECT_STREQ(lCase.mInitial, lName.GetInitialName()) << lCase.mName;
    }
}

TEST(KVynPluginRenamingStrategy, ReplaceNonAlphaNum) {
    Strategy lStrategy(Strategy::kFromVyn, false);
    // The literal is split because a hex escape takes all the hex digits that follow and would
    // swallow the 9. The two bytes of the accented letter are replaced one by one, giving two
    // dashes, and of "-x" the first character is used.
    KString lText("a b:c\xC3\xA9" "9_");
    EXPECT_STREQ("a-b-c--9-", lStrategy.ReplaceNonAlphaNum(lText, "-x"));
    KString lOther("a.b");
    // A null replacement falls back to an underscore.
    EXPECT_STREQ("a_b", lStrategy.ReplaceNonAlphaNum(lOther, nullptr));
}

TEST(KVynPluginRenamingStrategy, NoPrefixName) {
    EXPECT_STREQ("hip", Strategy::NoPrefixName("Model::hip"));
    EXPECT_STREQ("hip", Strategy::NoPrefixName("hip"));
    // The cut is at the first "::"; a later one belongs to the name.
    EXPECT_STREQ("b::c", Strategy::NoPrefixName("a::b::c"));
    EXPECT_STREQ("", Strategy::NoPrefixName(static_cast<char const*>(nullptr)));
    std::string const lLong = "Model::" + std::string(300, 'z');
    EXPECT_EQ(std::string(300, 'z'), Strategy::NoPrefixName(KString(lLong.c_str())).ToChars());
}

// Names read back from the file regain what the markers recorded.
TEST(KVynPluginRenamingStrategy, MarkersDecodeToTheNamesGiven) {
    // Mixes repeats with case variants. Against Joint, jOiNt differs at positions 0, 1 and 3: ul 1
    // and lu 2 + 8 = 10.
    std::vector<std::string> const lNames = {"Joint", "joint", "JOINT", "jOiNt", "Joint", "joint", "ABc", "abC", "abc"};
    Strategy lTo(Strategy::kToVyn, false);
    std::vector<std::string> const lMarked = RenameAll(lTo, lNames);
    Strategy lFrom(Strategy::kFromVyn, false);
    for (size_t i = 0; i < lNames.size(); ++i) {
        KName lName(lMarked[i].c_str());
        lFrom.RenameFromVYN(lName);
        EXPECT_EQ(lNames[i], lName.GetCurrentName()) << lMarked[i];
    }
}

}  // namespace
