#include "scene/kvynsdkmanager.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <cstdlib>
#include <new>

#include "kernel/base/kbaselib.h"
#include "kernel/base/kvirtualtable.h"
#include "attributes/kvynentity.h"
#include "kernel/strings/krenamingstrategy.h"
#include "object/khdlmanager.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynnodeattribute.h"
#include "scene/kvynnodeproperties.h"
#include "scene/kvynpose.h"
#include "scene/kvynscene.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynthumbnail.h"
#include "scene/kvynuserproperty.h"

namespace vynsdk_400 {

int gsManagerRefCount = 0;

namespace {

char const* const kManagerErrorTexts[] = {"Object not found", nullptr};

void LibraryUnload() {
    --gsManagerRefCount;
    KBaseLib_Terminate();
}

// The library's own count, taken when the first manager is made rather
// than by a static initialiser, so no other unit's statics need to be up
// first; from then on managers never stop the kernel.
void HoldLibraryCount() {
    static bool const sHeld = [] {
        KBaseLib_Init();
        ++gsManagerRefCount;
        std::atexit(&LibraryUnload);
        return true;
    }();
    (void)sHeld;
}

bool EqualsNoCase(char const* pA, char const* pB) {
    for (; *pA && *pB; ++pA, ++pB) {
        char lA = *pA, lB = *pB;
        if (lA >= 'A' && lA <= 'Z') lA = static_cast<char>(lA - 'A' + 'a');
        if (lB >= 'A' && lB <= 'Z') lB = static_cast<char>(lB - 'A' + 'a');
        if (lA != lB) return false;
    }
    return *pA == *pB;
}

}  // namespace

char const* GetDeformerPrefixFromTypeName(char const* pTypeName) {
    static char const kPrefix[] = "SubDeformer::";
    if (pTypeName && EqualsNoCase(pTypeName, "Cluster")) return kPrefix;
    return kPrefix + 3;  // "Deformer::"
}

// ---- Lists -----------------------------------------------------------------------------

size_t KVynSdkManager::PointerList::Home(void const* pObject) const {
    // Objects are aligned: the low bits carry nothing, the multiply spreads
    // the rest over the high bits the shift keeps.
    uint64_t const lKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pObject)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(lKey >> 17) & (mTable.size() - 1);
}

size_t KVynSdkManager::PointerList::FindIndex(void const* pObject) const {
    if (mTable.empty() || pObject == EmptyKey()) return kNoIndex;
    size_t const lMask = mTable.size() - 1;
    for (size_t i = Home(pObject);; i = (i + 1) & lMask) {
        void const* lKey = mTable[i].mKey;
        if (lKey == pObject) return i;
        if (lKey == EmptyKey()) return kNoIndex;
    }
}

KVynSdkManager::PointerList::Entry* KVynSdkManager::PointerList::FindSlot(void const* pObject) const {
    Index();
    size_t const lIndex = FindIndex(pObject);
    return lIndex == kNoIndex ? nullptr : &mTable[lIndex];
}

void KVynSdkManager::PointerList::Reserve(size_t pCount) const {
    size_t lSize = mTable.empty() ? 16 : mTable.size();
    while (pCount * 10 > lSize * 7) lSize *= 2;
    if (lSize == mTable.size()) return;
    std::vector<Entry> lOld;
    lOld.swap(mTable);
    mTable.assign(lSize, Entry{EmptyKey(), 0});
    size_t const lMask = mTable.size() - 1;
    for (Entry const& lEntry : lOld) {
        if (lEntry.mKey == EmptyKey()) continue;
        size_t i = Home(lEntry.mKey);
        while (mTable[i].mKey != EmptyKey()) i = (i + 1) & lMask;
        mTable[i] = lEntry;
    }
}

void KVynSdkManager::PointerList::Index() const {
    if (mIndexed >= mItems.size()) return;
    // Sized once for everything appended, so the table is rebuilt at most
    // once per check.
    Reserve(mTableCount + (mItems.size() - mIndexed));
    size_t const lMask = mTable.size() - 1;
    for (size_t lPosition = mIndexed; lPosition < mItems.size(); ++lPosition) {
        void* const lObject = mItems[lPosition];
        if (!lObject) continue;
        size_t i = Home(lObject);
        while (mTable[i].mKey != EmptyKey() && mTable[i].mKey != lObject) i = (i + 1) & lMask;
        if (mTable[i].mKey == lObject) {
            // Listed again: one entry, now at the later place.
            size_t const lOld = mTable[i].mPosition;
            if (lOld < mItems.size() && mItems[lOld] == lObject) {
                mItems[lOld] = nullptr;
                mHoles = true;
                --mCount;
            }
            mTable[i].mPosition = lPosition;
            continue;
        }
        mTable[i] = Entry{lObject, lPosition};
        ++mTableCount;
    }
    mIndexed = mItems.size();
}

void KVynSdkManager::PointerList::EraseAt(size_t pIndex) {
    // Backward shift: an entry further on moves into the gap when its home
    // does not lie cyclically within (gap, entry].
    size_t const lMask = mTable.size() - 1;
    size_t lGap = pIndex;
    for (size_t i = (pIndex + 1) & lMask; mTable[i].mKey != EmptyKey(); i = (i + 1) & lMask) {
        size_t const lHome = Home(mTable[i].mKey);
        bool const lStays = lGap <= i ? (lGap < lHome && lHome <= i) : (lGap < lHome || lHome <= i);
        if (lStays) continue;
        mTable[lGap] = mTable[i];
        lGap = i;
    }
    mTable[lGap].mKey = EmptyKey();
    --mTableCount;
}

