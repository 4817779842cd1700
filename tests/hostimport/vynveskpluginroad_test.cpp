// Host to file to host through the loaded plug-in, what each trip must
// keep: the place of a light's children, texture files from another folder,
// the take's name, each take's curves on a merge, and the messages: no
// error line on a sound import, every failure naming its cause and the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "fronts/kvynexporter.h"
#include "fronts/kvynimporter.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakeinfo.h"
#include "tests/support/testsupport.h"
#include "vesk/mdagpath.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/veskhost.h"
#include "attributes/kvynentity.h"
#include "attributes/kvyntexture.h"
#include "kernel/io/kpath.h"
#include "scene/kvynscene.h"
#include "loadedplugin.h"
#include "vesktest.h"
#include "vesktestroad.h"
#include "vesktestscene.h"
#include "vesktestskin.h"

namespace vynsdk_400 {
namespace {

using vesktest::Cmd;
using vesktest::CmdArray;
using vesktest::PlugNamed;

double const kRoadDegree = 0.017453292519943295;

// A DAG node's world position (the fourth row of its world matrix).
std::vector<double> RoadWorldPosition(std::string const& pName) {
    MSelectionList l;
    if (!l.add(pName.c_str())) return {};
    MDagPath p;
    if (!l.getDagPath(0, p)) return {};
    MMatrix const m = p.inclusiveMatrix();
    return {m(3, 0), m(3, 1), m(3, 2)};
}

// The take names a file holds, as the toolkit's reader lists them.
std::vector<std::string> RoadTakeNames(std::string const& pPath) {
    KVynSdkManager lManager;
    KVynImporter lImporter(lManager);
    std::vector<std::string> lNames;
    if (!lImporter.Initialize(pPath.c_str())) return {"(no file)"};
    for (int i = 0; i < lImporter.GetTakeCount(); ++i) lNames.push_back(lImporter.GetTakeInfo(i)->mName.ToChars());
    return lNames;
}

// Whether a texture name names a file: an absolute one as it is, a
// relative one from pBase.
bool RoadTextureExists(std::string const& pName, std::string const& pBase) {
    if (pName.empty()) return false;
    std::string const lPath = pName[0] == '/' ? pName : pBase + "/" + pName;
    return access(lPath.c_str(), F_OK) == 0;
}

// The warning lines recorded since the record was cleared.
std::vector<std::string> RoadWarnings() {
    std::vector<std::string> lOut;
    for (vesk::RecordEntry const& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kWarning) lOut.push_back(e.text);
    return lOut;
}

class PluginRoad : public loadedplugin::PluginTest {
protected:
    // The scene exported, a new scene, and the file imported into it.
    std::string Trip(std::string const& pName) {
        std::string const lPath = Export(pName);
        EXPECT_EQ(Cmd("file -f -new"), "");
        Cmd("VYNImportMode -v add");
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
        return lPath;
    }
    static size_t ErrorCount() { return vesk::Errors().size(); }
};

// A light's child keeps its place in the world over three trips, whatever
// the light's kind: a point light is not turned on the way in when the way
// out does not turn it back.
TEST_F(PluginRoad, LightChildrenKeepTheirPlace) {
    char const* const kLights[] = {"pointLight", "spotLight", "directionalLight"};
    for (char const* lKind : kLights) {
        std::string const lName = std::string(lKind) + "Node";
        Cmd("createNode transform -n " + lName);
        Cmd("createNode " + std::string(lKind) + " -n " + lName + "Shape -p " + lName);
        Cmd("setAttr " + lName + ".translate 1 2 3");
        Cmd("setAttr " + lName + ".rotate 10 20 30");
        Cmd("createNode transform -n " + lName + "Child -p " + lName);
        Cmd("setAttr " + lName + "Child.translate 0 1 0");
    }
    std::vector<std::vector<double>> lBefore;
    for (char const* lKind : kLights) lBefore.push_back(RoadWorldPosition(std::string(lKind) + "NodeChild"));
    for (int lTrip = 1; lTrip <= 3; ++lTrip) {
        SCOPED_TRACE("trip " + std::to_string(lTrip));
        size_t const lErrors = ErrorCount();
        Trip("lights" + std::to_string(lTrip) + ".vyn");
        EXPECT_EQ(ErrorCount(), lErrors) << LastError();
        for (size_t i = 0; i < 3; ++i) {
            std::vector<double> const lNow = RoadWorldPosition(std::string(kLights[i]) + "NodeChild");
            ASSERT_EQ(lNow.size(), 3u) << kLights[i];
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(lNow[k], lBefore[i][k], 1e-9) << kLights[i] << " " << k;
        }
    }
}

// A joint with a rotate pivot (with and without rotate axis, joint orient
// and a curve on its rotation) keeps its translation, pivot and place over
// three trips: the import gives joints their pivots and does not bake them
// into the translation as well.
TEST_F(PluginRoad, JointPivotsKeepTheJointInPlace) {
    Cmd("createNode joint -n hinge");
    Cmd("setAttr hinge.translate 1 2 3");
    Cmd("setAttr hinge.jointOrient 10 0 0");
    Cmd("setAttr hinge.rotate 0 0 15");
    Cmd("setAttr hinge.rotatePivot 0 0.5 0");
    Cmd("createNode joint -n latch -p hinge");
    Cmd("setAttr latch.translate 1 0 0");
    Cmd("setAttr latch.rotateAxis 0 30 0");
    Cmd("setAttr latch.rotatePivot 0.25 0 1");
    Cmd("setAttr latch.scalePivot 0 1 0");
    Cmd("createNode joint -n tip -p latch");
    Cmd("setAttr tip.translate 0 1 0");
    MFnAnimCurve lTurn;
    lTurn.create(PlugNamed("hinge.rotateZ"));
    // Angles the file's single-precision degrees hold.
    lTurn.addKey(MTime(0.0, MTime::kSeconds), 15.0 * kRoadDegree);
    lTurn.addKey(MTime(1.0, MTime::kSeconds), 30.0 * kRoadDegree);
    std::vector<std::string> const kPlugs = {"hinge.translate", "hinge.rotatePivot", "latch.translate", "latch.rotatePivot",
                                             "latch.scalePivot", "latch.rotateAxis"};
    auto lValues = [](std::string const& pPlug) {
        std::vector<double> v;
        for (std::string const& w : CmdArray("getAttr " + pPlug)) v.push_back(std::stod(w));
        return v;
    };
    std::vector<std::vector<double>> lBefore;
    for (std::string const& p : kPlugs) lBefore.push_back(lValues(p));
    std::vector<double> const lTip = RoadWorldPosition("tip");
    for (int lTrip = 1; lTrip <= 3; ++lTrip) {
        SCOPED_TRACE("trip " + std::to_string(lTrip));
        size_t const lErrors = ErrorCount();
        std::string const lPath = Export("hinge" + std::to_string(lTrip) + ".vyn");
        ASSERT_EQ(Cmd("file -f -new"), "");
        Cmd("VYNImportMode -v add");
        ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
        EXPECT_EQ(ErrorCount(), lErrors) << LastError();
        for (size_t i = 0; i < kPlugs.size(); ++i) {
            std::vector<double> const lNow = lValues(kPlugs[i]);
            ASSERT_EQ(lNow.size(), lBefore[i].size()) << kPlugs[i];
            for (size_t k = 0; k < lNow.size(); ++k) EXPECT_NEAR(lNow[k], lBefore[i][k], 1e-9) << kPlugs[i] << " " << k;
        }
        std::vector<double> const lNow = RoadWorldPosition("tip");
        ASSERT_EQ(lNow.size(), 3u);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(lNow[k], lTip[k], 1e-9) << k;
        // The rotation keeps its two keys: nothing was resampled.
        MFnAnimCurve lBack(PlugNamed("hinge.rotateZ"));
        EXPECT_EQ(lBack.numKeys(), 2u);
        EXPECT_EQ(CmdArray("ls -type animCurve").size(), 1u) << ::testing::PrintToString(CmdArray("ls -type animCurve"));
    }
}

// The export names its take after the take the host's curves came from;
// a scene whose curves came from no file keeps the default name.
TEST_F(PluginRoad, ExportKeepsTheTakeName) {
    std::string const lSample = vyntest::DataPath("sample/sample.vyn");
    ASSERT_EQ(RoadTakeNames(lSample), (std::vector<std::string>{"Walk", "Wave"}));
    Cmd("VYNImportMode -v add");
    for (int lTake = 0; lTake < 2; ++lTake) {
        SCOPED_TRACE(lTake);
        ASSERT_EQ(Cmd("file -f -new"), "");
        ASSERT_EQ(Cmd("VYNImport -f " + Lit(lSample) + " -t " + std::to_string(lTake) + " -discardChanges"), "Success") << LastError();
        std::string const lName = lTake == 0 ? "Walk" : "Wave";
        std::string const lPath = Export("named" + std::to_string(lTake) + ".vyn");
        EXPECT_EQ(RoadTakeNames(lPath), (std::vector<std::string>{lName}));
        // And again through a second trip.
        ASSERT_EQ(Cmd("file -f -new"), "");
        ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
        EXPECT_EQ(RoadTakeNames(Export("again" + std::to_string(lTake) + ".vyn")), (std::vector<std::string>{lName}));
    }
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("createNode transform -n mover");
    MFnAnimCurve lMove;
    lMove.create(PlugNamed("mover.translateX"));
    lMove.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    lMove.addKey(MTime(1.0, MTime::kSeconds), 2.0);
    EXPECT_EQ(RoadTakeNames(Export("unnamed.vyn")), (std::vector<std::string>{"Take 001"}));
}

// A texture named relative to its scene, imported through a relative path
// and exported to another folder: the host holds a name that exists
// wherever the host's current directory is, and so does the new file.
TEST_F(PluginRoad, TexturesFollowTheSceneToAnotherFolder) {
    vyntest::TempDir lRoot;
    std::string const lA = lRoot.File("a"), lB = lRoot.File("b"), lElsewhere = lRoot.File("elsewhere");
    for (std::string const& d : {lA, lB, lElsewhere}) ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
    ASSERT_TRUE(vyntest::WriteText(lA + "/tiles.tif", "stands for an image"));
    char lOld[4096];
    ASSERT_NE(getcwd(lOld, sizeof lOld), nullptr);
    struct Back {
        std::string mDir;
        ~Back() { (void)!chdir(mDir.c_str()); }
    } lBack{lOld};

    ASSERT_EQ(chdir(lA.c_str()), 0);
    vesktest::MakeRoadFloor("\"tiles.tif\"");
    std::string const lScene = lA + "/scene.vyn";
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lScene)), lScene) << LastError();

    ASSERT_EQ(chdir(lRoot.Path().c_str()), 0);
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    ASSERT_EQ(Cmd("VYNImport -f \"a/scene.vyn\" -discardChanges"), "Success") << LastError();
    std::string const lHeld = Cmd("getAttr tiles.fileTextureName");
    EXPECT_TRUE(RoadTextureExists(lHeld, lRoot.Path())) << lHeld;

    // Out to another folder, from another current directory.
    ASSERT_EQ(chdir(lElsewhere.c_str()), 0);
    EXPECT_TRUE(RoadTextureExists(lHeld, lElsewhere)) << lHeld;
    std::string const lOut = lB + "/out.vyn";
    ASSERT_EQ(Cmd("file -exportAll -type \"Vyn\" " + Lit(lOut)), lOut) << LastError();
    {
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        ASSERT_TRUE(lImporter.Initialize(lOut.c_str()));
        KVynScene* lRead = lManager.CreateKVynScene();
        ASSERT_TRUE(lImporter.Import(*lRead, nullptr));
        ASSERT_EQ(lRead->GetEntity()->GetTextureCount(), 1);
        KVynTexture* lTexture = lRead->GetEntity()->GetTexture(0);
        std::string const lName = lTexture->GetFileName(), lRelative = lTexture->GetRelativeFileName();
        EXPECT_TRUE(RoadTextureExists(lName, lB) || RoadTextureExists(lRelative, lB)) << lName << " / " << lRelative;
    }
    ASSERT_EQ(Cmd("file -f -new"), "");
    ASSERT_EQ(Cmd("VYNImport -f " + Lit(lOut) + " -discardChanges"), "Success") << LastError();
    std::string const lBack2 = Cmd("getAttr tiles.fileTextureName");
    EXPECT_TRUE(RoadTextureExists(lBack2, lElsewhere)) << lBack2;
}

