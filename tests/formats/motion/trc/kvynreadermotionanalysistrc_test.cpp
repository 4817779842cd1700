// The TRC reader and writer on the marker motion base: a hand-made file
// into a scene, the time-code file and its dialog, round trips through the
// writer, a hostile header, and seeded damage.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/trc/kvynfilemotionanalysistrc.h"
#include "formats/motion/trc/kvynreadermotionanalysistrc.h"
#include "formats/motion/trc/kvynwritermotionanalysistrc.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::MessageLog;

namespace {

using OptionsPtrReadermotionanalysistrc = std::unique_ptr<KStreamOptionsMotion, void (*)(KStreamOptionsMotion*)>;

// Takes ownership of options that a reader, a writer or KStreamOptionsMotionCreate made. They are
// released through Destroy(0), not delete. The cast is unchecked, so pass motion options only; a
// null pointer stays null, which lets a test check for a failed GetReadOptions.
OptionsPtrReadermotionanalysistrc OwnReadermotionanalysistrc(KStreamOptions* pOptions) {
    return OptionsPtrReadermotionanalysistrc(static_cast<KStreamOptionsMotion*>(pOptions), [](KStreamOptionsMotion* p) {
        if (p) p->Destroy(0);
    });
}

// The process-wide time-code switches, put back after each test.
class TrcReader : public ::testing::Test {
protected:
    // Saves both switches before the test body can change them. The message log is shared by the
    // process too, so it is emptied on both sides of a test.
    void SetUp() override {
        mLoad = KVynReaderMotionAnalysisTrc::smLoadTCFile;
        mDoNotAsk = KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile;
        MessageLog::Clear();
        mScene = mManager.CreateKVynScene();
    }
    void TearDown() override {
        // Several tests turn the time-code lookup off; without this the next test would inherit
        // that.
        KVynReaderMotionAnalysisTrc::smLoadTCFile = mLoad;
        KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile = mDoNotAsk;
        MessageLog::Clear();
    }
    // A copy of a fixture under a name of our own (the take's name).
    std::string Fixture(char const* pFixture, std::string const& pName) {
        // The copy lies in the temporary folder, so TimeCodeFileDialog can put a .tc file beside
        // it without touching the fixtures.
        std::string lPath = mDir.File(pName);
        EXPECT_TRUE(vyntest::WriteBytes(lPath, vyntest::ReadBytes(vyntest::DataPath(std::string("motion/") + pFixture))));
        return lPath;
    }

    // These starting values are replaced in SetUp by the real state of the switches.
    bool mLoad = true, mDoNotAsk = false;
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

TEST_F(TrcReader, ReadsAVersion4FileInMillimetres) {
    std::string lPath = Fixture("trc_walk_v4.trc", "walk.trc");
    KVynReaderMotionAnalysisTrc lReader(mManager);
    EXPECT_EQ("Motion Analysis TRC File Importer", std::string(lReader.GetDescription()));
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    // With true the options are filled from the file's header: start, frame count, rate and time
    // mode below all come from it.
    OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(lReader.GetReadOptions(true));
    ASSERT_TRUE(lOptions);
    EXPECT_NEAR(1.0, lOptions->GetStart().GetSecondDouble(), 1e-9);  // (101 - 1) / 100
    EXPECT_EQ(4, lOptions->GetFrameCount());
    EXPECT_DOUBLE_EQ(100.0, lOptions->GetFrameRate());
    // The plain rate of 100 is also matched to the time mode of the same rate.
    EXPECT_EQ(KTime::kFrames100, lOptions->GetTimeMode());
    // These are the defaults of the reader. The last of them matters below, where Head keeps its
    // position while unseen.
    for (auto lOption : {KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eImportAsOpticalSegments,
                         KStreamOptionsMotion::eImportSetOccludedToLastValidPosition})
        EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions->GetOption(lOption));
    EXPECT_EQ(KStreamOptionsMotion::eNotSet, lOptions->GetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded));

    ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
    // CheckScene describes what is wrong with a scene, so an empty text means it is sound.
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
    // The markers are grouped under this one node, which the reader creates.
    KVynNode* lRoot = vyntest::ChildNamed(*mScene, "TRC:optical");
    ASSERT_NE(nullptr, lRoot);
    vyntest::ReadTracks lRead = vyntest::TracksOf(lRoot);
    ASSERT_EQ((std::vector<std::string>{"Left_Knee", "Head", "*Unnamed_3"}), lRead.mNames);
    // The take is named after the file, without its extension.
    EXPECT_STREQ("walk", mScene->GetCurrentTakeName());
    KVynTakeInfo* lInfo = mScene->GetTakeInfo("walk");
    ASSERT_NE(nullptr, lInfo);
    EXPECT_NEAR(1.0, lInfo->mLocalTimeSpanStart.GetSecondDouble(), 1e-9);
    // The span ends on the last frame, not one past it: 1.0 + (4 - 1) / 100 = 1.03.
    EXPECT_NEAR(1.03, lInfo->mLocalTimeSpanStop.GetSecondDouble(), 1e-9);

