/*
 * Holds a counted, zero-terminated text in an inline buffer or a heap block, with a failed state
 * marked by mData pointing at ksErrorString. Most constructors, assignments and sub-string methods
 * end in AssignCopy, and appends in ConcatInPlace. Both keep the old bytes readable until the new
 * text is complete, so a string can be built from parts of itself. A null text given to a
 * constructor, assignment or append, a length above kMaxLen or a refused allocation there leads to
 * the failed state instead of an exception.
 */
#include "kernel/strings/kstring.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// Both hold an empty text; it is the address in mData that tells an empty string from a failed
// one, so the two must stay separate objects.
char KString::ksNilString[1] = {0};
char KString::ksErrorString[1] = {0};

// Constant-initialised (constexpr default constructor), so it is usable from
// any other file's static initialisers.
KString kStringEmpty;

namespace {

// Handed out by the writable index operator for indexes past the end.
char lsDummyBuffer = 0;

const uint32_t kMaxLen = 0x7FFFFFFFu;  // counts of 2^31 or more are refused

}  // namespace

// ---------------------------------------------------------------- internals

void KString::Init() {
    // Nothing is freed here: a heap block must be saved or handed over before this call, or it
    // leaks.
    mData = ksNilString;
    mLen = 0;
    mAllocLen = 0;
    mCapacity = 0;
}

void KString::FreeBuffer(char*& pOld) {
    // The block is taken before Init overwrites mData. The caller owns pOld and deletes it once
    // nothing reads from it.
    pOld = IsHeap() ? mData : nullptr;
    Init();
}

void KString::FreeBuffer() {
    char* lOld;
    FreeBuffer(lOld);
    delete[] lOld;
}

void KString::Invalidate() {
    FreeBuffer();
    // Set after FreeBuffer, which leaves mData at ksNilString.
    mData = ksErrorString;
}

// Makes room for pLen characters and a terminator without filling them in; returns 0, or 1 on
// failure. The former block comes back in pOld in both cases, and the caller must delete it after
// copying whatever it still needs from there.
int KString::AllocBuffer(unsigned int pLen, char*& pOld) {
    pOld = nullptr;
    if (pLen == 0) {
        FreeBuffer(pOld);
        // The capacity stays 0 here, so the next append takes the allocating path in ConcatInPlace
        // even though mInline is in use.
        mInline[0] = 0;
        mData = mInline;
        return 0;
    }
    if (pLen > kMaxLen) {
        FreeBuffer(pOld);
        mData = ksErrorString;
        return 1;
    }
    FreeBuffer(pOld);
    // The longest inline text has kInlineSize - 2 characters. The limit test above keeps pLen + 1
    // from wrapping.
    if (pLen + 1 <= kInlineSize - 1) {
        mData = mInline;
        mCapacity = kInlineSize - 2;
    } else {
        char* lBlock = new (std::nothrow) char[static_cast<size_t>(pLen) + 1];
        if (!lBlock) {
            mData = ksErrorString;
            return 1;
        }
        mData = lBlock;
        mCapacity = pLen;
    }
    mLen = pLen;
    mAllocLen = pLen;
    mData[pLen] = 0;
    return 0;
}

int KString::AllocBuffer(unsigned int pLen) {
    char* lOld;
    int lResult = AllocBuffer(pLen, lOld);
    delete[] lOld;
    return lResult;
}

// Replaces the text by pLen bytes, which may be part of this very string. No terminator is looked
// for, so the caller must make sure that pBytes holds that many.
int KString::AssignCopy(unsigned int pLen, char const* pBytes) {
    // A source in the inline buffer would lose the byte that the allocation
    // overwrites with the terminator: take it aside first.
    char lAside[kInlineSize];
    if (pLen > 0 && pBytes >= mInline && pBytes < mInline + kInlineSize && pLen <= kInlineSize) {
        memcpy(lAside, pBytes, pLen);
        pBytes = lAside;
    }
    char* lOld;
    int lResult = AllocBuffer(pLen, lOld);
    // The source may lie in the old block, which stays readable until here.
    if (lResult == 0 && pLen > 0) memmove(mData, pBytes, pLen);
    delete[] lOld;
    return lResult;
}

