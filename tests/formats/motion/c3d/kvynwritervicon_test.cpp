// The C3D writer on the marker motion base: the bytes of a written file,
// both point forms, what the 16-bit fields refuse, names and LABELS rows
// that do not fit, failed writes, and round trips through the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/motion/c3d/kvynreadervicon.h"
#include "formats/motion/c3d/kvynwritervicon.h"
#include "formats/motion/common/kstreamoptionsmotion.h"
#include "fronts/kvynexporter.h"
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

using OptionsPtrWritervicon = std::unique_ptr<KStreamOptionsMotion, void (*)(KStreamOptionsMotion*)>;

// Used for the options of the writer and, in the round trips, for those of the reader. The cast
// expects motion options, a null stays null, and the deleter ends them with Destroy(0).
OptionsPtrWritervicon OwnWritervicon(KStreamOptions* pOptions) {
    return OptionsPtrWritervicon(static_cast<KStreamOptionsMotion*>(pOptions), [](KStreamOptionsMotion* p) {
        if (p) p->Destroy(0);
    });
}

// Header words are counted from 1 and stored low byte first: word 9 is bytes 16 and 17. The size
// is not checked, so callers must know that the file is long enough.
int Word(std::vector<uint8_t> const& pBytes, int pWord) {
    return pBytes[static_cast<size_t>(2 * (pWord - 1))] | (pBytes[static_cast<size_t>(2 * (pWord - 1) + 1)] << 8);
}

// The offset of the first record of the parameter section named pName.
size_t FindRecord(std::vector<uint8_t> const& pBytes, std::string const& pName) {
    // The parameter section is taken to start at block 2, byte 512, and its first record follows
    // the four bytes of the section header.
    size_t lAt = 512 + 4;
    while (lAt + 2 < pBytes.size() && pBytes[lAt] != 0) {
        int lLength = static_cast<int8_t>(pBytes[lAt]);
        // A negative length is that of a locked name, and its magnitude still counts the
        // characters.
        if (lLength < 0) lLength = -lLength;
        std::string lName(pBytes.begin() + static_cast<long>(lAt + 2), pBytes.begin() + static_cast<long>(lAt + 2 + lLength));
        if (lName == pName) return lAt;
        size_t lNext = lAt + 2 + static_cast<size_t>(lLength);
        // The offset counts from its own first byte. For USED the name ends at lAt + 6 and the
        // offset 7 leads to lAt + 13, the next record.
        lAt = lNext + (pBytes[lNext] | (pBytes[lNext + 1] << 8));
    }
    // 0 can mean "not found" because records start at byte 516. Callers must test for it before
    // they index with the result.
    return 0;
}

// Pairs a scene with WriteScene, which makes a writer for one file and keeps its last error in the
// fixture, since the writer is gone when the test looks at it. The shared message log is cleared
// around each test so that entries can be counted.
class ViconWriter : public ::testing::Test {
protected:
    void SetUp() override {
        MessageLog::Clear();
        mScene = mManager.CreateKVynScene();
    }
    void TearDown() override { MessageLog::Clear(); }

    // Writes the scene with the writer's defaults and the given changes.
    bool WriteScene(std::string const& pPath, int pFrames, double pRate, KTime pStart,
                    std::function<void(KStreamOptionsMotion&)> const& pEdit = nullptr) {
        KVynWriterVicon lWriter(mManager);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns bool.
        EXPECT_TRUE(lWriter.FileCreate(pPath.c_str()));
        OptionsPtrWritervicon lOptions = OwnWritervicon(lWriter.GetWriteOptions());
        lOptions->SetStart(pStart);
        lOptions->SetFrameCount(pFrames);
        lOptions->SetTimeMode(0, pRate);
        lOptions->SetMessageCallback(1, MessageLog::Record);
        // Runs after the settings above, so a test can override any of them.
        if (pEdit) pEdit(*lOptions);
        bool lOk = lWriter.Write(*mScene, lOptions.get());
        // The error and its text are taken before FileClose, so that they are those of the write;
        // the text is copied because the writer ends with this function.
        mLastError = lWriter.GetLastErrorID();
        mLastErrorText = lWriter.GetLastErrorString();
        EXPECT_TRUE(lWriter.FileClose());
        return lOk;
    }

    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    int mLastError = -1;
    std::string mLastErrorText;
};

}  // namespace