void KVynSdkManager::PointerList::Add(void* pObject) {
    if (!pObject || pObject == EmptyKey()) return;
    mItems.push_back(pObject);
    ++mCount;
}

void KVynSdkManager::PointerList::Trim() {
    while (!mItems.empty() && !mItems.back()) mItems.pop_back();
    if (mIndexed > mItems.size()) mIndexed = mItems.size();
    if (mCount == 0) {
        // An emptied list gives its memory back (a big scene's lists are
        // emptied when it goes).
        std::vector<void*>().swap(mItems);
        std::vector<Entry>().swap(mTable);
        mIndexed = 0;
        mTableCount = 0;
        mHoles = false;
    }
}

bool KVynSdkManager::PointerList::Remove(void* pObject) {
    if (!pObject || mCount == 0) return false;
    if (mItems.back() == pObject && mItems.size() > mIndexed) {
        // Appended and not hashed yet: the end goes without a search, the
        // way a list is emptied last first. An earlier place of the same
        // pointer goes too (the table is empty for a list never asked of).
        size_t const lEarlier = FindIndex(pObject);
        if (lEarlier != kNoIndex) {
            size_t const lOld = mTable[lEarlier].mPosition;
            EraseAt(lEarlier);
            if (lOld < mItems.size() && mItems[lOld] == pObject) {
                mItems[lOld] = nullptr;
                mHoles = true;
                --mCount;
            }
        }
        mItems.pop_back();
        --mCount;
        Trim();
        return true;
    }
    if (mTable.empty() && mIndexed == 0 && mScans < kMaxScans) {
        // Never hashed (a big list a scene's own few objects leave as it
        // goes): a walk costs less than the table. Every place of the
        // pointer goes, as the table would keep only one.
        ++mScans;
        bool lFound = false;
        for (void*& lItem : mItems) {
            if (lItem != pObject) continue;
            lItem = nullptr;
            --mCount;
            mHoles = true;
            lFound = true;
        }
        if (lFound) Trim();
        return lFound;
    }
    Index();
    size_t const lIndex = FindIndex(pObject);
    if (lIndex == kNoIndex) return false;
    size_t const lPosition = mTable[lIndex].mPosition;
    EraseAt(lIndex);
    --mCount;
    if (lPosition + 1 == mItems.size()) {
        mItems.pop_back();
    } else {
        mItems[lPosition] = nullptr;
        mHoles = true;
    }
    Trim();
    return true;
}

bool KVynSdkManager::PointerList::Contains(void const* pObject) const {
    if (!pObject || mCount == 0) return false;
    if (mItems.back() == pObject) return true;
    if (mTable.empty() && mIndexed == 0 && mScans < kMaxScans) {
        // Never hashed: as for a removal, a few walks cost less than the
        // table (a scene going looks up its own few nodes in a big list).
        ++mScans;
        return std::find(mItems.begin(), mItems.end(), pObject) != mItems.end();
    }
    return FindSlot(pObject) != nullptr;
}

int KVynSdkManager::PointerList::Count() const {
    Index();
    return static_cast<int>(mCount);
}

void KVynSdkManager::PointerList::Compact() const {
    Index();
    if (!mHoles) return;
    size_t lOut = 0;
    for (void* lItem : mItems) {
        if (!lItem) continue;
        size_t const lIndex = FindIndex(lItem);
        if (lIndex != kNoIndex) mTable[lIndex].mPosition = lOut;
        mItems[lOut++] = lItem;
    }
    mItems.resize(lOut);
    mIndexed = lOut;
    mHoles = false;
}

void* KVynSdkManager::PointerList::Get(int pIndex) const {
    if (pIndex < 0 || pIndex >= Count()) return nullptr;
    Compact();
    return mItems[static_cast<size_t>(pIndex)];
}

void* KVynSdkManager::PointerList::First() const {
    if (mCount == 0) return nullptr;
    Compact();
    return mItems.front();
}

void* KVynSdkManager::PointerList::Last() const {
    // Trailing holes are popped on removal, so the back is live.
    return mCount == 0 ? nullptr : mItems.back();
}

void KVynSdkManager::PointerList::DropTable() {
    if (mTable.empty()) return;
    Index();
    std::vector<Entry>().swap(mTable);
    mIndexed = 0;
    mTableCount = 0;
}

void* KVynSdkManager::PointerList::PopLast() {
    // Trailing holes are popped on removal, so the back is live.
    if (mCount == 0) return nullptr;
    void* const lObject = mItems.back();
    if (!mTable.empty()) {
        Remove(lObject);
        return lObject;
    }
    // Nothing hashed, so no other place of it to drop.
    mItems.pop_back();
    --mCount;
    // Live entries are left, so the list is not empty; only holes now at
    // its end or its last entry gone need the full tidy.
    if (mCount == 0 || !mItems.back())
        Trim();
    else if (mIndexed > mItems.size())
        mIndexed = mItems.size();
    return lObject;
}

std::vector<void*> KVynSdkManager::PointerList::TakeAll() {
    // A pointer listed twice keeps its last place, as DropTable leaves it.
    DropTable();
    std::vector<void*> lTaken;
    lTaken.swap(mItems);
    mCount = 0;
    Trim();
    return lTaken;
}

// ---- Name index ------------------------------------------------------------------------

namespace {

size_t PointerHome(void const* pObject) {
    uint64_t lBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pObject));
    lBits ^= lBits >> 33;
    lBits *= 0xff51afd7ed558ccdULL;
    lBits ^= lBits >> 33;
    return static_cast<size_t>(lBits);
}

}  // namespace

