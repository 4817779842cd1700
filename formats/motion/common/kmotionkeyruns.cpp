#include "formats/motion/common/kmotionkeyruns.h"

#include <cstdint>

#include "curves/kfcurve.h"

namespace vynsdk_400 {

KMotionKeyRuns::KMotionKeyRuns(int pCurves, int64_t pFrames) : mRun(1) {
    int64_t const lCurves = pCurves > 0 ? pCurves : 1;
    int64_t lRun = kBufferedKeys / lCurves;
    if (lRun > kLongestRun) lRun = kLongestRun;
    if (lRun > pFrames) lRun = pFrames;
    // Runs of one key would cost a buffer and save nothing; too many
    // curves for runs of two keys go without.
    mRun = kBufferedKeys / lCurves < kShortestRun ? 0 : lRun < 1 ? 1 : static_cast<int32_t>(lRun);
    // The key KFCurve::KeyAppendFast makes.
    mKey.Init();
    mKey.Set(KTime(0), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE,
             KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_VELOCITY, KFCURVE_DEFAULT_VELOCITY);
    mCurves.reserve(static_cast<size_t>(lCurves));
    if (mRun == 0) return;
    mCounts.reserve(static_cast<size_t>(lCurves));
    mKeys.reserve(static_cast<size_t>(lCurves) * static_cast<size_t>(mRun));
}

int KMotionKeyRuns::Add(KFCurve* pCurve) {
    mCurves.push_back(pCurve);
    if (mRun > 0) {
        mCounts.push_back(0);
        mKeys.resize(mCurves.size() * static_cast<size_t>(mRun));
    }
    return static_cast<int>(mCurves.size()) - 1;
}

// The curve is inside the bulk edit MotionKey_Begin started: its count is
// raised over the keys (which makes the storage, or says by a lower count
// that there is none), the keys copied in place, and the edit goes on.
bool KMotionKeyRuns::Merge(KFCurve* pCurve, KFCurveKey const* pKeys, int pCount) {
    int const lHave = pCurve->KeyGetCount();
    if (lHave > INT32_MAX - KFCurve::kKeysPerGroup - pCount) return false;
    int const lWant = lHave + pCount;
    pCurve->KeyModifyEnd(lWant);
    bool const lRoom = pCurve->KeyGetCount() == lWant;
    if (!lRoom) pCurve->KeyModifyEnd(lHave);
    for (int k = 0; lRoom && k < pCount; ++k) *pCurve->KeyGetPtr(lHave + k) = pKeys[k];
    pCurve->KeyModifyBegin();
    return lRoom;
}

bool KMotionKeyRuns::FlushSlot(int pSlot) {
    size_t const lSlot = static_cast<size_t>(pSlot);
    int32_t const lCount = mCounts[lSlot];
    mCounts[lSlot] = 0;
    if (lCount == 0) return true;
    return Merge(mCurves[lSlot], &mKeys[lSlot * static_cast<size_t>(mRun)], lCount);
}

bool KMotionKeyRuns::AppendNow(int pSlot, KTime pTime, double pValue) {
    KFCurveKey lKey = mKey;
    lKey.SetTime(pTime);
    lKey.SetValue(static_cast<float>(pValue));
    return Merge(mCurves[static_cast<size_t>(pSlot)], &lKey, 1);
}

bool KMotionKeyRuns::Flush() {
    if (mRun == 0) return true;
    bool lOk = true;
    for (size_t i = 0; i < mCurves.size(); ++i) lOk = FlushSlot(static_cast<int>(i)) && lOk;
    return lOk;
}

}  // namespace vynsdk_400