TEST_F(ViconWriter, WritesADecFloatFile) {
    // Two nodes A and B at 30 fps, 10 frames from 0.
    vyntest::MarkerTracks lTracks(2);
    // A stands still and B moves, with B occluded in frame 4, so that the place of one fourth
    // value in the data can be checked.
    for (int f = 0; f < 10; ++f) {
        lTracks[0].push_back(KVynVector4(1, 2, 3, 0));
        lTracks[1].push_back(KVynVector4(f, -f, 0.5, f == 4 ? 1.0 : 0.0));
    }
    vyntest::BuildMarkerScene(mManager, *mScene, {"Actor:A", "B"}, lTracks, "t", KTime(0), 30.0);
    // The description and the default options are available without a file being created.
    KVynWriterVicon lProbe(mManager);
    EXPECT_EQ("Vicon C3D File Exporter", std::string(lProbe.GetDescription()));
    OptionsPtrWritervicon lDefaults = OwnWritervicon(lProbe.GetWriteOptions());
    EXPECT_EQ(KStreamOptionsMotion::eOn, lDefaults->GetOption(KStreamOptionsMotion::eUnusedSegments));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lDefaults->GetOption(KStreamOptionsMotion::eExportGapsAsValidData));
    EXPECT_EQ(KStreamOptionsMotion::eOn, lDefaults->GetOption(KStreamOptionsMotion::eExportC3DRealFormat));
    EXPECT_EQ(KStreamOptionsMotion::eOff, lDefaults->GetOption(KStreamOptionsMotion::eExportFromGlobalPosition));

    std::string lPath = mDir.File("ab.c3d");
    ASSERT_TRUE(WriteScene(lPath, 10, 30.0, KTime(0)));
    EXPECT_TRUE(MessageLog::Get().mEntries.empty());
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
    // The checks below index up to byte 515 without looking at the size, so a shorter file must
    // stop the test here.
    ASSERT_GE(lBytes.size(), 1024u);
    EXPECT_EQ(0x5002, Word(lBytes, 1));
    EXPECT_EQ(2, Word(lBytes, 2));
    EXPECT_EQ(0, Word(lBytes, 3));
    // Frame numbers are the start time times the rate, so a start of 0 is frame 0 and ten frames
    // end at 9.
    EXPECT_EQ(0, Word(lBytes, 4));
    EXPECT_EQ(9, Word(lBytes, 5));
    // This is -1.0 as a DEC float. The negative scale marks the points as floats; integer points
    // have a positive one.
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0xC0, 0, 0}), std::vector<uint8_t>(lBytes.begin() + 12, lBytes.begin() + 16));
    EXPECT_EQ(1, Word(lBytes, 10));
    EXPECT_EQ(C3dBuilder::FloatBytes(C3dBuilder::kDec, 30.0f), std::vector<uint8_t>(lBytes.begin() + 20, lBytes.begin() + 24));
    EXPECT_EQ(12345, Word(lBytes, 150));
    EXPECT_EQ((std::vector<uint8_t>{1, 0x50, 8, 0x55}), std::vector<uint8_t>(lBytes.begin() + 512, lBytes.begin() + 516));

    // Word 9 and POINT:DATA_START both name the first data block.
    int const lDataStart = Word(lBytes, 9);
    EXPECT_EQ(3, lDataStart);
    size_t lRecord = FindRecord(lBytes, "DATA_START");
    ASSERT_NE(0u, lRecord);
    // 14 is 1 length, 1 group id, 10 letters of DATA_START and 2 offset bytes; the type, the
    // dimension count and the value follow.
    EXPECT_EQ(2, lBytes[lRecord + 14]);  // type 2, dimension count 0
    EXPECT_EQ(0, lBytes[lRecord + 15]);
    EXPECT_EQ(lDataStart, lBytes[lRecord + 16] | (lBytes[lRecord + 17] << 8));
    lRecord = FindRecord(lBytes, "USED");
    ASSERT_NE(0u, lRecord);
    // The whole record: 4 letters, group 1, offset 7, type 2, no dimensions, the value 2 low byte
    // first and an empty description.
    EXPECT_EQ((std::vector<uint8_t>{4, 1, 'U', 'S', 'E', 'D', 7, 0, 2, 0, 2, 0, 0}),
              std::vector<uint8_t>(lBytes.begin() + static_cast<long>(lRecord), lBytes.begin() + static_cast<long>(lRecord) + 13));
    // LABELS rows as long as the longest name and a blank; the subject
    // prefix stays, and SUBJECTS:USES_PREFIXES says so.
    lRecord = FindRecord(lBytes, "LABELS");
    ASSERT_NE(0u, lRecord);
    // 10 is 2 bytes in front, the 6 letters of LABELS and the offset. The row length 8 is the 7
    // characters of "Actor:A" plus one blank, and "B" is filled up with blanks to the same length.
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 2, 8, 2, 'A', 'c', 't', 'o', 'r', ':', 'A', ' ', 'B', ' '}),
              std::vector<uint8_t>(lBytes.begin() + static_cast<long>(lRecord) + 10, lBytes.begin() + static_cast<long>(lRecord) + 24));
    lRecord = FindRecord(lBytes, "USES_PREFIXES");
    ASSERT_NE(0u, lRecord);
    // 13 letters and group id 2, so the parameter hangs on another group than POINT, which is 1.
    EXPECT_EQ((std::vector<uint8_t>{13, 2}), std::vector<uint8_t>(lBytes.begin() + static_cast<long>(lRecord),
                                                                  lBytes.begin() + static_cast<long>(lRecord) + 2));
    for (char const* lName : {"POINT", "FRAMES", "SCALE", "RATE", "X_SCREEN", "Y_SCREEN", "UNITS", "DESCRIPTIONS"})
        EXPECT_NE(0u, FindRecord(lBytes, lName)) << lName;

    // (1, 2, 3) cm is written (-10, 30, 20) mm, valid; B occluded in frame 4.
    size_t const lData = static_cast<size_t>(lDataStart - 1) * 512;
    // 10 frames of 2 points of 16 bytes each, 320 bytes, end the file exactly; no padding follows
    // the data.
    ASSERT_EQ(lData + 10 * 2 * 16, lBytes.size());
    std::vector<uint8_t> lExpected;
    for (float v : {-10.0f, 30.0f, 20.0f, 0.0f}) C3dBuilder::Float(lExpected, C3dBuilder::kDec, v);
    EXPECT_EQ(lExpected, std::vector<uint8_t>(lBytes.begin() + static_cast<long>(lData), lBytes.begin() + static_cast<long>(lData) + 16));
    // Frame 4 has 4 x 2 points before it and B is its second point, so the point starts 9 x 16
    // bytes into the data; its fourth float lies 12 bytes further on.
    size_t const lOccluded = lData + (4 * 2 + 1) * 16 + 12;
    EXPECT_EQ(C3dBuilder::FloatBytes(C3dBuilder::kDec, -1.0f),
              std::vector<uint8_t>(lBytes.begin() + static_cast<long>(lOccluded), lBytes.begin() + static_cast<long>(lOccluded) + 4));
}

