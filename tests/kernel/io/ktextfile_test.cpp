/*
 * Checks a text file reader and writer that works line by line, by loading small files and
 * following its cursor. Open already stands on the first content line; NextLine and FirstLine move
 * between lines, and the keyword, string and number calls consume the current line from the
 * cursor, so the order of calls within a test matters. Messages go to a callback that keeps the
 * last text and a call count in statics. Text written with Print is compared with the file after
 * Close.
 */
#include "kernel/io/ktextfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "kernel/strings/kstring.h"
#include "tests/support/testsupport.h"

namespace {

// The line end characters belong to the set, so an empty line consists of delimiters alone and is
// skipped.
char const kBlanks[] = " \t\r\n";

// Capture is handed over as a plain function and can carry no state of its own, so what it
// receives is kept in function statics. They outlive a test, so the count must be set to zero
// before it is relied on.
std::string& Captured() {
    static std::string sText;
    return sText;
}
int& CallCount() {
    static int sCount;
    return sCount;
}
void Capture(char const* pText) {
    Captured() = pText;
    ++CallCount();
}

class KTextFileTest : public ::testing::Test {
protected:
    // Opens a file of the given text with a reader of the given sets.
    KTextFile& Load(std::string const& pText, char const* pDelimiters = kBlanks, char const* pComments = "#",
                    bool pCaseSensitive = true, bool pReport = true) {
        EXPECT_TRUE(vyntest::WriteText(mDir.File("in.txt"), pText));
        // This destroys the reader of an earlier Load, so a reference returned before is dead once
        // Load is called again in the same test.
        mFile.reset(new KTextFile("HTR", pDelimiters, pComments, pCaseSensitive, pReport));
        EXPECT_EQ(0, mFile->Open(mDir.File("in.txt").c_str(), "r"));
        return *mFile;
    }

    vyntest::TempDir mDir;
    std::unique_ptr<KTextFile> mFile;
};

}  // namespace

TEST_F(KTextFileTest, SkipsDelimiterAndCommentLines) {
    KTextFile& lFile = Load("# comment\n\n \t\n  v 1 # not a comment\n#x\n\t\nlast\n");
    // The cursor stands past the leading blanks. A '#' makes a comment only at the start of a
    // line; later in the line it is content.
    EXPECT_STREQ("v 1 # not a comment", lFile.GetCursor());
    EXPECT_TRUE(lFile.GetLinesSkipped());
    EXPECT_EQ(4, lFile.GetLineCount());
    EXPECT_FALSE(lFile.IsEof());

    ASSERT_TRUE(lFile.NextLine());
    EXPECT_STREQ("last", lFile.GetCursor());
    EXPECT_EQ(7, lFile.GetLineCount());
    ASSERT_FALSE(lFile.NextLine());
    EXPECT_TRUE(lFile.IsEof());
    EXPECT_STREQ("", lFile.GetLine());

    // FirstLine rewinds; the count goes on.
    ASSERT_TRUE(lFile.FirstLine());
    EXPECT_EQ('v', *lFile.GetCursor());
    // The count stood at 7 at the end of the file, and reading up to the "v" line again adds 4.
    EXPECT_EQ(11, lFile.GetLineCount());
    EXPECT_FALSE(lFile.IsEof()) << "reading again after the end";

    EXPECT_EQ(0, lFile.Close());
    // A second Close finds nothing open and returns 1.
    EXPECT_EQ(1, lFile.Close());
    EXPECT_TRUE(lFile.IsEof());
    EXPECT_EQ(0, lFile.GetLineCount());
}

TEST_F(KTextFileTest, WithoutLineEndDelimiterEmptyLinesAreContent) {
    // With a space as the only delimiter, the first line is content although it is empty, and is
    // not skipped.
    KTextFile& lFile = Load("\n  x\n", " ", "");
    EXPECT_STREQ("", lFile.GetCursor());
    EXPECT_FALSE(lFile.GetLinesSkipped());
    ASSERT_TRUE(lFile.NextLine());
    EXPECT_STREQ("x", lFile.GetCursor());
}

