// Holder of one component's last error: an id into the component's table of
// texts, and the text itself.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/strings/kstring.h"

class KError {
public:
    // pTable is the component's static table of texts, indexed by error id;
    // the holder does not own it.
    KError(char const* const* pTable, int pErrorCount);
    KError(KError const& pOther);
    KError& operator=(KError const& pOther);
    ~KError();

    int GetErrorCount() const { return mErrorCount; }
    // The table's text for the id as stored; "" for an id outside the table.
    char const* GetErrorString(int pId) const;

    void SetLastErrorID(int pId);
    void SetLastError(int pId, char const* pText);
    void SetLastErrorString(char const* pText);
    int GetLastErrorID() const { return mLastErrorId; }
    char const* GetLastErrorString() const { return mLastErrorString ? mLastErrorString->ToChars() : ""; }
    void ClearLastError();

private:
    // The text, made when a first error is set: most holders (one in every
    // node) never see one. Kept once made, so a text read stays readable.
    KString& Text();

    int32_t mLastErrorId;
    int32_t mErrorCount;
    std::unique_ptr<KString> mLastErrorString;
    char const* const* mTable;
};
