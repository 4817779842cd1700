// The AOA and MCD reader and writer on the marker motion base: one file
// layout, two identities; a hand-made file into a scene, the hostile
// marker count, round trips through the writer and the fronts, and seeded
// damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"
#include "formats/motion/aoa/kvynwriteradaptiveoptics.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

using OptionsPtrReaderadaptiveoptics = std::unique_ptr<KStreamOptionsMotion, void (*)(KStreamOptionsMotion*)>;

// Takes over options that the caller must free, and ends them through Destroy. The cast down is
// unchecked, so pass motion options or null; a null result stays testable as an empty pointer.
OptionsPtrReaderadaptiveoptics Own(KStreamOptions* pOptions) {
    return OptionsPtrReaderadaptiveoptics(static_cast<KStreamOptionsMotion*>(pOptions), [](KStreamOptionsMotion* p) {
        if (p) p->Destroy(0);
    });
}

class AoaReader : public ::testing::Test {
protected:
    void SetUp() override { mScene = mManager.CreateKVynScene(); }
    // Copies a stored data file into the scratch directory, so a test can choose the name and
    // extension and never opens the stored file itself.
    std::string Fixture(char const* pFixture, std::string const& pName) {
        std::string lPath = mDir.File(pName);
        EXPECT_TRUE(
            vyntest::WriteBytes(lPath, vyntest::ReadBytes(vyntest::DataPath(std::string("motion/") + pFixture))));
        return lPath;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

TEST_F(AoaReader, Identities) {
    struct Row {
        bool mSuperfluo;
        char const* mReaderText;
        char const* mFormat;
        char const* mWriterText;
    };
    Row const lRows[] = {
        {false, "Adaptive Optics AOA File Importer", "AOA", "Adaptive Optics AOA File Exporter"},
        {true, "Superfluo MCD File Importer", "MCD", "Superfluo MCD File Exporter"},
    };
    // One reader class and one writer class serve both formats; the flag given to the constructor
    // selects the texts and the format name.
    for (Row const& lRow : lRows) {
        KVynReaderAdaptiveOptics lReader(mManager, lRow.mSuperfluo);
        KVynWriterAdaptiveOptics lWriter(mManager, lRow.mSuperfluo);
        EXPECT_EQ(lRow.mSuperfluo, lReader.IsSuperfluo());
        EXPECT_EQ(lRow.mSuperfluo, lWriter.IsSuperfluo());
        EXPECT_STREQ(lRow.mReaderText, lReader.GetDescription());
        EXPECT_STREQ(lRow.mFormat, lReader.GetFormatName());
        EXPECT_STREQ(lRow.mWriterText, lWriter.GetDescription());
        OptionsPtrReaderadaptiveoptics lOptions = Own(lWriter.GetWriteOptions());
        EXPECT_EQ(KStreamOptionsMotion::eOff, lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition));
        EXPECT_EQ(KStreamOptionsMotion::eNotSet, lOptions->GetOption(KStreamOptionsMotion::eExportGapsAsValidData));
        EXPECT_FALSE(lReader.FileOpen(mDir.File("none.aoa").c_str()));
        EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    }
}

// The same content read as AOA and as MCD: the same markers under roots of
// the two names.
TEST_F(AoaReader, AoaAndMcdReadAlike) {
    std::string lDumps[2];
    // Pass 0 reads as AOA and pass 1 as MCD, each into a fresh scene, so the two dumps can be
    // compared at the end.
    for (int lSuperfluo = 0; lSuperfluo < 2; ++lSuperfluo) {
        std::string lPath = Fixture(lSuperfluo ? "mcd_walk.mcd" : "aoa_walk.aoa", lSuperfluo ? "walk.mcd" : "walk.aoa");
        KVynScene* lScene = mManager.CreateKVynScene();
        KVynReaderAdaptiveOptics lReader(mManager, lSuperfluo == 1);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrReaderadaptiveoptics lOptions = Own(lReader.GetReadOptions(true));
        ASSERT_TRUE(lOptions);
        EXPECT_EQ(3, lOptions->GetFrameCount());
        EXPECT_EQ(0, lOptions->GetStart().Get());
        EXPECT_DOUBLE_EQ(120.0, lOptions->GetFrameRate());
        for (auto lOption : {KStreamOptionsMotion::eImportAsOpticalSegments,
                             KStreamOptionsMotion::eImportExactZeroAsOccluded,
                             KStreamOptionsMotion::eImportSetOccludedToLastValidPosition})
            EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions->GetOption(lOption));
        ASSERT_TRUE(lReader.Read(*lScene, lOptions.get()));
        EXPECT_EQ("", vyntest::CheckScene(*lScene));
        char const* lRootName = lSuperfluo ? "MCD:optical" : "AOA:optical";
        KVynNode* lRoot = vyntest::ChildNamed(*lScene, lRootName);
        ASSERT_NE(nullptr, lRoot);
        vyntest::ReadTracks lRead = vyntest::TracksOf(lRoot);
        // Stops here if the markers are not as expected, because the lines below index the tracks
        // as marker, frame, component without further checks. Component 3 is the occlusion mark.
        ASSERT_EQ((std::vector<std::string>{"Marker1", "Marker2"}), lRead.mNames);
        // Marker2: exactly zero in frame 1 (occluded, nothing earlier to
        // hold), seen in frame 2; (0, 0, 0.001) in frame 3 is a valid sample.
        EXPECT_EQ(1.0, lRead.mTracks[1][0][3]);
        EXPECT_EQ(0.0, lRead.mTracks[1][1][3]);
        EXPECT_NEAR(20.0, lRead.mTracks[1][1][1], 1e-6);
        EXPECT_EQ(0.0, lRead.mTracks[1][2][3]);
        EXPECT_NEAR(0.001, lRead.mTracks[1][2][2], 1e-9);
        EXPECT_NEAR(3.7, lRead.mTracks[0][2][2], 1e-6);  // words after the numbers are ignored
        // The first key is at 0, so the third frame lies two periods in: 2 / 120 s, about 0.0167
        // s.
        EXPECT_NEAR(2.0 / 120.0, lRead.mTimes[0][2].GetSecondDouble(), 1e-9);
        // The root's name is the one expected difference between the two scenes; giving both the
        // same name before the dump lets the texts match exactly.
        lRoot->SetName("optical");
        lDumps[lSuperfluo] = vyntest::DumpScene(*lScene);
        mManager.DestroyKVynScene(lScene, true);
    }
    EXPECT_EQ(lDumps[0], lDumps[1]);
}

