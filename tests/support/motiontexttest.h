// Helpers for the VPM, MOV and BRD reader and writer tests: stream options
// owned by the test, and the curve filters held off so that every key stays
// as it was read or written.
#pragma once

#include <memory>

#include "curves/kfcurveglobal.h"
#include "formats/motion/kstreamoptionsmotion.h"

namespace vyntest {

struct MotionOptionsDeleter {
    void operator()(vynsdk_400::KStreamOptionsMotion* p) const {
        if (p) p->Destroy(0);
    }
};
using MotionOptionsPtr = std::unique_ptr<vynsdk_400::KStreamOptionsMotion, MotionOptionsDeleter>;

// No constant key reducer and no rotation filter while it lives; the
// settings it found are put back when it goes.
class CurveFiltersOff {
public:
    CurveFiltersOff()
        : mReducer(KFCURVE_GetUseConstantKeyReducer()), mRotationFilter(KFCURVE_GetRotationFilterToApply()) {
        KFCURVE_SetUseConstantKeyReducer(false);
        KFCURVE_SetRotationFilterToApply(KFCURVE_ROTATION_FILTER_NONE);
    }
    ~CurveFiltersOff() {
        KFCURVE_SetUseConstantKeyReducer(mReducer);
        KFCURVE_SetRotationFilterToApply(mRotationFilter);
    }
    CurveFiltersOff(CurveFiltersOff const&) = delete;
    CurveFiltersOff& operator=(CurveFiltersOff const&) = delete;

private:
    bool mReducer;
    int mRotationFilter;
};

}  // namespace vyntest
