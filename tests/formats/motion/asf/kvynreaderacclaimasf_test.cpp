// The ASF reader: bones into LimbNode skeleton nodes under the reference
// node, dummies dissolved or kept, limits on request, the skeleton left in
// the options; refusals that leave the scene as it was; hostile files; deep
// chains; damaged copies of the fixture.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "attributes/kvynskeleton.h"
#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodelimits.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/acclaimtest.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/scenedump.h"
#include "tests/support/smallstack.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

std::string Name(KVynNode* pNode) { return pNode->GetNameWithoutNameSpacePrefix().ToChars(); }

// Child names of a node, in order.
std::vector<std::string> Children(KVynNode* pNode) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pNode->GetChildCount(); ++i) lNames.push_back(Name(pNode->GetChild(i)));
    return lNames;
}

void ExpectNear(KVynVector4 const& pExpected, KVynVector4 const& pActual, double pTolerance = 1e-9) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pExpected[i], pActual[i], pTolerance) << i;
}

class AsfRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        vyntest::MessageLog::Clear();
    }
    vyntest::AcclaimRead Read(std::string const& pText, void (*pAdjust)(KStreamOptionsMotion&) = nullptr) {
        return vyntest::ReadAcclaim(mManager, *mScene, mDir, pText, std::string(), [pAdjust](KStreamOptionsMotion& o) {
            o.SetMessageCallback(1, vyntest::MessageLog::Record);
            if (pAdjust) pAdjust(o);
        });
    }
    std::string Walker() { return vyntest::ReadText(vyntest::DataPath("motion/asf_walker.asf")); }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

