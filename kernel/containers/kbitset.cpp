/*
 * Stores a sparse set of bit numbers as a table of segments, each a run of 32-bit units. Table and
 * segments are reference-counted blocks from one shared pool, copied only when written: a set copy
 * shares the table, and a copied table shares the segments. Writers go through PrepareWrite or the
 * copying steps it is built on, and must continue with the segment it returns, since the old
 * address may lie in another set's table. SetBit makes room with GuarantySegment; the set
 * operations walk two tables in step through ForEachSegmentPair.
 */
#include "kernel/containers/kbitset.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kernel/containers/kmemoryreusepool.h"

// Header of one run of units; the units follow it in the same allocation. mFirst is an absolute
// unit number, mCount the units in use, which can be fewer than the allocation has room for, and
// mRefs the number of table slots that point here.
struct KBitSet::KSegmentBlock {
    int32_t mFirst;
    int32_t mCount;
    int32_t mRefs;
    uint32_t* Units() { return reinterpret_cast<uint32_t*>(this + 1); }
};

// Slots hold pointers, so the header is padded to keep them aligned.
struct KBitSet::KTableBlock {
    int32_t mReserved;
    int32_t mSlotCount;
    int32_t mRefs;
    int32_t mPad;
    KBitSegment* Slots() { return reinterpret_cast<KBitSegment*>(this + 1); }
};

namespace {

const int kUnitBits = 1 << KBitSet::kUnitPowerOf2;
// Keeps bit arithmetic inside int: units cover bits 0 to 2^31 - 1.
const int32_t kMaxUnits = static_cast<int32_t>((int64_t(1) << 31) >> KBitSet::kUnitPowerOf2);

KMemoryReusePool::KXAllocStd& Allocator() {
    static KMemoryReusePool::KXAllocStd sAllocator;
    return sAllocator;
}

void* AllocBlock(size_t pBytes) {
    // The pool takes 32-bit sizes, so a larger request is refused before the cast could cut it
    // short.
    if (pBytes > 0xFFFFFFF0u) return nullptr;
    return KBitSet::GetBVPool()->Alloc(Allocator(), static_cast<unsigned int>(pBytes));
}

void FreeBlock(void* pBlock) {
    KBitSet::GetBVPool()->Free(Allocator(), pBlock);
}

size_t SegmentBytes(int32_t pUnits) {
    return sizeof(KBitSet::KSegmentBlock) + static_cast<size_t>(pUnits) * sizeof(uint32_t);
}

size_t TableBytes(int32_t pSlots) {
    return sizeof(KBitSet::KTableBlock) + static_cast<size_t>(pSlots) * sizeof(KBitSet::KBitSegment);
}

bool Inside(KBitSet::KXRange const& pInner, KBitSet::KXRange const& pOuter) {
    return pInner.mCount >= 0 && pInner.mFirst >= pOuter.mFirst && pInner.GetLast() <= pOuter.GetLast();
}

// Count of units two ranges share (<= 0 when disjoint), and where they start.
int32_t Overlap(KBitSet::KXRange const& pA, KBitSet::KXRange const& pB, int32_t& pStart) {
    pStart = std::max(pA.mFirst, pB.mFirst);
    // Units 4-8 and 7-12 start at 7 and share 8 - 7 + 1 = 2; 4-8 and 10-12 give -1.
    return std::min(pA.GetLast(), pB.GetLast()) - pStart + 1;
}

KBitSet::KXRange Window(KBitSet::KXRange const& pRange) {
    // Segments within the margin of a range count as near, so GuarantySegment joins them instead
    // of keeping many small ones. The start stops at 0 but the count is not reduced, so close to
    // unit 0 the window reaches further up.
    int32_t lMargin = KBitSet::SegmentDistanceThresholdInUnits();
    KBitSet::KXRange lWindow;
    lWindow.mFirst = std::max(0, pRange.mFirst - lMargin);
    lWindow.mCount = std::max(KBitSet::SegmentMinSizeInUnits(), pRange.mCount + 2 * lMargin);
    return lWindow;
}

void ReleaseBlock(KBitSet::KSegmentBlock* pBlock) {
    if (pBlock && --pBlock->mRefs == 0) FreeBlock(pBlock);
}

}  // namespace

KMemoryReusePool* KBitSet::GetBVPool() {
    // Never destroyed: sets that outlive everything else may still free into it.
    static KMemoryReusePool* sPool = new KMemoryReusePool(131072, 2, 0, 2097152);
    return sPool;
}

template <>
int kBCount<unsigned int>(unsigned int pValue) {
    int lCount = 0;
    while (pValue) {
        // Clears the lowest set bit, so the loop runs once per set bit: 12 becomes 8, then 0,
        // giving 2.
        pValue &= pValue - 1;
        ++lCount;
    }
    return lCount;
}

// ---------------------------------------------------------------------------
// Segments

KBitSet::KXRange KBitSet::KBitSegment::GetRange() const {
    KXRange lRange = {0, 0};
    if (mBlock) {
        lRange.mFirst = mBlock->mFirst;
        lRange.mCount = mBlock->mCount;
    }
    return lRange;
}

int32_t KBitSet::KBitSegment::GetFirstUnit() const {
    return mBlock ? mBlock->mFirst : 0;
}

int32_t KBitSet::KBitSegment::GetUnitCount() const {
    return mBlock ? mBlock->mCount : 0;
}

int32_t KBitSet::KBitSegment::GetReferenceCount() const {
    return mBlock ? mBlock->mRefs : 0;
}

uint32_t const* KBitSet::KBitSegment::GetUnits() const {
    return mBlock ? mBlock->Units() : nullptr;
}

