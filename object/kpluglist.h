// A plug used as a list of plugs: the list is the plug's own connections.
#pragma once

#include "object/kplug.h"

class KPlugList : public KPlug {
    KCLASSID_DECLARE(KPlugList)

public:
    KPlugList();
    ~KPlugList() override;
};

// The typed face of a plug list. Entries are read from the connection block,
// sources first, then destinations.
template <class T>
class KPlugListTemplate : public KPlugList {
public:
    KPlugListTemplate() {}
    ~KPlugListTemplate() override {}

    // Null for an index outside the block or a partner that is gone.
    T* Get(int pIndex) const { return static_cast<T*>(EntryAt(this, pIndex)); }
    // With a class id other than -1 and KPlug's, the entry at the index of
    // the sub-plug that the class filter selects.
    T* Get(int pIndex, int pClassId) {
        if (pClassId == -1 || pClassId == KPlug::ClassId) return Get(pIndex);
        // An id without a class selects nothing.
        KPlugFilter* lFilter = KPlug_GetFilter(pClassId);
        KPlug* lSub = lFilter ? SubPlugGetOrCreate(lFilter) : nullptr;
        return lSub ? static_cast<T*>(EntryAt(lSub, pIndex)) : nullptr;
    }

private:
    static KPlug* EntryAt(KPlug const* pPlug, int pIndex) {
        if (pIndex < 0) return nullptr;
        if (pIndex < pPlug->GetSrcCount()) return pPlug->GetSrc(pIndex);
        return pPlug->GetDst(pIndex - pPlug->GetSrcCount());
    }
};
