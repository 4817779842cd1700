// The BVH reader: joints into LimbNode nodes with keys, channels and frame
// times, hostile counts refused or capped, deeply nested joints, and damaged
// files never crashing nor touching the scene on failure.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynskeleton.h"
#include "curves/kfcurve.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/scenedump.h"
#include "tests/support/skeletondump.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

std::string NameReaderbiovision(KVynNode* pNode) { return pNode->GetNameWithoutNameSpacePrefix().ToChars(); }

float Key(KFCurve* pCurve, int pIndex) { return pCurve->KeyGetPtr(pIndex)->GetValue(); }

class BvhRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        vyntest::MessageLog::Clear();
    }
    // Opens the file, takes its options, lets pAdjust change them, reads.
    bool ReadFile(std::string const& pPath, void (*pAdjust)(KStreamOptionsMotion&) = nullptr) {
        mReader.reset(new KVynReaderBiovision(mManager));
        if (!mReader->FileOpen(pPath.c_str())) return false;
        mOptions.reset(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        if (!mOptions) return false;
        mOptions->SetMessageCallback(1, vyntest::MessageLog::Record);
        if (pAdjust) pAdjust(*mOptions);
        return mReader->Read(*mScene, mOptions.get());
    }
    bool ReadText(std::string const& pText, char const* pName = "walk") {
        std::string const lPath = mDir.File(std::string(pName) + ".bvh");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        return ReadFile(lPath);
    }
    KVynNode* Top() { return mScene->GetRootNode()->GetChildCount() ? mScene->GetRootNode()->GetChild(0) : nullptr; }

    vyntest::CurveFiltersOff mCurveFilters;
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    std::unique_ptr<KVynReaderBiovision> mReader;
    vyntest::MotionOptionsPtr mOptions;
};

TEST_F(BvhRead, TwoJointsBecomeLimbNodesKeyedInTheFilesTake) {
    ASSERT_TRUE(ReadFile(vyntest::DataPath("motion/bvh_two_joints.bvh"))) << mReader->GetLastErrorString();
    EXPECT_EQ(30.0, mOptions->GetFrameRate());
    KVynNode* lReference = Top();
    ASSERT_NE(nullptr, lReference);
    EXPECT_EQ("BVH:reference", NameReaderbiovision(lReference));
    KVynNode* lHips = lReference->GetChild(0);
    ASSERT_EQ("Hips", NameReaderbiovision(lHips));
    KVynNode* lChest = lHips->GetChild(0);
    ASSERT_EQ("Chest", NameReaderbiovision(lChest));
    ASSERT_EQ(1, lChest->GetChildCount());
    EXPECT_EQ("Chest_End", NameReaderbiovision(lChest->GetChild(0)));
    EXPECT_EQ(KVynSkeleton::eLimbNode, lChest->GetSkeleton()->GetSkeletonType());

    // The root's default translation is zero; its keys are the position values.
    KVynVector4 lDefault;
    lHips->GetDefaultT(lDefault);
    EXPECT_EQ(0.0, lDefault[0]);
    KVynTakeNode* lTake = lHips->GetCurrentTakeNode();
    ASSERT_EQ(3, lTake->GetTranslationY()->KeyGetCount());
    EXPECT_FLOAT_EQ(91.0f, Key(lTake->GetTranslationY(), 1));
    // Zrotation 10 Xrotation 20 Yrotation 30: M = Ry * Rx * Rz.
    KgeRMatrix lZ, lX, lY, lZX, lM;
    KmXYZtoR(lZ, 0, 0, 10);
    KmXYZtoR(lX, 20, 0, 0);
    KmXYZtoR(lY, 0, 30, 0);
    KmRR(lZX, lZ, lX);  // Z first, then X
    KmRR(lM, lZX, lY);
    double lE[3];
    KmRtoVXYZ(lE, lM);
    EXPECT_NEAR(lE[0], Key(lTake->GetEulerRotationX(), 1), 1e-4);
    EXPECT_NEAR(lE[1], Key(lTake->GetEulerRotationY(), 1), 1e-4);
    EXPECT_NEAR(lE[2], Key(lTake->GetEulerRotationZ(), 1), 1e-4);
    // A 3-channel joint keys rotation only.
    EXPECT_EQ(0, lChest->GetCurrentTakeNode()->GetTranslationX()->KeyGetCount());
    EXPECT_EQ(3, lChest->GetCurrentTakeNode()->GetEulerRotationZ()->KeyGetCount());
    EXPECT_FLOAT_EQ(5.0f, Key(lChest->GetCurrentTakeNode()->GetEulerRotationZ(), 1));
    // The chest's only child lies along Y: rotation limits from it.
    KVynNodeLimits& lLimits = lChest->GetLimits();
    EXPECT_FALSE(lLimits.GetAuto(KVynNodeLimits::kRotation));
    EXPECT_DOUBLE_EQ(5.0, lLimits.GetAxisLength());
    EXPECT_NEAR(90.0, lLimits.GetRotationAxis()[2], 1e-9);
    EXPECT_EQ(0.0, lChest->GetChild(0)->GetLimits().GetAxisLength());
    EXPECT_STREQ("bvh_two_joints", mScene->GetCurrentTakeName());
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

TEST_F(BvhRead, WithoutReferenceNodeTheRootHangsUnderTheScenesRoot) {
    ASSERT_TRUE(ReadFile(vyntest::DataPath("motion/bvh_two_joints.bvh"), [](KStreamOptionsMotion& pOptions) {
        pOptions.SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
    }));
    ASSERT_EQ(1, mScene->GetRootNode()->GetChildCount());
    EXPECT_EQ("Hips", NameReaderbiovision(Top()));
}

std::string Motion(char const* pFrames, char const* pTime) {
    return std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n}\nMOTION\n") +
           "Frames: " + pFrames + "\nFrame Time: " + pTime + "\n1 2 3\n4 5 6\n";
}

