#include "kernel/vyn/kvynfieldlist.h"

#include <sys/mman.h>

#include <charconv>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kfile.h"
#include "kernel/strings/klowercase.h"
#include "kernel/vyn/kvyntokenizer.h"

namespace {

char gEmptyText[1] = {0};

uint32_t LoadU32(unsigned char const* pBytes, bool pSwap) {
    uint32_t lValue;
    std::memcpy(&lValue, pBytes, 4);
    return pSwap ? kSwab(lValue) : lValue;
}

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
        std::from_chars_result lRead = std::from_chars(pText, lEnd, lValue);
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

std::string LowerName(char const* pName) { return KLowerCase(pName); }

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

}  // namespace

// ---------------------------------------------------------------------------
// KVynFieldInstance

KVynFieldInstance::KVynFieldInstance()
    : mValueBuffer(nullptr),
      mSmall(),
      mBlockPosition(0),
      mBlockEnd(0),
      mValueCursor(0),
      mValueCount(0),
      mValueLength(0),
      mStride(0),
      mUniformType(0),
      mFlags(0) {}

KVynFieldInstance::~KVynFieldInstance() {
    ReleaseIndex();
    ReleaseValueBuffer();
}

void KVynFieldInstance::ReleaseValueBuffer() {
    if (mFlags & kTextStore)
        FreeListBuffer(mValueBuffer);
    else if (mFlags & kOwnsBuffer)
        delete[] mValueBuffer;
    mValueBuffer = nullptr;
    mFlags = static_cast<uint8_t>(mFlags & ~(kOwnsBuffer | kTextStore));
}

