// Numbers as the binary token file stores them: the writer names the byte
// order (big-endian for a file whose header says so), never the machine.
#pragma once

#include <cstdint>

namespace KVynByteOrder {

inline void PutU32(uint8_t* pOut, uint32_t pValue, bool pBigEndian) {
    for (int i = 0; i < 4; ++i) pOut[i] = static_cast<uint8_t>(pValue >> (pBigEndian ? 8 * (3 - i) : 8 * i));
}

inline void PutU64(uint8_t* pOut, uint64_t pValue, bool pBigEndian) {
    PutU32(pOut + (pBigEndian ? 4 : 0), static_cast<uint32_t>(pValue), pBigEndian);
    PutU32(pOut + (pBigEndian ? 0 : 4), static_cast<uint32_t>(pValue >> 32), pBigEndian);
}

inline uint32_t GetU32(uint8_t const* pIn, bool pBigEndian) {
    uint32_t lValue = 0;
    for (int i = 0; i < 4; ++i) lValue |= static_cast<uint32_t>(pIn[i]) << (pBigEndian ? 8 * (3 - i) : 8 * i);
    return lValue;
}

}  // namespace KVynByteOrder
