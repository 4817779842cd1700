/*
 * Keeps two views of one set of entries: an open-addressed table from each name to its objects,
 * and a map from each object to its names, filled only when a removal or replacement by object
 * first needs it. Once built, the map is updated along with the table, or a later removal by
 * object would miss entries. The map holds the addresses of the pooled name copies, so table slots
 * may move but the copies may not. A name whose last entry goes leaves the table at once, while
 * its text stays pooled until Clear.
 */
#include "nativeio/kvynobjectnameregistry.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace vynsdk_400 {

// The rest is purged before the front, so the item PopFront moves up is already known to differ
// and the loop runs at most once. Removing A from A, A, B, A first cuts the rest to B, then moves
// B to the front and returns 3.
template <class T>
size_t KVynObjectNameRegistry::List<T>::RemoveAll(T pItem) {
    size_t lRemoved = 0;
    if (mRest) {
        size_t const lBefore = mRest->size();
        mRest->erase(std::remove(mRest->begin(), mRest->end(), pItem), mRest->end());
        lRemoved += lBefore - mRest->size();
    }
    while (mFirst && mFirst == pItem) {
        PopFront();
        ++lRemoved;
    }
    return lRemoved;
}

template <class T>
void KVynObjectNameRegistry::List<T>::RemoveOne(T pItem) {
    if (mFirst == pItem) {
        PopFront();
        return;
    }
    if (!mRest) return;
    auto lFound = std::find(mRest->begin(), mRest->end(), pItem);
    if (lFound != mRest->end()) mRest->erase(lFound);
}

uint64_t KVynObjectNameRegistry::HashOf(char const* pName, size_t pLength) {
    return static_cast<uint64_t>(std::hash<std::string_view>{}(std::string_view(pName, pLength)));
}

// Linear probing that stops at the first free slot; growth keeps at least half the slots free, so
// the search for an absent name ends. An empty table is answered first because its mask would wrap
// round to all ones.
size_t KVynObjectNameRegistry::FindName(char const* pName, size_t pLength, uint64_t pHash) const {
    if (mByName.empty()) return std::string::npos;
    size_t const lMask = mByName.size() - 1;
    for (size_t i = static_cast<size_t>(pHash) & lMask; mByName[i].mName; i = (i + 1) & lMask) {
        NameSlot const& lSlot = mByName[i];
        if (lSlot.mHash == pHash && lSlot.mLength == pLength && std::memcmp(lSlot.mName, pName, pLength) == 0)
            return i;
    }
    return std::string::npos;
}

size_t KVynObjectNameRegistry::FindName(char const* pName) const {
    size_t const lLength = std::strlen(pName);
    return FindName(pName, lLength, HashOf(pName, lLength));
}

// Later slots are shifted back to close the gap, as a free slot inside a probe run would hide the
// names behind it. A slot stays when its home lies cyclically after the hole and no further than
// its own position. With 16 slots and the hole at 15, a name in slot 0 moves if its home is 15 and
// stays if its home is 0.
void KVynObjectNameRegistry::EraseNameAt(size_t pAt) {
    size_t const lMask = mByName.size() - 1;
    size_t lHole = pAt;
    for (size_t j = (lHole + 1) & lMask; mByName[j].mName; j = (j + 1) & lMask) {
        size_t const lHome = static_cast<size_t>(mByName[j].mHash) & lMask;
        bool const lStays = lHole <= j ? (lHole < lHome && lHome <= j) : (lHole < lHome || lHome <= j);
        if (lStays) continue;
        mByName[lHole] = std::move(mByName[j]);
        lHole = j;
    }
    mByName[lHole] = NameSlot{};
    --mNameCount;
}

// A chunk is filled only within its reserved capacity, so its buffer never reallocates and
// addresses given out earlier hold. A name that needs more than 16384 bytes gets a chunk reserved
// to its size.
char const* KVynObjectNameRegistry::Keep(char const* pName, size_t pLength) {
    size_t const lNeed = pLength + 1;
    if (mPool.empty() || mPool.back().capacity() - mPool.back().size() < lNeed) {
        mPool.emplace_back();
        mPool.back().reserve(std::max<size_t>(lNeed, 16384));
    }
    std::vector<char>& lChunk = mPool.back();
    size_t const lAt = lChunk.size();
    lChunk.insert(lChunk.end(), pName, pName + pLength);
    lChunk.push_back('\0');
    return lChunk.data() + lAt;
}

void KVynObjectNameRegistry::Add(char const* pName, IKObject* pObject) {
    if (!pName) return;
    // Null objects are not kept: a look-up could not tell them from absence.
    if (!pObject) return;
    size_t const lLength = std::strlen(pName);
    uint64_t const lHash = HashOf(pName, lLength);
    size_t lAt = FindName(pName, lLength, lHash);
    if (lAt == std::string::npos) {
        // Grown before a free slot is sought, since a rehash moves the slots. The ninth name in 16
        // slots gives 18 > 16 and doubles the table to 32.
        if ((mNameCount + 1) * 2 > mByName.size()) Rehash(mByName.empty() ? 16 : mByName.size() * 2);
        size_t const lMask = mByName.size() - 1;
        lAt = static_cast<size_t>(lHash) & lMask;
        while (mByName[lAt].mName) lAt = (lAt + 1) & lMask;
        mByName[lAt].mName = Keep(pName, lLength);
        mByName[lAt].mLength = static_cast<uint32_t>(lLength);
        mByName[lAt].mHash = lHash;
        ++mNameCount;
    }
    mByName[lAt].mObjects.Add(pObject);
    // Skipped while the map is unbuilt: IndexObjects will collect this entry from the table and
    // would then list it twice.
    if (mByObjectBuilt) mByObject[pObject].Add(mByName[lAt].mName);
    ++mCount;
}

