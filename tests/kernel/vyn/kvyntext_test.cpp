/*
 * Checks the text form of the token layer from both sides: what the writer puts in the file and
 * what the reader makes of it. Writer tests pass a callback to WriteTextFile, which creates the
 * file with a fixed time, runs the callback, closes the file and returns its text for comparison.
 * Reader tests put hand-written text on disk and open it, and several tests read a written file
 * back. The fixed time has to be set before the file is created, since the expected texts contain
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kernel/vyn/kvyn.h"
#include "tests/kernel/vyn/kvyntestbytes.h"
#include "tests/support/testsupport.h"

using vyntest::FixedTime;
using vyntest::ReadText;
using vyntest::WriteText;

namespace {

// Runs pBody on an open text file and returns the finished file as a string. pError, when given,
// receives the last error id as pBody left it, with -1 standing for no error.
template <class F>
std::string WriteTextFile(std::string const& pPath, F pBody, int* pError = nullptr) {
    KVyn lVyn;
    lVyn.SetCreationTimeRecord(FixedTime());
    EXPECT_TRUE(lVyn.ProjectCreateDirect(pPath.c_str(), false, false, nullptr));
    pBody(lVyn);
    // Taken before the close, so that the id reflects what pBody did and not what closing does.
    if (pError) *pError = lVyn.GetLastErrorID();
    // The file must be closed before it is read back, or its text could be incomplete.
    lVyn.ProjectClose();
    return ReadText(pPath);
}

// Empty when equal; else where two long texts first differ.
std::string Difference(std::string const& pExpected, std::string const& pActual) {
    return vyntest::DescribeDifference(std::vector<uint8_t>(pExpected.begin(), pExpected.end()),
                                       std::vector<uint8_t>(pActual.begin(), pActual.end()));
}

// The text after the fixed header and header extension.
std::string Body(std::string const& pText) {
    // The colon and space matter: the header extension holds a CreationTimeStamp field further up,
    // which this search must not match.
    size_t lAt = pText.find("CreationTime: ");
    return lAt == std::string::npos ? pText : pText.substr(lAt);
}

}  // namespace

TEST(KVynText, HeaderLineForms) {
    // A three-part number becomes major * 1000 + minor * 100 + last part, so 6.1.5 gives 6105.
    // Two-part numbers depend on the name before them: 4.5 gives 4050 under one name and 4500
    // under another. Letter case is ignored, but the semicolon, the dots and the exact ending are
    // required.
    struct {
        char const* mLine;
        int mVersion;  // -1: not a header
    } const lCases[] = {
        {"; VYN 6.0.0 project file", 6000},
        {"; VYN 5.8.0 project file", 5800},
        {"; VYN 6.1.5 PROJECT FILE", 6105},
        {"; Anything 6.0.0 Project File", 6000},
        {"; Pellory 1.5 project file", 1000},
        {"; Pellory 2.7 project file", 2001},
        {"; Pellory 4.1 project file", 4001},
        {"; Pellory 4.5 project file", 4050},
        {"; Other 4.5 project file", 4500},
        {"; Pellory 5.2 project file", 5200},
        {"; VYN 6.0.0 project files", -1},
        {"VYN 6.0.0 project file", -1},
        {"; VYN 6,0,0 project file", -1},
        {"Objects: 1", -1},
    };
    vyntest::TempDir lDir;
    for (auto const& lCase : lCases) {
        SCOPED_TRACE(lCase.mLine);
        std::string lPath = lDir.File("h.vyn");
        // The field after the header line shows that reading goes on correctly once the line has
        // been accepted. The same path is rewritten for each case.
        ASSERT_TRUE(WriteText(lPath, std::string(lCase.mLine) + "\nValue: 7\n"));
        KVyn lVyn;
        bool lOpened = lVyn.ProjectOpen(lPath.c_str());
        if (lCase.mVersion < 0) {
            EXPECT_FALSE(lOpened);
            EXPECT_EQ(KVyn::eFileCorrupted, lVyn.GetLastErrorID());
            // The message carries the path, so the expected text is built from it.
            EXPECT_EQ("File is corrupted " + lPath, lVyn.GetLastErrorString());
            // The direct open takes it as text of version 1000.
            KVyn lDirect;
            ASSERT_TRUE(lDirect.ProjectOpenDirect(lPath.c_str()));
            EXPECT_EQ(1000, lDirect.GetVersion());
            EXPECT_FALSE(lDirect.IsBinary());
        } else {
            ASSERT_TRUE(lOpened) << lVyn.GetLastErrorString();
            EXPECT_EQ(lCase.mVersion, lVyn.GetVersion());
            EXPECT_EQ(7, lVyn.FieldReadI("Value", 0));
        }
    }
    // Version 7 is refused.
    std::string lPath = lDir.File("v7.vyn");
    ASSERT_TRUE(WriteText(lPath, "; VYN 7.0.0 project file\n"));
    KVyn lVyn;
    EXPECT_FALSE(lVyn.ProjectOpen(lPath.c_str()));
    // The line itself is well formed and just its number is too high, hence a different error from
    // the corrupted file reported for a malformed line.
    EXPECT_EQ(KVyn::eFileVersionNotSupportedYet, lVyn.GetLastErrorID());
}

TEST(KVynText, HeaderExtensionGivesTheVersion) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("x.vyn");
    // The two versions differ on purpose: the header line alone would give 6000, so 5800 can come
    // just from the extension's field.
    ASSERT_TRUE(WriteText(lPath, "; VYN 6.0.0 project file\nVYNHeaderExtension:  {\n    VYNVersion: 5800\n}\n"));
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str()));
    EXPECT_EQ(5800, lVyn.GetVersion());
    // It stays an ordinary field of the main section.
    EXPECT_EQ(1, lVyn.FieldGetInstanceCount("VYNHeaderExtension"));
}

// A raw 0x01 byte after the header extension's name is text, not a block:
// the file opens with the header line's version.
TEST(KVynText, StrayMarkerByteAfterTheHeaderExtension) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("m.vyn");
    // The hex escape ends at the backslash of the line feed. A hex digit placed directly after
    // \x01 would be absorbed into the byte's value.
    ASSERT_TRUE(WriteText(lPath, std::string("; VYN 6.0.0 project file\nVYNHeaderExtension: \x01\nMain: 7\n")));
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectOpen(lPath.c_str())) << lVyn.GetLastErrorString();
    EXPECT_EQ(6000, lVyn.GetVersion());
    // The byte comes back as a one-character text value, and the next line is still found as a
    // field of its own.
    EXPECT_STREQ("\x01", lVyn.FieldReadC("VYNHeaderExtension", ""));
    EXPECT_EQ(7, lVyn.FieldReadI("Main", 0));
}

TEST(KVynText, GoldenTextOfASmallTree) {
    vyntest::TempDir lDir;
    // Covers the layout rules in one tree: a comment, an object with its type, numbers of mixed
    // types in one field, a name that needs quotes, texts beside a bare character, and an empty
    // block.
    std::string lText = WriteTextFile(lDir.File("g.vyn"), [](KVyn& v) {
        v.WriteComments("Scene");
        v.FieldWriteObjectBegin("Model", "Model::Cube", "Mesh");
        v.FieldWriteBegin("Vertices");
        v.FieldWriteD(0.1);
        v.FieldWriteD(-2.0);
        v.FieldWriteF(1.5f);
        v.FieldWriteF(100.0f);
        v.FieldWriteI(3);
        v.FieldWriteLL(123456789012345LL);
        v.FieldWriteEnd();
        v.FieldWriteBegin("My Name");
        v.FieldWriteC("a");
        v.FieldWriteC("b");
        v.FieldWriteCH('x');
        v.FieldWriteEnd();
        v.FieldWriteBegin("Empty");
        v.FieldWriteBlockBegin();
        v.FieldWriteBlockEnd();
        v.FieldWriteEnd();
        v.FieldWriteObjectEnd();
    });
    // Compared byte for byte, so indentation and the two spaces before a brace with no value in
    // front of it count too. The time appears here as plain numbers, with second 7 unpadded.
    std::string const lExpectedHead =
        "; VYN 6.0.0 project file\n"
        ";  Tolvane VYN scene interchange file, text form\n"
        ";  Written by the VYN token layer; keep its braces balanced when editing\n"
        "; ----------------------------------------------------\n"
        "\n"
        "VYNHeaderExtension:  {\n"
        "    VYNHeaderVersion: 1002\n"
        "    VYNVersion: 6000\n"
        "    CreationTimeStamp:  {\n"
        "        Version: 1000\n"
        "        Year: 2004\n"
        "        Month: 10\n"
        "        Day: 27\n"
        "        Hour: 13\n"
        "        Minute: 45\n"
        "        Second: 7\n"
        "        Millisecond: 250\n"
        "    }\n"
        "    Creator: \"VYN SDK/VYN Plugins build 20041027\"\n"
        "}\n";
    // Here the time is one padded text, so second 7 reads 07. Numbers are joined by a bare comma,
    // a quoted text after another value gets a comma and a space, and the character x follows
    // without space or quotes. Whole doubles and floats lose their decimal point: -2.0 becomes -2.
    std::string const lExpectedBody =
        "CreationTime: \"2004-10-27 13:45:07:250\"\n"
        "Creator: \"VYN SDK/VYN Plugins build 20041027\"\n"
        ";Scene\n"
        "Model: \"Model::Cube\" {\n"
        "    Type: \"Mesh\"\n"
        "    Vertices: 0.1,-2,1.5,100,3,123456789012345\n"
        "    \"My Name\": \"a\", \"b\",x\n"
        "    Empty:  {\n"
        "    }\n"
        "}\n";
    EXPECT_EQ(lExpectedHead + lExpectedBody, lText);
}

TEST(KVynText, LongFieldsWrapAfterColumn120) {
    vyntest::TempDir lDir;
    std::string lText = WriteTextFile(lDir.File("w.vyn"), [](KVyn& v) {
        v.FieldWriteBegin("A");
        v.FieldWriteBlockBegin();
        v.FieldWriteBegin("B");
        v.FieldWriteBlockBegin();
        v.FieldWriteBegin("Values");
        for (int i = 0; i < 60; ++i) v.FieldWriteI(1000 + i);
        v.FieldWriteEnd();
        v.FieldWriteBlockEnd();
        v.FieldWriteEnd();
        v.FieldWriteBlockEnd();
        v.FieldWriteEnd();
    });
    std::string lBody = Body(lText);
    size_t lAt = lBody.find("        Values: ");
    ASSERT_NE(std::string::npos, lAt);
    size_t lEnd = lBody.find('\n', lAt);
    std::string lFirst = lBody.substr(lAt, lEnd - lAt);
    // The column starts at 2*2+4 = 8 whatever the name; the first value adds
    // 4, each later one 5: the 23rd passes 120 and ends the line.
    EXPECT_EQ(std::string("        Values: ").size() + 4u + 22u * 5u, lFirst.size()) << lFirst;
    // The comma moves to the start of the continuation line, behind the field's own indentation.
    std::string lNext = lBody.substr(lEnd + 1, 9);
    EXPECT_EQ("        ,", lNext);

    // The wrapped field reads back whole.
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lDir.File("w.vyn").c_str()));
    ASSERT_TRUE(lRead.FieldReadBegin("A") && lRead.FieldReadBlockBegin());
    ASSERT_TRUE(lRead.FieldReadBegin("B") && lRead.FieldReadBlockBegin());
    ASSERT_TRUE(lRead.FieldReadBegin("Values"));
    // The break before a comma must not be read as an extra empty value, which would raise this
    // count.
    ASSERT_EQ(60, lRead.FieldReadGetCount());
    for (int i = 0; i < 60; ++i) EXPECT_EQ(1000 + i, lRead.FieldReadI());
}

// Lines longer than the reader's pieces: long texts, a long text before a
// block opener, and a long quoted name, all as the writer lays them out.
TEST(KVynText, LongLinesReadBackExactly) {
    vyntest::TempDir lDir;
    for (size_t lLength : {size_t(5000), size_t(8190), size_t(100000)}) {
        SCOPED_TRACE(lLength);
        std::string lValue(lLength, 'v');
        // Puts a digit at every eleventh position, counting 0, 1, 2 and so on at offsets 0, 11,
        // 22, so a lost or repeated piece of the text shows up as a mismatch.
        for (size_t i = 0; i < lLength; i += 11) lValue[i] = static_cast<char>('0' + i % 10);
        // The space makes the writer quote the name, so the reader has to find a closing quote
        // thousands of characters on.
        std::string lName = "Name " + std::string(lLength, 'n');
        std::string lPath = lDir.File("long.vyn");
        WriteTextFile(lPath, [&](KVyn& v) {
            v.FieldWriteBegin("T");
            v.FieldWriteC(lValue.c_str());
            v.FieldWriteI(123456);
            v.FieldWriteEnd();
            v.FieldWriteBegin("Obj");
            // The long text stands before the brace on the same line, so the reader must get past
            // it to learn that the field has a block.
            v.FieldWriteC(lValue.c_str());
            v.FieldWriteBlockBegin();
            v.FieldWriteBegin("Inner");
            v.FieldWriteI(1);
            v.FieldWriteEnd();
            v.FieldWriteBlockEnd();
            v.FieldWriteEnd();
            v.FieldWriteBegin(lName.c_str());
            v.FieldWriteI(2);
            v.FieldWriteBlockBegin();
            v.FieldWriteBegin("Deep");
            v.FieldWriteI(3);
            v.FieldWriteEnd();
            v.FieldWriteBlockEnd();
            v.FieldWriteEnd();
            // Last in the file: it is found with the right value just if the reader left the long
            // fields and their blocks at the correct place.
            v.FieldWriteBegin("After");
            v.FieldWriteI(4);
            v.FieldWriteEnd();
        });
        KVyn lRead;
        ASSERT_TRUE(lRead.ProjectOpen(lPath.c_str())) << lRead.GetLastErrorString();
        ASSERT_TRUE(lRead.FieldReadBegin("T"));
        ASSERT_EQ(2, lRead.FieldReadGetCount());
        // Difference gives an empty string on a match and otherwise a short description, which
        // spares the log two texts of up to 100000 characters.
        EXPECT_EQ("", Difference(lValue, lRead.FieldReadC()));
        EXPECT_EQ(123456, lRead.FieldReadI());
        lRead.FieldReadEnd();
        ASSERT_TRUE(lRead.FieldReadBegin("Obj"));
        EXPECT_EQ("", Difference(lValue, lRead.FieldReadC()));
        ASSERT_TRUE(lRead.FieldReadBlockBegin());
        EXPECT_EQ(1, lRead.FieldReadI("Inner", 0));
        // Instance counts cover the current block, so a field of the main section must not be
        // visible from inside Obj.
        EXPECT_EQ(0, lRead.FieldGetInstanceCount("After"));
        // The block is left before its field is ended, the reverse of the order in which they were
        // entered.
        lRead.FieldReadBlockEnd();
        lRead.FieldReadEnd();
        ASSERT_TRUE(lRead.FieldReadBegin(lName.c_str()));
        EXPECT_EQ(2, lRead.FieldReadI());
        ASSERT_TRUE(lRead.FieldReadBlockBegin());
        EXPECT_EQ(3, lRead.FieldReadI("Deep", 0));
        lRead.FieldReadBlockEnd();
        lRead.FieldReadEnd();
        EXPECT_EQ(4, lRead.FieldReadI("After", 0));
        // Nothing of a block leaks into the main section.
        EXPECT_EQ(0, lRead.FieldGetInstanceCount("Inner"));
        EXPECT_EQ(0, lRead.FieldGetInstanceCount("Deep"));
    }
}

TEST(KVynText, NumbersReadBackExactly) {
    char lText[64];
    // Values that a float holds exactly, so the shortest text is known: no trailing zeros and no
    // point after a whole number.
    struct {
        float mValue;
        char const* mText;
    } const lFloats[] = {{1.5f, "1.5"}, {100.0f, "100"}, {2.0f, "2"}, {0.0f, "0"}, {-0.25f, "-0.25"}};
    for (auto const& c : lFloats) {
        KVyn::FormatFloatText(c.mValue, lText, sizeof(lText));
        EXPECT_STREQ(c.mText, lText);
    }
    KVyn::FormatDoubleText(0.1, lText, sizeof(lText));
    EXPECT_STREQ("0.1", lText);
    // One third needs the full precision of a double, and the negative value has the smallest
    // normal magnitude, where rounding the text would be easy to notice.
    double const lDoubles[] = {0.1, 1.0 / 3.0, 1e300, -2.2250738585072014e-308, 123456789.123456789, M_PI};
    for (double d : lDoubles) {
        KVyn::FormatDoubleText(d, lText, sizeof(lText));
        // Exact equality is intended: the text must carry enough digits to restore the same
        // double.
        EXPECT_EQ(d, strtod(lText, nullptr)) << lText;
    }
    float const lSingles[] = {0.1f, 1.0f / 3.0f, 1e-10f, 3.4e38f, 1.17549435e-38f, 0.1234567f};
    for (float f : lSingles) {
        KVyn::FormatFloatText(f, lText, sizeof(lText));
        // Parsed with strtof, because strtod would give a double: 0.1 as a double is not equal to
        // 0.1f.
        EXPECT_EQ(f, strtof(lText, nullptr)) << lText;
    }
}

TEST(KVynText, UnreadableTextsAreRefused) {
    // A quote would end the quoted text early, and a line feed or carriage return would break the
    // line.
    char const* const lBad[] = {"say \"hi\"", "two\nlines", "cr\r"};
    vyntest::TempDir lDir;
    for (char const* lValue : lBad) {
        int lError = -1;
        std::string lText = WriteTextFile(lDir.File("q.vyn"), [lValue](KVyn& v) {
            v.FieldWriteBegin("T");
            v.FieldWriteC(lValue);
            v.FieldWriteEnd();
        }, &lError);
        EXPECT_EQ(KVyn::eInvalidData, lError) << lValue;
        // The error alone would not show that the value stayed out of the file, so the text is
        // searched as well.
        EXPECT_EQ(std::string::npos, lText.find(lValue));
    }
    // The binary form keeps them.
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectCreate(lDir.File("qb").c_str(), true, false, nullptr));
    lVyn.FieldWriteBegin("T");
    // Holds both a quote and a line feed, two of the characters refused above, and must come back
    // unchanged.
    lVyn.FieldWriteC("say \"hi\"\nagain");
    lVyn.FieldWriteEnd();
    lVyn.ProjectClose();
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lDir.File("qb").c_str()));
    EXPECT_STREQ("say \"hi\"\nagain", lRead.FieldReadC("T", ""));
}

TEST(KVynText, CommentsWithLineEndsStayComments) {
    vyntest::TempDir lDir;
    std::string lText = WriteTextFile(lDir.File("c.vyn"), [](KVyn& v) {
        v.WriteComments("first\nEvil: 1");
        v.WriteComments("");
    });
    // Each line of the comment gets its own semicolon, while an empty comment gives a blank line
    // without one.
    EXPECT_NE(std::string::npos, Body(lText).find(";first\n;Evil: 1\n\n"));
    KVyn lRead;
    ASSERT_TRUE(lRead.ProjectOpen(lDir.File("c.vyn").c_str()));
    // With a semicolon on the first line alone, the second would be read back as a field named
    // Evil.
    EXPECT_EQ(0, lRead.FieldGetInstanceCount("Evil"));
}

// A name is quoted when it contains a space, tab, colon, at sign, semicolon or comma. If a quote
// stands at one end, just the missing one is added, so a name quoted at both ends stays as it is.
// The empty name stays empty.
TEST(KVynText, ValidFieldNames) {
    struct {
        char const* mIn;
        char const* mOut;
    } const lCases[] = {{"Model", "Model"},       {"My Name", "\"My Name\""}, {"\"Open", "\"Open\""},
                        {"Close\"", "\"Close\""}, {"\"Both\"", "\"Both\""},  {"", ""},
                        {"a:b", "\"a:b\""},       {"at@", "\"at@\""},        {"semi;", "\"semi;\""},
                        {"c,d", "\"c,d\""},       {"tab\t", "\"tab\t\""}};
    for (auto const& c : lCases) EXPECT_STREQ(c.mOut, KVyn::SetToValidFieldName(c.mIn).ToChars()) << c.mIn;
}

TEST(KVynText, TextFormHasNoPasswordRawOrExtensionSections) {
    vyntest::TempDir lDir;
    KVyn lVyn;
    ASSERT_TRUE(lVyn.ProjectCreate(lDir.File("t").c_str(), false, true, nullptr));
    EXPECT_FALSE(lVyn.IsEncrypted());
    EXPECT_FALSE(lVyn.WritePassword("pw"));
    lVyn.FieldWriteBegin("Raw");
    // A raw value is refused through the return value, with the field still open, so the field is
    // ended as usual.
    EXPECT_FALSE(lVyn.FieldWriteR("abc", 3));
    lVyn.FieldWriteEnd();
    lVyn.ProjectCloseSection();
    EXPECT_FALSE(lVyn.ProjectCreateExtensionSection(false));
    // The refusals up to here are reported by their return values and leave no error set.
    EXPECT_EQ(-1, lVyn.GetLastErrorID());
    lVyn.ProjectClose();
    // The file was created as "t" without an extension, and the create call added .vyn to it.
    EXPECT_EQ(std::string::npos, ReadText(lDir.File("t.vyn")).find("NodeId"));
}
