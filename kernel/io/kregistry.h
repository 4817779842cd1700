// The process-wide settings store: one settings file and one section,
// read and written as int, float and text values.
//
// Each write replaces the settings file whole at once (a new file renamed
// over it), so a crash loses no setting written before it. A caller writing
// many keys in a row may hold the writes instead: they then reach the file
// in one rewrite at Flush, Close or the next Connect, whose result tells
// whether they were saved; the destructor saves what is left only as a last
// resort. The first argument of each read and write is a caller's label and
// is not used.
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

    // Saves what the previous file holds, then switches to a settings file
    // (in the configuration directory) and section. False when the previous
    // file's writes could not be saved; the switch is made all the same.
    bool Connect(char const* pFileName, char const* pSection);
    // From now on writes are kept in memory (reads see them) until Flush,
    // Close or the next Connect: one rewrite for many writes, at the price of
    // losing them in a crash. Holding ends with a successful Flush and with
    // Connect or Close; before Connect it does nothing.
    void HoldWrites();
    bool IsHolding() const;
    // Writes the held writes to the file in one rewrite and goes back to
    // writing each write through; false when that failed (the file is then
    // as it was, and the writes stay held). True when nothing was held.
    bool Flush();
    // Flush, then drops the settings file; the result of Flush (the writes
    // are dropped either way).
    bool Close();
    bool IsConnected() const { return mFile != nullptr; }

    // The fallback when not connected, the key is missing or, for numbers,
    // the text does not convert.
    int ReadInt(char const* pLabel, char const* pKey, int pFallback);
    float ReadFloat(char const* pLabel, char const* pKey, float pFallback);
    KString& ReadString(char const* pLabel, char const* pKey, char const* pFallback, KString& pOut);

    // False when not connected, the text would not read back unchanged or
    // the file could not be written (the file is then as it was). While
    // writes are held, whether the file could be written Flush or Close
    // tells.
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