    // Millimetres to centimetres; Head unseen in frames 2 and 3 keeps its
    // frame-1 position there, occluded.
    ASSERT_EQ(4u, lRead.mTracks[1].size());
    EXPECT_NEAR(1.0, lRead.mTracks[0][0][0], 1e-6);
    EXPECT_NEAR(3.3, lRead.mTracks[0][3][2], 1e-5);
    // The index counts from 0, so 1 and 2 are the file's frames 2 and 3.
    for (int f : {1, 2}) {
        EXPECT_NEAR(10.0, lRead.mTracks[1][f][0], 1e-5);
        EXPECT_NEAR(150.0, lRead.mTracks[1][f][1], 1e-4);
        EXPECT_NEAR(-0.5, lRead.mTracks[1][f][2], 1e-6);
        // The fourth component of a sample is its occlusion flag, which stays 1 even though the
        // position was filled in.
        EXPECT_EQ(1.0, lRead.mTracks[1][f][3]);
    }
    // In the last frame Head is seen again, so the flag has to fall back to 0.
    EXPECT_EQ(0.0, lRead.mTracks[1][3][3]);
    // The second sample of the third marker: one frame of 0.01 s after the start at 1.0.
    EXPECT_NEAR(1.01, lRead.mTimes[2][1].GetSecondDouble(), 1e-9);
}

TEST_F(TrcReader, ReadsAVersion3FileWithCarriageReturns) {
    std::string lPath = Fixture("trc_jump_v3_cm.trc", "jump.trc");
    KVynReaderMotionAnalysisTrc lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(lReader.GetReadOptions(false));
    ASSERT_TRUE(lOptions);
    // Version 3 has no start frame field, so the start is 0.
    EXPECT_EQ(0, lOptions->GetStart().Get());
    // The option is changed between GetReadOptions and Read, since Read is where it takes effect.
    lOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
    vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*mScene, "TRC:optical"));
    ASSERT_EQ((std::vector<std::string>{"Hip", "Toe"}), lRead.mNames);
    EXPECT_NEAR(1.5, lRead.mTracks[0][0][0], 1e-6);  // centimetres as they stand
    // Option 6 off: the unseen Toe sits at the origin.
    EXPECT_EQ(0.0, lRead.mTracks[1][1][0]);
    // The flag alone tells an unseen marker from one that really stands at the origin.
    EXPECT_EQ(1.0, lRead.mTracks[1][1][3]);
    EXPECT_NEAR(11.0, lRead.mTracks[1][2][0], 1e-6);
}