TEST_F(ViconWriter, RoundTripsInBothForms) {
    std::vector<std::string> const lNames = {"Hip", "Toe"};
    vyntest::MarkerTracks lTracks(2);
    for (int f = 0; f < 8; ++f) {
        lTracks[0].push_back(KVynVector4(1.5 + f * 0.125, 90.0 - f, -2.0 + f * 0.01, 0.0));
        // Toe is occluded in frames 2 and 3, two in a row, so the held position has to last for
        // more than one frame.
        lTracks[1].push_back(KVynVector4(-10.0 * f, 0.3 * f, 123.4, f == 2 || f == 3 ? 1.0 : 0.0));
    }
    KTime lStart;
    lStart.SetSecondDouble(0.5);
    vyntest::BuildMarkerScene(mManager, *mScene, lNames, lTracks, "walk", lStart, 30.0);

    for (bool lReal : {true, false}) {
        SCOPED_TRACE(lReal ? "floats" : "integers");
        std::string lPath = mDir.File(lReal ? "walk.c3d" : "walkint.c3d");
        ASSERT_TRUE(WriteScene(lPath, 8, 30.0, lStart, [lReal](KStreamOptionsMotion& o) {
            o.SetOption(KStreamOptionsMotion::eExportC3DRealFormat, lReal ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
        }));
        std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
        EXPECT_EQ(15, Word(lBytes, 4));  // 0.5 s at 30 fps
        // The last frame is counted in: 15 + 8 - 1 = 22.
        EXPECT_EQ(22, Word(lBytes, 5));
        if (!lReal) {
            // Bytes 12 to 15 are the scale. Its sign bit is clear here, unlike in the -1.0 of the
            // float form, and that is how the reader tells integer points.
            EXPECT_EQ((std::vector<uint8_t>{0x14, 0x3F, 0xBE, 0x60}), std::vector<uint8_t>(lBytes.begin() + 12, lBytes.begin() + 16));
        }

        KVynScene* lBack = mManager.CreateKVynScene();
        KVynReaderVicon lReader(mManager);
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        OptionsPtrWritervicon lOptions = OwnWritervicon(lReader.GetReadOptions(true));
        ASSERT_TRUE(lOptions);
        EXPECT_EQ(8, lOptions->GetFrameCount());
        EXPECT_NEAR(0.5, lOptions->GetStart().GetSecondDouble(), 1e-9);
        // The file stores just the rate; the reader has to find the matching time mode from 30.0.
        EXPECT_EQ(KTime::kFrames30, lOptions->GetTimeMode());
        ASSERT_TRUE(lReader.Read(*lBack, lOptions.get()));
        EXPECT_EQ("", vyntest::CheckScene(*lBack));
        vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*lBack, "C3D:optical"));
        ASSERT_EQ(lNames, lRead.mNames);
        // Floats hold about 7 digits of millimetres; integers are cut to
        // steps of 0.1449 mm.
        double const lTolerance = lReal ? 1e-4 : 0.01449003;
        for (int m = 0; m < 2; ++m) {
            ASSERT_EQ(8u, lRead.mTracks[m].size());
            for (int f = 0; f < 8; ++f) {
                SCOPED_TRACE(std::to_string(m) + "/" + std::to_string(f));
                EXPECT_NEAR(0.5 + f / 30.0, lRead.mTimes[m][f].GetSecondDouble(), 1e-9);
                // The reader's default options replace an occluded position by the last valid one,
                // so frames 2 and 3 come back with the position of frame 1. The 1 is tied to those
                // two frames; moving the gap in the track means changing it here.
                int const lFrom = lTracks[m][f][3] > 0.5 ? 1 : f;
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(lTracks[m][lFrom][c], lRead.mTracks[m][f][c], lTolerance);
                EXPECT_EQ(lTracks[m][f][3], lRead.mTracks[m][f][3]);
            }
        }
        mManager.DestroyKVynScene(lBack, true);
    }
}

