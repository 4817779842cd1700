// Component-by-component members shared by the small value classes that hold
// their components as `double mData[N]` (two- and four-component vectors,
// quaternions). The classes stay unrelated types; these only write the same
// members into each.
#pragma once

#include <cmath>
#include <type_traits>

// True when the first pCount components each differ by at most 1e-6.
inline bool KVynComponentsNear(double const* pA, double const* pB, int pCount) {
    for (int i = 0; i < pCount; ++i) {
        if (!(std::fabs(pA[i] - pB[i]) <= 1e-6)) {
            return false;
        }
    }
    return true;
}

// Indexing and raw access. No bounds check: the caller keeps the index
// within 0..N-1.
#define KVYN_COMPONENT_ACCESS()                                                         \
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>      \
    double& operator[](I pIndex) { return mData[pIndex]; }                               \
    template <typename I, typename = std::enable_if_t<std::is_integral<I>::value>>      \
    double const& operator[](I pIndex) const { return mData[pIndex]; }                   \
    double GetAt(int pIndex) const { return mData[pIndex]; }                             \
    void SetAt(int pIndex, double pValue) { mData[pIndex] = pValue; }                    \
    operator double*() { return mData; }                                                 \
    operator double const*() const { return mData; }

#define KVYN_COMPONENTWISE_OP(CLASS, OP, ASSIGN)                                          \
    CLASS& operator ASSIGN(double s) {                                                   \
        for (double& lValue : mData) lValue ASSIGN s;                                    \
        return *this;                                                                    \
    }                                                                                    \
    CLASS& operator ASSIGN(CLASS const& o) {                                             \
        for (int i = 0; i < static_cast<int>(sizeof(mData) / sizeof(mData[0])); ++i) {  \
            mData[i] ASSIGN o.mData[i];                                                  \
        }                                                                                \
        return *this;                                                                    \
    }                                                                                    \
    CLASS operator OP(double s) const {                                                  \
        CLASS lOut(*this);                                                               \
        lOut ASSIGN s;                                                                   \
        return lOut;                                                                     \
    }                                                                                    \
    CLASS operator OP(CLASS const& o) const {                                            \
        CLASS lOut(*this);                                                               \
        lOut ASSIGN o;                                                                   \
        return lOut;                                                                     \
    }

// +, -, *, / and their assignments, with a scalar and with another value of
// the class, and the negation; every component takes part.
#define KVYN_COMPONENTWISE_ARITHMETIC(CLASS)                     \
    KVYN_COMPONENTWISE_OP(CLASS, +, +=)                          \
    KVYN_COMPONENTWISE_OP(CLASS, -, -=)                          \
    KVYN_COMPONENTWISE_OP(CLASS, *, *=)                          \
    KVYN_COMPONENTWISE_OP(CLASS, /, /=)                          \
    CLASS operator-() const {                                    \
        CLASS lOut(*this);                                       \
        for (double& lValue : lOut.mData) lValue = -lValue;      \
        return lOut;                                             \
    }
