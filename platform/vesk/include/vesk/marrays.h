// Host arrays of plain values: MIntArray, MDoubleArray, MFloatArray and the
// template they share.
#pragma once

#include <vector>

#include "vesk/mstatus.h"

namespace vesk {

// Holds a growable run of plain values in a std::vector behind calls that answer a status. remove
// and insert check their index and change nothing when it is out of range, while operator[] goes
// straight to the vector, so its index must be below length(). The int, double and float classes
// at the end add only the inherited constructors.
template <class T>
class ValueArray {
public:
    ValueArray() = default;
    ValueArray(unsigned pLength, T pValue = T()) : mItems(pLength, pValue) {}
    ValueArray(const T* pValues, unsigned pLength) : mItems(pValues, pValues + pLength) {}
    unsigned length() const { return static_cast<unsigned>(mItems.size()); }
    T& operator[](unsigned pIndex) { return mItems[pIndex]; }
    const T& operator[](unsigned pIndex) const { return mItems[pIndex]; }
    MStatus append(T pValue) { mItems.push_back(pValue); return MStatus::kSuccess; }
    MStatus setLength(unsigned pLength) { mItems.resize(pLength); return MStatus::kSuccess; }
    MStatus clear() { mItems.clear(); return MStatus::kSuccess; }
    MStatus remove(unsigned pIndex) {
        if (pIndex >= mItems.size()) return MStatus::kInvalidParameter;
        mItems.erase(mItems.begin() + pIndex);
        return MStatus::kSuccess;
    }
    // An index equal to the length is accepted and appends: with 3 items, 3 adds at the end and 4
    // fails.
    MStatus insert(T pValue, unsigned pIndex) {
        if (pIndex > mItems.size()) return MStatus::kInvalidParameter;
        mItems.insert(mItems.begin() + pIndex, pValue);
        return MStatus::kSuccess;
    }
    // The caller provides room for length() values at pOut; an empty array writes nothing.
    MStatus get(T* pOut) const {
        for (size_t i = 0; i < mItems.size(); ++i) pOut[i] = mItems[i];
        return MStatus::kSuccess;
    }
    const std::vector<T>& items() const { return mItems; }

private:
    std::vector<T> mItems;
};

}  // namespace vesk

class MIntArray : public vesk::ValueArray<int> { using ValueArray::ValueArray; };
class MDoubleArray : public vesk::ValueArray<double> { using ValueArray::ValueArray; };
class MFloatArray : public vesk::ValueArray<float> { using ValueArray::ValueArray; };
