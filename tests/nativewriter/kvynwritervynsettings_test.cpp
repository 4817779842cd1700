// Global settings, gobos and the camera switcher in both layouts: the light
// blocks (planes, fog colour), the time fields with their markers and the
// legacy mode, the gobo manager (order, sharing, lights below other nodes),
// the producer cameras written through a hidden node that is gone
// afterwards, also after a token error, and the switcher's camera list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvynglobalcamerasettings.h"
#include "attributes/kvyngloballightsettings.h"
#include "attributes/kvynglobaltimesettings.h"
#include "attributes/kvyngobo.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynnull.h"
#include "kernel/time/ktime.h"
#include "nativeio/ivynobject.h"
#include "nativeio/kstreamoptionsvyn.h"
#include "scene/kvynnode.h"
#include "scene/kvynscene.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "attributes/kvynentity.h"
#include "curves/kfcurve.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/curvekeys.h"
#include "tests/support/fieldtree.h"
#include "tests/support/scenedump.h"
#include "tests/support/testsupport.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using vyntest::DumpFieldTree;
using vyntest::FieldBlock;
using vyntest::FieldLines;
using vyntest::TextFieldOrder;

namespace {

using Lines = std::vector<std::string>;

// The attribute goes on before the node joins pParent; a null pAttribute leaves the node without
// one. The new node is returned so that callers can hang further nodes below it.
KVynNode* AddNode(KVynSdkManager& pManager, KVynNode* pParent, char const* pName, KVynNodeAttribute* pAttribute) {
    KVynNode* lNode = pManager.CreateKVynNode(pName);
    if (pAttribute) lNode->SetNodeAttribute(pAttribute);
    pParent->AddChild(lNode);
    return lNode;
}

// Each test gets a fresh scene in mManager. Files are read back through mReadManager instead, so
// reading never changes the node count of mManager, which the producer camera test compares before
// and after writing.
struct SettingsWriting : ::testing::Test {
    SettingsWriting() : mScene(mManager.CreateKVynScene()) {}

    // One counter serves all names, so no two calls give the same path: a first call with
    // "settings" gives settings0.vyn and a following one with "bad" gives bad1.vyn. Earlier files
    // stay in place while later passes write theirs.
    std::string Path(std::string const& pName) { return mDir.File(pName + std::to_string(mFiles++) + ".vyn"); }
    // The scene written whole; the file's path.
    std::string Write(int pLayout, int pMode = 0, KStreamOptionsVyn* pOptions = nullptr) {
        std::string const lPath = Path("settings");
        vyntest::WriteResult const lResult = vyntest::WriteWithWriter(mManager, *mScene, pLayout, pMode, lPath, pOptions);
        // A failed write is reported but does not stop the test, because a method that returns a
        // value cannot use the ASSERT macros. The path comes back either way, so the checks that
        // follow may then fail as well.
        EXPECT_TRUE(lResult.Ok()) << lResult.mText;
        return lPath;
    }
    // Written and read back into a scene of a manager of its own.
    KVynScene* ReadBack(std::string const& pPath) {
        // The scene belongs to mReadManager. Callers that read once per layout destroy it at the
        // end of each pass, so that scenes do not pile up there. It is returned even when the read
        // failed, holding whatever was read until then.
        KVynScene* lScene = mReadManager.CreateKVynScene();
        std::string lError;
        EXPECT_TRUE(vyntest::ReadWithReader(mReadManager, *lScene, pPath, &lError)) << lError;
        return lScene;
    }
    // Returns the light attribute and not its node, since the tests mostly set gobos on it; the
    // node is reached through GetNode().
    KVynLight* AddLight(KVynNode* pParent, char const* pName) {
        KVynLight* lLight = mManager.CreateKVynLight();
        AddNode(mManager, pParent, pName, lLight);
        return lLight;
    }
    KVynNode* Root() { return mScene->GetRootNode(); }