TEST_F(ViconWriter, RefusesWhatSixteenBitsCannotHold) {
    // Two nodes: a single selected child of the root would be the export
    // root itself.
    vyntest::BuildMarkerScene(mManager, *mScene, {"A", "B"},
                              {{KVynVector4(1, 2, 3, 0), KVynVector4(600, 2, 3, 0)}, {KVynVector4(0, 0, 0, 0)}}, "t",
                              KTime(0), 30.0);
    struct Row {
        char const* mWhat;
        double mStart;
        int mFrames;
        bool mReal;
        bool mOk;
    };
    // The frame numbers are unsigned 16-bit fields: 65535 still fits, but a second frame after it
    // would be 65536. A start of -1 s would be frame -30.
    Row const lRows[] = {
        {"first frame 65535", 65535 / 30.0, 1, true, true},
        {"first frame past 16 bits", 3000.0, 1, true, false},  // frame 90000
        {"last frame past 16 bits", 65535 / 30.0, 2, true, false},
        {"negative start", -1.0, 1, true, false},
        // 600 cm is 6000 mm, past 32767 steps of 0.1449 mm: the integer
        // form takes a larger scale instead of failing.
        {"integer point past 4.75 m", 0.0, 2, false, true},
        {"the same point as a float", 0.0, 2, true, true},
    };
    for (Row const& lRow : lRows) {
        SCOPED_TRACE(lRow.mWhat);
        std::string lPath = mDir.File("range.c3d");
        KTime lStart;
        lStart.SetSecondDouble(lRow.mStart);
        // The lambda holds lRow by reference, which is fine as WriteScene calls it before it
        // returns.
        bool lOk = WriteScene(lPath, lRow.mFrames, 30.0, lStart, [&lRow](KStreamOptionsMotion& o) {
            o.SetOption(KStreamOptionsMotion::eExportC3DRealFormat, lRow.mReal ? KStreamOptionsMotion::eOn : KStreamOptionsMotion::eOff);
        });
        EXPECT_EQ(lRow.mOk, lOk);
        if (!lRow.mOk) {
            // The error id is a general one, so the text has to name C3D for the user to learn
            // what went wrong.
            EXPECT_EQ(KVynWriter::eUnidentifiedError, mLastError);
            EXPECT_NE(std::string::npos, mLastErrorText.find("C3D")) << mLastErrorText;
        }
        // The float row is covered by the round trip test; this one looks at the precision left
        // after the scale was enlarged, where both small and large coordinates share the coarser
        // step.
        if (lRow.mOk && !lRow.mReal) {
            // The point comes back within one step of the scale the data
            // needs: 6000 mm over about 32000 steps, 0.01875 cm.
            double const lStep = 0.01875;
            KVynScene* lBack = mManager.CreateKVynScene();
            KVynReaderVicon lReader(mManager);
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
            OptionsPtrWritervicon lOptions = OwnWritervicon(lReader.GetReadOptions(true));
            ASSERT_TRUE(lReader.Read(*lBack, lOptions.get()));
            vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*lBack, "C3D:optical"));
            ASSERT_EQ(2u, lRead.mTracks.size());
            ASSERT_EQ(2u, lRead.mTracks[0].size());
            // The second frame of A, the point that would need about 41400 steps at 0.1449 mm.
            EXPECT_NEAR(600.0, lRead.mTracks[0][1][0], lStep);
            EXPECT_NEAR(2.0, lRead.mTracks[0][1][1], lStep);
            EXPECT_NEAR(3.0, lRead.mTracks[0][1][2], lStep);
            mManager.DestroyKVynScene(lBack, true);
        }
    }
}

