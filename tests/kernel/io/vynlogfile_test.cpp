/*
 * Checks the text a log leaves on disk and the cases in which it must leave the disk alone. The
 * fixture points the global master directory at a temporary directory, and the tests replace the
 * clock so that the date line is predictable. Messages are collected with += and written when the
 * log is destroyed, which is why each log lives in its own block and the file is read after it.
 */
#include "kernel/io/vynlogfile.h"

#include <gtest/gtest.h>

#include <string>

#include "kernel/base/kbaselib.h"
#include "tests/support/testsupport.h"

namespace {

// Hour and minute have one digit on purpose: the expected "7:5" shows that they are not padded
// with zeros.
void FixedClock(kLocalTime& pTime) {
    pTime.mYear = 2026;
    pTime.mMonth = 12;
    pTime.mDay = 14;
    pTime.mHour = 7;
    pTime.mMinute = 5;
}

// Starts from FixedClock, so the year stays 2026 and the fields set below must come after the
// call.
void LaterClock(kLocalTime& pTime) {
    FixedClock(pTime);
    pTime.mDay = 3;
    pTime.mMonth = 1;
    pTime.mHour = 23;
    pTime.mMinute = 59;
}

class VynLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = KLib_GetMasterDirectory();
        // The slash is needed because directory and name are joined without a separator.
        KLib_SetMasterDirectory((mDir.Path() + "/").c_str());
    }
    void TearDown() override { KLib_SetMasterDirectory(mSaved.c_str()); }

    std::string LogPath() const { return mDir.File("vynvesklog.txt"); }

    vyntest::TempDir mDir;
    std::string mSaved;
};

}  // namespace

TEST_F(VynLogFileTest, AppendsRunsWithDateTitleAndMessages) {
    {
        VynLogFile lLog("vynvesklog.txt", "File import: a.vyn", true, true);
        lLog.SetClock(FixedClock);
        lLog += "first problem";
        // A percent sign must come out as it went in, so messages may not be used as a format
        // string.
        lLog += "100% literal %s";
    }
    {
        VynLogFile lLog("vynvesklog.txt", "File Export : b.vyn", true, true);
        lLog.SetClock(LaterClock);
        lLog += "only one";
    }
    EXPECT_EQ(
        "\n\nDate: 14/12/2026 7:5\nFile import: a.vyn\n\n\tfirst problem\n\t100% literal %s\n"
        "\n\nDate: 3/1/2026 23:59\nFile Export : b.vyn\n\n\tonly one\n",
        vyntest::ReadText(LogPath()));
}

TEST_F(VynLogFileTest, ReplaceModeAndEmptyLogs) {
    ASSERT_TRUE(vyntest::WriteText(LogPath(), "old content\n"));
    {
        VynLogFile lLog("vynvesklog.txt", "T", false, true);
        lLog.SetClock(FixedClock);
    }
    EXPECT_EQ("old content\n", vyntest::ReadText(LogPath())) << "no message: untouched";
    {
        // With the last argument false, destruction writes nothing even though a message is
        // waiting.
        VynLogFile lLog("vynvesklog.txt", "T", false, false);
        lLog += "never written";
    }
    EXPECT_EQ("old content\n", vyntest::ReadText(LogPath()));
    {
        VynLogFile lLog("vynvesklog.txt", "T", false, true);
        lLog.SetClock(FixedClock);
        (lLog += "m1") += "m2";
        EXPECT_EQ(2, lLog.GetMessageCount());
    }
    // Replace mode drops the old content and also the two line breaks that start an appended run.
    EXPECT_EQ("Date: 14/12/2026 7:5\nT\n\n\tm1\n\tm2\n", vyntest::ReadText(LogPath()));
}

TEST_F(VynLogFileTest, PathGluesDirectoryAndName) {
    KLib_SetMasterDirectory("/m/");
    EXPECT_STREQ("/m/vynvesklog.txt", VynLogFile("vynvesklog.txt", "", true, false).GetPath());
    KLib_SetMasterDirectory("/m");
    EXPECT_STREQ("/mvynvesklog.txt", VynLogFile("vynvesklog.txt", "", true, false).GetPath());

    KLib_SetMasterDirectory(mDir.File("missing/").c_str());
    VynLogFile lLog("x.txt", "T", true, false);
    lLog += "lost";
    // The directory "missing/" was never created, so the file cannot be opened and the result is
    // false.
    EXPECT_FALSE(lLog.OutputLog());
}
