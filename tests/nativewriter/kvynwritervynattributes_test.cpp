// Attribute fields of "Model" blocks in both layouts: nulls, markers,
// optical references, cameras (formats and apertures), camera switchers,
// lights and the skeleton kinds; read back field by field and through the
// project's reader.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncameraswitcher.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynmarker.h"
#include "attributes/kvynnull.h"
#include "attributes/kvynopticalreference.h"
#include "attributes/kvynskeleton.h"
#include "kernel/math/kvynvector4.h"
#include "scene/kvyntakenode.h"
#include "tests/nativewriter/writerblocks.h"
#include "tests/support/curvekeys.h"
#include "tests/support/scenedump.h"
#include "tests/support/writerroundtrip.h"

using namespace vynsdk_400;
using vyntest::Doubles;
using vyntest::FieldNames;
using vyntest::Strings;

namespace {

using Names = std::vector<std::string>;

// Exact, case-sensitive match anywhere in the list. It suits checks where presence alone matters;
// where position or repeats count, the tests compare whole Names vectors instead.
bool Has(Names const& pNames, char const* pName) {
    return std::find(pNames.begin(), pNames.end(), pName) != pNames.end();
}

// Fixture for two kinds of check. Attach and Source build and find nodes in the source scene; a
// test then either opens the written block and looks at its raw fields, or calls RoundTrip to see
// what the project's reader makes of it. The raw checks pin names and words of the format, the
// round trips pin that the values survive.
struct AttributeWriting : vyntest::WriterBlockTest {
    template <class T>
    T* Attach(char const* pName, T* pAttribute) {
        // The attribute is hooked to a fresh node first and handed back with its own type, so
        // tests go on setting values after this call. That works because nothing is written until
        // a later WriteFile, WriteAndOpenBlock or RoundTrip.
        AddNode(pName)->SetNodeAttribute(pAttribute);
        return pAttribute;
    }
    // Looks through the whole tree below the root for the full name, "Model::" included. Callers
    // dereference the result at once, so the name must be that of a node already added.
    KVynNode* Source(char const* pName) { return mSourceScene->GetRootNode()->FindChild(pName, true, false); }
    // The node's block written in both layouts into one file each and read
    // back whole; pCheck sees the read node of each.
    void RoundTrip(char const* pName, std::function<void(KVynNode&, bool)> const& pCheck) {
        // Both layouts run even if an EXPECT in the first one fails. The trace names the layout in
        // each failure message, since the checks themselves are shared.
        for (bool lVersion5 : {true, false}) {
            SCOPED_TRACE(lVersion5 ? "version 5" : "version 6");
            std::string const lPath =
                WriteFile(lVersion5, true, [&](KVynWriterVynCommon& w) { w.WriteKVynNode(*Source(pName)); });
            // A manager of its own for each pass keeps the read scene apart from the source scene,
            // so a value found in it can only have come through the file. It goes out of scope
            // with the pass: pCheck must not keep pointers to what it was shown.
            KVynSdkManager lManager;
            KVynImporter lImporter(lManager);
            KVynReaderVyn lReader(lManager, lImporter);
            KVynScene* lScene = lManager.CreateKVynScene();
            KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
            // A failed ASSERT here returns from RoundTrip alone; the test that called it carries
            // on with its next statement. The same holds for an ASSERT inside pCheck, which ends
            // just that callback.
            ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
            EXPECT_TRUE(lReader.Read(*lScene, lOptions));
            lOptions->Destroy(0);
            // Version-6 models without connections stay off the tree.
            KVynNode* lNode = lReader.FindNode(pName);
            // Fatal, because pCheck takes the node by reference and has no way to be told of a
            // missing one.
            ASSERT_NE(nullptr, lNode);
            // The layout is passed along so a check can limit itself to what that layout's block
            // carries: the null and marker tests look at values for version 5 alone.
            pCheck(*lNode, lVersion5);
        }
    }
};

// ---- Nulls, markers, optical references

TEST_F(AttributeWriting, NullsWithAndWithoutAttribute) {
    // Two nodes are compared, one with a null of size 42 and one with no attribute. Version 5
    // gives the bare node a null's fields all the same, with size 100; version 6 writes the type
    // words for both but no "Properties" block.
    KVynNull* lNull = Attach("Model::n", mSource.CreateKVynNull());
    lNull->SetSize(42.0);
    AddNode("Model::bare");
    struct Case {
        char const* mNode;
        bool mVersion5;
        double mSize;  // 0: no "Properties" block
    } const kCases[] = {{"Model::n", true, 42.0}, {"Model::bare", true, 100.0}, {"Model::n", false, 0.0},
                        {"Model::bare", false, 0.0}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mNode) + (lCase.mVersion5 ? " v5" : " v6"));
        // lFile stays open until CloseFile at the end of the pass, so all reads of a case must
        // come before that.
        KVyn& lFile = WriteAndOpenBlock(*Source(lCase.mNode), lCase.mVersion5);
        EXPECT_EQ((Names{"Null"}), Strings(lFile, "Type"));
        EXPECT_EQ((Names{"Null"}), Strings(lFile, "TypeFlags"));
        // One line checks both directions: for size 42 or 100 the field must be there, for 0 it
        // must be missing. In the second case the condition below stops at its first half and no
        // block is entered, while FieldReadEnd still follows.
        EXPECT_EQ(lCase.mSize != 0.0, lFile.FieldReadBegin("Properties"));
        if (lCase.mSize != 0.0 && lFile.FieldReadBlockBegin()) {
            EXPECT_EQ(100, lFile.FieldReadI("Version"));
            EXPECT_EQ(lCase.mSize, lFile.FieldReadD("Size"));
            lFile.FieldReadBlockEnd();
        }
        lFile.FieldReadEnd();
        CloseFile();
    }
    // In version 6 only the kind of attribute is checked, as the block written above has no
    // "Properties" from which a size of 42 could be read.
    RoundTrip("Model::n", [](KVynNode& pNode, bool pVersion5) {
        ASSERT_NE(nullptr, pNode.GetNull());
        if (pVersion5) {
            EXPECT_EQ(42.0, pNode.GetNull()->GetSize());
        }
    });
}

