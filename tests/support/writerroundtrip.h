// The native writers' round trip for tests: a scene written by the writer
// of a layout in an export mode, read back by the project's own reader into
// a fresh scene, and the two scenes' dumps (tests/support/scenedump.h)
// compared line by line.
//
// A comparison is exact but for values the format recomputes on reading;
// each is named by a line pattern in RecomputedOnRead, and the mismatches
// the later writer issues mend are rows of KnownMismatches, expected to
// differ until their issue flips them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/scenedump.h"

namespace vyntest {

struct WriteResult {
    bool mCreated = false;
    bool mWritten = false;
    bool mClosed = false;
    int mError = -1;
    std::string mText;
    bool Ok() const { return mCreated && mWritten && mClosed; }
};

// Writes pScene to pPath with the writer of layout 5 or 6 in pMode;
// default native options when none are given.
inline WriteResult WriteWithWriter(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene, int pLayout,
                                   int pMode, std::string const& pPath, KStreamOptions* pOptions = nullptr) {
    using namespace vynsdk_400;
    KVynExporter lExporter(pManager);
    std::unique_ptr<KVynWriterVynCommon> lWriter;
    if (pLayout == 5)
        lWriter.reset(new KVynWriterVyn(pManager, lExporter));
    else
        lWriter.reset(new KVynWriterVyn6(pManager, lExporter));
    lWriter->SetExportMode(static_cast<KVynWriterVynCommon::EExportMode>(pMode));
    KStreamOptionsVyn lDefault;
    WriteResult lResult;
    lResult.mCreated = lWriter->FileCreate(pPath.c_str());
    if (lResult.mCreated) {
        lResult.mWritten = lWriter->Write(pScene, pOptions ? pOptions : &lDefault);
        if (!lResult.mWritten) {
            lResult.mError = lWriter->GetLastErrorID();
            lResult.mText = lWriter->GetLastErrorString();
        }
        lResult.mClosed = lWriter->FileClose();
    } else {
        lResult.mError = lWriter->GetLastErrorID();
        lResult.mText = lWriter->GetLastErrorString();
    }
    return lResult;
}

// Reads pPath through the importer into pScene; the importer's error text
// in pError on failure.
inline bool ReadWithReader(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene,
                           std::string const& pPath, std::string* pError = nullptr) {
    vynsdk_400::KVynImporter lImporter(pManager);
    bool lOk = lImporter.Initialize(pPath.c_str()) && lImporter.Import(pScene, nullptr);
    if (!lOk && pError) *pError = lImporter.GetLastErrorString();
    return lOk;
}

// Values the reader derives again rather than reads back; a line of the
// dump holding one of these texts is left out of the comparison.
inline std::vector<std::string> const& RecomputedOnRead() {
    static std::vector<std::string> const kPatterns = {
        // Take infos: the reader records each take of the file once more.
        "takeinfo ",
    };
    return kPatterns;
}

inline std::vector<std::string> SplitLines(std::string const& pText) {
    std::vector<std::string> lLines;
    std::istringstream lStream(pText);
    std::string lLine;
    while (std::getline(lStream, lLine)) {
        bool lSkip = false;
        for (std::string const& lPattern : RecomputedOnRead())
            if (lLine.find(lPattern) != std::string::npos) lSkip = true;
        if (!lSkip) lLines.push_back(lLine);
    }
    return lLines;
}

// Empty when the dumps agree; else the first differing lines of each.
inline std::string CompareDumps(std::string const& pExpected, std::string const& pActual) {
    std::vector<std::string> lA = SplitLines(pExpected), lB = SplitLines(pActual);
    size_t i = 0;
    while (i < lA.size() && i < lB.size() && lA[i] == lB[i]) ++i;
    if (i == lA.size() && i == lB.size()) return "";
    std::string lText = "first difference at line " + std::to_string(i) + "\n";
    for (size_t j = i; j < i + 4 && j < lA.size(); ++j) lText += "  written: " + lA[j] + "\n";
    for (size_t j = i; j < i + 4 && j < lB.size(); ++j) lText += "  read:    " + lB[j] + "\n";
    return lText;
}

// The scene written and read back; the read scene's dump, or "" with a
// test failure when the write or the read failed.
inline std::string RoundTripDump(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene, int pLayout,
                                 int pMode, std::string const& pPath, KStreamOptions* pOptions = nullptr) {
    WriteResult lWrite = WriteWithWriter(pManager, pScene, pLayout, pMode, pPath, pOptions);
    EXPECT_TRUE(lWrite.Ok()) << lWrite.mText;
    if (!lWrite.Ok()) return "";
    vynsdk_400::KVynScene* lRead = pManager.CreateKVynScene();
    std::string lError;
    bool lOk = ReadWithReader(pManager, *lRead, pPath, &lError);
    EXPECT_TRUE(lOk) << lError;
    std::string lDump = lOk ? DumpScene(*lRead) : "";
    pManager.DestroyKVynScene(lRead, true);
    return lDump;
}

// One writer-reader mismatch: a scene that shows it and whether the writers
// mend it yet. A mended row must come back exactly in every form of its
// layouts; an unmended one must still differ there, so flipping a row is a
// deliberate step of the change that mends it.
struct MismatchRow {
    char const* mId;    // "M1" ... "M27"
    char const* mWhat;  // what differs, for the failure text
    int mLayouts;       // 5, 6, or 56 for both
    void (*mBuild)(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene);
    bool mMended;
    // Where the layout cannot hold the row's scene whole (a surface without
    // points comes back a null), the scene the file is to give back instead;
    // null: the row's own scene.
    void (*mExpected)(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynScene& pScene) = nullptr;
};

// Runs one row in text, binary and enciphered form of each of its layouts,
// writing into pDirectory.
inline void CheckMismatchRow(MismatchRow const& pRow, std::string const& pDirectory) {
    for (int lLayout : {5, 6}) {
        if (pRow.mLayouts != lLayout && pRow.mLayouts != 56) continue;
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(pRow.mId) + " (" + pRow.mWhat + ") layout " + std::to_string(lLayout) +
                         " mode " + std::to_string(lMode));
            vynsdk_400::KVynSdkManager lManager;
            vynsdk_400::KVynScene* lScene = lManager.CreateKVynScene();
            pRow.mBuild(lManager, *lScene);
            std::string lWritten = DumpScene(*lScene);
            if (pRow.mExpected) {
                vynsdk_400::KVynScene* lExpected = lManager.CreateKVynScene();
                pRow.mExpected(lManager, *lExpected);
                lWritten = DumpScene(*lExpected);
                lManager.DestroyKVynScene(lExpected, true);
            }
            std::string lPath = pDirectory + "/" + pRow.mId + "_" + std::to_string(lLayout) + std::to_string(lMode) +
                                ".vyn";
            std::string lRead = RoundTripDump(lManager, *lScene, lLayout, lMode, lPath);
            std::string lDiff = CompareDumps(lWritten, lRead);
            if (pRow.mMended)
                EXPECT_EQ("", lDiff);
            else
                EXPECT_NE("", lDiff) << "comes back unchanged: flip the row";
            lManager.DestroyKVynScene(lScene, true);
        }
    }
}

}  // namespace vyntest
