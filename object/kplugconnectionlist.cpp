#include "object/kplugconnectionlist.h"

namespace {
// From this length on a list keeps its counts.
size_t const kLongConnectionList = 32;
}  // namespace

void KPlugConnectionList::Counted(HdlKPlug const& pHdl, int pStep) {
    if (!mLong) return;
    auto lIt = mLong->mCounts.find(pHdl);
    if (lIt == mLong->mCounts.end()) {
        if (pStep > 0) mLong->mCounts.emplace(pHdl, pStep);
        return;
    }
    lIt->second += pStep;
    if (lIt->second <= 0) mLong->mCounts.erase(lIt);
}

void KPlugConnectionList::Grown() {
    if (mLong || size() < kLongConnectionList) return;
    mLong.reset(new Long);
    mLong->mCounts.reserve(mItems.size() * 2);
    for (KPlugConnection const& lEntry : mItems) ++mLong->mCounts[lEntry.mHdl];
}

void KPlugConnectionList::push_back(KPlugConnection const& pEntry) {
    mItems.push_back(pEntry);
    Counted(pEntry.mHdl, 1);
    Grown();
}

void KPlugConnectionList::insert(const_iterator pAt, KPlugConnection const& pEntry) {
    size_t const lIndex = static_cast<size_t>(pAt - begin());
    if (lIndex == 0 && mLong && mLong->mHead > 0) {
        mItems[--mLong->mHead] = pEntry;
    } else {
        mItems.insert(mItems.begin() + static_cast<std::ptrdiff_t>(Head() + lIndex), pEntry);
    }
    Counted(pEntry.mHdl, 1);
    Grown();
}

void KPlugConnectionList::erase(const_iterator pAt) {
    size_t const lIndex = static_cast<size_t>(pAt - begin());
    Counted(pAt->mHdl, -1);
    if (lIndex == 0 && mLong) {
        mItems[mLong->mHead++] = KPlugConnection{HdlKPlug(), kConnectionNormal};
        // The gone front is given back once it outweighs the rest.
        if (mLong->mHead >= kLongConnectionList && mLong->mHead * 2 >= mItems.size()) {
            mItems.erase(mItems.begin(), mItems.begin() + static_cast<std::ptrdiff_t>(mLong->mHead));
            mLong->mHead = 0;
        }
    } else {
        mItems.erase(mItems.begin() + static_cast<std::ptrdiff_t>(Head() + lIndex));
    }
    if (mItems.size() == Head()) {
        // Emptied: back to a short list.
        mItems.clear();
        mLong.reset();
    }
}

int KPlugConnectionList::FindLast(HdlKPlug const& pHdl) const {
    size_t const lCount = size();
    const_iterator const lBegin = begin();
    if (!mLong) {
        for (size_t i = lCount; i-- > 0;)
            if (lBegin[i].mHdl == pHdl) return static_cast<int>(i);
        return -1;
    }
    auto lIt = mLong->mCounts.find(pHdl);
    if (lIt == mLong->mCounts.end()) return -1;
    bool const lOnce = lIt->second == 1;
    // From both ends: a match from the back is the last; one from the front
    // is when the handle is held once, else the last lies between.
    size_t lFront = 0, lBack = lCount;
    while (lFront < lBack) {
        if (lBegin[lBack - 1].mHdl == pHdl) return static_cast<int>(lBack - 1);
        --lBack;
        if (lFront < lBack && lBegin[lFront].mHdl == pHdl) {
            if (lOnce) return static_cast<int>(lFront);
            while (lBack > lFront + 1 && !(lBegin[lBack - 1].mHdl == pHdl)) --lBack;
            return static_cast<int>(lBack - 1);
        }
        ++lFront;
    }
    return -1;
}
