/*
 * Keeps a fixed number of object slots, each with an owned flag, and destroys the owned objects
 * together with the holder. The first valid SetPWObject allocates both arrays, so they are either
 * both present or both null.
 */
#include "object/kpwobjectholder.h"

KPWObjectHolder::KPWObjectHolder() : mObjects(nullptr), mOwned(nullptr) {}

KPWObjectHolder::~KPWObjectHolder() {
    if (!mObjects) return;
    for (int i = 0; i < kSlotCount; ++i) {
        IKObject* lObject = mObjects[i];
        if (lObject && mOwned[i]) {
            // Emptied first, so a destruction that looks back at the holder
            // finds the slot free.
            mObjects[i] = nullptr;
            lObject->Destroy(0);
        }
    }
    delete[] mObjects;
    delete[] mOwned;
    mObjects = nullptr;
    mOwned = nullptr;
}

bool KPWObjectHolder::SetPWObject(IKObject* pObject, int pSlot, bool pOwned) {
    if (!IsValidSlot(pSlot)) return false;
    if (!mObjects) {
        // The empty parentheses zero the arrays, so slots not yet set read as null and not owned.
        mObjects = new IKObject*[kSlotCount]();
        mOwned = new bool[kSlotCount]();
    }
    mObjects[pSlot] = pObject;
    mOwned[pSlot] = pOwned;
    return true;
}

IKObject* KPWObjectHolder::GetPWObject(int pSlot) const {
    return (mObjects && IsValidSlot(pSlot)) ? mObjects[pSlot] : nullptr;
}

bool KPWObjectHolder::IsPWObjectOwned(int pSlot) const {
    return (mOwned && IsValidSlot(pSlot)) ? mOwned[pSlot] : false;
}
