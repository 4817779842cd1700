// The BVH writer: a two-joint chain written to the letter, a write -> read
// -> write round trip agreeing value by value, and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynskeleton.h"
#include "formats/motion/bvh/kvynreaderbiovision.h"
#include "formats/motion/bvh/kvynwriterbiovision.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Runs the BVH writer against files in temporary directories and checks the text it leaves there.
// Scenes are built by hand or read from a BVH file; one root is then usually selected, because the
// writer starts from the selected node. This helper fixes the rate at 30 frames a second and hands
// the frame count and an optional error slot to the shared write routine. Tests about the writer's
// own defaults bypass it and call FileCreate, GetWriteOptions, Write and FileClose in that order,
// since passing a rate and count would hide what they check.
bool Write(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath, int pFrames, int* pError = nullptr) {
    return vyntest::WriteMotion<KVynWriterBiovision>(pManager, pScene, pPath, 30.0, pFrames, pError);
}

TEST(BvhWrite, TwoJointChainGolden) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lRoot = lManager.CreateKVynNode("rig:Hips");
    // Comes out as the End Site block: its name is not written and it has no CHANNELS line, so the
    // frame line below holds just the root's six values.
    KVynNode* lChild = lManager.CreateKVynNode("Chest_EndSite");
    lRoot->SetSelected(true);
    // The tiny X separates two ways of printing: the OFFSET line shows it as 0, while the frame
    // line keeps it as 5e-06.
    lRoot->SetDefaultT(KVynVector4(0.000005, 2, 3, 1));
    lChild->SetDefaultT(KVynVector4(0, 10, 0, 1));
    lRoot->AddChild(lChild);
    lScene->GetRootNode()->AddChild(lRoot);
    std::string const lPath = lDir.File("chain.bvh");
    ASSERT_TRUE(Write(lManager, *lScene, lPath, 1));
    // The comparison is exact, so the tabs after the colons, the blank ending the frame line and
    // the sign of -0 all count. The frame time is 1/30 printed to six significant digits.
    EXPECT_EQ("HIERARCHY\n"
              "ROOT rig:Hips\n"
              "{\n"
              "  OFFSET 0 2 3\n"
              "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
              "  End Site\n"
              "  {\n"
              "    OFFSET 0 10 0\n"
              "  }\n"
              "}\n"
              "MOTION\n"
              "Frames:\t1\n"
              "Frame Time:\t0.0333333\n"
              "5e-06 2 3 -0 0 0 \n",  // frame values are printed as they are
              vyntest::ReadText(lPath));
}

// Comparing the two written files, rather than the first with its source, leaves layout
// differences in the source file out of the result.
TEST(BvhWrite, RoundTripAgreesValueByValue) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReaderBiovision lReader(lManager);
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/bvh_two_joints.bvh").c_str()));
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    // Without a reference node the skeleton's root sits directly under the scene root, which is
    // why GetChild(0) below is the joint to select.
    lOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(lReader.Read(*lScene, lOptions.get()));
    lScene->GetRootNode()->GetChild(0)->SetSelected(true);
    std::string const lFirst = lDir.File("first.bvh");
    ASSERT_TRUE(Write(lManager, *lScene, lFirst, 3));

    // A separate scene keeps the second read from adding to the first skeleton, so the second file
    // can only come from what the first one holds.
    KVynScene* lSecond = lManager.CreateKVynScene();
    KVynReaderBiovision lReader2(lManager);
    ASSERT_TRUE(lReader2.FileOpen(lFirst.c_str()));
    vyntest::MotionOptionsPtr lOptions2(static_cast<KStreamOptionsMotion*>(lReader2.GetReadOptions(true)));
    lOptions2->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(lReader2.Read(*lSecond, lOptions2.get()));
    lSecond->GetRootNode()->GetChild(0)->SetSelected(true);
    std::string const lSecondPath = lDir.File("second.bvh");
    ASSERT_TRUE(Write(lManager, *lSecond, lSecondPath, 3));

    std::vector<double> const lA = vyntest::Numbers(vyntest::ReadText(lFirst));
    std::vector<double> const lB = vyntest::Numbers(vyntest::ReadText(lSecondPath));
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the length
    // of the first.
    ASSERT_EQ(lA.size(), lB.size());
    // The values went through printed decimal text on the way, so they are compared within a
    // tolerance instead of for equality.
    for (size_t i = 0; i < lA.size(); ++i) EXPECT_NEAR(lA[i], lB[i], 1e-4) << i;
    // The file's own rotations come back: frame 2 of the chest is Z 5.
    EXPECT_NE(std::string::npos, vyntest::ReadText(lFirst).find(" 5 0 0 \n"));
}