TEST_F(AoaReader, EdgeCases) {
    // A node that was there before any read. The dump taken after it shows whether a refused or
    // empty read changed the scene in any way.
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    std::string const lBefore = vyntest::DumpScene(*mScene);
    // The row that does add markers reads into this second scene, so mScene must equal lBefore
    // through the whole table.
    KVynScene* lReadScene = mManager.CreateKVynScene();
    struct Row {
        char const* mWhat;
        std::string mText;
        bool mOptions;  // GetReadOptions gives options
        bool mRead;
        int mMarkers;  // nodes under the root after the read, -1: no root
    };
    // Options can be given and the read still fail, because the header is judged before the
    // samples are parsed. In the second row 2 x 2 needs four sample lines and three are there:
    // GetReadOptions succeeds and Read finds the shortage.
    std::vector<Row> const lRows = {
        {"no markers: nothing added", "frames = 2 markers = 0 Hz = 60\n", true, true, -1},
        {"fewer sample lines than frames x markers", "frames = 2 markers = 2 Hz = 60\n1.000000 2.000000 3.000000\n4.000000 5.000000 6.000000\n"
         "7.000000 8.000000 9.000000\n",
         true,
         false, -1},
        {"a sample that does not parse", "frames = 1 markers = 2 Hz = 60\n1 2 3\n4 x 6\n", true, false, -1},
        {"a sample that cannot be keyed", "frames = 1 markers = 2 Hz = 60\n1 2 3\n4 -inf 6\n", true, false, -1},
        {"no header", "Captured\n1 2 3\n", false, false, -1},
        {"rate 0", "frames = 1 markers = 1 Hz = 0\n1 2 3\n", false, false, -1},
        {"a header in capitals", "FRAMES = 1 MARKERS = 1 HZ = 60\n1 2 3\n", true, true, 1},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        std::string lPath = mDir.File("edge.aoa");
        ASSERT_TRUE(vyntest::WriteText(lPath, lRow.mText));
        KVynReaderAdaptiveOptics lReader(mManager, false);
        // Opening succeeds even for the rows without a usable header; the content is first judged
        // when options are asked for.
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrReaderadaptiveoptics lOptions = Own(lReader.GetReadOptions(true));
        ASSERT_EQ(lRow.mOptions, lOptions != nullptr);
        if (!lOptions) {
            EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
            // Without options from the reader the test supplies its own with one frame, so that
            // Read has to refuse the bad header by itself and not merely because options are
            // missing.
            lOptions = Own(KStreamOptionsMotionCreate());
            lOptions->SetFrameCount(1);
        }
        KVynScene* lScene = lRow.mMarkers < 0 ? mScene : lReadScene;
        ASSERT_EQ(lRow.mRead, lReader.Read(*lScene, lOptions.get()));
        if (!lRow.mRead) {
            EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
        }
        // -1 covers refused reads and also the file with no markers, where Read reports success
        // and still adds no root.
        if (lRow.mMarkers < 0) {
            EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
        } else {
            KVynNode* lRoot = vyntest::ChildNamed(*lScene, "AOA:optical");
            ASSERT_NE(nullptr, lRoot);
            EXPECT_EQ(lRow.mMarkers, lRoot->GetChildCount());
        }
    }

    // Two billion markers in a header of one line: refused before anything
    // is allocated.
    std::string lPath = Fixture("aoa_markers_2e9.aoa", "huge.aoa");
    KVynReaderAdaptiveOptics lReader(mManager, false);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
    EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
    // Read is tried even though GetReadOptions has already refused the file, since a caller may
    // bring its own options; the marker count has to be refused on this path too.
    OptionsPtrReaderadaptiveoptics lOptions = Own(KStreamOptionsMotionCreate());
    EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
    EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
    EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
}

