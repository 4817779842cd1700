// "VYNRead" and the six take queries through the loaded plug-in: usage
// texts, the open file kept in the import command's shared driver, take
// look-ups by name and index, spans in host time units, and the driver
// gone after an import.
#include "hostimport/commandtakequeries.h"

#include <gtest/gtest.h>

#include <string>

#include "host/vynveskhostinterface.h"
#include "hostimport/import/vynveskimport.h"
#include "tests/hostimport/hostimporttest.h"
#include "vesk/marrays.h"
#include "vesk/munits.h"

namespace vynsdk_400 {
namespace {

// Adds two native files to the base fixture, one with three takes and one with a single take, so
// the tests can tell which of them is open.
class TakeQueries : public HostImportTest {
protected:
    void SetUp() override {
        HostImportTest::SetUp();
        mThree = mFiles.File("three.vyn");
        ASSERT_TRUE(WriteThreeTakes(mThree));
        mOne = mFiles.File("one.vyn");
        // Gives the second file one take, "Only 1", since the writer appends the number to the
        // prefix.
        ASSERT_TRUE(WriteTakeFile(mOne, 1, "box", "Only "));
    }
    void TearDown() override {
        // The driver is static and would outlive the test, so it is released here, before the base
        // class shuts the plug-in down. A driver left open would also break the next test's check
        // that nothing is open yet.
        CommandImportBase::ReleaseImporter();
        HostImportTest::TearDown();
    }
    // Turns a path into a quoted string literal for the command text, so that it arrives as one
    // argument.
    static std::string Lit(std::string const& pText) { return QuoteForCommand(pText.c_str()).ToChars(); }

    // Takes "Walk" (0-2 s, reference 1-3 s, comment "first"), "Run" (0.5-1.5 s)
    // and "walk" (no comment).
    static bool WriteThreeTakes(std::string const& pPath) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        KVynNode* lNode = lManager.CreateKVynNode("box");
        lNode->SetNodeAttribute(lManager.CreateKVynNull());
        lScene->GetRootNode()->AddChild(lNode);
        struct Take {
            char const* name;
            char const* comment;
            double start, stop, referenceStart, referenceStop;
        };
        // "Walk" and "walk" differ only in letter case, and the local and reference spans of
        // "Walk" differ, so a look-up that ignores case or a query that returns the wrong span
        // gives a visibly different answer.
        Take const lTakes[] = {{"Walk", "first", 0.0, 2.0, 1.0, 3.0}, {"Run", "", 0.5, 1.5, 0.5, 1.5}, {"walk", "", 0.0, 1.0, 0.0, 1.0}};
        for (Take const& t : lTakes) {
            if (!lScene->CreateTake(t.name)) return false;
            KVynTakeInfo lInfo;
            // The info carries no index: it is matched to its take by name, so this must equal the
            // name given to CreateTake.
            lInfo.mName = t.name;
            lInfo.mDescription = t.comment;
            lInfo.mLocalTimeSpanStart.SetSecondDouble(t.start);
            lInfo.mLocalTimeSpanStop.SetSecondDouble(t.stop);
            lInfo.mReferenceTimeSpanStart.SetSecondDouble(t.referenceStart);
            lInfo.mReferenceTimeSpanStop.SetSecondDouble(t.referenceStop);
            lScene->SetTakeInfo(lInfo);
        }
        KVynExporter lExporter(lManager);
        if (!lExporter.Initialize(pPath.c_str())) return false;
        KStreamOptionsVyn lOptions;
        return lExporter.Export(*lScene, &lOptions);
    }
    // Returns the start and stop of a span. A failed command is reported but does not end the
    // test, which is why callers assert the length before they index the result.
    static MDoubleArray Span(std::string const& pText) {
        MDoubleArray lResult;
        EXPECT_TRUE(MGlobal::executeCommand(MString(pText.c_str()), lResult)) << pText;
        return lResult;
    }
    static int Integer(std::string const& pText) {
        // No valid index or count equals -99, so a command that leaves the result unset cannot
        // pass for a good answer.
        int lResult = -99;
        EXPECT_TRUE(MGlobal::executeCommand(MString(pText.c_str()), lResult)) << pText;
        return lResult;
    }

