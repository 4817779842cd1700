// The MOV reader: columns into nodes by the options' channel groups, the
// rate from the first times, short and broken rows, keys set while rows
// stream in (against a read that holds every row), and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"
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

// Returns the nine curves of the node's current take in the order of the file's columns:
// translation, rotation, scaling, each as x, y, z. Curve 3 * g + k is therefore axis k of group g,
// and with all groups on, curve c of node n comes from column 1 + 9 * n + c, column 0 being the
// time.
std::vector<KFCurve*> ChannelsReaderdravelonmov(KVynNode* pNode) {
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    return {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
            lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
            lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
}

using OptionsPtrReaderdravelonmov = vyntest::MotionOptionsPtr;

// Gives each test its own manager, scene and temporary folder. Read runs the whole path from text
// to keyed nodes; tests that need their own scene or options call Open and do the remaining steps
// themselves. The manager is declared before the reader and the options, so it is destroyed after
// them.
class MovRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        // The message log is shared by all tests, so entries left by an earlier one must go before
        // any are counted.
        vyntest::MessageLog::Clear();
    }
    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read or written

    // Saves the text as a file and opens it with a new reader. The file name matters, since the
    // take is named after it: the default gives a take called walk. Repeated calls overwrite the
    // same file.
    bool Open(std::string const& pText, char const* pName = "walk") {
        std::string const lPath = mDir.File(std::string(pName) + ".mov");
        // An EXPECT, because the ASSERT macros return without a value and cannot be used in a
        // function returning bool.
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        // A new reader for each file, so neither the last error nor a lowered node ceiling carries
        // over from the previous one.
        mReader.reset(new KVynReaderDravelonMov(mManager));
        return mReader->FileOpen(lPath.c_str());
    }
    // Opens the text, lets the reader fill in options from it, applies pAdjust and reads into
    // mScene. pAdjust runs after parsing, so its settings win over those found in the file. Being
    // a plain function pointer, it accepts only lambdas that capture nothing.
    bool Read(std::string const& pText, void (*pAdjust)(KStreamOptionsMotion&) = nullptr) {
        if (!Open(pText)) return false;
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        // A file that cannot be parsed gives no options, and the read ends here before the scene
        // is touched.
        if (!mOptions) return false;
        mOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
        if (pAdjust) pAdjust(*mOptions);
        return mReader->Read(*mScene, mOptions.get());
    }
    // The top node made by the reader, or null while the scene is still empty.
    KVynNode* Root() { return mScene->GetRootNode()->GetChildCount() ? mScene->GetRootNode()->GetChild(0) : nullptr; }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    // Created by mManager in SetUp; the fixture does not destroy it itself.
    KVynScene* mScene = nullptr;
    std::unique_ptr<KVynReaderDravelonMov> mReader;
    OptionsPtrReaderdravelonmov mOptions;
};

