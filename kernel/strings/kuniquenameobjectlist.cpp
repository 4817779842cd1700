/*
 * Maps names to object pointers, holding a name once regardless of ASCII case and giving a taken
 * name a numbered variant such as "Door 1". An entry is a slot in mSlots, and the name index, the
 * rows and the per-object records refer to it by slot number, so that number must not change while
 * the name exists. Store fills a slot and enters it in all these structures; RemoveSlot takes it
 * out of them again. mNumbered remembers the counters in use, so AddObject can jump to a free one.
 * Name bytes sit in pool chunks that do not move, so a returned pointer lasts until its entry is
 * removed or the list is cleared.
 */
#include "kernel/strings/kuniquenameobjectlist.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>

#include "kernel/strings/kname.h"
#include "kernel/strings/kstring.h"

namespace {

// A trailing number at or above this is read as part of the name, so the
// counter that follows it always fits (and prints in at most 18 digits).
const uint64_t kNumberLimit = 100000000000000000ull;  // 10^17
const unsigned int kMaxCounterDigits = 18;

bool IsDigit(char pChar) {
    return pChar >= '0' && pChar <= '9';
}

// The value of pCount digits, or kNumberLimit when it reaches the limit.
uint64_t ParseCounter(char const* pDigits, size_t pCount) {
    uint64_t lValue = 0;
    for (size_t i = 0; i < pCount; ++i) {
        lValue = lValue * 10 + static_cast<uint64_t>(pDigits[i] - '0');
        // Stopping at 10^18 prevents overflow on long digit strings: the value before a step is
        // below 10^18, so the step stays below 10^19, which fits in 64 bits. Callers compare the
        // result with kNumberLimit, so this value counts as too large.
        if (lValue >= kNumberLimit * 10) return kNumberLimit * 10;
    }
    return lValue;
}

}  // namespace

// The mask has pHashBits low bits set, so 8 gives 255. Zero bits still give two rows, and 32 or
// more are handled apart because shifting a 32-bit value that far is undefined. The growth step
// must not be 0, since PoolStore divides by it.
KUniqueNameObjectList::KUniqueNameObjectList(unsigned int pHashBits, unsigned int pGrowthStep)
    : mHashMask(pHashBits == 0 ? 1u : (pHashBits >= 32 ? 0xFFFFFFFFu : (1u << pHashBits) - 1u)),
      mGrowthStep(pGrowthStep == 0 ? 1u : pGrowthStep),
      mNameCount(0),
      mNameRemoved(0),
      mCurrentChunk(0),
      mPoolSize(0),
      mPoolUsed(0) {}

KUniqueNameObjectList::~KUniqueNameObjectList() {
    ClearObject();
}

// Releases the name bytes too, so name pointers handed out earlier become invalid. The objects are
// not deleted. The row mask and growth step stay, so the list can be filled again.
void KUniqueNameObjectList::ClearObject() {
    mSlots.clear();
    mSlots.shrink_to_fit();
    mFreeSlots.clear();
    mNameIndex.clear();
    mNameIndex.shrink_to_fit();
    mNameCount = 0;
    mNameRemoved = 0;
    mObjectSlot.clear();
    mObjectSlots.clear();
    mNumbered.clear();
    mPool.clear();
    mPool.shrink_to_fit();
    mFreeChunks.clear();
    mCurrentChunk = 0;
    mPoolSize = 0;
    mPoolUsed = 0;
    mRows.clear();
}

// Only A to Z are folded, so other letters that differ in case make different names. FoldChar must
// follow the same rule, because folded and raw texts are hashed and compared with each other.
std::string KUniqueNameObjectList::Fold(char const* pText, size_t pLength) {
    std::string lFolded(pText, pLength);
    for (char& lChar : lFolded) {
        if (lChar >= 'A' && lChar <= 'Z') lChar = static_cast<char>(lChar - 'A' + 'a');
    }
    return lFolded;
}

namespace {

// Both marks are negative, so a test for >= 0 finds a used place. kNoSlot ends a probe, while
// kRemovedSlot lets it go on.
const int32_t kNoSlot = -1;
const int32_t kRemovedSlot = -2;

char FoldChar(char pChar) {
    return (pChar >= 'A' && pChar <= 'Z') ? static_cast<char>(pChar - 'A' + 'a') : pChar;
}

}  // namespace

