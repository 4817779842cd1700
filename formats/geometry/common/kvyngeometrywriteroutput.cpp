/*
 * Gathers text and numbers in a memory block and hands it to a C stream in large writes. The Put
 * methods append at mBuffered and call Flush when the next piece does not fit; Finish and Close
 * flush what is left. Numbers are formatted straight into the space Reserve returns.
 */
#include "formats/geometry/common/kvyngeometrywriteroutput.h"

#include <charconv>
#include <cstring>

namespace vynsdk_400 {

namespace {

// Output is gathered in blocks of this size before it reaches the stream.
size_t const kBufferSize = 1 << 16;
// Room for any int64_t.
size_t const kLongestInt = 24;

}  // namespace

KVynGeometryWriterOutput::KVynGeometryWriterOutput()
    : mFile(nullptr), mFailed(false), mBuffer(kBufferSize), mBuffered(0) {}

KVynGeometryWriterOutput::~KVynGeometryWriterOutput() { Close(); }

bool KVynGeometryWriterOutput::Open(char const* pName) {
    mFile = pName && *pName ? fopen(pName, "w") : nullptr;
    if (!mFile) return false;
    mFailed = false;
    return true;
}

bool KVynGeometryWriterOutput::Close() {
    bool lClosed = true;
    if (mFile) {
        // A failure Finish reported already is not reported again.
        mFailed = false;
        Flush();
        lClosed = fclose(mFile) == 0 && !mFailed;
        mFile = nullptr;
    }
    mBuffered = 0;
    mFailed = false;
    return lClosed;
}

bool KVynGeometryWriterOutput::Finish() {
    Flush();
    if (fflush(mFile) != 0 || ferror(mFile)) mFailed = true;
    return !mFailed;
}

// The pointer holds only until the next call that writes or reserves, since a flush restarts the
// buffer and a resize may move it. Flushing first means a resize has no pending bytes to keep.
char* KVynGeometryWriterOutput::Reserve(size_t pLength) {
    if (mBuffered + pLength > mBuffer.size()) {
        Flush();
        if (pLength > mBuffer.size()) mBuffer.resize(pLength);
    }
    return mBuffer.data() + mBuffered;
}

void KVynGeometryWriterOutput::Put(char const* pText, size_t pLength) {
    if (mBuffered + pLength > mBuffer.size()) {
        Flush();
        // Text longer than the whole buffer goes directly to the file, after the flush so that the
        // order is kept.
        if (pLength > mBuffer.size()) {
            if (!mFile || fwrite(pText, 1, pLength, mFile) != pLength) mFailed = true;
            return;
        }
    }
    std::memcpy(mBuffer.data() + mBuffered, pText, pLength);
    mBuffered += pLength;
}

void KVynGeometryWriterOutput::Put(char const* pText) { Put(pText, std::strlen(pText)); }

void KVynGeometryWriterOutput::PutInt(int64_t pValue) {
    char* const lStart = Reserve(kLongestInt);
    mBuffered += static_cast<size_t>(std::to_chars(lStart, lStart + kLongestInt, pValue).ptr - lStart);
}

void KVynGeometryWriterOutput::PutDouble(double pValue) {
    char* const lStart = Reserve(kLongestNumber);
    mBuffered += static_cast<size_t>(FormatDouble(lStart, pValue) - lStart);
}

void KVynGeometryWriterOutput::Flush() {
    if (mBuffered == 0) return;
    if (!mFile || fwrite(mBuffer.data(), 1, mBuffered, mFile) != mBuffered) mFailed = true;
    // The bytes are dropped even when the write failed, so the buffer stays usable.
    mBuffered = 0;
}

char* KVynGeometryWriterOutput::FormatDouble(char* pOut, double pValue) {
    std::to_chars_result const lEnd = std::to_chars(pOut, pOut + kLongestNumber, pValue, std::chars_format::fixed, 6);
    // The longest result, a negative 309-digit number with six decimals, takes 317 characters. On
    // an error PutDouble sees a length of 0 and adds nothing.
    return lEnd.ec == std::errc() ? lEnd.ptr : pOut;
}

}  // namespace vynsdk_400
