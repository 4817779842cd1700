// Numbers as the binary token file stores them: the writer names the byte
// order (big-endian for a file whose header says so), never the machine.
#pragma once

#include <cstdint>
#include <cstring>

namespace KVynByteOrder {

inline bool HostIsBigEndian() {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__)
    return __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
#else
    uint16_t lOne = 1;
    uint8_t lFirst;
    std::memcpy(&lFirst, &lOne, 1);
    return lFirst == 0;
#endif
}

inline uint32_t Swap32(uint32_t pValue) {
    return (pValue >> 24) | ((pValue >> 8) & 0xFF00u) | ((pValue << 8) & 0xFF0000u) | (pValue << 24);
}

inline uint64_t Swap64(uint64_t pValue) {
    return static_cast<uint64_t>(Swap32(static_cast<uint32_t>(pValue))) << 32 | Swap32(static_cast<uint32_t>(pValue >> 32));
}

// One store of the whole number (never byte by byte: a byte-wise build read
// back as a word stalls the store buffer).
inline void PutU32(uint8_t* pOut, uint32_t pValue, bool pBigEndian) {
    if (pBigEndian != HostIsBigEndian()) pValue = Swap32(pValue);
    std::memcpy(pOut, &pValue, 4);
}

inline void PutU64(uint8_t* pOut, uint64_t pValue, bool pBigEndian) {
    if (pBigEndian != HostIsBigEndian()) pValue = Swap64(pValue);
    std::memcpy(pOut, &pValue, 8);
}

inline uint32_t GetU32(uint8_t const* pIn, bool pBigEndian) {
    uint32_t lValue;
    std::memcpy(&lValue, pIn, 4);
    return pBigEndian != HostIsBigEndian() ? Swap32(lValue) : lValue;
}

}  // namespace KVynByteOrder
