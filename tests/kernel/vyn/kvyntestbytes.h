// Hand-built native binary files for the token layer's tests: records are
// laid out here independently of the writer, in either byte order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynconstants.h"

namespace vyntest {

// Builds a binary file in mBytes by appending, without using the token layer's own writing calls
// for the records. Begin reserves three 32-bit words and writes the name, the value methods append
// data and tally it in the caller's Rec, and End goes back to fill the words in. A nested record
// is begun and ended before its parent's End, with Null closing the nested list. The header has to
// come first, because the stored end offsets are positions in mBytes.
struct VynBytes {
    struct Rec {
        // Kept as an index, not a pointer, because mBytes may reallocate as it grows.
        size_t mStart;
        uint32_t mCount;
        // Bytes of the record's own values including their type codes; the name and nested records
        // are not counted.
        uint32_t mLength;
    };

    explicit VynBytes(bool pBigEndian = false) : mBig(pBigEndian) {}

    void U8(uint8_t pValue) { mBytes.push_back(pValue); }
    void U32(uint32_t pValue) {
        // For 0x01020304 the little-endian form gives 04 03 02 01 and the big-endian form 01 02 03
        // 04.
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(pValue >> (mBig ? 8 * (3 - i) : 8 * i)));
    }
    void U64(uint64_t pValue) {
        for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(pValue >> (mBig ? 8 * (7 - i) : 8 * i)));
    }
    void Raw(void const* pData, size_t pCount) {
        uint8_t const* p = static_cast<uint8_t const*>(pData);
        mBytes.insert(mBytes.end(), p, p + pCount);
    }
    // Overwrites in place and does not grow mBytes, so the four bytes must already be there.
    void Put32At(size_t pPosition, uint32_t pValue) {
        for (int i = 0; i < 4; ++i)
            mBytes[pPosition + i] = static_cast<uint8_t>(pValue >> (mBig ? 8 * (3 - i) : 8 * i));
    }

    void Header(uint32_t pVersion) {
        Raw("Tolvane VYN Binary  ", 20);
        U8(0);
        U8(0x1A);
        U8(mBig ? 1 : 0);
        U32(pVersion);
    }

    Rec Begin(std::string const& pName) {
        Rec lRec{mBytes.size(), 0, 0};
        U32(0);
        U32(0);
        U32(0);
        // The name length is a single byte, so a name must not exceed 255 bytes.
        U8(static_cast<uint8_t>(pName.size()));
        Raw(pName.data(), pName.size());
        return lRec;
    }
    void I(Rec& pRec, int32_t pValue) {
        U8('I');
        U32(static_cast<uint32_t>(pValue));
        pRec.mCount += 1;
        pRec.mLength += 5;
    }
    void D(Rec& pRec, double pValue) {
        uint64_t lBits;
        memcpy(&lBits, &pValue, 8);
        U8('D');
        U64(lBits);
        pRec.mCount += 1;
        pRec.mLength += 9;
    }
    void S(Rec& pRec, std::string const& pText) {
        U8('S');
        U32(static_cast<uint32_t>(pText.size()));
        Raw(pText.data(), pText.size());
        pRec.mCount += 1;
        pRec.mLength += static_cast<uint32_t>(pText.size()) + 5;
    }
    void R(Rec& pRec, void const* pData, uint32_t pCount) {
        U8('R');
        U32(pCount);
        Raw(pData, pCount);
        pRec.mCount += 1;
        pRec.mLength += pCount + 5;
    }
    void End(Rec const& pRec) {
        Put32At(pRec.mStart, static_cast<uint32_t>(mBytes.size()));
        Put32At(pRec.mStart + 4, pRec.mCount);
        Put32At(pRec.mStart + 8, pRec.mLength);
    }
    void Null() {
        // As long as a record with an empty name: three zero words and a zero name length.
        for (int i = 0; i < 13; ++i) U8(0);
    }

    // Header extension naming the version; its end is the main section start.
    void Extension(int32_t pVersion) {
        Rec lExt = Begin("VYNHeaderExtension");
        Rec lHv = Begin("VYNHeaderVersion");
        I(lHv, 1002);
        End(lHv);
        Rec lV = Begin("VYNVersion");
        I(lV, pVersion);
        End(lV);
        Null();
        End(lExt);
    }

    // Section header records of a section written at the given time.
    void SectionHeader(kLocalTime const& pTime) {
        KVyn lVyn;
        lVyn.SetCreationTimeRecord(pTime);
        KString lKey = lVyn.GetMangledCreationTime();
        char lId[16];
        memcpy(lId, KVynConstants::SourceCompanyId(), 16);
        KVyn::EncryptSourceCheck(lId, lKey.ToChars());
        Rec lFileId = Begin("FileId");
        R(lFileId, lId, 16);
        End(lFileId);
        Rec lTime = Begin("CreationTime");
        S(lTime, lVyn.GetCreationTime().ToChars());
        End(lTime);
    }

    // Source check, padding, trailer and marker after a section's null record.
    void Footer(kLocalTime const& pTime, uint32_t pSectionStart, uint32_t pVersion) {
        KVyn lVyn;
        lVyn.SetCreationTimeRecord(pTime);
        char lCheck[16];
        lVyn.CreateSourceCheck(lCheck);
        Raw(lCheck, 16);
        Trailer(pSectionStart, pVersion);
    }
    void Trailer(uint32_t pSectionStart, uint32_t pVersion) {
        // Adds 1 to 16 bytes: a size of 100 gets 12, and an already aligned 96 gets a full 16.
        size_t lPad = 16 - mBytes.size() % 16;
        for (size_t i = 0; i < lPad; ++i) U8(0);
        uint32_t lTrailer = static_cast<uint32_t>(mBytes.size());
        U32(pSectionStart ? lTrailer - pSectionStart : 0);
        U32(pVersion);
        for (int i = 0; i < 120; ++i) U8(0);
        Raw(KVynConstants::ExtensionCode(), 16);
    }

    bool mBig;
    std::vector<uint8_t> mBytes;
};

inline kLocalTime FixedTime() {
    kLocalTime lTime;
    lTime.mYear = 2004;
    lTime.mMonth = 10;
    lTime.mDay = 27;
    lTime.mHour = 13;
    lTime.mMinute = 45;
    lTime.mSecond = 7;
    lTime.mMillisecond = 250;
    return lTime;
}

inline uint32_t Le32(std::vector<uint8_t> const& pBytes, size_t pAt) {
    // Widening before the shift keeps a high byte of 0x80 or more from overflowing a signed int.
    return uint32_t(pBytes[pAt]) | uint32_t(pBytes[pAt + 1]) << 8 | uint32_t(pBytes[pAt + 2]) << 16 |
           uint32_t(pBytes[pAt + 3]) << 24;
}

}  // namespace vyntest
