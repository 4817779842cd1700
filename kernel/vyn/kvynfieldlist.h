// Parsed field lists of the native file: one list per block (a section's top
// level or a nested block), its fields by name and each field's instances
// with their values. Both forms are read by the same classes: binary records
// and text lines.
//
// Field indices are positions in the name set, sorted without regard to case:
// index order is name order, not file order. Nested blocks are not parsed with
// their parent; a child list is created and parsed when a reader enters one.
//
// Bad input never makes a list read outside its bytes: Parse() answers false
// and leaves the list empty (no fields), which callers report as a corrupted
// file.
#pragma once

#include <climits>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/containers/karraytemplate.h"
#include "kernel/containers/kcharptrset.h"
#include "kernel/strings/kstring.h"

class KChainedFile;

// One instance of a field: its values and the position of its nested block.
// Binary values are kept as their stored bytes (code byte and payload each);
// text values as owned texts.
class KVynFieldInstance {
public:
    KVynFieldInstance()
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
    ~KVynFieldInstance() {
        if (mFlags & kHeldFlags) Release();
    }

    // File position of the nested block, 0 when there is none.
    void SetExtensionPosition(int pPosition) { mBlockPosition = pPosition; }
    int GetExtensionPosition() const { return mBlockPosition; }
    // Position of the block's end: binary, the first byte after the record;
    // text, the first byte after the brace that closes the block as this
    // list saw it. 0 when unknown.
    void SetExtensionEnd(int pEnd) { mBlockEnd = pEnd; }
    int GetExtensionEnd() const { return mBlockEnd; }

    // The value cursor: index of the next value to read. The getters below
    // never move it; the reader does.
    int GetValueCursor() const { return mValueCursor; }
    void SetValueCursor(int pIndex) { mValueCursor = pIndex; }
    void IncValueCursor() { ++mValueCursor; }
    bool IsBinary() const { return (mFlags & kBinary) != 0; }
    // Binary: the value count; text: the number of text values.
    int GetValueCount() const { return mValueCount; }
    // Text form: appends a copy of the text; nothing for a binary instance.
    void AddValue(char const* pText);
    void AddValue(char const* pText, int pLength);

    // Code byte of value i; 'S' for a text instance or an index out of range.
    char GetValueType(int pIndex) const;

    // Typed getters. pSwap asks for byte swapping of binary numbers. An index
    // out of range gives the empty value (0, "" or null). Binary reads never
    // look past the value's own payload.
    //  CH: binary 'C' value, else 0; text: first character.
    char GetValueCH(int pIndex, bool pSwap) const;
    //  C: binary 'S' text ("::" split joined again), else ""; text: the value.
    //  The binary result lives in the instance until the next GetValueC.
    char const* GetValueC(int pIndex, bool pSwap);
    //  I / LL: binary: the first 4 / 8 payload bytes whatever the type (bytes
    //  a short payload lacks read as 0); text: the text as a decimal number.
    int GetValueI(int pIndex, bool pSwap) const;
    long long GetValueLL(int pIndex, bool pSwap) const;
    //  F / D: binary 'F' or 'D' converted, else 0; text: the text as a number,
    //  0 when it would be below the normal range of the type.
    float GetValueF(int pIndex, bool pSwap) const;
    double GetValueD(int pIndex, bool pSwap) const;
    //  R: binary 'R' or 'S': the bytes after the length word and their count;
    //  null and 0 for other types, an empty value, the text form.
    void const* GetValueR(int pIndex, bool pSwap, int* pSize) const;
    // Values pFirst .. pFirst + pCount - 1 (all in range) as GetValueD gives
    // them; a run of doubles is copied in one pass.
    void GetValuesD(int pFirst, int pCount, double* pOut, bool pSwap) const;

    // Takes the binary values of a record: count, value-list length, bytes,
    // byte swap, whether the bytes are freed with the instance (allocated with
    // new[]). False when a value is of an unknown code or does not lie inside
    // the length. Without ownership the bytes must outlive the instance.
    bool SetBufferValues(int pCount, int pLength, char* pBuffer, bool pSwap, bool pOwns);

