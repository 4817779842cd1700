// The scene's frame rate, time protocol, snapping and time markers.
#include <gtest/gtest.h>

#include "attributes/kvynglobaltimesettings.h"

using namespace vynsdk_400;

namespace {

typedef KVynGlobalTimeSettings::KVynTimeMarker Marker;

// Builds a marker in one expression, so the tests can pass it straight to AddTimeMarker. The time
// is handed to KTime as a raw count, and the checks compare it with a KTime made the same way.
Marker MakeMarker(char const* pName, int64_t pTime, bool pLoop) {
    Marker lMarker;
    lMarker.mName = pName;
    lMarker.mTime = KTime(pTime);
    lMarker.mLoop = pLoop;
    return lMarker;
}

// The kernel's global mode and protocol are process-wide: put them back.
class GlobalTimeSettings : public ::testing::Test {
protected:
    // Saved before each test body and put back in TearDown, which gtest also runs when an ASSERT
    // has left the body early. Without this, a global set by one test would change what a later
    // test reads.
    void SetUp() override {
        mSavedMode = KTime::GetGlobalTimeMode();
        mSavedProtocol = KTime::GetGlobalTimeProtocol();
    }
    void TearDown() override {
        KTime::SetGlobalTimeMode(mSavedMode);
        KTime::SetGlobalTimeProtocol(mSavedProtocol);
    }

