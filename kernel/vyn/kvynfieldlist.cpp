#include "kernel/vyn/kvynfieldlist.h"

#include <sys/mman.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/base/kfromchars.h"
#include "kernel/io/kchainedfile.h"
#include "kernel/io/kfile.h"
#include "kernel/vyn/kvyntokenizer.h"

namespace {

char gEmptyText[1] = {0};

// The first sizeof(T) payload bytes; bytes the payload lacks read as 0.
template <class T>
T LoadPrefix(unsigned char const* pData, int pSize, bool pSwap) {
    T lValue;
    if (pSize >= static_cast<int>(sizeof(T))) {
        std::memcpy(&lValue, pData, sizeof(T));
    } else {
        unsigned char lBytes[sizeof(T)] = {};
        std::memcpy(lBytes, pData, static_cast<size_t>(pSize));
        std::memcpy(&lValue, lBytes, sizeof(T));
    }
    return pSwap ? kSwab(lValue) : lValue;
}

float NarrowToFloat(double pValue) {
    if (pValue > FLT_MAX) return HUGE_VALF;
    if (pValue < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(pValue);
}

// End of a text made of digits, signs, points and exponent letters only, or
// null when it holds anything else.
char const* PlainNumberEnd(char const* pText, bool pDecimal) {
    for (;; ++pText) {
        char lChar = *pText;
        if (lChar == 0) return pText;
        bool lPlain = (lChar >= '0' && lChar <= '9') || lChar == '-' ||
                      (pDecimal && (lChar == '.' || lChar == 'e' || lChar == 'E' || lChar == '+'));
        if (!lPlain) return nullptr;
    }
}

// Text to number as the C library reads it, without its undefined cases.
// A plain number read whole by the locale-free conversion reads the same
// (both round correctly); anything else goes to the C library.
double TextToDouble(char const* pText) {
    if (char const* lEnd = PlainNumberEnd(pText, true)) {
        double lValue = 0;
        std::from_chars_result lRead = KFromChars(pText, lEnd, lValue);
        if (lRead.ec == std::errc() && lRead.ptr == lEnd && lEnd != pText) return lValue;
    }
    return std::strtod(pText, nullptr);
}

long long TextToLongLong(char const* pText) {
    if (char const* lEnd = PlainNumberEnd(pText, false)) {
        long long lValue = 0;
        std::from_chars_result lRead = std::from_chars(pText, lEnd, lValue);
        if (lRead.ec == std::errc() && lRead.ptr == lEnd && lEnd != pText) return lValue;
    }
    errno = 0;
    return std::strtoll(pText, nullptr, 10);
}

const int64_t kMaxPosition = INT32_MAX;

// A list's own buffer. A large one is asked for in huge pages: filling
// fresh memory page by page costs more than reading the file.
const size_t kHugePage = size_t(2) << 20;

char* AllocListBuffer(size_t pSize) {
    if (pSize == 0) pSize = 1;
    if (pSize < 2 * kHugePage) return static_cast<char*>(std::malloc(pSize));
    size_t lRounded = (pSize + kHugePage - 1) & ~(kHugePage - 1);
    void* lBlock = std::aligned_alloc(kHugePage, lRounded);
#if defined(MADV_HUGEPAGE)
    if (lBlock) madvise(lBlock, lRounded, MADV_HUGEPAGE);
#endif
    return static_cast<char*>(lBlock);
}

void FreeListBuffer(char* pBuffer) { std::free(pBuffer); }

// The last large buffer given back (a list's bytes, the copy of a text
// file), kept for the next one: the next file's read then fills memory
// already in place, where fresh memory is faulted in page by page. One at
// most, of at most kMaxSpareBytes (so an idle process keeps little), shared
// by the reads of every thread, freed when the library is unloaded.
const size_t kSpareFloor = size_t(4) << 20;
const size_t kMaxSpareBytes = size_t(64) << 20;

// Set once the spare is gone at exit: buffers freed by later destructors
// are then freed plainly.
bool gSpareGone = false;

struct SpareBuffer {
    std::mutex mLock;
    char* mBytes = nullptr;
    size_t mSize = 0;
    ~SpareBuffer() {
        FreeListBuffer(mBytes);
        gSpareGone = true;
    }
};

SpareBuffer& Spare() {
    static SpareBuffer sSpare;
    return sSpare;
}

// At least pSize bytes, and their count through pGot: the spare when it
// fits without being more than twice as large.
char* AllocLargeBuffer(size_t pSize, size_t& pGot) {
    if (pSize >= kSpareFloor && !gSpareGone) {
        SpareBuffer& lSpare = Spare();
        std::lock_guard<std::mutex> lGuard(lSpare.mLock);
        if (lSpare.mBytes && lSpare.mSize >= pSize && lSpare.mSize / 2 <= pSize) {
            char* lBytes = lSpare.mBytes;
            pGot = lSpare.mSize;
            lSpare.mBytes = nullptr;
            lSpare.mSize = 0;
            return lBytes;
        }
    }
    pGot = pSize;
    return AllocListBuffer(pSize);
}

// Gives back pSize bytes from AllocLargeBuffer: they become the spare (the
// one before goes), or are freed.
void FreeLargeBuffer(char* pBytes, size_t pSize) {
    if (pBytes && pSize >= kSpareFloor && pSize <= kMaxSpareBytes && !gSpareGone) {
        char* lBefore;
        {
            SpareBuffer& lSpare = Spare();
            std::lock_guard<std::mutex> lGuard(lSpare.mLock);
            lBefore = lSpare.mBytes;
            lSpare.mBytes = pBytes;
            lSpare.mSize = pSize;
        }
        FreeListBuffer(lBefore);
        return;
    }
    FreeListBuffer(pBytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// KVynFieldInstance

void KVynFieldInstance::Release() {
    ReleaseIndex();
    ReleaseValueBuffer();
}

void KVynFieldInstance::ReleaseValueBuffer() {
    if (mFlags & kListStore) {
        // Lent by the list, with the offsets.
        mValueBuffer = nullptr;
        mTextIndex = nullptr;
        mFlags = static_cast<uint8_t>(mFlags & ~kListStore);
        return;
    }
    if (mFlags & kTextStore)
        FreeListBuffer(mValueBuffer);
    else if (mFlags & kOwnsBuffer)
        delete[] mValueBuffer;
    mValueBuffer = nullptr;
    mFlags = static_cast<uint8_t>(mFlags & ~(kOwnsBuffer | kTextStore));
}

void KVynFieldInstance::ReleaseIndex() {
    if (mFlags & kListStore) return;  // the offsets go with the lent values
    if (mFlags & kHeapIndex) {
        if (mFlags & kBinary) {
            delete[] mExtra->mOffsets;
            delete mExtra->mText;
            delete mExtra;
        } else {
            delete[] mTextIndex;
        }
    }
    std::memset(mSmall, 0, sizeof(mSmall));
    mFlags = static_cast<uint8_t>(mFlags & ~(kHeapIndex | kSmallIndex));
}

namespace {

// Capacity of a text instance's growing blocks as a function of the bytes or
// entries in use: a power of two from a floor. Every growth allocates exactly
// this, so the capacity needs no field of its own.
inline size_t TextCapacity(size_t pUsed, size_t pFloor) {
    size_t lCapacity = pFloor;
    while (lCapacity < pUsed) lCapacity *= 2;
    return lCapacity;
}

}  // namespace

void KVynFieldInstance::AddValue(char const* pText) {
    if (pText) AddValue(pText, static_cast<int>(strlen(pText)));
}

void KVynFieldInstance::SetListValues(char* pText, int32_t* pOffsets, int pCount) {
    ReleaseIndex();
    ReleaseValueBuffer();
    mValueBuffer = pText;
    mTextIndex = pOffsets;
    mValueCount = pCount;
    mValueLength = 0;
    mStride = 0;
    mUniformType = 0;
    mFlags = kListStore;
}

bool KVynFieldInstance::OwnListValues() {
    if (!(mFlags & kListStore)) return true;
    char const* lText = mValueBuffer;
    int32_t const* lOffsets = mTextIndex;
    int lCount = mValueCount;
    mValueBuffer = nullptr;
    std::memset(mSmall, 0, sizeof(mSmall));
    mValueCount = 0;
    mValueLength = 0;
    mFlags = 0;
    for (int i = 0; i < lCount; ++i) {
        AddValue(lText + lOffsets[i]);
        if (mValueCount != i + 1) return false;
    }
    return true;
}

void KVynFieldInstance::AddValue(char const* pText, int pLength) {
    if ((mFlags & kBinary) || !pText || pLength < 0) return;
    if ((mFlags & kListStore) && !OwnListValues()) return;
    // A text instance keeps its values back to back, each ended by a zero
    // byte, in mValueBuffer (mValueLength bytes used), and where each starts
    // in mInline for the first few, then in mTextIndex.
    size_t lUsed = static_cast<size_t>(mValueLength);
    size_t lNeeded = lUsed + static_cast<size_t>(pLength) + 1;
    if (lNeeded > static_cast<size_t>(INT32_MAX) || mValueCount == INT32_MAX) return;
    size_t lCapacity = mValueBuffer ? TextCapacity(lUsed, kTextStoreFloor) : 0;
    size_t lCount = static_cast<size_t>(mValueCount);
    // The offsets first: a failure leaves the instance as it was.
    const size_t kFirstHeap = 2 * kInlineTexts;
    if (lCount == static_cast<size_t>(kInlineTexts) && !(mFlags & kHeapIndex)) {
        int32_t* lIndex = new (std::nothrow) int32_t[kFirstHeap];
        if (!lIndex) return;
        memcpy(lIndex, mInline, sizeof(mInline));
        mTextIndex = lIndex;
        mFlags |= kHeapIndex;
    } else if (lCount >= kFirstHeap && lCount == TextCapacity(lCount, kFirstHeap)) {
        int32_t* lIndex = new (std::nothrow) int32_t[2 * lCount];
        if (!lIndex) return;
        memcpy(lIndex, mTextIndex, lCount * sizeof(int32_t));
        delete[] mTextIndex;
        mTextIndex = lIndex;
    }
    if (lNeeded > lCapacity) {
        size_t lGrown = TextCapacity(lNeeded, kTextStoreFloor);
        // Large stores come in huge pages, like list buffers.
        char* lStore = AllocListBuffer(lGrown);
        if (!lStore) return;
        if (lUsed) memcpy(lStore, mValueBuffer, lUsed);
        ReleaseValueBuffer();
        mValueBuffer = lStore;
        mFlags |= kTextStore;
    }
    int32_t* lIndex = (mFlags & kHeapIndex) ? mTextIndex : mInline;
    lIndex[lCount] = static_cast<int32_t>(lUsed);
    if (pLength) memcpy(mValueBuffer + lUsed, pText, static_cast<size_t>(pLength));
    mValueBuffer[lNeeded - 1] = 0;
    mValueLength = static_cast<int32_t>(lNeeded);
    mValueCount = static_cast<int32_t>(lCount + 1);
}

namespace {

inline uint32_t LoadU32(unsigned char const* pBytes, bool pSwap) { return KVynFieldInstance::LoadWord(pBytes, pSwap); }
// CodePayloadSize for every byte, looked up (a constant table).
struct PayloadSizes {
    int8_t mSize[256];
};

constexpr PayloadSizes MakePayloadSizes() {
    PayloadSizes lSizes{};
    for (int i = 0; i < 256; ++i)
        lSizes.mSize[i] = static_cast<int8_t>(KVynFieldInstance::CodePayloadSize(static_cast<unsigned char>(i)));
    return lSizes;
}

constexpr PayloadSizes kPayloadSizes = MakePayloadSizes();

inline int FixedPayloadSize(unsigned char pCode) { return kPayloadSizes.mSize[pCode]; }

// Walks the values of a record of pLength bytes: pPut(i, payload offset)
// for each value that lies inside it, in order. The count of those, up to
// the first value of an unknown code or past the end.
template <bool kSwapped, class Put>
inline int WalkValues(unsigned char const* pBytes, uint32_t pLength, int pCount, Put const& pPut) {
    uint32_t lOffset = 0;
    for (int i = 0; i < pCount; ++i) {
        if (lOffset >= pLength) return i;
        uint32_t lPayload = lOffset + 1;
        int lFixed = FixedPayloadSize(pBytes[lOffset]);
        uint64_t lNext;
        if (lFixed > 0) {
            lNext = static_cast<uint64_t>(lPayload) + static_cast<uint32_t>(lFixed);
        } else {
            if (lFixed == 0 || static_cast<uint64_t>(lPayload) + 4 > pLength) return i;
            lNext = static_cast<uint64_t>(lPayload) + 4 + LoadU32(pBytes + lPayload, kSwapped);
        }
        if (lNext > pLength) return i;
        pPut(i, lPayload);
        lOffset = static_cast<uint32_t>(lNext);
    }
    return pCount;
}

}  // namespace

bool KVynFieldInstance::MakeHeapIndex() {
    if (mFlags & kHeapIndex) return true;
    Extra* lExtra = new (std::nothrow) Extra{nullptr, nullptr};
    if (!lExtra) return false;
    if (mValueCount > 0) {
        lExtra->mOffsets = new (std::nothrow) int32_t[static_cast<size_t>(mValueCount)];
        if (!lExtra->mOffsets) {
            delete lExtra;
            return false;
        }
        for (int i = 0; i < mValueCount; ++i) lExtra->mOffsets[i] = PayloadOffset(i);
    }
    std::memset(mSmall, 0, sizeof(mSmall));
    mExtra = lExtra;
    mStride = 0;
    mUniformType = 0;
    mFlags = static_cast<uint8_t>((mFlags & ~kSmallIndex) | kHeapIndex);
    return true;
}

bool KVynFieldInstance::SetBufferValues(int pCount, int pLength, char* pBuffer, bool pSwap, bool pOwns) {
    // A fresh instance (the parse's case) has nothing to give back.
    if (mFlags & (kHeldFlags | kSmallIndex)) {
        if ((mFlags & (kOwnsBuffer | kTextStore | kListStore)) && mValueBuffer != pBuffer) ReleaseValueBuffer();
        ReleaseIndex();
    }
    mStride = 0;
    mUniformType = 0;
    mFlags = static_cast<uint8_t>(kBinary | (pOwns ? kOwnsBuffer : 0) | (pSwap ? kSwap : 0));
    mValueBuffer = pBuffer;
    mValueLength = pLength;
    mValueCount = 0;
    if (pCount <= 0) return true;
    // Every value takes at least two bytes: a larger count cannot lie inside
    // the record, and must not size an allocation.
    if (!pBuffer || pLength < 0 || pCount > pLength / 2) return false;

    unsigned char const* lBytes = reinterpret_cast<unsigned char const*>(pBuffer);
    // Values all of one fixed-size code are indexed by arithmetic alone.
    unsigned char lFirst = lBytes[0];
    int lFixed = FixedPayloadSize(lFirst);
    if (lFixed > 0 && static_cast<int64_t>(pCount) * (lFixed + 1) <= pLength) {
        int64_t lStride = lFixed + 1;
        unsigned char const* lCode = lBytes;
        unsigned char const* lStop = lBytes + static_cast<int64_t>(pCount) * lStride;
        while (lCode < lStop && *lCode == lFirst) lCode += lStride;
        if (lCode == lStop) {
            mStride = static_cast<uint8_t>(lStride);
            mUniformType = static_cast<char>(lFirst);
            mValueCount = pCount;
            return true;
        }
    }

    // Small records keep their offsets as bytes in the instance; others on
    // the heap.
    bool lSmall = pCount <= kSmallValues && pLength <= 256;
    int32_t* lOffsets = nullptr;
    if (!lSmall) {
        Extra* lExtra = new (std::nothrow) Extra{nullptr, nullptr};
        if (!lExtra) return false;
        lExtra->mOffsets = new (std::nothrow) int32_t[static_cast<size_t>(pCount)];
        if (!lExtra->mOffsets) {
            delete lExtra;
            return false;
        }
        mExtra = lExtra;
        mFlags |= kHeapIndex;
        lOffsets = lExtra->mOffsets;
    } else {
        mFlags |= kSmallIndex;
    }
    // Each value's payload must lie inside the record; the count of values
    // walked so far stays, also when one is found bad.
    uint32_t const lLength = static_cast<uint32_t>(pLength);
    int lWalked;
    if (lOffsets) {
        auto lPut = [lOffsets](int pIndex, uint32_t pPayload) { lOffsets[pIndex] = static_cast<int32_t>(pPayload); };
        lWalked = pSwap ? WalkValues<true>(lBytes, lLength, pCount, lPut)
                        : WalkValues<false>(lBytes, lLength, pCount, lPut);
    } else {
        // Gathered apart first: stores through bytes would make every
        // member be read again. Value 0's payload is at 1.
        uint8_t lSmallOffsets[kSmallValues] = {};
        auto lPut = [&lSmallOffsets](int pIndex, uint32_t pPayload) {
            lSmallOffsets[pIndex] = static_cast<uint8_t>(pPayload);  // below 256: inside the record
        };
        lWalked = pSwap ? WalkValues<true>(lBytes, lLength, pCount, lPut)
                        : WalkValues<false>(lBytes, lLength, pCount, lPut);
        std::memcpy(mSmall, lSmallOffsets + 1, sizeof(mSmall));
    }
    mValueCount = lWalked;
    return lWalked == pCount;
}

char KVynFieldInstance::GetValueCH(int pIndex, bool) const {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        return lText ? lText[0] : 0;
    }
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize) || GetValueType(pIndex) != 'C') return 0;
    return static_cast<char>(lData[0]);
}

// A text stored split at "::" is the part after it, 0x00 0x01, the part
// before; a zero byte otherwise ends the text.
namespace {

// Texts are mostly short: up to 16 bytes are searched and copied in words
// (which may overlap) rather than through calls.
inline uint64_t Load64(char const* pBytes) {
    uint64_t lWord;
    std::memcpy(&lWord, pBytes, 8);
    return lWord;
}

inline uint32_t Load32(char const* pBytes) {
    uint32_t lWord;
    std::memcpy(&lWord, pBytes, 4);
    return lWord;
}

// Index of the first zero byte of the pSize (at most 16) bytes at pBytes,
// or pSize.
inline size_t FirstZeroShort(char const* pBytes, size_t pSize) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The lowest byte flagged is the first zero: a borrow only runs on
    // from a zero byte.
    if (pSize >= 8) {
        const uint64_t kOnes = 0x0101010101010101ull;
        const uint64_t kHigh = 0x8080808080808080ull;
        uint64_t lFirst = Load64(pBytes);
        uint64_t lZeros = (lFirst - kOnes) & ~lFirst & kHigh;
        if (lZeros) return static_cast<size_t>(__builtin_ctzll(lZeros) >> 3);
        uint64_t lLast = Load64(pBytes + pSize - 8);
        lZeros = (lLast - kOnes) & ~lLast & kHigh;
        return lZeros ? pSize - 8 + static_cast<size_t>(__builtin_ctzll(lZeros) >> 3) : pSize;
    }
    if (pSize >= 4) {
        const uint32_t kOnes = 0x01010101u;
        const uint32_t kHigh = 0x80808080u;
        uint32_t lFirst = Load32(pBytes);
        uint32_t lZeros = (lFirst - kOnes) & ~lFirst & kHigh;
        if (lZeros) return static_cast<size_t>(__builtin_ctz(lZeros) >> 3);
        uint32_t lLast = Load32(pBytes + pSize - 4);
        lZeros = (lLast - kOnes) & ~lLast & kHigh;
        return lZeros ? pSize - 4 + static_cast<size_t>(__builtin_ctz(lZeros) >> 3) : pSize;
    }
#endif
    for (size_t i = 0; i < pSize; ++i)
        if (pBytes[i] == 0) return i;
    return pSize;
}

// Copies pSize (at most 16) bytes to a place apart from them.
inline void CopyShort(char* pOut, char const* pBytes, size_t pSize) {
    if (pSize >= 8) {
        uint64_t lFirst = Load64(pBytes), lLast = Load64(pBytes + pSize - 8);
        std::memcpy(pOut, &lFirst, 8);
        std::memcpy(pOut + pSize - 8, &lLast, 8);
    } else if (pSize >= 4) {
        uint32_t lFirst = Load32(pBytes), lLast = Load32(pBytes + pSize - 4);
        std::memcpy(pOut, &lFirst, 4);
        std::memcpy(pOut + pSize - 4, &lLast, 4);
    } else {
        for (size_t i = 0; i < pSize; ++i) pOut[i] = pBytes[i];
    }
}

const size_t kShortText = 16;

// DecodeText for a text of at most kShortText bytes.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline size_t DecodeShortText(char const* pStored, size_t pSize, char* pOut) {
    size_t lBefore = FirstZeroShort(pStored, pSize);
    if (lBefore == pSize) {
        CopyShort(pOut, pStored, pSize);
        return pSize;
    }
    if (lBefore + 1 < pSize && pStored[lBefore + 1] == 1) {
        // The part after "::" goes first, then the part before.
        char const* lAfter = pStored + lBefore + 2;
        size_t lTaken = FirstZeroShort(lAfter, pSize - lBefore - 2);
        CopyShort(pOut, lAfter, lTaken);
        pOut[lTaken] = ':';
        pOut[lTaken + 1] = ':';
        CopyShort(pOut + lTaken + 2, pStored, lBefore);
        return lTaken + 2 + lBefore;
    }
    CopyShort(pOut, pStored, lBefore);
    return lBefore;
}

}  // namespace

