// The HTR writer: the fixed header with the rate truncated, an empty take,
// a read -> write -> read -> write round trip through the stored rest pose,
// and its refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/htr/kvynreadermotionanalysishtr.h"
#include "formats/motion/htr/kvynwritermotionanalysishtr.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Leave pError null where only success matters; Refusals passes an address to learn which error
// the writer ended with.
bool Write(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath, double pRate, int pFrames,
           int* pError = nullptr) {
    return vyntest::WriteMotion<KVynWriterMotionAnalysisHtr>(pManager, pScene, pPath, pRate, pFrames, pError);
}

// Loads a file into pScene with options parsed from that same file, then marks the node to export,
// so the scene can go straight into Write. A false return covers a failed open, missing options
// and a failed read alike.
bool Read(KVynSdkManager& pManager, KVynScene& pScene, std::string const& pPath) {
    KVynReaderMotionAnalysisHtr lReader(pManager);
    if (!lReader.FileOpen(pPath.c_str())) return false;
    // The smart pointer owns the options until the function returns. The cast keeps a null result
    // null, so the check below still catches it.
    vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
    if (!lOptions || !lReader.Read(pScene, lOptions.get())) return false;
    // The skeleton sits under a node of its own, so its top joint is the grandchild of the scene
    // root. It is selected here just as the hand-built scenes select their Hips; the chained
    // GetChild calls count on the read having succeeded.
    pScene.GetRootNode()->GetChild(0)->GetChild(0)->SetSelected(true);
    return true;
}

TEST(HtrWrite, HeaderAtNonIntegerRateAndNoFrames) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lRoot = lManager.CreateKVynNode("Hips");
    lRoot->SetSelected(true);
    // The translation 1, 2, 3 is expected in the file as 10, 20, 30, because the header declares
    // mm and the scene unit is ten times larger.
    lRoot->SetDefaultT(KVynVector4(1, 2, 3, 1));
    lScene->GetRootNode()->AddChild(lRoot);
    std::string const lPath = lDir.File("one.htr");
    // 29.97 must come out as 29, not rounded to 30, and zero frames must still give a complete
    // file.
    ASSERT_TRUE(Write(lManager, *lScene, lPath, 29.97, 0));
    std::string const lText = vyntest::ReadText(lPath);
    // Comparing the find result with 0 pins this text to the very start of the file; one differing
    // character anywhere in it gives npos.
    EXPECT_EQ(0u, lText.find("[Header]\nFileType HTR\nDataType HTRS\nFileVersion 1\nNumSegments 1\nNumFrames 0\n"
                             "DataFrameRate 29\nEulerRotationOrder ZYX\nCalibrationUnits mm\nRotationUnits Degrees\n"
                             "GlobalAxisofGravity Y\nBoneLengthAxis Y\nScaleFactor 1.0\n"
                             "[SegmentNames&Hierarchy]\nHips\tGLOBAL\n[BasePosition]\nHips\t10\t20\t30\t"))
        << lText;
    // With no frames the segment keeps its block header, followed directly by the end marker. The
    // leading newline ties the match to the start of a line.
    EXPECT_NE(std::string::npos, lText.find("\n[Hips]\n[EndOfFile]\n")) << lText;
}

TEST(HtrWrite, RoundTripThroughTheRestPose) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lFirst = lManager.CreateKVynScene();
    ASSERT_TRUE(Read(lManager, *lFirst, vyntest::DataPath("motion/htr_chain.htr")));
    std::string const lA = lDir.File("a.htr");
    ASSERT_TRUE(Write(lManager, *lFirst, lA, 30.0, 2));
    std::string const lTextA = vyntest::ReadText(lA);
    // The base positions are the file's own, from the stored rest pose.
    EXPECT_NE(std::string::npos, lTextA.find("Spine\t0\t100\t0\t0\t0\t60\t")) << lTextA;
    // No segment with _End in its name may reach the file, neither in the hierarchy nor as a
    // block.
    EXPECT_EQ(std::string::npos, lTextA.find("_End")) << lTextA;
    KVynScene* lSecond = lManager.CreateKVynScene();
    ASSERT_TRUE(Read(lManager, *lSecond, lA));
    std::string const lB = lDir.File("b.htr");
    // Same rate and frame count as the first write, so the numbers of both files line up one to
    // one.
    ASSERT_TRUE(Write(lManager, *lSecond, lB, 30.0, 2));
    std::vector<double> const lValuesA = vyntest::Numbers(lTextA);
    std::vector<double> const lValuesB = vyntest::Numbers(vyntest::ReadText(lB));
    // Must stop the test on a mismatch, since the loop below indexes both lists by the size of the
    // first. Numbers are compared instead of text to allow for rounding up to 1e-4.
    ASSERT_EQ(lValuesA.size(), lValuesB.size());
    for (size_t i = 0; i < lValuesA.size(); ++i) EXPECT_NEAR(lValuesA[i], lValuesB[i], 1e-4) << i;
}

