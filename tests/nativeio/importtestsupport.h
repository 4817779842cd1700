// Small native files for the front tests, and a reader and an importer whose
// answers a test scripts.
#pragma once

#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/kvynreader.h"
#include "scene/kvynsceneinfo.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"

namespace importtest {

// A version-6 file with a definitions, an objects, a connections and a
// takes section, enciphered and protected on request; true when the token
// layer wrote it without an error.
inline bool WriteSmallNativeFile(std::string const& pPath, bool pBinary, bool pEncrypted = false,
                                 char const* pPassword = nullptr) {
    KVyn lVyn;
    // When creation fails, the function returns before any field is written, and the password step
    // is skipped as well.
    if (!lVyn.ProjectCreate(pPath.c_str(), pBinary, pEncrypted, nullptr)) return false;
    // A null password skips this step; otherwise it runs before the first field, and a refusal
    // ends the function with false.
    if (pPassword && !lVyn.WritePassword(pPassword)) return false;
    // Every field follows one nesting: begin, its values, an optional block of child fields, end.
    // A block must be closed before the field that holds it, so the calls unwind in reverse order.
    lVyn.FieldWriteBegin("Definitions");
    lVyn.FieldWriteBlockBegin();
    lVyn.FieldWriteBegin("Version");
    lVyn.FieldWriteI(100);
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBegin("ObjectType");
    lVyn.FieldWriteC("Model");
    lVyn.FieldWriteBlockBegin();
    lVyn.FieldWriteBegin("Count");
    lVyn.FieldWriteI(1);
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBlockEnd();
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBlockEnd();
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBegin("Objects");
    lVyn.FieldWriteBlockBegin();
    lVyn.FieldWriteBegin("Model");
    lVyn.FieldWriteC("Model::Cube");
    lVyn.FieldWriteC("Mesh");
    lVyn.FieldWriteBlockBegin();
    lVyn.FieldWriteBegin("Vertices");
    // Writes 0.0, 0.5 and so on up to 4.0 (i = 8), nine values in one field.
    for (int i = 0; i < 9; ++i) lVyn.FieldWriteD(i * 0.5);
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBlockEnd();
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBlockEnd();
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBegin("Connections");
    lVyn.FieldWriteBlockBegin();
    lVyn.FieldWriteBegin("Connect");
    lVyn.FieldWriteC("OO");
    // Same name as the object written in the Objects section, so the two strings have to change
    // together.
    lVyn.FieldWriteC("Model::Cube");
    lVyn.FieldWriteC("Model::Scene");
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBlockEnd();
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBegin("Takes");
    lVyn.FieldWriteBlockBegin();
    lVyn.FieldWriteBegin("Current");
    lVyn.FieldWriteC("Take 001");
    lVyn.FieldWriteEnd();
    lVyn.FieldWriteBlockEnd();
    lVyn.FieldWriteEnd();
    // The error state is read before closing, so the result reflects the writes themselves.
    // ProjectClose stands first in the return expression because && would otherwise skip it after
    // a failed write.
    bool lWritten = lVyn.GetLastErrorID() == -1;
    return lVyn.ProjectClose() && lWritten;
}

// What a scripted reader answers and what it saw.
struct ReaderScript {
    int mOpenError = -1;  // -1: the file opens
    int mReadError = -1;  // -1: the read succeeds
    bool mGivesOptions = true;
    bool mGivesSceneInfo = false;  // one made through the manager
    int mOptionsCalls = 0;
    int mReadCalls = 0;
    int mOpenCalls = 0;
    // Gains one entry per read, an empty one when the options were null or of another class.
    std::vector<std::vector<bool>> mOptionsSeen;  // options 0-11 of each read
    // Grows only for reads given native options, so its indexes can fall behind those of
    // mOptionsSeen.
    std::vector<std::string> mPasswordsSeen;
};

// Takes its answers from the script and writes its counts back there, so a test can still inspect
// them after the reader is gone.
class ScriptedReader : public vynsdk_400::KVynReader {
public:
    ScriptedReader(vynsdk_400::KVynSdkManager& pManager, ReaderScript& pScript)
        : KVynReader(pManager), mScript(pScript) {}

