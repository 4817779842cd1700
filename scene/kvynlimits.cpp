/*
 * Keeps the active flags of a limit apart from its values: switching an axis on or off leaves the
 * stored minimum and maximum as they were.
 */
#include "scene/kvynlimits.h"

namespace vynsdk_400 {

KVynLimits::KVynLimits()
    : mMinXActive(false),
      mMinYActive(false),
      mMinZActive(false),
      mMaxXActive(false),
      mMaxYActive(false),
      mMaxZActive(false) {}

void KVynLimits::SetLimitMinActive(bool pX, bool pY, bool pZ) {
    mMinXActive = pX;
    mMinYActive = pY;
    mMinZActive = pZ;
}

void KVynLimits::GetLimitMinActive(bool& pX, bool& pY, bool& pZ) const {
    pX = mMinXActive;
    pY = mMinYActive;
    pZ = mMinZActive;
}

void KVynLimits::SetLimitMaxActive(bool pX, bool pY, bool pZ) {
    mMaxXActive = pX;
    mMaxYActive = pY;
    mMaxZActive = pZ;
}

void KVynLimits::GetLimitMaxActive(bool& pX, bool& pY, bool& pZ) const {
    pX = mMaxXActive;
    pY = mMaxYActive;
    pZ = mMaxZActive;
}

// Looks at the flags alone: bounds that were set but not activated do not count.
bool KVynLimits::GetLimitSomethingActive() const {
    return mMinXActive || mMinYActive || mMinZActive || mMaxXActive || mMaxYActive || mMaxZActive;
}

}  // namespace vynsdk_400
