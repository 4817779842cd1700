// The command language's tokens: hostile spellings, escapes, and what ";",
// backquotes and "$" really do.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "vesk/mglobal.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace {

using vesk::Token;

// Checks how the command language splits text into tokens, then what those tokens do when run. The
// table test hands text straight to vesk::Tokenize and compares types and texts. The fixture tests
// go through MGlobal::executeCommand and read the effects back from the host: canary runs, printed
// output, errors, variables and the channel box flag. That state builds up from call to call
// within a test, so the order of the calls matters.
struct TokenCase {
    const char* text;
    std::vector<std::pair<Token::Type, std::string>> tokens;  // empty with ok false: a syntax error
    bool ok;
};

TEST(VeskTokenizer, HostileTable) {
    // Expected texts are decoded: a string loses its quotes and has its escapes resolved, a
    // variable loses its "$", while a flag keeps its dash. A minus before a digit makes a number,
    // so "-3" is kNumber and "-v" is kFlag; "1e" has no exponent digits and stays a word.
    // Backquoted text is kept raw, and a backquote inside its quotes does not end it. Blank text
    // succeeds with no tokens, unlike a refused row.
    const std::vector<TokenCase> lCases = {
        // A quote right after a flag ends the flag; a flag right after a
        // literal is a flag of its own.
        {"button -label\"x\"", {{Token::kWord, "button"}, {Token::kFlag, "-label"}, {Token::kString, "x"}}, true},
        {"\"left\"-v", {{Token::kString, "left"}, {Token::kFlag, "-v"}}, true},
        // Raw line breaks separate words outside literals...
        {"a\nb\r\n-c", {{Token::kWord, "a"}, {Token::kWord, "b"}, {Token::kFlag, "-c"}}, true},
        // ...and are refused inside them.
        {"print \"a\nb\"", {}, false},
        {"print \"a\rb\"", {}, false},
        {"print \"open", {}, false},
        {"print \"ends with a backslash\\", {}, false},
        {"print \"\\q\"", {}, false},
        {"print `ls", {}, false},
        {"print $", {}, false},
        {"print $1a", {}, false},
        {"print {1}", {}, false},
        // ";" inside a literal is text; outside it splits.
        {"print \"a;b\"; print c",
         {{Token::kWord, "print"}, {Token::kString, "a;b"}, {Token::kSemicolon, ";"}, {Token::kWord, "print"}, {Token::kWord, "c"}}, true},
        {"\"\\\"\\\\\\n\\t\"", {{Token::kString, "\"\\\n\t"}}, true},
        {"\"tab\there\"", {{Token::kString, "tab\there"}}, true},
        {"x -3 -1.5e2 -v .5 1e 0x10", {{Token::kWord, "x"}, {Token::kNumber, "-3"}, {Token::kNumber, "-1.5e2"}, {Token::kFlag, "-v"},
                                        {Token::kNumber, ".5"}, {Token::kWord, "1e"}, {Token::kWord, "0x10"}}, true},
        {"select |a|b.vtx[0:2] ns:x", {{Token::kWord, "select"}, {Token::kWord, "|a|b.vtx[0:2]"}, {Token::kWord, "ns:x"}}, true},
        {"setChannelBoxVisible(1)", {{Token::kWord, "setChannelBoxVisible"}, {Token::kOpen, "("}, {Token::kNumber, "1"}, {Token::kClose, ")"}}, true},
        {"$v = `ls -sl`", {{Token::kVariable, "v"}, {Token::kAssign, "="}, {Token::kBackquote, "ls -sl"}}, true},
        {"print `print \"`\"`", {{Token::kWord, "print"}, {Token::kBackquote, "print \"`\""}}, true},
        {"a$b", {{Token::kWord, "a"}, {Token::kVariable, "b"}}, true},
        {"  \t ", {}, true},
    };
    for (const TokenCase& c : lCases) {
        std::vector<Token> lTokens;
        std::string lError;
        bool lOk = vesk::Tokenize(c.text, lTokens, &lError);
        EXPECT_EQ(lOk, c.ok) << c.text << " " << lError;
        // Refused text has no tokens to compare, so the row ends here. The check asks for an error
        // message on refusal; a wrong verdict was already reported above.
        if (!lOk || !c.ok) {
            EXPECT_FALSE(lOk ? false : lError.empty()) << c.text;
            continue;
        }
        // The loop below indexes both lists with one counter, so the sizes must match first. A
        // mismatch ends the whole test, and later rows are not tried.
        ASSERT_EQ(lTokens.size(), c.tokens.size()) << c.text;
        for (size_t i = 0; i < lTokens.size(); ++i) {
            EXPECT_EQ(lTokens[i].type, c.tokens[i].first) << c.text << " token " << i;
            EXPECT_EQ(lTokens[i].text, c.tokens[i].second) << c.text << " token " << i;
        }
    }
}

class VeskInjection : public vesktest::VeskTest {};

