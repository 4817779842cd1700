// One layer of a stack of files with a single file interface. A layer either
// forwards to an inner layer or, at the bottom, to a file it creates itself
// when opened (a KFile by name, a KMemoryFile over memory).
#pragma once

#include <cstdint>

#include "kernel/io/kfile.h"

class KChainedFile {
public:
    enum EMode : int {
        kClosed = 0,
        kRead = 1,
        kWrite = 2
    };

    KChainedFile(int pStartOffset, KChainedFile* pInner, EMode pMode, bool pOwnsInner);
    // Destroys an owned inner layer and the own file, without closing the
    // layer itself: callers close first.
    virtual ~KChainedFile();

    // Mode after a successful open: read for kFileRead, write otherwise.
    virtual bool Open(KString const& pPath, kFileMode pMode, bool pText);
    // Mode after a successful open: read when the text holds "r", else write.
    virtual bool Open(KString const& pPath, KString const& pModeText);
    // Over the caller's memory block; read mode.
    virtual bool Open(void* pBuffer, unsigned int pSize);
    virtual void Close();
    virtual unsigned int Read(void* pBuffer, unsigned int pCount);
    virtual char* ReadString(char* pBuffer, int pSize);
    virtual unsigned int Write(void const* pBuffer, unsigned int pCount);
    virtual void Seek(kSeekPos pOrigin, long pOffset);
    virtual long GetPosition();
    virtual void SetPosition(long pPosition);
    virtual bool IsOpened();
    virtual int GetError();
    virtual void ClearError();
    virtual bool EndOfFile();
    virtual void Format(char const* pFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    virtual int Truncate(unsigned int pLength);

    EMode GetMode() const { return mMode; }
    int GetStartOffset() const { return mStartOffset; }
    KChainedFile* GetInner() const { return mInner; }

    KChainedFile(KChainedFile const&) = delete;
    KChainedFile& operator=(KChainedFile const&) = delete;

protected:
    int32_t mStartOffset;
    KChainedFile* mInner;
    EMode mMode;
    bool mOwnsInner;
    // Created by a bottom layer at its last open; always owned.
    KFile* mOwnFile;
};
