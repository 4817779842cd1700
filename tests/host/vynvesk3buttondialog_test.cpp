/*
 * Drives the three-button dialog against a scripted host: a test sets the texts and buttons,
 * queues what the user does, and Pop then runs a confirmDialog command and turns the answer into a
 * button index. The answer has to be queued before Pop. Afterwards the host's record shows which
 * dialogs and commands reached it, and GetFailure tells whether the dialog could be shown.
 */
#include "host/vynvesk3buttondialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vesk/veskhost.h"
#include "vesktest.h"

using vynsdk_400::VynVesk3ButtonDialog;

namespace {

class ThreeButtonDialog : public vesktest::VeskTest {};

struct AnswerCase {
    char const* mWhat;
    std::vector<std::pair<int, char const*>> mButtons;  // Button(index, label) calls in order
    char const* mPressed;                               // null: closed without a button
    int mResult;
    std::vector<std::string> mShown;
};

// The answer comes back as label text, so with two buttons named A the lower index is returned.
// Closing without a button gives 0. Slots not set keep "Ok", "Left empty" and "Left empty", and a
// backslash-n pair in a label is shown and answered as a real line break.
AnswerCase const kAnswerCases[] = {
    {"first", {{0, " Unlock All "}, {1, " Unlock "}, {2, " Keep All Locked "}}, " Unlock All ", 0,
     {" Unlock All ", " Unlock ", " Keep All Locked "}},
    {"second", {{0, " Unlock All "}, {1, " Unlock "}, {2, " Keep All Locked "}}, " Unlock ", 1,
     {" Unlock All ", " Unlock ", " Keep All Locked "}},
    {"third", {{0, " Unlock All "}, {1, " Unlock "}, {2, " Keep All Locked "}}, " Keep All Locked ", 2,
     {" Unlock All ", " Unlock ", " Keep All Locked "}},
    {"first match wins", {{0, "A"}, {1, "B"}, {2, "A"}}, "A", 0, {"A", "B", "A"}},
    {"closed", {{0, "A"}, {1, "B"}, {2, "C"}}, nullptr, 0, {"A", "B", "C"}},
    {"three buttons whatever the count", {{0, "Yes"}}, "Left empty", 1, {"Yes", "Left empty", "Left empty"}},
    {"other indices ignored", {{3, "X"}, {-1, "Y"}}, "Ok", 0, {"Ok", "Left empty", "Left empty"}},
    {"line break in a label", {{0, "a"}, {1, "b"}, {2, "c\\nd"}}, "c\nd", 2, {"a", "b", "c\nd"}},
};

TEST_F(ThreeButtonDialog, AnswerTable) {
    for (AnswerCase const& lCase : kAnswerCases) {
        VynVesk3ButtonDialog lDialog;
        for (auto const& lButton : lCase.mButtons) lDialog.Button(lButton.first, lButton.second);
        if (lCase.mPressed)
            vesk::QueueDialogAnswer(lCase.mPressed);
        else
            vesk::QueueDialogDismiss();
        EXPECT_EQ(lCase.mResult, lDialog.Pop()) << lCase.mWhat;
        EXPECT_TRUE(lDialog.GetFailure().IsEmpty()) << lCase.mWhat;
        ASSERT_FALSE(vesk::DialogsShown().empty()) << lCase.mWhat;
        EXPECT_EQ(lCase.mShown, vesk::DialogsShown().back().buttons) << lCase.mWhat;
    }
}

TEST_F(ThreeButtonDialog, CommandAndTexts) {
    VynVesk3ButtonDialog lDialog;
    EXPECT_STREQ("VynVesk3ButtonDialog", lDialog.GetTitle());
    EXPECT_STREQ("Left empty", lDialog.GetMessage());
    EXPECT_EQ(1, lDialog.GetButtonCount());
    lDialog.Button(2, "C");
    EXPECT_EQ(3, lDialog.GetButtonCount());
    lDialog.Button(1, "B");
    // The count follows the last Button call, index + 1, and so drops from 3 to 2; the dialog
    // below still shows three buttons.
    EXPECT_EQ(2, lDialog.GetButtonCount());

    lDialog.Title("VYN import Warning");
    // Quotes and the lone backslash gain a backslash in the command, while the backslash-n pairs
    // pass through and become line breaks in the message shown.
    lDialog.Message("joint1.tx: \"locked\"\\n\\nNOTE: `VYNCANARY`; $x \\ end");
    lDialog.Button(0, "A");
    vesk::QueueDialogAnswer("C");
    EXPECT_EQ(2, lDialog.Pop());
    std::vector<std::string> const lRun = vesk::Commands("confirmDialog");
    ASSERT_EQ(1u, lRun.size());
    EXPECT_EQ(
        "confirmDialog -t \"VYN import Warning\" -m \"joint1.tx: \\\"locked\\\"\\n\\nNOTE: `VYNCANARY`; $x \\\\ end\" -b \"A\" -b \"B\" "
        "-b \"C\"",
        lRun[0]);
    EXPECT_EQ("joint1.tx: \"locked\"\n\nNOTE: `VYNCANARY`; $x \\ end", vesk::DialogsShown().back().message);
    // No second command ran, so the text between the backquotes and after the semicolon stayed
    // text.
    EXPECT_EQ(1u, vesk::Commands().size());
}

TEST_F(ThreeButtonDialog, NotShownIsNoAnswer) {
    VynVesk3ButtonDialog lDialog;
    lDialog.Button(0, " Unlock All ");
    lDialog.Button(1, " Unlock ");
    lDialog.Button(2, " Keep All Locked ");
    vesk::QueueDialogFailure();
    // Unlike a dialog closed by the user, which gives 0 and no failure text.
    EXPECT_EQ(VynVesk3ButtonDialog::kNotShown, lDialog.Pop());
    EXPECT_FALSE(lDialog.GetFailure().IsEmpty());

    vesk::SetBatchMode(true);
    EXPECT_EQ(VynVesk3ButtonDialog::kNotShown, lDialog.Pop());
    vesk::SetBatchMode(false);

    vesk::QueueDialogAnswer(" Unlock ");
    EXPECT_EQ(1, lDialog.Pop());
    // A successful Pop clears the failure text left by an earlier one.
    EXPECT_TRUE(lDialog.GetFailure().IsEmpty());
}

}  // namespace