size_t KVynFieldInstance::DecodeText(char const* pStored, size_t pSize, char* pOut) {
    // pOut lies apart from pStored: the parts are copied straight to their
    // places.
    if (pSize <= kShortText) return DecodeShortText(pStored, pSize, pOut);
    char const* lZero = static_cast<char const*>(std::memchr(pStored, 0, pSize));
    if (!lZero) {
        std::memcpy(pOut, pStored, pSize);
        return pSize;
    }
    size_t lBefore = static_cast<size_t>(lZero - pStored);
    if (lBefore + 1 < pSize && pStored[lBefore + 1] == 1) {
        // The part after "::" goes first, then the part before.
        char const* lAfter = pStored + lBefore + 2;
        size_t lAfterLength = pSize - lBefore - 2;
        char const* lAfterZero = static_cast<char const*>(std::memchr(lAfter, 0, lAfterLength));
        size_t lTaken = lAfterZero ? static_cast<size_t>(lAfterZero - lAfter) : lAfterLength;
        if (lTaken) std::memcpy(pOut, lAfter, lTaken);
        pOut[lTaken] = ':';
        pOut[lTaken + 1] = ':';
        if (lBefore) std::memcpy(pOut + lTaken + 2, pStored, lBefore);
        return lTaken + 2 + lBefore;
    }
    if (lBefore) std::memcpy(pOut, pStored, lBefore);
    return lBefore;
}

char const* KVynFieldInstance::GetValueC(int pIndex, bool) {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        return lText ? lText : gEmptyText;
    }
    char const* lStored;
    int lSize;
    if (!GetStoredText(pIndex, &lStored, &lSize)) return gEmptyText;
    std::string lResult(static_cast<size_t>(lSize), '\0');
    lResult.resize(DecodeText(lStored, static_cast<size_t>(lSize), &lResult[0]));
    // The result lives with the offsets, on the heap.
    if (!MakeHeapIndex()) return gEmptyText;
    if (!mExtra->mText) mExtra->mText = new (std::nothrow) KString;
    if (!mExtra->mText) return gEmptyText;
    *mExtra->mText = lResult.c_str();
    return mExtra->mText->ToChars();
}

int KVynFieldInstance::GetValueI(int pIndex, bool pSwap) const {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        if (!lText) return 0;
        long long lValue = TextToLongLong(lText);
        if (lValue > INT_MAX) return INT_MAX;
        if (lValue < INT_MIN) return INT_MIN;
        return static_cast<int>(lValue);
    }
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize)) return 0;
    return LoadPrefix<int32_t>(lData, lSize, pSwap);
}

long long KVynFieldInstance::GetValueLL(int pIndex, bool pSwap) const {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        return lText ? TextToLongLong(lText) : 0;
    }
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize)) return 0;
    return LoadPrefix<int64_t>(lData, lSize, pSwap);
}

