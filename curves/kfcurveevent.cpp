/*
 * Folds each reported change into one record: kinds are ORed, calls counted and the index range
 * widened from -1.
 */
#include "curves/kfcurveevent.h"

void KFCurveEvent::Clear() {
    mType = KFCURVEEVENT_NONE;
    mKeyIndexStart = -1;
    mKeyIndexStop = -1;
    mEventCount = 0;
}

void KFCurveEvent::Add(int pWhat, int pIndex) {
    mType |= pWhat;
    ++mEventCount;
    if (pIndex < mKeyIndexStart || mKeyIndexStart == -1) mKeyIndexStart = pIndex;
    if (pIndex > mKeyIndexStop) mKeyIndexStop = pIndex;
}
