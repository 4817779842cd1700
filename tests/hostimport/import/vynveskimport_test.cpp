// The import driver end to end on small files written in the test: the
// three modes against a host node of the same name, failed reads, the
// unsaved-changes rule of a new scene, bind-pose placement, reserved
// cameras, repeated imports on one driver, the time range and the warnings.
#include "curves/kfcurve.h"
#include "hostimport/import/vynveskimport.h"
#include "scene/kvyntakenode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlink.h"
#include "attributes/kvynmesh.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynskeleton.h"
#include "host/vynvesknode.h"
#include "importfixture.h"
#include "kernel/math/kvynmatrix.h"
#include "scene/kvynpose.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/curvekeys.h"
#include "vesk/mfntransform.h"
#include "vesk/munits.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;

class ImportDriver : public ImportTest {
protected:
    // arm with a child hand, both nulls.
    std::string ArmFile(char const* pName = "arm.vyn") {
        return WriteScene(pName, [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
            KVynNode* lArm = Child(m, r, "arm");
            lArm->SetNodeAttribute(m.CreateKVynNull());
            Child(m, *lArm, "hand")->SetNodeAttribute(m.CreateKVynNull());
        });
    }
    static VynVeskNode* SceneNode(KVynScene& pScene, char const* pName) {
        return static_cast<VynVeskNode*>(pScene.GetRootNode()->FindChild(pName, true));
    }
    static int FileNewCommands() {
        int n = 0;
        for (std::string const& c : vesk::Commands("file"))
            if (c.find("-new") != std::string::npos) ++n;
        return n;
    }
    static double HostTx(char const* pPath) {
        MFnTransform t(HostPath(pPath));
        return t.getTranslation(MSpace::kTransform).y;
    }
};

// Exclusive merge pairs and creates nothing; merge pairs and adds what is
// missing; a new scene replaces the host scene before anything is made.
TEST_F(ImportDriver, EachModeAgainstASameNamedNode) {
    struct Case {
        KVynUserParams::ELoadMode mMode;
        bool mArmMatched;
        bool mHandMade;
        bool mOldMarkerKept;
    } const kCases[] = {
        {KVynUserParams::kExclusiveMerge, true, false, true},
        {KVynUserParams::kMerge, true, true, true},
        {KVynUserParams::kCreate, false, true, false},
    };
    std::string const lFile = ArmFile();
    for (Case const& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.mMode));
        vesk::ResetSession();
        Cmd("createNode transform -n arm");
        Cmd("createNode transform -n oldMarker");
        vesk::MarkSceneSaved();
        SetMode(c.mMode);
        VynVeskImport d;
        bool lSeen = false;
        d.SetSceneInspector([&](KVynScene& s) {
            lSeen = true;
            VynVeskNode* lArm = SceneNode(s, "Model::arm");
            ASSERT_NE(lArm, nullptr);
            EXPECT_EQ(lArm->mMatched, c.mArmMatched);
            ASSERT_NE(lArm->GetDagPath(), nullptr);
            EXPECT_STREQ(lArm->GetDagPath()->fullPathName().asChar(), "|arm");
        });
        ASSERT_TRUE(ImportFile(lFile, &d)) << d.GetLastErrorText().ToChars();
        EXPECT_TRUE(lSeen);
        EXPECT_EQ(HostHas("|arm|hand"), c.mHandMade);
        EXPECT_FALSE(HostHas("arm1"));
        EXPECT_EQ(HostHas("oldMarker"), c.mOldMarkerKept);
        EXPECT_EQ(FileNewCommands(), c.mMode == KVynUserParams::kCreate ? 1 : 0);
    }
}