TEST_F(AsfRead, BonesBecomeLimbNodesUnderTheReferenceNode) {
    vyntest::AcclaimRead const lRead = Read(Walker());
    ASSERT_TRUE(lRead.mAsfRead) << lRead.mAsfError;
    KStreamOptionsMotion& lOptions = *lRead.mOptions;
    EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions.GetOption(KStreamOptionsMotion::eImportCreateReferenceNode));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lOptions.GetOption(KStreamOptionsMotion::eImportDummyNodes));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lOptions.GetOption(KStreamOptionsMotion::eImportLimits));

    ASSERT_EQ(std::vector<std::string>{"walker:reference"}, Children(mScene->GetRootNode()));
    KVynNode* lReference = mScene->GetRootNode()->GetChild(0);
    ASSERT_EQ(std::vector<std::string>{"root"}, Children(lReference));
    KVynNode* lRoot = lReference->GetChild(0);
    // The hip has no DOFs: it is dissolved, its leg appended after the
    // thorax. Leaves of some length get an end node.
    ASSERT_EQ((std::vector<std::string>{"thorax", "lfemur"}), Children(lRoot));
    KVynNode* lThorax = lRoot->GetChild(0);
    KVynNode* lFemur = lRoot->GetChild(1);
    EXPECT_EQ(std::vector<std::string>{"thorax_End"}, Children(lThorax));
    ASSERT_EQ(std::vector<std::string>{"ltibia"}, Children(lFemur));
    EXPECT_EQ(std::vector<std::string>{"ltibia_End"}, Children(lFemur->GetChild(0)));
    for (KVynNode* lNode : {lRoot, lThorax, lFemur, lFemur->GetChild(0)}) {
        ASSERT_NE(nullptr, lNode->GetSkeleton()) << Name(lNode);
        EXPECT_EQ(KVynSkeleton::eLimbNode, lNode->GetSkeleton()->GetSkeletonType());
        // No take of its own: the skeleton's rest is the default take.
        EXPECT_EQ(1, lNode->GetTakeNodeCount()) << Name(lNode);
    }

    // Lengths are inches times the unit 0.45; the femur starts where the
    // dissolved hip ended, in the root's frame (the root's axis is zero).
    double const k = 2.54 / 0.45;
    KVynVector4 lT;
    ExpectNear(KVynVector4(0.6 * 2 * k, -0.8 * 2 * k, 0, 0), lFemur->GetDefaultT(lT));
    // Thorax axis 0: its end node lies along its direction in its frame.
    ExpectNear(KVynVector4(0, 3 * k, 0, 0), lThorax->GetChild(0)->GetDefaultT(lT));
    // The femur's frame is turned 20 degrees about Z relative to the root.
    KVynVector4 lR;
    ExpectNear(KVynVector4(0, 0, 20, 0), lFemur->GetDefaultR(lR));
    // The tibia shares the femur's axis: no turn of its own; it hangs at the
    // femur's end, seen in the femur's frame.
    ExpectNear(KVynVector4(0, 0, 0, 0), lFemur->GetChild(0)->GetDefaultR(lR));
    double const c = std::cos(20 * KmDegToRad), s = std::sin(20 * KmDegToRad);
    ExpectNear(KVynVector4(-7 * k * s, -7 * k * c, 0, 0), lFemur->GetChild(0)->GetDefaultT(lT));

    KObject* lObject = lOptions.GetASFScene();
    ASSERT_NE(nullptr, lObject);
    ASSERT_TRUE(lObject->Is(KVynAsfScene::StaticClassId()));
    EXPECT_TRUE(lOptions.GetASFSceneOwned());
    KVynAsfScene* lSkeleton = static_cast<KVynAsfScene*>(lObject);
    EXPECT_STREQ("walker", lSkeleton->GetName());
    EXPECT_DOUBLE_EQ(0.45, lSkeleton->mLengthUnit);
    EXPECT_TRUE(vyntest::MessageLog::Get().mEntries.empty());
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// Options 8, 9 and 10: no reference node, the dummy kept, limits set.
TEST_F(AsfRead, OptionsKeepDummiesSetLimitsAndDropTheReference) {
    vyntest::AcclaimRead const lRead = Read(Walker(), [](KStreamOptionsMotion& o) {
        o.SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
        o.SetOption(KStreamOptionsMotion::eImportDummyNodes, KStreamOptionsMotion::eOn);
        o.SetOption(KStreamOptionsMotion::eImportLimits, KStreamOptionsMotion::eOn);
    });
    ASSERT_TRUE(lRead.mAsfRead);
    ASSERT_EQ(std::vector<std::string>{"root"}, Children(mScene->GetRootNode()));
    KVynNode* lRoot = mScene->GetRootNode()->GetChild(0);
    ASSERT_EQ((std::vector<std::string>{"lhipjoint", "thorax"}), Children(lRoot));
    KVynNode* lHip = lRoot->GetChild(0);
    ASSERT_EQ(std::vector<std::string>{"lfemur"}, Children(lHip));
    KVynNode* lTibia = lHip->GetChild(0)->GetChild(0);
    // One rotation DOF: rotation limits on the last Euler slot, and
    // translation limits (no translation DOF).
    KVynNodeLimits& lLimits = lTibia->GetLimits();
    EXPECT_TRUE(lLimits.GetRotationLimitActive());
    ExpectNear(KVynVector4(0, 0, -180, 0), lLimits.GetMin(KVynNodeLimits::kRotation));
    ExpectNear(KVynVector4(0, 0, 180, 0), lLimits.GetMax(KVynNodeLimits::kRotation));
    EXPECT_TRUE(lLimits.GetTranslationLimitActive());
    // Three rotation DOFs: no rotation limits; the root gets none at all.
    EXPECT_FALSE(lHip->GetChild(0)->GetLimits().GetRotationLimitActive());
    EXPECT_TRUE(lHip->GetChild(0)->GetLimits().GetTranslationLimitActive());
    EXPECT_FALSE(lRoot->GetLimits().GetRotationLimitActive());
    EXPECT_FALSE(lRoot->GetLimits().GetTranslationLimitActive());
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

TEST_F(AsfRead, AReferenceOfAnUnnamedSkeletonIsNamedAfterTheFormat) {
    ASSERT_TRUE(Read(":root\n  order TX TY TZ\n:hierarchy\n").mAsfRead);
    ASSERT_EQ(std::vector<std::string>{"ASF:reference"}, Children(mScene->GetRootNode()));
}

// Hostile skeletons: each is refused whole (error 0, scene as it was), or
// read with the fault mended and a warning shown.
TEST_F(AsfRead, HostileSkeletons) {
    struct Case {
        char const* mFile;
        bool mRead;
        char const* mWarning;  // in the message shown, when read
    };
    Case const lCases[] = {
        {"asf_dof_seven.asf", false, nullptr},
        {"asf_hierarchy_self.asf", true, "Bone A not moved under A"},
        {"asf_hierarchy_cycle.asf", true, "Bone A not moved under B"},
        {"asf_units_length_0.asf", true, "Length unit 0 is not above 0, using 1.0"},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mFile);
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
        vyntest::MessageLog::Clear();
        std::string const lBefore = vyntest::DumpScene(*mScene);
        vyntest::AcclaimRead const lRead = Read(vyntest::ReadText(vyntest::DataPath(std::string("motion/") + lCase.mFile)));
        EXPECT_EQ(lCase.mRead, lRead.mAsfRead);
        if (!lCase.mRead) {
            EXPECT_EQ(KVynReader::eFileCorrupted, lRead.mAsfError);
            EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
            EXPECT_EQ(nullptr, lRead.mOptions->GetASFScene());
        } else {
            ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
            EXPECT_EQ("Warning", vyntest::MessageLog::Get().mEntries[0].mCaption);
            EXPECT_NE(std::string::npos, vyntest::MessageLog::Get().mEntries[0].mText.find(lCase.mWarning))
                << vyntest::MessageLog::Get().mEntries[0].mText;
            EXPECT_EQ("", vyntest::CheckScene(*mScene));
        }
    }
}

