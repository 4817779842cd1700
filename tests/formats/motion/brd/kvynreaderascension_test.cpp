// The BRD reader: lines gathered per tracker in frame order (later lines
// winning), the range and rate from the file, missing samples held or
// zeroed and occluded, quaternions turned into Euler keys, one bad line or
// an impossible range refusing the file, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "formats/motion/brd/kvynreaderascension.h"
#include "formats/motion/common/knodeentry.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Translation, rotation and occlusion of a node's current take.
std::vector<KFCurve*> Channels(KVynNode* pNode) {
    // Callers index the result by position: 0 to 2 translation, 3 to 5 rotation with Z at 5, and 6
    // occlusion. The take node is used unchecked, so the node must already have a current take.
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    return {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
            lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
            lTake->GetOcclusion()};
}

// Builds one BRD line with only X free in the position; the quaternion text is in x y z w order. A
// negative pTime stands for pFrame / 100, so Line(109, 1, 0) is stamped 1.09 s and ends in "1
// 90000".
std::string Line(int pFrame, int pTracker, double pX, char const* pQuaternion = "0 0 0 1", double pTime = -1) {
    std::ostringstream lText;
    double const lTime = pTime < 0 ? pFrame / 100.0 : pTime;
    long const lSeconds = static_cast<long>(lTime);
    // The stamp is split into whole seconds and microseconds. Adding 0.5 before the cast rounds
    // the fraction, as a product falling just under a whole number would otherwise lose a
    // microsecond.
    lText << pFrame << " " << pTracker << " P " << pX << " 0 0 Q " << pQuaternion << " " << lSeconds << " "
          << static_cast<long>((lTime - lSeconds) * 1000000.0 + 0.5) << "\n";
    return lText.str();
}

using OptionsPtrReaderascension = vyntest::MotionOptionsPtr;

class BrdRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
    }
    // Writes the text to a file in the temporary directory and opens it with a new reader, so
    // nothing parsed from an earlier file carries over. True says nothing about the contents:
    // RefusedFiles opens its bad files successfully and sees them refused only when the options
    // are asked for.
    bool Open(std::string const& pText, char const* pName = "track") {
        std::string const lPath = mDir.File(std::string(pName) + ".brd");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        mReader.reset(new KVynReaderAscension(mManager));
        return mReader->FileOpen(lPath.c_str());
    }
    // Takes the options the file itself suggests, lets pAdjust change them, then reads into
    // mScene. False can come from the open, from a refused file (null options) or from the read,
    // so callers print the reader's last error.
    bool Read(std::string const& pText, void (*pAdjust)(KStreamOptionsMotion&) = nullptr) {
        if (!Open(pText)) return false;
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        if (!mOptions) return false;
        if (pAdjust) pAdjust(*mOptions);
        return mReader->Read(*mScene, mOptions.get());
    }
    // The reader puts its markers under one node of its own, expected as the scene root's first
    // child. Null means nothing was read; a test that adds its own node first gets that node here
    // instead.
    KVynNode* Root() { return mScene->GetRootNode()->GetChildCount() ? mScene->GetRootNode()->GetChild(0) : nullptr; }

    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read or written
    vyntest::TempDir mDir;
    // Declared before the reader, which is constructed from it: members are destroyed in reverse
    // order, so the reader goes first.
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    std::unique_ptr<KVynReaderAscension> mReader;
    OptionsPtrReaderascension mOptions;
};

