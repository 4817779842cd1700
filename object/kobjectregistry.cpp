/*
 * Keeps a process-wide table of creators in two levels: group name to group, then entry name to a
 * chain of registrations. Both levels store record addresses as integers, so the sets own nothing
 * and this code deletes each group and entry itself. Registrations meet in AddEntry, index lookups
 * pass through GroupAt and Object_FindEntry, and Object_Create runs the found creator and notes
 * its result in the entry. A removal count shared with the unregistering code tells Object_Create
 * whether that entry may have gone meanwhile.
 */
#include "object/kobjectregistry.h"

#include <cstdint>
#include <cstring>

#include "object/knonmanagedpersistentclasses.h"

namespace {

// Group name to group record; made by the first registration.
KCharPtrSet*& ObjectCreateSet() {
    // Handed out by reference so that EnsureGroupLevels can make the set and Object_UnregisterAll
    // can put it back to null.
    static KCharPtrSet* sSet = nullptr;
    return sSet;
}

// Counts removals of entries, so a creation can tell whether its entry may
// have gone while the creator ran.
uint64_t& RemovalCount() {
    // Compared only for a change. DestroyChain adds one for a whole chain, so the value is not a
    // number of entries.
    static uint64_t sCount = 0;
    return sCount;
}

// A stored 0 becomes a null pointer, which the lookups here take to mean absent.
KObjectCreateGroup* GroupOf(uintptr_t pValue) { return reinterpret_cast<KObjectCreateGroup*>(pValue); }
KObjectCreateEntry* EntryOf(uintptr_t pValue) { return reinterpret_cast<KObjectCreateEntry*>(pValue); }

KObjectCreateGroup* FindGroup(char const* pGroup) {
    KCharPtrSet* lSet = ObjectCreateSet();
    return (lSet && pGroup) ? GroupOf(lSet->Get(pGroup)) : nullptr;
}

KObjectCreateGroup* GroupAt(int pGroupIndex) {
    KCharPtrSet* lSet = ObjectCreateSet();
    return lSet ? GroupOf(lSet->GetFromIndex(pGroupIndex)) : nullptr;
}

KObjectCreateGroup* EnsureGroup(KCharPtrSet& pSet, char const* pName) {
    if (KObjectCreateGroup* lGroup = GroupOf(pSet.Get(pName))) return lGroup;
    KObjectCreateGroup* lGroup = new KObjectCreateGroup;
    lGroup->mName = pName;
    // A result of 0 means the set did not take the group, so nothing else holds it and it is
    // deleted here.
    if (pSet.Add(pName, reinterpret_cast<uintptr_t>(lGroup)) == 0) {
        delete lGroup;
        return nullptr;
    }
    return lGroup;
}

// Frees from the given entry to the end without unlinking anything, so the caller must also
// discard the group that points here. The next pointer is read before the delete that would
// destroy it.
void DestroyChain(KObjectCreateEntry* pEntry) {
    ++RemovalCount();
    while (pEntry) {
        KObjectCreateEntry* lNext = pEntry->mNext;
        delete pEntry;
        pEntry = lNext;
    }
}

// The group's set holds bare addresses, so its chains must be freed before the group. The caller
// still has to drop the group's own slot in the outer set.
void DestroyGroup(KObjectCreateGroup* pGroup) {
    for (int i = 0; i < pGroup->mEntries.GetCount(); ++i) DestroyChain(EntryOf(pGroup->mEntries.GetFromIndex(i)));
    delete pGroup;
}

// Compares addresses and never reads through pEntry, so it can be asked about an entry that has
// already been deleted.
bool IsRegistered(KObjectCreateEntry const* pEntry) {
    KCharPtrSet* lSet = ObjectCreateSet();
    for (int g = 0; lSet && g < lSet->GetCount(); ++g) {
        KCharPtrSet& lEntries = GroupOf(lSet->GetFromIndex(g))->mEntries;
        for (int e = 0; e < lEntries.GetCount(); ++e)
            for (KObjectCreateEntry* lEntry = EntryOf(lEntries.GetFromIndex(e)); lEntry; lEntry = lEntry->mNext)
                if (lEntry == pEntry) return true;
    }
    return false;
}

// The group for the name and one for each "/" level before it.
KObjectCreateGroup* EnsureGroupLevels(char const* pGroup) {
    KCharPtrSet*& lSet = ObjectCreateSet();
    if (!lSet) lSet = new KCharPtrSet(21);
    size_t lLen = strlen(pGroup);
    // For "A/B/C" this makes "A" and "A/B", and the return below adds "A/B/C". A slash in last
    // place starts no level, and writing i + 1 keeps an empty name from wrapping the unsigned
    // length.
    for (size_t i = 0; i + 1 < lLen; ++i) {
        if (pGroup[i] != '/') continue;
        KString lLevel(pGroup, static_cast<unsigned int>(i));
        if (!EnsureGroup(*lSet, lLevel)) return nullptr;
    }
    return EnsureGroup(*lSet, pGroup);
}

int AddEntry(char const* pGroup, char const* pName, char const* pDescription, kObjectCreateFunction pCreator,
             bool pMultiplicity, char const* pIconName, HdlKObject pIcon) {
    // Tested before any group is made, so a rejected call leaves the registry as it was. A null
    // creator is accepted.
    if (!pGroup || !pName) return 1;
    KObjectCreateGroup* lGroup = EnsureGroupLevels(pGroup);
    if (!lGroup) return 1;

    KObjectCreateEntry* lEntry = new KObjectCreateEntry;
    lEntry->mName = pName;
    lEntry->mDescription = pDescription ? pDescription : "";
    lEntry->mLibraryName = Object_CurrentLibraryName();
    lEntry->mIconName = pIconName ? pIconName : "";
    lEntry->mIcon = pIcon;
    lEntry->mLastObject = HdlKObject();
    lEntry->mLastCreated = nullptr;
    lEntry->mMultiplicity = pMultiplicity;
    lEntry->mCreator = pCreator;
    lEntry->mNext = nullptr;
    // A new entry is its own tail, which is right if it becomes the first of a chain. On later
    // entries the field is not kept up to date.
    lEntry->mChainTail = lEntry;

    // The tail saves walking the chain: with A alone, B is linked after A and A's tail becomes B,
    // so C is then linked after B. The link must be written before the tail moves.
    if (KObjectCreateEntry* lFirst = EntryOf(lGroup->mEntries.Get(pName))) {
        lFirst->mChainTail->mNext = lEntry;
        lFirst->mChainTail = lEntry;
    } else if (lGroup->mEntries.Add(pName, reinterpret_cast<uintptr_t>(lEntry)) == 0) {
        delete lEntry;
        return 1;
    }
    return 0;
}

}  // namespace

