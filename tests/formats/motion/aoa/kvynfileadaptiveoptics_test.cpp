// The AOA/MCD file object on its own: the header line, the sample lines and
// the lines it prints, and the header counts it refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/motion/aoa/kvynfileadaptiveoptics.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Gives a test its scratch directory and one current file object. mFile is declared after mDir and
// so is destroyed before it, which ends the file object while the directory object still lives.
class AoaFile : public ::testing::Test {
protected:
    // The returned reference lasts until the next Open, which replaces mFile and destroys the
    // object before it. The counter gives every text its own file name.
    KVynFileAdaptiveOptics& Open(std::string const& pText) {
        std::string lPath = mDir.File("f" + std::to_string(mFiles++) + ".aoa");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        mFile.reset(new KVynFileAdaptiveOptics);
        EXPECT_EQ(0, mFile->Open(lPath.c_str(), "r"));
        return *mFile;
    }

    vyntest::TempDir mDir;
    int mFiles = 0;
    struct Deleter {
        void operator()(KVynFileAdaptiveOptics* p) const { p->Destroy(0); }
    };
    std::unique_ptr<KVynFileAdaptiveOptics, Deleter> mFile;
};

// Sample lines enough for any header below promising at most 2 x 2.
std::string const kSamples = "1 2 3\n4 5 6\n7 8 9\n10 11 12\n";

TEST_F(AoaFile, HeaderTable) {
    struct Row {
        char const* mWhat;
        std::string mText;
        bool mOk;
        int mFrames, mMarkers;
        double mRate;
    };
    // The refused counts probe separate limits. 1000 x 2 promises 2000 samples where four lines
    // follow. Two billion markers with 0 frames promise no samples and are still refused, so the
    // marker count is limited on its own. 4294967297 is 2^32 + 1, which cut to 32 bits would be 1
    // and pass as a small valid count.
    std::vector<Row> const lRows = {
        {"the written form", "frames = 2 markers = 2 Hz = 120\n", true, 2, 2, 120.0},
        {"lines before it are skipped, any case, tabs",
         "Adaptive Optics\nframes: none here\n\nFRAMES\t=  2 MARKERS = 1\tHZ = 29.97 whatever follows\n", true, 2,
         1, 29.97},
        {"no markers", "frames = 2 markers = 0 Hz = 60\n", true, 2, 0, 60.0},
        {"no frames", "frames = 0 markers = 2 Hz = 60\n", true, 0, 2, 60.0},
        {"frames and = run together", "frames= 2 markers = 2 Hz = 120\n", false, 0, 0, 0},
        {"= and the count run together", "frames =2 markers = 2 Hz = 120\n", false, 0, 0, 0},
        {"no header line", "markers = 2 Hz = 120\n", false, 0, 0, 0},
        {"a word missing", "frames = 2 markers = 2 Hz =\n", false, 0, 0, 0},
        {"a word that differs", "frames = 2 points = 2 Hz = 120\n", false, 0, 0, 0},
        {"rate 0", "frames = 2 markers = 2 Hz = 0\n", false, 0, 0, 0},
        {"rate not finite", "frames = 2 markers = 2 Hz = inf\n", false, 0, 0, 0},
        {"negative frames", "frames = -1 markers = 2 Hz = 120\n", false, 0, 0, 0},
        {"negative markers", "frames = 2 markers = -2 Hz = 120\n", false, 0, 0, 0},
        {"a count with a tail", "frames = 2x markers = 2 Hz = 120\n", false, 0, 0, 0},
        {"more samples than lines can hold", "frames = 1000 markers = 2 Hz = 120\n", false, 0, 0, 0},
        {"two billion markers", "frames = 1 markers = 2000000000 Hz = 60\n", false, 0, 0, 0},
        {"two billion markers, no frames", "frames = 0 markers = 2000000000 Hz = 60\n", false, 0, 0, 0},
        {"a count past 32 bits", "frames = 4294967297 markers = 1 Hz = 60\n", false, 0, 0, 0},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        KVynFileAdaptiveOptics& lFile = Open(lRow.mText + kSamples);
        // Start values that no accepted row yields, so an output left unwritten stands out; a
        // refused header must leave the marker count at -7.
        int lMarkers = -7, lFrames = -7;
        double lRate = -7, lScale = -7;
        KTime lStart(99);
        ASSERT_EQ(lRow.mOk, lFile.ReadHeader(lMarkers, lStart, lFrames, lRate, lScale));
        if (!lRow.mOk) {
            EXPECT_EQ(-7, lMarkers);
            continue;
        }
        EXPECT_EQ(lRow.mFrames, lFrames);
        EXPECT_EQ(lRow.mMarkers, lMarkers);
        EXPECT_DOUBLE_EQ(lRow.mRate, lRate);
        EXPECT_EQ(1.0, lScale);
        EXPECT_EQ(0, lStart.Get());
        int lAgain = -1;
        // A second call on the same open file gives the same marker count, so reading the header
        // does not use it up.
        EXPECT_TRUE(lFile.ReadHeader(lAgain, lStart, lFrames, lRate, lScale));
        EXPECT_EQ(lRow.mMarkers, lAgain);
    }
}

