/*
 * Maps integer keys to integer values on top of KSortedRuns. The methods returning int answer 0
 * for success and 1 for failure, while Get and GetFromIndex return the value itself, with 0 for a
 * miss. Copying reads the source by index, which sorts it, and appends the pairs one by one.
 */
#include "kernel/containers/kset.h"

#include <utility>

KSet::KSet(int pEntriesPerBlock) : mRuns(pEntriesPerBlock) {}

KSet::KSet(KSet const& pOther) : KSet(pOther.GetEntriesPerBlock()) {
    CopyFrom(pOther);
}

KSet& KSet::operator=(KSet const& pOther) {
    // Without this check, Clear would empty the source before it is copied.
    if (this == &pOther) return *this;
    Clear();
    mRuns.SetEntriesPerBlock(pOther.GetEntriesPerBlock());
    CopyFrom(pOther);
    return *this;
}

KSet::~KSet() {
    Clear();
}

void KSet::CopyFrom(KSet const& pOther) {
    int lCount = pOther.GetCount();
    for (int i = 0; i < lCount; ++i) {
        uintptr_t lKey = 0;
        uintptr_t lValue = pOther.GetFromIndex(i, &lKey);
        // Stops at the first failed Add, leaving the set with the entries copied so far.
        if (Add(lKey, lValue) != 0) return;
    }
}

void KSet::Clear() {
    mRuns.Clear();
}

int KSet::Add(uintptr_t pKey, uintptr_t pValue) {
    if (!mRuns.Reserve()) return 1;
    mRuns.Append(KSetEntry{pKey, pValue});
    return 0;
}

int KSet::Sort() const {
    mRuns.Sort();
    return 0;
}

uintptr_t KSet::Get(uintptr_t pKey, int* pIndex) const {
    // Stays -1 on a miss, which sets it apart from a key stored with value 0.
    if (pIndex) *pIndex = -1;
    if (GetCount() <= 0) return 0;
    int lRank;
    KSetEntry* lEntry = mRuns.Find(pKey, &lRank).mEntry;
    if (!lEntry) return 0;
    if (pIndex) *pIndex = lRank;
    return lEntry->mValue;
}

uintptr_t KSet::GetFromIndex(int pIndex, uintptr_t* pKey) const {
    if (pIndex < 0 || pIndex >= GetCount()) return 0;
    mRuns.Sort();
    KSetEntry* lEntry = mRuns.Locate(pIndex).mEntry;
    if (pKey) *pKey = lEntry->mKey;
    return lEntry->mValue;
}

int KSet::Remove(uintptr_t pKey) {
    if (GetCount() <= 0) return 1;
    Runs::Place lPlace = mRuns.Find(pKey);
    if (!lPlace.mEntry || lPlace.mEntry->mValue == 0) return 1;
    mRuns.RemoveAt(lPlace);
    return 0;
}

int KSet::RemoveItem(uintptr_t pValue) {
    // Matches on the value alone, so unlike Remove it can take out an entry whose value is 0.
    bool lRemoved = mRuns.RemoveWhere([pValue](KSetEntry const& pEntry) { return pEntry.mValue == pValue; });
    return lRemoved ? 0 : 1;
}

int KSet::SetItem(uintptr_t pKey, uintptr_t pValue) {
    if (GetCount() <= 0) return 1;
    KSetEntry* lEntry = mRuns.Find(pKey).mEntry;
    if (!lEntry) return 1;
    // Only the value changes, so the key order still holds. An absent key is not added.
    lEntry->mValue = pValue;
    return 0;
}

int KSet::RemoveFromIndex(int pIndex) {
    if (pIndex < 0 || pIndex >= GetCount()) return 1;
    mRuns.RemoveAt(mRuns.Locate(pIndex));
    return 0;
}

int KSet::Swap() const {
    // Folding the side run in first lets one loop over Entries reach the whole set. Pairs (1, 9)
    // and (2, 5) become (9, 1) and (5, 2), whose keys now run the other way, hence the fresh sort.
    mRuns.FlattenSide();
    KSetEntry* lEntries = mRuns.Entries();
    int lCount = GetCount();
    for (int i = 0; i < lCount; ++i) std::swap(lEntries[i].mKey, lEntries[i].mValue);
    mRuns.MarkUnsorted();
    mRuns.Sort();
    return 0;
}

KSetEntry* KSet::FindEqual(uintptr_t pKey) const {
    return mRuns.FindEqual(pKey);
}