// The "Default" take holds no animation: every frame written from it is the
// rest pose (the root's rest position, no rotation), whatever the file's own
// take holds.
// The writer's own default options take the scene's take span and rate:
// a read file writes back with its frames; a scene without a span or keys
// fails saying so instead of writing no frame.
TEST(BvhWrite, DefaultOptionsTakeTheScenesTake) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReaderBiovision lReader(lManager);
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/bvh_two_joints.bvh").c_str()));
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    lOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(lReader.Read(*lScene, lOptions.get()));
    lScene->GetRootNode()->GetChild(0)->SetSelected(true);

    std::string const lPath = lDir.File("defaults.bvh");
    {
        KVynWriterBiovision lWriter(lManager);
        ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
        vyntest::MotionOptionsPtr lDefaults(static_cast<KStreamOptionsMotion*>(lWriter.GetWriteOptions()));
        ASSERT_TRUE(lWriter.Write(*lScene, lDefaults.get())) << lWriter.GetLastErrorString();
        // Closing comes before the file is read back, so that all the text has been written out.
        ASSERT_TRUE(lWriter.FileClose());
    }
    std::string const lText = vyntest::ReadText(lPath);
    EXPECT_NE(std::string::npos, lText.find("Frames:\t3\nFrame Time:\t0.0333333\n")) << lText;

    KVynScene* lStill = lManager.CreateKVynScene();
    KVynNode* lHips = lManager.CreateKVynNode("Hips");
    // Selecting the node settles the choice of root, so the refusal below can only be about the
    // missing frames.
    lHips->SetSelected(true);
    lStill->GetRootNode()->AddChild(lHips);
    KVynWriterBiovision lWriter(lManager);
    ASSERT_TRUE(lWriter.FileCreate(lDir.File("still.bvh").c_str()));
    vyntest::MotionOptionsPtr lDefaults(static_cast<KStreamOptionsMotion*>(lWriter.GetWriteOptions()));
    EXPECT_FALSE(lWriter.Write(*lStill, lDefaults.get()));
    // Position 0 means the message starts with these words; whatever follows them is left open.
    EXPECT_EQ(0u, std::string(lWriter.GetLastErrorString()).find("No frames to export"));
    lWriter.FileClose();

    // Nothing selected: the scene's one skeleton is the root; with two, the
    // export says it cannot choose.
    lScene->GetRootNode()->GetChild(0)->SetSelected(false);
    std::string const lUnselected = lDir.File("unselected.bvh");
    {
        KVynWriterBiovision lAgain(lManager);
        ASSERT_TRUE(lAgain.FileCreate(lUnselected.c_str()));
        vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lAgain.GetWriteOptions()));
        ASSERT_TRUE(lAgain.Write(*lScene, lOptions.get())) << lAgain.GetLastErrorString();
        ASSERT_TRUE(lAgain.FileClose());
    }
    // The whole text must match the one written with Hips selected, which shows that the fallback
    // picks the same root and changes nothing else.
    EXPECT_EQ(lText, vyntest::ReadText(lUnselected));
    KVynNode* lOther = lManager.CreateKVynNode("Other");
    // The attribute is what makes this node a second skeleton. Neither root is selected at this
    // point, so the writer has nothing to choose by.
    lOther->SetNodeAttribute(lManager.CreateKVynSkeleton());
    lScene->GetRootNode()->AddChild(lOther);
    KVynWriterBiovision lTwo(lManager);
    ASSERT_TRUE(lTwo.FileCreate(lDir.File("two.bvh").c_str()));
    vyntest::MotionOptionsPtr lTwoOptions(static_cast<KStreamOptionsMotion*>(lTwo.GetWriteOptions()));
    EXPECT_FALSE(lTwo.Write(*lScene, lTwoOptions.get()));
    EXPECT_STREQ("Can not find root node: no node is selected and the scene has more than one skeleton.",
                 lTwo.GetLastErrorString());
    lTwo.FileClose();
}

