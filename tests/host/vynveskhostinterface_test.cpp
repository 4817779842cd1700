/*
 * Checks how text is turned into a string literal for a host command. One table is used twice:
 * first the exact spelling of the literal is compared, then the host parses it and runs an
 * assignment with it. The second pass shows that the spelling means the intended text and that
 * nothing inside it is executed.
 */
#include "host/vynveskhostinterface.h"

#include <gtest/gtest.h>

#include <string>

#include "vesk/mglobal.h"
#include "vesktest.h"

using vynsdk_400::QuoteForCommand;

namespace {

// mReadBack differs from mText only in the row whose control bytes are dropped.
struct QuoteCase {
    char const* mWhat;
    std::string mText;
    std::string mQuoted;
    std::string mReadBack;  // what the literal stands for
};

// A backslash and an n stay two characters here, because the backslash is doubled; a real line
// feed is written as backslash n and reads back as a line feed.
QuoteCase const kQuoteCases[] = {
    {"plain", "plain", "\"plain\"", "plain"},
    {"empty", "", "\"\"", ""},
    {"double quote", "say \"hi\"", "\"say \\\"hi\\\"\"", "say \"hi\""},
    {"backslash", "a\\b", "\"a\\\\b\"", "a\\b"},
    {"backslash n as two characters", "a\\nb", "\"a\\\\nb\"", "a\\nb"},
    {"trailing backslash", "a\\", "\"a\\\\\"", "a\\"},
    {"raw line feed", "a\nb", "\"a\\nb\"", "a\nb"},
    {"tab", "a\tb", "\"a\\tb\"", "a\tb"},
    {"semicolon", "a; VYNCANARY;", "\"a; VYNCANARY;\"", "a; VYNCANARY;"},
    {"backquote", "`VYNCANARY`", "\"`VYNCANARY`\"", "`VYNCANARY`"},
    {"variable", "$x", "\"$x\"", "$x"},
    {"quote then command", "\"; VYNCANARY; \"", "\"\\\"; VYNCANARY; \\\"\"", "\"; VYNCANARY; \""},
    {"other control bytes dropped", std::string("a\x01\x1f\r\x7f" "b"), "\"ab\"", "ab"},
    {"bytes above 127 kept", "caf\xC3\xA9", "\"caf\xC3\xA9\"", "caf\xC3\xA9"},
};

TEST(QuoteForCommand, Table) {
    for (QuoteCase const& lCase : kQuoteCases) {
        EXPECT_STREQ(lCase.mQuoted.c_str(), QuoteForCommand(lCase.mText.c_str())) << lCase.mWhat;
    }
    // Null gives an empty literal, so a command built from it keeps its argument.
    EXPECT_STREQ("\"\"", QuoteForCommand(nullptr));
}

class QuoteForCommandInHost : public vesktest::VeskTest {};

// The host reads each literal back as one string equal to the text, inside
// a command too: nothing in it ends the literal or the statement, or runs.
TEST_F(QuoteForCommandInHost, ReadsBackAsOneLiteral) {
    for (QuoteCase const& lCase : kQuoteCases) {
        std::string const lQuoted = QuoteForCommand(lCase.mText.c_str()).ToChars();
        std::string lValue;
        ASSERT_TRUE(vesktest::ParseLiteral(lQuoted, lValue)) << lCase.mWhat;
        EXPECT_EQ(lCase.mReadBack, lValue) << lCase.mWhat;

        // Each row assigns to the same variable, so the value read next is this row's.
        ASSERT_TRUE(MGlobal::executeCommand(MString("string $vynQuoted = ") + lQuoted.c_str() + ";")) << lCase.mWhat;
        std::string lStored;
        ASSERT_TRUE(vesk::VariableValue("vynQuoted", lStored)) << lCase.mWhat;
        EXPECT_EQ(lCase.mReadBack, lStored) << lCase.mWhat;
    }
    EXPECT_EQ(0u, vesk::CanaryRuns());
}

}  // namespace
