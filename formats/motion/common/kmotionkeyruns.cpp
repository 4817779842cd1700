#include "formats/motion/common/kmotionkeyruns.h"

#include <cstdint>

#include "curves/kfcurve.h"

namespace vynsdk_400 {

KMotionKeyRuns::KMotionKeyRuns(int pCurves, int64_t pFrames) : mRun(1) {
    int64_t const lCurves = pCurves > 0 ? pCurves : 1;
    int64_t lRun = kBufferedKeys / lCurves;
    if (lRun > kLongestRun) lRun = kLongestRun;
    if (lRun > pFrames) lRun = pFrames;
    mRun = lRun < 1 ? 1 : static_cast<int32_t>(lRun);
    // The key KFCurve::KeyAppendFast makes.
    mKey.Init();
    mKey.Set(KTime(0), 0.0f, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE,
             KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_VELOCITY, KFCURVE_DEFAULT_VELOCITY);
    mCurves.reserve(static_cast<size_t>(lCurves));
    mCounts.reserve(static_cast<size_t>(lCurves));
}

int KMotionKeyRuns::Add(KFCurve* pCurve) {
    mCurves.push_back(pCurve);
    mCounts.push_back(0);
    mKeys.resize(mCurves.size() * static_cast<size_t>(mRun));
    return static_cast<int>(mCurves.size()) - 1;
}

// The curve is inside the bulk edit MotionKey_Begin started: its count is
// raised over the run (which makes the storage, or says by a lower count
// that there is none), the run copied in place, and the edit goes on.
bool KMotionKeyRuns::FlushSlot(int pSlot) {
    size_t const lSlot = static_cast<size_t>(pSlot);
    int32_t const lCount = mCounts[lSlot];
    mCounts[lSlot] = 0;
    if (lCount == 0) return true;
    KFCurve* const lCurve = mCurves[lSlot];
    int const lHave = lCurve->KeyGetCount();
    if (lHave > INT32_MAX - KFCurve::kKeysPerGroup - lCount) return false;
    int const lWant = lHave + lCount;
    lCurve->KeyModifyEnd(lWant);
    bool const lRoom = lCurve->KeyGetCount() == lWant;
    if (!lRoom) lCurve->KeyModifyEnd(lHave);
    KFCurveKey const* lKeys = &mKeys[lSlot * static_cast<size_t>(mRun)];
    for (int k = 0; lRoom && k < lCount; ++k) *lCurve->KeyGetPtr(lHave + k) = lKeys[k];
    lCurve->KeyModifyBegin();
    return lRoom;
}

bool KMotionKeyRuns::Flush() {
    bool lOk = true;
    for (size_t i = 0; i < mCurves.size(); ++i) lOk = FlushSlot(static_cast<int>(i)) && lOk;
    return lOk;
}

}  // namespace vynsdk_400
