// A host image: pixels read from and written to image files. The stand-in
// reads and writes TIFF (through libtiff) and one small format of its own
// (see platform/README.md), always as 4 bytes a pixel, rows top first.
#pragma once

#include <cstdint>
#include <vector>

#include "vesk/mstatus.h"
#include "vesk/mstring.h"

class MImage {
public:
    MImage() = default;
    MStatus readFromFile(const MString& pPath);
    MStatus getSize(unsigned& pWidth, unsigned& pHeight) const;
    // Bytes a pixel of the image read (0 when none).
    unsigned depth() const;
    // Null when no image is held.
    unsigned char* pixels();
    // pFormat: the file extension naming the format ("tif", "jpg", ...).
    MStatus writeToFile(const MString& pPath, const MString& pFormat) const;
    void release();

private:
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    std::vector<unsigned char> mPixels;
};
