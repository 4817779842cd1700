// KVynCamera: the attribute of a camera node. Lens, format, planes,
// background and display settings live in its property set under the names
// the native file stores; the camera adds presets, clamps and lens formulas.
// Its animated settings (field of view, optical centre, roll, turntable,
// background colour) also live as channels in every take of the node; the
// default take's curves hold their default values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attributes/kvyncameraproperties.h"
#include "attributes/kvyncolor.h"
#include "kernel/math/kvynvector4.h"
#include "kernel/strings/kstring.h"
#include "scene/kvynnodeattribute.h"

class KFCurve;

namespace vynsdk_400 {

class KVynTexture;

class KVynCamera : public KVynNodeAttribute, public KVynCameraTypes {
public:
    explicit KVynCamera(KVynSdkManager& pManager);
    ~KVynCamera() override;

    EAttributeType GetAttributeType() const override { return eCamera; }
    bool AddChannels(KVynTakeNode* pTakeNode) override;
    bool RemoveChannels(KVynTakeNode* pTakeNode) override;
    // Appends the set's properties, in list order, to a KArrayTemplate<KProperty*>.
    void FillPropertyList(void* pList) override;
    KString GetTypeName() override { return KString("Camera"); }
    KStringList GetTypeFlags() override;

    KVynCameraProperties* GetProperties() const { return mProperties; }

    // The settings of a new camera.
    void Reset();

    // ---- Position and orientation
    // The default translation of the node; nothing when detached.
    void SetPosition(KVynVector4 const& pPosition);
    KVynVector4 GetPosition() const;
    void SetUpVector(KVynVector4 const& pVector) { mUpVector = pVector; }
    KVynVector4 GetUpVector() const { return mUpVector; }
    void SetDefaultCameraInterestPosition(KVynVector4 const& pPosition) { mInterestPosition = pPosition; }
    KVynVector4 GetDefaultCameraInterestPosition() const { return mInterestPosition; }
    void SetRoll(double pRoll) { SetDefaultRoll(pRoll); }
    double GetRoll() const;
    void SetTurnTable(double pTurnTable) { SetDefaultTurnTable(pTurnTable); }
    double GetTurnTable() const;
    void SetProjectionType(ECameraProjectionType pType) { mProperties->CameraProjectionTypeSet(pType); }
    ECameraProjectionType GetProjectionType() const { return mProperties->CameraProjectionTypeGet(); }

    // ---- Format, resolution and planes
    // A preset (1 to 8, 10) sets size and pixel ratio, then the size is
    // re-expressed in the resolution mode the camera had; any other value
    // only marks the format custom.
    void SetFormat(ECameraFormat pFormat);
    ECameraFormat GetFormat() const { return mProperties->CameraFormatGet(); }
    // Pixel counts have the floor 1, ratios 0.001; marks the format custom.
    void SetAspect(ECameraAspectRatioMode pMode, double pWidth, double pHeight);
    ECameraAspectRatioMode GetAspectRatioMode() const { return mProperties->ResolutionModeGet(); }
    double GetAspectWidth() const { return mProperties->AspectWGet(); }
    double GetAspectHeight() const { return mProperties->AspectHGet(); }
    // Kept within [0.05, 20]; a change marks the format custom.
    void SetPixelRatio(double pRatio);
    double GetPixelRatio() const { return mProperties->PixelAspectRatioGet(); }
    double ComputePixelRatio(uint32_t pWidth, uint32_t pHeight, double pScreenRatio);
    // Within [0.001, 600000]; the other plane follows so near <= far.
    void SetNearPlane(double pDistance);
    double GetNearPlane() const { return mProperties->NearPlaneGet(); }
    void SetFarPlane(double pDistance);
    double GetFarPlane() const { return mProperties->FarPlaneGet(); }
    void SetMouseLock(bool pLock) { mProperties->LockModeSet(pLock); }
    bool GetMouseLock() const { return mProperties->LockModeGet(); }