// GetTCFileTimecode is static and works on an open file, so this table needs neither a reader nor
// the fixture above.
TEST(TrcTimeCode, Table) {
    struct Row {
        char const* mText;
        bool mOk;
        int mH, mM, mS, mF, mMode;
    };
    // A time-code file has three lines: the time, the kind and the rate. EBU counts frames 0 to
    // 24, so 24 passes even with a written rate of 30, and 25 is refused. The system clock is
    // matched in any case, and its rate need not be exact: 60.5 selects the mode for 60 and lets
    // frame 60 pass, while 17 is near no mode and is refused.
    Row const lRows[] = {
        {"10:00:00:00\nSMPTE\n30\n", true, 10, 0, 0, 0, KTime::kFrames30},
        {"01:02:03:04\nSMPTE drop\n29.97\n", true, 1, 2, 3, 4, KTime::kNtscDropFrame},
        {"00:00:05\nSMPTE\n24\n", true, 0, 0, 5, 0, KTime::kFrames24},  // frames absent: 0
        {"00:00:01:24\nEBU\n30\n", true, 0, 0, 1, 24, KTime::kPal},    // EBU is 25 whatever the rate
        {"00:00:02:10\nsystem clock\n120\n", true, 0, 0, 2, 10, KTime::kFrames120},
        {"00:00:00:60\nSystem Clock\n60.5\n", true, 0, 0, 0, 60, KTime::kFrames60},
        {"00:00:01:25\nEBU\n25\n", false, 0, 0, 0, 0, 0},
        {"00:00:00:31\nSMPTE\n30\n", false, 0, 0, 0, 0, 0},
        {"00:00:00:-1\nSMPTE\n30\n", false, 0, 0, 0, 0, 0},
        {"10:00:00:00\nsmpte\n30\n", false, 0, 0, 0, 0, 0},  // SMPTE and EBU are exact
        {"00:00:02:10\nSystem Clock\n17\n", false, 0, 0, 0, 0, 0},  // a rate of no mode
        {"10:00:00:00\nLTC\n30\n", false, 0, 0, 0, 0, 0},
        {"10:00:00:00\nSMPTE\n", false, 0, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0, 0},
    };
    vyntest::TempDir lDir;
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mText);
        std::string lPath = lDir.File("code.tc");
        ASSERT_TRUE(vyntest::WriteText(lPath, lRow.mText));
        // The caller opens and closes the file; the function just reads from it.
        FILE* lFile = fopen(lPath.c_str(), "rt");
        ASSERT_NE(nullptr, lFile);
        // No row expects this tick count, so a success that forgot to set the time would fail the
        // comparison.
        KTime lTime(12345);
        ASSERT_EQ(lRow.mOk, KVynReaderMotionAnalysisTrc::GetTCFileTimecode(lFile, lTime));
        fclose(lFile);
        if (!lRow.mOk) continue;
        KTime lExpected;
        // The expected time goes through KTime's own conversion, so the table checks the parsing
        // and the choice of mode. The check after the loop ties that conversion to a known number
        // of ticks.
        lExpected.SetTime(lRow.mH, lRow.mM, lRow.mS, lRow.mF, 0, lRow.mMode);
        EXPECT_EQ(lExpected.Get(), lTime.Get());
    }
    // Ten hours at 30 frames per second.
    KTime lTen;
    lTen.SetTime(10, 0, 0, 0, 0, KTime::kFrames30);
    EXPECT_EQ(10 * KTime::kOneHour, lTen.Get());
    // A long first line does not spill into the kind.
    std::string lPath = lDir.File("long.tc");
    // The first line is 11 + 400 + 5 = 416 characters long and ends in a kind of its own. If its
    // tail were taken for the second line, the real "SMPTE" would be read as the rate.
    ASSERT_TRUE(vyntest::WriteText(lPath, "01:00:00:00" + std::string(400, ' ') + "SMPTE\nSMPTE\n30\n"));
    FILE* lFile = fopen(lPath.c_str(), "rt");
    KTime lTime;
    EXPECT_TRUE(KVynReaderMotionAnalysisTrc::GetTCFileTimecode(lFile, lTime));
    fclose(lFile);
    // The blanks and the word after the time are ignored, leaving one hour exactly.
    EXPECT_EQ(KTime::kOneHour, lTime.Get());
}