// Frame times, the rate they give and the scene's rate after the read; a
// time without a usable rate leaves the options' own. Times are printed
// with a few digits: the nearest time mode or whole rate is meant, and a
// rate that is none of the modes keeps the file's own period, said in a
// warning since the scene cannot hold it.
TEST_F(BvhRead, FrameTimes) {
    double const kFilm = KTime::GetFrameRate(KTime::kFilmFullFrame);
    KStreamOptionsMotion lDefaults;
    double const lDefaultRate = lDefaults.GetFrameRate();
    KTime::ETimeMode const lDefaultMode = KVynGlobalTimeSettings().GetTimeMode();
    struct Case {
        char const* mTime;
        double mRate;  // -1: the options' own
        KTime::ETimeMode mSceneMode;  // -1: the scene's default
        bool mWarned;
    } const kCases[] = {
        {"0.0333333", 30.0, KTime::kFrames30, false},   {"0.00833333", 120.0, KTime::kFrames120, false},
        {"0.008333", 120.0, KTime::kFrames120, false},  {"0.04", 25.0, KTime::kPal, false},
        {"0.0417083", kFilm, KTime::kFilmFullFrame, false}, {"0.0416667", 24.0, KTime::kFrames24, false},
        {"0.001", 1000.0, -1, true},                    {"0.0111111", 90.0, -1, true},
        {"0.00416667", 240.0, -1, true},                {"0.0588235", 17.0, -1, true},
        {"0", -1.0, -1, false},                         {"-0.5", -1.0, -1, false},
        {"1e-300", -1.0, -1, false},                    {"inf", -1.0, -1, false}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mTime);
        mScene = mManager.CreateKVynScene();
        vyntest::MessageLog::Clear();
        ASSERT_TRUE(ReadText(Motion("2", lCase.mTime)));
        EXPECT_EQ(lCase.mRate < 0 ? lDefaultRate : lCase.mRate, mOptions->GetFrameRate());
        EXPECT_EQ(2, mOptions->GetFrameCount());
        EXPECT_EQ(lCase.mSceneMode < 0 ? lDefaultMode : lCase.mSceneMode,
                  mScene->GetGlobalTimeSettings()->GetTimeMode());
        // The second key lies one of the file's periods after the first.
        KFCurve* lCurve = Top()->GetChild(0)->GetCurrentTakeNode()->GetEulerRotationX();
        ASSERT_EQ(2, lCurve->KeyGetCount());
        double const lPeriod = 1.0 / (lCase.mRate < 0 ? lDefaultRate : lCase.mRate);
        EXPECT_NEAR(lPeriod,
                    lCurve->KeyGetPtr(1)->GetTime().GetSecondDouble() - lCurve->KeyGetPtr(0)->GetTime().GetSecondDouble(),
                    1e-6);
        auto const& lMessages = vyntest::MessageLog::Get().mEntries;
        ASSERT_EQ(lCase.mWarned ? 1u : 0u, lMessages.size());
        if (lCase.mWarned) {
            EXPECT_EQ("Warning", lMessages[0].mCaption);
            EXPECT_NE(std::string::npos, lMessages[0].mText.find("none of the toolkit's time modes")) << lMessages[0].mText;
        }
    }
}