    // Binary: the stored bytes of text value i (after its length word; the
    // "::" split not undone) and their count; false for other types, an
    // empty text, an index out of range or the text form.
    bool GetStoredText(int pIndex, char const** pText, int* pSize) const;
    // A binary text as GetValueC gives it, from its stored bytes: written to
    // pOut (room for pSize bytes, apart from the stored ones; it is never
    // longer, and no zero is added); its length.
    static size_t DecodeText(char const* pStored, size_t pSize, char* pOut);

    // Payload size of a fixed-size code; -1 for the texts and raw values
    // (their size is in their length word), 0 for an unknown code.
    static constexpr int CodePayloadSize(unsigned char pCode) {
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
    // A stored 32-bit word, swapped when asked.
    static uint32_t LoadWord(unsigned char const* pBytes, bool pSwap) {
        uint32_t lValue;
        std::memcpy(&lValue, pBytes, 4);
        if (!pSwap) return lValue;
        return (lValue >> 24) | ((lValue >> 8) & 0xFF00u) | ((lValue << 8) & 0xFF0000u) | (lValue << 24);
    }

    KVynFieldInstance(KVynFieldInstance const&) = delete;
    KVynFieldInstance& operator=(KVynFieldInstance const&) = delete;

private:
    friend class KVynFieldList;
    // Text form: values whose bytes and offsets belong to the list that
    // parsed them (pText holds pCount zero-ended values at the offsets
    // pOffsets, relative to pText). Neither is freed with the instance.
    void SetListValues(char* pText, int32_t* pOffsets, int pCount);
    // A text instance holding list values takes its own copy first.
    bool OwnListValues();
    // Payload of value i and its size in bytes; false when out of range.
    bool Payload(int pIndex, unsigned char const*& pData, int& pSize) const;
    // Payload offset of value i (in range, binary form).
    int32_t PayloadOffset(int pIndex) const;
    char const* TextValue(int pIndex) const;
    // Gives back what the instance holds (ReleaseIndex, ReleaseValueBuffer).
    void Release();
    // Frees the value bytes the instance owns.
    void ReleaseValueBuffer();
    // Frees the value offsets (and a binary text result).
    void ReleaseIndex();
    // Binary: moves small offsets to the heap form (a text result needs its
    // place); false when out of memory.
    bool MakeHeapIndex();

    enum EFlags : uint8_t {
        kBinary = 1,
        kOwnsBuffer = 2,
        kTextStore = 4,   // mValueBuffer is a text store (freed as a list buffer)
        kSwap = 8,        // binary length words are byte-swapped
        kSmallIndex = 16, // binary offsets in mSmall
        kHeapIndex = 32,  // binary offsets and text result in mExtra; text offsets in mTextIndex
        kListStore = 64,  // text values and offsets lent by the list (mValueBuffer, mTextIndex)
    };
    // Flags under which the instance holds something to give back.
    static const uint8_t kHeldFlags = kOwnsBuffer | kTextStore | kHeapIndex | kListStore;
    // Binary offsets past the small form, and the text result.
    struct Extra {
        int32_t* mOffsets;
        KString* mText;
    };

    // Binary form: the record's value bytes. Text form: the values back to
    // back, each ended by a zero byte (mValueLength bytes in use).
    char* mValueBuffer;
    // Where each value starts. Binary: its payload offset (one past the code
    // byte; the size follows from the code and the length word). Records of
    // up to kSmallValues values within 255 bytes keep them as bytes here;
    // runs of one fixed-size code keep none (value i's payload is at
    // 1 + i * stride). Text: the first kInlineTexts offsets here, then all of
    // them on the heap.
    union {
        uint8_t mSmall[8];  // offsets of values 1.. (value 0's payload is at 1)
        int32_t mInline[2];
        int32_t* mTextIndex;
        Extra* mExtra;
    };
    int32_t mBlockPosition;
    int32_t mBlockEnd;
    int32_t mValueCursor;
    int32_t mValueCount;
    int32_t mValueLength;
    uint8_t mStride;  // code byte + payload size of a uniform run; 0 when the values differ
    char mUniformType;
    uint8_t mFlags;
    static const int kSmallValues = 9;
    static const int kInlineTexts = 2;
    // Smallest text store of a text instance.
    static const size_t kTextStoreFloor = 32;
};

// One field name of a list with its instances in file order.
class KVynField {
public:
    KVynField();
    ~KVynField();

