/*
 * Keeps named values in up to three runs: a sorted main run, a short sorted side run, and a tail
 * of entries added since the last sort. Add appends to the tail; the next lookup by name or index
 * calls Sort, which merges the tail into the side run and folds that into the main run once it
 * grows too long. An index counts through main and side as if merged, then through the tail. Const
 * lookups may therefore move entries, so even concurrent readers need a lock, and entry pointers
 * last only until the next such change.
 */
#include "kernel/kcharptrset.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

KCharPtrSet::KCharPtrSet(int pEntriesPerBlock)
    : mEntries(nullptr),
      mCount(0),
      mBlockCount(0),
      mEntriesPerBlock(pEntriesPerBlock < 1 ? 1 : pEntriesPerBlock),
      mNeedsSorting(false),
      mCaseSensitive(false),
      mSortedCount(0),
      mPhysicalCount(0),
      mSide(nullptr),
      mSideCount(0),
      mSideCapacity(0),
      mIndexProbes(0) {}

KCharPtrSet::~KCharPtrSet() {
    Clear();
}

void KCharPtrSet::SetCaseSensitive(bool pCaseSensitive) {
    if (pCaseSensitive == mCaseSensitive) return;
    // Fold the side run in under the rule it was sorted by.
    FlattenSide();
    mCaseSensitive = pCaseSensitive;
    // An order made under the other comparison no longer holds.
    if (mCount > 0) {
        // With the side run already folded in, a sorted count of 0 turns every entry into tail, so
        // the next Sort orders them all afresh.
        mSortedCount = 0;
        mNeedsSorting = true;
    }
}

int KCharPtrSet::CompareNames(char const* pA, char const* pB) const {
    return mCaseSensitive ? strcmp(pA, pB) : strcasecmp(pA, pB);
}

void KCharPtrSet::Clear() {
    // mEntries holds the main run and the tail only; mCount also includes the side run.
    int lStored = mCount - mSideCount;
    for (int i = 0; i < lStored; ++i) free(mEntries[i].mName);
    for (int i = 0; i < mSideCount; ++i) free(mSide[i].mName);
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

// Returns 0 on failure, with the set's entries unchanged, so a caller storing 0 cannot tell
// success from failure by the result.
uintptr_t KCharPtrSet::Add(char const* pName, uintptr_t pValue) {
    // The test counts side entries too, although they live elsewhere. That keeps enough room in
    // mEntries for FlattenSide to move them in without allocating.
    if (mCount >= mBlockCount * mEntriesPerBlock) {
        if (static_cast<int64_t>(mBlockCount + 1) * mEntriesPerBlock > INT32_MAX) return 0;
        int lNewCapacity = (mBlockCount + 1) * mEntriesPerBlock;
        // With 16 entries per block, storage goes 16, 32, 48, 72, 108 while the block capacity
        // rises by 16. The step to a capacity of 96 thus needs no reallocation.
        if (lNewCapacity > mPhysicalCount) {
            // Storage grows geometrically behind the block figures.
            int64_t lPhysical = std::max<int64_t>(lNewCapacity, static_cast<int64_t>(mPhysicalCount) * 3 / 2);
            if (lPhysical > INT32_MAX) lPhysical = lNewCapacity;
            void* lNew = realloc(mEntries, static_cast<size_t>(lPhysical) * sizeof(KCharPtrSetEntry));
            if (!lNew) return 0;
            mEntries = static_cast<KCharPtrSetEntry*>(lNew);
            mPhysicalCount = static_cast<int32_t>(lPhysical);
        }
        ++mBlockCount;
    }
    char* lCopy = strdup(pName ? pName : "");
    if (!lCopy) return 0;
    // The side run lives apart, so the next free slot is behind main and tail.
    KCharPtrSetEntry& lSlot = mEntries[mCount - mSideCount];
    lSlot.mName = lCopy;
    lSlot.mValue = pValue;
    ++mCount;
    mNeedsSorting = true;
    return pValue;
}

int KCharPtrSet::SideBound() const {
    // About sqrt(2n): side inserts cost the side's length, folds cost n.
    int lBound = static_cast<int>(std::sqrt(2.0 * static_cast<double>(mCount)));
    // 10000 entries allow a side run of 141; up to 512 entries the floor of 32 applies.
    return lBound < 32 ? 32 : lBound;
}

bool KCharPtrSet::GrowSide(int pCount) const {
    if (pCount <= mSideCapacity) return true;
    int64_t lCapacity = std::max<int64_t>(pCount, static_cast<int64_t>(mSideCapacity) * 2);
    if (lCapacity > INT32_MAX) lCapacity = pCount;
    void* lNew = realloc(mSide, static_cast<size_t>(lCapacity) * sizeof(KCharPtrSetEntry));
    // A failed realloc leaves the old block in place, so the side run is still usable and Sort can
    // fall back to merging in place.
    if (!lNew) return false;
    mSide = static_cast<KCharPtrSetEntry*>(lNew);
    mSideCapacity = static_cast<int32_t>(lCapacity);
    return true;
}

// Returns the first main position whose name is not less than pName, or mSortedCount when there is
// none.
int KCharPtrSet::MainLowerBound(char const* pName) const {
    int lLow = 0;
    int lHigh = mSortedCount;
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (CompareNames(mEntries[lMid].mName, pName) < 0) {
            lLow = lMid + 1;
        } else {
            lHigh = lMid;
        }
    }
    return lLow;
}

