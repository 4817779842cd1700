/*
 * Keeps an animation curve's keys in time order, in fixed-size blocks, and tells registered
 * callbacks about changes. A short curve lives in one growing allocation, the lone block; past one
 * block, mBlocks becomes a table of block pointers, and KeyShrink can turn it back. InitBuffers
 * makes the room, KeyFind locates a time, and KeyAdd joins both with a shift of the later keys.
 * Changes gather in mEvent until Deliver sends them, at once or when a KeyModifyBegin and
 * KeyModifyEnd pair closes.
 */
#include "curves/kfcurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kernel/containers/kslotpool.h"

KTime KFCurve::sTimeEpsilon = KTime(0);
// Shared by all curves. It counts nominal sizes, whole blocks and a table grown by groups, so it
// can differ from the bytes really allocated.
int64_t KFCurve::sRecordingMemory = 0;

namespace {

constexpr unsigned int kBlockBytes = KFCurve::kKeysPerBlock * sizeof(KFCurveKey);
// Largest key count the 32-bit count and capacity fields can address.
constexpr int kMaxKeys = 0x7FFFFFFF - KFCurve::kKeysPerGroup;

}  // namespace

// ---------------------------------------------------------------- memory

void* KFCurve::WatchMalloc(unsigned int pSize) {
    void* lBlock = StorageAlloc(pSize);
    if (lBlock) sRecordingMemory += pSize;
    return lBlock;
}

// The size must be the one counted when the block was made, since the block itself does not record
// it.
void KFCurve::WatchFree(void* pBlock, unsigned int pSize) {
    if (!pBlock) return;
    sRecordingMemory -= pSize;
    std::free(pBlock);
}

// ---------------------------------------------------------------- lifetime

KFCurve::KFCurve()
    : mColor{1.0f, 1.0f, 1.0f}, mValue(0.0f), mUpdateId(0), mCallbackEnable(true), mEventRecording(true),
      mSelected(false), mLoneRoom(0), mBlocks(nullptr), mKeyCount(0), mCapacity(0), mLastBlock(-1), mTableAllocated(0),
      mPreExtrapolation(KFCURVE_EXTRAPOLATION_CONST), mPreExtrapolationCount(0),
      mPostExtrapolation(KFCURVE_EXTRAPOLATION_CONST), mPostExtrapolationCount(0), mWasData(0), mLastFound(0),
      mRare(nullptr) {
    // A static, set to the same value by each constructor; it reads zero until the first curve
    // exists.
    sTimeEpsilon.SetSecondDouble(0.00001);
}

// Callbacks are forced on after the keys are gone, so the destroy event goes out even inside an
// open KeyModifyBegin. A key event held back until then travels in the same record.
KFCurve::~KFCurve() {
    KeyClear();
    mCallbackEnable = true;
    mEventRecording = true;
    CallbackAddEvent(KFCURVEEVENT_DESTROY, -1);
    // A callback may have destroyed the curve inside a delivery: the open
    // deliveries stop once this returns.
    if (!mRare) return;
    for (Delivery* lDelivery = mRare->mDelivery; lDelivery; lDelivery = lDelivery->mOuter) lDelivery->mAlive = false;
    // The list grew through realloc, so it is released with free, while the Rare around it came
    // from new.
    std::free(mRare->mCallbackList);
    delete mRare;
}

// Registrations, open deliveries and the candidate live in this side object, made at first need
// and freed by the destructor.
KFCurve::Rare& KFCurve::MadeRare() {
    if (!mRare) mRare = new Rare;
    return *mRare;
}

void KFCurve::PutCandidate(KTime pTime, float pValue) {
    // With no side object there is no candidate to overwrite, so an infinite time does not
    // allocate one.
    if (!mRare && pTime == KTime(KTime::kInfinite)) return;
    Rare& lRare = MadeRare();
    lRare.mCandidateTime = pTime;
    lRare.mCandidateValue = pValue;
}

void KFCurve::Destroy(int) { delete this; }

KSLOTPOOL_CLASS_OPERATORS_IMPLEMENT(KFCurve)

KFCurve* KFCurveCreate() { return new KFCurve; }

// ---------------------------------------------------------------- attributes

void KFCurve::SetValue(float pValue) {
    mValue = pValue;
    // False means a callback destroyed the curve; touching mUpdateId then would write to freed
    // memory.
    if (ReportEvent(KFCURVEEVENT_VALUE, -1)) ++mUpdateId;
}

void KFCurve::SetColor(float const* pColor) {
    if (!pColor) return;
    mColor[0] = pColor[0];
    mColor[1] = pColor[1];
    mColor[2] = pColor[2];
}

