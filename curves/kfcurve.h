// Animated scalar channel: a default value, a colour, pre- and
// post-extrapolation, and a time-ordered run of keys kept in blocks of 32.
//
// Key i is slot i % 32 of block i / 32; the capacity grows 2048 keys (64
// block pointers) at a time and growing never moves a key out of a full
// block. The table itself holds the blocks in use, doubled as they come.
// Most curves hold a handful of keys: while one block serves, it is a lone
// allocation without a table, sized to the keys and doubled up to 32 as they
// come (its keys then move). Capacities and the recording memory count whole
// blocks and 64-pointer groups all the same. Every change is
// recorded as an event; with callbacks off, events merge into one pending
// record that is delivered when callbacks come back on.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "kernel/containers/kslotpool.h"
#include "curves/kfcurveevent.h"
#include "curves/kfcurvekey.h"
#include "curves/kfcurvetangeantinfo.h"
#include "kernel/time/ktime.h"

class KFCurve;
class KVyn;

typedef void (*kFCurveCallback)(KFCurve* pCurve, KFCurveEvent* pEvent, void* pObject);

// Extrapolation modes.
enum {
    KFCURVE_EXTRAPOLATION_CONST = 1,
    KFCURVE_EXTRAPOLATION_REPETITION = 2,
    KFCURVE_EXTRAPOLATION_MIRROR_REPETITION = 3,
    KFCURVE_EXTRAPOLATION_KEEP_SLOPE = 4
};

class KFCurve {
public:
    static constexpr int kKeysPerBlock = 32;
    static constexpr int kBlocksPerGroup = 64;
    static constexpr int kKeysPerGroup = kKeysPerBlock * kBlocksPerGroup;  // 2048

    KFCurve();
    virtual ~KFCurve();
    KFCurve(KFCurve const&) = delete;
    KFCurve& operator=(KFCurve const&) = delete;

    // Deletes the curve; the argument is ignored.
    void Destroy(int pLocal = 0);

    // Curves live in a shared slot pool (see kernel/containers/kslotpool.h).
    KSLOTPOOL_CLASS_OPERATORS

    // ------------------------------------------------------------ attributes
    float GetValue() const { return mValue; }
    // Reports event 1 (whole curve) and then counts one more update.
    void SetValue(float pValue);
    float* GetColor() { return mColor; }
    // Copies three floats; null is ignored.
    void SetColor(float const* pColor);
    void SetPreExtrapolation(unsigned int pMode);
    unsigned int GetPreExtrapolation() const { return mPreExtrapolation; }
    void SetPreExtrapolationCount(unsigned int pCount);
    unsigned int GetPreExtrapolationCount() const { return mPreExtrapolationCount; }
    void SetPostExtrapolation(unsigned int pMode);
    unsigned int GetPostExtrapolation() const { return mPostExtrapolation; }
    void SetPostExtrapolationCount(unsigned int pCount);
    unsigned int GetPostExtrapolationCount() const { return mPostExtrapolationCount; }
    void SetWasData(int pWasData) { mWasData = pWasData; }
    int GetWasData() const { return mWasData; }
    bool GetSelected() const { return mSelected; }
    // Low 16 bits: value and key changes; high 16 bits: selection changes.
    int GetUpdateId() const { return (int)mUpdateId; }
    int GetValuesUpdateId() const { return (int)(mUpdateId & 0xFFFF); }

    // ------------------------------------------------ key storage and bulk
    int KeyGetCount() const { return mKeyCount; }
    // Unchecked: valid below the count, or below the reserved size inside a
    // bulk edit.
    KFCurveKey* KeyGetPtr(int pIndex) const {
        assert(pIndex >= 0 && mBlocks && pIndex < KeyRoom() && mBlocks[pIndex / kKeysPerBlock]);
        return mBlocks[pIndex / kKeysPerBlock] + pIndex % kKeysPerBlock;
    }
    KFCurveKey* KeyGetRaw(int pIndex) const { return KeyGetPtr(pIndex); }
    KFCurveKey KeyGet(int pIndex) const { return *KeyGetPtr(pIndex); }
    // Makes room for n keys without changing the count.
    void InitBuffers(int pKeyCount);
    void KeyModifyBegin();
    void KeyModifyBegin(int pKeyCount);
    void KeyModifyEnd();
    // Sets the count to n (storage for n keys is made when missing).
    void KeyModifyEnd(int pKeyCount);
    // Frees storage beyond the keys in use.
    void KeyShrink();
    void KeyClear();
    // True when the storage invariants hold.
    bool CheckCurve() const;