// 32-bit FNV-1a over the folded bytes, so "Door" and "door" give the same hash.
uint32_t KUniqueNameObjectList::HashFolded(char const* pText, size_t pLength) {
    uint32_t lHash = 2166136261u;
    for (size_t i = 0; i < pLength; ++i) {
        lHash ^= static_cast<unsigned char>(FoldChar(pText[i]));
        lHash *= 16777619u;
    }
    return lHash;
}

int KUniqueNameObjectList::FindSlot(char const* pText, size_t pLength) const {
    if (mNameIndex.empty()) return -1;
    uint32_t lHash = HashFolded(pText, pLength);
    size_t lMask = mNameIndex.size() - 1;
    // Linear probing from the hash position. The loop has no other bound than an empty place, and
    // IndexName guarantees one by keeping at least half the table free. The stored hash rules out
    // most mismatches before any text is compared.
    for (size_t i = lHash & lMask;; i = (i + 1) & lMask) {
        int32_t lSlot = mNameIndex[i].mSlot;
        if (lSlot == kNoSlot) return -1;
        if (lSlot < 0 || mNameIndex[i].mHash != lHash) continue;
        Slot const& lEntry = mSlots[lSlot];
        if (lEntry.mLength != pLength) continue;
        size_t j = 0;
        while (j < pLength && FoldChar(lEntry.mName[j]) == FoldChar(pText[j])) ++j;
        if (j == pLength) return lSlot;
    }
}

// pCapacity must be a power of two, because the probe wraps with a mask. Refilling from the slots
// also drops the removed marks, which would otherwise lengthen probes.
void KUniqueNameObjectList::RebuildNameIndex(size_t pCapacity) {
    mNameIndex.assign(pCapacity, NamePlace{kNoSlot, 0});
    mNameRemoved = 0;
    size_t lMask = pCapacity - 1;
    for (size_t lSlot = 0; lSlot < mSlots.size(); ++lSlot) {
        if (!mSlots[lSlot].mName) continue;
        uint32_t lHash = mSlots[lSlot].mHash;
        size_t i = lHash & lMask;
        while (mNameIndex[i].mSlot != kNoSlot) i = (i + 1) & lMask;
        mNameIndex[i] = NamePlace{static_cast<int32_t>(lSlot), lHash};
    }
}

// The slot holds its name already (and no other slot the same folded name).
void KUniqueNameObjectList::IndexName(int32_t pSlot) {
    // At most half the places taken, removed marks included.
    size_t lNeeded = static_cast<size_t>(mNameCount) + static_cast<size_t>(mNameRemoved) + 1;
    // With 8 names in 16 places, a ninth needs 18 > 16, and the loop goes 16, 32, 64 to reach at
    // least 36. With 2 names and 6 removed marks the new size is 16 again, and the rebuild only
    // sweeps out the marks.
    if (lNeeded * 2 > mNameIndex.size()) {
        size_t lCapacity = 16;
        while (lCapacity < (static_cast<size_t>(mNameCount) + 1) * 4) lCapacity *= 2;
        // The rebuild takes in every named slot, this one too.
        ++mNameCount;
        RebuildNameIndex(lCapacity);
        return;
    }
    ++mNameCount;
    size_t lMask = mNameIndex.size() - 1;
    uint32_t lHash = mSlots[pSlot].mHash;
    // The first empty or removed place will do. No search for an equal name is needed, since
    // AddObjectAndStringInPool has already ruled one out.
    size_t i = lHash & lMask;
    while (mNameIndex[i].mSlot >= 0) i = (i + 1) & lMask;
    if (mNameIndex[i].mSlot == kRemovedSlot) --mNameRemoved;
    mNameIndex[i] = NamePlace{pSlot, lHash};
}

void KUniqueNameObjectList::UnindexName(int32_t pSlot) {
    if (mNameIndex.empty()) return;
    size_t lMask = mNameIndex.size() - 1;
    for (size_t i = mSlots[pSlot].mHash & lMask; mNameIndex[i].mSlot != kNoSlot; i = (i + 1) & lMask) {
        if (mNameIndex[i].mSlot != pSlot) continue;
        // A mark is left instead of an empty place, because names that were pushed past this one
        // would no longer be found if the probe ended here.
        mNameIndex[i].mSlot = kRemovedSlot;
        ++mNameRemoved;
        --mNameCount;
        return;
    }
}

