// The HTR reader: segments into a LimbNode tree with end nodes, limits and
// a rest pose; header units and factors; blocks in any order; broken files
// (a block twice, a parent cycle, ScaleFactor 0) refused leaving the scene
// as it was; damaged files never crashing.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <cmath>
#include <cstring>
#include <vector>

#include "curves/kfcurve.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/htr/kvynfilemotionanalysishtr.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "kernel/math/kgeometry.h"
#include "kernel/math/kvynxmatrix.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/scenedump.h"
#include "tests/support/skeletondump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

std::string NameReadermotionanalysishtr(KVynNode* pNode) { return pNode->GetNameWithoutNameSpacePrefix().ToChars(); }
float KeyReadermotionanalysishtr(KFCurve* pCurve, int pIndex) { return pCurve->KeyGetPtr(pIndex)->GetValue(); }

class HtrRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        vyntest::MessageLog::Clear();
    }
    bool ReadFile(std::string const& pPath) {
        mReader.reset(new KVynReaderMotionAnalysisHtr(mManager));
        if (!mReader->FileOpen(pPath.c_str())) return false;
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        if (!mOptions) return false;
        mOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
        return mReader->Read(*mScene, mOptions.get());
    }
    bool ReadText(std::string const& pText) {
        std::string const lPath = mDir.File("walk.htr");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        return ReadFile(lPath);
    }
    KVynNode* Top() { return mScene->GetRootNode()->GetChildCount() ? mScene->GetRootNode()->GetChild(0) : nullptr; }

    vyntest::CurveFiltersOff mCurveFilters;
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    std::unique_ptr<KVynReaderMotionAnalysisHtr> mReader;
    vyntest::MotionOptionsPtr mOptions;
};

std::string Golden() { return vyntest::ReadText(vyntest::DataPath("motion/htr_chain.htr")); }

// Without the minimisation (file object driven directly): keys are the
// frame values on the base positions, lengths in centimetres.
TEST_F(HtrRead, FramesCombineWithTheBasePositions) {
    KVynFileMotionAnalysisHtr lFile(false);
    lFile.SetMinimizeRotationOffset(false);
    ASSERT_EQ(0, lFile.Open(vyntest::DataPath("motion/htr_chain.htr").c_str(), "r"));
    KStreamOptionsMotion lOptions;
    ASSERT_TRUE(lFile.ReadOptions(&lOptions));
    EXPECT_EQ(2, lOptions.GetFrameCount());
    EXPECT_EQ(30.0, lOptions.GetFrameRate());
    EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions.GetOption(KStreamOptionsMotion::eImportCreateReferenceNode));
    ASSERT_TRUE(lFile.ReadMain(&lOptions));
    KVynNode* lParent = mManager.CreateKVynNode("parent");
    ASSERT_TRUE(lFile.CreateNodes(&mManager, lParent, "take", &lOptions));
    ASSERT_TRUE(lFile.ReadFrames(&lOptions, lParent));
    KVynHtrSegment* lSpine = lFile.GetSegmentByName("Spine");
    ASSERT_NE(nullptr, lSpine);
    // Base (0, 10, 0) cm and rotation (0, 0, 60); frame 2 adds (1, 2, 3) mm and (0, 0, 30).
    EXPECT_FLOAT_EQ(0.1f, KeyReadermotionanalysishtr(lSpine->mCurves[KVynHtrSegment::eTX], 1));
    EXPECT_FLOAT_EQ(10.2f, KeyReadermotionanalysishtr(lSpine->mCurves[KVynHtrSegment::eTY], 1));
    EXPECT_NEAR(90.0, KeyReadermotionanalysishtr(lSpine->mCurves[KVynHtrSegment::eRZ], 1), 1e-4);
    EXPECT_NEAR(60.0, KeyReadermotionanalysishtr(lSpine->mCurves[KVynHtrSegment::eRZ], 0), 1e-4);
    EXPECT_FLOAT_EQ(1.0f, KeyReadermotionanalysishtr(lSpine->mCurves[KVynHtrSegment::eSX], 1));
    // The end node under the last segment, along Y by the bone length.
    KVynNode* lHead = lFile.GetSegmentByName("Head")->mNode;
    ASSERT_EQ(1, lHead->GetChildCount());
    EXPECT_EQ("Head_End", NameReadermotionanalysishtr(lHead->GetChild(0)));
    KVynVector4 lEnd;
    lHead->GetChild(0)->GetDefaultT(lEnd);
    EXPECT_DOUBLE_EQ(5.0, lEnd[1]);
    EXPECT_DOUBLE_EQ(20.0, lSpine->mNode->GetLimits().GetAxisLength());
    EXPECT_EQ(-150.0, lSpine->mNode->GetLimits().GetMin(KVynNodeLimits::kRotation)[1]);
    mManager.DestroyKVynNode(lParent, true);
}

