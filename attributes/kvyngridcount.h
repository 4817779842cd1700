// Point counts of the U x V control-point grids of NURBS surfaces and
// patches, checked before anything is sized: counts come from files.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

// Largest number of control points a grid may hold, and so also the largest
// count of one direction.
constexpr int kVynMaxGridPointCount = 1 << 24;

// U · V, or -1 when a count is negative or the grid would exceed the cap.
inline int KVynGridPointCount(int pUCount, int pVCount) {
    if (pUCount < 0 || pVCount < 0 || pUCount > kVynMaxGridPointCount || pVCount > kVynMaxGridPointCount) return -1;
    int64_t lCount = static_cast<int64_t>(pUCount) * static_cast<int64_t>(pVCount);
    return lCount > kVynMaxGridPointCount ? -1 : static_cast<int>(lCount);
}

}  // namespace vynsdk_400
