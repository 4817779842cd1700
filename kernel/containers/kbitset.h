// Sparse set of non-negative bit indices.
//
// Bits live in 32-bit units grouped into segments (contiguous runs of
// units); untouched runs cost nothing. A set holds a table of segment slots.
// Tables and segments are reference counted and shared copy-on-write: a set
// copies a shared table or segment only when it is about to change it.
#pragma once

#include <cstdint>

#include "kernel/strings/kstring.h"

class KMemoryReusePool;

class KBitSet {
public:
    static const int kUnitPowerOf2 = 5;  // 32 bits per unit
    static int GetHeaderSizeInUnits() { return 3; }
    static int GetHeaderSizeInSegments() { return 3; }
    static int SegmentMinSizeInUnits() { return (64 >> kUnitPowerOf2) + 1; }
    static int SegmentDistanceThresholdInUnits() { return (256 >> kUnitPowerOf2) + 1; }
    static uint32_t GetUnitMaxBit() { return 0x80000000u; }

    enum kBitwiseOperation : int { kAnd = 0, kAndNot = 1, kOr = 2, kXor = 3 };

    // A run of units: first unit and unit count.
    struct KXRange {
        int32_t mFirst;
        int32_t mCount;
        int32_t GetLast() const { return mFirst + mCount - 1; }
    };

    struct KXFESPParam;
    struct KSegmentBlock;

    // One table slot: a segment block, or null for an empty slot.
    class KBitSegment {
    public:
        typedef bool (KBitSegment::*RangeOp)(KXRange const&, KXFESPParam&);
        typedef bool (KBitSegment::*PairOp)(KBitSegment const&, KXRange const&, KXFESPParam&);

        bool IsEmpty() const { return mBlock == nullptr; }
        KXRange GetRange() const;
        int32_t GetFirstUnit() const;
        int32_t GetUnitCount() const;
        int32_t GetReferenceCount() const;
        uint32_t const* GetUnits() const;
        bool SharesBlockWith(KBitSegment const& pOther) const { return mBlock && mBlock == pOther.mBlock; }

        // New zero block for the range keeping the old units inside it;
        // returns the new unit count (0, block unchanged, when memory is short).
        int Resize(KXRange const& pRange, bool pFill);
        void CopyOnWrite();
        void DestroyInternal();
        void UnsetBit(int pBit, KBitSet& pSet);
        // Stores a unit (index relative to the first unit); returns the
        // segment as it now sits in the set's table.
        KBitSegment* SafeAssign(KBitSet& pSet, int pUnit, uint32_t pValue);
        bool GetLastSetBitAbsoluteIndex(int& pBit) const;

        bool FillWith(KXRange const& pRange, KXFESPParam& pParam);
        bool AndWith(KXRange const& pRange, KXFESPParam& pParam);
        bool IntersectionAnd(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam);
        bool IntersectionAndNot(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam);
        bool IntersectionOr(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam);
        bool IntersectionXor(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam);

    private:
        friend class KBitSet;
        template <class Op>
        bool Rewrite(KXRange const& pRange, KBitSet* pSet, Op pOp);

        KSegmentBlock* mBlock;
    };

    // Callbacks and arguments of the segment-pair walk.
    struct KXFESPParam {
        KBitSegment::RangeOp mOnlyInThis;
        KBitSegment::RangeOp mOnlyInOther;
        KBitSegment::PairOp mInBoth;
        KBitSet* mTarget;
        uint32_t mFill;
    };

    KBitSet();
    // Copies share the table until one side changes.
    KBitSet(KBitSet const& pOther);
    KBitSet& operator=(KBitSet const& pOther);
    ~KBitSet();

    // Single bits (negative indexes are ignored / unset).
    void SetBit(int pBit);
    void UnsetBit(int pBit);
    bool IsBitSet(int pBit) const;
    // The lowest unset bit, or one more than the highest set bit when every
    // bit up to it is set; 0 for an empty set.
    int GetNextFreeIndex();
    // The highest set bit, or -1.
    int GetLastSetBit() const;

    void Clear();
    void CopyOnWrite();
    void DestroyInternal();
    KBitSegment* GuarantySegment(KXRange const& pRange);
    void GuarantySegmentGrow(KXRange const& pRange, KBitSegment* pSegment, KBitSegment*& pGrown);
    KBitSegment* CreateSegment(KXRange const& pRange, bool pFill);
    void RemoveSegment(KBitSegment* pSegment);

    int GetCountOfSetBits() const;
    int GetCachedCount() const { return mCachedCount; }
    void InvalidateCount() { mCachedCount = -1; }
    // Slots of the table (empty ones included) and one slot.
    int GetSlotCount() const;
    KBitSegment* GetSlot(int pIndex) const;
    int GetSegmentCount() const;  // occupied slots
    int GetTableReferenceCount() const;

    void And(KBitSet const& pOther);
    void AndNot(KBitSet const& pOther);
    void Or(KBitSet const& pOther);
    void Xor(KBitSet const& pOther);
    void ApplyOp(kBitwiseOperation pOperation, KBitSet const& pOther);
    bool ForEachSegmentPair(KBitSet const& pOther, KXFESPParam& pParam);

    // Visits: start and end bound the bits visited (null: from 0, no end);
    // which filters by value (null: every bit; true/false: only such bits,
    // and false also visits the gaps between segments).
    bool ForEachBit_FindNextSetBit(int& pBit, void* pData, int* pStart, int* pEnd, bool* pWhich);
    bool ForEachBit_FindFirstUnsetBit(void* pData, int* pStart, int* pEnd, bool* pWhich);
    bool ForEachBit_PrintBit(void* pData, int* pStart, int* pEnd, bool* pWhich);
    static bool PrintBit(int pBit, bool pValue, void* pData);
    void PrintStatistics(KString& pText) const;
    void Print(KString& pText) const;

    // The pool every table and segment block comes from. Created on first
    // use and kept for the life of the process, outside the kernel's pool
    // list, so it stays valid across kernel stops and restarts.
    static KMemoryReusePool* GetBVPool();

    struct KTableBlock;

private:
    KBitSegment* Slots() const;
    int IndexOfSlot(KBitSegment const* pSegment) const;
    // Makes a segment of this set writable: private table, private block.
    KBitSegment* PrepareWrite(KBitSegment* pSegment);
    KBitSegment* FindSegmentOfUnit(int32_t pUnit) const;
    bool GrowTable();

    KTableBlock* mTable;
    mutable int32_t mCachedCount;
};

// For-each callback: continues over set bits, stops at the first unset bit
// and stores its index in the int at pData.
bool KBitSetFindFirstUnsetBit(int pBit, bool pValue, void* pData);

template <class T>
int kBCount(T pValue);
template <>
int kBCount<unsigned int>(unsigned int pValue);

// Records the first bit it is given and stops.
struct KFindNextSetBit {
    int mBit = -1;
    bool operator()(int pBit, bool, void*) {
        mBit = pBit;
        return false;
    }
};

namespace KBitSetForEachImpl {
typedef bool (*BitCallback)(int, bool, void*);
// Instantiated for BitCallback (FEB and SegmentFEB) and KFindNextSetBit (SegmentFEB).
template <class F>
bool FEB(KBitSet& pSet, F& pCallback, void* pData, int* pStart, int* pEnd, bool* pWhich);
template <class F>
bool SegmentFEB(KBitSet::KBitSegment& pSegment, F& pCallback, void* pData, int* pStart, int* pEnd, bool* pWhich);
}  // namespace KBitSetForEachImpl
