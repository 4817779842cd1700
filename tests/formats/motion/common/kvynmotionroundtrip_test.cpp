// Each motion format's round trip: a fixture of the format read into a
// scene, that scene written with the writer's own default options (the
// scene's take span and rate) and nothing selected (the writers take the
// scene's markers or its one skeleton), and read back: the two scenes
// print alike (names, counts, transforms, keys, take spans), within what
// the format stores.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "attributes/kvynglobaltimesettings.h"
#include "formats/motion/aoa/kvynreaderadaptiveoptics.h"
#include "formats/motion/aoa/kvynwriteradaptiveoptics.h"
#include "formats/motion/brd/kvynreaderascension.h"
#include "formats/motion/brd/kvynwriterascension.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/bvh/kvynwriterbiovision.h"
#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/c3d/kvynwritervicon.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "formats/motion/htr/kvynwritermotionanalysishtr.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"
#include "formats/motion/mov/kvynwriterdravelonmov.h"
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"
#include "formats/motion/trc/kvynwritermotionanalysistrc.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"
#include "formats/motion/vpm/kvynwriterpuppeteer.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Both factories hand out a raw pointer that the caller owns; the callers here put it into a
// unique_ptr at once.
typedef std::function<KVynReader*(KVynSdkManager&)> MakeReaderMotionRoundTrip;
typedef std::function<KVynWriter*(KVynSdkManager&)> MakeWriterMotionRoundTrip;

// One row of the round-trip table. Rows are filled by position, so a new member has to go at the
// end or be added to each row, the two in the C3D test included.
struct FormatMotionRoundTrip {
    char const* mFixture;  // under the test data's motion folder
    char const* mExtension;
    MakeReaderMotionRoundTrip mReader;
    MakeWriterMotionRoundTrip mWriter;
    // Tells the kinds of rows apart for a reader of the table; the tests below do not branch on
    // it.
    bool mSkeleton;    // a skeleton format (else markers or nodes)
    // Handed to DumpScene for both scenes, so they are printed, and so compared, to the same
    // precision: 5 for the marker and node rows, 4 for the skeletons, 3 for C3D.
    int mDigits;       // what the format keeps of a value
    // Options other than the span, where the writer's own would drop what
    // the fixture holds (BRD writes gaps as samples unless told).
    std::function<void(KStreamOptionsMotion&)> mAdjust;
    // Null when mFixture names a file in the test data; otherwise the test writes this text to a
    // temporary file before reading it.
    char const* mText;  // the fixture itself, written under mFixture's name
};

// Segments of one frame count: a file's segments of other counts are
// written over the whole take.
char const kEvenVpmMotionRoundTrip[] =
    "Segment:\tHips\nFrames:\t3\nFrame Time:\t0.04\n"
    "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
    "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n"
    "1\t2\t3\t10\t20\t30\t100\t100\t100\n1.5\t2\t3\t11\t20\t30\t50\t100\t100\n"
    "2\t2\t-3\t12\t20\t30\t100\t100\t100\n\n"
    "Segment:\tHead\nFrames:\t3\nFrame Time:\t0.04\n"
    "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
    "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n"
    "0\t5\t0\t0\t0\t90\t100\t100\t100\n0\t5\t0\t0\t0\t91\t100\t100\t100\n"
    "0\t6\t0\t0\t0\t92\t100\t100\t100\n";

// Skeletons at 120 frames a second: the scene takes the file's rate, and
// the writers' defaults write the take at it.
char const kFastBvhMotionRoundTrip[] =
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
    "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
    "MOTION\nFrames: 5\nFrame Time: 0.00833333\n"
    "0 90 0 0 0 0 0 0 0\n1 91 2 10 20 30 5 0 0\n2 92 4 20 40 60 10 0 0\n"
    "3 91 6 25 45 65 12 1 0\n4 90 8 30 50 70 15 2 1\n";