// The time-code file is found by name: walk.tc beside walk.trc. smLoadTCFile decides whether it is
// looked for at all, smDoNotAskForTCFile whether the user is asked first, and a loaded time
// replaces the start in the options.
TEST_F(TrcReader, TimeCodeFileDialog) {
    std::string lPath = Fixture("trc_walk_v4.trc", "walk.trc");
    ASSERT_TRUE(vyntest::WriteText(mDir.File("walk.tc"), "10:00:00:00\nSMPTE\n30\n"));
    KTime lTen;
    lTen.SetTime(10, 0, 0, 0, 0, KTime::kFrames30);

    // The first two switches and the answer go in; mAsked, mLoaded and mLoadAfter are what must
    // come out.
    struct Row {
        char const* mWhat;
        bool mLoad, mDoNotAsk;
        int mAnswer;             // -1: the callback's default
        bool mCallbackSetsDoNotAsk;
        bool mAsked, mLoaded, mLoadAfter;
    };
    // Rows three and four both answer no. Just the fourth also asks not to be asked again, and
    // that turns smLoadTCFile off, so the refusal holds for later files. In the fifth row no
    // dialog appears, so the prepared answer 2 has no effect and the file is loaded.
    Row const lRows[] = {
        {"the default answer loads", true, false, -1, false, true, true, true},
        {"yes loads", true, false, 1, false, true, true, true},
        {"no keeps the header's start", true, false, 2, false, true, false, true},
        {"no, and do not ask again", true, false, 2, true, true, false, false},
        {"not asked when told so", true, true, 2, false, false, true, true},
        {"not looked for", false, false, 1, false, false, false, false},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        KVynReaderMotionAnalysisTrc::smLoadTCFile = lRow.mLoad;
        KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile = lRow.mDoNotAsk;
        // Cleared for each row, so the entry count below belongs to this row alone.
        MessageLog::Clear();
        MessageLog::Get().mAnswer = lRow.mAnswer;
        // The callback sets the switch while the dialog is up, so GetTimeOffset has to look at it
        // again after the answer. That is what separates the fourth row from the third.
        if (lRow.mCallbackSetsDoNotAsk) MessageLog::Get().mSetOnCall = &KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile;

        KVynReaderMotionAnalysisTrc lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        // Options whose first message callback records the dialog.
        OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(KStreamOptionsMotionCreate());
        lOptions->SetMessageCallback(0, MessageLog::Record);
        KTime lHeaderStart;
        // GetTimeOffset is called without reading the header, so the start it would have given,
        // (101 - 1) / 100 = 1 s, is put in by hand.
        lHeaderStart.SetSecondDouble(1.0);
        lOptions->SetStart(lHeaderStart);
        lReader.GetTimeOffset(lOptions.get());

        // The count comes first, and stops the test if it is wrong, because the first entry is
        // read next.
        ASSERT_EQ(lRow.mAsked ? 1u : 0u, MessageLog::Get().mEntries.size());
        if (lRow.mAsked) {
            MessageLog::Entry const& lEntry = MessageLog::Get().mEntries[0];
            EXPECT_EQ("Time Code File", lEntry.mCaption);
            EXPECT_EQ("Load walk.tc?", lEntry.mText);
            EXPECT_EQ("Yes", lEntry.mButton1);
            EXPECT_EQ("No", lEntry.mButton2);
        }
        // If the file is not loaded, the start must be exactly the one set before the call.
        EXPECT_EQ(lRow.mLoaded ? lTen.Get() : lHeaderStart.Get(), lOptions->GetStart().Get());
        EXPECT_EQ(lRow.mLoadAfter, KVynReaderMotionAnalysisTrc::smLoadTCFile);
    }

    // An invalid time-code file is reported; the start stays.
    KVynReaderMotionAnalysisTrc::smLoadTCFile = true;
    // With asking turned off, the single entry expected below can only be the error message:
    // switching off the question does not silence the error.
    KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile = true;
    MessageLog::Clear();
    // Frame 25 does not exist at 25 frames per second, as in the table of TrcTimeCode.
    ASSERT_TRUE(vyntest::WriteText(mDir.File("walk.tc"), "00:00:01:25\nEBU\n25\n"));
    KVynReaderMotionAnalysisTrc lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(KStreamOptionsMotionCreate());
    lOptions->SetMessageCallback(0, MessageLog::Record);
    lReader.GetTimeOffset(lOptions.get());
    ASSERT_EQ(1u, MessageLog::Get().mEntries.size());
    EXPECT_EQ("Time Code File", MessageLog::Get().mEntries[0].mCaption);
    EXPECT_EQ("walk.tc is invalid", MessageLog::Get().mEntries[0].mText);
    EXPECT_EQ("Ok", MessageLog::Get().mEntries[0].mButton1);
    // Freshly created options start at 0, and the bad file must not move that.
    EXPECT_EQ(0, lOptions->GetStart().Get());

    // Through GetReadOptions with no callback set: the default answer loads.
    ASSERT_TRUE(vyntest::WriteText(mDir.File("walk.tc"), "10:00:00:00\nSMPTE\n30\n"));
    // Asking is on again, but these options come from the reader with no callback to answer, so
    // the default of yes must apply. The header would give 1 second; ten hours shows that the
    // time-code file won.
    KVynReaderMotionAnalysisTrc::smDoNotAskForTCFile = false;
    OptionsPtrReadermotionanalysistrc lRead = OwnReadermotionanalysistrc(lReader.GetReadOptions(true));
    ASSERT_TRUE(lRead);
    EXPECT_EQ(lTen.Get(), lRead->GetStart().Get());
}

