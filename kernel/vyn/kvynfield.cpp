// KVyn: the field interface (reading, writing, blocks, objects, raw values)
// and embedded media files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/io/kchainedfile.h"
#include "kernel/io/kpath.h"
#include "kernel/strings/klowercase.h"
#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynbyteorder.h"
#include "kernel/vyn/kvynfieldlist.h"

namespace {

// Key form for mEmbeddedNames, mUnusedNumbers and mExtractedFiles. A lookup that skipped it would
// miss entries stored through it.
std::string LowerName(char const* pName) { return KLowerCase(pName); }

// Accepts both kinds of slash. The length is unsigned, so it is tested before lLength - 1 is used
// as an index; an empty text gives false.
bool EndsWithSeparator(KString const& pText) {
    unsigned int lLength = pText.GetLen();
    return lLength > 0 && (pText[lLength - 1] == '/' || pText[lLength - 1] == '\\');
}

}  // namespace

// ---------------------------------------------------------------------------
// Reading: fields and blocks

void KVyn::FieldReadResetPosition() {
    // The cached instance has to go together with the list position, or a value read could go on
    // from the place left behind.
    mReadCursor = nullptr;
    if (mCurrentList) mCurrentList->ResetPosition();
}

int KVyn::FieldGetCount() { return mCurrentList ? mCurrentList->GetFieldCount() : 0; }

int KVyn::FieldGetInstanceCount(char const* pFieldName) {
    if (!mCurrentList || !pFieldName) return 0;
    KVynField* lField = mCurrentList->FindField(pFieldName);
    return lField ? lField->GetInstanceCount() : 0;
}

// Gives -1 both for an absent field and when no list is current, so the result must be tested
// before it is used as an index.
int KVyn::FieldGetIndex(char const* pFieldName) {
    if (!mCurrentList || !pFieldName) return -1;
    int lIndex = -1;
    return mCurrentList->FindField(pFieldName, &lIndex) ? lIndex : -1;
}

char const* KVyn::FieldGetName(int pIndex) { return mCurrentList ? mCurrentList->GetFieldName(pIndex) : ""; }

// Opens the instance the field's own read position points at. FieldReadEnd moves that position on,
// so repeated begin and end pairs on one name walk through its instances in turn, until
// GetReadCurrent has none left and this returns false.
bool KVyn::FieldReadBegin(char const* pFieldName) {
    if (!mCurrentList || !pFieldName) return false;
    mReadCursor = nullptr;
    int lIndex = -1;
    KVynField* lField = mCurrentList->FindField(pFieldName, &lIndex);
    // An absent field leaves no field current, so value reads give empty
    // values instead of another field's.
    mCurrentList->SetCurrentField(lIndex);
    if (!lField) return false;
    KVynFieldInstance* lInstance = lField->GetReadCurrent();
    if (!lInstance) return false;
    // Values are counted from the start on every opening, even if an earlier visit to this
    // instance stopped halfway.
    lInstance->SetValueCursor(0);
    mReadCursor = lInstance;
    return true;
}

// Also moves the field's read position, so after reading instance 2 this way and calling
// FieldReadEnd, a begin by name alone continues with instance 3. An instance out of range returns
// before that position is touched.
bool KVyn::FieldReadBegin(char const* pFieldName, int pInstance) {
    if (!mCurrentList || !pFieldName) return false;
    mReadCursor = nullptr;
    int lIndex = -1;
    KVynField* lField = mCurrentList->FindField(pFieldName, &lIndex);
    mCurrentList->SetCurrentField(lIndex);
    if (!lField || pInstance < 0 || pInstance >= lField->GetInstanceCount()) return false;
    lField->SetReadCurrent(pInstance);
    KVynFieldInstance* lInstance = lField->GetInstance(pInstance);
    lInstance->SetValueCursor(0);
    mReadCursor = lInstance;
    return true;
}

bool KVyn::FieldReadBegin(int pFieldIndex, int pInstance) {
    if (!mCurrentList) return false;
    // Unlike the variants by name, an unknown index returns here with the current field and the
    // read cursor unchanged.
    KVynField* lField = mCurrentList->GetField(pFieldIndex);
    if (!lField) return false;
    mCurrentList->SetCurrentField(pFieldIndex);
    mReadCursor = nullptr;
    if (pInstance < 0 || pInstance >= lField->GetInstanceCount()) return false;
    lField->SetReadCurrent(pInstance);
    KVynFieldInstance* lInstance = lField->GetInstance(pInstance);
    lInstance->SetValueCursor(0);
    mReadCursor = lInstance;
    return true;
}

void KVyn::FieldReadEnd() {
    if (!mCurrentList) return;
    // The field's next instance becomes the current one.
    mReadCursor = nullptr;
    KVynField* lField = mCurrentList->GetCurrentField();
    // The position may reach the instance count, meaning all are read, but does not pass it: with
    // 2 instances it stops at 2 however often this is called.
    if (lField && lField->GetReadCurrentIndex() < lField->GetInstanceCount()) lField->IncReadCurrent();
}

// Looks the instance up again from the list's current field and caches the answer, null included.
// The list therefore holds the lasting state and mReadCursor is only a shortcut to it.
KVynFieldInstance* KVyn::FindReadInstance() {
    KVynField* lField = mCurrentList ? mCurrentList->GetCurrentField() : nullptr;
    mReadCursor = lField ? lField->GetReadCurrent() : nullptr;
    return mReadCursor;
}

bool KVyn::FieldReadIsBlock() {
    KVynFieldInstance* lInstance = ReadInstance();
    // Position 0 stands for an instance without a block.
    return lInstance && lInstance->GetExtensionPosition() != 0;
}

