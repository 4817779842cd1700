// Hand-made native files for the reader tests, written through the token
// layer. The token layer only writes versions 5800 and 6000; any other
// version is the text form's header numbers changed afterwards, the way an
// older producer wrote them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "tests/support/testsupport.h"

namespace vyntest {

using NativeBody = std::function<void(KVyn&)>;

// A copy of pBytes with 1 to pMaxEdits edits in [pFrom, pTo): a random byte,
// or a huge little-endian count (FF FF FF 7F) where a length may stand.
inline std::vector<uint8_t> DamageBetween(std::vector<uint8_t> pBytes, size_t pFrom, size_t pTo,
                                          std::mt19937& pRandom, int pMaxEdits = 6) {
    if (pTo > pBytes.size()) pTo = pBytes.size();
    int const lEdits = 1 + static_cast<int>(pRandom() % static_cast<unsigned>(pMaxEdits));
    for (int e = 0; e < lEdits && pTo > pFrom; ++e) {
        size_t const lAt = pFrom + pRandom() % (pTo - pFrom);
        if (pRandom() % 2) {
            pBytes[lAt] = static_cast<uint8_t>(pRandom());
        } else {
            for (size_t i = 0; i < 4 && lAt + i < pTo; ++i) pBytes[lAt + i] = i == 3 ? 0x7F : 0xFF;
        }
    }
    return pBytes;
}

// Writes pRounds damaged copies of pBase (DamageBetween, seeded with pSeed)
// into pDir and hands each one's path to pRead.
inline void ForEachDamagedCopy(TempDir& pDir, std::vector<uint8_t> const& pBase, size_t pFrom, size_t pTo,
                               uint32_t pSeed, int pRounds, std::function<void(std::string const&)> const& pRead) {
    std::mt19937 lRandom(pSeed);
    for (int lRound = 0; lRound < pRounds; ++lRound) {
        std::string const lPath = pDir.File("damaged" + std::to_string(pSeed) + "_" + std::to_string(lRound) + ".vyn");
        if (!WriteBytes(lPath, DamageBetween(pBase, pFrom, pTo, lRandom))) {
            ADD_FAILURE() << "cannot write " << lPath;
            return;
        }
        pRead(lPath);
    }
}

inline std::string WriteNativeFile(TempDir& pDir, std::string const& pName, int pVersion, bool pBinary,
                                   NativeBody const& pBody, bool pEncrypted = false,
                                   KVynFileHeaderInfo* pInfo = nullptr) {
    std::string lPath = pDir.File(pName);
    KVynFileHeaderInfo lInfo;
    if (pInfo) lInfo = *pInfo;
    lInfo.mVersion = pVersion == 5800 ? 5800 : 6000;
    KVyn lFile;
    EXPECT_TRUE(lFile.ProjectCreate(lPath.c_str(), pBinary, pEncrypted, &lInfo));
    if (pBody) pBody(lFile);
    EXPECT_TRUE(lFile.ProjectClose());
    if (pVersion != lInfo.mVersion) {
        EXPECT_FALSE(pBinary) << "other versions only in the text form";
        std::string lText = ReadText(lPath);
        std::string const lFrom = "VYNVersion: " + std::to_string(lInfo.mVersion);
        size_t lAt = lText.find(lFrom);
        EXPECT_NE(std::string::npos, lAt);
        if (lAt != std::string::npos) lText.replace(lAt, lFrom.size(), "VYNVersion: " + std::to_string(pVersion));
        char lLine[64];
        snprintf(lLine, sizeof(lLine), "; VYN %d.%d.%d project file", pVersion / 1000, (pVersion % 1000) / 100,
                 pVersion % 100);
        lText.replace(0, lText.find('\n'), lLine);
        EXPECT_TRUE(WriteText(lPath, lText));
    }
    return lPath;
}

// A field of values written through a callback, with an optional block.
inline void WriteField(KVyn& pFile, char const* pName, NativeBody const& pValues,
                       NativeBody const& pBlock = NativeBody()) {
    pFile.FieldWriteBegin(pName);
    if (pValues) pValues(pFile);
    if (pBlock) {
        pFile.FieldWriteBlockBegin();
        pBlock(pFile);
        pFile.FieldWriteBlockEnd();
    }
    pFile.FieldWriteEnd();
}

inline void WriteDoubles(KVyn& pFile, char const* pName, std::initializer_list<double> pValues) {
    pFile.FieldWriteBegin(pName);
    for (double lValue : pValues) pFile.FieldWriteD(lValue);
    pFile.FieldWriteEnd();
}

inline void WriteInts(KVyn& pFile, char const* pName, std::initializer_list<int> pValues) {
    pFile.FieldWriteBegin(pName);
    for (int lValue : pValues) pFile.FieldWriteI(lValue);
    pFile.FieldWriteEnd();
}

inline void WriteString(KVyn& pFile, char const* pName, char const* pValue) {
    pFile.FieldWriteBegin(pName);
    pFile.FieldWriteC(pValue);
    pFile.FieldWriteEnd();
}

}  // namespace vyntest
