// Small helpers on Euler triples and short runs of values.
#pragma once

// The triple equal to pIn (degrees) closest to pPrevious, for the axis
// sequence pAxes (three indexes, 0 X, 1 Y, 2 Z). 1 when the flipped form
// was taken, else 0. pOut may be pIn.
int KVNGetContinuousRotation(double* pOut, double* pIn, double* pPrevious, int const* pAxes);
// pOut[i] = pB[i] + pA[i] for i below pCount; returns pOut + pCount.
double* KVNAdd(double* pOut, double* pA, double* pB, int pCount);
// pOut[i] = pScale * pA[i]; returns pOut + pCount.
double* KVNScale(double* pOut, double* pA, double pScale, int pCount);
// Discards the trace output of debugging dumps.
void KNoTraceFnc(char* pFormat, ...);
