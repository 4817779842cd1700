// Lower-cased copies of texts, for keys that ignore case.
#pragma once

#include <string>

// The text with every ASCII letter lower-cased; "" for null.
std::string KLowerCase(char const* pText);