// An object with one name has its slot directly in mObjectSlot. From the second name on, that
// entry is -1 and mObjectSlots holds the whole set, so the common case needs no set.
void KUniqueNameObjectList::AddObjectSlot(void const* pObject, int32_t pSlot) {
    auto lInsert = mObjectSlot.emplace(pObject, pSlot);
    if (lInsert.second) return;
    int32_t& lOnly = lInsert.first->second;
    std::set<int32_t>& lSlots = mObjectSlots[pObject];
    if (lOnly >= 0) lSlots.insert(lOnly);
    lSlots.insert(pSlot);
    lOnly = -1;
}

void KUniqueNameObjectList::RemoveObjectSlot(void const* pObject, int32_t pSlot) {
    auto lObject = mObjectSlot.find(pObject);
    if (lObject == mObjectSlot.end()) return;
    if (lObject->second >= 0) {
        if (lObject->second == pSlot) mObjectSlot.erase(lObject);
        return;
    }
    auto lSlots = mObjectSlots.find(pObject);
    if (lSlots == mObjectSlots.end()) return;
    lSlots->second.erase(pSlot);
    // Back to the direct form once a single slot is left, which keeps -1 meaning that a set
    // exists.
    if (lSlots->second.size() == 1) {
        lObject->second = *lSlots->second.begin();
        mObjectSlots.erase(lSlots);
    }
}

uint64_t KUniqueNameObjectList::FirstFreeCounter(std::string const& pFoldedBase, uint64_t pFrom) const {
    auto lBase = mNumbered.find(pFoldedBase);
    if (lBase == mNumbered.end()) return pFrom;
    KRuns const& lRuns = lBase->second;
    // With runs 1-3 and 5-5, asking from 2 lands in 1-3 and returns 4; asking from 4 finds it
    // outside 1-3 and returns 4 as well.
    auto lRun = lRuns.upper_bound(pFrom);
    if (lRun == lRuns.begin()) return pFrom;
    --lRun;
    // Runs are kept merged, so the counter after a run is free.
    return lRun->second >= pFrom ? lRun->second + 1 : pFrom;
}

// Records or releases the counters that a folded name occupies. "door 12" counts as 12 under the
// base "door " and as 2 under "door 1". Adding and removing must use the same splits, or a counter
// would stay taken after its name is gone.
void KUniqueNameObjectList::MarkNumbered(std::string const& pFolded, bool pTaken) {
    size_t lLength = pFolded.size();
    size_t lDigits = lLength;
    while (lDigits > 0 && IsDigit(pFolded[lDigits - 1])) --lDigits;
    // AddObject asks for bases that end before a trailing digit run, or one
    // digit into it (after an extension such as ".mp"); only those splits count.
    for (size_t lSplit = lDigits; lSplit < lLength && lSplit <= lDigits + 1; ++lSplit) {
        if (pFolded[lSplit] == '0') continue;  // counters print without leading zeros
        if (lLength - lSplit > kMaxCounterDigits) continue;
        uint64_t lCounter = ParseCounter(pFolded.data() + lSplit, lLength - lSplit);
        std::string lBase(pFolded, 0, lSplit);
        if (pTaken) {
            KRuns& lRuns = mNumbered[lBase];
            auto lNext = lRuns.upper_bound(lCounter);
            if (lNext != lRuns.begin()) {
                auto lPrev = std::prev(lNext);
                if (lPrev->second >= lCounter) continue;  // already counted
                // Extending the run before may close the gap to the next one: with 1-2 and 4-4,
                // adding 3 first gives 1-3 and then 1-4. FirstFreeCounter relies on this merging.
                if (lPrev->second + 1 == lCounter) {
                    lPrev->second = lCounter;
                    if (lNext != lRuns.end() && lNext->first == lCounter + 1) {
                        lPrev->second = lNext->second;
                        lRuns.erase(lNext);
                    }
                    continue;
                }
            }
            // The first counter of a run is its map key, so growing a run downwards means erasing
            // it and inserting it anew.
            if (lNext != lRuns.end() && lNext->first == lCounter + 1) {
                uint64_t lLast = lNext->second;
                lRuns.erase(lNext);
                lRuns.emplace(lCounter, lLast);
            } else {
                lRuns.emplace(lCounter, lCounter);
            }
        } else {
            auto lBaseRuns = mNumbered.find(lBase);
            if (lBaseRuns == mNumbered.end()) continue;
            KRuns& lRuns = lBaseRuns->second;
            auto lRun = lRuns.upper_bound(lCounter);
            if (lRun == lRuns.begin()) continue;
            --lRun;
            if (lRun->second < lCounter) continue;
            // Releasing a counter inside a run splits it: taking 2 out of 1-4 leaves 1-1 and 3-4.
            // Both ends are saved first because the erase invalidates lRun.
            uint64_t lFirst = lRun->first;
            uint64_t lLast = lRun->second;
            lRuns.erase(lRun);
            if (lFirst < lCounter) lRuns.emplace(lFirst, lCounter - 1);
            if (lCounter < lLast) lRuns.emplace(lCounter + 1, lLast);
            if (lRuns.empty()) mNumbered.erase(lBaseRuns);
        }
    }
}