// The counts in the header belong to the body: two segments, Hips and Spine, with rows numbered 1
// to 4 in both. Adding a frame means a row in each segment and a new NumFrames.
char const kFastHtrMotionRoundTrip[] =
    "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 2\nNumFrames 4\n"
    "DataFrameRate 120\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
    "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n"
    "Hips\tGLOBAL\nSpine\tHips\n[BasePosition]\nHips\t100\t900\t0\t0\t0\t0\t100\n"
    "Spine\t0\t100\t0\t0\t0\t60\t200\n"
    "[Hips]\n1\t0\t0\t0\t0\t0\t0\t1.0\n2\t10\t0\t0\t10\t0\t0\t1.0\n"
    "3\t20\t5\t0\t15\t0\t5\t1.0\n4\t30\t5\t2\t20\t3\t5\t1.0\n"
    "[Spine]\n1\t0\t0\t0\t0\t0\t0\t1.0\n2\t1\t2\t3\t0\t0\t30\t1.0\n"
    "3\t1\t2\t3\t5\t0\t35\t1.0\n4\t1\t2\t3\t10\t2\t40\t1.0\n[EndOfFile]\n";

// Serves the types built from the manager alone. The AOA row passes a second constructor argument
// and so brings its own lambdas.
template <class T>
MakeReaderMotionRoundTrip ReaderOfMotionRoundTrip() {
    return [](KVynSdkManager& pManager) -> KVynReader* { return new T(pManager); };
}
template <class T>
MakeWriterMotionRoundTrip WriterOfMotionRoundTrip() {
    return [](KVynSdkManager& pManager) -> KVynWriter* { return new T(pManager); };
}

// Reads pPath with the reader's own options into pScene; its error text on
// failure.
std::string ReadMotionRoundTrip(KVynSdkManager& pManager, FormatMotionRoundTrip const& pFormat,
                                std::string const& pPath, KVynScene& pScene) {
    // Of pFormat just mReader is used here, so the C3D test can pass rows whose other members do
    // not matter. The reader is declared before the options, so the options are released first on
    // every return.
    std::unique_ptr<KVynReader> lReader(pFormat.mReader(pManager));
    if (!lReader->FileOpen(pPath.c_str())) return "cannot open " + pPath;
    // The cast relies on the readers in the table being motion readers, whose options are
    // KStreamOptionsMotion.
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader->GetReadOptions(true)));
    if (!lOptions) return std::string("no options: ") + lReader->GetLastErrorString();
    if (!lReader->Read(pScene, lOptions.get())) return std::string("read: ") + lReader->GetLastErrorString();
    // An empty string means success, which lets callers write ASSERT_EQ("", ...) and see the error
    // text itself when the read fails.
    return std::string();
}

