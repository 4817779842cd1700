// The candidate values of a curve node: four held in place, which is what
// nearly every node needs, more on the heap only for a node with more
// children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

class KFCurveNodeValues {
public:
    static constexpr uint32_t kInPlace = 4;

    KFCurveNodeValues() : mCount(kInPlace), mCapacity(kInPlace) { std::memset(mInPlace, 0, sizeof mInPlace); }
    KFCurveNodeValues(KFCurveNodeValues const& pOther) : KFCurveNodeValues() { *this = pOther; }
    KFCurveNodeValues& operator=(KFCurveNodeValues const& pOther) {
        if (this == &pOther) return *this;
        resize(pOther.mCount, 0.0);
        if (mCount == pOther.mCount) std::memcpy(data(), pOther.data(), mCount * sizeof(double));
        return *this;
    }
    ~KFCurveNodeValues() {
        if (mCapacity > kInPlace) delete[] mHeap;
    }

    size_t size() const { return mCount; }
    double* data() { return mCapacity > kInPlace ? mHeap : mInPlace; }
    double const* data() const { return mCapacity > kInPlace ? mHeap : mInPlace; }
    double& operator[](size_t pIndex) { return data()[pIndex]; }
    double operator[](size_t pIndex) const { return data()[pIndex]; }
    double* begin() { return data(); }
    double* end() { return data() + mCount; }
    double const* begin() const { return data(); }
    double const* end() const { return data() + mCount; }

    // New values take pValue; out of memory, the values stay as they were.
    void resize(size_t pCount, double pValue) {
        if (pCount > UINT32_MAX) return;
        if (pCount > mCapacity) {
            double* lMore = new (std::nothrow) double[pCount];
            if (!lMore) return;
            std::memcpy(lMore, data(), mCount * sizeof(double));
            if (mCapacity > kInPlace) delete[] mHeap;
            mHeap = lMore;
            mCapacity = (uint32_t)pCount;
        }
        double* lValues = data();
        for (size_t i = mCount; i < pCount; ++i) lValues[i] = pValue;
        mCount = (uint32_t)pCount;
    }

private:
    union {
        double mInPlace[kInPlace];
        double* mHeap;
    };
    uint32_t mCount;
    uint32_t mCapacity;
};
