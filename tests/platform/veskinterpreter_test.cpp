// The interpreter's strictness, its record and the result forms of
// MGlobal::executeCommand.
#include <gtest/gtest.h>

#include "vesk/mglobal.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace {

// Runs statements through MGlobal::executeCommand and checks what the interpreter refuses, what it
// records and how a result turns into the type the caller asked for. Scene nodes and option
// variables made by one statement serve the later ones, so the order of statements within a test
// matters.
class VeskInterpreter : public vesktest::VeskTest {};

TEST_F(VeskInterpreter, StrictAboutCommandsFlagsAndTypes) {
    const char* lBad[] = {
        "noSuchCommand",                          // unknown command
        "createNode transform -nam x",            // unknown flag
        "createNode transform -n",                // missing flag argument
        "createNode transform -n a -n b",         // flag given twice
        "createNode",                             // missing positional
        "createNode transform extra",             // one positional too many
        "window -w wide",                         // an int flag given a word
        "window -rtf maybe",                      // a bool flag given a word
        "optionVar -iv a 1.5",                    // an int given a double
        "currentUnit -l parsec",                  // an unknown unit
        "getAttr persp.noSuchAttr",               // missing plug
        "getAttr noSuchNode.tx",                  // missing node
        "setAttr persp.tx abc",                   // a number given a word
        "setAttr persp.tx 1 2",                   // too many values
        "\"print\" x",                            // a statement must start with a word
    };
    for (const char* lText : lBad) {
        // Errors pile up over the loop, so each statement is measured against the count just
        // before it. More than one new error is accepted.
        size_t lErrors = vesk::Errors().size();
        EXPECT_FALSE(MGlobal::executeCommand(lText)) << lText;
        EXPECT_GT(vesk::Errors().size(), lErrors) << "no error recorded for " << lText;
        const std::vector<vesk::RecordEntry>& lRecord = vesk::Record();
        // The record also keeps the earlier statements. Matching on the full text works because no
        // two rows are alike.
        bool lRecorded = false;
        for (const vesk::RecordEntry& e : lRecord)
            if (e.kind == vesk::RecordEntry::kCommand && e.text == lText && e.status != 0) lRecorded = true;
        EXPECT_TRUE(lRecorded) << lText;
    }
}

TEST_F(VeskInterpreter, RecordsEachStatementWithItsFlags) {
    vesk::ClearRecord();
    EXPECT_TRUE(MGlobal::executeCommand("createNode transform -n \"a\" -ss; window -t \"T\" -rtf true W"));
    std::vector<vesk::RecordEntry> lCommands;
    for (const vesk::RecordEntry& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kCommand) lCommands.push_back(e);
    // One call with a semicolon gives two entries, each with its own text and without the space
    // after the semicolon.
    ASSERT_EQ(lCommands.size(), 2u);
    EXPECT_EQ(lCommands[0].text, "createNode transform -n \"a\" -ss");
    EXPECT_EQ(lCommands[0].word, "createNode");
    // The text keeps the flags as typed, while the flag list holds their long names without
    // arguments: -n and -ss become -name and -skipSelect. Look for long names when searching
    // flags.
    EXPECT_EQ(lCommands[0].flags, (std::vector<std::string>{"-name", "-skipSelect"}));
    EXPECT_EQ(lCommands[1].word, "window");
    EXPECT_EQ(lCommands[1].flags, (std::vector<std::string>{"-title", "-resizeToFitChildren"}));
    EXPECT_EQ(vesk::CommandCount("createNode"), 1u);
    EXPECT_EQ(vesk::CommandCount("window"), 1u);
    EXPECT_EQ(vesk::Commands("window"), (std::vector<std::string>{"window -t \"T\" -rtf true W"}));
}

