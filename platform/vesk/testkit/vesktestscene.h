// Fixture builders for tests and benchmarks that drive the stand-in host.
#pragma once

#include <string>

#include "vesk/mobject.h"

namespace vesktest {

// A flat grid of nx by ny quads in the xz plane (unit spacing) under a new
// transform of the name; with UVs, one UV per vertex in "map1" and, when
// pSecondSet, a second set "uvSet" with one UV per face vertex; with
// colours, one colour per face vertex. Answers the transform.
MObject MakeQuadGrid(const std::string& pName, int pNx, int pNy, bool pUvs = true, bool pSecondSet = false, bool pColours = false);

}  // namespace vesktest
