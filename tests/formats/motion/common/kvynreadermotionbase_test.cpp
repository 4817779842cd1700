// The marker motion reader over a scripted file: the nodes and keys a read
// makes, the frame clamp, surplus columns, renaming and duplicate names, the
// last-valid-position option, the failures (each leaving the scene as it
// was), and the streamed keys against keys made from a whole held take.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvynmarker.h"
#include "curves/kfcurve.h"
#include "curves/kfcurveglobal.h"
#include "curves/kfcurvekey.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "formats/motion/common/kvynreadermotionbase.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "tests/support/fakemotionfile.h"
#include "tests/support/scenedump.h"

using namespace vynsdk_400;
using vyntest::FakeMotionScript;

namespace {

// Lets unique_ptr release options through their Destroy call in place of delete.
struct OptionsReleaseReadermotionbase {
    void operator()(KStreamOptions* p) const {
        if (p) p->Destroy(0);
    }
};
typedef std::unique_ptr<KStreamOptionsMotion, OptionsReleaseReadermotionbase> OptionsPtrReadermotionbase;

// A scripted sample. The fourth component is its occlusion: 0, the default, is a visible marker
// and 1 an occluded one, and it comes out as the value of the occlusion curve.
KVynVector4 P(double x, double y, double z, double w = 0.0) { return KVynVector4(x, y, z, w); }

// Messages the reader shows, caption and text.
std::vector<std::pair<std::string, std::string>> gMessages;
// Progress reports, text and percentage.
std::vector<std::pair<std::string, float>> gProgress;
// Runs as a plain callback without access to the fixture, hence the global lists. Null text is
// stored as an empty string, because a std::string must not be made from a null pointer.
void RecordProgress(char const* pTitle, char const* pText, float pPercent) {
    EXPECT_EQ(pTitle, nullptr);
    gProgress.emplace_back(pText ? pText : "", pPercent);
}

// Returns the default answer it is given, so a read that shows a message goes on without a user.
int RecordMessage(char const* pCaption, char const* pText, char const*, char const*, char const*, int pDefault) {
    gMessages.emplace_back(pCaption ? pCaption : "", pText ? pText : "");
    return pDefault;
}

// One key as the tests compare it.
struct KeyMotionbase {
    double mSeconds;
    float mValue;
    unsigned mInterpolation;
    // Exact comparison, with no tolerance; gtest uses it to compare whole vectors of keys.
    bool operator==(KeyMotionbase const& o) const {
        return mSeconds == o.mSeconds && mValue == o.mValue && mInterpolation == o.mInterpolation;
    }
};

// Holds the script, the reader over it and the scene read into. The reader works on mScript
// itself, so a test can change the script after Open and afterwards find in it what the reader
// passed to the file.
class MotionReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Exact keys are compared: flat runs are not reduced (one case
        // turns the reducer on).
        mReducer = KFCURVE_GetUseConstantKeyReducer();
        // This setting is global to the process, so the old value is kept in mReducer and put back
        // by TearDown; otherwise tests of other fixtures would run with it off.
        KFCURVE_SetUseConstantKeyReducer(false);
        Restart();
    }
    // A fresh scene and the two-marker script.
    void Restart() {
        // Starts from a default script so that nothing a test or an earlier case changed stays
        // behind. gMessages is emptied as well, but gProgress is not: a test that looks at it
        // clears it first.
        mScript = FakeMotionScript();
        gMessages.clear();
        mScene = mManager.CreateKVynScene();
        mScript.mMarkerCount = 2;
        mScript.mFrameCount = 3;
        mScript.mFrameRate = 17.0;
        mScript.mNames = {"LKnee", "RKnee"};
        // Three frames of two markers. LKnee moves in x alone, which gives one changing and two
        // flat curves, and RKnee is occluded in the middle frame.
        mScript.mFrames = {{P(1, 2, 3), P(4, 5, 6)}, {P(1.5, 2, 3), P(4, 5, 6, 1)}, {P(2, 2, 3), P(7, 8, 9)}};
    }