// Channel lists: what reads and what is refused.
TEST_F(BvhRead, Channels) {
    struct Case {
        char const* mChannels;
        bool mReads;
    } const kCases[] = {{"CHANNELS 0", true},
                        {"CHANNELS 1 zrotation", true},
                        {"CHANNELS 3 Xrotation Yrotation", false},
                        {"CHANNELS 2 Xrotation Wrotation", false},
                        {"CHANNELS 7 Xrotation Yrotation Zrotation Xrotation Yrotation Zrotation Xrotation", false},
                        {"CHANNELS -1", false},
                        {"CHANNELS", false},
                        {"OFFSET 0 0 0", false}};
    for (Case const& lCase : kCases) {
        std::string const lText = std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\n") + lCase.mChannels +
                                  "\n}\nMOTION\nFrames: 1\nFrame Time: 0.04\n1\n";
        EXPECT_EQ(lCase.mReads, ReadText(lText)) << lCase.mChannels;
    }
}

// Broken files fail with error 0 and leave the scene as it was.
TEST_F(BvhRead, BrokenFilesAreRefused) {
    std::string const lBefore = vyntest::DumpScene(*mScene);
    char const* const kFiles[] = {"motion/bvh_channels_7.bvh", "motion/bvh_channels_negative.bvh"};
    for (char const* lFile : kFiles) {
        EXPECT_FALSE(ReadFile(vyntest::DataPath(lFile))) << lFile;
        EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID()) << lFile;
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene)) << lFile;
    }
    std::string const kTexts[] = {
        // An end site without its brace.
        "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nEnd Site\nOFFSET 0 1 0\n}\n}\nMOTION\nFrames: 0\nFrame Time: 1\n",
        // A frame line one value short.
        "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n}\nMOTION\nFrames: 2\n"
        "Frame Time: 0.04\n1 2 3\n4 5\n",
        // The file ends inside the hierarchy.
        "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT B\n{\n",
        // Two joints of one name.
        "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 0\nJOINT A\n{\nOFFSET 0 0 0\nCHANNELS 0\n}\n}\nMOTION\n"
        "Frames: 0\nFrame Time: 1\n",
    };
    for (std::string const& lText : kTexts) {
        EXPECT_FALSE(ReadText(lText)) << lText;
        EXPECT_EQ(KVynReader::eFileCorrupted, mReader->GetLastErrorID()) << lText;
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene)) << lText;
    }
    ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
    EXPECT_EQ(0u, vyntest::MessageLog::Get().mEntries[0].mText.find("Duplicate names found in walk.bvh:"));
}

// A frame count far beyond the file is capped by what the file could hold.
TEST_F(BvhRead, FrameCountIsCappedByTheFile) {
    mReader.reset(new KVynReaderBiovision(mManager));
    ASSERT_TRUE(mReader->FileOpen(vyntest::DataPath("motion/bvh_frames_2e31.bvh").c_str()));
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
    ASSERT_NE(nullptr, lOptions);
    EXPECT_LT(lOptions->GetFrameCount(), 200);
    // Only three frames are there: the read fails, keying none beyond them.
    EXPECT_FALSE(mReader->Read(*mScene, lOptions.get()));
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
}

TEST_F(BvhRead, FileAndOptionErrors) {
    KVynReaderBiovision lReader(mManager);
    EXPECT_FALSE(lReader.Read(*mScene, nullptr));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
    EXPECT_FALSE(lReader.FileOpen(mDir.File("missing/none.bvh").c_str()));
    EXPECT_FALSE(lReader.IsFileOpen());
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/bvh_two_joints.bvh").c_str()));
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*mScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    // Options without a frame count: the nodes come, no frame is keyed.
    KStreamOptionsMotion lEmpty;
    EXPECT_TRUE(lReader.Read(*mScene, &lEmpty));
    EXPECT_EQ(0, Top()->GetChild(0)->GetCurrentTakeNode()->GetEulerRotationX()->KeyGetCount());
}