    std::string mThree, mOne;
};

// Each row: a command, its status, the error shown (empty: none) and its
// text result when it has one.
TEST_F(TakeQueries, ThreeTakeFileTable) {
    ASSERT_EQ(Run("VYNRead -f " + Lit(mThree)), 0);
    struct Case {
        std::string text;
        int status;
        std::string error, result;
    };
    // The file has takes 0 to 2, so -1 and 3 lie just outside the range and give "No such take.",
    // while an index that is no number, or a wrong number of arguments, gives the usage text.
    Case const lCases[] = {
        {"VYNGetTakeName 0", 0, "", "Walk"},
        {"VYNGetTakeName 2", 0, "", "walk"},
        {"VYNGetTakeName -1", 1, "No such take.", ""},
        {"VYNGetTakeName 3", 1, "No such take.", ""},
        {"VYNGetTakeName two", 1, "Use syntax: VYNGetTakeName takeindex", ""},
        {"VYNGetTakeName", 1, "Use syntax: VYNGetTakeName takeindex", ""},
        {"VYNGetTakeComment 0", 0, "", "first"},
        {"VYNGetTakeComment 1", 0, "", ""},
        {"VYNGetTakeComment 3", 1, "No such take.", ""},
        {"VYNGetTakeComment 1 2", 1, "Use syntax: VYNGetTakeComment takeindex", ""},
        {"VYNGetTakeIndex \"RUN\"", 1, "No such take.", ""},
        {"VYNGetTakeIndex", 1, "Use syntax: VYNGetTakeIndex takename", ""},
        {"VYNGetTakeCount 1", 1, "Use syntax: VYNGetTakeCount", ""},
        {"VYNGetTakeLocalTimeSpan 5", 1, "No such take.", ""},
        {"VYNGetTakeLocalTimeSpan", 1, "Use syntax: VYNGetTakeLocalTimeSpan takeindex", ""},
        {"VYNGetTakeReferenceTimeSpan -1", 1, "No such take.", ""},
        {"VYNGetTakeReferenceTimeSpan", 1, "Use syntax: VYNGetTakeReferenceTimeSpan takeindex", ""},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.text);
        // A successful row must leave the error count as it was; a failing row is checked by its
        // last error, and its result text is not compared.
        size_t const lErrors = vesk::Errors().size();
        std::string lResult;
        EXPECT_EQ(Run(c.text, &lResult), c.status);
        if (c.error.empty()) {
            EXPECT_EQ(vesk::Errors().size(), lErrors) << LastError();
            EXPECT_EQ(lResult, c.result);
        } else {
            EXPECT_EQ(LastError(), c.error);
        }
        // A query never lets the file go.
        EXPECT_NE(CommandImportBase::smImporter, nullptr);
    }
    EXPECT_EQ(Integer("VYNGetTakeCount"), 3);
    // Exact names: the first take of the name; letter case counts.
    EXPECT_EQ(Integer("VYNGetTakeIndex \"walk\""), 2);
    // An unquoted word is taken as the name just like the quoted one above.
    EXPECT_EQ(Integer("VYNGetTakeIndex Walk"), 0);
    EXPECT_EQ(Integer("VYNGetTakeIndex Run"), 1);

    // Spans in the host's time unit: 24 units a second, then 30.
    MDoubleArray lSpan = Span("VYNGetTakeLocalTimeSpan 0");
    ASSERT_EQ(lSpan.length(), 2u);
    EXPECT_DOUBLE_EQ(lSpan[0], 0.0);
    EXPECT_DOUBLE_EQ(lSpan[1], 48.0);
    // The reference span of "Walk" runs from 1 to 3 seconds, which at 24 units a second is 24 to
    // 72.
    lSpan = Span("VYNGetTakeReferenceTimeSpan 0");
    ASSERT_EQ(lSpan.length(), 2u);
    EXPECT_DOUBLE_EQ(lSpan[0], 24.0);
    EXPECT_DOUBLE_EQ(lSpan[1], 72.0);
    // No VYNRead follows the change of unit, so the values below show that spans are converted
    // when queried, not when the file is read: 2 seconds are now 60 units instead of 48.
    MTime::setUIUnit(MTime::k30FPS);
    lSpan = Span("VYNGetTakeLocalTimeSpan 0");
    ASSERT_EQ(lSpan.length(), 2u);
    EXPECT_DOUBLE_EQ(lSpan[1], 60.0);
    // "Run" lasts from 0.5 to 1.5 seconds, so at 30 units a second it gives 15 to 45.
    lSpan = Span("VYNGetTakeLocalTimeSpan 1");
    ASSERT_EQ(lSpan.length(), 2u);
    EXPECT_DOUBLE_EQ(lSpan[0], 15.0);
    EXPECT_DOUBLE_EQ(lSpan[1], 45.0);
}

