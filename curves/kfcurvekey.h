// One key of an animation curve: time, value, packed attribute flags and four
// data words whose meaning follows the flags.
//
// Data words: 0 right derivative / right auto parameter / TCB tension;
// 1 next-left derivative / next-left auto parameter / TCB continuity;
// 2 TCB bias, or the right and next-left weights as 16-bit fixed point;
// 3 the right and next-left velocities as 16-bit fixed point.
// The left side of key i lives in key i-1 (its "next-left" slots).
#pragma once

#include <cstdint>

#include "kernel/time/ktime.h"

// Flag values and masks of KFCurveKey.
enum {
    KFCURVE_INTERPOLATION_CONSTANT = 0x00000002,
    KFCURVE_INTERPOLATION_LINEAR = 0x00000004,
    KFCURVE_INTERPOLATION_CUBIC = 0x00000008,
    KFCURVE_INTERPOLATION_ALL = 0x0000000E,

    KFCURVE_CONSTANT_STANDARD = 0x00000000,
    KFCURVE_CONSTANT_NEXT = 0x00000100,
    KFCURVE_CONSTANT_ALL = 0x00000100,

    KFCURVE_TANGEANT_AUTO = 0x00000100,
    KFCURVE_TANGEANT_TCB = 0x00000200,
    KFCURVE_TANGEANT_USER = 0x00000400,
    KFCURVE_GENERIC_BREAK = 0x00000800,
    KFCURVE_TANGEANT_BREAK = KFCURVE_TANGEANT_USER | KFCURVE_GENERIC_BREAK,
    KFCURVE_TANGEANT_AUTO_BREAK = KFCURVE_TANGEANT_AUTO | KFCURVE_GENERIC_BREAK,
    KFCURVE_TANGEANT_ALL = 0x00000F00,

    KFCURVE_SELECT_POINT = 0x00010000,
    KFCURVE_SELECT_FOCUS = 0x00080000,
    KFCURVE_SELECT_ALL = 0x000F0000,

    KFCURVE_TANGEANT_SHOW_ALL = 0x00300000,

    KFCURVE_WEIGHTED_NONE = 0x00000000,
    KFCURVE_WEIGHTED_RIGHT = 0x01000000,
    KFCURVE_WEIGHTED_NEXT_LEFT = 0x02000000,
    KFCURVE_WEIGHTED_ALL = 0x03000000,

    KFCURVE_VELOCITY_NONE = 0x00000000,
    KFCURVE_VELOCITY_RIGHT = 0x10000000,
    KFCURVE_VELOCITY_NEXT_LEFT = 0x20000000,
    KFCURVE_VELOCITY_ALL = 0x30000000
};

// Indexes of the generic data accessors.
enum EKFCurveDataIndex {
    KFCURVEKEY_RIGHT_SLOPE = 0,
    KFCURVEKEY_NEXT_LEFT_SLOPE = 1,
    KFCURVEKEY_RIGHT_AUTO = 0,
    KFCURVEKEY_NEXT_LEFT_AUTO = 1,
    KFCURVEKEY_TCB_TENSION = 0,
    KFCURVEKEY_TCB_CONTINUITY = 1,
    KFCURVEKEY_TCB_BIAS = 2,
    KFCURVEKEY_WEIGHTS = 2,
    KFCURVEKEY_RIGHT_WEIGHT = 2,
    KFCURVEKEY_NEXT_LEFT_WEIGHT = 3,
    KFCURVEKEY_VELOCITY = 4,
    KFCURVEKEY_RIGHT_VELOCITY = 4,
    KFCURVEKEY_NEXT_LEFT_VELOCITY = 5
};

// Weight bounds and default (single-precision constants).
constexpr float KFCURVE_WEIGHT_MIN = 0.00010001f;
constexpr float KFCURVE_WEIGHT_MAX = 0.99f;
constexpr float KFCURVE_DEFAULT_WEIGHT = 1.0f / 3.0f;
constexpr float KFCURVE_DEFAULT_VELOCITY = 0.0f;
// Fixed-point scale of weights and velocities.
constexpr int KFCURVE_FIXED_POINT_SCALE = 9999;

class KFCurveKey {
public:
    // A zeroed key, the same state as a slot of a fresh key block.
    KFCurveKey() : mValue(0.0f), mTime(0), mFlags(0), mData{0.0f, 0.0f, 0.0f, 0.0f} {}

