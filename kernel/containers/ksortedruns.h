// Storage and ordering shared by the sort-on-demand lookup tables.
//
// Entries are appended unsorted; Sort() orders them. Layout: mEntries holds
// the sorted main run [0, mSortedCount) followed by the entries added since
// the last sort, in the order added. mSide holds a short sorted run that,
// merged with the main run (main first among equal keys), makes the order of
// the last sort. The side run keeps interleaved adds and lookups from moving
// the whole main run on every add.
//
// The order policy supplies the entry type and how entries are keyed,
// compared and released:
//   using Entry = ...; using Key = ...;
//   static Key KeyOf(Entry const&);
//   int Compare(Key, Key) const;      // <0, 0, >0
//   static void Release(Entry&);      // an entry leaves the table
// The policy is held by value, so it may carry state the comparison reads.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

template <typename Order>
class KSortedRuns {
public:
    using Entry = typename Order::Entry;
    using Key = typename Order::Key;

    explicit KSortedRuns(int pEntriesPerBlock)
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
    ~KSortedRuns() { Clear(); }
    KSortedRuns(KSortedRuns const&) = delete;
    KSortedRuns& operator=(KSortedRuns const&) = delete;

    Order& GetOrder() { return mOrder; }
    Order const& GetOrder() const { return mOrder; }

    int GetCount() const { return mCount; }
    int GetBlockCount() const { return mBlockCount; }
    int GetEntriesPerBlock() const { return mEntriesPerBlock; }
    void SetEntriesPerBlock(int pEntriesPerBlock) { mEntriesPerBlock = pEntriesPerBlock < 1 ? 1 : pEntriesPerBlock; }
    int GetCapacity() const { return mBlockCount * mEntriesPerBlock; }
    bool NeedsSorting() const { return mNeedsSorting; }

