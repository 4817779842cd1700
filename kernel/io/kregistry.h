// The process-wide settings store: one settings file and one section,
// read and written as int, float and text values.
//
// Every read and write opens the file anew (file mode), so the values on
// disk are always current. The first argument of each read and write is a
// caller's label and is not used.
#pragma once

#include "kernel/strings/kstring.h"

class KConfigFile;

class KRegistry {
public:
    // Built on first use, so static initialisers anywhere may call it.
    static KRegistry& Instance();
    // Bound to Instance() when the library loads; static initialisers of
    // other files use Instance() instead.
    static KRegistry& smInstance;

    // Switches to a settings file (in the configuration directory) and
    // section; true.
    bool Connect(char const* pFileName, char const* pSection);
    // Drops the settings file; true.
    bool Close();
    bool IsConnected() const { return mFile != nullptr; }

    // The fallback when not connected, the key is missing or, for numbers,
    // the text does not convert.
    int ReadInt(char const* pLabel, char const* pKey, int pFallback);
    float ReadFloat(char const* pLabel, char const* pKey, float pFallback);
    KString& ReadString(char const* pLabel, char const* pKey, char const* pFallback, KString& pOut);

    // False when not connected or the settings file could not be written
    // (or would not read the value back unchanged).
    bool WriteInt(char const* pLabel, char const* pKey, int pValue);
    bool WriteFloat(char const* pLabel, char const* pKey, float pValue);
    bool WriteString(char const* pLabel, char const* pKey, char const* pValue);

    char const* GetFileName() const { return mFileName; }
    char const* GetSectionName() const { return mSectionName; }

private:
    KRegistry();
    ~KRegistry();
    KRegistry(KRegistry const&) = delete;
    KRegistry& operator=(KRegistry const&) = delete;

    char const* Lookup(char const* pKey);

    KString mFileName;
    KString mSectionName;
    KConfigFile* mFile;
};