// Goes through the marker types by number and checks the word and flag written for each. Types 0
// to 3 have words of their own but share the "Marker" flag; type 5 goes out as a plain null in
// both fields.
TEST_F(AttributeWriting, Version5MarkerKinds) {
    struct Case {
        int mType;
        char const* mWord;
        char const* mFlag;
    } const kCases[] = {{0, "Marker", "Marker"},         {1, "OpticalMarker", "Marker"}, {2, "IKEffector", "Marker"},
                        {3, "FKEffector", "Marker"},     // a kind the reader has no word for: a null
                        {5, "Null", "Null"}};
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        std::string const lName = "Model::m" + std::to_string(lCase.mType);
        KVynMarker* lMarker = Attach(lName.c_str(), mSource.CreateKVynMarker());
        // The table keeps raw numbers and casts them here, so a type can be tried by value
        // whatever the enum calls it.
        lMarker->SetType(static_cast<KVynMarker::EType>(lCase.mType));
        KVyn& lFile = WriteAndOpenBlock(*Source(lName.c_str()), true);
        EXPECT_EQ((Names{lCase.mWord}), Strings(lFile, "Type"));
        EXPECT_EQ((Names{lCase.mFlag}), Strings(lFile, "TypeFlags"));
        Names const lFields = FieldNames(lFile);
        // The reach fields belong to type 2 alone. The equality also makes the test fail if one of
        // the other types starts to write "IKReachTranslation".
        EXPECT_EQ(lCase.mType == 2, Has(lFields, "IKReachTranslation"));
        CloseFile();
        // Version 6: the node's type fields.
        EXPECT_EQ((Names{"Marker"}), Strings(WriteAndOpenBlock(*Source(lName.c_str()), false), "TypeFlags"));
        CloseFile();
    }
}

// Writes the same effector twice. Without keys both reach defaults are in the block and come back
// as 30 and 40; once the translation has a key in a take, its field is left out while the
// rotation's stays.
TEST_F(AttributeWriting, Version5IKEffectorLeavesAnAnimatedReachToTheTake) {
    KVynMarker* lMarker = Attach("Model::ik", mSource.CreateKVynMarker());
    lMarker->SetType(KVynMarker::eIK_Effector);
    lMarker->SetDefaultIKReachTranslation(30.0);
    lMarker->SetDefaultIKReachRotation(40.0);
    lMarker->SetSize(12.0);
    lMarker->SetShowLabel(true);
    lMarker->SetColor(KVynColor(0.25, 0.5, 0.75, 1.0));
    // This must run before the take is made further down: with a key on the translation the field
    // would be missing and the expected 30 could not be read from it.
    RoundTrip("Model::ik", [](KVynNode& pNode, bool pVersion5) {
        KVynMarker* lBack = pNode.GetMarker();
        ASSERT_NE(nullptr, lBack);
        EXPECT_EQ(KVynMarker::eIK_Effector, lBack->GetType());
        // For version 6 the check ends with the marker's type; the sizes, label, reach values and
        // colour are compared for version 5 alone.
        if (!pVersion5) return;
        EXPECT_EQ(30.0, lBack->GetDefaultIKReachTranslation());
        EXPECT_EQ(40.0, lBack->GetDefaultIKReachRotation());
        EXPECT_EQ(12.0, lBack->GetSize());
        EXPECT_TRUE(lBack->GetShowLabel());
        // Red, green and blue were set to 0.25, 0.5 and 0.75, so a swap of channels would show
        // here. All three are exact in binary, which allows a plain equality.
        EXPECT_EQ(0.5, lBack->GetColor().mGreen);
    });

    KVynTakeNode* lTake = Source("Model::ik")->CreateTakeNode("Take 001");
    ASSERT_NE(nullptr, lTake->GetChannel(KVynTakeNode::eIKReachTranslation));
    // One key is enough to make the channel animated. Its value, 10, differs from the default of
    // 30, but the check below is about the field's absence and not about a number.
    vyntest::AddKey(lTake->GetChannel(KVynTakeNode::eIKReachTranslation), vyntest::Seconds(1), 10.0f);
    KVyn& lFile = WriteAndOpenBlock(*Source("Model::ik"), true);
    Names const lFields = FieldNames(lFile);
    EXPECT_FALSE(Has(lFields, "IKReachTranslation"));
    // The counterpart to the line above: the rotation has no key, so its default is still written.
    // The two are decided separately.
    EXPECT_TRUE(Has(lFields, "IKReachRotation"));
    // The colour also as a channel tree of defaults.
    ASSERT_TRUE(lFile.FieldReadBegin("Channel"));
    EXPECT_STREQ("Color", lFile.FieldReadC());
    CloseFile();
}

