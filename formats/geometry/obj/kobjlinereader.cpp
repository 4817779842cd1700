/*
 * Cuts a stream into lines inside one buffer and hands out pointers into it instead of copies.
 * Attach resets the state, NextLine searches the buffered bytes for a line end and calls Fill when
 * there is none, and Fill moves the unconsumed bytes to the front before reading more. The offsets
 * remembered for the next carriage return and NUL byte hold only until Fill runs. A separate
 * function opens the files and vouches that they are regular ones.
 */
#include "formats/geometry/obj/kobjlinereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vynsdk_400 {

namespace {

size_t const kFirstBufferSize = size_t(1) << 16;

}  // namespace

KObjLineReader::KObjLineReader()
    : mFile(nullptr),
      mBegin(0),
      mEnd(0),
      mScanned(0),
      mAtStart(true),
      mEndOfFile(true),
      mReadError(false),
      mSkipLineFeed(false),
      mLineNumber(0),
      mLineBegin(0),
      mLineEnd(0),
      mReturnAt(0),
      mNulAt(0),
      mReturnKnown(false),
      mNulKnown(false) {}

KObjLineReader::~KObjLineReader() {}

void KObjLineReader::Attach(FILE* pFile) {
    mFile = pFile;
    mBegin = mEnd = mScanned = 0;
    mAtStart = true;
    mEndOfFile = pFile == nullptr;
    mReadError = false;
    mSkipLineFeed = false;
    mLineNumber = 0;
    mLineBegin = mLineEnd = 0;
    mReturnKnown = mNulKnown = false;
    if (mBuffer.size() < kFirstBufferSize) mBuffer.resize(kFirstBufferSize);
}

void KObjLineReader::Detach() {
    mFile = nullptr;
    mBegin = mEnd = mScanned = 0;
    mEndOfFile = true;
    mLineBegin = mLineEnd = 0;
    mReturnKnown = mNulKnown = false;
    // A long line's buffer goes with the file.
    std::vector<char>().swap(mBuffer);
}

bool KObjLineReader::Fill() {
    if (mEndOfFile || !mFile) return false;
    // The bytes are about to move or grow in number, so offsets found earlier no longer hold, nor
    // does an earlier "none left".
    mReturnKnown = mNulKnown = false;
    if (mBegin > 0) {
        size_t const lKept = mEnd - mBegin;
        if (lKept > 0) memmove(mBuffer.data(), mBuffer.data() + mBegin, lKept);
        mScanned -= mBegin;
        mEnd = lKept;
        mBegin = 0;
    }
    // Doubling keeps a long line's reading linear.
    if (mEnd == mBuffer.size()) mBuffer.resize(mBuffer.empty() ? kFirstBufferSize : mBuffer.size() * 2);
    size_t const lRead = fread(mBuffer.data() + mEnd, 1, mBuffer.size() - mEnd, mFile);
    // Bytes already buffered stay there after an error, and NextLine still returns them as a last
    // line. Callers therefore check HadReadError after the loop, not only its result.
    if (lRead == 0) {
        mEndOfFile = true;
        if (ferror(mFile)) mReadError = true;
        return false;
    }
    mEnd += lRead;
    // The mark needs three bytes, so the test waits for them or for the end of the stream; a
    // two-byte file is left as it is.
    if (mAtStart && (mEnd >= 3 || feof(mFile))) {
        mAtStart = false;
        if (mEnd >= 3 && memcmp(mBuffer.data(), "\xEF\xBB\xBF", 3) == 0) mBegin = mScanned = 3;
    }
    return true;
}

