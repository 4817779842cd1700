/*
 * Keeps a process-wide set of class ids, together with a list of class names that still wait for
 * their id. Registering by name only stores the name; the membership test and the count first turn
 * waiting names into ids through KPlug_GetClassId and add them to the set.
 */
#include "object/knonmanagedpersistentclasses.h"

#include <cstdint>
#include <vector>

#include "kernel/containers/kset.h"
#include "kernel/strings/kstring.h"
#include "object/kclassid.h"

namespace {

// Class id to the same id; made on first use.
KSet*& IdSet() {
    static KSet* sSet = nullptr;
    return sSet;
}

// Names waiting to be resolved, copied.
std::vector<KString>*& PendingNames() {
    static std::vector<KString>* sNames = nullptr;
    return sNames;
}

// Goes through 32 unsigned bits so that a negative id is not sign-extended: -1 is stored as
// 0xFFFFFFFF, and GetNthNonManagedPersistentClass turns it back into -1.
uintptr_t Key(int pClassId) { return static_cast<uintptr_t>(static_cast<uint32_t>(pClassId)); }

void ResolvePendingNames() {
    std::vector<KString>*& lNames = PendingNames();
    if (!lNames) return;
    // Taken out first: registering by id must not see the list half done.
    std::vector<KString>* lPending = lNames;
    lNames = nullptr;
    for (KString const& lName : *lPending) RegisterNonManagedPersistentClass(KPlug_GetClassId(lName));
    delete lPending;
}

}  // namespace

void RegisterNonManagedPersistentClass(int pClassId) {
    KSet*& lSet = IdSet();
    if (!lSet) lSet = new KSet(20);
    int lIndex = -1;
    lSet->Get(Key(pClassId), &lIndex);
    // The index tells whether the id is present; the stored value could not, since id 0 is stored
    // as 0.
    if (lIndex < 0) lSet->Add(Key(pClassId), Key(pClassId));
}

void RegisterNonManagedPersistentClass(char const* pClassName) {
    if (!pClassName) return;
    std::vector<KString>*& lNames = PendingNames();
    if (!lNames) lNames = new std::vector<KString>;
    lNames->push_back(KString(pClassName));
}

bool IsNonManagedPersistentClass(int pClassId) {
    ResolvePendingNames();
    KSet* lSet = IdSet();
    if (!lSet) return false;
    int lIndex = -1;
    lSet->Get(Key(pClassId), &lIndex);
    return lIndex >= 0;
}

int GetNumNonManagedPersistentClasses() {
    ResolvePendingNames();
    KSet* lSet = IdSet();
    return lSet ? lSet->GetCount() : 0;
}

int GetNthNonManagedPersistentClass(int pIndex) {
    KSet* lSet = IdSet();
    return lSet ? static_cast<int>(static_cast<uint32_t>(lSet->GetFromIndex(pIndex))) : 0;
}

int UnregisterAllNonManagedPersistentClasses() {
    delete IdSet();
    IdSet() = nullptr;
    delete PendingNames();
    PendingNames() = nullptr;
    return 0;
}
