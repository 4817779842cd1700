// Curve fixtures shared by the scene tests: times in seconds and single
// keys added the way a reader adds them.
#pragma once

#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "kernel/time/ktime.h"

namespace vyntest {

inline KTime Seconds(double pSeconds) {
    KTime lTime;
    lTime.SetSecondDouble(pSeconds);
    return lTime;
}

inline void AddKey(KFCurve* pCurve, KTime pTime, float pValue,
                   unsigned int pInterpolation = KFCURVE_INTERPOLATION_CUBIC) {
    KFCurveKey lKey;
    lKey.Init();
    lKey.Set(pTime, pValue, pInterpolation);
    pCurve->KeyModifyBegin();
    pCurve->KeyAdd(pTime, lKey);
    pCurve->KeyModifyEnd();
}

inline void AddLinearKey(KFCurve* pCurve, KTime pTime, float pValue) {
    AddKey(pCurve, pTime, pValue, KFCURVE_INTERPOLATION_LINEAR);
}

}  // namespace vyntest
