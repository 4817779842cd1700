/*
 * Packs a key's flags and tangent extras and reads them back. Weights and velocities live as pairs
 * of 16-bit halves inside float words, and the weight pair shares its word with the TCB bias, so
 * the flags decide how that word may be read. Turning a key cubic rewrites both packed words, so
 * the setters choose the interpolation first and store the extras afterwards.
 */
#include "curves/kfcurvekey.h"

#include <cmath>
#include <cstring>

// Truncates toward zero. The default weight 1/3 gives 3333, which reads back as 1/3, and the
// smallest weight gives 1, so a clamped weight never decodes as 0.
int16_t KFCurveKey::ToFixedPoint(float pValue) {
    // A float times 9999 needs at most 38 significant bits: the double
    // product is exact, as in any wider precision.
    double lProduct = (double)pValue * (double)KFCURVE_FIXED_POINT_SCALE;
    // Out-of-range and NaN products have no 16-bit form: clamp rather than
    // convert undefinedly.
    if (!(lProduct == lProduct)) return 0;
    // The largest magnitude that fits is about 3.277: a velocity of 4 gives 39996, is stored as
    // 32767 and reads back as about 3.277.
    if (lProduct > 32767.0) return 32767;
    if (lProduct < -32768.0) return -32768;
    return (int16_t)(int)lProduct;
}

int16_t KFCurveKey::GetHalf(int pWord, int pHalf) const {
    int16_t lHalves[2];
    // Copying bytes avoids an aliasing violation and any float conversion of packed bits. Half 0
    // is the first two bytes in memory.
    std::memcpy(lHalves, &mData[pWord], sizeof(lHalves));
    return lHalves[pHalf];
}

void KFCurveKey::SetHalf(int pWord, int pHalf, int16_t pValue) {
    int16_t lHalves[2];
    // Reads the word first so that the other half survives the write.
    std::memcpy(lHalves, &mData[pWord], sizeof(lHalves));
    lHalves[pHalf] = pValue;
    std::memcpy(&mData[pWord], lHalves, sizeof(lHalves));
}

void KFCurveKey::Set(KTime pTime, float pValue, unsigned int pInterpolation, unsigned int pTangeantMode, float pData0,
                     float pData1, unsigned int pTangeantWeightMode, float pWeight0, float pWeight1,
                     float pVelocity0, float pVelocity1) {
    mTime = pTime;
    mValue = pValue;
    // Must precede the weights and velocities: a key turning cubic here gets default extras, which
    // would otherwise overwrite the caller's. That step also clears the velocity mode.
    SetInterpolation(pInterpolation);
    // Bit 0x100 is shared: auto tangent on a cubic key, KFCURVE_CONSTANT_NEXT on a constant one.
    SetTangeantMode(pTangeantMode);
    mData[0] = pData0;
    mData[1] = pData1;
    SetTangeantWeightMode(pTangeantWeightMode, KFCURVE_WEIGHTED_ALL);
    SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, pWeight0);
    SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, pWeight1);
    SetDataDouble(KFCURVEKEY_RIGHT_VELOCITY, pVelocity0);
    SetDataDouble(KFCURVEKEY_NEXT_LEFT_VELOCITY, pVelocity1);
    SetBits(KFCURVE_SELECT_ALL | KFCURVE_TANGEANT_SHOW_ALL, 0);
}

void KFCurveKey::SetTCB(KTime pTime, float pValue, float pData0, float pData1, float pData2) {
    mTime = pTime;
    mValue = pValue;
    SetInterpolation(KFCURVE_INTERPOLATION_CUBIC);
    SetTangeantMode(KFCURVE_TANGEANT_TCB);
    mData[0] = pData0;
    mData[1] = pData1;
    // Stored after SetInterpolation, which may have put default weights in this word. The bias
    // takes the whole float, so both weight halves are lost.
    mData[2] = pData2;
    SetBits(KFCURVE_SELECT_ALL | KFCURVE_TANGEANT_SHOW_ALL, 0);
}

