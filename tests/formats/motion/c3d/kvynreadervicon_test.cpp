// The C3D reader on the marker motion base: files built byte by byte in the
// three layouts into a scene; LABELS, prefixes, UNITS, screen axes and time
// codes; hostile headers and records, cut files, and seeded damage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/motion/c3d/kvynfilevicon.h"
#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/c3dbuilder.h"
#include "tests/support/markerroundtrip.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;
using vyntest::C3dBuilder;
using vyntest::MessageLog;

namespace {

using OptionsPtrReadervicon = std::unique_ptr<KStreamOptionsMotion, void (*)(KStreamOptionsMotion*)>;

// The static cast trusts the caller that the options are motion options, which holds for the C3D
// reader. A null pointer stays null in the result, so the tests can use it as the sign of a
// refused file. The deleter calls Destroy(0) in place of delete.
OptionsPtrReadervicon OwnReadervicon(KStreamOptions* pOptions) {
    return OptionsPtrReadervicon(static_cast<KStreamOptionsMotion*>(pOptions), [](KStreamOptionsMotion* p) {
        if (p) p->Destroy(0);
    });
}

// The POINT group and a LABELS parameter for the points, then frames of
// pFrames points each.
C3dBuilder PointFile(int pProcessor, std::vector<std::string> const& pLabels,
                     std::vector<std::vector<std::vector<float>>> const& pFrames) {
    C3dBuilder lBuilder(pProcessor);
    // The count comes from the first frame and falls back to the labels when there are no frames.
    // Labels may therefore be fewer than the points, but the later frames must have as many points
    // as the first.
    lBuilder.mPointCount = pFrames.empty() ? static_cast<int>(pLabels.size()) : static_cast<int>(pFrames[0].size());
    lBuilder.mFirstFrame = 1;
    // With the first frame at 1 the last frame equals the frame count: 3 frames are 1 to 3, and an
    // empty pFrames gives 1 to 0, a range without frames.
    lBuilder.mLastFrame = static_cast<int>(pFrames.size());
    lBuilder.Group("POINT", 1);
    lBuilder.Shorts("USED", 1, {lBuilder.mPointCount});
    // No labels means no LABELS record at all, which leaves a test free to add an odd one of its
    // own.
    if (!pLabels.empty()) lBuilder.Chars("LABELS", 1, pLabels);
    for (auto const& lFrame : pFrames) {
        // A point is four values, x, y, z and the fourth that tells valid from occluded, so a
        // shorter inner vector would be read past its end.
        for (auto const& lPoint : lFrame) lBuilder.Point(lPoint[0], lPoint[1], lPoint[2], lPoint[3]);
    }
    // The builder is returned before Build, so callers can still edit header fields and add
    // records; POINT is group id 1 for them.
    return lBuilder;
}

// The file object read directly: header, names and the frames.
struct DirectRead {
    bool mHeader = false;
    int mMarkers = 0, mFrames = 0;
    KTime mStart;
    double mRate = 0, mScale = 0;
    std::vector<std::string> mNames;
    std::vector<std::vector<KVynVector4>> mPoints;
    int mAxis[3] = {0, 0, 0};
    double mUnit = 0;
};

// Calls the file object in the order it needs: open, header, names, then the frames one after
// another. A refused header returns at once with mHeader false and the other results not to be
// relied on, so tests assert mHeader first.
DirectRead ReadDirect(std::vector<uint8_t> const& pBytes, bool pKeepPrefix = true) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("direct.c3d");
    EXPECT_TRUE(vyntest::WriteBytes(lPath, pBytes));
    DirectRead lOut;
    KVynFileVicon lFile;
    EXPECT_EQ(0, lFile.Open(lPath.c_str(), "rb"));
    lOut.mHeader = lFile.ReadHeader(lOut.mMarkers, lOut.mStart, lOut.mFrames, lOut.mRate, lOut.mScale);
    if (!lOut.mHeader) return lOut;
    KArrayTemplate<KString*> lNames;
    // The strings are allocated here, one per marker, filled by ReadAnimationHeader and deleted in
    // the loop below once their text is copied.
    for (int i = 0; i < lOut.mMarkers; ++i) lNames.Add(new KString());
    EXPECT_TRUE(lFile.ReadAnimationHeader(lNames, pKeepPrefix));
    for (int i = 0; i < lNames.GetCount(); ++i) {
        lOut.mNames.push_back(lNames[i]->Buffer());
        delete lNames[i];
    }
    for (int i = 0; i < 3; ++i) lOut.mAxis[i] = lFile.GetAxis(i);
    lOut.mUnit = lFile.GetUnitFactor();
    KTime lTime;
    int lCounter = 0;
    for (int f = 0; f < lOut.mFrames; ++f) {
        KArrayTemplate<KVynVector4> lPoints;
        // A frame that cannot be read ends the loop, and the frames before it are kept. mPoints
        // can thus be shorter than mFrames, which is why tests assert its size before they index
        // it. lTime and lCounter live outside the loop and are handed on from frame to frame.
        if (!lFile.ReadAnimationFrame(lPoints, lOut.mMarkers, lTime, lCounter, KTime(1), false)) break;
        // The points are copied out because lPoints lasts for one pass of the loop.
        lOut.mPoints.emplace_back(lPoints.GetArray(), lPoints.GetArray() + lPoints.GetCount());
    }
    return lOut;
}

