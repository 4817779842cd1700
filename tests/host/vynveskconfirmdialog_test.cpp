/*
 * Feeds button, title and message settings to a confirm dialog and checks what Pop returns against
 * what the host recorded. Pop blocks for no one here: a test queues the answer, dismissal or
 * failure first, calls Pop, then reads the drawn dialogs, the commands run or the controls made.
 * The confirm form reports a button index, while the edit form builds a window and reports that it
 * was shown; failure to show either has a result of its own. The text table serves both the
 * quoting functions alone and whole dialogs.
 */
#include "host/vynveskconfirmdialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/veskhost.h"
#include "vesktest.h"

using vynsdk_400::DialogTextAsShown;
using vynsdk_400::QuoteDialogText;
using vynsdk_400::VynVeskConfirmDialog;

namespace {

class ConfirmDialog : public vesktest::VeskTest {};

// How the dialog is closed: a button by its label, or without one.
struct Close {
    // Decides whether mButton is read: the kDismiss rows leave it null.
    enum Kind { kButton, kDismiss } mKind;
    char const* mButton;
};

// One dialog from setup to result. An empty mButtons leaves the default label in place.
struct AnswerCaseConfirmdialog {
    char const* mWhat;
    std::vector<std::pair<int, char const*>> mButtons;  // Button(index, label) calls in order
    Close mClose;
    // Dismissal expects 0, the same result as pressing the first button, so the two cannot be told
    // apart from Pop alone.
    int mResult;
    // Holds the drawn form, which can differ from the label passed in: backslash and n go in as
    // two characters and come out as one line feed.
    std::vector<std::string> mShown;  // the buttons the host drew
};

// The host answers with a label and Pop turns it into an index, so two buttons called "Same" are
// ambiguous and the higher index, 1, is expected. Setting just index 1 keeps the default "Ok" at
// index 0 and draws both. Indexes -1 and 2 must neither add a button nor disturb the labels
// already set.
AnswerCaseConfirmdialog const kAnswerCasesConfirmdialog[] = {
    {"one button, pressed", {{0, "OK"}}, {Close::kButton, "OK"}, 0, {"OK"}},
    {"one button, closed", {{0, "OK"}}, {Close::kDismiss, nullptr}, 0, {"OK"}},
    {"default label", {}, {Close::kButton, "Ok"}, 0, {"Ok"}},
    {"second label pressed", {{0, "No"}, {1, "Yes"}}, {Close::kButton, "Yes"}, 1, {"No", "Yes"}},
    {"first label pressed", {{0, "No"}, {1, "Yes"}}, {Close::kButton, "No"}, 0, {"No", "Yes"}},
    {"two buttons, closed", {{0, "No"}, {1, "Yes"}}, {Close::kDismiss, nullptr}, 0, {"No", "Yes"}},
    {"equal labels", {{0, "Same"}, {1, "Same"}}, {Close::kButton, "Same"}, 1, {"Same", "Same"}},
    {"second label only", {{1, "Yes"}}, {Close::kButton, "Ok"}, 0, {"Ok", "Yes"}},
    {"index 2 changes nothing", {{0, "OK"}, {2, "Three"}}, {Close::kButton, "OK"}, 0, {"OK"}},
    {"negative index changes nothing", {{-1, "X"}}, {Close::kButton, "Ok"}, 0, {"Ok"}},
    // The host answers a label as it drew it.
    {"line break in a label", {{0, "a"}, {1, "b\\nc"}}, {Close::kButton, "b\nc"}, 1, {"a", "b\nc"}},
};

TEST_F(ConfirmDialog, AnswerTable) {
    for (AnswerCaseConfirmdialog const& lCase : kAnswerCasesConfirmdialog) {
        // A new dialog for each row keeps labels from carrying over; the host session is shared by
        // the rows, which is why the last recorded dialog is the one examined.
        VynVeskConfirmDialog lDialog;
        for (auto const& lButton : lCase.mButtons) lDialog.Button(lButton.first, lButton.second);
        // The reply has to be queued before Pop, which takes it while it runs.
        if (lCase.mClose.mKind == Close::kButton)
            vesk::QueueDialogAnswer(lCase.mClose.mButton);
        else
            vesk::QueueDialogDismiss();
        EXPECT_EQ(lCase.mResult, lDialog.Pop()) << lCase.mWhat;
        EXPECT_TRUE(lDialog.GetFailure().IsEmpty()) << lCase.mWhat;
        // Must stop the test on failure, because back() on an empty vector is undefined.
        ASSERT_FALSE(vesk::DialogsShown().empty()) << lCase.mWhat;
        EXPECT_EQ(lCase.mShown, vesk::DialogsShown().back().buttons) << lCase.mWhat;
        // A reply left in the queue would answer the next row's dialog and shift the results after
        // it.
        EXPECT_EQ(0u, vesk::PendingDialogAnswers()) << lCase.mWhat;
    }
}

TEST_F(ConfirmDialog, CommandAsBuilt) {
    VynVeskConfirmDialog lDialog;
    EXPECT_STREQ("VynVeskConfirmDialog", lDialog.GetTitle());
    EXPECT_STREQ("Left empty", lDialog.GetMessage());
    EXPECT_STREQ("Ok", lDialog.GetButton(0));
    // An unset second label still reads as text while the count stays 1, so the count, not the
    // label, tells whether the button exists.
    EXPECT_STREQ("Left empty", lDialog.GetButton(1));
    EXPECT_EQ(1, lDialog.GetButtonCount());
    EXPECT_FALSE(lDialog.IsEditForm());

    lDialog.Title("VYN Export Question");
    // KString and plain C strings are mixed across the setters so that both argument forms are
    // exercised.
    lDialog.Message(KString("Use it?"));
    lDialog.Button(0, "Yes");
    lDialog.Button(1, KString("No"));
    vesk::QueueDialogAnswer("No");
    EXPECT_EQ(1, lDialog.Pop());
    std::vector<std::string> const lRun = vesk::Commands("confirmDialog");
    ASSERT_EQ(1u, lRun.size());
    // The exact command fixes the flag order, title, message, then labels by index. That order is
    // what makes "No" index 1 above.
    EXPECT_EQ("confirmDialog -t \"VYN Export Question\" -m \"Use it?\" -b \"Yes\" -b \"No\"", lRun[0]);
    EXPECT_EQ("VYN Export Question", vesk::DialogsShown().back().title);
    EXPECT_EQ("Use it?", vesk::DialogsShown().back().message);
}

// Pairs a text given to the dialog with the text a user should see.
struct TextCase {
    char const* mWhat;
    std::string mText;
    std::string mShown;
};

// Backslash followed by n becomes a line feed even after another backslash: the characters a, \,
// \, n, b show as a, \, line feed, b. Other backslashes stay, as in C:\dir\file. Tab and line feed
// survive, but the other control bytes in the table are dropped. The literal is split before "b"
// because a hex escape would otherwise take in that letter as a digit.
TextCase const kTextCases[] = {
    {"plain", "plain", "plain"},
    {"empty", "", ""},
    {"double quote", "say \"hi\"", "say \"hi\""},
    {"backslash", "C:\\dir\\file", "C:\\dir\\file"},
    {"backslash n is a line break", "one\\ntwo\\n\\nthree", "one\ntwo\n\nthree"},
    {"escaped backslash before n", "a\\\\nb", "a\\\nb"},
    {"trailing backslash", "end\\", "end\\"},
    {"backslash quote", "a\\\"b", "a\\\"b"},
    {"raw line feed", "one\ntwo", "one\ntwo"},
    {"tab", "a\tb", "a\tb"},
    {"semicolon", "a; VYNCANARY;", "a; VYNCANARY;"},
    {"backquote", "`VYNCANARY`", "`VYNCANARY`"},
    {"variable", "$x", "$x"},
    {"quote then command", "\"; VYNCANARY; \"", "\"; VYNCANARY; \""},
    {"escaped quote then command", "\\\"; VYNCANARY; //", "\\\"; VYNCANARY; //"},
    {"control bytes dropped", std::string("a\x01\x1b\r\x7f" "b"), "ab"},
    {"bytes above 127 kept", "caf\xC3\xA9", "caf\xC3\xA9"},
};

TEST(DialogText, AsShownAndQuoted) {
    for (TextCase const& lCase : kTextCases) {
        EXPECT_EQ(lCase.mShown, std::string(DialogTextAsShown(lCase.mText.c_str()).ToChars())) << lCase.mWhat;
        std::string lValue;
        // Reads the quoted form back instead of comparing its spelling, so the check is on
        // meaning: the literal must stand for the same text that is shown.
        ASSERT_TRUE(vesktest::ParseLiteral(QuoteDialogText(lCase.mText.c_str()).ToChars(), lValue)) << lCase.mWhat;
        EXPECT_EQ(lCase.mShown, lValue) << lCase.mWhat;
    }
    // Null counts as empty text, and its quoted form is still a pair of quotes, so a command keeps
    // an argument in that place.
    EXPECT_STREQ("", DialogTextAsShown(nullptr));
    EXPECT_STREQ("\"\"", QuoteDialogText(nullptr));
}

// Every text reaches the host as one argument, shown as described; nothing
// in it ends the command or runs (the session fails on the canary).
TEST_F(ConfirmDialog, TextsParseBackInTheHost) {
    for (TextCase const& lCase : kTextCases) {
        VynVeskConfirmDialog lDialog;
        lDialog.Title(lCase.mText.c_str());
        lDialog.Message(lCase.mText.c_str());
        // No row shows "Keep", so the queued answer can match only the second button and Pop must
        // give 1.
        lDialog.Button(0, "Keep");
        lDialog.Button(1, lCase.mText.c_str());
        // The answer has to be the drawn text; the raw text would not match a label whose
        // backslash n became a line feed.
        vesk::QueueDialogAnswer(lCase.mShown);
        EXPECT_EQ(1, lDialog.Pop()) << lCase.mWhat;
        ASSERT_FALSE(vesk::DialogsShown().empty()) << lCase.mWhat;
        vesk::DialogShown const& lShown = vesk::DialogsShown().back();
        EXPECT_FALSE(lShown.failed) << lCase.mWhat;
        EXPECT_EQ(lCase.mShown, lShown.title) << lCase.mWhat;
        EXPECT_EQ(lCase.mShown, lShown.message) << lCase.mWhat;
        // The outer parentheses stop the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((std::vector<std::string>{"Keep", lCase.mShown}), lShown.buttons) << lCase.mWhat;

        // Commands pile up over the loop, so the last one belongs to this row.
        std::vector<std::string> const lRun = vesk::Commands("confirmDialog");
        ASSERT_FALSE(lRun.empty());
        std::vector<std::string> lArgs;
        ASSERT_TRUE(vesktest::ArgumentsOf(lRun.back(), lArgs)) << lCase.mWhat;
        // Eight arguments are expected whatever the text. An empty text still fills its place as
        // an empty argument, and a quote or semicolon adds none.
        EXPECT_EQ((std::vector<std::string>{"-t", lCase.mShown, "-m", lCase.mShown, "-b", "Keep", "-b", lCase.mShown}), lArgs)
            << lCase.mWhat;
    }
    EXPECT_EQ(0u, vesk::CanaryRuns());
    // Equal counts show that no command other than confirmDialog ran during the loop.
    EXPECT_EQ(vesk::Commands("confirmDialog").size(), vesk::Commands().size());
}

// A dialog that could not be shown answers no button: not the first one,
// which a question may take as consent.
TEST_F(ConfirmDialog, NotShownIsNoAnswer) {
    {
        VynVeskConfirmDialog lDialog;
        lDialog.Button(0, "Yes");
        lDialog.Button(1, "No");
        // Three causes lead to the same result: here the dialog fails, next the command fails, and
        // last the host runs in batch mode.
        vesk::QueueDialogFailure();
        EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
        EXPECT_FALSE(lDialog.GetFailure().IsEmpty());
    }
    {
        VynVeskConfirmDialog lDialog;
        vesk::FailNth("confirmDialog", 1);
        EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
        EXPECT_FALSE(lDialog.GetFailure().IsEmpty());
    }
    {
        // Switched off again at the end of the block, since the part after it needs a dialog that
        // can be shown.
        vesk::SetBatchMode(true);
        VynVeskConfirmDialog lDialog;
        lDialog.Button(0, "Yes");
        lDialog.Button(1, "No");
        EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
        vesk::SetBatchMode(false);
    }
    // The next Pop that is shown clears the failure.
    VynVeskConfirmDialog lDialog;
    // Both Pops use one object; a new dialog would start without a failure and prove nothing about
    // clearing it.
    vesk::QueueDialogFailure();
    EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
    vesk::QueueDialogAnswer("Ok");
    EXPECT_EQ(0, lDialog.Pop());
    EXPECT_TRUE(lDialog.GetFailure().IsEmpty());
}

std::string Property(std::string const& pControl, std::string const& pFlag) {
    std::string lValue;
    // A fatal assertion cannot be used in a function that returns a value, so a failed query is
    // recorded and the test goes on with the string as it is.
    EXPECT_TRUE(vesk::ControlProperty(pControl, pFlag, lValue)) << pControl << " " << pFlag;
    return lValue;
}

// The window's text field, found through the window's layouts.
std::string FieldOf(std::string const& pWindow) {
    // Depth-first search over a stack of control names, needed because the field sits below one or
    // more layouts. It returns the first text field met, or an empty string if there is none.
    std::vector<std::string> lWork{pWindow};
    while (!lWork.empty()) {
        std::string const lName = lWork.back();
        lWork.pop_back();
        if (vesk::ControlKind(lName) == "textField") return lName;
        for (std::string const& lChild : vesk::ControlChildren(lName)) lWork.push_back(lChild);
    }
    return std::string();
}

TEST_F(ConfirmDialog, EditFormWindow) {
    VynVeskConfirmDialog lDialog;
    lDialog.Title("VYN import Warning");
    // The edit form treats text as the confirm form does: backslash n becomes a line feed, and
    // quotes and semicolons stay plain characters.
    lDialog.EditMessage("first \"line\"\\nsecond; VYNCANARY");
    EXPECT_TRUE(lDialog.IsEditForm());
    lDialog.Button(0, "Close");
    EXPECT_EQ(VynVeskConfirmDialog::kEditFormShown, lDialog.Pop());
    EXPECT_TRUE(lDialog.GetFailure().IsEmpty());
    // The edit form draws no confirm dialog, so no answer is queued for this Pop.
    EXPECT_TRUE(vesk::DialogsShown().empty());
    ASSERT_EQ("window", vesk::ControlKind("VYNEDITMSGDIALOG"));
    EXPECT_TRUE(vesk::WindowShown("VYNEDITMSGDIALOG"));
    EXPECT_EQ("VYN import Warning", Property("VYNEDITMSGDIALOG", "title"));
    std::string const lFirstField = FieldOf("VYNEDITMSGDIALOG");
    ASSERT_FALSE(lFirstField.empty());
    EXPECT_EQ("first \"line\"\nsecond; VYNCANARY", Property(lFirstField, "text"));
    EXPECT_EQ("1", Property(lFirstField, "editable"));
    EXPECT_EQ("250", Property(lFirstField, "width"));
    EXPECT_EQ("250", Property(lFirstField, "height"));
    // With no earlier window there is nothing to replace, so the first Pop must not delete.
    EXPECT_TRUE(vesk::Commands("deleteUI").empty());

    // The button hides the window.
    std::vector<std::string> lWork{"VYNEDITMSGDIALOG"};
    std::string lButton;
    // The same search as for the text field, but it stops at the first button found.
    while (!lWork.empty() && lButton.empty()) {
        std::string const lName = lWork.back();
        lWork.pop_back();
        if (vesk::ControlKind(lName) == "button") lButton = lName;
        for (std::string const& lChild : vesk::ControlChildren(lName)) lWork.push_back(lChild);
    }
    ASSERT_FALSE(lButton.empty());
    EXPECT_EQ("Close", Property(lButton, "label"));
    ASSERT_TRUE(vesk::PressButton(lButton));
    // Hidden, not deleted: the window still exists, and so the next Pop has exactly one to delete.
    EXPECT_FALSE(vesk::WindowShown("VYNEDITMSGDIALOG"));

    // A second Pop replaces the window: one window, the new text, shown.
    lDialog.EditMessage(KString("replaced"));
    EXPECT_EQ(VynVeskConfirmDialog::kEditFormShown, lDialog.Pop());
    EXPECT_EQ(std::vector<std::string>{"deleteUI VYNEDITMSGDIALOG"}, vesk::Commands("deleteUI"));
    // Both names were saved from the first window. They must be gone although the new window has a
    // field of its own.
    EXPECT_FALSE(vesk::ControlExists(lFirstField));
    EXPECT_FALSE(vesk::ControlExists(lButton));
    EXPECT_TRUE(vesk::WindowShown("VYNEDITMSGDIALOG"));
    std::string const lSecondField = FieldOf("VYNEDITMSGDIALOG");
    EXPECT_EQ("replaced", Property(lSecondField, "text"));
    EXPECT_EQ(2u, vesk::Commands("showWindow").size());
    // One child means the contents were built once into a new window and not added to the old one.
    EXPECT_EQ(1u, vesk::ControlChildren("VYNEDITMSGDIALOG").size());

    // Message selects the confirm form again.
    lDialog.Message("asked");
    EXPECT_FALSE(lDialog.IsEditForm());
    // The label "Close" was set for the edit form and survives the change of form, so it answers
    // as index 0.
    vesk::QueueDialogAnswer("Close");
    EXPECT_EQ(0, lDialog.Pop());
}

TEST_F(ConfirmDialog, EditFormNotShown) {
    VynVeskConfirmDialog lDialog;
    lDialog.EditMessage("text");
    vesk::SetBatchMode(true);
    EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
    EXPECT_FALSE(lDialog.GetFailure().IsEmpty());
    vesk::SetBatchMode(false);
    EXPECT_FALSE(vesk::ControlExists("VYNEDITMSGDIALOG"));

    // A step failing after the window was made leaves no half-built window,
    // and builds nothing into another window's layout.
    vesktest::Cmd("window OTHERWINDOW; columnLayout");
    // Making the window is the second use of the command, so this failure hits the creation
    // itself.
    vesk::FailNth("window", 2);  // the first asks whether it exists
    EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
    EXPECT_FALSE(vesk::ControlExists("VYNEDITMSGDIALOG"));
    // Here the window already exists when the step fails, so Pop has to remove it before
    // returning.
    vesk::FailNth("textField", 1);
    EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
    EXPECT_FALSE(vesk::ControlExists("VYNEDITMSGDIALOG"));
    std::vector<std::string> const lOther = vesk::ControlChildren("OTHERWINDOW");
    // The one child is the columnLayout made above. Controls inside it would mean the form was
    // built into whatever layout happened to be current.
    ASSERT_EQ(1u, lOther.size());
    EXPECT_TRUE(vesk::ControlChildren(lOther[0]).empty());

    // A window that cannot be replaced is not shown.
    EXPECT_EQ(VynVeskConfirmDialog::kEditFormShown, lDialog.Pop());
    // The Pop just before left a window behind, so this one must delete it first, and that
    // deletion fails.
    vesk::FailNth("deleteUI", 1);
    EXPECT_EQ(VynVeskConfirmDialog::kNotShown, lDialog.Pop());
}

}  // namespace
