#include "kernel/math/kmrir.h"

void KmRiR(double pOut[4][4], double const pA[4][4], double const pB[4][4]) {
    // Computed aside first: out may alias either input.
    double lResult[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) lResult[i][j] = pB[i][0] * pA[j][0] + pB[i][1] * pA[j][1] + pB[i][2] * pA[j][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) pOut[i][j] = lResult[i][j];
}
