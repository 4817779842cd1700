/*
 * Picks, for a triple of Euler angles, the equal form that lies nearest a reference triple, so
 * that successive rotations do not jump by whole turns. Both candidate forms go through
 * NearestTurn and the smaller sum of squared differences decides. The remaining functions are
 * plain loops over runs of doubles and an empty trace sink.
 */
#include "curves/kvnvector.h"

#include <cmath>

namespace {

// x plus the whole turns that bring it nearest p; an exact half turn stays.
double NearestTurn(double pX, double pReference) {
    // With 10 and reference 350, q is 0.944, its whole part 0 and the rest above 0.5, so one turn
    // is added and 370 returned.
    double q = (pReference - pX) / 360.0;
    if (!std::isfinite(q)) return pX;
    double lTurns = std::trunc(q);
    if (q - lTurns > 0.5) lTurns += 1.0;
    else if (q - lTurns < -0.5) lTurns -= 1.0;
    return pX + 360.0 * lTurns;
}

}  // namespace

int KVNGetContinuousRotation(double* pOut, double* pIn, double* pPrevious, int const* pAxes) {
    int i = pAxes[0], j = pAxes[1], k = pAxes[2];
    double lOne[3] = {NearestTurn(pIn[i], pPrevious[i]), NearestTurn(pIn[j], pPrevious[j]),
                      NearestTurn(pIn[k], pPrevious[k])};
    double lTwo[3] = {NearestTurn(pIn[i] + 180.0, pPrevious[i]), NearestTurn(180.0 - pIn[j], pPrevious[j]),
                      NearestTurn(pIn[k] + 180.0, pPrevious[k])};
    double lReference[3] = {pPrevious[i], pPrevious[j], pPrevious[k]};
    double d1 = 0.0, d2 = 0.0;
    for (int a = 0; a < 3; ++a) {
        d1 += (lOne[a] - lReference[a]) * (lOne[a] - lReference[a]);
        d2 += (lTwo[a] - lReference[a]) * (lTwo[a] - lReference[a]);
    }
    // A tie goes to the flipped form. Both candidates are complete before pOut is written, which
    // lets pOut be pIn.
    int lFlipped = d2 <= d1 ? 1 : 0;
    double const* lChosen = lFlipped ? lTwo : lOne;
    pOut[i] = lChosen[0];
    pOut[j] = lChosen[1];
    pOut[k] = lChosen[2];
    // In gimbal lock the first and third axes coincide: share the free angle
    // so that both stay as near their references as the lock allows.
    double m = std::fmod(std::fmod(pOut[j], 360.0) + 360.0, 360.0);
    if (std::fabs(m - 90.0) <= 1e-6) {
        // Adding one amount to both angles keeps their difference.
        double u = ((lReference[2] - pOut[k]) + (lReference[0] - pOut[i])) / 2.0;
        pOut[i] += u;
        pOut[k] += u;
    } else if (std::fabs(m - 270.0) <= 1e-6) {
        double u = ((lReference[0] - pOut[i]) - (lReference[2] - pOut[k])) / 2.0;
        pOut[i] += u;
        pOut[k] -= u;
    }
    return lFlipped;
}

double* KVNAdd(double* pOut, double* pA, double* pB, int pCount) {
    for (int i = 0; i < pCount; ++i) pOut[i] = pB[i] + pA[i];
    return pCount > 0 ? pOut + pCount : pOut;
}

double* KVNScale(double* pOut, double* pA, double pScale, int pCount) {
    for (int i = 0; i < pCount; ++i) pOut[i] = pScale * pA[i];
    return pCount > 0 ? pOut + pCount : pOut;
}

void KNoTraceFnc(char*, ...) {}
