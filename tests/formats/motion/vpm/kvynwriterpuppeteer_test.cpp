// The VPM writer: the exact text of a block, which nodes it writes, the
// buffer guard and the errors; and the round trip through the reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynopticalreference.h"
#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/vpm/kvynreaderpuppeteer.h"
#include "formats/motion/vpm/kvynwriterpuppeteer.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Keys translation and rotation of a node in its current take: one frame per
// row of (tx, ty, tz, rx, ry, rz) at pStart + f / pRate.
void KeyNodeWriterpuppeteer(KVynNode* pNode, char const* pTake, std::vector<std::vector<double>> const& pFrames, KTime pStart,
             double pRate) {
    pNode->CreateTakeNode(pTake);
    pNode->SetCurrentTakeNode(pTake);
    // The take is created and made current first, because the curves keyed below are those of the
    // node's current take.
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    // The curve order matches the columns of a row, so column c of pFrames goes to lCurves[c]. A
    // row must hold at least six values, as the index is not checked.
    KFCurve* lCurves[6] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                           lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()};
    for (size_t f = 0; f < pFrames.size(); ++f) {
        KTime lTime;
        // The time is computed afresh from f, so rounding does not add up from frame to frame.
        // With a start of 0.5 s and a rate of 24, frame 6 lands at 0.75 s.
        lTime.SetSecondDouble(pStart.GetSecondDouble() + static_cast<double>(f) / pRate);
        for (int c = 0; c < 6; ++c) {
            int lIndex = lCurves[c]->KeyAdd(lTime);
            lCurves[c]->KeyGetPtr(lIndex)->Set(lTime, static_cast<float>(pFrames[f][static_cast<size_t>(c)]),
                                               KFCURVE_INTERPOLATION_LINEAR);
        }
    }
}

// Member order matters here: mWriter is built on mManager and mOptions comes from mWriter, so they
// are declared in that order and destroyed in reverse, with the options going first and the
// manager outliving the writer.
class VpmWrite : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        // The log is reached through static calls and so is shared by the tests. Without the
        // clear, entries from an earlier test would upset the count of one that the buffer guard
        // expects.
        vyntest::MessageLog::Clear();
    }
    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read or written
    KVynNode* AddNode(KVynNode* pParent, char const* pName, bool pSelected) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        pParent->AddChild(lNode);
        // Selection decides whether a node gets a block: in BlocksAsWritten the unselected Pelvis
        // has none, while its selected child Spine does.
        lNode->SetSelected(pSelected);
        return lNode;
    }
    KStreamOptionsMotion* Options(KTime pStart, int pFrames, double pRate) {
        // mOptions owns the object. A second call replaces it, so a pointer returned earlier must
        // not be used after that.
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mWriter.GetWriteOptions()));
        mOptions->SetStart(pStart);
        mOptions->SetFrameCount(pFrames);
        mOptions->SetTimeMode(0, pRate);
        // Messages of the writer land in MessageLog instead of needing an answer, and the buffer
        // guard test reads them there.
        mOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
        return mOptions.get();
    }
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynWriterPuppeteer mWriter{mManager};
    vyntest::MotionOptionsPtr mOptions;
};