    // ------------------------------------------------------------ one key
    // Copies the key into place; 1 (refused) when it would break the time order.
    int KeySet(int pIndex, KFCurveKey& pKey);
    // Replaces the key at that time or inserts a new one; returns its index.
    int KeyAdd(KTime pTime, KFCurveKey& pKey, int* pLast = nullptr);
    // Adds a key at the curve's own value there (cubic, auto).
    int KeyAdd(KTime pTime, int* pLast = nullptr);
    // Appends without order checks or events; returns the new index.
    int KeyAppendFast(KTime pTime, float pValue);
    // Fractional key index of a time: -1 without keys, -0.5 before the first
    // key, count - 0.5 after the last, i + fraction between keys i and i + 1.
    double KeyFind(KTime pTime, int* pLast = nullptr);
    // Removes a key keeping the incoming tangent of the one after it; 1 when
    // the index is outside the keys.
    int KeyRemove(int pIndex);

    // ------------------------------------------------------------ selection
    int KeyGetSelectionCount() const;
    void KeySelectAll();
    void KeyUnselectAll();

    // ------------------------------------------------- callbacks and events
    void CallbackRegister(kFCurveCallback pCallback, void* pObject);
    // Removes the most recent matching registration.
    void CallbackUnregister(kFCurveCallback pCallback, void* pObject);
    int CallbackEnable(bool pEnable);
    bool CallbackIsEnable() const { return mCallbackEnable; }
    void CallbackClear() { mEvent.Clear(); }
    void CallbackAddEvent(int pWhat, int pIndex);

    // ------------------------------------------------------------ tangents
    float KeyGetLeftDerivative(int pIndex);
    float KeyGetRightDerivative(int pIndex);
    void KeySetLeftDerivative(int pIndex, float pValue);
    void KeySetRightDerivative(int pIndex, float pValue);
    float KeyGetLeftAuto(int pIndex);
    float KeyGetRightAuto(int pIndex);
    void KeySetLeftAuto(int pIndex, float pValue);
    void KeySetRightAuto(int pIndex, float pValue);
    void KeyIncLeftDerivative(int pIndex, float pInc);
    void KeyIncRightDerivative(int pIndex, float pInc);
    void KeyMultDerivative(int pIndex, float pMultValue);
    KFCurveTangeantInfo KeyGetLeftDerivativeInfo(int pIndex);
    KFCurveTangeantInfo KeyGetRightDerivativeInfo(int pIndex);
    void KeySetLeftDerivativeInfo(int pIndex, KFCurveTangeantInfo pValue);
    void KeySetRightDerivativeInfo(int pIndex, KFCurveTangeantInfo pValue);

    bool KeyIsLeftTangeantWeighted(int pIndex) const;
    bool KeyIsRightTangeantWeighted(int pIndex) const;
    float KeyGetLeftTangeantWeight(int pIndex) const;
    float KeyGetRightTangeantWeight(int pIndex) const;
    void KeySetLeftTangeantWeight(int pIndex, float pWeight);
    void KeySetRightTangeantWeight(int pIndex, float pWeight);
    void KeySetLeftTangeantWeightedMode(int pIndex, bool pWeighted);
    void KeySetRightTangeantWeightedMode(int pIndex, bool pWeighted);

    bool KeyIsLeftTangeantVelocity(int pIndex) const;
    bool KeyIsRightTangeantVelocity(int pIndex) const;
    float KeyGetLeftTangeantVelocity(int pIndex) const;
    float KeyGetRightTangeantVelocity(int pIndex) const;
    void KeySetLeftTangeantVelocity(int pIndex, float pVelocity);
    void KeySetRightTangeantVelocity(int pIndex, float pVelocity);
    void KeySetLeftTangeantVelocityMode(int pIndex, bool pVelocity);
    void KeySetRightTangeantVelocityMode(int pIndex, bool pVelocity);