TEST_F(MovRead, ColumnsBecomeTwoNodesWithAllGroups) {
    ASSERT_TRUE(Read(vyntest::ReadText(vyntest::DataPath("motion/mov_walk.mov")))) << mReader->GetLastErrorString();
    EXPECT_EQ(12, mOptions->GetFrameCount());
    // The times step by 0.04 seconds, and 1 / 0.04 is 25.
    EXPECT_NEAR(25.0, mOptions->GetFrameRate(), 1e-6);
    EXPECT_EQ(0, mOptions->GetStart().Get());
    // Options 0 to 2 are checked by number: parsing a file switches them on, while the optical
    // option stays off.
    for (int o = 0; o < 3; ++o)
        EXPECT_EQ(KStreamOptionsMotion::eOn, mOptions->GetOption(static_cast<KStreamOptionsMotion::EOption>(o)));
    EXPECT_EQ(KStreamOptionsMotion::eOff, mOptions->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments));

    KVynNode* lRoot = Root();
    ASSERT_NE(nullptr, lRoot);
    EXPECT_STREQ("MOV:reference", lRoot->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_NE(nullptr, lRoot->GetOpticalReference());
    ASSERT_EQ(2, lRoot->GetChildCount());
    for (int n = 0; n < 2; ++n) {
        KVynNode* lNode = lRoot->GetChild(n);
        EXPECT_EQ("Marker" + std::to_string(n), std::string(lNode->GetNameWithoutNameSpacePrefix().ToChars()));
        ASSERT_NE(nullptr, lNode->GetMarker());
        EXPECT_EQ(KVynMarker::eOptical, lNode->GetMarker()->GetType());
        // The curves are asked for once per node, and their order matches the two arrays of
        // expected values below.
        std::vector<KFCurve*> lCurves = ChannelsReaderdravelonmov(lNode);
        for (int c = 0; c < 9; ++c) {
            ASSERT_EQ(12, lCurves[static_cast<size_t>(c)]->KeyGetCount());
            for (int f = 0; f < 12; ++f) {
                // The fixture's columns, as its generator made them.
                double const a[9] = {1.0 + f, 2.0, -3.0 * f, 10.0 * f, 0.0, 45.0, 1.0, 1.0, 2.0};
                double const b[9] = {-5.0, 0.5 * f, 7.0, 0.0, -30.0, 5.0 * f, 1.0, 0.5, 1.0};
                KFCurveKey lKey = lCurves[static_cast<size_t>(c)]->KeyGet(f);
                // The keys hold floats, so the expected double is narrowed first. At frame 2, node
                // 0 has x = 1 + 2 = 3 and z = -3 * 2 = -6, and node 1 has y = 0.5 * 2 = 1.
                EXPECT_FLOAT_EQ(static_cast<float>(n == 0 ? a[c] : b[c]), lKey.GetValue());
                EXPECT_NEAR(0.04 * f, lKey.GetTime().GetSecondDouble(), 1e-9);
            }
        }
    }
    // The take bears the name of the file that Open wrote, without its extension.
    KVynTakeInfo* lInfo = mScene->GetTakeInfo(KString("walk"));
    ASSERT_NE(nullptr, lInfo);
    // Twelve rows make eleven steps, and 11 * 0.04 = 0.44: the span ends on the last key, not one
    // frame after it.
    EXPECT_NEAR(0.44, lInfo->mLocalTimeSpanStop.GetSecondDouble(), 1e-9);
    EXPECT_STREQ("walk", mScene->GetCurrentTakeName());
    // The read also carries the time mode of the options over to the scene's global settings.
    EXPECT_EQ(mOptions->GetTimeMode(), mScene->GetGlobalTimeSettings()->GetTimeMode());
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// Which groups the options enable decides the node count and the curves
// keyed; the rest keep no keys.
TEST_F(MovRead, GroupsTable) {
    // Values for the three-state options: 1 is on, 0 is off and -1 is the third state.
    struct Case {
        int mT, mR, mS;
        int mNodes;
        int mKeyedGroup;  // the group keyed from columns 1 to 3 of node 0
    };
    // The file has 18 value columns and each enabled group uses three per node: all groups give 18
    // / 9 = 2 nodes, one group 18 / 3 = 6, two groups 18 / 6 = 3. The last case shows that -1
    // takes no columns, just like off.
    Case const kCases[] = {{1, 1, 1, 2, 0}, {1, 0, 0, 6, 0}, {0, 1, 0, 6, 1}, {0, 0, 1, 6, 2}, {-1, 1, 1, 3, 1}};
    std::string const lText = vyntest::ReadText(vyntest::DataPath("motion/mov_walk.mov"));
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mNodes);
        // A scene per case keeps the child counts independent; it is destroyed at the end of the
        // loop body.
        KVynScene* lScene = mManager.CreateKVynScene();
        ASSERT_TRUE(Open(lText));
        OptionsPtrReaderdravelonmov lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        lOptions->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::EThreeStateOption(lCase.mT));
        lOptions->SetOption(KStreamOptionsMotion::eRotation, KStreamOptionsMotion::EThreeStateOption(lCase.mR));
        lOptions->SetOption(KStreamOptionsMotion::eScaling, KStreamOptionsMotion::EThreeStateOption(lCase.mS));
        ASSERT_TRUE(mReader->Read(*lScene, lOptions.get()));
        KVynNode* lRoot = lScene->GetRootNode()->GetChild(0);
        ASSERT_EQ(lCase.mNodes, lRoot->GetChildCount());
        // Node 0 is enough to tell the groups apart, because its first enabled group starts at
        // column 1. With scaling alone, that column lands in curve 6, the x scale.
        std::vector<KFCurve*> lCurves = ChannelsReaderdravelonmov(lRoot->GetChild(0));
        // Only the on state counts as enabled, so a group set to -1 must end up without keys too.
        bool const lEnabled[3] = {lCase.mT == 1, lCase.mR == 1, lCase.mS == 1};
        for (int g = 0; g < 3; ++g) {
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(lEnabled[g] ? 12 : 0, lCurves[static_cast<size_t>(3 * g + k)]->KeyGetCount()) << g;
        }
        // Column 1 of row 1 is 2.
        EXPECT_FLOAT_EQ(2.0f, lCurves[static_cast<size_t>(3 * lCase.mKeyedGroup)]->KeyGet(1).GetValue());
        mManager.DestroyKVynScene(lScene, true);
    }
    // None enabled: error 7 with its own text.
    ASSERT_TRUE(Open(lText));
    // Options made this way have no channel group enabled, unlike those parsed from a file, so the
    // reader finds nothing to key although the file itself is good.
    OptionsPtrReaderdravelonmov lNone(KStreamOptionsMotionCreate());
    EXPECT_FALSE(mReader->Read(*mScene, lNone.get()));
    EXPECT_EQ(KVynReader::eUnidentifiedError, mReader->GetLastErrorID());
    EXPECT_STREQ("No animation to import.", mReader->GetLastErrorString());
    // mScene was not used by the loop above, so a child here could only come from the refused
    // read.
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
}

