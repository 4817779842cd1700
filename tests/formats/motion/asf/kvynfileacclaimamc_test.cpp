// AMC motion files: the scan for the options, frames sampled into the bones
// of a skeleton, frame numbers and value lines, and the printed layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "curves/kfcurve.h"
#include "formats/motion/asf/kvynasfnode.h"
#include "formats/motion/asf/kvynasfscene.h"
#include "formats/motion/asf/kvynfileacclaimamc.h"
#include "formats/motion/asf/kvynfileacclaimasf.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "tests/support/motiontexttest.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

std::vector<std::string>& Messages() {
    static std::vector<std::string> sMessages;
    return sMessages;
}
void Record(char const* pText) { Messages().push_back(pText); }

// A root with six DOFs and one bone "arm" with rx, ry.
std::string const kSkeleton =
    ":root\n  order TX TY TZ RX RY RZ\n  axis XYZ\n:bonedata\n  begin\n    name arm\n    direction 1 0 0\n"
    "    length 1\n    dof rx ry\n  end\n:hierarchy\n";

std::string Blocks(int pCount) {
    std::string lText;
    for (int f = 1; f <= pCount; ++f) lText += std::to_string(f) + "\nroot 0 0 0 " + std::to_string(f) + " 0 0\n";
    return lText;
}

class AmcFile : public ::testing::Test {
protected:
    void SetUp() override {
        Messages().clear();
        std::string const lPath = mDir.File("skeleton.asf");
        vyntest::WriteText(lPath, kSkeleton);
        KVynFileAcclaimAsf lFile;
        lFile.Open(lPath.c_str(), "r");
        ASSERT_TRUE(lFile.Read(&mSkeleton, true));
    }
    // Opens the text with messages on.
    KVynFileAcclaimAmc& Open(std::string const& pText) {
        std::string const lPath = mDir.File("motion.amc");
        vyntest::WriteText(lPath, pText);
        mFile.reset(new KVynFileAcclaimAmc(true));
        mFile->SetWarningCallback(Record);
        mFile->SetErrorCallback(Record);
        EXPECT_EQ(0, mFile->Open(lPath.c_str(), "r"));
        return *mFile;
    }
    KFCurve* RootRotationX() { return mSkeleton.GetRoot()->mRCurve[0]; }

    vyntest::CurveFiltersOff mCurveFilters;
    vyntest::TempDir mDir;
    KVynAsfScene mSkeleton;
    std::unique_ptr<KVynFileAcclaimAmc> mFile;
    KStreamOptionsMotion mOptions;
};

// The scan: range 10-19 over 25 blocks, a reversed range, the rate, the
// indexed format refused, other format words accepted.
TEST_F(AmcFile, ScanForOptions) {
    struct Case {
        char const* mLabel;
        std::string mText;
        bool mOk;
        int mFrames;
        int mStartFrames;  // start in frame periods
    };
    Case const lCases[] = {
        {"range", ":FRAME-RANGE 10-19\n" + Blocks(25), true, 10, 10},
        {"range wider than the blocks", ":FRAME-RANGE 3-100\n" + Blocks(5), true, 5, 3},
        {"reversed range", ":FRAME-RANGE 19-10\n" + Blocks(25), true, 25, 0},
        {"no range", Blocks(3), true, 3, 0},
        {"other format", ":FORMAT FULLY-SPECIFIED\n" + Blocks(2), true, 2, 0},
        {"indexed format", ":FORMAT firstframe-indexed\n" + Blocks(2), false, 0, 0},
        {"format without a word", ":FORMAT\n" + Blocks(2), false, 0, 0},
        {"a word for a frame", "walk\n" + Blocks(2), false, 0, 0},
    };
    for (Case const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLabel);
        KStreamOptionsMotion lOptions;
        lOptions.SetTimeMode(KTime::kFrames30, 0.0);
        EXPECT_EQ(lCase.mOk, Open(lCase.mText).ReadOptions(&lOptions));
        if (!lCase.mOk) continue;
        EXPECT_EQ(lCase.mFrames, lOptions.GetFrameCount());
        EXPECT_EQ((lOptions.GetFramePeriod() * lCase.mStartFrames).Get(), lOptions.GetStart().Get());
    }
    KStreamOptionsMotion lOptions;
    ASSERT_TRUE(Open(":SAMPLES-PER-SECOND 120\n" + Blocks(2)).ReadOptions(&lOptions));
    EXPECT_EQ(KTime::kFrames120, lOptions.GetTimeMode());
    EXPECT_DOUBLE_EQ(120.0, lOptions.GetFrameRate());
    Messages().clear();
    EXPECT_FALSE(Open(":FORMAT FIRSTFRAME-INDEXED\n" + Blocks(2)).Read(&mSkeleton, &lOptions));
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(std::string::npos, Messages()[0].find("Unsupported DOF line format\n"));
}

