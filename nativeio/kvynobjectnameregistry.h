// Object names of an open native file to the objects already read, so that
// later fields can refer to them by name. Names compare exactly (letter case
// included); a name may be registered several times, and a look-up always
// finds the first of its entries still registered. Look-ups, additions and
// removals take constant time however many names are registered.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "object/kplug.h"  // IKObject

namespace vynsdk_400 {

class KVynObjectNameRegistry {
public:
    KVynObjectNameRegistry() : mCount(0) {}

    // Appends an entry; no duplicate check. A null name is ignored.
    void Add(char const* pName, IKObject* pObject);
    // The object of the name's first entry; null when absent.
    IKObject* Get(char const* pName) const;
    // Removes the name's first entry; false when there is none.
    bool Remove(char const* pName);
    // Removes every entry of the object; the number removed.
    int RemoveObject(IKObject* pObject);
    void Clear();
    // Entries, duplicates included.
    int GetCount() const { return static_cast<int>(mCount); }

private:
    // Per name, its objects in registration order; per object, the names it
    // is registered under (once per entry).
    std::unordered_map<std::string, std::vector<IKObject*>> mByName;
    std::unordered_map<IKObject*, std::vector<std::string>> mByObject;
    size_t mCount;
};

}  // namespace vynsdk_400