void KVynFieldInstance::ReleaseIndex() {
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

void KVynFieldInstance::AddValue(char const* pText, int pLength) {
    if ((mFlags & kBinary) || !pText || pLength < 0) return;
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

char const* KVynFieldInstance::TextValue(int pIndex) const {
    if ((mFlags & kBinary) || pIndex < 0 || pIndex >= mValueCount) return nullptr;
    int32_t const* lIndex = (mFlags & kHeapIndex) ? mTextIndex : mInline;
    return mValueBuffer + lIndex[pIndex];
}

namespace {

// Payload size of a fixed-size code; -1 for the texts and raw values (their
// size is in their length word), 0 for an unknown code.
inline int FixedPayloadSize(unsigned char pCode) {
    switch (pCode) {
        case 'C': return 1;
        case 'I':
        case 'F': return 4;
        case 'D':
        case 'L': return 8;
        case 'S':
        case 'R': return -1;
        default: return 0;
    }
}

}  // namespace

inline int32_t KVynFieldInstance::PayloadOffset(int pIndex) const {
    if (mStride) return 1 + pIndex * static_cast<int32_t>(mStride);
    if (mFlags & kSmallIndex) return pIndex == 0 ? 1 : mSmall[pIndex - 1];
    return mExtra->mOffsets[pIndex];
}

bool KVynFieldInstance::Payload(int pIndex, unsigned char const*& pData, int& pSize) const {
    if (!(mFlags & kBinary) || pIndex < 0 || pIndex >= mValueCount) return false;
    int32_t lOffset = PayloadOffset(pIndex);
    unsigned char const* lData = reinterpret_cast<unsigned char const*>(mValueBuffer) + lOffset;
    pData = lData;
    // Every size was checked against the record when the values were indexed.
    int lFixed = mStride ? mStride - 1 : FixedPayloadSize(lData[-1]);
    pSize = lFixed > 0 ? lFixed : 4 + static_cast<int>(LoadU32(lData, (mFlags & kSwap) != 0));
    return true;
}

char KVynFieldInstance::GetValueType(int pIndex) const {
    if (!(mFlags & kBinary) || pIndex < 0 || pIndex >= mValueCount) return 'S';
    if (mStride) return mUniformType;
    return mValueBuffer[PayloadOffset(pIndex) - 1];
}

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
    if ((mFlags & (kOwnsBuffer | kTextStore)) && mValueBuffer != pBuffer) ReleaseValueBuffer();
    ReleaseIndex();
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
    int64_t lOffset = 0;
    for (int i = 0; i < pCount; ++i) {
        if (lOffset >= pLength) return false;
        int64_t lPayload = lOffset + 1;
        int64_t lSize = FixedPayloadSize(lBytes[lOffset]);
        if (lSize == 0) return false;  // unknown code: the walk stops on it
        if (lSize < 0) {
            if (lPayload + 4 > pLength) return false;
            lSize = 4 + static_cast<int64_t>(LoadU32(lBytes + lPayload, pSwap));
        }
        if (lPayload + lSize > pLength) return false;
        if (lOffsets)
            lOffsets[i] = static_cast<int32_t>(lPayload);
        else if (i > 0)
            mSmall[i - 1] = static_cast<uint8_t>(lPayload);  // below 256: inside the record
        mValueCount = i + 1;
        lOffset = lPayload + lSize;
    }
    return true;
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

char const* KVynFieldInstance::GetValueC(int pIndex, bool) {
    if (!IsBinary()) {
        char const* lText = TextValue(pIndex);
        return lText ? lText : gEmptyText;
    }
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize) || GetValueType(pIndex) != 'S' || lSize <= 4) return gEmptyText;
    char const* lText = reinterpret_cast<char const*>(lData + 4);
    size_t lLength = static_cast<size_t>(lSize - 4);
    char const* lZero = static_cast<char const*>(std::memchr(lText, 0, lLength));
    std::string lResult;
    if (!lZero) {
        lResult.assign(lText, lLength);
    } else {
        size_t lBefore = static_cast<size_t>(lZero - lText);
        if (lBefore + 1 < lLength && lText[lBefore + 1] == 1) {
            // Stored split at "::": the part after it, 0x00 0x01, the part before.
            char const* lAfter = lText + lBefore + 2;
            size_t lAfterLength = lLength - lBefore - 2;
            char const* lAfterZero = static_cast<char const*>(std::memchr(lAfter, 0, lAfterLength));
            if (lAfterZero) lAfterLength = static_cast<size_t>(lAfterZero - lAfter);
            lResult.assign(lAfter, lAfterLength);
            lResult += "::";
            lResult.append(lText, lBefore);
        } else {
            lResult.assign(lText, lBefore);
        }
    }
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
    unsigned char const* lData;
    int lSize;
    if (!Payload(pIndex, lData, lSize)) return 0.0;
    char lType = GetValueType(pIndex);
    if (lType == 'D') return LoadPrefix<double>(lData, lSize, pSwap);
    if (lType == 'F') return static_cast<double>(LoadPrefix<float>(lData, lSize, pSwap));
    return 0.0;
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
      mBlockSize(0),
      mBlockUsed(0) {}

KVynField::~KVynField() {
    for (int i = 0; i < mCount; ++i) GetInstance(i)->~KVynFieldInstance();
    for (void* lBlock : mBlocks) FreeListBuffer(static_cast<char*>(lBlock));
}

int KVynField::AddInstance() {
    if (mCount == INT32_MAX) return -1;
    if (mBlockUsed == mBlockSize) {
        // Large blocks come in huge pages, which fresh memory faults in far
        // more cheaply. Space not yet used is never touched.
        int32_t lSize = mBlockSize == 0 ? 1 : (mBlockSize < kMaxBlockInstances ? 2 * mBlockSize : kMaxBlockInstances);
        void* lBlock = AllocListBuffer(static_cast<size_t>(lSize) * sizeof(KVynFieldInstance));
        if (!lBlock) return -1;
        mBlocks.push_back(lBlock);
        mBlockSize = lSize;
        mBlockUsed = 0;
    }
    new (static_cast<KVynFieldInstance*>(mBlocks.back()) + mBlockUsed) KVynFieldInstance;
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

KVynFieldList::KVynFieldList(KChainedFile* pFile, int pStart, bool pBinary, bool pSwap, char* pOutsideBuffer,
                             int pOutsideSize)
    : mCurrentField(0),
      mCurrentCacheIndex(kNoCache),
      mCurrentCache(nullptr),
      mFields(20),
      mLastField(nullptr),
      mFoundField(nullptr),
      mFoundIndex(-1),
      mFile(pFile),
      mStart(pStart),
      mBinary(pBinary),
      mSwap(pSwap),
      mBuffer(nullptr),
      mOwnsBuffer(false),
      mCapacity(0),
      mEndPosition(0),
      mSharedBufferLimit(kMaxSharedBufferSize),
      mLimit(0),
      mExactEnd(0),
      mTextPosition(pStart),
      mDepth(0),
      mEnd(false),
      mClosed(false),
      mExpectsClose(false),
      mTextStarted(false),
      mChild(nullptr),
      mParent(nullptr) {
    mFields.SetCaseSensitive(false);
    if (pBinary && pOutsideBuffer && pOutsideSize > 0) {
        mBuffer = pOutsideBuffer;
        mCapacity = pOutsideSize;
        mLimit = static_cast<int64_t>(pStart) + pOutsideSize;
    }
    if (!pBinary) mText.reserve(kTextLineSize);
}

KVynFieldList::~KVynFieldList() {
    delete mChild;
    mChild = nullptr;
    ClearFields();
    if (mOwnsBuffer) FreeListBuffer(mBuffer);
}

void KVynFieldList::ClearFields() {
    for (int i = 0; i < mFields.GetCount(); ++i) delete reinterpret_cast<KVynField*>(mFields.GetFromIndex(i));
    mFields.Clear();
    mFieldsByName.clear();
    mLastField = nullptr;
    mLastFieldName.clear();
    mFoundField = nullptr;
    mCurrentCacheIndex = kNoCache;
    mCurrentField = 0;
}

uint32_t KVynFieldList::Word(unsigned char const* pBytes) const { return LoadU32(pBytes, mSwap); }

bool KVynFieldList::Parse() { return mBinary ? BinaryParse() : AsciiParse(); }

// ---- fields ----

KVynField* KVynFieldList::GetField(int pIndex) const {
    return reinterpret_cast<KVynField*>(mFields.GetFromIndex(pIndex));
}

char const* KVynFieldList::GetFieldName(int pIndex) const {
    char* lName = nullptr;
    if (!mFields.GetFromIndex(pIndex, &lName) || !lName) return gEmptyText;
    return lName;
}

KVynField* KVynFieldList::FindField(char const* pName, int* pIndex) const {
    if (pIndex) *pIndex = -1;
    if (!pName) return nullptr;
    if (mFoundField && std::strcmp(mFoundName.c_str(), pName) == 0) {
        if (pIndex) *pIndex = mFoundIndex;
        return mFoundField;
    }
    int lIndex = -1;
    KVynField* lField = reinterpret_cast<KVynField*>(mFields.Get(pName, &lIndex));
    if (pIndex) *pIndex = lIndex;
    if (lField) {
        mFoundName = pName;
        mFoundField = lField;
        mFoundIndex = lIndex;
    }
    return lField;
}

KVynField* KVynFieldList::AddField(char const* pName) {
    if (!pName) pName = gEmptyText;
    // Adding may re-sort the names, and so move the indices.
    mCurrentCacheIndex = kNoCache;
    mFoundField = nullptr;
    if (mLastField && std::strcmp(mLastFieldName.c_str(), pName) == 0) {
        mLastField->AddInstance();
        return mLastField;
    }
    std::string lKey = LowerName(pName);
    auto lFound = mFieldsByName.find(lKey);
    KVynField* lField;
    if (lFound != mFieldsByName.end()) {
        lField = lFound->second;
    } else {
        lField = new KVynField;
        mFields.Add(pName, reinterpret_cast<uintptr_t>(lField));
        mFieldsByName.emplace(std::move(lKey), lField);
    }
    lField->AddInstance();
    mLastField = lField;
    mLastFieldName = pName;
    return lField;
}

int KVynFieldList::ResetPosition() {
    DeleteChildFieldList();
    mCurrentField = 0;
    for (int i = 0; i < mFields.GetCount(); ++i) GetField(i)->ResetPosition();
    return mFields.GetCount();
}

// ---- children ----

KVynFieldList* KVynFieldList::CreateChildFieldList(int pPosition) {
    DeleteChildFieldList();
    KVynFieldList* lChild;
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
            lChild = new KVynFieldList(mFile, pPosition, true, mSwap, mBuffer + (pPosition - mStart),
                                       static_cast<int>(lEnd - pPosition));
        } else {
            lChild = new KVynFieldList(mFile, pPosition, true, mSwap);
            lChild->mLimit = lBlockEnd > pPosition ? lBlockEnd : mLimit;
        }
    } else {
        lChild = new KVynFieldList(mFile, pPosition, false, mSwap);
        lChild->mExpectsClose = true;
    }
    // The nested list fills its owner's record up to its end offset.
    if (mBinary && GetCurrentField() && GetCurrentField()->GetReadCurrent() &&
        GetCurrentField()->GetReadCurrent()->GetExtensionPosition() == pPosition)
        lChild->mExactEnd = GetCurrentField()->GetReadCurrent()->GetExtensionEnd();
    lChild->mSharedBufferLimit = mSharedBufferLimit;
    lChild->mParent = this;
    mChild = lChild;
    return lChild;
}