// The flag is the same as a marker's, so of these two fields it is the "Type" word "Optical" that
// tells the two kinds apart. Both layouts use the same pair.
TEST_F(AttributeWriting, OpticalReferenceInBothLayouts) {
    Attach("Model::o", mSource.CreateKVynOpticalReference());
    for (bool lVersion5 : {true, false}) {
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::o"), lVersion5);
        EXPECT_EQ((Names{"Optical"}), Strings(lFile, "Type"));
        EXPECT_EQ((Names{"Marker"}), Strings(lFile, "TypeFlags"));
        CloseFile();
    }
    RoundTrip("Model::o", [](KVynNode& pNode, bool) { EXPECT_NE(nullptr, pNode.GetOpticalReference()); });
}

// ---- Cameras

TEST_F(AttributeWriting, Version5CameraFormatAndApertureWords) {
    // One camera serves all 26 writes below. Each pass changes a single code on it and writes the
    // node's block again, so the passes differ in nothing but that code.
    KVynCamera* lCamera = Attach("Model::cam", mSource.CreateKVynCamera());
    // The index is the format code: code 3 must give "PAL", code 10 "Full Screen". Codes 11 and 12
    // have no word of their own and share "Custom" with code 0, so the word alone does not give
    // back which of the three was set.
    char const* const kFormats[13] = {"Custom",  "D1 NTSC", "NTSC",        "PAL",    "D1 PAL", "HD",    "640x480",
                                      "320x200", "320x240", "128x128",     "Full Screen", "Custom", "Custom"};
    for (int lCode = 0; lCode < 13; ++lCode) {
        SCOPED_TRACE(lCode);
        // The code goes straight into the property, and decltype borrows the enum type from the
        // getter so that its name need not appear here.
        lCamera->GetProperties()->CameraFormatSet(static_cast<decltype(lCamera->GetFormat())>(lCode));
        // Makes sure the camera really holds the code before the writer is judged by it. If the
        // property refused the value, the failure is reported here and not as a wrong word in the
        // file.
        ASSERT_EQ(lCode, static_cast<int>(lCamera->GetFormat()));
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::cam"), true);
        EXPECT_EQ((Names{kFormats[lCode]}), Strings(lFile, "FormatName"));
        CloseFile();
    }
    // Indexed by aperture code in the same way: 1 to 11 have their own words, 0 and 12 both give
    // "Custom".
    char const* const kApertures[13] = {"Custom",
                                        "16mm Theatrical",
                                        "Super 16mm",
                                        "35mm Academy",
                                        "35mm TV Projection",
                                        "35mm Full Aperture",
                                        "35mm 1.85 Projection",
                                        "35mm Anamorphic",
                                        "70mm Projection",
                                        "VistaVision",
                                        "Dynavision",
                                        "Imax",
                                        "Custom"};
    for (int lCode = 0; lCode < 13; ++lCode) {
        SCOPED_TRACE(lCode);
        // The format code is left at 12 by the loop before. That does no harm, as this loop reads
        // "ApertureFormat" and nothing else.
        lCamera->GetProperties()->FilmFormatIndexSet(static_cast<decltype(lCamera->GetApertureFormat())>(lCode));
        ASSERT_EQ(lCode, static_cast<int>(lCamera->GetApertureFormat()));
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::cam"), true);
        EXPECT_EQ((Names{kApertures[lCode]}), Strings(lFile, "ApertureFormat"));
        CloseFile();
    }
}