    // Members are built in this order and destroyed in reverse. mManager has to stand before
    // mScene because the constructor creates the scene from it, and mDir comes first so that the
    // directory object outlives both managers.
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynSdkManager mReadManager;
    KVynScene* mScene;
    int mFiles = 0;
};

// ---- Light settings

TEST_F(SettingsWriting, LightSettingsBlocks) {
    KVynGlobalLightSettings& lLight = *mScene->GetGlobalLightSettings();
    lLight.SetAmbientColor(KVynColor(0.1, 0.2, 0.3, 0.4));
    lLight.SetFogEnable(true);
    lLight.SetFogMode(KVynGlobalLightSettings::eExponential);
    lLight.SetFogDensity(0.5);
    lLight.SetFogEnd(200.0);
    lLight.SetFogStart(10.0);
    // The alpha of 0.25 is there to be dropped: the fog colour is expected as "0.25 0.5 0.75 1" in
    // the file and with alpha 1.0 after reading. The ambient colour above keeps its alpha of 0.4
    // in both places.
    lLight.SetFogColor(KVynColor(0.25, 0.5, 0.75, 0.25));
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        // The pass for layout 5 leaves its plane in the settings, so it must go before layout 6 is
        // checked without planes. Shadow enable and the intensity of 50 stay set from that pass,
        // which also shows that they alone do not bring out a ShadowPlanes section.
        lLight.RemoveAllShadowPlanes();
        std::string const lPlain = Write(lLayout);
        std::string lTree = DumpFieldTree(lPlain);
        EXPECT_TRUE(FieldLines(lTree, "ShadowPlanes").empty());
        EXPECT_EQ((Lines{"Version", "AmbientLightColor"}), TextFieldOrder(lPlain, "AmbientRenderSettings"));
        EXPECT_EQ((Lines{"AmbientLightColor: 0.1 0.2 0.3 0.4"}), FieldLines(lTree, "AmbientLightColor"));
        // The order is that of the file and not of the setters: the end was set before the start
        // above, yet FogStart is written first.
        EXPECT_EQ((Lines{"FlogEnable", "FogMode", "FogDensity", "FogStart", "FogEnd", "FogColor"}),
                  TextFieldOrder(lPlain, "FogOptions"));
        EXPECT_EQ((Lines{"FlogEnable: 1"}), FieldLines(lTree, "FlogEnable"));
        EXPECT_EQ((Lines{"FogStart: 10"}), FieldLines(lTree, "FogStart"));
        EXPECT_EQ((Lines{"FogColor: 0.25 0.5 0.75 1"}), FieldLines(lTree, "FogColor"));
        // Only version 6 wraps these sections in a Version5 block. Without planes the block goes
        // straight from FogOptions to Settings; with one, ShadowPlanes stands between them, as
        // checked further down.
        if (lLayout == 6) {
            EXPECT_EQ((Lines{"AmbientRenderSettings", "FogOptions", "Settings"}), TextFieldOrder(lPlain, "Version5"));
        }

        KVynGlobalLightSettings::KVynShadowPlane lPlane;
        // A disabled plane makes the flag visible in the file. The expected line "1 2 3 0 0 1 0"
        // is the origin's three coordinates, the normal's three and then 0 for disabled; the
        // fourth components of both vectors are not written.
        lPlane.mEnable = false;
        lPlane.mOrigin = KVynVector4(1, 2, 3, 0);
        lPlane.mNormal = KVynVector4(0, 0, 1, 0);
        lLight.AddShadowPlane(lPlane);
        lLight.SetShadowEnable(true);
        lLight.SetShadowIntensity(50.0);
        std::string const lPath = Write(lLayout);
        lTree = DumpFieldTree(lPath);
        EXPECT_EQ((Lines{"Version", "Count", "Plane", "UseShadow", "ShadowIntensity"}),
                  TextFieldOrder(lPath, "ShadowPlanes"));
        // Count is looked up inside the ShadowPlanes block because the name is not unique in the
        // file: the version 6 Definitions section has Count fields too.
        EXPECT_EQ((Lines{"Count: 1"}), FieldLines(FieldBlock(lTree, "ShadowPlanes"), "Count"));
        EXPECT_EQ((Lines{"Plane: 1 2 3 0 0 1 0"}), FieldLines(lTree, "Plane"));
        EXPECT_NE(std::string::npos, vyntest::ReadText(lPath).find(";Shadow Planes Section "));
        if (lLayout == 6) {
            EXPECT_EQ((Lines{"AmbientRenderSettings", "FogOptions", "ShadowPlanes", "Settings"}),
                      TextFieldOrder(lPath, "Version5"));
        }

        KVynScene* lRead = ReadBack(lPath);
        KVynGlobalLightSettings& lBack = *lRead->GetGlobalLightSettings();
        // This has to be an ASSERT, since the lines below dereference plane 0.
        ASSERT_EQ(1, lBack.GetShadowPlaneCount());
        EXPECT_FALSE(lBack.GetShadowPlane(0)->mEnable);
        EXPECT_EQ(3.0, lBack.GetShadowPlane(0)->mOrigin[2]);
        EXPECT_EQ(50.0, lBack.GetShadowIntensity());
        EXPECT_EQ(0.75, lBack.GetFogColor().mBlue);
        EXPECT_EQ(1.0, lBack.GetFogColor().mAlpha);
        EXPECT_EQ(0.4, lBack.GetAmbientColor().mAlpha);
        mReadManager.DestroyKVynScene(lRead, true);
    }
}

