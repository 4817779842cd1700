/*
 * Keeps an ordered list of connections cheap at every length. An empty list has a null mMany, a
 * single entry sits in mOne under a marker pointer, and a second one moves both into a heap block.
 * At 32 entries that block gains a hash table counting how often each handle occurs and a head
 * offset that makes removal at the front cheap. Every insertion and removal must keep the counts
 * in step, because FindLast trusts them to answer without a scan. The long form lasts until the
 * list is empty.
 */
#include "object/kplugconnectionlist.h"

namespace {
// From this length on a list keeps its counts.
size_t const kLongConnectionList = 32;
size_t const kNoSlot = ~size_t(0);
}  // namespace

size_t KPlugConnectionList::Counts::Home(HdlKPlug const& pHdl) {
    uint64_t lBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pHdl.GetSlot())) ^
                     (static_cast<uint64_t>(static_cast<uint32_t>(pHdl.GetId())) << 32);
    // The shifts bring the high half, where the id sits, down to the low bits that callers keep
    // with their mask.
    lBits ^= lBits >> 33;
    lBits *= 0xff51afd7ed558ccdULL;
    lBits ^= lBits >> 33;
    return static_cast<size_t>(lBits);
}

// Linear probing that stops at the first free slot. Add keeps the table at most half full, so
// there is one to stop at.
size_t KPlugConnectionList::Counts::Locate(HdlKPlug const& pHdl) const {
    if (mSlots.empty()) return kNoSlot;
    size_t const lMask = mSlots.size() - 1;
    for (size_t i = Home(pHdl) & lMask; mSlots[i].mHdl.GetSlot(); i = (i + 1) & lMask)
        if (mSlots[i].mHdl == pHdl) return i;
    return kNoSlot;
}

void KPlugConnectionList::Counts::Grow() {
    std::vector<Slot> lOld;
    lOld.swap(mSlots);
    // Sizes stay powers of two (64, 128, ...), since size - 1 serves as the mask.
    mSlots.resize(lOld.empty() ? 64 : lOld.size() * 2);
    size_t const lMask = mSlots.size() - 1;
    for (Slot const& lSlot : lOld) {
        if (!lSlot.mHdl.GetSlot()) continue;
        size_t i = Home(lSlot.mHdl) & lMask;
        while (mSlots[i].mHdl.GetSlot()) i = (i + 1) & lMask;
        mSlots[i] = lSlot;
    }
}

int32_t KPlugConnectionList::Counts::Get(HdlKPlug const& pHdl) const {
    // A null slot marks a free table place, so handles without one cannot be stored there and
    // share a single counter.
    if (!pHdl.GetSlot()) return mSlotless;
    size_t const lAt = Locate(pHdl);
    return lAt == kNoSlot ? 0 : mSlots[lAt].mCount;
}

void KPlugConnectionList::Counts::Add(HdlKPlug const& pHdl, int pStep) {
    if (!pHdl.GetSlot()) {
        mSlotless = mSlotless + pStep > 0 ? mSlotless + pStep : 0;
        return;
    }
    size_t lHole = Locate(pHdl);
    if (lHole == kNoSlot) {
        if (pStep <= 0) return;
        // Checked for new handles only: with 64 places the 33rd distinct handle (66 > 64) doubles
        // the table.
        if ((mUsed + 1) * 2 > mSlots.size()) Grow();
        size_t const lMask = mSlots.size() - 1;
        size_t i = Home(pHdl) & lMask;
        while (mSlots[i].mHdl.GetSlot()) i = (i + 1) & lMask;
        mSlots[i] = Slot{pHdl, pStep};
        ++mUsed;
        return;
    }
    mSlots[lHole].mCount += pStep;
    if (mSlots[lHole].mCount > 0) return;
    // Gone: the rest of the probe run is pulled back (no tombstones).
    size_t const lMask = mSlots.size() - 1;
    for (size_t j = (lHole + 1) & lMask; mSlots[j].mHdl.GetSlot(); j = (j + 1) & lMask) {
        size_t const lHome = Home(mSlots[j].mHdl) & lMask;
        // An entry stays if its home lies after the hole and up to j, going round the end. With
        // the hole at 5 and j at 7, home 6 stays but home 5 moves, or Locate would stop at the
        // hole and miss it.
        bool const lStays = lHole <= j ? (lHole < lHome && lHome <= j) : (lHole < lHome || lHome <= j);
        if (lStays) continue;
        mSlots[lHole] = mSlots[j];
        lHole = j;
    }
    mSlots[lHole] = Slot{};
    --mUsed;
}

KPlugConnectionList::~KPlugConnectionList() { DropMany(); }

void KPlugConnectionList::DropMany() {
    if (!HoldsOne()) delete mMany;
    mMany = nullptr;
}

