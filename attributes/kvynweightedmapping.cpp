/*
 * Records weighted links between two numbered sets and answers lookups, sums and normalisation
 * from either side. Add appends each relation to the shared entry pages and then updates the
 * element's head, tail and count on both sides. A side starts in ordered mode, where a lookup is
 * plain arithmetic on head; the first add that goes back to a lower element makes ChainSide write
 * links, and that side follows links until Clear. Entries never move or get removed one by one,
 * which keeps heads, tails, links and the lookup cursor valid as relations are added.
 */
#include "attributes/kvynweightedmapping.h"

#include <cmath>
#include <new>

namespace vynsdk_400 {

KVynWeightedMapping::KVynWeightedMapping(int pSourceCount, int pDestinationCount)
    : mPages(64), mRelationCount(0), mScratchWeight(0.0) {
    // Both sides need null pointers before Reset, because Reset begins with Clear, which deletes
    // whatever elements points to.
    InitSide(mSides[kSourceSet]);
    InitSide(mSides[kDestinationSet]);
    Reset(pSourceCount, pDestinationCount);
}

KVynWeightedMapping::~KVynWeightedMapping() { Clear(); }

void KVynWeightedMapping::InitSide(KSide& pSide) {
    pSide.elements = nullptr;
    pSide.elementCount = 0;
    pSide.ordered = true;
    pSide.lastElement = -1;
    pSide.cursorElement = -1;
    pSide.cursorN = 0;
    pSide.cursorEntry = kNone;
}

// Ends with InitSide, so the side is back in ordered mode with no dangling pointer and can be
// freed again or refilled.
void KVynWeightedMapping::FreeSide(KSide& pSide) {
    delete[] pSide.elements;
    for (int i = pSide.nextPages.GetCount() - 1; i >= 0; --i) delete[] pSide.nextPages[i];
    pSide.nextPages.Clear();
    InitSide(pSide);
}

void KVynWeightedMapping::Clear() {
    FreeSide(mSides[kSourceSet]);
    FreeSide(mSides[kDestinationSet]);
    for (int i = mPages.GetCount() - 1; i >= 0; --i) delete[] mPages[i];
    mPages.Clear();
    mRelationCount = 0;
}

// The old content is gone even when false is returned, since Clear runs before the counts are
// checked.
bool KVynWeightedMapping::Reset(int pSourceCount, int pDestinationCount) {
    Clear();
    int lCounts[2] = {pSourceCount < 0 ? 0 : pSourceCount, pDestinationCount < 0 ? 0 : pDestinationCount};
    if (lCounts[0] > kMaxElementCount || lCounts[1] > kMaxElementCount) return false;
    for (int s = 0; s < 2; ++s) {
        if (lCounts[s] == 0) continue;
        // Value-initialised: every element starts with no relations.
        mSides[s].elements = new (std::nothrow) KElement[static_cast<size_t>(lCounts[s])]();
        if (!mSides[s].elements) {
            // The source side may already be allocated when the destination side fails; clearing
            // both keeps the two sets empty together.
            Clear();
            return false;
        }
        mSides[s].elementCount = lCounts[s];
    }
    return true;
}

// The set is tested first because it indexes mSides in the last test.
bool KVynWeightedMapping::ValidElement(ESet pSet, int pElement) const {
    return ValidSet(pSet) && pElement >= 0 && pElement < mSides[pSet].elementCount;
}

int KVynWeightedMapping::GetElementCount(ESet pSet) const { return ValidSet(pSet) ? mSides[pSet].elementCount : 0; }

int KVynWeightedMapping::GetRelationCount(ESet pSet, int pElement) const {
    return ValidElement(pSet, pElement) ? static_cast<int>(mSides[pSet].elements[pElement].count) : 0;
}

bool KVynWeightedMapping::GrowPages() {
    // One more page of entries, and of chain links for every chained set;
    // all of them or none.
    KEntry* lPage = new (std::nothrow) KEntry[kPageSize];
    uint32_t* lNext[2] = {nullptr, nullptr};
    bool lOk = lPage != nullptr;
    for (int s = 0; s < 2 && lOk; ++s) {
        if (mSides[s].ordered) continue;
        lNext[s] = new (std::nothrow) uint32_t[kPageSize];
        lOk = lNext[s] != nullptr;
    }
    // Slot 0 stands for mPages, slot s + 1 for the link pages of side s. They record which lists
    // took their page, so a failure removes exactly those before the memory is deleted.
    bool lAdded[3] = {false, false, false};
    if (lOk) lOk = lAdded[0] = mPages.Add(lPage) >= 0;
    for (int s = 0; s < 2 && lOk; ++s) {
        if (lNext[s]) lOk = lAdded[s + 1] = mSides[s].nextPages.Add(lNext[s]) >= 0;
    }
    if (lOk) return true;
    if (lAdded[0]) mPages.RemoveLast();
    for (int s = 0; s < 2; ++s) {
        if (lAdded[s + 1]) mSides[s].nextPages.RemoveLast();
    }
    delete[] lPage;
    delete[] lNext[0];
    delete[] lNext[1];
    return false;
}

bool KVynWeightedMapping::ChainSide(KSide& pSide, int pSet) {
    // Consecutive entries of one element become a chain; every page gets
    // its links before anything is changed, so a failure changes nothing.
    int lPageCount = mPages.GetCount();
    for (int p = pSide.nextPages.GetCount(); p < lPageCount; ++p) {
        uint32_t* lNext = new (std::nothrow) uint32_t[kPageSize];
        if (!lNext || pSide.nextPages.Add(lNext) < 0) {
            delete[] lNext;
            for (int i = pSide.nextPages.GetCount() - 1; i >= 0; --i) delete[] pSide.nextPages[i];
            // With the list empty again the side stays ordered, and a later attempt starts from
            // page 0.
            pSide.nextPages.Clear();
            return false;
        }
    }
    for (uint32_t t = 0; t < mRelationCount; ++t) {
        // Entries for elements 0, 0, 2 get the links 1, kNone, kNone. This relies on the side
        // still being ordered, so that equal neighbours are all of an element's relations.
        bool lSameNext = t + 1 < mRelationCount && EntryAt(t + 1).index[pSet] == EntryAt(t).index[pSet];
        NextAt(pSide, t) = lSameNext ? t + 1 : kNone;
    }
    pSide.ordered = false;
    return true;
}

bool KVynWeightedMapping::Add(int pSourceIndex, int pDestinationIndex, double pWeight) {
    if (!ValidElement(kSourceSet, pSourceIndex) || !ValidElement(kDestinationSet, pDestinationIndex)) return false;
    // Keeps counts within int for the getters and entry numbers below kNone.
    if (mRelationCount >= static_cast<uint32_t>(INT32_MAX)) return false;
    int lIndex[2] = {pSourceIndex, pDestinationIndex};
    for (int s = 0; s < 2; ++s) {
        KSide& lSide = mSides[s];
        // Each side is judged alone, and an equal index keeps the order: after 0, 0, 2 another 2
        // is fine, but 1 forces links. This must precede GrowPages, which adds a link page only to
        // sides already chained.
        if (lSide.ordered && lIndex[s] < lSide.lastElement && !ChainSide(lSide, s)) return false;
    }
    uint32_t lEntry = mRelationCount;
    // A new page is due at entries 0, 16384, 32768 and so on.
    if ((lEntry & (kPageSize - 1)) == 0 && static_cast<int>(lEntry >> kPageShift) == mPages.GetCount() && !GrowPages())
        return false;
    KEntry& lNew = EntryAt(lEntry);
    lNew.index[0] = pSourceIndex;
    lNew.index[1] = pDestinationIndex;
    lNew.weight = pWeight;
    for (int s = 0; s < 2; ++s) {
        KSide& lSide = mSides[s];
        KElement& lElement = lSide.elements[lIndex[s]];
        if (!lSide.ordered) {
            NextAt(lSide, lEntry) = kNone;
            // Uses the old tail, so it has to run before tail is overwritten below.
            if (lElement.count) NextAt(lSide, lElement.tail) = lEntry;
        }
        if (lElement.count == 0) lElement.head = lEntry;
        lElement.tail = lEntry;
        ++lElement.count;
        lSide.lastElement = lIndex[s];
    }
    ++mRelationCount;
    return true;
}

uint32_t KVynWeightedMapping::NextOf(KSide const& pSide, uint32_t pEntry) const {
    return pSide.ordered ? pEntry + 1 : NextAt(pSide, pEntry);
}

uint32_t KVynWeightedMapping::EntryOf(ESet pSet, int pElement, uint32_t pN) const {
    KSide const& lSide = mSides[pSet];
    KElement const& lElement = lSide.elements[pElement];
    if (lSide.ordered) return lElement.head + pN;
    uint32_t lN = 0;
    uint32_t lEntry = lElement.head;
    // The cursor helps only when moving forward within the same element: after n = 5, asking for 6
    // takes one step, while asking for 2 restarts at head and takes two. It is updated even by
    // const lookups.
    if (lSide.cursorElement == pElement && lSide.cursorN <= pN) {
        lN = lSide.cursorN;
        lEntry = lSide.cursorEntry;
    }
    for (; lN < pN; ++lN) lEntry = NextAt(lSide, lEntry);
    lSide.cursorElement = pElement;
    lSide.cursorN = pN;
    lSide.cursorEntry = lEntry;
    return lEntry;
}

KVynWeightedMapping::KRelation KVynWeightedMapping::GetRelation(ESet pSet, int pElement, int pN) {
    if (pN < 0 || pN >= GetRelationCount(pSet, pElement)) {
        // Wipes anything a caller wrote through an earlier out-of-range result, as all of those
        // share this one weight.
        mScratchWeight = 0.0;
        return KRelation{-1, mScratchWeight};
    }
    KEntry& lEntry = EntryAt(EntryOf(pSet, pElement, static_cast<uint32_t>(pN)));
    return KRelation{lEntry.index[1 - pSet], lEntry.weight};
}

KVynWeightedMapping::KRelationRecord KVynWeightedMapping::GetRelationRecord(ESet pSet, int pElement, int pN) const {
    if (pN < 0 || pN >= GetRelationCount(pSet, pElement)) return KRelationRecord{-1, 0.0};
    KEntry const& lEntry = EntryAt(EntryOf(pSet, pElement, static_cast<uint32_t>(pN)));
    return KRelationRecord{lEntry.index[1 - pSet], lEntry.weight};
}

int KVynWeightedMapping::GetRelationIndex(ESet pSet, int pElement, int pOtherIndex) const {
    if (!ValidElement(pSet, pElement)) return -1;
    KSide const& lSide = mSides[pSet];
    KElement const& lElement = lSide.elements[pElement];
    uint32_t lEntry = lElement.head;
    // The step after the last relation may yield kNone or an entry of another element; the count
    // stops the loop before it is read.
    for (uint32_t n = 0; n < lElement.count; ++n, lEntry = NextOf(lSide, lEntry)) {
        if (EntryAt(lEntry).index[1 - pSet] == pOtherIndex) return static_cast<int>(n);
    }
    return -1;
}

double KVynWeightedMapping::GetRelationSum(ESet pSet, int pElement, bool pAbsolute) const {
    if (!ValidElement(pSet, pElement)) return 0.0;
    KSide const& lSide = mSides[pSet];
    KElement const& lElement = lSide.elements[pElement];
    double lSum = 0.0;
    uint32_t lEntry = lElement.head;
    for (uint32_t n = 0; n < lElement.count; ++n, lEntry = NextOf(lSide, lEntry)) {
        double lWeight = EntryAt(lEntry).weight;
        lSum += pAbsolute ? std::fabs(lWeight) : lWeight;
    }
    return lSum;
}

void KVynWeightedMapping::Normalize(ESet pSet, bool pAbsolute) {
    if (!ValidSet(pSet)) return;
    KSide const& lSide = mSides[pSet];
    for (int e = 0; e < lSide.elementCount; ++e) {
        // The sum is taken before any weight of this element changes. With pAbsolute, weights -1
        // and 3 give 4 and become 0.25 and 0.75. Since weights are shared, this also alters the
        // sums seen from the other set.
        double lSum = GetRelationSum(pSet, e, pAbsolute);
        KElement const& lElement = lSide.elements[e];
        uint32_t lEntry = lElement.head;
        // The weight is shared by both sides, so the mirror of every
        // relation, a pair added twice included, follows at once.
        for (uint32_t n = 0; n < lElement.count; ++n, lEntry = NextOf(lSide, lEntry)) {
            double& lWeight = EntryAt(lEntry).weight;
            // Signed weights such as 1 and -1 can cancel to 0 as well; both then become 0 instead
            // of being divided by zero.
            if (lSum == 0.0) {
                lWeight = 0.0;
            } else {
                lWeight /= lSum;
                if (pAbsolute) lWeight = std::fabs(lWeight);
            }
        }
    }
}

}  // namespace vynsdk_400