// Header values: units, scale factor, rotation units; block order free.
TEST_F(HtrRead, HeaderTable) {
    struct Case {
        char const* mFrom;
        char const* mTo;
        double mSpineY;  // base translation Y of Spine, cm
    } const kCases[] = {{"CalibrationUnits mm", "CalibrationUnits cm", 100.0},
                        {"CalibrationUnits mm", "CalibrationUnits in", 254.0},
                        {"CalibrationUnits mm\n", "", 10.0},
                        {"CalibrationUnits mm", "CalibrationUnits furlong", 10.0},
                        {"ScaleFactor 1.0", "ScaleFactor 2", 5.0}};
    for (Case const& lCase : kCases) {
        std::string lText = Golden();
        lText.replace(lText.find(lCase.mFrom), strlen(lCase.mFrom), lCase.mTo);
        KVynFileMotionAnalysisHtr lFile(false);
        std::string const lPath = mDir.File("header.htr");
        ASSERT_TRUE(vyntest::WriteText(lPath, lText));
        ASSERT_EQ(0, lFile.Open(lPath.c_str(), "r"));
        ASSERT_TRUE(lFile.ReadMain(nullptr)) << lCase.mTo;
        EXPECT_NEAR(lCase.mSpineY, lFile.GetSegmentByName("Spine")->mBaseTranslation.y, 1e-9) << lCase.mTo;
    }
    std::string lText = Golden();
    lText.replace(lText.find("RotationUnits Degrees"), 21, "RotationUnits Radians");
    lText.replace(lText.find("0\t0\t60\t200"), 10, "0\t0\t1.5707963\t200");
    KVynFileMotionAnalysisHtr lFile(false);
    std::string const lPath = mDir.File("radians.htr");
    ASSERT_TRUE(vyntest::WriteText(lPath, lText));
    ASSERT_EQ(0, lFile.Open(lPath.c_str(), "r"));
    ASSERT_TRUE(lFile.ReadMain(nullptr));
    double lE[3];
    KmRtoVXYZ(lE, lFile.GetSegmentByName("Spine")->mBaseRotation);
    EXPECT_NEAR(89.9999985, lE[2], 1e-6);
}

