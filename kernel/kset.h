// Unsigned-key-to-value lookup table, sorted on demand.
//
// Entries are appended unsorted; the first lookup after a change sorts them
// by key. Indexes are positions in the sorted order. Duplicates are kept.
// Keys and values are pointer-sized because callers store object pointers in
// them. Editing operations answer 0 when done and 1 when not.
#pragma once

#include <cstdint>

struct KSetEntry {
    uintptr_t mKey;
    uintptr_t mValue;
};

class KSet {
public:
    explicit KSet(int pEntriesPerBlock = 16);
    KSet(KSet const& pOther);
    KSet& operator=(KSet const& pOther);
    ~KSet();

    void Clear();
    // Appends; no duplicate check. Returns 0.
    int Add(uintptr_t pKey, uintptr_t pValue);
    // Value of the key (0 when absent); its sorted index, or -1, through pIndex.
    uintptr_t Get(uintptr_t pKey, int* pIndex = nullptr) const;
    // Value at a sorted index, 0 when out of range; the key through pKey.
    uintptr_t GetFromIndex(int pIndex, uintptr_t* pKey = nullptr) const;
    int Remove(uintptr_t pKey);
    // Removes every entry holding the value.
    int RemoveItem(uintptr_t pValue);
    // Replaces the value of a present key; adds nothing.
    int SetItem(uintptr_t pKey, uintptr_t pValue);
    // Index in the order of the last sort; it does not sort first.
    int RemoveFromIndex(int pIndex);
    // Exchanges key and value of every entry, then sorts by the new keys.
    int Swap() const;
    int Sort() const;
    // Binary search over the entries as they stand (no sorting first).
    KSetEntry* FindEqual(uintptr_t pKey) const;

    int GetCount() const { return mCount; }
    int GetBlockCount() const { return mBlockCount; }
    int GetEntriesPerBlock() const { return mEntriesPerBlock; }
    int GetCapacity() const { return mBlockCount * mEntriesPerBlock; }
    bool NeedsSorting() const { return mNeedsSorting; }

private:
    void CopyFrom(KSet const& pOther);
    int MainLowerBound(uintptr_t pKey) const;
    int MainUpperBound(uintptr_t pKey, int pEnd) const;
    int SideLowerBound(uintptr_t pKey) const;
    int TailCount() const { return mCount - mSortedCount - mSideCount; }
    int SideBound() const;
    bool GrowSide(int pCount) const;
    void FlattenSide() const;
    KSetEntry* FindFirst(uintptr_t pKey, bool* pInSide, int* pPos) const;
    KSetEntry* Locate(int pIndex, bool* pInSide, int* pPos) const;
    void RemoveAt(bool pInSide, int pPos);

    // Layout: mEntries holds the sorted main run [0, mSortedCount) followed by
    // the entries added since the last sort, in the order added. mSide holds a
    // short sorted run that, merged with the main run (main first among equal
    // keys), makes the order of the last sort. The side run keeps interleaved
    // adds and lookups from moving the whole main run on every add.
    mutable KSetEntry* mEntries;
    int32_t mCount;
    int32_t mBlockCount;
    int32_t mEntriesPerBlock;
    mutable bool mNeedsSorting;
    mutable int32_t mSortedCount;
    int32_t mPhysicalCount;   // entries the storage holds (>= the reported capacity)
    mutable KSetEntry* mSide;
    mutable int32_t mSideCount;
    mutable int32_t mSideCapacity;
    // Index lookups since the side run last changed; many of them make
    // folding it into the main run worth its cost.
    mutable int32_t mIndexProbes;
};
