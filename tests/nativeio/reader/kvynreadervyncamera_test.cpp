// Cameras and lights read from hand-made "Model" blocks of both layouts, in
// the text and the binary form.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvyncolor.h"
#include "attributes/kvynlight.h"
#include "curves/kfcurve.h"
#include "kernel/containers/kcharptrset.h"
#include "nativeio/ivynobject.h"
#include "fronts/kvynimporter.h"
#include "nativeio/reader/kvynreadervyn.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"
#include "tests/support/nativefile.h"

using namespace vynsdk_400;
using vyntest::NativeBody;
using vyntest::WriteDoubles;
using vyntest::WriteField;
using vyntest::WriteInts;
using vyntest::WriteString;

namespace {

// The reader with its camera background table in view.
class CameraReader : public KVynReaderVyn {
public:
    using KVynReaderVyn::KVynReaderVyn;
    // Hands out the reader's own table, not a copy, so a test sees what the reads so far have
    // entered. As the background test shows, each entry pairs a file name with the address of the
    // camera that shows it, kept as an integer.
    KCharPtrSet& Backgrounds() { return mCameraBackgroundArray; }
};

// Says whether ReadCamera puts the camera on a node before it is read. Being an enum class, it
// cannot be swapped by mistake with the two bool arguments that stand before it.
enum class Attach { kNo, kYes };

// One manager and one reader serve every read of a test, through as many files as it needs.
// Cameras, nodes and the background table therefore build up from one read to the next; closing a
// file does not empty the table, which BackgroundFileEntersTheBackgroundTable relies on.
struct CameraReading : ::testing::Test {
    // The importer and the reader are built from the manager, and members are initialised in the
    // order they are declared. mManager therefore has to stay declared above both of them.
    CameraReading() : mImporter(mManager), mReader(mManager, mImporter) {}

    // A main section with one "Model" block, opened and positioned in it.
    IVynObject& OpenModel(NativeBody const& pBlock, bool pVersion5, bool pBinary) {
        // The counter gives each call a new file name, m0.vyn, m1.vyn and so on, so a later model
        // never overwrites a file the shared reader may still hold open. The block's content comes
        // from pBlock, and everything around it is the same for every test.
        std::string lPath = vyntest::WriteNativeFile(mDir, "m" + std::to_string(mFiles++) + ".vyn", 6000, pBinary,
                                                     [&](KVyn& f) {
                                                         WriteField(
                                                             f, "Model",
                                                             [](KVyn& v) {
                                                                 // The two values before the block are a name and a
                                                                 // type word. The light tests go through here too and
                                                                 // get the word "Camera" as well; that does no harm
                                                                 // there, as they call ReadKVynLight directly on the
                                                                 // opened block.
                                                                 v.FieldWriteC("Model::cam");
                                                                 v.FieldWriteC("Camera");
                                                             },
                                                             pBlock);
                                                     });
        // CloseModel leaves the file open, so the file of the previous read, if there was one, is
        // closed here before the same reader opens the next.
        if (mReader.IsFileOpen()) mReader.FileClose();
        // The checks in this helper are EXPECT and not ASSERT, because an ASSERT returns without a
        // value and so compiles only in a function returning void.
        EXPECT_TRUE(mReader.FileOpen(lPath.c_str())) << mReader.GetLastErrorString();
        IVynObject* lObject = mReader.GetObjectLayer();
        EXPECT_NE(nullptr, lObject);
        EXPECT_TRUE(lObject->ProjectOpenMainSection());
        // Every file is written with the same version argument, so this flag alone decides which
        // layout the readers assume. It has to be set after the object layer exists and before
        // ReadKVynCamera or ReadKVynLight runs.
        lObject->SetIsBeforeVersion6(pVersion5);
        EXPECT_TRUE(lObject->FieldReadBegin("Model"));
        EXPECT_TRUE(lObject->FieldReadBlockBegin());
        return *lObject;
    }
    // Ends the two levels that OpenModel began, the inner block first and then the "Model" field.
    // The file itself stays open until the next OpenModel.
    void CloseModel(IVynObject& pObject) {
        pObject.FieldReadBlockEnd();
        pObject.FieldReadEnd();
    }

    // Numbers the nodes n0, n1 and so on, so that no two nodes of a test share a name. The
    // temporary string lives until the end of the full expression, which keeps the pointer valid
    // for the whole call.
    KVynNode* NewNode() { return mManager.CreateKVynNode(("n" + std::to_string(mNodes++)).c_str()); }

    // The node reader's order: attached first, then filled.
    KVynCamera* ReadCamera(NativeBody const& pBlock, bool pBinary, bool pVersion5 = true,
                           Attach pAttach = Attach::kYes) {
        KVynCamera* lCamera = mManager.CreateKVynCamera();
        // Attaching has effects of its own that the tests count on: it gives the camera its node,
        // which holds the position, and a default take whose curves follow the values. Moving this
        // below the read would test a different order from the one named above.
        if (pAttach == Attach::kYes) NewNode()->SetNodeAttribute(lCamera);
        IVynObject& lObject = OpenModel(pBlock, pVersion5, pBinary);
        EXPECT_TRUE(mReader.ReadKVynCamera(*lCamera));
        CloseModel(lObject);
        // The camera comes from the manager and stays usable after the file has moved on, so tests
        // may keep several of these pointers and compare them later. No test deletes one.
        return lCamera;
    }
    // Works like ReadCamera, but the light is attached in every case, since the light tests look
    // at the default take as well as at the light itself.
    KVynLight* ReadLight(NativeBody const& pBlock, bool pBinary, bool pVersion5 = true) {
        KVynLight* lLight = mManager.CreateKVynLight();
        NewNode()->SetNodeAttribute(lLight);
        IVynObject& lObject = OpenModel(pBlock, pVersion5, pBinary);
        EXPECT_TRUE(mReader.ReadKVynLight(*lLight));
        CloseModel(lObject);
        return lLight;
    }

    // Gives null for an attribute without a node instead of following a null pointer. Callers
    // therefore check the result with ASSERT_NE before they read any curve.
    static KVynTakeNode* DefaultTake(KVynNodeAttribute& pAttribute) {
        return pAttribute.GetNode() ? pAttribute.GetNode()->GetDefaultTakeNode() : nullptr;
    }