TEST_F(MovRead, FrameRateEstimateTable) {
    struct Case {
        // The time column by itself, one entry per row.
        std::vector<double> mTimes;
        double mRate;
    };
    // A rate of 0 means none could be found: too few times, or times that stand still or run
    // backwards. An offset such as 2.5 does not matter. Adding 1e-320 to 0.1 changes nothing in a
    // double, so that entry is a repeat and the rate stays 1 / 0.1 = 10. A step of 1e-310 is above
    // zero, but its inverse exceeds the double range, so it must give 0 and not infinity.
    std::vector<Case> const kCases = {
        {{0, 0.04, 0.08, 0.12}, 25.0},
        {{2.5, 2.54, 2.58}, 25.0},
        {{0}, 0.0},
        {{}, 0.0},
        {{1, 1, 1}, 0.0},
        {{1, 0.5, 0}, 0.0},
        // Repeated times give no interval of their own.
        {{0, 0, 0.04, 0.04, 0.08, 0.08}, 25.0},
        {{0, 0.1, 0.1 + 1e-320}, 10.0},
        {{0, 1e-310}, 0.0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mTimes.size());
        EXPECT_NEAR(lCase.mRate, KVynReaderDravelonMov::EstimateFrameRate(lCase.mTimes.data(),
                                                                          static_cast<int>(lCase.mTimes.size())),
                    1e-6);
    }
    // Through the file: repeating times give 25 frames per second, a single
    // row the global mode, a later first time the start.
    ASSERT_TRUE(Open(vyntest::ReadText(vyntest::DataPath("motion/mov_times_repeating.mov"))));
    OptionsPtrReaderdravelonmov lRepeating(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    EXPECT_NEAR(25.0, lRepeating->GetFrameRate(), 1e-6);
    ASSERT_TRUE(Open("0.5 1 2 3\n"));
    OptionsPtrReaderdravelonmov lSingle(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    // One row has no interval to measure, so the mode falls back to the global one, while its time
    // of 0.5 still sets the start.
    EXPECT_EQ(KTime::GetGlobalTimeMode(), lSingle->GetTimeMode());
    EXPECT_NEAR(0.5, lSingle->GetStart().GetSecondDouble(), 1e-9);
    EXPECT_EQ(1, lSingle->GetFrameCount());
}

TEST_F(MovRead, RowsTable) {
    // Each readable case keeps one key per row that is not blank, and the vectors list the
    // expected values of node 0 in row order. Unreadable cases leave them empty.
    struct Case {
        char const* mText;
        bool mRead;
        std::vector<float> mNode0X;  // translation X of node 0 per key
        // Translation z of node 0 per key. It is the third value column, so it shows where a short
        // or broken row was cut off.
        std::vector<float> mNode0Z;
        bool mWarned;  // rows shorter than the first
    };
    // Ten columns with translation only: three nodes.
    Case const kCases[] = {
        {"0 1 2 3 4 5 6 7 8 9\n0.1 5 6\n0.2 7 8 9\n", true, {1, 5, 7}, {3, 0, 9}, true},
        {"0 1 2 3 4 5 6 7 8 9\n\n\n0.1 5 x 9\n", true, {1, 5}, {3, 0}, true},
        {"0 1 2 3 4 5 6 7 8 9 10 11\n0.1 5 6 7 1 1 1 1 1 1 1 1 1 1 1\n", true, {1, 5}, {3, 7}, false},
        {"0 1 2 3 4 5 6 7 8 9\n0.1 1e308 1 1\n", true, {1, 0}, {3, 0}, true},
        {"0 1 2 word\n", false, {}, {}, false},
        {"", false, {}, {}, false},
        {"\n  \n", false, {}, {}, false},
        {"text\n0 1 2 3\n", false, {}, {}, false},
    };
    // The row "0.1 5 6" has no third value, so z is keyed as 0. In "0.1 5 x 9" the word ends the
    // row, and the 9 behind it is not used. 1e308 does not fit a float and ends its row in the
    // same way, which is why z is 0 there and not 1. Values beyond the first row's columns are
    // dropped without a warning, and 11 value columns still make 11 / 3 = 3 nodes.
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        KVynScene* lScene = mManager.CreateKVynScene();
        // Taken before the read, to show that a refused file leaves the scene exactly as it was.
        std::string const lBefore = vyntest::DumpScene(*lScene);
        ASSERT_TRUE(Open(lCase.mText));
        OptionsPtrReaderdravelonmov lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        // The first row that is not blank decides: if it starts with text or holds too few
        // numbers, the file is refused even when a good row follows.
        EXPECT_EQ(lCase.mRead, lOptions != nullptr);
        if (!lOptions) {
            EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
            // With no parsed options available, Read is tried with handmade ones. Translation has
            // to be on, or the read could fail for having no group enabled instead of for the
            // damaged file.
            OptionsPtrReaderdravelonmov lDefaults(KStreamOptionsMotionCreate());
            lDefaults->SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOn);
            EXPECT_FALSE(mReader->Read(*lScene, lDefaults.get()));
            EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
            EXPECT_EQ(lBefore, vyntest::DumpScene(*lScene));
        } else {
            // Parsing switched all groups on. With translation alone, nine value columns give the
            // three nodes expected below.
            lOptions->SetOption(KStreamOptionsMotion::eRotation, KStreamOptionsMotion::eOff);
            lOptions->SetOption(KStreamOptionsMotion::eScaling, KStreamOptionsMotion::eOff);
            // More frames asked for than the file holds: the rows there are keyed.
            lOptions->SetFrameCount(lOptions->GetFrameCount() + 5);
            // Clears what earlier cases logged, so the count below covers this read alone.
            vyntest::MessageLog::Clear();
            lOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
            ASSERT_TRUE(mReader->Read(*lScene, lOptions.get()));
            EXPECT_EQ(lCase.mWarned ? 1u : 0u, vyntest::MessageLog::Get().mEntries.size());
            KVynNode* lRoot = lScene->GetRootNode()->GetChild(0);
            ASSERT_EQ(3, lRoot->GetChildCount());
            std::vector<KFCurve*> lCurves = ChannelsReaderdravelonmov(lRoot->GetChild(0));
            // The key count follows the rows present in the file, not the larger frame count asked
            // for above.
            ASSERT_EQ(static_cast<int>(lCase.mNode0X.size()), lCurves[0]->KeyGetCount());
            for (size_t k = 0; k < lCase.mNode0X.size(); ++k) {
                EXPECT_FLOAT_EQ(lCase.mNode0X[k], lCurves[0]->KeyGet(static_cast<int>(k)).GetValue());
                EXPECT_FLOAT_EQ(lCase.mNode0Z[k], lCurves[2]->KeyGet(static_cast<int>(k)).GetValue());
            }
            EXPECT_EQ("", vyntest::CheckScene(*lScene));
        }
        mManager.DestroyKVynScene(lScene, true);
    }
}

