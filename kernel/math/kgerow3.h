// Inline helpers over the first three elements of rows (x, y, z of a point,
// or the 3x3 part of a row-major 4x4), shared by the math kernels.
#pragma once

#include <cmath>

#include "kernel/math/kgemath.h"

inline double KgeLength3(double x, double y, double z) {
    double lSum = x * x + y * y + z * z;
    return lSum == 0.0 ? 0.0 : std::sqrt(lSum);
}

inline double KgeRowLength3(KgeRow4 const* a, int i) { return KgeLength3(a[i][0], a[i][1], a[i][2]); }

// pOut = a x b; pOut may be a or b.
inline void KgeCross3(double* pOut, double const* a, double const* b) {
    double lX = a[1] * b[2] - a[2] * b[1];
    double lY = a[2] * b[0] - a[0] * b[2];
    double lZ = a[0] * b[1] - a[1] * b[0];
    pOut[0] = lX;
    pOut[1] = lY;
    pOut[2] = lZ;
}

// Determinant of the 3x3 part: (row 0 x row 1) . row 2.
inline double KgeDeterminant3(KgeRow4 const* a) {
    double lX = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    double lY = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    double lZ = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    return lX * a[2][0] + lY * a[2][1] + lZ * a[2][2];
}