size_t KVynSdkManager::NameIndex::SlotHome(Bucket const& pSlot) { return static_cast<size_t>(pSlot.mKey.mHash); }
size_t KVynSdkManager::NameIndex::SlotHome(Named const& pSlot) { return PointerHome(pSlot.mObject); }

// Linear probing: a removed slot pulls later members of its run back, so
// no tombstones pile up.
template <class Slot>
void KVynSdkManager::NameIndex::EraseSlot(std::vector<Slot>& pTable, size_t pAt) {
    size_t const lMask = pTable.size() - 1;
    size_t lHole = pAt;
    for (size_t j = (lHole + 1) & lMask; !SlotEmpty(pTable[j]); j = (j + 1) & lMask) {
        size_t const lHome = SlotHome(pTable[j]) & lMask;
        bool const lStays = lHole <= j ? (lHole < lHome && lHome <= j) : (lHole < lHome || lHome <= j);
        if (lStays) continue;
        pTable[lHole] = std::move(pTable[j]);
        lHole = j;
    }
    pTable[lHole] = Slot{};
}

template <class Slot>
void KVynSdkManager::NameIndex::Grow(std::vector<Slot>& pTable, size_t pCount) {
    if ((pCount + 1) * 2 <= pTable.size()) return;
    std::vector<Slot> lOld;
    lOld.swap(pTable);
    pTable.resize(lOld.empty() ? 16 : lOld.size() * 2);
    size_t const lMask = pTable.size() - 1;
    for (Slot& lSlot : lOld) {
        if (SlotEmpty(lSlot)) continue;
        size_t i = SlotHome(lSlot) & lMask;
        while (!SlotEmpty(pTable[i])) i = (i + 1) & lMask;
        pTable[i] = std::move(lSlot);
    }
}

KVynSdkManager::NameIndex::Key KVynSdkManager::NameIndex::MakeKey(char const* pName) {
    std::string_view const lName(pName ? pName : "");
    return Key{lName.data(), static_cast<uint32_t>(lName.size()),
               static_cast<uint64_t>(std::hash<std::string_view>{}(lName))};
}

size_t KVynSdkManager::NameIndex::FindBucket(Key const& pKey) const {
    if (mBuckets.empty()) return kNone;
    size_t const lMask = mBuckets.size() - 1;
    for (size_t i = static_cast<size_t>(pKey.mHash) & lMask; mBuckets[i].mKey.mName; i = (i + 1) & lMask) {
        Key const& lKey = mBuckets[i].mKey;
        if (lKey.mHash == pKey.mHash && lKey.mLength == pKey.mLength &&
            std::memcmp(lKey.mName, pKey.mName, pKey.mLength) == 0)
            return i;
    }
    return kNone;
}

size_t KVynSdkManager::NameIndex::FindObject(KVynObject const* pObject) const {
    if (mNames.empty() || !pObject) return kNone;
    size_t const lMask = mNames.size() - 1;
    for (size_t i = PointerHome(pObject) & lMask; mNames[i].mObject; i = (i + 1) & lMask)
        if (mNames[i].mObject == pObject) return i;
    return kNone;
}

char const* KVynSdkManager::NameIndex::Keep(Key const& pKey) {
    size_t const lNeed = size_t(pKey.mLength) + 1;
    if (mPool.empty() || mPool.back().capacity() - mPool.back().size() < lNeed) {
        mPool.emplace_back();
        mPool.back().reserve(std::max<size_t>(lNeed, 16384));
    }
    std::vector<char>& lChunk = mPool.back();
    size_t const lAt = lChunk.size();
    lChunk.insert(lChunk.end(), pKey.mName, pKey.mName + pKey.mLength);
    lChunk.push_back('\0');
    mPoolBytes += lNeed;
    mLiveBytes += lNeed;
    return lChunk.data() + lAt;
}

// The names of the buckets still there, copied into a fresh pool.
void KVynSdkManager::NameIndex::Compact() {
    std::vector<std::vector<char>> lOld;
    lOld.swap(mPool);
    mPoolBytes = mLiveBytes = 0;
    for (Bucket& lBucket : mBuckets) {
        if (!lBucket.mKey.mName) continue;
        lBucket.mKey.mName = Keep(lBucket.mKey);
        for (size_t e = 0; e < lBucket.Size(); ++e) {
            size_t const lAt = FindObject(lBucket.At(e).mObject);
            if (lAt != kNone) mNames[lAt].mKey.mName = lBucket.mKey.mName;
        }
    }
}

void KVynSdkManager::NameIndex::Insert(Key const& pKey, Entry pEntry) {
    size_t lAt = FindBucket(pKey);
    if (lAt == kNone) {
        Grow(mBuckets, mBucketCount);
        size_t const lMask = mBuckets.size() - 1;
        lAt = static_cast<size_t>(pKey.mHash) & lMask;
        while (mBuckets[lAt].mKey.mName) lAt = (lAt + 1) & lMask;
        Bucket& lBucket = mBuckets[lAt];
        lBucket.mKey = pKey;
        lBucket.mKey.mName = Keep(pKey);
        lBucket.mFirst = pEntry;
        ++mBucketCount;
        return;
    }
    Bucket& lBucket = mBuckets[lAt];
    // New objects come last; only a rename lands in the middle.
    if (lBucket.At(lBucket.Size() - 1).mSerial < pEntry.mSerial) {
        lBucket.mRest.push_back(pEntry);
        return;
    }
    if (pEntry.mSerial < lBucket.mFirst.mSerial) {
        lBucket.mRest.insert(lBucket.mRest.begin(), lBucket.mFirst);
        lBucket.mFirst = pEntry;
        return;
    }
    auto lIn = std::lower_bound(lBucket.mRest.begin(), lBucket.mRest.end(), pEntry.mSerial,
                                [](Entry const& pE, uint64_t pSerial) { return pE.mSerial < pSerial; });
    lBucket.mRest.insert(lIn, pEntry);
}

