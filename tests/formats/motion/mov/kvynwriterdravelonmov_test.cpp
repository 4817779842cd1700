// The MOV writer: rows as written, which nodes and groups, the errors, and
// the round trip through the reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/mov/kvynreaderdravelonmov.h"
#include "formats/motion/mov/kvynwriterdravelonmov.h"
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

using OptionsPtrWriterdravelonmov = vyntest::MotionOptionsPtr;

// Keys translation, rotation and scaling (nine values a frame) at
// pStart + f / pRate.
void KeyNodeWriterdravelonmov(KVynNode* pNode, char const* pTake, std::vector<std::vector<double>> const& pFrames, KTime pStart,
             double pRate) {
    // Creating a take node does not make it the one GetCurrentTakeNode returns here, so it is
    // selected by name before its curves are fetched.
    pNode->CreateTakeNode(pTake);
    pNode->SetCurrentTakeNode(pTake);
    KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
    // The curve order is the column order of a frame: translation, rotation, scaling, each X, Y,
    // Z. The index c below picks both the curve and the value, so the two orders must stay the
    // same.
    KFCurve* lCurves[9] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                           lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                           lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
    for (size_t f = 0; f < pFrames.size(); ++f) {
        KTime lTime;
        // Each time is computed from the frame number, not by adding up steps, so rounding does
        // not pile up. At a rate of 4, frame 1 falls on 0.25 s, the time RowsAsWritten expects in
        // its second row.
        lTime.SetSecondDouble(pStart.GetSecondDouble() + static_cast<double>(f) / pRate);
        for (int c = 0; c < 9; ++c) {
            int lIndex = lCurves[c]->KeyAdd(lTime);
            // The value narrows to float here, one reason the tests compare read values with a
            // tolerance.
            lCurves[c]->KeyGetPtr(lIndex)->Set(lTime, static_cast<float>(pFrames[f][static_cast<size_t>(c)]),
                                               KFCURVE_INTERPOLATION_LINEAR);
        }
    }
}

// Shared setup for the writer tests. mWriter is constructed on mManager, so the manager must stay
// declared before it; members are destroyed in reverse order, which also frees the options before
// the writer and the manager.
class MovWrite : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
    }
    // The manager creates the node, but it joins the scene only through AddChild. The selected
    // flag decides whether the writer exports it.
    KVynNode* AddNode(KVynNode* pParent, char const* pName, bool pSelected) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        pParent->AddChild(lNode);
        lNode->SetSelected(pSelected);
        return lNode;
    }
    // The take is registered with the scene before it becomes current; the name has to match the
    // one the nodes were keyed under.
    void UseTake(char const* pTake) {
        KVynTakeInfo lInfo;
        lInfo.mName = pTake;
        mScene->SetTakeInfo(lInfo);
        mScene->SetCurrentTake(pTake);
    }
    // mOptions keeps ownership, and a second call replaces the object. A pointer from an earlier
    // call is then stale, which is why RowsAsWritten assigns lOptions again.
    KStreamOptionsMotion* Options(KTime pStart, int pFrames, double pRate) {
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mWriter.GetWriteOptions()));
        mOptions->SetStart(pStart);
        mOptions->SetFrameCount(pFrames);
        mOptions->SetTimeMode(0, pRate);
        return mOptions.get();
    }
    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read or written
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynWriterDravelonMov mWriter{mManager};
    OptionsPtrWriterdravelonmov mOptions;
};