int KString::ConcatCopy(unsigned int pLen1, char const* pBytes1, unsigned int pLen2, char const* pBytes2) {
    uint64_t lTotal = static_cast<uint64_t>(pLen1) + pLen2;
    if (lTotal > kMaxLen) {
        Invalidate();
        return 1;
    }
    // Join aside first: both runs may lie in this string's own buffers.
    char lLocal[kInlineSize];
    char* lJoined = lTotal <= sizeof lLocal ? lLocal : new (std::nothrow) char[static_cast<size_t>(lTotal)];
    if (!lJoined) {
        Invalidate();
        return 1;
    }
    if (pLen1) memcpy(lJoined, pBytes1, pLen1);
    if (pLen2) memcpy(lJoined + pLen1, pBytes2, pLen2);
    int lResult = AssignCopy(static_cast<unsigned int>(lTotal), lJoined);
    if (lJoined != lLocal) delete[] lJoined;
    return lResult;
}

int KString::ConcatInPlace(unsigned int pLen, char const* pBytes) {
    // A failed string stays failed when something is appended to it.
    if (!IsOK()) return 1;
    if (pLen == 0) return 0;
    // Summed in 64 bits because AppendN can pass a length close to 2^32: 10 + 4294967295 would
    // wrap to 9 in 32 bits and pass the limit test.
    uint64_t lNewLen = static_cast<uint64_t>(mLen) + pLen;
    if (lNewLen > kMaxLen) {
        Invalidate();
        return 1;
    }
    // ksNilString and ksErrorString are shared between strings, so writing in place is limited to
    // mInline or an own heap block.
    bool lHasRoom = (mData == mInline || IsHeap()) && lNewLen <= mCapacity;
    if (lHasRoom) {
        // The length was measured before the call, so a string appended to itself does not run on
        // past the terminator overwritten here.
        memmove(mData + mLen, pBytes, pLen);
        mLen = static_cast<uint32_t>(lNewLen);
        mAllocLen = mLen;
        mData[mLen] = 0;
        return 0;
    }
    uint32_t lNew = static_cast<uint32_t>(lNewLen);
    // An empty string has capacity 0, so short results arrive here too; ConcatCopy puts them in
    // mInline instead of a heap block.
    if (lNew + 1 <= kInlineSize - 1) return ConcatCopy(mLen, mData, pLen, pBytes);
    // A heap block with room to spare, so that appending piece by piece stays
    // linear; the text itself is unchanged by this.
    uint64_t lCapacity = lNewLen + lNewLen / 2;
    // A new length of 100 reserves 150, so the next 50 characters fit without another block.
    // Cutting to kMaxLen still leaves room for the text, as lNewLen has passed the limit test.
    if (lCapacity > kMaxLen) lCapacity = kMaxLen;
    char* lBlock = new (std::nothrow) char[static_cast<size_t>(lCapacity) + 1];
    if (!lBlock) {
        Invalidate();
        return 1;
    }
    memcpy(lBlock, mData, mLen);
    memcpy(lBlock + mLen, pBytes, pLen);  // the old buffer is still intact
    lBlock[lNew] = 0;
    // This resets mLen and mCapacity as well, so it must follow the copies above and precede the
    // assignments below.
    FreeBuffer();
    mData = lBlock;
    mLen = lNew;
    mAllocLen = lNew;
    mCapacity = static_cast<uint32_t>(lCapacity);
    return 0;
}

// Copies up to pCount characters from pStart into pDest. For "abcdef", start 4 and count 10 are
// cut to 2 characters, "ef". A start equal to the length gives an empty text; a start beyond it,
// or a failed source, makes pDest failed.
int KString::AllocCopy(KString& pDest, unsigned int pCount, unsigned int pStart) const {
    if (!IsOK() || pCount > kMaxLen || pStart > mLen) {
        pDest.Invalidate();
        return 1;
    }
    if (pCount > mLen - pStart) pCount = mLen - pStart;
    return pDest.AssignCopy(pCount, mData + pStart);
}

bool KString::IsIn(char pChar, char const* pSet) {
    // strchr matches the terminator when asked for 0, so without this test a zero byte in the text
    // would count as a delimiter.
    if (!pSet || pChar == 0) return false;
    return strchr(pSet, pChar) != nullptr;
}

