// KVynDxfPairReader: the group-code/value pairs of a text DXF file. The
// whole file is held in memory, so the positions readers remember and seek
// back to are plain offsets, and lines of any length are read whole.
//
// A pair is a code line and a value line. The code is the line's decimal
// number; a line without one leaves the code as it was, and a number outside
// the 32-bit range gives kUnreadableCode, which no reader knows. The value is
// the value line without its leading and trailing blanks (a name may hold
// blanks inside); a blank value line keeps the previous value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kernel/strings/kstring.h"

namespace vynsdk_400 {

// One value: a view into the reader's text, valid while it is loaded.
struct KVynDxfWord {
    char const* mText;
    uint32_t mLength;

    KVynDxfWord() : mText(""), mLength(0) {}
    bool IsEmpty() const { return mLength == 0; }
    bool Is(char const* pText) const {
        size_t lLength = strlen(pText);
        return lLength == mLength && memcmp(mText, pText, lLength) == 0;
    }
    KString ToString() const { return KString(mText, mLength); }
};

class KVynDxfPairReader {
public:
    // A code line whose number does not fit 32 bits.
    static constexpr int kUnreadableCode = INT32_MIN;

    KVynDxfPairReader();
    ~KVynDxfPairReader();

    // Reads the stream from its current position to its end; false (nothing
    // kept) when it cannot be read or memory is short.
    bool Load(FILE* pStream);
    // Takes a copy of the bytes (for tests and in-memory callers).
    bool LoadBytes(char const* pData, size_t pSize);
    void Release();
    bool IsLoaded() const { return mData != nullptr; }
    size_t GetSize() const { return mSize; }
    // The text as loaded (null when nothing is).
    char const* GetData() const { return mData; }

    // The next pair; false when the text ends before a value line (a last
    // value line without a line end still counts).
    bool GetLine(int& pCode, KVynDxfWord& pValue);

    size_t Tell() const { return mPosition; }
    // Clamped to the end of the text.
    void Seek(size_t pPosition) { mPosition = pPosition < mSize ? pPosition : mSize; }
    // Pairs read since loading, seeks back included: the work done.
    uint64_t GetPairsRead() const { return mPairsRead; }

    // Decimal integer at the start of the word (sign allowed, anything after
    // the digits ignored); false for no digits or a value outside 32 bits.
    static bool ParseInt(KVynDxfWord const& pWord, int& pValue);
    // Decimal number at the start of the word, as strtod reads it; false
    // when there is none (pValue unchanged). Infinities and NaN pass: the
    // caller decides what a non-finite value means.
    static bool ParseDouble(KVynDxfWord const& pWord, double& pValue);

private:
    KVynDxfPairReader(KVynDxfPairReader const&) = delete;
    KVynDxfPairReader& operator=(KVynDxfPairReader const&) = delete;

    // The end of the line starting at pFrom (its line feed, or the text's end).
    size_t LineEnd(size_t pFrom) const;

    char* mData;  // mSize bytes and a terminating zero
    size_t mSize;
    size_t mPosition;
    uint64_t mPairsRead;
};

}  // namespace vynsdk_400