    int GetInstanceCount() const { return mCount; }
    // Appends a new instance and makes it the fill instance; its index.
    int AddInstance();
    // Instance i; null when out of range.
    KVynFieldInstance* GetInstance(int pIndex) const;

    // The fill instance (the one parsing adds values to).
    void SetCurrent(int pIndex) { mFillInstance = pIndex; }
    KVynFieldInstance* GetCurrent() const { return GetInstance(mFillInstance); }
    int GetCurrentIndex() const { return mFillInstance; }

    // The read instance (the next one to read).
    void SetReadCurrent(int pIndex) { mReadInstance = pIndex; }
    void IncReadCurrent() { ++mReadInstance; }
    // Every value read asks for it: the last one found is kept (an instance
    // stays where it is for the field's life).
    KVynFieldInstance* GetReadCurrent() const {
        if (mReadCache && mReadCacheIndex == mReadInstance) return mReadCache;
        KVynFieldInstance* lInstance = GetInstance(mReadInstance);
        if (lInstance) {
            mReadCache = lInstance;
            mReadCacheIndex = mReadInstance;
        }
        return lInstance;
    }
    int GetReadCurrentIndex() const { return mReadInstance; }

    // Fill and read instance 0.
    void ResetPosition();

    KVynField(KVynField const&) = delete;
    KVynField& operator=(KVynField const&) = delete;

private:
    friend class KVynFieldList;
    // Back to no instance, for reuse by the next list: the first blocks
    // stay allocated while they hold at most pKeepSlots instances, the
    // others are freed. The slots kept.
    size_t Clear(size_t pKeepSlots);
    // No instance and no block in use, whatever Clear keeps.
    void ResetCounts();
    // The instances the allocated blocks hold.
    size_t AllocatedSlots() const {
        size_t lBlocks = mBlocks.size();
        if (lBlocks <= static_cast<size_t>(kMaxBlockLog) + 1) return (size_t(1) << lBlocks) - 1;
        return (size_t(2) << kMaxBlockLog) - 1 + (lBlocks - kMaxBlockLog - 1) * static_cast<size_t>(kMaxBlockInstances);
    }