void KString::AssignNumber(char const* pFormat, double pValue) {
    char lText[kInlineSize];
    // snprintf returns the length of the full text even when it had to cut it, so this one call
    // also gives the size to allocate: 1e300 with "%f" needs 308 characters.
    int lLen = snprintf(lText, sizeof lText, pFormat, pValue);
    if (lLen < 0) {
        Invalidate();
    } else if (static_cast<unsigned int>(lLen) < sizeof lText) {
        AssignCopy(static_cast<unsigned int>(lLen), lText);
    } else if (AllocBuffer(static_cast<unsigned int>(lLen)) == 0) {
        // Huge magnitudes print longer than the local text; print again in place.
        snprintf(mData, static_cast<size_t>(lLen) + 1, pFormat, pValue);
    }
}

// ------------------------------------------------- construction, assignment

KString::KString(KString const& pOther) : KString() {
    // Copying the zero length of a failed string would turn it into an ordinary empty one, so the
    // failure is passed on explicitly.
    if (!pOther.IsOK()) {
        mData = ksErrorString;
    } else {
        AssignCopy(pOther.mLen, pOther.mData);
    }
}

KString::KString(KString&& pOther) noexcept : KString() {
    *this = static_cast<KString&&>(pOther);
}

KString::KString(char const* pText) : KString() {
    if (!pText) {
        mData = ksErrorString;
    } else {
        // Counting stops at 2^31, one past the limit: a longer text still fits the cast, and
        // AllocBuffer then refuses it.
        AssignCopy(static_cast<unsigned int>(strnlen(pText, kMaxLen + 1ull)), pText);
    }
}

KString::KString(char const* pText, unsigned int pCount) : KString() {
    if (!pText) {
        mData = ksErrorString;
    } else {
        // The count is taken as given, zero bytes included, unlike Copy and AppendN, which stop at
        // a terminator.
        AssignCopy(pCount, pText);
    }
}

KString::KString(char pChar, unsigned int pCount) : KString() {
    if (AllocBuffer(pCount) == 0 && pCount > 0) memset(mData, pChar, pCount);
}

KString::KString(int pValue) : KString() {
    char lText[16];
    // The longest result, -2147483648, takes 12 bytes with its terminator.
    int lLen = snprintf(lText, sizeof lText, "%d", pValue);
    AssignCopy(static_cast<unsigned int>(lLen), lText);
}

KString::KString(float pValue) : KString() {
    // "%f" prints six decimals: 0.5 becomes "0.500000" and 1e-7 becomes "0.000000".
    AssignNumber("%f", static_cast<double>(pValue));
}

KString::KString(double pValue) : KString() {
    AssignNumber("%f", pValue);
}

KString::~KString() {
    FreeBuffer();
}

KString& KString::operator=(KString const& pOther) {
    if (this == &pOther) return *this;
    if (!pOther.IsOK()) {
        Invalidate();
    } else {
        AssignCopy(pOther.mLen, pOther.mData);
    }
    return *this;
}

KString& KString::operator=(KString&& pOther) noexcept {
    if (this == &pOther) return *this;
    // A heap block changes hands and leaves the source empty. Inline text lies inside the source
    // object, so it is copied instead and the source keeps it.
    if (pOther.IsHeap()) {
        FreeBuffer();
        mData = pOther.mData;
        mLen = pOther.mLen;
        mAllocLen = pOther.mAllocLen;
        mCapacity = pOther.mCapacity;
        // Init rather than FreeBuffer, because the block now belongs to this string.
        pOther.Init();
    } else {
        *this = static_cast<KString const&>(pOther);
    }
    return *this;
}

KString& KString::operator=(char const* pText) {
    if (!pText) {
        Invalidate();
    } else {
        AssignCopy(static_cast<unsigned int>(strnlen(pText, kMaxLen + 1ull)), pText);
    }
    return *this;
}

KString& KString::operator=(char pChar) {
    AssignCopy(1, &pChar);
    return *this;
}

KString& KString::operator=(int pValue) {
    return *this = KString(pValue);
}

KString& KString::operator=(float pValue) {
    AssignNumber("%f", static_cast<double>(pValue));
    return *this;
}

KString& KString::operator=(double pValue) {
    AssignNumber("%f", pValue);
    return *this;
}

KString& KString::Copy(int pCount, char const* pText) {
    if (!pText || pCount < 0) {
        Invalidate();
    } else {
        // Stops at the terminator or at pCount, whichever comes first: a count of 3 takes "abc"
        // from "abcdef".
        AssignCopy(static_cast<unsigned int>(strnlen(pText, static_cast<size_t>(pCount))), pText);
    }
    return *this;
}