// Deeply nested joints read and key without recursion: on a small stack a
// recursive walk of this depth would overflow. (Depth is bounded by node
// creation time, not by the reader.)
TEST_F(BvhRead, DeeplyNestedJointsOnASmallStack) {
    int const kDepth = 4000;
    std::string lText = "HIERARCHY\nROOT J0\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\n";
    for (int i = 1; i < kDepth; ++i) lText += "JOINT J" + std::to_string(i) + "\n{\nOFFSET 0 1 0\nCHANNELS 1 Zrotation\n";
    lText += "End Site\n{\nOFFSET 0 1 0\n}\n";
    for (int i = 0; i < kDepth; ++i) lText += "}\n";
    lText += "MOTION\nFrames: 1\nFrame Time: 0.04\n";
    for (int i = 0; i < kDepth; ++i) lText += "1 ";
    lText += "\n";
    bool lRead = false;
    vyntest::OnSmallStack([&] { lRead = ReadText(lText, "deep"); }, 128 * 1024);
    ASSERT_TRUE(lRead);
    KVynNode* lNode = Top();
    int lDepth = 0;
    while (lNode->GetChildCount() == 1) {
        lNode = lNode->GetChild(0);
        ++lDepth;
    }
    EXPECT_EQ(kDepth + 1, lDepth);  // the joints and the end site below the reference
    EXPECT_EQ("J" + std::to_string(kDepth - 1) + "_End", NameReaderbiovision(lNode));
}

// Keys on the six transform curves of a node: translation X Y Z, then
// rotation X Y Z.
std::vector<int> BvhKeyCounts(KVynNode* pNode) {
    std::vector<int> lCounts;
    KVynTakeNode* lTake = pNode ? pNode->GetCurrentTakeNode() : nullptr;
    if (!lTake) return lCounts;
    for (KFCurve* lCurve : {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                            lTake->GetEulerRotationX(), lTake->GetEulerRotationY(), lTake->GetEulerRotationZ()})
        lCounts.push_back(lCurve ? lCurve->KeyGetCount() : -1);
    return lCounts;
}

int64_t BvhSceneKeys(KVynScene& pScene) {
    int64_t lKeys = 0;
    for (auto const& lEntry : vyntest::scenedump_detail::WalkNodes(pScene.GetRootNode(), nullptr))
        for (int lCount : BvhKeyCounts(lEntry.first)) lKeys += lCount > 0 ? lCount : 0;
    return lKeys;
}

// A joint keys the curves its channels drive: none without channels, its own
// axis for one rotation, the translation for position channels.
TEST_F(BvhRead, KeysFollowTheChannels) {
    struct Case {
        char const* mChannels;
        char const* mValues;  // the joint's values on each frame line
        std::vector<int> mKeys;
    } const kCases[] = {
        {"CHANNELS 0", "", {0, 0, 0, 0, 0, 0}},
        {"CHANNELS 1 Zrotation", "F", {0, 0, 0, 0, 0, 4}},
        {"CHANNELS 1 Xrotation", "F", {0, 0, 0, 4, 0, 0}},
        {"CHANNELS 3 Xposition Yposition Zposition", "F F F", {4, 4, 4, 0, 0, 0}},
        {"CHANNELS 3 Zrotation Xrotation Yrotation", "F F F", {0, 0, 0, 4, 4, 4}},
    };
    for (Case const& lCase : kCases) {
        std::string lText = std::string("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\nJOINT B\n{\n") +
                            "OFFSET 1 2 3\n" + lCase.mChannels + "\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n}\n" +
                            "MOTION\nFrames: 4\nFrame Time: 0.04\n";
        for (int f = 0; f < 4; ++f) {
            std::string lLine = std::to_string(f) + " " + lCase.mValues;
            for (char& c : lLine)
                if (c == 'F') c = static_cast<char>('1' + f);
            lText += lLine + "\n";
        }
        mScene->Clear();
        ASSERT_TRUE(ReadText(lText)) << lCase.mChannels;
        KVynNode* lB = Top()->GetChild(0)->GetChild(0);
        ASSERT_EQ("B", NameReaderbiovision(lB));
        EXPECT_EQ(lCase.mKeys, BvhKeyCounts(lB)) << lCase.mChannels;
        if (lCase.mKeys[0] == 4) {
            // Position channels replace the offset on every frame.
            KFCurve* lX = lB->GetCurrentTakeNode()->GetTranslationX();
            EXPECT_FLOAT_EQ(1.0f, Key(lX, 0));
            EXPECT_FLOAT_EQ(4.0f, Key(lX, 3));
        }
        if (lCase.mKeys[3] == 0 && lCase.mKeys[5] == 4) {
            EXPECT_FLOAT_EQ(3.0f, Key(lB->GetCurrentTakeNode()->GetEulerRotationZ(), 2));
        }
        EXPECT_EQ("", vyntest::CheckScene(*mScene)) << lCase.mChannels;
    }
}