TEST_F(AoaFile, NamesAndSamples) {
    // Two frames of three markers need six samples, and the sixth, "7 8", lacks a number. The
    // header is accepted all the same; the gap shows when the second frame is read.
    KVynFileAdaptiveOptics& lFile =
        Open("frames = 2 markers = 3 Hz = 60\n0 0 0\n0.001 0 0\n1e2 -2.5 3 tail\n\n\t4 5 6\n0 0 0\n7 8\n");
    int lMarkers = 0, lFrames = 0;
    double lRate = 0, lScale = 0;
    KTime lStart;
    ASSERT_TRUE(lFile.ReadHeader(lMarkers, lStart, lFrames, lRate, lScale));
    KArrayTemplate<KString*> lNames;
    for (int i = 0; i < 3; ++i) lNames.Add(new KString);
    EXPECT_TRUE(lFile.ReadAnimationHeader(lNames, true));
    EXPECT_STREQ("Marker1", *lNames[0]);
    EXPECT_STREQ("Marker3", *lNames[2]);
    for (int i = 0; i < 3; ++i) delete lNames[i];

    KTime lTime, lPeriod(1000);
    int lCounter = 5;
    KArrayTemplate<KVynVector4> lPoints;
    ASSERT_TRUE(lFile.ReadAnimationFrame(lPoints, 3, lTime, lCounter, lPeriod, true));
    ASSERT_EQ(3, lPoints.GetCount());
    EXPECT_EQ(1.0, lPoints[0][3]);  // exactly zero: occluded
    EXPECT_EQ(0.0, lPoints[1][3]);
    EXPECT_DOUBLE_EQ(0.001, lPoints[1][0]);
    EXPECT_DOUBLE_EQ(100.0, lPoints[2][0]);
    EXPECT_DOUBLE_EQ(-2.5, lPoints[2][1]);
    EXPECT_EQ(0.0, lPoints[2][3]);
    EXPECT_EQ(6, lCounter);
    // Time moves by one period, to 1000; counter times period would have given 5000 or more.
    EXPECT_EQ(1000, lTime.Get());

    // The second frame runs out at its third sample: false, the points read
    // so far stay; with option 5 off zero is a valid sample.
    lPoints.Empty();
    EXPECT_FALSE(lFile.ReadAnimationFrame(lPoints, 3, lTime, lCounter, lPeriod, false));
    // The count is 3 although the third sample was incomplete, so a full count does not prove a
    // full frame; the return value decides.
    ASSERT_EQ(3, lPoints.GetCount());
    EXPECT_DOUBLE_EQ(4.0, lPoints[0][0]);
    EXPECT_EQ(0.0, lPoints[1][3]);
    EXPECT_EQ(6, lCounter);
    lPoints.Empty();
    EXPECT_FALSE(lFile.ReadAnimationFrame(lPoints, 3, lTime, lCounter, lPeriod, false));
}

TEST_F(AoaFile, PrintedLines) {
    std::string lPath = mDir.File("out.aoa");
    {
        // The inner block ends the file object before the text is read back, so nothing can still
        // be waiting in its buffer.
        KVynFileAdaptiveOptics lFile;
        ASSERT_EQ(0, lFile.Open(lPath.c_str(), "w"));
        KArrayTemplate<KString*> lNames;
        KString lName("Ignored");
        lNames.Add(&lName);
        // The fourth value marks occlusion and is not printed: the second point comes out as plain
        // coordinates. Six significant digits are kept, so 123456789 becomes 1.23457e+08.
        KVynVector4 lPoints[2] = {KVynVector4(1.5, 0, -2, 0), KVynVector4(1e-7, 123456789.0, 0.1, 1)};
        EXPECT_TRUE(lFile.PrintHeader(2, KTime(777), 2, 120.0, 1.0));
        EXPECT_TRUE(lFile.PrintAnimationHeader(lNames));
        EXPECT_TRUE(lFile.PrintAnimationFrame(lPoints, 2, KTime(0), 1));
        EXPECT_TRUE(lFile.PrintAnimationFrame(lPoints, 1, KTime(0), 2));
        EXPECT_TRUE(lFile.PrintFooter());
    }
    EXPECT_EQ("frames = 2 markers = 2 Hz = 120\n1.5 0 -2\n1e-07 1.23457e+08 0.1\n1.5 0 -2\n",
              vyntest::ReadText(lPath));

    KVynFileAdaptiveOptics lFull;
    if (lFull.Open("/dev/full", "w") != 0) GTEST_SKIP() << "no /dev/full";
    // /dev/full can be opened, but writes to it fail for lack of space. Buffered output may not
    // fail until it is flushed, so the header's result is left unchecked and the failure is
    // required of PrintFooter.
    lFull.PrintHeader(1, KTime(0), 1, 30.0, 1.0);
    EXPECT_FALSE(lFull.PrintFooter());
}

TEST_F(AoaFile, InterfaceIdentity) {
    KVynFileAdaptiveOptics* lFile = new KVynFileAdaptiveOptics;
    IVynFileMotionBase* lPart = lFile;
    // The interface part need not start at the object's own address, so the expected pointer is
    // taken from lPart and not from lFile.
    EXPECT_EQ(static_cast<void*>(lPart), lFile->IQuery(0, 0));
    EXPECT_EQ(static_cast<void*>(lPart), lFile->IQuery(39402, 0));
    EXPECT_EQ(nullptr, lFile->IQuery(1, 0));
    EXPECT_NE(0, lFile->Open(mDir.File("missing/none.aoa").c_str(), "r"));
    // Destroy through the interface ends the whole object allocated above; lFile must not be used
    // after it.
    lPart->Destroy(0);
}

}  // namespace