    // Value coordinate of the inner Bezier control points of a segment.
    float KeyGetLeftBezierTangeant(int pIndex);
    float KeyGetRightBezierTangeant(int pIndex);
    void KeySetLeftBezierTangeant(int pIndex, float pValue);
    void KeySetRightBezierTangeant(int pIndex, float pValue);

    // ------------------------------------------------------------ evaluation
    float Evaluate(KTime pTime, int* pLast = nullptr);
    float EvaluateIndex(double pIndex);
    float EvaluateLeftDerivative(KTime pTime, int* pLast = nullptr);
    float EvaluateRightDerivative(KTime pTime, int* pLast = nullptr);
    // Fractional index among the real keys of the point a time maps to
    // under the extrapolation.
    double KeyFindAll(KTime pTime, int* pLast = nullptr);
    // The keys seen with their extrapolated copies.
    int KeyGetCountAll() const;
    // pWhere: 0 negative, 1 copy before, 2 the keys, 3 copy after, 4 beyond.
    int MapIndexAll(int pIndex, int& pWhere) const;
    // Null without keys.
    KFCurveKey* KeyGetRawAll(int pIndex) const;
    KTime KeyGetTimeAll(int pIndex) const;
    KTime KeyGetAverageRate(bool* pEven = nullptr, KTime* pLastEven = nullptr, KTime* pLargest = nullptr) const;
    // 2 sampled data, 1 sampled at irregular times, 0 edited.
    int GuessWasData(KTime* pFirstTime = nullptr, KTime* pFirstInterval = nullptr) const;

    // Time warp of a weighted segment: the time Bezier 0, wr, 1 - wl, 1 at
    // 1 - s, minus u.
    static float CubicWarp(float pS, float pU, float pWr, float pWl);
    // Secant root finder on [x1, x2]: at most 15 steps, stops on a zero
    // denominator and keeps its estimate inside the interval.
    static float rtsec(float (*pFunc)(float, float, float, float), float pX1, float pX2, float pU, float pWr,
                       float pWl);

    // ------------------------------------------------------------ native file
    // Writes "Default", "KeyVer", "KeyCount", "Key", the extrapolation blocks
    // and "Color" into the open block; the third flag asks for the derivative
    // form of automatic tangents (older file layouts). Returns 0.
    int VynStore(KVyn* pVyn, bool pOnlyDefault = false, bool pColor = true, bool pDerivative = false);
    // 1 when there is no "Default" field; 2 when key storage could not be
    // had (the curve is left without keys); else 0.
    int VynRetrieve(KVyn* pVyn, bool pOnlyDefault = false, bool pColor = true);
    // The same with "Default" already open.
    int VynInternalRetrieve(KVyn* pVyn, bool pOnlyDefault = false, bool pColor = true);

protected:
    // Drops the listed keys (ascending indexes) in one pass.
    void RemoveDamagedKeys(std::vector<int> const& pDamaged);
    // Tangent modes of key versions up to 3999 in today's terms.
    void ConvertOldKeys();

public:

    // ------------------------------------------------------------ process-wide
    // The shared time epsilon: 0.00001 s, set by every construction.
    static KTime GetTimeEpsilon() { return sTimeEpsilon; }
    // Bytes of key blocks and tables of all curves, counted as whole blocks
    // of 32 keys and whole tables even where a lone block holds fewer.
    static int64_t GetRecordingMemory() { return sRecordingMemory; }
    // Zero-filled memory counted by the recording counter.
    static void* WatchMalloc(unsigned int pSize);
    static void WatchFree(void* pBlock, unsigned int pSize);

