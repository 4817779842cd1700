#include "kernel/vyn/kvyntokenizer.h"

#include <algorithm>
#include <cstring>

namespace {

// Bytes that end a run of plain token characters (a constant table: no
// initialisation at start-up).
struct TokenStops {
    bool mStop[256];
};

constexpr TokenStops MakeTokenStops() {
    TokenStops lStops{};
    for (char lChar : {'"', ',', ':', '\n', '\r', ' ', '\t', KVynTokenizer::kMarkerByte})
        lStops.mStop[static_cast<unsigned char>(lChar)] = true;
    return lStops;
}

constexpr TokenStops kStops = MakeTokenStops();

}  // namespace

KVynTokenizer::KVynTokenizer(char const* pText, int pLength, int32_t const* pMarkerOffsets, int pMarkerCount)
    : mText(pText ? pText : ""),
      mLength(pText && pLength > 0 ? pLength : 0),
      mMarkerOffsets(pMarkerOffsets),
      // An empty list (whose data may well be null) still means "no marker":
      // a marker byte the file itself holds is text then.
      mMarkerCount(pMarkerCount < 0 ? -1 : (pMarkerOffsets ? pMarkerCount : 0)),
      mPos(0),
      mKind(kEnd),
      mPieceData(nullptr),
      mPieceSize(0),
      mMade(false),
      mQuoted(false),
      mStart(0),
      mEnd(0),
      mDelimiterIndex(0),
      mDelimiter(0),
      mMarkerIndex(-1),
      mMarkersSeen(0),
      mPeakFrom(-1),
      mPeakStop(-1),
      mPeakFound(-1) {}

int KVynTokenizer::MarkerIndexAt(int pIndex) const {
    if (mMarkerCount < 0) return mMarkersSeen;
    int32_t const* lEnd = mMarkerOffsets + mMarkerCount;
    int32_t const* lFound = std::lower_bound(mMarkerOffsets, lEnd, pIndex);
    return (lFound != lEnd && *lFound == pIndex) ? static_cast<int>(lFound - mMarkerOffsets) : -1;
}

bool KVynTokenizer::IsMarker(int pIndex) const {
    if (mText[pIndex] != kMarkerByte) return false;
    // A marker byte that came from the file itself is ordinary text.
    return mMarkerCount < 0 || MarkerIndexAt(pIndex) >= 0;
}

int KVynTokenizer::PeakFieldName(int pIndex) const {
    for (int i = pIndex + 1; i < mLength; ++i) {
        char lChar = mText[i];
        if (lChar == ':') return i;
        if (lChar == '"' || lChar == ',' || lChar == '\n' || lChar == '\r' || IsMarker(i)) return -1;
    }
    return -1;
}

int KVynTokenizer::PeakFieldNameCached(int pIndex) {
    if (pIndex >= mPeakFrom && pIndex < mPeakStop) return mPeakFound;
    int i = pIndex + 1;
    for (; i < mLength; ++i) {
        char lChar = mText[i];
        if (lChar == ':' || lChar == '"' || lChar == ',' || lChar == '\n' || lChar == '\r' || IsMarker(i)) break;
    }
    mPeakFrom = pIndex;
    mPeakStop = i;
    mPeakFound = (i < mLength && mText[i] == ':') ? i : -1;
    return mPeakFound;
}

#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline bool KVynTokenizer::OnePieceToken() {
    // What the general walk below makes of a plain run, or of one quoted
    // part, followed by the end, ',', ':' or a line end (a quoted part also
    // by a blank); anything else is left to it.
    int lFrom = mPos;
    int lStop;
    bool lQuoted = mText[lFrom] == '"';
    if (lQuoted) {
        char const* lClose =
            static_cast<char const*>(std::memchr(mText + lFrom + 1, '"', static_cast<size_t>(mLength - lFrom - 1)));
        if (!lClose) return false;
        lStop = static_cast<int>(lClose - mText) + 1;
    } else {
        lStop = lFrom;
        while (lStop < mLength && !kStops.mStop[static_cast<unsigned char>(mText[lStop])]) ++lStop;
    }
    char lDelimiter = lStop < mLength ? mText[lStop] : 0;
    switch (lDelimiter) {
        case 0:
            if (lStop < mLength) return false;
            break;
        case ',':
        case ':':
        case '\n':
        case '\r': break;
        case ' ':
        case '\t':
            if (!lQuoted) return false;  // unquoted words may go on to a ':'
            break;
        default: return false;
    }
    mKind = lDelimiter == ':' ? kName : kValue;
    mQuoted = lQuoted;
    mDelimiterIndex = lStop;
    mDelimiter = lDelimiter;
    mPos = lStop < mLength ? lStop + 1 : lStop;
    if (lQuoted) {
        mPieceData = mText + lFrom + 1;
        mPieceSize = static_cast<size_t>(lStop - lFrom - 2);
        mStart = lFrom + 1;
        mEnd = lStop - 1;
    } else {
        mPieceData = mText + lFrom;
        mPieceSize = static_cast<size_t>(lStop - lFrom);
        mEnd = lStop;
    }
    return true;
}

