// The global settings read from hand-made files: light, fog and shadow
// planes, the version-5 default and producer cameras, the time settings and
// markers; the two roads through the driver; hostile counts and indexes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "kernel/time/ktime.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativereader.h"
#include "tests/support/nativewholeread.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// Ticks for marker times. The value does not fit in 32 bits, so multiples such as 3 * kSecond also
// check that the reader carries a time as a full 64-bit number.
int64_t const kSecond = 46186158000LL;

// Writes a field that has a nested block and no values of its own; the empty NativeBody stands in
// the place where values would be written. Tests that need the opposite shape, a value without a
// block, use WriteString or WriteDoubles under the same field name.
void WriteBlock(KVyn& pFile, char const* pName, NativeBody const& pBlock) {
    WriteField(pFile, pName, NativeBody(), pBlock);
}

// The marker's name is the field's own value, while its time and loop flag are fields inside its
// block. A marker written with WriteString therefore has a name but nowhere to hold a time.
void WriteMarker(KVyn& pFile, char const* pName, int64_t pTicks, int pLoop) {
    WriteField(
        pFile, "TimeMarker", [&](KVyn& f) { f.FieldWriteC(pName); },
        [&](KVyn& f) {
            f.FieldWriteBegin("Time");
            f.FieldWriteT(KTime(pTicks));
            f.FieldWriteEnd();
            WriteInts(f, "Loop", {pLoop});
        });
}

// Puts all numbers of a plane into one field: the origin's x, y and z, then the normal's, then the
// integer on/off flag. With {1, 2, 3, 0.5, 0.25, 0.125} and 0, the origin is (1, 2, 3), the normal
// (0.5, 0.25, 0.125) and the plane is off. The order matters, since the reader tells the numbers
// apart by position.
void WritePlane(KVyn& pFile, std::vector<double> const& pValues, int pOn) {
    pFile.FieldWriteBegin("Plane");
    for (double lValue : pValues) pFile.FieldWriteD(lValue);
    pFile.FieldWriteI(pOn);
    pFile.FieldWriteEnd();
}

// A producer camera block whose near plane marks which camera took it.
void WriteProducer(KVyn& pFile, char const* pName, double pNear) {
    // The up vector (1, 0, 0) gives a second mark beside the near plane, so a test can tell that
    // more than one field of the block reached the camera.
    WriteField(
        pFile, "Camera", [&](KVyn& f) { f.FieldWriteC(pName); },
        [&](KVyn& f) {
            WriteInts(f, "Version", {210});
            WriteDoubles(f, "NearPlane", {pNear});
            WriteDoubles(f, "Up", {1.0, 0.0, 0.0});
        });
}

// Fixture for calling one reader at a time on a hand-made file. The scene lives through the whole
// test and is read into again and again, so what one read leaves behind is still there at the next
// unless the reader clears it.
struct GlobalSettingsReading : vyntest::NativeReaderTest {
    GlobalSettingsReading() : mScene(mManager.CreateKVynScene()) {}

    // These three return references to the scene's own settings objects, so a change made through
    // them is what the reader finds, and the reader's results show without fetching anything
    // again.
    KVynGlobalLightSettings& Light() { return *mScene->GetGlobalLightSettings(); }
    KVynGlobalCameraSettings& Cameras() { return *mScene->GetGlobalCameraSettings(); }
    KVynGlobalTimeSettings& Times() { return *mScene->GetGlobalTimeSettings(); }

    // Settings far from their defaults, so a reader that fails to restore
    // them first shows.
    void Dirty() {
        Light().SetAmbientColor(KVynColor(0.9, 0.8, 0.7, 0.6));
        Light().SetFogEnable(true);
        Light().SetFogDensity(5.0);
        Light().SetShadowEnable(true);
        Light().SetShadowIntensity(50.0);
        // Appends a plane at each call. A reader that only added planes would miss the expected
        // count in the first row of a table.
        Light().AddShadowPlane(KVynGlobalLightSettings::KVynShadowPlane());
        Times().SetTimeMode(10);
        Times().SetTimeProtocol(0);
        Times().SetSnapOnFrameMode(KVynGlobalTimeSettings::eSnapAndPlayOnFrame);
        Times().AddTimeMarker(KVynGlobalTimeSettings::KVynTimeMarker());
        // Has to follow AddTimeMarker, so that index 0 names a marker that exists. Tests expecting
        // -1 then prove that the selection was reset along with the list.
        Times().SetCurrentTimeMarker(0);
        // No table expects "Producer Left" or eXRay, so either one seen after a read can only be a
        // leftover from here.
        Cameras().SetDefaultCamera("Producer Left");
        Cameras().SetDefaultViewingMode(KVynGlobalCameraSettings::eXRay);
        // The top camera's default near plane is 1.0, so an unrestored 77.0 breaks any comparison
        // with kDefaultNears.
        Cameras().GetCameraProducerTop()->SetNearPlane(77.0);
    }

    // The body is written straight into the main section, so a test names the light blocks itself
    // and can also leave them out.
    void ReadLight(NativeBody const& pBody) {
        OpenWith(pBody, false);
        mReader.ReadGlobalLightSettings(*mScene);
    }
    // Wraps the fields in a "Settings" block, where the time reader looks for them. Tests about a
    // missing or blockless "Settings" must call OpenWith themselves.
    void ReadTime(NativeBody const& pSettingsBlock) {
        OpenWith([&](KVyn& f) { WriteBlock(f, "Settings", pSettingsBlock); }, false);
        mReader.ReadGlobalTimeSettings(*mScene);
    }
    // One reader call covers both cameras and time, because the producer cameras and the time
    // fields share the "Settings" block. Unlike ReadTime, this leaves the blocks to the caller,
    // who may also need "RendererSetting".
    void ReadCameraAndTime(NativeBody const& pBody) {
        OpenWith(pBody, true);
        mReader.ReadGlobalCameraAndTimeSettings(*mScene);
    }

