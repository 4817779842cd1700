/*
 * Keeps the animation settings in file-local variables, so readers and filters reach them through
 * the get and set functions and see a change at their next call. Setters store what they are
 * given, except for the plot period, which is checked first. The time-warp set is borrowed through
 * a pointer, and the two lookups walk it in opposite directions, from number to node and from node
 * to number. Access is unsynchronised, so callers on several threads must serialise it themselves.
 */
#include "curves/kfcurveglobal.h"

#include <cstdint>

#include "kernel/containers/kset.h"

// Constant-initialised, so no other file's static initialiser can see them unset.
bool gsTCB4051EvalMode = false;

namespace {

KTime gPlotPeriod = KTime(KTime::kOneSecond / 30);
int gRotationFilterToApply = KFCURVE_ROTATION_FILTER_UNROLL;
double gRotationFilterUnrollQuality = 0.25;
bool gRotationFilterUnrollTestForPath = false;
bool gUseConstantKeyReducer = true;
double gConstantKeyReducerTranslationThreshold = 5e-13;
double gConstantKeyReducerRotationThreshold = 0.0005;
double gConstantKeyReducerScalingThreshold = 5e-13;
double gConstantKeyReducerDefaultThreshold = 5e-13;
bool gUseConstantKeyReducerOnDevices = true;
bool gConstantKeyReducerKeepOneKey = true;
bool gPlotOnFrame = true;
bool gPlotTranslationOnRootOnly = false;
bool gPreciseTimeDiscontinuities = false;
// Borrowed and never deleted here. The installer must replace it or pass null before destroying
// the set, or the lookups would follow a dangling pointer.
KSet* gsTimeWarpSet = nullptr;

}  // namespace

KTime KFCURVE_GetPlotPeriod() { return gPlotPeriod; }
// The result reports acceptance, unlike the other bool setters, which echo the stored setting.
// There, false means that false was stored.
bool KFCURVE_SetPlotPeriod(KTime pPeriod) {
    if (pPeriod <= KTime(0)) return false;
    gPlotPeriod = pPeriod;
    return true;
}

int KFCURVE_GetRotationFilterToApply() { return gRotationFilterToApply; }
// Returns the code just stored, not the one replaced. To restore a setting later, read its getter
// before calling the setter; this holds for the other echoing setters too.
int KFCURVE_SetRotationFilterToApply(int pFilter) { return gRotationFilterToApply = pFilter; }
double KFCURVE_GetRotationFilterUnrollQuality() { return gRotationFilterUnrollQuality; }
void KFCURVE_SetRotationFilterUnrollQuality(double pQuality) { gRotationFilterUnrollQuality = pQuality; }
bool KFCURVE_GetRotationFilterUnrollTestForPath() { return gRotationFilterUnrollTestForPath; }
bool KFCURVE_SetRotationFilterUnrollTestForPath(bool pTest) { return gRotationFilterUnrollTestForPath = pTest; }