float KVynFieldInstance::GetValueF(int pIndex, bool pSwap) const {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        if (!lText) return 0.0f;
        double lValue = TextToDouble(lText);
        if (lValue != 0.0 && std::logb(lValue) < -125.0) return 0.0f;
        return NarrowToFloat(lValue);
    }
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize)) return 0.0f;
    char lType = GetValueType(pIndex);
    if (lType == 'F') return LoadPrefix<float>(lData, lSize, pSwap);
    if (lType == 'D') return NarrowToFloat(LoadPrefix<double>(lData, lSize, pSwap));
    return 0.0f;
}

double KVynFieldInstance::GetValueD(int pIndex, bool pSwap) const {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        if (!lText) return 0.0;
        double lValue = TextToDouble(lText);
        if (lValue != 0.0 && std::logb(lValue) < -1021.0) return 0.0;
        return lValue;
    }
    if (mUniformType == 'D' && pIndex >= 0 && pIndex < mValueCount) {
        // A run of doubles: the value is at its place by arithmetic alone.
        double lValue;
        std::memcpy(&lValue, mValueBuffer + 1 + static_cast<int64_t>(pIndex) * mStride, sizeof(lValue));
        return pSwap ? kSwab(lValue) : lValue;
    }
    if (pIndex < 0 || pIndex >= mValueCount) return 0.0;
    // The code byte before the payload says its type and size.
    char const* lData = mValueBuffer + PayloadOffset(pIndex);
    char lType = mStride ? mUniformType : lData[-1];
    if (lType == 'D') {
        double lValue;
        std::memcpy(&lValue, lData, sizeof(lValue));
        return pSwap ? kSwab(lValue) : lValue;
    }
    if (lType == 'F') {
        float lValue;
        std::memcpy(&lValue, lData, sizeof(lValue));
        return static_cast<double>(pSwap ? kSwab(lValue) : lValue);
    }
    return 0.0;
}

void KVynFieldInstance::GetValuesD(int pFirst, int pCount, double* pOut, bool pSwap) const {
    if (IsBinary() && mUniformType == 'D' && pFirst >= 0 && pCount >= 0 && pFirst + pCount <= mValueCount) {
        char const* lAt = mValueBuffer + 1 + static_cast<int64_t>(pFirst) * mStride;
        for (int i = 0; i < pCount; ++i, lAt += mStride) {
            double lValue;
            std::memcpy(&lValue, lAt, sizeof(lValue));
            pOut[i] = pSwap ? kSwab(lValue) : lValue;
        }
        return;
    }
    for (int i = 0; i < pCount; ++i) pOut[i] = GetValueD(pFirst + i, pSwap);
}

void const* KVynFieldInstance::GetValueR(int pIndex, bool, int* pSize) const {
    if (pSize) *pSize = 0;
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize)) return nullptr;
    char lType = GetValueType(pIndex);
    // Only texts and raw values carry a length word; the length was checked
    // against the record when the values were indexed.
    if ((lType != 'R' && lType != 'S') || lSize <= 4) return nullptr;
    if (pSize) *pSize = lSize - 4;
    return lData + 4;
}

// ---------------------------------------------------------------------------
// KVynField

KVynField::KVynField()
    : mCount(0),
      mFillInstance(-1),
      mReadInstance(0),
      mReadCacheIndex(0),
      mReadCache(nullptr),
      mBlocksInUse(0),
      mBlockSize(0),
      mBlockUsed(0),
      mRank(0) {}

KVynField::~KVynField() {
    for (int i = 0; i < mCount; ++i) GetInstance(i)->~KVynFieldInstance();
    for (void* lBlock : mBlocks) FreeListBuffer(static_cast<char*>(lBlock));
}

void KVynField::ResetCounts() {
    mCount = 0;
    mFillInstance = -1;
    mReadInstance = 0;
    mReadCacheIndex = 0;
    mReadCache = nullptr;
    mBlocksInUse = 0;
    mBlockSize = 0;
    mBlockUsed = 0;
}

size_t KVynField::Clear(size_t pKeepSlots) {
    if (mBlocks.size() == 1 && pKeepSlots >= 1) {
        // One instance at most, in the one block, which stays.
        if (mCount > 0) static_cast<KVynFieldInstance*>(mBlocks[0])->~KVynFieldInstance();
        ResetCounts();
        return 1;
    }
    // Instances are destroyed block by block (most hold nothing to free).
    int32_t lLeft = mCount;
    for (size_t b = 0; lLeft > 0; ++b) {
        int32_t lSize = b <= static_cast<size_t>(kMaxBlockLog) ? int32_t(1) << b : kMaxBlockInstances;
        KVynFieldInstance* lBlock = static_cast<KVynFieldInstance*>(mBlocks[b]);
        int32_t lHere = lLeft < lSize ? lLeft : lSize;
        for (int32_t i = 0; i < lHere; ++i) lBlock[i].~KVynFieldInstance();
        lLeft -= lHere;
    }
    size_t lAll = AllocatedSlots();
    size_t lKept = 0, lBlocks = 0;
    if (lAll <= pKeepSlots) {
        lKept = lAll;
        lBlocks = mBlocks.size();
    }
    for (; lBlocks < mBlocks.size(); ++lBlocks) {
        size_t lSize = lBlocks <= static_cast<size_t>(kMaxBlockLog) ? size_t(1) << lBlocks : size_t(kMaxBlockInstances);
        if (lKept + lSize > pKeepSlots) break;
        lKept += lSize;
    }
    while (mBlocks.size() > lBlocks) {
        FreeListBuffer(static_cast<char*>(mBlocks.back()));
        mBlocks.pop_back();
    }
    ResetCounts();
    return lKept;
}

int KVynField::AddInstance() {
    if (mCount == INT32_MAX) return -1;
    if (mBlockUsed == mBlockSize) {
        // Block b holds 2^b instances up to kMaxBlockInstances, then
        // kMaxBlockInstances each; a block kept from earlier use has its size.
        int32_t lSize = mBlocksInUse == 0 ? 1 : (mBlockSize < kMaxBlockInstances ? 2 * mBlockSize : kMaxBlockInstances);
        if (static_cast<size_t>(mBlocksInUse) == mBlocks.size()) {
            // Large blocks come in huge pages, which fresh memory faults in far
            // more cheaply. Space not yet used is never touched.
            void* lBlock = AllocListBuffer(static_cast<size_t>(lSize) * sizeof(KVynFieldInstance));
            if (!lBlock) return -1;
            mBlocks.push_back(lBlock);
        }
        ++mBlocksInUse;
        mBlockSize = lSize;
        mBlockUsed = 0;
    }
    new (static_cast<KVynFieldInstance*>(mBlocks[static_cast<size_t>(mBlocksInUse) - 1]) + mBlockUsed) KVynFieldInstance;
    ++mBlockUsed;
    mFillInstance = mCount++;
    return mFillInstance;
}

void KVynField::ResetPosition() {
    mFillInstance = 0;
    mReadInstance = 0;
}

// ---------------------------------------------------------------------------
// KVynFieldList

namespace {

// Work space a list keeps from one parse to the next (so the list after a
// large one fills memory already in place) up to this size.
const size_t kKeptListBytes = size_t(8) << 20;

}  // namespace

namespace {

// Bytes the brace scan of a text line stops at (a constant table).
struct BraceStops {
    bool mStop[256];
};

constexpr BraceStops MakeBraceStops() {
    BraceStops lStops{};
    lStops.mStop[static_cast<unsigned char>('"')] = true;
    lStops.mStop[static_cast<unsigned char>('{')] = true;
    lStops.mStop[static_cast<unsigned char>('}')] = true;
    return lStops;
}

constexpr BraceStops gBraceStops = MakeBraceStops();

// The first '{' or '}' byte in [pFrom, pEnd), or pEnd; eight bytes at a
// time. A line without one can neither open nor close a block, whatever its
// quotes.
inline size_t FindBraceByte(char const* pData, size_t pFrom, size_t pEnd) {
    const uint64_t kOnes = 0x0101010101010101ull;
    const uint64_t kHigh = 0x8080808080808080ull;
    size_t i = pFrom;
#if defined(__SSE2__)
    // Sixteen at a time where the processor has it.
    const __m128i lOpens = _mm_set1_epi8('{');
    const __m128i lCloses = _mm_set1_epi8('}');
    for (; i + 16 <= pEnd; i += 16) {
        __m128i lBytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(pData + i));
        int lMask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(lBytes, lOpens), _mm_cmpeq_epi8(lBytes, lCloses)));
        if (lMask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(lMask)));
    }
    if (i < pEnd && pEnd - pFrom >= 16) {
        // The rest: the last sixteen bytes, those already looked at masked off.
        size_t lAt = pEnd - 16;
        __m128i lBytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(pData + lAt));
        unsigned lMask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(lBytes, lOpens), _mm_cmpeq_epi8(lBytes, lCloses))));
        lMask &= ~0u << (i - lAt);
        return lMask != 0 ? lAt + static_cast<size_t>(__builtin_ctz(lMask)) : pEnd;
    }
#endif
    for (; i + 8 <= pEnd; i += 8) {
        uint64_t lWord;
        std::memcpy(&lWord, pData + i, 8);
        uint64_t lOpen = lWord ^ (kOnes * static_cast<unsigned char>('{'));
        uint64_t lClose = lWord ^ (kOnes * static_cast<unsigned char>('}'));
        if ((((lOpen - kOnes) & ~lOpen) | ((lClose - kOnes) & ~lClose)) & kHigh) break;
    }
    for (; i < pEnd; ++i)
        if (pData[i] == '{' || pData[i] == '}') return i;
    return pEnd;
}


// How a whole line of a text file moves the depth of the blocks a list
// passes over (quotes paired from the line's start and again after each
// closing brace; a comment line, or what follows an opening brace, does
// nothing): the closing braces before the first opening one, and whether
// one opens.
struct BraceShape {
    uint32_t mCloses;
    bool mOpens;
};

// The first byte of [pFrom, pEnd) the brace scan of a line stops at (a
// brace, a double quote, a line end), or pEnd.
inline size_t FindLineStop(char const* pData, size_t pFrom, size_t pEnd) {
    size_t i = pFrom;
#if defined(__SSE2__)
    const __m128i lOpens = _mm_set1_epi8('{');
    const __m128i lCloses = _mm_set1_epi8('}');
    const __m128i lQuotes = _mm_set1_epi8('"');
    const __m128i lEnds = _mm_set1_epi8('\n');
    for (; i + 16 <= pEnd; i += 16) {
        __m128i lBytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(pData + i));
        __m128i lHits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(lBytes, lOpens), _mm_cmpeq_epi8(lBytes, lCloses)),
                                     _mm_or_si128(_mm_cmpeq_epi8(lBytes, lQuotes), _mm_cmpeq_epi8(lBytes, lEnds)));
        int lMask = _mm_movemask_epi8(lHits);
        if (lMask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(lMask)));
    }
#endif
    for (; i < pEnd; ++i)
        if (gBraceStops.mStop[static_cast<unsigned char>(pData[i])] || pData[i] == '\n') return i;
    return pEnd;
}

// Where the line holding byte pAt starts: after the last line end in
// [pFrom, pAt), or pFrom.
inline size_t FindLineStart(char const* pData, size_t pFrom, size_t pAt) {
    size_t i = pAt;
#if defined(__SSE2__)
    const __m128i lEnds = _mm_set1_epi8('\n');
    while (i >= pFrom + 16) {
        __m128i lBytes = _mm_loadu_si128(reinterpret_cast<__m128i const*>(pData + i - 16));
        int lMask = _mm_movemask_epi8(_mm_cmpeq_epi8(lBytes, lEnds));
        if (lMask != 0) return i - 16 + static_cast<size_t>(32 - __builtin_clz(static_cast<unsigned>(lMask)));
        i -= 16;
    }
#endif
    while (i > pFrom && pData[i - 1] != '\n') --i;
    return i;
}

inline BraceShape ShapeOfLine(char const* pLine, size_t pLength) {
    BraceShape lShape{0, false};
    size_t i = 0;
    while (i < pLength && (pLine[i] == ' ' || pLine[i] == '\t')) ++i;
    if (i < pLength && pLine[i] == ';') return lShape;
    bool lInQuote = false;
    for (; (i = FindLineStop(pLine, i, pLength)) < pLength && pLine[i] != '\n'; ++i) {
        char lChar = pLine[i];
        if (lChar == '"') {
            lInQuote = !lInQuote;
        } else if (!lInQuote) {
            if (lChar == '{') {
                lShape.mOpens = true;
                break;
            }
            ++lShape.mCloses;
            lInQuote = false;
        }
    }
    return lShape;
}

}  // namespace

