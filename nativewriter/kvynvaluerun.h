// KVynValueRun: the values of one open field gathered in a small buffer and
// handed to the token layer's run form a buffer at a time, so arrays that
// are computed on the way (transformed points, expanded normals) reach the
// file without a full second copy. The bytes are those of one write per
// value.
#pragma once

#include <vector>

#include "kernel/vyn/kvyn.h"

namespace vynsdk_400 {

template <class T>
class KVynValueRun {
public:
    // Values per hand-over: a multiple of 2, 3 and 4, so groups stay whole.
    static constexpr int kChunk = 1536;

    explicit KVynValueRun(KVyn& pFile) : mFile(pFile) { mValues.reserve(kChunk); }
    ~KVynValueRun() { Flush(); }

    void Add(T pValue) {
        mValues.push_back(pValue);
        if (static_cast<int>(mValues.size()) == kChunk) Flush();
    }
    void Add(T const* pValues, int pCount) {
        for (int i = 0; i < pCount; ++i) Add(pValues[i]);
    }
    void Flush() {
        if (!mValues.empty()) Put(mValues.data(), static_cast<unsigned int>(mValues.size()));
        mValues.clear();
    }
    // False once the token layer holds an error: nothing more is written,
    // so a caller may stop early.
    bool Good() const { return mFile.GetLastErrorID() == -1; }

private:
    KVynValueRun(KVynValueRun const&) = delete;
    KVynValueRun& operator=(KVynValueRun const&) = delete;

    void Put(int const* pValues, unsigned int pCount) { mFile.FieldWriteIn(pValues, pCount); }
    void Put(double const* pValues, unsigned int pCount) { mFile.FieldWriteDn(pValues, pCount); }

    KVyn& mFile;
    std::vector<T> mValues;
};

}  // namespace vynsdk_400