KVynTokenizer::EKind KVynTokenizer::Next() {
    mPieceData = nullptr;
    mPieceSize = 0;
    mMade = false;
    mQuoted = false;
    mMarkerIndex = -1;
    while (mPos < mLength) {
        char lChar = mText[mPos];
        if (lChar != ' ' && lChar != '\t' && lChar != '\n' && lChar != '\r') break;
        ++mPos;
    }
    mStart = mEnd = mDelimiterIndex = mPos;
    mDelimiter = 0;
    if (mPos >= mLength) return mKind = kEnd;

    if (mText[mPos] == kMarkerByte && IsMarker(mPos)) {
        mMarkerIndex = MarkerIndexAt(mPos);
        ++mMarkersSeen;
        mDelimiter = kMarkerByte;
        ++mPos;
        return mKind = kMarker;
    }

    if (OnePieceToken()) return mKind;

    bool lInQuote = false;
    bool lWhollyQuoted = mText[mPos] == '"';
    int lQuoteClose = -1;
    int i = mPos;
    mKind = kValue;
    for (;;) {
        if (i >= mLength) {
            mDelimiterIndex = i;
            mDelimiter = 0;
            mPos = i;
            break;
        }
        if (lInQuote) {
            // Everything up to the closing quote is text.
            char const* lClose = static_cast<char const*>(std::memchr(mText + i, '"', static_cast<size_t>(mLength - i)));
            int lStop = lClose ? static_cast<int>(lClose - mText) : mLength;
            Append(mText + i, static_cast<size_t>(lStop - i));
            i = lStop;
            if (lClose) {
                lInQuote = false;
                lQuoteClose = i;
                ++i;
            }
            continue;
        }
        // A run of plain characters goes in at once.
        int lRun = i;
        while (lRun < mLength && !kStops.mStop[static_cast<unsigned char>(mText[lRun])]) ++lRun;
        if (lRun > i) {
            if (lQuoteClose >= 0) lWhollyQuoted = false;  // text after the closing quote
            Append(mText + i, static_cast<size_t>(lRun - i));
            i = lRun;
            continue;
        }
        char lChar = mText[i];
        if (lChar == '"') {
            if (mQuoted) lWhollyQuoted = false;  // a second quoted part
            lInQuote = true;
            mQuoted = true;
            ++i;
            continue;
        }
        if (lChar == kMarkerByte) {
            if (IsMarker(i)) {
                // The marker is the next token.
                mDelimiterIndex = i;
                mDelimiter = kMarkerByte;
                mPos = i;
                break;
            }
            // A marker byte that came from the file itself is text.
            if (lQuoteClose >= 0) lWhollyQuoted = false;
            Append(mText + i, 1);
            ++i;
            continue;
        }
        if (lChar == ',' || lChar == ':' || lChar == '\n' || lChar == '\r') {
            if (lChar == ':') mKind = kName;
            mDelimiterIndex = i;
            mDelimiter = lChar;
            mPos = i + 1;
            break;
        }
        // A blank or a tab.
        // Unquoted words up to a ':' on the same line form one name.
        int lColon = mQuoted ? -1 : PeakFieldNameCached(i);
        if (lColon >= 0) {
            Append(mText + i, static_cast<size_t>(lColon - i));
            mKind = kName;
            i = lColon;
            mDelimiterIndex = i;
            mDelimiter = ':';
            mPos = i + 1;
            break;
        }
        mDelimiterIndex = i;
        mDelimiter = lChar;
        mPos = i + 1;
        break;
    }
    if (lWhollyQuoted && mQuoted) {
        mStart = mStart + 1;
        mEnd = lQuoteClose >= 0 ? lQuoteClose : mDelimiterIndex;
    } else {
        mEnd = mDelimiterIndex;
    }
    return mKind;
}