void KVynSdkManager::NameIndex::Erase(Key const& pKey, KVynObject* pObject, uint64_t pSerial) {
    size_t const lAt = FindBucket(pKey);
    if (lAt == kNone) return;
    Bucket& lBucket = mBuckets[lAt];
    if (lBucket.mFirst.mObject == pObject && lBucket.mFirst.mSerial == pSerial) {
        if (lBucket.mRest.empty()) {
            mLiveBytes -= size_t(lBucket.mKey.mLength) + 1;
            EraseSlot(mBuckets, lAt);
            --mBucketCount;
            if (mPoolBytes > 65536 && mPoolBytes > 2 * mLiveBytes) Compact();
            return;
        }
        lBucket.mFirst = lBucket.mRest.front();
        lBucket.mRest.erase(lBucket.mRest.begin());
        return;
    }
    auto lIn = std::lower_bound(lBucket.mRest.begin(), lBucket.mRest.end(), pSerial,
                                [](Entry const& pE, uint64_t pS) { return pE.mSerial < pS; });
    if (lIn != lBucket.mRest.end() && lIn->mObject == pObject) lBucket.mRest.erase(lIn);
}

void KVynSdkManager::NameIndex::Add(KVynObject* pObject, uint64_t pSerial) {
    if (!mBuilt || !pObject || FindObject(pObject) != kNone) return;
    Key const lKey = MakeKey(pObject->GetName());
    Insert(lKey, Entry{pSerial, pObject});
    Grow(mNames, mNameCount);
    size_t const lMask = mNames.size() - 1;
    size_t i = PointerHome(pObject) & lMask;
    while (mNames[i].mObject) i = (i + 1) & lMask;
    mNames[i].mObject = pObject;
    mNames[i].mKey = mBuckets[FindBucket(lKey)].mKey;
    mNames[i].mSerial = pSerial;
    ++mNameCount;
}

void KVynSdkManager::NameIndex::Remove(KVynObject* pObject) {
    if (!mBuilt) return;
    size_t const lAt = FindObject(pObject);
    if (lAt == kNone) return;
    Named const lNamed = mNames[lAt];
    EraseSlot(mNames, lAt);
    --mNameCount;
    Erase(lNamed.mKey, pObject, lNamed.mSerial);
}

void KVynSdkManager::NameIndex::Renamed(KVynObject* pObject) {
    if (!mBuilt) return;
    size_t lAt = FindObject(pObject);
    if (lAt == kNone) return;
    Key const lKey = MakeKey(pObject->GetName());
    Named const lNamed = mNames[lAt];
    if (lKey.mLength == lNamed.mKey.mLength && std::memcmp(lKey.mName, lNamed.mKey.mName, lKey.mLength) == 0) return;
    Erase(lNamed.mKey, pObject, lNamed.mSerial);
    Insert(lKey, Entry{lNamed.mSerial, pObject});
    lAt = FindObject(pObject);
    mNames[lAt].mKey = mBuckets[FindBucket(lKey)].mKey;
}

KVynObject* KVynSdkManager::NameIndex::Find(PointerList const& pList, KVynObject* (*pObjectOf)(void*),
                                            char const* pFullName, int pIndex) {
    if (!mBuilt) {
        // The list's order is the creation order: its places rank as the
        // serials did, and below every serial handed out later.
        mBuilt = true;
        int const lCount = pList.Count();
        for (int i = 0; i < lCount; ++i)
            if (void* lEntry = pList.Get(i)) Add(pObjectOf(lEntry), static_cast<uint64_t>(i));
    }
    if (pIndex < 0) return nullptr;
    size_t const lAt = FindBucket(MakeKey(pFullName));
    if (lAt == kNone || static_cast<size_t>(pIndex) >= mBuckets[lAt].Size()) return nullptr;
    return mBuckets[lAt].At(static_cast<size_t>(pIndex)).mObject;
}

void KVynSdkManager::NameIndex::Clear() {
    std::vector<Bucket>().swap(mBuckets);
    std::vector<Named>().swap(mNames);
    std::vector<std::vector<char>>().swap(mPool);
    mBucketCount = mNameCount = mPoolBytes = mLiveBytes = 0;
    mBuilt = false;
}

// ---- User property names ---------------------------------------------------------------

bool KVynSdkManager::UserPropertyNames::Current() const {
    return mBuilt && mChanges == KPropertyInfo::GetNameChangeCount();
}

void KVynSdkManager::UserPropertyNames::Bucket::Add(KVynUserProperty* pProperty) {
    mEntries.push_back(pProperty);
    if (!mFirst || pProperty->mSerial < mFirst->mSerial) mFirst = pProperty;
}

KVynUserProperty* KVynSdkManager::UserPropertyNames::Find(PointerList const& pList, char const* pName) {
    if (!Current()) {
        mBuckets.clear();
        mChanges = KPropertyInfo::GetNameChangeCount();
        int const lCount = pList.Count();
        for (int i = 0; i < lCount; ++i) {
            KVynUserProperty* lProperty = static_cast<KVynUserProperty*>(pList.Get(i));
            mBuckets[std::string(lProperty->GetName().ToChars())].Add(lProperty);
        }
        mBuilt = true;
    }
    auto lIt = mBuckets.find(std::string(pName));
    return lIt == mBuckets.end() ? nullptr : lIt->second.mFirst;
}

