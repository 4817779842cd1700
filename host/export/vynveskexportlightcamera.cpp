// Lights and cameras of the export: static settings, default-take values
// and the animation of "Take 001", focal length turned into field of view.
#include <cmath>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvefilterconstantkeyreducer.h"
#include "curves/kfcurvekey.h"
#include "host/export/kveskexportcamerainfo.h"
#include "host/export/vynveskexport.h"
#include "host/vynmodifier.h"
#include "host/vynvesknode.h"
#include "host/vynveskuserparams.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvyntakenode.h"
#include "vesk/mfnanimcurve.h"
#include "vesk/mfncamera.h"
#include "vesk/mfnlight.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

// Exports each light or camera in two passes: static values go to the node's attribute and its
// default take, then animation goes to a take of its own. The first pass must run before the
// second, which clones the default take's channels and, for cameras, reads aperture, squeeze ratio
// and aperture mode back from the camera attribute. Host keys are gathered in local curves, scaled
// to the units of the static values and optionally reduced. The animation take is set on the node
// only if a local curve that counts still holds keys. The results of the export methods tell
// whether animation was written, not whether the static part succeeded.
double const kRadToDeg = 57.29577951308232;
unsigned int const kExportApplyCstKeyRed = 16;
char const kTakeName[] = "Take 001";
// Limits for the far clipping plane. The lower one also catches zero and negative planes: a far
// plane of 0 is written as 0.001.
double const kMinFarPlane = 0.001, kMaxFarPlane = 600000.0;
// Degrees a copied field-of-view segment may stray from the exact one.
double const kFovTolerance = 0.001;

bool Reduce() { return VynVeskUserParams::Instance().GetBoolParam(kExportApplyCstKeyRed); }

// Works in place and does nothing when the user option is off. The first and last keys are kept
// because callers test HasKeys afterwards, and a curve emptied here would count as not animated.
void ReduceCurve(KFCurve& pCurve) {
    if (!Reduce()) return;
    KFCurveFilterConstantKeyReducer lReducer;
    lReducer.SetKeepFirstAndLastKeys(true);
    lReducer.Apply(pCurve);
}

// A local copy of a default-take channel, without its keys.
struct LocalCurve {
    // Owns the curve it creates. The destructor destroys it, so a LocalCurve must not be copied:
    // two destructors would then act on one curve. mCurve can be null when creation fails, which
    // is why users test it before filling it.
    explicit LocalCurve(KFCurve* pFrom) : mCurve(KFCurveCreate()) {
        if (mCurve && pFrom) mCurve->CopyFrom(*pFrom, false);
    }
    ~LocalCurve() {
        if (mCurve) mCurve->Destroy();
    }
    bool HasKeys() const { return mCurve && mCurve->KeyGetCount() > 0; }
    KFCurve* mCurve;
};

// A null channel is skipped. The value is narrowed to float here, after any scaling was done in
// double.
void SetDefault(KFCurve* pCurve, double pValue) {
    if (pCurve) pCurve->SetValue(static_cast<float>(pValue));
}

// An empty local curve leaves the target alone, so a channel without animation is not overwritten
// in the take.
void CopyInto(KFCurve* pTarget, LocalCurve& pLocal) {
    if (pTarget && pLocal.HasKeys()) pTarget->CopyFrom(*pLocal.mCurve, true);
}