    // Members are destroyed in reverse order, so the directory goes last. That matters because the
    // reader can still have the final file of the test open when the fixture is torn down.
    vyntest::TempDir mDir;
    KVynSdkManager mManager;
    KVynImporter mImporter;
    CameraReader mReader;
    int mFiles = 0;
    int mNodes = 0;
};

// Compares the three components to within a few units in the last place. Alpha is expected to be 1
// whatever the file says, because the colour fields written here carry only red, green and blue.
void ExpectColor(double pRed, double pGreen, double pBlue, KVynColor const& pColor) {
    EXPECT_DOUBLE_EQ(pRed, pColor.mRed);
    EXPECT_DOUBLE_EQ(pGreen, pColor.mGreen);
    EXPECT_DOUBLE_EQ(pBlue, pColor.mBlue);
    EXPECT_DOUBLE_EQ(1.0, pColor.mAlpha);
}

// ---- Cameras

TEST_F(CameraReading, Version5MinimalBlockGivesTheTableDefaults) {
    // Each form is read in its own pass with the same block, so both must give the same camera.
    // The trace adds the form to any failure message, which would otherwise not tell the two
    // passes apart.
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        // Only the position is stored. There is no "Version" either, so the block is taken as an
        // old one, which is why the lens below follows the missing "Aperture" angle and not a
        // focal length.
        KVynCamera* lCamera = ReadCamera([](KVyn& f) { WriteDoubles(f, "Position", {1, 2, 3}); }, lBinary);
        // The file holds three numbers; the fourth component of 1 is supplied by the reading side.
        // The same goes for the up vector and the interest position.
        EXPECT_EQ(KVynVector4(1, 2, 3, 1), lCamera->GetPosition());
        EXPECT_EQ(KVynVector4(0, 1, 0, 1), lCamera->GetUpVector());
        EXPECT_EQ(KVynVector4(0, 0, 0, 1), lCamera->GetDefaultCameraInterestPosition());
        EXPECT_EQ(0.0, lCamera->GetRoll());
        EXPECT_EQ(KVynCamera::ePerspective, lCamera->GetProjectionType());
        EXPECT_EQ(10.0, lCamera->GetNearPlane());
        EXPECT_EQ(4000.0, lCamera->GetFarPlane());
        // The absent "Aperture" is an angle of 0, held at the lens's 1 degree.
        EXPECT_NEAR(1.0, lCamera->GetAngleOfView(), 1e-9);
        EXPECT_EQ(1.0, lCamera->GetPixelRatio());
        EXPECT_EQ(KVynCamera::eCustomFormat, lCamera->GetFormat());
        EXPECT_EQ(KVynCamera::eWindowSize, lCamera->GetAspectRatioMode());
        EXPECT_EQ(KVynCamera::e35mmTVProjection, lCamera->GetApertureFormat());
        EXPECT_EQ(0.816, lCamera->GetApertureWidth());
        EXPECT_EQ(1.0, lCamera->GetSqueezeRatio()) << "the preset overrides the squeeze row";
        EXPECT_EQ(KVynCamera::eHorizAndVert, lCamera->GetApertureMode());
        ExpectColor(0, 0, 0, lCamera->GetBackgroundColor());
        ExpectColor(0, 1, 0, lCamera->GetAudioColor());
        ExpectColor(0.3, 0.3, 0.3, lCamera->GetFrameColor());
        EXPECT_EQ(6u, lCamera->GetBackgroundPlacementOptions());
        EXPECT_EQ(KVynCamera::eWhenMedia, lCamera->GetBackgroundDisplayMode());
        EXPECT_EQ(KVynCamera::eBackground, lCamera->GetBackgroundDrawingMode());
        EXPECT_TRUE(lCamera->GetForegroundMatteThresholdEnable());
        EXPECT_EQ(0.5, lCamera->GetForegroundMatteThreshold());
        EXPECT_EQ(100.0, lCamera->GetBackgroundDistance());
        EXPECT_EQ(KVynCamera::eSquare, lCamera->GetSafeAreaStyle());
        EXPECT_TRUE(lCamera->GetShowGrid());
        EXPECT_TRUE(lCamera->GetShowAxis());
        EXPECT_TRUE(lCamera->GetShowInfoOnMoving());
        EXPECT_FALSE(lCamera->GetShowAudio());
        EXPECT_FALSE(lCamera->GetViewNearFarPlanes());
        EXPECT_FALSE(lCamera->GetMouseLock());
        // Field of view and optical centre keep what attaching gave them.
        EXPECT_FLOAT_EQ(40.0f, static_cast<float>(lCamera->GetDefaultFieldOfViewX()));
        // Compared as float, so the check holds whether the value has passed through a float curve
        // or has stayed a double.
        EXPECT_FLOAT_EQ(25.115f, static_cast<float>(lCamera->GetDefaultFieldOfView()));
        EXPECT_EQ(0.0, lCamera->GetDefaultOpticalCenterY());
        EXPECT_EQ(nullptr, lCamera->GetBackgroundFileName());
        // The table is shared by both passes, so a count of 0 after the second also covers the
        // first.
        EXPECT_EQ(0, mReader.Backgrounds().GetCount());
    }
}

