// Helpers of the 3DS writer tests: scenes built node by node, written with
// the writer and loaded back through the 3DS toolkit, whose records the
// tests then read field by field.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmaterial.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "formats/geometry/3ds/kstreamoptions3ds.h"
#include "formats/geometry/3ds/kvynwriter3ds.h"
#include "formats/geometry/3ds/kvynwriter3dsexport.h"
#include "ftk3ds/ftk3ds.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/testsupport.h"

namespace writer3dstest {

using namespace vynsdk_400;

// Every record of one loaded file, released with it.
struct Loaded {
    // Null until Load gets past opening the file. The lists below are filled from it, and it is
    // released after them.
    database3ds* mDb = nullptr;
    // The pointers in these lists are owned by this struct. What the finders below return is
    // borrowed and ends with it.
    std::vector<mesh3ds*> mMeshes;
    std::vector<material3ds*> mMaterials;
    std::vector<light3ds*> mOmnis;
    std::vector<light3ds*> mSpots;
    std::vector<camera3ds*> mCameras;
    std::vector<kfmesh3ds*> mNodes;
    std::vector<kfomni3ds*> mOmniNodes;
    std::vector<kfspot3ds*> mSpotNodes;
    std::vector<kfcamera3ds*> mCameraNodes;
    meshset3ds* mSettings = nullptr;
    kfsets3ds* mKeySettings = nullptr;
    background3ds* mBackground = nullptr;

    Loaded() = default;
    // A copy would hold the same pointers, and both destructors would release them.
    Loaded(Loaded const&) = delete;
    Loaded& operator=(Loaded const&) = delete;
    // Also works after a Load that stopped early, since the lists are then empty and the single
    // pointers still null. The release calls take the address of the loop copy, so the list
    // entries themselves are not reset, which does not matter as the lists go away next.
    ~Loaded() {
        for (auto* p : mMeshes) RelMeshObj3ds(&p);
        for (auto* p : mMaterials) ReleaseMaterial3ds(&p);
        for (auto* p : mOmnis) ReleaseLight3ds(&p);
        for (auto* p : mSpots) ReleaseLight3ds(&p);
        for (auto* p : mCameras) ReleaseCamera3ds(&p);
        for (auto* p : mNodes) ReleaseObjectMotion3ds(&p);
        for (auto* p : mOmniNodes) ReleaseOmnilightMotion3ds(&p);
        for (auto* p : mSpotNodes) ReleaseSpotlightMotion3ds(&p);
        for (auto* p : mCameraNodes) ReleaseCameraMotion3ds(&p);
        if (mSettings) ReleaseMeshSet3ds(&mSettings);
        if (mKeySettings) ReleaseKfSets3ds(&mKeySettings);
        if (mBackground) ReleaseBackground3ds(&mBackground);
        if (mDb) ReleaseDatabase3ds(&mDb);
    }

    // Returns false when the file cannot be opened or the toolkit has its error flag set. Meant
    // for a fresh object: a second call would append to the lists of the first.
    bool Load(std::string const& pPath) {
        file3ds* lFile = OpenFile3ds(pPath.c_str(), "rb");
        if (!lFile) return false;
        InitDatabase3ds(&mDb);
        CreateDatabase3ds(lFile, mDb);
        // Closed ahead of the error check so that the file does not stay open when reading fails.
        // The records are then taken from the database, not from the file.
        CloseFile3ds(lFile);
        if (ftkerr3ds) return false;
        // Copies one kind of record into its list by index. The record type comes from the list's
        // element type, and the reference has to be stripped from decltype(pOut) before value_type
        // can be named.
        auto lAll = [&](auto pCount, auto pGet, auto& pOut) {
            for (ulong3ds i = 0; i < pCount(mDb); ++i) {
                typename std::remove_reference<decltype(pOut)>::type::value_type lRecord = nullptr;
                pGet(mDb, i, &lRecord);
                pOut.push_back(lRecord);
            }
        };
        lAll(GetMeshCount3ds, GetMeshByIndex3ds, mMeshes);
        lAll(GetMaterialCount3ds, GetMaterialByIndex3ds, mMaterials);
        lAll(GetOmnilightCount3ds, GetOmnilightByIndex3ds, mOmnis);
        lAll(GetSpotlightCount3ds, GetSpotlightByIndex3ds, mSpots);
        lAll(GetCameraCount3ds, GetCameraByIndex3ds, mCameras);
        lAll(GetObjectNodeCount3ds, GetObjectMotionByIndex3ds, mNodes);
        lAll(GetOmnilightNodeCount3ds, GetOmnilightMotionByIndex3ds, mOmniNodes);
        lAll(GetSpotlightNodeCount3ds, GetSpotlightMotionByIndex3ds, mSpotNodes);
        lAll(GetCameraNodeCount3ds, GetCameraMotionByIndex3ds, mCameraNodes);
        GetMeshSet3ds(mDb, &mSettings);
        GetKfSets3ds(mDb, &mKeySettings);
        GetBackground3ds(mDb, &mBackground);
        // Errors from the getters above are looked at here, once for all of them.
        return !ftkerr3ds;
    }