// The keys of a streamed read equal those of a read that holds every row
// first and keys afterwards (the plain algorithm, written out here).
TEST_F(MovRead, StreamedKeysEqualHoldingAllRows) {
    // A fixed seed gives the same rows on each run of the test, so a failure can be repeated.
    std::mt19937 lRandom(132);
    for (int lRun = 0; lRun < 6; ++lRun) {
        SCOPED_TRACE(lRun);
        // Runs use one, two or three nodes of nine columns after the time, and odd runs add a
        // spare column that fills no node. Run 0 has 1 + 9 = 10 columns, run 1 has 1 + 18 + 1 =
        // 20.
        int const lColumns = 1 + 9 * (1 + lRun % 3) + lRun % 2;
        int const lRows = 5 + lRun * 7;
        std::vector<std::vector<double>> lHeld;
        std::ostringstream lText;
        for (int r = 0; r < lRows; ++r) {
            // Starts as zeros, which is what the reader is expected to key for columns missing
            // from a short row.
            std::vector<double> lRow(static_cast<size_t>(lColumns), 0.0);
            // The first row is written in full because it fixes the column count. Later rows stop
            // at a random length but keep at least their time.
            int lWritten = r == 0 ? lColumns : 1 + static_cast<int>(lRandom() % static_cast<unsigned>(lColumns));
            for (int c = 0; c < lWritten; ++c) {
                // Values are eighths between -100 and 149.875. They need at most six significant
                // digits, the stream's default, and fit a float exactly, so the comparison further
                // down can demand equality.
                lRow[static_cast<size_t>(c)] = c == 0 ? 0.02 * r : static_cast<double>(lRandom() % 2000) / 8.0 - 100.0;
                lText << (c ? "\t" : "") << lRow[static_cast<size_t>(c)];
            }
            lText << "\n";
            lHeld.push_back(lRow);
        }
        KVynScene* lScene = mManager.CreateKVynScene();
        ASSERT_TRUE(Open(lText.str()));
        OptionsPtrReaderdravelonmov lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        // A shorter take keys only its rows.
        int const lFrames = lRun == 5 ? lRows - 3 : lRows;
        lOptions->SetFrameCount(lFrames);
        ASSERT_TRUE(mReader->Read(*lScene, lOptions.get()));
        KVynNode* lRoot = lScene->GetRootNode()->GetChild(0);
        // The integer division discards the spare column: (20 - 1) / 9 = 2.
        int const lNodes = (lColumns - 1) / 9;
        ASSERT_EQ(lNodes, lRoot->GetChildCount());
        KTime const lPeriod = lOptions->GetFramePeriod();
        for (int n = 0; n < lNodes; ++n) {
            std::vector<KFCurve*> lCurves = ChannelsReaderdravelonmov(lRoot->GetChild(n));
            for (int c = 0; c < 9; ++c) {
                KFCurve* lCurve = lCurves[static_cast<size_t>(c)];
                ASSERT_EQ(lFrames, lCurve->KeyGetCount());
                // Expected key times begin at the start and grow by the frame period, as opposed
                // to being taken from the time column. Adding step by step in KTime lets the times
                // be compared for equality.
                KTime lTime = lOptions->GetStart();
                for (int w = 0; w < lFrames; ++w, lTime += lPeriod) {
                    KFCurveKey lKey = lCurve->KeyGet(w);
                    EXPECT_EQ(lTime, lKey.GetTime());
                    // Column 0 is the time, so curve 2 of node 1 reads column 1 + 9 + 2 = 12.
                    EXPECT_EQ(static_cast<float>(lHeld[static_cast<size_t>(w)][static_cast<size_t>(1 + 9 * n + c)]),
                              lKey.GetValue());
                }
            }
        }
        mManager.DestroyKVynScene(lScene, true);
    }
}

