// Windows, controls, their registry across new scenes, and confirmDialog
// with scripted answers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "vesk/mglobal.h"
#include "vesktest.h"

namespace {

using vesktest::Cmd;

// Builds windows and controls with commands and reads them back through the host's registry, and
// plays confirmDialog against answers queued beforehand. A control without a named parent goes
// into the current layout, so a window and its layout must be made before their contents. Answers
// must be queued before the dialog that uses them is shown.
class VeskUi : public vesktest::VeskTest {};

TEST_F(VeskUi, WindowsAndControls) {
    // The layout has no name and is registered as "columnLayout1". Its -co flag takes two values,
    // kept as the single text "both 10".
    Cmd("window -t \"One\" -rtf true W1; columnLayout -w 250 -co \"both\" 10 -rs 5; button -label \"Go\" -c \"createNode transform -n pressed\" go");
    EXPECT_EQ(vesk::ControlKind("go"), "button");
    std::string lValue;
    EXPECT_TRUE(vesk::ControlProperty("go", "label", lValue));
    EXPECT_EQ(lValue, "Go");
    EXPECT_TRUE(vesk::ControlProperty("columnLayout1", "columnOffset", lValue));
    EXPECT_EQ(lValue, "both 10");
    // A control name another window uses fails.
    Cmd("window W2; columnLayout");
    // Control names are unique across windows: "go" belongs to W1, so W2, now the current window,
    // cannot use it.
    EXPECT_TRUE(vesktest::CmdFails("button -label \"Again\" go"));
    EXPECT_TRUE(vesktest::CmdFails("window W1"));
    // The registry survives a new scene; buttons run their command.
    Cmd("file -f -new");
    EXPECT_TRUE(vesk::ControlExists("go"));
    // The press runs the command stored when the button was made, so the transform appears in the
    // new scene.
    EXPECT_TRUE(vesk::PressButton("go"));
    EXPECT_EQ(vesktest::CmdArray("ls pressed"), (std::vector<std::string>{"pressed"}));
    EXPECT_EQ(Cmd("window -ex W1"), "1");
    Cmd("showWindow W1");
    EXPECT_TRUE(vesk::WindowShown("W1"));
    // Hiding a window only clears its shown state; it still exists and can be deleted by name
    // afterwards.
    Cmd("window -e -vis false W1");
    EXPECT_FALSE(vesk::WindowShown("W1"));
    // Deleting a window takes its controls out of the registry too, which is why "go" is gone
    // below.
    Cmd("deleteUI W1");
    EXPECT_EQ(Cmd("window -ex W1"), "0");
    EXPECT_FALSE(vesk::ControlExists("go"));
    // W2 and its layout are still there to hold the check box, although W1 was deleted.
    Cmd("checkBox -l \"Show\" -v true box");
    EXPECT_EQ(Cmd("checkBox -q -v box"), "1");
    EXPECT_TRUE(vesktest::CmdFails("checkBox -q -v nobox"));
    // Nothing to put a control in once its window is gone.
    Cmd("deleteUI W2");
    EXPECT_TRUE(vesktest::CmdFails("button"));
    vesk::SetBatchMode(true);
    EXPECT_TRUE(vesktest::CmdFails("window W3"));
    EXPECT_EQ(Cmd("about -b"), "1");
}

TEST_F(VeskUi, ConfirmDialogAnswers) {
    // Escapes are resolved twice: C++ turns "\\n" into a backslash and an n, and the command
    // language turns those into a line break.
    const char* lDialog = "confirmDialog -t \"Q\" -m \"line one\\nline \\\"two\\\"\" -b \"Yes\" -b \"No\" -ds \"closed\"";
    // Answers are used in the order queued: the first dialog returns "No", the second returns its
    // -ds text "closed", and the third makes the command fail.
    vesk::QueueDialogAnswer("No");
    vesk::QueueDialogDismiss();
    vesk::QueueDialogFailure();
    EXPECT_EQ(Cmd(lDialog), "No");
    EXPECT_EQ(Cmd(lDialog), "closed");
    EXPECT_TRUE(vesktest::CmdFails(lDialog));
    ASSERT_EQ(vesk::DialogsShown().size(), 3u);
    const vesk::DialogShown& lFirst = vesk::DialogsShown()[0];
    EXPECT_EQ(lFirst.title, "Q");
    EXPECT_EQ(lFirst.message, "line one\nline \"two\"");
    EXPECT_EQ(lFirst.buttons, (std::vector<std::string>{"Yes", "No"}));
    // A dialog that fails is still recorded, so three entries are expected and the last one is
    // marked.
    EXPECT_TRUE(vesk::DialogsShown()[2].failed);
    EXPECT_EQ(vesk::PendingDialogAnswers(), 0u);
}

// A dialog nobody scripted fails the test; so does an answer that is no
// button of the dialog.
TEST_F(VeskUi, UnscriptedDialogFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(MGlobal::executeCommand("confirmDialog -t \"Surprise\" -m \"m\" -b \"Ok\""), "no answer queued");
    vesk::QueueDialogAnswer("Maybe");
    EXPECT_NONFATAL_FAILURE(MGlobal::executeCommand("confirmDialog -t \"T\" -m \"m\" -b \"Ok\""), "no button");
    // Both failures caught by the macros are also in the host's own list.
    EXPECT_EQ(vesk::TestFailures().size(), 2u);
    vesk::ResetSession();
}

// The edit-form dialog's command order: an existing window is deleted
// first, so two pops leave one window.
TEST_F(VeskUi, EditWindowReplaced) {
    for (int i = 0; i < 2; ++i) {
        // The first pass finds no window and skips the delete. The second finds one, and without
        // the delete the window command would fail on the taken name.
        int lExists = -1;
        EXPECT_TRUE(MGlobal::executeCommand("window -ex VYNEDITMSGDIALOG", lExists));
        if (lExists) Cmd("deleteUI VYNEDITMSGDIALOG");
        Cmd("window -rtf true -s false -t \"Title\" VYNEDITMSGDIALOG; columnLayout -w 250 -co \"both\" 10 -rs 5 ");
        Cmd("separator -hr true -st \"none\";textField -ed true -w 250 -h 250 -tx \"text\"; separator -hr true -st \"none\";");
        // The row becomes the current parent, so this separator and button land inside it. The
        // column therefore has four children and not six.
        Cmd("\t\t\trowLayout -numberOfColumns 2 -columnWidth2 175 75 -columnAlign 1 \"center\"\t\t\t-columnAlign 2 \"center\" -columnAttach 1 "
            "\"both\" 0 -columnAttach 2 \"both\" 0;\t\t\tseparator -hr false -st \"none\";\t\t\tbutton -label \"Ok\" -c \"window -e -vis false "
            "VYNEDITMSGDIALOG\";");
        Cmd("showWindow VYNEDITMSGDIALOG");
    }
    EXPECT_TRUE(vesk::WindowShown("VYNEDITMSGDIALOG"));
    std::vector<std::string> lLayouts = vesk::ControlChildren("VYNEDITMSGDIALOG");
    ASSERT_EQ(lLayouts.size(), 1u);
    std::vector<std::string> lInside = vesk::ControlChildren(lLayouts[0]);
    EXPECT_EQ(lInside.size(), 4u);  // separator, textField, separator, rowLayout
    std::vector<std::string> lRow = vesk::ControlChildren(lInside.back());
    ASSERT_EQ(lRow.size(), 2u);
    // The button is the row's second child. Its command hides the window and does not delete it.
    EXPECT_TRUE(vesk::PressButton(lRow[1]));
    EXPECT_FALSE(vesk::WindowShown("VYNEDITMSGDIALOG"));
}

}  // namespace
