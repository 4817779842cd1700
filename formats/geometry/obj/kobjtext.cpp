/*
 * Scans words, numbers and face corners out of a line given as a range, without copying it or
 * needing a terminator. Callers pass a cursor that a successful read moves past what it took.
 * Doubles and corners have a quick one-pass reader for the common forms; it declines whatever it
 * cannot read exactly, and a fuller conversion takes over from the same starting point. That works
 * because the quick readers write their results only once the whole form has been accepted.
 */
#include "formats/geometry/obj/kobjtext.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/base/kfromchars.h"

namespace vynsdk_400 {

// The second loop stops at the moved pBegin, so a range of blanks ends up empty rather than
// reversed.
void KObjText_Trim(char const*& pBegin, char const*& pEnd) {
    while (pBegin < pEnd && KObjText_IsBlank(*pBegin)) ++pBegin;
    while (pEnd > pBegin && KObjText_IsBlank(pEnd[-1])) --pEnd;
}

bool KObjText_NextWord(char const*& pCursor, char const* pEnd, char const*& pWord, char const*& pWordEnd) {
    char const* lAt = pCursor;
    while (lAt < pEnd && KObjText_IsBlank(*lAt)) ++lAt;
    if (lAt >= pEnd) {
        // The cursor goes to the end even on failure, so a caller's loop finds nothing more; word
        // and word end keep their old values.
        pCursor = pEnd;
        return false;
    }
    pWord = lAt;
    while (lAt < pEnd && !KObjText_IsBlank(*lAt)) ++lAt;
    pWordEnd = lAt;
    pCursor = lAt;
    return true;
}

// pBegin is this function's own copy and serves as the cursor; the caller's pointer stays put.
int KObjText_CountWords(char const* pBegin, char const* pEnd) {
    int lCount = 0;
    char const* lWord;
    char const* lWordEnd;
    while (KObjText_NextWord(pBegin, pEnd, lWord, lWordEnd)) ++lCount;
    return lCount;
}

bool KObjText_ReadInteger(char const*& pCursor, char const* pEnd, int64_t& pValue) {
    char const* lAt = pCursor;
    while (lAt < pEnd && KObjText_IsBlank(*lAt)) ++lAt;
    bool lNegative = false;
    if (lAt < pEnd && (*lAt == '-' || *lAt == '+')) {
        lNegative = *lAt == '-';
        ++lAt;
    }
    if (lAt >= pEnd || *lAt < '0' || *lAt > '9') return false;
    int64_t lValue = 0;
    // The bound leaves room for one more digit: a value up to (limit - 9) / 10 times ten plus 9
    // cannot pass the limit. Once saturated, the value is above that bound, so each further digit
    // leaves it at the limit.
    for (; lAt < pEnd && *lAt >= '0' && *lAt <= '9'; ++lAt) {
        // Saturating: the digits are still consumed.
        lValue = lValue <= (kObjIntegerLimit - 9) / 10 ? lValue * 10 + (*lAt - '0') : kObjIntegerLimit;
    }
    pValue = lNegative ? -lValue : lValue;
    pCursor = lAt;
    return true;
}

namespace {

// Digits at pAt, at most 18 of them (no saturation to mind); false without.
bool ReadPlainDigits(char const*& pAt, char const* pEnd, int64_t& pValue) {
    char const* const lStart = pAt;
    int64_t lValue = 0;
    // The cast turns characters below '0' into large values ('/' becomes 255), so one comparison
    // tests both ends of the digit range.
    while (pAt < pEnd && static_cast<unsigned char>(*pAt - '0') < 10) {
        // A nineteenth digit makes the read fail; 18 digits stay below 10^18 and fit in 64 bits.
        if (pAt - lStart == 18) return false;
        lValue = lValue * 10 + (*pAt - '0');
        ++pAt;
    }
    pValue = lValue;
    return pAt != lStart;
}

// The plain decimal forms files are full of ("-12.5", "3", "1.25e-3"),
// read in one pass: false, nothing read, for any other form or when the
// value cannot be had exactly this way. A mantissa of at most 2^53 and a
// power of ten of at most 1e22 are both exact doubles, so one
// multiplication or division rounds the result once, correctly, as the
// full conversion does. Where the arithmetic is carried in a wider format
// (x87) that one rounding is not guaranteed and only integers are taken.
bool ReadPlainDouble(char const* pAt, char const* pEnd, double& pValue, char const*& pNumberEnd) {
    char const* lAt = pAt;
    bool const lNegative = lAt < pEnd && *lAt == '-';
    if (lNegative) ++lAt;
    uint64_t lMantissa = 0;
    int lDigits = 0;
    int lScale = 0;
    char const* const lIntegerStart = lAt;
    for (; lAt < pEnd && static_cast<unsigned char>(*lAt - '0') < 10; ++lAt) {
        if (lDigits < 19) {
            lMantissa = lMantissa * 10 + static_cast<unsigned>(*lAt - '0');
            // Leading zeros do not count as digits: "0.00012" gives mantissa 12 with 2 digits and
            // scale -5. Nineteen counted digits still fit in 64 unsigned bits.
            if (lMantissa != 0) ++lDigits;
        } else {
            return false;
        }
    }
    bool lAnyDigit = lAt != lIntegerStart;
    if (lAt < pEnd && *lAt == '.') {
        char const* const lFractionStart = ++lAt;
        for (; lAt < pEnd && static_cast<unsigned char>(*lAt - '0') < 10; ++lAt) {
            if (lDigits < 19) {
                lMantissa = lMantissa * 10 + static_cast<unsigned>(*lAt - '0');
                if (lMantissa != 0) ++lDigits;
                --lScale;
            } else if (*lAt != '0') {
                // Past 19 digits, zeros in the fraction change nothing and are skipped without
                // touching the scale. Any other digit would be lost, so the form is declined.
                return false;
            }
        }
        lAnyDigit = lAnyDigit || lAt != lFractionStart;
    }
    if (!lAnyDigit) return false;
    if (lAt < pEnd && (*lAt == 'e' || *lAt == 'E')) {
        char const* lExponentAt = lAt + 1;
        bool lExponentNegative = false;
        if (lExponentAt < pEnd && (*lExponentAt == '-' || *lExponentAt == '+')) {
            lExponentNegative = *lExponentAt == '-';
            ++lExponentAt;
        }
        // "1e" or "1e+" ends before the "e": left to the full conversion.
        if (lExponentAt >= pEnd || static_cast<unsigned char>(*lExponentAt - '0') >= 10) return false;
        int lExponent = 0;
        for (; lExponentAt < pEnd && static_cast<unsigned char>(*lExponentAt - '0') < 10; ++lExponentAt) {
            // Stops the exponent long before an int could overflow; values this large go to the
            // full conversion.
            if (lExponent > 1000) return false;
            lExponent = lExponent * 10 + (*lExponentAt - '0');
        }
        // The written exponent adds to the places after the point: "1.25e-3" has mantissa 125 and
        // scale -2 - 3 = -5, and 125 / 1e5 is 0.00125.
        lScale += lExponentNegative ? -lExponent : lExponent;
        lAt = lExponentAt;
    }
    if (lMantissa > (uint64_t(1) << 53)) return false;
    double lValue = static_cast<double>(lMantissa);
    // A zero mantissa is 0 whatever the exponent, so "0e500" is accepted here without the power
    // table.
    if (lMantissa != 0 && lScale != 0) {
#if defined(FLT_EVAL_METHOD) && FLT_EVAL_METHOD == 0
        // Powers of ten a double holds exactly.
        static double const kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        if (lScale < -22 || lScale > 22) return false;
        lValue = lScale < 0 ? lValue / kExactPowers[-lScale] : lValue * kExactPowers[lScale];
#else
        return false;
#endif
    }
    // Negating the double rather than the integer mantissa keeps the sign of "-0".
    pValue = lNegative ? -lValue : lValue;
    pNumberEnd = lAt;
    return true;
}

}  // namespace

bool KObjText_ReadDoubleFull(char const*& pCursor, char const* pEnd, double& pValue) {
    char const* lAt = pCursor;
    while (lAt < pEnd && KObjText_IsBlank(*lAt)) ++lAt;
    // Kept from before the plus sign is skipped, since strtod below accepts one.
    char const* lStart = lAt;
    // The conversion takes no plus sign.
    if (lAt < pEnd && *lAt == '+' && lAt + 1 < pEnd && *(lAt + 1) != '-' && *(lAt + 1) != '+') ++lAt;
    double lValue = 0.0;
    std::from_chars_result lRead = KFromChars(lAt, pEnd, lValue);
    if (lRead.ec == std::errc::result_out_of_range) {
        // Underflow reads as the nearest tiny value or 0; overflow stays
        // unreadable below.
        std::string lText(lStart, lRead.ptr);
        // strtod needs a terminated string and the range has none, hence the copy of just the
        // number's characters.
        lValue = std::strtod(lText.c_str(), nullptr);
    } else if (lRead.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(lValue)) return false;
    pValue = lValue;
    pCursor = lRead.ptr;
    return true;
}

bool KObjText_ReadDouble(char const*& pCursor, char const* pEnd, double& pValue) {
    char const* lAt = pCursor;
    while (lAt < pEnd && KObjText_IsBlank(*lAt)) ++lAt;
    if (lAt < pEnd && *lAt == '+' && lAt + 1 < pEnd && *(lAt + 1) != '-' && *(lAt + 1) != '+') ++lAt;
    char const* lPlainEnd = nullptr;
    // pValue can be passed straight in because a declined read leaves it alone. The fallback
    // restarts at pCursor, which has not moved, and skips blanks and sign itself.
    if (ReadPlainDouble(lAt, pEnd, pValue, lPlainEnd)) {
        pCursor = lPlainEnd;
        return true;
    }
    return KObjText_ReadDoubleFull(pCursor, pEnd, pValue);
}

bool KObjText_ReadPlainCorner(char const* pWord, char const* pWordEnd, int64_t& pVertex, int64_t& pTextureVertex,
                              int64_t& pNormal) {
    char const* lAt = pWord;
    int64_t lVertex = 0, lTexture = 0, lNormal = 0;
    // A vertex of 0 is declined because 0 stands for a missing piece in the results.
    if (!ReadPlainDigits(lAt, pWordEnd, lVertex) || lVertex == 0) return false;
    if (lAt < pWordEnd) {
        if (*lAt != '/') return false;
        ++lAt;
        // Two slashes in a row mean no texture vertex: "7//3" gives 7, 0, 3, while "7/2" gives 7,
        // 2, 0. A slash with no digits after it, as in "7/", is declined.
        bool const lSkipped = lAt < pWordEnd && *lAt == '/';
        if (lSkipped) {
            ++lAt;
            if (!ReadPlainDigits(lAt, pWordEnd, lNormal)) return false;
        } else {
            if (!ReadPlainDigits(lAt, pWordEnd, lTexture)) return false;
            if (lAt < pWordEnd) {
                if (*lAt != '/') return false;
                ++lAt;
                if (!ReadPlainDigits(lAt, pWordEnd, lNormal)) return false;
            }
        }
        // Anything left over, as in "1//2/3", declines the word before an output is written.
        if (lAt != pWordEnd) return false;
    }
    pVertex = lVertex;
    pTextureVertex = lTexture;
    pNormal = lNormal;
    return true;
}

bool KObjText_SplitStatement(char const* pLine, char const* pLineEnd, char const*& pKeyword, char const*& pKeywordEnd,
                             char const*& pRest, char const*& pRestEnd) {
    char const* lCursor = pLine;
    char const* lWord;
    char const* lWordEnd;
    if (!KObjText_NextWord(lCursor, pLineEnd, lWord, lWordEnd)) return false;
    // A word of 25 characters gives a keyword of 20, and the rest starts with the remaining 5.
    if (lWordEnd - lWord > kObjKeywordLength) lWordEnd = lWord + kObjKeywordLength;
    pKeyword = lWord;
    pKeywordEnd = lWordEnd;
    pRest = lWordEnd;
    pRestEnd = pLineEnd;
    KObjText_Trim(pRest, pRestEnd);
    return true;
}

bool KObjText_Equals(char const* pBegin, char const* pEnd, char const* pText) {
    size_t const lLength = strlen(pText);
    // Lengths are compared first, so memcmp stays inside the range and a mere prefix does not
    // match.
    return static_cast<size_t>(pEnd - pBegin) == lLength && memcmp(pBegin, pText, lLength) == 0;
}

}  // namespace vynsdk_400