    // ---- Film aperture (inches) and lens
    // A preset sets the film size and squeeze; any other value marks the
    // aperture custom and keeps the size. The film aspect ratio follows.
    void SetApertureFormat(ECameraApertureFormat pFormat);
    ECameraApertureFormat GetApertureFormat() const { return mProperties->FilmFormatIndexGet(); }
    void SetApertureMode(ECameraApertureMode pMode) { mProperties->ApertureModeSet(pMode); }
    ECameraApertureMode GetApertureMode() const { return mProperties->ApertureModeGet(); }
    // At least 0.0001; a change makes the aperture custom.
    void SetApertureWidth(double pWidth);
    double GetApertureWidth() const { return mProperties->FilmWidthGet(); }
    void SetApertureHeight(double pHeight);
    double GetApertureHeight() const { return mProperties->FilmHeightGet(); }
    void SetSqueezeRatio(double pRatio);
    double GetSqueezeRatio() const { return mProperties->FilmSqueezeRatioGet(); }
    // Millimetres.
    void SetFocalLength(double pLength) { mProperties->FocalLengthSet(pLength); }
    double GetFocalLength() const { return mProperties->FocalLengthGet(); }
    // Degrees within [1, 179], kept as the focal length over the film.
    void SetAngleOfView(double pAngle);
    double GetAngleOfView() const;
    // The aperture is measured vertically in aperture mode 2, otherwise
    // horizontally with the squeeze ratio.
    double ComputeAngleOfView(double pApertureWidth, double pApertureHeight, double pFocalLength) const;
    double ComputeFocalLength(double pApertureWidth, double pApertureHeight, double pAngleOfView) const;

    // ---- Background
    // Connects the texture's set to the node's; nothing without both.
    void SetBackgroundTexture(KVynTexture* pTexture);
    // A new name forgets the admitted tree (see KVynTexture::SetAdmittedTree).
    void SetBackgroundFileName(char const* pName) {
        mBackgroundFileName = pName ? pName : "";
        mBackgroundTree.reset();
    }
    void SetBackgroundAdmittedTree(std::shared_ptr<std::string const> pTree) { mBackgroundTree = std::move(pTree); }
    std::shared_ptr<std::string const> const& GetBackgroundAdmittedTree() const { return mBackgroundTree; }
    // Null when empty.
    char const* GetBackgroundFileName() const;
    void SetBackgroundMediaName(char const* pName) { mBackgroundMediaName = pName ? pName : ""; }
    char const* GetBackgroundMediaName() const;
    enum EBackgroundPlacement : uint32_t { eFitImage = 1, eCenter = 2, eKeepRatio = 4, eCrop = 8 };
    void SetBackgroundPlacementOptions(uint32_t pOptions);
    uint32_t GetBackgroundPlacementOptions() const;
    void SetBackgroundColor(KVynColor const& pColor) { SetDefaultBackgroundColor(pColor); }
    // The property's colour with alpha 1.
    KVynColor GetBackgroundColor() const;