TEST_F(CameraReading, Version5FullBlockReachesEverySetter) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynCamera* lCamera = ReadCamera(
            [](KVyn& f) {
                // 210 is the first version that stores the focal length, so "FocalLength" below is
                // read as 50. It is also past 117, so the aspect sizes are taken as doubles.
                WriteInts(f, "Version", {210});
                WriteDoubles(f, "Up", {0, 0, 1});
                WriteDoubles(f, "LookAt", {4, 5, 6});
                WriteInts(f, "Type", {1});
                WriteDoubles(f, "AspectW", {2});
                WriteDoubles(f, "AspectH", {1});
                WriteInts(f, "AspectType", {1});
                WriteDoubles(f, "PixelRatio", {1.5});
                WriteInts(f, "CameraLock", {1});
                WriteInts(f, "ApertureMode", {1});
                WriteDoubles(f, "CameraAperture", {1.25, 0.5});
                WriteDoubles(f, "SqueezeRatio", {2});
                // The word has to be unknown here. A known one would select a preset, and the
                // preset would replace the 1.25 by 0.5 aperture and the squeeze ratio of 2 written
                // just above.
                WriteString(f, "ApertureFormat", "Unlisted");
                WriteDoubles(f, "NearPlane", {0.5});
                WriteDoubles(f, "FarPlane", {900});
                WriteDoubles(f, "FocalLength", {50});
                WriteInts(f, "ViewFrustumPlane", {1});
                WriteInts(f, "BackgroundMode", {2});
                WriteInts(f, "ForegroundTransparent", {0});
                // The field name is spelled this way in the format. Written any other way it would
                // not be found, and the threshold would stay at 0.5 instead of becoming 0.25.
                WriteDoubles(f, "BackgroundTreshold", {0.25});
                // Several field names differ from the getters that show their values. This 9 comes
                // back from GetBackgroundPlacementOptions, the 40 of "ViewFrustumPlaneDistance"
                // from GetBackgroundDistance, and "ShowAzimut" from GetShowAxis.
                WriteInts(f, "DisplayMode", {9});
                WriteDoubles(f, "ViewFrustumPlaneDistance", {40});
                WriteInts(f, "ViewFrustumPlaneDistanceMode", {1});
                WriteInts(f, "ViewLookAt", {0});
                WriteInts(f, "ViewFrustum", {1});
                WriteInts(f, "ShowGrid", {0});
                WriteInts(f, "ShowAzimut", {0});
                WriteInts(f, "ShowName", {0});
                WriteInts(f, "ShowTimeCode", {1});
                WriteInts(f, "DisplaySafeArea", {1});
                WriteInts(f, "SafeAreaStyle", {0});
                WriteInts(f, "DisplaySafeAreaOnRender", {1});
                WriteInts(f, "ShowInfoOnMoving", {0});
                WriteInts(f, "ShowAudio", {1});
                WriteDoubles(f, "AudioColor", {0.5, 0.25, 0.125});
                WriteInts(f, "UseFrameColor", {1});
                WriteDoubles(f, "FrameColor", {0.75, 0.5, 0.25});
            },
            lBinary);
        EXPECT_EQ(KVynVector4(0, 0, 1, 1), lCamera->GetUpVector());
        EXPECT_EQ(KVynVector4(4, 5, 6, 1), lCamera->GetDefaultCameraInterestPosition());
        EXPECT_EQ(KVynCamera::eOrthogonal, lCamera->GetProjectionType());
        EXPECT_EQ(KVynCamera::eFixedRatio, lCamera->GetAspectRatioMode());
        EXPECT_EQ(2.0, lCamera->GetAspectWidth());
        EXPECT_EQ(1.5, lCamera->GetPixelRatio());
        EXPECT_TRUE(lCamera->GetMouseLock());
        EXPECT_EQ(KVynCamera::eHorizontal, lCamera->GetApertureMode());
        EXPECT_EQ(1.25, lCamera->GetApertureWidth());
        EXPECT_EQ(0.5, lCamera->GetApertureHeight());
        EXPECT_EQ(2.0, lCamera->GetSqueezeRatio());
        EXPECT_EQ(KVynCamera::eCustomAperture, lCamera->GetApertureFormat()) << "a word outside the table";
        EXPECT_EQ(0.5, lCamera->GetNearPlane());
        EXPECT_EQ(900.0, lCamera->GetFarPlane());
        EXPECT_EQ(50.0, lCamera->GetFocalLength());
        EXPECT_EQ(KVynCamera::eAlways, lCamera->GetBackgroundDisplayMode());
        EXPECT_EQ(KVynCamera::eBackgroundAndForeground, lCamera->GetBackgroundDrawingMode());
        EXPECT_FALSE(lCamera->GetForegroundMatteThresholdEnable());
        EXPECT_EQ(0.25, lCamera->GetForegroundMatteThreshold());
        EXPECT_EQ(9u, lCamera->GetBackgroundPlacementOptions());
        EXPECT_EQ(40.0, lCamera->GetBackgroundDistance());
        EXPECT_EQ(KVynCamera::eRelativeToCamera, lCamera->GetBackgroundDistanceMode());
        EXPECT_FALSE(lCamera->GetViewCameraInterest());
        EXPECT_TRUE(lCamera->GetViewNearFarPlanes());
        EXPECT_FALSE(lCamera->GetShowGrid());
        EXPECT_FALSE(lCamera->GetShowAxis());
        EXPECT_FALSE(lCamera->GetShowName());
        EXPECT_TRUE(lCamera->GetShowTimeCode());
        EXPECT_TRUE(lCamera->GetDisplaySafeArea());
        EXPECT_EQ(KVynCamera::eRound, lCamera->GetSafeAreaStyle());
        EXPECT_TRUE(lCamera->GetDisplaySafeAreaOnRender());
        EXPECT_FALSE(lCamera->GetShowInfoOnMoving());
        EXPECT_TRUE(lCamera->GetShowAudio());
        ExpectColor(0.5, 0.25, 0.125, lCamera->GetAudioColor());
        EXPECT_TRUE(lCamera->GetUseFrameColor());
        ExpectColor(0.75, 0.5, 0.25, lCamera->GetFrameColor());
    }
}

TEST_F(CameraReading, VersionConditionsPickTheFields) {
    // The fields are nearly the same in every case, so the version number alone must account for
    // the different results. The limits are tried on both sides: 209 and 210 for the lens, 199
    // and, with 209, the first range above it for the background.
    struct Case {
        char const* mName;
        int mVersion;
        double mFocalLength;  // 0: the angle of view is checked instead
        double mAngle;
        char const* mFileName;
        char const* mMediaName;
    } const kCases[] = {
        // From 210 the focal length is stored; an "Aperture" is not read.
        {"210", 210, 35.0, 0.0, nullptr, "Video::Plate"},
        {"211", 211, 35.0, 0.0, nullptr, "Video::Plate"},
        // Below it the angle of view; a "FocalLength" is not read.
        {"209", 209, 0.0, 90.0, nullptr, "Video::Plate"},
        // Below 200 the background is a file, the clip winning over the still.
        {"199", 199, 0.0, 90.0, "clip.avi", nullptr},
        {"0", 0, 0.0, 90.0, "clip.avi", nullptr},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lBinary ? " binary" : " text"));
            KVynCamera* lCamera = ReadCamera(
                [&](KVyn& f) {
                    WriteInts(f, "Version", {lCase.mVersion});
                    // Written in every case. Below 210 it must give an angle of 90; from 210 on it
                    // must leave no trace.
                    WriteDoubles(f, "Aperture", {90});
                    // Below 210 the 80 is a decoy, and the angle must still come out as 90. From
                    // 210 on no focal length is written at all, so the expected 35 is the value a
                    // camera has without the field, which also shows that the "Aperture" of 90 did
                    // not change it.
                    if (lCase.mVersion < 210) WriteDoubles(f, "FocalLength", {80});
                    // All three background fields are present each time. Below 200 the clip must
                    // win and the media name must stay null; from 200 on only the media name is
                    // taken and both file names are ignored.
                    WriteString(f, "BackgroundTexture", "still.tif");
                    WriteString(f, "VideoClipTexture", "clip.avi");
                    WriteString(f, "Media", "Video::Plate");
                },
                lBinary);
            // A focal length of 0 marks the cases that check the angle. The bare if and else
            // around the macros are fine, as gtest writes its macros so that they do not capture a
            // following else.
            if (lCase.mFocalLength != 0.0)
                EXPECT_EQ(lCase.mFocalLength, lCamera->GetFocalLength());
            else
                EXPECT_NEAR(lCase.mAngle, lCamera->GetAngleOfView(), 1e-9);
            if (lCase.mFileName)
                EXPECT_STREQ(lCase.mFileName, lCamera->GetBackgroundFileName());
            else
                EXPECT_EQ(nullptr, lCamera->GetBackgroundFileName());
            if (lCase.mMediaName)
                EXPECT_STREQ(lCase.mMediaName, lCamera->GetBackgroundMediaName());
            else
                EXPECT_EQ(nullptr, lCamera->GetBackgroundMediaName());
        }
    }
}

// A version-5 model block carries the model's version before the camera's:
// the camera's decides which fields are read.
TEST_F(CameraReading, Version5CameraReadsItsOwnVersionAfterTheModels) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynCamera* lCamera = ReadCamera(
            [&](KVyn& f) {
                // If this first number were used, 194 would lie below both 200 and 210: the reader
                // would take the angle of view and "still.tif". The second number, 220, leads to
                // the focal length of 80 and the media name instead, so the checks below tell the
                // two apart.
                WriteInts(f, "Version", {194});
                WriteString(f, "TypeFlags", "Camera");
                WriteInts(f, "Version", {220});
                WriteDoubles(f, "FocalLength", {80});
                WriteString(f, "BackgroundTexture", "still.tif");
                WriteString(f, "Media", "Video::Plate");
            },
            lBinary);
        EXPECT_EQ(80.0, lCamera->GetFocalLength());
        EXPECT_STREQ("Video::Plate", lCamera->GetBackgroundMediaName());
        EXPECT_EQ(nullptr, lCamera->GetBackgroundFileName());
    }
}

