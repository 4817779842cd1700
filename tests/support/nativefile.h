// Hand-made native files for the reader tests, written through the token
// layer. The token layer only writes versions 5800 and 6000; any other
// version is the text form's header numbers changed afterwards, the way an
// older producer wrote them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "kernel/vyn/kvyn.h"
#include "tests/support/testsupport.h"

namespace vyntest {

using NativeBody = std::function<void(KVyn&)>;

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
