/*
 * Keeps key-value entries in a growable array and puts off ordering them until a lookup needs it.
 * Add appends a tail and raises mNeedsSorting; Sort orders just that tail and merges it into the
 * small side run, which is folded into the main run once it outgrows SideBound. Lookups by key
 * sort first and search both runs through FindFirst, while index access goes through Locate. Const
 * methods reorder the mutable storage, so even a read can change the state of a shared set.
 */
#include "kernel/kset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Looks at keys alone, and std::sort is not stable, so duplicates added between two sorts can come
// out in either order.
bool KeyLess(KSetEntry const& pA, KSetEntry const& pB) {
    return pA.mKey < pB.mKey;
}

}  // namespace

KSet::KSet(int pEntriesPerBlock)
    : mEntries(nullptr),
      mCount(0),
      mBlockCount(0),
      mEntriesPerBlock(pEntriesPerBlock < 1 ? 1 : pEntriesPerBlock),
      mNeedsSorting(false),
      mSortedCount(0),
      mPhysicalCount(0),
      mSide(nullptr),
      mSideCount(0),
      mSideCapacity(0),
      mIndexProbes(0) {}

KSet::KSet(KSet const& pOther) : KSet(pOther.mEntriesPerBlock) {
    CopyFrom(pOther);
}

KSet& KSet::operator=(KSet const& pOther) {
    if (this == &pOther) return *this;
    Clear();
    mEntriesPerBlock = pOther.mEntriesPerBlock;
    CopyFrom(pOther);
    return *this;
}

KSet::~KSet() {
    Clear();
}

// Reading by index sorts the source, so entries are appended in key order. The first Add that
// fails ends the copy with what was taken so far.
void KSet::CopyFrom(KSet const& pOther) {
    int lCount = pOther.mCount;
    for (int i = 0; i < lCount; ++i) {
        uintptr_t lKey = 0;
        uintptr_t lValue = pOther.GetFromIndex(i, &lKey);
        if (Add(lKey, lValue) != 0) return;
    }
}

void KSet::Clear() {
    free(mEntries);
    free(mSide);
    mEntries = nullptr;
    mSide = nullptr;
    mCount = 0;
    mBlockCount = 0;
    mNeedsSorting = false;
    mSortedCount = 0;
    mPhysicalCount = 0;
    mSideCount = 0;
    mSideCapacity = 0;
    mIndexProbes = 0;
}

int KSet::Add(uintptr_t pKey, uintptr_t pValue) {
    // The reported capacity grows by one block, the storage behind it usually by at least half.
    // With 16 per block, the 49th entry raises the reported capacity from 48 to 64 and the storage
    // from 48 to 72.
    if (mCount >= mBlockCount * mEntriesPerBlock) {
        if (static_cast<int64_t>(mBlockCount + 1) * mEntriesPerBlock > INT32_MAX) return 1;
        int lNewCapacity = (mBlockCount + 1) * mEntriesPerBlock;
        if (lNewCapacity > mPhysicalCount) {
            // Storage grows geometrically behind the block figures.
            int64_t lPhysical = std::max<int64_t>(lNewCapacity, static_cast<int64_t>(mPhysicalCount) * 3 / 2);
            if (lPhysical > INT32_MAX) lPhysical = lNewCapacity;
            // A failed realloc leaves the old storage allocated, so the result goes to a local
            // first and the set stays as it was.
            void* lNew = realloc(mEntries, static_cast<size_t>(lPhysical) * sizeof(KSetEntry));
            if (!lNew) return 1;
            mEntries = static_cast<KSetEntry*>(lNew);
            mPhysicalCount = static_cast<int32_t>(lPhysical);
        }
        ++mBlockCount;
    }
    // The side run lives apart, so the next free slot is behind main and tail.
    KSetEntry& lSlot = mEntries[mCount - mSideCount];
    lSlot.mKey = pKey;
    lSlot.mValue = pValue;
    ++mCount;
    mNeedsSorting = true;
    return 0;
}

