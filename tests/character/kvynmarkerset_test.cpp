// Marker sets: global and local indexes per body part, bounds, copies.
#include "character/kvynmarkerset.h"

#include <gtest/gtest.h>

#include "scene/kvynsdkmanager.h"

using namespace vynsdk_400;

namespace {

// Only the name is set, which is how the tests tell links apart; the other fields keep their
// defaults.
KVynMarkerSetLink NamedLink(char const* pName) {
    KVynMarkerSetLink lLink;
    lLink.mName = pName;
    return lLink;
}

// Adding to part 3, then 5, then 3 again makes the global order differ from the order by part:
// LAnkle is global 2 but local 1 of part 3. The index and copy tests lean on that difference.
class MarkerSetFixture : public ::testing::Test {
protected:
    MarkerSetFixture() : mSet(mManager, "MarkerSet::Markers") {
        // Parts 3, 5, 3: global 0, 1, 2.
        EXPECT_TRUE(mSet.AddMarkerSetLink(3, NamedLink("LKnee")));
        EXPECT_TRUE(mSet.AddMarkerSetLink(5, NamedLink("Chest")));
        EXPECT_TRUE(mSet.AddMarkerSetLink(3, NamedLink("LAnkle")));
    }

    // Declared before mSet, because members are built in this order and destroyed in reverse: the
    // manager exists before the set built with it and goes after it.
    KVynSdkManager mManager;
    KVynMarkerSet mSet;
};

TEST(MarkerSetLink, Defaults) {
    KVynMarkerSetLink lLink;
    EXPECT_STREQ("", lLink.mName.ToChars());
    EXPECT_EQ(nullptr, lLink.mNode);
    EXPECT_FALSE(lLink.mOriented);
    EXPECT_EQ(1.0, lLink.mTOffset[3]);
    EXPECT_EQ(1.0, lLink.mROffset[3]);
    EXPECT_EQ(0.0, lLink.mTOffset[0]);
}

TEST_F(MarkerSetFixture, IndexesBothWays) {
    EXPECT_EQ(KVynObject::kNameSpaceMarkerSet, mSet.GetNameSpace());
    EXPECT_EQ(3, mSet.GetMarkerSetLinkCount());
    EXPECT_EQ(2, mSet.GetMarkerSetLinkCount(3));
    EXPECT_EQ(1, mSet.GetMarkerSetLinkCount(5));
    EXPECT_EQ(0, mSet.GetMarkerSetLinkCount(0));

    // Start values that no successful look-up gives, so an output left unwritten shows.
    EActorBodyPart lPart = -1;
    int lLocal = -1;
    ASSERT_TRUE(mSet.GetLocalFromGlobal(2, lPart, lLocal));
    EXPECT_EQ(3, lPart);
    EXPECT_EQ(1, lLocal);
    int lGlobal = -1;
    ASSERT_TRUE(mSet.GetGlobalFromLocal(3, 1, lGlobal));
    EXPECT_EQ(2, lGlobal);
    ASSERT_TRUE(mSet.GetGlobalFromLocal(5, 0, lGlobal));
    EXPECT_EQ(1, lGlobal);

    // The invariant over every link.
    for (int g = 0; g < mSet.GetMarkerSetLinkCount(); ++g) {
        ASSERT_TRUE(mSet.GetLocalFromGlobal(g, lPart, lLocal));
        ASSERT_TRUE(mSet.GetGlobalFromLocal(lPart, lLocal, lGlobal));
        EXPECT_EQ(g, lGlobal);
    }

    KVynMarkerSetLink lLink;
    ASSERT_TRUE(mSet.GetMarkerSetLink(3, 1, lLink));
    EXPECT_STREQ("LAnkle", lLink.mName.ToChars());
    ASSERT_TRUE(mSet.GetMarkerSetLink(1, lLink));
    EXPECT_STREQ("Chest", lLink.mName.ToChars());
}

TEST_F(MarkerSetFixture, OutOfRangeIsRefusedAndLeavesOutputs) {
    EXPECT_FALSE(mSet.AddMarkerSetLink(21, NamedLink("X")));
    EXPECT_FALSE(mSet.AddMarkerSetLink(-1, NamedLink("X")));
    EXPECT_EQ(3, mSet.GetMarkerSetLinkCount());
    EXPECT_EQ(0, mSet.GetMarkerSetLinkCount(21));
    EXPECT_EQ(0, mSet.GetMarkerSetLinkCount(-1));

    KVynMarkerSetLink lLink = NamedLink("untouched");
    // The two-argument form takes a global index, the three-argument form a part and a local
    // index. Here 3 is the first global index past the end, and 2 the first local one past part
    // 3's two links.
    EXPECT_FALSE(mSet.GetMarkerSetLink(3, lLink));
    EXPECT_FALSE(mSet.GetMarkerSetLink(-1, lLink));
    EXPECT_FALSE(mSet.GetMarkerSetLink(3, 2, lLink));
    EXPECT_FALSE(mSet.GetMarkerSetLink(3, -1, lLink));
    EXPECT_FALSE(mSet.GetMarkerSetLink(21, 0, lLink));
    EXPECT_STREQ("untouched", lLink.mName.ToChars());

    // 77 is no valid index or part here, so finding it again shows that a failing call writes
    // nothing.
    int lGlobal = 77;
    EXPECT_FALSE(mSet.GetGlobalFromLocal(-1, 0, lGlobal));
    EXPECT_FALSE(mSet.GetGlobalFromLocal(5, 1, lGlobal));
    EXPECT_EQ(77, lGlobal);
    EActorBodyPart lPart = 77;
    int lLocal = 77;
    EXPECT_FALSE(mSet.GetLocalFromGlobal(3, lPart, lLocal));
    EXPECT_FALSE(mSet.GetLocalFromGlobal(-1, lPart, lLocal));
    EXPECT_EQ(77, lPart);
    EXPECT_EQ(77, lLocal);
}

TEST_F(MarkerSetFixture, AssignmentReproducesOrderAndOwnsItsCopies) {
    KVynMarkerSet lCopy(mManager, "MarkerSet::Copy");
    // The source has nothing in part 0, so this link must vanish, which shows that assignment
    // replaces the old links instead of adding to them.
    lCopy.AddMarkerSetLink(0, NamedLink("gone"));
    lCopy = mSet;
    EXPECT_STREQ("MarkerSet::Markers", lCopy.GetName());
    ASSERT_EQ(3, lCopy.GetMarkerSetLinkCount());
    char const* const lNames[] = {"LKnee", "Chest", "LAnkle"};
    // Comparing part and local index as well as the name catches a copy that has the right links
    // but orders them by part, as 3, 3, 5.
    for (int g = 0; g < 3; ++g) {
        EActorBodyPart lPart = -1, lSourcePart = -1;
        int lLocal = -1, lSourceLocal = -1;
        KVynMarkerSetLink lLink;
        ASSERT_TRUE(lCopy.GetLocalFromGlobal(g, lPart, lLocal));
        ASSERT_TRUE(mSet.GetLocalFromGlobal(g, lSourcePart, lSourceLocal));
        EXPECT_EQ(lSourcePart, lPart);
        EXPECT_EQ(lSourceLocal, lLocal);
        ASSERT_TRUE(lCopy.GetMarkerSetLink(g, lLink));
        EXPECT_STREQ(lNames[g], lLink.mName.ToChars());
    }
    EXPECT_EQ(0, lCopy.GetMarkerSetLinkCount(0));

    // The copy's links are its own.
    lCopy.Reset();
    EXPECT_EQ(0, lCopy.GetMarkerSetLinkCount());
    EXPECT_EQ(0, lCopy.GetMarkerSetLinkCount(3));
    KVynMarkerSetLink lLink;
    ASSERT_TRUE(mSet.GetMarkerSetLink(0, lLink));
    EXPECT_STREQ("LKnee", lLink.mName.ToChars());

    // The references keep compilers from warning about a plain self-assignment. An assignment that
    // clears the target before reading the source would lose the three links here; the emptied
    // copy covers the case of no links.
    KVynMarkerSet& lCopySelf = lCopy;
    KVynMarkerSet& lSetSelf = mSet;
    lCopy = lCopySelf;  // self-assignment keeps the set
    mSet = lSetSelf;
    EXPECT_EQ(3, mSet.GetMarkerSetLinkCount());
}

}  // namespace