// A long take at 120 frames a second, read and written with the writer's
// defaults: the file keeps its frame count and frame time, and reads back
// as the scene it came from (keys, rate, take span).
TEST(BvhWrite, DefaultOptionsKeepTheFilesRate) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    // Long enough for rounding to add up: 0.00833333 falls about 3.3e-9 s short of 1/120, which
    // over 4510 steps comes to about 15 microseconds, still far below one frame.
    int const kFrames = 4511;
    std::ostringstream lText;
    lText << "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
             "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
             "  JOINT Chest\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
             "    End Site\n    {\n      OFFSET 0 5 0\n    }\n  }\n}\n"
          << "MOTION\nFrames: " << kFrames << "\nFrame Time: 0.00833333\n";
    // Nine values a line: six for Hips, then Z, X and Y rotation for Chest. Frame 1 reads 0.01 91
    // 0 1 -0.5 1 0.25 2 -1. The cycles have different lengths (7, 40, 13, 17, 5), so swapped
    // columns or shifted frames would show up, and three columns stay constant.
    for (int f = 0; f < kFrames; ++f)
        lText << 0.01 * f << " " << 90 + (f % 7) << " 0 " << (f % 40) << " " << -0.5 * (f % 13) << " 1 "
              << 0.25 * (f % 17) << " 2 " << -(f % 5) << "\n";
    std::string const lSource = lDir.File("capture.bvh");
    ASSERT_TRUE(vyntest::WriteText(lSource, lText.str()));

    // Each call uses a fresh reader and leaves the options as the reader gives them. Nothing is
    // selected afterwards, so the writer has to find the root by itself.
    auto lRead = [](KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
        KVynReaderBiovision lReader(pManager);
        if (!lReader.FileOpen(pPath.c_str())) return false;
        vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
        return lOptions && lReader.Read(pScene, lOptions.get());
    };
    KVynSdkManager lManager;
    KVynScene* lFirst = lManager.CreateKVynScene();
    ASSERT_TRUE(lRead(lManager, *lFirst, lSource));
    // A second directory lets the copy keep the name capture.bvh, so anything a read derives from
    // the file name is the same in both scene dumps.
    vyntest::TempDir lOut;
    std::string const lPath = lOut.File("capture.bvh");
    {
        KVynWriterBiovision lWriter(lManager);
        ASSERT_TRUE(lWriter.FileCreate(lPath.c_str()));
        vyntest::MotionOptionsPtr lDefaults(static_cast<KStreamOptionsMotion*>(lWriter.GetWriteOptions()));
        ASSERT_TRUE(lWriter.Write(*lFirst, lDefaults.get())) << lWriter.GetLastErrorString();
        ASSERT_TRUE(lWriter.FileClose());
    }
    std::string const lWritten = vyntest::ReadText(lPath);
    // Stops before the scenes are compared: their texts are long.
    ASSERT_NE(std::string::npos, lWritten.find("Frames:\t4511\nFrame Time:\t0.00833333\n"));
    KVynScene* lSecond = lManager.CreateKVynScene();
    ASSERT_TRUE(lRead(lManager, *lSecond, lPath));
    // The printed time gives 1/0.00833333, about 120.00005, and this still has to come back as the
    // exact 120 mode.
    EXPECT_EQ(KTime::kFrames120, lSecond->GetGlobalTimeSettings()->GetTimeMode());
    EXPECT_EQ(vyntest::DumpScene(*lFirst, 4), vyntest::DumpScene(*lSecond, 4));
}