TEST_F(CameraReading, AspectSizesAreIntsBefore117) {
    // In text the same 640.5 can be read either way, so version 116 must give 640 and version 117
    // must give 640.5. Binary values carry their type, so there the 116 case writes real ints.
    struct Case {
        int mVersion;
        bool mBinary;
        bool mWriteDoubles;
        double mWidth;
        double mHeight;
    } const kCases[] = {
        // Text: the fractions show how the values were taken.
        {116, false, true, 640.0, 480.0},
        {117, false, true, 640.5, 480.25},
        // Binary: each version with the types its producers wrote.
        {116, true, false, 640.0, 480.0},
        {117, true, true, 640.5, 480.25},
    };
    for (Case const& lCase : kCases) {
        SCOPED_TRACE(std::to_string(lCase.mVersion) + (lCase.mBinary ? " binary" : " text"));
        KVynCamera* lCamera = ReadCamera(
            [&](KVyn& f) {
                WriteInts(f, "Version", {lCase.mVersion});
                if (lCase.mWriteDoubles) {
                    WriteDoubles(f, "AspectW", {640.5});
                    WriteDoubles(f, "AspectH", {480.25});
                } else {
                    WriteInts(f, "AspectW", {640});
                    WriteInts(f, "AspectH", {480});
                }
            },
            lCase.mBinary);
        // No "AspectType" and no "FormatName" are written, so the mode keeps its default and no
        // preset replaces the sizes checked next.
        EXPECT_EQ(KVynCamera::eWindowSize, lCamera->GetAspectRatioMode());
        EXPECT_EQ(lCase.mWidth, lCamera->GetAspectWidth());
        EXPECT_EQ(lCase.mHeight, lCamera->GetAspectHeight());
    }
}

TEST_F(CameraReading, FormatAndApertureWords) {
    // A missing word and an unknown word are different things for the aperture: no field gives the
    // 35mm TV preset, while a word outside the table gives the custom format. For the camera
    // format both end as custom.
    struct Case {
        char const* mFormat;  // null: no field
        KVynCamera::ECameraFormat mStoredFormat;
        char const* mAperture;  // null: no field
        KVynCamera::ECameraApertureFormat mStoredAperture;
    } const kCases[] = {
        {"Full Screen", KVynCamera::eFullScreen, "35mm TV Projection", KVynCamera::e35mmTVProjection},
        {"NTSC", KVynCamera::eNTSC, "", KVynCamera::e35mmTVProjection},
        {"D1 PAL", KVynCamera::eD1PAL, nullptr, KVynCamera::e35mmTVProjection},
        {"HD", KVynCamera::eHD, "Imax", KVynCamera::eIMAX},
        // Exact words only.
        {"ntsc", KVynCamera::eCustomFormat, "35MM ACADEMY", KVynCamera::eCustomAperture},
        {"Full Screen ", KVynCamera::eCustomFormat, "Dynavision", KVynCamera::eDynaVision},
        // The word for 9 names a format the camera has no preset for.
        {"128x128", KVynCamera::eCustomFormat, "16mm Theatrical", KVynCamera::e16mmTheatrical},
        {nullptr, KVynCamera::eCustomFormat, "35mm Academy", KVynCamera::e35mmAcademy},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mFormat ? lCase.mFormat : "(none)") + (lBinary ? " binary" : " text"));
            KVynCamera* lCamera = ReadCamera(
                [&](KVyn& f) {
                    // Presets override the sizes read before them.
                    WriteInts(f, "Version", {117});
                    // These sizes, the aperture of 1.5 and the squeeze ratio of 3 are markers.
                    // Where a preset is chosen they must be gone afterwards, and where the format
                    // stays custom they must still be there.
                    WriteDoubles(f, "AspectW", {100});
                    WriteDoubles(f, "AspectH", {100});
                    WriteDoubles(f, "CameraAperture", {1.5, 1.5});
                    WriteDoubles(f, "SqueezeRatio", {3});
                    if (lCase.mFormat) WriteString(f, "FormatName", lCase.mFormat);
                    if (lCase.mAperture) WriteString(f, "ApertureFormat", lCase.mAperture);
                },
                lBinary);
            EXPECT_EQ(lCase.mStoredFormat, lCamera->GetFormat());
            EXPECT_EQ(lCase.mStoredAperture, lCamera->GetApertureFormat());
            if (lCase.mStoredFormat == KVynCamera::eHD) {
                // The preset wins over the stored size: 100 by 100 was read first, and "HD" then
                // turned it into 1920 by 1080.
                EXPECT_EQ(1920.0, lCamera->GetAspectWidth());
                EXPECT_EQ(1080.0, lCamera->GetAspectHeight());
            } else if (lCase.mStoredFormat == KVynCamera::eCustomFormat) {
                EXPECT_EQ(100.0, lCamera->GetAspectWidth());
            }
            if (lCase.mStoredAperture == KVynCamera::eCustomAperture) {
                EXPECT_EQ(1.5, lCamera->GetApertureWidth());
                EXPECT_EQ(3.0, lCamera->GetSqueezeRatio());
            } else {
                // Only the fact that the preset replaced the stored width is checked here, not the
                // width of each preset. The squeeze ratio can be exact, since it drops from 3 to 1
                // with every preset in the table.
                EXPECT_NE(1.5, lCamera->GetApertureWidth());
                EXPECT_EQ(1.0, lCamera->GetSqueezeRatio());
            }
        }
    }
}

TEST_F(CameraReading, CameraAndLensBlock) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynCamera* lCamera = ReadCamera(
            [](KVyn& f) {
                // The empty NativeBody means the field has no values of its own before its block.
                // All the settings sit in fields inside the block.
                WriteField(f, "CameraAndLens", NativeBody(), [](KVyn& b) {
                    // Written value by value because the field mixes ints and doubles, which
                    // WriteInts and WriteDoubles cannot do in one field. The order counts: use
                    // flag, distance source, focus angle, specific distance.
                    b.FieldWriteBegin("DepthOfField");
                    b.FieldWriteI(1);
                    b.FieldWriteI(1);
                    b.FieldWriteD(4.5);
                    b.FieldWriteD(300);
                    b.FieldWriteEnd();
                    // Again a mixed field read by position: the use flag, the method and then the
                    // intensity, which come back as true, 2 and 0.5.
                    b.FieldWriteBegin("Antialiasing");
                    b.FieldWriteI(1);
                    b.FieldWriteI(2);
                    b.FieldWriteD(0.5);
                    b.FieldWriteEnd();
                    // Three settings share one field. 9 is the number of samples, 3 the sampling
                    // type, and 1 turns the accumulation buffer on.
                    WriteInts(b, "OverSampling", {9, 3, 1});
                    // Zero stands for real time here, which is not the default: a block without
                    // this field gives eNotRealTime, as the next test shows.
                    WriteInts(b, "UseOverSamplingTime", {0});
                });
            },
            lBinary);
        EXPECT_TRUE(lCamera->GetUseDepthOfField());
        EXPECT_EQ(KVynCamera::eSpecificDistance, lCamera->GetFocusDistanceSource());
        EXPECT_EQ(4.5, lCamera->GetFocusAngle());
        EXPECT_EQ(300.0, lCamera->GetSpecificDistance());
        EXPECT_TRUE(lCamera->GetUseAntialiasing());
        EXPECT_EQ(2, lCamera->GetAntialiasingMethod());
        EXPECT_EQ(0.5, lCamera->GetAntialiasingIntensity());
        EXPECT_EQ(9, lCamera->GetNumberOfSamples());
        EXPECT_EQ(3, lCamera->GetSamplingType());
        EXPECT_TRUE(lCamera->GetUseAccumulationBuffer());
        EXPECT_EQ(KVynCamera::eRealTime, lCamera->GetRenderOptionsUsageTime());

    }
}