// Makes the block's own field list current, so that the field calls work inside it until
// FieldReadBlockEnd. Only a call that returned true may be paired with that end; after false the
// current list is still the outer one, and an end would leave the wrong block.
bool KVyn::FieldReadBlockBegin() {
    KVynFieldInstance* lInstance = ReadInstance();
    if (!lInstance || lInstance->GetExtensionPosition() == 0) return false;
    KVynFieldList* lChild = mCurrentList->CreateChildFieldList(lInstance->GetExtensionPosition());
    if (!lChild) return false;
    // A block that is too deep or cannot be parsed is not entered: every
    // caller stays at the depth it was, whether it leaves blocks only after
    // a success or through KVynReadBlock. The count tells the read it is
    // incomplete.
    if (mReadBlockLevel + 1 >= kRecordStackSize || !lChild->Parse()) {
        // The child list was already attached to its parent, so it is removed here before
        // returning. The depth test stands first in the condition, so a block beyond the limit is
        // dropped without being parsed.
        mCurrentList->DeleteChildFieldList();
        ++mDamagedBlocks;
        mError.SetLastErrorID(eFileCorrupted);
        return false;
    }
    SetCurrentList(lChild);
    ++mReadBlockLevel;
    return true;
}

// Returns the list that is current again, or null at the top level, where there is nothing to
// leave and the state stays as it was.
KVynFieldList* KVyn::FieldReadBlockEnd() {
    if (!mCurrentList) return nullptr;
    KVynFieldList* lParent = mCurrentList->GetParentFieldList();
    if (!lParent) return nullptr;
    // Deletes the list mCurrentList still points to, so the switch to the parent must follow at
    // once. Texts from FieldReadC are kept in the list they were read from; a caller needing one
    // after the block copies it first.
    lParent->DeleteChildFieldList();
    SetCurrentList(lParent);
    if (mReadBlockLevel > 0) --mReadBlockLevel;
    return lParent;
}

int KVyn::FieldReadGetCount() {
    KVynFieldInstance* lInstance = ReadInstance();
    return lInstance ? lInstance->GetValueCount() : 0;
}

int KVyn::FieldReadGetRemain() {
    KVynFieldInstance* lInstance = ReadInstance();
    if (!lInstance) return 0;
    // With 5 values and the cursor at 2 this gives 3.
    int lRemain = lInstance->GetValueCount() - lInstance->GetValueCursor();
    return lRemain > 0 ? lRemain : 0;
}

char KVyn::FieldReadGetType() {
    // The text form is always reported as 'S'. In binary the type of the value at the cursor is
    // returned without moving the cursor, so a caller can look before choosing a read method.
    if (!mBinary) return 'S';
    KVynFieldInstance* lInstance = ReadInstance();
    if (!lInstance) return 'S';
    return lInstance->GetValueType(lInstance->GetValueCursor());
}

// ---------------------------------------------------------------------------
// Reading: values

bool KVyn::ReadValueIndex(KVynFieldInstance*& pInstance, int& pIndex) {
    // The step shared by the value readers: hands out the index at the cursor, then advances. Past
    // the last value it fails without moving, so further reads keep giving empty values.
    pInstance = ReadInstance();
    if (!pInstance) return false;
    pIndex = pInstance->GetValueCursor();
    if (pIndex >= pInstance->GetValueCount()) return false;
    pInstance->IncValueCursor();
    return true;
}

// The getter is a template argument, so each typed reader is one line. When no value is left the
// result is T(), that is 0 for the numbers.
template <class T, T (KVynFieldInstance::*Get)(int, bool) const>
T KVyn::ReadCursorValue() {
    KVynFieldInstance* lInstance;
    int lIndex;
    return ReadValueIndex(lInstance, lIndex) ? (lInstance->*Get)(lIndex, mByteSwap) : T();
}

char KVyn::FieldReadCH() { return ReadCursorValue<char, &KVynFieldInstance::GetValueCH>(); }

char const* KVyn::FieldReadC() {
    KVynFieldInstance* lInstance;
    int lIndex;
    // A missing value gives an empty text, never null, so callers may use the result as a string
    // without a test.
    if (!ReadValueIndex(lInstance, lIndex)) return "";
    // Made once in the list's store: no allocation per text read.
    char const* lText = mCurrentList->GetValueText(lInstance, lIndex);
    return lText ? lText : "";
}

int KVyn::FieldReadI() { return ReadCursorValue<int, &KVynFieldInstance::GetValueI>(); }

long long KVyn::FieldReadLL() { return ReadCursorValue<long long, &KVynFieldInstance::GetValueLL>(); }

float KVyn::FieldReadF() { return ReadCursorValue<float, &KVynFieldInstance::GetValueF>(); }

double KVyn::FieldReadD() { return ReadCursorValue<double, &KVynFieldInstance::GetValueD>(); }

void const* KVyn::FieldReadR(int* pSize) {
    // Cleared first, so that every failing path below leaves the caller with size 0.
    if (pSize) *pSize = 0;
    KVynFieldInstance* lInstance;
    int lIndex;
    if (!mBinary || !ReadValueIndex(lInstance, lIndex)) return nullptr;
    int lSize = 0;
    // The cursor has already moved by now: a value without raw bytes is consumed although null is
    // returned. A raw value of length 0 also gives null.
    void const* lBytes = lInstance->GetValueR(lIndex, mByteSwap, &lSize);
    if (!lBytes || lSize <= 0) return nullptr;
    if (pSize) *pSize = lSize;
    return lBytes;
}

KTime KVyn::FieldReadT() {
    KVynFieldInstance* lInstance;
    int lIndex;
    if (!ReadValueIndex(lInstance, lIndex)) return KTime();
    // Counterpart of FieldWriteT. In binary the type code of the value itself tells ticks ('L')
    // from seconds; the text form has no such code, so the version of the section decides, with
    // ticks above 2000.
    bool lTicks = mBinary ? lInstance->GetValueType(lIndex) == 'L' : ProjectGetSectionVersion(mCurrentSection) > 2000;
    if (lTicks) return KTime(lInstance->GetValueLL(lIndex, mByteSwap));
    KTime lTime;
    lTime.SetSecondDouble(lInstance->GetValueD(lIndex, mByteSwap));
    return lTime;
}

KTimeSpan KVyn::FieldReadTS() {
    // Two statements, because the order in which function arguments are evaluated is not fixed: as
    // arguments of one call, start and stop could be swapped. FieldWriteTS stores the start first.
    KTime lStart = FieldReadT();
    KTime lStop = FieldReadT();
    return KTimeSpan(lStart, lStop);
}

