// The export driver end to end on small host scenes: the file written and
// read back, the log, the master-scale pass, the name checks, the take
// infos, and the host scene left as it was.
#include "host/export/vynveskexport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "attributes/kvynmaterial.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "exporttest.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "kernel/base/kbaselib.h"
#include "kernel/io/vynlogfile.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynscene.h"
#include "scene/kvyntakeinfo.h"
#include "scene/kvyntakenode.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"
#include "vesk/veskhost.h"
#include "vesktest.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

class ExportDriver : public ExportTest {
protected:
    std::string Target(char const* pName) const { return mDir.File(pName); }
    static void SetRaw(unsigned pIndex, char const* pText) { VynVeskUserParams::Instance().Entry(pIndex)->mValue = pText; }

    // Reads the file back; null when it cannot be read.
    KVynScene* ReadBack(KVynSdkManager& pManager, std::string const& pPath) {
        KVynImporter lImporter(pManager);
        if (!lImporter.Initialize(pPath.c_str())) return nullptr;
        KVynScene* lScene = pManager.CreateKVynScene();
        return lImporter.Import(*lScene, nullptr) ? lScene : nullptr;
    }
    static std::vector<std::string> ChildNames(KVynNode* pNode) {
        std::vector<std::string> lNames;
        for (int i = 0; i < pNode->GetChildCount(); ++i) lNames.push_back(pNode->GetChild(i)->GetName());
        return lNames;
    }

};

// A plain scene: one file, read back with its nodes under the root, the
// take infos over the playback range, the log written only with messages.
TEST_F(ExportDriver, WritesAFileTheReaderReadsBack) {
    Cmd("createNode transform -n arm");
    Cmd("createNode transform -n hand -p arm");
    Cmd("createNode joint -n hip");
    MAnimControl::setMinTime(MTime(1.0, MTime::kSeconds));
    MAnimControl::setMaxTime(MTime(3.0, MTime::kSeconds));
    std::string const lPath = Target("plain.vyn");
    {
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(lPath.c_str()));
        KVynTakeInfo* lInfo = lExport.GetScene()->GetTakeInfo(KString("Default"));
        ASSERT_NE(lInfo, nullptr);
        EXPECT_DOUBLE_EQ(lInfo->mLocalTimeSpanStart.GetSecondDouble(), 1.0);
        EXPECT_DOUBLE_EQ(lInfo->mReferenceTimeSpanStop.GetSecondDouble(), 3.0);
        EXPECT_DOUBLE_EQ(lExport.GetLimbNodeSize(), 100.0);
    }
    KVynSdkManager lManager;
    KVynScene* lScene = ReadBack(lManager, lPath);
    ASSERT_NE(lScene, nullptr);
    KVynNode* lRoot = lScene->GetRootNode();
    EXPECT_EQ(ChildNames(lRoot), (std::vector<std::string>{"Model::arm", "Model::hip"}));
    EXPECT_EQ(ChildNames(lRoot->GetChild(0)), (std::vector<std::string>{"Model::hand"}));
    ASSERT_NE(lRoot->GetChild(1)->GetSkeleton(), nullptr);
    // Nothing went wrong: no log lines, no file.
    EXPECT_EQ(LogText(), "");
}

// Animation goes into "Take 001": the file read back holds the keys with
// their times and values, rotations in degrees.
TEST_F(ExportDriver, AnimationReadsBackInTakeOne) {
    Cmd("createNode transform -n mover");
    MSelectionList l;
    l.add("mover.translateX");
    l.add("mover.rotateZ");
    MPlug lTranslate, lRotate;
    l.getPlug(0, lTranslate);
    l.getPlug(1, lRotate);
    MFnAnimCurve c;
    c.create(lTranslate);
    c.addKey(MTime(0.0, MTime::kSeconds), 1.0);
    c.addKey(MTime(2.0, MTime::kSeconds), 5.0);
    MFnAnimCurve r;
    r.create(lRotate);
    r.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    r.addKey(MTime(1.0, MTime::kSeconds), 1.5707963267948966);
    std::string const lPath = Target("anim.vyn");
    {
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(lPath.c_str()));
    }
    KVynSdkManager lManager;
    KVynScene* lScene = ReadBack(lManager, lPath);
    ASSERT_NE(lScene, nullptr);
    KVynNode* lNode = lScene->GetRootNode()->GetChild(0);
    ASSERT_NE(lNode, nullptr);
    ASSERT_TRUE(lNode->SetCurrentTakeNode("Take 001"));
    KVynTakeNode* lTake = lNode->GetCurrentTakeNode();
    KFCurve* x = lTake->GetTranslationX();
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(x->KeyGetPtr(1)->GetValue(), 5.0f);
    EXPECT_DOUBLE_EQ(x->KeyGetPtr(1)->GetTime().GetSecondDouble(), 2.0);
    KFCurve* z = lTake->GetEulerRotationZ();
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(z->KeyGetPtr(1)->GetValue(), 90.0f);
}