KString& KString::Empty() {
    // Also ends the failed state, which appending cannot do.
    FreeBuffer();
    return *this;
}

// ------------------------------------------------------------------ appending

KString& KString::operator+=(KString const& pOther) {
    // Failure spreads: appending a failed string discards the text held here.
    if (!pOther.IsOK()) {
        Invalidate();
    } else {
        ConcatInPlace(pOther.mLen, pOther.mData);
    }
    return *this;
}

KString& KString::operator+=(char const* pText) {
    if (!pText) {
        Invalidate();
    } else {
        ConcatInPlace(static_cast<unsigned int>(strnlen(pText, kMaxLen + 1ull)), pText);
    }
    return *this;
}

KString& KString::Append(char const* pText) {
    return *this += pText;
}

KString& KString::AppendN(char const* pText, unsigned int pCount) {
    // A count of 0 puts the string in the failed state, whereas += with an empty text leaves it
    // unchanged.
    if (!pText || pCount == 0) {
        Invalidate();
    } else {
        ConcatInPlace(static_cast<unsigned int>(strnlen(pText, pCount)), pText);
    }
    return *this;
}

KString& KString::operator+=(char pChar) {
    ConcatInPlace(1, &pChar);
    return *this;
}

KString& KString::operator+=(int pValue) {
    return *this += KString(pValue);
}

KString& KString::operator+=(float pValue) {
    return *this += KString(pValue);
}

KString operator+(KString const& pLeft, KString const& pRight) {
    KString lResult(pLeft);
    lResult += pRight;
    return lResult;
}

KString operator+(KString const& pLeft, char pRight) {
    return pLeft + KString(pRight, 1u);
}

KString operator+(KString const& pLeft, char const* pRight) {
    // A null pRight makes a failed KString, and the sum is then failed too.
    return pLeft + KString(pRight);
}

KString operator+(KString const& pLeft, int pRight) {
    return pLeft + KString(pRight);
}

KString operator+(KString const& pLeft, float pRight) {
    return pLeft + KString(pRight);
}

// --------------------------------------------------------------------- access

char& KString::operator[](unsigned int pIndex) {
    // Index mLen goes to the dummy as well, so a caller cannot overwrite the terminator. The dummy
    // is zeroed on each such access because an earlier caller may have written to it.
    if (pIndex < mLen) return mData[pIndex];
    lsDummyBuffer = 0;
    return lsDummyBuffer;
}

char KString::operator[](unsigned int pIndex) const {
    return pIndex < mLen ? mData[pIndex] : 0;
}

// ------------------------------------------------------------------ searching

int KString::Find(char pChar, unsigned int pStart) const {
    // A start past the end is moved onto the terminator, so the search sees an empty rest; looking
    // for the character 0 matches there and gives mLen.
    if (pStart > mLen) pStart = mLen;
    char const* lHit = strchr(mData + pStart, pChar);
    return lHit ? static_cast<int>(lHit - mData) : -1;
}

int KString::ReverseFind(char pChar) const {
    char const* lHit = strrchr(mData, pChar);
    return lHit ? static_cast<int>(lHit - mData) : -1;
}

int KString::Find(char const* pPattern, unsigned int pStart) const {
    // Null counts as found at 0, whatever pStart is.
    if (!pPattern) return 0;
    if (pStart > mLen) pStart = mLen;
    char const* lHit = strstr(mData + pStart, pPattern);
    return lHit ? static_cast<int>(lHit - mData) : -1;
}

int KString::FindOneOf(char const* pSet, unsigned int pStart) const {
    if (!pSet || !*pSet) return -1;
    if (pStart > mLen) pStart = mLen;
    char const* lHit = strpbrk(mData + pStart, pSet);
    return lHit ? static_cast<int>(lHit - mData) : -1;
}

bool KString::FindAndReplace(char const* pSearch, char const* pReplacement, unsigned int pStart) {
    if (!pSearch || !pReplacement) return false;
    int lPos = Find(pSearch, pStart);
    // Occurrences from byte 4096 on have always been refused; callers rely on it.
    if (lPos < 0 || lPos >= 4096) return false;
    size_t lSearchLen = strlen(pSearch);
    // Replaces one occurrence: in "a-b-c", "-" by "+" gives lPos 1 and lAfter 2, so "a", "+" and
    // "b-c" are joined. The result is built aside because both arguments may point into this text.
    size_t lAfter = static_cast<size_t>(lPos) + lSearchLen;
    std::string lResult;
    lResult.reserve(mLen + strlen(pReplacement));
    lResult.append(mData, static_cast<size_t>(lPos));
    lResult.append(pReplacement);
    lResult.append(mData + lAfter, mLen - lAfter);
    if (lResult.size() > kMaxLen) return false;
    AssignCopy(static_cast<unsigned int>(lResult.size()), lResult.data());
    return true;
}

