// Storage and ordering shared by the sort-on-demand lookup tables.
//
// Entries are appended unsorted; Sort() orders them. The sorted entries
// live either flat at the front of mEntries or, once adds, lookups and
// removals interleave, in a counted tree (a treap keyed by entry order, each
// node knowing its subtree size and its parent), so that inserting, removing
// and finding by index stay logarithmic; a hash of the tree's keys finds a
// key without comparing along a path. The entries added since the last sort
// follow in mEntries, in the order added. Among equal keys, entries already
// sorted come before those sorted in later.
//
// The order policy supplies the entry type and how entries are keyed,
// compared and released:
//   using Entry = ...; using Key = ...;
//   static Key KeyOf(Entry const&);
//   int Compare(Key, Key) const;      // <0, 0, >0
//   static void Release(Entry&);      // an entry leaves the table
//   uint32_t Hash(Key) const;         // equal for keys that compare equal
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
          mFlatCount(0),
          mPhysicalCount(0),
          mNodes(nullptr),
          mNodeCapacity(0),
          mNodeUsed(0),
          mFreeNode(kNil),
          mRoot(kNil),
          mSeed(0x9E3779B9u),
          mTreeProbes(0),
          mHashSlots(nullptr),
          mHashCapacity(0),
          mHashUsed(0) {}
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
        int lStored = StoredCount();
        for (int i = 0; i < lStored; ++i) Order::Release(mEntries[i]);
        ReleaseTree(mRoot);
        free(mEntries);
        free(mNodes);
        DropHash();
        mEntries = nullptr;
        mNodes = nullptr;
        mNodeCapacity = 0;
        mNodeUsed = 0;
        mFreeNode = kNil;
        mRoot = kNil;
        mCount = 0;
        mBlockCount = 0;
        mNeedsSorting = false;
        mFlatCount = 0;
        mPhysicalCount = 0;
    }

    // Makes room for one more entry; false when it cannot.
    bool Reserve() {
        if (mCount < mBlockCount * mEntriesPerBlock) return true;
        if (static_cast<int64_t>(mBlockCount + 1) * mEntriesPerBlock > INT32_MAX) return false;
        int lNewCapacity = (mBlockCount + 1) * mEntriesPerBlock;
        if (lNewCapacity > mPhysicalCount) {
            // Storage grows geometrically behind the block figures. It has
            // room for every entry, so the tree can always be laid out flat.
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
        mEntries[StoredCount()] = pEntry;
        ++mCount;
        mNeedsSorting = true;
    }

    void Sort() const {
        if (!mNeedsSorting) return;
        int lTail = TailCount();
        Entry* lTailBegin = mEntries + mFlatCount;
        if (lTail > 0) std::sort(lTailBegin, lTailBegin + lTail, Less());
        int lSorted = SortedCount();
        if (lTail > 0 && lSorted > 0) {
            // Few new entries go into the tree one by one; many are merged flat.
            bool lInTree = static_cast<int64_t>(lTail) * 8 < lSorted && (mRoot != kNil || BuildTree());
            // Building the tree moved the tail to the front of mEntries.
            lTailBegin = mEntries + mFlatCount;
            if (lInTree && GrowNodes(mNodeUsed + lTail)) {
                mTreeProbes = 0;
                for (int i = 0; i < lTail; ++i) {
                    int32_t lNode = NewNode(lTailBegin[i]);
                    InsertNode(lNode);
                    HashInsert(lNode);
                }
            } else {
                FlattenSide();
                lTailBegin = mEntries + mFlatCount;
                std::inplace_merge(mEntries, lTailBegin, lTailBegin + lTail, Less());
                mFlatCount += lTail;
            }
        } else {
            mFlatCount += lTail;
        }
        mNeedsSorting = false;
    }

    // Lays the sorted entries out flat at Entries(), in the order of the
    // last sort, followed by those added since.
    void FlattenSide() const {
        if (mRoot == kNil) return;
        int lTree = Size(mRoot);
        int lTail = TailCount();
        if (lTail > 0) memmove(mEntries + lTree, mEntries, static_cast<size_t>(lTail) * sizeof(Entry));
        int lOut = 0;
        WriteInOrder(mRoot, lOut);
        DropHash();
        mRoot = kNil;
        mNodeUsed = 0;
        mFreeNode = kNil;
        mFlatCount = lTree;
        mTreeProbes = 0;
    }

    // Every entry, flat; meaningful only right after FlattenSide().
    Entry* Entries() const { return mEntries; }

    // After the keys or the comparison changed: the whole table sorts again
    // on the next Sort().
    void MarkUnsorted() const {
        if (mCount <= 0) return;
        FlattenSide();
        mFlatCount = 0;
        mNeedsSorting = true;
    }

    // Where an entry stands: in the tree (mPos its rank there, -1 when not
    // asked for) or in mEntries (mPos its position).
    struct Place {
        Entry* mEntry;
        bool mInTree;
        int32_t mPos;
    };

    // Sorts, then finds the first entry of the key (mEntry null when there
    // is none); its sorted index through pRank when found.
    Place Find(Key pKey, int* pRank = nullptr) const {
        Sort();
        SettleTree();
        if (mRoot != kNil) {
            int32_t lNode = HashFind(pKey);
            if (lNode != kNil) {
                // The first of equal keys is wanted: any other has an equal one before it.
                int32_t lBefore = Predecessor(lNode);
                if (lBefore == kNil || mOrder.Compare(Order::KeyOf(mNodes[lBefore].mEntry), pKey) != 0) {
                    int lRank = pRank ? RankOf(lNode) : -1;
                    if (pRank) *pRank = lRank;
                    return Place{&mNodes[lNode].mEntry, true, lRank};
                }
            } else if (mHashSlots) {
                // Not in the tree; the rank of a missing key goes unused.
                if (pRank) *pRank = -1;
                return Place{nullptr, false, 0};
            }
            int lRank = LowerRank(pKey, &lNode);
            if (pRank) *pRank = lRank;
            if (lNode != kNil && mOrder.Compare(Order::KeyOf(mNodes[lNode].mEntry), pKey) == 0) {
                return Place{&mNodes[lNode].mEntry, true, lRank};
            }
            return Place{nullptr, false, 0};
        }
        auto lBefore = [this](Entry const& pEntry, Key pProbe) { return mOrder.Compare(Order::KeyOf(pEntry), pProbe) < 0; };
        int lMain = static_cast<int>(std::lower_bound(mEntries, mEntries + mFlatCount, pKey, lBefore) - mEntries);
        if (pRank) *pRank = lMain;
        if (lMain < mFlatCount && mOrder.Compare(Order::KeyOf(mEntries[lMain]), pKey) == 0) {
            return Place{mEntries + lMain, false, lMain};
        }
        return Place{nullptr, false, 0};
    }

    // The entry at an index in the order of the last sort (those added since
    // follow it), without sorting first; pIndex must be in [0, GetCount()).
    Place Locate(int pIndex) const {
        SettleTree();
        if (mRoot == kNil) return Place{mEntries + pIndex, false, pIndex};
        int lTree = Size(mRoot);
        if (pIndex >= lTree) return Place{mEntries + pIndex - lTree, false, pIndex - lTree};
        return Place{&mNodes[Select(pIndex)].mEntry, true, pIndex};
    }

    // Releases and removes the entry Find or Locate placed.
    void RemoveAt(Place const& pPlace) {
        Place lPlace = pPlace;
        if (!lPlace.mInTree && lPlace.mPos < mFlatCount && mFlatCount > kFlatRemoveLimit && BuildTree()) {
            // Removals from a long flat run would each move the rest of it.
            // (The tree is built while the entry's key is still alive.)
            lPlace = Place{&mNodes[Select(lPlace.mPos)].mEntry, true, lPlace.mPos};
        }
        Order::Release(*lPlace.mEntry);
        if (lPlace.mInTree) {
            // The entry is the first field of its node.
            EraseNode(static_cast<int32_t>(reinterpret_cast<Node*>(lPlace.mEntry) - mNodes));
        } else {
            int lPos = lPlace.mPos;
            int lStored = StoredCount();
            if (lPos + 1 < lStored) {
                memmove(mEntries + lPos, mEntries + lPos + 1, static_cast<size_t>(lStored - lPos - 1) * sizeof(Entry));
            }
            // Removing from the sorted run keeps it sorted; the unsorted tail moves down.
            if (lPos < mFlatCount) --mFlatCount;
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
        mFlatCount = lKept;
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
    static constexpr int32_t kNil = -1;
    // A flat run longer than this moves into the tree before a removal.
    static constexpr int kFlatRemoveLimit = 64;

    struct Node {
        Entry mEntry;
        int32_t mLeft;
        int32_t mRight;
        int32_t mParent;
        int32_t mSize;
        uint32_t mPriority;
        uint32_t mHash;
    };

    auto Less() const {
        return [this](Entry const& pA, Entry const& pB) { return mOrder.Compare(Order::KeyOf(pA), Order::KeyOf(pB)) < 0; };
    }

    int SortedCount() const { return mRoot == kNil ? mFlatCount : Size(mRoot); }
    // Entries held in mEntries: a flat sorted run (without a tree) and the tail.
    int StoredCount() const { return mCount - (mRoot == kNil ? 0 : Size(mRoot)); }
    int TailCount() const { return mCount - SortedCount(); }

    int32_t Size(int32_t pNode) const { return pNode == kNil ? 0 : mNodes[pNode].mSize; }
    // After a change of children: the size, and the children's parent.
    void Update(int32_t pNode) const {
        Node& lNode = mNodes[pNode];
        lNode.mSize = 1 + Size(lNode.mLeft) + Size(lNode.mRight);
        if (lNode.mLeft != kNil) mNodes[lNode.mLeft].mParent = pNode;
        if (lNode.mRight != kNil) mNodes[lNode.mRight].mParent = pNode;
    }

    void SetRoot(int32_t pRoot) const {
        mRoot = pRoot;
        if (pRoot != kNil) mNodes[pRoot].mParent = kNil;
    }

    // The node before this one in the order, or kNil.
    int32_t Predecessor(int32_t pNode) const {
        if (mNodes[pNode].mLeft != kNil) {
            int32_t lNode = mNodes[pNode].mLeft;
            while (mNodes[lNode].mRight != kNil) lNode = mNodes[lNode].mRight;
            return lNode;
        }
        int32_t lParent = mNodes[pNode].mParent;
        while (lParent != kNil && mNodes[lParent].mLeft == pNode) {
            pNode = lParent;
            lParent = mNodes[pNode].mParent;
        }
        return lParent;
    }

    // The node's index in the order, from the sizes on its way to the root.
    int RankOf(int32_t pNode) const {
        int lRank = Size(mNodes[pNode].mLeft);
        for (int32_t lParent = mNodes[pNode].mParent; lParent != kNil; pNode = lParent, lParent = mNodes[pNode].mParent) {
            if (mNodes[lParent].mRight == pNode) lRank += Size(mNodes[lParent].mLeft) + 1;
        }
        return lRank;
    }

    // ---- Hash of the tree's keys: open addressing over node numbers. Without
    // it (no memory) lookups compare along a path instead.
    static constexpr int32_t kHashFree = -1;
    static constexpr int32_t kHashGone = -2;

    void DropHash() const {
        free(mHashSlots);
        mHashSlots = nullptr;
        mHashCapacity = 0;
        mHashUsed = 0;
    }

    void HashPlace(int32_t pNode) const {
        size_t lMask = static_cast<size_t>(mHashCapacity) - 1;
        size_t i = mNodes[pNode].mHash & lMask;
        while (mHashSlots[i] >= 0) i = (i + 1) & lMask;
        if (mHashSlots[i] == kHashFree) ++mHashUsed;
        mHashSlots[i] = pNode;
    }

    // Every node of the tree, into a table with room for pNodes of them.
    void HashRebuild(int pNodes) const {
        DropHash();
        int64_t lCapacity = 16;
        while (lCapacity < static_cast<int64_t>(pNodes) * 2 + 2) lCapacity *= 2;
        if (lCapacity > INT32_MAX) return;
        mHashSlots = static_cast<int32_t*>(malloc(static_cast<size_t>(lCapacity) * sizeof(int32_t)));
        if (!mHashSlots) return;
        mHashCapacity = static_cast<int32_t>(lCapacity);
        for (int32_t i = 0; i < mHashCapacity; ++i) mHashSlots[i] = kHashFree;
        ForEachInOrder(mRoot, [this](Node& pNode) { HashPlace(static_cast<int32_t>(&pNode - mNodes)); });
    }

    void HashInsert(int32_t pNode) const {
        mNodes[pNode].mHash = mOrder.Hash(Order::KeyOf(mNodes[pNode].mEntry));
        if (!mHashSlots) return;  // none since memory ran short: paths are walked
        if ((static_cast<int64_t>(mHashUsed) + 1) * 2 > mHashCapacity) {
            HashRebuild(Size(mRoot));
            return;
        }
        HashPlace(pNode);
    }

    void HashErase(int32_t pNode) const {
        if (!mHashSlots) return;
        size_t lMask = static_cast<size_t>(mHashCapacity) - 1;
        for (size_t i = mNodes[pNode].mHash & lMask; mHashSlots[i] != kHashFree; i = (i + 1) & lMask) {
            if (mHashSlots[i] == pNode) {
                mHashSlots[i] = kHashGone;
                return;
            }
        }
    }

    // A node of the key, or kNil (also when there is no hash).
    int32_t HashFind(Key pKey) const {
        if (!mHashSlots) return kNil;
        uint32_t lHash = mOrder.Hash(pKey);
        size_t lMask = static_cast<size_t>(mHashCapacity) - 1;
        for (size_t i = lHash & lMask; mHashSlots[i] != kHashFree; i = (i + 1) & lMask) {
            int32_t lNode = mHashSlots[i];
            if (lNode >= 0 && mNodes[lNode].mHash == lHash && mOrder.Compare(Order::KeyOf(mNodes[lNode].mEntry), pKey) == 0) {
                return lNode;
            }
        }
        return kNil;
    }

    uint32_t NextPriority() const {
        // xorshift: a fixed seed keeps runs reproducible.
        mSeed ^= mSeed << 13;
        mSeed ^= mSeed >> 17;
        mSeed ^= mSeed << 5;
        return mSeed;
    }

    bool GrowNodes(int pCount) const {
        if (pCount <= mNodeCapacity) return true;
        int64_t lCapacity = std::max<int64_t>(pCount, static_cast<int64_t>(mNodeCapacity) * 2);
        if (lCapacity > INT32_MAX) lCapacity = pCount;
        void* lNew = realloc(mNodes, static_cast<size_t>(lCapacity) * sizeof(Node));
        if (!lNew) return false;
        mNodes = static_cast<Node*>(lNew);
        mNodeCapacity = static_cast<int32_t>(lCapacity);
        return true;
    }

    // GrowNodes must have made room.
    int32_t NewNode(Entry const& pEntry) const {
        int32_t lNode;
        if (mFreeNode != kNil) {
            lNode = mFreeNode;
            mFreeNode = mNodes[lNode].mLeft;
        } else {
            lNode = mNodeUsed++;
        }
        Node& lNew = mNodes[lNode];
        lNew.mEntry = pEntry;
        lNew.mLeft = kNil;
        lNew.mRight = kNil;
        lNew.mParent = kNil;
        lNew.mSize = 1;
        lNew.mHash = 0;
        lNew.mPriority = NextPriority();
        return lNode;
    }

    // Moves the flat sorted run into a tree (a Cartesian tree over random
    // priorities, built left to right with a stack of the right spine).
    bool BuildTree() const {
        if (mRoot != kNil) return true;
        if (mFlatCount <= 0) return false;
        mNodeUsed = 0;
        mFreeNode = kNil;
        if (!GrowNodes(mFlatCount)) return false;
        int32_t* lSpine = static_cast<int32_t*>(malloc(static_cast<size_t>(mFlatCount) * sizeof(int32_t)));
        if (!lSpine) return false;
        int lDepth = 0;
        for (int i = 0; i < mFlatCount; ++i) {
            int32_t lNode = NewNode(mEntries[i]);
            int32_t lLast = kNil;
            while (lDepth > 0 && mNodes[lSpine[lDepth - 1]].mPriority < mNodes[lNode].mPriority) {
                lLast = lSpine[--lDepth];
                Update(lLast);
            }
            mNodes[lNode].mLeft = lLast;
            if (lDepth > 0) mNodes[lSpine[lDepth - 1]].mRight = lNode;
            lSpine[lDepth++] = lNode;
        }
        while (lDepth > 0) Update(lSpine[--lDepth]);
        SetRoot(lSpine[0]);
        free(lSpine);
        for (int32_t i = 0; i < mNodeUsed; ++i) mNodes[i].mHash = mOrder.Hash(Order::KeyOf(mNodes[i].mEntry));
        HashRebuild(mNodeUsed);
        // The tail moves to the front of mEntries.
        int lTail = mCount - mFlatCount;
        if (lTail > 0) memmove(mEntries, mEntries + mFlatCount, static_cast<size_t>(lTail) * sizeof(Entry));
        mFlatCount = 0;
        return true;
    }

    void SettleTree() const {
        if (mRoot != kNil && ++mTreeProbes > mCount) FlattenSide();
    }

    // Every entry of pLeft comes before every entry of pRight.
    int32_t Merge(int32_t pLeft, int32_t pRight) const {
        if (pLeft == kNil) return pRight;
        if (pRight == kNil) return pLeft;
        if (mNodes[pLeft].mPriority > mNodes[pRight].mPriority) {
            mNodes[pLeft].mRight = Merge(mNodes[pLeft].mRight, pRight);
            Update(pLeft);
            return pLeft;
        }
        mNodes[pRight].mLeft = Merge(pLeft, mNodes[pRight].mLeft);
        Update(pRight);
        return pRight;
    }

    // Puts the node where its key goes, behind the entries equal to it: down
    // from the root while the nodes passed have higher priorities, then the
    // subtree met is split by the key under the new node.
    void InsertNode(int32_t pNode) const {
        Key lKey = Order::KeyOf(mNodes[pNode].mEntry);
        uint32_t lPriority = mNodes[pNode].mPriority;
        int32_t lParent = kNil;
        int32_t* lLink = &mRoot;
        while (*lLink != kNil && mNodes[*lLink].mPriority > lPriority) {
            Node& lAt = mNodes[*lLink];
            ++lAt.mSize;
            lParent = *lLink;
            lLink = mOrder.Compare(lKey, Order::KeyOf(lAt.mEntry)) < 0 ? &lAt.mLeft : &lAt.mRight;
        }
        SplitByKey(*lLink, lKey, mNodes[pNode].mLeft, mNodes[pNode].mRight);
        Update(pNode);
        *lLink = pNode;
        mNodes[pNode].mParent = lParent;
    }

    // Entries not after the key to pLeft, the others to pRight.
    void SplitByKey(int32_t pNode, Key pKey, int32_t& pLeft, int32_t& pRight) const {
        if (pNode == kNil) {
            pLeft = pRight = kNil;
            return;
        }
        Node& lNode = mNodes[pNode];
        if (mOrder.Compare(pKey, Order::KeyOf(lNode.mEntry)) < 0) {
            SplitByKey(lNode.mLeft, pKey, pLeft, lNode.mLeft);
            pRight = pNode;
        } else {
            SplitByKey(lNode.mRight, pKey, lNode.mRight, pRight);
            pLeft = pNode;
        }
        Update(pNode);
    }

    // Takes the node out: its two subtrees merge in its place, and the sizes
    // on the way up shrink by one.
    void EraseNode(int32_t pNode) {
        mTreeProbes = 0;
        HashErase(pNode);
        int32_t lParent = mNodes[pNode].mParent;
        int32_t lRest = Merge(mNodes[pNode].mLeft, mNodes[pNode].mRight);
        if (lParent == kNil) {
            SetRoot(lRest);
        } else {
            if (mNodes[lParent].mLeft == pNode) {
                mNodes[lParent].mLeft = lRest;
            } else {
                mNodes[lParent].mRight = lRest;
            }
            if (lRest != kNil) mNodes[lRest].mParent = lParent;
            for (int32_t lUp = lParent; lUp != kNil; lUp = mNodes[lUp].mParent) --mNodes[lUp].mSize;
        }
        mNodes[pNode].mLeft = mFreeNode;
        mFreeNode = pNode;
        if (mRoot == kNil) {
            mNodeUsed = 0;
            mFreeNode = kNil;
        }
    }

    // Entries before the key; the first entry not before it through pNode.
    int LowerRank(Key pKey, int32_t* pNode) const {
        int lRank = 0;
        int32_t lFound = kNil;
        for (int32_t lNode = mRoot; lNode != kNil;) {
            Node const& lAt = mNodes[lNode];
            if (mOrder.Compare(Order::KeyOf(lAt.mEntry), pKey) < 0) {
                lRank += Size(lAt.mLeft) + 1;
                lNode = lAt.mRight;
            } else {
                lFound = lNode;
                lNode = lAt.mLeft;
            }
        }
        if (pNode) *pNode = lFound;
        return lRank;
    }

    int32_t Select(int pRank) const {
        int32_t lNode = mRoot;
        for (;;) {
            int lLeftSize = Size(mNodes[lNode].mLeft);
            if (pRank < lLeftSize) {
                lNode = mNodes[lNode].mLeft;
            } else if (pRank == lLeftSize) {
                return lNode;
            } else {
                pRank -= lLeftSize + 1;
                lNode = mNodes[lNode].mRight;
            }
        }
    }

    // In order, without recursion (the tree may be deep by bad luck).
    template <typename Visit>
    void ForEachInOrder(int32_t pRoot, Visit pVisit) const {
        int32_t lNode = pRoot;
        // Threads the right-most node of each left subtree back to its parent.
        while (lNode != kNil) {
            if (mNodes[lNode].mLeft == kNil) {
                pVisit(mNodes[lNode]);
                lNode = mNodes[lNode].mRight;
                continue;
            }
            int32_t lPrev = mNodes[lNode].mLeft;
            while (mNodes[lPrev].mRight != kNil && mNodes[lPrev].mRight != lNode) lPrev = mNodes[lPrev].mRight;
            if (mNodes[lPrev].mRight == kNil) {
                mNodes[lPrev].mRight = lNode;
                lNode = mNodes[lNode].mLeft;
            } else {
                mNodes[lPrev].mRight = kNil;
                pVisit(mNodes[lNode]);
                lNode = mNodes[lNode].mRight;
            }
        }
    }

    void WriteInOrder(int32_t pRoot, int& pOut) const {
        ForEachInOrder(pRoot, [this, &pOut](Node const& pNode) { mEntries[pOut++] = pNode.mEntry; });
    }

    void ReleaseTree(int32_t pRoot) const {
        ForEachInOrder(pRoot, [](Node& pNode) { Order::Release(pNode.mEntry); });
    }

    Order mOrder;
    mutable Entry* mEntries;
    int32_t mCount;
    int32_t mBlockCount;
    int32_t mEntriesPerBlock;
    mutable bool mNeedsSorting;
    mutable int32_t mFlatCount;  // sorted entries at the front of mEntries (0 while there is a tree)
    int32_t mPhysicalCount;      // entries the storage holds (>= the reported capacity)
    mutable Node* mNodes;
    mutable int32_t mNodeCapacity;
    mutable int32_t mNodeUsed;   // nodes handed out (free ones included)
    mutable int32_t mFreeNode;   // chain of freed nodes through mLeft
    mutable int32_t mRoot;
    mutable uint32_t mSeed;
    // Lookups in the tree since it last changed; when they outnumber the
    // entries, the table is laid out flat again, where lookups are cheaper.
    mutable int32_t mTreeProbes;
    mutable int32_t* mHashSlots;    // node numbers, kHashFree or kHashGone
    mutable int32_t mHashCapacity;  // a power of two; 0 without a table
    mutable int32_t mHashUsed;      // places not free (nodes and gone marks)
};