    // Time, value, interpolation, tangent mode, data 0 and 1, weight mode,
    // right and next-left weights, right and next-left velocities. Clears the
    // selection and visibility bits; the velocity mode stays.
    void Set(KTime pTime, float pValue, unsigned int pInterpolation = KFCURVE_INTERPOLATION_CUBIC,
             unsigned int pTangeantMode = KFCURVE_TANGEANT_AUTO, float pData0 = 0.0f, float pData1 = 0.0f,
             unsigned int pTangeantWeightMode = KFCURVE_WEIGHTED_NONE, float pWeight0 = KFCURVE_DEFAULT_WEIGHT,
             float pWeight1 = KFCURVE_DEFAULT_WEIGHT, float pVelocity0 = KFCURVE_DEFAULT_VELOCITY,
             float pVelocity1 = KFCURVE_DEFAULT_VELOCITY);
    // A cubic TCB key; the bias overwrites the weight storage.
    void SetTCB(KTime pTime, float pValue, float pData0 = 0.0f, float pData1 = 0.0f, float pData2 = 0.0f);
    void Set(KFCurveKey const& pSource) { *this = pSource; }
    // Zeroes value, time and flags; the data words stay.
    void Init();

    unsigned int GetInterpolation() const { return mFlags & KFCURVE_INTERPOLATION_ALL; }
    // Turning a non-cubic key cubic resets its weights and velocities.
    void SetInterpolation(unsigned int pInterpolation);
    unsigned int GetConstantMode() const { return mFlags & KFCURVE_CONSTANT_ALL; }
    void SetConstantMode(unsigned int pMode) { SetBits(KFCURVE_CONSTANT_ALL, pMode); }
    unsigned int GetTangeantMode() const { return mFlags & KFCURVE_TANGEANT_ALL; }
    void SetTangeantMode(unsigned int pMode) { SetBits(KFCURVE_TANGEANT_ALL, pMode); }
    bool GetBreak() const { return (mFlags & KFCURVE_GENERIC_BREAK) != 0; }
    void SetBreak(bool pBreak) { SetBits(KFCURVE_GENERIC_BREAK, pBreak ? KFCURVE_GENERIC_BREAK : 0); }
    unsigned int GetTangeantWeightMode() const { return mFlags & KFCURVE_WEIGHTED_ALL; }
    void SetTangeantWeightMode(unsigned int pMode, unsigned int pMask = KFCURVE_WEIGHTED_ALL) {
        SetBits(pMask & KFCURVE_WEIGHTED_ALL, pMode);
    }
    unsigned int GetTangeantVelocityMode() const { return mFlags & KFCURVE_VELOCITY_ALL; }
    void SetTangeantVelocityMode(unsigned int pMode, unsigned int pMask = KFCURVE_VELOCITY_ALL) {
        SetBits(pMask & KFCURVE_VELOCITY_ALL, pMode);
    }
    unsigned int GetTangeantVisibility() const { return mFlags & KFCURVE_TANGEANT_SHOW_ALL; }
    void SetTangeantVisibility(unsigned int pVisibility) { SetBits(KFCURVE_TANGEANT_SHOW_ALL, pVisibility); }
    bool GetSelected() const { return (mFlags & KFCURVE_SELECT_POINT) != 0; }
    // Clears the whole selection nibble (focus included) first.
    void SetSelected(bool pSelected) { SetBits(KFCURVE_SELECT_ALL, pSelected ? KFCURVE_SELECT_POINT : 0); }
    bool GetFocus() const { return (mFlags & KFCURVE_SELECT_FOCUS) != 0; }
    void SetFocus(bool pFocus) { SetBits(KFCURVE_SELECT_FOCUS, pFocus ? KFCURVE_SELECT_FOCUS : 0); }
    uint32_t GetFlags() const { return mFlags; }

    // Indexes 0-1 are the float words, 2-5 the fixed-point weights and
    // velocities. Weights are clamped to [0.00010001, 0.99] before storing;
    // values beyond the 16-bit range are clamped too. Other indexes read 0
    // and are not stored.
    double GetDataDouble(EKFCurveDataIndex pIndex) const;
    void SetDataDouble(EKFCurveDataIndex pIndex, float pValue);
    // Raw float view of data words 0-3; other indexes read 0.
    float GetDataFloat(EKFCurveDataIndex pIndex) const;
    void SetDataFloat(EKFCurveDataIndex pIndex, float pValue);
    float* GetDataPtr() { return mData; }
    float const* GetDataPtr() const { return mData; }

    float GetValue() const { return mValue; }
    void SetValue(float pValue) { mValue = pValue; }
    void IncValue(float pValue) { mValue += pValue; }
    void MultValue(float pValue) { mValue *= pValue; }
    // Scales both derivatives of a cubic user or break key; others stay.
    void MultTangeant(float pValue);

    KTime GetTime() const { return mTime; }
    void SetTime(KTime pTime) { mTime = pTime; }
    void IncTime(KTime pTime) { mTime += pTime; }

    // The fixed-point form of a value: trunc(value * 9999), clamped to 16 bits.
    static int16_t ToFixedPoint(float pValue);

private:
    void SetBits(uint32_t pMask, uint32_t pBits) { mFlags = (mFlags & ~pMask) | (pBits & pMask); }
    int16_t GetHalf(int pWord, int pHalf) const;
    void SetHalf(int pWord, int pHalf, int16_t pValue);

    float mValue;
    KTime mTime;
    uint32_t mFlags;
    float mData[4];
};
