// The marker motion writer over a scripted file: which nodes it takes and in
// what order, their names and positions relative to the export root, the
// occlusion threshold, the scale handed to the header, and the refusals and
// write failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynopticalreference.h"
#include "curves/kfcurve.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynwritermotionbase.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/curvekeys.h"
#include "tests/support/fakemotionfile.h"
#include "tests/support/smallstack.h"

using namespace vynsdk_400;
using vyntest::FakeMotionScript;

namespace {

// Builds small scenes of nodes and markers, writes them through a fake motion writer and compares
// what reached a shared script: headers, names, frames and footers. The fixture gives each test
// its own scene, script, options and open file; its helpers add nodes and key their curves, Write
// takes scene and options, and the script is read afterwards or set beforehand to force a failure.
// Recorded frames are cleared before a later write whose frames are checked. Options obtained from
// the writer are held by a pointer that ends them with Destroy(0) instead of delete.
struct OptionsReleaseWritermotionbase {
    void operator()(KStreamOptions* p) const {
        if (p) p->Destroy(0);
    }
};
typedef std::unique_ptr<KStreamOptionsMotion, OptionsReleaseWritermotionbase> OptionsPtrWritermotionbase;

class MotionWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        mWriter.reset(new vyntest::FakeMotionWriter(mManager, mScript));
        ASSERT_TRUE(mWriter->FileCreate("/out/take.trc"));
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mWriter->GetWriteOptions()));
        // At 10 frames per second and three frames, a write covers 0, 0.1 and 0.2 seconds unless a
        // test changes the options.
        mOptions->SetTimeMode(0, 10.0);
        mOptions->SetFrameCount(3);
    }

    KVynNode* Node(char const* pName, KVynNode* pParent, KVynVector4 const& pT, bool pSelected) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        lNode->SetDefaultT(pT);
        lNode->SetSelected(pSelected);
        pParent->AddChild(lNode);
        return lNode;
    }
    // Markers come out selected, so a test about unselected markers has to clear the flag itself.
    KVynNode* Marker(char const* pName, KVynNode* pParent, KVynVector4 const& pT) {
        KVynNode* lNode = Node(pName, pParent, pT, true);
        KVynMarker* lMarker = mManager.CreateKVynMarker();
        lMarker->SetType(KVynMarker::eOptical);
        lNode->SetNodeAttribute(lMarker);
        return lNode;
    }
    // Keys channel c (0..2 translation, 3 occlusion) of the node's take
    // "walk", made current on the node.
    static void Key(KVynNode* pNode, int c, KTime pTime, float pValue) {
        // A false result means the node has no "walk" take yet; it is then created and made
        // current, so later keys on the same node land in the same take.
        if (!pNode->SetCurrentTakeNode("walk")) {
            pNode->CreateTakeNode("walk");
            pNode->SetCurrentTakeNode("walk");
        }
        KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
        // The order here is what gives c its meaning; callers pass 0 for X translation and 3 for
        // occlusion.
        KFCurve* lCurves[4] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                               lTake->GetOcclusion()};
        // A fatal assertion returns only from this helper, which is why it returns void; the
        // calling test goes on.
        ASSERT_NE(lCurves[c], nullptr);
        // Occlusion holds its value from a key onwards, while translation runs in a straight line
        // between keys: 0 at frame 0 and 20 at frame 2 give 10 at frame 1.
        vyntest::AddKey(lCurves[c], pTime, pValue,
                        c == 3 ? KFCURVE_INTERPOLATION_CONSTANT : KFCURVE_INTERPOLATION_LINEAR);
    }

    // Members are destroyed from the last to the first, so the options and the writer go before
    // the script and the manager the writer was built with.
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    FakeMotionScript mScript;
    std::unique_ptr<vyntest::FakeMotionWriter> mWriter;
    OptionsPtrWritermotionbase mOptions;
};

// Kept at namespace scope so that the progress callback, a lambda without captures, can reach it.
std::vector<float> gPercents;