// ---- growing bytes ----

bool KVynFieldList::CharStore::Grow(size_t pMore) {
    size_t lWanted = mSize + pMore;
    if (lWanted < mSize || mFailed) {
        mFailed = true;
        return false;
    }
    size_t lCapacity = mCapacity < 256 ? 256 : mCapacity;
    while (lCapacity < lWanted) lCapacity = lCapacity * 2 > lCapacity ? lCapacity * 2 : lWanted;
    char* lBytes = new (std::nothrow) char[lCapacity];
    if (!lBytes) {
        mFailed = true;
        return false;
    }
    if (mSize) std::memcpy(lBytes, mBytes.get(), mSize);
    mBytes.reset(lBytes);
    mCapacity = lCapacity;
    return true;
}

// ---- the shared copy of a text file ----

// The bytes of the file from a list's start to its end, read in growing
// pieces as the lists ask for them. Its place is taken once for the file's
// size, so the bytes never move while lists point into them.
class KVynFieldList::TextSource {
public:
    static TextSource* Create(KChainedFile* pFile, int64_t pBase) {
        if (!pFile || pBase < 0) return nullptr;
        long lPosition = pFile->GetPosition();
        pFile->Seek(kSeekEnd, 0);
        long lEnd = pFile->GetPosition();
        pFile->SetPosition(lPosition);
        if (lEnd < 0 || static_cast<int64_t>(lEnd) < pBase || lEnd > kMaxPositionValue) return nullptr;
        size_t lSize = static_cast<size_t>(lEnd - pBase);
        // Fresh memory costs nothing until read into; a large copy comes in
        // huge pages, like list buffers, or is the spare of an earlier read.
        size_t lAllocated = 0;
        char* lBytes = AllocLargeBuffer(lSize + 1, lAllocated);
        if (!lBytes) return nullptr;
        TextSource* lSource = new (std::nothrow) TextSource;
        if (!lSource) {
            FreeLargeBuffer(lBytes, lAllocated);
            return nullptr;
        }
        lSource->mFile = pFile;
        lSource->mBase = pBase;
        lSource->mBytes = lBytes;
        lSource->mAllocated = lAllocated;
        lSource->mSize = lSize;
        return lSource;
    }

    ~TextSource() { FreeLargeBuffer(mBytes, mAllocated); }

    int64_t Base() const { return mBase; }
    char const* Data() const { return mBytes; }
    size_t Filled() const { return mFilled; }
    // Whether every byte there is has been read.
    bool Complete() const { return mFilled >= mSize; }
    // Reads the next piece; false when nothing more came.
    bool More() {
        if (mFilled >= mSize) return false;
        size_t lWant = mSize - mFilled;
        if (lWant > mPiece) lWant = mPiece;
        if (mPiece < kMaxPiece) mPiece *= 2;
        mFile->SetPosition(static_cast<long>(mBase + static_cast<int64_t>(mFilled)));
        unsigned int lGot = mFile->Read(mBytes + mFilled, static_cast<unsigned int>(lWant));
        if (lGot == 0) {
            // The file is shorter than it said: it ends here.
            mSize = mFilled;
            return false;
        }
        if (mFirstZero == kNoZero) {
            char const* lZero = static_cast<char const*>(std::memchr(mBytes + mFilled, 0, lGot));
            if (lZero) mFirstZero = static_cast<size_t>(lZero - mBytes);
        }
        mFilled += lGot;
        return true;
    }
    // Where the first zero byte read so far is; kNoZero when none.
    static constexpr size_t kNoZero = SIZE_MAX;
    size_t FirstZero() const { return mFirstZero; }

    // The whole lines holding a brace that moves a depth (see ShapeOfLine),
    // found once for every list of the file, so a list passes over its
    // nested blocks without reading their lines again.
    struct BraceLine {
        uint32_t mStart;  // offset from the base of the line's first byte
        uint32_t mShape;  // closing braces << 1 | whether one opens
    };
    // Finds those of the whole lines before pLimit (no zero byte before it).
    void IndexBraceLines(size_t pLimit) {
        if (pLimit <= mIndexLimit) return;
        mIndexLimit = pLimit;
        size_t lAt = mIndexed;
        while (lAt < pLimit) {
            size_t lBrace = FindBraceByte(mBytes, lAt, pLimit);
            size_t lStart = FindLineStart(mBytes, lAt, lBrace);
            if (lBrace >= pLimit) {
                lAt = lStart;  // the last line is not whole yet
                break;
            }
            char const* lNewline = static_cast<char const*>(std::memchr(mBytes + lBrace, '\n', pLimit - lBrace));
            if (!lNewline) {
                lAt = lStart;
                break;
            }
            size_t lEnd = static_cast<size_t>(lNewline - mBytes) + 1;
            BraceShape lShape = ShapeOfLine(mBytes + lStart, lEnd - lStart);
            if (lShape.mCloses > 0 || lShape.mOpens) {
                mBraceLines.push_back(
                    BraceLine{static_cast<uint32_t>(lStart), lShape.mCloses << 1 | (lShape.mOpens ? 1u : 0u)});
            }
            lAt = lEnd;
        }
        mIndexed = lAt;
    }
    std::vector<BraceLine> const& BraceLines() const { return mBraceLines; }
    // Every whole line before this offset is indexed.
    size_t IndexedTo() const { return mIndexed; }

private:
    static constexpr long kMaxPositionValue = INT32_MAX;
    static constexpr size_t kMaxPiece = size_t(16) << 20;
    KChainedFile* mFile = nullptr;
    int64_t mBase = 0;
    char* mBytes = nullptr;
    size_t mAllocated = 0;
    size_t mSize = 0;
    size_t mFilled = 0;
    size_t mPiece = size_t(64) << 10;
    size_t mFirstZero = kNoZero;
    std::vector<BraceLine> mBraceLines;
    size_t mIndexed = 0;
    size_t mIndexLimit = 0;
};

bool KVynFieldList::UseTextSource() {
    if (mSource) {
        if (mTextPosition >= mSource->Base()) return true;
        // Before the shared bytes: this list reads the file itself.
        if (mOwnsSource) delete mSource;
        mSource = nullptr;
        mOwnsSource = false;
        return false;
    }
    // Only a list of its own makes a copy; a child without one reads the
    // file as its parent did.
    if (mParent) return false;
    mSource = TextSource::Create(mFile, mTextPosition);
    mOwnsSource = mSource != nullptr;
    return mSource != nullptr;
}

// ---- the list ----

KVynFieldList::KVynFieldList(KChainedFile* pFile, int pStart, bool pBinary, bool pSwap, char* pOutsideBuffer,
                             int pOutsideSize)
    : mCurrentField(0),
      mCurrentCacheIndex(kNoCache),
      mCurrentCache(nullptr),
      mSortedValid(true),
      mPreviousCount(0),
      mShapeHolds(false),
      mFreeSlots(0),
      mLastField(nullptr),
      mFoundField(nullptr),
      mFoundIndex(-1),
      mFile(nullptr),
      mStart(0),
      mBinary(false),
      mSwap(false),
      mBuffer(nullptr),
      mOwnsBuffer(false),
      mCapacity(0),
      mBufferSize(0),
      mEndPosition(0),
      mSharedBufferLimit(kMaxSharedBufferSize),
      mLimit(0),
      mExactEnd(0),
      mTextBlocksInUse(0),
      mTextBytes(0),
      mTextCursor(nullptr),
      mTextLimit(nullptr),
      mSource(nullptr),
      mOwnsSource(false),
      mTextPosition(0),
      mDepth(0),
      mBraceHint(0),
      mEnd(false),
      mClosed(false),
      mExpectsClose(false),
      mTextStarted(false),
      mChild(nullptr),
      mParent(nullptr),
      mSpareChild(nullptr) {
    Reinit(pFile, pStart, pBinary, pSwap, pOutsideBuffer, pOutsideSize);
}

KVynFieldList::~KVynFieldList() {
    delete mChild;
    mChild = nullptr;
    delete mSpareChild;
    mSpareChild = nullptr;
    ClearFields();
    for (KVynField* lField : mFreeFields) delete lField;
    if (mOwnsBuffer) FreeLargeBuffer(mBuffer, mBufferSize);
    FreeRecordBytes();
    if (mOwnsSource) delete mSource;
}

void KVynFieldList::Reinit(KChainedFile* pFile, int pStart, bool pBinary, bool pSwap, char* pOutsideBuffer,
                           int pOutsideSize) {
    DeleteChildFieldList();
    ClearFields();
    if (mOwnsBuffer) FreeLargeBuffer(mBuffer, mBufferSize);
    FreeRecordBytes();
    if (mOwnsSource) delete mSource;
    mSource = nullptr;
    mOwnsSource = false;
    mFile = pFile;
    mStart = pStart;
    mBinary = pBinary;
    mSwap = pSwap;
    mBuffer = nullptr;
    mOwnsBuffer = false;
    mCapacity = 0;
    mBufferSize = 0;
    mEndPosition = 0;
    mSharedBufferLimit = kMaxSharedBufferSize;
    mLimit = 0;
    mExactEnd = 0;
    mTextPosition = pStart;
    mDepth = 0;
    mEnd = mClosed = mExpectsClose = mTextStarted = false;
    mBraceHint = 0;
    mParent = nullptr;
    if (pBinary && pOutsideBuffer && pOutsideSize > 0) {
        mBuffer = pOutsideBuffer;
        mCapacity = pOutsideSize;
        mLimit = static_cast<int64_t>(pStart) + pOutsideSize;
    }
    mText.clear();
    // A very large kept text is not kept for the next list.
    if (mText.capacity() > kKeptListBytes) mText.release();
    if (!pBinary && mText.capacity() < static_cast<size_t>(kTextLineSize)) mText.reserve(kTextLineSize);
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mMarkerEnds.clear();
}

namespace {

// Fields given back that a list keeps for its next names, and the
// instances their kept blocks may hold together.
const size_t kMaxFreeFields = 64;
const size_t kKeptInstanceSlots = size_t(1) << 18;
// Up to this many names a scan finds a name faster than a hash.
const size_t kScannedNames = 8;
// Text blocks that stay from one parse to the next.
const size_t kKeptTextBytes = size_t(1) << 20;

inline unsigned char FoldCase(unsigned char pChar) {
    return (pChar >= 'A' && pChar <= 'Z') ? static_cast<unsigned char>(pChar + ('a' - 'A')) : pChar;
}

// Names equal without regard to (ASCII) case.
inline bool SameName(char const* pA, size_t pLengthA, char const* pB, size_t pLengthB) {
    if (pLengthA != pLengthB) return false;
    if (pLengthA >= 8 && pLengthA <= 16) {
        // Mostly the very same bytes: two words each (which may overlap).
        uint64_t lA0, lA1, lB0, lB1;
        std::memcpy(&lA0, pA, 8);
        std::memcpy(&lB0, pB, 8);
        std::memcpy(&lA1, pA + pLengthA - 8, 8);
        std::memcpy(&lB1, pB + pLengthA - 8, 8);
        if (lA0 == lB0 && lA1 == lB1) return true;
    }
    for (size_t i = 0; i < pLengthA; ++i) {
        unsigned char lA = static_cast<unsigned char>(pA[i]);
        unsigned char lB = static_cast<unsigned char>(pB[i]);
        if (lA != lB && FoldCase(lA) != FoldCase(lB)) return false;
    }
    return true;
}

// Names equal byte for byte; short ones compared in words.
inline bool SameBytes(char const* pA, size_t pLengthA, char const* pB, size_t pLengthB) {
    if (pLengthA != pLengthB) return false;
    if (pLengthA >= 8 && pLengthA <= 16)
        return Load64(pA) == Load64(pB) && Load64(pA + pLengthA - 8) == Load64(pB + pLengthA - 8);
    if (pLengthA >= 4 && pLengthA < 8)
        return Load32(pA) == Load32(pB) && Load32(pA + pLengthA - 4) == Load32(pB + pLengthA - 4);
    return std::memcmp(pA, pB, pLengthA) == 0;
}

inline uint32_t NameHash(char const* pName, size_t pLength) {
    uint32_t lHash = 2166136261u;
    for (size_t i = 0; i < pLength; ++i) {
        lHash ^= FoldCase(static_cast<unsigned char>(pName[i]));
        lHash *= 16777619u;
    }
    return lHash;
}

// The order of strcasecmp over the folded bytes.
inline bool NameBefore(std::string const& pA, std::string const& pB) {
    size_t lLength = pA.size() < pB.size() ? pA.size() : pB.size();
    for (size_t i = 0; i < lLength; ++i) {
        unsigned char lA = FoldCase(static_cast<unsigned char>(pA[i]));
        unsigned char lB = FoldCase(static_cast<unsigned char>(pB[i]));
        if (lA != lB) return lA < lB;
    }
    return pA.size() < pB.size();
}

}  // namespace