// Scene to writer to reader to scene, as AOA and as MCD, through the
// exporter and importer: "%g" keeps six significant digits; no start is
// stored, so the take begins at 0.
TEST_F(AoaReader, RoundTripThroughTheFronts) {
    // These names are not stored in the file, so the markers come back as Marker1 and Marker2.
    std::vector<std::string> const lNames = {"Left", "Right"};
    vyntest::MarkerTracks lTracks(2);
    for (int f = 0; f < 5; ++f) {
        // Values are chosen to fit six significant digits. In the last frame, f = 4, the left
        // marker is at (2, 86.25, -1.96) and the right one at (-4000.5, 0.005, 123.456).
        lTracks[0].push_back(KVynVector4(1.5 + f * 0.125, 90.25 - f, -2.0 + f * 0.01, 0.0));
        lTracks[1].push_back(KVynVector4(-1000.0 * f - 0.5, 1e-3 * (f + 1), 123.456, 0.0));
    }
    vyntest::BuildMarkerScene(mManager, *mScene, lNames, lTracks, "take", KTime(0), 60.0);

    for (bool lSuperfluo : {false, true}) {
        SCOPED_TRACE(lSuperfluo ? "MCD" : "AOA");
        std::string lPath = mDir.File(lSuperfluo ? "walk.mcd" : "walk.aoa");
        KVynExporter lExporter(mManager);
        ASSERT_TRUE(lExporter.Initialize(lPath.c_str()));
        lExporter.SetFileFormat(lSuperfluo ? KVynExporter::kSuperfluoMcd : KVynExporter::kAdaptiveOpticsAoa);
        // The file is created in two steps, after the format is set and before the export options
        // are requested.
        ASSERT_TRUE(lExporter.FileCreatePart1());
        ASSERT_TRUE(lExporter.FileCreatePart2());
        KStreamOptionsMotion* lExportOptions = static_cast<KStreamOptionsMotion*>(lExporter.GetExportOptions());
        ASSERT_NE(nullptr, lExportOptions);
        // Five frames at 60 Hz match the scene built above, and the header expected below has to
        // show the same two numbers.
        lExportOptions->SetFrameCount(5);
        lExportOptions->SetTimeMode(0, 60.0);
        ASSERT_TRUE(lExporter.Export(*mScene, lExportOptions));
        // These options came from the exporter and go back through it, so they are not wrapped
        // with Own, which would destroy them a second time.
        lExporter.ReleaseExportOptions(lExportOptions);
        // The file is closed before it is read back, so that no output is still held in a buffer.
        lExporter.FileClose();
        std::string const lText = vyntest::ReadText(lPath);
        // A find result of 0 means the text starts with these lines: the header, then the first
        // frame with one line per marker. At f = 0 the right marker gives -0.5, 0.001 and 123.456.
        // Later frames are checked through the import.
        EXPECT_EQ(0u, lText.find("frames = 5 markers = 2 Hz = 60\n1.5 90.25 -2\n-0.5 0.001 123.456\n"));

        KVynScene* lBack = mManager.CreateKVynScene();
        KVynImporter lImporter(mManager);
        ASSERT_TRUE(lImporter.Initialize(lPath.c_str()));
        lImporter.SetFileFormat(lSuperfluo ? KVynImporter::kSuperfluoMcd : KVynImporter::kAdaptiveOpticsAoa);
        ASSERT_TRUE(lImporter.FileOpen());
        // Parsing the file for the options is what makes the frame count from the header, 5,
        // available before the import.
        KStreamOptions* lImportOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
        ASSERT_NE(nullptr, lImportOptions);
        EXPECT_EQ(5, static_cast<KStreamOptionsMotion*>(lImportOptions)->GetFrameCount());
        ASSERT_TRUE(lImporter.Import(*lBack, lImportOptions));
        lImporter.ReleaseImportOptions(lImportOptions);
        lImporter.FileClose();
        EXPECT_EQ("", vyntest::CheckScene(*lBack));
        vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*lBack, lSuperfluo ? "MCD:optical" : "AOA:optical"));
        ASSERT_EQ((std::vector<std::string>{"Marker1", "Marker2"}), lRead.mNames);
        for (int m = 0; m < 2; ++m) {
            ASSERT_EQ(5u, lRead.mTracks[m].size());
            for (int f = 0; f < 5; ++f) {
                EXPECT_NEAR(f / 60.0, lRead.mTimes[m][f].GetSecondDouble(), 1e-9);
                for (int c = 0; c < 3; ++c) {
                    double const lWant = lTracks[m][f][c];
                    // Rounding to six significant digits changes a value by at most 5 parts in a
                    // million, so 1e-5 of the value leaves room: about 0.04 for -4000.5. The added
                    // 1e-9 keeps the tolerance above zero for values near 0.
                    EXPECT_NEAR(lWant, lRead.mTracks[m][f][c], 1e-5 * std::fabs(lWant) + 1e-9) << m << f << c;
                }
                EXPECT_EQ(0.0, lRead.mTracks[m][f][3]);
            }
        }
        mManager.DestroyKVynScene(lBack, true);
    }
}