    // Instances live in blocks of 1, 2, 4 ... kMaxBlockInstances, then
    // kMaxBlockInstances each (one allocation for many records of one name),
    // each made in place only when added: instance i's place follows from i
    // alone.
    static const int32_t kMaxBlockLog = 16;
    static const int32_t kMaxBlockInstances = 1 << kMaxBlockLog;
    int32_t mCount;
    int32_t mFillInstance;
    int32_t mReadInstance;
    mutable int32_t mReadCacheIndex;
    mutable KVynFieldInstance* mReadCache;
    // Every block allocated, in slot order; the first mBlocksInUse hold
    // instances.
    std::vector<void*> mBlocks;
    int32_t mBlocksInUse;
    int32_t mBlockSize;
    int32_t mBlockUsed;
    // Kept by the list: the name as first met, its place in index order.
    int32_t mRank;
    std::string mName;
};

inline int32_t KVynFieldInstance::PayloadOffset(int pIndex) const {
    if (mStride) return 1 + pIndex * static_cast<int32_t>(mStride);
    if (mFlags & kSmallIndex) return pIndex == 0 ? 1 : mSmall[pIndex - 1];
    return mExtra->mOffsets[pIndex];
}

inline bool KVynFieldInstance::Payload(int pIndex, unsigned char const*& pData, int& pSize) const {
    if (!(mFlags & kBinary) || pIndex < 0 || pIndex >= mValueCount) return false;
    int32_t lOffset = PayloadOffset(pIndex);
    unsigned char const* lData = reinterpret_cast<unsigned char const*>(mValueBuffer) + lOffset;
    pData = lData;
    // Every size was checked against the record when the values were indexed.
    int lFixed = mStride ? mStride - 1 : CodePayloadSize(lData[-1]);
    pSize = lFixed > 0 ? lFixed : 4 + static_cast<int>(LoadWord(lData, (mFlags & kSwap) != 0));
    return true;
}

inline bool KVynFieldInstance::GetStoredText(int pIndex, char const** pText, int* pSize) const {
    // Runs of one code are of fixed-size codes only: a text has its code
    // byte before its payload.
    if (!(mFlags & kBinary) || pIndex < 0 || pIndex >= mValueCount || mStride) return false;
    char const* lData = mValueBuffer + PayloadOffset(pIndex);
    if (lData[-1] != 'S') return false;
    // The length was checked against the record when the values were
    // indexed: it lies below the record's length.
    int lSize = static_cast<int>(LoadWord(reinterpret_cast<unsigned char const*>(lData), (mFlags & kSwap) != 0));
    if (lSize <= 0) return false;
    *pText = lData + 4;
    *pSize = lSize;
    return true;
}

inline char const* KVynFieldInstance::TextValue(int pIndex) const {
    if ((mFlags & kBinary) || pIndex < 0 || pIndex >= mValueCount) return nullptr;
    int32_t const* lIndex = (mFlags & (kHeapIndex | kListStore)) ? mTextIndex : mInline;
    return mValueBuffer + lIndex[pIndex];
}

inline char KVynFieldInstance::GetValueType(int pIndex) const {
    if (!(mFlags & kBinary) || static_cast<uint32_t>(pIndex) >= static_cast<uint32_t>(mValueCount)) return 'S';
    if (mStride) return mUniformType;
    // The code byte before the payload.
    if (mFlags & kSmallIndex) return pIndex == 0 ? mValueBuffer[0] : mValueBuffer[mSmall[pIndex - 1] - 1];
    return mValueBuffer[mExtra->mOffsets[pIndex] - 1];
}

inline KVynFieldInstance* KVynField::GetInstance(int pIndex) const {
    if (pIndex < 0 || pIndex >= mCount) return nullptr;
    uint32_t lSlot = static_cast<uint32_t>(pIndex) + 1;
    size_t lBlock;
    uint32_t lOffset;
    if (lSlot < 2u * kMaxBlockInstances) {
        // The doubling blocks: block b holds slots 2^b .. 2^(b+1) - 1.
#if defined(__GNUC__)
        lBlock = static_cast<size_t>(31 - __builtin_clz(lSlot));
#else
        lBlock = 0;
        while ((lSlot >> (lBlock + 1)) != 0) ++lBlock;
#endif
        lOffset = lSlot - (1u << lBlock);
    } else {
        uint32_t lRest = lSlot - 2u * kMaxBlockInstances;
        lBlock = static_cast<size_t>(kMaxBlockLog + 1) + lRest / kMaxBlockInstances;
        lOffset = lRest % kMaxBlockInstances;
    }
    return static_cast<KVynFieldInstance*>(mBlocks[lBlock]) + lOffset;
}

// The parsed form of one block of the native file.
class KVynFieldList {
public:
    // Largest list whose bytes are read with one allocation; larger lists read
    // each record's bytes on their own, and their nested lists from the file
    // when entered, so a read never holds more than this of a file's nested
    // bytes at once beside what it made of them.
    static constexpr int32_t kMaxSharedBufferSize = 4194304;
    static constexpr int32_t kNullRecordSize = 13;
    static constexpr int32_t kTextLineSize = 4096;

    // File (not owned), start position, form, byte order. pOutsideBuffer,
    // when given, holds the list's bytes from pStart on (pOutsideSize of them,
    // binary form only): the list parses them without reading the file and
    // does not own them.
    KVynFieldList(KChainedFile* pFile, int pStart, bool pBinary, bool pSwap, char* pOutsideBuffer = nullptr,
                  int pOutsideSize = 0);
    ~KVynFieldList();

    // BinaryParse or AsciiParse by the form. Parsing again starts afresh.
    // False on bad input; the list is then empty.
    bool Parse();
    // True without reading when there is neither an open file nor an outside
    // buffer. False on corrupted records (see the header comment).
    bool BinaryParse();
    // False on unbalanced braces: a nested block never closed, or a list
    // opened as a nested block that ends without its closing brace.
    bool AsciiParse();

    // Text form: appends the kept text of the next line of the block; false
    // when nothing is left (block closed or end of file).
    bool FillBuffer();