    // ------------------------------------------- candidates, copies, replace
    // The candidate: a pending value at a time, also a one-entry cache of
    // CandidateEvaluate.
    int CandidateSet(KTime pTime, double pValue);
    int CandidateClear();
    bool IsCandidate() const { return mRare && mRare->mCandidateTime != KTime(KTime::kInfinite); }
    float CandidateGet() const { return mRare ? mRare->mCandidateValue : 0.0f; }
    KTime CandidateGetTime() const { return mRare ? mRare->mCandidateTime : KTime(KTime::kInfinite); }
    float CandidateEvaluate(KTime pTime, int* pLast = nullptr);
    // 1 without a candidate. The tolerance is in key-index units, clamped to
    // [0, 0.49] so that only the two keys around the candidate are read.
    int CandidateKey(int* pLast = nullptr, int pInterpolation = KFCURVE_INTERPOLATION_CUBIC,
                     int pTangeantMode = KFCURVE_TANGEANT_USER, bool pBreak = false, bool pOverrideKeyType = false,
                     KTime pTime = KTime(KTime::kInfinite), double pTolerance = 0.0);
    // A key at that time without changing the curve's values; its index.
    int KeyInsert(KTime pTime, int* pLast = nullptr);
    void SetSelected(bool pSelected);
    void CopyFrom(KFCurve& pSource, bool pWithKeys = true);
    // Over the whole time line a full copy; over any narrower range a curve
    // without keys. The caller owns the result.
    KFCurve* Copy(KTime pStart = KTime(KTime::kMinusInfinite), KTime pStop = KTime(KTime::kInfinite));
    // Keys first to last inclusive (clamped to the keys); false without keys.
    bool Delete(int pFirst, int pLast);
    // Keys strictly between the two times; false without keys.
    bool Delete(KTime pStart, KTime pStop);
    void Replace(KFCurve* pSource, KTime pStart = KTime(KTime::kMinusInfinite),
                 KTime pStop = KTime(KTime::kInfinite), bool pExactSpan = false, bool pKeyOnEmptySource = false);
    void ReplaceForEulerXYZ(KFCurve* pSource, KTime pStart, KTime pStop, float pSectionValue, float pTailValue,
                            bool pMirrorSection, bool pMirrorTail, bool pExactSpan = false,
                            bool pKeyOnEmptySource = false);
    void ReplaceForQuaternion(KFCurve* pSource, KTime pStart, KTime pStop, float pScaleAtStart, float pScaleAtStop,
                              bool pExactSpan = false, bool pKeyOnEmptySource = false);
    // Extrema strictly inside segment index .. index + 1: 0, 1 or 2 of them.
    int FindPeaks(int pIndex, KTime& pFirst, KTime& pSecond);
    int FindPeaks(int pIndex, float& pFirst, float& pSecond);
    int FindPeaks(int pIndex, KTime& pFirstTime, float& pFirstValue, KTime& pSecondTime, float& pSecondValue);

