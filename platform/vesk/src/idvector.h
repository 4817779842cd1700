// A list of node ids that holds its first id in place: most lists hold one
// (a node's parent, a transform's shape, the nodes of a name), so they cost
// no allocation of their own. The members are those of a vector the scene
// code uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vesk {
namespace detail {

// Keeps a growable run of 32-bit ids inside the object until a second id arrives, and on the heap
// from then on. The capacity tells which union member is live: 1 means the id itself, more means
// an owned array, and begin() turns that into the pointer the other accessors build on. push_back
// and insert call Grow when the list is full. Growing, swapping and moving can invalidate
// iterators, and front and back need a list that is not empty.
class IdVector {
public:
    typedef uint32_t* iterator;
    typedef const uint32_t* const_iterator;
    typedef std::reverse_iterator<iterator> reverse_iterator;
    typedef std::reverse_iterator<const_iterator> const_reverse_iterator;

    IdVector() { mStore.many = nullptr; }
    ~IdVector() { Free(); }
    IdVector(const IdVector& p) : IdVector() {
        for (uint32_t v : p) push_back(v);
    }
    IdVector(IdVector&& p) noexcept : IdVector() { swap(p); }
    // The parameter is already a copy or a moved value, so the swap leaves the old storage in it
    // and its destructor frees that. Assigning a list to itself works for the same reason.
    IdVector& operator=(IdVector p) noexcept {
        swap(p);
        return *this;
    }
    void swap(IdVector& p) noexcept {
        std::swap(mSize, p.mSize);
        std::swap(mCapacity, p.mCapacity);
        std::swap(mStore, p.mStore);
    }

    iterator begin() { return mCapacity > 1 ? mStore.many : &mStore.one; }
    const_iterator begin() const { return mCapacity > 1 ? mStore.many : &mStore.one; }
    iterator end() { return begin() + mSize; }
    const_iterator end() const { return begin() + mSize; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    uint32_t& operator[](size_t i) { return begin()[i]; }
    uint32_t operator[](size_t i) const { return begin()[i]; }
    uint32_t front() const { return *begin(); }
    uint32_t back() const { return begin()[mSize - 1]; }

    void push_back(uint32_t pId) {
        if (mSize == mCapacity) Grow();
        begin()[mSize++] = pId;
    }
    void clear() { mSize = 0; }
    iterator insert(iterator pAt, uint32_t pId) {
        // Kept as an index, because Grow may move the ids and leave pAt dangling.
        size_t const lAt = static_cast<size_t>(pAt - begin());
        if (mSize == mCapacity) Grow();
        uint32_t* const lIds = begin();
        std::copy_backward(lIds + lAt, lIds + mSize, lIds + mSize + 1);
        lIds[lAt] = pId;
        ++mSize;
        return lIds + lAt;
    }
    iterator erase(iterator pAt) { return erase(pAt, pAt + 1); }
    iterator erase(iterator pFirst, iterator pLast) {
        iterator const lEnd = end();
        std::copy(pLast, lEnd, pFirst);
        mSize -= static_cast<uint32_t>(pLast - pFirst);
        return pFirst;
    }

private:
    void Grow() {
        // Capacity goes 1, 4, 8, 16 and so on.
        uint32_t const lCapacity = mCapacity < 4 ? 4 : mCapacity * 2;
        uint32_t* lMany = new uint32_t[lCapacity];
        // The copy must come before Free and before many is set: the pointer and the in-place id
        // share the same bytes, so storing the pointer first would overwrite the id.
        std::memcpy(lMany, begin(), mSize * sizeof(uint32_t));
        Free();
        mStore.many = lMany;
        mCapacity = lCapacity;
    }
    void Free() {
        if (mCapacity > 1) delete[] mStore.many;
        mCapacity = 1;
    }

    uint32_t mSize = 0;
    uint32_t mCapacity = 1;  // 1: the id in place
    union Store {
        uint32_t one;
        uint32_t* many;
    } mStore;
};

}  // namespace detail
}  // namespace vesk
