// Fixture builders of the export road's scene, which the export tests read
// back from the file and the plug-in tests bring back into the host.
#pragma once

#include <string>

namespace vesktest {

// The namespace "rig" with the chain rig:arm > rig:hand; on rig:arm a user
// attribute "power" (2.5, soft limits 0 .. 10), limits, pivots and the
// curve of translateX with user tangents (the last key's locked); rig:hand
// moved and its rotateZ keyed on a weighted curve. False when an attribute
// or a tangent was refused.
bool MakeRoadRig();

// A 2 x 2 grid "floor" with two UV sets and colours, shaded by the phong
// "floorPhong" in "floorSG", whose colour is the file texture "tiles" placed
// by "tilesPlace"; its file name is pTextureLiteral, a quoted command string.
void MakeRoadFloor(const std::string& pTextureLiteral);

}  // namespace vesktest
