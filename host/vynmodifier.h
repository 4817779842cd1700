// VynModifier: turns one value into another; the base leaves it as it is.
// VynFocalLengthToFOVModifier: a focal length in millimetres to the field
// of view it gives across the camera's aperture, in degrees.
#pragma once

namespace vynsdk_400 {

class VynModifier {
public:
    virtual ~VynModifier() {}
    virtual int Modify(int pValue) { return pValue; }
    virtual long Modify(long pValue) { return pValue; }
    virtual unsigned int Modify(unsigned int pValue) { return pValue; }
    virtual float Modify(float pValue) { return pValue; }
    virtual double Modify(double pValue) { return pValue; }
};

class VynFocalLengthToFOVModifier : public VynModifier {
public:
    // Apertures in millimetres; mode 2 measures across the height, any
    // other across the width times the squeeze ratio.
    VynFocalLengthToFOVModifier(double pApertureWidth, double pApertureHeight, double pSqueezeRatio, int pApertureMode);

    // Whole-number forms truncate toward zero. A focal length that is not
    // positive is taken as the smallest positive one; the result stays in
    // 1 to 179 degrees.
    int Modify(int pValue) override;
    long Modify(long pValue) override;
    unsigned int Modify(unsigned int pValue) override;
    float Modify(float pValue) override;
    double Modify(double pValue) override;
    // The derivative of the field of view at the focal length, degrees per
    // millimetre (0 where the field of view is held at a bound).
    double Derivative(double pFocalLength) const;

private:
    double Across() const;

    double mApertureWidth;
    double mApertureHeight;
    double mSqueezeRatio;
    int mApertureMode;
};

}  // namespace vynsdk_400
