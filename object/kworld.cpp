/*
 * Gives objects, states and properties small indexes and finds objects and properties by them.
 * Registering takes an index from the allocator of that kind, stores the pointer in the matching
 * array and writes the index into the item or its info. Unregistering sets that index to -1 and
 * empties the slot only if it still holds the same item. An object takes its flagged properties
 * along both ways. The destructor detaches what is left, so survivors do not point to a deleted
 * world.
 */
#include "object/kworld.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "kernel/containers/kbitset.h"
#include "object/kobject.h"
#include "object/kproperty.h"

KWorld* Global_CurrentWorld = nullptr;

// ---- KWorldIndexAllocator ----

KWorldIndexAllocator::KWorldIndexAllocator() : mBits(new KBitSet()), mEnd(0) {}

KWorldIndexAllocator::~KWorldIndexAllocator() { delete mBits; }

int KWorldIndexAllocator::Allocate() {
    // Every index below mEnd is either in use or among the freed ones, so
    // the lowest freed index is the lowest clear bit; without one, the set
    // is dense and mEnd is the last set bit + 1.
    int lIndex;
    // With 0 to 4 in use, freeing 3 and then 1 makes the next calls return 1, 3 and then 5.
    if (!mFree.empty()) {
        // pop_heap moves the smallest index to the back, where it can be read and removed.
        std::pop_heap(mFree.begin(), mFree.end(), std::greater<int32_t>());
        lIndex = mFree.back();
        mFree.pop_back();
    } else {
        lIndex = mEnd++;
    }
    mBits->SetBit(lIndex);
    return lIndex;
}

void KWorldIndexAllocator::Free(int pIndex) {
    // The bit test also stops a second free of the same index, which would put it in the heap
    // twice and later give it to two items.
    if (pIndex < 0 || pIndex >= mEnd || !mBits->IsBitSet(pIndex)) return;
    mBits->UnsetBit(pIndex);
    // The bit was set, so the index is not in the heap yet.
    mFree.push_back(pIndex);
    // Must use the same comparison as the pop in Allocate, or the lowest index would no longer
    // come out first.
    std::push_heap(mFree.begin(), mFree.end(), std::greater<int32_t>());
}

bool KWorldIndexAllocator::IsUsed(int pIndex) const { return pIndex >= 0 && mBits->IsBitSet(pIndex); }

// ---- KWorld ----

KWorld* KWorld::GetCurrent() { return Global_CurrentWorld; }

// Returns the new world, not the one it replaces.
KWorld* KWorld::SetCurrent(KWorld* pWorld) {
    Global_CurrentWorld = pWorld;
    return pWorld;
}

KWorld* KWorld::Create() { return new KWorld(); }

// Valid only for a world made with new, as Create does; the pointer is dead afterwards.
void KWorld::Destroy() { delete this; }

KWorld::KWorld()
    : mMutex(new pthread_mutex_t), mFirstState(nullptr), mSecondState(nullptr), mObjects(16), mStates(16), mProperties(16) {
    pthread_mutexattr_t lAttributes;
    pthread_mutexattr_init(&lAttributes);
    // A thread that holds the lock may take it again, and must unlock as many times as it locked.
    pthread_mutexattr_settype(&lAttributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mMutex, &lAttributes);
    pthread_mutexattr_destroy(&lAttributes);
    // The states receive this world while it is still being built, so they are made last, when the
    // mutex, allocators and arrays are ready.
    mFirstState = KWorldState::Create(this, KWorldState::kTypePlain, nullptr);
    mSecondState = KWorldState::Create(this, KWorldState::kTypePlain, nullptr);
}

KWorld::~KWorld() {
    if (Global_CurrentWorld == this) Global_CurrentWorld = nullptr;
    // Objects still registered would keep a dangling world pointer and reach
    // this world again when they end: take them out.
    for (int i = 0; i < mObjects.GetCount(); ++i) {
        // The objects are detached, not deleted. Unregistering empties slots without shrinking the
        // array, so the loop index stays right. It also reads mProperties, which is therefore
        // cleared later.
        if (KObject* lObject = mObjects.GetAt(i)) UnregisterObject(lObject);
    }
    mObjects.Clear();
    // Released before the detach loop, while mStates and its indexes still work for a call to
    // UnregisterState.
    if (mFirstState) mFirstState->Release();
    if (mSecondState) mSecondState->Release();
    mFirstState = nullptr;
    mSecondState = nullptr;
    // States still alive (held by clones or by callers) forget the world.
    for (int i = 0; i < mStates.GetCount(); ++i) {
        if (KWorldState* lState = mStates.GetAt(i)) lState->DetachWorld();
    }
    mStates.Clear();
    // No thread may hold the mutex by now, since POSIX leaves destroying a locked one undefined.
    pthread_mutex_destroy(mMutex);
    delete mMutex;
    mMutex = nullptr;
    mProperties.Clear();
}

int KWorld::LockWorld() { return pthread_mutex_lock(mMutex); }

int KWorld::UnlockWorld() { return pthread_mutex_unlock(mMutex); }