KVynFieldList* KVynFieldList::DeleteChildFieldList() {
    delete mChild;
    mChild = nullptr;
    return this;
}

// ---- binary form ----

bool KVynFieldList::FindNullRecord(int64_t& pNull) {
    int64_t lLimit = mLimit > 0 ? mLimit : kMaxPosition;
    int64_t lPos = mStart;
    // The walk reads ahead through a window: small records are met in it
    // with no seek or read of their own, a large one costs one seek.
    const uint32_t kWindowSize = 65536;
    std::vector<unsigned char> lWindow;
    int64_t lWindowStart = 0;
    uint32_t lWindowBytes = 0;
    for (;;) {
        if (lPos < 0 || lPos + kNullRecordSize > lLimit) return false;
        if (lPos < lWindowStart || lPos + 4 > lWindowStart + lWindowBytes) {
            if (lWindow.empty()) lWindow.resize(kWindowSize);
            mFile->SetPosition(static_cast<long>(lPos));
            lWindowStart = lPos;
            lWindowBytes = mFile->Read(lWindow.data(), kWindowSize);
            if (lWindowBytes < 4) return false;
        }
        uint32_t lEnd = Word(lWindow.data() + (lPos - lWindowStart));
        if (lEnd == 0) {
            pNull = lPos;
            return true;
        }
        // Each record moves forward by at least its header, so the walk ends.
        if (lEnd < lPos + kNullRecordSize || lEnd > lLimit) return false;
        lPos = lEnd;
    }
}