unsigned int KUniqueNameObjectList::GetRow(char const* pName, unsigned int pLength) const {
    // Adds up the folded bytes as signed values and keeps the low bits. "Ab" gives 97 + 98 = 195,
    // which is row 3 under a mask of 15. The sum ignores letter order, so "ab" and "ba" share a
    // row.
    int32_t lSum = 0;
    for (unsigned int i = 0; pName && i < pLength; ++i) lSum += static_cast<int8_t>(FoldChar(pName[i]));
    return static_cast<uint32_t>(lSum) & mHashMask;
}

// Copies the text with its terminator into the current chunk, or starts another when it does not
// fit. A chunk is not enlarged in place, since that would move names already handed out.
char* KUniqueNameObjectList::PoolStore(std::string const& pText, uint32_t& pChunk) {
    uint64_t const lNeeded = pText.size() + 1;
    bool lFits = mCurrentChunk < mPool.size() && mPool[mCurrentChunk].mSize - mPool[mCurrentChunk].mUsed >= lNeeded;
    if (!lFits) {
        // A new chunk sized as the pool would grow: whole growth steps of
        // 16 bytes, enough for the name.
        uint64_t lSize = (lNeeded / mGrowthStep + 1) * mGrowthStep * 16;
        // For 6 bytes and a growth step of 4, the size is (1 + 1) * 4 * 16 = 128. Chunk sizes are
        // 32-bit, so an oversized result falls back to the bare need.
        if (lSize > 0xFFFFFFFFu) lSize = lNeeded;
        if (mFreeChunks.empty()) {
            mCurrentChunk = static_cast<uint32_t>(mPool.size());
            mPool.emplace_back();
        } else {
            mCurrentChunk = mFreeChunks.back();
            mFreeChunks.pop_back();
        }
        Chunk& lNew = mPool[mCurrentChunk];
        lNew.mBytes.reset(new char[lSize]);
        lNew.mSize = static_cast<uint32_t>(lSize);
        lNew.mUsed = 0;
        lNew.mLive = 0;
        mPoolSize += lSize;
    }
    Chunk& lChunk = mPool[mCurrentChunk];
    char* lName = lChunk.mBytes.get() + lChunk.mUsed;
    std::memcpy(lName, pText.c_str(), lNeeded);
    lChunk.mUsed += static_cast<uint32_t>(lNeeded);
    ++lChunk.mLive;
    mPoolUsed += lNeeded;
    pChunk = mCurrentChunk;
    return lName;
}

