// The VPM reader: segment blocks into optical marker nodes keyed from the
// options' start and period, header checks, the blocks kept before a broken
// one, duplicate segments refused, and damaged files never crashing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/vpm/kvynfilepuppeteer.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"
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

// Nine channels of a node's current take: translation, rotation, scaling.
std::vector<KFCurve*> ChannelsReaderpuppeteer(KVynNode* pNode) {
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    return {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
            lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
            lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
}

std::string Block(char const* pName, int pFrames, char const* pLines) {
    return std::string("Segment:\t") + pName + "\nFrames:\t" + std::to_string(pFrames) +
           "\nFrame Time:\t0.04\nXTRAN\tYTRAN\nINCHES\tINCHES\n" + pLines;
}

class VpmRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        vyntest::MessageLog::Clear();
    }
    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read or written
    // Opens the text as "<name>.vpm", takes the file's options, lets pAdjust
    // change them and reads.
    bool Read(std::string const& pText, void (*pAdjust)(KStreamOptionsMotion&) = nullptr,
              char const* pName = "walk") {
        std::string const lPath = mDir.File(std::string(pName) + ".vpm");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        mReader.reset(new KVynReaderPuppeteer(mManager));
        if (!mReader->FileOpen(lPath.c_str())) return false;
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        if (!mOptions) return false;
        mOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
        if (pAdjust) pAdjust(*mOptions);
        return mReader->Read(*mScene, mOptions.get());
    }
    KVynNode* Root() { return mScene->GetRootNode()->GetChildCount() ? mScene->GetRootNode()->GetChild(0) : nullptr; }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    std::unique_ptr<KVynReaderPuppeteer> mReader;
    vyntest::MotionOptionsPtr mOptions;
};

TEST_F(VpmRead, TwoBlocksBecomeMarkersKeyedWithTheOptionsPeriod) {
    ASSERT_TRUE(Read(vyntest::ReadText(vyntest::DataPath("motion/vpm_two_segments.vpm")))) << mReader->GetLastErrorString();
    // The first block's header gives the options.
    EXPECT_EQ(0, mOptions->GetStart().Get());
    EXPECT_EQ(3, mOptions->GetFrameCount());
    EXPECT_NEAR(25.0, mOptions->GetFrameRate(), 1e-9);
    EXPECT_EQ(KStreamOptionsMotion::eOff, mOptions->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments));

    KVynNode* lRoot = Root();
    ASSERT_NE(nullptr, lRoot);
    EXPECT_STREQ("VPM:reference", lRoot->GetNameWithoutNameSpacePrefix().ToChars());
    ASSERT_NE(nullptr, lRoot->GetOpticalReference());
    ASSERT_EQ(2, lRoot->GetChildCount());
    KVynNode* lHips = lRoot->GetChild(0);
    KVynNode* lHead = lRoot->GetChild(1);
    EXPECT_STREQ("Hips", lHips->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_STREQ("Head", lHead->GetNameWithoutNameSpacePrefix().ToChars());
    ASSERT_NE(nullptr, lHips->GetMarker());
    EXPECT_EQ(KVynMarker::eOptical, lHips->GetMarker()->GetType());
    EXPECT_STREQ("walk", lHips->GetCurrentTakeNodeName());

    struct Expected {
        KVynNode* mNode;
        std::vector<std::vector<float>> mFrames;  // nine values per frame
    };
    float const k = 2.54f;
    std::vector<Expected> const lExpected = {
        {lHips,
         {{1 * k, 2 * k, 3 * k, 10, 20, 30, 1, 1, 1},
          {1.5f * k, 2 * k, 3 * k, 11, 20, 30, 1, 1, 1},  // scaling 50 still keys 1
          {2 * k, 2 * k, -3 * k, 12, 20, 30, 1, 1, 1}}},
        // A block of fewer frames keys only its own; its 0.5 s frame time is
        // not used.
        {lHead, {{0, 10 * k, 0, 0, 0, 90, 1, 1, 1}, {0, 11 * k, 0, 0, 0, 91, 1, 1, 1}}},
    };
    for (Expected const& lCase : lExpected) {
        SCOPED_TRACE(lCase.mNode->GetName());
        std::vector<KFCurve*> lCurves = ChannelsReaderpuppeteer(lCase.mNode);
        for (size_t c = 0; c < lCurves.size(); ++c) {
            ASSERT_EQ(static_cast<int>(lCase.mFrames.size()), lCurves[c]->KeyGetCount()) << c;
            for (size_t f = 0; f < lCase.mFrames.size(); ++f) {
                KFCurveKey lKey = lCurves[c]->KeyGet(static_cast<int>(f));
                EXPECT_FLOAT_EQ(lCase.mFrames[f][c], lKey.GetValue()) << c << " " << f;
                EXPECT_NEAR(0.04 * static_cast<double>(f), lKey.GetTime().GetSecondDouble(), 1e-9);
                EXPECT_EQ(KFCURVE_INTERPOLATION_CUBIC, lKey.GetInterpolation());
                EXPECT_EQ(static_cast<unsigned>(KFCURVE_TANGEANT_AUTO), lKey.GetTangeantMode());
            }
        }
    }
    KVynTakeInfo* lInfo = mScene->GetTakeInfo(KString("walk"));
    ASSERT_NE(nullptr, lInfo);
    EXPECT_NEAR(0.0, lInfo->mLocalTimeSpanStart.GetSecondDouble(), 1e-9);
    EXPECT_NEAR(0.08, lInfo->mLocalTimeSpanStop.GetSecondDouble(), 1e-9);
    EXPECT_NEAR(0.08, lInfo->mReferenceTimeSpanStop.GetSecondDouble(), 1e-9);
    EXPECT_STREQ("walk", mScene->GetCurrentTakeName());
    EXPECT_TRUE(vyntest::MessageLog::Get().mEntries.empty());
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// The options govern: fewer frames than a block holds still find the next
// block; option 4 names the optical root; a later start shifts every key.
TEST_F(VpmRead, OptionsChooseRootFramesAndStart) {
    std::string const lText = vyntest::ReadText(vyntest::DataPath("motion/vpm_two_segments.vpm"));
    ASSERT_TRUE(Read(lText, [](KStreamOptionsMotion& o) {
        o.SetFrameCount(1);
        o.SetStart(KTime(KTime::kOneSecond * 2));
        o.SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, KStreamOptionsMotion::eOn);
    }));
    KVynNode* lRoot = Root();
    ASSERT_NE(nullptr, lRoot);
    EXPECT_STREQ("VPM:optical", lRoot->GetNameWithoutNameSpacePrefix().ToChars());
    ASSERT_EQ(2, lRoot->GetChildCount());
    for (int i = 0; i < 2; ++i) {
        for (KFCurve* lCurve : ChannelsReaderpuppeteer(lRoot->GetChild(i))) {
            ASSERT_EQ(1, lCurve->KeyGetCount());
            EXPECT_NEAR(2.0, lCurve->KeyGet(0).GetTime().GetSecondDouble(), 1e-9);
        }
    }
    EXPECT_FLOAT_EQ(10 * 2.54f, ChannelsReaderpuppeteer(lRoot->GetChild(1))[1]->KeyGet(0).GetValue());
}

