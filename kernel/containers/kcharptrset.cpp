/*
 * Maps C strings to pointer-sized values, leaving storage and searching to KSortedRuns and
 * supplying the order it works by. Each entry owns a heap copy of its name, which the order's
 * Release frees. Adding only appends, so GetFromIndex, operator[] and RemoveFromIndex sort first
 * to make an index mean a rank. Get answers 0 both for an absent name and for a stored 0.
 */
#include "kernel/containers/kcharptrset.h"

#include <cctype>
#include <cstring>
#include <strings.h>

KCharPtrSet::KCharPtrSet(int pEntriesPerBlock) : mRuns(pEntriesPerBlock) {}

KCharPtrSet::~KCharPtrSet() {
    Clear();
}

void KCharPtrSet::SetCaseSensitive(bool pCaseSensitive) {
    if (pCaseSensitive == IsCaseSensitive()) return;
    // Fold the side run in under the rule it was sorted by.
    mRuns.FlattenSide();
    mRuns.GetOrder().mCaseSensitive = pCaseSensitive;
    // An order made under the other comparison no longer holds.
    mRuns.MarkUnsorted();
}

int KCharPtrSet::Order::Compare(char const* pA, char const* pB) const {
    return mCaseSensitive ? strcmp(pA, pB) : strcasecmp(pA, pB);
}

uint32_t KCharPtrSet::Order::Hash(char const* pKey) const {
    // Folded as the comparison folds, so names it finds equal hash alike.
    uint32_t lHash = 2166136261u;
    // Bytes are read as unsigned because tolower is undefined for negative values other than EOF,
    // which a plain char above 127 may give.
    for (unsigned char const* lChar = reinterpret_cast<unsigned char const*>(pKey); *lChar; ++lChar) {
        lHash ^= mCaseSensitive ? *lChar : static_cast<unsigned char>(tolower(*lChar));
        lHash *= 16777619u;
    }
    return lHash;
}

void KCharPtrSet::Clear() {
    mRuns.Clear();
}

uintptr_t KCharPtrSet::Add(char const* pName, uintptr_t pValue) {
    // Room is secured before the name is copied, so a failed reservation leaves no copy to free.
    if (!mRuns.Reserve()) return 0;
    char* lCopy = strdup(pName ? pName : "");
    if (!lCopy) return 0;
    mRuns.Append(KCharPtrSetEntry{lCopy, pValue});
    return pValue;
}

void KCharPtrSet::Sort() const {
    mRuns.Sort();
}

uintptr_t KCharPtrSet::Get(char const* pName, int* pIndex) const {
    // Set before the early returns, so -1 tells an absent name from one stored with value 0.
    if (pIndex) *pIndex = -1;
    if (!pName || GetCount() <= 0) return 0;
    int lRank;
    KCharPtrSetEntry* lEntry = mRuns.Find(pName, &lRank).mEntry;
    if (!lEntry) return 0;
    if (pIndex) *pIndex = lRank;
    return lEntry->mValue;
}

bool KCharPtrSet::Remove(char const* pName) {
    if (!pName || GetCount() <= 0) return false;
    Runs::Place lPlace = mRuns.Find(pName);
    if (!lPlace.mEntry || lPlace.mEntry->mValue == 0) return false;
    mRuns.RemoveAt(lPlace);
    return true;
}

uintptr_t KCharPtrSet::GetFromIndex(int pIndex, char** pName) const {
    if (pIndex < 0 || pIndex >= GetCount()) return 0;
    mRuns.Sort();
    KCharPtrSetEntry* lEntry = mRuns.Locate(pIndex).mEntry;
    if (pName) *pName = lEntry->mName;
    return lEntry->mValue;
}

uintptr_t& KCharPtrSet::operator[](int pIndex) {
    mRuns.Sort();
    if (pIndex < 0 || pIndex >= GetCount()) {
        // A bad index gets a scratch value rather than memory outside the set.
        static uintptr_t sScratch;
        // Reset on each bad index, so a value written through an earlier one is not read back.
        sScratch = 0;
        return sScratch;
    }
    return mRuns.Locate(pIndex).mEntry->mValue;
}

void KCharPtrSet::RemoveFromIndex(int pIndex) {
    mRuns.Sort();
    if (pIndex < 0 || pIndex >= GetCount()) return;
    mRuns.RemoveAt(mRuns.Locate(pIndex));
}

KCharPtrSetEntry* KCharPtrSet::FindEqual(char const* pName) const {
    if (!pName) return nullptr;
    return mRuns.FindEqual(pName);
}
