// What the DXF reader tests share: drawings written as "code|value|..."
// texts, one read with chosen options, and a compact form of the scene dump
// that leaves out what every node and material of these scenes share.
#pragma once

#include <sstream>
#include <string>

#include "formats/geometry/dxf/kstreamoptionsdxf.h"
#include "formats/geometry/dxf/kvynreaderdxf.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"

namespace dxftest {

using vynsdk_400::KStreamOptionsDxf;

// Two faces sharing an edge, read welded: what the node holding them dumps
// below its node line, before any materials.
inline constexpr char kWeldedTwoFaces[] =
    "  points 4\n"
    "    0 (1 0 -1)\n"
    "    1 (1 0 0)\n"
    "    2 (0 0 0)\n"
    "    3 (0 0 -1)\n"
    "  polygons 2\n"
    "    0 g-1: 0 1 2\n"
    "    1 g-1: 3 0 2\n"
    "  layer 0\n";

// "0|SECTION|2|ENTITIES" to lines, each ended by a line feed.
inline std::string Text(std::string const& pPairs, bool pFinalLineEnd = true) {
    std::string lText = pPairs;
    for (char& c : lText) {
        if (c == '|') c = '\n';
    }
    if (pFinalLineEnd) lText += '\n';
    return lText;
}

struct Options {
    KStreamOptionsDxf::EObjectDerivation mDerivation = KStreamOptionsDxf::kByLayer;
    bool mWeld = true;
    bool mReferenceNode = false;
};

inline Options ByLayer(bool pWeld = true) {
    Options o;
    o.mWeld = pWeld;
    return o;
}
inline Options ByEntity() {
    Options o;
    o.mDerivation = KStreamOptionsDxf::kByEntity;
    return o;
}
inline Options ByBlock() {
    Options o;
    o.mDerivation = KStreamOptionsDxf::kByBlock;
    return o;
}

struct Result {
    bool mOpened = false;
    bool mRead = false;
    int mError = -1;
    std::string mDump;
    std::string mCheck;
    std::string mMessage;
};

inline void Configure(KStreamOptionsDxf& pOptions, Options const& pWanted) {
    pOptions.SetObjectDerivation(pWanted.mDerivation);
    pOptions.SetOption(vynsdk_400::KStreamOptionsBase::kOptionWeldVertices, pWanted.mWeld ? 1 : 0);
    pOptions.SetOption(vynsdk_400::KStreamOptionsBase::kOptionCreateReferenceNode, pWanted.mReferenceNode ? 1 : 0);
}

inline Result ReadPath(std::string const& pPath, Options const& pWanted) {
    Result lResult;
    vynsdk_400::KVynSdkManager lManager;
    vynsdk_400::KVynScene* lScene = lManager.CreateKVynScene();
    vynsdk_400::KVynReaderDxf lReader(lManager);
    lResult.mOpened = lReader.FileOpen(pPath.c_str());
    KStreamOptionsDxf lOptions;
    Configure(lOptions, pWanted);
    lResult.mRead = lReader.Read(*lScene, &lOptions);
    lResult.mError = lReader.GetLastErrorID();
    KString lMessage;
    lReader.GetMessage(lMessage);
    lResult.mMessage = lMessage.Buffer();
    lResult.mDump = vyntest::DumpScene(*lScene);
    lResult.mCheck = vyntest::CheckScene(*lScene);
    return lResult;
}

inline Result ReadText(std::string const& pText, Options const& pWanted, std::string const& pName = "case.dxf") {
    vyntest::TempDir lDir;
    std::string lPath = lDir.File(pName);
    vyntest::WriteText(lPath, pText);
    return ReadPath(lPath, pWanted);
}

inline bool StartsWith(std::string const& pLine, char const* pStart) { return pLine.rfind(pStart, 0) == 0; }

// The dump without the lines every scene here shares: default transforms
// and display settings, nodes without attributes, material colours other
// than the diffuse one, the take lines.
inline std::string Compact(std::string const& pDump) {
    std::istringstream lIn(pDump);
    std::string lLine, lOut;
    while (std::getline(lIn, lLine)) {
        if (lLine.empty() || lLine == "  T (0 0 0) R (0 0 0) S (1 1 1)" ||
            lLine == "  visibility 1 visible 1 shading 3 culling 0" || lLine == "  attribute none" ||
            lLine == "  attribute mesh" || StartsWith(lLine, "node <root>") || StartsWith(lLine, "current take") ||
            StartsWith(lLine, "take ") || StartsWith(lLine, "  ambient") || StartsWith(lLine, "  specular") ||
            StartsWith(lLine, "  emissive") || StartsWith(lLine, "  opacity")) {
            continue;
        }
        lOut += lLine;
        lOut += '\n';
    }
    return lOut;
}

}  // namespace dxftest