void KVynFieldList::ClearFields() {
    // A list cleared before (a child set up again for the next block) has
    // nothing to give back.
    bool lTextsUnused = mTextBlocksInUse == 0 ? !mTextCursor
                                              : mTextBlocksInUse == 1 && mTextCursor == mTextBlocks[0].mBytes.get();
    if (mFieldOrder.empty() && mSorted.empty() && mNameSlots.empty() && lTextsUnused && mValueText.size() == 0 &&
        mValueOffsets.empty() && mValueRuns.empty()) {
        mSortedValid = true;
        mLastField = nullptr;
        mFoundField = nullptr;
        mCurrentCacheIndex = kNoCache;
        mCurrentField = 0;
        return;
    }
    // The fields given back keep their instance blocks up to a budget: the
    // next list of the same level (the connections after the objects) fills
    // memory already in place.
    size_t lBudget = mFreeSlots < kKeptInstanceSlots ? kKeptInstanceSlots - mFreeSlots : 0;
    // Given back last first, so the next list takes them in this one's
    // order; with its names in the same order, it keeps this one's sort.
    if (!mFieldOrder.empty()) {
        mShapeHolds = mSortedValid && mFreeFields.size() + mFieldOrder.size() <= kMaxFreeFields;
        mPreviousCount = mShapeHolds ? mFieldOrder.size() : 0;
    }
    for (size_t i = mFieldOrder.size(); i-- > 0;) {
        KVynField* lField = mFieldOrder[i];
        if (mFreeFields.size() < kMaxFreeFields) {
            size_t lKept = lField->Clear(lBudget);
            lBudget -= lKept;
            mFreeSlots += lKept;
            mFreeFields.push_back(lField);
        } else {
            delete lField;
        }
    }
    mFieldOrder.clear();
    mSorted.clear();
    mSortedValid = true;
    mNameSlots.clear();
    mLastField = nullptr;
    mFoundField = nullptr;
    mCurrentCacheIndex = kNoCache;
    mCurrentField = 0;
    mValueText.clear();
    mValueOffsets.clear();
    mValueRuns.clear();
    if (mValueText.capacity() > kKeptListBytes) mValueText.release();
    if (mValueOffsets.capacity() > kKeptListBytes / 4) std::vector<int32_t>().swap(mValueOffsets);
    // Made texts go; blocks up to a size stay.
    if (mTextBlocksInUse > 0) {
        size_t lKept = 0, lKeep = 0;
        while (lKeep < mTextBlocks.size() && lKept + mTextBlocks[lKeep].mSize <= kKeptTextBytes) {
            lKept += mTextBlocks[lKeep].mSize;
            ++lKeep;
        }
        mTextBlocks.resize(lKeep);
        mTextBlocksInUse = 0;
    }
    mTextBytes = 0;
    mTextCursor = mTextLimit = nullptr;
    if (!mTextBlocks.empty()) {
        // The first kept block takes the next list's texts.
        mTextBlocksInUse = 1;
        mTextCursor = mTextBlocks[0].mBytes.get();
        mTextLimit = mTextCursor + mTextBlocks[0].mSize;
    }
}

bool KVynFieldList::Parse() { return mBinary ? BinaryParse() : AsciiParse(); }

// ---- fields ----

void KVynFieldList::SortFields() const {
    if (mSortedValid) return;
    if (mShapeHolds && mFieldOrder.size() == mPreviousCount) {
        // The names of the list before, in its order: its ranks hold. The
        // assign only sizes the vector (the ranks are a permutation).
        mSorted.assign(mFieldOrder.begin(), mFieldOrder.end());
        for (KVynField* lField : mFieldOrder) mSorted[static_cast<size_t>(lField->mRank)] = lField;
        mSortedValid = true;
        return;
    }
    mSorted.assign(mFieldOrder.begin(), mFieldOrder.end());
    std::sort(mSorted.begin(), mSorted.end(),
              [](KVynField const* pA, KVynField const* pB) { return NameBefore(pA->mName, pB->mName); });
    for (size_t i = 0; i < mSorted.size(); ++i) mSorted[i]->mRank = static_cast<int32_t>(i);
    mSortedValid = true;
}

char const* KVynFieldList::GetFieldName(int pIndex) const {
    KVynField* lField = GetField(pIndex);
    return lField ? lField->mName.c_str() : gEmptyText;
}

void KVynFieldList::HashInsert(KVynField* pField) const {
    size_t lMask = mNameSlots.size() - 1;
    size_t lSlot = NameHash(pField->mName.data(), pField->mName.size()) & lMask;
    while (mNameSlots[lSlot] >= 0) lSlot = (lSlot + 1) & lMask;
    // The field's place in file order: it is the last one.
    mNameSlots[lSlot] = static_cast<int32_t>(mFieldOrder.size() - 1);
}

void KVynFieldList::RebuildHash() const {
    size_t lSize = 16;
    while (lSize < 2 * mFieldOrder.size()) lSize *= 2;
    mNameSlots.assign(lSize, -1);
    size_t lMask = lSize - 1;
    for (size_t i = 0; i < mFieldOrder.size(); ++i) {
        KVynField const* lField = mFieldOrder[i];
        size_t lSlot = NameHash(lField->mName.data(), lField->mName.size()) & lMask;
        while (mNameSlots[lSlot] >= 0) lSlot = (lSlot + 1) & lMask;
        mNameSlots[lSlot] = static_cast<int32_t>(i);
    }
}

KVynField* KVynFieldList::LookupField(char const* pName, size_t pLength) const {
    if (mNameSlots.empty()) {
        for (KVynField* lField : mFieldOrder)
            if (SameName(lField->mName.data(), lField->mName.size(), pName, pLength)) return lField;
        return nullptr;
    }
    size_t lMask = mNameSlots.size() - 1;
    for (size_t lSlot = NameHash(pName, pLength) & lMask;; lSlot = (lSlot + 1) & lMask) {
        int32_t lAt = mNameSlots[lSlot];
        if (lAt < 0) return nullptr;
        KVynField* lField = mFieldOrder[static_cast<size_t>(lAt)];
        if (SameName(lField->mName.data(), lField->mName.size(), pName, pLength)) return lField;
    }
}

KVynField* KVynFieldList::FindField(char const* pName, int* pIndex) const {
    if (pIndex) *pIndex = -1;
    if (!pName) return nullptr;
    if (mFoundField && std::strcmp(mFoundName.c_str(), pName) == 0) {
        if (pIndex) *pIndex = mFoundIndex;
        return mFoundField;
    }
    KVynField* lField = LookupField(pName, std::strlen(pName));
    if (!lField) return nullptr;
    SortFields();
    if (pIndex) *pIndex = lField->mRank;
    mFoundName = pName;
    mFoundField = lField;
    mFoundIndex = lField->mRank;
    return lField;
}

KVynField* KVynFieldList::NewField(char const* pName, size_t pLength) {
    KVynField* lField;
    bool lReused = !mFreeFields.empty();
    if (lReused) {
        lField = mFreeFields.back();
        mFreeFields.pop_back();
        mFreeSlots -= lField->AllocatedSlots();
    } else {
        lField = new KVynField;
    }
    // Lists of one level mostly repeat the names of the one before, in the
    // same order: the field that had the name keeps it, and its place in
    // index order.
    if (!lReused || mFieldOrder.size() >= mPreviousCount ||
        !SameBytes(lField->mName.data(), lField->mName.size(), pName, pLength)) {
        mShapeHolds = false;
        lField->mName.assign(pName, pLength);
    }
    mFieldOrder.push_back(lField);
    mSortedValid = false;
    if (!mNameSlots.empty() && 2 * mFieldOrder.size() <= mNameSlots.size()) {
        HashInsert(lField);
    } else if (mFieldOrder.size() > kScannedNames) {
        RebuildHash();
    }
    return lField;
}

KVynField* KVynFieldList::AddField(char const* pName) {
    if (!pName) pName = gEmptyText;
    return AddField(pName, std::strlen(pName));
}

KVynField* KVynFieldList::AddField(char const* pName, size_t pLength) {
    // Adding may re-sort the names, and so move the indices.
    mCurrentCacheIndex = kNoCache;
    mFoundField = nullptr;
    KVynField* lField = mLastField;
    if (!lField || !SameName(lField->mName.data(), lField->mName.size(), pName, pLength)) {
        lField = LookupField(pName, pLength);
        if (!lField) lField = NewField(pName, pLength);
    }
    lField->AddInstance();
    mLastField = lField;
    return lField;
}

int KVynFieldList::ResetPosition() {
    DeleteChildFieldList();
    mCurrentField = 0;
    for (KVynField* lField : mFieldOrder) lField->ResetPosition();
    return GetFieldCount();
}

// ---- texts made for readers ----

char const* KVynFieldList::GetValueText(KVynFieldInstance* pInstance, int pIndex) {
    if (!pInstance) return gEmptyText;
    if (!pInstance->IsBinary()) {
        // GetValueC's answer for a text instance.
        char const* lText = pInstance->TextValue(pIndex);
        return lText ? lText : gEmptyText;
    }
    char const* lStored;
    int lSize;
    if (!pInstance->GetStoredText(pIndex, &lStored, &lSize)) return gEmptyText;
    // The made text is never longer than the stored one.
    size_t lNeeded = static_cast<size_t>(lSize) + 1;
    if (static_cast<size_t>(mTextLimit - mTextCursor) < lNeeded && !NextTextBlock(lNeeded))
        return pInstance->GetValueC(pIndex, mSwap);
    char* lOut = mTextCursor;
    size_t lLength = static_cast<size_t>(lSize) <= kShortText
                         ? DecodeShortText(lStored, static_cast<size_t>(lSize), lOut)
                         : KVynFieldInstance::DecodeText(lStored, static_cast<size_t>(lSize), lOut);
    lOut[lLength] = 0;
    mTextCursor += lLength + 1;
    return lOut;
}

bool KVynFieldList::NextTextBlock(size_t pNeeded) {
    // The store grows with the texts read, up to about twice the list: a
    // reader asking for the same texts again and again past that gets the
    // instance's own result, which lasts until its next text.
    if (mTextBlocksInUse > 0) {
        TextBlock const& lLast = mTextBlocks[mTextBlocksInUse - 1];
        mTextBytes += static_cast<size_t>(mTextCursor - lLast.mBytes.get());
    }
    int64_t lListBytes = mCapacity > mEndPosition - mStart ? mCapacity : mEndPosition - mStart;
    size_t lBound = (size_t(64) << 10) + 2 * static_cast<size_t>(lListBytes > 0 ? lListBytes : 0);
    mTextCursor = mTextLimit = nullptr;
    if (mTextBytes + pNeeded > lBound) return false;
    // The next block, kept from before when it is large enough.
    if (mTextBlocksInUse < mTextBlocks.size() && mTextBlocks[mTextBlocksInUse].mSize < pNeeded)
        mTextBlocks.resize(mTextBlocksInUse);
    if (mTextBlocksInUse == mTextBlocks.size()) {
        size_t lSize = mTextBlocksInUse == 0 ? size_t(4096) : 2 * mTextBlocks[mTextBlocksInUse - 1].mSize;
        if (lSize > kKeptTextBytes) lSize = kKeptTextBytes;
        if (lSize < pNeeded) lSize = pNeeded;
        char* lBytes = new (std::nothrow) char[lSize];
        if (!lBytes) return false;
        mTextBlocks.push_back(TextBlock{std::unique_ptr<char[]>(lBytes), lSize});
    }
    TextBlock& lBlock = mTextBlocks[mTextBlocksInUse++];
    mTextCursor = lBlock.mBytes.get();
    mTextLimit = mTextCursor + lBlock.mSize;
    return true;
}

