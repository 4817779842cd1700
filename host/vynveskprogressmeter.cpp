/*
 * Holds progress state in class-wide statics that Reset overwrites for the next operation; the
 * text display calls have empty bodies, so they change nothing.
 */
#include "host/vynveskprogressmeter.h"

#include "scene/kvynobject.h"

namespace vynsdk_400 {

int32_t VynVeskProgressMeter::smIndex = 0;
bool VynVeskProgressMeter::smShowUI = false;
KString VynVeskProgressMeter::smWindowName;
KString VynVeskProgressMeter::smSection;

void VynVeskProgressMeter::Reset(bool pShowUI, char const* pWindowName) {
    smIndex = 0;
    smShowUI = pShowUI;
    // A null window name is kept as an empty text.
    smWindowName = pWindowName ? pWindowName : "";
    smSection.Empty();
}

void VynVeskProgressMeter::Activate(char const*) {}

void VynVeskProgressMeter::Activate(KVynObject const& pObject) {
    if (smShowUI) Activate(pObject.GetNameWithoutNameSpacePrefix().ToChars());
}

void VynVeskProgressMeter::Label(char const*) {}

void VynVeskProgressMeter::Section(char const*) {}

}  // namespace vynsdk_400