int KSet::SideBound() const {
    // About sqrt(2n): side inserts cost the side's length, folds cost n.
    int lBound = static_cast<int>(std::sqrt(2.0 * static_cast<double>(mCount)));
    // Up to 512 entries the floor of 32 applies, since sqrt(1024) is 32; 20000 entries give 200.
    return lBound < 32 ? 32 : lBound;
}

bool KSet::GrowSide(int pCount) const {
    if (pCount <= mSideCapacity) return true;
    int64_t lCapacity = std::max<int64_t>(pCount, static_cast<int64_t>(mSideCapacity) * 2);
    if (lCapacity > INT32_MAX) lCapacity = pCount;
    void* lNew = realloc(mSide, static_cast<size_t>(lCapacity) * sizeof(KSetEntry));
    if (!lNew) return false;
    mSide = static_cast<KSetEntry*>(lNew);
    mSideCapacity = static_cast<int32_t>(lCapacity);
    return true;
}

int KSet::MainLowerBound(uintptr_t pKey) const {
    KSetEntry lProbe = {pKey, 0};
    return static_cast<int>(std::lower_bound(mEntries, mEntries + mSortedCount, lProbe, KeyLess) - mEntries);
}

int KSet::MainUpperBound(uintptr_t pKey, int pEnd) const {
    KSetEntry lProbe = {pKey, 0};
    return static_cast<int>(std::upper_bound(mEntries, mEntries + pEnd, lProbe, KeyLess) - mEntries);
}

int KSet::SideLowerBound(uintptr_t pKey) const {
    KSetEntry lProbe = {pKey, 0};
    return static_cast<int>(std::lower_bound(mSide, mSide + mSideCount, lProbe, KeyLess) - mSide);
}

// Add sizes the storage for mCount entries, side run included, so the merged result fits in
// mEntries without growing it.
void KSet::FlattenSide() const {
    mIndexProbes = 0;
    if (mSideCount <= 0) return;
    int lTail = TailCount();
    if (lTail > 0) {
        // The tail has to move up first, or the merge below would write over it.
        memmove(mEntries + mSortedCount + mSideCount, mEntries + mSortedCount, static_cast<size_t>(lTail) * sizeof(KSetEntry));
    }
    // From the back: each side entry goes behind the main entries equal to it;
    // every main entry moves once.
    int lEnd = mSortedCount;
    // Main 10, 20, 30 with side 15, 30: the side 30 goes to place 4, then 20 and 30 move up one
    // place and 15 lands in place 1, giving 10, 15, 20, 30, 30.
    for (int j = mSideCount - 1; j >= 0; --j) {
        int lPos = MainUpperBound(mSide[j].mKey, lEnd);
        if (lEnd > lPos) {
            memmove(mEntries + lPos + j + 1, mEntries + lPos, static_cast<size_t>(lEnd - lPos) * sizeof(KSetEntry));
        }
        mEntries[lPos + j] = mSide[j];
        lEnd = lPos;
    }
    mSortedCount += mSideCount;
    mSideCount = 0;
    if (mSideCapacity > 4 * SideBound()) {
        // A bulk sort borrowed a large side buffer; give it back.
        free(mSide);
        mSide = nullptr;
        mSideCapacity = 0;
    }
}