// Scene to writer to reader to scene: positions within the file's 1e-5 mm,
// the start through OrigDataStartFrame, the frame count, occlusion kept.
TEST_F(TrcReader, RoundTripThroughTheWriter) {
    // Each name changes on the way: the writer drops "Model:", and the blank in "Toe Tip" is
    // written as it stands but read back as an underscore.
    std::vector<std::string> const lNames = {"Model:Hip", "Toe Tip"};
    vyntest::MarkerTracks lTracks(2);
    for (int f = 0; f < 6; ++f) {
        lTracks[0].push_back(KVynVector4(1.5 + f * 0.125, 90.0 - f, -2.0 + f * 0.01, 0.0));
        // Z is large and constant while Y moves in steps of 0.001, which tests the range and the
        // digits of the printed numbers. Frames 2 and 3 are occluded, with seen frames on both
        // sides.
        lTracks[1].push_back(KVynVector4(-10.0 * f, 0.001 * f, 12345.678, f == 2 || f == 3 ? 1.0 : 0.0));
    }
    KTime lStart;
    lStart.SetSecondDouble(0.5);
    vyntest::BuildMarkerScene(mManager, *mScene, lNames, lTracks, "walk", lStart, 30.0);

    std::string lPath = mDir.File("walk.trc");
    KVynWriterMotionAnalysisTrc lWriter(mManager);
    EXPECT_EQ("Motion Analysis TRC File Exporter", std::string(lWriter.GetDescription()));
    ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
    OptionsPtrReadermotionanalysistrc lWriteOptions = OwnReadermotionanalysistrc(lWriter.GetWriteOptions());
    // The defaults matter here: gaps are not exported as valid data, so the occluded samples leave
    // empty fields.
    EXPECT_EQ(KStreamOptionsMotion::eOn, lWriteOptions->GetOption(KStreamOptionsMotion::eUnusedSegments));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lWriteOptions->GetOption(KStreamOptionsMotion::eExportGapsAsValidData));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lWriteOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition));
    // Start, frame count and rate are set by hand to match the scene built above.
    lWriteOptions->SetStart(lStart);
    lWriteOptions->SetFrameCount(6);
    lWriteOptions->SetTimeMode(0, 30.0);
    ASSERT_TRUE(lWriter.Write(*mScene, lWriteOptions.get()));
    // Closing first makes sure the whole text is on disk before it is read.
    ASSERT_TRUE(lWriter.FileClose());
    std::string const lText = vyntest::ReadText(lPath);
    // The start of 0.5 s at 30 frames a second is frame 0.5 * 30 + 1 = 16.
    EXPECT_NE(std::string::npos, lText.find("30.00\t30.00\t6\t2\tmm\t30.00\t16\t6\t\n"));
    EXPECT_NE(std::string::npos, lText.find("Frame#\tTime\tHip\t\t\tToe Tip\t\t\t\n"));
    EXPECT_NE(std::string::npos, lText.find("\n3\t0.567\t17.50000\t880.00000\t-19.80000\t\t\t \n"));

    KVynScene* lBack = mManager.CreateKVynScene();
    KVynReaderMotionAnalysisTrc lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrReadermotionanalysistrc lReadOptions = OwnReadermotionanalysistrc(lReader.GetReadOptions(true));
    ASSERT_TRUE(lReadOptions);
    EXPECT_EQ(6, lReadOptions->GetFrameCount());
    // The way back from the header: (16 - 1) / 30 = 0.5.
    EXPECT_NEAR(0.5, lReadOptions->GetStart().GetSecondDouble(), 1e-9);
    ASSERT_TRUE(lReader.Read(*lBack, lReadOptions.get()));
    EXPECT_EQ("", vyntest::CheckScene(*lBack));
    vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*lBack, "TRC:optical"));
    ASSERT_EQ((std::vector<std::string>{"Hip", "Toe_Tip"}), lRead.mNames);
    for (int m = 0; m < 2; ++m) {
        ASSERT_EQ(6u, lRead.mTracks[m].size());
        for (int f = 0; f < 6; ++f) {
            SCOPED_TRACE(std::to_string(m) + "/" + std::to_string(f));
            // The time column has three decimals, and 0.567 is about 3e-4 off from 0.5 + 2 / 30. A
            // tolerance of 1e-9 thus holds only if key times come from the frame and the rate, not
            // from that column.
            EXPECT_NEAR(0.5 + f / 30.0, lRead.mTimes[m][f].GetSecondDouble(), 1e-9);
            // Occluded samples keep the last position seen (option 6).
            int const lFrom = lTracks[m][f][3] > 0.5 ? 1 : f;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(lTracks[m][lFrom][c], lRead.mTracks[m][f][c], 1e-6 + 1e-6 * std::fabs(lTracks[m][lFrom][c]));
            // The position is filled in over the gap, but the flag must come back as it was
            // written.
            EXPECT_EQ(lTracks[m][f][3], lRead.mTracks[m][f][3]);
        }
    }
}