// Focal lengths into fields of view: values through the modifier, user
// slopes by the chain rule at the key's own focal length. A linear segment
// becomes a cubic one with those slopes: the field of view is not linear in
// the focal length.
void ToFieldOfView(KFCurve& pCurve, VynFocalLengthToFOVModifier& pModifier) {
    pCurve.SetValue(pModifier.Modify(pCurve.GetValue()));
    int n = pCurve.KeyGetCount();
    // Focal lengths and times are read before any key changes. The derivatives below need focal
    // lengths, while the keys themselves turn into angles one by one.
    std::vector<double> lFocal(static_cast<size_t>(n));
    std::vector<double> lTime(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        lFocal[static_cast<size_t>(i)] = pCurve.KeyGetPtr(i)->GetValue();
        lTime[static_cast<size_t>(i)] = pCurve.KeyGetPtr(i)->GetTime().GetSecondDouble();
    }
    pCurve.KeyModifyBegin();
    for (int i = 0; i < n; ++i) {
        size_t const j = static_cast<size_t>(i);
        KFCurveKey* k = pCurve.KeyGetPtr(i);
        double const f = lFocal[j], lNextFocal = i + 1 < n ? lFocal[j + 1] : f;
        // The last key and segments of zero length fall through, as no slope can be computed for
        // them. Going from 35 to 50 in one second gives a slope of 15, so the segment leaves with
        // Derivative(35) * 15 and arrives with Derivative(50) * 15.
        if (k->GetInterpolation() == KFCURVE_INTERPOLATION_LINEAR && i + 1 < n && lTime[j + 1] > lTime[j]) {
            double lSlope = (lNextFocal - f) / (lTime[j + 1] - lTime[j]);
            k->Set(k->GetTime(), static_cast<float>(pModifier.Modify(f)), KFCURVE_INTERPOLATION_CUBIC, KFCURVE_TANGEANT_BREAK,
                   static_cast<float>(pModifier.Derivative(f) * lSlope), static_cast<float>(pModifier.Derivative(lNextFocal) * lSlope));
            continue;
        }
        // A key stores both slopes of the segment that starts at it, so the second one is scaled
        // with the next key's focal length. On the last key lNextFocal equals f.
        if (k->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && (k->GetTangeantMode() & KFCURVE_TANGEANT_USER)) {
            double lRight = k->GetDataDouble(KFCURVEKEY_RIGHT_SLOPE);
            double lNextLeft = k->GetDataDouble(KFCURVEKEY_NEXT_LEFT_SLOPE);
            k->SetDataDouble(KFCURVEKEY_RIGHT_SLOPE, static_cast<float>(pModifier.Derivative(f) * lRight));
            k->SetDataDouble(KFCURVEKEY_NEXT_LEFT_SLOPE, static_cast<float>(pModifier.Derivative(lNextFocal) * lNextLeft));
        }
        // Keys of the remaining kinds, such as constant ones, need no slope work and have just
        // their value converted.
        k->SetValue(static_cast<float>(pModifier.Modify(f)));
    }
    pCurve.KeyModifyEnd();
}

}  // namespace

// Ambient lights are refused before anything is written. For the others the defaults come first,
// because the curves step starts from copies of the default take's channels.
bool VynVeskExport::ExportLights(MDagPath& pPath, VynVeskNode& pNode) {
    if (pPath.hasFn(MFn::kAmbientLight)) return false;
    ExportLightAttributesDefaults(pPath, pNode);
    return ExportLightAttributesCurves(pNode);
}

// Without a default take nothing is written, not even the light attribute. Spot lights get their
// cone angle first, then the settings common to the light kinds follow.
void VynVeskExport::ExportLightAttributesDefaults(MDagPath& pPath, VynVeskNode& pNode) {
    KVynTakeNode* lTake = pNode.GetDefaultTakeNode();
    if (!lTake) return;
    // The file keeps a light's static settings in its own properties: the
    // light's setters fill those and the default take alike.
    KVynLight* lAttribute = pNode.GetLight();
    MStatus s;
    if (pPath.hasFn(MFn::kSpotLight)) {
        MFnSpotLight lSpot(pPath, &s);
        if (s) {
            // The host gives radians: 0.7854 becomes about 45 degrees.
            SetDefault(lTake->GetLightConeAngle(), lSpot.coneAngle() * kRadToDeg);
            if (lAttribute) lAttribute->SetDefaultConeAngle(lSpot.coneAngle() * kRadToDeg);
        }
    }
    MFnLight lLight(pPath, &s);
    if (!s) return;
    MColor c = lLight.color();
    // The plugs hold doubles where the function set's getters give floats.
    double lColour[3] = {c.r, c.g, c.b};
    double lIntensity = lLight.intensity();
    char const* const kChannels[4] = {"colorR", "colorG", "colorB", "intensity"};
    double* const lInto[4] = {&lColour[0], &lColour[1], &lColour[2], &lIntensity};
    // Each getter value is replaced by its plug's double if that can be read and is finite;
    // otherwise the float value stays.
    for (int i = 0; i < 4; ++i) {
        MStatus p;
        MPlug lPlug = lLight.findPlug(kChannels[i], &p);
        double v = 0.0;
        if (p && !lPlug.isNull() && lPlug.getValue(v) && std::isfinite(v)) *lInto[i] = v;
    }
    SetDefault(lTake->GetColorR(), lColour[0]);
    SetDefault(lTake->GetColorG(), lColour[1]);
    SetDefault(lTake->GetColorB(), lColour[2]);
    // Intensity is written as a percentage, so 1.0 becomes 100. The curves step uses the same
    // factor; the two must change together.
    SetDefault(lTake->GetLightIntensity(), lIntensity * 100.0);
    SetDefault(lTake->GetLightFog(), 0.0);
    if (lAttribute) {
        KVynColor lColourValue(lColour[0], lColour[1], lColour[2], 1.0);
        lAttribute->SetDefaultColor(lColourValue);
        lAttribute->SetDefaultIntensity(lIntensity * 100.0);
        lAttribute->SetDefaultFog(0.0);
    }
}