// Orders only the entries added since the last sort. When both runs are still empty, the sorted
// tail simply becomes the main run.
int KSet::Sort() const {
    if (!mNeedsSorting) return 0;
    int lTail = TailCount();
    KSetEntry* lTailBegin = mEntries + mSortedCount;
    if (lTail > 0) std::sort(lTailBegin, lTailBegin + lTail, KeyLess);
    if (lTail > 0 && mSortedCount + mSideCount > 0) {
        if (GrowSide(mSideCount + lTail)) {
            // Merge the new entries into the side run from the back.
            int i = mSideCount - 1;
            int j = lTail - 1;
            int k = mSideCount + lTail - 1;
            while (j >= 0) {
                // The strict comparison keeps an older side entry ahead of a new one with the same
                // key. Once j runs out, the remaining side entries are already in place.
                if (i >= 0 && mSide[i].mKey > lTailBegin[j].mKey) {
                    mSide[k--] = mSide[i--];
                } else {
                    mSide[k--] = lTailBegin[j--];
                }
            }
            // Counting the tail into the side run also drops it from mEntries: TailCount falls to
            // 0 and those places become free.
            mSideCount += lTail;
            if (mSideCount > SideBound()) FlattenSide();
        } else {
            // No room for a side run: merge in place.
            FlattenSide();
            lTailBegin = mEntries + mSortedCount;
            std::inplace_merge(mEntries, lTailBegin, lTailBegin + lTail, KeyLess);
            mSortedCount += lTail;
        }
    } else {
        mSortedCount += lTail;
    }
    mNeedsSorting = false;
    return 0;
}

// Expects a sorted set, since the tail is not searched. The main run comes first because its
// entries precede side entries of equal key; the outputs are set only on a hit.
KSetEntry* KSet::FindFirst(uintptr_t pKey, bool* pInSide, int* pPos) const {
    int lMain = MainLowerBound(pKey);
    if (lMain < mSortedCount && mEntries[lMain].mKey == pKey) {
        *pInSide = false;
        *pPos = lMain;
        return mEntries + lMain;
    }
    int lSide = SideLowerBound(pKey);
    if (lSide < mSideCount && mSide[lSide].mKey == pKey) {
        *pInSide = true;
        *pPos = lSide;
        return mSide + lSide;
    }
    return nullptr;
}

KSetEntry* KSet::Locate(int pIndex, bool* pInSide, int* pPos) const {
    int lMerged = mSortedCount + mSideCount;
    *pInSide = false;
    if (pIndex >= lMerged) {
        // An entry added since the last sort, behind the main run.
        *pPos = pIndex - mSideCount;
        return mEntries + *pPos;
    }
    // Below 256 entries the first index lookup already folds the side run; with 2560 entries the
    // eleventh does.
    if (mSideCount > 0 && ++mIndexProbes > mCount / 256) FlattenSide();
    if (mSideCount == 0) {
        *pPos = pIndex;
        return mEntries + pIndex;
    }
    // The first side entry whose merged position is not before pIndex.
    int lLow = 0;
    int lHigh = mSideCount;
    // A side entry's merged position is its own index plus the number of main entries up to its
    // key, which rises along the run. Main 10, 20, 30 with side 15, 25 puts the side entries at 1
    // and 3, so index 2 has one side entry before it and is main entry 1, key 20.
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (lMid + MainUpperBound(mSide[lMid].mKey, mSortedCount) < pIndex) {
            lLow = lMid + 1;
        } else {
            lHigh = lMid;
        }
    }
    if (lLow < mSideCount && lLow + MainUpperBound(mSide[lLow].mKey, mSortedCount) == pIndex) {
        *pInSide = true;
        *pPos = lLow;
        return mSide + lLow;
    }
    *pPos = pIndex - lLow;
    return mEntries + *pPos;
}

void KSet::RemoveAt(bool pInSide, int pPos) {
    if (pInSide) {
        if (pPos + 1 < mSideCount) {
            memmove(mSide + pPos, mSide + pPos + 1, static_cast<size_t>(mSideCount - pPos - 1) * sizeof(KSetEntry));
        }
        --mSideCount;
    } else {
        int lStored = mCount - mSideCount;
        if (pPos + 1 < lStored) {
            memmove(mEntries + pPos, mEntries + pPos + 1, static_cast<size_t>(lStored - pPos - 1) * sizeof(KSetEntry));
        }
        // Removing from the sorted run keeps it sorted; the unsorted tail moves down.
        if (pPos < mSortedCount) --mSortedCount;
    }
    --mCount;
}