// ---- Time settings

TEST_F(SettingsWriting, TimeFieldsWithMarkersInBothLayouts) {
    KVynGlobalTimeSettings& lTime = *mScene->GetGlobalTimeSettings();
    lTime.SetTimeMode(KTime::kPal);
    lTime.SetTimeProtocol(KTime::kFrameCount);
    lTime.SetSnapOnFrameMode(KVynGlobalTimeSettings::eSnapAndPlayOnFrame);
    // One local marker is filled and added twice. The first is expected to keep its name "Start"
    // and Loop 0 after the local is changed, so the settings must hold their own copy. mLoop is
    // left at its default for the first marker and set only for the second.
    KVynGlobalTimeSettings::KVynTimeMarker lMarker;
    lMarker.mName = "Start";
    lMarker.mTime = vyntest::Seconds(1.0);
    lTime.AddTimeMarker(lMarker);
    lMarker.mName = "Loop here";
    lMarker.mTime = vyntest::Seconds(2.5);
    lMarker.mLoop = true;
    lTime.AddTimeMarker(lMarker);
    // The index counts from 0, so 1 is "Loop here"; a current marker of 0 could not be told from
    // an index that was lost and fell back to zero.
    lTime.SetCurrentTimeMarker(1);
    Lines const kFields = {"TimeMode", "FrameRate", "TimeFormat", "SnapOnFrames", "ReferenceTimeIndex", "TimeMarker",
                           "TimeMarker"};
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lPath = Write(lLayout);
        std::string const lTree = DumpFieldTree(lPath);
        // Version 5 lists the producer cameras first.
        Lines lExpected(lLayout == 5 ? 7 : 0, "Camera");
        // Version 5 thus expects 14 entries, seven cameras and then the seven time fields, while
        // version 6 expects the seven time fields alone. TimeMarker stands twice in the list
        // because each marker is a field of its own.
        lExpected.insert(lExpected.end(), kFields.begin(), kFields.end());
        EXPECT_EQ(lExpected, TextFieldOrder(lPath, "Settings", true));
        // The PAL mode is written twice over, as the rate 25 and as the mode number 2.
        EXPECT_EQ((Lines{"FrameRate: 25"}), FieldLines(lTree, "FrameRate"));
        EXPECT_EQ((Lines{"TimeMode: 2"}), FieldLines(lTree, "TimeMode"));
        EXPECT_EQ((Lines{"TimeMarker: Start {", "TimeMarker: Loop here {"}), FieldLines(lTree, "TimeMarker"));
        EXPECT_EQ((Lines{"Loop: 0", "Loop: 1"}), FieldLines(lTree, "Loop"));

        KVynScene* lRead = ReadBack(lPath);
        KVynGlobalTimeSettings& lBack = *lRead->GetGlobalTimeSettings();
        EXPECT_EQ(KTime::kPal, lBack.GetTimeMode());
        EXPECT_EQ(KTime::kFrameCount, lBack.GetTimeProtocol());
        EXPECT_EQ(KVynGlobalTimeSettings::eSnapAndPlayOnFrame, lBack.GetSnapOnFrameMode());
        ASSERT_EQ(2, lBack.GetTimeMarkerCount());
        EXPECT_STREQ("Loop here", lBack.GetTimeMarker(1)->mName.ToChars());
        // The raw time values are compared, so 2.5 seconds must come back exactly and not merely
        // after rounding to a frame.
        EXPECT_EQ(vyntest::Seconds(2.5).Get(), lBack.GetTimeMarker(1)->mTime.Get());
        EXPECT_TRUE(lBack.GetTimeMarker(1)->mLoop);
        EXPECT_EQ(1, lBack.GetCurrentTimeMarker());
        mReadManager.DestroyKVynScene(lRead, true);
    }
}