TEST_F(MovRead, FileAndOptionErrors) {
    KVynReaderDravelonMov lReader(mManager);
    KStreamOptionsMotion lOptions;
    // Without an open file, Read and GetReadOptions fail with the same error, and so does opening
    // a path that does not exist.
    EXPECT_FALSE(lReader.Read(*mScene, &lOptions));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_FALSE(lReader.FileOpen(mDir.File("missing.mov").c_str()));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/mov_walk.mov").c_str()));
    // Options of another stream class are refused even though the file is open, so the reader
    // checks the type before using them.
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*mScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    // The refused read left the file open, so the first close succeeds; the second has nothing
    // left to close.
    EXPECT_TRUE(lReader.FileClose());
    EXPECT_FALSE(lReader.FileClose());
}

// Option 4 names the optical root; a single row of very many columns makes
// at most the ceiling's nodes, with a warning.
TEST_F(MovRead, OpticalRootAndTheNodeCeiling) {
    ASSERT_TRUE(Read("0 1 2 3\n", [](KStreamOptionsMotion& o) {
        o.SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    }));
    EXPECT_STREQ("MOV:optical", Root()->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_TRUE(vyntest::MessageLog::Get().mEntries.empty());

    // A reader starts with the class's own ceiling; this one has not been given another.
    EXPECT_EQ(KVynReaderDravelonMov::kMaxNodeCount, mReader->GetMaxNodeCount());
    std::string lWide = "0";
    // 36 values make 12 nodes with translation alone, two more than the ceiling set below.
    for (int i = 0; i < 3 * 12; ++i) lWide += " 1";
    KVynScene* lScene = mManager.CreateKVynScene();
    ASSERT_TRUE(Open(lWide + "\n"));
    // The same ceiling, lowered so the test stays small.
    mReader->SetMaxNodeCount(10);
    OptionsPtrReaderdravelonmov lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    lOptions->SetOption(KStreamOptionsMotion::eRotation, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eScaling, KStreamOptionsMotion::eOff);
    // The log was found empty above and is not cleared again, so the single entry expected below
    // comes from this read.
    lOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
    ASSERT_TRUE(mReader->Read(*lScene, lOptions.get()));
    // Nodes beyond the ceiling are left out and the read still succeeds; the loss shows only as a
    // warning.
    EXPECT_EQ(10, lScene->GetRootNode()->GetChild(0)->GetChildCount());
    ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
    EXPECT_EQ("Warning", vyntest::MessageLog::Get().mEntries[0].mCaption);
}

TEST_F(MovRead, DamagedFilesNeverCrash) {
    vyntest::ReadDamagedCopies<KVynReaderDravelonMov>(
        mManager, "motion/mov_walk.mov", mDir.File("damaged.mov"), 1321, 100, [](KStreamOptionsMotion& pDefaults) {
            // Handmade options start without any channel group, so translation is enabled to let a
            // read get as far as the rows. The frame count is set as well, since it would
            // otherwise come from parsing the file.
            pDefaults.SetFrameCount(20);
            pDefaults.SetOption(KStreamOptionsMotion::eTranslation, KStreamOptionsMotion::eOn);
        });
}

// Through the import front by its format index.
TEST(MovFront, TheImporterReadsTheFormatByIndex) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    // The format is chosen by index before Initialize, so that the importer uses this reader for
    // the file.
    lImporter.SetFileFormat(KVynImporter::kDravelonMov);
    ASSERT_TRUE(lImporter.Initialize(vyntest::DataPath("motion/mov_walk.mov").c_str())) << lImporter.GetLastErrorString();
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions) << lImporter.GetLastErrorString();
    // Not an ASSERT, so the options are still released below when the import fails.
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions)) << lImporter.GetLastErrorString();
    // The importer returns a raw pointer with no smart pointer around it, so the test releases the
    // options by hand once the import is done.
    lOptions->Destroy(0);
    ASSERT_EQ(1, lScene->GetRootNode()->GetChildCount());
    EXPECT_STREQ("MOV:reference", lScene->GetRootNode()->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_EQ(2, lScene->GetRootNode()->GetChild(0)->GetChildCount());
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

}  // namespace
