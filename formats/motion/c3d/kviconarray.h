// KViconArray: a typed n-dimensional value of a C3D parameter. Index 0 is
// the slowest-varying dimension, so the sizes are held in the reverse of
// their file order (a LABELS value of the file's sizes (length, count)
// holds (count, length)). The size array has one more entry than there are
// dimensions, always 1, so that a row of a one-dimensional value is a
// value of no dimension.
//
// Type codes: the low 4 bits are the element size; bit 31 marks signed,
// bit 29 real and bit 30 character elements.
//
// Whenever the data is there it holds every element the sizes count; a
// value read from a file that its record cannot hold is left empty.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace vynsdk_400 {

class KIScope;
class KOScope;
class KViconTag;

class KViconArray {
public:
    enum : uint32_t {
        kTypeNone = 0,
        kTypeUInt8 = 1,
        kTypeUInt16 = 2,
        kTypeUInt32 = 4,
        kTypeUInt64 = 8,
        kTypeInt8 = 0x80000001u,
        kTypeInt16 = 0x80000002u,
        kTypeInt32 = 0x80000004u,
        kTypeInt64 = 0x80000008u,
        kTypeFloat = 0xA0000004u,
        kTypeDouble = 0xA0000008u,
        kTypeChar = 0x40000001u
    };
    enum { kOwnsSizes = 1, kOwnsData = 2 };
    // The largest value the variadic constructors allocate.
    static int64_t const kMaxBytes = int64_t(1) << 30;

    // An empty value: no type, no data.
    KViconArray();
    // Wraps the sizes (pDimensionCount + 1 ints) and the data, owning
    // neither.
    KViconArray(uint32_t pType, int pDimensionCount, int32_t* pSizes, unsigned char* pData);
    // Sizes from the arguments (ints, in memory order), owned; the data
    // wrapped, or allocated (zeroed, owned) when pData is null.
    KViconArray(void* pData, uint32_t pType, int pDimensionCount, ...);
    // The same, always allocating the data.
    KViconArray(uint32_t pType, int pDimensionCount, ...);
    // Reads a value within the record's scope.
    explicit KViconArray(KIScope& pScope);
    // A view of the same sizes and data, owning neither.
    KViconArray(KViconArray const& pOther);
    ~KViconArray();

    // Row i: a view of one dimension fewer; an empty value when i is out of
    // range or the value has no dimension.
    KViconArray operator[](int pIndex) const;

    int GetDimensions() const { return mDimensionCount; }
    // 0 when pIndex is not below the dimension count.
    int GetSize(int pIndex) const;
    uint32_t GetType() const { return mType; }
    void* GetVectorPtr() const { return mData; }
    int GetElementSize() const { return static_cast<int>(mType & 0xF); }
    int64_t GetElementCount() const;
    // No type or no element.
    bool IsEmpty() const;

    // Type byte, dimensions, sizes and elements; false for a type the file
    // cannot hold, a dimension or size above 255, or a failed write.
    bool Write(KOScope& pScope) const;
    // A single 16-bit value; the tag is at the value, the caller owns it.
    static KViconTag* WriteTag(KOScope& pScope, short pValue);

    // The first element converted to the type; 0 when there is none.
    explicit operator char() const;
    explicit operator signed char() const;
    explicit operator unsigned char() const;
    explicit operator short() const;
    explicit operator unsigned short() const;
    explicit operator int() const;
    explicit operator unsigned int() const;
    explicit operator long long() const;
    explicit operator unsigned long long() const;
    explicit operator float() const;
    explicit operator double() const;
    // The characters of a character value, else null.
    explicit operator char*() const;

    // Stores the value, converted, into the first element.
    KViconArray& operator=(char pValue);
    KViconArray& operator=(signed char pValue);
    KViconArray& operator=(unsigned char pValue);
    KViconArray& operator=(short pValue);
    KViconArray& operator=(unsigned short pValue);
    KViconArray& operator=(int pValue);
    KViconArray& operator=(unsigned int pValue);
    KViconArray& operator=(long long pValue);
    KViconArray& operator=(unsigned long long pValue);
    KViconArray& operator=(float pValue);
    KViconArray& operator=(double pValue);
    KViconArray& operator=(KViconArray const&) = delete;

private:
    void Init(void* pData, uint32_t pType, int pDimensionCount, int32_t const* pSizes);
    // Init with one int size per dimension taken from pArgs; nothing for a
    // count past 255.
    void InitFromArgs(void* pData, uint32_t pType, int pDimensionCount, va_list pArgs);
    void MakeEmpty();
    template <class T>
    T Get() const;
    template <class T>
    void Set(T pValue);

    unsigned char* mData;
    int32_t* mSizes;
    uint32_t mType;
    int32_t mDimensionCount;
    int32_t mFlags;
};

}  // namespace vynsdk_400