    bool FileOpen(char const*) override {
        // Counted before the outcome is decided, so failed opens are included.
        ++mScript.mOpenCalls;
        if (mScript.mOpenError >= 0) {
            mError.SetLastError(mScript.mOpenError, "scripted open failure");
            return false;
        }
        mOpen = true;
        return true;
    }
    bool FileClose() override {
        mOpen = false;
        return true;
    }
    bool IsFileOpen() override { return mOpen; }
    // Builds a fresh options object on each call and keeps no pointer to it. Calls answered with
    // null are counted too.
    KStreamOptions* GetReadOptions(bool) override {
        ++mScript.mOptionsCalls;
        if (!mScript.mGivesOptions) return nullptr;
        vynsdk_400::KStreamOptionsVyn* lOptions = vynsdk_400::KStreamOptionsVynCreate();
        for (char const* lName : {"Take 001", "Take 002"}) {
            vynsdk_400::KVynTakeInfo* lInfo = new vynsdk_400::KVynTakeInfo;
            lInfo->mName = lName;
            lOptions->mTakeInfo.Add(lInfo);
        }
        // Picks the second take, so code that simply uses the first entry gives a different
        // result.
        lOptions->mCurrentTakeName = "Take 002";
        if (mScript.mGivesSceneInfo) {
            lOptions->mSceneInfo = GetSdkManager().CreateKVynSceneInfo();
            lOptions->mSceneInfo->mTitle = "Scripted scene";
        }
        return lOptions;
    }
    bool Read(vynsdk_400::KVynScene&, KStreamOptions* pOptions) override {
        ++mScript.mReadCalls;
        std::vector<bool> lSeen;
        // The class check has to come before the static_cast, which verifies nothing itself.
        if (pOptions && pOptions->Is(vynsdk_400::KStreamOptionsVyn::StaticClassId())) {
            auto* lNative = static_cast<vynsdk_400::KStreamOptionsVyn*>(pOptions);
            for (int i = 0; i < vynsdk_400::KStreamOptionsVyn::kOptionCount; ++i)
                lSeen.push_back(lNative->GetOption(static_cast<vynsdk_400::KStreamOptionsVyn::EOption>(i)));
            mScript.mPasswordsSeen.push_back(lNative->mPassword.ToChars());
        }
        mScript.mOptionsSeen.push_back(lSeen);
        // Set ahead of the error check, so failed and successful reads both leave this message.
        mMessage = "scripted message";
        if (mScript.mReadError >= 0) {
            mError.SetLastError(mScript.mReadError, "scripted read failure");
            return false;
        }
        return true;
    }

private:
    // Held by reference: the script must outlive the reader.
    ReaderScript& mScript;
    bool mOpen = false;
};

// An importer whose readers follow a script; the index the reader was made
// for is recorded. Indexes outside the table still give no reader.
class ScriptedImporter : public vynsdk_400::KVynImporter {
public:
    ScriptedImporter(vynsdk_400::KVynSdkManager& pManager, ReaderScript& pScript)
        : KVynImporter(pManager), mScript(pScript) {}

    // Stays -1 until a reader is requested.
    int mCreatedFor = -1;

protected:
    vynsdk_400::KVynReader* CreateReader(int pFormat) override {
        // Recorded before the range check, so a refused index is visible to the test as well.
        mCreatedFor = pFormat;
        if (pFormat < 0 || pFormat >= kFileFormatCount) return nullptr;
        // All readers made here share one script, so their counts add up across several imports.
        return new ScriptedReader(GetSdkManager(), mScript);
    }

private:
    ReaderScript& mScript;
};

}  // namespace importtest