void KVynSdkManager::UserPropertyNames::Added(KVynUserProperty* pProperty) {
    if (Current()) mBuckets[std::string(pProperty->GetName().ToChars())].Add(pProperty);
}

void KVynSdkManager::UserPropertyNames::Removed(KVynUserProperty* pProperty) {
    if (!Current()) return;
    auto lIt = mBuckets.find(std::string(pProperty->GetName().ToChars()));
    if (lIt != mBuckets.end()) {
        Bucket& lBucket = lIt->second;
        auto lAt = std::find(lBucket.mEntries.begin(), lBucket.mEntries.end(), pProperty);
        if (lAt != lBucket.mEntries.end()) {
            lBucket.mEntries.erase(lAt);
            if (lBucket.mEntries.empty()) {
                mBuckets.erase(lIt);
            } else if (lBucket.mFirst == pProperty) {
                lBucket.mFirst = nullptr;
                for (KVynUserProperty* lEntry : lBucket.mEntries)
                    if (!lBucket.mFirst || lEntry->mSerial < lBucket.mFirst->mSerial) lBucket.mFirst = lEntry;
            }
            return;
        }
    }
    mBuilt = false;
}

void KVynSdkManager::UserPropertyNames::Clear() {
    mBuckets.clear();
    mBuilt = false;
}

// ---- Construction ----------------------------------------------------------------------

KVynSdkManager* KVynSdkManager::CreateKVynSdkManager() { return new KVynSdkManager; }

KVynSdkManager::KVynSdkManager()
    : mNodeRenamingStrategy(nullptr),
      mMaterialRenamingStrategy(nullptr),
      mTextureRenamingStrategy(nullptr),
      mUserPropertyPool(sizeof(KVynUserProperty), alignof(KVynUserProperty), false),
      mOwnTable(KVirtualTableOf(this)),
      mError(kManagerErrorTexts, eErrorCount) {
    HoldLibraryCount();
    if (gsManagerRefCount == 0) KBaseLib_Init();
    ++gsManagerRefCount;
}

KVynSdkManager::~KVynSdkManager() {
    Clear();
    delete mNodeRenamingStrategy;
    delete mMaterialRenamingStrategy;
    delete mTextureRenamingStrategy;
    if (--gsManagerRefCount == 0) KBaseLib_Terminate();
}

KString KVynSdkManager::PrefixName(char const* pPrefix, char const* pName) {
    KString lName(pName ? pName : "");
    int const lCut = lName.Find("::");
    if (lCut >= 0) lName = lName.Mid(static_cast<unsigned int>(lCut) + 2);
    if (lName.IsEmpty()) lName = "Name";
    if (!pPrefix || !*pPrefix) return lName;
    KString lResult(pPrefix);
    lResult += lName;
    return lResult;
}

void KVynSdkManager::RegisterNamed(PointerList& pList, NameIndex* pNames, void* pEntry, KVynObject* pObject,
                                   KRenamingStrategy* pStrategy) {
    if (pStrategy && pObject) pStrategy->Rename(pObject->GetNameRecord());
    pList.Add(pEntry);
    if (pNames && pObject) pNames->Add(pObject, mNextSerial++);
}

// ---- Core kinds: creation --------------------------------------------------------------

KVynScene* KVynSdkManager::CreateKVynScene() {
    KVynScene* lScene = AllocateKVynScene();
    if (lScene) mScenes.Add(lScene);
    return lScene;
}

KVynNode* KVynSdkManager::CreateKVynNode(char const* pName) {
    KString const lName = PrefixName("Model::", pName);
    KVynNode* lNode = AllocateKVynNode(lName.ToChars());
    if (lNode) RegisterNamed(mNodes, &mNodeNames, lNode, lNode, mNodeRenamingStrategy);
    return lNode;
}

KVynPose* KVynSdkManager::CreateKVynPose(char const* pName, bool pBindPose) {
    KString const lName = PrefixName("Pose::", pName);
    KVynPose* lPose = AllocateKVynPose(lName.ToChars(), pBindPose);
    if (lPose) mPoses.Add(lPose);
    return lPose;
}

KVynUserProperty* KVynSdkManager::CreateKVynUserProperty(char const* pName, char const* pTypeName,
                                                         char const* pLabel) {
    KVynUserProperty* lProperty = AllocateKVynUserProperty(pName, pTypeName, pLabel);
    if (lProperty) Registered(lProperty, mNextUserSerial++);
    return lProperty;
}

KVynUserProperty* KVynSdkManager::CreateKVynUserProperty(KProperty* pProperty) {
    KVynUserProperty* lProperty = AllocateKVynUserProperty(pProperty);
    if (lProperty) Registered(lProperty, mNextUserSerial++);
    return lProperty;
}

KVynUserProperty* KVynSdkManager::CreateOwedUserProperty(KProperty* pProperty, uint64_t pSerial) {
    KVynUserProperty* lProperty = AllocateKVynUserProperty(pProperty);
    if (lProperty) Registered(lProperty, pSerial);
    return lProperty;
}

void KVynSdkManager::Registered(KVynUserProperty* pProperty, uint64_t pSerial) {
    pProperty->mSerial = pSerial;
    mUserProperties.Add(pProperty);
    mUserPropertyNames.Added(pProperty);
}

