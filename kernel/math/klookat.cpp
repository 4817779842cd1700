/*
 * Turns an eye, target, up vector and roll into a transformation, and reads eye, target and roll
 * back out of one. The forward path builds three perpendicular rows, multiplies in the roll, then
 * writes the eye. The array helpers it uses keep no state.
 */
#include "kernel/math/klookat.h"

#include <cmath>

#include "kernel/math/kgerow3.h"

void KVNNormalize(double* pOut, double const* pIn, int pCount) {
    if (!pOut || !pIn || pCount <= 0) {
        return;
    }
    double lSum = 0.0;
    for (int i = 0; i < pCount; ++i) {
        lSum += pIn[i] * pIn[i];
    }
    if (lSum == 0.0) {
        return;
    }
    double lLength = std::sqrt(lSum);
    for (int i = 0; i < pCount; ++i) {
        pOut[i] = pIn[i] / lLength;
    }
}

namespace {

// Clears row 3 and column 3 around a 3x3 rotation, 1 on the corner.
void ClearAffinePart(KgeRow4* m) {
    for (int i = 0; i < 3; ++i) {
        m[i][3] = 0.0;
        m[3][i] = 0.0;
    }
    m[3][3] = 1.0;
}

}  // namespace

void KVNRot44MultRot44(KgeRow4* c, KgeRow4 const* a, KgeRow4 const* b) {
    KmRR(c, a, b);
    ClearAffinePart(c);
}

void KVNSetXYZRotation(KgeRow4* m, double const* pAngles) {
    KmXYZtoR(m, pAngles[0], pAngles[1], pAngles[2]);
    ClearAffinePart(m);
}

void KVNGetXYZRotation(double* pAngles, KgeRow4 const* m) { KmRtoVXYZ(pAngles, m); }

void KLookAtRoll2Transformation(KgeAMatrix& m, KgeTVector const& pEye, KgeTVector const& pTarget, double pRoll,
                                KgeTVector const& pUp) {
    double d[3] = {pTarget.x - pEye.x, pTarget.y - pEye.y, pTarget.z - pEye.z};
    KVNNormalize(d, d, 3);
    double lUp[3] = {pUp.x, pUp.y, pUp.z};
    double s[3];
    KgeCross3(s, d, lUp);
    KVNNormalize(s, s, 3);
    double u[3];
    // s and d are perpendicular unit vectors here, so u needs no normalising: d = (1,0,0) with up
    // (0,1,0) gives s = (0,0,1) and u = (0,1,0).
    KgeCross3(u, s, d);
    double lFrame[4][4] = {{d[0], d[1], d[2], 0.0}, {u[0], u[1], u[2], 0.0}, {s[0], s[1], s[2], 0.0}, {0, 0, 0, 1}};
    double lRoll[4][4];
    double lAngles[3] = {pRoll, 0.0, 0.0};
    KVNSetXYZRotation(lRoll, lAngles);
    KVNRot44MultRot44(m, lFrame, lRoll);
    // The eye goes in after the product, because KVNRot44MultRot44 resets row 3.
    m[3][0] = pEye.x;
    m[3][1] = pEye.y;
    m[3][2] = pEye.z;
}

void KTransformation2LookAtRoll(KgeTVector& pTarget, double* pRoll, KgeTVector& pEye, KgeAMatrix const& m) {
    pEye.x = m[3][0];
    pEye.y = m[3][1];
    pEye.z = m[3][2];
    // The matrix holds a direction but not the distance to the target: eye (0,0,0) with target
    // (5,0,0) comes back with target (1,0,0).
    pTarget.x = pEye.x + m[0][0];
    pTarget.y = pEye.y + m[0][1];
    pTarget.z = pEye.z + m[0][2];
    if (pRoll) {
        double lAngles[3];
        KVNGetXYZRotation(lAngles, m);
        *pRoll = lAngles[0];
    }
}
