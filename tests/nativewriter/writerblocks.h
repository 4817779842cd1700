// Block-level writing for the native writer tests: a writer of either
// layout writes single steps into an object layer of its own, the file is
// closed and read back, either field by field through the token layer or
// whole through the project's reader.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kernel/vyn/kvyn.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "nativewriter/kvynwritervyn.h"
#include "nativewriter/kvynwritervyn6.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativefile.h"
#include "tests/support/nativewholeread.h"

namespace vyntest {

// A writer whose block operations write into a layer the test hands in.
template <class Writer>
class BlockWriter : public Writer {
public:
    BlockWriter(vynsdk_400::KVynSdkManager& pManager, vynsdk_400::KVynExporter& pExporter)
        : Writer(pManager, pExporter) {}
    ~BlockWriter() override { Use(nullptr, nullptr); }
    void Use(vynsdk_400::IVynObject* pLayer, vynsdk_400::KStreamOptionsVyn* pOptions) {
        this->mObject = pLayer;
        this->mCurrentOptions = pOptions;
    }
    int WrittenModels() const { return this->mWrittenModelCount; }
    char const* CurrentObjectName() const { return this->GetCurrentObjectName(); }
};

using BlockWriter5 = BlockWriter<vynsdk_400::KVynWriterVyn>;
using BlockWriter6 = BlockWriter<vynsdk_400::KVynWriterVyn6>;

// The names of the current list's fields in the order they first appear.
inline std::vector<std::string> FieldNames(KVyn& pFile) {
    std::vector<std::string> lNames;
    for (int i = 0; i < pFile.FieldGetCount(); ++i) lNames.push_back(pFile.FieldGetName(i));
    return lNames;
}

// Every string value of a field instance, as text.
inline std::vector<std::string> Strings(KVyn& pFile, char const* pField, int pInstance = 0) {
    std::vector<std::string> lValues;
    if (!pFile.FieldReadBegin(pField, pInstance)) return lValues;
    int const lCount = pFile.FieldReadGetCount();
    for (int i = 0; i < lCount; ++i) lValues.push_back(pFile.FieldReadC());
    pFile.FieldReadEnd();
    return lValues;
}

inline std::vector<double> Doubles(KVyn& pFile, char const* pField, int pInstance = 0) {
    std::vector<double> lValues;
    if (!pFile.FieldReadBegin(pField, pInstance)) return lValues;
    int const lCount = pFile.FieldReadGetCount();
    for (int i = 0; i < lCount; ++i) lValues.push_back(pFile.FieldReadD());
    pFile.FieldReadEnd();
    return lValues;
}

// The names of the fields directly inside the first block of pField of a
// text file, in the order they were written; a repeated name once unless
// pRepeats.
inline std::vector<std::string> TextFieldOrder(std::string const& pPath, char const* pField, bool pRepeats = false) {
    std::vector<std::string> lNames;
    std::string const lText = ReadText(pPath);
    std::string const lHead = std::string(pField) + ":";
    int lDepth = -1;
    size_t lAt = 0;
    while (lAt < lText.size()) {
        size_t lEnd = lText.find('\n', lAt);
        if (lEnd == std::string::npos) lEnd = lText.size();
        std::string lLine = lText.substr(lAt, lEnd - lAt);
        lAt = lEnd + 1;
        size_t const lFirst = lLine.find_first_not_of(" \t");
        if (lFirst == std::string::npos) continue;
        lLine = lLine.substr(lFirst);
        if (lDepth < 0) {
            if (lLine.compare(0, lHead.size(), lHead) == 0) lDepth = 1;
            continue;
        }
        if (lLine[0] == '}') {
            if (--lDepth == 0) break;
            continue;
        }
        size_t const lColon = lLine.find(':');
        if (lDepth == 1 && lColon != std::string::npos && lLine[0] != ';') {
            std::string const lName = lLine.substr(0, lColon);
            if (pRepeats || std::find(lNames.begin(), lNames.end(), lName) == lNames.end()) lNames.push_back(lName);
        }
        if (lLine.back() == '{') ++lDepth;
    }
    return lNames;
}

inline std::vector<int> Ints(KVyn& pFile, char const* pField, int pInstance = 0) {
    std::vector<int> lValues;
    if (!pFile.FieldReadBegin(pField, pInstance)) return lValues;
    int const lCount = pFile.FieldReadGetCount();
    for (int i = 0; i < lCount; ++i) lValues.push_back(pFile.FieldReadI());
    pFile.FieldReadEnd();
    return lValues;
}

// Both managers, the writers of both layouts and a reader of the files.
// Scenes are built in their own manager so the read gives the same names.
struct WriterBlockTest : NativeWholeRead {
    WriterBlockTest()
        : mSourceScene(mSource.CreateKVynScene()),
          mExporter(mSource),
          mWriter5(mSource, mExporter),
          mWriter6(mSource, mExporter),
          mWriteOptions(vynsdk_400::KStreamOptionsVynCreate()) {}
    ~WriterBlockTest() override {
        mWriteOptions->Destroy(0);
        CloseFile();
    }

