/*
 * Keeps named settings in one section of one KConfigFile, turning numbers into text on the way in
 * and back on the way out. Reads go through Lookup, writes end in WriteString, and both depend on
 * the file object that Connect creates and Close deletes. Until Connect has run, reads give their
 * fallback and writes return false.
 */
#include "kernel/io/kregistry.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "kernel/io/kconfigfile.h"

KRegistry& KRegistry::Instance() {
    // A function-local object: constructed by whoever asks first and
    // destroyed after every object whose construction asked for it.
    static KRegistry sInstance;
    return sInstance;
}

KRegistry& KRegistry::smInstance = KRegistry::Instance();

KRegistry::KRegistry() : mFile(nullptr) {}

KRegistry::~KRegistry() { Close(); }

bool KRegistry::Connect(char const* pFileName, char const* pSection) {
    bool lSaved = Close();
    mFileName = pFileName ? pFileName : "";
    mSectionName = pSection ? pSection : "";
    // A failed allocation leaves mFile null, so the store counts as not connected; the returned
    // value still speaks only of the previous file.
    mFile = new (std::nothrow) KConfigFile(mFileName, false);
    return lSaved;
}

void KRegistry::HoldWrites() {
    if (mFile) mFile->HoldChanges();
}

bool KRegistry::IsHolding() const { return mFile != nullptr && mFile->IsHolding(); }

bool KRegistry::Flush() { return mFile == nullptr || mFile->WriteThrough(); }

bool KRegistry::Close() {
    bool lSaved = Flush();
    if (mFile) mFile->DiscardChanges();  // tried once: no second write at destruction
    delete mFile;
    mFile = nullptr;
    return lSaved;
}

char const* KRegistry::Lookup(char const* pKey) {
    if (mFile == nullptr || pKey == nullptr) return nullptr;
    return mFile->Get(mSectionName, pKey, nullptr);
}

int KRegistry::ReadInt(char const*, char const* pKey, int pFallback) {
    char const* lText = Lookup(pKey);
    if (lText == nullptr) return pFallback;
    char* lEnd = nullptr;
    long lValue = strtol(lText, &lEnd, 10);
    // Only a text with no leading number falls back: "12abc" reads as 12. Where long is wider than
    // int, "3000000000" is held at INT_MAX, 2147483647.
    if (lEnd == lText) return pFallback;
    if (lValue > INT_MAX) return INT_MAX;
    if (lValue < INT_MIN) return INT_MIN;
    return static_cast<int>(lValue);
}

float KRegistry::ReadFloat(char const*, char const* pKey, float pFallback) {
    char const* lText = Lookup(pKey);
    if (lText == nullptr) return pFallback;
    char* lEnd = nullptr;
    float lValue = strtof(lText, &lEnd);
    return lEnd == lText ? pFallback : lValue;
}

KString& KRegistry::ReadString(char const*, char const* pKey, char const* pFallback, KString& pOut) {
    char const* lText = Lookup(pKey);
    if (lText == nullptr) lText = pFallback;
    pOut = lText ? lText : "";
    return pOut;
}

bool KRegistry::WriteInt(char const*, char const* pKey, int pValue) {
    char lText[32];
    snprintf(lText, sizeof lText, "%d", pValue);
    return WriteString(nullptr, pKey, lText);
}

bool KRegistry::WriteFloat(char const*, char const* pKey, float pValue) {
    // The longest finite float takes a sign, 39 digits, a point and 6 decimals, 47 characters, so
    // it fits with its terminator.
    char lText[64];
    snprintf(lText, sizeof lText, "%f", static_cast<double>(pValue));
    return WriteString(nullptr, pKey, lText);
}

bool KRegistry::WriteString(char const*, char const* pKey, char const* pValue) {
    if (mFile == nullptr) return false;
    return mFile->Set(mSectionName, pKey, pValue, nullptr);
}
