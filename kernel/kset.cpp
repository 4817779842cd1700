#include "kernel/kset.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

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
      mPhysicalCount(0) {}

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
    mEntries = nullptr;
    mCount = 0;
    mBlockCount = 0;
    mNeedsSorting = false;
    mSortedCount = 0;
    mPhysicalCount = 0;
}

int KSet::Add(uintptr_t pKey, uintptr_t pValue) {
    if (mCount >= mBlockCount * mEntriesPerBlock) {
        if (static_cast<int64_t>(mBlockCount + 1) * mEntriesPerBlock > INT32_MAX) return 1;
        int lNewCapacity = (mBlockCount + 1) * mEntriesPerBlock;
        if (lNewCapacity > mPhysicalCount) {
            // Storage grows geometrically behind the block figures.
            int64_t lPhysical = std::max<int64_t>(lNewCapacity, static_cast<int64_t>(mPhysicalCount) * 3 / 2);
            if (lPhysical > INT32_MAX) lPhysical = lNewCapacity;
            void* lNew = realloc(mEntries, static_cast<size_t>(lPhysical) * sizeof(KSetEntry));
            if (!lNew) return 1;
            mEntries = static_cast<KSetEntry*>(lNew);
            mPhysicalCount = static_cast<int32_t>(lPhysical);
        }
        ++mBlockCount;
    }
    mEntries[mCount].mKey = pKey;
    mEntries[mCount].mValue = pValue;
    ++mCount;
    mNeedsSorting = true;
    return 0;
}

int KSet::Sort() const {
    if (!mNeedsSorting) return 0;
    // Only the entries added since the last sort are sorted, then merged
    // into the sorted run, so interleaved adds and lookups stay cheap.
    int lSorted = std::min(mSortedCount, mCount);
    std::sort(mEntries + lSorted, mEntries + mCount, KeyLess);
    if (lSorted > 0 && lSorted < mCount) {
        if (mCount - lSorted <= 8) {
            // A few new entries: place each by binary search and one block move,
            // which avoids comparing against every sorted entry.
            for (int i = lSorted; i < mCount; ++i) {
                KSetEntry lEntry = mEntries[i];
                KSetEntry* lPos = std::upper_bound(mEntries, mEntries + i, lEntry, KeyLess);
                memmove(lPos + 1, lPos, static_cast<size_t>(mEntries + i - lPos) * sizeof(KSetEntry));
                *lPos = lEntry;
            }
        } else {
            std::inplace_merge(mEntries, mEntries + lSorted, mEntries + mCount, KeyLess);
        }
    }
    mSortedCount = mCount;
    mNeedsSorting = false;
    return 0;
}

int KSet::LowerBound(uintptr_t pKey) const {
    KSetEntry lProbe = {pKey, 0};
    return static_cast<int>(std::lower_bound(mEntries, mEntries + mCount, lProbe, KeyLess) - mEntries);
}

uintptr_t KSet::Get(uintptr_t pKey, int* pIndex) const {
    if (pIndex) *pIndex = -1;
    if (mCount <= 0) return 0;
    Sort();
    int lPos = LowerBound(pKey);
    if (lPos >= mCount || mEntries[lPos].mKey != pKey) return 0;
    if (pIndex) *pIndex = lPos;
    return mEntries[lPos].mValue;
}

uintptr_t KSet::GetFromIndex(int pIndex, uintptr_t* pKey) const {
    if (pIndex < 0 || pIndex >= mCount) return 0;
    Sort();
    if (pKey) *pKey = mEntries[pIndex].mKey;
    return mEntries[pIndex].mValue;
}

int KSet::Remove(uintptr_t pKey) {
    int lIndex;
    if (Get(pKey, &lIndex) == 0) return 1;
    return RemoveFromIndex(lIndex);
}

int KSet::RemoveItem(uintptr_t pValue) {
    Sort();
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
    int lPos = LowerBound(pKey);
    if (lPos >= mCount || mEntries[lPos].mKey != pKey) return 1;
    mEntries[lPos].mValue = pValue;
    return 0;
}

int KSet::RemoveFromIndex(int pIndex) {
    if (pIndex < 0 || pIndex >= mCount) return 1;
    if (pIndex + 1 < mCount) {
        memmove(mEntries + pIndex, mEntries + pIndex + 1, static_cast<size_t>(mCount - pIndex - 1) * sizeof(KSetEntry));
    }
    --mCount;
    // Removing from the sorted run keeps it sorted; the unsorted tail moves down.
    if (pIndex < mSortedCount) --mSortedCount;
    return 0;
}

int KSet::Swap() const {
    for (int i = 0; i < mCount; ++i) std::swap(mEntries[i].mKey, mEntries[i].mValue);
    mSortedCount = 0;
    mNeedsSorting = true;
    return Sort();
}

KSetEntry* KSet::FindEqual(uintptr_t pKey) const {
    if (mCount <= 0) return nullptr;
    int lLow = 0;
    int lHigh = mCount - 1;
    while (lLow <= lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        uintptr_t lKey = mEntries[lMid].mKey;
        if (lKey == pKey) return mEntries + lMid;
        if (pKey < lKey) {
            lHigh = lMid - 1;
        } else {
            lLow = lMid + 1;
        }
    }
    return nullptr;
}
