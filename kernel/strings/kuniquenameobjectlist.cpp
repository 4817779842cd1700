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
        if (lValue >= kNumberLimit * 10) return kNumberLimit * 10;
    }
    return lValue;
}

}  // namespace

KUniqueNameObjectList::KUniqueNameObjectList(unsigned int pHashBits, unsigned int pGrowthStep)
    : mHashMask(pHashBits == 0 ? 1u : (pHashBits >= 32 ? 0xFFFFFFFFu : (1u << pHashBits) - 1u)),
      mGrowthStep(pGrowthStep == 0 ? 1u : pGrowthStep),
      mNameCount(0),
      mNameRemoved(0) {}

KUniqueNameObjectList::~KUniqueNameObjectList() {
    ClearObject();
}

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
}

std::string KUniqueNameObjectList::Fold(char const* pText, size_t pLength) {
    std::string lFolded(pText, pLength);
    for (char& lChar : lFolded) {
        if (lChar >= 'A' && lChar <= 'Z') lChar = static_cast<char>(lChar - 'A' + 'a');
    }
    return lFolded;
}

namespace {

const int32_t kNoSlot = -1;
const int32_t kRemovedSlot = -2;

char FoldChar(char pChar) {
    return (pChar >= 'A' && pChar <= 'Z') ? static_cast<char>(pChar - 'A' + 'a') : pChar;
}

}  // namespace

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
        mNameIndex[i].mSlot = kRemovedSlot;
        ++mNameRemoved;
        --mNameCount;
        return;
    }
}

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
    if (lSlots->second.size() == 1) {
        lObject->second = *lSlots->second.begin();
        mObjectSlots.erase(lSlots);
    }
}

uint64_t KUniqueNameObjectList::FirstFreeCounter(std::string const& pFoldedBase, uint64_t pFrom) const {
    auto lBase = mNumbered.find(pFoldedBase);
    if (lBase == mNumbered.end()) return pFrom;
    KRuns const& lRuns = lBase->second;
    auto lRun = lRuns.upper_bound(pFrom);
    if (lRun == lRuns.begin()) return pFrom;
    --lRun;
    // Runs are kept merged, so the counter after a run is free.
    return lRun->second >= pFrom ? lRun->second + 1 : pFrom;
}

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
                if (lPrev->second + 1 == lCounter) {
                    lPrev->second = lCounter;
                    if (lNext != lRuns.end() && lNext->first == lCounter + 1) {
                        lPrev->second = lNext->second;
                        lRuns.erase(lNext);
                    }
                    continue;
                }
            }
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
            uint64_t lFirst = lRun->first;
            uint64_t lLast = lRun->second;
            lRuns.erase(lRun);
            if (lFirst < lCounter) lRuns.emplace(lFirst, lCounter - 1);
            if (lCounter < lLast) lRuns.emplace(lCounter + 1, lLast);
            if (lRuns.empty()) mNumbered.erase(lBaseRuns);
        }
    }
}

char const* KUniqueNameObjectList::Store(std::string const& pText, void const* pObject) {
    int32_t lSlot;
    // The lowest free slot. The heap may still hold slots that were cut
    // off the end or taken again since; those are passed over here.
    lSlot = -1;
    while (!mFreeSlots.empty()) {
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
    Slot& lEntry = mSlots[lSlot];
    lEntry.mObject = pObject;
    lEntry.mLength = static_cast<uint32_t>(pText.size());
    lEntry.mName.reset(new char[pText.size() + 1]);
    std::memcpy(lEntry.mName.get(), pText.c_str(), pText.size() + 1);

    lEntry.mHash = HashFolded(pText.data(), pText.size());
    IndexName(lSlot);
    AddObjectSlot(pObject, lSlot);
    MarkNumbered(Fold(pText.data(), pText.size()), true);
    return lEntry.mName.get();
}

char const* KUniqueNameObjectList::AddObject(char const* pName, void const* pObject) {
    if (!pName || !*pName) return nullptr;
    KString lTrimmed;
    unsigned int lNumberStart = 0;
    unsigned int lLength = UnSpaceBeginEndStringAndFindDigit(pName, lTrimmed, lNumberStart);
    std::string lText(lTrimmed.ToChars(), lLength);
    if (FindSlot(lText.data(), lText.size()) < 0) return Store(lText, pObject);

    // Taken: count on from the trailing number, or append " 1", " 2" ...
    std::string lBase;
    uint64_t lCounter = kNumberLimit;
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
        lCounter = FirstFreeCounter(lFoldedBase, lCounter);
        lCandidate = lBase + std::to_string(lCounter);
        if (FindSlot(lCandidate.data(), lCandidate.size()) < 0) break;
        ++lCounter;
    }
    return Store(lCandidate, pObject);
}

void KUniqueNameObjectList::RemoveSlot(int pSlot) {
    Slot& lEntry = mSlots[pSlot];
    UnindexName(pSlot);
    MarkNumbered(Fold(lEntry.mName.get(), lEntry.mLength), false);
    RemoveObjectSlot(lEntry.mObject, pSlot);
    lEntry.mObject = nullptr;
    lEntry.mName.reset();
    lEntry.mLength = 0;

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
        std::string lStored = Fold(lEntry.mName.get(), lEntry.mLength);
        bool lMatch = lStored == lText;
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

void const* KUniqueNameObjectList::GetObjectByName(char const* pName) const {
    if (!pName || !*pName) return nullptr;
    int lSlot = FindSlot(pName, std::strlen(pName));
    return lSlot < 0 ? nullptr : mSlots[lSlot].mObject;
}

char const* KUniqueNameObjectList::GetNameByObject(void const* pObject) const {
    if (!pObject) return nullptr;
    auto lObject = mObjectSlot.find(pObject);
    if (lObject == mObjectSlot.end()) return nullptr;
    if (lObject->second >= 0) return mSlots[lObject->second].mName.get();
    auto lMany = mObjectSlots.find(pObject);
    if (lMany == mObjectSlots.end() || lMany->second.empty()) return nullptr;
    return mSlots[*lMany->second.rbegin()].mName.get();
}
