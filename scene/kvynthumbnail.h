// KVynThumbnail: a small square picture, 64 or 128 pixels on a side, RGB or
// RGBA, kept as one byte buffer. The buffer always holds GetSizeInBytes()
// bytes, so a reader of GetThumbnailImage() may take that many.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KVynThumbnailMembers;

class KVynThumbnail {
public:
    // 0 is RGB (3 bytes a pixel); any other value is RGBA (4 bytes a pixel).
    enum EDataFormat : int32_t { kRGB = 0, kRGBA = 1 };
    // Side length in pixels; any other value holds no image.
    enum EImageSize : int32_t { kNotSet = 0, k64x64 = 64, k128x128 = 128 };

    KVynThumbnail();
    ~KVynThumbnail();

    EDataFormat GetDataFormat() const;
    // A change that alters the byte count resizes an existing image buffer
    // (the bytes both sizes share are kept, new ones are zero).
    void SetDataFormat(EDataFormat pFormat);
    EImageSize GetSize() const;
    // Frees the image and allocates GetSizeInBytes() bytes, not initialised
    // (none when that is 0).
    void SetSize(EImageSize pSize);
    // 12288 or 16384 for side 64, 49152 or 65536 for side 128, else 0.
    int GetSizeInBytes() const;
    // Copies GetSizeInBytes() bytes from pImage; false when there is nothing
    // to copy into or nothing to copy from.
    bool SetThumbnailImage(unsigned char const* pImage);
    // Null without an image.
    unsigned char* GetThumbnailImage() const;

private:
    KVynThumbnail(KVynThumbnail const&) = delete;
    KVynThumbnail& operator=(KVynThumbnail const&) = delete;

    KVynThumbnailMembers* mMembers;
};

// The thumbnail's owned record.
class KVynThumbnailMembers {
public:
    KVynThumbnailMembers() : mFormat(KVynThumbnail::kRGB), mSize(KVynThumbnail::kNotSet), mImage(nullptr) {}
    ~KVynThumbnailMembers() { delete[] mImage; }

    static int GetSizeInByte(KVynThumbnail::EDataFormat pFormat, KVynThumbnail::EImageSize pSize);
    int GetSizeInByte() const { return GetSizeInByte(mFormat, mSize); }

    KVynThumbnail::EDataFormat mFormat;
    KVynThumbnail::EImageSize mSize;
    unsigned char* mImage;

private:
    KVynThumbnailMembers(KVynThumbnailMembers const&) = delete;
    KVynThumbnailMembers& operator=(KVynThumbnailMembers const&) = delete;
};

}  // namespace vynsdk_400