// A file the importer cannot read: failure with the reason in the log, the
// host scene untouched even in mode 2, and the same driver imports the next
// file cleanly.
TEST_F(ImportDriver, FailedReadKeepsTheScene) {
    std::string const lGood = ArmFile();
    std::vector<uint8_t> lBytes = vyntest::ReadBytes(lGood);
    ASSERT_GT(lBytes.size(), 64u);
    std::string const lTruncated = mDir.File("truncated.vyn");
    ASSERT_TRUE(vyntest::WriteBytes(lTruncated, std::vector<uint8_t>(lBytes.begin(), lBytes.begin() + lBytes.size() / 3)));
    std::string const lGarbage = mDir.File("garbage.vyn");
    ASSERT_TRUE(vyntest::WriteText(lGarbage, "this is not a scene file\n"));

    for (std::string const& lBad : {lTruncated, lGarbage}) {
        SCOPED_TRACE(lBad);
        vesk::ResetSession();
        Cmd("createNode transform -n keep");
        SetMode(KVynUserParams::kCreate);
        VynVeskImport d;
        d.SetDiscardChanges(true);
        MStatus const lOpen = d.OpenProject(MString(lBad.c_str()));
        if (lOpen) {
            EXPECT_FALSE(d.Import());
            EXPECT_FALSE(d.GetLastErrorText().IsEmpty());
        } else {
            EXPECT_EQ(lOpen.statusCode(), MStatus::kNotFound);
            EXPECT_FALSE(d.Import());
        }
        EXPECT_TRUE(HostHas("keep"));
        EXPECT_EQ(FileNewCommands(), 0);
        EXPECT_EQ(vyntest::ReadBytes(lBad).empty(), false);

        ASSERT_TRUE(d.OpenProject(MString(lGood.c_str())));
        EXPECT_TRUE(d.Import()) << d.GetLastErrorText().ToChars();
        EXPECT_TRUE(HostHas("|arm|hand"));
        EXPECT_FALSE(HostHas("keep"));
    }
    EXPECT_NE(LogText().find("File import: "), std::string::npos);
}

// Mode 2 with unsaved host changes: asked with the window setting on (only
// "Yes" goes on), refused in batch unless discarding was allowed.
TEST_F(ImportDriver, UnsavedChangesRule) {
    enum Answer { kNone, kYes, kNo, kFails };
    struct Case {
        char const* mWhat;
        bool mShowUI;
        Answer mAnswer;
        bool mDiscard;
        bool mSaved;
        bool mImported;
    } const kCases[] = {
        {"dialog yes", true, kYes, false, false, true},
        {"dialog no", true, kNo, false, false, false},
        {"dialog fails", true, kFails, false, false, false},
        {"batch", false, kNone, false, false, false},
        {"batch with the flag", false, kNone, true, false, true},
        {"saved scene", false, kNone, false, true, true},
    };
    std::string const lFile = ArmFile();
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWhat);
        vesk::ResetSession();
        Cmd("createNode transform -n work");
        if (c.mSaved) vesk::MarkSceneSaved();
        SetMode(KVynUserParams::kCreate);
        VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, c.mShowUI);
        if (c.mAnswer == kYes) vesk::QueueDialogAnswer("Yes");
        if (c.mAnswer == kNo) vesk::QueueDialogAnswer("No");
        if (c.mAnswer == kFails) vesk::QueueDialogFailure();
        VynVeskImport d;
        d.SetDiscardChanges(c.mDiscard);
        MStatus const lStatus = ImportFile(lFile, &d);
        EXPECT_EQ(static_cast<bool>(lStatus), c.mImported) << d.GetLastErrorText().ToChars();
        EXPECT_EQ(HostHas("work"), !c.mImported);
        EXPECT_EQ(HostHas("|arm|hand"), c.mImported);
        EXPECT_EQ(vesk::PendingDialogAnswers(), 0u);
        if (!c.mImported && !c.mShowUI) {
            EXPECT_NE(std::string(d.GetLastErrorText().ToChars()).find("-discardChanges"), std::string::npos);
        }
    }
}