bool KVynSdkManager::MakesOwnUserProperties() const {
    using Allocator = KVynUserProperty* (KVynSdkManager::*)(KProperty*);
    return KKeepsVirtual(mOwnTable, KVirtualTableOf(this),
                         static_cast<Allocator>(&KVynSdkManager::AllocateKVynUserProperty));
}

int32_t KVynSdkManager::AddDebtor(KVynObject* pObject) {
    mDebtors.push_back(pObject);
    return static_cast<int32_t>(mDebtors.size() - 1);
}

KVynObject* KVynSdkManager::RemoveDebtor(int32_t pAt) {
    if (pAt < 0 || static_cast<size_t>(pAt) >= mDebtors.size()) return nullptr;
    KVynObject* const lLast = mDebtors.back();
    mDebtors[static_cast<size_t>(pAt)] = lLast;
    mDebtors.pop_back();
    return static_cast<size_t>(pAt) < mDebtors.size() ? lLast : nullptr;
}

void KVynSdkManager::PayDebtors() {
    while (!mDebtors.empty()) mDebtors.back()->Settle();
}

KVynThumbnail* KVynSdkManager::CreateKVynThumbnail() {
    KVynThumbnail* lThumbnail = AllocateKVynThumbnail();
    if (lThumbnail) mThumbnails.Add(lThumbnail);
    return lThumbnail;
}

KVynSceneInfo* KVynSdkManager::CreateKVynSceneInfo() {
    KVynSceneInfo* lInfo = AllocateKVynSceneInfo();
    if (lInfo) mSceneInfos.Add(lInfo);
    return lInfo;
}

KVynScene* KVynSdkManager::AllocateKVynScene() { return new KVynScene(*this); }
KVynNode* KVynSdkManager::AllocateKVynNode(char const* pName) { return new KVynNode(*this, pName); }

KVynPose* KVynSdkManager::AllocateKVynPose(char const* pName, bool pBindPose) {
    KString lName(pName ? pName : "");
    return new KVynPose(*this, lName, pBindPose);
}

KVynUserProperty* KVynSdkManager::AllocateKVynUserProperty(char const* pName, char const* pTypeName,
                                                           char const* pLabel) {
    if (!pName || !pLabel) return nullptr;
    void* lSlot = mUserPropertyPool.Allocate();
    return lSlot ? new (lSlot) KVynUserProperty(*this, pName, pTypeName, pLabel) : nullptr;
}

KVynUserProperty* KVynSdkManager::AllocateKVynUserProperty(KProperty* pProperty) {
    if (!pProperty) return nullptr;
    void* lSlot = mUserPropertyPool.Allocate();
    return lSlot ? new (lSlot) KVynUserProperty(*this, pProperty) : nullptr;
}

KVynThumbnail* KVynSdkManager::AllocateKVynThumbnail() { return new KVynThumbnail; }
KVynSceneInfo* KVynSdkManager::AllocateKVynSceneInfo() { return new KVynSceneInfo; }

// ---- Core kinds: destruction -----------------------------------------------------------

void KVynSdkManager::DeleteScene(void* pScene) { delete static_cast<KVynScene*>(pScene); }
// A pose's destructor destroys its property handler.
void KVynSdkManager::DeletePose(void* pPose) { delete static_cast<KVynPose*>(pPose); }
void KVynSdkManager::DeleteUserProperty(void* pProperty) {
    KVynUserProperty* lProperty = static_cast<KVynUserProperty*>(pProperty);
    lProperty->~KVynUserProperty();
    // An allocator of a derived manager may have made it with new.
    if (!mUserPropertyPool.Release(lProperty)) ::operator delete(lProperty);
}
void KVynSdkManager::DeleteThumbnail(void* pThumbnail) { delete static_cast<KVynThumbnail*>(pThumbnail); }
void KVynSdkManager::DeleteSceneInfo(void* pSceneInfo) { delete static_cast<KVynSceneInfo*>(pSceneInfo); }

void KVynSdkManager::DeleteAttribute(void* pAttribute) {
    KVynNodeAttribute* lAttribute = static_cast<KVynNodeAttribute*>(pAttribute);
    // Off its node first, while both are whole: channels go, the node
    // forgets it.
    lAttribute->DetachFromNode();
    delete lAttribute;
}

void KVynSdkManager::DeleteNode(KVynNode* pNode) {
    // An attribute that stays registered must not keep pointing at the
    // node once it is gone.
    if (pNode->GetNodeAttribute()) pNode->SetNodeAttribute(nullptr);
    pNode->Destruct();
    delete pNode;
}

void KVynSdkManager::DeleteNodeEntry(void* pNode) { DeleteNode(static_cast<KVynNode*>(pNode)); }

bool KVynSdkManager::DestroyKVynScene(KVynScene* pScene, bool pRecursive) {
    if (!mScenes.Contains(pScene)) {
        NotFound();
        return false;
    }
    KVynNode* lRoot = pRecursive ? pScene->GetRootNode() : nullptr;
    mScenes.Remove(pScene);
    DeleteScene(pScene);
    return pRecursive ? DestroyKVynNode(lRoot, true) : true;
}