TEST_F(AoaReader, WriteErrorIsNotSuccess) {
    vyntest::BuildMarkerScene(mManager, *mScene, {"A"}, {{KVynVector4(1, 2, 3, 0)}}, "t", KTime(0), 30.0);
    KVynWriterAdaptiveOptics lWriter(mManager, true);
    // /dev/full opens normally and then fails writes for lack of space; where it cannot be opened
    // the test is skipped.
    if (!lWriter.FileCreate("/dev/full")) GTEST_SKIP() << "no /dev/full";
    OptionsPtrReaderadaptiveoptics lOptions = Own(lWriter.GetWriteOptions());
    lOptions->SetFrameCount(1);
    // One short sample may fit in the output buffer, where the device error does not show yet.
    // Write itself must still return false, without waiting for FileClose.
    EXPECT_FALSE(lWriter.Write(*mScene, lOptions.get()));
    EXPECT_EQ(KVynWriter::eOutOfDiskSpace, lWriter.GetLastErrorID());
}

TEST_F(AoaReader, SeededDamage) {
    // The fixed seed repeats the same damage on every run, so a failing round can be reproduced by
    // its number.
    std::mt19937 lRandom(120130u);
    std::vector<uint8_t> const lBytes = vyntest::ReadBytes(vyntest::DataPath("motion/aoa_walk.aoa"));
    ASSERT_FALSE(lBytes.empty());
    int lRead = 0, lRefused = 0;
    for (int lRound = 0; lRound < 100; ++lRound) {
        std::string lPath = mDir.File("d" + std::to_string(lRound) + ".aoa");
        ASSERT_TRUE(vyntest::WriteBytes(lPath, vyntest::DamageText(lBytes, lRandom)));
        KVynScene* lScene = mManager.CreateKVynScene();
        lScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
        std::string const lBefore = vyntest::DumpScene(*lScene);
        // Even rounds read as AOA and odd rounds as MCD, so both identities meet damaged input.
        KVynReaderAdaptiveOptics lReader(mManager, lRound % 2 == 1);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrReaderadaptiveoptics lOptions = Own(lReader.GetReadOptions(true));
        // Damage to the header can leave no options. Read is then tried with a frame count of 2,
        // so its own checks are exercised as well.
        if (!lOptions) {
            lOptions = Own(KStreamOptionsMotionCreate());
            lOptions->SetFrameCount(2);
        }
        if (lReader.Read(*lScene, lOptions.get())) {
            ++lRead;
        } else {
            ++lRefused;
            EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
            // A refused read must be complete in its refusal: the scene, with the node added
            // above, has to dump exactly as before.
            EXPECT_EQ(lBefore, vyntest::DumpScene(*lScene));
        }
        // Checked after both outcomes, because damaged text that is accepted must also produce a
        // consistent scene.
        EXPECT_EQ("", vyntest::CheckScene(*lScene)) << lRound;
        mManager.DestroyKVynScene(lScene, true);
        remove(lPath.c_str());
    }
    // Both outcomes must occur. If no file were read the damage would be too heavy to test the
    // accepting path, and if none were refused the checks in the other branch would never have
    // run.
    EXPECT_GT(lRead, 0);
    EXPECT_GT(lRefused, 0);
}

}  // namespace
