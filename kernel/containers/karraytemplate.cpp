/*
 * Manages a byte buffer of fixed-size items whose capacity is reported in whole blocks while the
 * memory behind it may be larger. Growth and explicit shrinking pass through SetBlockCount, which
 * reallocates and leaves the array as it was on failure; InsertAt, Reserve, Resize and AddMultiple
 * build on it and then place, shift or zero the items. The buffer can move when it is reallocated,
 * so pointers into it must not be kept across a growing call. The int sort and search share one
 * unsigned comparison.
 */
#include "kernel/containers/karraytemplate.h"

#include <algorithm>
#include <cstdlib>
#include <new>

int ArrayTemplateCompareFctU32(void const* pA, void const* pB) {
    uint32_t lA;
    uint32_t lB;
    // Copied out, so the items need no 4-byte alignment.
    memcpy(&lA, pA, sizeof lA);
    memcpy(&lB, pB, sizeof lB);
    return lA < lB ? -1 : (lA > lB ? 1 : 0);
}

KBaseArray::KBaseArray(int pItemPerBlock, int pItemSize)
    : mCount(0),
      mBlockCount(0),
      mItemPerBlock(pItemPerBlock < 1 ? 1 : pItemPerBlock),
      mItemSize(pItemSize < 0 ? 0 : pItemSize),
      mBuffer(nullptr),
      mPhysicalBytes(0) {}

KBaseArray::~KBaseArray() {
    Clear();
}

// Rounds up in 64 bits, with one block as the minimum: at 16 items a block, 17 items need 2 blocks
// and 0 items still need 1.
int KBaseArray::BlocksFor(int pCount) const {
    int64_t lBlocks = (static_cast<int64_t>(pCount) + mItemPerBlock - 1) / mItemPerBlock;
    if (lBlocks < 1) lBlocks = 1;
    if (lBlocks > INT32_MAX) lBlocks = INT32_MAX;
    return static_cast<int>(lBlocks);
}

bool KBaseArray::SetBlockCount(int pBlockCount) {
    // The capacity test below bounds blocks times items to 31 bits, so a product that passes it
    // cannot have wrapped when multiplied by the item size.
    uint64_t lNeeded = static_cast<uint64_t>(pBlockCount) * static_cast<uint64_t>(mItemPerBlock) *
                       static_cast<uint64_t>(mItemSize);
    // The reported capacity must stay countable in 32 bits, and fit memory.
    if (static_cast<int64_t>(pBlockCount) * mItemPerBlock > INT32_MAX || lNeeded > SIZE_MAX / 2) return false;
    size_t lTarget = static_cast<size_t>(lNeeded);
    // realloc with size 0 may free the buffer; one byte keeps it non-null.
    if (lTarget == 0) lTarget = 1;
    size_t lPhysical = mPhysicalBytes;
    if (lTarget > lPhysical) {
        // Growing: leave headroom so block-by-block growth does not copy the
        // items once per block.
        size_t lGeometric = lPhysical + lPhysical / 2;
        // With 288 bytes stored and 320 needed, 432 are taken, so a sixth 64-byte block (384)
        // needs no realloc.
        lPhysical = lGeometric > lTarget ? lGeometric : lTarget;
    } else if (pBlockCount < mBlockCount) {
        // An explicit shrink gives the memory back.
        lPhysical = lTarget;
    }
    if (lPhysical != mPhysicalBytes || !mBuffer) {
        void* lNew = realloc(mBuffer, lPhysical);
        // The headroom is optional: when it is refused, the bare need is tried before giving up.
        if (!lNew && lPhysical > lTarget) {
            lPhysical = lTarget;
            lNew = realloc(mBuffer, lPhysical);
        }
        if (!lNew) return false;
        mBuffer = lNew;
        mPhysicalBytes = lPhysical;
    }
    mBlockCount = pBlockCount;
    return true;
}

void KBaseArray::ZeroFrom(int pIndex) {
    size_t lFrom = ByteOffset(pIndex);
    size_t lEnd = CapacityBytes();
    if (mBuffer && lFrom < lEnd) memset(static_cast<char*>(mBuffer) + lFrom, 0, lEnd - lFrom);
}

int KBaseArray::InsertAt(int pIndex, void const* pItem) {
    if (pIndex < 0) pIndex = 0;
    if (pIndex > mCount) pIndex = mCount;
    size_t lSize = static_cast<size_t>(mItemSize);

    // The item may lie in this very buffer, which may move or shift below.
    char lLocal[64];
    char* lHeld = nullptr;
    char const* lBytes = static_cast<char const*>(pItem);
    char const* lBegin = static_cast<char const*>(mBuffer);
    if (lBytes && lBegin && lBytes >= lBegin && lBytes < lBegin + mPhysicalBytes) {
        lHeld = lSize <= sizeof lLocal ? lLocal : new (std::nothrow) char[lSize];
        if (!lHeld) return -1;
        memcpy(lHeld, lBytes, lSize);
        lBytes = lHeld;
    }

    int lResult = -1;
    if (mCount < GetCapacity() || SetBlockCount(mBlockCount + 1)) {
        char* lBuffer = static_cast<char*>(mBuffer);
        if (pIndex < mCount) {
            memmove(lBuffer + ByteOffset(pIndex + 1), lBuffer + ByteOffset(pIndex), ByteOffset(mCount - pIndex));
        }
        if (lBytes) {
            memcpy(lBuffer + ByteOffset(pIndex), lBytes, lSize);
        } else {
            memset(lBuffer + ByteOffset(pIndex), 0, lSize);
        }
        ++mCount;
        lResult = pIndex;
    }
    if (lHeld && lHeld != lLocal) delete[] lHeld;
    return lResult;
}