TEST_F(CameraReading, UnreadableCameraAndLensIsSkipped) {
    struct Case {
        char const* mName;
        NativeBody mBlock;
        KVynCamera::ECameraRenderOptionsUsageTime mUsage;
    } const kCases[] = {
        // A readable block without the field gives its default, not real time.
        {"empty block",
         [](KVyn& f) {
             // The block can be opened but holds only a field the reader does not look for. The
             // usage time must then be reset to its default, although the camera was set to real
             // time beforehand.
             WriteField(f, "CameraAndLens", NativeBody(), [](KVyn& b) { WriteInts(b, "Other", {1}); });
         },
         KVynCamera::eNotRealTime},
        // No block: nothing of it is read.
        {"no block", [](KVyn& f) { WriteInts(f, "CameraAndLens", {0}); }, KVynCamera::eRealTime},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lBinary ? " binary" : " text"));
            KVynCamera* lCamera = mManager.CreateKVynCamera();
            NewNode()->SetNodeAttribute(lCamera);
            // ReadCamera cannot be used here, because the value has to be set between attaching
            // and reading. Real time differs from the field's default, so the result tells whether
            // the block was read at all.
            lCamera->SetRenderOptionsUsageTime(KVynCamera::eRealTime);
            IVynObject& lObject = OpenModel(lCase.mBlock, true, lBinary);
            EXPECT_TRUE(mReader.ReadKVynCamera(*lCamera));
            CloseModel(lObject);
            EXPECT_EQ(lCase.mUsage, lCamera->GetRenderOptionsUsageTime());
            EXPECT_FALSE(lCamera->GetUseDepthOfField());
            // Holds for both cases: with no "OverSampling" to read, the number of samples is the
            // default 7 whether or not the block was opened.
            EXPECT_EQ(7, lCamera->GetNumberOfSamples());
        }
    }
}

// Attached first, then filled: the default take follows the stored values
// and the properties keep the file's doubles.
TEST_F(CameraReading, StoredAnimatedValuesSurviveTheAttach) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynCamera* lCamera = ReadCamera(
            [](KVyn& f) {
                // Values such as 15.3 are picked because float cannot hold them exactly: 15.3f is
                // about 15.30000019. The curves are compared as float, but the property must equal
                // 15.3 exactly, which fails if the reader ever passes the value through the take
                // and back.
                WriteDoubles(f, "Roll", {15.3});
                WriteDoubles(f, "FieldOfViewXProperty", {51.25});
                WriteDoubles(f, "FieldOfViewYProperty", {29.1});
                WriteDoubles(f, "OpticalCenterXProperty", {0.1});
                WriteDoubles(f, "OpticalCenterYProperty", {-0.2});
                WriteDoubles(f, "TurnTable", {90.7});
                WriteDoubles(f, "BackGroundColor", {0.2, 0.4, 0.6});
            },
            lBinary);
        // The take exists because ReadCamera attached the camera first. Its curves must show the
        // stored numbers and not those they received when the camera was attached.
        KVynTakeNode* lTake = DefaultTake(*lCamera);
        ASSERT_NE(nullptr, lTake);
        EXPECT_FLOAT_EQ(15.3f, lTake->GetCameraRoll()->GetValue());
        EXPECT_FLOAT_EQ(51.25f, lTake->GetCameraFieldOfViewX()->GetValue());
        EXPECT_FLOAT_EQ(29.1f, lTake->GetCameraFieldOfViewY()->GetValue());
        EXPECT_FLOAT_EQ(0.1f, lTake->GetCameraOpticalCenterX()->GetValue());
        EXPECT_FLOAT_EQ(-0.2f, lTake->GetCameraOpticalCenterY()->GetValue());
        EXPECT_FLOAT_EQ(90.7f, lTake->GetCameraTurnTable()->GetValue());
        EXPECT_FLOAT_EQ(0.4f, lTake->GetBackgroundColorG()->GetValue());
        EXPECT_FLOAT_EQ(25.115f, lTake->GetCameraFieldOfView()->GetValue()) << "not in a version-5 block";
        KVynCameraProperties& lSet = *lCamera->GetProperties();
        EXPECT_EQ(15.3, lSet.Roll->AsDouble());
        EXPECT_EQ(29.1, lSet.FieldOfViewY->AsDouble());
        EXPECT_EQ(0.1, lSet.OpticalCenterX->AsDouble());
        EXPECT_EQ(90.7, lCamera->GetTurnTable());
        EXPECT_EQ(0.6, lCamera->GetBackgroundColor().mBlue);
    }
}

TEST_F(CameraReading, DetachedCameraKeepsValuesInItsProperties) {
    // A producer camera has no node: no position, the rest in the set.
    KVynCamera* lCamera = ReadCamera(
        [](KVyn& f) {
            // With no node there is nowhere to put a position. The field is there to show that the
            // reader copes with it: ReadCamera still expects ReadKVynCamera to return true, and
            // the fields after it must arrive.
            WriteDoubles(f, "Position", {1, 2, 3});
            WriteDoubles(f, "Roll", {12.5});
            WriteDoubles(f, "FieldOfViewXProperty", {33});
            WriteDoubles(f, "NearPlane", {2});
        },
        true, true, Attach::kNo);
    EXPECT_EQ(nullptr, lCamera->GetNode());
    // Read back through the default getters, which must work from the camera's own properties
    // here, as there is no take to ask.
    EXPECT_EQ(12.5, lCamera->GetDefaultRoll());
    EXPECT_EQ(33.0, lCamera->GetDefaultFieldOfViewX());
    EXPECT_EQ(2.0, lCamera->GetNearPlane());
}

