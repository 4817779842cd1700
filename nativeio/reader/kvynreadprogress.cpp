/*
 * Turns each section's own percentage into one rising figure for the KVynIO given to Begin, which
 * is kept until End. BeginSection must precede each section's reports, since it selects the share
 * they fill.
 */
#include "nativeio/reader/kvynreadprogress.h"

#include <algorithm>

#include "nativeio/kvynio.h"

namespace vynsdk_400 {

void KVynReadProgress::Begin(KVynIO* pFront, int pSections) {
    mFront = nullptr;
    mSections = std::max(pSections, 1);
    mCurrent = -1;
    mLast = 0.0;
    if (!pFront) return;
    mFront = pFront;
    mFront->ProgressUpdate(nullptr, nullptr, nullptr, 0.0f);
}

void KVynReadProgress::BeginSection() {
    if (mFront && mCurrent < mSections - 1) ++mCurrent;
}

void KVynReadProgress::Report(KVynIO* pFront, char const* pMessage, float pPercent) {
    if (!mFront) {
        if (pFront) pFront->ProgressUpdate(nullptr, pMessage, nullptr, pPercent);
        return;
    }
    double const lLocal = std::min(std::max(static_cast<double>(pPercent), 0.0), 100.0);
    double const lSection = std::max(mCurrent, 0);
    // With 4 sections, 50 percent of the second (mCurrent 1) gives (1 + 0.5) * 100 / 4 = 37.5.
    double lPercent = (lSection + lLocal / 100.0) * 100.0 / mSections;
    // A section that starts again (a second take of one name) never moves
    // the run back.
    lPercent = std::min(std::max(lPercent, mLast), 100.0);
    mLast = lPercent;
    mFront->ProgressUpdate(nullptr, pMessage, nullptr, static_cast<float>(lPercent));
}

void KVynReadProgress::End() {
    if (!mFront) return;
    KVynIO* lFront = mFront;
    // Cleared before the final call, so IsRunning is already false while the front handles it.
    mFront = nullptr;
    mLast = 100.0;
    lFront->ProgressUpdate(nullptr, nullptr, nullptr, 100.0f);
}

}  // namespace vynsdk_400
