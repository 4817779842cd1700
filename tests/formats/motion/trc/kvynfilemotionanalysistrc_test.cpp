// The TRC file object on its own: header, names and frame lines as read,
// the lines it prints, and the header counts it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/motion/trc/kvynfilemotionanalysistrc.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// The second field of the first line is the version. It decides which words the second line must
// hold, so each version has its own pair of lines here.
std::string const kLine1v4 = "PathFileType\t4\t(X/Y/Z)\tname.trc\t\n";
// Version 4 adds the three Orig words to the five of version 3. OrigDataStartFrame is the one that
// gives a take its start time.
std::string const kLine2v4 =
    "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n";
std::string const kLine1v3 = "PathFileType\t3\t(X/Y/Z)\tname.trc\t\n";
std::string const kLine2v3 = "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\t\n";
// Names, labels and two frames of two markers: enough body for any header
// below that promises at most two of each.
std::string const kBody =
    "Frame#\tTime\tA\t\t\tB\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\t\n\n"
    "1\t0.000\t1\t2\t3\t4\t5\t6 \n2\t0.010\t1\t2\t3\t4\t5\t6 \n";

// Names and labels for pMarkers markers, then pFrames frame lines that hold
// no marker at all.
std::string ManyLines(int pMarkers, int pFrames) {
    // The name line and the label line come first because the reader takes them in that order,
    // before the frames.
    std::string lText = "Frame#\tTime";
    for (int i = 0; i < pMarkers; ++i) lText += "\tn" + std::to_string(i);
    lText += "\n";
    // Labels without a marker number are accepted, as NamesAndLabels also checks, which keeps this
    // text short.
    for (int i = 0; i < pMarkers; ++i) lText += "\tX\tY\tZ";
    lText += "\n";
    // Each frame line holds just a number, a time and a tab, 5 bytes for frame 1. A header can
    // thus promise many samples over very little text.
    for (int i = 0; i < pFrames; ++i) lText += std::to_string(i + 1) + "\t0\t\n";
    return lText;
}

// Reading tests go through Open, which keeps the file object in mFile; printing tests go through
// Printed, which uses a local object and hands back the finished text. Both take file names from
// the same counter.
class TrcFile : public ::testing::Test {
protected:
    // The file object opened on a file of this text.
    KVynFileMotionAnalysisTrc& Open(std::string const& pText) {
        // The counter gives each file a new name, so a table row does not write over a file that
        // mFile still has open.
        std::string lPath = mDir.File("f" + std::to_string(mFiles++) + ".trc");
        EXPECT_TRUE(vyntest::WriteText(lPath, pText));
        // This destroys the object of the previous call, so a reference returned earlier must not
        // be used after the next Open.
        mFile.reset(new KVynFileMotionAnalysisTrc);
        // Open returns 0 on success, unlike the read and print calls, which return true. EXPECT is
        // used because ASSERT does not compile in a function that returns a value.
        EXPECT_EQ(0, mFile->Open(lPath.c_str(), "r"));
        return *mFile;
    }
    // The text the print calls wrote.
    std::string Printed(std::function<void(KVynFileMotionAnalysisTrc&)> pPrint) {
        std::string lPath = mDir.File("out" + std::to_string(mFiles++) + ".trc");
        KVynFileMotionAnalysisTrc lFile;
        EXPECT_EQ(0, lFile.Open(lPath.c_str(), "w"));
        pPrint(lFile);
        // PrintFooter reports whether all went well so far, so it has to come after the caller's
        // printing and before Close.
        EXPECT_TRUE(lFile.PrintFooter());
        // The file is closed before it is read back, so that no text is still waiting in a buffer.
        lFile.Close();
        return vyntest::ReadText(lPath);
    }

    vyntest::TempDir mDir;
    int mFiles = 0;
    struct Deleter {
        // The object is released through its own Destroy call, not by delete.
        void operator()(KVynFileMotionAnalysisTrc* p) const { p->Destroy(0); }
    };
    std::unique_ptr<KVynFileMotionAnalysisTrc, Deleter> mFile;
};

