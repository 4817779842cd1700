/*
 * Applies presets, limits and lens formulas to a camera's property set and keeps its animated
 * settings in step with the default take's curves. SetFormat works through SetAspect and
 * SetPixelRatio, which mark the format custom, so it writes the format number last. The angle of
 * view is not stored but computed from film size and focal length. Animated values live twice, as
 * a double in the property and as a float in a curve. AddChannels ties the two in the default take
 * and starts them from constants; UpdateDefaultTakeFromProperties later pushes property values
 * into those curves.
 */
#include "attributes/kvyncamera.h"

#include <cmath>

#include "attributes/kvynattributechannels.h"
#include "attributes/kvyntexture.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvenode.h"
#include "kernel/containers/karraytemplate.h"
#include "scene/kvynnode.h"
#include "scene/kvynpropertyhandler.h"
#include "scene/kvyntakenode.h"

namespace vynsdk_400 {

namespace {

// One row per scalar channel: the name of the child under the take's root, the constant its curve
// starts from and the curve's colour. AddChannels uses the row index as an EChannel value, so a
// row out of enum order would tie a curve to the wrong property.
struct CurveChannel {
    char const* mName;
    float mDefault;
    float mColor[3];
};
// In the order of KVynCamera's scalar channels.
CurveChannel const kChannels[] = {
    {"FieldOfView", 25.115f, {0.55f, 0.55f, 0.81f}},  {"FieldOfViewX", 40.0f, {0.06f, 0.06f, 0.94f}},
    {"FieldOfViewY", 40.0f, {0.04f, 0.04f, 0.4f}},    {"OpticalCenterX", 0.0f, {0.5f, 0.88f, 0.73f}},
    {"OpticalCenterY", 0.0f, {0.13f, 0.56f, 0.34f}},  {"Roll", 0.0f, {0.13f, 0.18f, 0.4f}},
    {"TurnTable", 0.0f, {0.4f, 0.13f, 0.18f}},
};
char const* const kBackgroundColor = "BackgroundColor (Color)";
// These have to match the child names AddVectorChannel creates; with another name Find gives a
// negative index and that component gets neither tie nor value.
char const* const kComponentNames[3] = {"X", "Y", "Z"};

// A NaN goes to the lower bound.
double Clamp(double pValue, double pMin, double pMax) {
    // The negated >= catches NaN, for which both comparisons are false; pMin must not exceed pMax.
    // Clamp(200, 1, 179) gives 179 and Clamp(0, 1, 179) gives 1.
    return !(pValue >= pMin) ? pMin : (pValue > pMax ? pMax : pValue);
}
// Treats NaN as Clamp does but has no upper bound, so positive infinity passes through.
double AtLeast(double pValue, double pMin) { return !(pValue >= pMin) ? pMin : pValue; }

struct FormatPreset {
    uint32_t mWidth;
    uint32_t mHeight;
    double mScreenRatio;
};
// By format number; a zero width marks a number without preset.
FormatPreset const kFormats[] = {
    {0, 0, 0.0},           {720, 486, 1.3333333333}, {640, 480, 1.3333333333},   {570, 486, 1.3333333333},
    {720, 576, 1.3333333333}, {1920, 1080, 1.7777777777}, {640, 480, 1.3333333333}, {320, 200, 1.3333333333},
    {320, 240, 1.3333333333}, {0, 0, 0.0},           {1280, 1024, 1.3333333333},
};
int const kFormatCount = static_cast<int>(sizeof(kFormats) / sizeof(kFormats[0]));

// Film sizes are in inches. The squeeze multiplies the width in the horizontal lens formulas: row
// 7 with width 0.864 and squeeze 2.0 counts as 1.728 inches wide.
struct AperturePreset {
    double mWidth;
    double mHeight;
    double mSqueeze;
};
AperturePreset const kApertures[] = {
    {0.0, 0.0, 0.0},       {0.404, 0.295, 1.0}, {0.493, 0.292, 1.0}, {0.864, 0.630, 1.0},
    {0.816, 0.612, 1.0},   {0.980, 0.735, 1.0}, {0.825, 0.446, 1.0}, {0.864, 0.732, 2.0},
    {2.066, 0.906, 1.0},   {1.485, 0.991, 1.0}, {2.080, 1.480, 1.0}, {2.772, 2.072, 1.0},
};
int const kApertureCount = static_cast<int>(sizeof(kApertures) / sizeof(kApertures[0]));

double const kDegreesPerRadian = 57.29577951308232;
double const kRadiansPerDegree = 0.017453292519943295;
double const kMillimetresPerInch = 25.4;

// A null property reads as 0 and a write to it is dropped, so callers can pass on the null that
// ChannelProperty gives for a number outside the scalar channels.
double ReadDouble(KProperty* pProperty) { return pProperty ? pProperty->AsDouble() : 0.0; }
void WriteDouble(KProperty* pProperty, double pValue) {
    if (pProperty) pProperty->SetDouble(pValue);
}

}  // namespace

KVynCamera::KVynCamera(KVynSdkManager& pManager)
    : KVynNodeAttribute(pManager),
      mProperties(new KVynCameraProperties(this)),
      mUpVector(0.0, 1.0, 0.0, 1.0),
      mInterestPosition(0.0, 0.0, 0.0, 1.0),
      mShowInfoOnMoving(true),
      mDisplaySafeAreaOnRender(false),
      mShowAudio(false),
      mAudioColor(0.0, 1.0, 0.0, 1.0),
      mAntialiasingMethod(0),
      mSamplingType(1) {
    Reset();
}

KVynCamera::~KVynCamera() {
    // The channels go while the camera is whole: their ties point into the
    // property set.
    DetachFromNode();
    // The set is released through its own Destroy, not delete. The other methods dereference
    // mProperties unchecked, so none may run after this.
    mProperties->Destroy(0);
    mProperties = nullptr;
}

KStringList KVynCamera::GetTypeFlags() {
    KStringList lFlags;
    lFlags.Add("Camera");
    return lFlags;
}

// Format and planes go straight into the property set, because the public setters would clamp,
// move the other plane or mark the format custom. SetRoll and SetTurnTable also reach the default
// take's curves when there are any.
void KVynCamera::Reset() {
    SetPosition(KVynVector4(0.0, 0.0, -50.0, 1.0));
    mUpVector = KVynVector4(0.0, 1.0, 0.0, 1.0);
    mInterestPosition = KVynVector4(0.0, 0.0, 0.0, 1.0);

    KVynCameraProperties& lSet = *mProperties;
    SetRoll(0.0);
    // Adding the default take's channels replaces this 40: the tied curve is set to its table
    // constant 25.115 and the property follows.
    WriteDouble(lSet.FieldOfView, 40.0);
    WriteDouble(lSet.FieldOfViewX, 1.0);
    WriteDouble(lSet.FieldOfViewY, 1.0);
    WriteDouble(lSet.OpticalCenterX, 0.0);
    WriteDouble(lSet.OpticalCenterY, 0.0);
    SetColorProperty(0.0, 0.0, 0.0);
    SetTurnTable(0.0);
    lSet.DisplayTurnTableIconSet(true);
    WriteDouble(lSet.MotionBlurIntensity, 1.0);
    lSet.UseMotionBlurSet(false);
    lSet.UseRealTimeMotionBlurSet(true);
    lSet.ResolutionModeSet(eWindowSize);
    lSet.CameraFormatSet(eCustomFormat);
    lSet.AspectWSet(320.0);
    lSet.AspectHSet(200.0);
    lSet.PixelAspectRatioSet(1.0);
    lSet.UseFrameColorSet(false);
    lSet.FrameColorSet(KgeRGBVector{0.3, 0.3, 0.3, 1.0});
    lSet.ShowNameSet(true);
    lSet.ShowGridSet(true);
    lSet.ShowOpticalCenterSet(false);
    lSet.ShowAzimutSet(true);
    lSet.ShowTimeCodeSet(false);
    lSet.NearPlaneSet(10.0);
    lSet.FarPlaneSet(4000.0);
    SetApertureFormat(e35mmTVProjection);
    lSet.ApertureModeSet(eVertical);
    lSet.FocalLengthSet(35.0);
    lSet.ViewFrustumSet(true);
    lSet.ViewFrustumNearFarPlaneSet(false);
    lSet.ViewFrustumBackPlaneModeSet(eWhenMedia);
    lSet.BackPlaneDistanceSet(100.0);
    lSet.BackPlaneDistanceModeSet(eRelativeToInterest);
    lSet.ViewCameraToLookAtSet(true);
    lSet.LockModeSet(false);
    lSet.FitImageSet(false);
    lSet.CropSet(false);
    lSet.CenterSet(true);
    lSet.KeepRatioSet(true);
    lSet.BackgroundModeSet(eBackground);
    lSet.BackgroundAlphaTresholdSet(0.5);
    lSet.ForegroundTransparentSet(true);
    lSet.DisplaySafeAreaSet(false);
    lSet.SafeAreaDisplayStyleSet(eSquare);
    lSet.SafeAreaAspectRatioSet(1.33333333333333);
    lSet.Use2DMagnifierZoomSet(false);
    WriteDouble(lSet.MagnifierZoom, 100.0);
    WriteDouble(lSet.MagnifierX, 50.0);
    WriteDouble(lSet.MagnifierY, 50.0);
    lSet.CameraProjectionTypeSet(ePerspective);
    lSet.UseRealTimeDOFAndAASet(false);
    lSet.UseDepthOfFieldSet(false);
    lSet.FocusSourceSet(eCameraInterest);
    lSet.FocusAngleSet(3.5);
    lSet.FocusDistanceSet(200.0);
    lSet.UseAntialiasingSet(false);
    lSet.AntialiasingIntensitySet(0.77777);
    lSet.UseAccumulationBufferSet(false);
    lSet.FrameSamplingCountSet(7);

    mBackgroundMediaName = "";
    mBackgroundFileName = "";
    mBackgroundTree.reset();
    mShowInfoOnMoving = true;
    mDisplaySafeAreaOnRender = false;
    mShowAudio = false;
    mAudioColor = KVynColor(0.0, 1.0, 0.0, 1.0);
    mAntialiasingMethod = 0;
    mSamplingType = 1;
}

// ------------------------------------------------------------ position

void KVynCamera::SetPosition(KVynVector4 const& pPosition) {
    if (GetNode()) GetNode()->SetDefaultT(pPosition);
}

KVynVector4 KVynCamera::GetPosition() const {
    KVynVector4 lPosition;
    if (GetNode()) GetNode()->GetDefaultT(lPosition);
    return lPosition;
}

double KVynCamera::GetRoll() const { return ReadDouble(mProperties->Roll); }
double KVynCamera::GetTurnTable() const { return ReadDouble(mProperties->TurnTable); }

// ------------------------------------------------------------ format

void KVynCamera::SetFormat(ECameraFormat pFormat) {
    // eCustomFormat must remain a number without preset: SetAspect and SetPixelRatio call back
    // into this method with it, and the early return is what ends that recursion.
    int const lFormat = static_cast<int>(pFormat);
    if (lFormat <= 0 || lFormat >= kFormatCount || kFormats[lFormat].mWidth == 0) {
        mProperties->CameraFormatSet(eCustomFormat);
        return;
    }
    // Read first because SetAspect below overwrites the mode with eFixedResolution.
    ECameraAspectRatioMode const lMode = mProperties->ResolutionModeGet();
    FormatPreset const& lPreset = kFormats[lFormat];
    double const lWidth = lPreset.mWidth;
    double const lHeight = lPreset.mHeight;
    SetAspect(eFixedResolution, lWidth, lHeight);
    // Preset 1 is 720 by 486 at 1.3333333333: 720 / 486 is 1.4815, so the pixel ratio becomes 0.9.
    // If that is already the ratio, SetPixelRatio returns early and nothing is lost, as the format
    // is set next.
    SetPixelRatio(ComputePixelRatio(lPreset.mWidth, lPreset.mHeight, lPreset.mScreenRatio));
    // Comes after both calls, since either can reset the format to custom.
    mProperties->CameraFormatSet(pFormat);
    // The preset's size in the terms of the mode the camera had.
    switch (lMode) {
        case eFixedRatio:
            // For preset 1 this is 1.4815 * 0.9 = 1.3333, the screen ratio, against a height of 1.
            mProperties->AspectWSet(lWidth / lHeight * GetPixelRatio());
            mProperties->AspectHSet(1.0);
            mProperties->ResolutionModeSet(eFixedRatio);
            break;
        case eFixedWidthResolution:
            // Width stays in pixels as SetAspect stored it and height becomes a fraction of it:
            // 486 / 720 = 0.675 for preset 1.
            mProperties->AspectHSet(lHeight / lWidth);
            mProperties->ResolutionModeSet(eFixedWidthResolution);
            break;
        case eFixedHeightResolution:
            mProperties->AspectWSet(lWidth / lHeight);
            mProperties->ResolutionModeSet(eFixedHeightResolution);
            break;
        default: break;
    }
}

void KVynCamera::SetAspect(ECameraAspectRatioMode pMode, double pWidth, double pHeight) {
    KVynCameraProperties& lSet = *mProperties;
    // Which of the two values is a pixel count and which a ratio depends on the mode, hence the
    // different floors. eWindowSize stores both as given; eFixedRatio ignores pHeight and keeps
    // 1.0, so a 16:9 picture is passed as width 1.778.
    switch (pMode) {
        case eWindowSize:
            lSet.AspectWSet(pWidth);
            lSet.AspectHSet(pHeight);
            break;
        case eFixedRatio:
            lSet.AspectWSet(AtLeast(pWidth, 0.001));
            lSet.AspectHSet(1.0);
            break;
        case eFixedResolution:
            lSet.AspectWSet(AtLeast(pWidth, 1.0));
            lSet.AspectHSet(AtLeast(pHeight, 1.0));
            break;
        case eFixedWidthResolution:
            lSet.AspectWSet(AtLeast(pWidth, 1.0));
            lSet.AspectHSet(AtLeast(pHeight, 0.001));
            break;
        case eFixedHeightResolution:
            lSet.AspectWSet(AtLeast(pWidth, 0.001));
            lSet.AspectHSet(AtLeast(pHeight, 1.0));
            break;
        default: break;
    }
    SetFormat(eCustomFormat);
    lSet.ResolutionModeSet(pMode);
}

double KVynCamera::ComputePixelRatio(uint32_t pWidth, uint32_t pHeight, double pScreenRatio) {
    // A zero count is taken as 1 so the division stays defined. 1280 by 1024 at 1.3333333333 gives
    // 1.3333 / 1.25, about 1.067.
    double const lWidth = pWidth ? static_cast<double>(pWidth) : 1.0;
    double const lHeight = pHeight ? static_cast<double>(pHeight) : 1.0;
    return pScreenRatio / (lWidth / lHeight);
}

void KVynCamera::SetPixelRatio(double pRatio) {
    // An unchanged ratio must not turn a preset format into a custom one. The test uses the value
    // before clamping, so 30 is compared as 30 although it is stored as 20.
    if (pRatio == mProperties->PixelAspectRatioGet()) return;
    mProperties->PixelAspectRatioSet(Clamp(pRatio, 0.05, 20.0));
    SetFormat(eCustomFormat);
}

void KVynCamera::SetNearPlane(double pDistance) {
    // The near plane wins here: 5000 against a far plane of 4000 moves the far plane to 5000.
    mProperties->NearPlaneSet(Clamp(pDistance, 0.001, 600000.0));
    if (mProperties->FarPlaneGet() < mProperties->NearPlaneGet())
        mProperties->FarPlaneSet(mProperties->NearPlaneGet());
}

void KVynCamera::SetFarPlane(double pDistance) {
    // Here the far plane wins: with the near plane at 10, a distance of 5 pulls the near plane
    // down to 5. Both setters share one range, so the plane that follows stays inside it.
    mProperties->FarPlaneSet(Clamp(pDistance, 0.001, 600000.0));
    if (mProperties->NearPlaneGet() > mProperties->FarPlaneGet())
        mProperties->NearPlaneSet(mProperties->FarPlaneGet());
}

// ------------------------------------------------------------ aperture and lens

void KVynCamera::SetApertureFormat(ECameraApertureFormat pFormat) {
    // The width, height and squeeze setters store their value and then call this with
    // eCustomAperture to refresh the index and the ratio. That number therefore has to stay
    // outside the presets, or the table would overwrite the value just stored.
    int const lFormat = static_cast<int>(pFormat);
    KVynCameraProperties& lSet = *mProperties;
    if (lFormat > 0 && lFormat < kApertureCount) {
        lSet.FilmFormatIndexSet(pFormat);
        lSet.FilmWidthSet(kApertures[lFormat].mWidth);
        lSet.FilmHeightSet(kApertures[lFormat].mHeight);
        lSet.FilmSqueezeRatioSet(kApertures[lFormat].mSqueeze);
    } else {
        lSet.FilmFormatIndexSet(eCustomAperture);
    }
    // Recomputed on both paths, as a custom width or height changes it too. Preset 4 gives 0.816 /
    // 0.612 = 1.333. The floor in SetApertureHeight keeps a height set through it from making this
    // divisor zero.
    double lRatio = lSet.FilmWidthGet() / lSet.FilmHeightGet();
    lSet.FilmAspectRatio.SetData(&lRatio, 0, nullptr, nullptr);
}

void KVynCamera::SetApertureWidth(double pWidth) {
    // Setting the present width again returns here, so a preset index survives it.
    if (pWidth == mProperties->FilmWidthGet()) return;
    mProperties->FilmWidthSet(AtLeast(pWidth, 0.0001));
    SetApertureFormat(eCustomAperture);
}

void KVynCamera::SetApertureHeight(double pHeight) {
    if (pHeight == mProperties->FilmHeightGet()) return;
    mProperties->FilmHeightSet(AtLeast(pHeight, 0.0001));
    SetApertureFormat(eCustomAperture);
}

void KVynCamera::SetSqueezeRatio(double pRatio) {
    if (pRatio == mProperties->FilmSqueezeRatioGet()) return;
    mProperties->FilmSqueezeRatioSet(AtLeast(pRatio, 0.0001));
    SetApertureFormat(eCustomAperture);
}

double KVynCamera::ComputeAngleOfView(double pApertureWidth, double pApertureHeight, double pFocalLength) const {
    double const lAperture = GetApertureMode() == eVertical
                                 ? pApertureHeight * kMillimetresPerInch
                                 : pApertureWidth * kMillimetresPerInch * GetSqueezeRatio();
    // Half the film size over the focal length is the tangent of half the angle. In vertical mode
    // a height of 0.612 inches is 15.545 mm, and with 35 mm that gives about 25.04 degrees. A zero
    // focal length divides to infinity and yields 180, which GetAngleOfView limits to 179.
    return 2.0 * std::atan(lAperture / pFocalLength * 0.5) * kDegreesPerRadian;
}

double KVynCamera::ComputeFocalLength(double pApertureWidth, double pApertureHeight, double pAngleOfView) const {
    double const lAperture = GetApertureMode() == eVertical
                                 ? pApertureHeight * kMillimetresPerInch
                                 : pApertureWidth * kMillimetresPerInch * GetSqueezeRatio();
    // The inverse of ComputeAngleOfView for the same mode and squeeze. At 90 degrees the tangent
    // of the half angle is 1, so 15.545 mm of film needs about 7.77 mm. An angle of 0 would divide
    // by zero, so clamp first as SetAngleOfView does.
    return lAperture / std::tan(pAngleOfView * kRadiansPerDegree * 0.5) * 0.5;
}

void KVynCamera::SetAngleOfView(double pAngle) {
    // Only the focal length is stored, so a later change of film size or aperture mode changes the
    // angle that GetAngleOfView reports. The limits stay clear of 0 and 180, where the formula
    // breaks down.
    double const lAngle = Clamp(pAngle, 1.0, 179.0);
    mProperties->FocalLengthSet(ComputeFocalLength(GetApertureWidth(), GetApertureHeight(), lAngle));
}

double KVynCamera::GetAngleOfView() const {
    return Clamp(ComputeAngleOfView(GetApertureWidth(), GetApertureHeight(), GetFocalLength()), 1.0, 179.0);
}

// ------------------------------------------------------------ background

void KVynCamera::SetBackgroundTexture(KVynTexture* pTexture) {
    KVynNode* lNode = GetNode();
    if (!pTexture || !lNode) return;
    KVynPropertyHandler* lTextureSet = pTexture->GetPropertyHandler();
    KVynPropertyHandler* lNodeSet = lNode->GetPropertyHandler();
    // The IsConnectedSrc test keeps a repeated call from connecting the same set twice.
    if (!lTextureSet || !lNodeSet || lNodeSet->IsConnectedSrc(lTextureSet)) return;
    lNodeSet->ConnectSrc(lTextureSet);
}

char const* KVynCamera::GetBackgroundFileName() const {
    return mBackgroundFileName.IsEmpty() ? nullptr : mBackgroundFileName.ToChars();
}

char const* KVynCamera::GetBackgroundMediaName() const {
    return mBackgroundMediaName.IsEmpty() ? nullptr : mBackgroundMediaName.ToChars();
}

void KVynCamera::SetBackgroundPlacementOptions(uint32_t pOptions) {
    // All four flags are written, so a bit left out switches its flag off; other bits are ignored.
    // Passing 6 means eCenter and eKeepRatio, the state Reset leaves.
    mProperties->FitImageSet((pOptions & eFitImage) != 0);
    mProperties->CenterSet((pOptions & eCenter) != 0);
    mProperties->KeepRatioSet((pOptions & eKeepRatio) != 0);
    mProperties->CropSet((pOptions & eCrop) != 0);
}

uint32_t KVynCamera::GetBackgroundPlacementOptions() const {
    uint32_t lOptions = 0;
    if (mProperties->FitImageGet()) lOptions |= eFitImage;
    if (mProperties->CenterGet()) lOptions |= eCenter;
    if (mProperties->KeepRatioGet()) lOptions |= eKeepRatio;
    if (mProperties->CropGet()) lOptions |= eCrop;
    return lOptions;
}

KVynColor KVynCamera::GetBackgroundColor() const { return ColorProperty(); }

void KVynCamera::SetFrameColor(KVynColor const& pColor) {
    // Alpha is carried over here, unlike for the background colour, whose property holds three
    // components.
    mProperties->FrameColorSet(KgeRGBVector{pColor.mRed, pColor.mGreen, pColor.mBlue, pColor.mAlpha});
}

KVynColor KVynCamera::GetFrameColor() const {
    KgeRGBVector const lColor = mProperties->FrameColorGet();
    return KVynColor(lColor.mRed, lColor.mGreen, lColor.mBlue, lColor.mAlpha);
}

void KVynCamera::SetRenderOptionsUsageTime(ECameraRenderOptionsUsageTime pTime) {
    if (pTime == eRealTime)
        mProperties->UseRealTimeDOFAndAASet(true);
    else if (pTime == eNotRealTime)
        mProperties->UseRealTimeDOFAndAASet(false);
}

KVynCamera::ECameraRenderOptionsUsageTime KVynCamera::GetRenderOptionsUsageTime() const {
    return mProperties->UseRealTimeDOFAndAAGet() ? eRealTime : eNotRealTime;
}

// ------------------------------------------------------------ animated defaults

KProperty* KVynCamera::ChannelProperty(EChannel pChannel) const {
    // Pairs with DefaultCurve: both switches must map a channel to the same setting, because
    // SetDefaultValue and UpdateDefaultTakeFromProperties carry values from one to the other. A
    // new scalar channel needs a case in both and a row in kChannels.
    switch (pChannel) {
        case eChannelFieldOfView: return mProperties->FieldOfView;
        case eChannelFieldOfViewX: return mProperties->FieldOfViewX;
        case eChannelFieldOfViewY: return mProperties->FieldOfViewY;
        case eChannelOpticalCenterX: return mProperties->OpticalCenterX;
        case eChannelOpticalCenterY: return mProperties->OpticalCenterY;
        case eChannelRoll: return mProperties->Roll;
        case eChannelTurnTable: return mProperties->TurnTable;
        default: return nullptr;
    }
}

KFCurve* KVynCamera::DefaultCurve(EChannel pChannel) const {
    KVynTakeNode* lTake = GetNode() ? GetNode()->GetDefaultTakeNode() : nullptr;
    if (!lTake) return nullptr;
    switch (pChannel) {
        case eChannelFieldOfView: return lTake->GetCameraFieldOfView();
        case eChannelFieldOfViewX: return lTake->GetCameraFieldOfViewX();
        case eChannelFieldOfViewY: return lTake->GetCameraFieldOfViewY();
        case eChannelOpticalCenterX: return lTake->GetCameraOpticalCenterX();
        case eChannelOpticalCenterY: return lTake->GetCameraOpticalCenterY();
        case eChannelRoll: return lTake->GetCameraRoll();
        case eChannelTurnTable: return lTake->GetCameraTurnTable();
        default: return nullptr;
    }
}

double KVynCamera::GetDefaultValue(EChannel pChannel) const {
    // The curve takes precedence and is set from floats, so a value such as 0.1 can come back as
    // 0.100000001.
    if (KFCurve* lCurve = DefaultCurve(pChannel)) return lCurve->GetValue();
    return ReadDouble(ChannelProperty(pChannel));
}

void KVynCamera::SetDefaultValue(EChannel pChannel, double pValue) {
    // The property is written even without a curve, which is what makes the value last on a
    // detached camera. With a tied curve the second write comes back to the property as a float.
    WriteDouble(ChannelProperty(pChannel), pValue);
    if (KFCurve* lCurve = DefaultCurve(pChannel)) lCurve->SetValue(static_cast<float>(pValue));
}

double KVynCamera::GetDefaultFieldOfView() const { return GetDefaultValue(eChannelFieldOfView); }
void KVynCamera::SetDefaultFieldOfView(double pValue) { SetDefaultValue(eChannelFieldOfView, pValue); }
double KVynCamera::GetDefaultFieldOfViewX() const { return GetDefaultValue(eChannelFieldOfViewX); }
void KVynCamera::SetDefaultFieldOfViewX(double pValue) { SetDefaultValue(eChannelFieldOfViewX, pValue); }
double KVynCamera::GetDefaultFieldOfViewY() const { return GetDefaultValue(eChannelFieldOfViewY); }
void KVynCamera::SetDefaultFieldOfViewY(double pValue) { SetDefaultValue(eChannelFieldOfViewY, pValue); }
double KVynCamera::GetDefaultOpticalCenterX() const { return GetDefaultValue(eChannelOpticalCenterX); }
void KVynCamera::SetDefaultOpticalCenterX(double pValue) { SetDefaultValue(eChannelOpticalCenterX, pValue); }
double KVynCamera::GetDefaultOpticalCenterY() const { return GetDefaultValue(eChannelOpticalCenterY); }
void KVynCamera::SetDefaultOpticalCenterY(double pValue) { SetDefaultValue(eChannelOpticalCenterY, pValue); }
double KVynCamera::GetDefaultRoll() const { return GetDefaultValue(eChannelRoll); }
void KVynCamera::SetDefaultRoll(double pValue) { SetDefaultValue(eChannelRoll, pValue); }
double KVynCamera::GetDefaultTurnTable() const { return GetDefaultValue(eChannelTurnTable); }
void KVynCamera::SetDefaultTurnTable(double pValue) { SetDefaultValue(eChannelTurnTable, pValue); }

// The array is left untouched without a default take and can be partly filled when false is
// returned, so callers start it with nulls and use it only on true.
bool KVynCamera::DefaultColorCurves(KFCurve* pCurves[3]) const {
    KVynTakeNode* lTake = GetNode() ? GetNode()->GetDefaultTakeNode() : nullptr;
    if (!lTake) return false;
    pCurves[0] = lTake->GetBackgroundColorR();
    pCurves[1] = lTake->GetBackgroundColorG();
    pCurves[2] = lTake->GetBackgroundColorB();
    return pCurves[0] && pCurves[1] && pCurves[2];
}

KVynColor KVynCamera::ColorProperty() const {
    KPropertyVector3Buffer lValue = {{0.0, 0.0, 0.0}};
    if (mProperties->BackgroundColor) mProperties->BackgroundColor->GetData(&lValue, 0, nullptr, nullptr);
    return KVynColor(lValue.m[0], lValue.m[1], lValue.m[2], 1.0);
}

void KVynCamera::SetColorProperty(double pRed, double pGreen, double pBlue) {
    KPropertyVector3Buffer lValue = {{pRed, pGreen, pBlue}};
    if (mProperties->BackgroundColor) mProperties->BackgroundColor->SetData(&lValue, 0, nullptr, nullptr);
}

KVynColor KVynCamera::GetDefaultBackgroundColor() const {
    KFCurve* lCurves[3] = {nullptr, nullptr, nullptr};
    if (DefaultColorCurves(lCurves))
        return KVynColor(lCurves[0]->GetValue(), lCurves[1]->GetValue(), lCurves[2]->GetValue(), 1.0);
    return ColorProperty();
}

void KVynCamera::SetDefaultBackgroundColor(KVynColor const& pColor) {
    // The property is set before the early return so that a detached camera keeps the colour.
    // Alpha is dropped: neither property nor curves hold it, and the getters return 1.0.
    SetColorProperty(pColor.mRed, pColor.mGreen, pColor.mBlue);
    KFCurve* lCurves[3] = {nullptr, nullptr, nullptr};
    if (!DefaultColorCurves(lCurves)) return;
    lCurves[0]->SetValue(static_cast<float>(pColor.mRed));
    lCurves[1]->SetValue(static_cast<float>(pColor.mGreen));
    lCurves[2]->SetValue(static_cast<float>(pColor.mBlue));
}

void KVynCamera::UpdateDefaultTakeFromProperties() {
    if (!GetNode()) return;
    for (int i = 0; i < eChannelScalarCount; ++i) {
        EChannel const lChannel = static_cast<EChannel>(i);
        KProperty* lProperty = ChannelProperty(lChannel);
        KFCurve* lCurve = DefaultCurve(lChannel);
        if (!lProperty || !lCurve) continue;
        // Taken before the curve is written, because the tie replaces the property's value with
        // the rounded float.
        double const lValue = lProperty->AsDouble();
        lCurve->SetValue(static_cast<float>(lValue));
        // The tie wrote the float back; the property keeps the double.
        lProperty->SetDouble(lValue);
    }
    // The copy is needed because SetDefaultBackgroundColor writes the curves one by one and their
    // ties round the property's components; the last call puts the doubles back.
    KVynColor const lColor = ColorProperty();
    SetDefaultBackgroundColor(lColor);
    SetColorProperty(lColor.mRed, lColor.mGreen, lColor.mBlue);
}

// ------------------------------------------------------------ channels

bool KVynCamera::AddChannels(KVynTakeNode* pTakeNode) {
    KVynNodeAttribute::AddChannels(pTakeNode);
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (!lRoot) return false;
    bool const lDefault = attributechannels::IsDefaultTake(pTakeNode);
    // Read before the channels exist: in the default take this is the
    // colour the camera had, in the others the default take's.
    KVynColor const lColor = GetDefaultBackgroundColor();
    KVynTakeNodeContainer* lContainer = GetNode();
    for (int i = 0; i < eChannelScalarCount; ++i) {
        CurveChannel const& lChannel = kChannels[i];
        // Created with 0, then tied, then set to the constant. A channel that already exists goes
        // through the same steps, so calling this again puts it back to its constant.
        KFCurve* lCurve = attributechannels::AddCurveChannel(lRoot, lChannel.mName, 0.0f, lChannel.mColor);
        if (lDefault && lContainer && lCurve)
            lContainer->RegisterDefaultTakeCallback(ChannelProperty(static_cast<EChannel>(i)), 0, lCurve);
        // After the tie, so the property takes the constant too.
        if (lCurve) lCurve->SetValue(lChannel.mDefault);
    }
    float const lBackground[3] = {0.0f, 0.0f, 0.0f};
    // Starts the components at black, which can reach the property when the curves are already
    // tied; lColor was read earlier and restores the colour below.
    KFCurveNode* lColorNode = attributechannels::AddVectorChannel(lRoot, kBackgroundColor, lBackground);
    double const lComponents[3] = {lColor.mRed, lColor.mGreen, lColor.mBlue};
    for (int c = 0; lColorNode && c < 3; ++c) {
        int const lIndex = lColorNode->Find(kComponentNames[c]);
        KFCurveNode* lChild = lIndex >= 0 ? lColorNode->Get(lIndex) : nullptr;
        KFCurve* lCurve = lChild ? lChild->FCurveGet() : nullptr;
        if (!lCurve) continue;
        // The colour curves are tied to the colour's components.
        if (lDefault && lContainer) lContainer->RegisterDefaultTakeCallback(mProperties->BackgroundColor, c, lCurve);
        lCurve->SetValue(static_cast<float>(lComponents[c]));
    }
    return true;
}

bool KVynCamera::RemoveChannels(KVynTakeNode* pTakeNode) {
    KFCurveNode* lRoot = attributechannels::Root(pTakeNode);
    if (lRoot) {
        for (CurveChannel const& lChannel : kChannels) attributechannels::RemoveChannel(lRoot, lChannel.mName);
        attributechannels::RemoveChannel(lRoot, kBackgroundColor);
    }
    KVynNodeAttribute::RemoveChannels(pTakeNode);
    // Tells whether there was a root to work on, not whether a channel was deleted. The base class
    // runs in both cases.
    return lRoot != nullptr;
}

void KVynCamera::FillPropertyList(void* pList) {
    if (!pList) return;
    KArrayTemplate<KProperty*>& lList = *static_cast<KArrayTemplate<KProperty*>*>(pList);
    for (int i = 0; i < mProperties->GetPropertyCount(); ++i) lList.Add(mProperties->GetProperty(i));
}

// ------------------------------------------------------------ copy

KVynCamera& KVynCamera::operator=(KVynCamera& pOther) {
    // The node and its translation are left alone, so this camera stays attached where it was.
    if (&pOther == this) return *this;
    KVynCameraProperties& lSet = *mProperties;
    KVynCameraProperties& lFrom = *pOther.mProperties;
    mUpVector = pOther.mUpVector;
    mInterestPosition = pOther.mInterestPosition;
    lSet.CameraProjectionTypeSet(lFrom.CameraProjectionTypeGet());
    SetRoll(pOther.GetRoll());
    SetTurnTable(pOther.GetTurnTable());
    // Format, mode and size are copied raw. SetFormat would apply the preset again and SetAspect
    // would mark the format custom, so neither could reproduce the source's combination.
    lSet.CameraFormatSet(lFrom.CameraFormatGet());
    lSet.ResolutionModeSet(lFrom.ResolutionModeGet());
    lSet.AspectWSet(lFrom.AspectWGet());
    lSet.AspectHSet(lFrom.AspectHGet());
    lSet.PixelAspectRatioSet(lFrom.PixelAspectRatioGet());
    lSet.NearPlaneSet(lFrom.NearPlaneGet());
    lSet.FarPlaneSet(lFrom.FarPlaneGet());
    lSet.LockModeSet(lFrom.LockModeGet());
    // The index is copied directly for a like reason: a changed width, height or squeeze given to
    // the public setters would turn it into custom.
    lSet.FilmFormatIndexSet(lFrom.FilmFormatIndexGet());
    lSet.ApertureModeSet(lFrom.ApertureModeGet());
    lSet.FilmWidthSet(lFrom.FilmWidthGet());
    lSet.FilmHeightSet(lFrom.FilmHeightGet());
    lSet.FilmSqueezeRatioSet(lFrom.FilmSqueezeRatioGet());
    lSet.FocalLengthSet(lFrom.FocalLengthGet());
    mBackgroundMediaName = pOther.mBackgroundMediaName;
    mBackgroundFileName = pOther.mBackgroundFileName;
    // Both cameras share the one string afterwards. Going through SetBackgroundFileName instead
    // would clear this pointer, so the tree would have to be set after it.
    mBackgroundTree = pOther.mBackgroundTree;
    lSet.ViewFrustumBackPlaneModeSet(lFrom.ViewFrustumBackPlaneModeGet());
    lSet.BackgroundModeSet(lFrom.BackgroundModeGet());
    lSet.ForegroundTransparentSet(lFrom.ForegroundTransparentGet());
    lSet.BackgroundAlphaTresholdSet(lFrom.BackgroundAlphaTresholdGet());
    lSet.FitImageSet(lFrom.FitImageGet());
    lSet.CenterSet(lFrom.CenterGet());
    lSet.KeepRatioSet(lFrom.KeepRatioGet());
    lSet.CropSet(lFrom.CropGet());
    lSet.BackPlaneDistanceSet(lFrom.BackPlaneDistanceGet());
    lSet.BackPlaneDistanceModeSet(lFrom.BackPlaneDistanceModeGet());
    lSet.ViewFrustumSet(lFrom.ViewFrustumGet());
    lSet.ViewFrustumNearFarPlaneSet(lFrom.ViewFrustumNearFarPlaneGet());
    lSet.ShowGridSet(lFrom.ShowGridGet());
    lSet.ShowAzimutSet(lFrom.ShowAzimutGet());
    lSet.ShowNameSet(lFrom.ShowNameGet());
    mShowInfoOnMoving = pOther.mShowInfoOnMoving;
    lSet.ShowTimeCodeSet(lFrom.ShowTimeCodeGet());
    lSet.DisplaySafeAreaSet(lFrom.DisplaySafeAreaGet());
    lSet.SafeAreaDisplayStyleSet(lFrom.SafeAreaDisplayStyleGet());
    mDisplaySafeAreaOnRender = pOther.mDisplaySafeAreaOnRender;
    mShowAudio = pOther.mShowAudio;
    mAudioColor = pOther.mAudioColor;
    lSet.UseFrameColorSet(lFrom.UseFrameColorGet());
    lSet.FrameColorSet(lFrom.FrameColorGet());
    // Writes the curves of this camera's default take too, as the roll and turntable setters do.
    SetBackgroundColor(pOther.GetBackgroundColor());
    lSet.UseRealTimeDOFAndAASet(lFrom.UseRealTimeDOFAndAAGet());
    lSet.UseAntialiasingSet(lFrom.UseAntialiasingGet());
    lSet.AntialiasingIntensitySet(lFrom.AntialiasingIntensityGet());
    mAntialiasingMethod = pOther.mAntialiasingMethod;
    lSet.FrameSamplingCountSet(lFrom.FrameSamplingCountGet());
    mSamplingType = pOther.mSamplingType;
    lSet.UseAccumulationBufferSet(lFrom.UseAccumulationBufferGet());
    lSet.UseDepthOfFieldSet(lFrom.UseDepthOfFieldGet());
    lSet.FocusSourceSet(lFrom.FocusSourceGet());
    lSet.FocusDistanceSet(lFrom.FocusDistanceGet());
    lSet.FocusAngleSet(lFrom.FocusAngleGet());
    return *this;
}

}  // namespace vynsdk_400