// Follows the shared driver through its life: none at first, opened by a read, kept or replaced by
// further reads, and released by a failed read or by an import.
TEST_F(TakeQueries, ReadKeepsReopensAndReleasesTheSharedDriver) {
    char const kNoFile[] = "No VYN file to query. Use command VYNRead first.";
    // Nothing open yet.
    EXPECT_EQ(Run("VYNGetTakeCount"), 1);
    EXPECT_EQ(LastError(), kNoFile);

    std::string lResult;
    ASSERT_EQ(Run("VYNRead -f " + Lit(mThree), &lResult), 0);
    EXPECT_EQ(lResult, "Success");
    // Kept only to compare addresses after the next read.
    VynVeskImport* const lFirst = CommandImportBase::smImporter;
    ASSERT_NE(lFirst, nullptr);
    EXPECT_STREQ(CommandImportBase::smFileName.ToChars(), mThree.c_str());
    // The same name reopens in the same driver.
    ASSERT_EQ(Run("VYNRead -file " + Lit(mThree)), 0);
    EXPECT_EQ(CommandImportBase::smImporter, lFirst);
    // Another name: a driver for the other file.
    ASSERT_EQ(Run("VYNRead -f " + Lit(mOne)), 0);
    // The take count and the file name show that the other file is open. Comparing addresses would
    // prove little, since a new driver may be given the memory of a released one.
    EXPECT_EQ(Integer("VYNGetTakeCount"), 1);
    EXPECT_STREQ(CommandImportBase::smFileName.ToChars(), mOne.c_str());

    // Failures release the driver.
    struct Case {
        std::string args;
        int status;
        std::string error;
    };
    // A missing file has a status of its own, 7, and a message with the path; wrong arguments give
    // status 1 and the usage text. Both kinds must drop the open file.
    Case const lCases[] = {
        {"-f " + Lit(mFiles.File("missing.vyn")), 7, "VYNRead error: file not found: " + mFiles.File("missing.vyn") + "."},
        {"-f \"\"", 1, "Use syntax: VYNRead -f filename"},
        {"-x " + Lit(mThree), 1, "Use syntax: VYNRead -f filename"},
        {"-f " + Lit(mThree) + " -f", 1, "Use syntax: VYNRead -f filename"},
        {"", 1, "Use syntax: VYNRead -f filename"},
    };
    for (Case const& c : lCases) {
        SCOPED_TRACE(c.args);
        // Each row begins with an open file, so the null driver afterwards is the work of the
        // failing read and not left from the row before.
        ASSERT_EQ(Run("VYNRead -f " + Lit(mThree)), 0);
        EXPECT_EQ(Run("VYNRead " + c.args), c.status);
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(CommandImportBase::smImporter, nullptr);
        // Runs after the read's own error has been checked, because this query adds an error that
        // becomes the last one.
        EXPECT_EQ(Run("VYNGetTakeCount"), 1);
        EXPECT_EQ(LastError(), kNoFile);
    }

    // A take chosen after the read is imported from the open driver; after
    // the import the file is gone for the queries.
    ASSERT_EQ(Run("VYNRead -f " + Lit(mThree)), 0);
    // The index is passed on to the import unchanged, so both commands must number the takes
    // alike.
    int const lRun = Integer("VYNGetTakeIndex Run");
    ASSERT_EQ(Run("VYNImport -f " + Lit(mThree) + " -t " + std::to_string(lRun), &lResult), 0) << LastError();
    EXPECT_EQ(lResult, "Success");
    EXPECT_EQ(CommandImportBase::smImporter, nullptr);
    // Every query has valid arguments here, so the only reason left to fail is that no file is
    // open.
    for (char const* lQuery : {"VYNGetTakeCount", "VYNGetTakeName 0", "VYNGetTakeIndex Run", "VYNGetTakeComment 0",
                               "VYNGetTakeLocalTimeSpan 0", "VYNGetTakeReferenceTimeSpan 0"}) {
        SCOPED_TRACE(lQuery);
        EXPECT_EQ(Run(lQuery), 1);
        EXPECT_EQ(LastError(), kNoFile);
    }
}

}  // namespace
}  // namespace vynsdk_400
