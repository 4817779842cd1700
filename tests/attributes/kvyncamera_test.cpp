/*
 * Checks the camera's defaults, presets, clamps and lens formulas, what assignment copies, and how
 * its animated settings move between properties and curves. The plain tests build a detached
 * camera on a manager and compare getters with properties read by name. The fixture tests use a
 * node with two takes: attaching the camera adds eight channels to each take and ties those of the
 * default take to the camera's properties, and detaching or destroying it takes them away again.
 * Curves hold floats and properties doubles, which is why many checks on an attached camera allow
 * float tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "attributes/kvyncamera.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "object/kproperty.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvynsdkmanager.h"
#include "scene/kvyntakenode.h"

using namespace vynsdk_400;

namespace {

double const kPi = 3.14159265358979323846;
double Degrees(double pRadians) { return pRadians * 180.0 / kPi; }
double Radians(double pDegrees) { return pDegrees * kPi / 180.0; }

// Reads a property by name, past the camera's own getters. An unknown name gives NaN, which
// compares unequal to everything, so a missing or misspelt property fails the check instead of
// passing as 0.
double PropertyValue(KVynCamera& pCamera, char const* pName) {
    KProperty* lProperty = pCamera.GetProperties()->FindPropertyByName(pName);
    return lProperty ? lProperty->AsDouble() : std::numeric_limits<double>::quiet_NaN();
}

// Names as ChannelIndex looks them up in a take's curve node. The colour channel has to carry its
// suffix in parentheses to be found.
char const* const kChannelNames[] = {"FieldOfView",    "FieldOfViewX", "FieldOfViewY", "OpticalCenterX",
                                     "OpticalCenterY", "Roll",         "TurnTable",    "BackgroundColor (Color)"};

// A node in a manager, with a second take besides "Default".
class CameraOnNode : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests can use the node and
    // the camera unchecked. The camera is created but left detached; each test attaches it at the
    // moment it needs.
    void SetUp() override {
        mNode = mManager.CreateKVynNode("Cam");
        ASSERT_NE(nullptr, mNode);
        ASSERT_NE(nullptr, mNode->CreateTakeNode("Take 001"));
        mCamera = mManager.CreateKVynCamera();
        ASSERT_NE(nullptr, mCamera);
    }
    // Index 0 is the default take and 1 is the one added in SetUp. The result is used unchecked by
    // ChannelIndex, so only these two indices are valid.
    KVynTakeNode* Take(int pIndex) { return mNode->GetTakeNode(pIndex); }
    int ChannelIndex(int pTake, char const* pName) { return Take(pTake)->GetKFCurveNode()->Find(pName); }

    KVynSdkManager mManager;
    KVynNode* mNode = nullptr;
    KVynCamera* mCamera = nullptr;
};

}  // namespace

// Reads a newly constructed camera first, then changes several settings and calls Reset to see the
// same defaults return. Comparisons are mostly exact, so a default rewritten with more or fewer
// digits would fail.
TEST(KVynCamera, ResetGivesTheDocumentedDefaults) {
    KVynSdkManager lManager;
    KVynCamera lCamera(lManager);
    EXPECT_EQ(KVynCamera::eCustomFormat, lCamera.GetFormat());
    EXPECT_EQ(KVynCamera::eWindowSize, lCamera.GetAspectRatioMode());
    EXPECT_EQ(320.0, lCamera.GetAspectWidth());
    EXPECT_EQ(200.0, lCamera.GetAspectHeight());
    EXPECT_EQ(1.0, lCamera.GetPixelRatio());
    EXPECT_EQ(KVynCamera::e35mmTVProjection, lCamera.GetApertureFormat());
    EXPECT_EQ(0.816, lCamera.GetApertureWidth());
    EXPECT_EQ(0.612, lCamera.GetApertureHeight());
    EXPECT_DOUBLE_EQ(0.816 / 0.612, PropertyValue(lCamera, "FilmAspectRatio"));
    EXPECT_EQ(KVynCamera::eVertical, lCamera.GetApertureMode());
    EXPECT_EQ(35.0, lCamera.GetFocalLength());
    // The vertical mode works from the aperture height in millimetres: 0.612 times 25.4 is
    // 15.5448, divided by twice the focal length of 35 gives about 0.2221, and twice its
    // arctangent is about 25.04 degrees.
    EXPECT_DOUBLE_EQ(Degrees(2.0 * std::atan(0.612 * 25.4 / 70.0)), lCamera.GetAngleOfView());
    EXPECT_NEAR(25.04, lCamera.GetAngleOfView(), 0.01);
    EXPECT_EQ(10.0, lCamera.GetNearPlane());
    EXPECT_EQ(4000.0, lCamera.GetFarPlane());
    EXPECT_EQ(KVynCamera::ePerspective, lCamera.GetProjectionType());
    EXPECT_EQ(nullptr, lCamera.GetBackgroundFileName());
    EXPECT_EQ(nullptr, lCamera.GetBackgroundMediaName());
    EXPECT_EQ(KVynCamera::eWhenMedia, lCamera.GetBackgroundDisplayMode());
    EXPECT_EQ(KVynCamera::eSquare, lCamera.GetSafeAreaStyle());
    EXPECT_EQ(uint32_t(KVynCamera::eCenter | KVynCamera::eKeepRatio), lCamera.GetBackgroundPlacementOptions());
    EXPECT_EQ(KVynCamera::eNotRealTime, lCamera.GetRenderOptionsUsageTime());
    EXPECT_EQ(7, lCamera.GetNumberOfSamples());
    EXPECT_EQ(0.77777, lCamera.GetAntialiasingIntensity());
    EXPECT_EQ(0.5, lCamera.GetForegroundMatteThreshold());
    // The literal has fourteen decimals and is a different double from 4.0 / 3.0, so the default
    // must be written with the same digits.
    EXPECT_EQ(1.33333333333333, PropertyValue(lCamera, "SafeAreaAspectRatio"));
    EXPECT_TRUE(lCamera.GetShowInfoOnMoving());
    EXPECT_EQ(1, lCamera.GetSamplingType());
    EXPECT_EQ(KVynColor(0.0, 1.0, 0.0, 1.0), lCamera.GetAudioColor());
    EXPECT_EQ(KVynColor(0.3, 0.3, 0.3, 1.0), lCamera.GetFrameColor());
    EXPECT_EQ(KVynColor(0.0, 0.0, 0.0, 1.0), lCamera.GetBackgroundColor());
    // Detached, the animated defaults are the properties'.
    EXPECT_EQ(40.0, lCamera.GetDefaultFieldOfView());
    EXPECT_EQ(1.0, lCamera.GetDefaultFieldOfViewX());
    EXPECT_EQ(1.0, lCamera.GetDefaultFieldOfViewY());
    EXPECT_EQ(0.0, lCamera.GetDefaultRoll());
    EXPECT_EQ(1.0, PropertyValue(lCamera, "Motion Blur Intensity"));
    EXPECT_EQ(100.0, PropertyValue(lCamera, "2D Magnifier Zoom"));
    EXPECT_EQ(50.0, PropertyValue(lCamera, "2D Magnifier Y"));
    EXPECT_EQ(KVynVector4(0.0, 1.0, 0.0, 1.0), lCamera.GetUpVector());

    // A second Reset brings changed settings back and leaves the lock alone.
    lCamera.GetProperties()->LockInterestNavigationSet(true);
    lCamera.SetFormat(KVynCamera::eHD);
    lCamera.SetApertureFormat(KVynCamera::eIMAX);
    lCamera.SetBackgroundFileName("plate.tif");
    lCamera.SetDefaultFieldOfView(12.0);
    lCamera.Reset();
    EXPECT_EQ(KVynCamera::eCustomFormat, lCamera.GetFormat());
    EXPECT_EQ(320.0, lCamera.GetAspectWidth());
    EXPECT_EQ(KVynCamera::e35mmTVProjection, lCamera.GetApertureFormat());
    EXPECT_EQ(nullptr, lCamera.GetBackgroundFileName());
    EXPECT_EQ(40.0, lCamera.GetDefaultFieldOfView());
    EXPECT_TRUE(lCamera.GetProperties()->LockInterestNavigationGet());
}

// Selects presets while different aspect modes are active. The mode decides whether width and
// height are stored as pixels or as ratios, and the window size mode is the one that changes, to
// fixed resolution.
TEST(KVynCamera, FormatPresetsAreReExpressedInTheCurrentMode) {
    // The display ratio used here is rounded to ten decimals, so the pixel ratio comes out a hair
    // below 1. The expected values have to be derived from the same rounded number to match.
    double const kHdRatio = 1.7777777777 / (1920.0 / 1080.0);
    struct FormatCase {
        KVynCamera::ECameraAspectRatioMode mMode;
        KVynCamera::ECameraFormat mFormat;
        double mWidth, mHeight;
        KVynCamera::ECameraAspectRatioMode mModeAfter;
        double mPixelRatio;
    };
    // With HD, 1920 by 1080, the fixed width mode stores 1920 and the ratio 1080 / 1920 = 0.5625,
    // and the fixed height mode stores 1920 / 1080 and 1080. The fixed ratio mode sets the height
    // to 1 and folds the pixel ratio into the width: for full screen, 1280 / 1024 = 1.25 times
    // 1.0667 gives 1.3333. For D1 NTSC the pixel ratio is 1.3333 / (720 / 486), about 0.9.
    FormatCase const lCases[] = {
        {KVynCamera::eWindowSize, KVynCamera::eHD, 1920.0, 1080.0, KVynCamera::eFixedResolution, kHdRatio},
        {KVynCamera::eFixedRatio, KVynCamera::eHD, 1920.0 / 1080.0 * kHdRatio, 1.0, KVynCamera::eFixedRatio, kHdRatio},
        {KVynCamera::eFixedWidthResolution, KVynCamera::eHD, 1920.0, 1080.0 / 1920.0,
         KVynCamera::eFixedWidthResolution, kHdRatio},
        {KVynCamera::eFixedHeightResolution, KVynCamera::eHD, 1920.0 / 1080.0, 1080.0,
         KVynCamera::eFixedHeightResolution, kHdRatio},
        {KVynCamera::eWindowSize, KVynCamera::eD1NTSC, 720.0, 486.0, KVynCamera::eFixedResolution,
         1.3333333333 / (720.0 / 486.0)},
        {KVynCamera::eFixedRatio, KVynCamera::eFullScreen, 1280.0 / 1024.0 * (1.3333333333 / 1.25), 1.0,
         KVynCamera::eFixedRatio, 1.3333333333 / 1.25},
    };
    KVynSdkManager lManager;
    for (FormatCase const& lCase : lCases) {
        KVynCamera lCamera(lManager);
        // Sets the mode straight on the property, because SetAspect would also change the sizes
        // and the format.
        lCamera.GetProperties()->ResolutionModeSet(lCase.mMode);
        lCamera.SetFormat(lCase.mFormat);
        EXPECT_EQ(lCase.mFormat, lCamera.GetFormat()) << lCase.mMode;
        EXPECT_EQ(lCase.mModeAfter, lCamera.GetAspectRatioMode()) << lCase.mMode;
        EXPECT_DOUBLE_EQ(lCase.mWidth, lCamera.GetAspectWidth()) << lCase.mMode;
        EXPECT_DOUBLE_EQ(lCase.mHeight, lCamera.GetAspectHeight()) << lCase.mMode;
        EXPECT_DOUBLE_EQ(lCase.mPixelRatio, lCamera.GetPixelRatio()) << lCase.mMode;

        // No preset: the format becomes custom, sizes and mode stay.
        for (int lNone : {9, 12, -1}) {
            // Each round starts from the preset again, since the round before left the format
            // custom and the check would then pass without the call doing anything.
            lCamera.SetFormat(lCase.mFormat);
            double const lWidth = lCamera.GetAspectWidth(), lHeight = lCamera.GetAspectHeight();
            lCamera.SetFormat(static_cast<KVynCamera::ECameraFormat>(lNone));
            EXPECT_EQ(KVynCamera::eCustomFormat, lCamera.GetFormat()) << lNone;
            EXPECT_EQ(lWidth, lCamera.GetAspectWidth()) << lNone;
            EXPECT_EQ(lHeight, lCamera.GetAspectHeight()) << lNone;
            EXPECT_EQ(lCase.mModeAfter, lCamera.GetAspectRatioMode()) << lNone;
        }
    }
}

// SetAspect limits the sizes according to the mode it is given, and selecting sizes by hand turns
// a preset format into custom. The second half covers the pixel ratio: its formula, its clamp and
// its effect on the format.
TEST(KVynCamera, AspectFloorsAndPixelRatioClamp) {
    KVynSdkManager lManager;
    struct AspectCase {
        int mMode;
        double mWidth, mHeight;
        double mWidthAfter, mHeightAfter;
    };
    // Mode 0 takes any size, even -5. Mode 1 keeps the width at 0.001 or more and forces the
    // height to 1, so 7 becomes 1. Mode 2 has a floor of 1 for both, which also catches NaN. Modes
    // 3 and 4 apply a floor of 1 to one side and 0.001 to the other. Mode 7 is unknown and leaves
    // the sizes at 320 by 200.
    AspectCase const lCases[] = {
        {0, -5.0, 0.0, -5.0, 0.0},     {1, 0.0, 7.0, 0.001, 1.0},     {2, 0.5, 0.0, 1.0, 1.0},
        {3, 0.0, 0.0, 1.0, 0.001},     {4, 0.0, 0.0, 0.001, 1.0},     {7, 9.0, 9.0, 320.0, 200.0},
        {2, std::nan(""), 5.0, 1.0, 5.0},
    };
    for (AspectCase const& lCase : lCases) {
        KVynCamera lCamera(lManager);
        lCamera.SetFormat(KVynCamera::ePAL);
        lCamera.Reset();
        // Leaves a preset selected, so that the format turning custom below is a real change. The
        // sizes are then written to the properties directly, as known values for the row of mode
        // 7.
        lCamera.SetFormat(KVynCamera::eNTSC);
        lCamera.GetProperties()->AspectWSet(320.0);
        lCamera.GetProperties()->AspectHSet(200.0);
        lCamera.SetAspect(static_cast<KVynCamera::ECameraAspectRatioMode>(lCase.mMode), lCase.mWidth, lCase.mHeight);
        EXPECT_EQ(lCase.mWidthAfter, lCamera.GetAspectWidth()) << lCase.mMode;
        EXPECT_EQ(lCase.mHeightAfter, lCamera.GetAspectHeight()) << lCase.mMode;
        EXPECT_EQ(lCase.mMode, static_cast<int>(lCamera.GetAspectRatioMode()));  // stored unchecked
        EXPECT_EQ(KVynCamera::eCustomFormat, lCamera.GetFormat());
    }

    KVynCamera lCamera(lManager);
    // The pixel ratio is the wanted display ratio divided by width over height. With a width of 0
    // counted as 1, the next case is 2 / (1 / 3) = 6.
    EXPECT_DOUBLE_EQ(1.3333333333 / (640.0 / 480.0), lCamera.ComputePixelRatio(640, 480, 1.3333333333));
    // Zero sizes count as 1.
    EXPECT_DOUBLE_EQ(6.0, lCamera.ComputePixelRatio(0, 3, 2.0));
    EXPECT_DOUBLE_EQ(2.0, lCamera.ComputePixelRatio(0, 0, 2.0));
    lCamera.SetFormat(KVynCamera::eHD);
    lCamera.SetPixelRatio(lCamera.GetPixelRatio());  // no change: the format stays
    EXPECT_EQ(KVynCamera::eHD, lCamera.GetFormat());
    // A changed value is clamped to the range 0.05 to 20 and makes the format custom.
    lCamera.SetPixelRatio(0.01);
    EXPECT_EQ(0.05, lCamera.GetPixelRatio());
    EXPECT_EQ(KVynCamera::eCustomFormat, lCamera.GetFormat());
    lCamera.SetPixelRatio(1e9);
    EXPECT_EQ(20.0, lCamera.GetPixelRatio());
}

// Both planes are kept within 0.001 and 600000, and near may not exceed far: whichever plane is
// set last wins and drags the other along.
TEST(KVynCamera, PlanesAreClampedAndKeepTheirOrder) {
    KVynSdkManager lManager;
    struct PlaneCase {
        bool mNear;  // which plane is set
        double mValue;
        double mNearAfter, mFarAfter;
    };
    // Starting from 10 and 4000, a near plane of 5000 raises the far plane to 5000, and a far
    // plane of 5 lowers the near plane to 5. Clamping comes first: a near plane of 1e12 becomes
    // 600000 and takes the far plane there. NaN ends at the lower limit.
    PlaneCase const lCases[] = {
        {true, 5000.0, 5000.0, 5000.0},   {true, 20.0, 20.0, 4000.0},       {true, 0.0, 0.001, 4000.0},
        {true, 1e12, 600000.0, 600000.0}, {false, 0.0, 0.001, 0.001},       {false, 5.0, 5.0, 5.0},
        {false, 1e12, 10.0, 600000.0},    {false, -1.0, 0.001, 0.001},      {true, std::nan(""), 0.001, 4000.0},
    };
    for (PlaneCase const& lCase : lCases) {
        // A new camera for each row, because the expected values assume the default planes.
        KVynCamera lCamera(lManager);
        if (lCase.mNear)
            lCamera.SetNearPlane(lCase.mValue);
        else
            lCamera.SetFarPlane(lCase.mValue);
        EXPECT_EQ(lCase.mNearAfter, lCamera.GetNearPlane()) << lCase.mNear << " " << lCase.mValue;
        EXPECT_EQ(lCase.mFarAfter, lCamera.GetFarPlane()) << lCase.mNear << " " << lCase.mValue;
    }
}

// A preset fills in width, height, squeeze ratio and the derived film aspect ratio. Changing a
// size by hand keeps the other one, recomputes the ratio and turns the format custom.
TEST(KVynCamera, AperturePresetsAndCustomSizes) {
    KVynSdkManager lManager;
    KVynCamera lCamera(lManager);
    lCamera.SetApertureFormat(KVynCamera::e35mmAnamorphic);
    EXPECT_EQ(0.864, lCamera.GetApertureWidth());
    EXPECT_EQ(0.732, lCamera.GetApertureHeight());
    EXPECT_EQ(2.0, lCamera.GetSqueezeRatio());
    // The film aspect ratio is width over height alone, about 1.18 here; the squeeze ratio of 2 is
    // not part of it.
    EXPECT_DOUBLE_EQ(0.864 / 0.732, PropertyValue(lCamera, "FilmAspectRatio"));
    // Out of the table: custom, sizes kept.
    lCamera.SetApertureFormat(static_cast<KVynCamera::ECameraApertureFormat>(12));
    EXPECT_EQ(KVynCamera::eCustomAperture, lCamera.GetApertureFormat());
    EXPECT_EQ(0.864, lCamera.GetApertureWidth());

    lCamera.SetApertureFormat(KVynCamera::eIMAX);
    lCamera.SetApertureWidth(lCamera.GetApertureWidth());  // same value: nothing
    EXPECT_EQ(KVynCamera::eIMAX, lCamera.GetApertureFormat());
    lCamera.SetApertureWidth(0.0);
    EXPECT_EQ(0.0001, lCamera.GetApertureWidth());
    EXPECT_EQ(KVynCamera::eCustomAperture, lCamera.GetApertureFormat());
    // Only the width changed, so the IMAX height of 2.072 is still the divisor.
    EXPECT_DOUBLE_EQ(0.0001 / 2.072, PropertyValue(lCamera, "FilmAspectRatio"));
    // Selects the preset again, so that the height setter can be seen to turn the format custom on
    // its own.
    lCamera.SetApertureFormat(KVynCamera::eIMAX);
    lCamera.SetApertureHeight(-1.0);
    EXPECT_EQ(0.0001, lCamera.GetApertureHeight());
    EXPECT_EQ(KVynCamera::eCustomAperture, lCamera.GetApertureFormat());
    lCamera.SetSqueezeRatio(0.0);
    EXPECT_EQ(0.0001, lCamera.GetSqueezeRatio());
}

// Checks the conversion between angle of view and focal length in each aperture mode, first
// through the two Compute functions and then through the setters with extreme input.
TEST(KVynCamera, LensFormulasFollowTheApertureMode) {
    KVynSdkManager lManager;
    double const lWidth = 0.816, lHeight = 0.612, lFocal = 35.0;
    struct LensCase {
        KVynCamera::ECameraApertureMode mMode;
        double mApertureMm;  // the aperture the formulas use, squeeze 2
    };
    // The squeeze ratio widens only the horizontal aperture: 0.816 times 25.4 times 2 is 41.4528
    // mm, which at 35 mm gives an angle of about 61.3 degrees. The vertical mode uses the height,
    // 15.5448 mm, and ignores the squeeze.
    LensCase const lCases[] = {
        {KVynCamera::eHorizAndVert, lWidth * 25.4 * 2.0},
        {KVynCamera::eHorizontal, lWidth * 25.4 * 2.0},
        {KVynCamera::eVertical, lHeight * 25.4},
    };
    for (LensCase const& lCase : lCases) {
        KVynCamera lCamera(lManager);
        lCamera.SetApertureMode(lCase.mMode);
        lCamera.SetSqueezeRatio(2.0);
        double const lAngle = Degrees(2.0 * std::atan(lCase.mApertureMm / lFocal * 0.5));
        EXPECT_DOUBLE_EQ(lAngle, lCamera.ComputeAngleOfView(lWidth, lHeight, lFocal)) << lCase.mMode;
        EXPECT_DOUBLE_EQ(lCase.mApertureMm / std::tan(Radians(30.0) * 0.5) * 0.5,
                         lCamera.ComputeFocalLength(lWidth, lHeight, 30.0))
            << lCase.mMode;
        // The two formulas undo each other.
        EXPECT_NEAR(lFocal, lCamera.ComputeFocalLength(lWidth, lHeight, lAngle), 1e-9) << lCase.mMode;

        // Angles outside [1, 179] are clamped before the focal length is made.
        lCamera.SetAngleOfView(0.0);
        EXPECT_DOUBLE_EQ(lCamera.ComputeFocalLength(lWidth, lHeight, 1.0), lCamera.GetFocalLength());
        EXPECT_NEAR(1.0, lCamera.GetAngleOfView(), 1e-9);
        lCamera.SetAngleOfView(200.0);
        EXPECT_DOUBLE_EQ(lCamera.ComputeFocalLength(lWidth, lHeight, 179.0), lCamera.GetFocalLength());
        EXPECT_NEAR(179.0, lCamera.GetAngleOfView(), 1e-9);
        // The limits also hold from the other side: a focal length of 0 would open the angle
        // towards 180 degrees and 1e12 would close it towards 0, so the angle stops at exactly 179
        // and 1.
        lCamera.SetFocalLength(0.0);
        EXPECT_EQ(179.0, lCamera.GetAngleOfView());
        lCamera.SetFocalLength(1e12);
        EXPECT_EQ(1.0, lCamera.GetAngleOfView());
    }
}

TEST(KVynCamera, PlainSettingsAndPlacement) {
    KVynSdkManager lManager;
    KVynCamera lCamera(lManager);
    // The mask replaces the whole set. The centre option, on by default, goes off because its bit
    // is absent, and the 0xF0 bits match no option, so they are missing when the mask is read
    // back.
    lCamera.SetBackgroundPlacementOptions(KVynCamera::eFitImage | KVynCamera::eCrop | 0xF0u);
    EXPECT_TRUE(lCamera.GetProperties()->FitImageGet());
    EXPECT_FALSE(lCamera.GetProperties()->CenterGet());
    EXPECT_EQ(uint32_t(KVynCamera::eFitImage | KVynCamera::eCrop), lCamera.GetBackgroundPlacementOptions());
    lCamera.SetRenderOptionsUsageTime(KVynCamera::eRealTime);
    EXPECT_TRUE(lCamera.GetProperties()->UseRealTimeDOFAndAAGet());
    // Value 5 is ignored, so the real-time choice made before it stays in force.
    lCamera.SetRenderOptionsUsageTime(static_cast<KVynCamera::ECameraRenderOptionsUsageTime>(5));
    EXPECT_EQ(KVynCamera::eRealTime, lCamera.GetRenderOptionsUsageTime());
    lCamera.SetShowAxis(false);
    EXPECT_FALSE(lCamera.GetProperties()->ShowAzimutGet());
    lCamera.SetForegroundMatteThreshold(0.25);
    // The lookup goes by this exact spelling of the property name; a corrected one would give NaN.
    EXPECT_EQ(0.25, PropertyValue(lCamera, "BackgroundAlphaTreshold"));
    lCamera.SetBackgroundFileName("plate.tif");
    EXPECT_STREQ("plate.tif", lCamera.GetBackgroundFileName());
    // Null clears the name, and the getter then answers null, as for a new camera, not an empty
    // text.
    lCamera.SetBackgroundFileName(nullptr);
    EXPECT_EQ(nullptr, lCamera.GetBackgroundFileName());
    lCamera.SetProjectionType(KVynCamera::eOrthogonal);
    EXPECT_EQ(1.0, PropertyValue(lCamera, "CameraProjectionType"));
    // Detached: nothing to connect to, position has no home.
    lCamera.SetBackgroundTexture(nullptr);
    lCamera.SetPosition(KVynVector4(1.0, 2.0, 3.0, 1.0));
    EXPECT_EQ(KVynVector4(), lCamera.GetPosition());
}

// Follows the animated settings through attaching, edits from either side, and detaching.
// Attaching writes starting constants into the new curves, which the ties pass on to the
// properties: the field of view, 40 while detached, becomes 25.115.
TEST_F(CameraOnNode, AttachingAddsEightTiedChannelsToEveryTake) {
    mCamera->SetDefaultBackgroundColor(KVynColor(0.25, 0.5, 0.75, 1.0));
    mNode->SetNodeAttribute(mCamera);
    KVynTakeNode* lDefault = Take(0);
    ASSERT_NE(nullptr, lDefault->GetCameraFieldOfView());
    EXPECT_FLOAT_EQ(25.115f, lDefault->GetCameraFieldOfView()->GetValue());
    // The ties carried the constants into the properties, at float precision.
    EXPECT_EQ(static_cast<double>(25.115f), PropertyValue(*mCamera, "FieldOfView"));
    struct DefaultCase {
        double (KVynCamera::*mGetter)() const;
        char const* mProperty;
        double mValue;
    };
    // Each row pairs a getter with the property it should agree with. The X and Y fields of view
    // show the effect of attaching most clearly, going from 1 on a detached camera to 40.
    DefaultCase const lDefaults[] = {
        {&KVynCamera::GetDefaultFieldOfView, "FieldOfView", 25.115},
        {&KVynCamera::GetDefaultFieldOfViewX, "FieldOfViewX", 40.0},
        {&KVynCamera::GetDefaultFieldOfViewY, "FieldOfViewY", 40.0},
        {&KVynCamera::GetDefaultOpticalCenterX, "OpticalCenterX", 0.0},
        {&KVynCamera::GetDefaultOpticalCenterY, "OpticalCenterY", 0.0},
        {&KVynCamera::GetDefaultRoll, "Roll", 0.0},
        {&KVynCamera::GetDefaultTurnTable, "TurnTable", 0.0},
    };
    for (DefaultCase const& lCase : lDefaults) {
        EXPECT_FLOAT_EQ(static_cast<float>(lCase.mValue), static_cast<float>((mCamera->*lCase.mGetter)()))
            << lCase.mProperty;
        EXPECT_FLOAT_EQ(static_cast<float>(lCase.mValue), static_cast<float>(PropertyValue(*mCamera, lCase.mProperty)))
            << lCase.mProperty;
    }
    // The colour set before attaching survives into every take.
    EXPECT_FLOAT_EQ(0.5f, lDefault->GetBackgroundColorG()->GetValue());
    EXPECT_FLOAT_EQ(0.75f, Take(1)->GetBackgroundColorB()->GetValue());
    EXPECT_FLOAT_EQ(0.25f, static_cast<float>(mCamera->GetBackgroundColor().mRed));
    // Colours of the channels.
    float const* lColor = lDefault->GetCameraRoll()->GetColor();
    EXPECT_FLOAT_EQ(0.13f, lColor[0]);
    EXPECT_FLOAT_EQ(0.4f, lColor[2]);

    // A failure message runs the take and the channel together, as in 1Roll.
    for (int lTake = 0; lTake < 2; ++lTake)
        for (char const* lName : kChannelNames) EXPECT_GE(ChannelIndex(lTake, lName), 0) << lTake << lName;

    // Setters write the property and the default take's curve; the other
    // take keeps its own curve.
    mCamera->SetDefaultRoll(12.5);
    EXPECT_FLOAT_EQ(12.5f, lDefault->GetCameraRoll()->GetValue());
    EXPECT_EQ(12.5, mCamera->GetRoll());
    EXPECT_FLOAT_EQ(0.0f, Take(1)->GetCameraRoll()->GetValue());
    // A change made on the default take's curve reaches the property.
    lDefault->GetCameraOpticalCenterX()->SetValue(3.0f);
    // The values 3 and 0.125 are exact in float, so nothing is lost between curve and property and
    // an exact comparison holds.
    EXPECT_EQ(3.0, PropertyValue(*mCamera, "OpticalCenterX"));
    lDefault->GetBackgroundColorB()->SetValue(0.125f);
    EXPECT_EQ(0.125, mCamera->GetBackgroundColor().mBlue);
    // Curves of the second take are not tied.
    Take(1)->GetCameraTurnTable()->SetValue(9.0f);
    EXPECT_EQ(0.0, mCamera->GetTurnTable());

    // Detaching removes all eight from both takes and the ties with them.
    mNode->SetNodeAttribute(nullptr);
    for (int lTake = 0; lTake < 2; ++lTake)
        for (char const* lName : kChannelNames) EXPECT_EQ(-1, ChannelIndex(lTake, lName)) << lTake << lName;
    EXPECT_EQ(nullptr, mCamera->GetNode());
    // With no curve left to write, the value lives in the property alone and reads back as the
    // exact double.
    mCamera->SetDefaultFieldOfView(33.0);
    EXPECT_EQ(33.0, mCamera->GetDefaultFieldOfView());
    // Detaching did not destroy the camera, so it is destroyed separately, through the manager
    // that created it.
    EXPECT_TRUE(mManager.DestroyKVynNodeAttribute(mCamera));
}

// A reader fills the properties of an attached camera, then brings the
// default take to them: the stored values survive the attach constants.
TEST_F(CameraOnNode, StoredAnimatedValuesSurviveAttachment) {
    // Attaches before filling in the values, so the attach constants are already in the properties
    // and have to be overwritten.
    mNode->SetNodeAttribute(mCamera);
    struct StoredCase {
        char const* mName;
        double mValue;
    };
    StoredCase const lStored[] = {{"FieldOfView", 33.3}, {"FieldOfViewX", 51.0}, {"FieldOfViewY", 29.0},
                                  {"OpticalCenterX", 0.1}, {"OpticalCenterY", -0.2}, {"Roll", 15.0},
                                  {"TurnTable", 90.0}};
    for (StoredCase const& lCase : lStored)
        mCamera->GetProperties()->FindPropertyByName(lCase.mName)->SetDouble(lCase.mValue);
    // The colour property takes three doubles, red, green and blue, with no alpha.
    KPropertyVector3Buffer lColor = {{0.2, 0.4, 0.6}};
    mCamera->GetProperties()->BackgroundColor->SetData(&lColor, 0, nullptr, nullptr);
    // The ties pass curve values on to the properties, so this step must not let a curve's float
    // come back over the stored double. A value such as 33.3 has no exact float, and the loop
    // below would notice the difference.
    mCamera->UpdateDefaultTakeFromProperties();
    for (StoredCase const& lCase : lStored) {
        // Properties keep the double, the curves hold the float.
        EXPECT_EQ(lCase.mValue, PropertyValue(*mCamera, lCase.mName)) << lCase.mName;
    }
    EXPECT_FLOAT_EQ(33.3f, static_cast<float>(mCamera->GetDefaultFieldOfView()));
    EXPECT_FLOAT_EQ(-0.2f, static_cast<float>(mCamera->GetDefaultOpticalCenterY()));
    EXPECT_FLOAT_EQ(15.0f, static_cast<float>(mCamera->GetDefaultRoll()));
    EXPECT_FLOAT_EQ(90.0f, static_cast<float>(mCamera->GetDefaultTurnTable()));
    EXPECT_FLOAT_EQ(0.4f, Take(0)->GetBackgroundColorG()->GetValue());
    EXPECT_EQ(0.6, mCamera->GetBackgroundColor().mBlue);
}

// Covers what an attached camera hands over to its node, namely position, background texture and
// property list, and then the two ways of destroying a camera that is still attached.
TEST_F(CameraOnNode, PositionTextureAndDeletionWhileAttached) {
    mNode->SetNodeAttribute(mCamera);
    // While attached, the position is kept as the node's default translation, so the node and the
    // camera both report it.
    mCamera->SetPosition(KVynVector4(1.0, 2.0, 3.0, 1.0));
    KVynVector4 lT;
    mNode->GetDefaultT(lT);
    EXPECT_EQ(2.0, lT[1]);
    EXPECT_EQ(3.0, mCamera->GetPosition()[2]);

    KVynTexture* lTexture = mManager.CreateKVynTexture("plate");
    ASSERT_NE(nullptr, lTexture);
    // The texture is connected to the node's property set, so the connections are counted there.
    KVynPropertyHandler* lNodeSet = mNode->GetPropertyHandler();
    int const lBefore = lNodeSet->GetSrcCount();
    mCamera->SetBackgroundTexture(lTexture);
    mCamera->SetBackgroundTexture(lTexture);  // once only
    // Null does not disconnect anything: the texture is still a source afterwards, and the three
    // calls together add just one connection.
    mCamera->SetBackgroundTexture(nullptr);
    EXPECT_TRUE(lNodeSet->IsConnectedSrc(lTexture->GetPropertyHandler()));
    EXPECT_EQ(lBefore + 1, lNodeSet->GetSrcCount());
    EXPECT_EQ(mNode, mCamera->GetProperties()->GetKVynObject());

    // The node's list ends with the camera's 65 properties.
    KArrayTemplate<KProperty*> lList;
    mCamera->FillPropertyList(&lList);
    // Must stop the test on a wrong count, as the last entry is read by its index, 64.
    ASSERT_EQ(65, lList.GetCount());
    EXPECT_STREQ("Roll", lList[0]->GetPropertyName());
    EXPECT_STREQ("FrameSamplingCount", lList[64]->GetPropertyName());

    // Destroying an attached camera takes its channels and ties along; the
    // node's curves can change afterwards.
    KVynTakeNode* lDefault = Take(0);
    EXPECT_TRUE(mManager.DestroyKVynNodeAttribute(mCamera));
    // The manager has destroyed the camera, so the fixture's pointer is cleared before anything
    // else can use it.
    mCamera = nullptr;
    EXPECT_EQ(nullptr, mNode->GetNodeAttribute());
    EXPECT_EQ(-1, ChannelIndex(0, "FieldOfView"));

    // Made and deleted directly: the channels go with the camera, so no
    // curve stays tied to a property that no longer exists.
    KVynCamera* lDirect = new KVynCamera(mManager);
    mNode->SetNodeAttribute(lDirect);
    ASSERT_GE(ChannelIndex(0, "Roll"), 0);
    delete lDirect;
    EXPECT_EQ(nullptr, mNode->GetNodeAttribute());
    for (int lTake = 0; lTake < 2; ++lTake)
        for (char const* lName : kChannelNames) EXPECT_EQ(-1, ChannelIndex(lTake, lName)) << lTake << lName;
    // This take was fetched before either camera was destroyed and still answers, since takes live
    // with the node and not with its attribute.
    EXPECT_EQ(nullptr, lDefault->GetCameraRoll());
}

// Gives the source values unlike the defaults, so that a copied setting can be told from an
// omitted one afterwards. The field of view stays at 40 and the view of the interest stays on in
// the target, while roll and turn table are taken over.
TEST(KVynCamera, CopyTakesTheListedSettingsAsTheyAre) {
    KVynSdkManager lManager;
    KVynCamera lFrom(lManager), lTo(lManager);
    // Writing through the property set goes past the camera's setters and their clamps, which is
    // how the near plane can become -7 and the pixel ratio 99.
    KVynCameraProperties& lSet = *lFrom.GetProperties();
    lFrom.SetFormat(KVynCamera::eHD);
    lSet.NearPlaneSet(-7.0);  // outside the clamps: copied as is
    lSet.PixelAspectRatioSet(99.0);
    lFrom.SetApertureFormat(KVynCamera::eVistaVision);
    lFrom.SetDefaultRoll(4.0);
    lFrom.SetDefaultTurnTable(5.0);
    lFrom.SetDefaultFieldOfView(11.0);  // not copied
    lSet.ViewCameraToLookAtSet(false);  // not copied
    lSet.FilmAspectRatioSet(3.0);       // not copied
    lFrom.SetBackgroundColor(KVynColor(0.1, 0.2, 0.3, 1.0));
    lFrom.SetBackgroundMediaName("Video::plate");
    lFrom.SetAudioColor(KVynColor(1.0, 0.0, 0.0, 1.0));
    lFrom.SetSamplingType(3);
    lFrom.SetDefaultCameraInterestPosition(KVynVector4(1.0, 1.0, 1.0, 1.0));

    lTo = lFrom;
    EXPECT_EQ(-7.0, lTo.GetNearPlane());
    EXPECT_EQ(99.0, lTo.GetPixelRatio());
    EXPECT_EQ(KVynCamera::eHD, lTo.GetFormat());
    EXPECT_EQ(1920.0, lTo.GetAspectWidth());
    EXPECT_EQ(KVynCamera::eVistaVision, lTo.GetApertureFormat());
    EXPECT_EQ(1.485, lTo.GetApertureWidth());
    EXPECT_EQ(4.0, lTo.GetRoll());
    EXPECT_EQ(5.0, lTo.GetTurnTable());
    EXPECT_EQ(40.0, lTo.GetDefaultFieldOfView());
    EXPECT_TRUE(lTo.GetViewCameraInterest());
    // The aperture width arrives as 1.485, yet the film aspect ratio is still that of the default
    // aperture: assignment neither copies the derived value nor recomputes it.
    EXPECT_DOUBLE_EQ(0.816 / 0.612, PropertyValue(lTo, "FilmAspectRatio"));
    EXPECT_EQ(KVynColor(0.1, 0.2, 0.3, 1.0), lTo.GetBackgroundColor());
    EXPECT_STREQ("Video::plate", lTo.GetBackgroundMediaName());
    EXPECT_EQ(KVynColor(1.0, 0.0, 0.0, 1.0), lTo.GetAudioColor());
    EXPECT_EQ(3, lTo.GetSamplingType());
    EXPECT_EQ(KVynVector4(1.0, 1.0, 1.0, 1.0), lTo.GetDefaultCameraInterestPosition());

    KVynCamera& lSame = lTo;
    lTo = lSame;  // self-assignment keeps everything
    // An assignment that cleared its target before reading the source would lose these values, so
    // one number and one text are checked.
    EXPECT_EQ(-7.0, lTo.GetNearPlane());
    EXPECT_STREQ("Video::plate", lTo.GetBackgroundMediaName());
}