// The channels no frame keys hold only the joint's defaults: they are kept
// as those values, and read back as curves of those values.
TEST_F(BvhRead, ChannelsTheFramesDoNotKeyAreKeptAsValues) {
    ASSERT_TRUE(ReadText("HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition Zposition Zrotation "
                         "Xrotation Yrotation\nJOINT B\n{\nOFFSET 1 2 3\nCHANNELS 3 Zrotation Xrotation Yrotation\n"
                         "End Site\n{\nOFFSET 0 4 0\n}\n}\n}\nMOTION\nFrames: 2\nFrame Time: 0.04\n"
                         "1 2 3 4 5 6 7 8 9\n1 2 3 4 5 6 7 8 9\n"));
    KVynNode* lA = Top()->GetChild(0);
    KVynNode* lB = lA->GetChild(0);
    KVynNode* lEnd = lB->GetChild(0);
    uint32_t const kUnkeyed = KVynTakeNode::kFoldScaling | KVynTakeNode::kFoldVisibility;
    struct Case {
        KVynNode* mNode;
        uint32_t mFolded;
        float mT[3];
        int mTKeys;
        int mRKeys;
    } const kCases[] = {
        {lA, kUnkeyed, {0.0f, 0.0f, 0.0f}, 1, 1},
        {lB, kUnkeyed | KVynTakeNode::kFoldTranslation, {1.0f, 2.0f, 3.0f}, 0, 1},
        {lEnd, KVynTakeNode::kFoldAll, {0.0f, 4.0f, 0.0f}, 0, 0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(NameReaderbiovision(lCase.mNode));
        ASSERT_EQ(2, lCase.mNode->GetTakeNodeCount());
        KVynTakeNode* lTake = lCase.mNode->GetTakeNode(1);
        EXPECT_EQ(lCase.mFolded, lTake->GetFoldedChannels());
        KFCurve* const lT[3] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ()};
        KFCurve* const lS[3] = {lTake->GetScaleX(), lTake->GetScaleY(), lTake->GetScaleZ()};
        KFCurve* const lR = lTake->GetEulerRotationY();
        EXPECT_EQ(0u, lTake->GetFoldedChannels());
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(nullptr, lT[i]);
            ASSERT_NE(nullptr, lS[i]);
            // The constant key reducer is off: a key a frame, or none.
            EXPECT_EQ(lCase.mTKeys ? 2 : 0, lT[i]->KeyGetCount());
            if (!lCase.mTKeys) {
                EXPECT_FLOAT_EQ(lCase.mT[i], lT[i]->GetValue());
            }
            EXPECT_EQ(0, lS[i]->KeyGetCount());
            EXPECT_FLOAT_EQ(1.0f, lS[i]->GetValue());
        }
        ASSERT_NE(nullptr, lR);
        EXPECT_EQ(lCase.mRKeys ? 2 : 0, lR->KeyGetCount());
        ASSERT_NE(nullptr, lTake->GetVisibility());
        EXPECT_FLOAT_EQ(1.0f, lTake->GetVisibility()->GetValue());
    }
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// Many joints without channels over many one-value frame lines: the keys
// are those of the one channel the file has, not joints times frames.
TEST_F(BvhRead, SilentJointsOverALongTakeMakeNoKeys) {
    int const kJoints = 300, kFrames = 2000;
    std::string lText = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\n";
    for (int j = 0; j < kJoints; ++j) lText += "JOINT J" + std::to_string(j) + "\n{\nOFFSET 0 1 0\nCHANNELS 0\n";
    for (int j = 0; j <= kJoints; ++j) lText += "}\n";
    lText += "MOTION\nFrames: " + std::to_string(kFrames) + "\nFrame Time: 0.04\n";
    for (int f = 0; f < kFrames; ++f) lText += std::to_string(f % 10) + "\n";
    ASSERT_TRUE(ReadText(lText));
    EXPECT_EQ(kFrames, BvhSceneKeys(*mScene));
    EXPECT_EQ(kFrames, mOptions->GetFrameCount());

    // One joint of one channel over many frames: a key a line, not three.
    int const kLong = 30000;
    std::string lLong = "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Xrotation\n}\nMOTION\nFrames: " +
                        std::to_string(kLong) + "\nFrame Time: 0.04\n";
    for (int f = 0; f < kLong; ++f) lLong += std::to_string(f % 10) + "\n";
    mScene->Clear();
    ASSERT_TRUE(ReadText(lLong, "long"));
    EXPECT_EQ(kLong, BvhSceneKeys(*mScene));
}

