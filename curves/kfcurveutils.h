// Whole-curve operations: comparison, the one interpolation or tangent mode
// a curve uses, key counts by kind, conversion of a curve or a curve-node
// tree to another key kind, resampling at a fixed period, merging a run of
// keys into a curve and the distance of a time outside a curve's keys.
// Errors go to one holder shared by all of them.
#pragma once

#include "kernel/base/kerror.h"
#include "kernel/time/ktime.h"

class KFCurve;
class KFCurveNode;

class KFCurveUtils {
public:
    enum {
        eNoKey = 0,
        eMultipleInterpolationOrTangeantTypes = 1,
        eMultipleKeyCount = 2,
        eUnsynchedKeys = 3,
        eLeftUnchanged = 4,
        eErrorCount = 5
    };

    // Indexes of GetInterpolationAndTangeantCount's counters.
    enum {
        eCountConstant = 0,
        eCountLinear = 1,
        eCountCubicAuto = 2,
        eCountCubicAutoBreak = 3,
        eCountCubicUser = 4,
        eCountCubicUserBreak = 5,
        eCountCubicTCB = 6,
        eCountSize = 7
    };

    // The most keys a conversion or resampling builds; larger requests are
    // refused without touching the destination.
    static constexpr int kMaxBuiltKeys = 0x7FFFFFFF - 2048;

    // Default values, key counts, key times (exactly), values, kinds and the
    // tangent data that the kind uses; values match within 2^-52. Weights,
    // velocities and automatic-tangent parameters are not compared. Two null
    // curves are equal, one null curve is not.
    static bool CompareCurve(KFCurve* pA, KFCurve* pB);
    // False (error 0) without keys; else the OR of the keys' kinds, with
    // error 1 recorded once when the keys differ.
    static bool GetGlobalInterpolation(unsigned int& pInterpolation, KFCurve& pCurve);
    static bool GetGlobalTangeant(unsigned int& pTangeantMode, KFCurve& pCurve);
    // Seven counters: constant, linear, then cubic auto, auto broken, user,
    // user broken, TCB. False only for a null array.
    static bool GetInterpolationAndTangeantCount(KFCurve& pCurve, int* pCounts);
    // Sets the kind of every key of every curve of the tree, children first
    // and the node's own curve last, without events.
    static void ConvertCurveInterpolationRecursive(unsigned int pInterpolation, unsigned int pTangeantMode,
                                                   KFCurveNode& pNode);
    // Destination = the source with every key of another kind resampled at
    // the period. False, destination untouched, for a period of 0 or less or
    // a result beyond kMaxBuiltKeys.
    static bool ConvertCurve(KFCurve& pSource, KFCurve& pDestination, unsigned int pInterpolation,
                             unsigned int pTangeantMode, KTime pPeriod);
    // Destination = samples start, start + period, ... up to stop (and stop
    // itself with pIncludeStop), of one fixed kind. False, destination
    // untouched, for an empty span, a period of 0 or less, or too many keys.
    static bool Resample(KFCurve& pSource, KFCurve& pDestination, KTime& pStart, KTime& pStop, KTime& pPeriod,
                         unsigned int pInterpolation, unsigned int pTangeantMode, bool pIncludeStop);
    // The same sample times; each sample takes the kind of the source key at
    // or before it, and user slopes where the source has user slopes, so that
    // the samples evaluate like the source.
    static bool Resample(KFCurve& pSource, KFCurve& pDestination, KTime& pStart, KTime& pStop, KTime& pPeriod,
                         bool pIncludeStop);
    // Result = the base with the span of the inserted keys replaced by them;
    // the base's user slopes are kept where the run meets it. Any of the
    // three may be the same curve.
    static void Merge(KFCurve& pBase, KFCurve& pInserted, KFCurve& pResult);
    // First key time minus the time when the time is before it, else 0.
    static KTime FindTimeOffsetBefore(KFCurve& pCurve, KTime& pTime);
    // Last key time minus the time when the time is after it (negative),
    // else 0.
    static KTime FindTimeOffsetAfter(KFCurve& pCurve, KTime& pTime);

    // The shared holder: ids 0 to 4 over "No key", "Multiple interpolation or
    // tangeants types", "Multiple key count", "Unsynched keys", "Left
    // unchanged". Built on first use.
    static KError& GetError();
    static int GetLastErrorID() { return GetError().GetLastErrorID(); }
    static char const* GetLastErrorString() { return GetError().GetLastErrorString(); }
};
