#include "formats/geometry/dxf/kvyndxfpairreader.h"

#include <cstdlib>

#include <sys/stat.h>

namespace vynsdk_400 {

namespace {

// Blanks as the C library's "%s" and "%d" skip them (the line feed never
// reaches here: lines are cut at it).
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses [sign] digits from pText (at most pEnd); false without a digit or
// when the value leaves 32 bits.
bool ParseIntAt(char const* pText, char const* pEnd, int& pValue, bool& pHadDigits) {
    char const* p = pText;
    bool lNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-')) {
        lNegative = *p == '-';
        ++p;
    }
    pHadDigits = p < pEnd && IsDigit(*p);
    if (!pHadDigits) return false;
    int64_t lValue = 0;
    bool lOverflow = false;
    for (; p < pEnd && IsDigit(*p); ++p) {
        if (!lOverflow) {
            lValue = lValue * 10 + (*p - '0');
            if (lValue > static_cast<int64_t>(INT32_MAX) + 1) lOverflow = true;
        }
    }
    if (lNegative) lValue = -lValue;
    if (lOverflow || lValue > INT32_MAX || lValue < INT32_MIN) return false;
    pValue = static_cast<int>(lValue);
    return true;
}

double const kExactPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The plain decimals drawings are made of, converted exactly as strtod does
// (a mantissa below 2^53 and a power of ten a double holds exactly give one
// correctly rounded operation). False, nothing set, for anything else.
bool FastDecimal(char const* p, char const* pEnd, double& pValue) {
    bool lNegative = false;
    if (p < pEnd && (*p == '+' || *p == '-')) {
        lNegative = *p == '-';
        ++p;
    }
    uint64_t lMantissa = 0;
    int lDigits = 0;
    int lExponent = 0;
    bool lAny = false;
    for (; p < pEnd && IsDigit(*p); ++p) {
        lAny = true;
        if (lMantissa == 0 && *p == '0') continue;
        if (++lDigits > 15) return false;
        lMantissa = lMantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (p < pEnd && *p == '.') {
        ++p;
        for (; p < pEnd && IsDigit(*p); ++p) {
            lAny = true;
            --lExponent;
            if (lMantissa == 0 && *p == '0') continue;
            if (++lDigits > 15) return false;
            lMantissa = lMantissa * 10 + static_cast<uint64_t>(*p - '0');
        }
    }
    if (!lAny) return false;
    if (p < pEnd && (*p == 'e' || *p == 'E')) {
        char const* q = p + 1;
        bool lExpNegative = false;
        if (q < pEnd && (*q == '+' || *q == '-')) {
            lExpNegative = *q == '-';
            ++q;
        }
        if (!(q < pEnd && IsDigit(*q))) return false;
        int lValue = 0;
        for (; q < pEnd && IsDigit(*q); ++q) {
            if (lValue > 1000) return false;
            lValue = lValue * 10 + (*q - '0');
        }
        lExponent += lExpNegative ? -lValue : lValue;
        p = q;
    }
    // Anything else in the word (hexadecimal, say) is strtod's to judge.
    if (p != pEnd) return false;
    double lResult = static_cast<double>(lMantissa);
    if (lMantissa != 0) {
        if (lExponent < -22 || lExponent > 22) return false;
        lResult = lExponent < 0 ? lResult / kExactPowers[-lExponent] : lResult * kExactPowers[lExponent];
    }
    pValue = lNegative ? -lResult : lResult;
    return true;
}

}  // namespace

KVynDxfPairReader::KVynDxfPairReader() : mData(nullptr), mSize(0), mPosition(0), mPairsRead(0) {}

KVynDxfPairReader::~KVynDxfPairReader() { Release(); }

void KVynDxfPairReader::Release() {
    free(mData);
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
    mPairsRead = 0;
}

bool KVynDxfPairReader::Load(FILE* pStream) {
    Release();
    if (!pStream) return false;
    // The size when the stream is a plain file, so the text is read in one
    // go; otherwise (or when the size is not known) it grows as it is read.
    size_t lCapacity = 64 * 1024;
    struct stat lStat;
    long const lStart = ftell(pStream);
    if (lStart >= 0 && fstat(fileno(pStream), &lStat) == 0 && S_ISREG(lStat.st_mode) && lStat.st_size > lStart &&
        static_cast<uint64_t>(lStat.st_size - lStart) < static_cast<uint64_t>(SIZE_MAX / 2)) {
        // One byte more: the end is found without growing.
        lCapacity = static_cast<size_t>(lStat.st_size - lStart) + 1;
    }
    size_t lSize = 0;
    char* lData = static_cast<char*>(malloc(lCapacity + 1));
    if (!lData) return false;
    for (;;) {
        if (lSize == lCapacity) {
            if (lCapacity > (SIZE_MAX - 1) / 2) {
                free(lData);
                return false;
            }
            size_t lNewCapacity = lCapacity * 2;
            char* lNew = static_cast<char*>(realloc(lData, lNewCapacity + 1));
            if (!lNew) {
                free(lData);
                return false;
            }
            lData = lNew;
            lCapacity = lNewCapacity;
        }
        size_t lRead = fread(lData + lSize, 1, lCapacity - lSize, pStream);
        lSize += lRead;
        if (lRead == 0) break;
    }
    if (ferror(pStream)) {
        free(lData);
        return false;
    }
    lData[lSize] = '\0';
    mData = lData;
    mSize = lSize;
    return true;
}

bool KVynDxfPairReader::LoadBytes(char const* pData, size_t pSize) {
    Release();
    if (pSize == SIZE_MAX) return false;
    char* lData = static_cast<char*>(malloc(pSize + 1));
    if (!lData) return false;
    if (pSize) memcpy(lData, pData, pSize);
    lData[pSize] = '\0';
    mData = lData;
    mSize = pSize;
    return true;
}

size_t KVynDxfPairReader::LineEnd(size_t pFrom) const {
    void const* lFound = memchr(mData + pFrom, '\n', mSize - pFrom);
    return lFound ? static_cast<size_t>(static_cast<char const*>(lFound) - mData) : mSize;
}

bool KVynDxfPairReader::GetLine(int& pCode, KVynDxfWord& pValue) {
    if (!mData || mPosition >= mSize) return false;
    ++mPairsRead;

    // The code line.
    size_t const lCodeEnd = LineEnd(mPosition);
    if (lCodeEnd >= mSize) {
        mPosition = mSize;
        return false;
    }
    char const* p = mData + mPosition;
    char const* const lCodeStop = mData + lCodeEnd;
    while (p < lCodeStop && IsBlank(*p)) ++p;
    int lCode = 0;
    bool lHadDigits = false;
    if (ParseIntAt(p, lCodeStop, lCode, lHadDigits)) {
        pCode = lCode;
    } else if (lHadDigits) {
        pCode = kUnreadableCode;
    }
    mPosition = lCodeEnd + 1;
    if (mPosition >= mSize) return false;

    // The value line; the last one may end without a line feed.
    size_t const lValueEnd = LineEnd(mPosition);
    char const* q = mData + mPosition;
    char const* const lValueStop = mData + lValueEnd;
    while (q < lValueStop && IsBlank(*q)) ++q;
    char const* lWordEnd = q;
    // A zero byte ends the text of a line, as it does for C strings; blanks
    // inside the value belong to it ("Layer 1"), those after it do not.
    while (lWordEnd < lValueStop && *lWordEnd != '\0') ++lWordEnd;
    while (lWordEnd > q && IsBlank(lWordEnd[-1])) --lWordEnd;
    if (lWordEnd > q) {
        size_t lLength = static_cast<size_t>(lWordEnd - q);
        pValue.mText = q;
        pValue.mLength = lLength > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(lLength);
    }
    mPosition = lValueEnd < mSize ? lValueEnd + 1 : mSize;
    return true;
}

bool KVynDxfPairReader::ParseInt(KVynDxfWord const& pWord, int& pValue) {
    bool lHadDigits = false;
    return ParseIntAt(pWord.mText, pWord.mText + pWord.mLength, pValue, lHadDigits);
}

bool KVynDxfPairReader::ParseDouble(KVynDxfWord const& pWord, double& pValue) {
    if (pWord.mLength == 0) return false;
    if (FastDecimal(pWord.mText, pWord.mText + pWord.mLength, pValue)) return true;
    // The word is followed by a blank, a line end or the text's terminating
    // zero, so strtod cannot read past it.
    char* lEnd = nullptr;
    double lValue = strtod(pWord.mText, &lEnd);
    if (lEnd == pWord.mText) return false;
    pValue = lValue;
    return true;
}

}  // namespace vynsdk_400