// The refused moves leave each bone where it was: A and B both stay under
// the root after "A B" then "B A" moved B under A first.
TEST_F(AsfRead, ACycleLeavesTheFirstMoveStanding) {
    ASSERT_TRUE(Read(vyntest::ReadText(vyntest::DataPath("motion/asf_hierarchy_cycle.asf"))).mAsfRead);
    KVynNode* lRoot = vyntest::FindNode(*mScene, "root");
    ASSERT_NE(nullptr, lRoot);
    ASSERT_EQ(std::vector<std::string>{"A"}, Children(lRoot));
    EXPECT_EQ(std::vector<std::string>{"B"}, Children(lRoot->GetChild(0)));
}

TEST_F(AsfRead, ALengthUnitOfZeroCountsAsOne) {
    ASSERT_TRUE(Read(vyntest::ReadText(vyntest::DataPath("motion/asf_units_length_0.asf"))).mAsfRead);
    KVynNode* lEnd = vyntest::FindNode(*mScene, "A_End");
    ASSERT_NE(nullptr, lEnd);
    KVynVector4 lT;
    ExpectNear(KVynVector4(0, 2 * 2.54, 0, 0), lEnd->GetDefaultT(lT));
}

// Bones that would share a node name: the names are shown, the read fails
// and the scene stays as it was.
TEST_F(AsfRead, DuplicateNamesAreRefused) {
    std::string const lText =
        ":root\n  order TX\n:bonedata\n  begin\n    name A\n    direction 0 1 0\n    length 1\n    dof rx\n  end\n"
        "  begin\n    name A\n    direction 1 0 0\n    length 1\n    dof rx\n  end\n:hierarchy\n";
    std::string const lBefore = vyntest::DumpScene(*mScene);
    vyntest::AcclaimRead const lRead = Read(lText);
    EXPECT_FALSE(lRead.mAsfRead);
    EXPECT_EQ(KVynReader::eFileCorrupted, lRead.mAsfError);
    EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
    ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
    vyntest::MessageLog::Entry const& lEntry = vyntest::MessageLog::Get().mEntries[0];
    EXPECT_EQ("Error", lEntry.mCaption);
    EXPECT_EQ("Ok", lEntry.mButton1);
    EXPECT_EQ(0u, lEntry.mText.find("Duplicate names found in walk.asf:\n    ")) << lEntry.mText;
    EXPECT_NE(std::string::npos, lEntry.mText.find("\n    Model::A\n")) << lEntry.mText;
}