// Sets the camera's values, writes it in binary and in text, and compares the read camera with the
// source through one table of getters. A second camera without background media then shows what is
// left out and which version numbers the block holds.
TEST_F(AttributeWriting, Version5CameraReadsBackUnchanged) {
    KVynCamera* lCamera = Attach("Model::cam", mSource.CreateKVynCamera());
    // The components differ from one another because the table below samples just one per vector:
    // index 1 here gives 2, index 2 of the up vector 1, index 0 of the interest 4.
    lCamera->SetPosition(KVynVector4(1, 2, 3, 1));
    lCamera->SetUpVector(KVynVector4(0, 0, 1, 1));
    lCamera->SetDefaultCameraInterestPosition(KVynVector4(4, 5, 6, 1));
    lCamera->SetRoll(12.0);
    lCamera->SetTurnTable(7.0);
    lCamera->SetProjectionType(KVynCamera::eOrthogonal);
    lCamera->SetAspect(KVynCamera::eFixedRatio, 1.5, 1.0);
    lCamera->SetPixelRatio(1.25);
    lCamera->SetNearPlane(2.0);
    lCamera->SetFarPlane(900.0);
    lCamera->SetMouseLock(true);
    lCamera->SetApertureMode(KVynCamera::eHorizontal);
    lCamera->SetApertureWidth(1.2);
    lCamera->SetApertureHeight(0.8);
    lCamera->SetSqueezeRatio(1.1);
    lCamera->SetFocalLength(50.0);
    lCamera->SetBackgroundMediaName("Video::Plate");
    lCamera->SetBackgroundDrawingMode(KVynCamera::eForeground);
    lCamera->SetForegroundMatteThresholdEnable(false);
    lCamera->SetForegroundMatteThreshold(0.25);
    lCamera->SetBackgroundPlacementOptions(3);
    lCamera->SetBackgroundDistance(55.0);
    lCamera->SetBackgroundDistanceMode(KVynCamera::eRelativeToCamera);
    lCamera->SetViewCameraInterest(false);
    lCamera->SetViewNearFarPlanes(true);
    lCamera->SetShowGrid(false);
    lCamera->SetShowAxis(false);
    lCamera->SetShowName(false);
    lCamera->SetShowInfoOnMoving(false);
    lCamera->SetShowTimeCode(true);
    lCamera->SetDisplaySafeArea(true);
    lCamera->SetSafeAreaStyle(KVynCamera::eRound);
    lCamera->SetDisplaySafeAreaOnRender(true);
    lCamera->SetShowAudio(true);
    lCamera->SetBackgroundColor(KVynColor(0.1, 0.2, 0.3, 1.0));
    lCamera->SetAudioColor(KVynColor(0.4, 0.5, 0.6, 1.0));
    lCamera->SetUseFrameColor(true);
    lCamera->SetFrameColor(KVynColor(0.7, 0.8, 0.9, 1.0));
    lCamera->SetUseDepthOfField(true);
    lCamera->SetFocusDistanceSource(KVynCamera::eSpecificDistance);
    lCamera->SetFocusAngle(3.5);
    lCamera->SetSpecificDistance(120.0);
    lCamera->SetUseAntialiasing(true);
    lCamera->SetAntialiasingMethod(2);
    lCamera->SetAntialiasingIntensity(0.75);
    lCamera->SetNumberOfSamples(9);
    lCamera->SetSamplingType(1);
    lCamera->SetUseAccumulationBuffer(true);
    lCamera->SetRenderOptionsUsageTime(KVynCamera::eRealTime);

    using Get = std::function<double(KVynCamera&)>;
    // Pairs a label for failure messages with a getter. Returning double lets flags, enums, counts
    // and lengths share one table: true becomes 1.0, an enum its number.
    struct Row {
        char const* mName;
        Get mGet;
    };
    // The expected values are not repeated here. Each getter runs on both cameras, so if one
    // setter adjusts another value, the comparison still uses what the source holds when it is
    // written. A new setter above needs a row here, or its value goes unchecked.
    std::vector<Row> const kRows = {
        {"Position", [](KVynCamera& c) { return c.GetPosition()[1]; }},
        {"Up", [](KVynCamera& c) { return c.GetUpVector()[2]; }},
        {"LookAt", [](KVynCamera& c) { return c.GetDefaultCameraInterestPosition()[0]; }},
        {"Roll", [](KVynCamera& c) { return c.GetRoll(); }},
        {"TurnTable", [](KVynCamera& c) { return c.GetTurnTable(); }},
        {"Projection", [](KVynCamera& c) { return c.GetProjectionType(); }},
        {"AspectType", [](KVynCamera& c) { return c.GetAspectRatioMode(); }},
        {"AspectW", [](KVynCamera& c) { return c.GetAspectWidth(); }},
        {"AspectH", [](KVynCamera& c) { return c.GetAspectHeight(); }},
        {"PixelRatio", [](KVynCamera& c) { return c.GetPixelRatio(); }},
        {"NearPlane", [](KVynCamera& c) { return c.GetNearPlane(); }},
        {"FarPlane", [](KVynCamera& c) { return c.GetFarPlane(); }},
        {"CameraLock", [](KVynCamera& c) { return c.GetMouseLock(); }},
        {"ApertureMode", [](KVynCamera& c) { return c.GetApertureMode(); }},
        {"ApertureWidth", [](KVynCamera& c) { return c.GetApertureWidth(); }},
        {"ApertureHeight", [](KVynCamera& c) { return c.GetApertureHeight(); }},
        {"SqueezeRatio", [](KVynCamera& c) { return c.GetSqueezeRatio(); }},
        // Read only from camera version 210 on: the camera's own 220.
        {"FocalLength", [](KVynCamera& c) { return c.GetFocalLength(); }},
        {"BackgroundMode", [](KVynCamera& c) { return c.GetBackgroundDrawingMode(); }},
        {"ForegroundTransparent", [](KVynCamera& c) { return c.GetForegroundMatteThresholdEnable(); }},
        {"BackgroundTreshold", [](KVynCamera& c) { return c.GetForegroundMatteThreshold(); }},
        {"DisplayMode", [](KVynCamera& c) { return c.GetBackgroundPlacementOptions(); }},
        {"PlaneDistance", [](KVynCamera& c) { return c.GetBackgroundDistance(); }},
        {"PlaneDistanceMode", [](KVynCamera& c) { return c.GetBackgroundDistanceMode(); }},
        {"ViewLookAt", [](KVynCamera& c) { return c.GetViewCameraInterest(); }},
        {"ViewFrustum", [](KVynCamera& c) { return c.GetViewNearFarPlanes(); }},
        {"ShowGrid", [](KVynCamera& c) { return c.GetShowGrid(); }},
        {"ShowAzimut", [](KVynCamera& c) { return c.GetShowAxis(); }},
        {"ShowName", [](KVynCamera& c) { return c.GetShowName(); }},
        {"ShowInfoOnMoving", [](KVynCamera& c) { return c.GetShowInfoOnMoving(); }},
        {"ShowTimeCode", [](KVynCamera& c) { return c.GetShowTimeCode(); }},
        {"DisplaySafeArea", [](KVynCamera& c) { return c.GetDisplaySafeArea(); }},
        {"SafeAreaStyle", [](KVynCamera& c) { return c.GetSafeAreaStyle(); }},
        {"SafeAreaOnRender", [](KVynCamera& c) { return c.GetDisplaySafeAreaOnRender(); }},
        {"ShowAudio", [](KVynCamera& c) { return c.GetShowAudio(); }},
        {"BackGroundColor", [](KVynCamera& c) { return c.GetBackgroundColor().mBlue; }},
        {"AudioColor", [](KVynCamera& c) { return c.GetAudioColor().mRed; }},
        {"UseFrameColor", [](KVynCamera& c) { return c.GetUseFrameColor(); }},
        {"FrameColor", [](KVynCamera& c) { return c.GetFrameColor().mGreen; }},
        {"UseDepthOfField", [](KVynCamera& c) { return c.GetUseDepthOfField(); }},
        {"FocusSource", [](KVynCamera& c) { return c.GetFocusDistanceSource(); }},
        {"FocusAngle", [](KVynCamera& c) { return c.GetFocusAngle(); }},
        {"SpecificDistance", [](KVynCamera& c) { return c.GetSpecificDistance(); }},
        {"UseAntialiasing", [](KVynCamera& c) { return c.GetUseAntialiasing(); }},
        {"AntialiasingMethod", [](KVynCamera& c) { return c.GetAntialiasingMethod(); }},
        {"AntialiasingIntensity", [](KVynCamera& c) { return c.GetAntialiasingIntensity(); }},
        {"Samples", [](KVynCamera& c) { return c.GetNumberOfSamples(); }},
        {"SamplingType", [](KVynCamera& c) { return c.GetSamplingType(); }},
        {"Accumulation", [](KVynCamera& c) { return c.GetUseAccumulationBuffer(); }},
        {"UsageTime", [](KVynCamera& c) { return c.GetRenderOptionsUsageTime(); }},
    };
    // Both forms are tried because numbers take different routes: in text they pass through
    // decimal digits and back.
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        std::string const lPath =
            WriteFile(true, lBinary, [&](KVynWriterVynCommon& w) { w.WriteKVynNode(*Source("Model::cam")); });
        KVynSdkManager lManager;
        KVynImporter lImporter(lManager);
        KVynReaderVyn lReader(lManager, lImporter);
        KVynScene* lScene = lManager.CreateKVynScene();
        KStreamOptionsVyn* lOptions = KStreamOptionsVynCreate();
        ASSERT_TRUE(lReader.FileOpen(lPath.c_str()));
        EXPECT_TRUE(lReader.Read(*lScene, lOptions));
        lOptions->Destroy(0);
        // Version 5 places the model in the scene's tree, so it can be found from the root;
        // RoundTrip, which also covers version 6, has to ask the reader instead.
        KVynNode* lNode = lScene->GetRootNode()->FindChild("Model::cam", true, false);
        ASSERT_NE(nullptr, lNode);
        KVynCamera* lBack = lNode->GetCamera();
        ASSERT_NE(nullptr, lBack);
        // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place. The label tells
        // which of the rows failed, since they all share this line.
        for (Row const& lRow : kRows) EXPECT_DOUBLE_EQ(lRow.mGet(*lCamera), lRow.mGet(*lBack)) << lRow.mName;
        ASSERT_NE(nullptr, lBack->GetBackgroundMediaName());
        EXPECT_STREQ("Video::Plate", lBack->GetBackgroundMediaName());
    }
    // A camera without background media writes no "Media" field.
    KVynCamera* lPlain = Attach("Model::plain", mSource.CreateKVynCamera());
    // The premise of the next check: a new camera has no media name until one is set. Should that
    // change, the test stops here and does not blame the writer.
    ASSERT_EQ(nullptr, lPlain->GetBackgroundMediaName());
    KVyn& lFile = WriteAndOpenBlock(*Source("Model::plain"), true);
    Names const lFields = FieldNames(lFile);
    EXPECT_FALSE(Has(lFields, "Media"));
    // Shows that the camera part was written at all; without it the missing "Media" could just
    // mean a block that holds no camera.
    EXPECT_TRUE(Has(lFields, "CameraAndLens"));
    // The block has two fields of this name at the same level, so a reader must pick them by
    // instance: 0 gives 194, 1 gives 220.
    EXPECT_EQ(2, lFile.FieldGetInstanceCount("Version"));
    // The model's version, then the camera's.
    EXPECT_EQ((std::vector<int>{194}), vyntest::Ints(lFile, "Version", 0));
    EXPECT_EQ((std::vector<int>{220}), vyntest::Ints(lFile, "Version", 1));
}

