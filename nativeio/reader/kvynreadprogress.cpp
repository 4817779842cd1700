#include "nativeio/reader/kvynreadprogress.h"

#include <algorithm>

#include "nativeio/kvynimporter.h"

namespace vynsdk_400 {

void KVynReadProgress::Begin(KVynImporter* pImporter, int pSections) {
    mImporter = nullptr;
    mSections = std::max(pSections, 1);
    mCurrent = -1;
    mLast = 0.0;
    if (!pImporter) return;
    mImporter = pImporter;
    mImporter->ProgressUpdate(nullptr, nullptr, nullptr, 0.0f);
}

void KVynReadProgress::BeginSection() {
    if (mImporter && mCurrent < mSections - 1) ++mCurrent;
}

void KVynReadProgress::Report(KVynImporter* pImporter, char const* pMessage, float pPercent) {
    if (!mImporter) {
        if (pImporter) pImporter->ProgressUpdate(nullptr, pMessage, nullptr, pPercent);
        return;
    }
    double const lLocal = std::min(std::max(static_cast<double>(pPercent), 0.0), 100.0);
    double const lSection = std::max(mCurrent, 0);
    double lPercent = (lSection + lLocal / 100.0) * 100.0 / mSections;
    // A section that starts again (a second take of one name) never moves
    // the run back.
    lPercent = std::min(std::max(lPercent, mLast), 100.0);
    mLast = lPercent;
    mImporter->ProgressUpdate(nullptr, pMessage, nullptr, static_cast<float>(lPercent));
}

void KVynReadProgress::End() {
    if (!mImporter) return;
    KVynImporter* lImporter = mImporter;
    mImporter = nullptr;
    mLast = 100.0;
    lImporter->ProgressUpdate(nullptr, nullptr, nullptr, 100.0f);
}

}  // namespace vynsdk_400