// Header lines as the reader takes or refuses them (GetReadOptions).
TEST_F(VpmRead, HeaderTable) {
    struct Case {
        char const* mText;
        bool mAccepted;
        char const* mName;  // of the node, when accepted
    };
    std::string const lTail = "a\nb\n1 2 3 4 5 6 7 8 9\n";
    Case const kCases[] = {
        {"segment:\tHips\nFRAMES:\t1\nframe time:\t0.5\n", true, "Hips"},
        {"Segment:\tLeft Arm\nFrames:\t1\nFrame Time:\t0.5\n", true, "Left"},
        {"\n\n  Segment: Hips\n\nFrames:   1\nFrame Time: 1e-3\n", true, "Hips"},
        {"Segment:\nFrames:\t1\nFrame Time:\t0.5\n", false, ""},
        {"Segment:\tHips\nFrames:\t-1\nFrame Time:\t0.5\n", false, ""},
        {"Segment:\tHips\nFrames:\tmany\nFrame Time:\t0.5\n", false, ""},
        {"Segment:\tHips\nFrames:\t1\nFrame Time:\t0\n", false, ""},
        {"Segment:\tHips\nFrames:\t1\nFrame Time:\tnan\n", false, ""},
        {"Segment:\tHips\nFrame Time:\t0.5\nFrames:\t1\n", false, ""},
        {"Frames:\t1\nFrame Time:\t0.5\n", false, ""},
        {"Segment:\tHips\nFrames:\t1\n", false, ""},
        {"", false, ""},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        KVynScene* lScene = mManager.CreateKVynScene();
        std::string const lPath = mDir.File("case.vpm");
        ASSERT_TRUE(vyntest::WriteText(lPath, std::string(lCase.mText) + (lCase.mText[0] ? lTail : "")));
        KVynReaderPuppeteer lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        KStreamOptions* lOptions = lReader.GetReadOptions(true);
        EXPECT_EQ(lCase.mAccepted, lOptions != nullptr);
        if (!lOptions) {
            EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
            KStreamOptionsMotion lDefaults;
            EXPECT_FALSE(lReader.Read(*lScene, &lDefaults));
            EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
            EXPECT_EQ(0, lScene->GetRootNode()->GetChildCount());
        } else {
            EXPECT_TRUE(lReader.Read(*lScene, lOptions));
            ASSERT_EQ(1, lScene->GetRootNode()->GetChildCount());
            KVynNode* lRoot = lScene->GetRootNode()->GetChild(0);
            ASSERT_EQ(1, lRoot->GetChildCount());
            EXPECT_STREQ(lCase.mName, lRoot->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars());
            lOptions->Destroy(0);
        }
        mManager.DestroyKVynScene(lScene, true);
    }
}