// Without a selection the scene's markers are written; a scene with
// neither fails saying so, never writing frames of no point.
TEST_F(MotionWriterTest, NothingSelectedWritesTheMarkers) {
    Node("Loose", mScene->GetRootNode(), KVynVector4(1, 2, 3, 0), false);
    EXPECT_FALSE(mWriter->Write(*mScene, mOptions.get()));
    EXPECT_EQ(KVynWriter::eUnidentifiedError, mWriter->GetLastErrorID());
    EXPECT_STREQ("No markers to export: no node is selected and none is a marker.", mWriter->GetLastErrorString());
    // The refusal has to come before any output, so not even a header is printed.
    EXPECT_TRUE(mScript.mPrintedHeaders.empty());

    KVynNode* lMarker = Marker("Toe", mScene->GetRootNode(), KVynVector4(4, 5, 6, 0));
    // Undoes the selection made by the helper; otherwise the node would be written as a selected
    // one and the fallback to markers would not be reached.
    lMarker->SetSelected(false);
    mOptions->SetProgressCallback([](char const* pTitle, char const* pText, float pPercent) {
        EXPECT_EQ(pTitle, nullptr);
        EXPECT_STREQ(pText, "Writing animation frames");
        gPercents.push_back(pPercent);
    });
    ASSERT_TRUE(mWriter->Write(*mScene, mOptions.get()));
    // One report per frame, with the fraction dropped: 1 of 3 gives 33, 2 of 3 gives 66, and the
    // last gives 100.
    EXPECT_EQ(gPercents, (std::vector<float>{33.0f, 66.0f, 100.0f}));
    ASSERT_EQ(mScript.mPrintedHeaders.size(), 1u);
    // The unselected plain node from the first half is still in the scene but does not count.
    EXPECT_EQ(mScript.mPrintedHeaders[0].mMarkerCount, 1);
    EXPECT_EQ(mScript.mPrintedHeaders[0].mFrameCount, 3);
    EXPECT_DOUBLE_EQ(mScript.mPrintedHeaders[0].mFrameRate, 10.0);
    EXPECT_DOUBLE_EQ(mScript.mPrintedHeaders[0].mScale, 1.0);
    EXPECT_EQ(std::vector<std::string>{"Toe"}, mScript.mPrintedNames);
    ASSERT_EQ(mScript.mPrintedFrames.size(), 3u);
    for (auto const& lFrame : mScript.mPrintedFrames) EXPECT_EQ(1u, lFrame.mPoints.size());
    EXPECT_EQ(mScript.mFootersPrinted, 1);
}

// Options left at the writer's defaults take the scene's current take span
// at the scene's rate; without a span and without keys the export fails
// saying what is missing.
TEST_F(MotionWriterTest, DefaultOptionsTakeTheScenesTake) {
    // With a marker present, the refusal below can only be about the missing frames.
    KVynNode* lMarker = Marker("Toe", mScene->GetRootNode(), KVynVector4(4, 5, 6, 0));
    OptionsPtrWritermotionbase lDefaults(static_cast<KStreamOptionsMotion*>(mWriter->GetWriteOptions()));
    EXPECT_FALSE(lDefaults->IsFrameCountSet());
    EXPECT_FALSE(mWriter->Write(*mScene, lDefaults.get()));
    // Position 0 means the message starts with these words; the rest of it is left open.
    EXPECT_EQ(0u, std::string(mWriter->GetLastErrorString()).find("No frames to export"));
    EXPECT_TRUE(mScript.mPrintedHeaders.empty());

    KTime lStart, lStop;
    lStart.SetSecondDouble(1.0);
    lStop.SetSecondDouble(2.0);
    Key(lMarker, 0, lStart, 1.0f);
    Key(lMarker, 0, lStop, 2.0f);
    KVynTakeInfo lInfo;
    lInfo.mName = "walk";
    lInfo.mLocalTimeSpanStart = lStart;
    lInfo.mLocalTimeSpanStop = lStop;
    mScene->SetTakeInfo(lInfo);
    mScene->SetCurrentTake("walk");
    mScene->GetGlobalTimeSettings()->SetTimeMode(KTime::kFrames30);
    // The same options object as in the refused write, so the success comes from the changes to
    // the scene alone.
    ASSERT_TRUE(mWriter->Write(*mScene, lDefaults.get())) << mWriter->GetLastErrorString();
    ASSERT_EQ(1u, mScript.mPrintedHeaders.size());
    // Both ends of the span are written: one second at 30 frames per second is 30 steps, hence 31
    // frames.
    EXPECT_EQ(31, mScript.mPrintedHeaders[0].mFrameCount);
    EXPECT_DOUBLE_EQ(30.0, mScript.mPrintedHeaders[0].mFrameRate);
    EXPECT_NEAR(1.0, mScript.mPrintedHeaders[0].mStart.GetSecondDouble(), 1e-9);
    EXPECT_EQ(31u, mScript.mPrintedFrames.size());
}

