// Field-tree dumper for tests of written native files: every section of a
// file as "Name: values {nested}" lines, one field instance per line,
// nested blocks indented by two blanks. Text and binary files of the same
// content dump alike: every value prints as its text ("::" names rejoined
// by the token layer, numbers in their shortest form). Fields whose values
// change from run to run (creation times, the header's source checks) print
// with their values blanked as "*".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "kernel/vyn/kvynreadblock.h"

namespace vyntest {

namespace fieldtree_detail {

inline bool Blanked(std::string const& pName) {
    static char const* const kNames[] = {
        "CreationTimeStamp", "CreationTime", "Creator", "FileId", "Year", "Month", "Day", "Hour", "Minute", "Second",
        "Millisecond"};
    for (char const* lName : kNames)
        if (pName == lName) return true;
    return false;
}

inline std::string Value(KVyn& pFile) {
    char lText[64];
    switch (pFile.FieldReadGetType()) {
        case 'I': snprintf(lText, sizeof(lText), "%d", pFile.FieldReadI()); return lText;
        case 'L': snprintf(lText, sizeof(lText), "%lld", pFile.FieldReadLL()); return lText;
        case 'D': snprintf(lText, sizeof(lText), "%.15g", pFile.FieldReadD()); return lText;
        case 'F': snprintf(lText, sizeof(lText), "%.7g", static_cast<double>(pFile.FieldReadF())); return lText;
        case 'C': {
            char lChar = pFile.FieldReadCH();
            return std::string(1, lChar);
        }
        case 'R': {
            int lSize = 0;
            pFile.FieldReadR(&lSize);
            return "raw(" + std::to_string(lSize) + ")";
        }
        default: {
            char const* lValue = pFile.FieldReadC();
            return lValue ? lValue : "";
        }
    }
}

// The open list's fields; blocks are bounded by the format's nesting limit,
// so the depth of this walk is too.
inline void DumpList(KVyn& pFile, int pDepth, std::string& pOut) {
    int const lCount = pFile.FieldGetCount();
    std::vector<std::string> lNames;
    for (int i = 0; i < lCount; ++i) lNames.push_back(pFile.FieldGetName(i) ? pFile.FieldGetName(i) : "");
    for (int i = 0; i < lCount; ++i) {
        std::string const& lName = lNames[static_cast<size_t>(i)];
        int const lInstances = pFile.FieldGetInstanceCount(lName.c_str());
        for (int j = 0; j < lInstances; ++j) {
            if (!pFile.FieldReadBegin(i, j)) continue;
            std::string lLine(static_cast<size_t>(pDepth) * 2, ' ');
            lLine += lName + ":";
            bool const lBlank = Blanked(lName);
            int const lValues = pFile.FieldReadGetCount();
            for (int v = 0; v < lValues; ++v) {
                std::string lValue = Value(pFile);
                lLine += " " + (lBlank ? std::string("*") : lValue);
            }
            bool const lBlock = pFile.FieldReadIsBlock();
            if (lBlock) lLine += " {";
            pOut += lLine + "\n";
            if (lBlock) {
                {
                    KVynReadBlock lGuard(pFile);
                    if (lGuard.IsOpen()) DumpList(pFile, pDepth + 1, pOut);
                }
                pOut += std::string(static_cast<size_t>(pDepth) * 2, ' ') + "}\n";
            }
            pFile.FieldReadEnd();
        }
    }
}

}  // namespace fieldtree_detail

// The main section, then each extension section after a "--- section N"
// line; "unreadable" when the file does not open.
inline std::string DumpFieldTree(std::string const& pPath) {
    KVyn lFile;
    if (!lFile.ProjectOpen(pPath.c_str(), false, true)) return "unreadable\n";
    std::string lOut;
    fieldtree_detail::DumpList(lFile, 0, lOut);
    int const lExtensions = lFile.ProjectGetExtensionSectionCount();
    for (int i = 0; i < lExtensions; ++i) {
        lOut += "--- section " + std::to_string(i + 1) + "\n";
        lFile.ProjectCloseSection();
        if (lFile.ProjectOpenExtensionSection(i))
            fieldtree_detail::DumpList(lFile, 0, lOut);
        else
            lOut += "unreadable\n";
    }
    lFile.ProjectClose();
    return lOut;
}

// The lines of a dump that start (after the indent) with pName and a colon.
inline std::vector<std::string> FieldLines(std::string const& pDump, std::string const& pName) {
    std::vector<std::string> lLines;
    size_t lAt = 0;
    while (lAt < pDump.size()) {
        size_t lEnd = pDump.find('\n', lAt);
        if (lEnd == std::string::npos) lEnd = pDump.size();
        std::string lLine = pDump.substr(lAt, lEnd - lAt);
        size_t lStart = lLine.find_first_not_of(' ');
        if (lStart != std::string::npos && lLine.compare(lStart, pName.size() + 1, pName + ":") == 0)
            lLines.push_back(lLine.substr(lStart));
        lAt = lEnd + 1;
    }
    return lLines;
}

// The pInstance-th field of a dump whose line starts (after the indent) with
// pName and a colon, with its block up to the closing brace: a dump of its
// own for FieldLines. Empty when there is no such field.
inline std::string FieldBlock(std::string const& pDump, std::string const& pName, int pInstance = 0) {
    std::string lOut;
    size_t lAt = 0;
    size_t lIndent = std::string::npos;
    int lSeen = 0;
    while (lAt < pDump.size()) {
        size_t lEnd = pDump.find('\n', lAt);
        if (lEnd == std::string::npos) lEnd = pDump.size();
        std::string const lLine = pDump.substr(lAt, lEnd - lAt);
        lAt = lEnd + 1;
        size_t const lStart = lLine.find_first_not_of(' ');
        if (lStart == std::string::npos) continue;
        if (lIndent == std::string::npos) {
            if (lLine.compare(lStart, pName.size() + 1, pName + ":") != 0 || lSeen++ < pInstance) continue;
            lIndent = lStart;
            lOut += lLine + "\n";
            if (lLine.back() != '{') break;
            continue;
        }
        lOut += lLine + "\n";
        if (lStart == lIndent) break;
    }
    return lOut;
}

}  // namespace vyntest
