// Whole reads of hand-made native files through the reader's driver, with
// the readers of the kinds that have their own files watched: each call is
// noted with whether its attribute was on a node at that moment.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnurb.h"
#include "attributes/kvynpatch.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/nativefile.h"

namespace vyntest {

class WatchedReader : public vynsdk_400::KVynReaderVyn {
public:
    using vynsdk_400::KVynReaderVyn::KVynReaderVyn;
    using vynsdk_400::KVynReaderVyn::mNodeArray;
    using vynsdk_400::KVynReaderVyn::mTargetArray;
    using vynsdk_400::KVynReaderVyn::mTexturePendingArray;
    using vynsdk_400::KVynReaderVyn::mUpNodeArray;

    // "Mesh+" for a mesh reader called on an attached mesh, "Mesh-" otherwise.
    std::vector<std::string> mCalls;
    bool mPoseResult = true;
    bool mCharacterPoseResult = true;
    std::function<void(vynsdk_400::KVynCamera&)> mOnCamera;
    std::function<void()> mOnMesh;
    std::function<void()> mOnConnections;

    void Note(char const* pKind, bool pAttached) { mCalls.push_back(std::string(pKind) + (pAttached ? "+" : "-")); }

    bool ReadKVynMesh(vynsdk_400::KVynMesh& pMesh) override {
        Note("Mesh", pMesh.GetNode() != nullptr);
        if (mOnMesh) mOnMesh();
        return true;
    }
    bool ReadKVynNurb(vynsdk_400::KVynNurb& pNurb) override {
        Note("Nurb", pNurb.GetNode() != nullptr);
        return true;
    }
    bool ReadKVynPatch(vynsdk_400::KVynPatch& pPatch) override {
        Note("Patch", pPatch.GetNode() != nullptr);
        return true;
    }
    bool ReadKVynCamera(vynsdk_400::KVynCamera& pCamera) override {
        Note("Camera", pCamera.GetNode() != nullptr);
        if (mOnCamera) mOnCamera(pCamera);
        return true;
    }
    bool ReadKVynLight(vynsdk_400::KVynLight& pLight) override {
        Note("Light", pLight.GetNode() != nullptr);
        return true;
    }
    bool ReadConnectionSection() override {
        if (mOnConnections) mOnConnections();
        return vynsdk_400::KVynReaderVyn::ReadConnectionSection();
    }
    bool ReadKVynPose(vynsdk_400::KVynPose*, bool pIsBindPose) override {
        mCalls.push_back(pIsBindPose ? "BindPose" : "RestPose");
        return mPoseResult;
    }
    bool ReadKVynCharacterPose(vynsdk_400::KVynCharacterPose&) override {
        mCalls.push_back("CharacterPose");
        return mCharacterPoseResult;
    }
};

struct NativeWholeRead : ::testing::Test {
    NativeWholeRead() : mImporter(mManager), mReader(mManager, mImporter) {
        mScene = mManager.CreateKVynScene();
        mOptions = vynsdk_400::KStreamOptionsVynCreate();
    }
    ~NativeWholeRead() override {
        if (mReader.IsFileOpen()) mReader.FileClose();
        mOptions->Destroy(0);
    }

    // Writes the main section through pBody and reads the file whole. A
    // version-5 file is a 5.8.0 one without "Definitions".
    bool Read(NativeBody const& pBody, bool pVersion6, bool pBinary = true) {
        std::string lPath =
            WriteNativeFile(mDir, "w" + std::to_string(mFiles++) + ".vyn", pVersion6 ? 6000 : 5800, pBinary, pBody);
        if (mReader.IsFileOpen()) mReader.FileClose();
        EXPECT_TRUE(mReader.FileOpen(lPath.c_str())) << mReader.GetLastErrorString();
        mReader.mCalls.clear();
        bool lRead = mReader.Read(*mScene, mOptions);
        EXPECT_EQ(pVersion6 ? false : true, mReader.GetObjectLayer()->IsBeforeVersion6());
        return lRead;
    }
    // The names registered by the read, the scene root's aside.
    int Registered() { return mReader.GetObjectLayer()->GetRegisteredCount() - 1; }

    TempDir mDir;
    vynsdk_400::KVynSdkManager mManager;
    vynsdk_400::KVynImporter mImporter;
    WatchedReader mReader;
    vynsdk_400::KVynScene* mScene = nullptr;
    vynsdk_400::KStreamOptionsVyn* mOptions = nullptr;
    int mFiles = 0;
};

// A version-6 "Definitions" block listing the types in order.
inline void WriteDefinitions(KVyn& pFile, std::vector<std::string> const& pTypes) {
    WriteField(pFile, "Definitions", NativeBody(), [&](KVyn& f) {
        WriteInts(f, "Version", {100});
        for (std::string const& lType : pTypes) WriteString(f, "ObjectType", lType.c_str());
    });
}

// One object field of an "Objects" block: name, subtype and its block.
inline void WriteObject(KVyn& pFile, char const* pType, char const* pName, char const* pSubType,
                        NativeBody const& pBlock = NativeBody()) {
    WriteField(
        pFile, pType,
        [&](KVyn& f) {
            f.FieldWriteC(pName);
            f.FieldWriteC(pSubType);
        },
        [&](KVyn& f) {
            if (pBlock) pBlock(f);
        });
}

// A version-5 "Model" field with its block.
inline void WriteModel(KVyn& pFile, char const* pName, NativeBody const& pBlock) {
    WriteField(
        pFile, "Model", [&](KVyn& f) { f.FieldWriteC(pName); },
        [&](KVyn& f) {
            if (pBlock) pBlock(f);
        });
}

}  // namespace vyntest