TEST_F(ViconWriter, NamesAndLabelRowsThatDoNotFit) {
    // 258 nodes, the first with a name of 300 characters.
    std::vector<std::string> lNames;
    vyntest::MarkerTracks lTracks;
    for (int i = 0; i < 258; ++i) {
        lNames.push_back(i == 0 ? std::string(300, 'N') : "M" + std::to_string(i));
        // X is the node's index, so a point that came back under another index would show.
        lTracks.push_back({KVynVector4(i, 0, 0, 0), KVynVector4(i + 1, 1, 0, 0)});
    }
    vyntest::BuildMarkerScene(mManager, *mScene, lNames, lTracks, "many", KTime(0), 30.0);
    std::string lPath = mDir.File("many.c3d");
    ASSERT_TRUE(WriteScene(lPath, 2, 30.0, KTime(0)));
    // Both troubles are put into one warning: the single name cut, and the 3 points past the 255
    // rows a one-byte dimension can count.
    ASSERT_EQ(1u, MessageLog::Get().mEntries.size());
    EXPECT_EQ("Warning", MessageLog::Get().mEntries[0].mCaption);
    EXPECT_NE(std::string::npos, MessageLog::Get().mEntries[0].mText.find("1 marker name(s) cut to 254"));
    EXPECT_NE(std::string::npos, MessageLog::Get().mEntries[0].mText.find("3 point(s)"));

    KVynScene* lBack = mManager.CreateKVynScene();
    KVynReaderVicon lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrWritervicon lOptions = OwnWritervicon(lReader.GetReadOptions(true));
    ASSERT_TRUE(lOptions);
    ASSERT_TRUE(lReader.Read(*lBack, lOptions.get()));
    vyntest::ReadTracks lRead = vyntest::TracksOf(vyntest::ChildNamed(*lBack, "C3D:optical"));
    ASSERT_EQ(258u, lRead.mNames.size());
    // A row is as long as the longest name plus a blank, and its length is one byte: 254 + 1 = 255
    // is the most that fits.
    EXPECT_EQ(std::string(254, 'N'), lRead.mNames[0]);
    EXPECT_EQ("M254", lRead.mNames[254]);
    // Nodes 255 to 257 have lost their names and come back numbered by the reader.
    EXPECT_EQ("0255", lRead.mNames[255]);
    EXPECT_EQ("0257", lRead.mNames[257]);
    // A point without a LABELS row loses just its name; its frames are written like those of the
    // others.
    ASSERT_EQ(2u, lRead.mTracks[257].size());
    EXPECT_NEAR(257.0, lRead.mTracks[257][0][0], 1e-4);
    mManager.DestroyKVynScene(lBack, true);
}

