// Unsigned-key-to-value lookup table, sorted on demand.
//
// Entries are appended unsorted; the first lookup after a change sorts them
// by key. Indexes are positions in the sorted order. Duplicates are kept.
// Keys and values are pointer-sized because callers store object pointers in
// them. Editing operations answer 0 when done and 1 when not.
#pragma once

#include <cstdint>

#include "kernel/containers/ksortedruns.h"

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

    int GetCount() const { return mRuns.GetCount(); }
    int GetBlockCount() const { return mRuns.GetBlockCount(); }
    int GetEntriesPerBlock() const { return mRuns.GetEntriesPerBlock(); }
    int GetCapacity() const { return mRuns.GetCapacity(); }
    bool NeedsSorting() const { return mRuns.NeedsSorting(); }

private:
    struct Order {
        using Entry = KSetEntry;
        using Key = uintptr_t;
        static Key KeyOf(Entry const& pEntry) { return pEntry.mKey; }
        int Compare(Key pA, Key pB) const { return pA < pB ? -1 : (pB < pA ? 1 : 0); }
        uint32_t Hash(Key pKey) const {
            uint64_t lMixed = static_cast<uint64_t>(pKey) * 0x9E3779B97F4A7C15ull;
            return static_cast<uint32_t>(lMixed >> 32);
        }
        static void Release(Entry&) {}
    };

    void CopyFrom(KSet const& pOther);

    using Runs = KSortedRuns<Order>;
    Runs mRuns;
};
