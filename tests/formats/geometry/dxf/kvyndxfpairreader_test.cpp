// Group-code/value pairs: whole lines at any length, codes without a number
// or out of range, blank values, the last pair without a line end, seeking
// back, and the number parsers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/geometry/dxf/kvyndxfpairreader.h"
#include "tests/support/testsupport.h"

using namespace vynsdk_400;

namespace {

// Feeds DXF text to the pair reader and checks the code and value pairs that come out. AllPairs
// loads a text and collects pairs until GetLine returns false, and Describe flattens them into one
// string for comparison. Other tests move back with Tell and Seek, load from an open stream, and
// call the integer and real parsers directly on hand-made words.
struct Pair {
    int mCode;
    std::string mValue;
};

// Copies each value into a string of its own, so the pairs stay valid after the local reader is
// gone. The same lCode and lValue go into each call without a reset, so a kept code or value shows
// up as a repeat of the previous pair.
std::vector<Pair> AllPairs(std::string const& pText) {
    KVynDxfPairReader lReader;
    EXPECT_TRUE(lReader.LoadBytes(pText.data(), pText.size()));
    std::vector<Pair> lPairs;
    int lCode = -7;
    KVynDxfWord lValue;
    while (lReader.GetLine(lCode, lValue)) lPairs.push_back({lCode, std::string(lValue.mText, lValue.mLength)});
    return lPairs;
}

// Joining the pairs lets one comparison check their number, order and content, and a failure
// prints the whole list.
std::string Describe(std::vector<Pair> const& pPairs) {
    std::string lText;
    for (Pair const& lPair : pPairs) lText += std::to_string(lPair.mCode) + "=" + lPair.mValue + ";";
    return lText;
}

TEST(DxfPairs, LinesToPairs) {
    // A line this long must stay in one piece; split into chunks, its remainder would be taken for
    // a code line and shift the pairs after it.
    std::string const lLong(5000, 'x');
    struct Case {
        char const* mName;
        std::string mText;
        std::string mPairs;
    };
    // A code line without digits and a code too big for int are treated differently: "xyz" repeats
    // the last code, 8, while 99999999999 gives kUnreadableCode. A code with no value line after
    // it yields no pair. The text with a zero byte is built with an explicit length, since a plain
    // literal would end at that byte.
    Case const kCases[] = {
        {"plain", "  0\nSECTION\n  2\nENTITIES\n", "0=SECTION;2=ENTITIES;"},
        {"crlf line ends", "0\r\nLINE\r\n8\r\nA\r\n", "0=LINE;8=A;"},
        {"last value without a line end", "0\nEOF", "0=EOF;"},
        {"code line last", "0\nEOF\n0\n", "0=EOF;"},
        {"blanks inside a value kept, around it not", "8\n  Layer 1 \r\n", "8=Layer 1;"},
        {"blank value keeps the last", "8\nA\n62\n   \n", "8=A;62=A;"},
        {"code without a number keeps the last", "8\nA\nxyz\nB\n", "8=A;8=B;"},
        {"code out of range", "99999999999\nLINE\n-2147483649\nX\n2147483647\nY\n",
         std::to_string(KVynDxfPairReader::kUnreadableCode) + "=LINE;" +
             std::to_string(KVynDxfPairReader::kUnreadableCode) + "=X;2147483647=Y;"},
        {"digits then text", "10abc\n1.5\n", "10=1.5;"},
        {"long lines whole", "999\n" + lLong + "\n0\nEOF\n", "999=" + lLong + ";0=EOF;"},
        {"zero byte ends a line's text", std::string("8\nAB\0CD\n0\nEOF\n", 15), "8=AB;0=EOF;"},
        {"empty", "", ""},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        EXPECT_EQ(lCase.mPairs, Describe(AllPairs(lCase.mText)));
    }
}

TEST(DxfPairs, SeekBackRereadsThePair) {
    std::string const lText = "0\nLINE\n10\n1.5\n0\nENDSEC\n";
    KVynDxfPairReader lReader;
    ASSERT_TRUE(lReader.LoadBytes(lText.data(), lText.size()));
    int lCode = 0;
    KVynDxfWord lValue;
    ASSERT_TRUE(lReader.GetLine(lCode, lValue));
    // Taken between two pairs, so seeking here makes the next read begin on a code line again.
    size_t lBefore = lReader.Tell();
    ASSERT_TRUE(lReader.GetLine(lCode, lValue));
    EXPECT_EQ(10, lCode);
    lReader.Seek(lBefore);
    ASSERT_TRUE(lReader.GetLine(lCode, lValue));
    EXPECT_TRUE(lValue.Is("1.5"));
    ASSERT_TRUE(lReader.GetLine(lCode, lValue));
    EXPECT_TRUE(lValue.Is("ENDSEC"));
    EXPECT_FALSE(lReader.GetLine(lCode, lValue));
    // Far past the 23 bytes of text: the next read has to report the end instead of reading
    // outside the buffer.
    lReader.Seek(1u << 30);
    EXPECT_FALSE(lReader.GetLine(lCode, lValue));
}

TEST(DxfPairs, LoadsAStreamWhole) {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File("pairs.dxf");
    std::string lText;
    // The 50000 pairs come to 438890 bytes, so the size check below would show a load that stopped
    // early.
    for (int i = 0; i < 50000; ++i) lText += "10\n" + std::to_string(i) + "\n";
    ASSERT_TRUE(vyntest::WriteText(lPath, lText));
    FILE* lFile = fopen(lPath.c_str(), "r");
    ASSERT_NE(nullptr, lFile);
    KVynDxfPairReader lReader;
    ASSERT_TRUE(lReader.Load(lFile));
    // The stream is closed by the caller, and before the reader is queried, so the loaded text no
    // longer depends on it.
    fclose(lFile);
    EXPECT_EQ(lText.size(), lReader.GetSize());
    // A failed load also drops the text loaded before, so the reader does not go on serving the
    // old pairs.
    EXPECT_FALSE(lReader.Load(nullptr));
    EXPECT_FALSE(lReader.IsLoaded());
}

TEST(DxfPairs, Integers) {
    struct Case {
        char const* mText;
        bool mRead;
        int mValue;
    };
    // Both ends of int are read and 2147483648, one past the top, is refused rather than wrapped
    // or clamped. Digits followed by letters count as a number; a lone sign does not.
    Case const kCases[] = {
        {"5", true, 5},          {"-3", true, -3},       {"+7", true, 7},
        {"12abc", true, 12},     {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0}, {"99999999999", false, 0}, {"abc", false, 0},
        {"-", false, 0},         {"", false, 0},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        KVynDxfWord lWord;
        lWord.mText = lCase.mText;
        lWord.mLength = static_cast<uint32_t>(strlen(lCase.mText));
        int lValue = 0;
        EXPECT_EQ(lCase.mRead, KVynDxfPairReader::ParseInt(lWord, lValue));
        // On failure only the return value is checked, so mValue means nothing in those rows.
        if (lCase.mRead) {
            EXPECT_EQ(lCase.mValue, lValue);
        }
    }
}

// Every form gives what strtod gives; text without a number leaves the value.
TEST(DxfPairs, RealsAsTheCLibraryReadsThem) {
    // The results are compared exactly, so long digit strings and 1e23, which has no exact double,
    // must round just as strtod rounds them. Overflow to infinity, underflow, hexadecimal, "inf"
    // and "nan" count as numbers too, and "1.5e" reads as 1.5.
    char const* const kTexts[] = {"0",       "1.5",      "-2.25",     "+3",      "1e3",        "1E-3",
                                  "0.1",     "123456.789", ".5",      "5.",      "-0",         "0.000001",
                                  "1e22",    "1e23",     "12345678901234567890", "0x10", "1e999", "-1e999",
                                  "1e-400",  "inf",      "nan",       "1.5e",    "7abc",       "3.14159265358979323846"};
    for (char const* lText : kTexts) {
        SCOPED_TRACE(lText);
        KVynDxfWord lWord;
        lWord.mText = lText;
        lWord.mLength = static_cast<uint32_t>(strlen(lText));
        double lValue = -99.0;
        ASSERT_TRUE(KVynDxfPairReader::ParseDouble(lWord, lValue));
        double const lExpected = strtod(lText, nullptr);
        // NaN is unequal even to itself, so it needs its own check.
        if (std::isnan(lExpected)) {
            EXPECT_TRUE(std::isnan(lValue));
        } else {
            EXPECT_EQ(lExpected, lValue);
            // Equality treats -0 and 0 as the same, so the sign bit is compared as well.
            EXPECT_EQ(std::signbit(lExpected), std::signbit(lValue));
        }
    }
    // These begin like a number or are empty but hold no digits to convert. The -99 put in
    // beforehand has to survive, so a caller's default is kept on failure.
    for (char const* lText : {"abc", "-", ".", "e5", ""}) {
        SCOPED_TRACE(lText);
        KVynDxfWord lWord;
        lWord.mText = lText;
        lWord.mLength = static_cast<uint32_t>(strlen(lText));
        double lValue = -99.0;
        EXPECT_FALSE(KVynDxfPairReader::ParseDouble(lWord, lValue));
        EXPECT_EQ(-99.0, lValue);
    }
}

}  // namespace