// Two meshes under one shader, through the file into a new scene: one
// shader with one texture comes back (each mesh in a group of its own
// over it), and the import prints no error line.
TEST_F(PluginRoad, SharedMaterialImportsWithoutErrors) {
    vesktest::MakeRoadFloor("\"/textures/tiles.tif\"");
    vesktest::MakeQuadGrid("wall", 1, 1, true, true, false);
    Cmd("sets -e -forceElement floorSG wall");
    std::string const lPath = Export("shared.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    size_t const lErrors = ErrorCount();
    ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
    EXPECT_EQ(ErrorCount(), lErrors) << LastError();
    for (size_t i = lErrors; i < vesk::Errors().size(); ++i) ADD_FAILURE() << vesk::Errors()[i];
    EXPECT_EQ(CmdArray("ls -type phong").size(), 1u);
    EXPECT_EQ(CmdArray("ls -type file").size(), 1u);
    EXPECT_EQ(Cmd("getAttr tiles.fileTextureName"), "/textures/tiles.tif");
}

// Materials by polygon: two textured shaders on one mesh's faces, one of
// them also on a second mesh, both ways round; no error line either.
TEST_F(PluginRoad, SharedMaterialsByPolygonImportWithoutErrors) {
    vesktest::MakeRoadFloor("\"/textures/tiles.tif\"");
    Cmd("shadingNode -as phong -n stonePhong");
    Cmd("sets -renderable true -noSurfaceShader true -empty -name stoneSG");
    Cmd("connectAttr -f stonePhong.outColor stoneSG.surfaceShader");
    Cmd("shadingNode -at file -n stone");
    Cmd("setAttr -type \"string\" stone.fileTextureName \"/textures/stone.tif\"");
    Cmd("connectAttr stone.outColor stonePhong.color");
    Cmd("sets -e -forceElement stoneSG floorShape.f[0] floorShape.f[1]");
    vesktest::MakeQuadGrid("wall", 1, 1, true, true, false);
    Cmd("sets -e -forceElement stoneSG wall");
    vesktest::MakeQuadGrid("roof", 1, 1, true, true, false);
    Cmd("sets -e -forceElement floorSG roof");
    std::string const lPath = Export("by polygon.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    size_t const lErrors = ErrorCount();
    ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
    for (size_t i = lErrors; i < vesk::Errors().size(); ++i) ADD_FAILURE() << vesk::Errors()[i];
    EXPECT_EQ(CmdArray("ls -type phong").size(), 2u);
    EXPECT_EQ(CmdArray("ls -type file").size(), 2u) << ::testing::PrintToString(CmdArray("ls -type file"));
}

// A skinned grid whose second joint's rotation is animated, through the
// file into a new scene: the bind pose is placed where no curve drives, the
// import prints no error line, and the joint keeps its curve.
TEST_F(PluginRoad, BindPoseOnAnimatedJointImportsWithoutErrors) {
    ASSERT_FALSE(vesktest::MakeSkinnedGrid("sheet", 2, 1, 2).empty());
    Cmd("setAttr sheet_j1.rotateX 10");
    MFnAnimCurve lTurn;
    lTurn.create(PlugNamed("sheet_j1.rotateX"));
    lTurn.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    lTurn.addKey(MTime(1.0, MTime::kSeconds), 0.5);
    std::string const lPath = Export("animated bind.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v add");
    size_t const lErrors = ErrorCount();
    ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
    for (size_t i = lErrors; i < vesk::Errors().size(); ++i) ADD_FAILURE() << vesk::Errors()[i];
    EXPECT_EQ(CmdArray("ls -type animCurve").size(), 1u);
    EXPECT_FALSE(CmdArray("ls -type skinCluster").empty());
}

// A take merged onto a host that plays another take of the same node: the
// channels the file's take holds replace the host's, keyed or not, so the
// host plays the file's take alone.
TEST_F(PluginRoad, MergeReplacesTheOtherTakesCurves) {
    Cmd("createNode transform -n mover");
    Cmd("setAttr mover.translateX 5");
    MFnAnimCurve lIdle;
    lIdle.create(PlugNamed("mover.rotateZ"));
    lIdle.addKey(MTime(0.0, MTime::kSeconds), 0.0);
    lIdle.addKey(MTime(1.0, MTime::kSeconds), 0.5);
    std::string const lPath = Export("idle.vyn");
    for (char const* lMode : {"merge", "exmerge"}) {
        SCOPED_TRACE(lMode);
        ASSERT_EQ(Cmd("file -f -new"), "");
        Cmd("createNode transform -n mover");
        MFnAnimCurve lRun;
        lRun.create(PlugNamed("mover.translateX"));
        lRun.addKey(MTime(0.0, MTime::kSeconds), 0.0);
        lRun.addKey(MTime(2.0, MTime::kSeconds), 10.0);
        Cmd(std::string("VYNImportMode -v ") + lMode);
        size_t const lErrors = ErrorCount();
        ASSERT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -t 0 -discardChanges"), "Success") << LastError();
        EXPECT_EQ(ErrorCount(), lErrors) << LastError();
        EXPECT_EQ(CmdArray("ls -type animCurve").size(), 1u);
        MStatus s;
        MFnAnimCurve lOnTranslate(PlugNamed("mover.translateX"), &s);
        EXPECT_FALSE(s) << "the other take's curve stayed";
        EXPECT_EQ(Cmd("getAttr mover.translateX"), "5");
        MFnAnimCurve lOnRotate(PlugNamed("mover.rotateZ"), &s);
        ASSERT_TRUE(s);
        EXPECT_EQ(lOnRotate.numKeys(), 2u);
    }
}

// An exclusive merge that pairs nothing says so, naming the mode and the
// file, on the import that set the mode and on a later plain one.
TEST_F(PluginRoad, ExclusiveMergeThatPairsNothingSaysSo) {
    Cmd("createNode transform -n lonely");
    std::string const lPath = Export("lonely.vyn");
    ASSERT_EQ(Cmd("file -f -new"), "");
    Cmd("VYNImportMode -v exmerge");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        vesk::ClearRecord();
        EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
        std::vector<std::string> const lWarnings = RoadWarnings();
        ASSERT_EQ(lWarnings.size(), 1u) << ::testing::PrintToString(lWarnings);
        EXPECT_NE(lWarnings[0].find("exclusive merge"), std::string::npos) << lWarnings[0];
        EXPECT_NE(lWarnings[0].find(lPath), std::string::npos) << lWarnings[0];
        EXPECT_TRUE(CmdArray("ls lonely").empty());
    }
    // A pairing merge says nothing.
    Cmd("createNode transform -n lonely");
    vesk::ClearRecord();
    EXPECT_EQ(Cmd("VYNImport -f " + Lit(lPath) + " -discardChanges"), "Success") << LastError();
    EXPECT_TRUE(RoadWarnings().empty()) << ::testing::PrintToString(RoadWarnings());
}

// The lines other than warnings and errors recorded since the record was
// cleared (what the host shows as information).
std::vector<std::string> RoadInfos() {
    std::vector<std::string> lOut;
    for (vesk::RecordEntry const& e : vesk::Record())
        if (e.kind == vesk::RecordEntry::kInfo) lOut.push_back(e.text);
    return lOut;
}

// Every failed open names the file and the cause; a scene under another
// extension imports; a truncated file is damage, not a missing take; a
// protected file says what it needs.
TEST_F(PluginRoad, OpenFailuresNameTheFileAndTheCause) {
    vyntest::TempDir lDir;
    std::string const lSample = vyntest::DataPath("sample/sample.vyn");
    std::string const lText = vyntest::ReadText(lSample);
    ASSERT_FALSE(lText.empty());
    std::string const lScene = lDir.File("scene.txt");
    ASSERT_TRUE(vyntest::WriteText(lScene, lText));
    ASSERT_TRUE(vyntest::WriteText(lDir.File("empty.vyn"), ""));
    ASSERT_EQ(mkdir(lDir.File("folder.vyn").c_str(), 0755), 0);
    ASSERT_TRUE(vyntest::WriteText(lDir.File("stub.vyn"), std::string(200, '\x07')));
    ASSERT_TRUE(vyntest::WriteText(lDir.File("words.vyn"), "no scene in these words\n"));
    ASSERT_TRUE(vyntest::WriteText(lDir.File("cut.vyn"), lText.substr(0, lText.size() / 2)));
    {
        // A protected file, as the toolkit writes one.
        KVynSdkManager lManager;
        KVynScene* lScene2 = lManager.CreateKVynScene();
        KVynExporter lExporter(lManager);
        ASSERT_TRUE(lExporter.Initialize(lDir.File("locked.vyn").c_str()));
        lExporter.SetFileFormat(KVynExporter::kVynEncrypted);
        lExporter.SetPassword("secret");
        ASSERT_TRUE(lExporter.Export(*lScene2, nullptr)) << lExporter.GetLastErrorString();
    }
    struct Case {
        std::string mCommand;
        std::string mError;  // empty: the import succeeds
    } const kCases[] = {
        {"VYNImport -f " + Lit(lScene) + " -t 0", ""},
        {"VYNRead -f " + Lit(lScene), ""},
        {"VYNImport -f " + Lit(lDir.File("missing.vyn")), "file not found: " + lDir.File("missing.vyn")},
        {"VYNImport -f " + Lit(lDir.File("empty.vyn")), lDir.File("empty.vyn") + " is empty, not a scene file"},
        {"VYNImport -f " + Lit(lDir.File("folder.vyn")), lDir.File("folder.vyn") + " is a directory, not a scene file"},
        {"VYNImport -f " + Lit(lDir.File("stub.vyn")), lDir.File("stub.vyn") + " is not a scene file"},
        {"VYNImport -f " + Lit(lDir.File("words.vyn")), lDir.File("words.vyn") + " is not a scene file"},
        {"VYNRead -f " + Lit(lDir.File("words.vyn")), lDir.File("words.vyn") + " is not a scene file"},
        {"VYNImport -f " + Lit(lDir.File("cut.vyn")) + " -t 0", lDir.File("cut.vyn") + " is damaged or truncated"},
        {"VYNImport -f " + Lit(lDir.File("cut.vyn")), "the import of " + lDir.File("cut.vyn") + " failed"},
        {"VYNImport -f " + Lit(lDir.File("locked.vyn")), lDir.File("locked.vyn") + " is protected by a password"},
    };
    Cmd("VYNImportMode -v add");
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mCommand);
        Cmd("file -f -new");
        vesk::ClearRecord();
        MString lResult;
        bool const lImport = c.mCommand.compare(0, 10, "VYNImport ") == 0;
        MStatus const lStatus = MGlobal::executeCommand(MString((c.mCommand + (lImport ? " -discardChanges" : "")).c_str()), lResult);
        if (c.mError.empty()) {
            EXPECT_TRUE(lStatus) << LastError();
            EXPECT_EQ(lResult.str(), "Success");
            if (lImport) {
                EXPECT_FALSE(CmdArray("ls Character").empty());
            }
            continue;
        }
        EXPECT_FALSE(lStatus);
        EXPECT_NE(lResult.str(), "Success");
        EXPECT_NE(LastError().find(c.mError), std::string::npos) << LastError();
        EXPECT_EQ(LastError().find("provided password"), std::string::npos) << LastError();
        EXPECT_EQ(LastError().find("take not found"), std::string::npos) << LastError();
    }
}