// A bind pose listing the child first: the parent is placed first and the
// child's local matrix is taken against the parent's bind-pose matrix; a
// node paired with an existing host node never moves; everything is back
// after the skin pass.
TEST_F(ImportDriver, BindPosePlacementAndRestore) {
    std::string const lFile = WriteScene("pose.vyn", [](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        KVynNode* lHip = Child(m, r, "hip");
        KVynSkeleton* lRoot = m.CreateKVynSkeleton();
        lRoot->SetSkeletonType(KVynSkeleton::eRoot);
        lHip->SetNodeAttribute(lRoot);
        // The file's own place for the hip, where the animation pass puts it.
        lHip->GetDefaultTakeNode()->GetTranslationY()->SetValue(7.0f);
        KVynNode* lKnee = Child(m, *lHip, "knee");
        KVynSkeleton* lLimb = m.CreateKVynSkeleton();
        lLimb->SetSkeletonType(KVynSkeleton::eLimbNode);
        lKnee->SetNodeAttribute(lLimb);
        KVynPose* lPose = m.CreateKVynPose("bind", true);
        KVynVector4 const lR(0, 0, 0, 0), lS(1, 1, 1, 0);
        KVynMatrix lKneeBind(KVynVector4(0, 15, 0, 1), lR, lS);
        KVynMatrix lHipBind(KVynVector4(0, 10, 0, 1), lR, lS);
        lPose->Add("Model::knee", lKneeBind);
        lPose->Add("Model::hip", lHipBind);
        s.AddPose(lPose);
    });
    struct Case {
        char const* mWhat;
        bool mHipExists;
        double mHipDuring;
        double mKneeDuring;
    } const kCases[] = {
        {"all created", false, 10.0, 5.0},
        {"hip paired", true, 7.0, 5.0},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mWhat);
        vesk::ResetSession();
        if (c.mHipExists) {
            Cmd("createNode joint -n hip");
            Cmd("setAttr hip.ty 7");
        }
        VynVeskImport d;
        bool lPlaced = false;
        d.SetBindPoseInspector([&] {
            lPlaced = true;
            EXPECT_NEAR(HostTx("|hip"), c.mHipDuring, 1e-9);
            EXPECT_NEAR(HostTx("|hip|knee"), c.mKneeDuring, 1e-9);
        });
        ASSERT_TRUE(ImportFile(lFile, &d)) << d.GetLastErrorText().ToChars();
        EXPECT_TRUE(lPlaced);
        EXPECT_NEAR(HostTx("|hip"), 7.0, 1e-9);
        EXPECT_NEAR(HostTx("|hip|knee"), 0.0, 1e-9);
    }
}

// A reserved camera under the root leaves with its whole subtree, by
// pointer: a deeper node of the same name stays in the table, and the
// table never points at a destroyed node.
TEST_F(ImportDriver, ReservedCameraBesideADeeperNamesake) {
    std::string const lFile = WriteScene("cams.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* lPersp = Child(m, r, "persp");
        lPersp->SetNodeAttribute(m.CreateKVynCamera());
        Child(m, *lPersp, "perspChild")->SetNodeAttribute(m.CreateKVynNull());
        KVynNode* lSet = Child(m, r, "set");
        lSet->SetNodeAttribute(m.CreateKVynNull());
        // Files keep names unique; the reader's renaming gives both "persp".
        Child(m, *lSet, "persp_ncl1_1")->SetNodeAttribute(m.CreateKVynNull());
    });
    VynVeskImport d;
    bool lSeen = false;
    d.SetSceneInspector([&](KVynScene& s) {
        lSeen = true;
        KVynNode* lRoot = s.GetRootNode();
        std::set<KVynNode*> lTree;
        std::vector<KVynNode*> lStack(1, lRoot);
        while (!lStack.empty()) {
            KVynNode* n = lStack.back();
            lStack.pop_back();
            lTree.insert(n);
            for (int i = 0; i < n->GetChildCount(); ++i) lStack.push_back(n->GetChild(i));
        }
        for (int i = 0; i < lRoot->GetChildCount(); ++i)
            EXPECT_STRNE(lRoot->GetChild(i)->GetName(), "Model::persp");
        KCharPtrSet& lTable = d.GetNodeTable();
        bool lDeeper = false;
        for (int i = 0; i < lTable.GetCount(); ++i) {
            KVynNode* n = reinterpret_cast<KVynNode*>(lTable.GetFromIndex(i));
            EXPECT_EQ(lTree.count(n), 1u) << i;
            if (n && std::string(n->GetName()) == "Model::persp") lDeeper = n->GetParent() != lRoot;
            EXPECT_STRNE(n ? n->GetName() : "", "Model::perspChild");
        }
        EXPECT_TRUE(lDeeper);
    });
    ASSERT_TRUE(ImportFile(lFile, &d)) << d.GetLastErrorText().ToChars();
    EXPECT_TRUE(lSeen);
    EXPECT_FALSE(HostHas("perspChild"));
}

