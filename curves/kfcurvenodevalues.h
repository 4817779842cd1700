// The candidate values of a curve node: four zeros until first written,
// which most nodes never are, so they take one pointer until then. The
// values live in one heap block behind a header slot holding their count
// and room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

class KFCurveNodeValues {
public:
    // The count, all zeros, of values that were never written.
    static constexpr uint32_t kInPlace = 4;

    KFCurveNodeValues() : mBlock(nullptr) {}
    KFCurveNodeValues(KFCurveNodeValues const& pOther) : KFCurveNodeValues() { *this = pOther; }
    KFCurveNodeValues& operator=(KFCurveNodeValues const& pOther) {
        if (this == &pOther) return *this;
        if (!pOther.mBlock && !mBlock) return *this;
        resize(pOther.size(), 0.0);
        if (size() == pOther.size()) std::memcpy(data(), pOther.data(), size() * sizeof(double));
        return *this;
    }
    ~KFCurveNodeValues() { delete[] mBlock; }

    size_t size() const { return mBlock ? Header().mCount : kInPlace; }
    // Writable values: the four zeros get their block here.
    double* data() {
        if (!mBlock) Materialise();
        return mBlock + 1;
    }
    double const* data() const { return mBlock ? mBlock + 1 : Zeros(); }
    double& operator[](size_t pIndex) { return data()[pIndex]; }
    double operator[](size_t pIndex) const { return data()[pIndex]; }
    double* begin() { return data(); }
    double* end() { return data() + size(); }
    double const* begin() const { return data(); }
    double const* end() const { return data() + size(); }

    // New values take pValue; out of memory, the values stay as they were.
    void resize(size_t pCount, double pValue) {
        if (pCount > UINT32_MAX - 1) return;
        if (!mBlock && pCount == kInPlace) return;
        size_t const lCount = size();
        if (!mBlock || pCount > Header().mRoom) {
            size_t const lRoom = pCount > lCount ? pCount : lCount;
            double* lMore = new (std::nothrow) double[lRoom + 1];
            if (!lMore) return;
            std::memcpy(lMore + 1, mBlock ? mBlock + 1 : Zeros(), lCount * sizeof(double));
            delete[] mBlock;
            mBlock = lMore;
            SetHeader(static_cast<uint32_t>(lCount), static_cast<uint32_t>(lRoom));
        }
        double* lValues = mBlock + 1;
        for (size_t i = lCount; i < pCount; ++i) lValues[i] = pValue;
        SetHeader(static_cast<uint32_t>(pCount), Header().mRoom);
    }

private:
    struct BlockHeader {
        uint32_t mCount;
        uint32_t mRoom;
    };
    static_assert(sizeof(BlockHeader) <= sizeof(double), "the header fits the first slot");

    static double const* Zeros() {
        static double const sZeros[kInPlace] = {0.0, 0.0, 0.0, 0.0};
        return sZeros;
    }
    BlockHeader Header() const {
        BlockHeader lHeader;
        std::memcpy(&lHeader, mBlock, sizeof lHeader);
        return lHeader;
    }
    void SetHeader(uint32_t pCount, uint32_t pRoom) {
        BlockHeader const lHeader = {pCount, pRoom};
        std::memcpy(mBlock, &lHeader, sizeof lHeader);
    }
    void Materialise() {
        mBlock = new double[kInPlace + 1];
        SetHeader(kInPlace, kInPlace);
        for (uint32_t i = 1; i <= kInPlace; ++i) mBlock[i] = 0.0;
    }

    // Null while the values are the four zeros.
    double* mBlock;
};