// Gives a test its own directory, manager and empty scene. The message log is shared by the whole
// program, so it is cleared before and after a test; otherwise the counts of entries would include
// those of an earlier one.
class ViconReader : public ::testing::Test {
protected:
    void SetUp() override {
        MessageLog::Clear();
        mScene = mManager.CreateKVynScene();
    }
    void TearDown() override { MessageLog::Clear(); }
    // The file name matters to the callers: the reader names the take after it, so walk.c3d gives
    // the take "walk".
    std::string Write(std::vector<uint8_t> const& pBytes, std::string const& pName) {
        std::string lPath = mDir.File(pName);
        EXPECT_TRUE(vyntest::WriteBytes(lPath, pBytes));
        return lPath;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
};

}  // namespace

TEST_F(ViconReader, ReadsAFloatFileIntoOpticalMarkers) {
    // 3 points, 2 labels; C3D (X, Y, Z) in mm is the scene's (-X, Z, Y) cm.
    C3dBuilder lBuilder = PointFile(C3dBuilder::kIntel, {"LFHD", "RFHD"},
                                    {{{10, 20, 30, 0}, {1, 2, 3, -0.5f}, {5, 5, 5, 0}},
                                     {{11, 21, 31, 0}, {7, 7, 7, -1}, {6, 6, 6, 0}},
                                     {{12, 22, 32, 0}, {8, 8, 8, 0}, {7, 7, 7, 2}}});
    std::string lPath = Write(lBuilder.Build(), "walk.c3d");
    KVynReaderVicon lReader(mManager);
    EXPECT_EQ("Vicon C3D File Importer", std::string(lReader.GetDescription()));
    EXPECT_EQ("C3D", std::string(lReader.GetFormatName()));
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    // With true the reader parses the file's header into the options, so the start, frame count
    // and rate checked below come from the file.
    OptionsPtrReadervicon lOptions = OwnReadervicon(lReader.GetReadOptions(true));
    ASSERT_TRUE(lOptions);
    EXPECT_NEAR(0.01, lOptions->GetStart().GetSecondDouble(), 1e-9);  // first frame 1 / 100 Hz
    EXPECT_EQ(3, lOptions->GetFrameCount());
    EXPECT_DOUBLE_EQ(100.0, lOptions->GetFrameRate());
    for (auto lOption : {KStreamOptionsMotion::eUnusedSegments, KStreamOptionsMotion::eImportAsOpticalSegments,
                         KStreamOptionsMotion::eImportSetOccludedToLastValidPosition,
                         KStreamOptionsMotion::eImportActorPrefix})
        EXPECT_EQ(KStreamOptionsMotion::eOn, lOptions->GetOption(lOption));

    ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
    KVynNode* lRoot = vyntest::ChildNamed(*mScene, "C3D:optical");
    ASSERT_NE(nullptr, lRoot);
    vyntest::ReadTracks lRead = vyntest::TracksOf(lRoot);
    // The third point has no label and gets its index as four digits instead.
    ASSERT_EQ((std::vector<std::string>{"LFHD", "RFHD", "0002"}), lRead.mNames);
    EXPECT_STREQ("walk", mScene->GetCurrentTakeName());
    ASSERT_EQ(3u, lRead.mTracks[0].size());
    // The third frame is file frame 3, and 3 / 100 Hz is 0.03 s.
    EXPECT_NEAR(0.03, lRead.mTimes[0][2].GetSecondDouble(), 1e-9);
    // LFHD in the third frame is (12, 22, 32) mm. X is negated to -1.2 cm, the file's Z becomes
    // the height 3.2 and its Y the depth 2.2.
    EXPECT_NEAR(-1.2, lRead.mTracks[0][2][0], 1e-6);
    EXPECT_NEAR(3.2, lRead.mTracks[0][2][1], 1e-6);
    EXPECT_NEAR(2.2, lRead.mTracks[0][2][2], 1e-6);
    // Fourth value -0.5 is valid, -1 occluded (keeping frame 0's position,
    // option 6); 2 valid again.
    EXPECT_EQ(0.0, lRead.mTracks[1][0][3]);
    EXPECT_EQ(1.0, lRead.mTracks[1][1][3]);
    // The file holds 7 mm in this frame, which would be -0.7; the expected -0.1 is the 1 mm of the
    // frame before.
    EXPECT_NEAR(-0.1, lRead.mTracks[1][1][0], 1e-6);
    EXPECT_EQ(0.0, lRead.mTracks[2][2][3]);
    EXPECT_TRUE(MessageLog::Get().mEntries.empty());
}

