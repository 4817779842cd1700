// The AMC reader: frames sampled into the skeleton an ASF read left in the
// options and merged into its nodes in a new take; take names; repeated
// reads; refusals that leave the scene as it was; damaged copies.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "curves/kfcurve.h"
#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/asf/kvynreaderacclaimamc.h"
#include "formats/motion/asf/kvynreaderacclaimasf.h"
#include "formats/motion/asf/kvynwriteracclaimamc.h"
#include "formats/motion/asf/kvynwriteracclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/acclaimtest.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Indices count from zero while the motion's frame numbers start at 1, so frame number 4 is
// Frame(3, 120), or 3 / 120 = 0.025 seconds.
KTime Frame(int pIndex, double pRate) {
    KTime lTime;
    lTime.SetSecondDouble(pIndex / pRate);
    return lTime;
}

// The rotations are compared as wholes, because different Euler triples can describe the same
// orientation and a comparison by component would then fail without cause.
void ExpectRotation(KVynVector4 const& pExpected, KVynVector4 const& pActual) {
    EXPECT_LT(vyntest::RotationDistance(pExpected, pActual), 1e-4)
        << pActual[0] << " " << pActual[1] << " " << pActual[2];
}

class AmcRead : public ::testing::Test {
protected:
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        // The log is shared between tests, and some of them count its entries, so it has to start
        // empty.
        vyntest::MessageLog::Clear();
    }
    vyntest::AcclaimRead Read(std::string const& pAmc, char const* pName = "walk") {
        return vyntest::ReadAcclaim(mManager, *mScene, mDir, Walker(), pAmc,
                                    [](KStreamOptionsMotion& o) { o.SetMessageCallback(1, vyntest::MessageLog::Record); },
                                    pName);
    }
    // The motion read with the skeleton read's options (their range and
    // rate taken from the motion's own, when it has them).
    bool ReadMotion(std::string const& pText, KStreamOptionsMotion& pOptions, int& pError, char const* pName = "walk") {
        // The name given here also becomes the take's name, since the reader derives that from the
        // file name.
        std::string const lPath = mDir.File(std::string(pName) + ".amc");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        KVynReaderAcclaimAmc lReader(mManager);
        // On this early exit pError keeps the caller's value. Callers start it at -1, so a file
        // that did not open cannot pass for a reader error.
        if (!lReader.FileOpen(lPath.c_str())) return false;
        // The scan for options can refuse a motion, as it does for the indexed format. The pointer
        // is then null, pOptions keep their earlier range and rate, and the read still runs so
        // that its own error can be seen.
        vyntest::MotionOptionsPtr lOwn(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
        if (lOwn) {
            // Values are copied across instead of handing lOwn to the reader, because the skeleton
            // sits in pOptions and a motion's own options have none.
            pOptions.SetStart(lOwn->GetStart());
            pOptions.SetFrameCount(lOwn->GetFrameCount());
            pOptions.SetTimeMode(lOwn->GetTimeMode(), lOwn->GetFrameRate());
        }
        bool const lRead = lReader.Read(*mScene, &pOptions);
        // The error id has to be fetched here, as the reader is a local that is gone once this
        // function returns.
        pError = lReader.GetLastErrorID();
        return lRead;
    }
    static std::string Walker() { return vyntest::ReadText(vyntest::DataPath("motion/asf_walker.asf")); }
    static std::string Motion() { return vyntest::ReadText(vyntest::DataPath("motion/amc_walker.amc")); }
    vyntest::CurveFiltersOff mCurveFilters;  // every key stays as read
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

TEST_F(AmcRead, FramesAnimateTheSkeletonInANewTake) {
    vyntest::AcclaimRead const lRead = Read(Motion());
    ASSERT_TRUE(lRead.mAmcRead) << lRead.mAmcError;
    KStreamOptionsMotion& lOptions = *lRead.mOptions;
    EXPECT_EQ(4, lOptions.GetFrameCount());
    EXPECT_DOUBLE_EQ(120.0, lOptions.GetFrameRate());
    EXPECT_EQ(KTime::kFrames120, lOptions.GetTimeMode());

    KVynTakeInfo* lInfo = mScene->GetTakeInfo(KString("walk"));
    ASSERT_NE(nullptr, lInfo);
    EXPECT_EQ(0, lInfo->mLocalTimeSpanStart.Get());
    // The span ends on the last frame and not one period after it: four frames from zero end at 3
    // / 120 seconds. The ticks are compared exactly, so the reader must round to the same time as
    // Frame does.
    EXPECT_EQ(Frame(3, 120).Get(), lInfo->mLocalTimeSpanStop.Get());
    EXPECT_EQ(Frame(3, 120).Get(), lInfo->mReferenceTimeSpanStop.Get());
    EXPECT_STREQ("walk", mScene->GetCurrentTakeName());

    KVynNode* lRoot = vyntest::FindNode(*mScene, "root");
    KVynNode* lFemur = vyntest::FindNode(*mScene, "lfemur");
    KVynNode* lTibia = vyntest::FindNode(*mScene, "ltibia");
    KVynNode* lThorax = vyntest::FindNode(*mScene, "thorax");
    ASSERT_TRUE(lRoot && lFemur && lTibia && lThorax);
    EXPECT_STREQ("walk", lRoot->GetCurrentTakeNodeName());
    ASSERT_EQ(4, lRoot->GetCurrentTakeNode()->GetTranslationX()->KeyGetCount());
    // Root translations are inches times the length unit; the first frame
    // number 1 is the options' start.
    double const k = 2.54 / 0.45;
    // With k = 2.54 / 0.45, about 5.644, the second frame's 1.5, 2 and 3 become about 8.467,
    // 11.289 and 16.933.
    KVynVector4 const lT = vyntest::TranslationAt(lRoot, Frame(1, 120));
    EXPECT_NEAR(1.5 * k, lT[0], 1e-5);
    EXPECT_NEAR(2 * k, lT[1], 1e-5);
    EXPECT_NEAR(3 * k, lT[2], 1e-5);
    // Rotations are applied in DOF order, then the bone's frame: the femur
    // turns by its 20 degree axis, the tibia shares the femur's axis.
    ExpectRotation(KVynVector4(10, 20, 30, 0), vyntest::RotationAt(lRoot, KTime(0)));
    ExpectRotation(KVynVector4(-12, 5, 22, 0), vyntest::RotationAt(lFemur, Frame(1, 120)));
    ExpectRotation(KVynVector4(55, 0, 0, 0), vyntest::RotationAt(lTibia, Frame(2, 120)));
    ExpectRotation(KVynVector4(1, 2, 6, 0), vyntest::RotationAt(lThorax, Frame(3, 120)));
    // Bones without translation DOFs keep their rest translation only.
    EXPECT_EQ(0, lFemur->GetCurrentTakeNode()->GetTranslationX()->KeyGetCount());
    EXPECT_TRUE(vyntest::MessageLog::Get().mEntries.empty());
    // CheckScene answers with text describing what it found, so an empty string means the scene
    // passed.
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// The motion's 120 frames a second become the scene's rate, so the writers'
// defaults write its four frames at that rate, and they read back as the
// scene they came from.
TEST_F(AmcRead, TheFilesRateGoesToTheSceneAndBackToTheFile) {
    vyntest::AcclaimRead const lRead = Read(Motion());
    ASSERT_TRUE(lRead.mAmcRead) << lRead.mAmcError;
    EXPECT_EQ(KTime::kFrames120, mScene->GetGlobalTimeSettings()->GetTimeMode());
    // The writers are passed the scene and options but no node, so the skeleton's root is marked
    // by selecting it.
    vyntest::FindNode(*mScene, "root")->SetSelected(true);
    std::string const lAsf = mDir.File("out.asf");
    std::string const lAmc = mDir.File("out.amc");
    {
        KVynWriterAcclaimAsf lAsfWriter(mManager);
        // One options object serves both writers, skeleton first, so the motion is written with
        // whatever the skeleton write left in it.
        vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lAsfWriter.GetWriteOptions()));
        ASSERT_TRUE(lAsfWriter.FileCreate(lAsf.c_str()));
        ASSERT_TRUE(lAsfWriter.Write(*mScene, lOptions.get())) << lAsfWriter.GetLastErrorString();
        // Each file is closed before the text is read back further down.
        lAsfWriter.FileClose();
        KVynWriterAcclaimAmc lAmcWriter(mManager);
        ASSERT_TRUE(lAmcWriter.FileCreate(lAmc.c_str()));
        ASSERT_TRUE(lAmcWriter.Write(*mScene, lOptions.get())) << lAmcWriter.GetLastErrorString();
        lAmcWriter.FileClose();
    }
    std::string const lText = vyntest::ReadText(lAmc);
    // The rate matters for the frame count too: the take lasts 0.025 seconds, which is three
    // periods at 120 frames a second but less than one at 30.
    EXPECT_NE(std::string::npos, lText.find(":SAMPLES-PER-SECOND 120\n")) << lText;
    // Looking for the number between two newlines finds a frame line and not a digit within a
    // value. Finding 4 but no 5 pins the count at four frames.
    EXPECT_NE(std::string::npos, lText.find("\n4\n")) << lText;
    EXPECT_EQ(std::string::npos, lText.find("\n5\n")) << lText;

    // A new scene is used so that the file's bones cannot merge into nodes that are already there.
    KVynScene* lAgain = mManager.CreateKVynScene();
    vyntest::AcclaimRead const lBack =
        vyntest::ReadAcclaim(mManager, *lAgain, mDir, vyntest::ReadText(lAsf), lText, [](KStreamOptionsMotion&) {});
    ASSERT_TRUE(lBack.mAmcRead) << lBack.mAsfError << " " << lBack.mAmcError;
    EXPECT_EQ(KTime::kFrames120, lAgain->GetGlobalTimeSettings()->GetTimeMode());
    EXPECT_EQ(4, lBack.mOptions->GetFrameCount());
    for (char const* lName : {"root", "lfemur", "ltibia", "thorax"}) {
        SCOPED_TRACE(lName);
        KVynNode* lBefore = vyntest::FindNode(*mScene, lName);
        KVynNode* lAfter = vyntest::FindNode(*lAgain, lName);
        ASSERT_TRUE(lBefore && lAfter);
        for (int f = 0; f < 4; ++f) {
            ExpectRotation(vyntest::RotationAt(lBefore, Frame(f, 120)), vyntest::RotationAt(lAfter, Frame(f, 120)));
            KVynVector4 const lA = vyntest::TranslationAt(lBefore, Frame(f, 120));
            KVynVector4 const lB = vyntest::TranslationAt(lAfter, Frame(f, 120));
            // The tolerance is wider than the 1e-5 used for a single read, since these values have
            // been converted to file units, printed as text and converted back.
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(lA[i], lB[i], 1e-3) << f;
        }
    }
}