TEST_F(VpmWrite, BlocksAsWritten) {
    // Two roots' children: nothing chains to a single export root, so the
    // positions are relative to the scene's root.
    KVynNode* lParent = AddNode(mScene->GetRootNode(), "Actor:Pelvis", false);
    // The part of the name before the colon is dropped on writing: "Actor:Spine" becomes the
    // segment "Spine".
    KVynNode* lChild = AddNode(lParent, "Actor:Spine", true);
    KVynNode* lOther = AddNode(mScene->GetRootNode(), "Hand", true);
    KVynNode* lReference = AddNode(mScene->GetRootNode(), "Ref", true);
    // Ref is selected and keyed like the others, yet the expected text has no block for it. The
    // optical reference attribute is what sets it apart.
    lReference->SetNodeAttribute(mManager.CreateKVynOpticalReference());
    KeyNodeWriterpuppeteer(lParent, "take", {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, KTime(0), 2.0);
    // Lengths are divided by 2.54 to give inches: 2.54 is written as 1 and -5.08 as -2. Pelvis
    // stays at zero, so it adds nothing to Spine's values.
    KeyNodeWriterpuppeteer(lChild, "take", {{2.54, 0, -5.08, 0, 0, 0}, {2.54, 2.54, 0, 10, 0, 0}}, KTime(0), 2.0);
    KeyNodeWriterpuppeteer(lOther, "take", {{1, 0, 0, 0, 0, 45}, {1, 0, 0, 0, 0, 45}}, KTime(0), 2.0);
    KeyNodeWriterpuppeteer(lReference, "take", {{0, 0, 0, 0, 0, 0}}, KTime(0), 2.0);
    KVynTakeInfo lInfo;
    lInfo.mName = "take";
    mScene->SetTakeInfo(lInfo);
    // The name must be the one the nodes were keyed under, or the writer would not sample those
    // keys.
    mScene->SetCurrentTake("take");

    std::string const lPath = mDir.File("out.vpm");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    // Two frames at rate 2 fall at 0 s and 0.5 s, exactly on the keys, and give the frame time
    // 0.5.
    KStreamOptionsMotion* lOptions = Options(KTime(0), 2, 2.0);
    EXPECT_EQ(KStreamOptionsMotion::eOff, lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition));
    ASSERT_TRUE(mWriter.Write(*mScene, lOptions)) << mWriter.GetLastErrorString();
    // The file is closed before it is read back, so that text still held in the stream's buffer is
    // on disk.
    ASSERT_TRUE(mWriter.FileClose());
    // The Y angle comes back as -0 from the matrix, and "%g" keeps the sign.
    std::string const lColumns =
        "XTRAN\tYTRAN\tZTRAN\tXROT\tYROT\tZROT\tXSCALE\tYSCALE\tZSCALE\n"
        "INCHES\tINCHES\tINCHES\tDEGREES\tDEGREES\tDEGREES\tPERCENT\tPERCENT\tPERCENT\n";
    // Hand's 1 becomes 1 / 2.54 = 0.393701 at the six digits of "%g". The scale was not keyed and
    // appears as 100 percent.
    EXPECT_EQ("Segment:\tSpine\nFrames:\t2\nFrame Time:\t0.5\n" + lColumns +
                  "1\t0\t-2\t0\t-0\t0\t100\t100\t100\n"
                  "1\t1\t0\t10\t-0\t0\t100\t100\t100\n"
                  "Segment:\tHand\nFrames:\t2\nFrame Time:\t0.5\n" +
                  lColumns +
                  "0.393701\t0\t0\t0\t-0\t45\t100\t100\t100\n"
                  "0.393701\t0\t0\t0\t-0\t45\t100\t100\t100\n",
              vyntest::ReadText(lPath));
}

TEST_F(VpmWrite, ZeroFramesWriteHeadersOnly) {
    AddNode(mScene->GetRootNode(), "A", true);
    std::string const lPath = mDir.File("zero.vpm");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    ASSERT_TRUE(mWriter.Write(*mScene, Options(KTime(0), 0, 30.0)));
    ASSERT_TRUE(mWriter.FileClose());
    std::string const lText = vyntest::ReadText(lPath);
    // Finding the text at position 0 means that the file begins with it. The frame time is still
    // derived from the rate, 1 / 30 = 0.0333333, although there are no frames.
    EXPECT_EQ(0u, lText.find("Segment:\tA\nFrames:\t0\nFrame Time:\t0.0333333\nXTRAN"));
    // The five lines are segment, frames, frame time, column names and units. A sixth would be a
    // data row.
    EXPECT_EQ(5, std::count(lText.begin(), lText.end(), '\n'));
}

