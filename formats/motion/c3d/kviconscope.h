// KIScope and KOScope: the byte budget of one C3D parameter record. A
// KIScope bounds the reads of a record to the length its header gives: a
// read that the remaining count does not cover fails without touching the
// stream. A KOScope counts the bytes a record's writes put out.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

class KViconLoaderBase;

class KIScope {
public:
    KIScope(KViconLoaderBase& pLoader, int64_t pCount);

    KViconLoaderBase& GetLoader() const { return mLoader; }
    int64_t GetRemaining() const { return mCount; }
    bool Covers(int64_t pCount) const { return pCount >= 0 && pCount <= mCount; }

    bool GetChar(char& pValue);
    bool GetChar(signed char& pValue);
    bool GetChar(unsigned char& pValue);
    bool GetShort(short& pValue);
    bool GetShort(unsigned short& pValue);
    bool GetFloat(float& pValue);
    // At most pCount characters and what the scope holds; pOut holds
    // pCount + 1. The count read.
    int GetString(char* pOut, int pCount);
    // Skips what the scope still holds; false when the file ends first.
    bool SkipRest();

private:
    bool Take(int64_t pCount);

    KViconLoaderBase& mLoader;
    int64_t mCount;
};

class KOScope {
public:
    explicit KOScope(KViconLoaderBase& pLoader) : mLoader(pLoader), mCount(0) {}

    KViconLoaderBase& GetLoader() const { return mLoader; }
    int64_t GetCount() const { return mCount; }
    void Count(int64_t pBytes) { mCount += pBytes; }

    bool PutChar(signed char pValue);
    bool PutChar(unsigned char pValue);
    bool PutShort(short pValue);
    bool PutShort(unsigned short pValue);
    bool PutFloat(float pValue);
    bool PutString(char const* pText, int pCount);

private:
    KViconLoaderBase& mLoader;
    int64_t mCount;
};

}  // namespace vynsdk_400