    // Gives the first mesh with exactly this name, or null, so a test should check the result
    // before reading fields.
    mesh3ds* Mesh(char const* pName) const {
        for (auto* p : mMeshes)
            if (std::string(p->name) == pName) return p;
        return nullptr;
    }
    material3ds* Material(char const* pName) const {
        for (auto* p : mMaterials)
            if (std::string(p->name) == pName) return p;
        return nullptr;
    }
    // An object node by name, or a dummy by its instance name.
    kfmesh3ds* Node(char const* pName) const {
        // For a group called "Group" the name is "$$$DUMMY" and the instance is "Group", so the
        // second half of the condition matches. With several matches the first in index order is
        // returned.
        for (auto* p : mNodes)
            if (std::string(p->name) == pName || (std::string(p->name) == "$$$DUMMY" && std::string(p->instance) == pName))
                return p;
        return nullptr;
    }
};

// The options are given up through their Destroy method, so a unique_ptr needs this in place of
// its default delete.
struct OptionsRelease {
    void operator()(KStreamOptions3ds* p) const {
        if (p) p->Destroy(0);
    }
};

class Writer3dsTest : public ::testing::Test {
public:
    // Googletest builds a new fixture for each test, so scene, options and output path are not
    // shared between tests.
    void SetUp() override {
        mScene = mManager.CreateKVynScene();
        mOptions.reset(KStreamOptions3dsCreate());
        mPath = mDir.File("out.3ds");
    }

    KVynNode* Root() { return mScene->GetRootNode(); }

    // Without a parent the node goes directly under the scene root, so it becomes part of what
    // Write exports.
    KVynNode* Node(char const* pName, KVynNode* pParent = nullptr) {
        KVynNode* lNode = mManager.CreateKVynNode(pName);
        (pParent ? pParent : Root())->AddChild(lNode);
        return lNode;
    }

    // A mesh of the points and polygons given, on a new node.
    KVynMesh* Mesh(KVynNode* pNode, std::vector<KVynVector4> const& pPoints,
                   std::vector<std::vector<int>> const& pPolygons) {
        KVynMesh* lMesh = mManager.CreateKVynMesh();
        // The point array has to be sized before it is filled through GetControlPoints.
        lMesh->InitControlPoints(static_cast<int>(pPoints.size()));
        for (size_t i = 0; i < pPoints.size(); ++i) lMesh->GetControlPoints()[i] = pPoints[i];
        for (auto const& lPolygon : pPolygons) {
            lMesh->BeginPolygon();
            for (int v : lPolygon) lMesh->AddPolygon(v);
            lMesh->EndPolygon();
        }
        pNode->SetNodeAttribute(lMesh);
        return lMesh;
    }

    // Adds a key at a frame counted at 30 frames per second, so frame 15 lies at half a second.
    // The value is narrowed to float.
    static void Key(KFCurve* pCurve, int pFrame, double pValue) {
        KTime lTime;
        lTime.SetTime(0, 0, 0, pFrame, 0, KTime::kFrames30);
        KFCurveKey lKey;
        lKey.Set(lTime, static_cast<float>(pValue));
        pCurve->KeyAdd(lTime, lKey);
    }

    // Writes the scene; the options unless pOptions is given.
    bool Write(KStreamOptions* pOptions = nullptr, std::string* pMessage = nullptr) {
        // Each call starts with a new writer, which stays in mWriter after the call so that a test
        // can still ask it for its state.
        mWriter.reset(new KVynWriter3DS(mManager));
        if (!mWriter->FileCreate(mPath.c_str())) return false;
        bool const lOk = mWriter->Write(*mScene, pOptions ? pOptions : mOptions.get());
        // Closed whether or not writing worked, and before anyone reads the file back. The result
        // is kept in lOk until then.
        mWriter->FileClose();
        // The message is fetched for failed writes too, but stays untouched when the file could
        // not be created.
        if (pMessage) {
            KString lText;
            mWriter->GetMessage(lText);
            *pMessage = lText.ToChars();
        }
        return lOk;
    }

    // Uses the fixture's own options. A failed write skips the load, so an old file at mPath is
    // not read by mistake.
    bool WriteAndLoad(Loaded& pLoaded, std::string* pMessage = nullptr) {
        return Write(nullptr, pMessage) && pLoaded.Load(mPath);
    }

    // Changes the fixture's options, so call it before Write. It has no effect on a Write that is
    // given its own pOptions.
    void SetOption(KStreamOptionsBase::EOption pOption, bool pOn) { mOptions->SetOption(pOption, pOn ? 1 : 0); }

    vyntest::TempDir mDir;
    // Members are destroyed in reverse order, so the writer, which was built on this manager, goes
    // before it.
    KVynSdkManager mManager;
    KVynScene* mScene = nullptr;
    std::unique_ptr<KStreamOptions3ds, OptionsRelease> mOptions;
    std::unique_ptr<KVynWriter3DS> mWriter;
    std::string mPath;
};

// Expects coordinates in the axes of the file, without converting them: a scene point (1, 2, 3) is
// passed as (1, -3, 2). EXPECT rather than ASSERT lets one run report every axis that is off.
inline void ExpectPointWriter3ds(point3ds const& pPoint, double x, double y, double z, double pTolerance = 1e-5) {
    EXPECT_NEAR(x, pPoint.x, pTolerance);
    EXPECT_NEAR(y, pPoint.y, pTolerance);
    EXPECT_NEAR(z, pPoint.z, pTolerance);
}

}  // namespace writer3dstest