    KTime::ETimeMode mSavedMode = 0;
    KTime::ETimeProtocol mSavedProtocol = 0;
};

// The expected 6 and 1 are also what the fallback tables below give when neither the object nor
// the kernel names a mode or protocol. The globals are not set here, so the test relies on their
// state at entry.
TEST_F(GlobalTimeSettings, Defaults) {
    KVynGlobalTimeSettings lSettings;
    EXPECT_EQ(6, lSettings.GetTimeMode());
    EXPECT_EQ(1, lSettings.GetTimeProtocol());
    EXPECT_EQ(KVynGlobalTimeSettings::eNoSnap, lSettings.GetSnapOnFrameMode());
    EXPECT_FALSE(lSettings.GetSnapOnFrame());
    EXPECT_EQ(0, lSettings.GetTimeMarkerCount());
    // -1 stands for no current marker, as no valid index can be negative.
    EXPECT_EQ(-1, lSettings.GetCurrentTimeMarker());

    Marker const lMarker;
    EXPECT_STREQ("", lMarker.mName.ToChars());
    EXPECT_EQ(KTime(0), lMarker.mTime);
    EXPECT_FALSE(lMarker.mLoop);
}

// A stored mode of 0 means that the global mode is read instead, and if that is 0 too the answer
// is 6. Any other stored number wins over the global one: stored 3 with global 11 reads 3. Numbers
// such as 99 and -4 come back unchecked.
TEST_F(GlobalTimeSettings, ModeFallsBackToTheGlobalMode) {
    struct Case {
        KTime::ETimeMode mStored;
        KTime::ETimeMode mGlobal;
        KTime::ETimeMode mRead;
    };
    Case const lCases[] = {
        {0, 0, 6}, {0, 3, 3}, {0, 11, 11}, {3, 0, 3}, {3, 11, 3}, {6, 0, 6}, {99, 0, 99}, {-4, 2, -4},
    };
    for (Case const& lCase : lCases) {
        KTime::SetGlobalTimeMode(lCase.mGlobal);
        KVynGlobalTimeSettings lSettings;
        lSettings.SetTimeMode(lCase.mStored);
        EXPECT_EQ(lCase.mRead, lSettings.GetTimeMode()) << "stored " << lCase.mStored << " global " << lCase.mGlobal;
    }
}

// Here 2 is the value that defers to the global protocol, and if the global one is also 2 the
// answer is 1. Unlike the time mode, 0 is a real choice: stored 0 with global 1 reads 0. An
// unlisted number such as 7 is kept.
TEST_F(GlobalTimeSettings, ProtocolFallsBackToTheGlobalProtocol) {
    struct Case {
        KTime::ETimeProtocol mStored;
        KTime::ETimeProtocol mGlobal;
        KTime::ETimeProtocol mRead;
    };
    Case const lCases[] = {
        {2, 0, 0}, {2, 1, 1}, {2, 2, 1}, {0, 2, 0}, {1, 0, 1}, {0, 1, 0}, {7, 2, 7},
    };
    for (Case const& lCase : lCases) {
        KTime::SetGlobalTimeProtocol(lCase.mGlobal);
        KVynGlobalTimeSettings lSettings;
        lSettings.SetTimeProtocol(lCase.mStored);
        EXPECT_EQ(lCase.mRead, lSettings.GetTimeProtocol())
            << "stored " << lCase.mStored << " global " << lCase.mGlobal;
    }
}

// The on/off getter is a view of the mode: it is true for anything other than eNoSnap, even for
// the unlisted value -8.
TEST_F(GlobalTimeSettings, Snap) {
    KVynGlobalTimeSettings lSettings;
    lSettings.SetSnapOnFrameMode(KVynGlobalTimeSettings::eSnapAndPlayOnFrame);
    EXPECT_TRUE(lSettings.GetSnapOnFrame());
    EXPECT_EQ(3, lSettings.GetSnapOnFrameMode());
    // The on/off setter overwrites the finer mode: eSnapAndPlayOnFrame becomes plain eSnapOnFrame
    // even though snapping was already on.
    lSettings.SetSnapOnFrame(true);
    EXPECT_EQ(KVynGlobalTimeSettings::eSnapOnFrame, lSettings.GetSnapOnFrameMode());
    lSettings.SetSnapOnFrame(false);
    EXPECT_EQ(KVynGlobalTimeSettings::eNoSnap, lSettings.GetSnapOnFrameMode());
    EXPECT_FALSE(lSettings.GetSnapOnFrame());
    lSettings.SetSnapOnFrameMode(static_cast<KVynGlobalTimeSettings::ESnapOnFrameMode>(-8));
    EXPECT_EQ(-8, lSettings.GetSnapOnFrameMode());
    EXPECT_TRUE(lSettings.GetSnapOnFrame());
}

TEST_F(GlobalTimeSettings, MarkerBounds) {
    KVynGlobalTimeSettings lSettings;
    // An empty list has no valid index, so even 0 is refused, both as the current marker and as a
    // lookup.
    EXPECT_FALSE(lSettings.SetCurrentTimeMarker(0));
    EXPECT_EQ(KVynGlobalTimeSettings::eIndexOutOfRange, lSettings.GetLastErrorID());
    EXPECT_STREQ("Index out of range.", lSettings.GetLastErrorString());
    EXPECT_EQ(nullptr, lSettings.GetTimeMarker(0));

    lSettings.AddTimeMarker(MakeMarker("Intro", 100, false));
    lSettings.AddTimeMarker(MakeMarker("Loop", 200, true));
    EXPECT_EQ(2, lSettings.GetTimeMarkerCount());
    EXPECT_EQ(-1, lSettings.GetCurrentTimeMarker()) << "adding never moves the current marker";

    // Cleared so that the check after the successful call shows that success leaves no
    // out-of-range error behind.
    lSettings.GetError().ClearLastError();
    EXPECT_TRUE(lSettings.SetCurrentTimeMarker(1));
    EXPECT_EQ(1, lSettings.GetCurrentTimeMarker());
    EXPECT_NE(KVynGlobalTimeSettings::eIndexOutOfRange, lSettings.GetLastErrorID());

    // With two markers, 2 is the first index past the end. -1 is refused as well, so
    // SetCurrentTimeMarker cannot be used to go back to having no current marker.
    int const lBad[] = {2, 3, -1, -2147483647 - 1, 2147483647};
    for (int lIndex : lBad) {
        SCOPED_TRACE(lIndex);
        lSettings.GetError().ClearLastError();
        EXPECT_FALSE(lSettings.SetCurrentTimeMarker(lIndex));
        EXPECT_EQ(KVynGlobalTimeSettings::eIndexOutOfRange, lSettings.GetLastErrorID());
        // A refused index must leave the earlier choice of 1 in place.
        EXPECT_EQ(1, lSettings.GetCurrentTimeMarker());
        // Cleared a second time so that GetTimeMarker has to set the error by itself, not inherit
        // it from the refused setter just above.
        lSettings.GetError().ClearLastError();
        EXPECT_EQ(nullptr, lSettings.GetTimeMarker(lIndex));
        EXPECT_EQ(KVynGlobalTimeSettings::eIndexOutOfRange, lSettings.GetLastErrorID());
    }

    ASSERT_NE(nullptr, lSettings.GetTimeMarker(1));
    EXPECT_STREQ("Loop", lSettings.GetTimeMarker(1)->mName.ToChars());
    EXPECT_EQ(KTime(200), lSettings.GetTimeMarker(1)->mTime);
    EXPECT_TRUE(lSettings.GetTimeMarker(1)->mLoop);
    // Writable in place.
    lSettings.GetTimeMarker(0)->mTime = KTime(150);
    EXPECT_EQ(KTime(150), lSettings.GetTimeMarker(0)->mTime);

    // Removing the markers must also reset the current one. An index of 1 left behind would point
    // into an empty list.
    lSettings.RemoveAllTimeMarkers();
    EXPECT_EQ(0, lSettings.GetTimeMarkerCount());
    EXPECT_EQ(-1, lSettings.GetCurrentTimeMarker());
    EXPECT_FALSE(lSettings.SetCurrentTimeMarker(0));
}

// The list keeps its own marker: changing the local one after adding it must not reach the stored
// name or time.
TEST_F(GlobalTimeSettings, AddedMarkerIsACopy) {
    KVynGlobalTimeSettings lSettings;
    Marker lMarker = MakeMarker("Cut", 5, false);
    lSettings.AddTimeMarker(lMarker);
    lMarker.mName = "Changed";
    lMarker.mTime = KTime(9);
    EXPECT_STREQ("Cut", lSettings.GetTimeMarker(0)->mName.ToChars());
    EXPECT_EQ(KTime(5), lSettings.GetTimeMarker(0)->mTime);
}

TEST_F(GlobalTimeSettings, CopyOwnsItsMarkers) {
    KVynGlobalTimeSettings lSource;
    // Mode 11 and protocol 0 are values that do not defer to the globals, so the getters return
    // what was stored and the copy is really tested.
    lSource.SetTimeMode(11);
    lSource.SetTimeProtocol(0);
    lSource.SetSnapOnFrameMode(KVynGlobalTimeSettings::ePlayOnFrame);
    lSource.AddTimeMarker(MakeMarker("A", 10, false));
    lSource.AddTimeMarker(MakeMarker("B", 20, true));
    lSource.AddTimeMarker(MakeMarker("C", 30, false));
    ASSERT_TRUE(lSource.SetCurrentTimeMarker(1));

    KVynGlobalTimeSettings lCopy;
    lCopy.AddTimeMarker(MakeMarker("Old", 1, true));  // replaced, not appended to
    lCopy = lSource;
    EXPECT_EQ(11, lCopy.GetTimeMode());
    EXPECT_EQ(0, lCopy.GetTimeProtocol());
    EXPECT_EQ(KVynGlobalTimeSettings::ePlayOnFrame, lCopy.GetSnapOnFrameMode());
    ASSERT_EQ(3, lCopy.GetTimeMarkerCount());
    EXPECT_EQ(1, lCopy.GetCurrentTimeMarker());
    char const* const lNames[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Different addresses but equal contents: each marker was duplicated, so the copy does not
        // depend on the source's list.
        EXPECT_NE(lSource.GetTimeMarker(i), lCopy.GetTimeMarker(i));
        EXPECT_STREQ(lNames[i], lCopy.GetTimeMarker(i)->mName.ToChars());
        // The times are 10, 20 and 30, and the loop flag is set on B alone, so markers in the
        // wrong order would fail.
        EXPECT_EQ(KTime(10 * (i + 1)), lCopy.GetTimeMarker(i)->mTime);
        EXPECT_EQ(i == 1, lCopy.GetTimeMarker(i)->mLoop);
    }

    // The source going away leaves the copy whole.
    lSource.GetTimeMarker(0)->mName = "Renamed";
    lSource.RemoveAllTimeMarkers();
    EXPECT_STREQ("A", lCopy.GetTimeMarker(0)->mName.ToChars());
    EXPECT_EQ(1, lCopy.GetCurrentTimeMarker());

    // Self-assignment keeps markers and current marker.
    KVynGlobalTimeSettings& lAlias = lCopy;
    // Taken before the self-assignment and compared after it. The same address shows that the
    // markers were left alone, not deleted and rebuilt, so pointers held by a caller stay good.
    Marker* lFirst = lCopy.GetTimeMarker(0);
    lCopy = lAlias;
    ASSERT_EQ(3, lCopy.GetTimeMarkerCount());
    EXPECT_EQ(lFirst, lCopy.GetTimeMarker(0));
    EXPECT_STREQ("A", lCopy.GetTimeMarker(0)->mName.ToChars());
    EXPECT_EQ(1, lCopy.GetCurrentTimeMarker());

    // Copying an empty set clears the markers and the current one.
    lCopy = lSource;
    // The source lost its markers above, which also reset its current marker, so both must arrive
    // here in place of three markers and index 1.
    EXPECT_EQ(0, lCopy.GetTimeMarkerCount());
    EXPECT_EQ(-1, lCopy.GetCurrentTimeMarker());
}

// The current marker is set to 0 first, so the restore has to reset the index along with the list.
TEST_F(GlobalTimeSettings, RestoreDefaults) {
    KVynGlobalTimeSettings lSettings;
    lSettings.SetTimeMode(3);
    lSettings.SetTimeProtocol(0);
    lSettings.SetSnapOnFrame(true);
    lSettings.AddTimeMarker(MakeMarker("M", 1, false));
    ASSERT_TRUE(lSettings.SetCurrentTimeMarker(0));
    lSettings.RestoreDefaultSettings();
    EXPECT_EQ(6, lSettings.GetTimeMode());
    EXPECT_EQ(1, lSettings.GetTimeProtocol());
    EXPECT_FALSE(lSettings.GetSnapOnFrame());
    EXPECT_EQ(0, lSettings.GetTimeMarkerCount());
    EXPECT_EQ(-1, lSettings.GetCurrentTimeMarker());
}

}  // namespace