    // The near plane of each producer camera, in the settings' order.
    std::vector<double> Nears() {
        // The positions are perspective 0, top 1, bottom 2, front 3, back 4, right 5, left 6.
        // kDefaultNears and the name list in ProducerCameraNamesSelectTheirCamera rely on this
        // same order.
        KVynGlobalCameraSettings& c = Cameras();
        return {c.GetCameraProducerPerspective()->GetNearPlane(), c.GetCameraProducerTop()->GetNearPlane(),
                c.GetCameraProducerBottom()->GetNearPlane(),      c.GetCameraProducerFront()->GetNearPlane(),
                c.GetCameraProducerBack()->GetNearPlane(),        c.GetCameraProducerRight()->GetNearPlane(),
                c.GetCameraProducerLeft()->GetNearPlane()};
    }

    KVynScene* mScene;
};

// What Nears() gives after a restore: 10.0 for the perspective camera and 1.0 for the six others.
std::vector<double> const kDefaultNears = {10.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

// ---------------------------------------------------------------------------
// Time settings

TEST_F(GlobalSettingsReading, TimeSettingsTable) {
    // One file body and the mode, protocol and snapping expected after reading it over dirtied
    // settings.
    struct Row {
        char const* mCase;
        NativeBody mBlock;
        int mMode;
        int mProtocol;
        int mSnap;
    };
    // "FrameRate" is a string and decides first. The exact text "0.0", or no rate at all, hands
    // the choice to "TimeMode"; any other text is looked up as a rate or a mode name, and one that
    // matches nothing gives mode 6. "0.00" is such a text, though it is numerically equal to
    // "0.0".
    std::vector<Row> const lRows = {
        {"nothing: the defaults", [](KVyn&) {}, 6, 1, 0},
        {"0.0 with TimeMode: the old numbering",
         [](KVyn& f) {
             // The number in "TimeMode" is not the settings' own mode number: an old 2 becomes
             // mode 10, the same mode that the name "PAL" gives.
             WriteString(f, "FrameRate", "0.0");
             WriteInts(f, "TimeMode", {2});
         },
         10, 1, 0},
        {"0.0 with old 10: the preferred of its two rows",
         [](KVyn& f) {
             // Old number 10 fits two rows of the translation, and mode 7 is the one to win. A
             // number passed on untranslated would show here as 10.
             WriteString(f, "FrameRate", "0.0");
             WriteInts(f, "TimeMode", {10});
         },
         7, 1, 0},
        {"no rate but TimeMode: as 0.0", [](KVyn& f) { WriteInts(f, "TimeMode", {1}); }, 11, 1, 0},
        {"0.0 without TimeMode keeps the mode", [](KVyn& f) { WriteString(f, "FrameRate", "0.0"); }, 6, 1, 0},
        {"a rate ignores TimeMode",
         [](KVyn& f) {
             // The two fields disagree on purpose: "TimeMode" 2 would lead to mode 10, while the
             // rate "24" leads to 11, so the result tells which of them was used.
             WriteString(f, "FrameRate", "24");
             WriteInts(f, "TimeMode", {2});
         },
         11, 1, 0},
        {"a mode name", [](KVyn& f) { WriteString(f, "FrameRate", "PAL"); }, 10, 1, 0},
        {"an unknown rate: 30", [](KVyn& f) { WriteString(f, "FrameRate", "0.00"); }, 6, 1, 0},
        {"protocol and snapping",
         [](KVyn& f) {
             WriteInts(f, "TimeFormat", {0});
             WriteInts(f, "SnapOnFrames", {3});
         },
         6, 0, 3},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        // Dirtied anew for each row, so a row expecting a default cannot pass on what the row
        // before it restored.
        Dirty();
        ReadTime(lRow.mBlock);
        EXPECT_EQ(lRow.mMode, Times().GetTimeMode());
        EXPECT_EQ(lRow.mProtocol, Times().GetTimeProtocol());
        EXPECT_EQ(lRow.mSnap, Times().GetSnapOnFrameMode());
        // No row writes a marker, so the one from Dirty() must be gone and the selection back at
        // -1, which stands for no current marker.
        EXPECT_EQ(0, Times().GetTimeMarkerCount());
        EXPECT_EQ(-1, Times().GetCurrentTimeMarker());
    }

    // Without a "Settings" block, or with a "Settings" value only, the
    // defaults stay.
    for (NativeBody const& lBody : {NativeBody([](KVyn& f) { WriteInts(f, "Other", {1}); }),
                                    NativeBody([](KVyn& f) { WriteString(f, "Settings", "x"); })}) {
        // The first body has no "Settings" at all; the second has the field with a value but no
        // block to step into. Both must still clear what Dirty() set.
        Dirty();
        OpenWith(lBody, false);
        mReader.ReadGlobalTimeSettings(*mScene);
        EXPECT_EQ(6, Times().GetTimeMode());
        EXPECT_EQ(1, Times().GetTimeProtocol());
        EXPECT_EQ(0, Times().GetTimeMarkerCount());
    }
}

TEST_F(GlobalSettingsReading, TimeMarkersAndTheCurrentOne) {
    // A row describes the markers to write, the index fields that follow them and the index the
    // settings should end with.
    struct Row {
        char const* mCase;
        int mMarkers;       // markers with blocks written
        bool mBlockless;    // a marker without a block before them
        std::vector<int> mIndexes;  // "ReferenceTimeIndex" fields, in order
        // -1 when no index was given or the given one names no marker.
        int mCurrent;
    };
    // With three markers the valid indexes are 0 to 2, so 3 is the first one refused. A refused
    // index leaves -1 rather than being pulled to the nearest marker.
    std::vector<Row> const lRows = {
        {"index 0", 3, false, {0}, 0},
        {"the last of three", 3, false, {2}, 2},
        {"the middle one", 3, true, {1}, 1},
        {"no index", 3, false, {}, -1},
        {"negative", 3, false, {-1}, -1},
        {"past the count", 3, false, {3}, -1},
        {"far past the count", 3, false, {2147483647}, -1},
        {"the first index counts", 3, false, {1, 2}, 1},
        {"no markers", 0, false, {0}, -1},
        {"only a marker without a block", 0, true, {0}, -1},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        Dirty();
        ReadTime([&](KVyn& f) {
            // This marker has a name but no block and is not added. It comes first so that
            // counting it would shift the others: in the row with index 1 the current marker must
            // still be "M1".
            if (lRow.mBlockless) WriteString(f, "TimeMarker", "lost");
            // Name, time and loop flag all depend on i: marker 1 is "M1" at 2 * kSecond with
            // looping on. Swapped or repeated markers therefore fail the checks below.
            for (int i = 0; i < lRow.mMarkers; ++i)
                WriteMarker(f, ("M" + std::to_string(i)).c_str(), (i + 1) * kSecond, i % 2);
            // With {1, 2} the field is written twice under one name, and the first, 1, is the one
            // that counts.
            for (int lIndex : lRow.mIndexes) WriteInts(f, "ReferenceTimeIndex", {lIndex});
        });
        // An assertion, not an expectation: the loop below uses each marker by index, so a wrong
        // count has to stop the test first.
        ASSERT_EQ(lRow.mMarkers, Times().GetTimeMarkerCount());
        for (int i = 0; i < lRow.mMarkers; ++i) {
            KVynGlobalTimeSettings::KVynTimeMarker* lMarker = Times().GetTimeMarker(i);
            ASSERT_NE(nullptr, lMarker);
            EXPECT_STREQ(("M" + std::to_string(i)).c_str(), lMarker->mName.ToChars());
            EXPECT_EQ((i + 1) * kSecond, lMarker->mTime.Get());
            EXPECT_EQ(i % 2 != 0, lMarker->mLoop);
        }
        EXPECT_EQ(lRow.mCurrent, Times().GetCurrentTimeMarker());
    }

    // A block without "Time" or "Loop" gives the marker's defaults; a
    // marker field with no name value gives an empty name.
    ReadTime([](KVyn& f) {
        // The unrelated "Other" field gives the marker a block that is not empty. Having a block
        // is what makes it count, even if nothing in it is known.
        WriteField(f, "TimeMarker", NativeBody(), [](KVyn& g) { WriteInts(g, "Other", {1}); });
        // Shows that a marker made of defaults alone can still be selected.
        WriteInts(f, "ReferenceTimeIndex", {0});
    });
    ASSERT_EQ(1, Times().GetTimeMarkerCount());
    EXPECT_STREQ("", Times().GetTimeMarker(0)->mName.ToChars());
    EXPECT_EQ(0, Times().GetTimeMarker(0)->mTime.Get());
    EXPECT_FALSE(Times().GetTimeMarker(0)->mLoop);
    EXPECT_EQ(0, Times().GetCurrentTimeMarker());
}

// Many markers: each added once, in file order, at linear cost.
TEST_F(GlobalSettingsReading, ManyMarkersInOrder) {
    // Large enough for a reader that searches from the start again for each marker to do millions
    // of steps instead of thousands.
    int const kMarkers = 5000;
    ReadTime([&](KVyn& f) {
        // The names are all alike; the time, i ticks, is what identifies a marker and proves the
        // order.
        for (int i = 0; i < kMarkers; ++i) WriteMarker(f, "m", i, 0);
        WriteInts(f, "ReferenceTimeIndex", {kMarkers - 1});
    });
    ASSERT_EQ(kMarkers, Times().GetTimeMarkerCount());
    // Samples markers 0, 499, 998 and so on up to 4990, instead of checking all 5000.
    for (int i = 0; i < kMarkers; i += 499) EXPECT_EQ(i, Times().GetTimeMarker(i)->mTime.Get());
    EXPECT_EQ(kMarkers - 1, Times().GetCurrentTimeMarker());
}

// ---------------------------------------------------------------------------
// Light settings

TEST_F(GlobalSettingsReading, ShadowPlanesTable) {
    // The shadow flag and intensity stand in the row beside the plane count because the count
    // decides whether they are read at all.
    struct Row {
        char const* mCase;
        NativeBody mBlock;
        int mPlanes;
        bool mShadow;
        double mIntensity;
    };
    // Written after the planes in most rows. Whether 1 and 40.0 arrive shows if the reader went on
    // past the count: a count of zero or less leaves shadows off and the intensity 0.0.
    NativeBody const lShadowOn = [](KVyn& f) {
        WriteInts(f, "UseShadow", {1});
        WriteDoubles(f, "ShadowIntensity", {40.0});
    };
    // The row bodies hold lShadowOn by reference, which works because both live until the end of
    // this test.
    std::vector<Row> const lRows = {
        {"count 0 reads nothing more",
         [&](KVyn& f) {
             // A plane and shadow fields are present but must be left alone, so the result is no
             // planes, shadows off and intensity 0.0.
             WriteInts(f, "Count", {0});
             WritePlane(f, {1, 2, 3, 0, 1, 0}, 1);
             lShadowOn(f);
         },
         0, false, 0.0},
        {"negative count",
         [&](KVyn& f) {
             WriteInts(f, "Count", {-4});
             WritePlane(f, {1, 2, 3, 0, 1, 0}, 1);
             lShadowOn(f);
         },
         0, false, 0.0},
        {"no count",
         [&](KVyn& f) {
             // A missing "Count" acts like 0: the plane is there but is not taken.
             WritePlane(f, {1, 2, 3, 0, 1, 0}, 1);
             lShadowOn(f);
         },
         0, false, 0.0},
        {"count 2 with one plane",
         [&](KVyn& f) {
             // The count is an upper limit, not a promise. One plane present out of two announced
             // gives one plane, and the shadow fields after it are still read.
             WriteInts(f, "Count", {2});
             WritePlane(f, {1, 2, 3, 0.5, 0.25, 0.125}, 0);
             lShadowOn(f);
         },
         1, true, 40.0},
        {"count 1 with two planes takes the first",
         [&](KVyn& f) {
             // The plane of nines differs from the first in each number and in its flag, so taking
             // the wrong one of the two shows at once.
             WriteInts(f, "Count", {1});
             WritePlane(f, {1, 2, 3, 0.5, 0.25, 0.125}, 0);
             WritePlane(f, {9, 9, 9, 9, 9, 9}, 1);
             lShadowOn(f);
         },
         1, true, 40.0},
        {"a huge count is bounded by the planes present",
         [&](KVyn& f) {
             // The largest 32-bit signed value. The loop has to end when no further "Plane" is
             // found, and the result is the three planes written.
             WriteInts(f, "Count", {2147483647});
             WritePlane(f, {1, 2, 3, 0.5, 0.25, 0.125}, 0);
             // The flag 7 must come out as enabled: any nonzero value counts as on, not just 1.
             WritePlane(f, {4, 5, 6, 0, 0, 1}, 7);
             WritePlane(f, {7, 8, 9, 1, 0, 0}, 1);
             lShadowOn(f);
         },
         3, true, 40.0},
        {"intensity clamped by the settings",
         [](KVyn& f) {
             // "UseShadow" is left out, so shadows stay off, while the intensity is still read and
             // 500.0 ends as 300.0.
             WriteInts(f, "Count", {1});
             WritePlane(f, {1, 2, 3, 0.5, 0.25, 0.125}, 0);
             WriteDoubles(f, "ShadowIntensity", {500.0});
         },
         1, false, 300.0},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        Dirty();
        // Times the write and the read together. A loop that ran once per announced plane would go
        // round 2147483647 times in the huge-count row and overrun the limit.
        auto const lStart = std::chrono::steady_clock::now();
        ReadLight([&](KVyn& f) { WriteBlock(f, "ShadowPlanes", lRow.mBlock); });
        EXPECT_LT(std::chrono::steady_clock::now() - lStart, std::chrono::seconds(5));
        ASSERT_EQ(lRow.mPlanes, Light().GetShadowPlaneCount());
        EXPECT_EQ(lRow.mShadow, Light().GetShadowEnable());
        EXPECT_EQ(lRow.mIntensity, Light().GetShadowIntensity());
        // The rows that yield planes all start with the same one, so a single set of checks serves
        // them.
        if (lRow.mPlanes > 0) {
            KVynGlobalLightSettings::KVynShadowPlane const& lPlane = *Light().GetShadowPlane(0);
            EXPECT_FALSE(lPlane.mEnable);
            EXPECT_EQ(1.0, lPlane.mOrigin[0]);
            EXPECT_EQ(2.0, lPlane.mOrigin[1]);
            EXPECT_EQ(3.0, lPlane.mOrigin[2]);
            // The file holds three numbers each for origin and normal; the fourth component of
            // both must be 0.
            EXPECT_EQ(0.0, lPlane.mOrigin[3]);
            EXPECT_EQ(0.5, lPlane.mNormal[0]);
            EXPECT_EQ(0.25, lPlane.mNormal[1]);
            EXPECT_EQ(0.125, lPlane.mNormal[2]);
            EXPECT_EQ(0.0, lPlane.mNormal[3]);
        }
        // Only the huge-count row ends with three planes. Its second and third are checked for
        // order: 6.0 ends the second origin and 7.0 begins the third.
        if (lRow.mPlanes == 3) {
            EXPECT_TRUE(Light().GetShadowPlane(1)->mEnable);
            EXPECT_EQ(6.0, Light().GetShadowPlane(1)->mOrigin[2]);
            EXPECT_EQ(7.0, Light().GetShadowPlane(2)->mOrigin[0]);
        }
    }

    // Alone, the reader replaces the planes even when the file has none.
    Light().AddShadowPlane(KVynGlobalLightSettings::KVynShadowPlane());
    OpenWith([](KVyn& f) { WriteInts(f, "Other", {1}); }, false);
    mReader.ReadShadowPlane(*mScene);
    EXPECT_EQ(0, Light().GetShadowPlaneCount());
}

TEST_F(GlobalSettingsReading, FogTable) {
    // mColor lists red, green, blue and alpha as the settings should hold them, which is not
    // always what the file holds.
    struct Row {
        char const* mCase;
        NativeBody mBody;  // the main section
        bool mEnable;
        int mMode;
        double mDensity;
        double mStart;
        double mEnd;
        double mColor[4];
    };
    // Copies the block body into the lambda it returns. The argument is a temporary that is gone
    // by the time a row runs, so capturing it by reference would leave the row with a dangling
    // one.
    auto lFog = [](NativeBody const& pBlock) {
        return [pBlock](KVyn& f) { WriteBlock(f, "FogOptions", pBlock); };
    };
    // Two kinds of absence differ here. Without a block the defaults stay, such as density 0.002
    // and end 1000.0. Inside a block, a missing number reads as 0, while a missing colour keeps
    // the default (1, 1, 1, 0).
    std::vector<Row> const lRows = {
        {"no FogOptions: the defaults", [](KVyn& f) { WriteInts(f, "Other", {1}); }, false, 0, 0.002, 0.3, 1000.0,
         {1, 1, 1, 0}},
        {"FogOptions without a block: the defaults", [](KVyn& f) { WriteString(f, "FogOptions", "x"); }, false, 0,
         0.002, 0.3, 1000.0, {1, 1, 1, 0}},
        {"an empty block: zeros, colour kept", lFog([](KVyn&) {}), false, 0, 0.0, 0.0, 0.0, {1, 1, 1, 0}},
        {"every field",
         lFog([](KVyn& f) {
             // "FlogEnable" is the name the reader looks for. Correcting it here would make the
             // fog stay off, as the row with "FogEnable" shows.
             WriteInts(f, "FlogEnable", {1});
             WriteInts(f, "FogMode", {2});
             WriteDoubles(f, "FogDensity", {0.5});
             WriteDoubles(f, "FogStart", {10.0});
             WriteDoubles(f, "FogEnd", {200.0});
             // The alpha written is 0.0 but 1.0 is expected: a fog colour that is read comes out
             // with alpha 1, whatever the file says. The default alpha of 0 survives only if the
             // field is absent.
             WriteDoubles(f, "FogColor", {0.5, 0.5, 0.5, 0.0});
         }),
         true, 2, 0.5, 10.0, 200.0, {0.5, 0.5, 0.5, 1.0}},
        {"the right spelling is not the file's",
         lFog([](KVyn& f) { WriteInts(f, "FogEnable", {1}); }), false, 0, 0.0, 0.0, 0.0, {1, 1, 1, 0}},
        {"a start past the default end survives",
         lFog([](KVyn& f) {
             // The start, 1500, lies beyond the default end of 1000. Both values must arrive as
             // written, so the start must not be limited by an end that the file is about to
             // replace.
             WriteDoubles(f, "FogStart", {1500.0});
             WriteDoubles(f, "FogEnd", {3000.0});
         }),
         false, 0, 0.0, 1500.0, 3000.0, {1, 1, 1, 0}},
        {"an end before the start is raised to it",
         lFog([](KVyn& f) {
             // Start 50 and end 20 give 50 and 50: the start is kept and the end is moved.
             WriteDoubles(f, "FogStart", {50.0});
             WriteDoubles(f, "FogEnd", {20.0});
         }),
         false, 0, 0.0, 50.0, 50.0, {1, 1, 1, 0}},
        {"a short colour keeps the channels it lacks",
         lFog([](KVyn& f) { WriteDoubles(f, "FogColor", {0.25}); }), false, 0, 0.0, 0.0, 0.0, {0.25, 1, 1, 1}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mCase);
        // The dirtied fog is enabled with density 5.0, which no row expects together, so stale fog
        // settings show in each row.
        Dirty();
        ReadLight(lRow.mBody);
        EXPECT_EQ(lRow.mEnable, Light().GetFogEnable());
        EXPECT_EQ(lRow.mMode, Light().GetFogMode());
        EXPECT_EQ(lRow.mDensity, Light().GetFogDensity());
        EXPECT_EQ(lRow.mStart, Light().GetFogStart());
        EXPECT_EQ(lRow.mEnd, Light().GetFogEnd());
        KVynColor const lColor = Light().GetFogColor();
        EXPECT_EQ(lRow.mColor[0], lColor.mRed);
        EXPECT_EQ(lRow.mColor[1], lColor.mGreen);
        EXPECT_EQ(lRow.mColor[2], lColor.mBlue);
        EXPECT_EQ(lRow.mColor[3], lColor.mAlpha);
        // Restored with the rest of the light settings.
        EXPECT_FALSE(Light().GetShadowEnable());
        EXPECT_EQ(0, Light().GetShadowPlaneCount());
    }
}

TEST_F(GlobalSettingsReading, AmbientColour) {
    // Writes as many channels as it is given, reads the file and returns the resulting colour by
    // value, so a later read does not change a colour already taken.
    auto lAmbient = [this](std::vector<double> const& pValues) {
        ReadLight([&](KVyn& f) {
            WriteBlock(f, "AmbientRenderSettings", [&](KVyn& g) {
                g.FieldWriteBegin("AmbientLightColor");
                for (double lValue : pValues) g.FieldWriteD(lValue);
                g.FieldWriteEnd();
            });
        });
        return Light().GetAmbientColor();
    };

    // Four different values within 0 to 1, so that swapped channels show and nothing is there to
    // be limited. They must come back exactly.
    KVynColor lColor = lAmbient({0.1, 0.25, 0.5, 0.75});
    EXPECT_EQ(0.1, lColor.mRed);
    EXPECT_EQ(0.25, lColor.mGreen);
    EXPECT_EQ(0.5, lColor.mBlue);
    EXPECT_EQ(0.75, lColor.mAlpha);

    // Above 1: the reader hands the values on as read; what the settings
    // keep is what their setter keeps of the same colour.
    lColor = lAmbient({1.5, 2.0, 0.5, 3.0});
    // The members are set one by one, so no constructor has a chance to alter values above 1
    // before the setter sees them.
    KVynColor lRaw;
    lRaw.mRed = 1.5;
    lRaw.mGreen = 2.0;
    lRaw.mBlue = 0.5;
    lRaw.mAlpha = 3.0;
    KVynGlobalLightSettings lReference;
    lReference.SetAmbientColor(lRaw);
    EXPECT_EQ(lReference.GetAmbientColor().mRed, lColor.mRed);
    EXPECT_EQ(lReference.GetAmbientColor().mGreen, lColor.mGreen);
    // Blue lies within the range, so it can be compared with the plain number; the other three are
    // compared with what the setter made of them.
    EXPECT_EQ(0.5, lColor.mBlue);
    EXPECT_EQ(lReference.GetAmbientColor().mAlpha, lColor.mAlpha);

    // No colour field, or no block: the default ambient colour.
    Dirty();
    // The block exists but holds only an unrelated field, so the default of 0.4 for the colour
    // channels and 0 for alpha must be back.
    ReadLight([](KVyn& f) { WriteBlock(f, "AmbientRenderSettings", [](KVyn& g) { WriteInts(g, "Other", {1}); }); });
    lColor = Light().GetAmbientColor();
    EXPECT_EQ(0.4, lColor.mRed);
    EXPECT_EQ(0.4, lColor.mBlue);
    EXPECT_EQ(0.0, lColor.mAlpha);
    Dirty();
    // Four numbers directly on the field, with no block. They must not be taken for the colour,
    // although they would fit it.
    ReadLight([](KVyn& f) { WriteDoubles(f, "AmbientRenderSettings", {1.0, 1.0, 1.0, 1.0}); });
    EXPECT_EQ(0.4, Light().GetAmbientColor().mGreen);
}

// ---------------------------------------------------------------------------
// Cameras (version-5 layout)

TEST_F(GlobalSettingsReading, ProducerCameraNamesSelectTheirCamera) {
    // Listed in the order of Nears(), so index i means the same camera in both.
    char const* const kNames[] = {"Producer Perspective", "Producer Top",   "Producer Bottom", "Producer Front",
                                  "Producer Back",        "Producer Right", "Producer Left"};
    // Each name has to work both bare and with "Model::" in front.
    for (bool lPrefixed : {false, true}) {
        for (int i = 0; i < 7; ++i) {
            std::string const lName = std::string(lPrefixed ? "Model::" : "") + kNames[i];
            SCOPED_TRACE(lName);
            Dirty();
            ReadCameraAndTime([&](KVyn& f) {
                // The near plane is 20.0 + i, so "Producer Back", at index 4, expects 24.0 in
                // position 4 and defaults in the others. A block that reached a second camera
                // would show as well.
                WriteBlock(f, "Settings", [&](KVyn& g) { WriteProducer(g, lName.c_str(), 20.0 + i); });
            });
            std::vector<double> lExpected = kDefaultNears;
            lExpected[static_cast<size_t>(i)] = 20.0 + i;
            EXPECT_EQ(lExpected, Nears());
        }
    }

    // Names that select none: their blocks are skipped, and a camera after
    // them is still read.
    Dirty();
    ReadCameraAndTime([](KVyn& f) {
        WriteBlock(f, "Settings", [](KVyn& g) {
            // Each of these four fails differently: wrong case, a camera that is no producer, an
            // incomplete name and a trailing space. Matching is therefore exact once the prefix is
            // off. Their near planes, 30.0 to 33.0, must turn up nowhere.
            WriteProducer(g, "producer top", 30.0);
            WriteProducer(g, "Model::Camera Switcher", 31.0);
            WriteProducer(g, "Camera", 32.0);
            WriteProducer(g, "Model::Producer Top ", 33.0);
            WriteString(g, "Camera", "Producer Front");  // no block
            // The one valid block, placed after all the skipped ones. Its 5.0 arrives only if
            // skipping a block leaves the reader at the next field.
            WriteProducer(g, "Producer Top", 5.0);
            WriteString(g, "FrameRate", "25");
        });
    });
    std::vector<double> lExpected = kDefaultNears;
    lExpected[1] = 5.0;
    EXPECT_EQ(lExpected, Nears());
    // The near plane alone could hide a half-read block, so the up vector of (1, 0, 0) is checked
    // as well.
    KVynVector4 const lUp = Cameras().GetCameraProducerTop()->GetUpVector();
    EXPECT_EQ(1.0, lUp[0]);
    EXPECT_EQ(0.0, lUp[2]);
    // The other cameras keep their views.
    EXPECT_EQ(-1.0, Cameras().GetCameraProducerBottom()->GetUpVector()[2]);
    // The time fields after the cameras are read.
    EXPECT_EQ(10, Times().GetTimeMode());
}

TEST_F(GlobalSettingsReading, DefaultCameraAndViewingMode) {
    // mExpected is the name as the settings keep it, without the "Model::" that the file may
    // carry.
    struct Row {
        char const* mCase;
        char const* mDefault;  // null: no "DefaultCamera"
        char const* mExpected;
    };
    // A known name is stored without its prefix, and "Camera Switcher" is accepted though it is
    // not one of the seven producers. An unknown name, or one in another case, falls back to
    // "Producer Perspective".
    Row const kRows[] = {
        {"absent", nullptr, "Producer Perspective"},
        {"bare producer", "Producer Top", "Producer Top"},
        {"prefixed producer", "Model::Producer Right", "Producer Right"},
        {"prefixed bottom", "Model::Producer Bottom", "Producer Bottom"},
        {"switcher", "Model::Camera Switcher", "Camera Switcher"},
        {"unknown", "Model::Nobody", "Producer Perspective"},
        {"other case", "Model::producer top", "Producer Perspective"},
    };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mCase);
        Dirty();
        ReadCameraAndTime([&](KVyn& f) {
            WriteBlock(f, "RendererSetting", [&](KVyn& g) {
                // A null default writes no field at all, which is a different case from a field
                // holding an unknown name.
                if (lRow.mDefault) WriteString(g, "DefaultCamera", lRow.mDefault);
                // Written in each row, so a refused camera name must not keep the viewing mode
                // after it from being read. The value 2 is eModelsOnly.
                WriteInts(g, "DefaultViewingMode", {2});
            });
        });
        EXPECT_STREQ(lRow.mExpected, Cameras().GetDefaultCamera());
        EXPECT_EQ(KVynGlobalCameraSettings::eModelsOnly, Cameras().GetDefaultViewingMode());
        // Restored first: the dirtied camera is back to its view.
        EXPECT_EQ(kDefaultNears, Nears());
        // These files have no "Settings" block, yet the marker from Dirty() must be gone: the time
        // settings are restored by this reader too.
        EXPECT_EQ(0, Times().GetTimeMarkerCount());
    }

    // Without a "RendererSetting" block: the defaults.
    Dirty();
    // A valid camera name, but as the value of "RendererSetting" itself. Without a block it must
    // not become the default camera.
    ReadCameraAndTime([](KVyn& f) { WriteString(f, "RendererSetting", "Producer Top"); });
    EXPECT_STREQ("Producer Perspective", Cameras().GetDefaultCamera());
    EXPECT_EQ(KVynGlobalCameraSettings::eStandard, Cameras().GetDefaultViewingMode());
}