void KUniqueNameObjectList::PoolRemove(uint32_t pChunk, char* pName, uint32_t pLength) {
    Chunk& lChunk = mPool[pChunk];
    // The zeros matter for the trimming below, which recognises removed names by them.
    std::memset(pName, 0, pLength + 1);
    if (--lChunk.mLive == 0) {
        // No name left in it: the bytes go back at once.
        mPoolUsed -= lChunk.mUsed;
        // The current chunk keeps its memory for the next name. Other emptied chunks give theirs
        // back but keep their place in mPool, because slots refer to chunks by index.
        if (pChunk == mCurrentChunk) {
            lChunk.mUsed = 0;
            return;
        }
        mPoolSize -= lChunk.mSize;
        lChunk.mBytes.reset();
        lChunk.mSize = 0;
        lChunk.mUsed = 0;
        mFreeChunks.push_back(pChunk);
        return;
    }
    // The last name of the chunk: the used size ends after the terminator of
    // the last name still there. Names removed before it stay unused.
    char const* lBytes = lChunk.mBytes.get();
    if (pName + pLength + 1 != lBytes + lChunk.mUsed) return;
    // Walks back over zeros while the byte before is zero too. With "ab", "cd" and "ef" stored in
    // 9 bytes, removing "cd" changes nothing, and then removing "ef" goes from 6 back to 3, just
    // after the terminator of "ab". This works because stored names contain no 0 byte.
    uint32_t lUsed = static_cast<uint32_t>(pName - lBytes);
    while (lUsed > 0 && lBytes[lUsed - 1] == '\0' && (lUsed < 2 || lBytes[lUsed - 2] == '\0')) --lUsed;
    mPoolUsed -= lChunk.mUsed - lUsed;
    lChunk.mUsed = lUsed;
}

void KUniqueNameObjectList::RowAdd(int32_t pSlot) {
    Slot& lEntry = mSlots[pSlot];
    Row& lRow = mRows[lEntry.mRow];
    lEntry.mRowPosition = static_cast<uint32_t>(lRow.mSlots.size());
    lRow.mSlots.push_back(pSlot);
    ++lRow.mLive;
}

void KUniqueNameObjectList::RowRemove(int32_t pSlot) {
    Slot const& lEntry = mSlots[pSlot];
    auto lAt = mRows.find(lEntry.mRow);
    if (lAt == mRows.end()) return;
    Row& lRow = lAt->second;
    // The place is only marked at first, so the other positions in the row stay as they are.
    lRow.mSlots[lEntry.mRowPosition] = -1;
    if (--lRow.mLive == 0) {
        mRows.erase(lAt);
        return;
    }
    while (lRow.mSlots.back() < 0) lRow.mSlots.pop_back();
    // Removed places are squeezed out once they outnumber the names, so a
    // row costs what it holds and a removal stays constant on average.
    if (lRow.mSlots.size() > 2 * static_cast<size_t>(lRow.mLive) + 8) {
        size_t lTo = 0;
        for (int32_t lSlot : lRow.mSlots) {
            if (lSlot < 0) continue;
            // Squeezing keeps the order but lowers positions, so the slots must be told. With 3
            // names left it happens above 14 places. A position obtained from FindStringInPool may
            // therefore be outdated after a removal.
            mSlots[lSlot].mRowPosition = static_cast<uint32_t>(lTo);
            lRow.mSlots[lTo++] = lSlot;
        }
        lRow.mSlots.resize(lTo);
    }
}

// Returns the slot number, or -1 if the name is absent or pRow is not its row. The search itself
// uses the name index, not the row. pPosition is written only on success.
int KUniqueNameObjectList::FindStringInPool(unsigned int pRow, char const* pName, unsigned int pLength,
                                            unsigned int* pPosition) const {
    if (!pName || pLength == 0 || pRow > mHashMask) return -1;
    if (std::memchr(pName, '\0', pLength) != nullptr) return -1;
    int lSlot = FindSlot(pName, pLength);
    if (lSlot < 0 || mSlots[lSlot].mRow != pRow) return -1;
    if (pPosition) *pPosition = mSlots[lSlot].mRowPosition;
    return lSlot;
}

// Stores the name exactly as given, without trimming or numbering, and returns null if it is taken
// or pRow is wrong. The other structures depend on these checks: names are unique and free of 0
// bytes.
char const* KUniqueNameObjectList::AddObjectAndStringInPool(void const* pObject, unsigned int pRow, char const* pName,
                                                            unsigned int pLength) {
    if (!pName || pLength == 0 || std::memchr(pName, '\0', pLength) != nullptr) return nullptr;
    if (GetRow(pName, pLength) != pRow || FindSlot(pName, pLength) >= 0) return nullptr;
    return Store(std::string(pName, pLength), pObject);
}