// Written from the "Default" take, every frame is the rest pose: the frames
// of a segment all agree, and read back they put every joint where the
// default take has it; the file's own take moves them.
TEST(HtrWrite, DefaultTakeWritesTheRestPose) {
    vyntest::CurveFiltersOff lFilters;
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    ASSERT_TRUE(Read(lManager, *lScene, vyntest::DataPath("motion/htr_chain.htr")));
    std::string const lAnimatedPath = lDir.File("animated.htr");
    // This write has to come before the take is switched: the scene is the same for both files,
    // and only its current take makes them differ.
    ASSERT_TRUE(Write(lManager, *lScene, lAnimatedPath, 30.0, 2));
    ASSERT_TRUE(lScene->SetCurrentTake("Default"));
    std::string const lPath = lDir.File("rest.htr");
    ASSERT_TRUE(Write(lManager, *lScene, lPath, 30.0, 2));
    std::string const lText = vyntest::ReadText(lPath);
    // Same header, hierarchy and base positions: only the frames differ.
    std::string const lAnimated = vyntest::ReadText(lAnimatedPath);
    // The hierarchy and base position lines name Hips without brackets, so the first match is the
    // start of the first segment block and everything before it is header.
    size_t const lFirstBlock = lText.find("[Hips]\n");
    ASSERT_NE(std::string::npos, lFirstBlock) << lText;
    EXPECT_EQ(lAnimated.substr(0, lAnimated.find("[Hips]\n")), lText.substr(0, lFirstBlock));
    // Guards against a writer that ignores the current take, which would pass the header
    // comparison above with two identical files.
    EXPECT_NE(lAnimated, lText);
    // Both frames of each block carry the same values.
    std::istringstream lLines(lText.substr(lFirstBlock));
    std::string lLine;
    std::vector<std::vector<double>> lFrames;
    while (std::getline(lLines, lLine)) {
        // Frame lines begin with their frame number, so a leading digit is enough to tell them
        // from block headers and blank lines.
        if (lLine.empty() || lLine[0] < '0' || lLine[0] > '9') continue;  // block headers
        std::vector<double> lValues = vyntest::Numbers(lLine);
        // One frame number plus seven values; once the number is erased, seven remain for the
        // comparison loop.
        ASSERT_EQ(8u, lValues.size()) << lLine;
        lValues.erase(lValues.begin());  // the frame number
        lFrames.push_back(lValues);
    }
    // Three segments with two frames each, stored block by block, so the pairs 0/1, 2/3 and 4/5
    // each belong to one segment.
    ASSERT_EQ(3u * 2u, lFrames.size()) << lText;
    for (size_t i = 0; i < lFrames.size(); i += 2)
        for (size_t v = 0; v < 7; ++v) EXPECT_NEAR(lFrames[i][v], lFrames[i + 1][v], 1e-4) << i << " " << v;

    // A second manager keeps the lookup by name apart: both scenes hold a Hips, and each manager
    // must find its own.
    KVynSdkManager lOther;
    KVynScene* lBack = lOther.CreateKVynScene();
    ASSERT_TRUE(Read(lOther, *lBack, lPath));
    for (char const* lName : {"Hips", "Spine", "Head"}) {
        KVynNode* lBefore = lManager.FindKVynNode(lName);
        KVynNode* lAfter = lOther.FindKVynNode(lName);
        ASSERT_TRUE(lBefore && lAfter) << lName;
        KVynVector4 const lRest = lBefore->GetGlobalFromDefaultTake().GetT();
        for (int f = 0; f < 2; ++f) {
            KTime lTime;
            // Frames 0 and 1 fall at 0 and 1/30 second, matching the rate the file was written
            // with.
            lTime.SetSecondDouble(f / 30.0);
            KVynVector4 const lRead = lAfter->GetGlobalFromCurrentTake(lTime).GetT();
            // Just x, y and z are compared; the fourth component of the vector is left out.
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(lRest[c], lRead[c], 1e-3) << lName << " frame " << f << " " << c;
        }
    }
}

TEST(HtrWrite, Refusals) {
    vyntest::TempDir lDir;
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    int lError = -1;
    // An empty scene has nothing to export, and the writer reports that as eFileNotCreated.
    EXPECT_FALSE(Write(lManager, *lScene, lDir.File("none.htr"), 30.0, 1, &lError));
    EXPECT_EQ(KVynWriter::eFileNotCreated, lError);
    KVynNode* lRoot = lManager.CreateKVynNode("Hips");
    lRoot->SetSelected(true);
    lScene->GetRootNode()->AddChild(lRoot);
    // The Write helper takes just a rate and a frame count, so the writer is driven directly here
    // to hand it unusual options and then none at all.
    KVynWriterMotionAnalysisHtr lWriter(lManager);
    ASSERT_TRUE(lWriter.FileCreate(lDir.File("period.htr").c_str()));
    KStreamOptionsMotion lOptions;
    lOptions.SetTimeMode(0, 0.0);
    // Whether a zero rate yields an unusable period depends on the options class, so the refusal
    // is expected only if it does. The negated comparison also catches a period that is not a
    // number.
    if (!(lOptions.GetFramePeriod().GetSecondDouble() > 0.0)) {
        EXPECT_FALSE(lWriter.Write(*lScene, &lOptions));
        EXPECT_EQ(KVynWriter::eUnidentifiedError, lWriter.GetLastErrorID());
    }
    EXPECT_FALSE(lWriter.Write(*lScene, nullptr));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
    // The selected root has a plain name, so the blank in its child's name is what makes the whole
    // write fail.
    lRoot->AddChild(lManager.CreateKVynNode("bad name"));
    EXPECT_FALSE(Write(lManager, *lScene, lDir.File("blank.htr"), 30.0, 1, &lError));
    EXPECT_EQ(KVynWriter::eUnidentifiedError, lError);
}

}  // namespace
