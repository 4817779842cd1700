// Small builders shared by the curve tests.
#pragma once

#include <initializer_list>

#include "curves/kfcurve.h"

namespace curvetest {

inline KTime Seconds(double pSeconds) {
    KTime lTime;
    lTime.SetSecondDouble(pSeconds);
    return lTime;
}

// One frame's length is worked out first and then multiplied, so frame n lies exactly n such
// lengths from zero.
inline KTime Frames(int pFrames) { return KTime(KTime::kOneSecond / 30 * pFrames); }

struct KeyRow {
    double mSeconds;
    float mValue;
    unsigned mInterpolation = KFCURVE_INTERPOLATION_CUBIC;
    unsigned mMode = KFCURVE_TANGEANT_AUTO;
    float mData0 = 0.0f;
    float mData1 = 0.0f;
};

// Keys written through the bulk protocol, the way readers fill curves.
inline void Fill(KFCurve& pCurve, std::initializer_list<KeyRow> pKeys) {
    int n = (int)pKeys.size();
    // Room for n keys must be opened before KeyGetPtr hands out the slots; KeyModifyEnd then makes
    // n the key count.
    pCurve.KeyModifyBegin(n);
    int i = 0;
    for (KeyRow const& lRow : pKeys) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i++);
        lKey->Init();
        lKey->Set(Seconds(lRow.mSeconds), lRow.mValue, lRow.mInterpolation, lRow.mMode, lRow.mData0,
                  lRow.mData1);
    }
    pCurve.KeyModifyEnd(n);
}

// Rewrites a key that is already there, so pIndex must be below the key count, and the new time
// must keep the keys in order.
inline void FillTCB(KFCurve& pCurve, int pIndex, double pSeconds, float pValue, float pT, float pC, float pB) {
    pCurve.KeyGetPtr(pIndex)->SetTCB(Seconds(pSeconds), pValue, pT, pC, pB);
}

// Records every delivery.
struct Recorder {
    int mCalls = 0;
    KFCurveEvent mLast;
    static void Callback(KFCurve*, KFCurveEvent* pEvent, void* pObject) {
        Recorder* lSelf = static_cast<Recorder*>(pObject);
        ++lSelf->mCalls;
        // A copy, so the test can read the event after the delivery is over.
        lSelf->mLast = *pEvent;
    }
};

}  // namespace curvetest
