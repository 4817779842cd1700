// RGBA colour of the scene model: four doubles, each kept within [0, 1] by
// the operations that take component values.
#pragma once

namespace vynsdk_400 {

class KVynColor {
public:
    // Opaque white.
    KVynColor() : mRed(1.0), mGreen(1.0), mBlue(1.0), mAlpha(1.0) {}
    KVynColor(double pRed, double pGreen, double pBlue, double pAlpha)
        : mRed(Clamp(pRed)), mGreen(Clamp(pGreen)), mBlue(Clamp(pBlue)), mAlpha(Clamp(pAlpha)) {}

    double mRed;
    double mGreen;
    double mBlue;
    double mAlpha;

private:
    // NaN passes unchanged: both comparisons are false for it.
    static double Clamp(double pValue) { return pValue < 0.0 ? 0.0 : (pValue > 1.0 ? 1.0 : pValue); }
};

}  // namespace vynsdk_400
