/*
 * Finds the Euler angles that turn one direction onto another, settling nearly equal and nearly
 * opposite directions directly and sending the rest through a quaternion and a matrix.
 */
#include "kernel/math/kvynvector4.h"

#include "kernel/math/kgemath.h"
#include "kernel/math/kgeometry.h"

bool KVynVector4::AxisAlignmentInEulerAngle(KVynVector4 pA, KVynVector4 pB, KVynVector4 pC, KVynVector4& pOut) {
    KVynVector4 d1 = pB - pA;
    KVynVector4 d2 = pC - pA;
    d1.Normalize();
    d2.Normalize();
    KVynVector4 lDiff = d1 - d2;
    KVynVector4 lSum = d1 + d2;
    auto lWithin = [](KVynVector4 const& v) {
        return std::fabs(v[0]) <= 0.001 && std::fabs(v[1]) <= 0.001 && std::fabs(v[2]) <= 0.001;
    };
    // Equality is tested before opposition, so when both directions are zero, which passes both
    // tests, the angles are 0. w is left out because Normalize does not touch it.
    if (lWithin(lDiff)) {
        pOut[0] = 0.0;
        pOut[1] = 0.0;
        pOut[2] = 0.0;
    } else if (lWithin(lSum)) {
        pOut[0] = 180.0;
        pOut[1] = 0.0;
        pOut[2] = 0.0;
    } else {
        KgeTVector a = {d1[0], d1[1], d1[2], 0.0};
        KgeTVector b = {d2[0], d2[1], d2[2], 0.0};
        KgeQuaternion q;
        GetQuaternionFromPositionToPosition(q, a, b);
        double lRotation[4][4];
        KmQtoR(lRotation, q);
        double lAngles[3];
        KmRtoVXYZ(lAngles, lRotation);
        pOut[0] = lAngles[0];
        pOut[1] = lAngles[1];
        pOut[2] = lAngles[2];
    }
    return true;
}