KString& Object_CurrentLibraryName() {
    // Made on first use and never deleted, so the reference stays good during static
    // initialisation and program exit.
    static KString* sName = new KString;
    return *sName;
}

int Object_Register(char const* pGroup, char const* pName, char const* pDescription,
                    kObjectCreateFunction pCreator, bool pMultiplicity, char const* pIconName, HdlKObject pIcon) {
    return AddEntry(pGroup, pName, pDescription, pCreator, pMultiplicity, pIconName, pIcon);
}

int Object_Register(char const* pGroup, char const* pName, char const* pDescription, char const* pCreatorGroup,
                    char const* pCreatorEntry, char const* pIconName, HdlKObject pIcon) {
    // The function pointer is copied now, so removing the lending entry later does not affect the
    // new one. If no lender is found, the registration still goes ahead with a null creator.
    kObjectCreateFunction lCreator = nullptr;
    if (KObjectCreateGroup* lGroup = FindGroup(pCreatorGroup)) {
        if (pCreatorEntry) {
            if (KObjectCreateEntry* lEntry = EntryOf(lGroup->mEntries.Get(pCreatorEntry))) lCreator = lEntry->mCreator;
        }
    }
    return AddEntry(pGroup, pName, pDescription, lCreator, false, pIconName, pIcon);
}