// The default is used only when the field cannot be opened. A field that is present but holds no
// value gives the reader's empty value instead. Since the field is ended here, a second call with
// the same name reads its next instance.
template <class T, T (KVyn::*Read)()>
T KVyn::ReadNamedValue(char const* pFieldName, T pDefault) {
    if (!FieldReadBegin(pFieldName)) return pDefault;
    T lValue = (this->*Read)();
    FieldReadEnd();
    return lValue;
}

char KVyn::FieldReadCH(char const* pFieldName, char pDefault) {
    return ReadNamedValue<char, &KVyn::FieldReadCH>(pFieldName, pDefault);
}

char const* KVyn::FieldReadC(char const* pFieldName, char const* pDefault) {
    return ReadNamedValue<char const*, &KVyn::FieldReadC>(pFieldName, pDefault);
}

int KVyn::FieldReadI(char const* pFieldName, int pDefault) {
    return ReadNamedValue<int, &KVyn::FieldReadI>(pFieldName, pDefault);
}

long long KVyn::FieldReadLL(char const* pFieldName, long long pDefault) {
    return ReadNamedValue<long long, &KVyn::FieldReadLL>(pFieldName, pDefault);
}

float KVyn::FieldReadF(char const* pFieldName, float pDefault) {
    return ReadNamedValue<float, &KVyn::FieldReadF>(pFieldName, pDefault);
}

double KVyn::FieldReadD(char const* pFieldName, double pDefault) {
    return ReadNamedValue<double, &KVyn::FieldReadD>(pFieldName, pDefault);
}

KTime KVyn::FieldReadT(char const* pFieldName) {
    return ReadNamedValue<KTime, &KVyn::FieldReadT>(pFieldName, KTime());
}

KTimeSpan KVyn::FieldReadTS(char const* pFieldName) {
    return ReadNamedValue<KTimeSpan, &KVyn::FieldReadTS>(pFieldName, KTimeSpan());
}

void const* KVyn::FieldReadR(char const* pFieldName, int* pSize) {
    // Needed here as well as in the unnamed overload, which is not reached when the field is
    // absent.
    if (pSize) *pSize = 0;
    if (!FieldReadBegin(pFieldName)) return nullptr;
    void const* lValue = FieldReadR(pSize);
    FieldReadEnd();
    return lValue;
}

// The defaults replace the whole array or nothing. A field holding 1 and 2 read with pCount 3
// gives 1, 2, 0: the third place is T(), not pDefaults[2].
template <class T, T (KVyn::*Read)()>
void KVyn::ReadNamedValues(char const* pFieldName, T* pValues, T const* pDefaults, unsigned int pCount) {
    // Returns before the field is opened, so no instance is used up.
    if (!pValues) return;
    if (FieldReadBegin(pFieldName)) {
        for (unsigned int i = 0; i < pCount; ++i) pValues[i] = (this->*Read)();
        FieldReadEnd();
    } else {
        for (unsigned int i = 0; i < pCount; ++i) pValues[i] = pDefaults ? pDefaults[i] : T();
    }
}

void KVyn::FieldReadFn(char const* pFieldName, float* pValues, float const* pDefaults, unsigned int pCount) {
    ReadNamedValues<float, &KVyn::FieldReadF>(pFieldName, pValues, pDefaults, pCount);
}

void KVyn::FieldReadDn(char const* pFieldName, double* pValues, double const* pDefaults, unsigned int pCount) {
    if (!pValues) return;
    if (!FieldReadBegin(pFieldName)) {
        for (unsigned int i = 0; i < pCount; ++i) pValues[i] = pDefaults ? pDefaults[i] : 0.0;
        return;
    }
    // The values at the cursor in one run, as FieldReadD gives them one by
    // one (0 past the last).
    KVynFieldInstance* lInstance = ReadInstance();
    unsigned int lDone = 0;
    if (lInstance) {
        int lFirst = lInstance->GetValueCursor();
        int lLeft = lInstance->GetValueCount() - lFirst;
        if (lLeft > 0) {
            // lLeft is known to be positive, so the cast to unsigned cannot turn it into a huge
            // count. With pCount 4 and 3 values left, lDone is 3 and the loop below fills the
            // fourth with 0.0.
            lDone = pCount < static_cast<unsigned int>(lLeft) ? pCount : static_cast<unsigned int>(lLeft);
            lInstance->GetValuesD(lFirst, static_cast<int>(lDone), pValues, mByteSwap);
            // GetValuesD is handed a start index and a count, so the cursor is moved here by the
            // number taken, as single reads would have done.
            lInstance->SetValueCursor(lFirst + static_cast<int>(lDone));
        }
    }
    for (unsigned int i = lDone; i < pCount; ++i) pValues[i] = 0.0;
    FieldReadEnd();
}

// ---------------------------------------------------------------------------
// Writing

bool KVyn::CanWrite() {
    // An error ID of -1 means no error. The first error set while writing therefore stops the
    // writing calls that follow, and callers can write a whole sequence and check the error once
    // at the end.
    return mError.GetLastErrorID() == -1 && mWriting == 1 && mTopFile && mTopFile->IsOpened() && !mMemoryBlock;
}

bool KVyn::CanWriteValue() {
    // The common case: a field open and no raw value being filled.
    if (mOpenFieldCounter != 0 && !mRawOpen) return FieldStaysWritable();
    if (!CanWrite()) return false;
    if (mOpenFieldCounter == 0) {
        mError.SetLastError(eInvalidData, "Write field error : Field not opened");
        return false;
    }
    // A new value ends a raw value still being filled. Closing a short one sets an error, so the
    // error is tested again before the new value is let through.
    FinishRawValue();
    return mError.GetLastErrorID() == -1;
}

