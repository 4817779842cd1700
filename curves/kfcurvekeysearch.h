// Exact integer key searches by time, free of the rounding of the fractional
// indexes KeyFind gives; shared by the range operations.
#pragma once

#include "curves/kfcurve.h"

// Index of the first key at or after pTime.
inline int KFCurveLowerIndex(KFCurve const& pCurve, KTime pTime) {
    int lLow = 0, lHigh = pCurve.KeyGetCount();
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (pCurve.KeyGetPtr(lMid)->GetTime() < pTime) lLow = lMid + 1;
        else lHigh = lMid;
    }
    return lLow;
}

// Index of the first key after pTime.
inline int KFCurveUpperIndex(KFCurve const& pCurve, KTime pTime) {
    int lLow = 0, lHigh = pCurve.KeyGetCount();
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (pCurve.KeyGetPtr(lMid)->GetTime() <= pTime) lLow = lMid + 1;
        else lHigh = lMid;
    }
    return lLow;
}