bool KObjLineReader::NextLine(char const*& pLine, char const*& pLineEnd) {
    // With "a\r" ending one block and "\nb" starting the next, the line feed is dropped here;
    // otherwise it would come back as an empty line and shift the line count.
    if (mSkipLineFeed) {
        if (mBegin == mEnd) Fill();
        if (mBegin < mEnd && mBuffer[mBegin] == '\n') {
            ++mBegin;
            mScanned = mBegin;
        }
        mSkipLineFeed = false;
    }
    for (;;) {
        char* const lData = mBuffer.data();
        char* lStop = nullptr;
        if (mScanned < mEnd) {
            size_t const lLength = mEnd - mScanned;
            char* lFeed = static_cast<char*>(memchr(lData + mScanned, '\n', lLength));
            // In a file without carriage returns the first scan stores mEnd, and later lines in
            // the same buffer skip the scan. Scanning each time would read the rest of the buffer
            // once per line.
            if (!mReturnKnown || mReturnAt < mScanned) {
                char* const lReturn = static_cast<char*>(memchr(lData + mScanned, '\r', lLength));
                mReturnAt = lReturn ? static_cast<size_t>(lReturn - lData) : mEnd;
                mReturnKnown = true;
            }
            size_t const lFeedAt = lFeed ? static_cast<size_t>(lFeed - lData) : mEnd;
            // For "ab\r\ncd" the return at 2 comes before the feed at 3: the line is "ab" and the
            // next starts at 4. With neither present both offsets equal mEnd, and lStop stays
            // null.
            if (mReturnAt < lFeedAt) {
                lStop = lData + mReturnAt;
            } else {
                lStop = lFeed;
            }
        }
        if (lStop) {
            pLine = lData + mBegin;
            pLineEnd = lStop;
            mLineBegin = mBegin;
            mLineEnd = static_cast<size_t>(lStop - lData);
            size_t lNext = static_cast<size_t>(lStop - lData) + 1;
            if (*lStop == '\r') {
                if (lNext < mEnd) {
                    if (lData[lNext] == '\n') ++lNext;
                } else {
                    mSkipLineFeed = true;
                }
            }
            mBegin = mScanned = lNext;
            ++mLineNumber;
            return true;
        }
        // Marks these bytes as searched, so after Fill only the new ones are scanned for a line
        // feed.
        mScanned = mEnd;
        if (!Fill()) {
            if (mBegin >= mEnd) return false;
            // The last line, without an end.
            pLine = mBuffer.data() + mBegin;
            pLineEnd = mBuffer.data() + mEnd;
            mLineBegin = mBegin;
            mLineEnd = mEnd;
            mBegin = mScanned = mEnd;
            ++mLineNumber;
            return true;
        }
    }
}

// Call it before the next NextLine, which replaces the line's offsets. One scan runs to the end of
// the buffer: with the first NUL at 500, each line ending at or before 500 is answered without
// another.
bool KObjLineReader::LineHasNul() {
    if (mLineBegin >= mLineEnd) return false;
    if (!mNulKnown || mNulAt < mLineBegin) {
        char const* const lData = mBuffer.data();
        void const* const lNul = memchr(lData + mLineBegin, '\0', mEnd - mLineBegin);
        mNulAt = lNul ? static_cast<size_t>(static_cast<char const*>(lNul) - lData) : mEnd;
        mNulKnown = true;
    }
    return mNulAt < mLineEnd;
}

FILE* KObjLineReader_OpenRegularFile(char const* pPath, uint64_t* pDevice, uint64_t* pInode) {
    if (!pPath || !*pPath) return nullptr;
    // Without O_NONBLOCK opening a FIFO waits for a writer.
    int const lDescriptor = open(pPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lDescriptor < 0) return nullptr;
    struct stat lStat;
    // The check is made on the open descriptor, not the path, so the file examined is the one that
    // will be read even if the path changes meanwhile.
    if (fstat(lDescriptor, &lStat) != 0 || !S_ISREG(lStat.st_mode)) {
        close(lDescriptor);
        return nullptr;
    }
    int const lFlags = fcntl(lDescriptor, F_GETFL);
    // The flag was wanted only for the open; reads through the stream should block as usual.
    if (lFlags >= 0) fcntl(lDescriptor, F_SETFL, lFlags & ~O_NONBLOCK);
    FILE* lFile = fdopen(lDescriptor, "rb");
    // After a successful fdopen the stream owns the descriptor and fclose releases it; on failure
    // it is still ours to close.
    if (!lFile) {
        close(lDescriptor);
        return nullptr;
    }
    if (pDevice) *pDevice = static_cast<uint64_t>(lStat.st_dev);
    if (pInode) *pInode = static_cast<uint64_t>(lStat.st_ino);
    return lFile;
}

}  // namespace vynsdk_400