TEST_F(ViconWriter, EmptyTakesAndFailedWrites) {
    vyntest::BuildMarkerScene(mManager, *mScene, {"A"}, {{KVynVector4(1, 2, 3, 0)}}, "t", KTime(0), 30.0);
    // No frames from 0: written as frames 1 to 0, read back as no frames.
    std::string lPath = mDir.File("empty.c3d");
    ASSERT_TRUE(WriteScene(lPath, 0, 30.0, KTime(0)));
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lPath);
    EXPECT_EQ(1, Word(lBytes, 4));
    EXPECT_EQ(0, Word(lBytes, 5));
    KVynReaderVicon lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
    OptionsPtrWritervicon lOptions = OwnWritervicon(lReader.GetReadOptions(true));
    ASSERT_TRUE(lOptions);
    // The last frame is one below the first, so last - first + 1 gives 0 frames and the options
    // are still handed out.
    EXPECT_EQ(0, lOptions->GetFrameCount());
    ASSERT_TRUE(lReader.FileClose());

    // Options of another kind.
    KVynWriterVicon lWriter(mManager);
    ASSERT_TRUE(lWriter.FileCreate(mDir.File("x.c3d").c_str()));
    // Null options are refused with an error of their own, although a file is open; the writer can
    // then be closed as usual.
    EXPECT_FALSE(lWriter.Write(*mScene, nullptr));
    EXPECT_EQ(KVynWriter::eStreamOptionsNotSet, lWriter.GetLastErrorID());
    ASSERT_TRUE(lWriter.FileClose());
    std::string const lMissing = mDir.File("no/such/dir/out.c3d");
    // The same writer is used again after FileClose. A missing directory is noticed when the file
    // is created, before there is anything to write.
    EXPECT_FALSE(lWriter.FileCreate(lMissing.c_str()));
    EXPECT_EQ(KVynWriter::eFileNotOpened, lWriter.GetLastErrorID());

    // A full disk is a failed write (error 3), not a success.
    FILE* lFull = fopen("/dev/full", "wb");
    // /dev/full is a Linux device that opens normally and fails writes for lack of space.
    // Elsewhere the test is reported as skipped, but the checks above have run by then.
    if (!lFull) GTEST_SKIP() << "no /dev/full";
    fclose(lFull);
    // WriteScene also expects FileClose to succeed after the failed write, so the error has to
    // come from Write itself.
    EXPECT_FALSE(WriteScene("/dev/full", 1, 30.0, KTime(0)));
    EXPECT_EQ(KVynWriter::eOutOfDiskSpace, mLastError);
}