void KVyn::FinishRawValue() {
    if (!mRawOpen) return;
    // The size of a raw value is written ahead of its bytes, so missing bytes must be made up or
    // the next record would be read as part of this value. With size 100000 and 30000 bytes
    // supplied, 70000 zeros follow in pieces of 65536 and 4464.
    mRawOpen = false;
    if (mRawRemaining > 0) {
        // Keep the record walkable, but the value is wrong: say so.
        std::vector<uint8_t> lZeros(mRawRemaining < 65536 ? mRawRemaining : 65536, 0);
        while (mRawRemaining > 0) {
            uint32_t lPiece = mRawRemaining < lZeros.size() ? mRawRemaining : static_cast<uint32_t>(lZeros.size());
            WriteBytes(lZeros.data(), lPiece);
            mRawRemaining -= lPiece;
        }
        mError.SetLastError(eInvalidData, "Write field error : raw value shorter than its size");
    }
}

// Writes a type code followed by the number in 4 or 8 bytes; pSize must be one of these. With
// mByteSwap set, the int 5 becomes 49 00 00 00 05, and 5 bytes are added to the record's count.
void KVyn::BinaryWriteNumber(uint8_t pCode, uint64_t pBits, uint32_t pSize) {
    uint32_t lCount = pSize + 1;
    uint8_t lPiece[9];
    // Builds the value straight in the output buffer when room can be reserved. Otherwise lPiece,
    // large enough for the code and 8 bytes, is filled and goes through WriteBytes.
    uint8_t* lOut = ReserveBytes(lCount);
    uint8_t* lAt = lOut ? lOut : lPiece;
    lAt[0] = pCode;
    if (pSize == 8)
        KVynByteOrder::PutU64(lAt + 1, pBits, mByteSwap);
    else
        KVynByteOrder::PutU32(lAt + 1, static_cast<uint32_t>(pBits), mByteSwap);
    if (!lOut) WriteBytes(lPiece, lCount);
    BinaryAddValue(lCount);
}

void KVyn::FieldWriteBegin(char const* pFieldName) {
    if (!CanWrite()) return;
    FinishRawValue();
    // Fields at one level do not overlap: the previous one must be ended first. A block resets the
    // counter, which is what allows fields inside a field that is still unfinished.
    if (mOpenFieldCounter != 0) {
        mError.SetLastError(eInvalidData, "Begin Field error last field not closed");
        mOpenFieldCounter = 1;
        return;
    }
    if (!pFieldName) {
        mError.SetLastError(eInvalidData, "Write field error : K_NULL value");
        return;
    }
    if (mBinary) {
        size_t lLength = strlen(pFieldName);
        char const* lName = pFieldName;
        // A quoted name is stored without its quotes.
        if (lLength >= 2 && pFieldName[0] == '"') {
            ++lName;
            lLength -= 2;
        }
        // Tested after the quotes are taken off, so a quoted name of 257 characters still passes
        // as 255.
        if (lLength > 255) {
            mError.SetLastError(eInvalidData, "Write field error : field name longer than 255 bytes");
            return;
        }
        BinaryBeginRecord(lName, lLength);
    } else {
        ASCIIWriteIndent();
        KString lName = SetToValidFieldName(pFieldName);
        WriteBytes(lName.ToChars(), lName.GetLen());
        WriteText(": ");
    }
    // 0 means no field is open, 1 a field without values, and each value adds one. After two
    // values it is 3; FieldWriteC tells a first value from a later one by it.
    mOpenFieldCounter = 1;
    mWrapIndent = mColumn = mIndentLevel * mIndentLevel + 4;
}

void KVyn::FieldWriteCH(char pValue) {
    if (!CanWriteValue()) return;
    if (mBinary) {
        uint8_t lBytes[2] = {'C', static_cast<uint8_t>(pValue)};
        WriteBytes(lBytes, 2);
        BinaryAddValue(2);
    } else {
        // Unquoted in the text form: a delimiter would not read back.
        if (pValue == 0 || strchr(",:{}\" \t\r\n;", pValue)) {
            // The value is not counted, and the error now set blocks the writes after it, so the
            // file does not go on with a value missing unnoticed.
            mError.SetLastError(eInvalidData, "Write field error : character cannot be written in the text form");
            return;
        }
        WriteTextValueToken(&pValue, 1);
    }
    ++mOpenFieldCounter;
}

void KVyn::FieldWriteC(char const* pValue) {
    // Tested before the null check, so that an error already recorded is not replaced by this one.
    if (!CanWrite()) return;
    if (!pValue) {
        mError.SetLastError(eInvalidData, "Write field error : K_NULL value");
        return;
    }
    if (!CanWriteValue()) return;
    size_t lLength = strlen(pValue);
    if (mBinary) {
        // Leaves room for the 5 bytes of code and length added below: 0xFFFFFFF0 + 5 is 0xFFFFFFF5
        // and still fits 32 bits.
        if (lLength > 0xFFFFFFF0u) {
            mError.SetLastError(eInvalidData, "Write field error : text too long");
            return;
        }
        // Only the first "::" splits. "Model::Cube" (11 bytes) is stored as "Cube", 00 01,
        // "Model": 4 + 2 + 5 is 11 again, because the two mark bytes take the place of the two
        // colons. The length written ahead is thus right in both cases.
        char const* lSplit = strstr(pValue, "::");
        uint8_t lHead[5];
        lHead[0] = 'S';
        KVynByteOrder::PutU32(lHead + 1, static_cast<uint32_t>(lLength), mByteSwap);
        WriteBytes(lHead, 5);
        if (lSplit) {
            // Stored as the part after "::", 0x00, 0x01, the part before.
            size_t lBefore = static_cast<size_t>(lSplit - pValue);
            WriteBytes(lSplit + 2, static_cast<uint32_t>(lLength - lBefore - 2));
            uint8_t lMark[2] = {0x00, 0x01};
            WriteBytes(lMark, 2);
            WriteBytes(pValue, static_cast<uint32_t>(lBefore));
        } else {
            WriteBytes(pValue, static_cast<uint32_t>(lLength));
        }
        BinaryAddValue(static_cast<uint32_t>(lLength) + 5);
    } else {
        // Texts are written between quotes without escapes: a quote or a line
        // end inside one would not read back.
        if (strpbrk(pValue, "\"\r\n")) {
            // The text itself is named: the object being written may not be
            // the one it belongs to (a parent lists its children's names).
            KString lText("Write field error : text holds a double quote or a line end (not in the text form): ");
            lText += pValue;
            mError.SetLastError(eInvalidData, lText.ToChars());
            return;
        }
        // Must be taken before the counter is raised below.
        bool lFirst = mOpenFieldCounter <= 1;
        TextBeginValue(true);
        WriteText("\"");
        WriteBytes(pValue, static_cast<uint32_t>(lLength));
        WriteText("\"");
        // Keeps the column in step for line wrapping. "abc" counts 1 + 3 + 1 = 5 as the first
        // value and 3 + 3 + 1 = 7 after another one, the closing quote being the last 1.
        TextAddColumn((lFirst ? 1 : 3) + static_cast<int>(lLength) + 1);
    }
    ++mOpenFieldCounter;
}

