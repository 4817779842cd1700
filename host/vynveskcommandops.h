// Two edits of the host scene made through the command language.
#pragma once

#include "vesk/mstatus.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

// Bakes the selection's animation over the span (values in the times' own
// units). Times that are not finite numbers are refused.
MStatus BakeSelection(MTime const& pStart, MTime const& pEnd);
// Deletes the selection's channels.
MStatus DeleteSelectedChannels();

}  // namespace vynsdk_400
