/*
 * Serves the file interface from a block of memory lent through the Open that takes a pointer.
 * mBuffer doubles as the open flag: while it is null, reads, writes and positioning do nothing.
 * The integer and character reads go through the exact form of Read, and Format ends in Write, so
 * the clipping against the end of the block sits in few places. Each method that moves mPosition
 * keeps it within 0..mSize, and the unsigned subtractions in Read and Write depend on that.
 */
#include "kernel/io/kmemoryfile.h"

KMemoryFile::KMemoryFile() : mBuffer(nullptr), mSize(0), mPosition(0) {}

KMemoryFile::~KMemoryFile() { KMemoryFile::Close(); }

bool KMemoryFile::Open(KString const&, kFileMode, bool) { return false; }

bool KMemoryFile::Open(KString const&, KString const&) { return false; }

// A null block is refused before anything changes, so a block opened earlier stays in use. Opening
// over an open block simply replaces it.
bool KMemoryFile::Open(void* pBuffer, unsigned int pSize) {
    if (!pBuffer) return false;
    mBuffer = static_cast<uint8_t*>(pBuffer);
    mSize = pSize;
    mPosition = 0;
    return true;
}

void KMemoryFile::Close() {
    mBuffer = nullptr;
    mSize = 0;
    mPosition = 0;
}

unsigned int KMemoryFile::Read(void* pDestination, unsigned int pCount, bool pExact) {
    if (!pDestination || !mBuffer) return 0;
    // Cannot wrap below zero, because mPosition never exceeds mSize.
    uint32_t lLeft = mSize - mPosition;
    if (pCount > lLeft) {
        if (pExact) return 0;
        pCount = lLeft;
    }
    std::memcpy(pDestination, mBuffer + mPosition, pCount);
    mPosition += pCount;
    return pCount;
}

unsigned int KMemoryFile::Read(void* pDestination, unsigned int pCount) { return Read(pDestination, pCount, false); }

char* KMemoryFile::ReadString(char* pBuffer, int pSize) {
    if (!pBuffer || !mBuffer || pSize < 1) return nullptr;
    uint32_t lCopied = 0;
    // Keeps one byte for the terminating zero; with pSize 1 the text is empty and the position
    // does not move.
    uint32_t lMax = static_cast<uint32_t>(pSize) - 1;
    while (lCopied < lMax && mPosition < mSize) {
        char lChar = static_cast<char>(mBuffer[mPosition++]);
        pBuffer[lCopied++] = lChar;
        if (lChar == '\n') break;
    }
    pBuffer[lCopied] = 0;
    return pBuffer;
}

int KMemoryFile::ReadInt32(int* pValue, bool pSwap) {
    // The exact read keeps a value cut by the end whole: with 3 bytes left it returns 0, and both
    // *pValue and the position stay as they were. A stored zero gives the same return value.
    if (Read(pValue, 4, true) != 4) return 0;
    if (pSwap) *pValue = kSwab(*pValue);
    return *pValue;
}

unsigned int KMemoryFile::ReadUInt32(unsigned int* pValue, bool pSwap) {
    if (Read(pValue, 4, true) != 4) return 0;
    if (pSwap) *pValue = kSwab(*pValue);
    return *pValue;
}

int KMemoryFile::ReadInt16(short* pValue, bool pSwap) {
    if (Read(pValue, 2, true) != 2) return 0;
    if (pSwap) *pValue = kSwab(*pValue);
    return *pValue;
}

unsigned int KMemoryFile::ReadUInt16(unsigned short* pValue, bool pSwap) {
    if (Read(pValue, 2, true) != 2) return 0;
    if (pSwap) *pValue = kSwab(*pValue);
    return *pValue;
}

int KMemoryFile::ReadChar(char* pValue) {
    if (Read(pValue, 1, true) != 1) return 0;
    // Through signed char, byte 0xFF gives -1 even where plain char is unsigned.
    return static_cast<signed char>(*pValue);
}

unsigned int KMemoryFile::ReadUChar(unsigned char* pValue) {
    if (Read(pValue, 1, true) != 1) return 0;
    return *pValue;
}

unsigned int KMemoryFile::Write(void const* pSource, unsigned int pCount) {
    if (!pSource || !mBuffer) return 0;
    uint32_t lLeft = mSize - mPosition;
    if (pCount > lLeft) pCount = lLeft;
    std::memcpy(mBuffer + mPosition, pSource, pCount);
    mPosition += pCount;
    return pCount;
}

void KMemoryFile::Seek(kSeekPos pOrigin, long pOffset) {
    if (!mBuffer) return;
    // Offsets beyond the block saturate first, so no sum can overflow.
    long long const lSize = mSize;
    long long lTarget;
    switch (pOrigin) {
        case kSeekBegin: lTarget = pOffset; break;
        case kSeekCurrent: lTarget = pOffset > lSize ? lSize : static_cast<long long>(mPosition) + pOffset; break;
        // With size 100, offset 10 goes to 90, while offset -10 gives 110 and is clamped to 100
        // below.
        case kSeekEnd: lTarget = pOffset < -lSize ? lSize : lSize - pOffset; break;
        default: lTarget = 0; break;
    }
    if (lTarget < 0) lTarget = 0;
    if (lTarget > static_cast<long long>(mSize)) lTarget = mSize;
    mPosition = static_cast<uint32_t>(lTarget);
}

long KMemoryFile::GetPosition() { return mBuffer ? static_cast<long>(mPosition) : 0; }

// A position out of range is ignored, where Seek would clamp it; the size itself is accepted and
// means the end.
void KMemoryFile::SetPosition(long pPosition) {
    if (!mBuffer) return;
    // Compared unsigned: a negative position is far beyond the size.
    if (static_cast<unsigned long>(pPosition) <= mSize) mPosition = static_cast<uint32_t>(pPosition);
}

bool KMemoryFile::IsOpened() { return mBuffer != nullptr; }

int KMemoryFile::GetError() { return 0; }

void KMemoryFile::ClearError() {}

// True as soon as the last byte is consumed, without a failed read first, and also when closed,
// where KFile returns false.
bool KMemoryFile::EndOfFile() { return !mBuffer || mPosition >= mSize; }

void KMemoryFile::Format(char const* pFormat, ...) {
    if (!mBuffer) return;
    va_list lArgs;
    va_start(lArgs, pFormat);
    KFormatBuffer lText(pFormat, lArgs);
    va_end(lArgs);
    // Length leaves out the terminating zero, so none is written; text beyond the end of the block
    // is dropped.
    Write(lText.Text(), lText.Length());
}