// Pins the sequence of the field names, which a lookup by name would not notice. The media name is
// set so that the optional "Media" field takes its place in the list.
TEST_F(AttributeWriting, Version5CameraFieldsInTheirOrder) {
    Attach("Model::cam", mSource.CreateKVynCamera())->SetBackgroundMediaName("Video::Plate");
    // Written as text, since TextFieldOrder works on the text of the file at mLastPath. The block
    // need not stay open for that, so it is closed right away.
    WriteAndOpenBlock(*Source("Model::cam"), true, false);
    CloseFile();
    Names const lAll = vyntest::TextFieldOrder(mLastPath, "Model", true);
    // The list is cut to the part from the model's "Type" up to and including "CameraAndLens"; the
    // fields before it are the model's own and are not checked here. The + 1 is needed because the
    // end of a range is exclusive.
    auto lFrom = std::find(lAll.begin(), lAll.end(), "Type");
    ASSERT_NE(lAll.end(), lFrom);
    Names const lCamera(lFrom, std::find(lFrom, lAll.end(), "CameraAndLens") + 1);
    // "Type" stands here twice with different meanings: at the front it is the attribute's word,
    // after "TurnTable" it is the number of the projection. The order of the two decides which
    // instance a reader gets.
    Names const kExpected = {
        "Type",          "TypeFlags",         "Version",           "Name",
        "Position",      "Up",                "LookAt",            "Roll",
        "TurnTable",     "Type",              "FormatName",        "AspectType",
        "AspectW",       "AspectH",           "PixelRatio",        "NearPlane",
        "FarPlane",      "CameraLock",        "ApertureFormat",    "ApertureMode",
        "CameraAperture", "SqueezeRatio",     "FocalLength",       "Aperture",
        "FieldOfViewXProperty", "FieldOfViewYProperty", "OpticalCenterXProperty", "OpticalCenterYProperty",
        "Media",         "ViewFrustumPlane",  "BackgroundMode",    "ForegroundTransparent",
        "BackgroundTreshold", "DisplayMode",  "ViewFrustumPlaneDistance", "ViewFrustumPlaneDistanceMode",
        "ViewLookAt",    "ViewFrustum",       "ShowGrid",          "ShowAzimut",
        "ShowName",      "ShowInfoOnMoving",  "ShowTimeCode",      "DisplaySafeArea",
        "SafeAreaStyle", "DisplaySafeAreaOnRender", "ShowAudio",   "BackGroundColor",
        "AudioColor",    "UseFrameColor",     "FrameColor",        "CameraAndLens"};
    // Vector equality covers order, repeats and length, so an additional field within this range
    // fails as well as a missing one.
    EXPECT_EQ(kExpected, lCamera);
    EXPECT_EQ((Names{"DepthOfField", "Antialiasing", "OverSampling", "UseOverSamplingTime"}),
              vyntest::TextFieldOrder(mLastPath, "CameraAndLens", true));
    // The global camera settings leave the first "Type" out.
    std::string const lPath = WriteFile(true, false, [&](KVynWriterVynCommon& w) {
        // Calls the camera writer directly with its second argument true, outside a model block.
        // This is the way the word "Type" is dropped.
        EXPECT_TRUE(w.WriteKVynCamera(*Source("Model::cam")->GetCamera(), true));
    });
    KVyn& lFile = OpenFile(lPath, true);
    // One "Type" is left of the two listed above, and its value is a number and not a word: the
    // projection, 0 for this camera.
    EXPECT_EQ(1, lFile.FieldGetInstanceCount("Type"));
    EXPECT_EQ((std::vector<int>{0}), vyntest::Ints(lFile, "Type"));
}