TEST_F(GlobalSettingsReading, LightSettingsRestoredFirst) {
    Dirty();
    // The file holds none of the light blocks, so each value checked below can only come from the
    // restore at the start of the read.
    ReadLight([](KVyn& f) { WriteInts(f, "Other", {1}); });
    KVynColor const lAmbient = Light().GetAmbientColor();
    EXPECT_EQ(0.4, lAmbient.mRed);
    EXPECT_FALSE(Light().GetFogEnable());
    EXPECT_EQ(0.002, Light().GetFogDensity());
    EXPECT_FALSE(Light().GetShadowEnable());
    EXPECT_EQ(0.0, Light().GetShadowIntensity());
    EXPECT_EQ(0, Light().GetShadowPlaneCount());
}

// ---------------------------------------------------------------------------
// Hostile input

// Fields of the wrong shape: no values, no blocks, short planes, strings
// where numbers stand. Nothing breaks and no value comes from elsewhere.
TEST_F(GlobalSettingsReading, MisshapenFieldsReadSafely) {
    // Wrong shapes fall back in two ways: a colour without values keeps its default, while a
    // number that cannot be read becomes 0, as "far" does for the fog start.
    ReadLight([](KVyn& f) {
        WriteField(f, "AmbientRenderSettings", NativeBody(), [](KVyn& g) { WriteField(g, "AmbientLightColor", {}); });
        WriteBlock(f, "FogOptions", [](KVyn& g) {
            WriteField(g, "FogColor", {});
            WriteString(g, "FogStart", "far");
        });
        WriteBlock(f, "ShadowPlanes", [](KVyn& g) {
            // The count matches the three malformed planes. Each of them still yields a plane,
            // because a plane counts by its field and not by how many numbers it has.
            WriteInts(g, "Count", {3});
            WriteField(g, "Plane", {});
            // Two numbers fill origin x and y. The rest of this plane must be 0 and off, not taken
            // from the fields around it.
            WriteDoubles(g, "Plane", {1.0, 2.0});
            WriteString(g, "Plane", "x");
        });
    });
    EXPECT_EQ(0.4, Light().GetAmbientColor().mRed);
    EXPECT_EQ(0.0, Light().GetFogStart());
    ASSERT_EQ(3, Light().GetShadowPlaneCount());
    EXPECT_EQ(2.0, Light().GetShadowPlane(1)->mOrigin[1]);
    EXPECT_EQ(0.0, Light().GetShadowPlane(1)->mNormal[1]);
    EXPECT_FALSE(Light().GetShadowPlane(1)->mEnable);

    ReadCameraAndTime([](KVyn& f) {
        WriteBlock(f, "RendererSetting", [](KVyn& g) {
            WriteField(g, "DefaultCamera", {});
            WriteField(g, "DefaultViewingMode", {});
        });
        WriteBlock(f, "Settings", [](KVyn& g) {
            // This camera has a block but no name, so its near plane of 50.0 must reach none of
            // the seven cameras.
            WriteField(g, "Camera", {}, [](KVyn& h) { WriteDoubles(h, "NearPlane", {50.0}); });
            WriteField(g, "FrameRate", {});
            // An index field without a value must not be read as 0. The marker written after it
            // would make 0 a valid index, so the -1 expected below tells the two apart.
            WriteField(g, "ReferenceTimeIndex", {});
            WriteMarker(g, "only", 1, 1);
        });
    });
    EXPECT_STREQ("Producer Perspective", Cameras().GetDefaultCamera());
    EXPECT_EQ(kDefaultNears, Nears());
    EXPECT_EQ(6, Times().GetTimeMode());
    EXPECT_EQ(1, Times().GetTimeMarkerCount());
    EXPECT_EQ(-1, Times().GetCurrentTimeMarker());
}

