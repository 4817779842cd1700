// A modal dialog with one or two buttons that the host draws, or a
// non-modal window showing an editable text. Each is built as a text of
// the host command language; the answer is the label of the button pressed.
//
// Texts: "\n" (backslash and n) in a title, message or label is a line
// break; every other backslash and every double quote is shown as it
// stands; a raw line feed or tab is shown as such; other control bytes are
// dropped. Nothing in a text can end its argument or run anything.
//
// A dialog the host could not show (batch mode, a failed command) is no
// answer: Pop returns kNotShown and GetFailure tells why. A caller then
// takes its conservative answer and logs it ("No" to a question whose "Yes"
// would change what is exported, " Keep All Locked " for locked attributes).
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

// The text as the host shows it: each "\n" pair a line feed, control bytes
// other than line feed and tab dropped.
KString DialogTextAsShown(char const* pText);
// The text as one double-quoted argument of a dialog command.
KString QuoteDialogText(char const* pText);

class VynVeskConfirmDialog {
public:
    enum {
        kFirstButton = 0,
        kSecondButton = 1,
        kEditFormShown = -1,
        kNotShown = -2
    };

    VynVeskConfirmDialog();
    ~VynVeskConfirmDialog();

    void Title(char const* pTitle);
    void Title(KString const& pTitle);
    // Sets the message and selects the confirm form.
    void Message(char const* pMessage);
    void Message(KString const& pMessage);
    // Sets the message and selects the edit form.
    void EditMessage(char const* pMessage);
    void EditMessage(KString const& pMessage);
    // Index 0 sets the first label, 1 the second (and makes two buttons);
    // any other index changes nothing.
    void Button(int pIndex, char const* pLabel);
    void Button(int pIndex, KString const& pLabel);

    // Confirm form: with one button 0 once closed; with two, 1 when the
    // second label was pressed, else 0. Edit form: builds the window
    // VYNEDITMSGDIALOG (replacing an earlier one) and returns
    // kEditFormShown without waiting. kNotShown when the host failed.
    int Pop();
    // A message with the one button "Ok"; the answer as Pop gives it.
    static int ShowMessage(char const* pTitle, char const* pMessage);

    // Why the last Pop returned kNotShown; empty after a shown dialog.
    KString const& GetFailure() const { return mFailure; }

    KString const& GetTitle() const { return mTitle; }
    KString const& GetMessage() const { return mMessage; }
    int GetButtonCount() const { return mButtonCount; }
    KString const& GetButton(int pIndex) const { return mButtons[pIndex == 1 ? 1 : 0]; }
    bool IsEditForm() const { return mEditForm; }

private:
    VynVeskConfirmDialog(VynVeskConfirmDialog const&) = delete;
    VynVeskConfirmDialog& operator=(VynVeskConfirmDialog const&) = delete;

    int PopConfirm();
    int PopEditForm();

    KString mTitle;
    KString mMessage;
    KString mEditText;  // kept, not shown
    int32_t mButtonCount;
    KString mButtons[2];
    bool mEditForm;
    KString mFailure;
};

}  // namespace vynsdk_400