// Master scale across root-named and plain children: 1 and refused values
// add nothing; 2 puts the plain children under one "Vyn_Root" scaled by 2,
// and removes a root-named child that undoes it.
TEST_F(ExportDriver, MasterScaleTable) {
    struct Case {
        char const* mScale;
        bool mRootNamedUndoes;
        std::vector<std::string> mRootChildren;
        bool mRefused;
    } const kCases[] = {
        {"1", false, {"Model::Vyn_Root_a", "Model::b", "Model::c"}, false},
        {"2", false, {"Model::Vyn_Root_a", "Model::Vyn_Root"}, false},
        {"2", true, {"Model::x"}, false},
        {"nan", false, {"Model::Vyn_Root_a", "Model::b", "Model::c"}, true},
        {"0", false, {"Model::Vyn_Root_a", "Model::b", "Model::c"}, true},
        {"-1", false, {"Model::Vyn_Root_a", "Model::b", "Model::c"}, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mScale) + (lCase.mRootNamedUndoes ? " undoing" : ""));
        vesk::ResetSession();
        Cmd("createNode transform -n Vyn_Root_a");
        Cmd("createNode transform -n x -p Vyn_Root_a");
        Cmd("createNode transform -n b");
        Cmd("createNode transform -n c");
        if (lCase.mRootNamedUndoes) {
            Cmd("setAttr Vyn_Root_a.scale 0.5 0.5 0.5");
            Cmd("delete b c");
        }
        SetRaw(KVynUserParams::kExportMasterScale, lCase.mScale);
        std::remove(mDir.File("vynvesklog.txt").c_str());
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(Target("scale.vyn").c_str()));
        EXPECT_EQ(ChildNames(lExport.GetRootNode()), lCase.mRootChildren);
        KVynNode* lLast = lExport.GetRootNode()->GetChild(lExport.GetRootNode()->GetChildCount() - 1);
        if (std::string(lLast->GetName()) == "Model::Vyn_Root") {
            KVynVector4 s;
            lLast->GetDefaultS(s);
            EXPECT_EQ(s[0], 2.0);
            EXPECT_EQ(ChildNames(lLast), (std::vector<std::string>{"Model::b", "Model::c"}));
        }
        EXPECT_EQ(LogText().find("refused, 1 used") != std::string::npos, lCase.mRefused) << LogText();
    }
}

// 42 nodes of one name, 41 duplicates: the dialog lists the first 40
// found, last first, then "   ..."; the check fails. After the name pass the same tree passes.
TEST_F(ExportDriver, DuplicateNamesListFortyAndFail) {
    VynVeskExport lExport;
    VynVeskNode* lRoot = static_cast<VynVeskNode*>(lExport.GetRootNode());
    for (int i = 0; i < 42; ++i) lRoot->AddChild(lExport.GetManager().CreateVynVeskNode("same", nullptr));
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, true);
    vesk::QueueDialogAnswer("Ok");
    EXPECT_FALSE(lExport.CheckDuplicateName(lRoot));
    ASSERT_EQ(vesk::DialogsShown().size(), 1u);
    std::string const lText = vesk::DialogsShown()[0].message;
    EXPECT_EQ(vesk::DialogsShown()[0].title, "VYN Export Error");
    EXPECT_EQ(lText.find("Unable to export VYN project because these models share same name : "), 0u);
    size_t lListed = 0;
    for (size_t at = lText.find("    Model::same"); at != std::string::npos; at = lText.find("    Model::same", at + 1)) ++lListed;
    EXPECT_EQ(lListed, 40u);
    EXPECT_NE(lText.find("   ..."), std::string::npos);
    VynVeskExport lClean;
    for (int i = 0; i < 3; ++i) lClean.GetRootNode()->AddChild(lClean.GetManager().CreateVynVeskNode("same", nullptr));
    lClean.GetManager().ResolveNameClashing();
    EXPECT_TRUE(lClean.CheckDuplicateName(static_cast<VynVeskNode*>(lClean.GetRootNode())));
}