    // Opens the scripted file and takes the reader's own options.
    OptionsPtrReadermotionbase Open(char const* pPath = "/captures/walk.trc") {
        // The options are filled from the header here, so what they should reflect has to be in
        // mScript before this call. A change made after it reaches Read but not these options.
        mReader.reset(new vyntest::FakeMotionReader(mManager, mScript));
        EXPECT_TRUE(mReader->FileOpen(pPath));
        OptionsPtrReadermotionbase lOptions(static_cast<KStreamOptionsMotion*>(mReader->GetReadOptions(true)));
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_NE(lOptions, nullptr);
        if (lOptions) lOptions->SetMessageCallback(1, RecordMessage);
        return lOptions;
    }

    // A read puts its markers under one node, the first child of the scene's root. Null if nothing
    // has been read, so tests check it or rely on a successful Read first.
    KVynNode* MarkerRoot() { return mScene->GetRootNode()->GetChildCount() ? mScene->GetRootNode()->GetChild(0) : nullptr; }

    // In child order, which is the order of the file's columns; empty when there is no marker
    // root.
    std::vector<std::string> MarkerNames() {
        std::vector<std::string> lNames;
        KVynNode* lRoot = MarkerRoot();
        for (int i = 0; lRoot && i < lRoot->GetChildCount(); ++i)
            lNames.push_back(lRoot->GetChild(i)->GetNameWithoutNameSpacePrefix().ToChars());
        return lNames;
    }

    // A null curve gives no keys, so a missing curve fails the comparison and does not crash the
    // test.
    static std::vector<KeyMotionbase> Keys(KFCurve* pCurve) {
        std::vector<KeyMotionbase> lKeys;
        for (int i = 0; pCurve && i < pCurve->KeyGetCount(); ++i) {
            KFCurveKey const& lKey = *pCurve->KeyGetPtr(i);
            lKeys.push_back({lKey.GetTime().GetSecondDouble(), lKey.GetValue(), lKey.GetInterpolation()});
        }
        return lKeys;
    }
    // Channel c (0..2 translation, 3 occlusion) of a node's current take.
    static KFCurve* Curve(KVynNode* pNode, int c) {
        // Looks in the current take alone, so nodes can be compared just when their keys went into
        // the take that is current. c must be 0 to 3; it is not checked.
        KVynTakeNode* lTake = pNode->GetCurrentTakeNode();
        if (!lTake) return nullptr;
        KFCurve* lCurves[4] = {lTake->GetTranslationX(), lTake->GetTranslationY(), lTake->GetTranslationZ(),
                               lTake->GetOcclusion()};
        return lCurves[c];
    }
    static std::vector<float> Values(KVynNode* pNode, int c) {
        std::vector<float> lValues;
        for (KeyMotionbase const& lKey : Keys(Curve(pNode, c))) lValues.push_back(lKey.mValue);
        return lValues;
    }

    void TearDown() override { KFCURVE_SetUseConstantKeyReducer(mReducer); }

    bool mReducer = true;
    // Members are destroyed in reverse order, so mReader goes before the script and the manager it
    // was built on. Keep it last.
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    FakeMotionScript mScript;
    std::unique_ptr<vyntest::FakeMotionReader> mReader;
};

TEST_F(MotionReaderTest, ReadOptionsComeFromTheHeader) {
    mScript.mStart = KTime(5000);
    // Comes back as time mode 6, while the frame rate in the options keeps the exact 29.9995.
    mScript.mFrameRate = 29.9995;
    OptionsPtrReadermotionbase lOptions = Open();
    EXPECT_EQ(lOptions->GetStart(), KTime(5000));
    EXPECT_EQ(lOptions->GetFrameCount(), 3);
    EXPECT_EQ(lOptions->GetTimeMode(), 6);
    EXPECT_DOUBLE_EQ(lOptions->GetFrameRate(), 29.9995);
    EXPECT_EQ(lOptions->GetOption(KStreamOptionsMotion::eImportAsOpticalSegments), KStreamOptionsMotion::eOn);

    // Changed after the file was opened: asking for options reads the header again, and a bad one
    // gives null and an error in place of defaults.
    mScript.mHeaderOk = false;
    EXPECT_EQ(mReader->GetReadOptions(true), nullptr);
    EXPECT_EQ(mReader->GetLastErrorID(), KVynReader::eFileCorrupted);
}

