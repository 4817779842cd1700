// Fixture builder for skinned geometry on the stand-in host.
#pragma once

#include <string>
#include <vector>

namespace vesktest {

// A grid of nx by ny quads (MakeQuadGrid) and a chain of pJoints joints
// "<name>_j0", "<name>_j1", ... along x (one unit apart, the first at the
// origin), bound with "newSkinCluster". Answers the skin cluster's name,
// empty on failure.
std::string MakeSkinnedGrid(const std::string& pName, int pNx, int pNy, int pJoints);

}  // namespace vesktest