bool KVynFieldList::AddRecord(char const* pName, uint32_t pCount, uint32_t pLength, char* pValues, bool pOwnsValues,
                              int64_t pValuesEnd, int64_t pEnd) {
    KVynField* lField = AddField(pName);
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

// One record's header words (end offset, value count, value-list length,
// name length) checked against the list's limit: the end must move past
// the header and stay inside the limit, and the name and values inside the
// record. A record without values has its block right after its name.
bool KVynFieldList::CheckRecordHeader(unsigned char const* pHeader, int64_t pPos, int64_t pLimit,
                                      RecordLayout& pOut) const {
    uint32_t lEnd = Word(pHeader);
    if (lEnd < pPos + kNullRecordSize || lEnd > pLimit) return false;
    pOut.mCount = Word(pHeader + 4);
    pOut.mLength = Word(pHeader + 8);
    pOut.mNameLength = pHeader[12];
    pOut.mValuesStart = pPos + kNullRecordSize + pOut.mNameLength;
    pOut.mValuesEnd = pOut.mValuesStart + (pOut.mCount ? static_cast<int64_t>(pOut.mLength) : 0);
    return pOut.mValuesStart <= lEnd && pOut.mValuesEnd <= lEnd;
}

namespace {

// A name is a text: a zero byte inside it means the record's header words
// are not what was written.
bool NameHasZero(char const* pName, uint32_t pLength) { return memchr(pName, 0, pLength) != nullptr; }

}  // namespace

bool KVynFieldList::ParseMemory(unsigned char const* pBytes, int64_t pBase, int64_t pStart, int64_t pLimit) {
    int64_t lPos = pStart;
    char lName[256];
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
        uint32_t lCount = lRec.mCount;
        uint32_t lLength = lRec.mLength;
        uint32_t lNameLength = lRec.mNameLength;
        int64_t lValuesStart = lRec.mValuesStart;
        int64_t lValuesEnd = lRec.mValuesEnd;
        std::memcpy(lName, lRecord + kNullRecordSize, lNameLength);
        lName[lNameLength] = 0;
        if (NameHasZero(lName, lNameLength)) return false;
        char* lValues = const_cast<char*>(reinterpret_cast<char const*>(pBytes + (lValuesStart - pBase)));
        if (!AddRecord(lName, lCount, lLength, lValues, false, lValuesEnd, lEnd)) return false;
        lPos = lEnd;
    }
}

