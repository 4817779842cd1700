// Builds C3D files byte by byte for the tests, in any of the three
// processor layouts, with its own encoding of the numbers (not the
// library's), so the reader is checked against the layouts themselves.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vyntest {

class C3dBuilder {
public:
    enum { kIntel = 1, kDec = 2, kMips = 3 };

    explicit C3dBuilder(int pProcessor = kIntel) : mProcessor(pProcessor) {}

    // ---- Numbers in the file's layout
    static void Short(std::vector<uint8_t>& pOut, int pProcessor, int pValue) {
        uint16_t lBits = static_cast<uint16_t>(pValue);
        if (pProcessor == kMips) {
            pOut.push_back(static_cast<uint8_t>(lBits >> 8));
            pOut.push_back(static_cast<uint8_t>(lBits));
        } else {
            pOut.push_back(static_cast<uint8_t>(lBits));
            pOut.push_back(static_cast<uint8_t>(lBits >> 8));
        }
    }
    // The four bytes of a float: Intel little-endian IEEE, MIPS big-endian
    // IEEE, DEC the 16-bit halves of Intel swapped with the exponent 2
    // higher (a zero all zero bytes).
    static std::vector<uint8_t> FloatBytes(int pProcessor, float pValue) {
        uint32_t lBits;
        memcpy(&lBits, &pValue, 4);
        uint8_t b[4] = {static_cast<uint8_t>(lBits), static_cast<uint8_t>(lBits >> 8), static_cast<uint8_t>(lBits >> 16),
                        static_cast<uint8_t>(lBits >> 24)};
        if (pProcessor == kMips) return {b[3], b[2], b[1], b[0]};
        if (pProcessor == kDec) {
            if ((lBits & 0x7F800000u) == 0) return {0, 0, 0, 0};
            lBits += 2u << 23;
            uint8_t d[4] = {static_cast<uint8_t>(lBits), static_cast<uint8_t>(lBits >> 8),
                            static_cast<uint8_t>(lBits >> 16), static_cast<uint8_t>(lBits >> 24)};
            return {d[2], d[3], d[0], d[1]};
        }
        return {b[0], b[1], b[2], b[3]};
    }
    static void Float(std::vector<uint8_t>& pOut, int pProcessor, float pValue) {
        std::vector<uint8_t> lBytes = FloatBytes(pProcessor, pValue);
        pOut.insert(pOut.end(), lBytes.begin(), lBytes.end());
    }

    // ---- Header fields
    int mPointCount = 1;
    int mAnalogCount = 0;
    int mFirstFrame = 1;
    int mLastFrame = 1;
    float mScale = -1.0f;
    float mRate = 100.0f;
    int mParameterBlock = 2;
    int mDataStart = 0;   // 0: the block after the parameters
    int mKey = 0x50;      // byte 1 of word 1
    int mProcessorByte = -1;  // -1: 83 + the processor
    int mPatchDataStartWord = -1;  // header word 9 as given, the layout unchanged

