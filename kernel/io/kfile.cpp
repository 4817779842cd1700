#include "kernel/io/kfile.h"

#include <cstdlib>
#include <new>
#include <unistd.h>

struct KFileStream {
    FILE* mHandle = nullptr;
    bool mOpened = false;
    // Where reads and positioning left the stream, -1 when not known (after
    // a write, a line read or a relative seek). On a stream open for
    // reading, a positioning to there, or a little ahead, costs no system
    // call: the library's own seek always asks the system, and the binary
    // reader positions before every record it reads, stepping over the
    // nested blocks it reads later.
    long mPosition = -1;
    bool mReadable = false;
    // A read came last: a write must position first (input is never
    // directly followed by output on a C stream).
    bool mLastRead = false;
    // A readable stream's buffer, ours: the C library sizes a buffer it
    // makes itself by the file system's block, whatever size is asked for.
    char* mBuffer = nullptr;
};

namespace {

// A read-only stream's buffer, and how far ahead a positioning reads
// through it rather than seeks.
size_t const kReadBuffer = 65536;
long const kSkipByReading = 65536;

}  // namespace

bool WideCharFileOpen(FILE** pStream, char const* pPath, char const* pModeText) {
    if (!pStream) return false;
    *pStream = (pPath && pModeText) ? std::fopen(pPath, pModeText) : nullptr;
    return *pStream != nullptr;
}

KFormatBuffer::KFormatBuffer(char const* pFormat, va_list pArgs) : mHeap(nullptr), mLength(0) {
    mWork[0] = 0;
    if (!pFormat) return;
    va_list lCopy;
    va_copy(lCopy, pArgs);
    int lNeeded = std::vsnprintf(mWork, sizeof(mWork), pFormat, pArgs);
    if (lNeeded < 0) {
        mWork[0] = 0;
    } else if (static_cast<unsigned int>(lNeeded) < sizeof(mWork)) {
        mLength = static_cast<unsigned int>(lNeeded);
    } else {
        mHeap = new (std::nothrow) char[static_cast<size_t>(lNeeded) + 1];
        if (mHeap && std::vsnprintf(mHeap, static_cast<size_t>(lNeeded) + 1, pFormat, lCopy) == lNeeded) {
            mLength = static_cast<unsigned int>(lNeeded);
        } else {
            // No memory for the long form: keep what the work buffer holds.
            delete[] mHeap;
            mHeap = nullptr;
            mLength = sizeof(mWork) - 1;
        }
    }
    va_end(lCopy);
}

KFormatBuffer::~KFormatBuffer() { delete[] mHeap; }

KFile::KFile() : mStream(new KFileStream) {}

KFile::~KFile() {
    KFile::Close();
    delete mStream;
}

bool KFile::Open(KString const& pPath, kFileMode pMode, bool pText) {
    static char const* const sModeTexts[] = {"r", "w", "w+", "a"};
    if (pMode < kFileRead || pMode > kFileAppend) {
        // No mode text exists for other values.
        mFullFileName = pPath;
        return false;
    }
    KString lModeText(sModeTexts[pMode]);
    lModeText += pText ? "t" : "b";
    return Open(pPath, lModeText);
}

bool KFile::Open(KString const& pPath, KString const& pModeText) {
    // Never leak a stream when a caller reopens without closing.
    KFile::Close();
    mStream->mOpened = WideCharFileOpen(&mStream->mHandle, pPath.ToChars(), pModeText.ToChars());
    char const* const lMode = pModeText.ToChars();
    mStream->mReadable = mStream->mOpened && lMode && (lMode[0] == 'r' || std::strchr(lMode, '+'));
    // Only "r" and "r+" start at the beginning for sure.
    mStream->mPosition = mStream->mReadable && lMode[0] == 'r' ? 0 : -1;
    mStream->mLastRead = false;
    if (mStream->mReadable) {
        mStream->mBuffer = static_cast<char*>(std::malloc(kReadBuffer));
        std::setvbuf(mStream->mHandle, mStream->mBuffer, _IOFBF, kReadBuffer);
    }
    mFullFileName = pPath;
    return mStream->mOpened;
}

void KFile::Close() {
    if (!mStream->mOpened) return;
    mStream->mOpened = false;
    mStream->mPosition = -1;
    std::fclose(mStream->mHandle);
    mStream->mHandle = nullptr;
    std::free(mStream->mBuffer);
    mStream->mBuffer = nullptr;
}

unsigned int KFile::Read(void* pBuffer, unsigned int pCount) {
    if (!mStream->mOpened || !pBuffer) return 0;
    size_t const lRead = std::fread(pBuffer, 1, pCount, mStream->mHandle);
    mStream->mLastRead = true;
    if (mStream->mPosition >= 0) mStream->mPosition += static_cast<long>(lRead);
    return static_cast<unsigned int>(lRead);
}

char* KFile::ReadString(char* pBuffer, int pSize) {
    if (!mStream->mOpened || !pBuffer || pSize < 1) return nullptr;
    mStream->mPosition = -1;
    mStream->mLastRead = true;
    return std::fgets(pBuffer, pSize, mStream->mHandle);
}

bool KFile::ReadExact(void* pValue, unsigned int pCount) {
    if (!pValue) return false;
    unsigned char lBytes[8];
    if (pCount > sizeof(lBytes) || Read(lBytes, pCount) != pCount) return false;
    std::memcpy(pValue, lBytes, pCount);
    return true;
}

