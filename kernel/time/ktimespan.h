// A pair of times, start then stop; start greater than stop is a reversed span.
#pragma once

#include "kernel/time/ktime.h"

class KTimeSpan {
public:
    constexpr KTimeSpan() : mStart(), mStop() {}
    constexpr KTimeSpan(KTime pStart, KTime pStop) : mStart(pStart), mStop(pStop) {}

    void Set(KTime pStart, KTime pStop) {
        mStart = pStart;
        mStop = pStop;
    }
    void SetStart(KTime pStart) { mStart = pStart; }
    void SetStop(KTime pStop) { mStop = pStop; }
    KTime GetStart() const { return mStart; }
    KTime GetStop() const { return mStop; }
    bool IsReversed() const { return mStart > mStop; }

    // Membership: start <= t < stop (stop <= t < start when reversed).
    bool operator&(KTime const& pTime) const;
    // Intersection of two spans of the same direction; (0, 0) when there is none.
    KTimeSpan operator&(KTimeSpan const& pOther) const;

    bool operator==(KTimeSpan const& pOther) const {
        return mStart == pOther.mStart && mStop == pOther.mStop;
    }
    bool operator!=(KTimeSpan const& pOther) const { return !(*this == pOther); }

private:
    KTime mStart;
    KTime mStop;
};
