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
    // Copies unchanged: a colour stored by value keeps what it holds.
    KVynColor(KVynColor const& pOther) = default;
    ~KVynColor() {}

    KVynColor& Set(double pRed, double pGreen, double pBlue, double pAlpha) {
        mRed = Clamp(pRed);
        mGreen = Clamp(pGreen);
        mBlue = Clamp(pBlue);
        mAlpha = Clamp(pAlpha);
        return *this;
    }
    // All four within [0, 1]; a NaN is not.
    bool IsValid() const { return InRange(mRed) && InRange(mGreen) && InRange(mBlue) && InRange(mAlpha); }
    // Through Set, so an out-of-range source component is clamped.
    KVynColor& operator=(KVynColor const& pOther) {
        return Set(pOther.mRed, pOther.mGreen, pOther.mBlue, pOther.mAlpha);
    }
    // Exact comparison; a NaN never compares equal.
    bool operator==(KVynColor const& pOther) const {
        return mRed == pOther.mRed && mGreen == pOther.mGreen && mBlue == pOther.mBlue && mAlpha == pOther.mAlpha;
    }
    bool operator!=(KVynColor const& pOther) const { return !(*this == pOther); }

    double mRed;
    double mGreen;
    double mBlue;
    double mAlpha;

private:
    // NaN passes unchanged: both comparisons are false for it.
    static double Clamp(double pValue) { return pValue < 0.0 ? 0.0 : (pValue > 1.0 ? 1.0 : pValue); }
    static bool InRange(double pValue) { return pValue >= 0.0 && pValue <= 1.0; }
};

}  // namespace vynsdk_400
