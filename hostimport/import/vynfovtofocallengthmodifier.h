// VynFOVToFocalLengthModifier: a field of view in degrees to the focal
// length in millimetres that gives it across the camera's aperture; the
// inverse of VynFocalLengthToFOVModifier.
#pragma once

#include <cstdint>

#include "host/vynmodifier.h"

namespace vynsdk_400 {

class VynFOVToFocalLengthModifier : public VynModifier {
public:
    // Apertures in millimetres; mode 2 measures across the height only, any
    // other across the width times the squeeze ratio.
    VynFOVToFocalLengthModifier(double pApertureWidth, double pApertureHeight, double pSqueezeRatio, int pApertureMode);

    // The field of view is held in 1 to 179 degrees first (NaN reads as the
    // toolkit's default of 40), so every answer is a finite, positive focal
    // length. Whole-number forms truncate toward zero.
    int Modify(int pValue) override;
    long Modify(long pValue) override;
    unsigned int Modify(unsigned int pValue) override;
    float Modify(float pValue) override;
    double Modify(double pValue) override;
    // Millimetres per degree at that field of view: 0 where the field of
    // view is held at a bound.
    double Derivative(double pFieldOfView) const;

    double GetApertureWidth() const { return mApertureWidth; }
    double GetApertureHeight() const { return mApertureHeight; }
    double GetSqueezeRatio() const { return mSqueezeRatio; }
    int32_t GetApertureMode() const { return mApertureMode; }

private:
    double Across() const;

    double mApertureWidth;
    double mApertureHeight;
    double mSqueezeRatio;
    int32_t mApertureMode;
};

}  // namespace vynsdk_400