template <typename T>
T KFile::ReadSwapped(T* pValue, bool pSwap) {
    if (!ReadExact(pValue, sizeof(T))) return 0;
    if (pSwap) *pValue = kSwab(*pValue);
    return *pValue;
}

int KFile::ReadInt32(int* pValue, bool pSwap) { return ReadSwapped(pValue, pSwap); }

unsigned int KFile::ReadUInt32(unsigned int* pValue, bool pSwap) { return ReadSwapped(pValue, pSwap); }

int KFile::ReadInt16(short* pValue, bool pSwap) { return ReadSwapped(pValue, pSwap); }

unsigned int KFile::ReadUInt16(unsigned short* pValue, bool pSwap) { return ReadSwapped(pValue, pSwap); }

int KFile::ReadChar(char* pValue) {
    if (!ReadExact(pValue, 1)) return 0;
    return static_cast<signed char>(*pValue);
}

unsigned int KFile::ReadUChar(unsigned char* pValue) {
    if (!ReadExact(pValue, 1)) return 0;
    return *pValue;
}

unsigned int KFile::Write(void const* pData, unsigned int pCount) {
    if (!mStream->mOpened || !pData) return 0;
    if (mStream->mLastRead) std::fseek(mStream->mHandle, 0, SEEK_CUR);
    mStream->mLastRead = false;
    mStream->mPosition = -1;
    return static_cast<unsigned int>(std::fwrite(pData, 1, pCount, mStream->mHandle));
}

void KFile::Seek(kSeekPos pOrigin, long pOffset) {
    if (!mStream->mOpened) return;
    int lWhence = pOrigin == kSeekCurrent ? SEEK_CUR : pOrigin == kSeekEnd ? SEEK_END : SEEK_SET;
    mStream->mPosition = -1;
    mStream->mLastRead = false;
    std::fseek(mStream->mHandle, pOffset, lWhence);
}

long KFile::GetPosition() {
    if (!mStream->mOpened) return 0;
    if (mStream->mReadable && mStream->mPosition >= 0) return mStream->mPosition;
    long const lPosition = std::ftell(mStream->mHandle);
    mStream->mPosition = lPosition;
    return lPosition;
}

void KFile::SetPosition(long pPosition) {
    if (!mStream->mOpened) return;
    long const lAt = mStream->mPosition;
    // A positioning also clears the end-of-file mark: done the full way when
    // that is set.
    if (mStream->mReadable && pPosition >= 0 && lAt >= 0 && !std::feof(mStream->mHandle)) {
        if (pPosition == lAt) return;
        if (pPosition > lAt && pPosition - lAt <= kSkipByReading) {
            char lScratch[4096];
            long lLeft = pPosition - lAt;
            while (lLeft > 0) {
                size_t const lWant = lLeft < static_cast<long>(sizeof lScratch) ? static_cast<size_t>(lLeft) : sizeof lScratch;
                size_t const lGot = std::fread(lScratch, 1, lWant, mStream->mHandle);
                mStream->mLastRead = true;
                lLeft -= static_cast<long>(lGot);
                if (lGot < lWant) break;
            }
            mStream->mPosition = pPosition - lLeft;
            if (lLeft == 0) return;
            // The file ends first: placed as a seek places it.
        }
    }
    mStream->mLastRead = false;
    mStream->mPosition = std::fseek(mStream->mHandle, pPosition, SEEK_SET) == 0 ? pPosition : -1;
}

bool KFile::IsOpened() { return mStream->mOpened; }

KString& KFile::GetFullFileName() { return mFullFileName; }

int KFile::GetError() {
    if (!mStream->mOpened) return 0;
    return std::ferror(mStream->mHandle) != 0 ? 1 : 0;
}

void KFile::ClearError() {
    if (!mStream->mOpened) return;
    std::clearerr(mStream->mHandle);
}

bool KFile::EndOfFile() {
    if (!mStream->mOpened) return false;
    return std::feof(mStream->mHandle) != 0;
}

void KFile::Format(char const* pFormat, ...) {
    if (!mStream->mOpened) return;
    va_list lArgs;
    va_start(lArgs, pFormat);
    KFormatBuffer lText(pFormat, lArgs);
    va_end(lArgs);
    Write(lText.Text(), lText.Length());
}

int KFile::Truncate(unsigned int pLength) {
    if (!mStream->mOpened) return -1;
    mStream->mPosition = -1;
    if (mStream->mLastRead) std::fseek(mStream->mHandle, 0, SEEK_CUR);
    mStream->mLastRead = false;
    if (std::fflush(mStream->mHandle) != 0) return -1;
    return ::ftruncate(fileno(mStream->mHandle), static_cast<off_t>(pLength)) == 0 ? 0 : -1;
}

int KFile::Remove(KString const& pPath) { return std::remove(pPath.ToChars()) == 0 ? 0 : 1; }

int KFile::Rename(KString const& pFrom, KString const& pTo) {
    return std::rename(pFrom.ToChars(), pTo.ToChars()) == 0 ? 0 : 1;
}

bool KPathUtilities::ConvertFromHFSToPOSIX(char const*, KString&) { return false; }
bool KPathUtilities::ConvertFromHFSToWindows(char const*, KString&) { return false; }
bool KPathUtilities::ConvertFromPOSIXToHFS(char const*, KString&) { return false; }
bool KPathUtilities::ConvertFromPOSIXToWindows(char const*, KString&) { return false; }
bool KPathUtilities::ConvertFromWindowsToHFS(char const*, KString&) { return false; }
bool KPathUtilities::ConvertFromWindowsToPOSIX(char const*, KString&) { return false; }