uintptr_t KSet::Get(uintptr_t pKey, int* pIndex) const {
    if (pIndex) *pIndex = -1;
    if (mCount <= 0) return 0;
    Sort();
    bool lInSide;
    int lPos;
    KSetEntry* lEntry = FindFirst(pKey, &lInSide, &lPos);
    if (!lEntry) return 0;
    // Main entries before the key plus side entries before it.
    if (pIndex) *pIndex = MainLowerBound(pKey) + SideLowerBound(pKey);
    return lEntry->mValue;
}

uintptr_t KSet::GetFromIndex(int pIndex, uintptr_t* pKey) const {
    if (pIndex < 0 || pIndex >= mCount) return 0;
    Sort();
    bool lInSide;
    int lPos;
    KSetEntry* lEntry = Locate(pIndex, &lInSide, &lPos);
    if (pKey) *pKey = lEntry->mKey;
    return lEntry->mValue;
}

int KSet::Remove(uintptr_t pKey) {
    if (mCount <= 0) return 1;
    Sort();
    bool lInSide;
    int lPos;
    KSetEntry* lEntry = FindFirst(pKey, &lInSide, &lPos);
    // An entry with value 0 is answered like an absent key and stays. Of several equal keys, the
    // first goes.
    if (!lEntry || lEntry->mValue == 0) return 1;
    RemoveAt(lInSide, lPos);
    return 0;
}

int KSet::RemoveItem(uintptr_t pValue) {
    // The loop below compacts mEntries only, so all entries must lie there in order first; the
    // survivors then still count as sorted.
    Sort();
    FlattenSide();
    int lKept = 0;
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].mValue != pValue) mEntries[lKept++] = mEntries[i];
    }
    bool lRemoved = lKept != mCount;
    mCount = lKept;
    mSortedCount = lKept;
    return lRemoved ? 0 : 1;
}

int KSet::SetItem(uintptr_t pKey, uintptr_t pValue) {
    if (mCount <= 0) return 1;
    Sort();
    bool lInSide;
    int lPos;
    KSetEntry* lEntry = FindFirst(pKey, &lInSide, &lPos);
    if (!lEntry) return 1;
    // Values play no part in the order, so no new sort is due.
    lEntry->mValue = pValue;
    return 0;
}

int KSet::RemoveFromIndex(int pIndex) {
    if (pIndex < 0 || pIndex >= mCount) return 1;
    bool lInSide;
    int lPos;
    Locate(pIndex, &lInSide, &lPos);
    RemoveAt(lInSide, lPos);
    return 0;
}

int KSet::Swap() const {
    FlattenSide();
    for (int i = 0; i < mCount; ++i) std::swap(mEntries[i].mKey, mEntries[i].mValue);
    // With the sorted count at 0 every entry counts as tail, so Sort orders the whole array by the
    // new keys.
    mSortedCount = 0;
    mNeedsSorting = true;
    return Sort();
}

// The halving relies on key order, so call Sort first if entries were added. Among duplicates it
// returns whichever it meets first, and the pointer holds only until the set is next changed or
// reorganised.
KSetEntry* KSet::FindEqual(uintptr_t pKey) const {
    if (mCount <= 0) return nullptr;
    // Searches the entries in the order of the last sort followed by those
    // added since, as they stand.
    int lLow = 0;
    int lHigh = mCount - 1;
    while (lLow <= lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        bool lInSide;
        int lPos;
        KSetEntry* lEntry = Locate(lMid, &lInSide, &lPos);
        uintptr_t lKey = lEntry->mKey;
        if (lKey == pKey) return lEntry;
        if (pKey < lKey) {
            lHigh = lMid - 1;
        } else {
            lLow = lMid + 1;
        }
    }
    return nullptr;
}
