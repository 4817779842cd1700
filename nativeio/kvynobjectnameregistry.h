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

#include "kernel/containers/kflatpointermap.h"
#include "object/kplug.h"  // IKObject

namespace vynsdk_400 {

class KVynObjectNameRegistry {
public:
    KVynObjectNameRegistry() : mCount(0) {}

    // Appends an entry; no duplicate check. A null name or object is ignored.
    void Add(char const* pName, IKObject* pObject);
    // The object of the name's first entry; null when absent.
    IKObject* Get(char const* pName) const;
    // Removes the name's first entry; false when there is none.
    bool Remove(char const* pName);
    // Removes every entry of the object; the number removed.
    int RemoveObject(IKObject* pObject);
    // Every entry of pOld is given to pNew in place, so look-ups that found
    // pOld find pNew; the number of entries changed.
    int ReplaceObject(IKObject* pOld, IKObject* pNew);
    void Clear();
    // Entries, duplicates included.
    int GetCount() const { return static_cast<int>(mCount); }

private:
    // A short list whose first item needs no allocation (most names and
    // objects have exactly one entry).
    template <class T>
    struct List {
        T mFirst{};
        std::vector<T> mRest;
        bool Empty() const { return !mFirst; }
        void Add(T pItem) {
            if (!mFirst)
                mFirst = pItem;
            else
                mRest.push_back(pItem);
        }
        T Front() const { return mFirst; }
        void PopFront() {
            if (mRest.empty()) {
                mFirst = T{};
                return;
            }
            mFirst = mRest.front();
            mRest.erase(mRest.begin());
        }
        // Removes every occurrence; the number removed.
        size_t RemoveAll(T pItem);
        // Removes the first occurrence.
        void RemoveOne(T pItem);
    };
    using Names = std::unordered_map<std::string, List<IKObject*>>;
    // Per name, its objects in registration order; per object, the names it
    // is registered under (the name keys, which stay put), once per entry.
    Names mByName;
    KFlatPointerMap<IKObject, List<std::string const*>> mByObject;
    size_t mCount;
    mutable std::string mKey;  // the key of the last look-up

    // The names the object is registered under, each once, taken out of
    // mByObject (mByName is left to the caller).
    std::vector<std::string const*> TakeNamesOf(IKObject* pObject);
};

}  // namespace vynsdk_400