TEST_F(MotionReaderTest, ReadMakesOneAnimatedMarkerPerColumn) {
    // The factor applies to positions and not to occlusion, so an occluded sample still reads 1
    // and not 10 below.
    mScript.mScale = 10.0;
    OptionsPtrReadermotionbase lOptions = Open();
    lOptions->SetStart(KTime(0));
    // The callback is set after the options were taken, so the list holds the reports of Read
    // alone.
    gProgress.clear();
    lOptions->SetProgressCallback(RecordProgress);
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    typedef std::pair<std::string, float> Progress;
    // Reading the frames fills the first half and keying the nodes the second. Of three frames,
    // frame 1 is at 50 / 3 = 16.67 and frame 2 at 33.33, both cut to whole numbers; of two nodes,
    // the second starts at 50 + 25 = 75.
    EXPECT_EQ(gProgress, (std::vector<Progress>{{"Reading animation frames", 0.0f},
                                                 {"Reading animation frames", 16.0f},
                                                 {"Reading animation frames", 33.0f},
                                                 {"Loading animation frames in nodes", 50.0f},
                                                 {"Loading animation frames in nodes", 75.0f}}));
    EXPECT_EQ(vyntest::CheckScene(*mScene), "");

    KVynNode* lRoot = MarkerRoot();
    ASSERT_NE(lRoot, nullptr);
    EXPECT_STREQ(lRoot->GetNameWithoutNameSpacePrefix().ToChars(), "TRC:optical");
    EXPECT_NE(lRoot->GetOpticalReference(), nullptr);
    EXPECT_EQ(MarkerNames(), (std::vector<std::string>{"LKnee", "RKnee"}));
    KVynNode* lLeft = lRoot->GetChild(0);
    KVynNode* lRight = lRoot->GetChild(1);
    ASSERT_NE(lLeft->GetMarker(), nullptr);
    EXPECT_EQ(lLeft->GetMarker()->GetType(), KVynMarker::eOptical);

    // Scaled positions at start + f / 17 s; occlusion constant.
    double const kPeriod = lOptions->GetFramePeriod().GetSecondDouble();
    // LKnee's x of 1, 1.5 and 2 times the scale of 10, one frame period apart from the start of 0.
    EXPECT_EQ(Keys(Curve(lLeft, 0)), (std::vector<KeyMotionbase>{{0.0, 10.0f, KFCURVE_INTERPOLATION_CUBIC},
                                                       {kPeriod, 15.0f, KFCURVE_INTERPOLATION_CUBIC},
                                                       {2 * kPeriod, 20.0f, KFCURVE_INTERPOLATION_CUBIC}}));
    // RKnee is occluded in frame 1, but the script gives z as 6 there too, so the value is 60
    // whether the position is held or read.
    EXPECT_EQ(Values(lRight, 2), (std::vector<float>{60.0f, 60.0f, 90.0f}));
    EXPECT_EQ(Keys(Curve(lRight, 3)), (std::vector<KeyMotionbase>{{0.0, 0.0f, KFCURVE_INTERPOLATION_CONSTANT},
                                                        {kPeriod, 1.0f, KFCURVE_INTERPOLATION_CONSTANT},
                                                        {2 * kPeriod, 0.0f, KFCURVE_INTERPOLATION_CONSTANT}}));
    // LKnee's y is 2 in all three frames, so the automatic tangent is flat and its slope exactly
    // 0.
    KFCurveKey const& lKey = *Curve(lLeft, 1)->KeyGetPtr(1);
    EXPECT_EQ(lKey.GetTangeantMode(), KFCURVE_TANGEANT_AUTO);
    EXPECT_EQ(lKey.GetTangeantWeightMode(), KFCURVE_WEIGHTED_NONE);
    EXPECT_NEAR(lKey.GetDataDouble(KFCURVEKEY_RIGHT_WEIGHT), 1.0 / 3.0, 1e-4);
    EXPECT_EQ(lKey.GetDataFloat(KFCURVEKEY_RIGHT_SLOPE), 0.0f);

    // The take is named after the file and spans the frames read.
    EXPECT_STREQ(mScene->GetCurrentTakeName(), "walk");
    // The name is the path without directory and extension: /captures/walk.trc gives walk.
    KVynTakeInfo* lTake = mScene->GetTakeInfo(KString("walk"));
    ASSERT_NE(lTake, nullptr);
    EXPECT_EQ(lTake->mLocalTimeSpanStart, KTime(0));
    // Three frames span two periods, since the stop is the time of the last frame and not the end
    // of it.
    EXPECT_EQ(lTake->mLocalTimeSpanStop, lOptions->GetFramePeriod() * 2);
    EXPECT_EQ(lTake->mReferenceTimeSpanStop, lOptions->GetFramePeriod() * 2);
    EXPECT_EQ(mScript.mReadPeriods.front(), lOptions->GetFramePeriod());
}

