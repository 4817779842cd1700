// The AMC writer: the header from options 15 and 16, one block per frame of
// the current take against the skeleton an ASF export left in the options,
// rest poses under the "Default" take; and ASF plus AMC written and read
// back with the rotations kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/asf/kvynwriteracclaimamc.h"
#include "formats/motion/asf/kvynwriteracclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/acclaimtest.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Numbers of the line of bone pName in the block of frame pFrame (from 1).
std::vector<double> BoneLine(std::string const& pText, int pFrame, char const* pName) {
    std::string const lFrame = "\n" + std::to_string(pFrame) + "\n";
    size_t lAt = pText.find(lFrame);
    if (lAt == std::string::npos) return {};
    lAt = pText.find(std::string("\n") + pName + " ", lAt + 1);
    if (lAt == std::string::npos) return {};
    size_t const lEnd = pText.find('\n', lAt + 1);
    std::string const lLine = pText.substr(lAt + 1 + std::strlen(pName), lEnd - lAt - 1 - std::strlen(pName));
    std::vector<double> lValues;
    char const* lText = lLine.c_str();
    char* lNext = nullptr;
    for (double v = std::strtod(lText, &lNext); lNext != lText; v = std::strtod(lText, &lNext)) {
        lValues.push_back(v);
        lText = lNext;
    }
    return lValues;
}

class AmcWrite : public ::testing::Test {
protected:
    void SetUp() override { mScene = mManager.CreateKVynScene(); }