// An export names the file it writes when the name got ".vyn" here, the
// cause and the path when it cannot write, and the writer's warning about
// textures it cannot embed.
TEST_F(PluginRoad, ExportNamesTheFileAndTheCause) {
    vyntest::TempDir lDir;
    Cmd("createNode transform -n box");
    ASSERT_EQ(mkdir(lDir.File("folder.vyn").c_str(), 0755), 0);
    vesk::ClearRecord();
    EXPECT_EQ(Cmd("VYNExport -f " + Lit(lDir.File("out.dat"))), "Success") << LastError();
    EXPECT_TRUE(RoadTextureExists(lDir.File("out.dat.vyn"), "/"));
    EXPECT_EQ(RoadInfos(), (std::vector<std::string>{"VYN export: written to " + lDir.File("out.dat.vyn") + " (\".vyn\" added to the name given)."}));
    vesk::ClearRecord();
    EXPECT_EQ(Cmd("VYNExport -f " + Lit(lDir.File("plain.vyn"))), "Success") << LastError();
    EXPECT_TRUE(RoadInfos().empty());
    EXPECT_TRUE(RoadWarnings().empty());

    struct Case {
        std::string mName;
        std::string mCause;
    } const kCases[] = {
        {lDir.File("nowhere/out.vyn"), "cannot write " + lDir.File("nowhere/out.vyn") + ": the folder " + lDir.File("nowhere") + " does not exist"},
        {lDir.File("folder.vyn"), "cannot write " + lDir.File("folder.vyn") + ": it is a directory"},
        {lDir.File("folder"), "cannot write " + lDir.File("folder.vyn") + ": it is a directory"},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.mName);
        EXPECT_TRUE(vesktest::CmdFails("VYNExport -f " + Lit(c.mName)));
        EXPECT_NE(LastError().find(c.mCause), std::string::npos) << LastError();
        EXPECT_EQ(LastError().find("disk space"), std::string::npos) << LastError();
    }

    // Embedding asked for, with no texture to embed: nothing to say.
    Cmd("VYNExportEmbeddedTextures -v true");
    vesk::ClearRecord();
    EXPECT_EQ(Cmd("VYNExport -f " + Lit(lDir.File("embedded.vyn"))), "Success") << LastError();
    EXPECT_EQ(RoadWarnings(), std::vector<std::string>{});
}

}  // namespace
}  // namespace vynsdk_400