void KVyn::FieldWriteI(int pValue) {
    if (!CanWriteValue()) return;
    if (mBinary) {
        BinaryWriteNumber('I', static_cast<uint32_t>(pValue), 4);
    } else {
        char lText[32];
        // std::to_chars ignores the locale and writes no terminating zero, so the length is taken
        // from the end pointer. 32 characters hold any int or long long with its sign.
        int lLength = static_cast<int>(std::to_chars(lText, lText + sizeof(lText), pValue).ptr - lText);
        WriteTextValueToken(lText, lLength);
    }
    ++mOpenFieldCounter;
}

void KVyn::FieldWriteLL(long long pValue) {
    if (!CanWriteValue()) return;
    if (mBinary) {
        BinaryWriteNumber('L', static_cast<uint64_t>(pValue), 8);
    } else {
        char lText[32];
        int lLength = static_cast<int>(std::to_chars(lText, lText + sizeof(lText), pValue).ptr - lText);
        WriteTextValueToken(lText, lLength);
    }
    ++mOpenFieldCounter;
}

void KVyn::FieldWriteF(float pValue) {
    if (!CanWriteValue()) return;
    if (mBinary) {
        // The bit pattern is copied, not converted, so negative zero and NaN values are passed on
        // as they are.
        uint32_t lBits;
        memcpy(&lBits, &pValue, 4);
        BinaryWriteNumber('F', lBits, 4);
    } else {
        char lText[512];
        int lLength = FormatFloatText(pValue, lText, sizeof(lText));
        WriteTextValueToken(lText, lLength);
    }
    ++mOpenFieldCounter;
}

void KVyn::FieldWriteD(double pValue) {
    if (!CanWriteValue()) return;
    if (mBinary) {
        uint64_t lBits;
        memcpy(&lBits, &pValue, 8);
        BinaryWriteNumber('D', lBits, 8);
    } else {
        char lText[64];
        int lLength = FormatDoubleText(pValue, lText, sizeof(lText));
        WriteTextValueToken(lText, lLength);
    }
    ++mOpenFieldCounter;
}

void KVyn::FieldWriteIn(int const* pValues, unsigned int pCount) {
    // An empty run is no error, even with a null pointer or no field open.
    if (pCount == 0) return;
    if (!pValues) {
        if (CanWrite()) mError.SetLastError(eInvalidData, "Write field error : K_NULL value");
        return;
    }
    // Checked once for the whole run: no raw value can be opened inside the loop, so only the
    // error state needs watching there.
    if (!CanWriteValue()) return;
    char lText[32];
    // A failed write ends the run where a single write would stop.
    for (unsigned int i = 0; i < pCount && mError.GetLastErrorID() == -1; ++i) {
        if (mBinary) {
            BinaryWriteNumber('I', static_cast<uint32_t>(pValues[i]), 4);
        } else {
            int lLength = static_cast<int>(std::to_chars(lText, lText + sizeof(lText), pValues[i]).ptr - lText);
            WriteTextValueToken(lText, lLength);
        }
        ++mOpenFieldCounter;
    }
}

void KVyn::FieldWriteDn(double const* pValues, unsigned int pCount) {
    if (pCount == 0) return;
    if (!pValues) {
        if (CanWrite()) mError.SetLastError(eInvalidData, "Write field error : K_NULL value");
        return;
    }
    if (!CanWriteValue()) return;
    char lText[64];
    for (unsigned int i = 0; i < pCount && mError.GetLastErrorID() == -1; ++i) {
        if (mBinary) {
            uint64_t lBits;
            memcpy(&lBits, &pValues[i], 8);
            BinaryWriteNumber('D', lBits, 8);
        } else {
            int lLength = FormatDoubleText(pValues[i], lText, sizeof(lText));
            WriteTextValueToken(lText, lLength);
        }
        // Raised for each value, not once per run, so that in the text form the second and later
        // values are seen as following another.
        ++mOpenFieldCounter;
    }
}

void KVyn::FieldWriteT(KTime pTime) {
    // Inside a section its version decides, otherwise the version of the file. Above 2000 a time
    // is a tick count, else seconds as a double. FieldReadT relies on the same limit for the text
    // form, so the two must change together.
    int lVersion = mCurrentSection >= 0 ? ProjectGetSectionVersion(mCurrentSection) : mVersion;
    if (lVersion > 2000)
        FieldWriteLL(pTime.Get());
    else
        FieldWriteD(pTime.GetSecondDouble());
}

void KVyn::FieldWriteTS(KTimeSpan pSpan) {
    FieldWriteT(pSpan.GetStart());
    FieldWriteT(pSpan.GetStop());
}

bool KVyn::FieldWriteR(void const* pData, int pSize) {
    if (!mBinary) return false;
    // Head and bytes in one call. pData must not be null even when pSize is 0, since
    // BinaryWriteRawBlock reports null as an error before looking at the size.
    if (!BinaryWriteRawSize(pSize)) return false;
    return BinaryWriteRawBlock(pData, pSize);
}