TEST_F(MotionWriterTest, SelectedNodesInTreeOrderRelativeToTheExportRoot) {
    // Root's only child is the selected export root (FindRootNode): its own
    // offset does not count. The optical reference holder is left out, its
    // children are not.
    KVynNode* lRoot = Node("Actor:Hips", mScene->GetRootNode(), KVynVector4(100, 0, 0, 0), true);
    // Leaving this node out of the names does not take its offset out of its children's positions:
    // the 10 in Y still reaches the knee.
    KVynNode* lOptical = Node("TRC:optical", lRoot, KVynVector4(0, 10, 0, 0), true);
    lOptical->SetNodeAttribute(mManager.CreateKVynOpticalReference());
    // Two prefixes, to show that the name is cut after the last colon: "Knee", not "Left:Knee".
    Marker("Actor:Left:Knee", lOptical, KVynVector4(1, 2, 3, 0));
    KVynNode* lSkipped = Node("Unselected", lRoot, KVynVector4(5, 5, 5, 0), false);
    Marker("Toe", lSkipped, KVynVector4(1, 0, 0, 0));

    ASSERT_TRUE(mWriter->Write(*mScene, mOptions.get()));
    EXPECT_EQ(mScript.mPrintedNames, (std::vector<std::string>{"Hips", "Knee", "Toe"}));
    ASSERT_EQ(mScript.mPrintedFrames.size(), 3u);
    auto const& lPoints = mScript.mPrintedFrames[1].mPoints;
    ASSERT_EQ(lPoints.size(), 3u);
    EXPECT_EQ(lPoints[0], KVynVector4(0, 0, 0, 0));
    // The optical node's (0, 10, 0) plus the marker's (1, 2, 3); the root's 100 in X is absent.
    EXPECT_EQ(lPoints[1], KVynVector4(1, 12, 3, 0));
    // The unselected parent's (5, 5, 5) plus (1, 0, 0).
    EXPECT_EQ(lPoints[2], KVynVector4(6, 5, 5, 0));
    for (auto const& p : lPoints) EXPECT_EQ(p[3], 0.0);

    // Frames from the options' start, one period apart, numbered from 1.
    EXPECT_EQ(mScript.mPrintedFrames[0].mTime, KTime(0));
    // Entry 2 is the third frame, so its time is two periods after the start while its printed
    // number is 3.
    EXPECT_EQ(mScript.mPrintedFrames[2].mTime, mOptions->GetFramePeriod() * 2);
    EXPECT_EQ(mScript.mPrintedFrames[2].mIndex, 3);

    // From the global position the export root's offset counts.
    mScript.mPrintedFrames.clear();
    mOptions->SetOption(KStreamOptionsMotion::eExportFromGlobalPosition, KStreamOptionsMotion::eOn);
    ASSERT_TRUE(mWriter->Write(*mScene, mOptions.get()));
    // X is now 100 from the export root, 0 from the optical node and 1 from the marker.
    EXPECT_EQ(mScript.mPrintedFrames[0].mPoints[1], KVynVector4(101, 12, 3, 0));
}