// Makes the segment cover pRange, keeping the units common to the old and new range and filling
// the others with ones or zeros. Returns the new unit count, or 0 with the segment untouched when
// the range is invalid or memory is refused. The caller must hold a private table, since the
// slot's block pointer may change.
int KBitSet::KBitSegment::Resize(KXRange const& pRange, bool pFill) {
    if (pRange.mCount <= 0 || pRange.mFirst < 0 || pRange.mCount > kMaxUnits - pRange.mFirst) return 0;
    // An unshared block is required, as another table would otherwise see its range change.
    bool lGrowsAtEnd = mBlock && mBlock->mRefs == 1 && pRange.mFirst == mBlock->mFirst && pRange.mCount > mBlock->mCount;
    if (lGrowsAtEnd && SegmentBytes(pRange.mCount) <= KMemoryReusePool::GetUsableSize(mBlock)) {
        // Room left behind the units: the segment grows where it is.
        uint32_t* lUnits = mBlock->Units() + mBlock->mCount;
        std::memset(lUnits, pFill ? 0xFF : 0, static_cast<size_t>(pRange.mCount - mBlock->mCount) * sizeof(uint32_t));
        mBlock->mCount = pRange.mCount;
        return mBlock->mCount;
    }
    // A segment that grows at its end (a run of indexes handed out in turn)
    // gets room for as many units again, so that the next growth steps do
    // not copy it each time.
    int64_t lRoom = pRange.mCount;
    // Growing 8 units to 9 asks for room for 16; mCount still says 9, and the spare units are
    // found again through GetUsableSize.
    if (lGrowsAtEnd) lRoom = std::min<int64_t>(std::max<int64_t>(lRoom, int64_t(mBlock->mCount) * 2), kMaxUnits - pRange.mFirst);
    KSegmentBlock* lNew = static_cast<KSegmentBlock*>(AllocBlock(SegmentBytes(static_cast<int32_t>(lRoom))));
    if (!lNew && lRoom > pRange.mCount) lNew = static_cast<KSegmentBlock*>(AllocBlock(SegmentBytes(pRange.mCount)));
    if (!lNew) return 0;
    lNew->mFirst = pRange.mFirst;
    lNew->mCount = pRange.mCount;
    lNew->mRefs = 1;
    std::memset(lNew->Units(), pFill ? 0xFF : 0, static_cast<size_t>(pRange.mCount) * sizeof(uint32_t));
    if (mBlock) {
        int32_t lStart;
        int32_t lCount = Overlap(pRange, GetRange(), lStart);
        if (lCount > 0) {
            // Both offsets turn the shared absolute start into positions in their own block: new
            // 2-9 and old 4-8 copy 5 units from old position 0 to new position 2.
            std::memcpy(lNew->Units() + (lStart - pRange.mFirst), mBlock->Units() + (lStart - mBlock->mFirst),
                        static_cast<size_t>(lCount) * sizeof(uint32_t));
        }
        ReleaseBlock(mBlock);
    }
    mBlock = lNew;
    return lNew->mCount;
}

// Gives this slot its own copy of a shared block. On a refused allocation the block stays shared,
// so callers check mRefs afterwards instead of a return value.
void KBitSet::KBitSegment::CopyOnWrite() {
    if (!mBlock || mBlock->mRefs < 2) return;
    size_t lBytes = SegmentBytes(mBlock->mCount);
    KSegmentBlock* lCopy = static_cast<KSegmentBlock*>(AllocBlock(lBytes));
    if (!lCopy) return;
    std::memcpy(lCopy, mBlock, lBytes);
    lCopy->mRefs = 1;
    --mBlock->mRefs;
    mBlock = lCopy;
}

// Does not count down by itself: it acts only on a block whose references have already reached 0,
// as KBitSet::DestroyInternal arranges.
void KBitSet::KBitSegment::DestroyInternal() {
    if (mBlock && mBlock->mRefs == 0) {
        FreeBlock(mBlock);
        mBlock = nullptr;
    }
}

void KBitSet::KBitSegment::UnsetBit(int pBit, KBitSet& pSet) {
    if (!mBlock || pBit < 0) return;
    int32_t lUnit = (pBit >> kUnitPowerOf2) - mBlock->mFirst;
    if (lUnit < 0 || lUnit >= mBlock->mCount) return;
    uint32_t lOld = mBlock->Units()[lUnit];
    uint32_t lNew = lOld & ~(1u << (pBit & (kUnitBits - 1)));
    // Clearing a bit that is already clear must not trigger a copy.
    if (lNew == lOld) return;
    KBitSegment* lSegment = pSet.PrepareWrite(this);
    if (!lSegment) return;  // no memory for a private copy
    // Written through lSegment, because the slot this was called on can be left in the other set's
    // table.
    lSegment->mBlock->Units()[lUnit] = lNew;
    pSet.mCachedCount = -1;
}

// pUnit counts from the segment's first unit, not from unit 0. The returned segment is the one to
// use from now on, as a table copy moves it; without memory the old one comes back unwritten.
KBitSet::KBitSegment* KBitSet::KBitSegment::SafeAssign(KBitSet& pSet, int pUnit, uint32_t pValue) {
    pSet.mCachedCount = -1;
    KBitSegment* lSegment = pSet.PrepareWrite(this);
    if (!lSegment) return this;  // no memory for a private copy
    KSegmentBlock* lBlock = lSegment->mBlock;
    if (lBlock && pUnit >= 0 && pUnit < lBlock->mCount) lBlock->Units()[pUnit] = pValue;
    return lSegment;
}

bool KBitSet::KBitSegment::GetLastSetBitAbsoluteIndex(int& pBit) const {
    if (!mBlock) return false;
    // Goes down from the highest unit, so the first non-zero one holds the answer. With 32 bits to
    // a unit, unit 2 with top bit 6 gives 2 * 32 + 6 = 70.
    for (int32_t i = mBlock->mCount - 1; i >= 0; --i) {
        uint32_t lUnit = mBlock->Units()[i];
        if (!lUnit) continue;
        int lTop = kUnitBits - 1;
        while (!(lUnit & (1u << lTop))) --lTop;
        pBit = ((mBlock->mFirst + i) << kUnitPowerOf2) + lTop;
        return true;
    }
    return false;
}