// Two imports on one driver: the second starts clean, pairs what the first
// made and duplicates nothing.
TEST_F(ImportDriver, TwoImportsOnOneDriver) {
    std::string const lFile = ArmFile();
    VynVeskImport d;
    ASSERT_TRUE(d.OpenProject(MString(lFile.c_str())));
    ASSERT_TRUE(d.Import()) << d.GetLastErrorText().ToChars();
    ASSERT_TRUE(HostHas("|arm|hand"));
    int lEntries = -1;
    bool lAllMatched = true;
    d.SetSceneInspector([&](KVynScene& s) {
        lEntries = d.GetNodeTable().GetCount();
        lAllMatched = SceneNode(s, "Model::arm")->mMatched && SceneNode(s, "Model::hand")->mMatched;
    });
    ASSERT_TRUE(d.Import()) << d.GetLastErrorText().ToChars();
    EXPECT_EQ(lEntries, 2);
    EXPECT_TRUE(lAllMatched);
    EXPECT_FALSE(HostHas("arm1"));
    EXPECT_FALSE(HostHas("hand1"));
    EXPECT_EQ(d.GetScene(), nullptr);
    EXPECT_EQ(d.GetNodeTable().GetCount(), 0);
}

// Root markers set apart for one scene are forgotten with it: the driver
// keeps no pointer into a destroyed scene for the next import.
TEST_F(ImportDriver, RootMarkersGoWithTheScene) {
    std::string const lFile = WriteScene("marker.vyn", [](KVynSdkManager& m, KVynScene&, KVynNode& r) {
        KVynNode* lMarker = Child(m, r, "Vyn_Root");
        lMarker->SetNodeAttribute(m.CreateKVynNull());
        Child(m, *lMarker, "hips")->SetNodeAttribute(m.CreateKVynNull());
    });
    VynVeskImport d;
    int lExcluded = -1;
    d.SetSceneInspector([&](KVynScene&) { lExcluded = d.GetExcludedRoots().GetCount(); });
    ASSERT_TRUE(ImportFile(lFile, &d));
    EXPECT_EQ(lExcluded, 1);
    EXPECT_EQ(d.GetExcludedRoots().GetCount(), 0);
    EXPECT_EQ(d.GetKeptList().GetCount(), 0);
    EXPECT_TRUE(HostHas("hips"));
}

// Without animation the host range becomes 0 to 1/24 second.
TEST_F(ImportDriver, StaticSceneTimeRange) {
    MAnimControl::setMinTime(MTime(5.0, MTime::kSeconds));
    MAnimControl::setMaxTime(MTime(9.0, MTime::kSeconds));
    MAnimControl::setCurrentTime(MTime(6.0, MTime::kSeconds));
    ASSERT_TRUE(ImportFile(ArmFile()));
    EXPECT_DOUBLE_EQ(MAnimControl::minTime().as(MTime::kSeconds), 0.0);
    EXPECT_NEAR(MAnimControl::maxTime().as(MTime::kSeconds), 1.0 / 24.0, 1e-12);
    EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kSeconds), 0.0);
}

// A take only some nodes hold (the others keep their default take) is in
// the file: only a take no object holds is logged as missing.
TEST_F(ImportDriver, TakeOfSomeNodesIsNoMissingTake) {
    std::string const lFile = WriteScene("some.vyn", [](KVynSdkManager& m, KVynScene& s, KVynNode& r) {
        KVynNode* lMoving = Child(m, r, "moving");
        lMoving->SetNodeAttribute(m.CreateKVynNull());
        ASSERT_TRUE(s.CreateTake("Take 1"));
        KVynTakeInfo lInfo;
        lInfo.mName = "Take 1";
        s.SetTakeInfo(lInfo);
        ASSERT_TRUE(lMoving->SetCurrentTakeNode("Take 1"));
        KVynTakeNode* lTake = lMoving->GetCurrentTakeNode();
        for (int k = 0; k < 2; ++k) vyntest::AddLinearKey(lTake->GetTranslationX(), vyntest::Seconds(k), 3.0f * k);
        Child(m, r, "still")->SetNodeAttribute(m.CreateKVynNull());
    });
    for (char const* lTake : {"Take 1", "Take 9"}) {
        SCOPED_TRACE(lTake);
        vesk::ResetSession();
        std::remove(mDir.File("vynvesklog.txt").c_str());
        VynVeskImport d;
        ASSERT_TRUE(d.OpenProject(MString(lFile.c_str())));
        d.SetTakeName(lTake);
        ASSERT_TRUE(d.Import());
        bool const lLogged = LogText().find(std::string("Take \"") + lTake + "\" not found in the file.") != std::string::npos;
        EXPECT_EQ(lLogged, std::string(lTake) == "Take 9") << LogText();
    }
}