// A mode the frame-rate table does not name is written as rate "0.0" with
// its legacy number, which the reader then goes by.
TEST_F(SettingsWriting, ModeWithoutFrameRateNameFallsBackOnTheLegacyNumber) {
    mScene->GetGlobalTimeSettings()->SetTimeMode(KTime::kFrames1000);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lPath = Write(lLayout);
        std::string const lTree = DumpFieldTree(lPath);
        EXPECT_EQ((Lines{"FrameRate: 0.0"}), FieldLines(lTree, "FrameRate"));
        Lines const lMode = FieldLines(lTree, "TimeMode");
        ASSERT_EQ(1u, lMode.size());
        // The expected number comes from the library's own conversion and is not spelled out here.
        // The mode read back is likewise compared with the reverse conversion of that number, so
        // the test does not demand that kFrames1000 itself survives the trip.
        int const lLegacy = KTime_GetOldTimeModeCorrespondance(KTime::kFrames1000);
        EXPECT_EQ("TimeMode: " + std::to_string(lLegacy), lMode[0]);
        KVynScene* lRead = ReadBack(lPath);
        EXPECT_EQ(KTime_GetTimeModeFromOldValue(lLegacy), lRead->GetGlobalTimeSettings()->GetTimeMode());
        mReadManager.DestroyKVynScene(lRead, true);
    }
}

// ---- Gobos

TEST_F(SettingsWriting, GoboManagerOrderSharingAndNone) {
    // L1 and L2 sit below a group and L3 directly under the root, so a writer or reader that
    // looked only at the root's children would miss the first two.
    KVynNode* lGroup = AddNode(mManager, Root(), "Group", mManager.CreateKVynNull());
    KVynLight* lL1 = AddLight(lGroup, "L1");
    KVynLight* lL2 = AddLight(lGroup, "L2");
    KVynLight* lL3 = AddLight(Root(), "L3");
    KVynGobo* lG1 = mManager.CreateKVynGobo("g1");
    lG1->SetFileName("g1.tif");
    // The three flags alternate so that a swapped pair would show: ground on, volumetric off and
    // front volumetric on give "DrawComponent: 1 0 1".
    lG1->SetGroundProjection(true);
    lG1->SetVolumetricProjection(false);
    lG1->SetFrontVolumetricProjection(true);
    KVynGobo* lG2 = mManager.CreateKVynGobo("g2");
    lG2->SetFileName("g2.tif");
    // mGobos runs parallel to the lights L1, L2 and L3, with null for a light without a gobo. In
    // the "shared" row g2 is on L1 and L3, so one GoboName line but two LightGobo lines are
    // expected.
    struct Row {
        char const* mCase;
        KVynGobo* mGobos[3];
        Lines mGoboNames;
        Lines mLightGobos;
    } const kRows[] = {
        {"g1, g2", {lG1, lG2, nullptr}, {"GoboName: g1", "GoboName: g2"}, {"LightGobo: Model::L1 g1", "LightGobo: Model::L2 g2"}},
        {"shared", {lG2, nullptr, lG2}, {"GoboName: g2"}, {"LightGobo: Model::L1 g2", "LightGobo: Model::L3 g2"}},
        {"none", {nullptr, nullptr, nullptr}, {}, {}},
    };
    KVynLight* const lLights[3] = {lL1, lL2, lL3};
    for (Row const& lRow : kRows) {
        // Every light is set in each row, null included, so nothing carries over from the row
        // before. After the last row no light has a gobo.
        for (int i = 0; i < 3; ++i) lLights[i]->SetGobo(lRow.mGobos[i]);
        for (int lLayout : {5, 6}) {
            SCOPED_TRACE(std::string(lRow.mCase) + " " + std::to_string(lLayout));
            std::string const lPath = Write(lLayout);
            std::string const lTree = DumpFieldTree(lPath);
            // The manager block is expected in every row, even in "none", where it holds no gobo
            // and no light line.
            EXPECT_EQ(Lines{"GoboManager: {"}, FieldLines(lTree, "GoboManager"));
            EXPECT_EQ(lRow.mGoboNames, FieldLines(lTree, "GoboName"));
            EXPECT_EQ(lRow.mLightGobos, FieldLines(lTree, "LightGobo"));
            if (!lRow.mGoboNames.empty()) {
                EXPECT_EQ((Lines{"Version", "GoboName", "GoboPath", "DrawComponent"}), TextFieldOrder(lPath, "Gobo"));
            }
            // Only g1 has its projection flags set by this test, so the line is checked only in
            // the row that uses it.
            if (lRow.mGobos[0] == lG1) {
                EXPECT_EQ(Lines{"DrawComponent: 1 0 1"}, FieldLines(FieldBlock(lTree, "Gobo"), "DrawComponent"));
            }

            // The lights get their gobos back, below other nodes too.
            KVynScene* lRead = ReadBack(lPath);
            for (int i = 0; i < 3; ++i) {
                KVynNode* lNode = lRead->GetRootNode()->FindChild(lLights[i]->GetNode()->GetName(), true, false);
                ASSERT_NE(nullptr, lNode);
                ASSERT_NE(nullptr, lNode->GetLight());
                KVynGobo* lGobo = lNode->GetLight()->GetGobo();
                EXPECT_EQ(lRow.mGobos[i] != nullptr, lGobo != nullptr) << i;
                // A difference in presence has been reported just above; this guard only keeps the
                // name comparison from going through a null pointer. File names are compared
                // because the gobos read back are other objects, owned by another manager.
                if (lGobo && lRow.mGobos[i]) {
                    EXPECT_STREQ(lRow.mGobos[i]->GetFileName(), lGobo->GetFileName());
                }
            }
            // Sharing has to survive as one object, not as two equal copies, hence the pointer
            // comparison. The null test skips the "none" row, where the first and third entries
            // are equal only because both are null.
            if (lRow.mGobos[0] && lRow.mGobos[0] == lRow.mGobos[2]) {
                KVynGobo* lFirst = lRead->GetRootNode()->FindChild("Model::L1", true, false)->GetLight()->GetGobo();
                KVynGobo* lThird = lRead->GetRootNode()->FindChild("Model::L3", true, false)->GetLight()->GetGobo();
                EXPECT_EQ(lFirst, lThird);
            }
            mReadManager.DestroyKVynScene(lRead, true);
        }
    }
    // A gobo name the text form cannot hold fails the write under its name.
    lL2->SetGobo(mManager.CreateKVynGobo("bad\"gobo"));
    for (int lLayout : {5, 6}) {
        vyntest::WriteResult const lResult = vyntest::WriteWithWriter(mManager, *mScene, lLayout, 0, Path("bad"));
        EXPECT_FALSE(lResult.mWritten) << lLayout;
        // The message carries the name as it is, with its quote unescaped, so the offending object
        // can be found from the text.
        EXPECT_NE(std::string::npos, lResult.mText.find("(object \"bad\"gobo\")")) << lResult.mText;
    }
    // Takes the unwritable name off L2 again, so the writes below can succeed. A scene without
    // gobos still gets a GoboManager block by default, as the "none" row shows, so its absence
    // below is due to the option alone.
    for (KVynLight* lLight : lLights) lLight->SetGobo(nullptr);

    // Option 5 off: no section.
    KStreamOptionsVyn lOptions;
    lOptions.SetOption(KStreamOptionsVyn::kGobos, false);
    for (int lLayout : {5, 6})
        EXPECT_TRUE(FieldLines(DumpFieldTree(Write(lLayout, 0, &lOptions)), "GoboManager").empty()) << lLayout;
}