TEST_F(BrdRead, TrackersSortedFramesOrderedLaterLinesWin) {
    ASSERT_TRUE(Read(vyntest::ReadText(vyntest::DataPath("motion/brd_two_trackers.brd"))))
        << mReader->GetLastErrorString();
    // Frames 0 to 9 inclusive.
    EXPECT_EQ(10, mOptions->GetFrameCount());
    EXPECT_NEAR(100.0, mOptions->GetFrameRate(), 1e-6);
    EXPECT_EQ(0, mOptions->GetStart().Get());
    // The checks below depend on these two defaults: the first gives the root its "reference"
    // name, the second makes the missing frame hold a pose instead of falling to the origin.
    EXPECT_EQ(KStreamOptionsMotion::eOff, mOptions->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments));
    EXPECT_EQ(KStreamOptionsMotion::eOn,
              mOptions->GetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition));

    KVynNode* lRoot = Root();
    ASSERT_NE(nullptr, lRoot);
    EXPECT_STREQ("BRD:reference", lRoot->GetNameWithoutNameSpacePrefix().ToChars());
    ASSERT_EQ(2, lRoot->GetChildCount());
    // Trackers 3 and 1 come as Marker1 then Marker3.
    EXPECT_STREQ("Marker1", lRoot->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_STREQ("Marker3", lRoot->GetChild(1)->GetNameWithoutNameSpacePrefix().ToChars());
    ASSERT_NE(nullptr, lRoot->GetChild(0)->GetMarker());

    std::vector<KFCurve*> lOne = Channels(lRoot->GetChild(0));
    std::vector<KFCurve*> lThree = Channels(lRoot->GetChild(1));
    // Each channel has a key for all ten frames, the one without a line included, so a key index
    // is also a frame number in the loop below.
    for (KFCurve* lCurve : lOne) ASSERT_EQ(10, lCurve->KeyGetCount());
    for (int f = 0; f < 10; ++f) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(f / 100.0, lOne[0]->KeyGet(f).GetTime().GetSecondDouble(), 1e-9);
        // Tracker 1 has no frame 5: option 6 holds frame 4's pose, occluded.
        EXPECT_FLOAT_EQ(f == 5 ? 4.0f : static_cast<float>(f), lOne[0]->KeyGet(f).GetValue());
        EXPECT_FLOAT_EQ(f == 5 ? 1.0f : 0.0f, lOne[6]->KeyGet(f).GetValue());
        // Occlusion is a flag and has to step at its keys; cubic keys would give fractions between
        // 0 and 1 around frame 5.
        EXPECT_EQ(KFCURVE_INTERPOLATION_CONSTANT, lOne[6]->KeyGet(f).GetInterpolation());
        EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, lOne[0]->KeyGet(f).GetInterpolation());
        // The later line for tracker 3, frame 2 wins, with its quarter turn
        // about Z.
        EXPECT_FLOAT_EQ(f == 2 ? 99.0f : 10.0f + f, lThree[0]->KeyGet(f).GetValue());
        EXPECT_NEAR(f == 2 ? 90.0 : 0.0, lThree[5]->KeyGet(f).GetValue(), 1e-4);
        EXPECT_FLOAT_EQ(0.0f, lThree[6]->KeyGet(f).GetValue());
    }
    // The take is named after the file without its extension, here the default name given to Open.
    KVynTakeInfo* lInfo = mScene->GetTakeInfo(KString("track"));
    ASSERT_NE(nullptr, lInfo);
    // The span stops on the last frame's own time, 9 / 100, not one frame later at 0.10.
    EXPECT_NEAR(0.09, lInfo->mLocalTimeSpanStop.GetSecondDouble(), 1e-9);
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// Start, range and rate as the file gives them.
TEST_F(BrdRead, RangeAndRateTable) {
    struct Case {
        std::string mText;
        int mFrames;
        double mRate;  // 0: the global mode's
        // Negative: expected at the first frame number divided by the rate, worked out in the loop
        // because the global mode's rate is not fixed here.
        double mStart;
    };
    // The rate is the frame distance over the stamp distance: 99 / 0.99 = 100 in the first two
    // rows. The second row also shows that the start comes from the frame number, 10 / 100 = 0.1
    // s, though its first stamp is 0. One line, or two equal stamps, leave no time distance to
    // divide by. Blank lines alone make a valid file of no frames.
    std::vector<Case> const kCases = {
        {Line(0, 1, 0) + Line(99, 1, 0), 100, 100.0, 0.0},
        {Line(10, 1, 0, "0 0 0 1", 0.0) + Line(109, 1, 0, "0 0 0 1", 0.99), 100, 100.0, 0.1},
        {Line(4, 1, 0), 1, 0.0, -1},
        {Line(4, 1, 0, "0 0 0 1", 2.0) + Line(8, 1, 0, "0 0 0 1", 2.0), 5, 0.0, -1},
        // Stamps that fall give no rate either.
        {Line(0, 1, 0, "0 0 0 1", 5.0) + Line(8, 1, 0, "0 0 0 1", 1.0), 9, 0.0, -1},
        {"\n  \n", 0, 0.0, 0.0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        ASSERT_TRUE(Open(lCase.mText));
        OptionsPtrReaderascension lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        ASSERT_NE(nullptr, lOptions);
        EXPECT_EQ(lCase.mFrames, lOptions->GetFrameCount());
        double const lRate = lCase.mRate > 0 ? lCase.mRate : KTime::GetFrameRate(KTime::kDefaultMode);
        EXPECT_NEAR(lRate, lOptions->GetFrameRate(), 1e-6);
        // For the row with the single frame 4 this is 4 divided by the global rate.
        double const lStart = lCase.mStart >= 0 ? lCase.mStart : mReader->GetFirstFrame() / lRate;
        EXPECT_NEAR(lStart, lOptions->GetStart().GetSecondDouble(), 1e-9);
        // Each row reads into a scene of its own, so CheckScene judges that row alone. The row
        // with no frames must read successfully too.
        KVynScene* lScene = mManager.CreateKVynScene();
        EXPECT_TRUE(mReader->Read(*lScene, lOptions.get()));
        EXPECT_EQ("", vyntest::CheckScene(*lScene));
        mManager.DestroyKVynScene(lScene, true);
    }
}

// Option 6 off: a missing sample keys the origin; option 4 names the
// optical root; zero and scaled quaternions.
TEST_F(BrdRead, MissingSamplesAndQuaternions) {
    // Frame 2 has no line. The quaternions with equal z and w are all a quarter turn about Z
    // whatever their length, so they must be normalised. The squares of 1e-200 underflow to 0 in a
    // double, so a length taken from them directly would make frame 4 look like a zero quaternion.
    std::string const lText = Line(0, 2, 1, "0 0 0 0") + Line(1, 2, 2, "0 0 0.5 0.5") + Line(3, 2, 4, "0 0 2 2") +
                              Line(4, 2, 5, "0 0 1e-200 1e-200");
    ASSERT_TRUE(Read(lText, [](KStreamOptionsMotion& o) {
        o.SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOff);
        o.SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    }));
    EXPECT_STREQ("BRD:optical", Root()->GetNameWithoutNameSpacePrefix().ToChars());
    std::vector<KFCurve*> lCurves = Channels(Root()->GetChild(0));
    // Frame 2 is the missing one: X and Z at 0 with occlusion 1, where holding would have given 2
    // and 90. Frame 0 also has Z at 0, from its all-zero quaternion, but counts as a real sample
    // and is not occluded.
    float const kX[5] = {1, 2, 0, 4, 5};
    float const kZ[5] = {0, 90, 0, 90, 90};
    float const kOcclusion[5] = {0, 0, 1, 0, 0};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        EXPECT_FLOAT_EQ(kX[f], lCurves[0]->KeyGet(f).GetValue());
        EXPECT_NEAR(kZ[f], lCurves[5]->KeyGet(f).GetValue(), 1e-4);
        EXPECT_FLOAT_EQ(0.0f, lCurves[3]->KeyGet(f).GetValue());
        EXPECT_FLOAT_EQ(kOcclusion[f], lCurves[6]->KeyGet(f).GetValue());
    }
}

