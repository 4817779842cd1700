// Host lights and cameras for scene nodes of those kinds, and their
// animation: colours, intensity and cone angle; film, clipping, focal
// length from the field of view, and the aim group's twist.
#include <cmath>
#include <string>
#include <vector>

#include "attributes/kvyncamera.h"
#include "attributes/kvynlight.h"
#include "attributes/kvynlightproperties.h"
#include "curves/kfcurve.h"
#include "curves/kfcurvekey.h"
#include "host/kvynpluginrenamingstrategy.h"
#include "host/vynveskhostinterface.h"
#include "host/vynvesknode.h"
#include "host/vynveskutility.h"
#include "hostimport/import/vynfovtofocallengthmodifier.h"
#include "hostimport/import/vynveskimport.h"
#include "kernel/io/vynlogfile.h"
#include "scene/kvyntakenode.h"
#include "scene/kvynuserproperty.h"
#include "vesk/mfncamera.h"
#include "vesk/mfndagnode.h"
#include "vesk/mfnlight.h"
#include "vesk/mglobal.h"
#include "vesk/mselectionlist.h"
#include "vesk/munits.h"

namespace vynsdk_400 {

namespace {

// Builds host lights and cameras for scene nodes, then fills in their values and curves. The two
// create methods make the host objects and record their shape objects and DAG paths on the scene
// nodes. The two animation methods find the host objects again through those records, so creation
// has to come first. Curves go to the host only from a current take that differs from the default
// one. Static light values come from the default take, while a camera's focal length and twist
// come from the animated take if there is one.
double const kLightRadToDeg = 57.29577951308232;
double const kLightDegToRad = 0.017453292519943295;
// Film apertures are held in inches here, while the focal length modifier is given millimetres:
// 1.41732 in becomes about 36 mm.
double const kLightMillimetresPerInch = 25.4;

// Ends in a semicolon and a space because the cameraMakeNode call is appended directly to it. The
// values are only a starting state: the squeeze ratio, focal length, clip planes and aperture are
// set again from the scene camera later.
char const kImportCameraCommand[] =
    "camera -centerOfInterest 5 -focalLength 35 -lensSqueezeRatio 1 "
    "-cameraScale 1 -horizontalFilmAperture 1.41732 -horizontalFilmOffset 0 "
    "-verticalFilmAperture 0.94488 -verticalFilmOffset 0 -filmFit Horizontal "
    "-overscan 1 -motionBlur 0 -shutterAngle 144 -nearClipPlane 0.01 -farClipPlane 1000 "
    "-orthographic 0 -orthographicWidth 30; "
    "objectMoveCommand; ";

// Returns null for a null node or a node without a parent. The cast is unchecked, so it relies on
// the scene's nodes being VynVeskNode objects.
VynVeskNode* SceneParentOf(KVynNode* pNode) { return pNode ? static_cast<VynVeskNode*>(pNode->GetParent()) : nullptr; }

MString SceneHostName(KVynNode* pNode) { return MString(static_cast<char const*>(pNode->GetNameWithoutNameSpacePrefix())); }

// Returns null when there is no current take or when it is the default take itself. Callers read
// null as "no animation" and write static values only.
KVynTakeNode* LightAnimatedTake(VynVeskNode& pNode) {
    KVynTakeNode* lCurrent = pNode.GetCurrentTakeNode();
    return lCurrent && lCurrent != pNode.GetDefaultTakeNode() ? lCurrent : nullptr;
}

// The node's short name without its namespace.
std::string HostShortName(MDagPath const& pPath) {
    // The path is cut at the last bar before the namespace is looked for. A path such as
    // "a:grp|b:cam" gives "b:cam" and then "cam"; cutting at the colon alone would turn
    // "a:grp|cam" into "grp|cam".
    std::string n = pPath.partialPathName().str();
    size_t lBar = n.rfind('|');
    if (lBar != std::string::npos) n = n.substr(lBar + 1);
    size_t lColon = n.rfind(':');
    return lColon == std::string::npos ? n : n.substr(lColon + 1);
}

// The light's own double value of one of its channels; NaN when there is
// none, which no curve echoes.
double LightPrecise(VynVeskNode& pNode, KProperty* KVynLightProperties::*pChannel) {
    double lValue = std::nan("");
    KVynLight* lLight = pNode.GetLight();
    // The member pointer picks the channel, so one function serves both cone angle and intensity.
    // The value stays NaN when the light or its properties are missing.
    if (lLight && lLight->GetProperties()) KVynUserProperty::GetDefaultValueOf(lLight->GetProperties()->*pChannel, lValue);
    return lValue;
}

// Gives a null plug both when the object is no dependency node and when it has no such attribute,
// so callers need only test isNull before use.
MPlug LightShapePlug(MObject const& pShape, char const* pName) {
    MStatus s;
    MFnDependencyNode lFn(pShape, &s);
    if (!s) return MPlug();
    MPlug p = lFn.findPlug(pName, &s);
    return s ? p : MPlug();
}

}  // namespace

// The light type picks the function set that creates the object, and the steps after the switch
// are the same for all types. They climb from the shape to its transform, record that on the node,
// and give it the user properties and the scene name.
void VynVeskImport::CreateLightGeometry(VynVeskNode* pNode) {
    if (!pNode) return;
    KVynLight* lLight = pNode->GetLight();
    if (!lLight) return;
    VynVeskNode* lParent = SceneParentOf(pNode);
    // Stays null when the parent has no host path yet, so a parent must be created before its
    // lights for them to land under it.
    MObject const lParentObject = lParent && lParent->GetDagPath() ? lParent->GetDagPath()->node() : MObject::kNullObj;
    MString const lShapeName = SceneHostName(pNode) + "Shape";
    MStatus s;
    MObject lShape;
    switch (lLight->GetLightType()) {
    case KVynLightTypes::ePoint: {
        MFnPointLight f;
        lShape = f.create(lParentObject, true, &s);
        if (s) f.setName(lShapeName);
        break;
    }
    case KVynLightTypes::eDirectional: {
        MFnDirectionalLight f;
        lShape = f.create(lParentObject, true, &s);
        if (s) f.setName(lShapeName);
        break;
    }
    case KVynLightTypes::eSpot: {
        MFnSpotLight f;
        lShape = f.create(lParentObject, true, &s);
        if (s) f.setName(lShapeName);
        break;
    }
    default:
        // An unknown type is only logged, whereas a failed create is also passed to
        // NoteCreationFailure.
        if (mLog) *mLog += (KString("Light of an unknown type left out: ") + pNode->GetNameWithoutNameSpacePrefix()).ToChars();
        return;
    }
    if (!s) {
        s.perror("Cannot create Light");
        NoteCreationFailure((KString("Cannot create Light: ") + pNode->GetNameWithoutNameSpacePrefix()).ToChars());
        return;
    }
    // The shape is recorded first and replaced by its transform a few lines on. If the transform
    // can't be found, the node keeps the shape.
    pNode->SetShapeObject(&lShape);
    MFnLight lFn(lShape, &s);
    MObject lTransform = s ? lFn.parent(0, &s) : MObject();
    if (!s) return;
    pNode->SetShapeObject(&lTransform);
    MDagPath lPath;
    if (!MDagPath::getAPathTo(lTransform, lPath)) return;
    pNode->SetDagPath(&lPath);
    MFnTransform lTransformFn(lPath, &s);
    if (!s) return;
    AddUserProperties(lTransformFn, pNode);
    lTransformFn.setName(SceneHostName(pNode));
}

// Lets host commands build the camera with its optional aim and up nodes, then finds the pieces
// through the selection and the look-at group. Everything is checked before the first rename, and
// the host paths are recorded last, once the camera sits under its final parent.
void VynVeskImport::CreateCameraGeometry(VynVeskNode* pNode) {
    if (!pNode || !pNode->GetCamera()) return;
    KVynCamera* lCamera = pNode->GetCamera();
    VynVeskNode* lTarget = static_cast<VynVeskNode*>(pNode->GetTarget());
    // An up node counts only together with an aim target; without a target it is ignored.
    VynVeskNode* lUp = lTarget ? static_cast<VynVeskNode*>(pNode->GetTargetUp()) : nullptr;
    // 1 is a camera alone, 2 a camera with aim, 3 a camera with aim and up. The same number is the
    // selection count expected after the command.
    int const lKind = !lTarget ? 1 : (lUp ? 3 : 2);
    KString lCommand = KString(kImportCameraCommand) + "cameraMakeNode " + KString(lKind) + " \"\"";
    // Logs the reason and records the failure; the callers return straight after it, so no host
    // object has been recorded on the scene nodes at that point.
    auto Stop = [&](char const* pWhy) {
        if (mLog) *mLog += (KString("Camera not made: ") + pWhy + ": " + pNode->GetNameWithoutNameSpacePrefix()).ToChars();
        NoteCreationFailure((KString("Cannot create Camera: ") + pNode->GetNameWithoutNameSpacePrefix()).ToChars());
    };
    if (!MGlobal::executeCommand(MString(static_cast<char const*>(lCommand)), true, false)) return Stop("the host refused the camera commands");

    // The new camera is the first of the selection; with an aim, the aim
    // and up nodes are told by their role in the camera's look-at group.
    MSelectionList lSelection;
    MGlobal::getActiveSelectionList(lSelection);
    unsigned const lCount = lSelection.length();
    MDagPath lCameraPath;
    if (lCount != static_cast<unsigned>(lKind) || !lSelection.getDagPath(0, lCameraPath)) return Stop("unexpected selection");
    MStatus s;
    MFnDagNode lCameraFn(lCameraPath, &s);
    // A camera transform without children gives a null object, which the MFnCamera status below
    // then turns into a stop.
    MObject const lShapeObject = s && lCameraFn.childCount() > 0 ? lCameraFn.child(0) : MObject();
    MFnCamera lShape(lShapeObject, &s);
    if (!s) return Stop("no camera shape");
    MObject const lCameraObject = lCameraPath.node();
    MObject lAimObject, lUpObject, lGroupObject;
    if (lTarget) {
        MDagPath lGroup(lCameraPath);
        // Popping the camera off its own path leaves its parent, which must be the look-at group.
        lGroup.pop();
        if (lGroup.length() == 0 || !lGroup.hasFn(MFn::kLookAt)) return Stop("no look-at group");
        MFnDagNode lGroupFn(lGroup, &s);
        // Taken before the camera is renamed, because the siblings carry the host's own name for
        // it: "camera1" goes with "camera1_aim" and "camera1_up".
        std::string const lBase = HostShortName(lCameraPath);
        int lAims = 0, lUps = 0;
        // If the group's function set failed, the loop doesn't run, the aim count stays 0 and the
        // check below stops the import.
        for (unsigned i = 0; s && i < lGroupFn.childCount(); ++i) {
            MObject c = lGroupFn.child(i);
            if (c == lCameraObject) continue;
            MDagPath p;
            if (!MDagPath::getAPathTo(c, p)) continue;
            std::string const n = HostShortName(p);
            if (n == lBase + "_aim") {
                lAimObject = c;
                ++lAims;
            } else if (n == lBase + "_up") {
                lUpObject = c;
                ++lUps;
            }
        }
        // Exactly one aim is required, and one up node only if the scene has one. A duplicate or a
        // surplus up node is refused rather than guessed at.
        if (lAims != 1 || lUps != (lUp ? 1 : 0)) return Stop("unexpected look-at group");
        lGroupObject = lGroup.node();
    }

    lCameraFn.setName(SceneHostName(pNode));
    // The shape after its transform, as lights are named.
    MFnDagNode(lShapeObject).setName(SceneHostName(pNode) + "Shape");
    lShape.setLensSqueezeRatio(lCamera->GetSqueezeRatio());
    lShape.setClippingPlanes(true);
    lShape.setNearClippingPlane(lCamera->GetNearPlane());
    lShape.setFarClippingPlane(lCamera->GetFarPlane());
    lShape.setFocalLength(lCamera->GetFocalLength());
    // Only the orthographic case needs setting, since the creation command already passes
    // -orthographic 0.
    if (lCamera->GetProjectionType() == KVynCameraTypes::eOrthographic) lShape.setIsOrtho(true);
    // SetShapeObject takes a non-const pointer, hence the copy. A camera node records its shape
    // here, whereas a light node ends up recording its transform.
    MObject lShapeCopy = lShapeObject;
    pNode->SetShapeObject(&lShapeCopy);
    if (lTarget) {
        MFnDagNode lAimFn(lAimObject);
        lAimFn.setName(SceneHostName(lTarget));
        lTarget->SetShapeObject(&lAimObject);
        if (lUp) MFnDagNode(lUpObject).setName(SceneHostName(lUp));
        // The group takes the name of the scene's camera group when there is one.
        VynVeskNode* lParent = SceneParentOf(pNode);
        if (lParent && IsCameraGroup(lParent)) MFnDagNode(lGroupObject).setName(SceneHostName(lParent));
    }

    VynVeskNode* lParent = SceneParentOf(pNode);
    // The host's look-at group stands in for the scene's camera group, so the parent to use is the
    // one above that group.
    if (lParent && IsCameraGroup(lParent)) lParent = SceneParentOf(lParent);
    // Children of the scene root get no parent command and stay where the host made them.
    MDagPath* lParentPath = lParent && lParent != GetRootNode() ? lParent->GetDagPath() : nullptr;
    if (lParentPath && lParentPath->isValid()) {
        MDagPath lMoved;
        // With an aim the whole group is moved, so that the camera, aim and up nodes stay
        // together; a plain camera is moved by itself.
        MDagPath::getAPathTo(lTarget ? lGroupObject : lCameraObject, lMoved);
        KString const lParentCommand =
            KString("parent ") + QuoteForCommand(lMoved.partialPathName().asChar()) + " " + QuoteForCommand(lParentPath->partialPathName().asChar());
        MGlobal::executeCommand(MString(static_cast<char const*>(lParentCommand)), true, false);
    }
    // Paths taken after the move.
    MDagPath lPath;
    if (MDagPath::getAPathTo(lCameraObject, lPath)) pNode->SetDagPath(&lPath);
    if (lTarget) {
        MDagPath lAimPath;
        if (MDagPath::getAPathTo(lAimObject, lAimPath)) {
            lTarget->SetDagPath(&lAimPath);
            MFnTransform lAim(lAimPath, &s);
            if (s) AddUserProperties(lAim, lTarget);
        }
    }
    if (lUp) {
        MDagPath lUpPath;
        if (MDagPath::getAPathTo(lUpObject, lUpPath)) {
            lUp->SetDagPath(&lUpPath);
            MFnTransform lUpFn(lUpPath, &s);
            if (s) AddUserProperties(lUpFn, lUp);
        }
    }
    if (pNode->GetDagPath()) {
        MFnTransform lTransform(*pNode->GetDagPath(), &s);
        if (s) AddUserProperties(lTransform, pNode);
    }
}

// Writes the cone angle for spot lights only, then colour and intensity for any light. Each
// channel gets a curve if the take is animated, and its static value from the default take in
// either case.
MStatus VynVeskImport::ImportAnimationLight(VynVeskNode& pNode) {
    MDagPath lPath;
    MObject* lShape = pNode.GetShapeObject();
    // The recorded object is tried first and the node's DAG path is the fallback; with neither,
    // the method fails.
    if (!(lShape && MDagPath::getAPathTo(*lShape, lPath))) {
        if (!pNode.GetDagPath()) return MStatus::kFailure;
        lPath = *pNode.GetDagPath();
    }
    KVynTakeNode* lTake = LightAnimatedTake(pNode);
    KVynTakeNode* lDefault = pNode.GetDefaultTakeNode();
    MStatus s;
    if (lPath.hasFn(MFn::kSpotLight)) {
        MFnSpotLight lSpot(lPath, &s);
        if (s) {
            // Degrees in the file, an angle on the host: the angle row of the
            // unit table, as for rotations.
            if (lTake && lTake->GetLightConeAngle()) {
                MPlug p = LightShapePlug(lSpot.object(), "coneAngle");
                if (!p.isNull())
                    SetVeskCurve(p, *lTake->GetLightConeAngle(), MFnAnimCurve::kAnimCurveTA, kLightRadToDeg,
                                 MAngle(1.0, MAngle::uiUnit()).as(MAngle::kRadians));
            }
            KFCurve* c = lDefault ? lDefault->GetLightConeAngle() : nullptr;
            // The static cone angle is converted here, as the setter takes radians: 45 degrees
            // becomes about 0.7854.
            if (c) lSpot.setConeAngle(VynVeskUtility::StaticValue(c, LightPrecise(pNode, &KVynLightProperties::ConeAngle)) * kLightDegToRad);
        }
    }
    MFnLight lLight(lPath, &s);
    if (!s) return MStatus::kSuccess;
    if (lTake) {
        char const* const kColours[3] = {"colorR", "colorG", "colorB"};
        KFCurve* const lColours[3] = {lTake->GetColorR(), lTake->GetColorG(), lTake->GetColorB()};
        for (int i = 0; i < 3; ++i) {
            MPlug p = LightShapePlug(lLight.object(), kColours[i]);
            // Each colour channel stands alone: a missing curve or plug skips that channel and the
            // others are still written.
            if (lColours[i] && !p.isNull()) SetVeskCurve(p, *lColours[i], MFnAnimCurve::kAnimCurveTU, 1.0, 1.0);
        }
    }
    if (lDefault) {
        KFCurve* const r = lDefault->GetColorR();
        KFCurve* const g = lDefault->GetColorG();
        KFCurve* const b = lDefault->GetColorB();
        double lPrecise[3] = {0.0, 0.0, 0.0};
        KVynLight* lAttribute = pNode.GetLight();
        if (lAttribute) KVynUserProperty::GetDefaultValueOf(lAttribute->GetProperties()->Color, lPrecise[0], lPrecise[1], lPrecise[2]);
        // The static colour is set as one value, so a missing curve in any of the three channels
        // leaves the host colour as it was.
        if (r && g && b)
            lLight.setColor(MColor(VynVeskUtility::StaticValue(r, lPrecise[0]), VynVeskUtility::StaticValue(g, lPrecise[1]),
                                   VynVeskUtility::StaticValue(b, lPrecise[2])));
    }
    // Intensity is in hundredths in the file.
    if (lTake && lTake->GetLightIntensity()) {
        MPlug p = LightShapePlug(lLight.object(), "intensity");
        if (!p.isNull()) SetVeskCurve(p, *lTake->GetLightIntensity(), MFnAnimCurve::kAnimCurveTU, 100.0, 1.0);
    }
    KFCurve* lIntensity = lDefault ? lDefault->GetLightIntensity() : nullptr;
    if (lIntensity) {
        // Through the plug: the function set's setter takes a float.
        double const lValue = VynVeskUtility::StaticValue(lIntensity, LightPrecise(pNode, &KVynLightProperties::Intensity)) / 100.0;
        MPlug p = LightShapePlug(lLight.object(), "intensity");
        // The float setter is used only when the plug is missing or refuses the value.
        if (p.isNull() || !p.setValue(lValue)) lLight.setIntensity(static_cast<float>(lValue));
    }
    return MStatus::kSuccess;
}

// Needs the DAG path that creation recorded. Lens and film settings are written first, then the
// field of view is turned into focal length on a scratch curve, and last the roll goes to the aim
// group.
MStatus VynVeskImport::ImportAnimationCamera(VynVeskNode& pNode) {
    MDagPath* lPath = pNode.GetDagPath();
    if (!lPath || !lPath->hasFn(MFn::kCamera)) return MStatus::kFailure;
    KVynCamera* lCamera = pNode.GetCamera();
    MStatus s;
    MFnCamera lFn(*lPath, &s);
    if (!lCamera || !s) return MStatus::kFailure;
    lFn.setLensSqueezeRatio(lCamera->GetSqueezeRatio());
    lFn.setNearClippingPlane(lCamera->GetNearPlane());
    lFn.setFarClippingPlane(lCamera->GetFarPlane());
    int const lMode = static_cast<int>(lCamera->GetApertureMode());
    // Mode 0 gives fill and mode 2 vertical; every other mode keeps the horizontal fit.
    MFnCamera::FilmFit lFit = MFnCamera::kHorizontalFilmFit;
    if (lMode == 0) lFit = MFnCamera::kFillFilmFit;
    else if (lMode == 2) lFit = MFnCamera::kVerticalFilmFit;
    lFn.setFilmFit(lFit);
    lFn.setIsOrtho(lCamera->GetProjectionType() == KVynCameraTypes::eOrthographic);
    lFn.setVerticalFilmAperture(lCamera->GetApertureHeight());
    lFn.setHorizontalFilmAperture(lCamera->GetApertureWidth());
    lFn.setFocusDistance(lCamera->GetSpecificDistance());

    KVynTakeNode* lTake = LightAnimatedTake(pNode);
    KVynTakeNode* lValues = lTake ? lTake : pNode.GetDefaultTakeNode();
    // Mode 0 reads the X field of view and the other modes the plain one. The same mode goes to
    // the modifier, so that curve and conversion agree.
    KFCurve* lSource = lValues ? (lMode == 0 ? lValues->GetCameraFieldOfViewX() : lValues->GetCameraFieldOfView()) : nullptr;
    VynFOVToFocalLengthModifier lModifier(lCamera->GetApertureWidth() * kLightMillimetresPerInch, lCamera->GetApertureHeight() * kLightMillimetresPerInch,
                                          lCamera->GetSqueezeRatio(), lMode);
    KFCurve* lFocal = KFCurveCreate();
    if (lFocal) {
        // Works on a copy, so the scene's own curve keeps its angles. Without a source the copy
        // has no keys, and the camera's angle of view is used instead.
        if (lSource) lFocal->CopyFrom(*lSource, true);
        int const n = lFocal->KeyGetCount();
        double lPrecise = 0.0;
        if (n > 0) {
            // Values through the modifier; user slopes by the chain rule at
            // the key's own field of view (the export's inverse).
            lFocal->SetValue(static_cast<float>(lModifier.Modify(static_cast<double>(lFocal->GetValue()))));
            // All angles are saved before any key is overwritten, because a key's slopes need both
            // its own angle and that of the next key.
            std::vector<double> lFov(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) lFov[static_cast<size_t>(i)] = lFocal->KeyGetPtr(i)->GetValue();
            int lHeld = 0;
            for (double v : lFov)
                if (!(v >= 1.0 && v <= 179.0)) ++lHeld;
            if (lHeld && mLog)
                *mLog += (KString("Field of view outside 1 to 179 degrees held at the bound (") + KString(lHeld) + " keys): " +
                          pNode.GetNameWithoutNameSpacePrefix())
                             .ToChars();
            lFocal->KeyModifyBegin();
            for (int i = 0; i < n; ++i) {
                KFCurveKey* k = lFocal->KeyGetPtr(i);
                double const f = lFov[static_cast<size_t>(i)];
                // The last key has no successor, so its own angle stands in.
                double const lNext = i + 1 < n ? lFov[static_cast<size_t>(i + 1)] : f;
                if (k->GetInterpolation() == KFCURVE_INTERPOLATION_CUBIC && (k->GetTangeantMode() & KFCURVE_TANGEANT_USER)) {
                    double const lRight = k->GetDataDouble(KFCURVEKEY_RIGHT_SLOPE);
                    // This slope is stored on the current key but belongs to the curve's arrival
                    // at the next one, so it is scaled by the derivative at the next key's angle.
                    // With a derivative of -0.5 there, a slope of 4 becomes -2.
                    double const lNextLeft = k->GetDataDouble(KFCURVEKEY_NEXT_LEFT_SLOPE);
                    k->SetDataDouble(KFCURVEKEY_RIGHT_SLOPE, static_cast<float>(lModifier.Derivative(f) * lRight));
                    k->SetDataDouble(KFCURVEKEY_NEXT_LEFT_SLOPE, static_cast<float>(lModifier.Derivative(lNext) * lNextLeft));
                }
                k->SetValue(static_cast<float>(lModifier.Modify(f)));
            }
            lFocal->KeyModifyEnd();
        } else {
            lPrecise = lModifier.Modify(lCamera->GetAngleOfView());
            // The file's own focal length where the angle of view only
            // echoes it: the trip through the angle costs the last digits.
            double const lOwn = lCamera->GetFocalLength();
            // The tolerance is relative: for a focal length of 35 the two may differ by up to
            // 3.5e-8. The finite test keeps a failed conversion out of the comparison.
            if (std::isfinite(lPrecise) && std::fabs(lPrecise - lOwn) <= 1e-9 * std::fabs(lOwn)) lPrecise = lOwn;
            lFocal->SetValue(static_cast<float>(lPrecise));
        }
        if (lTake) {
            MPlug p = LightShapePlug(lFn.object(), "focalLength");
            if (!p.isNull()) SetVeskCurve(p, *lFocal, MFnAnimCurve::kAnimCurveTU, 1.0, 1.0);
        }
        // Without keys the double is used directly, since reading it back from the curve would
        // round it to float.
        double const lValue = n > 0 ? static_cast<double>(lFocal->GetValue()) : lPrecise;
        // A result that is not finite or not positive is dropped, and the focal length already on
        // the camera stays.
        if (std::isfinite(lValue) && lValue > 0.0) lFn.setFocalLength(lValue);
        lFocal->Destroy();
    }

    // Twist: the roll on the aim group, negated.
    if (pNode.GetTarget()) {
        // The aim group is the camera's direct parent on the host, reached by popping a copy of
        // the path so that the node's own path is unchanged.
        MDagPath lGroup(*lPath);
        lGroup.pop();
        MStatus f;
        MFnDependencyNode lGroupFn(lGroup.node(), &f);
        MPlug lTwist = f ? lGroupFn.findPlug("twist", &f) : MPlug();
        KFCurve* lRoll = lValues ? lValues->GetCameraRoll() : nullptr;
        if (f && lRoll) {
            bool const lRadians = MAngle::internalUnit() == MAngle::kRadians;
            // A divisor that both flips the sign and converts the unit: a roll of 90 becomes about
            // -1.5708 when the host works in radians, otherwise -90.
            double const a = lRadians ? -kLightRadToDeg : -1.0;
            // The last argument is one interface angle unit in radians, about 0.01745 when the
            // interface shows degrees.
            if (lTake) SetVeskCurve(lTwist, *lRoll, MFnAnimCurve::kAnimCurveTA, a, MAngle(1.0, MAngle::uiUnit()).as(MAngle::kRadians));
            double const v = lRoll->GetValue() / a;
            if (std::isfinite(v)) lTwist.setValue(v);
        }
    }
    return MStatus::kSuccess;
}

}  // namespace vynsdk_400
