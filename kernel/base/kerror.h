// Holder of one component's last error: an id into the component's table of
// texts, and the text itself.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

class KError {
public:
    // pTable is the component's static table of texts, indexed by error id;
    // the holder does not own it.
    KError(char const* const* pTable, int pErrorCount);
    ~KError();

    int GetErrorCount() const { return mErrorCount; }
    // The table's text for the id as stored; "" for an id outside the table.
    char const* GetErrorString(int pId) const;

    void SetLastErrorID(int pId);
    void SetLastError(int pId, char const* pText);
    void SetLastErrorString(char const* pText);
    int GetLastErrorID() const { return mLastErrorId; }
    char const* GetLastErrorString() const { return mLastErrorString.ToChars(); }
    void ClearLastError();

private:
    int32_t mLastErrorId;
    int32_t mErrorCount;
    KString mLastErrorString;
    char const* const* mTable;
};