    // Releases every entry and frees the storage.
    void Clear() {
        int lStored = mCount - mSideCount;
        for (int i = 0; i < lStored; ++i) Order::Release(mEntries[i]);
        for (int i = 0; i < mSideCount; ++i) Order::Release(mSide[i]);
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

    // Makes room for one more entry; false when it cannot.
    bool Reserve() {
        if (mCount < mBlockCount * mEntriesPerBlock) return true;
        if (static_cast<int64_t>(mBlockCount + 1) * mEntriesPerBlock > INT32_MAX) return false;
        int lNewCapacity = (mBlockCount + 1) * mEntriesPerBlock;
        if (lNewCapacity > mPhysicalCount) {
            // Storage grows geometrically behind the block figures.
            int64_t lPhysical = std::max<int64_t>(lNewCapacity, static_cast<int64_t>(mPhysicalCount) * 3 / 2);
            if (lPhysical > INT32_MAX) lPhysical = lNewCapacity;
            void* lNew = realloc(mEntries, static_cast<size_t>(lPhysical) * sizeof(Entry));
            if (!lNew) return false;
            mEntries = static_cast<Entry*>(lNew);
            mPhysicalCount = static_cast<int32_t>(lPhysical);
        }
        ++mBlockCount;
        return true;
    }

    // Appends behind the unsorted tail; Reserve() must have succeeded.
    void Append(Entry const& pEntry) {
        // The side run lives apart, so the next free slot is behind main and tail.
        mEntries[mCount - mSideCount] = pEntry;
        ++mCount;
        mNeedsSorting = true;
    }

    void Sort() const {
        if (!mNeedsSorting) return;
        auto lLess = [this](Entry const& pA, Entry const& pB) {
            return mOrder.Compare(Order::KeyOf(pA), Order::KeyOf(pB)) < 0;
        };
        int lTail = TailCount();
        Entry* lTailBegin = mEntries + mSortedCount;
        if (lTail > 0) std::sort(lTailBegin, lTailBegin + lTail, lLess);
        if (lTail > 0 && mSortedCount + mSideCount > 0) {
            if (GrowSide(mSideCount + lTail)) {
                // Merge the new entries into the side run from the back.
                int i = mSideCount - 1;
                int j = lTail - 1;
                int k = mSideCount + lTail - 1;
                while (j >= 0) {
                    if (i >= 0 && mOrder.Compare(Order::KeyOf(mSide[i]), Order::KeyOf(lTailBegin[j])) > 0) {
                        mSide[k--] = mSide[i--];
                    } else {
                        mSide[k--] = lTailBegin[j--];
                    }
                }
                mSideCount += lTail;
                if (mSideCount > SideBound()) FlattenSide();
            } else {
                // No room for a side run: merge in place.
                FlattenSide();
                lTailBegin = mEntries + mSortedCount;
                std::inplace_merge(mEntries, lTailBegin, lTailBegin + lTail, lLess);
                mSortedCount += lTail;
            }
        } else {
            mSortedCount += lTail;
        }
        mNeedsSorting = false;
    }

    // Folds the side run into the main run; afterwards the entries in the
    // order of the last sort, then those added since, lie at Entries().
    void FlattenSide() const {
        mIndexProbes = 0;
        if (mSideCount <= 0) return;
        int lTail = TailCount();
        if (lTail > 0) {
            memmove(mEntries + mSortedCount + mSideCount, mEntries + mSortedCount, static_cast<size_t>(lTail) * sizeof(Entry));
        }
        // From the back: each side entry goes behind the main entries equal to it;
        // every main entry moves once.
        int lEnd = mSortedCount;
        for (int j = mSideCount - 1; j >= 0; --j) {
            int lPos = MainUpperBound(Order::KeyOf(mSide[j]), lEnd);
            if (lEnd > lPos) {
                memmove(mEntries + lPos + j + 1, mEntries + lPos, static_cast<size_t>(lEnd - lPos) * sizeof(Entry));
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

    // Every entry, flat; meaningful only right after FlattenSide().
    Entry* Entries() const { return mEntries; }

    // After the keys or the comparison changed (side run flattened first):
    // the whole table sorts again on the next Sort().
    void MarkUnsorted() const {
        if (mCount <= 0) return;
        mSortedCount = 0;
        mNeedsSorting = true;
    }

    // Where an entry stands: in the side run or in mEntries, at mPos.
    struct Place {
        Entry* mEntry;
        bool mInSide;
        int32_t mPos;
    };

    // Sorts, then finds the first entry of the key (mEntry null when there
    // is none); the key's sorted index through pRank, found or not.
    Place Find(Key pKey, int* pRank = nullptr) const {
        Sort();
        int lMain = MainLowerBound(pKey);
        int lSide = SideLowerBound(pKey);
        if (pRank) *pRank = lMain + lSide;
        if (lMain < mSortedCount && mOrder.Compare(Order::KeyOf(mEntries[lMain]), pKey) == 0) {
            return Place{mEntries + lMain, false, lMain};
        }
        if (lSide < mSideCount && mOrder.Compare(Order::KeyOf(mSide[lSide]), pKey) == 0) {
            return Place{mSide + lSide, true, lSide};
        }
        return Place{nullptr, false, 0};
    }

    // The entry at an index in the order of the last sort (those added since
    // follow it), without sorting first; pIndex must be in [0, GetCount()).
    Place Locate(int pIndex) const {
        int lMerged = mSortedCount + mSideCount;
        if (pIndex >= lMerged) {
            // An entry added since the last sort, behind the main run.
            return Place{mEntries + pIndex - mSideCount, false, pIndex - mSideCount};
        }
        if (mSideCount > 0 && ++mIndexProbes > mCount / 256) FlattenSide();
        if (mSideCount == 0) {
            return Place{mEntries + pIndex, false, pIndex};
        }
        // The first side entry whose merged position is not before pIndex.
        int lLow = 0;
        int lHigh = mSideCount;
        while (lLow < lHigh) {
            int lMid = lLow + (lHigh - lLow) / 2;
            if (lMid + MainUpperBound(Order::KeyOf(mSide[lMid]), mSortedCount) < pIndex) {
                lLow = lMid + 1;
            } else {
                lHigh = lMid;
            }
        }
        if (lLow < mSideCount && lLow + MainUpperBound(Order::KeyOf(mSide[lLow]), mSortedCount) == pIndex) {
            return Place{mSide + lLow, true, lLow};
        }
        return Place{mEntries + pIndex - lLow, false, pIndex - lLow};
    }

    // Releases and removes the entry Find or Locate placed.
    void RemoveAt(Place const& pPlace) {
        int lPos = pPlace.mPos;
        Order::Release(*pPlace.mEntry);
        if (pPlace.mInSide) {
            if (lPos + 1 < mSideCount) {
                memmove(mSide + lPos, mSide + lPos + 1, static_cast<size_t>(mSideCount - lPos - 1) * sizeof(Entry));
            }
            --mSideCount;
        } else {
            int lStored = mCount - mSideCount;
            if (lPos + 1 < lStored) {
                memmove(mEntries + lPos, mEntries + lPos + 1, static_cast<size_t>(lStored - lPos - 1) * sizeof(Entry));
            }
            // Removing from the sorted run keeps it sorted; the unsorted tail moves down.
            if (lPos < mSortedCount) --mSortedCount;
        }
        --mCount;
    }

    // Releases and removes every entry the predicate picks; the table is
    // left sorted. True when anything went.
    template <typename Pick>
    bool RemoveWhere(Pick pPick) {
        Sort();
        FlattenSide();
        int lKept = 0;
        for (int i = 0; i < mCount; ++i) {
            if (pPick(mEntries[i])) {
                Order::Release(mEntries[i]);
            } else {
                mEntries[lKept++] = mEntries[i];
            }
        }
        bool lRemoved = lKept != mCount;
        mCount = lKept;
        mSortedCount = lKept;
        return lRemoved;
    }

    // Binary search over the entries in the order of the last sort followed
    // by those added since, as they stand (no sorting first).
    Entry* FindEqual(Key pKey) const {
        if (mCount <= 0) return nullptr;
        int lLow = 0;
        int lHigh = mCount - 1;
        while (lLow <= lHigh) {
            int lMid = lLow + (lHigh - lLow) / 2;
            Entry* lEntry = Locate(lMid).mEntry;
            int lCmp = mOrder.Compare(pKey, Order::KeyOf(*lEntry));
            if (lCmp == 0) return lEntry;
            if (lCmp < 0) {
                lHigh = lMid - 1;
            } else {
                lLow = lMid + 1;
            }
        }
        return nullptr;
    }

private:
    int TailCount() const { return mCount - mSortedCount - mSideCount; }

    int SideBound() const {
        // About sqrt(2n): side inserts cost the side's length, folds cost n.
        int lBound = static_cast<int>(std::sqrt(2.0 * static_cast<double>(mCount)));
        return lBound < 32 ? 32 : lBound;
    }

    bool GrowSide(int pCount) const {
        if (pCount <= mSideCapacity) return true;
        int64_t lCapacity = std::max<int64_t>(pCount, static_cast<int64_t>(mSideCapacity) * 2);
        if (lCapacity > INT32_MAX) lCapacity = pCount;
        void* lNew = realloc(mSide, static_cast<size_t>(lCapacity) * sizeof(Entry));
        if (!lNew) return false;
        mSide = static_cast<Entry*>(lNew);
        mSideCapacity = static_cast<int32_t>(lCapacity);
        return true;
    }

    int MainLowerBound(Key pKey) const { return LowerBound(mEntries, mSortedCount, pKey); }
    int SideLowerBound(Key pKey) const { return LowerBound(mSide, mSideCount, pKey); }

    int LowerBound(Entry const* pRun, int pEnd, Key pKey) const {
        auto lBefore = [this](Entry const& pEntry, Key pProbe) { return mOrder.Compare(Order::KeyOf(pEntry), pProbe) < 0; };
        return static_cast<int>(std::lower_bound(pRun, pRun + pEnd, pKey, lBefore) - pRun);
    }

    int MainUpperBound(Key pKey, int pEnd) const {
        auto lAfter = [this](Key pProbe, Entry const& pEntry) { return mOrder.Compare(pProbe, Order::KeyOf(pEntry)) < 0; };
        return static_cast<int>(std::upper_bound(mEntries, mEntries + pEnd, pKey, lAfter) - mEntries);
    }

    Order mOrder;
    mutable Entry* mEntries;
    int32_t mCount;
    int32_t mBlockCount;
    int32_t mEntriesPerBlock;
    mutable bool mNeedsSorting;
    mutable int32_t mSortedCount;
    int32_t mPhysicalCount;   // entries the storage holds (>= the reported capacity)
    mutable Entry* mSide;
    mutable int32_t mSideCount;
    mutable int32_t mSideCapacity;
    // Index lookups since the side run last changed; many of them make
    // folding it into the main run worth its cost.
    mutable int32_t mIndexProbes;
};