bool KVynFieldList::ParseFileRecords() {
    int64_t lLimit = mLimit > 0 ? mLimit : kMaxPosition;
    int64_t lPos = mStart;
    char lName[256];
    for (;;) {
        unsigned char lHeader[kNullRecordSize];
        if (lPos + kNullRecordSize > lLimit) return false;
        mFile->SetPosition(static_cast<long>(lPos));
        if (mFile->Read(lHeader, kNullRecordSize) != static_cast<unsigned int>(kNullRecordSize)) return false;
        uint32_t lEnd = Word(lHeader);
        if (lEnd == 0) {
            mEndPosition = static_cast<int32_t>(lPos + kNullRecordSize);
            return true;
        }
        RecordLayout lRec;
        if (!CheckRecordHeader(lHeader, lPos, lLimit, lRec)) return false;
        uint32_t lCount = lRec.mCount;
        uint32_t lLength = lRec.mLength;
        uint32_t lNameLength = lRec.mNameLength;
        int64_t lValuesEnd = lRec.mValuesEnd;
        if (mFile->Read(lName, lNameLength) != lNameLength) return false;
        lName[lNameLength] = 0;
        if (NameHasZero(lName, lNameLength)) return false;
        char* lValues = nullptr;
        if (lCount && lLength) {
            lValues = new (std::nothrow) char[lLength];
            if (!lValues) return false;
            if (mFile->Read(lValues, lLength) != lLength) {
                delete[] lValues;
                return false;
            }
        }
        if (!AddRecord(lName, lCount, lLength, lValues, lValues != nullptr, lValuesEnd, lEnd)) return false;
        lPos = lEnd;
    }
}