    // Text form, one token of the kept text pText (zero-terminated): token
    // start and end (the span of its text; quotes excluded when the token is
    // quoted as a whole), its delimiter (':', ',', ' ', '\n', the block marker
    // kBlockMarker, or 0 at the end of the text) and whether it is a quoted
    // empty text. Result: index of the delimiter.
    static int ParseLine(char const* pText, int* pStart, int* pEnd, char* pDelimiter, bool* pEmptyQuoted);
    // Text form: from the character after index i, the index of a ':' reached
    // before a double quote, ',', line end, block marker or the end, else -1.
    static int PeakFieldName(char const* pText, int pIndex);
    static constexpr char kBlockMarker = '\x01';

    // True when the first field of the list is named pName (exact comparison)
    // and has a nested block; the list's start then moves to that block, so a
    // later Parse() reads it. Binary: pPosition receives the record's end
    // offset, or the position after the null record following it.
    bool SetPositionToFirstBlock(char const* pName, int& pPosition);
    bool BinarySetPositionToFirstBlock(char const* pName, int& pPosition);
    bool AsciiSetPositionToFirstBlock(char const* pName);

    // The list of the nested block at pPosition over the same file and form;
    // it becomes this list's child (a previous child is destroyed first). A
    // binary child parses from this list's bytes when they cover the block.
    // The child is not parsed yet.
    KVynFieldList* CreateChildFieldList(int pPosition);
    KVynFieldList* DeleteChildFieldList();
    KVynFieldList* GetChildFieldList() const { return mChild; }
    KVynFieldList* GetParentFieldList() const { return mParent; }
    void SetParentFieldList(KVynFieldList* pParent) { mParent = pParent; }

    // Destroys the child; current field 0; every field's fill and read
    // instance 0. Returns the number of fields.
    int ResetPosition();

    int GetFieldCount() const { return static_cast<int>(mFieldOrder.size()); }
    // Field i in index order; null out of range.
    KVynField* GetField(int pIndex) const {
        if (pIndex < 0 || static_cast<size_t>(pIndex) >= mFieldOrder.size()) return nullptr;
        if (!mSortedValid) SortFields();
        return mSorted[static_cast<size_t>(pIndex)];
    }
    // Name of field i; "" out of range.
    char const* GetFieldName(int pIndex) const;
    // The field of that name (without regard to case) and its index; null and
    // -1 when absent.
    KVynField* FindField(char const* pName, int* pIndex = nullptr) const;
    // The field of that name, created when absent, with one more instance.
    KVynField* AddField(char const* pName);

    void SetCurrentField(int pIndex) { mCurrentField = pIndex; }
    // Value reads ask for the current field once per value: the answer is
    // kept until the index or the fields change.
    KVynField* GetCurrentField() const {
        if (mCurrentCacheIndex != mCurrentField || mCurrentCacheIndex == kNoCache) {
            mCurrentCache = GetField(mCurrentField);
            mCurrentCacheIndex = mCurrentField;
        }
        return mCurrentCache;
    }
    int GetCurrentFieldIndex() const { return mCurrentField; }

    // Lists larger than this read record by record (children inherit it).
    void SetSharedBufferLimit(int32_t pBytes) { mSharedBufferLimit = pBytes; }
    int32_t GetSharedBufferLimit() const { return mSharedBufferLimit; }

    int GetStart() const { return mStart; }
    bool IsBinary() const { return mBinary; }
    bool IsByteSwapped() const { return mSwap; }
    // Binary: position after the list's null record once parsed (where a
    // section's footer starts; a parse from the file leaves the file there);
    // 0 before.
    int GetEndPosition() const { return mEndPosition; }

    // Text value i of an instance of this list, as GetValueC gives it. A
    // binary text is made once in the list's own store and stays until the
    // list is parsed again or destroyed (past a store as large as twice the
    // list, the instance's own result is used, as GetValueC does).
    char const* GetValueText(KVynFieldInstance* pInstance, int pIndex);