// Starts a raw value whose bytes then come through one or more BinaryWriteRawBlock calls. They
// must add up to pSize before the next value or the end of the field; FinishRawValue fills up the
// rest and sets an error.
bool KVyn::BinaryWriteRawSize(int pSize) {
    if (!CanWrite()) return false;
    if (mOpenFieldCounter == 0) {
        mError.SetLastError(eInvalidData, "Write field error : Field not opened");
        return false;
    }
    FinishRawValue();
    if (pSize < 0) {
        mError.SetLastError(eInvalidData, "Write field error : negative raw size");
        return false;
    }
    if (mBinary) {
        uint8_t lHead[5];
        lHead[0] = 'R';
        KVynByteOrder::PutU32(lHead + 1, static_cast<uint32_t>(pSize), mByteSwap);
        WriteBytes(lHead, 5);
        // The full size is counted now, before the bytes arrive: 10 bytes of data add 15.
        // BinaryWriteRawBlock therefore adds nothing to the record.
        BinaryAddValue(static_cast<uint32_t>(pSize) + 5);
        mRawOpen = pSize > 0;
        mRawRemaining = static_cast<uint32_t>(pSize);
    }
    ++mOpenFieldCounter;
    return true;
}

bool KVyn::BinaryWriteRawBlock(void const* pData, int pSize) {
    if (!CanWrite()) return false;
    if (!pData) {
        mError.SetLastError(eInvalidData, "Write field error : K_NULL value");
        return false;
    }
    if (!mBinary || pSize == 0) return true;
    // The sign is tested before the cast, which would turn a negative size into a huge one. A
    // piece that does not fit is refused whole, not cut.
    if (pSize < 0 || static_cast<uint32_t>(pSize) > mRawRemaining || !mRawOpen) {
        mError.SetLastError(eInvalidData, "Write field error : raw value longer than its size");
        return false;
    }
    WriteBytes(pData, static_cast<uint32_t>(pSize));
    mRawRemaining -= static_cast<uint32_t>(pSize);
    if (mRawRemaining == 0) mRawOpen = false;
    return true;
}

void KVyn::FieldWriteEnd() {
    if (!FieldStaysWritable() && !CanWrite()) return;
    // Comes before the line end and the reset of the counter, so a short raw value is filled up
    // while its field is still open.
    FinishRawValue();
    if (!mBinary) WriteText("\n");
    mOpenFieldCounter = 0;
}

void KVyn::FieldWriteBlockBegin() {
    if (!CanWrite()) return;
    if (mOpenFieldCounter == 0) {
        mError.SetLastError(eInvalidData, "Write field error : Field not opened");
        return;
    }
    // The record stack holds the top level and 199 nested blocks.
    if (mIndentLevel + 1 >= kRecordStackSize) {
        mError.SetLastError(eInvalidData, "Write field error : blocks nested too deep");
        return;
    }
    // A raw value placed before the block must be complete, or its missing bytes would be taken
    // from the block.
    FinishRawValue();
    if (mBinary) {
        ++mBlockLevel;
        // Blocks side by side use the same level one after the other, so its entry is cleared on
        // each entry.
        mRecordStack[mBlockLevel][0] = 0;
    } else {
        WriteText(" {\n");
    }
    ++mIndentLevel;
    // No field is open inside the new block yet. The field that owns the block is still unfinished
    // and needs its FieldWriteEnd after FieldWriteBlockEnd.
    mOpenFieldCounter = 0;
}

void KVyn::FieldWriteBlockBegin(char const*) {}

void KVyn::FieldWriteBlockEnd() {
    if (!CanWrite()) return;
    if (mIndentLevel == 0) {
        mError.SetLastError(eInvalidData, "Write field error : no block opened");
        return;
    }
    FinishRawValue();
    // Lowered before the indent is written, so the closing brace lines up with the field that owns
    // the block.
    --mIndentLevel;
    if (mBinary) {
        // Works on the level being left, so mBlockLevel is lowered only afterwards.
        BinaryCloseFieldList();
        --mBlockLevel;
    } else {
        ASCIIWriteIndent();
        WriteText("}");
    }
    mOpenFieldCounter = 0;
}

// The object is a field with its name as value, followed by a block whose first field is "Type"
// when pType is given. The block stays open for the caller's fields until FieldWriteObjectEnd. A
// null name sets an error in FieldWriteC, and the calls after it then write nothing.
void KVyn::FieldWriteObjectBegin(char const* pFieldName, char const* pObjectName, char const* pType) {
    FieldWriteBegin(pFieldName);
    FieldWriteC(pObjectName);
    FieldWriteBlockBegin();
    if (pType) {
        FieldWriteBegin("Type");
        FieldWriteC(pType);
        FieldWriteEnd();
    }
}

void KVyn::FieldWriteObjectEnd() {
    // The block closes first, then its field; in the text form the second call supplies the line
    // end after the brace.
    FieldWriteBlockEnd();
    FieldWriteEnd();
}

// ---------------------------------------------------------------------------
// Embedded files

bool KVyn::IsEmbeddedName(char const* pName) const { return mEmbeddedNames.count(LowerName(pName)) != 0; }

void KVyn::AddEmbeddedName(char const* pName) { mEmbeddedNames.insert(LowerName(pName)); }

