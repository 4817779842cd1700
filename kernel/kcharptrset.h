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
    int MainLowerBound(char const* pName) const;
    int MainUpperBound(char const* pName, int pEnd) const;
    int SideLowerBound(char const* pName) const;
    int TailCount() const { return mCount - mSortedCount - mSideCount; }
    int SideBound() const;
    bool GrowSide(int pCount) const;
    void FlattenSide() const;
    bool FindFirst(char const* pName, bool* pInSide, int* pPos, int* pRank) const;
    KCharPtrSetEntry* Locate(int pIndex, bool* pInSide, int* pPos) const;
    void RemoveAt(bool pInSide, int pPos);

    // Layout: mEntries holds the sorted main run [0, mSortedCount) followed by
    // the entries added since the last sort, in the order added. mSide holds a
    // short sorted run that, merged with the main run (main first among equal
    // names), makes the order of the last sort. The side run keeps interleaved
    // adds and lookups from moving the whole main run on every add.
    mutable KCharPtrSetEntry* mEntries;
    int32_t mCount;
    int32_t mBlockCount;
    int32_t mEntriesPerBlock;
    mutable bool mNeedsSorting;
    bool mCaseSensitive;
    mutable int32_t mSortedCount;
    int32_t mPhysicalCount;   // entries the storage holds (>= the reported capacity)
    mutable KCharPtrSetEntry* mSide;
    mutable int32_t mSideCount;
    mutable int32_t mSideCapacity;
    // Index lookups since the side run last changed; many of them make
    // folding it into the main run worth its cost.
    mutable int32_t mIndexProbes;
};