// A MIPS file, every byte set here: header, parameter section with POINT,
// USED, LABELS and UNITS, and two frames of one integer-form point.
TEST_F(ViconReader, ReadsAMipsFileBuiltByteByByte) {
    // Three blocks of 512 bytes: the header, the parameters from byte 512 and the data from byte
    // 1024. Zeros fill what the arrays below do not cover.
    std::vector<uint8_t> lFile(3 * 512, 0);
    uint8_t const lHeader[] = {
        0x02, 0x50,              // parameter block 2, key
        0x00, 0x01,              // 1 point
        0x00, 0x00,              // no analog
        0x00, 0x0A,              // first frame 10
        0x00, 0x0B,              // last frame 11
        0x00, 0x00,              // gap
        0x3F, 0x00, 0x00, 0x00,  // scale 0.5
        0x00, 0x03,              // data at block 3
        0x00, 0x01,              // analog samples
        0x42, 0x48, 0x00, 0x00,  // 50 Hz
    };
    // Multi-byte values are stored high byte first, so 0x00, 0x0A is frame 10. The scale is
    // positive, which marks the integer form of the points.
    memcpy(lFile.data(), lHeader, sizeof lHeader);
    // A record is the name length, the group id (negative for the group itself, 0xFF being -1),
    // the name, an offset to the next record and the value. The offset counts from its own first
    // byte: for LABELS 2 for itself, 1 type, 1 dimension count, 2 dimensions, 4 characters and 1
    // description length make 0x0B.
    uint8_t const lParameters[] = {
        0x01, 0x50, 0x01, 86,                                    // section header, MIPS
        5, 0xFF, 'P', 'O', 'I', 'N', 'T', 0x00, 0x03, 0,         // group POINT, id 1
        4, 1, 'U', 'S', 'E', 'D', 0x00, 0x07, 2, 0, 0x00, 0x01, 0,  // USED = 1
        6, 1, 'L', 'A', 'B', 'E', 'L', 'S', 0x00, 0x0B, 0xFF, 2, 4, 1, 'H', 'E', 'A', 'D', 0,
        5, 1, 'U', 'N', 'I', 'T', 'S', 0x00, 0x07, 0xFF, 1, 2, 'c', 'm', 0,
        0, 0,
    };
    memcpy(lFile.data() + 512, lParameters, sizeof lParameters);
    // A point in integer form is four 16-bit words, 8 bytes, and negative coordinates are two's
    // complement: 0xFFF6 is -10.
    uint8_t const lFrames[] = {
        0x00, 0x14, 0xFF, 0xF6, 0x00, 0x04, 0x00, 0x00,  // (20, -10, 4), valid
        0x01, 0x00, 0x00, 0x02, 0x00, 0x06, 0x00, 0x80,  // (256, 2, 6), camera bit 7: invalid
    };
    memcpy(lFile.data() + 1024, lFrames, sizeof lFrames);
    // Cuts the data block right behind the second frame, to 1040 bytes, so the last point ends
    // with the file and no padding follows it.
    lFile.resize(1024 + sizeof lFrames);

    DirectRead lRead = ReadDirect(lFile);
    ASSERT_TRUE(lRead.mHeader);
    EXPECT_EQ(1, lRead.mMarkers);
    EXPECT_EQ(2, lRead.mFrames);
    EXPECT_EQ(50.0, lRead.mRate);
    // The start is the first frame over the rate: 10 / 50 Hz is 0.2 s.
    EXPECT_NEAR(0.2, lRead.mStart.GetSecondDouble(), 1e-9);
    // The scale handed out is 1.0 and not the header's 0.5. The file's factor shows in the
    // coordinates below, so applying it again to them would count it twice.
    EXPECT_EQ(1.0, lRead.mScale);
    EXPECT_EQ(std::vector<std::string>{"HEAD"}, lRead.mNames);
    EXPECT_DOUBLE_EQ(1.0, lRead.mUnit);  // centimetres
    ASSERT_EQ(2u, lRead.mPoints.size());
    // (20, -10, 4) x 0.5 cm -> scene (-10, 2, -5).
    EXPECT_DOUBLE_EQ(-10.0, lRead.mPoints[0][0][0]);
    EXPECT_DOUBLE_EQ(2.0, lRead.mPoints[0][0][1]);
    EXPECT_DOUBLE_EQ(-5.0, lRead.mPoints[0][0][2]);
    EXPECT_EQ(0.0, lRead.mPoints[0][0][3]);
    // An invalid point read this way still carries the coordinates from the file, -(256 x 0.5) =
    // -128. Its fourth value alone tells that it is occluded.
    EXPECT_DOUBLE_EQ(-128.0, lRead.mPoints[1][0][0]);
    EXPECT_EQ(1.0, lRead.mPoints[1][0][3]);
}