TEST_F(MotionReaderTest, ConstantKeyReducerThinsFlatCurves) {
    // TearDown puts the setting back, so the test need not.
    KFCURVE_SetUseConstantKeyReducer(true);
    OptionsPtrReadermotionbase lOptions = Open();
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    KVynNode* lLeft = MarkerRoot()->GetChild(0);
    EXPECT_EQ(Values(lLeft, 0), (std::vector<float>{1.0f, 1.5f, 2.0f}));  // moving: kept
    // The test asks for fewer than the three keys read, and leaves open how many the reducer
    // keeps.
    EXPECT_LT(Keys(Curve(lLeft, 1)).size(), 3u);                        // flat: reduced
    EXPECT_EQ(vyntest::CheckScene(*mScene), "");
}

TEST_F(MotionReaderTest, HandsTheOptionsToTheFileAndNamesTheRoot) {
    struct Case {
        KStreamOptionsMotion::EThreeStateOption mValue;
        bool mExpected;
        char const* mRoot;
    };
    // An option that is not set has to act like one that is off, for all three options handed
    // over.
    for (Case lCase : {Case{KStreamOptionsMotion::eOn, true, "TRC:optical"},
                       Case{KStreamOptionsMotion::eOff, false, "TRC:reference"},
                       Case{KStreamOptionsMotion::eNotSet, false, "TRC:reference"}}) {
        // A new scene for each case, because MarkerRoot looks at the first child and would find
        // the markers of the case before.
        mScene = mManager.CreateKVynScene();
        OptionsPtrReadermotionbase lOptions = Open();
        lOptions->SetOption(KStreamOptionsMotion::eImportExactZeroAsOccluded, lCase.mValue);
        lOptions->SetOption(KStreamOptionsMotion::eImportActorPrefix, lCase.mValue);
        lOptions->SetOption(KStreamOptionsMotion::eImportAsOpticalSegments, lCase.mValue);
        ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
        EXPECT_EQ(mScript.mZeroIsOccluded, lCase.mExpected);
        EXPECT_EQ(mScript.mKeepPrefix, lCase.mExpected);
        EXPECT_STREQ(MarkerRoot()->GetNameWithoutNameSpacePrefix().ToChars(), lCase.mRoot);
    }
}

TEST_F(MotionReaderTest, NoMarkersReadsNothing) {
    // No markers is an empty but valid file: Read succeeds without reading a frame and adds
    // nothing. A negative count, by contrast, is refused, as FailuresLeaveTheSceneAsItWas shows.
    mScript.mMarkerCount = 0;
    OptionsPtrReadermotionbase lOptions = Open();
    std::string const lBefore = vyntest::DumpScene(*mScene);
    EXPECT_TRUE(mReader->Read(*mScene, lOptions.get()));
    EXPECT_EQ(vyntest::DumpScene(*mScene), lBefore);
    EXPECT_EQ(mScript.mFramesRead, 0);
}

TEST_F(MotionReaderTest, FrameCountClampedToTheFile) {
    OptionsPtrReadermotionbase lOptions = Open();
    lOptions->SetFrameCount(10);
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    // The clamp is written back into the caller's options, which say 3 after the read though 10
    // was asked for.
    EXPECT_EQ(lOptions->GetFrameCount(), 3);
    EXPECT_EQ(mScript.mFramesRead, 3);

    // Fewer frames read only the first ones, keyed from the options' start.
    mScene = mManager.CreateKVynScene();
    // The counter sits in the script, which is kept for the second read, so it is set back by
    // hand.
    mScript.mFramesRead = 0;
    lOptions = Open("/captures/short.trc");
    lOptions->SetFrameCount(2);
    // Frame 0 is keyed at one second; with two frames the take then stops one period later.
    lOptions->SetStart(KTime(KTime::kOneSecond));
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    EXPECT_EQ(mScript.mFramesRead, 2);
    std::vector<KeyMotionbase> lKeys = Keys(Curve(MarkerRoot()->GetChild(0), 0));
    ASSERT_EQ(lKeys.size(), 2u);
    EXPECT_DOUBLE_EQ(lKeys[0].mSeconds, 1.0);
    EXPECT_EQ(mScene->GetTakeInfo(KString("short"))->mLocalTimeSpanStop,
              KTime(KTime::kOneSecond) + lOptions->GetFramePeriod());
}

