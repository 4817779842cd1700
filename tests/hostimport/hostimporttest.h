// The host-import tests' fixture: the plug-in's entry run in the test
// program against the stand-in host, a private master directory, settings
// with both windows off, and native files with a given number of takes
// written by the toolkit's own writer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host/vynveskuserparams.h"
#include "hostimport/commandimportbase.h"
#include "hostimport/pluginentry.h"
#include "kernel/base/kbaselib.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "attributes/kvynnull.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/testsupport.h"
#include "vesk/mfnplugin.h"
#include "vesk/mglobal.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {

class HostImportTest : public vesktest::VeskTest {
public:
    static bool WriteTakeFile(std::string const& pPath, int pTakes, char const* pNode = "box", char const* pTakePrefix = "Take ");
    static int TakeCountOf(std::string const& pPath);

protected:
    void SetUp() override {
        mOldMaster = KLib_GetMasterDirectory();
        mOldConfig = KLib_GetConfigDirectory();
        ASSERT_TRUE(vyntest::WriteText(mSession.PluginDir() + "/vynvesk.so", "stands for the plug-in"));
        mPlugin = vesk::InProcessPlugin("vynvesk");
        ASSERT_TRUE(initializePlugin(mPlugin));
        VynVeskUserParams::Instance().Reset();
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, false);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, false);
    }
    void TearDown() override {
        uninitializePlugin(mPlugin);
        vesk::ReleaseInProcessPlugin("vynvesk");
        VynVeskUserParams::Instance().Reset();
        KLib_SetMasterDirectory(mOldMaster.c_str());
        KLib_SetConfigDirectory(mOldConfig.c_str());
    }

    // Runs a text; its status code, and its text result.
    static int Run(std::string const& pText, std::string* pResult = nullptr) {
        MString lResult;
        MStatus const lStatus = MGlobal::executeCommand(MString(pText), lResult);
        if (pResult) *pResult = lResult.str();
        return static_cast<int>(lStatus.statusCode());
    }
    static std::string LastError() { return vesk::Errors().empty() ? std::string() : vesk::Errors().back(); }

    std::string Master() const { return mSession.PluginDir() + "/"; }

    MObject mPlugin;
    vyntest::TempDir mFiles;
    std::string mOldMaster, mOldConfig;
};

// A native binary file with one null node and pTakes takes named
// "Take 1", "Take 2", ... (or another prefix); false when it could not be written.
inline bool HostImportTest::WriteTakeFile(std::string const& pPath, int pTakes, char const* pNode, char const* pTakePrefix) {
    KVynSdkManager lManager;
    KVynScene* lScene = lManager.CreateKVynScene();
    KVynNode* lNode = lManager.CreateKVynNode(pNode);
    lNode->SetNodeAttribute(lManager.CreateKVynNull());
    lScene->GetRootNode()->AddChild(lNode);
    for (int i = 1; i <= pTakes; ++i) {
        std::string const lName = pTakePrefix + std::to_string(i);
        if (!lScene->CreateTake(lName.c_str())) return false;
        KVynTakeInfo lInfo;
        lInfo.mName = lName.c_str();
        lScene->SetTakeInfo(lInfo);
    }
    KVynExporter lExporter(lManager);
    if (!lExporter.Initialize(pPath.c_str())) return false;
    KStreamOptionsVyn lOptions;
    return lExporter.Export(*lScene, &lOptions);
}

inline int HostImportTest::TakeCountOf(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    return lImporter.Initialize(pPath.c_str()) ? lImporter.GetTakeCount() : -1;
}

}  // namespace vynsdk_400
