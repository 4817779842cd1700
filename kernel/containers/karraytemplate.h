// Growable array of fixed-size items, grown by whole blocks of items.
//
// Items are plain bytes to the array: it never constructs, destroys or owns
// what its items point to. Indexes are the caller's responsibility.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Compares two 32-bit items as unsigned numbers: -1, 0 or 1.
int ArrayTemplateCompareFctU32(void const* pA, void const* pB);

class KBaseArray {
public:
    KBaseArray(int pItemPerBlock, int pItemSize);
    ~KBaseArray();

    int GetCount() const { return mCount; }
    int GetBlockCount() const { return mBlockCount; }
    int GetItemPerBlock() const { return mItemPerBlock; }
    int GetItemSize() const { return mItemSize; }
    // Items the current blocks hold.
    int GetCapacity() const { return mBlockCount * mItemPerBlock; }
    void* GetBuffer() const { return mBuffer; }

    bool ValidateIndex(int pIndex) const { return pIndex >= 0 && pIndex < mCount; }
    // Copies one item in before the index (clamped to the count); returns the
    // index used, or -1 when the buffer could not grow.
    int InsertAt(int pIndex, void const* pItem);
    void RemoveAt(int pIndex);
    void Clear();
    void Empty() { mCount = 0; }
    int Reserve(int pCount);
    void Resize(int pCount);
    // Appends n zero-filled items; returns the index of the first of them.
    int AddMultiple(int pCount);
    void SetCount(int pCount);
    void AddArray(KBaseArray& pOther);

protected:
    // Sets the reported block count, growing or shrinking the storage behind
    // it; false (and nothing changed) when memory is short.
    bool SetBlockCount(int pBlockCount);
    size_t ByteOffset(int pIndex) const { return static_cast<size_t>(pIndex) * static_cast<size_t>(mItemSize); }
    size_t CapacityBytes() const { return ByteOffset(mBlockCount) * static_cast<size_t>(mItemPerBlock); }
    void ZeroFrom(int pIndex);
    int BlocksFor(int pCount) const;

    int32_t mCount;
    int32_t mBlockCount;
    int32_t mItemPerBlock;
    int32_t mItemSize;
    void* mBuffer;
    // The storage may be larger than the reported blocks so that growth one
    // block at a time does not copy the items again and again.
    size_t mPhysicalBytes;

private:
    KBaseArray(KBaseArray const&) = delete;
    KBaseArray& operator=(KBaseArray const&) = delete;
};

template <class T>
class KArrayTemplate : public KBaseArray {
public:
    explicit KArrayTemplate(int pItemPerBlock = 16) : KBaseArray(pItemPerBlock, static_cast<int>(sizeof(T))) {}
    KArrayTemplate(KArrayTemplate<T> const& pOther) : KBaseArray(16, static_cast<int>(sizeof(T))) { *this = pOther; }
    ~KArrayTemplate() {}

    KArrayTemplate<T>& operator=(KArrayTemplate<T> const& pOther) {
        if (this == &pOther) return *this;
        Clear();
        mItemPerBlock = pOther.mItemPerBlock;
        // A copy holds what the other holds, not its headroom.
        if (pOther.mCount > 0) {
            Resize(pOther.mCount);
            if (mCount != pOther.mCount) {
                Clear();
                return *this;
            }
            memcpy(static_cast<void*>(Items()), pOther.Items(), sizeof(T) * static_cast<size_t>(mCount));
        }
        return *this;
    }

    int InsertAt(int pIndex, T pItem) { return KBaseArray::InsertAt(pIndex, &pItem); }
    int Add(T pItem) {
        // With room left the item just goes at the end: nothing shifts,
        // nothing can alias (the item is a copy).
        if (mCount < GetCapacity()) {
            memcpy(static_cast<void*>(Items() + mCount), &pItem, sizeof(T));
            return mCount++;
        }
        return KBaseArray::InsertAt(mCount, &pItem);
    }
    int AddMultiple(unsigned int pCount) { return KBaseArray::AddMultiple(static_cast<int>(pCount)); }

    T GetAt(int pIndex) const { return Items()[pIndex]; }
    template <class I, class = typename std::enable_if<std::is_integral<I>::value>::type>
    T& operator[](I pIndex) const { return Items()[pIndex]; }
    void SetAt(int pIndex, T pItem) { Items()[pIndex] = pItem; }
    T GetFirst() const { return Items()[0]; }
    T GetLast() const { return Items()[mCount - 1]; }
    void SetLast(T pItem) { Items()[mCount - 1] = pItem; }

    T RemoveAt(int pIndex) {
        T lItem(Items()[pIndex]);
        KBaseArray::RemoveAt(pIndex);
        return lItem;
    }
    T RemoveLast() { return RemoveAt(mCount - 1); }

    int Find(T pItem) const { return FindAfter(-1, pItem); }
    int FindAfter(int pStart, T pItem) const {
        for (int i = pStart + 1; i < mCount; ++i) {
            if (Items()[i] == pItem) return i;
        }
        return -1;
    }
    int FindBefore(int pStart, T pItem) const {
        for (int i = (pStart > mCount ? mCount : pStart) - 1; i >= 0; --i) {
            if (Items()[i] == pItem) return i;
        }
        return -1;
    }
    bool RemoveIt(T pItem) {
        int lIndex = Find(pItem);
        if (lIndex < 0) return false;
        KBaseArray::RemoveAt(lIndex);
        return true;
    }

    T* GetArray() const { return Items(); }
    operator T*() const { return Items(); }

private:
    T* Items() const { return static_cast<T*>(mBuffer); }
};

// Sorts ints in ascending unsigned order (ArrayTemplateCompareFctU32).
template <class T>
void QSortArrayTemplate(KArrayTemplate<T>& pArray);
template <>
void QSortArrayTemplate<int>(KArrayTemplate<int>& pArray);

// Binary search in an array sorted by QSortArrayTemplate.
template <class T>
bool BSearchArrayTemplate(KArrayTemplate<T>& pArray, T pValue);
template <>
bool BSearchArrayTemplate<int>(KArrayTemplate<int>& pArray, int pValue);
