// Blend-shape fixtures for tests and benchmarks.
#pragma once

#include <string>

#include "vesk/mobject.h"

namespace vesktest {

// A grid of nx by ny quads "<name>" (MakeQuadGrid, no UVs) and pTargets
// copies of its mesh, "<name>_t0", "<name>_t1", ..., target k with every
// point raised by k + 1 in y, each added to a new blend shape on the grid
// as weight k at full weight 1. Answers the blend shape's name, empty on
// failure.
std::string MakeBlendedGrid(const std::string& pName, int pNx, int pNy, int pTargets);

// A copy of the mesh or surface pSource under a new transform pName
// (parent pParent, or the world), every point raised by pLift in y.
// Answers the copy.
MObject MakeRaisedCopy(const char* pSource, const char* pName, double pLift, const char* pParent = nullptr);

}  // namespace vesktest