// Rewrites the units of pRange (absolute, inside this segment) with pOp(old,
// absolute unit). A shared table or block is copied only at the first unit
// that actually changes.
template <class Op>
bool KBitSet::KBitSegment::Rewrite(KXRange const& pRange, KBitSet* pSet, Op pOp) {
    // A range outside the segment changes nothing and still reports success, so a pair walk goes
    // on.
    if (!mBlock || !Inside(pRange, GetRange())) return true;
    KBitSegment* lSegment = this;
    // Writing in place needs both levels unshared: the table, when a set is given, and the block.
    bool lPrivate = mBlock->mRefs < 2 && (!pSet || !pSet->mTable || pSet->mTable->mRefs < 2);
    for (int32_t lUnit = pRange.mFirst; lUnit <= pRange.GetLast(); ++lUnit) {
        // Shifted back by mFirst so that absolute unit numbers index it; it must be recomputed
        // after a copy.
        uint32_t* lUnits = lSegment->mBlock->Units() - lSegment->mBlock->mFirst;
        uint32_t lNew = pOp(lUnits[lUnit], lUnit);
        // Unchanged units are skipped before any copying, so an operation without effect leaves
        // the sharing intact.
        if (lNew == lUnits[lUnit]) continue;
        if (!lPrivate) {
            if (pSet) {
                lSegment = pSet->PrepareWrite(lSegment);
            } else {
                lSegment->CopyOnWrite();
                if (lSegment->mBlock->mRefs > 1) lSegment = nullptr;
            }
            if (!lSegment) return true;  // no memory for a private copy
            lPrivate = true;
            lUnits = lSegment->mBlock->Units() - lSegment->mBlock->mFirst;
        }
        lUnits[lUnit] = lNew;
    }
    return true;
}

bool KBitSet::KBitSegment::FillWith(KXRange const& pRange, KXFESPParam& pParam) {
    uint32_t lFill = pParam.mFill;
    return Rewrite(pRange, pParam.mTarget, [lFill](uint32_t, int32_t) { return lFill; });
}

bool KBitSet::KBitSegment::AndWith(KXRange const& pRange, KXFESPParam& pParam) {
    uint32_t lFill = pParam.mFill;
    return Rewrite(pRange, pParam.mTarget, [lFill](uint32_t pOld, int32_t) { return pOld & lFill; });
}

namespace {

// The other segment's unit at an absolute index inside it.
struct OtherUnits {
    uint32_t const* mUnits;
    int32_t mFirst;
    uint32_t operator[](int32_t pUnit) const { return mUnits[pUnit - mFirst]; }
};

bool CoversRange(KBitSet::KBitSegment const& pOther, KBitSet::KXRange const& pRange) {
    return !pOther.IsEmpty() && Inside(pRange, pOther.GetRange());
}

}  // namespace

bool KBitSet::KBitSegment::IntersectionAnd(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam) {
    // x & x is x, so a segment combined with its own block has nothing to change.
    if (&pOther == this || SharesBlockWith(pOther) || !CoversRange(pOther, pRange)) return true;
    OtherUnits lOther = {pOther.GetUnits(), pOther.GetFirstUnit()};
    return Rewrite(pRange, pParam.mTarget, [lOther](uint32_t pOld, int32_t pUnit) { return pOld & lOther[pUnit]; });
}

bool KBitSet::KBitSegment::IntersectionAndNot(KBitSegment const& pOther, KXRange const& pRange,
                                               KXFESPParam& pParam) {
    if (&pOther == this || SharesBlockWith(pOther)) {
        return Rewrite(pRange, pParam.mTarget, [](uint32_t, int32_t) { return 0u; });
    }
    if (!CoversRange(pOther, pRange)) return true;
    OtherUnits lOther = {pOther.GetUnits(), pOther.GetFirstUnit()};
    return Rewrite(pRange, pParam.mTarget, [lOther](uint32_t pOld, int32_t pUnit) { return pOld & ~lOther[pUnit]; });
}

bool KBitSet::KBitSegment::IntersectionOr(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam) {
    if (&pOther == this || SharesBlockWith(pOther) || !CoversRange(pOther, pRange)) return true;
    OtherUnits lOther = {pOther.GetUnits(), pOther.GetFirstUnit()};
    return Rewrite(pRange, pParam.mTarget, [lOther](uint32_t pOld, int32_t pUnit) { return pOld | lOther[pUnit]; });
}

bool KBitSet::KBitSegment::IntersectionXor(KBitSegment const& pOther, KXRange const& pRange, KXFESPParam& pParam) {
    if (&pOther == this || SharesBlockWith(pOther)) {
        return Rewrite(pRange, pParam.mTarget, [](uint32_t, int32_t) { return 0u; });
    }
    if (!CoversRange(pOther, pRange)) return true;
    OtherUnits lOther = {pOther.GetUnits(), pOther.GetFirstUnit()};
    return Rewrite(pRange, pParam.mTarget, [lOther](uint32_t pOld, int32_t pUnit) { return pOld ^ lOther[pUnit]; });
}

// ---------------------------------------------------------------------------
// Sets

KBitSet::KBitSet() : mTable(nullptr), mCachedCount(-1) {}

// Shares the whole table; nothing is copied until one of the sets is written.
KBitSet::KBitSet(KBitSet const& pOther) : mTable(pOther.mTable), mCachedCount(pOther.mCachedCount) {
    if (mTable) ++mTable->mRefs;
}

KBitSet& KBitSet::operator=(KBitSet const& pOther) {
    if (this != &pOther && mTable != pOther.mTable) {
        if (pOther.mTable) ++pOther.mTable->mRefs;
        Clear();
        mTable = pOther.mTable;
    }
    mCachedCount = pOther.mCachedCount;
    return *this;
}

KBitSet::~KBitSet() {
    Clear();
}

KBitSet::KBitSegment* KBitSet::Slots() const {
    return mTable ? mTable->Slots() : nullptr;
}

int KBitSet::GetSlotCount() const {
    return mTable ? mTable->mSlotCount : 0;
}

KBitSet::KBitSegment* KBitSet::GetSlot(int pIndex) const {
    return pIndex >= 0 && pIndex < GetSlotCount() ? Slots() + pIndex : nullptr;
}