char const* KUniqueNameObjectList::Store(std::string const& pText, void const* pObject) {
    int32_t lSlot;
    // The lowest free slot. The heap may still hold slots that were cut
    // off the end or taken again since; those are passed over here.
    lSlot = -1;
    while (!mFreeSlots.empty()) {
        // std::greater turns the heap around, so the smallest slot number comes out first.
        std::pop_heap(mFreeSlots.begin(), mFreeSlots.end(), std::greater<int32_t>());
        int32_t lFree = mFreeSlots.back();
        mFreeSlots.pop_back();
        if (lFree < static_cast<int32_t>(mSlots.size()) && !mSlots[lFree].mName) {
            lSlot = lFree;
            break;
        }
    }
    if (lSlot < 0) {
        lSlot = static_cast<int32_t>(mSlots.size());
        mSlots.emplace_back();
    }
    // Name, length, hash and row must be set before the calls below, which read them from the
    // slot. The reference stays good because mSlots does not grow again in this method.
    Slot& lEntry = mSlots[lSlot];
    lEntry.mObject = pObject;
    lEntry.mLength = static_cast<uint32_t>(pText.size());
    lEntry.mName = PoolStore(pText, lEntry.mChunk);
    lEntry.mHash = HashFolded(pText.data(), pText.size());
    lEntry.mRow = GetRow(pText.data(), lEntry.mLength);
    IndexName(lSlot);
    RowAdd(lSlot);
    AddObjectSlot(pObject, lSlot);
    MarkNumbered(Fold(pText.data(), pText.size()), true);
    return lEntry.mName;
}

char const* KUniqueNameObjectList::AddObject(char const* pName, void const* pObject) {
    if (!pName || !*pName) return nullptr;
    KString lTrimmed;
    unsigned int lNumberStart = 0;
    unsigned int lLength = UnSpaceBeginEndStringAndFindDigit(pName, lTrimmed, lNumberStart);
    std::string lText(lTrimmed.ToChars(), lLength);
    // A free name is stored trimmed but otherwise unchanged. A text trimmed to nothing also gets
    // here, and AddObjectAndStringInPool returns null for its zero length.
    if (FindStringInPool(GetRow(lText.data(), lLength), lText.data(), lLength, nullptr) < 0)
        return AddObjectAndStringInPool(pObject, GetRow(lText.data(), lLength), lText.data(), lLength);

    // Taken: count on from the trailing number, or append " 1", " 2" ...
    std::string lBase;
    uint64_t lCounter = kNumberLimit;
    // If "Door 12" is taken and its number starts at 5, the base becomes "Door " and the search
    // begins at 13. A number from 10^17 up is kept as text and gets " 1" appended instead.
    if (lNumberStart < lLength) lCounter = ParseCounter(lText.data() + lNumberStart, lLength - lNumberStart);
    if (lCounter < kNumberLimit) {
        lBase.assign(lText, 0, lNumberStart);
        ++lCounter;
    } else {
        lBase = lText + " ";
        lCounter = 1;
    }
    std::string lFoldedBase = Fold(lBase.data(), lBase.size());
    std::string lCandidate;
    for (;;) {
        // The recorded runs skip whole stretches of taken counters at once. The lookup below still
        // has the last word on whether the candidate is free.
        lCounter = FirstFreeCounter(lFoldedBase, lCounter);
        lCandidate = lBase + std::to_string(lCounter);
        unsigned int const lCandidateLength = static_cast<unsigned int>(lCandidate.size());
        if (FindStringInPool(GetRow(lCandidate.data(), lCandidateLength), lCandidate.data(), lCandidateLength,
                             nullptr) < 0)
            break;
        ++lCounter;
    }
    unsigned int const lFinalLength = static_cast<unsigned int>(lCandidate.size());
    return AddObjectAndStringInPool(pObject, GetRow(lCandidate.data(), lFinalLength), lCandidate.data(), lFinalLength);
}

// The order matters: the index, the row and the counters are undone from the slot's hash, position
// and text, so PoolRemove, which wipes the text, has to come after them.
void KUniqueNameObjectList::RemoveSlot(int pSlot) {
    Slot& lEntry = mSlots[pSlot];
    UnindexName(pSlot);
    RowRemove(pSlot);
    MarkNumbered(Fold(lEntry.mName, lEntry.mLength), false);
    RemoveObjectSlot(lEntry.mObject, pSlot);
    PoolRemove(lEntry.mChunk, lEntry.mName, lEntry.mLength);
    lEntry.mObject = nullptr;
    lEntry.mName = nullptr;
    lEntry.mLength = 0;

    // Free slots at the end are cut off; one in the middle stays and waits in the heap, because
    // closing the gap would renumber the slots behind it.
    if (pSlot + 1 == static_cast<int>(mSlots.size())) {
        mSlots.pop_back();
        while (!mSlots.empty() && !mSlots.back().mName) mSlots.pop_back();
    } else {
        mFreeSlots.push_back(pSlot);
        std::push_heap(mFreeSlots.begin(), mFreeSlots.end(), std::greater<int32_t>());
    }
}