TEST_F(MovWrite, RowsAsWritten) {
    KVynNode* lParent = AddNode(mScene->GetRootNode(), "Parent", false);
    KVynNode* lChild = AddNode(lParent, "Child", true);
    AddNode(mScene->GetRootNode(), "Other", false);
    // The parent carries the identity in both frames, so the child's rows hold its own values
    // unchanged.
    KeyNodeWriterdravelonmov(lParent, "take", {{0, 0, 0, 0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 1, 1, 1}}, KTime(0), 4.0);
    // Only X translation differs between the two frames (1 and 1.5), so the second expected row
    // differs from the first in that column and the time.
    KeyNodeWriterdravelonmov(lChild, "take", {{1, 2, 3, 0, 0, 90, 1, 2, 1}, {1.5, 2, 3, 0, 0, 90, 1, 2, 1}}, KTime(0), 4.0);
    UseTake("take");
    std::string const lPath = mDir.File("out.mov");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    KStreamOptionsMotion* lOptions = Options(KTime(0), 2, 4.0);
    // The numeric values 0 to 2 cover the three channel options, which the writer turns on by
    // default.
    for (int o = 0; o < 3; ++o)
        EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions->GetOption(static_cast<KStreamOptionsMotion::EOption>(o)));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lOptions->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition));
    ASSERT_TRUE(mWriter.Write(*mScene, lOptions)) << mWriter.GetLastErrorString();
    ASSERT_TRUE(mWriter.FileClose());
    // Only the selected child, under its unselected parent; every row ends
    // with a tab.
    EXPECT_EQ("0\t1\t2\t3\t0\t-0\t90\t1\t2\t1\t\n0.25\t1.5\t2\t3\t0\t-0\t90\t1\t2\t1\t\n", vyntest::ReadText(lPath));

    // Translation only.
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    lOptions = Options(KTime(0), 1, 4.0);
    // One channel is set to eNotSet and the other to eOff: both must drop their columns, leaving
    // the time and three translations.
    lOptions->SetOption(KStreamOptionsMotion::eRotation, KStreamOptionsMotion::eNotSet);
    lOptions->SetOption(KStreamOptionsMotion::eScaling, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(mWriter.Write(*mScene, lOptions));
    ASSERT_TRUE(mWriter.FileClose());
    EXPECT_EQ("0\t1\t2\t3\t\n", vyntest::ReadText(lPath));
}

TEST_F(MovWrite, Errors) {
    // Built directly rather than by GetWriteOptions, so it lacks the defaults the writer would
    // turn on.
    KStreamOptionsMotion lUnset;
    // These options have nothing to export either, but the missing file is reported first.
    EXPECT_FALSE(mWriter.Write(*mScene, &lUnset));
    EXPECT_EQ(KVynWriter::eFileNotOpened, mWriter.GetLastErrorID());
    // The folder "no" does not exist in the temporary folder, so the file cannot be created.
    std::string const lBad = mDir.File("no/such.mov");
    EXPECT_FALSE(mWriter.FileCreate(lBad.c_str()));
    EXPECT_EQ("Cannot open file \"" + lBad + "\" for writing.", mWriter.GetLastErrorString());
    ASSERT_TRUE(mWriter.FileCreate(mDir.File("a.mov").c_str()));
    // Options 0, 1 and 2 all unset: nothing to export.
    EXPECT_FALSE(mWriter.Write(*mScene, &lUnset));
    EXPECT_EQ(KVynWriter::eFileNotCreated, mWriter.GetLastErrorID());
    EXPECT_STREQ("No animation to export.", mWriter.GetLastErrorString());
    // Options of another format's class must be refused as not set, rather than read as motion
    // options.
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(mWriter.Write(*mScene, &lNative));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, mWriter.GetLastErrorID());
    // The refused writes above left the file open, so the first close succeeds; the second finds
    // nothing to close.
    EXPECT_TRUE(mWriter.FileClose());
    EXPECT_FALSE(mWriter.FileClose());
    // /dev/full is a Linux device on which each write fails for lack of space. Where it is absent,
    // this part is passed over.
    if (access("/dev/full", W_OK) == 0) {
        AddNode(mScene->GetRootNode(), "A", true);
        ASSERT_TRUE(mWriter.FileCreate("/dev/full"));
        // Write itself has to report the full disk, before FileClose is called.
        EXPECT_FALSE(mWriter.Write(*mScene, Options(KTime(0), 100, 30.0)));
        EXPECT_EQ(KVynWriter::eOutOfDiskSpace, mWriter.GetLastErrorID());
        mWriter.FileClose();
    }
}

