/*
 * Converts a field of view to a focal length with f = (A / 2) / tan(x / 2), where A is the
 * aperture measured by Across. The other number types go through the double form, and Derivative
 * gives the slope of the same formula.
 */
#include "hostimport/import/vynfovtofocallengthmodifier.h"

#include <cmath>

namespace vynsdk_400 {

namespace {

double const kFovDegToRad = 0.017453292519943295;
double const kFovLowest = 1.0, kFovHighest = 179.0, kFovDefault = 40.0;

double HeldFov(double pFov) {
    // NaN fails both comparisons below and would otherwise be returned unchanged.
    if (std::isnan(pFov)) return kFovDefault;
    return pFov < kFovLowest ? kFovLowest : (pFov > kFovHighest ? kFovHighest : pFov);
}

}  // namespace

VynFOVToFocalLengthModifier::VynFOVToFocalLengthModifier(double pApertureWidth, double pApertureHeight, double pSqueezeRatio, int pApertureMode)
    : mApertureWidth(pApertureWidth), mApertureHeight(pApertureHeight), mSqueezeRatio(pSqueezeRatio), mApertureMode(pApertureMode) {}

double VynFOVToFocalLengthModifier::Across() const { return mApertureMode == 2 ? mApertureHeight : mSqueezeRatio * mApertureWidth; }

double VynFOVToFocalLengthModifier::Modify(double pValue) {
    double h = HeldFov(pValue) * kFovDegToRad * 0.5;
    // With a width of 36, a squeeze ratio of 1 and 90 degrees, the tangent is 1 and the answer is
    // 18.
    return Across() / std::tan(h) * 0.5;
}

float VynFOVToFocalLengthModifier::Modify(float pValue) { return static_cast<float>(Modify(static_cast<double>(pValue))); }
int VynFOVToFocalLengthModifier::Modify(int pValue) { return static_cast<int>(Modify(static_cast<double>(pValue))); }
long VynFOVToFocalLengthModifier::Modify(long pValue) { return static_cast<long>(Modify(static_cast<double>(pValue))); }
unsigned int VynFOVToFocalLengthModifier::Modify(unsigned int pValue) {
    return static_cast<unsigned int>(Modify(static_cast<double>(pValue)));
}

double VynFOVToFocalLengthModifier::Derivative(double pFieldOfView) const {
    // Written as a negated range so that NaN also gives 0.
    if (!(pFieldOfView > kFovLowest && pFieldOfView < kFovHighest)) return 0.0;
    // d/dx (A / 2) cot(x / 2), x in degrees.
    double h = pFieldOfView * kFovDegToRad * 0.5;
    double s = std::sin(h);
    return -0.5 * Across() / (s * s) * kFovDegToRad * 0.5;
}

}  // namespace vynsdk_400