// Returns the position just behind the last name not greater than pName within the first pEnd
// entries. FlattenSide passes a shrinking end to search only the part it has not moved yet.
int KCharPtrSet::MainUpperBound(char const* pName, int pEnd) const {
    int lLow = 0;
    int lHigh = pEnd;
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (CompareNames(mEntries[lMid].mName, pName) <= 0) {
            lLow = lMid + 1;
        } else {
            lHigh = lMid;
        }
    }
    return lLow;
}

int KCharPtrSet::SideLowerBound(char const* pName) const {
    int lLow = 0;
    int lHigh = mSideCount;
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (CompareNames(mSide[lMid].mName, pName) < 0) {
            lLow = lMid + 1;
        } else {
            lHigh = lMid;
        }
    }
    return lLow;
}

void KCharPtrSet::FlattenSide() const {
    mIndexProbes = 0;
    if (mSideCount <= 0) return;
    // The tail first moves up by the length of the side run, opening the gap that the merge fills.
    int lTail = TailCount();
    if (lTail > 0) {
        memmove(mEntries + mSortedCount + mSideCount, mEntries + mSortedCount,
                static_cast<size_t>(lTail) * sizeof(KCharPtrSetEntry));
    }
    // From the back: each side entry goes behind the main entries equal to it;
    // every main entry moves once.
    int lEnd = mSortedCount;
    for (int j = mSideCount - 1; j >= 0; --j) {
        // Main a, c, e with side b, c: side c finds position 2, so e moves to 4 and c goes to 3.
        // Then b finds position 1, so the main c moves to 2 and b goes to 1, giving a, b, c, c, e.
        int lPos = MainUpperBound(mSide[j].mName, lEnd);
        if (lEnd > lPos) {
            memmove(mEntries + lPos + j + 1, mEntries + lPos, static_cast<size_t>(lEnd - lPos) * sizeof(KCharPtrSetEntry));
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

void KCharPtrSet::Sort() const {
    if (!mNeedsSorting) return;
    auto lLess = [this](KCharPtrSetEntry const& pA, KCharPtrSetEntry const& pB) {
        return CompareNames(pA.mName, pB.mName) < 0;
    };
    int lTail = TailCount();
    KCharPtrSetEntry* lTailBegin = mEntries + mSortedCount;
    if (lTail > 0) std::sort(lTailBegin, lTailBegin + lTail, lLess);
    // When nothing is sorted yet, the sorted tail simply becomes the main run and no side run is
    // needed.
    if (lTail > 0 && mSortedCount + mSideCount > 0) {
        if (GrowSide(mSideCount + lTail)) {
            // Merge the new entries into the side run from the back.
            int i = mSideCount - 1;
            int j = lTail - 1;
            int k = mSideCount + lTail - 1;
            // The loop can stop when the tail is used up, as the remaining side entries already
            // stand in place. Equal names keep the earlier side entry first.
            while (j >= 0) {
                if (i >= 0 && CompareNames(mSide[i].mName, lTailBegin[j].mName) > 0) {
                    mSide[k--] = mSide[i--];
                } else {
                    mSide[k--] = lTailBegin[j--];
                }
            }
            // This also turns the tail's slots in mEntries into free space, because Add places the
            // next entry at mCount - mSideCount.
            mSideCount += lTail;
            if (mSideCount > SideBound()) FlattenSide();
        } else {
            // No room for a side run: merge in place.
            FlattenSide();
            // Folding the side run moved the tail and raised mSortedCount, so the earlier pointer
            // no longer marks its start.
            lTailBegin = mEntries + mSortedCount;
            std::inplace_merge(mEntries, lTailBegin, lTailBegin + lTail, lLess);
            mSortedCount += lTail;
        }
    } else {
        mSortedCount += lTail;
    }
    mNeedsSorting = false;
}

bool KCharPtrSet::FindFirst(char const* pName, bool* pInSide, int* pPos, int* pRank) const {
    // Each lower bound counts the smaller names in its run, so their sum is the merged index of
    // the first match. The main run is tested first because it comes first among equal names.
    int lMain = MainLowerBound(pName);
    int lSide = SideLowerBound(pName);
    *pRank = lMain + lSide;
    if (lMain < mSortedCount && CompareNames(mEntries[lMain].mName, pName) == 0) {
        *pInSide = false;
        *pPos = lMain;
        return true;
    }
    if (lSide < mSideCount && CompareNames(mSide[lSide].mName, pName) == 0) {
        *pInSide = true;
        *pPos = lSide;
        return true;
    }
    return false;
}

KCharPtrSetEntry* KCharPtrSet::Locate(int pIndex, bool* pInSide, int* pPos) const {
    int lMerged = mSortedCount + mSideCount;
    *pInSide = false;
    // Reached only from FindEqual, the one caller that does not sort first. pIndex must be within
    // 0 to mCount - 1.
    if (pIndex >= lMerged) {
        // An entry added since the last sort, behind the main run.
        *pPos = pIndex - mSideCount;
        return mEntries + *pPos;
    }
    // With 1000 entries the limit is 3, so the fourth probe folds the side run in; below 256
    // entries the first one does. Afterwards an index is a plain array position.
    if (mSideCount > 0 && ++mIndexProbes > mCount / 256) FlattenSide();
    if (mSideCount == 0) {
        *pPos = pIndex;
        return mEntries + pIndex;
    }
    // The first side entry whose merged position is not before pIndex.
    int lLow = 0;
    // A side entry's merged position is its own index plus the number of main names not greater
    // than it, which rises along the run. For main a, c, e and side b, d, the positions are 1 and
    // 3; index 2 leaves lLow at 1, so the answer is main entry 2 - 1, which is c.
    int lHigh = mSideCount;
    while (lLow < lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        if (lMid + MainUpperBound(mSide[lMid].mName, mSortedCount) < pIndex) {
            lLow = lMid + 1;
        } else {
            lHigh = lMid;
        }
    }
    if (lLow < mSideCount && lLow + MainUpperBound(mSide[lLow].mName, mSortedCount) == pIndex) {
        *pInSide = true;
        *pPos = lLow;
        return mSide + lLow;
    }
    *pPos = pIndex - lLow;
    return mEntries + *pPos;
}

// Closing the gap with memmove keeps the remaining order, so a removal never calls for a new sort.
// The storage and the block count stay as they are.
void KCharPtrSet::RemoveAt(bool pInSide, int pPos) {
    if (pInSide) {
        free(mSide[pPos].mName);
        if (pPos + 1 < mSideCount) {
            memmove(mSide + pPos, mSide + pPos + 1, static_cast<size_t>(mSideCount - pPos - 1) * sizeof(KCharPtrSetEntry));
        }
        --mSideCount;
    } else {
        int lStored = mCount - mSideCount;
        free(mEntries[pPos].mName);
        if (pPos + 1 < lStored) {
            memmove(mEntries + pPos, mEntries + pPos + 1, static_cast<size_t>(lStored - pPos - 1) * sizeof(KCharPtrSetEntry));
        }
        if (pPos < mSortedCount) --mSortedCount;
    }
    --mCount;
}

uintptr_t KCharPtrSet::Get(char const* pName, int* pIndex) const {
    if (pIndex) *pIndex = -1;
    if (!pName || mCount <= 0) return 0;
    Sort();
    bool lInSide;
    int lPos;
    int lRank;
    // An entry whose value is 0 also returns 0, but its index is set; only an absent name leaves
    // -1.
    if (!FindFirst(pName, &lInSide, &lPos, &lRank)) return 0;
    if (pIndex) *pIndex = lRank;
    return lInSide ? mSide[lPos].mValue : mEntries[lPos].mValue;
}

bool KCharPtrSet::Remove(char const* pName) {
    if (!pName || mCount <= 0) return false;
    Sort();
    bool lInSide;
    int lPos;
    int lRank;
    if (!FindFirst(pName, &lInSide, &lPos, &lRank)) return false;
    if ((lInSide ? mSide[lPos].mValue : mEntries[lPos].mValue) == 0) return false;
    // Of several equal names only the first in sorted order goes, and a value of 0 on that one
    // blocks the removal even if later duplicates hold other values.
    RemoveAt(lInSide, lPos);
    return true;
}

uintptr_t KCharPtrSet::GetFromIndex(int pIndex, char** pName) const {
    if (pIndex < 0 || pIndex >= mCount) return 0;
    Sort();
    bool lInSide;
    int lPos;
    KCharPtrSetEntry* lEntry = Locate(pIndex, &lInSide, &lPos);
    // The name pointer stays good while entries move, since only the pointer is moved; it ends
    // when the entry is removed or the set is cleared. An index out of range leaves pName
    // untouched.
    if (pName) *pName = lEntry->mName;
    return lEntry->mValue;
}

uintptr_t& KCharPtrSet::operator[](int pIndex) {
    Sort();
    if (pIndex < 0 || pIndex >= mCount) {
        // A bad index gets a scratch value rather than memory outside the set.
        static uintptr_t sScratch;
        // All sets share this value, so it is reset each time in case a caller wrote through an
        // earlier reference.
        sScratch = 0;
        return sScratch;
    }
    bool lInSide;
    int lPos;
    return Locate(pIndex, &lInSide, &lPos)->mValue;
}

void KCharPtrSet::RemoveFromIndex(int pIndex) {
    Sort();
    if (pIndex < 0 || pIndex >= mCount) return;
    bool lInSide;
    int lPos;
    Locate(pIndex, &lInSide, &lPos);
    RemoveAt(lInSide, lPos);
}

// Finds some entry with the name, not necessarily the first of several. While NeedsSorting is true
// the tail is out of order and a stored name can be missed.
KCharPtrSetEntry* KCharPtrSet::FindEqual(char const* pName) const {
    if (!pName || mCount <= 0) return nullptr;
    // Searches the entries in the order of the last sort followed by those
    // added since, as they stand.
    int lLow = 0;
    int lHigh = mCount - 1;
    while (lLow <= lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        bool lInSide;
        int lPos;
        // Locate may fold the side run in during the search. That changes where entries are stored
        // but not their indexes, so lLow and lHigh stay valid.
        KCharPtrSetEntry* lEntry = Locate(lMid, &lInSide, &lPos);
        int lCmp = CompareNames(pName, lEntry->mName);
        if (lCmp == 0) return lEntry;
        if (lCmp < 0) {
            lHigh = lMid - 1;
        } else {
            lLow = lMid + 1;
        }
    }
    return nullptr;
}