// ---- Producer cameras

// A writer whose camera fields fail with a token error after the camera
// given.
template <class Base>
struct FailingCameraWriter : Base {
    FailingCameraWriter(KVynSdkManager& pManager, KVynExporter& pExporter) : Base(pManager, pExporter) {}
    // Index, counted from 0, of the camera call after which the error is set. The default of -1
    // matches no call, so nothing is injected.
    int mFailAt = -1;
    int mCalls = 0;
    // The nodes the cameras were bound to during the calls. They are gone once the write is over,
    // so these pointers may be compared with null but not followed.
    std::vector<KVynNode*> mNodes;
    bool WriteKVynCamera(KVynCamera& pCamera, bool pOmitType) override {
        // The real fields are written first, so the error strikes while the camera is still bound
        // to its node. The base result is returned unchanged: the failure is signalled only
        // through the object layer's error, and the writer has to notice it there.
        bool const lOk = Base::WriteKVynCamera(pCamera, pOmitType);
        mNodes.push_back(pCamera.GetNode());
        if (mCalls++ == mFailAt) this->GetObjectLayer()->GetError().SetLastError(KVyn::eInvalidData, "injected");
        return lOk;
    }
};

TEST_F(SettingsWriting, ProducerCamerasThroughAHiddenNodeThatGoes) {
    KVynGlobalCameraSettings& lCameras = *mScene->GetGlobalCameraSettings();
    KVynCamera* lTop = lCameras.GetCameraProducerTop();
    lTop->SetDefaultFieldOfViewX(33.25);
    lTop->SetDefaultRoll(12.5);
    lTop->SetDefaultOpticalCenterY(0.1);
    double const lFieldOfView = lTop->GetDefaultFieldOfView();
    ASSERT_TRUE(lCameras.SetDefaultCamera("Producer Top"));
    // The baseline for the whole test. Both the successful write and the failing ones must bring
    // the manager back to this count.
    int const lNodes = mManager.GetKVynNodeCount();

    std::string const lPath = Write(5);
    std::string const lTree = DumpFieldTree(lPath);
    EXPECT_EQ((Lines{"Camera: Producer Perspective {", "Camera: Producer Top {", "Camera: Producer Front {",
                     "Camera: Producer Right {", "Camera: Producer Left {", "Camera: Producer Back {",
                     "Camera: Producer Bottom {"}),
              FieldLines(lTree, "Camera"));
    EXPECT_EQ((Lines{"DefaultCamera: Producer Top"}), FieldLines(lTree, "DefaultCamera"));
    Lines const lFields = TextFieldOrder(lPath, "Camera", true);
    // The model fields of the hidden node, then the camera's without its
    // leading type.
    ASSERT_LE(11u, lFields.size());
    // The length check above keeps begin() + 11 inside the list; only these leading fields are
    // pinned, and whatever follows them is left open.
    EXPECT_EQ((Lines{"Version", "MultiLayer", "MultiTake", "Hidden", "Shading", "Culling", "Limits",
                     "AnimatedProperty", "Animated", "TypeFlags", "Version"}),
              Lines(lFields.begin(), lFields.begin() + 11));
    // One for each producer camera. The scene has no nodes added by this test, so the cameras'
    // hidden node accounts for all seven.
    EXPECT_EQ(7u, FieldLines(lTree, "Hidden").size());
    EXPECT_EQ(7u, FieldLines(lTree, "Shading").size());
    EXPECT_EQ(std::string("Shading: W"), FieldLines(lTree, "Shading")[0]);
    // The node is gone, and the cameras have their own values and no node.
    EXPECT_EQ(lNodes, mManager.GetKVynNodeCount());
    EXPECT_EQ(nullptr, lTop->GetNode());
    EXPECT_EQ(33.25, lTop->GetDefaultFieldOfViewX());
    EXPECT_EQ(12.5, lTop->GetDefaultRoll());
    EXPECT_EQ(0.1, lTop->GetDefaultOpticalCenterY());
    // This value was never set here but taken before the write, so it catches a write that leaves
    // side effects on fields other than the ones set above.
    EXPECT_EQ(lFieldOfView, lTop->GetDefaultFieldOfView());

    KVynScene* lRead = ReadBack(lPath);
    KVynCamera* lBack = lRead->GetGlobalCameraSettings()->GetCameraProducerTop();
    EXPECT_EQ(33.25, lBack->GetDefaultFieldOfViewX());
    EXPECT_EQ(12.5, lBack->GetDefaultRoll());
    EXPECT_STREQ("Producer Top", lRead->GetGlobalCameraSettings()->GetDefaultCamera());
    mReadManager.DestroyKVynScene(lRead, true);

    // A token error while a camera is bound: the write fails, the node and
    // the binding are undone all the same.
    for (int lFailAt : {0, 3, 6}) {
        // These are the first, a middle and the last of the seven cameras, so the cleanup is tried
        // with none, some and all of the others already written.
        SCOPED_TRACE(lFailAt);
        KVynExporter lExporter(mManager);
        // The writer is driven by hand, in the order export mode, file creation, write, close,
        // because the test needs its own subclass in place of the stock one.
        FailingCameraWriter<KVynWriterVyn> lWriter(mManager, lExporter);
        lWriter.mFailAt = lFailAt;
        lWriter.SetExportMode(KVynWriterVynCommon::kBinary);
        ASSERT_TRUE(lWriter.FileCreate(Path("failing").c_str()));
        KStreamOptionsVyn lOptions;
        EXPECT_FALSE(lWriter.Write(*mScene, &lOptions));
        lWriter.FileClose();
        // Writing must stop at the camera that failed: for 3 there are four calls, and the
        // remaining three cameras are not attempted.
        EXPECT_EQ(lFailAt + 1, lWriter.mCalls);
        // Shows that every camera really had a node during its call, so the null node expected
        // below means that the binding was undone and not that it never existed.
        for (KVynNode* lNode : lWriter.mNodes) EXPECT_NE(nullptr, lNode);
        EXPECT_EQ(lNodes, mManager.GetKVynNodeCount());
        EXPECT_EQ(nullptr, lTop->GetNode());
        EXPECT_EQ(33.25, lTop->GetDefaultFieldOfViewX());
        EXPECT_EQ(12.5, lTop->GetDefaultRoll());
    }
}