// A broken later block ends the import before it; a broken first block, a
// header promising more lines than the file holds, or a repeated segment
// name refuse the read and leave the scene as it was.
TEST_F(VpmRead, BrokenBlocksAndDuplicates) {
    std::string const lGood = Block("A", 2, "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n");
    struct Case {
        std::string mText;
        bool mRead;
        int mNodes;
    };
    std::vector<Case> const kCases = {
        {lGood + Block("B", 2, "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8\n") + Block("C", 1, "1 2 3 4 5 6 7 8 9\n"), true, 1},
        {lGood + Block("B", 3, "1 2 3 4 5 6 7 8 9\n"), true, 1},
        {lGood + "Segment:\tB\nFrames:\t1\n", true, 1},
        {lGood + Block("B", 1, "1 2 3 4 5 6 7 8 1e999\n"), true, 1},
        {Block("A", 2, "1 2 3 4 5 6 7 8 9\n"), false, 0},
        {Block("A", 1, "1 2 3 x 5 6 7 8 9\n"), false, 0},
        {Block("A", 1, "1 2 3 4 5 6 7 8 nan\n"), false, 0},
        {Block("A", 1, "1e308 2 3 4 5 6 7 8 9\n"), false, 0},
        {lGood + Block("A", 1, "1 2 3 4 5 6 7 8 9\n"), false, 0},
    };
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        std::string const lBefore = vyntest::DumpScene(*mScene);
        int const lNodesBefore = mManager.GetKVynNodeCount();
        vyntest::MessageLog::Clear();
        bool const lRead = Read(lCase.mText, [](KStreamOptionsMotion& o) { o.SetFrameCount(2); });
        EXPECT_EQ(lCase.mRead, lRead);
        if (!lRead) {
            EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
            EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
            EXPECT_EQ(lNodesBefore, mManager.GetKVynNodeCount());
            continue;
        }
        KVynNode* lRoot = mScene->GetRootNode()->GetChild(1);
        ASSERT_NE(nullptr, lRoot);
        EXPECT_EQ(lCase.mNodes, lRoot->GetChildCount());
        // The blocks left behind are reported.
        ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
        EXPECT_EQ("Warning", vyntest::MessageLog::Get().mEntries[0].mCaption);
        EXPECT_EQ("", vyntest::CheckScene(*mScene));
        mManager.DestroyKVynNode(lRoot, true);
    }
    // The duplicate case showed the names in an error message.
    ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
    vyntest::MessageLog::Entry const& lMessage = vyntest::MessageLog::Get().mEntries[0];
    EXPECT_EQ("Error", lMessage.mCaption);
    EXPECT_EQ("Ok", lMessage.mButton1);
    EXPECT_EQ(0u, lMessage.mText.find("Duplicate names found in walk.vpm:"));
    EXPECT_NE(std::string::npos, lMessage.mText.find("A"));
}

// "Frames: 2000000000" over two frame lines: refused once the lines run out,
// with no storage reserved for the frames promised.
TEST_F(VpmRead, FrameCountBeyondTheFileIsRefused) {
    EXPECT_FALSE(Read(vyntest::ReadText(vyntest::DataPath("motion/vpm_huge_frames.vpm"))));
    ASSERT_NE(nullptr, mOptions);
    EXPECT_EQ(2000000000, mOptions->GetFrameCount());
    EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
}

TEST_F(VpmRead, FileAndOptionErrors) {
    KVynReaderPuppeteer lReader(mManager);
    KStreamOptionsMotion lOptions;
    EXPECT_FALSE(lReader.Read(*mScene, &lOptions));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_FALSE(lReader.FileClose());
    EXPECT_FALSE(lReader.FileOpen(mDir.File("missing.vpm").c_str()));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_FALSE(lReader.IsFileOpen());

    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/vpm_two_segments.vpm").c_str()));
    EXPECT_TRUE(lReader.IsFileOpen());
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*mScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    EXPECT_FALSE(lReader.Read(*mScene, nullptr));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
    EXPECT_TRUE(lReader.FileClose());
    EXPECT_FALSE(lReader.IsFileOpen());
}

// Damaged copies of the fixture: a read either succeeds with a sound scene
// or fails leaving the scene as it was; the file read stays as it was.
TEST_F(VpmRead, DamagedFilesNeverCrash) {
    vyntest::ReadDamagedCopies<KVynReaderPuppeteer>(
        mManager, "motion/vpm_two_segments.vpm", mDir.File("damaged.vpm"), 1311, 100, [](KStreamOptionsMotion& pDefaults) {
            pDefaults.SetFrameCount(5);
        });
}

// Through the import front by its format index.
TEST(VpmFront, TheImporterReadsTheFormatByIndex) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    lImporter.SetFileFormat(KVynImporter::kPuppeteerVpm);
    ASSERT_TRUE(lImporter.Initialize(vyntest::DataPath("motion/vpm_two_segments.vpm").c_str())) << lImporter.GetLastErrorString();
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions) << lImporter.GetLastErrorString();
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions)) << lImporter.GetLastErrorString();
    lOptions->Destroy(0);
    ASSERT_EQ(1, lScene->GetRootNode()->GetChildCount());
    EXPECT_STREQ("VPM:reference", lScene->GetRootNode()->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars());
    EXPECT_EQ(2, lScene->GetRootNode()->GetChild(0)->GetChildCount());
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

}  // namespace
