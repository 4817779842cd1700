// The object registry: creatable object entries, grouped by a group name and
// named within the group, each with a creator function. Loadable libraries
// register their entries (typically from "LIBRARY_INIT"); Object_Create makes
// objects through them.
//
// A group name may be a path of levels joined by "/"; each level gets its own
// group. Entries registered again under a name they already have form a
// chain, oldest first, addressed by chain index. Groups and entry names are
// also addressed by index: their position in name order (case-insensitive),
// which shifts when one is added or removed. Every text is copied.
//
// The registering and unregistering functions return 0 for success and 1 for
// failure. A registry that does not exist yet behaves as an empty one.
#pragma once

#include "kernel/containers/kcharptrset.h"
#include "kernel/strings/kstring.h"
#include "object/kobject.h"

typedef IKObject* (*kObjectCreateFunction)(IKObject* pParent, char const* pName, void* pData);

// One registration.
struct KObjectCreateEntry {
    KString mName;
    KString mDescription;
    KString mLibraryName;          // the current library name at registration
    KString mIconName;
    HdlKObject mIcon;
    HdlKObject mLastObject;        // what the last Object_Create through this entry made
    IKObject* mLastCreated;        // the same object's interface; never used by the registry
    bool mMultiplicity;
    kObjectCreateFunction mCreator;  // null: the entry makes nothing
    KObjectCreateEntry* mNext;     // next registration of the same name in the group
    KObjectCreateEntry* mChainTail;  // on a chain's first entry: its last one
};

// One group: entry name to the first entry of that name's chain.
struct KObjectCreateGroup {
    KObjectCreateGroup() : mEntries(20) {}
    KString mName;
    KCharPtrSet mEntries;
};

// Registration with the entry's own creator. 1 for a null group or name.
int Object_Register(char const* pGroup, char const* pName, char const* pDescription,
                    kObjectCreateFunction pCreator, bool pMultiplicity, char const* pIconName,
                    HdlKObject pIcon);
// Registration that borrows the creator of the first entry named
// pCreatorEntry in pCreatorGroup (none when there is no such entry), with
// multiplicity false.
int Object_Register(char const* pGroup, char const* pName, char const* pDescription,
                    char const* pCreatorGroup, char const* pCreatorEntry, char const* pIconName,
                    HdlKObject pIcon);
// Kept for callers of the short form; does nothing.
int Object_Register(char const* pGroup, char const* pName, char const* pDescription);

// Removes the entry at pChainIndex of the name's chain; a name registered
// only once goes whatever the index. A group left without entries goes too.
// 1 when the group does not exist or the chain has no entry at the index;
// 0 otherwise, also when the group has no entry of that name.
int Object_Unregister(char const* pGroup, char const* pName, int pChainIndex);
// Forgets every entry, group and non-managed persistent class.
int Object_UnregisterAll();

// Lookups: -1, null, 0, false or the null handle when absent.
int Object_GetGroupCount();
int Object_GetGroupIndex(char const* pGroup);
int Object_GetEntryIndex(int pGroupIndex, char const* pName);
char const* Object_GetGroupName(int pGroupIndex);
// Distinct entry names in the group.
int Object_GetEntryCount(int pGroupIndex);
// Number of registrations in the name's chain.
int Object_GetChainCount(int pGroupIndex, int pEntryIndex);
KObjectCreateEntry* Object_FindEntry(int pGroupIndex, int pEntryIndex, int pChainIndex);
char const* Object_GetEntryName(int pGroupIndex, int pEntryIndex);
char const* Object_GetEntryDescription(int pGroupIndex, int pEntryIndex, int pChainIndex);
kObjectCreateFunction Object_GetEntryCreatorFunction(int pGroupIndex, int pEntryIndex, int pChainIndex);
char const* Object_GetEntryDLLName(int pGroupIndex, int pEntryIndex, int pChainIndex);
char const* Object_GetIconName(int pGroupIndex, int pEntryIndex, int pChainIndex);
HdlKObject Object_GetIcon(int pGroupIndex, int pEntryIndex, int pChainIndex);
bool Object_GetMultiplicity(int pGroupIndex, int pEntryIndex, int pChainIndex);

// Calls the entry's creator with (parent, name, data) and remembers the
// result in the entry. Null when the entry is missing or has no creator.
IKObject* Object_Create(int pGroupIndex, int pEntryIndex, IKObject* pParent, char const* pName, void* pData,
                        int pChainIndex);
IKObject* Object_Create(char const* pGroup, char const* pEntry, IKObject* pParent, char const* pName,
                        void* pData, int pChainIndex);

// The library name stamped on new entries; empty unless a loader sets it.
KString& Object_CurrentLibraryName();