TEST_F(HtrRead, ReadsUnderTheReferenceWithARestPose) {
    ASSERT_TRUE(ReadFile(vyntest::DataPath("motion/htr_chain.htr"))) << mReader->GetLastErrorString();
    KVynNode* lReference = Top();
    ASSERT_EQ("HTR:reference", NameReadermotionanalysishtr(lReference));
    KVynNode* lHips = lReference->GetChild(0);
    ASSERT_EQ("Hips", NameReadermotionanalysishtr(lHips));
    EXPECT_STREQ("htr_chain", mScene->GetCurrentTakeName());
    KVynFileMotionAnalysisHtr lFile(false);
    KVynPose* lPose = lFile.RetrieveRestPose(*mScene, "HTR:reference");
    ASSERT_NE(nullptr, lPose);
    EXPECT_EQ(3, lPose->GetCount());
    EXPECT_EQ(nullptr, lFile.RetrieveRestPose(*mScene, "other"));
    // The minimisation keeps each joint where it is: at rest every rotation is 0.
    KVynTakeNode* lTake = lHips->GetChild(0)->GetCurrentTakeNode();
    EXPECT_NEAR(0.0, KeyReadermotionanalysishtr(lTake->GetEulerRotationZ(), 0), 1e-4);
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// The segments' limits come from the rest rotations their default takes
// hold, chained from the top, without the default takes being made by the
// read; the frames key the transform, the visibility stays a value.
TEST_F(HtrRead, LimitsFollowTheDefaultTakesLeftUnmade) {
    ASSERT_TRUE(ReadText("[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments 3\nNumFrames 2\n"
                         "DataFrameRate 30\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                         "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n[SegmentNames&Hierarchy]\n"
                         "A\tGLOBAL\nB\tA\nC\tB\n[BasePosition]\nA\t1\t2\t3\t10.1\t-20.3\t30.7\t5\n"
                         "B\t0\t40\t0\t-33.3\t12.9\t71.7\t6\nC\t0\t30\t5\t95.1\t-41.3\t-7.7\t4\n"
                         "[A]\n1\t0\t0\t0\t1\t2\t3\t1\n2\t0\t0\t0\t4\t5\t6\t1\n"
                         "[B]\n1\t0\t0\t0\t7\t8\t9\t1\n2\t0\t0\t0\t1\t2\t3\t1\n"
                         "[C]\n1\t0\t0\t0\t4\t5\t6\t1\n2\t0\t0\t0\t7\t8\t9\t1\n[EndOfFile]\n"))
        << mReader->GetLastErrorString();
    KVynNode* lNode = Top()->GetChild(0);
    std::vector<KVynNode*> lChain;
    for (; lNode && lNode->GetCurrentTakeNodeIndex() > 0; lNode = lNode->GetChildCount() ? lNode->GetChild(0) : nullptr)
        lChain.push_back(lNode);
    ASSERT_EQ(3u, lChain.size());
    for (KVynNode* lSegment : lChain) {
        EXPECT_TRUE(lSegment->IsDefaultTakePending()) << lSegment->GetName();
        EXPECT_EQ(static_cast<uint32_t>(KVynTakeNode::kFoldVisibility),
                  lSegment->GetTakeNode(1)->GetFoldedChannels());
    }
    auto lIdentity = [](KgeRMatrix& pMatrix) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) pMatrix.m[r][c] = r == c ? 1.0 : 0.0;
    };
    // Bone axis Y: the turn taking X onto Y.
    KgeRMatrix lAxis;
    lIdentity(lAxis);
    KgeTVector const lY = {0.0, 1.0, 0.0, 1.0};
    KgeQuaternion lQ;
    KgeSetQuaternion(lQ, lY);
    KmQtoR(lAxis, lQ);
    KgeRMatrix lAbove;
    lIdentity(lAbove);
    for (KVynNode* lSegment : lChain) {
        SCOPED_TRACE(lSegment->GetName());
        KgeAMatrix const lLocal = lSegment->GetLocalFromDefaultTake();
        KgeRMatrix lRotation = lAbove, lGlobal = lAbove, lBone = lAbove;
        KgeSetRM(lRotation, lLocal);
        KmRR(lGlobal, lAbove, lRotation);
        KmRR(lBone, lGlobal, lAxis);
        double lAngles[3];
        KmRtoVXYZ(lAngles, lBone);
        KVynVector4 const lDefault = lSegment->GetLimits().GetDefault(KVynNodeLimits::kRotation);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lAngles[i], lDefault[i]) << i;
        lAbove = lGlobal;
    }
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// All-zero frames with the minimisation: every rotation key 0, translation
// keys each joint's offset from its parent in scene axes.
TEST_F(HtrRead, AllZeroFramesMinimised) {
    std::string lText = Golden();
    for (char const* lLine : {"2\t1\t2\t3\t0\t0\t30\t1.0", "2\t10\t0\t0\t10\t0\t0\t1.0", "2\t0\t0\t0\t0\t20\t0\t1.0"})
        lText.replace(lText.find(lLine), strlen(lLine), "2\t0\t0\t0\t0\t0\t0\t1.0");
    ASSERT_TRUE(ReadText(lText));
    KVynNode* lHips = Top()->GetChild(0);
    KVynNode* lSpine = lHips->GetChild(0);
    KVynNode* lHead = lSpine->GetChild(0);
    for (KVynNode* lNode : {lHips, lSpine, lHead}) {
        KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(0.0, KeyReadermotionanalysishtr(lTake->GetEulerRotationX(), k), 1e-4);
            EXPECT_NEAR(0.0, KeyReadermotionanalysishtr(lTake->GetEulerRotationZ(), k), 1e-4);
        }
    }
    // Head sits 20 cm along Spine's Y, which the base rotation (0, 0, 60) turns.
    KVynTakeNode* lTake = lHead->GetCurrentTakeNode();
    EXPECT_NEAR(-20.0 * std::sin(60.0 * KmDegToRad), KeyReadermotionanalysishtr(lTake->GetTranslationX(), 1), 1e-3);
    EXPECT_NEAR(20.0 * std::cos(60.0 * KmDegToRad), KeyReadermotionanalysishtr(lTake->GetTranslationY(), 1), 1e-3);
}