// Version 6 keeps few camera fields in the block itself, as the list of names shows. The second
// half covers a camera that hangs on no node, in both layouts.
TEST_F(AttributeWriting, Version6CameraFieldsAndCamerasWithoutNode) {
    KVynCamera* lCamera = Attach("Model::cam", mSource.CreateKVynCamera());
    lCamera->SetPosition(KVynVector4(1, 2, 3, 1));
    lCamera->SetAudioColor(KVynColor(0.4, 0.5, 0.6, 1.0));
    KVyn& lFile = WriteAndOpenBlock(*Source("Model::cam"), false, false);
    // The whole block is compared this time, not a cut. "Version" to "Culling" come ahead of the
    // type fields, and the camera's own fields follow from "GeometryVersion" on.
    EXPECT_EQ((Names{"Version", "Properties60", "MultiLayer", "MultiTake", "Shading", "Culling", "Type", "TypeFlags",
                     "GeometryVersion", "Position", "Up", "LookAt", "ShowInfoOnMoving", "ShowAudio", "AudioColor"}),
              vyntest::TextFieldOrder(mLastPath, "Model"));
    EXPECT_EQ(124, lFile.FieldReadI("GeometryVersion"));
    // Position was set as a vector of four, but three numbers are written: the last component, 1,
    // stays out of the file.
    EXPECT_EQ((std::vector<double>{1, 2, 3}), Doubles(lFile, "Position"));
    EXPECT_EQ((Names{"Camera"}), Strings(lFile, "TypeFlags"));
    CloseFile();

    // No node: a null's type, and false.
    KVynCamera* lLoose = mSource.CreateKVynCamera();
    for (bool lVersion5 : {true, false}) {
        // Starts as true, so the EXPECT_FALSE below can pass only if the callback ran and the
        // writer itself returned false.
        bool lResult = true;
        std::string const lPath =
            WriteFile(lVersion5, true, [&](KVynWriterVynCommon& w) { lResult = w.WriteKVynCamera(*lLoose); });
        EXPECT_FALSE(lResult);
        KVyn& lOut = OpenFile(lPath, lVersion5);
        // The false result does not mean an empty file: the type fields are written all the same,
        // with a null's words, so the output still names a kind.
        EXPECT_EQ((Names{"Null"}), Strings(lOut, "Type"));
        EXPECT_EQ((Names{"Null"}), Strings(lOut, "TypeFlags"));
        CloseFile();
    }
    // This camera was never attached to a node, so the test gives it back itself, after the second
    // pass has used it for the last time.
    mSource.DestroyKVynNodeAttribute(lLoose);
}

