// Progress state the drivers reset at the start of an operation. The host
// shows no progress from it: the display operations accept their text and
// do nothing.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

class KVynObject;

class VynVeskProgressMeter {
public:
    // Index 0, the show-UI flag and window name as given, no section.
    static void Reset(bool pShowUI, char const* pWindowName);
    static void Activate(char const* pText);
    // The object's name without its namespace as the text, made only when
    // a meter is shown.
    static void Activate(KVynObject const& pObject);
    static void Label(char const* pText);
    static void Section(char const* pText);

    // Constant-initialised, so valid before any code of the library runs.
    static int32_t smIndex;
    static bool smShowUI;
    static KString smWindowName;
    static KString smSection;
};

}  // namespace vynsdk_400