void KUniqueNameObjectList::RemoveObject(char const* pName, void const* pObject) {
    if (!pName || !*pName) return;
    // First the name as given, ignoring case, and only if this very object holds it.
    int lSlot = FindSlot(pName, std::strlen(pName));
    if (lSlot >= 0 && mSlots[lSlot].mObject == pObject) {
        RemoveSlot(lSlot);
        return;
    }
    // The name may be held by another object while this object got a
    // numbered variant of it: remove that variant, never the other's entry.
    auto lObject = mObjectSlot.find(pObject);
    if (lObject == mObjectSlot.end()) return;
    KString lTrimmed;
    unsigned int lNumberStart = 0;
    unsigned int lLength = UnSpaceBeginEndStringAndFindDigit(pName, lTrimmed, lNumberStart);
    // Folding does not change the length, so lNumberStart still fits the folded text.
    std::string lText = Fold(lTrimmed.ToChars(), lLength);
    std::string lSpacedBase = lText + " ";
    bool lHasNumber = lNumberStart < lLength &&
                      ParseCounter(lText.data() + lNumberStart, lLength - lNumberStart) < kNumberLimit;
    std::string lNumberedBase = lHasNumber ? lText.substr(0, lNumberStart) : lSpacedBase;
    // The object's slots, highest first.
    std::vector<int32_t> lSlots;
    if (lObject->second >= 0) {
        lSlots.push_back(lObject->second);
    } else {
        auto lMany = mObjectSlots.find(pObject);
        if (lMany != mObjectSlots.end()) lSlots.assign(lMany->second.rbegin(), lMany->second.rend());
    }
    for (auto lIt = lSlots.begin(); lIt != lSlots.end(); ++lIt) {
        Slot const& lEntry = mSlots[*lIt];
        std::string lStored = Fold(lEntry.mName, lEntry.mLength);
        bool lMatch = lStored == lText;
        // If A holds "Door" and B was stored as "Door 1", removing "Door" for B matches the base
        // "door " followed by digits. For "Door 12" the bases are "door " and "door 12 ", the two
        // forms AddObject can have built on. A leading zero rules a name out, as counters are
        // printed without one.
        for (std::string const* lBase : {&lNumberedBase, &lSpacedBase}) {
            if (lMatch) break;
            if (lStored.size() <= lBase->size() || lStored.compare(0, lBase->size(), *lBase) != 0) continue;
            if (lStored[lBase->size()] == '0') continue;
            size_t i = lBase->size();
            while (i < lStored.size() && IsDigit(lStored[i])) ++i;
            lMatch = i == lStored.size();
        }
        if (lMatch) {
            RemoveSlot(*lIt);
            return;
        }
    }
}

// Ignores case but does not trim. Null can mean an unknown name or one stored with a null object.
void const* KUniqueNameObjectList::GetObjectByName(char const* pName) const {
    if (!pName || !*pName) return nullptr;
    int lSlot = FindSlot(pName, std::strlen(pName));
    return lSlot < 0 ? nullptr : mSlots[lSlot].mObject;
}

// With several names, the one in the highest slot is returned, which need not be the latest added,
// since freed slots are reused. The pointer leads into the pool, so it must not be used after the
// name is removed.
char const* KUniqueNameObjectList::GetNameByObject(void const* pObject) const {
    if (!pObject) return nullptr;
    auto lObject = mObjectSlot.find(pObject);
    if (lObject == mObjectSlot.end()) return nullptr;
    if (lObject->second >= 0) return mSlots[lObject->second].mName;
    auto lMany = mObjectSlots.find(pObject);
    if (lMany == mObjectSlots.end() || lMany->second.empty()) return nullptr;
    return mSlots[*lMany->second.rbegin()].mName;
}
