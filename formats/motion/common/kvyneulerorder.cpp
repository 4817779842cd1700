/*
 * Turns a joint's list of rotation channels into an Euler order code, then builds from such a code
 * the joint's axis frame and the shuffle that puts angles back in X, Y, Z places.
 */
#include "formats/motion/common/kvyneulerorder.h"

namespace vynsdk_400 {

namespace {
// Indexed by last * 3 + second-to-last rotation, each 0 for X, 1 Y, 2 Z.
int const sEulerOrderBuf[9] = {10, 10, 4, 8, 8, 2, 6, 0, 0};

bool IsRotation(int pCode) { return pCode >= 3 && pCode <= 5; }
}  // namespace

int EulerOrderFromOrderBuf(int const* pDof, int pCount) {
    // Z and Y stand in for missing rotations, so a list without any, or a null one, reads index 2
    // * 3 + 1 = 7, order 0.
    int lLast = 2, lSecond = 1;
    int lFound = 0;
    for (int i = pCount - 1; i >= 0 && lFound < 2; --i) {
        if (!pDof || !IsRotation(pDof[i])) continue;
        // 5 minus the code is the axis: rz (3) becomes 2, rx (5) becomes 0.
        if (lFound == 0)
            lLast = 5 - pDof[i];
        else
            lSecond = 5 - pDof[i];
        ++lFound;
    }
    return sEulerOrderBuf[lLast * 3 + lSecond];
}

void EulerOrderCorrectionMatrix(KgeRMatrix& pK, int pOrder) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pK[r][c] = KmIdentity[r][c];
    if (pOrder < 0 || pOrder > 11) return;
    int const i = KmEulerAxis[pOrder][0], j = KmEulerAxis[pOrder][1];
    double lRow0[3] = {0, 0, 0}, lRow1[3] = {0, 0, 0};
    lRow0[i] = 1.0;
    lRow1[j] = 1.0;
    for (int c = 0; c < 3; ++c) {
        pK[0][c] = lRow0[c];
        pK[1][c] = lRow1[c];
    }
    // The cross product keeps the frame right-handed: X then Z gives row 2 as (0, -1, 0).
    pK[2][0] = lRow0[1] * lRow1[2] - lRow0[2] * lRow1[1];
    pK[2][1] = lRow0[2] * lRow1[0] - lRow0[0] * lRow1[2];
    pK[2][2] = lRow0[0] * lRow1[1] - lRow0[1] * lRow1[0];
}

void OrderVector(KgeRVector& pV, int pOrder) {
    double const a = pV.x, b = pV.y, c = pV.z;
    switch (pOrder) {
        case 0: break;
        case 2: pV = {a, c, b}; break;
        case 4: pV = {c, a, b}; break;
        case 6: pV = {b, a, c}; break;
        case 8: pV = {b, c, a}; break;
        case 10: pV = {c, b, a}; break;
        default: break;
    }
}

}  // namespace vynsdk_400
