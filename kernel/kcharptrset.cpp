#include "kernel/kcharptrset.h"

#include <algorithm>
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
      mPhysicalCount(0) {}

KCharPtrSet::~KCharPtrSet() {
    Clear();
}

void KCharPtrSet::SetCaseSensitive(bool pCaseSensitive) {
    if (pCaseSensitive == mCaseSensitive) return;
    mCaseSensitive = pCaseSensitive;
    // An order made under the other comparison no longer holds.
    if (mCount > 0) {
        mSortedCount = 0;
        mNeedsSorting = true;
    }
}

int KCharPtrSet::CompareNames(char const* pA, char const* pB) const {
    return mCaseSensitive ? strcmp(pA, pB) : strcasecmp(pA, pB);
}

void KCharPtrSet::Clear() {
    for (int i = 0; i < mCount; ++i) free(mEntries[i].mName);
    free(mEntries);
    mEntries = nullptr;
    mCount = 0;
    mBlockCount = 0;
    mNeedsSorting = false;
    mSortedCount = 0;
    mPhysicalCount = 0;
}

uintptr_t KCharPtrSet::Add(char const* pName, uintptr_t pValue) {
    if (mCount >= mBlockCount * mEntriesPerBlock) {
        if (static_cast<int64_t>(mBlockCount + 1) * mEntriesPerBlock > INT32_MAX) return 0;
        int lNewCapacity = (mBlockCount + 1) * mEntriesPerBlock;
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
    mEntries[mCount].mName = lCopy;
    mEntries[mCount].mValue = pValue;
    ++mCount;
    mNeedsSorting = true;
    return pValue;
}

void KCharPtrSet::Sort() const {
    if (!mNeedsSorting) return;
    auto lLess = [this](KCharPtrSetEntry const& pA, KCharPtrSetEntry const& pB) {
        return CompareNames(pA.mName, pB.mName) < 0;
    };
    // Only the entries added since the last sort are sorted, then merged
    // into the sorted run, so interleaved adds and lookups stay cheap.
    int lSorted = std::min(mSortedCount, mCount);
    std::sort(mEntries + lSorted, mEntries + mCount, lLess);
    if (lSorted > 0 && lSorted < mCount) {
        if (mCount - lSorted <= 8) {
            // A few new entries: place each by binary search and one block move,
            // which avoids comparing against every sorted entry.
            for (int i = lSorted; i < mCount; ++i) {
                KCharPtrSetEntry lEntry = mEntries[i];
                KCharPtrSetEntry* lPos = std::upper_bound(mEntries, mEntries + i, lEntry, lLess);
                memmove(lPos + 1, lPos, static_cast<size_t>(mEntries + i - lPos) * sizeof(KCharPtrSetEntry));
                *lPos = lEntry;
            }
        } else {
            std::inplace_merge(mEntries, mEntries + lSorted, mEntries + mCount, lLess);
        }
    }
    mSortedCount = mCount;
    mNeedsSorting = false;
}

int KCharPtrSet::LowerBound(char const* pName) const {
    int lLow = 0;
    int lHigh = mCount;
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

uintptr_t KCharPtrSet::Get(char const* pName, int* pIndex) const {
    if (pIndex) *pIndex = -1;
    if (!pName || mCount <= 0) return 0;
    Sort();
    int lPos = LowerBound(pName);
    if (lPos >= mCount || CompareNames(mEntries[lPos].mName, pName) != 0) return 0;
    if (pIndex) *pIndex = lPos;
    return mEntries[lPos].mValue;
}

bool KCharPtrSet::Remove(char const* pName) {
    int lIndex;
    if (Get(pName, &lIndex) == 0) return false;
    RemoveFromIndex(lIndex);
    return true;
}

uintptr_t KCharPtrSet::GetFromIndex(int pIndex, char** pName) const {
    if (pIndex < 0 || pIndex >= mCount) return 0;
    Sort();
    if (pName) *pName = mEntries[pIndex].mName;
    return mEntries[pIndex].mValue;
}

uintptr_t& KCharPtrSet::operator[](int pIndex) {
    Sort();
    if (pIndex < 0 || pIndex >= mCount) {
        // A bad index gets a scratch value rather than memory outside the set.
        static uintptr_t sScratch;
        sScratch = 0;
        return sScratch;
    }
    return mEntries[pIndex].mValue;
}

void KCharPtrSet::RemoveFromIndex(int pIndex) {
    Sort();
    if (pIndex < 0 || pIndex >= mCount) return;
    free(mEntries[pIndex].mName);
    if (pIndex + 1 < mCount) {
        memmove(mEntries + pIndex, mEntries + pIndex + 1,
                static_cast<size_t>(mCount - pIndex - 1) * sizeof(KCharPtrSetEntry));
    }
    --mCount;
    mSortedCount = mCount;
}

KCharPtrSetEntry* KCharPtrSet::FindEqual(char const* pName) const {
    if (!pName || mCount <= 0) return nullptr;
    int lLow = 0;
    int lHigh = mCount - 1;
    while (lLow <= lHigh) {
        int lMid = lLow + (lHigh - lLow) / 2;
        int lCmp = CompareNames(pName, mEntries[lMid].mName);
        if (lCmp == 0) return mEntries + lMid;
        if (lCmp < 0) {
            lHigh = lMid - 1;
        } else {
            lLow = lMid + 1;
        }
    }
    return nullptr;
}
