// KViconTag: a 16-bit word of a C3D file written before its value is known
// (the parameter block in the header, the first data block), patched in
// place once the rest of the file is out.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vynsdk_400 {

class KViconTag {
public:
    KViconTag(int64_t pPosition, unsigned short pValue);

    // Stores the value and writes it at the tag's position (little-endian,
    // the layout of every 16-bit word this system writes). The stream is
    // left just after the word. False when the seek or the write fails.
    bool Resolve(FILE* pStream, unsigned short pValue);

    int64_t GetPosition() const { return mPosition; }
    unsigned short GetValue() const { return mValue; }

private:
    int64_t mPosition;
    uint16_t mValue;
};

}  // namespace vynsdk_400