TEST_F(TrcFile, HeaderTable) {
    struct Row {
        char const* mWhat;
        std::string mHeader;
        bool mOk;
        int mMarkers, mFrames;
        double mRate, mScale, mStart;  // mStart -1: the caller's start stays
    };
    // Length units become a factor to centimetres: mm 0.1, cm 1, m 100. The start is
    // (OrigDataStartFrame - 1) / rate, so 101 at 100 Hz gives 1.0 s and frame 1 gives 0. The last
    // two rows bracket the sample limit: 300 * 1000 samples over about 10,000 bytes are refused,
    // while 30 * 1000 over about 7,300 bytes pass, so the limit is looser than one byte a sample.
    std::vector<Row> const lRows = {
        {"version 4 mm, start frame 101 at 100 Hz", kLine1v4 + kLine2v4 + "100\t100\t2\t2\tmm\t100\t101\t2\t\n", true,
         2, 2, 100.0, 0.1, 1.0},
        {"version 4 start frame 1", kLine1v4 + kLine2v4 + "50\t50\t2\t2\tmm\t50\t1\t2\t\n", true, 2, 2, 50.0, 0.1,
         0.0},
        {"version 3 cm keeps the start", kLine1v3 + kLine2v3 + "60\t60\t2\t2\tcm\t\n", true, 2, 2, 60.0, 1.0, -1},
        {"metres in capitals, words in any case",
         "pathfiletype\t3\t(x/y/z)\tn\ndatarate\tcamerarate\tnumframes\tnummarkers\tunits\n30\t30\t1\t1\tM\n", true, 1,
         1, 30.0, 100.0, -1},
        {"no frames, no markers", kLine1v3 + kLine2v3 + "30\t30\t0\t0\tmm\n", true, 0, 0, 30.0, 0.1, -1},
        {"inch is no unit", kLine1v3 + kLine2v3 + "30\t30\t2\t2\tinch\n", false, 0, 0, 0, 0, 0},
        {"version 5", "PathFileType\t5\t(X/Y/Z)\tn\n" + kLine2v3 + "30\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"no file name word", "PathFileType\t3\t(X/Y/Z)\n" + kLine2v3 + "30\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"rate 0", kLine1v3 + kLine2v3 + "0\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"rate not finite", kLine1v3 + kLine2v3 + "nan\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"frames shorter than a tick", kLine1v3 + kLine2v3 + "1e10\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"a take past the time range", kLine1v3 + kLine2v3 + "1e-8\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"a start past the time range", kLine1v4 + kLine2v4 + "0.01\t30\t2\t2\tmm\t30\t2000000000\t2\n", false, 0,
         0, 0, 0, 0},
        {"negative frame count", kLine1v3 + kLine2v3 + "30\t30\t-1\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"negative marker count", kLine1v3 + kLine2v3 + "30\t30\t2\t-2\tmm\n", false, 0, 0, 0, 0, 0},
        {"words out of order",
         kLine1v3 + "DataRate\tNumFrames\tCameraRate\tNumMarkers\tUnits\n30\t30\t2\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"version 4 without its words", kLine1v4 + kLine2v3 + "30\t30\t2\t2\tmm\t30\t1\t2\n", false, 0, 0, 0, 0, 0},
        {"version 4 without OrigNumFrames", kLine1v4 + kLine2v4 + "30\t30\t2\t2\tmm\t30\t1\n", false, 0, 0, 0, 0, 0},
        {"no values line", kLine1v3 + kLine2v3, false, 0, 0, 0, 0, 0},
        {"frames beyond the file", kLine1v3 + kLine2v3 + "30\t30\t2147483647\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"markers beyond the file", kLine1v3 + kLine2v3 + "30\t30\t2\t2000000000\tmm\n", false, 0, 0, 0, 0, 0},
        {"more frame lines than the bytes left", kLine1v3 + kLine2v3 + "30\t30\t1000\t2\tmm\n", false, 0, 0, 0, 0, 0},
        {"more names than the bytes left", kLine1v3 + kLine2v3 + "30\t30\t2\t100\tmm\n", false, 0, 0, 0, 0, 0},
        {"more samples than the bytes left", kLine1v3 + kLine2v3 + "30\t30\t1000\t300\tmm\n" + ManyLines(300, 1000),
         false, 0, 0, 0, 0, 0},
        {"as many samples as the lines spell out", kLine1v3 + kLine2v3 + "30\t30\t1000\t30\tmm\n" + ManyLines(30, 1000),
         true, 30, 1000, 30.0, 0.1, -1},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        // The two-marker, two-frame body follows each header, so a row that fails does so because
        // of its header or because its counts exceed that body.
        KVynFileMotionAnalysisTrc& lFile = Open(lRow.mHeader + kBody);
        // No row expects -7, so an output that was not written can be told from one that was.
        int lMarkers = -7, lFrames = -7;
        double lRate = -7.0, lScale = -7.0;
        KTime lStart;
        // Version 3 has no start field, so the reader must leave this value as it is; rows with
        // mStart -1 check for the 42 seconds.
        lStart.SetSecondDouble(42.0);
        // A wrong result stops the test here, as the checks below depend on which way the row
        // went.
        ASSERT_EQ(lRow.mOk, lFile.ReadHeader(lMarkers, lStart, lFrames, lRate, lScale));
        if (!lRow.mOk) {
            EXPECT_EQ(-7, lMarkers);  // outputs left alone on failure
            EXPECT_EQ(-7, lFrames);
            continue;
        }
        EXPECT_EQ(lRow.mMarkers, lMarkers);
        EXPECT_EQ(lRow.mFrames, lFrames);
        EXPECT_DOUBLE_EQ(lRow.mRate, lRate);
        EXPECT_DOUBLE_EQ(lRow.mScale, lScale);
        EXPECT_NEAR(lRow.mStart < 0 ? 42.0 : lRow.mStart, lStart.GetSecondDouble(), 1e-9);
        // The header rereads from the start.
        int lAgain = 0;
        // The second call gets no help in going back, so ReadHeader must return to the beginning
        // of the file itself.
        EXPECT_TRUE(lFile.ReadHeader(lAgain, lStart, lFrames, lRate, lScale));
        EXPECT_EQ(lRow.mMarkers, lAgain);
    }
}

TEST_F(TrcFile, NamesAndLabels) {
    // The header is the same in each row and must pass, so a refusal can only come from the names
    // or the labels.
    std::string const lHeader = kLine1v3 + kLine2v3 + "30\t30\t1\t3\tmm\n";
    // The three copies of this line after the names also put text where missing labels would
    // stand; "labels missing" must be refused although something follows.
    std::string const lFrame = "1\t0\t1\t2\t3 \n";
    struct Row {
        char const* mWhat;
        std::string mLines;
        bool mOk;
        std::vector<std::string> mNames;
    };
    // In the first row the third name contains "Unnamed", so it is replaced as a whole: "my
    // Unnamed 7" becomes "*Unnamed_3", numbered by its place among the markers and not by the 7 in
    // the file. The second row splits both names and labels over two lines, so the reader has to
    // count up to three markers instead of stopping at a line end.
    std::vector<Row> const lRows = {
        {"blanks become underscores, Unnamed is numbered",
         "Frame#\tTime\tLeft Knee\t\t\tHead\t\t\tmy Unnamed 7\t\t\t\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\tX3\tY3\tZ3\n",
         true,
         {"Left_Knee", "Head", "*Unnamed_3"}},
        {"names go on over lines, labels too, any case",
         "frame#\ttime\tA\nB\tC\n\t\tx1\ty1\tz1\tX2\n\tY2\tZ2\tx\ty\tz\n", true, {"A", "B", "C"}},
        {"a label of the wrong axis", "Frame#\tTime\tA\tB\tC\n\t\tX1\tY1\tZ1\tX2\tZ2\tY2\tX3\tY3\tZ3\n", false, {}},
        {"labels missing", "Frame#\tTime\tA\tB\tC\n", false, {}},
        {"Time missing", "Frame#\tA\tB\tC\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\tX3\tY3\tZ3\n", false, {}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        KVynFileMotionAnalysisTrc& lFile = Open(lHeader + lRow.mLines + lFrame + lFrame + lFrame);
        int lMarkers = 0, lFrames = 0;
        double lRate = 0, lScale = 0;
        KTime lStart;
        ASSERT_TRUE(lFile.ReadHeader(lMarkers, lStart, lFrames, lRate, lScale));
        KArrayTemplate<KString*> lNames;
        // The caller supplies one string for each marker the header promised, and the reader fills
        // them in. The array holds bare pointers, so the strings are deleted below, after a
        // refusal as well.
        for (int i = 0; i < 3; ++i) lNames.Add(new KString);
        EXPECT_EQ(lRow.mOk, lFile.ReadAnimationHeader(lNames, true));
        // Names are compared just for rows that succeed; after a failure their content is not
        // specified here.
        for (size_t i = 0; lRow.mOk && i < lRow.mNames.size(); ++i) EXPECT_STREQ(lRow.mNames[i].c_str(), *lNames[i]);
        for (int i = 0; i < lNames.GetCount(); ++i) delete lNames[i];
    }
}

// The fourth component of a point is the occlusion flag: 1 when the marker was not seen, 0 when it
// was. A broken marker ends the points but keeps the line, whereas a bad frame number or time
// refuses the whole line.
TEST_F(TrcFile, FrameLineTable) {
    struct Row {
        char const* mWhat;
        std::string mLine;
        bool mOk;
        int mFrame;
        double mTime;
        std::vector<KVynVector4> mPoints;
    };
    // In "one empty coordinate" the fields 1, empty, 3 give {1, 0, 3, 1}: the gap reads as 0, the
    // other two values stay, and the flag is set. In "a marker cut short" the fields 4 and 5 have
    // no third partner, so one point remains instead of two. A line with a time and no points is
    // still a good frame, as long as a blank or tab follows the time.
    std::vector<Row> const lRows = {
        {"a marker seen, then three empty fields", "7\t0.06\t1\t2\t3\t\t\t\t\n", true, 7, 0.06,
         {{1, 2, 3, 0}, {0, 0, 0, 1}}},
        {"as written: mm values, a trailing blank", "1\t0.000\t15.00000\t0.00000\t-20.00000 \n", true, 1, 0.0,
         {{15, 0, -20, 0}}},
        {"an occluded marker as written, then a seen one", "2\t0.010\t\t\t\t4\t5\t6 \n", true, 2, 0.01,
         {{0, 0, 0, 1}, {4, 5, 6, 0}}},
        {"one empty coordinate occludes the marker", "3\t0.02\t1\t\t3\t\n", true, 3, 0.02, {{1, 0, 3, 1}}},
        {"carriage return ends the line like a blank", "4\t0.5\t1\t2\t3\t\t\t\r\n", true, 4, 0.5,
         {{1, 2, 3, 0}, {0, 0, 0, 1}}},
        {"a field that does not parse ends the points", "5\t0.1\t1\t2\t3\tabc\t4\t5\t6 \n", true, 5, 0.1,
         {{1, 2, 3, 0}}},
        {"values that cannot be keyed end the points", "5\t0.1\t1\t2\t3\t4\tnan\t6\t1\t2\t3 \n", true, 5, 0.1,
         {{1, 2, 3, 0}}},
        {"a value past any unit", "5\t0.1\t1\t2\t3\t1e31\t5\t6 \n", true, 5, 0.1, {{1, 2, 3, 0}}},
        {"a marker cut short is left out", "6\t0.1\t1\t2\t3\t4\t5\n", true, 6, 0.1, {{1, 2, 3, 0}}},
        {"time and nothing else", "8\t0.2\t\n", true, 8, 0.2, {}},
        {"no white space after the time", "9\t0.1\n", false, 0, 0, {}},
        {"frame number does not parse", "x\t0.1\t1\t2\t3\n", false, 0, 0, {}},
        {"time does not parse", "9\tt\t1\t2\t3\n", false, 0, 0, {}},
        {"frame number runs into the time", "9,0.1\t1\t2\t3\n", false, 0, 0, {}},
    };
    // The unit is mm, yet the table expects 15 for a written 15.00000: the frame reader returns
    // the file's own numbers and leaves the scale from ReadHeader to its caller.
    std::string const lHead = kLine1v3 + kLine2v3 + "100\t100\t1\t2\tmm\nFrame#\tTime\tA\t\t\tB\n\t\tX1\tY1\tZ1\tX2\tY2\tZ2\n\n";
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        KVynFileMotionAnalysisTrc& lFile = Open(lHead + lRow.mLine);
        int lMarkers = 0, lFrames = 0;
        double lRate = 0, lScale = 0;
        KTime lStart;
        // The three reads depend on order: each one leaves the file where the next begins.
        ASSERT_TRUE(lFile.ReadHeader(lMarkers, lStart, lFrames, lRate, lScale));
        KArrayTemplate<KString*> lNames;
        lNames.Add(new KString);
        lNames.Add(new KString);
        ASSERT_TRUE(lFile.ReadAnimationHeader(lNames, false));
        // The names can go before the frame is read, as the frame call does not take them.
        delete lNames[0];
        delete lNames[1];
        KArrayTemplate<KVynVector4> lPoints;
        KTime lTime;
        int lCounter = -1;
        // The marker count of 2 does not force two points: rows expect none, one or two, depending
        // on what the line holds.
        ASSERT_EQ(lRow.mOk, lFile.ReadAnimationFrame(lPoints, 2, lTime, lCounter, KTime(0), true));
        if (!lRow.mOk) continue;
        EXPECT_EQ(lRow.mFrame, lCounter);
        EXPECT_NEAR(lRow.mTime, lTime.GetSecondDouble(), 1e-9);
        // The counts must agree before the points are compared, or the loop would index past the
        // expected ones.
        ASSERT_EQ(static_cast<int>(lRow.mPoints.size()), lPoints.GetCount());
        for (int i = 0; i < lPoints.GetCount(); ++i) {
            for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(lRow.mPoints[i][c], lPoints[i][c]) << i << "," << c;
        }
        // The end of the file ends the frames.
        lPoints.Empty();
        // The row's line was the last one, so this call meets the end of the file and has to
        // return false instead of repeating the frame.
        EXPECT_FALSE(lFile.ReadAnimationFrame(lPoints, 2, lTime, lCounter, KTime(0), true));
    }
}

// A frame line of a million fields is read whole, in one pass.
TEST_F(TrcFile, MillionFieldLine) {
    std::string lText = kLine1v3 + kLine2v3 + "30\t30\t1\t1\tcm\nFrame#\tTime\tA\n\t\tX1\tY1\tZ1\n\n1\t0";
    // Three fields a marker make 1,000,002 fields on the one line, although the header names a
    // single marker.
    int const kMarkers = 333334;
    // A marker takes at most 6 bytes ("\t4\t5\t6"), so 12 each is room enough to build the line
    // without growing the string again.
    lText.reserve(lText.size() + 12u * kMarkers);
    // Even markers are empty and odd ones seen, so the first (0) is occluded and the last (333333)
    // is seen.
    for (int i = 0; i < kMarkers; ++i) lText += i % 2 ? "\t4\t5\t6" : "\t\t\t";
    lText += " \n";
    KVynFileMotionAnalysisTrc& lFile = Open(lText);
    int lMarkers = 0, lFrames = 0;
    double lRate = 0, lScale = 0;
    KTime lStart;
    ASSERT_TRUE(lFile.ReadHeader(lMarkers, lStart, lFrames, lRate, lScale));
    KArrayTemplate<KString*> lNames;
    lNames.Add(new KString);
    ASSERT_TRUE(lFile.ReadAnimationHeader(lNames, false));
    delete lNames[0];
    KArrayTemplate<KVynVector4> lPoints;
    KTime lTime;
    int lCounter = 0;
    // The count passed is 1, and still the whole line has to come back: it is no upper limit on
    // the points.
    ASSERT_TRUE(lFile.ReadAnimationFrame(lPoints, 1, lTime, lCounter, KTime(0), false));
    ASSERT_EQ(kMarkers, lPoints.GetCount());
    EXPECT_EQ(1.0, lPoints[0][3]);
    EXPECT_EQ(0.0, lPoints[kMarkers - 1][3]);
    // The last coordinate of the last marker proves that no field was skipped or shifted on the
    // way.
    EXPECT_EQ(6.0, lPoints[kMarkers - 1][2]);
}

TEST_F(TrcFile, PrintedLines) {
    KArrayTemplate<KString*> lNames;
    // Three cases for a printed name: a blank stays as it is, a tab becomes an underscore, and an
    // empty name becomes a single underscore so that its column is not lost. The strings live on
    // the stack, so nothing is deleted here.
    KString lA("Left Knee"), lB("tab\there"), lC("");
    lNames.Add(&lA);
    lNames.Add(&lB);
    lNames.Add(&lC);
    KTime lStart;
    lStart.SetSecondDouble(1.0);
    std::string lText = Printed([&](KVynFileMotionAnalysisTrc& pFile) {
        // A start of 1.0 s at 100 frames a second prints as frame 1.0 * 100 + 1 = 101, the reverse
        // of what ReadHeader does.
        EXPECT_TRUE(pFile.PrintHeader(3, lStart, 4, 100.0, 1.0));
        EXPECT_TRUE(pFile.PrintAnimationHeader(lNames));
    });
    EXPECT_EQ(
        "PathFileType\t4\t(X/Y/Z)\tTolvane\t\n"
        "DataRate\tCameraRate\tNumFrames\tNumMarkers\tUnits\tOrigDataRate\tOrigDataStartFrame\tOrigNumFrames\t\n"
        "100.00\t100.00\t4\t3\tmm\t100.00\t101\t4\t\n"
        // A name holding a field or line separator would split into two.
        "Frame#\tTime\tLeft Knee\t\t\ttab_here\t\t\t_\t\t\t\n"
        "\t\tX1\tY1\tZ1\tX2\tY2\tZ2\tX3\tY3\tZ3\t\n\n",
        lText);

    // The start's frame rounds half up.
    KTime lHalf;
    // 0.025 s at 100 Hz is frame 2.5, which rounds to 3; counted from 1 it prints as 4.
    lHalf.SetSecondDouble(0.025);
    EXPECT_NE(std::string::npos,
              Printed([&](KVynFileMotionAnalysisTrc& pFile) { pFile.PrintHeader(0, lHalf, 0, 100.0, 1.0); })
                  .find("\t100.00\t4\t0\t\n"));

    // (1.5, 0, -2) cm at frame 1, time 0; then an occluded marker.
    KVynVector4 lPoints[2] = {KVynVector4(1.5, 0, -2, 0), KVynVector4(7, 8, 9, 1)};
    // Positions go out in millimetres, so 1.5 becomes 15.00000 and -2 becomes -20.00000. No header
    // is printed first, so the factor does not depend on one. With a count of 1 the second point
    // is not printed.
    EXPECT_EQ("1\t0.000\t15.00000\t0.00000\t-20.00000 \n",
              Printed([&](KVynFileMotionAnalysisTrc& pFile) { pFile.PrintAnimationFrame(lPoints, 1, KTime(0), 1); }));
    KTime lLater;
    lLater.SetSecondDouble(0.5);
    // The occluded marker leaves three empty fields and its 7, 8, 9 are not written.
    // FrameLineTable reads the same shape back as an unseen marker.
    EXPECT_EQ("2\t0.500\t15.00000\t0.00000\t-20.00000\t\t\t \n",
              Printed([&](KVynFileMotionAnalysisTrc& pFile) { pFile.PrintAnimationFrame(lPoints, 2, lLater, 2); }));
}

// Printing errors must not get lost: a refused header and a failed write both have to make
// PrintFooter return false.
TEST_F(TrcFile, WriteFailuresAreReported) {
    // A start whose frame number the field cannot hold is refused.
    {
        std::string lPath = mDir.File("far.trc");
        KVynFileMotionAnalysisTrc lFile;
        ASSERT_EQ(0, lFile.Open(lPath.c_str(), "w"));
        // The infinite time stands for a start far beyond what a frame number can express.
        KTime lFar(KTime::kInfinite);
        EXPECT_FALSE(lFile.PrintHeader(1, lFar, 1, 120.0, 1.0));
        // The refusal is remembered: the footer fails as well, so a caller that checks only the
        // last call still learns of it.
        EXPECT_FALSE(lFile.PrintFooter());
    }
    // A full disk shows at the flush at the latest.
    KVynFileMotionAnalysisTrc lFull;
    // A nonzero result means the device is not there, and the rest of the test is skipped.
    if (lFull.Open("/dev/full", "w") != 0) GTEST_SKIP() << "no /dev/full";
    KVynVector4 lPoint(1, 2, 3, 0);
    // The results of these two calls are ignored on purpose: buffered text may seem to be written.
    // The footer has to reveal the failure.
    lFull.PrintHeader(1, KTime(0), 1, 30.0, 1.0);
    lFull.PrintAnimationFrame(&lPoint, 1, KTime(0), 1);
    EXPECT_FALSE(lFull.PrintFooter());
}

TEST_F(TrcFile, InterfaceIdentity) {
    KVynFileMotionAnalysisTrc* lFile = new KVynFileMotionAnalysisTrc;
    // The base part may lie at another address than the whole object, so IQuery's untyped result
    // is compared with the base pointer and not with lFile.
    IVynFileMotionBase* lPart = lFile;
    EXPECT_EQ(static_cast<void*>(lPart), lFile->IQuery(0, 0));
    // Both 0 and 39402 must lead to this part; the neighbouring number 39403 must give null.
    EXPECT_EQ(static_cast<void*>(lPart), lFile->IQuery(39402, 0));
    EXPECT_EQ(nullptr, lFile->IQuery(39403, 0));
    // The folder is missing, so Open has to return something other than its success value 0.
    EXPECT_NE(0, lFile->Open(mDir.File("missing/none.trc").c_str(), "r"));
    // Destroying through the base pointer ends the whole object, so lFile must not be used
    // afterwards.
    lPart->Destroy(0);
}

}  // namespace
