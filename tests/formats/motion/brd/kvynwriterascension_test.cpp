// The BRD writer: lines as written, frame numbers from the take's start,
// occluded samples left out under option 11 = 0 only, the errors, and the
// round trip through the reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynmarker.h"
#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "formats/motion/brd/kvynreaderascension.h"
#include "formats/motion/brd/kvynwriterascension.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

using OptionsPtrWriterascension = vyntest::MotionOptionsPtr;

// Keys translation, rotation and occlusion (seven values a frame) at
// pStart + f / pRate.
void KeyNode(KVynNode* pNode, char const* pTake, std::vector<std::vector<double>> const& pFrames, KTime pStart,
             double pRate) {
    // The take node has to exist and be current before its curves are fetched, because
    // GetCurrentTakeNode is what supplies them.
    pNode->CreateTakeNode(pTake);
    pNode->SetCurrentTakeNode(pTake);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    // Same order as the seven values of a frame, so index c serves both the curve and the value.
    // Every inner vector needs seven values, as they are read without a check.
    KFCurve* lCurves[7] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                           lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                           lTake->GetOcclusion()};
    for (size_t f = 0; f < pFrames.size(); ++f) {
        KTime lTime;
        lTime.SetSecondDouble(pStart.GetSecondDouble() + static_cast<double>(f) / pRate);
        for (int c = 0; c < 7; ++c) {
            // A node without an occlusion channel gives null here; its other curves are still
            // keyed.
            if (!lCurves[c]) continue;
            int lIndex = lCurves[c]->KeyAdd(lTime);
            // Occlusion is keyed constant so that it steps between frames; a linear key would
            // blend 0 and 1 and blur the 0.5 limit the writer tests for.
            lCurves[c]->KeyGetPtr(lIndex)->Set(lTime, static_cast<float>(pFrames[f][static_cast<size_t>(c)]),
                                               c == 6 ? KFCURVE_INTERPOLATION_CONSTANT : KFCURVE_INTERPOLATION_LINEAR);
        }
    }
}

class BrdWrite : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
    }
    // The order of the calls matters to the tests: the first marker added is written as tracker 0,
    // the next as tracker 1.
    KVynNode* AddMarker(char const* pName) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        KVynMarker* lMarker = mManager.CreateKVynMarker();
        // Optical markers carry the occlusion channel.
        lMarker->SetType(KVynMarker::eOptical);
        lNode->SetNodeAttribute(lMarker);
        mScene->GetRootNode()->AddChild(lNode);
        lNode->SetSelected(true);
        return lNode;
    }
    // The name must be the one given to KeyNode, or the current take would have none of the keys.
    void UseTake(char const* pTake) {
        KVynTakeInfo lInfo;
        lInfo.mName = pTake;
        mScene->SetTakeInfo(lInfo);
        mScene->SetCurrentTake(pTake);
    }
    // Starts from the writer's own defaults and changes only range and rate, so a test sees the
    // default three-state options unless it sets them. The fixture owns the result, and the next
    // call replaces it, which ends the life of the pointer returned before.
    KStreamOptionsMotion* Options(KTime pStart, int pFrames, double pRate) {
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mWriter.GetWriteOptions()));
        mOptions->SetStart(pStart);
        mOptions->SetFrameCount(pFrames);
        mOptions->SetTimeMode(0, pRate);
        return mOptions.get();
    }
    // The file is closed before it is read back, so that everything written has reached it. Each
    // call reuses the same path, and the new file replaces the old text.
    std::string WriteText(KStreamOptionsMotion* pOptions) {
        std::string const lPath = mDir.File("out.brd");
        EXPECT_TRUE(mWriter.FileCreate(lPath.c_str()));
        EXPECT_TRUE(mWriter.Write(*mScene, pOptions)) << mWriter.GetLastErrorString();
        EXPECT_TRUE(mWriter.FileClose());
        return vyntest::ReadText(lPath);
    }
    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read or written
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    // Built from mManager, so it has to stay declared after it.
    KVynWriterAscension mWriter{mManager};
    OptionsPtrWriterascension mOptions;
};

TEST_F(BrdWrite, LinesAsWritten) {
    KVynNode* lA = AddMarker("A");
    KVynNode* lB = AddMarker("B");
    KeyNode(lA, "take", {{1, 2, 3, 0, 0, 90, 0}, {1, 2, 3, 0, 0, 90, 0}}, KTime(0), 4.0);
    // The second sample is occluded at 0.6 and its line is still expected below, since the gap
    // option is on by default.
    KeyNode(lB, "take", {{-1, 0, 0.5, 0, 0, 0, 0}, {-1, 0, 0.5, 0, 0, 0, 0.6}}, KTime(0), 4.0);
    UseTake("take");
    KStreamOptionsMotion* lOptions = Options(KTime(0), 2, 4.0);
    EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions->GetOption(KStreamOptionsMotion::eExportGapsAsValidData));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition));
    // Lines go frame by frame, and by tracker within a frame. The 90 degrees about Z become sin 45
    // and cos 45, 0.707107 at six digits, and frame 1 at 4 frames per second is stamped 0 s and
    // 250000 microseconds.
    EXPECT_EQ("0\t0\tP\t1\t2\t3\tQ\t0\t0\t0.707107\t0.707107\t0\t0\n"
              "0\t1\tP\t-1\t0\t0.5\tQ\t0\t0\t0\t1\t0\t0\n"
              "1\t0\tP\t1\t2\t3\tQ\t0\t0\t0.707107\t0.707107\t0\t250000\n"
              "1\t1\tP\t-1\t0\t0.5\tQ\t0\t0\t0\t1\t0\t250000\n",
              WriteText(lOptions));
}