    // ---- Plain settings, stored as given
    void SetBackgroundDisplayMode(ECameraBackgroundDisplayMode pMode) {
        mProperties->ViewFrustumBackPlaneModeSet(pMode);
    }
    ECameraBackgroundDisplayMode GetBackgroundDisplayMode() const { return mProperties->ViewFrustumBackPlaneModeGet(); }
    void SetBackgroundDrawingMode(ECameraBackgroundDrawingMode pMode) { mProperties->BackgroundModeSet(pMode); }
    ECameraBackgroundDrawingMode GetBackgroundDrawingMode() const { return mProperties->BackgroundModeGet(); }
    void SetForegroundMatteThresholdEnable(bool pEnable) { mProperties->ForegroundTransparentSet(pEnable); }
    bool GetForegroundMatteThresholdEnable() const { return mProperties->ForegroundTransparentGet(); }
    void SetForegroundMatteThreshold(double pValue) { mProperties->BackgroundAlphaTresholdSet(pValue); }
    double GetForegroundMatteThreshold() const { return mProperties->BackgroundAlphaTresholdGet(); }
    void SetBackgroundDistance(double pValue) { mProperties->BackPlaneDistanceSet(pValue); }
    double GetBackgroundDistance() const { return mProperties->BackPlaneDistanceGet(); }
    void SetBackgroundDistanceMode(ECameraBackgroundDistanceMode pMode) {
        mProperties->BackPlaneDistanceModeSet(pMode);
    }
    ECameraBackgroundDistanceMode GetBackgroundDistanceMode() const { return mProperties->BackPlaneDistanceModeGet(); }
    void SetViewCameraInterest(bool pValue) { mProperties->ViewCameraToLookAtSet(pValue); }
    bool GetViewCameraInterest() const { return mProperties->ViewCameraToLookAtGet(); }
    void SetViewNearFarPlanes(bool pValue) { mProperties->ViewFrustumNearFarPlaneSet(pValue); }
    bool GetViewNearFarPlanes() const { return mProperties->ViewFrustumNearFarPlaneGet(); }
    void SetShowGrid(bool pValue) { mProperties->ShowGridSet(pValue); }
    bool GetShowGrid() const { return mProperties->ShowGridGet(); }
    void SetShowAxis(bool pValue) { mProperties->ShowAzimutSet(pValue); }
    bool GetShowAxis() const { return mProperties->ShowAzimutGet(); }
    void SetShowName(bool pValue) { mProperties->ShowNameSet(pValue); }
    bool GetShowName() const { return mProperties->ShowNameGet(); }
    void SetShowTimeCode(bool pValue) { mProperties->ShowTimeCodeSet(pValue); }
    bool GetShowTimeCode() const { return mProperties->ShowTimeCodeGet(); }
    void SetDisplaySafeArea(bool pValue) { mProperties->DisplaySafeAreaSet(pValue); }
    bool GetDisplaySafeArea() const { return mProperties->DisplaySafeAreaGet(); }
    void SetSafeAreaStyle(ECameraSafeAreaStyle pStyle) { mProperties->SafeAreaDisplayStyleSet(pStyle); }
    ECameraSafeAreaStyle GetSafeAreaStyle() const { return mProperties->SafeAreaDisplayStyleGet(); }
    void SetUseFrameColor(bool pValue) { mProperties->UseFrameColorSet(pValue); }
    bool GetUseFrameColor() const { return mProperties->UseFrameColorGet(); }
    void SetFrameColor(KVynColor const& pColor);
    KVynColor GetFrameColor() const;
    void SetUseAntialiasing(bool pValue) { mProperties->UseAntialiasingSet(pValue); }
    bool GetUseAntialiasing() const { return mProperties->UseAntialiasingGet(); }
    void SetAntialiasingIntensity(double pValue) { mProperties->AntialiasingIntensitySet(pValue); }
    double GetAntialiasingIntensity() const { return mProperties->AntialiasingIntensityGet(); }
    void SetNumberOfSamples(int32_t pCount) { mProperties->FrameSamplingCountSet(pCount); }
    int32_t GetNumberOfSamples() const { return mProperties->FrameSamplingCountGet(); }
    void SetUseAccumulationBuffer(bool pValue) { mProperties->UseAccumulationBufferSet(pValue); }
    bool GetUseAccumulationBuffer() const { return mProperties->UseAccumulationBufferGet(); }
    void SetUseDepthOfField(bool pValue) { mProperties->UseDepthOfFieldSet(pValue); }
    bool GetUseDepthOfField() const { return mProperties->UseDepthOfFieldGet(); }
    void SetFocusDistanceSource(ECameraFocusDistanceSource pSource) { mProperties->FocusSourceSet(pSource); }
    ECameraFocusDistanceSource GetFocusDistanceSource() const { return mProperties->FocusSourceGet(); }
    void SetSpecificDistance(double pValue) { mProperties->FocusDistanceSet(pValue); }
    double GetSpecificDistance() const { return mProperties->FocusDistanceGet(); }
    void SetFocusAngle(double pValue) { mProperties->FocusAngleSet(pValue); }
    double GetFocusAngle() const { return mProperties->FocusAngleGet(); }