TEST_F(AsfRead, RefusalsWithoutFileOrOptions) {
    KVynReaderAcclaimAsf lReader(mManager);
    EXPECT_FALSE(lReader.Read(*mScene, nullptr));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_EQ(nullptr, lReader.GetReadOptions(true));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    EXPECT_FALSE(lReader.FileClose());
    EXPECT_FALSE(lReader.FileOpen(mDir.File("missing.asf").c_str()));
    EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/asf_walker.asf").c_str()));
    KStreamOptionsVyn lNative;
    EXPECT_FALSE(lReader.Read(*mScene, &lNative));
    EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
    EXPECT_EQ(0, mScene->GetRootNode()->GetChildCount());
    EXPECT_TRUE(lReader.FileClose());
}

// A chain deeper than any skeleton: read, built and destroyed on a small
// stack that no walk along the depth could recurse on. (Each bone costs a
// scene node; the benchmark times the 100k-deep chain.)
TEST_F(AsfRead, DeepChainOnASmallStack) {
    int const lDepth = vyntest::kDeepChainDepth >= 100000 ? 5000 : 1000;
    std::string lText = ":root\n  order TX TY TZ RX RY RZ\n:bonedata\n";
    for (int i = 0; i < lDepth; ++i)
        lText += "begin\nname b" + std::to_string(i) + "\ndirection 0 1 0\nlength 1\ndof rx\nend\n";
    lText += ":hierarchy\nbegin\n";
    for (int i = 0; i + 1 < lDepth; ++i) lText += "b" + std::to_string(i) + " b" + std::to_string(i + 1) + "\n";
    lText += "end\n";
    vyntest::OnSmallStack([&] {
        vyntest::AcclaimRead const lRead = Read(lText);
        ASSERT_TRUE(lRead.mAsfRead);
        KVynNode* lNode = vyntest::FindNode(*mScene, "b0");
        int lLevels = 0;
        while (lNode && lNode->GetChildCount() == 1) {
            lNode = lNode->GetChild(0);
            ++lLevels;
        }
        EXPECT_EQ(lDepth, lLevels);  // the chain and the end node below it
        EXPECT_EQ("", vyntest::CheckScene(*mScene));
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
    });
}

// Damaged copies of the fixture: a read either succeeds with a sound scene
// or fails leaving the scene as it was; the file read stays as it was.
TEST_F(AsfRead, DamagedFilesNeverCrash) {
    std::vector<uint8_t> const lGolden = vyntest::ReadBytes(vyntest::DataPath("motion/asf_walker.asf"));
    std::mt19937 lRandom(4512);
    std::string const lPath = mDir.File("damaged.asf");
    for (int i = 0; i < 100; ++i) {
        std::vector<uint8_t> const lBytes = vyntest::DamageText(lGolden, lRandom);
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
        KVynScene* lScene = mManager.CreateKVynScene();
        std::string const lBefore = vyntest::DumpScene(*lScene);
        {
            KVynReaderAcclaimAsf lReader(mManager);
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
            vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
            lOptions->SetOption(KStreamOptionsMotion::eImportLimits, i % 2 ? KStreamOptionsMotion::eOn
                                                                           : KStreamOptionsMotion::eOff);
            if (lReader.Read(*lScene, lOptions.get()))
                EXPECT_EQ("", vyntest::CheckScene(*lScene)) << i;
            else
                EXPECT_EQ(lBefore, vyntest::DumpScene(*lScene)) << i;
        }
        EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
        mManager.DestroyKVynScene(lScene, true);
    }
}

// Through the import front by its format index.
TEST(AsfFront, TheImporterReadsTheFormatByIndex) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lImporter(lManager);
    lImporter.SetFileFormat(KVynImporter::kAcclaimAsf);
    ASSERT_TRUE(lImporter.Initialize(vyntest::DataPath("motion/asf_walker.asf").c_str())) << lImporter.GetLastErrorString();
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions) << lImporter.GetLastErrorString();
    EXPECT_TRUE(lImporter.Import(*lScene, lOptions)) << lImporter.GetLastErrorString();
    lOptions->Destroy(0);
    ASSERT_EQ(1, lScene->GetRootNode()->GetChildCount());
    EXPECT_EQ("walker:reference", Name(lScene->GetRootNode()->GetChild(0)));
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

}  // namespace