    // ------------------------------------------------------ multi-key edits
    // Each edit ends in one summary event. Keys stay strictly ordered; a key
    // that changes places keeps its incoming tangent, and so do its old and
    // new followers.
    //
    // Moves key i to a time; a key that would come within the time epsilon of
    // (or past) a neighbour is relocated to the first free epsilon step from
    // that time on. Returns its new index (-1 for an index outside the keys).
    int KeyMove(int pIndex, KTime pTime);
    // Adds the offsets to the times and values of every key or of the
    // selected ones; without keys the default value moves (when not asked for
    // selected keys only, or when the curve itself is selected). Returns 0.
    int KeyMoveOf(bool pSelectedOnly, KTime pDeltaTime, float pDeltaValue);
    int KeyMoveValueTo(bool pSelectedOnly, float pValue);
    // Values (and with them the default value when all keys are asked for).
    int KeyScaleValue(bool pSelectedOnly, float pMultValue);
    int KeyScaleValueAndTangeant(bool pSelectedOnly, float pMultValue);
    // Derivatives of user and break keys only.
    int KeyScaleTangeant(bool pSelectedOnly, float pMultValue);
    // New interpolation or tangent mode for every key or the selected ones,
    // keeping the slopes at the ends of their segments.
    void KeyTangeantSetInterpolation(bool pSelectedOnly, unsigned int pInterpolation);
    void KeyTangeantSetMode(bool pSelectedOnly, unsigned int pTangeantMode);
    // Clears the tangent visibility of every key.
    void KeyTangeantHide();
    // Inserts every key of the source so that its first key falls at pTime,
    // the first key entering with the given left side. The source may be
    // this curve.
    void Insert(KFCurve* pSource, KTime pTime, KFCurveTangeantInfo pFirstKeyLeftDerivative);
    void Insert(KFCurve* pSource, KTime pTime, float pFirstKeyLeftDerivative, bool pFirstKeyIsWeighted = false,
                float pFirstKeyWeight = KFCURVE_DEFAULT_WEIGHT);

protected:
    // Moves the keys listed (ascending indexes) to their target times, all
    // in one direction; relocations as KeyMove. pNewIndexes (optional)
    // receives each key's index afterwards; pFirst / pLast the range of
    // indexes whose key changed places (-1 when none did).
    void MoveKeys(std::vector<int> const& pIndexes, std::vector<KTime> const& pTargets, bool pLater, float pDeltaValue,
                  std::vector<int>* pNewIndexes, int& pFirst, int& pLast);
    // A key's incoming side, with weight and velocity exact enough to be
    // stored back unchanged.
    KFCurveTangeantInfo KeyGetLeftSide(int pIndex);

protected:
    enum EReplaceForm { eReplacePlain, eReplaceEuler, eReplaceQuaternion };
    struct ReplaceOptions {
        EReplaceForm mForm;
        float mSectionValue, mTailValue;
        bool mMirrorSection, mMirrorTail;
        float mScaleAtStart, mScaleAtStop;
    };
    void ReplaceWith(KFCurve* pSource, KTime pStart, KTime pStop, bool pExactSpan, bool pKeyOnEmptySource,
                     ReplaceOptions const& pOptions);
    // Releases the blocks wholly inside keys [pFirst, pLast] and moves the
    // rest down once; no events.
    void RemoveKeyRun(int pFirst, int pLast);
    // Merges a time-ordered run into the keys in one pass over the keys from
    // the first insertion point on; a key at the time of a run key is
    // replaced. pPositions (optional, pCount entries) receives each run key's
    // index. False, nothing changed, when out of memory.
    bool MergeKeys(KFCurveKey const* pKeys, int pCount, int* pPositions);

protected:
    // Key storage helpers for the editing code.
    void InvalidateCandidate() {
        if (mRare) mRare->mCandidateTime = KTime(KTime::kInfinite);
    }
    // Sets the candidate, making the rare part for a real one.
    void PutCandidate(KTime pTime, float pValue);
    void AllocateBlocks(int pUpToBlock);
    // Moves keys [pIndex, count) up or down one place across blocks.
    void ShiftKeysUp(int pIndex);
    void ShiftKeysDown(int pIndex);
    int TableSlots() const { return mCapacity / kKeysPerBlock; }
    // Keys the storage holds now: the size a bulk edit may write below.
    int KeyRoom() const { return mLoneRoom ? mLoneRoom : (mLastBlock + 1) * kKeysPerBlock; }
    // Slots of block b (a lone block may be short).
    int BlockRoom(int) const { return mLoneRoom ? mLoneRoom : kKeysPerBlock; }
    // When set, consulted before each key storage allocation: true refuses
    // it, as if memory had run out.
    static bool (*sRefuseStorage)(size_t pBytes);
    // Value-per-second chords of key i (0 where a neighbour is missing).
    float SlopeToPrevious(int pIndex) const;
    float SlopeToNext(int pIndex) const;
    float TCBIncoming(int pIndex, KFCurveKey const& pTcb) const;
    float TCBOutgoing(int pIndex, KFCurveKey const& pTcb) const;
    float LeftAutoToDerivative(int pIndex, float pAuto);
    float RightAutoToDerivative(int pIndex, float pAuto);
    float LeftDerivativeToAuto(int pIndex, float pDerivative);
    float RightDerivativeToAuto(int pIndex, float pDerivative);
    float SegmentSlope(int pFirst, double pFraction);
    double KeyFindForward(KTime pTime, int pStart, int* pHint);
    double KeyFindBackward(KTime pTime, int pStart, int* pHint);

