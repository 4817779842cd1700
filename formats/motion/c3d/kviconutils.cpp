/*
 * Stateless helpers that copy, trim and edit C3D text and round file positions up to block ends.
 */
#include "formats/motion/c3d/kviconutils.h"

#include <cstring>

#include "formats/motion/c3d/kviconarray.h"

namespace vynsdk_400 {

void StrNCpy(KViconArray pRow, char const* pText, int pCount) {
    char* lRow = static_cast<char*>(pRow);
    if (!lRow || !pText) return;
    int64_t lRoom = pRow.GetElementCount();
    if (pCount > lRoom) pCount = static_cast<int>(lRoom);
    bool lEnded = false;
    for (int i = 0; i < pCount; ++i) {
        // Bytes from 0x80 up are negative here, so they end the text as the terminator does.
        if (!lEnded && static_cast<signed char>(pText[i]) <= 1) lEnded = true;
        lRow[i] = lEnded ? ' ' : pText[i];
    }
}

// With an alignment of 512, 513 gives 1024 and 512 stays 512.
int64_t KmAlign(int64_t pValue, int64_t pAlignment) { return (pValue + pAlignment - 1) & ~(pAlignment - 1); }

void Strip(char* pTo, char const* pFrom, int pCount) {
    int lLength = 0;
    while (lLength < pCount && pFrom[lLength]) ++lLength;
    while (lLength > 0 && pFrom[lLength - 1] == ' ') --lLength;
    memcpy(pTo, pFrom, static_cast<size_t>(lLength));
    pTo[lLength] = 0;
}

void RemovePrefix(char* pTo, char const* pName) {
    char const* lColon = strchr(pName, ':');
    // memmove, since pTo may be pName itself; the + 1 takes the terminator along.
    memmove(pTo, lColon ? lColon + 1 : pName, strlen(lColon ? lColon + 1 : pName) + 1);
}

void ReplaceChar(char* pText, char pFrom, char pTo) {
    for (; *pText; ++pText) {
        if (*pText == pFrom) *pText = pTo;
    }
}

}  // namespace vynsdk_400
