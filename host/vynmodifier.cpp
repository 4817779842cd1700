/*
 * Turns a focal length into a field of view in degrees and gives the slope of that curve. The
 * other number types go through the double Modify, so formula and limits sit in one place. Nothing
 * changes after construction, so calls may come in any order.
 */
#include "host/vynmodifier.h"

#include <cfloat>
#include <cmath>

namespace vynsdk_400 {

namespace {

double const kRadToDeg = 57.29577951308232;
double const kMinFov = 1.0, kMaxFov = 179.0;

}  // namespace

VynFocalLengthToFOVModifier::VynFocalLengthToFOVModifier(double pApertureWidth, double pApertureHeight, double pSqueezeRatio, int pApertureMode)
    : mApertureWidth(pApertureWidth), mApertureHeight(pApertureHeight), mSqueezeRatio(pSqueezeRatio), mApertureMode(pApertureMode) {}

double VynFocalLengthToFOVModifier::Across() const { return mApertureMode == 2 ? mApertureHeight : mSqueezeRatio * mApertureWidth; }

double VynFocalLengthToFOVModifier::Modify(double pValue) {
    double f = std::isfinite(pValue) && pValue > 0.0 ? pValue : DBL_MIN;
    // With 36 across, a focal length of 18 gives 2 atan(1), which is 90 degrees. An aperture of 0
    // gives 0, raised to 1 below.
    double lFov = 2.0 * std::atan(0.5 * Across() / f) * kRadToDeg;
    if (!(lFov >= kMinFov)) return kMinFov;  // NaN too
    return lFov > kMaxFov ? kMaxFov : lFov;
}

// The cast picks the double overload; without it this would call itself without end.
float VynFocalLengthToFOVModifier::Modify(float pValue) { return static_cast<float>(Modify(static_cast<double>(pValue))); }
int VynFocalLengthToFOVModifier::Modify(int pValue) { return static_cast<int>(Modify(static_cast<double>(pValue))); }
long VynFocalLengthToFOVModifier::Modify(long pValue) { return static_cast<long>(Modify(static_cast<double>(pValue))); }
unsigned int VynFocalLengthToFOVModifier::Modify(unsigned int pValue) { return static_cast<unsigned int>(Modify(static_cast<double>(pValue))); }

// With 36 across, a focal length of 18 gives about -3.18: the view narrows as the focal length
// grows.
double VynFocalLengthToFOVModifier::Derivative(double pFocalLength) const {
    if (!(pFocalLength > 0.0)) return 0.0;
    double d = Across();
    double lFov = 2.0 * std::atan(0.5 * d / pFocalLength) * kRadToDeg;
    if (!(lFov > kMinFov && lFov < kMaxFov)) return 0.0;
    // d/df 2 atan(d / 2f) = -4d / (4f^2 + d^2), in degrees.
    return -4.0 * d / (4.0 * pFocalLength * pFocalLength + d * d) * kRadToDeg;
}

}  // namespace vynsdk_400
