// The take a host scene holds: the import marks every animation curve it
// writes with the name of the take it came from, and the export names its
// take after the mark the host's curves carry.
#pragma once

#include "kernel/strings/kstring.h"
#include "vesk/mobject.h"

namespace vynsdk_400 {

namespace VynVeskTakeTag {

// Marks the curve with the take's name (a hidden string attribute); false
// when the host refused. An empty name marks nothing.
bool Mark(MObject const& pCurve, char const* pTake);

// The take's name every marked curve of the host carries; empty when no
// curve is marked or the marks differ (the scene mixes takes).
KString HeldName();

}  // namespace VynVeskTakeTag

}  // namespace vynsdk_400
