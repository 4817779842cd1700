// A world: the registry of the live objects and of the world-registered
// properties of one object graph, each under a small reusable index, with
// the graph's evaluation states and a recursive mutex for callers that share
// the world between threads (nothing inside the world takes it).
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "object/kevaluateinfo.h"

class KBitSet;
class KObject;
class KProperty;
class KPropertyInfo;

// Lowest-free index allocation over a bit set (bit i set while index i is in
// use). Freed indexes are kept apart, in a heap, so the lowest one is found
// without a scan of the bits.
class KWorldIndexAllocator {
public:
    KWorldIndexAllocator();
    ~KWorldIndexAllocator();

    // Takes the lowest clear index (the last set bit + 1 when there is no gap,
    // 0 for an empty set) and sets its bit.
    int Allocate();
    // Clears the index's bit; nothing for an index that is not in use.
    void Free(int pIndex);
    bool IsUsed(int pIndex) const;

    KBitSet* GetBitSet() const { return mBits; }

private:
    KWorldIndexAllocator(KWorldIndexAllocator const&) = delete;
    KWorldIndexAllocator& operator=(KWorldIndexAllocator const&) = delete;

    KBitSet* mBits;
    std::vector<int32_t> mFree;  // clear indexes below mEnd, as a min-heap
    int mEnd;                    // every index at or past it is clear
};

class KWorld {
public:
    static KWorld* GetCurrent();
    static KWorld* SetCurrent(KWorld* pWorld);

    static KWorld* Create();
    // Deletes the world. Objects and states still registered are taken out
    // first (world pointer null, index -1), so their later end does not
    // reach the deleted world.
    void Destroy();
    virtual ~KWorld();

    // The world's recursive mutex; the result of the POSIX call (0 on success).
    int LockWorld();
    int UnlockWorld();

    // States: a free state index is given to the state and returned.
    int RegisterState(KWorldState* pState);
    void UnregisterState(KWorldState* pState);

    // Objects: the index, the object's world pointer and world index, and the
    // world indexes of the object's flagged properties (info flag 0x10).
    int RegisterObject(KObject* pObject);
    void UnregisterObject(KObject* pObject);
    void RegisterObjectProperties(KObject* pObject);
    void UnregisterObjectProperties(KObject* pObject);

    // Properties: the index is stored in the property's info.
    KPropertyInfo* RegisterProperty(KProperty* pProperty);
    void UnregisterProperty(KProperty* pProperty);

    KWorldState* GetFirstState() const { return mFirstState; }
    KWorldState* GetSecondState() const { return mSecondState; }

    // Direct access by index; null for a free slot or an index outside.
    KObject* GetObject(int pIndex) const;
    KProperty* GetProperty(int pIndex) const;
    // Slots of the arrays (they never shrink).
    int GetObjectSlotCount() const { return mObjects.GetCount(); }
    int GetPropertySlotCount() const { return mProperties.GetCount(); }

    KBitSet* GetStateIndexSet() const { return mStateIndexes.GetBitSet(); }
    KBitSet* GetObjectIndexSet() const { return mObjectIndexes.GetBitSet(); }
    KBitSet* GetPropertyIndexSet() const { return mPropertyIndexes.GetBitSet(); }

protected:
    KWorld();

private:
    KWorld(KWorld const&) = delete;
    KWorld& operator=(KWorld const&) = delete;

    pthread_mutex_t* mMutex;
    KWorldState* mFirstState;
    KWorldState* mSecondState;
    KWorldIndexAllocator mStateIndexes;
    KWorldIndexAllocator mObjectIndexes;
    KArrayTemplate<KObject*> mObjects;
    // Slot i holds the state of index i, so that states that outlive the
    // world can be told it is gone.
    KArrayTemplate<KWorldState*> mStates;
    KWorldIndexAllocator mPropertyIndexes;
    KArrayTemplate<KProperty*> mProperties;
};

// Process-wide current world (null at load).
extern KWorld* Global_CurrentWorld;