// Version 6 keeps the producer cameras out of its steps; its own form of
// the camera settings writes the version-6 camera fields.
TEST_F(SettingsWriting, Version6CameraSettingsForm) {
    // No camera node is added to this scene, and the whole dump is searched for both names.
    std::string const lTree = DumpFieldTree(Write(6));
    EXPECT_TRUE(FieldLines(lTree, "RendererSetting").empty());
    EXPECT_TRUE(FieldLines(lTree, "Camera").empty());
}

// ---- Camera switcher

// The camera named by an index value: the cameras in the order the scene
// gathers them, counted from 1.
std::string CameraOf(KVynScene& pScene, float pIndex) {
    KArrayTemplate<KVynNode*> lCameras;
    pScene.GetEntity()->FillNodeArray(lCameras, KVynNodeAttribute::eCamera, true);
    // The fraction is cut off, and anything outside 1 to the camera count gives "none". With B and
    // A gathered in that order, 1.0 gives B, 2.0 gives A, and 0 or 3 gives "none".
    int const lIndex = static_cast<int>(pIndex);
    return lIndex >= 1 && lIndex <= lCameras.GetCount() ? lCameras[lIndex - 1]->GetName() : "none";
}

// Cameras B and A under the root, the switcher on B by default and animated
// from A to B: the file lists the cameras as the scene gathers them, and
// read back every index names the same camera, whatever order the reader
// gives the cameras (version 5 sorts the root's children its own way).
TEST_F(SettingsWriting, SwitcherNamesTheCamerasInGatheringOrder) {
    // B goes in before A so that gathering order and alphabetical order differ; a writer that
    // sorted the names would be caught. B is therefore index 1 and A index 2.
    AddNode(mManager, Root(), "B", mManager.CreateKVynCamera());
    AddNode(mManager, Root(), "A", mManager.CreateKVynCamera());
    KVynNode* lSwitcherNode = mScene->GetCameraSwitcher();
    auto* lSwitcher = static_cast<KVynCameraSwitcher*>(lSwitcherNode->GetNodeAttribute());
    lSwitcher->SetDefaultCameraIndex(1);
    KVynTakeNode* lTake = lSwitcherNode->CreateTakeNode("Take 001");
    ASSERT_NE(nullptr, lTake);
    // The keys hold 2 and then 1, that is A and then B, the reverse of the gathering order.
    // Constant interpolation keeps the curve on whole camera numbers between the keys.
    vyntest::AddKey(lTake->GetCameraIndex(), vyntest::Seconds(0.0), 2.0f, KFCURVE_INTERPOLATION_CONSTANT);
    vyntest::AddKey(lTake->GetCameraIndex(), vyntest::Seconds(1.0), 1.0f, KFCURVE_INTERPOLATION_CONSTANT);
    for (int lLayout : {5, 6}) {
        SCOPED_TRACE(lLayout);
        std::string const lPath = Write(lLayout);
        std::string const lTree = DumpFieldTree(lPath);
        EXPECT_EQ((Lines{"CameraId", "CameraIndexName"}), TextFieldOrder(lPath, "Switcher"));
        EXPECT_EQ((Lines{"CameraIndexName: Model::B Model::A"}), FieldLines(lTree, "CameraIndexName"));
        EXPECT_EQ((Lines{"CameraId: 1"}), FieldLines(FieldBlock(lTree, "Switcher"), "CameraId"));
        if (lLayout == 6) {
            // At top level, after the connections.
            std::string const lText = vyntest::ReadText(lPath);
            // If the Connections section were absent, find would give npos, the largest size_t,
            // and the order check below would fail as well.
            size_t const lConnections = lText.find("\nConnections:");
            size_t const lSwitcherAt = lText.find("\nSwitcher:");
            ASSERT_NE(std::string::npos, lSwitcherAt);
            EXPECT_LT(lConnections, lSwitcherAt);
            EXPECT_LT(lSwitcherAt, lText.find("\nTakes:"));
        }
        KVynScene* lRead = ReadBack(lPath);
        auto* lBack = static_cast<KVynCameraSwitcher*>(lRead->GetCameraSwitcher()->GetNodeAttribute());
        // The cameras are compared by name because the number itself may differ after reading;
        // CameraOf resolves it against the order of the scene that was read.
        EXPECT_EQ("Model::B", CameraOf(*lRead, static_cast<float>(lBack->GetDefaultCameraIndex())));
        KVynTakeNode* lReadTake = nullptr;
        // The take is searched by name, so the test does not depend on how many takes the switcher
        // has after reading or where this one stands among them.
        for (int t = 0; t < lRead->GetCameraSwitcher()->GetTakeNodeCount(); ++t)
            if (std::string(lRead->GetCameraSwitcher()->GetTakeNodeName(t)) == "Take 001")
                lReadTake = lRead->GetCameraSwitcher()->GetTakeNode(t);
        ASSERT_NE(nullptr, lReadTake);
        KFCurve* lCurve = lReadTake->GetCameraIndex();
        ASSERT_NE(nullptr, lCurve);
        ASSERT_EQ(2, lCurve->KeyGetCount());
        EXPECT_EQ("Model::A", CameraOf(*lRead, lCurve->KeyGet(0).GetValue()));
        EXPECT_EQ("Model::B", CameraOf(*lRead, lCurve->KeyGet(1).GetValue()));
        mReadManager.DestroyKVynScene(lRead, true);
    }
}