namespace {

struct DestroyFrame {
    KVynNode* mNode;
    int mNext;  // the next child to visit, from the last to the first
};

// A recursive node destruction under way. Each child is destroyed through
// the virtual DestroyKVynNode(child, true); when that reaches the base
// version of the same manager, the child is entered here instead of being
// walked in a nested call, so an override sees one call per node and the
// depth of a tree never becomes the depth of the call stack.
struct DestroyWalk {
    KVynSdkManager const* mManager;
    std::vector<DestroyFrame> mStack;
    bool mResult;
    DestroyWalk* mOuter;  // another manager's walk the overrides started
};

DestroyWalk* gDestroyWalk = nullptr;

DestroyWalk* ActiveDestroyWalk(KVynSdkManager const* pManager) {
    for (DestroyWalk* lWalk = gDestroyWalk; lWalk; lWalk = lWalk->mOuter)
        if (lWalk->mManager == pManager) return lWalk;
    return nullptr;
}

}  // namespace

bool KVynSdkManager::DestroyKVynNode(KVynNode* pNode, bool pRecursive) {
    if (!mNodes.Contains(pNode)) {
        NotFound();
        return false;
    }
    mNodes.Remove(pNode);
    mNodeNames.Remove(pNode);
    if (pRecursive) {
        if (DestroyWalk* lWalk = ActiveDestroyWalk(this)) {
            // The walk under way destroys its subtree, its attribute and the
            // node next; what fails there fails the walk's result.
            lWalk->mStack.push_back(DestroyFrame{pNode, pNode->GetChildCount() - 1});
            return true;
        }
    }
    return DestroyNodeTree(pNode, pRecursive);
}

bool KVynSdkManager::DestroyNodeTree(KVynNode* pNode, bool pRecursive) {
    if (!pRecursive) {
        DeleteNode(pNode);
        return true;
    }
    // Post-order with an explicit stack: children from last to first, each
    // through the virtual destroyer, which (in the base version) takes it
    // off the lists and enters it here before its own children; a destroyed
    // child leaves its parent's child list, one the destroyer refuses stays
    // and is passed over.
    DestroyWalk lWalk{this, {}, true, gDestroyWalk};
    gDestroyWalk = &lWalk;
    lWalk.mStack.push_back(DestroyFrame{pNode, pNode->GetChildCount() - 1});
    while (!lWalk.mStack.empty()) {
        DestroyFrame& lTop = lWalk.mStack.back();
        if (lTop.mNext >= 0) {
            // The frame may move as the call enters the child: nothing of
            // it is used after.
            KVynNode* lChild = lTop.mNode->GetChild(lTop.mNext--);
            if (!lChild || !DestroyKVynNode(lChild, true)) {
                mError.SetLastErrorID(eObjectNotFound);
                lWalk.mResult = false;
            }
            continue;
        }
        KVynNode* lNode = lTop.mNode;
        lWalk.mStack.pop_back();
        if (KVynNodeAttribute* lAttribute = lNode->GetNodeAttribute())
            if (!DestroyKVynNodeAttribute(lAttribute)) lWalk.mResult = false;
        DeleteNode(lNode);
    }
    gDestroyWalk = lWalk.mOuter;
    return lWalk.mResult;
}

bool KVynSdkManager::DestroyKVynNodeAttribute(KVynNodeAttribute* pAttribute) {
    if (!mNodeAttributes.Remove(pAttribute)) {
        NotFound();
        return false;
    }
    DeleteAttribute(pAttribute);
    return true;
}

bool KVynSdkManager::DestroyKVynPose(KVynPose* pPose) {
    if (!mPoses.Remove(pPose)) {
        NotFound();
        return false;
    }
    DeletePose(pPose);
    return true;
}

bool KVynSdkManager::DestroyKVynUserProperty(KVynUserProperty* pProperty) {
    if (!mUserProperties.Remove(pProperty)) {
        NotFound();
        return false;
    }
    mUserPropertyNames.Removed(pProperty);
    DeleteUserProperty(pProperty);
    return true;
}

bool KVynSdkManager::DestroyKVynThumbnail(KVynThumbnail* pThumbnail) {
    if (!mThumbnails.Remove(pThumbnail)) {
        NotFound();
        return false;
    }
    DeleteThumbnail(pThumbnail);
    return true;
}

bool KVynSdkManager::DestroyKVynSceneInfo(KVynSceneInfo* pSceneInfo) {
    if (!mSceneInfos.Remove(pSceneInfo)) {
        NotFound();
        return false;
    }
    DeleteSceneInfo(pSceneInfo);
    return true;
}

// ---- Finders ---------------------------------------------------------------------------

KVynNode* KVynSdkManager::FindKVynNode(char const* pName, int pIndex) {
    KString const lName = PrefixName("Model::", pName);
    KVynObject* lObject = mNodeNames.Find(
        mNodes, [](void* pEntry) -> KVynObject* { return static_cast<KVynNode*>(pEntry); }, lName.ToChars(), pIndex);
    if (!lObject) NotFound();
    return static_cast<KVynNode*>(lObject);
}

KVynPose* KVynSdkManager::FindKVynPose(char const* pName) {
    if (pName) {
        for (int i = 0; i < mPoses.Count(); ++i) {
            KVynPose* lPose = static_cast<KVynPose*>(mPoses.Get(i));
            if (KString(lPose->GetName()) == pName) return lPose;
        }
    }
    NotFound();
    return nullptr;
}

KVynUserProperty* KVynSdkManager::FindKVynUserProperty(char const* pName) {
    if (!pName) return nullptr;
    PayDebtors();
    return mUserPropertyNames.Find(mUserProperties, pName);
}

// ---- Lists -----------------------------------------------------------------------------