int KBitSet::GetSegmentCount() const {
    int lCount = 0;
    for (int i = 0; i < GetSlotCount(); ++i) lCount += Slots()[i].IsEmpty() ? 0 : 1;
    return lCount;
}

int KBitSet::GetTableReferenceCount() const {
    return mTable ? mTable->mRefs : 0;
}

// Turns a slot address into an index, which stays valid when CopyOnWrite moves the table; -1 for a
// segment outside it.
int KBitSet::IndexOfSlot(KBitSegment const* pSegment) const {
    if (!mTable || pSegment < Slots() || pSegment >= Slots() + mTable->mSlotCount) return -1;
    return static_cast<int>(pSegment - Slots());
}

// Makes table and block private, in that order: copying the table adds a reference to each block,
// so a block that was unshared before becomes shared and needs its own copy. Null means memory was
// refused and nothing may be written; the bits are unchanged.
KBitSet::KBitSegment* KBitSet::PrepareWrite(KBitSegment* pSegment) {
    if (mTable && mTable->mRefs >= 2) {
        int lIndex = IndexOfSlot(pSegment);
        CopyOnWrite();
        if (mTable->mRefs >= 2) return nullptr;  // no memory for a private table
        if (lIndex >= 0) pSegment = Slots() + lIndex;
    }
    pSegment->CopyOnWrite();
    if (pSegment->mBlock && pSegment->mBlock->mRefs >= 2) return nullptr;
    return pSegment;
}

void KBitSet::Clear() {
    mCachedCount = -1;
    if (!mTable) return;
    if (--mTable->mRefs == 0) DestroyInternal();
    mTable = nullptr;
}

void KBitSet::CopyOnWrite() {
    if (!mTable || mTable->mRefs < 2) return;
    size_t lBytes = TableBytes(mTable->mSlotCount);
    KTableBlock* lCopy = static_cast<KTableBlock*>(AllocBlock(lBytes));
    if (!lCopy) return;
    std::memcpy(lCopy, mTable, lBytes);
    lCopy->mReserved = 0;
    lCopy->mRefs = 1;
    for (int i = 0; i < lCopy->mSlotCount; ++i) {
        if (lCopy->Slots()[i].mBlock) ++lCopy->Slots()[i].mBlock->mRefs;
    }
    --mTable->mRefs;
    mTable = lCopy;
}

void KBitSet::DestroyInternal() {
    if (!mTable || mTable->mRefs != 0) return;
    for (int i = 0; i < mTable->mSlotCount; ++i) {
        KBitSegment& lSlot = mTable->Slots()[i];
        if (lSlot.mBlock) {
            // The table's own reference is dropped here; the block goes only if no other table
            // holds it.
            --lSlot.mBlock->mRefs;
            lSlot.DestroyInternal();
        }
    }
    FreeBlock(mTable);
    mTable = nullptr;
}

// Doubles the slots, starting at 1; the limit keeps the doubled count inside 32 bits. On refusal
// the old table stays in use.
bool KBitSet::GrowTable() {
    int32_t lOld = GetSlotCount();
    if (lOld > (1 << 28)) return false;
    int32_t lNew = lOld == 0 ? 1 : lOld * 2;
    KTableBlock* lTable = static_cast<KTableBlock*>(AllocBlock(TableBytes(lNew)));
    if (!lTable) return false;
    lTable->mReserved = 0;
    lTable->mSlotCount = lNew;
    lTable->mRefs = 1;
    lTable->mPad = 0;
    for (int i = 0; i < lNew; ++i) lTable->Slots()[i].mBlock = i < lOld ? mTable->Slots()[i].mBlock : nullptr;
    // Only called on a private table: the blocks simply move over.
    if (mTable) FreeBlock(mTable);
    mTable = lTable;
    return true;
}

// Inserts a new segment so that occupied slots stay in ascending order of first unit, which the
// pair walk and the bit visits rely on. Null when the range is invalid or memory is refused, with
// the earlier segments as they were. It does not look for overlap: GuarantySegment does that
// first.
KBitSet::KBitSegment* KBitSet::CreateSegment(KXRange const& pRange, bool pFill) {
    if (pRange.mCount <= 0 || pRange.mFirst < 0 || pRange.mCount > kMaxUnits - pRange.mFirst) return nullptr;
    CopyOnWrite();
    if (mTable && mTable->mRefs > 1) return nullptr;
    int32_t lSlots = GetSlotCount();
    int32_t lIndex = -1;
    int32_t lEnd = 0;  // one past the last occupied slot
    for (int32_t i = 0; i < lSlots; ++i) {
        KBitSegment& lSlot = Slots()[i];
        if (lSlot.IsEmpty()) continue;
        lEnd = i + 1;
        if (lIndex < 0 && lSlot.mBlock->mFirst >= pRange.mFirst) lIndex = i;
    }
    if (lIndex < 0) lIndex = lEnd;
    // Grow only when there is no empty slot left at the end.
    if (lSlots == 0 || !Slots()[lSlots - 1].IsEmpty()) {
        if (!GrowTable()) return nullptr;
    }
    KBitSegment* lTableSlots = Slots();
    int32_t lLast = mTable->mSlotCount - 1;
    while (lLast > lIndex && lTableSlots[lLast - 1].IsEmpty()) --lLast;  // an empty slot that makes room
    // Shifts the later segments up by one. Segments starting at 2 and 9 plus two empty slots, with
    // 5 to insert: index 1, lLast 2, result 2, 5, 9, empty.
    for (int32_t i = lLast; i > lIndex; --i) lTableSlots[i] = lTableSlots[i - 1];
    // The slot still holds the pointer of the segment just moved up; without this, Resize would
    // copy from that block and release it.
    lTableSlots[lIndex].mBlock = nullptr;
    lTableSlots[lIndex].Resize(pRange, pFill);
    if (lTableSlots[lIndex].IsEmpty()) {
        for (int32_t i = lIndex; i < lLast; ++i) lTableSlots[i] = lTableSlots[i + 1];
        lTableSlots[lLast].mBlock = nullptr;
        return nullptr;
    }
    return lTableSlots + lIndex;
}

