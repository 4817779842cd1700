// Process-wide settings of the animation layer, consulted by readers and
// filters when they turn imported data into curves, and the time-warp set
// that numbers time-warp curve nodes while a native file is read or written.
// Nothing persists them: every process starts with the defaults.
#pragma once

#include "kernel/time/ktime.h"

class KSet;
class KFCurveNode;

// Rotation filter codes; any other value means none.
enum {
    KFCURVE_ROTATION_FILTER_NONE = 0,
    KFCURVE_ROTATION_FILTER_GIMBLE_KILLER = 1,
    KFCURVE_ROTATION_FILTER_UNROLL = 2
};

// When true, the left derivative of a TCB key is its right derivative.
extern bool gsTCB4051EvalMode;

// One frame at 30 frames per second by default. A period of 0 or less is
// refused (plotting with it would never advance): false, nothing stored.
KTime KFCURVE_GetPlotPeriod();
bool KFCURVE_SetPlotPeriod(KTime pPeriod);

int KFCURVE_GetRotationFilterToApply();
int KFCURVE_SetRotationFilterToApply(int pFilter);
double KFCURVE_GetRotationFilterUnrollQuality();
void KFCURVE_SetRotationFilterUnrollQuality(double pQuality);
bool KFCURVE_GetRotationFilterUnrollTestForPath();
bool KFCURVE_SetRotationFilterUnrollTestForPath(bool pTest);

bool KFCURVE_GetUseConstantKeyReducer();
bool KFCURVE_SetUseConstantKeyReducer(bool pUse);
double KFCURVE_GetUseConstantKeyReducerTranslationThreshold();
void KFCURVE_SetUseConstantKeyReducerTranslationThreshold(double pThreshold);
double KFCURVE_GetUseConstantKeyReducerRotationThreshold();
void KFCURVE_SetUseConstantKeyReducerRotationThreshold(double pThreshold);
double KFCURVE_GetUseConstantKeyReducerScalingThreshold();
void KFCURVE_SetUseConstantKeyReducerScalingThreshold(double pThreshold);
double KFCURVE_GetUseConstantKeyReducerDefaultThreshold();
void KFCURVE_SetUseConstantKeyReducerDefaultThreshold(double pThreshold);
bool KFCURVE_GetUseConstantKeyReducerOnDevices();
bool KFCURVE_SetUseConstantKeyReducerOnDevices(bool pUse);
bool KFCURVE_GetConstantKeyReducerKeepOneKey();
bool KFCURVE_SetConstantKeyReducerKeepOneKey(bool pKeep);

bool KFCURVE_GetPlotOnFrame();
bool KFCURVE_SetPlotOnFrame(bool pOnFrame);
bool KFCURVE_GetPlotTranslationOnRootOnly();
bool KFCURVE_SetPlotTranslationOnRootOnly(bool pRootOnly);
bool KFCURVE_GetPreciseTimeDiscontinuities();
bool KFCURVE_SetPreciseTimeDiscontinuities(bool pPrecise);

bool KFCURVE_GetTCB4051EvalMode();
bool KFCURVE_SetTCB4051EvalMode(bool pMode);

// The time-warp set maps nick numbers (keys) to time-warp curve nodes
// (values). It stays owned by whoever installs it; null removes it.
KSet* KFCurve_SetTWSet(KSet* pSet);
// Null without a set or when no entry has the nick number.
KFCurveNode* KFCurve_FindTWFromNickNumber(int pNickNumber);
// False, pNickNumber unchanged, without a set, for a null node or when the
// node is not in the set.
bool KFCurve_FindNickNumberFromTW(int& pNickNumber, KFCurveNode* pTimeWarp);