// Feeds one set of parameters after another to the file object and compares the whole list of
// names, so their count is checked too: there is one name per point, whatever LABELS holds.
TEST_F(ViconReader, LabelsTable) {
    struct Row {
        char const* mWhat;
        std::function<void(C3dBuilder&)> mParameters;
        int mPoints;
        bool mKeepPrefix;
        std::vector<std::string> mNames;
    };
    // Points without a usable row get their index as four digits. A prefix up to the first colon
    // is kept when USES_PREFIXES is not 0 and the caller asks for prefixes as well; if either is
    // lacking it is cut.
    Row const lRows[] = {
        {"padded rows", [](C3dBuilder& b) { b.Chars("LABELS", 1, {"LFHD", "RFHD"}, 8); }, 3, true,
         {"LFHD", "RFHD", "0002"}},
        {"more rows than points", [](C3dBuilder& b) { b.Chars("LABELS", 1, {"A", "B", "C"}); }, 2, true, {"A", "B"}},
        {"prefix kept", [](C3dBuilder& b) {
             b.Chars("LABELS", 1, {"Bob:LFHD"});
             b.Shorts("USES_PREFIXES", 1, {1});
         }, 1, true, {"Bob:LFHD"}},
        {"prefix with the parameter 0", [](C3dBuilder& b) {
             b.Chars("LABELS", 1, {"Bob:LFHD"});
             b.Shorts("USES_PREFIXES", 1, {0});
         }, 1, true, {"LFHD"}},
        {"prefix without the parameter", [](C3dBuilder& b) { b.Chars("LABELS", 1, {"Bob:LFHD"}); }, 1, true, {"LFHD"}},
        {"prefix with option 7 off", [](C3dBuilder& b) {
             b.Chars("LABELS", 1, {"Bob:LFHD"});
             b.Shorts("USES_PREFIXES", 1, {1});
         }, 1, false, {"LFHD"}},
        {"colons after the prefix", [](C3dBuilder& b) { b.Chars("LABELS", 1, {"a:b:c"}); }, 1, true, {"b:c"}},
        {"another group's LABELS", [](C3dBuilder& b) {
             // The group id decides whose parameter a record is: this LABELS has id 2, ANALOG, and
             // must not name the point.
             b.Group("ANALOG", 2);
             b.Chars("LABELS", 2, {"CH1"});
         }, 1, true, {"0000"}},
        {"POINT under another id", [](C3dBuilder& b) {
             // Two groups are called POINT here, ids 1 and 3, each with a LABELS of its own. The
             // names come from id 3 alone, and X1 is not used to fill in for the second point.
             b.Group("POINT", 3);
             b.Chars("LABELS", 3, {"X3"});
             b.Chars("LABELS", 1, {"X1"});
         }, 2, true, {"X3", "0001"}},
        {"one dimension: one row", [](C3dBuilder& b) { b.Chars("LABELS", 1, {"SOLO"}, -1, true); }, 1, true, {"SOLO"}},
        {"three dimensions: absent", [](C3dBuilder& b) {
             // The bytes are the type (0xFF, characters), the dimension count, the dimensions and
             // the values. LABELS is a table of row length by rows, so three dimensions have no
             // reading as names even though both characters are there.
             b.Record("LABELS", 1, {0xFF, 3, 2, 1, 1, 'A', 'B'}, "");
         }, 1, true, {"0000"}},
        {"a row with a terminator", [](C3dBuilder& b) {
             // A row of 4 characters ends early at its zero byte, so the C and D behind it are not
             // part of the name.
             b.Record("LABELS", 1, {0xFF, 2, 4, 1, 'A', 0, 'C', 'D'}, "");
         }, 1, true, {"A"}},
        {"a LABELS record five bytes short keeps its whole rows", [](C3dBuilder& b) {
             // The dimensions claim 8 x 3 = 24 characters and 19 follow. The first two rows are
             // complete and kept; the third has three of its eight characters and is replaced by
             // its number.
             b.Record("LABELS", 1, {0xFF, 2, 8, 3, 'L', 'F', 'H', 'D', ' ', ' ', ' ', ' ', 'R', 'F', 'H', 'D', ' ', ' ', ' ', ' ',
                                    'C', 'L', 'A'}, "");
         }, 3, true, {"LFHD", "RFHD", "0002"}},
        {"labels of numbers are not names", [](C3dBuilder& b) { b.Shorts("LABELS", 1, {65, 66}); }, 1, true, {"0000"}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        C3dBuilder lBuilder;
        lBuilder.mPointCount = lRow.mPoints;
        lBuilder.Group("POINT", 1);
        lRow.mParameters(lBuilder);
        // Adds one frame, a point for each the header counts.
        for (int i = 0; i < lRow.mPoints; ++i) lBuilder.Point(1, 2, 3, 0);
        DirectRead lRead = ReadDirect(lBuilder.Build(), lRow.mKeepPrefix);
        ASSERT_TRUE(lRead.mHeader);
        EXPECT_EQ(lRow.mNames, lRead.mNames);
    }

    // 300 points: the first 255 named from LABELS, the rest numbered.
    C3dBuilder lBuilder;
    // A dimension is one byte, so LABELS can hold 255 rows at most and 45 of the 300 points are
    // left without one.
    lBuilder.mPointCount = 300;
    lBuilder.mLastFrame = 0;  // no frames
    lBuilder.mFirstFrame = 1;
    std::vector<std::string> lLabels;
    for (int i = 0; i < 255; ++i) lLabels.push_back("M" + std::to_string(i));
    lBuilder.Group("POINT", 1);
    lBuilder.Chars("LABELS", 1, lLabels);
    // The file holds the 300 x 16 bytes of one frame although the header counts none; the names
    // alone are compared here.
    lBuilder.DataBytes(std::vector<uint8_t>(300 * 16, 0));
    DirectRead lRead = ReadDirect(lBuilder.Build());
    ASSERT_TRUE(lRead.mHeader);
    ASSERT_EQ(300u, lRead.mNames.size());
    EXPECT_EQ("M254", lRead.mNames[254]);
    EXPECT_EQ("0255", lRead.mNames[255]);
    EXPECT_EQ("0299", lRead.mNames[299]);
}

// Checks the factor twice, as GetUnitFactor reports it and as it arrives in a coordinate, so a
// factor that is read but not applied would be noticed.
TEST_F(ViconReader, UnitsTable) {
    struct Row {
        std::vector<std::string> mUnits;  // one UNITS parameter each
        double mFactor;
    };
    // The factor is centimetres per file unit. Millimetres, 0.1, stand in for a missing or unknown
    // unit, and case and a trailing blank do not matter. Two records add up rather than replace
    // each other: m and then cm give 0.1 x 1000 x 10 = 1000.
    Row const lRows[] = {
        {{}, 0.1}, {{"mm"}, 0.1}, {{"m"}, 100.0}, {{"M "}, 100.0}, {{"cm"}, 1.0}, {{"in"}, 2.54},
        {{"ft"}, 30.48}, {{"V"}, 0.1}, {{"Mm"}, 0.1}, {{"m", "cm"}, 1000.0},
    };
    for (Row const& lRow : lRows) {
        // Integer form, scale 0.1: a coordinate 10 is one file unit.
        C3dBuilder lBuilder(C3dBuilder::kDec);
        lBuilder.mScale = 0.1f;
        lBuilder.Group("POINT", 1);
        for (std::string const& lUnits : lRow.mUnits) lBuilder.Chars("UNITS", 1, {lUnits}, -1, true);
        lBuilder.Point(10, 0, 0, 0);
        DirectRead lRead = ReadDirect(lBuilder.Build());
        ASSERT_TRUE(lRead.mHeader);
        ASSERT_EQ(1u, lRead.mPoints.size());
        EXPECT_NEAR(lRow.mFactor, lRead.mUnit, 1e-12) << (lRow.mUnits.empty() ? "none" : lRow.mUnits[0]);
        // The value is negative because the file's X is negated on its way to the scene. The
        // tolerance grows with the factor, since the error of the 32-bit scale 0.1f grows with it.
        EXPECT_NEAR(-lRow.mFactor, lRead.mPoints[0][0][0], 1e-5 * lRow.mFactor);
    }
}

TEST_F(ViconReader, ScreenAxesTable) {
    struct Row {
        char const* mX;
        char const* mY;
        int mAxis[3];
        double mScene[3];  // of C3D (1, 2, 3)
    };
    // Axis codes are 1 to 3 for X to Z, with a sign. File coordinate i goes to scene axis
    // |mAxis[i]| with that sign, and the file's X is negated besides. For {2, 3, 1} the X of 1
    // goes to scene Y as -1, Y to scene Z as 2 and Z to scene X as 3. The plus sign may be left
    // out, small letters count, and unreadable values fall back to X and Z.
    Row const lRows[] = {
        {nullptr, nullptr, {1, 3, 2}, {-1, 3, 2}},
        {"+X", "+Z", {1, 3, 2}, {-1, 3, 2}},
        {"X", "Z", {1, 3, 2}, {-1, 3, 2}},
        {"-X", "+Z", {-1, 3, 2}, {1, 3, 2}},
        {"+X", "+Y", {1, 2, 3}, {-1, 2, 3}},
        {"+Y", "+Z", {2, 3, 1}, {3, -1, 2}},
        {"+X", "-Z", {1, -3, 2}, {-1, 3, -2}},
        {"+Q", "+", {1, 3, 2}, {-1, 3, 2}},
        {"x", "y", {1, 2, 3}, {-1, 2, 3}},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(std::string(lRow.mX ? lRow.mX : "-") + " " + (lRow.mY ? lRow.mY : "-"));
        C3dBuilder lBuilder;
        lBuilder.Group("POINT", 1);
        // Without a string the parameter is left out of the file, which the first row needs to see
        // the defaults.
        if (lRow.mX) lBuilder.Chars("X_SCREEN", 1, {lRow.mX}, -1, true);
        if (lRow.mY) lBuilder.Chars("Y_SCREEN", 1, {lRow.mY}, -1, true);
        // There is no UNITS record, so these millimetres are the (1, 2, 3) cm that mScene is
        // written for.
        lBuilder.Point(10, 20, 30, 0);
        DirectRead lRead = ReadDirect(lBuilder.Build());
        ASSERT_TRUE(lRead.mHeader);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(lRow.mAxis[i], lRead.mAxis[i]) << i;
        ASSERT_EQ(1u, lRead.mPoints.size());
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lRow.mScene[i], lRead.mPoints[0][0][i], 1e-6) << i;
    }
}