// Unquoted text that holds ";" or a backquote runs what follows: the canary
// shows it. Quoted, the same text is one argument and nothing runs.
TEST_F(VeskInjection, SemicolonsAndBackquotesReallyRun) {
    // Running the canary raises a test failure by design. The macro expects exactly one whose
    // message holds "canary", so the test fails if the canary stays silent.
    EXPECT_NONFATAL_FAILURE(MGlobal::executeCommand("print x; VYNCANARY"), "canary");
    EXPECT_EQ(vesk::CanaryRuns(), 1u);
    EXPECT_NONFATAL_FAILURE(MGlobal::executeCommand("print `VYNCANARY`"), "canary");
    EXPECT_EQ(vesk::CanaryRuns(), 2u);
    // The count stands at 2 here; the reset makes the zero expected below mean that the quoted
    // forms ran nothing.
    vesk::ResetSession();

    EXPECT_TRUE(MGlobal::executeCommand("print \"x; VYNCANARY\""));
    EXPECT_TRUE(MGlobal::executeCommand("print \"`VYNCANARY`\""));
    // No variable x is set in this test. The print still succeeds because "$" inside a literal is
    // plain text.
    EXPECT_TRUE(MGlobal::executeCommand("print \"$x\""));
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
    const std::vector<vesk::RecordEntry>& lRecord = vesk::Record();
    std::vector<std::string> lOutput;
    // The record also holds entries of other kinds; only printed output is compared, in the order
    // it was printed.
    for (const vesk::RecordEntry& e : lRecord)
        if (e.kind == vesk::RecordEntry::kOutput) lOutput.push_back(e.text);
    EXPECT_EQ(lOutput, (std::vector<std::string>{"x; VYNCANARY", "`VYNCANARY`", "$x"}));
}

// A syntax error anywhere stops the whole text before any of it runs.
TEST_F(VeskInjection, SyntaxErrorRunsNothing) {
    // The canary comes before the broken literal, so a count of zero shows that the text is
    // tokenized to its end before the first statement starts.
    EXPECT_FALSE(MGlobal::executeCommand("VYNCANARY; print \"unterminated"));
    EXPECT_EQ(vesk::CanaryRuns(), 0u);
    // Calling back() on an empty vector is undefined, so the test must stop here if no error was
    // recorded.
    ASSERT_FALSE(vesk::Errors().empty());
    EXPECT_NE(vesk::Errors().back().find("unterminated"), std::string::npos);
}

TEST_F(VeskInjection, StatementsStopAtTheFirstFailure) {
    // An unknown node kind is valid syntax and fails only when its statement runs. By then "a"
    // exists and is kept, while "b" is never reached.
    EXPECT_FALSE(MGlobal::executeCommand("createNode transform -n a; createNode nosuchkind; createNode transform -n b"));
    EXPECT_TRUE(vesktest::CmdArray("ls a").size() == 1);
    EXPECT_TRUE(vesktest::CmdArray("ls b").empty());
}

TEST_F(VeskInjection, VariablesLastAcrossCalls) {
    EXPECT_TRUE(MGlobal::executeCommand("$name = \"a b\"; string $kind = \"transform\""));
    MString lResult;
    // A variable's value is passed as one argument and not split again at its blank. The name "a
    // b" therefore arrives whole, and the node is called "a_b".
    EXPECT_TRUE(MGlobal::executeCommand("createNode $kind -n $name", lResult));
    EXPECT_EQ(lResult, "a_b");
    EXPECT_TRUE(MGlobal::executeCommand("$made = `ls -type transform a_b`"));
    std::string lText;
    EXPECT_TRUE(vesk::VariableValue("made", lText));
    EXPECT_EQ(lText, "a_b");
    EXPECT_TRUE(MGlobal::executeCommand("int $n = 3; float $f = 2"));
    EXPECT_TRUE(vesk::VariableValue("n", lText));
    EXPECT_EQ(lText, "3");
    // An unset variable is an error and does not read as empty text.
    EXPECT_FALSE(MGlobal::executeCommand("print $undefined"));
    EXPECT_FALSE(MGlobal::executeCommand("int $bad = \"text\""));
}

TEST_F(VeskInjection, CallForm) {
    EXPECT_TRUE(MGlobal::executeCommand("setChannelBoxVisible(0)"));
    EXPECT_FALSE(vesk::ChannelBoxVisible());
    // An unknown command fails at run time, so the call after ";" is skipped and the flag keeps
    // the 0 set before.
    EXPECT_FALSE(MGlobal::executeCommand("openNothing;setChannelBoxVisible(1)"));
    EXPECT_FALSE(vesk::ChannelBoxVisible());
    EXPECT_TRUE(MGlobal::executeCommand("setChannelBoxVisible(1)"));
    EXPECT_TRUE(vesk::ChannelBoxVisible());
    // In turn: no closing bracket, an empty last argument, an empty first one, a missing comma,
    // text for a number, and one argument too many.
    for (const char* lBad : {"setChannelBoxVisible(1", "setChannelBoxVisible(1,)", "setChannelBoxVisible(,1)", "setChannelBoxVisible(1 1)",
                             "setChannelBoxVisible(\"on\")", "setChannelBoxVisible(1, 2)"})
        EXPECT_FALSE(MGlobal::executeCommand(lBad)) << lBad;
}

}  // namespace