    // Hips > Spine > Neck > Head > HeadTop, and Hips > LeftLeg > LeftKnee >
    // LeftFoot: the two legs of the hips sit apart, so they get dummies.
    void BuildBody() {
        mHips = vyntest::AddJoint(mManager, mScene->GetRootNode(), "Hips", KVynVector4(0, 90, 0, 0),
                                  KVynVector4(0, 5, 0, 0));
        mHips->SetSelected(true);
        mSpine = vyntest::AddJoint(mManager, mHips, "Spine", KVynVector4(0, 10, 0, 0), KVynVector4(0, 0, 10, 0));
        mNeck = vyntest::AddJoint(mManager, mSpine, "Neck", KVynVector4(0, 12, 0, 0), KVynVector4(5, 0, 0, 0));
        mHead = vyntest::AddJoint(mManager, mNeck, "Head", KVynVector4(0, 8, 0, 0));
        vyntest::AddJoint(mManager, mHead, "HeadTop", KVynVector4(0, 6, 0, 0));
        mLeg = vyntest::AddJoint(mManager, mHips, "LeftLeg", KVynVector4(8, -5, 0, 0), KVynVector4(0, 0, -90, 0));
        mKnee = vyntest::AddJoint(mManager, mLeg, "LeftKnee", KVynVector4(40, 0, 0, 0), KVynVector4(0, 0, 3, 0));
        vyntest::AddJoint(mManager, mKnee, "LeftFoot", KVynVector4(38, 0, 0, 0));
    }
    // Rest plus a few degrees at every frame, different per joint and axis.
    void Animate(char const* pTake, int pFrames, double pRate) {
        std::vector<KTime> const lTimes = vyntest::FrameTimes(pFrames, pRate);
        struct Joint {
            KVynNode* mNode;
            KVynVector4 mRest;
            double mScale;
        };
        Joint const lJoints[] = {{mHips, KVynVector4(0, 5, 0, 0), 1.0},  {mSpine, KVynVector4(0, 0, 10, 0), 2.0},
                                 {mNeck, KVynVector4(5, 0, 0, 0), -1.5}, {mHead, KVynVector4(), 0.7},
                                 {mLeg, KVynVector4(0, 0, -90, 0), 3.0}, {mKnee, KVynVector4(0, 0, 3, 0), -2.5}};
        for (Joint const& lJoint : lJoints) {
            std::vector<KVynVector4> lR;
            std::vector<KVynVector4> lT;
            for (int f = 0; f < pFrames; ++f) {
                double const s = lJoint.mScale * std::sin(0.3 * f + lJoint.mScale);
                lR.push_back(KVynVector4(lJoint.mRest[0] + 4 * s, lJoint.mRest[1] - 3 * s, lJoint.mRest[2] + 2.5 * s, 0));
                lT.push_back(KVynVector4(1.5 * f, 90 + s, -0.5 * f, 0));
            }
            vyntest::KeyJoint(lJoint.mNode, pTake, lTimes, lR, lJoint.mNode == mHips ? &lT : nullptr);
        }
        KVynTakeInfo lInfo;
        lInfo.mName = pTake;
        mScene->SetTakeInfo(lInfo);
        mScene->SetCurrentTake(pTake);
    }
    // The ASF then the AMC with the same options; the AMC text.
    bool Write(KStreamOptionsMotion& pOptions, std::string& pAmc, char const* pName = "run") {
        std::string const lAsf = mDir.File(std::string(pName) + ".asf");
        std::string const lAmc = mDir.File(std::string(pName) + ".amc");
        {
            KVynWriterAcclaimAsf lWriter(mManager);
            if (!lWriter.FileCreate(lAsf.c_str()) || !lWriter.Write(*mScene, &pOptions)) return false;
        }
        KVynWriterAcclaimAmc lWriter(mManager);
        if (!lWriter.FileCreate(lAmc.c_str())) return false;
        bool const lWritten = lWriter.Write(*mScene, &pOptions);
        mError = lWriter.GetLastErrorID();
        lWriter.FileClose();
        pAmc = vyntest::ReadText(lAmc);
        return lWritten;
    }
    vyntest::MotionOptionsPtr WriteOptions() {
        KVynWriterAcclaimAmc lWriter(mManager);
        return vyntest::MotionOptionsPtr(static_cast<KStreamOptionsMotion*>(lWriter.GetWriteOptions()));
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    KVynNode *mHips = nullptr, *mSpine = nullptr, *mNeck = nullptr, *mHead = nullptr, *mLeg = nullptr,
             *mKnee = nullptr;
    int mError = -1;
};

// Start 1 s at 30 per second, 10 frames: the range holds the absolute
// frames, the blocks count from 1. An unset option 15 counts as on.
TEST_F(AmcWrite, HeaderAndFrameNumbers) {
    BuildBody();
    Animate("run", 10, 30);
    vyntest::MotionOptionsPtr lOptions = WriteOptions();
    lOptions->SetTimeMode(KTime::kFrames30, 0.0);
    lOptions->SetStart(KTime(KTime::kOneSecond));
    lOptions->SetFrameCount(10);
    lOptions->SetOption(KStreamOptionsMotion::eExportFrameRange, KStreamOptionsMotion::eOn);
    lOptions->SetOption(KStreamOptionsMotion::eExportFrameRate, KStreamOptionsMotion::eNotSet);
    std::string lText;
    ASSERT_TRUE(Write(*lOptions, lText)) << mError;
    EXPECT_EQ(0u, lText.find(":SAMPLES-PER-SECOND 30\n:FRAME-RANGE 30-39\n:FULLY-SPECIFIED\n:DEGREES\n1\nroot  "))
        << lText.substr(0, 200);
    EXPECT_NE(std::string::npos, lText.find("\n10\nroot  "));
    EXPECT_EQ(std::string::npos, lText.find("\n11\n"));
    // Bones in depth-first order, dummies printing nothing; the leaves
    // without keys were never bones.
    size_t const lFirst = lText.find("\n1\n");
    std::string const lBlock = lText.substr(lFirst, lText.find("\n2\n") - lFirst);
    std::vector<std::string> lNames;
    for (size_t lAt = 3; lAt < lBlock.size();) {
        size_t const lEnd = lBlock.find(' ', lAt);
        lNames.push_back(lBlock.substr(lAt, lEnd - lAt));
        lAt = lBlock.find('\n', lEnd) + 1;
        if (lAt == 0) break;
    }
    EXPECT_EQ((std::vector<std::string>{"root", "Spine", "Neck", "Head", "LeftLeg", "LeftKnee"}), lNames);
    EXPECT_EQ(6u, BoneLine(lText, 1, "root").size());
    EXPECT_EQ(3u, BoneLine(lText, 1, "Spine").size());

    // Options 15 and 16 at 0: neither line.
    lOptions->SetOption(KStreamOptionsMotion::eExportFrameRange, KStreamOptionsMotion::eOff);
    lOptions->SetOption(KStreamOptionsMotion::eExportFrameRate, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(Write(*lOptions, lText));
    EXPECT_EQ(0u, lText.find(":FULLY-SPECIFIED\n:DEGREES\n1\n"));
}

// Under the "Default" take the rest pose is written: no turn away from the
// frames the skeleton was built from, the root where it stands.
TEST_F(AmcWrite, TheDefaultTakeWritesTheRestPose) {
    BuildBody();
    Animate("run", 3, 30);
    mScene->SetCurrentTake("Default");
    vyntest::MotionOptionsPtr lOptions = WriteOptions();
    lOptions->SetFrameCount(2);
    std::string lText;
    ASSERT_TRUE(Write(*lOptions, lText));
    for (char const* lName : {"Spine", "Neck", "Head", "LeftLeg", "LeftKnee"}) {
        SCOPED_TRACE(lName);
        std::vector<double> const lValues = BoneLine(lText, 2, lName);
        ASSERT_EQ(3u, lValues.size());
        for (double v : lValues) EXPECT_NEAR(0.0, v, 1e-4);
    }
    std::vector<double> const lRoot = BoneLine(lText, 1, "root");
    ASSERT_EQ(6u, lRoot.size());
    EXPECT_NEAR(90 / 2.54, lRoot[1], 1e-4);
    EXPECT_NEAR(5.0, lRoot[4], 1e-4);
}

// A bone whose node is gone since the skeleton was written: its rotation is
// the parent frame seen from its own (here none), not a pointer left from
// the last binding.
TEST_F(AmcWrite, ABoneWithoutItsNodeWritesTheFramesAlone) {
    BuildBody();
    Animate("run", 3, 30);
    vyntest::MotionOptionsPtr lOptions = WriteOptions();
    lOptions->SetFrameCount(3);
    std::string lText;
    ASSERT_TRUE(Write(*lOptions, lText));
    KVynWriterAcclaimAmc lWriter(mManager);
    std::string const lPath = mDir.File("again.amc");
    ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
    mHead->SetName("Skull");
    ASSERT_TRUE(lWriter.Write(*mScene, lOptions.get()));
    lWriter.FileClose();
    lText = vyntest::ReadText(lPath);
    // Head's frame is the neck's: P·C⁻¹ is the identity.
    std::vector<double> const lValues = BoneLine(lText, 3, "Head");
    ASSERT_EQ(3u, lValues.size());
    for (double v : lValues) EXPECT_NEAR(0.0, v, 1e-9);
}

TEST_F(AmcWrite, Refusals) {
    BuildBody();
    vyntest::MotionOptionsPtr lOptions = WriteOptions();
    KVynWriterAcclaimAmc lWriter(mManager);
    EXPECT_FALSE(lWriter.Write(*mScene, lOptions.get()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
    ASSERT_TRUE(lWriter.FileCreate(mDir.File("x.amc").c_str()));
    // No skeleton in the options.
    EXPECT_FALSE(lWriter.Write(*mScene, lOptions.get()));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lWriter.Write(*mScene, &lNative));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
    mHips->SetSelected(false);
    EXPECT_FALSE(lWriter.Write(*mScene, lOptions.get()));
    EXPECT_EQ(KVynWriter::eFileNotCreated, lWriter.GetLastErrorID());
    EXPECT_STREQ("Scene must have a single root node.", lWriter.GetLastErrorString());
}

// The skeleton and its take written as ASF and AMC and read back: every
// joint turns as it did, within 1e-4 degrees, and the root moves as it did.
TEST_F(AmcWrite, RoundTripKeepsTheRotations) {
    BuildBody();
    int const lFrames = 12;
    Animate("run", lFrames, 30);
    vyntest::MotionOptionsPtr lOptions = WriteOptions();
    lOptions->SetTimeMode(KTime::kFrames30, 0.0);
    lOptions->SetFrameCount(lFrames);
    std::string lText;
    ASSERT_TRUE(Write(*lOptions, lText));

    KVynScene* lScene = mManager.CreateKVynScene();
    vyntest::CurveFiltersOff lFilters;
    vyntest::AcclaimRead const lRead =
        vyntest::ReadAcclaim(mManager, *lScene, mDir, vyntest::ReadText(mDir.File("run.asf")), lText);
    ASSERT_TRUE(lRead.mAmcRead) << lRead.mAsfError << " " << lRead.mAmcError;
    EXPECT_EQ(lFrames, lRead.mOptions->GetFrameCount());
    struct Pair {
        KVynNode* mOriginal;
        char const* mRead;
    };
    Pair const lPairs[] = {{mHips, "root"},  {mSpine, "Spine"},   {mNeck, "Neck"},
                           {mHead, "Head"},  {mLeg, "LeftLeg"}, {mKnee, "LeftKnee"}};
    std::vector<KTime> const lTimes = vyntest::FrameTimes(lFrames, 30);
    for (Pair const& lPair : lPairs) {
        SCOPED_TRACE(lPair.mRead);
        KVynNode* lRead = vyntest::FindNode(*lScene, lPair.mRead);
        ASSERT_NE(nullptr, lRead);
        for (int f = 0; f < lFrames; ++f) {
            KVynVector4 const lA = vyntest::RotationAt(lPair.mOriginal, lTimes[f]);
            KVynVector4 const lB = vyntest::RotationAt(lRead, lTimes[f]);
            EXPECT_LT(vyntest::RotationDistance(lA, lB), 1e-4) << f;
        }
    }
    KVynNode* lRoot = vyntest::FindNode(*lScene, "root");
    for (int f = 0; f < lFrames; ++f) {
        KVynVector4 const lA = vyntest::TranslationAt(mHips, lTimes[f]);
        KVynVector4 const lB = vyntest::TranslationAt(lRoot, lTimes[f]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lA[i], lB[i], 1e-3) << f;
    }
    // The rest pose comes back too: the legs' offsets from the dummies.
    KVynVector4 lT;
    KVynVector4 const lLeg = vyntest::FindNode(*lScene, "LeftLeg")->GetDefaultT(lT);
    EXPECT_NEAR(8.0, lLeg[0], 1e-3);
    EXPECT_NEAR(-5.0, lLeg[1], 1e-3);
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

}  // namespace