// Returns true when at least one channel has keys left after reduction. It works through local
// curves so that the named take is not touched for a light without animation.
bool VynVeskExport::ExportLightAttributesCurves(VynVeskNode& pNode) {
    KVynTakeNode* lDefault = pNode.GetDefaultTakeNode();
    MDagPath* lPath = pNode.GetDagPath();
    if (!lDefault || !lPath) return false;
    LocalCurve lIntensity(lDefault->GetLightIntensity()), lR(lDefault->GetColorR()), lG(lDefault->GetColorG()), lB(lDefault->GetColorB()),
        lCone(lDefault->GetLightConeAngle());
    bool lAnimated = false;
    // Attaching the curve function set fails for a plug that no animation curve drives, which is
    // how static channels are told apart. pScale must match the unit of the channel's static
    // value.
    auto Read = [&](MPlug const& pPlug, LocalCurve& pInto, double pScale) {
        if (pPlug.isNull() || !pInto.mCurve) return false;
        MStatus s;
        MFnAnimCurve lCurve(pPlug, &s);
        if (!s) return false;
        SetFCurve(lCurve, *pInto.mCurve, false, pScale);
        ReduceCurve(*pInto.mCurve);
        return pInto.HasKeys();
    };
    // These stay null if no light kind below matches, and Read answers false for a null plug.
    MPlug lPlugs[4];
    auto Plugs = [&](MFnDependencyNode const& pFn) {
        char const* const kNames[4] = {"colorR", "colorG", "colorB", "intensity"};
        for (int i = 0; i < 4; ++i) lPlugs[i] = pFn.findPlug(kNames[i]);
    };
    MStatus s;
    // Plugs live on the shape: the function sets attach through the path.
    MDagPath lShape(*lPath);
    // The path is extended on a copy, so the node's own path keeps its end.
    lShape.extendToShape();
    MFnDependencyNode lShapeFn(lShape.node(), &s);
    if (!s) return false;
    if (lPath->hasFn(MFn::kPointLight)) Plugs(lShapeFn);
    if (lPath->hasFn(MFn::kDirectionalLight)) Plugs(lShapeFn);
    if (lPath->hasFn(MFn::kSpotLight)) {
        Plugs(lShapeFn);
        lAnimated = Read(lShapeFn.findPlug("coneAngle"), lCone, kRadToDeg);
    }
    // Catches the non-ambient kinds not named above. The branches fill the same four plugs; the
    // spot light's cone angle is the one extra channel.
    if (lPath->hasFn(MFn::kNonAmbientLight) && !lPath->hasFn(MFn::kPointLight) && !lPath->hasFn(MFn::kDirectionalLight) &&
        !lPath->hasFn(MFn::kSpotLight))
        Plugs(lShapeFn);
    // Read stands on the left of the || on purpose: with lAnimated first, short-circuiting would
    // skip the remaining channels once one was found animated.
    lAnimated = Read(lPlugs[0], lR, 1.0) || lAnimated;
    lAnimated = Read(lPlugs[1], lG, 1.0) || lAnimated;
    lAnimated = Read(lPlugs[2], lB, 1.0) || lAnimated;
    lAnimated = Read(lPlugs[3], lIntensity, 100.0) || lAnimated;
    if (lAnimated) {
        // The take has to be made current before GetCurrentTakeNode can return its channels.
        SetCurrentTakeOnNode(pNode, kTakeName);
        KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
        if (lTake) {
            CopyInto(lTake->GetLightConeAngle(), lCone);
            CopyInto(lTake->GetColorB(), lB);
            CopyInto(lTake->GetColorG(), lG);
            CopyInto(lTake->GetColorR(), lR);
            CopyInto(lTake->GetLightIntensity(), lIntensity);
        }
    }
    return lAnimated;
}