TEST_F(MotionReaderTest, SurplusColumnsGetUnnamedNodes) {
    // Frames of one, four and three samples where the header names two markers. The widest frame
    // decides: two surplus columns, named by their place in the row, 3 and 4.
    mScript.mFrames = {{P(1, 1, 1)}, {P(2, 2, 2), P(3, 3, 3), P(4, 4, 4), P(5, 5, 5)}, {P(6, 6, 6), P(7, 7, 7), P(8, 8, 8)}};
    OptionsPtrReadermotionbase lOptions = Open();
    // Off, so that the zeros keyed for missing samples are seen as they are and not replaced by a
    // held position.
    lOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition, KStreamOptionsMotion::eOff);
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    EXPECT_EQ(MarkerNames(), (std::vector<std::string>{"LKnee", "RKnee", "*Unnamed_3", "*Unnamed_4"}));
    KVynNode* lRoot = MarkerRoot();
    // A column a frame does not reach is keyed at 0 and occluded there.
    EXPECT_EQ(Values(lRoot->GetChild(1), 0), (std::vector<float>{0.0f, 3.0f, 7.0f}));
    EXPECT_EQ(Values(lRoot->GetChild(1), 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    // The fourth column exists in frame 1 alone, so it reads 0, 5, 0, and its occlusion 1, 0, 1.
    EXPECT_EQ(Values(lRoot->GetChild(3), 0), (std::vector<float>{0.0f, 5.0f, 0.0f}));
    EXPECT_EQ(Values(lRoot->GetChild(3), 3), (std::vector<float>{1.0f, 0.0f, 1.0f}));
    // Surplus columns within the bound are imported without a message.
    EXPECT_TRUE(gMessages.empty());
}

TEST_F(MotionReaderTest, SurplusColumnsAreBounded) {
    int const kCap = KVynReaderMotionBase::kMaxSurplusColumns;
    // Fifty columns more than the two markers and the bound allow.
    mScript.mFrames = {std::vector<KVynVector4>(static_cast<size_t>(2 + kCap + 50), P(1, 2, 3))};
    // Kept equal to the number of scripted frames: a header that promises more frames than the
    // file holds makes the read fail.
    mScript.mFrameCount = 1;
    OptionsPtrReadermotionbase lOptions = Open();
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    // The columns past the bound are dropped, yet the read succeeds, with one warning for the lot
    // and not one for each column.
    EXPECT_EQ(MarkerRoot()->GetChildCount(), 2 + kCap);
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].first, "Warning");
    EXPECT_NE(gMessages[0].second.find("were not imported"), std::string::npos) << gMessages[0].second;
}

TEST_F(MotionReaderTest, RenamesDuplicatesOrRefusesThem) {
    mScript.mMarkerCount = 3;
    // One repeated name, and a third that must pass through untouched.
    mScript.mNames = {"Hip", "Hip", "Toe"};
    mScript.mFrames = {{P(1, 1, 1), P(2, 2, 2), P(3, 3, 3)}};
    mScript.mFrameCount = 1;

    OptionsPtrReadermotionbase lOptions = Open("/captures/dup.trc");
    // Renaming is off in the reader's own options, as the second half of the test relies on, so it
    // is turned on here.
    lOptions->SetOption(KStreamOptionsMotion::eRenameDuplicateNames, KStreamOptionsMotion::eOn);
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    std::vector<std::string> lNames = MarkerNames();
    ASSERT_EQ(lNames.size(), 3u);
    EXPECT_EQ(lNames[0], "Hip");
    // The first Hip keeps its name. What the second becomes is left open here; the message below
    // is built from the name found in the scene.
    EXPECT_NE(lNames[1], "Hip");
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].first, "Warning");
    EXPECT_EQ(gMessages[0].second,
              "Some objects have been renamed due to naming conflicts:\nHip  -->  " + lNames[1] + "\n\n\n");

    // Without renaming the duplicate check refuses the file and the scene
    // stays as it was.
    gMessages.clear();
    mScene = mManager.CreateKVynScene();
    std::string const lBefore = vyntest::DumpScene(*mScene);
    // Counts the manager's nodes and not the scene's, which also finds nodes that were made for
    // the read but not attached when it was refused.
    int const lNodesBefore = mManager.GetKVynNodeCount();
    lOptions = Open("/captures/dup.trc");
    EXPECT_FALSE(mReader->Read(*mScene, lOptions.get()));
    EXPECT_EQ(mReader->GetLastErrorID(), KVynReader::eFileCorrupted);
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].first, "Error");
    // The file appears by its name without the directory, and the node with its Model:: prefix.
    EXPECT_EQ(gMessages[0].second, "Duplicate names found in dup.trc:\n    Model::Hip");
    EXPECT_EQ(vyntest::DumpScene(*mScene), lBefore);
    EXPECT_EQ(mManager.GetKVynNodeCount(), lNodesBefore);
    EXPECT_EQ(mScene->GetTakeInfo(KString("dup")), nullptr);
}