// Works by index because CopyOnWrite may move the table. Later slots slide down, so order is kept
// and callers looping by index must look at the same index again.
void KBitSet::RemoveSegment(KBitSegment* pSegment) {
    int lIndex = IndexOfSlot(pSegment);
    if (lIndex < 0) return;
    CopyOnWrite();
    if (mTable->mRefs > 1) return;
    KBitSegment* lSlots = Slots();
    ReleaseBlock(lSlots[lIndex].mBlock);
    for (int i = lIndex; i + 1 < mTable->mSlotCount; ++i) lSlots[i] = lSlots[i + 1];
    lSlots[mTable->mSlotCount - 1].mBlock = nullptr;
    mCachedCount = -1;
}

// Widens a segment to reach pRange or, once pGrown is set, merges pSegment into it. First call:
// segment 4-8 and range 10 give first 4, count 10 - 4 + 1 = 7. Later call: grown 4-10 and segment
// 12-13 give 4-13; the added units start at zero, and pSegment is removed after its bits are taken
// over.
void KBitSet::GuarantySegmentGrow(KXRange const& pRange, KBitSegment* pSegment, KBitSegment*& pGrown) {
    bool lMerge = pGrown != nullptr;
    KXRange lTarget = lMerge ? pGrown->GetRange() : pRange;
    if (!lMerge) pGrown = pSegment;
    KXRange lNew;
    lNew.mFirst = std::min(pSegment->GetFirstUnit(), lTarget.mFirst);
    lNew.mCount = std::max(lTarget.GetLast(), pSegment->GetRange().GetLast()) - lNew.mFirst + 1;
    bool lInside = Inside(lNew, pGrown->GetRange());
    if (mTable && mTable->mRefs >= 2 && (!lInside || lMerge)) {
        // Both pointers are turned into indexes, as the copy leaves them in the other set's table.
        int lGrown = IndexOfSlot(pGrown);
        int lSegment = IndexOfSlot(pSegment);
        CopyOnWrite();
        if (mTable->mRefs > 1) return;
        if (lGrown >= 0) pGrown = Slots() + lGrown;
        if (lSegment >= 0) pSegment = Slots() + lSegment;
    }
    if (!lInside && pGrown->Resize(lNew, false) == 0) return;
    if (pSegment != pGrown) {
        KXFESPParam lParam = {nullptr, nullptr, nullptr, this, 0};
        pGrown->IntersectionOr(*pSegment, pSegment->GetRange(), lParam);
    }
    if (lMerge) RemoveSegment(pSegment);
}

// Returns a segment that covers pRange: one that already does, a near one widened and merged with
// further near ones, or a new zeroed one. It may still be shared, so writes go through SafeAssign
// or PrepareWrite. Null for an invalid range or refused memory.
KBitSet::KBitSegment* KBitSet::GuarantySegment(KXRange const& pRange) {
    if (pRange.mCount <= 0 || pRange.mFirst < 0 || pRange.mCount > kMaxUnits - pRange.mFirst) return nullptr;
    KBitSegment* lGrown = nullptr;
    KXRange lWindow = Window(pRange);
    for (int i = 0; i < GetSlotCount();) {
        KBitSegment* lSegment = Slots() + i;
        if (lSegment->IsEmpty()) {
            ++i;
            continue;
        }
        if (Inside(pRange, lSegment->GetRange())) return lSegment;
        int32_t lStart;
        if (Overlap(lWindow, lSegment->GetRange(), lStart) > 0) {
            bool lHadGrown = lGrown != nullptr;
            // Remembered to tell afterwards whether slot i still holds it: a refused merge leaves
            // it there and the loop must step on, or it would never end.
            KSegmentBlock* lBlock = lSegment->mBlock;
            GuarantySegmentGrow(pRange, lSegment, lGrown);
            // The window follows the grown segment, so neighbours that are near only now are
            // merged as well.
            lWindow = Window(lGrown->GetRange());
            // A merged segment left the table; the next one slid into its slot.
            if (!lHadGrown || Slots()[i].mBlock == lBlock) ++i;
        } else {
            ++i;
        }
    }
    // A refused Resize can leave lGrown short of pRange, so coverage is checked again.
    if (lGrown) return Inside(pRange, lGrown->GetRange()) ? lGrown : nullptr;
    return CreateSegment(pRange, false);
}

// Counts unit by unit and keeps the result until a change sets mCachedCount back to -1. A new
// operation that alters units must do the same.
int KBitSet::GetCountOfSetBits() const {
    if (mCachedCount >= 0) return mCachedCount;
    int64_t lCount = 0;
    for (int i = 0; i < GetSlotCount(); ++i) {
        KBitSegment const& lSlot = Slots()[i];
        for (int32_t u = 0; u < lSlot.GetUnitCount(); ++u) lCount += kBCount<unsigned int>(lSlot.GetUnits()[u]);
    }
    mCachedCount = static_cast<int32_t>(std::min<int64_t>(lCount, 0x7FFFFFFF));
    return mCachedCount;
}

KBitSet::KBitSegment* KBitSet::FindSegmentOfUnit(int32_t pUnit) const {
    for (int i = 0; i < GetSlotCount(); ++i) {
        KBitSegment* lSlot = Slots() + i;
        if (!lSlot->IsEmpty() && pUnit >= lSlot->GetFirstUnit() && pUnit <= lSlot->GetRange().GetLast()) return lSlot;
    }
    return nullptr;
}

void KBitSet::SetBit(int pBit) {
    if (pBit < 0) return;
    mCachedCount = -1;
    int32_t lUnit = pBit >> kUnitPowerOf2;
    KXRange lRange = {lUnit, 1};
    KBitSegment* lSegment = GuarantySegment(lRange);
    if (!lSegment) return;
    int32_t lIndex = lUnit - lSegment->GetFirstUnit();
    uint32_t lOld = lSegment->GetUnits()[lIndex];
    uint32_t lNew = lOld | (1u << (pBit & (kUnitBits - 1)));
    if (lNew != lOld) lSegment->SafeAssign(*this, lIndex, lNew);
}

