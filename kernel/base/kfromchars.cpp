/*
 * Parses floating-point text with std::from_chars and, on 32-bit x86, computes the value a second
 * time with the C library. The first pass decides the end and the error; Reconvert then feeds
 * exactly the accepted characters to strtod_l or strtof_l in a fixed "C" locale and overwrites
 * only the value. On other targets the first result stands.
 */
#include "kernel/base/kfromchars.h"

#if defined(__i386__)
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#endif

namespace {

#if defined(__i386__)
locale_t CLocale() {
    // Made once and kept for the process; a failure gives null, on which Reconvert leaves the
    // from_chars value in place.
    static locale_t const sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

// The C library's conversion of the text from_chars took: it needs a
// terminated copy; short numbers stay on the stack.
template <typename T, typename Convert>
void Reconvert(char const* pFirst, char const* pEnd, T& pValue, Convert pConvert) {
    locale_t const lLocale = CLocale();
    if (!lLocale || pEnd <= pFirst) return;
    size_t const lLength = static_cast<size_t>(pEnd - pFirst);
    char lShort[64];
    std::string lLong;
    char const* lText = lShort;
    // Strictly less, so 63 characters at most leave a byte for the terminator.
    if (lLength < sizeof lShort) {
        std::memcpy(lShort, pFirst, lLength);
        lShort[lLength] = 0;
    } else {
        lLong.assign(pFirst, lLength);
        lText = lLong.c_str();
    }
    pValue = pConvert(lText, nullptr, lLocale);
}
#endif

}  // namespace

std::from_chars_result KFromChars(char const* pFirst, char const* pLast, double& pValue, std::chars_format pFormat) {
    std::from_chars_result const lRead = std::from_chars(pFirst, pLast, pValue, pFormat);
#if defined(__i386__)
    // Hexadecimal texts lack the "0x" the C library wants: they are exact.
    if (lRead.ec == std::errc() && pFormat != std::chars_format::hex) Reconvert(pFirst, lRead.ptr, pValue, strtod_l);
#endif
    return lRead;
}

std::from_chars_result KFromChars(char const* pFirst, char const* pLast, float& pValue, std::chars_format pFormat) {
    std::from_chars_result const lRead = std::from_chars(pFirst, pLast, pValue, pFormat);
#if defined(__i386__)
    if (lRead.ec == std::errc() && pFormat != std::chars_format::hex) Reconvert(pFirst, lRead.ptr, pValue, strtof_l);
#endif
    return lRead;
}
