/*
 * Passes the reads and writes of one parameter record to the loader while keeping a byte count.
 * KIScope counts down from the record's remaining length, and SkipRest uses up what is left;
 * KOScope counts up, and its total goes into the record's length word.
 */
#include "formats/motion/c3d/kviconscope.h"

#include "formats/motion/c3d/kviconloaderbase.h"

namespace vynsdk_400 {

KIScope::KIScope(KViconLoaderBase& pLoader, int64_t pCount) : mLoader(pLoader), mCount(pCount < 0 ? 0 : pCount) {}

// The bytes are spent before the loader is asked, so a read that fails at the end of the file has
// still used them.
bool KIScope::Take(int64_t pCount) {
    if (!Covers(pCount)) return false;
    mCount -= pCount;
    return true;
}

bool KIScope::GetChar(char& pValue) { return Take(1) && mLoader.GetChar(pValue); }
bool KIScope::GetChar(signed char& pValue) { return Take(1) && mLoader.GetChar(pValue); }
bool KIScope::GetChar(unsigned char& pValue) { return Take(1) && mLoader.GetChar(pValue); }
bool KIScope::GetShort(short& pValue) { return Take(2) && mLoader.GetShort(pValue); }
bool KIScope::GetShort(unsigned short& pValue) { return Take(2) && mLoader.GetShort(pValue); }
bool KIScope::GetFloat(float& pValue) { return Take(4) && mLoader.GetFloat(pValue); }

// Only the characters that arrived are charged; with an empty scope the loader is asked for 0 and
// still terminates pOut.
int KIScope::GetString(char* pOut, int pCount) {
    if (pCount < 0) pCount = 0;
    if (pCount > mCount) pCount = static_cast<int>(mCount);
    int lRead = mLoader.GetString(pOut, pCount);
    mCount -= lRead;
    return lRead;
}

bool KIScope::SkipRest() {
    int64_t lCount = mCount;
    mCount = 0;
    return mLoader.SkipBytes(lCount);
}

bool KOScope::PutChar(signed char pValue) {
    mCount += 1;
    return mLoader.PutChar(pValue);
}
bool KOScope::PutChar(unsigned char pValue) {
    mCount += 1;
    return mLoader.PutChar(pValue);
}
bool KOScope::PutShort(short pValue) {
    mCount += 2;
    return mLoader.PutShort(pValue);
}
bool KOScope::PutShort(unsigned short pValue) {
    mCount += 2;
    return mLoader.PutShort(pValue);
}
bool KOScope::PutFloat(float pValue) {
    mCount += 4;
    return mLoader.PutFloat(pValue);
}
bool KOScope::PutString(char const* pText, int pCount) {
    if (pCount <= 0) return true;
    mCount += pCount;
    return mLoader.PutString(pText, pCount);
}

}  // namespace vynsdk_400