TEST_F(MotionReaderTest, OccludedSamplesHoldTheLastValidPosition) {
    mScript.mMarkerCount = 1;
    mScript.mNames = {"Wrist"};
    // Three visible samples, three occluded ones and a visible one. The middle occluded sample has
    // a position of its own, 9, to show that it is replaced as well.
    mScript.mFrames = {{P(1, 1, 1)}, {P(2, 2, 2)}, {P(3, 3, 3)}, {P(0, 0, 0, 1)}, {P(9, 9, 9, 1)}, {P(0, 0, 0, 1)},
                       {P(7, 7, 7)}};
    mScript.mFrameCount = 7;
    for (bool lHold : {true, false}) {
        mScene = mManager.CreateKVynScene();
        OptionsPtrReadermotionbase lOptions = Open();
        lOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition,
                            lHold ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
        ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
        KVynNode* lWrist = MarkerRoot()->GetChild(0);
        // Holding changes positions but not occlusion, so this curve is the same in both passes.
        EXPECT_EQ(Values(lWrist, 3), (std::vector<float>{0, 0, 0, 1, 1, 1, 0}));
        // Frames 3 to 5 take the 3 of frame 2, the last visible one, and not the 9 of the occluded
        // frame between them. Without the option the scripted 0, 9, 0 come through.
        if (lHold)
            EXPECT_EQ(Values(lWrist, 1), (std::vector<float>{1, 2, 3, 3, 3, 3, 7}));
        else
            EXPECT_EQ(Values(lWrist, 1), (std::vector<float>{1, 2, 3, 0, 9, 0, 7}));
    }
}

TEST_F(MotionReaderTest, FailuresLeaveTheSceneAsItWas) {
    // mBreak is a plain function pointer, so the lambdas in the table may not capture; what they
    // change is the script they are given.
    struct Case {
        char const* mWhat;
        void (*mBreak)(FakeMotionScript&);
    };
    Case const lCases[] = {
        {"header", [](FakeMotionScript& s) { s.mHeaderOk = false; }},
        {"names", [](FakeMotionScript& s) { s.mNamesOk = false; }},
        {"first frame", [](FakeMotionScript& s) { s.mFailAtFrame = 0; }},
        {"frame k with surplus", [](FakeMotionScript& s) {
             // Frame 1 brings a third column beyond the two named markers, and the read fails at
             // the next frame, so the failure comes after a surplus column has been met and its
             // node must not stay behind either.
             s.mFrames[1].push_back(P(1, 1, 1));
             s.mFailAtFrame = 2;
         }},
        {"file ends early", [](FakeMotionScript& s) { s.mFrames.pop_back(); }},
        {"footer", [](FakeMotionScript& s) { s.mFooterOk = false; }},
        {"negative marker count", [](FakeMotionScript& s) { s.mMarkerCount = -4; }},
        {"marker count past the ceiling",
         [](FakeMotionScript& s) { s.mMarkerCount = KVynReaderMotionBase::kMaxMarkerCount + 1; }},
        {"two billion markers", [](FakeMotionScript& s) { s.mMarkerCount = 2000000000; }},
    };
    for (Case const& lCase : lCases) {
        // Undoes the break of the case before, which changed the fixture's own script.
        Restart();
        OptionsPtrReadermotionbase lOptions = Open();
        // After Open on purpose: the options come from a good header, so the failure has to arise
        // in Read.
        lCase.mBreak(mScript);
        std::string const lBefore = vyntest::DumpScene(*mScene);
        // Taken after Open and just before Read, so a difference can come from the failed read
        // alone.
        int const lNodesBefore = mManager.GetKVynNodeCount();
        EXPECT_FALSE(mReader->Read(*mScene, lOptions.get())) << lCase.mWhat;
        EXPECT_EQ(mReader->GetLastErrorID(), KVynReader::eFileCorrupted) << lCase.mWhat;
        EXPECT_EQ(vyntest::DumpScene(*mScene), lBefore) << lCase.mWhat;
        EXPECT_EQ(mManager.GetKVynNodeCount(), lNodesBefore) << lCase.mWhat;
        // The take is named after the file, so a take made before the failure would be found under
        // walk.
        EXPECT_EQ(mScene->GetTakeInfo(KString("walk")), nullptr) << lCase.mWhat;
        EXPECT_EQ(vyntest::CheckScene(*mScene), "") << lCase.mWhat;
    }
}