// ---- Switchers and lights

TEST_F(AttributeWriting, Version5CameraSwitcherFields) {
    // The scene's getter yields a node and the node's getter the attribute. The test in between
    // turns a missing node into a null pointer, which the ASSERT then reports without a crash.
    KVynCameraSwitcher* lSwitcher =
        mSourceScene->GetCameraSwitcher() ? mSourceScene->GetCameraSwitcher()->GetCameraSwitcher() : nullptr;
    ASSERT_NE(nullptr, lSwitcher);
    // The switcher writer is called on its own, so its fields lie at the top of the file and are
    // read without entering a model block.
    std::string const lPath =
        WriteFile(true, true, [&](KVynWriterVynCommon& w) { w.WriteKVynCameraSwitcher(*lSwitcher); });
    KVyn& lFile = OpenFile(lPath, true);
    EXPECT_EQ((Names{"Global"}), Strings(lFile, "AnimationMode"));
    EXPECT_EQ(100, lFile.FieldReadI("Version"));
    EXPECT_EQ((Names{"Camera Switcher"}), Strings(lFile, "Name"));
    // Compared with the switcher's own default, so the test does not depend on which index a new
    // scene starts with.
    EXPECT_EQ(lSwitcher->GetDefaultCameraIndex(), lFile.FieldReadI("CameraId"));
    // The field is read as an integer here: under this name the writer puts the number 100, not a
    // text.
    EXPECT_EQ(100, lFile.FieldReadI("CameraName"));
}

// The type words are the same in both layouts; what differs is "GeometryVersion", 123 against 124,
// and "LightTypeVersion", which version 5 alone writes.
TEST_F(AttributeWriting, LightsInBothLayouts) {
    KVynLight* lLight = Attach("Model::l", mSource.CreateKVynLight());
    lLight->SetLightType(KVynLight::eSpot);
    lLight->SetCastLight(false);
    KVynColor lColor(0.2, 0.4, 0.6, 1.0);
    lLight->SetDefaultColor(lColor);
    lLight->SetDefaultIntensity(75.0);
    lLight->SetDefaultConeAngle(30.0);
    lLight->SetDefaultFog(20.0);
    for (bool lVersion5 : {true, false}) {
        KVyn& lFile = WriteAndOpenBlock(*Source("Model::l"), lVersion5);
        EXPECT_EQ((Names{"Light"}), Strings(lFile, "Type"));
        EXPECT_EQ((Names{"Light"}), Strings(lFile, "TypeFlags"));
        EXPECT_EQ(lVersion5 ? 123 : 124, lFile.FieldReadI("GeometryVersion"));
        EXPECT_EQ(lVersion5, Has(FieldNames(lFile), "LightTypeVersion"));
        CloseFile();
    }
    KVynColor lSourceColor;
    // The expected colour is fetched from the source light after it was set, so the comparison is
    // between what the two lights hold and not with the literals above.
    lLight->GetDefaultColor(lSourceColor);
    // The layout flag is ignored: unlike for nulls and markers, all the light's values must come
    // back from version 6 as well.
    RoundTrip("Model::l", [&](KVynNode& pNode, bool) {
        KVynLight* lBack = pNode.GetLight();
        ASSERT_NE(nullptr, lBack);
        // Version 6: through the property list.
        EXPECT_EQ(KVynLight::eSpot, lBack->GetLightType());
        EXPECT_FALSE(lBack->GetCastLight());
        KVynColor lRead;
        EXPECT_DOUBLE_EQ(lSourceColor.mGreen, lBack->GetDefaultColor(lRead).mGreen);
        EXPECT_DOUBLE_EQ(75.0, lBack->GetDefaultIntensity());
        EXPECT_DOUBLE_EQ(30.0, lBack->GetDefaultConeAngle());
        EXPECT_DOUBLE_EQ(20.0, lBack->GetDefaultFog());
    });
}

// ---- Skeletons

