/*
 * Converts one point between its C3D record and doubles in the caller's units, on top of the field
 * reads and writes of KViconLoaderBase. The sign of pScale selects the form in every method:
 * 16-bit steps of pScale * pUnit from zero up, floats in file units below zero. Read fills the
 * members. Write takes its coordinates from pXyz and only mValid from the record, and has
 * IsWritable refuse a point before any byte goes out.
 */
#include "formats/motion/c3d/kvicondatarecord.h"

#include <cmath>

#include "formats/motion/c3d/kviconloaderbase.h"

namespace vynsdk_400 {

namespace {

// Floats of the top IEEE binade have no DEC counterpart.
double const kDecLimit = 1.7014117331926443e38;  // 2^127

}  // namespace

KViconDataRecord::KViconDataRecord() : mX(0), mY(0), mZ(0), mResidual(0), mCameraMask(0), mValid(1) {}

bool KViconDataRecord::Read(KViconLoaderBase& pLoader, double pScale, int pSkip, double pUnit) {
    bool lOk;
    if (pScale >= 0) {
        short lX, lY, lZ;
        unsigned char lResidual, lCamera;
        lOk = pLoader.GetShort(lX) && pLoader.GetShort(lY) && pLoader.GetShort(lZ) && pLoader.GetChar(lResidual) &&
              pLoader.GetChar(lCamera);
        if (!lOk) return false;
        // Reached only when the whole record was read, so a short one leaves the members as they
        // were. With a scale and a unit factor of 0.1 each, a stored 1500 becomes 15.
        double lFactor = pScale * pUnit;
        mX = lX * lFactor;
        mY = lY * lFactor;
        mZ = lZ * lFactor;
        mResidual = lResidual * pUnit;
        mCameraMask = lCamera & 0x3F;
        mValid = (lCamera & 0x80) ? 0 : 1;
    } else {
        float lX, lY, lZ, lW;
        lOk = pLoader.GetFloat(lX) && pLoader.GetFloat(lY) && pLoader.GetFloat(lZ) && pLoader.GetFloat(lW);
        if (!lOk) return false;
        mX = lX * pUnit;
        mY = lY * pUnit;
        mZ = lZ * pUnit;
        mResidual = 0;
        mCameraMask = 0;
        // The fourth value truncated toward zero: negative from -1 down.
        mValid = lW <= -1.0f ? 0 : 1;
    }
    return pSkip <= 0 || pLoader.SkipBytes(pSkip);
}

bool KViconDataRecord::IsWritable(double pScale, double const* pXyz, double pUnit) {
    double lFactor = pScale >= 0 ? pScale * pUnit : pUnit;
    if (!(lFactor != 0) || !std::isfinite(lFactor)) return false;
    for (int i = 0; i < 3; ++i) {
        double lValue = pXyz[i] / lFactor;
        if (!std::isfinite(lValue)) return false;
        if (pScale >= 0) {
            // Write rounds the same way, so 32767.4 fits but 32767.5, which becomes 32768, does
            // not.
            double lRounded = std::round(lValue);
            if (lRounded < -32768.0 || lRounded > 32767.0) return false;
        } else if (std::fabs(static_cast<double>(static_cast<float>(lValue))) >= kDecLimit) {
            // The test follows the cast to float, which can round a value just under 2^127 up to
            // it.
            return false;
        }
    }
    return true;
}

bool KViconDataRecord::Write(KViconLoaderBase& pLoader, double pScale, double const* pXyz, double pUnit) {
    if (!IsWritable(pScale, pXyz, pUnit)) return false;
    bool lOk = true;
    if (pScale >= 0) {
        double lFactor = pScale * pUnit;
        // Rounded, not cut: a value read back from this file is a whole
        // number of steps, which its division may put a hair below.
        for (int i = 0; i < 3; ++i) lOk = pLoader.PutShort(static_cast<short>(std::round(pXyz[i] / lFactor))) && lOk;
        lOk = pLoader.PutChar(static_cast<unsigned char>(0)) && lOk;
        lOk = pLoader.PutChar(static_cast<unsigned char>(mValid ? 0 : 0x80)) && lOk;
    } else {
        for (int i = 0; i < 3; ++i) lOk = pLoader.PutFloat(static_cast<float>(pXyz[i] / pUnit)) && lOk;
        lOk = pLoader.PutFloat(mValid ? 0.0f : -1.0f) && lOk;
    }
    return lOk;
}

}  // namespace vynsdk_400