// Damaged files, seeded: every reader ends without a crash, a hang or a
// read outside the file, and leaves values the settings can hold.
TEST_F(GlobalSettingsReading, SeededDamageNeverBreaksTheReaders) {
    // An undamaged body that uses all the blocks the three readers know, so that damage can land
    // in any of them.
    NativeBody const lBody = [](KVyn& f) {
        WriteBlock(f, "AmbientRenderSettings", [](KVyn& g) { WriteDoubles(g, "AmbientLightColor", {1, 1, 1, 1}); });
        WriteBlock(f, "FogOptions", [](KVyn& g) {
            WriteInts(g, "FlogEnable", {1});
            WriteDoubles(g, "FogStart", {1.0});
            WriteDoubles(g, "FogEnd", {9.0});
            WriteDoubles(g, "FogColor", {0.5, 0.5, 0.5, 0.0});
        });
        WriteBlock(f, "ShadowPlanes", [](KVyn& g) {
            WriteInts(g, "Count", {2});
            WritePlane(g, {1, 2, 3, 0, 1, 0}, 1);
            WritePlane(g, {4, 5, 6, 0, 1, 0}, 0);
            WriteInts(g, "UseShadow", {1});
        });
        WriteBlock(f, "RendererSetting", [](KVyn& g) { WriteString(g, "DefaultCamera", "Model::Producer Top"); });
        WriteBlock(f, "Settings", [](KVyn& g) {
            WriteProducer(g, "Producer Top", 5.0);
            WriteString(g, "FrameRate", "25");
            WriteMarker(g, "a", 1, 0);
            WriteMarker(g, "b", 2, 1);
            WriteInts(g, "ReferenceTimeIndex", {1});
        });
    };
    // Both encodings are tried, since damage to binary sizes and damage to text go through
    // different parsing.
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string const lPath = vyntest::WriteNativeFile(mDir, lBinary ? "base.vyn" : "text.vyn", 6000, lBinary, lBody);
        std::vector<uint8_t> const lBase = vyntest::ReadBytes(lPath);
        // Guards the subtraction below as well: the size is unsigned and would wrap around if the
        // file were shorter than 256 bytes.
        ASSERT_GT(lBase.size(), 400u);
        // The range handed on leaves the first 200 bytes alone, and in binary the last 256 too, so
        // that enough copies still open and reach the readers.
        size_t const lFrom = 200;
        size_t const lTo = lBinary ? lBase.size() - 256 : lBase.size();
        int lRead = 0;
        // Fixed seeds, one per encoding, so a failing run can be repeated with the same damage.
        std::uint32_t const lSeed = lBinary ? 3301u : 3302u;
        vyntest::ForEachDamagedCopy(mDir, lBase, lFrom, lTo, lSeed, 60, [&](std::string const& lDamaged) {
            // The reader is shared by all copies, and an earlier one may have left its file open,
            // also by returning early.
            if (mReader.IsFileOpen()) mReader.FileClose();
            // A copy refused here, or at the main section below, is a proper outcome; the return
            // just moves on to the next copy.
            if (!mReader.FileOpen(lDamaged.c_str())) return;
            IVynObject& lFile = *mReader.GetObjectLayer();
            if (!lFile.ProjectOpenMainSection()) return;
            lFile.SetIsBeforeVersion6(true);
            mReader.ReadGlobalLightSettings(*mScene);
            mReader.ReadGlobalCameraAndTimeSettings(*mScene);
            // The call before has already moved through the main section's fields. Going back to
            // the start lets the time reader find "Settings" again, so both roads to the time
            // settings run on the same damage.
            lFile.FieldReadResetPosition();
            mReader.ReadGlobalTimeSettings(*mScene);
            ++lRead;
            // The body holds two planes and two markers. The time settings are read twice for each
            // copy, so the marker limit also fails if the second read adds to the first.
            EXPECT_LE(Light().GetShadowPlaneCount(), 2);
            EXPECT_LE(Times().GetTimeMarkerCount(), 2);
            int const lCurrent = Times().GetCurrentTimeMarker();
            // Damage may change the index or remove markers, but the selection must be -1 or name
            // a marker that exists.
            EXPECT_TRUE(lCurrent == -1 || (lCurrent >= 0 && lCurrent < Times().GetTimeMarkerCount()));
        });
        // Without this the test would pass even if each damaged copy had been refused before a
        // reader ran.
        EXPECT_GT(lRead, 0);
    }
}

