// Text to floating point, rounded alike in every build.
#pragma once

#include <charconv>

// std::from_chars for a float or a double, with the same end and error, but
// the value rounded correctly in every build: the 32-bit C++ library
// converts in the x87's wider registers and can round the last bit the
// other way, so there the value is taken from the C library's conversion
// (exact) in the C locale.
std::from_chars_result KFromChars(char const* pFirst, char const* pLast, double& pValue,
                                  std::chars_format pFormat = std::chars_format::general);
std::from_chars_result KFromChars(char const* pFirst, char const* pLast, float& pValue,
                                  std::chars_format pFormat = std::chars_format::general);
