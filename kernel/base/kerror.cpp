/*
 * Stores an error id with its text, looked up in a static table the holder only points to. Text()
 * creates the string on first need, and later clearing empties it rather than dropping it, so the
 * object stays in place. SetLastErrorID fills the text from the table, SetLastErrorString replaces
 * just the text, and -1 with an empty text means no error.
 */
#include "kernel/base/kerror.h"

KError::KError(char const* const* pTable, int pErrorCount)
    : mLastErrorId(-1), mErrorCount(pErrorCount < 0 ? 0 : pErrorCount), mTable(pTable) {}

KError::KError(KError const& pOther)
    : mLastErrorId(pOther.mLastErrorId),
      mErrorCount(pOther.mErrorCount),
      mLastErrorString(pOther.mLastErrorString ? new KString(*pOther.mLastErrorString) : nullptr),
      mTable(pOther.mTable) {}

KError& KError::operator=(KError const& pOther) {
    if (this == &pOther) return *this;
    mLastErrorId = pOther.mLastErrorId;
    mErrorCount = pOther.mErrorCount;
    mTable = pOther.mTable;
    if (pOther.mLastErrorString)
        Text() = *pOther.mLastErrorString;
    else if (mLastErrorString)
        mLastErrorString->Empty();
    return *this;
}

KError::~KError() {}

KString& KError::Text() {
    if (!mLastErrorString) mLastErrorString.reset(new KString);
    return *mLastErrorString;
}

char const* KError::GetErrorString(int pId) const {
    // An id outside the table reads nothing: it has no text.
    if (!mTable || pId < 0 || pId >= mErrorCount) return "";
    return mTable[pId];
}

void KError::SetLastErrorID(int pId) {
    mLastErrorId = pId;
    if (!mTable || pId < 0 || pId >= mErrorCount) {
        if (mLastErrorString) mLastErrorString->Empty();
        return;
    }
    // A null entry leaves the string's error state, which reads as "".
    Text() = mTable[pId];
}

// The id goes first: storing it also loads the table's text, which pText then replaces.
void KError::SetLastError(int pId, char const* pText) {
    SetLastErrorID(pId);
    SetLastErrorString(pText);
}

void KError::SetLastErrorString(char const* pText) {
    Text() = pText;
}

void KError::ClearLastError() {
    mLastErrorId = -1;
    if (mLastErrorString) mLastErrorString->Empty();
}
