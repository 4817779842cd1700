/*
 * Prints a failed host status and lets the caller carry on; the plug, attribute and log functions
 * have empty bodies.
 */
#include "host/vynveskdebug.h"

#include "vesk/mglobal.h"
#include "vesk/mstring.h"

namespace vynsdk_400 {

void DebugCheckStatus(MStatus const& pStatus, char const* pText) {
    if (pStatus) return;
    MGlobal::displayError(pStatus.errorString());
    if (pText) MGlobal::displayError(MString(pText) + " \n \n");
}

void DebugCheckPlug(MPlug&) {}

void DebugCheckAttribute(MObject*) {}

void DebugLog(char const*) {}

}  // namespace vynsdk_400
