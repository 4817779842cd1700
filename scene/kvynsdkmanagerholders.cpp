// Which entities hold which objects, so a rename or a destruction is told to
// those entities only, not to every entity of the manager (a file of many
// character poses makes thousands of scenes, each with its entity).
#include "attributes/kvynentity.h"
#include "scene/kvynsdkmanager.h"

namespace vynsdk_400 {

namespace {

// The low bits of an entity's address, free for its count.
constexpr uintptr_t kHolderCountMask = alignof(KVynEntity) - 1;
static_assert(kHolderCountMask >= 3, "an entity leaves at least two bits free");

KVynEntity* EntityOf(uintptr_t pHolder) { return reinterpret_cast<KVynEntity*>(pHolder & ~kHolderCountMask); }
size_t BitsOf(uintptr_t pHolder) { return static_cast<size_t>(pHolder & kHolderCountMask); }

}  // namespace

void KVynSdkManager::HolderIndex::Increment(Entry& pEntry) {
    if (BitsOf(pEntry.mHolder) < kHolderCountMask)
        ++pEntry.mHolder;
    else
        ++mOverflow[{pEntry.mObject, EntityOf(pEntry.mHolder)}];
}

bool KVynSdkManager::HolderIndex::Decrement(Entry& pEntry) {
    if (BitsOf(pEntry.mHolder) == kHolderCountMask && !mOverflow.empty()) {
        auto const lIt = mOverflow.find({pEntry.mObject, EntityOf(pEntry.mHolder)});
        if (lIt != mOverflow.end()) {
            if (--lIt->second == 0) mOverflow.erase(lIt);
            return true;
        }
    }
    --pEntry.mHolder;
    return BitsOf(pEntry.mHolder) > 0;
}

size_t KVynSdkManager::HolderIndex::Home(KVynObject const* pObject) const {
    uint64_t const lKey = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pObject)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(lKey >> 17) & (mTable.size() - 1);
}

size_t KVynSdkManager::HolderIndex::Find(KVynObject const* pObject, KVynEntity const* pEntity) const {
    if (mTable.empty()) return ~size_t(0);
    size_t const lMask = mTable.size() - 1;
    for (size_t i = Home(pObject); mTable[i].mObject; i = (i + 1) & lMask)
        if (mTable[i].mObject == pObject && EntityOf(mTable[i].mHolder) == pEntity) return i;
    return ~size_t(0);
}

void KVynSdkManager::HolderIndex::Grow() {
    std::vector<Entry> lOld;
    lOld.swap(mTable);
    mTable.assign(lOld.empty() ? 16 : lOld.size() * 2, Entry{nullptr, 0});
    size_t const lMask = mTable.size() - 1;
    for (Entry const& lEntry : lOld) {
        if (!lEntry.mObject) continue;
        size_t i = Home(lEntry.mObject);
        while (mTable[i].mObject) i = (i + 1) & lMask;
        mTable[i] = lEntry;
    }
}

void KVynSdkManager::HolderIndex::Add(KVynObject const* pObject, KVynEntity* pEntity) {
    if (!pObject || !pEntity) return;
    size_t const lAt = Find(pObject, pEntity);
    if (lAt != ~size_t(0)) {
        Increment(mTable[lAt]);
        return;
    }
    if ((mCount + 1) * 10 > mTable.size() * 7) Grow();
    size_t const lMask = mTable.size() - 1;
    size_t i = Home(pObject);
    while (mTable[i].mObject) i = (i + 1) & lMask;
    mTable[i] = Entry{pObject, reinterpret_cast<uintptr_t>(pEntity) | 1u};
    ++mCount;
}

void KVynSdkManager::HolderIndex::Remove(KVynObject const* pObject, KVynEntity* pEntity) {
    size_t const lAt = Find(pObject, pEntity);
    if (lAt == ~size_t(0)) return;
    if (Decrement(mTable[lAt])) return;
    // Backward shift: an entry further on moves into the gap when its home
    // does not lie cyclically within (gap, entry], so no tombstones pile up
    // and every object's entries stay on its probe run.
    size_t const lMask = mTable.size() - 1;
    size_t lGap = lAt;
    for (size_t i = (lAt + 1) & lMask; mTable[i].mObject; i = (i + 1) & lMask) {
        size_t const lHome = Home(mTable[i].mObject);
        bool const lStays = lGap <= i ? (lGap < lHome && lHome <= i) : (lGap < lHome || lHome <= i);
        if (lStays) continue;
        mTable[lGap] = mTable[i];
        lGap = i;
    }
    mTable[lGap] = Entry{nullptr, 0};
    --mCount;
    if (mCount == 0) {
        // A manager that held a big scene does not keep its table.
        std::vector<Entry>().swap(mTable);
    }
}

