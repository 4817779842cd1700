/*
 * Tests whether a time lies in a span and intersects two spans, forward or reversed, by comparing
 * their bounds.
 */
#include "kernel/time/ktimespan.h"

bool KTimeSpan::operator&(KTime const& pTime) const {
    if (IsReversed()) return mStop <= pTime && pTime < mStart;
    return mStart <= pTime && pTime < mStop;
}

KTimeSpan KTimeSpan::operator&(KTimeSpan const& pOther) const {
    bool const lReversed = IsReversed();
    if (lReversed != pOther.IsReversed()) return KTimeSpan();
    if (!lReversed) {
        KTime lStart = mStart > pOther.mStart ? mStart : pOther.mStart;
        KTime lStop = mStop < pOther.mStop ? mStop : pOther.mStop;
        // Spans that merely touch keep the shared time: 0 to 10 and 10 to 20 give (10, 10).
        return lStart <= lStop ? KTimeSpan(lStart, lStop) : KTimeSpan();
    }
    KTime lStart = mStart < pOther.mStart ? mStart : pOther.mStart;
    KTime lStop = mStop > pOther.mStop ? mStop : pOther.mStop;
    return lStart >= lStop ? KTimeSpan(lStart, lStop) : KTimeSpan();
}
