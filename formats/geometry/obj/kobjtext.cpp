#include "formats/geometry/obj/kobjtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vynsdk_400 {

void KObjText_Trim(char const*& pBegin, char const*& pEnd) {
    while (pBegin < pEnd && KObjText_IsBlank(*pBegin)) ++pBegin;
    while (pEnd > pBegin && KObjText_IsBlank(pEnd[-1])) --pEnd;
}

bool KObjText_NextWord(char const*& pCursor, char const* pEnd, char const*& pWord, char const*& pWordEnd) {
    char const* lAt = pCursor;
    while (lAt < pEnd && KObjText_IsBlank(*lAt)) ++lAt;
    if (lAt >= pEnd) {
        pCursor = pEnd;
        return false;
    }
    pWord = lAt;
    while (lAt < pEnd && !KObjText_IsBlank(*lAt)) ++lAt;
    pWordEnd = lAt;
    pCursor = lAt;
    return true;
}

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
    for (; lAt < pEnd && *lAt >= '0' && *lAt <= '9'; ++lAt) {
        // Saturating: the digits are still consumed.
        lValue = lValue <= (kObjIntegerLimit - 9) / 10 ? lValue * 10 + (*lAt - '0') : kObjIntegerLimit;
    }
    pValue = lNegative ? -lValue : lValue;
    pCursor = lAt;
    return true;
}

bool KObjText_ReadDouble(char const*& pCursor, char const* pEnd, double& pValue) {
    char const* lAt = pCursor;
    while (lAt < pEnd && KObjText_IsBlank(*lAt)) ++lAt;
    char const* lStart = lAt;
    // The conversion below takes no plus sign.
    if (lAt < pEnd && *lAt == '+' && lAt + 1 < pEnd && *(lAt + 1) != '-' && *(lAt + 1) != '+') ++lAt;
    double lValue = 0.0;
    std::from_chars_result lRead = std::from_chars(lAt, pEnd, lValue, std::chars_format::general);
    if (lRead.ec == std::errc::result_out_of_range) {
        // Underflow reads as the nearest tiny value or 0; overflow stays
        // unreadable below.
        std::string lText(lStart, lRead.ptr);
        lValue = std::strtod(lText.c_str(), nullptr);
    } else if (lRead.ec != std::errc()) {
        return false;
    }
    if (!std::isfinite(lValue)) return false;
    pValue = lValue;
    pCursor = lRead.ptr;
    return true;
}

bool KObjText_SplitStatement(char const* pLine, char const* pLineEnd, char const*& pKeyword, char const*& pKeywordEnd,
                             char const*& pRest, char const*& pRestEnd) {
    char const* lCursor = pLine;
    char const* lWord;
    char const* lWordEnd;
    if (!KObjText_NextWord(lCursor, pLineEnd, lWord, lWordEnd)) return false;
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
    return static_cast<size_t>(pEnd - pBegin) == lLength && memcmp(pBegin, pText, lLength) == 0;
}

}  // namespace vynsdk_400