// Read, export the markers, read again: the scenes print alike.
TEST_F(TrcReader, RoundTripKeepsTheReadScene) {
    // Nothing but the TRC file should set the start here, so no time-code file is looked for.
    KVynReaderMotionAnalysisTrc::smLoadTCFile = false;
    std::string lFirst = Fixture("trc_walk_v4.trc", "walk.trc");
    KVynReaderMotionAnalysisTrc lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lFirst.c_str()));
    OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(lReader.GetReadOptions(true));
    ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
    KVynNode* lRoot = vyntest::ChildNamed(*mScene, "TRC:optical");
    // The nodes just read are selected so that the writer exports them.
    for (int i = 0; i < lRoot->GetChildCount(); ++i) lRoot->GetChild(i)->SetSelected(true);

    // A second folder lets the new file keep the name walk.trc. The take is named after the file,
    // so another name would make the two scenes differ.
    vyntest::TempDir lOther;
    std::string lSecond = lOther.File("walk.trc");
    KVynExporter lExporter(mManager);
    // The front is used in steps: path, format, then the two parts of file creation, and only then
    // are the options requested.
    ASSERT_TRUE(lExporter.Initialize(lSecond.c_str()));
    lExporter.SetFileFormat(KVynExporter::kMotionAnalysisTrc);
    ASSERT_TRUE(lExporter.FileCreatePart1());
    ASSERT_TRUE(lExporter.FileCreatePart2());
    // The exporter owns its options, so they are not replaced but overwritten below with the ones
    // from the first read. That carries over its start, frame count and rate.
    KStreamOptions* lExportOptions = lExporter.GetExportOptions();
    ASSERT_NE(nullptr, lExportOptions);
    *static_cast<KStreamOptionsMotion*>(lExportOptions) = *lOptions;
    ASSERT_TRUE(lExporter.Export(*mScene, lExportOptions));
    // Options from the exporter go back to it instead of through Destroy, and the importer's are
    // handled the same way below.
    lExporter.ReleaseExportOptions(lExportOptions);
    lExporter.FileClose();

    KVynScene* lBack = mManager.CreateKVynScene();
    KVynImporter lImporter(mManager);
    ASSERT_TRUE(lImporter.Initialize(lSecond.c_str()));
    lImporter.SetFileFormat(KVynImporter::kMotionAnalysisTrc);
    ASSERT_TRUE(lImporter.FileOpen());
    // Parsing the file fills in the start, frame count and rate that the import needs.
    KStreamOptions* lImportOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lImportOptions);
    ASSERT_TRUE(lImporter.Import(*lBack, lImportOptions));
    lImporter.ReleaseImportOptions(lImportOptions);
    lImporter.FileClose();
    // The selection was made for the export only; it is undone so that it cannot be what tells the
    // two scenes apart.
    for (int i = 0; i < lRoot->GetChildCount(); ++i) lRoot->GetChild(i)->SetSelected(false);
    // Comparing whole dumps covers names, keys and take in one go, beyond the positions the test
    // above checks.
    EXPECT_EQ(vyntest::DumpScene(*mScene), vyntest::DumpScene(*lBack));
}

