// Object names of an open native file to the objects already read, so that
// later fields can refer to them by name. Names compare exactly (letter case
// included); a name may be registered several times, and a look-up always
// finds the first of its entries still registered. Look-ups, additions and
// removals take constant time however many names are registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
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
    // Room for this many distinct names in all without the table growing
    // (a read knows how many objects it is about to register).
    void Reserve(size_t pNames);
    // Entries, duplicates included.
    int GetCount() const { return static_cast<int>(mCount); }

private:
    // A short list whose first item needs no allocation (most names and
    // objects have exactly one entry).
    template <class T>
    struct List {
        T mFirst{};
        // Made with the second item: a table entry stays two words.
        std::unique_ptr<std::vector<T>> mRest;
        bool Empty() const { return !mFirst; }
        void Add(T pItem) {
            if (!mFirst)
                mFirst = pItem;
            else
                Rest().push_back(pItem);
        }
        T Front() const { return mFirst; }
        void PopFront() {
            if (!mRest || mRest->empty()) {
                mFirst = T{};
                return;
            }
            mFirst = mRest->front();
            mRest->erase(mRest->begin());
        }
        std::vector<T>& Rest() {
            if (!mRest) mRest.reset(new std::vector<T>);
            return *mRest;
        }
        // The items after the first, none when the rest was never made.
        T* RestBegin() const { return mRest ? mRest->data() : nullptr; }
        T* RestEnd() const { return mRest ? mRest->data() + mRest->size() : nullptr; }
        // Removes every occurrence; the number removed.
        size_t RemoveAll(T pItem);
        // Removes the first occurrence.
        void RemoveOne(T pItem);
    };
    // Per name, its objects in registration order, in a flat table whose
    // names live in a pool of the registry (kept until it is emptied: a
    // registry serves one read); per object, the names it is registered
    // under (pool pointers, which stay put), once per entry.
    struct NameSlot {
        char const* mName = nullptr;
        uint32_t mLength = 0;
        uint64_t mHash = 0;
        List<IKObject*> mObjects;
    };
    std::vector<NameSlot> mByName;
    size_t mNameCount = 0;
    std::vector<std::vector<char>> mPool;
    // Made at the first removal or replacement by object, from mByName, and
    // kept up from then on: most reads never ask, and this side would
    // otherwise cost a table entry per object read.
    KFlatPointerMap<IKObject, List<char const*>> mByObject;
    bool mByObjectBuilt = false;
    size_t mCount;
    void IndexObjects();

    static uint64_t HashOf(char const* pName, size_t pLength);
    // The slot of the name, or of the pool copy pName itself; npos when absent.
    size_t FindName(char const* pName, size_t pLength, uint64_t pHash) const;
    size_t FindName(char const* pName) const;
    void EraseNameAt(size_t pAt);
    // The table remade with pSlots slots (a power of two above the names).
    void Rehash(size_t pSlots);
    char const* Keep(char const* pName, size_t pLength);
    // The names the object is registered under, each once, taken out of
    // mByObject (mByName is left to the caller).
    std::vector<char const*> TakeNamesOf(IKObject* pObject);
};

}  // namespace vynsdk_400