// Each result form against each kind of result: what converts, what fails.
TEST_F(VeskInterpreter, ResultConversion) {
    vesktest::Cmd("createNode transform -n a; setAttr a.tx 2.5; setAttr a.v 0; optionVar -sv digits \"12\" -sv word b");
    // The six bools say which result forms succeed; i, d and s are the expected values. Where a
    // form must fail, its value is only a filler and is not compared.
    struct Case {
        const char* text;
        bool asInt, asDouble, asString, asStrings, asInts, asDoubles;
        int i;
        double d;
        const char* s;
    };
    // A number is not cut to fit: 2.5 fails as an int, and so does the text 1.0, though both pass
    // as doubles. An array becomes a single string only when it has one element, so ls a gives "a"
    // while the three values of a.t fail.
    const Case lCases[] = {
        // int result
        {"getAttr a.v", true, true, true, true, true, true, 0, 0.0, "0"},
        // double result
        {"getAttr a.tx", false, true, true, true, false, true, 0, 2.5, "2.5"},
        // string result
        {"optionVar -q digits", true, true, true, true, true, true, 12, 12.0, "12"},
        {"about -v", false, true, true, true, false, true, 0, 1.0, "1.0"},
        {"optionVar -q word", false, false, true, true, false, false, 0, 0.0, "b"},
        // arrays: three values, and one
        {"getAttr a.t", false, false, false, true, false, true, 0, 0.0, ""},
        {"ls a", false, false, true, true, false, false, 0, 0.0, "a"},
        // no result
        {"select -cl", false, false, true, true, true, true, 0, 0.0, ""},
    };
    for (const Case& c : lCases) {
        // The starting values of -1 appear in no row, so a conversion that reports success without
        // writing anything is caught even where 0 is expected.
        int i = -1;
        double d = -1.0;
        MString s;
        MStringArray sa;
        MIntArray ia;
        MDoubleArray da;
        // The statement runs again for each of the six forms, so a row must give the same result
        // every time; one that creates a node would not do.
        EXPECT_EQ(static_cast<bool>(MGlobal::executeCommand(c.text, i)), c.asInt) << c.text;
        EXPECT_EQ(static_cast<bool>(MGlobal::executeCommand(c.text, d)), c.asDouble) << c.text;
        EXPECT_EQ(static_cast<bool>(MGlobal::executeCommand(c.text, s)), c.asString) << c.text;
        EXPECT_EQ(static_cast<bool>(MGlobal::executeCommand(c.text, sa)), c.asStrings) << c.text;
        EXPECT_EQ(static_cast<bool>(MGlobal::executeCommand(c.text, ia)), c.asInts) << c.text;
        EXPECT_EQ(static_cast<bool>(MGlobal::executeCommand(c.text, da)), c.asDoubles) << c.text;
        if (c.asInt) {
            EXPECT_EQ(i, c.i) << c.text;
        }
        if (c.asDouble) {
            EXPECT_EQ(d, c.d) << c.text;
        }
        // The select row succeeds with an empty string, which is skipped here; for that row only
        // the status is checked.
        if (c.asString && c.s[0]) {
            EXPECT_EQ(s, c.s) << c.text;
        }
    }
    MDoubleArray lT;
    EXPECT_TRUE(MGlobal::executeCommand("getAttr a.t", lT));
    ASSERT_EQ(lT.length(), 3u);
    EXPECT_EQ(lT[0], 2.5);
    MStringArray lNames;
    EXPECT_TRUE(MGlobal::executeCommand("getAttr a.t", lNames));
    // Numbers asked for as strings arrive one per element and not as one joined text.
    EXPECT_EQ(lNames[0], "2.5");
}

// Option variables outlive new scenes; one never set reads as 0.
TEST_F(VeskInterpreter, OptionVariables) {
    // This needs a host in which nothing has set the variable yet. A 0 from -q could also be a
    // stored 0; only -ex tells the two apart.
    EXPECT_EQ(vesktest::Cmd("optionVar -q aeInMainWindow"), "0");
    EXPECT_EQ(vesktest::Cmd("optionVar -ex aeInMainWindow"), "0");
    vesktest::Cmd("optionVar -iv aeInMainWindow 1 -sv word \"a b\"");
    vesktest::Cmd("file -f -new");
    EXPECT_EQ(vesktest::Cmd("optionVar -q aeInMainWindow"), "1");
    EXPECT_EQ(MGlobal::optionVarIntValue("aeInMainWindow"), 1);
    // The quotes group the two words into one argument and are not part of the stored value.
    EXPECT_EQ(MGlobal::optionVarStringValue("word"), "a b");
    // Set through the API and read by the command: both work on the same variables.
    MGlobal::setOptionVarValue("rate", 2.5);
    EXPECT_EQ(vesktest::Cmd("optionVar -q rate"), "2.5");
    vesktest::Cmd("optionVar -rm rate");
    EXPECT_FALSE(MGlobal::optionVarExists("rate"));
}

}  // namespace