TEST_F(AttributeWriting, SkeletonKindsInBothLayouts) {
    // One row for each skeleton type: the word and flags that both layouts share, whether version
    // 5 adds "LimbLength", and what the writer returns in each layout. Type 4 is the odd one: it
    // is written as a null in both, yet the result is false in version 5 and true in version 6.
    struct Case {
        int mType;
        char const* mWord;
        // A single "TypeFlags" field can hold several strings, and their order counts. The root
        // and the effector carry three, the two limb types just one.
        Names mFlags;
        bool mLength;  // version 5 "LimbLength"
        bool mResult5;
        bool mResult6;
    } const kCases[] = {
        {0, "Root", {"Null", "Skeleton", "Root"}, false, true, true},
        {1, "Limb", {"Skeleton"}, true, true, true},
        {2, "LimbNode", {"Skeleton"}, false, true, true},
        // The effector has the root's fields under its own word.
        {3, "Effector", {"Null", "Skeleton", "Root"}, false, true, true},
        {4, "Null", {"Null"}, false, false, true},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        std::string const lName = "Model::s" + std::to_string(lCase.mType);
        KVynSkeleton* lSkeleton = Attach(lName.c_str(), mSource.CreateKVynSkeleton());
        lSkeleton->SetSkeletonType(static_cast<KVynSkeleton::ESkeletonType>(lCase.mType));
        lSkeleton->SetLimbNodeSize(33.0);
        for (bool lVersion5 : {true, false}) {
            SCOPED_TRACE(lVersion5 ? "v5" : "v6");
            // Starts as the opposite of the expected result, so a callback that never ran cannot
            // pass. For type 4 in version 5 false is expected, so it starts as true.
            bool lResult = !(lVersion5 ? lCase.mResult5 : lCase.mResult6);
            // This first write is made for the return value alone. The fields are checked on the
            // second one below, where the skeleton is written as part of its node's block.
            WriteFile(lVersion5, true, [&](KVynWriterVynCommon& w) { lResult = w.WriteKVynSkeleton(*lSkeleton); });
            EXPECT_EQ(lVersion5 ? lCase.mResult5 : lCase.mResult6, lResult);
            KVyn& lFile = WriteAndOpenBlock(*Source(lName.c_str()), lVersion5);
            EXPECT_EQ((Names{lCase.mWord}), Strings(lFile, "Type"));
            EXPECT_EQ(lCase.mFlags, Strings(lFile, "TypeFlags"));
            // True in one case out of ten: type 1 in version 5.
            EXPECT_EQ(lVersion5 && lCase.mLength, Has(FieldNames(lFile), "LimbLength"));
            CloseFile();
        }
        RoundTrip(lName.c_str(), [&](KVynNode& pNode, bool) {
            // Type 4 was written with a null's words, so it comes back as a null attribute and
            // there is no skeleton to look at. The return leaves this callback, not the test.
            if (lCase.mType > 3) {
                EXPECT_NE(nullptr, pNode.GetNull());
                return;
            }
            ASSERT_NE(nullptr, pNode.GetSkeleton());
            EXPECT_EQ(lCase.mType, pNode.GetSkeleton()->GetSkeletonType());
            // The effector's size too: read with the root's fields.
            EXPECT_EQ(33.0, pNode.GetSkeleton()->GetLimbNodeSize());
        });
    }
}

}  // namespace

namespace {

// ---- The whole scene

// The version-5 reader hangs the top-level models under the root in name
// order: the names here sort as they were made.
TEST_F(AttributeWriting, SceneOfEveryKindRoundTripsInEveryFormAndLayout) {
    Attach("Model::a_null", mSource.CreateKVynNull())->SetSize(25.0);
    // A node without attribute comes back with a null: it is written as one.
    KVynNode* lKid = AddNode("Model::kid", Source("Model::a_null"));
    // An explicit null is attached so that the source dump already shows what the reader will
    // produce; a bare node would differ from its read copy.
    lKid->SetNodeAttribute(mSource.CreateKVynNull());
    lKid->SetShadingMode(KVynNode::eWireFrame);
    KVynMarker* lMarker = Attach("Model::b_marker", mSource.CreateKVynMarker());
    lMarker->SetType(KVynMarker::eFK_Effector);
    lMarker->SetSize(4.0);
    // Stops before type 4, which comes back as a null and would make the dumps differ. The digit
    // at the end keeps the names in sorted order, and the sizes 20 to 23 tell the four bones
    // apart.
    for (int lType = 0; lType < 4; ++lType) {
        std::string const lName = "Model::c_bone" + std::to_string(lType);
        KVynSkeleton* lSkeleton = Attach(lName.c_str(), mSource.CreateKVynSkeleton());
        lSkeleton->SetSkeletonType(static_cast<KVynSkeleton::ESkeletonType>(lType));
        lSkeleton->SetLimbNodeSize(20.0 + lType);
    }
    KVynCamera* lCamera = Attach("Model::d_camera", mSource.CreateKVynCamera());
    lCamera->SetPosition(KVynVector4(1, 2, 3, 1));
    lCamera->SetFocalLength(50.0);
    KVynLight* lLight = Attach("Model::e_light", mSource.CreateKVynLight());
    lLight->SetLightType(KVynLight::eDirectional);
    lLight->SetDefaultIntensity(80.0);
    // Taken once, before the first write. All six passes are held against this one text, so a
    // change that writing made to the source scene could not slip into the expected side.
    std::string const lWritten = vyntest::DumpScene(*mSourceScene);
    // Two layouts times three modes give six files, with names such as scene50.vyn and
    // scene62.vyn, so no pass can read the file of another.
    for (int lLayout : {5, 6}) {
        for (int lMode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(lLayout) + " mode " + std::to_string(lMode));
            std::string const lPath = mDir.File("scene" + std::to_string(lLayout) + std::to_string(lMode) + ".vyn");
            // New for each pass, so the scene read back shares no objects with mSource or with the
            // passes before it.
            KVynSdkManager lManager;
            vyntest::WriteResult const lWrite = vyntest::WriteWithWriter(mSource, *mSourceScene, lLayout, lMode, lPath);
            // Fatal for the whole test, as there is nothing sensible to read after a failed write.
            // The writer's own text goes into the message.
            ASSERT_TRUE(lWrite.Ok()) << lWrite.mText;
            KVynScene* lRead = lManager.CreateKVynScene();
            std::string lError;
            ASSERT_TRUE(vyntest::ReadWithReader(lManager, *lRead, lPath, &lError)) << lError;
            // Compares the dumps as a whole, so the tree, the attributes and their values are
            // covered as far as DumpScene prints them. On failure gtest shows the text that
            // CompareDumps returned.
            EXPECT_EQ("", vyntest::CompareDumps(lWritten, vyntest::DumpScene(*lRead)));
        }
    }
}

}  // namespace
