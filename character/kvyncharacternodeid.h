// The character's body slots: 191 node ids, 186 of them gathered into twelve
// fixed groups with a name and a version each, plus "Reference" (67), which
// belongs to no group. Every part of the character model addresses slots by
// these ids and names; the tables are constant.
#pragma once

#include <cstdint>

namespace vynsdk_400 {

// Integers 0 to 190; 68, 69, 88 and 89 have no name.
typedef int32_t ECharacterNodeId;
// Integers 0 to 11.
typedef int32_t ECharacterGroupId;

enum {
    kCharacterNodeIdCount = 191,
    kCharacterGroupCount = 12,
    kCharacterReferenceNodeId = 67,
    kCharacterNodeVersion = 4000,
    kCharacterNodeVersionExtended = 4500
};

struct KVynCharacterGroupElement {
    int32_t mNodeId;
    char const* mName;
    int32_t mVersion;
};

// Member count per group, and the members of each group in index order.
extern int32_t const sCharacterGroupCount[kCharacterGroupCount];
extern KVynCharacterGroupElement const* const sCharacterGroupElementByIndex[kCharacterGroupCount];
// The block name under which the native file stores a group's links.
extern char const* const sCharacterGroupBlockName[kCharacterGroupCount];

// Lookups over the tables. Each guards its arguments: a group or index out
// of range gives null, -1 (node id), 0 (count, version) or false. By id and
// by name they cost one table read or one hash look-up.
namespace characternodeid {

int GetGroupCount(ECharacterGroupId pGroup);
// The member at an index, null out of range.
KVynCharacterGroupElement const* GetElement(ECharacterGroupId pGroup, int pIndex);
char const* GetGroupBlockName(ECharacterGroupId pGroup);
// The group and index of a node id; false for an id in no group.
bool FindElement(ECharacterNodeId pId, ECharacterGroupId& pGroup, int& pIndex);
// The group and index of a member name (exact, case-sensitive), searched
// in groups 0 to pLastGroup; false when none.
bool FindName(char const* pName, ECharacterGroupId pLastGroup, ECharacterGroupId& pGroup, int& pIndex);

}  // namespace characternodeid

}  // namespace vynsdk_400