TEST_F(CameraReading, Version6ReadsOnlyTheInlineFields) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynCamera* lCamera = ReadCamera(
            [](KVyn& f) {
                // The block mixes both kinds of fields on purpose. Only the layout flag, passed as
                // false at the end of this call, keeps the reader from using the version-5 ones.
                WriteInts(f, "Version", {100});
                WriteDoubles(f, "Position", {7, 8, 9});
                WriteDoubles(f, "Up", {1, 0, 0});
                WriteDoubles(f, "LookAt", {1, 1, 1});
                WriteInts(f, "ShowInfoOnMoving", {0});
                WriteInts(f, "ShowAudio", {1});
                WriteDoubles(f, "AudioColor", {1, 0, 0});
                // Version-5 fields: the property list brings these.
                WriteDoubles(f, "Roll", {30});
                WriteDoubles(f, "NearPlane", {99});
                WriteDoubles(f, "BackGroundColor", {1, 1, 1});
                WriteString(f, "BackgroundTexture", "plate.tif");
                WriteString(f, "FormatName", "HD");
            },
            lBinary, false);
        EXPECT_EQ(KVynVector4(7, 8, 9, 1), lCamera->GetPosition());
        EXPECT_EQ(KVynVector4(1, 0, 0, 1), lCamera->GetUpVector());
        EXPECT_EQ(KVynVector4(1, 1, 1, 1), lCamera->GetDefaultCameraInterestPosition());
        EXPECT_FALSE(lCamera->GetShowInfoOnMoving());
        EXPECT_TRUE(lCamera->GetShowAudio());
        ExpectColor(1, 0, 0, lCamera->GetAudioColor());
        // From here on the checks show what must not have happened: the roll is 0 and not 30, the
        // near plane 10 and not 99, the format custom and not HD. If the reader took these fields
        // from a version-6 block as well, they would be handled twice.
        EXPECT_EQ(0.0, lCamera->GetRoll());
        EXPECT_EQ(10.0, lCamera->GetNearPlane());
        ExpectColor(0, 0, 0, lCamera->GetBackgroundColor());
        EXPECT_EQ(nullptr, lCamera->GetBackgroundFileName());
        EXPECT_EQ(KVynCamera::eCustomFormat, lCamera->GetFormat());
        // The block names "plate.tif", yet nothing may be entered, since a version-6 block is not
        // where the background file is taken from.
        EXPECT_EQ(0, mReader.Backgrounds().GetCount());
    }
}

TEST_F(CameraReading, BackgroundFileEntersTheBackgroundTable) {
    KVynCamera* lFirst = ReadCamera([](KVyn& f) { WriteString(f, "BackgroundTexture", "plate.tif"); }, true);
    // A second camera showing the same texture gets its own entry.
    KVynCamera* lSecond = ReadCamera([](KVyn& f) { WriteString(f, "VideoClipTexture", "plate.tif"); }, false);
    // Differs from the other two names only in its first letter, so it must become an entry of its
    // own. The camera is not needed afterwards, so the result is dropped.
    ReadCamera([](KVyn& f) { WriteString(f, "BackgroundTexture", "Plate.tif"); }, true);
    // An empty name, and a camera of version 200, enter nothing.
    ReadCamera([](KVyn& f) { WriteString(f, "BackgroundTexture", ""); }, true);
    ReadCamera(
        [](KVyn& f) {
            // From version 200 the background is a media name and no longer a file, so the texture
            // below is not read and the table does not grow.
            WriteInts(f, "Version", {200});
            WriteString(f, "BackgroundTexture", "plate.tif");
        },
        true);
    KCharPtrSet& lTable = mReader.Backgrounds();
    // Five reads leave three entries: "plate.tif" for the first and the second camera, and
    // "Plate.tif" for the third. The count also shows that equal names do not replace each other.
    ASSERT_EQ(3, lTable.GetCount());
    std::vector<uintptr_t> lPlate;
    for (int i = 0; i < lTable.GetCount(); ++i) {
        char* lName = nullptr;
        uintptr_t lValue = lTable.GetFromIndex(i, &lName);
        if (std::string(lName) == "plate.tif") lPlate.push_back(lValue);
    }
    ASSERT_EQ(2u, lPlate.size()) << "names are compared with their letter case";
    // Two entries have the same name, and the test does not rely on which comes first. Either
    // order passes, as long as each camera appears once.
    EXPECT_TRUE((lPlate[0] == reinterpret_cast<uintptr_t>(lFirst) && lPlate[1] == reinterpret_cast<uintptr_t>(lSecond)) ||
                (lPlate[1] == reinterpret_cast<uintptr_t>(lFirst) && lPlate[0] == reinterpret_cast<uintptr_t>(lSecond)));
}

// Values the camera cannot hold count as absent: the row's default, or the
// value as it was.
TEST_F(CameraReading, HostileValuesFallBackToTheDefaults) {
    double const kNaN = std::nan("");
    double const kInfinity = HUGE_VAL;
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        KVynCamera* lCamera = ReadCamera(
            [&](KVyn& f) {
                // Each number in this group lies outside its enumeration, some just beyond the end
                // and others at the limits of int. Casting one unchecked would store a value with
                // no matching enumerator, and the text lookups further down would have nothing to
                // return.
                WriteInts(f, "Type", {7});
                WriteInts(f, "AspectType", {INT_MAX});
                WriteInts(f, "ApertureMode", {-1});
                WriteInts(f, "ViewFrustumPlane", {3});
                WriteInts(f, "BackgroundMode", {INT_MIN});
                WriteInts(f, "ViewFrustumPlaneDistanceMode", {2});
                WriteInts(f, "SafeAreaStyle", {-5});
                // One bad component spoils the whole vector. The 1 and the 3 are not used either,
                // so the position stays at the node's own translation.
                WriteDoubles(f, "Position", {1, kNaN, 3});
                WriteDoubles(f, "Up", {1, 2});  // short of a value
                WriteDoubles(f, "NearPlane", {kNaN});
                WriteDoubles(f, "FarPlane", {-kInfinity});
                WriteDoubles(f, "Roll", {kInfinity});
                WriteDoubles(f, "FieldOfViewXProperty", {kNaN});
                WriteDoubles(f, "BackGroundColor", {0.5, kNaN, 0.5});
                // These numbers are finite, so the field is accepted, unlike the colour above with
                // its NaN. The colour class then limits 7 to 1 and -7 to 0.
                WriteDoubles(f, "FrameColor", {7, -7, 0.5});
                WriteDoubles(f, "CameraAperture", {kInfinity, 0.5});
                WriteField(f, "PixelRatio", NativeBody());  // no value at all
                WriteField(f, "CameraAndLens", NativeBody(), [&](KVyn& b) {
                    // Here the values are judged one at a time, unlike in a vector. The flag 1 and
                    // the distance 5 are kept, while the source 9 and the NaN angle fall back to
                    // the camera interest and 3.5.
                    b.FieldWriteBegin("DepthOfField");
                    b.FieldWriteI(1);
                    b.FieldWriteI(9);
                    b.FieldWriteD(kNaN);
                    b.FieldWriteD(5);
                    b.FieldWriteEnd();
                    // The field has only the first of its three values. The lone 1 must not switch
                    // antialiasing on, so a field that ends early counts as absent as a whole.
                    WriteInts(b, "Antialiasing", {1});  // short
                    WriteInts(b, "UseOverSamplingTime", {5});
                });
            },
            lBinary);
        EXPECT_EQ(KVynCamera::ePerspective, lCamera->GetProjectionType());
        EXPECT_EQ(KVynCamera::eWindowSize, lCamera->GetAspectRatioMode());
        EXPECT_EQ(KVynCamera::eHorizAndVert, lCamera->GetApertureMode());
        EXPECT_EQ(KVynCamera::eWhenMedia, lCamera->GetBackgroundDisplayMode());
        EXPECT_EQ(KVynCamera::eBackground, lCamera->GetBackgroundDrawingMode());
        EXPECT_EQ(KVynCamera::eRelativeToInterest, lCamera->GetBackgroundDistanceMode());
        EXPECT_EQ(KVynCamera::eSquare, lCamera->GetSafeAreaStyle());
        // Every stored enumeration has its text.
        KVynCameraProperties& lSet = *lCamera->GetProperties();
        EXPECT_NE(nullptr, lSet.CameraProjectionTypeAsString(lSet.CameraProjectionTypeGet()));
        EXPECT_NE(nullptr, lSet.ResolutionModeAsString(lSet.ResolutionModeGet()));
        EXPECT_NE(nullptr, lSet.BackgroundModeAsString(lSet.BackgroundModeGet()));
        KVynVector4 lFresh;
        // The expected position is asked from a fresh node instead of being written out, so the
        // test does not depend on what a new node's translation is.
        NewNode()->GetDefaultT(lFresh);
        EXPECT_EQ(lFresh, lCamera->GetPosition()) << "the node's own translation";
        EXPECT_EQ(KVynVector4(0, 1, 0, 1), lCamera->GetUpVector());
        EXPECT_EQ(10.0, lCamera->GetNearPlane());
        EXPECT_EQ(4000.0, lCamera->GetFarPlane());
        EXPECT_EQ(0.0, lCamera->GetRoll());
        EXPECT_FLOAT_EQ(40.0f, static_cast<float>(lCamera->GetDefaultFieldOfViewX()));
        ExpectColor(0, 0, 0, lCamera->GetBackgroundColor());
        ExpectColor(1, 0, 0.5, lCamera->GetFrameColor());  // clamped by the colour
        EXPECT_EQ(0.816, lCamera->GetApertureWidth());
        EXPECT_EQ(1.0, lCamera->GetPixelRatio());
        EXPECT_TRUE(lCamera->GetUseDepthOfField());
        EXPECT_EQ(KVynCamera::eCameraInterest, lCamera->GetFocusDistanceSource());
        EXPECT_EQ(3.5, lCamera->GetFocusAngle());
        EXPECT_EQ(5.0, lCamera->GetSpecificDistance());
        EXPECT_FALSE(lCamera->GetUseAntialiasing());
        // The angle must stay a usable number even though the field of view, the aperture and both
        // planes were given NaN or infinity.
        EXPECT_TRUE(std::isfinite(lCamera->GetAngleOfView()));
    }
}