// Read a built file, export it through the exporter, read again: the
// scenes print alike.
TEST_F(ViconWriter, RoundTripKeepsTheReadScene) {
    // Frames 4 to 6 at 60 Hz, so that a start other than 0 has to survive the trip as well.
    C3dBuilder lBuilder;
    lBuilder.mPointCount = 2;
    lBuilder.mFirstFrame = 4;
    lBuilder.mLastFrame = 6;
    lBuilder.mRate = 60.0f;
    lBuilder.Group("POINT", 1);
    // Subject prefixes stay in the names and come back as they were.
    lBuilder.Chars("LABELS", 1, {"Bob:LFHD", "Bob:RFHD"});
    lBuilder.Group("SUBJECTS", 2);
    // Without this value of 1 the first read would cut "Bob:" from the names, and there would be
    // no prefix left to keep.
    lBuilder.Shorts("USES_PREFIXES", 2, {1});
    for (int f = 0; f < 3; ++f) {
        lBuilder.Point(10.0f * f, 20, 30.5f, 0);
        // The second point is occluded in the middle frame. The first read holds its position from
        // frame 0, and the second read has to arrive at the same one.
        lBuilder.Point(-4, 100.25f * f, 7, f == 1 ? -1.0f : 0.0f);
    }
    std::string lFirst = mDir.File("take.c3d");
    ASSERT_TRUE(vyntest::WriteBytes(lFirst, lBuilder.Build()));
    KVynReaderVicon lReader(mManager);
    ASSERT_TRUE(lReader.FileOpen(lFirst.c_str()));
    OptionsPtrWritervicon lOptions = OwnWritervicon(lReader.GetReadOptions(true));
    ASSERT_TRUE(lReader.Read(*mScene, lOptions.get()));
    KVynNode* lRoot = vyntest::ChildNamed(*mScene, "C3D:optical");
    ASSERT_NE(nullptr, lRoot);
    // The selection tells the export which nodes to write, so the markers are selected and not
    // their root.
    for (int i = 0; i < lRoot->GetChildCount(); ++i) lRoot->GetChild(i)->SetSelected(true);

    // A second directory lets both files be called take.c3d. The take is named after the file, and
    // another name would make the two dumps differ.
    vyntest::TempDir lOther;
    std::string lSecond = lOther.File("take.c3d");
    KVynExporter lExporter(mManager);
    ASSERT_TRUE(lExporter.Initialize(lSecond.c_str()));
    lExporter.SetFileFormat(KVynExporter::kViconC3d);
    // Creating the file takes two calls, both made before the options are asked for.
    ASSERT_TRUE(lExporter.FileCreatePart1());
    ASSERT_TRUE(lExporter.FileCreatePart2());
    KStreamOptions* lExportOptions = lExporter.GetExportOptions();
    ASSERT_NE(nullptr, lExportOptions);
    *static_cast<KStreamOptionsMotion*>(lExportOptions) = *lOptions;
    // The assignment above copies the read options, with their start, frame count and rate, over
    // the export options. The float form has to be switched on after it, or the copy would
    // overwrite the setting.
    static_cast<KStreamOptionsMotion*>(lExportOptions)
        ->SetOption(KStreamOptionsMotion::eExportC3DRealFormat, KStreamOptionsMotion::eOn);
    ASSERT_TRUE(lExporter.Export(*mScene, lExportOptions));
    // The options belong to the exporter and go back to it, while those of the readers are ended
    // by OwnWritervicon.
    lExporter.ReleaseExportOptions(lExportOptions);
    lExporter.FileClose();

    KVynScene* lBack = mManager.CreateKVynScene();
    KVynReaderVicon lAgain(mManager);
    ASSERT_TRUE(lAgain.FileOpen(lSecond.c_str()));
    OptionsPtrWritervicon lAgainOptions = OwnWritervicon(lAgain.GetReadOptions(true));
    ASSERT_TRUE(lAgainOptions);
    // File frame 4 at 60 Hz starts at 4 / 60 s, as in the built file.
    EXPECT_NEAR(4.0 / 60.0, lAgainOptions->GetStart().GetSecondDouble(), 1e-9);
    EXPECT_EQ(3, lAgainOptions->GetFrameCount());
    ASSERT_TRUE(lAgain.Read(*lBack, lAgainOptions.get()));
    // The scene read back has nothing selected, so the selection made for the export is undone
    // before the dumps are compared.
    for (int i = 0; i < lRoot->GetChildCount(); ++i) lRoot->GetChild(i)->SetSelected(false);
    EXPECT_EQ(vyntest::DumpScene(*mScene), vyntest::DumpScene(*lBack));
    // The subject prefix is part of the name proper and not a name space, so the call that strips
    // name spaces leaves "Bob:" in place.
    EXPECT_EQ("Bob:LFHD",
              std::string(vyntest::ChildNamed(*lBack, "C3D:optical")->GetChild(0)->GetNameWithoutNameSpacePrefix().ToChars()));
}