TEST_F(MotionWriterTest, AnimatedPositionsAndTheOcclusionThreshold) {
    KVynNode* lA = Marker("A", mScene->GetRootNode(), KVynVector4(0, 0, 0, 0));
    KVynNode* lB = Marker("B", mScene->GetRootNode(), KVynVector4(0, 0, 0, 0));
    KVynNode* lC = Marker("C", mScene->GetRootNode(), KVynVector4(0, 0, 0, 0));
    Key(lA, 0, KTime(0), 0.0f);
    Key(lA, 0, mOptions->GetFramePeriod() * 2, 20.0f);
    // 0.6 and 0.5 lie on either side of the rule: only a value above 0.5 marks the point as
    // occluded, which the fourth component shows as 1.
    Key(lA, 3, KTime(0), 0.6f);
    Key(lB, 3, KTime(0), 0.5f);
    // Gives C the take but no occlusion key, so a missing occlusion must read as visible.
    Key(lC, 0, KTime(0), 0.0f);

    struct Case {
        KStreamOptionsMotion::EThreeStateOption mGaps;
        double mExpectedA;
    };
    // An option that was never set has to act like off; only on turns A's gap into valid data.
    for (Case lCase : {Case{KStreamOptionsMotion::eOff, 1.0}, Case{KStreamOptionsMotion::eNotSet, 1.0},
                       Case{KStreamOptionsMotion::eOn, 0.0}}) {
        mScript.mPrintedFrames.clear();
        mOptions->SetOption(KStreamOptionsMotion::eExportGapsAsValidData, lCase.mGaps);
        ASSERT_TRUE(mWriter->Write(*mScene, mOptions.get()));
        ASSERT_EQ(mScript.mPrintedFrames.size(), 3u);
        for (int f = 0; f < 3; ++f) {
            auto const& lPoints = mScript.mPrintedFrames[static_cast<size_t>(f)].mPoints;
            ASSERT_EQ(lPoints.size(), 3u);
            EXPECT_NEAR(lPoints[0][0], 10.0 * f, 1e-4);
            EXPECT_EQ(lPoints[0][3], lCase.mExpectedA) << "0.6 occlusion, gaps " << lCase.mGaps;
            EXPECT_EQ(lPoints[1][3], 0.0) << "0.5 counts as valid";
            EXPECT_EQ(lPoints[2][3], 0.0) << "no occlusion curve";
        }
    }
}

TEST_F(MotionWriterTest, RealFormatAsksForScaleMinusOne) {
    Marker("A", mScene->GetRootNode(), KVynVector4(1, 1, 1, 0));
    mOptions->SetOption(KStreamOptionsMotion::eExportC3DRealFormat, KStreamOptionsMotion::eOn);
    // An arbitrary start, which must reach both the header and the first frame unchanged.
    mOptions->SetStart(KTime(4242));
    ASSERT_TRUE(mWriter->Write(*mScene, mOptions.get()));
    // Without this option the header gets 1.0, as the first test checks.
    EXPECT_DOUBLE_EQ(mScript.mPrintedHeaders[0].mScale, -1.0);
    EXPECT_EQ(mScript.mPrintedHeaders[0].mStart, KTime(4242));
    EXPECT_EQ(mScript.mPrintedFrames[0].mTime, KTime(4242));
}