TEST_F(ViconReader, TimeCodesMoveTheStart) {
    for (bool lWithCode : {false, true}) {
        C3dBuilder lBuilder;
        lBuilder.Group("POINT", 1);
        lBuilder.Group("TRIAL", 2);
        if (lWithCode) {
            // The third value counts seconds: 1 s on top of the first frame's 0.01 s gives 1.01.
            // The fifth value, 99, has no effect.
            lBuilder.Shorts("TIMECODES", 2, {0, 0, 1, 0, 99});
            lBuilder.Shorts("TIMECODES", 2, {0, 5, 0, 0});  // only the first counts
        }
        // A name that is merely close to TIMECODES must not move the start; were it taken, the
        // first pass would not stay at 0.01.
        lBuilder.Shorts("TIMECODE", 2, {9, 9, 9, 9});
        lBuilder.Point(1, 2, 3, 0);
        std::string lPath = Write(lBuilder.Build(), "timed.c3d");
        KVynReaderVicon lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrReadervicon lOptions = OwnReadervicon(lReader.GetReadOptions(true));
        ASSERT_TRUE(lOptions);
        EXPECT_NEAR(lWithCode ? 1.01 : 0.01, lOptions->GetStart().GetSecondDouble(), 1e-9);
        // The walk left the file where it was: the read still works.
        ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
        KVynTakeInfo* lInfo = mScene->GetTakeInfo("timed");
        ASSERT_NE(nullptr, lInfo);
        EXPECT_NEAR(lWithCode ? 1.01 : 0.01, lInfo->mLocalTimeSpanStart.GetSecondDouble(), 1e-9);
        // Both passes read a take called "timed", so the second needs a new scene to be sure its
        // take info is not the one left by the first.
        mManager.DestroyKVynScene(mScene, true);
        mScene = mManager.CreateKVynScene();
    }
}

