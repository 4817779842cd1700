/*
 * Wraps the bulk editing of curves: a reader begins the edit with one of two reservations, appends
 * keys frame by frame and ends the edit on the same curves. The reservation sizes storage only and
 * does not limit how many keys may follow. Whether a rotation filter or the key reducer runs is
 * read from global curve settings, not passed in by the caller.
 */
#include "formats/motion/common/kvynmotionkeys.h"

#include "curves/kfcurve.h"
#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurvefiltergimbalkiller.h"
#include "curves/kfcurvefilterunroll.h"
#include "curves/kfcurveglobal.h"

namespace vynsdk_400 {

void MotionKey_Begin(KFCurve** pCurves, int pCount, int64_t pFrames) {
    // The 64-bit count is compared before it is narrowed, so a huge one cannot wrap: 10000000
    // frames reserve 4096 keys, 100 reserve 100, a negative count none.
    int const lReserve = pFrames < 0 ? 0 : pFrames < kMotionKeyInitialReserve ? static_cast<int>(pFrames)
                                                                              : kMotionKeyInitialReserve;
    for (int i = 0; i < pCount; ++i) pCurves[i]->KeyModifyBegin(lReserve);
}

void MotionKey_BeginBacked(KFCurve** pCurves, int pCount, int64_t pKeys) {
    int const lReserve = pKeys < 0 ? 0 : pKeys > INT32_MAX ? INT32_MAX : static_cast<int>(pKeys);
    for (int i = 0; i < pCount; ++i) pCurves[i]->KeyModifyBegin(lReserve);
}

void MotionKey_End(KFCurve** pCurves, int pCount) {
    // Each curve ends at its own key count, which may differ from the reservation.
    for (int i = 0; i < pCount; ++i) pCurves[i]->KeyModifyEnd(pCurves[i]->KeyGetCount());
}

bool MotionKey_Append(KFCurve* pCurve, KTime pTime, double pValue, unsigned int pInterpolation) {
    float const lValue = static_cast<float>(pValue);
    int const lIndex = pCurve->KeyAppendFast(pTime, lValue);
    if (lIndex < 0) return false;
    // The appended key is already cubic with an automatic tangent.
    if (pInterpolation == KFCURVE_INTERPOLATION_CUBIC) return true;
    // Set writes the whole key, so time and value are passed again along with the interpolation
    // that KeyAppendFast was not given.
    pCurve->KeyGetPtr(lIndex)->Set(pTime, lValue, pInterpolation, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f,
                                   KFCURVE_WEIGHTED_NONE, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT,
                                   KFCURVE_DEFAULT_VELOCITY, KFCURVE_DEFAULT_VELOCITY);
    return true;
}

// pRotation must point to at least three curves, as the count passed on is fixed. Any other filter
// setting leaves them unchanged.
void MotionKey_FilterRotation(KFCurve** pRotation) {
    switch (KFCURVE_GetRotationFilterToApply()) {
        case KFCURVE_ROTATION_FILTER_UNROLL: {
            KFCurveFilterUnroll lUnroll;
            lUnroll.Apply(pRotation, 3);
            break;
        }
        case KFCURVE_ROTATION_FILTER_GIMBLE_KILLER: {
            KFCurveFilterGimbleKiller lKiller;
            lKiller.Apply(pRotation, 3);
            break;
        }
        default: break;
    }
}

void MotionKey_ReduceConstant(KFCurve** pCurves, int pCount) {
    if (!KFCURVE_GetUseConstantKeyReducer()) return;
    KFCurveFilterConstantKeyReducer lReducer;
    lReducer.Apply(pCurves, pCount);
}

}  // namespace vynsdk_400