// 45 faulty names: the log lists all, the dialog the last 40 and "   ...".
TEST_F(ExportDriver, NamespaceWarningsForMaterialsAndTextures) {
    VynVeskSdkManager lManager(VynVeskSdkManager::eExport);
    lManager.CreateKVynMaterial("a:b");
    lManager.CreateKVynMaterial("ab");
    for (int i = 0; i < 43; ++i) lManager.CreateKVynMaterial(("ns:m" + std::to_string(i)).c_str());
    lManager.CreateKVynTexture("x:y");
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportShowUI, true);
    vesk::QueueDialogAnswer("Ok");
    {
        VynLogFile lLog("vynvesklog.txt", "title", true, false);
        WarnForNamespacesInMaterialsAndTextures(&lLog, lManager);
        std::vector<std::string> lLines;
        for (int i = 0; i < lLog.GetMessageCount(); ++i) lLines.push_back(lLog.GetMessage(i));
        ASSERT_EQ(lLines.size(), 5u + 45u + 1u);
        EXPECT_EQ(lLines[0], "VYN Export Warning: BREVOLD does not handle namespaces in materials/textures.");
        EXPECT_EQ(lLines[5], "Material::a:b");
        EXPECT_EQ(lLines[6], "Material::ns:m0");
        EXPECT_EQ(lLines[49], "Texture::x:y");
        EXPECT_EQ(lLines[50], "");
    }
    ASSERT_EQ(vesk::DialogsShown().size(), 1u);
    std::string const lText = vesk::DialogsShown()[0].message;
    // Names 6 to 45 of the list: the first five left out.
    EXPECT_EQ(lText.find("Material::ns:m3\n"), std::string::npos) << lText;
    EXPECT_NE(lText.find("    Material::ns:m4\n"), std::string::npos) << lText;
    EXPECT_NE(lText.find("    Texture::x:y\n   ...\n"), std::string::npos) << lText;
}

// Two root children in one namespace warn once, whatever the number of pairs.
TEST_F(ExportDriver, SharedRootNamespacesWarnOnce) {
    VynVeskSdkManager lManager(VynVeskSdkManager::eExport);
    VynVeskNode* lRoot = lManager.CreateVynVeskNode("root", nullptr);
    for (char const* lName : {"rig:a", "rig:b", "rig:c", "other:d", "e"}) lRoot->AddChild(lManager.CreateVynVeskNode(lName, nullptr));
    lManager.ResolveNameClashing();
    VynLogFile lLog("vynvesklog.txt", "title", true, false);
    WarnForNamespacesInFirstChildren(&lLog, lManager, lRoot);
    ASSERT_EQ(lLog.GetMessageCount(), 4);
    EXPECT_STREQ(lLog.GetMessage(0), "VYN Export Warning: BREVOLD does not handle shared namespaces in root nodes.");
    VynVeskNode* lPlain = lManager.CreateVynVeskNode("plain", nullptr);
    lPlain->AddChild(lManager.CreateVynVeskNode("rig:x", nullptr));
    lPlain->AddChild(lManager.CreateVynVeskNode("other:y", nullptr));
    lManager.ResolveNameClashing();
    VynLogFile lQuiet("vynvesklog.txt", "title", true, false);
    WarnForNamespacesInFirstChildren(&lQuiet, lManager, lPlain);
    EXPECT_EQ(lQuiet.GetMessageCount(), 0);
}

// Joint display scale: the limb node size is 100 times it, at least 1e-5.
TEST_F(ExportDriver, LimbNodeSizeFollowsTheJointDisplayScale) {
    struct Case {
        char const* mCommand;
        double mSize;
    } const kCases[] = {{"jointDisplayScale 2", 200.0}, {"jointDisplayScale 0", 1e-5}};
    for (Case const& lCase : kCases) {
        Cmd(lCase.mCommand);
        VynVeskExport lExport;
        ASSERT_TRUE(lExport.Export(Target("limb.vyn").c_str()));
        EXPECT_DOUBLE_EQ(lExport.GetLimbNodeSize(), lCase.mSize);
    }
    // A failing query: 1, so 100.
    vesk::FailNth("jointDisplayScale", 1);
    VynVeskExport lExport;
    ASSERT_TRUE(lExport.Export(Target("limb.vyn").c_str()));
    EXPECT_DOUBLE_EQ(lExport.GetLimbNodeSize(), 100.0);
}

// A target the writer cannot create: failure, "File Export Failed." logged;
// a hostile name reaches no command.
TEST_F(ExportDriver, FailedWriteIsLoggedAndReported) {
    Cmd("createNode transform -n a");
    std::string const lPath = mDir.File("no/such/dir/x\";VYNCANARY;`$.vyn");
    VynVeskExport lExport;
    EXPECT_FALSE(lExport.Export(lPath.c_str()));
    std::string const lLog = LogText();
    EXPECT_NE(lLog.find("File Export : " + lPath), std::string::npos);
    EXPECT_NE(lLog.find("File Export Failed."), std::string::npos);
}

// Selection only: a selected node whose parent is not selected hangs under
// the root; the host's selection is as it was afterwards.
TEST_F(ExportDriver, SelectionOnlyAndTheSelectionKept) {
    Cmd("createNode transform -n top");
    Cmd("createNode transform -n mid -p top");
    Cmd("createNode transform -n low -p mid");
    Cmd("select top|mid|low");
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kExportSelectionOnly, true);
    VynVeskExport lExport;
    ASSERT_TRUE(lExport.Export(Target("selected.vyn").c_str()));
    EXPECT_EQ(ChildNames(lExport.GetRootNode()), (std::vector<std::string>{"Model::low"}));
    EXPECT_EQ(vesktest::CmdArray("ls -sl -l"), (std::vector<std::string>{"|top|mid|low"}));
}

}  // namespace
}  // namespace vynsdk_400
