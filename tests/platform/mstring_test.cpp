// Host strings: the host's number formatting and text conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vesk/mstring.h"

namespace {

TEST(MString, NumberFormatting) {
    // The digits follow the value rather than a fixed precision: 0.1 needs one, a third takes 16
    // and the large integer 17. Exponents have at least two digits, and the sign of negative zero
    // is kept.
    const std::pair<double, const char*> lCases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {30.0, "30"},
        {57.29577951308232, "57.29577951308232"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-07"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : lCases) {
        EXPECT_EQ(MString::FormatDouble(c.first), c.second);
        // Appending a double must give the same text as FormatDouble.
        EXPECT_EQ((MString("v=") + c.first), MString("v=") + c.second);
    }
    // Every finite double reads back equal from its text.
    for (double v : {0.1 + 0.2, 1e-300, 4.9e-324, 1.7976931348623157e308, -123.456e-5}) EXPECT_EQ(std::strtod(MString::FormatDouble(v).c_str(), nullptr), v);
    EXPECT_EQ(MString("n") + 7 + " " + 7u, "n7 7");
}

TEST(MString, Conversions) {
    struct Case {
        const char* text;
        bool isInt, isDouble;
        double value;
    };
    // The rules are stricter than strtod, which would accept " 1", "nan" and "0x10". "1e3" is
    // whole in value but not written as an int, and 99999999999 exceeds a 32-bit int, so both are
    // doubles only.
    const Case lCases[] = {
        {"12", true, true, 12},       {"-3", true, true, -3},    {"+4", true, true, 4},         {"1.5", false, true, 1.5},
        {"1e3", false, true, 1000},   {".5", false, true, 0.5},  {"", false, false, 0},         {" 1", false, false, 0},
        {"1 ", false, false, 0},      {"abc", false, false, 0},  {"nan", false, false, 0},      {"0x10", false, false, 0},
        {"99999999999", false, true, 99999999999.0},             {"1;2", false, false, 0},
    };
    for (const Case& c : lCases) {
        MString s(c.text);
        EXPECT_EQ(s.isInt(), c.isInt) << c.text;
        EXPECT_EQ(s.isDouble(), c.isDouble) << c.text;
        MStatus lStatus;
        double v = s.asDouble(&lStatus);
        // The status of the conversion must agree with the isDouble query; the value is compared
        // only where the text is a number.
        EXPECT_EQ(static_cast<bool>(lStatus), c.isDouble) << c.text;
        if (c.isDouble) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        s.asInt(&lStatus);
        EXPECT_EQ(static_cast<bool>(lStatus), c.isInt) << c.text;
    }
}

TEST(MString, Pieces) {
    MString s("Abc:Def");
    EXPECT_EQ(s.toLowerCase(), "abc:def");
    EXPECT_EQ(s, "Abc:Def");  // the string itself is unchanged
    EXPECT_EQ(s.toUpperCase(), "ABC:DEF");
    EXPECT_EQ(s.index(':'), 3);
    EXPECT_EQ(s.rindex('x'), -1);
    // An end past the string is cut to its length; a start behind the end gives an empty string.
    EXPECT_EQ(s.substring(4, 100), "Def");
    EXPECT_EQ(s.substring(5, 2), "");
    MStringArray lPieces;
    // Empty pieces are dropped: the five separators would otherwise yield six pieces, not two.
    MString(";;a;;b;").split(';', lPieces);
    ASSERT_EQ(lPieces.length(), 2u);
    EXPECT_EQ(lPieces[0], "a");
    EXPECT_EQ(lPieces[1], "b");
    MStatus lStatus(MStatus::kNotFound);
    EXPECT_FALSE(lStatus);
    // The codes are compared as plain numbers, so renumbering the enum fails here even if all the
    // names still match.
    EXPECT_EQ(lStatus.statusCode(), 7);
    EXPECT_EQ(MStatus(MStatus::kInvalidParameter).statusCode(), 3);
    EXPECT_EQ(MStatus(MStatus::kFailure).statusCode(), 1);
    EXPECT_TRUE(MStatus());
}

}  // namespace