// Broken files fail with error 0 and leave the scene as it was.
TEST_F(HtrRead, BrokenFilesAreRefused) {
    std::string const lBefore = vyntest::DumpScene(*mScene);
    for (char const* lFile : {"motion/htr_block_twice.htr", "motion/htr_parent_cycle.htr"}) {
        EXPECT_FALSE(ReadFile(vyntest::DataPath(lFile))) << lFile;
        EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID()) << lFile;
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene)) << lFile;
    }
    // ScaleFactor 0: the header itself is refused.
    mReader.reset(new KVynReaderMotionAnalysisHtr(mManager));
    ASSERT_TRUE(mReader->FileOpen(vyntest::DataPath("motion/htr_scale_factor_0.htr").c_str()));
    EXPECT_EQ(nullptr, mReader->GetReadOptions(true));
    EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID());
    struct Edit {
        char const* mFrom;
        char const* mTo;
    } const kEdits[] = {{"[Hips]", "[hips]"},                         // a case-only mismatch
                        {"Head\tSpine", "Head\tHead"},                // its own parent
                        {"Spine\tHips", "Spine\tGLOBAL"},             // two roots
                        {"NumSegments 3", "NumSegments 4"},           // bad segment count
                        {"2\t1\t2\t3\t0\t0\t30\t1.0", "2\t1\t2\t3"},  // a short frame line
                        {"[Header]", "[SegmentNames&Hierarchy]"}};    // no header
    for (Edit const& lEdit : kEdits) {
        std::string lText = Golden();
        lText.replace(lText.find(lEdit.mFrom), strlen(lEdit.mFrom), lEdit.mTo);
        EXPECT_FALSE(ReadText(lText)) << lEdit.mTo;
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene)) << lEdit.mTo;
    }
    // A frame count far beyond the file is capped by it.
    std::string lText = Golden();
    lText.replace(lText.find("NumFrames 2"), 11, "NumFrames 2147483647");
    std::string const lPath = mDir.File("huge.htr");
    ASSERT_TRUE(vyntest::WriteText(lPath, lText));
    mReader.reset(new KVynReaderMotionAnalysisHtr(mManager));
    ASSERT_TRUE(mReader->FileOpen(lPath.c_str()));
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    ASSERT_NE(nullptr, lOptions);
    EXPECT_LT(lOptions->GetFrameCount(), 100);
    EXPECT_FALSE(mReader->Read(*mScene, lOptions.get()));
}

// A deep segment chain with one frame: one node per segment in one chain
// (and the end node), one key per curve of each, nothing more per segment.
TEST_F(HtrRead, DeepChainMakesWhatTheFileHolds) {
    int const kDepth = 1500;
    std::string lText = "[Header]\nFileType htr\nDataType HTRS\nFileVersion 1\nNumSegments " +
                        std::to_string(kDepth) + "\nNumFrames 1\nDataFrameRate 30\nEulerRotationOrder ZYX\n"
                        "CalibrationUnits mm\nRotationUnits Degrees\nGlobalAxisofGravity Y\nBoneLengthAxis Y\n"
                        "ScaleFactor 1.0\n[SegmentNames&Hierarchy]\nS0\tGLOBAL\n";
    for (int j = 1; j < kDepth; ++j) lText += "S" + std::to_string(j) + "\tS" + std::to_string(j - 1) + "\n";
    lText += "[BasePosition]\n";
    for (int j = 0; j < kDepth; ++j) lText += "S" + std::to_string(j) + "\t0\t1\t0\t0\t0\t0\t1\n";
    for (int j = 0; j < kDepth; ++j) lText += "[S" + std::to_string(j) + "]\n1\t0\t0\t0\t0\t0\t0\t1\n";
    lText += "[EndOfFile]\n";
    ASSERT_TRUE(ReadText(lText)) << mReader->GetLastErrorString();
    auto const lNodes = vyntest::scenedump_detail::WalkNodes(Top(), nullptr);
    // The segments and the last one's end node below the reference.
    EXPECT_EQ(static_cast<size_t>(kDepth + 2), lNodes.size());
    EXPECT_EQ(kDepth + 1, lNodes.back().second);
    int64_t lKeys = 0;
    for (auto const& lEntry : lNodes) {
        KVynTakeNode* lTake = lEntry.first->GetCurrentTakeNode();
        if (!lTake) continue;
        for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                                lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ(),
                                lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()})
            if (lCurve) lKeys += lCurve->KeyGetCount();
    }
    EXPECT_LE(lKeys, 9 * static_cast<int64_t>(kDepth));
}

TEST_F(HtrRead, DamagedFilesNeverCrash) {
    vyntest::ReadDamagedCopies<KVynReaderMotionAnalysisHtr>(
        mManager, "motion/htr_chain.htr", mDir.File("damaged.htr"), 7121, 150, [](KStreamOptionsMotion& pDefaults) {
            pDefaults.SetFrameCount(5);
        });
}

// The parts of a read skeleton made only when first reached (the takes'
// channel nodes, the segments' property sets, take 0's node) leave the
// scene as a caller finds it exactly as when everything was made during the
// read.
TEST_F(HtrRead, TheWholeSceneIsAsWhenEveryPartWasMadeAtOnce) {
    ASSERT_TRUE(ReadFile(vyntest::DataPath("motion/htr_chain.htr"))) << mReader->GetLastErrorString();
    EXPECT_EQ(vyntest::ReadText(vyntest::DataPath("motion/htr_chain.scene.txt")), vyntest::DumpSkeletonScene(*mScene));
}

}  // namespace