// --------------------------------------------------------------------- tokens

int KString::GetTokenCount(char const* pDelimiters) const {
    int lCount = 0;
    bool lInToken = false;
    for (uint32_t i = 0; i < mLen; ++i) {
        bool lDelimiter = IsIn(mData[i], pDelimiters);
        // A token is counted where text follows a delimiter or the start, so runs of delimiters
        // produce no empty tokens: "a,,b," has 2 with ",". Null delimiters make a non-empty text
        // one token.
        if (!lDelimiter && !lInToken) ++lCount;
        lInToken = !lDelimiter;
    }
    return lCount;
}

KString KString::GetToken(int pIndex, char const* pDelimiters) const {
    KString lResult;
    if (pIndex < 0 || pIndex >= GetTokenCount(pDelimiters)) return lResult;
    int lToken = -1;
    uint32_t i = 0;
    while (i < mLen) {
        if (IsIn(mData[i], pDelimiters)) {
            ++i;
            continue;
        }
        uint32_t lStart = i;
        while (i < mLen && !IsIn(mData[i], pDelimiters)) ++i;
        // Numbered as GetTokenCount counts: in "a,,b,", token 1 starts at index 3 and is "b".
        if (++lToken == pIndex) {
            lResult.AssignCopy(i - lStart, mData + lStart);
            break;
        }
    }
    return lResult;
}

// ----------------------------------------------------------------- comparison

int KString::Compare(char const* pText) const {
    // Null compares as an empty text, and so does a failed string, whose mData points at a zero
    // byte.
    return strcmp(mData, pText ? pText : "");
}

int KString::CompareNoCase(char const* pText) const {
    // Byte by byte, as strcmp of the two upper-cased copies would answer.
    unsigned char const* lA = reinterpret_cast<unsigned char const*>(mData);
    unsigned char const* lB = reinterpret_cast<unsigned char const*>(pText ? pText : "");
    for (;; ++lA, ++lB) {
        int lCa = static_cast<unsigned char>(toupper(*lA));
        int lCb = static_cast<unsigned char>(toupper(*lB));
        if (lCa != lCb) return lCa - lCb;
        // When just one text has ended, the line above has already returned, so neither pointer
        // runs past its terminator.
        if (lCa == 0) return 0;
    }
}

// ------------------------------------------------- sub-strings and transforms

KString KString::Mid(unsigned int pStart, unsigned int pCount) const {
    KString lResult;
    // A count beyond the end is clipped, but one above kMaxLen or a start past the end gives a
    // failed string. Left and Right inherit this.
    AllocCopy(lResult, pCount, pStart);
    return lResult;
}

KString KString::Mid(unsigned int pStart) const {
    return Mid(pStart, mLen);
}

KString KString::Left(unsigned int pCount) const {
    return Mid(0, pCount);
}

KString KString::Right(unsigned int pCount) const {
    // For "abc", a count of 2 starts at 1 and gives "bc"; a count of 5 starts at 0 and AllocCopy
    // clips it to the whole text.
    return Mid(pCount <= mLen ? mLen - pCount : 0, pCount);
}

KString KString::Upper() const {
    // The copy has its own buffer, so it can be changed in place. A failed string has length 0, so
    // the loop is skipped and the result stays failed.
    KString lResult(*this);
    for (uint32_t i = 0; i < lResult.mLen; ++i) {
        lResult.mData[i] = static_cast<char>(toupper(static_cast<unsigned char>(lResult.mData[i])));
    }
    return lResult;
}

KString KString::Lower() const {
    KString lResult(*this);
    for (uint32_t i = 0; i < lResult.mLen; ++i) {
        lResult.mData[i] = static_cast<char>(tolower(static_cast<unsigned char>(lResult.mData[i])));
    }
    return lResult;
}

