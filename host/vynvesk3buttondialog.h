// A modal dialog with three buttons that the host draws; the answer is the
// index of the button pressed. Texts follow the confirm dialog's rules
// (vynveskconfirmdialog.h): "\n" is a line break, nothing else escapes.
//
// A dialog the host could not show is no answer: Pop returns kNotShown,
// GetFailure tells why, and the caller takes its conservative answer and
// logs it (" Keep All Locked " for locked attributes).
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class VynVesk3ButtonDialog {
public:
    enum { kNotShown = -2 };

    VynVesk3ButtonDialog();
    ~VynVesk3ButtonDialog();

    void Title(char const* pTitle);
    void Title(KString const& pTitle);
    void Message(char const* pMessage);
    void Message(KString const& pMessage);
    // Index 0, 1 or 2 sets that label; any other index changes nothing.
    void Button(int pIndex, char const* pLabel);
    void Button(int pIndex, KString const& pLabel);

    // Always shows all three buttons. The first label equal to the answer
    // gives its index (labels A, B, A answer 0 for the third); an answer
    // equal to none gives 0; kNotShown when the host failed.
    int Pop();

    KString const& GetFailure() const { return mFailure; }

    KString const& GetTitle() const { return mTitle; }
    KString const& GetMessage() const { return mMessage; }
    int GetButtonCount() const { return mButtonCount; }
    KString const& GetButton(int pIndex) const { return mButtons[pIndex >= 0 && pIndex < 3 ? pIndex : 0]; }

private:
    VynVesk3ButtonDialog(VynVesk3ButtonDialog const&) = delete;
    VynVesk3ButtonDialog& operator=(VynVesk3ButtonDialog const&) = delete;

    KString mTitle;
    KString mMessage;
    KString mSpareText;  // not used
    int32_t mButtonCount;  // kept; Pop shows three buttons whatever it says
    KString mButtons[3];
    KString mFailure;
};

}  // namespace vynsdk_400