TEST_F(KTextFileTest, KeywordsMatchInTableOrder) {
    // The first entry that matches wins, so "vt" must stand before "v", which would also match the
    // line "VT 0.5". The counts start at 5 to show that InitTokens resets them.
    KToken lTable[] = {{"vt", 5}, {"v", 5}, {"f", 5}, {"", 0}};
    KTextFile& lFile = Load("v 1 2 3\nVT 0.5\nfoo\nx\n");
    EXPECT_EQ(0, lFile.InitTokens(lTable));
    EXPECT_EQ(0, lTable[0].mCount);

    // Check only reports the index of the match. Handle also moves the cursor past the keyword and
    // its blanks and adds one to the count, so the count is 1 after both calls.
    EXPECT_EQ(1, lFile.Check(lTable));
    EXPECT_STREQ("v 1 2 3", lFile.GetCursor());
    EXPECT_EQ(1, lFile.Handle(lTable));
    EXPECT_STREQ("1 2 3", lFile.GetCursor());
    EXPECT_EQ(1, lTable[1].mCount);

    ASSERT_TRUE(lFile.NextLine());
    // Keywords match without regard to case, although Load asked for a case-sensitive reader.
    EXPECT_EQ(0, lFile.Check(lTable));
    EXPECT_EQ(0, lFile.Handle(lTable));
    EXPECT_STREQ("0.5", lFile.GetCursor());

    // A prefix is enough: "f" matches "foo".
    ASSERT_TRUE(lFile.NextLine());
    EXPECT_EQ(2, lFile.Handle(lTable));
    EXPECT_STREQ("oo", lFile.GetCursor());

    ASSERT_TRUE(lFile.NextLine());
    // With no match, Handle returns -1 and leaves the cursor where it was.
    EXPECT_EQ(-1, lFile.Handle(lTable));
    EXPECT_STREQ("x", lFile.GetCursor());
    EXPECT_EQ(1, lTable[0].mCount);
    EXPECT_EQ(1, lTable[2].mCount);

    KToken lToken = {"ab", 0};
    char lText[] = "ABc";
    EXPECT_EQ(lText + 2, lFile.CmpTok(lText, lToken));
    EXPECT_EQ(nullptr, lFile.CmpTok(nullptr, lToken));
}

TEST_F(KTextFileTest, ReadsStringsAndIntegers) {
    KTextFile& lFile = Load("1/2 3 toolongword\n");
    char lBuffer[11];
    // The length leaves out the terminating null, so the buffer needs one more byte: 11 for 10
    // here, and 5 for 4 below.
    ASSERT_TRUE(lFile.GetString(lBuffer, 10));
    EXPECT_STREQ("1/2", lBuffer);
    EXPECT_STREQ("3 toolongword", lFile.GetCursor());
    int lValue = 0;
    ASSERT_TRUE(lFile.GetInteger(lValue));
    EXPECT_EQ(3, lValue);
    // A failed read changes neither the value nor the cursor, so the next GetString starts at the
    // same word.
    EXPECT_FALSE(lFile.GetInteger(lValue));
    EXPECT_EQ(3, lValue);
    char lShort[5];
    ASSERT_TRUE(lFile.GetString(lShort, 4));
    // A word longer than the limit is split, not dropped: "tool" fills the four characters and
    // "ongword" stays for the next read.
    EXPECT_STREQ("tool", lShort);
    KString lRest;
    ASSERT_TRUE(lFile.GetString(lRest));
    EXPECT_STREQ("ongword", lRest);
    char lChar = 0;
    EXPECT_FALSE(lFile.GetString(lBuffer, 10));
    EXPECT_FALSE(lFile.GetInteger(lValue));
    EXPECT_FALSE(lFile.PeakChar(lChar));
    EXPECT_FALSE(lFile.GetChar(lChar));
}

TEST_F(KTextFileTest, ReadsDoublesPairsAndVectors) {
    struct PairCase {
        char const* mLine;
        bool mOk;
        double mFirst;
        double mSecond;
    };
    // Values are multiplied by the factor 10, so "2 3" gives 20 and 30, while infinity stays
    // infinite. In "1 x" the first value is stored before the second fails, so a false result does
    // not mean the array is untouched.
    const PairCase kPairs[] = {
        {"2 3", true, 20, 30},
        {"inf 5", true, HUGE_VAL, 50},
        {"-INF -Inf", true, -HUGE_VAL, -HUGE_VAL},
        {"1 x", false, 10, 0},
    };
    for (PairCase const& lCase : kPairs) {
        SCOPED_TRACE(lCase.mLine);
        KTextFile& lFile = Load(std::string(lCase.mLine) + "\n");
        double lValues[2] = {0, 0};
        EXPECT_EQ(lCase.mOk, lFile.GetPair(lValues, 10.0));
        EXPECT_EQ(lCase.mFirst, lValues[0]);
        if (lCase.mOk) {
            EXPECT_EQ(lCase.mSecond, lValues[1]);
        }
    }

    KTextFile& lFile = Load("1.5 2 3 rest\n");
    double lVector[3] = {9, 9, 9};
    ASSERT_TRUE(lFile.GetVector(lVector, 2.0));
    EXPECT_EQ(3.0, lVector[0]);
    EXPECT_EQ(6.0, lVector[2]);
    EXPECT_STREQ("rest", lFile.GetCursor());
    double lUnchanged[3] = {9, 9, 9};
    EXPECT_FALSE(lFile.GetVector(lUnchanged, 1.0));
    EXPECT_EQ(9.0, lUnchanged[0]);
    EXPECT_STREQ("rest", lFile.GetCursor());

    // The infinity words of GetDouble must be the whole rest of the line.
    struct DoubleCase {
        char const* mLine;
        bool mCaseSensitive;
        bool mOk;
        double mValue;
    };
    // "INF" is read with a case-insensitive reader. "2.5" times the factor 2 gives 5, and "word"
    // leaves the starting 7.
    const DoubleCase kDoubles[] = {
        {"-inf", true, true, -HUGE_VAL}, {"INF", false, true, HUGE_VAL}, {"2.5", true, true, 5.0},
        {"word", true, false, 7.0},
    };
    for (DoubleCase const& lCase : kDoubles) {
        SCOPED_TRACE(lCase.mLine);
        KTextFile& lDouble = Load(std::string(lCase.mLine) + "\n", kBlanks, "#", lCase.mCaseSensitive);
        double lValue = 7.0;
        EXPECT_EQ(lCase.mOk, lDouble.GetDouble(lValue, 2.0));
        EXPECT_EQ(lCase.mValue, lValue);
        if (lCase.mOk) {
            EXPECT_STREQ("", lDouble.GetCursor());
        }
    }
}