TEST(MotionRoundTrip, EveryFormatWithTheWritersDefaults) {
    FormatMotionRoundTrip const kFormats[] = {
        {"trc_walk_v4.trc", ".trc", ReaderOfMotionRoundTrip<KVynReaderMotionAnalysisTrc>(),
         WriterOfMotionRoundTrip<KVynWriterMotionAnalysisTrc>(), false, 5, nullptr, nullptr},
        {"aoa_walk.aoa", ".aoa",
         [](KVynSdkManager& pManager) -> KVynReader* { return new KVynReaderAdaptiveOptics(pManager, false); },
         [](KVynSdkManager& pManager) -> KVynWriter* { return new KVynWriterAdaptiveOptics(pManager, false); }, false,
         5, nullptr, nullptr},
        {"brd_two_trackers.brd", ".brd", ReaderOfMotionRoundTrip<KVynReaderAscension>(),
         WriterOfMotionRoundTrip<KVynWriterAscension>(), false, 5,
         [](KStreamOptionsMotion& pOptions) {
             // Turned off so that gaps are written as gaps; written as valid samples they would
             // come back as keys the first scene does not have.
             pOptions.SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOff);
         },
         nullptr},
        {"vpm_even.vpm", ".vpm", ReaderOfMotionRoundTrip<KVynReaderPuppeteer>(),
         WriterOfMotionRoundTrip<KVynWriterPuppeteer>(), false, 5, nullptr, kEvenVpmMotionRoundTrip},
        {"mov_walk.mov", ".mov", ReaderOfMotionRoundTrip<KVynReaderDravelonMov>(),
         WriterOfMotionRoundTrip<KVynWriterDravelonMov>(), false, 5, nullptr, nullptr},
        {"bvh_two_joints.bvh", ".bvh", ReaderOfMotionRoundTrip<KVynReaderBiovision>(),
         WriterOfMotionRoundTrip<KVynWriterBiovision>(), true, 4, nullptr, nullptr},
        {"htr_chain.htr", ".htr", ReaderOfMotionRoundTrip<KVynReaderMotionAnalysisHtr>(),
         WriterOfMotionRoundTrip<KVynWriterMotionAnalysisHtr>(), true, 4, nullptr, nullptr},
        {"bvh_120.bvh", ".bvh", ReaderOfMotionRoundTrip<KVynReaderBiovision>(),
         WriterOfMotionRoundTrip<KVynWriterBiovision>(), true, 4, nullptr, kFastBvhMotionRoundTrip},
        {"htr_120.htr", ".htr", ReaderOfMotionRoundTrip<KVynReaderMotionAnalysisHtr>(),
         WriterOfMotionRoundTrip<KVynWriterMotionAnalysisHtr>(), true, 4, nullptr, kFastHtrMotionRoundTrip},
    };
    // Declared outside the loop so that it stays in place for both reads and the write of each
    // format.
    vyntest::CurveFiltersOff lFilters;
    for (FormatMotionRoundTrip const& lFormat : kFormats) {
        SCOPED_TRACE(lFormat.mFixture);
        vyntest::TempDir lDir;
        // Each format gets its own manager, so nothing made for one row is around for the next;
        // the two scenes of a row share it.
        KVynSdkManager lManager;
        KVynScene* lFirst = lManager.CreateKVynScene();
        std::string lFixture = vyntest::DataPath(std::string("motion/") + lFormat.mFixture);
        // A directory apart from lDir, because the fixture and the written file bear the same
        // name. In one directory the writer would replace the file the first scene was read from.
        vyntest::TempDir lSourceDir;
        if (lFormat.mText) {
            lFixture = lSourceDir.File(lFormat.mFixture);
            ASSERT_TRUE(vyntest::WriteText(lFixture, lFormat.mText));
        }
        // An ASSERT here ends the whole test, so the rows after a format that cannot be read are
        // not tried. The comparisons at the end of the loop are EXPECTs and let the next format
        // run.
        ASSERT_EQ("", ReadMotionRoundTrip(lManager, lFormat, lFixture, *lFirst));
        // Written under the fixture's own name: the take is named after it.
        std::string const lBase = std::string(lFormat.mFixture).substr(0, std::string(lFormat.mFixture).rfind('.'));
        // For trc_walk_v4.trc the last dot is at index 11, so lBase is trc_walk_v4 and the
        // extension, which carries its own dot, is put back behind it.
        std::string const lPath = lDir.File(lBase + lFormat.mExtension);
        {
            // The block ends the life of the writer and its options before the file is opened
            // again for reading.
            std::unique_ptr<KVynWriter> lWriter(lFormat.mWriter(lManager));
            ASSERT_TRUE(lWriter->FileCreate(lPath.c_str()));
            vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lWriter->GetWriteOptions()));
            ASSERT_TRUE(lOptions);
            // The defaults leave the frame count unset. Were it set, the span would come from the
            // options and not from the scene's take, which is what this test is after.
            EXPECT_FALSE(lOptions->IsFrameCountSet());
            // Empty for the rows that give nullptr, and calling an empty std::function throws,
            // hence the check.
            if (lFormat.mAdjust) lFormat.mAdjust(*lOptions);
            ASSERT_TRUE(lWriter->Write(*lFirst, lOptions.get())) << lWriter->GetLastErrorString();
            // Closing is part of writing: its result is checked, and it has to come before the
            // read below so that the file is complete.
            ASSERT_TRUE(lWriter->FileClose());
        }
        KVynScene* lSecond = lManager.CreateKVynScene();
        ASSERT_EQ("", ReadMotionRoundTrip(lManager, lFormat, lPath, *lSecond));
        // The first scene is the expectation, so a mistake the reader makes alike on both files
        // does not show here; this compares the two reads, not the fixture's values.
        EXPECT_EQ(vyntest::DumpScene(*lFirst, lFormat.mDigits), vyntest::DumpScene(*lSecond, lFormat.mDigits));
        // The take is written at the scene's rate, so the file read back has to lead to the same
        // time mode as the fixture did.
        EXPECT_EQ(lFirst->GetGlobalTimeSettings()->GetTimeMode(), lSecond->GetGlobalTimeSettings()->GetTimeMode());
    }
}