KPlugConnectionList::Many& KPlugConnectionList::ToMany() {
    if (mMany && !HoldsOne()) return *mMany;
    Many* lMany = new Many;
    // HoldsOne reads mMany, so the entry is copied before mMany is overwritten.
    if (HoldsOne()) lMany->mItems.push_back(mOne);
    mMany = lMany;
    return *lMany;
}

void KPlugConnectionList::Counted(HdlKPlug const& pHdl, int pStep) {
    if (mMany && !HoldsOne() && mMany->mLong) mMany->mLong->mCounts.Add(pHdl, pStep);
}

void KPlugConnectionList::Grown() {
    Many& lMany = *mMany;
    if (lMany.mLong || size() < kLongConnectionList) return;
    lMany.mLong.reset(new Long);
    for (KPlugConnection const& lEntry : lMany.mItems) lMany.mLong->mCounts.Add(lEntry.mHdl, 1);
}

void KPlugConnectionList::push_back(KPlugConnection const& pEntry) {
    if (!mMany) {
        mOne = pEntry;
        mMany = OneMark();
        return;
    }
    ToMany().mItems.push_back(pEntry);
    Counted(pEntry.mHdl, 1);
    // Comes after Counted: if the table is made here, it counts the whole list, new entry
    // included, which would otherwise be counted twice.
    Grown();
}

void KPlugConnectionList::insert(const_iterator pAt, KPlugConnection const& pEntry) {
    // Taken first, as ToMany may move the entries and leave pAt dangling.
    size_t const lIndex = static_cast<size_t>(pAt - begin());
    if (!mMany) {
        mOne = pEntry;
        mMany = OneMark();
        return;
    }
    Many& lMany = ToMany();
    if (lIndex == 0 && lMany.mLong && lMany.mLong->mHead > 0) {
        // Reuses a place vacated at the front, so nothing shifts.
        lMany.mItems[--lMany.mLong->mHead] = pEntry;
    } else {
        lMany.mItems.insert(lMany.mItems.begin() + static_cast<std::ptrdiff_t>(Head() + lIndex), pEntry);
    }
    Counted(pEntry.mHdl, 1);
    Grown();
}

void KPlugConnectionList::erase(const_iterator pAt) {
    if (HoldsOne()) {
        mMany = nullptr;
        return;
    }
    size_t const lIndex = static_cast<size_t>(pAt - begin());
    // Must precede the removal, which overwrites or shifts the entry pAt refers to.
    Counted(pAt->mHdl, -1);
    Many& lMany = *mMany;
    if (lIndex == 0 && lMany.mLong) {
        lMany.mItems[lMany.mLong->mHead++] = KPlugConnection{HdlKPlug(), kConnectionNormal};
        // The gone front is given back once it outweighs the rest.
        if (lMany.mLong->mHead >= kLongConnectionList && lMany.mLong->mHead * 2 >= lMany.mItems.size()) {
            lMany.mItems.erase(lMany.mItems.begin(), lMany.mItems.begin() + static_cast<std::ptrdiff_t>(lMany.mLong->mHead));
            lMany.mLong->mHead = 0;
        }
    } else {
        lMany.mItems.erase(lMany.mItems.begin() + static_cast<std::ptrdiff_t>(Head() + lIndex));
    }
    if (lMany.mItems.size() == Head()) {
        // Emptied: back to a short list, its room kept.
        lMany.mItems.clear();
        lMany.mLong.reset();
    }
}

int KPlugConnectionList::FindLast(HdlKPlug const& pHdl) const {
    size_t const lCount = size();
    const_iterator const lBegin = begin();
    if (!mMany || HoldsOne() || !mMany->mLong) {
        for (size_t i = lCount; i-- > 0;)
            if (lBegin[i].mHdl == pHdl) return static_cast<int>(i);
        return -1;
    }
    // The last entry is the usual one (a child leaving its parent, last
    // first): found there, no count need be looked up.
    if (lCount > 0 && lBegin[lCount - 1].mHdl == pHdl) return static_cast<int>(lCount - 1);
    int32_t const lHeld = mMany->mLong->mCounts.Get(pHdl);
    // A handle that is not in the list is answered here without a scan.
    if (lHeld <= 0) return -1;
    bool const lOnce = lHeld == 1;
    // From both ends: a match from the back is the last; one from the front
    // is when the handle is held once, else the last lies between.
    size_t lFront = 0, lBack = lCount;
    while (lFront < lBack) {
        if (lBegin[lBack - 1].mHdl == pHdl) return static_cast<int>(lBack - 1);
        --lBack;
        if (lFront < lBack && lBegin[lFront].mHdl == pHdl) {
            if (lOnce) return static_cast<int>(lFront);
            while (lBack > lFront + 1 && !(lBegin[lBack - 1].mHdl == pHdl)) --lBack;
            // If no later match turned up, lBack has come down to lFront + 1, and this gives
            // lFront itself.
            return static_cast<int>(lBack - 1);
        }
        ++lFront;
    }
    return -1;
}
