/*
 * Multiplies, inverts, checks and copies 4x4 matrices held as plain double arrays, with no state
 * between calls. The product and the inverse work in local arrays and write the output last, so an
 * output that is also an input is not overwritten while still being read. The inverse starts with
 * the finiteness check and reports failure by its return value alone.
 */
#include "host/vynveskmatrixops.h"

#include <cmath>
#include <utility>

namespace vynsdk_400 {

void VynVeskMatrixProduct(double const pA[4][4], double const pB[4][4], double pOut[4][4]) {
    double lOut[4][4];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double lSum = 0.0;
            for (int k = 0; k < 4; ++k) lSum += pA[i][k] * pB[k][j];
            lOut[i][j] = lSum;
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut[i][j] = lOut[i][j];
}

bool VynVeskMatrixIsFinite(double const pA[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(pA[i][j])) return false;
    return true;
}

bool VynVeskMatrixInverse(double const pA[4][4], double pOut[4][4]) {
    if (!VynVeskMatrixIsFinite(pA)) return false;
    double lScale = 0.0;
    double lWork[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            lWork[i][j] = pA[i][j];
            lWork[i][j + 4] = i == j ? 1.0 : 0.0;
            lScale = std::fmax(lScale, std::fabs(pA[i][j]));
        }
    }
    if (lScale == 0.0) return false;
    // Gauss-Jordan with partial pivoting; a pivot this small against the
    // largest element means the rows are dependent.
    double const lTiny = lScale * 1e-12;
    for (int c = 0; c < 4; ++c) {
        int lPivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(lWork[r][c]) > std::fabs(lWork[lPivot][c])) lPivot = r;
        // Written as a negated comparison so that a NaN pivot, which compares false, fails too.
        // With a largest element of 1000 the limit is 1e-9.
        if (!(std::fabs(lWork[lPivot][c]) > lTiny)) return false;
        if (lPivot != c)
            for (int j = 0; j < 8; ++j) std::swap(lWork[c][j], lWork[lPivot][j]);
        // Taken before the loop, which overwrites the pivot itself.
        double const lInverse = 1.0 / lWork[c][c];
        for (int j = 0; j < 8; ++j) lWork[c][j] *= lInverse;
        for (int r = 0; r < 4; ++r) {
            if (r == c || lWork[r][c] == 0.0) continue;
            // Copied out first, since the loop below changes lWork[r][c] while the later columns
            // still need the factor.
            double const lFactor = lWork[r][c];
            for (int j = 0; j < 8; ++j) lWork[r][j] -= lFactor * lWork[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Finite input can still overflow on the way: a diagonal of 1e-310 passes the relative
            // pivot test, but its reciprocal exceeds the double range.
            if (!std::isfinite(lWork[i][j + 4])) return false;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut[i][j] = lWork[i][j + 4];
    return true;
}

void VynVeskMatrixFromFlat(double const* pFlat, double pOut[4][4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pOut[i][j] = pFlat[i * 4 + j];
}

void VynVeskMatrixToFlat(double const pA[4][4], double* pFlat) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) pFlat[i * 4 + j] = pA[i][j];
}

}  // namespace vynsdk_400
