/*
 * Converts a key's tangent both ways between parameter and slope, one side at a time.
 * DerivativeFromAuto maps a parameter to a slope and AutoFromDerivative inverts it. The per-side
 * functions choose which chord counts as the side's own and how equal chords are treated; both
 * choices must agree between the two directions, or a round trip breaks. The ForKey variants first
 * take the chords from the curve, then call the plain functions. Nothing is kept between calls.
 */
#include "curves/kfcurvetangeantconversion.h"

#include <cmath>

#include "curves/kfcurve.h"

namespace {

constexpr double kSnap = 0.00001;

double Sweep(double pS, double pK) { return pS * pS * pK; }

// The blend moves by (x - y) / 200 per unit of the parameter. For x = 2 and y = 1, a parameter of
// 0 gives 1.5, 300 gives 3 and 500 gives 4.
double DMid(double pA, double pX, double pY) {
    return 0.5 * ((100.0 + pA) / 100.0 * pX + (100.0 - pA) / 100.0 * pY);
}

// Derivative of the same-side chord x against the other chord y; the sweep
// sign follows x > y (or x >= y with pOrEqual).
double DerivativeFromAuto(double pA, double pX, double pY, bool pOrEqual) {
    // Returned as is: the blend would multiply the other chord by 0, which gives NaN when that
    // chord is infinite.
    if (pA == 100.0) return pX;
    if (pA == -100.0) return pY;
    bool lAbove = pOrEqual ? pX >= pY : pX > pY;
    // The sweep is 0 at the limit itself, so the slope does not jump there. With x = 2, y = 1 and
    // a parameter of 1000, the blend gives 6.5 and the sweep 1000, together 1006.5.
    if (pA > 500.0) return DMid(pA, pX, pY) + Sweep((pA - 500.0) / 500.0, lAbove ? 1000.0 : -1000.0);
    // The sign is opposite to the upper end, so the slope goes on in the direction the blend
    // already had.
    if (pA < -500.0) return DMid(pA, pX, pY) + Sweep((pA + 500.0) / -500.0, lAbove ? -1000.0 : 1000.0);
    return DMid(pA, pX, pY);
}

double SnapToZero(double pValue) { return std::fabs(pValue) < kSnap ? 0.0 : pValue; }

// Root of q a^2 + h a + m = 0; a discriminant made negative by rounding counts as 0.
double Root(double pQ, double pH, double pM, bool pLarger) {
    double lDisc = pH * pH - 4.0 * pQ * pM;
    if (lDisc < 0.0) lDisc = 0.0;
    double lSqrt = std::sqrt(lDisc);
    // pQ is 0.004 or -0.004 from the one caller, so the division by it holds.
    double lA = (-pH + lSqrt) / (2.0 * pQ);
    double lB = (-pH - lSqrt) / (2.0 * pQ);
    // The sign of pQ decides which formula gives the larger root, hence the comparison.
    if (pLarger) return lA > lB ? lA : lB;
    return lA < lB ? lA : lB;
}

// Inverse of DerivativeFromAuto for chords x (same side) and y, f the
// branch selector of the side.
double AutoFromDerivative(double& pD, double pX, double pY, bool pF) {
    // Both ends are snapped with the same threshold as the derivative, so rounding noise around 0
    // does not push a flat tangent into a sweep.
    double lP = SnapToZero(DMid(500.0, pX, pY));  // derivative at +500
    double lM = SnapToZero(DMid(500.0, pY, pX));  // derivative at -500
    pD = SnapToZero(pD);
    double lD = pD;
    int lRegion;  // 1 upper, -1 lower, 0 middle
    // With pF the slope rises with the parameter, so slopes above lP lie past +500; without it the
    // slope falls and the tests turn round. A slope equal to an end stays in the middle.
    if (pF) lRegion = lD > lP ? 1 : (lM > lD ? -1 : 0);
    else lRegion = lP > lD ? 1 : (lD > lM ? -1 : 0);
    // Equal chords make the blend constant, so 0 is returned rather than dividing by 0. With x =
    // 2, y = 1 and a slope of 2 the result is (400 - 200 - 100) / 1 = 100.
    if (lRegion == 0) return pX == pY ? 0.0 : (200.0 * lD - 100.0 * pX - 100.0 * pY) / (pX - pY);
    // Has to give the sign DerivativeFromAuto uses for the same side and end.
    double lK = (lRegion == 1) == pF ? 1000.0 : -1000.0;
    // Blend plus expanded sweep, minus the wanted slope, set to 0. For x = 2, y = 1 and a slope of
    // 1006.5 the coefficients are 0.004, -3.995 and -5, with roots 1000 and -1.25; only the larger
    // lies beyond 500.
    double lQ = lK / 250000.0;
    double lH = lRegion == 1 ? (pX - pY) / 200.0 - lK / 250.0 : (pX - pY) / 200.0 + lK / 250.0;
    double lConst = lK + (pX + pY) / 2.0 - lD;
    return Root(lQ, lH, lConst, lRegion == 1);
}

bool HasKeys(KFCurve* pCurve) { return pCurve && pCurve->KeyGetCount() > 0; }

}  // namespace

