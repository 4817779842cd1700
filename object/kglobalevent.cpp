#include "object/kglobalevent.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "kernel/containers/kcharptrset.h"

namespace {

struct KGlobalCallback {
    void* mData;
    void (*mFunction)(void*);
};

// Constant-initialised, so usable from any static initialiser.
RegisterEntryList* GlobalEventList = nullptr;
KCharPtrSet* GlobalNamedEventList = nullptr;
std::vector<KGlobalCallback>* GlobalCallbackList = nullptr;
bool gAllowNewEventListInstance = true;
bool gAllowNewNamedEventListInstance = true;
bool gAllowNewCallbackListInstance = true;

RegisterEntryList* GetGlobalEventList() {
    if (!GlobalEventList && gAllowNewEventListInstance) {
        GlobalEventList = new RegisterEntryList;
        gAllowNewEventListInstance = false;
    }
    return GlobalEventList;
}

KCharPtrSet* GetGlobalNamedEventList() {
    if (!GlobalNamedEventList && gAllowNewNamedEventListInstance) {
        GlobalNamedEventList = new KCharPtrSet(20);
        gAllowNewNamedEventListInstance = false;
    }
    return GlobalNamedEventList;
}

std::vector<KGlobalCallback>* GetGlobalCallbackList() {
    if (!GlobalCallbackList && gAllowNewCallbackListInstance) {
        GlobalCallbackList = new std::vector<KGlobalCallback>;
        GlobalCallbackList->reserve(16);
        gAllowNewCallbackListInstance = false;
    }
    return GlobalCallbackList;
}

RegisterEntryList* ListAt(KCharPtrSet* pSet, int pIndex) {
    return reinterpret_cast<RegisterEntryList*>(pSet->GetFromIndex(pIndex));
}

bool SameName(KCharPtrSet* pSet, char const* pA, char const* pB) {
    return (pSet->IsCaseSensitive() ? strcmp(pA, pB) : strcasecmp(pA, pB)) == 0;
}

// Sorted index of the list under the name that holds the registration, or -1.
// Several lists may share a name; they sit next to one another once sorted.
int FindListHolding(KCharPtrSet* pSet, char const* pName, ICallback* pCallback, KCallbackFunction pFunction) {
    int lIndex = -1;
    if (!pSet->Get(pName, &lIndex) || lIndex < 0) return -1;
    int lFirst = lIndex;
    char* lName = nullptr;
    while (lFirst > 0 && pSet->GetFromIndex(lFirst - 1, &lName) && SameName(pSet, lName, pName)) --lFirst;
    for (int i = lFirst; i < pSet->GetCount(); ++i) {
        RegisterEntryList* lList = reinterpret_cast<RegisterEntryList*>(pSet->GetFromIndex(i, &lName));
        if (!lList || !SameName(pSet, lName, pName)) break;
        for (int j = 0; j < lList->GetCount(); ++j) {
            RegisterEntry* lEntry = lList->GetEntry(j);
            if (lEntry->mCallback == pCallback && lEntry->mFunction == pFunction) return i;
        }
    }
    return -1;
}

}  // namespace

void GlobalEventAdd(ICallback* pCallback, KCallbackFunction pFunction, void* pData, unsigned int pValue) {
    if (!pCallback || !pFunction) return;  // nothing could ever be called
    RegisterEntryList* lList = GetGlobalEventList();
    if (!lList) return;
    lList->Add(pCallback, pFunction, static_cast<KEventBase*>(new KGlobalEvent(pData, pValue)));
}

void GlobalEventAdd(void (*pFunction)(void*), void* pData) {
    if (!pFunction) return;
    std::vector<KGlobalCallback>* lList = GetGlobalCallbackList();
    if (!lList) return;
    lList->push_back(KGlobalCallback{pData, pFunction});
}

void GlobalEventCall() {
    // Queued functions run even when no event was ever queued: they do not
    // depend on the event list.
    if (GlobalEventList && GlobalEventList->GetCount() > 0) GlobalEventList->CallEventOnceThenRemove();
    // Re-read the global each turn: a callback may destroy the globals.
    while (GlobalCallbackList && !GlobalCallbackList->empty()) {
        KGlobalCallback lRecord = GlobalCallbackList->back();
        GlobalCallbackList->pop_back();
        lRecord.mFunction(lRecord.mData);
    }
}