// Frames count from start x rate rounded half up: 0 for a take at 0, 10
// for one at 0.1 s and 100 frames per second; a time of 2.25 s is 2 and
// 250000.
TEST_F(BrdWrite, FrameNumbersAndTimes) {
    // A single key at the origin gives the same pose at any time, so only frame numbers and stamps
    // differ between the cases.
    KeyNode(AddMarker("A"), "take", {{0, 0, 0, 0, 0, 0, 0}}, KTime(0), 100.0);
    UseTake("take");
    struct Case {
        double mStart;
        double mRate;
        char const* mFirstLine;
    };
    // 2.25 x 4 is exactly 9. 0.125 x 4 is 0.5 and goes up to 1, and a start before zero gives a
    // negative frame, -0.5 x 10 = -5.
    Case const kCases[] = {
        {0.0, 100.0, "0\t0\tP"},
        {0.1, 100.0, "10\t0\tP"},
        {2.25, 4.0, "9\t0\tP\t0\t0\t0\tQ\t0\t0\t0\t1\t2\t250000\n"},
        {0.125, 4.0, "1\t0\tP"},
        {-0.5, 10.0, "-5\t0\tP"},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mStart);
        KTime lStart;
        lStart.SetSecondDouble(lCase.mStart);
        std::string const lText = WriteText(Options(lStart, 3, lCase.mRate));
        // Finding the text at position 0 means the file begins with it; the two later frames are
        // not compared.
        EXPECT_EQ(0u, lText.find(lCase.mFirstLine)) << lText;
    }
    EXPECT_EQ(0, KVynWriterAscension::GetFirstFrameNumber(KTime(0), 30.0));
    // Frame numbers past 32 bits are refused rather than wrapped.
    std::string const lPath = mDir.File("far.brd");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    // A start of 1000000 s at 10000 frames per second would be frame 10000000000, far above
    // 2147483647.
    EXPECT_FALSE(mWriter.Write(*mScene, Options(KTime(KTime::kOneSecond * 1000000), 10, 10000.0)));
    EXPECT_EQ(KVynWriter::eUnidentifiedError, mWriter.GetLastErrorID());
    mWriter.FileClose();
}

// Option 11 = 0 leaves out samples whose occlusion is 0.5 or more; unset or
// 1 writes every sample.
TEST_F(BrdWrite, OccludedSamples) {
    // The X value equals the frame index. With the option off, frames 0 and 2 stay (occlusion 0
    // and 0.4), while 0.5 sits exactly on the limit and is left out.
    KeyNode(AddMarker("A"), "take",
            {{0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0.5}, {2, 0, 0, 0, 0, 0, 0.4}, {3, 0, 0, 0, 0, 0, 1}}, KTime(0),
            10.0);
    UseTake("take");
    struct Case {
        KStreamOptionsMotion::EThreeStateOption mOption;
        int mLines;
    };
    for (Case lCase : {Case{KStreamOptionsMotion::eOff, 2}, Case{KStreamOptionsMotion::eNotSet, 4},
                       Case{KStreamOptionsMotion::eOn, 4}}) {
        SCOPED_TRACE(lCase.mOption);
        KStreamOptionsMotion* lOptions = Options(KTime(0), 4, 10.0);
        lOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, lCase.mOption);
        std::string const lText = WriteText(lOptions);
        // Each sample is one line, so the newlines count the samples written.
        EXPECT_EQ(lCase.mLines, std::count(lText.begin(), lText.end(), '\n')) << lText;
        if (lCase.mOption == KStreamOptionsMotion::eOff) {
            EXPECT_EQ(0u, lText.find("0\t0\tP"));
            // The sample after a gap keeps its own number 2 and does not move up to 1, which is
            // how a reader can tell that a frame is missing.
            EXPECT_NE(std::string::npos, lText.find("\n2\t0\tP"));
        }
    }
}