TEST_F(VpmWrite, ErrorsAndTheBufferGuard) {
    KStreamOptionsMotion lOptions;
    // The options are of the right class, so the missing file is the reason for the refusal.
    EXPECT_FALSE(mWriter.Write(*mScene, &lOptions));
    EXPECT_EQ(KVynWriter::eFileNotOpened, mWriter.GetLastErrorID());
    EXPECT_FALSE(mWriter.FileClose());
    std::string const lBad = mDir.File("no/such/dir.vpm");
    EXPECT_FALSE(mWriter.FileCreate(lBad.c_str()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, mWriter.GetLastErrorID());
    EXPECT_EQ("Cannot open file \"" + lBad + "\" for writing.", mWriter.GetLastErrorString());
    EXPECT_FALSE(mWriter.IsFileOpen());

    ASSERT_TRUE(mWriter.FileCreate(mDir.File("a.vpm").c_str()));
    // A second create closes the first file (nothing leaks).
    ASSERT_TRUE(mWriter.FileCreate(mDir.File("b.vpm").c_str()));
    KStreamOptionsVyn lNative;
    // A file is open now, so this failure is about the options: the native class is not the motion
    // class the writer needs.
    EXPECT_FALSE(mWriter.Write(*mScene, &lNative));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, mWriter.GetLastErrorID());
    EXPECT_FALSE(mWriter.Write(*mScene, nullptr));
    // The refused writes left the file open, hence a close that succeeds.
    EXPECT_TRUE(mWriter.FileClose());

    // The buffer's size is a checked product.
    size_t lBytes = 1;
    // A zero count is a valid size, not an error. lBytes starts at 1 so that the 0 can be seen to
    // have been stored.
    EXPECT_TRUE(KVynWriterPuppeteer::GetBufferSize(0, 1000, lBytes));
    EXPECT_EQ(0u, lBytes);
    EXPECT_TRUE(KVynWriterPuppeteer::GetBufferSize(3, 2, lBytes));
    EXPECT_EQ(6 * sizeof(KVPMFrame), lBytes);
    // INT64_MAX / 2 times 3 is about 1.4e19, beyond the int64 limit of about 9.2e18, even before
    // the size of a frame is counted.
    EXPECT_FALSE(KVynWriterPuppeteer::GetBufferSize(INT64_MAX / 2, 3, lBytes));
    // A negative count is refused rather than turned into a huge unsigned one.
    EXPECT_FALSE(KVynWriterPuppeteer::GetBufferSize(-1, 3, lBytes));
    // With a 64-bit size_t this product can be represented, so the overflow branch is reached only
    // where size_t has 32 bits.
    if (sizeof(size_t) == 4) {
        // 2^31 frames of 3 nodes do not fit 32 bits: the message and error 5.
        AddNode(mScene->GetRootNode(), "A", true);
        AddNode(mScene->GetRootNode(), "B", true);
        AddNode(mScene->GetRootNode(), "C", true);
        ASSERT_TRUE(mWriter.FileCreate(mDir.File("c.vpm").c_str()));
        EXPECT_FALSE(mWriter.Write(*mScene, Options(KTime(0), INT32_MAX, 30.0)));
        EXPECT_EQ(KVynWriter::eUnidentifiedError, mWriter.GetLastErrorID());
        ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
        EXPECT_EQ("Not enough memory to allocate animation buffer.", vyntest::MessageLog::Get().mEntries[0].mText);
        EXPECT_EQ("OK", vyntest::MessageLog::Get().mEntries[0].mButton1);
        mWriter.FileClose();
    }
}

// A file that cannot take the text: error 3, not success.
TEST_F(VpmWrite, WriteErrorIsReported) {
    // On Linux /dev/full opens normally but fails writes with "no space left", which gives a full
    // disk without filling one.
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    AddNode(mScene->GetRootNode(), "A", true);
    ASSERT_TRUE(mWriter.FileCreate("/dev/full"));
    // Ten short rows may fit in a stream buffer, so the failure has to be noticed within Write and
    // not be left for the close.
    EXPECT_FALSE(mWriter.Write(*mScene, Options(KTime(0), 10, 30.0)));
    EXPECT_EQ(KVynWriter::eOutOfDiskSpace, mWriter.GetLastErrorID());
    EXPECT_TRUE(mWriter.FileClose());
}