void DestroyKEventGlobals() {
    if (GlobalEventList) {
        RegisterEntryList* lList = GlobalEventList;
        GlobalEventList = nullptr;
        // The queued records were made here, so they go with the list.
        for (int i = 0; i < lList->GetCount(); ++i) delete lList->GetEntry(i)->mEvent;
        delete lList;
    }
    if (GlobalNamedEventList) {
        KCharPtrSet* lSet = GlobalNamedEventList;
        GlobalNamedEventList = nullptr;
        // No one can reach the named lists once the set is gone.
        for (int i = 0; i < lSet->GetCount(); ++i) delete ListAt(lSet, i);
        delete lSet;
    }
    if (GlobalCallbackList) {
        delete GlobalCallbackList;
        GlobalCallbackList = nullptr;
    }
}

int GlobalNamedEventAdd(char const* pName) {
    KCharPtrSet* lSet = GetGlobalNamedEventList();
    if (lSet && pName) lSet->Add(pName, reinterpret_cast<uintptr_t>(new RegisterEntryList));
    return 1;
}

int GlobalNamedEventCall(char const* pName, IRegister* pSource, KEventBase* pEvent) {
    if (!GlobalNamedEventList || !pName) return 0;
    RegisterEntryList* lList = reinterpret_cast<RegisterEntryList*>(GlobalNamedEventList->Get(pName));
    if (!lList) return 0;
    lList->Call(pSource, pEvent);
    return 1;
}

int GlobalNamedEventRemove(char const* pName) {
    if (!GlobalNamedEventList || !pName) return 0;
    int lIndex = -1;
    RegisterEntryList* lList = reinterpret_cast<RegisterEntryList*>(GlobalNamedEventList->Get(pName, &lIndex));
    if (!lList || lIndex < 0) return 0;
    // By index: with a shared name, the entry removed must be this list's.
    GlobalNamedEventList->RemoveFromIndex(lIndex);
    delete lList;
    return 1;
}

int GlobalNamedEventClear() {
    if (!GlobalNamedEventList) return 0;
    std::vector<RegisterEntryList*> lLists;
    lLists.reserve(static_cast<size_t>(GlobalNamedEventList->GetCount()));
    for (int i = 0; i < GlobalNamedEventList->GetCount(); ++i) lLists.push_back(ListAt(GlobalNamedEventList, i));
    GlobalNamedEventList->Clear();
    for (RegisterEntryList* lList : lLists) delete lList;
    return 0;
}

KGlobalNamedEvent::KGlobalNamedEvent() : mCallback(nullptr), mFunction(nullptr) {}

KGlobalNamedEvent::~KGlobalNamedEvent() { Unregister(); }

bool KGlobalNamedEvent::Register(char const* pName, ICallback* pCallback, KCallbackFunction pFunction) {
    KCharPtrSet* lSet = GetGlobalNamedEventList();
    if (!lSet || !pName || !pCallback || !pFunction) return false;
    // Only one registration is remembered, so an older one must not stay
    // behind in a list where nothing would ever remove it.
    if (mFunction) Unregister();
    if (!lSet->Get(pName)) GlobalNamedEventAdd(pName);
    RegisterEntryList* lList = reinterpret_cast<RegisterEntryList*>(lSet->Get(pName));
    if (!lList) return false;
    mName = pName;
    mCallback = pCallback;
    mFunction = pFunction;
    lList->Add(pCallback, pFunction, static_cast<int>(RegisterEntry::kMaskAll));
    return true;
}

bool KGlobalNamedEvent::Unregister() {
    KCharPtrSet* lSet = GlobalNamedEventList;
    if (!lSet || !mFunction || !lSet->Get(mName)) return false;
    // Look in every list of the name, so a shared name never makes us empty
    // and delete a list that does not hold our registration.
    int lIndex = FindListHolding(lSet, mName, mCallback, mFunction);
    if (lIndex >= 0) {
        RegisterEntryList* lList = ListAt(lSet, lIndex);
        lList->Remove(mCallback, mFunction);
        if (lList->GetCount() == 0) {
            lSet->RemoveFromIndex(lIndex);
            delete lList;
        }
    }
    mFunction = nullptr;
    return true;
}