namespace {
template <class T>
void StoreAt(KArrayTemplate<T*>& pArray, int pIndex, T* pItem) {
    // Grows just far enough: with 3 slots, index 5 adds 3 and becomes the last slot.
    if (pIndex >= pArray.GetCount()) pArray.AddMultiple(static_cast<unsigned int>(pIndex + 1 - pArray.GetCount()));
    pArray.SetAt(pIndex, pItem);
}
}  // namespace

int KWorld::RegisterState(KWorldState* pState) {
    if (!pState) return -1;
    int lIndex = mStateIndexes.Allocate();
    StoreAt(mStates, lIndex, pState);
    pState->SetIndex(lIndex);
    return lIndex;
}

void KWorld::UnregisterState(KWorldState* pState) {
    if (!pState) return;
    int lIndex = pState->GetIndex();
    mStateIndexes.Free(lIndex);
    if (lIndex >= 0 && lIndex < mStates.GetCount() && mStates.GetAt(lIndex) == pState) mStates.SetAt(lIndex, nullptr);
    // After this a second call changes nothing, as both Free and the range test refuse -1.
    pState->SetIndex(-1);
}

// Expects an object that is not registered yet: a second call would take another index and leave
// the first slot pointing at the object.
int KWorld::RegisterObject(KObject* pObject) {
    if (!pObject) return -1;
    int lIndex = mObjectIndexes.Allocate();
    StoreAt(mObjects, lIndex, pObject);
    pObject->SetWorldIndex(lIndex);
    pObject->SetWorld(this);
    RegisterObjectProperties(pObject);
    return lIndex;
}

void KWorld::UnregisterObject(KObject* pObject) {
    if (!pObject) return;
    UnregisterObjectProperties(pObject);
    // Read before it is overwritten with -1 below, as the slot is found through it.
    int lIndex = pObject->GetWorldIndex();
    pObject->SetWorld(nullptr);
    pObject->SetWorldIndex(-1);
    // Only the slot that holds this object is emptied.
    if (lIndex >= 0 && lIndex < mObjects.GetCount() && mObjects.GetAt(lIndex) == pObject) {
        mObjectIndexes.Free(lIndex);
        mObjects.SetAt(lIndex, nullptr);
    }
}

void KWorld::RegisterObjectProperties(KObject* pObject) {
    if (!pObject) return;
    int lCount = pObject->GetPropertyCount();
    for (int i = 0; i < lCount; ++i) {
        if (!(pObject->GetPropertyInfoFlags(i) & KPropertyInfo::kFlagWorldRegistered)) continue;
        if (KProperty* lProperty = pObject->GetProperty(i)) {
            RegisterProperty(lProperty);
        }
    }
}

void KWorld::UnregisterObjectProperties(KObject* pObject) {
    if (!pObject) return;
    int lCount = pObject->GetPropertyCount();
    for (int i = 0; i < lCount; ++i) {
        if (!(pObject->GetPropertyInfoFlags(i) & KPropertyInfo::kFlagWorldRegistered)) continue;
        if (KProperty* lProperty = pObject->GetProperty(i)) {
            UnregisterProperty(lProperty);
        }
    }
}

// Returns the info even when the property was refused; a world index of -1 in it tells the two
// apart.
KPropertyInfo* KWorld::RegisterProperty(KProperty* pProperty) {
    if (!pProperty) return nullptr;
    KPropertyInfo* lInfo = pProperty->GetPropertyInfo();
    // The info keeps the index in 16 bits: a property past that range is
    // not registered rather than given an index that wraps onto another.
    int lIndex = mPropertyIndexes.Allocate();
    // The last usable index is 32767. The next, 32768, would not fit int16_t, so it is given back
    // at once and stays free in the set.
    if (lIndex > INT16_MAX) {
        mPropertyIndexes.Free(lIndex);
        lInfo->SetWorldIndex(-1);
        return lInfo;
    }
    StoreAt(mProperties, lIndex, pProperty);
    lInfo->SetWorldIndex(static_cast<int16_t>(lIndex));
    return lInfo;
}

void KWorld::UnregisterProperty(KProperty* pProperty) {
    if (!pProperty) return;
    KPropertyInfo* lInfo = pProperty->GetPropertyInfo();
    int lIndex = lInfo->GetWorldIndex();
    lInfo->SetWorldIndex(-1);
    // A property that was refused an index carries -1 and stops here, so no index is freed for it.
    if (lIndex >= 0 && lIndex < mProperties.GetCount() && mProperties.GetAt(lIndex) == pProperty) {
        mPropertyIndexes.Free(lIndex);
        mProperties.SetAt(lIndex, nullptr);
    }
}

// Indexes are reused, so one kept after its object was unregistered may later give a different
// object.
KObject* KWorld::GetObject(int pIndex) const {
    return (pIndex >= 0 && pIndex < mObjects.GetCount()) ? mObjects.GetAt(pIndex) : nullptr;
}

KProperty* KWorld::GetProperty(int pIndex) const {
    return (pIndex >= 0 && pIndex < mProperties.GetCount()) ? mProperties.GetAt(pIndex) : nullptr;
}