TEST_F(ViconReader, HostileHeadersAndRecords) {
    // A node already in the scene lets the dumps show whether a refused read removed or changed
    // anything, not just whether it added something.
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    std::string const lBefore = vyntest::DumpScene(*mScene);
    struct Row {
        char const* mWhat;
        std::function<void(C3dBuilder&)> mEdit;
    };
    Row const lRows[] = {
        {"parameter block 0", [](C3dBuilder& b) { b.mParameterBlock = 0; b.mDataStart = 2; }},
        {"no points", [](C3dBuilder& b) { b.mPointCount = 0; }},
        {"more points than bytes", [](C3dBuilder& b) { b.mPointCount = 65535; }},
        {"more frames than bytes", [](C3dBuilder& b) { b.mLastFrame = 65535; }},
        {"data start 0", [](C3dBuilder& b) { b.mPatchDataStartWord = 0; }},
        {"data start past the end", [](C3dBuilder& b) { b.mPatchDataStartWord = 0xFFFF; }},
        {"wrong key", [](C3dBuilder& b) { b.mKey = 0x00; }},
        {"analog values the frames lack", [](C3dBuilder& b) { b.mAnalogCount = 500; }},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        // The file is sound until mEdit changes it, so a refusal comes from that one change.
        C3dBuilder lBuilder = PointFile(C3dBuilder::kIntel, {"A", "B"}, {{{1, 2, 3, 0}, {4, 5, 6, 0}}, {{1, 2, 3, 0}, {4, 5, 6, 0}}});
        lRow.mEdit(lBuilder);
        std::string lPath = Write(lBuilder.Build(), "hostile.c3d");
        KVynReaderVicon lReader(mManager);
        // Opening succeeds even for these files; the content is first judged when the options or
        // the scene are read.
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        EXPECT_EQ(nullptr, OwnReadervicon(lReader.GetReadOptions(true)).get());
        EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
        // Read is tried as well, with options made by hand, because it must refuse the file on its
        // own and not rely on the caller having seen GetReadOptions fail. Two frames are what the
        // sound file has.
        OptionsPtrReadervicon lOptions = OwnReadervicon(KStreamOptionsMotionCreate());
        lOptions->SetFrameCount(2);
        EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
        EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
    }

    // Records whose values do not fit, a name of 127 bytes, a size product
    // past 32 bits: read around, with a warning; non-finite points occluded.
    C3dBuilder lBuilder =
        PointFile(C3dBuilder::kIntel, {}, {{{1, 2, 3, 0}, {NAN, 0, 0, 0}}, {{2, 2, 3, 0}, {5, 5, 5, 0}}, {{2, 2, 3, 0}, {0, INFINITY, 0, 0}}});
    // 127 is the longest name a signed length byte can give. Its value is well formed, so the walk
    // has to get past the name alone.
    lBuilder.Record(std::string(127, 'L').c_str(), 1, {0xFF, 1, 3, 'x', 'y', 'z'}, "");
    // The four dimensions claim 255 x 255 x 255 x 255 = 4228250625 characters, more than a signed
    // 32-bit int holds, and a single byte follows.
    lBuilder.Record("HUGE", 1, {0xFF, 4, 255, 255, 255, 255, 'x'}, "");
    lBuilder.Record("LABELS", 1, {0xFF, 3, 2, 1, 1, 'A', 'B'}, "");
    // Stands last on purpose: the unit is found only if the walk kept its place through the odd
    // records. Were it lost, the millimetre default would turn the -1.0 expected below into -0.1.
    lBuilder.Chars("UNITS", 1, {"cm"}, -1, true);
    std::string lPath = Write(lBuilder.Build(), "odd.c3d");
    KVynReaderVicon lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrReadervicon lOptions = OwnReadervicon(lReader.GetReadOptions(true));
    ASSERT_TRUE(lOptions);
    lOptions->SetMessageCallback(1, MessageLog::Record);
    ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
    EXPECT_EQ("", vyntest::CheckScene(*mScene));
    vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*mScene, "C3D:optical"));
    ASSERT_EQ((std::vector<std::string>{"0000", "0001"}), lRead.mNames);
    EXPECT_NEAR(-1.0, lRead.mTracks[0][0][0], 1e-6);  // UNITS cm after the odd records
    ASSERT_EQ(3u, lRead.mTracks[1].size());
    // The NaN is in the first frame, where there is no earlier valid position to hold, so only the
    // occlusion is checked.
    EXPECT_EQ(1.0, lRead.mTracks[1][0][3]);
    EXPECT_EQ(0.0, lRead.mTracks[1][1][3]);
    EXPECT_EQ(1.0, lRead.mTracks[1][2][3]);
    EXPECT_NEAR(-5.0, lRead.mTracks[1][2][0], 1e-6);  // the last valid position
    // One warning sums up the whole read. Its two points are the NaN of the first frame and the
    // infinity of the third.
    ASSERT_EQ(1u, MessageLog::Get().mEntries.size());
    EXPECT_EQ("Warning", MessageLog::Get().mEntries[0].mCaption);
    EXPECT_NE(std::string::npos, MessageLog::Get().mEntries[0].mText.find("odd.c3d"));
    EXPECT_NE(std::string::npos, MessageLog::Get().mEntries[0].mText.find("2 parameter value(s)"));
    EXPECT_NE(std::string::npos, MessageLog::Get().mEntries[0].mText.find("2 point(s)"));
}

