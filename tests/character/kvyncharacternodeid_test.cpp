// The slot vocabulary: groups, ids, names and versions, and the look-ups of
// the character over them.
#include "character/kvyncharacternodeid.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "character/kvyncharacter.h"

using namespace vynsdk_400;

namespace {

// Checks the static look-ups that translate between a group and index, a slot id, a name and a
// version. The first test walks every group and follows each member back from its id and name, the
// second pins chosen rows, and the last two cover misses. Two styles of failure must be kept
// apart: look-ups by index return -1, null or 0, while those with output parameters return false
// and, for names, ids and versions, leave the caller's value as it was.
TEST(CharacterNodeId, GroupsCoverEveryNamedIdOnce) {
    // Needs one entry for each group, since the loop below indexes it up to kCharacterGroupCount.
    // The entries add up to 186, the total checked at the end.
    int const lCounts[] = {15, 7, 9, 8, 1, 30, 30, 5, 12, 9, 30, 30};
    std::set<int> lIds;
    std::set<std::string> lNames;
    int lTotal = 0;
    for (int g = 0; g < kCharacterGroupCount; ++g) {
        ASSERT_EQ(lCounts[g], KVynCharacter::GetCharacterGroupCount(g));
        for (int i = 0; i < lCounts[g]; ++i) {
            int const lId = KVynCharacter::GetCharacterGroupElementByIndex(g, i);
            char const* lName = KVynCharacter::GetCharacterGroupNameByIndex(g, i);
            ASSERT_NE(nullptr, lName);
            // The insert reports false for a value already in the set, so an id or a name used by
            // two members fails here.
            EXPECT_TRUE(lIds.insert(lId).second) << lId;
            EXPECT_TRUE(lNames.insert(lName).second) << lName;
            // Every look-up leads back to the same member.
            ECharacterGroupId lGroup = -1;
            int lIndex = -1;
            ASSERT_TRUE(KVynCharacter::GetCharacterGroupIndexByElement(lId, lGroup, lIndex));
            EXPECT_EQ(g, lGroup);
            EXPECT_EQ(i, lIndex);
            ECharacterNodeId lFound = -1;
            ASSERT_TRUE(KVynCharacter::FindCharacterGroupElementByName(lName, lFound));
            EXPECT_EQ(lId, lFound);
            int lVersion = 0;
            ASSERT_TRUE(KVynCharacter::GetCharacterGroupVersionByElement(lId, lVersion));
            EXPECT_EQ(KVynCharacter::GetCharacterGroupVersionByIndex(g, i), lVersion);
            ++lTotal;
        }
    }
    EXPECT_EQ(186, lTotal);
    // These five ids belong to no group. Together with the 186 members they account for all 191
    // ids from 0 to 190.
    for (int lMissing : {67, 68, 69, 88, 89}) EXPECT_EQ(0u, lIds.count(lMissing));
    EXPECT_EQ(0, *lIds.begin());
    EXPECT_EQ(190, *lIds.rbegin());
}

// Fixed rows catch a shifted table, which the round trip above would accept as long as it stayed
// consistent. Ids do not follow from indexes: in group 5, index 14 is id 51 while index 15 is id
// 101.
TEST(CharacterNodeId, SpotChecksOfTheTables) {
    struct Case {
        int mGroup, mIndex, mId;
        char const* mName;
        int mVersion;
    };
    Case const lCases[] = {
        {0, 0, 0, "Hips", 4000},
        {0, 14, 20, "Head", 4000},
        {1, 5, 90, "LeftFingerBase", 4500},
        {2, 0, 10, "Spine1", 4000},
        {4, 0, 70, "HipsTranslation", 4000},
        {5, 14, 51, "LeftHandPinky3", 4000},
        {5, 15, 101, "LeftInHandThumb", 4500},
        {8, 11, 87, "GameModeParentRightElbowRoll", 4000},
        {9, 8, 100, "Neck9", 4500},
        {10, 0, 131, "LeftInFootThumb", 4500},
        {11, 29, 190, "RightFootExtraFinger4", 4500},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        EXPECT_EQ(lCase.mId, KVynCharacter::GetCharacterGroupElementByIndex(lCase.mGroup, lCase.mIndex));
        EXPECT_STREQ(lCase.mName, KVynCharacter::GetCharacterGroupNameByIndex(lCase.mGroup, lCase.mIndex));
        EXPECT_EQ(lCase.mVersion, KVynCharacter::GetCharacterGroupVersionByIndex(lCase.mGroup, lCase.mIndex));
    }
    EXPECT_STREQ("BASE", characternodeid::GetGroupBlockName(0));
    EXPECT_STREQ("GAMEMODEPARENT", characternodeid::GetGroupBlockName(8));
    EXPECT_STREQ("RIGHTFOOT", characternodeid::GetGroupBlockName(11));
    // Group 12 is one past the last and gives null.
    EXPECT_EQ(nullptr, characternodeid::GetGroupBlockName(12));
}

// With the flag true, only the group passed in lGroup is searched, so that variable is both input
// and output. With it false, all groups are searched and lGroup is simply overwritten.
TEST(CharacterNodeId, LimitedSearchAndReference) {
    ECharacterGroupId lGroup = 1;
    int lIndex = 7;
    // Spine1 is in group 2, so a search limited to group 1 must miss it.
    EXPECT_FALSE(KVynCharacter::FindCharacterGroupIndexByName("Spine1", true, lGroup, lIndex));
    EXPECT_EQ(1, lGroup);  // unchanged on a miss
    EXPECT_EQ(7, lIndex);
    lGroup = 2;
    ASSERT_TRUE(KVynCharacter::FindCharacterGroupIndexByName("Spine1", true, lGroup, lIndex));
    EXPECT_EQ(2, lGroup);
    EXPECT_EQ(0, lIndex);
    lGroup = 0;
    ASSERT_TRUE(KVynCharacter::FindCharacterGroupIndexByName("Spine1", false, lGroup, lIndex));
    EXPECT_EQ(2, lGroup);
    // A limited search in a group that does not exist is a plain miss, even for a name that exists
    // elsewhere.
    lGroup = -3;
    EXPECT_FALSE(KVynCharacter::FindCharacterGroupIndexByName("Hips", true, lGroup, lIndex));
    // Exact names only.
    EXPECT_FALSE(KVynCharacter::FindCharacterGroupIndexByName("spine1", false, lGroup, lIndex));
    EXPECT_FALSE(KVynCharacter::FindCharacterGroupIndexByName(nullptr, false, lGroup, lIndex));

    ECharacterNodeId lId = -1;
    // Id 67 has a name and a version but belongs to no group, so only the look-up of its group and
    // index fails.
    ASSERT_TRUE(KVynCharacter::FindCharacterGroupElementByName("Reference", lId));
    EXPECT_EQ(67, lId);
    lId = 5;
    EXPECT_FALSE(KVynCharacter::FindCharacterGroupElementByName("reference", lId));
    EXPECT_EQ(5, lId);
    EXPECT_FALSE(KVynCharacter::GetCharacterGroupIndexByElement(67, lGroup, lIndex));
    char const* lName = "unchanged";
    ASSERT_TRUE(KVynCharacter::GetCharacterGroupNameByElement(67, lName));
    EXPECT_STREQ("Reference", lName);
    int lVersion = 0;
    ASSERT_TRUE(KVynCharacter::GetCharacterGroupVersionByElement(67, lVersion));
    EXPECT_EQ(4000, lVersion);
    ASSERT_TRUE(KVynCharacter::GetCharacterGroupVersionByElement(101, lVersion));
    EXPECT_EQ(4500, lVersion);
    // Covers the four ids without a name, both ends just outside 0 to 190, and a value far beyond
    // them.
    for (int lBad : {68, 69, 88, 89, -1, 191, 1 << 30}) {
        SCOPED_TRACE(lBad);
        lName = "unchanged";
        EXPECT_FALSE(KVynCharacter::GetCharacterGroupNameByElement(lBad, lName));
        EXPECT_STREQ("unchanged", lName);
        lVersion = 7;
        EXPECT_FALSE(KVynCharacter::GetCharacterGroupVersionByElement(lBad, lVersion));
        EXPECT_EQ(7, lVersion);
        EXPECT_FALSE(KVynCharacter::GetCharacterGroupIndexByElement(lBad, lGroup, lIndex));
    }
}

TEST(CharacterNodeId, IndexAccessorsAreGuarded) {
    struct Case {
        int mGroup, mIndex;
    };
    // The index is checked against the size of its own group: group 4 has a single member, so
    // index 1 is already outside, whereas group 0 accepts up to 14 and group 11 up to 29.
    Case const lCases[] = {{-1, 0}, {12, 0}, {0, -1}, {0, 15}, {4, 1}, {11, 30}, {1 << 30, 0}};
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(testing::Message() << lCase.mGroup << "/" << lCase.mIndex);
        EXPECT_EQ(-1, KVynCharacter::GetCharacterGroupElementByIndex(lCase.mGroup, lCase.mIndex));
        EXPECT_EQ(nullptr, KVynCharacter::GetCharacterGroupNameByIndex(lCase.mGroup, lCase.mIndex));
        EXPECT_EQ(0, KVynCharacter::GetCharacterGroupVersionByIndex(lCase.mGroup, lCase.mIndex));
    }
    EXPECT_EQ(0, KVynCharacter::GetCharacterGroupCount(-1));
    EXPECT_EQ(0, KVynCharacter::GetCharacterGroupCount(12));
}

}  // namespace
