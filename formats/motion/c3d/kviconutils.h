// Text and number helpers of the C3D layer.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KViconArray;

// Copies up to pCount characters of pText into the character row (never
// beyond the row's elements); from the first byte of signed value 1 or less
// (the terminator among them) on, the rest of the pCount positions are
// blanks.
void StrNCpy(KViconArray pRow, char const* pText, int pCount);
// pValue rounded up to a multiple of pAlignment, a power of two.
int64_t KmAlign(int64_t pValue, int64_t pAlignment);
// The first pCount characters of pFrom (fewer at a terminator) without
// trailing blanks, terminated: pTo holds pCount + 1.
void Strip(char* pTo, char const* pFrom, int pCount);
// The text after the first ':' (all of pName when it has none): pTo holds
// at least as much as pName.
void RemovePrefix(char* pTo, char const* pName);
void ReplaceChar(char* pText, char pFrom, char pTo);

}  // namespace vynsdk_400