// C3D has no text fixture: the TRC walk is read and written as C3D once,
// and that file goes round the table's way (C3D read, written with the
// writer's defaults, read again) in both of its forms.
TEST(MotionRoundTrip, C3dWithTheWritersDefaults) {
    vyntest::CurveFiltersOff lFilters;
    // One pass for each form of the file; lWrite takes lFloat by reference and so writes both
    // files of a pass in the same form.
    for (bool lFloat : {true, false}) {
        SCOPED_TRACE(lFloat ? "floating point" : "integer");
        vyntest::TempDir lDir;
        KVynSdkManager lManager;
        // The writer is left empty because TRC is just read here; calling it would throw.
        FormatMotionRoundTrip const lTrc = {"trc_walk_v4.trc", ".trc",
                                            ReaderOfMotionRoundTrip<KVynReaderMotionAnalysisTrc>(), nullptr, false, 5,
                                            nullptr, nullptr};
        // The fixture name is not looked up in the test data: the paths are given below, and this
        // row supplies the factories and the digits.
        FormatMotionRoundTrip const lC3d = {"c3d_walk.c3d", ".c3d", ReaderOfMotionRoundTrip<KVynReaderVicon>(),
                                            WriterOfMotionRoundTrip<KVynWriterVicon>(), false, 3, nullptr, nullptr};
        // ASSERT returns from the function it stands in, so the lambda has to return void, and a
        // failure inside it leaves the lambda but not the test. The read that follows each call
        // then fails its own ASSERT if no usable file was written.
        auto lWrite = [&](KVynScene& pScene, std::string const& pPath) {
            std::unique_ptr<KVynWriter> lWriter(lC3d.mWriter(lManager));
            ASSERT_TRUE(lWriter->FileCreate(pPath.c_str()));
            vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lWriter->GetWriteOptions()));
            ASSERT_TRUE(lOptions);
            EXPECT_FALSE(lOptions->IsFrameCountSet());
            // Set in both passes, so neither depends on which form the writer would choose by
            // itself.
            lOptions->SetOption(KStreamOptionsMotion::eExportC3DRealFormat, lFloat ? KStreamOptionsMotion::eOn
                                                                             : KStreamOptionsMotion::eOff);
            ASSERT_TRUE(lWriter->Write(pScene, lOptions.get())) << lWriter->GetLastErrorString();
            ASSERT_TRUE(lWriter->FileClose());
        };
        // A source of markers and nothing more: it is not compared, so what is lost in going from
        // TRC to C3D does not count against the round trip.
        KVynScene* lTrcScene = lManager.CreateKVynScene();
        ASSERT_EQ("", ReadMotionRoundTrip(lManager, lTrc, vyntest::DataPath("motion/trc_walk_v4.trc"), *lTrcScene));
        std::string const lFirstPath = lDir.File("c3d_walk.c3d");
        lWrite(*lTrcScene, lFirstPath);
        KVynScene* lFirst = lManager.CreateKVynScene();
        ASSERT_EQ("", ReadMotionRoundTrip(lManager, lC3d, lFirstPath, *lFirst));
        // A second directory lets both files be called c3d_walk.c3d. The take is named after the
        // file, so another name would make the dumps differ.
        vyntest::TempDir lAgain;
        std::string const lSecondPath = lAgain.File("c3d_walk.c3d");
        lWrite(*lFirst, lSecondPath);
        KVynScene* lSecond = lManager.CreateKVynScene();
        ASSERT_EQ("", ReadMotionRoundTrip(lManager, lC3d, lSecondPath, *lSecond));
        EXPECT_EQ(vyntest::DumpScene(*lFirst, lC3d.mDigits), vyntest::DumpScene(*lSecond, lC3d.mDigits));
    }
}

}  // namespace