// Needs the record of the camera's group, found by a key built from the full path. The three steps
// run in this order because each reads what the ones before it stored in the camera or the default
// take.
bool VynVeskExport::ExportCamera(VynVeskNode& pNode) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath) return false;
    KString lKey = CameraGroupKey(lPath->fullPathName().asChar());
    KVeskExportCameraInfo* lInfo = FindCameraInfo(lKey.ToChars());
    // Without a record the export stops here, so the later methods can use pInfo without testing
    // it.
    if (!lInfo || lInfo->mCamera.isNull()) {
        if (mLog) *mLog += (KString("Camera without a record of its group, exported with its defaults: ") + lKey).ToChars();
        return false;
    }
    ExportCameraAttributesDefaults(pNode, lInfo);
    ExportCameraCurvesDefaults(pNode, lInfo);
    return ExportCameraCurves(pNode, lInfo);
}

void VynVeskExport::ExportCameraAttributesDefaults(VynVeskNode& pNode, KVeskExportCameraInfo* pInfo) {
    KVynCamera* lCamera = pNode.GetCamera();
    MDagPath* lPath = pNode.GetDagPath();
    if (!lCamera || !lPath) return;
    MStatus s;
    MFnCamera lFn(*lPath, &s);
    if (!s) return;
    double lNear = lFn.nearClippingPlane();
    // Only a negative near plane is replaced; zero is kept. NaN fails this comparison and is held
    // back by the finite test further down.
    if (lNear < 0.0) lNear = 0.01;
    // Bounded before it becomes a whole number; NaN keeps the camera's own.
    double lFar = lFn.farClippingPlane();
    if (!std::isnan(lFar)) {
        // Infinity ends at the upper limit. The result loses its fraction unless that would make
        // it zero: 1234.7 becomes 1234, but 0.5 stays 0.5.
        lFar = lFar < kMinFarPlane ? kMinFarPlane : (lFar > kMaxFarPlane ? kMaxFarPlane : lFar);
        double lWhole = std::trunc(lFar);
        lCamera->SetFarPlane(lWhole >= 1.0 ? lWhole : lFar);
    }
    if (std::isfinite(lNear)) lCamera->SetNearPlane(lNear);
    double lFocal = lFn.focalLength();
    // A zero, negative or non-finite focal length leaves the camera with the one it has.
    if (std::isfinite(lFocal) && lFocal > 0.0) lCamera->SetFocalLength(lFocal);
    lCamera->SetSqueezeRatio(lFn.lensSqueezeRatio());
    double lWidth = lFn.horizontalFilmAperture(), lHeight = lFn.verticalFilmAperture();
    // Height over width, with 1.0 standing in when the width is zero so that nothing is divided by
    // it.
    double lRatio = lWidth != 0.0 ? lHeight / lWidth : 1.0;
    KVynCameraTypes::ECameraApertureMode lMode = KVynCameraTypes::eHorizAndVert;
    // Fill and overscan pick opposite axes from the film's shape. With a width of 1.5 and a height
    // of 1.0 the ratio is 0.667, so fill gives vertical and overscan horizontal. An unlisted fit
    // keeps both axes. The mode chosen here later decides which field-of-view channels get the
    // animation.
    switch (lFn.filmFit()) {
    case MFnCamera::kHorizontalFilmFit: lMode = KVynCameraTypes::eHorizontal; break;
    case MFnCamera::kVerticalFilmFit: lMode = KVynCameraTypes::eVertical; break;
    case MFnCamera::kFillFilmFit: lMode = lRatio < 1.0 ? KVynCameraTypes::eVertical : KVynCameraTypes::eHorizontal; break;
    case MFnCamera::kOverscanFilmFit: lMode = lRatio >= 1.0 ? KVynCameraTypes::eVertical : KVynCameraTypes::eHorizontal; break;
    default: break;
    }
    lCamera->SetApertureMode(lMode);
    lCamera->SetProjectionType(lFn.isOrtho() ? KVynCameraTypes::eOrthographic : KVynCameraTypes::ePerspective);
    MVector lUp = lFn.upDirection(MSpace::kWorld);
    lCamera->SetUpVector(KVynVector4(lUp.x, lUp.y, lUp.z, 1.0));
    lCamera->SetDefaultCameraInterestPosition(KVynVector4(0.0, 0.0, -1.0, 1.0));
    lCamera->SetApertureHeight(lHeight);
    lCamera->SetApertureWidth(lWidth);
    lCamera->SetSpecificDistance(lFn.focusDistance());
    // The group holds the camera, the aim and the up node: aim and up are
    // the group's other children, in that order.
    KVynNode* lGroup = pNode.GetParent();
    if (pInfo->mLookAt.isNull() || !lGroup) return;
    // Collected by leaving out the camera itself, so its place among the group's children does not
    // matter. A group with fewer children simply sets fewer roles.
    std::vector<KVynNode*> lRoles;
    for (int i = 0; i < lGroup->GetChildCount(false); ++i)
        if (lGroup->GetChild(i) != &pNode) lRoles.push_back(lGroup->GetChild(i));
    bool lVisible = pNode.GetVisibility();
    if (lRoles.size() >= 1) {
        // The aim and up nodes take over the camera's visibility.
        lRoles[0]->SetVisibility(lVisible);
        pNode.SetTarget(lRoles[0]);
    }
    if (lRoles.size() >= 2) {
        lRoles[1]->SetVisibility(lVisible);
        pNode.SetTargetUp(lRoles[1]);
    }
}