// ---------------------------------------------------------------------------
// Through the driver

struct GlobalSettingsWholeRead : vyntest::NativeWholeRead {
    KVynGlobalLightSettings& Light() { return *mScene->GetGlobalLightSettings(); }
    KVynGlobalCameraSettings& Cameras() { return *mScene->GetGlobalCameraSettings(); }
    KVynGlobalTimeSettings& Times() { return *mScene->GetGlobalTimeSettings(); }
};

// The settings a file of either layout holds in the same shape.
void WriteLightAndTime(KVyn& f, bool pWithCamera) {
    WriteBlock(f, "AmbientRenderSettings", [](KVyn& g) { WriteDoubles(g, "AmbientLightColor", {0.1, 0.2, 0.3, 0.4}); });
    WriteBlock(f, "FogOptions", [](KVyn& g) {
        WriteInts(g, "FlogEnable", {1});
        WriteDoubles(g, "FogColor", {0.5, 0.5, 0.5, 0.0});
    });
    WriteBlock(f, "ShadowPlanes", [](KVyn& g) {
        // Announces five planes but writes one, so the limit by planes present is checked through
        // the driver too.
        WriteInts(g, "Count", {5});
        WritePlane(g, {1, 2, 3, 0, 1, 0}, 1);
        WriteInts(g, "UseShadow", {1});
        WriteDoubles(g, "ShadowIntensity", {12.0});
    });
    if (pWithCamera)
        WriteBlock(f, "RendererSetting", [](KVyn& g) { WriteString(g, "DefaultCamera", "Model::Producer Bottom"); });
    WriteBlock(f, "Settings", [&](KVyn& g) {
        // Comes before the time fields of the same block, so in the version-5 layout the camera
        // has to be read before them.
        if (pWithCamera) WriteProducer(g, "Model::Producer Bottom", 6.0);
        WriteString(g, "FrameRate", "24");
        WriteMarker(g, "a", kSecond, 0);
        WriteMarker(g, "b", 2 * kSecond, 1);
        WriteInts(g, "ReferenceTimeIndex", {1});
    });
}