TEST_F(ViconReader, AFileCutAnywhere) {
    C3dBuilder lBuilder = PointFile(C3dBuilder::kDec, {"A", "B"},
                                    {{{1, 2, 3, 0}, {4, 5, 6, 0}}, {{1, 2, 3, 0}, {4, 5, 6, 0}}});
    std::vector<uint8_t> const lBytes = lBuilder.Build();
    mScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
    std::string const lBefore = vyntest::DumpScene(*mScene);
    // At each block boundary, inside the header, the parameters and a record.
    for (size_t lCut : {size_t(0), size_t(1), size_t(300), size_t(511), size_t(512), size_t(515), size_t(530),
                        size_t(1023), size_t(1024), size_t(1040), lBytes.size() - 1}) {
        SCOPED_TRACE(lCut);
        // Keeps the first lCut bytes; a cut of 0 leaves an empty file, and the last one in the
        // list takes a single byte from the final point.
        std::string lPath = Write(std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + static_cast<long>(lCut)), "cut.c3d");
        KVynReaderVicon lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrReadervicon lOptions = OwnReadervicon(lReader.GetReadOptions(true));
        // GetReadOptions may notice the cut or not. If it does, options made by hand take the
        // place of the missing ones, so that Read is reached for every cut and has to fail by
        // itself.
        if (!lOptions) {
            EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
            lOptions = OwnReadervicon(KStreamOptionsMotionCreate());
            lOptions->SetFrameCount(2);
        }
        EXPECT_FALSE(lReader.Read(*mScene, lOptions.get()));
        EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
        EXPECT_EQ(lBefore, vyntest::DumpScene(*mScene));
    }
    // The whole file reads; the reading left it as it was.
    std::string lPath = Write(lBytes, "whole.c3d");
    KVynReaderVicon lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrReadervicon lOptions = OwnReadervicon(lReader.GetReadOptions(true));
    ASSERT_TRUE(lOptions);
    EXPECT_TRUE(lReader.Read(*mScene, lOptions.get()));
    EXPECT_EQ(lBytes, vyntest::ReadBytes(lPath));
}

