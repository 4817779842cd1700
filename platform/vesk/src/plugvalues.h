// The values set on one node's plugs. Most nodes hold a handful (a
// transform's nine channels), so they sit in one flat array searched in
// order; a node that holds many (a curve's keys, a long array) moves them
// to a hash table once, so a look-up never walks a long array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk {
namespace detail {

// Storage for the first block of a transform's values, which nearly every
// transform of a scene makes at once: slots of one size from blocks of many
// (host.cpp), not one heap block each. Null, or false, for another size:
// such a block is the heap's.
void* TakeValueBlock(size_t pBytes);
bool GiveValueBlock(void* pBlock, size_t pBytes);
// The pooled size: a transform's nine values.
constexpr size_t kPooledValueCount = 9;

template <class T>
struct ValueBlockAllocator {
    typedef T value_type;
    ValueBlockAllocator() = default;
    template <class U>
    ValueBlockAllocator(const ValueBlockAllocator<U>&) {}
    T* allocate(size_t n) {
        if (void* lBlock = TakeValueBlock(n * sizeof(T))) return static_cast<T*>(lBlock);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (!GiveValueBlock(p, n * sizeof(T))) ::operator delete(p);
    }
    template <class U>
    bool operator==(const ValueBlockAllocator<U>&) const { return true; }
    template <class U>
    bool operator!=(const ValueBlockAllocator<U>&) const { return false; }
};

template <class Key, class Value, class Hash>
class PlugValues {
public:
    Value* Find(const Key& pKey) {
        if (mTable) {
            auto lIt = mTable->find(pKey);
            return lIt == mTable->end() ? nullptr : &lIt->second;
        }
        for (auto& lEntry : mFlat)
            if (lEntry.first == pKey) return &lEntry.second;
        return nullptr;
    }
    const Value* Find(const Key& pKey) const { return const_cast<PlugValues*>(this)->Find(pKey); }

    // The value of pKey, a default one added when there is none. Adding may
    // move the values held before. pFirstBlock: the room the first value
    // makes, for a node known to take several at once.
    Value& Edit(const Key& pKey, size_t pFirstBlock = kFirstBlock) {
        if (Value* lFound = Find(pKey)) return *lFound;
        if (!mTable && mFlat.size() < kFlatLimit) {
            // Values mostly come in threes (a vector's x, y and z): the
            // array grows by threes.
            if (mFlat.size() == mFlat.capacity())
                mFlat.reserve(mFlat.empty() ? std::min(std::max<size_t>(pFirstBlock, 1), kFlatLimit)
                                            : std::min(mFlat.size() * 3, kFlatLimit));
            mFlat.emplace_back(pKey, Value());
            return mFlat.back().second;
        }
        if (!mTable) {
            mTable.reset(new Table);
            mTable->reserve(mFlat.size() * 2);
            for (auto& lEntry : mFlat) mTable->emplace(lEntry.first, std::move(lEntry.second));
            Flat().swap(mFlat);
        }
        return (*mTable)[pKey];
    }

    void Erase(const Key& pKey) {
        if (mTable) {
            mTable->erase(pKey);
            return;
        }
        auto lAt = std::find_if(mFlat.begin(), mFlat.end(), [&](const std::pair<Key, Value>& p) { return p.first == pKey; });
        if (lAt != mFlat.end()) mFlat.erase(lAt);
    }

    template <class Pred>
    void EraseIf(Pred pPred) {
        if (mTable) {
            for (auto lIt = mTable->begin(); lIt != mTable->end();) lIt = pPred(lIt->first) ? mTable->erase(lIt) : std::next(lIt);
            return;
        }
        mFlat.erase(std::remove_if(mFlat.begin(), mFlat.end(), [&](const std::pair<Key, Value>& p) { return pPred(p.first); }),
                    mFlat.end());
    }

    // Calls pFn(key, value) for each value, in no particular order.
    template <class Fn>
    void ForEach(Fn pFn) const {
        if (mTable) {
            for (const auto& lEntry : *mTable) pFn(lEntry.first, lEntry.second);
            return;
        }
        for (const auto& lEntry : mFlat) pFn(lEntry.first, lEntry.second);
    }

    static constexpr size_t kFirstBlock = 3;

private:
    typedef std::unordered_map<Key, Value, Hash> Table;
    typedef std::vector<std::pair<Key, Value>, ValueBlockAllocator<std::pair<Key, Value>>> Flat;
    static constexpr size_t kFlatLimit = 27;
    Flat mFlat;
    std::unique_ptr<Table> mTable;
};

}  // namespace detail
}  // namespace vesk