// Fills the channels with static values. The angle of view is computed by the camera, so its focal
// length and aperture must already be set.
void VynVeskExport::ExportCameraCurvesDefaults(VynVeskNode& pNode, KVeskExportCameraInfo* pInfo) {
    KVynTakeNode* lTake = pNode.GetDefaultTakeNode();
    KVynCamera* lCamera = pNode.GetCamera();
    if (!lTake || !lCamera) return;
    SetDefault(lTake->GetCameraFieldOfViewX(), 40.0);
    SetDefault(lTake->GetCameraFieldOfViewY(), 40.0);
    SetDefault(lTake->GetCameraFieldOfView(), lCamera->GetAngleOfView());
    SetDefault(lTake->GetCameraOpticalCenterX(), 0.0);
    SetDefault(lTake->GetCameraOpticalCenterY(), 0.0);
    SetDefault(lTake->GetCameraRoll(), 0.0);
    if (pInfo->mLookAt.isNull()) return;
    MStatus s;
    MFnDependencyNode lLookAt(pInfo->mLookAt, &s);
    if (!s) return;
    MPlug lTwist = lLookAt.findPlug("twist", &s);
    float lValue = 0.0f;
    // The host's twist is in radians and turns the other way: 0.5 becomes about -28.65 degrees of
    // roll. If it cannot be read, the roll stays at the 0 set above.
    if (s && lTwist.getValue(lValue) && std::isfinite(lValue)) SetDefault(lTake->GetCameraRoll(), lValue * -kRadToDeg);
}

