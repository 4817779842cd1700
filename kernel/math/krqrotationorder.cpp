/*
 * Converts angle triples to rotation matrices and back in the order the object holds. Code 0 uses
 * the XYZ routines, the spheric code is worked out here through quaternions, and the other orders
 * are permuted through KmEulerAxis. V2M and M2V branch alike, so a change in one needs its
 * counterpart in the other.
 */
#include "kernel/math/krqrotationorder.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounding can push a sine just past 1, where asin would return NaN.
double Clamp1(double pValue) { return std::min(1.0, std::max(-1.0, pValue)); }

void SphericV2M(KgeRMatrix& m, KgeRVector const& v) {
    double hx = v.x * KmDegToHalfRad, hy = v.y * KmDegToHalfRad, hz = v.z * KmDegToHalfRad;
    double cx = std::cos(hx), sx = std::sin(hx);
    double cy = std::cos(hy), sy = std::sin(hy);
    double cz = std::cos(hz), sz = std::sin(hz);
    // This is the swing (0, sy, sz, cy * cz) times the twist (sx, 0, 0, cx), with the twist acting
    // first.
    double q[4] = {sx * cy * cz, cx * sy + sx * sz, cx * sz - sx * sy, cx * cy * cz};
    KmQtoR(m, q);
}

void SphericM2V(KgeRVector& v, KgeRMatrix const& m) {
    if (m[0][0] <= -0.9999999999) {
        // The X axis is turned onto -X: the swing has no defined axis.
        v.x = 180.0;
        v.y = 180.0;
        v.z = 180.0;
        return;
    }
    // The vector part is X crossed with row 0 and the scalar is 1 plus their cosine; once divided
    // by its length, this is the shortest turn from X to row 0.
    double s[4] = {0.0, -m[0][2], m[0][1], 1.0 + m[0][0]};
    double lLength = std::sqrt(s[1] * s[1] + s[2] * s[2] + s[3] * s[3]);
    for (double& lValue : s) {
        lValue /= lLength;
    }
    // The swing built from the angles is not of unit length; o undoes its
    // normalisation.
    double p = s[1] * s[1] * s[2] * s[2];
    // With u = o * o, the length solves p * u * u - u + 1 = 0: y = z = 90 gives p = 0.16 and u =
    // 1.25. For tiny p, o stays 1 and the division by p is avoided.
    double o = 1.0;
    if (p > 1e-10) {
        o = std::sqrt((1.0 - std::sqrt(std::max(0.0, 1.0 - 4.0 * p))) * (0.5 / p));
    }
    double lZ = std::asin(Clamp1(o * s[2])) * KmHalfRadToDeg;
    double lY = std::asin(Clamp1(o * s[1])) * KmHalfRadToDeg;

    double q[4];
    KmRtoQ(q, m);
    // Taking the swing off the whole rotation leaves the twist about X.
    double lConjugate[4] = {-s[0], -s[1], -s[2], s[3]};
    double t[4];
    KmQQ(t, lConjugate, q);
    double lTwistLength = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2] + t[3] * t[3]);
    if (lTwistLength > 0.0) {
        for (double& lValue : t) {
            lValue /= lTwistLength;
        }
    }
    v.x = std::atan2(2.0 * (t[0] * t[3] + t[1] * t[2]), 2.0 * (0.5 - t[0] * t[0] - t[2] * t[2])) * KmRadToDeg;
    v.y = lY;
    v.z = lZ;
}

}  // namespace

bool KRQRotationOrder::SetOrder(int pOrder) {
    if (!IsValidOrder(pOrder)) {
        return false;
    }
    mOrder = pOrder;
    return true;
}

bool KRQRotationOrder::V2M(KgeRMatrix& m, KgeRVector const& v) const {
    // The constructor takes any int, so the code must be checked before it indexes KmEulerAxis.
    if (!IsValidOrder(mOrder)) {
        return false;
    }
    if (mOrder == 0) {
        KmXYZtoR(m, v.x, v.y, v.z);
    } else if (mOrder == kSphericXYZ) {
        SphericV2M(m, v);
    } else {
        // v is stored by axis but passed in turn order: axes {2, 0, 1} would pass v.z, v.x, v.y.
        // M2V undoes this with the same table.
        int32_t const* lAxis = KmEulerAxis[mOrder];
        KmIJKtoR(m, v[lAxis[0]], v[lAxis[1]], v[lAxis[2]], mOrder);
    }
    return true;
}

bool KRQRotationOrder::M2V(KgeRVector& v, KgeRMatrix const& m) const {
    if (!IsValidOrder(mOrder)) {
        return false;
    }
    if (mOrder == 0) {
        double lAngles[3];
        KmRtoVXYZ(lAngles, m);
        v.x = lAngles[0];
        v.y = lAngles[1];
        v.z = lAngles[2];
    } else if (mOrder == kSphericXYZ) {
        SphericM2V(v, m);
    } else {
        double t[3] = {0.0, 0.0, 0.0};
        KmRtoVord(t, m, mOrder);
        int32_t const* lAxis = KmEulerAxis[mOrder];
        v[lAxis[0]] = t[0];
        v[lAxis[1]] = t[1];
        v[lAxis[2]] = t[2];
    }
    return true;
}