    // The camera's own fields.
    void SetShowInfoOnMoving(bool pValue) { mShowInfoOnMoving = pValue; }
    bool GetShowInfoOnMoving() const { return mShowInfoOnMoving; }
    void SetDisplaySafeAreaOnRender(bool pValue) { mDisplaySafeAreaOnRender = pValue; }
    bool GetDisplaySafeAreaOnRender() const { return mDisplaySafeAreaOnRender; }
    void SetShowAudio(bool pValue) { mShowAudio = pValue; }
    bool GetShowAudio() const { return mShowAudio; }
    void SetAudioColor(KVynColor const& pColor) { mAudioColor = pColor; }
    KVynColor GetAudioColor() const { return mAudioColor; }
    void SetAntialiasingMethod(int32_t pMethod) { mAntialiasingMethod = pMethod; }
    int32_t GetAntialiasingMethod() const { return mAntialiasingMethod; }
    void SetSamplingType(int32_t pType) { mSamplingType = pType; }
    int32_t GetSamplingType() const { return mSamplingType; }

    // 0 real time, 1 not; other values change nothing.
    void SetRenderOptionsUsageTime(ECameraRenderOptionsUsageTime pTime);
    ECameraRenderOptionsUsageTime GetRenderOptionsUsageTime() const;

    // ---- Animated defaults: the default take's curves while attached,
    // the properties otherwise. Setters write the property first, then the
    // default take's curve.
    double GetDefaultFieldOfView() const;
    void SetDefaultFieldOfView(double pValue);
    double GetDefaultFieldOfViewX() const;
    void SetDefaultFieldOfViewX(double pValue);
    double GetDefaultFieldOfViewY() const;
    void SetDefaultFieldOfViewY(double pValue);
    double GetDefaultOpticalCenterX() const;
    void SetDefaultOpticalCenterX(double pValue);
    double GetDefaultOpticalCenterY() const;
    void SetDefaultOpticalCenterY(double pValue);
    double GetDefaultRoll() const;
    void SetDefaultRoll(double pValue);
    double GetDefaultTurnTable() const;
    void SetDefaultTurnTable(double pValue);
    KVynColor GetDefaultBackgroundColor() const;
    void SetDefaultBackgroundColor(KVynColor const& pColor);

    // Brings the default take's eight channels to the property values,
    // which keep their double precision. Attaching starts the channels from
    // fixed constants; a reader that filled the properties calls this after
    // attaching the camera so the stored values survive.
    void UpdateDefaultTakeFromProperties();

    // Copies the settings listed for copies, values as they are (no clamps).
    KVynCamera& operator=(KVynCamera& pOther);

private:
    KVynCamera(KVynCamera const&) = delete;

    // The eight animated channels of the default take.
    enum EChannel : int32_t {
        eChannelFieldOfView,
        eChannelFieldOfViewX,
        eChannelFieldOfViewY,
        eChannelOpticalCenterX,
        eChannelOpticalCenterY,
        eChannelRoll,
        eChannelTurnTable,
        eChannelScalarCount
    };
    KProperty* ChannelProperty(EChannel pChannel) const;
    KFCurve* DefaultCurve(EChannel pChannel) const;
    double GetDefaultValue(EChannel pChannel) const;
    void SetDefaultValue(EChannel pChannel, double pValue);
    // The default take's background colour curves; false when detached or
    // missing.
    bool DefaultColorCurves(KFCurve* pCurves[3]) const;
    KVynColor ColorProperty() const;
    void SetColorProperty(double pRed, double pGreen, double pBlue);

    KVynCameraProperties* mProperties;
    KVynVector4 mUpVector;
    KVynVector4 mInterestPosition;
    KString mBackgroundMediaName;
    KString mBackgroundFileName;
    std::shared_ptr<std::string const> mBackgroundTree;
    bool mShowInfoOnMoving;
    bool mDisplaySafeAreaOnRender;
    bool mShowAudio;
    KVynColor mAudioColor;
    int32_t mAntialiasingMethod;
    int32_t mSamplingType;
};

}  // namespace vynsdk_400
