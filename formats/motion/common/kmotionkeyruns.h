// KMotionKeyRuns: keys appended to many curves a frame at a time, gathered
// per curve in runs and merged into the curve a whole run at a time (with
// so many curves that the buffer would give each fewer than two keys, each
// key goes into its curve at once instead of through a buffer). Each
// key is a copy of the motion readers' key (cubic, automatic tangent,
// derivatives 0, weights 1/3, velocities 0) with its own time and value, so
// appending costs a copy instead of building a key field by field. The
// curves must be inside a bulk edit (MotionKey_Begin) until Flush.
#pragma once

#include <cstdint>
#include <vector>

#include "curves/kfcurvekey.h"
#include "kernel/time/ktime.h"

class KFCurve;

namespace vynsdk_400 {

class KMotionKeyRuns {
public:
    // Run buffers hold at most this many keys in all; a curve's run is
    // shorter when there are many curves.
    static constexpr int kBufferedKeys = 1 << 14;
    static constexpr int kLongestRun = 64;
    static constexpr int kShortestRun = 2;

    // Room for pCurves curves, their runs no longer than pFrames keys.
    KMotionKeyRuns(int pCurves, int64_t pFrames);

    // The curve's slot, for Append.
    int Add(KFCurve* pCurve);
    // No curves any more (the runs flushed first), the room kept: for the
    // next curves of the same count at most.
    void Clear() {
        mCurves.clear();
        mCounts.clear();
        mKeys.clear();
    }
    KFCurve* GetCurve(int pSlot) const { return mCurves[static_cast<size_t>(pSlot)]; }
    // False when the curve's storage ran out (the run is then dropped).
    bool Append(int pSlot, KTime pTime, double pValue) {
        if (mRun == 0) return AppendNow(pSlot, pTime, pValue);
        int32_t& lCount = mCounts[static_cast<size_t>(pSlot)];
        if (lCount == mRun && !FlushSlot(pSlot)) return false;
        KFCurveKey& lKey = mKeys[static_cast<size_t>(pSlot) * static_cast<size_t>(mRun) + static_cast<size_t>(lCount++)];
        lKey = mKey;
        lKey.SetTime(pTime);
        lKey.SetValue(static_cast<float>(pValue));
        return true;
    }
    // Merges every pending run into its curve; false when one ran out of storage.
    bool Flush();

private:
    bool FlushSlot(int pSlot);
    // Without runs: the key straight into its curve.
    bool AppendNow(int pSlot, KTime pTime, double pValue);
    // The first pCount keys of pKeys after the curve's own; false when
    // its storage ran out.
    static bool Merge(KFCurve* pCurve, KFCurveKey const* pKeys, int pCount);

    int32_t mRun;  // 0: no runs
    KFCurveKey mKey;
    std::vector<KFCurve*> mCurves;
    std::vector<int32_t> mCounts;
    std::vector<KFCurveKey> mKeys;
};

}  // namespace vynsdk_400
