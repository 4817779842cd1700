/*
 * Builds host commands as text and runs them at once, neither echoed nor undoable, handing the
 * host's status back to the caller.
 */
#include "host/vynveskcommandops.h"

#include <cmath>

#include "vesk/mglobal.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

MStatus BakeSelection(MTime const& pStart, MTime const& pEnd) {
    // Checked before any text is built, so a NaN or an infinity never reaches the range argument.
    if (!std::isfinite(pStart.value()) || !std::isfinite(pEnd.value())) return MStatus(MStatus::kInvalidParameter);
    MString lCommand("bakeResults -simulation true -t \"");
    lCommand += pStart.value();
    lCommand += ":";
    lCommand += pEnd.value();
    lCommand += "\"\n";
    return MGlobal::executeCommand(lCommand, false, false);
}

MStatus DeleteSelectedChannels() {
    return MGlobal::executeCommand("delete -channels -unitlessAnimationCurves false -hierarchy 0 -controlPoints 0 -shape 0",
                                   false, false);
}

}  // namespace vynsdk_400
