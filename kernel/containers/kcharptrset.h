// Name-to-value lookup table, sorted on demand.
//
// Entries are appended unsorted; the first lookup after a change sorts them.
// Indexes are positions in the sorted order. Duplicates are kept. Values are
// pointer-sized because callers store object pointers in them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "kernel/containers/ksortedruns.h"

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
    bool IsCaseSensitive() const { return mRuns.GetOrder().mCaseSensitive; }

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

    int GetCount() const { return mRuns.GetCount(); }
    int GetBlockCount() const { return mRuns.GetBlockCount(); }
    int GetEntriesPerBlock() const { return mRuns.GetEntriesPerBlock(); }
    int GetCapacity() const { return mRuns.GetCapacity(); }
    bool NeedsSorting() const { return mRuns.NeedsSorting(); }

private:
    KCharPtrSet(KCharPtrSet const&) = delete;
    KCharPtrSet& operator=(KCharPtrSet const&) = delete;

    struct Order {
        using Entry = KCharPtrSetEntry;
        using Key = char const*;
        bool mCaseSensitive = false;
        static Key KeyOf(Entry const& pEntry) { return pEntry.mName; }
        int Compare(Key pA, Key pB) const;
        uint32_t Hash(Key pKey) const;
        static void Release(Entry& pEntry) { free(pEntry.mName); }
    };

    using Runs = KSortedRuns<Order>;
    Runs mRuns;
};
