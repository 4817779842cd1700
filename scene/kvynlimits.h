// KVynLimits: per-axis minimum and maximum of one kind of transform limit,
// each axis bound with its own active flag. Copies are memberwise.
#pragma once

#include <cstdint>

#include "kernel/math/kvynvector4.h"

namespace vynsdk_400 {

class KVynLimits {
public:
    KVynLimits();

    void SetLimitMinActive(bool pX, bool pY, bool pZ);
    void GetLimitMinActive(bool& pX, bool& pY, bool& pZ) const;
    void SetLimitMaxActive(bool pX, bool pY, bool pZ);
    void GetLimitMaxActive(bool& pX, bool& pY, bool& pZ) const;
    void SetLimitMin(KVynVector4 const& pMin) { mMin = pMin; }
    KVynVector4 GetLimitMin() const { return mMin; }
    void SetLimitMax(KVynVector4 const& pMax) { mMax = pMax; }
    KVynVector4 GetLimitMax() const { return mMax; }
    // True when any of the six active flags is set.
    bool GetLimitSomethingActive() const;

private:
    bool mMinXActive;
    bool mMinYActive;
    bool mMinZActive;
    bool mMaxXActive;
    bool mMaxYActive;
    bool mMaxZActive;
    KVynVector4 mMin;
    KVynVector4 mMax;
};

}  // namespace vynsdk_400