// ---- Lights

TEST_F(CameraReading, LightDefaultsOnlyFromVersion202) {
    // 202 is the first version whose colour, intensity, cone angle and fog are read. Below it the
    // light keeps what it was created with, such as an intensity of 100 and a cone angle of 45,
    // although the fields are in the block.
    struct Case {
        char const* mName;
        int mTypeVersion;  // -1: no field
        bool mWithIntensity;
        double mIntensity;
        double mConeAngle;
        double mRed;
    } const kCases[] = {
        {"no version", -1, true, 100.0, 45.0, 1.0},
        {"201", 201, true, 100.0, 45.0, 1.0},
        {"202", 202, true, 7.5, 30.0, 0.5},
        // The intensity row has a default.
        {"202 without intensity", 202, false, 0.0, 30.0, 0.5},
        {"300", 300, true, 7.5, 30.0, 0.5},
    };
    for (bool lBinary : {true, false}) {
        for (Case const& lCase : kCases) {
            SCOPED_TRACE(std::string(lCase.mName) + (lBinary ? " binary" : " text"));
            KVynLight* lLight = ReadLight(
                [&](KVyn& f) {
                    if (lCase.mTypeVersion >= 0) WriteInts(f, "LightTypeVersion", {lCase.mTypeVersion});
                    WriteDoubles(f, "Color", {0.5, 0.25, 0.75});
                    if (lCase.mWithIntensity) WriteDoubles(f, "Intensity", {7.5});
                    WriteDoubles(f, "ConeAngle", {30});
                    WriteInts(f, "LightType", {2});
                    WriteInts(f, "CastLight", {0});
                },
                lBinary);
            EXPECT_FLOAT_EQ(static_cast<float>(lCase.mIntensity), static_cast<float>(lLight->GetDefaultIntensity()));
            EXPECT_FLOAT_EQ(static_cast<float>(lCase.mConeAngle), static_cast<float>(lLight->GetDefaultConeAngle()));
            // "Fog" is never written. From 202 on the row's default of 0 replaces the light's own
            // value; before that the 50 of a new light remains.
            EXPECT_FLOAT_EQ(lCase.mTypeVersion >= 202 ? 0.0f : 50.0f, static_cast<float>(lLight->GetDefaultFog()));
            KVynColor lColor;
            lLight->GetDefaultColor(lColor);
            EXPECT_DOUBLE_EQ(lCase.mRed, lColor.mRed);
            EXPECT_DOUBLE_EQ(1.0, lColor.mAlpha);
            // The default take's curves follow the attached light.
            KVynTakeNode* lTake = DefaultTake(*lLight);
            ASSERT_NE(nullptr, lTake);
            EXPECT_FLOAT_EQ(static_cast<float>(lCase.mIntensity), lTake->GetLightIntensity()->GetValue());
            // These two do not depend on the version. Spot and no cast light must be read in every
            // case, even where the other values are ignored.
            EXPECT_EQ(KVynLight::eSpot, lLight->GetLightType());
            EXPECT_FALSE(lLight->GetCastLight());
        }
    }
}

TEST_F(CameraReading, LightTypeAndCastLightDefaultsAndHostileValues) {
    for (bool lBinary : {true, false}) {
        SCOPED_TRACE(lBinary ? "binary" : "text");
        // The block holds nothing the light reader knows, so the type, the cast flag and the
        // intensity all show the values for absent fields.
        KVynLight* lPlain = ReadLight([](KVyn& f) { WriteInts(f, "Other", {1}); }, lBinary);
        EXPECT_EQ(KVynLight::ePoint, lPlain->GetLightType());
        EXPECT_TRUE(lPlain->GetCastLight());
        EXPECT_FLOAT_EQ(100.0f, static_cast<float>(lPlain->GetDefaultIntensity()));

        // The highest valid type is 2, so 3 is the first number past the end and -1 the first
        // below the start. INT_MAX covers the far limit.
        for (int lType : {3, -1, INT_MAX}) {
            KVynLight* lLight = ReadLight(
                [&](KVyn& f) {
                    WriteInts(f, "LightTypeVersion", {202});
                    WriteInts(f, "LightType", {lType});
                    WriteDoubles(f, "Intensity", {std::nan("")});
                    WriteDoubles(f, "Color", {0.5, HUGE_VAL, 0.5});
                    WriteDoubles(f, "Fog", {HUGE_VAL});
                },
                lBinary);
            EXPECT_EQ(KVynLight::ePoint, lLight->GetLightType()) << lType;
            EXPECT_NE(nullptr, lLight->GetProperties()->LightTypeAsString(lLight->GetLightType()));
            // The version is 202, so the intensity is looked for, but a NaN counts as absent and
            // gives the row's default of 0. The infinite fog goes the same way.
            EXPECT_EQ(0.0, lLight->GetDefaultIntensity());
            EXPECT_EQ(0.0, lLight->GetDefaultFog());
            KVynColor lColor;
            lLight->GetDefaultColor(lColor);
            EXPECT_EQ(1.0, lColor.mGreen) << "a colour with a bad component is not read";
        }
    }
}