int Object_Register(char const*, char const*, char const*) { return 0; }

int Object_Unregister(char const* pGroup, char const* pName, int pChainIndex) {
    KObjectCreateGroup* lGroup = FindGroup(pGroup);
    if (!lGroup) return 1;
    if (!pName) return 0;
    KObjectCreateEntry* lFirst = EntryOf(lGroup->mEntries.Get(pName));
    if (!lFirst) return 0;

    // Counted before the index is checked, so a call that then fails counts too. That only costs
    // Object_Create an extra search.
    ++RemovalCount();
    if (!lFirst->mNext) {
        // Alone under its name: removed whatever the index.
        lGroup->mEntries.Remove(pName);
        delete lFirst;
        // Only this group goes. After the last entry of "A/B" is removed, "A" stays even if it is
        // empty.
        if (lGroup->mEntries.GetCount() == 0) {
            // Runs before the delete because pGroup may be the group's own text, as returned by
            // Object_GetGroupName.
            ObjectCreateSet()->Remove(pGroup);
            delete lGroup;
        }
        return 0;
    }
    if (pChainIndex == 0) {
        KObjectCreateEntry* lSecond = lFirst->mNext;
        // The second entry becomes the head and needs the real tail. In a chain A, B, C, B's own
        // field still names B, so without this the next registration would overwrite B's link and
        // lose C.
        lSecond->mChainTail = lFirst->mChainTail;
        lGroup->mEntries.Remove(pName);
        lGroup->mEntries.Add(lSecond->mName, reinterpret_cast<uintptr_t>(lSecond));
        delete lFirst;
        return 0;
    }
    if (pChainIndex < 0) return 1;
    KObjectCreateEntry* lBefore = lFirst;
    // Stops at the entry before the victim. In A, B, C, index 2 stops at B and removes C, while
    // index 3 stops at C, finds nothing after it and fails.
    for (int i = 1; i < pChainIndex && lBefore->mNext; ++i) lBefore = lBefore->mNext;
    KObjectCreateEntry* lVictim = lBefore->mNext;
    if (!lVictim) return 1;
    lBefore->mNext = lVictim->mNext;
    // Without this, the next registration under the name would write through a deleted tail.
    if (lFirst->mChainTail == lVictim) lFirst->mChainTail = lBefore;
    delete lVictim;
    return 0;
}

int Object_UnregisterAll() {
    UnregisterAllNonManagedPersistentClasses();
    KCharPtrSet*& lSet = ObjectCreateSet();
    if (lSet) {
        // Nothing is removed from the set during the loop, so the positions do not shift.
        for (int i = 0; i < lSet->GetCount(); ++i) DestroyGroup(GroupOf(lSet->GetFromIndex(i)));
        delete lSet;
        // Lets a later registration start a new set.
        lSet = nullptr;
    }
    return 0;
}

int Object_GetGroupCount() {
    KCharPtrSet* lSet = ObjectCreateSet();
    return lSet ? lSet->GetCount() : 0;
}

int Object_GetGroupIndex(char const* pGroup) {
    KCharPtrSet* lSet = ObjectCreateSet();
    if (!lSet || !pGroup) return -1;
    // Stays the answer unless Get writes a position.
    int lIndex = -1;
    lSet->Get(pGroup, &lIndex);
    return lIndex;
}

int Object_GetEntryIndex(int pGroupIndex, char const* pName) {
    KObjectCreateGroup* lGroup = GroupAt(pGroupIndex);
    if (!lGroup || !pName) return -1;
    int lIndex = -1;
    lGroup->mEntries.Get(pName, &lIndex);
    return lIndex;
}

char const* Object_GetGroupName(int pGroupIndex) {
    KObjectCreateGroup* lGroup = GroupAt(pGroupIndex);
    // The text belongs to the group and is gone once the group is removed.
    return lGroup ? lGroup->mName.ToChars() : nullptr;
}