// The same read through the front class, in the order it is used: initialize, choose the format,
// open, fetch options, import, release, close.
TEST_F(ViconReader, ThroughTheImporter) {
    C3dBuilder lBuilder = PointFile(C3dBuilder::kIntel, {"Top"}, {{{10, 0, 0, 0}}});
    std::string lPath = Write(lBuilder.Build(), "front.c3d");
    KVynImporter lImporter(mManager);
    ASSERT_TRUE(lImporter.Initialize(lPath.c_str()));
    lImporter.SetFileFormat(KVynImporter::kViconC3d);
    ASSERT_TRUE(lImporter.FileOpen());
    KStreamOptions* lOptions = lImporter.GetImportOptions(KVynImporter::kParseFile);
    ASSERT_NE(nullptr, lOptions);
    ASSERT_TRUE(lImporter.Import(*mScene, lOptions));
    // These options go back to the importer that gave them out, so they are not wrapped in
    // OwnReadervicon, which would destroy them a second time.
    lImporter.ReleaseImportOptions(lOptions);
    lImporter.FileClose();
    vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*mScene, "C3D:optical"));
    EXPECT_EQ(std::vector<std::string>{"Top"}, lRead.mNames);
}

// Damaged copies of built files: success or error 0, never a crash; the
// scene stays sound, and a failed read leaves it as it was.
TEST_F(ViconReader, SeededDamage) {
    std::vector<std::vector<uint8_t>> lGoldens;
    // One sound file for each of the three processor layouts, with prefixes, units, an axis and a
    // time code in it, so that damage can hit those records too.
    for (int lProcessor = 1; lProcessor <= 3; ++lProcessor) {
        C3dBuilder lBuilder = PointFile(lProcessor, {"A:x", "B"},
                                        {{{1, 2, 3, 0}, {4, 5, 6, -1}}, {{7, 8, 9, 0}, {1, 1, 1, 0}}});
        lBuilder.Shorts("USES_PREFIXES", 1, {1});
        lBuilder.Chars("UNITS", 1, {"cm"}, -1, true);
        lBuilder.Chars("X_SCREEN", 1, {"-Y"}, -1, true);
        lBuilder.Group("TRIAL", 2);
        lBuilder.Shorts("TIMECODES", 2, {0, 0, 1, 2});
        if (lProcessor == 2) lBuilder.mScale = 0.5f;  // integer form
        lGoldens.push_back(lBuilder.Build());
    }
    // A fixed seed makes the rounds the same in each run, so a failing round can be repeated.
    std::mt19937 lRandom(120105u);
    int lRead = 0, lRefused = 0;
    for (std::vector<uint8_t> const& lGolden : lGoldens) {
        for (int lRound = 0; lRound < 120; ++lRound) {
            std::vector<uint8_t> lBytes = lGolden;
            int const lEdits = 1 + static_cast<int>(lRandom() % 6);
            // A cut at offset 0 empties the file; the loop then has to stop, because the modulo by
            // the size would divide by zero.
            for (int e = 0; e < lEdits && !lBytes.empty(); ++e) {
                size_t const lAt = lRandom() % lBytes.size();
                switch (lRandom() % 5) {
                    case 0: lBytes[lAt] = static_cast<uint8_t>(lRandom()); break;
                    case 1: lBytes[lAt] ^= static_cast<uint8_t>(1u << (lRandom() % 8)); break;
                    case 2: lBytes[lAt] = lRandom() % 2 ? 0xFF : 0x00; break;
                    // Gives 0x7F, 0x80 or 0x81, the values where a signed byte turns from 127 to
                    // -128; name lengths and group ids are such bytes.
                    case 3: lBytes[lAt] = static_cast<uint8_t>(0x7F + lRandom() % 3); break;
                    default: lBytes.resize(lAt); break;
                }
            }
            std::string lPath = Write(lBytes, "d" + std::to_string(lRound) + ".c3d");
            // Each round has its own scene, so what one damaged file put there cannot hide or
            // cause a difference in the next.
            KVynScene* lScene = mManager.CreateKVynScene();
            lScene->GetRootNode()->AddChild(mManager.CreateKVynNode("Kept"));
            std::string const lBefore = vyntest::DumpScene(*lScene);
            KVynReaderVicon lReader(mManager);
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
            OptionsPtrReadervicon lOptions = OwnReadervicon(lReader.GetReadOptions(true));
            if (!lOptions) {
                EXPECT_EQ(KVynReader::eFileCorrupted, lReader.GetLastErrorID());
                lOptions = OwnReadervicon(KStreamOptionsMotionCreate());
                lOptions->SetFrameCount(2);
            }
            // Damage may hit bytes that do not matter or merely change a value, so success is
            // allowed. The imported data is then not compared, and only the soundness of the scene
            // is checked below.
            if (lReader.Read(*lScene, lOptions.get())) {
                ++lRead;
            } else {
                ++lRefused;
                EXPECT_EQ(lBefore, vyntest::DumpScene(*lScene));
            }
            EXPECT_EQ("", vyntest::CheckScene(*lScene)) << lRound;
            mManager.DestroyKVynScene(lScene, true);
            // The three sound files share the names d0 to d119, and removing each copy keeps the
            // 360 rounds from piling up in the directory.
            remove(lPath.c_str());
        }
    }
    // Both outcomes must occur; if all rounds were refused, or none, the damage would be testing
    // only one path.
    EXPECT_GT(lRead, 0);
    EXPECT_GT(lRefused, 0);
}