// ---- Damaged files

std::vector<uint8_t> Mutate(std::vector<uint8_t> pBytes, bool pKeepLength, std::mt19937& pRandom) {
    // Makes between one and six edits. The bytes come in by value, so the caller's original stays
    // intact, while the generator is shared and moves on from call to call. The loop also stops
    // when the buffer is empty, because the position is a remainder by its size.
    int lEdits = 1 + static_cast<int>(pRandom() % 6);
    for (int e = 0; e < lEdits && !pBytes.empty(); ++e) {
        size_t lAt = pRandom() % pBytes.size();
        // The first three kinds of edit keep the length, and the last two remove or add a byte.
        // The caller asks for a fixed length with binary files, so that one edit does not shift
        // everything behind it.
        switch (pRandom() % (pKeepLength ? 3 : 5)) {
            case 0: pBytes[lAt] = static_cast<uint8_t>(pRandom()); break;
            case 1: pBytes[lAt] ^= static_cast<uint8_t>(1u << (pRandom() % 8)); break;
            case 2:
                // Writes FF FF FF 7F, which is the largest 32-bit int when read in little-endian
                // order. A length, count or offset hit by this becomes huge. Near the end of the
                // buffer the pattern is cut short.
                for (size_t i = 0; i < 4 && lAt + i < pBytes.size(); ++i) pBytes[lAt + i] = i == 3 ? 0x7F : 0xFF;
                break;
            case 3: pBytes.erase(pBytes.begin() + static_cast<long>(lAt)); break;
            default: pBytes.insert(pBytes.begin() + static_cast<long>(lAt), static_cast<uint8_t>(pRandom())); break;
        }
    }
    return pBytes;
}

void WriteFullCamera(KVyn& f) {
    // 113 lies below 117, 200 and 210, so the reader takes the older paths: int aspect sizes, the
    // background as a file and the lens as an "Aperture" angle.
    WriteInts(f, "Version", {113});
    WriteDoubles(f, "Position", {1, 2, 3});
    WriteInts(f, "Type", {1});
    WriteInts(f, "AspectW", {640});
    WriteInts(f, "AspectH", {480});
    WriteInts(f, "AspectType", {2});
    WriteString(f, "FormatName", "PAL");
    WriteDoubles(f, "CameraAperture", {1, 0.5});
    WriteString(f, "ApertureFormat", "Imax");
    WriteDoubles(f, "Aperture", {40});
    WriteDoubles(f, "TurnTable", {5});
    WriteString(f, "BackgroundTexture", "plate.tif");
    WriteDoubles(f, "BackGroundColor", {0.1, 0.2, 0.3});
    WriteField(f, "CameraAndLens", NativeBody(), [](KVyn& b) {
        WriteInts(b, "OverSampling", {4, 1, 1});
        WriteInts(b, "UseOverSamplingTime", {0});
    });
    // The light's fields share the block with the camera's, so one file can feed both readers. 202
    // is the lowest version that makes the light read its values.
    WriteInts(f, "LightTypeVersion", {202});
    WriteDoubles(f, "Color", {0.5, 0.5, 0.5});
    WriteDoubles(f, "Intensity", {50});
    WriteInts(f, "LightType", {1});
}

TEST_F(CameraReading, SeededDamageNeverBreaksTheReaders) {
    std::vector<std::vector<uint8_t>> lBases;
    for (bool lBinary : {true, false}) {
        std::string lPath = vyntest::WriteNativeFile(mDir, lBinary ? "base_b.vyn" : "base_t.vyn", 6000, lBinary,
                                                     [](KVyn& f) {
                                                         WriteField(
                                                             f, "Model",
                                                             [](KVyn& v) { v.FieldWriteC("Model::cam"); },
                                                             WriteFullCamera);
                                                     });
        // The binary file goes in first, so index 0 is binary and index 1 is text. The rounds
        // below pick their base by that order.
        lBases.push_back(vyntest::ReadBytes(lPath));
    }
    // The seed is fixed and the output of mt19937 is laid down by the standard, so every run
    // damages the same bytes and a failing round can be repeated.
    std::mt19937 lRandom(20261215u);
    std::string lPath = mDir.File("damaged.vyn");
    int lRead = 0;
    for (int lRound = 0; lRound < 96; ++lRound) {
        bool lBinary = lRound % 2 == 0;
        ASSERT_TRUE(vyntest::WriteBytes(lPath, Mutate(lBases[lBinary ? 0 : 1], lBinary, lRandom)));
        // Each round has its own manager and reader, so whatever a damaged file leaves behind
        // cannot affect the next round. The manager comes first, as the reader is built on it and
        // must be destroyed before it.
        KVynSdkManager lManager;
        CameraReader lReader(lManager, *lManager.CreateKVynImporter());
        // Damage may hit the parts needed to open the file. A refusal is an acceptable result, so
        // the round just ends.
        if (!lReader.FileOpen(lPath.c_str())) continue;
        IVynObject* lObject = lReader.GetObjectLayer();
        if (lObject->ProjectOpenMainSection()) {
            // Even rounds are binary and odd ones text, so rounds 0 to 3 of each group of four
            // cover both forms with the version-5 layout and then both with the version-6 layout.
            lObject->SetIsBeforeVersion6(lRound % 4 < 2);
            if (lObject->FieldReadBegin("Model")) {
                // The damage may have left the field without a block, so this is asked before the
                // block is opened. The fixture's OpenModel has no need to ask, because it wrote
                // the block itself.
                if (lObject->FieldReadIsBlock()) {
                    lObject->FieldReadBlockBegin();
                    KVynCamera* lCamera = lManager.CreateKVynCamera();
                    lManager.CreateKVynNode("cam")->SetNodeAttribute(lCamera);
                    KVynLight* lLight = lManager.CreateKVynLight();
                    EXPECT_TRUE(lReader.ReadKVynCamera(*lCamera));
                    EXPECT_TRUE(lReader.ReadKVynLight(*lLight));
                    // Whatever the bytes say, the near plane must be at least 0.001 and not beyond
                    // the far plane. A NaN would fail as well, since any comparison with it is
                    // false.
                    EXPECT_GE(lCamera->GetNearPlane(), 0.001);
                    EXPECT_LE(lCamera->GetNearPlane(), lCamera->GetFarPlane());
                    EXPECT_LE(static_cast<int>(lLight->GetLightType()), 2);
                    lObject->FieldReadBlockEnd();
                    ++lRead;
                }
                lObject->FieldReadEnd();
            }
        }
        lReader.FileClose();
    }
    // Without this the test could pass with every file refused and neither reader ever called.
    EXPECT_GT(lRead, 0);
}

}  // namespace