    KVynFieldList(KVynFieldList const&) = delete;
    KVynFieldList& operator=(KVynFieldList const&) = delete;

private:
    // Back to the state of a new list over these arguments; storage kept
    // from earlier use stays for reuse.
    void Reinit(KChainedFile* pFile, int pStart, bool pBinary, bool pSwap, char* pOutsideBuffer, int pOutsideSize);
    void ClearFields();
    // AddField for a name of pLength bytes (not zero-ended).
    KVynField* AddField(char const* pName, size_t pLength);
    // A field object for a new name: one freed before, or a new one.
    KVynField* NewField(char const* pName, size_t pLength);
    // The field of a name, without regard to case; null when absent.
    KVynField* LookupField(char const* pName, size_t pLength) const;
    void HashInsert(KVynField* pField) const;
    void RebuildHash() const;
    // Index order: by name without regard to case.
    void SortFields() const;
    uint32_t Word(unsigned char const* pBytes) const { return KVynFieldInstance::LoadWord(pBytes, mSwap); }
    struct RecordLayout {
        uint32_t mCount = 0;
        uint32_t mLength = 0;
        uint32_t mNameLength = 0;
        int64_t mValuesStart = 0;
        int64_t mValuesEnd = 0;
    };
    bool CheckRecordHeader(unsigned char const* pHeader, int64_t pPos, int64_t pLimit, RecordLayout& pOut) const;
    // Walks the end offsets in the file from the start; the null record's
    // position through pNull. When the walk read the whole list in one
    // piece, its bytes from the start come back through pHeld (from
    // AllocListBuffer, pHeldSize of them allocated), else null. The walk
    // stops, false with pTooLarge set, once the list is known to be larger
    // than the shared buffer limit.
    bool FindNullRecord(int64_t& pNull, char*& pHeld, size_t& pHeldSize, bool& pTooLarge);
    // Parses the records in [pStart, pLimit) of bytes whose first byte is at
    // file position pBase.
    bool ParseMemory(unsigned char const* pBytes, int64_t pBase, int64_t pStart, int64_t pLimit);
    // Parses record by record from the file (lists too large for one buffer),
    // in one pass that also finds the list's end.
    bool ParseFileRecords();
    // Room for one record's value bytes read on their own, carved from
    // blocks the list frees with its fields' bytes.
    char* RecordBytes(uint32_t pLength);
    void FreeRecordBytes();
    bool AddRecord(char const* pName, size_t pNameLength, uint32_t pCount, uint32_t pLength, char* pValues,
                   bool pOwnsValues, int64_t pValuesEnd, int64_t pEnd);
    void BuildFromText();
    // Text form: the next line of the block's bytes (without the pieces a
    // zero byte cut off) from the shared copy of the file, or from the file
    // when there is no copy; false at the end.
    bool NextLine(char const*& pLine, int& pLength, int64_t& pLineStart);
    bool NextFileLine(char const*& pLine, int& pLength, int64_t& pLineStart);
    // Text form, inside nested blocks: passes over the lines of the shared
    // copy that leave the depth above 0, as FillBuffer would.
    void SkipNestedLines();
    // Text form: the copy of the file the lists of one tree read from;
    // made by the first list that reads, lent to its children.
    class TextSource;
    bool UseTextSource();

