#include "kernel/base/kerror.h"

KError::KError(char const* const* pTable, int pErrorCount)
    : mLastErrorId(-1), mErrorCount(pErrorCount < 0 ? 0 : pErrorCount), mLastErrorString(), mTable(pTable) {
    ClearLastError();
}

KError::~KError() {}

char const* KError::GetErrorString(int pId) const {
    // An id outside the table reads nothing: it has no text.
    if (!mTable || pId < 0 || pId >= mErrorCount) return "";
    return mTable[pId];
}

void KError::SetLastErrorID(int pId) {
    mLastErrorId = pId;
    if (!mTable || pId < 0 || pId >= mErrorCount) {
        mLastErrorString.Empty();
        return;
    }
    // A null entry leaves the string's error state, which reads as "".
    mLastErrorString = mTable[pId];
}

void KError::SetLastError(int pId, char const* pText) {
    SetLastErrorID(pId);
    SetLastErrorString(pText);
}

void KError::SetLastErrorString(char const* pText) {
    mLastErrorString = pText;
}

void KError::ClearLastError() {
    mLastErrorId = -1;
    mLastErrorString.Empty();
}