TEST_F(MotionReaderTest, OpenCloseAndRefusals) {
    // A reader of its own, not the fixture's, because the first checks need one that has not
    // opened a file.
    vyntest::FakeMotionReader lReader(mManager, mScript);
    // Valid options, so the refusal can have no other reason than the file that is not open.
    OptionsPtrReadermotionbase lOptions(KStreamOptionsMotionCreate());
    EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
    EXPECT_EQ(lReader.GetLastErrorID(), KVynReader::eFileNotOpened);
    EXPECT_EQ(lReader.GetReadOptions(true), nullptr);
    EXPECT_EQ(lReader.GetLastErrorID(), KVynReader::eFileNotOpened);
    EXPECT_FALSE(lReader.FileClose());
    EXPECT_EQ(lReader.GetLastErrorID(), KVynReader::eFileNotOpened);

    mScript.mOpenFails = true;
    EXPECT_FALSE(lReader.FileOpen("/nowhere/x.trc"));
    EXPECT_EQ(lReader.GetLastErrorID(), KVynReader::eFileNotOpened);
    EXPECT_FALSE(lReader.IsFileOpen());

    mScript.mOpenFails = false;
    ASSERT_TRUE(lReader.FileOpen("/a/one.trc"));
    EXPECT_STREQ(lReader.GetFileName().ToChars(), "/a/one.trc");
    // Earlier steps may have destroyed file objects already, so the count is compared with its
    // value just before the second open.
    int const lDestroyed = mScript.mDestroyed;
    ASSERT_TRUE(lReader.FileOpen("/a/two.trc"));  // the first file object goes
    EXPECT_EQ(mScript.mDestroyed, lDestroyed + 1);

    EXPECT_FALSE(lReader.Read(*mScene, nullptr));
    EXPECT_EQ(lReader.GetLastErrorID(), KVynReader::eStreamOptionsNotSet);
    // Options of the base type, not the motion type. Read has to tell the two apart by itself and
    // answers as it does for null.
    KStreamOptions lPlain;
    EXPECT_FALSE(lReader.Read(*mScene, &lPlain));
    EXPECT_EQ(lReader.GetLastErrorID(), KVynReader::eStreamOptionsNotSet);

    EXPECT_TRUE(lReader.FileClose());
    EXPECT_TRUE(lReader.GetFileName().IsEmpty());
    // After closing, no file object is left, the one from the failed open included.
    EXPECT_EQ(mScript.mDestroyed, mScript.mCreated);
}

TEST_F(MotionReaderTest, TimeModeGoesToTheScene) {
    OptionsPtrReadermotionbase lOptions = Open();
    // Set after the options were filled from the header, so the scene has to take its mode from
    // the options and not from the file.
    lOptions->SetTimeMode(11, 0.0);
    ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
    EXPECT_EQ(mScene->GetGlobalTimeSettings()->GetTimeMode(), 11);
}

