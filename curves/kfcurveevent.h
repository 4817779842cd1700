// Change record that a curve accumulates and hands to its callbacks.
#pragma once

#include <cstdint>

// Event kinds, ORed together in mType.
enum {
    KFCURVEEVENT_NONE = 0,
    KFCURVEEVENT_VALUE = 1,  // default value
    KFCURVEEVENT_KEY = 16,  // keys or extrapolation
    KFCURVEEVENT_SELECTION = 256,
    KFCURVEEVENT_DESTROY = 512
};

struct KFCurveEvent {
    KFCurveEvent() : mReserved(0) { Clear(); }
    // Type 0, range -1 .. -1, count 0.
    void Clear();
    // ORs the kind in, counts it and widens the key range; index -1 stands
    // for the whole curve.
    void Add(int pWhat, int pIndex);

    int32_t mType;
    int32_t mReserved;  // kept for callers; curves never read it
    int32_t mKeyIndexStart;
    int32_t mKeyIndexStop;
    int32_t mEventCount;
};