// A skinned scene without bind pose warns in the creating modes only; a
// scene without links never.
TEST_F(ImportDriver, MissingBindPoseWarning) {
    auto Skinned = [](bool pLinked) {
        return [pLinked](KVynSdkManager& m, KVynScene&, KVynNode& r) {
            KVynNode* lBone = Child(m, r, "bone");
            lBone->SetNodeAttribute(m.CreateKVynNull());
            KVynMesh* lMesh = m.CreateKVynMesh();
            lMesh->InitControlPoints(3);
            for (int i = 0; i < 3; ++i) lMesh->GetControlPoints()[i] = KVynVector4(i, i == 2, 0, 1);
            lMesh->BeginPolygon();
            for (int p : {0, 1, 2}) lMesh->AddPolygon(p);
            lMesh->EndPolygon();
            if (pLinked) {
                KVynLink* lLink = m.CreateKVynLink();
                lLink->SetLink(lBone);
                for (int p : {0, 1, 2}) lLink->AddControlPointIndex(p, 1.0);
                lMesh->AddLink(lLink);
            }
            Child(m, r, "skin")->SetNodeAttribute(lMesh);
        };
    };
    std::string const lLinked = WriteScene("linked.vyn", Skinned(true));
    std::string const lPlain = WriteScene("plain.vyn", Skinned(false));
    struct Case {
        KVynUserParams::ELoadMode mMode;
        std::string const* mFile;
        bool mWarned;
    } const kCases[] = {
        {KVynUserParams::kMerge, &lLinked, true},
        {KVynUserParams::kExclusiveMerge, &lLinked, false},
        {KVynUserParams::kMerge, &lPlain, false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(*c.mFile + " mode " + std::to_string(static_cast<int>(c.mMode)));
        vesk::ResetSession();
        std::remove(mDir.File("vynvesklog.txt").c_str());
        SetMode(c.mMode);
        ASSERT_TRUE(ImportFile(*c.mFile));
        EXPECT_EQ(LogText().find("does not contain a BindPose section") != std::string::npos, c.mWarned);
    }
}

// Four failed blend-shape nodes: two rows (three names, then one).
TEST_F(ImportDriver, BlendShapeWarningRows) {
    VynVeskUserParams::Instance().SetBoolParam(VynVeskUserParams::kImportShowUI, true);
    VynVeskImport d;
    for (char const* lName : {"a", "b", "c", "d"}) d.GetFailedBlendShapeNodes().Add(d.GetManager().CreateVynVeskNode(lName, nullptr));
    vesk::QueueDialogAnswer("Ok");
    d.DisplayBlendShapeImportWarningDialog();
    ASSERT_FALSE(vesk::DialogsShown().empty());
    vesk::DialogShown const& lShown = vesk::DialogsShown().back();
    EXPECT_EQ(lShown.title, "VYN import error");
    EXPECT_EQ(lShown.message,
              "Import of blendshape animation failed for the following nodes:\n\n        a, b, c, \n        d\n\n"
              "Make sure the animation function curves exist on these nodes.\n"
              " (Make sure each blendshape have at least a key)\n");
}

// A file is old when a node below the root has reference source pivots.
TEST_F(ImportDriver, OldFileTest) {
    VynVeskSdkManager m(VynVeskSdkManager::eImport);
    KVynScene* s = m.CreateKVynScene();
    VynVeskNode* lRoot = static_cast<VynVeskNode*>(s->GetRootNode());
    VynVeskNode* a = m.CreateVynVeskNode("a", nullptr);
    VynVeskNode* b = m.CreateVynVeskNode("b", nullptr);
    lRoot->AddChild(a);
    a->AddChild(b);
    for (VynVeskNode* n : {lRoot, a, b}) n->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotActive);
    EXPECT_FALSE(IsOldVersion(lRoot));
    lRoot->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotReference);
    EXPECT_FALSE(IsOldVersion(lRoot));  // the root itself does not count
    b->SetPivotState(KVynNode::kSourcePivotSet, KVynNode::kPivotReference);
    EXPECT_TRUE(IsOldVersion(lRoot));
    EXPECT_FALSE(IsOldVersion(lRoot, nullptr));
}

}  // namespace
}  // namespace vynsdk_400