// A second read of the same motion with the same options: the reference
// node and the skeleton nodes are reused, the take is named on.
TEST_F(AmcRead, ASecondReadMergesIntoTheSameNodesUnderANewTakeName) {
    vyntest::AcclaimRead const lFirst = Read(Motion());
    ASSERT_TRUE(lFirst.mAmcRead);
    int lError = -1;
    // The options of the first read still hold the skeleton, which is what lets a motion be read
    // again without its ASF file.
    ASSERT_TRUE(ReadMotion(Motion(), *lFirst.mOptions, lError));
    EXPECT_STREQ("walk 1", mScene->GetCurrentTakeName());
    ASSERT_NE(nullptr, mScene->GetTakeInfo(KString("walk 1")));
    // One child below the scene's root and one below the reference node show that nothing was
    // duplicated; a second copy of either would raise the count.
    ASSERT_EQ(1, mScene->GetRootNode()->GetChildCount());
    KVynNode* lReference = mScene->GetRootNode()->GetChild(0);
    ASSERT_EQ(1, lReference->GetChildCount());
    KVynNode* lRoot = lReference->GetChild(0);
    // The three are the default take and one take for each of the two reads.
    EXPECT_EQ(3, lRoot->GetTakeNodeCount());
    EXPECT_STREQ("walk 1", lRoot->GetCurrentTakeNodeName());
    EXPECT_EQ(2, lRoot->GetChildCount());
    ExpectRotation(KVynVector4(13, 22, 30, 0), vyntest::RotationAt(lRoot, Frame(3, 120)));
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

TEST_F(AmcRead, TakeNamesCountOnFromTheFileName) {
    KVynNode* lNode = mManager.CreateKVynNode("Holder");
    // GenerateTakeName is given just the scene, so the node has to hang in its tree for its takes
    // to be seen.
    mScene->GetRootNode()->AddChild(lNode);
    KVynReaderAcclaimAmc lReader(mManager);
    // The folder and the extension are dropped, and a free name is used without a number.
    EXPECT_EQ(std::string("walk"), lReader.GenerateTakeName(*mScene, KString("/data/walk.amc")).ToChars());
    lNode->CreateTakeNode("walk");
    lNode->CreateTakeNode("walk 1");
    // With "walk" and "walk 1" both taken, the count goes on to 2. The take nodes on Holder are
    // enough to occupy a name; no take info is made here.
    EXPECT_EQ(std::string("walk 2"), lReader.GenerateTakeName(*mScene, KString("/data/walk.amc")).ToChars());
    EXPECT_EQ(std::string("run"), lReader.GenerateTakeName(*mScene, KString("run.amc")).ToChars());
}

// Frames 5, 3, 3: the later two are not after the first; they are skipped
// with a warning, and the keys stay in time order.
TEST_F(AmcRead, FramesGoingBackAreSkippedWithAWarning) {
    vyntest::AcclaimRead const lRead = Read(vyntest::ReadText(vyntest::DataPath("motion/amc_frames_5_3_3.amc")));
    ASSERT_TRUE(lRead.mAmcRead);
    KVynNode* lRoot = vyntest::FindNode(*mScene, "root");
    // One sample: too few for curves, the node keeps its rest values.
    EXPECT_EQ(0, lRoot->GetCurrentTakeNode()->GetEulerRotationX()->KeyGetCount());
    // Both skipped frames are reported in one message at the end of the read, so there is a single
    // entry with two lines of text.
    ASSERT_EQ(1u, vyntest::MessageLog::Get().mEntries.size());
    vyntest::MessageLog::Entry const& lEntry = vyntest::MessageLog::Get().mEntries[0];
    EXPECT_EQ("Warning", lEntry.mCaption);
    EXPECT_EQ(
        "Frame 3 is not after the frame before it: skipped\nFrame 3 is not after the frame before it: skipped\n",
        lEntry.mText);
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// Refusals: no skeleton in the options (error 6), a frame that does not
// read (error 0); the scene stays as it was, and a later good read still
// works (the curves sampled by the failed one are not leaked into it).
TEST_F(AmcRead, RefusalsLeaveTheSceneAsItWas) {
    std::string const lPath = mDir.File("walk.amc");
    ASSERT_TRUE(vyntest::WriteText(lPath, Motion()));
    {
        KVynReaderAcclaimAmc lReader(mManager);
        // The options are null as well, but the unopened file is reported first.
        EXPECT_FALSE(lReader.Read(*mScene, nullptr));
        EXPECT_EQ(KVynReader::eFileNotOpened, lReader.GetLastErrorID());
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        vyntest::MotionOptionsPtr lOptions(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
        ASSERT_NE(nullptr, lOptions);
        EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
        EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
        KStreamOptionsMotion lOther;
        // The options accept this object, so it is the reader that must check its class before
        // using it as a skeleton. It is passed as not owned because it lives on the stack.
        lOptions->SetASFScene(&lOther, false);  // an object, but no skeleton
        EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
        EXPECT_EQ(KVynReader::eStreamOptionsNotSet, lReader.GetLastErrorID());
        // lOther was declared after lOptions and so is destroyed before it. Clearing the pointer
        // keeps the options from holding a dead object when they are released.
        lOptions->SetASFScene(nullptr, false);
    }

    // No motion text is given, so just the skeleton is of interest, and the options come back
    // holding it for the cases below.
    vyntest::AcclaimRead const lSkeleton = Read(std::string());
    ASSERT_TRUE(lSkeleton.mAsfRead);
    // This one dump, taken after the skeleton was read, is the measure for every case, so a change
    // left by one refusal would show in the later ones as well.
    std::string const lBefore = vyntest::DumpScene(*mScene);
    std::string const lGood = Motion();
    struct Case {
        char const* mLabel;
        std::string mText;
    };
    // Most cases put the damage after four good frames. Samples have then already been collected
    // when the read fails, which shows that nothing reaches the nodes before the whole file has
    // been accepted. The value 1e39 is a valid double but exceeds the largest float, about 3.4e38.
    Case const lCases[] = {
        {"two roots in a frame", lGood + "5\nroot 1 2 3 4 5 6\nroot 1 2 3 4 5 6\n"},
        {"unknown bone", lGood + "5\nhead 1 2 3\n"},
        {"a word for a frame number", lGood + "five\nroot 1 2 3 4 5 6\n"},
        {"frame number beyond time", lGood + "1e30\nroot 1 2 3 4 5 6\n"},
        {"value beyond single precision", lGood + "5\nroot 1e39 2 3 4 5 6\n"},
        {"header at the end", lGood + ":DEGREES\n"},
        {"indexed format", ":FORMAT FIRSTFRAME-INDEXED\n" + lGood},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLabel);
        int lError = -1;
        EXPECT_FALSE(ReadMotion(lCase.mText, *lSkeleton.mOptions, lError));
        EXPECT_EQ(KVynReader::eFileCorrupted, lError);
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
    }
    int lError = -1;
    // The same options and skeleton have been through all the failed reads, so curves left over
    // from those would turn up in this result.
    ASSERT_TRUE(ReadMotion(lGood, *lSkeleton.mOptions, lError));
    ExpectRotation(KVynVector4(-16, 7, 22, 0), vyntest::RotationAt(vyntest::FindNode(*mScene, "lfemur"), Frame(3, 120)));
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
}

// Damaged copies of the motion against the good skeleton: a read either
// succeeds with a sound scene or fails leaving the scene as it was.
TEST_F(AmcRead, DamagedFilesNeverCrash) {
    std::vector<uint8_t> const lGolden = vyntest::ReadBytes(vyntest::DataPath("motion/amc_walker.amc"));
    // The fixed seed makes the damage the same in each run, so the index printed on failure leads
    // back to the same copy.
    std::mt19937 lRandom(4513);
    std::string const lAsfPath = mDir.File("skeleton.asf");
    std::string const lPath = mDir.File("damaged.amc");
    ASSERT_TRUE(vyntest::WriteText(lAsfPath, Walker()));
    for (int i = 0; i < 100; ++i) {
        std::vector<uint8_t> const lBytes = vyntest::DamageText(lGolden, lRandom);
        ASSERT_TRUE(vyntest::WriteBytes(lPath, lBytes));
        // A copy that still reads adds a take and keys, so each round needs a scene of its own.
        KVynScene* lScene = mManager.CreateKVynScene();
        vyntest::MotionOptionsPtr lOptions;
        {
            KVynReaderAcclaimAsf lAsf(mManager);
            ASSERT_TRUE(lAsf.FileOpen(lAsfPath.c_str()));
            lOptions.reset(static_cast<KStreamOptionsMotion*>(lAsf.GetReadOptions(true)));
            ASSERT_TRUE(lAsf.Read(*lScene, lOptions.get()));
        }
        // The skeleton's nodes are part of this dump; a failed motion read must leave them in
        // place and unchanged.
        std::string const lBefore = vyntest::DumpScene(*lScene);
        {
            KVynReaderAcclaimAmc lReader(mManager);
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
            vyntest::MotionOptionsPtr lOwn(static_cast<KStreamOptionsMotion*>(lReader.GetReadOptions(true)));
            if (lOwn) {
                lOptions->SetStart(lOwn->GetStart());
                lOptions->SetFrameCount(lOwn->GetFrameCount());
            } else {
                // Without usable options of its own the motion is read with a count of 0, 1 or 2
                // in turn. Zero sets no limit, while the others stop the read early, so both paths
                // meet damaged text.
                lOptions->SetFrameCount(i % 3);
            }
            if (lReader.Read(*lScene, lOptions.get()))
                EXPECT_EQ("", vyntest::CheckScene(*lScene)) << i;
            else
                EXPECT_EQ(lBefore, vyntest::DumpScene(*lScene)) << i;
        }
        // Reading must leave the input file byte for byte as it was.
        EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
        // The options hold the skeleton model, which can be bound to nodes of this scene, so they
        // are released before the scene is destroyed.
        lOptions.reset();
        mManager.DestroyKVynScene(lScene, true);
    }
}

// Through the import front: the skeleton's options carried to the motion.
TEST(AmcFront, TheImporterReadsTheMotionWithTheSkeletonsOptions) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynImporter lAsf(lManager);
    lAsf.SetFileFormat(KVynImporter::kAcclaimAsf);
    ASSERT_TRUE(lAsf.Initialize(vyntest::DataPath("motion/asf_walker.asf").c_str()));
    KStreamOptions* lOptions = lAsf.GetImportOptions(KVynImporter::kParseFile);
    // The options are checked before use because the cast to motion options further down relies on
    // them.
    ASSERT_NE(nullptr, lOptions);
    ASSERT_TRUE(lAsf.Import(*lScene, lOptions)) << lAsf.GetLastErrorString();
    KVynImporter lAmc(lManager);
    lAmc.SetFileFormat(KVynImporter::kAcclaimAmc);
    ASSERT_TRUE(lAmc.Initialize(vyntest::DataPath("motion/amc_walker.amc").c_str()));
    // The second importer's own options are never fetched here, so the motion's four frames are
    // set by hand in the options that carry the skeleton.
    static_cast<KStreamOptionsMotion*>(lOptions)->SetFrameCount(4);
    EXPECT_TRUE(lAmc.Import(*lScene, lOptions)) << lAmc.GetLastErrorString();
    // The options belong to the caller and are destroyed after the second import, the last step
    // that needs the skeleton in them.
    lOptions->Destroy(0);
    EXPECT_STREQ("amc_walker", lScene->GetCurrentTakeName());
    EXPECT_EQ("", vyntest::CheckScene(*lScene));
}

}  // namespace