// Scene -> MOV -> scene: the same values to "%g"'s digits, the same column
// count, the start and rate from the time column, the frame count.
TEST_F(MovWrite, RoundTrip) {
    std::vector<std::vector<double>> lFrames[2];
    for (int f = 0; f < 30; ++f) {
        // Moving and constant columns are mixed, and the two nodes differ, so swapped columns or
        // nodes would show. Over 30 frames A's X runs from 0 to 14.5 and its Z rotation from 0 to
        // 58, short of any wrap at 180.
        lFrames[0].push_back({0.5 * f, -2.0, 3.25, 10.0, 20.0, 2.0 * f, 1.0, 1.5, 1.0});
        lFrames[1].push_back({-1.0, 0.125 * f, 0.0, -15.0, 0.0, 40.0, 2.0, 2.0, 0.5});
    }
    // 2.5 seconds in whole ticks: multiplying before dividing avoids losing the half.
    KTime const lStart(KTime::kOneSecond * 5 / 2);
    // 25 frames per second: every time prints whole in "%g".
    KeyNodeWriterdravelonmov(AddNode(mScene->GetRootNode(), "A", true), "take", lFrames[0], lStart, 25.0);
    KeyNodeWriterdravelonmov(AddNode(mScene->GetRootNode(), "B", true), "take", lFrames[1], lStart, 25.0);
    UseTake("take");
    std::string const lPath = mDir.File("back.mov");
    ASSERT_TRUE(mWriter.FileCreate(lPath.c_str()));
    ASSERT_TRUE(mWriter.Write(*mScene, Options(lStart, 30, 25.0)));
    ASSERT_TRUE(mWriter.FileClose());

    KVynReaderDravelonMov lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrWriterdravelonmov lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    ASSERT_NE(nullptr, lOptions);
    // Nothing but the file's text carries these numbers over. Thirty rows run from 2.5 to 2.5 + 29
    // / 25 = 3.66 s, so the rate is 29 / 1.16 = 25.
    EXPECT_EQ(30, lOptions->GetFrameCount());
    EXPECT_NEAR(25.0, lOptions->GetFrameRate(), 1e-6);
    EXPECT_NEAR(2.5, lOptions->GetStart().GetSecondDouble(), 1e-6);
    // A second scene keeps the nodes read back apart from the ones written.
    KVynScene* lBack = mManager.CreateKVynScene();
    ASSERT_TRUE(lReader.Read(*lBack, lOptions.get()));
    // The reader hangs the nodes under one node of its own below the scene root, in the order they
    // were written, so child n matches lFrames[n].
    KVynNode* lRoot = lBack->GetRootNode()->GetChild(0);
    ASSERT_EQ(2, lRoot->GetChildCount());
    for (int n = 0; n < 2; ++n) {
        KVynTakeNode* lTake = lRoot->GetChild(n)->GetCurrentTakeNode();
        KFCurve* lCurves[9] = {lTake->GetTranslationX(),   lTake->GetTranslationY(),   lTake->GetTranslationZ(),
                               lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                               lTake->GetScaleX(),         lTake->GetScaleY(),         lTake->GetScaleZ()};
        for (int c = 0; c < 9; ++c) {
            ASSERT_EQ(30, lCurves[c]->KeyGetCount());
            for (int f = 0; f < 30; ++f) {
                double const lWant = lFrames[n][static_cast<size_t>(f)][static_cast<size_t>(c)];
                // "%g" keeps six significant digits, so the allowed error grows with the value:
                // for 58 it is 1e-4 + 5.8e-4.
                EXPECT_NEAR(lWant, lCurves[c]->KeyGet(f).GetValue(), 1e-4 + 1e-5 * std::fabs(lWant));
                EXPECT_NEAR(2.5 + f / 25.0, lCurves[c]->KeyGet(f).GetTime().GetSecondDouble(), 1e-6);
            }
        }
    }
}

}  // namespace