// The usual dialects of other programs: CRLF lines, tabs, and a "Frames:"
// one short of the frame lines (the count rules, as other readers take it;
// the extra line is not keyed).
TEST_F(BvhRead, OtherProgramsDialects) {
    struct Case {
        char const* mName;
        char const* mText;
        int mFrames;
    } const kCases[] = {
        {"crlf", "HIERARCHY\r\nROOT A\r\n{\r\n\tOFFSET 0 0 0\r\n\tCHANNELS 1 Zrotation\r\n\tEnd Site\r\n\t{\r\n"
                 "\t\tOFFSET 0 1 0\r\n\t}\r\n}\r\nMOTION\r\nFrames: 3\r\nFrame Time: 0.04\r\n1\r\n2\r\n3\r\n",
         3},
        {"oneshort", "HIERARCHY\nROOT A\n{\nOFFSET 0 0 0\nCHANNELS 1 Zrotation\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n"
                     "MOTION\nFrames:\t2\nFrame Time:\t0.04\n1\n2\n3\n",
         2},
    };
    for (Case const& lCase : kCases) {
        mScene->Clear();
        ASSERT_TRUE(ReadText(lCase.mText, lCase.mName)) << lCase.mName << ": " << mReader->GetLastErrorString();
        KVynNode* lA = Top()->GetChild(0);
        ASSERT_EQ("A", NameReaderbiovision(lA)) << lCase.mName;
        KFCurve* lZ = lA->GetCurrentTakeNode()->GetEulerRotationZ();
        ASSERT_EQ(lCase.mFrames, lZ->KeyGetCount()) << lCase.mName;
        EXPECT_FLOAT_EQ(2.0f, Key(lZ, 1)) << lCase.mName;
        EXPECT_EQ("A_End", NameReaderbiovision(lA->GetChild(0))) << lCase.mName;
    }
}

// Damaged copies of the fixture: a read either succeeds with a sound scene
// or fails leaving the scene as it was; the file read stays as it was.
TEST_F(BvhRead, DamagedFilesNeverCrash) {
    vyntest::ReadDamagedCopies<KVynReaderBiovision>(
        mManager, "motion/bvh_two_joints.bvh", mDir.File("damaged.bvh"), 4511, 150, [](KStreamOptionsMotion& pDefaults) {
            pDefaults.SetFrameCount(5);
        });
}

// The parts of a read skeleton made only when first reached (the take's
// channel nodes, the bones' property sets, take 0's node) leave the scene
// as a caller finds it exactly as when everything was made during the read.
TEST_F(BvhRead, TheWholeSceneIsAsWhenEveryPartWasMadeAtOnce) {
    ASSERT_TRUE(ReadFile(vyntest::DataPath("motion/bvh_two_joints.bvh"))) << mReader->GetLastErrorString();
    KVynNode* lChest = Top()->GetChild(0)->GetChild(0);
    EXPECT_EQ(static_cast<uint32_t>(KVynTakeNode::kFoldRotation), lChest->GetTakeNode(1)->GetChannelsKeptAsCurves());
    EXPECT_EQ(vyntest::ReadText(vyntest::DataPath("motion/bvh_two_joints.scene.txt")),
              vyntest::DumpSkeletonScene(*mScene));
}

}  // namespace