void KFCurveKey::Init() {
    mValue = 0.0f;
    mTime = KTime(0);
    // With no interpolation bits set, a later switch to cubic counts as a change and refreshes the
    // stale weights and velocities.
    mFlags = 0;
}

void KFCurveKey::SetInterpolation(unsigned int pInterpolation) {
    if ((pInterpolation & KFCURVE_INTERPOLATION_ALL) == KFCURVE_INTERPOLATION_CUBIC &&
        GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) {
        // A key becoming cubic starts with plain tangent extras.
        SetTangeantWeightMode(KFCURVE_WEIGHTED_NONE, KFCURVE_WEIGHTED_ALL);
        SetDataDouble(KFCURVEKEY_RIGHT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
        SetDataDouble(KFCURVEKEY_NEXT_LEFT_WEIGHT, KFCURVE_DEFAULT_WEIGHT);
        SetTangeantVelocityMode(KFCURVE_VELOCITY_NONE, KFCURVE_VELOCITY_ALL);
        SetDataDouble(KFCURVEKEY_RIGHT_VELOCITY, KFCURVE_DEFAULT_VELOCITY);
        SetDataDouble(KFCURVEKEY_NEXT_LEFT_VELOCITY, KFCURVE_DEFAULT_VELOCITY);
    }
    SetBits(KFCURVE_INTERPOLATION_ALL, pInterpolation);
}

double KFCurveKey::GetDataDouble(EKFCurveDataIndex pIndex) const {
    switch (pIndex) {
    case 0:
    case 1: return mData[pIndex];
    // This word is decoded as a packed weight even on a TCB key; the bias has to be read with
    // GetDataFloat.
    case 2: return GetHalf(2, 0) / (double)KFCURVE_FIXED_POINT_SCALE;
    case 3: return GetHalf(2, 1) / (double)KFCURVE_FIXED_POINT_SCALE;
    case 4: return GetHalf(3, 0) / (double)KFCURVE_FIXED_POINT_SCALE;
    case 5: return GetHalf(3, 1) / (double)KFCURVE_FIXED_POINT_SCALE;
    default: return 0.0;
    }
}

void KFCurveKey::SetDataDouble(EKFCurveDataIndex pIndex, float pValue) {
    switch (pIndex) {
    case 0:
    case 1: mData[pIndex] = pValue; break;
    case 2:
    case 3:
        // A NaN fails both comparisons and is then stored as 0 by ToFixedPoint.
        if (pValue > KFCURVE_WEIGHT_MAX) pValue = KFCURVE_WEIGHT_MAX;
        else if (pValue < KFCURVE_WEIGHT_MIN) pValue = KFCURVE_WEIGHT_MIN;
        SetHalf(2, pIndex - 2, ToFixedPoint(pValue));
        break;
    case 4:
    case 5: SetHalf(3, pIndex - 4, ToFixedPoint(pValue)); break;
    default: break;
    }
}

float KFCurveKey::GetDataFloat(EKFCurveDataIndex pIndex) const {
    return (pIndex >= 0 && pIndex < 4) ? mData[pIndex] : 0.0f;
}

void KFCurveKey::SetDataFloat(EKFCurveDataIndex pIndex, float pValue) {
    if (pIndex >= 0 && pIndex < 4) mData[pIndex] = pValue;
}

void KFCurveKey::MultTangeant(float pValue) {
    if (GetInterpolation() != KFCURVE_INTERPOLATION_CUBIC) return;
    unsigned int lMode = GetTangeantMode();
    // Other modes keep auto parameters or TCB tension and continuity in these words, which are not
    // slopes and must not be scaled.
    if (lMode != KFCURVE_TANGEANT_USER && lMode != KFCURVE_TANGEANT_BREAK) return;
    SetDataDouble(KFCURVEKEY_RIGHT_SLOPE, (float)(GetDataDouble(KFCURVEKEY_RIGHT_SLOPE) * pValue));
    SetDataDouble(KFCURVEKEY_NEXT_LEFT_SLOPE, (float)(GetDataDouble(KFCURVEKEY_NEXT_LEFT_SLOPE) * pValue));
}