bool KVynFieldList::BinaryParse() {
    DeleteChildFieldList();
    ClearFields();
    mEndPosition = 0;
    bool lOk;
    if (mBuffer && !mOwnsBuffer) {
        // Bytes handed over by the parent (or the caller): no file access.
        lOk = ParseMemory(reinterpret_cast<unsigned char const*>(mBuffer), mStart, mStart,
                          static_cast<int64_t>(mStart) + mCapacity);
    } else {
        if (mOwnsBuffer) FreeListBuffer(mBuffer);
        mBuffer = nullptr;
        mOwnsBuffer = false;
        mCapacity = 0;
        if (!mFile || !mFile->IsOpened()) return true;
        int64_t lNull = 0;
        lOk = FindNullRecord(lNull);
        if (lOk) {
            int64_t lSize = lNull + kNullRecordSize - mStart;
            char* lBuffer = lSize <= mSharedBufferLimit ? AllocListBuffer(static_cast<size_t>(lSize)) : nullptr;
            if (lBuffer) {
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
    mFields.Sort();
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

bool KVynFieldList::FillBuffer() {
    if (mBinary || mEnd) return false;
    if (!mFile || !mFile->IsOpened()) {
        mEnd = true;
        return false;
    }
    if (!mTextStarted) {
        mTextStarted = true;
        mFile->SetPosition(static_cast<long>(mTextPosition));
    }
    char lPiece[kTextLineSize];
    for (;;) {
        // One whole line, read in pieces: a piece that fills the buffer
        // without a line end is joined to the next, so a long line reads as
        // it was written (no blank put in, no token or quote cut in two).
        int64_t lLineStart = mTextPosition;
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
        if (!lGotPiece) {
            mEnd = true;
            return false;
        }
        if (mLine.empty()) {
            if (mTextPosition <= lLineStart || mFile->EndOfFile()) {
                mEnd = true;
                return false;
            }
            continue;
        }
        int lLength = static_cast<int>(mLine.size());
        char const* lLine = mLine.data();
        int lPos = 0;
        while (lPos < lLength && (lLine[lPos] == ' ' || lLine[lPos] == '\t' || lLine[lPos] == '\n')) ++lPos;
        if (lPos >= lLength || lLine[lPos] == ';') continue;  // comment or empty line

        bool lKept = false;
        auto lKeep = [&](int pFrom, int pTo) {
            if (!lKept) {
                mText.push_back(' ');
                lKept = true;
            }
            if (pTo > pFrom) mText.insert(mText.end(), lLine + pFrom, lLine + pTo);
        };
        for (;;) {
            // The first brace outside double quotes, quotes paired from here.
            int lBrace = -1;
            bool lInQuote = false;
            for (int i = lPos; i < lLength; ++i) {
                char lChar = lLine[i];
                if (lChar == '"') {
                    lInQuote = !lInQuote;
                } else if (!lInQuote && (lChar == '{' || lChar == '}')) {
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
                    mText.push_back(kBlockMarker);
                    mDepth = 1;
                    lPos = lBrace + 1;
                    continue;
                }
                ++mDepth;  // the rest of a skipped line is not looked at
                break;
            }
            if (mDepth > 0) {
                --mDepth;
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
    for (;;) {
        KVynTokenizer::EKind lKind = lTokens.Next();
        if (lKind == KVynTokenizer::kEnd) break;
        std::string const& lText = lTokens.GetText();
        if (lKind == KVynTokenizer::kName) {
            if (lText.empty() && !lTokens.IsQuoted()) continue;
            lInstance = AddField(lText.c_str())->GetCurrent();
        } else if (lKind == KVynTokenizer::kValue) {
            if (lText.empty() && !lTokens.IsQuoted()) continue;
            if (!lInstance) lInstance = AddField(gEmptyText)->GetCurrent();
            if (lInstance) lInstance->AddValue(lText.data(), static_cast<int>(lText.size()));
        } else {
            if (!lInstance) lInstance = AddField(gEmptyText)->GetCurrent();
            int lMarker = lTokens.GetMarkerIndex();
            if (lInstance && lMarker >= 0 && lMarker < static_cast<int>(mMarkerPositions.size())) {
                lInstance->SetExtensionPosition(mMarkerPositions[static_cast<size_t>(lMarker)]);
            }
        }
    }
}

bool KVynFieldList::AsciiParse() {
    DeleteChildFieldList();
    ClearFields();
    mText.clear();
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mTextPosition = mStart;
    mDepth = 0;
    mEnd = mClosed = mTextStarted = false;
    if (!mFile || !mFile->IsOpened()) return true;
    while (FillBuffer()) {
    }
    // A block opened and never closed would swallow the rest of the file.
    bool lOk = mDepth == 0 && (mClosed || !mExpectsClose);
    if (lOk) {
        BuildFromText();
        mFields.Sort();
    }
    mText.clear();
    mText.shrink_to_fit();
    mLine.clear();
    mLine.shrink_to_fit();
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    return lOk;
}

bool KVynFieldList::AsciiSetPositionToFirstBlock(char const* pName) {
    if (!pName || mBinary) return false;
    mText.clear();
    mMarkerOffsets.clear();
    mMarkerPositions.clear();
    mTextPosition = mStart;
    mDepth = 0;
    mEnd = mClosed = mTextStarted = false;
    while (mMarkerOffsets.empty() && FillBuffer()) {
    }
    bool lFound = false;
    int32_t lPosition = 0;
    KVynTokenizer lTokens(mText.data(), static_cast<int>(mText.size()), mMarkerOffsets.data(),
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
