// Tokenizer of the native file's text form. It cuts the kept text of a block
// (comment lines and nested blocks already removed, each nested block left as
// one marker byte) into field names, values and block markers.
#pragma once

#include <cstdint>
#include <string>

class KVynTokenizer {
public:
    enum EKind {
        kEnd = 0,     // nothing left
        kName = 1,    // a field name (ended by ':')
        kValue = 2,   // a value (ended by ',', a blank, a line end, a marker or the end)
        kMarker = 3   // a nested block
    };

    static constexpr char kMarkerByte = '\x01';

    // pText holds pLength bytes. Marker bytes are those at the sorted offsets
    // pMarkerOffsets (pMarkerCount of them; none when the count is 0, whatever
    // the pointer); with pMarkerCount < 0 every marker byte is one.
    KVynTokenizer(char const* pText, int pLength, int32_t const* pMarkerOffsets = nullptr, int pMarkerCount = -1);

    // The next token; kEnd when the text is used up.
    EKind Next();

    EKind GetKind() const { return mKind; }
    // The token's text (quotes removed), valid until the next call.
    std::string const& GetText() const {
        if (!mMade) {
            mToken.assign(mPieceData, mPieceSize);
            mMade = true;
        }
        return mToken;
    }
    // The same text without a copy: most tokens are one piece of the text
    // (a plain run, or one quoted part), which is lent as it stands. Valid
    // until the next call; not zero-ended.
    char const* GetTextData() const { return mMade ? mToken.data() : mPieceData; }
    size_t GetTextSize() const { return mMade ? mToken.size() : mPieceSize; }
    // True when the token was quoted and its text is empty: an empty value
    // that is kept (an unquoted empty token adds nothing).
    bool IsEmptyQuoted() const { return mQuoted && GetTextSize() == 0; }
    bool IsQuoted() const { return mQuoted; }
    // Index of the token's first and one past its last character (quotes
    // excluded when the token is quoted as a whole), and of its delimiter.
    int GetStart() const { return mStart; }
    int GetEnd() const { return mEnd; }
    int GetDelimiterIndex() const { return mDelimiterIndex; }
    // ':', ',', ' ', '\t', '\n', '\r', the marker byte, or 0 at the end.
    char GetDelimiter() const { return mDelimiter; }
    // For a kMarker token: which marker of the text it is (0 for the first).
    int GetMarkerIndex() const { return mMarkerIndex; }
    int GetPosition() const { return mPos; }

    // From the character after index pIndex, the index of a ':' reached
    // before a double quote, ',', line end, marker or the end; else -1.
    int PeakFieldName(int pIndex) const;

private:
    bool IsMarker(int pIndex) const;
    // The token at mPos when it is one piece of the text with a plain
    // delimiter (most are); false, with nothing changed, otherwise.
    bool OnePieceToken();
    int MarkerIndexAt(int pIndex) const;
    // PeakFieldName for the tokenizer's own scans: every index before the
    // character that ended the last scan has the same answer, so a run of
    // blank-separated words is scanned once, not once per word.
    int PeakFieldNameCached(int pIndex);
    // Adds pCount bytes of the text at pFrom to the token.
    void Append(char const* pFrom, size_t pCount) {
        if (!mMade) {
            if (mPieceData + mPieceSize == pFrom) {
                mPieceSize += pCount;  // the piece goes on (or is the first)
                return;
            }
            if (mPieceData) {
                mToken.assign(mPieceData, mPieceSize);
                mMade = true;
            } else {
                mPieceData = pFrom;
                mPieceSize = pCount;
                return;
            }
        }
        mToken.append(pFrom, pCount);
    }

    char const* mText;
    int mLength;
    int32_t const* mMarkerOffsets;
    int mMarkerCount;
    int mPos;
    EKind mKind;
    // The token: a piece of the text while it is one, else made in mToken.
    char const* mPieceData;
    size_t mPieceSize;
    mutable std::string mToken;
    mutable bool mMade;
    bool mQuoted;
    int mStart;
    int mEnd;
    int mDelimiterIndex;
    char mDelimiter;
    int mMarkerIndex;
    int mMarkersSeen;
    int mPeakFrom;   // the last scan covered (mPeakFrom, mPeakStop]
    int mPeakStop;   // where it stopped: its ':' or the character that ended it
    int mPeakFound;  // its answer
};
