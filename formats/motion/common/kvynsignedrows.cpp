/*
 * Measures the rows of a rotation part and divides them out, giving all three lengths the sign of
 * the determinant: diag(1, 1, -1) yields -1, -1, -1.
 */
#include "formats/motion/common/kvynsignedrows.h"

#include <cmath>

#include "kernel/math/kgeometry.h"

namespace vynsdk_400 {

void SignedRowLengths(KgeAMatrix const& pMatrix, double* pS) {
    for (int r = 0; r < 3; ++r)
        pS[r] = std::sqrt(pMatrix.m[r][0] * pMatrix.m[r][0] + pMatrix.m[r][1] * pMatrix.m[r][1] +
                          pMatrix.m[r][2] * pMatrix.m[r][2]);
    double const* a = pMatrix.m[0];
    double const* b = pMatrix.m[1];
    double const* c = pMatrix.m[2];
    double const lTriple =
        c[0] * (a[1] * b[2] - a[2] * b[1]) + c[1] * (a[2] * b[0] - a[0] * b[2]) + c[2] * (a[0] * b[1] - a[1] * b[0]);
    if (lTriple < 0.0)
        for (int r = 0; r < 3; ++r) pS[r] = -pS[r];
}

void DivideBySignedRows(KgeAMatrix& pMatrix, double* pS) {
    double lS[3];
    SignedRowLengths(pMatrix, lS);
    // The lengths have to be complete before this call, which overwrites the matrix they are
    // measured from.
    KmRSi(pMatrix, pMatrix, lS);
    if (pS)
        for (int r = 0; r < 3; ++r) pS[r] = lS[r];
}

}  // namespace vynsdk_400
