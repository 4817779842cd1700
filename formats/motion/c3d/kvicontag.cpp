/*
 * Overwrites a 16-bit word at a remembered file position, low byte first: 0x5002 goes out as 02
 * 50.
 */
#include "formats/motion/c3d/kvicontag.h"

#include <sys/types.h>

namespace vynsdk_400 {

KViconTag::KViconTag(int64_t pPosition, unsigned short pValue) : mPosition(pPosition), mValue(pValue) {}

bool KViconTag::Resolve(FILE* pStream, unsigned short pValue) {
    mValue = pValue;
    // A negative position marks a word that cannot be patched.
    if (!pStream || mPosition < 0) return false;
    if (fseeko(pStream, static_cast<off_t>(mPosition), SEEK_SET) != 0) return false;
    unsigned char lBytes[2] = {static_cast<unsigned char>(pValue & 0xFF), static_cast<unsigned char>(pValue >> 8)};
    return fwrite(lBytes, 1, 2, pStream) == 2;
}

}  // namespace vynsdk_400
