/*
 * Converts between one text line and one tracker sample. The fields have a fixed order, so
 * ReadLine and PrintLine must be changed together.
 */
#include "formats/motion/brd/kvynfileascension.h"

namespace vynsdk_400 {

KVynFileAscension::KVynFileAscension() : KVynMotionTextFile("BRD") {}

KVynFileAscension::~KVynFileAscension() {}

bool KVynFileAscension::ReadLine(int& pFrame, int& pTracker, KVynVector4& pPosition, KVynQuaternion& pRotation,
                                 KTime& pTime, bool pFirst) {
    if (!(pFirst ? FirstLine() : NextLine())) return false;
    if (!GetInteger(pFrame) || !GetInteger(pTracker)) return false;
    char lLetter = 0;
    double lValues[3];
    if (!GetChar(lLetter) || lLetter != 'P' || !GetKeyVector(lValues)) return false;
    pPosition.Set(lValues[0], lValues[1], lValues[2], 0.0);
    double lW = 0.0;
    // The quaternion is stored as x, y, z, w: the vector read takes the first three and w follows
    // as a single value.
    if (!GetChar(lLetter) || lLetter != 'Q' || !GetKeyVector(lValues) || !GetKeyValue(lW)) return false;
    pRotation.Set(lValues[0], lValues[1], lValues[2], lW);
    double lSeconds = 0.0, lMicroseconds = 0.0;
    if (!GetDouble(lSeconds, 1.0) || !GetDouble(lMicroseconds, 1.0)) return false;
    // The stamp is split in two fields: 12 and 500000 give 12.5 s.
    pTime.SetSecondDouble(lSeconds + lMicroseconds / 1000000.0);
    return true;
}

void KVynFileAscension::PrintLine(int pFrame, int pTracker, KVynVector4 pPosition, KVynQuaternion pRotation,
                                  KTime pTime) {
    long long const lWhole = pTime.GetSecond(true);
    // Taking the whole seconds off first leaves the fraction for the last field, so 12.5 s is
    // printed as 12 and 500000.
    double const lMicroseconds = (pTime - KTime(lWhole * KTime::kOneSecond)).GetSecondDouble() * 1000000.0;
    Print(0, "%d\t%d\tP\t%g\t%g\t%g\tQ\t%g\t%g\t%g\t%g\t%g\t%g\n", pFrame, pTracker, pPosition[0], pPosition[1],
          pPosition[2], pRotation[0], pRotation[1], pRotation[2], pRotation[3], static_cast<double>(lWhole),
          lMicroseconds);
}

}  // namespace vynsdk_400