    int32_t mCurrentField;
    static constexpr int32_t kNoCache = INT32_MIN;
    mutable int32_t mCurrentCacheIndex;
    mutable KVynField* mCurrentCache;
    // Fields in the order their names were first met, and in index order.
    std::vector<KVynField*> mFieldOrder;
    mutable std::vector<KVynField*> mSorted;
    mutable bool mSortedValid;
    // The field count of the list before, when it was sorted and all its
    // fields were given back; whether the names so far repeat its names.
    size_t mPreviousCount;
    bool mShapeHolds;
    // Open addressing over mFieldOrder by case-folded name, once the list
    // holds more names than a scan compares quickly; empty slots are -1.
    mutable std::vector<int32_t> mNameSlots;
    // Fields given back by ClearFields, for the next names, and the
    // instances their blocks hold.
    std::vector<KVynField*> mFreeFields;
    size_t mFreeSlots;
    // The field the previous record went to, by its exact name: runs of one
    // name skip the lookup.
    KVynField* mLastField;
    // The last field found by its exact name: readers ask for one name
    // record after record. Forgotten when the fields change.
    mutable std::string mFoundName;
    mutable KVynField* mFoundField;
    mutable int32_t mFoundIndex;
    KChainedFile* mFile;
    int32_t mStart;
    bool mBinary;
    bool mSwap;
    // Binary: the list's bytes, from mStart on.
    char* mBuffer;
    bool mOwnsBuffer;
    int32_t mCapacity;
    size_t mBufferSize;  // bytes allocated for an owned buffer (at least mCapacity)
    int32_t mEndPosition;
    int32_t mSharedBufferLimit;
    std::vector<char*> mRecordBlocks;
    char* mRecordCursor = nullptr;
    size_t mRecordRoom = 0;
    // Binary: limit of the list's records (the end of the record owning the
    // block, or of the file). Text: where the parent saw the block end; the
    // list reads nothing past it, so lists that see the braces otherwise
    // than their parent never read their parent's later lines (and a walk
    // never parses a byte in more than one list of a level). 0 when unknown.
    int64_t mLimit;
    // Binary: where a nested list's null record must end (its owner's end
    // offset); 0 when unknown.
    int64_t mExactEnd;
    // Binary: texts made by GetValueText, in blocks that never move.
    struct TextBlock {
        std::unique_ptr<char[]> mBytes;
        size_t mSize;
    };
    std::vector<TextBlock> mTextBlocks;
    size_t mTextBlocksInUse;
    size_t mTextBytes;   // bytes of the blocks filled before the last one
    char* mTextCursor;   // free room of the last block
    char* mTextLimit;
    // Makes room for pNeeded bytes in a next block; false past the bound.
    bool NextTextBlock(size_t pNeeded);
    // Bytes that grow at their end by plain copies (a vector's general
    // insert costs more than the short pieces it takes here). A growth that
    // fails is remembered, and the parse using the bytes fails.
    class CharStore {
    public:
        char* data() const { return mBytes.get(); }
        size_t size() const { return mSize; }
        size_t capacity() const { return mCapacity; }
        bool failed() const { return mFailed; }
        void clear() {
            mSize = 0;
            mFailed = false;
        }
        void release() {
            mBytes.reset();
            mSize = mCapacity = 0;
            mFailed = false;
        }
        void reserve(size_t pCapacity) {
            if (pCapacity > mCapacity) Grow(pCapacity - mSize);
        }
        void push_back(char pChar) {
            if (mSize == mCapacity && !Grow(1)) return;
            mBytes[mSize++] = pChar;
        }
        void append(char const* pBytes, size_t pCount) {
            if (pCount > mCapacity - mSize && !Grow(pCount)) return;
            if (pCount) std::memcpy(mBytes.get() + mSize, pBytes, pCount);
            mSize += pCount;
        }

    private:
        // Room for pMore bytes past the size; false (and failed) when none.
        bool Grow(size_t pMore);
        std::unique_ptr<char[]> mBytes;
        size_t mSize = 0;
        size_t mCapacity = 0;
        bool mFailed = false;
    };
    // Text: the kept text, its read state and the block markers in it.
    CharStore mText;
    std::vector<int32_t> mMarkerOffsets;    // offsets of the marker bytes in mText
    std::vector<int32_t> mMarkerPositions;  // file position each marker carries
    std::vector<int32_t> mMarkerEnds;       // where each marker's block closes (0: not yet)
    std::vector<char> mLine;                // the line being read (from the file)
    // Text: every instance's values back to back, zero-ended, and where each
    // starts; each instance is lent its part once the list is built.
    CharStore mValueText;
    std::vector<int32_t> mValueOffsets;
    struct ValueRun {
        KVynFieldInstance* mInstance;
        int32_t mTextStart;
        int32_t mOffsetStart;
    };
    std::vector<ValueRun> mValueRuns;
    TextSource* mSource;  // null: lines come from the file
    bool mOwnsSource;
    int64_t mTextPosition;                  // next file position to read
    int32_t mDepth;                         // nested blocks being skipped
    size_t mBraceHint;                      // where SkipNestedLines last stopped in the source's brace lines
    bool mEnd;                              // closing brace met or file ended
    bool mClosed;                           // closing brace met
    bool mExpectsClose;                     // opened as a nested block
    bool mTextStarted;
    KVynFieldList* mChild;
    KVynFieldList* mParent;
    // The last child, kept for the next block entered.
    KVynFieldList* mSpareChild;
};

// One record's header words (end offset, value count, value-list length,
// name length) checked against the list's limit: the end must move past
// the header and stay inside the limit, and the name and values inside the
// record. A record without values has its block right after its name.
inline bool KVynFieldList::CheckRecordHeader(unsigned char const* pHeader, int64_t pPos, int64_t pLimit,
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
