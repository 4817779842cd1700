// Copies of a curve and the removal of runs of keys by index or by time.
#include <algorithm>
#include <cstring>

#include "curves/kfcurve.h"
#include "curves/kfcurvekeysearch.h"

namespace {

constexpr unsigned int kBlockBytes = KFCurve::kKeysPerBlock * sizeof(KFCurveKey);

}  // namespace

void KFCurve::SetSelected(bool pSelected) {
    mSelected = pSelected;
    CallbackAddEvent(KFCURVEEVENT_SELECTION, -1);
}

void KFCurve::CopyFrom(KFCurve& pSource, bool pWithKeys) {
    if (!pWithKeys) KeyClear();
    mValue = pSource.mValue;
    if (pWithKeys && &pSource != this) {
        int n = pSource.mKeyCount;
        KeyModifyBegin(n);
        // A source without keys has no block to copy; whole blocks otherwise,
        // as far as storage could be made. A lone block may be short on
        // either side: the slots one side lacks read as zero on the other.
        int lKeys = std::min(n, KeyRoom());
        int lBlocks = lKeys > 0 ? (lKeys - 1) / kKeysPerBlock + 1 : 0;
        // The source's slots past its keys come along too (a later bulk edit
        // may open them): a lone block here takes the source block's room.
        if (lBlocks == 1 && mLoneRoom) GrowLoneBlock(pSource.BlockRoom(0));
        for (int b = 0; b < lBlocks; ++b) {
            int lOwn = BlockRoom(b), lCopy = std::min(lOwn, pSource.BlockRoom(b));
            std::memcpy((void*)mBlocks[b], pSource.mBlocks[b], (size_t)lCopy * sizeof(KFCurveKey));
            std::memset((void*)(mBlocks[b] + lCopy), 0, (size_t)(lOwn - lCopy) * sizeof(KFCurveKey));
        }
        KeyModifyEnd(lKeys);
    }
    std::memcpy(mColor, pSource.mColor, sizeof(mColor));
    mSelected = pSource.mSelected;
    mWasData = pSource.mWasData;
    PutCandidate(pSource.CandidateGetTime(), pSource.CandidateGet());
    mPreExtrapolation = pSource.mPreExtrapolation;
    mPreExtrapolationCount = pSource.mPreExtrapolationCount;
    mPostExtrapolation = pSource.mPostExtrapolation;
    mPostExtrapolationCount = pSource.mPostExtrapolationCount;
    ++mUpdateId;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
}

KFCurve* KFCurve::Copy(KTime pStart, KTime pStop) {
    KFCurve* lCurve = new KFCurve;
    if (pStart.Get() <= KTime::kMinusInfinite && pStop.Get() == KTime::kInfinite) {
        lCurve->CopyFrom(*this, true);
        return lCurve;
    }
    // Narrower ranges give a curve without keys; callers rely on it.
    lCurve->mValue = mValue;
    lCurve->mWasData = mWasData;
    lCurve->PutCandidate(CandidateGetTime(), CandidateGet());
    lCurve->mUpdateId = mUpdateId;
    return lCurve;
}

// ---------------------------------------------------------------- deleting

void KFCurve::RemoveKeyRun(int pFirst, int pLast) {
    int lNext = pLast + 1;  // first key that stays after the run
    int lFirstBlock = pFirst / kKeysPerBlock;
    int lNextBlock = lNext / kKeysPerBlock;
    // Blocks strictly between the first key's block and the next key's block
    // hold only removed keys: released, and the table closes over them.
    int lReleased = lNextBlock - lFirstBlock - 1;
    if (lReleased > 0) {
        // Three blocks at least: there is a table.
        for (int b = lFirstBlock + 1; b < lNextBlock; ++b) WatchFree(mBlocks[b], kBlockBytes);
        int lSlots = mLastBlock + 1;
        std::memmove(mBlocks + lFirstBlock + 1, mBlocks + lNextBlock,
                     (size_t)(lSlots - lNextBlock) * sizeof(KFCurveKey*));
        for (int b = lSlots - lReleased; b < lSlots; ++b) mBlocks[b] = nullptr;
        mLastBlock -= lReleased;
        lNext -= lReleased * kKeysPerBlock;
    } else {
        lReleased = 0;
    }
    int lCount = mKeyCount - lReleased * kKeysPerBlock;
    int lShift = lNext - pFirst;
    for (int i = lNext; i < lCount; ++i) *KeyGetPtr(i - lShift) = *KeyGetPtr(i);
    mKeyCount = lCount - lShift;
}

bool KFCurve::Delete(int pFirst, int pLast) {
    if (mKeyCount == 0) return false;
    InvalidateCandidate();
    float lFirstValue = KeyGetPtr(0)->GetValue();
    if (pFirst < 0) pFirst = 0;
    if (pLast > mKeyCount - 1) pLast = mKeyCount - 1;
    if (pFirst == pLast) {
        KeyRemove(pFirst);
    } else if (pFirst == 0 && pLast == mKeyCount - 1) {
        KeyClear();
    } else if (pFirst < pLast) {
        KFCurveTangeantInfo lSaved;
        if (pLast + 1 < mKeyCount) lSaved = KeyGetLeftDerivativeInfo(pLast + 1);
        RemoveKeyRun(pFirst, pLast);
        // The key now after the removed run keeps its incoming tangent.
        KeySetLeftDerivativeInfo(pFirst, lSaved);
        CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    }
    if (mKeyCount == 0) SetValue(lFirstValue);
    return true;
}

bool KFCurve::Delete(KTime pStart, KTime pStop) {
    if (mKeyCount == 0) return false;
    return Delete(KFCurveUpperIndex(*this, pStart), KFCurveLowerIndex(*this, pStop) - 1);
}

// ---------------------------------------------------------------- merging

bool KFCurve::MergeKeys(KFCurveKey const* pKeys, int pCount, int* pPositions) {
    if (pCount <= 0) return true;
    int n = mKeyCount;
    int lFrom = KFCurveLowerIndex(*this, pKeys[0].GetTime());
    // Keys sharing a time with a run key are replaced, not added.
    int lShared = 0;
    for (int i = lFrom, j = 0; i < n && j < pCount;) {
        KTime lOwn = KeyGetPtr(i)->GetTime(), lRun = pKeys[j].GetTime();
        if (lOwn < lRun) ++i;
        else if (lRun < lOwn) ++j;
        else ++lShared, ++i, ++j;
    }
    int64_t lTotal = (int64_t)n + pCount - lShared;
    if (lTotal > 0x7FFFFFFF - kKeysPerGroup) return false;
    int lNewCount = (int)lTotal;
    InitBuffers(lNewCount);
    if (mCapacity < lNewCount || mLastBlock < (lNewCount - 1) / kKeysPerBlock) return false;
    // From the back: the write position never falls below the read position.
    int i = n - 1, j = pCount - 1, w = lNewCount - 1;
    while (j >= 0) {
        if (i >= lFrom && KeyGetPtr(i)->GetTime() > pKeys[j].GetTime()) {
            *KeyGetPtr(w--) = *KeyGetPtr(i--);
            continue;
        }
        if (i >= lFrom && KeyGetPtr(i)->GetTime() == pKeys[j].GetTime()) --i;
        *KeyGetPtr(w) = pKeys[j];
        if (pPositions) pPositions[j] = w;
        --w;
        --j;
    }
    mKeyCount = lNewCount;
    ++mUpdateId;
    CallbackAddEvent(KFCURVEEVENT_KEY, -1);
    return true;
}
