/*
 * Gathers a title, a message and three labels, then builds one confirmDialog command from them,
 * runs it in the host and turns the answered label back into a button index. The setters only
 * store text, so they must run before Pop to have an effect.
 */
#include "host/vynvesk3buttondialog.h"

#include "host/vynveskconfirmdialog.h"
#include "vesk/mglobal.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

VynVesk3ButtonDialog::VynVesk3ButtonDialog()
    : mTitle("VynVesk3ButtonDialog"), mMessage("Left empty"), mButtonCount(1),
      mButtons{KString("Ok"), KString("Left empty"), KString("Left empty")} {}

VynVesk3ButtonDialog::~VynVesk3ButtonDialog() {}

// Null is stored as empty text.
void VynVesk3ButtonDialog::Title(char const* pTitle) { mTitle = pTitle ? pTitle : ""; }

void VynVesk3ButtonDialog::Title(KString const& pTitle) { mTitle = pTitle; }

void VynVesk3ButtonDialog::Message(char const* pMessage) { mMessage = pMessage ? pMessage : ""; }

void VynVesk3ButtonDialog::Message(KString const& pMessage) { mMessage = pMessage; }

void VynVesk3ButtonDialog::Button(int pIndex, char const* pLabel) {
    if (pIndex < 0 || pIndex > 2) return;
    mButtons[pIndex] = pLabel ? pLabel : "";
    if (pIndex == 1) mButtonCount = 2;
    if (pIndex == 2) mButtonCount = 3;
}

void VynVesk3ButtonDialog::Button(int pIndex, KString const& pLabel) { Button(pIndex, pLabel.ToChars()); }

int VynVesk3ButtonDialog::Pop() {
    // Cleared first, so after a successful Pop GetFailure does not tell of an earlier one.
    mFailure.Empty();
    MString lCommand("confirmDialog -t ");
    // Quoting happens only here; the members keep the text as it was given, which is what the
    // getters return.
    lCommand += QuoteDialogText(mTitle.ToChars()).ToChars();
    lCommand += " -m ";
    lCommand += QuoteDialogText(mMessage.ToChars()).ToChars();
    for (KString const& lLabel : mButtons) {
        lCommand += " -b ";
        lCommand += QuoteDialogText(lLabel.ToChars()).ToChars();
    }
    MString lAnswer;
    MStatus const lStatus = MGlobal::executeCommand(lCommand, lAnswer, false, false);
    if (!lStatus) {
        mFailure = KString(lStatus.errorString().asChar());
        // A host error without text still leaves a reason for the caller to log.
        if (mFailure.IsEmpty()) mFailure = "the host could not show the dialog";
        return kNotShown;
    }
    // The host answers a label as it showed it.
    for (int i = 0; i < 3; ++i) {
        // Each label gets the same conversion before comparing, since the raw label may differ
        // from what was shown.
        if (lAnswer == DialogTextAsShown(mButtons[i].ToChars()).ToChars()) return i;
    }
    return 0;
}

}  // namespace vynsdk_400
