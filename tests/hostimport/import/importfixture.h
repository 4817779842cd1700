// The import driver tests' fixture: a private master directory for the log,
// default settings with the import window off, and small native files
// written from scenes built in the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "attributes/kvynmesh.h"
#include "attributes/kvynskeleton.h"
#include "host/vynveskuserparams.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/base/kbaselib.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "tests/support/testsupport.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {

class ImportTest : public vesktest::VeskTest {
protected:
    void SetUp() override {
        // The directory may be null, and building a std::string from a null pointer is undefined,
        // so an empty string stands in for it.
        mOldMaster = KLib_GetMasterDirectory() ? KLib_GetMasterDirectory() : "";
        KLib_SetMasterDirectory((mDir.Path() + "/").c_str());
        // The reset comes first, since it would undo the two settings made after it.
        VynVeskUserParams::Instance().Reset();
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
        SetMode(KVynUserParams::kMerge);
    }
    void TearDown() override {
        VynVeskUserParams::Instance().Reset();
        // Puts the old directory back while mDir still exists; members are destroyed only after
        // TearDown.
        KLib_SetMasterDirectory(mOldMaster.c_str());
    }

    static void SetMode(KVynUserParams::ELoadMode pMode) { VynVeskUserParams::Instance().SetImportType(pMode); }

    // A scene built by pBuild under its root, written as a native file.
    std::string WriteScene(std::string const& pName, std::function<void(KVynSdkManager&, KVynScene&, KVynNode&)> pBuild,
                           bool pBinary = true) {
        KVynSdkManager lManager;
        KVynScene* lScene = lManager.CreateKVynScene();
        // The builder gets the root node itself, so whatever it adds there is already in the scene
        // when the export runs.
        pBuild(lManager, *lScene, *lScene->GetRootNode());
        std::string const lPath = mDir.File(pName);
        KVynExporter lExporter(lManager);
        // The checks are EXPECT because gtest's ASSERT macros need a function returning void. The
        // path is therefore returned even after a failed write, and the test goes on with it.
        EXPECT_TRUE(lExporter.Initialize(lPath.c_str()));
        lExporter.SetFileFormat(pBinary ? KVynExporter::kVynBinary : KVynExporter::kVynAscii);
        KStreamOptionsVyn lOptions;
        EXPECT_TRUE(lExporter.Export(*lScene, &lOptions)) << pName;
        lManager.DestroyKVynScene(lScene, true);
        return lPath;
    }
    static KVynNode* Child(KVynSdkManager& pManager, KVynNode& pParent, char const* pName) {
        KVynNode* n = pManager.CreateKVynNode(pName);
        pParent.AddChild(n);
        return n;
    }
    // A joint of the type under pParent.
    static KVynNode* Joint(KVynSdkManager& pManager, KVynNode& pParent, char const* pName, KVynSkeleton::ESkeletonType pType) {
        KVynNode* n = Child(pManager, pParent, pName);
        KVynSkeleton* s = pManager.CreateKVynSkeleton();
        s->SetSkeletonType(pType);
        n->SetNodeAttribute(s);
        return n;
    }
    // A mesh of one square face on (0, 0, 0), (1, 0, 0), (0, 0, 1) and (1, 0, 1).
    static KVynMesh* UnitSquare(KVynSdkManager& pManager) {
        KVynMesh* lMesh = pManager.CreateKVynMesh();
        lMesh->InitControlPoints(4);
        // The two low bits of the index give the corner: bit 0 is x and bit 1 is z, so point 2 is
        // (0, 0, 1) and point 3 is (1, 0, 1).
        for (int i = 0; i < 4; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i & 1, 0, i >> 1, 1);
        lMesh->BeginPolygon();
        // Goes round the edge of the square; the order 0, 1, 2, 3 would cross over itself.
        for (int p : {0, 1, 3, 2}) lMesh->AddPolygon(p);
        lMesh->EndPolygon();
        return lMesh;
    }

    // Opens and imports the file with a driver of its own; the status.
    MStatus ImportFile(std::string const& pPath, VynVeskImport* pDriver = nullptr) {
        // The local driver ends with this call, so a test that wants to examine the driver after
        // the import must pass its own.
        VynVeskImport lOwn;
        VynVeskImport& d = pDriver ? *pDriver : lOwn;
        MStatus const lOpen = d.OpenProject(MString(pPath.c_str()));
        // A file that does not open is never imported, and the caller gets the status of the
        // failed open.
        if (!lOpen) return lOpen;
        return d.Import();
    }

    // The log is read from mDir, which SetUp made the master directory.
    std::string LogText() const { return vyntest::ReadText(mDir.File("vynvesklog.txt")); }

    static bool HostHas(char const* pName) {
        // Adding a name to a selection list succeeds only if the host knows an object of that
        // name.
        MSelectionList l;
        return static_cast<bool>(l.add(pName));
    }
    // The statuses are not checked, so a test unsure that the object exists should ask HostHas
    // first; the same goes for HostPath.
    static MObject HostObject(char const* pName) {
        MSelectionList l;
        l.add(pName);
        MObject o;
        l.getDependNode(0, o);
        return o;
    }
    static MDagPath HostPath(char const* pName) {
        MSelectionList l;
        l.add(pName);
        MDagPath p;
        l.getDagPath(0, p);
        return p;
    }

    vyntest::TempDir mDir;
    std::string mOldMaster;
};

}  // namespace vynsdk_400