bool KFCURVE_GetUseConstantKeyReducer() { return gUseConstantKeyReducer; }
bool KFCURVE_SetUseConstantKeyReducer(bool pUse) { return gUseConstantKeyReducer = pUse; }
double KFCURVE_GetUseConstantKeyReducerTranslationThreshold() { return gConstantKeyReducerTranslationThreshold; }
void KFCURVE_SetUseConstantKeyReducerTranslationThreshold(double pThreshold) {
    gConstantKeyReducerTranslationThreshold = pThreshold;
}
double KFCURVE_GetUseConstantKeyReducerRotationThreshold() { return gConstantKeyReducerRotationThreshold; }
void KFCURVE_SetUseConstantKeyReducerRotationThreshold(double pThreshold) {
    gConstantKeyReducerRotationThreshold = pThreshold;
}
double KFCURVE_GetUseConstantKeyReducerScalingThreshold() { return gConstantKeyReducerScalingThreshold; }
void KFCURVE_SetUseConstantKeyReducerScalingThreshold(double pThreshold) {
    gConstantKeyReducerScalingThreshold = pThreshold;
}
double KFCURVE_GetUseConstantKeyReducerDefaultThreshold() { return gConstantKeyReducerDefaultThreshold; }
void KFCURVE_SetUseConstantKeyReducerDefaultThreshold(double pThreshold) {
    gConstantKeyReducerDefaultThreshold = pThreshold;
}
bool KFCURVE_GetUseConstantKeyReducerOnDevices() { return gUseConstantKeyReducerOnDevices; }
bool KFCURVE_SetUseConstantKeyReducerOnDevices(bool pUse) { return gUseConstantKeyReducerOnDevices = pUse; }
bool KFCURVE_GetConstantKeyReducerKeepOneKey() { return gConstantKeyReducerKeepOneKey; }
bool KFCURVE_SetConstantKeyReducerKeepOneKey(bool pKeep) { return gConstantKeyReducerKeepOneKey = pKeep; }

bool KFCURVE_GetPlotOnFrame() { return gPlotOnFrame; }
bool KFCURVE_SetPlotOnFrame(bool pOnFrame) { return gPlotOnFrame = pOnFrame; }
bool KFCURVE_GetPlotTranslationOnRootOnly() { return gPlotTranslationOnRootOnly; }
bool KFCURVE_SetPlotTranslationOnRootOnly(bool pRootOnly) { return gPlotTranslationOnRootOnly = pRootOnly; }
bool KFCURVE_GetPreciseTimeDiscontinuities() { return gPreciseTimeDiscontinuities; }
bool KFCURVE_SetPreciseTimeDiscontinuities(bool pPrecise) { return gPreciseTimeDiscontinuities = pPrecise; }

bool KFCURVE_GetTCB4051EvalMode() { return gsTCB4051EvalMode; }
// Writes the extern variable itself, so code that reads gsTCB4051EvalMode directly and code that
// calls the getter agree.
bool KFCURVE_SetTCB4051EvalMode(bool pMode) { return gsTCB4051EvalMode = pMode; }

// Hands back the new set, not the previous one.
KSet* KFCurve_SetTWSet(KSet* pSet) { return gsTimeWarpSet = pSet; }

KFCurveNode* KFCurve_FindTWFromNickNumber(int pNickNumber) {
    if (!gsTimeWarpSet) return nullptr;
    // Widening through unsigned int zero-extends: with 64-bit keys, -1 is looked up as 0xFFFFFFFF,
    // not as 64 one bits. Keys must be stored in the same form to be found.
    uintptr_t lWanted = (uintptr_t)(unsigned int)pNickNumber;
    int lCount = gsTimeWarpSet->GetCount();
    for (int i = 0; i < lCount; ++i) {
        uintptr_t lKey = 0;
        uintptr_t lValue = gsTimeWarpSet->GetFromIndex(i, &lKey);
        if (lKey == lWanted) return (KFCurveNode*)lValue;
    }
    return nullptr;
}

bool KFCurve_FindNickNumberFromTW(int& pNickNumber, KFCurveNode* pTimeWarp) {
    if (!gsTimeWarpSet || !pTimeWarp) return false;
    int lCount = gsTimeWarpSet->GetCount();
    for (int i = 0; i < lCount; ++i) {
        uintptr_t lKey = 0;
        uintptr_t lValue = gsTimeWarpSet->GetFromIndex(i, &lKey);
        // The set is keyed by number, so finding a node means scanning values. If a node is listed
        // under several numbers, the lowest index wins.
        if (lValue == (uintptr_t)pTimeWarp) {
            // Undoes the widening used by the forward lookup, so a key of 0xFFFFFFFF comes back as
            // -1.
            pNickNumber = (int)(unsigned int)lKey;
            return true;
        }
    }
    return false;
}