TEST_F(MotionWriterTest, RefusalsAndWriteFailures) {
    EXPECT_FALSE(mWriter->Write(*mScene, nullptr));
    EXPECT_EQ(mWriter->GetLastErrorID(), KVynWriter::eStreamOptionsNotSet);
    // Options of the base type only; they must be refused in the same way as null.
    KStreamOptions lPlain;
    EXPECT_FALSE(mWriter->Write(*mScene, &lPlain));
    EXPECT_EQ(mWriter->GetLastErrorID(), KVynWriter::eStreamOptionsNotSet);

    // A failed print fails the write instead of passing for success.
    Marker("A", mScene->GetRootNode(), KVynVector4(1, 1, 1, 0));
    mScript.mFailPrintAtFrame = 2;
    EXPECT_FALSE(mWriter->Write(*mScene, mOptions.get()));
    EXPECT_EQ(mWriter->GetLastErrorID(), KVynWriter::eOutOfDiskSpace);
    // Two of the three frames are recorded, so the writer stopped at the failure instead of going
    // on to the end.
    EXPECT_EQ(mScript.mPrintedFrames.size(), 2u);
    // Minus one matches no frame, which leaves the footer as the only part that fails next.
    mScript.mFailPrintAtFrame = -1;
    mScript.mFooterPrintOk = false;
    EXPECT_FALSE(mWriter->Write(*mScene, mOptions.get()));
    mScript.mFooterPrintOk = true;
    mScript.mHeaderPrintOk = false;
    EXPECT_FALSE(mWriter->Write(*mScene, mOptions.get()));
    mScript.mHeaderPrintOk = true;
    // The same writer, file and options succeed once nothing fails, so an earlier failure does not
    // stick.
    EXPECT_TRUE(mWriter->Write(*mScene, mOptions.get()));

    // Creating again closes the file object held; closing twice is refused.
    int const lDestroyed = mScript.mDestroyed;
    ASSERT_TRUE(mWriter->FileCreate("/out/again.trc"));
    EXPECT_EQ(mScript.mDestroyed, lDestroyed + 1);
    EXPECT_TRUE(mWriter->FileClose());
    EXPECT_FALSE(mWriter->IsFileOpen());
    EXPECT_FALSE(mWriter->FileClose());
    EXPECT_EQ(mWriter->GetLastErrorID(), KVynWriter::eFileNotOpened);
    // Scene and options are the ones that just worked; only the closed file can cause this
    // refusal.
    EXPECT_FALSE(mWriter->Write(*mScene, mOptions.get()));
    EXPECT_EQ(mWriter->GetLastErrorID(), KVynWriter::eFileNotOpened);
    // Each file object made so far has been destroyed by now, including the one replaced by the
    // second create.
    EXPECT_EQ(mScript.mDestroyed, mScript.mCreated);

    mScript.mOpenFails = true;
    EXPECT_FALSE(mWriter->FileCreate("/no/such/dir/x.trc"));
    EXPECT_EQ(mWriter->GetLastErrorID(), KVynWriter::eFileNotOpened);
    EXPECT_STREQ(mWriter->GetLastErrorString(), "Cannot open file \"/no/such/dir/x.trc\" for writing.");
    // A path longer than the message holds is cut, not overrun.
    std::string const lLong(3000, 'p');
    EXPECT_FALSE(mWriter->FileCreate(lLong.c_str()));
    // The path alone has 3000 characters; 1023 is what fits in 1024 bytes with the terminating
    // zero.
    EXPECT_EQ(std::string(mWriter->GetLastErrorString()).size(), 1023u);
}

// A recursive walk would overflow the 64 KiB stack at this depth already;
// creating the nodes costs the most here, so the depth stays moderate.
TEST_F(MotionWriterTest, DeepChainsAreWalkedWithoutRecursion) {
    int const lDepth = std::min(vyntest::kDeepChainDepth, 4000);
    KVynNode* lParent = mScene->GetRootNode();
    for (int i = 0; i < lDepth; ++i) {
        KVynNode* lNode = mManager.CreateKVynNode(("N" + std::to_string(i)).c_str());
        // Every second node is selected, so the walk has to pass through unselected ones: a depth
        // of 4000 gives 2000 names, N1 to N3999.
        lNode->SetSelected(i % 2 == 1);
        ASSERT_TRUE(lParent->AddChild(lNode));
        lParent = lNode;
    }
    mOptions->SetFrameCount(2);
    bool lOk = false;
    // Only the write runs on the small stack. Its result is carried out and asserted afterwards,
    // because a fatal assertion inside the lambda would leave just the lambda.
    vyntest::OnSmallStack([&]() { lOk = mWriter->Write(*mScene, mOptions.get()); }, 64 * 1024);
    ASSERT_TRUE(lOk);
    ASSERT_EQ(mScript.mPrintedNames.size(), static_cast<size_t>(lDepth / 2));
    EXPECT_EQ(mScript.mPrintedNames[0], "N1");
    // The last node has an odd number, and so is selected, only while the depth is even; keep that
    // in mind when changing the cap.
    EXPECT_EQ(mScript.mPrintedNames.back(), "N" + std::to_string(lDepth - 1));
    ASSERT_EQ(mScript.mPrintedFrames.size(), 2u);
    EXPECT_EQ(mScript.mPrintedFrames[1].mPoints.size(), static_cast<size_t>(lDepth / 2));
}

}  // namespace