TEST_F(TrcReader, HostileHeadersAndLines) {
    KVynReaderMotionAnalysisTrc::smLoadTCFile = false;
    // A node that was there before gives the dump some content that a failed read could spoil.
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    std::string const lBefore = vyntest::DumpScene(*mScene);

    // NumFrames 2^31: no options, no read, no allocation.
    {
        std::string lPath = Fixture("trc_numframes_2e31.trc", "huge.trc");
        KVynReaderMotionAnalysisTrc lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        // The unusable count must make GetReadOptions return null, with the file named as
        // corrupted, instead of options holding a wrapped number.
        EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
        EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
        OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(KStreamOptionsMotionCreate());
        // Valid options made by hand do not get around the header: Read has to check the file's
        // own counts and refuse again.
        lOptions->SetFrameCount(5);
        EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
        EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
        // The refusal must come before the scene is touched, so no group node or take is left
        // behind.
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
    }

    // Points beyond the named markers get nodes of their own, numbered on.
    {
        // The header promises one marker, but the first frame line has nine values, that is three
        // points. The second frame line has one point, so the two added markers are missing there.
        std::string lPath = mDir.File("wide.trc");
        ASSERT_TRUE(vyntest::WriteText(lPath,
                                       "PathFileType\t3\t(X/Y/Z)\twide\nDataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\n"
                                       "30\t30\t2\t1\tcm\nFrame#\tTime\tA\n\t\tX1\tY1\tZ1\n\n"
                                       "1\t0\t1\t2\t3\t4\t5\t6\t7\t8\t9 \n2\t0.033\t1\t2\t3\n"));
        KVynReaderMotionAnalysisTrc lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(lReader.GetReadOptions(true));
        ASSERT_TRUE(lOptions);
        // A scene of its own keeps the markers apart from the "Kept" node, and it is destroyed at
        // the end of the block.
        KVynScene* lScene = mManager.CreateKVynScene();
        ASSERT_TRUE(lReader.Read(*lScene, lOptions.get()));
        EXPECT_EQ("", vyntest::CheckScene(*lScene));
        vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*lScene, "TRC:optical"));
        // The added nodes are numbered by their place among all markers, so the first of them is
        // 2.
        ASSERT_EQ((std::vector<std::string>{"A", "*Unnamed_2", "*Unnamed_3"}), lRead.mNames);
        // The third point of frame 1 begins with the seventh value; the unit is cm, so 7 stays 7.
        EXPECT_NEAR(7.0, lRead.mTracks[2][0][0], 1e-6);
        // Missing from frame 2: keyed at the origin, occluded.
        EXPECT_EQ(1.0, lRead.mTracks[2][1][3]);
        // The marker was seen in frame 1, but it had no field at all in frame 2. It does not keep
        // its last position, unlike Head in the version 4 fixture, whose fields were there but
        // empty.
        EXPECT_EQ(0.0, lRead.mTracks[2][1][0]);
        mManager.DestroyKVynScene(lScene, true);
    }
}

