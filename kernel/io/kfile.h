// Binary file over one C library stream, the byte-swapping family kSwab,
// the stream opener and the path-style converters.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "kernel/strings/kstring.h"

enum kFileMode : int {
    kFileRead = 0,       // "r"
    kFileWrite = 1,      // "w": create or empty
    kFileReadWrite = 2,  // "w+": create or empty
    kFileAppend = 3      // "a"
};

enum kSeekPos : int {
    kSeekBegin = 0,
    kSeekCurrent = 1,
    kSeekEnd = 2
};

// The value with its bytes in reverse order (any plain value: 2, 4 or 8 bytes
// integers, float, double).
template <class T>
inline T kSwab(T pValue) {
    static_assert(std::is_trivially_copyable<T>::value, "kSwab needs a plain value");
    unsigned char lBytes[sizeof(T)];
    std::memcpy(lBytes, &pValue, sizeof(T));
    for (unsigned i = 0; i < sizeof(T) / 2; ++i) {
        unsigned char lTmp = lBytes[i];
        lBytes[i] = lBytes[sizeof(T) - 1 - i];
        lBytes[sizeof(T) - 1 - i] = lTmp;
    }
    T lResult;
    std::memcpy(&lResult, lBytes, sizeof(T));
    return lResult;
}

// Opens pPath with fopen and the mode text unchanged; *pStream receives the
// stream or null. True when a stream was opened.
bool WideCharFileOpen(FILE** pStream, char const* pPath, char const* pModeText);

struct KFileStream;

class KFile {
public:
    KFile();
    virtual ~KFile();

    // Opening by mode: the C mode text of the mode plus "t" or "b".
    virtual bool Open(KString const& pPath, kFileMode pMode, bool pText);
    virtual bool Open(KString const& pPath, KString const& pModeText);
    virtual void Close();

    virtual unsigned int Read(void* pBuffer, unsigned int pCount);
    // One line, newline kept; null at end of file or on error.
    virtual char* ReadString(char* pBuffer, int pSize);
    // Integer reads: the value read (swapped when asked). On a closed file or
    // a short read they return 0 and leave *pValue untouched.
    virtual int ReadInt32(int* pValue, bool pSwap);
    virtual unsigned int ReadUInt32(unsigned int* pValue, bool pSwap);
    virtual int ReadInt16(short* pValue, bool pSwap);
    virtual unsigned int ReadUInt16(unsigned short* pValue, bool pSwap);
    virtual int ReadChar(char* pValue);
    virtual unsigned int ReadUChar(unsigned char* pValue);
    virtual unsigned int Write(void const* pData, unsigned int pCount);
    // Offsets from the end are added to the end position (zero or negative).
    virtual void Seek(kSeekPos pOrigin, long pOffset);
    virtual long GetPosition();
    virtual void SetPosition(long pPosition);
    virtual bool IsOpened();
    virtual KString& GetFullFileName();
    virtual int GetError();
    virtual void ClearError();
    virtual bool EndOfFile();
    virtual void Format(char const* pFormat, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Cuts or extends the file to pLength bytes; 0, or -1 on failure.
    virtual int Truncate(unsigned int pLength);

    // 0 on success, nonzero on failure.
    static int Remove(KString const& pPath);
    static int Rename(KString const& pFrom, KString const& pTo);

    // Size of the work buffer of the Format operations.
    static constexpr int kFormatBufferSize = 16384;

    KFile(KFile const&) = delete;
    KFile& operator=(KFile const&) = delete;

protected:
    // Reads exactly pCount bytes into pValue; false (nothing stored) otherwise.
    bool ReadExact(void* pValue, unsigned int pCount);

private:
    // The integer reads: sizeof(T) bytes, swapped when asked.
    template <typename T>
    T ReadSwapped(T* pValue, bool pSwap);

    KFileStream* mStream;
    KString mFullFileName;
};

// Path-style converters; on this platform none applies: each returns false
// and leaves pResult unchanged.
class KPathUtilities {
public:
    static bool ConvertFromHFSToPOSIX(char const* pPath, KString& pResult);
    static bool ConvertFromHFSToWindows(char const* pPath, KString& pResult);
    static bool ConvertFromPOSIXToHFS(char const* pPath, KString& pResult);
    static bool ConvertFromPOSIXToWindows(char const* pPath, KString& pResult);
    static bool ConvertFromWindowsToHFS(char const* pPath, KString& pResult);
    static bool ConvertFromWindowsToPOSIX(char const* pPath, KString& pResult);
};

// The text of one formatted print, as the Format operations write it: made
// in a 16,384-byte work buffer, or in a heap block when it is longer, so
// nothing is cut or overrun.
class KFormatBuffer {
public:
    KFormatBuffer(char const* pFormat, va_list pArgs);
    ~KFormatBuffer();
    char const* Text() const { return mHeap ? mHeap : mWork; }
    // Length without the terminating zero; 0 when formatting failed.
    unsigned int Length() const { return mLength; }

    KFormatBuffer(KFormatBuffer const&) = delete;
    KFormatBuffer& operator=(KFormatBuffer const&) = delete;

private:
    char mWork[KFile::kFormatBufferSize];
    char* mHeap;
    unsigned int mLength;
};
