// Name-to-value lookup table, sorted on demand.
//
// Entries are appended unsorted; the first lookup after a change sorts them.
// Indexes are positions in the sorted order. Duplicates are kept. Values are
// pointer-sized because callers store object pointers in them.
#pragma once

#include <cstdint>

struct KCharPtrSetEntry {
    char* mName;        // the set's own copy
    uintptr_t mValue;
};

class KCharPtrSet {
public:
    explicit KCharPtrSet(int pEntriesPerBlock = 16);
    ~KCharPtrSet();

    // Meant to be called before anything is added; a later change re-sorts.
    void SetCaseSensitive(bool pCaseSensitive);
    bool IsCaseSensitive() const { return mCaseSensitive; }

    void Clear();
    // Appends a copy of the name; no duplicate check. Returns the value.
    uintptr_t Add(char const* pName, uintptr_t pValue);
    // Value of the name (0 when absent); its sorted index, or -1, through pIndex.
    uintptr_t Get(char const* pName, int* pIndex = nullptr) const;
    // False, removing nothing, when Get answers 0 (absent or value 0).
    bool Remove(char const* pName);
    // Value at a sorted index, 0 when out of range; the name (still owned by
    // the set) through pName.
    uintptr_t GetFromIndex(int pIndex, char** pName = nullptr) const;
    // Value at a sorted index; an index out of range gets a scratch value.
    uintptr_t& operator[](int pIndex);
    void RemoveFromIndex(int pIndex);
    void Sort() const;
    // Binary search over the entries as they stand (no sorting first).
    KCharPtrSetEntry* FindEqual(char const* pName) const;

    int GetCount() const { return mCount; }
    int GetBlockCount() const { return mBlockCount; }
    int GetEntriesPerBlock() const { return mEntriesPerBlock; }
    int GetCapacity() const { return mBlockCount * mEntriesPerBlock; }
    bool NeedsSorting() const { return mNeedsSorting; }

private:
    KCharPtrSet(KCharPtrSet const&) = delete;
    KCharPtrSet& operator=(KCharPtrSet const&) = delete;

    int CompareNames(char const* pA, char const* pB) const;
    int LowerBound(char const* pName) const;

    mutable KCharPtrSetEntry* mEntries;
    int32_t mCount;
    int32_t mBlockCount;
    int32_t mEntriesPerBlock;
    mutable bool mNeedsSorting;
    bool mCaseSensitive;
    // Entries [0, mSortedCount) are in order; those behind were added since.
    mutable int32_t mSortedCount;
    int32_t mPhysicalCount;   // entries the storage holds (>= the reported capacity)
};