// ---- children ----

KVynFieldList* KVynFieldList::CreateChildFieldList(int pPosition) {
    DeleteChildFieldList();
    // The last child's storage serves the next one.
    KVynFieldList* lChild = mSpareChild;
    mSpareChild = nullptr;
    auto lMake = [&](char* pOutside, int pOutsideSize) {
        if (lChild)
            lChild->Reinit(mFile, pPosition, mBinary, mSwap, pOutside, pOutsideSize);
        else
            lChild = new KVynFieldList(mFile, pPosition, mBinary, mSwap, pOutside, pOutsideSize);
    };
    if (mBinary) {
        // The end of the record that owns the block bounds the child.
        int64_t lBlockEnd = 0;
        if (KVynField* lField = GetCurrentField()) {
            KVynFieldInstance* lInstance = lField->GetReadCurrent();
            if (lInstance && lInstance->GetExtensionPosition() == pPosition) lBlockEnd = lInstance->GetExtensionEnd();
        }
        int64_t lBufferEnd = static_cast<int64_t>(mStart) + mCapacity;
        if (mBuffer && pPosition > mStart && pPosition < lBufferEnd) {
            int64_t lEnd = (lBlockEnd > pPosition && lBlockEnd < lBufferEnd) ? lBlockEnd : lBufferEnd;
            lMake(mBuffer + (pPosition - mStart), static_cast<int>(lEnd - pPosition));
        } else {
            lMake(nullptr, 0);
            lChild->mLimit = lBlockEnd > pPosition ? lBlockEnd : mLimit;
        }
        // The nested list fills its owner's record up to its end offset.
        lChild->mExactEnd = lBlockEnd;
    } else {
        lMake(nullptr, 0);
        // Bounded by the block as this list saw it.
        if (KVynField* lField = GetCurrentField()) {
            KVynFieldInstance* lInstance = lField->GetReadCurrent();
            if (lInstance && lInstance->GetExtensionPosition() == pPosition && lInstance->GetExtensionEnd() > pPosition)
                lChild->mLimit = lInstance->GetExtensionEnd();
        }
        lChild->mExpectsClose = true;
        // The parent's copy of the file serves the child.
        lChild->mSource = mSource;
        lChild->mOwnsSource = false;
    }
    lChild->mSharedBufferLimit = mSharedBufferLimit;
    lChild->mParent = this;
    mChild = lChild;
    return lChild;
}

KVynFieldList* KVynFieldList::DeleteChildFieldList() {
    if (!mChild) return this;
    KVynFieldList* lChild = mChild;
    mChild = nullptr;
    // Emptied now (its texts and values go as they did), kept for the next.
    lChild->Reinit(nullptr, 0, lChild->mBinary, false, nullptr, 0);
    delete mSpareChild;
    mSpareChild = lChild;
    return this;
}

// ---- binary form ----

bool KVynFieldList::FindNullRecord(int64_t& pNull, char*& pHeld, size_t& pHeldSize, bool& pTooLarge) {
    pHeld = nullptr;
    pHeldSize = 0;
    pTooLarge = false;
    int64_t lLimit = mLimit > 0 ? mLimit : kMaxPosition;
    int64_t lPos = mStart;
    // The walk reads ahead through a window: small records are met in it
    // with no seek or read of their own, a large one costs one seek. The
    // window stops at the list's limit: a block entered from the file reads
    // its own bytes, not the next blocks' as well.
    const int64_t kWindowSize = 65536;
    if (lPos < 0 || lPos + kNullRecordSize > lLimit) return false;
    size_t const lAllocated = static_cast<size_t>(lLimit - lPos < kWindowSize ? lLimit - lPos : kWindowSize);
    char* lWindow = AllocListBuffer(lAllocated);
    if (!lWindow) return false;
    int64_t lWindowStart = 0;
    uint32_t lWindowBytes = 0;
    bool lFound = false;
    for (;;) {
        if (lPos < 0 || lPos + kNullRecordSize > lLimit) break;
        // Past what one buffer may hold the list is read record by record
        // whatever its end: that read finds the end itself.
        if (lPos + kNullRecordSize - mStart > mSharedBufferLimit) {
            pTooLarge = true;
            break;
        }
        if (lPos < lWindowStart || lPos + 4 > lWindowStart + lWindowBytes) {
            // Later windows start further on: never more than the first.
            int64_t lWanted = lLimit - lPos < static_cast<int64_t>(lAllocated) ? lLimit - lPos
                                                                               : static_cast<int64_t>(lAllocated);
            mFile->SetPosition(static_cast<long>(lPos));
            lWindowStart = lPos;
            lWindowBytes = mFile->Read(lWindow, static_cast<unsigned int>(lWanted));
            if (lWindowBytes < 4) break;
        }
        uint32_t lEnd = Word(reinterpret_cast<unsigned char const*>(lWindow) + (lPos - lWindowStart));
        if (lEnd == 0) {
            pNull = lPos;
            lFound = true;
            break;
        }
        // Each record moves forward by at least its header, so the walk ends.
        if (lEnd < lPos + kNullRecordSize || lEnd > lLimit) break;
        lPos = lEnd;
    }
    int64_t lSize = lFound ? pNull + kNullRecordSize - mStart : 0;
    if (!lFound || lWindowStart != mStart || lSize > static_cast<int64_t>(lWindowBytes)) {
        FreeListBuffer(lWindow);
        return lFound;
    }
    // The whole list lies in the first window: its bytes need no second
    // read. A list much smaller than its window takes a copy of its own.
    if (static_cast<size_t>(lSize) * 2 < lAllocated) {
        char* lExact = AllocListBuffer(static_cast<size_t>(lSize));
        if (lExact) std::memcpy(lExact, lWindow, static_cast<size_t>(lSize));
        FreeListBuffer(lWindow);
        if (!lExact) return true;
        pHeld = lExact;
        pHeldSize = static_cast<size_t>(lSize);
        return true;
    }
    pHeld = lWindow;
    pHeldSize = lAllocated;
    return true;
}

inline bool KVynFieldList::AddRecord(char const* pName, size_t pNameLength, uint32_t pCount, uint32_t pLength,
                                     char* pValues, bool pOwnsValues, int64_t pValuesEnd, int64_t pEnd) {
    mCurrentCacheIndex = kNoCache;
    mFoundField = nullptr;
    KVynField* lField = mLastField;
    if (!lField || !SameName(lField->mName.data(), lField->mName.size(), pName, pNameLength)) {
        lField = LookupField(pName, pNameLength);
        if (!lField) lField = NewField(pName, pNameLength);
    }
    lField->AddInstance();
    mLastField = lField;
    KVynFieldInstance* lInstance = lField->GetCurrent();
    if (!lInstance) {
        if (pOwnsValues) delete[] pValues;
        return false;
    }
    if (pCount > INT32_MAX || pLength > INT32_MAX) {
        if (pOwnsValues) delete[] pValues;
        return false;
    }
    if (!lInstance->SetBufferValues(static_cast<int>(pCount), pCount ? static_cast<int>(pLength) : 0,
                                    pCount ? pValues : nullptr, mSwap, pOwnsValues && pCount)) {
        return false;
    }
    if (pValuesEnd < pEnd) {
        lInstance->SetExtensionPosition(static_cast<int>(pValuesEnd));
        lInstance->SetExtensionEnd(static_cast<int>(pEnd));
    }
    return true;
}

namespace {

// A name is a text: a zero byte inside it means the record's header words
// are not what was written.
inline bool NameHasZero(char const* pName, uint32_t pLength) {
    // Names are short: a word or two (which may overlap) cost less than a
    // call.
    if (pLength > kShortText) return memchr(pName, 0, pLength) != nullptr;
    return FirstZeroShort(pName, pLength) < pLength;
}

}  // namespace

bool KVynFieldList::ParseMemory(unsigned char const* pBytes, int64_t pBase, int64_t pStart, int64_t pLimit) {
    int64_t lPos = pStart;
    for (;;) {
        if (lPos + 4 > pLimit) return false;
        unsigned char const* lRecord = pBytes + (lPos - pBase);
        uint32_t lEnd = Word(lRecord);
        if (lEnd == 0) {
            if (lPos + kNullRecordSize > pLimit) return false;
            mEndPosition = static_cast<int32_t>(lPos + kNullRecordSize);
            return true;
        }
        RecordLayout lRec;
        if (!CheckRecordHeader(lRecord, lPos, pLimit, lRec)) return false;
#if defined(__GNUC__)
        // Records with blocks lie far apart: the next one's header is asked
        // for while this one is taken.
        if (lEnd + 64 <= pLimit) __builtin_prefetch(pBytes + (lEnd - pBase) + 32);
#endif
        uint32_t lCount = lRec.mCount;
        uint32_t lLength = lRec.mLength;
        uint32_t lNameLength = lRec.mNameLength;
        int64_t lValuesStart = lRec.mValuesStart;
        int64_t lValuesEnd = lRec.mValuesEnd;
        char const* lName = reinterpret_cast<char const*>(lRecord + kNullRecordSize);
        if (NameHasZero(lName, lNameLength)) return false;
        char* lValues = const_cast<char*>(reinterpret_cast<char const*>(pBytes + (lValuesStart - pBase)));
        if (!AddRecord(lName, lNameLength, lCount, lLength, lValues, false, lValuesEnd, lEnd)) return false;
        lPos = lEnd;
    }
}

char* KVynFieldList::RecordBytes(uint32_t pLength) {
    if (pLength > mRecordRoom) {
        // Small values share blocks; a large one has a block of its own.
        size_t const kBlock = 65536;
        size_t const lSize = pLength > kBlock / 4 ? pLength : kBlock;
        char* lBlock = AllocListBuffer(lSize);
        if (!lBlock) return nullptr;
        mRecordBlocks.push_back(lBlock);
        if (lSize != pLength) {
            mRecordCursor = lBlock;
            mRecordRoom = lSize;
        } else {
            return lBlock;
        }
    }
    char* const lBytes = mRecordCursor;
    mRecordCursor += pLength;
    mRecordRoom -= pLength;
    return lBytes;
}

void KVynFieldList::FreeRecordBytes() {
    for (char* lBlock : mRecordBlocks) FreeListBuffer(lBlock);
    mRecordBlocks.clear();
    mRecordCursor = nullptr;
    mRecordRoom = 0;
}