// Extrapolation changes what the curve yields outside its keys, so it is reported as a key event,
// with index -1 because no single key changed. The three setters below do the same.
void KFCurve::SetPreExtrapolation(unsigned int pMode) {
    mPreExtrapolation = pMode;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

void KFCurve::SetPreExtrapolationCount(unsigned int pCount) {
    mPreExtrapolationCount = pCount;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

void KFCurve::SetPostExtrapolation(unsigned int pMode) {
    mPostExtrapolation = pMode;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

void KFCurve::SetPostExtrapolationCount(unsigned int pCount) {
    mPostExtrapolationCount = pCount;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

// ---------------------------------------------------------------- storage

namespace {

// The head of a lone block, its pointer to the keys, padded to their alignment.
constexpr size_t kLoneHead =
    (sizeof(KFCurveKey*) + alignof(KFCurveKey) - 1) / alignof(KFCurveKey) * alignof(KFCurveKey);
// Signed, so that CountTable subtracts when the slot count falls.
constexpr int64_t kSlotBytes = (int64_t)sizeof(KFCurveKey*);

// Table pointers for that many blocks: doubled from two, never more than
// the capacity addresses.
int TableRoomFor(int pBlocks, int pSlots) {
    // Five blocks step 2, 4, 8: with 16 slots the room is 8, with 6 slots it is cut to 6. Callers
    // pass at least as many slots as blocks.
    int lRoom = 2;
    while (lRoom < pBlocks) lRoom *= 2;
    return lRoom < pSlots ? lRoom : pSlots;
}

// One extra pointer's place holds the room itself.
size_t TableBytes(int pRoom) { return ((size_t)pRoom + 1) * sizeof(KFCurveKey*); }

// A table's allocation starts with its room; the pointers follow.
KFCurveKey** TableIn(void* pStore, int pRoom) {
    static_assert(sizeof(uintptr_t) == sizeof(KFCurveKey*), "the room takes one pointer's place");
    *static_cast<uintptr_t*>(pStore) = (uintptr_t)pRoom;
    return reinterpret_cast<KFCurveKey**>(static_cast<uintptr_t*>(pStore) + 1);
}

// The inverse of TableIn. Free and realloc need this address, because mBlocks points one place
// past the start of the allocation.
void* TableStore(KFCurveKey** pTable) { return reinterpret_cast<uintptr_t*>(pTable) - 1; }

}  // namespace

// A hook asked before each allocation made through the two functions below; returning true makes
// the request fail as if memory had run out.
bool (*KFCurve::sRefuseStorage)(size_t) = nullptr;

// Zeroed memory matters: a null table entry means there is no block, and unused key slots are
// expected to read as zero.
void* KFCurve::StorageAlloc(size_t pBytes) {
    if (sRefuseStorage && sRefuseStorage(pBytes)) return nullptr;
    return std::calloc(1, pBytes);
}

// Added bytes are not cleared, so callers clear them. On failure the old allocation stays valid
// and still belongs to the caller.
void* KFCurve::StorageRealloc(void* pBlock, size_t pBytes) {
    if (sRefuseStorage && sRefuseStorage(pBytes)) return nullptr;
    return std::realloc(pBlock, pBytes);
}

void KFCurve::CountTable(int pSlots) {
    sRecordingMemory += (pSlots - mTableAllocated) * kSlotBytes;
    mTableAllocated = pSlots;
}

// Needs a curve without a table and at most kKeysPerBlock keys. Appending one key at a time gives
// rooms of 1, 2, 4 and so on, until the cap of one block.
bool KFCurve::GrowLoneBlock(int pKeyCount) {
    int lRoom = mLoneRoom;
    if (pKeyCount <= lRoom) return true;
    int lNew = std::min(std::max(pKeyCount, 2 * lRoom), (int)kKeysPerBlock);
    size_t lBytes = kLoneHead + (size_t)lNew * sizeof(KFCurveKey);
    void* lStore = mBlocks ? StorageRealloc(mBlocks, lBytes) : StorageAlloc(lBytes);
    if (!lStore) return false;
    // Slots beyond the old room read as zero, as in a whole block.
    KFCurveKey* lKeys = (KFCurveKey*)((char*)lStore + kLoneHead);
    std::memset((void*)(lKeys + lRoom), 0, (size_t)(lNew - lRoom) * sizeof(KFCurveKey));
    mBlocks = (KFCurveKey**)lStore;
    // The allocation may have moved, and the pointer in its head still names the old place.
    mBlocks[0] = lKeys;
    mLoneRoom = (uint8_t)lNew;
    return true;
}

// Both allocations are made before anything is changed, so a failure leaves the lone block in use.
// The lone block's keys become block 0, which is why mLastBlock needs no change.
bool KFCurve::MakeTable(int pBlocks, int pCapacity) {
    int lRoom = TableRoomFor(pBlocks, pCapacity / kKeysPerBlock);
    void* lStore = StorageAlloc(TableBytes(lRoom));
    if (!lStore) return false;
    KFCurveKey** lTable = TableIn(lStore, lRoom);
    if (mLoneRoom) {
        // Not through WatchMalloc: the lone block was already counted as a whole one, and counting
        // again would double it.
        KFCurveKey* lBlock = (KFCurveKey*)StorageAlloc(kBlockBytes);
        if (!lBlock) {
            std::free(lStore);
            return false;
        }
        std::memcpy((void*)lBlock, mBlocks[0], (size_t)mLoneRoom * sizeof(KFCurveKey));
        // The keys share this allocation with their head, so it can go only after the copy.
        std::free(mBlocks);
        lTable[0] = lBlock;
        mLoneRoom = 0;
    }
    mBlocks = lTable;
    return true;
}

bool KFCurve::GrowTable(int pBlocks, int pCapacity) {
    int lRoom = TableRoom();
    if (pBlocks <= lRoom) return true;
    int lNew = TableRoomFor(pBlocks, pCapacity / kKeysPerBlock);
    void* lStore = StorageRealloc(TableStore(mBlocks), TableBytes(lNew));
    if (!lStore) return false;
    mBlocks = TableIn(lStore, lNew);
    // Realloc leaves the new entries undefined, and a stray value would pass for a block.
    std::memset((void*)(mBlocks + lRoom), 0, (size_t)(lNew - lRoom) * sizeof(KFCurveKey*));
    return true;
}

// Expects that only block 0 is left, as KeyShrink sees to before the call. If memory is refused,
// the one-block table stays, which is equally valid. The counted bytes do not change, as a lone
// block counts like a whole one.
void KFCurve::LeaveTable() {
    void* lStore = StorageAlloc(kLoneHead + kBlockBytes);
    if (!lStore) return;
    KFCurveKey* lKeys = (KFCurveKey*)((char*)lStore + kLoneHead);
    std::memcpy((void*)lKeys, mBlocks[0], kBlockBytes);
    std::free(mBlocks[0]);
    std::free(TableStore(mBlocks));
    mBlocks = (KFCurveKey**)lStore;
    mBlocks[0] = lKeys;
    mLoneRoom = (uint8_t)kKeysPerBlock;
}

// Leaves mKeyCount alone, so a caller must have it at zero or set it to zero next.
void KFCurve::ReleaseStorage() {
    if (mLoneRoom) {
        // Counted as a whole block, whatever its room.
        WatchFree(mBlocks, kBlockBytes);
    } else if (mBlocks) {
        int lEnd = std::min(TableSlots(), TableRoom());
        // Entries without a block are null, which WatchFree skips without lowering the count.
        for (int i = 0; i < lEnd; ++i) WatchFree(mBlocks[i], kBlockBytes);
        std::free(TableStore(mBlocks));
    }
    sRecordingMemory -= mTableAllocated * kSlotBytes;
    mBlocks = nullptr;
    mLoneRoom = 0;
    mTableAllocated = 0;
    mCapacity = 0;
    mLastBlock = -1;
}

void KFCurve::AllocateBlocks(int pUpToBlock) {
    int lEnd = std::min(TableSlots(), TableRoom());
    if (pUpToBlock >= lEnd) pUpToBlock = lEnd - 1;
    while (mLastBlock < pUpToBlock) {
        KFCurveKey* lBlock = (KFCurveKey*)WatchMalloc(kBlockBytes);
        if (!lBlock) return;
        // mLastBlock moves only once a block exists, so running out of memory midway still leaves
        // an unbroken run of blocks from 0.
        mBlocks[++mLastBlock] = lBlock;
    }
}

// Reserves storage for that many keys without changing mKeyCount. It returns nothing, so callers
// compare KeyRoom with what they need afterwards. A count of zero or beyond kMaxKeys only drops
// the candidate.
void KFCurve::InitBuffers(int pKeyCount) {
    InvalidateCandidate();
    if (pKeyCount <= 0 || pKeyCount > kMaxKeys) return;
    // The counted table grows geometrically, as appending once needed it
    // to stay linear; the capacity still rises one group of 2048 keys at a
    // time.
    int lCapacity = mCapacity, lSlots = mTableAllocated;
    if (mCapacity < pKeyCount) {
        // Rounds up: 2049 keys need 2 groups, a capacity of 4096.
        int lGroups = (pKeyCount + kKeysPerGroup - 1) / kKeysPerGroup;
        lCapacity = lGroups * kKeysPerGroup;
        int lNeeded = lGroups * kBlocksPerGroup;
        if (lNeeded > mTableAllocated) {
            // Half as much again, rounded up to whole groups: from 4 groups, a need of 5 gives 6.
            // This feeds only the memory count; the real table is sized by TableRoomFor.
            int lAllocate = mTableAllocated + mTableAllocated / 2;
            lAllocate = (lAllocate + kBlocksPerGroup - 1) / kBlocksPerGroup * kBlocksPerGroup;
            if (lAllocate < lNeeded || lAllocate > kMaxKeys / kKeysPerBlock + kBlocksPerGroup) lAllocate = lNeeded;
            lSlots = lAllocate;
        }
    }
    if (pKeyCount <= kKeysPerBlock && !HasTable()) {
        // One block serves: no table. Counted as a whole block in a whole
        // table once the storage is there; out of memory leaves all as it was.
        if (!GrowLoneBlock(pKeyCount)) return;
        CountTable(lSlots);
        mCapacity = lCapacity;
        // The first lone block becomes block 0 and is counted once; later growth of it adds
        // nothing.
        if (mLastBlock < 0) {
            mLastBlock = 0;
            sRecordingMemory += kBlockBytes;
        }
        return;
    }
    int lBlocks = (pKeyCount - 1) / kKeysPerBlock + 1;
    bool lRoom = HasTable() ? GrowTable(lBlocks, lCapacity) : MakeTable(lBlocks, lCapacity);
    if (!lRoom) return;  // out of memory: unchanged
    CountTable(lSlots);
    mCapacity = lCapacity;
    // This may stop short when memory runs out, with mCapacity already raised, so capacity alone
    // does not prove that a key has storage.
    AllocateBlocks(lBlocks - 1);
}

// The switch is a plain flag, not a counter: pairs do not nest, and the first KeyModifyEnd turns
// delivery on again.
void KFCurve::KeyModifyBegin() { CallbackEnable(false); }

void KFCurve::KeyModifyBegin(int pKeyCount) {
    CallbackEnable(false);
    InitBuffers(pKeyCount);
}

// The update id rises even with no event recorded, which covers keys written directly through
// their pointers. Enabling comes last because it may deliver, and a callback may destroy the
// curve.
void KFCurve::KeyModifyEnd() {
    ++mUpdateId;
    InvalidateCandidate();
    CallbackEnable(true);
}

void KFCurve::KeyModifyEnd(int pKeyCount) {
    InvalidateCandidate();
    ++mUpdateId;
    if (pKeyCount < 0) pKeyCount = 0;
    // A count beyond what was reserved gets its storage now instead of
    // leaving keys without a block.
    InitBuffers(pKeyCount);
    // When memory was refused, the count falls back to the keys that do have storage.
    if (pKeyCount > KeyRoom()) pKeyCount = KeyRoom();
    // Set before callbacks are enabled, so that they see the final count.
    mKeyCount = pKeyCount;
    CallbackEnable(true);
}

void KFCurve::KeyShrink() {
    if (!mBlocks) return;
    if (mKeyCount == 0) {
        ReleaseStorage();
        return;
    }
    // The block holding the last key; the blocks after it can go.
    int lKeep = (mKeyCount - 1) / kKeysPerBlock;
    if (HasTable()) {
        int lEnd = std::min(TableSlots(), TableRoom());
        for (int i = lKeep + 1; i < lEnd; ++i) {
            WatchFree(mBlocks[i], kBlockBytes);
            mBlocks[i] = nullptr;
        }
    }
    if (mLastBlock > lKeep) mLastBlock = lKeep;
    // One spare group is tolerated. With 3000 keys a capacity of 4096 stays (2 groups against a
    // limit of 2), while 6144 drops to 4096.
    if (mCapacity / kKeysPerGroup > mKeyCount / kKeysPerGroup + 1) {
        int lGroups = (mKeyCount + kKeysPerGroup - 1) / kKeysPerGroup;
        CountTable(lGroups * kBlocksPerGroup);
        mCapacity = lGroups * kKeysPerGroup;
    }
    if (!HasTable()) return;
    if (lKeep == 0) {
        LeaveTable();
        return;
    }
    // The table down to the blocks kept; as it is when that fails.
    int lRoom = TableRoomFor(lKeep + 1, TableSlots());
    if (lRoom < TableRoom()) {
        void* lStore = StorageRealloc(TableStore(mBlocks), TableBytes(lRoom));
        if (lStore) mBlocks = TableIn(lStore, lRoom);
    }
}

// Storage and count are gone before the event, so callbacks see an empty curve. Value, colour and
// extrapolation are kept.
void KFCurve::KeyClear() {
    InvalidateCandidate();
    ReleaseStorage();
    mKeyCount = 0;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

// Tests the storage rules: no storage means no keys and no last block; a lone block is block 0 and
// has room for each key; a table holds blocks without a gap up to the last one needed or
// allocated, and none beyond.
bool KFCurve::CheckCurve() const {
    if (!mBlocks) return mLastBlock == -1 && mKeyCount == 0;
    if (mLastBlock == -1) return false;
    if (mLoneRoom) return mLastBlock == 0 && mKeyCount <= mLoneRoom && mBlocks[0];
    int lNeeded = (mKeyCount - 1) / kKeysPerBlock;
    int lRoom = TableRoom();
    for (int i = 0; i < TableSlots(); ++i) {
        bool lMustHold = i <= lNeeded || i <= mLastBlock;
        if (lMustHold != (i < lRoom && mBlocks[i] != nullptr)) return false;
    }
    return true;
}

void KFCurve::ShiftKeysUp(int pIndex) {
    // Keys [pIndex, count) move to [pIndex + 1, count]; storage for key
    // `count` exists already.
    int lLast = mKeyCount;
    int lFirstBlock = pIndex / kKeysPerBlock;
    int lLastBlock = lLast / kKeysPerBlock;
    // Works from the last block down so that no key is overwritten before it has moved. If a block
    // held 4 keys, inserting at 2 among 6 would move keys 4 and 5 up within block 1, carry key 3
    // into its slot 0, then move key 2 to slot 3.
    for (int b = lLastBlock; b > lFirstBlock; --b) {
        KFCurveKey* lBlock = mBlocks[b];
        int lTop = b == lLastBlock ? lLast % kKeysPerBlock : kKeysPerBlock - 1;
        std::memmove(lBlock + 1, lBlock, (size_t)lTop * sizeof(KFCurveKey));
        lBlock[0] = mBlocks[b - 1][kKeysPerBlock - 1];
    }
    KFCurveKey* lBlock = mBlocks[lFirstBlock];
    int lSlot = pIndex % kKeysPerBlock;
    int lTop = lFirstBlock == lLastBlock ? lLast % kKeysPerBlock : kKeysPerBlock - 1;
    std::memmove(lBlock + lSlot + 1, lBlock + lSlot, (size_t)(lTop - lSlot) * sizeof(KFCurveKey));
}

// Runs from the first block up, the reverse of ShiftKeysUp, filling each block's last slot from
// the next block's first. The count is not lowered here.
void KFCurve::ShiftKeysDown(int pIndex) {
    // Keys (pIndex, count) move to [pIndex, count - 1); the old last slot keeps its copy.
    int lLast = mKeyCount - 1;
    int lFirstBlock = pIndex / kKeysPerBlock;
    int lLastBlock = lLast / kKeysPerBlock;
    KFCurveKey* lBlock = mBlocks[lFirstBlock];
    int lSlot = pIndex % kKeysPerBlock;
    int lTop = lFirstBlock == lLastBlock ? lLast % kKeysPerBlock : kKeysPerBlock - 1;
    std::memmove(lBlock + lSlot, lBlock + lSlot + 1, (size_t)(lTop - lSlot) * sizeof(KFCurveKey));
    for (int b = lFirstBlock + 1; b <= lLastBlock; ++b) {
        mBlocks[b - 1][kKeysPerBlock - 1] = mBlocks[b][0];
        lBlock = mBlocks[b];
        lTop = b == lLastBlock ? lLast % kKeysPerBlock : kKeysPerBlock - 1;
        std::memmove(lBlock, lBlock + 1, (size_t)lTop * sizeof(KFCurveKey));
    }
}

// ---------------------------------------------------------------- one key

int KFCurve::KeySet(int pIndex, KFCurveKey& pKey) {
    // Returns 0 when stored, 1 when refused. The new time must lie strictly between the
    // neighbours' times, because KeyFind depends on rising times: between keys at 1 s and 3 s, 2 s
    // is taken and 3 s is refused.
    InvalidateCandidate();
    if (pIndex < 0 || pIndex >= mKeyCount) return 1;
    if (pIndex > 0 && pKey.GetTime() <= KeyGetPtr(pIndex - 1)->GetTime()) return 1;
    if (pIndex < mKeyCount - 1 && pKey.GetTime() >= KeyGetPtr(pIndex + 1)->GetTime()) return 1;
    *KeyGetPtr(pIndex) = pKey;
    CallbackAddEvent(KFCURVEEVENT_KEY, pIndex);
    return 0;
}

// Returns the key's index, or -1 with no key added. The caller's key is changed too: its time
// becomes pTime.
int KFCurve::KeyAdd(KTime pTime, KFCurveKey& pKey, int* pLast) {
    if (mKeyCount >= kMaxKeys) return -1;
    InitBuffers(mKeyCount + 1);
    InvalidateCandidate();
    if (mCapacity <= mKeyCount || KeyRoom() <= mKeyCount) return -1;  // out of memory
    int lIndex = 0;
    if (mKeyCount > 0) {
        double lFound = KeyFind(pTime, pLast);
        // A whole number means a key already sits at this time; it is replaced, so no two keys
        // share a time.
        if (lFound >= 0.0 && lFound == std::floor(lFound)) {
            pKey.SetTime(pTime);
            KeySet((int)lFound, pKey);
            return (int)lFound;
        }
        // The ceiling is the insertion place: 2.4 gives 3, -0.5 gives 0, and 4.5 past the last of
        // five keys gives 5, an append.
        lIndex = (int)std::ceil(lFound);
    }
    ShiftKeysUp(lIndex);
    ++mKeyCount;
    pKey.SetTime(pTime);
    *KeyGetPtr(lIndex) = pKey;
    if (pLast) *pLast = lIndex;
    ++mUpdateId;
    // The last use of the curve in this method, as a callback may destroy it; the index returned
    // is a local.
    CallbackAddEvent(KFCURVEEVENT_KEY, lIndex);
    return lIndex;
}

// Skips the search, the shift and the event. Times are not checked, so the caller must pass one
// later than the last key's for KeyFind to keep working.
int KFCurve::KeyAppendFast(KTime pTime, float pValue) {
    if (mKeyCount >= kMaxKeys) return -1;
    InitBuffers(mKeyCount + 1);
    if (KeyRoom() <= mKeyCount) return -1;  // out of memory
    KFCurveKey* lKey = KeyGetPtr(mKeyCount);
    ++mKeyCount;
    // The slot may still hold the copy of an old key, left by ShiftKeysDown or a lowered count.
    lKey->Init();
    lKey->Set(pTime, pValue, KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_AUTO, 0.0f, 0.0f, KFCURVE_WEIGHTED_NONE,
              KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_WEIGHT, KFCURVE_DEFAULT_VELOCITY, KFCURVE_DEFAULT_VELOCITY);
    ++mUpdateId;
    InvalidateCandidate();
    return mKeyCount - 1;
}

namespace {

// Window of keys stepped through one by one before a binary search takes
// over: a hint from a nearby call finds its key within it.
constexpr int kLinearSteps = 4;

// In [0, 1] on any ordered curve; keys written out of order through the bulk
// protocol (equal times give 0 / 0) must not push the index off its segment.
double Fraction(KTime pTime, KTime pBefore, KTime pAfter) {
    double lFraction = (pTime - pBefore).GetSecondDouble() / (pAfter - pBefore).GetSecondDouble();
    // Written as a negation so that the NaN from 0 / 0 lands here along with negative values.
    if (!(lFraction >= 0.0)) return 0.0;
    return lFraction > 1.0 ? 1.0 : lFraction;
}

}  // namespace

// Expects a time before key pStart. From 10, it steps through keys 9 to 6; if key 5 is still too
// late, it halves the range below.
double KFCurve::KeyFindBackward(KTime pTime, int pStart, int* pHint) {
    // The last key before pStart at or before the time.
    int j = pStart - 1;
    int lStop = pStart - kLinearSteps;
    while (j >= 0 && j >= lStop && KeyGetPtr(j)->GetTime() > pTime) --j;
    if (j >= 0 && KeyGetPtr(j)->GetTime() > pTime) {
        int lLow = 0, lHigh = j;  // answer in [-1, j)
        while (lLow < lHigh) {
            int lMid = lLow + (lHigh - lLow) / 2;
            if (KeyGetPtr(lMid)->GetTime() <= pTime) lLow = lMid + 1;
            else lHigh = lMid;
        }
        // lLow has become the number of keys at or before the time, so the last of them is one
        // less; -1 means there is none.
        j = lLow - 1;
    }
    if (j < 0) {
        *pHint = 0;
        return -0.5;
    }
    *pHint = j;
    // With key 2 at 1 s and key 3 at 3 s, 1.5 s gives 2.25.
    return j + Fraction(pTime, KeyGetPtr(j)->GetTime(), KeyGetPtr(j + 1)->GetTime());
}

// The mirror of KeyFindBackward, for a time after key pStart. Landing exactly on key j gives a
// fraction of 1, hence the whole number j.
double KFCurve::KeyFindForward(KTime pTime, int pStart, int* pHint) {
    // The first key after pStart at or after the time.
    int j = pStart + 1;
    int lStop = pStart + kLinearSteps;
    while (j < mKeyCount && j <= lStop && KeyGetPtr(j)->GetTime() < pTime) ++j;
    if (j < mKeyCount && KeyGetPtr(j)->GetTime() < pTime) {
        int lLow = j + 1, lHigh = mKeyCount;  // answer in (j, count]
        while (lLow < lHigh) {
            int lMid = lLow + (lHigh - lLow) / 2;
            if (KeyGetPtr(lMid)->GetTime() < pTime) lLow = lMid + 1;
            else lHigh = lMid;
        }
        j = lLow;
    }
    if (j >= mKeyCount) {
        *pHint = mKeyCount;
        // Half an index past the last key, so its ceiling is the append position. The hint left at
        // the count is clamped by the next KeyFind.
        return mKeyCount - 0.5;
    }
    *pHint = j;
    double lFound = (j - 1) + Fraction(pTime, KeyGetPtr(j - 1)->GetTime(), KeyGetPtr(j)->GetTime());
    return lFound < -0.5 ? -0.5 : lFound;
}

// A whole result is the index of a key at that time, a fractional one lies between two keys, and
// -1.0 means the curve is empty. The search starts at the hint, so calls with nearby times stay
// short.
double KFCurve::KeyFind(KTime pTime, int* pLast) {
    if (mKeyCount == 0) return -1.0;
    int* lHint = pLast ? pLast : &mLastFound;
    int i = *lHint;
    if (i < 0) i = 0;
    // A hint may be stale once keys have been removed, so it is clamped before use.
    if (i > mKeyCount - 1) i = mKeyCount - 1;
    KTime lKeyTime = KeyGetPtr(i)->GetTime();
    if (pTime < lKeyTime) return KeyFindBackward(pTime, i, lHint);
    if (pTime == lKeyTime) {
        *lHint = i;
        return i;
    }
    return KeyFindForward(pTime, i, lHint);
}

// ---------------------------------------------------------------- selection

int KFCurve::KeyGetSelectionCount() const {
    int lCount = 0;
    for (int i = 0; i < mKeyCount; ++i)
        if (KeyGetPtr(i)->GetSelected()) ++lCount;
    return lCount;
}

namespace {

// Only keys whose state really changes count, and none means no event. One change is reported
// alone; several become a single delivery naming the highest and lowest changed index.
void SelectEvery(KFCurve& pCurve, bool pSelect) {
    int lChanged = 0, lHighest = -1, lLowest = -1;
    for (int i = pCurve.KeyGetCount() - 1; i >= 0; --i) {
        KFCurveKey* lKey = pCurve.KeyGetPtr(i);
        if (lKey->GetSelected() == pSelect) continue;
        lKey->SetSelected(pSelect);
        if (lChanged++ == 0) lHighest = i;
        lLowest = i;
    }
    if (lChanged == 1) {
        pCurve.CallbackAddEvent(KFCURVEEVENT_SELECTION, lHighest);
    } else if (lChanged > 1) {
        pCurve.CallbackEnable(false);
        pCurve.CallbackAddEvent(KFCURVEEVENT_SELECTION, lHighest);
        pCurve.CallbackAddEvent(KFCURVEEVENT_SELECTION, lLowest);
        pCurve.KeyModifyEnd();
    }
}

}  // namespace

void KFCurve::KeySelectAll() { SelectEvery(*this, true); }
void KFCurve::KeyUnselectAll() { SelectEvery(*this, false); }

// ---------------------------------------------------------------- callbacks

void KFCurve::CallbackRegister(kFCurveCallback pCallback, void* pObject) {
    // A reference to the stored pointer, so that the block realloc returns is kept. Without memory
    // the callback is simply not registered.
    CallbackList*& lHead = MadeRare().mCallbackList;
    uint32_t const lCount = lHead ? lHead->mCount : 0;
    uint32_t const lRoom = lHead ? lHead->mRoom : 0;
    if (lCount == lRoom) {
        // Room for two at first, then twice as much each time.
        if (lRoom > (UINT32_MAX - sizeof(CallbackList)) / (2 * sizeof(Registration))) return;
        uint32_t const lMore = lRoom ? 2 * lRoom : 2;
        void* lBlock = std::realloc(lHead, sizeof(CallbackList) + lMore * sizeof(Registration));
        if (!lBlock) return;
        bool const lFirst = !lHead;
        lHead = static_cast<CallbackList*>(lBlock);
        // Realloc of null gives uninitialized memory, so the head is filled once, before its
        // fields are used.
        if (lFirst) {
            lHead->mCount = 0;
            lHead->mNextSerial = 0;
            lHead->mChanges = 0;
        }
        lHead->mRoom = lMore;
    }
    CallbackList& lList = *lHead;
    // The same function and object may be registered twice and are then called twice; the serial
    // tells such entries apart.
    lList.Entries()[lList.mCount++] = Registration{pCallback, pObject, lList.mNextSerial++};
    ++lList.mChanges;
}

void KFCurve::CallbackUnregister(kFCurveCallback pCallback, void* pObject) {
    if (!Callbacks()) return;
    CallbackList& lList = *Callbacks();
    Registration* lEntries = lList.Entries();
    // Searches from the end, so among equal registrations the latest goes, and only that one. The
    // others keep their order.
    for (size_t i = lList.mCount; i-- > 0;) {
        if (lEntries[i].mFunction == pCallback && lEntries[i].mObject == pObject) {
            std::copy(lEntries + i + 1, lEntries + lList.mCount, lEntries + i);
            --lList.mCount;
            ++lList.mChanges;
            return;
        }
    }
}

int KFCurve::CallbackEnable(bool pEnable) {
    if (pEnable == mCallbackEnable) return 0;
    mCallbackEnable = pEnable;
    // Sends what was recorded while callbacks were off, as one record. The curve may be gone
    // afterwards, so no member is read after this.
    if (pEnable && mEvent.mEventCount > 0) Deliver();
    return 0;
}

void KFCurve::CallbackAddEvent(int pWhat, int pIndex) { ReportEvent(pWhat, pIndex); }

// False only when a callback destroyed the curve during delivery; the caller must then leave its
// members alone.
bool KFCurve::ReportEvent(int pWhat, int pIndex) {
    if (!mEventRecording) return true;
    mEvent.Add(pWhat, pIndex);
    // Selection changes count from bit 16 up and others from bit 0: two key events and one
    // selection add 0x10002.
    mUpdateId += pWhat == KFCURVEEVENT_SELECTION ? 0x10000u : 1u;
    return mCallbackEnable ? Deliver() : true;
}

// Fetches the list on each pass through the curve, since a registration made by a callback may
// have moved it.
bool KFCurve::IsRegistered(uint32_t pSerial) const {
    size_t const lCount = CallbackCount();
    for (size_t i = 0; i < lCount; ++i)
        if (Callbacks()->Entries()[i].mSerial == pSerial) return true;
    return false;
}

bool KFCurve::Deliver() {
    // The pending record is taken first: events raised by a callback start a
    // record of their own instead of being cleared unseen.
    KFCurveEvent lEvent = mEvent;
    mEvent.Clear();
    size_t const lCount = CallbackCount();
    // Without callbacks the record is dropped, not kept for a later registration.
    if (lCount == 0) return true;

    // Callbacks run over a snapshot of the registrations: one may register,
    // unregister or destroy the curve while it runs.
    constexpr size_t kLocal = 8;
    Registration lLocal[kLocal];
    std::vector<Registration> lHeap;
    Registration const* lList = lLocal;
    Registration const* lEntries = Callbacks()->Entries();
    if (lCount <= kLocal) {
        std::copy(lEntries, lEntries + lCount, lLocal);
    } else {
        lHeap.assign(lEntries, lEntries + lCount);
        lList = lHeap.data();
    }

    // Lives on the stack and is linked to the deliveries it is nested in, so the destructor can
    // mark them all, and the flag stays readable once the curve is freed.
    Delivery lDelivery{true, mRare->mDelivery};
    mRare->mDelivery = &lDelivery;
    uint32_t const lChanges = RegistrationChanges();
    for (size_t i = 0; i < lCount; ++i) {
        // The list is searched only if it changed since the start. When one callback unregisters
        // the next, that one's serial is missing and it is skipped; one registered meanwhile is
        // not in the snapshot and waits for the next event.
        if (lChanges != RegistrationChanges() && !IsRegistered(lList[i].mSerial)) continue;
        lList[i].mFunction(this, &lEvent, lList[i].mObject);
        if (!lDelivery.mAlive) return false;  // the curve is gone
    }
    // Unlinks this delivery before its stack frame ends; otherwise the destructor would follow a
    // dead pointer.
    mRare->mDelivery = lDelivery.mOuter;
    return true;
}
