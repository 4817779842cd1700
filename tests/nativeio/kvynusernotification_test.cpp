// The notification accumulator: entries, details, presentation and log lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/base/kbaselib.h"
#include "nativeio/kvynusernotification.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Records each output hook by name so the tests can check which ones ran and in what order. The
// log goes to "notes.txt" in the directory given here, under the title "Import".
class Recorder : public KVynUserNotification {
public:
    Recorder(std::string const& pDirectory) : KVynUserNotification("notes.txt", "Import"), mDirectory(pDirectory) {}
    void GetLogFilePath(KString& pPath) override { pPath = mDirectory.c_str(); }
    void InitOutput() override { mCalls.push_back("init"); }
    void TerminateOutput() override { mCalls.push_back("terminate"); }
    void StartOutput() override { mCalls.push_back("start"); }
    void StopOutput() override { mCalls.push_back("stop"); }
    bool PostTerminate() override {
        mCalls.push_back("post");
        return true;
    }
    // Answers true while SendAllEntries answers false, so the value Output returns shows which of
    // the two hooks it came from.
    bool SendEntry(AccumulatorEntry const& pEntry, bool) override {
        mCalls.push_back("entry " + std::string(pEntry.GetDescription().ToChars()));
        return true;
    }
    bool SendAllEntries(KArrayTemplate<AccumulatorEntry*> const& pEntries, bool) override {
        mCalls.push_back("all " + std::to_string(pEntries.GetCount()));
        return false;
    }
    std::string mDirectory;
    std::vector<std::string> mCalls;
};

TEST(KVynUserNotification, EntriesDetailsAndLogLines) {
    vyntest::TempDir lDir;
    KLib_SetMasterDirectory("/master/");
    Recorder lNotes(lDir.Path());
    lNotes.InitAccumulator();
    // The master directory stays what it was.
    EXPECT_STREQ("/master/", KLib_GetMasterDirectory());
    ASSERT_TRUE(lNotes.HasLog());
    EXPECT_EQ(lDir.Path() + "/notes.txt", std::string(lNotes.GetLog()->GetPath()));
    EXPECT_EQ((std::vector<std::string>{"init", "start"}), lNotes.mCalls);

    EXPECT_EQ(0, lNotes.AddEntry("Warning", "Missing texture"));
    EXPECT_EQ(1, lNotes.AddEntry("Error", "Bad mesh"));
    // Drops the calls made so far, so the count below covers the AddDetail calls alone.
    lNotes.mCalls.clear();
    lNotes.AddDetail(0, "a", true);
    // An empty detail is presented but not stored: the three calls for entry 0 give three hook
    // calls and only two details.
    lNotes.AddDetail(0, "", true);
    lNotes.AddDetail(0, "b", true);
    // Outside the entries: nothing changes, nothing is presented.
    lNotes.AddDetail(5, "c", true);
    lNotes.AddDetail(-1, "c", true);
    EXPECT_EQ(3u, lNotes.mCalls.size());
    EXPECT_EQ(2, lNotes.GetEntry(0)->GetDetailsCount());
    // Adding details writes nothing to the log; the lines come with Output.
    EXPECT_EQ(0, lNotes.GetLog()->GetMessageCount());

    lNotes.mCalls.clear();
    // Index -1 stands for all entries: SendAllEntries gets both in one call, and its false is what
    // Output returns.
    EXPECT_FALSE(lNotes.Output(-1, false));
    EXPECT_EQ(std::vector<std::string>{"all 2"}, lNotes.mCalls);
    // The entry without details logs nothing.
    ASSERT_EQ(2, lNotes.GetLog()->GetMessageCount());
    // Each detail gives one line made of the entry's title in brackets, its description and the
    // detail.
    EXPECT_STREQ("[Warning] Missing texture a", lNotes.GetLog()->GetMessage(0));
    EXPECT_STREQ("[Warning] Missing texture b", lNotes.GetLog()->GetMessage(1));
    // With true as the second argument the entry is presented but not logged, so the message count
    // stays at 2.
    EXPECT_TRUE(lNotes.Output(0, true));
    EXPECT_EQ(2, lNotes.GetLog()->GetMessageCount());

    lNotes.mCalls.clear();
    // Clearing runs the closing hooks in this order, empties the entries and lets go of the log.
    // The text file is read only after that.
    lNotes.ClearAccumulator();
    EXPECT_EQ((std::vector<std::string>{"stop", "terminate", "post"}), lNotes.mCalls);
    EXPECT_EQ(0, lNotes.GetNbEntries());
    EXPECT_FALSE(lNotes.HasLog());
    std::string lText = vyntest::ReadText(lDir.Path() + "/notes.txt");
    EXPECT_NE(std::string::npos, lText.find("Import"));
    EXPECT_NE(std::string::npos, lText.find("[Warning] Missing texture b"));

    // With no log, logged output is dropped and the presentation still runs.
    lNotes.AddEntry("Warning", "Late");
    lNotes.AddDetail(0, "x", true);
    EXPECT_TRUE(lNotes.Output(0, false));
    EXPECT_FALSE(lNotes.HasLog());
    // The master directory is shared by the whole process, so "/master/" must not remain set for
    // later tests.
    KLib_SetMasterDirectory("");
}

TEST(KVynUserNotification, EachAccumulationStartsEmpty) {
    vyntest::TempDir lDir;
    Recorder lNotes(lDir.Path());
    lNotes.AddEntry("Warning", "Before");
    // InitAccumulator drops entries added before it, so callers have to add theirs afterwards.
    lNotes.InitAccumulator();
    EXPECT_EQ(0, lNotes.GetNbEntries());
    lNotes.ClearAccumulator();
}

}  // namespace
