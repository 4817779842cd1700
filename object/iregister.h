// Listener registration: ICallback objects with one of their member functions,
// kept in a RegisterEntryList and called with an event record.
//
// Index 0 of a list is the newest entry; a call walks from the oldest to the
// newest. Listeners may add or remove entries, start nested calls or destroy
// the list while a call runs: every running call keeps an item on the list's
// iterator stack, and each change of the list adjusts those items so that the
// call goes on with the same entries (and stops cleanly when the list is gone).
#pragma once

#include <cstddef>
#include <vector>

#include "object/keventbase.h"
#include "object/kplug.h"  // IKObject, ICallback

class IRegister;

// The member function a listener registers.
typedef void (ICallback::*KCallbackFunction)(IRegister*, KEventBase*);

// Something listeners register with, selecting the events by type.
class IRegister : public IKObject {
public:
    enum { kInterfaceId = 3 };

    virtual int Register(int pEventType, ICallback* pCallback, KCallbackFunction pFunction, int pParam) = 0;
    virtual int Unregister(int pEventType, ICallback* pCallback, KCallbackFunction pFunction) = 0;
};

// The object's IQuery answer, or null for a null object.
void* IQUERYFNC(IKObject* pObject, unsigned long pInterfaceId, int pParam);

struct RegisterEntry {
    enum { kMaskAll = 0x7FFFFFFF };

    RegisterEntry(ICallback* pCallback, KCallbackFunction pFunction, KEventBase* pEvent, int pMask)
        : mCallback(pCallback), mFunction(pFunction), mEvent(pEvent), mMask(pMask) {}

    ICallback* mCallback;
    KCallbackFunction mFunction;
    KEventBase* mEvent;  // for CallEventOnceThenRemove; null otherwise
    int mMask;
};

class RegisterEntryList {
public:
    // One running call on a list; lives on that call's stack.
    struct KCallbackIteratorStackItem {
        KCallbackIteratorStackItem() : mPrevious(nullptr), mList(nullptr), mCurrent(0), mLowerBound(0) {}

        // Each applies to this item and every outer one.
        void AdjustIteratorCountOnAdd();
        void AdjustIteratorCountOnRemove(int pIndex);
        void AdjustIteratorCountOnRemoveAll();
        void AdjustThisOnDestroy();

        KCallbackIteratorStackItem* mPrevious;
        RegisterEntryList* mList;  // null once the list is destroyed
        int mCurrent;              // index of the entry being called
        int mLowerBound;           // the call stops below this index
    };

    RegisterEntryList();
    ~RegisterEntryList();

    // New entries go to index 0. Both return 0.
    int Add(ICallback* pCallback, KCallbackFunction pFunction, int pMask);
    int Add(ICallback* pCallback, KCallbackFunction pFunction, KEventBase* pEvent);
    // Removes the newest matching entry: 0 when removed, 1 when none matched.
    int Remove(ICallback* pCallback, KCallbackFunction pFunction);
    // Deletes every entry (not their events); returns 0.
    int RemoveAll();
    // Oldest entry first, until a listener marks the event handled; returns 0.
    int Call(IRegister* pSource, KEventBase* pEvent);
    // Only entries whose mask shares a bit with the given one; the handled
    // flag is not looked at. Returns 0.
    int Call(IRegister* pSource, KEventBase* pEvent, int pMask);
    // Takes the newest entry out, calls it with its event, deletes both;
    // repeats until the list is empty. Returns 0.
    int CallEventOnceThenRemove();

    int GetCount() const { return static_cast<int>(mEntries.size()); }
    // Entry at an index (0 is the newest); null when out of range.
    RegisterEntry* GetEntry(int pIndex) const;

private:
    RegisterEntryList(RegisterEntryList const&) = delete;
    RegisterEntryList& operator=(RegisterEntryList const&) = delete;

    int CallEntries(IRegister* pSource, KEventBase* pEvent, bool pMasked, int pMask);
    RegisterEntry* At(int pIndex) const { return mEntries[mEntries.size() - 1 - static_cast<size_t>(pIndex)]; }
    void RemoveAtIndex(int pIndex);

    // Stored oldest first, so adding the newest entry is a push at the back;
    // index i of the list is element size-1-i.
    std::vector<RegisterEntry*> mEntries;
    KCallbackIteratorStackItem* mIteratorStack;
};
