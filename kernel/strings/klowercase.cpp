/*
 * Copies the text and lower-cases it in place, null giving an empty string.
 */
#include "kernel/strings/klowercase.h"

#include <cctype>

std::string KLowerCase(char const* pText) {
    std::string lText(pText ? pText : "");
    for (char& lChar : lText) lChar = static_cast<char>(std::tolower(static_cast<unsigned char>(lChar)));
    return lText;
}