// The keys a read streams in equal the keys made from the whole take held
// first and keyed node by node.
TEST_F(MotionReaderTest, StreamedKeysEqualKeysFromAHeldTake) {
    mScript.mMarkerCount = 2;
    // Rows of two, three, one, four and four samples: surplus columns appear, vanish and come back
    // while frames are streamed, and both named markers have occluded runs.
    mScript.mFrames = {{P(1, 2, 3), P(0, 0, 0, 1)},
                       {P(0, 0, 0, 1), P(4, 4, 4), P(5, 5, 5)},
                       {P(0, 0, 0, 1)},
                       {P(6, 6, 6), P(7, 7, 7, 1), P(8, 8, 8, 1), P(9, 9, 9)},
                       {P(1, 1, 1, 1), P(2, 2, 2, 1), P(3, 3, 3, 1), P(4, 4, 4, 1)}};
    mScript.mFrameCount = 5;
    mScript.mScale = 2.5;
    for (bool lHold : {false, true}) {
        mScene = mManager.CreateKVynScene();
        OptionsPtrReadermotionbase lOptions = Open();
        // A start other than zero brings an error in the time offset to light.
        lOptions->SetStart(KTime(123456));
        lOptions->SetOption(KStreamOptionsMotion::eImportSetOccludedToLastValidPosition,
                            lHold ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
        ASSERT_TRUE(mReader->Read(*mScene, lOptions.get()));
        KVynNode* lRoot = MarkerRoot();
        ASSERT_EQ(lRoot->GetChildCount(), 4);

        // The same take held whole, then keyed.
        int const lFrames = static_cast<int>(mScript.mFrames.size());
        // From here the test builds the same animation the other way: all frames are held first,
        // then nodes are made and keyed in one call. The nodes do not go into the scene.
        KArrayTemplate<KVynVector4>** lHeld = new KArrayTemplate<KVynVector4>*[lFrames];
        int lSurplus = 0;
        for (int f = 0; f < lFrames; ++f) {
            lHeld[f] = new KArrayTemplate<KVynVector4>(2);
            for (KVynVector4 const& lPoint : mScript.mFrames[static_cast<size_t>(f)]) lHeld[f]->Add(lPoint);
            // Counts samples past the two named markers; the rows of four make this 2.
            if (lHeld[f]->GetCount() - 2 > lSurplus) lSurplus = lHeld[f]->GetCount() - 2;
            // Runs from the first frame up, because frame f - 1 has to be updated before f takes
            // positions from it. That is how LKnee's x of 1 in frame 0 reaches frame 2 through the
            // occluded frame 1.
            if (f > 0 && lHold) mReader->UpdateOccludedAnimationData(*lHeld[f], *lHeld[f - 1]);
        }
        KArrayTemplate<KString*> lNames;
        // The strings it puts into lNames belong to the test, which deletes them at the end of the
        // pass.
        mReader->CreateNameArray(lNames, 2);
        *lNames[0] = "LKnee";
        *lNames[1] = "RKnee";
        KArrayTemplate<KVynNode*> lNodes;
        mReader->CreateNodeArray(lNodes, lNames, lSurplus);
        ASSERT_EQ(lNodes.GetCount(), 4);
        EXPECT_STREQ(lNodes[3]->GetNameWithoutNameSpacePrefix().ToChars(), "*Unnamed_4");
        // The same name the read derives from /captures/walk.trc. Curve looks in the current take,
        // so keys under another name would not be found.
        KString lTake("walk");
        // Scale, start and period repeat what the read used; a difference in one of them would
        // show up as differing keys.
        mReader->CreateAnimation(lOptions.get(), lNodes, lTake, lHeld, 2.5, KTime(123456), lOptions->GetFramePeriod(),
                                 lFrames);
        // The held frames can go before the comparison, because the keys are in the curves by now.
        mReader->DestroySamples(lHeld, lFrames);
        for (int i = 0; i < 4; ++i) {
            for (int c = 0; c < 4; ++c) {
                EXPECT_EQ(Keys(Curve(lRoot->GetChild(i), c)), Keys(Curve(lNodes[i], c)))
                    << "hold " << lHold << " node " << i << " channel " << c;
            }
            // These nodes were made next to the scene's, so the test destroys them itself once
            // their four curves have been compared.
            mManager.DestroyKVynNode(lNodes[i], true);
        }
        for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];
    }
}

}  // namespace