TEST_F(BrdWrite, Errors) {
    KStreamOptionsMotion lOptions;
    EXPECT_FALSE(mWriter.Write(*mScene, &lOptions));
    EXPECT_EQ(KVynWriter::eFileNotOpened, mWriter.GetLastErrorID());
    // The folder "no" does not exist, so the file cannot be created.
    std::string const lBad = mDir.File("no/such.brd");
    EXPECT_FALSE(mWriter.FileCreate(lBad.c_str()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, mWriter.GetLastErrorID());
    EXPECT_EQ("Cannot open file \"" + lBad + "\" for writing.", mWriter.GetLastErrorString());
    ASSERT_TRUE(mWriter.FileCreate(mDir.File("a.brd").c_str()));
    // Options of another class count as not set, although the file is open and ready.
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(mWriter.Write(*mScene, &lNative));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, mWriter.GetLastErrorID());
    EXPECT_TRUE(mWriter.FileClose());
    EXPECT_FALSE(mWriter.FileClose());
    // On Linux every write to /dev/full fails for lack of space; where the device is missing this
    // part is skipped.
    if (access("/dev/full", W_OK) == 0) {
        // Without a marker there would be no lines to write and so nothing to fail.
        AddMarker("A");
        ASSERT_TRUE(mWriter.FileCreate("/dev/full"));
        // The failure has to come from Write itself, before FileClose, even though buffered text
        // may reach the device only when it is flushed.
        EXPECT_FALSE(mWriter.Write(*mScene, Options(KTime(0), 100, 30.0)));
        EXPECT_EQ(KVynWriter::eOutOfDiskSpace, mWriter.GetLastErrorID());
        mWriter.FileClose();
    }
}

// Scene -> BRD -> scene: positions and rotations to "%g"'s digits, the start
// (0.5 s) and the frame count; a sample left out as occluded comes back
// occluded, holding the pose before it.
TEST_F(BrdWrite, RoundTrip) {
    std::vector<std::vector<double>> lFrames[2];
    for (int f = 0; f < 40; ++f) {
        // The Y rotations stay well inside 90 degrees and the others inside 180, so the way
        // through quaternions gives back these same angles and not an equivalent set.
        lFrames[0].push_back({0.25 * f, -2.0, 3.5, 10.0, -20.0, 1.5 * f, 0.0});
        lFrames[1].push_back({-1.0, 0.5 * f, 0.0, 0.0, 30.0, -45.0, f == 7 ? 1.0 : 0.0});
    }
    KTime lStart;
    // 0.5 s at 50 frames per second makes the first frame number 25, from which the reader gets
    // the start back as 25 / 50.
    lStart.SetSecondDouble(0.5);
    KeyNode(AddMarker("A"), "take", lFrames[0], lStart, 50.0);
    KeyNode(AddMarker("B"), "take", lFrames[1], lStart, 50.0);
    UseTake("take");
    KStreamOptionsMotion* lWriteOptions = Options(lStart, 40, 50.0);
    // Drops the line for B at frame 7 only; A still has one there, so the range stays 40 frames
    // without a hole.
    lWriteOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, KStreamOptionsMotion::eOff);
    std::string const lPath = mDir.File("back.brd");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    ASSERT_TRUE(mWriter.Write(*mScene, lWriteOptions));
    ASSERT_TRUE(mWriter.FileClose());

    KVynReaderAscension lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrWriterascension lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    ASSERT_NE(nullptr, lOptions);
    EXPECT_EQ(40, lOptions->GetFrameCount());
    EXPECT_NEAR(50.0, lOptions->GetFrameRate(), 1e-6);
    EXPECT_NEAR(0.5, lOptions->GetStart().GetSecondDouble(), 1e-9);
    KVynScene* lBack = mManager.CreateKVynScene();
    ASSERT_TRUE(lReader.Read(*lBack, lOptions.get()));
    KVynNode* lRoot = lBack->GetRootNode()->GetChild(0);
    ASSERT_EQ(2, lRoot->GetChildCount());
    // Trackers 0 and 1 come back in the order A and B were added, so n picks both the child and
    // its source frames.
    for (int n = 0; n < 2; ++n) {
        KVynTakeNode* lTake = lRoot->GetChild(n)->GetCurrentTakeNode();
        KFCurve* lCurves[7] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                               lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                               lTake->GetOcclusion()};
        for (int c = 0; c < 7; ++c) {
            ASSERT_EQ(40, lCurves[c]->KeyGetCount());
            for (int f = 0; f < 40; ++f) {
                SCOPED_TRACE(std::to_string(n) + " " + std::to_string(c) + " " + std::to_string(f));
                int const lFrom = n == 1 && f == 7 ? 6 : f;  // held from the frame before
                // The occlusion is compared with frame 7 itself, which must come back as 1, while
                // the pose is compared with frame 6: B's Y is then 3.0 instead of 3.5.
                double const lWant = c == 6 ? lFrames[n][static_cast<size_t>(f)][6]
                                            : lFrames[n][static_cast<size_t>(lFrom)][static_cast<size_t>(c)];
                // The fixed part covers what six-digit quaternions lose on the way back to
                // degrees, the relative part the rounding of larger values.
                EXPECT_NEAR(lWant, lCurves[c]->KeyGet(f).GetValue(), 2e-3 + 1e-5 * std::fabs(lWant));
                EXPECT_NEAR(0.5 + f / 50.0, lCurves[c]->KeyGet(f).GetTime().GetSecondDouble(), 1e-9);
            }
        }
    }
}

}  // namespace
