// A map from pointers to small values in one flat table: open addressing
// with linear probing, so an entry costs no allocation of its own and the
// table grows geometrically. Removal pulls the rest of the probe run back
// (no tombstones). Null is no key. Pointers into the table do not survive
// an insertion or a removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class Key, class Value>
class KFlatPointerMap {
public:
    size_t Size() const { return mCount; }
    bool Empty() const { return mCount == 0; }

    // The value of pKey, null when absent.
    Value* Find(Key const* pKey) {
        size_t const lAt = Locate(pKey);
        return lAt == kNone ? nullptr : &mSlots[lAt].mValue;
    }
    Value const* Find(Key const* pKey) const {
        size_t const lAt = Locate(pKey);
        return lAt == kNone ? nullptr : &mSlots[lAt].mValue;
    }
    bool Contains(Key const* pKey) const { return Locate(pKey) != kNone; }

    // The value of pKey, value-initialised when new; pKey must not be null.
    Value& operator[](Key const* pKey) {
        size_t lAt = Locate(pKey);
        if (lAt != kNone) return mSlots[lAt].mValue;
        if ((mCount + 1) * 2 > mSlots.size()) Grow();
        size_t const lMask = mSlots.size() - 1;
        lAt = Home(pKey) & lMask;
        while (mSlots[lAt].mKey) lAt = (lAt + 1) & lMask;
        mSlots[lAt].mKey = pKey;
        mSlots[lAt].mValue = Value{};
        ++mCount;
        return mSlots[lAt].mValue;
    }

    // False when absent.
    bool Erase(Key const* pKey) {
        size_t lHole = Locate(pKey);
        if (lHole == kNone) return false;
        size_t const lMask = mSlots.size() - 1;
        for (size_t j = (lHole + 1) & lMask; mSlots[j].mKey; j = (j + 1) & lMask) {
            size_t const lHome = Home(mSlots[j].mKey) & lMask;
            bool const lStays = lHole <= j ? (lHole < lHome && lHome <= j) : (lHole < lHome || lHome <= j);
            if (lStays) continue;
            mSlots[lHole] = std::move(mSlots[j]);
            lHole = j;
        }
        mSlots[lHole] = Slot{};
        --mCount;
        return true;
    }

    void Clear() {
        std::vector<Slot>().swap(mSlots);
        mCount = 0;
    }

    // Visits every key and value, in no particular order; pVisit must not
    // change the map.
    template <class F>
    void ForEach(F pVisit) const {
        for (Slot const& lSlot : mSlots)
            if (lSlot.mKey) pVisit(lSlot.mKey, lSlot.mValue);
    }

private:
    static constexpr size_t kNone = ~size_t(0);
    struct Slot {
        Key const* mKey = nullptr;
        Value mValue{};
    };

    static size_t Home(Key const* pKey) {
        uint64_t lBits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pKey));
        lBits ^= lBits >> 33;
        lBits *= 0xff51afd7ed558ccdULL;
        lBits ^= lBits >> 33;
        return static_cast<size_t>(lBits);
    }

    size_t Locate(Key const* pKey) const {
        if (!pKey || mSlots.empty()) return kNone;
        size_t const lMask = mSlots.size() - 1;
        for (size_t i = Home(pKey) & lMask; mSlots[i].mKey; i = (i + 1) & lMask)
            if (mSlots[i].mKey == pKey) return i;
        return kNone;
    }

    void Grow() {
        std::vector<Slot> lOld;
        lOld.swap(mSlots);
        mSlots.resize(lOld.empty() ? 16 : lOld.size() * 2);
        size_t const lMask = mSlots.size() - 1;
        for (Slot& lSlot : lOld) {
            if (!lSlot.mKey) continue;
            size_t i = Home(lSlot.mKey) & lMask;
            while (mSlots[i].mKey) i = (i + 1) & lMask;
            mSlots[i] = std::move(lSlot);
        }
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;
};