void KBitSet::UnsetBit(int pBit) {
    if (pBit < 0) return;
    mCachedCount = -1;
    KBitSegment* lSegment = FindSegmentOfUnit(pBit >> kUnitPowerOf2);
    if (lSegment) lSegment->UnsetBit(pBit, *this);
}

bool KBitSet::IsBitSet(int pBit) const {
    if (pBit < 0) return false;
    int32_t lUnit = pBit >> kUnitPowerOf2;
    KBitSegment const* lSegment = FindSegmentOfUnit(lUnit);
    if (!lSegment) return false;
    return (lSegment->GetUnits()[lUnit - lSegment->GetFirstUnit()] >> (pBit & (kUnitBits - 1))) & 1u;
}

int KBitSet::GetLastSetBit() const {
    // Relies on ascending slots; a segment whose bits were all cleared is passed over.
    for (int i = GetSlotCount() - 1; i >= 0; --i) {
        int lBit;
        if (Slots()[i].GetLastSetBitAbsoluteIndex(lBit)) return lBit;
    }
    return -1;
}

// Smallest index not in the set. The visit returns false when it finds a clear bit, gaps included;
// otherwise the bits from 0 to the end of the last segment are all set, and the next number is
// returned. An empty set gives 0.
int KBitSet::GetNextFreeIndex() {
    int lBit = -1;
    int lStart = 0;
    bool lWhich = false;
    if (!ForEachBit_FindNextSetBit(lBit, nullptr, &lStart, nullptr, &lWhich)) return lBit;
    int lLast = GetLastSetBit();
    return lLast < 0 ? 0 : lLast + 1;
}

// ---------------------------------------------------------------------------
// Set operations

bool KBitSet::ForEachSegmentPair(KBitSet const& pOther, KXFESPParam& pParam) {
    // Slots are fetched by index every time: a callback may replace this
    // set's table by a private copy.
    auto lNext = [](KBitSet const& pSet, int pFrom) {
        while (pFrom < pSet.GetSlotCount() && pSet.Slots()[pFrom].IsEmpty()) ++pFrom;
        return pFrom;
    };
    // Walks both sorted tables like a merge. The pending values are the first units of the current
    // segments not yet handed to a callback. This 0-9 against other 4-6: only-this gets 0-3, both
    // gets 4-6, lPendingThis becomes 7, and the closing loop passes 7-9.
    int j = lNext(*this, 0);
    int i = lNext(pOther, 0);
    int32_t lPendingThis = j < GetSlotCount() ? Slots()[j].GetFirstUnit() : 0;
    int32_t lPendingOther = i < pOther.GetSlotCount() ? pOther.Slots()[i].GetFirstUnit() : 0;
    auto lOnly = [&pParam](KBitSegment* pSegment, KBitSegment::RangeOp pOp, int32_t pFrom, int32_t pTo) {
        // A null callback or an empty stretch counts as done, so the walk goes on.
        if (!pOp || pTo < pFrom) return true;
        KXRange lRange = {pFrom, pTo - pFrom + 1};
        return (pSegment->*pOp)(lRange, pParam);
    };
    while (j < GetSlotCount() && i < pOther.GetSlotCount()) {
        KXRange lThis = Slots()[j].GetRange();
        KXRange lOther = pOther.Slots()[i].GetRange();
        int32_t lStart;
        int32_t lCount = Overlap(lThis, lOther, lStart);
        // No shared units: the segment that starts lower lies wholly before the other, and only it
        // is finished.
        if (lCount <= 0) {
            if (lThis.mFirst < lOther.mFirst) {
                if (!lOnly(Slots() + j, pParam.mOnlyInThis, lPendingThis, lThis.GetLast())) return false;
                j = lNext(*this, j + 1);
                if (j < GetSlotCount()) lPendingThis = Slots()[j].GetFirstUnit();
            } else {
                if (!lOnly(pOther.Slots() + i, pParam.mOnlyInOther, lPendingOther, lOther.GetLast())) return false;
                i = lNext(pOther, i + 1);
                if (i < pOther.GetSlotCount()) lPendingOther = pOther.Slots()[i].GetFirstUnit();
            }
            continue;
        }
        if (lThis.mFirst < lOther.mFirst) {
            if (!lOnly(Slots() + j, pParam.mOnlyInThis, lPendingThis, lStart - 1)) return false;
        } else if (lOther.mFirst < lThis.mFirst) {
            if (!lOnly(pOther.Slots() + i, pParam.mOnlyInOther, lPendingOther, lStart - 1)) return false;
        }
        if (pParam.mInBoth) {
            KXRange lBoth = {lStart, lCount};
            if (!(Slots()[j].*pParam.mInBoth)(pOther.Slots()[i], lBoth, pParam)) return false;
        }
        bool lThisEnds = lThis.GetLast() <= lOther.GetLast();
        bool lOtherEnds = lOther.GetLast() <= lThis.GetLast();
        if (lThisEnds) {
            j = lNext(*this, j + 1);
            if (j < GetSlotCount()) lPendingThis = Slots()[j].GetFirstUnit();
            if (!lOtherEnds) lPendingOther = lThis.GetLast() + 1;
        }
        if (lOtherEnds) {
            i = lNext(pOther, i + 1);
            if (i < pOther.GetSlotCount()) lPendingOther = pOther.Slots()[i].GetFirstUnit();
            if (!lThisEnds) lPendingThis = lOther.GetLast() + 1;
        }
    }
    for (; j < GetSlotCount(); j = lNext(*this, j + 1)) {
        if (!lOnly(Slots() + j, pParam.mOnlyInThis, lPendingThis, Slots()[j].GetRange().GetLast())) return false;
        int lAfter = lNext(*this, j + 1);
        if (lAfter < GetSlotCount()) lPendingThis = Slots()[lAfter].GetFirstUnit();
    }
    for (; i < pOther.GetSlotCount(); i = lNext(pOther, i + 1)) {
        if (!lOnly(pOther.Slots() + i, pParam.mOnlyInOther, lPendingOther, pOther.Slots()[i].GetRange().GetLast())) {
            return false;
        }
        int lAfter = lNext(pOther, i + 1);
        if (lAfter < pOther.GetSlotCount()) lPendingOther = pOther.Slots()[lAfter].GetFirstUnit();
    }
    return true;
}

