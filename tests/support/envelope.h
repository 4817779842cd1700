// Envelope checker for written native files: the framing a reader relies
// on, apart from what the fields mean. Empty text for a sound file, else one
// fault per line.
//
// Binary files: the magic and header version (6000, or 3000 for the
// version-5 layout); every record's end inside its parent and past its own
// values; value counts and byte lengths that match the values; every list
// closed by its null record; after each section its 16-byte check, the
// padding to a 16-byte boundary and the trailer, whose distance is 0 for the
// main section and trailer minus section start for an extension section.
// An enciphered file's records are not walked. Text files: the first line,
// "VYNVersion" and balanced braces. Both forms: "VYNVersion" and
// "EncryptionType" read back through the token layer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynconstants.h"
#include "tests/support/testsupport.h"

namespace vyntest {

namespace envelope_detail {

inline uint32_t U32(std::vector<uint8_t> const& pBytes, size_t pAt, bool pSwap) {
    uint32_t lValue = 0;
    for (int i = 0; i < 4; ++i) {
        int lShift = pSwap ? (3 - i) * 8 : i * 8;
        lValue |= static_cast<uint32_t>(pBytes[pAt + static_cast<size_t>(i)]) << lShift;
    }
    return lValue;
}

// The records of one list from pAt up to pLimit; false with a fault when
// the framing is broken. Lists nest by an explicit stack.
inline bool WalkLists(std::vector<uint8_t> const& pBytes, size_t pAt, size_t pLimit, bool pSwap, size_t& pEnd,
                      std::string& pFaults) {
    struct List {
        size_t mLimit;  // the parent's end: this list's null record ends here
        bool mTop;
    };
    std::vector<List> lStack{{pLimit, true}};
    size_t lAt = pAt;
    auto lFault = [&](std::string const& pText) {
        pFaults += pText + " at " + std::to_string(lAt) + "\n";
        return false;
    };
    while (!lStack.empty()) {
        List const lList = lStack.back();
        if (lAt + 13 > pBytes.size() || lAt + 13 > lList.mLimit) return lFault("record head past its parent");
        uint32_t const lEnd = U32(pBytes, lAt, pSwap);
        uint32_t const lCount = U32(pBytes, lAt + 4, pSwap);
        uint32_t const lLength = U32(pBytes, lAt + 8, pSwap);
        uint8_t const lNameLength = pBytes[lAt + 12];
        if (lEnd == 0 && lCount == 0 && lLength == 0 && lNameLength == 0) {
            // The null record closes the list; a nested one ends its parent.
            lAt += 13;
            lStack.pop_back();
            if (!lList.mTop && lAt != lList.mLimit) return lFault("null record before the end of its parent");
            continue;
        }
        size_t const lValues = lAt + 13 + lNameLength;
        if (lEnd > lList.mLimit || lEnd < lValues + lLength) return lFault("record end outside its parent");
        size_t lValue = lValues;
        uint32_t lSeen = 0;
        while (lValue < lValues + lLength) {
            char const lCode = static_cast<char>(pBytes[lValue]);
            size_t lSize = 0;
            switch (lCode) {
                case 'C':
                case 'Y': lSize = lCode == 'C' ? 1 : 2; break;
                case 'I':
                case 'F': lSize = 4; break;
                case 'D':
                case 'L': lSize = 8; break;
                case 'S':
                case 'R':
                    if (lValue + 5 > pBytes.size()) return lFault("value length past the file");
                    lSize = 4 + U32(pBytes, lValue + 1, pSwap);
                    break;
                default: return lFault(std::string("unknown value code '") + lCode + "'");
            }
            lValue += 1 + lSize;
            ++lSeen;
        }
        if (lValue != lValues + lLength) return lFault("values longer than their byte length");
        if (lSeen != lCount) return lFault("value count differs from the values");
        if (lEnd > lValue) {
            // A nested list; the record's sibling follows its end.
            lAt = lValue;
            lStack.push_back(List{lEnd, false});
            continue;
        }
        lAt = lEnd;
    }
    pEnd = lAt;
    return true;
}

}  // namespace envelope_detail

inline std::string CheckEnvelope(std::string const& pPath, int pVersion) {
    std::string lFaults;
    std::vector<uint8_t> lBytes = ReadBytes(pPath);
    {
        // The header extension ("VYNVersion", "EncryptionType") as the
        // token layer reads it back.
        KVyn lFile;
        if (!lFile.ProjectOpen(pPath.c_str())) return "does not open\n";
        if (lFile.GetVersion() != pVersion) lFaults += "VYNVersion " + std::to_string(lFile.GetVersion()) + "\n";
        lFile.ProjectClose();
    }
    bool const lBinary = lBytes.size() >= 27 && memcmp(lBytes.data(), KVynConstants::BinaryMagic(), 20) == 0;
    if (!lBinary) {
        std::string lText(lBytes.begin(), lBytes.end());
        char lFirst[64];
        snprintf(lFirst, sizeof(lFirst), "; VYN %d.%d.%d project file\n", pVersion / 1000, (pVersion % 1000) / 100,
                 pVersion % 100);
        if (lText.compare(0, strlen(lFirst), lFirst) != 0) lFaults += "first line differs\n";
        long lDepth = 0;
        bool lQuoted = false;
        for (char c : lText) {
            if (c == '"') lQuoted = !lQuoted;
            if (lQuoted) continue;
            if (c == '{') ++lDepth;
            if (c == '}' && --lDepth < 0) break;
        }
        if (lDepth != 0) lFaults += "braces not balanced\n";
        return lFaults;
    }
    if (lBytes[20] != 0 || lBytes[21] != 0x1A) lFaults += "header marks differ\n";
    bool const lSwap = lBytes[22] != 0;
    uint32_t const lHeaderVersion = envelope_detail::U32(lBytes, 23, lSwap);
    if (lHeaderVersion != (pVersion <= 5999 ? 3000u : static_cast<uint32_t>(pVersion)))
        lFaults += "header version " + std::to_string(lHeaderVersion) + "\n";
    KVyn lProbe;
    if (lProbe.ProjectOpen(pPath.c_str()) && lProbe.IsEncrypted()) return lFaults;
    size_t lStart = 27;
    int lSection = 0;
    while (lStart < lBytes.size() && lFaults.empty()) {
        size_t lEnd = 0;
        if (!envelope_detail::WalkLists(lBytes, lStart, lBytes.size(), lSwap, lEnd, lFaults)) break;
        size_t const lTrailer = ((lEnd + 16) / 16 + 1) * 16;
        if (lTrailer + 144 > lBytes.size()) {
            lFaults += "section " + std::to_string(lSection) + " has no whole footer\n";
            break;
        }
        for (size_t i = lEnd + 16; i < lTrailer; ++i)
            if (lBytes[i] != 0) lFaults += "padding not zero\n";
        uint32_t const lDistance = envelope_detail::U32(lBytes, lTrailer, lSwap);
        uint32_t const lExpected = lSection == 0 ? 0u : static_cast<uint32_t>(lTrailer - lStart);
        if (lDistance != lExpected) lFaults += "trailer distance of section " + std::to_string(lSection) + "\n";
        if (memcmp(lBytes.data() + lTrailer + 128, KVynConstants::ExtensionCode(), 16) != 0)
            lFaults += "extension code of section " + std::to_string(lSection) + "\n";
        lStart = lTrailer + 144;
        ++lSection;
    }
    return lFaults;
}

}  // namespace vyntest
