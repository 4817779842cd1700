/*
 * Turns a title, a message and one or two labels into host command text and reports how the dialog
 * ended. The setters only store; whichever of Message and EditMessage ran last decides the form
 * that Pop builds. The confirm form runs one command and reads the pressed label from its answer,
 * while the edit form runs several in turn and returns once its window is up. Titles, messages and
 * labels are quoted before they join a command, and a failed command leaves its reason in
 * mFailure.
 */
#include "host/vynveskconfirmdialog.h"

#include "host/vynveskhostinterface.h"
#include "vesk/mglobal.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

namespace {

char const kEditWindow[] = "VYNEDITMSGDIALOG";

// Runs one dialog command, neither echoed nor undoable; on failure keeps
// the host's reason.
bool Run(MString const& pCommand, KString& pFailure) {
    MStatus const lStatus = MGlobal::executeCommand(pCommand, false, false);
    if (lStatus) return true;
    pFailure = KString(lStatus.errorString().asChar());
    // GetFailure must have something to tell even when the host gives no text, since an empty
    // reason stands for a shown dialog.
    if (pFailure.IsEmpty()) pFailure = "the host refused the dialog command";
    return false;
}

MString Quoted(KString const& pText) { return MString(QuoteDialogText(pText.ToChars()).ToChars()); }

}  // namespace

KString DialogTextAsShown(char const* pText) {
    KString lShown;
    for (char const* lAt = pText ? pText : ""; *lAt; ++lAt) {
        // Unsigned, so that bytes from 0x80 up, such as those of UTF-8 text, pass the 0x20 test
        // even where char is signed.
        unsigned char const lByte = static_cast<unsigned char>(*lAt);
        // The bytes a, \, n, b come out as a, line feed, b. A backslash at the very end is kept as
        // text, since lAt[1] is then the terminating zero.
        if (lByte == '\\' && lAt[1] == 'n') {
            lShown += '\n';
            ++lAt;
        } else if (lByte >= 0x20 ? lByte != 0x7F : (lByte == '\n' || lByte == '\t')) {
            lShown += *lAt;
        }
    }
    return lShown;
}

// A "\n" pair becomes a line feed first, which the quoting writes back as
// "\n": so the pair stays a line break and every other backslash is text.
KString QuoteDialogText(char const* pText) { return QuoteForCommand(DialogTextAsShown(pText).ToChars()); }

VynVeskConfirmDialog::VynVeskConfirmDialog()
    : mTitle("VynVeskConfirmDialog"), mMessage("Left empty"), mButtonCount(1), mButtons{KString("Ok"), KString("Left empty")},
      mEditForm(false) {}

VynVeskConfirmDialog::~VynVeskConfirmDialog() {}

void VynVeskConfirmDialog::Title(char const* pTitle) { mTitle = pTitle ? pTitle : ""; }

void VynVeskConfirmDialog::Title(KString const& pTitle) { mTitle = pTitle; }

void VynVeskConfirmDialog::Message(char const* pMessage) {
    mMessage = pMessage ? pMessage : "";
    mEditForm = false;
}

void VynVeskConfirmDialog::Message(KString const& pMessage) { Message(pMessage.ToChars()); }

void VynVeskConfirmDialog::EditMessage(char const* pMessage) {
    mMessage = pMessage ? pMessage : "";
    mEditForm = true;
}

void VynVeskConfirmDialog::EditMessage(KString const& pMessage) { EditMessage(pMessage.ToChars()); }

void VynVeskConfirmDialog::Button(int pIndex, char const* pLabel) {
    if (pIndex == 0) {
        mButtons[0] = pLabel ? pLabel : "";
    } else if (pIndex == 1) {
        mButtons[1] = pLabel ? pLabel : "";
        // The count never goes back to one: setting label 0 afterwards leaves both buttons.
        mButtonCount = 2;
    }
}

void VynVeskConfirmDialog::Button(int pIndex, KString const& pLabel) { Button(pIndex, pLabel.ToChars()); }