namespace {

bool SameSet(KBitSet const* pA, KBitSet const& pB, bool pSameTable) {
    return pA == &pB || pSameTable;
}

}  // namespace

void KBitSet::And(KBitSet const& pOther) {
    if (SameSet(this, pOther, mTable && mTable == pOther.mTable) || GetCountOfSetBits() == 0) return;
    if (pOther.GetCountOfSetBits() == 0) {
        Clear();
        return;
    }
    mCachedCount = -1;
    // Units only in this set are filled with 0, in shared units the AND is taken, and units only
    // in the other set add nothing.
    KXFESPParam lParam = {&KBitSegment::FillWith, nullptr, &KBitSegment::IntersectionAnd, this, 0};
    ForEachSegmentPair(pOther, lParam);
}

void KBitSet::AndNot(KBitSet const& pOther) {
    if (SameSet(this, pOther, mTable && mTable == pOther.mTable)) {
        Clear();
        return;
    }
    if (GetCountOfSetBits() == 0 || pOther.GetCountOfSetBits() == 0) return;
    mCachedCount = -1;
    // ANDing with all ones leaves the units held only by this set as they are, without a copy.
    KXFESPParam lParam = {&KBitSegment::AndWith, nullptr, &KBitSegment::IntersectionAndNot, this, 0xFFFFFFFFu};
    ForEachSegmentPair(pOther, lParam);
}

void KBitSet::Or(KBitSet const& pOther) {
    if (SameSet(this, pOther, mTable && mTable == pOther.mTable) || pOther.GetCountOfSetBits() == 0) return;
    mCachedCount = -1;
    for (int i = 0; i < pOther.GetSlotCount(); ++i) {
        // Room is made first for each range of the other set, so the walk below finds its units in
        // both sets and needs no callback for units only there.
        if (!pOther.Slots()[i].IsEmpty()) GuarantySegment(pOther.Slots()[i].GetRange());
    }
    KXFESPParam lParam = {nullptr, nullptr, &KBitSegment::IntersectionOr, this, 0};
    ForEachSegmentPair(pOther, lParam);
}

void KBitSet::Xor(KBitSet const& pOther) {
    if (SameSet(this, pOther, mTable && mTable == pOther.mTable)) {
        Clear();
        return;
    }
    if (pOther.GetCountOfSetBits() == 0) return;
    mCachedCount = -1;
    for (int i = 0; i < pOther.GetSlotCount(); ++i) {
        // As in Or; the fresh units are zero, and 0 ^ x gives x.
        if (!pOther.Slots()[i].IsEmpty()) GuarantySegment(pOther.Slots()[i].GetRange());
    }
    KXFESPParam lParam = {nullptr, nullptr, &KBitSegment::IntersectionXor, this, 0};
    ForEachSegmentPair(pOther, lParam);
}

void KBitSet::ApplyOp(kBitwiseOperation pOperation, KBitSet const& pOther) {
    switch (pOperation) {
        case kAnd: And(pOther); break;
        case kAndNot: AndNot(pOther); break;
        case kOr: Or(pOther); break;
        case kXor: Xor(pOther); break;
        default: break;
    }
}

// ---------------------------------------------------------------------------
// Visits

namespace KBitSetForEachImpl {

// Calls pCallback for the segment's bits in ascending order, or only for those equal to *pWhich,
// until it returns false. A start below the segment begins at its first bit. An end inside the
// segment is widened to its whole unit: with 32 bits to a unit, 40 lets the visit reach bit 63.
template <class F>
bool SegmentFEB(KBitSet::KBitSegment& pSegment, F& pCallback, void* pData, int* pStart, int* pEnd, bool* pWhich) {
    if (pSegment.IsEmpty()) return true;
    // Kept in 64 bits, so that stepping past bit 2^31 - 1 does not overflow.
    int64_t lFirstBit = int64_t(pSegment.GetFirstUnit()) << KBitSet::kUnitPowerOf2;
    int64_t lLastBit = (int64_t(pSegment.GetRange().GetLast()) << KBitSet::kUnitPowerOf2) + kUnitBits - 1;
    int64_t lBit = pStart && *pStart >= lFirstBit ? *pStart : lFirstBit;
    int64_t lStop = lLastBit;
    if (pEnd && *pEnd >= lFirstBit && *pEnd <= lLastBit) lStop = ((int64_t(*pEnd) >> KBitSet::kUnitPowerOf2) << KBitSet::kUnitPowerOf2) + kUnitBits - 1;
    uint32_t const* lUnits = pSegment.GetUnits() - pSegment.GetFirstUnit();
    while (lBit <= lStop) {
        uint32_t lUnit = lUnits[lBit >> KBitSet::kUnitPowerOf2];
        // Whole units without a matching bit are passed over at once.
        if (pWhich && (*pWhich ? lUnit == 0 : lUnit == 0xFFFFFFFFu)) {
            lBit = ((lBit >> KBitSet::kUnitPowerOf2) + 1) << KBitSet::kUnitPowerOf2;
            continue;
        }
        bool lValue = (lUnit >> (lBit & (kUnitBits - 1))) & 1u;
        if (!pWhich || lValue == *pWhich) {
            if (!pCallback(static_cast<int>(lBit), lValue, pData)) return false;
        }
        ++lBit;
    }
    return true;
}

// Visits the set as one continuous row of bits up to the end of its last segment, reporting gaps
// as unset bits unless only set ones are wanted. With 32 bits to a unit, a single segment on unit
// 2 gives 64 unset bits, then its own 32. Returns false as soon as the callback does.
template <class F>
bool FEB(KBitSet& pSet, F& pCallback, void* pData, int* pStart, int* pEnd, bool* pWhich) {
    bool lGaps = !pWhich || !*pWhich;
    int64_t lPosition = pStart && *pStart > 0 ? *pStart : 0;
    bool lResult = true;
    for (int i = 0; lResult && i < pSet.GetSlotCount(); ++i) {
        KBitSet::KBitSegment* lSegment = pSet.GetSlot(i);
        if (lSegment->IsEmpty()) continue;
        int64_t lFirstBit = int64_t(lSegment->GetFirstUnit()) << KBitSet::kUnitPowerOf2;
        int64_t lLastBit = (int64_t(lSegment->GetRange().GetLast()) << KBitSet::kUnitPowerOf2) + kUnitBits - 1;
        if (lLastBit < lPosition) continue;
        if (lGaps) {
            // An end also bounds the gap before a far segment.
            int64_t lGapEnd = pEnd ? std::min<int64_t>(lFirstBit, *pEnd) : lFirstBit;
            for (; lResult && lPosition < lGapEnd; ++lPosition) {
                lResult = pCallback(static_cast<int>(lPosition), false, pData);
            }
            if (!lResult) break;
            if (pEnd && lPosition >= *pEnd && lPosition < lFirstBit) break;
        }
        int lFrom = static_cast<int>(lPosition);
        lResult = SegmentFEB(*lSegment, pCallback, pData, &lFrom, pEnd, pWhich);
        lPosition = lLastBit + 1;
        if (pEnd && lPosition >= *pEnd) break;
    }
    return lResult;
}

template bool FEB<BitCallback>(KBitSet&, BitCallback&, void*, int*, int*, bool*);
template bool SegmentFEB<BitCallback>(KBitSet::KBitSegment&, BitCallback&, void*, int*, int*, bool*);
template bool SegmentFEB<KFindNextSetBit>(KBitSet::KBitSegment&, KFindNextSetBit&, void*, int*, int*, bool*);

}  // namespace KBitSetForEachImpl