void KVynObjectNameRegistry::Rehash(size_t pSlots) {
    std::vector<NameSlot> lOld;
    lOld.swap(mByName);
    mByName.resize(pSlots);
    size_t const lMask = mByName.size() - 1;
    for (NameSlot& lSlot : lOld) {
        if (!lSlot.mName) continue;
        size_t i = static_cast<size_t>(lSlot.mHash) & lMask;
        while (mByName[i].mName) i = (i + 1) & lMask;
        mByName[i] = std::move(lSlot);
    }
}

// Reserving 100 names in an empty table doubles 16 up to 256, the first power of two not below
// 200.
void KVynObjectNameRegistry::Reserve(size_t pNames) {
    size_t lSlots = mByName.empty() ? 16 : mByName.size();
    while (lSlots < pNames * 2) lSlots *= 2;
    if (lSlots > mByName.size()) Rehash(lSlots);
}

void KVynObjectNameRegistry::IndexObjects() {
    if (mByObjectBuilt) return;
    mByObjectBuilt = true;
    // The order of an object's names does not matter: they are taken as a
    // set, and equal names are interchangeable.
    for (NameSlot const& lSlot : mByName) {
        if (!lSlot.mName || lSlot.mObjects.Empty()) continue;
        mByObject[lSlot.mObjects.mFirst].Add(lSlot.mName);
        for (IKObject* const* lAt = lSlot.mObjects.RestBegin(); lAt != lSlot.mObjects.RestEnd(); ++lAt)
            mByObject[*lAt].Add(lSlot.mName);
    }
}

IKObject* KVynObjectNameRegistry::Get(char const* pName) const {
    if (!pName) return nullptr;
    size_t const lAt = FindName(pName);
    return lAt == std::string::npos ? nullptr : mByName[lAt].mObjects.Front();
}

bool KVynObjectNameRegistry::Remove(char const* pName) {
    if (!pName) return false;
    size_t const lAt = FindName(pName);
    if (lAt == std::string::npos) return false;
    NameSlot& lSlot = mByName[lAt];
    IKObject* lObject = lSlot.mObjects.Front();
    lSlot.mObjects.PopFront();
    if (List<char const*>* lNames = mByObjectBuilt ? mByObject.Find(lObject) : nullptr) {
        lNames->RemoveOne(lSlot.mName);
        // An object without names must leave the map, because TakeNamesOf takes the first name
        // unchecked.
        if (lNames->Empty()) mByObject.Erase(lObject);
    }
    // Done last: erasing can shift another name into the slot lSlot refers to.
    if (lSlot.mObjects.Empty()) EraseNameAt(lAt);
    --mCount;
    return true;
}

int KVynObjectNameRegistry::RemoveObject(IKObject* pObject) {
    IndexObjects();
    std::vector<char const*> const lKeys = TakeNamesOf(pObject);
    size_t lRemoved = 0;
    for (char const* lKey : lKeys) {
        size_t const lAt = FindName(lKey);
        if (lAt == std::string::npos) continue;
        lRemoved += mByName[lAt].mObjects.RemoveAll(pObject);
        if (mByName[lAt].mObjects.Empty()) EraseNameAt(lAt);
    }
    mCount -= lRemoved;
    return static_cast<int>(lRemoved);
}

int KVynObjectNameRegistry::ReplaceObject(IKObject* pOld, IKObject* pNew) {
    if (!pOld || !pNew || pOld == pNew) return 0;
    IndexObjects();
    std::vector<char const*> const lKeys = TakeNamesOf(pOld);
    if (lKeys.empty()) return 0;
    // Taken after TakeNamesOf has erased pOld from the map, so the map itself does not change
    // while this reference is in use.
    List<char const*>& lNewNames = mByObject[pNew];
    size_t lReplaced = 0;
    for (char const* lKey : lKeys) {
        size_t const lAt = FindName(lKey);
        if (lAt == std::string::npos) continue;
        List<IKObject*>& lObjects = mByName[lAt].mObjects;
        char const* const lName = mByName[lAt].mName;
        auto lReplace = [&](IKObject*& pEntry) {
            if (pEntry != pOld) return;
            pEntry = pNew;
            lNewNames.Add(lName);
            ++lReplaced;
        };
        lReplace(lObjects.mFirst);
        for (IKObject** lAt = lObjects.RestBegin(); lAt != lObjects.RestEnd(); ++lAt) lReplace(*lAt);
    }
    if (lNewNames.Empty()) mByObject.Erase(pNew);
    return static_cast<int>(lReplaced);
}

std::vector<char const*> KVynObjectNameRegistry::TakeNamesOf(IKObject* pObject) {
    std::vector<char const*> lKeys;
    List<char const*> const* lNames = mByObject.Find(pObject);
    if (!lNames) return lKeys;
    lKeys.push_back(lNames->mFirst);
    lKeys.insert(lKeys.end(), lNames->RestBegin(), lNames->RestEnd());
    mByObject.Erase(pObject);
    // An object registered twice under one name has that key twice.
    std::sort(lKeys.begin(), lKeys.end());
    lKeys.erase(std::unique(lKeys.begin(), lKeys.end()), lKeys.end());
    return lKeys;
}

// Swapping with empty vectors also releases their memory. The map must go with the pool, whose
// addresses it holds.
void KVynObjectNameRegistry::Clear() {
    mByObject.Clear();
    mByObjectBuilt = false;
    std::vector<NameSlot>().swap(mByName);
    std::vector<std::vector<char>>().swap(mPool);
    mNameCount = 0;
    mCount = 0;
}

}  // namespace vynsdk_400