int VynVeskConfirmDialog::ShowMessage(char const* pTitle, char const* pMessage) {
    VynVeskConfirmDialog lDialog;
    lDialog.Title(pTitle);
    lDialog.Message(pMessage);
    lDialog.Button(0, "Ok");
    return lDialog.Pop();
}

int VynVeskConfirmDialog::Pop() {
    // Cleared first, so that a reason left by an earlier Pop does not pass for this one's.
    mFailure.Empty();
    return mEditForm ? PopEditForm() : PopConfirm();
}

int VynVeskConfirmDialog::PopConfirm() {
    MString lCommand("confirmDialog -t ");
    lCommand += Quoted(mTitle);
    lCommand += " -m ";
    lCommand += Quoted(mMessage);
    lCommand += " -b ";
    lCommand += Quoted(mButtons[0]);
    if (mButtonCount == 2) {
        lCommand += " -b ";
        lCommand += Quoted(mButtons[1]);
    }
    MString lAnswer;
    MStatus const lStatus = MGlobal::executeCommand(lCommand, lAnswer, false, false);
    if (!lStatus) {
        mFailure = KString(lStatus.errorString().asChar());
        if (mFailure.IsEmpty()) mFailure = "the host could not show the dialog";
        return kNotShown;
    }
    // With one button the answer is not looked at. With two, any text other than the second label
    // counts as the first button, and two equal labels give kSecondButton.
    if (mButtonCount != 2) return kFirstButton;
    // The host answers the label as it showed it.
    return lAnswer == DialogTextAsShown(mButtons[1].ToChars()).ToChars() ? kSecondButton : kFirstButton;
}

int VynVeskConfirmDialog::PopEditForm() {
    MString const lWindow(kEditWindow);
    int lExists = 0;
    // The window name is fixed, so a window left by an earlier call is deleted before the name is
    // used again. A failed query counts as no window.
    if (MGlobal::executeCommand(MString("window -ex ") + lWindow, lExists, false, false) && lExists != 0) {
        if (!Run(MString("deleteUI ") + lWindow, mFailure)) return kNotShown;
    }

    MString lOpen("window -rtf true -s false -t ");
    lOpen += Quoted(mTitle);
    lOpen += " ";
    lOpen += lWindow;
    lOpen += "; columnLayout -w 250 -co \"both\" 10 -rs 5 ";

    MString lField("separator -hr true -st \"none\";");
    lField += "textField -ed true -w 250 -h 250 -tx ";
    lField += Quoted(mMessage);
    lField += "; separator -hr true -st \"none\";";

    MString lRow(
        "\t\t\trowLayout -numberOfColumns 2 -columnWidth2 175 75 -columnAlign 1 \"center\""
        "\t\t\t-columnAlign 2 \"center\" -columnAttach 1 \"both\" 0 -columnAttach 2 \"both\" 0;"
        "\t\t\tseparator -hr false -st \"none\";"
        "\t\t\tbutton -label ");
    lRow += Quoted(mButtons[0]);
    // The button only hides the window, which therefore still exists at the next Pop and is
    // deleted there.
    lRow += " -c \"window -e -vis false ";
    lRow += lWindow;
    lRow += "\";";

    MString const lShow = MString("showWindow ") + lWindow;

    // Each step needs the one before: controls built after a failed step
    // would land in whatever layout is current.
    bool const lShown = Run(lOpen, mFailure) && Run(lField, mFailure) && Run(lRow, mFailure) && Run(lShow, mFailure);
    if (lShown) return kEditFormShown;
    // No half-built window is left behind.
    int lLeft = 0;
    if (MGlobal::executeCommand(MString("window -ex ") + lWindow, lLeft, false, false) && lLeft != 0) {
        // The clean-up has a failure text of its own, so mFailure keeps the reason of the step
        // that failed first.
        KString lIgnored;
        Run(MString("deleteUI ") + lWindow, lIgnored);
    }
    return kNotShown;
}

}  // namespace vynsdk_400
