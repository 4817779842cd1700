// KViconLoaderBase: the binary layer of C3D files. It reads through a
// one-block buffer (512 bytes) and writes straight to the stream; it knows
// the header block, the parameter section (groups and parameters with typed
// n-dimensional values, KViconParameter) and the point records
// (KViconDataRecord), and converts 16-bit integers and 32-bit floats between
// the three processor layouts a file may use. Reading converts the file's
// layout to the host's (Intel); writing always produces the DEC layout.
//
// Every read fails once the end of the file is met, until a block is read
// again through Goto. Writes note a failure (a short write, a failed seek)
// that WriteFailed reports; they go on being attempted.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vynsdk_400 {

class KViconParameter;
class KViconTag;

class KViconLoaderBase {
public:
    enum EProcessorType { eIntel = 1, eDec = 2, eMips = 3 };
    enum { kBlockSize = 512 };
    // The header's replacements for a scale out of (0.001, 1000) and a rate
    // out of (0.001, 1000].
    static float const kDefaultScale;  // 0.1449 (bits 0x3E1460AA)
    static float const kDefaultRate;   // 30

    KViconLoaderBase();
    virtual ~KViconLoaderBase();

    // The processor type the file declares: the fourth byte of its
    // parameter section (at the block that header word 1 names) minus 83.
    // The stream is left at the start of the file. 0 when the byte cannot
    // be read.
    static int GetFileProcessorType(FILE* pStream);

    // Makes block pBlock (from 0) the buffered one, its first byte next.
    // False, with the end flag set, when the block cannot be sought or holds
    // nothing.
    bool Goto(int pBlock, int pWhence);
    bool Seek(int64_t pOffset, int pWhence);
    int64_t Tell();

    // Reads in the file's layout, converted to the host's.
    bool GetChar(char& pValue);
    bool GetChar(signed char& pValue);
    bool GetChar(unsigned char& pValue);
    bool GetShort(short& pValue);
    bool GetShort(unsigned short& pValue);
    bool GetFloat(float& pValue);
    // Up to pCount characters (fewer when a read fails), then a terminator:
    // pOut holds pCount + 1. The count read.
    int GetString(char* pOut, int pCount);
    bool SkipChar();
    bool SkipShort();
    bool SkipFloat();
    // The count skipped.
    int SkipString(int pCount);
    // Skips pCount bytes block by block; false when the file ends first.
    bool SkipBytes(int64_t pCount);
    static void FillVariable(void* pTo, void const* pFrom, int pCount);
    // Ends the reading: every read fails until the next Goto.
    void SetEnd() { mEnd = true; }
    bool IsEnd() const { return mEnd; }
    // Parameter values left empty because their record could not hold them.
    void NoteDroppedValue() { ++mDroppedRecordValues; }
    int GetDroppedRecordValues() const { return mDroppedRecordValues; }
    void ClearDroppedRecordValues() { mDroppedRecordValues = 0; }

    // Writes, 16-bit values little-endian, floats in the DEC layout.
    bool PutChar(char pValue);
    bool PutChar(signed char pValue);
    bool PutChar(unsigned char pValue);
    bool PutString(char const* pText, int pCount);
    bool PutShort(short pValue);
    bool PutShort(unsigned short pValue);
    bool PutFloat(float pValue);
    bool PadChar(char pValue, int64_t pCount);
    // Writes the value and returns a tag for its position; the caller owns it.
    KViconTag* PutShortTag(unsigned short pValue);
    bool WriteFailed() const { return mWriteFailed; }

    // Reads the header block from the start of the file (any number of
    // times). False on a failed read or a word 1 without the 0x5 key.
    bool ReadHeader(FILE* pStream);
    // Writes the 302 bytes of the header from the fields; the caller pads
    // the block and resolves the tags.
    bool WriteHeader(FILE* pStream);

    // The next record of the parameter section, null at its end (a zero
    // name length or id, or nothing left to read); the caller owns it.
    KViconParameter* GetParameter();
    // The section header, the POINT group and its parameters USED, FRAMES,
    // DATA_START (tagged, so it is patched with word 9), SCALE, RATE,
    // X_SCREEN, Y_SCREEN and UNITS.
    bool WriteParametersBase();

    static void ConvertShort(int pFrom, int pTo, short* pValue);
    static void ConvertUShort(int pFrom, int pTo, unsigned short* pValue);
    // Between the single-precision layouts: Intel (IEEE, little-endian),
    // MIPS (IEEE, big-endian) and DEC (the halves of Intel swapped, the
    // exponent 2 higher). A zero stays a zero; a value below DEC's range
    // becomes 0 and one above it the largest DEC magnitude.
    static void ConvertFloat(int pFrom, int pTo, float* pValue);

    // ---- Fields
    FILE* GetStream() const { return mStream; }
    int GetParameterBlock() const { return mParameterBlock; }
    int GetPointCount() const { return mPointCount; }
    int GetAnalogCount() const { return mAnalogCount; }
    int GetFirstFrame() const { return mFirstFrame; }
    int GetLastFrame() const { return mLastFrame; }
    int GetMaxGap() const { return mMaxGap; }
    float GetScale() const { return mScale; }
    int GetDataStart() const { return mDataStart; }
    int GetAnalogSamples() const { return mAnalogSamples; }
    float GetFrameRate() const { return mFrameRate; }
    int GetPointGroupId() const { return mPointGroupId; }
    bool GetUsesPrefixes() const { return mUsesPrefixes; }
    double GetUnitFactor() const { return mUnitFactor; }
    int GetAxis(int pIndex) const { return mAxisMap[pIndex]; }
    int GetFileProcessorType() const { return mFileProcessorType; }
    void SetFileProcessorType(int pType) { mFileProcessorType = pType; }
    int GetHostProcessorType() const { return mHostProcessorType; }

protected:
    bool ReadBytes(unsigned char* pOut, int pCount);
    bool PutBytes(void const* pBytes, size_t pCount);
    void DropBuffer();

    FILE* mStream;  // not owned
    unsigned char mBuffer[kBlockSize];
    int32_t mPosition;     // next byte within the buffered block
    int32_t mCount;        // bytes in the buffered block
    int32_t mBlock;        // buffered block, from 0; -1 when none
    int64_t mStreamOffset; // where the stream stands after the last block read; -1 unknown
    bool mEnd;
    bool mWriteFailed;
    int32_t mDroppedRecordValues;

    int32_t mParameterBlock;  // from 1
    int32_t mPointCount;
    int32_t mAnalogCount;
    int32_t mFirstFrame;
    int32_t mLastFrame;
    int32_t mMaxGap;
    float mScale;  // negative: float point records
    int32_t mDataStart;  // from 1
    int32_t mAnalogSamples;
    float mFrameRate;

    int32_t mPointGroupId;
    bool mUsesPrefixes;
    double mUnitFactor;  // file units to centimetres
    int32_t mAxisMap[3];
    int32_t mFileProcessorType;
    int32_t mHostProcessorType;

    KViconTag* mHeaderTag;           // owned
    KViconTag* mDataStartTag;        // owned
    KViconTag* mParamDataStartTag;   // owned: POINT:DATA_START

private:
    KViconLoaderBase(KViconLoaderBase const&) = delete;
    KViconLoaderBase& operator=(KViconLoaderBase const&) = delete;
};

}  // namespace vynsdk_400