// Scene -> VPM -> scene: translation to the inch's six digits, rotation as
// written, unit scaling, the frame count, and start and rate as the reader's
// options are given them (the format keeps only the frame time).
TEST_F(VpmWrite, RoundTrip) {
    KVynNode* lA = AddNode(mScene->GetRootNode(), "A", true);
    KVynNode* lB = AddNode(mScene->GetRootNode(), "B", true);
    std::vector<std::vector<double>> lFramesA, lFramesB;
    for (int f = 0; f < 12; ++f) {
        // The Y angles stay well inside -90 to 90 degrees (-20 here, at most 27.5 for B), so
        // angles taken back from a matrix are the same set and not an equivalent one.
        lFramesA.push_back({1.25 * f, -3.5, 0.5 * f * f, 5.0 * f, -20.0, 30.0});
        lFramesB.push_back({-7.0, 2.0 * f, 11.0, 0.0, 2.5 * f, -45.0});
    }
    // A start other than zero shows that sampling begins at the options' start and not at time 0.
    KTime const lStart(KTime::kOneSecond / 2);
    KeyNodeWriterpuppeteer(lA, "run", lFramesA, lStart, 24.0);
    KeyNodeWriterpuppeteer(lB, "run", lFramesB, lStart, 24.0);
    KVynTakeInfo lInfo;
    lInfo.mName = "run";
    mScene->SetTakeInfo(lInfo);
    mScene->SetCurrentTake("run");
    std::string const lPath = mDir.File("run.vpm");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    ASSERT_TRUE(mWriter.Write(*mScene, Options(lStart, 12, 24.0)));
    ASSERT_TRUE(mWriter.FileClose());

    KVynScene* lBack = mManager.CreateKVynScene();
    KVynReaderPuppeteer lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    KStreamOptionsMotion* lOptions = static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true));
    ASSERT_NE(nullptr, lOptions);
    EXPECT_EQ(12, lOptions->GetFrameCount());
    // The file holds 1 / 24 as 0.0416667, whose inverse is about 23.99998, so the rate cannot be
    // compared exactly.
    EXPECT_NEAR(24.0, lOptions->GetFrameRate(), 1e-3);
    lOptions->SetStart(lStart);
    ASSERT_TRUE(lReader.Read(*lBack, lOptions));
    // The reader puts the segments below one node of its own under the scene's root, so A and B
    // are that node's children, in file order.
    KVynNode* lRoot = lBack->GetRootNode()->GetChild(0);
    ASSERT_EQ(2, lRoot->GetChildCount());
    std::vector<std::vector<double>> const* lExpected[2] = {&lFramesA, &lFramesB};
    for (int n = 0; n < 2; ++n) {
        KVynTakeNode* lTake = lRoot->GetChild(n)->GetCurrentTakeNode();
        KFCurve* lCurves[9] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                               lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                               lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
        for (int c = 0; c < 9; ++c) {
            // Constant channels such as A's -3.5 must keep all twelve keys too, which is why the
            // fixture turns the curve filters off.
            ASSERT_EQ(12, lCurves[c]->KeyGetCount());
            for (int f = 0; f < 12; ++f) {
                KFCurveKey lKey = lCurves[c]->KeyGet(f);
                // The first six curves are compared with the row's columns. The last three are
                // scales, where the file's 100 percent must come back as 1.
                double const lWant = c < 6 ? (*lExpected[n])[static_cast<size_t>(f)][static_cast<size_t>(c)] : 1.0;
                // Six digits leave an error that grows with the value, so the tolerance does as
                // well: for 60.5, A's largest Z, it is 1e-4 + 6.05e-4 = 7.05e-4.
                EXPECT_NEAR(lWant, lKey.GetValue(), 1e-4 + 1e-5 * std::fabs(lWant)) << n << " " << c << " " << f;
                // The rounded frame time is off by about 3.3e-8 s, which over 11 frames makes
                // 3.7e-7 s, still inside the tolerance.
                EXPECT_NEAR(0.5 + f / 24.0, lKey.GetTime().GetSecondDouble(), 1e-6);
            }
        }
    }
    // These options are held by a plain pointer, unlike the writer's in mOptions, so they are
    // released by hand.
    lOptions->Destroy(0);
}

}  // namespace