// More trackers than a read takes: the first ones are read, the others
// dropped with their lines, and the read says how many.
TEST_F(BrdRead, TrackersPastTheLimitAreDroppedWithAWarning) {
    int const kExtra = 6;
    std::string lText;
    // The frame is the outer loop, so the surplus trackers turn up again in the second frame after
    // being dropped in the first. They must count as 6 trackers but 12 lines.
    for (int f = 0; f < 2; ++f)
        for (int t = 0; t < KVynReaderAscension::kMaxTrackerCount + kExtra; ++t) lText += Line(f, t, t + f);
    ASSERT_TRUE(Open(lText, "many"));
    mOptions.reset(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    ASSERT_NE(nullptr, mOptions);
    // The callback is set on the options before the read, and the log is cleared right before it,
    // so the single entry expected below comes from this read.
    mOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
    vyntest::MessageLog::Clear();
    ASSERT_TRUE(mReader->Read(*mScene, mOptions.get()));
    EXPECT_EQ(KVynReaderAscension::kMaxTrackerCount, Root()->GetChildCount());
    EXPECT_EQ(kExtra, mReader->GetDroppedTrackerCount());
    EXPECT_EQ(2 * kExtra, mReader->GetDroppedLineCount());
    // Dropped lines do not change the frame range, as the kept trackers cover both frames.
    EXPECT_EQ(2, mOptions->GetFrameCount());
    ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
    EXPECT_EQ("6 tracker(s) past the first 1024 of many.brd dropped with their 12 line(s).\n",
              vyntest::MessageLog::Get().mEntries[0].mText);
    // The log is shared through static functions, so it is emptied for whichever test uses it
    // next.
    vyntest::MessageLog::Clear();
}

// One bad line or a range no line accounts for refuse the whole file:
// error 0, information reset, the scene untouched.
TEST_F(BrdRead, RefusedFiles) {
    std::string const lGood = Line(0, 1, 0) + Line(1, 1, 1);
    // Two good lines go with most of the bad ones, so the refusal can only come from the bad line.
    // Among them are a lower-case p, a missing last number, a position of two values, a nan, and
    // 1e309, which is beyond the largest double (about 1.8e308). The range from the lowest to the
    // highest int spans 2^32 frames, more than 32 bits can count. The last case asks for 1000001
    // frames on the strength of two lines.
    std::vector<std::string> const kCases = {
        lGood + "2 1 p 0 0 0 Q 0 0 0 1 0 20000\n",
        lGood + "2 1 P 0 0 0 Q 0 0 0 1 0\n",
        lGood + "2 1 P 0 0 Q 0 0 0 1 0 0\n",
        lGood + "2 1 P 0 0 0 R 0 0 0 1 0 0\n",
        lGood + "x 1 P 0 0 0 Q 0 0 0 1 0 0\n",
        lGood + "2 1 P nan 0 0 Q 0 0 0 1 0 0\n",
        lGood + "2 1 P 0 0 0 Q 0 0 0 1e309 0 0\n",
        "junk\n" + lGood,
        vyntest::ReadText(vyntest::DataPath("motion/brd_frames_0_and_2e31.brd")),
        Line(-2147483647 - 1, 1, 0) + Line(2147483647, 1, 0),
        Line(0, 1, 0) + Line(1000000, 1, 0),
    };
    // Gives the scene some content, so a read that cleared it would show in the dump as well as
    // one that added to it.
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    for (std::string const& lText : kCases) {
        SCOPED_TRACE(lText.substr(0, 200));
        std::string const lBefore = vyntest::DumpScene(*mScene);
        ASSERT_TRUE(Open(lText));
        EXPECT_EQ(nullptr, mReader->GetReadOptions(true));
        EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
        EXPECT_EQ(0, mReader->GetNodeEntryCount());
        // GetReadOptions gave nothing to pass on, so the read gets plain options and has to refuse
        // the file by itself.
        KStreamOptionsMotion lOptions;
        EXPECT_FALSE(mReader->Read(*mScene, &lOptions));
        EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
    }
    // A sparse range the lines can account for is read.
    ASSERT_TRUE(Open(Line(0, 1, 0) + Line(30000, 1, 0)));
    // Also two lines, but 30001 frames is still accepted, so the limit lies somewhere between this
    // and the 1000001 frames refused above.
    OptionsPtrReaderascension lSparse(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    ASSERT_NE(nullptr, lSparse);
    EXPECT_EQ(30001, lSparse->GetFrameCount());
}

// In order or shuffled, the entries come out the same; the later of two
// lines for one frame wins either way.
TEST_F(BrdRead, EntryOrderDoesNotDependOnLineOrder) {
    std::vector<std::string> lLines;
    for (int f = 0; f < 200; ++f) {
        // The X value encodes frame and tracker, so a misplaced sample shows up: tracker 2 at
        // frame 50 is 502, and no other line has that value.
        for (int t = 0; t < 3; ++t) lLines.push_back(Line(f, t, f * 10 + t));
    }
    lLines.push_back(Line(50, 1, -1));  // replaces frame 50 of tracker 1
    std::string lSorted;
    for (std::string const& l : lLines) lSorted += l;
    std::mt19937 lRandom(133);
    // The last line is kept out of the shuffle and appended afterwards. It has to follow the line
    // it replaces, or the other one would rightly win.
    std::vector<std::string> lShuffled(lLines.begin(), lLines.end() - 1);
    std::shuffle(lShuffled.begin(), lShuffled.end(), lRandom);
    lShuffled.push_back(lLines.back());
    std::string lMixed;
    for (std::string const& l : lShuffled) lMixed += l;

    for (std::string const* lText : {&lSorted, &lMixed}) {
        ASSERT_TRUE(Open(*lText));
        // Fills the node entries without making options or touching a scene.
        ASSERT_TRUE(mReader->LoadFileInfo());
        ASSERT_EQ(3, mReader->GetNodeEntryCount());
        for (int t = 0; t < 3; ++t) {
            KNodeEntry const* lEntry = mReader->GetNodeEntry(t);
            EXPECT_EQ(t, lEntry->GetIndex());
            // 200 and not 201 for tracker 1: the repeated frame replaces the earlier entry instead
            // of adding one.
            ASSERT_EQ(200, lEntry->GetFrameEntryCount());
            int lHint = 0;
            for (int f = 0; f < 200; ++f) {
                KVynVector4 lPosition;
                KVynQuaternion lRotation;
                ASSERT_TRUE(lEntry->FindFrameEntry(f, lPosition, lRotation, lHint));
                // A hit leaves the hint on the following entry, so a walk in frame order finds
                // each frame at the first place it looks.
                EXPECT_EQ(f + 1, lHint);
                EXPECT_DOUBLE_EQ(t == 1 && f == 50 ? -1.0 : f * 10.0 + t, lPosition[0]);
            }
        }
    }
    // The hint: past the end it stays, before a greater frame it stops there.
    KNodeEntry lEntry(7, KFrameEntry{4, KVynVector4(), KVynQuaternion(), KTime(0)});
    lEntry.AddFrameEntry(KFrameEntry{8, KVynVector4(), KVynQuaternion(), KTime(0)});
    KVynVector4 lPosition;
    KVynQuaternion lRotation;
    // A negative hint counts as 0. The entry holds frames 4 and 8: looking for 2 stops at index 0
    // without a match, 4 is then found there and moves the hint to 1, and 9 runs past frame 8 and
    // leaves it at 1.
    int lHint = -3;
    EXPECT_FALSE(lEntry.FindFrameEntry(2, lPosition, lRotation, lHint));
    EXPECT_EQ(0, lHint);
    EXPECT_TRUE(lEntry.FindFrameEntry(4, lPosition, lRotation, lHint));
    EXPECT_EQ(1, lHint);
    EXPECT_FALSE(lEntry.FindFrameEntry(9, lPosition, lRotation, lHint));
    EXPECT_EQ(1, lHint);
}

TEST_F(BrdRead, FileAndOptionErrors) {
    // A reader of its own, as the fixture's does not exist until Open is called, and the first
    // checks need one with no file.
    KVynReaderAscension lReader(mManager);
    KStreamOptionsMotion lOptions;
    EXPECT_FALSE(lReader.Read(*mScene, &lOptions));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
    EXPECT_FALSE(lReader.FileOpen(mDir.File("missing.brd").c_str()));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    // The failed open before this leaves the reader usable for another file.
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/brd_two_trackers.brd").c_str()));
    // Options of another format's class are refused as if none were set, and the scene gets no
    // nodes.
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*mScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
    // Closing also drops the parsed entries; a second close has nothing to close and returns
    // false.
    EXPECT_TRUE(lReader.FileClose());
    EXPECT_EQ(0, lReader.GetNodeEntryCount());
    EXPECT_FALSE(lReader.FileClose());
}

TEST_F(BrdRead, DamagedFilesNeverCrash) {
    vyntest::ReadDamagedCopies<KVynReaderAscension>(
        mManager, "motion/brd_two_trackers.brd", mDir.File("damaged.brd"), 1331, 100, [](KStreamOptionsMotion& pDefaults) {
            // Twice the ten frames of the intact file, so a read with this count also asks for
            // frames the data does not have.
            pDefaults.SetFrameCount(20);
        });
}

// Through the import front by its format index.
TEST(BrdFront, TheImporterReadsTheFormatByIndex) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    // The format is chosen before Initialize, so this goes by the index rather than by recognising
    // the file.
    lImporter.SetFileFormat(KVynImporter::kAscensionBrd);
    ASSERT_TRUE(lImporter.Initialize(vyntest::DataPath("motion/brd_two_trackers.brd").c_str())) << lImporter.GetLastErrorString();
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions) << lImporter.GetLastErrorString();
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions)) << lImporter.GetLastErrorString();
    // The caller owns the options and destroys them by hand here, since no smart pointer holds
    // them as in the fixture.
    lOptions->Destroy(0);
    ASSERT_EQ(1, lScene->GetRootNode()->GetChildCount());
    EXPECT_STREQ("BRD:reference", lScene->GetRootNode()->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_EQ(2, lScene->GetRootNode()->GetChild(0)->GetChildCount());
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

}  // namespace