void KFCURVE_ComputeLeftBezierFromAuto(double& pLeftDerivative, double const& pLeftAuto, double const& pToLeft,
                                       double const& pToRight) {
    pLeftDerivative = DerivativeFromAuto(pLeftAuto, pToLeft, pToRight, false);
}

// The chords are handed on in swapped order, because the side's own chord goes first.
void KFCURVE_ComputeRightBezierFromAuto(double& pRightDerivative, double const& pRightAuto, double const& pToLeft,
                                        double const& pToRight) {
    // With equal chords the right side sweeps as if its chord were the larger.
    pRightDerivative = DerivativeFromAuto(pRightAuto, pToRight, pToLeft, true);
}

void KFCURVE_ComputeLeftAutoFromBezier(double& pLeftAuto, double& pLeftDerivative, double const& pToLeft,
                                       double const& pToRight) {
    // Strict here and >= on the right side, to match the pOrEqual flags of the forward functions.
    // With both chords 0, a left slope of -250 gives 750, and so does a right slope of 250.
    pLeftAuto = AutoFromDerivative(pLeftDerivative, pToLeft, pToRight, pToLeft > pToRight);
}

void KFCURVE_ComputeRightAutoFromBezier(double& pRightAuto, double& pRightDerivative, double const& pToLeft,
                                        double const& pToRight) {
    pRightAuto = AutoFromDerivative(pRightDerivative, pToRight, pToLeft, pToRight >= pToLeft);
}

void KFCURVE_ComputeBezierFromAuto(double& pLeftDerivative, double& pRightDerivative, double const& pLeftAuto,
                                   double const& pRightAuto, double const& pToLeft, double const& pToRight) {
    KFCURVE_ComputeLeftBezierFromAuto(pLeftDerivative, pLeftAuto, pToLeft, pToRight);
    KFCURVE_ComputeRightBezierFromAuto(pRightDerivative, pRightAuto, pToLeft, pToRight);
}

void KFCURVE_ComputeAutoFromBezier(double& pLeftAuto, double& pRightAuto, double& pLeftDerivative,
                                   double& pRightDerivative, double const& pToLeft, double const& pToRight) {
    KFCURVE_ComputeLeftAutoFromBezier(pLeftAuto, pLeftDerivative, pToLeft, pToRight);
    KFCURVE_ComputeRightAutoFromBezier(pRightAuto, pRightDerivative, pToLeft, pToRight);
}

namespace {

// Value difference and duration each rounded to single precision first.
double Chord(KFCurve* pCurve, int pFrom, int pTo) {
    KFCurveKey const* lFrom = pCurve->KeyGetPtr(pFrom);
    KFCurveKey const* lTo = pCurve->KeyGetPtr(pTo);
    float lValue = lTo->GetValue() - lFrom->GetValue();
    // The times are subtracted before the conversion, so only their difference is rounded.
    float lSeconds = (float)(lTo->GetTime() - lFrom->GetTime()).GetSecondDouble();
    return lValue / lSeconds;
}

}  // namespace

