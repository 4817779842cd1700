// MotionKey_*: how the VPM, MOV and BRD readers key their curves. Keys are
// appended one frame at a time while the file streams in; the storage a
// header's count asks for is reserved only as far as the file could back it.
#pragma once

#include <cstdint>

#include "kernel/time/ktime.h"

class KFCurve;

namespace vynsdk_400 {

// Keys reserved up front at most; the rest grows with the frames read.
constexpr int kMotionKeyInitialReserve = 4096;

// Starts a bulk edit on each curve, reserving the smaller of pFrames and
// kMotionKeyInitialReserve keys.
void MotionKey_Begin(KFCurve** pCurves, int pCount, int64_t pFrames);
// Starts a bulk edit on each curve reserving all of pKeys keys at once: for
// a reader whose file backs that many keys.
void MotionKey_BeginBacked(KFCurve** pCurves, int pCount, int64_t pKeys);
// Ends the bulk edit at the keys appended.
void MotionKey_End(KFCurve** pCurves, int pCount);
// Appends one whole key: the value in single precision, automatic tangent,
// derivatives 0, weights 1/3, velocities 0. False when storage ran out.
bool MotionKey_Append(KFCurve* pCurve, KTime pTime, double pValue, unsigned int pInterpolation);
// The rotation filter the animation layer asks for (unroll, gimbal killer or
// none) on three rotation curves.
void MotionKey_FilterRotation(KFCurve** pRotation);
// The constant key reducer on the curves, when the animation layer asks for it.
void MotionKey_ReduceConstant(KFCurve** pCurves, int pCount);

}  // namespace vynsdk_400