// Handles two independent sources: the focal length, which drives the field-of-view curves, and
// the look-at node's twist, which drives the roll. Either one alone is enough to make the camera
// animated.
bool VynVeskExport::ExportCameraCurves(VynVeskNode& pNode, KVeskExportCameraInfo* pInfo) {
    KVynTakeNode* lDefault = pNode.GetDefaultTakeNode();
    KVynCamera* lCamera = pNode.GetCamera();
    MDagPath* lPath = pNode.GetDagPath();
    if (!lDefault || !lCamera || !lPath) return false;
    // Curve a carries the horizontal field of view, b the vertical one and c the roll.
    LocalCurve a(lDefault->GetCameraFieldOfViewX()), b(lDefault->GetCameraFieldOfView()), c(lDefault->GetCameraRoll());
    bool lAnimated = false;
    KVynCameraTypes::ECameraApertureMode lMode = lCamera->GetApertureMode();
    MStatus s;
    MDagPath lShape(*lPath);
    lShape.extendToShape();
    MFnDependencyNode lShapeFn(lShape.node(), &s);
    MPlug lFocal = s ? lShapeFn.findPlug("focalLength", &s) : MPlug();
    // Starts as a failure so that a missing focal length plug skips the whole block below.
    MStatus lHasFocal = MStatus::kFailure;
    MFnAnimCurve lFocalCurve;
    if (s) lFocalCurve = MFnAnimCurve(lFocal, &lHasFocal);
    if (lHasFocal && a.mCurve && b.mCurve) {
        // Apertures are in inches and focal lengths in millimetres, so 25.4 puts both in one unit:
        // 1.417 inches is about 36 mm.
        VynFocalLengthToFOVModifier lWidth(lCamera->GetApertureWidth() * 25.4, lCamera->GetApertureHeight() * 25.4, lCamera->GetSqueezeRatio(), 1);
        VynFocalLengthToFOVModifier lHeight(lCamera->GetApertureWidth() * 25.4, lCamera->GetApertureHeight() * 25.4, lCamera->GetSqueezeRatio(), 2);
        // Keys copied with chain-rule slopes; when a segment's middle then
        // strays from the field of view of the host's focal length there,
        // the curve is sampled instead.
        auto Convert = [&](LocalCurve& pCurve, VynFocalLengthToFOVModifier& pModifier) {
            SetFCurve(lFocalCurve, *pCurve.mCurve, false, 1.0);
            ToFieldOfView(*pCurve.mCurve, pModifier);
            KFCurve& f = *pCurve.mCurve;
            bool lClose = true;
            // Tests one point per segment and stops at the first that strays. A curve with a
            // single key has no segment and is never sampled.
            for (int i = 0; lClose && i + 1 < f.KeyGetCount(); ++i) {
                KTime lMiddle((f.KeyGetPtr(i)->GetTime().Get() + f.KeyGetPtr(i + 1)->GetTime().Get()) / 2);
                double lWanted = pModifier.Modify(lFocalCurve.evaluate(MTime(lMiddle.GetSecondDouble(), MTime::kSeconds)));
                lClose = std::fabs(f.Evaluate(lMiddle) - lWanted) <= kFovTolerance;
            }
            if (lClose) return;
            // The converted keys must go first: the second pass reads focal lengths again, this
            // time sampled, and converts them from scratch.
            f.KeyClear();
            SetFCurve(lFocalCurve, f, true, 1.0);
            ToFieldOfView(f, pModifier);
        };
        Convert(a, lWidth);
        Convert(b, lHeight);
        // Reduction waits until the precision test is over, so the test sees each segment as it
        // was copied.
        ReduceCurve(*a.mCurve);
        ReduceCurve(*b.mCurve);
        // Keys count only on an axis that the aperture mode uses; with the horizontal mode, keys
        // in b alone do not make the camera animated.
        lAnimated = ((lMode == KVynCameraTypes::eHorizAndVert || lMode == KVynCameraTypes::eHorizontal) && a.HasKeys()) ||
                    ((lMode == KVynCameraTypes::eHorizAndVert || lMode == KVynCameraTypes::eVertical) && b.HasKeys());
    }
    if (!pInfo->mLookAt.isNull() && c.mCurve) {
        MFnDependencyNode lLookAt(pInfo->mLookAt, &s);
        MPlug lTwist = s ? lLookAt.findPlug("twist", &s) : MPlug();
        MStatus lHasTwist = MStatus::kFailure;
        MFnAnimCurve lTwistCurve;
        if (s) lTwistCurve = MFnAnimCurve(lTwist, &lHasTwist);
        if (lHasTwist) {
            // Turns the twist into roll degrees with the sign flipped. The radian factor is
            // applied only when the host's internal angle unit is radians.
            double k = MAngle::internalUnit() == MAngle::kRadians ? -kRadToDeg : -1.0;
            SetFCurve(lTwistCurve, *c.mCurve, false, k);
            ReduceCurve(*c.mCurve);
            lAnimated = lAnimated || c.HasKeys();
        }
    }
    if (lAnimated) {
        SetCurrentTakeOnNode(pNode, kTakeName);
        KVynTakeNode* lTake = pNode.GetCurrentTakeNode();
        if (lTake) {
            // A mode with one axis writes the single field-of-view channel from the matching
            // curve. The mode with both axes writes the X and Y channels instead.
            if (lMode == KVynCameraTypes::eHorizontal) CopyInto(lTake->GetCameraFieldOfView(), a);
            else if (lMode == KVynCameraTypes::eVertical) CopyInto(lTake->GetCameraFieldOfView(), b);
            else if (a.HasKeys() || b.HasKeys()) {
                CopyInto(lTake->GetCameraFieldOfViewX(), a);
                CopyInto(lTake->GetCameraFieldOfViewY(), b);
            }
            CopyInto(lTake->GetCameraRoll(), c);
        }
    }
    return lAnimated;
}

}  // namespace vynsdk_400