// Frame numbers: 1 at the start, 2.7 one period on; eight values of which
// six are taken; the frame limit stops the read.
TEST_F(AmcFile, FramesAndValues) {
    mOptions.SetTimeMode(KTime::kFrames30, 0.0);
    mOptions.SetStart(KTime(KTime::kOneSecond));
    mOptions.SetFrameCount(0);
    KTime const lPeriod = mOptions.GetFramePeriod();
    ASSERT_TRUE(Open("1\nroot 1 2 3 10 20 30 99 99\narm 5 6\n2.7\nroot 1 2 3 11 20 30\narm 7 8\n")
                    .Read(&mSkeleton, &mOptions));
    KFCurve* lCurve = RootRotationX();
    ASSERT_NE(nullptr, lCurve);
    ASSERT_EQ(2, lCurve->KeyGetCount());
    EXPECT_EQ(KTime::kOneSecond, lCurve->KeyGet(0).GetTime().Get());
    EXPECT_EQ((KTime(KTime::kOneSecond) + lPeriod).Get(), lCurve->KeyGet(1).GetTime().Get());
    EXPECT_NEAR(10.0, lCurve->KeyGet(0).GetValue(), 1e-4);
    // The root translation: inches of the length unit 1.
    EXPECT_FLOAT_EQ(static_cast<float>(3 * 2.54), mSkeleton.GetRoot()->mTCurve[2]->KeyGet(0).GetValue());
    KVynAsfNode* lArm = mSkeleton.GetRoot()->Find("arm");
    ASSERT_NE(nullptr, lArm->mRCurve[0]);
    EXPECT_NEAR(7.0, lArm->mRCurve[0]->KeyGet(1).GetValue(), 1e-4);

    mOptions.SetFrameCount(2);
    ASSERT_TRUE(Open(Blocks(5)).Read(&mSkeleton, &mOptions));
    ASSERT_NE(nullptr, RootRotationX());
    EXPECT_EQ(2, RootRotationX()->KeyGetCount());
}

// Damage within frames: a second root, an unknown name; a bone named
// twice and frames going back are skipped with a note.
TEST_F(AmcFile, FrameRefusalsAndSkips) {
    mOptions.SetFrameCount(0);
    EXPECT_FALSE(Open("1\nroot 1 2 3 4 5 6\nroot 1 2 3 4 5 6\n").Read(&mSkeleton, &mOptions));
    ASSERT_FALSE(Messages().empty());
    EXPECT_NE(std::string::npos, Messages().back().find("Unknown bone name (root)\n"));
    Messages().clear();
    EXPECT_FALSE(Open("1\nleg 1 2\n").Read(&mSkeleton, &mOptions));
    EXPECT_NE(std::string::npos, Messages().back().find("Unknown bone name (leg)\n"));
    EXPECT_FALSE(Open("1\nroot 1 2 3 4 5 6\n:DEGREES\n").Read(&mSkeleton, &mOptions));
    EXPECT_FALSE(Open("walk\n").Read(&mSkeleton, &mOptions));
    EXPECT_NE(std::string::npos, Messages().back().find("Unknown keyword\n"));

    ASSERT_TRUE(Open("1\narm 1 2\narm 3 4\n5\nroot 0 0 0 1 0 0\n3\nroot 0 0 0 2 0 0\n6\narm 5 6\nroot 0 0 0 3 0 0\n")
                    .Read(&mSkeleton, &mOptions));
    EXPECT_EQ("Bone arm appears twice in a frame: the second line is skipped\n"
              "Frame 3 is not after the frame before it: skipped\n",
              std::string(mFile->GetNotes().ToChars()));
    ASSERT_EQ(2, RootRotationX()->KeyGetCount());
    EXPECT_NEAR(3.0, RootRotationX()->KeyGet(1).GetValue(), 1e-4);
    KVynAsfNode* lArm = mSkeleton.GetRoot()->Find("arm");
    ASSERT_EQ(2, lArm->mRCurve[0]->KeyGetCount());
    EXPECT_NEAR(1.0, lArm->mRCurve[0]->KeyGet(0).GetValue(), 1e-4);
}

// Header and bone lines: a bone at its rest prints zeros, two blanks after
// the name, one between values.
TEST_F(AmcFile, WrittenLayout) {
    std::string const lPath = mDir.File("out.amc");
    {
        KVynFileAcclaimAmc lFile;
        ASSERT_EQ(0, lFile.Create(lPath.c_str()));
        lFile.WriteHeader(&mSkeleton, true, 29.97, true, 30, 39);
        KTime lTime(0);
        lFile.WriteFrame(&mSkeleton, lTime, 1, nullptr);
        lFile.WriteHeader(&mSkeleton, false, 0.0, false, 0, 0);
    }
    EXPECT_EQ(":SAMPLES-PER-SECOND 29.97\n:FRAME-RANGE 30-39\n:FULLY-SPECIFIED\n:DEGREES\n"
              "1\nroot  0 0 0 0 0 0\narm  0 0\n:FULLY-SPECIFIED\n:DEGREES\n",
              vyntest::ReadText(lPath));
}

}  // namespace