    float mColor[3];
    float mValue;
    uint32_t mUpdateId;
    bool mCallbackEnable;
    bool mEventRecording;
    bool mSelected;
    // Slots of the lone block (1 to 32) while there is no table, else 0;
    // mBlocks then points at the block's head, a pointer to its keys. A
    // table keeps the number of pointers it holds just before the first.
    uint8_t mLoneRoom;
    KFCurveKey** mBlocks;
    int32_t mKeyCount;
    int32_t mCapacity;  // keys the table can address, a multiple of 2048
    int32_t mLastBlock;
    int32_t mTableAllocated;  // block pointers counted, at least capacity / 32
    uint32_t mPreExtrapolation;
    uint32_t mPreExtrapolationCount;
    uint32_t mPostExtrapolation;
    uint32_t mPostExtrapolationCount;
    int32_t mWasData;
    int32_t mLastFound;
    KFCurveEvent mEvent;

private:
    struct Registration {
        kFCurveCallback mFunction;
        void* mObject;
        uint32_t mSerial;
    };
    // The registrations in order, after a header, in one block made by the
    // first registration and kept for the curve's life, so that serials stay
    // unique. Most curves never have one.
    struct CallbackList {
        uint32_t mCount;
        uint32_t mRoom;
        uint32_t mNextSerial;
        uint32_t mChanges;
        Registration* Entries() { return reinterpret_cast<Registration*>(this + 1); }
        Registration const* Entries() const { return reinterpret_cast<Registration const*>(this + 1); }
    };
    static_assert(sizeof(CallbackList) % alignof(Registration) == 0, "entries follow the header aligned");
    // One delivery in progress; the destructor marks every open one dead.
    struct Delivery {
        bool mAlive;
        Delivery* mOuter;
    };
    // Both false once a callback has destroyed the curve: the caller must
    // not touch it any more.
    bool Deliver();
    bool ReportEvent(int pWhat, int pIndex);
    bool IsRegistered(uint32_t pSerial) const;
    // The counted table: pointers for that many blocks.
    void CountTable(int pSlots);
    bool HasTable() const { return mBlocks && !mLoneRoom; }
    int TableRoom() const { return HasTable() ? (int)reinterpret_cast<uintptr_t const*>(mBlocks)[-1] : 0; }
    // Table room for that many blocks, the capacity allowing; false
    // (nothing changed) when out of memory.
    bool GrowTable(int pBlocks, int pCapacity);
    // Room for that many keys (at most 32) in the lone block.
    bool GrowLoneBlock(int pKeyCount);
    // A table for that many blocks, the lone block (if any) becoming a full
    // block in it.
    bool MakeTable(int pBlocks, int pCapacity);
    // The one block left moves out of its table; kept as it is when out of memory.
    void LeaveTable();
    void ReleaseStorage();
    static void* StorageAlloc(size_t pBytes);
    static void* StorageRealloc(void* pBlock, size_t pBytes);

    // What a curve only has once it has callbacks, a delivery under way or
    // a candidate: most curves of a scene never do, and carry one pointer.
    struct Rare {
        KTime mCandidateTime = KTime(KTime::kInfinite);
        float mCandidateValue = 0.0f;
        Delivery* mDelivery = nullptr;
        CallbackList* mCallbackList = nullptr;
    };
    Rare& MadeRare();
    CallbackList* Callbacks() const { return mRare ? mRare->mCallbackList : nullptr; }
    size_t CallbackCount() const { return Callbacks() ? Callbacks()->mCount : 0; }
    uint32_t RegistrationChanges() const { return Callbacks() ? Callbacks()->mChanges : 0; }

    Rare* mRare;

    static KTime sTimeEpsilon;
    static int64_t sRecordingMemory;
};

KFCurve* KFCurveCreate();

// Reads a curve whose "Default" field is in the current block: into the given
// curve (its keys cleared first) or into a new one. Null, with nothing
// created, when the field is missing or the keys could not be stored.
KFCurve* KFCurveCreate(KVyn* pVyn, KFCurve* pCurve, bool pOnlyDefault = false, bool pColor = true);
KFCurve* KFCurveCreate(KVyn* pVyn, bool pOnlyDefault = false, bool pColor = true);