bool KVynFieldList::ParseFileRecords() {
    int64_t const lLimit = mLimit > 0 ? mLimit : kMaxPosition;
    int64_t lPos = mStart;
    if (lPos < 0) return false;
    // One sequential pass through a window: the records' headers, names and
    // values are taken from it, the blocks between them passed over in it.
    // Values larger than the window are read on their own.
    int64_t const kWindowSize = 65536;
    size_t const lAllocated =
        static_cast<size_t>(lLimit - lPos < kWindowSize ? std::max<int64_t>(lLimit - lPos, kNullRecordSize) : kWindowSize);
    std::unique_ptr<char, void (*)(char*)> const lWindowHold(AllocListBuffer(lAllocated), FreeListBuffer);
    unsigned char* const lWindow = reinterpret_cast<unsigned char*>(lWindowHold.get());
    if (!lWindow) return false;
    int64_t lWindowStart = 0;
    int64_t lWindowBytes = 0;
    // Makes [lPos, lPos + pNeed) lie in the window, refilled from lPos when
    // it does not; false when the file or the list ends before.
    auto lHave = [&](int64_t pNeed) {
        if (lPos >= lWindowStart && lPos + pNeed <= lWindowStart + lWindowBytes) return true;
        if (pNeed > static_cast<int64_t>(lAllocated)) return false;
        int64_t const lWanted = std::min<int64_t>(lLimit - lPos, static_cast<int64_t>(lAllocated));
        mFile->SetPosition(static_cast<long>(lPos));
        lWindowStart = lPos;
        lWindowBytes = mFile->Read(lWindow, static_cast<unsigned int>(lWanted));
        return lPos + pNeed <= lWindowStart + lWindowBytes;
    };
    for (;;) {
        if (lPos + kNullRecordSize > lLimit || !lHave(kNullRecordSize)) return false;
        unsigned char const* lHeader = lWindow + (lPos - lWindowStart);
        uint32_t const lEnd = Word(lHeader);
        if (lEnd == 0) {
            mEndPosition = static_cast<int32_t>(lPos + kNullRecordSize);
            return true;
        }
        RecordLayout lRec;
        if (!CheckRecordHeader(lHeader, lPos, lLimit, lRec)) return false;
        uint32_t const lCount = lRec.mCount;
        uint32_t const lLength = lRec.mLength;
        uint32_t const lNameLength = lRec.mNameLength;
        bool const lValued = lCount && lLength;
        // The values come with the header when the window can hold both.
        int64_t const lWhole = (lValued ? lRec.mValuesEnd : lRec.mValuesStart) - lPos;
        bool const lValuesInWindow = lWhole <= static_cast<int64_t>(lAllocated);
        if (!lHave(lValuesInWindow ? lWhole : lRec.mValuesStart - lPos)) return false;
        lHeader = lWindow + (lPos - lWindowStart);
        char const* const lName = reinterpret_cast<char const*>(lHeader + kNullRecordSize);
        if (NameHasZero(lName, lNameLength)) return false;
        char* lValues = nullptr;
        if (lValued) {
            lValues = RecordBytes(lLength);
            if (!lValues) return false;
            if (lValuesInWindow) {
                std::memcpy(lValues, lHeader + kNullRecordSize + lNameLength, lLength);
            } else {
                // The name is copied before the window is left for the values.
                char lNameCopy[256];
                std::memcpy(lNameCopy, lName, lNameLength);
                mFile->SetPosition(static_cast<long>(lRec.mValuesStart));
                lWindowBytes = 0;
                if (mFile->Read(lValues, lLength) != lLength) return false;
                if (!AddRecord(lNameCopy, lNameLength, lCount, lLength, lValues, false, lRec.mValuesEnd, lEnd))
                    return false;
                lPos = lEnd;
                continue;
            }
        }
        // The bytes stay the list's, as in its shared buffer.
        if (!AddRecord(lName, lNameLength, lCount, lLength, lValues, false, lRec.mValuesEnd, lEnd)) return false;
        lPos = lEnd;
    }
}

bool KVynFieldList::BinaryParse() {
    DeleteChildFieldList();
    ClearFields();
    FreeRecordBytes();
    mEndPosition = 0;
    bool lOk;
    if (mBuffer && !mOwnsBuffer) {
        // Bytes handed over by the parent (or the caller): no file access.
        lOk = ParseMemory(reinterpret_cast<unsigned char const*>(mBuffer), mStart, mStart,
                          static_cast<int64_t>(mStart) + mCapacity);
    } else {
        if (mOwnsBuffer) FreeLargeBuffer(mBuffer, mBufferSize);
        mBuffer = nullptr;
        mOwnsBuffer = false;
        mCapacity = 0;
        if (!mFile || !mFile->IsOpened()) return true;
        int64_t lNull = 0;
        char* lHeld = nullptr;
        size_t lHeldSize = 0;
        bool lTooLarge = false;
        lOk = FindNullRecord(lNull, lHeld, lHeldSize, lTooLarge);
        if (lTooLarge) {
            lOk = ParseFileRecords();
        } else if (lOk) {
            int64_t lSize = lNull + kNullRecordSize - mStart;
            if (lHeld && lSize > mSharedBufferLimit) {
                FreeListBuffer(lHeld);
                lHeld = nullptr;
            }
            char* lBuffer = nullptr;
            if (!lHeld && lSize <= mSharedBufferLimit)
                lBuffer = AllocLargeBuffer(static_cast<size_t>(lSize), mBufferSize);
            if (lHeld) {
                // Read whole by the walk.
                mBuffer = lHeld;
                mOwnsBuffer = true;
                mBufferSize = lHeldSize;
                mCapacity = static_cast<int32_t>(lSize);
                lOk = ParseMemory(reinterpret_cast<unsigned char const*>(mBuffer), mStart, mStart, mStart + lSize);
            } else if (lBuffer) {
                // One read of the whole list; nested lists parse from it too.
                mBuffer = lBuffer;
                mOwnsBuffer = true;
                mCapacity = static_cast<int32_t>(lSize);
                mFile->SetPosition(mStart);
                lOk = mFile->Read(mBuffer, static_cast<unsigned int>(lSize)) == static_cast<unsigned int>(lSize) &&
                      ParseMemory(reinterpret_cast<unsigned char const*>(mBuffer), mStart, mStart, mStart + lSize);
            } else {
                lOk = ParseFileRecords();
            }
        }
        if (lOk) mFile->SetPosition(mEndPosition);
    }
    if (lOk && mExactEnd > 0 && mEndPosition != mExactEnd) lOk = false;
    if (!lOk) {
        ClearFields();
        mEndPosition = 0;
        return false;
    }
    SortFields();
    return true;
}

bool KVynFieldList::SetPositionToFirstBlock(char const* pName, int& pPosition) {
    return mBinary ? BinarySetPositionToFirstBlock(pName, pPosition) : AsciiSetPositionToFirstBlock(pName);
}

bool KVynFieldList::BinarySetPositionToFirstBlock(char const* pName, int& pPosition) {
    if (!pName) return false;
    unsigned char lHeader[kNullRecordSize + 255];
    int64_t lLimit = mLimit > 0 ? mLimit : kMaxPosition;
    int64_t lStart = mStart;
    auto lReadAt = [&](int64_t pAt, void* pOut, uint32_t pCount) -> bool {
        if (pAt < lStart || pAt + pCount > lLimit) return false;
        if (mBuffer && !mOwnsBuffer) {
            std::memcpy(pOut, mBuffer + (pAt - lStart), pCount);
            return true;
        }
        if (!mFile || !mFile->IsOpened()) return false;
        mFile->SetPosition(static_cast<long>(pAt));
        return mFile->Read(pOut, pCount) == pCount;
    };
    if (!lReadAt(lStart, lHeader, kNullRecordSize)) return false;
    uint32_t lEnd = Word(lHeader);
    uint32_t lCount = Word(lHeader + 4);
    uint32_t lLength = Word(lHeader + 8);
    uint32_t lNameLength = lHeader[12];
    if (lEnd == 0 || lEnd < lStart + kNullRecordSize || lEnd > lLimit) return false;
    if (lNameLength != strlen(pName)) return false;
    if (!lReadAt(lStart + kNullRecordSize, lHeader + kNullRecordSize, lNameLength)) return false;
    if (std::memcmp(lHeader + kNullRecordSize, pName, lNameLength) != 0) return false;
    int64_t lValuesEnd = lStart + kNullRecordSize + lNameLength + (lCount ? static_cast<int64_t>(lLength) : 0);
    if (lValuesEnd >= lEnd) return false;
    int64_t lAfter = lEnd;
    unsigned char lNext[4];
    if (lReadAt(lEnd, lNext, 4) && Word(lNext) == 0) lAfter = lEnd + kNullRecordSize;
    pPosition = static_cast<int>(lAfter);
    // The list now is the nested one, bounded by its record.
    if (mBuffer && !mOwnsBuffer) {
        mBuffer += lValuesEnd - lStart;
        mCapacity = static_cast<int32_t>(lEnd - lValuesEnd);
    }
    mStart = static_cast<int32_t>(lValuesEnd);
    mLimit = lEnd;
    if (mFile && mFile->IsOpened()) mFile->SetPosition(mStart);
    return true;
}

// ---- text form ----

bool KVynFieldList::NextFileLine(char const*& pLine, int& pLength, int64_t& pLineStart) {
    char lPiece[kTextLineSize];
    for (;;) {
        // One whole line, read in pieces: a piece that fills the buffer
        // without a line end is joined to the next, so a long line reads as
        // it was written (no blank put in, no token or quote cut in two).
        int64_t lLineStart = mTextPosition;
        if (mLimit > 0 && lLineStart >= mLimit) return false;
        mLine.clear();
        bool lGotPiece = false;
        for (;;) {
            if (!mFile->ReadString(lPiece, kTextLineSize)) break;
            lGotPiece = true;
            int lPieceLength = static_cast<int>(strlen(lPiece));
            bool lGoesOn = lPieceLength == kTextLineSize - 1 && lPiece[lPieceLength - 1] != '\n';
            if (lPieceLength == 0 || (lPiece[lPieceLength - 1] != '\n' && !lGoesOn)) {
                // A zero byte inside the line, or the last line: ask the file.
                // The line ends there.
                mTextPosition = mFile->GetPosition();
            } else {
                mTextPosition += lPieceLength;
            }
            mLine.insert(mLine.end(), lPiece, lPiece + lPieceLength);
            if (!lGoesOn) break;
        }
        if (!lGotPiece) return false;
        if (mLimit > 0 && mTextPosition > mLimit) {
            // Past the block's end: the rest is the parent's.
            size_t const lLeft = static_cast<size_t>(mLimit - lLineStart);
            if (mLine.size() > lLeft) mLine.resize(lLeft);
            mTextPosition = mLimit;
        }
        if (mLine.empty()) {
            if (mTextPosition <= lLineStart || mFile->EndOfFile()) return false;
            continue;
        }
        pLine = mLine.data();
        pLength = static_cast<int>(mLine.size());
        pLineStart = lLineStart;
        return true;
    }
}

bool KVynFieldList::NextLine(char const*& pLine, int& pLength, int64_t& pLineStart) {
    if (!mSource) return NextFileLine(pLine, pLength, pLineStart);
    // The lines the file would give read in pieces of kTextLineSize - 1
    // bytes: up to and with a line end, or to the end of the file; a zero
    // byte ends the line's text, and what its piece holds after it is
    // passed over.
    const size_t kPiece = static_cast<size_t>(kTextLineSize - 1);
    for (;;) {
        int64_t lLineStart = mTextPosition;
        if (mLimit > 0 && lLineStart >= mLimit) return false;
        size_t lOffset = static_cast<size_t>(lLineStart - mSource->Base());
        while (lOffset >= mSource->Filled() && mSource->More()) {
        }
        if (lOffset >= mSource->Filled()) return false;
        size_t lScan = lOffset;
        char const* lNewline = nullptr;
        for (;;) {
            lNewline = static_cast<char const*>(
                std::memchr(mSource->Data() + lScan, '\n', mSource->Filled() - lScan));
            if (lNewline) break;
            lScan = mSource->Filled();
            if (!mSource->More()) break;
        }
        char const* lData = mSource->Data();
        size_t lLineEnd = lNewline ? static_cast<size_t>(lNewline - lData) + 1 : mSource->Filled();
        size_t lLength = lLineEnd - lOffset;
        size_t lConsumed = lLength;
        // Files without zero bytes (all but damaged ones) skip the search.
        char const* lZero = mSource->FirstZero() < lLineEnd
                                ? static_cast<char const*>(std::memchr(lData + lOffset, 0, lLength))
                                : nullptr;
        if (lZero) {
            size_t lAt = static_cast<size_t>(lZero - (lData + lOffset));
            size_t lPieceEnd = (lAt / kPiece + 1) * kPiece;
            lConsumed = lPieceEnd < lLength ? lPieceEnd : lLength;
            lLength = lAt;
        }
        if (mLimit > 0 && lLineStart + static_cast<int64_t>(lConsumed) > mLimit) {
            size_t const lLeft = static_cast<size_t>(mLimit - lLineStart);
            lConsumed = lLeft;
            if (lLength > lLeft) lLength = lLeft;
        }
        mTextPosition = lLineStart + static_cast<int64_t>(lConsumed);
        if (lLength == 0) {
            if (lOffset + lConsumed >= mSource->Filled() && mSource->Complete()) return false;
            continue;
        }
        pLine = lData + lOffset;
        pLength = static_cast<int>(lLength);
        pLineStart = lLineStart;
        return true;
    }
}