void KFCURVE_ComputeToLeftAndToRight(double& pToLeft, double& pToRight, KFCurve* pCurve, int pIndex) {
    pToLeft = 0.0;
    pToRight = 0.0;
    if (!pCurve) return;
    int lLast = pCurve->KeyGetCount() - 1;
    // An empty curve has lLast = -1 and returns here for any index.
    if (pIndex < 0 || pIndex > lLast || lLast < 1) return;
    if (pIndex < lLast) pToRight = Chord(pCurve, pIndex, pIndex + 1);
    if (pIndex > 0) pToLeft = Chord(pCurve, pIndex - 1, pIndex);
    // Has to follow both chord computations, as it copies the one chord an end key has.
    if (pIndex == 0) pToLeft = pToRight;
    else if (pIndex == lLast) pToRight = pToLeft;
}

void KFCURVE_ComputeLeftBezierFromAutoForKey(double& pLeftDerivative, double const& pLeftAuto, KFCurve* pCurve,
                                             int pIndex) {
    pLeftDerivative = 0.0;
    if (!HasKeys(pCurve)) return;
    double lL, lR;
    // Sets both chords even for an index outside the keys. They are 0 then, but a parameter beyond
    // 500 still sweeps: 750 gives -250 here and 250 on the right side.
    KFCURVE_ComputeToLeftAndToRight(lL, lR, pCurve, pIndex);
    KFCURVE_ComputeLeftBezierFromAuto(pLeftDerivative, pLeftAuto, lL, lR);
}

void KFCURVE_ComputeRightBezierFromAutoForKey(double& pRightDerivative, double const& pRightAuto, KFCurve* pCurve,
                                              int pIndex) {
    pRightDerivative = 0.0;
    if (!HasKeys(pCurve)) return;
    double lL, lR;
    KFCURVE_ComputeToLeftAndToRight(lL, lR, pCurve, pIndex);
    KFCURVE_ComputeRightBezierFromAuto(pRightDerivative, pRightAuto, lL, lR);
}

void KFCURVE_ComputeLeftAutoFromBezierForKey(double& pLeftAuto, double& pLeftDerivative, KFCurve* pCurve,
                                             int pIndex) {
    // The derivative is an input too, so without keys it stays as passed, neither cleared nor
    // snapped.
    pLeftAuto = 0.0;
    if (!HasKeys(pCurve)) return;
    double lL, lR;
    KFCURVE_ComputeToLeftAndToRight(lL, lR, pCurve, pIndex);
    KFCURVE_ComputeLeftAutoFromBezier(pLeftAuto, pLeftDerivative, lL, lR);
}

void KFCURVE_ComputeRightAutoFromBezierForKey(double& pRightAuto, double& pRightDerivative, KFCurve* pCurve,
                                              int pIndex) {
    pRightAuto = 0.0;
    if (!HasKeys(pCurve)) return;
    double lL, lR;
    KFCURVE_ComputeToLeftAndToRight(lL, lR, pCurve, pIndex);
    KFCURVE_ComputeRightAutoFromBezier(pRightAuto, pRightDerivative, lL, lR);
}

void KFCURVE_ComputeBezierFromAutoForKey(double& pLeftDerivative, double& pRightDerivative, double const& pLeftAuto,
                                         double const& pRightAuto, KFCurve* pCurve, int pIndex) {
    pLeftDerivative = 0.0;
    pRightDerivative = 0.0;
    if (!HasKeys(pCurve)) return;
    double lL, lR;
    KFCURVE_ComputeToLeftAndToRight(lL, lR, pCurve, pIndex);
    KFCURVE_ComputeBezierFromAuto(pLeftDerivative, pRightDerivative, pLeftAuto, pRightAuto, lL, lR);
}

void KFCURVE_ComputeAutoFromBezierForKey(double& pLeftAuto, double& pRightAuto, double& pLeftDerivative,
                                         double& pRightDerivative, KFCurve* pCurve, int pIndex) {
    pLeftAuto = 0.0;
    pRightAuto = 0.0;
    if (!HasKeys(pCurve)) return;
    double lL, lR;
    KFCURVE_ComputeToLeftAndToRight(lL, lR, pCurve, pIndex);
    KFCURVE_ComputeAutoFromBezier(pLeftAuto, pRightAuto, pLeftDerivative, pRightDerivative, lL, lR);
}
