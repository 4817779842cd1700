// A holder of up to seven interface objects, each with an owned flag; the
// holder destroys the owned ones with itself. Objects that carry such a
// holder answer the holder interface (IPWObjectHolder).
#pragma once

#include "object/kplug.h"  // IKObject

class KPWObjectHolder {
public:
    enum { kSlotCount = 7 };

    KPWObjectHolder();
    ~KPWObjectHolder();

    // Stores the object and its owned flag in the slot; a previous object in
    // that slot is overwritten, not destroyed. A slot outside 0 to 6 is
    // refused (false) and stores nothing.
    bool SetPWObject(IKObject* pObject, int pSlot, bool pOwned);
    // Null while nothing was stored, and for a slot outside 0 to 6.
    IKObject* GetPWObject(int pSlot) const;
    bool IsPWObjectOwned(int pSlot) const;

private:
    KPWObjectHolder(KPWObjectHolder const&) = delete;
    KPWObjectHolder& operator=(KPWObjectHolder const&) = delete;

    static bool IsValidSlot(int pSlot) { return pSlot >= 0 && pSlot < kSlotCount; }

    // Both allocated together on the first store.
    IKObject** mObjects;
    bool* mOwned;
};

class IPWObjectHolder : public IKObject {
public:
    enum { kInterfaceId = 51 };

    virtual KPWObjectHolder* GetPWHolder() = 0;
};