// Runs both layouts with the option on and off. The blocks are the same in all four rows; only
// their place and the option differ, so any difference in the results comes from the driver's
// choice.
TEST_F(GlobalSettingsWholeRead, BothLayoutsUnderTheOption) {
    struct Row {
        char const* mCase;
        bool mVersion6;
        bool mOption;
    };
    Row const kRows[] = {
        {"version 6 inside Version5", true, true},
        {"version 5 in the main section", false, true},
        {"version 6, option off", true, false},
        {"version 5, option off", false, false},
    };
    KVynCamera* lRead = nullptr;
    // Notes the address of the camera handed to the camera reader. It is set back to null for each
    // row, so null afterwards means that no camera was read.
    mReader.mOnCamera = [&](KVynCamera& pCamera) { lRead = &pCamera; };
    for (Row const& lRow : kRows) {
        SCOPED_TRACE(lRow.mCase);
        lRead = nullptr;
        mOptions->SetOption(KStreamOptionsVyn::kGlobalSettings, lRow.mOption);
        // The read as a whole must succeed with the option off too: skipping the global settings
        // is not an error.
        EXPECT_TRUE(Read(
            [&](KVyn& f) {
                if (lRow.mVersion6) {
                    vyntest::WriteDefinitions(f, {});
                    // The version-6 layout keeps its producer cameras
                    // elsewhere: the ones written here are never read.
                    WriteBlock(f, "Version5", [](KVyn& g) { WriteLightAndTime(g, true); });
                } else {
                    WriteLightAndTime(f, true);
                }
            },
            lRow.mVersion6));
        // The file still holds fog, a plane, markers and a rate of "24", so finding defaults shows
        // that all of it was passed over.
        if (!lRow.mOption) {
            EXPECT_FALSE(Light().GetFogEnable());
            EXPECT_EQ(0, Light().GetShadowPlaneCount());
            EXPECT_EQ(0, Times().GetTimeMarkerCount());
            EXPECT_EQ(6, Times().GetTimeMode());
            EXPECT_STREQ("Producer Perspective", Cameras().GetDefaultCamera());
            continue;
        }
        EXPECT_EQ(0.3, Light().GetAmbientColor().mBlue);
        EXPECT_TRUE(Light().GetFogEnable());
        // The file says alpha 0.0; the 1.0 shows that the fog colour went through the same reader
        // as in FogTable.
        EXPECT_EQ(1.0, Light().GetFogColor().mAlpha);
        ASSERT_EQ(1, Light().GetShadowPlaneCount());
        EXPECT_TRUE(Light().GetShadowEnable());
        EXPECT_EQ(12.0, Light().GetShadowIntensity());
        // The rate "24" gives mode 11.
        EXPECT_EQ(11, Times().GetTimeMode());
        ASSERT_EQ(2, Times().GetTimeMarkerCount());
        EXPECT_STREQ("b", Times().GetTimeMarker(1)->mName.ToChars());
        EXPECT_EQ(1, Times().GetCurrentTimeMarker());
        // The camera reader is watched here: which camera it was given.
        if (lRow.mVersion6) {
            // The file names "Producer Bottom" as the default and has a block for it, but in this
            // layout neither is used.
            EXPECT_STREQ("Producer Perspective", Cameras().GetDefaultCamera());
            EXPECT_EQ(nullptr, lRead);
        } else {
            EXPECT_STREQ("Producer Bottom", Cameras().GetDefaultCamera());
            // Compares addresses, not values: the reader must fill the scene's own bottom camera
            // and not some other object.
            EXPECT_EQ(Cameras().GetCameraProducerBottom(), lRead);
        }
    }
}

// A version-6 file's settings outside its "Version5" block are not read.
TEST_F(GlobalSettingsWholeRead, Version6ReadsOnlyInsideVersion5) {
    EXPECT_TRUE(Read(
        [](KVyn& f) {
            vyntest::WriteDefinitions(f, {});
            // The same blocks as in the test above, but straight in the main section, where only a
            // version-5 file has them. Finding defaults proves that the driver goes by the version
            // and not by the block names it meets.
            WriteLightAndTime(f, false);
        },
        true));
    EXPECT_FALSE(Light().GetFogEnable());
    EXPECT_EQ(0, Light().GetShadowPlaneCount());
    EXPECT_EQ(0, Times().GetTimeMarkerCount());
}

}  // namespace
