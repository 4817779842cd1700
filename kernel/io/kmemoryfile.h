// The file interface over a caller's memory block. The block is never
// allocated, copied, grown or freed here; the caller keeps it alive while the
// file is open.
#pragma once

#include <cstdint>

#include "kernel/io/kfile.h"

class KMemoryFile : public KFile {
public:
    KMemoryFile();
    ~KMemoryFile() override;

    // A memory file cannot be opened by name: both return false.
    bool Open(KString const& pPath, kFileMode pMode, bool pText) override;
    bool Open(KString const& pPath, KString const& pModeText) override;
    // Takes the block (false for a null one); the position goes to 0.
    virtual bool Open(void* pBuffer, unsigned int pSize);
    void Close() override;

    // With pExact, a read that cannot be served whole copies nothing and
    // returns 0; otherwise it copies what remains.
    unsigned int Read(void* pDestination, unsigned int pCount, bool pExact);
    unsigned int Read(void* pDestination, unsigned int pCount) override;
    // Never null at the end of the block: an empty text instead.
    char* ReadString(char* pBuffer, int pSize) override;
    int ReadInt32(int* pValue, bool pSwap) override;
    unsigned int ReadUInt32(unsigned int* pValue, bool pSwap) override;
    int ReadInt16(short* pValue, bool pSwap) override;
    unsigned int ReadUInt16(unsigned short* pValue, bool pSwap) override;
    int ReadChar(char* pValue) override;
    unsigned int ReadUChar(unsigned char* pValue) override;
    // Cut short at the end of the block.
    unsigned int Write(void const* pSource, unsigned int pCount) override;
    // Origin 2 counts backwards from the end: the target is size - offset.
    // Targets are clamped to 0..size.
    void Seek(kSeekPos pOrigin, long pOffset) override;
    long GetPosition() override;
    void SetPosition(long pPosition) override;
    bool IsOpened() override;
    int GetError() override;
    void ClearError() override;
    bool EndOfFile() override;
    void Format(char const* pFormat, ...) override
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

private:
    uint8_t* mBuffer;
    uint32_t mSize;
    uint32_t mPosition;
};