TEST_F(KTextFileTest, LongLinesAreReadWhole) {
    std::string lLong(25000, 'a');
    KTextFile& lFile = Load(lLong + "\nnext\n");
    EXPECT_EQ(lLong.size(), strlen(lFile.GetLine()));
    // The buffer ends up larger than the 25000 characters, so the line is neither cut nor split
    // and the next read gives "next".
    EXPECT_EQ(30718, lFile.GetBufferSize());
    ASSERT_TRUE(lFile.NextLine());
    EXPECT_STREQ("next", lFile.GetLine());
}

TEST_F(KTextFileTest, CharacterSetsMatchLowerCaseForms) {
    KTextFile lFile("T", "AB", "", true, false);
    // Characters of the set are lowered before the comparison but the tested one is not: 'a'
    // matches the 'A' in the set, while 'A' itself matches nothing.
    EXPECT_TRUE(lFile.Find("AB", 'a'));
    EXPECT_FALSE(lFile.Find("AB", 'A'));
    EXPECT_FALSE(lFile.Find(nullptr, 'a'));
    char lText[] = "abX";
    EXPECT_STREQ("X", lFile.Strip(lText));
    EXPECT_EQ(nullptr, lFile.Strip(nullptr));
    // SetDel returns the set it replaces.
    EXPECT_STREQ("AB", lFile.SetDel(" "));
}

TEST_F(KTextFileTest, MessagesAreBoundedAndFollowTheReportFlag) {
    KTextFile& lFile = Load("1\n2\n3\n4\n5\n6\n7\n");
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(lFile.NextLine());
    lFile.SetWarningCallback(Capture);
    lFile.SetErrorCallback(Capture);
    CallCount() = 0;
    // Warning returns 0 and Error returns 1, so a caller can return the result directly as a
    // status.
    EXPECT_EQ(0, lFile.Warning("bad %s", "axis"));
    EXPECT_EQ("HTR read warning (line 7): bad axis", Captured());
    EXPECT_EQ(1, lFile.Error("%d", 5));
    EXPECT_EQ("HTR read error (line 7): 5", Captured());
    EXPECT_EQ(0, lFile.Debug("no callback"));
    EXPECT_EQ(2, CallCount());

    std::string lHuge(5000, 'm');
    lFile.Error("%s", lHuge.c_str());
    // The limit of 1023 characters covers the whole message, prefix included.
    EXPECT_EQ(1023u, Captured().size());

    KTextFile lQuiet("HTR", kBlanks, "#", true, false);
    lQuiet.SetErrorCallback(Capture);
    CallCount() = 0;
    // With reporting off the callback stays silent, but the error status is still returned.
    EXPECT_EQ(1, lQuiet.Error("nothing"));
    EXPECT_EQ(0, CallCount());
}

TEST_F(KTextFileTest, OpenFailureAndPrint) {
    KTextFile lFile("T", kBlanks, "#", true, false);
    EXPECT_EQ(1, lFile.Open(mDir.File("missing/x.txt").c_str(), "r"));
    EXPECT_TRUE(lFile.IsEof());
    EXPECT_EQ(1, lFile.Close());
    EXPECT_EQ(-1, lFile.Print(0, "x"));

    std::string lPath = mDir.File("out.txt");
    ASSERT_EQ(0, lFile.Open(lPath.c_str(), "w"));
    EXPECT_TRUE(lFile.IsEof()) << "a new file has no first line";
    EXPECT_EQ(4, lFile.Print(0, "%s\n", "top"));
    // The indent of 2 writes four spaces, which the result leaves out: "v 1 2" and its line end
    // make 6.
    EXPECT_EQ(6, lFile.Print(2, "v %d %d\n", 1, 2)) << "the count of the formatted part";
    // A negative indent adds no spaces.
    lFile.Print(-1, "end\n");
    EXPECT_EQ(0, lFile.Close());
    EXPECT_EQ("top\n    v 1 2\nend\n", vyntest::ReadText(lPath));
}
