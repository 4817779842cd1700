// Conversions between the automatic-tangent parameter of a key side and its
// Bezier derivative (value units per second), from the two chord slopes
// around the key: toLeft from the previous key, toRight to the next one.
//
// 0 gives the mean of the chords, 100 the chord on the same side, -100 the
// other; the blend is linear up to +-500, beyond which a quadratic sweep of
// +-1000 per unit is added so that every derivative has a parameter.
#pragma once

class KFCurve;

void KFCURVE_ComputeLeftBezierFromAuto(double& pLeftDerivative, double const& pLeftAuto, double const& pToLeft,
                                       double const& pToRight);
void KFCURVE_ComputeRightBezierFromAuto(double& pRightDerivative, double const& pRightAuto, double const& pToLeft,
                                        double const& pToRight);
// The derivative is snapped to 0 in place when below 0.00001 in magnitude.
void KFCURVE_ComputeLeftAutoFromBezier(double& pLeftAuto, double& pLeftDerivative, double const& pToLeft,
                                       double const& pToRight);
void KFCURVE_ComputeRightAutoFromBezier(double& pRightAuto, double& pRightDerivative, double const& pToLeft,
                                        double const& pToRight);
void KFCURVE_ComputeBezierFromAuto(double& pLeftDerivative, double& pRightDerivative, double const& pLeftAuto,
                                   double const& pRightAuto, double const& pToLeft, double const& pToRight);
void KFCURVE_ComputeAutoFromBezier(double& pLeftAuto, double& pRightAuto, double& pLeftDerivative,
                                   double& pRightDerivative, double const& pToLeft, double const& pToRight);

// Chord slopes of key i; an end key uses its one chord for both, a curve of
// one key (or an index outside the keys) gives 0 for both.
void KFCURVE_ComputeToLeftAndToRight(double& pToLeft, double& pToRight, KFCurve* pCurve, int pIndex);

// The same conversions with the chords taken from a curve's key; every
// output is 0 on a curve without keys.
void KFCURVE_ComputeLeftBezierFromAutoForKey(double& pLeftDerivative, double const& pLeftAuto, KFCurve* pCurve,
                                             int pIndex);
void KFCURVE_ComputeRightBezierFromAutoForKey(double& pRightDerivative, double const& pRightAuto, KFCurve* pCurve,
                                              int pIndex);
void KFCURVE_ComputeLeftAutoFromBezierForKey(double& pLeftAuto, double& pLeftDerivative, KFCurve* pCurve,
                                             int pIndex);
void KFCURVE_ComputeRightAutoFromBezierForKey(double& pRightAuto, double& pRightDerivative, KFCurve* pCurve,
                                              int pIndex);
void KFCURVE_ComputeBezierFromAutoForKey(double& pLeftDerivative, double& pRightDerivative, double const& pLeftAuto,
                                         double const& pRightAuto, KFCurve* pCurve, int pIndex);
void KFCURVE_ComputeAutoFromBezierForKey(double& pLeftAuto, double& pRightAuto, double& pLeftDerivative,
                                         double& pRightDerivative, KFCurve* pCurve, int pIndex);
