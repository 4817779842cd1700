#include "object/iregister.h"

void* IQUERYFNC(IKObject* pObject, unsigned long pInterfaceId, int pParam) {
    return pObject ? pObject->IQuery(pInterfaceId, pParam) : nullptr;
}

void RegisterEntryList::KCallbackIteratorStackItem::AdjustIteratorCountOnAdd() {
    // The new entry sits at index 0: everything moves up by one, and the
    // raised lower bound keeps the new entry out of the running call.
    for (KCallbackIteratorStackItem* lItem = this; lItem; lItem = lItem->mPrevious) {
        ++lItem->mCurrent;
        ++lItem->mLowerBound;
    }
}

void RegisterEntryList::KCallbackIteratorStackItem::AdjustIteratorCountOnRemove(int pIndex) {
    for (KCallbackIteratorStackItem* lItem = this; lItem; lItem = lItem->mPrevious) {
        if (pIndex < lItem->mCurrent) --lItem->mCurrent;
        if (pIndex < lItem->mLowerBound) --lItem->mLowerBound;
    }
}

void RegisterEntryList::KCallbackIteratorStackItem::AdjustIteratorCountOnRemoveAll() {
    for (KCallbackIteratorStackItem* lItem = this; lItem; lItem = lItem->mPrevious) {
        lItem->mCurrent = 0;
        lItem->mLowerBound = 0;
    }
}

void RegisterEntryList::KCallbackIteratorStackItem::AdjustThisOnDestroy() {
    for (KCallbackIteratorStackItem* lItem = this; lItem; lItem = lItem->mPrevious) lItem->mList = nullptr;
}

RegisterEntryList::RegisterEntryList() : mIteratorStack(nullptr) {}

RegisterEntryList::~RegisterEntryList() {
    RemoveAll();
    if (mIteratorStack) mIteratorStack->AdjustThisOnDestroy();
}

int RegisterEntryList::Add(ICallback* pCallback, KCallbackFunction pFunction, int pMask) {
    mEntries.push_back(new RegisterEntry(pCallback, pFunction, nullptr, pMask));
    if (mIteratorStack) mIteratorStack->AdjustIteratorCountOnAdd();
    return 0;
}

int RegisterEntryList::Add(ICallback* pCallback, KCallbackFunction pFunction, KEventBase* pEvent) {
    mEntries.push_back(new RegisterEntry(pCallback, pFunction, pEvent, RegisterEntry::kMaskAll));
    if (mIteratorStack) mIteratorStack->AdjustIteratorCountOnAdd();
    return 0;
}

void RegisterEntryList::RemoveAtIndex(int pIndex) {
    mEntries.erase(mEntries.end() - 1 - pIndex);
    if (mIteratorStack) mIteratorStack->AdjustIteratorCountOnRemove(pIndex);
}

int RegisterEntryList::Remove(ICallback* pCallback, KCallbackFunction pFunction) {
    int lCount = GetCount();
    for (int i = 0; i < lCount; ++i) {
        RegisterEntry* lEntry = At(i);
        if (lEntry->mCallback == pCallback && lEntry->mFunction == pFunction) {
            RemoveAtIndex(i);
            // A running call has copied what it needs, so an entry that
            // removes itself during its own call can go at once.
            delete lEntry;
            return 0;
        }
    }
    return 1;
}

int RegisterEntryList::RemoveAll() {
    std::vector<RegisterEntry*> lEntries;
    lEntries.swap(mEntries);
    for (RegisterEntry* lEntry : lEntries) delete lEntry;
    if (mIteratorStack) mIteratorStack->AdjustIteratorCountOnRemoveAll();
    return 0;
}

RegisterEntry* RegisterEntryList::GetEntry(int pIndex) const {
    if (pIndex < 0 || pIndex >= GetCount()) return nullptr;
    return At(pIndex);
}

int RegisterEntryList::Call(IRegister* pSource, KEventBase* pEvent) {
    return CallEntries(pSource, pEvent, false, 0);
}

int RegisterEntryList::Call(IRegister* pSource, KEventBase* pEvent, int pMask) {
    return CallEntries(pSource, pEvent, true, pMask);
}

// A running call keeps its stack item on the list while it runs. The one path
// that leaves it there is the one where the list itself is gone, which the
// compiler cannot see.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif

int RegisterEntryList::CallEntries(IRegister* pSource, KEventBase* pEvent, bool pMasked, int pMask) {
    KCallbackIteratorStackItem lItem;
    lItem.mPrevious = mIteratorStack;
    lItem.mList = this;
    lItem.mCurrent = GetCount() - 1;
    mIteratorStack = &lItem;

    while (lItem.mCurrent >= lItem.mLowerBound) {
        RegisterEntry* lEntry = At(lItem.mCurrent);
        if (!pMasked || (lEntry->mMask & pMask) != 0) {
            // Copied out first: the listener may remove its own entry.
            ICallback* lCallback = lEntry->mCallback;
            KCallbackFunction lFunction = lEntry->mFunction;
            if (lCallback && lFunction) (lCallback->*lFunction)(pSource, pEvent);
            // The list may have been destroyed by the listener: touch nothing.
            if (!lItem.mList) return 0;
            if (!pMasked && pEvent && pEvent->mHandled) break;
        }
        --lItem.mCurrent;
    }
    mIteratorStack = lItem.mPrevious;
    return 0;
}

int RegisterEntryList::CallEventOnceThenRemove() {
    KCallbackIteratorStackItem lItem;
    lItem.mPrevious = mIteratorStack;
    lItem.mList = this;
    mIteratorStack = &lItem;

    while (lItem.mList && GetCount() > 0) {
        RegisterEntry* lEntry = At(0);
        RemoveAtIndex(0);
        if (lEntry->mCallback && lEntry->mFunction) (lEntry->mCallback->*lEntry->mFunction)(nullptr, lEntry->mEvent);
        // Taken out of the list before the call, so this is ours even when
        // the listener destroyed the list.
        delete lEntry->mEvent;
        delete lEntry;
    }
    if (lItem.mList) {
        mIteratorStack = lItem.mPrevious;
        if (mIteratorStack) mIteratorStack->AdjustIteratorCountOnRemoveAll();
    }
    return 0;
}

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