TEST_F(TrcReader, WriterErrors) {
    // One marker with one frame is enough: the errors below are about the file, not the data.
    vyntest::BuildMarkerScene(mManager, *mScene, {"A"}, {{KVynVector4(1, 2, 3, 0)}}, "t", KTime(0), 30.0);
    KVynWriterMotionAnalysisTrc lWriter(mManager);
    std::string const lMissing = mDir.File("no/such/dir/out.trc");
    // The folders on the path do not exist, and the writer is expected to report that instead of
    // creating them.
    EXPECT_FALSE(lWriter.FileCreate(lMissing.c_str()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
    EXPECT_EQ("Cannot open file \"" + lMissing + "\" for writing.", std::string(lWriter.GetLastErrorString()));

    // A full disk is a failed write, not a success.
    if (!lWriter.FileCreate("/dev/full")) GTEST_SKIP() << "no /dev/full";
    OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(lWriter.GetWriteOptions());
    // One frame is so little text that it may fit in a buffer, so Write has to flush before it can
    // claim success.
    lOptions->SetFrameCount(1);
    lOptions->SetTimeMode(0, 30.0);
    EXPECT_FALSE(lWriter.Write(*mScene, lOptions.get()));
    EXPECT_EQ(KVynWriter::eOutOfDiskSpace, lWriter.GetLastErrorID());
    // The lost data was already reported by Write, so closing afterwards still succeeds.
    EXPECT_TRUE(lWriter.FileClose());
}

// Damaged copies of the fixtures: success or error 0, never a crash; the
// scene stays sound, and a failed read leaves it as it was.
TEST_F(TrcReader, SeededDamage) {
    KVynReaderMotionAnalysisTrc::smLoadTCFile = false;
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    // The seed is fixed, so the generator gives the same sequence on each run and a failing round
    // can be repeated.
    std::mt19937 lRandom(120103u);
    int lRead = 0, lRefused = 0;
    for (char const* lFixture : {"trc_walk_v4.trc", "trc_jump_v3_cm.trc"}) {
        std::vector<uint8_t> const lBytes = vyntest::ReadBytes(vyntest::DataPath(std::string("motion/") + lFixture));
        // A missing fixture would otherwise be turned into sixty files damaged from nothing.
        ASSERT_FALSE(lBytes.empty());
        for (int lRound = 0; lRound < 60; ++lRound) {
            std::string lPath = mDir.File("d" + std::to_string(lRound) + ".trc");
            // Each round damages a new copy of the whole fixture, while the generator runs on, so
            // damage does not add up but differs from round to round.
            ASSERT_TRUE(vyntest::WriteBytes(lPath, vyntest::DamageText(lBytes, lRandom)));
            // A new scene for each round, with one node in it, so a read cannot be affected by
            // what an earlier round left.
            KVynScene* lScene = mManager.CreateKVynScene();
            lScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
            std::string const lBefore = vyntest::DumpScene(*lScene);
            KVynReaderMotionAnalysisTrc lReader(mManager);
            // Opening does not judge the content, so it has to succeed for damaged text as well;
            // the refusal comes later.
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
            OptionsPtrReadermotionanalysistrc lOptions = OwnReadermotionanalysistrc(lReader.GetReadOptions(true));
            if (!lOptions) {
                EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
                // If the header was refused, Read is still tried with options made by hand, so it
                // meets the damaged header too instead of being spared.
                lOptions = OwnReadermotionanalysistrc(KStreamOptionsMotionCreate());
                lOptions->SetFrameCount(3);
            }
            // Either outcome is allowed. What counts is that a refusal names the file as corrupted
            // and leaves the dump as it was.
            if (lReader.Read(*lScene, lOptions.get())) {
                ++lRead;
            } else {
                ++lRefused;
                EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
                EXPECT_EQ(lBefore, vyntest::DumpScene(*lScene));
            }
            // This is checked after success and failure alike: a read that accepted damaged text
            // must still build a sound scene.
            EXPECT_EQ("", vyntest::CheckScene(*lScene)) << lRound;
            mManager.DestroyKVynScene(lScene, true);
            remove(lPath.c_str());
        }
    }
    // Both outcomes must occur at least once over the 120 files; otherwise the damage would be too
    // mild or too harsh and one branch above would go untested.
    EXPECT_GT(lRead, 0);
    EXPECT_GT(lRefused, 0);
}

}  // namespace
