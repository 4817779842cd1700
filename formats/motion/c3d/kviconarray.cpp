/*
 * Holds a typed, multi-dimensional array, as C3D parameter records use, and reads and writes it in
 * record form. An array either owns its sizes and data or borrows them; mFlags records which, and
 * MakeEmpty frees only what is owned. Indexing returns a borrowed view one dimension smaller, so a
 * chain of indexes reaches one element, which the numeric conversions read through Get and the
 * assignments write through Set. Views and copies must not outlive the owner. The low four bits of
 * a type give its element size in bytes, and sizes are held outermost first.
 */
#include "formats/motion/c3d/kviconarray.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "formats/motion/c3d/kviconloaderbase.h"
#include "formats/motion/c3d/kviconscope.h"
#include "formats/motion/c3d/kvicontag.h"

namespace vynsdk_400 {

namespace {

// Size list shared by views built without one; it is not owned, so MakeEmpty leaves it alone.
int32_t const sOne = 1;

// The language's conversions, except that a floating value out of the
// target's range saturates (and a NaN gives 0) instead of being undefined.
template <class To, class From>
To Convert(From pValue) {
    if constexpr (std::is_floating_point<From>::value && std::is_integral<To>::value) {
        if (std::isnan(pValue)) return 0;
        if (pValue <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
        // The inclusive test matters: the largest int32_t, 2147483647, becomes 2147483648 as a
        // float, and casting that back would overflow. For a uint8_t target, 300.7 gives 255 and
        // 7.9 gives 7.
        if (pValue >= static_cast<From>(std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
        return static_cast<To>(pValue);
    } else if constexpr (std::is_same<To, float>::value && std::is_same<From, double>::value) {
        if (pValue > FLT_MAX) return std::numeric_limits<float>::infinity();
        if (pValue < -FLT_MAX) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(pValue);
    } else {
        // Integers wrap instead of saturating: 300 converted to a uint8_t gives 44.
        return static_cast<To>(pValue);
    }
}

// Copies the bytes, since elements in a borrowed buffer need not be aligned for S.
template <class S>
S Load(unsigned char const* pData) {
    S lValue;
    memcpy(&lValue, pData, sizeof(S));
    return lValue;
}

template <class S>
void Store(unsigned char* pData, S pValue) {
    memcpy(pData, &pValue, sizeof(S));
}

}  // namespace

KViconArray::KViconArray() : mData(nullptr), mSizes(nullptr), mType(kTypeNone), mDimensionCount(0), mFlags(0) {}

// Wraps memory that someone else owns; with no flag set, nothing here is freed.
KViconArray::KViconArray(uint32_t pType, int pDimensionCount, int32_t* pSizes, unsigned char* pData)
    : mData(pData), mSizes(pSizes), mType(pType), mDimensionCount(pDimensionCount < 0 ? 0 : pDimensionCount),
      mFlags(0) {
    if (!mSizes) {
        mSizes = const_cast<int32_t*>(&sOne);
        mDimensionCount = 0;
    }
}

// The sizes follow as plain ints, one per dimension, since InitFromArgs reads each with va_arg as
// an int. A non-null pData is borrowed and must outlive the array.
KViconArray::KViconArray(void* pData, uint32_t pType, int pDimensionCount, ...) : KViconArray() {
    va_list lArgs;
    va_start(lArgs, pDimensionCount);
    InitFromArgs(pData, pType, pDimensionCount, lArgs);
    va_end(lArgs);
}

KViconArray::KViconArray(uint32_t pType, int pDimensionCount, ...) : KViconArray() {
    va_list lArgs;
    va_start(lArgs, pDimensionCount);
    InitFromArgs(nullptr, pType, pDimensionCount, lArgs);
    va_end(lArgs);
}

void KViconArray::InitFromArgs(void* pData, uint32_t pType, int pDimensionCount, va_list pArgs) {
    if (pDimensionCount < 0 || pDimensionCount > 255) return;
    int32_t lSizes[256];
    for (int i = 0; i < pDimensionCount; ++i) lSizes[i] = va_arg(pArgs, int);
    Init(pData, pType, pDimensionCount, lSizes);
}

// Expects an empty array, as it overwrites the fields without freeing them. A negative size or a
// total over kMaxBytes returns early and leaves it empty, with type kTypeNone.
void KViconArray::Init(void* pData, uint32_t pType, int pDimensionCount, int32_t const* pSizes) {
    int64_t lCount = 1;
    for (int i = 0; i < pDimensionCount; ++i) {
        if (pSizes[i] < 0) return;
        lCount *= pSizes[i];
        if (lCount > kMaxBytes || lCount * (pType & 0xF) > kMaxBytes) return;
    }
    mSizes = new int32_t[pDimensionCount + 1];
    for (int i = 0; i < pDimensionCount; ++i) mSizes[i] = pSizes[i];
    // The extra 1 gives a last-level view a valid size list: for {3}, stored as {3, 1}, indexing
    // passes on mSizes + 1, which points at the 1.
    mSizes[pDimensionCount] = 1;
    mFlags = kOwnsSizes;
    mDimensionCount = pDimensionCount;
    mType = pType;
    if (pData) {
        mData = static_cast<unsigned char*>(pData);
    } else if (lCount * (pType & 0xF) > 0) {
        // calloc zeroes the elements and pairs with free in MakeEmpty. An array with a zero size
        // allocates nothing and keeps mData null.
        mData = static_cast<unsigned char*>(calloc(static_cast<size_t>(lCount * (pType & 0xF)), 1));
        if (!mData) {
            MakeEmpty();
            return;
        }
        mFlags |= kOwnsData;
    }
}

// Reads one record: type byte, dimension count, one size byte per dimension, then the values. A
// record that cannot be used leaves the array empty.
KViconArray::KViconArray(KIScope& pScope) : KViconArray() {
    signed char lTypeByte;
    unsigned char lDimensionByte;
    if (!pScope.GetChar(lTypeByte) || lTypeByte == 0 || !pScope.GetChar(lDimensionByte)) return;
    uint32_t lType;
    switch (lTypeByte) {
        case 1: lType = kTypeUInt8; break;
        case 2: lType = kTypeInt16; break;
        case 4: lType = kTypeFloat; break;
        case -1: lType = kTypeChar; break;
        default: return;
    }
    // A count of 0 means a single value, held as one dimension of size 1; Write turns it back into
    // a count of 0.
    int lDimensions = lDimensionByte == 0 ? 1 : lDimensionByte;
    int32_t lSizes[256];
    lSizes[0] = 1;
    // The file lists the fastest-varying size first, so filling from the end reverses the list.
    // Bytes 4 and 10, for ten labels of four characters, become {10, 4}, and index 2 is the third
    // label.
    for (int i = lDimensionByte - 1; i >= 0; --i) {
        unsigned char lSize;
        if (!pScope.GetChar(lSize)) {
            pScope.GetLoader().NoteDroppedValue();
            return;
        }
        lSizes[i] = lSize;
    }
    // Counted in 64 bits, stopping as soon as the record cannot hold it. A
    // record too short for its last dimension keeps the whole rows it holds
    // (the labels of a short LABELS record but its last), counted as mended.
    int64_t const lElementSize = lType & 0xF;
    // The sizes are held outermost first.
    int64_t lInner = 1;
    for (int i = 1; i < lDimensions && lInner > 0; ++i) {
        lInner *= lSizes[i];
        if (lInner * lElementSize > pScope.GetRemaining()) {
            pScope.GetLoader().NoteDroppedValue();
            return;
        }
    }
    int64_t lCount = lInner * lSizes[0];
    if (lCount * lElementSize > pScope.GetRemaining()) {
        // The description's length byte follows the values.
        int64_t const lAvailable = pScope.GetRemaining() > 0 ? pScope.GetRemaining() - 1 : 0;
        // Ten rows of 4 chars need 40 bytes; with 35 left, 34 are usable and 34 / 4 keeps 8 whole
        // rows.
        int64_t const lRows = lAvailable / (lInner * lElementSize);
        pScope.GetLoader().NoteDroppedValue();
        if (lRows < 1) return;
        lSizes[0] = static_cast<int32_t>(lRows);
        lCount = lInner * lRows;
    }
    Init(nullptr, lType, lDimensions, lSizes);
    // Init reports failure only by leaving the type at kTypeNone.
    if (mType != lType) return;
    unsigned char* lData = mData;
    for (int64_t i = 0; i < lCount; ++i) {
        bool lRead = false;
        switch (lType) {
            case kTypeUInt8: {
                unsigned char lValue;
                lRead = pScope.GetChar(lValue);
                // Any nonzero byte is stored as 1, so Write gives back 1 for it and not the byte
                // read.
                lData[i] = lValue != 0 ? 1 : 0;
                break;
            }
            case kTypeInt16: {
                short lValue;
                lRead = pScope.GetShort(lValue);
                Store(lData + 2 * i, lValue);
                break;
            }
            case kTypeFloat: {
                float lValue;
                lRead = pScope.GetFloat(lValue);
                Store(lData + 4 * i, lValue);
                break;
            }
            default: {
                char lValue;
                lRead = pScope.GetChar(lValue);
                lData[i] = static_cast<unsigned char>(lValue);
                break;
            }
        }
        if (!lRead) {
            pScope.GetLoader().NoteDroppedValue();
            MakeEmpty();
            return;
        }
    }
}

// Borrows the other's sizes and data, even if that one owns them; changes through the copy show in
// the original.
KViconArray::KViconArray(KViconArray const& pOther)
    : mData(pOther.mData), mSizes(pOther.mSizes), mType(pOther.mType), mDimensionCount(pOther.mDimensionCount),
      mFlags(0) {}

KViconArray::~KViconArray() { MakeEmpty(); }

void KViconArray::MakeEmpty() {
    if (mFlags & kOwnsData) free(mData);
    if (mFlags & kOwnsSizes) delete[] mSizes;
    mData = nullptr;
    mSizes = nullptr;
    mType = kTypeNone;
    mDimensionCount = 0;
    mFlags = 0;
}

// With sizes {10, 4} of chars, index 2 has a stride of 4 and starts 8 bytes in, leaving sizes {4}.
// An index out of range gives an empty array, which reads as 0 and ignores assigned numbers.
KViconArray KViconArray::operator[](int pIndex) const {
    if (mDimensionCount < 1 || pIndex < 0 || pIndex >= mSizes[0] || !mData) return KViconArray();
    int64_t lStride = 1;
    for (int i = 1; i < mDimensionCount; ++i) lStride *= mSizes[i];
    return KViconArray(mType, mDimensionCount - 1, mSizes + 1, mData + pIndex * lStride * GetElementSize());
}

int KViconArray::GetSize(int pIndex) const {
    return pIndex >= 0 && pIndex < mDimensionCount ? mSizes[pIndex] : 0;
}

int64_t KViconArray::GetElementCount() const {
    if (mType == kTypeNone) return 0;
    int64_t lCount = 1;
    for (int i = 0; i < mDimensionCount; ++i) lCount *= mSizes[i];
    return lCount;
}

bool KViconArray::IsEmpty() const { return mType == kTypeNone || !mData || GetElementCount() == 0; }

// Types and sizes are checked before the first byte goes out, so an array with no file form writes
// nothing. Unsigned 16-bit values share the type byte of signed ones, so 65535 reads back as -1.
bool KViconArray::Write(KOScope& pScope) const {
    signed char lTypeByte;
    switch (mType) {
        case kTypeUInt8: lTypeByte = 1; break;
        case kTypeUInt16:
        case kTypeInt16: lTypeByte = 2; break;
        case kTypeChar: lTypeByte = -1; break;
        case kTypeFloat: lTypeByte = 4; break;
        default: return false;
    }
    int64_t lCount = GetElementCount();
    if (lCount > 0 && !mData) return false;
    bool lSingle = mDimensionCount == 0 || (mDimensionCount == 1 && mSizes[0] == 1);
    if (!lSingle) {
        if (mDimensionCount > 255) return false;
        for (int i = 0; i < mDimensionCount; ++i) {
            if (mSizes[i] > 255) return false;
        }
    }
    bool lOk = pScope.PutChar(lTypeByte);
    // The Put stands left of && so that it still runs after an earlier failure.
    lOk = pScope.PutChar(static_cast<unsigned char>(lSingle ? 0 : mDimensionCount)) && lOk;
    if (!lSingle) {
        for (int i = mDimensionCount - 1; i >= 0; --i) lOk = pScope.PutChar(static_cast<unsigned char>(mSizes[i])) && lOk;
    }
    int const lElementSize = GetElementSize();
    for (int64_t i = 0; i < lCount; ++i) {
        unsigned char const* lElement = mData + i * lElementSize;
        switch (lTypeByte) {
            case 2: lOk = pScope.PutShort(Load<unsigned short>(lElement)) && lOk; break;
            case 4: lOk = pScope.PutFloat(Load<float>(lElement)) && lOk; break;
            default: lOk = pScope.PutChar(*lElement) && lOk; break;
        }
    }
    return lOk;
}

// Writes the header of a single 16-bit value by hand, as Write would, but the value goes through
// the loader, which returns a tag for it. Count(2) covers those two bytes in the scope.
KViconTag* KViconArray::WriteTag(KOScope& pScope, short pValue) {
    pScope.PutChar(static_cast<signed char>(2));
    pScope.PutChar(static_cast<unsigned char>(0));
    pScope.Count(2);
    return pScope.GetLoader().PutShortTag(static_cast<unsigned short>(pValue));
}

template <class T>
T KViconArray::Get() const {
    if (!mData || GetElementCount() == 0) return T(0);
    switch (mType) {
        case kTypeUInt8: return Convert<T>(Load<uint8_t>(mData));
        case kTypeUInt16: return Convert<T>(Load<uint16_t>(mData));
        case kTypeUInt32: return Convert<T>(Load<uint32_t>(mData));
        case kTypeUInt64: return Convert<T>(Load<uint64_t>(mData));
        case kTypeInt8:
        // Read as signed whatever the platform's char is, so the byte 0xFF gives -1.
        case kTypeChar: return Convert<T>(Load<int8_t>(mData));
        case kTypeInt16: return Convert<T>(Load<int16_t>(mData));
        case kTypeInt32: return Convert<T>(Load<int32_t>(mData));
        case kTypeInt64: return Convert<T>(Load<int64_t>(mData));
        case kTypeFloat: return Convert<T>(Load<float>(mData));
        case kTypeDouble: return Convert<T>(Load<double>(mData));
        default: return T(0);
    }
}

// Stores into the first element, in the array's own type, which stays as it was: 3.7 put into a
// kTypeInt16 array becomes 3 and 40000.0 becomes 32767. Through a view this writes the owner's
// bytes.
template <class T>
void KViconArray::Set(T pValue) {
    if (!mData || GetElementCount() == 0) return;
    switch (mType) {
        case kTypeUInt8: Store(mData, Convert<uint8_t>(pValue)); break;
        case kTypeUInt16: Store(mData, Convert<uint16_t>(pValue)); break;
        case kTypeUInt32: Store(mData, Convert<uint32_t>(pValue)); break;
        case kTypeUInt64: Store(mData, Convert<uint64_t>(pValue)); break;
        case kTypeInt8:
        case kTypeChar: Store(mData, Convert<int8_t>(pValue)); break;
        case kTypeInt16: Store(mData, Convert<int16_t>(pValue)); break;
        case kTypeInt32: Store(mData, Convert<int32_t>(pValue)); break;
        case kTypeInt64: Store(mData, Convert<int64_t>(pValue)); break;
        case kTypeFloat: Store(mData, Convert<float>(pValue)); break;
        case kTypeDouble: Store(mData, Convert<double>(pValue)); break;
        default: break;
    }
}

KViconArray::operator char() const { return Get<char>(); }
KViconArray::operator signed char() const { return Get<signed char>(); }
KViconArray::operator unsigned char() const { return Get<unsigned char>(); }
KViconArray::operator short() const { return Get<short>(); }
KViconArray::operator unsigned short() const { return Get<unsigned short>(); }
KViconArray::operator int() const { return Get<int>(); }
KViconArray::operator unsigned int() const { return Get<unsigned int>(); }
KViconArray::operator long long() const { return Get<long long>(); }
KViconArray::operator unsigned long long() const { return Get<unsigned long long>(); }
KViconArray::operator float() const { return Get<float>(); }
KViconArray::operator double() const { return Get<double>(); }
// No ending zero is added to the characters; take their length from the sizes.
KViconArray::operator char*() const { return mType == kTypeChar ? reinterpret_cast<char*>(mData) : nullptr; }

KViconArray& KViconArray::operator=(char pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(signed char pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(unsigned char pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(short pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(unsigned short pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(int pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(unsigned int pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(long long pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(unsigned long long pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(float pValue) { Set(pValue); return *this; }
KViconArray& KViconArray::operator=(double pValue) { Set(pValue); return *this; }

}  // namespace vynsdk_400