    // ---- Parameter records, in order
    void Group(char const* pName, int pId) { Record(pName, static_cast<int8_t>(-pId), {}, ""); }
    // A matrix of characters: rows padded with blanks to pRowLength (the
    // longest when -1); a single row of one dimension when pOneDimension.
    void Chars(char const* pName, int pGroup, std::vector<std::string> const& pRows, int pRowLength = -1,
               bool pOneDimension = false) {
        size_t lLength = 0;
        for (std::string const& lRow : pRows) lLength = lRow.size() > lLength ? lRow.size() : lLength;
        if (pRowLength >= 0) lLength = static_cast<size_t>(pRowLength);
        std::vector<uint8_t> lValue = {0xFF};
        if (pOneDimension) {
            lValue.push_back(1);
            lValue.push_back(static_cast<uint8_t>(lLength));
        } else {
            lValue.push_back(2);
            lValue.push_back(static_cast<uint8_t>(lLength));
            lValue.push_back(static_cast<uint8_t>(pRows.size()));
        }
        for (std::string lRow : pRows) {
            lRow.resize(lLength, ' ');
            lValue.insert(lValue.end(), lRow.begin(), lRow.end());
        }
        Record(pName, static_cast<int8_t>(pGroup), lValue, "");
    }
    void Shorts(char const* pName, int pGroup, std::vector<int> const& pValues) {
        std::vector<uint8_t> lValue = {2};
        if (pValues.size() == 1) {
            lValue.push_back(0);
        } else {
            lValue.push_back(1);
            lValue.push_back(static_cast<uint8_t>(pValues.size()));
        }
        for (int v : pValues) Short(lValue, mProcessor, v);
        Record(pName, static_cast<int8_t>(pGroup), lValue, "");
    }
    void Floats(char const* pName, int pGroup, std::vector<float> const& pValues) {
        std::vector<uint8_t> lValue = {4, 1, static_cast<uint8_t>(pValues.size())};
        for (float v : pValues) Float(lValue, mProcessor, v);
        Record(pName, static_cast<int8_t>(pGroup), lValue, "");
    }
    // A record of the given value bytes and description; pNext overrides
    // the length word when not -1.
    void Record(char const* pName, int8_t pId, std::vector<uint8_t> const& pValue, std::string const& pDescription,
                int pNext = -1, int pNameLength = 0) {
        std::vector<uint8_t>& lOut = mParameters;
        int lLength = pNameLength ? pNameLength : static_cast<int>(strlen(pName));
        lOut.push_back(static_cast<uint8_t>(lLength));
        lOut.push_back(static_cast<uint8_t>(pId));
        for (int i = 0; i < (lLength < 0 ? -lLength : lLength); ++i) lOut.push_back(static_cast<uint8_t>(pName[i]));
        int lNext = 2 + static_cast<int>(pValue.size()) + 1 + static_cast<int>(pDescription.size());
        Short(lOut, mProcessor, pNext >= 0 ? pNext : lNext);
        lOut.insert(lOut.end(), pValue.begin(), pValue.end());
        lOut.push_back(static_cast<uint8_t>(pDescription.size()));
        lOut.insert(lOut.end(), pDescription.begin(), pDescription.end());
    }
    void RawParameters(std::vector<uint8_t> const& pBytes) { mParameters.insert(mParameters.end(), pBytes.begin(), pBytes.end()); }

    // ---- Frames: one point record (float form when the scale is negative:
    // x, y, z, w; integer form: x, y, z as 16-bit, w as the camera byte)
    void Point(float pX, float pY, float pZ, float pW) {
        if (mScale < 0) {
            for (float v : {pX, pY, pZ, pW}) Float(mData, mProcessor, v);
        } else {
            for (float v : {pX, pY, pZ}) Short(mData, mProcessor, static_cast<int>(v));
            mData.push_back(0);
            mData.push_back(static_cast<uint8_t>(static_cast<int>(pW)));
        }
    }
    void DataBytes(std::vector<uint8_t> const& pBytes) { mData.insert(mData.end(), pBytes.begin(), pBytes.end()); }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> lOut;
        lOut.push_back(static_cast<uint8_t>(mParameterBlock));
        lOut.push_back(static_cast<uint8_t>(mKey));
        for (int v : {mPointCount, mAnalogCount, mFirstFrame, mLastFrame, 0}) Short(lOut, mProcessor, v);
        Float(lOut, mProcessor, mScale);
        std::vector<uint8_t> lParameters = {1, 0x50, 0, static_cast<uint8_t>(mProcessorByte >= 0 ? mProcessorByte : 83 + mProcessor)};
        lParameters.insert(lParameters.end(), mParameters.begin(), mParameters.end());
        lParameters.push_back(0);
        lParameters.push_back(0);
        size_t lBlocks = (lParameters.size() + 511) / 512;
        lParameters[2] = static_cast<uint8_t>(lBlocks);
        lParameters.resize(lBlocks * 512, 0);
        bool const lHasParameters = mParameterBlock >= 2;
        int lDataStart = mDataStart ? mDataStart : (lHasParameters ? mParameterBlock + static_cast<int>(lBlocks) : 2);
        Short(lOut, mProcessor, lDataStart);
        Short(lOut, mProcessor, 1);
        Float(lOut, mProcessor, mRate);
        lOut.resize(298, 0);
        Short(lOut, mProcessor, 12345);
        Short(lOut, mProcessor, 0);
        lOut.resize(512, 0);
        if (lHasParameters) {
            lOut.resize(static_cast<size_t>(mParameterBlock - 1) * 512, 0);
            lOut.insert(lOut.end(), lParameters.begin(), lParameters.end());
        }
        if (lDataStart >= 2) {
            lOut.resize(static_cast<size_t>(lDataStart - 1) * 512, 0);
            lOut.insert(lOut.end(), mData.begin(), mData.end());
        }
        if (mPatchDataStartWord >= 0) {
            std::vector<uint8_t> lWord;
            Short(lWord, mProcessor, mPatchDataStartWord);
            lOut[16] = lWord[0];
            lOut[17] = lWord[1];
        }
        return lOut;
    }

    int mProcessor;
    std::vector<uint8_t> mParameters;
    std::vector<uint8_t> mData;
};

}  // namespace vyntest