// Finds the next bit equal to *pWhich, set or unset. False means found, with the bit in pBit, as
// for a stopped visit; true means none, with pBit at -1. A gap answers at once with its first
// position instead of bit by bit.
bool KBitSet::ForEachBit_FindNextSetBit(int& pBit, void*, int* pStart, int* pEnd, bool* pWhich) {
    pBit = -1;
    bool lGaps = !pWhich || !*pWhich;
    int64_t lPosition = pStart && *pStart > 0 ? *pStart : 0;
    for (int i = 0; i < GetSlotCount(); ++i) {
        KBitSegment* lSegment = Slots() + i;
        if (lSegment->IsEmpty()) continue;
        int64_t lFirstBit = int64_t(lSegment->GetFirstUnit()) << kUnitPowerOf2;
        int64_t lLastBit = (int64_t(lSegment->GetRange().GetLast()) << kUnitPowerOf2) + kUnitBits - 1;
        if (lLastBit < lPosition) continue;
        if (lGaps && lPosition < lFirstBit) {
            if (pEnd && lPosition >= *pEnd) return true;
            pBit = static_cast<int>(lPosition);  // bits outside segments are unset
            return false;
        }
        KFindNextSetBit lFinder;
        int lFrom = static_cast<int>(lPosition);
        if (!KBitSetForEachImpl::SegmentFEB(*lSegment, lFinder, nullptr, &lFrom, pEnd, pWhich)) {
            pBit = lFinder.mBit;
            return false;
        }
        lPosition = lLastBit + 1;
        if (pEnd && lPosition >= *pEnd) break;
    }
    return true;
}

// Returns false to stop at the first unset bit; pData, if given, is the int that receives its
// number.
bool KBitSetFindFirstUnsetBit(int pBit, bool pValue, void* pData) {
    if (pValue) return true;
    if (pData) *static_cast<int*>(pData) = pBit;
    return false;
}

bool KBitSet::ForEachBit_FindFirstUnsetBit(void* pData, int* pStart, int* pEnd, bool* pWhich) {
    KBitSetForEachImpl::BitCallback lCallback = &KBitSetFindFirstUnsetBit;
    return KBitSetForEachImpl::FEB(*this, lCallback, pData, pStart, pEnd, pWhich);
}

bool KBitSet::PrintBit(int, bool pValue, void* pData) {
    if (pData) *static_cast<KString*>(pData) += pValue ? "1" : "0";
    return true;
}

bool KBitSet::ForEachBit_PrintBit(void* pData, int* pStart, int* pEnd, bool* pWhich) {
    KBitSetForEachImpl::BitCallback lCallback = &KBitSet::PrintBit;
    return KBitSetForEachImpl::FEB(*this, lCallback, pData, pStart, pEnd, pWhich);
}

void KBitSet::PrintStatistics(KString& pText) const {
    int64_t lMemory = 0;
    if (mTable) {
        // A nominal size, not the bytes taken from the pool: four per slot, plus four per unit and
        // 12 of header for each segment. Two slots and one segment of 8 units give 28 + 44 = 72.
        lMemory = 8 + (int64_t(mTable->mSlotCount) + 3) * 4;
        for (int i = 0; i < mTable->mSlotCount; ++i) {
            if (!Slots()[i].IsEmpty()) lMemory += int64_t(Slots()[i].GetUnitCount()) * 4 + 12;
        }
    }
    char lLine[160];
    std::snprintf(lLine, sizeof(lLine), "this:%p, SegmentsCount:%d, BitsCount:%d, MemUsage:%d bytes",
                  static_cast<void const*>(this), GetSlotCount(), GetCountOfSetBits(),
                  static_cast<int>(std::min<int64_t>(lMemory, 0x7FFFFFFF)));
    pText += lLine;
}

void KBitSet::Print(KString& pText) const {
    PrintStatistics(pText);
    pText += " {\n";
    // The cast is for the visit's non-const signature; PrintBit only appends to the text. With no
    // range given, output runs from bit 0 to the end of the last segment.
    const_cast<KBitSet*>(this)->ForEachBit_PrintBit(&pText, nullptr, nullptr, nullptr);
    pText += "\n}";
}
