// Plain 4x4 matrix arithmetic for the host side, on row-major arrays with
// points as row vectors (translation in row 4). Products are written as in
// mathematics: Product(a, b) is a times b, so a acts on a point first.
#pragma once

namespace vynsdk_400 {

// pOut = pA x pB; pOut may be either input.
void VynVeskMatrixProduct(double const pA[4][4], double const pB[4][4], double pOut[4][4]);
// False, pOut untouched, for a singular or not finite matrix; pOut may be
// pA.
bool VynVeskMatrixInverse(double const pA[4][4], double pOut[4][4]);
bool VynVeskMatrixIsFinite(double const pA[4][4]);
// Copies between the flat form (16 values, row by row) and the array form.
void VynVeskMatrixFromFlat(double const* pFlat, double pOut[4][4]);
void VynVeskMatrixToFlat(double const pA[4][4], double* pFlat);

}  // namespace vynsdk_400