void KBaseArray::RemoveAt(int pIndex) {
    if (!ValidateIndex(pIndex)) return;
    if (pIndex + 1 < mCount) {
        char* lBuffer = static_cast<char*>(mBuffer);
        memmove(lBuffer + ByteOffset(pIndex), lBuffer + ByteOffset(pIndex + 1), ByteOffset(mCount - pIndex - 1));
    }
    --mCount;
}

void KBaseArray::Clear() {
    free(mBuffer);
    mBuffer = nullptr;
    mPhysicalBytes = 0;
    mCount = 0;
    mBlockCount = 0;
}

// Also shrinks: at 16 items a block, Reserve(5) on 20 items gives back one block, zeroes items 5
// to 15 and cuts the count to 5. On failure nothing changes; compare the returned capacity with
// the request.
int KBaseArray::Reserve(int pCount) {
    if (pCount <= 0) return GetCapacity();
    int lNeeded = BlocksFor(pCount);
    int lOldBlocks = mBlockCount;
    if (lNeeded != mBlockCount && !SetBlockCount(lNeeded)) return GetCapacity();
    if (lNeeded > lOldBlocks) {
        ZeroFrom(mCount);
    } else if (pCount < mCount) {
        ZeroFrom(pCount);
        mCount = pCount;
    }
    return GetCapacity();
}

void KBaseArray::Resize(int pCount) {
    if (pCount < 0) pCount = 0;
    int lNeeded = BlocksFor(pCount);
    int lOldBlocks = mBlockCount;
    // A refused growth returns with the old count, which is how KArrayTemplate's assignment
    // notices it.
    if ((lNeeded != mBlockCount || !mBuffer) && !SetBlockCount(lNeeded)) return;
    if (lNeeded > lOldBlocks) {
        ZeroFrom(mCount);
    } else if (pCount < mCount) {
        ZeroFrom(pCount);
    }
    mCount = pCount;
}

int KBaseArray::AddMultiple(int pCount) {
    int lFirst = mCount;
    if (pCount <= 0) return lFirst;
    if (static_cast<int64_t>(mCount) + pCount > INT32_MAX) return -1;
    int lNeeded = BlocksFor(mCount + pCount);
    if (lNeeded > mBlockCount && !SetBlockCount(lNeeded)) return -1;
    size_t lFrom = ByteOffset(mCount);
    // Zeroes to the end of the last block needed: 10 more items after 10, at 16 a block, clear
    // items 10 to 31.
    size_t lEnd = ByteOffset(lNeeded) * static_cast<size_t>(mItemPerBlock);
    if (lFrom < lEnd) memset(static_cast<char*>(mBuffer) + lFrom, 0, lEnd - lFrom);
    mCount += pCount;
    return lFirst;
}

void KBaseArray::SetCount(int pCount) {
    if (pCount > mCount) {
        AddMultiple(pCount - mCount);
    } else if (pCount >= 0) {
        mCount = pCount;
    }
}

void KBaseArray::AddArray(KBaseArray& pOther) {
    if (pOther.mItemSize != mItemSize) return;
    int lCount = pOther.mCount;  // read once: the other may be this array
    for (int i = 0; i < lCount; ++i) {
        // Recompute the source each time: appending to itself may move it.
        char const* lItem = static_cast<char const*>(pOther.mBuffer) + pOther.ByteOffset(i);
        // Stops at the first failure and keeps what was appended so far.
        if (InsertAt(mCount, lItem) < 0) return;
    }
}

template <>
void QSortArrayTemplate<int>(KArrayTemplate<int>& pArray) {
    int lCount = pArray.GetCount();
    if (lCount <= 0) return;
    int* lItems = pArray.GetArray();
    // Order is unsigned, so -1 sorts after the non-negative values: 3, -1, 0 become 0, 3, -1.
    std::sort(lItems, lItems + lCount,
              [](int pA, int pB) { return ArrayTemplateCompareFctU32(&pA, &pB) < 0; });
}

template <>
bool BSearchArrayTemplate<int>(KArrayTemplate<int>& pArray, int pValue) {
    int lCount = pArray.GetCount();
    if (lCount <= 0) return false;
    int* lItems = pArray.GetArray();
    // Must use the sort's comparison; a signed order would not match the sorted array.
    return std::binary_search(lItems, lItems + lCount, pValue,
                              [](int pA, int pB) { return ArrayTemplateCompareFctU32(&pA, &pB) < 0; });
}