int Object_GetEntryCount(int pGroupIndex) {
    KObjectCreateGroup* lGroup = GroupAt(pGroupIndex);
    return lGroup ? lGroup->mEntries.GetCount() : 0;
}

int Object_GetChainCount(int pGroupIndex, int pEntryIndex) {
    KObjectCreateGroup* lGroup = GroupAt(pGroupIndex);
    if (!lGroup) return 0;
    int lCount = 0;
    for (KObjectCreateEntry* lEntry = EntryOf(lGroup->mEntries.GetFromIndex(pEntryIndex)); lEntry;
         lEntry = lEntry->mNext)
        ++lCount;
    return lCount;
}

KObjectCreateEntry* Object_FindEntry(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateGroup* lGroup = GroupAt(pGroupIndex);
    // A negative chain index must be refused here, since the loop below would not run and the
    // first entry would be returned.
    if (!lGroup || pChainIndex < 0) return nullptr;
    KObjectCreateEntry* lEntry = EntryOf(lGroup->mEntries.GetFromIndex(pEntryIndex));
    for (int i = 0; i < pChainIndex && lEntry; ++i) lEntry = lEntry->mNext;
    return lEntry;
}

char const* Object_GetEntryName(int pGroupIndex, int pEntryIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, 0);
    return lEntry ? lEntry->mName.ToChars() : nullptr;
}

char const* Object_GetEntryDescription(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    return lEntry ? lEntry->mDescription.ToChars() : nullptr;
}

kObjectCreateFunction Object_GetEntryCreatorFunction(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    // Null can mean either a missing entry or an entry without a creator.
    return lEntry ? lEntry->mCreator : nullptr;
}

char const* Object_GetEntryDLLName(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    return lEntry ? lEntry->mLibraryName.ToChars() : nullptr;
}

char const* Object_GetIconName(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    return lEntry ? lEntry->mIconName.ToChars() : nullptr;
}

HdlKObject Object_GetIcon(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    return lEntry ? lEntry->mIcon : HdlKObject();
}

bool Object_GetMultiplicity(int pGroupIndex, int pEntryIndex, int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    return lEntry ? lEntry->mMultiplicity : false;
}

IKObject* Object_Create(int pGroupIndex, int pEntryIndex, IKObject* pParent, char const* pName, void* pData,
                        int pChainIndex) {
    KObjectCreateEntry* lEntry = Object_FindEntry(pGroupIndex, pEntryIndex, pChainIndex);
    if (!lEntry || !lEntry->mCreator) return nullptr;
    // Taken before the call, because the creator may itself unregister entries, this one included.
    uint64_t lRemovals = RemovalCount();
    IKObject* lResult = lEntry->mCreator(pParent, pName, pData);
    // A creator that unregistered entries may have removed its own.
    if (lRemovals != RemovalCount() && !IsRegistered(lEntry)) return lResult;
    lEntry->mLastCreated = lResult;
    // An object that does not answer for KObject leaves a null handle, though mLastCreated still
    // holds its interface. A null result overwrites what an earlier creation left.
    KObject* lObject = lResult ? static_cast<KObject*>(lResult->IQuery(KObject::kInterfaceId, 0)) : nullptr;
    lEntry->mLastObject = lObject ? HdlKObject(lObject) : HdlKObject();
    return lResult;
}

IKObject* Object_Create(char const* pGroup, char const* pEntry, IKObject* pParent, char const* pName, void* pData,
                        int pChainIndex) {
    // The indices are looked up and used at once, so no registration can shift them in between.
    int lGroupIndex = Object_GetGroupIndex(pGroup);
    if (lGroupIndex < 0) return nullptr;
    int lEntryIndex = Object_GetEntryIndex(lGroupIndex, pEntry);
    if (lEntryIndex < 0) return nullptr;
    return Object_Create(lGroupIndex, lEntryIndex, pParent, pName, pData, pChainIndex);
}