void KVynSdkManager::HolderIndex::RemoveHeld(KVynEntity const* pEntity,
                                             bool (*pHeld)(void const*, KVynObject const*), void const* pContext) {
    std::vector<Entry> lLeft;
    size_t lGone = 0;
    for (Entry& lEntry : mTable) {
        if (!lEntry.mObject) continue;
        if (EntityOf(lEntry.mHolder) == pEntity && (!pHeld || pHeld(pContext, lEntry.mObject)) &&
            (!pHeld || !Decrement(lEntry))) {
            if (!mOverflow.empty()) mOverflow.erase({lEntry.mObject, pEntity});
            ++lGone;
            continue;
        }
        lLeft.push_back(lEntry);
    }
    if (!lGone) return;
    mCount = lLeft.size();
    mTable.clear();
    if (lLeft.empty()) {
        std::vector<Entry>().swap(mTable);
        return;
    }
    // Sized for what is left, as Grow would have made it.
    size_t lSize = 16;
    while (mCount * 10 > lSize * 7) lSize *= 2;
    std::vector<Entry>(lSize, Entry{nullptr, 0}).swap(mTable);
    size_t const lMask = lSize - 1;
    for (Entry const& lEntry : lLeft) {
        size_t i = Home(lEntry.mObject);
        while (mTable[i].mObject) i = (i + 1) & lMask;
        mTable[i] = lEntry;
    }
}

size_t KVynSdkManager::HolderIndex::Collect(KVynObject const* pObject, KVynEntity** pHolders, size_t pMax,
                                            std::vector<KVynEntity*>& pMore) const {
    size_t lCount = 0;
    if (mTable.empty() || !pObject) return 0;
    size_t const lMask = mTable.size() - 1;
    for (size_t i = Home(pObject); mTable[i].mObject; i = (i + 1) & lMask) {
        if (mTable[i].mObject != pObject) continue;
        if (lCount < pMax)
            pHolders[lCount++] = EntityOf(mTable[i].mHolder);
        else
            pMore.push_back(EntityOf(mTable[i].mHolder));
    }
    return lCount;
}

void KVynSdkManager::HoldObject(KVynObject const* pObject, KVynEntity* pEntity) { mHolders.Add(pObject, pEntity); }

void KVynSdkManager::ReleaseObject(KVynObject const* pObject, KVynEntity* pEntity) {
    mHolders.Remove(pObject, pEntity);
}

bool KVynSdkManager::ReleaseObjects(KVynEntity* pEntity, size_t pCount,
                                    bool (*pHeld)(void const*, KVynObject const*), void const* pContext) {
    // The sweep costs the table's size: worth it when the objects fill a
    // good share of it, so it stays in proportion to what goes.
    if (pCount < 64 || pCount * 4 < mHolders.Capacity()) return false;
    mHolders.RemoveHeld(pEntity, pHeld, pContext);
    return true;
}

void KVynSdkManager::NotifyHolders(KVynObject& pObject, void (KVynEntity::*pNotice)(KVynObject&)) {
    if (mHolders.Empty()) return;
    KVynEntity* lHolders[4];
    std::vector<KVynEntity*> lMore;
    size_t const lCount = mHolders.Collect(&pObject, lHolders, 4, lMore);
    for (size_t i = 0; i < lCount; ++i) {
        KVynEntity* lEntity = lHolders[i];
        (lEntity->*pNotice)(pObject);
    }
    for (KVynEntity* lEntity : lMore) (lEntity->*pNotice)(pObject);
}

void KVynSdkManager::ObjectNameChanged(KVynObject& pObject) {
    mNodeNames.Renamed(&pObject);
    mMaterialNames.Renamed(&pObject);
    mTextureNames.Renamed(&pObject);
    NotifyHolders(pObject, &KVynEntity::ObjectRenamed);
}

void KVynSdkManager::ObjectDestroyed(KVynObject& pObject) { NotifyHolders(pObject, &KVynEntity::ObjectDestroyed); }

}  // namespace vynsdk_400
