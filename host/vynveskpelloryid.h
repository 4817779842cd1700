// The identifier attribute import puts on the joints and locators it makes
// and export reads back: a hidden, storable, non-connectable short integer
// "pelloryTypeID" (short name "vynID"), a dynamic attribute of the node.
#pragma once

#include "vesk/mobject.h"

namespace vynsdk_400 {

// Adds the attribute when the node has none, then sets it; false when the
// value could not be set (each failure printed).
bool VVSetPelloryID(MObject& pNode, int pId);
// The value; 0 for a node without the attribute.
int VVGetPelloryID(MObject& pNode);

}  // namespace vynsdk_400