int KVynSdkManager::GetKVynNodeCount() const { return mNodes.Count(); }
KVynNode* KVynSdkManager::GetKVynNode(int pIndex) const { return static_cast<KVynNode*>(mNodes.Get(pIndex)); }
int KVynSdkManager::GetKVynPoseCount() const { return mPoses.Count(); }
KVynPose* KVynSdkManager::GetKVynPose(int pIndex) const { return static_cast<KVynPose*>(mPoses.Get(pIndex)); }
int KVynSdkManager::GetKVynSceneCount() const { return mScenes.Count(); }
KVynScene* KVynSdkManager::GetKVynScene(int pIndex) const { return static_cast<KVynScene*>(mScenes.Get(pIndex)); }

// ---- Clear -----------------------------------------------------------------------------

void KVynSdkManager::ClearList(PointerList& pList, NameIndex* pNames, void (KVynSdkManager::*pDelete)(void*)) {
    // Last first: a node's children usually come after it, so each leaves
    // the end of its parent's child list. A delete may call back and take
    // other entries off this or another list.
    pList.DropTable();
    // The plugs that go give their handle slots back in batches.
    KHdlReleaseBatch const lBatch;
    while (void* lObject = pList.PopLast()) {
        if (pNames) pNames->Remove(static_cast<KVynObject*>(static_cast<KVynNode*>(lObject)));
        (this->*pDelete)(lObject);
    }
}

void KVynSdkManager::ClearUserProperties() {
    // A user property's end frees its own description and calls nobody
    // back, so nothing can see the list while they go: it is emptied first,
    // in one pass, and they are deleted after, last first as ever. They
    // hold no plugs, so no handle slot is given back.
    std::vector<void*> const lTaken = mUserProperties.TakeAll();
    for (size_t i = lTaken.size(); i-- > 0;)
        if (lTaken[i]) DeleteUserProperty(lTaken[i]);
}

namespace {

// A node's set that alone hears a disconnection from another node's: in no
// scene's entity, no object entity for the hooks to tell, no tree callbacks
// of its own.
bool UnheardNodeSet(KVynNode const& pNode, KObject const& pSet) {
    return !pNode.GetEntity() && !pSet.GetCallbackList() && !pSet.GetEntityObject();
}

// The finding of UnheardNodeSet, made once for each of the sets asked about
// and kept in their mark.
bool MarkedUnheard(KPlug* pPlug) { return static_cast<KObject*>(pPlug)->GetObjectStatusFlag(kObjectStatusDiesUnheard); }

}  // namespace

void KVynSdkManager::DropLinksAmongNodes() {
    // Every node goes: the parent links among them go in one pass, not
    // child by child with notifications only the dying would hear.
    std::vector<KPlug*> lSets;
    lSets.reserve(mNodes.Places());
    mNodes.ForEach([&lSets](void* pEntry) {
        KVynNode* const lNode = static_cast<KVynNode*>(pEntry);
        KVynNodeProperties* const lSet = lNode->GetPropertySet();
        if (!lSet) return;
        lSets.push_back(lSet);
        // Its properties may then go unannounced where only it would hear.
        lSet->SetObjectStatusFlag(kObjectStatusDiesUnheard, UnheardNodeSet(*lNode, *lSet));
    });
    for (KPlug* lParent : KPlug::DropUnheardLinks(lSets, &MarkedUnheard))
        KVynNode::FromPlug(lParent)->ChildrenDropped();
}

void KVynSdkManager::DestroyAllScenesAndNodes() {
    ClearList(mScenes, nullptr, &KVynSdkManager::DeleteScene);
    ClearList(mNodeAttributes, nullptr, &KVynSdkManager::DeleteAttribute);
    // The names go in one pass, not node by node.
    mNodeNames.Clear();
    DropLinksAmongNodes();
    ClearList(mNodes, nullptr, &KVynSdkManager::DeleteNodeEntry);
}

void KVynSdkManager::Clear() {
    DestroyAllScenesAndNodes();
    ClearList(mLinks, nullptr, &KVynSdkManager::DeleteLink);
    mMaterialNames.Clear();
    ClearList(mMaterials, nullptr, &KVynSdkManager::DeleteMaterial);
    ClearList(mShapes, nullptr, &KVynSdkManager::DeleteShape);
    mTextureNames.Clear();
    ClearList(mTextures, nullptr, &KVynSdkManager::DeleteTexture);
    ClearList(mGobos, nullptr, &KVynSdkManager::DeleteGobo);
    ClearList(mPoses, nullptr, &KVynSdkManager::DeletePose);
    mUserPropertyNames.Clear();
    ClearUserProperties();
    ClearList(mGenericNodes, nullptr, &KVynSdkManager::DeleteGenericNode);
    ClearList(mDeformers, nullptr, &KVynSdkManager::DeleteDeformer);
    ClearList(mThumbnails, nullptr, &KVynSdkManager::DeleteThumbnail);
    ClearList(mSceneInfos, nullptr, &KVynSdkManager::DeleteSceneInfo);
    ClearList(mGeometryConverters, nullptr, &KVynSdkManager::DeleteGeometryConverter);
    ClearList(mImageConverters, nullptr, &KVynSdkManager::DeleteImageConverter);
    ClearList(mExporters, nullptr, &KVynSdkManager::DeleteExporter);
    ClearList(mImporters, nullptr, &KVynSdkManager::DeleteImporter);
    if (mNodeRenamingStrategy) mNodeRenamingStrategy->Clear();
    if (mMaterialRenamingStrategy) mMaterialRenamingStrategy->Clear();
    if (mTextureRenamingStrategy) mTextureRenamingStrategy->Clear();
}

}  // namespace vynsdk_400
