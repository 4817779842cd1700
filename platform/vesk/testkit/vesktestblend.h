// Blend-shape fixtures for tests and benchmarks.
#pragma once

#include <string>

namespace vesktest {

// A grid of nx by ny quads "<name>" (MakeQuadGrid, no UVs) and pTargets
// copies of its mesh, "<name>_t0", "<name>_t1", ..., target k with every
// point raised by k + 1 in y, each added to a new blend shape on the grid
// as weight k at full weight 1. Answers the blend shape's name, empty on
// failure.
std::string MakeBlendedGrid(const std::string& pName, int pNx, int pNy, int pTargets);

}  // namespace vesktest
