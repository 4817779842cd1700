/*
 * Reads and writes the header and the basic parameters of a C3D file and supplies the primitives
 * for its bytes, 16-bit words and floats. Reads go through a buffer of one block: the Get and Skip
 * calls use ReadBytes or SkipBytes, which load the next block with Goto, and the values are then
 * converted from the file's processor layout to the host's. Writes bypass that buffer and go
 * straight to the stream, in DEC layout. A failed write sets mWriteFailed, which nothing here
 * clears, so a sequence of puts can be checked once at its end.
 */
#include "formats/motion/c3d/kviconloaderbase.h"

#include <sys/types.h>

#include <cstring>

#include "formats/motion/c3d/kviconarray.h"
#include "formats/motion/c3d/kviconparameter.h"
#include "formats/motion/c3d/kvicontag.h"

namespace vynsdk_400 {

namespace {

float FloatFromBits(uint32_t pBits) {
    float lValue;
    memcpy(&lValue, &pBits, 4);
    return lValue;
}

// The value's canonical word (sign, exponent, mantissa from the top bit
// down) from the layout's bytes, and back: Intel holds it little-endian,
// MIPS big-endian, DEC as Intel with the two 16-bit halves swapped.
uint32_t CanonicalWord(int pType, uint32_t pLittleEndian) {
    switch (pType) {
        case KViconLoaderBase::eDec: return (pLittleEndian << 16) | (pLittleEndian >> 16);
        case KViconLoaderBase::eMips: return __builtin_bswap32(pLittleEndian);
        default: return pLittleEndian;
    }
}

uint32_t LayoutWord(int pType, uint32_t pWord) {
    // Both swaps are their own inverse.
    return CanonicalWord(pType, pWord);
}

// Built from single bytes, so the result does not depend on the byte order of the machine that
// runs it.
uint32_t LoadLittleEndian(void const* pBytes) {
    unsigned char const* lBytes = static_cast<unsigned char const*>(pBytes);
    return static_cast<uint32_t>(lBytes[0]) | (static_cast<uint32_t>(lBytes[1]) << 8) |
           (static_cast<uint32_t>(lBytes[2]) << 16) | (static_cast<uint32_t>(lBytes[3]) << 24);
}

void StoreLittleEndian(void* pBytes, uint32_t pWord) {
    unsigned char* lBytes = static_cast<unsigned char*>(pBytes);
    for (int i = 0; i < 4; ++i) lBytes[i] = static_cast<unsigned char>(pWord >> (8 * i));
}

// ConvertFloat leaves a value alone when either type fails this test, which matters because
// GetFileProcessorType can return a number that is no known type.
bool IsProcessorType(int pType) { return pType >= KViconLoaderBase::eIntel && pType <= KViconLoaderBase::eMips; }

}  // namespace

float const KViconLoaderBase::kDefaultScale = FloatFromBits(0x3E1460AAu);
float const KViconLoaderBase::kDefaultRate = 30.0f;

KViconLoaderBase::KViconLoaderBase()
    : mStream(nullptr),
      mPosition(0),
      mCount(0),
      mBlock(-1),
      mStreamOffset(-1),
      mEnd(false),
      mWriteFailed(false),
      mDroppedRecordValues(0),
      mParameterBlock(0),
      mPointCount(0),
      mAnalogCount(0),
      mFirstFrame(0),
      mLastFrame(0),
      mMaxGap(0),
      mScale(0.0f),
      mDataStart(0),
      mAnalogSamples(0),
      mFrameRate(0.0f),
      mPointGroupId(1),
      mUsesPrefixes(false),
      mUnitFactor(0.1),
      mAxisMap{1, 3, 2},
      mFileProcessorType(eIntel),
      mHostProcessorType(eIntel),
      mHeaderTag(nullptr),
      mDataStartTag(nullptr),
      mParamDataStartTag(nullptr) {
    memset(mBuffer, 0, sizeof(mBuffer));
}

// The tags are owned here; the stream is not, and stays open.
KViconLoaderBase::~KViconLoaderBase() {
    delete mHeaderTag;
    delete mDataStartTag;
    delete mParamDataStartTag;
}

// The low 12 bits of the first word give the parameter section's block, counted from 1, and that
// block's fourth byte holds the type plus 83. A first word of 0x5002 leads to block 2, so the byte
// is at kBlockSize + 3. The result is 0 when a read fails or the block number is 0, and is not
// checked against the known types. The stream is left at its start.
int KViconLoaderBase::GetFileProcessorType(FILE* pStream) {
    if (!pStream) return 0;
    int lType = 0;
    unsigned char lWord[2];
    if (fseeko(pStream, 0, SEEK_SET) == 0 && fread(lWord, 1, 2, pStream) == 2) {
        int lBlock = (lWord[0] | (lWord[1] << 8)) & 0x0FFF;
        unsigned char lByte;
        if (lBlock > 0 && fseeko(pStream, static_cast<off_t>(lBlock - 1) * kBlockSize + 3, SEEK_SET) == 0 &&
            fread(&lByte, 1, 1, pStream) == 1) {
            lType = static_cast<signed char>(lByte) - 83;
        }
    }
    fseeko(pStream, 0, SEEK_SET);
    return lType;
}

// Block -1 makes the next read load block 0, and offset -1, meaning unknown, makes Goto seek
// before it reads.
void KViconLoaderBase::DropBuffer() {
    mBlock = -1;
    mCount = 0;
    mPosition = 0;
    mEnd = false;
    mStreamOffset = -1;
}

// Makes a block current with the position at its first byte. With SEEK_SET the block already in
// the buffer is only rewound, and one that starts where the last read ended is read without a
// seek. With another origin the block number is worked out from where the stream lands. mEnd stays
// set after a failure until a later Goto succeeds or DropBuffer runs.
bool KViconLoaderBase::Goto(int pBlock, int pWhence) {
    if (!mStream || (pWhence == SEEK_SET && pBlock < 0)) {
        mEnd = true;
        return false;
    }
    if (pWhence == SEEK_SET && pBlock == mBlock && mCount > 0) {
        mPosition = 0;
        mEnd = false;
        return true;
    }
    int64_t lOffset = static_cast<int64_t>(pBlock) * kBlockSize;
    if (pWhence != SEEK_SET || lOffset != mStreamOffset) {
        if (fseeko(mStream, static_cast<off_t>(lOffset), pWhence) != 0) {
            DropBuffer();
            mEnd = true;
            return false;
        }
        if (pWhence != SEEK_SET) {
            lOffset = static_cast<int64_t>(ftello(mStream));
            pBlock = static_cast<int>(lOffset / kBlockSize);
        }
    }
    size_t lRead = fread(mBuffer, 1, kBlockSize, mStream);
    mBlock = pBlock;
    // The last block of a file may be short; mCount, not kBlockSize, bounds what can be taken from
    // the buffer.
    mCount = static_cast<int32_t>(lRead);
    mPosition = 0;
    mEnd = lRead == 0;
    mStreamOffset = lOffset + static_cast<int64_t>(lRead);
    return !mEnd;
}

// Moves the stream only. The buffer and the position in it stay, and the forgotten offset makes
// the next block load seek for itself.
bool KViconLoaderBase::Seek(int64_t pOffset, int pWhence) {
    mStreamOffset = -1;
    return mStream && fseeko(mStream, static_cast<off_t>(pOffset), pWhence) == 0;
}

// This is the stream's own position: exact while writing, but while reading it is the end of the
// loaded block and not the next byte a Get call returns.
int64_t KViconLoaderBase::Tell() { return mStream ? static_cast<int64_t>(ftello(mStream)) : -1; }

bool KViconLoaderBase::ReadBytes(unsigned char* pOut, int pCount) {
    if (mEnd) return false;
    if (mCount - mPosition >= pCount) {
        memcpy(pOut, mBuffer + mPosition, static_cast<size_t>(pCount));
        mPosition += pCount;
        return true;
    }
    // The value runs into the next block (or the first is not read yet).
    for (int i = 0; i < pCount; ++i) {
        // With two bytes left and four wanted, the first two come from this block and the others
        // from the next. If that one cannot be loaded, pOut is partly filled and the bytes taken
        // stay consumed.
        if (mPosition >= mCount && !Goto(mBlock + 1, SEEK_SET)) return false;
        pOut[i] = mBuffer[mPosition++];
    }
    return true;
}

bool KViconLoaderBase::GetChar(char& pValue) { return ReadBytes(reinterpret_cast<unsigned char*>(&pValue), 1); }
bool KViconLoaderBase::GetChar(signed char& pValue) { return ReadBytes(reinterpret_cast<unsigned char*>(&pValue), 1); }
bool KViconLoaderBase::GetChar(unsigned char& pValue) { return ReadBytes(&pValue, 1); }

bool KViconLoaderBase::GetShort(short& pValue) {
    unsigned char lBytes[2];
    if (!ReadBytes(lBytes, 2)) return false;
    // The bytes 01 02 first give 0x0201; ConvertShort makes that 0x0102 when the file is MIPS and
    // the host is not.
    pValue = static_cast<short>(static_cast<uint16_t>(lBytes[0] | (lBytes[1] << 8)));
    ConvertShort(mFileProcessorType, mHostProcessorType, &pValue);
    return true;
}

bool KViconLoaderBase::GetShort(unsigned short& pValue) {
    short lValue;
    if (!GetShort(lValue)) return false;
    pValue = static_cast<unsigned short>(lValue);
    return true;
}

bool KViconLoaderBase::GetFloat(float& pValue) {
    unsigned char lBytes[4];
    if (!ReadBytes(lBytes, 4)) return false;
    memcpy(&pValue, lBytes, 4);
    ConvertFloat(mFileProcessorType, mHostProcessorType, &pValue);
    return true;
}

// pOut needs room for pCount + 1 characters, as the terminator follows the last one read. A result
// below pCount means the data ended early.
int KViconLoaderBase::GetString(char* pOut, int pCount) {
    int lRead = 0;
    while (lRead < pCount && GetChar(pOut[lRead])) ++lRead;
    pOut[lRead] = 0;
    return lRead;
}

bool KViconLoaderBase::SkipChar() { return SkipBytes(1); }
bool KViconLoaderBase::SkipShort() { return SkipBytes(2); }
bool KViconLoaderBase::SkipFloat() { return SkipBytes(4); }

int KViconLoaderBase::SkipString(int pCount) {
    int lSkipped = 0;
    char lChar;
    while (lSkipped < pCount && GetChar(lChar)) ++lSkipped;
    return lSkipped;
}

bool KViconLoaderBase::SkipBytes(int64_t pCount) {
    // Skipping nothing succeeds even at the end of the data; a negative count moves nothing and
    // fails there.
    if (pCount <= 0) return !mEnd || pCount == 0;
    if (mEnd) return false;
    // The blocks passed over are loaded in turn, so a skip beyond the end of the file is noticed.
    // One that stops exactly at a block's end succeeds without loading the next.
    while (pCount > 0) {
        int64_t lAvailable = mCount - mPosition;
        if (lAvailable >= pCount) {
            mPosition += static_cast<int32_t>(pCount);
            return true;
        }
        pCount -= lAvailable;
        mPosition = mCount;
        if (!Goto(mBlock + 1, SEEK_SET)) return false;
    }
    return true;
}

void KViconLoaderBase::FillVariable(void* pTo, void const* pFrom, int pCount) {
    if (pCount > 0) memcpy(pTo, pFrom, static_cast<size_t>(pCount));
}

bool KViconLoaderBase::PutBytes(void const* pBytes, size_t pCount) {
    // The stream has moved, so a later Goto must not take its position for the end of the last
    // block read.
    mStreamOffset = -1;
    if (!mStream || fwrite(pBytes, 1, pCount, mStream) != pCount) {
        mWriteFailed = true;
        return false;
    }
    return true;
}

bool KViconLoaderBase::PutChar(char pValue) { return PutBytes(&pValue, 1); }
bool KViconLoaderBase::PutChar(signed char pValue) { return PutBytes(&pValue, 1); }
bool KViconLoaderBase::PutChar(unsigned char pValue) { return PutBytes(&pValue, 1); }

bool KViconLoaderBase::PutString(char const* pText, int pCount) {
    return pCount <= 0 || PutBytes(pText, static_cast<size_t>(pCount));
}

bool KViconLoaderBase::PutShort(short pValue) { return PutShort(static_cast<unsigned short>(pValue)); }

// Low byte first is the order of both Intel and DEC, so no conversion is needed for the DEC files
// written here.
bool KViconLoaderBase::PutShort(unsigned short pValue) {
    unsigned char lBytes[2] = {static_cast<unsigned char>(pValue & 0xFF), static_cast<unsigned char>(pValue >> 8)};
    return PutBytes(lBytes, 2);
}

bool KViconLoaderBase::PutFloat(float pValue) {
    // The value is taken to be in Intel layout. 1.0f, 0x3F800000, becomes 0x40800000 with DEC's
    // exponent and goes out as the bytes 80 40 00 00.
    ConvertFloat(eIntel, eDec, &pValue);
    return PutBytes(&pValue, 4);
}

bool KViconLoaderBase::PadChar(char pValue, int64_t pCount) {
    char lBlock[kBlockSize];
    memset(lBlock, pValue, sizeof(lBlock));
    bool lOk = true;
    while (pCount > 0) {
        size_t lPart = pCount < kBlockSize ? static_cast<size_t>(pCount) : sizeof(lBlock);
        lOk = PutBytes(lBlock, lPart) && lOk;
        pCount -= static_cast<int64_t>(lPart);
    }
    return lOk;
}

KViconTag* KViconLoaderBase::PutShortTag(unsigned short pValue) {
    // The position is taken before the write, so that the tag points at the value itself. The
    // caller owns the tag and gets one even when the write fails, which shows only in
    // mWriteFailed.
    int64_t lPosition = Tell();
    if (lPosition < 0) mWriteFailed = true;
    PutShort(pValue);
    return new KViconTag(lPosition, pValue);
}

// Starts at block 0, since DropBuffer forgets the current one, and takes the fields in file order.
// mFileProcessorType must be set beforehand, because every word after the first is decoded with
// it.
bool KViconLoaderBase::ReadHeader(FILE* pStream) {
    mStream = pStream;
    DropBuffer();
    if (!mStream) return false;
    // Word 1 is the same in every layout: the block number, then the key.
    int lType = mFileProcessorType;
    mFileProcessorType = eDec;
    unsigned short lWord1 = 0;
    bool lOk = GetShort(lWord1);
    mFileProcessorType = lType;
    if (!lOk || (lWord1 >> 12) != 0x5) return false;
    mParameterBlock = lWord1 & 0x0FFF;

    unsigned short lWords[5];
    for (unsigned short& lWord : lWords) {
        if (!GetShort(lWord)) return false;
    }
    mPointCount = lWords[0];
    mAnalogCount = lWords[1];
    mFirstFrame = lWords[2];
    mLastFrame = lWords[3];
    mMaxGap = lWords[4];

    float lScale;
    unsigned short lDataStart, lAnalogSamples;
    float lRate;
    if (!GetFloat(lScale) || !GetShort(lDataStart) || !GetShort(lAnalogSamples) || !GetFloat(lRate)) return false;
    // A negative scale marks float records and is kept; a NaN is replaced.
    mScale = (lScale < 0.0f || (lScale > 0.001f && lScale < 1000.0f)) ? lScale : kDefaultScale;
    mDataStart = lDataStart;
    mAnalogSamples = lAnalogSamples;
    // 1000 itself is kept: it is a frame rate of this system's own.
    mFrameRate = (lRate > 0.001f && lRate <= 1000.0f) ? lRate : kDefaultRate;

    unsigned short lLabelKey, lEventCount;
    // The two words lie at bytes 298 and 300. Their values are not kept, but a file too short to
    // hold them is refused.
    return SkipBytes(274) && GetShort(lLabelKey) && GetShort(lEventCount);
}

// Writes the layout ReadHeader expects, from the stream's current position and without seeking.
// The single results are ignored because mWriteFailed gathers them.
bool KViconLoaderBase::WriteHeader(FILE* pStream) {
    mStream = pStream;
    mStreamOffset = -1;
    delete mHeaderTag;
    mHeaderTag = PutShortTag(0x5002);
    PutShort(static_cast<unsigned short>(mPointCount));
    PutShort(static_cast<unsigned short>(mAnalogCount));
    PutShort(static_cast<unsigned short>(mFirstFrame));
    PutShort(static_cast<unsigned short>(mLastFrame));
    PutShort(static_cast<unsigned short>(mMaxGap));
    PutFloat(mScale);
    delete mDataStartTag;
    // The 10 holds the place of the first data block until the tag is used to patch it.
    mDataStartTag = PutShortTag(10);
    PutShort(static_cast<unsigned short>(mAnalogSamples));
    PutFloat(mFrameRate);
    PadChar(0, 274);
    PutShort(static_cast<unsigned short>(12345));
    PutShort(static_cast<unsigned short>(0));
    return !mWriteFailed;
}

KViconParameter* KViconLoaderBase::GetParameter() {
    signed char lNameLength, lId;
    // A zero length, a zero id or the end of the data ends the list. Both bytes are signed and a
    // negative one is passed on as it is. The caller owns the result.
    if (!GetChar(lNameLength) || lNameLength == 0 || !GetChar(lId) || lId == 0) return nullptr;
    return new KViconParameter(*this, lNameLength, lId);
}

bool KViconLoaderBase::WriteParametersBase() {
    // The last byte is the one from which GetFileProcessorType subtracts 83, and it must agree
    // with the DEC layout PutShort and PutFloat produce.
    unsigned char const lSection[4] = {1, 0x50, 8, 83 + eDec};
    bool lOk = PutBytes(lSection, 4);

    char lPoint[] = "POINT";
    // The group is written with id -1, and its parameters below carry the matching positive id, 1.
    lOk = KViconParameter(lPoint, -1, 0, nullptr, nullptr).Write(*this) && lOk;

    auto lWriteValue = [this, &lOk](char const* pName, KViconArray& pValue) {
        // Write stands before lOk in the condition, so the remaining parameters are still written
        // after one fails.
        lOk = KViconParameter(const_cast<char*>(pName), 1, 0, nullptr, &pValue).Write(*this) && lOk;
    };
    KViconArray lUsed(KViconArray::kTypeUInt16, 1, 1);
    lUsed = static_cast<unsigned short>(mPointCount);
    lWriteValue("USED", lUsed);

    // FRAMES is a 16-bit count; a take of 65536 frames stores it as a float.
    int64_t lFrames = static_cast<int64_t>(mLastFrame) - mFirstFrame + 1;
    // A last frame more than one below the first would give a negative count.
    if (lFrames < 0) lFrames = 0;
    if (lFrames <= 0xFFFF) {
        KViconArray lValue(KViconArray::kTypeUInt16, 1, 1);
        lValue = static_cast<unsigned short>(lFrames);
        lWriteValue("FRAMES", lValue);
    } else {
        KViconArray lValue(KViconArray::kTypeFloat, 1, 1);
        lValue = static_cast<float>(lFrames);
        lWriteValue("FRAMES", lValue);
    }

    // Patched with header word 9 once the data start is known.
    char lDataStart[] = "DATA_START";
    delete mParamDataStartTag;
    mParamDataStartTag =
        KViconParameter(lDataStart, 1, 0, nullptr, nullptr).WriteTag(*this, static_cast<short>(mDataStart));
    if (!mParamDataStartTag) lOk = false;

    KViconArray lScale(KViconArray::kTypeFloat, 1, 1);
    lScale = mScale;
    lWriteValue("SCALE", lScale);
    KViconArray lRate(KViconArray::kTypeFloat, 1, 1);
    lRate = mFrameRate;
    lWriteValue("RATE", lRate);

    char lXScreen[2] = {'+', 'X'};
    // The array only wraps the local characters, which must therefore outlive the write. Its size
    // of 2 does the work of a terminator.
    KViconArray lX(lXScreen, KViconArray::kTypeChar, 1, 2);
    lWriteValue("X_SCREEN", lX);
    char lYScreen[2] = {'+', 'Z'};
    KViconArray lY(lYScreen, KViconArray::kTypeChar, 1, 2);
    lWriteValue("Y_SCREEN", lY);
    char lUnitsText[4] = {'m', 'm', ' ', ' '};
    KViconArray lUnits(lUnitsText, KViconArray::kTypeChar, 1, 4);
    lWriteValue("UNITS", lUnits);
    return lOk && !mWriteFailed;
}

void KViconLoaderBase::ConvertShort(int pFrom, int pTo, short* pValue) {
    // Intel and DEC order the two bytes alike, so only a change to or from MIPS swaps them.
    if (pFrom != pTo && (pFrom == eMips || pTo == eMips)) {
        uint16_t lBits = static_cast<uint16_t>(*pValue);
        *pValue = static_cast<short>(static_cast<uint16_t>((lBits >> 8) | (lBits << 8)));
    }
}

void KViconLoaderBase::ConvertUShort(int pFrom, int pTo, unsigned short* pValue) {
    if (pFrom != pTo && (pFrom == eMips || pTo == eMips)) {
        *pValue = static_cast<unsigned short>((*pValue >> 8) | (*pValue << 8));
    }
}

// Works on the bits of the canonical word, in which DEC's exponent is two higher than IEEE's for
// the same number: 129 against 127 for 1.0. Between Intel and MIPS the three fields pass unchanged
// and only the bytes are reordered.
void KViconLoaderBase::ConvertFloat(int pFrom, int pTo, float* pValue) {
    if (pFrom == pTo || !IsProcessorType(pFrom) || !IsProcessorType(pTo)) return;
    uint32_t lWord = CanonicalWord(pFrom, LoadLittleEndian(pValue));
    uint32_t lSign = lWord & 0x80000000u;
    int lExponent = static_cast<int>((lWord >> 23) & 0xFF);
    uint32_t lMantissa = lWord & 0x007FFFFFu;
    if (pFrom == eDec) {
        // DEC holds no denormals: exponent 0 is a zero, and 1 or 2 fall
        // below the smallest normal IEEE value.
        lExponent -= 2;
        if (lExponent <= 0) {
            lExponent = 0;
            lMantissa = 0;
        }
    }
    if (pTo == eDec) {
        if (lExponent == 0) {
            // A zero, or an IEEE denormal: below DEC's range. DEC has a
            // single zero.
            lSign = lMantissa = 0;
        } else {
            lExponent += 2;
            // An exponent of 253 becomes 255 and still fits; 254, for values from 2^127 up, does
            // not and is held at the largest DEC magnitude with its sign.
            // KViconDataRecord::IsWritable refuses such coordinates before they get here.
            if (lExponent > 0xFF) {
                lExponent = 0xFF;  // infinities, NaNs and the top binade
                lMantissa = 0x007FFFFFu;
            }
        }
    }
    lWord = lSign | (static_cast<uint32_t>(lExponent) << 23) | lMantissa;
    StoreLittleEndian(pValue, LayoutWord(pTo, lWord));
}

}  // namespace vynsdk_400
