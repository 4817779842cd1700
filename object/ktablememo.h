// KTableMemo: the tables of virtual operations last found to pass a fixed
// check (one that reads nothing but the table, as KKeepsVirtual does). A
// teardown asks the same of thousands of objects of a few classes; a
// finding that holds is kept, as it stays true for that table for good.
// Safe from several threads: each slot is one word, and a lost store only
// costs a check more.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class KTableMemo {
public:
    template <class Check>
    bool Holds(void const* const* pTable, Check pCheck) {
        std::atomic<void const* const*>& lSlot = mTables[Index(pTable)];
        if (pTable && pTable == lSlot.load(std::memory_order_relaxed)) return true;
        if (!pCheck(pTable)) return false;
        lSlot.store(pTable, std::memory_order_relaxed);
        return true;
    }

private:
    static constexpr size_t kSlots = 4;
    // Tables are word-aligned and usually a few dozen words apart.
    static size_t Index(void const* const* pTable) {
        return (reinterpret_cast<uintptr_t>(pTable) / (8 * sizeof(void*))) % kSlots;
    }
    std::atomic<void const* const*> mTables[kSlots] = {};
};