    vynsdk_400::KVynWriterVynCommon& Writer(bool pVersion5) {
        return pVersion5 ? static_cast<vynsdk_400::KVynWriterVynCommon&>(mWriter5) : mWriter6;
    }
    int WrittenModels(bool pVersion5) const {
        return pVersion5 ? mWriter5.WrittenModels() : mWriter6.WrittenModels();
    }

    // A node of the source scene under pParent (the root when null).
    vynsdk_400::KVynNode* AddNode(char const* pName, vynsdk_400::KVynNode* pParent = nullptr) {
        vynsdk_400::KVynNode* lNode = mSource.CreateKVynNode(pName);
        EXPECT_NE(nullptr, lNode);
        (pParent ? pParent : mSourceScene->GetRootNode())->AddChild(lNode);
        return lNode;
    }

    // A file of the layout whose main section holds what pBody writes
    // through the writer; version 6 puts it in an "Objects" block after a
    // "Definitions" list of models, so the reader takes it whole.
    std::string WriteFile(bool pVersion5, bool pBinary,
                          std::function<void(vynsdk_400::KVynWriterVynCommon&)> const& pBody) {
        std::string const lPath = mDir.File("blocks" + std::to_string(mFiles++) + ".vyn");
        mLastPath = lPath;
        vynsdk_400::IVynObject* lLayer = vynsdk_400::KVynObjectCreate();
        KVynFileHeaderInfo lInfo;
        lInfo.mVersion = pVersion5 ? 5800 : 6000;
        EXPECT_TRUE(lLayer->ProjectCreate(lPath.c_str(), pBinary, false, &lInfo));
        lLayer->SetIsBeforeVersion6(pVersion5);
        vynsdk_400::KVynWriterVynCommon& lWriter = Writer(pVersion5);
        if (pVersion5)
            mWriter5.Use(lLayer, mWriteOptions);
        else
            mWriter6.Use(lLayer, mWriteOptions);
        if (!pVersion5) {
            WriteDefinitions(*lLayer, {"Model"});
            lLayer->FieldWriteBegin("Objects");
            lLayer->FieldWriteBlockBegin();
        }
        pBody(lWriter);
        if (!pVersion5) {
            lLayer->FieldWriteBlockEnd();
            lLayer->FieldWriteEnd();
        }
        EXPECT_EQ(-1, lLayer->GetLastErrorID()) << lLayer->GetLastErrorString();
        EXPECT_TRUE(lLayer->ProjectClose());
        mWriter5.Use(nullptr, nullptr);
        mWriter6.Use(nullptr, nullptr);
        lLayer->Destroy(0);
        return lPath;
    }

    // The file's main section open at the level the writer wrote to (inside
    // "Objects" for version 6).
    KVyn& OpenFile(std::string const& pPath, bool pVersion5) {
        CloseFile();
        EXPECT_TRUE(mFile.ProjectOpen(pPath.c_str()));
        mInObjects = !pVersion5 && mFile.FieldReadBegin("Objects") && mFile.FieldReadBlockBegin();
        return mFile;
    }
    void CloseFile() {
        CloseBlock();
        if (mInObjects) {
            mFile.FieldReadBlockEnd();
            mFile.FieldReadEnd();
            mInObjects = false;
        }
        mFile.ProjectClose();
    }
    // Writes one node's block and opens it for reading.
    KVyn& WriteAndOpenBlock(vynsdk_400::KVynNode& pNode, bool pVersion5, bool pBinary = true) {
        std::string const lPath =
            WriteFile(pVersion5, pBinary, [&](vynsdk_400::KVynWriterVynCommon& w) { w.WriteKVynNode(pNode); });
        KVyn& lFile = OpenFile(lPath, pVersion5);
        EXPECT_TRUE(lFile.FieldReadBegin("Model"));
        EXPECT_TRUE(lFile.FieldReadBlockBegin());
        mInModel = true;
        return lFile;
    }
    void CloseBlock() {
        if (!mInModel) return;
        mFile.FieldReadBlockEnd();
        mFile.FieldReadEnd();
        mInModel = false;
    }
    // The whole file through the reader into the reading manager's scene.
    void ReadBack(std::string const& pPath, bool pVersion5) {
        if (mReader.IsFileOpen()) mReader.FileClose();
        ASSERT_TRUE(mReader.FileOpen(pPath.c_str())) << mReader.GetLastErrorString();
        ASSERT_TRUE(mReader.Read(*mScene, mOptions));
        EXPECT_EQ(pVersion5, mReader.GetObjectLayer()->IsBeforeVersion6());
    }
    vynsdk_400::KVynNode* ReadNode(char const* pName) { return mScene->GetRootNode()->FindChild(pName, true, false); }

    vynsdk_400::KVynSdkManager mSource;
    vynsdk_400::KVynScene* mSourceScene;
    vynsdk_400::KVynExporter mExporter;
    BlockWriter5 mWriter5;
    BlockWriter6 mWriter6;
    vynsdk_400::KStreamOptionsVyn* mWriteOptions;
    KVyn mFile;
    std::string mLastPath;
    bool mInObjects = false;
    bool mInModel = false;
};

}  // namespace vyntest
