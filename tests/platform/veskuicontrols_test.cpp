// The settings windows' controls of the stand-in host: parents named with
// -p, text scroll lists, radio collections, float fields, and the scene's
// unsaved-changes answer.
#include <gtest/gtest.h>

#include "vesk/mglobal.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::CmdFails;

// Drives the settings windows' controls by command and reads their state back through queries and
// the registry; the last test follows the scene's modified flag instead. Each test starts with
// window W holding the layout col, which takes in controls made without a parent of their own.
// Refused edits are followed by a query to show that the earlier state still stands.
class VeskUiControls : public vesktest::VeskTest {
protected:
    void SetUp() override { Cmd("window W; columnLayout -p W col"); }
};

TEST_F(VeskUiControls, ParentsNamedWithP) {
    // A window as parent means its layout; a row becomes the current parent.
    Cmd("rowLayout -p W -numberOfColumns 4 -columnWidth4 65 75 5 75 row");
    // Without -p the button goes into the row just made; the text below names W and so lands in
    // col again, after the row.
    Cmd("button -rs false -label \"Go\" go");
    EXPECT_EQ(vesk::ControlChildren("col"), (std::vector<std::string>{"row"}));
    EXPECT_EQ(vesk::ControlChildren("row"), (std::vector<std::string>{"go"}));
    Cmd("text -p W -label \"x\" t1");
    EXPECT_EQ(vesk::ControlChildren("col").back(), "t1");
    EXPECT_TRUE(CmdFails("text -p nowhere t2"));
    EXPECT_TRUE(CmdFails("text -p go t3"));  // a button holds nothing
    Cmd("commandEcho -st false");
}

TEST_F(VeskUiControls, TextScrollList) {
    // Positions count from 1, so 3 selects "c". The long flag here and -sii below set and read the
    // same selection.
    Cmd("textScrollList -allowMultiSelection false -append \"No Animation.\" -append \"a;b\" -append \"c\" -selectIndexedItem 3 L");
    EXPECT_EQ(CmdArray("textScrollList -q -sii L"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(Cmd("textScrollList -q -ni L"), "3");
    std::string lItems;
    ASSERT_TRUE(vesk::ControlProperty("L", "append", lItems));
    // Items are joined with the character 0x1f. The literal is split after each one because a hex
    // escape runs on through hex digits and would swallow the "a" or "c" that follows.
    EXPECT_EQ(lItems, "No Animation.\x1f" "a;b\x1f" "c");
    Cmd("textScrollList -e -sii 1 L");
    EXPECT_EQ(CmdArray("textScrollList -q -sii L"), (std::vector<std::string>{"1"}));
    Cmd("textScrollList -e -da L");
    EXPECT_TRUE(CmdArray("textScrollList -q -sii L").empty());
    MIntArray lSelected;
    // With nothing selected the query still succeeds and gives an empty array.
    ASSERT_TRUE(MGlobal::executeCommand("textScrollList -q -sii L", lSelected));
    EXPECT_EQ(lSelected.length(), 0u);
    // Positions outside the items, or two in a single-selection list, fail
    // and change nothing.
    for (char const* lBad : {"textScrollList -e -sii 9 L", "textScrollList -e -sii 0 L", "textScrollList -e -sii 1 -sii 2 L"})
        EXPECT_TRUE(CmdFails(lBad)) << lBad;
    // Position 1 is valid alone, but the edit that also named 2 was refused whole, so nothing is
    // selected.
    EXPECT_TRUE(CmdArray("textScrollList -q -sii L").empty());
    // One item has no position 2. The failed creation leaves no half-made list behind.
    EXPECT_TRUE(CmdFails("textScrollList -append \"x\" -selectIndexedItem 2 L2"));
    EXPECT_FALSE(vesk::ControlExists("L2"));
    // The new item is added before the selection is applied: the list held three items, and
    // position 4 exists only once "d" is in.
    Cmd("textScrollList -e -append \"d\" -sii 4 L");
    EXPECT_EQ(CmdArray("textScrollList -q -sii L"), (std::vector<std::string>{"4"}));
}

TEST_F(VeskUiControls, RadioCollectionsAndFloatFields) {
    // A radio button joins the collection made last, so a1 and b1 belong to "one", and a2 and b2
    // to "two".
    Cmd("radioCollection one; radioButton -label \"A\" a1; radioButton -label \"B\" -sl true b1");
    Cmd("radioCollection two; radioButton -label \"A\" -sl true a2; radioButton -label \"B\" b2");
    EXPECT_EQ(Cmd("radioButton -q -sl b1"), "1");
    EXPECT_EQ(Cmd("radioButton -q -sl a1"), "0");
    Cmd("radioCollection -edit -select a1 one");
    EXPECT_EQ(Cmd("radioButton -q -sl a1"), "1");
    EXPECT_EQ(Cmd("radioButton -q -sl b1"), "0");
    EXPECT_EQ(Cmd("radioButton -q -sl a2"), "1");  // another collection keeps its choice
    // Selecting through the button clears its neighbour just as selecting through the collection
    // does.
    Cmd("radioButton -e -sl true b2");
    EXPECT_EQ(Cmd("radioButton -q -sl a2"), "0");
    // a2 belongs to "two", so "one" refuses it and keeps a1 selected.
    EXPECT_TRUE(CmdFails("radioCollection -edit -select a2 one"));
    EXPECT_EQ(Cmd("radioButton -q -sl a1"), "1");
    // The command is only stored here; the test makes no control named "box" for it to act on.
    Cmd("radioButton -edit -cc \"checkBox -e -en true box\" a1");
    std::string lValue;
    EXPECT_TRUE(vesk::ControlProperty("a1", "changeCommand", lValue));
    EXPECT_EQ(lValue, "checkBox -e -en true box");

    Cmd("floatField -v 30.000000 -precision 3 -step 1 rate");
    double lRate = 0.0;
    ASSERT_TRUE(MGlobal::executeCommand("floatField -q -v rate", lRate));
    EXPECT_DOUBLE_EQ(lRate, 30.0);
    Cmd("floatField -e -v 12.5 rate");
    ASSERT_TRUE(MGlobal::executeCommand("floatField -q -v rate", lRate));
    EXPECT_DOUBLE_EQ(lRate, 12.5);
    EXPECT_TRUE(CmdFails("floatField -e -v fast rate"));
    vesk::SetBatchMode(true);
    EXPECT_TRUE(CmdFails("radioCollection three"));
}

TEST_F(VeskUiControls, SceneModifiedAnswer) {
    // The window and layout from SetUp do not count as scene changes.
    EXPECT_EQ(Cmd("file -q -modified"), "0");
    Cmd("createNode transform -n edit");
    EXPECT_EQ(Cmd("file -q -modified"), "1");
    // A modified scene blocks a plain new scene; -f below discards the changes and clears the
    // flag.
    EXPECT_TRUE(CmdFails("file -new"));
    vesk::MarkSceneSaved();
    EXPECT_EQ(Cmd("file -q -modified"), "0");
    Cmd("setAttr edit.translateX 2");
    EXPECT_EQ(Cmd("file -q -modified"), "1");
    Cmd("file -f -new");
    EXPECT_EQ(Cmd("file -q -modified"), "0");
}

}  // namespace
