// Hand-made little-endian TIFF files for the image converter's tests: any
// tag may be left out, repeated in value or given a wrong value, which a
// TIFF writer would not allow.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace tifftest {

// Tag -> values. 256, 257, 273, 278 and 279 are stored as LONG, the rest as SHORT.
using Tags = std::map<uint16_t, std::vector<uint32_t>>;
using Bytes = std::vector<uint8_t>;

// Describes an uncompressed image with 8 bits per sample and the samples of a pixel stored
// together. The tags for strip offsets and byte counts are absent, so BuildTiff fills them in. A
// test can change or erase entries of the returned map before it builds the file.
inline Tags ImageTags(uint32_t pWidth, uint32_t pHeight, uint16_t pSamples, uint16_t pPhotometric,
                      uint32_t pRowsPerStrip) {
    Tags lTags;
    lTags[256] = {pWidth};
    lTags[257] = {pHeight};
    // One value per sample, so three samples take 6 bytes and BuildTiff has to store them outside
    // the directory entry.
    lTags[258] = std::vector<uint32_t>(pSamples, 8);
    lTags[259] = {1};
    lTags[262] = {pPhotometric};
    lTags[277] = {pSamples};
    lTags[278] = {pRowsPerStrip};
    lTags[284] = {1};
    if (pSamples == 4) lTags[338] = {1};
    return lTags;
}

// Rows of pRowBytes cut into strips of pRowsPerStrip rows.
inline std::vector<Bytes> Strips(Bytes const& pData, size_t pRowBytes, uint32_t pRowsPerStrip) {
    std::vector<Bytes> lStrips;
    // Must not be zero, or the loop below would never advance. The last strip may be shorter: 10
    // rows at 4 per strip give strips of 4, 4 and 2 rows. Empty data gives no strips.
    size_t lStripBytes = pRowBytes * pRowsPerStrip;
    for (size_t lAt = 0; lAt < pData.size(); lAt += lStripBytes) {
        size_t lEnd = lAt + lStripBytes < pData.size() ? lAt + lStripBytes : pData.size();
        lStrips.emplace_back(pData.begin() + static_cast<long>(lAt), pData.begin() + static_cast<long>(lEnd));
    }
    return lStrips;
}

// Header, the one directory, its out-of-line values, then the strips.
// StripOffsets and StripByteCounts are filled in unless pTags has them.
inline Bytes BuildTiff(Tags pTags, std::vector<Bytes> const& pStrips) {
    auto lPut16 = [](Bytes& pOut, size_t pAt, uint32_t pValue) {
        pOut[pAt] = static_cast<uint8_t>(pValue);
        pOut[pAt + 1] = static_cast<uint8_t>(pValue >> 8);
    };
    auto lPut32 = [](Bytes& pOut, size_t pAt, uint32_t pValue) {
        for (int i = 0; i < 4; ++i) pOut[pAt + static_cast<size_t>(i)] = static_cast<uint8_t>(pValue >> (8 * i));
    };
    auto lIsLong = [](uint16_t pTag) { return pTag == 256 || pTag == 257 || pTag == 273 || pTag == 278 || pTag == 279; };

    // Recorded before the map is touched, because filling in the tags below would make both look
    // as if the caller had given them.
    bool lOwnOffsets = !pTags.count(273), lOwnCounts = !pTags.count(279);
    uint32_t const lStripCount = static_cast<uint32_t>(pStrips.size());
    // Zeros hold the place for now. The offsets depend on the size of the directory, which in turn
    // depends on this tag and its number of values being there.
    if (lOwnOffsets) pTags[273] = std::vector<uint32_t>(lStripCount, 0);
    if (lOwnCounts) {
        pTags[279].clear();
        for (Bytes const& lStrip : pStrips) pTags[279].push_back(static_cast<uint32_t>(lStrip.size()));
    }
    size_t const lIfdAt = 8;
    // A 2-byte entry count, 12 bytes per entry and a 4-byte link to the next directory. Ten tags
    // give 2 + 120 + 4 = 126 bytes, so out-of-line values start at 134.
    size_t const lIfdBytes = 2 + 12 * pTags.size() + 4;
    // Out-of-line values, in tag order.
    size_t lExtraAt = lIfdAt + lIfdBytes;
    std::map<uint16_t, size_t> lExtraOffset;
    for (auto const& lTag : pTags) {
        size_t lBytes = lTag.second.size() * (lIsLong(lTag.first) ? 4 : 2);
        // Up to 4 bytes fit in the entry itself: two SHORTs stay inline, three go out of line.
        if (lBytes > 4) {
            lExtraOffset[lTag.first] = lExtraAt;
            lExtraAt += lBytes;
        }
    }
    size_t lDataAt = lExtraAt;
    if (lOwnOffsets) {
        size_t lAt = lDataAt;
        for (uint32_t i = 0; i < lStripCount; ++i) {
            pTags[273][i] = static_cast<uint32_t>(lAt);
            lAt += pStrips[i].size();
        }
    }
    Bytes lOut(lDataAt, 0);
    lOut[0] = 'I';
    lOut[1] = 'I';
    lPut16(lOut, 2, 42);
    lPut32(lOut, 4, static_cast<uint32_t>(lIfdAt));
    lPut16(lOut, lIfdAt, static_cast<uint32_t>(pTags.size()));
    size_t lEntryAt = lIfdAt + 2;
    // TIFF wants directory entries in ascending tag order, which iterating the map provides.
    for (auto const& lTag : pTags) {
        bool lLong = lIsLong(lTag.first);
        lPut16(lOut, lEntryAt, lTag.first);
        lPut16(lOut, lEntryAt + 2, lLong ? 4 : 3);
        lPut32(lOut, lEntryAt + 4, static_cast<uint32_t>(lTag.second.size()));
        size_t lValueAt = lEntryAt + 8;
        auto lExtra = lExtraOffset.find(lTag.first);
        // With out-of-line values the entry's last field holds their offset and writing moves
        // there. Otherwise the values go straight into the field, and unused bytes keep the zeros
        // from the initial fill.
        if (lExtra != lExtraOffset.end()) {
            lPut32(lOut, lValueAt, static_cast<uint32_t>(lExtra->second));
            lValueAt = lExtra->second;
        }
        for (uint32_t lValue : lTag.second) {
            if (lLong) {
                lPut32(lOut, lValueAt, lValue);
                lValueAt += 4;
            } else {
                lPut16(lOut, lValueAt, lValue);
                lValueAt += 2;
            }
        }
        lEntryAt += 12;
    }
    // A zero link ends the chain of directories.
    lPut32(lOut, lEntryAt, 0);
    for (Bytes const& lStrip : pStrips) lOut.insert(lOut.end(), lStrip.begin(), lStrip.end());
    return lOut;
}

// Distinct, position-dependent sample values.
inline Bytes Pattern(size_t pCount, uint8_t pSeed) {
    Bytes lBytes(pCount);
    // The value wraps at 256. The shifted term keeps the pattern from repeating there: i = 256
    // gives pSeed + 32, not pSeed again.
    for (size_t i = 0; i < pCount; ++i) lBytes[i] = static_cast<uint8_t>(pSeed + 7 * i + (i >> 3));
    return lBytes;
}

}  // namespace tifftest