KString KString::Reverse() const {
    KString lResult(*this);
    // j is one past the right-hand character, so an empty text cannot underflow it. With 5
    // characters, 0 and 4 then 1 and 3 are swapped, and the middle one stays.
    for (uint32_t i = 0, j = lResult.mLen; i + 1 < j; ++i, --j) {
        char lTmp = lResult.mData[i];
        lResult.mData[i] = lResult.mData[j - 1];
        lResult.mData[j - 1] = lTmp;
    }
    return lResult;
}

KString KString::Pad(PaddingType pType, unsigned int pWidth, char pFill) const {
    // A text longer than pWidth is cut to it, so the result is pWidth long unless it fails or
    // pType is unknown.
    KString lCut = Left(pWidth);
    if (!lCut.IsOK()) return lCut;
    int64_t lExtra = static_cast<int64_t>(pWidth) - static_cast<int64_t>(lCut.mLen);
    if (lExtra <= 0) return lCut;
    unsigned int lK = static_cast<unsigned int>(lExtra);
    switch (pType) {
        case ePadRight:
            return lCut + KString(pFill, lK);
        case ePadLeft:
            return KString(pFill, lK) + lCut;
        case ePadBoth:
            // An odd remainder goes to the right: "ab" padded to 5 with '*' has 3 to add, 1 before
            // and 2 after, giving "*ab**".
            return KString(pFill, lK / 2) + lCut + KString(pFill, lK - lK / 2);
        default:
            return lCut;
    }
}

KString KString::UnPad(PaddingType pType) const {
    if (!IsOK()) return *this;
    uint32_t lBegin = 0;
    uint32_t lEnd = mLen;
    // Types other than the two one-sided ones trim both ends. The loops stop when lBegin and lEnd
    // meet, so a text of white space alone becomes empty.
    if (pType != ePadLeft) {
        while (lEnd > lBegin && isspace(static_cast<unsigned char>(mData[lEnd - 1]))) --lEnd;
    }
    if (pType != ePadRight) {
        while (lBegin < lEnd && isspace(static_cast<unsigned char>(mData[lBegin]))) ++lBegin;
    }
    return KString(mData + lBegin, lEnd - lBegin);
}

KString KString::ConvertToUnix() const {
    std::string lOut;
    lOut.reserve(mLen);
    for (uint32_t i = 0; i < mLen; ++i) {
        // A '\r' not followed by '\n' is kept: "a\r\r\nb" becomes "a\r\nb".
        if (mData[i] == '\r' && i + 1 < mLen && mData[i + 1] == '\n') {
            lOut += '\n';
            ++i;
        } else {
            lOut += mData[i];
        }
    }
    // The output cannot be longer than the input, so it needs no limit test as in
    // ConvertToWindows.
    return KString(lOut.data(), static_cast<unsigned int>(lOut.size()));
}

KString KString::ConvertToWindows() const {
    std::string lOut;
    lOut.reserve(mLen);
    for (uint32_t i = 0; i < mLen; ++i) {
        // A '\n' already preceded by '\r' gets no second one, so converting twice gives the same
        // text as converting once.
        if (mData[i] == '\n' && !(i > 0 && mData[i - 1] == '\r')) lOut += '\r';
        lOut += mData[i];
    }
    // Too long a result comes back as an empty string, not a failed one.
    if (lOut.size() > kMaxLen) return KString();
    return KString(lOut.data(), static_cast<unsigned int>(lOut.size()));
}

// ------------------------------------------------------------- free function

void UTF8_to_ANSI(char const* pSource, char* pDest, int pSize, char pReplacement) {
    if (pSize <= 0 || !pDest) return;
    int lWritten = 0;
    unsigned char const* lSrc = reinterpret_cast<unsigned char const*>(pSource ? pSource : "");
    while (*lSrc != 0 && lWritten < pSize - 1) {
        // A byte with its top two bits set starts a multi-byte sequence. It becomes one
        // pReplacement and the bytes of the form 10xxxxxx after it are skipped, so C3 A9 gives a
        // single character.
        if ((*lSrc & 0xC0) == 0xC0) {
            pDest[lWritten++] = pReplacement;
            ++lSrc;
            while ((*lSrc & 0xC0) == 0x80) ++lSrc;
        } else {
            pDest[lWritten++] = static_cast<char>(*lSrc++);
        }
    }
    // The loop stops at pSize - 1 characters, which keeps this byte inside the buffer; a longer
    // text is cut.
    pDest[lWritten] = 0;
}