bool KVyn::FieldWriteEmbeddedFile(KString pPath, KString pAlternativePath) {
    if (!mBinary || !CanWrite()) return false;
    // O_NONBLOCK keeps the open from waiting forever on a pipe without a writer. Such a file is
    // then turned away by the regular-file test in FieldWriteEmbeddedDescriptor.
    int lFd = open(pPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lFd < 0 && !pAlternativePath.IsEmpty()) lFd = open(pAlternativePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (lFd < 0) return false;
    // The name passed on is pPath even when the alternative was opened, so the file is known under
    // one name wherever its bytes came from. The descriptor is closed here, not by the callee.
    bool const lDone = FieldWriteEmbeddedDescriptor(lFd, pPath);
    close(lFd);
    return lDone;
}

bool KVyn::FieldWriteEmbeddedDescriptor(int pDescriptor, KString pName) {
    if (!mBinary || !CanWrite() || pDescriptor < 0) return false;
    // A file already embedded counts as success without a second copy; no value is written to the
    // field in that case.
    if (IsEmbeddedName(pName)) return true;
    struct stat lStat;
    // Only a regular file has a size that can be announced ahead of the bytes. The limit keeps
    // that size within an int.
    if (fstat(pDescriptor, &lStat) != 0 || !S_ISREG(lStat.st_mode) || lStat.st_size > 0x7FFFFFF0) return false;
    AddEmbeddedName(pName);
    int lSize = static_cast<int>(lStat.st_size);
    if (!BinaryWriteRawSize(lSize)) return false;
    std::vector<char> lPiece(kEmbeddedCopySize);
    int lLeft = lSize;
    off_t lAt = 0;
    while (lLeft > 0) {
        // The size from fstat limits the copy: bytes appended to the file meanwhile are not taken,
        // as the raw value has no room for them.
        size_t lWant = lLeft < kEmbeddedCopySize ? static_cast<size_t>(lLeft) : static_cast<size_t>(kEmbeddedCopySize);
        // Reads at an explicit offset, so the copy starts at the beginning whatever the
        // descriptor's own position, and leaves that position alone for the caller.
        ssize_t lGot = pread(pDescriptor, lPiece.data(), lWant, lAt);
        if (lGot < 0 && errno == EINTR) continue;
        if (lGot <= 0) break;
        BinaryWriteRawBlock(lPiece.data(), static_cast<int>(lGot));
        lLeft -= static_cast<int>(lGot);
        lAt += lGot;
    }
    // A file that shrank while being copied leaves its value short.
    FinishRawValue();
    return mError.GetLastErrorID() == -1;
}

// Finds a free path by putting the name in a numbered folder. If "m/a.png" is taken, "m/1/a.png"
// is tried, then "m/2/a.png". The result is not registered here: until the caller passes it to
// AddEmbeddedName, another call gives the same path.
void KVyn::GetUnusedEmbeddedName(KString const& pDirectory, KString const& pName, KString& pResult, bool pCreate) {
    pResult = pDirectory + pName;
    if (!IsEmbeddedName(pResult)) return;
    // A reference into the map, starting at 0 for a new name. It remembers the highest number
    // found taken, so many files with one name do not search from 1 each time.
    int& lLastTaken = mUnusedNumbers[LowerName(pResult)];
    for (int n = lLastTaken + 1; n > 0; ++n) {
        KString lDirectory = pDirectory + KString(n) + "/";
        KString lCandidate = lDirectory + pName;
        if (IsEmbeddedName(lCandidate)) {
            lLastTaken = n;
            continue;
        }
        if (pCreate && !KDirectoryExist(lDirectory)) mkdir(lDirectory, 0700);
        pResult = lCandidate;
        return;
    }
}

namespace {

// The directory itself, never a link to one, as a descriptor; -1 when it
// cannot be opened so, pRefused telling whether something else stands there.
int OpenRealDirectory(int pAt, char const* pName, bool& pRefused) {
    // O_NOFOLLOW refuses a symbolic link as the last part of the name and O_DIRECTORY refuses
    // anything that is not a directory. A name that simply does not exist leaves pRefused alone,
    // so the caller may try elsewhere.
    int lFd = openat(pAt, pName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lFd >= 0) return lFd;
    struct stat lStat;
    if (fstatat(pAt, pName, &lStat, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(lStat.st_mode)) pRefused = true;
    return -1;
}

}  // namespace

// Creates the target step by step from open directory descriptors, so each step stays in the
// directory that was checked even if its path is changed meanwhile. For "m/" and "m/1/a.png" it
// opens "m", makes and opens "1", then creates "a.png". Returns a descriptor the caller closes, or
// -1.
int KVyn::CreateMediaFile(KString const& pDirectory, KString const& pTarget, bool& pExisted, bool& pRefused) {
    pExisted = false;
    // The directory without its trailing separators: a name ending in one
    // would be followed through a link.
    std::string lDirectory = pDirectory.ToChars();
    while (lDirectory.size() > 1 && (lDirectory.back() == '/' || lDirectory.back() == '\\')) lDirectory.pop_back();
    std::string lRest = pTarget.ToChars();
    // The target must start with exactly the directory's text, since what remains is used as a
    // path relative to it.
    if (lRest.compare(0, pDirectory.GetLen(), pDirectory.ToChars()) != 0) return -1;
    lRest.erase(0, pDirectory.GetLen());
    int lAt = OpenRealDirectory(AT_FDCWD, lDirectory.c_str(), pRefused);
    if (lAt < 0) return -1;
    // A numbered folder below it is made and entered the same way.
    size_t lSlash = lRest.find('/');
    if (lSlash != std::string::npos) {
        std::string lFolder = lRest.substr(0, lSlash);
        lRest.erase(0, lSlash + 1);
        // The result is ignored on purpose: the folder may already exist, and the open that
        // follows decides whether it can be used.
        mkdirat(lAt, lFolder.c_str(), 0700);
        int lInner = OpenRealDirectory(lAt, lFolder.c_str(), pRefused);
        // Closed before the test, so the outer descriptor is released on both paths.
        close(lAt);
        if (lInner < 0) return -1;
        lAt = lInner;
    }
    // O_EXCL makes the call fail when the name exists in any form, so nothing already there is
    // overwritten. Mode 0600 gives access to the owner only.
    int lFd = openat(lAt, lRest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lFd < 0) {
        struct stat lStat;
        // Only a regular file (never a link) already there is taken.
        pExisted = fstatat(lAt, lRest.c_str(), &lStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(lStat.st_mode);
    }
    close(lAt);
    return lFd;
}

KString KVyn::PrivateTempDirectory() {
    // One directory serves all extractions of this object. If it has been removed in the meantime,
    // a new one is made.
    if (!mPrivateTempDirectory.IsEmpty() && KDirectoryExist(mPrivateTempDirectory)) return mPrivateTempDirectory;
    char lTemp[4096];
    if (GetTempPath(sizeof(lTemp), lTemp) == 0) snprintf(lTemp, sizeof(lTemp), "/tmp/");
    std::string lTemplate = std::string(lTemp) + "vynmedia-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy. On
    // failure an empty name is returned, which the caller skips.
    std::vector<char> lName(lTemplate.begin(), lTemplate.end());
    lName.push_back(0);
    if (!mkdtemp(lName.data())) return KString();
    mPrivateTempDirectory = KString(lName.data()) + "/";
    return mPrivateTempDirectory;
}

// Expects the cursor at the raw value. On success both names are replaced by the place where the
// file now is, and pCreated tells whether this call wrote it; a file found already present is used
// without comparing its content. On false the names keep their values.
bool KVyn::FieldReadEmbeddedFile(KString& pFileName, KString& pRelativeFileName, char const* pMediaDirectory,
                                 bool* pCreated) {
    if (pCreated) *pCreated = false;
    KVynFieldInstance* lInstance = ReadInstance();
    if (!lInstance) return false;
    // The name comes from the file: only its last part is used, and never
    // one that names a directory.
    KString lPart;
    {
        char const* lName = pFileName.ToChars();
        char const* lLast = lName;
        for (char const* p = lName; *p; ++p)
            if (*p == '/' || *p == '\\') lLast = p + 1;
        // "clips\day/a.avi" gives "a.avi". A name ending in a separator gives an empty part and is
        // refused below, as are "." and "..".
        lPart = lLast;
    }
    if (lPart.IsEmpty() || lPart == "." || lPart == "..") return false;

    // Kept so that only errors raised during the search are cleared later, not one that was there
    // before.
    int lErrorBefore = mError.GetLastErrorID();
    KString lDirectory;
    if (pMediaDirectory && *pMediaDirectory) {
        lDirectory = pMediaDirectory;
        if (!EndsWithSeparator(lDirectory)) lDirectory += "/";
        if (!KDirectoryExist(lDirectory)) KEnsureDirectoryExistance(lDirectory);
    } else if (!mFileName.IsEmpty()) {
        lDirectory = GetMediaDirectory(true);
    } else {
        lDirectory = PrivateTempDirectory();
    }

    bool lFound = false, lCreated = false, lRefused = false;
    KString lRefusedDirectory;
    int lFd = -1;
    KString lTarget;
    // Looked up by the name stored in the file. The raw value is not read in this case, so the
    // cursor stays in front of it.
    auto lKnown = mExtractedFiles.find(LowerName(pFileName));
    if (lKnown != mExtractedFiles.end()) {
        // Extracted before: the same file, wherever it went.
        lTarget = lKnown->second.c_str();
        lFound = true;
    } else {
        // One attempt in one directory. It leaves lFd open if the file was created, sets lFound
        // alone if a regular file was already there, and lRefused if something other than a
        // directory is in the way.
        auto lTry = [&](KString const& pDirectory) {
            if (pDirectory.IsEmpty()) return;
            lTarget = pDirectory + lPart;
            // The numbered folder, when one is needed, is made below the
            // directory as it is opened.
            if (IsEmbeddedName(lTarget)) GetUnusedEmbeddedName(pDirectory, lPart, lTarget, false);
            bool lExisted = false;
            lFd = CreateMediaFile(pDirectory, lTarget, lExisted, lRefused);
            if (lFd >= 0)
                lFound = lCreated = true;
            else if (lExisted)
                lFound = true;
            if (lRefused) lRefusedDirectory = pDirectory;
        };
        // The order of preference is the media directory, the private temporary one, the path
        // stored in the file, then the relative path. The last two are used only if a file exists
        // there; a refusal ends the search at once.
        lTry(lDirectory);
        if (!lFound && !lRefused) lTry(PrivateTempDirectory());
        if (lRefused) lFound = false;
        if (!lFound && !lRefused && FileExist(pFileName)) {
            lTarget = pFileName;
            lFound = true;
        }
        if (!lFound && !lRefused) {
            KString lRelative = MakeFullPath(KGetCurrentDirectory(), pRelativeFileName);
            if (!pRelativeFileName.IsEmpty() && FileExist(lRelative)) {
                lTarget = lRelative;
                lFound = true;
            }
        }
    }
    // Errors met on the way (a media directory that could not be made) are
    // not the file's fault.
    if (lErrorBefore == -1 && mError.GetLastErrorID() != -1) mError.ClearLastError();
    if (lRefused) {
        // A link or a file where a media folder should be could lead the
        // file's bytes anywhere: nothing is extracted there or elsewhere.
        mError.SetLastError(eDirectoryNotCreated,
                            (KString("Media directory is not a real directory, media not extracted: ") +
                             lRefusedDirectory)
                                .ToChars());
        return false;
    }
    if (!lFound) return false;

    if (lCreated) {
        // Both the stored name and the target are registered, so a later file with the same last
        // part finds the target taken and goes to a numbered folder.
        AddEmbeddedName(pFileName);
        AddEmbeddedName(lTarget);
        int lSize = 0;
        void const* lBytes = FieldReadR(&lSize);
        bool lWritten = lBytes && lSize > 0;
        size_t lDone = 0;
        // write may take fewer bytes than asked. With 10000 bytes and 4096 taken, the next round
        // starts at 4096 and asks for 5904.
        while (lWritten && lDone < static_cast<size_t>(lSize)) {
            ssize_t lNow = write(lFd, static_cast<char const*>(lBytes) + lDone, static_cast<size_t>(lSize) - lDone);
            if (lNow <= 0) lWritten = false;
            else lDone += static_cast<size_t>(lNow);
        }
        // Some file systems report a failed write only on closing, so the result counts as part of
        // writing.
        if (close(lFd) != 0) lWritten = false;
        if (!lWritten) {
            // An incomplete file must not stay: the next extraction would find it there and take
            // it as the media.
            unlink(lTarget);
            return false;
        }
        // Recorded only after a complete write, and before pFileName is replaced below, because
        // the stored name is the key.
        mExtractedFiles[LowerName(pFileName)] = lTarget.ToChars();
    }
    pFileName = lTarget;
    pRelativeFileName = GetRelativeFilePath(lTarget);
    if (pCreated) *pCreated = lCreated;
    return true;
}
