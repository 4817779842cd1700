// KViconDataRecord: one point of one frame of a C3D file, in the integer
// form (scale >= 0: three 16-bit coordinates times the scale, a residual
// byte and a camera byte whose bit 7 marks an invalid point) or the float
// form (scale < 0: three floats and a fourth value, below 0 for an invalid
// point).
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KViconLoaderBase;

class KViconDataRecord {
public:
    KViconDataRecord();

    // Reads one record, converts the coordinates with pUnit (file units to
    // the caller's) and skips pSkip bytes after it. False when a read fails.
    bool Read(KViconLoaderBase& pLoader, double pScale, int pSkip, double pUnit);
    // True when the coordinates, in the caller's units, fit the form the
    // scale selects: 16-bit integers, or floats within the DEC range.
    static bool IsWritable(double pScale, double const* pXyz, double pUnit);
    // Writes pXyz (the caller's units) with the record's valid flag. False
    // when the point does not fit (nothing is written) or a write fails.
    bool Write(KViconLoaderBase& pLoader, double pScale, double const* pXyz, double pUnit);

    double mX;
    double mY;
    double mZ;
    double mResidual;
    uint16_t mCameraMask;
    int32_t mValid;
};

}  // namespace vynsdk_400
