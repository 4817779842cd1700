// Diagnostics of host calls: a failed status is printed through the host's
// error output and the caller goes on.
#pragma once

#include "vesk/mobject.h"
#include "vesk/mplug.h"
#include "vesk/mstatus.h"

namespace vynsdk_400 {

// Nothing for a success; otherwise the status's own text, then, when given,
// the text followed by " \n \n".
void DebugCheckStatus(MStatus const& pStatus, char const* pText = nullptr);
// Kept for callers; they check nothing.
void DebugCheckPlug(MPlug& pPlug);
void DebugCheckAttribute(MObject* pAttribute);
void DebugLog(char const* pText);

}  // namespace vynsdk_400