void KVynFieldList::SkipNestedLines() {
    // Only whole lines with a line end, in bytes without a zero (where the
    // file's pieces cannot matter), from the start of a line.
    char const* lData = mSource->Data();
    size_t lEnd = mSource->Filled();
    if (mSource->FirstZero() < lEnd) lEnd = mSource->FirstZero();
    size_t lLine = static_cast<size_t>(mTextPosition - mSource->Base());
    if (lLine >= lEnd || (lLine > 0 && lData[lLine - 1] != '\n')) return;
    mSource->IndexBraceLines(lEnd);
    std::vector<TextSource::BraceLine> const& lLines = mSource->BraceLines();
    // The first brace line from here: where the last pass stopped, mostly.
    size_t k = mBraceHint;
    for (int lStep = 0; lStep < 4 && k < lLines.size() && lLines[k].mStart < lLine; ++lStep) ++k;
    if (k > lLines.size() || (k < lLines.size() && lLines[k].mStart < lLine) ||
        (k > 0 && lLines[k - 1].mStart >= lLine)) {
        k = static_cast<size_t>(
            std::lower_bound(lLines.begin(), lLines.end(), lLine,
                             [](TextSource::BraceLine const& pLine, size_t pAt) { return pLine.mStart < pAt; }) -
            lLines.begin());
    }
    int64_t lDepth = mDepth;
    bool lStop = false;
    for (; k < lLines.size(); ++k) {
        TextSource::BraceLine const& lBraces = lLines[k];
        // The lines before it leave the depth as it is.
        int64_t lCloses = lBraces.mShape >> 1;
        if (lCloses >= lDepth) {
            // The line leaves the skipped blocks: read as a line.
            lLine = lBraces.mStart;
            lStop = true;
            break;
        }
        // Past its line end (an indexed line is whole; were it not, it is
        // read as a line).
        char const* lNewline =
            static_cast<char const*>(std::memchr(lData + lBraces.mStart, '\n', lEnd - lBraces.mStart));
        if (!lNewline) {
            lLine = lBraces.mStart;
            lStop = true;
            break;
        }
        lDepth += (lBraces.mShape & 1) - lCloses;
        lLine = static_cast<size_t>(lNewline - lData) + 1;
    }
    if (!lStop && mSource->IndexedTo() > lLine) lLine = mSource->IndexedTo();
    mBraceHint = k;
    mDepth = static_cast<int32_t>(lDepth);
    mTextPosition = mSource->Base() + static_cast<int64_t>(lLine);
}

bool KVynFieldList::FillBuffer() {
    if (mBinary || mEnd) return false;
    if (!mTextStarted) {
        // Asked once per read: nothing closes the file while its lines are
        // read.
        if (!mFile || !mFile->IsOpened()) {
            mEnd = true;
            return false;
        }
        mTextStarted = true;
        if (!UseTextSource()) mFile->SetPosition(static_cast<long>(mTextPosition));
    }
    for (;;) {
        // Lines inside nested blocks only move the depth.
        if (mDepth > 0 && mSource) SkipNestedLines();
        char const* lLine = nullptr;
        int lLength = 0;
        int64_t lLineStart = 0;
        if (!NextLine(lLine, lLength, lLineStart)) {
            mEnd = true;
            return false;
        }
        int lPos = 0;
        // Indents are mostly runs of blanks: eight at a time first.
        while (lPos + 8 <= lLength) {
            uint64_t lWord;
            std::memcpy(&lWord, lLine + lPos, 8);
            if (lWord != 0x2020202020202020ull) break;
            lPos += 8;
        }
        if (lPos + 4 <= lLength) {
            uint32_t lHalf;
            std::memcpy(&lHalf, lLine + lPos, 4);
            if (lHalf == 0x20202020u) lPos += 4;
        }
        while (lPos < lLength && (lLine[lPos] == ' ' || lLine[lPos] == '\t' || lLine[lPos] == '\n')) ++lPos;
        if (lPos >= lLength || lLine[lPos] == ';') continue;  // comment or empty line

        bool lKept = false;
        auto lKeep = [&](int pFrom, int pTo) {
            if (!lKept) {
                mText.push_back(' ');
                lKept = true;
            }
            if (pTo > pFrom) mText.append(lLine + pFrom, static_cast<size_t>(pTo - pFrom));
        };
        for (;;) {
            // The first brace outside double quotes, quotes paired from here.
            int lBrace = -1;
            bool lInQuote = false;
            // Most lines hold no brace byte at all: no quote needs pairing.
            size_t lBraceByte = FindBraceByte(lLine, static_cast<size_t>(lPos), static_cast<size_t>(lLength));
            int lScanEnd = lBraceByte < static_cast<size_t>(lLength) ? lLength : lPos;
            for (int i = lPos; i < lScanEnd; ++i) {
                char lChar = lLine[i];
                if (!gBraceStops.mStop[static_cast<unsigned char>(lChar)]) continue;
                if (lChar == '"') {
                    lInQuote = !lInQuote;
                } else if (!lInQuote) {
                    lBrace = i;
                    break;
                }
            }
            if (lBrace < 0) {
                if (mDepth == 0) lKeep(lPos, lLength);
                break;
            }
            if (lLine[lBrace] == '{') {
                if (mDepth == 0) {
                    lKeep(lPos, lBrace);
                    mMarkerOffsets.push_back(static_cast<int32_t>(mText.size()));
                    mMarkerPositions.push_back(static_cast<int32_t>(lLineStart + lBrace + 1));
                    mMarkerEnds.push_back(0);
                    mText.push_back(kBlockMarker);
                    mDepth = 1;
                    lPos = lBrace + 1;
                    continue;
                }
                ++mDepth;  // the rest of a skipped line is not looked at
                break;
            }
            if (mDepth > 0) {
                if (--mDepth == 0 && !mMarkerEnds.empty())
                    mMarkerEnds.back() = static_cast<int32_t>(lLineStart + lBrace + 1);
                lPos = lBrace + 1;
                continue;
            }
            if (mDepth == 0) lKeep(lPos, lBrace);
            mClosed = true;
            mEnd = true;
            return lKept;
        }
        if (lKept) return true;
    }
}

int KVynFieldList::ParseLine(char const* pText, int* pStart, int* pEnd, char* pDelimiter, bool* pEmptyQuoted) {
    KVynTokenizer lTokens(pText, pText ? static_cast<int>(strlen(pText)) : 0);
    lTokens.Next();
    if (pStart) *pStart = lTokens.GetStart();
    if (pEnd) *pEnd = lTokens.GetEnd();
    if (pDelimiter) *pDelimiter = lTokens.GetDelimiter();
    if (pEmptyQuoted) *pEmptyQuoted = lTokens.IsEmptyQuoted();
    return lTokens.GetDelimiterIndex();
}

int KVynFieldList::PeakFieldName(char const* pText, int pIndex) {
    KVynTokenizer lTokens(pText, pText ? static_cast<int>(strlen(pText)) : 0);
    return lTokens.PeakFieldName(pIndex);
}

void KVynFieldList::BuildFromText() {
    KVynTokenizer lTokens(mText.data(), static_cast<int>(mText.size()), mMarkerOffsets.data(),
                          static_cast<int>(mMarkerOffsets.size()));
    KVynFieldInstance* lInstance = nullptr;
    mValueText.clear();
    mValueOffsets.clear();
    mValueRuns.clear();
    // The values of one instance come together: each instance's run is lent
    // to it once the text is used up (the store may move until then).
    auto lAddValue = [&](char const* pText, size_t pSize) {
        size_t lUsed = mValueText.size();
        if (lUsed + pSize + 1 > static_cast<size_t>(INT32_MAX) ||
            mValueOffsets.size() >= static_cast<size_t>(INT32_MAX))
            return;
        if (mValueRuns.empty() || mValueRuns.back().mInstance != lInstance)
            mValueRuns.push_back(ValueRun{lInstance, static_cast<int32_t>(lUsed),
                                          static_cast<int32_t>(mValueOffsets.size())});
        mValueOffsets.push_back(static_cast<int32_t>(lUsed) - mValueRuns.back().mTextStart);
        mValueText.append(pText, pSize);
        mValueText.push_back(0);
    };
    for (;;) {
        KVynTokenizer::EKind lKind = lTokens.Next();
        if (lKind == KVynTokenizer::kEnd) break;
        // The kept text holds no zero byte (a line's text ends at one), so
        // the size is the length.
        char const* lText = lTokens.GetTextData();
        size_t lSize = lTokens.GetTextSize();
        if (lKind == KVynTokenizer::kName) {
            if (lSize == 0 && !lTokens.IsQuoted()) continue;
            lInstance = AddField(lText, lSize)->GetCurrent();
        } else if (lKind == KVynTokenizer::kValue) {
            if (lSize == 0 && !lTokens.IsQuoted()) continue;
            if (!lInstance) lInstance = AddField(gEmptyText)->GetCurrent();
            if (lInstance) lAddValue(lText, lSize);
        } else {
            if (!lInstance) lInstance = AddField(gEmptyText)->GetCurrent();
            int lMarker = lTokens.GetMarkerIndex();
            if (lInstance && lMarker >= 0 && lMarker < static_cast<int>(mMarkerPositions.size())) {
                lInstance->SetExtensionPosition(mMarkerPositions[static_cast<size_t>(lMarker)]);
                lInstance->SetExtensionEnd(mMarkerEnds[static_cast<size_t>(lMarker)]);
            }
        }
    }
    for (size_t r = 0; r < mValueRuns.size(); ++r) {
        ValueRun const& lRun = mValueRuns[r];
        size_t lEnd = r + 1 < mValueRuns.size() ? static_cast<size_t>(mValueRuns[r + 1].mOffsetStart) : mValueOffsets.size();
        lRun.mInstance->SetListValues(mValueText.data() + lRun.mTextStart, mValueOffsets.data() + lRun.mOffsetStart,
                                      static_cast<int>(lEnd - static_cast<size_t>(lRun.mOffsetStart)));
    }
}

bool KVynFieldList::AsciiParse() {
    DeleteChildFieldList();
    ClearFields();
    mText.clear();
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mMarkerEnds.clear();
    mTextPosition = mStart;
    mDepth = 0;
    mEnd = mClosed = mTextStarted = false;
    if (!mFile || !mFile->IsOpened()) return true;
    while (FillBuffer()) {
    }
    // A block opened and never closed would swallow the rest of the file.
    bool lOk = mDepth == 0 && (mClosed || !mExpectsClose) && !mText.failed();
    if (lOk) {
        BuildFromText();
        if (mValueText.failed()) {
            // Out of memory for the values: nothing of them is kept.
            ClearFields();
            lOk = false;
        } else {
            SortFields();
        }
    }
    mText.clear();
    if (mText.capacity() > kKeptListBytes) mText.release();
    mLine.clear();
    if (mLine.capacity() > static_cast<size_t>(kTextLineSize)) std::vector<char>().swap(mLine);
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mMarkerEnds.clear();
    return lOk;
}

bool KVynFieldList::AsciiSetPositionToFirstBlock(char const* pName) {
    if (!pName || mBinary) return false;
    mText.clear();
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mMarkerEnds.clear();
    mTextPosition = mStart;
    mDepth = 0;
    mEnd = mClosed = mTextStarted = false;
    while (mMarkerOffsets.empty() && FillBuffer()) {
    }
    bool lFound = false;
    int32_t lPosition = 0;
    // Text cut short by a failed growth finds nothing.
    KVynTokenizer lTokens(mText.data(), mText.failed() ? 0 : static_cast<int>(mText.size()), mMarkerOffsets.data(),
                          static_cast<int>(mMarkerOffsets.size()));
    bool lNamed = false;
    for (;;) {
        KVynTokenizer::EKind lKind = lTokens.Next();
        if (lKind == KVynTokenizer::kEnd) break;
        if (lKind == KVynTokenizer::kName) {
            if (lTokens.GetText().empty() && !lTokens.IsQuoted()) continue;
            if (lNamed || lTokens.GetText() != pName) break;
            lNamed = true;
        } else if (lKind == KVynTokenizer::kValue) {
            if (lTokens.GetText().empty() && !lTokens.IsQuoted()) continue;
            if (!lNamed) break;  // the first field has an empty name
        } else {
            if (lNamed && lTokens.GetMarkerIndex() == 0 && !mMarkerPositions.empty()) {
                lFound = true;
                lPosition = mMarkerPositions[0];
            }
            break;
        }
    }
    mText.clear();
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mMarkerEnds.clear();
    mTextStarted = mEnd = mClosed = false;
    mDepth = 0;
    if (!lFound) return false;
    mStart = lPosition;
    mTextPosition = lPosition;
    mExpectsClose = true;
    return true;
}

// A million records parse into as many instances: each stays small.
static_assert(sizeof(KVynFieldInstance) <= 40, "field instances grew");