// ---- Mended mismatches

void BuildSwitcher(KVynSdkManager& pManager, KVynScene& pScene) {
    // The cameras sit one level down here, unlike in the test above, so the list has to be
    // gathered from below the root's children. Index 2, counted from 1, is A, the second one
    // added.
    KVynNode* lGroup = AddNode(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    AddNode(pManager, lGroup, "B", pManager.CreateKVynCamera());
    AddNode(pManager, lGroup, "A", pManager.CreateKVynCamera());
    static_cast<KVynCameraSwitcher*>(pScene.GetCameraSwitcher()->GetNodeAttribute())->SetDefaultCameraIndex(2);
}

// Puts one gobo on two lights at different depths, Spot below Group and Inner and Fill directly
// below Group, so both the search through nested nodes and the sharing are exercised.
void BuildNestedGobos(KVynSdkManager& pManager, KVynScene& pScene) {
    KVynNode* lGroup = AddNode(pManager, pScene.GetRootNode(), "Group", pManager.CreateKVynNull());
    KVynNode* lInner = AddNode(pManager, lGroup, "Inner", pManager.CreateKVynNull());
    KVynLight* lLight = pManager.CreateKVynLight();
    AddNode(pManager, lInner, "Spot", lLight);
    KVynLight* lOther = pManager.CreateKVynLight();
    AddNode(pManager, lGroup, "Fill", lOther);
    KVynGobo* lGobo = pManager.CreateKVynGobo("Leaves");
    lGobo->SetFileName("leaves.tif");
    lLight->SetGobo(lGobo);
    lOther->SetGobo(lGobo);
}

// The manager parameter is unnamed because markers need no objects from it; it stays so that the
// function fits the same row field as the other builders. The second marker, "Out", is the looping
// and the current one.
void BuildTimeMarkers(KVynSdkManager&, KVynScene& pScene) {
    KVynGlobalTimeSettings& lTime = *pScene.GetGlobalTimeSettings();
    lTime.SetTimeMode(KTime::kFrames48);
    KVynGlobalTimeSettings::KVynTimeMarker lMarker;
    lMarker.mName = "In";
    lMarker.mTime = vyntest::Seconds(0.5);
    lTime.AddTimeMarker(lMarker);
    lMarker.mName = "Out";
    lMarker.mTime = vyntest::Seconds(3.0);
    lMarker.mLoop = true;
    lTime.AddTimeMarker(lMarker);
    lTime.SetCurrentTimeMarker(1);
}

// Each row pairs a builder with a description. The builders receive their manager and scene as
// arguments, so the fixture's own scene plays no part here and only its directory is handed on.
TEST_F(SettingsWriting, MendedMismatchRows) {
    vyntest::MismatchRow const kRows[] = {
        {"M5", "the switcher's camera list, at top level in version 6", 56, BuildSwitcher, true},
        {"M16", "version 6 writes the gobos; lights below other nodes", 56, BuildNestedGobos, true},
        {"M27", "version 6 writes the time mode and the time markers", 56, BuildTimeMarkers, true},
    };
    for (vyntest::MismatchRow const& lRow : kRows) vyntest::CheckMismatchRow(lRow, mDir.Path());
}

}  // namespace
