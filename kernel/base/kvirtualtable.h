// Whether an object's class keeps a base class's version of a virtual
// operation, read from its table of virtual operations. Lets a base class
// take a shortcut that only holds while nothing overrides a step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The table of virtual operations of a polymorphic object.
inline void const* const* KVirtualTableOf(void const* pObject) {
    void const* const* lTable;
    std::memcpy(&lTable, pObject, sizeof lTable);
    return lTable;
}

// Does pTable hold pOwn's version of pFunction. Under the Itanium C++ ABI
// (g++ and clang on x86 and x86-64) a pointer to a virtual member function
// holds one plus the byte offset of its slot; anything else (or no pOwn
// yet) reads as overridden, so the caller takes its general way.
template <class F>
bool KKeepsVirtual(void const* const* pOwn, void const* const* pTable, F pFunction) {
    struct {
        uintptr_t mPtr;
        ptrdiff_t mAdjust;
    } lRep;
    static_assert(sizeof(F) == sizeof(lRep), "a pointer to member function is two words");
    std::memcpy(&lRep, &pFunction, sizeof lRep);
    if (!pOwn || !pTable || (lRep.mPtr & 1u) == 0 || lRep.mAdjust != 0) return false;
    size_t const lSlot = (lRep.mPtr - 1) / sizeof(void*);
    return pTable[lSlot] == pOwn[lSlot];
}