TEST(BvhWrite, DefaultTakeWritesTheRestPose) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynReaderBiovision lReader(lManager);
    ASSERT_TRUE(lReader.FileOpen(vyntest::DataPath("motion/bvh_two_joints.bvh").c_str()));
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    lOptions->SetOption(KStreamOptionsMotion::eImportCreateReferenceNode, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(lReader.Read(*lScene, lOptions.get()));
    KVynNode* lRoot = lScene->GetRootNode()->GetChild(0);
    lRoot->SetSelected(true);
    // A rest position away from the origin and from the file's motion, so the rest frames cannot
    // be mistaken for zeros or for animated values.
    lRoot->SetDefaultT(KVynVector4(1, 2, 3, 1));
    std::string const lAnimatedPath = lDir.File("animated.bvh");
    ASSERT_TRUE(Write(lManager, *lScene, lAnimatedPath, 3));
    // The only change between the two writes. The animated file has to be written first, since the
    // switch stays in force for the scene.
    ASSERT_TRUE(lScene->SetCurrentTake("Default"));
    std::string const lPath = lDir.File("rest.bvh");
    ASSERT_TRUE(Write(lManager, *lScene, lPath, 3));

    std::string const lText = vyntest::ReadText(lPath);
    std::string const lAnimated = vyntest::ReadText(lAnimatedPath);
    size_t const lMotion = lText.find("MOTION\n");
    // Stops here when the marker is missing, because substr throws when given npos as its start.
    ASSERT_NE(std::string::npos, lMotion) << lText;
    // The hierarchy is the same either way, the rest position its root's offset.
    EXPECT_NE(std::string::npos, lText.find("ROOT Hips\n{\n  OFFSET 1 2 3\n")) << lText;
    EXPECT_EQ(lAnimated.substr(0, lAnimated.find("MOTION\n")), lText.substr(0, lMotion));
    std::istringstream lLines(lText.substr(lMotion));
    std::string lLine;
    for (int i = 0; i < 3; ++i) std::getline(lLines, lLine);  // MOTION, Frames:, Frame Time:
    // The root's position followed by six zero rotations, three for the root and three for the
    // chest. The chest has no position channels, so its offset does not appear here.
    double const lRest[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
    int lFrames = 0;
    while (std::getline(lLines, lLine)) {
        std::vector<double> const lValues = vyntest::Numbers(lLine);
        ASSERT_EQ(9u, lValues.size()) << lLine;
        for (int v = 0; v < 9; ++v) EXPECT_NEAR(lRest[v], lValues[static_cast<size_t>(v)], 1e-4) << lLine;
        ++lFrames;
    }
    // Without this count, a motion block with no frame lines would skip the loop and pass
    // unchecked.
    EXPECT_EQ(3, lFrames);
    // The file's own take, by contrast, moves: its second frame is not the rest.
    EXPECT_NE(std::string::npos, lAnimated.find("\n1 91 2 ")) << lAnimated;
}

TEST(BvhWrite, Refusals) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynWriterBiovision lWriter(lManager);
    KStreamOptionsMotion lOptions;
    // No FileCreate has been called on this writer yet, and valid options do not make up for that.
    EXPECT_FALSE(lWriter.Write(*lScene, &lOptions));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());
    int lError = -1;
    // The scene holds nothing below its root node here, so there is no joint to write.
    EXPECT_FALSE(Write(lManager, *lScene, lDir.File("empty.bvh"), 1, &lError));
    EXPECT_EQ(KVynWriter::eFileNotCreated, lError);
    KVynNode* lRoot = lManager.CreateKVynNode("Hips");
    lRoot->SetSelected(true);
    // Blanks separate the words of a BVH file, so this name could not be read back as one. It sits
    // on a child, so the check has to reach beyond the selected root.
    lRoot->AddChild(lManager.CreateKVynNode("bad name"));
    lScene->GetRootNode()->AddChild(lRoot);
    EXPECT_FALSE(Write(lManager, *lScene, lDir.File("blank.bvh"), 1, &lError));
    EXPECT_EQ(KVynWriter::eUnidentifiedError, lError);
    // The directory was never made, so creating the file fails. The writer must then report itself
    // as not open.
    EXPECT_FALSE(lWriter.FileCreate(lDir.File("missing/x.bvh").c_str()));
    EXPECT_FALSE(lWriter.IsFileOpen());
}

}  // namespace
