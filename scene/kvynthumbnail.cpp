/*
 * Keeps a square image's format, side and bytes in one owned record, with the buffer length
 * computed from format and side together. SetSize must come first, as it alone makes a buffer
 * where there was none; SetThumbnailImage then fills it. SetDataFormat adjusts only the buffer's
 * length and never converts pixels.
 */
#include "scene/kvynthumbnail.h"

#include <cstring>
#include <new>

namespace vynsdk_400 {

int KVynThumbnailMembers::GetSizeInByte(KVynThumbnail::EDataFormat pFormat, KVynThumbnail::EImageSize pSize) {
    int const lPixelBytes = pFormat == KVynThumbnail::kRGB ? 3 : 4;
    switch (pSize) {
        case KVynThumbnail::k64x64: return 64 * 64 * lPixelBytes;
        case KVynThumbnail::k128x128: return 128 * 128 * lPixelBytes;
        default: return 0;
    }
}

KVynThumbnail::KVynThumbnail() : mMembers(new KVynThumbnailMembers) {}

KVynThumbnail::~KVynThumbnail() { delete mMembers; }

KVynThumbnail::EDataFormat KVynThumbnail::GetDataFormat() const { return mMembers->mFormat; }

void KVynThumbnail::SetDataFormat(EDataFormat pFormat) {
    int const lOldBytes = mMembers->GetSizeInByte();
    mMembers->mFormat = pFormat;
    int const lNewBytes = mMembers->GetSizeInByte();
    // Without a buffer only the format is recorded, and a later SetSize counts it when it
    // allocates.
    if (!mMembers->mImage || lNewBytes == lOldBytes) return;
    // The buffer follows the format, so no copy into it or out of it can
    // run past its end.
    unsigned char* lImage = new (std::nothrow) unsigned char[static_cast<size_t>(lNewBytes)]();
    // At side 64, RGB to RGBA copies 12288 bytes and leaves 4096 zero ones. If the allocation
    // fails, the image is dropped, since the old buffer would no longer match the new byte count.
    if (lImage) std::memcpy(lImage, mMembers->mImage, static_cast<size_t>(lOldBytes < lNewBytes ? lOldBytes : lNewBytes));
    delete[] mMembers->mImage;
    mMembers->mImage = lImage;
}

KVynThumbnail::EImageSize KVynThumbnail::GetSize() const { return mMembers->mSize; }

void KVynThumbnail::SetSize(EImageSize pSize) {
    delete[] mMembers->mImage;
    // Nulled because a size of 0 bytes allocates nothing below and would otherwise leave the freed
    // pointer in place.
    mMembers->mImage = nullptr;
    mMembers->mSize = pSize;
    int const lBytes = mMembers->GetSizeInByte();
    if (lBytes > 0) mMembers->mImage = new (std::nothrow) unsigned char[static_cast<size_t>(lBytes)];
}

int KVynThumbnail::GetSizeInBytes() const { return mMembers->GetSizeInByte(); }

bool KVynThumbnail::SetThumbnailImage(unsigned char const* pImage) {
    int const lBytes = mMembers->GetSizeInByte();
    if (!pImage || !mMembers->mImage || lBytes <= 0) return false;
    std::memcpy(mMembers->mImage, pImage, static_cast<size_t>(lBytes));
    return true;
}

unsigned char* KVynThumbnail::GetThumbnailImage() const { return mMembers->mImage; }

}  // namespace vynsdk_400
