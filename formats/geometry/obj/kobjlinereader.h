// KObjLineReader: whole lines of an OBJ file or material library, of any
// length, read through a buffer that grows to the longest line. A line ends
// at a line feed, a carriage return followed by a line feed, or a lone
// carriage return; the last line counts whether or not an end follows it.
// A UTF-8 byte order mark at the start of the stream is skipped.
//
// KObjLineReader_OpenRegularFile opens a path for reading only when it names
// a regular file: a FIFO or a device is refused without blocking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace vynsdk_400 {

class KObjLineReader {
public:
    KObjLineReader();
    ~KObjLineReader();

    // Reads from the stream's current position; the stream is not owned.
    // The line count starts again at 0.
    void Attach(FILE* pFile);
    void Detach();

    // The next line without its end, valid until the next call. False at
    // the end of the stream (or on a read error, see HadReadError).
    bool NextLine(char const*& pLine, char const*& pLineEnd);

    // The line last returned holds a NUL byte.
    bool LineHasNul();

    // Lines returned so far.
    int64_t GetLineNumber() const { return mLineNumber; }
    bool HadReadError() const { return mReadError; }

private:
    KObjLineReader(KObjLineReader const&) = delete;
    KObjLineReader& operator=(KObjLineReader const&) = delete;

    // Appends what the stream gives after mEnd, growing the buffer when it
    // is full; false when nothing more came.
    bool Fill();

    FILE* mFile;
    std::vector<char> mBuffer;
    // Unconsumed bytes are [mBegin, mEnd); the scan for the line end has
    // looked at [mBegin, mScanned) already.
    size_t mBegin;
    size_t mEnd;
    size_t mScanned;
    bool mAtStart;
    bool mEndOfFile;
    bool mReadError;
    // A carriage return ended the last line at the end of the buffer: a
    // line feed first in the next block belongs to it.
    bool mSkipLineFeed;
    int64_t mLineNumber;
    // Where the line last returned lies in the buffer.
    size_t mLineBegin;
    size_t mLineEnd;
    // The next carriage return and NUL byte at or after a line's start (mEnd
    // when none is left), each found by one scan that serves every line up
    // to it; stale after the buffer moves or grows.
    size_t mReturnAt;
    size_t mNulAt;
    bool mReturnKnown;
    bool mNulKnown;
};

// The path opened for reading ("rb") when it names a regular file, else
// null; never waits on a FIFO. pDevice and pInode, when not null, receive
// the file's identity.
FILE* KObjLineReader_OpenRegularFile(char const* pPath, uint64_t* pDevice = nullptr, uint64_t* pInode = nullptr);

}  // namespace vynsdk_400
